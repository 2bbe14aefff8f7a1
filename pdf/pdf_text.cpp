#include "pdf/pdf_text.h"

#include "common/format.h"

#include <cmath>

namespace tuk::pdf {

namespace {

// Below this many thousandths a float's spacing is under half a thousandth, so the shortest text that
// reads back as the rounded float is the thousandths themselves without trailing zeros.
constexpr double kExactThousandths = 4096000;

// Writes thousandths / 1000 into out (at least 12 bytes; |thousandths| below 10^10); returns the end.
char* writeThousandths(char* out, long long thousandths) {
    if (thousandths < 0) {
        *out++ = '-';
        thousandths = -thousandths;
    }
    auto whole = static_cast<unsigned>(thousandths / 1000);
    const auto fraction = static_cast<unsigned>(thousandths % 1000);
    char digits[10];
    char* d = digits + sizeof digits;
    do {
        *--d = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    while (d < digits + sizeof digits)
        *out++ = *d++;
    if (fraction != 0) {
        *out++ = '.';
        *out++ = static_cast<char>('0' + fraction / 100);
        if (fraction % 100 != 0) {
            *out++ = static_cast<char>('0' + fraction / 10 % 10);
            if (fraction % 10 != 0) *out++ = static_cast<char>('0' + fraction % 10);
        }
    }
    return out;
}

} // namespace

void appendNumText(std::string& out, double x) {
    const double thousandths = x >= 0 ? std::floor(x * 1000.0 + 0.5) : -std::floor(-x * 1000.0 + 0.5);
    if (thousandths > -kExactThousandths && thousandths < kExactThousandths) {
        char buf[16];
        out.append(buf, writeThousandths(buf, static_cast<long long>(thousandths)));
        return;
    }
    out += floatText(static_cast<float>(thousandths / 1000.0));
}

std::string numText(double x) {
    std::string out;
    appendNumText(out, x);
    return out;
}

void appendPdfStringBody(std::string& out, std::string_view text) {
    size_t from = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char* escape = nullptr;
        switch (text[i]) {
        case '\\':
            escape = "\\\\";
            break;
        case '(':
            escape = "\\(";
            break;
        case ')':
            escape = "\\)";
            break;
        case '\r':
            escape = "\\r";
            break;
        case '\n':
            escape = "\\n";
            break;
        default:
            continue;
        }
        out.append(text.substr(from, i - from));
        out += escape;
        from = i + 1;
    }
    out.append(text.substr(from));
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
