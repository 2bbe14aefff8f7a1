// Reading the receipts of a register from a mailbox held in memory: which receipt moves which letter where,
// never backwards; what is saved beside the letters; what is left alone; the delivery deadline; failures.
#include "common/cp1252.h"
#include "common/fs_name.h"
#include "common/text.h"
#include "config/file_helpers.h"
#include "delivery/mail_message.h"
#include "delivery/mailbox.h"
#include "delivery/message_id.h"
#include "delivery/mime_reader.h"
#include "delivery/receipt_signature.h"
#include "delivery/receipts_run.h"
#include "send_fixture.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace tuk {
namespace {

// The messages of a mailbox, UID n being messages[n - 1]; failures answer the next calls in turn.
class FakeMailbox final : public Mailbox {
public:
    std::vector<std::string> messages;
    std::deque<MailboxResult> failures;
    std::vector<std::string> asked; // the Message-IDs looked for
    std::set<uint32_t> fetched;     // every UID whose bytes were read

    uint32_t add(std::string raw) {
        messages.push_back(std::move(raw));
        return static_cast<uint32_t>(messages.size());
    }
    MailboxResult find(const std::string& messageId, std::vector<uint32_t>& uids) override {
        asked.push_back(messageId);
        if (!failures.empty()) return next();
        uids.clear();
        for (size_t i = 0; i < messages.size(); ++i)
            // As IMAP's SEARCH HEADER: a part of the value, without regard to case.
            if (containsNoCase(readEntity(messages[i]).field("x-riferimento-message-id"), messageId))
                uids.push_back(static_cast<uint32_t>(i + 1));
        return {};
    }
    MailboxResult fetch(const std::vector<uint32_t>& uids, std::vector<std::string>& raws) override {
        if (!failures.empty()) return next();
        raws.clear();
        for (uint32_t uid : uids) {
            fetched.insert(uid);
            raws.push_back(messages.at(uid - 1));
        }
        return {};
    }

private:
    MailboxResult next() {
        MailboxResult r = failures.front();
        failures.pop_front();
        return r;
    }
};

// A receipt of `word` about `reference`, with the provider's error text in daticert.xml and, for a
// delivery, the mailbox it was delivered to; `salt` makes two receipts of one kind differ. In this file's
// mailbox its signature is taken as proven (TrustingVerifier); the certification data must still agree.
std::string receipt(const std::string& word, const std::string& reference, const std::string& error = "",
                    const std::string& salt = "", const std::string& delivery = "",
                    const std::string& sender = "crediti@brix.test") {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<postacert tipo=\"" + word +
        "\"><intestazione><mittente>" + sender + "</mittente></intestazione><dati><msgid>" +
        replaceAll(replaceAll(reference, "<", "&lt;"), ">", "&gt;") + "</msgid><consegna>" + delivery +
        "</consegna><errore-esteso>" + error + "</errore-esteso></dati></postacert>\r\n";
    return "X-Ricevuta: " + word + "\r\nX-Riferimento-Message-ID: " + reference + "\r\nSubject: " + word +
           ": Diffida" + salt +
           "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
           "Content-Type: text/plain\r\n\r\nIl messaggio Diffida" +
           salt +
           "\r\n--b\r\nContent-Type: application/xml; name=\"daticert.xml\"\r\nContent-Transfer-Encoding: "
           "base64\r\n\r\n" +
           base64(xml) + "\r\n--b--\r\n";
}

// Takes every receipt's daticert.xml as signed by a trusted provider, except in a message marked
// "X-Test-Forged": the signature checks themselves are tested against real signatures (imap_receipts_test).
class TrustingVerifier final : public ReceiptVerifier {
public:
    bool verify(std::string_view raw, Daticert& out, std::string& why) const override {
        if (readEntity(raw).has("x-test-forged")) {
            why = "firma non valida";
            return false;
        }
        return readDaticert(raw, out, why);
    }
};

struct ReceiptsRunTest : ::testing::Test, test::SendFixture {
    FakeMailbox mailbox;
    TrustingVerifier verifier;
    DateTime sentAt{2026, 3, 5, 14, 25, 1, 0};

