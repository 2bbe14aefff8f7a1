/*
 * Tests the PROMEMORIA composition done by pdfStampaPS, on documents built row by row through the
 * per-run fixture or read from a spool by readPS and readPS_ASC. PromemoriaRun names the spool and
 * sets the two line spacings; add builds one document and its recipient. Each test runs the
 * composer, then reads back the PDF's words, fonts and images, the CSV and the log. Positions are
 * in millimetres: text starts at x 10 on baseline 62, and rows step 4.2 mm in compressed stretches
 * and 4.5 mm elsewhere.
 */
#include "common/text.h"
#include "compose/composer_ps.h"
#include "compose/per_run_fixture.h"
#include "spool/list_ops.h"
#include "spool/readers.h"

#include <gtest/gtest.h>
#include <set>

namespace tuk {
namespace {

using test::Align;
using test::Face;

// A 39-dash rule. At the end of a RIEPILOGO row or alone in a spool line, the tests expect it to
// bring back compressed spacing and to drop the row right after it.
const std::string kRule(39, '-');

struct PromemoriaRun : test::PerRunFixture {
    void SetUp() override {
        PerRunFixture::SetUp();
        ctx.lblSrcFILE = "sollecitips1.spl";
        // Each option value is half the step the tests then measure: 2.25 gives rows 4.5 mm apart
        // and 2.1 gives 4.2 mm.
        setOption("textHSPACING", 2.25f); // the shipped spacings: 4.5 mm normal, 4.2 mm compressed
        setOption("textLSPACING", 2.1f);
    }

    // Every recipient gets the same address. Only the code, and the name built from it, differ, so
    // the CSV lines can be told apart.
    void add(const std::string& code, const std::vector<std::string>& lines, uint32_t number) {
        startDocument(number);
        for (const std::string& line : lines)
            addRow(line);
        endDocument();
        model.recipients.push_back(
            {code, "CLIENTE " + code, "VIA ROMA 1", "37121", "VERONA", "VR", "", "", ""});
    }

