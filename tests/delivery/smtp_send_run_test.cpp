// Sending runs against a real submission server on loopback: the register after a run, after a kill in
// the middle and a resume, after a refused login or an untrusted server; no password in what is written.
#include "common/cp1252.h"
#include "common/fs_name.h"
#include "delivery/mail_message.h"
#include "delivery/smtp_mailer.h"
#include "send_fixture.h"
#include "support/mail_server.h"

#include <gtest/gtest.h>
#include <map>
#include <stdexcept>

namespace tuk {
namespace {

using test::MailServer;
using test::MailServerOptions;

constexpr const char* kUser = "crediti@brix.test";
constexpr const char* kPassword = "Pw-segreta-7731";

// A mailer that dies like a killed process after handing over its n-th message.
class KilledAfter final : public Mailer {
public:
    KilledAfter(Mailer& real, int n) : real_(real), left_(n) {}
    MailResult send(const MailMessage& m) override {
        MailResult r = real_.send(m);
        if (--left_ == 0) throw std::runtime_error("killed");
        return r;
    }

private:
    Mailer& real_;
    int left_;
};

struct SmtpSendRun : ::testing::Test, test::SendFixture {
    test::FakeTimer timer;

    MailServerOptions serverOptions() const {
        MailServerOptions o;
        o.folder = run.path().parent_path() / (run.path().filename().string() + "-server");
        o.user = kUser;
        o.password = kPassword;
        return o;
    }
    SmtpSettings smtp(const MailServer& server, const std::string& password = kPassword) const {
        SmtpSettings s;
        s.url = server.url();
        s.user = kUser;
        s.password = password;
        s.caFile = fromFsPath(test::testCertificates().ca);
        s.responseSeconds = 10;
        return s;
    }
    // The accepted messages by recipient.
    static std::map<std::string, std::vector<test::ReceivedMail>> byRecipient(const MailServer& server) {
        std::map<std::string, std::vector<test::ReceivedMail>> out;
        for (test::ReceivedMail& m : server.received())
            out[m.field("rcpt-to")].push_back(std::move(m));
        return out;
    }
    void expectNoPasswordWritten() const {
        const std::string all = everythingWritten();
        for (const std::string& secret : {std::string(kPassword), base64(kPassword),
                                          base64(std::string(1, '\0') + kUser + '\0' + kPassword)})
            EXPECT_EQ(all.find(secret), std::string::npos) << secret;
    }
    ~SmtpSendRun() override { std::filesystem::remove_all(serverOptions().folder); }
};

#define ASSERT_RUNNING(server) ASSERT_TRUE((server).running()) << (server).error()

// Each letter goes once to its recipient with its bytes; a refused recipient is "errore" with the server's
// text while the others go; a recipient put off once gets its message on the next try.
TEST_F(SmtpSendRun, EachLetterGoesOnceAndTheRegisterSaysHowItWent) {
    const size_t pec = addLetter(Channel::Pec, "rossi@pec.example.it", W("NICOLÒ CANTÙ"));
    const size_t mail = addLetter(Channel::Email, "bianchi@example.it");
    const size_t refused = addLetter(Channel::Pec, "nessuno@pec.example.it");
    const size_t paper = addLetter(Channel::Paper, "");
    const size_t putOff = addLetter(Channel::Email, "occupato@example.it");
    writeRegister();
    MailServerOptions o = serverOptions();
    o.refuse = "nessuno@pec.example.it";
    o.deferOnce = "occupato@example.it";
    MailServer server(o);
    ASSERT_RUNNING(server);

    const auto mailer = makeSmtpMailer(smtp(server));
    const SendReport report = sendLetters(ctx, request(), *mailer, timer);

    EXPECT_EQ(report.outcome, SendOutcome::Done) << report.problem;
    EXPECT_EQ(report.sent, 3u);
    EXPECT_EQ(report.failed, 1u);
    const Register after = readBack();
    EXPECT_EQ(after.rows[refused].state, DeliveryState::Error);
    EXPECT_EQ(after.rows[refused].detail, "550 5.1.1 <nessuno@pec.example.it>: casella inesistente");
    EXPECT_EQ(after.rows[paper], reg.rows[paper]);
    const auto got = byRecipient(server);
    EXPECT_EQ(got.size(), 3u);
    for (size_t i : {pec, mail, putOff}) {
        const RegisterRow& row = after.rows[i];
        EXPECT_EQ(row.state, DeliveryState::Sent) << row.file;
        EXPECT_TRUE(row.detail.starts_with("250 2.0.0 Ok: queued as T")) << row.detail;
        ASSERT_EQ(got.count(row.address), 1u) << row.address;
        ASSERT_EQ(got.at(row.address).size(), 1u) << row.address;
        const test::ReceivedMail& m = got.at(row.address).front();
        EXPECT_EQ(m.field("message-id"), row.messageId);
        EXPECT_EQ(m.count("x-tiporicevuta"), row.channel == Channel::Pec ? 1u : 0u) << row.address;
        EXPECT_EQ(m.field("subject"), "Diffida di pagamento - cliente " + row.code);
        EXPECT_EQ(m.field("attachment-name"), cp1252ToUtf8(row.file));
        EXPECT_EQ(m.attachment, letterBytes(i)) << row.file;
    }
    const std::string events = server.events();
    EXPECT_NE(events.find("rcpt occupato@example.it 450\n"), std::string::npos) << events;

    std::string log;
    for (const std::string& line : op.activity)
        log += line + "\n";
    EXPECT_NE(log.find("    pdfINVIO inviato [" + after.rows[mail].file + "][EMAIL][bianchi@example.it]"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("    pdfINVIO nuovo tentativo tra 2 s [" + after.rows[putOff].file + "][450 4.2.1"),
              std::string::npos)
        << log;
    expectNoPasswordWritten();
}

// Killed while its third message was going: that letter stays "in invio" and is never sent again; the
// resumed run sends the rest, so every recipient has exactly one message.
TEST_F(SmtpSendRun, AKilledRunResumesWithoutSendingAnyLetterTwice) {
    for (int i = 0; i < 5; ++i)
        addLetter(i % 2 ? Channel::Email : Channel::Pec, "cliente" + std::to_string(i) + "@example.it");
    writeRegister();
    MailServer server(serverOptions());
    ASSERT_RUNNING(server);

    {
        const auto real = makeSmtpMailer(smtp(server));
        KilledAfter dying(*real, 3);
        EXPECT_THROW(sendLetters(ctx, request(), dying, timer), std::runtime_error);
    }
    const Register killed = readBack();
    const std::vector<DeliveryState> states = {DeliveryState::Sent, DeliveryState::Sent,
                                               DeliveryState::Sending, DeliveryState::ToSend,
                                               DeliveryState::ToSend};
    for (size_t i = 0; i < states.size(); ++i)
        EXPECT_EQ(killed.rows[i].state, states[i]) << i;

    const auto mailer = makeSmtpMailer(smtp(server));
    const SendReport resumed = sendLetters(ctx, request(), *mailer, timer);
    EXPECT_EQ(resumed.outcome, SendOutcome::Done);
    EXPECT_EQ(resumed.sent, 2u);
    EXPECT_EQ(resumed.uncertain, std::vector<std::string>{killed.rows[2].file});
    const Register after = readBack();
    EXPECT_EQ(after.rows[2], killed.rows[2]);
    EXPECT_EQ(after.rows[3].state, DeliveryState::Sent);
    EXPECT_EQ(after.rows[4].state, DeliveryState::Sent);

    const auto got = byRecipient(server);
    ASSERT_EQ(got.size(), 5u);
    for (const RegisterRow& row : after.rows) {
        ASSERT_EQ(got.at(row.address).size(), 1u) << row.address;
        // The uncertain letter keeps the Message-ID of the message that went: its receipts will match it.
        EXPECT_EQ(got.at(row.address).front().field("message-id"), row.messageId) << row.address;
    }
    expectNoPasswordWritten();
}

// A refused login or a server that cannot be trusted stops the run at once: nothing is marked sent and
// the letters stay to send; the operator is told why.
TEST_F(SmtpSendRun, ARefusedLoginOrAnUntrustedServerStopsWithNothingSent) {
    const test::TestCertificates& certs = test::testCertificates();
    ASSERT_TRUE(certs.error.empty()) << certs.error;
    const struct {
        const char* what;
        bool otherCa;
        const char* password;
        SendOutcome outcome;
        const char* told;
        bool busy = false;
    } cases[] = {
        {"a wrong password", false, "sbagliata", SendOutcome::LoginRefused, "535 5.7.8"},
        {"a certificate of another CA", true, kPassword, SendOutcome::ServerFailed, "certificate"},
        // Not about one recipient: every letter would meet it, so none is marked "errore".
        {"the whole server busy", false, kPassword, SendOutcome::ServerFailed, "421 4.3.2", true},
    };
    for (const auto& c : cases) {
        test::SendFixture f;
        for (int i = 0; i < 3; ++i)
            f.addLetter(Channel::Pec, "cliente" + std::to_string(i) + "@pec.example.it");
        f.writeRegister();
        MailServerOptions o = serverOptions();
        o.folder += std::to_string(&c - cases);
        if (c.otherCa) {
            o.cert = certs.otherCert;
            o.key = certs.otherKey;
        }
        o.busy = c.busy;
        MailServer server(o);
        ASSERT_RUNNING(server);
        const auto mailer = makeSmtpMailer(smtp(server, c.password));
        const SendReport report = sendLetters(f.ctx, f.request(), *mailer, timer);

        EXPECT_EQ(report.outcome, c.outcome) << c.what;
        EXPECT_EQ(report.sent, 0u) << c.what;
        EXPECT_EQ(f.readBack().rows, f.reg.rows) << c.what;
        EXPECT_TRUE(server.received().empty()) << c.what;
        const std::string events = server.events();
        EXPECT_EQ(events.find("rcpt"), std::string::npos) << c.what << events;
        ASSERT_EQ(f.op.messages.size(), 1u) << c.what;
        EXPECT_NE(f.op.messages[0].text.find(c.told), std::string::npos) << c.what << f.op.messages[0].text;
        EXPECT_NE(f.op.messages[0].text.find(f.reg.rows[0].file), std::string::npos) << c.what;
        std::filesystem::remove_all(o.folder);
    }
}

// The server answers the first message's data only after the client stopped waiting: that letter is
// uncertain, and the next one goes over a new connection and reads its own answer, never the late one.
TEST_F(SmtpSendRun, ALateAnswerIsNeverReadAsTheNextLettersOwn) {
    const size_t slow = addLetter(Channel::Pec, "primo@pec.example.it");
    const size_t next = addLetter(Channel::Pec, "secondo@pec.example.it");
    writeRegister();
    MailServerOptions o = serverOptions();
    o.slowDataSeconds = 4;
    MailServer server(o);
    ASSERT_RUNNING(server);
    SmtpSettings s = smtp(server);
    s.responseSeconds = 1;
    const auto mailer = makeSmtpMailer(s);

    const SendReport report = sendLetters(ctx, request(), *mailer, timer);

    const Register after = readBack();
    EXPECT_EQ(after.rows[slow].state, DeliveryState::Sending);
    EXPECT_EQ(report.uncertain, std::vector<std::string>{after.rows[slow].file});
    ASSERT_EQ(after.rows[next].state, DeliveryState::Sent) << after.rows[next].detail;
    // The queue number the client read is the one the server gave the second message.
    const std::string events = server.events();
    const size_t queued = after.rows[next].detail.find("queued as T");
    ASSERT_NE(queued, std::string::npos) << after.rows[next].detail;
    const int n = std::stoi(after.rows[next].detail.substr(queued + 11));
    EXPECT_NE(events.find("data " + std::to_string(n) + " secondo@pec.example.it"), std::string::npos)
        << events << after.rows[next].detail;
}

} // namespace
} // namespace tuk
