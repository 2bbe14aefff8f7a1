/*
 * Tests the writer's archival mode, in which the standard families are measured and embedded from
 * look-alike TrueType files in the data folder and an ICC profile goes into the output intent.
 * archivalDocument builds one page with every Windows-1252 character in three families and two
 * styles, plus an added OCR font, a picture and a rectangle. The first test runs that page through
 * a PDF/A validator, qpdf, MuPDF and the Poppler tools. The other tests compare archival and plain
 * writers' measurements, and check that a missing font folder or profile is recorded as an error,
 * removes every PDF/A claim and leaves no file behind.
 */
#include "common/cp1252.h"
#include "pdf/font_cache.h"
#include "tests/pdf/pdf_fixtures.h"
#include "tests/support/pdfa_check.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>

namespace tuk::test {
namespace {

// Root of the test data; every font and profile path below is built on it, so it must end in a
// slash.
const std::string kData = std::string(TUK_DATA_DIR) + "/";

// The first member is a folder and is joined directly to file names, so it keeps its trailing
// slash; the second is the colour profile file.
pdf::ArchivalSetup shippedSetup() {
    return {kData + "__font/", kData + "__icc/sRGB.icc"};
}

// Every Windows-1252 character, in lines of 32.
std::vector<std::string> everyCharacter() {
    // Starts at 0x21, so the space never appears, and each kept byte is stored as a raw char so
    // the lines are Windows-1252 text and not UTF-8.
    std::vector<std::string> lines;
    std::string line;
    for (int b = 0x21; b < 256; ++b) {
        // Skips bytes that the table marks negative, along with 0x7F, 0xA0 and 0xAD, so no line
        // contains any of them.
        if (cp1252Table()[static_cast<size_t>(b)] < 0 || b == 0x7F || b == 0xA0 || b == 0xAD) continue;
        line += static_cast<char>(b);
        if (line.size() == 32) {
            lines.push_back(line);
            line.clear();
        }
    }
    // The last, possibly short, line is always pushed; if the kept bytes filled whole lines it
    // would be empty, and searching for an empty line always succeeds.
    lines.push_back(line);
    return lines;
}

// A page with each standard family in two styles, the OCR-B, a picture and coloured lines.
std::string archivalDocument(const TempDir& dir, pdf::pdfWRITER& w, bool archival) {
    // Makes the output repeatable, so identical calls give identical bytes.
    makeRepeatable(w);
    // The same page can be built with or without archival mode; SetArchival is called before any
    // font is chosen, so every font slot is created under it.
    if (archival) w.SetArchival(shippedSetup());
    w.SetScale(2, 0);
    w.SetPaperSize(0, 0, 0);
    // Flag 2 is the one that filters_test shows selecting Flate.
    w.SetCompression(2, 2, 2);
    w.SetDocProperty(W("Lettera è pronta"), "", W("Tuk® SPOOL"), "TUK", "Orvo Srl", "");
    pdf::StringSink sink;
    w.BeginDoc(sink, "archival.pdf");
    // Adds the OCR font under an alias before the page starts; the setFONT call further down uses
    // that alias.
    w.AddFont(kData + "__font/brixOCRB.ttf", "myOCRA", true, 0);
    w.BeginPage();
    const std::string picture = dir.write("pic.jpg", makeJpeg(60, 40));
    w.DrawImage(picture, 10, 10, 30, 20);
    w.DrawRect(50, 10, 30, 10, 3, 15, 0);
    double y = 40;
    // Three families in styles 0 and 1 give six fonts, and the OCR font makes seven; the pdffonts
    // count in the first test relies on this.
    for (const char* family : {"Arial", "Times", "Courier"})
        for (int style : {0, 1}) {
            w.setFONT(family, 9, style, 0);
            for (const std::string& line : everyCharacter())
                w.DrawText(10, y += 5, line, 1);
        }
    w.setFONT("myOCRA", 11, 0, 0);
    w.DrawText(10, y += 8, "<1234567890>", 1);
    // EndDoc reports failure as false, so a failed write shows up here even though the bytes are
    // still returned.
    EXPECT_TRUE(w.EndDoc());
    return sink.bytes();
}

TEST(PdfArchival, LettersPassThePdfA1bValidatorAndReadersKeepEveryCharacter) {
    TempDir dir;
    pdf::pdfWRITER w;
    const std::string bytes = archivalDocument(dir, w, true);
    EXPECT_EQ(w.ErrNumber(), 0) << w.ErrDescription();
    // Archival output starts with a 1.4 header, where the plain header in document_test starts
    // with 1.3; both are followed by the same binary marker line.
    EXPECT_EQ(bytes.rfind("%PDF-1.4\n%\xFF\xFF\xFF\xFF\n", 0), 0u);
    const std::string path = dir.write("archival.pdf", bytes);

    // When the verdict is not valid, the full validator report is printed so the failing rule can
    // be seen.
    const std::string verdict = pdfaVerdict(path);
    EXPECT_TRUE(pdfaValid(verdict)) << pdfaReport(path);
    const auto check = runTool("qpdf --check '" + path + "'");
    EXPECT_EQ(check.status, 0) << check.output;
    // Renders the text to /dev/null; MuPDF can exit with status 0 and still print errors, so its
    // output is searched for the word as well.
    const auto mupdf = runTool("mutool draw -F txt -o /dev/null '" + path + "'");
    EXPECT_EQ(mupdf.status, 0) << mupdf.output;
    EXPECT_EQ(mupdf.output.find("error"), std::string::npos) << mupdf.output;

    // Every font embedded as a subset.
    const auto fonts = runTool("pdffonts '" + path + "'");
    // One pdffonts row per font: a six-letter subset tag and a plus sign, then TrueType, WinAnsi,
    // embedded yes, subset yes and unicode no.
    const std::regex subset("\n[A-Z]{6}\\+\\S+\\s+TrueType\\s+WinAnsi\\s+yes\\s+yes\\s+no");
    const auto rows = std::distance(std::sregex_iterator(fonts.output.begin(), fonts.output.end(), subset),
                                    std::sregex_iterator());
    EXPECT_EQ(rows, 7) << fonts.output;
    // The Times family has to appear under its serif look-alike, which shows that the swap took
    // place.
    EXPECT_NE(fonts.output.find("LiberationSerif"), std::string::npos) << fonts.output;

    // The text comes back whole from the subset fonts.
    const auto text = runTool("pdftotext -enc UTF-8 '" + path + "' -");
    // Each line is converted to UTF-8 before the search, because pdftotext is asked for UTF-8
    // output.
    for (const std::string& line : everyCharacter())
        EXPECT_NE(text.output.find(cp1252ToUtf8(line)), std::string::npos) << cp1252ToUtf8(line);
    EXPECT_NE(text.output.find("<1234567890>"), std::string::npos);

    // The metadata says what the information dictionary says.
    EXPECT_NE(bytes.find("<pdfaid:part>1</pdfaid:part>"), std::string::npos);
    EXPECT_NE(bytes.find("<pdfaid:conformance>B</pdfaid:conformance>"), std::string::npos);
    EXPECT_NE(bytes.find("<rdf:li xml:lang='x-default'>" + cp1252ToUtf8(W("Lettera è pronta")) + "</rdf:li>"),
              std::string::npos);
    EXPECT_NE(bytes.find("/OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1 "), std::string::npos);
    // pdfinfo reads the information dictionary, so the title and the author (the third
    // SetDocProperty argument) must agree with the XMP.
    const auto info = runTool("pdfinfo -enc UTF-8 '" + path + "'");
    EXPECT_NE(info.output.find(cp1252ToUtf8(W("Lettera è pronta"))), std::string::npos) << info.output;
    EXPECT_NE(info.output.find(cp1252ToUtf8(W("Tuk® SPOOL"))), std::string::npos) << info.output;
}

// Each case pairs a family and style with the file whose widths it must use: style bits 1 and 2
// pick bold and italic, so 3 is bold italic, and an unknown family falls back to the sans regular.
TEST(PdfArchival, LookAlikeFontsMeasureWithTheirOwnWidthsAndKeepTheLineHeights) {
    const struct {
        const char* family;
        int style;
        const char* file;
    } cases[] = {
        {"Arial", 0, "LiberationSans-Regular.ttf"},        {"Helvetica", 3, "LiberationSans-BoldItalic.ttf"},
        {"Times", 1, "LiberationSerif-Bold.ttf"},          {"Courier", 2, "LiberationMono-Italic.ttf"},
        {"Unknown Face", 0, "LiberationSans-Regular.ttf"},
    };
    for (const auto& c : cases) {
        // Neither writer has a document, so widths come back in points.
        pdf::pdfWRITER plain, archival; // points
        archival.SetArchival(shippedSetup());
        // At size 1000 the width of one byte in points equals its width in thousandths of an em,
        // so it can be compared with the font file's table directly.
        plain.setFONT(c.family, 1000, c.style, 0);
        archival.setFONT(c.family, 1000, c.style, 0);
        const auto file = pdf::loadFontFile(kData + "__font/" + c.file, 0);
        ASSERT_EQ(file->status, pdf::FontFileStatus::Ok) << c.file;
        // The widths table is indexed by the byte itself, from 32 to 255.
        for (int b = 32; b < 256; ++b)
            EXPECT_EQ(archival.GetTextWidth(std::string(1, static_cast<char>(b))), file->font.widths[b])
                << c.file << " byte " << b;
        // The line height stays the same as in the plain writer, and so does the slot key, which
        // means the resource name does not change; only the font type becomes TrueType.
        EXPECT_EQ(archival.GetTextHeight(), plain.GetTextHeight()) << c.family;
        EXPECT_EQ(archival.Fonts().at(0).key, plain.Fonts().at(0).key);
        EXPECT_TRUE(archival.Fonts().at(0).trueType);
    }
}

// A folder that does not exist makes setFONT record "file not found" but still select a font.
TEST(PdfArchival, WithoutTheLookAlikeFileTheStandardFontIsUsedAndTheErrorRecorded) {
    pdf::pdfWRITER w;
    w.SetArchival({"/nonexistent/", kData + "__icc/sRGB.icc"});
    w.setFONT("Arial", 10, 0, 0);
    EXPECT_EQ(w.ErrNumber(), pdf::kErrFileNotFound);
    EXPECT_EQ(w.ErrSource(), "Lumen.setFONT");
    // The slot falls back to the standard Type 1 font, so measuring uses the standard Arial width:
    // 'A' is 667 thousandths, so 667 * 10 / 1000 = 6.67 points at size 10.
    EXPECT_FALSE(w.Fonts().at(0).trueType);
    EXPECT_NEAR(w.GetTextWidth("A"), 667 * 10 / 1000.0, 1e-9);
}

// Two cases: without the fonts the error is recorded when the font is chosen, and without the
// profile it is recorded only at EndDoc.
TEST(PdfArchival, WithoutEveryFontEmbeddedOrTheProfileNothingClaimsPdfAAndTheFileKeepsNoName) {
    TempDir dir;
    const struct {
        const char* name;
        pdf::ArchivalSetup setup;
        const char* source; // the operation that recorded the error
    } cases[] = {
        {"fonts", {dir.folder() + "none/", kData + "__icc/sRGB.icc"}, "Lumen.setFONT"},
        {"profile", {kData + "__font/", dir.folder() + "none.icc"}, "Lumen.EndDoc"},
    };
    for (const auto& c : cases) {
        // In memory: the bytes say what was made, and the call says it failed.
        pdf::pdfWRITER w;
        w.SetArchival(c.setup);
        pdf::StringSink sink;
        w.BeginDoc(sink, "letter.pdf");
        w.BeginPage();
        w.setFONT("Arial", 10, 0, 0);
        w.DrawText(10, 10, "Lettera", 1);
        // Even after an earlier setFONT error the document is still written to the sink, but
        // EndDoc returns false.
        EXPECT_FALSE(w.EndDoc()) << c.name;
        EXPECT_EQ(w.ErrNumber(), pdf::kErrFileNotFound) << c.name;
        EXPECT_EQ(w.ErrSource(), c.source) << c.name;
        const std::string bytes = sink.bytes();
        // Bytes written after a failure carry no pdfaid entries and no output intent, so they do
        // not claim to be PDF/A.
        EXPECT_EQ(bytes.find("pdfaid"), std::string::npos) << c.name;
        EXPECT_EQ(bytes.find("/OutputIntents"), std::string::npos) << c.name;
        // Into a file: the file never gets its name.
        const std::string file = dir.folder() + c.name + ".pdf";
        pdf::pdfWRITER f;
        f.SetArchival(c.setup);
        // This writer never calls BeginPage, and EndDoc still has to fail for the same reason as
        // the sink case.
        f.BeginDoc(file);
        f.setFONT("Arial", 10, 0, 0);
        f.DrawText(10, 10, "Lettera", 1);
        EXPECT_FALSE(f.EndDoc()) << c.name;
        // The whole temporary folder has to be empty, so no file under the target name and no
        // other file written on the way is left behind.
        EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c.name;
    }
}

} // namespace
} // namespace tuk::test
