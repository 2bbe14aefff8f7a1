/*
 * Tests the NEGOZIAZIONI letter composer pdfStampaNE from model to finished PDF. Each test builds
 * a Model, either row by row with addDocument or by passing a spool to readNE, and then runs the
 * composer with the ctx of the test::LetterFolder fixture. The pdf_probe helpers then read the
 * output back: words with position, alignment and face, plus the images and the font names, while
 * qpdf checks each file's structure. Positions are in millimetres, and texts inside rich boxes add
 * kFirstBaseline to the box top. Settings in ctx must be changed before the composer runs.
 */
#include "common/cp1252.h"
#include "common/fs_name.h"
#include "compose/composer_ne.h"
#include "config/context.h"
#include "config/work_paths.h"
#include "pdf_probe.h"
#include "spool/model.h"
#include "spool/readers.h"
#include "tools/spoolgen/spoolgen.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace tuk {
namespace {

using test::Align;
using test::Face;
using test::textAt;

// Rows as the NEGOZIAZIONI reader lays them out.
struct NegoziazioniDocument {
    // The defaults form one complete debtor. secondName is empty by default, so the address block
    // has no second-name line unless a test sets one.
    std::string name = "ROSSI MARIO SRL", secondName, street = "VIA ROMA 1", postcode = "00100",
                town = "ROMA RM";
    std::string code = "12345", debt = "1.234,56";
    // The invoice list is a single pre-formatted line that the letter body prints verbatim.
    std::string invoices = "n. 12.345 del 30.04.2023, n. 12.346 del 31.05.2023", total = "1.234,56";
};

// Appends one document in the order the reader emits rows: a DocNumber marker, the nine field
// rows, an end marker, then a recipient entry. The empty second-name row is still added, so every
// field keeps its place after the marker.
void addDocument(Model& m, const NegoziazioniDocument& d) {
    // Numbers documents from 1. With an empty model doc is 1; after one document has been added it
    // is 2.
    const uint32_t doc = static_cast<uint32_t>(m.recipients.size() + 1);
    m.addRow(RowCode::DocNumber, newDocMarker(), doc);
    m.addRow(RowCode::des, d.name);
    m.addRow(RowCode::de2, d.secondName);
    m.addRow(RowCode::ind, d.street);
    m.addRow(RowCode::cap, d.postcode);
    m.addRow(RowCode::loc, d.town);
    m.addRow(RowCode::cli, d.code);
    m.addRow(RowCode::deb, d.debt);
    m.addRow(RowCode::fat, d.invoices);
    m.addRow(RowCode::tot, d.total);
    // The end marker closes the document. DocumentWithoutTotalLine checks that marker texts never
    // reach the letter.
    m.addRow(RowCode::None, endDocMarker());
    // The last field ties this recipient to its rows through the document number written as text.
    m.recipients.push_back(
        {"0" + d.code, d.name, d.secondName, d.street, d.town, d.postcode, "1", " ", std::to_string(doc)});
}

// Combines gtest's Test with test::LetterFolder, which provides ctx, dir and outFile for every
// test.
struct NegoziazioniLetters : ::testing::Test, test::LetterFolder {
    Model model;

