// tuk-spoolbatch --send: a DIFFIDE run composed and sent to a loopback submission server as the address
// book says, the register and the summary it leaves, a resume of the run folder, and what stops it; then
// --receipts over the run folder with a loopback PEC mailbox.
#include "common/text.h"
#include "support/mail_server.h"
#include "support/pec_mailbox.h"
#include "support/temp_dir.h"
#include "tools/spoolgen/spoolgen.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sys/wait.h>

namespace tuk {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPassword = "Pw-segreta-7731";

struct Result {
    int exitCode = -1;
    std::string out, err;
};

struct BatchSend : ::testing::Test {
    test::TempDir dir;
    fs::path home = dir.path() / "prog", out = dir.path() / "lettere";
    std::string spool;
    std::vector<std::string> codes; // of the spool's letters, in the order of their codes

    static std::string quoted(const std::string& s) { return "'" + replaceAll(s, "'", "'\\''") + "'"; }

    // The shell command of the batch program with `args`, its output into <name>.out and <name>.err.
    std::string command(const std::string& args, const std::string& name = "std",
                        const std::string& env = std::string("TUK_SMTP_PASSWORD=") + kPassword) const {
        return "env -u XDG_DESKTOP_DIR -u TUK_SMTP_PASSWORD -u TUK_IMAP_PASSWORD HOME=" +
               quoted((dir.path() / "user").string()) + " " + env + " " + quoted(TUK_BATCH_EXE) + " --home " +
               quoted(home.string()) + " " + args + " >" + quoted((dir.path() / (name + ".out")).string()) +
               " 2>" + quoted((dir.path() / (name + ".err")).string());
    }
    // Runs a shell line; the exit status and the output of the command `name`.
    Result shell(const std::string& line, const std::string& name = "std") const {
        const int status = std::system(line.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::readFile(dir.path() / (name + ".out")),
                test::readFile(dir.path() / (name + ".err"))};
    }
    Result batch(const std::string& args,
                 const std::string& env = std::string("TUK_SMTP_PASSWORD=") + kPassword) {
        return shell(command(args, "std", env));
    }
    std::string composeArgs() const {
        return "--kind DI --all --date 02/03/2026 --spool " + quoted(spool) + " --out " +
               quoted(out.string());
    }

    // The program folder with the shipped files, [Invio] set for the server at `url`, and the address book.
    void SetUp() override {
        fs::create_directories(home);
        fs::create_directories(dir.path() / "user" / "Desktop");
        fs::copy(TUK_DATA_DIR, home, fs::copy_options::recursive);
        spool =
            dir.write("DI_gen.txt", spoolgen::generate(spoolgen::Layout::DI, {.seed = 7, .documents = 3}));
        // The codes, from the names of a first run's letters.
        const fs::path scratch = dir.path() / "scratch";
        const Result r =
            batch("--kind DI --all --spool " + quoted(spool) + " --out " + quoted(scratch.string()));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        for (const auto& e : fs::directory_iterator(scratch)) {
            const std::string name = e.path().filename().string();
            if (name.ends_with(".pdf"))
                codes.push_back(name.substr(name.rfind('_') + 1, name.size() - name.rfind('_') - 5));
        }
        std::sort(codes.begin(), codes.end());
        ASSERT_EQ(codes.size(), 3u);
        fs::remove_all(scratch);
    }

    // The loopback submission server's options: the test password, its messages in the scratch folder.
    test::MailServerOptions serverOptions() const {
        test::MailServerOptions o;
        o.folder = dir.path() / "server";
        o.password = kPassword;
        return o;
    }

    void setServer(const std::string& url, const std::string& imapUrl = "") {
        const fs::path ini = home / "Tuk_SpoolManager_BRIX.ini";
        std::string text = test::readFile(ini);
        const std::pair<std::string, std::string> keys[] = {
            {"smtpURL=", url},
            {"smtpUTENTE=", "crediti@brix.test"},
            {"mittente=", "Ufficio Crediti <crediti@brix.test>"},
            {"imapURL=", imapUrl},
            {"certificati=", test::testCertificates().ca.string()},
            {"certificatiPEC=", test::testCertificates().ca.string()},
            {"limiteMINUTO=", "0"},
        };
        for (const auto& [key, value] : keys) {
            const size_t at = text.find("\r\n" + key);
            ASSERT_NE(at, std::string::npos) << key;
            const size_t end = text.find("\r\n", at + 2);
            const std::string name = key.substr(0, key.find('=') + 1);
            text.replace(at + 2, end - at - 2, name + value);
        }
        std::ofstream(ini, std::ios::binary) << text;
        // PEC, e-mail, and the third customer missing: paper.
        std::ofstream(home / "Tuk_SpoolManager_Rubrica.csv", std::ios::binary)
            << "codice;pec;email;canale\r\n"
            << codes[0] << ";primo@pec.example.it;;\r\n"
            << codes[1] << ";;secondo@example.it;EMAIL\r\n";
    }

