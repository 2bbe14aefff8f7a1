#pragma once
// Column cuts over string_views for the readers' hot loops: out-of-range positions give the part that
// exists, never an error. Positions are 0-based.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tuk::cuts {

// The upper-case form of every Windows-1252 byte (as upperChar gives it).
extern const std::array<char, 256> kUpper;
inline char upper(char c) {
    return kUpper[static_cast<unsigned char>(c)];
}

namespace detail {
constexpr uint64_t kBlanks = 0x2020202020202020ULL;
inline uint64_t load8(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}
} // namespace detail

// The place of the first character of `s` at or after `from` that is one of `chars`, or s.size() when there
// is none: lets a scan copy the plain characters between the ones it looks for in one piece.
template <typename... Chars> inline size_t findAny(std::string_view s, size_t from, Chars... chars) {
#if defined(__SSE2__)
    for (; from + 16 <= s.size(); from += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + from));
        __m128i hits = _mm_setzero_si128();
        ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(chunk, _mm_set1_epi8(chars)))), ...);
        if (const int mask = _mm_movemask_epi8(hits))
            return from + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
#endif
    for (; from < s.size(); ++from)
        if (((s[from] == chars) || ...)) return from;
    return s.size();
}

// Copies s[from, end) to `to` and returns the end of the copy. A run of up to sixteen characters is copied as
// sixteen when `s` holds them (one move instead of a call): `to` must have room for sixteen then.
inline char* copyRun(char* to, std::string_view s, size_t from, size_t end) {
    if (end - from <= 16 && from + 16 <= s.size())
        std::memcpy(to, s.data() + from, 16);
    else
        std::memcpy(to, s.data() + from, end - from);
    return to + (end - from);
}

inline std::string_view mid(std::string_view s, size_t start, size_t n = std::string_view::npos) {
    if (start >= s.size()) return {};
    return s.substr(start, n);
}
inline std::string_view left(std::string_view s, size_t n) {
    return s.substr(0, n);
}
inline std::string_view right(std::string_view s, size_t n) {
    return n >= s.size() ? s : s.substr(s.size() - n);
}
// Blank runs are skipped eight characters at a time: padded host lines end in long runs.
inline std::string_view trimRight(std::string_view s) {
    size_t e = s.size();
    while (e >= 8 && detail::load8(s.data() + e - 8) == detail::kBlanks)
        e -= 8;
    while (e > 0 && s[e - 1] == ' ')
        --e;
    return s.substr(0, e);
}
inline std::string_view trimLeft(std::string_view s) {
    size_t b = 0;
    while (b + 8 <= s.size() && detail::load8(s.data() + b) == detail::kBlanks)
        b += 8;
    while (b < s.size() && s[b] == ' ')
        ++b;
    return s.substr(b);
}
inline std::string_view trim(std::string_view s) {
    return trimLeft(trimRight(s));
}
// Characters `first` to `last` (1-based, inclusive), as the layouts give columns.
inline std::string_view columns(std::string_view s, size_t first, size_t last) {
    return last < first ? std::string_view{} : mid(s, first - 1, last - first + 1);
}
// Case-insensitive test of an upper-case ASCII prefix.
inline bool startsUpper(std::string_view s, std::string_view upperPrefix) {
    if (s.size() < upperPrefix.size()) return false;
    for (size_t i = 0; i < upperPrefix.size(); ++i)
        if (upper(s[i]) != upperPrefix[i]) return false;
    return true;
}
// Case-insensitive equality.
inline bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && upper(a[i]) != upper(b[i])) return false;
    return true;
}
// The upper-case form of `s` into `out` (reused between lines); needles for `find` are then upper-case.
void upperInto(std::string& out, std::string_view s);
// `text` with blanks in front up to `width` characters, into `out`; a longer text is not cut.
void padLeft(std::string& out, std::string_view text, size_t width);
// Every pair of blanks made one, `times` times over: each run of n blanks becomes ceil(n / 2) blanks per
// round.
std::string squeezeBlanks(std::string_view s, int times);
// The same into `out` (reused between lines; it must not hold `s`).
void squeezeBlanksInto(std::string& out, std::string_view s, int times);
// The value of the leading digits after blanks are removed (as a whole number); 0 when there are none.
unsigned long long leadingDigits(std::string_view s);

} // namespace tuk::cuts