    // Runs the composer once over the whole model and expects Done with exactly one PDF. Tests
    // that need two letters call pdfStampaNE themselves. On any other file count it returns an
    // empty vector, so a caller's .at(0) throws and the test fails without reading out of range.
    std::vector<test::PageWords> composeOne() {
        RunResult r = pdfStampaNE(ctx, model, neDST(ctx));
        EXPECT_EQ(r.outcome, RunOutcome::Done);
        if (r.pdfFiles.size() != 1) {
            ADD_FAILURE() << r.pdfFiles.size() << " files";
            return {};
        }
        // Overwritten on each call, so probes such as listImages and fontNames always see the
        // latest run's file.
        pdf = r.pdfFiles[0];
        // A non-zero qpdf status means the file's structure is broken; the tool's text is shown
        // with the failure.
        test::ToolOutput check = test::qpdfCheck(pdf);
        EXPECT_EQ(check.status, 0) << check.text;
        return test::readWords(pdf);
    }
    std::string pdf;
};

// The first baseline of a rich box in Times 12: 10.692 points below its top.
constexpr double kFirstBaseline = 10.692 / test::kPointsPerMm;

// Checks the default document in full. The file name is built from the fixed run timestamp, then
// the first ten characters of the name with blanks turned into hyphens ("ROSSI MARIO SRL" becomes
// "ROSSI-MARI"), then the code padded to six digits ("12345" becomes "012345").
TEST_F(NegoziazioniLetters, LetterPlacesEveryTextWhereTheLayoutSays) {
    addDocument(model, NegoziazioniDocument{});
    const std::vector<test::PageWords> pages = composeOne();
    EXPECT_EQ(pdf, outFile("NE_2026-03-05_142501_ROSSI-MARI_012345.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    const test::PageWords& page = pages[0];

    using Expected = test::ExpectedText;
    // Each entry gives the text, x and baseline y in mm, alignment and face. The address lines
    // step 5 mm down from 50. The subject and title lie inside rich boxes, so they add
    // kFirstBaseline to their box tops.
    const Expected expected[] = {
        {"Spett.le", 115, 50, Align::Left, Face::Arial},
        {"ROSSI MARIO SRL", 115, 55, Align::Left, Face::Arial},
        {"VIA ROMA 1", 115, 60, Align::Left, Face::Arial},
        {"00100 ROMA RM", 115, 65, Align::Left, Face::Arial},
        {"Borgolungo Verde, 02/03/2026", 115, 88, Align::Left, Face::Times},
        {"Rif.: codice cliente 12345", 20, 94, Align::Left, Face::Times},
        {"Oggetto: Brix Italia Srl / ROSSI MARIO SRL", 20, 105 + kFirstBaseline, Align::Left, Face::Times},
        {"INVITO ALLA STIPULAZIONE", 20, 110 + kFirstBaseline, Align::Left, Face::Times},
        {"Distinti saluti", 20, 225, Align::Left, Face::Times},
        {"Per conferma di quanto sopra", 20, 236.5, Align::Left, Face::Times},
        {"Il legale rappresentante di", 20, 240, Align::Left, Face::Times},
        {"BRIX Italia Srl", 20, 244, Align::Left, Face::Times},
        {"È autentica", 20, 255, Align::Left, Face::Times},
        {"Avv. Giulia Tolven", 20, 260, Align::Left, Face::Times},
        {"Avv. Giulia Tolven", 150, 225, Align::Centre, Face::Times},
        // The built-in footer places stand on one line; the first two start at x 20.
        {"Via", 20, 276, Align::Left, Face::Times},
        {"24069", 20, 276, Align::Left, Face::Times},
    };
    // Each expectation is checked separately, so one misplaced text does not hide the others.
    for (const Expected& e : expected)
        EXPECT_TRUE(textAt(page, e.text, e.x, e.y, e.align, e.face));

    // The body starts at its box with the first line indented by 10 mm, placeholders filled in.
    EXPECT_TRUE(textAt(page, "Scrivo in nome", 30, 125 + kFirstBaseline, Align::Left, Face::Times));
    // pageText joins all of the page's words, so phrases that span several placed words can be
    // searched as plain text.
    const std::string text = test::pageText(page);
    EXPECT_NE(text.find("Euro 1.234,56"), std::string::npos);
    EXPECT_NE(text.find("n. 12.345 del 30.04.2023, n. 12.346 del 31.05.2023"), std::string::npos);
    EXPECT_NE(text.find("Informo che in caso"), std::string::npos);
    EXPECT_NE(text.find("procedura civile."), std::string::npos);
    // No leftover placeholder marker or tag means the composer replaced every placeholder and
    // consumed the markup.
    EXPECT_EQ(text.find("$$"), std::string::npos);
    EXPECT_EQ(text.find("<c>"), std::string::npos);

    // Only the letterhead: no signature picture is set by default.
    EXPECT_EQ(test::listImages(pdf).size(), 1u);
    // Compared as a whole vector, so both the set of fonts and their order must match; the bold
    // variants come from markup in the boxes.
    EXPECT_EQ(test::fontNames(pdf),
              (std::vector<std::string>{"Arial", "Arial,Bold", "TimesNewRoman", "TimesNewRoman,Bold"}));
}

// Moves the four footer lines through their txtR settings. The lines at x 190 are checked as
// right-aligned, so x is their right edge.
TEST_F(NegoziazioniLetters, FooterLinesFollowTheirSettings) {
    const struct {
        const char* x;
        const char* y;
        float xValue, yValue;
    } places[] = {{"txtR1X", "txtR1Y", 20, 280},
                  {"txtR2X", "txtR2Y", 20, 284},
                  {"txtR3X", "txtR3Y", 190, 280},
                  {"txtR4X", "txtR4Y", 190, 284}};
    for (const auto& p : places) {
        // at() throws on an unknown key, so a renamed setting makes the test fail rather than pass
        // silently.
        ctx.negoziazioni.at(p.x).number = p.xValue;
        ctx.negoziazioni.at(p.y).number = p.yValue;
    }
    addDocument(model, NegoziazioniDocument{});
    const test::PageWords page = composeOne().at(0);
    EXPECT_TRUE(textAt(page, "Via Roma 15", 20, 280, Align::Left, Face::Times));
    EXPECT_TRUE(textAt(page, "24069 Borgolungo Verde (BG)", 20, 284, Align::Left, Face::Times));
    EXPECT_TRUE(textAt(page, "e-mail: giulia.tolven@studiotolven.it", 190, 280, Align::Right, Face::Times));
    EXPECT_TRUE(textAt(page, "PEC: giulia.tolven@pec.studiotolven.it", 190, 284, Align::Right, Face::Times));
}

// A non-empty second name takes the 60 mm line, and the street and the postcode line move down one
// 5 mm step to 65 and 70.
TEST_F(NegoziazioniLetters, SecondNameLinePushesTheStreetDown) {
    NegoziazioniDocument d;
    d.secondName = "C/O STUDIO BIANCHI";
    addDocument(model, d);
    const test::PageWords page = composeOne().at(0);
    EXPECT_TRUE(textAt(page, "C/O STUDIO BIANCHI", 115, 60, Align::Left, Face::Arial));
    EXPECT_TRUE(textAt(page, "VIA ROMA 1", 115, 65, Align::Left, Face::Arial));
    EXPECT_TRUE(textAt(page, "00100 ROMA RM", 115, 70, Align::Left, Face::Arial));
}

// The date in the letter comes from ctx.dtpDATA, not from the run timestamp in the file name, and
// is printed day/month/year.
TEST_F(NegoziazioniLetters, LetterDateIsTheDatePickersValue) {
    addDocument(model, NegoziazioniDocument{});
    ctx.dtpDATA = DateTime{2025, 12, 24};
    EXPECT_TRUE(
        textAt(composeOne().at(0), "Borgolungo Verde, 24/12/2025", 115, 88, Align::Left, Face::Times));
}

// Points the imgQ01 setting at a picture inside the fixture folder. The first run shows the
// letterhead and, second, the signature, which the probe lists as 320 wide.
TEST_F(NegoziazioniLetters, SignaturePictureIsDrawnOnlyWhenSetAndPresent) {
    addDocument(model, NegoziazioniDocument{});
    ctx.negoziazioni.at("imgQ01").text = dir.folder() + "__img" + kSep + "Brix_AvvTolven.jpg";
    composeOne();
    const std::vector<test::ImageUse> withSignature = test::listImages(pdf);
    ASSERT_EQ(withSignature.size(), 2u);
    EXPECT_EQ(withSignature[1].width, 320);

    // A picture that vanished after start-up leaves the letter without it; the run goes on.
    std::filesystem::remove(dir.path() / "__img" / "Brix_AvvTolven.jpg");
    composeOne();
    EXPECT_EQ(test::listImages(pdf).size(), 1u);
}

// Without the letterhead for following pages the run stops with Ended and exactly one problem.
TEST_F(NegoziazioniLetters, MissingFollowingPageLetterheadEndsTheRun) {
    addDocument(model, NegoziazioniDocument{});
    std::filesystem::remove(dir.path() / "__img" / "BRIX_Spool_Head_BANN_AvvTOLVEN_2.jpg");
    const RunResult r = pdfStampaNE(ctx, model, neDST(ctx));
    EXPECT_EQ(r.outcome, RunOutcome::Ended);
    ASSERT_EQ(r.problems.size(), 1u);
    // rfind with position 0 succeeds only at the start, so this checks that the message begins
    // with the expected text; the file name follows in brackets.
    EXPECT_EQ(r.problems[0].text.rfind(W("Manca l'immagine dell'header (2)!\r\n\r\n["), 0), 0u);
    EXPECT_NE(r.problems[0].text.find("BRIX_Spool_Head_BANN_AvvTOLVEN_2.jpg]"), std::string::npos);
}

// A document that has a marker and a name row but no further rows and no end marker must still
// compose. The missing fields come out empty.
TEST_F(NegoziazioniLetters, ShortModelGivesEmptyFieldsInsteadOfReadingPastTheEnd) {
    model.addRow(RowCode::DocNumber, newDocMarker(), 1);
    model.addRow(RowCode::des, "VERDI");
    model.recipients.push_back({"000000", "VERDI", "", "", "", "", "1", " ", "1"});
    const test::PageWords page = composeOne().at(0);
    // The name is padded with hyphens to ten characters. The code part is empty even though the
    // recipient holds "000000", so the code comes from the document's rows.
    EXPECT_EQ(pdf, outFile("NE_2026-03-05_142501_VERDI-----_.pdf"));
    EXPECT_TRUE(textAt(page, "VERDI", 115, 55, Align::Left, Face::Arial));
}

// Two documents, the first of them cut short. Both must get their own letter, in model order, so
// the short one must not take rows from the next.
TEST_F(NegoziazioniLetters, DocumentWithoutTotalLineLeavesTheNextDocumentItsLetter) {
    // As the reader leaves a debtor without "TOTALE": no invoice list and no total row.
    model.addRow(RowCode::DocNumber, newDocMarker(), 1);
    // Every row has the des code, yet the code row still reaches the file name as 000777, so
    // fields are taken by their place after the marker and not by their code.
    for (const char* text : {"VERDI", "", "VIA PO 2", "10121", "TORINO TO", "777", "5,00"})
        model.addRow(RowCode::des, text);
    model.addRow(RowCode::None, endDocMarker());
    model.recipients.push_back({"000777", "VERDI", "", "VIA PO 2", "TORINO TO", "10121", "1", " ", "1"});
    addDocument(model, NegoziazioniDocument{});

    RunResult r = pdfStampaNE(ctx, model, neDST(ctx));
    ASSERT_EQ(r.pdfFiles, (std::vector<std::string>{outFile("NE_2026-03-05_142501_VERDI-----_000777.pdf"),
                                                    outFile("NE_2026-03-05_142501_ROSSI-MARI_012345.pdf")}));
    const std::string first = test::pageText(test::readWords(r.pdfFiles[0]).at(0));
    EXPECT_EQ(first.find("END DOC"), std::string::npos);
    EXPECT_EQ(first.find("NEW DOC"), std::string::npos);
    // The rows stop before the invoice list and the total, so the amount in the body is left
    // blank.
    EXPECT_NE(first.find("somma di Euro , dovuta"), std::string::npos);
}

// Feeds a hand-written two-debtor spool through readNE and W_spoolToAnaNE before composing. The
// second letter shows how the reader joins the town with the province and formats the invoice
// list.
TEST_F(NegoziazioniLetters, SpoolReadByTheReaderGivesOneLetterPerDocument) {
    std::string spool;
    auto line = [&spool](const std::string& text) {
        // Pads each line to 132 columns and ends it with CR LF.
        spool += text + std::string(132 - text.size(), ' ') + "\r\n";
    };
    for (const char* name : {"VERDI GIUSEPPE SNC", "NERI ANNA"}) {
        line(std::string("ragione sociale: ") + name);
        line("indirizzo     : VIA GARIBALDI 7");
        line("cap           : 20100");
        line(W("località      : MILANO          Prov.: MI"));
        line("codice cliente: 4567");
        line("debito        : 2.000,00");
        line("fattura    12.345 Data    30.04.2023");
        line("fattura    12.346 Data    31.05.2023");
        line("totale 2.000,00");
    }
    readNE(spool, model);
    W_spoolToAnaNE(model);
    RunResult r = pdfStampaNE(ctx, model, neDST(ctx));
    // Both debtors share code 4567, so the two file names differ only in the name part.
    ASSERT_EQ(r.pdfFiles, (std::vector<std::string>{outFile("NE_2026-03-05_142501_VERDI-GIUS_004567.pdf"),
                                                    outFile("NE_2026-03-05_142501_NERI-ANNA-_004567.pdf")}));
    const test::PageWords page = test::readWords(r.pdfFiles[1]).at(0);
    EXPECT_TRUE(textAt(page, "NERI ANNA", 115, 55, Align::Left, Face::Arial));
    EXPECT_TRUE(textAt(page, "20100 MILANO MI", 115, 65, Align::Left, Face::Arial));
    const std::string text = test::pageText(page);
    EXPECT_NE(text.find("Euro 2.000,00"), std::string::npos);
    // The reader turns each "fattura N Data D" line into "n. N del D" with dots in the date, joins
    // them with commas and ends the list with a period.
    EXPECT_NE(text.find("n. 12.345 del 30.04.2023, n. 12.346 del 31.05.2023."), std::string::npos);
}

// Six generated documents from a fixed seed. Every file must pass qpdf and show its recipient's
// name with only the letterhead image.
TEST_F(NegoziazioniLetters, GeneratedSpoolGivesOneCleanLetterPerDocument) {
    readNE(spoolgen::generate(spoolgen::Layout::NE, {.seed = 7, .documents = 6}), model);
    ctx.vSEL = false;
    RunResult r = pdfStampaNE(ctx, model, neDST(ctx));
    ASSERT_EQ(r.outcome, RunOutcome::Done);
    // readNE alone fills the recipients here, one per generated document.
    ASSERT_EQ(r.pdfFiles.size(), model.recipients.size());
    ASSERT_EQ(r.pdfFiles.size(), 6u);
    for (size_t i = 0; i < r.pdfFiles.size(); ++i) {
        const test::ToolOutput check = test::qpdfCheck(r.pdfFiles[i]);
        EXPECT_EQ(check.status, 0) << check.text;
        const std::vector<test::PageWords> pages = test::readWords(r.pdfFiles[i]);
        ASSERT_FALSE(pages.empty());
        EXPECT_TRUE(
            textAt(pages[0], cp1252ToUtf8(model.recipients[i].name), 115, 55, Align::Left, Face::Arial));
        EXPECT_EQ(test::listImages(r.pdfFiles[i]).size(), 1u);
    }
}

// The name contains closing and opening tags and is set into the subject box, which uses bold
// markup itself.
TEST_F(NegoziazioniLetters, SpoolTextThatLooksLikeTagsPrintsAsItStands) {
    // Tag-like names must neither change the subject's styles nor disappear into them.
    NegoziazioniDocument d;
    d.name = "</b></b><b><u>";
    addDocument(model, d);
    const test::PageWords page = composeOne()[0];
    // The literal text must appear right after the subject's fixed part, so the spool text was not
    // read as markup.
    EXPECT_NE(test::pageText(page).find("Brix Italia Srl / </b></b><b><u>"), std::string::npos)
        << test::pageText(page);
}

// Replaces the subject template with one long enough to wrap over several lines. The title must
// then sit below the subject's last line rather than at its default place.
TEST_F(NegoziazioniLetters, ASubjectOfSeveralLinesMovesTheTitleBelowItsLastLine) {
    // An office's longer subject: four lines in the subject box before the title.
    ctx.negoziazioni.at("txtE1T").text =
        "<u>Oggetto: <b>Brix Italia Srl / $$CLIENTE$$</b> - pratica di recupero del credito per fatture "
        "scadute e non pagate, con richiesta di incontro presso lo studio legale e di risposta scritta "
        "entro trenta giorni dal ricevimento della presente comunicazione raccomandata ULTIMAPAROLA.";
    addDocument(model, NegoziazioniDocument{});
    const test::PageWords page = composeOne().at(0);
    const std::vector<test::TextBox> last = test::findAll(page, "ULTIMAPAROLA");
    const std::vector<test::TextBox> title = test::findAll(page, "INVITO ALLA");
    ASSERT_EQ(last.size(), 1u);
    ASSERT_EQ(title.size(), 1u);
    // The 0.5 mm allowance absorbs the small overlap of neighbouring lines' glyph boxes.
    EXPECT_GT(title[0].top, last[0].bottom - 0.5) << test::pageText(page);
}

} // namespace
} // namespace tuk
