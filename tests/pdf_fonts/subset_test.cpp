/*
 * Checks subsetTrueType by reading its output back with readTrueType and with small raw parsers of
 * the table directory, maxp, loca and glyf. The cut file must keep the font name, the widths and
 * the point data of each character asked for, drop hinting instructions, leave other bytes on
 * glyph 0 and carry a valid whole-file checksum. Malformed input must be refused with a message.
 * subsetTag must give six-letter tags that differ by seed.
 */
#include "common/fs_name.h"
#include "pdf/fonts/code_pages.h"
#include "pdf/fonts/subset.h"
#include "pdf/fonts/truetype.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

namespace tuk::pdf {
namespace {

std::string fixture(const char* name) {
    std::string bytes;
    EXPECT_TRUE(readWholeFile(std::string(TUK_FONT_FIXTURES) + "/" + name, bytes)) << name;
    return bytes;
}

// Reads an unsigned big-endian value of up to 4 bytes; at() throws if it runs past the string.
uint32_t be(const std::string& s, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | static_cast<unsigned char>(s.at(at + static_cast<size_t>(i)));
    return v;
}

// The outline bytes of every glyph, read through the file's own directory, head, maxp and loca.
std::vector<std::string> outlines(const std::string& f) {
    std::map<std::string, size_t> at;
    // numTables is at offset 4; 16-byte directory records start at 12, tag first, table offset at
    // +8.
    for (uint32_t i = 0; i < be(f, 4, 2); ++i)
        at[f.substr(12 + 16 * i, 4)] = be(f, 12 + 16 * i + 8, 4);
    // indexToLocFormat, 50 bytes into head, is 0 for short loca entries, which store offsets
    // halved.
    const bool shortLoca = be(f, at["head"] + 50, 2) == 0;
    const uint32_t glyphs = be(f, at["maxp"] + 4, 2);
    const auto offset = [&](uint32_t g) {
        return shortLoca ? 2 * be(f, at["loca"] + 2 * g, 2) : be(f, at["loca"] + 4 * g, 4);
    };
    std::vector<std::string> out;
    // loca has one entry more than there are glyphs, so glyph g spans offset(g) to offset(g + 1),
    // and an empty glyph gives an empty string.
    for (uint32_t g = 0; g < glyphs; ++g)
        out.push_back(f.substr(at["glyf"] + offset(g), offset(g + 1) - offset(g)));
    return out;
}

uint32_t wholeChecksum(const std::string& f) {
    uint32_t sum = 0;
    for (size_t i = 0; i < f.size(); i += 4)
        sum += be(f + std::string(4, '\0'), i, 4);
    return sum;
}

uint32_t glyphCount(const std::string& f) {
    for (uint32_t i = 0; i < be(f, 4, 2); ++i)
        if (f.compare(12 + 16 * i, 4, "maxp") == 0) return be(f, be(f, 12 + 16 * i + 8, 4) + 4, 2);
    return 0;
}

// The characters of a Windows-1252 text with their glyphs in the whole font.
std::vector<SubsetChar> charsOf(const TrueTypeFont& font, std::string_view text) {
    std::vector<SubsetChar> chars;
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // font.glyphs is indexed by byte, so each entry pairs the byte's Windows-1252 code point
        // with its glyph in the whole font.
        chars.push_back({static_cast<uint32_t>(CodePageMap(0)[b]), font.glyphs[b]});
    }
    return chars;
}

TEST(SubsetTrueType, KeepsTheCharactersAskedForWithTheirOutlinesAndWidths) {
    const struct {
        std::string file;
        std::string text;
        bool composites; // some glyphs are made of others, which come along
    } cases[] = {
        {std::string(TUK_FONT_FIXTURES) + "/OCRB.ttf", "", false},
        {std::string(TUK_FONT_FIXTURES) + "/OCRB.ttf", "12", false},
        {std::string(TUK_FONT_FIXTURES) + "/OCRB.ttf", "<0123456789> ABC", false},
        {std::string(TUK_DATA_DIR) + "/__font/LiberationSans-Regular.ttf", "Perch\xE8 \xC8 \x80 12,50", true},
    };
    for (const auto& c : cases) {
        std::string whole, problem;
        ASSERT_TRUE(readWholeFile(c.file, whole)) << c.file;
        TrueTypeFont font;
        ASSERT_TRUE(readTrueType(whole, 0, font, problem)) << problem;
        std::string cut;
        ASSERT_TRUE(subsetTrueType(whole, charsOf(font, c.text), cut, problem)) << problem;
        EXPECT_LT(cut.size(), whole.size() / 4) << c.text;
        // The TrueType format requires this whole-file sum once checkSumAdjustment in head is set.
        EXPECT_EQ(wholeChecksum(cut), 0xB1B0AFBAu) << c.text;

        TrueTypeFont read;
        ASSERT_TRUE(readTrueType(cut, 0, read, problem)) << problem;
        EXPECT_EQ(read.name, font.name);
        const std::set<char> asked(c.text.begin(), c.text.end());
        const std::vector<std::string> before = outlines(whole), after = outlines(cut);
        for (int b = 32; b < 256; ++b) {
            const char ch = static_cast<char>(b);
            if (!asked.count(ch)) {
                EXPECT_EQ(read.glyphs[static_cast<size_t>(b)], 0) << c.text << " byte " << b;
                continue;
            }
            EXPECT_EQ(read.widths[static_cast<size_t>(b)], font.widths[static_cast<size_t>(b)]) << b;
            const std::string& was = before.at(font.glyphs[static_cast<size_t>(b)]);
            const std::string& now = after.at(read.glyphs[static_cast<size_t>(b)]);
            // Simple outlines keep contours and points, without their hinting instructions. (Composite ones
            // name their components by the new numbers.)
            if (was.size() >= 12 && static_cast<int16_t>(be(was, 0, 2)) >= 0) {
                // A simple glyph has a non-negative contour count and a 10-byte header, then one
                // end-point index per contour, then the instruction length; for 2 contours that
                // length is at 10 + 2 × 2 = 14. The cut glyph keeps everything before it, sets it
                // to 0 and goes on with the same flags and coordinates.
                const size_t lengthAt = 10 + 2 * be(was, 0, 2);
                const std::string points = was.substr(lengthAt + 2 + be(was, lengthAt, 2));
                EXPECT_EQ(now.substr(0, lengthAt), was.substr(0, lengthAt)) << c.text << " byte " << b;
                EXPECT_EQ(be(now, lengthAt, 2), 0u);
                EXPECT_EQ(now.substr(lengthAt + 2, points.size()), points) << c.text << " byte " << b;
            }
        }
        const std::set<uint16_t> distinct(read.glyphs.begin(), read.glyphs.end());
        // Without composites the cut holds the distinct glyphs in use plus glyph 0 if no byte maps
        // to it. For "12" that is glyph 0 and the two digit glyphs, 3 in all. Components of
        // composites have no byte of their own, so the count is larger.
        if (c.composites)
            EXPECT_GT(glyphCount(cut), distinct.size()) << c.text;
        else
            EXPECT_EQ(glyphCount(cut), distinct.size() + (distinct.count(0) ? 0 : 1)) << c.text;
    }
}

TEST(SubsetTrueType, MalformedFilesAreRefused) {
    const std::string whole = fixture("OCRB.ttf");
    std::string noGlyf = whole;
    // Renaming the tag within the directory of up to 32 tables leaves the file without a glyf
    // table.
    for (size_t i = 0; i + 4 <= noGlyf.size() && i < 12 + 16 * 32; ++i)
        if (noGlyf.compare(i, 4, "glyf") == 0) noGlyf.replace(i, 4, "xxxx");
    for (const std::string& bad :
         {std::string(), whole.substr(0, 40), whole.substr(0, whole.size() / 4), noGlyf}) {
        std::string out, problem;
        // Empty, a 40-byte start, a quarter of the file and a file without glyf must each be
        // refused with a non-empty problem.
        EXPECT_FALSE(subsetTrueType(bad, {{'1', 20}, {'2', 21}}, out, problem)) << bad.size();
        EXPECT_FALSE(problem.empty());
    }
}

TEST(SubsetTrueType, TagsAreSixCapitalsThatDifferBySeed) {
    std::set<std::string> tags;
    for (uint64_t seed = 0; seed < 50; ++seed) {
        const std::string tag = subsetTag(seed);
        ASSERT_EQ(tag.size(), 6u);
        for (char c : tag)
            EXPECT_TRUE(c >= 'A' && c <= 'Z') << tag;
        tags.insert(tag);
    }
    EXPECT_EQ(tags.size(), 50u);
}

} // namespace
} // namespace tuk::pdf
