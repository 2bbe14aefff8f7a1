#pragma once
// Built-in metrics of the standard font families.

#include <cstdint>
#include <string>
#include <string_view>

namespace tuk::pdf {

struct StdFontMetrics {
    const int16_t* widths; // 256 entries, thousandths of an em
    int16_t lineHeight;    // baseline to baseline at line spacing 1, thousandths of an em
    int16_t descent;       // thousandths of an em, negative
};

// family is one of "Arial", "TimesNewRoman", "CourierNew", "Symbol", "ZapfDingbats"; any other name is Arial.
// style bits: 1 bold, 2 italic (other bits ignored). charset 0 (Western) or 161, 162, 186, 204, 238;
// any other charset is treated as 0.
StdFontMetrics standardFontMetrics(std::string_view family, int style, int charset);

// The font descriptor entries ("/Flags ... /StemV n") of Arial, TimesNewRoman or CourierNew in a style,
// for a font dictionary that names the family without embedding it. Ascent and descent follow the
// line metrics the layout uses.
std::string standardDescriptor(std::string_view family, int style);

} // namespace tuk::pdf
