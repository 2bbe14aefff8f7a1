#pragma once
// A TrueType file cut down to the glyphs a document draws.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tuk::pdf {

// A character the subset must draw: its Unicode code point and its glyph in the whole font.
struct SubsetChar {
    uint32_t codePoint;
    uint16_t glyph;
};

// The font cut down to glyph 0, the glyphs of `chars` and their components, numbered anew in that order,
// with a Windows cmap for exactly those characters; tables a PDF reader does not need are dropped. False
// with a description in error when the file cannot be read as a TrueType font.
bool subsetTrueType(std::string_view file, const std::vector<SubsetChar>& chars, std::string& out,
                    std::string& error);

// The six capital letters that mark a subset font's name, from a number that tells subsets apart.
std::string subsetTag(uint64_t seed);

} // namespace tuk::pdf
