#pragma once
// The Windows code pages behind the font character sets.

#include <array>
#include <cstdint>
#include <string>

namespace tuk::pdf {

// Unicode code point of each byte of the character set's code page, -1 for undefined bytes.
// Charsets 161, 162, 186, 204, 238 are the code pages 1253, 1254, 1257, 1251, 1250; 0 and any other code
// are Windows-1252.
std::array<int32_t, 256> CodePageMap(int encoding);

// The /Differences array naming the glyph of every defined byte from 128: "[128 /Euro 130 /quotesinglbase ...
// ]".
std::string DifferencesFor(int encoding);

} // namespace tuk::pdf
