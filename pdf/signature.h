#pragma once
// A signature the writer reserves in the file it writes and fills in once the file is complete: a signature
// field merged with its widget (an empty appearance when invisible), and a /Sig dictionary whose /ByteRange
// and /Contents are placeholders until EndDoc. The writer knows nothing of certificates: the caller's `sign`
// makes the CMS from the signed bytes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tuk::pdf {

// Hands the signed bytes of the written file to `take` in order, in pieces; false when they cannot be read.
using SignedBytes = std::function<bool(const std::function<void(std::string_view)>& take)>;

// Where the widget sits: PDF points from the page's lower-left corner. All zero: invisible.
struct SignatureRect {
    double left = 0, bottom = 0, right = 0, top = 0;
};

struct SignatureSetup {
    // The DER of a detached CMS SignedData over the bytes; empty, with `error` set (Italian), when none can
    // be made. Called once per document, on the thread that calls EndDoc.
    std::function<std::string(const SignedBytes& bytes, std::string& error)> sign;
    // The largest DER `sign` returns: /Contents holds that many bytes in hex.
    size_t reserve = 0;
    // The widget's place on the last page.
    SignatureRect rect;
};

// The /Sig dictionary's values, with the fixed-width placeholders the fill replaces.
inline constexpr std::string_view kByteRangePlaceholder = "[0 0000000000 0000000000 0000000000]";

// "[0 a b c]" padded with blanks to the placeholder's width; empty when it does not fit.
std::string byteRangeText(uint64_t contentsStart, uint64_t contentsEnd, uint64_t fileEnd);

} // namespace tuk::pdf
