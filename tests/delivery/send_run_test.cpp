// The sending run over a register with a scripted mailer: states on disk before, during and after each
// message, retries, the per-minute limit, stops and what is left for the operator.
#include "common/cp1252.h"
#include "common/fs_name.h"
#include "common/platform.h"
#include "config/file_helpers.h"
#include "delivery/mailer.h"
#include "delivery/message_id.h"
#include "send_fixture.h"

#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

namespace tuk {
namespace {

struct Call {
    MailMessage message;
    double at; // the timer's seconds
};

// Answers from a script per recipient; a recipient without one (or past its end) is sent.
class ScriptedMailer final : public Mailer {
public:
    explicit ScriptedMailer(test::FakeTimer& timer) : timer_(timer) {}
    std::map<std::string, std::deque<MailResult>> script;
    std::vector<Call> calls;
    std::function<void(const MailMessage&)> during; // runs inside each send

    MailResult send(const MailMessage& m) override {
        calls.push_back({m, timer_.now});
        if (during) during(m);
        auto it = script.find(m.to);
        if (it == script.end() || it->second.empty()) return {MailStatus::Sent, "250 2.0.0 Ok: queued"};
        MailResult r = it->second.front();
        it->second.pop_front();
        return r;
    }
    size_t callsTo(const std::string& to) const {
        size_t n = 0;
        for (const Call& c : calls)
            n += c.message.to == to;
        return n;
    }

private:
    test::FakeTimer& timer_;
};

struct SendRunTest : ::testing::Test, test::SendFixture {
    test::FakeTimer timer;
    ScriptedMailer mailer{timer};

