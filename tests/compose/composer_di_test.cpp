/*
 * Tests pdfStampaDI, which writes one PDF letter for each DIFFIDE document in a Model and returns
 * the files and problems in a RunResult. Most tests build the model by hand. For each page,
 * addDocument writes a start marker, the header rows from addHeader and that page's invoice rows;
 * it then adds the total rows, an end marker and a recipient entry. The fixture's compose runs the
 * composer and checks each PDF's structure, and the tests then read the words back and check their
 * position, alignment and face. The last two tests build the model with readDI instead, from
 * hand-laid spool lines and from generated spool.
 */
#include "common/cp1252.h"
#include "common/fs_name.h"
#include "compose/composer_di.h"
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

// One invoice row's values, in the order addDocument joins them: number, year, amount, due date
// and amount overdue.
struct Invoice {
    const char* number;
    const char* year;
    const char* amount;
    const char* due;
    const char* overdue;
};

// Rows as the DIFFIDE reader lays them out.
struct DiffideDocument {
    // The defaults make a one-page letter with one invoice and all four totals; each test changes
    // only what it checks.
    std::string name = "ROSSI MARIO SRL", street = "VIA ROMA 1", town = "00100 ROMA RM";
    std::string code = "012345";
    std::vector<std::vector<Invoice>> pages = {{{"12345", "2023", "1.234,56", "30/04/23", "1.234,56"}}};
    std::vector<std::string> totals = {"1.234,56", "12,34", "40,00", "1.286,90"};
};

// Writes the start marker for the page ('1', '2', ...), tagged with doc, then the recipient,
// place-and-date, customer code and agent rows. These rows repeat on every page, though the tests
// show the recipient drawn only on the first.
void addHeader(Model& m, uint32_t doc, char page, const DiffideDocument& d) {
    m.addRow(RowCode::DocNumber, diffideStartMarker(page), doc);
    m.addRow(RowCode::difB01, "Spett.le");
    m.addRow(RowCode::difB02, d.name);
    m.addRow(RowCode::difB03, d.street);
    m.addRow(RowCode::difB04, d.town);
    m.addRow(RowCode::difC01, "Borgolungo Verde, 09.05.23");
    m.addRow(RowCode::difD01, "Codice cliente: " + d.code);
    m.addRow(RowCode::difF01, "Agente: 7A BIANCHI LUCA");
}

void addDocument(Model& m, const DiffideDocument& d) {
    // Documents are numbered from 1 by the count of recipients already held, and that number ties
    // the start and end markers to the recipient entry added last.
    const uint32_t doc = static_cast<uint32_t>(m.recipients.size() + 1);
    for (size_t p = 0; p < d.pages.size(); ++p) {
        addHeader(m, doc, static_cast<char>('1' + p), d);
        // Each row opens with the separator, so §12345§2023§... splits into six fields, the first
        // of them empty.
        for (const Invoice& i : d.pages[p])
            m.addRow(RowCode::difI01, W("§") + i.number + W("§") + i.year + W("§") + i.amount + W("§") +
                                          i.due + W("§") + i.overdue);
    }
    // Totals go by position to capital, interest, legal costs and total; a document with fewer
    // totals gets fewer rows.
    const RowCode totalCodes[] = {RowCode::difK01, RowCode::difL02, RowCode::difM03, RowCode::difN04};
    for (size_t t = 0; t < d.totals.size(); ++t)
        m.addRow(totalCodes[t], d.totals[t]);
    m.addRow(RowCode::DocNumber, kDiffideEndMarker, doc);
    // The recipient entry ends with the document number as text, the same number the marker rows
    // carry.
    m.recipients.push_back({d.code, d.name, d.street, "00100", "ROMA", " RM", "1", " ", std::to_string(doc)});
}

// Each test fills model and adjusts ctx before calling compose; ctx, dir and outFile come from
// test::LetterFolder.
struct DiffideLetters : ::testing::Test, test::LetterFolder {
    Model model;

