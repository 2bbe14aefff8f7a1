/*
 * Byte-wise string helpers: single-byte case folding, with no-case comparison and search built on
 * it, plus trimming of blanks, slicing that clamps out-of-range positions, replacing, splitting
 * and joining. Each function takes string_view input and returns a new string or a view into the
 * input. No state is kept between calls.
 */
#include "text.h"

#include <algorithm>

namespace tuk {

// Lower-case bytes map to upper case by code. ASCII a–z and 0xE0–0xFE, except 0xF7, move down by
// 32, so 'a' (97) gives 'A' (65). Four further bytes pair with partners in the 0x80–0x9F range.
// Every other byte comes back unchanged.
char upperChar(char ch) {
    // Compared as unsigned so that bytes from 0x80 up are not negative and the high ranges can
    // match.
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char>(c - 32);
    switch (c) {
    case 0x9A:
        return static_cast<char>(0x8A);
    case 0x9C:
        return static_cast<char>(0x8C);
    case 0x9E:
        return static_cast<char>(0x8E);
    case 0xFF:
        return static_cast<char>(0x9F);
    default:
        return ch;
    }
}

// The inverse of upperChar: the same ranges move up by 32, with 0xD7 left out, and the same four
// pairs are reversed.
char lowerChar(char ch) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char>(c + 32);
    switch (c) {
    case 0x8A:
        return static_cast<char>(0x9A);
    case 0x8C:
        return static_cast<char>(0x9C);
    case 0x8E:
        return static_cast<char>(0x9E);
    case 0x9F:
        return static_cast<char>(0xFF);
    default:
        return ch;
    }
}

std::string toUpper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = upperChar(c);
    return out;
}

std::string toLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = lowerChar(c);
    return out;
}

// Folding maps one byte to one byte, so strings of different lengths can never match.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upperChar(a[i]) != upperChar(b[i])) return false;
    return true;
}

size_t findNoCase(std::string_view h, std::string_view n, size_t from) {
    // An empty needle matches at from itself while from is not past the end: with h of size 3,
    // from 3 gives 3 and from 4 gives npos.
    if (n.empty()) return from <= h.size() ? from : std::string_view::npos;
    if (n.size() > h.size()) return std::string_view::npos;
    // The bound keeps i + k inside h. A from past the last possible start skips the loop and gives
    // npos.
    for (size_t i = from; i + n.size() <= h.size(); ++i) {
        size_t k = 0;
        while (k < n.size() && upperChar(h[i + k]) == upperChar(n[k]))
            ++k;
        if (k == n.size()) return i;
    }
    return std::string_view::npos;
}

bool containsNoCase(std::string_view h, std::string_view n) {
    return findNoCase(h, n) != std::string_view::npos;
}

std::string_view trimView(std::string_view s) {
    size_t b = s.find_first_not_of(' ');
    // A string of blanks only, or an empty one, gives an empty view.
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

void wipe(std::string& secret) {
    // Stores through a volatile pointer cannot be dropped as dead writes before clear() runs.
    volatile char* p = secret.data();
    for (size_t i = 0; i < secret.size(); ++i)
        p[i] = 0;
    secret.clear();
}

std::string trim(std::string_view s) {
    return std::string(trimView(s));
}

std::string trimLeft(std::string_view s) {
    size_t b = s.find_first_not_of(' ');
    return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

std::string trimRight(std::string_view s) {
    size_t e = s.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

std::string left(std::string_view s, size_t n) {
    return std::string(s.substr(0, std::min(n, s.size())));
}

std::string right(std::string_view s, size_t n) {
    // right("abcd", 2) gives "cd"; an n at or past the size gives the whole string.
    return n >= s.size() ? std::string(s) : std::string(s.substr(s.size() - n));
}

std::string mid(std::string_view s, size_t start, size_t n) {
    // substr would throw for a start past the end; here such a start gives an empty string, and
    // substr clamps n itself.
    if (start >= s.size()) return {};
    return std::string(s.substr(start, n));
}

bool startsWith(std::string_view s, std::string_view p) {
    // substr clamps to s, so a prefix longer than s is compared with a shorter piece and fails.
    return s.substr(0, p.size()) == p;
}

bool endsWith(std::string_view s, std::string_view x) {
    return s.size() >= x.size() && s.substr(s.size() - x.size()) == x;
}

std::string replaceAll(std::string_view s, std::string_view from, std::string_view to) {
    // An empty pattern would match at every position without advancing pos, so the input comes
    // back unchanged.
    if (from.empty()) return std::string(s);
    std::string out;
    out.reserve(s.size());
    size_t pos = 0;
    while (true) {
        size_t hit = s.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(s.substr(pos, hit - pos));
        out.append(to);
        // The search resumes after the replaced text, so matches never overlap: replacing "aa" in
        // "aaa" touches only the first two bytes.
        pos = hit + from.size();
    }
    out.append(s.substr(pos));
    return out;
}

std::vector<std::string> split(std::string_view s, std::string_view sep) {
    std::vector<std::string> parts;
    // An empty separator gives a single part, the whole input.
    if (sep.empty()) {
        parts.emplace_back(s);
        return parts;
    }
    size_t pos = 0;
    while (true) {
        size_t hit = s.find(sep, pos);
        if (hit == std::string_view::npos) break;
        parts.emplace_back(s.substr(pos, hit - pos));
        pos = hit + sep.size();
    }
    // The tail after the last separator is always added, so n separators give n+1 parts. "a,,b" on
    // "," gives "a", "", "b", and an empty input gives one empty part.
    parts.emplace_back(s.substr(pos));
    return parts;
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out.append(sep);
        out.append(parts[i]);
    }
    return out;
}

std::string collapseBlanks(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        // A blank is dropped when the last kept byte is already a blank, so a leading run of
        // blanks also shrinks to one.
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    return out;
}

} // namespace tuk
