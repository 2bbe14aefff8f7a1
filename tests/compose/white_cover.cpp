/*
 * Finds the text glyphs that a PDF hides under white filled paths. It runs `mutool draw` with
 * trace output and reads the trace line by line, keeping glyph boxes for the current page in
 * drawing order. When a white fill path closes, each earlier glyph on that page whose box is more
 * than half inside the fill's bounding box is reported once, with its page and its box converted
 * from points to millimetres. Small helpers pull attributes out with a regex, apply the trace's
 * six-number affine matrices and measure how rectangles overlap.
 */
#include "white_cover.h"

#include "pdf_probe.h"

#include <algorithm>
#include <array>
#include <regex>
#include <sstream>

namespace tuk::test {

namespace {

using Matrix = std::array<double, 6>; // a b c d e f

struct Rect {
    double left, top, right, bottom;
    // Negative widths or heights clamp to zero, so a disjoint intersection has area 0.
    double area() const { return std::max(0.0, right - left) * std::max(0.0, bottom - top); }
};

Matrix numbers6(const std::string& s) {
    // Numbers that are missing from the string stay 0.
    Matrix m{};
    std::istringstream in(s);
    for (double& v : m)
        in >> v;
    return m;
}

std::string attribute(const std::string& line, const char* name) {
    // The leading space stops the name from matching the end of a longer attribute name; an absent
    // attribute yields an empty string.
    const std::regex re(std::string(" ") + name + "=\"([^\"]*)\"");
    std::smatch m;
    return std::regex_search(line, m, re) ? m[1].str() : std::string();
}

double number(const std::string& line, const char* name) {
    const std::string v = attribute(line, name);
    // An absent attribute reads as 0.
    return v.empty() ? 0.0 : std::stod(v);
}

// The device-space box of a text-space box under matrix `t` (y grows downwards in the trace).
Rect transformed(const Matrix& t, double x0, double y0, double x1, double y1) {
    // The box starts inverted, so the first corner sets all four edges.
    Rect r{1e9, 1e9, -1e9, -1e9};
    // All four corners are mapped, because rotation or skew can make any of them an extreme.
    for (double x : {x0, x1})
        for (double y : {y0, y1}) {
            // PDF matrix order: x' = a·x + c·y + e and y' = b·x + d·y + f.
            const double dx = t[0] * x + t[2] * y + t[4], dy = t[1] * x + t[3] * y + t[5];
            r = {std::min(r.left, dx), std::min(r.top, dy), std::max(r.right, dx), std::max(r.bottom, dy)};
        }
    return r;
}

double overlap(const Rect& a, const Rect& b) {
    return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)}
        .area();
}

bool isWhite(const std::string& color) {
    // Only the exact spellings "1" (gray) and "1 1 1" (RGB) count as white.
    return color == "1" || color == "1 1 1";
}

} // namespace

std::vector<CoveredGlyph> glyphsUnderWhite(const std::string& pdf) {
    struct Glyph {
        std::string text;
        Rect box;
        bool covered = false;
    };
    const std::string trace =
        runCommand("mutool draw -q -F trace -o - " + shellQuoted(pdf) + " 2>/dev/null").text;
    std::vector<CoveredGlyph> found;
    std::vector<Glyph> glyphs; // of the current page, in drawing order
    int page = 0;
    bool inWhiteFill = false, inText = false;
    Matrix pathMatrix{}, textMatrix{};
    double fontSize = 0;
    Rect fill{};
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("<page ") != std::string::npos) {
            ++page;
            // Glyphs are kept per page, so a fill can cover only text on its own page.
            glyphs.clear();
        } else if (line.find("<fill_path ") != std::string::npos) {
            inWhiteFill = isWhite(attribute(line, "color"));
            pathMatrix = numbers6(attribute(line, "transform"));
            // Every fill resets the box, but only white fills gather points into it.
            fill = {1e9, 1e9, -1e9, -1e9};
        } else if (inWhiteFill && (line.find("<moveto ") != std::string::npos ||
                                   line.find("<lineto ") != std::string::npos)) {
            // Only moveto and lineto points widen the box; other path operators are ignored.
            const double x = number(line, "x"), y = number(line, "y");
            const Rect p = transformed(pathMatrix, x, y, x, y);
            fill = {std::min(fill.left, p.left), std::min(fill.top, p.top), std::max(fill.right, p.right),
                    std::max(fill.bottom, p.bottom)};
        } else if (line.find("</fill_path>") != std::string::npos) {
            // Only glyphs drawn before the fill are compared, since later text is painted over it;
            // the covered flag reports each glyph at most once, and a 10×10 box needs more than 50
            // square units of overlap.
            if (inWhiteFill && fill.area() > 0)
                for (Glyph& g : glyphs)
                    if (!g.covered && overlap(g.box, fill) > 0.5 * g.box.area()) {
                        g.covered = true;
                        // Converts the device-space box from points to millimetres.
                        const double k = 1 / kPointsPerMm;
                        found.push_back(
                            {page, g.text, g.box.left * k, g.box.top * k, g.box.right * k, g.box.bottom * k});
                    }
            inWhiteFill = false;
        } else if (line.find("<fill_text ") != std::string::npos) {
            inText = true;
            textMatrix = numbers6(attribute(line, "transform"));
        } else if (line.find("</fill_text>") != std::string::npos) {
            inText = false;
        } else if (inText && line.find("<span ") != std::string::npos) {
            // The first number of trm is used as the font size; the padding leaves numbers6 six
            // values to read.
            fontSize = numbers6(attribute(line, "trm") + " 0 0")[0];
        } else if (inText && line.find("<g ") != std::string::npos) {
            const std::string text = attribute(line, "unicode");
            // Empty and space glyphs are skipped, as there is no visible text to hide.
            if (text.empty() || text == " ") continue;
            const double x = number(line, "x"), y = number(line, "y");
            // adv is scaled by the font size to give the glyph's width in text space.
            const double advance = number(line, "adv") * fontSize;
            // Cap height above the baseline, nothing below: a descender a white box touches is not hidden
            // text.
            glyphs.push_back({text, transformed(textMatrix, x, y - 0.7 * fontSize, x + advance, y)});
        }
    }
    return found;
}

} // namespace tuk::test
