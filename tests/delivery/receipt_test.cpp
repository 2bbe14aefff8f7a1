// Reading a PEC receipt from its raw bytes: the headers that matter (folded, encoded), the daticert.xml part
// wherever it sits, and input that is no receipt or is broken.
#include "common/cp1252.h"
#include "delivery/mail_message.h"
#include "delivery/message_id.h"
#include "delivery/mime_reader.h"
#include "delivery/receipt.h"

#include <gtest/gtest.h>

namespace tuk {
namespace {

std::string daticertXml(const std::string& tipo, const std::string& msgid, const std::string& errorText) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<postacert tipo=\"" + tipo +
           "\" errore=\"altro\">\r\n<intestazione><oggetto>Diffida</oggetto></intestazione>\r\n<dati>\r\n"
           "<msgid>" +
           msgid + "</msgid>\r\n<errore-esteso>" + errorText +
           "</errore-esteso>\r\n</dati>\r\n</postacert>\r\n";
}

// A receipt as providers send it: signed, the text and daticert.xml in a mixed part.
std::string signedReceipt(const std::string& headers, const std::string& daticertPart) {
    return headers +
           "MIME-Version: 1.0\r\n"
           "Content-Type: multipart/signed; protocol=\"application/pkcs7-signature\"; micalg=\"sha-256\";\r\n"
           "\tboundary=\"----S1\"\r\n"
           "\r\n"
           "This is an S/MIME signed message\r\n"
           "\r\n"
           "------S1\r\n"
           "Content-Type: multipart/mixed; boundary=\"mixed-2\"\r\n"
           "\r\n"
           "--mixed-2\r\n"
           "Content-Type: text/plain; charset=UTF-8\r\n"
           "\r\n"
           "Ricevuta di avvenuta consegna\r\n"
           "--mixed-2\r\n" +
           daticertPart +
           "\r\n--mixed-2--\r\n"
           "\r\n"
           "------S1\r\n"
           "Content-Type: application/pkcs7-signature; name=\"smime.p7s\"\r\n"
           "Content-Transfer-Encoding: base64\r\n"
           "\r\n"
           "MIAGCSqGSIb3DQEHAqCAMIACAQExDzANBglghkgBZQMEAgEFADCABgkqhkiG9w0BBwEAAKCAMIIB\r\n"
           "------S1--\r\n";
}

// Each case's raw message goes through parseReceipt, which must succeed and fill kind, reference,
// subject and error exactly as listed; the four cases move the headers, the encodings and the
// daticert.xml part around so that each place the parser looks is used at least once.
TEST(Receipt, HeadersAndDaticertAreReadWhereverTheySit) {
    // The message ID is entity-escaped inside the XML, and the error text mixes named, decimal and
    // hex entities, so the expected error shows them all decoded (è, &, quotes, €).
    const std::string xml =
        daticertXml("errore-consegna", "&lt;20260305142501.000.abc@brix.test&gt;",
                    "5.1.1 - Casella &#232; inesistente &amp; &quot;chiusa&quot; &#x20AC;");
    // Second case: the quoted-printable soft break "=\r\n" joins "nessun" and "o" into "nessuno",
    // and the part is found by a mixed-case filename in Content-Disposition. Third case: with no
    // X-Ricevuta or reference headers, the kind and reference come from the tipo attribute and
    // msgid element. The errore="altro" attribute never becomes the error, which comes only from
    // errore-esteso.
    const struct {
        const char* what;
        std::string raw;
        ReceiptKind kind;
        std::string reference, subject, error;
    } cases[] = {
        {"base64 daticert, folded reference, encoded UTF-8 subject",
         signedReceipt("Return-Path: <posta-certificata@pec.test>\r\n"
                       "x-ricevuta:  errore-consegna \r\n"
                       "X-Riferimento-Message-ID:\r\n <20260305142501.000.abc@brix.test>\r\n"
                       "Subject: =?UTF-8?B?" +
                           base64("AVVISO DI MANCATA CONSEGNA: Diffida però") + "?=\r\n",
                       "Content-Type: application/xml; name=\"daticert.xml\"\r\n"
                       "Content-Transfer-Encoding: base64\r\n\r\n" +
                           base64(xml)),
         ReceiptKind::DeliveryError, "<20260305142501.000.abc@brix.test>",
         W("AVVISO DI MANCATA CONSEGNA: Diffida però"), W("5.1.1 - Casella è inesistente & \"chiusa\" €")},
        {"quoted-printable daticert named by its disposition, Latin-1 Q words",
         signedReceipt("X-Ricevuta: accettazione\r\nX-Riferimento-Message-ID: id-1@brix.test\r\n"
                       "Subject: =?iso-8859-1?Q?ACCETTAZIONE:_Diffida_per=F2?= =?utf-8?q?_cos=C3=AC?=\r\n",
                       "Content-Type: application/octet-stream\r\n"
                       "Content-Disposition: attachment; filename=DatiCert.xml\r\n"
                       "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                       "<postacert tipo=3D\"accettazione\"><dati><errore-esteso>nessun=\r\no</errore-esteso>"
                       "</dati></postacert>"),
         ReceiptKind::Acceptance, "id-1@brix.test", W("ACCETTAZIONE: Diffida però così"), "nessuno"},
        {"no headers of its own: the kind and the reference from daticert.xml",
         signedReceipt("Subject: POSTA CERTIFICATA\r\n",
                       "Content-Type: application/xml; name=daticert.xml\r\n\r\n" +
                           daticertXml("avvenuta-consegna", "<m@x.it>", "")),
         ReceiptKind::Delivery, "<m@x.it>", "POSTA CERTIFICATA", ""},
        {"a plain message with the headers only, LF line ends",
         "X-Ricevuta: preavviso-errore-consegna\nX-Riferimento-Message-ID: <a@b.c>\nSubject: "
         "Preavviso\n\ntesto\n",
         ReceiptKind::DeliveryWarning, "<a@b.c>", "Preavviso", ""},
    };
    // Every case repeats the same four checks, and the case's description is attached to each
    // failure.
    for (const auto& c : cases) {
        Receipt r;
        std::string why;
        ASSERT_TRUE(parseReceipt(c.raw, r, why)) << c.what << ": " << why;
        EXPECT_EQ(r.kind, c.kind) << c.what;
        EXPECT_EQ(r.reference, c.reference) << c.what;
        EXPECT_EQ(r.subject, c.subject) << c.what;
        EXPECT_EQ(r.error, c.error) << c.what;
    }
}

// Whatever the bytes, the parser answers: a receipt, or why the message is none.
TEST(Receipt, BrokenOrForeignMessagesAreNamedNeverACrash) {
    // A receipt's headers followed by 5000 nested multipart openings, none of them closed; the
    // table expects it to parse as a receipt.
    std::string deep = "X-Ricevuta: accettazione\r\nX-Riferimento-Message-ID: <d@x>\r\n";
    for (int i = 0; i < 5000; ++i)
        deep += "Content-Type: multipart/mixed; boundary=b" + std::to_string(i) + "\r\n\r\n--b" +
                std::to_string(i) + "\r\n";
    // 4096 bytes that include zero bytes and line-end bytes. No error text is pinned for it, only
    // that one is given.
    std::string binary;
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>((i * 131) & 0xFF);
    // An empty why means the message of a failure is not compared; a failure must still give some
    // reason. In "an unknown kind" the control byte after the word is absent from the bracketed
    // name. In "only an empty line" the blank first line ends an empty header block, so X-Ricevuta
    // lands in the body.
    const struct {
        const char* what;
        std::string raw;
        bool ok;
        std::string why;
    } cases[] = {
        {"empty", "", false, "messaggio senza intestazioni"},
        {"only an empty line", "\r\n\r\nX-Ricevuta: accettazione\r\n", false, "messaggio senza intestazioni"},
        {"no X-Ricevuta", "From: a@b.c\r\nX-Riferimento-Message-ID: <x@y>\r\n\r\nciao\r\n", false,
         W("non è una ricevuta PEC: manca X-Ricevuta")},
        {"an unknown kind", "X-Ricevuta: consegnata\x01\r\nX-Riferimento-Message-ID: <x@y>\r\n\r\n", false,
         "tipo di ricevuta sconosciuto [consegnata]"},
        {"no reference", "X-Ricevuta: accettazione\r\nSubject: x\r\n\r\n", false,
         "manca X-Riferimento-Message-ID"},
        {"binary bytes", binary, false, ""},
        {"multiparts nested beyond reason", deep, true, ""},
        {"a multipart cut off, a boundary never closed, encoded words broken",
         "X-Ricevuta: rilevazione-virus\r\nX-Riferimento-Message-ID: <v@x>\r\nSubject: =?utf-8?B?=?= "
         "=?x?Q?a?= "
         "=?utf-8?Z?a?=\r\nContent-Type: multipart/mixed; boundary=\"\r\n\r\n--\r\nContent-Type: "
         "application/xml; name=daticert.xml\r\nContent-Transfer-Encoding: base64\r\n\r\n@@@=",
         true, ""},
        {"a daticert.xml that is not XML",
         signedReceipt("X-Ricevuta: errore-consegna\r\nX-Riferimento-Message-ID: <e@x>\r\n",
                       "Content-Type: text/xml; name=daticert.xml\r\n\r\n"
                       "<errore-esteso>&#99999999;&bogus;<errore-esteso"),
         true, ""},
    };
    for (const auto& c : cases) {
        Receipt r;
        std::string why;
        EXPECT_EQ(parseReceipt(c.raw, r, why), c.ok) << c.what << ": " << why;
        if (!c.ok) {
            EXPECT_FALSE(why.empty()) << c.what;
            if (!c.why.empty()) {
                EXPECT_EQ(why, c.why) << c.what;
            }
        }
        // These hold for every case, failed or not: the subject never carries a line break, and
        // the error text is capped at 300 bytes.
        EXPECT_EQ(r.subject.find_first_of("\r\n"), std::string::npos) << c.what;
        EXPECT_LE(r.error.size(), 300u) << c.what;
    }
}

// The word is the X-Ricevuta value; the tag names the saved file. They differ for delivery,
// delivery error and warning.
TEST(Receipt, KindsHaveTheirWordsAndFileTags) {
    const struct {
        ReceiptKind kind;
        const char* word;
        const char* tag;
    } rows[] = {
        {ReceiptKind::Acceptance, "accettazione", "accettazione"},
        {ReceiptKind::NonAcceptance, "non-accettazione", "non-accettazione"},
        {ReceiptKind::TakenInCharge, "presa-in-carico", "presa-in-carico"},
        {ReceiptKind::Delivery, "avvenuta-consegna", "consegna"},
        {ReceiptKind::DeliveryError, "errore-consegna", "mancata-consegna"},
        {ReceiptKind::DeliveryWarning, "preavviso-errore-consegna", "preavviso-mancata-consegna"},
        {ReceiptKind::Virus, "rilevazione-virus", "rilevazione-virus"},
    };
    for (const auto& r : rows) {
        EXPECT_STREQ(receiptWord(r.kind), r.word);
        EXPECT_STREQ(receiptFileTag(r.kind), r.tag);
        // Seeded with a value other than the expected one for all but the last row, so a parse
        // that writes nothing fails the next check.
        ReceiptKind back = ReceiptKind::Virus;
        // Blanks around the word are ignored.
        EXPECT_TRUE(parseReceiptWord(std::string(" ") + r.word + " ", back)) << r.word;
        EXPECT_EQ(back, r.kind) << r.word;
    }
    ReceiptKind k;
    // A file tag is not a receipt word, so "consegna" is rejected.
    EXPECT_FALSE(parseReceiptWord("consegna", k));
}

// Header lookup ignores case, and media types come out lower-case. The quoted boundary keeps its
// semicolon, and a folded header is unfolded with its leading blanks dropped.
TEST(MimeReader, PartsParametersAndEncodings) {
    const MimeEntity e =
        readEntity("A: 1\r\nContent-Type: Multipart/Mixed;\r\n boundary=\"x;y\"; name=z\r\n"
                   "B:\r\n\t two\r\n\r\npreamble\r\n--x;y\r\n\r\none\r\n--x;y \r\nH: v\r\n\r\n"
                   "two\r\nlines\r\n--x;y--\r\nepilogue");
    EXPECT_EQ(mediaType(e.field("content-type")), "multipart/mixed");
    EXPECT_EQ(fieldParameter(e.field("content-type"), "boundary"), "x;y");
    EXPECT_EQ(fieldParameter(e.field("content-type"), "name"), "z");
    EXPECT_EQ(fieldParameter(e.field("content-type"), "charset"), "");
    EXPECT_EQ(e.field("b"), "two");
    EXPECT_FALSE(e.has("c"));
    // The preamble and the epilogue are dropped, and a delimiter line with trailing blanks still
    // counts. The first part has no headers, so its body keeps the leading CRLF, while the CRLF
    // before each delimiter belongs to the delimiter.
    const std::vector<std::string_view> parts = multipartBodies(e.body, "x;y");
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0], "\r\none");
    EXPECT_EQ(readEntity(parts[1]).body, "two\r\nlines");
    // The encoding name matches in any case, and line breaks inside base64 are skipped.
    EXPECT_EQ(decodeTransfer("Y2lh\r\nbw==", "BASE64"), "ciao");
    // "=3D" becomes "=" and the soft break "=\r\n" disappears; an unknown or identity encoding
    // such as 8bit passes through unchanged.
    EXPECT_EQ(decodeTransfer("a=3Db=\r\nc", "quoted-printable"), "a=bc");
    EXPECT_EQ(decodeTransfer("as is", "8bit"), "as is");
    // The blank between two encoded words is dropped and "_" means a space, while plain text after
    // them keeps its blank.
    EXPECT_EQ(decodeHeaderText("=?UTF-8?Q?Nicol=C3=B2?= =?UTF-8?Q?_Cant=C3=B9?= e basta"),
              W("Nicolò Cantù e basta"));
}

