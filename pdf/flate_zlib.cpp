// flateEncodeView on zlib, for builds without libdeflate: the same zlib format, other bytes.
#include "common/thread_cache.h"
#include "pdf/filters.h"

#include <algorithm>
#include <array>
#include <new>
#include <stdexcept>
#include <vector>
#include <zlib.h>

namespace tuk::pdf {

namespace {
// The writer's search levels mapped to zlib levels of comparable effort.
constexpr std::array<int, 6> kLibraryLevel = {1, 3, 5, 6, 8, 9};
} // namespace

std::string_view flateEncodeView(std::string_view data, int searchLevel) {
    const int level = kLibraryLevel[static_cast<size_t>(std::clamp(searchLevel, 0, 5))];
    std::vector<char>& scratch = perThread<std::vector<char>, struct ScratchSite>();
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    if (scratch.size() < size) scratch.resize(size);
    const int rc =
        compress2(reinterpret_cast<Bytef*>(scratch.data()), &size,
                  reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), level);
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    if (rc != Z_OK) throw std::runtime_error("zlib compress2 failed");
    return {scratch.data(), static_cast<size_t>(size)};
}

} // namespace tuk::pdf
