#include "pdf/output_sink.h"

#include "common/fs_name.h"
#include "pdf/buffer_pool.h"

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
    file_ = std::fopen(fsPath(cp1252Name).c_str(), "wb");
    good_ = file_ != nullptr;
    if (good_) {
        std::setvbuf(file_, nullptr, _IONBF, 0);
        if (buffer_.capacity() < kBufferSize) buffer_ = borrowBuffer(kBufferSize);
    }
    return good_;
}

bool FileSink::flush() {
    if (!buffer_.empty() && good_ && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
        good_ = false;
    buffer_.clear();
    return good_;
}

bool FileSink::write(std::string_view bytes) {
    if (!good_) return false;
    if (buffer_.size() + bytes.size() > kBufferSize) {
        if (!flush()) return false;
        if (bytes.size() >= kBufferSize) {
            if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) good_ = false;
            return good_;
        }
    }
    buffer_.append(bytes);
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
