/*
 * Keeps texts in a list of byte blocks and hands out Refs of block index, offset and length. Short
 * texts are packed one after another into one shared block, which is replaced by a new, larger one
 * when it runs out of room. Texts longer than a quarter of kLargestBlock get a block of their own
 * and leave the shared one open. sharedEnd_ and sharedFree_ follow the shared block's write
 * position and free room, and they are set again wherever the blocks change.
 */
#include "text_store.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace tuk {

// Every block is copied byte for byte, so a Ref from `other` reads the same text here. sharedEnd_
// is then recomputed, because it points into memory owned by `other`.
TextStore::TextStore(const TextStore& other)
    : blockSizes_(other.blockSizes_), used_(other.used_), sharedBlock_(other.sharedBlock_),
      haveShared_(other.haveShared_), sharedFree_(other.sharedFree_), capacity_(other.capacity_) {
    blocks_.reserve(other.blocks_.size());
    for (size_t b = 0; b < other.blocks_.size(); ++b) {
        blocks_.push_back(allocatePageBlock(blockSizes_[b]));
        std::memcpy(blocks_.back().get(), other.blocks_[b].get(), blockSizes_[b]);
    }
    if (haveShared_) sharedEnd_ = blocks_[sharedBlock_].get() + used_;
}

TextStore& TextStore::operator=(const TextStore& other) {
    if (this != &other) *this = TextStore(other);
    return *this;
}

TextStore& TextStore::operator=(TextStore&& other) noexcept {
    if (this == &other) return *this;
    blocks_ = std::move(other.blocks_);
    blockSizes_ = std::move(other.blockSizes_);
    used_ = other.used_;
    sharedBlock_ = other.sharedBlock_;
    haveShared_ = other.haveShared_;
    sharedEnd_ = other.sharedEnd_;
    sharedFree_ = other.sharedFree_;
    capacity_ = other.capacity_;
    // After the move, `other` is reset to a consistent empty store.
    other.clear();
    return *this;
}

TextStore::Ref TextStore::addSlow(std::string_view text) {
    // A Ref holds a 32-bit length.
    if (text.size() > std::numeric_limits<uint32_t>::max()) throw std::length_error("text too long");
    if (text.size() > kLargestBlock / 4) {
        // A long text gets a block of its own; the shared block stays open.
        blocks_.push_back(allocatePageBlock(text.size()));
        blockSizes_.push_back(text.size());
        capacity_ += text.size();
        std::memcpy(blocks_.back().get(), text.data(), text.size());
        return {static_cast<uint32_t>(blocks_.size() - 1), 0, static_cast<uint32_t>(text.size())};
    }
    // When the text does not fit, the rest of the old shared block is left unused. The new block
    // doubles in size up to kLargestBlock: with a 64-byte shared block, 60 bytes used and a
    // 10-byte text, the next block is min(128, kLargestBlock).
    if (!haveShared_ || used_ + text.size() > blockSizes_[sharedBlock_]) {
        size_t size = haveShared_ ? std::min(blockSizes_[sharedBlock_] * 2, kLargestBlock) : kFirstBlock;
        size = std::max(size, text.size());
        blocks_.push_back(allocatePageBlock(size));
        blockSizes_.push_back(size);
        capacity_ += size;
        sharedBlock_ = blocks_.size() - 1;
        haveShared_ = true;
        used_ = 0;
    }
    std::memcpy(blocks_[sharedBlock_].get() + used_, text.data(), text.size());
    Ref ref{static_cast<uint32_t>(sharedBlock_), static_cast<uint32_t>(used_),
            static_cast<uint32_t>(text.size())};
    used_ += text.size();
    sharedEnd_ = blocks_[sharedBlock_].get() + used_;
    sharedFree_ = blockSizes_[sharedBlock_] - used_;
    return ref;
}

void TextStore::clear() {
    blocks_.clear();
    blockSizes_.clear();
    used_ = 0;
    sharedBlock_ = 0;
    haveShared_ = false;
    sharedEnd_ = nullptr;
    sharedFree_ = 0;
    capacity_ = 0;
}

} // namespace tuk
