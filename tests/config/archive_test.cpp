/*
 * Exercises faiBACKUP, which moves the spool named by the Context's source folder and file into an
 * "_archivio" folder inside that source folder under a timestamped name. It returns the outcome as
 * an ArchiveResult, reports failures through the problems list and records the operator's phases
 * on the fake operator. The fixture fixes the clock and writes a spool with CRLF endings and a
 * byte above 0x7F, so a byte-exact copy can be checked. The tests cover the off switch, the
 * operator's question, a missing source, two archivings in one second, and copy or delete
 * failures.
 */
#include "common/fs_name.h"
#include "config/archive.h"
#include "config/context.h"
#include "support/fake_operator.h"
#include "support/temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace tuk {
namespace {

namespace fs = std::filesystem;

struct ArchiveFixture : ::testing::Test {
    test::TempDir dir;
    test::FakeOperator op;
    FixedClock clock{DateTime{2024, 7, 22, 14, 33, 7, 0}};
    Context ctx{dir.folder(), op, clock};
    std::vector<Problem> problems; // what the archive step reported
    // Member initialisers run before SetUp, so the spool exists by the time each test starts; the
    // returned full path is what later checks expect to survive.
    std::string spool = dir.write("in/solleciti1.spl", "line 1\r\nline \xE0\r\n");

    void SetUp() override {
        ctx.lblSrcPATH = dir.folder() + "in";
        ctx.lblSrcFILE = "solleciti1.spl";
        // Archiving is on and the question is off, so faiBACKUP goes ahead without asking unless a
        // test sets fAskBAK.
        ctx.fBAK = true;
    }
    // Archived copies are named as the clock's timestamp, an underscore and the spool's own name.
    fs::path archived(const char* name = "20240722143307_solleciti1.spl") const {
        return dir.path() / "in" / "_archivio" / name;
    }
};

TEST_F(ArchiveFixture, MovesTheSpoolUnderItsTimestampKeepingEveryByte) {
    EXPECT_EQ(faiBACKUP(ctx, problems), ArchiveResult::Archived);
    EXPECT_FALSE(fs::exists(dir.path() / "in" / "solleciti1.spl"));
    EXPECT_EQ(test::readFile(archived()), "line 1\r\nline \xE0\r\n");
    EXPECT_TRUE(op.messages.empty());
    // The phase is set to Archiving while working and back to Idle afterwards.
    EXPECT_EQ(op.phases, (std::vector<Phase>{Phase::Archiving, Phase::Idle}));
}

TEST_F(ArchiveFixture, AnEmptySpoolIsArchivedAsAnEmptyCopy) {
    dir.write("in/solleciti1.spl", "");
    EXPECT_EQ(faiBACKUP(ctx, problems), ArchiveResult::Archived);
    EXPECT_FALSE(fs::exists(dir.path() / "in" / "solleciti1.spl"));
    ASSERT_TRUE(fs::exists(archived()));
    EXPECT_EQ(fs::file_size(archived()), 0u);
    EXPECT_TRUE(op.messages.empty());
}

TEST_F(ArchiveFixture, NothingHappensWhenOffOrForTheTypedNotice) {
    ctx.fBAK = false;
    EXPECT_EQ(faiBACKUP(ctx, problems), ArchiveResult::NotAsked);
    ctx.fBAK = true;
    // The file name "nuovo" is not archived, even with archiving switched on.
    ctx.lblSrcFILE = "nuovo";
    EXPECT_EQ(faiBACKUP(ctx, problems), ArchiveResult::NotAsked);
    EXPECT_TRUE(fs::exists(spool));
    EXPECT_TRUE(op.messages.empty());
    // Not even the archive folder is created when nothing is archived.
    EXPECT_FALSE(fs::exists(dir.path() / "in" / "_archivio"));
}

TEST_F(ArchiveFixture, AskingAndAnsweringNoLeavesEverythingAsItWas) {
    ctx.fAskBAK = true;
    // The fake operator answers the Yes/No question with No.
    op.answers.push_back(Answer::No);
    EXPECT_EQ(faiBACKUP(ctx, problems), ArchiveResult::Declined);
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].title, "Vuoi spostare il file?");
    EXPECT_EQ(op.messages[0].text,
              "Vuoi archiviare il file\r\n\r\n[" + dir.folder() + "in" + kSep + "]\r\n[solleciti1.spl]");
    EXPECT_EQ(op.messages[0].buttons, Buttons::YesNo);
    EXPECT_TRUE(fs::exists(spool));
    // Declining returns before any phase change is made.
    EXPECT_TRUE(op.phases.empty());
}

