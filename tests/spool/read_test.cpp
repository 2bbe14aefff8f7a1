// Every reader against hand-checked fixtures, record by record, plus the rules the fixtures single out.

#include "common/cp1252.h"
#include "common/text.h"
#include "reader_fixture.h"
#include "spool/diffide_tree.h"
#include "spool/readers.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace tuk::test {
namespace {

// One case: a reader kind as readKind accepts it, the spool fixture to load, and the dump fixture
// that the loaded model's records must equal.
struct FixtureCase {
    const char* kind;
    const char* spool;
    const char* dump;
};

class ReaderFixture : public ::testing::TestWithParam<FixtureCase> {};

// readKind also builds the DI tree on kToday, and modelRecords leaves out STATUS and MODE lines,
// so the comparison covers only rows, records, nodes and meta.
TEST_P(ReaderFixture, GivesTheCheckedModel) {
    const FixtureCase& c = GetParam();
    Model model;
    readKind(c.kind, readFixture(c.spool), model);
    EXPECT_EQ(modelRecords(model), readFixture(c.dump));
}

// The padded and the trimmed DI spool share one dump, so trimming the spool's lines must not
// change any record the reader makes.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, ReaderFixture,
    ::testing::Values(FixtureCase{"DI", "di_three_docs.txt", "di_three_docs.dump"},
                      FixtureCase{"DI", "di_three_docs_trimmed.txt", "di_three_docs.dump"},
                      FixtureCase{"DI", "di_orphan_page.txt", "di_orphan_page.dump"},
                      FixtureCase{"NE", "ne_two_docs.txt", "ne_two_docs.dump"},
                      FixtureCase{"PR", "pr_two_docs.txt", "pr_two_docs.dump"},
                      FixtureCase{"SA", "sa_two_docs.txt", "sa_two_docs.dump"},
                      FixtureCase{"PS", "ps_one_doc.txt", "ps_one_doc.dump"},
                      FixtureCase{"SA_ASC", "sa_asc_one_doc.txt", "sa_asc_one_doc.dump"},
                      FixtureCase{"PS_ASC", "ps_asc_two_docs.txt", "ps_asc_two_docs.dump"}));

// As these cases show, toMATRIX turns each run of blanks, the leading one included, into one "§".
// rifaiDATA drops leading blanks and zero-pads a one-character day or month between "." or "/"
// separators, so "1/2/2023" becomes "01/02/2023". Text without those separators comes back
// unchanged.
TEST(DiffideReader, ToMatrixAndRifaiData) {
    EXPECT_EQ(toMATRIX(""), "");
    EXPECT_EQ(toMATRIX("  12345   2022  1,00"), W("§12345§2022§1,00"));
    EXPECT_EQ(rifaiDATA("      9.05.23"), "09.05.23");
    EXPECT_EQ(rifaiDATA("1/2/2023"), "01/02/2023");
    EXPECT_EQ(rifaiDATA("1-2"), "1-2");
    EXPECT_EQ(rifaiDATA("senza data"), "senza data");
    EXPECT_EQ(rifaiDATA("a.5.23"), "a.05.23");
}

TEST(DiffideReader, InvoiceRowsNeedSeventyOneColumnsAndANumber) {
    auto invoice = [](std::string head) {
        // Pads the head so that the row ends at column 71 with an 8-character amount. A head of 18
        // characters gets 71 - 18 - 8 = 45 blanks.
        std::string row = head + std::string(71 - head.size() - 8, ' ') + "1.000,00";
        return row;
    };
    // The header opens a DI document; a taken invoice line shows up as the ninth row with code
    // difI01.
    std::string header =
        "PRINT2K-SLR50NNAN" + std::string(62, ' ') + "1\r\nN\r\nS\r\nT\r\n9.05.23\r\nRif. 1\r\nA\r\n";
    struct Case {
        std::string line;
        // The taken cases are the 71-column row, including one with a trailing blank. The refused
        // ones are a row one column short, a row one column long with a non-blank, and a row with
        // a non-numeric document number.
        bool taken;
    } cases[] = {{invoice("  12345       2022"), true},
                 {invoice("  12345       2022") + " ", true}, // trailing blanks are removed first
                 {invoice("  12345       2022").substr(1), false},
                 {invoice("  12345       2022") + "X", false},
                 {invoice("  ABCDE       2022"), false}};
    for (const Case& c : cases) {
        Model m;
        readDI(header + c.line + "\r\n", {}, m);
        bool taken = m.rowCount() == 9 && m.rowCode(8) == RowCode::difI01;
        EXPECT_EQ(taken, c.taken) << c.line;
    }
}