    // Every test using compose therefore also requires the run to end Done and each PDF to pass
    // the structural check.
    RunResult compose() {
        RunResult r = pdfStampaDI(ctx, model, diDST(ctx));
        EXPECT_EQ(r.outcome, RunOutcome::Done);
        for (const std::string& pdf : r.pdfFiles) {
            test::ToolOutput check = test::qpdfCheck(pdf);
            EXPECT_EQ(check.status, 0) << check.text;
        }
        return r;
    }
};

using Expected = test::ExpectedText;

TEST_F(DiffideLetters, OnePageLetterPlacesEveryTextWhereTheLayoutSays) {
    DiffideDocument d;
    d.pages = {{{"12345", "2023", "1.234,56", "30/04/23", "1.234,56"},
                {"678", "2022", "99,00", "31/12/22", "9,90"}}};
    addDocument(model, d);
    RunResult r = compose();
    // The file name is DI_, the run stamp, the recipient's name cut or padded to 10 characters
    // with '-' for blanks and padding (as in GIALLI----), and then the customer code.
    ASSERT_EQ(r.pdfFiles, std::vector<std::string>{outFile("DI_2026-03-05_142501_ROSSI-MARI_012345.pdf")});

    const std::vector<test::PageWords> pages = test::readWords(r.pdfFiles[0]);
    ASSERT_EQ(pages.size(), 1u);
    // Invoice rows start at 123.75 and step by 2.75, so the second stands at 126.5. Numbers, years
    // and dates are centred on their columns, while amounts are right-aligned on 95 and 175.
    const Expected expected[] = {
        {"Spett.le", 115, 50, Align::Left, Face::Arial},
        {"ROSSI MARIO SRL", 115, 55, Align::Left, Face::Arial},
        {"VIA ROMA 1", 115, 60, Align::Left, Face::Arial},
        {"00100 ROMA RM", 115, 65, Align::Left, Face::Arial},
        {"Borgolungo Verde, 09.05.23", 115, 88, Align::Left, Face::Times},
        {"Codice cliente: 012345", 190, 92, Align::Right, Face::Times},
        {"Agente: 7A BIANCHI LUCA", 190, 96, Align::Right, Face::Times},
        {"Oggetto: diffida di pagamento", 20, 95, Align::Left, Face::Times},
        {"Ho ricevuto incarico", 20, 105, Align::Left, Face::Times},
        {"del legale rappresentante", 20, 110, Align::Left, Face::Times},
        {"relativo alla fornitura", 20, 115, Align::Left, Face::Times},
        {"NUMERO", 35, 121, Align::Centre, Face::Times},
        {"DATA", 60, 121, Align::Centre, Face::Times},
        {"IMPORTO FATTURA", 90, 121, Align::Centre, Face::Times},
        {"DATA SCADENZA", 130, 121, Align::Centre, Face::Times},
        {"IMPORTO SCADUTO", 170, 121, Align::Centre, Face::Times},
        {"12345", 35, 123.75, Align::Centre, Face::Courier},
        {"2023", 60, 123.75, Align::Centre, Face::Courier},
        {"1.234,56", 95, 123.75, Align::Right, Face::Courier},
        {"30/04/23", 130, 123.75, Align::Centre, Face::Courier},
        {"1.234,56", 175, 123.75, Align::Right, Face::Courier},
        {"678", 35, 126.5, Align::Centre, Face::Courier},
        {"9,90", 175, 126.5, Align::Right, Face::Courier},
        {"Vi invito, pertanto,", 20, 175, Align::Left, Face::Times},
        {"presente, delle somme di seguito indicate:", 20, 180, Align::Left, Face::Times},
        {"Capitale", 30, 190, Align::Left, Face::Times},
        {"€", 130, 190, Align::Left, Face::Times},
        {"1.234,56", 175, 190, Align::Right, Face::Courier},
        {"Interessi (ex art. 5 D. Lgs. 231/2002)", 30, 197, Align::Left, Face::Times},
        {"12,34", 175, 197, Align::Right, Face::Courier},
        {"Spese legali (ex art. 6 D. Lgs. 231/2002)", 30, 204, Align::Left, Face::Times},
        {"€", 130, 204, Align::Left, Face::Times},
        {"40,00", 175, 204, Align::Right, Face::Courier},
        {"Totale", 30, 211, Align::Left, Face::Times},
        {"€", 130, 211, Align::Left, Face::Times},
        {"1.286,90", 175, 211, Align::Right, Face::Courier},
        {"Avviso che in difetto", 20, 220, Align::Left, Face::Times},
        {"del credito con aggravio di spese a Vostro carico.", 20, 225, Align::Left, Face::Times},
        {"Distinti saluti", 20, 235, Align::Left, Face::Times},
        {"Avv. Giulia Tolven", 150, 235, Align::Centre, Face::Times},
        {"I pagamenti dovranno essere eseguiti presso:", 24, 255, Align::Left, Face::Times},
        {"- C/c bancario:", 24, 260, Align::Left, Face::Times},
        {"- C/c postale n. 40506070", 24, 265, Align::Left, Face::Times},
        {"Pagamenti e comunicazione", 24, 270, Align::Left, Face::Times},
        {"24069 Borgolungo Verde (BG)", 24, 275, Align::Left, Face::Times},
        {"C.F. TLVGLI70A41A794X - P.IVA 01234567890", 105, 285, Align::Centre, Face::Times},
    };
    for (const Expected& e : expected)
        EXPECT_TRUE(textAt(pages[0], e.text, e.x, e.y, e.align, e.face));
    // A one-page letter has no page number line.
    EXPECT_EQ(test::pageText(pages[0]).find("pagina"), std::string::npos);

    // The first letterhead and the signature; body in Times, address in Arial, figures in bold Courier.
    EXPECT_EQ(test::listImages(r.pdfFiles[0]).size(), 2u);
    EXPECT_EQ(test::fontNames(r.pdfFiles[0]),
              (std::vector<std::string>{"Arial", "CourierNew,Bold", "TimesNewRoman", "TimesNewRoman,Bold"}));
    EXPECT_TRUE(op.messages.empty());
}

