// A load through the scripted operator: what the operator sees, what the model holds, what it is told.

#include "common/fs_name.h"
#include "common/platform.h"
#include "config/context.h"
#include "config/layouts.h"
#include "config/work_paths.h"
#include "reader_fixture.h"
#include "service/kinds.h"
#include "service/load.h"
#include "spool/dump.h"
#include "spool/line_reader.h"
#include "tests/support/fake_operator.h"
#include "tests/support/temp_dir.h"
#include "tools/spoolgen/spoolgen.h"

#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tuk::test {
namespace {

// Fixture: each test gets a fresh temporary folder, a scripted operator that records status
// panels, progress, messages, phases and activity, a clock fixed at kToday, and an empty model.
// Members are initialised in declaration order, so dir, op and clock exist before ctx's
// constructor receives them.
class Load : public ::testing::Test {
protected:
    Load() : ctx(dir.folder(), op, clock) {
        // Work paths and the Diffide layout are defined and then reset from the context's settings
        // environment, so the context holds their values before any test loads.
        defineWorkPaths(ctx.paths);
        ctx.paths.reset(ctx.settingsEnv());
        defineLayout(LayoutKind::Diffide, ctx.diffide);
        ctx.diffide.reset(ctx.settingsEnv());
    }

    // Writes `name` from `bytes`; returns its full name.
    std::string offer(const std::string& name, const std::string& bytes) { return dir.write(name, bytes); }

    // The false field marks a load from `full`, unlike NewNotice, which passes true with no file.
    // The callback lets a test count composition runs or inspect the model at the moment of
    // composing.
    LoadResult loadFile(SpoolKind kind, const std::string& full, std::function<void()> compose = {}) {
        return load(ctx, model, {kind, full, false, std::move(compose)});
    }

