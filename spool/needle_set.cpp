#include "needle_set.h"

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

// The four characters with the 0x20 bit set: the same for a letter and its capital, and for a few other
// pairs too, so it only picks the windows worth comparing.
uint32_t folded(uint32_t w) {
    return w | 0x20202020u;
}

// Whether the upper-case form of the needle's length of characters at `text` is `needle` (upper-case ASCII,
// at least four characters), four characters at a time, the last four overlapping.
bool sameUpper(const char* text, std::string_view needle) {
    const size_t n = needle.size();
    for (size_t k = 0; k + 4 < n; k += 4)
        if (upper4(load4(text + k)) != load4(needle.data() + k)) return false;
    return upper4(load4(text + n - 4)) == load4(needle.data() + n - 4);
}

} // namespace

NeedleSet::NeedleSet(std::span<const std::string_view> needles) : needles_(needles.begin(), needles.end()) {
    if (needles_.size() > 32) throw std::length_error("more than 32 needles");
    stride_ = SIZE_MAX;
    for (size_t n = 0; n < needles_.size(); ++n) {
        std::string_view needle = needles_[n];
        if (needle.size() > UINT16_MAX) throw std::length_error("needle too long");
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
            windows_.push_back({folded(four), static_cast<uint16_t>(n), static_cast<uint16_t>(i)});
            longestRun = std::max(longestRun, ++run);
        }
        if (longestRun == 0)
            throw std::invalid_argument("needle without four characters that are not blanks");
        stride_ = std::min(stride_, longestRun);
    }
    if (needles_.empty()) stride_ = 1;
    if (windows_.size() > UINT16_MAX) throw std::length_error("needles too long");
    std::stable_sort(windows_.begin(), windows_.end(),
                     [](const Window& a, const Window& b) { return hash(a.four) < hash(b.four); });
    size_t w = 0;
    for (size_t h = 0; h < bucketStart_.size(); ++h) {
        while (w < windows_.size() && hash(windows_[w].four) < h)
            ++w;
        bucketStart_[h] = static_cast<uint16_t>(w);
    }
}

uint32_t NeedleSet::find(std::string_view haystack) const {
    uint32_t found = 0;
    const char* data = haystack.data();
    const size_t size = haystack.size();
    for (size_t at = 0; at + 4 <= size; at += stride_) {
        const uint32_t four = folded(load4(data + at));
        const uint32_t h = hash(four);
        for (size_t w = bucketStart_[h], end = bucketStart_[h + 1]; w < end; ++w) {
            const Window& window = windows_[w];
            const uint32_t bit = uint32_t{1} << window.needle;
            if (window.four != four || window.start > at || (found & bit)) continue;
            const std::string_view needle = needles_[window.needle];
            const size_t from = at - window.start;
            if (needle.size() > size - from) continue;
            if (sameUpper(data + from, needle)) found |= bit;
        }
    }
    return found;
}

} // namespace tuk