    // Always the first run's CSV name. A second run in the same second writes a "_2" file instead,
    // so this keeps reading the first one.
    std::string csv() const { return dir.read("out/PS_sollecitips1_20260305142501.csv"); }
};

TEST_F(PromemoriaRun, StatementLinesAreCompressedAndTheLetterTextIsNot) {
    // Each line with the baseline it must get; a null baseline marks a line that is not printed.
    struct Line {
        std::string text;
        double y;
    };
    // No baseline on the page can be -1, and the value is assigned rather than computed, so the
    // exact comparison further down is reliable.
    const double skipped = -1;
    // Traced: 62, then +4.2 to 66.2, 70.4 and 74.6. The gap after "Ns rif." is 4.5, giving 79.1
    // and 83.6. The dropped row takes no slot, so FT-2 sits 4.2 below the rule row at 87.8. The
    // "-" marker row at 96.2 turns normal spacing back on, giving 100.7.
    const std::vector<Line> lines = {
        {"ESTRATTO CONTO", 62}, // compressed from the start: 4.2 mm
        {"DOCUMENTO DATA IMPORTO", 66.2},
        {"FT-1 15/01/24 100,00", 70.4},
        {"Ns rif. UFFICIO CREDITI", 74.6}, // normal from this line on: 4.5 mm
        {"Vi ricordiamo le scadenze", 79.1},
        {"RIEPILOGO " + kRule, 83.6}, // compressed again, and the next row is passed over
        {"DOCUMENTO DATA IMPORTO RIPETUTO", skipped},
        {"FT-2 01/02/24 56,00", 87.8},
        {"FT-3 01/03/24 7,00", 92.0},
        {"-     nel caso aveste gia' pagato", 96.2}, // any letter case
        {"la presente e' nulla.", 100.7},
    };
    std::vector<std::string> texts;
    for (const Line& l : lines)
        texts.push_back(l.text);
    add("000001", texts, 1);

    const RunResult r = pdfStampaPS(ctx, model, psDST(ctx));
    ASSERT_EQ(r.outcome, RunOutcome::Done);
    EXPECT_EQ(r.pdfFiles.at(0), outFolder() + "PS_sollecitips1_20260305142501.pdf");
    // A zero exit status from the qpdf check means the written file passed its structural check.
    // The tool's text is printed only on failure.
    const test::ToolOutput check = test::qpdfCheck(r.pdfFiles[0]);
    EXPECT_EQ(check.status, 0) << check.text;
    const auto pages = test::readWords(r.pdfFiles[0]);
    ASSERT_EQ(pages.size(), 1u);
    for (const Line& l : lines) {
        if (l.y == skipped)
            EXPECT_TRUE(test::findAll(pages[0], l.text).empty()) << l.text;
        else
            EXPECT_TRUE(test::textAt(pages[0], l.text, 10, l.y, Align::Left, Face::Courier));
    }
    // The OCR-B font is part of the file even though no PROMEMORIA text uses it.
    const auto fonts = test::fontNames(r.pdfFiles[0]);
    EXPECT_EQ(std::set<std::string>(fonts.begin(), fonts.end()),
              (std::set<std::string>{"OCRBRegular", "CourierNew,Bold"}));
    // 15 characters are exactly "NESSUN ERRORE" plus CRLF. The log goes on with the file lines, so
    // only this prefix is compared.
    EXPECT_EQ(dir.read("out/PS_sollecitips1_20260305142501.log").substr(0, 15), "NESSUN ERRORE\r\n");
}

TEST_F(PromemoriaRun, SelectionLeavesOutRowsAndDocumentsAndTheirCsvLines) {
    add("000001", {"UNO A", "UNO B", "UNO C"}, 1);
    add("000002", {"DUE A"}, 2);
    add("000003", {"TRE A", "TRE B"}, 3);
    // Document 2 unticked whole; in document 1 the middle line is unticked.
    model.setRowTicked(2, false);
    for (size_t row = 5; row <= 7; ++row)
        model.setRowTicked(row, false);

    RunResult r = pdfStampaPS(ctx, model, psDST(ctx));
    EXPECT_EQ(r.pdfCount, 2);
    const auto pages = test::readWords(r.pdfFiles.at(0));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(test::pageText(pages[0]), "UNO A UNO C");
    // 66.2 = 62 + 4.2: UNO C takes the slot UNO B would have had, in the compressed step the text
    // starts with.
    EXPECT_TRUE(test::textAt(pages[0], "UNO C", 10, 66.2, Align::Left, Face::Courier)); // closed up
    EXPECT_EQ(test::pageText(pages[1]), "TRE A TRE B");
    // Each picture is stored once however many pages show it.
    EXPECT_EQ(test::distinctImages(test::listImages(r.pdfFiles[0])), 2u);
    // The CSV lists the recipients of the documents that got a page.
    EXPECT_EQ(csv(), "000001;CLIENTE 000001;VIA ROMA 1;37121;VERONA;VR;\r\n"
                     "000003;CLIENTE 000003;VIA ROMA 1;37121;VERONA;VR;\r\n");

    // With vSEL off the ticks set above are ignored, so all three documents are composed.
    ctx.vSEL = false; // everything, whatever its tick
    r = pdfStampaPS(ctx, model, psDST(ctx));
    EXPECT_EQ(r.pdfCount, 3);
    // The same spool again in the same second: new names, the first run's files kept.
    EXPECT_EQ(r.csvFile, outFolder() + "PS_sollecitips1_20260305142501_2.csv");
    EXPECT_EQ(r.pdfFiles.at(0), outFolder() + "PS_sollecitips1_20260305142501_2.pdf");
    // Splitting on CRLF leaves an empty piece after the last terminator: three recipient lines
    // give 4 pieces and the first run's two lines give 3.
    EXPECT_EQ(split(dir.read("out/PS_sollecitips1_20260305142501_2.csv"), "\r\n").size(), 4u);
    EXPECT_EQ(split(csv(), "\r\n").size(), 3u);
}

TEST_F(PromemoriaRun, SelectedCsvFollowsTheDocumentsWhateverTheTableOrder) {
    add("000001", {"UNO A"}, 1);
    add("000002", {"DUE A"}, 2);
    add("000003", {"TRE A"}, 3);
    // Rows 0 to 2 are document 1's only line plus the rows that open and close it.
    for (size_t row = 0; row <= 2; ++row) // document 1 unticked whole
        model.setRowTicked(row, false);
    RecipientSort sort;
    sort.click(model, 0); // descending: 000003, 000002, 000001

    RunResult r = pdfStampaPS(ctx, model, psDST(ctx));
    EXPECT_EQ(r.pdfCount, 2);
    // The CSV follows the sorted table, while the letters below follow document order, each paired
    // with its own recipient.
    EXPECT_EQ(csv(), "000003;CLIENTE 000003;VIA ROMA 1;37121;VERONA;VR;\r\n"
                     "000002;CLIENTE 000002;VIA ROMA 1;37121;VERONA;VR;\r\n");
    // The letters in run order, each with its own document's recipient whatever the table's order.
    ASSERT_EQ(r.letters.size(), 2u);
    EXPECT_EQ(r.letters[0].document, 2u);
    EXPECT_EQ(r.letters[0].code, "000002");
    EXPECT_EQ(r.letters[0].name, "CLIENTE 000002");
    EXPECT_EQ(r.letters[1].document, 3u);
    EXPECT_EQ(r.letters[1].code, "000003");
    for (const LetterEntry& letter : r.letters) {
        EXPECT_EQ(letter.pages, 1);
        EXPECT_EQ(letter.file, r.pdfFiles.at(0));
    }
}

TEST_F(PromemoriaRun, ASpoolReadByTheReaderKeepsItsTwoSpacings) {
    // Builds a host-format line: six margin columns, a 50-column left field, a blank, then a
    // 36-column field. Each field is padded, then cut to its width.
    auto host = [](std::string_view left, std::string_view field) {
        auto fixed = [](std::string_view t, size_t n) {
            return (std::string(t) + std::string(n, ' ')).substr(0, n);
        };
        return std::string(6, ' ') + fixed(left, 50) + " " + fixed(field, 36);
    };
    const std::vector<std::string> lines = {
        "1",
        "",
        "      BRIX ITALIA SRL",
        "",
        host("Promemoria scadenze", "SPETT.LE DITTA          012345"),
        host("Data: 10/05/2023", "ROSSI MARIO SRL"),
        host("", "PIAZZA DUOMO 57"),
        host("Agente: 21", ""),
        host("", "00100 ROMA                       RM"),
        "      OGGETTO: PROMEMORIA",
        "      Gentile cliente,",
        "      Le ricordiamo",
        "      le prossime scadenze:",
        "      ESTRATTO CONTO",
        "      " + kRule,
        "      DOCUMENTO      DATA       SCADENZA",
        "      FATTURA N. 1192  01/04/2023  22/06/2023   3.259,14",
        "      FATTURA N. 4295  01/04/2023  12/06/2023   6.551,39",
        "-     NEL CASO AVESTE GIA' PROVVEDUTO AL PAGAMENTO, VOGLIATE SCUSARCI.",
        "      Restiamo a disposizione.",
        "Cordiali saluti",
        "BRIX ITALIA SRL",
        "   Servizio clienti",
        "Tel. 0123 456789",
        "www.brix.example",
        "info@brix.example"};
    std::string spool;
    for (const std::string& l : lines)
        spool += l + "\r\n";
    readPS(spool, model);

    const auto pages = test::readWords(pdfStampaPS(ctx, model, psDST(ctx)).pdfFiles.at(0));
    ASSERT_EQ(pages.size(), 1u);
    const test::PageWords& page = pages[0];
    auto baseline = [&](std::string_view text) {
        const auto found = test::findAll(page, text);
        // -100 for a missing text makes the differences below miss their tolerance, rather than
        // indexing an empty result.
        return found.empty() ? -100.0 : found[0].baseline(Face::Courier);
    };
    EXPECT_TRUE(test::findAll(page, "DOCUMENTO DATA SCADENZA").empty()); // the row under the rule
    // The row under the rule is dropped, so the first invoice takes its slot one compressed step
    // below the rule.
    EXPECT_NEAR(baseline("FATTURA N. 1192") - baseline(kRule), 4.2, 0.01);
    EXPECT_NEAR(baseline("FATTURA N. 4295") - baseline("FATTURA N. 1192"), 4.2, 0.01);
    // Normal spacing from the marker on; the reader puts a blank row after it.
    EXPECT_NEAR(baseline("Restiamo a disposizione.") - baseline("NEL CASO AVESTE"), 2 * 4.5, 0.01);
}

TEST_F(PromemoriaRun, TheLegacyStatementKeepsItsTotalUnderTheRule) {
    // The older spool layout: a page marker and 13 "@T" rows come before the letter, and its "@?"
    // sequences are left to readPS_ASC.
    std::vector<std::string> lines = {"!NEW PAGINA"};
    for (int i = 0; i < 13; ++i)
        lines.push_back("@T " + std::to_string(i));
    for (const char* line :
         {"@ASPETT.LE DITTA 4711", "ROSSI MARIO SRL", "VIA ROMA 1", "00100 ROMA RM", "AG. 7A BIANCHI LUCA",
          "OGGETTO: ESTRATTO CONTO AL 15/05/2023", "   OPERAZIONE@?10DATA@?10DARE@?10AVERE@?12SALDO",
          "FATTURA VENDITA @?2001/02/2023@?37100,00@?540,00@?71100,00",
          "   ----------------------------------", "@?05SALDO TOTALE VOSTRO DEBITO@?60 1.234,56",
          "Distinti saluti", "BRIX ITALIA SRL", "AN:   IT60X0542811101000000004711"})
        lines.push_back(line);
    std::string spool;
    for (const std::string& l : lines)
        spool += l + "\r\n";
    readPS_ASC(spool, model);

    const auto pages = test::readWords(pdfStampaPS(ctx, model, psDST(ctx)).pdfFiles.at(0));
    ASSERT_EQ(pages.size(), 1u);
    // The spool's rule is 34 dashes, but the page is searched for an 80-dash rule, the width it is
    // drawn at.
    const auto rule = test::findAll(pages[0], std::string(80, '-'));
    const auto total = test::findAll(pages[0], "SALDO TOTALE VOSTRO DEBITO 1.234,56");
    ASSERT_EQ(rule.size(), 1u);
    ASSERT_EQ(total.size(), 1u);
    // The total's row comes right after the rule, so it sits one compressed step, 4.2 mm, below
    // it.
    EXPECT_NEAR(total[0].baseline(Face::Courier) - rule[0].baseline(Face::Courier), 4.2, 0.01);
}

} // namespace
} // namespace tuk
