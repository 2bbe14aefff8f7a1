/*
 * Tests how setFONT maps family names, styles and charsets to font slots and base fonts, which
 * widths those slots measure with, and the font objects the writer emits for them. The standard
 * families are written as unembedded Type 1 fonts with a WinAnsi width array and a descriptor;
 * writtenFont parses those back out of the bytes so they can be compared with a writer measuring
 * at size 1000. AddFont adds a TrueType file under an alias: it is embedded as a subset when
 * asked, can be selected in any case, and when the file is missing or malformed the error is
 * recorded and the alias falls back to Arial. Several outputs are also checked with qpdf, pdffonts
 * and MuPDF.
 */
#include "common/fs_name.h"
#include "pdf/fonts/truetype.h"
#include "tests/pdf/pdf_fixtures.h"

#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace tuk::test {
namespace {

const std::string kOcrFont = std::string(TUK_DATA_DIR) + "/__font/brixOCRB.ttf";

// A read failure is reported through EXPECT and returns an empty string, so callers carry on with
// no bytes.
std::string ocrFontBytes() {
    std::string bytes;
    EXPECT_TRUE(readWholeFile(kOcrFont, bytes)) << kOcrFont;
    return bytes;
}

// CurrentFontSlot is 1-based, hence the - 1; at() throws if no font has been chosen.
const pdf::FontSlot& currentSlot(const pdf::pdfWRITER& w) {
    return w.Fonts().at(static_cast<size_t>(w.CurrentFontSlot()) - 1);
}

TEST(PdfFonts, FamilyNamesAndStylesSelectSlots) {
    MemoryDoc doc;
    doc.w.setFONT("Times", 12, 1, 0);
    const int slot = doc.w.CurrentFontSlot();
    // The long Windows name selects the same slot as the short one.
    doc.w.setFONT("times new roman", 12, 1, 0);
    EXPECT_EQ(doc.w.CurrentFontSlot(), slot);
    EXPECT_EQ(currentSlot(doc.w).baseFont, "TimesNewRoman,Bold");

    const struct {
        const char* family;
        int style;
        const char* key;
        const char* baseFont;
    } cases[] = {
        {"HeLvEtIcA", 0, "ARIAL", "Arial"},
        {"Arial", 5, "ARIAL,BOLD", "Arial,Bold"},
        {"courier new", 3, "COURIERNEW,BOLDITALIC", "CourierNew,BoldItalic"},
        {"Arial", 2, "ARIAL,ITALIC", "Arial,Italic"},
        {"Symbol", 1, "SYMBOL", "Symbol"},
        {"ZapfDingbats", 0, "ZAPFDINGBATS", "ZapfDingbats"},
        {"Unknown Face", 1, "UNKNOWNFACE", "Arial,Bold"},
    };
    for (const auto& c : cases) {
        doc.w.setFONT(c.family, 0, c.style, 0);
        EXPECT_EQ(currentSlot(doc.w).key, c.key) << c.family;
        EXPECT_EQ(currentSlot(doc.w).baseFont, c.baseFont) << c.family;
    }
    // A nonzero charset adds "-238" to the key, making a new slot.
    doc.w.setFONT("Arial", 10, 0, 238);
    EXPECT_EQ(currentSlot(doc.w).key, "ARIAL-238");
    // Nine slots: TimesNewRoman,Bold, the seven cases (Arial plain and Arial,Bold from the first
    // two) and ARIAL-238.
    EXPECT_EQ(doc.w.Fonts().size(), 9u);
}

TEST(PdfFonts, SizeZeroKeepsTheSizeOrDefaultsToTen) {
    MemoryDoc doc;
    doc.w.setFONT("Courier", 0, 0, 0);
    // The first font with size 0 gets 10 points; Courier is 600 thousandths wide, measured in the
    // document's unit through kMm.
    EXPECT_NEAR(doc.w.GetTextWidth("ab"), 2 * 600 * 10 / 1000.0 / kMm, 1e-6);
    doc.w.setFONT("Courier", 12, 0, 0);
    // Size 0 with another style keeps the previous size of 12, and the line height is 1133
    // thousandths of that size.
    doc.w.setFONT("Courier", 0, 1, 0);
    EXPECT_NEAR(doc.w.GetTextWidth("ab"), 2 * 600 * 12 / 1000.0 / kMm, 1e-6);
    EXPECT_NEAR(doc.w.GetTextHeight(), 12 * 1133 / 1000.0 / kMm, 1e-6);
}

TEST(PdfFonts, TellingWidthsMeasureAsExpected) {
    const struct {
        const char* family;
        int style;
        const char* text;
        int thousandths;
    } cases[] = {
        {"Arial", 0, " AaiW", 278 + 667 + 556 + 222 + 944},
        {"Arial", 0, "\x80\x81\x8D\x8F\x90\x9D\xB1\xB5", 556 + 5 * 750 + 549 + 576},
        {"Times", 0, " Aa\x81\xB1", 250 + 722 + 444 + 778 + 549},
        {"Arial", 1, " Aa", 278 + 722 + 556},
        {"Courier", 3, "\x01\xFFw", 1800},
    };
    pdf::pdfWRITER w; // points
    for (const auto& c : cases) {
        // At size 1000 in points the width equals the sum in thousandths.
        w.setFONT(c.family, 1000, c.style, 0);
        EXPECT_NEAR(w.GetTextWidth(c.text), c.thousandths, 1e-9) << c.family << " " << c.text;
    }
}

TEST(PdfFonts, StandardFontObjectLines) {
    MemoryDoc doc;
    doc.w.setFONT("Arial", 10, 1, 0);
    doc.w.setFONT("Symbol", 10, 0, 0);
    const std::string bytes = doc.finish();
    // The bold Arial gets object 4 with its descriptor as object 5; the Name carries the resource
    // prefix and the BaseFont does not.
    EXPECT_NE(bytes.find(
                  "4 0 obj\n<< /Type /Font /Subtype /Type1 /Name /A1F2C3+Arial,Bold /BaseFont /Arial,Bold "
                  "/FirstChar 32 /LastChar 255\n/Encoding << /Type /Encoding /BaseEncoding /WinAnsiEncoding  "
                  ">>\n/FontDescriptor 5 0 R\r/Widths [ 278 333 474 556 "),
              std::string::npos);
    EXPECT_NE(bytes.find("5 0 obj\n<< /Type /FontDescriptor /FontName /Arial,Bold /Flags 32 /FontBBox ["),
              std::string::npos);
    // Symbol, as object 6, gets no Encoding, no descriptor and no widths.
    EXPECT_NE(bytes.find("6 0 obj\n<< /Type /Font /Subtype /Type1 /Name /A1F2C3+Symbol /BaseFont /Symbol "
                         "/FirstChar 32 /LastChar 255\n >>\nendobj\n"),
              std::string::npos);
    // Both fonts are listed under their prefixed names in the page resources.
    EXPECT_NE(bytes.find(
                  "<< /Font <<\r/A1F2C3+Arial,Bold 4 0 R /A1F2C3+Symbol 6 0 R >>\r/ProcSet [/PDF /Text]\r>>"),
              std::string::npos);
}

// The /Widths array (bytes 32-255) and descriptor text of the font object named baseFont.
struct WrittenFont {
    std::vector<int> widths;
    std::string descriptor;
};
WrittenFont writtenFont(const std::string& bytes, const std::string& baseFont) {
    WrittenFont f;
    const size_t at = bytes.find("/BaseFont /" + baseFont + " ");
    if (at == std::string::npos) return f;
    // "/Widths [" is 9 bytes long, so the numbers are read from open + 9 up to the closing
    // bracket.
    const size_t open = bytes.find("/Widths [", at), close = bytes.find(']', open);
    std::istringstream list(bytes.substr(open + 9, close - open - 9));
    for (int w; list >> w;)
        f.widths.push_back(w);
    std::smatch m;
    const std::string tail = bytes.substr(at);
    // Only text after this font is searched, so the first descriptor reference found belongs to
    // it.
    if (std::regex_search(tail, m, std::regex("/FontDescriptor (\\d+) 0 R"))) {
        // The descriptor object is cut from its "N 0 obj" line up to the following endobj.
        const size_t d = bytes.find("\n" + m[1].str() + " 0 obj\n");
        f.descriptor = bytes.substr(d, bytes.find("endobj", d) - d);
    }
    return f;
}

TEST(PdfFonts, StandardFamiliesCarryTheLayoutWidthsAndADescriptor) {
    const struct {
        const char* family;
        int style;
        const char* baseFont;
        const char* flags;
    } cases[] = {
        {"Arial", 0, "Arial", "/Flags 32 "},         {"Helvetica", 3, "Arial,BoldItalic", "/Flags 96 "},
        {"Times", 0, "TimesNewRoman", "/Flags 34 "}, {"Times", 1, "TimesNewRoman,Bold", "/Flags 34 "},
        {"Courier", 0, "CourierNew", "/Flags 33 "},  {"Courier", 1, "CourierNew,Bold", "/Flags 33 "},
    };
    std::string everyByte;
    for (int b = 32; b < 256; ++b)
        everyByte += static_cast<char>(b);
    TempDir dir;
    MemoryDoc doc;
    doc.w.BeginPage();
    double y = 20;
    for (const auto& c : cases) {
        doc.w.setFONT(c.family, 8, c.style, 0);
        // Only the first 100 bytes are drawn, yet the width array still covers all 224 bytes from
        // 32 to 255.
        doc.w.DrawText(10, y += 10, everyByte.substr(0, 100), 1);
    }
    const std::string bytes = doc.finish();
    // A separate writer with no document measures in points, so at size 1000 each width equals the
    // written integer.
    pdf::pdfWRITER measure; // points
    for (const auto& c : cases) {
        const WrittenFont f = writtenFont(bytes, c.baseFont);
        ASSERT_EQ(f.widths.size(), 224u) << c.baseFont;
        measure.setFONT(c.family, 1000, c.style, 0);
        for (int b = 32; b < 256; ++b)
            EXPECT_EQ(f.widths[static_cast<size_t>(b - 32)],
                      measure.GetTextWidth(std::string(1, static_cast<char>(b))))
                << c.baseFont << " byte " << b;
        EXPECT_NE(f.descriptor.find("/FontName /" + std::string(c.baseFont) + " " + c.flags),
                  std::string::npos)
            << f.descriptor;
        // Every descriptor has to carry the metric keys that readers rely on.
        for (const char* key :
             {"/FontBBox [", "/ItalicAngle ", "/Ascent ", "/Descent ", "/CapHeight ", "/StemV "})
            EXPECT_NE(f.descriptor.find(key), std::string::npos) << c.baseFont << " " << key;
    }

    const std::string path = dir.write("standard.pdf", bytes);
    const auto check = runTool("qpdf --check '" + path + "'");
    EXPECT_EQ(check.status, 0) << check.output;
    const auto fonts = runTool("pdffonts '" + path + "'");
    for (const auto& c : cases)
        EXPECT_TRUE(std::regex_search(fonts.output, std::regex("\n" + std::string(c.baseFont) +
                                                               "\\s+Type 1\\s+WinAnsi\\s+no\\s+no\\s+no")))
            << fonts.output;
    const auto mupdf = runTool("mutool draw -F txt -o /dev/null '" + path + "'");
    EXPECT_EQ(mupdf.status, 0) << mupdf.output;
    EXPECT_EQ(mupdf.output.find("error"), std::string::npos) << mupdf.output;
}

TEST(PdfFonts, NonWesternCharsetWritesDifferences) {
    MemoryDoc doc;
    doc.w.setFONT("Times", 10, 0, 204);
    const std::string bytes = doc.finish();
    // Charset 204 appears in the resource name only; the base font stays the plain family.
    EXPECT_NE(bytes.find("/Name /A1F2C3+TimesNewRoman-204 /BaseFont /TimesNewRoman "), std::string::npos);
    // The charset's glyph names replace WinAnsi from byte 128 upward.
    EXPECT_NE(bytes.find("/BaseEncoding /WinAnsiEncoding /Differences [128 /"), std::string::npos);
}

TEST(PdfFonts, FontSelectedBeforeBeginDocIsWrittenWithTheDocument) {
    TempDir dir;
    pdf::pdfWRITER w;
    makeRepeatable(w);
    // A font chosen before BeginDoc is kept and still written as object 4 of the document.
    w.setFONT("Arial", 10, 0, 0);
    pdf::StringSink sink;
    w.BeginDoc(sink);
    w.BeginPage();
    w.DrawText(10, 10, "ok", 1);
    ASSERT_TRUE(w.EndDoc());
    EXPECT_NE(sink.bytes().find("/A1F2C3+Arial 4 0 R"), std::string::npos);
    EXPECT_EQ(qpdfCheck(dir, sink.bytes()).status, 0);
}

TEST(PdfFonts, AddFontEmbedsTheTrueTypeFile) {
    TempDir dir;
    MemoryDoc doc;
    doc.w.SetCompression(2, 2, 2);
    // AddFont returns the alias on success.
    EXPECT_EQ(doc.w.AddFont(kOcrFont, "myOCRA", true, 0), "myOCRA");
    EXPECT_EQ(doc.w.ErrNumber(), 0) << doc.w.ErrDescription();
    doc.w.BeginPage();
    doc.w.setFONT("myOCRA", 11, 0, 0);
    doc.w.DrawText(20, 50, "<1234567890>", 1);
    doc.w.setFONT("Times", 12, 0, 0);
    doc.w.DrawText(20, 60, "Times", 1);
    const std::string bytes = doc.finish();

    EXPECT_TRUE(std::regex_search(
        bytes,
        std::regex(
            "4 0 obj\n<< /Type /Font /Subtype /TrueType /Name /A1F2C3\\+myOCRA /BaseFont /[A-Z]{6}\\+")));
    // The TrueType object's width array holds 16 entries on one line.
    EXPECT_TRUE(std::regex_search(bytes, std::regex("/FontDescriptor 5 0 R\r/Widths \\[( \\d+){16}\r")));
    // The descriptor names the same subset tag and points to the font program as object 6.
    EXPECT_TRUE(std::regex_search(
        bytes, std::regex("5 0 obj\n<< /Type /FontDescriptor /FontName /[A-Z]{6}\\+[^ ]+ /Flags "
                          "\\d+ /FontBBox \\[[-0-9 ]+\\] /MissingWidth \\d+ /StemV \\d+ "
                          "[^\n]* \n/FontFile2 6 0 R >>\nendobj\n")));
    // The program comes last, cut down to the glyphs drawn: their outlines and widths stay.
    EXPECT_TRUE(std::regex_search(
        bytes, std::regex("\n6 0 obj\n<<\n/Filter \\[/FlateDecode \\]\n/Length1 \\d+\n/Length \\d+ >>\r")));
    std::string file;
    for (const auto& s : streamsOf(bytes))
        if (s.dictionary.find("/Length1") != std::string::npos) {
            ASSERT_TRUE(inflateZlib(s.data, file));
        }
    const std::string whole = ocrFontBytes();
    // The subset has to be less than half the original file.
    EXPECT_LT(file.size(), whole.size() / 2);
    pdf::TrueTypeFont subset, original;
    std::string problem;
    ASSERT_TRUE(pdf::readTrueType(file, 0, subset, problem)) << problem;
    ASSERT_TRUE(pdf::readTrueType(whole, 0, original, problem)) << problem;
    // The subset keeps the original's whole width table.
    EXPECT_EQ(subset.widths, original.widths);

    const std::string path = dir.write("ocr.pdf", bytes);
    EXPECT_EQ(runTool("qpdf --check '" + path + "'").status, 0);
    const auto fonts = runTool("pdffonts '" + path + "'");
    EXPECT_TRUE(std::regex_search(
        fonts.output, std::regex("\n[A-Z]{6}\\+\\S*OCR\\S*\\s+TrueType\\s+\\S+\\s+yes\\s+yes\\s+no")))
        << fonts.output;
    EXPECT_TRUE(std::regex_search(fonts.output, std::regex("\nTimesNewRoman\\s+Type 1"))) << fonts.output;
    bool found = false;
    // wordsOf gives text with < and > as XML entities, so the search uses those.
    for (const auto& word : wordsOf(path))
        found = found || word.text == "&lt;1234567890&gt;";
    EXPECT_TRUE(found);
}

TEST(PdfFonts, AliasIsFoundInAnyCaseAndKeepsItsResourceName) {
    MemoryDoc doc;
    // With false as the third argument the font is registered but not embedded, as the missing
    // /FontFile2 shows.
    doc.w.AddFont(kOcrFont, "myOCRA", false, 0);
    doc.w.BeginPage();
    // The alias is matched without regard to case and reuses the slot, and the resource name keeps
    // the alias's original case.
    doc.w.setFONT("MYocra", 10, 0, 0);
    doc.w.DrawText(10, 10, "A", 1);
    EXPECT_EQ(doc.w.Fonts().size(), 1u);
    const std::string bytes = doc.finish();
    EXPECT_NE(contentOf(bytes).find("/A1F2C3+myOCRA 10 Tf "), std::string::npos);
    EXPECT_EQ(bytes.find("/FontFile2"), std::string::npos);
}

TEST(PdfFonts, MissingOrMalformedFontFilesAreRecordedAndTheFileStaysValid) {
    TempDir dir;
    const std::string good = ocrFontBytes();
    std::string badDirectory = good;
    // Byte 4 is the high byte of the table count, so 0x7F there claims far more tables than the
    // file holds.
    badDirectory[4] = '\x7F'; // numTables far beyond the file
    // Keeps the 12-byte header and the first 16-byte table record, then adds a record made only of
    // 0xFF bytes.
    std::string badOffset = good.substr(0, 12 + 16) + std::string(16, '\xFF');
    const struct {
        std::string name;
        std::string bytes;
        int error;
    } cases[] = {
        {"missing.ttf", "", pdf::kErrFileNotFound},
        {"truncated.ttf", good.substr(0, good.size() / 3), pdf::kErrBadFormat},
        {"header.ttf", good.substr(0, 10), pdf::kErrBadFormat},
        {"tables.ttf", badDirectory, pdf::kErrBadFormat},
        {"offsets.ttf", badOffset, pdf::kErrBadFormat},
        {"empty.ttf", "", pdf::kErrBadFormat},
    };
    for (const auto& c : cases) {
        const std::string path = dir.folder() + c.name;
        // The missing case writes nothing; the empty case writes an empty file, which counts as a
        // bad format and not as not found.
        if (c.error != pdf::kErrFileNotFound) dir.write(c.name, c.bytes);
        MemoryDoc doc;
        // On failure AddFont returns an empty string and records the path at the end of the
        // description.
        EXPECT_EQ(doc.w.AddFont(path, "myOCRA", true, 0), "") << c.name;
        EXPECT_EQ(doc.w.ErrNumber(), c.error) << c.name;
        EXPECT_EQ(doc.w.ErrSource(), "Lumen.AddFont");
        EXPECT_TRUE(doc.w.ErrDescription().ends_with(" - " + path));
        doc.w.BeginPage();
        doc.w.setFONT("myOCRA", 10, 0, 0);
        doc.w.DrawText(10, 10, "still printed", 1);
        const std::string bytes = doc.finish();
        // The alias still produces a font, written with the Arial base font, so the text is
        // printed and qpdf accepts the file.
        EXPECT_NE(bytes.find("/Name /A1F2C3+myOCRA /BaseFont /Arial "), std::string::npos);
        const auto check = qpdfCheck(dir, bytes);
        EXPECT_EQ(check.status, 0) << c.name << check.output;
    }
}

} // namespace
} // namespace tuk::test
