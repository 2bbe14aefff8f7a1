// Scale, paper, margins, pages, lines, rectangles, colours and local coordinate spaces.

#include "pdf/writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tuk::pdf {

namespace {

// Paper sheets by code, in the writer's own units: they are copied into the page size without
// scaling. Each even code and the odd code after it, and each negative pair such as -1 and -2, are
// the same sheet turned, with width and height swapped.
struct PaperSize {
    int code;
    float width, height;
};

constexpr PaperSize kPaperSizes[] = {
    {0, 596, 842},    {1, 842, 596},    {2, 421, 596},    {3, 596, 421},    {4, 298, 421},
    {5, 421, 298},    {6, 210, 298},    {7, 298, 210},    {8, 612, 792},    {9, 792, 612},
    {10, 792, 1224},  {11, 1224, 792},  {12, 612, 1008},  {13, 1008, 612},  {14, 396, 612},
    {15, 612, 396},   {16, 522, 756},   {17, 756, 522},   {-1, 1192, 842},  {-2, 842, 1192},
    {-3, 1685, 1192}, {-4, 1192, 1685}, {-5, 2384, 1685}, {-6, 1685, 2384}, {-7, 3371, 2384},
    {-8, 2384, 3371},
};

} // namespace

// scale_ is the number of internal units per user unit. Every later SetXY, SetMargins or
// user-sized paper multiplies by it. Example: in mode 2, x = 100 becomes 283.46455. Unknown modes,
// and 255 with a factor of 0 or below, leave the scale as it was.
void pdfWRITER::SetScale(int ScaleMode, double UserFactor) {
    switch (ScaleMode) {
    case 0:
        scale_ = 1;
        break;
    case 1:
        scale_ = 72;
        break;
    case 2:
        scale_ = 2.8346455f;
        break;
    case 3:
        scale_ = 28.346457f;
        break;
    case 255:
        if (UserFactor > 0) scale_ = static_cast<float>(UserFactor);
        break;
    default:
        break;
    }
}

// User sizes are converted with the scale in force now, so SetScale must come first. An unknown
// code leaves the page size unchanged.
void pdfWRITER::SetPaperSize(int PaperSize, double UserWidth, double UserHeight) {
    if (PaperSize == 255) {
        pageWidth_ = static_cast<float>(UserWidth * scale_);
        pageHeight_ = static_cast<float>(UserHeight * scale_);
        return;
    }
    for (const auto& p : kPaperSizes)
        if (p.code == PaperSize) {
            pageWidth_ = p.width;
            pageHeight_ = p.height;
        }
}

// The margins are converted once, at this call; a later SetScale does not convert them again.
void pdfWRITER::SetMargins(double Left, double Right, double Top, double Bottom, bool ClipPage) {
    marginLeft_ = static_cast<float>(Left * scale_);
    marginRight_ = static_cast<float>(Right * scale_);
    marginTop_ = static_cast<float>(Top * scale_);
    marginBottom_ = static_cast<float>(Bottom * scale_);
    clip_ = ClipPage;
}

// Example: a page width of 596, margins of 20 and 20, and a scale of 1 give 556 with KeepMargins
// and 596 without.
double pdfWRITER::GetPageWidth(bool KeepMargins) const {
    return (pageWidth_ - (KeepMargins ? marginLeft_ + marginRight_ : 0.0f)) / scale_;
}

double pdfWRITER::GetPageHeight(bool KeepMargins) const {
    return (pageHeight_ - (KeepMargins ? marginTop_ + marginBottom_ : 0.0f)) / scale_;
}

void pdfWRITER::SetXY(double x, double y) {
    curX_ = static_cast<float>(x * scale_);
    curY_ = static_cast<float>(y * scale_);
}

// Number 0 always appends the page at the end.
int pdfWRITER::BeginPage() {
    int page = 0;
    return BeginPage(page);
}

