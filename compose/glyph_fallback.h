#pragma once
// Stand-ins for characters a font cannot draw. The shipped OCR-B draws every Windows-1252 character; an
// OCR-B file installed in its place may not, and then a field shows a close plain character instead of a
// blank: "°" becomes "o", "È" "E", "€" "E", "«" "<<", "©" "(C)", "½" "1/2".

#include <bitset>
#include <string>
#include <string_view>

namespace tuk {

// The plain text standing for one Windows-1252 byte; empty when there is none (ASCII and the bytes the
// code page leaves undefined).
std::string_view glyphFallback(unsigned char byte);

// `text` with each byte flagged in noGlyph replaced by its stand-in, when the font draws every character
// of the stand-in; `used` is set when a replacement was made.
std::string withGlyphFallbacks(std::string_view text, const std::bitset<256>& noGlyph, bool& used);

} // namespace tuk
