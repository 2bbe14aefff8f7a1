// The SMTP client against a real submission server on loopback (aiosmtpd), with certificates of a test CA:
// what reaches the server, and what each refusal of the server or of TLS makes of a message.
#include "common/cp1252.h"
#include "common/fs_name.h"
#include "common/text.h"
#include "delivery/smtp_mailer.h"
#include "support/mail_server.h"
#include "support/temp_dir.h"

#include <arpa/inet.h>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tuk {
namespace {

using test::MailServer;
using test::MailServerOptions;
using test::ServerTls;

// The "from" header the server reports is compared with this literal as written, while the message
// itself carries W(kSender).
constexpr const char* kSender = "Ufficio Crediti – BRIX <crediti@brix.test>";

// Removes every carriage return, so "a\r\nb" and "a\nb" both become "a\nb" and bodies compare
// whatever line ends arrive.
std::string noCr(std::string_view s) {
    return replaceAll(s, "\r", "");
}

// Each test gets a fresh temporary folder: letter is the path of the written PDF and letterBytes
// its exact content.
struct SmtpMailerTest : ::testing::Test {
    test::TempDir dir;
    std::string letter, letterBytes;

    void SetUp() override {
        // The lines "." and ".." are the ones SMTP dot-stuffing must escape; a bare "." line left
        // alone would end DATA early and cut the attachment.
        letterBytes = "%PDF-1.3\r\n.\r\n..\n";
        // Since 13 is odd, each run of 256 steps of i*13 & 0xFF yields every byte value once, NUL,
        // CR and LF included; the letter totals 16 + 3000 = 3016 bytes.
        for (int i = 0; i < 3000; ++i)
            letterBytes += static_cast<char>(i * 13 & 0xFF);
        letter = dir.write(W("DI_2026-03-05_142501_NICOLÒ-CAN_000124.pdf"), letterBytes);
    }