// The first page numbers itself once, at 195 under its invoices. The middle page numbers itself
// twice, at 80 and at 195. The last page does so once, at 80, without ...segue.
TEST_F(DiffideLetters, ThreePageLetterNumbersItsPagesAndDrawsTheAddressOnlyOnTheFirst) {
    DiffideDocument d;
    d.pages = {{{"1", "2023", "10,00", "31/01/23", "10,00"}},
               {{"2", "2023", "20,00", "28/02/23", "20,00"}, {"3", "2023", "30,00", "31/03/23", "30,00"}},
               {{"4", "2023", "40,00", "30/04/23", "40,00"}}};
    addDocument(model, d);
    RunResult r = compose();
    ASSERT_EQ(r.pdfFiles.size(), 1u);
    const std::vector<test::PageWords> pages = test::readWords(r.pdfFiles[0]);
    ASSERT_EQ(pages.size(), 3u);

    EXPECT_TRUE(textAt(pages[0], "pagina 1/3 ...segue", 20, 195, Align::Left, Face::Times));
    EXPECT_TRUE(textAt(pages[1], "pagina 2/3 ...segue", 20, 80, Align::Left, Face::Times));
    EXPECT_TRUE(textAt(pages[1], "pagina 2/3 ...segue", 20, 195, Align::Left, Face::Times));
    EXPECT_TRUE(textAt(pages[2], "pagina 3/3", 20, 80, Align::Left, Face::Times));
    EXPECT_EQ(test::pageText(pages[2]).find("segue"), std::string::npos);
    EXPECT_EQ(test::findAll(pages[2], "pagina").size(), 1u);

    // Following pages: headings at 90, invoices from 92.75, the footer, no recipient block.
    for (size_t p = 1; p < 3; ++p) {
        EXPECT_TRUE(textAt(pages[p], "NUMERO", 35, 90, Align::Centre, Face::Times));
        EXPECT_TRUE(textAt(pages[p], "C.F. TLVGLI70A41A794X - P.IVA 01234567890", 105, 285, Align::Centre,
                           Face::Times));
        EXPECT_TRUE(test::findAll(pages[p], "ROSSI MARIO SRL").empty());
        EXPECT_TRUE(test::findAll(pages[p], "Oggetto: diffida di pagamento").empty());
    }
    // On the following pages rows step by 2.75 from 92.75, so the second invoice of page 2 stands
    // at 95.5.
    EXPECT_TRUE(textAt(pages[1], "20,00", 175, 92.75, Align::Right, Face::Courier));
    EXPECT_TRUE(textAt(pages[1], "30,00", 175, 95.5, Align::Right, Face::Courier));
    EXPECT_TRUE(textAt(pages[2], "40,00", 175, 92.75, Align::Right, Face::Courier));
    EXPECT_TRUE(textAt(pages[0], "ROSSI MARIO SRL", 115, 55, Align::Left, Face::Arial));

    // The closing block stands on the last page only.
    EXPECT_TRUE(textAt(pages[2], "Distinti saluti", 20, 235, Align::Left, Face::Times));
    EXPECT_TRUE(test::findAll(pages[0], "Distinti saluti").empty());

    // First letterhead on page 1, the second on pages 2 and 3 (one picture), the signature on page 3.
    const std::vector<test::ImageUse> uses = test::listImages(r.pdfFiles[0]);
    ASSERT_EQ(uses.size(), 4u);
    EXPECT_EQ(test::distinctImages(uses), 3u);
    // Both uses share one object, so the second letterhead is stored once though it is drawn on
    // two pages.
    EXPECT_EQ(uses[1].object, uses[2].object);
    EXPECT_EQ(uses[3].page, 3);
}

