/*
 * Builds the wire form of a message's headers and the pieces they need: a date with weekday and
 * offset, RFC 2047 encoded words for text beyond short printable ASCII, a From value made from the
 * sender setting, and a Content-Disposition value for the attachment. mailHeaders ties these
 * together: it splits the sender with mailboxAddress and mailboxName, formats the date, encodes
 * the subject and passes To and Message-ID through unchanged. Windows-1252 text is converted to
 * UTF-8 before it is encoded.
 */
#include "delivery/mail_message.h"

#include "common/cp1252.h"
#include "delivery/mail_address.h"

#include <cstdio>
#include <cstdlib>

namespace tuk {

namespace {

// 0 for Sunday (Sakamoto's rule).
int weekday(int y, int m, int d) {
    static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count as months of the previous year; the table is indexed so that
    // month 1 reads entry 0.
    if (m < 3) --y;
    return (y + y / 4 - y / 100 + y / 400 + t[(m + 11) % 12] + d) % 7;
}

bool asciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool printableAscii(std::string_view s) {
    for (char c : s)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

// The length of the UTF-8 character that starts with `lead`.
size_t utf8Length(char lead) {
    const auto c = static_cast<unsigned char>(lead);
    // Decided by the lead byte alone: below 0x80 one byte, from 0xF0 four, from 0xE0 three, any
    // other two.
    return c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
}

// A display name as a phrase: as it is when made of letters, digits and blanks, quoted when it holds other
// ASCII, encoded beyond ASCII.
std::string phrase(std::string_view cp1252) {
    // A name beyond ASCII becomes encoded words; letters, digits, blanks, hyphens and dots stay
    // bare; anything else, such as a comma, is quoted with quotes and backslashes escaped.
    if (!printableAscii(cp1252)) return headerText(cp1252);
    bool plain = true;
    for (char c : cp1252)
        plain = plain && (asciiAlnum(c) || c == ' ' || c == '-' || c == '.');
    if (plain) return std::string(cp1252);
    std::string out = "\"";
    for (char c : cp1252) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace

std::string base64(std::string_view bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Three bytes make four digits and a short last group is padded with "=": "ab" reads 0x61 and
    // 0x62 and gives "YWI=".
    for (size_t i = 0; i < bytes.size(); i += 3) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[v & 63] : '=';
    }
    return out;
}

std::string mailDate(const DateTime& t, int offset) {
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // An out-of-range month is taken as January so that neither months nor the weekday table is
    // indexed out of bounds; day and year are printed as given.
    const int month = t.month >= 1 && t.month <= 12 ? t.month : 1;
    // The minute offset becomes a sign and hhmm: -90 gives "-0130", 60 gives "+0100".
    const int abs = std::abs(offset);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d %c%02d%02d",
                  days[weekday(t.year, month, t.day)], t.day, months[month - 1], t.year, t.hour, t.minute,
                  t.second, offset < 0 ? '-' : '+', abs / 60, abs % 60);
    return buf;
}

std::string headerText(std::string_view cp1252) {
    if (printableAscii(cp1252) && cp1252.size() <= 70) return std::string(cp1252);
    const std::string utf8 = cp1252ToUtf8(cp1252);
    // 45 bytes give 60 characters of base64: each word stays within 75 characters.
    constexpr size_t kWordBytes = 45;
    std::string out;
    // Each word takes whole UTF-8 characters while it stays within 45 bytes, and a character that
    // would cross that limit starts the next word; 50 ASCII bytes give a word of 45 and one of 5,
    // joined by CR LF and a blank.
    for (size_t i = 0; i < utf8.size();) {
        size_t end = i;
        while (end < utf8.size() && end + utf8Length(utf8[end]) - i <= kWordBytes)
            end += utf8Length(utf8[end]);
        if (!out.empty()) out += "\r\n ";
        out += "=?UTF-8?B?" + base64(std::string_view(utf8).substr(i, end - i)) + "?=";
        i = end;
    }
    return out;
}

std::vector<std::string> mailHeaders(const MailMessage& m) {
    // Without a display name From is the bare address; To and Message-ID are inserted with no
    // encoding.
    const std::string address = mailboxAddress(m.from), name = mailboxName(m.from);
    std::vector<std::string> lines = {
        "Date: " + mailDate(m.date, m.utcOffsetMinutes),
        "From: " + (name.empty() ? address : phrase(name) + " <" + address + ">"),
        "To: " + m.to,
        "Subject: " + headerText(m.subject),
        "Message-ID: " + m.messageId,
    };
    if (m.shortReceipt) lines.push_back("X-TipoRicevuta: breve");
    return lines;
}

std::string attachmentDisposition(std::string_view fileName) {
    // Anything not printable ASCII, or holding a quote or backslash, goes the RFC 2231 way with
    // every UTF-8 byte outside letters, digits and "-._~" percent-encoded: "è.pdf" becomes
    // "%C3%A8.pdf".
    if (printableAscii(fileName) && fileName.find_first_of("\"\\") == std::string_view::npos)
        return "attachment; filename=\"" + std::string(fileName) + "\"";
    std::string out = "attachment; filename*=UTF-8''";
    for (char c : cp1252ToUtf8(fileName)) {
        const auto u = static_cast<unsigned char>(c);
        if (asciiAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            char hex[4];
            // The buffer of four holds the percent sign, two uppercase hex digits and the
            // terminator.
            std::snprintf(hex, sizeof hex, "%%%02X", u);
            out += hex;
        }
    }
    return out;
}

} // namespace tuk