// The matrix flips the y axis and moves the origin to the top-left margin corner, so user y grows
// downward. Example: a height of 842 and a top margin of 20 give a translation of 822. The clip
// rectangle is in the flipped space, so it starts at 0 0 and covers only the area inside the
// margins.
std::string pdfWRITER::pageFrame() const {
    std::string frame =
        "1 0 0 -1 " + NumText(marginLeft_) + " " + NumText(pageHeight_ - marginTop_) + " cm \r";
    if (clip_)
        frame += "0 0 " + NumText(pageWidth_ - marginRight_ - marginLeft_) + " " +
                 NumText(pageHeight_ - marginBottom_ - marginTop_) + " re W n\r";
    return frame;
}

// The count grows first, so with 3 pages the count becomes 4. A PageNumber of 2 then inserts at
// the second place, while 4, 9 or 0 append. frameLength_ keeps the frame's length so EndPage can
// swap in a new frame. Spacing, scaling and the cursor start fresh on each page.
int pdfWRITER::BeginPage(int& PageNumber) {
    if (pageOpen_) EndPage();
    ++pageCount_;
    // A number of an existing page inserts before it; anything else appends.
    if (PageNumber <= 0 || PageNumber >= pageCount_) PageNumber = pageCount_;
    pageInsertAt_ = PageNumber;
    content_.clear();
    content_ += pageFrame();
    frameLength_ = content_.size();
    pageOpen_ = true;
    currentPageView_ = pageView_;
    wordSpacing_ = charSpacing_ = 0;
    horizontalScaling_ = 100;
    curX_ = curY_ = 0;
    lineSpacing_ = 1;
    return PageNumber;
}

void pdfWRITER::EndPage() {
    if (!pageOpen_) return;
    pageOpen_ = false;
    // The frame written by BeginPage is redone if the paper or margins changed since.
    const std::string frame = pageFrame();
    if (content_.view().substr(0, frameLength_) != frame) content_.replaceStart(frameLength_, frame);

    // The content stream takes highest_ + 2, and the page record takes the number just below it.
    const int contentObject = NewObject(highest_ + 2);
    PutLine("<<");
    PutStream(content_.view(), "", 0, 0);
    CloseObject();
    content_.clear();
    checkNumbers("EndPage");

    const std::string w = NumText(pageWidth_), h = NumText(pageHeight_);
    PageRecord record;
    record.objectNumber = contentObject - 1;
    record.tail = "/Parent 1 0 R \r";
    // View 1 rotates 270, view 2 rotates 180 and view 3 rotates 90; any other view adds no
    // rotation.
    if (currentPageView_ == 1)
        record.tail += "/Rotate 270\r";
    else if (currentPageView_ == 2)
        record.tail += "/Rotate 180\r";
    else if (currentPageView_ == 3)
        record.tail += "/Rotate 90\r";
    const std::string box = "[0 0 " + w + " " + h + "]\r";
    record.tail += "/MediaBox " + box + "/CropBox " + box + "/BleedBox " + box + "/Resources 2 0 R>>";
    // An insert position past the end of the list appends.
    const size_t at = std::min(static_cast<size_t>(pageInsertAt_ - 1), pages_.size());
    pages_.insert(pages_.begin() + static_cast<std::ptrdiff_t>(at), std::move(record));
}

void pdfWRITER::AddContent(std::string_view line) {
    if (!pageOpen_) return;
    content_ += line;
    content_ += '\r';
}

// The low three bits pick the operator: 0 strokes, 2 closes and strokes, 4 fills and strokes, and
// 5 or 7 fill even-odd. Bit 128 adds a clip first, so 129 gives "W n".
void pdfWRITER::PaintOp(int Options) {
    // An unpainted path is ended with "n" so that the next operator starts clean.
    static constexpr std::string_view kOps[] = {"S", "n", "h S", "h n", "B*", "f*", "b*", "f*"};
    if (!pageOpen_) return;
    if (Options & 128) content_ += "W ";
    content_ += kOps[Options & 7];
    content_ += '\r';
}

