#include "compose/glyph_fallback.h"

#include <array>

namespace tuk {

namespace {

// Bytes 0x80 to 0xFF.
constexpr std::array<const char*, 128> kHigh = {
    "E", "",   ",", "f",  "\"", "...", "+",  "+", "^",  "%",   "S", "<",  "OE",  "",    "Z",   "",
    "",  "'",  "'", "\"", "\"", "-",   "-",  "-", "~",  "TM",  "s", ">",  "oe",  "",    "z",   "Y",
    " ", "!",  "c", "L",  "*",  "Y",   "|",  "S", "\"", "(C)", "a", "<<", "-",   "-",   "(R)", "-",
    "o", "+-", "2", "3",  "'",  "u",   "P",  ".", ",",  "1",   "o", ">>", "1/4", "1/2", "3/4", "?",
    "A", "A",  "A", "A",  "A",  "A",   "AE", "C", "E",  "E",   "E", "E",  "I",   "I",   "I",   "I",
    "D", "N",  "O", "O",  "O",  "O",   "O",  "x", "O",  "U",   "U", "U",  "U",   "Y",   "TH",  "ss",
    "a", "a",  "a", "a",  "a",  "a",   "ae", "c", "e",  "e",   "e", "e",  "i",   "i",   "i",   "i",
    "d", "n",  "o", "o",  "o",  "o",   "o",  ":", "o",  "u",   "u", "u",  "u",   "y",   "th",  "y",
};

} // namespace

std::string_view glyphFallback(unsigned char byte) {
    return byte < 0x80 ? std::string_view{} : std::string_view{kHigh[byte - 0x80]};
}

std::string withGlyphFallbacks(std::string_view text, const std::bitset<256>& noGlyph, bool& used) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        std::string_view stand = noGlyph.test(byte) ? glyphFallback(byte) : std::string_view{};
        for (const char s : stand)
            if (noGlyph.test(static_cast<unsigned char>(s))) stand = {};
        if (stand.empty()) {
            out += c;
        } else {
            out += stand;
            // The flag is only ever set here and never cleared, so the caller must start it false.
            used = true;
        }
    }
    return out;
}

} // namespace tuk