    SendReport send() { return sendLetters(ctx, request(), mailer, timer); }
};

// Each letter is "in invio" with its Message-ID on disk while its message goes, then "inviato"; paper and
// letters already dealt with are left alone; the message is the kind's, from the sender, with the letter.
TEST_F(SendRunTest, EachLetterIsOnDiskInInvioWhileItsMessageGoes) {
    addLetter(Channel::Pec, "rossi@pec.example.it");
    addLetter(Channel::Paper, "");
    const size_t dated = addLetter(Channel::Email, "bianchi@example.it", W("NICOLÒ CANTÙ"));
    reg.rows[dated].date = "01.12.23";
    const size_t done = addLetter(Channel::Pec, "verdi@pec.example.it");
    setState(reg.rows[done], DeliveryState::Accepted, clock.now(), "accettazione");
    writeRegister();
    const Register before = reg;

    std::vector<RegisterRow> onDisk;
    mailer.during = [&](const MailMessage& m) {
        for (const RegisterRow& r : readBack().rows)
            if (r.address == m.to) onDisk.push_back(r);
    };
    const SendReport report = send();

    EXPECT_EQ(report.outcome, SendOutcome::Done);
    ASSERT_EQ(mailer.calls.size(), 2u);
    ASSERT_EQ(onDisk.size(), 2u);
    const Register after = readBack();
    for (size_t k = 0; k < 2; ++k) {
        const size_t i = k == 0 ? 0 : 2;
        const MailMessage& m = mailer.calls[k].message;
        EXPECT_EQ(onDisk[k].state, DeliveryState::Sending);
        EXPECT_EQ(onDisk[k].messageId, m.messageId);
        EXPECT_TRUE(m.messageId.ends_with("@brix.test>")) << m.messageId;
        EXPECT_EQ(after.rows[i].state, DeliveryState::Sent);
        EXPECT_EQ(after.rows[i].messageId, m.messageId);
        EXPECT_EQ(after.rows[i].time, "05/03/2026 14:25:01");
        EXPECT_EQ(after.rows[i].detail, "250 2.0.0 Ok: queued");
        EXPECT_EQ(m.from, "Ufficio Crediti <crediti@brix.test>");
        EXPECT_EQ(m.to, before.rows[i].address);
        EXPECT_EQ(m.shortReceipt, before.rows[i].channel == Channel::Pec);
        EXPECT_EQ(m.letterFile, letterFile(i));
        EXPECT_EQ(m.subject, "Diffida di pagamento - cliente " + before.rows[i].code);
        EXPECT_TRUE(m.body.starts_with("Spett.le " + before.rows[i].name + ",\r\n")) << m.body;
        // $$DATA$$: the letter's own date when the register keeps it, else the request's.
        EXPECT_NE(m.body.find(i == 0 ? "del 02/03/2026" : "del 01.12.23"), std::string::npos) << m.body;
    }
    EXPECT_EQ(after.rows[1], before.rows[1]);
    EXPECT_EQ(after.rows[3], before.rows[3]);
    EXPECT_EQ(report.sent, 2u);
    EXPECT_EQ(report.states.at(DeliveryState::Sent), 2u);
    EXPECT_EQ(report.states.at(DeliveryState::Paper), 1u);
    EXPECT_EQ(report.states.at(DeliveryState::Accepted), 1u);
    EXPECT_EQ(report.statusText, "invio terminato - 2 inviati");
    EXPECT_EQ(op.status[kPanelActivity], "invio terminato - 2 inviati");
    EXPECT_EQ(op.progressMax, 2);
    EXPECT_EQ(op.progressValue, 2);
    EXPECT_TRUE(op.messages.empty());
}

// What each answer of the server makes of the first letter, and whether the run goes on to the second.
TEST_F(SendRunTest, EachAnswerHasItsStateAndTheRunGoesOnOrStops) {
    const MailResult sent{MailStatus::Sent, "250 ok"}, refused{MailStatus::Refused, "550 5.1.1 sconosciuto"},
        deferred{MailStatus::Deferred, "421 4.7.0 riprovare"}, lost{MailStatus::ConnectionLost, "Timeout"},
        uncertain{MailStatus::Uncertain, "Connection died"}, login{MailStatus::LoginRefused, "535 5.7.8 no"},
        unusable{MailStatus::Unusable, "SSL certificate problem"},
        busy{MailStatus::ServerBusy, "421 4.3.2 non disponibile"};
    struct Case {
        const char* what;
        std::deque<MailResult> answers; // of the first letter
        DeliveryState state;
        std::string detail;
        std::vector<double> tries; // seconds after the first try
        SendOutcome outcome;
        bool secondSent;
    } cases[] = {
        {"sent", {sent}, DeliveryState::Sent, "250 ok", {0}, SendOutcome::Done, true},
        {"refused for good",
         {refused},
         DeliveryState::Error,
         "550 5.1.1 sconosciuto",
         {0},
         SendOutcome::Done,
         true},
        {"refused for now, then sent",
         {deferred, deferred, sent},
         DeliveryState::Sent,
         "250 ok",
         {0, 2, 6},
         SendOutcome::Done,
         true},
        {"refused for now, every time",
         {deferred, deferred, deferred, deferred, deferred},
         DeliveryState::Error,
         "421 4.7.0 riprovare",
         {0, 2, 6, 14, 30},
         SendOutcome::Done,
         true},
        {"connection lost, then sent",
         {lost, sent},
         DeliveryState::Sent,
         "250 ok",
         {0, 2},
         SendOutcome::Done,
         true},
        {"the whole server busy, then sent",
         {busy, busy, sent},
         DeliveryState::Sent,
         "250 ok",
         {0, 2, 6},
         SendOutcome::Done,
         true},
        {"the whole server busy every time",
         {busy, busy, busy, busy, busy},
         DeliveryState::ToSend,
         "",
         {0, 2, 6, 14, 30},
         SendOutcome::ServerFailed,
         false},
        {"connection lost every time",
         {lost, lost, lost, lost, lost},
         DeliveryState::ToSend,
         "",
         {0, 2, 6, 14, 30},
         SendOutcome::ServerFailed,
         false},
        {"perhaps sent",
         {uncertain},
         DeliveryState::Sending,
         "esito incerto: Connection died",
         {0},
         SendOutcome::Done,
         true},
        {"login refused", {login}, DeliveryState::ToSend, "", {0}, SendOutcome::LoginRefused, false},
        {"server unusable", {unusable}, DeliveryState::ToSend, "", {0}, SendOutcome::ServerFailed, false},
    };
    for (const Case& c : cases) {
        test::SendFixture f;
        test::FakeTimer clock;
        ScriptedMailer m(clock);
        f.addLetter(Channel::Pec, "primo@pec.example.it");
        f.addLetter(Channel::Email, "secondo@example.it");
        f.writeRegister();
        m.script["primo@pec.example.it"] = c.answers;
        const SendReport report = sendLetters(f.ctx, f.request(), m, clock);

        const Register after = f.readBack();
        EXPECT_EQ(report.outcome, c.outcome) << c.what;
        EXPECT_EQ(after.rows[0].state, c.state) << c.what;
        EXPECT_EQ(after.rows[0].detail, c.detail) << c.what;
        EXPECT_EQ(after.rows[0].messageId.empty(), c.state == DeliveryState::ToSend) << c.what;
        std::vector<double> tries;
        for (const Call& call : m.calls)
            if (call.message.to == "primo@pec.example.it") tries.push_back(call.at - m.calls[0].at);
        EXPECT_EQ(tries, c.tries) << c.what;
        EXPECT_EQ(m.callsTo("secondo@example.it"), c.secondSent ? 1u : 0u) << c.what;
        EXPECT_EQ(after.rows[1].state, c.secondSent ? DeliveryState::Sent : DeliveryState::ToSend) << c.what;
        // A run that stops tells the operator why; the letter it was sending is named.
        const bool stopped = c.outcome != SendOutcome::Done;
        ASSERT_EQ(f.op.messages.size(), stopped ? 1u : 0u) << c.what;
        if (stopped) {
            EXPECT_NE(f.op.messages[0].text.find(f.reg.rows[0].file), std::string::npos) << c.what;
            EXPECT_EQ(f.op.messages[0].text, report.problem) << c.what;
            EXPECT_TRUE(f.op.status[kPanelActivity].starts_with("invio interrotto - 0 inviati")) << c.what;
        }
    }
}

// A second sender on the same register, while the first is sending, is refused at once and sends nothing;
// its message names the holder. Once the first is done the register is free again.
TEST_F(SendRunTest, ASecondSenderIsRefusedWhileTheFirstSends) {
    addLetter(Channel::Pec, "rossi@pec.example.it");
    addLetter(Channel::Pec, "bianchi@pec.example.it");
    writeRegister();
    test::FakeTimer otherTimer;
    ScriptedMailer other(otherTimer);
    std::vector<SendReport> second;
    mailer.during = [&](const MailMessage&) {
        if (second.empty()) second.push_back(sendLetters(ctx, request(), other, otherTimer));
    };
    EXPECT_EQ(send().sent, 2u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].outcome, SendOutcome::Busy);
    EXPECT_TRUE(other.calls.empty());
    EXPECT_NE(second[0].problem.find("processo " + std::to_string(platform::processId())), std::string::npos)
        << second[0].problem;

