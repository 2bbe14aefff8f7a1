#pragma once
// Where a PDF writer sends its bytes: a file, or memory for tests and callers that post-process.

#include "common/safe_file.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace tuk::pdf {

class OutputSink {
public:
    virtual ~OutputSink() = default;
    // False once any write has failed; later writes are ignored.
    virtual bool write(std::string_view bytes) = 0;
    // Flushes and releases the destination; false when anything was lost.
    virtual bool close() = 0;
    // Before close: replaces bytes already written at `offset`, and reads written bytes back in order in
    // pieces (for a signature filled in after the end). False where the destination cannot.
    virtual bool overwrite(uint64_t offset, std::string_view bytes);
    virtual bool readBack(uint64_t offset, uint64_t length,
                          const std::function<void(std::string_view)>& take);
};

class StringSink final : public OutputSink {
public:
    bool write(std::string_view bytes) override;
    bool close() override { return true; }
    bool overwrite(uint64_t offset, std::string_view bytes) override;
    bool readBack(uint64_t offset, uint64_t length,
                  const std::function<void(std::string_view)>& take) override;
    const std::string& bytes() const { return bytes_; }
    std::string take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

// Buffered file output under a temporary name; close() gives the complete file its name, replacing a file of
// that name. A sink dropped or discarded before close() leaves nothing behind.
class FileSink final : public OutputSink {
public:
    FileSink() = default;
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    bool open(std::string_view cp1252Name);
    bool write(std::string_view bytes) override;
    bool close() override;
    bool overwrite(uint64_t offset, std::string_view bytes) override;
    bool readBack(uint64_t offset, uint64_t length,
                  const std::function<void(std::string_view)>& take) override;
    void discard();

private:
    bool flush();

    SafeFile file_;
    std::string buffer_; // pooled, kept at its full length
    size_t used_ = 0;
    uint64_t flushed_ = 0; // bytes of the file before the buffer's
    bool good_ = false;
};

} // namespace tuk::pdf
