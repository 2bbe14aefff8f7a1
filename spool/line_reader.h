#pragma once
// Lines of a spool file held in memory. A line ends at CR LF, at a lone LF or at a lone CR; the end of the
// file ends the last line, and a final line break does not make an empty line after it.

#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tuk {

class LineReader {
public:
    explicit LineReader(std::string_view bytes) : bytes_(bytes) {}

    // The next line without its line break; false at the end of the file.
    bool next(std::string_view& line) {
        const size_t size = bytes_.size();
        if (pos_ >= size) return false;
        size_t end = lineEnd();
        line = bytes_.substr(pos_, end - pos_);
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
            if (hits) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(hits)));
        }
#endif
        for (; i < size; ++i)
            if (data[i] == '\r' || data[i] == '\n') return i;
        return size;
    }

    std::string_view bytes_;
    size_t pos_ = 0;
    bool ended_ = false;
};

} // namespace tuk
