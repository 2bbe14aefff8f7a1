/*
 * Tests CP-1252 conversion, case folding and cutting of text, and number and date formatting. W
 * turns a UTF-8 literal into CP-1252 bytes, so the text functions are checked on single-byte text;
 * a character outside the code page becomes '?'. Regional holds the decimal and grouping
 * separators: the default gives a decimal comma and grouping dots, while {'.', ','} gives the
 * English form.
 */
#include "common/cp1252.h"
#include "common/format.h"
#include "common/text.h"

#include <gtest/gtest.h>

namespace tuk {
namespace {

// All 256 byte values, among them 0x81, which the table marks as unmapped, survive the trip to
// UTF-8 and back.
TEST(Cp1252, RoundTripsEveryByteThroughUtf8) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(utf8ToCp1252(cp1252ToUtf8(all)), all);
}

TEST(Cp1252, ConvertsTheCharactersOfTheFirmsTexts) {
    EXPECT_EQ(W("località"), std::string("localit\xE0"));
    EXPECT_EQ(W("€ ® §"), std::string("\x80 \xAE \xA7"));
    EXPECT_EQ(cp1252ToUtf8("\x80"), "€");
    EXPECT_EQ(W("日本"), "??");
    EXPECT_EQ(utf8ToCp1252("\xC3"), "?"); // truncated sequence
    // The table gives each byte's Unicode code point, or -1 where there is none.
    EXPECT_EQ(cp1252Table()[0x81], -1);
    EXPECT_EQ(cp1252Table()[0x9F], 0x0178);
}

TEST(Text, FoldsCaseOverTheWholeCodePage) {
    // Folding reaches letters stored in 0x80-0x9F, such as š and œ; ÷ and ß have no other case in
    // the code page, so they stay as they are.
    EXPECT_TRUE(equalsNoCase(W("àèìòù šœžÿ"), W("ÀÈÌÒÙ ŠŒŽŸ")));
    EXPECT_FALSE(equalsNoCase("a", "ab"));
    EXPECT_EQ(toUpper(W("÷ß")), W("÷ß"));
    EXPECT_TRUE(containsNoCase("C:/Spool/DIffide.TXT", "diffide"));
    EXPECT_TRUE(containsNoCase("x", ""));
}

TEST(Text, CutsNeverFailOutsideTheText) {
    EXPECT_EQ(left("abc", 10), "abc");
    EXPECT_EQ(right("abc", 2), "bc");
    EXPECT_EQ(right("abc", 10), "abc");
    // mid counts its start from 0: start 2 of abcdef is c, and 3 characters give cde. A start past
    // the end gives empty text.
    EXPECT_EQ(mid("abc", 5, 2), "");
    EXPECT_EQ(mid("abcdef", 2, 3), "cde");
    EXPECT_EQ(trim("  a b  "), "a b");
    EXPECT_EQ(trim("   "), "");
    EXPECT_EQ(collapseBlanks("20100  MILANO   MI"), "20100 MILANO MI");
    // split keeps the empty field after a trailing separator, so two separators give three parts.
    EXPECT_EQ(split("a§b§", "§"), (std::vector<std::string>{"a", "b", ""}));
}

TEST(Format, NumbersFollowTheRegionalSeparators) {
    Regional it;
    Regional en{'.', ','};
    struct Case {
        double value;
        const char* italian;
        const char* english;
    } cases[] = {{3.5, "3,50", "3.50"},
                 {3.429, "3,43", "3.43"},
                 {0, "0,00", "0.00"},
                 {1234.005, "1234,01", "1234.01"}};
    // Values are given two decimals after rounding: 3.429 gives 3,43, and 1234.005 is expected as
    // 1234,01. formatZeros pads to the width but never cuts, as 1234567 shows.
    for (auto& c : cases) {
        EXPECT_EQ(formatFixed(c.value, 2, it), c.italian);
        EXPECT_EQ(formatFixed(c.value, 2, en), c.english);
    }
    EXPECT_EQ(formatGrouped(1234567, it), "1.234.567");
    EXPECT_EQ(formatGrouped(999, it), "999");
    EXPECT_EQ(formatGrouped(1000, en), "1,000");
    EXPECT_EQ(formatZeros(42, 6), "000042");
    EXPECT_EQ(formatZeros(1234567, 6), "1234567");
}

// Text is trimmed and, if only digits remain, padded with zeros to the width: " 12 " gives 000012.
// Empty text, letters and mixed text come back as given.
TEST(Format, CodeTextPadsOnlyWholeNumbers) {
    EXPECT_EQ(formatCodeText("1234", 6), "001234");
    EXPECT_EQ(formatCodeText("MI", 6), "MI");
    EXPECT_EQ(formatCodeText(" 12 ", 6), "000012");
    EXPECT_EQ(formatCodeText("", 6), "");
    EXPECT_EQ(formatCodeText("12A", 6), "12A");
}

// isRegionalNumber accepts a dot or comma number, with grouping, sign or exponent. leadingNumber
// reads only a dot decimal, up to the first other character: 2,75 gives 2, 1.234,5 gives 1.234 and
// 12abc gives 12.
TEST(Format, RegionalNumberCheckAndLeadingConversion) {
    Regional it;
    struct Case {
        const char* text;
        bool numeric;
        double value;
    } cases[] = {{"2.5", true, 2.5},       {"2,75", true, 2}, {"abc", false, 0},  {" 11 ", true, 11},
                 {"", false, 0},           {"-3", true, -3},  {"1e2", true, 100}, {"12abc", false, 12},
                 {"1.234,5", true, 1.234}, {"+", false, 0}};
    for (auto& c : cases) {
        EXPECT_EQ(isRegionalNumber(c.text, it), c.numeric) << c.text;
        EXPECT_DOUBLE_EQ(leadingNumber(c.text), c.value) << c.text;
    }
}

// The text is the fewest digits the test expects, never in exponent form: 1e-7f prints as
// 0.0000001.
TEST(Format, FloatTextIsShortestWithoutExponent) {
    EXPECT_EQ(floatText(2.75f), "2.75");
    EXPECT_EQ(floatText(11.0f), "11");
    EXPECT_EQ(floatText(0.1f), "0.1");
    EXPECT_EQ(floatText(-0.5f), "-0.5");
    EXPECT_EQ(floatText(1e-7f), "0.0000001");
}

// hh is the 24-hour clock, giving 14. parseDayMonthYear checks the calendar: the 29th of February
// passes only in a leap year, and 1/13/2024 (read day first) and trailing text both fail.
TEST(Format, DatePatterns) {
    DateTime t{2024, 7, 22, 14, 3, 7, 0};
    EXPECT_EQ(formatDateTime(t, "hh:mm:ss"), "14:03:07");
    EXPECT_EQ(formatDateTime(t, "yyyyMMddhhmmss"), "20240722140307");
    EXPECT_EQ(formatDateTime(t, "yyyy-MM-dd"), "2024-07-22");
    EXPECT_EQ(formatDateTime(t, "dd.MM.yy"), "22.07.24");
    DateTime d;
    EXPECT_TRUE(parseDayMonthYear("29/02/2024", d));
    EXPECT_EQ(d.day, 29);
    EXPECT_FALSE(parseDayMonthYear("29/02/2023", d));
    EXPECT_FALSE(parseDayMonthYear("1/13/2024", d));
    EXPECT_FALSE(parseDayMonthYear("01/01/2024x", d));
}

// Across days, a leap day and a year's end (times of one zone offset: winter).
TEST(Format, SecondsBetweenTwoLocalTimes) {
    const struct {
        DateTime from, to;
        double seconds;
    } cases[] = {
        {{2024, 2, 28, 23, 0, 0, 0}, {2024, 3, 1, 1, 0, 0, 0}, 26 * 3600.0},
        {{2025, 12, 31, 23, 59, 59, 500}, {2026, 1, 1, 0, 0, 0, 0}, 0.5},
        {{2026, 1, 10, 8, 0, 0, 0}, {2026, 1, 9, 8, 0, 0, 0}, -86400.0},
    };
    // The result is to minus from, so the third case is negative. The first case runs 1 h to
    // midnight, the whole leap day and 1 h more, which is 26 h. Milliseconds count too, as the
    // half second across the year's end shows.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(secondsBetween(c.from, c.to), c.seconds)
            << formatDateTime(c.from, "yyyy-MM-dd hh:mm:ss");
}

} // namespace
} // namespace tuk
