/*
 * Reads the outlines of a TrueType program. load keeps the bytes and records where the head, maxp,
 * cmap, loca and glyf tables lie, the units per em, the loca entry size and the glyph count;
 * glyphOf and outline read only that state. glyphOf maps a character through a format 4 cmap
 * subtable to a glyph index, and outline walks a glyph, recursing through composite components,
 * into moves, lines, quadratic curves and closes scaled to one em. Every read goes through Reader,
 * whose bounds check throws OutOfRange, which each public method catches, so after a failed load
 * glyphOf gives 0 and outline an empty list.
 */
#include "pdf/fonts/glyph_outlines.h"

#include <cmath>

namespace tuk::pdf {

namespace {

// Components nested deeper than this are skipped, so a glyph that names itself stops after nine
// levels.
constexpr int kMaxComponentDepth = 8;
constexpr int kMaxGlyphParts = 256; // simple glyphs one outline may draw through its components
// A simple glyph declaring more points than this adds nothing to the outline.
constexpr size_t kMaxPoints = 65536;

struct OutOfRange {};

// Big-endian reads that throw OutOfRange for any byte outside the data.
struct Reader {
    std::string_view data;
    // Offsets are 64-bit, so a 32-bit offset plus an index cannot wrap before the bounds check.
    uint8_t u8(uint64_t at) const {
        if (at >= data.size()) throw OutOfRange{};
        return static_cast<uint8_t>(data[at]);
    }
    uint16_t u16(uint64_t at) const { return static_cast<uint16_t>(u8(at) << 8 | u8(at + 1)); }
    int16_t i16(uint64_t at) const { return static_cast<int16_t>(u16(at)); }
    uint32_t u32(uint64_t at) const { return uint32_t{u16(at)} << 16 | u16(at + 2); }
};

} // namespace

// Takes ownership of the program; a table whose offset and length reach past the file is ignored
// as if absent, and a later table with the same tag replaces an earlier one.
bool GlyphOutlines::load(std::string program, std::string& error) {
    bytes_ = std::move(program);
    glyphs_ = 0;
    const Reader r{bytes_};
    try {
        uint32_t head = 0, maxp = 0, cmap = 0;
        // numTables sits at byte 4 of the offset table; the 16-byte table records start at byte
        // 12, holding tag, checksum, offset and length.
        const uint16_t tables = r.u16(4);
        for (uint32_t i = 0; i < tables; ++i) {
            const uint64_t record = 12 + 16ull * i;
            const uint32_t offset = r.u32(record + 8), length = r.u32(record + 12);
            const std::string_view tag = std::string_view(bytes_).substr(record, 4);
            if (offset > bytes_.size() || length > bytes_.size() - offset) continue;
            if (tag == "head") head = offset;
            if (tag == "maxp") maxp = offset;
            if (tag == "cmap") cmap = offset;
            if (tag == "loca") {
                loca_ = offset;
                locaLength_ = length;
            }
            if (tag == "glyf") {
                glyf_ = offset;
                glyfLength_ = length;
            }
        }
        if (head == 0 || maxp == 0 || loca_ == 0 || glyf_ == 0) {
            error = "not a TrueType program with glyph outlines";
            return false;
        }
        const uint16_t units = r.u16(head + 18);
        // unitsPerEm is at byte 18 of head; values below 16 fall back to 1000.
        unitsPerEm_ = units >= 16 ? units : 1000;
        // A nonzero indexToLocFormat, at byte 50 of head, means 32-bit loca entries.
        longOffsets_ = r.i16(head + 50) != 0;
        cmap_ = 0;
        if (cmap != 0) {
            // A Unicode subtable (3,1) first, else the symbol one (3,0); format 4 only.
            const uint16_t records = r.u16(cmap + 2);
            for (int wanted : {1, 0})
                for (uint32_t j = 0; j < records && cmap_ == 0; ++j) {
                    const uint64_t record = cmap + 4 + 8ull * j;
                    // Each encoding record holds platform, encoding and a subtable offset relative
                    // to the cmap table; the first matching record ends the search, and (3,0) is
                    // tried only when no (3,1) matched.
                    const uint64_t sub = cmap + uint64_t{r.u32(record + 4)};
                    if (r.u16(record) == 3 && r.u16(record + 2) == wanted && r.u16(sub) == 4)
                        cmap_ = static_cast<uint32_t>(sub);
                }
        }
        // numGlyphs at byte 4 of maxp bounds every glyph index used later.
        glyphs_ = r.u16(maxp + 4);
        if (glyphs_ == 0) error = "the font has no glyphs";
    } catch (const OutOfRange&) {
        error = "the font's tables lie outside the file";
        glyphs_ = 0;
    }
    // A missing cmap does not fail the load; glyphOf then returns 0 for every character.
    return glyphs_ > 0;
}

uint16_t GlyphOutlines::glyphOf(char32_t character) const {
    if (cmap_ == 0) return 0;
    const Reader r{bytes_};
    const auto lookup = [&](uint32_t c) -> uint16_t {
        // Format 4 covers only code points up to 0xFFFF.
        if (c > 0xFFFF) return 0;
        // segCountX2 sits at byte 6; endCode, a pad word, startCode, idDelta and idRangeOffset
        // follow as parallel arrays of segments.
        const uint32_t segments = r.u16(cmap_ + 6) / 2;
        for (uint32_t s = 0; s < segments; ++s) {
            const uint32_t end = r.u16(cmap_ + 14 + 2 * s);
            // Segments are ordered by end code, so the first whose end is at or above c is the
            // only one that can hold it.
            if (end < c) continue;
            const uint32_t start = r.u16(cmap_ + 16 + 2 * segments + 2 * s);
            if (start > c) return 0;
            const auto delta = r.u16(cmap_ + 16 + 4 * segments + 2 * s);
            const uint64_t rangeAt = cmap_ + 16 + 6ull * segments + 2 * s;
            const uint16_t range = r.u16(rangeAt);
            // idDelta is added modulo 65536: character 0x41 with delta 0xFFE3 gives glyph 0x24.
            if (range == 0) return static_cast<uint16_t>(c + delta);
            // A nonzero idRangeOffset counts bytes from its own slot into the glyph array; a 0
            // found there means no glyph and is not shifted by delta.
            const uint16_t g = r.u16(rangeAt + range + 2ull * (c - start));
            return g == 0 ? 0 : static_cast<uint16_t>(g + delta);
        }
        return 0;
    };
    try {
        uint16_t g = lookup(character);
        // Symbol fonts map bytes at 0xF000 plus the byte, so a miss below 0x100 is tried there.
        if (g == 0 && character < 0x100) g = lookup(0xF000 + character);
        // An index at or past numGlyphs, or any read outside the data, gives glyph 0.
        return g < glyphs_ ? g : 0;
    } catch (const OutOfRange&) {
        return 0;
    }
}

std::vector<OutlineSegment> GlyphOutlines::outline(uint16_t glyph) const {
    std::vector<OutlineSegment> out;
    if (glyph >= glyphs_) return out;
    // Font units are scaled to ems: with 2048 units per em, a point at x 1024 lands at 0.5.
    const double scale = 1 / unitsPerEm_;
    const double m[6] = {scale, 0, 0, scale, 0, 0};
    // One budget is shared by the whole recursion and lowered once for each glyph visited, simple
    // or composite.
    int budget = kMaxGlyphParts;
    try {
        appendGlyph(glyph, m, 0, budget, out);
    } catch (const OutOfRange&) {
        // A read outside the data discards even the segments already produced.
        out.clear();
    }
    return out;
}

void GlyphOutlines::appendGlyph(uint16_t glyph, const double (&m)[6], int depth, int& budget,
                                std::vector<OutlineSegment>& out) const {
    // Past the depth limit or out of budget the glyph adds nothing, without error.
    if (glyph >= glyphs_ || depth > kMaxComponentDepth || budget <= 0) return;
    --budget;
    // Reading loca through its own bounds keeps glyph indices within that table; an entry past it
    // throws.
    const Reader loca{std::string_view(bytes_).substr(loca_, locaLength_)};
    // Short loca entries store half the offset, so they are doubled.
    const uint64_t start = longOffsets_ ? loca.u32(4ull * glyph) : 2ull * loca.u16(2ull * glyph);
    const uint64_t end = longOffsets_ ? loca.u32(4ull * glyph + 4) : 2ull * loca.u16(2ull * glyph + 2);
    // Offsets running backwards or past the glyf table are treated the same way.
    if (end <= start || end > glyfLength_) return; // a blank
    const Reader r{std::string_view(bytes_).substr(glyf_ + start, end - start)};
    const int16_t contours = r.i16(0);

    if (contours < 0) {
        // Components, each placed by its offset and matrix.
        uint64_t at = 10;
        // Starting with the more-components bit set enters the loop before any flags are read; it
        // stops after a component whose flags lack 0x20.
        for (uint16_t flags = 0x20; flags & 0x20;) {
            flags = r.u16(at);
            const uint16_t component = r.u16(at + 2);
            at += 4;
            double dx = 0, dy = 0;
            // Bit 1 selects 16-bit arguments, otherwise signed bytes.
            if (flags & 1) {
                dx = r.i16(at);
                dy = r.i16(at + 2);
                at += 4;
            } else {
                dx = static_cast<int8_t>(r.u8(at));
                dy = static_cast<int8_t>(r.u8(at + 1));
                at += 2;
            }
            if (!(flags & 2)) dx = dy = 0; // matched points: not used by the fonts drawn here
            double a = 1, b = 0, c = 0, d = 1;
            const auto f2dot14 = [&](uint64_t p) { return r.i16(p) / 16384.0; };
            // Bit 8 gives one scale, 0x40 separate x and y scales, 0x80 a full 2x2 matrix, each in
            // 2.14 fixed point where 16384 is 1.0.
            if (flags & 8) {
                a = d = f2dot14(at);
                at += 2;
            } else if (flags & 0x40) {
                a = f2dot14(at);
                d = f2dot14(at + 2);
                at += 4;
            } else if (flags & 0x80) {
                a = f2dot14(at);
                b = f2dot14(at + 2);
                c = f2dot14(at + 4);
                d = f2dot14(at + 6);
                at += 8;
            }
            // The component's space, then the parent's.
            const double placed[6] = {a * m[0] + b * m[2],          a * m[1] + b * m[3],
                                      c * m[0] + d * m[2],          c * m[1] + d * m[3],
                                      dx * m[0] + dy * m[2] + m[4], dx * m[1] + dy * m[3] + m[5]};
            // With a parent of plain scale s, an offset (dx, dy) lands at (s*dx + m[4], s*dy +
            // m[5]).
            appendGlyph(component, placed, depth + 1, budget, out);
        }
        return;
    }

    // A simple glyph: contour ends, instructions, flags, then x and y deltas.
    std::vector<uint16_t> ends(static_cast<size_t>(contours));
    for (size_t i = 0; i < ends.size(); ++i)
        ends[i] = r.u16(10 + 2 * i);
    // endPtsOfContours holds each contour's last point index, so the final one plus one is the
    // point count.
    const size_t points = ends.empty() ? 0 : size_t{ends.back()} + 1;
    if (points > kMaxPoints) return;
    uint64_t at = 10 + 2ull * ends.size();
    // Skips the instruction length word and the instructions it counts.
    at += 2 + r.u16(at);
    std::vector<uint8_t> flags;
    flags.reserve(points);
    while (flags.size() < points) {
        const uint8_t f = r.u8(at++);
        flags.push_back(f);
        // Bit 8 repeats the flag as many times as the next byte says, never past the point count.
        if (f & 8)
            for (int repeat = r.u8(at++); repeat > 0 && flags.size() < points; --repeat)
                flags.push_back(f);
    }
    std::vector<double> xs(points), ys(points);
    for (int axis = 0; axis < 2; ++axis) {
        // A short delta is one unsigned byte whose sign comes from the same bit: flag 2|16 with
        // byte 5 adds 5, flag 2 alone subtracts 5; a long coordinate with the same bit set repeats
        // the previous value.
        const uint8_t shortBit = axis == 0 ? 2 : 4, sameBit = axis == 0 ? 16 : 32;
        std::vector<double>& values = axis == 0 ? xs : ys;
        double v = 0;
        for (size_t i = 0; i < points; ++i) {
            if (flags[i] & shortBit) {
                const int delta = r.u8(at++);
                v += (flags[i] & sameBit) ? delta : -delta;
            } else if (!(flags[i] & sameBit)) {
                v += r.i16(at);
                at += 2;
            }
            values[i] = v;
        }
    }

    // Each point is placed through the matrix accumulated from the components above it.
    const auto place = [&](size_t i, double& x, double& y) {
        x = m[0] * xs[i] + m[2] * ys[i] + m[4];
        y = m[1] * xs[i] + m[3] * ys[i] + m[5];
    };
    size_t first = 0;
    for (uint16_t last : ends) {
        // A contour end below its start or past the point count ends the glyph, keeping the
        // contours already emitted.
        if (last < first || last >= points) return;
        const size_t n = last - first + 1;
        // Indices wrap modulo the contour length, so the walk can begin at any point and come back
        // round to it.
        const auto on = [&](size_t k) { return (flags[first + k % n] & 1) != 0; };
        const auto pointAt = [&](size_t k, double& x, double& y) { place(first + k % n, x, y); };
        // Start on an on-curve point, or midway between two off-curve ones.
        size_t startAt = 0;
        while (startAt < n && !on(startAt))
            ++startAt;
        double sx, sy;
        // With no on-curve point the start is the midpoint of the first two points; a one-point
        // contour uses its point twice.
        if (startAt == n) {
            double x1, y1;
            pointAt(0, sx, sy);
            pointAt(1, x1, y1);
            sx = (sx + x1) / 2;
            sy = (sy + y1) / 2;
            startAt = 0;
        } else {
            pointAt(startAt, sx, sy);
        }
        out.push_back({OutlineSegment::Kind::Move, sx, sy});
        bool pending = false; // an off-curve control point waits
        double cx = 0, cy = 0;
        // Visits every point after the start once and ends on the start itself, so the last step
        // closes the contour.
        for (size_t k = 1; k <= n; ++k) {
            double x, y;
            pointAt(startAt + k, x, y);
            if (on(startAt + k)) {
                if (pending)
                    out.push_back({OutlineSegment::Kind::Quad, x, y, cx, cy});
                else
                    out.push_back({OutlineSegment::Kind::Line, x, y});
                pending = false;
            } else {
                if (pending) // two controls in a row: an on-curve point between them
                    out.push_back({OutlineSegment::Kind::Quad, (cx + x) / 2, (cy + y) / 2, cx, cy});
                cx = x;
                cy = y;
                pending = true;
            }
        }
        // A control still waiting curves back to the start, which is how a contour with no
        // on-curve point closes.
        if (pending) out.push_back({OutlineSegment::Kind::Quad, sx, sy, cx, cy});
        out.push_back({OutlineSegment::Kind::Close});
        // The next contour's points begin right after this one's last.
        first = size_t{last} + 1;
    }
}

} // namespace tuk::pdf
