// flateEncodeView and flateDecode on zlib, for builds without libdeflate: the same zlib format, other bytes.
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
    // Levels below 0 or above 5 clamp to the ends of the table, zlib levels 1 and 9.
    const int level = kLibraryLevel[static_cast<size_t>(std::clamp(searchLevel, 0, 5))];
    std::vector<char>& scratch = perThread<std::vector<char>, struct ScratchSite>();
    // compressBound is zlib's worst-case size; compress2 then replaces size with the bytes it
    // actually wrote.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    if (scratch.size() < size) scratch.resize(size);
    const int rc =
        compress2(reinterpret_cast<Bytef*>(scratch.data()), &size,
                  reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), level);
    // Lack of memory surfaces as bad_alloc, like the other allocation failures here; any other
    // failure throws runtime_error.
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    if (rc != Z_OK) throw std::runtime_error("zlib compress2 failed");
    return {scratch.data(), static_cast<size_t>(size)};
}

bool flateDecode(std::string_view data, std::string& out, size_t limit) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw std::bad_alloc();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    // On failure out is cut back to this length, so its earlier contents survive.
    const size_t start = out.size();
    int rc = Z_OK;
    char chunk[16384];
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        const size_t got = sizeof chunk - z.avail_out;
        // The limit counts what out held before the call too; a chunk that would pass it fails the
        // whole decode rather than being cut short.
        if (out.size() + got > limit) {
            rc = Z_BUF_ERROR;
            break;
        }
        out.append(chunk, got);
        if (rc == Z_BUF_ERROR && got > 0) rc = Z_OK; // room ran out, not input
    }
    inflateEnd(&z);
    // Only a complete stream succeeds: input that ends early leaves inflate returning Z_BUF_ERROR
    // with no output, which falls through to failure, as do data errors.
    if (rc == Z_STREAM_END) return true;
    out.resize(start);
    return false;
}

} // namespace tuk::pdf
