#include "cuts.h"

#include "common/text.h"

#include <algorithm>
#include <array>

namespace tuk::cuts {

const std::array<char, 256> kUpper = [] {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = upperChar(static_cast<char>(c));
    return t;
}();

void upperInto(std::string& out, std::string_view s) {
    out.resize(s.size());
    char* to = out.data();
    size_t i = 0;
    // Eight ASCII characters at a time: a byte from 'a' to 'z' loses its 0x20 bit.
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t w = detail::load8(s.data() + i);
        constexpr uint64_t kHigh = 0x8080808080808080ULL, kOnes = 0x0101010101010101ULL;
        if (w & kHigh) {
            for (size_t k = i; k < i + 8; ++k)
                to[k] = upper(s[k]);
            continue;
        }
        uint64_t fromA = w + kOnes * (0x80 - 'a');     // high bit set where byte >= 'a'
        uint64_t pastZ = w + kOnes * (0x80 - 'z' - 1); // high bit set where byte > 'z'
        uint64_t lower = fromA & ~pastZ & kHigh;
        w -= lower >> 2; // 0x80 >> 2 == 0x20
        std::memcpy(to + i, &w, 8);
    }
    for (; i < s.size(); ++i)
        to[i] = upper(s[i]);
}

void padLeft(std::string& out, std::string_view text, size_t width) {
    out.assign(text.size() < width ? width - text.size() : 0, ' ');
    out += text;
}

std::string squeezeBlanks(std::string_view s, int times) {
    std::string out;
    squeezeBlanksInto(out, s, times);
    return out;
}

void squeezeBlanksInto(std::string& out, std::string_view s, int times) {
    // A run never grows, so the text fits in the size of `s`.
    out.resize(s.size());
    char* to = out.data();
    for (size_t i = 0; i < s.size();) {
        const size_t blank = findAny(s, i, ' ');
        to = copyRun(to, s, i, blank); // room: what is written never outgrows what is read
        size_t run = 0;
        for (i = blank; i < s.size() && s[i] == ' '; ++i)
            ++run;
        for (int k = 0; k < times && run > 1; ++k)
            run = (run + 1) / 2;
        to = std::fill_n(to, run, ' ');
    }
    out.resize(static_cast<size_t>(to - out.data()));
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
