#include "pdf/fonts/subset.h"

#include <map>

namespace tuk::pdf {

namespace {

struct Malformed {
    std::string what;
};

// Big-endian reads that refuse any byte outside the file.
class Bytes {
public:
    explicit Bytes(std::string_view data) : data_(data) {}
    uint16_t u16(uint64_t at) const {
        const auto* p = at_(at, 2);
        return static_cast<uint16_t>(p[0] << 8 | p[1]);
    }
    uint32_t u32(uint64_t at) const {
        const auto* p = at_(at, 4);
        return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
    }
    std::string_view slice(uint64_t at, uint64_t count) const {
        at_(at, count);
        return data_.substr(at, count);
    }

private:
    const unsigned char* at_(uint64_t at, uint64_t count) const {
        if (at > data_.size() || count > data_.size() - at) throw Malformed{"a table runs past the file"};
        return reinterpret_cast<const unsigned char*>(data_.data()) + at;
    }
    std::string_view data_;
};

void put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v >> 8 & 0xFF);
    s += static_cast<char>(v & 0xFF);
}

void put32(std::string& s, uint32_t v) {
    put16(s, v >> 16);
    put16(s, v & 0xFFFF);
}

void set32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + static_cast<size_t>(i)] = static_cast<char>(v >> (24 - 8 * i) & 0xFF);
}

uint32_t checksum(std::string_view data) {
    uint32_t sum = 0;
    for (size_t i = 0; i < data.size(); i += 4) {
        uint32_t word = 0;
        for (size_t j = 0; j < 4; ++j)
            word = word << 8 | (i + j < data.size() ? static_cast<unsigned char>(data[i + j]) : 0u);
        sum += word;
    }
    return sum;
}

// Tables copied as they are; glyf, loca, head and post are rebuilt, the rest (layout, kerning, bitmaps,
// signatures) is dropped.
constexpr std::string_view kCopied[] = {"cmap", "cvt ", "fpgm", "hhea", "hmtx",
                                        "maxp", "name", "OS/2", "prep"};

// Components of a composite glyph.
void addComponents(const Bytes& f, uint64_t glyph, std::vector<uint16_t>& found) {
    uint64_t p = glyph + 10;
    for (;;) {
        const uint16_t flags = f.u16(p);
        found.push_back(f.u16(p + 2));
        p += 4 + ((flags & 0x1) ? 4 : 2);
        if (flags & 0x8)
            p += 2;
        else if (flags & 0x40)
            p += 4;
        else if (flags & 0x80)
            p += 8;
        if (!(flags & 0x20)) break;
    }
}

std::string subset(const Bytes& f, const std::vector<uint16_t>& used) {
    std::map<std::string, std::string_view> tables;
    const uint16_t numTables = f.u16(4);
    for (uint32_t i = 0; i < numTables; ++i) {
        const uint64_t entry = 12 + 16ull * i;
        tables[std::string(f.slice(entry, 4))] = f.slice(f.u32(entry + 8), f.u32(entry + 12));
    }
    for (const char* required : {"head", "loca", "glyf", "maxp", "hhea", "hmtx", "cmap"})
        if (!tables.count(required)) throw Malformed{std::string("no ") + required + " table"};
    const Bytes head(tables["head"]), loca(tables["loca"]), glyf(tables["glyf"]), maxp(tables["maxp"]);
    const uint32_t numGlyphs = maxp.u16(4);
    const bool shortLoca = head.u16(50) == 0;
    const auto offsetOf = [&](uint32_t g) -> uint32_t {
        return shortLoca ? 2u * loca.u16(2ull * g) : loca.u32(4ull * g);
    };

    std::vector<bool> keep(numGlyphs, false);
    std::vector<uint16_t> pending(used);
    pending.push_back(0);
    while (!pending.empty()) {
        const uint16_t g = pending.back();
        pending.pop_back();
        if (g >= numGlyphs || keep[g]) continue;
        keep[g] = true;
        const uint32_t start = offsetOf(g), end = offsetOf(g + 1);
        if (end > start && static_cast<int16_t>(glyf.u16(start)) < 0) addComponents(glyf, start, pending);
    }

    std::string newGlyf, newLoca;
    for (uint32_t g = 0; g < numGlyphs; ++g) {
        put32(newLoca, static_cast<uint32_t>(newGlyf.size()));
        const uint32_t start = offsetOf(g), end = offsetOf(g + 1);
        if (!keep[g] || end <= start) continue;
        newGlyf += glyf.slice(start, end - start);
        newGlyf.append((4 - newGlyf.size() % 4) % 4, '\0');
    }
    put32(newLoca, static_cast<uint32_t>(newGlyf.size()));

    std::map<std::string, std::string> out;
    for (std::string_view tag : kCopied)
        if (tables.count(std::string(tag))) out[std::string(tag)] = std::string(tables[std::string(tag)]);
    out["glyf"] = std::move(newGlyf);
    out["loca"] = std::move(newLoca);
    std::string newHead(tables["head"]);
    if (newHead.size() < 54) throw Malformed{"head table too short"};
    set32(newHead, 8, 0); // checkSumAdjustment, set below
    newHead[50] = 0;      // indexToLocFormat: long offsets
    newHead[51] = 1;
    out["head"] = std::move(newHead);
    if (tables.count("post") && tables["post"].size() >= 32) {
        std::string post(tables["post"].substr(0, 32));
        set32(post, 0, 0x00030000); // no glyph names
        out["post"] = std::move(post);
    }

    const uint32_t n = static_cast<uint32_t>(out.size());
    uint32_t power = 1, log2 = 0;
    while (power * 2 <= n) {
        power *= 2;
        ++log2;
    }
    std::string file;
    put32(file, 0x00010000);
    put16(file, n);
    put16(file, power * 16);
    put16(file, log2);
    put16(file, n * 16 - power * 16);
    uint32_t offset = 12 + 16 * n;
    size_t headAt = 0;
    std::string body;
    for (const auto& [tag, data] : out) {
        file += tag;
        put32(file, checksum(data));
        put32(file, offset);
        put32(file, static_cast<uint32_t>(data.size()));
        if (tag == "head") headAt = offset;
        body += data;
        body.append((4 - body.size() % 4) % 4, '\0');
        offset = static_cast<uint32_t>(12 + 16 * n + body.size());
    }
    file += body;
    set32(file, headAt + 8, 0xB1B0AFBAu - checksum(file));
    return file;
}

} // namespace

bool subsetTrueType(std::string_view file, const std::vector<uint16_t>& used, std::string& out,
                    std::string& error) {
    try {
        out = subset(Bytes(file), used);
    } catch (const Malformed& m) {
        error = "Invalid TrueType font: " + m.what;
        return false;
    }
    error.clear();
    return true;
}

std::string subsetTag(uint64_t seed) {
    // splitmix64: neighbouring seeds give unrelated tags.
    uint64_t z = seed + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    std::string tag;
    for (int i = 0; i < 6; ++i, z /= 26)
        tag += static_cast<char>('A' + z % 26);
    return tag;
}

} // namespace tuk::pdf
