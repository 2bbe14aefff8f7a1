/*
 * Tests the SOLLECITI composition, run through pdfStampaSA or a SollecitiComposer. Each selected
 * document becomes a letter page followed by a payment slip page in one PDF, and the run also
 * writes a recipient CSV and a log. Sollecito holds one reminder's variable fields;
 * SollecitiRun::add lays them out as rows the way the reader does, while two tests build spool
 * text and pass it through readSA. Letter lines are checked at x 10 on baselines lineY(k), and
 * slip text is checked as upward text at fixed coordinates. Other tests cover selection, a stopped
 * run, fallback glyphs, amounts too large for the slip, a missing font or picture, and an output
 * file that cannot be opened.
 */
#include "common/cp1252.h"
#include "common/text.h"
#include "compose/composer_sa.h"
#include "compose/per_run_fixture.h"
#include "spool/readers.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/resource.h>
#include <tuple>
#include <unistd.h>

namespace tuk {
namespace {

using test::Align;
using test::Face;
using test::kCourierCharMm;

// One reminder as the reader lays out its rows.
struct Sollecito {
    std::string code = "012345";
    // The inner run of spaces is kept in the CSV and the letter list. On the page, words are
    // matched one by one, so the tests look for "ROSSI MARIO SRL".
    std::string name = "ROSSI   MARIO SRL";
    std::string street = "VIA ROMA 1";
    // Postcode, town and province share one row and read back as "37121 VERONA VR".
    std::string town = "37121 VERONA                     VR";
    std::string invoice = "FATTURA N 2024/00123    15/01/24  SCADENZA 15/02/24          1.234,56";
    std::string amount = "1.234,56";
    bool paymentRow = true;

    // The slip shows this text whole at (201, 152). Its 18 characters between the angle brackets
    // also appear at (151, 158.5).
    std::string paymentCode() const { return "<0000000000" + code + "69>"; }
};

// Column at which the four address rows start on the letter. On the page this is 43 Courier
// character widths right of the margin.
constexpr int kAddressIndent = 43;
// Source of blank padding. Every substr taken from it below is at most 80 long.
const std::string kBlanks(80, ' ');

struct SollecitiRun : test::PerRunFixture {
    void SetUp() override {
        PerRunFixture::SetUp();
        ctx.lblSrcFILE = "solleciti1.spl";
        setOption("textHSPACING", 2.25f); // as the shipped options: 4.5 mm between lines
    }

    // Rows 1 to 16 of every reminder; the drawn line k of a letter stands at 62 + 4.5 k.
    void add(const Sollecito& s, uint32_t number) {
        startDocument(number);
        // The four address rows: code, name, street and town, each pushed to column 43.
        for (const std::string& field : {"Cod. " + s.code, s.name, s.street, s.town})
            addRow(kBlanks.substr(0, kAddressIndent) + field);
        for (const char* line : {"", "Spett.le", "", "Verona, 05/03/2026", "", "OGGETTO: SOLLECITO", "",
                                 "Risultano non pagate le seguenti fatture:"})
            addRow(line);
        addRow(s.invoice);
        // A 13-dash underline starting at column 61, followed by a blank row.
        addRow(kBlanks.substr(0, 61) + std::string(13, '-'));
        addRow("");
        // With no amount the closing "Distinti saluti" row replaces the amount row, so the letter
        // has no "importo da pagare" line.
        addRow(s.amount.empty() ? "Distinti saluti" : "importo da pagare" + kBlanks.substr(0, 40) + s.amount);
        if (s.paymentRow) addRow("/*** " + s.paymentCode());
        endDocument();
        model.recipients.push_back({s.code, s.name, s.street, "37121", "VERONA", "VR", "", "", ""});
    }

