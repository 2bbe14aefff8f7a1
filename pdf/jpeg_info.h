#pragma once
// The frame header of a JPEG stream: pixel size and component count, read without decoding.

#include <string_view>

namespace tuk::pdf {

struct JpegInfo {
    int width = 0;
    int height = 0;
    int components = 0;
};

enum class JpegStatus { Ok, NoStartOfImage, NoFrameHeader, Unsupported };

// Every read is bounds-checked; a truncated or malformed stream gives a status other than Ok.
// Unsupported: a frame header with a zero size or a component count other than 1, 3 or 4.
JpegStatus readJpegInfo(std::string_view bytes, JpegInfo& out);

} // namespace tuk::pdf