    mailer.during = nullptr;
    EXPECT_EQ(sendLetters(ctx, request(), other, otherTimer).outcome, SendOutcome::Done);
}

// The per-minute limit counts the messages the register shows sent in the last minute, by an earlier run
// or another process.
TEST_F(SendRunTest, ThePerMinuteLimitHoldsAcrossRuns) {
    ctx.options.at("limiteMINUTO").number = 2;
    const size_t earlier = addLetter(Channel::Pec, "prima@pec.example.it");
    reg.rows[earlier].messageId =
        makeMessageId("crediti@brix.test", DateTime{2026, 3, 5, 14, 24, 31, 0}, "x");
    setState(reg.rows[earlier], DeliveryState::Sent, DateTime{2026, 3, 5, 14, 24, 31, 0});
    const size_t older = addLetter(Channel::Pec, "vecchia@pec.example.it");
    reg.rows[older].messageId = makeMessageId("crediti@brix.test", DateTime{2026, 3, 5, 14, 20, 0, 0}, "y");
    setState(reg.rows[older], DeliveryState::Sent, DateTime{2026, 3, 5, 14, 20, 0, 0});
    for (int i = 0; i < 3; ++i)
        addLetter(Channel::Pec, "c" + std::to_string(i) + "@pec.example.it");
    writeRegister();
    const double start = timer.now;
    EXPECT_EQ(send().sent, 3u);
    std::vector<double> at;
    for (const Call& call : mailer.calls)
        at.push_back(call.at - start);
    // One went 30 s before the run: one more now, the next when that one is a minute old.
    EXPECT_EQ(at, (std::vector<double>{0, 30, 60}));
}

// No more than limiteMINUTO messages in any minute; below 1 there is no limit.
TEST_F(SendRunTest, ThePerMinuteLimitSpacesTheMessages) {
    const struct {
        float perMinute;
        std::vector<double> at;
    } cases[] = {
        {3, {0, 0, 0, 60, 60, 60, 120}},
        {1, {0, 60, 120, 180, 240, 300, 360}},
        {0, {0, 0, 0, 0, 0, 0, 0}},
        {-2, {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        test::SendFixture f;
        test::FakeTimer clock;
        ScriptedMailer m(clock);
        f.ctx.options.at("limiteMINUTO").number = c.perMinute;
        for (int i = 0; i < 7; ++i)
            f.addLetter(Channel::Pec, "c" + std::to_string(i) + "@pec.example.it");
        f.writeRegister();
        EXPECT_EQ(sendLetters(f.ctx, f.request(), m, clock).sent, 7u);
        std::vector<double> at;
        for (const Call& call : m.calls)
            at.push_back(call.at - m.calls[0].at);
        EXPECT_EQ(at, c.at) << c.perMinute;
    }
}

// A letter found "in invio" was perhaps sent: it is named to the operator and never sent again.
TEST_F(SendRunTest, ALetterFoundInInvioIsReportedAndNotResent) {
    addLetter(Channel::Pec, "rossi@pec.example.it");
    const size_t inFlight = addLetter(Channel::Pec, "bianchi@pec.example.it");
    reg.rows[inFlight].messageId = "<20260305142400.000.1.2@brix.test>";
    setState(reg.rows[inFlight], DeliveryState::Sending, clock.now());
    writeRegister();
    const RegisterRow uncertain = reg.rows[inFlight];

    const SendReport report = send();
    EXPECT_EQ(mailer.callsTo("bianchi@pec.example.it"), 0u);
    EXPECT_EQ(mailer.callsTo("rossi@pec.example.it"), 1u);
    EXPECT_EQ(readBack().rows[inFlight], uncertain);
    EXPECT_EQ(report.uncertain, std::vector<std::string>{uncertain.file});
    EXPECT_EQ(report.statusText, "invio terminato - 1 inviati - 1 incerti");
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].icon, Icon::Exclamation);
    EXPECT_NE(op.messages[0].text.find("[" + uncertain.file + "]"), std::string::npos);
    bool logged = false;
    for (const std::string& line : op.activity)
        logged =
            logged || line.ends_with("    pdfINVIO esito incerto, non reinviato [" + uncertain.file + "]");
    EXPECT_TRUE(logged);
}

// A letter without its file, whose register row names a file outside the run folder, or with an address
// that is no plain local@domain is marked "errore" with the reason, without a message; nothing else is
// mailed.
TEST_F(SendRunTest, ALetterThatCannotGoIsAnErrorWithoutAMessage) {
    const std::string secret = user.write("pwfile", "segreto");
    const struct {
        const char* what;
        std::string address;
        std::function<void(RegisterRow&)> spoil;
        std::string detail;
    } cases[] = {
        {"no letter", "rossi@pec.example.it",
         [&](RegisterRow& r) { std::filesystem::remove(fsPath(run.folder() + r.file)); },
         "lettera non trovata"},
        {"a file above the folder", "a@pec.example.it",
         [&](RegisterRow& r) { r.file = "../" + soloFILE(secret); },
         "nome della lettera non valido: deve essere un file della cartella del registro"},
        {"a full name", "b@pec.example.it", [&](RegisterRow& r) { r.file = secret; },
         "nome della lettera non valido: deve essere un file della cartella del registro"},
#ifndef _WIN32
        {"a link out of the folder", "c@pec.example.it",
         [&](RegisterRow& r) {
             std::filesystem::remove(fsPath(run.folder() + r.file));
             std::filesystem::create_symlink(fsPath(secret), fsPath(run.folder() + r.file));
         },
         W("la lettera non è un file ordinario")},
#endif
        {"an address without a dot", "bianchi@example", nullptr, "indirizzo non valido: dominio senza punto"},
        {"two addresses", "a@example.it,b@example.it", nullptr,
         "indirizzo non valido: carattere non ammesso \"@\""},
        {"an address in angle brackets", "<a@example.it>", nullptr,
         "indirizzo non valido: carattere non ammesso \"<\""},
        {"a routed address", "a%b.it@example.it", nullptr,
         "indirizzo non valido: carattere non ammesso \"%\""},
    };
    for (const auto& c : cases) {
        const size_t row = addLetter(Channel::Pec, c.address);
        if (c.spoil) c.spoil(reg.rows[row]);
    }
    addLetter(Channel::Email, "verdi@example.it");
    writeRegister();

    const SendReport report = send();
    const Register after = readBack();
    ASSERT_EQ(mailer.calls.size(), 1u);
    EXPECT_EQ(mailer.calls[0].message.to, "verdi@example.it");
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(after.rows[i].state, DeliveryState::Error) << cases[i].what;
        EXPECT_EQ(after.rows[i].detail, cases[i].detail) << cases[i].what;
    }
    EXPECT_EQ(after.rows.back().state, DeliveryState::Sent);
    EXPECT_EQ(report.failed, std::size(cases));
    EXPECT_TRUE(op.messages.empty());
}

