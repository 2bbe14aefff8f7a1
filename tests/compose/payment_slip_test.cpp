/*
 * Checks the payment slip from its parts to the drawn page. amountCode, slipAddressLine,
 * amountWordLines and SlipData::take turn spool rows into slip values; take fills invoice fields
 * by fixed columns or by pattern and derives the code and the words from the amount row. The
 * SlipPage fixture sets data, draws one slip with pdfAddBOLLETTINO into a PDF and reads its words
 * back, comparing field places with the boxes listed in a fixture file. The shipped OCR-B font is
 * checked for a glyph and visible ink for every Windows-1252 character.
 */
#include "common/cp1252.h"
#include "common/text.h"
#include "compose/amount_words.h"
#include "compose/payment_slip.h"
#include "compose/per_run_fixture.h"
#include "pdf/fonts/truetype.h"
#include "pdf/writer.h"
#include "spool/asc_columns.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>

namespace tuk {
namespace {

TEST(AmountCode, PadsTheDigitsToElevenAndMarksTheDecimals) {
    struct Case {
        const char* amount;
        const char* code;
    } cases[] = {
        {"1.234,56", "00001234+56>"},
        {"56,00", "00000056+00>"},
        {"12.345.678,90", "12345678+90>"},
        {"0,50", "00000000+50>"},
        {"123.456.789,00", ""}, // twelve characters: no code rather than a wrong one
        {"", ""},
    };
    // The integer digits are padded to eight, then come +, the two decimals and >: "56,00" gives
    // 00000056+00>; nine integer digits, as in 123.456.789,00, give no code.
    for (const Case& c : cases)
        EXPECT_EQ(amountCode(c.amount), c.code) << c.amount;
}

TEST(SlipAddressLine, TrimsAndReducesBlankRuns) {
    // The 43 leading and 17 trailing blanks go, and each inner run shrinks to one blank.
    EXPECT_EQ(slipAddressLine(std::string(43, ' ') + "ROSSI    MARIO  SRL" + std::string(17, ' ')),
              "ROSSI MARIO SRL");
    EXPECT_EQ(slipAddressLine(std::string(70, ' ') + "A" + std::string(70, ' ') + "B"), "A B");
    EXPECT_EQ(slipAddressLine(""), "");
}

TEST(SlipData, TakesTheFieldsFromTheRowsThatCarryThem) {
    // take returns true only for the payment-code row; every other row here returns false.
    SlipData d;
    // Number in characters 10 to 20, date in 25 to 33, amount in the last 15.
    EXPECT_FALSE(d.take("FATTURA N 2024/00123    15/01/24  SCADENZA 15/02/24          1.234,56"));
    EXPECT_EQ(d.invoiceNumber, "2024/00123");
    EXPECT_EQ(d.invoiceDate, "15/01/24");
    EXPECT_EQ(d.invoiceAmount, "1.234,56");

    EXPECT_FALSE(d.take("Totale importo da Pagare                        1.234,56"));
    EXPECT_EQ(d.amount, "1.234,56");
    EXPECT_EQ(d.amountCode, "00001234+56>");

    EXPECT_TRUE(d.take("/*** <000000000001234567>"));
    EXPECT_EQ(d.paymentCode, "<000000000001234567>");
    // paymentDigits drops the angle brackets around the 18 digits.
    EXPECT_EQ(d.paymentDigits(), "000000000001234567");

    // Other rows leave every value as it was.
    const SlipData before = d;
    EXPECT_FALSE(d.take("Distinti saluti"));
    EXPECT_EQ(d.amount, before.amount);
    EXPECT_EQ(d.invoiceNumber, before.invoiceNumber);
    EXPECT_EQ(d.paymentCode, before.paymentCode);
}

TEST(SlipData, ShortRowsGiveWhatExists) {
    SlipData d;
    // A row shorter than the number and date columns leaves them empty, while the last 15
    // characters, here the whole 9-character row, become the amount.
    d.take("FATTURA N");
    EXPECT_EQ(d.invoiceNumber, "");
    EXPECT_EQ(d.invoiceDate, "");
    EXPECT_EQ(d.invoiceAmount, "FATTURA N");
    d.take("/*** <1");
    // A payment-code row too short for a full code is still kept whole.
    EXPECT_EQ(d.paymentCode, "/*** <1");
    EXPECT_EQ(d.paymentDigits(), "*** <1");
}

TEST(SlipData, ReadsTheInvoiceByItsPatternWhenTheColumnsDoNotHoldIt) {
    // The legacy reader's rows, as it builds them from the host's "@?" fields.
    const std::string legacy = doBOL3(W("@?05FATTURA N. 123 DEL 30/04/23@?50DI E@?65 1.234,56 E"));
    // Pins the start of the row doBOL3 builds, which the cases below rely on.
    ASSERT_TRUE(startsWith(legacy, "FATTURA N. 123 DEL 30/04/23 "));
    struct Case {
        std::string row;
        const char *number, *date, *amount;
    } cases[] = {
        // Rows that fit the columns keep what the columns give.
        {"FATTURA N 2023/67093 DEL 03/02/23  SCAD. 15/03/23          1.234,56", "2023/67093", "03/02/23",
         "1.234,56"},
        {"FATTURA N 2024/00123    15/01/24  SCADENZA 15/02/24          1.234,56", "2024/00123", "15/01/24",
         "1.234,56"},
        {"FATTURA N 7        DEL 1/2/2023                            56,00", "7", "1/2/2023", "56,00"},
        // Other widths: by the pattern.
        {legacy, "123", "30/04/23", "1.234,56"},
        {doBOL3("@?05FATTURA N. 4567 DEL 01/02/2023@?50DI E@?65 9.876,54 E"), "4567", "01/02/2023",
         "9.876,54"},
        {"FATTURA NR. 2023/0067093 DEL 3/2/23                 12,00", "2023/0067093", "3/2/23", "12,00"},
        // Neither: the columns' cut, as before.
        {"FATTURA N. SENZA DATA", ". SENZA DAT", "", "A N. SENZA DATA"},
    };
    // Rows matching neither fall back to columns: "FATTURA N. SENZA DATA" has 21 characters, so
    // characters 10 to 20 give ". SENZA DAT", the date columns lie past the end, and the last 15
    // give the amount.
    for (const Case& c : cases) {
        SlipData d;
        d.take(c.row);
        EXPECT_EQ(d.invoiceNumber, c.number) << c.row;
        EXPECT_EQ(d.invoiceDate, c.date) << c.row;
        EXPECT_EQ(d.invoiceAmount, c.amount) << c.row;
    }
}

TEST(SlipData, TheAmountRowAlsoGivesTheAmountInWords) {
    SlipData d;
    d.take("IMPORTO DA PAGARE                       39.208,52");
    // The euros in Italian words, then the cents after a slash.
    EXPECT_EQ(d.amountWords, "trentanovemiladuecentootto/52");
}

TEST(SlipData, AnAmountTheSlipCannotCarryWholeIsLeftOutEverywhere) {
    struct Case {
        std::string amountRow;
        const char *amount, *code, *words; // what the slip shows; all empty: left out
    } cases[] = {
        // Amounts that fit stay as they are, up to the code line's eight digits.
        {"IMPORTO DA PAGARE                       39.208,52", "39.208,52", "00039208+52>",
         "trentanovemiladuecentootto/52"},
        {"IMPORTO DA PAGARE" + std::string(44, ' ') + "99.999.999,99", "99.999.999,99", "99999999+99>",
         "novantanovemilioninovecentonovantanovemilanovecentonovantanove/99"},
        {"Totale importo da pagare 0,50", "0,50", "00000000+50>", "zero/50"},
        // A ninth digit has no room in the code line's field; a tenth lies before the row's last 14
        // characters and used to be cut off.
        {"IMPORTO DA PAGARE" + std::string(44, ' ') + "100.000.000,00", "", "", ""},
        {"IMPORTO DA PAGARE                  1.234.567.890,12", "", "", ""},
        {"IMPORTO DA PAGARE" + std::string(40, ' ') + "9.999.999.999.999,99", "", "", ""},
        // Not a figure with two decimals: no code line field may be made of it.
        {"IMPORTO DA PAGARE                           1234,5", "", "", ""},
        {"IMPORTO DA PAGARE                     EURO MILLE", "", "", ""},
    };
    // amountLeftOut is set exactly when the slip shows no amount, no code and no words.
    for (const Case& c : cases) {
        SlipData d;
        d.take(c.amountRow);
        EXPECT_EQ(d.amount, c.amount) << c.amountRow;
        EXPECT_EQ(d.amountCode, c.code) << c.amountRow;
        EXPECT_EQ(d.amountWords, c.words) << c.amountRow;
        EXPECT_EQ(d.amountLeftOut, std::string(c.amount).empty()) << c.amountRow;
    }
    // A later amount row of the same document that fits puts the amount back.
    SlipData d;
    // This row's ten integer digits are too many; the next row's amount fits and replaces the
    // left-out one.
    d.take("IMPORTO DA PAGARE      1.234.567.890,12");
    d.take("IMPORTO DA PAGARE      1.234,56");
    EXPECT_FALSE(d.amountLeftOut);
    EXPECT_EQ(d.amountCode, "00001234+56>");
}

TEST(SlipData, AnInvoiceAmountIsTakenWholeWhateverItsLength) {
    SlipData d;
    // Sixteen characters, one more than the amount columns, yet the amount is taken whole.
    d.take("FATTURA N 2024/00123    15/01/24  SCADENZA 15/02/24    1.234.567.890,12");
    EXPECT_EQ(d.invoiceAmount, "1.234.567.890,12");
    d.take("FATTURA N 2024/00124    15/01/24  SCADENZA 15/02/24          1.234,56 EUR");
    EXPECT_EQ(d.invoiceAmount, "1.234,56 EUR"); // a cut between words stays as it was
}

TEST(AmountWordLines, OneLineWhenItFitsOtherwiseBrokenAfterAThousandsWord) {
    // A text that fits stays on the first line, and the second line is empty.
    EXPECT_EQ(amountWordLines("trentanovemiladuecentootto/52"),
              (std::array<std::string, 2>{"trentanovemiladuecentootto/52", ""}));
    EXPECT_EQ(
        amountWordLines(amountInWords("12.345.678,90")),
        (std::array<std::string, 2>{"dodicimilionitrecentoquarantacinquemila", "seicentosettantotto/90"}));
    // The longest amount in words: cut at the line's length.
    const std::string longest = amountInWords("777.777.777,77");
    ASSERT_EQ(longest.size(), 83u);
    const auto lines = amountWordLines(longest);
    EXPECT_EQ(lines[0].size(), kAmountWordsLine);
    EXPECT_EQ(lines[0] + lines[1], longest);
}

// The slip's fields and the boxes of the slip picture that hold them, as the picture's generator wrote them.
struct PictureBox {
    std::string name;
    // x, y and size identify the field; left, top, right and bottom bound it, in the same units as
    // the word boxes.
    double x, y, size, left, top, right, bottom;
};

std::vector<PictureBox> pictureBoxes() {
    // The path is built from TUK_DATA_DIR; a missing file gives no boxes, which the count
    // assertion then catches.
    std::ifstream in(std::string(TUK_DATA_DIR) + "/../tests/compose/fixtures/slip_fields.tsv");
    std::vector<PictureBox> boxes;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream row(line);
        PictureBox b;
        row >> b.name >> b.x >> b.y >> b.size >> b.left >> b.top >> b.right >> b.bottom;
        // A line with a missing or non-numeric value fails extraction and is dropped.
        if (row) boxes.push_back(b);
    }
    return boxes;
}

// Fixture that draws one slip: tests set data, and fontFile if needed, then call compose and read
// the words with page; dir and ctx are not declared here and come from test::PerRunFixture.
struct SlipPage : test::PerRunFixture {
    SlipForm form;
    SlipData data;
    std::string pdf;
    std::string fontFile = "__font/brixOCRB.ttf";
    SlipDrawn drawn;

