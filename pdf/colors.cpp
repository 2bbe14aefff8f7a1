/*
 * Turns colour text into the writer's "#r g b", "@c m y k" or "%gray" form by trying, in order, a
 * whole number, "#RRGGBB", a percentage, an "@" list and a name; anything unmatched gives "".
 */
#include "pdf/colors.h"

#include "common/format.h"
#include "common/text.h"
#include "pdf/pdf_text.h"

#include <charconv>
#include <cstdlib>
#include <utility>

namespace tuk::pdf {

namespace {

constexpr std::pair<std::string_view, std::string_view> kNamedColors[] = {
    {"BLACK", "#0 0 0"},
    {"GRAY", "#0.502 0.502 0.502"},
    {"SILVER", "#0.753 0.753 0.753"},
    {"WHITE", "#1 1 1"},
    {"MAROON", "#0.502 0 0"},
    {"RED", "#1 0 0"},
    {"PURPLE", "#0.502 0 0.502"},
    {"FUCHSIA", "#1 0 1"},
    {"MAGENTA", "#1 0 1"},
    {"GREEN", "#0 0.502 0"},
    {"LIME", "#0 1 0"},
    {"OLIVE", "#0.502 0.502 0"},
    {"YELLOW", "#1 1 0"},
    {"NAVY", "#0 0 0.502"},
    {"BLUE", "#0 0 1"},
    {"TEAL", "#0 0.502 0.502"},
    {"AQUA", "#0 1 1"},
    {"CYAN", "#0 1 1"},
    {"ORANGE", "#1 0.498 0"},
    {"AZURE", "#0.941 1 1"},
    {"GOLD", "#1 0.843 0"},
    {"LIGHTBLUE", "#0.678 0.847 0.902"},
    {"LIGHTCYAN", "#0.878 1 1"},
    {"LIGHTGREEN", "#0.565 0.933 0.565"},
    {"LIGHTPINK", "#1 0.714 0.757"},
    {"LIGHTYELLOW", "#1 1 0.878"},
    {"TOMATO", "#1 0.388 0.278"},
    {"VIOLET", "#0.933 0.51 0.933"},
    {"PINK", "#1 0.753 0.796"},
    {"IVORY", "#1 1 0.941"},
    {"DARKGRAY", "#0.663 0.663 0.663"},
    {"DARKCYAN", "#0 0.545 0.545"},
    {"DARKBLUE", "#0 0 0.545"},
    {"BROWN", "#0.647 0.165 0.165"},
    {"BEIGE", "#0.961 0.961 0.863"},
};

// The whole trimmed text must be a decimal integer; "12abc" or "" fail and fall through to the
// later forms.
bool parseWholeNumber(std::string_view s, long long& out) {
    s = trimView(s);
    if (s.empty()) return false;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && ptr == s.data() + s.size();
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Components arrive as 0..255: 255 gives 1 and 128 about 0.502.
std::string rgbText(double r, double g, double b) {
    return "#" + numText(r / 255) + " " + numText(g / 255) + " " + numText(b / 255);
}

// A comma is read as the decimal point, so "12,5" gives 12.5.
double percentValue(std::string_view s) {
    return leadingNumber(replaceAll(trimView(s), ",", "."));
}

} // namespace

std::string parseColor(std::string_view colourText) {
    const std::string_view s = trimView(colourText);
    if (long long value = 0; parseWholeNumber(s, value)) {
        // Without this, -1 would come out white; for other numbers the low byte is red, so 255
        // gives "#1 0 0" and 0xFF0000 gives blue.
        if (value == -1) value = 0;
        return rgbText(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
    }
    if (s.size() == 7 && s[0] == '#') {
        int v[6];
        bool ok = true;
        // Stops at the first non-hex digit; a bad "#..." then reaches the name lookup, which
        // matches nothing.
        for (int i = 0; i < 6; ++i)
            ok = ok && (v[i] = hexDigit(s[i + 1])) >= 0;
        if (ok) return rgbText(v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]);
    }
    // The percentage is of darkness: "%25" gives gray 0.75, "%0" white and "%100" black.
    if (!s.empty() && s[0] == '%') return "%" + numText((100 - percentValue(s.substr(1))) / 100);
    if (!s.empty() && s[0] == '@') {
        const auto parts = split(s.substr(1), ";");
        // Four parts are CMYK percentages, "@0;100;100;0" giving "@0 1 1 0"; three parts are
        // 0..255 RGB values for rgbText, not percentages.
        if (parts.size() == 4)
            return "@" + numText(percentValue(parts[0]) / 100) + " " + numText(percentValue(parts[1]) / 100) +
                   " " + numText(percentValue(parts[2]) / 100) + " " + numText(percentValue(parts[3]) / 100);
        if (parts.size() == 3)
            return rgbText(percentValue(parts[0]), percentValue(parts[1]), percentValue(parts[2]));
        return "";
    }
    // Only the text before "|" names the colour, in any case: "red|x" gives "#1 0 0".
    const std::string name = toUpper(trimView(s.substr(0, s.find('|'))));
    for (const auto& [key, colour] : kNamedColors)
        if (key == name) return std::string(colour);
    return "";
}

} // namespace tuk::pdf
