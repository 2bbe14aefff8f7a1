#pragma once
// Metrics and descriptor of a TrueType font file.

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

namespace tuk::pdf {

struct TrueTypeFont {
    std::string name;     // full name from the name table, blanks dropped
    std::string baseFont; // name plus ",Bold", ",Italic" or ",BoldItalic"
    bool symbolic = false, fixedPitch = false;
    int weight = 400;
    double italicAngle = 0;
    int ascent = 0, descent = 0, lineHeight = 0, avgWidth = 0, maxWidth = 0, missingWidth = 0;
    std::array<int, 4> bbox{};
    std::array<int16_t, 256> widths{};
    std::bitset<256> noGlyph;           // bytes whose character the font does not draw (its missing glyph)
    int encoding = 0;                   // the character set the bytes below are read in
    std::array<uint16_t, 256> glyphs{}; // glyph drawn for each byte
    std::string descriptor;             // "/Flags ... /AvgWidth n"
};

// Reads the tables of a TrueType file with every offset, length and count checked against the file;
// false with a description in error when the file is unusable.
bool readTrueType(std::string_view fileBytes, int encoding, TrueTypeFont& out, std::string& error);

} // namespace tuk::pdf
