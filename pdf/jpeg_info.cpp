/*
 * Reads the pixel size and component count of a JPEG stream by walking its marker segments without
 * decoding anything. The walk first finds the start-of-image marker, then steps from segment to
 * segment using each segment's length field until it reaches a frame header. It stops with a
 * status at the end of the image, at the first scan, or at a length that cannot be right.
 */
#include "pdf/jpeg_info.h"

#include <cstddef>

namespace tuk::pdf {

namespace {

// Frame headers are C0 to CF, except C4, C8 and CC, which share that range but are other segments.
bool isStartOfFrame(unsigned char m) {
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// Markers that stand alone, without a length field.
bool isStandalone(unsigned char m) {
    return m == 0x01 || m == 0xD8 || (m >= 0xD0 && m <= 0xD7);
}

} // namespace

JpegStatus readJpegInfo(std::string_view bytes, JpegInfo& out) {
    const auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const size_t n = bytes.size();
    if (n < 12) return JpegStatus::NoStartOfImage;
    // Limiting every index to below n - 11 keeps all reads, up to at(p + 9), inside the buffer
    // without checking each one.
    const size_t end = n - 11;
    size_t i = 0;
    while (i < end && !(at(i) == 0xFF && at(i + 1) == 0xD8 && at(i + 2) == 0xFF))
        ++i;
    if (i >= end) return JpegStatus::NoStartOfImage;

    size_t p = i + 2;
    while (p < end) {
        // A byte other than FF is skipped, and so is an FF followed by another FF (fill bytes), so
        // the scan lands on the last FF before a marker.
        if (at(p) != 0xFF || at(p + 1) == 0xFF) {
            ++p;
            continue;
        }
        const unsigned char marker = at(p + 1);
        if (isStartOfFrame(marker)) {
            // For FF C0 00 11 08 01 E0 02 80 03: bytes 5 and 6 give height 0x01E0 = 480, bytes 7
            // and 8 give width 0x0280 = 640, and byte 9 gives 3 components.
            out.height = at(p + 5) * 256 + at(p + 6);
            out.width = at(p + 7) * 256 + at(p + 8);
            out.components = at(p + 9);
            const bool usable = out.width > 0 && out.height > 0 &&
                                (out.components == 1 || out.components == 3 || out.components == 4);
            return usable ? JpegStatus::Ok : JpegStatus::Unsupported;
        }
        if (marker == 0xD9 || marker == 0xDA) break; // end of image, or scan data before any frame header
        if (isStandalone(marker)) {
            p += 2;
            continue;
        }
        // The length counts its own two bytes but not the marker's, so 2 + length steps to the
        // next marker.
        const size_t length = at(p + 2) * 256 + at(p + 3);
        if (length < 2) return JpegStatus::NoFrameHeader;
        p += 2 + length;
    }
    return JpegStatus::NoFrameHeader;
}

} // namespace tuk::pdf
