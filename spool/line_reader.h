#pragma once
// Lines of a spool file held in memory. A line ends at CR LF, at a lone LF or at a lone CR; the end of the
// file ends the last line, and a final line break does not make an empty line after it. Host spool lines
// are short: a line longer than kMaxLineBytes is cut there (the rest of it is skipped) and its 1-based
// number is recorded.

#include <bit>
#include <cstring>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tuk {

inline constexpr size_t kMaxLineBytes = 64 * 1024;

class LineReader {
public:
    explicit LineReader(std::string_view bytes, std::vector<long long>* cutLines = nullptr)
        : bytes_(bytes), cutLines_(cutLines) {}

    // The next line without its line break; false at the end of the file.
    bool next(std::string_view& line) {
        const size_t size = bytes_.size();
        if (pos_ >= size) return false;
        size_t end = lineEnd();
        line = bytes_.substr(pos_, end - pos_);
        if (line.size() > kMaxLineBytes) [[unlikely]]
            line = cut(line);
        pos_ = end + 1;
        if (end < size && bytes_[end] == '\r' && pos_ < size && bytes_[pos_] == '\n') ++pos_;
        return true;
    }

    // The next line, or empty text (and ended() true) past the end of the file.
    std::string_view nextOrEmpty() {
        std::string_view line;
        if (!next(line)) {
            ended_ = true;
            return {};
        }
        return line;
    }

    bool atEnd() const { return pos_ >= bytes_.size(); }
    bool ended() const { return ended_; }

private:
    // Position of the first CR or LF at or after the current position (the size when there is none),
    // found in one pass.
    size_t lineEnd() const {
        const char* data = bytes_.data();
        const size_t size = bytes_.size();
        size_t i = pos_;
#if defined(__SSE2__)
        const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
        for (; i + 16 <= size; i += 16) {
            __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf)));
            if (hits) return i + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(hits)));
        }
#endif
        for (; i < size; ++i)
            if (data[i] == '\r' || data[i] == '\n') return i;
        return size;
    }

    std::string_view cut(std::string_view line) {
        if (cutLines_) {
            // Line breaks are counted only up to a cut line, so ordinary files pay nothing.
            const char* data = bytes_.data();
            for (; counted_ < pos_; ++counted_) {
                if (data[counted_] == '\n' || (data[counted_] == '\r' && data[counted_ + 1] != '\n'))
                    ++breaks_;
            }
            cutLines_->push_back(breaks_ + 1);
        }
        return line.substr(0, kMaxLineBytes);
    }

    std::string_view bytes_;
    size_t pos_ = 0;
    bool ended_ = false;
    std::vector<long long>* cutLines_;
    size_t counted_ = 0;
    long long breaks_ = 0;
};

} // namespace tuk
