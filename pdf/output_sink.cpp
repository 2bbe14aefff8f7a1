/*
 * Implements the PDF writer's byte destinations. StringSink appends to a string and can patch or
 * hand back any range already written. FileSink gathers writes in a pooled buffer of kBufferSize
 * bytes and passes them to a SafeFile when the buffer is full. It keeps flushed_ as the file
 * offset where the buffer starts, so overwrite and readBack can take whole-file offsets and touch
 * the file only for bytes no longer in the buffer. good_ is sticky: after the first failure every
 * later call fails, and close discards the file instead of committing it.
 */
#include "pdf/output_sink.h"

#include "common/fs_name.h"
#include "pdf/buffer_pool.h"

#include <algorithm>
#include <cstring>

namespace tuk::pdf {

namespace {
// Most letters reach the file in one write.
constexpr size_t kBufferSize = 1 << 18;
} // namespace

// The base class refuses both patching and reading back, so callers must handle a false result.
bool OutputSink::overwrite(uint64_t, std::string_view) {
    return false;
}

bool OutputSink::readBack(uint64_t, uint64_t, const std::function<void(std::string_view)>&) {
    return false;
}

bool StringSink::write(std::string_view bytes) {
    bytes_.append(bytes);
    return true;
}

bool StringSink::overwrite(uint64_t offset, std::string_view bytes) {
    // The check subtracts instead of adding, so a large offset cannot overflow; an empty
    // replacement at offset == size passes.
    if (offset > bytes_.size() || bytes.size() > bytes_.size() - offset) return false;
    bytes_.replace(static_cast<size_t>(offset), bytes.size(), bytes);
    return true;
}

bool StringSink::readBack(uint64_t offset, uint64_t length,
                          const std::function<void(std::string_view)>& take) {
    if (offset > bytes_.size() || length > bytes_.size() - offset) return false;
    take(std::string_view(bytes_).substr(static_cast<size_t>(offset), static_cast<size_t>(length)));
    return true;
}

FileSink::~FileSink() {
    file_.discard();
    returnBuffer(std::move(buffer_));
}

bool FileSink::open(std::string_view cp1252Name) {
    good_ = file_.open(cp1252Name);
    used_ = 0;
    flushed_ = 0;
    // A buffer is borrowed only when open succeeds and none of full length is held yet, so
    // reopening a sink reuses its buffer. write copies into it with memcpy, so it must be at least
    // kBufferSize long; std::max leaves a longer borrowed buffer as it is.
    if (good_ && buffer_.size() < kBufferSize) {
        buffer_ = borrowBuffer(kBufferSize);
        buffer_.resize(std::max(buffer_.size(), kBufferSize));
    }
    return good_;
}

bool FileSink::flush() {
    // flushed_ advances even if the write failed; good_ being false then blocks every later write.
    if (used_ > 0 && good_ && !file_.write(std::string_view(buffer_.data(), used_))) good_ = false;
    flushed_ += used_;
    used_ = 0;
    return good_;
}

bool FileSink::write(std::string_view bytes) {
    if (!good_) return false;
    // With kBufferSize = 262144 and used_ = 200000, a 100000-byte write flushes first and then
    // fits the empty buffer. A 300000-byte write flushes and then goes straight to the file.
    if (used_ + bytes.size() > kBufferSize) {
        if (!flush()) return false;
        if (bytes.size() >= kBufferSize) {
            good_ = file_.write(bytes);
            flushed_ += bytes.size();
            return good_;
        }
    }
    if (!bytes.empty()) std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return true;
}

bool FileSink::close() {
    // An unopened sink reports failure. A failed final flush shows up through good_, and the
    // temporary file is dropped instead of being named.
    if (!file_.isOpen()) return false;
    flush();
    if (!good_) {
        file_.discard();
        return false;
    }
    good_ = file_.commit();
    return good_;
}

// A letter usually is still whole in the buffer: then nothing is read from or written to the file.
bool FileSink::overwrite(uint64_t offset, std::string_view bytes) {
    if (!good_) return false;
    // Only bytes already written can be replaced: the whole range must end within flushed_ +
    // used_.
    if (offset + bytes.size() > flushed_ + used_) return false;
    if (offset >= flushed_) {
        std::memcpy(buffer_.data() + (offset - flushed_), bytes.data(), bytes.size());
        return true;
    }
    // The range starts in bytes already sent to the file and may run on into the buffer, so the
    // buffer is flushed first and the whole range is then written in place in the file.
    return flush() && (good_ = file_.writeAt(offset, bytes));
}

bool FileSink::readBack(uint64_t offset, uint64_t length, const std::function<void(std::string_view)>& take) {
    if (!good_ || offset + length > flushed_ + used_) return false;
    if (offset >= flushed_) {
        take(std::string_view(buffer_.data() + (offset - flushed_), static_cast<size_t>(length)));
        return true;
    }
    // Flushing first puts every requested byte in the file, including any tail of the range that
    // was still buffered.
    return flush() && file_.readBack(offset, length, take);
}

// flushed_ is left as it is; good_ = false makes later calls fail until open resets the counters.
void FileSink::discard() {
    file_.discard();
    used_ = 0;
    good_ = false;
}

} // namespace tuk::pdf
