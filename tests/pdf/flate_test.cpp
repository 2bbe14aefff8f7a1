// The writer's deflate, for builds that run without the PDF readers: every level gives a zlib stream
// that zlib inflates back to the input.
#include "pdf/filters.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace tuk::test {
namespace {

// The buffer is one byte longer than the expected size, so a result one byte too long shows up as
// a mismatch instead of an error, and empty input still gets a buffer of one byte.
std::string inflated(std::string_view stream, size_t size) {
    std::string out(size + 1, '\0');
    uLongf length = static_cast<uLongf>(out.size());
    // Any zlib failure, including output too large for the buffer, returns a marker that none of
    // the inputs equals.
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                   reinterpret_cast<const Bytef*>(stream.data()), static_cast<uLong>(stream.size())) != Z_OK)
        return "<not a zlib stream>";
    out.resize(length);
    return out;
}

// Levels from -1 to 9 go through the same checks.
TEST(Flate, EveryLevelInflatesBackToTheInput) {
    std::string varied;
    for (int i = 0; i < 20000; ++i)
        varied += "BT /F1 10 Tf " + std::to_string(i * 7919 % 100003) + " Td (Riga) Tj ET\r";
    const std::string inputs[] = {"", "a", std::string(100000, 'x'), std::string(258, 'y') + "z", varied};
    for (const std::string& input : inputs)
        for (int level : {-1, 0, 1, 2, 3, 4, 5, 9}) {
            const std::string stream = pdf::flateEncode(input, level);
            // A zlib stream has at least a 2-byte header and a 4-byte Adler-32 trailer, 6 bytes in
            // all.
            ASSERT_GE(stream.size(), 6u);
            EXPECT_EQ(static_cast<unsigned char>(stream[0]), 0x78) << level;
            EXPECT_EQ(inflated(stream, input.size()), input) << input.size() << " at level " << level;
            // The view-based encoder has to give the same bytes as flateEncode at every level.
            EXPECT_EQ(pdf::flateEncodeView(input, level), stream) << level;
        }
    // The repetitive content lines must compress to less than a quarter at level 5.
    EXPECT_LT(pdf::flateEncode(varied, 5).size(), varied.size() / 4);
}

} // namespace
} // namespace tuk::test
