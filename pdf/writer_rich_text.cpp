// Tagged text laid out in a box: style stack, collapsed blanks, paragraph lines, wrapping, alignment,
// justification, vertical placement, back-colour rectangles and the text that did not fit.

#include "common/text.h"
#include "pdf/writer.h"

#include <cmath>

namespace tuk::pdf {

namespace {
constexpr char kOpenTag = '\x01';
constexpr char kCloseTag = '\x02';
constexpr char kContinuation = '\xFF';
} // namespace

struct pdfWRITER::RichLayout {
    struct Level {
        std::string family;
        int style = 0, encoding = 0;
        double size = 10;
        int slot = 0;
        std::string fontColor, backColor;
        int tag = 0; // index of the tag that opened it, 0 for the box's own level
    };
    struct Run {
        std::string text;
        double width = 0;
        std::string family;
        int style = 0, encoding = 0;
        double size = 0;
        int slot = 0;
        std::string fontColor, backColor;
        double blankWidth = 0;
        bool blankAfterTag = false;
    };
    struct Line {
        double width = 0;
        int blanks = 0;
        double height = 0;  // above the baseline
        double descent = 0; // negative
        std::vector<Run> runs;
        bool endsParagraph = false, indented = false;
        std::vector<int> openTags; // tag state at its end
        size_t restAt = std::string::npos;
    };

    double usableWidth = 0, usableHeight = 0, indent = 0, top = 0;
    std::string coded;
    std::vector<Level> levels;
    std::vector<Line> lines;
    std::string word;
    size_t wordStart = 0;
    long long wordUnits = 0; // glyph widths of `word` in the last level's font

