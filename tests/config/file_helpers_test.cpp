/*
 * Tests the path helpers: file and folder existence with quotes and wildcards, the
 * trailing-separator form of a folder name, splitting a name at its last separator, counting CRLF
 * pairs in a file, and unique names built from a text and the clock.
 */
#include "config/file_helpers.h"
#include "settings_fixture.h"

#include <filesystem>

namespace tuk {
namespace {

// The folder name holds a blank, and ".hidden" is a real file that fileESISTE must still report as
// absent.
struct FileHelpers : test::SettingsFixture {
    void SetUp() override {
        dir.write("a b/x.txt", "x");
        dir.write("a b/.hidden", "x");
        std::filesystem::create_directories(dir.path() / "empty");
    }
};

TEST_F(FileHelpers, FileExistence) {
    struct Case {
        std::string name;
        bool exists;
    } cases[] = {
        {path("a b/x.txt"), true},
        {"\"" + path("a b/x.txt") + "\"", true}, // quotes are dropped
        {path("a b/\"x\".txt"), true},
        {path("a b/y.txt"), false},
        {path("a b"), false}, // a folder is not a file
        {path("a b/.hidden"), false},
        {path("a b/*.txt"), true},
        {path("a b/?.txt"), true},
        {path("empty/*"), false},
        {path("missing/*.txt"), false},
        {"", false},
        {"\"\"", false},
    };
    // Quotes are dropped and * or ? match names. A folder, a hidden entry, a pattern over an empty
    // folder and an empty name all give false.
    for (const Case& c : cases)
        EXPECT_EQ(fileESISTE(c.name), c.exists) << c.name;
}

TEST_F(FileHelpers, FolderExistenceAndNormalisation) {
    struct Case {
        std::string name;
        bool exists;
        std::string slashed;
    } cases[] = {
        {path("a b"), true, path("a b/")},
        {path("a b/"), true, path("a b/")},
        {path("empty"), true, path("empty/")},
        {path("a b/x.txt"), true, path("a b/x.txt/")}, // an existing file counts as present
        {path("missing"), false, ""},
        {path("missing/"), false, ""},
        {"", false, ""},
        {"/", true, "/"},
    };
    // cartellaSLASH gives the name with one trailing separator when it exists and an empty string
    // when it does not; "/" stays "/".
    for (const Case& c : cases) {
        EXPECT_EQ(cartellaESISTE(c.name), c.exists) << c.name;
        EXPECT_EQ(cartellaSLASH(c.name), c.slashed) << c.name;
    }
}

TEST(FileNames, SplitAtTheLastSeparator) {
    struct Case {
        const char* name;
        const char* file;
        const char* folder;
    } cases[] = {
        {"/srv/spool/DI1.txt", "DI1.txt", "/srv/spool"},
        {"DI1.txt", "DI1.txt", "DI1.txt"}, // no separator: the name itself, twice
        {"", "", ""},
        {"/srv/spool/", "", "/srv/spool"},
        {"/DI1.txt", "DI1.txt", ""},
        {"rel/a/b", "b", "rel/a"},
    };
    // A leading "/" leaves an empty folder part, and a trailing one leaves an empty file part.
    for (const Case& c : cases) {
        EXPECT_EQ(soloFILE(c.name), c.file) << c.name;
        EXPECT_EQ(soloPERCORSO(c.name), c.folder) << c.name;
    }
}

TEST_F(FileHelpers, LineCountCountsCrLfPairs) {
    struct Case {
        std::string contents;
        int count;
    } cases[] = {
        {"a\r\nb\r\n", 2},
        {"a\r\nb", 1},
        {"", -1},
        {"a", 0},
        {"a\nb\rc\n\r", 0},
        {"\r\n\r\n\r\n", 3},
        {std::string(70000, 'x') + "\r" + "\n", 1}, // a pair across the read buffer's edge
    };
    // An empty file gives -1, like a missing one. A bare CR or LF is never counted, so
    // "a\nb\rc\n\r" gives 0.
    for (const Case& c : cases) {
        std::string file = dir.write("count.txt", c.contents);
        EXPECT_EQ(contaRIGHE(file), c.count) << c.contents.size();
    }
}

TEST_F(FileHelpers, LineCountOfAMissingFileIsNoneAndCreatesNothing) {
    std::string file = path("none.txt");
    EXPECT_EQ(contaRIGHE(file), -1);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "none.txt"));
}

// The clock stands at 14:33:07.500, which is 14*3600+33*60+7 = 52387 seconds after midnight. Each
// name is therefore the text, "_", six characters that differ between calls, and then
// "_52387,500".
TEST(UniqueName, BeginsWithTheTextAndNeverRepeats) {
    FixedClock clock{DateTime{2024, 7, 22, 14, 33, 7, 500}};
    std::string a = nomeUNICO("000012", clock);
    std::string b = nomeUNICO("000012", clock);
    EXPECT_NE(a, b);
    for (const std::string& s : {a, b}) {
        ASSERT_EQ(s.size(), 6 + 1 + 6 + 1 + 9u) << s;
        EXPECT_TRUE(startsWith(s, "000012_")) << s;
        EXPECT_EQ(s.substr(13), "_52387,500") << s;
    }
    // The third argument replaces the comma before the milliseconds; "k_" plus six characters puts
    // the suffix at offset 8.
    EXPECT_EQ(nomeUNICO("k", clock, '.').substr(8), "_52387.500");
}

} // namespace
} // namespace tuk
