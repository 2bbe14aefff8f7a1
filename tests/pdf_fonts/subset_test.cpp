#include "common/fs_name.h"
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

uint32_t be(const std::string& s, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | static_cast<unsigned char>(s.at(at + static_cast<size_t>(i)));
    return v;
}

// The outline bytes of every glyph, read through the file's own directory, head, maxp and loca.
std::vector<std::string> outlines(const std::string& f) {
    std::map<std::string, size_t> at;
    for (uint32_t i = 0; i < be(f, 4, 2); ++i)
        at[f.substr(12 + 16 * i, 4)] = be(f, 12 + 16 * i + 8, 4);
    const bool shortLoca = be(f, at["head"] + 50, 2) == 0;
    const uint32_t glyphs = be(f, at["maxp"] + 4, 2);
    const auto offset = [&](uint32_t g) {
        return shortLoca ? 2 * be(f, at["loca"] + 2 * g, 2) : be(f, at["loca"] + 4 * g, 4);
    };
    std::vector<std::string> out;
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

TEST(SubsetTrueType, KeepsTheGlyphsAskedForAndEmptiesTheRest) {
    const std::string whole = fixture("OCRB.ttf");
    TrueTypeFont font;
    std::string problem;
    ASSERT_TRUE(readTrueType(whole, 0, font, problem)) << problem;
    const auto glyphsOf = [&](std::string_view text) {
        std::vector<uint16_t> g;
        for (char c : text)
            g.push_back(font.glyphs[static_cast<unsigned char>(c)]);
        return g;
    };
    const std::vector<std::string> original = outlines(whole);
    size_t previous = 0;
    for (const std::string& text : {std::string(), std::string("12"), std::string("<0123456789> ABC\xC8")}) {
        std::string cut;
        ASSERT_TRUE(subsetTrueType(whole, glyphsOf(text), cut, problem)) << problem;
        EXPECT_GT(cut.size(), previous) << text;
        EXPECT_LT(cut.size(), whole.size() / 2) << text;
        previous = cut.size();
        EXPECT_EQ(wholeChecksum(cut), 0xB1B0AFBAu) << text;

        TrueTypeFont read;
        ASSERT_TRUE(readTrueType(cut, 0, read, problem)) << problem;
        EXPECT_EQ(read.widths, font.widths);
        EXPECT_EQ(read.glyphs, font.glyphs);
        EXPECT_EQ(read.name, font.name);

        const std::vector<uint16_t> asked = glyphsOf(text);
        const std::set<uint16_t> kept(asked.begin(), asked.end());
        const std::vector<std::string> left = outlines(cut);
        ASSERT_EQ(left.size(), original.size());
        for (size_t g = 0; g < left.size(); ++g) {
            const bool keep = g == 0 || kept.count(static_cast<uint16_t>(g));
            // Outlines are padded to four bytes in the subset.
            EXPECT_EQ(left[g].substr(0, keep ? original[g].size() : 0), keep ? original[g] : "") << g;
            if (!keep) {
                EXPECT_TRUE(left[g].empty()) << g;
            }
        }
    }
}

TEST(SubsetTrueType, MalformedFilesAreRefused) {
    const std::string whole = fixture("OCRB.ttf");
    std::string noGlyf = whole;
    for (size_t i = 0; i + 4 <= noGlyf.size() && i < 12 + 16 * 32; ++i)
        if (noGlyf.compare(i, 4, "glyf") == 0) noGlyf.replace(i, 4, "xxxx");
    for (const std::string& bad :
         {std::string(), whole.substr(0, 40), whole.substr(0, whole.size() / 4), noGlyf}) {
        std::string out, problem;
        EXPECT_FALSE(subsetTrueType(bad, {1, 2}, out, problem)) << bad.size();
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