    // A PEC letter sent at `sentAt` in `state`, with its Message-ID.
    size_t sentLetter(DeliveryState state, Channel channel = Channel::Pec) {
        const size_t i = addLetter(channel, "cliente" + std::to_string(reg.rows.size()) + "@pec.example.it");
        RegisterRow& row = reg.rows[i];
        row.messageId = makeMessageId("crediti@brix.test", sentAt, row.file, 1000 + i);
        setState(row, state, sentAt, "250 2.0.0 Ok");
        return i;
    }
    ReceiptsReport read() { return readReceipts(ctx, {reg.file, 24, &verifier}, mailbox); }
    // The receipt files beside the letters, by name.
    std::set<std::string> savedFiles() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(run.path()))
            if (e.path().extension() == ".eml") names.insert(e.path().filename().string());
        return names;
    }
    std::string stem(size_t row) const {
        const std::string& f = reg.rows[row].file;
        return f.substr(0, f.size() - 4);
    }
    std::string log() const {
        std::string all;
        for (const std::string& line : op.activity)
            all += line + "\n";
        return all;
    }
};

// Each row: a letter's state, the receipts that come for it in order, the state and detail they leave, the
// files saved beside it.
TEST_F(ReceiptsRunTest, ReceiptsMoveEachLetterOnAndNeverBack) {
    const struct {
        DeliveryState start;
        std::vector<std::pair<std::string, std::string>> receipts; // kind, errore-esteso
        DeliveryState end;
        std::string detail; // "": the start's detail stays
        std::vector<std::string> files;
    } rows[] = {
        {DeliveryState::Sent,
         {{"accettazione", ""}},
         DeliveryState::Accepted,
         "accettazione",
         {"accettazione"}},
        {DeliveryState::Sent,
         {{"accettazione", ""}, {"avvenuta-consegna", ""}},
         DeliveryState::Delivered,
         "avvenuta-consegna",
         {"accettazione", "consegna"}},
        {DeliveryState::Sent,
         {{"avvenuta-consegna", ""}, {"accettazione", ""}},
         DeliveryState::Delivered,
         "avvenuta-consegna",
         {"accettazione", "consegna"}},
        {DeliveryState::Sending,
         {{"accettazione", ""}},
         DeliveryState::Accepted,
         "accettazione",
         {"accettazione"}},
        {DeliveryState::Sent,
         {{"non-accettazione", "5.7.1 - Mittente non autorizzato"}},
         DeliveryState::NotAccepted,
         "non-accettazione: 5.7.1 - Mittente non autorizzato",
         {"non-accettazione"}},
        {DeliveryState::Accepted,
         {{"errore-consegna", "5.1.1 - Casella inesistente"}},
         DeliveryState::NotDelivered,
         "errore-consegna: 5.1.1 - Casella inesistente",
         {"mancata-consegna"}},
        // The 12-hour warning is kept and named; the provider still tries to deliver.
        {DeliveryState::Accepted,
         {{"preavviso-errore-consegna", ""}},
         DeliveryState::Accepted,
         "",
         {"preavviso-mancata-consegna"}},
        {DeliveryState::Accepted,
         {{"rilevazione-virus", "virus trovato"}},
         DeliveryState::NotDelivered,
         "rilevazione-virus: virus trovato",
         {"rilevazione-virus"}},
        {DeliveryState::NotDelivered,
         {{"avvenuta-consegna", ""}},
         DeliveryState::Delivered,
         "avvenuta-consegna",
         {"consegna"}},
        {DeliveryState::Sent, {{"presa-in-carico", ""}}, DeliveryState::Sent, "", {"presa-in-carico"}},
        // Letters whose state is final are not asked about.
        {DeliveryState::Delivered, {{"errore-consegna", "tardi"}}, DeliveryState::Delivered, "", {}},
        {DeliveryState::NotAccepted, {{"accettazione", ""}}, DeliveryState::NotAccepted, "", {}},
        {DeliveryState::Error, {{"accettazione", ""}}, DeliveryState::Error, "", {}},
    };
    for (const auto& r : rows) {
        const size_t i = sentLetter(r.start);
        for (const auto& [kind, error] : r.receipts)
            mailbox.add(receipt(kind, reg.rows[i].messageId, error, "", reg.rows[i].address));
    }
    const size_t mail = sentLetter(DeliveryState::Sent, Channel::Email);
    mailbox.add(receipt("accettazione", reg.rows[mail].messageId));
    writeRegister();

    const ReceiptsReport report = read();

    EXPECT_EQ(report.outcome, ReceiptsOutcome::Done) << report.problem;
    const Register after = readBack();
    std::set<std::string> expectedFiles;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const RegisterRow& row = after.rows[i];
        EXPECT_EQ(row.state, rows[i].end) << i;
        EXPECT_EQ(row.detail, rows[i].detail.empty() ? reg.rows[i].detail : rows[i].detail) << i;
        EXPECT_EQ(row.messageId, reg.rows[i].messageId) << i;
        for (const std::string& tag : rows[i].files)
            expectedFiles.insert(stem(i) + "." + tag + ".eml");
    }
    EXPECT_EQ(after.rows[mail], reg.rows[mail]);
    EXPECT_EQ(savedFiles(), expectedFiles);
    EXPECT_EQ(report.saved, expectedFiles.size());
    EXPECT_EQ(report.changed, 8u);
    EXPECT_EQ(report.warnings, std::vector<std::string>{reg.rows[6].file});
    EXPECT_EQ(report.states.at(DeliveryState::Delivered), 4u);
    // Only the letters awaiting receipts were asked about: not the e-mail one, nor those done with.
    EXPECT_EQ(mailbox.asked.size(), 10u);
    EXPECT_EQ(std::count(mailbox.asked.begin(), mailbox.asked.end(), messageIdKey(reg.rows[mail].messageId)),
              0);

    // Each receipt is saved as it came, byte for byte.
    EXPECT_EQ(run.read(stem(1) + ".consegna.eml"), mailbox.messages[2]);
    EXPECT_NE(log().find("    pdfRICEVUTE consegnato [" + reg.rows[1].file + "][PEC][" + reg.rows[1].address +
                         "][avvenuta-consegna]"),
              std::string::npos)
        << log();
    EXPECT_NE(log().find("    pdfRICEVUTE ricevuta [" + reg.rows[0].file + "][accettazione][" + stem(0) +
                         ".accettazione.eml]"),
              std::string::npos)
        << log();
}

