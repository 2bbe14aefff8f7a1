/*
 * Tests the list operations on a Model loaded from fixtures. Ticking a row or a node spreads over
 * its whole document and no further. cercaTESTO searches rows or nodes from a saved position and
 * wraps. Cell editing takes its type and length from the row code, with key filters to match.
 * RecipientSort reorders the recipient table while documentRecipient and recipientDocument keep
 * each document linked to its row. editRowText remakes one recipient row by the same rule the
 * reader uses for the whole table.
 */
#include "common/cp1252.h"
#include "reader_fixture.h"
#include "spool/list_ops.h"
#include "spool/readers.h"

#include <gtest/gtest.h>

namespace tuk::test {
namespace {

// Loads a fixture file through the reader for the given kind and returns the filled model.
Model loaded(const char* kind, const char* fixture) {
    Model m;
    readKind(kind, readFixture(fixture), m);
    return m;
}

// A snapshot of every row's tick, in row order, for comparing a whole model at once.
std::vector<bool> ticks(const Model& m) {
    std::vector<bool> out;
    for (size_t i = 0; i < m.rowCount(); ++i)
        out.push_back(m.rowTicked(i));
    return out;
}

TEST(TickRow, SpreadsOverTheWholeDocumentOnly) {
    Model m = loaded("NE", "ne_two_docs.txt"); // rows 0-10 and 11-19
    for (size_t row : {0u, 2u, 10u}) {
        // Each row starts from a fresh copy, so the three unticks are checked independently. Any
        // row of the first document unticks rows 0 to 10 and leaves 11 to 19 ticked.
        Model c = m;
        tickRow(c, row, false);
        std::vector<bool> expected(c.rowCount(), true);
        for (size_t i = 0; i <= 10; ++i)
            expected[i] = false;
        EXPECT_EQ(ticks(c), expected) << row;
    }
}

TEST(TickNode, LeafUnticksItsDocumentAndRows) {
    Model m = loaded("DI", "di_three_docs.txt");
    const size_t doc = m.documentNodes()[2]; // ready document, rows 36-50
    // doc + 6 is a leaf under the third document; unticking it unticks the document node, all of
    // its children and its rows 36 to 50.
    tickNode(m, doc + 6, false);             // one of its invoice nodes
    // A document's child nodes follow it directly, so doc through doc + childCount covers the
    // whole subtree.
    for (size_t c = doc; c <= doc + m.node(doc).childCount; ++c)
        EXPECT_FALSE(m.node(c).tick) << c;
    for (size_t r = 36; r <= 50; ++r)
        EXPECT_FALSE(m.rowTicked(r)) << r;
    // A node of the previous document stays ticked.
    EXPECT_TRUE(m.node(m.documentNodes()[1] + 1).tick);
    tickNode(m, doc, true);
    for (size_t r = 36; r <= 50; ++r)
        EXPECT_TRUE(m.rowTicked(r)) << r;
}

TEST(Search, StartsAtRowTwoAndWraps) {
    Model m = loaded("NE", "ne_two_docs.txt");
    int position = 0;
    std::vector<size_t> found;
    for (int k = 0; k < 4; ++k) {
        // The calls alternate between a hit at row 2 and no hit, which value_or turns into 0.
        // After the miss, the search wraps back to the start.
        std::optional<size_t> hit = cercaTESTO(m, SearchIn::Rows, "rossi", position);
        found.push_back(hit.value_or(0));
    }
    EXPECT_EQ(found, (std::vector<size_t>{2, 0, 2, 0}));
    position = 0;
    // Matching ignores case, including the CP1252 accented letter.
    EXPECT_EQ(cercaTESTO(m, SearchIn::Rows, W("forlì"), position), 17u);
    EXPECT_EQ(cercaTESTO(m, SearchIn::Rows, "", position, true), 2u);
    EXPECT_EQ(cercaTESTO(m, SearchIn::Nothing, "", position), std::nullopt);
    Model di = loaded("DI", "di_three_docs.txt");
    position = 1;
    int maximum = 0;
    // Searching nodes from position 1 also reports, through maximum, the node count as the upper
    // bound.
    EXPECT_EQ(cercaTESTO(di, SearchIn::Nodes, "verdi spa", position, false, &maximum), 19u);
    EXPECT_EQ(maximum, static_cast<int>(di.nodeCount()));
}

TEST(CellEditor, RulesAndKeys) {
    struct Case {
        const char* code;
        int type, length;
    } cases[] = {{" data", 1002, 10}, {" dest", 1000, 44}, {"  loc", 1000, 35},
                 {"  cap", 1001, 5},  {" prov", 1000, 2},  {"  cod", 1001, 6},
                 {" dati", 2001, 80}, {"  des", 0, 0},     {"difB02", 0, 0}};
    for (const Case& c : cases) {
        EditRule r = editRuleFor(c.code);
        EXPECT_EQ(r.type, c.type) << c.code;
        EXPECT_EQ(r.maxLength, c.length) << c.code;
    }
    // The tip shows the type, the maximum length and a third value, which is 0 for " dest" and 5
    // for " dati".
    EXPECT_EQ(editTip(editRuleFor(" dest")), "[1000|44|0]");
    EXPECT_EQ(editTip(editRuleFor(" dati")), "[2001|80|5]");
    EditRule number = editRuleFor("  cap");
    // The number rule passes digits, '.' and backspace (8), and drops letters by returning 0.
    EXPECT_EQ(filterEditKey(number, '7'), '7');
    EXPECT_EQ(filterEditKey(number, '.'), '.');
    EXPECT_EQ(filterEditKey(number, 'a'), 0);
    EXPECT_EQ(filterEditKey(number, 8), 8);
    EditRule date = editRuleFor(" data");
    // The date rule takes '/' and ',' but refuses '.'.
    EXPECT_EQ(filterEditKey(date, '/'), '/');
    EXPECT_EQ(filterEditKey(date, ','), ',');
    EXPECT_EQ(filterEditKey(date, '.'), 0);
    EXPECT_EQ(filterEditKey(editRuleFor(" dest"), 0xE0), 0xE0);
    // The text rule passes the accented byte 0xE0 but drops tab (9).
    EXPECT_EQ(filterEditKey(editRuleFor(" dest"), 9), 0);
    EXPECT_EQ(filtraTASTO('x', kKeysLetters, ""), 'x');
    EXPECT_EQ(filtraTASTO('1', kKeysLetters, ""), 0);
    EXPECT_EQ(filtraTASTO('A', kKeysDigits, "a"), 'A');
}

TEST(RecipientSort, AlternatesStartingDescending) {
    Model m;
    for (const char* cap : {"20121", "00100", "47121"}) {
        Recipient r;
        r.postcode = cap;
        m.recipients.push_back(r);
    }
    RecipientSort sort;
    auto column3 = [&] {
        std::vector<std::string> out;
        for (const Recipient& r : m.recipients)
            out.push_back(r.postcode);
        return out;
    };
    // The first click on a column sorts it descending, and the next click ascending.
    sort.click(m, 3);
    EXPECT_EQ(column3(), (std::vector<std::string>{"47121", "20121", "00100"}));
    sort.click(m, 3);
    EXPECT_EQ(column3(), (std::vector<std::string>{"00100", "20121", "47121"}));
    // The direction flips on every click whatever the column, so the third click is descending
    // again.
    sort.click(m, 1); // any column flips the direction
    EXPECT_TRUE(sort.descending());
}

TEST(RecipientSort, EachDocumentKeepsItsRecipientRow) {
    Model m;
    for (const char* name : {"BIANCHI", "VERDI", "ANDREA"}) {
        Recipient r;
        r.name = name;
        m.recipients.push_back(r);
    }
    RecipientSort sort;
    // A descending sort by name puts VERDI first, while documentRecipient still answers by
    // document index.
    sort.click(m, 1);
    EXPECT_EQ(m.recipients[0].name, "VERDI");
    EXPECT_EQ(m.documentRecipient(0)->name, "BIANCHI");
    EXPECT_EQ(m.documentRecipient(2)->name, "ANDREA");
    // An index past the last document gives nullptr.
    EXPECT_EQ(m.documentRecipient(3), nullptr);
    // And back: the document each table row was made for.
    EXPECT_EQ(m.recipientDocument(0), 1u); // VERDI
    EXPECT_EQ(m.recipientDocument(1), 0u); // BIANCHI
    EXPECT_EQ(m.recipientDocument(2), 2u); // ANDREA
    // Clearing the recipients drops every document link as well.
    m.clearRecipients();
    EXPECT_EQ(m.documentRecipient(0), nullptr);
}

// An edit remakes its document's recipient row exactly as the reader makes the whole table from the rows.
TEST(EditRowText, RemakesTheDocumentsRecipientRowByTheReadersRule) {
    Model m = loaded("PR", "pr_two_docs.txt");
    // Sorting first makes the table order differ from document order, so the check below must go
    // through documentRecipient.
    RecipientSort().click(m, 1);
    const std::vector<Recipient> before = m.recipients;
    size_t row = m.rowCount();
    // The loop walks backwards with r-- > 0, which is safe for unsigned, and stops at the last "
    // loc" row, the one belonging to the last document.
    for (size_t r = m.rowCount(); r-- > 0 && row == m.rowCount();)
        if (m.rowId(r) == "  loc") row = r;
    ASSERT_LT(row, m.rowCount());
    // Writing the same text back counts as no edit, so edited() stays false.
    EXPECT_FALSE(editRowText(m, row, std::string(m.rowText(row)), W_rowToAnaPR)); // the same text: no edit
    EXPECT_FALSE(m.edited());
    EXPECT_TRUE(editRowText(m, row, "NUOVA LOCALITA", W_rowToAnaPR));
    EXPECT_TRUE(m.edited());
    // A fresh model rebuilt from the edited rows, then read by the whole-table reader, gives the
    // reference table.
    Model whole;
    for (size_t r = 0; r < m.rowCount(); ++r)
        whole.addRow(m.rowCode(r), m.rowText(r), m.rowDocument(r));
    W_spoolToAnaPR(whole);
    const Recipient& last = *m.documentRecipient(whole.recipients.size() - 1);
    EXPECT_EQ(last, whole.recipients.back());
    // By the reader's rule, the "  loc" row's text lands in postcode.
    EXPECT_EQ(last.postcode, "NUOVA LOCALITA");
    int changed = 0;
    for (size_t i = 0; i < before.size(); ++i)
        changed += m.recipients[i] != before[i];
    EXPECT_EQ(changed, 1);
}

} // namespace
} // namespace tuk::test
