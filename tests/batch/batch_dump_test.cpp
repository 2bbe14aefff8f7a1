// tuk-spoolbatch --dump: the model of a load printed one record a line, through the same load frame.
#include "common/cp1252.h"
#include "common/text.h"
#include "support/temp_dir.h"
#include "tools/spoolgen/spoolgen.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace tuk {
namespace {

namespace fs = std::filesystem;

// exitCode stays -1 when the program did not exit normally.
struct DumpRun {
    int exitCode = -1;
    std::string out, err;
};

struct BatchDump : ::testing::Test {
    test::TempDir dir;
    fs::path home = dir.path() / "prog";

    void SetUp() override {
        fs::create_directories(home);
        fs::create_directories(dir.path() / "user" / "Desktop");
        // Only the .ini files are copied, not the whole data folder; a dump is not expected to
        // draw letters.
        for (const auto& entry : fs::directory_iterator(TUK_DATA_DIR))
            if (entry.path().extension() == ".ini")
                fs::copy_file(entry.path(), home / entry.path().filename());
    }

    static std::string quoted(const std::string& s) { return "'" + replaceAll(s, "'", "'\\''") + "'"; }

    // spoolArgs is inserted verbatim, so callers quote paths themselves. "--new" can stand in its
    // place.
    DumpRun dump(const std::string& kind, const std::string& spoolArgs) {
        std::string out = (dir.path() / "stdout").string(), err = (dir.path() / "stderr").string();
        std::string cmd = "env -u XDG_DESKTOP_DIR HOME=" + quoted((dir.path() / "user").string()) + " " +
                          quoted(TUK_BATCH_EXE) + " --home " + quoted(home.string()) + " --kind " + kind +
                          " " + spoolArgs + " --dump >" + quoted(out) + " 2>" + quoted(err);
        int status = std::system(cmd.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::readFile(out), test::readFile(err)};
    }

    std::string fixture(const std::string& name) { return std::string(TUK_SPOOL_FIXTURES) + "/" + name; }
};

TEST_F(BatchDump, HandWrittenSpoolGivesItsRecordsThenStatusAndMode) {
    DumpRun r = dump("NE", "--spool " + quoted(fixture("ne_two_docs.txt")));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The expected output is the fixture's stored dump, converted from CP1252 to UTF-8, followed
    // by four STATUS lines and a MODE line in that order.
    EXPECT_EQ(r.out, cp1252ToUtf8(test::readFile(fixture("ne_two_docs.dump"))) +
                         "STATUS\t1\tspool caricato\nSTATUS\t2\t2\nSTATUS\t3\t20\nSTATUS\t8\t\nMODE\t8\n");
}

TEST_F(BatchDump, GeneratedDiffideHasTreeAndCount) {
    // A spool name beyond ASCII, given on the command line in the terminal's UTF-8.
    std::string spool =
        dir.write(W("DI_CANTÙ.txt"), spoolgen::generate(spoolgen::Layout::DI, {.seed = 11, .documents = 7}));
    // The name dir.write returns is converted from CP1252 to UTF-8 before it goes on the command
    // line.
    DumpRun r = dump("DI", "--spool " + quoted(cp1252ToUtf8(spool)));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> lines = split(r.out, "\n");
    size_t documents = 0, recipients = 0;
    for (const std::string& l : lines) {
        // A NODE line counts as a document when its third tab field is "0"; each bool adds 0 or 1.
        documents += startsWith(l, "NODE\t") && split(l, "\t")[2] == "0";
        recipients += startsWith(l, "REC\t");
    }
    EXPECT_EQ(documents, 7u);
    EXPECT_EQ(recipients, 7u);
    // The leading newline makes the match a whole line, so a value such as 17 cannot pass for 7.
    EXPECT_NE(r.out.find("\nSTATUS\t2\t7\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nSTATUS\t8\t"), std::string::npos);
    EXPECT_TRUE(r.out.ends_with("MODE\t4\n"));
}

TEST_F(BatchDump, NewNoticeInTheTerminalsUtf8) {
    DumpRun r = dump("PR", "--new");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("ROW\t21\t1\t\t* END DOC "), std::string::npos);
    // The accented letter is written as its UTF-8 bytes, checking that the text reaches the
    // terminal in UTF-8.
    EXPECT_NE(r.out.find("REC\t1\tprovincia\tdestinatario\t\tlocalit\xC3\xA0\tindirizzo\tCAP\t1\t \t1\n"),
              std::string::npos);
    EXPECT_TRUE(r.out.ends_with("MODE\t16\n"));
}

TEST_F(BatchDump, FailuresExitNonZeroWithTheMessage) {
    // A bad table and a missing file must each give a non-zero exit and their message on standard
    // error.
    DumpRun bad = dump("PS_ASC", "--spool " + quoted(fixture("asc_bad_table.txt")));
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_NE(bad.err.find("doCOL1: Numero di colonne della tabella errato!"), std::string::npos);
    DumpRun missing = dump("SA", "--spool " + quoted((dir.path() / "manca.spl").string()));
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_NE(missing.err.find("Il file non esiste"), std::string::npos);
}

} // namespace
} // namespace tuk
