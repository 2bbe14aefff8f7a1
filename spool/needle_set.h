#pragma once
// Several texts searched for at once in one pass over a line: each position's next four characters are
// hashed into a table of the texts that begin with them, so a line costs one probe per character however
// many texts there are.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace tuk {

class NeedleSet {
public:
    // At most 32 texts of at least four characters each; the set keeps views of them.
    NeedleSet(std::initializer_list<std::string_view> needles);

    // Bit i is set when text i occurs in `haystack`.
    uint32_t find(std::string_view haystack) const;

private:
    static constexpr int kHashBits = 12;
    static uint32_t hash(uint32_t four) { return (four * 0x9E3779B1u) >> (32 - kHashBits); }

    std::vector<std::string_view> needles_;
    std::array<uint32_t, size_t{1} << kHashBits> byHash_{};
};

} // namespace tuk
