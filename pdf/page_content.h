#pragma once
// A page of a read PDF file turned into a neutral display list: state saves, paths, clips, text runs and
// images, in the order the content stream paints them, with every colour in RGB. Coordinates are PDF user
// space: each item carries the matrix to the page's default space (points, y upward). Unknown operators
// are skipped; what the list cannot show is counted in PageContent::problems.

#include "pdf/pdf_reader.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace tuk::pdf {

// [a b c d e f]: x' = a x + c y + e, y' = b x + d y + f.
struct PdfMatrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    // This transformation followed by `then`.
    PdfMatrix operator*(const PdfMatrix& then) const;
    static PdfMatrix translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
};

struct RgbColour {
    float r = 0, g = 0, b = 0;
};

struct PathSegment {
    enum class Kind : uint8_t { Move, Line, Curve, Close };
    Kind kind = Kind::Move;
    std::array<double, 6> points{}; // x y for Move and Line; three points for Curve
};

struct PagePath {
    std::vector<PathSegment> segments;
    PdfMatrix matrix; // user space at the time of painting → page space
};

struct StrokeStyle {
    double width = 1; // user space units; 0: the thinnest line
    int cap = 0, join = 0;
    double miterLimit = 10;
    std::vector<double> dashes;
    double dashPhase = 0;
};

struct SaveItem {};
struct RestoreItem {};
struct PathItem {
    PagePath path;
    bool fill = false, evenOdd = false, stroke = false;
    RgbColour fillColour, strokeColour;
    StrokeStyle style;
};
struct ClipItem {
    PagePath path;
    bool evenOdd = false;
};

// What the painter needs of a font: how bytes map to characters and how wide each one is.
struct PageFont {
    enum class Family : uint8_t { Sans, Serif, Mono, Symbol, Dingbats };
    std::string baseFont; // without a subset tag
    Family family = Family::Sans;
    bool bold = false, italic = false;
    std::string program;                 // an embedded TrueType program (/FontFile2), else empty
    std::array<double, 256> widths{};    // thousandths of an em
    std::array<char32_t, 256> unicode{}; // character of each byte, 0 when none
};

struct PlacedGlyph {
    unsigned char code = 0;
    double x = 0; // along the baseline in text space, from the run's origin
};

struct TextItem {
    std::shared_ptr<const PageFont> font;
    double size = 0;
    double horizontalScale = 1;
    double rise = 0;
    int renderMode = 0; // 0 fill, 1 stroke, 2 both, 3 neither; 4-7 as 0-3 (their clipping is not kept)
    PdfMatrix matrix;   // text space at the run's start → page space
    RgbColour fillColour, strokeColour;
    StrokeStyle style;
    std::vector<PlacedGlyph> glyphs;
};

struct PageImage {
    int width = 0, height = 0;
    int components = 3; // 1 grey, 3 RGB, 4 CMYK
    bool jpeg = false;  // data is a JPEG file; else 8-bit samples, rows top first
    std::string data;
    std::shared_ptr<const PageImage> softMask; // one component, its own size
};
struct ImageItem {
    std::shared_ptr<const PageImage> image;
    PdfMatrix matrix; // the unit square → page space; the image's first row is at the top (y = 1)
};

using PageItem = std::variant<SaveItem, RestoreItem, PathItem, ClipItem, TextItem, ImageItem>;

struct PageContent {
    std::array<double, 4> mediaBox{0, 0, 612, 792};
    int rotate = 0;
    std::vector<PageItem> items;
    // Parts that could not be shown: damaged streams, missing resources, unsupported images.
    std::vector<std::string> problems;
};

// Turns the pages of one file into display lists; fonts and images read once are shared by later pages.
class PageContentReader {
public:
    explicit PageContentReader(const PdfFile& file) : file_(file) {}
    // The display list of page `index` (0-based); an index out of range gives an empty page.
    PageContent page(size_t index);

private:
    friend class ContentInterpreter;
    std::shared_ptr<const PageFont> font(const PdfValue& reference, std::vector<std::string>& problems);
    std::shared_ptr<const PageImage> image(int object, std::vector<std::string>& problems, bool mask = false);

    const PdfFile& file_;
    std::map<int, std::shared_ptr<const PageFont>> fonts_;
    std::map<int, std::shared_ptr<const PageImage>> images_;
};

// The character of a glyph name ("eacute", "Euro", "uni20AC"), 0 when unknown.
char32_t unicodeOfGlyphName(std::string_view name);

} // namespace tuk::pdf
