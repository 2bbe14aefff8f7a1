#pragma once
// Memory for the model's large stores, taken from the system in blocks whose pages are mapped at once:
// one call instead of a page fault per 4 KiB while a million-line spool is loaded.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace tuk {

struct PageBlockRelease {
    size_t bytes = 0;
    void operator()(void* p) const noexcept;
};
using PageBlock = std::unique_ptr<char[], PageBlockRelease>;

// A zero-filled block of `bytes`; throws std::bad_alloc when the system refuses.
PageBlock allocatePageBlock(size_t bytes);

// The size of a large block: one that the system can hold in a single huge page, which is filled far faster
// than the same bytes in small pages (each small page costs a fault, and much more under virtualisation).
inline constexpr size_t kLargePageBlock = size_t{2} << 20;

// An allocator for the model's vectors that may grow large: a request of a quarter of a large block or
// more gets whole large blocks, anything smaller comes from the ordinary heap.
template <typename T> struct PageBlockAllocator {
    using value_type = T;

    PageBlockAllocator() = default;
    template <typename U> PageBlockAllocator(const PageBlockAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n > (SIZE_MAX - kLargePageBlock) / sizeof(T)) throw std::bad_array_new_length();
        const size_t bytes = blockBytes(n);
        if (bytes == 0) return std::allocator<T>().allocate(n);
        return reinterpret_cast<T*>(allocatePageBlock(bytes).release());
    }
    void deallocate(T* p, size_t n) noexcept {
        const size_t bytes = blockBytes(n);
        if (bytes == 0)
            std::allocator<T>().deallocate(p, n);
        else
            PageBlockRelease{bytes}(p);
    }
    bool operator==(const PageBlockAllocator&) const noexcept { return true; }

private:
    // The bytes of large blocks for `n` items; 0 for a request the heap serves.
    static size_t blockBytes(size_t n) {
        const size_t bytes = n * sizeof(T);
        if (bytes < kLargePageBlock / 4) return 0;
        return (bytes + kLargePageBlock - 1) / kLargePageBlock * kLargePageBlock;
    }
};

} // namespace tuk
