#pragma once
// The TD 896 postal payment slip of the SOLLECITI letters: the data gathered from a document's rows and
// pdfAddBOLLETTINO, which draws the slip page with every field in OCR-B.

#include <array>
#include <string>
#include <string_view>

namespace tuk {

class SettingsGroup;
namespace pdf {
class pdfWRITER;
}

// The alias under which the run registers the OCR-B font.
inline constexpr std::string_view kOcrbAlias = "myOCRA";

// Characters of the amount code before its closing ">".
inline constexpr size_t kAmountCodeDigits = 11;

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
    std::string paymentCode; // "<", 18 digits, ">"

    void clear() { *this = SlipData{}; }

    // Takes whatever slip data the row carries. True for the payment-code row, which is not printed.
    bool take(std::string_view row);

    // The 18 digits of the payment code (between "<" and ">").
    std::string paymentDigits() const;
};

// A row as an address line: trimmed, every run of blanks reduced to one.
std::string slipAddressLine(std::string_view row);

// "1.234,56" gives "00001234+56>". Empty for an empty amount and for one that does not fit into the eleven
// characters: a machine-read code line gets no field rather than a wrong one.
std::string amountCode(std::string_view amount);

// Appends the slip page: the blank slip picture and every field, rotated to run up the page.
void pdfAddBOLLETTINO(pdf::pdfWRITER& lcPDF, const SlipForm& form, const SlipData& data);

} // namespace tuk
