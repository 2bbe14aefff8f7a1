#pragma once
// Several upper-case texts searched for at once in the upper-case form of a line, without making that form.
// Four-character windows of the line are hashed into a table of the texts holding them; since each text
// holds a run of at least `stride` indexed windows, probing every stride-th window of the line finds every
// occurrence, and a probe costs the same however many texts there are.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace tuk {

class NeedleSet {
public:
    // At most 32 texts of upper-case ASCII, each with four characters that are not all blanks; the set
    // keeps views of them.
    explicit NeedleSet(std::span<const std::string_view> needles);
    NeedleSet(std::initializer_list<std::string_view> needles)
        : NeedleSet(std::span<const std::string_view>(needles.begin(), needles.size())) {}

    // Bit i is set when text i occurs in the upper-case form of `haystack`.
    uint32_t find(std::string_view haystack) const;

private:
    static constexpr int kHashBits = 12;
    static uint32_t hash(uint32_t four) { return (four * 0x9E3779B1u) >> (32 - kHashBits); }

    struct Window {
        uint32_t four;   // the window's characters, folded
        uint16_t needle; // the text holding it
        uint16_t start;  // its place in the text
    };
    std::vector<std::string_view> needles_;
    std::vector<Window> windows_;                                      // indexed windows, by hash
    std::array<uint16_t, (size_t{1} << kHashBits) + 1> bucketStart_{}; // each hash's first window
    size_t stride_ = 1;
};

} // namespace tuk
