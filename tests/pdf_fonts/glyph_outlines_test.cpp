/*
 * Loads TrueType programs into GlyphOutlines and sums up outlines with shapeOf: contour count,
 * curve count and bounding box. Known glyphs are checked in em units. A font cut by subsetTrueType
 * must keep the shapes of the characters it was cut for. Truncated or corrupted programs must
 * either fail to load or give only finite coordinates.
 */
#include "common/fs_name.h"
#include "pdf/fonts/glyph_outlines.h"
#include "pdf/fonts/subset.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace tuk::pdf {
namespace {

// A failed read is a test failure and returns an empty string.
std::string fontFile(const char* name) {
    std::string bytes;
    EXPECT_TRUE(readWholeFile(std::string(TUK_DATA_DIR) + "/__font/" + name, bytes)) << name;
    return bytes;
}

struct Shape {
    size_t contours = 0, curves = 0;
    // Bounds start inverted, so an outline without points leaves left above right and bottom above
    // top.
    double left = 1e9, bottom = 1e9, right = -1e9, top = -1e9;
};

Shape shapeOf(const std::vector<OutlineSegment>& outline) {
    Shape s;
    for (const OutlineSegment& segment : outline) {
        s.contours += segment.kind == OutlineSegment::Kind::Move;
        s.curves += segment.kind == OutlineSegment::Kind::Quad;
        // Close segments carry no point that belongs in the box.
        if (segment.kind == OutlineSegment::Kind::Close) continue;
        s.left = std::min(s.left, segment.x);
        s.right = std::max(s.right, segment.x);
        s.bottom = std::min(s.bottom, segment.y);
        s.top = std::max(s.top, segment.y);
    }
    return s;
}

TEST(GlyphOutlines, GlyphsOfTheShippedFontsInEms) {
    GlyphOutlines sans;
    std::string error;
    ASSERT_TRUE(sans.load(fontFile("LiberationSans-Regular.ttf"), error)) << error;
    // "H": one straight contour, a cap height of 1409 units of 2048, resting on the baseline.
    const Shape h = shapeOf(sans.outline(sans.glyphOf(U'H')));
    EXPECT_EQ(h.contours, 1u);
    EXPECT_EQ(h.curves, 0u);
    EXPECT_NEAR(h.top, 1409.0 / 2048, 1e-9);
    EXPECT_NEAR(h.bottom, 0, 1e-9);
    // "o" is curved, with two contours; "è" adds its accent above the "e".
    const Shape o = shapeOf(sans.outline(sans.glyphOf(U'o')));
    EXPECT_EQ(o.contours, 2u);
    EXPECT_GT(o.curves, 8u);
    const Shape e = shapeOf(sans.outline(sans.glyphOf(U'e')));
    const Shape grave = shapeOf(sans.outline(sans.glyphOf(U'\u00E8')));
    EXPECT_EQ(grave.contours, e.contours + 1);
    EXPECT_GT(grave.top, e.top + 0.1);
    EXPECT_EQ(sans.glyphOf(U'\u4E00'), 0); // no such character
    EXPECT_TRUE(sans.outline(sans.glyphOf(U' ')).empty());

    // The writer's subsets keep the characters they were cut for, under their own glyph numbers.
    const std::string ocrb = fontFile("brixOCRB.ttf");
    GlyphOutlines whole;
    ASSERT_TRUE(whole.load(ocrb, error)) << error;
    std::string cut;
    // Each pair gives a character and its glyph number in the whole font; the subset renumbers
    // glyphs, so shapes are compared through each font's own glyphOf.
    ASSERT_TRUE(subsetTrueType(ocrb, {{'<', whole.glyphOf(U'<')}, {'7', whole.glyphOf(U'7')}}, cut, error));
    GlyphOutlines subset;
    ASSERT_TRUE(subset.load(cut, error)) << error;
    for (char32_t c : {U'<', U'7'}) {
        const Shape a = shapeOf(whole.outline(whole.glyphOf(c))),
                    b = shapeOf(subset.outline(subset.glyphOf(c)));
        EXPECT_EQ(a.contours, b.contours);
        EXPECT_DOUBLE_EQ(a.top, b.top);
        EXPECT_DOUBLE_EQ(a.right, b.right);
    }
    // '8' was not asked for, so the subset has no glyph for it.
    EXPECT_EQ(subset.glyphOf(U'8'), 0);
}

TEST(GlyphOutlines, DamagedProgramsGiveNoOutlineAndNoCrash) {
    std::string error;
    GlyphOutlines none;
    EXPECT_FALSE(none.load("", error));
    EXPECT_FALSE(error.empty());
    // An object whose load failed still answers, with an empty outline and glyph 0.
    EXPECT_TRUE(none.outline(3).empty());
    EXPECT_EQ(none.glyphOf(U'A'), 0);

    const std::string good = fontFile("LiberationSerif-Bold.ttf");
    // A step of size/53 + 1 gives about 54 cut points. Spoil 0 keeps only the first cut bytes;
    // spoil 1 keeps the full length but XORs every 97th byte from the cut on with 0xA5.
    for (size_t cut = 0; cut < good.size(); cut += good.size() / 53 + 1)
        for (int spoil = 0; spoil < 2; ++spoil) {
            std::string bytes = good.substr(0, spoil ? good.size() : cut);
            if (spoil)
                for (size_t k = cut; k < bytes.size(); k += 97)
                    bytes[k] = static_cast<char>(bytes[k] ^ 0xA5);
            GlyphOutlines f;
            // Refusing a damaged program is accepted; one that loads must give finite coordinates
            // for every character 32 to 255.
            if (!f.load(bytes, error)) continue;
            for (char32_t c = 32; c < 256; ++c)
                for (const OutlineSegment& s : f.outline(f.glyphOf(c)))
                    ASSERT_TRUE(std::isfinite(s.x) && std::isfinite(s.y));
        }
}

} // namespace
} // namespace tuk::pdf