#ifdef TUK_HAVE_IDN2
// An address of a domain beyond ASCII goes on the wire in its IDNA form; one whose local part is beyond
// ASCII cannot go without SMTPUTF8 and is "errore", never sent with lost characters.
TEST_F(SendRunTest, InternationalAddressesGoInTheirAsciiFormOrNotAtAll) {
    const size_t idn = addLetter(Channel::Pec, W("rossi@città.it"));
    const size_t local = addLetter(Channel::Pec, W("nicolò@pec.it"));
    writeRegister();
    send();
    ASSERT_EQ(mailer.calls.size(), 1u);
    EXPECT_EQ(mailer.calls[0].message.to, "rossi@xn--citt-3na.it");
    const Register after = readBack();
    EXPECT_EQ(after.rows[idn].state, DeliveryState::Sent);
    EXPECT_EQ(after.rows[idn].address, W("rossi@città.it"));
    EXPECT_EQ(after.rows[local].state, DeliveryState::Error);
    EXPECT_TRUE(after.rows[local].detail.starts_with("indirizzo non valido: lettere accentate"));
}
#endif

// The operator's stop ends the run before the next letter, and during a pause without sending the letter.
TEST_F(SendRunTest, AStopEndsTheRunBetweenLetters) {
    for (int i = 0; i < 3; ++i)
        addLetter(Channel::Pec, "c" + std::to_string(i) + "@pec.example.it");
    writeRegister();
    mailer.during = [&](const MailMessage&) { op.stopAfterChecks = 0; };
    mailer.script["c1@pec.example.it"] = {{MailStatus::Deferred, "421 busy"}};

    EXPECT_EQ(send().outcome, SendOutcome::Stopped);
    const Register after = readBack();
    EXPECT_EQ(after.rows[0].state, DeliveryState::Sent);
    EXPECT_EQ(after.rows[1].state, DeliveryState::ToSend);
    EXPECT_EQ(after.rows[2].state, DeliveryState::ToSend);
    EXPECT_EQ(mailer.calls.size(), 1u);
    EXPECT_TRUE(
        op.activity.back().ends_with("pdfINVIO lavoro interrotto dall'operatore [invio interrotto - 1 "
                                     "inviati]"))
        << op.activity.back();

    // Stopped while waiting to try again: the letter stays to send.
    test::SendFixture f;
    test::FakeTimer clock;
    ScriptedMailer m(clock);
    f.addLetter(Channel::Pec, "c@pec.example.it");
    f.writeRegister();
    m.script["c@pec.example.it"] = {{MailStatus::Deferred, "421 busy"}};
    m.during = [&](const MailMessage&) { f.op.stopAfterChecks = 0; };
    EXPECT_EQ(sendLetters(f.ctx, f.request(), m, clock).outcome, SendOutcome::Stopped);
    EXPECT_EQ(m.calls.size(), 1u);
    EXPECT_EQ(f.readBack().rows[0].state, DeliveryState::ToSend);

    // Stopped while the per-minute limit holds the next letter back: it was never "in invio".
    test::SendFixture g;
    ScriptedMailer n(clock);
    g.ctx.options.at("limiteMINUTO").number = 1;
    g.addLetter(Channel::Pec, "a@pec.example.it");
    g.addLetter(Channel::Pec, "b@pec.example.it");
    g.writeRegister();
    g.op.stopAfterChecks = 2; // the checks before each letter, then the first during the wait
    EXPECT_EQ(sendLetters(g.ctx, g.request(), n, clock).outcome, SendOutcome::Stopped);
    EXPECT_EQ(n.calls.size(), 1u);
    EXPECT_EQ(g.readBack().rows[1], g.reg.rows[1]);
}