// The register's Message-ID and the receipt's reference match with or without angle brackets, blanks and
// the domain's case; a reference that only holds the ID is another message's: its receipt stays unsaved.
// Messages about other letters are never read.
TEST_F(ReceiptsRunTest, OnlyReceiptsOfTheLettersOwnMessageCountAndTheRestIsNotRead) {
    const size_t a = sentLetter(DeliveryState::Sent);
    const size_t b = sentLetter(DeliveryState::Sent);
    const size_t c = sentLetter(DeliveryState::Accepted);
    const std::string idA = messageIdKey(reg.rows[a].messageId);
    const std::string idB = messageIdKey(reg.rows[b].messageId);
    const std::string idC = messageIdKey(reg.rows[c].messageId);
    const uint32_t bare = mailbox.add(receipt("accettazione", idA));
    const uint32_t longer = mailbox.add(receipt("accettazione", "<x" + idB + ">"));
    const std::string upperDomain = idC.substr(0, idC.find('@')) + "@BRIX.TEST";
    const uint32_t spaced =
        mailbox.add(receipt("avvenuta-consegna", "  <" + upperDomain + ">  ", "", "", reg.rows[c].address));
    const uint32_t other = mailbox.add(receipt("avvenuta-consegna", "<20260101000000.000.1.2@altro.it>"));
    writeRegister();

    const ReceiptsReport report = read();

    const Register after = readBack();
    EXPECT_EQ(after.rows[a].state, DeliveryState::Accepted);
    EXPECT_EQ(after.rows[b].state, DeliveryState::Sent);
    EXPECT_EQ(after.rows[c].state, DeliveryState::Delivered);
    EXPECT_EQ(savedFiles(),
              (std::set<std::string>{stem(a) + ".accettazione.eml", stem(c) + ".consegna.eml"}));
    EXPECT_EQ(mailbox.fetched, (std::set<uint32_t>{bare, longer, spaced}));
    EXPECT_EQ(mailbox.fetched.count(other), 0u);
    EXPECT_EQ(report.receipts, 2u);
}

