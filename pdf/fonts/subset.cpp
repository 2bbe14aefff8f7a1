/*
 * Cuts a TrueType file down to glyph 0, the requested glyphs and their components, then writes a
 * new file. subset() reads the table directory into a map of views and renumbers the glyphs
 * depth-first. It then rebuilds glyf, loca and hmtx (outlines stripped of hinting instructions)
 * and a format 4 Windows cmap, patches the counts in hhea, maxp and head, and copies name and
 * OS/2. Last it writes the directory with per-table checksums and the head checksum adjustment.
 * Every read goes through Bytes, which throws Malformed; subsetTrueType turns that into an error
 * string. subsetTag is independent: it makes the six-letter subset prefix from a seed.
 */
#include "pdf/fonts/subset.h"

#include <algorithm>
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
        // Called only for its bounds check, so a bad range throws Malformed instead of substr
        // truncating or throwing its own exception.
        at_(at, count);
        return data_.substr(at, count);
    }

private:
    const unsigned char* at_(uint64_t at, uint64_t count) const {
        // Testing `at` first keeps `data_.size() - at` from wrapping below zero; `count` is then
        // compared with the bytes left.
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

// Sums big-endian 32-bit words, padding a short last word with zeros; the sum wraps modulo 2^32,
// as a table checksum needs.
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

// Tables copied as they are; glyf, loca, hmtx, hhea, maxp, cmap, head and post are rebuilt, the rest
// (hinting programs, layout, kerning, bitmaps, signatures) is dropped.
constexpr std::string_view kCopied[] = {"name", "OS/2"};

// Offsets of the component glyph numbers of a composite glyph.
// Walks the components of the composite outline at `glyph`: `visit(offset of its flags, flags)` for each.
// Returns the offset after the last component.
template <typename Visit> uint64_t walkComponents(const Bytes& f, uint64_t glyph, Visit visit) {
    // A glyph header (contour count and bounding box) is 10 bytes; the first component's flags
    // follow it.
    uint64_t p = glyph + 10;
    for (;;) {
        const uint16_t flags = f.u16(p);
        // Read only to bounds-check the glyph number, so a visitor may read it at `offset + 2`
        // without throwing.
        f.u16(p + 2); // the component's glyph number is there
        visit(p, flags);
        // Flags and glyph number take 4 bytes. The two arguments take 4 bytes as words (flag 0x1)
        // or 2 as bytes.
        p += 4 + ((flags & 0x1) ? 4 : 2);
        // The transform is one scale (0x8, 2 bytes), separate x and y scales (0x40, 4 bytes) or a
        // 2x2 matrix (0x80, 8 bytes).
        if (flags & 0x8)
            p += 2;
        else if (flags & 0x40)
            p += 4;
        else if (flags & 0x80)
            p += 8;
        // Flag 0x20 means another component follows; without it the walk ends and any composite
        // instructions start at `p`.
        if (!(flags & 0x20)) return p;
    }
}

// Offsets of the glyph numbers of a composite outline's components.
std::vector<uint64_t> componentRefs(const Bytes& f, uint64_t glyph) {
    std::vector<uint64_t> refs;
    walkComponents(f, glyph, [&](uint64_t at, uint16_t) { refs.push_back(at + 2); });
    return refs;
}

void set16(std::string& s, size_t at, uint32_t v) {
    s[at] = static_cast<char>(v >> 8 & 0xFF);
    s[at + 1] = static_cast<char>(v & 0xFF);
}

// An outline without its hinting instructions (the programs they call are not kept): PDF readers
// rasterise without them, and they are most of a hinted font's bytes.
std::string withoutInstructions(std::string outline) {
    const Bytes g(outline);
    const int16_t contours = static_cast<int16_t>(g.u16(0));
    if (contours >= 0) {
        // A simple glyph has its 10-byte header and one end-point index per contour, then the
        // instruction length. For example, 2 contours put the length at offset 14.
        const size_t lengthAt = 10 + 2 * static_cast<size_t>(contours);
        const size_t length = g.u16(lengthAt);
        // Checks that the instructions lie inside the outline before erasing them; erase alone
        // would clamp or throw out_of_range.
        g.slice(lengthAt + 2, length);
        outline.erase(lengthAt + 2, length);
        set16(outline, lengthAt, 0);
        return outline;
    }
    // No instructions follow the components.
    const uint64_t p =
        walkComponents(g, 0, [&](uint64_t at, uint16_t flags) { set16(outline, at, flags & ~0x100u); });
    // Bounds-checks the end of the components before `resize` drops the instruction bytes.
    g.slice(0, p);
    outline.resize(p);
    return outline;
}

// A format 4 subtable with one segment per character, under platform 3 and the given encoding.
std::string cmapFor(std::vector<std::pair<uint32_t, uint16_t>> map, uint16_t encoding) {
    // Sorting by code then glyph, followed by unique on the code, keeps the lowest new glyph when
    // a code appears twice.
    std::sort(map.begin(), map.end());
    map.erase(
        std::unique(map.begin(), map.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
        map.end());
    // Format 4 covers 16-bit codes only, and 0xFFFF is reserved for the closing segment.
    map.erase(std::remove_if(map.begin(), map.end(), [](const auto& m) { return m.first >= 0xFFFF; }),
              map.end());
    // One segment per character plus the closing 0xFFFF one. For example, 3 characters give 4
    // segments, power 4 and log2 2, so searchRange is 8 and rangeShift is 0.
    const uint32_t segments = static_cast<uint32_t>(map.size()) + 1;
    uint32_t power = 1, log2 = 0;
    while (power * 2 <= segments) {
        power *= 2;
        ++log2;
    }
    std::string sub;
    put16(sub, 4);
    // Length: a 14-byte header, four arrays of 2 bytes per segment and a 2-byte pad, so 16 + 8 ×
    // segments.
    put16(sub, 16 + 8 * segments);
    put16(sub, 0);
    put16(sub, 2 * segments);
    put16(sub, 2 * power);
    put16(sub, log2);
    put16(sub, 2 * segments - 2 * power);
    for (const auto& m : map)
        put16(sub, m.first);
    put16(sub, 0xFFFF);
    // The reserved pad between the end codes and the start codes.
    put16(sub, 0);
    for (const auto& m : map)
        put16(sub, m.first);
    put16(sub, 0xFFFF);
    for (const auto& m : map)
        put16(sub, (m.second - m.first) & 0xFFFF);
    // The closing segment's delta of 1 wraps 0xFFFF to glyph 0.
    put16(sub, 1);
    // All idRangeOffsets are 0, so every glyph comes from a delta.
    for (uint32_t i = 0; i < segments; ++i)
        put16(sub, 0);
    std::string table;
    put16(table, 0);
    put16(table, 1);
    put16(table, 3);
    put16(table, encoding);
    // The table header and its one encoding record take 12 bytes, so the subtable starts at offset
    // 12.
    put32(table, 12);
    return table + sub;
}

std::string subset(const Bytes& f, const std::vector<SubsetChar>& chars) {
    std::map<std::string, std::string_view> tables;
    const uint16_t numTables = f.u16(4);
    for (uint32_t i = 0; i < numTables; ++i) {
        const uint64_t entry = 12 + 16ull * i;
        // A later entry with the same tag replaces an earlier one. Each table is bounds-checked
        // against the file here.
        tables[std::string(f.slice(entry, 4))] = f.slice(f.u32(entry + 8), f.u32(entry + 12));
    }
    for (const char* required : {"head", "loca", "glyf", "maxp", "hhea", "hmtx", "cmap"})
        if (!tables.count(required)) throw Malformed{std::string("no ") + required + " table"};
    const Bytes head(tables["head"]), loca(tables["loca"]), glyf(tables["glyf"]), maxp(tables["maxp"]),
        hhea(tables["hhea"]), hmtx(tables["hmtx"]), cmap(tables["cmap"]);
    const uint32_t numGlyphs = maxp.u16(4);
    // indexToLocFormat in head: 0 means loca holds halved 16-bit offsets.
    const bool shortLoca = head.u16(50) == 0;
    const uint32_t longMetrics = hhea.u16(34);
    if (longMetrics == 0 || numGlyphs == 0) throw Malformed{"no glyphs"};
    const auto offsetOf = [&](uint32_t g) -> uint32_t {
        // Short entries store the offset divided by 2.
        return shortLoca ? 2u * loca.u16(2ull * g) : loca.u32(4ull * g);
    };

    // New numbers: glyph 0, then the glyphs asked for and their components in the order met.
    std::vector<int32_t> newId(numGlyphs, -1);
    std::vector<uint16_t> order;
    std::vector<uint16_t> pending; // a stack: glyph 0 comes off first
    // Pushed in reverse and glyph 0 last, so glyph 0 is numbered first and the requested glyphs
    // follow in their given order.
    for (auto it = chars.rbegin(); it != chars.rend(); ++it)
        pending.push_back(it->glyph);
    pending.push_back(0);
    while (!pending.empty()) {
        const uint16_t g = pending.back();
        pending.pop_back();
        // Out-of-range numbers are skipped, and so are glyphs already numbered; a glyph is
        // numbered before its components are pushed, so cyclic composites stop.
        if (g >= numGlyphs || newId[g] >= 0) continue;
        newId[g] = static_cast<int32_t>(order.size());
        order.push_back(g);
        const uint32_t start = offsetOf(g), end = offsetOf(g + 1);
        // A glyph with an empty loca span has no outline; a negative contour count marks a
        // composite.
        if (end > start && static_cast<int16_t>(glyf.u16(start)) < 0)
            for (uint64_t ref : componentRefs(glyf, start))
                pending.push_back(glyf.u16(ref));
    }

    std::string newGlyf, newLoca, newHmtx;
    for (uint16_t g : order) {
        // Offsets are written as 32-bit values, so head is switched to long loca below.
        put32(newLoca, static_cast<uint32_t>(newGlyf.size()));
        const uint32_t start = offsetOf(g), end = offsetOf(g + 1);
        if (end > start) {
            std::string outline(glyf.slice(start, end - start));
            if (static_cast<int16_t>(glyf.u16(start)) < 0)
                for (uint64_t ref : componentRefs(glyf, start)) {
                    const uint16_t component = glyf.u16(ref);
                    // Components were numbered when their composite was met, so newId is set for
                    // every one inside the font; numbers outside it become glyph 0.
                    set16(outline, ref - start,
                          component < numGlyphs ? static_cast<uint32_t>(newId[component]) : 0);
                }
            newGlyf += withoutInstructions(std::move(outline));
            // Each outline is padded to 4 bytes so every loca offset stays aligned.
            newGlyf.append((4 - newGlyf.size() % 4) % 4, '\0');
        }
        // Every new glyph gets a full advance and side bearing, so hhea's metric count becomes the
        // glyph count. Glyphs past the old long metrics take the last advance and their bearing
        // from the trailing array.
        const uint32_t metric = std::min<uint32_t>(g, longMetrics - 1);
        put16(newHmtx, hmtx.u16(4ull * metric));
        put16(newHmtx, g < longMetrics ? hmtx.u16(4ull * g + 2)
                                       : hmtx.u16(4ull * longMetrics + 2ull * (g - longMetrics)));
    }
    // The closing loca entry marks the end of the last outline.
    put32(newLoca, static_cast<uint32_t>(newGlyf.size()));

    // The Windows cmap keeps its encoding (1 Unicode, 0 symbol).
    uint16_t cmapEncoding = 1;
    // Takes the encoding of the first platform 3 record; it stays 1 when there is none.
    for (uint32_t j = 0; j < cmap.u16(2); ++j)
        if (cmap.u16(4 + 8ull * j) == 3) {
            cmapEncoding = cmap.u16(4 + 8ull * j + 2);
            break;
        }
    std::vector<std::pair<uint32_t, uint16_t>> map;
    for (const SubsetChar& c : chars)
        if (c.glyph != 0 && c.glyph < numGlyphs)
            map.emplace_back(c.codePoint, static_cast<uint16_t>(newId[c.glyph]));

    std::map<std::string, std::string> out;
    for (std::string_view tag : kCopied)
        if (tables.count(std::string(tag))) out[std::string(tag)] = std::string(tables[std::string(tag)]);
    const uint32_t count = static_cast<uint32_t>(order.size());
    out["glyf"] = std::move(newGlyf);
    out["loca"] = std::move(newLoca);
    out["hmtx"] = std::move(newHmtx);
    out["cmap"] = cmapFor(std::move(map), cmapEncoding);
    std::string newHhea(tables["hhea"]), newMaxp(tables["maxp"]), newHead(tables["head"]);
    // Size checks come before the set16 and set32 writes below, which do not check bounds.
    if (newHhea.size() < 36 || newMaxp.size() < 6 || newHead.size() < 54)
        throw Malformed{"short header table"};
    set16(newHhea, 34, count);
    set16(newMaxp, 4, count);
    // The adjustment must be 0 while head's own checksum and the file's are computed.
    set32(newHead, 8, 0);  // checkSumAdjustment, set below
    set16(newHead, 50, 1); // indexToLocFormat: long offsets
    out["hhea"] = std::move(newHhea);
    out["maxp"] = std::move(newMaxp);
    out["head"] = std::move(newHead);
    // The 32-byte post header is kept as format 3, which carries no glyph-name data.
    if (tables.count("post") && tables["post"].size() >= 32) {
        std::string post(tables["post"].substr(0, 32));
        set32(post, 0, 0x00030000); // no glyph names
        out["post"] = std::move(post);
    }

    const uint32_t n = static_cast<uint32_t>(out.size());
    uint32_t power = 1, log2 = 0;
    // searchRange, entrySelector and rangeShift for n tables. For example, 10 tables give 128, 3
    // and 32.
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
    // std::map iterates tags in ascending byte order, the order the directory needs.
    for (const auto& [tag, data] : out) {
        file += tag;
        put32(file, checksum(data));
        put32(file, offset);
        put32(file, static_cast<uint32_t>(data.size()));
        if (tag == "head") headAt = offset;
        body += data;
        body.append((4 - body.size() % 4) % 4, '\0');
        // The next table starts after the padded body, so every offset is a multiple of 4.
        offset = static_cast<uint32_t>(12 + 16 * n + body.size());
    }
    file += body;
    // The whole file's checksum, taken while head's adjustment is 0, is subtracted from 0xB1B0AFBA
    // and stored at head offset 8.
    set32(file, headAt + 8, 0xB1B0AFBAu - checksum(file));
    return file;
}

} // namespace

bool subsetTrueType(std::string_view file, const std::vector<SubsetChar>& chars, std::string& out,
                    std::string& error) {
    try {
        // `out` is assigned only when the whole subset succeeds.
        out = subset(Bytes(file), chars);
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
    // The tag is the six lowest base-26 digits of the mixed value, each shown as a capital letter.
    for (int i = 0; i < 6; ++i, z /= 26)
        tag += static_cast<char>('A' + z % 26);
    return tag;
}

} // namespace tuk::pdf
