#pragma once
// The open page's content stream. Drawing appends many short pieces per text run; these appends are
// inline and check the room once. The storage is a pooled string kept at its full length, so a new
// page neither allocates nor clears memory.

#include "pdf/pdf_text.h"

#include <cstring>
#include <string>
#include <string_view>

namespace tuk::pdf {

class ContentBuffer {
public:
    ContentBuffer() = default;
    ~ContentBuffer();
    ContentBuffer(const ContentBuffer&) = delete;
    ContentBuffer& operator=(const ContentBuffer&) = delete;

    void clear() { size_ = 0; }
    size_t size() const { return size_; }
    std::string_view view() const { return {storage_.data(), size_}; }

    void append(std::string_view bytes) {
        if (bytes.empty()) return; // an empty view may have no data pointer
        std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
        size_ += bytes.size();
    }
    ContentBuffer& operator+=(std::string_view bytes) {
        append(bytes);
        return *this;
    }
    ContentBuffer& operator+=(char c) {
        *room(1) = c;
        ++size_;
        return *this;
    }
    // numText (x).
    void appendNum(double x) {
        size_ = static_cast<size_t>(writeNumText(room(kNumTextRoom), x) - storage_.data());
    }
    // The body of a PDF string: the text with its special characters escaped.
    void appendStringBody(std::string_view text) {
        size_ = static_cast<size_t>(writePdfStringBody(room(2 * text.size()), text) - storage_.data());
    }
    // Replaces the first `length` bytes.
    void replaceStart(size_t length, std::string_view bytes);

    // Where `n` more bytes can be written; they count once advance() says how many were.
    char* room(size_t n) {
        if (size_ + n > storage_.size()) grow(size_ + n);
        return storage_.data() + size_;
    }
    void advance(size_t n) { size_ += n; }

private:
    void grow(size_t needed);

    std::string storage_; // its whole length is usable room
    size_t size_ = 0;
};

} // namespace tuk::pdf
