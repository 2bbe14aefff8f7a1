// The content-stream interpreter: operators in, display list items out.

#include "pdf/page_content.h"

#include <algorithm>
#include <cmath>

namespace tuk::pdf {

namespace {

// When add() refuses an item it sets full_, which ends every run() loop, nested forms included.
constexpr size_t kMaxItems = 4000000; // items of one page; more is a damaged or hostile stream
// A q past this depth is not saved but counted in ignoredSaves_, so its matching Q is absorbed
// instead of popping an older state.
constexpr size_t kMaxSaved = 1024;    // nested q
// Operands past this count are dropped; operators read only the last count_ of those kept.
constexpr size_t kMaxOperands = 64;   // operands kept before an operator
constexpr size_t kMaxProblems = 32;
// Form objects nested deeper than this are not drawn.
constexpr int kMaxFormDepth = 8;

// Grey is copied to all three channels. CMYK uses (1 - c)(1 - k) per channel: c = 0, m = 1, y = 1,
// k = 0 gives red (1, 0, 0), and k = 0.5 alone gives mid grey. Any other count gives black.
RgbColour colourOf(const double* v, size_t n) {
    const auto unit = [](double x) { return static_cast<float>(std::clamp(x, 0.0, 1.0)); };
    switch (n) {
    case 1:
        return {unit(v[0]), unit(v[0]), unit(v[0])};
    case 3:
        return {unit(v[0]), unit(v[1]), unit(v[2])};
    case 4: {
        const double k = 1 - std::clamp(v[3], 0.0, 1.0);
        return {unit((1 - v[0]) * k), unit((1 - v[1]) * k), unit((1 - v[2]) * k)};
    }
    default:
        return {};
    }
}

} // namespace

// Example: translation(5, 0) * {2, 0, 0, 2, 0, 0} gives e = 5 × 2 = 10, so the origin moves to (5,
// 0) and is then scaled to (10, 0).
PdfMatrix PdfMatrix::operator*(const PdfMatrix& m) const {
    return {a * m.a + b * m.c, a * m.b + b * m.d,       c * m.a + d * m.c,
            c * m.b + d * m.d, e * m.a + f * m.c + m.e, e * m.b + f * m.d + m.f};
}

// Interprets one page: the graphics state with its saved copies, the operands waiting for their
// operator, the path being built and the text matrices. Form objects recurse through run with a
// greater depth and share all of it.
class ContentInterpreter {
public:
    ContentInterpreter(PageContentReader& reader, PageContent& page) : reader_(reader), page_(page) {}

    void run(std::string_view content, const PdfValue& resources, int depth);

private:
    // The copy pushed by q and restored by Q. The component counts tell sc/scn how many operands
    // to read.
    struct State {
        PdfMatrix ctm;
        RgbColour fill, stroke;
        size_t fillComponents = 1, strokeComponents = 1;
        StrokeStyle style;
        std::shared_ptr<const PageFont> font;
        double fontSize = 0, charSpacing = 0, wordSpacing = 0, scale = 1, leading = 0, rise = 0;
        int renderMode = 0;
    };

