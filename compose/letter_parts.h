#pragma once
// What the letter composers share: places and boxes in millimetres, the writer's style and alignment codes,
// layout keys read as places and boxes, the fold marks and the letterhead pictures.

#include <string>
#include <string_view>

namespace tuk {

class SettingsGroup;
namespace pdf {
class pdfWRITER;
}

struct Point {
    float x = 0, y = 0;
};
struct Box {
    float x = 0, y = 0, w = 0, h = 0;
};

// DrawText alignment.
inline constexpr int kLeft = 1, kRight = 2, kCentre = 4;
// Font style bits.
inline constexpr int kPlain = 0, kBold = 1, kItalic = 2, kUnderlined = 4, kBoldUnderlined = 5;
// DrawTextRich alignment bits (none of right, centre and justify: left) and the option for no frame.
inline constexpr int kBoxLeft = 1, kBoxRight = 2, kBoxCentred = 4, kBoxJustified = 64;
inline constexpr int kNoFrame = 1;

// The invoice rows' field separator "§".
inline constexpr std::string_view kFieldSeparator = "\xA7";

// A picture stretched to its box.
struct PictureBox {
    std::string file;
    double left = 0, top = 0, width = 0, height = 0;
};
void drawPicture(pdf::pdfWRITER& writer, const PictureBox& box);

// The two short fold marks at the left and right page edges.
struct FoldMarks {
    Point from1, to1, from2, to2;
    void draw(pdf::pdfWRITER& writer) const;
};

// A letter layout's keys as numbers, texts, places and boxes.
class LayoutKeys {
public:
    explicit LayoutKeys(const SettingsGroup& g) : g_(g) {}
    float n(const char* key) const;
    const std::string& t(const char* key) const;
    Point p(const char* x, const char* y) const { return {n(x), n(y)}; }
    Box b(const char* x, const char* y, const char* w, const char* h) const {
        return {n(x), n(y), n(w), n(h)};
    }
    // Keys prefix + "Z1X1" ... prefix + "Z2Y2".
    FoldMarks folds(std::string_view prefix) const;
    // A picture key and the four keys of its place.
    PictureBox picture(const char* file, const char* left, const char* top, const char* width,
                       const char* height) const;

private:
    const SettingsGroup& g_;
};

// The tag that the composers define so that spool text can hold "<": it changes nothing of the style.
inline constexpr std::string_view kLiteralTag = "~";
void defineLiteralTag(pdf::pdfWRITER& writer);
// Spool text for a rich box, printed as it stands: no "<" in it starts a tag.
std::string richLiteral(std::string_view text);

// The lines of `lineHeight` a left-aligned rich box of `height` must grow by to hold `text` whole (at most
// ten), laid out by `measure` with its current font and box style.
int richLinesBeyond(pdf::pdfWRITER& measure, const Box& box, double height, double lineHeight,
                    const std::string& text);

} // namespace tuk
