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

} // namespace tuk
