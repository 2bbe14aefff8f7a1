/*
 * Builds the line-letter layout from the options and draws spool lines on letter pages. flowLine
 * ties the steps together: linesFor counts the lines a text takes, place chooses this page or a
 * continuation page, continuePage closes and reopens pages with their labels, and drawLine draws
 * the text whole, condensed or broken. Every measurement and every drawing uses the bold text
 * font, set right before use.
 */
#include "compose/line_letter.h"

#include "compose/letter_notes.h"
#include "compose/page_flow.h"
#include "config/settings.h"
#include "pdf/writer.h"
#include "spool/model.h"

#include <algorithm>

namespace tuk {

namespace {

PictureBox pictureBox(const SettingsGroup& o, std::string_view file, std::string_view prefix) {
    const std::string p(prefix);
    // With the prefix "logo", the keys read are logoLEFT, logoTOP, logoWIDTH and logoHEIGHT,
    // beside the file key.
    return {o.text(file), o.number(p + "LEFT"), o.number(p + "TOP"), o.number(p + "WIDTH"),
            o.number(p + "HEIGHT")};
}

} // namespace

LineLetterLayout LineLetterLayout::fromOptions(const SettingsGroup& o) {
    LineLetterLayout l;
    l.logo = pictureBox(o, "headLOGO", "logo");
    l.address = pictureBox(o, "headADDR", "addr");
    l.textLeft = o.number("textHorOFFSET");
    l.textTop = o.number("textVerOFFSET");
    l.normalSpacing = o.number("textHSPACING");
    l.compressedSpacing = o.number("textLSPACING");
    l.fontName = o.text("textFontNAME");
    l.fontSize = o.number("textFontSIZE");
    return l;
}

double LineLetterLayout::beginLetterPage(pdf::pdfWRITER& writer) const {
    writer.BeginPage();
    drawPicture(writer, logo);
    drawPicture(writer, address);
    return textTop;
}

namespace {

// A line's text without the blanks that end it, which print nothing.
std::string_view inked(std::string_view text) {
    const size_t end = text.find_last_not_of(' ');
    // Trailing blanks are cut before measuring, so they never push a line past kLineRight.
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

constexpr double kPageLabelBelowBottom = 7;

} // namespace

std::string documentName(const Model& model, size_t listDocument, int number) {
    std::string name = "documento " + std::to_string(number);
    if (const Recipient* recipient = model.documentRecipient(listDocument)) name += " " + recipient->name;
    return name;
}

int LineLetterLayout::drawLine(pdf::pdfWRITER& writer, double y, std::string_view text, double pitch,
                               LetterNotes* notes) const {
    // The font is set before measuring so the width test uses the same font the line is drawn in.
    writer.setFONT(fontName, fontSize, kBold, 0);
    if (textLeft + writer.GetTextWidth(inked(text)) <= kLineRight) {
        // A line that fits is drawn with its trailing blanks; only the inked part is condensed or
        // broken.
        writer.DrawText(textLeft, y, text, kLeft);
        return 1;
    }
    return drawFitted(writer, textLeft, y, inked(text), kLineRight, pitch, notes);
}

int LineLetterLayout::linesFor(pdf::pdfWRITER& writer, std::string_view text) const {
    writer.setFONT(fontName, fontSize, kBold, 0);
    if (textLeft + writer.GetTextWidth(inked(text)) <= kLineRight) return 1;
    // This uses the same fit test and breakToWidth as drawFitted, so the count matches what
    // drawLine draws.
    return static_cast<int>(breakToWidth(writer, inked(text), kLineRight - textLeft).size());
}

double LineLetterLayout::place(double y, int lines, double pitch, int& page) const {
    // A block stays put when its last baseline is within kLineBottom, or when y is already no
    // lower than one pitch below textTop, so an oversized block is drawn from the top instead of
    // moving on page after page. Example with textTop 40 and pitch 10: y 275 with 2 lines gives
    // 285 > 280, so the page count goes up and the block moves to 50.
    if (y + pitch * (lines - 1) <= kLineBottom || y <= textTop + pitch) return y;
    ++page;
    return textTop + pitch;
}

void LineLetterLayout::continuePage(pdf::pdfWRITER& writer, int page, int pages) const {
    writer.setFONT(fontName, fontSize, kBold, 0);
    // The closing page gets label page-1 below the usable area. The new page's label takes the
    // textTop line, which is why place resumes one pitch lower.
    writer.DrawText(textLeft, kLineBottom + kPageLabelBelowBottom, pageLabel(page - 1, pages), kLeft);
    writer.EndPage();
    beginLetterPage(writer);
    writer.setFONT(fontName, fontSize, kBold, 0);
    writer.DrawText(textLeft, textTop, pageLabel(page, pages), kLeft);
}

double LineLetterLayout::flowLine(pdf::pdfWRITER& writer, double y, std::string_view text, double pitch,
                                  int& page, int pages, LetterNotes& notes) const {
    const int n = linesFor(writer, text);
    const int before = page;
    y = place(y, n, pitch, page);
    if (page != before) {
        notes.note(LetterNote::AddedPage);
        // Raising the total to page covers a pagesFrom estimate that came out short, so no label
        // shows a page past its own total.
        continuePage(writer, page, std::max(pages, page));
    }
    drawLine(writer, y, text, pitch, &notes);
    return y + pitch * n;
}

} // namespace tuk
