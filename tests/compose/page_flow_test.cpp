/*
 * Unit checks of the page-flow helpers and of LetterNotes. splitRows spreads rows over pages of
 * given capacities, and rowsFitting counts rows between a start and a bottom. pageLabel numbers
 * pages and marks that more follow, and breakToWidth wraps text, measured with a real pdfWRITER.
 * LetterNotes gathers notes for the document last begun and renders them as run-log lines and a
 * status suffix.
 */
#include "compose/letter_notes.h"
#include "compose/page_flow.h"
#include "pdf/writer.h"

#include <gtest/gtest.h>

namespace tuk {
namespace {

TEST(PageFlow, RowsSplitOverPagesLeaveTheClosingPageAtLeastOneRow) {
    struct Case {
        int rows;
        std::vector<int> pages; // first page 10 rows (5 with the closing), further pages 20 (15)
    } cases[] = {
        {0, {0}}, {5, {5}}, {6, {5, 1}}, {9, {8, 1}}, {12, {10, 2}}, {30, {10, 19, 1}}, {45, {10, 20, 15}},
    };
    // E.g. 9 rows would all fit the first page but leave the closing page none, so 8 and 1; 30
    // rows give 10, then 19 so that 1 is left for the closing page.
    for (const Case& c : cases)
        EXPECT_EQ(splitRows(c.rows, 10, 5, 20, 15), c.pages) << c.rows << " rows";
}

TEST(PageFlow, RowsFittingCountRowsAboveTheBottom) {
    // (208 − 160) / 4.1 = 11.7 rows, counted down to 11; a start at the bottom or a zero step
    // gives 0.
    EXPECT_EQ(rowsFitting(160, 4.1f, 208), 11);
    EXPECT_EQ(rowsFitting(121, 2.75f, 170), 17);
    EXPECT_EQ(rowsFitting(121, 2.75f, 121), 0);
    EXPECT_EQ(rowsFitting(121, 0, 170), 0);
}

TEST(PageFlow, PageLabelsSayWhenMoreFollow) {
    EXPECT_EQ(pageLabel(1, 3), "pagina 1/3 ...segue");
    EXPECT_EQ(pageLabel(3, 3), "pagina 3/3");
}

TEST(PageFlow, LongTextBreaksBetweenWordsAndLongWordsBetweenCharacters) {
    pdf::pdfWRITER w;
    w.SetScale(2);
    w.setFONT("Courier", 10, 0, 0);          // 2.1167 mm a character
    const double width = 13 * 2.1167 * 0.75; // 13 characters when condensed to the least
    EXPECT_EQ(breakToWidth(w, "AAAA BBBB CCCC DDDD", width),
              (std::vector<std::string>{"AAAA BBBB", "CCCC DDDD"}));
    // A word longer than the width is cut every 13 characters: 13 + 13 + 4 = 30.
    EXPECT_EQ(breakToWidth(w, std::string(30, 'X'), width),
              (std::vector<std::string>{std::string(13, 'X'), std::string(13, 'X'), std::string(4, 'X')}));
    EXPECT_EQ(breakToWidth(w, "SHORT", width), std::vector<std::string>{"SHORT"});
}

TEST(LetterNotes, ListOnlyDocumentsWithNotesAndCountThem) {
    LetterNotes notes;
    notes.note(LetterNote::AddedPage); // before any document: dropped
    notes.begin("a.pdf");
    notes.begin("b.pdf");
    notes.note(LetterNote::AddedPage);
    notes.note(LetterNote::Condensed);
    notes.begin("c.pdf");
    notes.begin("d.pdf");
    notes.note(LetterNote::FallbackGlyph);
    // Notes attach to the document last begun, so only b and d are listed; a and c, begun without
    // notes, are not.
    ASSERT_EQ(notes.documents().size(), 2u);
    EXPECT_EQ(notes.runLogLines(), "ADATTATA [b.pdf] pagina aggiunta, testo condensato\r\n"
                                   "ADATTATA [d.pdf] carattere sostitutivo\r\n");
    EXPECT_EQ(notes.statusSuffix(), " - 2 lettere adattate");
    EXPECT_EQ(LetterNotes().statusSuffix(), "");
}

} // namespace
} // namespace tuk
