// Measuring and drawing single strings; tags and box style for rich text.

#include "pdf/colors.h"
#include "pdf/pdf_text.h"
#include "pdf/writer.h"

namespace tuk::pdf {

namespace {
// Once the limit is reached, new tag names are dropped silently, but tags with an existing name
// are still replaced.
constexpr size_t kMaxTags = 255;
}

// Sums per-byte widths from the slot's table, indexed by unsigned byte value, and passes the
// total, the blank count and the length to WidthOfUnits. Slots are 1-based, so slot 0 or one past
// the count gives 0.
double pdfWRITER::MeasureText(std::string_view text, int fontSlot, double size) const {
    if (fontSlot <= 0 || static_cast<size_t>(fontSlot) > fonts_.size()) return 0;
    const auto& widths = fonts_[static_cast<size_t>(fontSlot) - 1].widths;
    long long sum = 0;
    for (char c : text)
        sum += widths[static_cast<unsigned char>(c)];
    // Blanks only matter with a word spacing.
    size_t blanks = 0;
    if (wordSpacing_ != 0)
        for (char c : text)
            blanks += c == ' ';
    return WidthOfUnits(sum, blanks, text.size(), size);
}

double pdfWRITER::GetTextWidth(std::string_view Phrase) const {
    return MeasureText(Phrase, fontSlot_, fontSize_);
}

// lineHeight is in thousandths of the font size: size 10 and lineHeight 1200 at scale 1 give 12.
// No selected slot gives 0.
double pdfWRITER::GetTextHeight() const {
    if (fontSlot_ == 0) return 0;
    return fontSize_ * fonts_[static_cast<size_t>(fontSlot_) - 1].lineHeight / 1000 / scale_;
}

// The font is ensured before measuring, so the width comes from the slot the run draws with.
void pdfWRITER::TextRun(double x, double y, std::string_view text, int align) {
    ensureFont();
    TextRun(x, y, text, align, MeasureText(text, fontSlot_, fontSize_));
}

void pdfWRITER::TextRun(double x, double y, std::string_view text, int align, double w) {
    // Align 2 ends the text at x and align 4 centres it; any other value starts it at x. For
    // example, x 100, w 40 and align 4 start at 80, leaving curX_ at 120 times scale_, the text's
    // end.
    const double offset = align == 2 ? -w : align == 4 ? -w / 2 : 0;
    curX_ = static_cast<float>((x + offset + w) * scale_);
    curY_ = static_cast<float>(y * scale_);
    // The cursor advances even with no page open; only the drawing is skipped.
    if (!pageOpen_) return;

    // A text colour that differs from the fill colour is set for this run and restored at the end.
    const bool switchColour = text_.text != fill_.text;
    if (switchColour) FillColorOp(text_);
    FontSlot& slot = fonts_[static_cast<size_t>(fontSlot_) - 1];
    // For slots with a file, each byte drawn is marked in the used set.
    if (slot.file)
        for (char ch : text)
            slot.used.set(static_cast<unsigned char>(ch));
    ContentBuffer& c = content_;
    c += "BT\r";
    c += slot.resourceName;
    c += ' ';
    c.appendNum(fontSize_);
    // The text matrix mirrors the vertical axis.
    c += " Tf \r1 0 0 -1 ";
    // The start point "x y" is kept for the decoration block.
    const size_t pointAt = c.size();
    c.appendNum((x + offset) * scale_);
    c += ' ';
    c.appendNum(y * scale_);
    const size_t pointLength = c.size() - pointAt;
    c += " Tm\r(";
    c.appendStringBody(text);
    c += ") Tj\rET\r";

    if (fontStyle_ & (4 | 8 | 16)) {
        // The point is copied out because appending to the buffer could invalidate a view into it.
        char origin[2 * kNumTextRoom + 1];
        c.view().copy(origin, pointLength, pointAt);
        c += "q\r";
        if (text_.text != line_.text) LineColorOp(text_);
        c.appendNum(fontSize_ / 16);
        c += " w \r1 0 0 1 ";
        c += std::string_view(origin, pointLength);
        c += " cm\r";
        const double width = w * scale_;
        const auto decoration = [&c, width](double at) {
            c += "0 ";
            c.appendNum(at);
            c += " m ";
            c.appendNum(width);
            c += ' ';
            c.appendNum(at);
            c += " l S\r";
        };
        // Each style bit draws a line of width size/16 at its own offset from the start point:
        // size/8, -0.8·size or -0.3·size.
        if (fontStyle_ & 4) decoration(fontSize_ / 8);
        if (fontStyle_ & 8) decoration(-0.8 * fontSize_);
        if (fontStyle_ & 16) decoration(-0.3 * fontSize_);
        c += "Q\r";
    }
    if (switchColour) FillColorOp(fill_);
}

void pdfWRITER::DrawText(double X, double Y, std::string_view Text, int Align) {
    // Only the low three bits of Align are kept.
    TextRun(X, Y, Text, Align & 7);
}

std::string pdfWRITER::ParseColor(std::string_view colourText) {
    return parseColor(colourText);
}

void pdfWRITER::SetTextTag(std::string_view TagName, std::string_view FontFamily, double FontSize,
                           int FontStyle, int Encoding, std::string_view FontColor,
                           std::string_view BackColor) {
    // An empty tag name clears every tag; an existing name is replaced in place, and an empty
    // colour stays empty instead of being parsed.
    if (TagName.empty()) {
        tags_.clear();
        return;
    }
    TagSlot tag;
    tag.name = TagName;
    tag.family = FontFamily;
    tag.size = FontSize;
    tag.style = FontStyle;
    tag.encoding = Encoding;
    tag.fontColor = FontColor.empty() ? "" : ParseColor(FontColor);
    tag.backColor = BackColor.empty() ? "" : ParseColor(BackColor);
    for (auto& existing : tags_)
        if (existing.name == tag.name) {
            existing = std::move(tag);
            return;
        }
    if (tags_.size() < kMaxTags) tags_.push_back(std::move(tag));
}

void pdfWRITER::SetBoxStyle(double LineSpacing, double Indentation, double PaddingLeft, double PaddingTop,
                            double PaddingRight, double PaddingBottom, int BoxBorder, double Ray) {
    // A negative LineSpacing keeps the current value. The lengths are multiplied by scale_, but
    // Ray is stored as given.
    if (LineSpacing >= 0) lineSpacing_ = static_cast<float>(LineSpacing);
    indentation_ = static_cast<float>(Indentation * scale_);
    paddingLeft_ = static_cast<float>(PaddingLeft * scale_);
    paddingTop_ = static_cast<float>(PaddingTop * scale_);
    paddingRight_ = static_cast<float>(PaddingRight * scale_);
    paddingBottom_ = static_cast<float>(PaddingBottom * scale_);
    boxBorder_ = BoxBorder;
    ray_ = static_cast<float>(Ray);
}

} // namespace tuk::pdf
