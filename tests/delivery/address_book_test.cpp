#include "common/cp1252.h"
#include "delivery/address_book.h"
#include "delivery/mail_address.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

namespace tuk {
namespace {

using Lines = std::vector<std::pair<size_t, std::string>>; // line, reason

// Shorthands for the expected routes; a default Route means paper.
Route pec(const char* a) {
    return {Channel::Pec, a};
}
Route email(const char* a) {
    return {Channel::Email, a};
}
const Route paper{};

// One parameterised case: the file's bytes, codes looked up with the route each should get, and
// the bad lines and notes expected as line number and reason.
struct BookCase {
    const char* what;
    std::optional<std::string> bytes; // none: no file
    std::vector<std::pair<std::string, Route>> routes;
    Lines bad;
    Lines notes;
};

const std::string kHeader = "codice;pec;email;canale";

// Codes are normalised both in the file and on lookup, so "000123" and "  123" reach the same
// entry, while "0123x" finds none and goes to paper. In the bad-lines case, codes 1 and 5 end on
// paper because their lines are rejected, and a row of empty fields or a blank line is skipped
// without being named. When a code repeats, the later line wins and the earlier one becomes a
// note, not a bad line.
const BookCase kCases[] = {
    {"Windows-1252 with CR LF; codes blank-padded, zero-padded or in other case",
     kHeader + "\r\n000123;rossi@pec.it;;\r\n  A7 ;;bianchi@example.com;\r\n" + W("CANTÙ1") +
         ";;verdi@example.com;\r\n",
     {{"123", pec("rossi@pec.it")},
      {"000123", pec("rossi@pec.it")},
      {"  123", pec("rossi@pec.it")},
      {"a7", email("bianchi@example.com")},
      {W("cantù1"), email("verdi@example.com")},
      {"0123x", paper},
      {"999", paper}},
     {},
     {}},
    {"UTF-8 with BOM and LF, header names in capitals and in another order",
     "\xEF\xBB\xBF"
     "CANALE;Codice;EMAIL;Pec\n;NICOLÒ;nicolo@example.it;\nEMAIL;42;n42@example.it;n42@pec.it\n",
     {{W("NICOLÒ"), email("nicolo@example.it")}, {"000042", email("n42@example.it")}},
     {},
     {}},
    {"UTF-8 without BOM",
     kHeader + "\r\nSAVOIA Ò;;s@example.it;\r\n",
     {{W("SAVOIA Ò"), email("s@example.it")}},
     {},
     {}},
    {"an empty channel takes PEC, then e-mail, then paper; a given channel wins",
     kHeader + "\n1;a@pec.it;a@example.it;\n2;;b@example.it;\n3;;;\n4;d@pec.it;d@example.it;email\n"
               "5;e@pec.it;e@example.it; Carta \n6;\"f@pec.it\";;PEC\n;;;\n\n",
     {{"1", pec("a@pec.it")},
      {"2", email("b@example.it")},
      {"3", paper},
      {"4", email("d@example.it")},
      {"5", paper},
      {"6", pec("f@pec.it")}},
     {},
     {}},
    {"bad lines are named and skipped, the others taken",
     kHeader +
         "\r\n1;;;PEC\r\n2;;;EMAIL\r\n3;rossi@pec;;\r\n4;;a b@example.it;\r\n5;a@b@pec.it;;\r\n"
         ";x@pec.it;;\r\n7;;;FAX\r\n8;@pec.it;;\r\n9;;x@.it;\r\n10;;" +
         std::string(244, 'x') +
         "@example.it;\r\n11;\"x@pec.it\"z;;\r\n12;;g@example.it;\r\n13;;\tt@example.it;\r\n",
     {{"1", paper}, {"5", paper}, {"12", email("g@example.it")}},
     {{2, "canale PEC senza indirizzo PEC"},
      {3, "canale EMAIL senza indirizzo e-mail"},
      {4, "indirizzo PEC non valido (dominio senza punto)"},
      {5, "indirizzo e-mail non valido (spazi o caratteri di controllo)"},
      {6, "indirizzo PEC non valido (carattere non ammesso \"@\")"},
      {7, "codice mancante"},
      {8, "canale sconosciuto \"FAX\" (PEC, EMAIL o CARTA)"},
      {9, "indirizzo PEC non valido (manca la parte prima di @)"},
      {10, "indirizzo e-mail non valido (punto in posizione non valida nel dominio)"},
      {11, "indirizzo e-mail non valido (indirizzo oltre 254 caratteri)"},
      {12, "testo dopo le virgolette di chiusura"},
      {14, "indirizzo e-mail non valido (spazi o caratteri di controllo)"}},
     {}},
    {"a code given twice takes its later line and the earlier is named",
     kHeader + "\r\n1;a@pec.it;;\r\n2;;b@example.it;\r\n0001;;c@example.it;\r\n 1 ;;;CARTA\r\n",
     {{"1", paper}, {"2", email("b@example.it")}},
     {},
     {{2, "codice 0001 ripetuto alla riga 4: vale la riga 4"},
      {4, "codice 1 ripetuto alla riga 5: vale la riga 5"}}},
    {"no book: everyone goes to paper, and a note says so",
     std::nullopt,
     {{"1", paper}},
     {},
     {{0, "rubrica non trovata: tutte le lettere vanno su carta"}}},
};

class AddressBookCases : public ::testing::TestWithParam<BookCase> {};

TEST_P(AddressBookCases, RoutesBadLinesAndNotes) {
    const BookCase& c = GetParam();
    test::TempDir dir;
    const std::string file = dir.folder() + "Tuk_SpoolManager_Rubrica.csv";
    // The file is written only when the case has bytes, so a case without them reads a name that
    // does not exist.
    if (c.bytes) dir.write("Tuk_SpoolManager_Rubrica.csv", *c.bytes);
    const AddressBookRead r = readAddressBook(file);
    // Even a missing book reads as ok; only the notes tell the two apart.
    ASSERT_TRUE(r.ok) << r.error;
    for (const auto& [code, route] : c.routes)
        EXPECT_EQ(r.book.route(code), route) << code;
    // Turns reported lines into line and reason pairs, checking on the way that each one names the
    // file read.
    auto named = [&](const std::vector<BookLine>& lines) {
        Lines out;
        for (const BookLine& l : lines) {
            EXPECT_EQ(l.file, file);
            out.emplace_back(l.line, l.reason);
        }
        return out;
    };
    EXPECT_EQ(named(r.badLines), c.bad);
    EXPECT_EQ(named(r.notes), c.notes);
}

INSTANTIATE_TEST_SUITE_P(Books, AddressBookCases, ::testing::ValuesIn(kCases));

TEST(AddressBook, ALineIsNamedWithFileAndNumber) {
    EXPECT_EQ((BookLine{"/x/r.csv", 4, "indirizzo PEC non valido"}.text()),
              "/x/r.csv, riga 4: indirizzo PEC non valido");
    EXPECT_EQ((BookLine{"/x/r.csv", 0, "rubrica non trovata"}.text()), "/x/r.csv: rubrica non trovata");
}

// A book that exists but cannot be used is an error, never a silent "everyone on paper".
TEST(AddressBook, AnUnusableFileIsAnError) {
    test::TempDir dir;
    struct Case {
        const char* what;
        std::optional<std::string> bytes; // none: a folder of that name
        const char* reason;
    } cases[] = {
        {"a folder", std::nullopt, "impossibile leggere la rubrica"},
        {"empty", "\r\n\r\n", "rubrica senza la riga di intestazione codice;pec;email;canale"},
        {"a column missing", "codice;pec;canale\r\n1;a@pec.it;\r\n",
         "intestazione non valida: manca la colonna \"email\" (codice;pec;email;canale)"},
        {"a broken header", "codice;\"pec;email;canale\r\n",
         "intestazione non valida: virgolette non chiuse"},
    };
    // Each case gets its own file name in one temporary folder, so the cases never see each
    // other's files.
    for (const Case& c : cases) {
        const std::string file = dir.folder() + c.what + ".csv";
        if (c.bytes)
            dir.write(std::string(c.what) + ".csv", *c.bytes);
        else
            std::filesystem::create_directories(dir.path() / (std::string(c.what) + ".csv"));
        const AddressBookRead r = readAddressBook(file);
        EXPECT_FALSE(r.ok) << c.what;
        // The error is the file name, a colon and the reason; a file of blank lines counts as
        // having no header.
        EXPECT_EQ(r.error, file + ": " + c.reason) << c.what;
        // A failed read leaves the book empty.
        EXPECT_EQ(r.book.size(), 0u) << c.what;
    }
}

// Codes are trimmed and upper-cased, and leading zeros go only from all-digit codes: "000000"
// becomes "0" while "0A12" is kept, and inner spaces stay, as in "X 1".
TEST(AddressBook, CustomerKeysMatchTheWayTheLettersHoldCodes) {
    const std::pair<const char*, const char*> cases[] = {
        {"000123", "123"}, {" 123 ", "123"}, {"0", "0"},       {"000000", "0"},
        {"a12", "A12"},    {"0A12", "0A12"}, {" x 1 ", "X 1"}, {"", ""},
    };
    for (const auto& [code, key] : cases)
        EXPECT_EQ(customerKey(code), key) << code;
}

// The long cases trace the limits: 64 + 1 + 62 + 1 + 62 + 1 + 60 + 3 make 254 characters and pass,
// while one more 'b' makes 255 and fails. A local part of 65 characters and a domain label of 64
// also fail.
TEST(MailAddress, FormOnly) {
    const std::pair<std::string, bool> cases[] = {
        {"rossi@pec.it", true},
        {"a.b+c@sub.example.com", true},
        {"x@y.z", true},
        {"", false},
        {"rossi", false},
        {"@pec.it", false},
        {"rossi@", false},
        {"rossi@pec", false},
        {"a@b@pec.it", false},
        {"ros si@pec.it", false},
        {"rossi@pec.it ", false},
        {"rossi@pec.it\r", false},
        {"ros\tsi@pec.it", false},
        {std::string("ros\xA0si@pec.it"), false},
        {"rossi@.pec.it", false},
        {"rossi@pec.it.", false},
        {"rossi@pec..it", false},
        {std::string(64, 'a') + "@" + std::string(62, 'b') + "." + std::string(62, 'c') + "." +
             std::string(60, 'd') + ".it",
         true}, // 254 characters
        {std::string(64, 'a') + "@" + std::string(63, 'b') + "." + std::string(62, 'c') + "." +
             std::string(60, 'd') + ".it",
         false},
        {std::string(65, 'a') + "@pec.it", false},
        {"rossi@" + std::string(64, 'b') + ".it", false},
        // Only a plain local@domain: nothing a header or an SMTP command would read otherwise.
        {"<rossi@pec.it>", false},
        {"rossi@pec.it>", false},
        {"rossi@pec.it,bianchi@pec.it", false},
        {"rossi@pec.it;x", false},
        {"rossi(commento)@pec.it", false},
        {"\"rossi\"@pec.it", false},
        {"rossi%altro.it@pec.it", false},
        {"rossi@[127.0.0.1]", false},
        {"rossi@-pec.it", false},
        {"rossi@pec-.it", false},
        {"rossi@p_ec.it", false},
        {"ro?ssi@pec.it", false},
        {"rossi@?????.it", false},
        {"o'neil-x_y=z@pec.it", true},
        {W("nicolò@città.it"), true},
        {W("rossi@pec×.it"), false},
    };
    for (const auto& [address, valid] : cases)
        EXPECT_EQ(isMailAddress(address), valid) << address;
}

// With IDN support the domain is turned into its ASCII form, whatever its case. Without it a
// non-ASCII domain is refused, and a non-ASCII local part is refused either way.
TEST(MailAddress, WhatGoesOnTheWire) {
    struct Case {
        std::string address, wire;
        bool ok;
    };
    const Case cases[] = {
        {"rossi@pec.it", "rossi@pec.it", true},
#ifdef TUK_HAVE_IDN2
        {W("rossi@città.it"), "rossi@xn--citt-3na.it", true},
        {W("rossi@CITTÀ.IT"), "rossi@xn--citt-3na.it", true},
#else
        {W("rossi@città.it"), "", false}, // no IDNA in this build: never sent with its letters lost
#endif
        {W("nicolò@pec.it"), "", false}, // SMTPUTF8 only
        {"rossi@pec", "", false},
    };
    for (const Case& c : cases) {
        std::string wire, why;
        EXPECT_EQ(wireAddress(c.address, wire, why), c.ok) << c.address;
        // A refusal must come with a reason in why.
        if (c.ok)
            EXPECT_EQ(wire, c.wire) << c.address;
        else
            EXPECT_FALSE(why.empty()) << c.address;
    }
}

} // namespace
} // namespace tuk
