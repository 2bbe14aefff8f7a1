#pragma once
// Number, string and name syntax of PDF operators and dictionaries.

#include <string>
#include <string_view>

namespace tuk::pdf {

// Rounded to 3 decimals half away from zero, then the shortest single-precision text: no exponent,
// "." as decimal point, no trailing zeros.
std::string numText(double x);
void appendNumText(std::string& out, double x);
// The most bytes numText can give: a float's 39 digits, the sign and a decimal point.
inline constexpr size_t kNumTextRoom = 48;
// Writes numText(x) at out, which has room for kNumTextRoom bytes; returns the end.
char* writeNumText(char* out, double x);
// How many numbers that were not finite this thread has written (each written as 0).
unsigned long long nonFiniteNumbers();
// "(" text ")" with backslash, parentheses, CR and LF escaped.
std::string pdfString(std::string_view text);
// Appends the escaped string body (without parentheses) to out.
void appendPdfStringBody(std::string& out, std::string_view text);
// Writes the escaped string body at out, which has room for twice the text; returns the end.
char* writePdfStringBody(char* out, std::string_view text);
// A name token's characters: bytes outside "!".."~" and the delimiters are written as #xx.
std::string pdfNameText(std::string_view name);
// Upper-case hexadecimal, two digits per byte.
std::string hexText(std::string_view bytes);

} // namespace tuk::pdf
