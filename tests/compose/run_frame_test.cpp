/*
 * Drives runPerDocument with a composer that draws one line per letter into a temporary "out"
 * folder. The tests check file names, the CSV and run log, status texts, phases, problems and the
 * outcomes of missing pictures, absent folders, size limits, stops and archiving. Four tests run
 * once with one job and once with four, to show the order of messages and files does not depend on
 * parallel drawing. The last tests cover letterJobs and nameTag.
 */
#include "common/cp1252.h"
#include "common/fs_name.h"
#include "compose/run_frame.h"
#include "config/context.h"
#include "config/layouts.h"
#include "config/options.h"
#include "config/work_paths.h"
#include "pdf/writer.h"
#include "spool/model.h"
#include "support/fake_operator.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace tuk {
namespace {

namespace fs = std::filesystem;

// A composer that writes one line of text per document: enough to see what the frame does.
class OneLineComposer : public PerDocumentComposer {
public:
    // folder is what outputFolder reports, pictures is what requiredPictures reports, and name and
    // code are captured by each gather.
    std::string folder;
    std::vector<RequiredPicture> pictures;
    std::string name, code;

    std::string kindCode() const override { return "DI"; }
    std::string docTitle() const override { return "test"; }
    std::string outputFolder() const override { return folder; }
    bool logsKindLine() const override { return true; }
    std::vector<RequiredPicture> requiredPictures() const override { return pictures; }
    // Reports every row after the marker up to the end marker to scanned. It reads the name and
    // code from the two rows after the marker, which is where addDocument puts them. The index
    // returned is the end marker's, or the last row when no end is found.
    size_t gather(const Model& m, size_t start, const std::function<void(size_t)>& scanned) override {
        size_t i = start + 1;
        while (i < m.rowCount() && !isDocumentEnd(m.rowText(i)))
            scanned(i++);
        name = std::string(m.rowText(start + 1));
        code = std::string(m.rowText(start + 2));
        return std::min(i, m.rowCount() - 1);
    }
    std::string nameTagSource() const override { return name; }
    std::string codeSource() const override { return code; }
    // Returns a copy carrying every field, including teller and bigPages.
    std::unique_ptr<PerDocumentComposer> another() const override {
        return std::make_unique<OneLineComposer>(*this);
    }
    Operator* teller = nullptr; // when set, each letter tells the operator its name while it is drawn
    int bigPages = 0;           // pages more for a letter named "BIG"
    // A letter named "BIG" first gets bigPages extra pages with one line each; every letter then
    // gets one page with its name.
    void draw(pdf::pdfWRITER& w) override {
        if (teller) tell(*teller, "lettera " + name, "ERRORE!", Icon::Error);
        for (int i = 0; name == "BIG" && i < bigPages; ++i) {
            w.BeginPage();
            w.setFONT("Arial", 12, 0, 0);
            w.DrawText(20, 20, "riga " + std::to_string(i), 1);
        }
        w.BeginPage();
        w.setFONT("Arial", 12, 0, 0);
        w.DrawText(20, 20, name, 1);
        w.EndPage();
    }
};

struct RunFrameTest : ::testing::Test {
    test::TempDir dir;
    test::FakeOperator op;
    FixedClock clock{DateTime{2026, 3, 5, 14, 25, 1, 0}};
    Context ctx{dir.folder(), op, clock};
    Model model;
    OneLineComposer composer;

