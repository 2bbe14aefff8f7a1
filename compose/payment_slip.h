#pragma once
// The TD 896 postal payment slip of the SOLLECITI letters: the data gathered from a document's rows and
// pdfAddBOLLETTINO, which draws the slip page with every field in OCR-B.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tuk {

class SettingsGroup;
namespace pdf {
class pdfWRITER;
}

// The alias under which the run registers the OCR-B font.
inline constexpr std::string_view kOcrbAlias = "myOCRA";

// Characters of the amount code before its closing ">".
inline constexpr size_t kAmountCodeDigits = 11;

// The characters at the end of the "IMPORTO DA PAGARE" row and of an invoice row that hold their amounts.
inline constexpr size_t kAmountColumn = 14;
inline constexpr size_t kInvoiceAmountColumn = 15;

// Characters of one line of the amount in words (8 pt OCR-B, 10 characters per inch at 11 pt, in its
// box): two lines hold the longest amount, "settecentosettantasettemilioni...settantasette/77" (83).
inline constexpr size_t kAmountWordsLine = 43;

// The slip's fixed data from the main options.
struct SlipForm {
    std::string picture; // formBULLETTIN, full path
    std::string account; // bollCONTO
    std::string type;    // bollTD
    std::string holder1; // bollBRIX1
    std::string holder2; // bollBRIX2

    static SlipForm fromOptions(const SettingsGroup& options);
};

// The data of one document's slip, taken from the rows that carry it.
struct SlipData {
    std::array<std::string, 3> address; // payer: name, street, postcode with town and province
    std::string invoiceNumber, invoiceDate, invoiceAmount;
    std::string amount;
    std::string amountCode;
    std::string amountWords; // the amount in Italian words, "trentanovemiladuecentootto/52"
    std::string paymentCode; // "<", 18 digits, ">"
    // The amount row held a figure the slip cannot carry in its boxes, words and code line alike: the
    // three are left blank for the payer to fill in.
    bool amountLeftOut = false;

    void clear() { *this = SlipData{}; }

    // Takes whatever slip data the row carries. True for the payment-code row, which is not printed.
    bool take(std::string_view row);

    // The 18 digits of the payment code (between "<" and ">").
    std::string paymentDigits() const;
};

// The last `width` characters of a row, trimmed; a figure the cut would split is taken whole.
std::string trailingFigure(std::string_view row, size_t width);

// Whether the slip can carry an amount whole: a figure such as "1.234,56" or "1234,56" with its two
// decimals, eight digits at most before them (the code line's field), its words on the two lines.
bool slipCarriesAmount(std::string_view amount);

// A row as an address line: trimmed, every run of blanks reduced to one.
std::string slipAddressLine(std::string_view row);

// "1.234,56" gives "00001234+56>". Empty for an empty amount and for one that does not fit into the eleven
// characters: a machine-read code line gets no field rather than a wrong one.
std::string amountCode(std::string_view amount);

// The amount in words on the slip's two writing lines: one line when it fits, otherwise broken after
// "milioni", "milione", "mila" or "mille" when both parts fit, and at the line's length when not.
std::array<std::string, 2> amountWordLines(std::string_view words);

// One text of the slip: the origin of its baseline (mm), the text running up the page from there, its
// OCR-B size (pt) and the room (mm) its box leaves up the page (0 for the code line).
struct SlipField {
    double x, y, size, room;
    std::string text;
};

// What drawing a slip needed beyond the plain fields.
struct SlipDrawn {
    bool fallbackGlyph = false; // a character printed as its plain stand-in (glyph_fallback.h)
    bool condensed = false;     // a text longer than its box condensed along its line
    bool amountLeftOut = false; // the amount left blank: it does not fit the slip
};

// Every field of the slip, in drawing order.
std::vector<SlipField> slipFields(const SlipForm& form, const SlipData& data);

// Appends the slip page: the blank slip picture and every field, rotated to run up the page. A character
// the OCR-B font added to the writer cannot draw is printed as its plain stand-in, a text longer than
// its box is condensed to fit; the result tells whether either happened.
SlipDrawn pdfAddBOLLETTINO(pdf::pdfWRITER& lcPDF, const SlipForm& form, const SlipData& data);

} // namespace tuk
