/*
 * Tests the PREAVVISI notice composer pdfStampaPR and its row splitter
 * PreavvisiComposer::invoiceFields. Models come from addDocument, from readPR over a hand-written
 * or generated spool, or from newPR. Each is composed and its single page is read back with the
 * pdf_probe helpers. The invoice table is drawn in Courier on rows spaced 4.1 mm apart from the
 * 160 mm header line. The interest and expenses lines follow the last invoice row after one empty
 * step. composeOne keeps the problems a run reported, so tests can check errors that are shown but
 * do not stop the letter.
 */
#include "common/cp1252.h"
#include "compose/composer_pr.h"
#include "config/context.h"
#include "config/work_paths.h"
#include "pdf_probe.h"
#include "spool/model.h"
#include "spool/readers.h"
#include "tools/spoolgen/spoolgen.h"

#include <gtest/gtest.h>

namespace tuk {
namespace {

using test::Align;
using test::Face;
using test::textAt;

// Rows as the PREAVVISI reader lays them out.
struct PreavvisiDocument {
    // address2 is printed after the town on the postcode line, before the province: "00100 ROMA
    // SCALA B RM".
    std::string date = "15/05/2023", name = "ROSSI MARIO SRL", secondName, address1 = "VIA ROMA 1",
                address2 = "SCALA B", postcodeTown = "00100 ROMA", province = "RM", code = "12345";
    std::string total = "2.469,12";
    // Each invoice row holds five blank-separated fields for the NUMERO, DATA, IMPORTO FATTURA,
    // DATA SCADENZA and IMPORTO SCADUTO columns.
    std::vector<std::string> invoices = {"012345 2023 1.234,56 30/04/2023 1.234,56",
                                         "012346 2023 1.234,56 31/05/2023 1.234,56"};
    std::string interest = "12,34", expenses = "40,00";
};

// Appends one notice in reader order. The invoice rows, as many as given, sit between the total
// and the interest rows, so the table can grow while the other fields keep their codes.
void addDocument(Model& m, const PreavvisiDocument& d) {
    // Documents are numbered from 1, taken from the count of recipients already present.
    const uint32_t doc = static_cast<uint32_t>(m.recipients.size() + 1);
    m.addRow(RowCode::DocNumber, newDocMarker(), doc);
    m.addRow(RowCode::data, d.date);
    m.addRow(RowCode::dest, d.name);
    m.addRow(RowCode::des2, d.secondName);
    m.addRow(RowCode::ind, d.address1);
    m.addRow(RowCode::loc, d.address2);
    m.addRow(RowCode::cap, d.postcodeTown);
    m.addRow(RowCode::prov, d.province);
    m.addRow(RowCode::cod, d.code);
    m.addRow(RowCode::tot, d.total);
    for (const std::string& row : d.invoices)
        m.addRow(RowCode::dati, row);
    m.addRow(RowCode::inte, d.interest);
    m.addRow(RowCode::spes, d.expenses);
    m.addRow(RowCode::None, endDocMarker());
    // The recipient fields follow a different order from the NEGOZIAZIONI helper; the last field
    // again carries the document number.
    m.recipients.push_back({d.province, d.name, d.secondName, d.address2, d.address1, d.postcodeTown, "1",
                            " ", std::to_string(doc)});
}

struct PreavvisiLetters : ::testing::Test, test::LetterFolder {
    Model model;
    std::string pdf;
    // Copied from each run, so only the latest composeOne's problems are visible.
    std::vector<Problem> problems; // what the last run reported

