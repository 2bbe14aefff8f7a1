#include "page_block.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>

namespace tuk {

namespace {
constexpr size_t kHugePage = size_t{2} << 20;
}

void PageBlockRelease::operator()(void* p) const noexcept {
    if (p) munmap(p, bytes);
}

PageBlock allocatePageBlock(size_t bytes) {
    // A block of at least a huge page starts on a huge-page boundary, so that it can be held in huge pages:
    // fewer faults and fewer address-translation misses while it is filled.
    const bool huge = bytes >= kHugePage;
    const size_t mapped = huge ? bytes + kHugePage : bytes;
    void* map = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) throw std::bad_alloc();
    char* p = static_cast<char*>(map);
    if (huge) {
        const auto address = reinterpret_cast<uintptr_t>(p);
        const size_t head = ((address + kHugePage - 1) & ~(kHugePage - 1)) - address;
        if (head > 0) munmap(p, head);
        if (kHugePage - head > 0) munmap(p + head + bytes, kHugePage - head);
        p += head;
        madvise(p, bytes, MADV_HUGEPAGE);
    }
    // Pages mapped at once; where the system cannot, they are mapped as they are first written.
    madvise(p, bytes, MADV_POPULATE_WRITE);
    return PageBlock(p, PageBlockRelease{bytes});
}

} // namespace tuk
