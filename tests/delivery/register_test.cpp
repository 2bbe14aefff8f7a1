/*
 * Tests how the delivery register is written to a semicolon-separated CSV and read back row for
 * row. It also covers the exact state words, line-by-line reports of malformed files, failed
 * writes that leave no partial or temporary file, planning rows from a composed run and an address
 * book, where the register file sits, and which rows may be marked for resend. hostileRegister
 * builds the shared input, one row per DeliveryState with fields that need CSV quoting. filesIn
 * lists a folder so tests can check that no stray file is left behind.
 */
#include "common/cp1252.h"
#include "common/fs_name.h"
#include "compose/run_frame.h"
#include "delivery/address_book.h"
#include "delivery/register.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace tuk {
namespace {

namespace fs = std::filesystem;

// Every state change in hostileRegister is stamped with this moment, so written times are
// predictable: it appears as "05/03/2026 14:25:01" in the CSV.
const DateTime kNow{2026, 3, 5, 14, 25, 1, 0};

std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(fromFsPath(e.path().filename()));
    // Sorted so the result can be compared with an expected vector whatever order the directory
    // iterator yields.
    std::sort(names.begin(), names.end());
    return names;
}

// Rows in every state, with names and details that a CSV must quote.
Register hostileRegister(const std::string& file) {
    Register reg{file, {}};
    const DeliveryState states[] = {
        DeliveryState::ToSend,       DeliveryState::Sending,   DeliveryState::Sent,
        DeliveryState::Accepted,     DeliveryState::Delivered, DeliveryState::NotAccepted,
        DeliveryState::NotDelivered, DeliveryState::Error,     DeliveryState::Paper};
    // states and names are parallel arrays indexed by i. Each name tests one CSV case: a separator
    // inside, quotes inside, accented letters, trailing spaces, an empty field, a lone quote and a
    // lone separator.
    const std::string names[] = {"ROSSI; BIANCHI",
                                 "\"LA BOTTEGA\" SRL",
                                 W("NICOLÒ CANTÙ"),
                                 "A;\"B\";C",
                                 "ROSSI MARIO    ",
                                 "",
                                 "\"",
                                 ";",
                                 W("ÀÉÌÒÙ àéìòù €")};
    for (size_t i = 0; i < std::size(states); ++i) {
        RegisterRow row;
        // Every file name holds a semicolon and accented letters, so the first column must be
        // quoted in every row.
        row.file = "DI_2026-03-05_142501_" + std::to_string(i) + W("_CANTÙ;1.pdf");
        row.code = "00012" + std::to_string(i);
        row.name = names[i];
        // The Paper state gets the Paper channel, odd i gets Email and even i gets Pec. For
        // example, i=0 is Pec, i=1 is Email and i=8 (Paper) is Paper.
        row.channel = states[i] == DeliveryState::Paper ? Channel::Paper
                      : i % 2                           ? Channel::Email
                                                        : Channel::Pec;
        // Paper rows keep an empty address.
        row.address = row.channel == Channel::Paper ? "" : "c" + std::to_string(i) + "@pec.example.it";
        // Row 0 has no Message-ID, as a letter still to send would have.
        row.messageId = i ? "<20260305142501.000.ab.cd@example.it>" : "";
        // Row 0 skips setState. For the others, the detail is empty when i is a multiple of 3 and
        // otherwise holds a separator, doubled-up quotes and a CR LF with a second line, which
        // only quoting keeps in one field. For example, i=1 gets the long detail and i=3 an empty
        // one.
        if (i) setState(row, states[i], kNow, i % 3 ? "250 2.0.0 Ok; queued as \"X\"\r\nsecond line" : "");
        // The state is forced after setState, so each row ends up in states[i] whatever setState
        // left there.
        row.state = states[i];
        // Only i=2 and i=6 get a letter date, so both filled and empty date columns go through the
        // round trip.
        row.date = i % 4 == 2 ? "01.12.23" : "";
        reg.rows.push_back(row);
    }
    return reg;
}