    void compose() {
        // The form is built from the options read by the fixture, which supply the account and
        // holder texts.
        form = SlipForm::fromOptions(ctx.options);
        pdf = dir.folder() + "slip.pdf";
        pdf::pdfWRITER w;
        w.SetScale(2);
        w.SetPaperSize(0);
        w.SetMargins(0, 0, 0, 0, true);
        w.BeginDoc(pdf);
        // The font is registered under kOcrbAlias; a writer error is asserted before drawing, and
        // an ASSERT in this void method returns only from it, not from the test.
        w.AddFont(dir.folder() + fontFile, kOcrbAlias, true, 0);
        ASSERT_EQ(w.ErrNumber(), 0) << w.ErrDescription();
        // drawn records whether a text was condensed or needed a fallback glyph.
        drawn = pdfAddBOLLETTINO(w, form, data);
        ASSERT_TRUE(w.EndDoc());
    }

    // The longest data a slip carries: 40-character address lines, amounts of nine hundred million.
    void longestData() {
        data.address = {"FERRAMENTA ROSSI & FIGLI DI MARIO S.N.C.", "VIA GIUSEPPE GARIBALDI 118/B - INT. 4/A",
                        W("00100 CITTÀ DI SANT'ANGELO ÈÇÂÊÎÔ PE")};
        data.invoiceNumber = "2024/0012345";
        data.invoiceDate = "15/06/2024";
        data.invoiceAmount = "999.999.999,99";
        data.amount = "999.999.999,99";
        data.amountCode = "99999999+99>";
        data.amountWords = amountInWords("777.777.777,77");
        data.paymentCode = "<123456789012345678>";
    }

