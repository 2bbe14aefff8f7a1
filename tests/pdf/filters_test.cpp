#include "pdf/filters.h"
#include "tests/pdf/pdf_fixtures.h"

#include <gtest/gtest.h>

namespace tuk::test {
namespace {

// Page content long and varied enough to grow LZW codes past 12 bits and reset the table.
void drawBusyPage(pdf::pdfWRITER& w) {
    w.BeginPage();
    w.setFONT("Times", 10, 0, 0);
    for (int i = 0; i < 1500; ++i)
        w.DrawText(10 + i % 37, 10 + i % 251, "Riga " + std::to_string(i * 7919 % 100003), 1);
}

TEST(PdfFilters, EveryFilterChainDecodesInQpdfToTheContent) {
    TempDir dir;
    MemoryDoc plain;
    drawBusyPage(plain.w);
    const std::string expected = contentOf(plain.finish());

    const struct {
        int flags;
        const char* filter;
    } cases[] = {
        {1, "/Filter [/RunLengthDecode ]"},
        {2, "/Filter [/FlateDecode ]"},
        {2 | (5 << 8), "/Filter [/FlateDecode ]"},
        {4, "/Filter [/LZWDecode ]"},
        {8, "/Filter [/ASCII85Decode ]"},
        {16, "/Filter [/ASCIIHexDecode ]"},
        {1 | 2 | 4 | 8 | 16,
         "/Filter [/ASCIIHexDecode /ASCII85Decode /LZWDecode /FlateDecode /RunLengthDecode ]"},
    };
    for (const auto& c : cases) {
        MemoryDoc doc;
        doc.w.SetCompression(c.flags, 0, 0);
        drawBusyPage(doc.w);
        const std::string bytes = doc.finish();
        // Font 4, its descriptor 5, page 6, content 7.
        EXPECT_NE(bytes.find(std::string("7 0 obj\n<<\n") + c.filter + "\n/Length "), std::string::npos)
            << c.flags;
        const std::string path = dir.write("f" + std::to_string(c.flags) + ".pdf", bytes);
        const auto check = runTool("qpdf --check '" + path + "'");
        EXPECT_EQ(check.status, 0) << c.flags << check.output;
        const auto decoded =
            runTool("(qpdf --show-object=7 --filtered-stream-data '" + path + "' 2>/dev/null)");
        EXPECT_TRUE(decoded.output == expected)
            << c.flags << " decoded " << decoded.output.size() << " of " << expected.size();
    }
}

TEST(PdfFilters, EveryDeflatedStreamInflatesWithZlib) {
    MemoryDoc doc;
    doc.w.SetCompression(2, 2, 2);
    drawBusyPage(doc.w);
    doc.w.BeginPage();
    const std::string bytes = doc.finish();
    int deflated = 0;
    for (const auto& s : streamsOf(bytes)) {
        if (s.dictionary.find("/FlateDecode") == std::string::npos) continue;
        ++deflated;
        std::string out;
        ASSERT_TRUE(inflateZlib(s.data, out));
        EXPECT_EQ(out.rfind("1 0 0 -1 0 842 cm \r", 0), 0u);
        EXPECT_EQ(static_cast<unsigned char>(s.data[0]), 0x78);
    }
    EXPECT_EQ(deflated, 2);
}

TEST(PdfFilters, ShortAndRepetitiveInputsRoundTripThroughDeflate) {
    const std::string inputs[] = {"", "a", "ab", std::string(100000, 'x'), std::string(258, 'y') + "z"};
    for (const auto& input : inputs)
        for (int level : {0, 3, 5, 9}) {
            std::string out;
            ASSERT_TRUE(inflateZlib(pdf::flateEncode(input, level), out)) << input.size();
            EXPECT_EQ(out, input);
        }
}

TEST(PdfFilters, SmallEncodingsFollowTheirFormats) {
    EXPECT_EQ(pdf::runLengthEncode(""), "\x80");
    EXPECT_EQ(pdf::runLengthEncode("a"), std::string("\x00"
                                                     "a\x80",
                                                     3));
    EXPECT_EQ(pdf::runLengthEncode("aaab"), std::string("\xFE"
                                                        "a\x00"
                                                        "b\x80",
                                                        5));
    EXPECT_EQ(pdf::ascii85Encode(""), "~>");
    EXPECT_EQ(pdf::ascii85Encode(std::string(4, '\0')), "z~>");
    EXPECT_EQ(pdf::ascii85Encode("Man "), "9jqo^~>");
    EXPECT_EQ(pdf::ascii85Encode("M"), "9`~>");
    EXPECT_EQ(pdf::asciiHexEncode("\x01\xAB"), "01AB>");
}

} // namespace
} // namespace tuk::test
