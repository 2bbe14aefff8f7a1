/*
 * Reads a TrueType file into a TrueTypeFont for one 256-byte code page. readFont finds the tables
 * and scales head, OS/2, hhea and post values to 1000 units per em. For each byte it maps the
 * code-page character through the first Windows format 4 cmap to a glyph, width and bounding-box
 * share, then reads the Windows full name and writes the descriptor string. Every read goes
 * through FontBytes, which throws Malformed with a label; readTrueType catches it and fills in the
 * result only on success.
 */
#include "pdf/fonts/truetype.h"

#include "common/format.h"
#include "pdf/fonts/code_pages.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace tuk::pdf {

namespace {

// Highest code point of the Windows code pages; the cmap is read up to here.
constexpr uint32_t kLastCodePoint = 8482;

struct Malformed {
    std::string what;
};

// Big-endian reads that refuse any byte outside the file.
class FontBytes {
public:
    explicit FontBytes(std::string_view data) : data_(data) {}

    uint16_t u16(uint64_t at, const char* what) const {
        const auto* p = bytes(at, 2, what);
        return static_cast<uint16_t>(p[0] << 8 | p[1]);
    }
    int16_t i16(uint64_t at, const char* what) const { return static_cast<int16_t>(u16(at, what)); }
    uint32_t u32(uint64_t at, const char* what) const {
        const auto* p = bytes(at, 4, what);
        return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
    }
    int32_t i32(uint64_t at, const char* what) const { return static_cast<int32_t>(u32(at, what)); }
    const unsigned char* bytes(uint64_t at, uint64_t count, const char* what) const {
        // Comparing `at` first keeps `data_.size() - at` from wrapping; `what` names the table or
        // field in the error.
        if (at > data_.size() || count > data_.size() - at) throw Malformed{what};
        return reinterpret_cast<const unsigned char*>(data_.data()) + at;
    }

private:
    std::string_view data_;
};

int nearest(double v) {
    return static_cast<int>(std::nearbyint(v));
}

struct TableOffsets {
    int64_t os2 = -1, head = -1, hhea = -1, hmtx = -1, glyf = -1, loca = -1, post = -1, name = -1, cmap = -1;
};

TableOffsets readDirectory(const FontBytes& f) {
    TableOffsets t;
    const uint16_t numTables = f.u16(4, "table directory");
    for (uint32_t i = 0; i < numTables; ++i) {
        const uint64_t entry = 12 + 16ull * i;
        const auto* tag = f.bytes(entry, 4, "table directory");
        // Only offsets are kept; each later read is bounded by the whole file. A repeated tag
        // keeps its last offset.
        const int32_t offset = f.i32(entry + 8, "table directory");
        if (offset < 0) throw Malformed{"table directory"};
        struct Known {
            const char* tag;
            int64_t* slot;
        };
        const Known known[] = {{"OS/2", &t.os2},  {"head", &t.head}, {"hhea", &t.hhea},
                               {"hmtx", &t.hmtx}, {"glyf", &t.glyf}, {"loca", &t.loca},
                               {"post", &t.post}, {"name", &t.name}, {"cmap", &t.cmap}};
        for (const auto& k : known)
            if (std::memcmp(tag, k.tag, 4) == 0) *k.slot = offset;
    }
    const std::pair<int64_t, const char*> required[] = {{t.head, "no head table"},
                                                        {t.os2, "no OS/2 table"},
                                                        {t.hhea, "no hhea table"},
                                                        {t.hmtx, "no hmtx table"},
                                                        {t.post, "no post table"},
                                                        {t.loca, "no loca table"},
                                                        {t.glyf, "no glyf table (not TrueType outlines)"},
                                                        {t.name, "no name table"}};
    // cmap is not required: without it every character maps to glyph 0.
    for (const auto& [offset, what] : required)
        if (offset < 0) throw Malformed{what};
    return t;
}

// Glyph of each code point up to kLastCodePoint from the first Windows format 4 subtable;
// false when there is none (every code point then maps to glyph 0).
bool readCmap(const FontBytes& f, int64_t cmap, std::vector<uint16_t>& glyphOf, bool& symbolic) {
    if (cmap < 0) return false;
    const uint16_t records = f.u16(cmap + 2, "cmap table");
    for (uint32_t j = 0; j < records; ++j) {
        const uint64_t record = cmap + 4 + 8ull * j;
        if (f.u16(record, "cmap record") != 3) continue;
        // Subtable offsets are relative to the cmap table.
        const uint64_t sub = cmap + uint64_t{f.u32(record + 4, "cmap record")};
        if (f.u16(sub, "cmap subtable") != 4) continue;
        // Encoding 0 under platform 3 marks a symbol font; this also chooses which name records
        // readFullName accepts.
        symbolic = f.u16(record + 2, "cmap record") == 0;
        // segCountX2 in the header stores twice the segment count.
        const uint32_t segCount = f.u16(sub + 6, "cmap subtable") / 2;
        for (uint32_t s = 0; s < segCount; ++s) {
            uint32_t endCode = f.u16(sub + 14 + 2 * s, "cmap segment");
            const uint32_t startCode = f.u16(sub + 16 + 2 * segCount + 2 * s, "cmap segment");
            const int16_t idDelta = f.i16(sub + 16 + 4 * segCount + 2 * s, "cmap segment");
            const uint64_t rangeEntry = sub + 16 + 6 * segCount + 2 * s;
            const uint16_t idRangeOffset = f.u16(rangeEntry, "cmap segment");
            // Segments are taken to run in rising order: the one reaching kLastCodePoint is
            // clamped and ends the scan. The closing 0xFFFF segment starts past the limit, fills
            // nothing and also stops it.
            const bool last = endCode > kLastCodePoint - 1;
            if (last) endCode = kLastCodePoint;
            for (uint32_t c = startCode; c <= endCode; ++c) {
                uint32_t glyph;
                if (idRangeOffset == 0) {
                    // The signed delta is added modulo 65536, as format 4 defines.
                    glyph = (idDelta + c) & 0xFFFF;
                } else {
                    // The glyph array is addressed from this idRangeOffset entry's own position,
                    // as format 4 defines.
                    glyph = f.u16(rangeEntry + idRangeOffset + 2 * (c - startCode), "cmap glyph array");
                    // Glyph 0 from the array stays 0; the delta applies only to a found glyph.
                    if (glyph != 0) glyph = (glyph + idDelta) & 0xFFFF;
                }
                glyphOf[c] = static_cast<uint16_t>(glyph);
            }
            if (last) break;
        }
        // Only the first platform 3 format 4 subtable is read; the caller ignores the result and
        // keeps glyph 0 for unmapped codes.
        return true;
    }
    return false;
}

bool isEnglish(uint16_t language) {
    for (uint16_t english : {1033, 2057, 3081, 4105, 5129, 6153})
        if (language == english) return true;
    return false;
}

// A byte that may stand in a PDF name without escaping.
bool isPlainNameChar(unsigned char c) {
    return c > 0x20 && c < 0x7F && !std::strchr("()<>[]{}/%#", c);
}

std::string readFullName(const FontBytes& f, int64_t name, bool symbolic) {
    const uint16_t count = f.u16(name + 2, "name table");
    const uint64_t strings = name + uint64_t{f.u16(name + 4, "name table")};
    std::string result;
    bool found = false;
    for (uint32_t j = 0; j < count; ++j) {
        const uint64_t record = name + 6 + 12ull * j;
        // Takes Windows records whose encoding matches the cmap's (0 symbol, 1 Unicode) and whose
        // name ID is 4.
        if (f.u16(record, "name record") != 3 || f.u16(record + 2, "name record") != (symbolic ? 0 : 1) ||
            f.u16(record + 6, "name record") != 4)
            continue;
        const uint16_t language = f.u16(record + 4, "name record");
        // After a first match, only an English record may replace it; the first English one ends
        // the search.
        if (found && !isEnglish(language)) continue;
        const uint16_t length = f.u16(record + 8, "name record");
        const auto* text = f.bytes(strings + f.u16(record + 10, "name record"), length, "name string");
        result.clear();
        // Keeps the low byte of each UTF-16BE unit that is a plain name character, so blanks and
        // non-ASCII text are dropped.
        for (uint32_t i = 1; i < length; i += 2)
            if (isPlainNameChar(text[i])) result += static_cast<char>(text[i]);
        found = true;
        if (isEnglish(language)) break;
    }
    if (!found) throw Malformed{"no Windows full name in the name table"};
    if (result.empty()) throw Malformed{"empty full name in the name table"};
    return result;
}

std::string descriptorText(const TrueTypeFont& t) {
    // PDF descriptor flags: 4 symbolic or 32 non-symbolic, plus 1 for fixed pitch and 64 for a
    // slanted font.
    const int flags = (t.symbolic ? 4 : 32) + (t.fixedPitch ? 1 : 0) + (t.italicAngle != 0 ? 64 : 0);
    std::string d = "/Flags " + std::to_string(flags);
    d += " /FontBBox [" + std::to_string(t.bbox[0]) + " " + std::to_string(t.bbox[1]) + " " +
         std::to_string(t.bbox[2]) + " " + std::to_string(t.bbox[3]) + "]";
    d += " /MissingWidth " + std::to_string(t.missingWidth);
    // StemV is not in the font, so it is chosen from the weight: 70 up to 500, otherwise 120.
    d += " /StemV " + std::to_string(t.weight < 501 ? 70 : 120);
    d += " /ItalicAngle " + floatText(static_cast<float>(t.italicAngle));
    d += " /CapHeight " + std::to_string(t.ascent);
    d += " /XHeight " + std::to_string(nearest(t.ascent / 2.0));
    d += " /Ascent " + std::to_string(t.ascent);
    d += " /Descent " + std::to_string(t.descent);
    d += " /MaxWidth " + std::to_string(t.maxWidth);
    d += " /AvgWidth " + std::to_string(t.avgWidth);
    return d;
}

void readFont(const FontBytes& f, int encoding, TrueTypeFont& t) {
    const TableOffsets tables = readDirectory(f);

    const uint16_t unitsPerEm = f.u16(tables.head + 18, "head table");
    if (unitsPerEm == 0) throw Malformed{"unitsPerEm is 0"};
    // Scales font units to 1000 per em. For example, with 2048 units an advance of 1229 becomes
    // 600.
    const double k = 1000.0 / unitsPerEm;
    const bool shortLoca = f.i16(tables.head + 50, "head table") == 0;

    t.avgWidth = nearest(f.i16(tables.os2 + 2, "OS/2 table") * k);
    t.weight = f.u16(tables.os2 + 4, "OS/2 table");
    t.ascent = nearest(f.u16(tables.os2 + 74, "OS/2 table") * k);
    // OS/2 stores this descent as a positive distance below the baseline; it is negated here.
    t.descent = nearest(-f.u16(tables.os2 + 76, "OS/2 table") * k);

    t.maxWidth = nearest(f.u16(tables.hhea + 10, "hhea table") * k);
    // Glyphs past the last long metric share its advance.
    const uint32_t longMetrics = f.u16(tables.hhea + 34, "hhea table");
    if (longMetrics == 0) throw Malformed{"hmtx table has no metrics"};
    auto advance = [&](uint32_t glyph) {
        // Only advances are read; a glyph past the long metrics uses the last one.
        return f.u16(tables.hmtx + 4ull * std::min(glyph, longMetrics - 1), "hmtx table");
    };
    t.missingWidth = nearest(advance(0) * k);

    const double angle =
        f.i16(tables.post + 4, "post table") + f.u16(tables.post + 6, "post table") / 65535.0;
    t.italicAngle = std::nearbyint(angle * 100) / 100;
    t.fixedPitch = f.u32(tables.post + 12, "post table") != 0;

    std::vector<uint16_t> glyphOf(kLastCodePoint + 1, 0);
    t.symbolic = false;
    readCmap(f, tables.cmap, glyphOf, t.symbolic);

    t.encoding = encoding;
    const auto codePage = CodePageMap(encoding);
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    for (int b = 0; b < 256; ++b) {
        const int32_t u = codePage[b];
        // A negative code-page entry means the byte has no character; it gets the missing width
        // and a noGlyph bit.
        if (u < 0) {
            t.widths[b] = static_cast<int16_t>(t.missingWidth);
            t.noGlyph.set(static_cast<size_t>(b));
            continue;
        }
        // Code points above kLastCodePoint were not read from the cmap and count as glyph 0.
        const uint32_t g = static_cast<uint32_t>(u) <= kLastCodePoint ? glyphOf[u] : 0;
        t.widths[b] = static_cast<int16_t>(nearest(advance(g) * k));
        t.glyphs[b] = static_cast<uint16_t>(g);
        if (g == 0) t.noGlyph.set(static_cast<size_t>(b));
        uint64_t start, end;
        // Reads the glyph's entry and the next one; with short loca both are stored halved.
        if (shortLoca) {
            start = 2ull * f.u16(tables.loca + 2ull * g, "loca table");
            end = 2ull * f.u16(tables.loca + 2ull * g + 2, "loca table");
        } else {
            start = f.u32(tables.loca + 4ull * g, "loca table");
            end = f.u32(tables.loca + 4ull * g + 4, "loca table");
        }
        // An empty span means the glyph has no outline, such as a space.
        if (end <= start) continue; // no outline
        const uint64_t glyph = tables.glyf + start;
        // A composite's header box is not used.
        if (f.i16(glyph, "glyf table") < 0) continue; // composite
        xMin = std::min<int>(xMin, f.i16(glyph + 2, "glyf table"));
        yMin = std::min<int>(yMin, f.i16(glyph + 4, "glyf table"));
        xMax = std::max<int>(xMax, f.i16(glyph + 6, "glyf table"));
        yMax = std::max<int>(yMax, f.i16(glyph + 8, "glyf table"));
    }
    // The box starts at 0, so it always contains the origin, and it covers only simple glyphs
    // reached from the code page.
    t.bbox = {nearest(xMin * k), nearest(yMin * k), nearest(xMax * k), nearest(yMax * k)};

    t.name = readFullName(f, tables.name, t.symbolic);
    const bool bold = t.weight > 500, italic = t.italicAngle != 0;
    // Bold means weight above 500; italic means any nonzero angle.
    t.baseFont = t.name + (bold && italic ? ",BoldItalic" : bold ? ",Bold" : italic ? ",Italic" : "");
    t.lineHeight = t.ascent + std::abs(t.descent);
    t.descriptor = descriptorText(t);
}

} // namespace

bool readTrueType(std::string_view fileBytes, int encoding, TrueTypeFont& out, std::string& error) {
    TrueTypeFont font;
    try {
        readFont(FontBytes(fileBytes), encoding, font);
    } catch (const Malformed& m) {
        error = "Invalid TrueType font: " + m.what;
        return false;
    }
    // `out` is left untouched when reading fails.
    out = std::move(font);
    error.clear();
    return true;
}

} // namespace tuk::pdf
