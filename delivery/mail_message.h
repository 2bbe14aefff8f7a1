#pragma once
// The message that carries a letter: its header lines as they go on the wire (ASCII; names and subjects
// beyond ASCII as RFC 2047 encoded words in UTF-8), its text and the letter as its only attachment.

#include "common/format.h"

#include <string>
#include <string_view>
#include <vector>

namespace tuk {

struct MailMessage {
    std::string from;      // the option "mittente": "crediti@brix.it" or "Ufficio Crediti <crediti@brix.it>"
    std::string to;        // the recipient's address
    std::string subject;   // one line
    std::string body;      // lines ended by CR LF
    std::string messageId; // "<...>", made before the message is sent
    DateTime date;         // local time of the message
    int utcOffsetMinutes = 0;
    bool shortReceipt = false; // PEC: ask for the short form of the delivery receipt
    std::string letterFile;    // the letter, full name; attached under its name without the folder
};
// Texts above are core texts (Windows-1252).

// RFC 4648 base64 with padding.
std::string base64(std::string_view bytes);

// "Thu, 05 Mar 2026 14:25:01 +0100".
std::string mailDate(const DateTime& local, int utcOffsetMinutes);

// A header value as one or more RFC 2047 encoded words in UTF-8 (whole characters in each, folded with
// CR LF and a blank); printable ASCII of at most 70 characters stays as it is.
std::string headerText(std::string_view cp1252);

// Date, From, To, Subject, Message-ID and, for PEC, "X-TipoRicevuta: breve", as "Name: value" lines.
std::vector<std::string> mailHeaders(const MailMessage& message);

// The Content-Disposition value of the attachment: the name in quotes when it is printable ASCII, else
// RFC 2231's filename*=UTF-8''.
std::string attachmentDisposition(std::string_view fileName);

} // namespace tuk