// The edited model copies every row and adds the two hand-edited invoice rows right after the
// original one. §777§2024§5,00 splits into four fields and 888§2024§6,00§31/01/24§6,00 into five.
// Two problems are reported, and each row is still drawn on the next invoice line (126.5 and
// 129.25) with the values it has.
TEST_F(DiffideLetters, InvoiceRowWithoutSixFieldsIsReportedAndDrawnAsFarAsItGoes) {
    addDocument(model, DiffideDocument{});
    // A row edited by hand: three values, then one with its leading separator lost.
    std::vector<std::string> rows = {W("§777§2024§5,00"), W("888§2024§6,00§31/01/24§6,00")};
    Model edited;
    for (size_t i = 0; i < model.rowCount(); ++i) {
        edited.addRow(model.rowCode(i), model.rowText(i), model.rowDocument(i));
        if (model.rowCode(i) == RowCode::difI01)
            for (const std::string& row : rows)
                edited.addRow(RowCode::difI01, row);
    }
    edited.recipients = model.recipients;
    model = std::move(edited);
    RunResult r = compose();
    ASSERT_EQ(r.pdfFiles.size(), 1u);

    ASSERT_EQ(r.problems.size(), 2u);
    EXPECT_EQ(r.problems[0].kind, ProblemKind::LetterData);
    EXPECT_EQ(r.problems[0].text, "Matrice di dati errata");
    EXPECT_EQ(r.problems[0].title, "ERRORE!");
    EXPECT_EQ(r.problems[0].icon, Icon::Error);
    const test::PageWords page = test::readWords(r.pdfFiles[0])[0];
    EXPECT_TRUE(textAt(page, "777", 35, 126.5, Align::Centre, Face::Courier));
    EXPECT_TRUE(textAt(page, "5,00", 95, 126.5, Align::Right, Face::Courier));
    EXPECT_TRUE(textAt(page, "888", 35, 129.25, Align::Centre, Face::Courier));
    EXPECT_TRUE(textAt(page, "6,00", 175, 129.25, Align::Right, Face::Courier));
}

