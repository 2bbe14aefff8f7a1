#pragma once
// Finds text that a later white fill paints over, from mutool's ordered trace of each page's drawing.

#include <string>
#include <vector>

namespace tuk::test {

// A glyph drawn before a white fill that covers most of it. Positions are millimetres from the top-left
// corner of the page.
struct CoveredGlyph {
    int page = 0; // 1-based
    std::string text;
    double left, top, right, bottom;
};

// Every glyph of the file that a white fill drawn after it covers by more than half its area.
std::vector<CoveredGlyph> glyphsUnderWhite(const std::string& pdf);

} // namespace tuk::test
