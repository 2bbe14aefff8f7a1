// Reading receipts from a real PEC mailbox on loopback (dovecot over IMAPS): the letters are sent to the
// test submission server, the test provider turns each accepted message into signed receipts in the
// mailbox, and the reading moves the register on, saves the receipts byte for byte and leaves the mailbox
// as it was; the delivery deadline; a refused login or an untrusted server changes nothing.
#include "common/fs_name.h"
#include "config/file_helpers.h"
#include "delivery/imap_mailbox.h"
#include "delivery/mail_message.h"
#include "delivery/receipt_signature.h"
#include "delivery/receipts_run.h"
#include "delivery/smtp_mailer.h"
#include "send_fixture.h"
#include "support/mail_server.h"
#include "support/pec_mailbox.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace tuk {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUser = "crediti@brix.test";
constexpr const char* kSmtpPassword = "Pw-segreta-7731";
constexpr const char* kImapPassword = "Pw-casella-5521";

struct ImapReceipts : ::testing::Test, test::SendFixture {
    test::FakeTimer timer;
    fs::path smtpFolder = run.path().parent_path() / (run.path().filename().string() + "-smtp");
    fs::path pecFolder = run.path().parent_path() / (run.path().filename().string() + "-pec");

    ~ImapReceipts() override {
        fs::remove_all(smtpFolder);
        fs::remove_all(pecFolder);
    }

    test::PecMailboxOptions mailboxOptions() const {
        test::PecMailboxOptions o;
        o.folder = pecFolder;
        o.user = kUser;
        o.password = kImapPassword;
        return o;
    }
    ImapSettings imap(const test::PecMailbox& box, const std::string& password = kImapPassword) const {
        ImapSettings s;
        s.url = box.url();
        s.user = kUser;
        s.password = password;
        s.caFile = fromFsPath(test::testCertificates().ca);
        s.responseSeconds = 10;
        return s;
    }
    // Sends the register's letters to a loopback submission server; the message each recipient was sent,
    // as the server saved it.
    std::map<std::string, fs::path> sendAll() {
        test::MailServerOptions o;
        o.folder = smtpFolder;
        o.user = kUser;
        o.password = kSmtpPassword;
        test::MailServer server(o);
        EXPECT_TRUE(server.running()) << server.error();
        SmtpSettings s;
        s.url = server.url();
        s.user = kUser;
        s.password = kSmtpPassword;
        s.caFile = fromFsPath(test::testCertificates().ca);
        const auto mailer = makeSmtpMailer(s);
        const SendReport report = sendLetters(ctx, request(), *mailer, timer);
        EXPECT_EQ(report.outcome, SendOutcome::Done) << report.problem;
        std::map<std::string, fs::path> sent;
        const std::vector<test::ReceivedMail> got = server.received();
        for (size_t n = 0; n < got.size(); ++n)
            sent[got[n].field("rcpt-to")] = smtpFolder / (std::to_string(n + 1) + ".eml");
        reg = readBack();
        return sent;
    }
    ReceiptsReport read(const test::PecMailbox& box, const std::string& password = kImapPassword) {
        const auto mailbox = makeImapMailbox(imap(box, password));
        std::string why;
        const auto verifier = makeReceiptVerifier(fromFsPath(test::testCertificates().ca), why);
        EXPECT_TRUE(verifier) << why;
        return readReceipts(ctx, {reg.file, 24, verifier.get()}, *mailbox);
    }
    // The receipt files beside the letters: name and bytes.
    std::map<std::string, std::string> saved() const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(run.path()))
            if (e.path().extension() == ".eml")
                files[e.path().filename().string()] = test::readFile(e.path());
        return files;
    }
    std::string stem(size_t row) const { return reg.rows[row].file.substr(0, reg.rows[row].file.size() - 4); }
    static std::vector<std::string> bytesOf(const std::vector<test::StoredMail>& mails) {
        std::vector<std::string> all;
        for (const test::StoredMail& m : mails)
            all.push_back(m.bytes);
        std::sort(all.begin(), all.end());
        return all;
    }
};

#define ASSERT_RUNNING(server) ASSERT_TRUE((server).running()) << (server).error()