    fs::path registerFile() const {
        std::vector<fs::path> registers;
        for (const auto& e : fs::directory_iterator(out))
            if (e.path().filename().string().ends_with("_invii.csv")) registers.push_back(e.path());
        std::sort(registers.begin(), registers.end());
        return registers.empty() ? fs::path() : registers.front();
    }
    std::string letterFor(const std::string& code) const {
        for (const auto& e : fs::directory_iterator(out))
            if (e.path().filename().string().ends_with("_" + code + ".pdf")) return test::readFile(e.path());
        return {};
    }
};

#define ASSERT_RUNNING(server) ASSERT_TRUE((server).running()) << (server).error()

TEST_F(BatchSend, AComposedRunGoesOutByPecEmailAndPaperAndAResumeSendsNothingTwice) {
    test::MailServerOptions o = serverOptions();
    test::MailServer server(o);
    ASSERT_RUNNING(server);
    setServer(server.url());

    const Result sent = batch(composeArgs() + " --send");
    ASSERT_EQ(sent.exitCode, 0) << sent.err << sent.out;
    EXPECT_NE(sent.out.find("invio terminato - 2 inviati\n"), std::string::npos) << sent.out;
    EXPECT_TRUE(sent.out.ends_with("inviato: 2\ncarta: 1\n")) << sent.out;
    std::map<std::string, test::ReceivedMail> got;
    for (test::ReceivedMail& m : server.received())
        got[m.field("rcpt-to")] = std::move(m);
    ASSERT_EQ(got.size(), 2u);
    const test::ReceivedMail &pec = got["primo@pec.example.it"], &mail = got["secondo@example.it"];
    EXPECT_EQ(pec.field("x-tiporicevuta"), "breve");
    EXPECT_EQ(pec.attachment, letterFor(codes[0]));
    EXPECT_EQ(pec.field("subject"), "Diffida di pagamento - cliente " + codes[0]);
    // $$DATA$$ is the date the letter prints, which the register keeps for a later sending.
    const std::regex dated(R"(;primo@pec\.example\.it;[^\r\n]*;(\d\d\.\d\d\.\d\d)\r\n)");
    std::smatch date;
    const std::string registerText = test::readFile(registerFile());
    ASSERT_TRUE(std::regex_search(registerText, date, dated)) << registerText;
    EXPECT_NE(pec.body.find("del " + date[1].str()), std::string::npos) << pec.body;
    EXPECT_EQ(mail.count("x-tiporicevuta"), 0u);
    EXPECT_EQ(mail.attachment, letterFor(codes[1]));

    const std::string reg = test::readFile(registerFile());
    EXPECT_NE(reg.find(";PEC;primo@pec.example.it;" + pec.field("message-id") + ";inviato;"),
              std::string::npos)
        << reg;
    EXPECT_NE(reg.find(";EMAIL;secondo@example.it;" + mail.field("message-id") + ";inviato;"),
              std::string::npos)
        << reg;
    EXPECT_NE(reg.find(";CARTA;;;carta;"), std::string::npos) << reg;

    // The folder again: nothing left to send, nothing sent twice.
    const Result dry = batch("--send " + quoted(out.string()) + " --dry-run", "");
    EXPECT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_EQ(dry.out, "inviato: 2\ncarta: 1\n");
    const Result again = batch("--send " + quoted(out.string()));
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(server.received().size(), 2u);

    // A second run into the folder whose sending was refused: the folder's two registers are each sent.
    const Result refused = batch(composeArgs() + " --send", "TUK_SMTP_PASSWORD=sbagliata");
    EXPECT_EQ(refused.exitCode, 1);
    const Result both = batch("--send " + quoted(out.string()));
    EXPECT_EQ(both.exitCode, 0) << both.err;
    EXPECT_TRUE(both.out.ends_with("inviato: 4\ncarta: 2\n")) << both.out;
    EXPECT_EQ(server.received().size(), 4u);

    // No password in any file the program wrote: letters, CSV, register, logs, activity log.
    for (const fs::path& folder : {out, home})
        for (const auto& e : fs::recursive_directory_iterator(folder))
            EXPECT_EQ(test::readFile(e.path()).find(kPassword), std::string::npos) << e.path();
}

// --dry-run after a composition lists the letters the run would send and sends nothing; the run's register
// is written, so they can be sent later.
TEST_F(BatchSend, ADryRunListsTheLettersAndChangesNothing) {
    setServer("smtps://127.0.0.1:9");
    const Result r = batch(composeArgs() + " --send --dry-run", "");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::regex line(R"(DI_\S+_(\d+)\.pdf\t(PEC|EMAIL)\t(\S+)\n)");
    std::vector<std::string> listed;
    for (std::sregex_iterator it(r.out.begin(), r.out.end(), line), end; it != end; ++it)
        listed.push_back((*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{codes[0] + " PEC primo@pec.example.it",
                                                codes[1] + " EMAIL secondo@example.it"}))
        << r.out;
    EXPECT_TRUE(r.out.ends_with("da inviare: 2\ncarta: 1\n")) << r.out;
    ASSERT_FALSE(registerFile().empty());
    EXPECT_EQ(test::readFile(registerFile()).find(";inviato;"), std::string::npos);
}

// A run composed without --send leaves its register: a later process sends its letters; the book mended
// after a refusal and --again failed sends the refused letter to its new address; --print joins the paper
// letter into the print file.
TEST_F(BatchSend, ARunIsSentByALaterProcessAndAgainToAMendedAddress) {
    test::MailServerOptions o = serverOptions();
    o.refuse = "secondo@example.it";
    test::MailServer server(o);
    ASSERT_RUNNING(server);
    setServer(server.url());

    ASSERT_EQ(batch(composeArgs()).exitCode, 0);
    ASSERT_FALSE(registerFile().empty());
    EXPECT_TRUE(server.received().empty());
    const Result first = batch("--send " + quoted(out.string()));
    EXPECT_EQ(first.exitCode, 1);
    EXPECT_TRUE(first.out.ends_with("inviato: 1\nerrore: 1\ncarta: 1\n")) << first.out;

    std::ofstream(home / "Tuk_SpoolManager_Rubrica.csv", std::ios::binary)
        << "codice;pec;email;canale\r\n"
        << codes[0] << ";primo@pec.example.it;;\r\n"
        << codes[1] << ";;corretto@example.it;EMAIL\r\n";
    const Result again = batch("--send " + quoted(out.string()) + " --again failed");
    EXPECT_EQ(again.exitCode, 0) << again.err << again.out;
    EXPECT_NE(again.out.find("secondo@example.it -> corretto@example.it"), std::string::npos) << again.out;
    EXPECT_TRUE(again.out.ends_with("inviato: 2\ncarta: 1\n")) << again.out;
    ASSERT_EQ(server.received().size(), 2u);
    EXPECT_EQ(server.received()[1].field("rcpt-to"), "corretto@example.it");
    EXPECT_EQ(server.received()[1].attachment, letterFor(codes[1]));

    const Result print = batch("--print " + quoted(out.string()), "");
    EXPECT_EQ(print.exitCode, 0) << print.err;
    EXPECT_NE(print.out.find("_da_stampare.pdf: 1 lettere"), std::string::npos) << print.out;
}

// Two senders on one run folder at once: each recipient gets one message; the one that finds the register
// taken says who holds it and sends nothing. SIGTERM ends a sending after the current letter.
TEST_F(BatchSend, NeverTwiceWithTwoSendersAndATermSignalStopsAfterTheLetter) {
    test::MailServerOptions o = serverOptions();
    o.slowDataSeconds = 2;
    test::MailServer server(o);
    ASSERT_RUNNING(server);
    setServer(server.url());
    ASSERT_EQ(batch(composeArgs()).exitCode, 0);

    const std::string send = "--send " + quoted(out.string());
    const Result second =
        shell(command(send, "first") + " & sleep 0.7; " + command(send, "second") + "; rc=$?; wait; exit $rc",
              "second");
    EXPECT_EQ(server.received().size(), 2u);
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.err.find("Un altro invio sta lavorando su questo registro"), std::string::npos)
        << second.err;
    EXPECT_NE(second.err.find("processo "), std::string::npos) << second.err;
    const Result first = shell("true", "first");
    EXPECT_TRUE(first.out.ends_with("inviato: 2\ncarta: 1\n")) << first.out << first.err;