TEST_F(DiffideLetters, EachTotalAmountFollowsItsOwnSetting) {
    // txtN3X moves the fourth total (difN04, the Totale row) to 150, and txtM3X moves the third
    // (difM03, legal costs) to 160; capital and interest stay at 175.
    ctx.diffide.at("txtN3X").number = 150;
    ctx.diffide.at("txtM3X").number = 160;
    addDocument(model, DiffideDocument{});
    const test::PageWords page = test::readWords(compose().pdfFiles.at(0))[0];
    EXPECT_TRUE(textAt(page, "1.234,56", 175, 190, Align::Right, Face::Courier));
    EXPECT_TRUE(textAt(page, "12,34", 175, 197, Align::Right, Face::Courier));
    EXPECT_TRUE(textAt(page, "40,00", 160, 204, Align::Right, Face::Courier));
    EXPECT_TRUE(textAt(page, "1.286,90", 150, 211, Align::Right, Face::Courier));
}

TEST_F(DiffideLetters, DocumentThatLostItsEndRowStopsAtTheNextDocument) {
    DiffideDocument first;
    first.totals.clear();
    addDocument(model, first);
    // Remove the end row of the first document as a truncated spool leaves it.
    Model cut;
    // Copies all rows but the last, which addDocument always writes as the end marker.
    for (size_t i = 0; i + 1 < model.rowCount(); ++i)
        cut.addRow(model.rowCode(i), model.rowText(i), model.rowDocument(i));
    cut.recipients = model.recipients;
    // second is numbered 2, because cut already holds one recipient.
    DiffideDocument second;
    second.name = "GIALLI";
    second.code = "000777";
    addDocument(cut, second);
    model = std::move(cut);

    RunResult r = compose();
    // The first letter stops at the second document's start marker, so it has one page and none of
    // the second's text, while the second gets its own file.
    ASSERT_EQ(r.pdfFiles.size(), 2u);
    EXPECT_EQ(r.pdfFiles[1], outFile("DI_2026-03-05_142501_GIALLI----_000777.pdf"));
    EXPECT_EQ(test::readWords(r.pdfFiles[0]).size(), 1u);
    EXPECT_TRUE(test::findAll(test::readWords(r.pdfFiles[0])[0], "GIALLI").empty());
}

TEST_F(DiffideLetters, MissingSignatureEndsTheRunBeforeAnyLetter) {
    // The signature setting names a file that does not exist. The run ends before any letter, and
    // the one problem quotes the path in brackets after a blank line. compose is bypassed because
    // it expects Done.
    ctx.diffide.at("difQI1").text = dir.folder() + "__img" + kSep + "none.jpg";
    addDocument(model, DiffideDocument{});
    RunResult r = pdfStampaDI(ctx, model, diDST(ctx));
    EXPECT_EQ(r.outcome, RunOutcome::Ended);
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(r.problems[0].text,
              W("Manca l'immagine della firma!\r\n\r\n[") + dir.folder() + "__img" + kSep + "none.jpg]");
}