    // Each server gets its own folder under the test folder, named by the caller, so cases never
    // share received mail.
    MailServerOptions options(const std::string& name) const {
        MailServerOptions o;
        o.folder = dir.path() / name;
        return o;
    }
    // The client trusts only the test CA through caFile; the default password is the one every
    // case uses except the wrong-password one.
    SmtpSettings settings(const MailServer& server, const std::string& password = "Pw-segreta-7731") const {
        SmtpSettings s;
        s.url = server.url();
        s.user = "crediti@brix.test";
        s.password = password;
        s.caFile = fromFsPath(test::testCertificates().ca);
        s.responseSeconds = 10;
        return s;
    }
    // A PEC message sets shortReceipt, which the tests expect to appear as the header
    // x-tiporicevuta "breve"; the body again holds a lone "." line and a euro sign.
    MailMessage message(const std::string& to, bool pec) const {
        MailMessage m;
        m.from = W(kSender);
        m.to = to;
        m.subject = W("Diffida di pagamento - cliente 000124 - NICOLÒ CANTÙ");
        m.body = W("Spett.le NICOLÒ CANTÙ,\r\n\r\nin allegato la diffida.\r\n.\r\nDistinti saluti € 100");
        m.messageId = "<20260305142501.000.0123456789abcdef.fedcba9876543210@brix.test>";
        m.date = {2026, 3, 5, 14, 25, 1, 0};
        // An offset of 60 minutes gives the "+0100" expected in the Date header.
        m.utcOffsetMinutes = 60;
        m.shortReceipt = pec;
        m.letterFile = letter;
        return m;
    }
};

// Stops the test with the server's own error text when it failed to start.
#define ASSERT_RUNNING(server) ASSERT_TRUE((server).running()) << (server).error()

// One message per letter with its exact bytes, over TLS from the start and after STARTTLS, with either
// login; PEC messages alone ask for the short receipt; the two messages share one connection.
TEST_F(SmtpMailerTest, TheMessageReachesTheServerWithTheLetterWhole) {
    // Two cases per TLS mode; an empty onlyAuth leaves the choice to the server, and the check on
    // login events then expects PLAIN.
    const struct {
        ServerTls tls;
        const char* onlyAuth;
    } cases[] = {{ServerTls::Implicit, ""},
                 {ServerTls::Implicit, "LOGIN"},
                 {ServerTls::StartTls, "PLAIN"},
                 {ServerTls::StartTls, "LOGIN"}};
    for (const auto& c : cases) {
        const std::string what =
            std::string(c.tls == ServerTls::Implicit ? "smtps " : "starttls ") + c.onlyAuth;
        // &c - cases is the case index 0 to 3, giving folders server0 to server3.
        MailServerOptions o = options("server" + std::to_string(&c - cases));
        o.tls = c.tls;
        o.onlyAuth = c.onlyAuth;
        MailServer server(o);
        ASSERT_RUNNING(server);
        // One mailer sends both messages, so the single-login check below proves the second send
        // reused the connection.
        const auto mailer = makeSmtpMailer(settings(server));
        const MailResult pec = mailer->send(message("rossi@pec.example.it", true));
        const MailResult mail = mailer->send(message("rossi@example.it", false));
        EXPECT_EQ(pec.status, MailStatus::Sent) << what << ": " << pec.reply;
        // Each case starts a new server, and its first accepted message is expected as queue
        // number T00001.
        EXPECT_EQ(pec.reply, "250 2.0.0 Ok: queued as T00001") << what;
        EXPECT_EQ(mail.status, MailStatus::Sent) << what << ": " << mail.reply;

        // Received mail is indexed in sending order: index 0 is the PEC message.
        const std::vector<test::ReceivedMail> got = server.received();
        ASSERT_EQ(got.size(), 2u) << what;
        for (size_t i = 0; i < 2; ++i) {
            const test::ReceivedMail& r = got[i];
            const MailMessage m = message(i == 0 ? "rossi@pec.example.it" : "rossi@example.it", i == 0);
            EXPECT_EQ(r.field("mail-from"), "crediti@brix.test") << what;
            EXPECT_EQ(r.field("rcpt-to"), m.to) << what;
            EXPECT_EQ(r.field("from"), kSender) << what;
            EXPECT_EQ(r.field("to"), m.to) << what;
            // The subject is compared as UTF-8, so the encoded header must decode back to the same
            // text.
            EXPECT_EQ(r.field("subject"), cp1252ToUtf8(m.subject)) << what;
            EXPECT_EQ(r.field("message-id"), m.messageId) << what;
            EXPECT_EQ(r.field("date"), "Thu, 05 Mar 2026 14:25:01 +0100") << what;
            EXPECT_EQ(r.field("mime-version"), "1.0") << what;
            EXPECT_EQ(r.count("x-tiporicevuta"), i == 0 ? 1u : 0u) << what;
            EXPECT_EQ(r.field("x-tiporicevuta"), i == 0 ? "breve" : "") << what;
            EXPECT_EQ(r.count("bcc") + r.count("cc"), 0u) << what;
            EXPECT_EQ(r.field("content-type"), "multipart/mixed") << what;
            EXPECT_EQ(r.field("parts"), "2") << what;
            EXPECT_EQ(r.field("body-charset"), "utf-8") << what;
            // The body is sent with CRLF line ends; comparing without CR checks the text and the
            // lone "." line, not the line-end form.
            EXPECT_EQ(noCr(r.body), noCr(cp1252ToUtf8(m.body))) << what;
            EXPECT_EQ(r.field("attachment-type"), "application/pdf") << what;
            EXPECT_EQ(r.field("attachment-disposition"), "attachment") << what;
            EXPECT_EQ(r.field("attachment-name"), "DI_2026-03-05_142501_NICOLÒ-CAN_000124.pdf") << what;
            // Byte for byte: the dot lines and all 256 byte values must survive encoding.
            EXPECT_EQ(r.attachment, letterBytes) << what;
        }
        const std::string events = server.events();
        const std::string login = std::string("auth ") + (*c.onlyAuth ? c.onlyAuth : "PLAIN") + " ok\n";
        // The first "auth " event must be the successful login with the expected mechanism, not a
        // failed attempt.
        EXPECT_EQ(events.find("auth "), events.find(login)) << what << "\n" << events;
        // Searching again one past the first "auth " finds none, so there was exactly one login
        // for both messages.
        EXPECT_EQ(events.find("auth ", events.find("auth ") + 1), std::string::npos)
            << what << ": one login for both messages\n"
            << events;
    }
}

// A port where nothing listens (just released by the system).
int closedPort() {
    // Binding to port 0 lets the system choose a free loopback port; getsockname reads it back,
    // and closing the socket leaves nothing listening there.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), len);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

// What the server's refusals and a TLS that cannot be trusted make of a message; a password never goes
// where TLS failed.
TEST_F(SmtpMailerTest, EachRefusalHasItsStatusAndTheServersText) {
    // Without generated certificates the other-CA case would test nothing.
    const test::TestCertificates& certs = test::testCertificates();
    ASSERT_TRUE(certs.error.empty()) << certs.error;
    struct Case {
        const char* what;
        std::function<void(MailServerOptions&)> server;
        std::function<void(SmtpSettings&)> client;
        MailStatus status;
        std::string reply; // its start
        bool loginSeen;    // the server saw a login
    };
    // reply is only a prefix, and an empty one matches any text; loginSeen is false for every TLS
    // failure and for no server, so the password never left the client there.
    const std::vector<Case> cases = {
        {"a recipient refused", [](MailServerOptions& o) { o.refuse = "rossi@pec.example.it"; },
         [](SmtpSettings&) {}, MailStatus::Refused, "550 5.1.1 <rossi@pec.example.it>: casella inesistente",
         true},
        {"a recipient put off", [](MailServerOptions& o) { o.deferOnce = "rossi@pec.example.it"; },
         [](SmtpSettings&) {}, MailStatus::Deferred, "450 4.2.1 Casella occupata", true},
        {"the whole server busy", [](MailServerOptions& o) { o.busy = true; }, [](SmtpSettings&) {},
         MailStatus::ServerBusy, "421 4.3.2 Servizio temporaneamente non disponibile", true},
        {"a message too large", [](MailServerOptions& o) { o.sizeLimit = 2000; }, [](SmtpSettings&) {},
         MailStatus::Refused, "552 ", true},
        {"a wrong password", [](MailServerOptions&) {}, [](SmtpSettings& s) { s.password = "sbagliata"; },
         MailStatus::LoginRefused, "535 5.7.8 Authentication credentials invalid", true},
        {"a certificate of another CA",
         [&](MailServerOptions& o) {
             // A certificate from a CA the client does not trust must end as Unusable before any
             // login.
             o.cert = certs.otherCert;
             o.key = certs.otherKey;
         },
         [](SmtpSettings&) {}, MailStatus::Unusable, "", false},
        {"the test CA not in the system's store", [](MailServerOptions&) {},
         [](SmtpSettings& s) { s.caFile.clear(); }, MailStatus::Unusable, "", false},
        {"STARTTLS refused by a server without TLS", [](MailServerOptions& o) { o.tls = ServerTls::None; },
         [](SmtpSettings&) {}, MailStatus::Unusable, "", false},
        {"the connection dropped after the message",
         [](MailServerOptions& o) { o.dropAfterData = "rossi@pec.example.it"; }, [](SmtpSettings&) {},
         MailStatus::Uncertain, "", true},
        {"no server", [](MailServerOptions&) {},
         [](SmtpSettings& s) { s.url = "smtps://127.0.0.1:" + std::to_string(closedPort()); },
         MailStatus::ConnectionLost, "", false},
    };
    // Each case gets a new server in folder refusal0 to refusal9 and a single PEC send.
    for (const Case& c : cases) {
        MailServerOptions o = options("refusal" + std::to_string(&c - cases.data()));
        c.server(o);
        MailServer server(o);
        ASSERT_RUNNING(server);
        SmtpSettings s = settings(server);
        c.client(s);
        const MailResult r = makeSmtpMailer(s)->send(message("rossi@pec.example.it", true));
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.reply;
        // The status must match, and the reply must carry the server's or the TLS text, never an
        // empty string.
        EXPECT_TRUE(r.reply.starts_with(c.reply)) << c.what << ": " << r.reply;
        EXPECT_FALSE(r.reply.empty()) << c.what;
        // No case leaves a stored message, not even the connection dropped after DATA, which the
        // client can only report as Uncertain.
        EXPECT_TRUE(server.received().empty()) << c.what;
        // Compares whether any "auth " event appeared with the case's loginSeen.
        EXPECT_EQ(server.events().find("auth ") != std::string::npos, c.loginSeen)
            << c.what << server.events();
    }
}

} // namespace
} // namespace tuk
