/*
 * Draws the benchmark letter and the multi-page listing with libharu so their cost can be set
 * beside the project's own writer. Positions arrive in millimetres from the top-left corner. They
 * are scaled by kMm and flipped against an 842-point page, because PDF y grows upward from the
 * bottom. Each document lives in a HaruDoc, which frees it at scope exit and gathers libharu
 * errors into its failed flag. A call returns true only when saving succeeds and no error was
 * reported.
 */
#include "bench/pdf/haru_letters.h"

#include "bench/pdf/letter_content.h"
#include "common/text.h"

#include <hpdf.h>

namespace tuk::bench {

namespace {

// A4 height in points, used to turn distances from the top into PDF y.
constexpr double kPageHeight = 842;

// Gets only the user-data pointer that HaruDoc passes to HPDF_New, and flags failure; drawing goes
// on after an error, so the flag is checked only when the document is saved.
void onError(HPDF_STATUS, HPDF_STATUS, void* failed) {
    *static_cast<bool*>(failed) = true;
}

struct HaruDoc {
    // Declared before doc so it is set to false before HPDF_New runs; in the other order, an error
    // raised while creating the document would be wiped out by this initialiser.
    bool failed = false;
    HPDF_Doc doc = HPDF_New(onError, &failed);
    ~HaruDoc() { HPDF_Free(doc); }
    // 596 by 842 points is A4, which matches kPageHeight used for flipping y.
    HPDF_Page newPage() {
        HPDF_Page page = HPDF_AddPage(doc);
        HPDF_Page_SetWidth(page, 596);
        HPDF_Page_SetHeight(page, 842);
        return page;
    }
};

// x and y are millimetres from the top-left corner. Right-aligned text moves left by its own width
// in the current font, so the font must be set before HPDF_Page_TextWidth; a line at 190 mm ends
// there.
void text(HPDF_Page page, HPDF_Font font, double size, double xMm, double yMm, const std::string& s,
          bool right) {
    HPDF_Page_SetFontAndSize(page, font, static_cast<HPDF_REAL>(size));
    double x = xMm * kMm;
    if (right) x -= HPDF_Page_TextWidth(page, s.c_str());
    HPDF_Page_BeginText(page);
    HPDF_Page_TextOut(page, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(kPageHeight - yMm * kMm),
                      s.c_str());
    HPDF_Page_EndText(page);
}

// The endpoints are in millimetres from the top; each segment is stroked by itself.
void line(HPDF_Page page, double x1, double y1, double x2, double y2) {
    HPDF_Page_MoveTo(page, static_cast<HPDF_REAL>(x1 * kMm), static_cast<HPDF_REAL>(kPageHeight - y1 * kMm));
    HPDF_Page_LineTo(page, static_cast<HPDF_REAL>(x2 * kMm), static_cast<HPDF_REAL>(kPageHeight - y2 * kMm));
    HPDF_Page_Stroke(page);
}

// The lower-left corner is 33 mm below the top and the box is 28 mm tall, so the image spans 5 to
// 33 mm from the top and 5 to 205 mm across.
void letterhead(HPDF_Page page, HPDF_Image image) {
    HPDF_Page_DrawImage(page, image, static_cast<HPDF_REAL>(5 * kMm),
                        static_cast<HPDF_REAL>(kPageHeight - 33 * kMm), static_cast<HPDF_REAL>(200 * kMm),
                        static_cast<HPDF_REAL>(28 * kMm));
}

} // namespace

bool haruLetter(const std::string& path, const std::string& letterheadPath) {
    HaruDoc h;
    HPDF_SetCompressionMode(h.doc, HPDF_COMP_ALL);
    HPDF_Page page = h.newPage();
    HPDF_Image image = HPDF_LoadJpegImageFromFile(h.doc, letterheadPath.c_str());
    letterhead(page, image);
    // Indexed as [courier][bold], the same two flags each letter line carries.
    HPDF_Font fonts[2][2] = {{HPDF_GetFont(h.doc, "Times-Roman", "WinAnsiEncoding"),
                              HPDF_GetFont(h.doc, "Times-Bold", "WinAnsiEncoding")},
                             {HPDF_GetFont(h.doc, "Courier", "WinAnsiEncoding"),
                              HPDF_GetFont(h.doc, "Courier-Bold", "WinAnsiEncoding")}};
    for (const auto& l : letterLines())
        text(page, fonts[l.courier][l.bold], 10, l.x, l.y, l.text, l.rightAligned);
    line(page, 20, 95, 190, 95);
    line(page, 20, 228, 190, 228);
    line(page, 120, 270, 190, 270);
    // The lower-left corner is 225 mm from the top and the box is 110 mm tall, so the frame runs
    // from 115 to 225 mm down and from 18 to 192 mm across.
    HPDF_Page_Rectangle(page, static_cast<HPDF_REAL>(18 * kMm),
                        static_cast<HPDF_REAL>(kPageHeight - 225 * kMm), static_cast<HPDF_REAL>(174 * kMm),
                        static_cast<HPDF_REAL>(110 * kMm));
    HPDF_Page_Stroke(page);
    // The bold tags are removed because TextRect draws the whole paragraph in one font.
    const std::string paragraph = replaceAll(replaceAll(letterParagraph(), "<b>", ""), "</b>", "");
    HPDF_Page_SetFontAndSize(page, fonts[0][0], 11);
    HPDF_Page_BeginText(page);
    // The paragraph is justified into the box from 20 to 190 mm across and from 100 to 140 mm
    // down.
    HPDF_Page_TextRect(page, static_cast<HPDF_REAL>(20 * kMm),
                       static_cast<HPDF_REAL>(kPageHeight - 100 * kMm), static_cast<HPDF_REAL>(190 * kMm),
                       static_cast<HPDF_REAL>(kPageHeight - 140 * kMm), paragraph.c_str(),
                       HPDF_TALIGN_JUSTIFY, nullptr);
    HPDF_Page_EndText(page);
    return HPDF_SaveToFile(h.doc, path.c_str()) == HPDF_OK && !h.failed;
}

bool haruListing(const std::string& path, const std::string& letterheadPath, int pages) {
    HaruDoc h;
    HPDF_SetCompressionMode(h.doc, HPDF_COMP_ALL);
    // The image and the font are loaded once and reused on every page, so the letterhead is one
    // shared resource.
    HPDF_Image image = HPDF_LoadJpegImageFromFile(h.doc, letterheadPath.c_str());
    HPDF_Font font = HPDF_GetFont(h.doc, "Courier-Bold", "WinAnsiEncoding");
    for (int p = 1; p <= pages; ++p) {
        HPDF_Page page = h.newPage();
        letterhead(page, image);
        int i = 0;
        // There are 60 lines at 4 mm steps from 40 mm, so the last line sits at 40 + 4 * 59 = 276
        // mm.
        for (const auto& s : listingPage(p))
            text(page, font, 9, 12, 40 + 4 * i++, s, false);
    }
    return HPDF_SaveToFile(h.doc, path.c_str()) == HPDF_OK && !h.failed;
}

} // namespace tuk::bench
