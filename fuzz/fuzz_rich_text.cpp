// The rich-text box: the first four bytes choose alignment, options, box size and line spacing, the rest is
// the tagged text, laid out with the tags the letters define. What does not fit comes back, and the file
// stays whole.

#include "pdf/output_sink.h"
#include "pdf/writer.h"

#include <cstdlib>
#include <string>

using namespace tuk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const int align = data[0];
    const int options = data[1] & 7;
    const double height = 5 + data[2] % 120;
    const double spacing = 0.5 + (data[3] % 16) / 4.0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 4, size - 4);

    pdf::pdfWRITER w;
    pdf::StringSink sink;
    w.SetScale(2);
    w.SetPaperSize(0);
    w.BeginDoc(sink, "fuzz.pdf");
    w.BeginPage();
    w.setFONT("Arial", 11, 0, 0);
    w.SetTextTag("c", "Courier", 12, -1, 0, "White", "%0");
    w.SetTextTag("b", "", 12, 1, 0, "", "");
    w.SetTextTag("i", "", 12, 2, 0, "", "");
    w.SetTextTag("u", "", 12, 4, 0, "", "");
    w.SetBoxStyle(spacing, 10, 1, 1, 1, 1, 15, 2);
    const std::string rest = w.DrawTextRich(20, 30, 170, height, text, align, options);
    if (rest.size() > text.size() + 4096) std::abort(); // the rest is part of the text, tags at most repeated
    w.EndPage();
    if (!w.EndDoc() || !sink.bytes().ends_with("%%EOF\n")) std::abort();
    return 0;
}
