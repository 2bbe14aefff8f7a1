#include "compose/payment_slip.h"
#include "compose/per_run_fixture.h"
#include "pdf/writer.h"

#include <gtest/gtest.h>
#include <set>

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
    for (const Case& c : cases)
        EXPECT_EQ(amountCode(c.amount), c.code) << c.amount;
}

TEST(SlipAddressLine, TrimsAndReducesBlankRuns) {
    EXPECT_EQ(slipAddressLine(std::string(43, ' ') + "ROSSI    MARIO  SRL" + std::string(17, ' ')),
              "ROSSI MARIO SRL");
    EXPECT_EQ(slipAddressLine(std::string(70, ' ') + "A" + std::string(70, ' ') + "B"), "A B");
    EXPECT_EQ(slipAddressLine(""), "");
}

TEST(SlipData, TakesTheFieldsFromTheRowsThatCarryThem) {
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
    d.take("FATTURA N");
    EXPECT_EQ(d.invoiceNumber, "");
    EXPECT_EQ(d.invoiceDate, "");
    EXPECT_EQ(d.invoiceAmount, "FATTURA N");
    d.take("/*** <1");
    EXPECT_EQ(d.paymentCode, "/*** <1");
    EXPECT_EQ(d.paymentDigits(), "*** <1");
}

struct SlipPage : test::PerRunFixture {
    SlipForm form;
    SlipData data;
    std::string pdf;

    void compose() {
        form = SlipForm::fromOptions(ctx.options);
        pdf = dir.folder() + "slip.pdf";
        pdf::pdfWRITER w;
        w.SetScale(2);
        w.SetPaperSize(0);
        w.SetMargins(0, 0, 0, 0, true);
        w.BeginDoc(pdf);
        w.AddFont(dir.folder() + "__font/brixOCRB.ttf", kOcrbAlias, true, 0);
        ASSERT_EQ(w.ErrNumber(), 0) << w.ErrDescription();
        pdfAddBOLLETTINO(w, form, data);
        ASSERT_TRUE(w.EndDoc());
    }
};

TEST_F(SlipPage, EveryFieldRunsUpThePageFromItsPlaceOnTheSlip) {
    data.address = {"ROSSI MARIO SRL", "VIA ROMA 1", "37121 VERONA VR"};
    data.invoiceNumber = "2024/00123";
    data.invoiceDate = "15/01/24";
    data.invoiceAmount = "987,65";
    data.amount = "1.234,56";
    data.amountCode = "00001234+56>";
    data.paymentCode = "<000000000001234569>";
    compose();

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
        {201, 50, "40506070<  896>"},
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
        {201, 86, "00001234+56>"},
        {201, 152, "<000000000001234569>"},
        {151, 158.5, "000000000001234569"},
    };
    for (const Field& f : fields)
        EXPECT_TRUE(test::upwardTextAt(page, f.text, f.x, f.y));

    // The blank slip fills the strip at 98, 10, 104 x 275 mm: 728 x 1925 pixels at 178 dpi.
    const auto images = test::listImages(pdf);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].width, 728);
    // The code line is in OCR-B, embedded whole as a TrueType font.
    const std::string fonts = test::runCommand("pdffonts '" + pdf + "'").text;
    EXPECT_NE(fonts.find("OCRBRegular                          TrueType          WinAnsi          yes no"),
              std::string::npos)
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
    const std::multiset<std::string> fixed{"40506070", "40506070",   "TD896",      "40506070<", "896>",
                                           "BRIX",     "BRIX",       "ITALIA",     "ITALIA",    "S.R.L.",
                                           "S.R.L.",   "24069",      "24069",      "VERDE",     "VERDE",
                                           "VIA",      "VIA",        "DELLE",      "DELLE",     "12",
                                           "12",       "BORGOLUNGO", "BORGOLUNGO", "INDUSTRIE", "INDUSTRIE"};
    EXPECT_EQ(words, fixed);
}

} // namespace
} // namespace tuk