    // openFOLDER is set so that a completed run reports openFolder as true.
    void SetUp() override {
        fs::create_directories(dir.path() / "out");
        composer.folder = dir.folder() + "out" + kSep;
        ctx.openFOLDER = true;
    }
    // Each document takes four rows: marker with its number, name, code, end marker. So document k
    // (counting from 0) starts at row 4k. The recipient row is what the CSV writes, joined by ";"
    // with CRLF line ends.
    void addDocument(const std::string& name, const std::string& code, uint32_t number) {
        model.addRow(RowCode::DocNumber, newDocMarker(), number);
        model.addRow(RowCode::dest, name);
        model.addRow(RowCode::cod, code);
        model.addRow(RowCode::None, endDocMarker());
        model.recipients.push_back({code, name, "", "", "", "", "1", " ", std::to_string(number)});
    }
    std::string out(const std::string& file) const { return dir.folder() + "out" + kSep + file; }
};

// The file name joins the kind, the clock's stamp, the ten-character name tag and the code. A
// numeric code is zero-padded to six digits (12345 becomes 012345), and "CODE" is kept as is. The
// log's PDF entry names the last file written.
TEST_F(RunFrameTest, NamesFilesAfterStemNameTagAndCodeAndWritesCsvAndLog) {
    addDocument("ROSSI MARIO SRL", "12345", 1);
    addDocument("A.B/C", "CODE", 2);
    RunResult r = runPerDocument(ctx, model, composer, composer.outputFolder());
    ASSERT_EQ(r.outcome, RunOutcome::Done);
    EXPECT_TRUE(op.browseCalls.empty()); // the kind's folder exists and the run may take it unasked
    EXPECT_EQ(r.pdfFiles, (std::vector<std::string>{out("DI_2026-03-05_142501_ROSSI-MARI_012345.pdf"),
                                                    out("DI_2026-03-05_142501_A-B-C-----_CODE.pdf")}));
    EXPECT_EQ(dir.read("out/DI_2026-03-05_142501_000000.csv"),
              "12345;ROSSI MARIO SRL;;;;;1; ;1\r\nCODE;A.B/C;;;;;1; ;2\r\n");
    EXPECT_EQ(dir.read("out/DI_2026-03-05_142501_000000.log"),
              "NESSUN ERRORE\r\nPDF [" + r.pdfFiles[1] + "]\r\nCSV [" + r.csvFile + "]\r\n");
    EXPECT_EQ(op.activity.size(), 2u);
    EXPECT_NE(op.activity[0].find("    pdfSTAMPA [" + out("") + "][DI]"), std::string::npos);
    EXPECT_NE(op.activity[1].find("][DI_2026-03-05_142501]"), std::string::npos);
    const std::string& done = r.statusText;
    // The status text starts with the count and ends with the rate in parentheses; slot 2 holds
    // the count alone.
    EXPECT_EQ(done.rfind("lavoro terminato - 2 PDF in ", 0), 0u) << done;
    EXPECT_EQ(done.substr(done.size() - 9), " pdf/sec)");
    EXPECT_EQ(op.status[1], done);
    EXPECT_EQ(op.status[2], "2");
    EXPECT_TRUE(r.openFolder);
    EXPECT_EQ(r.archive, ArchiveResult::NotAsked);
    // The busy panel while the letters are drawn, then the window is the operator's again.
    EXPECT_EQ(op.phases, (std::vector<Phase>{Phase::Letters, Phase::Working, Phase::Idle}));
}

// With every tick cleared no PDF is made, yet the CSV and log are written. The recipient whose
// last field is empty does not appear in the CSV.
TEST_F(RunFrameTest, SelectionWithNothingTickedMakesNoPdfButStillTheCsvAndLog) {
    addDocument("BIANCHI", "1", 1);
    model.recipients.push_back({"x", "no doc column", "", "", "", "", "", "", ""});
    for (size_t i = 0; i < model.rowCount(); ++i)
        model.setRowTicked(i, false);
    RunResult r = runPerDocument(ctx, model, composer, composer.outputFolder());
    ASSERT_EQ(r.outcome, RunOutcome::Done);
    EXPECT_EQ(r.pdfCount, 0);
    EXPECT_EQ(dir.read("out/DI_2026-03-05_142501_000000.csv"), "1;BIANCHI;;;;;1; ;1\r\n");
    // The first 23 characters are the no-error line followed by an empty PDF entry.
    EXPECT_EQ(dir.read("out/DI_2026-03-05_142501_000000.log").substr(0, 23), "NESSUN ERRORE\r\nPDF []\r\n");
    EXPECT_EQ(op.status[1].rfind("lavoro terminato - 0 PDF in ", 0), 0u);

    ctx.vSEL = false; // every document, whatever its tick
    EXPECT_EQ(runPerDocument(ctx, model, composer, composer.outputFolder()).pdfCount, 1);
}

// Same name and code would give the same file name, yet both files exist under different names.
TEST_F(RunFrameTest, DocumentsMappingToOneNameGetDistinctFiles) {
    addDocument("BIANCHI", "7", 1);
    addDocument("BIANCHI", "7", 2);
    RunResult r = runPerDocument(ctx, model, composer, composer.outputFolder());
    ASSERT_EQ(r.pdfFiles.size(), 2u);
    EXPECT_NE(r.pdfFiles[0], r.pdfFiles[1]);
    for (const auto& f : r.pdfFiles)
        EXPECT_TRUE(fs::exists(fsPath(f))) << f;
}

// An empty folder cancels without asking the operator to browse and writes nothing.
TEST_F(RunFrameTest, NoFolderChosenEndsTheRunWithNothingWritten) {
    addDocument("VERDI", "1", 1);
    EXPECT_EQ(runPerDocument(ctx, model, composer, "").outcome, RunOutcome::Cancelled);
    EXPECT_TRUE(op.browseCalls.empty());
    EXPECT_EQ(op.status[1], "generazione PDF");
    EXPECT_TRUE(fs::is_empty(dir.path() / "out"));
    // A folder given without its separator gets one.
    EXPECT_EQ(runPerDocument(ctx, model, composer, dir.folder() + "out").folder, out(""));
}

// A missing picture ends the run before anything is written. The problem's text is the picture's
// message, a blank line and the bracketed path, and the activity log names the path.
TEST_F(RunFrameTest, AMissingPictureEndsTheApplicationBeforeAnyFile) {
    addDocument("VERDI", "1", 1);
    composer.pictures = {{dir.folder() + "none.jpg", W("Manca l'immagine dell'header (1)!")}};
    const RunResult r = runPerDocument(ctx, model, composer, composer.outputFolder());
    EXPECT_EQ(r.outcome, RunOutcome::Ended);
    EXPECT_TRUE(op.messages.empty()); // the presenter shows the run's problems
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(r.problems[0].kind, ProblemKind::MissingFile);
    EXPECT_EQ(r.problems[0].title, "ATTENZIONE");
    EXPECT_EQ(r.problems[0].text,
              W("Manca l'immagine dell'header (1)!\r\n\r\n[") + dir.folder() + "none.jpg]");
    EXPECT_NE(op.activity.back().find("    pdfSTAMPA mancano le immagini [" + dir.folder() + "none.jpg]"),
              std::string::npos);
    EXPECT_TRUE(fs::is_empty(dir.path() / "out"));
}

// A folder that does not exist fails the run with a Folder problem that names the folder with its
// added separator. The spool file stays in place although fBAK is set.
TEST_F(RunFrameTest, AnUnwritableFolderIsReportedNotCalledDoneAndNotArchived) {
    addDocument("VERDI", "1", 1);
    ctx.fBAK = true;
    ctx.lblSrcPATH = dir.folder();
    ctx.lblSrcFILE = dir.write("DI1.txt", "spool").substr(dir.folder().size());
    RunResult r = runPerDocument(ctx, model, composer, dir.folder() + "vanished"); // a folder that is gone
    EXPECT_EQ(r.outcome, RunOutcome::Failed);
    ASSERT_EQ(r.problems.size(), 1u);
    // The folder is named, not a file in it.
    EXPECT_EQ(r.problems[0].kind, ProblemKind::Folder);
    EXPECT_EQ(r.problems[0].title, "Il percorso non esiste");
    EXPECT_NE(r.problems[0].text.find("[" + dir.folder() + "vanished/]"), std::string::npos);
    EXPECT_EQ(r.problems[0].text.find(".pdf"), std::string::npos);
    EXPECT_EQ(r.statusText, "lavoro interrotto: la cartella non esiste");
    EXPECT_EQ(op.status[1], r.statusText);
    EXPECT_TRUE(fs::exists(dir.path() / "DI1.txt"));
    EXPECT_FALSE(r.openFolder);
}

// The names in `folder` that the run wrote, temporary files included.
std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The stale temporary carries a process number that does not run, so it is removed, while
// "other.tmp" stays. While a letter is drawn, the folder holds only its temporary and "other.tmp";
// after sorting the temporary comes first because "." sorts before letters.
TEST_F(RunFrameTest, ALetterHasNoFinalNameUntilItIsCompleteAndStaleTemporariesGo) {
    addDocument("VERDI", "1", 1);
    // What a killed run left: ours (a process that no longer runs) goes, anything else stays.
    dir.write("out/.~tuk-999999999-1f.tmp", "half a letter");
    dir.write("out/other.tmp", "not ours");
    std::vector<std::string> duringDraw;
    struct Watching : OneLineComposer {
        std::function<void()> onDraw;
        void draw(pdf::pdfWRITER& w) override {
            OneLineComposer::draw(w);
            onDraw();
        }
    } watching;
    watching.folder = composer.folder;
    watching.onDraw = [&] { duringDraw = entriesOf(dir.path() / "out"); };
    RunResult r = runPerDocument(ctx, model, watching, watching.outputFolder());
    ASSERT_EQ(r.outcome, RunOutcome::Done);
    ASSERT_EQ(duringDraw.size(), 2u);
    EXPECT_EQ(duringDraw[0].rfind(".~tuk-", 0), 0u) << duringDraw[0]; // only the temporary file
    EXPECT_EQ(duringDraw[1], "other.tmp");
    EXPECT_EQ(entriesOf(dir.path() / "out"),
              (std::vector<std::string>{"DI_2026-03-05_142501_000000.csv", "DI_2026-03-05_142501_000000.log",
                                        "DI_2026-03-05_142501_VERDI-----_000001.pdf", "other.tmp"}));
}

// With SIGXFSZ ignored, a write past the 8000-byte limit fails instead of killing the process.
// Growing adds 40 × letters pages, so letters get 0, 40 and 80 extra pages. Only the first fits,
// and documents 2 and 3 become LetterFailed problems. The limit and handler are restored before
// any assertion.
TEST_F(RunFrameTest, AFullDiskLeavesNoBrokenFileUnderAFinalNameAndTheRunLogNamesTheLettersNotWritten) {
    for (uint32_t n = 1; n <= 3; ++n)
        addDocument("VERDI", std::to_string(n), n);
    // Files may grow to 8000 bytes only: the first letter fits, the second does not.
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = 8000;
    // The old handler is kept so it can be put back after the run.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct Growing : OneLineComposer {
        int letters = 0;
        void draw(pdf::pdfWRITER& w) override {
            OneLineComposer::draw(w);
            for (int i = 0; i < 40 * letters; ++i) {
                w.BeginPage();
                w.setFONT("Arial", 12, 0, 0);
                w.DrawText(20, 20 + i, "riga " + std::to_string(i), 1);
            }
            ++letters;
        }
    } growing;
    growing.folder = composer.folder;
    setrlimit(RLIMIT_FSIZE, &small);
    RunResult r = runPerDocument(ctx, model, growing, growing.outputFolder());
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(r.outcome, RunOutcome::Failed);
    EXPECT_EQ(entriesOf(dir.path() / "out"),
              (std::vector<std::string>{"DI_2026-03-05_142501_000000.csv", "DI_2026-03-05_142501_000000.log",
                                        "DI_2026-03-05_142501_VERDI-----_000001.pdf"}));
    ASSERT_EQ(r.problems.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(r.problems[i].kind, ProblemKind::LetterFailed);
        EXPECT_EQ(r.problems[i].document, i + 2);
        EXPECT_EQ(r.problems[i].title, "ERRORE!");
    }
    const std::string log = test::readFile(dir.path() / "out" / "DI_2026-03-05_142501_000000.log");
    // The log begins with the count of letters not written and lists only the file that was
    // written. Each missing letter gets its own "NON SCRITTO" line.
    EXPECT_EQ(log.rfind("ERRORE - 2 PDF non scritti\r\nPDF [" +
                            out("DI_2026-03-05_142501_VERDI-----_000001.pdf") + "]\r\n",
                        0),
              0u)
        << log;
    for (const char* code : {"000002", "000003"})
        EXPECT_NE(log.find("NON SCRITTO [" +
                           out(std::string("DI_2026-03-05_142501_VERDI-----_") + code + ".pdf") + "] "),
                  std::string::npos)
            << log;
    EXPECT_EQ(r.statusText.rfind("lavoro terminato con errori - 1 PDF in ", 0), 0u) << r.statusText;
    EXPECT_TRUE(r.statusText.ends_with(" - 2 PDF non scritti")) << r.statusText;
}

