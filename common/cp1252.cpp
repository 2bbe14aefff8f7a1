/*
 * Converts between Windows-1252 bytes and UTF-8. A 256-entry table, built once, maps each byte to
 * its code point. It is the identity except for 0x80 to 0x9F, which come from kHighControls. The
 * reverse direction searches that same array, so the two directions agree. Undefined bytes travel
 * as the C1 control of the same value both ways.
 */
#include "cp1252.h"

namespace tuk {

namespace {

constexpr std::array<int32_t, 32> kHighControls = {
    0x20AC, -1,     0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, -1,     0x017D, -1,     -1,     0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, -1,     0x017E, 0x0178};

std::array<int32_t, 256> buildTable() {
    std::array<int32_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[b] = b;
    // Overlays the 32 bytes 0x80 to 0x9F; their -1 entries stay -1 in the table.
    for (int b = 0; b < 32; ++b)
        t[0x80 + b] = kHighControls[b];
    return t;
}

// Encodes in 1 to 4 bytes chosen by range: U+20AC gives E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

const std::array<int32_t, 256>& cp1252Table() {
    static const std::array<int32_t, 256> table = buildTable();
    return table;
}

int unicodeToCp1252(char32_t cp) {
    // ASCII and 0xA0 to 0xFF carry the same number in both sets; only 0x80 to 0x9F need the search
    // below.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int b = 0; b < 32; ++b)
        if (kHighControls[b] == static_cast<int32_t>(cp)) return 0x80 + b;
    // C1 controls stand for the undefined bytes (see cp1252ToUtf8).
    if (cp == 0x81 || cp == 0x8D || cp == 0x8F || cp == 0x90 || cp == 0x9D) return static_cast<int>(cp);
    return -1;
}

std::string cp1252ToUtf8(std::string_view bytes) {
    const auto& table = cp1252Table();
    std::string out;
    // The extra eighth allows for multi-byte output: byte 0xE9 becomes two UTF-8 bytes, and byte
    // 0x80 becomes three.
    out.reserve(bytes.size() + bytes.size() / 8);
    for (unsigned char b : bytes) {
        int32_t cp = table[b];
        appendUtf8(out, cp < 0 ? static_cast<char32_t>(b) : static_cast<char32_t>(cp));
    }
    return out;
}

std::string utf8ToCp1252(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp = 0;
        size_t len = 0;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            len = 4;
        }
        // A lead byte that fits none of the patterns, or a sequence cut off by the end of the
        // text, fails here. A failure consumes only one byte, so each leftover continuation byte
        // later gives its own '?'.
        bool ok = len > 0 && i + len <= s.size();
        for (size_t k = 1; ok && k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out += '?';
            ++i;
            continue;
        }
        // E2 82 AC decodes to 0x20AC, found at index 0 of kHighControls, so byte 0x80 is written.
        int b = unicodeToCp1252(cp);
        out += b < 0 ? '?' : static_cast<char>(b);
        i += len;
    }
    return out;
}

} // namespace tuk
