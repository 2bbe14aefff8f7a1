/*
 * Tests IniReader and iniREAD against profile-file rules, and iniWRITE, which writes a key into a
 * section. The reading rules are trimmed blanks, one pair of quotes removed, section and key names
 * matched without case, comment lines, a byte-order mark and a 1023-byte cut. iniWRITE creates the
 * file, adds a missing section or key, replaces a key's whole line and writes CRLF line ends. Each
 * parameterised case carries its own name, which becomes the generated test's name.
 */
#include "config/ini.h"
#include "settings_fixture.h"

namespace tuk {
namespace {

using test::iniText;

struct ReadCase {
    const char* name;
    std::string contents;
    std::string section;
    std::string key;
    std::string expected;
};

class IniRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, FollowsTheProfileRules) {
    test::TempDir dir;
    const ReadCase& c = GetParam();
    std::string file = dir.write("t.ini", c.contents);
    // Each case gets its own reader over a freshly written file; a missing section or key reads as
    // "".
    EXPECT_EQ(IniReader(file).read(c.section, c.key), c.expected);
}

// 1500 bytes, longer than the 1023 that a read keeps.
const std::string kLong(1500, 'x');

// Only the first section with a matching name counts, even when a later one differs only in case.
// A key placed before any section belongs to none, every "=" after the first belongs to the value,
// and a quote without its pair stays in the value.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniRead,
    ::testing::Values(ReadCase{"BlanksAround", "[S]\r\nk =   v w  \r\n", "S", "k", "v w"},
                      ReadCase{"DoubleQuotes", "[S]\r\nk=\"  v \"\r\n", "S", "k", "  v "},
                      ReadCase{"OnePairOfQuotesOnly", "[S]\r\nk=\"\"v\"\"\r\n", "S", "k", "\"v\""},
                      ReadCase{"UnbalancedQuoteStays", "[S]\r\nk=\"v\r\n", "S", "k", "\"v"},
                      ReadCase{"EmptyValue", "[S]\r\nk=\r\n", "S", "k", ""},
                      ReadCase{"MissingKey", "[S]\r\nk=1\r\n", "S", "j", ""},
                      ReadCase{"MissingSection", "[S]\r\nk=1\r\n", "T", "k", ""},
                      ReadCase{"KeyOfAnotherSection", "[S]\r\n[T]\r\nk=1\r\n", "S", "k", ""},
                      ReadCase{"CaseOfNames", "[ opzioni ]\r\nLOGOleft=11\r\n", "Opzioni", "logoLEFT", "11"},
                      ReadCase{"WindowsCaseFolding", W("[Località]\r\nk=1\r\n"), W("LOCALITÀ"), "K", "1"},
                      ReadCase{"CommentLine", "[S]\r\n;k=1\r\n", "S", "k", ""},
                      ReadCase{"KeyBeforeAnySection", "k=1\r\n[S]\r\n", "S", "k", ""},
                      ReadCase{"LineFeedsOnly", "[S]\nk=1\nj=2", "S", "j", "2"},
                      ReadCase{"ByteOrderMark", "\xEF\xBB\xBF[S]\r\nk=1\r\n", "S", "k", "1"},
                      ReadCase{"EqualsInValue", "[S]\r\nk=a=b\r\n", "S", "k", "a=b"},
                      ReadCase{"FirstOfTwoSections", "[S]\r\nk=1\r\n[s]\r\nk=2\r\n", "S", "k", "1"},
                      ReadCase{"LongValueCut", "[S]\r\nk=" + kLong + "\r\n", "S", "k", kLong.substr(0, 1023)},
                      ReadCase{"Windows1252Bytes", W("[S]\r\nk=€ È\r\n"), "S", "k", W("€ È")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniReadFile, MissingFileGivesEmptyText) {
    test::TempDir dir;
    IniReader r(dir.folder() + "none.ini");
    // loaded() reports whether the file was read; a missing file is no error and every read gives
    // "".
    EXPECT_FALSE(r.loaded());
    EXPECT_EQ(r.read("S", "k"), "");
}

TEST(IniReadFile, ShowPutsBarsAroundValueAndNames) {
    test::TempDir dir;
    test::FakeOperator op;
    std::string file = dir.write("o.ini", iniText({"[Opzioni]", "logoLEFT=11"}));
    // With show set, iniREAD posts one exclamation message with the value between bars and a title
    // made of the section and key between bars.
    EXPECT_EQ(iniREAD(file, "Opzioni", "logoLEFT", true, &op), "11");
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text, "|11|");
    EXPECT_EQ(op.messages[0].title, "|Opzioni|logoLEFT|");
    EXPECT_EQ(op.messages[0].icon, Icon::Exclamation);

    // With show off the value comes back and no second message is posted.
    EXPECT_EQ(iniREAD(file, "Opzioni", "logoLEFT", false, &op), "11");
    EXPECT_EQ(op.messages.size(), 1u);
}

struct WriteCase {
    const char* name;
    std::string before; // empty: no file
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

class IniWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IniWrite, ChangesOnlyWhatItMust) {
    test::TempDir dir;
    const WriteCase& c = GetParam();
    // An empty "before" writes no file, so iniWRITE has to create it.
    if (!c.before.empty()) dir.write("t.ini", c.before);
    EXPECT_TRUE(iniWRITE(c.section, c.key, c.value, dir.folder() + "t.ini"));
    EXPECT_EQ(dir.read("t.ini"), c.after);
}

// A new section goes at the end after a blank line. A new key goes after the matching section's
// last key, ahead of the blank line before the next section, with the section matched without
// case. A replaced line becomes key=value in the caller's spelling, blanks dropped and comments
// kept in place. LF-only files come back with CRLF.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniWrite,
    ::testing::Values(
        WriteCase{"CreatesTheFile", "", "Opzioni", "faiBACKUP", "1", "[Opzioni]\r\nfaiBACKUP=1\r\n"},
        WriteCase{"AddsTheSection", "; c\r\n[A]\r\nx=1\r\n", "Opzioni", "k", "v",
                  "; c\r\n[A]\r\nx=1\r\n\r\n[Opzioni]\r\nk=v\r\n"},
        WriteCase{"AddsTheKeyAfterTheSectionsLastLine", "[S]\r\na=1\r\n\r\n[T]\r\nb=2\r\n", "s", "c", "3",
                  "[S]\r\na=1\r\nc=3\r\n\r\n[T]\r\nb=2\r\n"},
        WriteCase{"ReplacesTheValueKeepingComments",
                  "; archive\r\n[Opzioni]\r\n; flag\r\n FAIbackup = 1 \r\nchiediBACKUP=1\r\n", "Opzioni",
                  "faiBACKUP", "0", "; archive\r\n[Opzioni]\r\n; flag\r\nfaiBACKUP=0\r\nchiediBACKUP=1\r\n"},
        WriteCase{"LineFeedFileComesBackWithCrLf", "[S]\nk=1\nj=2\n", "S", "k", "5",
                  "[S]\r\nk=5\r\nj=2\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniWriteFile, KeepsTheModeWritesThroughALinkAndLeavesNoTemporaryFile) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX permission bits and symbolic links";
#endif
    namespace fs = std::filesystem;
    test::TempDir dir;
    dir.write("real/t.ini", "[S]\r\nk=1\r\n");
    fs::permissions(dir.path() / "real/t.ini",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The link's target is relative, so it resolves from the link's own folder.
    fs::create_symlink("real/t.ini", dir.path() / "link.ini");
    // An old fixed-name temporary file of another writer is not touched.
    dir.write("real/t.ini.tmp", "other");

    // Writing through the link must change its target, not replace the link with a plain file.
    ASSERT_TRUE(iniWRITE("S", "k", "2", dir.folder() + "link.ini"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.ini"));
    EXPECT_EQ(dir.read("real/t.ini"), "[S]\r\nk=2\r\n");
    // The target keeps its owner read/write and group read mode instead of taking the mode of a
    // newly created file.
    EXPECT_EQ(fs::status(dir.path() / "real/t.ini").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(dir.read("real/t.ini.tmp"), "other");
    int entries = 0;
    for (const auto& e : fs::directory_iterator(dir.path() / "real")) {
        (void)e;
        ++entries;
    }
    // Exactly t.ini and the untouched t.ini.tmp remain, so the write leaves no temporary file of
    // its own.
    EXPECT_EQ(entries, 2);
}

TEST(IniWriteFile, UnwritableFolderIsNotAnError) {
    test::TempDir dir;
    // The folder does not exist, so the write cannot happen and iniWRITE reports false.
    EXPECT_FALSE(iniWRITE("S", "k", "v", dir.folder() + "missing/t.ini"));
}

} // namespace
} // namespace tuk
