/*
 * Drawing and settings helpers shared by the letter composers. They cover pictures stretched into
 * boxes, fold-mark lines, typed reads of layout keys, and rich-box helpers that measure overflow
 * and keep spool "<" characters from being read as tags.
 */
#include "compose/letter_parts.h"

#include "config/settings.h"
#include "pdf/writer.h"

namespace tuk {

void drawPicture(pdf::pdfWRITER& writer, const PictureBox& box) {
    writer.DrawImage(box.file, box.left, box.top, box.width, box.height, 1, "", false);
}

void FoldMarks::draw(pdf::pdfWRITER& w) const {
    w.DrawLine(from1.x, from1.y, to1.x, to1.y, 0);
    w.DrawLine(from2.x, from2.y, to2.x, to2.y, 0);
}

float LayoutKeys::n(const char* key) const {
    return g_.number(key);
}

const std::string& LayoutKeys::t(const char* key) const {
    return g_.text(key);
}

FoldMarks LayoutKeys::folds(std::string_view prefix) const {
    const std::string k(prefix);
    // With the prefix "fold", the first point reads "foldZ1X1" and "foldZ1Y1". The four points are
    // the start and end of each of the two marks.
    auto at = [&](const char* x, const char* y) { return Point{n((k + x).c_str()), n((k + y).c_str())}; };
    return {at("Z1X1", "Z1Y1"), at("Z1X2", "Z1Y2"), at("Z2X1", "Z2Y1"), at("Z2X2", "Z2Y2")};
}

PictureBox LayoutKeys::picture(const char* file, const char* left, const char* top, const char* width,
                               const char* height) const {
    return {t(file), n(left), n(top), n(width), n(height)};
}

void defineLiteralTag(pdf::pdfWRITER& w) {
    w.SetTextTag(kLiteralTag, "", 0, -1, 0, "", "");
}

int richLinesBeyond(pdf::pdfWRITER& measure, const Box& box, double height, double lineHeight,
                    const std::string& text) {
    // The trial height grows one line at a time, and the loop takes a non-empty return from
    // DrawTextRich as text left over. The cap stops text that never fits, so a result of 10 can
    // also mean the text still overflows.
    constexpr int kMaxLines = 10;
    int lines = 0;
    while (lines < kMaxLines &&
           !measure.DrawTextRich(box.x, box.y, box.w, height + lines * lineHeight, text, kBoxLeft, kNoFrame)
                .empty())
        ++lines;
    return lines;
}

std::string richLiteral(std::string_view text) {
    // "<" followed by an empty literal tag pair: the characters after it can no longer form a tag.
    static const std::string escaped =
        "<<" + std::string(kLiteralTag) + "></" + std::string(kLiteralTag) + ">";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Only "<" is rewritten; every other byte is copied unchanged.
        if (c == '<')
            out += escaped;
        else
            out += c;
    }
    return out;
}

} // namespace tuk
