/*
 * Checks the content streams and page dictionaries the writer produces for page frames, margins,
 * lines, rectangles, rotations, nested drawing spaces, paper sizes, page views and page order.
 * Each test builds a MemoryDoc, drives its writer w through BeginPage and the drawing calls, then
 * compares contentOf(finish()) byte for byte or searches the finished bytes. Every page stream
 * opens with a matrix that flips y, so coordinates grow down from the top edge. With the default
 * MemoryDoc, inputs are multiplied by 2.8346, the points in a millimetre.
 */
#include "tests/pdf/pdf_fixtures.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace tuk::test {
namespace {

TEST(PdfGeometry, SetUpLineWithMarginsAndClipping) {
    MemoryDoc doc;
    // The first margin pair, 10, moves the origin 28.346 across and narrows the clip to 596 less
    // 56.693. The second pair, 15, puts the origin at 842 less 42.52 and cuts the clip height by
    // 85.039.
    doc.w.SetMargins(10, 10, 15, 15, true);
    doc.w.BeginPage();
    const std::string bytes = doc.finish();
    EXPECT_EQ(contentOf(bytes), "1 0 0 -1 28.346 799.48 cm \r0 0 539.307 756.961 re W n\r");
}

// Margins set after a line was drawn still land ahead of it: the frame comes first in the stream
// and the line is drawn from the new origin.
TEST(PdfGeometry, MarginsChangedOnAnOpenPageSetItsFrame) {
    MemoryDoc doc;
    doc.w.BeginPage();
    doc.w.DrawLine(0, 0, 10, 10, 0);
    doc.w.SetMargins(10, 10, 15, 15, true);
    const std::string bytes = doc.finish();
    EXPECT_EQ(contentOf(bytes),
              "1 0 0 -1 28.346 799.48 cm \r0 0 539.307 756.961 re W n\r0 0 m 28.346 28.346 l\rS\r");
}

// Each case puts one bad value in a different argument: positive infinity, negative infinity, NaN,
// and 1e300, which is finite yet still reported as an overflow.
TEST(PdfGeometry, NumbersThatAreNotFiniteAreWrittenAsZeroAndReported) {
    const double inf = std::numeric_limits<double>::infinity();
    const double cases[][4] = {{inf, 1, 2, 3}, {1, -inf, 2, 3}, {1, 2, std::nan(""), 3}, {1, 2, 3, 1e300}};
    for (const auto& c : cases) {
        MemoryDoc doc;
        doc.w.BeginPage();
        doc.w.DrawLine(c[0], c[1], c[2], c[3], 0);
        doc.w.EndPage();
        EXPECT_EQ(doc.w.ErrNumber(), pdf::kErrOverflow);
        const std::string content = contentOf(doc.finish());
        EXPECT_EQ(content.find("inf"), std::string::npos) << content;
        EXPECT_EQ(content.find("nan"), std::string::npos) << content;
        // The bad value is written as zero, so the move operator still appears and no inf or nan
        // text reaches the stream.
        EXPECT_NE(content.find(" m "), std::string::npos) << content;
    }
    // A plain finite call sets no error, so the overflow code above comes from the bad values.
    MemoryDoc fine;
    fine.w.DrawLine(1, 2, 3, 4, 0);
    fine.finish();
    EXPECT_EQ(fine.w.ErrNumber(), 0);
}

TEST(PdfGeometry, PaperSizesAndUserSize) {
    const struct {
        int code;
        const char* box;
    } cases[] = {{0, "[0 0 596 842]"},
                 {1, "[0 0 842 596]"},
                 {8, "[0 0 612 792]"},
                 {-8, "[0 0 2384 3371]"},
                 {99, "[0 0 596 842]"}};
    // Code 1 gives the box of code 0 turned sideways, and the unknown code 99 falls back to the
    // box of code 0; each box is written as media, crop and bleed box.
    for (const auto& c : cases) {
        MemoryDoc doc;
        doc.w.SetPaperSize(c.code, 0, 0);
        const std::string bytes = doc.finish();
        EXPECT_NE(
            bytes.find(std::string("/MediaBox ") + c.box + "\r/CropBox " + c.box + "\r/BleedBox " + c.box),
            std::string::npos)
            << c.code;
    }
    MemoryDoc doc;
    // Code 255 takes the given width and height, 100 and 50, scaled to 283.465 and 141.732.
    doc.w.SetPaperSize(255, 100, 50);
    EXPECT_NE(doc.finish().find("/MediaBox [0 0 283.465 141.732]"), std::string::npos);
}

TEST(PdfGeometry, LinesAndRectanglesOfTheLetters) {
    MemoryDoc doc;
    doc.w.BeginPage();
    doc.w.DrawLine(25, 206, 180, 206, 0);
    // Mask 255 strokes the whole rectangle with re S; style 5 fills it with the even-odd rule f*;
    // style 4|128 writes W B*, clipping as well as filling and stroking.
    doc.w.DrawRect(20, 250, 170, 28, 0, 255, 0);
    doc.w.DrawRect(0, 0, 10, 10, 5, 15, 0);
    doc.w.DrawRect(0, 0, 10, 10, 4 | 128, 15, 0);
    // X is 0 after the last rectangle at x 0, even though the line ended at x 180.
    EXPECT_EQ(doc.w.GetX(), 0);
    EXPECT_EQ(contentOf(doc.finish()), "1 0 0 -1 0 842 cm \r70.866 583.937 m 510.236 583.937 l\rS\r"
                                       "56.693 708.661 481.89 79.37 re\rS\r"
                                       "0 0 28.346 28.346 re\rf*\r"
                                       "0 0 28.346 28.346 re\rW B*\r");
}

TEST(PdfGeometry, PartialBordersAreSeparateStrokes) {
    // With false, numbers come out unscaled.
    MemoryDoc doc(false);
    doc.w.BeginPage();
    // Mask 5 draws only two edges, the top from (10,20) to (110,20) and the left from (10,70) to
    // (10,20), each a path with its own S.
    doc.w.DrawRect(10, 20, 100, 50, 0, 5, 0);
    EXPECT_EQ(contentOf(doc.finish()), "1 0 0 -1 0 842 cm \r10 20 m 110 20 l S\r10 70 m 10 20 l S\r");
}

TEST(PdfGeometry, RoundedCornersAreLimitedToHalfTheHeight) {
    MemoryDoc doc(false);
    doc.w.BeginPage();
    // A radius of 50 on a rectangle 20 high is cut to 10; each corner's control points sit 5.5,
    // that is 0.55 of the radius, from the corner, as in 95.5 0 100 4.5 reaching 100 10.
    doc.w.DrawRect(0, 0, 100, 20, 0, 255, 50);
    // Ray 10, k 5.5.
    EXPECT_EQ(contentOf(doc.finish()),
              "1 0 0 -1 0 842 cm \r10 0 m\r90 0 l\r95.5 0 100 4.5 100 10 c\r100 10 l\r"
              "100 15.5 95.5 20 90 20 c\r10 20 l\r4.5 20 0 15.5 0 10 c\r0 10 l\r"
              "0 4.5 4.5 0 10 0 c\rS\r");
}

TEST(PdfGeometry, AxisRotationSkipsWholeTurns) {
    // 360 and -720 write nothing, and neither does 0.4; for 0.6 the sine term, about 0.0105,
    // prints as 0.01; 90 swaps the axes.
    const std::pair<double, const char*> cases[] = {
        {360, ""}, {0.4, ""}, {0.6, "1 -0.01 0.01 1 0 0 cm\r"}, {90, "0 -1 1 0 0 0 cm\r"}, {-720, ""}};
    for (const auto& [angle, line] : cases) {
        MemoryDoc doc;
        doc.w.BeginPage();
        doc.w.AxisRotation(angle);
        EXPECT_EQ(contentOf(doc.finish()), std::string("1 0 0 -1 0 842 cm \r") + line) << angle;
    }
}

TEST(PdfGeometry, SpacePatternOfTheSlip) {
    MemoryDoc doc;
    doc.w.BeginPage();
    doc.w.setFONT("Courier", 10, 0, 0);
    // The space opens with q and a translation of 10 and 20, written as 28.346 and 56.693 at scale
    // 1; the rotation and the text follow inside it.
    doc.w.BeginSpace(10, 20, 1, 1, 0);
    doc.w.AxisRotation(90);
    doc.w.DrawText(0, 0, "A", 1);
    // After Q the stroke colour, fill colour and line width are written again, as Q drops any
    // state set inside the space.
    doc.w.EndSpace();
    EXPECT_EQ(contentOf(doc.finish()),
              "1 0 0 -1 0 842 cm \rq\r1 0 0 1 28.346 56.693 cm\r0 -1 1 0 0 0 cm\r"
              "0 0 0 rg\rBT\r/A1F2C3+CourierNew 10 Tf \r1 0 0 -1 0 0 Tm\r(A) Tj\rET\r"
              "1 1 1 rg\rQ\r0 0 0 RG\r1 1 1 rg\r0 w\r");
}

TEST(PdfGeometry, NestedSpacesRestoreTheOuterState) {
    MemoryDoc doc;
    doc.w.BeginPage();
    doc.w.setFONT("Arial", 12, 1, 0);
    doc.w.SetXY(7, 8);
    doc.w.BeginSpace(10, 10, 2, 2, 0);
    doc.w.setFONT("Times", 9, 0, 0);
    // The outer space already doubles the scale in its matrix, so the inner offset of 5 is written
    // as 14.173, not doubled again.
    doc.w.BeginSpace(5, 5);
    doc.w.SetXY(1, 1);
    doc.w.EndSpace();
    // CurrentFontSlot counts from 1. Closing the inner space keeps the font chosen before it and
    // returns the position to the outer space's origin, undoing SetXY(1, 1).
    EXPECT_EQ(doc.w.Fonts()[static_cast<size_t>(doc.w.CurrentFontSlot()) - 1].key, "TIMESNEWROMAN");
    EXPECT_NEAR(doc.w.GetX(), 0, 1e-9);
    // Closing the outer space restores the position 7, 8 and the bold Arial chosen before it.
    doc.w.EndSpace();
    EXPECT_NEAR(doc.w.GetX(), 7, 1e-5);
    EXPECT_NEAR(doc.w.GetY(), 8, 1e-5);
    EXPECT_EQ(doc.w.Fonts()[static_cast<size_t>(doc.w.CurrentFontSlot()) - 1].key, "ARIAL,BOLD");
    const std::string content = contentOf(doc.finish());
    EXPECT_NE(content.find("q\r2 0 0 2 28.346 28.346 cm\rq\r1 0 0 1 14.173 14.173 cm\rQ\r"),
              std::string::npos);
}

TEST(PdfGeometry, PageViewRotatesLaterPagesOrOnlyTheOpenOne) {
    MemoryDoc doc;
    // View 1, set before any page, gives /Rotate 270 to both pages that follow; view 2, set with
    // the second page open, yields a /Rotate 180.
    doc.w.SetPageView(1);
    doc.w.BeginPage();
    doc.w.BeginPage();
    doc.w.SetPageView(2);
    doc.w.BeginPage();
    const std::string bytes = doc.finish();
    const size_t first = bytes.find("/Rotate 270\r");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(bytes.find("/Rotate 270\r", first + 1), std::string::npos);
    EXPECT_NE(bytes.find("/Rotate 180\r"), std::string::npos);
}

TEST(PdfGeometry, DrawingWithoutAPageAddsNothing) {
    MemoryDoc doc;
    // With no open page the line is not written, but it still moves the current position to its
    // end, y 6.
    doc.w.DrawLine(0, 0, 5, 6, 0);
    EXPECT_NEAR(doc.w.GetY(), 6, 1e-5);
    doc.w.BeginPage();
    EXPECT_EQ(contentOf(doc.finish()), "1 0 0 -1 0 842 cm \r");
}

TEST(PdfGeometry, InsertedPageComesFirstInThePageTree) {
    MemoryDoc doc;
    doc.w.BeginPage();
    int number = 1;
    // BeginPage with a number returns that number and places the new page before the one already
    // closed.
    EXPECT_EQ(doc.w.BeginPage(number), 1);
    const std::string bytes = doc.finish();
    // The first page closed gets objects 4/5, the inserted one 6/7 and stands first.
    EXPECT_NE(bytes.find("/Count 2\r/Kids [6 0 R 4 0 R ] "), std::string::npos);
}

} // namespace
} // namespace tuk::test
