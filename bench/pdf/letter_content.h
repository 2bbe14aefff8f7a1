#pragma once
// What every benchmark letter and page holds, shared by both writers.

#include <string>
#include <vector>

namespace tuk::bench {

struct TextLine {
    double x, y; // millimetres from the top-left corner, baseline
    bool courier, bold, rightAligned;
    std::string text;
};

// About 45 lines in Times and Courier, regular and bold, some right-aligned.
const std::vector<TextLine>& letterLines();
// A paragraph of several justified lines.
const std::string& letterParagraph();
// 60 Courier bold lines of one page of the long document.
std::vector<std::string> listingPage(int page);

// A JPEG of about 60 KB (1400 x 196 pixels, a letterhead's proportions) written to path.
void writeLetterhead(const std::string& path);

inline constexpr double kMm = 72 / 25.4;

} // namespace tuk::bench
