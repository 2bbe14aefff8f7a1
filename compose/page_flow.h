#pragma once
// Where a letter's rows go when its data do not fit the space of its layout: rows split over continuation
// pages with the closing blocks after the last row, a cursor with the page's usable bottom, and lines kept
// inside the right margin (condensed, then broken). Letters that fit never take these paths.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tuk {

namespace pdf {
class pdfWRITER;
}
class LetterNotes;

// Rows per page for `rows` rows. The first page holds up to `first` rows, a continuation page up to
// `further`; the page that ends the letter also carries the closing blocks, so it holds at most `firstLast`
// rows (when it is the first page) or `furtherLast` rows, and at least one row. A single entry: everything
// fits on one page.
std::vector<int> splitRows(int rows, int first, int firstLast, int further, int furtherLast);

// How many rows fit when row k (1, 2, ...) stands at top + step * k and must stay at or above `bottom`.
int rowsFitting(float top, float step, float bottom);

// "pagina i/j", with " ...segue" when more pages follow.
std::string pageLabel(int page, int pages);

// A line cursor on the current page. Past the usable bottom, `startPage` finishes the page and starts a
// continuation page; it returns the y of the first line there.
class PageFlow {
public:
    using StartPage = std::function<double()>;

    void begin(double y, double bottom, StartPage startPage);
    double y() const { return y_; }
    // The y of a line: the cursor, or the first line of a continuation page when the cursor has passed the
    // bottom.
    double lineAt();
    // Moves the cursor down.
    void advance(double step) { y_ += step; }
    int pagesAdded() const { return added_; }

private:
    double y_ = 0, bottom_ = 0;
    StartPage startPage_;
    int added_ = 0;
};

// The narrowest a line is drawn before it is broken.
inline constexpr double kMinCondense = 0.75;

// A text broken into lines that each fit `width` when condensed to no less than kMinCondense; a word too
// long for that is broken between characters. Measured in the writer's current font.
std::vector<std::string> breakToWidth(const pdf::pdfWRITER& writer, std::string_view text, double width);

// Draws a left-aligned text at (x, y) in the writer's current font so that it ends at or before `right`:
// as it is when it fits, condensed when that is enough, else on further lines `pitch` below each other.
// Returns the number of lines drawn; `notes` learns of condensing.
int drawFitted(pdf::pdfWRITER& writer, double x, double y, std::string_view text, double right, double pitch,
               LetterNotes* notes);

// Draws a table cell at (x, y) in the writer's current font with DrawText's alignment; a right-aligned cell
// that would reach left of `left` (the previous cell's end) is condensed towards x. Returns where it ends
// on the right.
double drawCell(pdf::pdfWRITER& writer, double x, double y, std::string_view text, int align, double left,
                LetterNotes* notes);

} // namespace tuk