TEST_F(ImapReceipts, ReceiptsMoveTheRegisterOnAreSavedWholeAndTheMailboxStaysAsItWas) {
    const size_t delivered = addLetter(Channel::Pec, "rossi@pec.example.it");
    const size_t failed = addLetter(Channel::Pec, "nessuno@pec.example.it");
    const size_t uncertain = addLetter(Channel::Pec, "verdi@pec.example.it");
    const size_t mail = addLetter(Channel::Email, "bianchi@example.it");
    writeRegister();
    std::map<std::string, fs::path> sent = sendAll();
    ASSERT_EQ(sent.size(), 4u);
    // Killed after its message went: perhaps sent, perhaps not.
    reg.rows[uncertain].state = DeliveryState::Sending;
    writeRegister();

    test::PecMailbox box(mailboxOptions());
    ASSERT_RUNNING(box);
    const std::string why = "5.1.1 - Utente sconosciuto: casella inesistente";
    ASSERT_TRUE(box.receive(sent["rossi@pec.example.it"], {"accettazione", "avvenuta-consegna"}))
        << box.error();
    ASSERT_TRUE(box.receive(sent["nessuno@pec.example.it"], {"accettazione", "errore-consegna"}, why))
        << box.error();
    ASSERT_TRUE(box.receive(sent["verdi@pec.example.it"], {"accettazione"})) << box.error();
    // Receipts of someone else's message, and a message that is no receipt.
    ASSERT_TRUE(box.receive(sent["rossi@pec.example.it"], {"accettazione", "avvenuta-consegna"}, "",
                            "<20260101000000.000.0000000000000001.0000000000000002@altro.test>"))
        << box.error();
    box.deliver("From: amico@pec.example.it\r\nTo: crediti@brix.test\r\nSubject: Buongiorno\r\n"
                "Message-ID: <saluti@pec.example.it>\r\n\r\nUn saluto.\r\n");
    const std::vector<test::StoredMail> before = box.stored();
    ASSERT_EQ(before.size(), 8u);

    const ReceiptsReport report = read(box);

    EXPECT_EQ(report.outcome, ReceiptsOutcome::Done) << report.problem;
    const Register after = readBack();
    EXPECT_EQ(after.rows[delivered].state, DeliveryState::Delivered);
    EXPECT_EQ(after.rows[delivered].detail, "avvenuta-consegna");
    EXPECT_EQ(after.rows[failed].state, DeliveryState::NotDelivered);
    EXPECT_EQ(after.rows[failed].detail, "errore-consegna: " + why);
    EXPECT_EQ(after.rows[uncertain].state, DeliveryState::Accepted);
    EXPECT_EQ(after.rows[mail], reg.rows[mail]);
    EXPECT_EQ(report.changed, 3u);

    // Each receipt of the letters, saved as the mailbox holds it; none of the rest.
    const std::map<std::string, std::string> files = saved();
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{
                         stem(delivered) + ".accettazione.eml", stem(delivered) + ".consegna.eml",
                         stem(failed) + ".accettazione.eml", stem(failed) + ".mancata-consegna.eml",
                         stem(uncertain) + ".accettazione.eml"}));
    const std::vector<std::string> stored = bytesOf(before);
    for (const auto& [name, bytes] : files) {
        EXPECT_NE(std::find(stored.begin(), stored.end(), bytes), stored.end()) << name;
        EXPECT_NE(bytes.find("X-Riferimento-Message-ID: "), std::string::npos) << name;
    }
    EXPECT_NE(files.at(stem(delivered) + ".consegna.eml").find("pkcs7-signature"), std::string::npos);
    EXPECT_NE(files.at(stem(delivered) + ".consegna.eml").find(base64(letterBytes(delivered)).substr(0, 76)),
              std::string::npos);

    // Every message is still there, with the bytes and the flags it had: none.
    const std::vector<test::StoredMail> now = box.stored();
    EXPECT_EQ(bytesOf(now), stored);
    for (const test::StoredMail& m : now)
        EXPECT_EQ(m.flags, "") << m.bytes.substr(0, 200);

    // Again: nothing new is saved, nothing moves.
    const ReceiptsReport again = read(box);
    EXPECT_EQ(again.outcome, ReceiptsOutcome::Done) << again.problem;
    EXPECT_EQ(again.saved, 0u);
    EXPECT_EQ(again.changed, 0u);
    EXPECT_EQ(saved(), files);

    // No password in any file written: register, receipts, activity log.
    const std::string all = everythingWritten();
    for (const std::string& secret :
         {std::string(kImapPassword), base64(kImapPassword),
          base64(std::string(1, '\0') + kUser + '\0' + kImapPassword), std::string(kSmtpPassword)})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret;
}

// After a genuine signed "errore-consegna", a forged "avvenuta-consegna" without a signature and one signed
// by a stranger's certificate move no state: both are saved whole as non-verificata and named. The same
// genuine receipt twice in the mailbox is saved once; the 12-hour warning is kept and named.
TEST_F(ImapReceipts, ForgedReceiptsMoveNoState) {
    const size_t letter = addLetter(Channel::Pec, "rossi@pec.example.it");
    writeRegister();
    std::map<std::string, fs::path> sent = sendAll();
    const fs::path message = sent["rossi@pec.example.it"];
    test::PecMailbox box(mailboxOptions());
    ASSERT_RUNNING(box);
    using Signer = test::PecMailbox::Signer;
    ASSERT_TRUE(box.receive(message, {"accettazione", "preavviso-errore-consegna"})) << box.error();
    ASSERT_TRUE(box.receive(message, {"errore-consegna"}, "5.1.1 - Casella inesistente")) << box.error();
    ASSERT_TRUE(box.receive(message, {"avvenuta-consegna"}, "", "", Signer::Nobody)) << box.error();
    ASSERT_TRUE(box.receive(message, {"avvenuta-consegna"}, "", "", Signer::Stranger)) << box.error();
    box.deliver(box.stored().front().bytes); // the acceptance again

    const ReceiptsReport report = read(box);

    EXPECT_EQ(report.outcome, ReceiptsOutcome::Done) << report.problem;
    EXPECT_EQ(readBack().rows[letter].state, DeliveryState::NotDelivered);
    ASSERT_EQ(report.unverified.size(), 2u);
    EXPECT_NE(report.unverified[0].find("firma"), std::string::npos) << report.unverified[0];
    EXPECT_EQ(report.warnings, std::vector<std::string>{reg.rows[letter].file});
    std::vector<std::string> names;
    for (const auto& [name, bytes] : saved())
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{
                         stem(letter) + ".accettazione.eml", stem(letter) + ".mancata-consegna.eml",
                         stem(letter) + ".non-verificata.1.eml", stem(letter) + ".non-verificata.2.eml",
                         stem(letter) + ".preavviso-mancata-consegna.eml"}));
}

