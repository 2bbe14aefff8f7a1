#pragma once
// A TrueType file cut down to the glyphs a document draws.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tuk::pdf {

// The font with every glyph outside `used` (and the components of composite glyphs in it) emptied, glyph
// numbers, metrics and cmap kept, tables a PDF reader does not need dropped. Glyph 0 is always kept.
// False with a description in error when the file cannot be read as a TrueType font.
bool subsetTrueType(std::string_view file, const std::vector<uint16_t>& used, std::string& out,
                    std::string& error);

// The six capital letters that mark a subset font's name, from a number that tells subsets apart.
std::string subsetTag(uint64_t seed);

} // namespace tuk::pdf
