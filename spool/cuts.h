#pragma once
// Column cuts over string_views for the readers' hot loops: out-of-range positions give the part that
// exists, never an error. Positions are 0-based.

#include <string>
#include <string_view>

namespace tuk::cuts {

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
inline std::string_view trimRight(std::string_view s) {
    size_t e = s.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string_view{} : s.substr(0, e + 1);
}
inline std::string_view trimLeft(std::string_view s) {
    size_t b = s.find_first_not_of(' ');
    return b == std::string_view::npos ? std::string_view{} : s.substr(b);
}
inline std::string_view trim(std::string_view s) {
    return trimLeft(trimRight(s));
}
// Characters `first` to `last` (1-based, inclusive), as the layouts give columns.
inline std::string_view columns(std::string_view s, size_t first, size_t last) {
    return last < first ? std::string_view{} : mid(s, first - 1, last - first + 1);
}
// Case-insensitive test of an upper-case ASCII prefix.
bool startsUpper(std::string_view s, std::string_view upperPrefix);
// The upper-case form of `s` into `out` (reused between lines); needles for `find` are then upper-case.
void upperInto(std::string& out, std::string_view s);
// `text` with blanks in front up to `width` characters; a longer text is not cut.
std::string padLeft(std::string_view text, size_t width);
// Every `from` replaced by `to`, `times` times over.
std::string replaceTimes(std::string_view s, std::string_view from, std::string_view to, int times);
// The value of the leading digits after blanks are removed (as a whole number); 0 when there are none.
unsigned long long leadingDigits(std::string_view s);

} // namespace tuk::cuts