    RunResult run() { return pdfStampaSA(ctx, model, saDST(ctx)); }
};

// Baseline of drawn letter line k: k = 0 gives 62, and k = 15, the amount row, gives 129.5.
double lineY(int k) {
    return 62 + 4.5 * k;
}

TEST_F(SollecitiRun, EachDocumentGivesItsLetterPageAndThenItsSlip) {
    Sollecito first, second;
    second.code = "000100";
    second.name = "BIANCHI LUIGI";
    second.invoice = "FATTURA N 2024/00777    01/02/24  SCADENZA 01/03/24             56,00";
    second.amount = "56,00";
    add(first, 1);
    add(second, 2);
    const RunResult r = run();
    ASSERT_EQ(r.outcome, RunOutcome::Done);
    EXPECT_EQ(r.pdfCount, 2);
    ASSERT_EQ(r.pdfFiles.size(), 1u);
    const std::string& pdf = r.pdfFiles[0];
    EXPECT_EQ(pdf, outFolder() + "SA_solleciti1_20260305142501.pdf");

    const test::ToolOutput check = test::qpdfCheck(pdf);
    EXPECT_EQ(check.status, 0) << check.text;
    const auto pages = test::readWords(pdf);
    // Two documents give four pages in one file, each letter directly followed by its slip.
    ASSERT_EQ(pages.size(), 4u); // letter, slip, letter, slip

    // Letter page: the lines as they stand, Courier bold 10 from (10, 62), 4.5 mm apart.
    const test::PageWords& letter = pages[0];
    // The address column starts 43 Courier character widths right of the 10 mm margin.
    const double indented = 10 + kAddressIndent * kCourierCharMm;
    EXPECT_TRUE(test::textAt(letter, "Cod. 012345", indented, lineY(0), Align::Left, Face::Courier));
    EXPECT_TRUE(test::textAt(letter, "ROSSI MARIO SRL", indented, lineY(1), Align::Left, Face::Courier));
    EXPECT_TRUE(test::textAt(letter, "37121 VERONA VR", indented, lineY(3), Align::Left, Face::Courier));
    EXPECT_TRUE(test::textAt(letter, "Spett.le", 10, lineY(5), Align::Left, Face::Courier));
    EXPECT_TRUE(test::textAt(letter, "FATTURA N 2024/00123", 10, lineY(12), Align::Left, Face::Courier));
    EXPECT_TRUE(test::textAt(letter, "importo da pagare", 10, lineY(15), Align::Left, Face::Courier));
    EXPECT_EQ(test::pageText(letter).find("/***"), std::string::npos); // the payment-code row is not printed
    // The rows that open a document must not be printed either.
    EXPECT_EQ(test::pageText(letter).find("NEW DOC"), std::string::npos);

    // Each slip holds its own document's data; the address lines are trimmed and closed up.
    struct SlipCheck {
        size_t page;
        Sollecito doc;
        std::string amountCode, invoiceAmount;
    } slips[] = {{1, first, "00001234+56>", "1.234,56"}, {3, second, "00000056+00>", "56,00"}};
    for (const SlipCheck& s : slips) {
        SCOPED_TRACE(s.page);
        const test::PageWords& slip = pages[s.page];
        // The three address lines step 3 mm apart in the first coordinate and share the second.
        // The name passes through slipAddressLine first.
        EXPECT_TRUE(test::upwardTextAt(slip, slipAddressLine(s.doc.name), 148.5, 109.5));
        EXPECT_TRUE(test::upwardTextAt(slip, s.doc.street, 151.5, 109.5));
        EXPECT_TRUE(test::upwardTextAt(slip, "37121 VERONA VR", 154.5, 109.5));
        EXPECT_TRUE(test::upwardTextAt(slip, s.doc.amount, 121.5, 63));
        // The total goes in the box at (121.5, 63), and the invoice row's own amount at (168.5,
        // 70).
        EXPECT_TRUE(test::upwardTextAt(slip, s.invoiceAmount, 168.5, 70));
        EXPECT_TRUE(test::upwardTextAt(slip, s.amountCode, 201, 85.96));
        EXPECT_TRUE(test::upwardTextAt(slip, s.doc.paymentCode(), 201, 152));
        EXPECT_TRUE(test::upwardTextAt(slip, s.doc.paymentCode().substr(1, 18), 151, 158.5));
    }

    // Letterhead, address banner and slip are each stored once and drawn on every page that shows them.
    const auto images = test::listImages(pdf);
    // Six image placements over four pages come from only three stored pictures.
    EXPECT_EQ(images.size(), 6u);
    EXPECT_EQ(test::distinctImages(images), 3u);
    const auto fonts = test::fontNames(pdf);
    EXPECT_EQ(std::set<std::string>(fonts.begin(), fonts.end()),
              (std::set<std::string>{"OCRBRegular", "CourierNew,Bold"}));

    // One CSV line per recipient, in the order they were added, with the name's spacing as given.
    EXPECT_EQ(dir.read("out/SA_solleciti1_20260305142501.csv"),
              "012345;ROSSI   MARIO SRL;VIA ROMA 1;37121;VERONA;VR;\r\n"
              "000100;BIANCHI LUIGI;VIA ROMA 1;37121;VERONA;VR;\r\n");
    // The whole log: the status line, then the PDF and CSV paths in brackets, each ending in CRLF.
    EXPECT_EQ(dir.read("out/SA_solleciti1_20260305142501.log"),
              "00 ;) NESSUN ERRORE\r\nPDF [" + pdf + "]\r\nCSV [" + r.csvFile + "]\r\n");

    // One entry a letter: its document, recipient and pages, the slip included.
    ASSERT_EQ(r.letters.size(), 2u);
    // Fields in order: document, code, name, file, pages and notes. Two pages count the slip, and
    // notes 0 means no adaptation.
    const LetterEntry expected[] = {{1, "012345", "ROSSI   MARIO SRL", pdf, 2, 0},
                                    {2, "000100", "BIANCHI LUIGI", pdf, 2, 0}};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(r.letters[i].document, expected[i].document);
        EXPECT_EQ(r.letters[i].code, expected[i].code);
        EXPECT_EQ(r.letters[i].name, expected[i].name);
        EXPECT_EQ(r.letters[i].file, expected[i].file);
        EXPECT_EQ(r.letters[i].pages, expected[i].pages);
        EXPECT_EQ(r.letters[i].notes, expected[i].notes);
    }
}

TEST_F(SollecitiRun, OnlyTheTickedDocumentIsComposed) {
    Sollecito docs[3];
    docs[0].code = "000001";
    docs[1].code = "000002";
    docs[2].code = "000003";
    for (uint32_t i = 0; i < 3; ++i)
        add(docs[i], i + 1);
    // Every document has the same row count, because only the six-character code differs between
    // them.
    const size_t rowsPerDocument = model.rowCount() / 3;
    // Ticks just document 2's rows, the second third of the table.
    tickOnly(rowsPerDocument, 2 * rowsPerDocument - 1);

    const RunResult r = run();
    EXPECT_EQ(r.pdfCount, 1);
    const auto pages = test::readWords(r.pdfFiles.at(0));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(test::textAt(pages[0], "Cod. 000002", 10 + kAddressIndent * kCourierCharMm, lineY(0),
                             Align::Left, Face::Courier));
    EXPECT_TRUE(test::upwardTextAt(pages[1], docs[1].paymentCode(), 201, 152));
    ASSERT_EQ(r.letters.size(), 1u);
    EXPECT_EQ(r.letters[0].document, 2u);
    EXPECT_EQ(r.letters[0].code, "000002");
    EXPECT_EQ(r.letters[0].pages, 2);
    // Every recipient row goes to the CSV of a SOLLECITI run.
    EXPECT_EQ(split(dir.read("out/SA_solleciti1_20260305142501.csv"), "\r\n").size(), 4u);
}

TEST_F(SollecitiRun, AStoppedRunClosesItsFileAfterTheCurrentDocument) {
    for (uint32_t i = 0; i < 3; ++i)
        add(Sollecito{}, i + 1);
    // The stop comes at the second check. The run still finishes document 2 with its slip, then
    // closes the file.
    op.stopAfterChecks = 2; // asked while the second document is drawn
    const RunResult r = run();
    EXPECT_EQ(r.outcome, RunOutcome::Stopped);
    EXPECT_EQ(r.pdfCount, 2);
    const test::ToolOutput check = test::qpdfCheck(r.pdfFiles.at(0));
    EXPECT_EQ(check.status, 0) << check.text;
    // The closed file passes qpdf and holds two complete letter-and-slip pairs. Nothing of the
    // third document is in it.
    EXPECT_EQ(test::readWords(r.pdfFiles.at(0)).size(), 4u); // two letters, each with its slip
    ASSERT_EQ(r.letters.size(), 2u); // the letters the file holds, the last one with its slip
    EXPECT_EQ(r.letters[1].pages, 2);
    // A stopped run leaves no CSV and no log on disk, although their names are still returned.
    EXPECT_FALSE(std::filesystem::exists(fsPath(r.csvFile)));
    EXPECT_FALSE(std::filesystem::exists(fsPath(r.logFile)));
    EXPECT_EQ(r.statusText, "lavoro interrotto - 2 documenti");
    // The status text is also published in op.status[1], and the operation goes back to idle.
    EXPECT_EQ(op.status[1], r.statusText);
    EXPECT_EQ(op.phase, Phase::Idle);
}

TEST_F(SollecitiRun, UntickedRowsAreLeftOutAndTheLastDocumentStillGetsItsSlip) {
    add(Sollecito{}, 1);
    model.setRowTicked(6, false);                    // "Spett.le": the lines below close up
    // The last row is left unticked; the slip must still follow the letter.
    model.setRowTicked(model.rowCount() - 1, false); // the list ends with an unprocessed row
    const auto pages = test::readWords(run().pdfFiles.at(0));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(test::pageText(pages[0]).find("Spett.le"), std::string::npos);
    EXPECT_TRUE(test::textAt(pages[0], "Verona, 05/03/2026", 10, lineY(6), Align::Left, Face::Courier));
    EXPECT_TRUE(test::upwardTextAt(pages[1], "ROSSI MARIO SRL", 148.5, 109.5));
}

TEST_F(SollecitiRun, ASlipCarriesNothingOfThePreviousDocument) {
    Sollecito second;
    second.name = "VERDI ANNA";
    second.invoice = "Nessuna fattura";
    // An empty amount puts "Distinti saluti" in place of the amount row, and no payment row is
    // added.
    second.amount.clear();
    second.paymentRow = false;
    add(Sollecito{}, 1);
    add(second, 2);
    const auto pages = test::readWords(run().pdfFiles.at(0));
    ASSERT_EQ(pages.size(), 4u);
    const std::string slip = test::pageText(pages[3]);
    EXPECT_NE(slip.find("VERDI ANNA"), std::string::npos);
    // Every value here belongs to document 1 only; none may reach document 2's slip.
    for (const char* inherited : {"1.234,56", "2024/00123", "15/01/24", "00001234+56>", "012345"})
        EXPECT_EQ(slip.find(inherited), std::string::npos) << inherited;
}

TEST_F(SollecitiRun, TheDocumentsWhoseSlipNeededAStandInForAGlyphAreKnown) {
    Sollecito first, second, third;
    second.name = W("CAFFÈ DEL CORSO");
    third.name = W("VERDI ANNA 3° PIANO");
    add(first, 1);
    add(second, 2);
    add(third, 3);
    {
        // The font shipped with the options has these glyphs, so no document is noted and the
        // status is the plain one.
        SollecitiComposer shipped(ctx, model);
        ASSERT_EQ(runPerRun(ctx, model, shipped, shipped.outputFolder()).outcome, RunOutcome::Done);
        EXPECT_TRUE(shipped.notes.documents().empty());
        EXPECT_EQ(op.status[1], "lavoro terminato");
    }
    // An OCR-B without the accented capitals and the degree sign.
    std::filesystem::create_directory(dir.path() / "plain");
    // Fixture font lacking È and the degree sign. The relative option path below is taken from the
    // test folder.
    std::filesystem::copy_file(std::string(TUK_DATA_DIR) + "/../tests/pdf_fonts/fixtures/OCRB.ttf",
                               dir.path() / "plain" / "OCRB.ttf");
    ctx.options.at("fontOCRB").text = "plain/OCRB.ttf";
    SollecitiComposer plain(ctx, model);
    const RunResult r = runPerRun(ctx, model, plain, plain.outputFolder());
    // The plain font's wider pitch may also condense a slip text; the stand-ins are what counts here.
    std::vector<std::string> standIns;
    for (const auto& d : plain.notes.documents())
        if (d.notes & static_cast<unsigned>(LetterNote::FallbackGlyph)) standIns.push_back(d.name);
    // Notes name each letter as "documento N" followed by the recipient name. Document 1's plain
    // name is absent.
    EXPECT_EQ(standIns, (std::vector<std::string>{W("documento 2 CAFFÈ DEL CORSO"),
                                                  W("documento 3 VERDI ANNA 3° PIANO")}));
    EXPECT_NE(op.status[1].find("lettere adattate"), std::string::npos);
    EXPECT_NE(test::readFile(r.logFile).find(W("ADATTATA [documento 2 CAFFÈ DEL CORSO] ")),
              std::string::npos);
    const auto pages = test::readWords(r.pdfFiles.at(0));
    ASSERT_EQ(pages.size(), 6u);
    // On document 3's slip the degree sign comes out as the letter o.
    EXPECT_TRUE(test::upwardTextAt(pages[5], "VERDI ANNA 3o PIANO", 148.5, 109.5));
}

TEST_F(SollecitiRun, ASlipNeverShowsAFigureOtherThanTheLetters) {
    Sollecito fits, billion, hundredMillion;
    billion.code = "000100";
    billion.amount = "1.234.567.890,12";
    hundredMillion.code = "000200";
    hundredMillion.amount = "123.456.789,00";
    add(fits, 1);
    add(billion, 2);
    add(hundredMillion, 3);
    const RunResult r = run();
    ASSERT_EQ(r.outcome, RunOutcome::Done);
    const auto pages = test::readWords(r.pdfFiles.at(0));
    ASSERT_EQ(pages.size(), 6u);
    // The amount that fits: boxes, words and code line as always.
    EXPECT_TRUE(test::upwardTextAt(pages[1], "1.234,56", 121.5, 63));
    EXPECT_TRUE(test::upwardTextAt(pages[1], "00001234+56>", 201, 85.96));
    // The slip writes the amount in words, with the cents after a slash.
    EXPECT_NE(test::pageText(pages[1]).find("milleduecentotrentaquattro/56"), std::string::npos);
    // The others: the letter keeps its figure, the slip leaves the amount blank for the payer, and the
    // code line keeps its payment code and account with no amount field between them.
    for (const auto& [letter, amount, code] : {std::tuple{2, billion.amount, billion.code},
                                               std::tuple{4, hundredMillion.amount, hundredMillion.code}}) {
        SCOPED_TRACE(amount);
        EXPECT_NE(test::pageText(pages[letter]).find(amount), std::string::npos);
        const std::string slip = test::pageText(pages[letter + 1]);
        // No part of either large amount, no amount-code ending and no spelled-out millions may
        // appear on the slip.
        for (const char* figure : {"234.567.890", "123.456.789", "+12>", "+00>", "milioni"})
            EXPECT_EQ(slip.find(figure), std::string::npos) << figure;
        EXPECT_TRUE(test::upwardTextAt(pages[letter + 1], "<0000000000" + code + "69>", 201, 152));
        // The line at (201, 50.4) is expected to carry the same text for both documents.
        EXPECT_TRUE(test::upwardTextAt(pages[letter + 1], "40506070<  896>", 201, 50.4));
        // The invoice string was left at its default, so the invoice box still shows 1.234,56.
        EXPECT_TRUE(test::upwardTextAt(pages[letter + 1], "1.234,56", 168.5, 70)); // the invoice row's own
    }
    // Each such letter is named wherever adapted letters are.
    const std::string runLog = test::readFile(r.logFile);
    // Both the run log and the application log must name each adapted letter, in their own
    // wording.
    for (const char* name : {"[documento 2 ROSSI   MARIO SRL] bollettino senza importo",
                             "[documento 3 ROSSI   MARIO SRL] bollettino senza importo"}) {
        EXPECT_NE(runLog.find(std::string("ADATTATA ") + name), std::string::npos) << runLog;
        EXPECT_NE(test::readFile(ctx.log.file()).find(std::string("lettera adattata ") + name),
                  std::string::npos);
    }
    // Document 1's slip was not adapted, so the run log never mentions it.
    EXPECT_EQ(runLog.find("documento 1"), std::string::npos);
    EXPECT_NE(op.status[1].find("2 lettere adattate"), std::string::npos) << op.status[1];
}

TEST_F(SollecitiRun, AMissingFontOrSlipPictureStopsTheRunBeforeAnyFileNamingIt) {
    add(Sollecito{}, 1);
    const struct {
        const char* key;
        std::string value, named;
        // A missing font fails the run, while a missing picture ends it with a different outcome.
        RunOutcome outcome; // a missing picture ends the application
    } cases[] = {
        {"fontOCRB", "__font/none.ttf", dir.folder() + "__font/none.ttf", RunOutcome::Failed},
        {"formBULLETTIN", dir.folder() + "__img/none.jpg", dir.folder() + "__img/none.jpg",
         RunOutcome::Ended},
    };
    for (const auto& c : cases) {
        // The option is restored right after each run, so the next case fails only on its own
        // missing file.
        const std::string kept = ctx.options.at(c.key).text;
        ctx.options.at(c.key).text = c.value;
        const RunResult r = run();
        ctx.options.at(c.key).text = kept;
        EXPECT_EQ(r.outcome, c.outcome) << c.key;
        ASSERT_EQ(r.problems.size(), 1u) << c.key;
        EXPECT_EQ(r.problems[0].kind, ProblemKind::MissingFile);
        // The problem text names the missing file in square brackets.
        EXPECT_NE(r.problems[0].text.find("[" + c.named + "]"), std::string::npos) << r.problems[0].text;
        EXPECT_TRUE(r.pdfFiles.empty());
        // The check comes before any output is opened, so the out folder stays empty.
        EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "out")) << c.key;
    }
}

