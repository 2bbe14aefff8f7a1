#include "needle_set.h"

#include "spool/cuts.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace tuk {

namespace {

uint32_t load4(const char* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// The four characters with ASCII small letters made capitals; other bytes are kept.
uint32_t upper4(uint32_t w) {
    const uint32_t low7 = w & 0x7F7F7F7Fu;
    const uint32_t fromA = low7 + 0x1F1F1F1Fu; // high bit set from 'a' up
    const uint32_t pastZ = low7 + 0x05050505u; // high bit set from '{' up
    const uint32_t small = fromA & ~pastZ & ~w & 0x80808080u;
    return w ^ (small >> 2);
}

constexpr uint32_t kFourBlanks = 0x20202020u;

} // namespace

NeedleSet::NeedleSet(std::span<const std::string_view> needles) : needles_(needles.begin(), needles.end()) {
    if (needles_.size() > 32) throw std::length_error("more than 32 needles");
    windows_.resize(needles_.size());
    stride_ = SIZE_MAX;
    for (size_t n = 0; n < needles_.size(); ++n) {
        std::string_view needle = needles_[n];
        for (char c : needle)
            if (static_cast<unsigned char>(c) >= 0x80 || (c >= 'a' && c <= 'z'))
                throw std::invalid_argument("needle not upper-case ASCII");
        size_t run = 0, longestRun = 0;
        for (size_t i = 0; i + 4 <= needle.size(); ++i) {
            const uint32_t four = load4(needle.data() + i);
            if (four == kFourBlanks) {
                run = 0;
                continue;
            }
            windows_[n].push_back({four, static_cast<uint32_t>(i)});
            byHash_[hash(four)] |= uint32_t{1} << n;
            longestRun = std::max(longestRun, ++run);
        }
        if (longestRun == 0)
            throw std::invalid_argument("needle without four characters that are not blanks");
        stride_ = std::min(stride_, longestRun);
    }
    if (needles_.empty()) stride_ = 1;
}

uint32_t NeedleSet::find(std::string_view haystack) const {
    uint32_t found = 0;
    const char* data = haystack.data();
    const size_t size = haystack.size();
    for (size_t at = 0; at + 4 <= size; at += stride_) {
        const uint32_t four = upper4(load4(data + at));
        uint32_t candidates = byHash_[hash(four)] & ~found;
        while (candidates) {
            const int n = __builtin_ctz(candidates);
            candidates &= candidates - 1;
            std::string_view needle = needles_[static_cast<size_t>(n)];
            for (const Window& w : windows_[static_cast<size_t>(n)]) {
                if (w.four != four || w.start > at) continue;
                const size_t from = at - w.start;
                if (needle.size() > size - from) continue;
                size_t k = 0;
                while (k < needle.size() && cuts::upper(data[from + k]) == needle[k])
                    ++k;
                if (k == needle.size()) {
                    found |= uint32_t{1} << n;
                    break;
                }
            }
        }
    }
    return found;
}

} // namespace tuk