// The second run in the same clock second adds "_2" to its CSV, log and PDF names, so the first
// run's files survive unchanged.
TEST_F(RunFrameTest, TwoRunsInOneSecondKeepBothCsvAndLogFiles) {
    addDocument("VERDI", "1", 1);
    const RunResult first = runPerDocument(ctx, model, composer, composer.outputFolder());
    model.recipients[0].name = "ALTRO";
    const RunResult second = runPerDocument(ctx, model, composer, composer.outputFolder());
    ASSERT_EQ(second.outcome, RunOutcome::Done);
    EXPECT_EQ(first.csvFile, out("DI_2026-03-05_142501_000000.csv"));
    EXPECT_EQ(second.csvFile, out("DI_2026-03-05_142501_000000_2.csv"));
    EXPECT_EQ(second.logFile, out("DI_2026-03-05_142501_000000_2.log"));
    EXPECT_EQ(second.pdfFiles,
              (std::vector<std::string>{out("DI_2026-03-05_142501_VERDI-----_000001_2.pdf")}));
    EXPECT_TRUE(fs::exists(fsPath(first.pdfFiles.at(0))));
    EXPECT_EQ(dir.read("out/DI_2026-03-05_142501_000000.csv"), "1;VERDI;;;;;1; ;1\r\n");
    EXPECT_EQ(dir.read("out/DI_2026-03-05_142501_000000_2.csv"), "1;ALTRO;;;;;1; ;1\r\n");
    EXPECT_NE(dir.read("out/DI_2026-03-05_142501_000000_2.log").find("CSV [" + second.csvFile + "]"),
              std::string::npos);
}