    const test::PageWords& page() {
        // Reads the file anew on each call; an empty page is added when none was read, so the
        // returned reference stays valid until the next call.
        pages_ = test::readWords(pdf);
        EXPECT_EQ(pages_.size(), 1u);
        if (pages_.empty()) pages_.emplace_back();
        return pages_[0];
    }

private:
    std::vector<test::PageWords> pages_;
};

// Checks every field of the composed slip against its box of the picture.
void expectFieldsInsideTheirBoxes(const test::PageWords& words, const SlipForm& form, const SlipData& data) {
    const std::vector<PictureBox> boxes = pictureBoxes();
    ASSERT_EQ(boxes.size(), slipFields(form, data).size());
    for (const SlipField& f : slipFields(form, data)) {
        SCOPED_TRACE(f.text);
        const PictureBox* box = nullptr;
        for (const PictureBox& b : boxes)
            if (b.x == f.x && b.y == f.y && b.size == f.size) box = &b;
        ASSERT_NE(box, nullptr) << "no box of the picture for the field at " << f.x << ", " << f.y;
        const std::string utf8 = cp1252ToUtf8(f.text);
        const auto text = test::upwardText(words, utf8, f.x, f.y);
        ASSERT_TRUE(text.has_value()) << test::upwardTextAt(words, utf8, f.x, f.y).message();
        // Across the text: ascent and descent; the code line's characters stand on the baseline.
        const bool codeLine = f.text.find_first_not_of("0123456789<>+ ") == std::string::npos && f.x > 200;
        const double right = codeLine ? text->baseline : text->box.right;
        EXPECT_GE(text->box.left, box->left - 0.01) << box->name;
        EXPECT_LE(right, box->right + 0.01) << box->name;
        EXPECT_GE(text->box.top, box->top - 0.01) << box->name;
        EXPECT_LE(text->box.bottom, box->bottom + 0.01) << box->name;
    }
}

TEST_F(SlipPage, EveryFieldStaysInsideItsBoxOfThePicture) {
    longestData();
    compose();
    // The longest ordinary data fit their boxes without condensing.
    EXPECT_FALSE(drawn.condensed);
    expectFieldsInsideTheirBoxes(page(), form, data);
}

TEST_F(SlipPage, ATextLongerThanItsBoxIsCondensedIntoItWhole) {
    longestData();
    data.address[0] = "IMPRESA EDILE COSTRUZIONI GENERALI FRATELLI ROSSI DI ROSSI MARIO & C. S.A.S."; // 76
    data.invoiceNumber = "2024/0012345/ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    compose();
    // Both overlong texts are condensed rather than cut, and no glyph is replaced.
    EXPECT_TRUE(drawn.condensed);
    EXPECT_FALSE(drawn.fallbackGlyph);
    expectFieldsInsideTheirBoxes(page(), form, data);
}

TEST_F(SlipPage, CodeLineAndPaymentCodeAreTenCharactersPerInch) {
    longestData();
    compose();
    const test::PageWords& words = page();
    const auto code = test::upwardText(words, data.paymentCode, 201, 152);
    ASSERT_TRUE(code.has_value());
    // The payment code's 20 characters span 20 cells of 2.54 mm, 50.8 mm in all, which is ten
    // characters per inch; the 18 digits are checked the same way.
    EXPECT_NEAR((code->box.bottom - code->box.top) / 20, 2.54, 0.05);
    const auto digits = test::upwardText(words, data.paymentDigits(), 151, 158.5);
    ASSERT_TRUE(digits.has_value());
    EXPECT_NEAR((digits->box.bottom - digits->box.top) / 18, 2.54, 0.05);
    // Where the characters stand: "896>" begins eleven characters after "40506070<".
    const auto account = test::findUpward(words, "40506070<"), type = test::findUpward(words, "896>");
    ASSERT_EQ(type.size(), 1u);
    // The account text appears elsewhere too; the copy whose baseline lies beyond 200 is the code
    // line's.
    const auto onCodeLine = std::find_if(account.begin(), account.end(),
                                         [](const test::UpwardText& t) { return t.baseline > 200; });
    ASSERT_NE(onCodeLine, account.end());
    // Eleven cells between the two starts: 11 × 2.54 = 27.94 mm.
    EXPECT_NEAR((onCodeLine->box.bottom - type[0].box.bottom) / 11, 2.54, 0.05);
    // The code line ends inside the slip picture (top 10 mm).
    EXPECT_GT(type[0].box.top, 10);
}

TEST(SlipFields, TheCodeLinesFieldsStandOnOnePitchOfTenCharactersAnInch) {
    // Postal readers read the line on a fixed pitch: every field starts whole cells from the line's start.
    const SlipData data;
    double start = 0;
    std::vector<double> codeLine;
    for (const SlipField& f : slipFields(SlipForm{}, data)) {
        // Only fields at x = 201 belong to the code line.
        if (f.x != 201) continue;
        codeLine.push_back(f.y);
        start = std::max(start, f.y);
    }
    ASSERT_EQ(codeLine.size(), 3u);
    for (const double y : codeLine) {
        // Each field's distance from the field of largest y must be a whole number of 2.54 mm
        // cells; with the places in the field test below, 152 − 85.96 = 66.04 mm = 26 cells and
        // 152 − 50.4 = 101.6 mm = 40 cells.
        const double cells = (start - y) / 2.54;
        EXPECT_NEAR(cells, std::round(cells), 1e-9) << y;
    }
}

TEST_F(SlipPage, PaymentCodeEndsBeforeThePayerLines) {
    longestData();
    compose();
    const test::PageWords& words = page();
    const auto digits = test::upwardText(words, data.paymentDigits(), 151, 158.5);
    ASSERT_TRUE(digits.has_value());
    for (const auto& [line, x] : {std::pair{0, 148.5}, {1, 151.5}, {2, 154.5}}) {
        const auto payer =
            test::upwardText(words, cp1252ToUtf8(data.address[static_cast<size_t>(line)]), x, 109.5);
        ASSERT_TRUE(payer.has_value()) << line;
        // The payer lines run up from y = 109.5; the payment digits' box must lie more than 1 mm
        // past each payer line's box.
        EXPECT_GT(digits->box.top, payer->box.bottom + 1.0) << line;
    }
}

TEST_F(SlipPage, TheShippedFontDrawsEveryCharacterAndAPlainOcrbGetsStandIns) {
    data.address = {W("CAFÉ DEL CORSO 3° PIANO"), W("VIA ROMA 1 « € 12 »"), "37121 VERONA VR"};
    compose();
    // The shipped font draws É, ° and the other characters itself.
    EXPECT_FALSE(drawn.fallbackGlyph);
    EXPECT_TRUE(test::upwardTextAt(page(), "CAFÉ DEL CORSO 3° PIANO", 148.5, 109.5));

    // Debian's OCR-B converted as it comes, without the added glyphs.
    std::filesystem::create_directory(dir.path() / "plain");
    std::filesystem::copy_file(std::string(TUK_DATA_DIR) + "/../tests/pdf_fonts/fixtures/OCRB.ttf",
                               dir.path() / "plain" / "OCRB.ttf");
    // Only the font changes; compose rewrites slip.pdf with it.
    fontFile = "plain/OCRB.ttf";
    compose();
    EXPECT_TRUE(drawn.fallbackGlyph);
    const test::PageWords& words = page();
    // Without those glyphs each character is replaced: É by E, ° by o, « and » by << and >>, € by
    // E.
    EXPECT_TRUE(test::upwardTextAt(words, "CAFE DEL CORSO 3o PIANO", 148.5, 109.5));
    EXPECT_TRUE(test::upwardTextAt(words, "VIA ROMA 1 << E 12 >>", 151.5, 109.5));
}

TEST(ShippedOcrb, HasAGlyphForEveryWindows1252Character) {
    std::string bytes;
    ASSERT_TRUE(readWholeFile(std::string(TUK_DATA_DIR) + "/__font/brixOCRB.ttf", bytes));
    pdf::TrueTypeFont font;
    std::string error;
    ASSERT_TRUE(pdf::readTrueType(bytes, 0, font, error)) << error;
    for (int b = 0x20; b < 0x100; ++b) {
        // A byte counts as defined when cp1252Table gives it a non-negative entry and it is not
        // 0x7F; noGlyph must be set for exactly the bytes that are not defined.
        const bool defined = b != 0x7F && cp1252Table()[static_cast<size_t>(b)] >= 0;
        EXPECT_EQ(font.noGlyph.test(static_cast<size_t>(b)), !defined) << b;
    }
    EXPECT_EQ(font.widths['0'], 655); // 2.54 mm at 11 pt
}

// Reads a binary greyscale PGM file (P5, 8 bits).
bool readPgm(const std::string& file, int& width, int& height, std::string& pixels) {
    std::string bytes;
    if (!readWholeFile(file, bytes)) return false;
    std::istringstream in(bytes);
    std::string magic;
    int maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    // After the header (magic, width, height, maximum value), get consumes the single whitespace
    // before the pixel bytes.
    in.get();
    pixels = bytes.substr(static_cast<size_t>(in.tellg()));
    // Fails on another format, another depth, or fewer than width × height pixel bytes.
    return magic == "P5" && maxValue == 255 && pixels.size() >= static_cast<size_t>(width) * height;
}

TEST(ShippedOcrb, EveryCharacterPrintsInk) {
    test::TempDir dir;
    const std::string pdfFile = dir.folder() + "chars.pdf";
    pdf::pdfWRITER w;
    w.SetScale(2);
    w.SetPaperSize(0);
    w.SetMargins(0, 0, 0, 0, true);
    w.BeginDoc(pdfFile);
    w.AddFont(std::string(TUK_DATA_DIR) + "/__font/brixOCRB.ttf", kOcrbAlias, true, 0);
    w.BeginPage();
    w.setFONT(kOcrbAlias, 11, 0, 0);
    // Sixteen characters to a row, 12 mm apart, rows starting at byte 0x20; e.g. 0x41 goes to
    // column 1 of row 2, at (22, 44).
    auto cell = [](int b) { return std::pair{10.0 + (b % 16) * 12.0, 20.0 + (b / 16 - 2) * 12.0}; };
    std::vector<int> drawn;
    for (int b = 0x21; b < 0x100; ++b) {
        // Skipped: 0x7F, the no-break space, which prints no ink, and bytes with no character.
        if (b == 0x7F || b == 0xA0 || cp1252Table()[static_cast<size_t>(b)] < 0) continue;
        drawn.push_back(b);
        w.DrawText(cell(b).first, cell(b).second, std::string(1, static_cast<char>(b)), 1);
    }
    w.EndPage();
    ASSERT_TRUE(w.EndDoc());
    const int dpi = 100;
    ASSERT_EQ(test::runCommand("pdftoppm -r " + std::to_string(dpi) + " -gray -singlefile '" + pdfFile +
                               "' '" + dir.folder() + "chars'")
                  .status,
              0);
    int width = 0, height = 0;
    std::string pixels;
    ASSERT_TRUE(readPgm(dir.folder() + "chars.pgm", width, height, pixels));
    // Pixels per millimetre, about 3.94 at 100 dpi.
    const double k = dpi / 25.4;
    for (const int b : drawn) {
        // The character's cell: its advance, from the descent to above the accents.
        const auto [x, y] = cell(b);
        int darkest = 255;
        // Scans from 4.2 mm above the drawing point to 1.4 mm below it, across one 2.54 mm
        // advance; a grey level under 128 counts as ink.
        for (int py = static_cast<int>((y - 4.2) * k); py <= static_cast<int>((y + 1.4) * k); ++py)
            for (int px = static_cast<int>(x * k); px <= static_cast<int>((x + 2.54) * k); ++px)
                darkest = std::min(darkest, static_cast<int>(static_cast<unsigned char>(
                                                pixels[static_cast<size_t>(py) * width + px])));
        EXPECT_LT(darkest, 128) << "no ink for byte " << b;
    }
}

TEST_F(SlipPage, EveryFieldRunsUpThePageFromItsPlaceOnTheSlip) {
    data.address = {"ROSSI MARIO SRL", "VIA ROMA 1", "37121 VERONA VR"};
    data.invoiceNumber = "2024/00123";
    data.invoiceDate = "15/01/24";
    data.invoiceAmount = "987,65";
    data.amount = "1.234,56";
    data.amountCode = "00001234+56>";
    data.paymentCode = "<000000000001234569>";
    compose();

    // qpdf's check must end with status 0.
    const test::ToolOutput check = test::qpdfCheck(pdf);
    EXPECT_EQ(check.status, 0) << check.text;
    const auto pages = test::readWords(pdf);
    ASSERT_EQ(pages.size(), 1u);
    const test::PageWords& page = pages[0];

    const std::string holder1 = "BRIX ITALIA S.R.L. 24069 BORGOLUNGO VERDE",
                      holder2 = "VIA DELLE INDUSTRIE 12";
    struct Field {
        double x, y;
        std::string text;
    } fields[] = {
        {121.5, 228, "40506070"},
        {121.5, 135, "40506070"},
        {138, 273, holder1},
        {142, 273, holder2},
        {127, 158.5, "TD896"},
        {138, 158.5, holder1},
        {142, 158.5, holder2},
        {201, 50.4, "40506070<  896>"},
        {151, 273, "ROSSI MARIO SRL"},
        {155, 273, "VIA ROMA 1"},
        {159, 273, "37121 VERONA VR"},
        {148.5, 109.5, "ROSSI MARIO SRL"},
        {151.5, 109.5, "VIA ROMA 1"},
        {154.5, 109.5, "37121 VERONA VR"},
        {121.5, 194, "1.234,56"},
        {121.5, 63, "1.234,56"},
        {173, 240, "2024/00123"},
        {177, 240, "15/01/24"},
        {181, 240, "987,65"},
        {160.5, 70, "2024/00123"},
        {164.5, 70, "15/01/24"},
        {168.5, 70, "987,65"},
        {201, 85.96, "00001234+56>"},
        {201, 152, "<000000000001234569>"},
        {151, 158.5, "000000000001234569"},
    };
    // Each field must read back, running upward, from its place, e.g. the payment digits from
    // (151, 158.5).
    for (const Field& f : fields)
        EXPECT_TRUE(test::upwardTextAt(page, f.text, f.x, f.y));

    // The blank slip fills the strip at 98, 10, 104 x 275 mm: 728 x 1925 pixels at 178 dpi.
    const auto images = test::listImages(pdf);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].width, 728);
    // The code line is in OCR-B, embedded as a TrueType subset.
    const std::string fonts = test::runCommand("pdffonts '" + pdf + "'").text;
    // pdffonts lists a six-letter subset tag before the font name, then the type, the encoding,
    // and yes for embedded and for subset.
    EXPECT_TRUE(
        std::regex_search(fonts, std::regex("\n[A-Z]{6}\\+OCRBRegular\\s+TrueType\\s+WinAnsi\\s+yes\\s+yes")))
        << fonts;
}

TEST_F(SlipPage, EmptyFieldsLeaveTheirBoxesBlank) {
    compose();
    const auto pages = test::readWords(pdf);
    ASSERT_EQ(pages.size(), 1u);
    // Only the fixed data of the options: account, type, holder and the code line's account part.
    std::multiset<std::string> words;
    for (const test::WordBox& w : pages[0])
        words.insert(w.text);
    // Each value printed in two places appears twice; TD896 and the code line's two words appear
    // once.
    const std::multiset<std::string> fixed{"40506070", "40506070",   "TD896",      "40506070<", "896>",
                                           "BRIX",     "BRIX",       "ITALIA",     "ITALIA",    "S.R.L.",
                                           "S.R.L.",   "24069",      "24069",      "VERDE",     "VERDE",
                                           "VIA",      "VIA",        "DELLE",      "DELLE",     "12",
                                           "12",       "BORGOLUNGO", "BORGOLUNGO", "INDUSTRIE", "INDUSTRIE"};
    // A multiset compares counts too, so any extra word, such as one drawn from an empty field,
    // fails the check.
    EXPECT_EQ(words, fixed);
}

} // namespace
} // namespace tuk
