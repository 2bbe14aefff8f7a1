#pragma once
// Append-only storage for the model's texts: one allocation per block instead of one per text, so a spool of
// a million lines costs little more memory than the file itself. A stored text never moves.

#include "spool/page_block.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace tuk {

class TextStore {
public:
    struct Ref {
        uint32_t block = 0;
        uint32_t offset = 0;
        uint32_t size = 0;
    };

    TextStore() = default;
    TextStore(const TextStore& other);
    TextStore& operator=(const TextStore& other);
    TextStore(TextStore&&) noexcept = default;
    TextStore& operator=(TextStore&&) noexcept = default;

    Ref add(std::string_view text);
    std::string_view get(Ref ref) const {
        if (ref.size == 0) return {};
        return {blocks_[ref.block].get() + ref.offset, ref.size};
    }
    void clear();
    // Bytes held by the blocks.
    size_t capacityBytes() const { return capacity_; }

private:
    static constexpr size_t kFirstBlock = size_t{1} << 16, kLargestBlock = size_t{1} << 22;
    std::vector<PageBlock> blocks_;
    std::vector<size_t> blockSizes_;
    size_t used_ = 0;        // bytes used in the shared block
    size_t sharedBlock_ = 0; // index of the block that small texts go into
    bool haveShared_ = false;
    size_t capacity_ = 0;
};

} // namespace tuk
