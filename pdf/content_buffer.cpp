#include "pdf/content_buffer.h"

#include "pdf/buffer_pool.h"

#include <algorithm>

namespace tuk::pdf {

namespace {
// A letter page's content fits without growing.
constexpr size_t kFirstSize = 64 * 1024;
} // namespace

ContentBuffer::~ContentBuffer() {
    returnBuffer(std::move(storage_));
}

void ContentBuffer::grow(size_t needed) {
    if (storage_.empty()) {
        storage_ = borrowBuffer(std::max(needed, kFirstSize));
        // Pooled buffers come back at their full length; only a new one is cleared here.
        storage_.resize(std::max(storage_.size(), kFirstSize));
        if (storage_.size() >= needed) return;
    }
    storage_.resize(std::max(needed, 2 * storage_.size()));
}

void ContentBuffer::replaceStart(size_t length, std::string_view bytes) {
    length = std::min(length, size_);
    std::string_view rest = view().substr(length);
    if (bytes.size() == length) {
        if (length > 0) std::memcpy(storage_.data(), bytes.data(), length);
        return;
    }
    const size_t newSize = bytes.size() + rest.size();
    room(newSize > size_ ? newSize - size_ : 0);
    rest = view().substr(length); // the storage may have moved
    if (!rest.empty()) std::memmove(storage_.data() + bytes.size(), rest.data(), rest.size());
    if (!bytes.empty()) std::memcpy(storage_.data(), bytes.data(), bytes.size());
    size_ = newSize;
}

} // namespace tuk::pdf
