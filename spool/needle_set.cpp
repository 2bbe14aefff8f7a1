#include "needle_set.h"

#include <cstring>
#include <stdexcept>

namespace tuk {

namespace {
uint32_t load4(const char* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}
} // namespace

NeedleSet::NeedleSet(std::initializer_list<std::string_view> needles) : needles_(needles) {
    if (needles_.size() > 32) throw std::length_error("more than 32 needles");
    for (size_t n = 0; n < needles_.size(); ++n) {
        if (needles_[n].size() < 4) throw std::invalid_argument("needle shorter than four characters");
        byHash_[hash(load4(needles_[n].data()))] |= uint32_t{1} << n;
    }
}

uint32_t NeedleSet::find(std::string_view haystack) const {
    uint32_t found = 0;
    const char* data = haystack.data();
    const size_t size = haystack.size();
    for (size_t i = 0; i + 4 <= size; ++i) {
        uint32_t candidates = byHash_[hash(load4(data + i))] & ~found;
        while (candidates) {
            const int n = __builtin_ctz(candidates);
            candidates &= candidates - 1;
            std::string_view needle = needles_[static_cast<size_t>(n)];
            if (needle.size() <= size - i && std::memcmp(data + i, needle.data(), needle.size()) == 0)
                found |= uint32_t{1} << n;
        }
    }
    return found;
}

} // namespace tuk
