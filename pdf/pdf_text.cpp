#include "pdf/pdf_text.h"

#include "common/format.h"

#include <cmath>

namespace tuk::pdf {

std::string numText(double x) {
    const double rounded =
        x >= 0 ? std::floor(x * 1000.0 + 0.5) / 1000.0 : -std::floor(-x * 1000.0 + 0.5) / 1000.0;
    return floatText(static_cast<float>(rounded));
}

void appendPdfStringBody(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '(':
            out += "\\(";
            break;
        case ')':
            out += "\\)";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
        }
    }
}

std::string pdfString(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '(';
    appendPdfStringBody(out, text);
    out += ')';
    return out;
}

std::string pdfNameText(std::string_view name) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    static constexpr std::string_view kDelimiters = "()<>[]{}/%#";
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x21 || b > 0x7E || kDelimiters.find(c) != std::string_view::npos) {
            out += '#';
            out += kDigits[b >> 4];
            out += kDigits[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::string hexText(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

} // namespace tuk::pdf
