#include "pdf/filters.h"

#include <cstdint>
#include <unordered_map>

namespace tuk::pdf {

namespace {

class BitWriter {
public:
    explicit BitWriter(std::string& out) : out_(out) {}
    void put(uint32_t code, int width) {
        acc_ = (acc_ << width) | code;
        bits_ += width;
        while (bits_ >= 8) {
            bits_ -= 8;
            out_ += static_cast<char>((acc_ >> bits_) & 0xFF);
        }
    }
    void finish() {
        if (bits_ > 0) out_ += static_cast<char>((acc_ << (8 - bits_)) & 0xFF);
        bits_ = 0;
    }

private:
    std::string& out_;
    uint64_t acc_ = 0;
    int bits_ = 0;
};

} // namespace

std::string runLengthEncode(std::string_view data) {
    std::string out;
    out.reserve(data.size() + data.size() / 64 + 2);
    size_t i = 0;
    while (i < data.size()) {
        size_t run = 1;
        while (i + run < data.size() && run < 128 && data[i + run] == data[i])
            ++run;
        if (run >= 2) {
            out += static_cast<char>(257 - run);
            out += data[i];
            i += run;
            continue;
        }
        // Literal block: up to the next pair of equal bytes.
        size_t start = i, count = 0;
        while (i < data.size() && count < 128) {
            if (i + 1 < data.size() && data[i + 1] == data[i]) break;
            ++i;
            ++count;
        }
        out += static_cast<char>(count - 1);
        out.append(data.substr(start, count));
    }
    out += static_cast<char>(128);
    return out;
}

std::string flateEncode(std::string_view data, int searchLevel) {
    return std::string(flateEncodeView(data, searchLevel));
}

std::string lzwEncode(std::string_view data) {
    constexpr uint32_t kClear = 256, kEnd = 257, kFirstFree = 258, kLimit = 4094;
    std::string out;
    BitWriter bits(out);
    std::unordered_map<uint32_t, uint32_t> table; // (prefix code << 8 | byte) -> code
    table.reserve(4096);
    uint32_t next = kFirstFree;
    int width = 9;
    bits.put(kClear, width);
    if (data.empty()) {
        bits.put(kEnd, width);
        bits.finish();
        return out;
    }
    uint32_t prefix = static_cast<unsigned char>(data[0]);
    for (size_t i = 1; i < data.size(); ++i) {
        const uint32_t byte = static_cast<unsigned char>(data[i]);
        const uint32_t key = (prefix << 8) | byte;
        if (auto it = table.find(key); it != table.end()) {
            prefix = it->second;
            continue;
        }
        bits.put(prefix, width);
        table.emplace(key, next++);
        if (next == (1u << width) && width < 12) ++width;
        if (next >= kLimit) {
            bits.put(kClear, width);
            table.clear();
            next = kFirstFree;
            width = 9;
        }
        prefix = byte;
    }
    bits.put(prefix, width);
    // The reader adds one more entry on the last code and may widen before the end code.
    if (next + 1 == (1u << width) && width < 12 && next != kFirstFree) ++width;
    bits.put(kEnd, width);
    bits.finish();
    return out;
}

std::string ascii85Encode(std::string_view data) {
    std::string out;
    out.reserve(data.size() * 5 / 4 + 8);
    size_t i = 0;
    for (; i + 4 <= data.size(); i += 4) {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k)
            v = (v << 8) | static_cast<unsigned char>(data[i + k]);
        if (v == 0) {
            out += 'z';
            continue;
        }
        char group[5];
        for (int k = 4; k >= 0; --k) {
            group[k] = static_cast<char>('!' + v % 85);
            v /= 85;
        }
        out.append(group, 5);
    }
    if (const size_t rest = data.size() - i; rest > 0) {
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k)
            v = (v << 8) | (k < rest ? static_cast<unsigned char>(data[i + k]) : 0u);
        char group[5];
        for (int k = 4; k >= 0; --k) {
            group[k] = static_cast<char>('!' + v % 85);
            v /= 85;
        }
        out.append(group, rest + 1);
    }
    out += "~>";
    return out;
}

std::string asciiHexEncode(std::string_view data) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(data.size() * 2 + 1);
    for (unsigned char b : data) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    out += '>';
    return out;
}

} // namespace tuk::pdf
