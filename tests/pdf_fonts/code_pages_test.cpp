/*
 * Checks the byte-to-code-point tables CodePageMap returns for Windows charset numbers, and the
 * PDF /Differences arrays DifferencesFor builds from them. Charsets 0, 1 and negative values give
 * the Windows-1252 table, and a byte the code page leaves undefined maps to -1.
 */
#include "common/cp1252.h"
#include "pdf/fonts/code_pages.h"

#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace tuk::pdf {
namespace {

TEST(CodePageMap, WesternMatchesWindows1252) {
    EXPECT_EQ(CodePageMap(0), cp1252Table());
    EXPECT_EQ(CodePageMap(1), cp1252Table());
    EXPECT_EQ(CodePageMap(-5), cp1252Table());
}

TEST(CodePageMap, OtherCharsets) {
    struct Row {
        int charset, byte;
        int32_t codePoint;
    };
    // Charsets 204, 161, 162, 186 and 238 are Cyrillic, Greek, Turkish, Baltic and Central
    // European; 'A' and 0x0D keep their own values.
    const Row rows[] = {
        {204, 0xC0, 0x410},  {204, 0xB9, 0x2116}, {204, 0x98, -1},    {204, 'A', 'A'},    {161, 0xC1, 0x391},
        {161, 0xAA, -1},     {161, 0xFF, -1},     {162, 0xD0, 0x11E}, {162, 0xFD, 0x131}, {186, 0xA8, 0xD8},
        {186, 0xFF, 0x2D9},  {186, 0xA1, -1},     {238, 0x8A, 0x160}, {238, 0xFF, 0x2D9}, {238, 0x83, -1},
        {238, 0x80, 0x20AC}, {204, 0x0D, 0x0D},
    };
    for (const auto& r : rows)
        EXPECT_EQ(CodePageMap(r.charset)[r.byte], r.codePoint) << r.charset << " " << std::hex << r.byte;
}

// Reads "[n /a /b m /c ...]" back into byte -> name.
std::map<int, std::string> parseDifferences(const std::string& text) {
    std::map<int, std::string> names;
    EXPECT_EQ(text.front(), '[');
    EXPECT_EQ(text.back(), ']');
    std::istringstream in(text.substr(1, text.size() - 2));
    std::string token;
    // A number sets the code of the next name and each name takes the following code; code starts
    // at -1, so a name before any number fails the check for at least 128.
    int code = -1;
    while (in >> token) {
        if (token[0] == '/') {
            EXPECT_GE(code, 128) << token;
            names[code++] = token.substr(1);
        } else {
            code = std::stoi(token);
        }
    }
    return names;
}

TEST(DifferencesFor, NamesEveryDefinedByteFrom128) {
    for (int charset : {0, 161, 162, 186, 204, 238}) {
        const auto names = parseDifferences(DifferencesFor(charset));
        const auto map = CodePageMap(charset);
        // Every byte from 128 to 255 that the code page defines must be named exactly once, and no
        // undefined byte may be named.
        for (int b = 128; b < 256; ++b)
            EXPECT_EQ(names.count(b), map[b] >= 0 ? 1u : 0u) << charset << " " << b;
    }
}

TEST(DifferencesFor, Texts) {
    // rfind at position 0 only matches at the start, so these are prefix checks; gaps such as 129
    // in the Western array are bytes without a character.
    EXPECT_EQ(DifferencesFor(238).rfind("[128 /Euro 130 /quotesinglbase 132 /quotedblbase /ellipsis", 0), 0u);
    EXPECT_EQ(DifferencesFor(161).rfind("[128 /Euro 130 /quotesinglbase /florin", 0), 0u);
    EXPECT_EQ(DifferencesFor(0).rfind("[128 /Euro 130 /quotesinglbase /florin", 0), 0u);

    const auto cyrillic = parseDifferences(DifferencesFor(204));
    EXPECT_EQ(cyrillic.at(0xC0), "afii10017");
    EXPECT_EQ(cyrillic.at(0xFF), "afii10097");
    EXPECT_EQ(cyrillic.at(0xB9), "afii61352");
    // In Cyrillic the euro sits at 0x88, not at 128 as in the other arrays.
    EXPECT_EQ(cyrillic.at(0x88), "Euro");

    const auto western = parseDifferences(DifferencesFor(0));
    EXPECT_EQ(western.at(0xA0), "space");
    EXPECT_EQ(western.at(0xAD), "hyphen");
    EXPECT_EQ(western.at(0xFF), "ydieresis");
    EXPECT_EQ(parseDifferences(DifferencesFor(186)).at(0xD2), "Ncommaaccent");
    EXPECT_EQ(parseDifferences(DifferencesFor(162)).at(0xDD), "Idotaccent");
    EXPECT_EQ(parseDifferences(DifferencesFor(161)).at(0xC1), "Alpha");
    EXPECT_TRUE(DifferencesFor(238).ends_with(" /dotaccent]"));
}

} // namespace
} // namespace tuk::pdf
