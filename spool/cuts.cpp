#include "cuts.h"

#include "common/text.h"

#include <array>

namespace tuk::cuts {

bool startsUpper(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (upperChar(s[i]) != prefix[i]) return false;
    return true;
}

void upperInto(std::string& out, std::string_view s) {
    static const auto table = [] {
        std::array<char, 256> t{};
        for (int c = 0; c < 256; ++c)
            t[c] = upperChar(static_cast<char>(c));
        return t;
    }();
    out.resize(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        out[i] = table[static_cast<unsigned char>(s[i])];
}

std::string padLeft(std::string_view text, size_t width) {
    std::string out;
    if (text.size() < width) out.assign(width - text.size(), ' ');
    out += text;
    return out;
}

std::string replaceTimes(std::string_view s, std::string_view from, std::string_view to, int times) {
    std::string out(s);
    for (int i = 0; i < times; ++i) {
        if (out.find(from) == std::string::npos) break;
        out = replaceAll(out, from, to);
    }
    return out;
}

unsigned long long leadingDigits(std::string_view s) {
    unsigned long long v = 0;
    for (char c : s) {
        if (c == ' ') continue;
        if (c < '0' || c > '9') break;
        if (v < 1'000'000'000'000'000ULL) v = v * 10 + static_cast<unsigned>(c - '0');
    }
    return v;
}

} // namespace tuk::cuts
