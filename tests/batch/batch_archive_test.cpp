// tuk-spoolbatch composing with archiving on: the exit code tells whether the spool was archived.
#include "common/text.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace tuk {
namespace {

namespace fs = std::filesystem;

struct BatchArchive : ::testing::Test {
    test::TempDir dir;
    fs::path home = dir.path() / "prog", in = dir.path() / "in", spool = in / "NE_2.txt";

    void SetUp() override {
        fs::create_directories(home);
        fs::create_directories(in);
        fs::create_directories(dir.path() / "user" / "Desktop");
        fs::copy(TUK_DATA_DIR, home, fs::copy_options::recursive);
        fs::copy_file(std::string(TUK_SPOOL_FIXTURES) + "/ne_two_docs.txt", spool);
    }

    static std::string quoted(const std::string& s) { return "'" + replaceAll(s, "'", "'\\''") + "'"; }

    // Exit code and standard output of one "fai tutto" with every question answered yes.
    std::pair<int, std::string> compose() {
        const std::string out = (dir.path() / "stdout").string();
        const std::string cmd = "env -u XDG_DESKTOP_DIR HOME=" + quoted((dir.path() / "user").string()) +
                                " " + quoted(TUK_BATCH_EXE) + " --home " + quoted(home.string()) +
                                " --kind NE --all --yes --spool " + quoted(spool.string()) + " --out " +
                                quoted((dir.path() / "pdf").string()) + " >" + quoted(out) + " 2>/dev/null";
        const int status = std::system(cmd.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::readFile(out)};
    }
};

TEST_F(BatchArchive, AnArchivedSpoolEndsWell) {
    const auto [code, out] = compose();
    EXPECT_EQ(code, 0) << out;
    EXPECT_FALSE(fs::exists(spool));
    EXPECT_EQ(out.find("archiviazione non riuscita"), std::string::npos) << out;
}

TEST_F(BatchArchive, AFailedArchiveEndsBadlyAndKeepsTheSpool) {
    // The archive folder cannot be made: a file holds its name.
    { std::ofstream(in / "_archivio") << "in the way"; }
    auto [code, out] = compose();
    EXPECT_NE(code, 0);
    EXPECT_TRUE(out.starts_with("lavoro terminato - 2 PDF")) << out;
    EXPECT_NE(out.find(" - archiviazione non riuscita"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(spool)); // nothing lost
}

} // namespace
} // namespace tuk