// A 300-digit code and a long accented code are shortened so each file name fits in 255 bytes. The
// start of the code is kept, and the next document is named as usual.
TEST_F(RunFrameTest, ACodeTooLongForAFileNameIsShortenedAndTheRunGoesOn) {
    const std::string longCode(300, '7'),
        longAccented = W(std::string(200, 'x') + "èèèèèèèèèèèèèèèèèèèèèèèèèèèèèè");
    addDocument("VERDI", longCode, 1);
    addDocument("ROSSI", longAccented, 2);
    addDocument("BIANCHI", "3", 3);
    RunResult r = runPerDocument(ctx, model, composer, composer.outputFolder());
    ASSERT_EQ(r.outcome, RunOutcome::Done);
    ASSERT_EQ(r.pdfFiles.size(), 3u);
    for (const std::string& f : r.pdfFiles) {
        EXPECT_TRUE(fs::exists(fsPath(f))) << f;
        EXPECT_LE(fsPath(f).filename().native().size(), 255u) << f;
    }
    EXPECT_NE(r.pdfFiles[0].find("_VERDI-----_777"), std::string::npos);
    EXPECT_NE(r.pdfFiles[1].find(W("_ROSSI-----_xxx")), std::string::npos);
    EXPECT_EQ(r.pdfFiles[2], out("DI_2026-03-05_142501_BIANCHI---_000003.pdf"));
}