// A host line: six columns of control and margin, a 50-character left field, a blank, a 36-character field.
std::string hostLine(std::string_view left, std::string_view field) {
    // Pads with n blanks, then cuts to n: "AB" with n = 3 gives "AB ".
    auto fixed = [](std::string_view t, size_t n) {
        return (std::string(t) + std::string(n, ' ')).substr(0, n);
    };
    return std::string(6, ' ') + fixed(left, 50) + " " + fixed(field, 36);
}

TEST_F(SollecitiRun, ASpoolReadByTheReaderFillsTheSlipFromItsRows) {
    std::string spool;
    // Two documents with the same text, differing only in the code at the end of the first field.
    for (const char* code : {"012345", "000100"}) {
        const std::vector<std::string> lines = {
            "1",
            "",
            "      BRIX ITALIA SRL",
            "",
            hostLine("Sollecito di pagamento", "SPETT.LE DITTA                " + std::string(code)),
            hostLine("Data: 10/05/2023", "ROSSI  MARIO SRL"),
            hostLine("", "PIAZZA DUOMO 57"),
            hostLine("Agente: 21", ""),
            hostLine("", "00100 ROMA                       RM"),
            "      OGGETTO: SOLLECITO DI PAGAMENTO",
            "      Dalla verifica risultano scoperte",
            "      le partite",
            "      sotto elencate.",
            "      Vi preghiamo",
            "      di provvedere.",
            "      Grazie.",
            "      DOCUMENTO      DATA       SCADENZA           IMPORTO",
            "      FATTURA N 2023/00123 DEL 15/02/23  SCAD. 15/03/23          1.234,56",
            "      FATTURA N 2023/00456 DEL 20/02/23  SCAD. 20/03/23             56,00",
            "+              ",
            "                                                  1.290,56",
            "",
            "      IMPORTO DA PAGARE                               1.290,56",
            "      Distinti saluti",
            "      BRIX ITALIA SRL",
            "      Ufficio crediti",
            "",
            "",
            ""};
        for (const std::string& l : lines)
            spool += l + "\r\n";
    }
    // The reader fills the model's rows and recipients from the spool alone; add is not used here.
    readSA(spool, model);

    const RunResult r = run();
    const auto pages = test::readWords(r.pdfFiles.at(0));
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_TRUE(test::textAt(pages[0], "ROSSI MARIO SRL", 10 + kAddressIndent * kCourierCharMm, lineY(1),
                             Align::Left, Face::Courier));
    for (size_t page : {1, 3}) {
        const std::string code = page == 1 ? "012345" : "000100";
        // The two characters each code is expected to be followed by on the slip, taken as given.
        const std::string check = page == 1 ? "69" : "07";
        const std::string payment = "<0000000000" + code + check + ">";
        SCOPED_TRACE(code);
        EXPECT_TRUE(test::upwardTextAt(pages[page], "ROSSI MARIO SRL", 148.5, 109.5));
        EXPECT_TRUE(test::upwardTextAt(pages[page], "PIAZZA DUOMO 57", 151.5, 109.5));
        EXPECT_TRUE(test::upwardTextAt(pages[page], "00100 ROMA RM", 154.5, 109.5));
        // The slip takes its invoice details from the last invoice row, split into number, date
        // and amount.
        EXPECT_TRUE(test::upwardTextAt(pages[page], "2023/00456", 160.5, 70)); // the last invoice row
        EXPECT_TRUE(test::upwardTextAt(pages[page], "20/02/23", 164.5, 70));
        EXPECT_TRUE(test::upwardTextAt(pages[page], "56,00", 168.5, 70));
        // The total comes from the IMPORTO DA PAGARE row, not the sum of the invoice rows.
        EXPECT_TRUE(test::upwardTextAt(pages[page], "1.290,56", 121.5, 63));
        EXPECT_TRUE(test::upwardTextAt(pages[page], "00001290+56>", 201, 85.96));
        EXPECT_TRUE(test::upwardTextAt(pages[page], payment, 201, 152));
        EXPECT_TRUE(test::upwardTextAt(pages[page], payment.substr(1, 18), 151, 158.5));
    }
}

