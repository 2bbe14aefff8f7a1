#pragma once
// Append-only storage for the model's texts: one allocation per block instead of one per text, so a spool of
// a million lines costs little more memory than the file itself. A stored text never moves.

#include "spool/page_block.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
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
    TextStore(TextStore&& other) noexcept { *this = std::move(other); }
    TextStore& operator=(TextStore&& other) noexcept;

    Ref add(std::string_view text) {
        if (text.empty()) return {};
        if (text.size() <= sharedFree_ && text.size() <= kLargestBlock / 4) {
            std::memcpy(sharedEnd_, text.data(), text.size());
            Ref ref{static_cast<uint32_t>(sharedBlock_), static_cast<uint32_t>(used_),
                    static_cast<uint32_t>(text.size())};
            used_ += text.size();
            sharedEnd_ += text.size();
            sharedFree_ -= text.size();
            return ref;
        }
        return addSlow(text);
    }
    std::string_view get(Ref ref) const {
        if (ref.size == 0) return {};
        return {blocks_[ref.block].get() + ref.offset, ref.size};
    }
    void clear();
    // Bytes held by the blocks.
    size_t capacityBytes() const { return capacity_; }

private:
    Ref addSlow(std::string_view text);

    static constexpr size_t kFirstBlock = size_t{1} << 16, kLargestBlock = size_t{1} << 22;
    std::vector<PageBlock> blocks_;
    std::vector<size_t> blockSizes_;
    size_t used_ = 0;        // bytes used in the shared block
    size_t sharedBlock_ = 0; // index of the block that small texts go into
    bool haveShared_ = false;
    char* sharedEnd_ = nullptr; // where the next small text goes
    size_t sharedFree_ = 0;     // bytes left in the shared block
    size_t capacity_ = 0;
};

} // namespace tuk
