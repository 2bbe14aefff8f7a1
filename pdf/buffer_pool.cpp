/*
 * Keeps up to four spare strings per thread, none over 4 MiB, so document writers reuse memory
 * instead of allocating it again.
 */
#include "pdf/buffer_pool.h"

#include "common/thread_cache.h"

#include <vector>

namespace tuk::pdf {

namespace {
constexpr size_t kKeptBuffers = 4;
constexpr size_t kLargestKept = 4 << 20;

std::vector<std::string>& pool() {
    return perThread<std::vector<std::string>, struct BuffersSite>();
}
} // namespace

std::string borrowBuffer(size_t capacity) {
    std::vector<std::string>& buffers = pool();
    std::string buffer;
    if (!buffers.empty()) {
        buffer = std::move(buffers.back());
        buffers.pop_back();
    }
    buffer.reserve(capacity);
    return buffer;
}

void returnBuffer(std::string&& buffer) {
    std::vector<std::string>& buffers = pool();
    // A buffer that is not kept stays with the caller's string and is freed along with it.
    if (buffer.capacity() > kLargestKept || buffers.size() >= kKeptBuffers) return;
    buffers.push_back(std::move(buffer));
}

} // namespace tuk::pdf
