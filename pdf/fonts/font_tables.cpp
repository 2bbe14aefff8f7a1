/*
 * Serves built-in metrics for the standard families: width tables chosen by charset and style for
 * Arial and Times New Roman, single tables for Courier, Symbol and ZapfDingbats, each with a line
 * height and descent. standardDescriptor combines those line metrics with the outline box, flags
 * and heights in kShapes to write descriptor entries for a family named without embedding.
 */
#include "pdf/fonts/font_tables.h"

#include "pdf/fonts/std_font_data.h"

#include <cstdio>

namespace tuk::pdf {

namespace {

constexpr int16_t kCourierWidth = 600;

struct CourierTable {
    int16_t widths[256];
    // Every code gets 600, so Courier widths ignore charset and style.
    constexpr CourierTable() : widths{} {
        for (auto& w : widths)
            w = kCourierWidth;
    }
};
constexpr CourierTable kCourier;

// Outline boxes and stems of the Windows core fonts each family stands for.
struct FamilyShape {
    std::string_view family;
    int flags; // 32 non-symbolic, plus 2 serif, plus 1 fixed pitch
    int bbox[4];
    int capHeight, xHeight;
    double italicAngle;
};
constexpr FamilyShape kShapes[] = {
    {"Arial", 32, {-665, -325, 2000, 1040}, 716, 519, -12},
    {"TimesNewRoman", 34, {-568, -307, 2000, 1007}, 662, 448, -16.33},
    {"CourierNew", 33, {-122, -680, 623, 1021}, 571, 423, -12},
};

} // namespace

StdFontMetrics standardFontMetrics(std::string_view family, int style, int charset) {
    const int styleIndex = style & 3;
    const int set = fontdata::charsetIndex(charset);
    if (family == "TimesNewRoman") return {fontdata::kTimesNewRomanWidths[set][styleIndex], 1107, -216};
    if (family == "CourierNew") return {kCourier.widths, 1133, -300};
    if (family == "Symbol") return {fontdata::kSymbolWidths, 1225, -220};
    if (family == "ZapfDingbats") return {fontdata::kZapfDingbatsWidths, 1221, -221};
    // Any family not matched above, Arial included, gets Arial's widths and line metrics.
    return {fontdata::kArialWidths[set][styleIndex], 1221, -221};
}

std::string standardDescriptor(std::string_view family, int style) {
    // An unknown family keeps the first entry, Arial.
    const FamilyShape* shape = &kShapes[0];
    for (const FamilyShape& s : kShapes)
        if (s.family == family) shape = &s;
    const StdFontMetrics m = standardFontMetrics(shape->family, style, 0);
    const bool bold = style & 1, italic = style & 2;
    // Italic adds 64 to the flags: Times italic gives /Flags 98.
    std::string d = "/Flags " + std::to_string(shape->flags + (italic ? 64 : 0));
    d += " /FontBBox [" + std::to_string(shape->bbox[0]) + " " + std::to_string(shape->bbox[1]) + " " +
         std::to_string(shape->bbox[2]) + " " + std::to_string(shape->bbox[3]) + "]";
    char angle[16] = "0";
    if (italic) std::snprintf(angle, sizeof angle, "%g", shape->italicAngle);
    d += " /ItalicAngle " + std::string(angle);
    // Ascent is line height plus the negative descent: Arial 1221 - 221 = 1000, Times 1107 - 216 =
    // 891.
    d += " /Ascent " + std::to_string(m.lineHeight + m.descent);
    d += " /Descent " + std::to_string(m.descent);
    d += " /CapHeight " + std::to_string(shape->capHeight);
    d += " /XHeight " + std::to_string(shape->xHeight);
    d += " /StemV " + std::to_string(bold ? 120 : 70);
    return d;
}

} // namespace tuk::pdf