// A receipt that proves nothing moves no state: a forged signature, certification data about another
// message, another sender or a delivery to another address, or no trusted providers at all. Each is saved
// whole apart, once, and named; a genuine error receipt then still counts.
TEST_F(ReceiptsRunTest, AReceiptThatProvesNothingMovesNoState) {
    const size_t i = sentLetter(DeliveryState::Sent);
    const RegisterRow& row = reg.rows[i];
    const std::string id = row.messageId;
    const std::string otherId = "<20260101000000.000.1.2@brix.test>";
    const struct {
        const char* what;
        std::string raw;
        std::string why; // its start
    } forged[] = {
        {"unsigned", "X-Test-Forged: 1\r\n" + receipt("avvenuta-consegna", id, "", "", row.address),
         "firma non valida"},
        // The header names our message, the signed data another one.
        {"another message",
         replaceAll(receipt("avvenuta-consegna", otherId, "", "", row.address),
                    "X-Riferimento-Message-ID: " + otherId, "X-Riferimento-Message-ID: " + id),
         "la firma certifica un altro messaggio"},
        {"another sender",
         receipt("avvenuta-consegna", id, "", " (mitt)", row.address, "debitore@pec.example.it"),
         "la firma certifica un altro mittente"},
        {"another mailbox", receipt("avvenuta-consegna", id, "", " (dest)", "debitore@pec.example.it"),
         "la firma certifica la consegna a un altro indirizzo"},
    };
    for (const auto& f : forged)
        mailbox.add(f.raw);
    writeRegister();

    const ReceiptsReport report = read();
    EXPECT_EQ(readBack().rows[i], row);
    ASSERT_EQ(report.unverified.size(), std::size(forged));
    for (size_t k = 0; k < std::size(forged); ++k) {
        const std::string name = stem(i) + ".non-verificata." + std::to_string(k + 1) + ".eml";
        EXPECT_TRUE(report.unverified[k].starts_with(name + " [" + forged[k].why)) << report.unverified[k];
        EXPECT_EQ(run.read(name), mailbox.messages[k]) << forged[k].what;
    }
    EXPECT_NE(report.statusText.find("4 non verificate"), std::string::npos) << report.statusText;
    EXPECT_NE(log().find("    pdfRICEVUTE ricevuta non verificata [" + row.file + "]"), std::string::npos);

    // Read again: nothing saved twice. A genuine error receipt moves the letter.
    mailbox.add(receipt("errore-consegna", id, "5.1.1 - Casella inesistente"));
    const ReceiptsReport again = read();
    EXPECT_TRUE(again.unverified.empty());
    EXPECT_EQ(readBack().rows[i].state, DeliveryState::NotDelivered);
    EXPECT_EQ(savedFiles().size(), std::size(forged) + 1);

    // Without trusted providers no receipt counts.
    const size_t j = sentLetter(DeliveryState::Sent);
    mailbox.add(receipt("accettazione", reg.rows[j].messageId));
    writeRegister();
    const ReceiptsReport none = readReceipts(ctx, {reg.file, 24, nullptr}, mailbox);
    EXPECT_EQ(readBack().rows[j].state, DeliveryState::Sent);
    ASSERT_FALSE(none.unverified.empty());
    EXPECT_NE(none.unverified.back().find("certificatiPEC"), std::string::npos) << none.unverified.back();
}

// A second reading saves nothing twice and leaves the register as it was; a receipt of a kind already saved
// with other bytes gets a counter; a message about a letter that is no receipt is named and left alone.
TEST_F(ReceiptsRunTest, ReadingAgainSavesNothingTwiceAndNamesWhatCannotBeRead) {
    const size_t i = sentLetter(DeliveryState::Sent);
    const std::string id = reg.rows[i].messageId;
    mailbox.add(receipt("accettazione", id));
    const uint32_t broken = mailbox.add("From: qualcuno@pec.example.it\r\nX-Riferimento-Message-ID: " + id +
                                        "\r\nSubject: Re: Diffida\r\n\r\nRisposta\r\n");
    writeRegister();

    const ReceiptsReport first = read();
    EXPECT_EQ(first.saved, 1u);
    EXPECT_EQ(first.changed, 1u);
    ASSERT_EQ(first.unreadable.size(), 1u);
    EXPECT_EQ(first.unreadable[0], reg.rows[i].file + " [UID " + std::to_string(broken) + "][" +
                                       W("non è una ricevuta PEC: manca X-Ricevuta") + "]");
    EXPECT_NE(log().find("    pdfRICEVUTE ricevuta non leggibile [" + reg.rows[i].file + "][UID " +
                         std::to_string(broken) + "]"),
              std::string::npos)
        << log();
    EXPECT_EQ(log().find("Risposta"), std::string::npos) << log();
    const std::string registerAfterFirst = run.read(soloFILE(reg.file));

    clock.set(DateTime{2026, 3, 5, 18, 0, 0, 0});
    const ReceiptsReport second = read();
    EXPECT_EQ(second.saved, 0u);
    EXPECT_EQ(second.changed, 0u);
    EXPECT_EQ(run.read(soloFILE(reg.file)), registerAfterFirst);

    mailbox.add(receipt("accettazione", id, "", " (copia)"));
    const ReceiptsReport third = read();
    EXPECT_EQ(third.saved, 1u);
    EXPECT_EQ(third.changed, 0u);
    EXPECT_EQ(savedFiles(),
              (std::set<std::string>{stem(i) + ".accettazione.eml", stem(i) + ".accettazione.2.eml"}));
    EXPECT_EQ(run.read(stem(i) + ".accettazione.2.eml"), mailbox.messages.back());
    EXPECT_EQ(third.statusText, "ricevute lette - 1 nuove ricevute - 0 lettere aggiornate - 1 non leggibili");
}

