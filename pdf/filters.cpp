/*
 * Encoders and decoders for the PDF stream filters RunLength, LZW, ASCII85 and ASCIIHex, plus a
 * Flate encoder that copies flateEncodeView's result. Encoders return the whole encoded text with
 * its end mark. Decoders append to `out`, and return false when the input breaks the format or
 * `out` would pass `limit` bytes in total, leaving in `out` whatever was appended before.
 */
#include "pdf/filters.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tuk::pdf {

namespace {

// Packs codes most significant bit first; fewer than 8 bits stay pending between calls, and older
// bits shifted past 64 are not needed again.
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
        // A run of 2 to 128 equal bytes becomes 257 - run and the byte: "AAA" gives 254, 'A'.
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
        // The length byte is count - 1, 0..127; "AAAB" thus encodes as 254 'A', 0 'B', then the
        // end mark 128.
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
    // Codes grow from 9 to 12 bits; once next reaches 4094 a clear code is sent at the current
    // width and the table starts over.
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
        // The matched string keeps growing while it is in the table; a code is written only when
        // the next byte leaves it.
        if (auto it = table.find(key); it != table.end()) {
            prefix = it->second;
            continue;
        }
        bits.put(prefix, width);
        table.emplace(key, next++);
        // Widening as soon as next reaches 2^width matches the decoder, which adds each entry one
        // code later and widens when next + 1 reaches 2^width.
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
    // Each four bytes form a big-endian 32-bit number, written as five base-85 digits from '!',
    // most significant first.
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
    // A tail of 1 to 3 bytes is padded with zeros and cut to rest + 1 digits, so 2 bytes give 3
    // characters; 'z' is never used here.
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

bool runLengthDecode(std::string_view data, std::string& out, size_t limit) {
    size_t i = 0;
    while (i < data.size()) {
        const auto length = static_cast<unsigned char>(data[i++]);
        // Only the end mark makes the decode succeed; anything after it is ignored.
        if (length == 128) return true;
        if (length < 128) {
            const size_t count = length + 1u;
            // A literal copies length + 1 bytes, so 0 copies one and 127 copies 128; one cut short
            // by the end of data is refused.
            if (i + count > data.size() || out.size() + count > limit) return false;
            out.append(data.substr(i, count));
            i += count;
        } else {
            const size_t count = 257u - length;
            if (i >= data.size() || out.size() + count > limit) return false;
            out.append(count, data[i++]);
        }
    }
    return false; // no end mark
}

bool lzwDecode(std::string_view data, std::string& out, size_t limit) {
    constexpr uint32_t kClear = 256, kEnd = 257, kFirstFree = 258;
    // Each entry: its prefix code and last byte; strings are spelled back to front.
    std::vector<uint32_t> prefix(4096), last(4096);
    std::vector<uint16_t> length(4096);
    // Codes 0..255 stand for their own byte; 256 and 257 are clear and end and have no string.
    for (uint32_t b = 0; b < 256; ++b) {
        last[b] = b;
        length[b] = 1;
    }
    uint32_t next = kFirstFree;
    int width = 9;
    // While previous is kClear, at the start and after each clear, the next code adds no entry.
    uint32_t previous = kClear;
    uint64_t acc = 0;
    int bits = 0;
    std::string spelled;
    for (size_t i = 0;;) {
        while (bits < width && i < data.size()) {
            acc = (acc << 8) | static_cast<unsigned char>(data[i++]);
            bits += 8;
        }
        if (bits < width) return true; // no end code: what was read stands
        const uint32_t code = static_cast<uint32_t>(acc >> (bits - width)) & ((1u << width) - 1);
        bits -= width;
        if (code == kEnd) return true;
        if (code == kClear) {
            next = kFirstFree;
            width = 9;
            previous = kClear;
            continue;
        }
        uint32_t first;
        // A known code is spelled by following prefix links from its last byte back to its first.
        if (code < next && code != kClear && code != kEnd) {
            spelled.resize(length[code]);
            uint32_t c = code;
            for (size_t k = spelled.size(); k-- > 0; c = prefix[c])
                spelled[k] = static_cast<char>(last[c]);
            first = static_cast<unsigned char>(spelled[0]);
        } else if (code == next && previous != kClear) {
            spelled.resize(length[previous]);
            uint32_t c = previous;
            for (size_t k = spelled.size(); k-- > 0; c = prefix[c])
                spelled[k] = static_cast<char>(last[c]);
            first = static_cast<unsigned char>(spelled[0]);
            spelled += spelled[0];
        } else {
            return false;
        }
        if (out.size() + spelled.size() > limit) return false;
        out += spelled;
        // The new entry is previous's string plus this string's first byte; once 4096 entries
        // exist, no more are added until a clear.
        if (previous != kClear && next < 4096) {
            prefix[next] = previous;
            last[next] = first;
            length[next] = static_cast<uint16_t>(length[previous] + 1);
            ++next;
        }
        // At 9 bits this widens once next reaches 511, one entry early.
        if (next + 1 >= (1u << width) && width < 12) ++width; // early change
        previous = code;
    }
}

bool ascii85Decode(std::string_view data, std::string& out, size_t limit) {
    uint32_t group[5];
    int count = 0;
    // Missing digits of a final group count as 'u' (84); the group must fit 32 bits and gives n -
    // 1 bytes, so 3 digits give 2.
    const auto flush = [&](int n) {
        uint64_t v = 0;
        for (int k = 0; k < 5; ++k)
            v = v * 85 + (k < n ? group[k] : 84);
        if (v > 0xFFFFFFFFull || out.size() + static_cast<size_t>(n - 1) > limit) return false;
        for (int k = 0; k < n - 1; ++k)
            out += static_cast<char>((v >> (24 - 8 * k)) & 0xFF);
        return true;
    };
    for (size_t i = 0; i < data.size(); ++i) {
        const char c = data[i];
        // '~' ends the data: accepted with no pending digits or with 2 to 4; a single pending
        // digit is refused, and the '>' after it is not checked.
        if (c == '~') return (count == 0 || (count > 1 && flush(count)));
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0') continue;
        // 'z' means four zero bytes only at a group's start; inside a group it falls outside
        // '!'..'u' and is refused.
        if (c == 'z' && count == 0) {
            if (out.size() + 4 > limit) return false;
            out.append(4, '\0');
            continue;
        }
        if (c < '!' || c > 'u') return false;
        group[count++] = static_cast<uint32_t>(c - '!');
        if (count == 5) {
            if (!flush(5)) return false;
            count = 0;
        }
    }
    return false; // no end mark
}

bool asciiHexDecode(std::string_view data, std::string& out, size_t limit) {
    int high = -1;
    for (char c : data) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c == '>')
            break;
        else if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0')
            continue;
        else
            return false;
        if (high < 0) {
            high = v;
            continue;
        }
        if (out.size() >= limit) return false;
        out += static_cast<char>(high * 16 + v);
        high = -1;
    }
    // An odd final digit is the high nibble of a last byte: "A>" gives 0xA0; data without '>' is
    // accepted too.
    if (high >= 0) {
        if (out.size() >= limit) return false;
        out += static_cast<char>(high * 16);
    }
    return true;
}

} // namespace tuk::pdf