// An absent source makes archiving report MissingSource, and its failure is appended to the status
// text; a present one is archived and leaves the text ending with the rate.
TEST_F(RunFrameTest, AFailedArchiveIsShownAfterTheRunsText) {
    addDocument("VERDI", "1", 1);
    ctx.fBAK = true;
    ctx.lblSrcPATH = dir.folder();
    ctx.lblSrcFILE = "gone.txt"; // another run archived it already
    RunResult r = runPerDocument(ctx, model, composer, composer.outputFolder());
    EXPECT_EQ(r.outcome, RunOutcome::Done);
    EXPECT_TRUE(r.archiveFailed);
    EXPECT_EQ(r.archive, ArchiveResult::MissingSource);
    const std::string& text = r.statusText;
    EXPECT_EQ(text.rfind("lavoro terminato - 1 PDF in ", 0), 0u) << text;
    EXPECT_TRUE(text.ends_with(" pdf/sec) - archiviazione non riuscita")) << text;

    ctx.lblSrcFILE = dir.write("DI1.txt", "spool").substr(dir.folder().size());
    r = runPerDocument(ctx, model, composer, composer.outputFolder());
    EXPECT_FALSE(r.archiveFailed);
    EXPECT_EQ(r.archive, ArchiveResult::Archived);
    EXPECT_TRUE(r.statusText.ends_with(" pdf/sec)")) << r.statusText;
}

