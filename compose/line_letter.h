#pragma once
// The page layout shared by the two line-printed letter kinds (SOLLECITI and PROMEMORIA): letterhead and
// sender-address pictures, the text block's origin, the two line spacings and the font, all read from the
// main options.

#include "compose/letter_notes.h"
#include "compose/letter_parts.h"

#include <string>
#include <string_view>

namespace tuk {

class SettingsGroup;
class Model;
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
    // One spool line, bold, left-aligned at the text block's left edge; a line that would pass the right
    // edge is condensed, or broken onto further lines `pitch` apart. Returns the lines drawn.
    int drawLine(pdf::pdfWRITER& writer, double y, std::string_view text, double pitch = 0,
                 LetterNotes* notes = nullptr) const;
    // The lines drawLine takes for a text.
    int linesFor(pdf::pdfWRITER& writer, std::string_view text) const;

    // Where a letter's next block of `lines` lines goes: at y, or when it would pass the usable bottom at the
    // first line of a continuation page (page counted up).
    double place(double y, int lines, double pitch, int& page) const;
    // Ends the current page with its label and starts continuation page `page` of `pages` with the same
    // pictures and its label.
    void continuePage(pdf::pdfWRITER& writer, int page, int pages) const;
    // One spool line of a letter of `pages` pages drawn at y, or on a continuation page (page counted up,
    // the added page noted); returns the y of the line after it.
    double flowLine(pdf::pdfWRITER& writer, double y, std::string_view text, double pitch, int& page,
                    int pages, LetterNotes& notes) const;
};

// The usable area of a line letter: baselines down to kLineBottom, text up to kLineRight.
inline constexpr double kLineBottom = 280;
inline constexpr double kLineRight = 205;

// How the run's notes name a line letter: its number in the run and the recipient of its list entry.
std::string documentName(const Model& model, size_t listDocument, int number);

inline constexpr std::string_view kRunDocStart = "* NEW DOC ";
inline constexpr std::string_view kRunDocEnd = "* END DOC ";

} // namespace tuk