// A document with a start row, seven section rows, one invoice row whose due date varies, and an
// end row. With kToday at 15/05/2023, end-of-May and June dates put node 0 on hold and leave row 0
// unticked, while April and earlier count as ready. The impossible 31/02/23 is also ready and
// yields one node fewer (5 instead of 6).
TEST(DiffideTree, HeldBackFollowsTheLastInvoiceDueDate) {
    struct Case {
        const char* due;
        uint8_t image;
    } cases[] = {{"31/05/23", kImageHeld},
                 {"01/06/23", kImageHeld},
                 {"30/04/23", kImageReady},
                 {"31/12/22", kImageReady},
                 {"31/02/23", kImageReady}};
    for (const Case& c : cases) {
        Model m;
        m.setDocumentDigits(6);
        m.addRow(RowCode::DocNumber, diffideStartMarker('1'), 1);
        for (RowCode code : {RowCode::difB01, RowCode::difB02, RowCode::difB03, RowCode::difB04,
                             RowCode::difC01, RowCode::difD01, RowCode::difF01})
            m.addRow(code, "x");
        m.addRow(RowCode::difI01, W("§1§2022§1,00§") + c.due + W("§1,00"));
        m.addRow(RowCode::DocNumber, kDiffideEndMarker, 1);
        nodesLoadDI(m, kToday);
        EXPECT_EQ(m.node(0).image, c.image) << c.due;
        EXPECT_EQ(m.rowTicked(0), c.image == kImageReady) << c.due;
        EXPECT_EQ(m.nodeCount(), std::string_view(c.due) == "31/02/23" ? 5u : 6u) << c.due;
    }
}

// The three-document fixture has one ready document, counted as "1/3". Every node key starts with
// its row index plus one, padded to six digits (row 0 gives "000001"), and no two keys repeat.
TEST(DiffideTree, CountsReadyDocumentsAndKeysCarryTheRowIndex) {
    Model m;
    readKind("DI", readFixture("di_three_docs.txt"), m);
    DiffideCount count = contaDIFFIDE(m);
    EXPECT_EQ(count.ready, 1);
    EXPECT_EQ(count.documents, 3);
    EXPECT_EQ(diffideCountText(count, {}), "1/3");
    for (size_t n = 0; n < m.nodeCount(); ++n)
        EXPECT_EQ(m.nodeKey(n).substr(0, 6), formatZeros(m.node(n).row + 1, 6));
    std::set<std::string> keys;
    for (size_t n = 0; n < m.nodeCount(); ++n)
        keys.insert(m.nodeKey(n));
    EXPECT_EQ(keys.size(), m.nodeCount());
}

// Row 34 carries the customer number padded to 16 digits, followed by two check digits equal to
// the number modulo 93. 93 gives "00", 100 gives "07", and 123456 = 93 × 1327 + 45 gives "45".
TEST(SollecitiReader, SlipCheckDigitsAreTheRemainderBy93) {
    struct Case {
        const char* customer;
        const char* row;
    } cases[] = {{"000093", "/*** <000000000000009300>"},
                 {"000100", "/*** <000000000000010007>"},
                 {"123456", "/*** <000000000012345645>"}};
    for (const Case& c : cases) {
        std::string bytes = readFixture("sa_two_docs.txt");
        // Only the first "000100" in the fixture is replaced; all three customers are six
        // characters long, so the layout is unchanged.
        size_t at = bytes.find("000100");
        bytes.replace(at, 6, c.customer);
        Model m;
        readSA(bytes, m);
        EXPECT_EQ(m.rowText(34), c.row);
    }
}

// Even with no documents, the SA reader leaves a single row, and that row is a document end.
TEST(SollecitiReader, FileWithoutDocumentsGivesOneEndRow) {
    Model m;
    readSA("1 \r\nniente\r\n", m);
    ASSERT_EQ(m.rowCount(), 1u);
    EXPECT_TRUE(isDocumentEnd(m.rowText(0)));
}

// For these five kinds an empty spool gives no rows and no recipients, whereas SA_ASC still gives
// one row.
TEST(EmptyFiles, GiveTheNaturalEmptyModel) {
    const char* kinds[] = {"DI", "NE", "PR", "PS", "PS_ASC"};
    for (const char* kind : kinds) {
        Model m;
        readKind(kind, "", m);
        EXPECT_EQ(m.rowCount(), 0u) << kind;
        EXPECT_TRUE(m.recipients.empty()) << kind;
    }
    Model sa;
    readSA_ASC("", sa);
    EXPECT_EQ(sa.rowCount(), 1u);
}