// resize_file makes (64 << 20) + 1 = 67108865 bytes without using disk space, one byte over the
// limit. The refusal quotes that exact byte count.
TEST_F(RunFrameTest, APictureOverTheLimitIsRefusedNamingItsSize) {
    addDocument("VERDI", "1", 1);
    const std::string big = dir.write("huge.jpg", "");
    fs::resize_file(fsPath(big), (64u << 20) + 1); // sparse: no disk space used
    composer.pictures = {{big, W("Manca l'immagine dell'header (1)!")}};
    const RunResult r = runPerDocument(ctx, model, composer, composer.outputFolder());
    EXPECT_EQ(r.outcome, RunOutcome::Ended);
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(r.problems[0].title, "ATTENZIONE");
    EXPECT_EQ(r.problems[0].text.rfind(W("Manca l'immagine dell'header (1)!"), 0), 0u);
    EXPECT_NE(r.problems[0].text.find("[" + big + "]"), std::string::npos);
    EXPECT_NE(r.problems[0].text.find("67108865 byte"), std::string::npos);
}

// A stop keeps the letters already written but writes no CSV and no run log. It leaves the spool
// file unarchived, does not open the folder and returns the operator to Idle.
TEST_F(RunFrameTest, AStoppedRunKeepsItsLettersAndWritesNothingMore) {
    for (uint32_t n = 1; n <= 3; ++n)
        addDocument("VERDI " + std::to_string(n), std::to_string(n), n);
    ctx.fBAK = true;
    ctx.lblSrcPATH = dir.folder();
    ctx.lblSrcFILE = dir.write("DI1.txt", "spool").substr(dir.folder().size());
    op.stopAfterChecks = 1; // the stop comes while the second letter is made
    RunResult r = runPerDocument(ctx, model, composer, composer.outputFolder());
    EXPECT_EQ(r.outcome, RunOutcome::Stopped);
    ASSERT_EQ(r.pdfFiles.size(), 2u);
    for (const auto& f : r.pdfFiles)
        EXPECT_TRUE(fs::exists(fsPath(f))) << f;
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path() / "out"))
        ++files;
    EXPECT_EQ(files, 2u); // no CSV, no run log
    EXPECT_EQ(r.statusText.rfind("lavoro interrotto - 2 PDF in ", 0), 0u) << r.statusText;
    EXPECT_NE(op.activity.back().find("lavoro interrotto"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir.path() / "DI1.txt")); // not archived
    EXPECT_FALSE(r.openFolder);
    EXPECT_EQ(op.phase, Phase::Idle);
}