// The letters went at the fixture's clock; 25 hours on, the one with only its acceptance and the one with no
// receipt at all are "mancata consegna"; a delivery receipt that comes after makes its letter "consegnato".
TEST_F(ImapReceipts, WithoutADeliveryReceiptIn24HoursThenALateOne) {
    const size_t accepted = addLetter(Channel::Pec, "rossi@pec.example.it");
    const size_t silent = addLetter(Channel::Pec, "verdi@pec.example.it");
    writeRegister();
    std::map<std::string, fs::path> sent = sendAll();
    test::PecMailbox box(mailboxOptions());
    ASSERT_RUNNING(box);
    ASSERT_TRUE(box.receive(sent["rossi@pec.example.it"], {"accettazione"})) << box.error();

    clock.set(DateTime{2026, 3, 5, 23, 0, 0, 0});
    read(box);
    EXPECT_EQ(readBack().rows[accepted].state, DeliveryState::Accepted);
    EXPECT_EQ(readBack().rows[silent].state, DeliveryState::Sent);

    clock.set(DateTime{2026, 3, 6, 15, 25, 1, 0});
    const ReceiptsReport late = read(box);
    EXPECT_EQ(late.changed, 2u);
    for (size_t i : {accepted, silent}) {
        EXPECT_EQ(readBack().rows[i].state, DeliveryState::NotDelivered) << i;
        EXPECT_EQ(readBack().rows[i].detail, "nessuna ricevuta di consegna entro 24 ore") << i;
    }

    ASSERT_TRUE(box.receive(sent["rossi@pec.example.it"], {"avvenuta-consegna"})) << box.error();
    read(box);
    EXPECT_EQ(readBack().rows[accepted].state, DeliveryState::Delivered);
    EXPECT_EQ(readBack().rows[silent].state, DeliveryState::NotDelivered);
}

// A wrong password or a server certificate of another CA: the reading stops with the reason for the
// operator, and neither the register nor the mailbox changes.
TEST_F(ImapReceipts, AWrongPasswordOrAnUntrustedServerChangesNothing) {
    addLetter(Channel::Pec, "rossi@pec.example.it");
    writeRegister();
    std::map<std::string, fs::path> sent = sendAll();
    test::PecMailbox box(mailboxOptions());
    ASSERT_RUNNING(box);
    ASSERT_TRUE(box.receive(sent["rossi@pec.example.it"], {"accettazione"})) << box.error();
    const std::string registerBefore = run.read(soloFILE(reg.file));
    const std::vector<test::StoredMail> before = box.stored();

    const struct {
        const char* what;
        std::string password, caFile;
        ReceiptsOutcome outcome;
        const char* told;
    } cases[] = {
        {"a wrong password", "sbagliata", fromFsPath(test::testCertificates().ca),
         ReceiptsOutcome::LoginRefused, "imapUTENTE"},
        {"another CA", kImapPassword, fromFsPath(test::testCertificates().otherCa),
         ReceiptsOutcome::ServerFailed, "certificate"},
    };
    for (const auto& c : cases) {
        op.messages.clear();
        ImapSettings s = imap(box, c.password);
        s.caFile = c.caFile;
        const auto mailbox = makeImapMailbox(s);
        const ReceiptsReport report = readReceipts(ctx, {reg.file}, *mailbox);
        EXPECT_EQ(report.outcome, c.outcome) << c.what;
        EXPECT_EQ(run.read(soloFILE(reg.file)), registerBefore) << c.what;
        EXPECT_TRUE(saved().empty()) << c.what;
        ASSERT_EQ(op.messages.size(), 1u) << c.what;
        EXPECT_NE(op.messages[0].text.find(c.told), std::string::npos) << c.what << op.messages[0].text;
        EXPECT_EQ(op.messages[0].text.find("sbagliata"), std::string::npos) << c.what;
    }
    EXPECT_EQ(bytesOf(box.stored()), bytesOf(before));
    EXPECT_EQ(everythingWritten().find("sbagliata"), std::string::npos);
}

} // namespace
} // namespace tuk
