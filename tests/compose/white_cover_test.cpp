#include "compose/run_frame.h"
#include "pdf/writer.h"
#include "support/temp_dir.h"
#include "white_cover.h"

#include <gtest/gtest.h>

namespace tuk::test {
namespace {

// A line of text and, after it, a rich box whose white run background lies over it or beside it.
std::string letterWithWhiteBox(const TempDir& dir, double boxY) {
    const std::string file = dir.folder() + "white.pdf";
    pdf::pdfWRITER w;
    setupWriter(w, "test");
    w.BeginDoc(file);
    w.BeginPage();
    w.setFONT("Times New Roman", 12);
    w.DrawText(20, 100, "HIDDEN", 1);
    w.SetTextTag("c", "Times New Roman", 12, -1, 0, "Black", "White");
    w.SetBoxStyle(1, 0, 0, 0, 0, 0, 15, 0);
    w.DrawTextRich(20, boxY, 100, 20, "<c>COVER COVER COVER</c>", 1, 1);
    w.EndPage();
    EXPECT_TRUE(w.EndDoc());
    return file;
}

TEST(WhiteCover, FindsTextPaintedOverByALaterWhiteBackgroundOnly) {
    TempDir dir;
    const std::vector<CoveredGlyph> covered = glyphsUnderWhite(letterWithWhiteBox(dir, 96));
    ASSERT_FALSE(covered.empty());
    EXPECT_EQ(covered[0].page, 1);
    EXPECT_EQ(covered[0].text, "H");
    EXPECT_NEAR(covered[0].left, 20, 0.5);
    // The box's own text lies on its background and is not covered; a box below the line covers nothing.
    for (const CoveredGlyph& g : covered)
        EXPECT_NE(g.text, "C");
    EXPECT_TRUE(glyphsUnderWhite(letterWithWhiteBox(dir, 110)).empty());
}

} // namespace
} // namespace tuk::test
