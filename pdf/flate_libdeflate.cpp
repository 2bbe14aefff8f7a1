// flateEncodeView and flateDecode on libdeflate.
#include "common/thread_cache.h"
#include "pdf/filters.h"

#include <algorithm>
#include <array>
#include <libdeflate.h>
#include <memory>
#include <new>
#include <vector>

namespace tuk::pdf {

namespace {

// Lets unique_ptr release a compressor with libdeflate's own free call.
struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorDeleter>;

// The writer's search levels mapped to libdeflate levels of comparable effort.
constexpr std::array<int, 6> kLibraryLevel = {1, 3, 5, 6, 8, 9};

// Returns this thread's compressor for a writer level, created on first use and reused by later
// calls on the thread.
libdeflate_compressor* compressorFor(int searchLevel) {
    auto& cache = perThread<std::array<Compressor, kLibraryLevel.size()>, struct CompressorsSite>();
    // Out-of-range levels clamp: -3 uses index 0 (libdeflate level 1), 9 uses index 5 (level 9).
    const size_t index = static_cast<size_t>(std::clamp(searchLevel, 0, 5));
    if (!cache[index]) {
        cache[index].reset(libdeflate_alloc_compressor(kLibraryLevel[index]));
        if (!cache[index]) throw std::bad_alloc();
    }
    return cache[index].get();
}

} // namespace

std::string_view flateEncodeView(std::string_view data, int searchLevel) {
    libdeflate_compressor* c = compressorFor(searchLevel);
    // A fresh buffer would be allocated and cleared for every stream.
    std::vector<char>& scratch = perThread<std::vector<char>, struct ScratchSite>();
    // The bound is the most bytes the zlib output can take, so compressing into it cannot run out
    // of room.
    const size_t bound = libdeflate_zlib_compress_bound(c, data.size());
    if (scratch.size() < bound) scratch.resize(bound);
    const size_t n = libdeflate_zlib_compress(c, data.data(), data.size(), scratch.data(), bound);
    return {scratch.data(), n};
}

bool flateDecode(std::string_view data, std::string& out, size_t limit) {
    struct DecompressorDeleter {
        void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
    };
    std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> d(libdeflate_alloc_decompressor());
    if (!d) throw std::bad_alloc();
    // libdeflate wants room for the whole result: it grows until the data fits or the limit is reached.
    const size_t start = out.size();
    // A string already at or past the limit fails with out unchanged; after this, limit counts
    // only the bytes still allowed.
    if (start >= limit) return false;
    limit -= start;
    // First guess is four times the input, at least 4096, never past the limit: 100 input bytes
    // try 4096, 10,000 try 40,000.
    size_t room = std::min(std::max<size_t>(4 * data.size(), 4096), limit);
    for (;;) {
        out.resize(start + room);
        size_t written = 0;
        const libdeflate_result r =
            libdeflate_zlib_decompress(d.get(), data.data(), data.size(), out.data() + start, room, &written);
        if (r == LIBDEFLATE_SUCCESS) {
            out.resize(start + written);
            return true;
        }
        // Any error but lack of room, or lack of room when the whole limit was offered, drops the
        // partial output.
        if (r != LIBDEFLATE_INSUFFICIENT_SPACE || room >= limit) {
            out.resize(start);
            return false;
        }
        // Each retry quadruples the room up to the limit and decompresses from the start: 4096,
        // 16384, 65536.
        room = std::min(room * 4, limit);
    }
}

} // namespace tuk::pdf