// Nothing starts without a sender address, a kind that is sent, or a register that can be read.
TEST_F(SendRunTest, NothingStartsWithoutSenderKindOrRegister) {
    addLetter(Channel::Pec, "rossi@pec.example.it");
    writeRegister();
    const struct {
        const char* what;
        std::function<void(test::SendFixture&, SendRequest&)> spoil;
        SendOutcome outcome;
    } cases[] = {
        {"no sender",
         [](test::SendFixture& f, SendRequest&) { f.ctx.options.at("mittente").text = "Crediti"; },
         SendOutcome::NotStarted},
        {"a kind without mail", [](test::SendFixture&, SendRequest& r) { r.kindCode = "SA"; },
         SendOutcome::NotStarted},
        {"no register",
         [](test::SendFixture& f, SendRequest& r) { r.registerFile = f.run.folder() + "x_invii.csv"; },
         SendOutcome::RegisterFailed},
        {"a malformed register",
         [](test::SendFixture& f, SendRequest& r) {
             r.registerFile = f.run.write("y_invii.csv", "file;codice\r\n");
         },
         SendOutcome::RegisterFailed},
    };
    for (const auto& c : cases) {
        test::SendFixture f;
        test::FakeTimer clock;
        ScriptedMailer m(clock);
        f.addLetter(Channel::Pec, "rossi@pec.example.it");
        f.writeRegister();
        SendRequest r = f.request();
        c.spoil(f, r);
        const SendReport report = sendLetters(f.ctx, r, m, clock);
        EXPECT_EQ(report.outcome, c.outcome) << c.what;
        EXPECT_TRUE(m.calls.empty()) << c.what;
        ASSERT_EQ(f.op.messages.size(), 1u) << c.what;
        EXPECT_EQ(f.op.messages[0].text, report.problem) << c.what;
        EXPECT_EQ(f.readBack().rows[0].state, DeliveryState::ToSend) << c.what;
    }
}