    void problem(std::string text) {
        if (page_.problems.size() < kMaxProblems) page_.problems.push_back(std::move(text));
    }
    // Only the first refused item records a problem; full_ then stops the interpretation.
    bool add(PageItem item) {
        if (page_.items.size() >= kMaxItems) {
            if (!full_) problem("too many drawing operations: the rest of the page is left out");
            full_ = true;
            return false;
        }
        page_.items.push_back(std::move(item));
        return true;
    }
    void save() {
        if (stack_.size() >= kMaxSaved) {
            ++ignoredSaves_;
            return;
        }
        stack_.push_back(state_);
        add(SaveItem{});
    }
    // floor is 0 for a Q operator, or the stack depth at the start of a run or form, so a closing
    // pass does not pop states saved outside it.
    void restore(size_t floor) {
        if (ignoredSaves_ > 0) {
            --ignoredSaves_;
            return;
        }
        if (stack_.size() <= floor) return; // a Q without its q
        state_ = std::move(stack_.back());
        stack_.pop_back();
        add(RestoreItem{});
    }
    // Operands are counted from the end: for "1 2 3 4 5 rg", needs(3) sets count_ = 3 and
    // number(0) reads index 5 - 3 + 0 = 2, the value 3. Callers must set count_ and check the size
    // first.
    double number(size_t i) const { return operands_[operands_.size() - count_ + i].numberOr(0); }
    const PdfValue& operand(size_t i) const { return operands_[operands_.size() - count_ + i]; }
    // count_ is set even when the check fails.
    bool needs(size_t n) {
        count_ = n;
        if (operands_.size() < n) return false;
        for (size_t i = 0; i < n; ++i)
            if (!operand(i).isNumber()) return false;
        return true;
    }
    // The last coordinate pair becomes the current point, which 'v' uses as its first control
    // point; Close passes no values and leaves the current point unchanged.
    void point(PathSegment::Kind kind, std::initializer_list<double> xy) {
        PathSegment s;
        s.kind = kind;
        std::copy(xy.begin(), xy.end(), s.points.begin());
        path_.push_back(s);
        if (xy.size() >= 2) {
            currentX_ = *(xy.end() - 2);
            currentY_ = *(xy.end() - 1);
        }
    }
    void paint(bool close, bool fill, bool evenOdd, bool stroke);
    void operate(const std::string& op, const PdfValue& resources, int depth);
    void setColour(bool stroke, size_t components);
    void colourSpace(bool stroke, const PdfValue& resources);
    void showText(const PdfValue& text);
    void showString(const std::string& bytes, TextItem& item, double& x);
    void drawObject(const std::string& name, const PdfValue& resources, int depth);
    void skipInlineImage(PdfLexer& lexer);