// The key strips angle brackets and surrounding blanks and lower-cases only the domain. The local
// part keeps its case, so 00FF against 00ff gives another key, as do any added characters.
TEST(MessageIdKey, AnglesBlanksAndTheDomainsCaseDoNotMatter) {
    const std::string key = messageIdKey("<20260305142501.123.00ff.ab12@brix.test>");
    EXPECT_EQ(key, "20260305142501.123.00ff.ab12@brix.test");
    for (const char* same :
         {"20260305142501.123.00ff.ab12@brix.test", " <20260305142501.123.00ff.ab12@BRIX.Test> ",
          "\t< 20260305142501.123.00ff.ab12@brix.test >\r\n"})
        EXPECT_EQ(messageIdKey(same), key) << same;
    for (const char* other :
         {"<20260305142501.123.00FF.ab12@brix.test>", "<x20260305142501.123.00ff.ab12@brix.test>",
          "<20260305142501.123.00ff.ab12@brix.test.it>"})
        EXPECT_NE(messageIdKey(other), key) << other;
    // An ID of only brackets and blanks gives an empty key.
    EXPECT_EQ(messageIdKey(" <> "), "");
}

// makeMessageId puts the date and time, milliseconds included, at the start of the ID, and
// messageIdTime reads them back.
TEST(MessageIdTime, TheMomentOfAnIdOfOurs) {
    const DateTime t{2026, 3, 5, 14, 25, 1, 7};
    DateTime back;
    ASSERT_TRUE(messageIdTime(makeMessageId("crediti@brix.test", t, "a.pdf", 42), back));
    EXPECT_EQ(formatDateTime(back, "yyyy-MM-dd hh:mm:ss"), "2026-03-05 14:25:01");
    EXPECT_EQ(back.millisecond, 7);
    // Rejected: no leading timestamp, month 13, a dash where the dot belongs, an empty string, and
    // a timestamp cut short.
    for (const char* other :
         {"<abc@x>", "<20261305142501.000.a@x>", "<20260305142501-000.a@x>", "", "<2026>"})
        EXPECT_FALSE(messageIdTime(other, back)) << other;
}

} // namespace
} // namespace tuk
