// Tagged text laid out in a box: style stack, collapsed blanks, paragraph lines, wrapping, alignment,
// justification, vertical placement, back-colour rectangles and the text that did not fit.

#include "common/text.h"
#include "common/thread_cache.h"
#include "pdf/pdf_text.h"
#include "pdf/writer.h"

#include <cmath>
#include <string>
#include <vector>

namespace tuk::pdf {

namespace {

// A level of the style stack. Every level pushed during a call is kept; runs refer to it by index.
struct RichStyle {
    std::string family;
    int style = 0, encoding = 0;
    double size = 10;
    int slot = 0;
    std::string fontColor, backColor;
    int tag = 0; // index of the tag that opened it, 0 for the box's own level
    // Measures of the style's font, taken at its first word.
    bool measured = false;
    double blankWidth = 0, above = 0, descent = 0;
};
// A word of the coded text, drawn with one style, and the blank that may follow it.
struct RichRun {
    size_t start = 0, length = 0; // the word's place in the coded text
    size_t style = 0;
    long long units = 0; // glyph widths of the word, without the blank
    double width = 0;
    double textWidth = 0;  // the width of its text: its width unless the stretching blank was dropped
    double blankWidth = 0; // above 0 while the run ends with a blank that stretches
    bool blank = false;
    bool blankAfterTag = false;
};

} // namespace

struct pdfWRITER::RichLayout {
    using Style = RichStyle;
    using Run = RichRun;
    struct Line {
        double width = 0;
        int blanks = 0;
        double height = 0;  // above the baseline
        double descent = 0; // negative
        size_t firstRun = 0, runCount = 0;
        bool endsParagraph = false, indented = false;
        size_t tagsAt = 0, tagCount = 0; // tag state at its end, in openTags
        size_t restAt = std::string::npos;
    };

    double usableWidth = 0, usableHeight = 0, indent = 0, top = 0;
    std::string plain; // the text with CR LF pairs made single CRs
    std::string coded; // plain with the tags coded
    std::vector<Style> styles;
    std::vector<size_t> stack; // indices into styles, innermost last
    std::vector<Run> runs;     // line by line
    std::vector<Line> lines;
    std::vector<int> openTags;
    std::string runText; // a run whose blank is not next to its word in the coded text
    size_t wordStart = 0, wordLength = 0;
    long long wordUnits = 0; // glyph widths of the pending word in the current level's font