TEST_F(DiffideLetters, SpoolReadByTheReaderGivesOneLetterPerTickedDocument) {
    // Each document's lines are: a header line, then the name and address from column 46 with town
    // and province set apart, a date ending at column 61, a reference, the agent, one invoice, and
    // four totals ending at column 71.
    const std::string header = "PRINT2K-SLR50NNAN" + W("§") + std::string(61, ' ') + "1";
    // at starts the text at a column counted from 1, and endingAt ends it there: endingAt(61,
    // "9.05.23") puts 54 blanks first.
    auto at = [](size_t column, const std::string& text) { return std::string(column - 1, ' ') + text; };
    auto endingAt = [](size_t column, const std::string& text) {
        return std::string(column - text.size(), ' ') + text;
    };
    // Number ending at column 9, year at 17-20, amount ending at 36, due date at 54, overdue amount at 71.
    auto invoice = [](const std::string& n, const std::string& amount, const std::string& due) {
        std::string line;
        auto append = [&line](size_t column, const std::string& text) {
            // Pads from what the line already holds so that the text ends at the column: after the
            // number fills 9 characters, append(20, "2023") adds 20 - 9 - 4 = 7 blanks.
            line += std::string(column - line.size() - text.size(), ' ') + text;
        };
        append(9, n);
        append(20, "2023");
        append(36, amount);
        append(54, due);
        append(71, amount);
        return line;
    };
    auto total = [&](const std::string& amount) { return endingAt(71, amount); };
    std::string spool;
    for (const char* name : {"VERDI GIUSEPPE SNC", "NERI ANNA"}) {
        for (const std::string& line : std::vector<std::string>{
                 header, at(46, name), at(46, "VIA GARIBALDI 7"),
                 at(46, "20100 MILANO") + std::string(16, ' ') + "MI", endingAt(61, "9.05.23"),
                 "      Rif. 004567", "        7A BIANCHI LUCA", invoice("12345", "1.234,56", "30/04/23"),
                 total("1.234,56"), total("12,34"), total("40,00"), total("1.286,90")})
            spool += line + "\r\n";
    }
    // The reader is given only txtC01. The letter shows the date with a leading zero, the code
    // taken from the Rif. line, and town and province with their blanks collapsed.
    DiffideTexts texts;
    texts.txtC01 = ctx.diffide.text("txtC01");
    readDI(spool, texts, model);
    ASSERT_EQ(model.recipients.size(), 2u);
    for (size_t i = 0; i < model.rowCount(); ++i) // the second document is held back
        if (model.rowDocument(i) == 2) model.setRowTicked(i, false);

    RunResult r = compose();
    ASSERT_EQ(r.pdfFiles, std::vector<std::string>{outFile("DI_2026-03-05_142501_VERDI-GIUS_004567.pdf")});
    const test::PageWords page = test::readWords(r.pdfFiles[0])[0];
    EXPECT_TRUE(textAt(page, "20100 MILANO MI", 115, 65, Align::Left, Face::Arial));
    EXPECT_TRUE(textAt(page, "Borgolungo Verde, 09.05.23", 115, 88, Align::Left, Face::Times));
    EXPECT_TRUE(textAt(page, "Codice cliente: 004567", 190, 92, Align::Right, Face::Times));
    EXPECT_TRUE(textAt(page, "12345", 35, 123.75, Align::Centre, Face::Courier));
    EXPECT_TRUE(textAt(page, "1.286,90", 175, 211, Align::Right, Face::Courier));
}

TEST_F(DiffideLetters, GeneratedSpoolGivesOneCleanLetterPerDocument) {
    DiffideTexts texts;
    texts.txtC01 = ctx.diffide.text("txtC01");
    readDI(spoolgen::generate(spoolgen::Layout::DI, {.seed = 7, .documents = 6}), texts, model);
    ctx.vSEL = false;
    RunResult r = pdfStampaDI(ctx, model, diDST(ctx));
    ASSERT_EQ(r.outcome, RunOutcome::Done);
    ASSERT_EQ(r.pdfFiles.size(), model.recipients.size());
    ASSERT_EQ(r.pdfFiles.size(), 6u);
    for (size_t i = 0; i < r.pdfFiles.size(); ++i) {
        const test::ToolOutput check = test::qpdfCheck(r.pdfFiles[i]);
        EXPECT_EQ(check.status, 0) << check.text;
        const std::vector<test::PageWords> pages = test::readWords(r.pdfFiles[i]);
        ASSERT_FALSE(pages.empty());
        // Seed 7 fixes the generated content. PDF i must show recipient i's name, converted from
        // CP-1252 to the UTF-8 of the read words, so the letters follow recipient order.
        EXPECT_TRUE(
            textAt(pages[0], cp1252ToUtf8(model.recipients[i].name), 115, 55, Align::Left, Face::Arial));
        // A document's second page draws the second letterhead; every picture is stored once.
        EXPECT_EQ(test::distinctImages(test::listImages(r.pdfFiles[i])), pages.size() > 1 ? 3u : 2u);
    }
}

} // namespace
} // namespace tuk
