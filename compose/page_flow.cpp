/*
 * Page and line fitting helpers for letters. They split a row count into per-page shares, count
 * the rows that fit a band, build page labels, and track a y that starts a new page once it passes
 * the bottom. They also break text into lines no wider than condensing can rescue, then draw each
 * line squeezed horizontally where needed, noting the condensing in LetterNotes.
 */
#include "compose/page_flow.h"

#include "compose/letter_notes.h"
#include "compose/letter_parts.h"
#include "pdf/writer.h"

#include <algorithm>
#include <cmath>

namespace tuk {

std::vector<int> splitRows(int rows, int first, int firstLast, int further, int furtherLast) {
    // Rows that fit within firstLast stay on one page, and a negative firstLast counts as 0.
    if (rows <= std::max(firstLast, 0)) return {rows};
    further = std::max(further, 1);
    furtherLast = std::clamp(furtherLast, 1, further);
    std::vector<int> pages;
    // Each page that does not end the letter leaves at least one row for the one that does.
    int left = rows;
    // The first page may take no rows but never all of them. Example: rows 25, first 10, further
    // 12, furtherLast 8 gives 10; then 12 leaves 3 ≤ 8, so the result is {10, 12, 3}.
    int take = std::clamp(std::min(first, left - 1), 0, left - 1);
    pages.push_back(take);
    left -= take;
    // The loop runs only while left exceeds furtherLast, which is at least 1, so left is at least
    // 2 and every step takes at least one row.
    while (left > furtherLast) {
        take = std::min(further, left - 1);
        pages.push_back(take);
        left -= take;
    }
    pages.push_back(left);
    return pages;
}

int rowsFitting(float top, float step, float bottom) {
    // A zero or negative step gives 0, which also keeps the loop below from running without end.
    if (step <= 0) return 0;
    int k = 0;
    // The same single-precision sum the composers place rows with.
    while (top + step * static_cast<float>(k + 1) <= bottom)
        ++k;
    return k;
}

std::string pageLabel(int page, int pages) {
    std::string label = "pagina " + std::to_string(page) + "/" + std::to_string(pages);
    // Every page but the last says the letter continues: "pagina 1/3 ...segue", but "pagina 3/3".
    if (page < pages) label += " ...segue";
    return label;
}

void PageFlow::begin(double y, double bottom, StartPage startPage) {
    y_ = y;
    bottom_ = bottom;
    startPage_ = std::move(startPage);
    added_ = 0;
}

double PageFlow::lineAt() {
    // A page starts only once y is already past the bottom and a starter was given; without one, y
    // runs on past the bottom. added_ counts the pages started.
    if (y_ > bottom_ && startPage_) {
        y_ = startPage_();
        ++added_;
    }
    return y_;
}

std::vector<std::string> breakToWidth(const pdf::pdfWRITER& w, std::string_view text, double width) {
    // most is the widest natural width that a kMinCondense squeeze still brings within width, so
    // every line built here can later be condensed to fit.
    const double most = width / kMinCondense;
    std::vector<std::string> lines;
    std::string line;
    auto fits = [&](std::string_view s) { return w.GetTextWidth(s) <= most; };
    size_t p = 0;
    while (p < text.size()) {
        const size_t blank = std::min(text.find(' ', p), text.size());
        std::string_view word = text.substr(p, blank - p);
        p = blank + 1;
        // A run of blanks yields empty words, which are skipped, so several blanks come out as
        // one.
        if (word.empty()) continue;
        const std::string joined = line.empty() ? std::string(word) : line + " " + std::string(word);
        if (fits(joined)) {
            line = joined;
            continue;
        }
        if (!line.empty()) lines.push_back(line);
        line.clear();
        // A word wider than the line: broken between characters.
        for (char c : word) {
            // A break needs a non-empty line, so a single character wider than the limit still
            // gets a line of its own.
            if (!line.empty() && !fits(line + c)) {
                lines.push_back(line);
                line.clear();
            }
            line += c;
        }
    }
    // An empty or all-blank text yields one empty line, so callers always count at least one.
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

namespace {

void drawCondensed(pdf::pdfWRITER& w, double x, double y, std::string_view text, double width,
                   LetterNotes* notes) {
    const double full = w.GetTextWidth(text);
    if (full <= width) {
        w.DrawText(x, y, text, kLeft);
        return;
    }
    if (notes) notes->note(LetterNote::Condensed);
    // The scale is width over full, floored at kMinCondense. Example: width 100 and full 125 gives
    // 0.8.
    w.BeginSpace(x, y, std::max(width / full, kMinCondense), 1, 0);
    w.DrawText(0, 0, text, kLeft);
    w.EndSpace();
}

} // namespace

int drawFitted(pdf::pdfWRITER& w, double x, double y, std::string_view text, double right, double pitch,
               LetterNotes* notes) {
    const double width = right - x;
    if (x + w.GetTextWidth(text) <= right) {
        w.DrawText(x, y, text, kLeft);
        return 1;
    }
    const std::vector<std::string> lines = breakToWidth(w, text, width);
    for (size_t i = 0; i < lines.size(); ++i)
        drawCondensed(w, x, y + pitch * static_cast<double>(i), lines[i], width, notes);
    return static_cast<int>(lines.size());
}

double drawCell(pdf::pdfWRITER& w, double x, double y, std::string_view text, int align, double left,
                LetterNotes* notes) {
    const double width = w.GetTextWidth(text);
    const double start = align == kRight ? x - width : align == kCentre ? x - width / 2 : x;
    // Only right-aligned text whose left end would fall before left, with x itself right of left,
    // is squeezed; everything else is drawn as asked. Example: x 150, left 100, width 60 gives
    // start 90, so the scale is 50/60 and drawing starts at 100.
    if (align != kRight || start >= left || x <= left) {
        w.DrawText(x, y, text, align);
        // Returns the right end of the drawn text.
        return start + width;
    }
    if (notes) notes->note(LetterNote::Condensed);
    const double scale = std::max((x - left) / width, kMinCondense);
    w.BeginSpace(x - width * scale, y, scale, 1, 0);
    w.DrawText(0, 0, text, kLeft);
    w.EndSpace();
    return x;
}

} // namespace tuk
