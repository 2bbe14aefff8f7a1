#include "pdf/fonts/font_tables.h"

#include <gtest/gtest.h>

namespace tuk::pdf {
namespace {

struct WidthRow {
    const char* family;
    int style;
    int charset;
    int byte;
    int width;
};

// The rows the letters rely on (Windows-1252), and a few rows of the other character sets.
const WidthRow kRows[] = {
    {"Arial", 0, 0, 0x20, 278},
    {"Arial", 0, 0, 'A', 667},
    {"Arial", 0, 0, 'a', 556},
    {"Arial", 0, 0, 'i', 222},
    {"Arial", 0, 0, 'W', 944},
    {"Arial", 0, 0, 0x80, 556},
    {"Arial", 0, 0, 0x81, 750},
    {"Arial", 0, 0, 0x8D, 750},
    {"Arial", 0, 0, 0x8F, 750},
    {"Arial", 0, 0, 0x90, 750},
    {"Arial", 0, 0, 0x9D, 750},
    {"Arial", 0, 0, 0xB1, 549},
    {"Arial", 0, 0, 0xB5, 576},
    {"TimesNewRoman", 0, 0, 0x20, 250},
    {"TimesNewRoman", 0, 0, 'A', 722},
    {"TimesNewRoman", 0, 0, 'a', 444},
    {"TimesNewRoman", 0, 0, 0x81, 778},
    {"TimesNewRoman", 0, 0, 0xB1, 549},
    {"Arial", 1, 0, 0x20, 278},
    {"Arial", 1, 0, 'A', 722},
    {"Arial", 1, 0, 'a', 556},
    // Helvetica and Times metrics: quotesingle and grave at 27 and 60, bold and italic styles.
    {"Arial", 0, 0, 0x27, 191},
    {"Arial", 0, 0, 0x60, 333},
    {"Arial", 3, 0, 'g', 611},
    {"TimesNewRoman", 1, 0, 'A', 722},
    {"TimesNewRoman", 2, 0, 'a', 500},
    {"TimesNewRoman", 3, 0, 'W', 889},
    // Style bits beyond bold and italic select nothing: 5 is bold with underline.
    {"Arial", 5, 0, 'i', 278},
    // Cyrillic A, Greek Alpha, Central European S caron, Turkish dotless i, Baltic O slash.
    {"Arial", 0, 204, 0xC0, 667},
    {"TimesNewRoman", 0, 204, 0xC0, 722},
    {"Arial", 0, 161, 0xC1, 667},
    {"Arial", 0, 238, 0x8A, 667},
    {"Arial", 0, 162, 0xFD, 278},
    {"Arial", 0, 186, 0xA8, 778},
    // Undefined bytes of the other code pages, and an unknown charset read as Western.
    {"Arial", 0, 161, 0xAA, 750},
    {"TimesNewRoman", 0, 238, 0x81, 778},
    {"Arial", 0, 77, 0x81, 750},
    {"Arial", 0, 77, 0xB5, 576},
    // Symbol and ZapfDingbats by their own codes: space, alpha, Euro, a1, a191.
    {"Symbol", 0, 0, 0x20, 250},
    {"Symbol", 0, 0, 'a', 631},
    {"Symbol", 0, 0, 0xA0, 750},
    {"ZapfDingbats", 0, 0, 0x20, 278},
    {"ZapfDingbats", 0, 0, 0x21, 974},
    {"ZapfDingbats", 0, 0, 0xFE, 918},
    // Any other family is Arial.
    {"MYOCRA", 0, 0, 'i', 222},
};

TEST(StandardFontMetrics, WidthRows) {
    for (const auto& row : kRows) {
        const auto m = standardFontMetrics(row.family, row.style, row.charset);
        EXPECT_EQ(m.widths[row.byte], row.width) << row.family << " style " << row.style << " charset "
                                                 << row.charset << " byte " << std::hex << row.byte;
    }
}

TEST(StandardFontMetrics, CourierIs600Everywhere) {
    for (int style = 0; style < 4; ++style)
        for (int charset : {0, 161, 162, 186, 204, 238}) {
            const auto m = standardFontMetrics("CourierNew", style, charset);
            for (int b = 0; b < 256; ++b)
                ASSERT_EQ(m.widths[b], 600) << style << " " << charset << " " << b;
        }
}

TEST(StandardFontMetrics, LineHeightAndDescent) {
    struct Row {
        const char* family;
        int lineHeight, descent;
    };
    for (const Row& r :
         {Row{"Arial", 1221, -221}, Row{"TimesNewRoman", 1107, -216}, Row{"CourierNew", 1133, -300},
          Row{"Symbol", 1225, -220}, Row{"ZapfDingbats", 1221, -221}, Row{"Unknown", 1221, -221}}) {
        const auto m = standardFontMetrics(r.family, 1, 0);
        EXPECT_EQ(m.lineHeight, r.lineHeight) << r.family;
        EXPECT_EQ(m.descent, r.descent) << r.family;
    }
}

TEST(StandardFontMetrics, StylesAndCharsetsHaveTheirOwnTables) {
    EXPECT_NE(standardFontMetrics("Arial", 0, 0).widths, standardFontMetrics("Arial", 1, 0).widths);
    EXPECT_NE(standardFontMetrics("Arial", 2, 0).widths, standardFontMetrics("Arial", 3, 0).widths);
    EXPECT_NE(standardFontMetrics("Arial", 0, 0).widths, standardFontMetrics("Arial", 0, 204).widths);
    EXPECT_EQ(standardFontMetrics("Symbol", 3, 204).widths, standardFontMetrics("Symbol", 0, 0).widths);
}

} // namespace
} // namespace tuk::pdf
