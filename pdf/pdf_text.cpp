/*
 * Writes numbers, strings, names and hex bytes in PDF syntax. writeNumText rounds to thousandths;
 * below about 4096 it writes them through writeThousandths and the digit-pair table, and larger
 * values go through float text. Non-finite values are written as 0 and counted per thread. The
 * append and string wrappers build on writeNumText or on the shared escape rules.
 */
#include "pdf/pdf_text.h"

#include "common/format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tuk::pdf {

namespace {

// Below this many thousandths a float's spacing is under half a thousandth, so the shortest text that
// reads back as the rounded float is the thousandths themselves without trailing zeros.
constexpr double kExactThousandths = 4096000;

// "00" to "99".
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// twoDigits must be below 100; it selects the pair at offset 2 * twoDigits.
char* writePair(char* out, uint32_t twoDigits) {
    std::memcpy(out, kDigitPairs + 2 * twoDigits, 2);
    return out + 2;
}

// Writes thousandths / 1000 into out (at least 10 bytes); |thousandths| below 10^7; returns the end.
char* writeThousandths(char* out, long long thousandths) {
    if (thousandths < 0) {
        *out++ = '-';
        thousandths = -thousandths;
    }
    const auto value = static_cast<uint32_t>(thousandths);
    const uint32_t whole = value / 1000;
    const uint32_t fraction = value % 1000;
    // Given the range, whole is at most 9999, and each branch writes it without leading zeros.
    if (whole < 10) {
        *out++ = static_cast<char>('0' + whole);
    } else if (whole < 100) {
        out = writePair(out, whole);
    } else if (whole < 1000) {
        *out++ = static_cast<char>('0' + whole / 100);
        out = writePair(out, whole % 100);
    } else {
        out = writePair(out, whole / 100);
        out = writePair(out, whole % 100);
    }
    // All three fraction digits are written, and the end pointer is then pulled back over trailing
    // zeros. Example: 12500 gives "12.5", and -50 gives "-0.05".
    if (fraction != 0) {
        *out = '.';
        writePair(out + 1, fraction / 10);
        out[3] = static_cast<char>('0' + fraction % 10);
        // Trailing zeros are dropped.
        out += 4 - (fraction % 10 == 0 ? 1 : 0) - (fraction % 100 == 0 ? 1 : 0);
    }
    return out;
}

} // namespace

namespace {
// Per thread, so each thread's writers count only their own numbers; the count only grows.
thread_local unsigned long long nonFinite = 0;
}

unsigned long long nonFiniteNumbers() {
    return nonFinite;
}

char* writeNumText(char* out, double x) {
    if (!std::isfinite(x)) {
        // No reader takes "inf" or "nan": the place gets 0 and the writer reports it.
        ++nonFinite;
        *out = '0';
        return out + 1;
    }
    // Fast path. Example: 1.0625 scales to 1062.5, plus 0.5 gives 1063, written "1.063"; -0.0004
    // gives -0.9, truncated to 0, written "0" with no sign.
    const double scaled = x * 1000.0;
    // Below this the value rounds to fewer than kExactThousandths; rounded half away from zero, the cast
    // truncating toward zero.
    if (std::fabs(scaled) < kExactThousandths - 0.5)
        return writeThousandths(out, static_cast<long long>(scaled + std::copysign(0.5, scaled)));
    // Same rounding via floor of the absolute value, then narrowed to float; beyond float's range
    // it becomes infinite and is counted and written as 0.
    const double thousandths = x >= 0 ? std::floor(x * 1000.0 + 0.5) : -std::floor(-x * 1000.0 + 0.5);
    const float value = static_cast<float>(thousandths / 1000.0);
    if (!std::isfinite(value)) {
        ++nonFinite;
        *out = '0';
        return out + 1;
    }
    const std::string text = floatText(value);
    const size_t length = std::min(text.size(), kNumTextRoom);
    std::memcpy(out, text.data(), length);
    return out + length;
}

void appendNumText(std::string& out, double x) {
    char buf[kNumTextRoom];
    out.append(buf, writeNumText(buf, x));
}

std::string numText(double x) {
    std::string out;
    appendNumText(out, x);
    return out;
}

namespace {
bool escaped(char c) {
    return c == '\\' || c == '(' || c == ')' || c == '\r' || c == '\n';
}
char escapeLetter(char c) {
    return c == '\r' ? 'r' : c == '\n' ? 'n' : c;
}
} // namespace

void appendPdfStringBody(std::string& out, std::string_view text) {
    // Unescaped runs go out in one append each, and each special byte becomes a backslash pair.
    // Example: a(b gives a\(b.
    size_t from = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!escaped(c)) continue;
        out.append(text.substr(from, i - from));
        out += '\\';
        out += escapeLetter(c);
        from = i + 1;
    }
    out.append(text.substr(from));
}

// Each byte gives at most two output bytes, hence the caller's room of twice the text.
char* writePdfStringBody(char* out, std::string_view text) {
    for (const char c : text) {
        if (escaped(c)) {
            *out++ = '\\';
            *out++ = escapeLetter(c);
        } else {
            *out++ = c;
        }
    }
    return out;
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
        // Example: a space gives #20; # itself is also encoded, so decoding the name gives back
        // the same bytes.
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
    // Example: bytes 0x01 0xAB give "01AB".
    for (unsigned char b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

} // namespace tuk::pdf
