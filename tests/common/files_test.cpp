/*
 * Tests three file helpers, each in a fresh test::TempDir. platform::regularFileStamp fills a
 * FileStamp with a regular file's size and write time, and returns false for a missing path or a
 * folder, so two stamps compare unequal when either has changed. SafeFile takes blocks after open
 * and keeps the final name absent until commit; after discard it leaves no entry at all.
 * writeFileDurably replaces a file's whole content. Counting directory entries shows that nothing
 * else stays behind.
 */
#include "common/fs_name.h"
#include "common/platform.h"
#include "common/safe_file.h"
#include "support/temp_dir.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace tuk {
namespace {

namespace fs = std::filesystem;

TEST(Platform, RegularFileStampTellsSizeAndTimeInOneLook) {
    test::TempDir dir;
    fs::create_directories(dir.path() / "folder");
    platform::FileStamp stamp;
    EXPECT_FALSE(platform::regularFileStamp(dir.path() / "missing.jpg", stamp));
    EXPECT_FALSE(platform::regularFileStamp(dir.path() / "folder", stamp));

    const fs::path file = fsPath(dir.write("logo.jpg", "12345"));
    // The times are set explicitly, an hour in the past and then 10 seconds later, so the two
    // writes differ by a known amount even if both happen within the file system's time
    // resolution.
    auto time = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(file, time);
    platform::FileStamp first, again, rewritten;
    ASSERT_TRUE(platform::regularFileStamp(file, first));
    EXPECT_EQ(first.size, 5);
    ASSERT_TRUE(platform::regularFileStamp(file, again));
    EXPECT_EQ(again, first);
    // The same size written again later: only the time tells.
    dir.write("logo.jpg", "54321");
    fs::last_write_time(file, time + std::chrono::seconds(10));
    ASSERT_TRUE(platform::regularFileStamp(file, rewritten));
    EXPECT_EQ(rewritten.size, 5);
    EXPECT_NE(rewritten, first);
}

// Blocks of every size reach the file whole, in order; the final name appears only on commit.
TEST(SafeFile, BlocksReachTheFileWholeAndTheNameOnlyOnCommit) {
    test::TempDir dir;
    const std::string name = dir.folder() + "letter.pdf";
    // The block sizes run from 0 to 70000 bytes, and expected concatenates them in the order
    // written.
    const std::string blocks[] = {
        "", "%PDF", std::string(1, '\n'), std::string(70000, 'x'), std::string(4096, 'y'), "%%EOF"};
    std::string expected;
    SafeFile f;
    ASSERT_TRUE(f.open(name));
    for (const std::string& block : blocks) {
        ASSERT_TRUE(f.write(block));
        expected += block;
    }
    EXPECT_FALSE(fs::exists(fsPath(name)));
    ASSERT_TRUE(f.commit());
    EXPECT_EQ(dir.read("letter.pdf"), expected);
    const auto entries = [&] {
        return std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator());
    };
    EXPECT_EQ(entries(), 1); // no temporary file left

    SafeFile dropped;
    ASSERT_TRUE(dropped.open(dir.folder() + "dropped.pdf"));
    ASSERT_TRUE(dropped.write(expected));
    // After discard the count is still 1, so neither dropped.pdf nor any intermediate file
    // remains.
    dropped.discard();
    EXPECT_EQ(entries(), 1);
}

// A durable write replaces the file whole and leaves nothing else; one that cannot start leaves nothing.
TEST(SafeFile, DurableWritesReplaceWholeOrNotAtAll) {
    test::TempDir dir;
    const std::string name = dir.folder() + "register.csv";
    ASSERT_TRUE(writeFileDurably(name, "first\r\n"));
    ASSERT_TRUE(writeFileDurably(name, "second\r\nrow\r\n"));
    EXPECT_EQ(dir.read("register.csv"), "second\r\nrow\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    // With the parent folder missing, the write fails and the entry count stays at 1.
    EXPECT_FALSE(writeFileDurably(dir.folder() + "missing" + kSep + "register.csv", "x"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

} // namespace
} // namespace tuk
