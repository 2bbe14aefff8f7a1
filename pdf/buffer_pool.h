#pragma once
// Large byte buffers kept between the documents of one thread. A run writes thousands of files; if
// each writer allocated and freed its page and file buffers, the memory would go back to the system
// after every file and be faulted in again for the next one.

#include <string>

namespace tuk::pdf {

// A buffer with at least `capacity` bytes reserved; its contents are left from its last use.
std::string borrowBuffer(size_t capacity);
// Keeps the buffer for a later borrowBuffer; very large ones are freed.
void returnBuffer(std::string&& buffer);

} // namespace tuk::pdf
