// tuk-spoolbatch before drawing: a file the letters need that is missing stops the run and the preview
// with a message naming it, nothing written and the spool kept; a letter the disk cannot take fails the run.
#include "common/text.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sys/wait.h>

namespace tuk {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int code = -1;
    std::string out, err;
};

struct BatchPreflight : ::testing::Test {
    test::TempDir dir;
    fs::path home = dir.path() / "prog", in = dir.path() / "in", pdf = dir.path() / "pdf";

    // The whole data folder is copied, images, fonts and ICC file included, so each case can move
    // one file away.
    void SetUp() override {
        fs::create_directories(home);
        fs::create_directories(in);
        fs::create_directories(dir.path() / "user" / "Desktop");
        fs::copy(TUK_DATA_DIR, home, fs::copy_options::recursive);
    }

    static std::string quoted(const std::string& s) { return "'" + replaceAll(s, "'", "'\\''") + "'"; }

    // The pattern needs a newline before pdfA, so a pdfA line at the very start of the file is not
    // changed. With no match, the file is written back unchanged.
    void setPdfA(bool on) {
        const fs::path ini = home / "Tuk_SpoolManager_BRIX.ini";
        const std::string text = test::readFile(ini);
        std::ofstream(ini, std::ios::binary)
            << std::regex_replace(text, std::regex("\npdfA=[01]"), on ? "\npdfA=1" : "\npdfA=0");
    }

    fs::path spoolFor(const std::string& fixture) {
        const fs::path spool = in / fixture;
        // Overwrite is needed because the loop copies the same fixture again, and a stopped run
        // leaves the earlier copy in place.
        fs::copy_file(std::string(TUK_SPOOL_FIXTURES) + "/" + fixture, spool,
                      fs::copy_options::overwrite_existing);
        return spool;
    }

    // The batch program with `arguments`; `shell` runs before it.
    Outcome batch(const std::string& arguments, const std::string& shell = "") {
        const std::string out = (dir.path() / "stdout").string(), err = (dir.path() / "stderr").string();
        const std::string cmd = shell +
                                "env -u XDG_DESKTOP_DIR HOME=" + quoted((dir.path() / "user").string()) +
                                " " + quoted(TUK_BATCH_EXE) + " --home " + quoted(home.string()) + " " +
                                arguments + " >" + quoted(out) + " 2>" + quoted(err);
        const int status = std::system(cmd.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::readFile(out), test::readFile(err)};
    }

    // A folder that does not exist gives an empty list, which counts as nothing written.
    std::vector<std::string> filesIn(const fs::path& folder) {
        std::vector<std::string> names;
        if (fs::is_directory(folder))
            for (const auto& e : fs::directory_iterator(folder))
                names.push_back(e.path().filename().string());
        return names;
    }
};

