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

bool StringSink::write(std::string_view bytes) {
    bytes_.append(bytes);
    return true;
}

FileSink::~FileSink() {
    file_.discard();
    returnBuffer(std::move(buffer_));
}

bool FileSink::open(std::string_view cp1252Name) {
    good_ = file_.open(cp1252Name);
    used_ = 0;
    if (good_ && buffer_.size() < kBufferSize) {
        buffer_ = borrowBuffer(kBufferSize);
        buffer_.resize(std::max(buffer_.size(), kBufferSize));
    }
    return good_;
}

bool FileSink::flush() {
    if (used_ > 0 && good_ && !file_.write(std::string_view(buffer_.data(), used_))) good_ = false;
    used_ = 0;
    return good_;
}

bool FileSink::write(std::string_view bytes) {
    if (!good_) return false;
    if (used_ + bytes.size() > kBufferSize) {
        if (!flush()) return false;
        if (bytes.size() >= kBufferSize) {
            good_ = file_.write(bytes);
            return good_;
        }
    }
    if (!bytes.empty()) std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return true;
}

bool FileSink::close() {
    if (!file_.isOpen()) return false;
    flush();
    if (!good_) {
        file_.discard();
        return false;
    }
    good_ = file_.commit();
    return good_;
}

void FileSink::discard() {
    file_.discard();
    used_ = 0;
    good_ = false;
}

} // namespace tuk::pdf