TEST(DeliveryRegister, ReadingBackGivesTheSameRows) {
    test::TempDir dir;
    const Register reg = hostileRegister(dir.folder() + W("DI_2026-03-05_142501_000000_invii.csv"));
    // ASSERT, because reading back means nothing if the write failed.
    ASSERT_TRUE(writeRegister(reg));
    const RegisterRead back = readRegister(reg.file);
    ASSERT_EQ(back.status, RegisterStatus::Read);
    EXPECT_TRUE(back.problems.empty());
    EXPECT_EQ(back.reg.file, reg.file);
    // Whole-row equality covers every field, including the detail with CR LF and quotes.
    EXPECT_EQ(back.reg.rows, reg.rows);

    // Windows-1252 with CR LF, quoted where needed, as a spreadsheet reads it.
    const std::string text = dir.read("DI_2026-03-05_142501_000000_invii.csv");
    // The header is everything up to the first CR LF: ten columns ending in data.
    EXPECT_EQ(text.substr(0, text.find("\r\n") + 2),
              "file;codice;nome;canale;indirizzo;message-id;stato;ora;dettaglio;data\r\n");
    EXPECT_NE(text.find(W(";NICOLÒ CANTÙ;PEC;")), std::string::npos) << text;
    // A field with quotes is wrapped in quotes with each inner quote doubled.
    EXPECT_NE(text.find(";\"\"\"LA BOTTEGA\"\" SRL\";EMAIL;c1@pec.example.it;"), std::string::npos) << text;
    // Row 0 shows an empty message-id and the state word, followed by empty time, detail and date
    // before the CR LF.
    EXPECT_NE(
        text.find(W("\"DI_2026-03-05_142501_0_CANTÙ;1.pdf\";000120;\"ROSSI; BIANCHI\";PEC;c0@pec.example.it;;"
                    "da inviare;;;\r\n")),
        std::string::npos)
        << text;
    // Row 1 is Sending with the long detail. Its CR LF stays inside the quoted field, so that line
    // break does not end the record.
    EXPECT_NE(
        text.find(";in invio;05/03/2026 14:25:01;\"250 2.0.0 Ok; queued as \"\"X\"\"\r\nsecond line\";\r\n"),
        std::string::npos)
        << text;
    EXPECT_EQ(text.find("\xC3"), std::string::npos) << "UTF-8 in the register";
    // Only the register itself remains; a temporary file left by the write would show up in this
    // listing.
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{W("DI_2026-03-05_142501_000000_invii.csv")});
}

TEST(DeliveryRegister, StateWordsAreExact) {
    const std::pair<DeliveryState, const char*> words[] = {{DeliveryState::ToSend, "da inviare"},
                                                           {DeliveryState::Sending, "in invio"},
                                                           {DeliveryState::Sent, "inviato"},
                                                           {DeliveryState::Accepted, "accettato"},
                                                           {DeliveryState::Delivered, "consegnato"},
                                                           {DeliveryState::NotAccepted, "non accettato"},
                                                           {DeliveryState::NotDelivered, "mancata consegna"},
                                                           {DeliveryState::Error, "errore"},
                                                           {DeliveryState::Paper, "carta"}};
    for (const auto& [state, word] : words) {
        EXPECT_STREQ(stateWord(state), word);
        DeliveryState parsed = DeliveryState::Error;
        EXPECT_TRUE(parseState(word, parsed));
        EXPECT_EQ(parsed, state) << word;
    }
    DeliveryState parsed;
    // parseState matches words exactly: a capital letter or a leading space is refused.
    EXPECT_FALSE(parseState("Inviato", parsed));
    EXPECT_FALSE(parseState(" inviato", parsed));
}