    TempDir dir;
    FakeOperator op;
    FixedClock clock{kToday};
    Context ctx;
    Model model;
};

// An NE load with its file supplied: no open dialog, one composition, a caption naming the file,
// and panel 2 holding the document count of the two-document fixture.
TEST_F(Load, NegoziazioniLoadShowsCaptionPanelsAndMode) {
    std::string full = offer("NE_test.txt", readFixture("ne_two_docs.txt"));
    int composed = 0;
    LoadResult r = loadFile(SpoolKind::NE, full, [&] { ++composed; });
    EXPECT_EQ(r.status, LoadStatus::Loaded);
    EXPECT_FALSE(r.showTree);
    EXPECT_TRUE(r.notices.empty());
    EXPECT_EQ(composed, 1);
    EXPECT_TRUE(op.openCalls.empty()); // the file comes with the request
    EXPECT_STREQ(kindRow(SpoolKind::NE).openTitle,
                 "Scegli il file dello spool delle NEGOZIAZIONI da utilizzare");
    EXPECT_EQ(openFilter(ctx, kindRow(SpoolKind::NE)),
              "Spool ASCII NEGOZIAZIONE(txt)|NE*.txt|Tutti i files|*.*|");
    // The caption is the base caption plus the bracketed file name, and loadCaption gives the same
    // text without loading.
    EXPECT_EQ(r.caption, ctx.baseCaption() + " [NE_test.txt]");
    EXPECT_EQ(r.caption, loadCaption(ctx, {SpoolKind::NE, full, false, {}}));
    EXPECT_EQ(op.status[1], "spool caricato");
    EXPECT_EQ(op.status[2], "2");
    EXPECT_EQ(op.status[3], "20");
    EXPECT_EQ(op.status[7], "NEGOZIAZIONI");
    // NE reports mode 8, while the new PR notice reports 16.
    EXPECT_EQ(r.mode, 8);
    EXPECT_EQ(r.commands, "NE");
    EXPECT_EQ(ctx.lblSrcFILE, "NE_test.txt");
    // dir.folder() ends with kSep, so lblSrcPATH holds the folder without its trailing separator.
    EXPECT_EQ(ctx.lblSrcPATH + kSep, dir.folder());
    bool logged = false;
    // ends_with ignores whatever leading part the activity line carries before the message.
    for (const std::string& line : op.activity)
        logged |= line.ends_with("    spoolLoadNE: carico da [" + full + "]");
    EXPECT_TRUE(logged);
    // Exactly one Working phase and then Idle: nothing is left in Working.
    EXPECT_EQ(op.phases, (std::vector<Phase>{Phase::Working, Phase::Idle}));
}

// For DI, the tree is shown and the caption carries no file name. The callback records the node
// count when composing, and it already equals the final 28, so composition follows the complete
// tree.
TEST_F(Load, DiffideBuildsTheTreeComposesThenEnables) {
    const std::string full = offer("DI_test.txt", readFixture("di_three_docs.txt"));
    size_t nodesWhenComposed = 0;
    LoadResult r = loadFile(SpoolKind::DI, full, [&] { nodesWhenComposed = model.nodeCount(); });
    EXPECT_EQ(r.status, LoadStatus::Loaded);
    EXPECT_TRUE(r.showTree);
    EXPECT_TRUE(kindRow(SpoolKind::DI).showsTree); // its open dialog takes several files; the first loads
    EXPECT_EQ(r.caption, ctx.baseCaption());
    EXPECT_EQ(nodesWhenComposed, 28u); // composed once the tree is built
    EXPECT_EQ(r.commands, "DI");
    EXPECT_EQ(op.status[8], "1/3");
    EXPECT_EQ(op.status[3], "51");
    EXPECT_EQ(model.rowText(5), "Borgolungo Verde, 09.05.23");
    EXPECT_EQ(model.nodeCount(), 28u);
}

// Panel 2 gets a count every 256 lines plus once at the end. With L lines that is L/256+1
// non-empty texts; for example, 1000 lines give 3 in-loop updates and the final one, 4 in all. The
// progress bar's maximum is the line count, and it ends full.
TEST_F(Load, ProgressEvery256Lines) {
    std::string bytes = spoolgen::generate(spoolgen::Layout::NE, {.seed = 3, .documents = 60});
    loadFile(SpoolKind::NE, offer("NE.txt", bytes));
    std::vector<std::pair<int, std::string>> documents;
    // Empty texts written to panel 2 are left out of the count.
    for (const auto& [panel, text] : op.statusHistory)
        if (panel == 2 && !text.empty()) documents.push_back({panel, text});
    size_t lines = std::count(bytes.begin(), bytes.end(), '\n');
    EXPECT_EQ(documents.size(), lines / 256 + 1); // every 256 lines, and the final count
    EXPECT_EQ(op.status[2], "60");
    EXPECT_EQ(op.progressMax, static_cast<int>(lines));
    EXPECT_EQ(op.progressValue, op.progressMax);
}

// A table of the wrong width ends with status Ended and no composition. The single notice is
// returned to the caller, not shown through op.messages.
TEST_F(Load, WrongTableWidthEndsTheApplication) {
    int composed = 0;
    LoadResult r =
        loadFile(SpoolKind::PS_ASC, offer("ps.asc", readFixture("asc_bad_table.txt")), [&] { ++composed; });
    EXPECT_EQ(r.status, LoadStatus::Ended); // the presenter ends the application once it has told
    EXPECT_EQ(composed, 0);
    ASSERT_EQ(r.notices.size(), 1u);
    EXPECT_EQ(r.notices.back().title, "doCOL1");
    EXPECT_EQ(r.notices.back().text, "Numero di colonne della tabella errato!");
    EXPECT_TRUE(op.messages.empty());
    EXPECT_EQ(openFilter(ctx, kindRow(SpoolKind::PS_ASC)),
              "Spool ASCII PROMEMORIA (PS ASC)|ps*.asc|Tutti i files|*.*|");
}

// Three files without documents: an empty DI, a few non-text bytes offered as SA, and a PR fixture
// offered as NE. Each still loads, with zero documents, no composition, no commands and one
// notice.
TEST_F(Load, AFileWithoutDocumentsIsToldAndNeitherEnabledNorComposed) {
    struct Case {
        const char* name;
        std::string bytes;
        SpoolKind kind;
    } cases[] = {{"DI_empty.txt", "", SpoolKind::DI},
                 {"solleciti9.spl",
                  std::string("\x7f"
                              "ELF\x02\x01\x00\x00\xff\xfe",
                              10) +
                      "\r\n",
                  SpoolKind::SA},
                 {"NE_other.txt", readFixture("pr_two_docs.txt"), SpoolKind::NE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        op.messages.clear();
        const std::string full = offer(c.name, c.bytes);
        int composed = 0;
        LoadResult r = loadFile(c.kind, full, [&] { ++composed; });
        EXPECT_EQ(r.status, LoadStatus::Loaded);
        EXPECT_EQ(r.documents, 0);
        EXPECT_EQ(composed, 0);
        EXPECT_EQ(r.commands, "");
        ASSERT_EQ(r.notices.size(), 1u);
        EXPECT_EQ(r.notices[0].text, "Nessun documento trovato nel file:\r\n\r\n[" + full + "]");
        EXPECT_EQ(r.notices[0].title, "Spool senza documenti");
        EXPECT_EQ(op.status[1], "nessun documento");
        EXPECT_EQ(op.phase, Phase::Idle);
    }
}

// A missing file is Unreadable with an error notice, and the model stays empty. The callback fails
// the test if composition is reached.
TEST_F(Load, MissingFileStopsWithoutHarm) {
    const std::string full = dir.folder() + "non_esiste.txt";
    LoadResult r = loadFile(SpoolKind::NE, full, [] { FAIL(); });
    EXPECT_EQ(r.status, LoadStatus::Unreadable);
    EXPECT_EQ(model.rowCount(), 0u);
    ASSERT_EQ(r.notices.size(), 1u);
    EXPECT_EQ(r.notices[0].title, "Il file non esiste");
    EXPECT_EQ(r.notices[0].text, "NumeroRighe: [" + full + "]");
    EXPECT_EQ(r.notices[0].icon, Icon::Error);
}

TEST_F(Load, APipeIsRefusedWithoutWaiting) {
#ifdef _WIN32
    GTEST_SKIP() << "named pipes (mkfifo) and alarm() are POSIX only";
#else
    const std::string fifo = dir.folder() + "NE_pipe.txt";
    // Opening a FIFO for reading blocks until a writer opens it, so the load must refuse it
    // without opening it that way.
    ASSERT_EQ(mkfifo(fsPath(fifo).c_str(), 0600), 0);
    alarm(20); // a load that waits for a writer ends the test program instead of hanging it
    LoadResult r = loadFile(SpoolKind::NE, fifo, [] { FAIL(); });
    // Cancels the pending alarm once the load has returned, so it cannot fire later in the test
    // program.
    alarm(0);
    EXPECT_EQ(r.status, LoadStatus::Unreadable);
    ASSERT_EQ(r.notices.size(), 1u);
    EXPECT_EQ(r.notices[0].title, "Errore di lettura");
    EXPECT_NE(r.notices[0].text.find("[" + fifo + "]"), std::string::npos);
    EXPECT_EQ(model.rowCount(), 0u);
#endif
}

// Shortens the spool to nothing at the first progress step of the load: the host rewriting the file.
class TruncatingOperator : public FakeOperator {
public:
    std::string file;
    bool done = false;
    // Each update is recorded by the base class first. At the first step with a value above zero,
    // the file is cut to zero bytes. `done` stays false if the resize fails, so a later step tries
    // again.
    void showProgress(int minimum, int maximum, int value) override {
        FakeOperator::showProgress(minimum, maximum, value);
        if (value > 0 && !done) {
            std::error_code ec;
            std::filesystem::resize_file(fsPath(file), 0, ec);
            done = !ec;
        }
    }
};

// Three hundred PS documents make the load report progress before the end. The context is built on
// `host` because the fixture's ctx is bound to `op`. The seeded "old" recipient shows that a
// failed load leaves the model's recipients empty instead of stale.
TEST_F(Load, ASpoolShortenedWhileItLoadsIsAReadErrorNotACrash) {
    TruncatingOperator host;
    Context c(dir.folder(), host, clock);
    defineWorkPaths(c.paths);
    c.paths.reset(c.settingsEnv());
    host.file = dir.write("sollecitips1.spl",
                          spoolgen::generate(spoolgen::Layout::PS, {.seed = 3, .documents = 300}));
    model.recipients.emplace_back().id = "old";
    LoadResult r = load(c, model, {SpoolKind::PS, host.file, false, [] { FAIL(); }});
    // Guards the test's premise: the file really was cut during the load.
    ASSERT_TRUE(host.done);
    EXPECT_EQ(r.status, LoadStatus::Unreadable);
    ASSERT_EQ(r.notices.size(), 1u);
    EXPECT_EQ(r.notices[0].title, "Errore di lettura");
    EXPECT_NE(r.notices[0].text.find("[" + host.file + "]"), std::string::npos);
    EXPECT_EQ(model.rowCount(), 0u);
    EXPECT_TRUE(model.recipients.empty());
}

// A writer thread rewrites the spool in two flushed halves, so a load may meet an empty, partial
// or whole file. Each of 60 loads into a fresh model must end either Loaded or Unreadable with a
// read-error notice and no rows. The unreadable count depends on timing, so it is recorded rather
// than asserted.
TEST_F(Load, ASpoolRewrittenWhileItLoadsNeverCrashes) {
    const std::string bytes = spoolgen::generate(spoolgen::Layout::PS, {.seed = 3, .documents = 400});
    const std::string full = offer("sollecitips1.spl", bytes);
    std::atomic<bool> stop{false};
    std::thread host([&] {
        // The host truncates the file and writes it again, over and over.
        while (!stop) {
            std::FILE* f = platform::openFile(full, "wb");
            if (!f) continue;
            std::fwrite(bytes.data(), 1, bytes.size() / 3, f);
            std::fflush(f);
            std::fwrite(bytes.data() + bytes.size() / 3, 1, bytes.size() - bytes.size() / 3, f);
            std::fclose(f);
        }
    });
    int unreadable = 0;
    for (int load = 0; load < 60; ++load) {
        Model m;
        LoadResult r = tuk::load(ctx, m, {SpoolKind::PS, full, false, {}});
        // An Unreadable result without a notice falls to the else branch and fails the Loaded
        // expectation there.
        if (r.status == LoadStatus::Unreadable && !r.notices.empty()) {
            ++unreadable;
            EXPECT_EQ(r.notices.back().title, "Errore di lettura");
            EXPECT_EQ(m.rowCount(), 0u);
        } else {
            EXPECT_EQ(r.status, LoadStatus::Loaded);
        }
    }
    stop = true;
    host.join();
    RecordProperty("unreadable", unreadable);
}

TEST_F(Load, OverlongLinesAreCutAndLogged) {
    std::string bytes = readFixture("ps_one_doc.txt");
    const size_t second = bytes.find('\n') + 1;
    bytes.insert(second, std::string(200000, 'A') + "\r\n");
    const std::string full = offer("sollecitips1.spl", bytes);
    EXPECT_EQ(loadFile(SpoolKind::PS, full).status, LoadStatus::Loaded);
    for (size_t i = 0; i < model.rowCount(); ++i)
        EXPECT_LE(model.rowText(i).size(), kMaxLineBytes) << i;
    int logged = 0;
    for (const std::string& line : op.activity)
        logged += line.ends_with("    spoolLoadPS: riga 2 tagliata a 65536 caratteri [" + full + "]");
    EXPECT_EQ(logged, 1);
}

TEST_F(Load, AFileNameThatIsNotUtf8Opens) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows file names are UTF-16: no name holds undecoded bytes";
#endif
    // The name as a folder written by another system holds it: Latin-1 bytes, not UTF-8.
    const std::filesystem::path raw = dir.path() / "NE_citt\xE0.txt";
    { std::ofstream(raw, std::ios::binary) << readFixture("ne_two_docs.txt"); }
    std::string chosen;
    // The name is taken back from the directory listing through fromFsPath, as a browser would
    // return it, instead of being built from the literal.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path() == raw) chosen = fromFsPath(e.path());
    ASSERT_FALSE(chosen.empty());
    LoadResult r = loadFile(SpoolKind::NE, chosen);
    EXPECT_EQ(r.status, LoadStatus::Loaded);
    EXPECT_TRUE(r.notices.empty()) << r.notices.front().title;
    EXPECT_EQ(op.status[2], "2");
}

// A new PR notice with no file (third field true): 21 rows, the caption "[nuovo]", the source
// folder set to appPATH, and mode 16.
TEST_F(Load, NewNotice) {
    int composed = 0;
    LoadResult r = load(ctx, model, {SpoolKind::PR, {}, true, [&] { ++composed; }});
    EXPECT_EQ(composed, 1);
    EXPECT_EQ(r.status, LoadStatus::Loaded);
    EXPECT_EQ(model.rowCount(), 21u);
    EXPECT_EQ(r.caption, ctx.baseCaption() + " [nuovo]");
    EXPECT_EQ(op.status[1], "spool caricato");
    EXPECT_EQ(op.status[3], "21");
    EXPECT_EQ(ctx.lblSrcFILE, "nuovo");
    EXPECT_EQ(ctx.lblSrcPATH, ctx.appPATH);
    EXPECT_EQ(r.mode, 16);
    EXPECT_EQ(r.commands, "PR");
}

// The dump holds the rows, the recipients, STATUS lines for panels 1, 2, 3 and 8 in the order
// passed, and MODE last; panel 8 is empty after an NE load.
TEST_F(Load, DumpCarriesStatusAndMode) {
    const LoadResult r = loadFile(SpoolKind::NE, offer("NE_test.txt", readFixture("ne_two_docs.txt")));
    std::string dump = dumpText(model, {{op.status[1], op.status[2], op.status[3], op.status[8]}, r.mode});
    EXPECT_NE(dump.find("ROW\t1\t1\t00001\t* NEW DOC "), std::string::npos);
    EXPECT_NE(dump.find("REC\t2\t001234\tBIANCHI SNC\t\tPIAZZA DUOMO 3\t"), std::string::npos);
    EXPECT_TRUE(
        dump.ends_with("STATUS\t1\tspool caricato\nSTATUS\t2\t2\nSTATUS\t3\t20\nSTATUS\t8\t\nMODE\t8\n"));
}

} // namespace
} // namespace tuk::test
