#include "page_block.h"

#include <new>
#include <sys/mman.h>

namespace tuk {

void PageBlockRelease::operator()(void* p) const noexcept {
    if (p) munmap(p, bytes);
}

PageBlock allocatePageBlock(size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return PageBlock(static_cast<char*>(p), PageBlockRelease{bytes});
}

} // namespace tuk
