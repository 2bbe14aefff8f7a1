#include "compose/payment_slip.h"

#include "common/text.h"
#include "config/settings.h"
#include "pdf/writer.h"

namespace tuk {

namespace {

enum class Field {
    Account,
    AccountLine, // code line: account and type
    Type,
    Holder1,
    Holder2,
    Address1,
    Address2,
    Address3,
    Amount,
    InvoiceNumber,
    InvoiceDate,
    InvoiceAmount,
    AmountCode,
    PaymentCode,
    PaymentDigits,
};

struct Placement {
    double x, y, size;
    Field field;
};

// Origins of the rotated texts (mm) and OCR-B sizes (pt); the text runs up the page from the origin.
// clang-format off
constexpr Placement kPlacements[] = {
    {121.5, 228,   10, Field::Account},       // receipt: account number
    {121.5, 135,   11, Field::Account},       // slip: account number
    {138,   273,   10, Field::Holder1},       // receipt: account holder
    {142,   273,   10, Field::Holder2},
    {127,   158.5, 11, Field::Type},          // slip: document type
    {138,   158.5, 11, Field::Holder1},       // slip: account holder
    {142,   158.5, 11, Field::Holder2},
    {201,   50,    11, Field::AccountLine},   // code line: account and type
    {151,   273,   10, Field::Address1},      // receipt: payer
    {155,   273,   10, Field::Address2},
    {159,   273,   10, Field::Address3},
    {148.5, 109.5, 10, Field::Address1},      // slip: payer
    {151.5, 109.5, 10, Field::Address2},
    {154.5, 109.5, 10, Field::Address3},
    {121.5, 194,   10, Field::Amount},        // receipt: amount in figures
    {121.5, 63,    11, Field::Amount},        // slip: amount in figures
    {173,   240,   10, Field::InvoiceNumber}, // receipt: reason for payment
    {177,   240,   10, Field::InvoiceDate},
    {181,   240,   10, Field::InvoiceAmount},
    {160.5, 70,    10, Field::InvoiceNumber}, // slip: reason for payment
    {164.5, 70,    10, Field::InvoiceDate},
    {168.5, 70,    10, Field::InvoiceAmount},
    {201,   86,    11, Field::AmountCode},    // code line: amount
    {201,   152,   11, Field::PaymentCode},   // code line: payment code
    {151,   158.5, 11, Field::PaymentDigits}, // slip: the 18-digit payment code
};
// clang-format on

// The slip picture: the blank form lying on its side in a strip along the right of the page.
constexpr double kFormLeft = 98, kFormTop = 10, kFormWidth = 104, kFormHeight = 275;

std::string fieldText(Field f, const SlipForm& form, const SlipData& data) {
    switch (f) {
    case Field::Account:
        return form.account;
    case Field::AccountLine:
        return form.account + "<  " + form.type + ">";
    case Field::Type:
        return "TD" + form.type;
    case Field::Holder1:
        return form.holder1;
    case Field::Holder2:
        return form.holder2;
    case Field::Address1:
        return data.address[0];
    case Field::Address2:
        return data.address[1];
    case Field::Address3:
        return data.address[2];
    case Field::Amount:
        return data.amount;
    case Field::InvoiceNumber:
        return data.invoiceNumber;
    case Field::InvoiceDate:
        return data.invoiceDate;
    case Field::InvoiceAmount:
        return data.invoiceAmount;
    case Field::AmountCode:
        return data.amountCode;
    case Field::PaymentCode:
        return data.paymentCode;
    case Field::PaymentDigits:
        return data.paymentDigits();
    }
    return {};
}

} // namespace

SlipForm SlipForm::fromOptions(const SettingsGroup& o) {
    return {o.text("formBULLETTIN"), o.text("bollCONTO"), o.text("bollTD"), o.text("bollBRIX1"),
            o.text("bollBRIX2")};
}

bool SlipData::take(std::string_view row) {
    if (startsWith(row, "/*** ")) {
        paymentCode = right(row, 20);
        return true;
    }
    if (startsWith(row, "FATTURA N")) {
        invoiceNumber = trim(mid(row, 9, 11));
        invoiceDate = trim(mid(row, 24, 9));
        invoiceAmount = trim(right(row, 15));
    }
    if (containsNoCase(row, "IMPORTO DA PAGARE")) {
        amount = trim(right(row, 14));
        amountCode = tuk::amountCode(amount);
    }
    return false;
}

std::string SlipData::paymentDigits() const {
    return mid(paymentCode, 1, 18);
}

std::string slipAddressLine(std::string_view row) {
    return collapseBlanks(trimView(row));
}

std::string amountCode(std::string_view amount) {
    std::string code = replaceAll(replaceAll(amount, ",", "+"), ".", "");
    if (code.empty() || code.size() > kAmountCodeDigits) return {};
    code.insert(0, kAmountCodeDigits - code.size(), '0');
    return code + ">";
}

void pdfAddBOLLETTINO(pdf::pdfWRITER& lcPDF, const SlipForm& form, const SlipData& data) {
    lcPDF.BeginPage();
    lcPDF.DrawImage(form.picture, kFormLeft, kFormTop, kFormWidth, kFormHeight, 1, "", false);
    for (const Placement& p : kPlacements) {
        lcPDF.BeginSpace(p.x, p.y, 1, 1, 0);
        lcPDF.AxisRotation(90);
        lcPDF.setFONT(kOcrbAlias, p.size, 0, 0);
        lcPDF.DrawText(0, 0, fieldText(p.field, form, data), 1);
        lcPDF.EndSpace();
    }
    lcPDF.EndPage();
}

} // namespace tuk
