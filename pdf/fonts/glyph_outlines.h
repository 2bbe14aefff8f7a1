#pragma once
// The outlines of a TrueType program's glyphs, for drawing text without the platform's font machinery:
// glyphs found through the Windows cmap, simple and composite glyphs read with every offset checked.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tuk::pdf {

struct OutlineSegment {
    enum class Kind : uint8_t { Move, Line, Quad, Close };
    Kind kind = Kind::Move;
    double x = 0, y = 0;   // the end point, in ems, y upward
    double cx = 0, cy = 0; // Quad: the control point
};

class GlyphOutlines {
public:
    // Reads the tables it needs from a TrueType program (kept); false with `error` when it cannot be used.
    bool load(std::string program, std::string& error);
    bool loaded() const { return glyphs_ > 0; }

    // The glyph of a character through the font's Windows cmap (a symbolic font's F000 page included);
    // 0 when the font has none.
    uint16_t glyphOf(char32_t character) const;
    // The glyph's closed contours; empty for a blank, missing or damaged glyph.
    std::vector<OutlineSegment> outline(uint16_t glyph) const;

private:
    // Appends the glyph's contours placed by m; `budget` counts down the glyphs read, against fonts whose
    // components would multiply without end.
    void appendGlyph(uint16_t glyph, const double (&m)[6], int depth, int& budget,
                     std::vector<OutlineSegment>& out) const;

    std::string bytes_;
    uint32_t glyf_ = 0, glyfLength_ = 0, loca_ = 0, locaLength_ = 0, cmap_ = 0;
    bool longOffsets_ = false;
    uint16_t glyphs_ = 0;
    double unitsPerEm_ = 1000;
};

} // namespace tuk::pdf