TEST_F(BatchPreflight, AMissingFileStopsTheRunAndThePreviewNamingItWithNothingWritten) {
    const struct {
        const char* kind;
        const char* fixture;
        // The file is moved out of the program folder for the case and moved back at the end.
        const char* missing; // under the program folder
        bool pdfA;
    } cases[] = {
        {"DI", "di_three_docs.txt", "__img/BRIX_Spool_Head_BANN_AvvTOLVEN.jpg", false},
        {"DI", "di_three_docs.txt", "__img/BRIX_Spool_Head_BANN_AvvTOLVEN_2.jpg", false},
        {"DI", "di_three_docs.txt", "__img/Brix_AvvTolven.jpg", false},
        {"NE", "ne_two_docs.txt", "__img/BRIX_Spool_Head_BANN_AvvTOLVEN.jpg", false},
        {"SA", "sa_two_docs.txt", "__img/BRIX_Spool_Head_BANN.jpg", false},
        {"SA", "sa_two_docs.txt", "__img/BRIX_Spool_Addr_BANN.jpg", false},
        {"SA", "sa_two_docs.txt", "__img/BRIX_Spool_Bollettino.jpg", false},
        {"SA", "sa_two_docs.txt", "__font/brixOCRB.ttf", false},
        {"PS", "ps_one_doc.txt", "__font/brixOCRB.ttf", false},
        {"NE", "ne_two_docs.txt", "__font/LiberationSerif-Regular.ttf", true},
        {"DI", "di_three_docs.txt", "__font/LiberationSans-Bold.ttf", true},
        {"PR", "pr_two_docs.txt", "__font/LiberationMono-Regular.ttf", true},
        {"PR", "pr_two_docs.txt", "__icc/sRGB.icc", true},
        {"SA", "sa_two_docs.txt", "__icc/sRGB.icc", true},
    };
    for (const auto& c : cases) {
        // EXPECT failures do not leave the loop, so each case still puts its file back before the
        // next one runs.
        SCOPED_TRACE(std::string(c.kind) + " " + c.missing);
        setPdfA(c.pdfA);
        const fs::path spool = spoolFor(c.fixture);
        const fs::path moved = dir.path() / "moved";
        fs::rename(home / c.missing, moved);
        const std::string name = fs::path(c.missing).filename().string();

        const Outcome run = batch("--kind " + std::string(c.kind) + " --all --yes --spool " +
                                  quoted(spool.string()) + " --out " + quoted(pdf.string()));
        EXPECT_EQ(run.code, 1) << run.out << run.err;
        // The message must name the file followed by "]", so a longer name that merely contains
        // it, such as ..._2.jpg, does not match.
        EXPECT_NE(run.err.find(name + "]"), std::string::npos) << run.err;
        EXPECT_TRUE(filesIn(pdf).empty()); // no letter, CSV or run log, not even a temporary file
        EXPECT_TRUE(fs::exists(spool));    // not archived
        EXPECT_FALSE(fs::exists(in / "_archivio"));

        const fs::path letter = dir.path() / "letter.pdf";
        // The same missing file must also stop the preview of document 1.
        const Outcome preview = batch("--kind " + std::string(c.kind) + " --spool " + quoted(spool.string()) +
                                      " --preview 1 --out " + quoted(letter.string()));
        EXPECT_EQ(preview.code, 1) << preview.out << preview.err;
        EXPECT_NE(preview.err.find(name + "]"), std::string::npos) << preview.err;
        EXPECT_FALSE(fs::exists(letter));

        // Restoring here keeps the program folder whole for the next case and the next test.
        fs::rename(moved, home / c.missing);
    }
}

TEST_F(BatchPreflight, AnOutputFolderThatIsAFileStopsTheRun) {
    const fs::path spool = spoolFor("di_three_docs.txt");
    // A plain file stands where the output folder should be.
    std::ofstream(pdf) << "a file, not a folder";
    const Outcome run =
        batch("--kind DI --all --yes --spool " + quoted(spool.string()) + " --out " + quoted(pdf.string()));
    EXPECT_EQ(run.code, 1) << run.out << run.err;
    EXPECT_NE(run.err.find(pdf.string()), std::string::npos) << run.err;
    // The file is left as it was and not replaced by a folder.
    EXPECT_EQ(test::readFile(pdf), "a file, not a folder");
    EXPECT_TRUE(fs::exists(spool));
    EXPECT_FALSE(fs::exists(in / "_archivio"));
}

TEST_F(BatchPreflight, LettersTheDiskCannotTakeFailTheRunAndAreNamedInTheRunLog) {
    const fs::path spool = spoolFor("di_three_docs.txt");
    // Files may grow to 16 KB only (blocks of 512 bytes): every letter is larger, the CSV and run log fit.
    const Outcome run =
        batch("--kind DI --all --yes --spool " + quoted(spool.string()) + " --out " + quoted(pdf.string()),
              "trap '' XFSZ; ulimit -f 32; ");
    EXPECT_EQ(run.code, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("Impossibile scrivere il file"), std::string::npos) << run.err;
    std::string log;
    for (const std::string& name : filesIn(pdf)) {
        // A letter that failed to write must leave nothing under a .pdf or .tmp name.
        EXPECT_FALSE(name.ends_with(".pdf")) << name; // no letter under its name, broken or not
        EXPECT_FALSE(name.ends_with(".tmp")) << name;
        if (name.ends_with(".log")) log = test::readFile(pdf / name);
    }
    // The run log opens with the failure count and an empty PDF list, with CRLF line ends.
    EXPECT_TRUE(log.starts_with("ERRORE - 3 PDF non scritti\r\nPDF []\r\n")) << log;
    size_t named = 0;
    // Each search restarts one byte past the last hit, so every occurrence is counted once.
    for (size_t at = log.find("NON SCRITTO ["); at != std::string::npos;
         at = log.find("NON SCRITTO [", at + 1))
        ++named;
    // One entry per unwritten letter, matching the 3 in the log's first line.
    EXPECT_EQ(named, 3u) << log;
    EXPECT_TRUE(fs::exists(spool));
    EXPECT_FALSE(fs::exists(in / "_archivio"));
}

} // namespace
} // namespace tuk