// fromFsPath gives names in the same form as pdfFiles, so the two lists compare directly.
std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(fromFsPath(e.path()));
    std::sort(names.begin(), names.end());
    return names;
}

// The parameter is the job count passed as runPerDocument's last argument.
struct RunFrameJobs : RunFrameTest, ::testing::WithParamInterface<int> {};

// Twelve documents of four rows each put the second document's marker at row 4; only that marker
// is unticked. Each letter tells its name while drawn, and the messages come back as LetterData
// problems in document order. letters lists the eleven made, each with its document number, name,
// file, one page and six-digit code.
TEST_P(RunFrameJobs, MessagesOfTheLettersArriveInDocumentOrderAndEachLetterIsListed) {
    for (uint32_t n = 1; n <= 12; ++n)
        addDocument("VERDI " + std::to_string(n), std::to_string(n), n);
    model.setRowTicked(4, false); // the second document is left out
    for (size_t i = 0; i < model.rowCount(); ++i)
        if (i != 4 && isDocumentStart(model.rowText(i))) model.setRowTicked(i, true);
    ctx.vSEL = true;
    composer.teller = &op;
    const RunResult r = runPerDocument(ctx, model, composer, composer.outputFolder(), GetParam());
    ASSERT_EQ(r.outcome, RunOutcome::Done);
    EXPECT_TRUE(op.messages.empty()); // told in the result, for the presenter to show
    std::vector<std::string> told, expected;
    for (const Problem& p : r.problems) {
        told.push_back(p.text);
        EXPECT_EQ(p.kind, ProblemKind::LetterData);
    }
    ASSERT_EQ(r.letters.size(), 11u);
    for (uint32_t n = 1; n <= 12; ++n) {
        if (n == 2) continue;
        expected.push_back("lettera VERDI " + std::to_string(n));
        const LetterEntry& e = r.letters[expected.size() - 1];
        EXPECT_EQ(e.document, n);
        EXPECT_EQ(e.name, "VERDI " + std::to_string(n));
        EXPECT_EQ(e.file, r.pdfFiles[expected.size() - 1]);
        EXPECT_EQ(e.pages, 1);
    }
    EXPECT_EQ(told, expected);
    EXPECT_EQ(r.letters[0].code, "000001");
    EXPECT_EQ(r.letters[10].code, "000012");
    EXPECT_EQ(r.pdfCount, 11);
}

// With stopAfterChecks at 4, five letters are made whatever the job count. The folder then holds
// exactly those five PDFs, with no leftover temporary.
TEST_P(RunFrameJobs, AStopKeepsExactlyTheLettersMadeAndNoPartialFile) {
    for (uint32_t n = 1; n <= 20; ++n)
        addDocument("VERDI " + std::to_string(n), std::to_string(n), n);
    op.stopAfterChecks = 4; // the fifth check stops: five letters
    const RunResult r = runPerDocument(ctx, model, composer, composer.outputFolder(), GetParam());
    ASSERT_EQ(r.outcome, RunOutcome::Stopped);
    ASSERT_EQ(r.pdfFiles.size(), 5u);
    ASSERT_EQ(r.letters.size(), 5u);
    EXPECT_EQ(r.pdfCount, 5);
    EXPECT_EQ(r.pdfFiles.back(), out("DI_2026-03-05_142501_VERDI-5---_000005.pdf"));
    std::vector<std::string> made = r.pdfFiles;
    std::sort(made.begin(), made.end());
    EXPECT_EQ(filesIn(dir.path() / "out"), made); // no CSV, no run log, no temporary file
    EXPECT_EQ(op.status[1].rfind("lavoro interrotto - 5 PDF in ", 0), 0u) << op.status[1];
}

