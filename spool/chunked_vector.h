#pragma once
// An append-only sequence of trivially copyable values kept in chunks that double in size: growing never
// moves what is stored, so a million rows cost no reallocation copies and no doubled peak, while a small
// model stays small.

#include "spool/page_block.h"

#include <bit>
#include <cstring>
#include <type_traits>
#include <vector>

namespace tuk {

template <typename T, size_t FirstChunkItems = 1024> class ChunkedVector {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    ChunkedVector() = default;
    ChunkedVector(const ChunkedVector& other) { *this = other; }
    ChunkedVector& operator=(const ChunkedVector& other) {
        if (this == &other) return *this;
        clear();
        for (size_t c = 0; c < other.chunks_.size(); ++c) {
            chunks_.push_back(allocatePageBlock(chunkItems(c) * sizeof(T)));
            std::memcpy(chunks_.back().get(), other.chunks_[c].get(), chunkItems(c) * sizeof(T));
        }
        size_ = other.size_;
        return *this;
    }
    ChunkedVector(ChunkedVector&&) noexcept = default;
    ChunkedVector& operator=(ChunkedVector&&) noexcept = default;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_t i) { return item(i); }
    const T& operator[](size_t i) const { return const_cast<ChunkedVector*>(this)->item(i); }
    T& back() { return item(size_ - 1); }

    void push_back(const T& value) {
        if (size_ == capacity()) chunks_.push_back(allocatePageBlock(chunkItems(chunks_.size()) * sizeof(T)));
        std::memcpy(static_cast<void*>(&item(size_)), &value, sizeof(T));
        ++size_;
    }
    void clear() {
        chunks_.clear();
        chunks_.shrink_to_fit();
        size_ = 0;
    }
    size_t capacityBytes() const { return capacity() * sizeof(T); }

private:
    static size_t chunkItems(size_t c) { return c == 0 ? FirstChunkItems : FirstChunkItems << (c - 1); }
    size_t capacity() const { return chunks_.empty() ? 0 : FirstChunkItems << (chunks_.size() - 1); }
    T& item(size_t i) {
        if (i < FirstChunkItems) return reinterpret_cast<T*>(chunks_[0].get())[i];
        size_t c = static_cast<size_t>(std::bit_width(i / FirstChunkItems));
        return reinterpret_cast<T*>(chunks_[c].get())[i - (FirstChunkItems << (c - 1))];
    }

    std::vector<PageBlock> chunks_;
    size_t size_ = 0;
};

} // namespace tuk
