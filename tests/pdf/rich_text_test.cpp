#include "tests/pdf/pdf_fixtures.h"

#include <gtest/gtest.h>
#include <map>
#include <regex>

namespace tuk::test {
namespace {

struct Shown {
    std::string font;
    double x, y; // points, page space of the content (y downward)
    std::string text;
};

std::vector<Shown> shownRuns(const std::string& content) {
    std::vector<Shown> runs;
    static const std::regex block(R"(/A1F2C3\+(\S+) \S+ Tf \r1 0 0 -1 (\S+) (\S+) Tm\r\((.*?)\) Tj\r)");
    for (std::sregex_iterator it(content.begin(), content.end(), block), end; it != end; ++it)
        runs.push_back({(*it)[1], std::stod((*it)[2]), std::stod((*it)[3]), (*it)[4]});
    return runs;
}

struct RichBox : MemoryDoc {
    RichBox() {
        w.BeginPage();
        w.setFONT("Times", 12, 0, 0);
        w.SetTextTag("b", "", 0, 1, 0, "", "");
        w.SetTextTag("c", "", 0, -1, 0, "White", "%0");
    }
    std::vector<Shown> draw(std::string_view text, double width = 170, int align = 0, double height = 0) {
        remainder = w.DrawTextRich(20, 100, width, height, text, align, 1);
        return shownRuns(contentOf(finish()));
    }
    std::string remainder;
};

std::vector<std::string> texts(const std::vector<Shown>& runs) {
    std::vector<std::string> out;
    for (const auto& r : runs)
        out.push_back(r.font + ":" + r.text);
    return out;
}

using Texts = std::vector<std::string>;

TEST(PdfRichText, TheLastCharacterIsNeverDrawn) {
    const std::pair<const char*, Texts> cases[] = {
        {"Abc.", {"TimesNewRoman:Abc"}},
        {"<b>Abc.</b>", {"TimesNewRoman,Bold:Abc."}},
        {"Abc..", {"TimesNewRoman:Abc."}},
        {"Oggetto: <b>Rossi</b>", {"TimesNewRoman:Oggetto: ", "TimesNewRoman,Bold:Rossi"}},
        {"x<b>y</b>", {"TimesNewRoman:x", "TimesNewRoman,Bold:y"}},
        {"  a   b  c.", {"TimesNewRoman:a ", "TimesNewRoman:b ", "TimesNewRoman:c"}},
        {"a <b>b</b> c.", {"TimesNewRoman:a ", "TimesNewRoman,Bold:b ", "TimesNewRoman:c"}},
        {"<u>a</u>.", {"TimesNewRoman:<u>a</u>"}},
    };
    for (const auto& [text, expected] : cases) {
        RichBox box;
        EXPECT_EQ(texts(box.draw(text)), expected) << text;
        EXPECT_EQ(box.remainder, "");
    }
}

TEST(PdfRichText, BaselineIndentAndLineSpacing) {
    RichBox box;
    box.w.SetBoxStyle(1.5, 10, 0, 0, 0, 0, 15, 0);
    const auto runs = box.draw("Primo\r\r\rsecondo.");
    ASSERT_EQ(runs.size(), 2u);
    // Times 12: 13.284 pt per line, 10.692 above the baseline; CRs in a row add nothing.
    EXPECT_NEAR(runs[0].y, 100 * kMm + 10.692, 1e-3);
    EXPECT_NEAR(runs[0].x, 30 * kMm, 1e-3);
    EXPECT_NEAR(runs[1].y, runs[0].y + 2.592 + 13.284 * 1.5 - 2.592, 1e-3);
    EXPECT_NEAR(runs[1].x, 30 * kMm, 1e-3);
}

TEST(PdfRichText, TagOfAnotherSizeSetsTheLineHeight) {
    RichBox box;
    box.w.SetTextTag("big", "", 24, -1, 0, "", "");
    // The plain word comes first, so the tag's level starts as a copy of the box's own.
    const auto runs = box.draw("a <big>B</big> c\rd.");
    ASSERT_EQ(runs.size(), 4u);
    // Times 24: 21.384 above the baseline and 5.184 below; the next line is Times 12 again.
    EXPECT_NEAR(runs[0].y, 100 * kMm + 21.384, 1e-3);
    EXPECT_NEAR(runs[1].y, runs[0].y, 1e-3);
    EXPECT_NEAR(runs[3].y, runs[0].y + 5.184 + 10.692, 1e-3);
}

TEST(PdfRichText, JustifiedParagraphStretchesAllButItsLastLine) {
    TempDir dir;
    RichBox box;
    std::string text;
    for (int i = 0; i < 24; ++i)
        text += "parola" + std::to_string(i) + " ";
    text += "fine..";
    box.remainder = box.w.DrawTextRich(20, 100, 80, 0, text, 64, 1);
    const std::string path = dir.write("j.pdf", box.finish());
    std::map<int, std::pair<double, double>> lines; // yMin -> xMin, xMax
    for (const auto& word : wordsOf(path)) {
        auto [it, added] = lines.try_emplace(static_cast<int>(word.yMin), word.xMin, word.xMax);
        it->second.first = std::min(it->second.first, word.xMin);
        it->second.second = std::max(it->second.second, word.xMax);
    }
    ASSERT_GE(lines.size(), 3u);
    size_t row = 0;
    for (const auto& [y, span] : lines) {
        EXPECT_NEAR(span.first, 20 * kMm, 0.5);
        if (++row < lines.size())
            EXPECT_NEAR(span.second, 100 * kMm, 0.5) << row;
        else
            EXPECT_LT(span.second, 95 * kMm);
    }
}

TEST(PdfRichText, AlignmentAndVerticalPlacement) {
    const struct {
        int align;
        double x, y;
    } cases[] = {
        {2, 20 + 100 - 1, 100},
        {4, 20 + 50 - 0.5, 100},
        {16, 20, 150 - 5},
        {32, 20, 125 - 2.5},
    };
    for (const auto& c : cases) {
        RichBox box;
        box.w.setFONT("Courier", 1 / 0.6 * kMm, 0, 0); // one character per millimetre
        const std::string text = "x.";
        const auto runs = box.draw(text, 100, c.align, 50);
        ASSERT_EQ(runs.size(), 1u) << c.align;
        EXPECT_NEAR(runs[0].x / kMm, c.x, 1e-3) << c.align;
        const double lineHeight = 1133.0 / 600, above = lineHeight - 0.5;
        // Middle centres the heights above the baselines; bottom puts the last descent on the box's bottom.
        const double expectedTop = c.align == 16 ? 150 - lineHeight : c.align == 32 ? 125 - above / 2 : 100;
        EXPECT_NEAR(runs[0].y / kMm, expectedTop + above, 1e-3) << c.align;
    }
}

TEST(PdfRichText, LongWordStaysWholeOnItsOwnLine) {
    RichBox box;
    const auto runs = box.draw("a supercalifragilistichespiralidoso b.", 20);
    EXPECT_EQ(texts(runs), (Texts{"TimesNewRoman:a", "TimesNewRoman:supercalifragilistichespiralidoso",
                                  "TimesNewRoman:b"}));
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_LT(runs[0].y, runs[1].y);
    EXPECT_LT(runs[1].y, runs[2].y);
}

TEST(PdfRichText, TextThatDoesNotFitIsReturned) {
    RichBox box;
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "<b>riga</b> numero " + std::to_string(i) + "\r";
    const auto runs = box.draw(text + ".", 170, 0, 20);
    // 20 mm hold four Times 12 lines of 4.686 mm. The fourth ended its paragraph: the rest starts one.
    EXPECT_EQ(runs.size(), 4u * 3u);
    EXPECT_EQ(box.remainder.substr(0, 4), "\x01\xFF\x01\x01");
    EXPECT_NE(box.remainder.find("\x01\x01riga\x02\x01 numero 4\r"), std::string::npos);

    RichBox tiny;
    EXPECT_EQ(tiny.draw("Nulla entra.", 170, 0, 1).size(), 0u);
    EXPECT_EQ(tiny.remainder, "Nulla entra.");
}

// The rest of a box goes on in the next one: indented when it starts a paragraph, not when it goes on with
// a paragraph cut at the bottom of the first box.
TEST(PdfRichText, TheRestIsIndentedOnlyWhereAParagraphStarts) {
    struct Case {
        const char* text;
        bool restIndented;
    } cases[] = {
        {"uno due tre quattro\rcinque sei sette otto.", true},
        {"uno due tre quattro cinque sei sette otto.", false},
    };
    for (const Case& c : cases) {
        RichBox first;
        first.w.SetBoxStyle(1, 10, 0, 0, 0, 0, 15, 0);
        // 55 mm wide and one line high: the first line, after the indent, is all that fits.
        first.draw(c.text, 55, 0, 5);
        ASSERT_FALSE(first.remainder.empty()) << c.text;
        RichBox next;
        next.w.SetBoxStyle(1, 10, 0, 0, 0, 0, 15, 0);
        const auto runs = next.draw(first.remainder, 55);
        ASSERT_FALSE(runs.empty()) << c.text;
        if (c.restIndented) {
            EXPECT_EQ(runs[0].text.substr(0, 6), "cinque");
        }
        EXPECT_NEAR(runs[0].x, (c.restIndented ? 30 : 20) * kMm, 1e-3) << c.text;
    }
}

TEST(PdfRichText, WhiteGapLineAndBackgrounds) {
    RichBox box;
    box.w.DrawTextRich(20, 100, 170, 0, "Sopra\r<c>____</c>\rsotto.", 0, 1);
    const std::string content = contentOf(box.finish());
    const auto runs = shownRuns(content);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_NEAR(runs[2].y - runs[0].y, 2 * 13.284, 1e-3);
    // Every run gets the background of its level; white text on white needs no colour switch.
    EXPECT_NE(content.find("1 1 1 rg\r56.693 "), std::string::npos);
    EXPECT_NE(content.find("\r1 g\r56.693 "), std::string::npos);
    EXPECT_NE(content.find(" re\rf*\rBT\r/A1F2C3+TimesNewRoman 12 Tf \r"), std::string::npos);
    EXPECT_NE(content.find("(____) Tj"), std::string::npos);
}

TEST(PdfRichText, TagColoursInEveryColourSpace) {
    RichBox box;
    // Underlined grey text on a CMYK background: fill operators for both, a stroke one for the line.
    box.w.SetTextTag("m", "", 0, 4, 0, "%25", "@0;100;100;0");
    box.w.DrawTextRich(20, 100, 170, 0, "<m>Avviso</m> ", 0, 1);
    const std::string content = contentOf(box.finish());
    EXPECT_NE(content.find("0 1 1 0 k\r56.693 "), std::string::npos);
    EXPECT_NE(content.find(" re\rf*\r0.75 g\rBT\r"), std::string::npos);
    EXPECT_NE(content.find("ET\rq\r0.75 G\r0.75 w \r"), std::string::npos);
}

TEST(PdfRichText, RemovedTagsAreDrawnLiterally) {
    RichBox box;
    box.w.SetTextTag("", "", 0, 0, 0, "", "");
    EXPECT_EQ(texts(box.draw("<b>x</b>.")), (Texts{"TimesNewRoman:<b>x</b>"}));
}

TEST(PdfRichText, BlankTextDrawsNothingNotEvenTheFrame) {
    RichBox box;
    EXPECT_EQ(box.w.DrawTextRich(20, 100, 50, 50, "   ", 0, 0), "");
    EXPECT_EQ(contentOf(box.finish()), "1 0 0 -1 0 842 cm \r");
}

TEST(PdfRichText, FrameWithoutHeightEnclosesTheLines) {
    RichBox box;
    box.w.DrawTextRich(20, 100, 50, 0, "uno\rdue.", 0, 0);
    // Two Times 12 lines: 2 * 13.284 pt.
    EXPECT_NE(contentOf(box.finish()).find("56.693 283.465 141.732 26.568 re\rS\r"), std::string::npos);
}

TEST(PdfRichText, UnbalancedClosingTagsStayAtTheBoxStyle) {
    RichBox box;
    EXPECT_EQ(texts(box.draw("a</b></b> <b>b</b>.")),
              (Texts{"TimesNewRoman:a", "TimesNewRoman: ", "TimesNewRoman,Bold:b"}));
}

} // namespace
} // namespace tuk::test