// A register that is not what writeRegister makes is reported line by line, never taken in part silently.
TEST(DeliveryRegister, AMalformedRegisterIsReported) {
    test::TempDir dir;
    // Nine columns, without data; a register written now has ten.
    const std::string header = "file;codice;nome;canale;indirizzo;message-id;stato;ora;dettaglio\r\n";
    const std::string good = "a.pdf;1;ROSSI;PEC;r@pec.it;;da inviare;;\r\n";
    struct Case {
        std::string text;
        size_t goodRows;
        std::vector<std::string> problems; // after "file, riga "
    } cases[] = {
        {"",
         0,
         {"1: intestazione non valida (attesa: "
          "file;codice;nome;canale;indirizzo;message-id;stato;ora;dettaglio;data)"}},
        {"file;codice\r\n" + good,
         1,
         {"1: intestazione non valida (attesa: "
          "file;codice;nome;canale;indirizzo;message-id;stato;ora;dettaglio;data)"}},
        {header + good + "b.pdf;2;BIANCHI;PEC;b@pec.it;;spedito;;\r\n" + good,
         2,
         {"3: stato non valido \"spedito\""}},
        {header + "b.pdf;2;BIANCHI;PEC;b@pec.it;;inviato;\r\n", 0, {"2: 8 campi invece di 9"}},
        {header + "b.pdf;2;BIANCHI;FAX;b@pec.it;;inviato;;\r\n", 0, {"2: canale non valido \"FAX\""}},
        {header + "b.pdf;2;BIANCHI;pec;b@pec.it;;inviato;;\r\n", 0, {"2: canale non valido \"pec\""}},
        {header + "b.pdf;2;BIANCHI;PEC;b@pec.it;;inviato;32/01/2026 10:00:00;\r\n",
         0,
         {"2: ora non valida \"32/01/2026 10:00:00\""}},
        {header + "b.pdf;2;BIANCHI;PEC;b@pec.it;;inviato;05/03/2026 24:00:00;\r\n",
         0,
         {"2: ora non valida \"05/03/2026 24:00:00\""}},
        {header + good + "\"b.pdf;2;BIANCHI;PEC;b@pec.it;;inviato;;\r\n", 1, {"3: virgolette non chiuse"}},
    };
    for (const Case& c : cases) {
        // Every case rewrites the same file, so all expected problems carry the same path prefix.
        const std::string file = dir.write("r_invii.csv", c.text);
        const RegisterRead r = readRegister(file);
        EXPECT_EQ(r.status, RegisterStatus::Malformed) << c.text;
        EXPECT_EQ(r.reg.rows.size(), c.goodRows) << c.text;
        std::vector<std::string> expected;
        for (const std::string& p : c.problems)
            expected.push_back(file + ", riga " + p);
        EXPECT_EQ(r.problems, expected) << c.text;
    }

    // A register of an earlier version, without the letters' dates, is read whole.
    const RegisterRead old = readRegister(dir.write("old_invii.csv", header + good));
    EXPECT_EQ(old.status, RegisterStatus::Read);
    ASSERT_EQ(old.reg.rows.size(), 1u);
    EXPECT_EQ(old.reg.rows[0].address, "r@pec.it");
    EXPECT_EQ(old.reg.rows[0].date, "");

    // A missing file, a path that is a folder and a header-only file give three outcomes: Missing;
    // Unreadable with one problem; and Read with no rows.
    EXPECT_EQ(readRegister(dir.folder() + "missing_invii.csv").status, RegisterStatus::Missing);
    fs::create_directories(dir.path() / "folder_invii.csv");
    const RegisterRead folder = readRegister(dir.folder() + "folder_invii.csv");
    EXPECT_EQ(folder.status, RegisterStatus::Unreadable);
    EXPECT_EQ(folder.problems,
              std::vector<std::string>{dir.folder() +
                                       "folder_invii.csv: impossibile leggere il registro degli invii"});
    const RegisterRead empty = readRegister(dir.write("empty_invii.csv", header));
    EXPECT_EQ(empty.status, RegisterStatus::Read);
    EXPECT_TRUE(empty.reg.rows.empty());
}

#ifndef _WIN32
// Makes a folder refuse new files for the length of a test: permission bits for a user, the immutable
// attribute for root.
class ClosedFolder {
public:
    // Permission bits do not stop root, so root uses chattr +i instead. ok_ stays false if chattr
    // fails, and the test is then skipped.
    explicit ClosedFolder(const fs::path& folder) : folder_(folder) {
        if (::geteuid() == 0) {
            immutable_ = std::system(("chattr +i '" + folder.string() + "' 2>/dev/null").c_str()) == 0;
            ok_ = immutable_;
        } else {
            // Owner read and search only: the folder can be listed, but no file can be created in
            // it.
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
            ok_ = true;
        }
    }
    // Reopens the folder so that TempDir can clear it afterwards; immutable_ selects which undo
    // applies.
    ~ClosedFolder() {
        if (immutable_)
            (void)std::system(("chattr -i '" + folder_.string() + "'").c_str());
        else
            fs::permissions(folder_, fs::perms::owner_all);
    }
    bool ok() const { return ok_; }

private:
    fs::path folder_;
    bool immutable_ = false, ok_ = false;
};

