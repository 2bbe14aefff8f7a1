#include "pdf/fonts/font_tables.h"

#include "pdf/fonts/std_font_data.h"

namespace tuk::pdf {

namespace {

constexpr int16_t kCourierWidth = 600;

struct CourierTable {
    int16_t widths[256];
    constexpr CourierTable() : widths{} {
        for (auto& w : widths)
            w = kCourierWidth;
    }
};
constexpr CourierTable kCourier;

} // namespace

StdFontMetrics standardFontMetrics(std::string_view family, int style, int charset) {
    const int styleIndex = style & 3;
    const int set = fontdata::charsetIndex(charset);
    if (family == "TimesNewRoman") return {fontdata::kTimesNewRomanWidths[set][styleIndex], 1107, -216};
    if (family == "CourierNew") return {kCourier.widths, 1133, -300};
    if (family == "Symbol") return {fontdata::kSymbolWidths, 1225, -220};
    if (family == "ZapfDingbats") return {fontdata::kZapfDingbatsWidths, 1221, -221};
    return {fontdata::kArialWidths[set][styleIndex], 1221, -221};
}

} // namespace tuk::pdf
