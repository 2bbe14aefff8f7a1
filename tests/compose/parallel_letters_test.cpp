// Letters of the per-document kinds drawn on one thread and on four: the same files under the same names
// with the same pages, the same CSV, run log, activity-log lines, status texts, notes and messages; a stop
// keeps exactly the letters made.

#include "common/fs_name.h"
#include "common/text.h"
#include "config/file_helpers.h"
#include "config/layouts.h"
#include "config/options.h"
#include "pdf_mask.h"
#include "pdf_probe.h"
#include "service/compose.h"
#include "service/kinds.h"
#include "spool/model.h"
#include "spool/readers.h"
#include "tools/spoolgen/spoolgen.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace tuk {
namespace {

namespace fs = std::filesystem;

// name becomes the instantiated test's name.
struct Case {
    SpoolKind kind;
    spoolgen::Layout layout;
    const char* name;
};

// Everything a run leaves, with its run folder written as "<out>/" and its timings blanked.
struct RunTrace {
    RunResult result;
    std::vector<std::string> files;          // names in the run folder
    std::vector<std::string> pdfs;           // masked, in the order of `files`' PDF files
    std::string csv, log;                    // as written
    std::vector<std::string> activity, told; // activity-log lines, messages (title: text)
    // status1 with its timings replaced; status2 as written.
    std::string status1, status2;
};

std::string readAll(const fs::path& p) {
    // Binary mode keeps the bytes unchanged, line ends included, for the comparisons.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each case reads 14 extreme documents of its kind once in SetUp; run then composes that same
// model into a new folder with a given number of jobs and collects a RunTrace.
class LettersOnEveryCore : public ::testing::TestWithParam<Case>, public test::LetterFolder {
protected:
    Model model;
    size_t damaged = 0; // invoice rows made unreadable

    void SetUp() override {
        for (const auto& entry : fs::directory_iterator(fs::path(TUK_DATA_DIR) / "__img")) {
            const fs::path to = dir.path() / "__img" / entry.path().filename();
            if (!fs::exists(to)) fs::copy_file(entry.path(), to);
        }
        fs::create_directory_symlink(fs::path(TUK_DATA_DIR) / "__font", dir.path() / "__font");
        for (const auto& entry : fs::directory_iterator(fs::path(TUK_DATA_DIR)))
            if (entry.path().extension() == ".ini")
                fs::copy_file(entry.path(), dir.path() / entry.path().filename());
        ASSERT_TRUE(readMainOptions(ctx) && readLayoutDIFFIDE(ctx) && readLayoutNEGOZIAZIONI(ctx) &&
                    readLayoutPREAVVISI(ctx));
        const Case c = GetParam();
        // Seed 7 fixes the data, so the one-job and four-job runs see the same documents.
        const std::string bytes = spoolgen::generate(c.layout, {.seed = 7, .documents = 14, .extreme = true});
        if (c.kind == SpoolKind::DI) {
            DiffideTexts texts;
            texts.txtC01 = ctx.diffide.text("txtC01");
            readDI(bytes, texts, model);
        } else if (c.kind == SpoolKind::NE) {
            readNE(bytes, model);
        } else {
            readPR(bytes, model);
        }
        // Every third invoice row cannot be split into its columns: "Matrice di dati errata" for each.
        const RowCode invoice = c.kind == SpoolKind::DI ? RowCode::difI01 : RowCode::dati;
        // Every document processed but the fourth.
        ctx.vSEL = true;
        size_t invoices = 0, document = 0;
        for (size_t i = 0; i < model.rowCount(); ++i) {
            // The document counter rises at each start row, and only the fourth document is
            // unticked.
            if (isDocumentStart(model.rowText(i))) model.setRowTicked(i, ++document != 4);
            // Invoice rows outside the fourth document are counted from zero, so the first,
            // fourth, seventh and so on are overwritten; empty rows are neither counted nor
            // damaged.
            if (document != 4 && model.rowCode(i) == invoice && !model.rowText(i).empty() &&
                invoices++ % 3 == 0) {
                model.setRowText(i, "rotta");
                ++damaged;
            }
        }
    }

    RunTrace run(int jobs, const std::string& folderName) {
        const fs::path folder = dir.path() / folderName;
        fs::create_directories(folder);
        // The prefix of every path in this run; relative replaces it with "<out>/" so traces from
        // different folders compare equal.
        const std::string prefix = fromFsPath(folder) + kSep;
        kindRow(GetParam().kind).outputFolder(ctx) = prefix;
        // pdfJOBS is a numeric option stored as float.
        ctx.options.at("pdfJOBS").number = static_cast<float>(jobs);
        // Messages and activity lines are cleared so the trace holds only this run's.
        op.messages.clear();
        op.activity.clear();
        RunTrace t;
        t.result = compose(ctx, model, {GetParam().kind, kindRow(GetParam().kind).outputFolder(ctx)});
        auto relative = [&](std::string s) { return replaceAll(s, prefix, "<out>/"); };
        for (const auto& e : fs::directory_iterator(folder))
            t.files.push_back(fromFsPath(e.path().filename()));
        // Sorted, since directory_iterator gives no fixed order.
        std::sort(t.files.begin(), t.files.end());
        for (const std::string& f : t.files) {
            const std::string bytes = readAll(folder / fsPath(f));
            if (f.ends_with(".pdf")) t.pdfs.push_back(test::maskedPdf(bytes));
            if (f.ends_with(".csv")) t.csv = bytes;
            if (f.ends_with(".log")) t.log = relative(bytes);
        }
        // The first nine characters of each activity line are dropped; min keeps substr from
        // throwing on shorter lines.
        for (const std::string& line : op.activity)
            t.activity.push_back(relative(line.substr(std::min<size_t>(line.size(), 9))));
        for (const Problem& p : t.result.problems)
            t.told.push_back(p.title + ": " + relative(p.text));
        // E.g. "in 1,2 secondi (10,5 pdf/sec)" becomes "in T secondi", so runs of different speeds
        // compare equal.
        static const std::regex timing(R"(in [0-9.,]+ secondi( \([0-9.,]+ pdf/sec\))?)");
        t.status1 = std::regex_replace(op.status[1], timing, "in T secondi");
        t.status2 = op.status[2];
        return t;
    }
};

TEST_P(LettersOnEveryCore, FourThreadsMakeWhatOneThreadMakes) {
    // Both runs compose the same model, one after the other, into separate folders.
    const RunTrace one = run(1, "one"), four = run(4, "four");
    ASSERT_EQ(one.result.outcome, RunOutcome::Done);
    ASSERT_EQ(four.result.outcome, RunOutcome::Done);
    // Fourteen documents minus the unticked fourth.
    EXPECT_EQ(one.result.pdfCount, 13);
    EXPECT_EQ(four.files, one.files);
    ASSERT_EQ(four.pdfs.size(), one.pdfs.size());
    // Compared with == so that a failure does not print both whole PDFs.
    for (size_t i = 0; i < one.pdfs.size(); ++i)
        EXPECT_TRUE(four.pdfs[i] == one.pdfs[i]) << one.files[i] << " differs";
    EXPECT_EQ(four.csv, one.csv);
    EXPECT_EQ(four.log, one.log);
    EXPECT_EQ(four.activity, one.activity);
    EXPECT_EQ(four.told, one.told);
    EXPECT_EQ(four.status1, one.status1);
    EXPECT_EQ(four.status2, one.status2);
    // The damaged rows were told, one message each; the long data needed notes.
    const size_t errors =
        static_cast<size_t>(std::count(one.told.begin(), one.told.end(), "ERRORE!: Matrice di dati errata"));
    // NE gives no such message although its rows were overwritten too; DI and PR give one per
    // damaged row.
    EXPECT_EQ(errors, GetParam().kind == SpoolKind::NE ? 0u : damaged);
    EXPECT_NE(one.status1.find("lettere adattate"), std::string::npos) << one.status1;
    EXPECT_NE(one.log.find("ADATTATA ["), std::string::npos);

    ASSERT_EQ(four.result.letters.size(), 13u);
    ASSERT_EQ(one.result.letters.size(), 13u);
    unsigned noted = 0;
    for (size_t i = 0; i < 13; ++i) {
        const LetterEntry &a = one.result.letters[i], &b = four.result.letters[i];
        // Document numbers start at 1 and skip 4: entry 3 is document 5.
        EXPECT_EQ(a.document, i < 3 ? i + 1 : i + 2); // the fourth document is left out
        EXPECT_EQ(b.document, a.document);
        EXPECT_EQ(b.code, a.code);
        EXPECT_EQ(b.name, a.name);
        // Only the file names are compared, since the two runs' folders differ.
        EXPECT_EQ(soloFILE(b.file), soloFILE(a.file));
        EXPECT_EQ(b.pages, a.pages);
        EXPECT_EQ(b.notes, a.notes);
        EXPECT_EQ(a.file, one.result.pdfFiles[i]);
        noted |= a.notes;
    }
    EXPECT_NE(noted, 0u);
    // The pages counted are the pages a reader finds.
    for (size_t i : {size_t{0}, size_t{12}})
        EXPECT_EQ(test::readWords(four.result.letters[i].file).size(),
                  static_cast<size_t>(four.result.letters[i].pages));
}

TEST_P(LettersOnEveryCore, AStopKeepsTheLettersMadeOnOneThreadOrFour) {
    for (int jobs : {1, 4}) {
        // stopChecks counts this run's checks; it is reset so each job count starts from zero.
        op.stopChecks = 0;
        op.stopAfterChecks = 5; // the sixth letter is the last
        const RunTrace t = run(jobs, "stop" + std::to_string(jobs));
        // Reset right after the run, before any assertion can return from the test.
        op.stopAfterChecks = -1;
        ASSERT_EQ(t.result.outcome, RunOutcome::Stopped) << jobs;
        EXPECT_EQ(t.result.pdfCount, 6) << jobs;
        ASSERT_EQ(t.result.letters.size(), 6u) << jobs;
        std::vector<std::string> made;
        for (const std::string& f : t.result.pdfFiles)
            made.push_back(soloFILE(f));
        std::sort(made.begin(), made.end());
        EXPECT_EQ(t.files, made) << jobs; // nothing else: no CSV, run log or unfinished file
        // rfind from position 0 tests that status1 begins with this text.
        EXPECT_EQ(t.status1.rfind("lavoro interrotto - 6 PDF in T secondi", 0), 0u) << t.status1;
    }
}

INSTANTIATE_TEST_SUITE_P(PerDocumentKinds, LettersOnEveryCore,
                         ::testing::Values(Case{SpoolKind::DI, spoolgen::Layout::DI, "DI"},
                                           Case{SpoolKind::NE, spoolgen::Layout::NE, "NE"},
                                           Case{SpoolKind::PR, spoolgen::Layout::PR, "PR"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tuk
