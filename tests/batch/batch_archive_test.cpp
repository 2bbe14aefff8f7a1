// tuk-spoolbatch composing with archiving on: the exit code tells whether the spool was archived.
#include "common/text.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sys/wait.h>

namespace tuk {
namespace {

namespace fs = std::filesystem;

// Each test gets a private program folder copied from the data folder, a spool NE_2.txt in "in",
// and a home with a Desktop folder.
struct BatchArchive : ::testing::Test {
    test::TempDir dir;
    // Members start in declaration order after dir, so in exists as a path before spool is built
    // from it.
    fs::path home = dir.path() / "prog", in = dir.path() / "in", spool = in / "NE_2.txt";

    void SetUp() override {
        fs::create_directories(home);
        fs::create_directories(in);
        fs::create_directories(dir.path() / "user" / "Desktop");
        fs::copy(TUK_DATA_DIR, home, fs::copy_options::recursive);
        fs::copy_file(std::string(TUK_SPOOL_FIXTURES) + "/ne_two_docs.txt", spool);
    }

    // Wraps a string in single quotes for the shell, turning each embedded quote into '\'': it's
    // becomes 'it'\''s'.
    static std::string quoted(const std::string& s) { return "'" + replaceAll(s, "'", "'\\''") + "'"; }

    // Exit code and standard output of one "fai tutto" with every question answered yes.
    std::pair<int, std::string> compose(const fs::path& pdf) {
        const std::string out = (dir.path() / "stdout").string();
        // XDG_DESKTOP_DIR is removed and HOME points at the test's user folder, so the run does
        // not read the tester's own desktop setting. --all and --yes answer every question.
        // Standard error is discarded.
        const std::string cmd = "env -u XDG_DESKTOP_DIR HOME=" + quoted((dir.path() / "user").string()) +
                                " " + quoted(TUK_BATCH_EXE) + " --home " + quoted(home.string()) +
                                " --kind NE --all --yes --spool " + quoted(spool.string()) + " --out " +
                                quoted(pdf.string()) + " >" + quoted(out) + " 2>/dev/null";
        const int status = std::system(cmd.c_str());
        // -1 when the program did not exit normally, for example when a signal ended it.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::readFile(out)};
    }
    std::pair<int, std::string> compose() { return compose(dir.path() / "pdf"); }
};

TEST_F(BatchArchive, AnArchivedSpoolEndsWell) {
    const auto [code, out] = compose();
    EXPECT_EQ(code, 0) << out;
    // An archived spool is gone from its folder.
    EXPECT_FALSE(fs::exists(spool));
    EXPECT_EQ(out.find("archiviazione non riuscita"), std::string::npos) << out;
}

TEST_F(BatchArchive, AFailedArchiveEndsBadlyAndKeepsTheSpool) {
    // The archive folder cannot be made: a file holds its name.
    { std::ofstream(in / "_archivio") << "in the way"; }
    auto [code, out] = compose();
    EXPECT_NE(code, 0);
    // The summary still begins as after a good run with 2 PDFs. Only the suffix and the exit code
    // tell that archiving failed.
    EXPECT_TRUE(out.starts_with("lavoro terminato - 2 PDF")) << out;
    EXPECT_NE(out.find(" - archiviazione non riuscita"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(spool)); // nothing lost
}

TEST_F(BatchArchive, AccentedFolderAndSpoolNamesAreKeptAsTyped) {
    // UTF-8 on the command line, as a terminal gives them.
    const fs::path accentedIn = dir.path() / "in NICOLÒ", accentedSpool = accentedIn / "NE_CANTÙ.txt";
    const fs::path pdf = dir.path() / "pdf CANTÙ";
    fs::create_directories(accentedIn);
    fs::rename(spool, accentedSpool);
    // compose reads the member, so it must point at the renamed spool.
    spool = accentedSpool;
    const auto [code, out] = compose(pdf);
    EXPECT_EQ(code, 0) << out;
    ASSERT_TRUE(fs::is_directory(pdf)) << out;
    int letters = 0;
    for (const auto& entry : fs::directory_iterator(pdf))
        letters += entry.path().extension() == ".pdf";
    EXPECT_EQ(letters, 2);
    EXPECT_FALSE(fs::exists(accentedSpool));
    ASSERT_TRUE(fs::is_directory(accentedIn / "_archivio"));
    for (const auto& entry : fs::directory_iterator(accentedIn / "_archivio"))
        EXPECT_TRUE(entry.path().filename().string().ends_with("_NE_CANTÙ.txt")) << entry.path();
    // Nothing was made under a name spelt in other bytes.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.insert(entry.path().filename().string());
    // Exactly these six entries, so no second folder or file appears under a differently encoded
    // spelling.
    EXPECT_EQ(names, (std::set<std::string>{"prog", "in", "in NICOLÒ", "user", "pdf CANTÙ", "stdout"}));
}

} // namespace
} // namespace tuk
