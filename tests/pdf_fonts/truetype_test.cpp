/*
 * Checks readTrueType on two OCR-B fixtures: PDF font name, descriptor text, style and pitch
 * flags, line metrics and the 256 widths for the chosen code page. Big-endian readers and writers
 * and lookups of the table directory, the Windows cmap record and its subtable let each test patch
 * a copy of a fixture before reading it. Patches either change the style suffix and flags, or
 * point outside the file and must fail. Truncated copies must fail or read exactly like the whole
 * file.
 */
#include "pdf/fonts/truetype.h"
#include "tests/support/temp_dir.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace tuk::pdf {
namespace {

// Expected values come from an independent reading of the fixtures with fontTools
// (tools/fontmetrics/truetype_reference.py).
const char* const kOcrbDescriptor =
    "/Flags 33 /FontBBox [-87 -336 784 778] /MissingWidth 723 /StemV 70 /ItalicAngle 0 /CapHeight 938 "
    "/XHeight 469 /Ascent 938 /Descent -336 /MaxWidth 723 /AvgWidth 723";
const char* const kVariantDescriptor =
    "/Flags 96 /FontBBox [-87 -336 784 778] /MissingWidth 532 /StemV 120 /ItalicAngle -12 /CapHeight 938 "
    "/XHeight 469 /Ascent 938 /Descent -336 /MaxWidth 897 /AvgWidth 604";
// Windows-1252 bytes 32-255 of the variant.
const char* const kVariantWidths =
    "884 321 358 395 432 469 506 543 580 617 654 691 728 765 802 839 876 313 350 387 424 461 498 535 572 "
    "609 646 683 720 757 794 831 868 305 342 379 416 453 490 527 564 601 638 675 712 749 786 823 860 897 "
    "334 371 408 445 482 519 556 593 630 667 704 741 778 815 852 889 326 363 400 437 474 511 548 585 622 "
    "659 696 733 770 807 844 881 318 355 392 429 466 503 540 577 614 651 688 725 762 532 532 532 532 532 "
    "532 532 532 532 770 532 532 532 806 532 532 532 532 692 729 840 877 532 532 532 384 532 532 532 843 "
    "532 532 532 532 857 532 532 368 532 532 479 516 532 532 532 532 532 532 775 532 532 532 532 360 532 "
    "532 532 508 532 532 532 532 532 532 767 532 532 532 532 777 532 426 532 532 532 532 532 532 532 532 "
    "532 532 532 532 532 532 532 418 532 492 532 532 532 640 532 532 751 532 532 532 532 336 532 410 532 "
    "532 532 532 532 532 532 532 532 532 532 532 532 532 532 402 532 476 532 532 532 624 532 532 532 ";

std::string fixture(const char* name) {
    return test::readFile(std::string(TUK_FONT_FIXTURES) + "/" + name);
}

// These read and write big-endian values in place with no bounds check, so offsets passed in must
// lie inside the string.
uint32_t get16(const std::string& f, size_t at) {
    return static_cast<unsigned char>(f[at]) << 8 | static_cast<unsigned char>(f[at + 1]);
}
uint32_t get32(const std::string& f, size_t at) {
    return get16(f, at) << 16 | get16(f, at + 2);
}
void put16(std::string& f, size_t at, uint32_t v) {
    f[at] = static_cast<char>(v >> 8);
    f[at + 1] = static_cast<char>(v);
}
void put32(std::string& f, size_t at, uint32_t v) {
    put16(f, at, v >> 16);
    put16(f, at + 2, v & 0xFFFF);
}
// Position of a table's directory entry.
size_t entryOf(const std::string& f, const char* tag) {
    // A missing tag records a failure and returns 0, so a later write through it lands on the file
    // header.
    for (uint32_t i = 0; i < get16(f, 4); ++i)
        if (std::memcmp(f.data() + 12 + 16 * i, tag, 4) == 0) return 12 + 16 * i;
    ADD_FAILURE() << "no table " << tag;
    return 0;
}
size_t tableOf(const std::string& f, const char* tag) {
    // The table offset is 8 bytes into its directory record.
    return get32(f, entryOf(f, tag) + 8);
}
// The Windows Unicode cmap record.
size_t cmapRecord(const std::string& f) {
    const size_t cmap = tableOf(f, "cmap");
    // The cmap header has a record count at +2 and 8-byte records from +4 (platform, encoding,
    // 32-bit offset); the first record with platform 3, Windows, is taken.
    for (uint32_t j = 0; j < get16(f, cmap + 2); ++j)
        if (get16(f, cmap + 4 + 8 * j) == 3) return cmap + 4 + 8 * j;
    ADD_FAILURE() << "no Windows cmap";
    return 0;
}
size_t cmapSubtable(const std::string& f) {
    // The record's subtable offset counts from the start of cmap.
    return tableOf(f, "cmap") + get32(f, cmapRecord(f) + 4);
}

TEST(ReadTrueType, OcrB) {
    TrueTypeFont font;
    // Starting with a stale text shows a successful read clears the error.
    std::string error = "stale";
    ASSERT_TRUE(readTrueType(fixture("OCRB.ttf"), 0, font, error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(font.name, "OCRBRegular");
    EXPECT_EQ(font.baseFont, "OCRBRegular");
    EXPECT_EQ(font.descriptor, kOcrbDescriptor);
    EXPECT_FALSE(font.symbolic);
    EXPECT_TRUE(font.fixedPitch);
    EXPECT_EQ(font.lineHeight, 1274);
    EXPECT_EQ(font.descent, -336);
    // The font lists only 4 long metrics; every later glyph shares the last advance.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(font.widths[b], 723) << b;
}

TEST(ReadTrueType, ProportionalBoldItalicWithCompositeGlyph) {
    TrueTypeFont font;
    std::string error;
    ASSERT_TRUE(readTrueType(fixture("OCRB-Variant.ttf"), 0, font, error)) << error;
    EXPECT_EQ(font.baseFont, "OCRBVariantBoldItalic,BoldItalic");
    EXPECT_EQ(font.descriptor, kVariantDescriptor);
    EXPECT_EQ(font.weight, 700);
    EXPECT_DOUBLE_EQ(font.italicAngle, -12);
    std::istringstream expected(kVariantWidths);
    for (int b = 32; b < 256; ++b) {
        int width = 0;
        expected >> width;
        EXPECT_EQ(font.widths[b], width) << "byte " << b;
    }
    // 532 is the variant's MissingWidth; it fills bytes 0–31, and many listed bytes also have it.
    for (int b = 0; b < 32; ++b)
        EXPECT_EQ(font.widths[b], 532) << b;
}

TEST(ReadTrueType, GreekCodePage) {
    TrueTypeFont font;
    std::string error;
    ASSERT_TRUE(readTrueType(fixture("OCRB-Variant.ttf"), 161, font, error)) << error;
    // Gamma, Theta, Lambda, Xi, Pi, Sigma, Upsilon, Phi, Psi; Alpha has no glyph of its own.
    const std::pair<int, int> rows[] = {{0xC3, 555}, {0xC8, 740}, {0xCB, 851}, {0xCE, 362},
                                        {0xD0, 436}, {0xD3, 547}, {0xD5, 621}, {0xD6, 658},
                                        {0xD8, 732}, {0xC1, 532}, {0xAA, 532}, {'A', 305}};
    // 'A' keeps 305 as in the Western list, while 0xAA, undefined in Greek, and Alpha fall to 532.
    for (const auto& [byte, width] : rows)
        EXPECT_EQ(font.widths[byte], width) << std::hex << byte;
    // The box differs from the Western descriptor's, so it depends on the code page read.
    EXPECT_NE(font.descriptor.find("/FontBBox [0 -236 614 773]"), std::string::npos) << font.descriptor;
}

TEST(ReadTrueType, StyleFlags) {
    struct Row {
        const char* file;
        int weight;
        uint32_t fixedAngle; // 16.16
        const char* baseFont;
        const char* descriptorStart;
        const char* angleText;
    };
    // A usWeightClass above 500 adds Bold and StemV 120; 500 does not. italicAngle is signed
    // 16.16: 0xFFF38000 is -13 + 0.5 = -12.5, and 0x0000028F is 655/65536 ≈ 0.01, still italic.
    // 0xFFFFFFF0 is -16/65536, printed as 0 and not italic. Flags 97 is 33 plus the italic bit 64,
    // and the variant row shows the suffix follows these fields, not the font's name.
    const Row rows[] = {
        {"OCRB.ttf", 700, 0xFFF40000, "OCRBRegular,BoldItalic", "/Flags 97 ",
         " /StemV 120 /ItalicAngle -12 "},
        {"OCRB.ttf", 501, 0, "OCRBRegular,Bold", "/Flags 33 ", " /StemV 120 /ItalicAngle 0 "},
        {"OCRB.ttf", 500, 0x00080000, "OCRBRegular,Italic", "/Flags 97 ", " /StemV 70 /ItalicAngle 8 "},
        {"OCRB.ttf", 400, 0xFFF38000, "OCRBRegular,Italic", "/Flags 97 ", " /StemV 70 /ItalicAngle -12.5 "},
        {"OCRB.ttf", 400, 0x0000028F, "OCRBRegular,Italic", "/Flags 97 ", " /StemV 70 /ItalicAngle 0.01 "},
        {"OCRB.ttf", 400, 0xFFFFFFF0, "OCRBRegular", "/Flags 33 ", " /StemV 70 /ItalicAngle 0 "},
        {"OCRB-Variant.ttf", 400, 0, "OCRBVariantBoldItalic", "/Flags 32 ", " /StemV 70 /ItalicAngle 0 "},
    };
    for (const auto& r : rows) {
        std::string bytes = fixture(r.file);
        put16(bytes, tableOf(bytes, "OS/2") + 4, r.weight);
        put32(bytes, tableOf(bytes, "post") + 4, r.fixedAngle);
        TrueTypeFont font;
        std::string error;
        ASSERT_TRUE(readTrueType(bytes, 0, font, error)) << error;
        EXPECT_EQ(font.baseFont, r.baseFont);
        EXPECT_EQ(font.descriptor.rfind(r.descriptorStart, 0), 0u) << font.descriptor;
        EXPECT_NE(font.descriptor.find(r.angleText), std::string::npos) << font.descriptor;
    }
}

// A file cut short either fails or, when the cut spares every table read, reads as the whole file.
TEST(ReadTrueType, TruncatedFiles) {
    for (const char* name : {"OCRB.ttf", "OCRB-Variant.ttf"}) {
        const std::string whole = fixture(name);
        TrueTypeFont full;
        std::string error;
        ASSERT_TRUE(readTrueType(whole, 0, full, error));
        int failures = 0;
        // Cuts step by 97 bytes from an empty copy upward, and at least one cut must fail.
        for (size_t cut = 0; cut < whole.size(); cut += 97) {
            TrueTypeFont font;
            // A copy of exactly the cut length, so that any read past it is caught by the sanitizers.
            const std::string part = whole.substr(0, cut);
            if (readTrueType(part, 0, font, error)) {
                EXPECT_EQ(font.descriptor, full.descriptor) << name << " cut at " << cut;
                EXPECT_EQ(font.widths, full.widths) << name << " cut at " << cut;
            } else {
                EXPECT_NE(error, "") << name << " cut at " << cut;
                ++failures;
            }
        }
        EXPECT_GT(failures, 0);
    }
}

// A labelled in-place change to a copy of a fixture.
struct Corruption {
    const char* label;
    std::function<void(std::string&)> apply;
};

TEST(ReadTrueType, FieldsPointingOutsideTheFileAreErrors) {
    const Corruption cases[] = {
        {"numTables", [](std::string& f) { put16(f, 4, 0xFFFF); }},
        {"head offset", [](std::string& f) { put32(f, entryOf(f, "head") + 8, 0x7FFFFFF0); }},
        {"negative hmtx offset", [](std::string& f) { put32(f, entryOf(f, "hmtx") + 8, 0xFFFFFFF0); }},
        {"OS/2 at the end", [](std::string& f) { put32(f, entryOf(f, "OS/2") + 8, f.size() - 10); }},
        {"unitsPerEm 0", [](std::string& f) { put16(f, tableOf(f, "head") + 18, 0); }},
        {"no long metrics", [](std::string& f) { put16(f, tableOf(f, "hhea") + 34, 0); }},
        {"cmap record count",
         [](std::string& f) {
             put16(f, cmapRecord(f), 7); // no match before the records run past the file
             put16(f, tableOf(f, "cmap") + 2, 0xFFFF);
         }},
        {"cmap subtable offset", [](std::string& f) { put32(f, cmapRecord(f) + 4, 0xFFFFFF00); }},
        {"segment count", [](std::string& f) { put16(f, cmapSubtable(f) + 6, 0xFFFE); }},
        {"idRangeOffset",
         [](std::string& f) {
             const size_t sub = cmapSubtable(f);
             // Format 4 stores segCountX2 at +6; after the 14-byte header come endCode, a 2-byte
             // pad, then startCode, idDelta and idRangeOffset, each of segCount entries, so
             // idRangeOffset starts at 16 + 6 × segCount.
             const uint32_t segCount = get16(f, sub + 6) / 2;
             put16(f, sub + 16 + 6 * segCount + 2, 0xFFFE); // second segment
         }},
        {"loca entries",
         [](std::string& f) {
             const size_t loca = tableOf(f, "loca"), length = get32(f, entryOf(f, "loca") + 12);
             // Every 16-bit word of loca gets a large, rising value, so glyph offsets run past
             // glyf.
             for (size_t i = 0; i < length / 2; ++i)
                 put16(f, loca + 2 * i, 0x8000 + i);
         }},
        {"glyf offset", [](std::string& f) { put32(f, entryOf(f, "glyf") + 8, f.size() - 4); }},
        {"name count",
         [](std::string& f) {
             // 12-byte name records start at +6: platform, encoding, language, name ID, length,
             // offset. With every platform set to 7 and the count raised to 0xFFFF, the search for
             // a Windows record runs past the file.
             const size_t name = tableOf(f, "name");
             for (uint32_t j = 0; j < get16(f, name + 2); ++j)
                 put16(f, name + 6 + 12 * j, 7);
             put16(f, name + 2, 0xFFFF);
         }},
        {"name length",
         [](std::string& f) {
             const size_t name = tableOf(f, "name");
             // Each record's length claims 0xFFF0 bytes of string.
             for (uint32_t j = 0; j < get16(f, name + 2); ++j)
                 put16(f, name + 6 + 12 * j + 8, 0xFFF0);
         }},
        {"name strings", [](std::string& f) { put16(f, tableOf(f, "name") + 4, 0xFFFF); }},
        {"no glyf table", [](std::string& f) { f.replace(entryOf(f, "glyf"), 4, "glyx"); }},
        {"no head table", [](std::string& f) { f.replace(entryOf(f, "head"), 4, "heax"); }},
        {"no Windows full name",
         [](std::string& f) {
             // Only the platforms change, so the file is otherwise intact yet has no Windows name
             // record, which alone is an error.
             const size_t name = tableOf(f, "name");
             for (uint32_t j = 0; j < get16(f, name + 2); ++j)
                 put16(f, name + 6 + 12 * j, 7);
         }},
    };
    // Every case runs on both fixtures.
    for (const char* file : {"OCRB.ttf", "OCRB-Variant.ttf"}) {
        for (const auto& c : cases) {
            std::string bytes = fixture(file);
            c.apply(bytes);
            TrueTypeFont font;
            std::string error;
            EXPECT_FALSE(readTrueType(bytes, 0, font, error)) << file << ": " << c.label;
            EXPECT_EQ(error.rfind("Invalid TrueType font: ", 0), 0u) << error;
        }
    }
}

TEST(ReadTrueType, WithoutWindowsCmapEveryByteIsGlyphZero) {
    // Without a Windows Unicode cmap the read still succeeds: every byte takes glyph 0 and so the
    // width 532, and the font is not symbolic. The cases rename cmap, set the record's platform to
    // 4, and make the subtable report format 6.
    const Corruption cases[] = {
        {"no cmap table", [](std::string& f) { f.replace(entryOf(f, "cmap"), 4, "cmax"); }},
        {"no Windows record", [](std::string& f) { put16(f, cmapRecord(f), 4); }},
        {"subtable not format 4", [](std::string& f) { put16(f, cmapSubtable(f), 6); }},
    };
    for (const auto& c : cases) {
        std::string bytes = fixture("OCRB-Variant.ttf");
        c.apply(bytes);
        TrueTypeFont font;
        std::string error;
        ASSERT_TRUE(readTrueType(bytes, 0, font, error)) << c.label << ": " << error;
        for (int b = 0; b < 256; ++b)
            EXPECT_EQ(font.widths[b], 532) << c.label << " " << b;
        EXPECT_FALSE(font.symbolic);
    }
}

TEST(ReadTrueType, SymbolicCmapTakesTheSymbolicName) {
    std::string bytes = fixture("OCRB.ttf");
    put16(bytes, cmapRecord(bytes) + 2, 0); // Windows symbol encoding
    const size_t name = tableOf(bytes, "name");
    // The Windows name records are switched to encoding 0 as well, and the name is still read from
    // them.
    for (uint32_t j = 0; j < get16(bytes, name + 2); ++j)
        if (get16(bytes, name + 6 + 12 * j) == 3) put16(bytes, name + 6 + 12 * j + 2, 0);
    TrueTypeFont font;
    std::string error;
    ASSERT_TRUE(readTrueType(bytes, 0, font, error)) << error;
    EXPECT_TRUE(font.symbolic);
    EXPECT_EQ(font.name, "OCRBRegular");
    // Flags 5 is symbolic 4 plus fixed pitch 1, in place of non-symbolic 32.
    EXPECT_EQ(font.descriptor.rfind("/Flags 5 ", 0), 0u) << font.descriptor;
}

} // namespace
} // namespace tuk::pdf