    // A new run, and SIGTERM while its first message waits for the server's answer.
    o.folder = dir.path() / "server2";
    o.slowDataSeconds = 3;
    test::MailServer slow(o);
    ASSERT_RUNNING(slow);
    setServer(slow.url());
    fs::remove_all(out);
    ASSERT_EQ(batch(composeArgs()).exitCode, 0);
    const Result term =
        shell(command(send, "term") + " & pid=$!; sleep 1; kill -TERM $pid; wait $pid", "term");
    EXPECT_EQ(term.exitCode, 1) << term.err;
    EXPECT_TRUE(term.out.ends_with("invio interrotto - 1 inviati\nda inviare: 1\ninviato: 1\ncarta: 1\n"))
        << term.out << term.err;
    EXPECT_EQ(slow.received().size(), 1u);
}

// What stops a sending: a password file others may read (before anything is composed), a wrong password
// (nothing marked sent), a refused recipient (its letter "errore", the other sent).
TEST_F(BatchSend, AFailedSendingEndsBadlyWithItsReason) {
    test::MailServerOptions o = serverOptions();
    o.refuse = "secondo@example.it";
    test::MailServer server(o);
    ASSERT_RUNNING(server);
    setServer(server.url());
    const fs::path pw = dir.path() / "pw";
    std::ofstream(pw) << "sbagliata\n";

    fs::permissions(pw, fs::perms::owner_read | fs::perms::group_read);
    const Result open = batch(composeArgs() + " --send --password-file " + quoted(pw.string()), "");
    EXPECT_EQ(open.exitCode, 1);
    EXPECT_NE(open.err.find("may be read by others (mode 0440)"), std::string::npos) << open.err;
    EXPECT_FALSE(fs::exists(out));

    fs::permissions(pw, fs::perms::owner_read);
    const Result wrong = batch(composeArgs() + " --send --password-file " + quoted(pw.string()), "");
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_NE(wrong.err.find("ERRORE!: Il server di posta ha rifiutato l'accesso"), std::string::npos)
        << wrong.err;
    EXPECT_TRUE(wrong.out.ends_with("da inviare: 2\ncarta: 1\n")) << wrong.out;
    EXPECT_TRUE(server.received().empty());

    const Result refused = batch("--send " + quoted(out.string()));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.out.ends_with("inviato: 1\nerrore: 1\ncarta: 1\n")) << refused.out;
    EXPECT_NE(test::readFile(registerFile()).find(";errore;"), std::string::npos);
    EXPECT_EQ(server.received().size(), 1u);
}

