// tuk-spoolbatch --preview N --out FILE.pdf: one document's letter, the same as the letter a run writes.
#include "common/text.h"
#include "compose/pdf_mask.h"
#include "support/temp_dir.h"
#include "tools/spoolgen/spoolgen.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/wait.h>

namespace tuk {
namespace {

namespace fs = std::filesystem;

// Exit status and the full stdout and stderr text of one batch run, read back from the files the
// shell redirected them into.
struct Result {
    int exitCode = -1;
    std::string out, err;
};

struct BatchPreview : ::testing::Test {
    test::TempDir dir;
    fs::path home = dir.path() / "prog";

    void SetUp() override {
        fs::create_directories(home);
        fs::create_directories(dir.path() / "user" / "Desktop");
        fs::copy(TUK_DATA_DIR, home, fs::copy_options::recursive);
    }

    // Wraps the string in single quotes for the shell and turns each embedded quote into '\''
    // (close, escaped quote, reopen), so a'b becomes 'a'\''b' and paths pass as one word.
    static std::string quoted(const std::string& s) { return "'" + replaceAll(s, "'", "'\\''") + "'"; }

    Result batch(const std::string& args) {
        std::string out = (dir.path() / "stdout").string(), err = (dir.path() / "stderr").string();
        // HOME points at the scratch user folder and XDG_DESKTOP_DIR is unset, so any desktop
        // default resolves inside the test folder and not in the real user's.
        std::string cmd = "env -u XDG_DESKTOP_DIR HOME=" + quoted((dir.path() / "user").string()) + " " +
                          quoted(TUK_BATCH_EXE) + " --home " + quoted(home.string()) + " " + args + " >" +
                          quoted(out) + " 2>" + quoted(err);
        int status = std::system(cmd.c_str());
        // A process ended by a signal has no exit code, so it is reported as -1 and fails every
        // exit-code assertion.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::readFile(out), test::readFile(err)};
    }
};

TEST_F(BatchPreview, EachDocumentsPreviewIsOneOfTheRunsLettersAndNothingElseIsWritten) {
    const std::string spool =
        dir.write("DI_gen.txt", spoolgen::generate(spoolgen::Layout::DI, {.seed = 5, .documents = 3}));
    const std::string common = "--kind DI --spool " + quoted(spool) + " --date 02/03/2026 ";
    std::set<std::string> previews;
    for (int n = 1; n <= 3; ++n) {
        const fs::path file = dir.path() / "previews" / ("p" + std::to_string(n) + ".pdf");
        fs::create_directories(file.parent_path());
        Result r = batch(common + "--preview " + std::to_string(n) + " --out " + quoted(file.string()));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // rfind with position 0 is a starts-with check: stdout must begin with "documento n ".
        EXPECT_EQ(r.out.rfind("documento " + std::to_string(n) + " ", 0), 0u) << r.out;
        previews.insert(test::maskedPdf(test::readFile(file.string())));
    }
    // Three distinct masked files means each document number gave a different letter.
    EXPECT_EQ(previews.size(), 3u);
    // Only the three files: no CSV, run log or temporary file beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "previews"), fs::directory_iterator{}), 3);

    // The full run goes to its own folder; only its .pdf files are compared, since a run may also
    // leave other files there.
    ASSERT_EQ(batch(common + "--all --out " + quoted((dir.path() / "run").string())).exitCode, 0);
    std::set<std::string> letters;
    for (const auto& entry : fs::directory_iterator(dir.path() / "run"))
        if (entry.path().extension() == ".pdf")
            letters.insert(test::maskedPdf(test::readFile(entry.path().string())));
    // Set equality means each preview matches one of the run's letters and each of the run's
    // letters was previewed.
    EXPECT_TRUE(letters == previews);
}

TEST_F(BatchPreview, ADocumentNumberOutOfRangeOrAnUncomposableLetterFailsWithItsReason) {
    const std::string spool =
        dir.write("solleciti1.spl", spoolgen::generate(spoolgen::Layout::SA, {.seed = 5, .documents = 2}));
    const std::string out = (dir.path() / "p.pdf").string();
    const std::string common = "--kind SA --spool " + quoted(spool) + " --out " + quoted(out) + " --preview ";
    struct Case {
        std::string number;
        int exitCode;
        std::string message;
    };
    // An out-of-range number exits 1 and states the spool's size; a zero or non-numeric number is
    // a bad argument and exits 2.
    const Case cases[] = {
        {"3", 1, "--preview 3: the spool holds 2 documents (1 is the first)"},
        {"0", 2, "--preview wants a document number from 1"},
        {"2x", 2, "--preview wants a document number from 1"},
    };
    for (const Case& c : cases) {
        Result r = batch(common + c.number);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.number;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // No case may leave a partial output file.
        EXPECT_FALSE(fs::exists(out));
    }
    // ASSERT_TRUE requires that the image existed, so the failure below comes from its removal.
    ASSERT_TRUE(fs::remove(home / "__img" / "BRIX_Spool_Addr_BANN.jpg"));
    Result r = batch(common + "2");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("document 2 cannot be composed: Mancano delle immagini dell'header!"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(out));
}

} // namespace
} // namespace tuk
