/*
 * Draws the two benchmark documents with pdfWRITER: a one-page letter, and a listing of a chosen
 * number of pages. Both call setUp before BeginDoc. Each page draws the letterhead image first and
 * its text after it. Both return what EndDoc reports.
 */
#include "bench/pdf/tuk_letters.h"

#include "bench/pdf/letter_content.h"
#include "pdf/writer.h"

namespace tuk::bench {

namespace {
void setUp(pdf::pdfWRITER& w) {
    w.SetScale(2, 0);
    w.SetPaperSize(0, 0, 0);
    w.SetMargins(0, 0, 0, 0, true);
    w.SetCompression(2, 2, 2);
}
} // namespace

bool tukLetter(const std::string& path, const std::string& letterhead) {
    pdf::pdfWRITER w;
    setUp(w);
    w.BeginDoc(path);
    w.BeginPage();
    w.DrawImage(letterhead, 5, 5, 200, 28, 1, "", false);
    for (const auto& line : letterLines()) {
        // Each line picks Courier or Times at size 10, with its bold flag passed as 1 or 0.
        w.setFONT(line.courier ? "Courier" : "Times", 10, line.bold ? 1 : 0, 0);
        // Right-aligned lines pass 2 as the last argument; all other lines pass 1.
        w.DrawText(line.x, line.y, line.text, line.rightAligned ? 2 : 1);
    }
    w.DrawLine(20, 95, 190, 95, 0);
    w.DrawLine(20, 228, 190, 228, 0);
    w.DrawLine(120, 270, 190, 270, 0);
    w.DrawRect(18, 115, 174, 110, 0, 255, 0);
    w.SetTextTag("b", "", 0, 1, 0, "", "");
    w.setFONT("Times", 11, 0, 0);
    w.SetBoxStyle(1, 10, 0, 0, 0, 0, 15, 0);
    w.DrawTextRich(20, 100, 170, 0, letterParagraph(), 64, 1);
    return w.EndDoc();
}

bool tukListing(const std::string& path, const std::string& letterhead, int pages) {
    pdf::pdfWRITER w;
    setUp(w);
    w.BeginDoc(path);
    for (int p = 1; p <= pages; ++p) {
        w.BeginPage();
        w.DrawImage(letterhead, 5, 5, 200, 28, 1, "", false);
        w.setFONT("Courier", 9, 1, 0);
        int i = 0;
        for (const auto& line : listingPage(p))
            w.DrawText(12, 40 + 4 * i++, line, 1);
    }
    return w.EndDoc();
}

} // namespace tuk::bench