void pdfWRITER::colourOp(std::string_view colour, bool stroke) {
    if (colour.empty() || !pageOpen_) return;
    // The operators of the RGB, CMYK and grey spaces, fill then stroke, padded to four bytes.
    static constexpr char kOps[3][2][5] = {{" rg\r", " RG\r"}, {" k\r", " K\r"}, {" g\r", " G\r"}};
    // '#' selects RGB, '@' selects CMYK, and anything else selects grey. The text after the first
    // character is copied as the operands.
    const int space = colour[0] == '#' ? 0 : colour[0] == '@' ? 1 : 2;
    const size_t opLength = space == 0 ? 4 : 3;
    const std::string_view operands = colour.substr(1);
    // All four bytes of the padded operator are copied, but only opLength bytes are kept. Example:
    // "@0 0 0 1" stroked writes "0 0 0 1 K\r".
    char* at = content_.room(operands.size() + 4);
    std::memcpy(at, operands.data(), operands.size());
    std::memcpy(at + operands.size(), kOps[space][stroke ? 1 : 0], 4);
    content_.advance(operands.size() + opLength);
}

void pdfWRITER::LineColorOp(const Colour& c) {
    // An empty colour marks the line as none and writes no operator.
    line_.none = c.text.empty();
    colourOp(c.text, true);
}

void pdfWRITER::SetLineWidth(double width) {
    if (width < 0) return;
    lineWidth_ = static_cast<float>(width * scale_);
    AddContent(NumText(lineWidth_) + " w");
}

void pdfWRITER::DrawLine(double X1, double Y1, double X2, double Y2, int Options) {
    AddContent(UserNumText(X1) + " " + UserNumText(Y1) + " m " + UserNumText(X2) + " " + UserNumText(Y2) +
               " l");
    PaintOp(Options);
    SetXY(X2, Y2);
}

void pdfWRITER::DrawRect(double X, double Y, double xDim, double YDim, int Options, int Border, double Ray) {
    // Bits 1, 2, 4 and 8 are the sides at X, right, Y and bottom. Bits 16, 32, 64 and 128 round
    // the corners at X,Y, right,Y, right,bottom and X,bottom.
    const bool allSides = (Border & 15) == 15;
    if (Ray == 0 && allSides) {
        AddContent(UserNumText(X) + " " + UserNumText(Y) + " " + UserNumText(xDim) + " " + UserNumText(YDim) +
                   " re");
        PaintOp(Options);
        SetXY(X, Y);
        return;
    }
    // The radius is clamped to between 0 and half the smaller side. k places the Bézier control
    // points near a quarter circle; for example, a Ray of 10 puts them 5.5 from the corner.
    Ray = std::max(0.0, std::min({Ray, xDim / 2, YDim / 2}));
    const double k = 0.55 * Ray;
    // Only rounded corners shorten the straight edges that meet them.
    const auto r = [&](int bit) { return (Border & bit) ? Ray : 0.0; };
    const auto pt = [&](double x, double y) { return UserNumText(x) + " " + UserNumText(y); };
    const double right = X + xDim, bottom = Y + YDim;
    const std::string curve32 =
        pt(right - Ray + k, Y) + " " + pt(right, Y + Ray - k) + " " + pt(right, Y + Ray) + " c";
    const std::string curve64 = pt(right, bottom - Ray + k) + " " + pt(right - Ray + k, bottom) + " " +
                                pt(right - Ray, bottom) + " c";
    const std::string curve128 =
        pt(X + Ray - k, bottom) + " " + pt(X, bottom - Ray + k) + " " + pt(X, bottom - Ray) + " c";
    const std::string curve16 = pt(X, Y + Ray - k) + " " + pt(X + Ray - k, Y) + " " + pt(X + Ray, Y) + " c";

    if (allSides || Options != 0) {
        AddContent(pt(X + r(16), Y) + " m");
        AddContent(pt(right - r(32), Y) + " l");
        if (Border & 32) AddContent(curve32);
        AddContent(pt(right, bottom - r(64)) + " l");
        if (Border & 64) AddContent(curve64);
        AddContent(pt(X + r(128), bottom) + " l");
        if (Border & 128) AddContent(curve128);
        AddContent(pt(X, Y + r(16)) + " l");
        if (Border & 16) AddContent(curve16);
        // With some sides missing, bit 1 turns each operator into one without a stroke: 0 becomes
        // n, 4 and 6 become f*. The sides that are wanted are then stroked one by one below.
        PaintOp(allSides ? Options : Options | 1);
    }
    if (!allSides) {
        if (Border & 4) AddContent(pt(X + r(16), Y) + " m " + pt(right - r(32), Y) + " l S");
        if (Border & 32) AddContent(pt(right - Ray, Y) + " m " + curve32 + " S");
        if (Border & 2) AddContent(pt(right, Y + r(32)) + " m " + pt(right, bottom - r(64)) + " l S");
        if (Border & 64) AddContent(pt(right, bottom - Ray) + " m " + curve64 + " S");
        if (Border & 8) AddContent(pt(right - r(64), bottom) + " m " + pt(X + r(128), bottom) + " l S");
        if (Border & 128) AddContent(pt(X + Ray, bottom) + " m " + curve128 + " S");
        if (Border & 1) AddContent(pt(X, bottom - r(128)) + " m " + pt(X, Y + r(16)) + " l S");
        if (Border & 16) AddContent(pt(X, Y + Ray) + " m " + curve16 + " S");
    }
    SetXY(X, Y);
}