// A failed write leaves the register as it was (or absent) and no temporary file: never a part of one.
TEST(DeliveryRegister, AFailedWriteKeepsTheLastWholeRegister) {
    struct Case {
        const char* what;
        bool existed;      // a register was there before
        bool closedFolder; // else: the file-size limit cuts the write
    } cases[] = {
        {"a new register cut by the file-size limit", false, false},
        {"a rewrite cut by the file-size limit", true, false},
        {"a new register in a folder that takes no file", false, true},
        {"a rewrite in a folder that takes no file", true, true},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const std::string file = dir.folder() + "DI_2026-03-05_142501_000000_invii.csv";
        Register before = hostileRegister(file);
        // before keeps just two rows, a register far smaller than 4096 bytes, so its own write
        // succeeds.
        before.rows.resize(2);
        if (c.existed) {
            ASSERT_TRUE(writeRegister(before));
        }
        // The earlier register's exact bytes, to compare after the failed rewrite.
        const std::string old = c.existed ? dir.read("DI_2026-03-05_142501_000000_invii.csv") : "";

        Register after = hostileRegister(file);
        // after ends with 209 rows (9 plus 200 copies of row 1), far over the 4096-byte limit used
        // below.
        for (int i = 0; i < 200; ++i)
            after.rows.push_back(after.rows[1]);
        bool written = true;
        if (c.closedFolder) {
            // The folder is reopened when closed goes out of scope, before the checks below list
            // or read it.
            ClosedFolder closed(dir.path());
            if (!closed.ok()) GTEST_SKIP() << "cannot close a folder here";
            written = writeRegister(after);
        } else {
            struct rlimit old {};
            getrlimit(RLIMIT_FSIZE, &old);
            struct rlimit small = old;
            small.rlim_cur = 4096;
            // SIGXFSZ is ignored so that writing past RLIMIT_FSIZE returns an error instead of
            // killing the process. Both the limit and the handler are restored right after the one
            // call.
            auto previous = std::signal(SIGXFSZ, SIG_IGN);
            setrlimit(RLIMIT_FSIZE, &small);
            written = writeRegister(after);
            setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, previous);
        }
        EXPECT_FALSE(written) << c.what;
        if (c.existed) {
            // Exactly one file: the old register is untouched and no temporary copy is left next
            // to it.
            EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"DI_2026-03-05_142501_000000_invii.csv"})
                << c.what;
            EXPECT_EQ(dir.read("DI_2026-03-05_142501_000000_invii.csv"), old) << c.what;
            EXPECT_EQ(readRegister(file).reg.rows, before.rows) << c.what;
        } else {
            EXPECT_TRUE(filesIn(dir.path()).empty()) << c.what;
        }
    }
}
#endif

TEST(DeliveryRegister, ThePlanGivesEachLetterItsChannelFromTheBook) {
    test::TempDir dir;
    const std::string folder = dir.folder();
    RunResult run;
    run.outcome = RunOutcome::Done;
    run.folder = folder;
    run.csvFile = folder + "NE_2026-03-05_142501_000000.csv";
    // Codes 000123 and 000456 match the book entries 123 and 456, so the lookup ignores the
    // leading zeros. 000789 has no entry and becomes paper, and entry 999 matches no letter. Only
    // the first letter carries a date.
    run.letters = {
        {1, "000123", "ROSSI MARIO", folder + "NE_2026-03-05_142501_ROSSI-MARI_000123.pdf", 2, 0,
         "05/03/2026"},
        {2, "000456", W("NICOLÒ; & C."), folder + "NE_2026-03-05_142501_NICOL-_-C-_000456.pdf", 1, 0},
        {4, "000789", "VERDI", folder + "NE_2026-03-05_142501_VERDI-----_000789.pdf", 1, 0},
    };
    AddressBook book;
    book.set("123", {Channel::Pec, "rossi@pec.it"});
    book.set("456", {Channel::Email, "nicolo@example.it"});
    book.set("999", {Channel::Pec, "altro@pec.it"});

    const Register reg = planDelivery(run, book);
    // The register name is the run CSV's name with _invii before the extension.
    EXPECT_EQ(reg.file, folder + "NE_2026-03-05_142501_000000_invii.csv");
    // Rows keep only the file name, without the folder that the run's letter paths include.
    const std::vector<RegisterRow> expected = {
        {"NE_2026-03-05_142501_ROSSI-MARI_000123.pdf", "000123", "ROSSI MARIO", Channel::Pec, "rossi@pec.it",
         "", DeliveryState::ToSend, "", "", "05/03/2026"},
        {"NE_2026-03-05_142501_NICOL-_-C-_000456.pdf", "000456", W("NICOLÒ; & C."), Channel::Email,
         "nicolo@example.it", "", DeliveryState::ToSend, "", ""},
        {"NE_2026-03-05_142501_VERDI-----_000789.pdf", "000789", "VERDI", Channel::Paper, "", "",
         DeliveryState::Paper, "", ""},
    };
    EXPECT_EQ(reg.rows, expected);
    EXPECT_FALSE(fs::exists(fsPath(reg.file))); // a plan writes nothing

    // The round trip through disk keeps the planned rows, including the name that holds a
    // semicolon.
    ASSERT_TRUE(writeRegister(reg));
    EXPECT_EQ(readRegister(reg.file).reg.rows, expected);

    // A plan made with a book that lacked the codes takes the mended book's routes.
    Register early = planDelivery(run, AddressBook{});
    for (const RegisterRow& row : early.rows)
        EXPECT_EQ(row.state, DeliveryState::Paper) << row.file;
    routeRows(early, book);
    EXPECT_EQ(early.rows, expected);
}

