/*
 * Builds tables from the character-set data: CodePageMap copies the selected code page's 256 code
 * points, and DifferencesFor writes the glyph names of bytes 128 to 255 as a PDF /Differences
 * array.
 */
#include "pdf/fonts/code_pages.h"

#include "pdf/fonts/std_font_data.h"

namespace tuk::pdf {

std::array<int32_t, 256> CodePageMap(int encoding) {
    std::array<int32_t, 256> map{};
    const int32_t* page = fontdata::kCodePages[fontdata::charsetIndex(encoding)];
    for (int b = 0; b < 256; ++b)
        map[b] = page[b];
    return map;
}

std::string DifferencesFor(int encoding) {
    const char* const* names = fontdata::kGlyphNames[fontdata::charsetIndex(encoding)];
    std::string text = "[";
    bool inRun = false;
    for (int i = 0; i < 128; ++i) {
        if (!names[i]) {
            inRun = false;
            continue;
        }
        if (!inRun) {
            // Each run after a gap restarts with its byte code: names at 128, 129 and 131 give
            // "[128 /A /B 131 /C]".
            if (text.size() > 1) text += ' ';
            text += std::to_string(128 + i);
        }
        text += " /";
        text += names[i];
        inRun = true;
    }
    text += ']';
    return text;
}

} // namespace tuk::pdf
