/*
 * Drives the PDF writer through MemoryDoc: each test opens a page, picks a font with setFONT and
 * draws with DrawText. It then inspects the page content stream, the position GetX reports, or the
 * words a text reader finds in the written file. The last test checks ParseColor alone; its
 * internal form prefixes RGB with #, grey with % and CMYK with @.
 */
#include "common/cp1252.h"
#include "tests/pdf/pdf_fixtures.h"

#include <gtest/gtest.h>

namespace tuk::test {
namespace {

TEST(PdfText, DrawTextBlockOfTheLetters) {
    MemoryDoc doc;
    doc.w.BeginPage();
    doc.w.setFONT("Arial", 10, 0, 0);
    // The millimetre position 20, 50 reaches the Tm operator in points: 20 mm gives 56.693 and 50
    // mm gives 141.732.
    doc.w.DrawText(20, 50, "Spett.le", 1);
    EXPECT_EQ(contentOf(doc.finish()), "1 0 0 -1 0 842 cm \r0 0 0 rg\rBT\r/A1F2C3+Arial 10 Tf \r"
                                       "1 0 0 -1 56.693 141.732 Tm\r(Spett.le) Tj\rET\r1 1 1 rg\r");
}

TEST(PdfText, AlignmentIsTakenFromTheLowThreeBits) {
    // Only align & 7 matters, so 10 acts as 2. With text 20 mm wide drawn at x = 100, 2 starts at
    // 80 so the text ends at 100, 4 starts at 90 so it is centred on 100, and 1, 3, 5, 6 and 7
    // start at 100.
    const struct {
        int align;
        double startMm;
    } cases[] = {{1, 100}, {2, 100 - 20}, {3, 100}, {4, 100 - 10},
                 {5, 100}, {6, 100},      {7, 100}, {10, 100 - 20}};
    for (const auto& c : cases) {
        MemoryDoc doc;
        doc.w.BeginPage();
        doc.w.setFONT("Courier", 1000 * 20 / 600.0 / 3 * kMm, 0, 0); // "abc" is 20 mm wide
        doc.w.DrawText(100, 50, "abc", c.align);
        // GetX is left at the end of the drawn text, its start plus the 20 mm width.
        EXPECT_NEAR(doc.w.GetX(), c.startMm + 20, 1e-4) << c.align;
        EXPECT_NE(contentOf(doc.finish()).find("1 0 0 -1 " + pdf::pdfWRITER::NumText(c.startMm * kMm) + " "),
                  std::string::npos)
            << c.align;
    }
}

TEST(PdfText, ReadersFindTheTextWhereItWasDrawn) {
    TempDir dir;
    MemoryDoc doc;
    doc.w.BeginPage();
    doc.w.setFONT("Times", 12, 0, 0);
    doc.w.DrawText(20, 50, "Milano", 1);
    doc.w.setFONT("Arial", 10, 1, 0);
    // Alignment 2 puts the right edge at 190 mm, and 4 centres the next word on 105 mm, as the
    // xMax and midpoint checks below confirm.
    doc.w.DrawText(190, 80, "Totale", 2);
    doc.w.setFONT("Courier", 10, 0, 0);
    doc.w.DrawText(105, 100, W("Città"), 4);
    const std::string path = dir.write("t.pdf", doc.finish());
    const auto words = wordsOf(path);
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0].text, "Milano");
    EXPECT_NEAR(words[0].xMin, 20 * kMm, 0.5);
    EXPECT_EQ(words[1].text, "Totale");
    EXPECT_NEAR(words[1].xMax, 190 * kMm, 0.5);
    EXPECT_EQ(words[2].text, "Città");
    EXPECT_NEAR((words[2].xMin + words[2].xMax) / 2, 105 * kMm, 0.5);
    // The baseline lies between the word's top and bottom, nearer the bottom.
    EXPECT_GT(50 * kMm, words[0].yMin);
    EXPECT_LT(50 * kMm, words[0].yMax);
}

TEST(PdfText, DecorationsAreLinesAroundTheBaseline) {
    MemoryDoc doc(false);
    doc.w.BeginPage();
    doc.w.setFONT("Courier", 16, 4 | 8 | 16, 0);
    // Three style bits give three stroked lines after ET, each 19.2 long, the advance of "ab" in
    // Courier at 16 (2 × 0.6 × 16), at its own offset from the translated baseline.
    doc.w.DrawText(10, 100, "ab", 1);
    EXPECT_NE(contentOf(doc.finish())
                  .find("ET\rq\r1 w \r1 0 0 1 10 100 cm\r0 2 m 19.2 2 l S\r"
                        "0 -12.8 m 19.2 -12.8 l S\r0 -4.8 m 19.2 -4.8 l S\rQ\r1 1 1 rg\r"),
              std::string::npos);
}

TEST(PdfText, TextWithoutAFontUsesArial) {
    TempDir dir;
    MemoryDoc doc;
    doc.w.BeginPage();
    // No setFONT call comes first, so the writer uses Arial at size 10.
    doc.w.DrawText(10, 10, "x", 1);
    const std::string bytes = doc.finish();
    EXPECT_NE(bytes.find("/A1F2C3+Arial 10 Tf "), std::string::npos);
    EXPECT_EQ(qpdfCheck(dir, bytes).status, 0);
}

TEST(PdfText, ParseColorForms) {
    // The forms are: a decimal integer with red in the low byte, -1 as black, #RRGGBB, %n grey
    // where 100 is black, @ with four CMYK percentages (comma as decimal point) or three 0–255
    // values turned into RGB, and colour names, capitalised or not, with spaces and text after |
    // dropped. An unknown name gives an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"255", "#1 0 0"},
        {"-1", "#0 0 0"},
        {"16711680", "#0 0 1"},
        {"#800000", "#0.502 0 0"},
        {"%0", "%1"},
        {"%100", "%0"},
        {"%25", "%0.75"},
        {"@0;100;100;0", "@0 1 1 0"},
        {"@12,5;0;0;50", "@0.125 0 0 0.5"},
        {"@255;128;0", "#1 0.502 0"},
        {"White", "#1 1 1"},
        {" lightgreen |pattern", "#0.565 0.933 0.565"},
        {"Magenta", "#1 0 1"},
        {"NoSuchColour", ""},
    };
    for (const auto& [colourText, internal] : cases)
        EXPECT_EQ(pdf::pdfWRITER::ParseColor(colourText), internal) << colourText;
}

} // namespace
} // namespace tuk::test