    void clear() {
        plain.clear();
        coded.clear();
        styles.clear();
        stack.clear();
        runs.clear();
        lines.clear();
        openTags.clear();
        wordStart = wordLength = 0;
        wordUnits = 0;
    }
    const Style& current() const { return styles[stack.back()]; }
    void startLine(double width, bool indented) {
        lines.emplace_back();
        lines.back().width = width;
        lines.back().indented = indented;
        lines.back().firstRun = runs.size();
    }
    void recordTags(Line& line) {
        line.tagsAt = openTags.size();
        for (size_t i = 1; i < stack.size(); ++i)
            openTags.push_back(styles[stack[i]].tag);
        line.tagCount = openTags.size() - line.tagsAt;
    }
    // The run's text: the word, and its blank when it has one.
    std::string_view text(const Run& run) {
        const std::string_view word(coded.data() + run.start, run.length);
        if (!run.blank) return word;
        const size_t after = run.start + run.length;
        if (after < coded.size() && coded[after] == ' ') return {word.data(), word.size() + 1};
        runText.assign(word);
        runText += ' ';
        return runText;
    }
};

namespace {

constexpr char kOpenTag = '\x01';
constexpr char kCloseTag = '\x02';
constexpr char kContinuation = '\xFF';

using Style = RichStyle;
using Run = RichRun;

// MeasureText of the run's text, from the widths summed while the word was read.
double runWidth(const pdfWRITER& w, const Style& style, const Run& run) {
    if (style.slot <= 0 || static_cast<size_t>(style.slot) > w.Fonts().size()) return 0;
    long long units = run.units;
    if (run.blank) units += w.Fonts()[static_cast<size_t>(style.slot) - 1].widths[' '];
    return w.WidthOfUnits(units, run.blank ? 1 : 0, run.length + (run.blank ? 1 : 0), style.size);
}

// Names that could overlap or contain the codes need the tag-by-tag replacement.
bool tagsCodeInOnePass(const std::vector<TagSlot>& tags) {
    if (tags.size() >= static_cast<size_t>('<')) return false;
    for (const TagSlot& tag : tags)
        for (char c : tag.name)
            if (static_cast<unsigned char>(c) < 0x20 || c == '<' || c == '>') return false;
    return true;
}

// Every "<name>" of tag k becomes 01 k and every "</name>" 02 k, lower k first.
void codeTags(const std::vector<TagSlot>& tags, std::string_view text, std::string& out) {
    if (!tagsCodeInOnePass(tags)) {
        std::string coded(text);
        for (size_t k = 1; k <= tags.size(); ++k) {
            const std::string& name = tags[k - 1].name;
            const char index = static_cast<char>(k);
            coded = replaceAll(coded, "<" + name + ">", std::string{kOpenTag, index});
            coded = replaceAll(coded, "</" + name + ">", std::string{kCloseTag, index});
        }
        out.append(coded);
        return;
    }
    size_t from = 0;
    for (size_t lt = text.find('<'); lt != std::string_view::npos; lt = text.find('<', lt + 1)) {
        const size_t gt = text.find('>', lt + 1);
        if (gt == std::string_view::npos) break;
        std::string_view inner = text.substr(lt + 1, gt - lt - 1);
        for (size_t k = 1; k <= tags.size(); ++k) {
            const std::string& name = tags[k - 1].name;
            const bool opening = inner == name;
            if (!opening && !(inner.size() == name.size() + 1 && inner[0] == '/' && inner.substr(1) == name))
                continue;
            out.append(text.substr(from, lt - from));
            out += opening ? kOpenTag : kCloseTag;
            out += static_cast<char>(k);
            from = gt + 1;
            lt = gt;
            break;
        }
    }
    out.append(text.substr(from));
}

} // namespace

void pdfWRITER::closeRichWord(RichLayout& box, bool withBlank) {
    const size_t styleIndex = box.stack.back();
    Style& v = box.styles[styleIndex];
    if (!v.measured) {
        const FontSlot& font = fonts_[static_cast<size_t>(v.slot) - 1];
        v.blankWidth = MeasureText(" ", v.slot, v.size);
        v.above = v.size * font.lineHeight / 1000 / scale_;
        v.descent = v.size * font.descent / 1000 / scale_;
        v.measured = true;
    }
    RichLayout::Line& line = box.lines.back();
    Run run;
    run.start = box.wordStart;
    run.length = box.wordLength;
    run.style = styleIndex;
    run.units = box.wordUnits;
    box.wordLength = 0;
    box.wordUnits = 0;
    if (withBlank) {
        run.blank = true;
        run.blankWidth = v.blankWidth;
        ++line.blanks;
    }
    run.width = run.textWidth = runWidth(*this, v, run);
    line.width += run.width;

    double s = v.above;
    if (box.lines.size() > 1) s *= lineSpacing_;
    const double d = v.descent;
    if (s > line.height) {
        line.descent = d;
        line.height = s + d;
    }
    box.runs.push_back(run);
    ++line.runCount;
}

// The ordinary characters from p on, up to the next blank, CR or tag code, added to the pending word;
// returns the position of the last one. Each character's wrap test is that of the character loop; when
// widths cannot shrink and the whole part fits, no single test can fail and they are skipped.
template <typename Wrap, typename Full>
size_t pdfWRITER::layoutWordPart(RichLayout& box, std::string_view coded, size_t p, const Wrap& wrap,
                                 const Full& full) {
    const auto ordinary = [](char c) { return c != kOpenTag && c != kCloseTag && c != '\r' && c != ' '; };
    size_t end = p + 1;
    while (end + 1 < coded.size() && ordinary(coded[end]))
        ++end;
    if (box.wordLength == 0) box.wordStart = p;
    const Style& level = box.current();
    if (level.slot <= 0 || static_cast<size_t>(level.slot) > fonts_.size()) {
        // Not measured: the pending width stays 0.
        for (size_t q = p; q < end; ++q) {
            ++box.wordLength;
            if (full(0)) wrap(box.wordStart);
        }
        return end - 1;
    }
    const auto& widths = fonts_[static_cast<size_t>(level.slot) - 1].widths;
    long long units = box.wordUnits;
    bool shrinking = level.size < 0 || charSpacing_ < 0 || horizontalScaling_ < 0 || scale_ <= 0;
    for (size_t q = p; q < end; ++q) {
        const int16_t w = widths[static_cast<unsigned char>(coded[q])];
        units += w;
        shrinking = shrinking || w < 0;
    }
    const size_t length = box.wordLength + (end - p);
    if (!shrinking && !full(WidthOfUnits(units, 0, length, level.size))) {
        box.wordUnits = units;
        box.wordLength = length;
        return end - 1;
    }
    for (size_t q = p; q < end; ++q) {
        box.wordUnits += widths[static_cast<unsigned char>(coded[q])];
        ++box.wordLength;
        if (full(WidthOfUnits(box.wordUnits, 0, box.wordLength, level.size))) wrap(box.wordStart);
    }
    return end - 1;
}

void pdfWRITER::layoutRich(RichLayout& box, std::string_view coded) {
    const size_t length = coded.size();
    // The line is full: a trailing blank is dropped and the rest starts a new line.
    const auto wrap = [this, &box](size_t restAt) {
        RichLayout::Line& line = box.lines.back();
        if (line.runCount > 0 && box.runs.back().blankWidth > 0) {
            Run& last = box.runs.back();
            last.blank = false;
            last.textWidth = runWidth(*this, box.styles[last.style], last);
            last.width -= last.blankWidth;
            line.width -= last.blankWidth;
            last.blankWidth = 0;
            --line.blanks;
        }
        box.recordTags(line);
        line.restAt = restAt;
        box.startLine(0, false);
    };
    // An empty line at the left edge gains nothing from wrapping: an over-long word stays on it.
    const auto full = [&box](double pendingWidth) {
        const RichLayout::Line& line = box.lines.back();
        return line.width + pendingWidth > box.usableWidth && (line.runCount > 0 || line.width > 0);
    };
    // The last character is never visited.
    for (size_t p = 0; p + 1 < length; ++p) {
        const char c = coded[p];
        if (c == kOpenTag) {
            const auto k = static_cast<unsigned char>(coded[p + 1]);
            if (box.wordLength > 0) closeRichWord(box, false);
            Style level = box.current();
            level.tag = k;
            level.measured = false; // the tag may change the font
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
            box.styles.push_back(std::move(level));
            box.stack.push_back(box.styles.size() - 1);
            ++p;
        } else if (c == kCloseTag) {
            closeRichWord(box, false);
            if (p + 2 < length && coded[p + 2] == ' ') {
                RichLayout::Line& line = box.lines.back();
                Run& run = box.runs.back();
                const Style& style = box.styles[run.style];
                const double before = run.width;
                run.blank = true;
                run.blankWidth = style.blankWidth;
                run.width = run.textWidth = runWidth(*this, style, run);
                run.blankAfterTag = true;
                line.width += run.width - before;
                ++line.blanks;
            }
            if (box.stack.size() > 1) box.stack.pop_back();
            ++p;
        } else if (c == '\r') {
            if (box.wordLength > 0) closeRichWord(box, false);
            RichLayout::Line& line = box.lines.back();
            line.endsParagraph = true;
            box.recordTags(line);
            line.restAt = p + 1;
            box.startLine(box.indent, true);
            continue;
        } else if (c == ' ') {
            if (box.wordLength > 0) closeRichWord(box, true);
        } else {
            p = layoutWordPart(box, coded, p, wrap, full);
            continue;
        }
        // Tags and blanks add no pending width, but the word they closed may have filled the line.
        if (full(0)) wrap(box.wordLength == 0 ? p + 1 : box.wordStart);
    }
    if (box.wordLength > 0) closeRichWord(box, false);
    box.lines.back().endsParagraph = true;
}

std::string pdfWRITER::DrawTextRich(double X, double Y, double Width, double Height, std::string_view Text,
                                    int Align, int Options) {
    if (trimView(Text).empty()) return "";
    ensureFont();

    // The layout's buffers are kept from box to box.
    RichLayout& box = perThread<RichLayout, struct RichLayoutSite>(); // one look-up of the thread's copy
    box.clear();
    const double W = Width != 0 ? Width : GetPageWidth(true) - X;
    const double H0 = Height != 0 ? Height : GetPageHeight(true) - Y;
    box.usableWidth = W - (paddingLeft_ + paddingRight_) / scale_;
    box.usableHeight = H0 - (paddingTop_ + paddingBottom_) / scale_;
    box.indent = indentation_ / scale_;
    box.top = Y + paddingTop_ / scale_;

    Style& base = box.styles.emplace_back();
    base.family = fontFamily_;
    base.style = fontStyle_;
    base.encoding = fontEncoding_;
    base.size = fontSize_;
    base.slot = fontSlot_;
    if (!text_.none) base.fontColor = text_.text;
    if (!fill_.none) base.backColor = fill_.text;
    box.stack.push_back(0);

    std::string_view text = Text;
    const bool continuation = !text.empty() && text[0] == kContinuation;
    if (continuation) text.remove_prefix(1);
    // Each CR LF becomes one CR.
    size_t from = 0;
    for (size_t pair = text.find("\r\n"); pair != std::string_view::npos; pair = text.find("\r\n", from)) {
        box.plain.append(text.substr(from, pair + 1 - from));
        from = pair + 2;
    }
    box.plain.append(text.substr(from));
    codeTags(tags_, box.plain, box.coded);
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
    const Style& level0 = box.styles[0];
    setFONT(level0.family, level0.size, level0.style, level0.encoding);
    setTextColour(level0.fontColor);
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
    size_t selectedStyle = box.styles.size(); // runs in a row often share their style
    double textHeight = 0;                    // of the selected style's font
    for (size_t i = 0; i < box.lines.size(); ++i) {
        const RichLayout::Line& line = box.lines[i];
        y += line.height;
        if (y + std::fabs(line.descent) > box.top + box.usableHeight) {
            if (i == 0) {
                remainder = Text;
            } else {
                const RichLayout::Line& previous = box.lines[i - 1];
                // After a whole paragraph the rest starts a paragraph, indented like any other; inside one
                // it continues the line that was cut.
                remainder = previous.endsParagraph ? std::string{kOpenTag, kContinuation}
                                                   : std::string{kContinuation, kOpenTag, kContinuation};
                for (size_t t = 0; t < previous.tagCount; ++t)
                    remainder += std::string{kOpenTag, static_cast<char>(box.openTags[previous.tagsAt + t])};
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

        for (size_t r = line.firstRun; r < line.firstRun + line.runCount; ++r) {
            const Run& run = box.runs[r];
            const Style& style = box.styles[run.style];
            if (run.style != selectedStyle) {
                setFONT(style.family, style.size, style.style, style.encoding);
                setTextColour(style.fontColor);
                textHeight = GetTextHeight();
                selectedStyle = run.style;
            }
            const double extra = run.blankWidth > 0 ? perBlank : 0;
            if (!style.backColor.empty()) {
                setFillColour(style.backColor);
                const double rectWidth = run.width + extra - (run.blankAfterTag ? run.blankWidth : 0);
                if (pageOpen_) {
                    content_.appendNum(x * scale_);
                    content_ += ' ';
                    content_.appendNum((y + textHeight / 4) * scale_);
                    content_ += ' ';
                    content_.appendNum(rectWidth * scale_);
                    content_ += ' ';
                    content_.appendNum(-textHeight * scale_);
                    content_ += " re\r";
                }
                PaintOp(5);
            }
            // The run's font is selected: its width is the text's, measured from the layout's sums.
            TextRun(x, y, box.text(run), 1, run.textWidth);
            x += run.width + extra;
        }
        y += std::fabs(line.descent);
    }

    if (Options != 0)
        SetXY(X, Y + Height);
    else
        SetXY(X, y);
    setFONT(level0.family, level0.size, level0.style, level0.encoding);
    setTextColour(level0.fontColor);
    setFillColour(level0.backColor);
    return remainder;
}

} // namespace tuk::pdf