TEST(NewNotice, HasTwentyOneRowsAndOneRecipient) {
    Model m;
    // newPR builds a blank notice dated kToday: 21 rows with placeholder texts, an end marker
    // last, and one placeholder recipient.
    newPR(kToday, m);
    ASSERT_EQ(m.rowCount(), 21u);
    EXPECT_EQ(m.rowId(0), "00001");
    EXPECT_EQ(m.rowText(1), "15/05/2023");
    EXPECT_EQ(m.rowText(5), W("località"));
    EXPECT_EQ(m.rowText(10), "000000 2022 0.000,00 01/01/2022 0.000,00");
    EXPECT_EQ(m.rowText(20), endDocMarker());
    ASSERT_EQ(m.recipients.size(), 1u);
    Recipient expected = {"provincia", "destinatario", "", W("località"), "indirizzo", "CAP", "1", " ", "1"};
    EXPECT_EQ(m.recipients[0], expected);
}

// Rebuilds the fixture's body as 60 invoice lines and inserts the host's footer (town and date,
// page "1", 60 blanks) after every 20th. Reading the spool twice in a row yields two memos.
TEST(PromemoriaReader, ABodyRunsToItsClosingMarkerWhateverItsLength) {
    // A statement of 60 invoices with the host's page breaks and footers among them, then a second memo.
    const std::string fixture = readFixture("ps_one_doc.txt");
    const size_t body = fixture.find("      corpo 1\r\n");
    const size_t marker = fixture.find("-     nel caso");
    ASSERT_NE(body, std::string::npos);
    ASSERT_NE(marker, std::string::npos);
    std::string invoices;
    for (int i = 1; i <= 60; ++i) {
        invoices += "      FATTURA N. " + std::to_string(1000 + i) + "  01/04/2023       " +
                    std::to_string(i) + ",00\r\n";
        if (i % 20 == 0)
            invoices += "      BORGOLUNGO VERDE, 15/05/2023\r\n1\r\n" + std::string(60, ' ') + "\r\n";
    }
    const std::string spool = fixture.substr(0, body) + invoices + fixture.substr(marker);
    Model m;
    readPS(spool + spool, m);

    std::vector<std::string> rows;
    for (size_t i = 0; i < m.rowCount(); ++i)
        rows.push_back(trim(m.rowText(i)));
    // The index of the first trimmed row equal to `text` at or after `from`, or rows.size() when
    // there is none.
    const auto at = [&](std::string_view text, size_t from = 0) {
        return std::find(rows.begin() + static_cast<long>(from), rows.end(), text) - rows.begin();
    };
    ASSERT_EQ(m.recipients.size(), 2u);
    // Searching from row 1 passes over the first memo's start and finds the start of the second.
    const size_t second = at(newDocMarker(), 1);
    ASSERT_LT(second, rows.size());
    // In each memo the 60 invoices must appear whole and in strictly increasing rows, with the
    // closing sentence two rows after the last one and the signature six rows after it.
    for (const size_t from : {size_t{0}, second}) {
        // Every invoice in order, its columns whole; the closing sentence and the signature after them.
        size_t last = from;
        for (int i = 1; i <= 60; ++i) {
            const size_t row = at("FATTURA N. " + std::to_string(1000 + i) + "  01/04/2023       " +
                                      std::to_string(i) + ",00",
                                  from);
            ASSERT_LT(row, rows.size()) << i;
            EXPECT_GT(row, last);
            last = row;
        }
        EXPECT_EQ(rows[last + 2], "nel caso aveste gia provveduto");
        EXPECT_EQ(rows[last + 6], "BRIX ITALIA SRL");
    }
    // The host's footers and page breaks stay out of the letter.
    for (const std::string& row : rows) {
        EXPECT_EQ(row.find("BORGOLUNGO"), std::string::npos);
        EXPECT_NE(row, "1");
    }
    // Both memos come from the same bytes, so their recipients must be equal.
    EXPECT_EQ(m.recipients[1], m.recipients[0]);
}

// A table of the wrong width sets columnError and stops the load, leaving "AG. 1" as the last row.
TEST(LegacyReaders, WrongTableWidthStopsTheLoad) {
    Model m;
    ReadResult r = readPS_ASC(readFixture("asc_bad_table.txt"), m);
    EXPECT_TRUE(r.columnError);
    EXPECT_EQ(m.rowText(m.rowCount() - 1), "AG. 1");
}

} // namespace
} // namespace tuk::test