    std::vector<int> openTags() const {
        std::vector<int> tags;
        for (size_t i = 1; i < levels.size(); ++i)
            tags.push_back(levels[i].tag);
        return tags;
    }
    void startLine(double width, bool indented) {
        lines.emplace_back();
        lines.back().width = width;
        lines.back().indented = indented;
    }
};

void pdfWRITER::closeRichWord(RichLayout& box, size_t level, bool withBlank) {
    const RichLayout::Level& v = box.levels[level];
    RichLayout::Line& line = box.lines.back();
    RichLayout::Run run;
    run.text = std::move(box.word);
    box.word.clear();
    if (withBlank) {
        run.text += ' ';
        run.blankWidth = MeasureText(" ", v.slot, v.size);
        ++line.blanks;
    }
    run.width = MeasureText(run.text, v.slot, v.size);
    run.family = v.family;
    run.style = v.style;
    run.encoding = v.encoding;
    run.size = v.size;
    run.slot = v.slot;
    run.fontColor = v.fontColor;
    run.backColor = v.backColor;
    line.width += run.width;

    const FontSlot& font = fonts_[static_cast<size_t>(v.slot) - 1];
    double s = v.size * font.lineHeight / 1000 / scale_;
    if (box.lines.size() > 1) s *= lineSpacing_;
    const double d = v.size * font.descent / 1000 / scale_;
    if (s > line.height) {
        line.descent = d;
        line.height = s + d;
    }
    line.runs.push_back(std::move(run));
}

void pdfWRITER::layoutRich(RichLayout& box, std::string_view coded) {
    const size_t length = coded.size();
    // The last character is never visited.
    for (size_t p = 0; p + 1 < length; ++p) {
        const char c = coded[p];
        double pendingWidth = 0;
        if (c == kOpenTag) {
            const auto k = static_cast<unsigned char>(coded[p + 1]);
            if (!box.word.empty()) closeRichWord(box, box.levels.size() - 1, false);
            RichLayout::Level level = box.levels.back();
            level.tag = k;
            if (k >= 1 && k <= tags_.size()) {
                const TagSlot& tag = tags_[k - 1];
                if (!tag.family.empty()) {
                    level.family = tag.family;
                    level.encoding = tag.encoding;
                }
                if (tag.size != 0) level.size = tag.size;
                if (tag.style != -1) level.style |= tag.style;
                if (!tag.fontColor.empty()) level.fontColor = tag.fontColor;
                if (!tag.backColor.empty()) level.backColor = tag.backColor;
                setFONT(level.family, level.size, level.style, level.encoding);
                level.slot = fontSlot_;
            }
            box.levels.push_back(std::move(level));
            ++p;
        } else if (c == kCloseTag) {
            closeRichWord(box, box.levels.size() - 1, false);
            if (p + 2 < length && coded[p + 2] == ' ') {
                RichLayout::Line& line = box.lines.back();
                RichLayout::Run& run = line.runs.back();
                const double before = run.width;
                run.text += ' ';
                run.blankWidth = MeasureText(" ", run.slot, run.size);
                run.width = MeasureText(run.text, run.slot, run.size);
                run.blankAfterTag = true;
                line.width += run.width - before;
                ++line.blanks;
            }
            if (box.levels.size() > 1) box.levels.pop_back();
            ++p;
        } else if (c == '\r') {
            if (!box.word.empty()) closeRichWord(box, box.levels.size() - 1, false);
            RichLayout::Line& line = box.lines.back();
            line.endsParagraph = true;
            line.openTags = box.openTags();
            line.restAt = p + 1;
            box.startLine(box.indent, true);
            continue;
        } else if (c == ' ') {
            if (!box.word.empty()) closeRichWord(box, box.levels.size() - 1, true);
        } else {
            const RichLayout::Level& level = box.levels.back();
            if (box.word.empty()) {
                box.wordStart = p;
                box.wordUnits = 0;
            }
            box.word += c;
            if (level.slot > 0 && static_cast<size_t>(level.slot) <= fonts_.size()) {
                box.wordUnits +=
                    fonts_[static_cast<size_t>(level.slot) - 1].widths[static_cast<unsigned char>(c)];
                pendingWidth = WidthOfUnits(box.wordUnits, 0, box.word.size(), level.size);
            }
        }

        RichLayout::Line& line = box.lines.back();
        // An empty line at the left edge gains nothing from wrapping: an over-long word stays on it.
        if (line.width + pendingWidth > box.usableWidth && (!line.runs.empty() || line.width > 0)) {
            if (!line.runs.empty() && line.runs.back().blankWidth > 0) {
                RichLayout::Run& last = line.runs.back();
                last.text.pop_back();
                last.width -= last.blankWidth;
                line.width -= last.blankWidth;
                last.blankWidth = 0;
                --line.blanks;
            }
            line.openTags = box.openTags();
            line.restAt = box.word.empty() ? p + 1 : box.wordStart;
            box.startLine(0, false);
        }
    }
    if (!box.word.empty()) closeRichWord(box, box.levels.size() - 1, false);
    box.lines.back().endsParagraph = true;
}

std::string pdfWRITER::DrawTextRich(double X, double Y, double Width, double Height, std::string_view Text,
                                    int Align, int Options) {
    if (trimView(Text).empty()) return "";
    ensureFont();

    RichLayout box;
    const double W = Width != 0 ? Width : GetPageWidth(true) - X;
    const double H0 = Height != 0 ? Height : GetPageHeight(true) - Y;
    box.usableWidth = W - (paddingLeft_ + paddingRight_) / scale_;
    box.usableHeight = H0 - (paddingTop_ + paddingBottom_) / scale_;
    box.indent = indentation_ / scale_;
    box.top = Y + paddingTop_ / scale_;

    RichLayout::Level base;
    base.family = fontFamily_;
    base.style = fontStyle_;
    base.encoding = fontEncoding_;
    base.size = fontSize_;
    base.slot = fontSlot_;
    if (!text_.none) base.fontColor = text_.text;
    if (!fill_.none) base.backColor = fill_.text;
    box.levels.push_back(base);

    std::string coded(Text);
    const bool continuation = !coded.empty() && coded[0] == kContinuation;
    if (continuation) coded.erase(0, 1);
    coded = replaceAll(coded, "\r\n", "\r");
    for (size_t k = 1; k <= tags_.size(); ++k) {
        const std::string& name = tags_[k - 1].name;
        const char index = static_cast<char>(k);
        coded = replaceAll(coded, "<" + name + ">", std::string{kOpenTag, index});
        coded = replaceAll(coded, "</" + name + ">", std::string{kCloseTag, index});
    }
    box.coded = coded;
    box.startLine(continuation ? 0 : box.indent, !continuation);
    layoutRich(box, box.coded);

    if (Options != 1) {
        double frameHeight = Height;
        if (frameHeight == 0) {
            // Without a height the frame encloses the lines.
            frameHeight = (paddingTop_ + paddingBottom_) / scale_;
            for (const auto& line : box.lines)
                frameHeight += line.height - line.descent;
            frameHeight = std::min(frameHeight, H0);
        }
        DrawRect(X, Y, W, frameHeight, Options, boxBorder_, ray_);
    }
    setFONT(base.family, base.size, base.style, base.encoding);
    text_ = {base.fontColor, base.fontColor.empty()};
    double sumHeights = 0;
    for (const auto& line : box.lines)
        sumHeights += line.height;
    if (Height == 0) Height = sumHeights + (paddingTop_ + paddingBottom_) / scale_;

    double y = box.top;
    if (Align & 32) {
        y += (box.usableHeight - sumHeights) / 2;
    } else if (Align & 16) {
        // Bottom: the descents count too, otherwise the last line would always end below the box.
        double fullHeight = 0;
        for (const auto& line : box.lines)
            fullHeight += line.height - line.descent;
        y += box.usableHeight - fullHeight;
    }

    std::string remainder;
    for (size_t i = 0; i < box.lines.size(); ++i) {
        const RichLayout::Line& line = box.lines[i];
        y += line.height;
        if (y + std::fabs(line.descent) > box.top + box.usableHeight) {
            if (i == 0) {
                remainder = Text;
            } else {
                const RichLayout::Line& previous = box.lines[i - 1];
                remainder = {kContinuation, kOpenTag, kContinuation};
                for (int tag : previous.openTags)
                    remainder += std::string{kOpenTag, static_cast<char>(tag)};
                if (previous.restAt < box.coded.size()) remainder += box.coded.substr(previous.restAt);
            }
            break;
        }
        double x = X + paddingLeft_ / scale_;
        const double spare = box.usableWidth - line.width;
        double perBlank = 0;
        if (Align & 2)
            x += spare;
        else if (Align & 4)
            x += spare / 2;
        else if ((Align & 64) && line.blanks > 0 && !line.endsParagraph)
            perBlank = spare / line.blanks;
        if (line.indented) x += box.indent;

        for (const auto& run : line.runs) {
            setFONT(run.family, run.size, run.style, run.encoding);
            const double extra = run.blankWidth > 0 ? perBlank : 0;
            if (!run.backColor.empty()) {
                FillColorOp({run.backColor, false});
                const double textHeight = GetTextHeight();
                const double rectWidth = run.width + extra - (run.blankAfterTag ? run.blankWidth : 0);
                AddContent(NumText(x * scale_) + " " + UserNumText(y + textHeight / 4) + " " +
                           UserNumText(rectWidth) + " " + UserNumText(-textHeight) + " re");
                PaintOp(5);
            }
            text_ = {run.fontColor, run.fontColor.empty()};
            TextRun(x, y, run.text, 1);
            x += run.width + extra;
        }
        y += std::fabs(line.descent);
    }

    if (Options != 0)
        SetXY(X, Y + Height);
    else
        SetXY(X, y);
    setFONT(base.family, base.size, base.style, base.encoding);
    text_ = {base.fontColor, base.fontColor.empty()};
    FillColorOp({base.backColor, base.backColor.empty()});
    return remainder;
}

} // namespace tuk::pdf
