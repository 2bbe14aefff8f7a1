#include "pdf/output_sink.h"

#include "common/fs_name.h"
#include "common/platform.h"
#include "pdf/buffer_pool.h"

#include <algorithm>
#include <cstring>

namespace tuk::pdf {

namespace {
constexpr size_t kBufferSize = 1 << 16;
}

bool StringSink::write(std::string_view bytes) {
    bytes_.append(bytes);
    return true;
}

FileSink::~FileSink() {
    if (file_) std::fclose(file_);
    returnBuffer(std::move(buffer_));
}

bool FileSink::open(std::string_view cp1252Name) {
    if (file_) close();
    file_ = platform::openFile(cp1252Name, "wb");
    good_ = file_ != nullptr;
    used_ = 0;
    if (good_) {
        std::setvbuf(file_, nullptr, _IONBF, 0);
        if (buffer_.size() < kBufferSize) {
            buffer_ = borrowBuffer(kBufferSize);
            buffer_.resize(std::max(buffer_.size(), kBufferSize));
        }
    }
    return good_;
}

bool FileSink::flush() {
    if (used_ > 0 && good_ && std::fwrite(buffer_.data(), 1, used_, file_) != used_) good_ = false;
    used_ = 0;
    return good_;
}

bool FileSink::write(std::string_view bytes) {
    if (!good_) return false;
    if (used_ + bytes.size() > kBufferSize) {
        if (!flush()) return false;
        if (bytes.size() >= kBufferSize) {
            if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) good_ = false;
            return good_;
        }
    }
    if (!bytes.empty()) std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return true;
}

bool FileSink::close() {
    if (!file_) return false;
    flush();
    if (std::fclose(file_) != 0) good_ = false;
    file_ = nullptr;
    return good_;
}

} // namespace tuk::pdf
