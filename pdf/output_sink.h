#pragma once
// Where a PDF writer sends its bytes: a file, or memory for tests and callers that post-process.

#include "common/safe_file.h"

#include <cstdio>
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
};

class StringSink final : public OutputSink {
public:
    bool write(std::string_view bytes) override;
    bool close() override { return true; }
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
    void discard();

private:
    bool flush();

    SafeFile file_;
    std::string buffer_; // pooled, kept at its full length
    size_t used_ = 0;
    bool good_ = false;
};

} // namespace tuk::pdf
