#include "compose/payment_slip.h"

#include "common/text.h"
#include "compose/amount_words.h"
#include "compose/glyph_fallback.h"
#include "config/settings.h"
#include "pdf/writer.h"

#include <regex>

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
    Words1, // the amount in words, first and second writing line
    Words2,
};

struct Placement {
    double x, y, size;
    Field field;
    double room; // mm up the page to the end of the field's box; 0: the code line, never condensed
};

// Origins of the rotated texts (mm) and OCR-B sizes (pt); the text runs up the page from the origin.
// clang-format off
constexpr Placement kPlacements[] = {
    {121.5, 228,   10, Field::Account,       21},    // receipt: account number
    {121.5, 135,   11, Field::Account,       50.3},  // slip: account number
    {138,   273,   10, Field::Holder1,       108.5}, // receipt: account holder
    {142,   273,   10, Field::Holder2,       108.5},
    {127,   158.5, 11, Field::Type,          15.8},  // slip: document type
    {138,   158.5, 11, Field::Holder1,       145},   // slip: account holder
    {142,   158.5, 11, Field::Holder2,       145},
    {201,   50.4,  11, Field::AccountLine,   0},     // code line: account and type, 40 cells up (2.54 mm)
    {151,   273,   10, Field::Address1,      108.5}, // receipt: payer
    {155,   273,   10, Field::Address2,      108.5},
    {159,   273,   10, Field::Address3,      108.5},
    {148.5, 109.5, 10, Field::Address1,      96},    // slip: payer
    {151.5, 109.5, 10, Field::Address2,      96},
    {154.5, 109.5, 10, Field::Address3,      96},
    {121.5, 194,   10, Field::Amount,        32.5},  // receipt: amount in figures
    {121.5, 63,    11, Field::Amount,        49.5},  // slip: amount in figures
    {173,   240,   10, Field::InvoiceNumber, 75.5},  // receipt: reason for payment
    {177,   240,   10, Field::InvoiceDate,   75.5},
    {181,   240,   10, Field::InvoiceAmount, 75.5},
    {160.5, 70,    10, Field::InvoiceNumber, 56.5},  // slip: reason for payment
    {164.5, 70,    10, Field::InvoiceDate,   56.5},
    {168.5, 70,    10, Field::InvoiceAmount, 56.5},
    {201,   85.96, 11, Field::AmountCode,    0},     // code line: amount, 26 cells up
    {201,   152,   11, Field::PaymentCode,   0},     // code line: payment code, where the line starts
    {151,   158.5, 11, Field::PaymentDigits, 47},    // slip: the 18-digit payment code
    {181,   93,    8,  Field::Words1,        79.5},  // slip: amount in words
    {188.5, 93,    8,  Field::Words2,        79.5},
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
    case Field::Words1:
        return amountWordLines(data.amountWords)[0];
    case Field::Words2:
        return amountWordLines(data.amountWords)[1];
    }
    return {};
}

// d/m/yy or dd/mm/yyyy: one or two digits, "/", one or two digits, "/", two or four digits.
bool isDate(std::string_view s) {
    size_t at = 0;
    auto digits = [&](size_t least, size_t most) {
        size_t n = 0;
        while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
            ++at;
            ++n;
        }
        return n >= least && n <= most;
    };
    auto slash = [&] { return at < s.size() && s[at++] == '/'; };
    if (!digits(1, 2) || !slash() || !digits(1, 2) || !slash()) return false;
    const size_t yearFrom = at;
    return digits(2, 4) && at == s.size() && at - yearFrom != 3;
}

// The fixed columns fit rows such as "FATTURA N 2023/67093 DEL 03/02/23": a number of one word and a date.
bool columnsHoldInvoice(std::string_view number, std::string_view date) {
    return !number.empty() && number.find(' ') == std::string_view::npos && number[0] != '.' && isDate(date);
}

