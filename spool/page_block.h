#pragma once
// Memory for the model's large stores, taken from the system in blocks whose pages are mapped at once:
// one call instead of a page fault per 4 KiB while a million-line spool is loaded.

#include <cstddef>
#include <memory>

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

} // namespace tuk