TEST_F(SollecitiRun, AFileThatCannotBeCreatedIsReportedAndNoFontErrorFollows) {
    Sollecito first;
    add(first, 1);
    // No descriptor left for the letter file: the first open of the run fails.
    int highest = 0;
    // The iterator's own descriptor shows up in this listing and is closed afterwards. The fill
    // loop below takes that gap too.
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
        highest = std::max(highest, std::stoi(e.path().filename().string()));
    struct rlimit old {};
    getrlimit(RLIMIT_NOFILE, &old);
    struct rlimit few = old;
    // The new limit lets no descriptor be opened above the highest one listed.
    few.rlim_cur = static_cast<rlim_t>(highest + 1);
    // Every number below the limit must be taken for the next open to fail.
    std::vector<int> fillers;
    for (int fd = 0; fd <= highest; ++fd)
        if (fcntl(fd, F_GETFD) == -1) fillers.push_back(::open("/dev/null", O_RDONLY));
    setrlimit(RLIMIT_NOFILE, &few);
    const RunResult r = run();
    // The limit is put back before the fillers are closed, so later tests get their descriptors
    // again.
    setrlimit(RLIMIT_NOFILE, &old);
    for (int fd : fillers)
        ::close(fd);
    EXPECT_EQ(r.outcome, RunOutcome::Failed);
    ASSERT_FALSE(r.problems.empty());
    // The folder or the file is named, not a font the writer could not add for want of a file.
    EXPECT_NE(r.problems[0].text.find("[" + outFolder()), std::string::npos) << r.problems[0].text;
    for (const Problem& p : r.problems)
        EXPECT_EQ(p.text.find("AddFont"), std::string::npos) << p.text;
    // The failed open leaves no partial file behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "out"));
}

} // namespace
} // namespace tuk