// 24 hours after it was sent a PEC letter without a delivery receipt is "mancata consegna", counted from the
// moment in its Message-ID (an accepted letter's "ora" is its acceptance's); e-mail letters never are; a
// delivery receipt that comes later still makes it "consegnato". A mailbox that failed tells nothing missing.
TEST_F(ReceiptsRunTest, WithoutADeliveryReceiptIn24HoursAPecLetterIsNotDelivered) {
    const size_t sent = sentLetter(DeliveryState::Sent);
    const size_t accepted = sentLetter(DeliveryState::Accepted);
    setState(reg.rows[accepted], DeliveryState::Accepted, DateTime{2026, 3, 5, 20, 0, 0, 0}, "accettazione");
    const size_t uncertain = sentLetter(DeliveryState::Sending);
    const size_t mail = sentLetter(DeliveryState::Sent, Channel::Email);
    const size_t delivered = sentLetter(DeliveryState::Delivered);
    writeRegister();

    clock.set(DateTime{2026, 3, 6, 14, 25, 0, 0});
    EXPECT_EQ(read().changed, 0u);
    EXPECT_EQ(readBack().rows, reg.rows);

    clock.set(DateTime{2026, 3, 6, 14, 25, 2, 0});
    mailbox.failures.push_back({MailboxStatus::ConnectionLost, "Connection timed out"});
    const ReceiptsReport failed = read();
    EXPECT_EQ(failed.outcome, ReceiptsOutcome::ServerFailed);
    EXPECT_EQ(readBack().rows, reg.rows);

    const ReceiptsReport late = read();
    EXPECT_EQ(late.outcome, ReceiptsOutcome::Done);
    EXPECT_EQ(late.changed, 3u);
    Register after = readBack();
    for (size_t i : {sent, accepted, uncertain}) {
        EXPECT_EQ(after.rows[i].state, DeliveryState::NotDelivered) << i;
        EXPECT_EQ(after.rows[i].detail, "nessuna ricevuta di consegna entro 24 ore") << i;
        EXPECT_EQ(after.rows[i].time, "06/03/2026 14:25:02") << i;
    }
    EXPECT_EQ(after.rows[mail], reg.rows[mail]);
    EXPECT_EQ(after.rows[delivered], reg.rows[delivered]);

    mailbox.add(
        receipt("avvenuta-consegna", reg.rows[accepted].messageId, "", "", reg.rows[accepted].address));
    read();
    EXPECT_EQ(readBack().rows[accepted].state, DeliveryState::Delivered);
}

// A refused login or a mailbox that cannot be used stops the reading at once: the register stays as it was,
// the operator is told why.
TEST_F(ReceiptsRunTest, ARefusedLoginChangesNothing) {
    ctx.options.at("imapUTENTE").text = "crediti@pec.brix.test";
    sentLetter(DeliveryState::Sent);
    mailbox.add(receipt("accettazione", reg.rows[0].messageId));
    writeRegister();
    const std::string before = run.read(soloFILE(reg.file));
    mailbox.failures.push_back({MailboxStatus::LoginRefused, "Login denied"});

    const ReceiptsReport report = read();

    EXPECT_EQ(report.outcome, ReceiptsOutcome::LoginRefused);
    EXPECT_EQ(run.read(soloFILE(reg.file)), before);
    EXPECT_TRUE(savedFiles().empty());
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_NE(op.messages[0].text.find("Login denied"), std::string::npos) << op.messages[0].text;
    EXPECT_NE(op.messages[0].text.find("imapUTENTE"), std::string::npos) << op.messages[0].text;
    EXPECT_NE(log().find("    pdfRICEVUTE accesso rifiutato [crediti@pec.brix.test][Login denied]"),
              std::string::npos)
        << log();
    EXPECT_EQ(report.statusText, "lettura ricevute interrotta - 0 nuove ricevute - 0 lettere aggiornate");
}

TEST(ReceiptFile, BesideTheLetterWithoutPdfAndWithACounter) {
    EXPECT_EQ(receiptFile("DI_x_000120.pdf", ReceiptKind::Acceptance), "DI_x_000120.accettazione.eml");
    EXPECT_EQ(receiptFile(std::string(1, kSep) + "run" + kSep + "DI_x_000120.PDF", ReceiptKind::Delivery),
              "DI_x_000120.consegna.eml");
    EXPECT_EQ(receiptFile("lettera", ReceiptKind::DeliveryError, 3), "lettera.mancata-consegna.3.eml");
}

} // namespace
} // namespace tuk
