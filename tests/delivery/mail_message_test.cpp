// The header lines of a letter's message and the names they carry, as they go on the wire.
#include "common/cp1252.h"
#include "delivery/mail_address.h"
#include "delivery/mail_message.h"

#include <gtest/gtest.h>

namespace tuk {
namespace {

// Decodes base64 in blocks of bits: each character adds 6 bits, and a byte comes out whenever 8
// are held. Four characters give 6, 12 (one byte, 4 left), 10 (one byte, 2 left) and 8 (one byte,
// 0 left), so three bytes. Decoding stops at the first character outside the alphabet, such as a
// padding '='.
std::string base64Decoded(std::string_view s) {
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned v = 0;
    int bits = 0;
    for (char c : s) {
        const size_t d = digits.find(c);
        if (d == std::string::npos) break;
        v = (v << 6) | static_cast<unsigned>(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // Only the low 8 bits above the leftover ones are taken, so older bits still in v do
            // no harm.
            out += static_cast<char>((v >> bits) & 0xFF);
        }
    }
    return out;
}

TEST(MailMessage, TheDateIsInTheFormOfMailHeaders) {
    // The second argument is the offset in minutes: 60 prints +0100 and 120 prints +0200.
    EXPECT_EQ(mailDate({2026, 3, 5, 14, 25, 1, 0}, 60), "Thu, 05 Mar 2026 14:25:01 +0100");
    EXPECT_EQ(mailDate({2026, 7, 31, 9, 5, 0, 0}, 120), "Fri, 31 Jul 2026 09:05:00 +0200");
    // A negative offset keeps its sign, and its minutes show as hours and minutes: -210 prints
    // -0330.
    EXPECT_EQ(mailDate({2024, 2, 29, 0, 0, 0, 0}, -210), "Thu, 29 Feb 2024 00:00:00 -0330");
    EXPECT_EQ(mailDate({2000, 1, 1, 23, 59, 59, 0}, 0), "Sat, 01 Jan 2000 23:59:59 +0000");
}

// Short ASCII stays; anything else becomes encoded words of whole UTF-8 characters, each within 75
// characters, folded, that give the text back.
TEST(MailMessage, HeaderTextBeyondAsciiBecomesEncodedWords) {
    EXPECT_EQ(headerText("Diffida di pagamento - cliente 000123"), "Diffida di pagamento - cliente 000123");
    EXPECT_EQ(headerText(W("Diffida - cliente 000123 NICOLÒ CANTÙ")),
              "=?UTF-8?B?RGlmZmlkYSAtIGNsaWVudGUgMDAwMTIzIE5JQ09Mw5IgQ0FOVMOZ?=");
    // Three texts that need encoding: CP1252 bytes beyond ASCII, 200 plain ASCII characters too
    // long for one word, and multi-byte characters at both ends of an ASCII run.
    for (const std::string& text : {W("Diffida di pagamento - cliente 000123 - ") + std::string(30, '\xC8'),
                                    std::string(200, 'x'), W("€àèìòù") + std::string(40, 'y') + W("€€€€€")}) {
        const std::string encoded = headerText(text);
        std::string decoded;
        size_t from = 0;
        while (from < encoded.size()) {
            // Encoded words are folded with CRLF and a space; the last one runs to the end of the
            // string.
            size_t end = encoded.find("\r\n ", from);
            if (end == std::string::npos) end = encoded.size();
            const std::string word = encoded.substr(from, end - from);
            EXPECT_LE(word.size(), 75u) << word;
            ASSERT_TRUE(word.starts_with("=?UTF-8?B?") && word.ends_with("?=")) << word;
            // Removes the 10-character prefix and the 2-character suffix, leaving only the base64
            // part.
            const std::string bytes = base64Decoded(word.substr(10, word.size() - 12));
            // A character split across two words is caught because its bytes would not survive
            // conversion to CP1252 and back unchanged.
            EXPECT_EQ(cp1252ToUtf8(utf8ToCp1252(bytes)), bytes) << "a character was cut: " << word;
            decoded += bytes;
            // Skips the three folding characters. After the last word, from passes the end and the
            // loop stops.
            from = end + 3;
        }
        // The input is CP1252, so the joined words must match its UTF-8 form.
        EXPECT_EQ(decoded, cp1252ToUtf8(text));
    }
}

TEST(MailMessage, HeadersNameSenderRecipientSubjectAndIdAndAskTheShortReceiptForPec) {
    MailMessage m;
    m.from = "Ufficio Crediti <crediti@brix.it>";
    m.to = "rossi@pec.example.it";
    m.subject = "Diffida di pagamento - cliente 000123";
    m.messageId = "<20260305142501.000.a.b@brix.it>";
    m.date = {2026, 3, 5, 14, 25, 1, 0};
    m.utcOffsetMinutes = 60;
    m.shortReceipt = true;
    const std::vector<std::string> pec = {"Date: Thu, 05 Mar 2026 14:25:01 +0100",
                                          "From: Ufficio Crediti <crediti@brix.it>",
                                          "To: rossi@pec.example.it",
                                          "Subject: Diffida di pagamento - cliente 000123",
                                          "Message-ID: <20260305142501.000.a.b@brix.it>",
                                          "X-TipoRicevuta: breve"};
    EXPECT_EQ(mailHeaders(m), pec);
    m.shortReceipt = false;
    // Without shortReceipt, only the final receipt-type header is dropped; the order of the others
    // stays the same.
    EXPECT_EQ(mailHeaders(m), std::vector<std::string>(pec.begin(), pec.end() - 1));

    const struct {
        std::string sender, from;
    } senders[] = {
        {"crediti@brix.it", "From: crediti@brix.it"},
        {"  <crediti@brix.it> ", "From: crediti@brix.it"},
        {"\"Brix, Crediti\" <crediti@brix.it>", "From: \"Brix, Crediti\" <crediti@brix.it>"},
        {W("Ufficio Crediti – BRIX <crediti@brix.it>"),
         "From: =?UTF-8?B?VWZmaWNpbyBDcmVkaXRpIOKAkyBCUklY?= <crediti@brix.it>"},
    };
    for (const auto& s : senders) {
        m.from = s.sender;
        // Index 1 is the From line. A bare address and a bracketed one with blanks both give the
        // bare address. A quoted name with a comma stays quoted, and a name beyond ASCII becomes
        // an encoded word while the address stays plain.
        EXPECT_EQ(mailHeaders(m)[1], s.from) << s.sender;
    }
}

TEST(MailMessage, TheSendersAddressAndName) {
    EXPECT_EQ(mailboxAddress(" Ufficio Crediti <crediti@brix.it> "), "crediti@brix.it");
    EXPECT_EQ(mailboxAddress(" crediti@brix.it "), "crediti@brix.it");
    // A missing closing bracket still yields the address.
    EXPECT_EQ(mailboxAddress("Crediti <crediti@brix.it"), "crediti@brix.it");
    // Blanks inside the quotes are trimmed from the name. An address alone has an empty name.
    EXPECT_EQ(mailboxName("\" Ufficio Crediti \" <crediti@brix.it>"), "Ufficio Crediti");
    EXPECT_EQ(mailboxName("crediti@brix.it"), "");
}

TEST(MailMessage, TheAttachmentKeepsItsNameBeyondAscii) {
    EXPECT_EQ(attachmentDisposition("DI_2026-03-05_142501_ROSSI-MARI_000123.pdf"),
              "attachment; filename=\"DI_2026-03-05_142501_ROSSI-MARI_000123.pdf\"");
    EXPECT_EQ(attachmentDisposition(W("DI_2026_NICOLÒ-CAN_000124.pdf")),
              "attachment; filename*=UTF-8''DI_2026_NICOL%C3%92-CAN_000124.pdf");
    // Quotes and spaces force the percent-encoded UTF-8 form too, even when every character is
    // ASCII.
    EXPECT_EQ(attachmentDisposition("A \"B\".pdf"), "attachment; filename*=UTF-8''A%20%22B%22.pdf");
}

} // namespace
} // namespace tuk