// "BIG" draws 400 extra pages and exceeds the 20000-byte limit, while the other four fit. Every
// document has number 1, so problem.document being 2 shows it counts the position among documents.
TEST_P(RunFrameJobs, ALetterThatCannotBeWrittenFailsTheRunWhileTheOthersAreMade) {
    for (const char* name : {"PRIMO", "BIG", "TERZO", "QUARTO", "QUINTO"})
        addDocument(name, "1", 1);
    composer.bigPages = 400;
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = 20000;
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const RunResult r = runPerDocument(ctx, model, composer, composer.outputFolder(), GetParam());
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    ASSERT_EQ(r.outcome, RunOutcome::Failed);
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(r.problems[0].title, "ERRORE!");
    EXPECT_EQ(r.problems[0].document, 2u);
    EXPECT_NE(r.problems[0].text.find("[" + out("DI_2026-03-05_142501_BIG-------_000001.pdf") + "]"),
              std::string::npos)
        << r.problems[0].text;
    EXPECT_EQ(op.status[1].rfind("lavoro terminato con errori - 4 PDF in ", 0), 0u) << op.status[1];
    EXPECT_TRUE(op.status[1].ends_with(" - 1 PDF non scritto")) << op.status[1];
    ASSERT_EQ(r.pdfFiles.size(), 4u);
    EXPECT_EQ(r.pdfFiles[0], out("DI_2026-03-05_142501_PRIMO-----_000001.pdf"));
    std::vector<std::string> made = r.pdfFiles;
    made.push_back(out("DI_2026-03-05_142501_000000.csv"));
    made.push_back(out("DI_2026-03-05_142501_000000.log"));
    std::sort(made.begin(), made.end());
    EXPECT_EQ(filesIn(dir.path() / "out"), made); // no broken file, no temporary file
    EXPECT_EQ(static_cast<size_t>(r.pdfCount), r.pdfFiles.size());
    EXPECT_EQ(r.letters.size(), r.pdfFiles.size());
}

INSTANTIATE_TEST_SUITE_P(OneAndFourThreads, RunFrameJobs, ::testing::Values(1, 4));

// Before the options are defined the result is 0. Negative values give 0, and 500 is capped at 64.
TEST(LetterJobs, TheMainOptionsSayHowManyLettersAreDrawnAtOnce) {
    test::FakeOperator op;
    FixedClock clock{DateTime{2026, 3, 5, 14, 25, 1, 0}};
    Context ctx{"/", op, clock};
    EXPECT_EQ(letterJobs(ctx), 0); // options never read: one per core
    defineMainOptions(ctx.options);
    for (auto [value, jobs] : {std::pair{0.f, 0}, {1.f, 1}, {3.f, 3}, {-2.f, 0}, {500.f, 64}}) {
        ctx.options.at("pdfJOBS").number = value;
        EXPECT_EQ(letterJobs(ctx), jobs) << value;
    }
}

// A tag is ten characters: each non-letter, non-digit becomes "-", a short name is padded with "-"
// and a long one is cut. For example, "ROSSI MARIO SRL" gives "ROSSI-MARI", and an empty name
// gives ten dashes.
TEST(NameTag, ReplacesPadsAndCuts) {
    struct Case {
        const char* name;
        const char* tag;
    } cases[] = {{"ROSSI MARIO SRL", "ROSSI-MARI"}, {"BIANCHI", "BIANCHI---"},
                 {"ABCDEFGHIJ", "ABCDEFGHIJ"},      {"A.B/C", "A-B-C-----"},
                 {"O'NEIL \"X\"|\\", "O-NEIL--X-"}, {"", "----------"}};
    for (const Case& c : cases)
        EXPECT_EQ(nameTag(c.name), c.tag) << c.name;
}

} // namespace
} // namespace tuk
