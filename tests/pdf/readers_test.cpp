/*
 * Builds a page like a real letter, with a letterhead picture, bold address, a rule, a frame, a
 * justified rich-text box with tags and the OCR font, and checks it with external tools. qpdf must
 * find no faults, pdftoppm and mutool must render it without messages, pdfinfo must report an A4
 * page in points, and pdftotext must place a word where the writer put it.
 */
#include "common/cp1252.h"
#include "tests/pdf/pdf_fixtures.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <regex>

namespace tuk::test {
namespace {

// A page like the letters: letterhead, address block, lines, a frame, a justified rich-text box, the OCR
// font.
std::string letterPage(const TempDir& dir) {
    // 800 by 112 pixels has the same 7.14 ratio as the 200 by 28 mm box it is drawn in.
    const std::string head = dir.write("head.jpg", makeJpeg(800, 112));
    MemoryDoc doc;
    doc.w.SetCompression(2, 2, 2);
    doc.w.SetMargins(0, 0, 0, 0, true);
    doc.w.AddFont(std::string(TUK_DATA_DIR) + "/__font/brixOCRB.ttf", "myOCRA", true, 0);
    doc.w.BeginPage();
    doc.w.DrawImage(head, 5, 5, 200, 28, 1, "", false);
    doc.w.setFONT("Times", 11, 0, 0);
    doc.w.DrawText(120, 50, "Spett.le", 1);
    doc.w.setFONT("Times", 11, 1, 0);
    doc.w.DrawText(120, 55, "ROSSI MARIO S.R.L.", 1);
    doc.w.DrawLine(25, 70, 180, 70, 0);
    doc.w.DrawRect(20, 250, 170, 28, 0, 255, 0);
    doc.w.SetTextTag("b", "", 0, 1, 0, "", "");
    doc.w.SetTextTag("r", "", 0, -1, 0, "Red", "");
    doc.w.SetTextTag("g", "", 0, 4, 0, "", "LightYellow");
    doc.w.setFONT("Times", 12, 0, 0);
    doc.w.SetBoxStyle(1.2, 10, 2, 2, 2, 2, 255, 3);
    // The text ends in "..": rich text never draws its last character, so only one full stop
    // appears.
    doc.w.DrawTextRich(
        20, 80, 170, 0,
        W("Con la presente <b>La invitiamo</b> a una negoziazione assistita, ai sensi di legge, "
          "per la somma di <r>€ 1.234,56</r> dovuta per le fatture indicate. <g>Il termine</g> "
          "è di quindici giorni dal ricevimento della presente; decorso inutilmente, "
          "procederemo senza ulteriore avviso.\rDistinti saluti.."),
        64, 0);
    doc.w.setFONT("myOCRA", 11, 0, 0);
    doc.w.DrawText(25, 265, "<000001234567>  12345678<", 1);
    // Checked before finish, so errors raised while drawing are reported here.
    EXPECT_EQ(doc.w.ErrNumber(), 0) << doc.w.ErrDescription();
    return doc.finish();
}

TEST(PdfReaders, LetterPageRendersInPopplerAndMupdf) {
    TempDir dir;
    const std::string path = dir.write("letter.pdf", letterPage(dir));
    const auto check = runTool("qpdf --check '" + path + "'");
    EXPECT_EQ(check.status, 0) << check.output;

    // pdftoppm writes page-1.png under the given prefix; empty output means no warnings.
    const auto poppler = runTool("pdftoppm -r 60 -png '" + path + "' '" + dir.folder() + "page'");
    EXPECT_EQ(poppler.status, 0);
    EXPECT_EQ(poppler.output, "");
    const auto mupdf = runTool("mutool draw -q -r 60 -o '" + dir.folder() + "mu.png' '" + path + "'");
    EXPECT_EQ(mupdf.status, 0);
    // The one warning allowed from mutool, about ICC support, is removed before the output is
    // compared.
    EXPECT_EQ(std::regex_replace(mupdf.output, std::regex("warning: ICC support is not available\n"), ""),
              "");
    const auto info = runTool("pdfinfo '" + path + "'");
    EXPECT_TRUE(std::regex_search(info.output, std::regex("Page size: +596 x 842 pts"))) << info.output;

    bool found = false;
    for (const auto& word : wordsOf(path))
        found = found || (word.text == "ROSSI" && std::abs(word.xMin - 120 * kMm) < 0.5);
    EXPECT_TRUE(found);

    // TUK_KEEP_RENDER=folder keeps the rendered page for a look.
    if (const char* keep = std::getenv("TUK_KEEP_RENDER"))
        runTool("cp '" + path + "' '" + dir.folder() + "page-1.png' '" + keep + "/'");
}

} // namespace
} // namespace tuk::test