TEST_F(ArchiveFixture, ReportsAVanishedFolderOrFile) {
    // The folder exists but the file does not; the folder check follows with a folder that does
    // not exist at all.
    ctx.lblSrcFILE = "gone.spl";
    EXPECT_EQ(faiBACKUP(ctx, problems), ArchiveResult::MissingSource);
    EXPECT_EQ(problems.back().title, "Il file non esiste");
    ctx.lblSrcPATH = dir.folder() + "vanished";
    EXPECT_EQ(faiBACKUP(ctx, problems), ArchiveResult::MissingSource);
    EXPECT_EQ(problems.back().title, "Il percorso non esiste");
    EXPECT_EQ(problems.back().text,
              "Impossibile aprire la cartella dei dati dello spool\r\n\r\n[" + dir.folder() + "vanished]");
}

TEST_F(ArchiveFixture, TwoArchivingsInOneSecondKeepBothCopies) {
    EXPECT_EQ(faiBACKUP(ctx, problems), ArchiveResult::Archived);
    dir.write("in/solleciti1.spl", "second");
    EXPECT_EQ(faiBACKUP(ctx, problems), ArchiveResult::Archived);
    EXPECT_EQ(test::readFile(archived()), "line 1\r\nline \xE0\r\n");
    // A second archiving within the same clock second would reuse the first name, so "_2" goes
    // after the timestamp and the first copy keeps its bytes.
    EXPECT_EQ(test::readFile(archived("20240722143307_2_solleciti1.spl")), "second");
}

TEST_F(ArchiveFixture, AFailedCopyKeepsTheSourceAndIsReported) {
    // A plain file where the archive folder should be: the copy cannot be made.
    dir.write("in/_archivio", "not a folder");
    // When the copy cannot be made, the source stays as it was and the phases still end at Idle.
    EXPECT_EQ(faiBACKUP(ctx, problems), ArchiveResult::CopyFailed);
    EXPECT_EQ(test::readFile(spool), "line 1\r\nline \xE0\r\n");
    EXPECT_EQ(problems.back().title, "Impossibile copiare ");
    EXPECT_EQ(op.phases, (std::vector<Phase>{Phase::Archiving, Phase::Idle}));
}

#ifdef _WIN32
// Makes a file undeletable for the length of a test: Windows refuses to delete a file held open.
class Undeletable {
public:
    // A file held open through _wfopen cannot be deleted on Windows until the destructor closes
    // it.
    Undeletable(const fs::path& file) : open_(_wfopen(file.c_str(), L"rb")) {}
    ~Undeletable() {
        if (open_) std::fclose(open_);
    }
    bool ok() const { return open_ != nullptr; }

private:
    std::FILE* open_;
};
#else
// Makes a file undeletable for the length of a test: read-only folder for a user, immutable attribute for
// root.
class Undeletable {
public:
    // Folder permissions do not stop root, so the immutable attribute is set through chattr
    // instead; if that command fails, ok() is false and the test is skipped.
    Undeletable(const fs::path& file) : file_(file) {
        if (::geteuid() == 0) {
            immutable_ = std::system(("chattr +i '" + file.string() + "' 2>/dev/null").c_str()) == 0;
            ok_ = immutable_;
        } else {
            // A folder without write permission forbids removing its entries, so the spool cannot
            // be deleted while the guard lives.
            fs::permissions(file.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
            ok_ = true;
        }
    }
    // Restores the attribute or the folder's permissions so the temporary directory can be cleaned
    // up.
    ~Undeletable() {
        if (immutable_)
            (void)std::system(("chattr -i '" + file_.string() + "'").c_str());
        else
            fs::permissions(file_.parent_path(), fs::perms::owner_all);
    }
    bool ok() const { return ok_; }

private:
    fs::path file_;
    bool immutable_ = false, ok_ = false;
};
#endif

TEST_F(ArchiveFixture, AnUndeletableSourceAfterAGoodCopyKeepsBothAndIsReported) {
    // Created beforehand because the non-root guard makes "in" read-only, and that would also stop
    // faiBACKUP from creating the archive folder.
    fs::create_directories(dir.path() / "in" / "_archivio");
    {
        Undeletable guard(dir.path() / "in" / "solleciti1.spl");
        if (!guard.ok()) GTEST_SKIP() << "cannot make a file undeletable here";
        EXPECT_EQ(faiBACKUP(ctx, problems), ArchiveResult::DeleteFailed);
    }
    // Checked after the guard's scope has ended, once the file is deletable again: the source and
    // the good copy both remain.
    EXPECT_TRUE(fs::exists(spool));
    EXPECT_EQ(test::readFile(archived()), "line 1\r\nline \xE0\r\n");
    EXPECT_EQ(problems.back().title, "Impossibile eliminare il file");
}

} // namespace
} // namespace tuk