// Rows of other widths, such as the legacy reader's "FATTURA N. 123 DEL 30/04/23": the number is the word
// after "FATTURA N", "N." or "NR.", the date the one after "DEL". Values stay as cut when the row does not
// read so.
void invoiceByPattern(std::string_view row, std::string& number, std::string& date) {
    static const std::regex invoice(
        R"(^FATTURA N[A-Z]*\.?\s*(\S+)\s+DEL\s+(\d{1,2}/\d{1,2}/(\d{4}|\d{2}))\b)", std::regex::icase);
    std::match_results<std::string_view::const_iterator> m;
    if (!std::regex_search(row.begin(), row.end(), m, invoice)) return;
    number = m[1].str();
    date = m[2].str();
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
        if (!columnsHoldInvoice(invoiceNumber, invoiceDate))
            invoiceByPattern(row, invoiceNumber, invoiceDate);
        invoiceAmount = trailingFigure(row, kInvoiceAmountColumn);
    }
    if (containsNoCase(row, "IMPORTO DA PAGARE")) {
        // The figure at the end of the row: not cut, and without a word the column may also hold.
        amount = trailingFigure(row, kAmountColumn);
        amount.erase(0, amount.find_last_of(' ') + 1);
        amountCode = tuk::amountCode(amount);
        amountWords = amountInWords(amount);
        // A payment order never shows a figure other than the letter's: an amount it cannot carry whole
        // leaves its boxes, words and code-line field blank.
        amountLeftOut = !amount.empty() && !slipCarriesAmount(amount);
        if (amountLeftOut) {
            amount.clear();
            amountCode.clear();
            amountWords.clear();
        }
    }
    return false;
}

std::string SlipData::paymentDigits() const {
    return mid(paymentCode, 1, 18);
}

std::string trailingFigure(std::string_view row, size_t width) {
    const auto figure = [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == ','; };
    size_t from = row.size() > width ? row.size() - width : 0;
    if (from > 0 && figure(row[from]))
        while (from > 0 && figure(row[from - 1]))
            --from;
    return trim(row.substr(from));
}

bool slipCarriesAmount(std::string_view amount) {
    static const std::regex figure(R"(\d{1,3}(\.\d{3})*,\d{2}|\d+,\d{2})");
    if (!std::regex_match(amount.begin(), amount.end(), figure)) return false;
    if (amountCode(amount).empty()) return false;
    const std::string words = amountInWords(amount);
    if (words.empty()) return false;
    const auto lines = amountWordLines(words);
    return lines[0].size() <= kAmountWordsLine && lines[1].size() <= kAmountWordsLine;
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

std::array<std::string, 2> amountWordLines(std::string_view words) {
    if (words.size() <= kAmountWordsLine) return {std::string(words), {}};
    size_t cut = kAmountWordsLine;
    for (const std::string_view mark : {"milioni", "milione", "mila", "mille"}) {
        const size_t at = words.find(mark);
        if (at == std::string_view::npos) continue;
        const size_t end = at + mark.size();
        if (end <= kAmountWordsLine && words.size() - end <= kAmountWordsLine) {
            cut = end;
            break;
        }
    }
    return {std::string(words.substr(0, cut)), std::string(words.substr(cut))};
}

std::vector<SlipField> slipFields(const SlipForm& form, const SlipData& data) {
    std::vector<SlipField> fields;
    fields.reserve(std::size(kPlacements));
    for (const Placement& p : kPlacements)
        fields.push_back({p.x, p.y, p.size, p.room, fieldText(p.field, form, data)});
    return fields;
}

SlipDrawn pdfAddBOLLETTINO(pdf::pdfWRITER& lcPDF, const SlipForm& form, const SlipData& data) {
    lcPDF.BeginPage();
    lcPDF.DrawImage(form.picture, kFormLeft, kFormTop, kFormWidth, kFormHeight, 1, "", false);
    const std::string key = toUpper(kOcrbAlias);
    const std::bitset<256>* noGlyph = nullptr;
    for (const pdf::FontSlot& slot : lcPDF.Fonts())
        if (slot.trueType && slot.key == key) noGlyph = &slot.noGlyph;
    SlipDrawn drawn;
    drawn.amountLeftOut = data.amountLeftOut;
    for (const SlipField& f : slipFields(form, data)) {
        const std::string text = noGlyph ? withGlyphFallbacks(f.text, *noGlyph, drawn.fallbackGlyph) : f.text;
        lcPDF.setFONT(kOcrbAlias, f.size, 0, 0);
        // A text longer than its box is condensed along its line to fit; the code line never is.
        const double length = lcPDF.GetTextWidth(text);
        const double condense = f.room > 0 && length > f.room ? f.room / length : 1;
        if (condense < 1) drawn.condensed = true;
        lcPDF.BeginSpace(f.x, f.y, 1, condense, 0);
        lcPDF.AxisRotation(90);
        lcPDF.DrawText(0, 0, text, 1);
        lcPDF.EndSpace();
    }
    lcPDF.EndPage();
    return drawn;
}

} // namespace tuk
