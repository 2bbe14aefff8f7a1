// The TrueType reader and the glyph outlines, and for a font the reader accepts, embedding it and drawing
// with it.

#include "fuzz/fuzz_support.h"
#include "pdf/fonts/glyph_outlines.h"
#include "pdf/fonts/truetype.h"
#include "pdf/output_sink.h"
#include "pdf/writer.h"

#include <cstdlib>
#include <string>

using namespace tuk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    pdf::GlyphOutlines outlines;
    std::string refused;
    if (outlines.load(std::string(bytes), refused)) {
        for (char32_t c = 32; c < 256; ++c)
            outlines.outline(outlines.glyphOf(c));
    } else if (refused.empty()) {
        std::abort(); // a refusal always says why
    }
    pdf::TrueTypeFont font;
    std::string error;
    if (!pdf::readTrueType(bytes, 0, font, error)) {
        if (error.empty()) std::abort(); // a refusal always says why
        return 0;
    }
    const std::string file = fuzz::scratchFile("font.ttf", bytes);
    pdf::pdfWRITER w;
    pdf::StringSink sink;
    w.SetScale(2);
    w.BeginDoc(sink, "fuzz.pdf");
    w.AddFont(file, "fuzzFont", true, 0);
    w.BeginPage();
    w.setFONT("fuzzFont", 12, 0, 0);
    w.DrawText(10, 20, "<  896> 0123456789 ABC abc \xE0\xE8\x80", 1);
    w.EndPage();
    if (!w.EndDoc() || !sink.bytes().ends_with("%%EOF\n")) std::abort();
    return 0;
}