    PageContentReader& reader_;
    PageContent& page_;
    State state_;
    std::vector<State> stack_;
    size_t ignoredSaves_ = 0;
    std::vector<PdfValue> operands_;
    size_t count_ = 0;
    std::vector<PathSegment> path_;
    double currentX_ = 0, currentY_ = 0;
    int pendingClip_ = 0; // 1 nonzero, 2 even-odd
    PdfMatrix textMatrix_, lineMatrix_;
    bool full_ = false;
};

// floor records the stack depth at entry, so the closing loop below undoes only saves made by this
// stream.
void ContentInterpreter::run(std::string_view content, const PdfValue& resources, int depth) {
    PdfLexer lexer(content);
    const size_t floor = stack_.size();
    for (;;) {
        const PdfToken& t = lexer.peek();
        if (t.kind == PdfToken::Kind::End || full_) break;
        // true, false and null arrive as keywords but are operand values, not operators.
        if (t.kind == PdfToken::Kind::Keyword && t.text != "true" && t.text != "false" && t.text != "null") {
            const std::string op = lexer.next().text;
            if (op == "BI")
                skipInlineImage(lexer);
            else
                operate(op, resources, depth);
            // Operands are cleared after every operator, whether it used them or not, so leftovers
            // never reach the next one.
            operands_.clear();
            continue;
        }
        PdfValue v;
        if (!parsePdfValue(lexer, v, false)) {
            operands_.clear(); // a malformed operand spoils its operator
            continue;
        }
        if (operands_.size() < kMaxOperands) operands_.push_back(std::move(v));
    }
    // Saves left open by the stream are closed, so what follows starts from the state before it.
    while (stack_.size() > floor)
        restore(floor);
}

// Inline image data is binary and cannot be tokenised. The search starts at ID and accepts the
// first EI that has a blank before it and a blank or the end of the data after it. In "ID xxEIyy
// EI Q" the first EI follows 'x' and is passed over, and reading resumes after the second. With no
// match the rest of the stream is skipped.
void ContentInterpreter::skipInlineImage(PdfLexer& lexer) {
    const std::string_view bytes = lexer.bytes();
    size_t at = bytes.find("ID", lexer.position());
    while (at != std::string_view::npos) {
        at = bytes.find("EI", at + 2);
        if (at == std::string_view::npos) break;
        const bool before = at > 0 && isPdfBlank(bytes[at - 1]);
        const bool after = at + 2 >= bytes.size() || isPdfBlank(bytes[at + 2]);
        if (before && after) {
            lexer.seek(at + 2);
            return;
        }
    }
    lexer.seek(bytes.size());
}

// The painted path is added before the clip from W or W*, so the new clip applies only to later
// items. The path is always cleared, so 'n' only ends the path and applies a pending clip.
void ContentInterpreter::paint(bool close, bool fill, bool evenOdd, bool stroke) {
    if (close && !path_.empty()) point(PathSegment::Kind::Close, {});
    if (!path_.empty() && (fill || stroke)) {
        PathItem item;
        item.path = {path_, state_.ctm};
        item.fill = fill;
        item.evenOdd = evenOdd;
        item.stroke = stroke;
        item.fillColour = state_.fill;
        item.strokeColour = state_.stroke;
        item.style = state_.style;
        add(std::move(item));
    }
    if (pendingClip_ != 0) {
        ClipItem clip;
        clip.path = {std::move(path_), state_.ctm};
        clip.evenOdd = pendingClip_ == 2;
        add(std::move(clip));
    }
    pendingClip_ = 0;
    path_.clear();
}

// Every caller passes 1, 3 or 4 components, so the four-slot array always suffices.
void ContentInterpreter::setColour(bool stroke, size_t components) {
    double v[4] = {};
    for (size_t i = 0; i < components; ++i)
        v[i] = number(i);
    (stroke ? state_.stroke : state_.fill) = colourOf(v, components);
    (stroke ? state_.strokeComponents : state_.fillComponents) = components;
}

// Unnamed spaces are looked up in the resources. ICCBased takes its component count from N; any
// other space counts as three components. The colour starts as black: grey 0, RGB 0 0 0, or CMYK k
// = 1.
void ContentInterpreter::colourSpace(bool stroke, const PdfValue& resources) {
    count_ = 1;
    if (operands_.empty() || !operand(0).isName()) return;
    const std::string& name = operand(0).text;
    size_t components = 3;
    if (name == "DeviceGray" || name == "G" || name == "CalGray") {
        components = 1;
    } else if (name == "DeviceCMYK" || name == "CMYK") {
        components = 4;
    } else if (name != "DeviceRGB" && name != "RGB" && name != "CalRGB") {
        const PdfFile& file = reader_.file_;
        const PdfValue& space = file.resolve(file.resolve(resources["ColorSpace"])[name]);
        if (space.isArray() && space.items.size() > 1 && file.resolve(space.items[0]).isName("ICCBased")) {
            const double n = file.resolve(file.resolve(space.items[1])["N"]).numberOr(3);
            // An N other than 1 or 4 is treated as 3.
            components = n == 1 ? 1 : n == 4 ? 4 : 3;
        }
    }
    double black[4] = {0, 0, 0, 1};
    (stroke ? state_.stroke : state_.fill) = colourOf(black, components);
    (stroke ? state_.strokeComponents : state_.fillComponents) = components;
}

// Each byte is one glyph at the current x. Width 500 at size 12 advances 500 / 1000 × 12 = 6. A
// space of width 250 with word spacing 2 advances 3 + 2 = 5. Both are multiplied by the horizontal
// scale.
void ContentInterpreter::showString(const std::string& bytes, TextItem& item, double& x) {
    const PageFont& font = *state_.font;
    for (char ch : bytes) {
        const auto code = static_cast<unsigned char>(ch);
        item.glyphs.push_back({code, x});
        double advance = font.widths[code] / 1000 * state_.fontSize + state_.charSpacing;
        if (code == 32) advance += state_.wordSpacing;
        x += advance * state_.scale;
    }
}

// The item's matrix is taken before the advance, so glyph x values are offsets from the run's
// start. A TJ number moves back by n / 1000 of the size: -250 at size 12 moves x forward 3.
void ContentInterpreter::showText(const PdfValue& text) {
    if (!state_.font) {
        problem("text without a font");
        return;
    }
    TextItem item;
    item.font = state_.font;
    item.size = state_.fontSize;
    item.horizontalScale = state_.scale;
    item.rise = state_.rise;
    item.renderMode = state_.renderMode;
    item.matrix = textMatrix_ * state_.ctm;
    item.fillColour = state_.fill;
    item.strokeColour = state_.stroke;
    item.style = state_.style;
    double x = 0;
    if (text.isString()) {
        showString(text.text, item, x);
    } else if (text.isArray()) {
        for (const PdfValue& part : text.items) {
            if (part.isString())
                showString(part.text, item, x);
            else if (part.isNumber())
                x -= part.number / 1000 * state_.fontSize * state_.scale;
        }
    }
    // The text matrix advances even when no item is added, so the next run starts after this one.
    textMatrix_ = PdfMatrix::translation(x, 0) * textMatrix_;
    if (!item.glyphs.empty() && std::isfinite(x)) add(std::move(item));
}

// Images come from the reader, which keeps each one. A form is drawn inside its own save, under
// its Matrix and clipped to its BBox, with its own Resources or else the caller's. Everything is
// then restored down to the depth before that save.
void ContentInterpreter::drawObject(const std::string& name, const PdfValue& resources, int depth) {
    const PdfFile& file = reader_.file_;
    const PdfValue& reference = file.resolve(resources["XObject"])[name];
    if (!reference.isReference() || !file.isStream(reference.objectNumber)) {
        problem("object /" + name + " is missing");
        return;
    }
    const PdfValue& d = file.object(reference.objectNumber);
    if (d["Subtype"].isName("Image")) {
        if (auto image = reader_.image(reference.objectNumber, page_.problems))
            add(ImageItem{std::move(image), state_.ctm});
        return;
    }
    // When the stack is full, save() would be ignored and the form's matrix would stay in force
    // after the restore loop, so such a form is skipped.
    if (!d["Subtype"].isName("Form") || depth >= kMaxFormDepth || stack_.size() >= kMaxSaved) return;
    std::string content, error;
    if (!file.streamData(reference.objectNumber, content, error)) {
        problem(error);
        return;
    }
    const size_t before = stack_.size();
    save();
    const PdfValue& m = file.resolve(d["Matrix"]);
    if (m.isArray() && m.items.size() == 6) {
        double v[6];
        for (size_t i = 0; i < 6; ++i)
            v[i] = file.resolve(m.items[i]).numberOr(i == 0 || i == 3 ? 1 : 0);
        state_.ctm = PdfMatrix{v[0], v[1], v[2], v[3], v[4], v[5]} * state_.ctm;
    }
    const PdfValue& box = file.resolve(d["BBox"]);
    if (box.isArray() && box.items.size() == 4) {
        const double x0 = file.resolve(box.items[0]).numberOr(0), y0 = file.resolve(box.items[1]).numberOr(0);
        const double x1 = file.resolve(box.items[2]).numberOr(0), y1 = file.resolve(box.items[3]).numberOr(0);
        // The BBox is built after the form's Matrix is applied, so the clip lies in the form's own
        // space.
        point(PathSegment::Kind::Move, {x0, y0});
        point(PathSegment::Kind::Line, {x1, y0});
        point(PathSegment::Kind::Line, {x1, y1});
        point(PathSegment::Kind::Line, {x0, y1});
        point(PathSegment::Kind::Close, {});
        pendingClip_ = 1;
        paint(false, false, false, false);
    }
    const PdfValue& own = file.resolve(d["Resources"]);
    run(content, own.isDictionary() ? own : resources, depth + 1);
    while (stack_.size() > before)
        restore(before);
}

// One-character operators go through the switch; longer ones map to 0 and fall to the name
// comparisons below.
void ContentInterpreter::operate(const std::string& op, const PdfValue& resources, int depth) {
    using K = PathSegment::Kind;
    const PdfFile& file = reader_.file_;
    switch (op.size() == 1 ? op[0] : 0) {
    case 'q':
        return save();
    case 'Q':
        return restore(0);
    case 'w':
        // A negative width is taken as its absolute value.
        if (needs(1)) state_.style.width = std::fabs(number(0));
        return;
    case 'J':
        if (needs(1)) state_.style.cap = static_cast<int>(clampedInteger(number(0), 0, 2));
        return;
    case 'j':
        if (needs(1)) state_.style.join = static_cast<int>(clampedInteger(number(0), 0, 2));
        return;
    case 'M':
        if (needs(1)) state_.style.miterLimit = std::max(1.0, number(0));
        return;
    case 'd':
        // needs() cannot be used because the first operand is an array; negative dash lengths are
        // dropped.
        count_ = 2;
        if (operands_.size() >= 2 && operand(0).isArray() && operand(1).isNumber()) {
            state_.style.dashes.clear();
            for (const PdfValue& v : operand(0).items)
                if (v.isNumber() && v.number >= 0) state_.style.dashes.push_back(v.number);
            state_.style.dashPhase = operand(1).number;
        }
        return;
    case 'g':
    case 'G':
        if (needs(1)) setColour(op[0] == 'G', 1);
        return;
    case 'k':
    case 'K':
        if (needs(4)) setColour(op[0] == 'K', 4);
        return;
    case 'm':
        if (needs(2)) point(K::Move, {number(0), number(1)});
        return;
    case 'l':
        if (needs(2)) point(K::Line, {number(0), number(1)});
        return;
    case 'c':
        if (needs(6)) point(K::Curve, {number(0), number(1), number(2), number(3), number(4), number(5)});
        return;
    case 'v':
        if (needs(4)) point(K::Curve, {currentX_, currentY_, number(0), number(1), number(2), number(3)});
        return;
    case 'y':
        // For 'y' the second control point equals the end point.
        if (needs(4)) point(K::Curve, {number(0), number(1), number(2), number(3), number(2), number(3)});
        return;
    case 'h':
        if (!path_.empty()) point(K::Close, {});
        return;
    case 'S':
        return paint(false, false, false, true);
    case 's':
        return paint(true, false, false, true);
    case 'f':
    case 'F':
        return paint(false, true, false, false);
    case 'B':
        return paint(false, true, false, true);
    case 'b':
        return paint(true, true, false, true);
    case 'n':
        return paint(false, false, false, false);
    case 'W':
        pendingClip_ = 1;
        return;
    // Moves to the next line as T* does, then shows the string.
    case '\'':
        operate("T*", resources, depth);
        count_ = 1;
        if (!operands_.empty()) showText(operand(0));
        return;
    case '"':
        // Sets word and character spacing, then acts as the ' operator.
        count_ = 3;
        if (operands_.size() < 3 || !operand(0).isNumber() || !operand(1).isNumber()) return;
        state_.wordSpacing = number(0);
        state_.charSpacing = number(1);
        {
            const PdfValue text = operand(2);
            operate("T*", resources, depth);
            showText(text);
        }
        return;
    default:
        break;
    }

    if (op == "cm") {
        if (needs(6))
            state_.ctm =
                PdfMatrix{number(0), number(1), number(2), number(3), number(4), number(5)} * state_.ctm;
    } else if (op == "re") {
        if (!needs(4)) return;
        const double x = number(0), y = number(1), w = number(2), h = number(3);
        point(K::Move, {x, y});
        point(K::Line, {x + w, y});
        point(K::Line, {x + w, y + h});
        point(K::Line, {x, y + h});
        point(K::Close, {});
        // After 're' the current point is the rectangle's corner at x, y.
        currentX_ = x;
        currentY_ = y;
    } else if (op == "f*") {
        paint(false, true, true, false);
    } else if (op == "B*") {
        paint(false, true, true, true);
    } else if (op == "b*") {
        paint(true, true, true, true);
    } else if (op == "W*") {
        pendingClip_ = 2;
    } else if (op == "rg" || op == "RG") {
        if (needs(3)) setColour(op[0] == 'R', 3);
    } else if (op == "cs" || op == "CS") {
        colourSpace(op[0] == 'C', resources);
    } else if (op == "sc" || op == "SC" || op == "scn" || op == "SCN") {
        const bool stroke = op[0] == 'S';
        // sc/scn read as many numbers as the last colour space or colour operator set: 1 before
        // any was set.
        const size_t n = stroke ? state_.strokeComponents : state_.fillComponents;
        if (needs(n)) setColour(stroke, n);
    } else if (op == "BT") {
        // Both matrices start from the identity in each text object.
        textMatrix_ = lineMatrix_ = PdfMatrix{};
    } else if (op == "Tf") {
        count_ = 2;
        if (operands_.size() < 2 || !operand(0).isName() || !operand(1).isNumber()) return;
        // The size is kept even if the font is missing; state_.font is then cleared, and later
        // text reports a text-without-a-font problem.
        state_.fontSize = operand(1).number;
        const PdfValue& entry = file.resolve(resources["Font"])[operand(0).text];
        state_.font = entry.isNull() ? nullptr : reader_.font(entry, page_.problems);
        if (!state_.font) problem("font /" + operand(0).text + " is missing");
    } else if (op == "Tc") {
        if (needs(1)) state_.charSpacing = number(0);
    } else if (op == "Tw") {
        if (needs(1)) state_.wordSpacing = number(0);
    } else if (op == "Tz") {
        // A percentage: 100 gives a factor of 1.
        if (needs(1)) state_.scale = number(0) / 100;
    } else if (op == "TL") {
        if (needs(1)) state_.leading = number(0);
    } else if (op == "Ts") {
        if (needs(1)) state_.rise = number(0);
    } else if (op == "Tr") {
        if (needs(1)) state_.renderMode = static_cast<int>(clampedInteger(number(0), 0, 7));
    } else if (op == "Td" || op == "TD") {
        if (!needs(2)) return;
        // "0 -14 TD" also sets the leading to 14, so a later T* moves down another 14.
        if (op == "TD") state_.leading = -number(1);
        textMatrix_ = lineMatrix_ = PdfMatrix::translation(number(0), number(1)) * lineMatrix_;
    } else if (op == "Tm") {
        if (needs(6))
            textMatrix_ = lineMatrix_ = {number(0), number(1), number(2), number(3), number(4), number(5)};
    } else if (op == "T*") {
        // Starts a new line one leading below the start of the current line, in the line's own
        // space.
        textMatrix_ = lineMatrix_ = PdfMatrix::translation(0, -state_.leading) * lineMatrix_;
    } else if (op == "Tj" || op == "TJ") {
        count_ = 1;
        if (!operands_.empty() && (operand(0).isString() || operand(0).isArray())) showText(operand(0));
    } else if (op == "Do") {
        count_ = 1;
        if (!operands_.empty() && operand(0).isName()) drawObject(operand(0).text, resources, depth);
    }
    // Anything else (marked content, graphics state dictionaries, shadings, Type 3 glyph widths) is skipped.
}

PageContent PageContentReader::page(size_t index) {
    PageContent content;
    if (index >= file_.pages().size()) return content;
    const PdfPage& page = file_.pages()[index];
    content.mediaBox = page.mediaBox;
    content.rotate = page.rotate;
    ContentInterpreter interpreter(*this, content);
    // The parts of a page's contents form one stream, cut anywhere between tokens.
    std::string whole, part, error;
    for (int object : page.contents) {
        if (!file_.streamData(object, part, error)) {
            content.problems.push_back(error);
            continue;
        }
        whole += part;
        whole += '\n';
    }
    interpreter.run(whole, page.resources, 0);
    return content;
}

} // namespace tuk::pdf