    // Expects Done, one PDF, a valid qpdf check and exactly one page. It returns an empty page
    // when no page was read, so every later textAt fails instead of indexing past the end.
    test::PageWords composeOne() {
        RunResult r = pdfStampaPR(ctx, model, prDST(ctx));
        problems = r.problems;
        EXPECT_EQ(r.outcome, RunOutcome::Done);
        if (r.pdfFiles.size() != 1) {
            ADD_FAILURE() << r.pdfFiles.size() << " files";
            return {};
        }
        pdf = r.pdfFiles[0];
        test::ToolOutput check = test::qpdfCheck(pdf);
        EXPECT_EQ(check.status, 0) << check.text;
        std::vector<test::PageWords> pages = test::readWords(pdf);
        EXPECT_EQ(pages.size(), 1u);
        return pages.empty() ? test::PageWords{} : pages[0];
    }
    // Baseline of invoice row k (1-based) and of the lines below the table with the default layout.
    static double row(double k) { return 160 + 4.1 * k; }
};

// The first baseline of a rich box in Times 12: 10.692 points below its top.
constexpr double kFirstBaseline = 10.692 / test::kPointsPerMm;

// Checks the default notice: the file name carries the first ten name characters and the code
// padded to six digits, "012345".
TEST_F(PreavvisiLetters, LetterPlacesEveryTextWhereTheLayoutSays) {
    addDocument(model, PreavvisiDocument{});
    const test::PageWords page = composeOne();
    EXPECT_EQ(pdf, outFile("PR_2026-03-05_142501_ROSSI-MARI_012345.pdf"));

    using Expected = test::ExpectedText;
    // The invoice columns are centred at 32, 60 and 130 and right-aligned at 100 and 180. The
    // labels stand 0.5 mm below their amounts.
    const Expected expected[] = {
        {"ULTIMO AVVISO !!!", 20, 20, Align::Left, Face::Times},
        {"PREAVVISO AVVIO AZIONE GIUDIZIARIA", 20, 95, Align::Left, Face::Times},
        {"Spett.le", 115, 50, Align::Left, Face::Arial},
        {"ROSSI MARIO SRL", 115, 55, Align::Left, Face::Arial},
        {"VIA ROMA 1", 115, 60, Align::Left, Face::Arial},
        {"00100 ROMA SCALA B RM", 115, 65, Align::Left, Face::Arial},
        {"Borgolungo Verde, 15/05/2023", 20, 75, Align::Left, Face::Times},
        {"Rif.: codice cliente 12345", 20, 80, Align::Left, Face::Times},
        {"La presente per segnalare", 30, 120 + kFirstBaseline, Align::Left, Face::Times},
        {"NUMERO", 24, 160, Align::Left, Face::Times},
        {"DATA", 60, 160, Align::Centre, Face::Times},
        {"IMPORTO FATTURA", 90, 160, Align::Centre, Face::Times},
        {"DATA SCADENZA", 130, 160, Align::Centre, Face::Times},
        {"IMPORTO SCADUTO", 170, 160, Align::Centre, Face::Times},
        {"012345", 32, row(1), Align::Centre, Face::Courier},
        {"2023", 60, row(1), Align::Centre, Face::Courier},
        {"1.234,56", 100, row(1), Align::Right, Face::Courier},
        {"30/04/2023", 130, row(1), Align::Centre, Face::Courier},
        {"1.234,56", 180, row(1), Align::Right, Face::Courier},
        {"012346", 32, row(2), Align::Centre, Face::Courier},
        {"31/05/2023", 130, row(2), Align::Centre, Face::Courier},
        {"12,34", 180, row(4), Align::Right, Face::Courier},
        {"INTERESSI", 24, row(4) + 0.5, Align::Left, Face::Times},
        {"40,00", 180, row(5), Align::Right, Face::Courier},
        {"SPESE", 24, row(5) + 0.5, Align::Left, Face::Times},
        // The closing boxes are 20 mm wide by default: only their first words are checked.
        {"Ci", 30, 210 + kFirstBaseline, Align::Left, Face::Times},
        {"Distinti", 20, 275 + kFirstBaseline, Align::Left, Face::Times},
    };
    for (const Expected& e : expected)
        EXPECT_TRUE(textAt(page, e.text, e.x, e.y, e.align, e.face));

    // The subject box in bold underlined: the subject with the name, then the title on the next line.
    const std::vector<test::TextBox> subject =
        test::findAll(page, "Oggetto: Brix Italia Srl / ROSSI MARIO SRL");
    ASSERT_EQ(subject.size(), 1u);
    EXPECT_NEAR(subject[0].left, 20, 0.1);
    const std::vector<test::TextBox> title = test::findAll(page, "PREAVVISO AZIONE GIUDIZIARIA");
    ASSERT_EQ(title.size(), 1u);
    EXPECT_NEAR(title[0].left, 20, 0.1);
    // The title must start below the subject's last line (0.5 mm allowance) and end above 120 mm.
    EXPECT_GT(title[0].top, subject[0].bottom - 0.5);
    EXPECT_LT(title[0].bottom, 105 + 15);

    const std::string text = test::pageText(page);
    // The trailing period shows the total is followed by the template's sentence end.
    EXPECT_NE(text.find("Euro 2.469,12."), std::string::npos);
    EXPECT_EQ(text.find("$$"), std::string::npos);
    EXPECT_EQ(text.find("<w>"), std::string::npos);
    // Well-formed rows report no problem, and this letter carries no image at all.
    EXPECT_TRUE(problems.empty());
    EXPECT_TRUE(test::listImages(pdf).empty());
    // Courier appears only in bold, from the invoice table.
    EXPECT_EQ(test::fontNames(pdf), (std::vector<std::string>{"Arial", "Arial,Bold", "CourierNew,Bold",
                                                              "TimesNewRoman", "TimesNewRoman,Bold"}));
}

// Widens the four closing boxes from their 20 mm default to 170 mm, so each sentence runs on long
// lines and whole phrases can be found.
TEST_F(PreavvisiLetters, ClosingBoxesLaidOutOverTheLetterWidth) {
    for (const char* width : {"txtJ1W", "txtJ3W", "txtJ5W", "txtP1W"})
        ctx.preavvisi.at(width).number = 170;
    addDocument(model, PreavvisiDocument{});
    const test::PageWords page = composeOne();
    EXPECT_TRUE(
        textAt(page, "Ci risulta che nessun pagamento", 30, 210 + kFirstBaseline, Align::Left, Face::Times));
    EXPECT_TRUE(textAt(page, "Distinti saluti", 20, 275 + kFirstBaseline, Align::Left, Face::Times));
    const std::vector<test::TextBox> court = test::findAll(page, "al fine di ottenere la CONDANNA");
    ASSERT_EQ(court.size(), 1u);
    // Centred in the box; the box keeps the blank after the closing tag, which shifts the line by half a
    // blank.
    EXPECT_NEAR((court[0].left + court[0].right) / 2, 105, 0.6);
    const std::string text = test::pageText(page);
    for (const char* whole : {"nostro legale.", "mediante ricorso", "AL GIUDICE DI PACE DI BERGAMO,",
                              "a Vostro carico.", "Brix Italia Srl"})
        EXPECT_NE(text.find(whole), std::string::npos) << whole;
}

// Each case gives a list of invoice rows and the expected baselines of the interest and expenses
// lines.
TEST_F(PreavvisiLetters, InvoiceRowsArePlacedByTheStep) {
    // Each case: the body lines and where the interest and expenses lines fall.
    const struct {
        std::vector<std::string> rows;
        double interestY, expensesY;
    } cases[] = {
        {{}, 168.2, 172.3},
        {{"1 2023 10,00 31/01/2023 10,00", "", "3 2023 30,00 31/03/2023 30,00"}, row(5), row(6)},
        // The most rows that leave the two lines above the notice box; more continue on a further page.
        {std::vector<std::string>(8, "9 2023 90,00 30/09/2023 90,00"), row(10), row(11)},
    };
    for (const auto& c : cases) {
        // Cleared on every pass so that each run composes one notice; otherwise the recipients
        // would pile up and composeOne's one-file check would fail.
        model.clear();
        PreavvisiDocument d;
        d.invoices = c.rows;
        addDocument(model, d);
        const test::PageWords page = composeOne();
        EXPECT_TRUE(textAt(page, "12,34", 180, c.interestY, Align::Right, Face::Courier)) << c.rows.size();
        EXPECT_TRUE(textAt(page, "40,00", 180, c.expensesY, Align::Right, Face::Courier)) << c.rows.size();
        EXPECT_TRUE(textAt(page, "SPESE", 24, c.expensesY + 0.5, Align::Left, Face::Times)) << c.rows.size();
    }
    // The empty second row of the second case kept its place.
    model.clear();
    PreavvisiDocument d;
    d.invoices = cases[1].rows;
    addDocument(model, d);
    const test::PageWords page = composeOne();
    // The third row stays at row(3), and only two "2023" year fields are found, so the empty row
    // takes its step but draws nothing.
    EXPECT_TRUE(textAt(page, "30,00", 180, row(3), Align::Right, Face::Courier));
    EXPECT_TRUE(test::findAll(page, "2023").size() == 2u);
}

// invoiceFields returns true only for a row it can place in the five columns. Runs of blanks count
// as one separator. A four-field row gains an empty first field, the invoice number. Any other
// count returns false and leaves the plain words, as in the two- and six-word cases.
TEST_F(PreavvisiLetters, InvoiceFields) {
    const struct {
        const char* row;
        bool five;
        std::vector<std::string> fields;
    } cases[] = {
        {"012345 2023 1.234,56 30/04/2023 1.234,56",
         true,
         {"012345", "2023", "1.234,56", "30/04/2023", "1.234,56"}},
        {"012345    2023  1.234,56 30/04/2023        1.234,56",
         true,
         {"012345", "2023", "1.234,56", "30/04/2023", "1.234,56"}},
        {"2023 1.234,56 30/04/2023 1.234,56", true, {"", "2023", "1.234,56", "30/04/2023", "1.234,56"}},
        {"Ultima riga", false, {"Ultima", "riga"}},
        {"a b c d e f", false, {"a", "b", "c", "d", "e", "f"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> fields;
        EXPECT_EQ(PreavvisiComposer::invoiceFields(c.row, fields), c.five) << c.row;
        EXPECT_EQ(fields, c.fields) << c.row;
    }
}

// A four-field row fills columns two to five. A row with any other field count is reported once
// but still drawn, its first five words placed one per column.
TEST_F(PreavvisiLetters, FourFieldRowMovesOneColumnRightAndABadRowIsReportedButDrawn) {
    PreavvisiDocument d;
    d.invoices = {"2023 55,00 31/01/2023 55,00", "Con la presente Vi comunichiamo che"};
    addDocument(model, d);
    const test::PageWords page = composeOne();
    EXPECT_TRUE(textAt(page, "2023", 60, row(1), Align::Centre, Face::Courier));
    EXPECT_TRUE(textAt(page, "55,00", 100, row(1), Align::Right, Face::Courier));
    EXPECT_TRUE(textAt(page, "31/01/2023", 130, row(1), Align::Centre, Face::Courier));
    EXPECT_TRUE(textAt(page, "55,00", 180, row(1), Align::Right, Face::Courier));

    // One bad row gives exactly one problem, with its fixed text and title.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].text, "Matrice di dati errata");
    EXPECT_EQ(problems[0].title, "ERRORE!");
    // The first five words of the bad row stand in the five columns.
    EXPECT_TRUE(textAt(page, "Con", 32, row(2), Align::Centre, Face::Courier));
    EXPECT_TRUE(textAt(page, "presente", 100, row(2), Align::Right, Face::Courier));
    EXPECT_TRUE(textAt(page, "Vi", 130, row(2), Align::Centre, Face::Courier));
    EXPECT_TRUE(textAt(page, "comunichiamo", 180, row(2), Align::Right, Face::Courier));
}

// The second-name line pushes the street and postcode lines down one 5 mm step. A code repeated
// within a document keeps only its last value.
TEST_F(PreavvisiLetters, SecondNameLineAndRepeatedCodes) {
    PreavvisiDocument d;
    d.secondName = "C/O STUDIO BIANCHI";
    addDocument(model, d);
    // A code met twice keeps its last value.
    Model twice;
    // Copies every row except the final end marker, with its code, text and document number, so an
    // extra expenses row can go in before a new end marker.
    for (size_t i = 0; i + 1 < model.rowCount(); ++i)
        twice.addRow(model.rowCode(i), model.rowText(i), model.rowDocument(i));
    twice.addRow(RowCode::spes, "99,99");
    twice.addRow(RowCode::None, endDocMarker());
    twice.recipients = model.recipients;
    model = std::move(twice);

    const test::PageWords page = composeOne();
    EXPECT_TRUE(textAt(page, "C/O STUDIO BIANCHI", 115, 60, Align::Left, Face::Arial));
    EXPECT_TRUE(textAt(page, "VIA ROMA 1", 115, 65, Align::Left, Face::Arial));
    EXPECT_TRUE(textAt(page, "00100 ROMA SCALA B RM", 115, 70, Align::Left, Face::Arial));
    // The repeated expenses value replaces the first, and the first one is not printed anywhere.
    EXPECT_TRUE(textAt(page, "99,99", 180, row(5), Align::Right, Face::Courier));
    EXPECT_TRUE(test::findAll(page, "40,00").empty());
}

// newPR builds a one-notice model from placeholder texts. The letter date comes from the DateTime
// passed in.
TEST_F(PreavvisiLetters, NewNoticeComposesItsPlaceholders) {
    newPR(DateTime{2026, 3, 5}, model);
    const test::PageWords page = composeOne();
    // The name part is the first ten characters of "destinatario", and the code part is the
    // placeholder text as it stands.
    EXPECT_EQ(pdf, outFile("PR_2026-03-05_142501_destinatar_cod cliente.pdf"));
    EXPECT_TRUE(textAt(page, "destinatario", 115, 55, Align::Left, Face::Arial));
    EXPECT_TRUE(textAt(page, "indirizzo", 115, 60, Align::Left, Face::Arial));
    EXPECT_TRUE(textAt(page, "CAP località provincia", 115, 65, Align::Left, Face::Arial));
    EXPECT_TRUE(textAt(page, "Borgolungo Verde, 05/03/2026", 20, 75, Align::Left, Face::Times));
    EXPECT_TRUE(textAt(page, "000000", 32, row(1), Align::Centre, Face::Courier));
    // newPR's model holds eight invoice rows, so by the row rule its interest line falls on
    // row(10).
    EXPECT_TRUE(textAt(page, "0.000,00", 180, row(10), Align::Right, Face::Courier)); // eight body rows
    EXPECT_TRUE(problems.empty());
}

// Two notices in one spool. Each notice header is matched whatever its case. The name is padded so
// that the date starts at column 61: 30 characters plus 30 blanks, or 26 plus 34.
TEST_F(PreavvisiLetters, SpoolReadByTheReaderGivesOneLetterPerNotice) {
    const std::string spool = "P2K-PREAVVISO  ROSSI MARIO SRL" + std::string(30, ' ') +
                              "15/05/2023\r\n"
                              "  VIA ROMA 1\r\n"
                              "\r\n"
                              "  00100 ROMA (RM)\r\n"
                              "Cod. cliente:  123456\r\n"
                              "\r\n"
                              "000001 2022 1.000,00 30/04/2022 1.000,00\r\n"
                              "Totale Complessivo: 1.100,00\r\n"
                              "           capitale: 1.000,00\r\n"
                              "          Interessi:    40,00\r\n"
                              "          Spese....:    60,00\r\n"
                              "          Totale...: 1.100,00\r\n"
                              "p2k-preavviso  BIANCHI SNC" +
                              std::string(34, ' ') +
                              "16/05/2023\r\n  PIAZZA DUOMO 3\r\n\r\n  47121 FORLI (FC)\r\n" +
                              "Cod. cliente:  000042\r\n";
    readPR(spool, model);
    // The reader fills the recipients itself, one per notice header.
    ASSERT_EQ(model.recipients.size(), 2u);
    RunResult r = pdfStampaPR(ctx, model, prDST(ctx));
    ASSERT_EQ(r.pdfFiles, (std::vector<std::string>{outFile("PR_2026-03-05_142501_ROSSI-MARI_123456.pdf"),
                                                    outFile("PR_2026-03-05_142501_BIANCHI-SN_000042.pdf")}));
    const test::PageWords first = test::readWords(r.pdfFiles[0]).at(0);
    // The reader turns "00100 ROMA (RM)" into a postcode line with the province's brackets
    // removed.
    EXPECT_TRUE(textAt(first, "00100 ROMA RM", 115, 65, Align::Left, Face::Arial));
    EXPECT_TRUE(textAt(first, "Borgolungo Verde, 15/05/2023", 20, 75, Align::Left, Face::Times));
    EXPECT_TRUE(textAt(first, "000001", 32, row(1), Align::Centre, Face::Courier));
    // With one invoice row the interest and expenses amounts fall on row(3) and row(4).
    EXPECT_TRUE(textAt(first, "40,00", 180, row(3), Align::Right, Face::Courier));
    EXPECT_TRUE(textAt(first, "60,00", 180, row(4), Align::Right, Face::Courier));
    EXPECT_NE(test::pageText(first).find("Euro 1.100,00."), std::string::npos);
    const test::PageWords second = test::readWords(r.pdfFiles[1]).at(0);
    EXPECT_TRUE(textAt(second, "BIANCHI SNC", 115, 55, Align::Left, Face::Arial));
    // The second notice has no invoice rows, so its interest label falls on row(2).
    EXPECT_TRUE(textAt(second, "INTERESSI", 24, row(2) + 0.5, Align::Left, Face::Times));
}

// Six generated notices from a fixed seed must each pass qpdf and show their recipient's name,
// converted from cp1252 for the comparison.
TEST_F(PreavvisiLetters, GeneratedSpoolGivesOneCleanLetterPerDocument) {
    readPR(spoolgen::generate(spoolgen::Layout::PR, {.seed = 7, .documents = 6}), model);
    ctx.vSEL = false;
    RunResult r = pdfStampaPR(ctx, model, prDST(ctx));
    ASSERT_EQ(r.outcome, RunOutcome::Done);
    ASSERT_EQ(r.pdfFiles.size(), model.recipients.size());
    ASSERT_EQ(r.pdfFiles.size(), 6u);
    for (size_t i = 0; i < r.pdfFiles.size(); ++i) {
        const test::ToolOutput check = test::qpdfCheck(r.pdfFiles[i]);
        EXPECT_EQ(check.status, 0) << check.text;
        const std::vector<test::PageWords> pages = test::readWords(r.pdfFiles[i]);
        ASSERT_FALSE(pages.empty());
        EXPECT_TRUE(
            textAt(pages[0], cp1252ToUtf8(model.recipients[i].name), 115, 55, Align::Left, Face::Arial));
    }
}

// The name contains closing and opening tags and is set into the bold, underlined subject box. It
// must appear literally after the subject's fixed part, so the spool text was not read as markup.
TEST_F(PreavvisiLetters, SpoolTextThatLooksLikeTagsPrintsAsItStands) {
    // Tag-like names must neither change the subject's styles nor disappear into them.
    PreavvisiDocument d;
    d.name = "</b></b><b><u>";
    addDocument(model, d);
    const test::PageWords page = composeOne();
    EXPECT_NE(test::pageText(page).find("Brix Italia Srl / </b></b><b><u>"), std::string::npos)
        << test::pageText(page);
}

} // namespace
} // namespace tuk
