#pragma once
// The page layout shared by the two line-printed letter kinds (SOLLECITI and PROMEMORIA): letterhead and
// sender-address pictures, the text block's origin, the two line spacings and the font, all read from the
// main options.

#include "compose/letter_parts.h"

#include <string>
#include <string_view>

namespace tuk {

class SettingsGroup;
namespace pdf {
class pdfWRITER;
}

struct LineLetterLayout {
    PictureBox logo, address;
    double textLeft = 0, textTop = 0;
    double normalSpacing = 0, compressedSpacing = 0; // distance between lines is twice the spacing
    std::string fontName;
    double fontSize = 0;

    static LineLetterLayout fromOptions(const SettingsGroup& options);

    // BeginPage and the two pictures; returns the first line's y.
    double beginLetterPage(pdf::pdfWRITER& writer) const;
    // One spool line, bold, left-aligned at the text block's left edge.
    void drawLine(pdf::pdfWRITER& writer, double y, std::string_view text) const;
};

inline constexpr std::string_view kRunDocStart = "* NEW DOC ";
inline constexpr std::string_view kRunDocEnd = "* END DOC ";

} // namespace tuk