void pdfWRITER::PushState() {
    stack_.push_back({scale_, curX_, curY_, fill_, line_, text_, lineWidth_, fontFamily_, fontSize_,
                      fontStyle_, fontEncoding_});
}

// The scale is restored before SetLineWidth, which multiplies by it, so the saved internal width
// comes back unchanged. Colours and the font are written out again, not only stored.
void pdfWRITER::PopState() {
    if (stack_.empty()) return;
    SavedState s = std::move(stack_.back());
    stack_.pop_back();
    curX_ = s.x;
    curY_ = s.y;
    scale_ = s.scale;
    line_ = s.line;
    LineColorOp(line_);
    fill_ = s.fill;
    FillColorOp(fill_);
    text_ = s.text;
    SetLineWidth(s.lineWidth / scale_);
    if (!s.fontFamily.empty()) setFONT(s.fontFamily, s.fontSize, s.fontStyle, s.fontEncoding);
}

// The q here must be matched by EndSpace, whose Q comes before PopState. The scale factors are
// written as they are, and only the translation is converted from user units. The cursor restarts
// at the new origin.
void pdfWRITER::BeginSpace(double NewX, double NewY, double ScaleX, double ScaleY, double Angle) {
    PushState();
    AddContent("q");
    if (!(NewX == 0 && NewY == 0 && ScaleX == 1 && ScaleY == 1))
        AddContent(NumText(ScaleX) + " 0 0 " + NumText(ScaleY) + " " + UserNumText(NewX) + " " +
                   UserNumText(NewY) + " cm");
    if (Angle != 0) AxisRotation(Angle);
    curX_ = curY_ = 0;
}

void pdfWRITER::AxisRotation(double Angle) {
    // Whole turns are skipped. Example: 90 degrees gives the matrix 0 -1 1 0.
    if (std::llround(Angle) % 360 == 0) return;
    const double a = Angle * 0.0174532925199433;
    const double c = std::cos(a), s = std::sin(a);
    AddContent(NumText(c) + " " + NumText(-s) + " " + NumText(s) + " " + NumText(c) + " 0 0 cm");
}

void pdfWRITER::EndSpace() {
    AddContent("Q");
    PopState();
}

} // namespace tuk::pdf