#ifndef _WIN32
// Fails every write longer than `bytes` while alive.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        struct rlimit small = old_;
        small.rlim_cur = bytes;
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    struct rlimit old_ {};
    void (*previous_)(int) = nullptr;
};

// A register that cannot be written: before a message, the message does not go; after it, the letter stays
// "in invio" on disk. Either way the run stops and says why.
TEST_F(SendRunTest, AnUnwritableRegisterStopsTheRun) {
    addLetter(Channel::Pec, "rossi@pec.example.it");
    addLetter(Channel::Pec, "bianchi@pec.example.it");
    writeRegister();
    const std::string onDisk = test::readFile(fsPath(reg.file));
    {
        FileSizeLimit limit(onDisk.size());
        EXPECT_EQ(send().outcome, SendOutcome::RegisterFailed);
    }
    EXPECT_TRUE(mailer.calls.empty());
    EXPECT_EQ(test::readFile(fsPath(reg.file)), onDisk);
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_NE(op.messages[0].text.find(W("la lettera non è stata inviata")), std::string::npos);

    test::SendFixture f;
    test::FakeTimer clock;
    ScriptedMailer m(clock);
    f.addLetter(Channel::Pec, "rossi@pec.example.it");
    f.addLetter(Channel::Pec, "bianchi@pec.example.it");
    f.writeRegister();
    std::unique_ptr<FileSizeLimit> limit;
    m.during = [&](const MailMessage&) { limit = std::make_unique<FileSizeLimit>(1); };
    EXPECT_EQ(sendLetters(f.ctx, f.request(), m, clock).outcome, SendOutcome::RegisterFailed);
    limit.reset();
    EXPECT_EQ(m.calls.size(), 1u);
    EXPECT_EQ(f.readBack().rows[0].state, DeliveryState::Sending);
    EXPECT_EQ(f.readBack().rows[1].state, DeliveryState::ToSend);
}
#endif

} // namespace
} // namespace tuk
