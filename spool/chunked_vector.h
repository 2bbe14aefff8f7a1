#pragma once
// An append-only sequence of trivially copyable values kept in chunks: the first chunks double in size, then
// every chunk is a block of LargeChunkBytes (as many items as fit). Growing never moves what is stored, so a
// million rows cost no reallocation copies and no doubled peak, while a small model stays small and a large
// one wastes at most one chunk.

#include "spool/page_block.h"

#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace tuk {

template <typename T, size_t FirstChunkItems = 1024, size_t Doublings = 6,
          size_t LargeChunkBytes = kLargePageBlock>
class ChunkedVector {
    static_assert(std::is_trivially_copyable_v<T>);
    static_assert(std::has_single_bit(FirstChunkItems));
    static_assert(LargeChunkBytes / sizeof(T) >= FirstChunkItems << (Doublings - 1));

public:
    ChunkedVector() = default;
    ChunkedVector(const ChunkedVector& other) { *this = other; }
    ChunkedVector& operator=(const ChunkedVector& other) {
        if (this == &other) return *this;
        clear();
        for (size_t c = 0; c < other.chunks_.size(); ++c) {
            chunks_.push_back(allocatePageBlock(chunkBytes(c)));
            std::memcpy(chunks_.back().get(), other.chunks_[c].get(), chunkItems(c) * sizeof(T));
        }
        size_ = other.size_;
        if (!chunks_.empty()) {
            T* last = reinterpret_cast<T*>(chunks_.back().get());
            limit_ = last + chunkItems(chunks_.size() - 1);
            end_ = limit_ - (capacity() - size_);
        }
        return *this;
    }
    ChunkedVector(ChunkedVector&& other) noexcept { *this = std::move(other); }
    ChunkedVector& operator=(ChunkedVector&& other) noexcept {
        if (this == &other) return *this;
        chunks_ = std::move(other.chunks_);
        size_ = std::exchange(other.size_, 0);
        end_ = std::exchange(other.end_, nullptr);
        limit_ = std::exchange(other.limit_, nullptr);
        other.chunks_.clear();
        return *this;
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_t i) { return item(i); }
    const T& operator[](size_t i) const { return const_cast<ChunkedVector*>(this)->item(i); }
    T& back() { return end_[-1]; }
    const T& back() const { return end_[-1]; }

    void push_back(const T& value) {
        if (end_ == limit_) grow();
        std::memcpy(static_cast<void*>(end_), &value, sizeof(T));
        ++end_;
        ++size_;
    }
    void clear() {
        chunks_.clear();
        chunks_.shrink_to_fit();
        size_ = 0;
        end_ = limit_ = nullptr;
    }
    size_t capacityBytes() const {
        const size_t n = chunks_.size();
        if (n <= Doublings + 1) return capacity() * sizeof(T);
        return kDoubledItems * sizeof(T) + (n - Doublings - 1) * LargeChunkBytes;
    }

private:
    static constexpr size_t kLargestChunk = LargeChunkBytes / sizeof(T);
    static constexpr size_t kDoubledItems = FirstChunkItems << Doublings; // items in chunks 0 .. Doublings

    static size_t chunkItems(size_t c) {
        if (c == 0) return FirstChunkItems;
        return c <= Doublings ? FirstChunkItems << (c - 1) : kLargestChunk;
    }
    // A large chunk takes its whole block, so that the block can be held in huge pages.
    static size_t chunkBytes(size_t c) {
        return c <= Doublings ? chunkItems(c) * sizeof(T) : LargeChunkBytes;
    }
    size_t capacity() const {
        const size_t n = chunks_.size();
        if (n == 0) return 0;
        if (n <= Doublings + 1) return FirstChunkItems << (n - 1);
        return kDoubledItems + (n - Doublings - 1) * kLargestChunk;
    }
    void grow() {
        const size_t items = chunkItems(chunks_.size());
        chunks_.push_back(allocatePageBlock(chunkBytes(chunks_.size())));
        end_ = reinterpret_cast<T*>(chunks_.back().get());
        limit_ = end_ + items;
    }
    T& item(size_t i) {
        if (i < FirstChunkItems) return reinterpret_cast<T*>(chunks_[0].get())[i];
        if (i < kDoubledItems) {
            size_t c = static_cast<size_t>(std::bit_width(i / FirstChunkItems));
            return reinterpret_cast<T*>(chunks_[c].get())[i - (FirstChunkItems << (c - 1))];
        }
        const size_t past = i - kDoubledItems;
        return reinterpret_cast<T*>(
            chunks_[Doublings + 1 + past / kLargestChunk].get())[past % kLargestChunk];
    }

    std::vector<PageBlock> chunks_;
    size_t size_ = 0;
    T* end_ = nullptr;   // where the next item goes
    T* limit_ = nullptr; // end of the last chunk
};

} // namespace tuk
