/*
 * Tests the stream filters, both through the writer's SetCompression flags and by calling the
 * encoders and decoders directly. drawBusyPage makes one long page of text; the first test checks
 * that qpdf, given each filter chain, decodes it back to the same bytes that an unfiltered
 * document holds. The other tests check that deflated streams inflate with zlib, that small inputs
 * give the exact bytes of each format, that every decoder undoes its encoder within a size limit,
 * and that malformed input is refused.
 */
#include "pdf/filters.h"
#include "tests/pdf/pdf_fixtures.h"

#include <gtest/gtest.h>

namespace tuk::test {
namespace {

// Page content long and varied enough to grow LZW codes past 12 bits and reset the table.
void drawBusyPage(pdf::pdfWRITER& w) {
    w.BeginPage();
    w.setFONT("Times", 10, 0, 0);
    // 1500 text runs at cycling positions, with numbers that vary, so the content has little exact
    // repetition.
    for (int i = 0; i < 1500; ++i)
        w.DrawText(10 + i % 37, 10 + i % 251, "Riga " + std::to_string(i * 7919 % 100003), 1);
}

TEST(PdfFilters, EveryFilterChainDecodesInQpdfToTheContent) {
    TempDir dir;
    MemoryDoc plain;
    drawBusyPage(plain.w);
    // The same page written with no filter gives the bytes every filtered version has to decode
    // back to.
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
        // The output goes through a subshell with stderr dropped, so only the decoded stream bytes
        // are compared.
        const auto decoded =
            runTool("(qpdf --show-object=7 --filtered-stream-data '" + path + "' 2>/dev/null)");
        // Compared with == instead of EXPECT_EQ so that a mismatch prints only the two sizes and
        // not the long content.
        EXPECT_TRUE(decoded.output == expected)
            << c.flags << " decoded " << decoded.output.size() << " of " << expected.size();
    }
}

TEST(PdfFilters, EveryDeflatedStreamInflatesWithZlib) {
    MemoryDoc doc;
    doc.w.SetCompression(2, 2, 2);
    drawBusyPage(doc.w);
    // A second, empty page gives a second content stream.
    doc.w.BeginPage();
    const std::string bytes = doc.finish();
    int deflated = 0;
    // Every Flate stream found here is page content and has to start with the mirror matrix;
    // exactly two are expected, one for each page.
    for (const auto& s : streamsOf(bytes)) {
        if (s.dictionary.find("/FlateDecode") == std::string::npos) continue;
        ++deflated;
        std::string out;
        ASSERT_TRUE(inflateZlib(s.data, out));
        EXPECT_EQ(out.rfind("1 0 0 -1 0 842 cm \r", 0), 0u);
        // 0x78 is the first byte of the zlib header, so each stream is wrapped zlib data and not
        // raw deflate.
        EXPECT_EQ(static_cast<unsigned char>(s.data[0]), 0x78);
    }
    EXPECT_EQ(deflated, 2);
}

TEST(PdfFilters, ShortAndRepetitiveInputsRoundTripThroughDeflate) {
    // Edge inputs: empty, one and two bytes, a long single-byte run, and 258 equal bytes
    // (deflate's longest match) followed by another byte.
    const std::string inputs[] = {"", "a", "ab", std::string(100000, 'x'), std::string(258, 'y') + "z"};
    for (const auto& input : inputs)
        for (int level : {0, 3, 5, 9}) {
            std::string out;
            ASSERT_TRUE(inflateZlib(pdf::flateEncode(input, level), out)) << input.size();
            EXPECT_EQ(out, input);
        }
}

TEST(PdfFilters, SmallEncodingsFollowTheirFormats) {
    // 0x80 is the run-length end mark, so empty input gives only that mark.
    EXPECT_EQ(pdf::runLengthEncode(""), "\x80");
    // A length byte of 0 means one literal byte follows.
    EXPECT_EQ(pdf::runLengthEncode("a"), std::string("\x00"
                                                     "a\x80",
                                                     3));
    // 0xFE means repeat the next byte 257 - 254 = 3 times, and then comes a one-byte literal and
    // the end mark.
    EXPECT_EQ(pdf::runLengthEncode("aaab"), std::string("\xFE"
                                                        "a\x00"
                                                        "b\x80",
                                                        5));
    // ASCII85 always ends with "~>"; four zero bytes shrink to "z", and a one-byte final group
    // gives two characters.
    EXPECT_EQ(pdf::ascii85Encode(""), "~>");
    EXPECT_EQ(pdf::ascii85Encode(std::string(4, '\0')), "z~>");
    EXPECT_EQ(pdf::ascii85Encode("Man "), "9jqo^~>");
    EXPECT_EQ(pdf::ascii85Encode("M"), "9`~>");
    // Hex output is uppercase and ends with ">".
    EXPECT_EQ(pdf::asciiHexEncode("\x01\xAB"), "01AB>");
}

TEST(PdfFilters, EveryDecoderUndoesItsEncoder) {
    std::string varied;
    for (int i = 0; i < 40000; ++i)
        varied += static_cast<char>((i * 7919 >> (i % 5)) & 0xFF);
    const std::string inputs[] = {"",    "a", "aaab", std::string(5000, 'x'), std::string(4, '\0') + "M",
                                  varied};
    using Encode = std::string (*)(std::string_view);
    using Decode = bool (*)(std::string_view, std::string&, size_t);
    const struct {
        const char* name;
        Encode encode;
        Decode decode;
    } filters[] = {
        {"run length", pdf::runLengthEncode, pdf::runLengthDecode},
        {"deflate", [](std::string_view d) { return pdf::flateEncode(d, 3); }, pdf::flateDecode},
        {"lzw", pdf::lzwEncode, pdf::lzwDecode},
        {"ascii85", pdf::ascii85Encode, pdf::ascii85Decode},
        {"hex", pdf::asciiHexEncode, pdf::asciiHexDecode},
    };
    for (const auto& f : filters)
        for (const auto& input : inputs) {
            // Decoders append to the output, so the "kept " prefix has to survive.
            std::string out = "kept ";
            // The third argument is the most output a decoder may produce; 1 << 20 is larger than
            // any input here.
            EXPECT_TRUE(f.decode(f.encode(input), out, 1 << 20)) << f.name << " " << input.size();
            EXPECT_TRUE(out == "kept " + input) << f.name << " " << input.size();
            // A limit below the result refuses the data.
            if (input.size() > 1) {
                std::string cut;
                // A limit one byte below the true size has to make decoding fail and not return
                // truncated data.
                EXPECT_FALSE(f.decode(f.encode(input), cut, input.size() - 1)) << f.name;
            }
        }
}

TEST(PdfFilters, DecodersRefuseMalformedData) {
    std::string out;
    EXPECT_FALSE(pdf::runLengthDecode("\x05"
                                      "ab",
                                      out, 100));          // a literal run past the end
    EXPECT_FALSE(pdf::runLengthDecode("\x00a", out, 100)); // no end mark
    EXPECT_FALSE(pdf::flateDecode("not deflate", out, 100));
    // The first four bytes of a real Flate stream: a valid start with no end.
    EXPECT_FALSE(pdf::flateDecode(pdf::flateEncode("abc", 1).substr(0, 4), out, 100));
    EXPECT_FALSE(pdf::lzwDecode("\xFF\xFF\xFF\xFF", out, 100)); // a code not yet in the table
    EXPECT_FALSE(pdf::ascii85Decode("9jqo^", out, 100));        // no end mark
    EXPECT_FALSE(pdf::ascii85Decode("uuuuu~>", out, 100));      // a group above 2^32
    // G is not a hex digit.
    EXPECT_FALSE(pdf::asciiHexDecode("0G>", out, 100));
}

} // namespace
} // namespace tuk::test
