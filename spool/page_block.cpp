/*
 * Takes page blocks from the platform layer; the deleter keeps the byte count needed to release
 * them.
 */
#include "page_block.h"

#include "common/platform.h"

namespace tuk {

void PageBlockRelease::operator()(void* p) const noexcept {
    platform::releasePages(p, bytes);
}

PageBlock allocatePageBlock(size_t bytes) {
    return PageBlock(static_cast<char*>(platform::allocatePages(bytes)), PageBlockRelease{bytes});
}

} // namespace tuk