TEST(DeliveryRegister, TheRegisterSitsBesideTheRunsCsv) {
    // An empty CSV path gives an empty register path.
    const std::pair<const char*, const char*> cases[] = {
        {"/out/DI_2026-03-05_142501_000000.csv", "/out/DI_2026-03-05_142501_000000_invii.csv"},
        {"/out/DI_2026-03-05_142501_000000_2.csv", "/out/DI_2026-03-05_142501_000000_2_invii.csv"},
        {"", ""},
    };
    for (const auto& [csv, reg] : cases) {
        RunResult run;
        run.csvFile = csv;
        EXPECT_EQ(registerFileFor(run), reg) << csv;
    }
}

// A letter found "in invio" after a crash is uncertain: listed, kept as it is, resent only when the operator
// says so.
TEST(DeliveryRegister, ALetterLeftInSendingIsUncertainAndResentOnlyByChoice) {
    test::TempDir dir;
    Register reg = hostileRegister(dir.folder() + "DI_2026-03-05_142501_000000_invii.csv");
    // Row 3 (Accepted in hostileRegister) becomes Sending, so rows 1 and 3 are the uncertain ones.
    reg.rows[3].state = DeliveryState::Sending;
    ASSERT_TRUE(writeRegister(reg)); // then the process dies
    RegisterRead back = readRegister(reg.file);
    ASSERT_EQ(back.status, RegisterStatus::Read);
    EXPECT_EQ(uncertainRows(back.reg), (std::vector<size_t>{1, 3}));

    const DateTime later{2026, 3, 6, 9, 0, 0, 0};
    for (size_t i = 0; i < back.reg.rows.size(); ++i) {
        RegisterRow row = back.reg.rows[i];
        const RegisterRow before = row;
        // Only Sending, Error, NotAccepted and NotDelivered rows may be resent. Any other row must
        // come back unchanged, with markForResend returning false.
        const bool resend = row.state == DeliveryState::Sending || row.state == DeliveryState::Error ||
                            row.state == DeliveryState::NotAccepted ||
                            row.state == DeliveryState::NotDelivered;
        EXPECT_EQ(markForResend(row, later), resend) << stateWord(before.state);
        if (!resend) {
            EXPECT_EQ(row, before);
            continue;
        }
        EXPECT_EQ(row.state, DeliveryState::ToSend);
        EXPECT_EQ(row.messageId, "");
        // The time comes from later, formatted as dd/mm/yyyy hh:mm:ss.
        EXPECT_EQ(row.time, "06/03/2026 09:00:00");
        // rfind(..., 0) == 0 checks that the detail starts with the operator's choice, the
        // previous state and the old Message-ID.
        EXPECT_EQ(row.detail.rfind(std::string("reinvio scelto dall'operatore; prima: ") +
                                       stateWord(before.state) + ", message-id " + before.messageId,
                                   0),
                  0u)
            << row.detail;
        EXPECT_EQ(row.address, before.address);
    }
    // Row 8 is the Paper row, whose address is empty.
    RegisterRow paper = back.reg.rows[8];
    paper.state = DeliveryState::Error;
    EXPECT_FALSE(markForResend(paper, later)); // paper has no address to send to
}

} // namespace
} // namespace tuk