// --receipts over the folder of a sent run: the PEC letter's receipts from the mailbox (its password that of
// the submission server when TUK_IMAP_PASSWORD is not set), saved beside it; the exit says that a letter was
// not delivered. A wrong mailbox password changes nothing.
TEST_F(BatchSend, ReceiptsOfTheRunFolderAndAnExitThatSaysALetterWasNotDelivered) {
    test::MailServerOptions o = serverOptions();
    test::MailServer server(o);
    ASSERT_RUNNING(server);
    test::PecMailboxOptions m;
    m.folder = dir.path() / "casella";
    m.password = kPassword;
    test::PecMailbox box(m);
    ASSERT_RUNNING(box);
    setServer(server.url(), box.url());
    ASSERT_EQ(batch(composeArgs() + " --send").exitCode, 0);
    std::string pecMessage;
    for (size_t n = 0; n < server.received().size(); ++n)
        if (server.received()[n].field("rcpt-to") == "primo@pec.example.it")
            pecMessage = (o.folder / (std::to_string(n + 1) + ".eml")).string();
    ASSERT_TRUE(box.receive(pecMessage, {"accettazione", "errore-consegna"}, "5.1.1 - Casella inesistente"))
        << box.error();
    const std::string registerBefore = test::readFile(registerFile());

    const Result wrong = batch("--receipts " + quoted(out.string()),
                               std::string("TUK_IMAP_PASSWORD=sbagliata TUK_SMTP_PASSWORD=") + kPassword);
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_NE(wrong.err.find("ERRORE!: La casella PEC ha rifiutato l'accesso"), std::string::npos)
        << wrong.err;
    EXPECT_EQ(test::readFile(registerFile()), registerBefore);

    const Result read = batch("--receipts " + quoted(out.string()));
    EXPECT_EQ(read.exitCode, 1) << read.err;
    EXPECT_NE(read.out.find("ricevute lette - 2 nuove ricevute - 1 lettere aggiornate\n"), std::string::npos)
        << read.out;
    EXPECT_TRUE(read.out.ends_with("inviato: 1\nmancata consegna: 1\ncarta: 1\n")) << read.out;
    EXPECT_NE(test::readFile(registerFile()).find(";mancata consegna;"), std::string::npos);
    size_t receipts = 0;
    for (const auto& e : fs::directory_iterator(out))
        receipts += e.path().filename().string().ends_with("_" + codes[0] + ".accettazione.eml") ||
                    e.path().filename().string().ends_with("_" + codes[0] + ".mancata-consegna.eml");
    EXPECT_EQ(receipts, 2u);
    for (const fs::path& folder : {out, home})
        for (const auto& e : fs::recursive_directory_iterator(folder))
            EXPECT_EQ(test::readFile(e.path()).find(kPassword), std::string::npos) << e.path();
}

} // namespace
} // namespace tuk
