#pragma once
// Lines of a spool file held in memory. A line ends at CR LF, at a lone LF or at a lone CR; the end of the
// file ends the last line, and a final line break does not make an empty line after it.

#include <algorithm>
#include <cstring>
#include <string_view>

namespace tuk {

class LineReader {
public:
    explicit LineReader(std::string_view bytes) : bytes_(bytes) {}

    // The next line without its line break; false at the end of the file.
    bool next(std::string_view& line) {
        const size_t size = bytes_.size();
        if (pos_ >= size) return false;
        size_t end = std::min(nextOf('\r', nextCR_), nextOf('\n', nextLF_));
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
    // Position of the next `c` at or after the current position (the size when there is none); each
    // character is searched for once over the whole file.
    size_t nextOf(char c, size_t& cached) {
        if (cached >= pos_ && cached != kUnknown) return cached;
        const void* hit = std::memchr(bytes_.data() + pos_, c, bytes_.size() - pos_);
        cached = hit ? static_cast<size_t>(static_cast<const char*>(hit) - bytes_.data()) : bytes_.size();
        return cached;
    }

    static constexpr size_t kUnknown = static_cast<size_t>(-1);
    std::string_view bytes_;
    size_t pos_ = 0;
    size_t nextCR_ = kUnknown, nextLF_ = kUnknown;
    bool ended_ = false;
};

} // namespace tuk
