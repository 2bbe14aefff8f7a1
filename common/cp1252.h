#pragma once
// Windows-1252: the code page of every spool, settings, CSV and log file.
// Inside the core a text is a std::string of Windows-1252 bytes; these helpers convert at the edges.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tuk {

// Unicode code point of each byte; -1 for the five bytes the code page leaves undefined (81, 8D, 8F, 90, 9D).
const std::array<int32_t, 256>& cp1252Table();

// Byte for a code point, or -1 when Windows-1252 has no such character.
int unicodeToCp1252(char32_t cp);

// Undefined bytes become the C1 control of the same value, so that a round trip keeps them.
std::string cp1252ToUtf8(std::string_view bytes);

// Characters that Windows-1252 lacks, and malformed UTF-8 sequences, become '?'.
std::string utf8ToCp1252(std::string_view utf8);

// Literal texts of the sources are UTF-8; this spells them as Windows-1252 once.
inline std::string W(std::string_view utf8) {
    return utf8ToCp1252(utf8);
}

} // namespace tuk
