#include "common/cp1252.h"
#include "spool/cuts.h"
#include "spool/diffide_tree.h"
#include "spool/readers.h"

#include <array>
#include <gtest/gtest.h>

namespace tuk {
namespace {

// Texts longer than sixteen characters go through the wide scans as well as the character loops.
const std::string kLong = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghij"; // 46 characters

TEST(Cuts, FindAnyGivesTheFirstOfItsCharactersFromAPlace) {
    struct Case {
        std::string text;
        size_t from;
        size_t expected;
    };
    const Case cases[] = {
        {"", 0, 0},    // nothing to look at
        {"abc", 0, 3}, // none there
        {"a@c", 0, 1},
        {"a@c", 2, 3},
        {kLong, 0, kLong.size()},                   // none in a long text
        {kLong + "@", 0, 46},                       // in the tail after the wide steps
        {kLong.substr(0, 15) + " " + kLong, 0, 15}, // the last place of the first wide step
        {kLong.substr(0, 16) + " " + kLong, 0, 16}, // the first place of the second
        {kLong.substr(0, 20) + "@" + kLong, 3, 20}, // a start inside a wide step
        {"@" + kLong + " ", 1, 47},                 // a hit before the start does not count
    };
    for (const Case& c : cases)
        EXPECT_EQ(cuts::findAny(c.text, c.from, '@', ' '), c.expected) << c.text << " from " << c.from;
}

TEST(Cuts, CopyRunCopiesExactlyItsPart) {
    for (size_t length : {0u, 1u, 15u, 16u, 17u, 40u}) {
        std::string buffer(64, '#');
        char* end = cuts::copyRun(buffer.data(), kLong, 3, 3 + length);
        EXPECT_EQ(static_cast<size_t>(end - buffer.data()), length);
        EXPECT_EQ(buffer.substr(0, length), kLong.substr(3, length));
    }
}

TEST(Cuts, SqueezeBlanksHalvesEveryRunTheGivenTimes) {
    struct Case {
        std::string text;
        int times;
        std::string expected;
    };
    const Case cases[] = {
        {"", 3, ""},
        {"A  B", 1, "A B"},
        {"A    B     C", 1, "A  B   C"},
        {"A    B     C", 2, "A B  C"},
        {"   A" + kLong + "        " + kLong + "  ", 10, " A" + kLong + " " + kLong + " "},
        {kLong + " " + kLong, 4, kLong + " " + kLong},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cuts::squeezeBlanks(c.text, c.times), c.expected) << c.text;
}

TEST(Cuts, PadLeftReplacesWhatTheBufferHeld) {
    std::string out = kLong;
    cuts::padLeft(out, "12", 5);
    EXPECT_EQ(out, "   12");
    cuts::padLeft(out, kLong, 5);
    EXPECT_EQ(out, kLong);
}

TEST(DiffideReader, LongRowsMatrixLikeShortOnes) {
    const std::string row = "    20669       2023        8.366,73          21/02/23         8.323,23";
    EXPECT_EQ(toMATRIX(row), W("§20669§2023§8.366,73§21/02/23§8.323,23"));
    EXPECT_EQ(toMATRIX(kLong + "  " + kLong + " "), kLong + W("§") + kLong + W("§"));
}

TEST(DiffideTree, DueDatesAcceptedAndRefused) {
    struct Case {
        std::string text;
        bool valid;
        int year, month, day;
    };
    const Case cases[] = {
        {"21/02/23", true, 2023, 2, 21}, {" 7-8-99 ", true, 1999, 8, 7},
        {"1.2.3", true, 2003, 2, 1},     {"29/02/2024", true, 2024, 2, 29},
        {"1/2/-5", true, 1995, 2, 1}, // a sign is read with the number, as it always was
        {"29/02/2023", false, 0, 0, 0},  {"1/13/23", false, 0, 0, 0},
        {"1/2/123", false, 0, 0, 0},     {"12345/1/1", false, 0, 0, 0},
        {"+1/2/23", false, 0, 0, 0},     {"a/2/23", false, 0, 0, 0},
        {"1/2/3/4", false, 0, 0, 0},     {"1/2", false, 0, 0, 0},
        {"1/-/23", false, 0, 0, 0},      {"", false, 0, 0, 0},
        {"1.2/23", false, 0, 0, 0}, // "/" is the separator when there is one
    };
    for (const Case& c : cases) {
        DateTime d;
        ASSERT_EQ(parseDueDate(c.text, d), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ((std::array{d.year, d.month, d.day}), (std::array{c.year, c.month, c.day})) << c.text;
        }
    }
}

} // namespace
} // namespace tuk
