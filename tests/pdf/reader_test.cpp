// The writer's files read back: objects, pages, and the display list of their content.

#include "pdf/fonts/font_tables.h"
#include "pdf/page_content.h"
#include "pdf/pdf_reader.h"
#include "tests/pdf/pdf_fixtures.h"

#include <gtest/gtest.h>
#include <variant>

namespace tuk::test {
namespace {

// Folder that holds the embeddable font files, built from TUK_DATA_DIR.
const std::string kFonts = std::string(TUK_DATA_DIR) + "/__font/";

// Two pages: text in a standard and an embedded font, a stroked line, a filled rectangle, a picture.
std::string sampleLetter(const TempDir& dir, int textCompression = 0, bool archival = false) {
    MemoryDoc doc;
    // MemoryDoc's constructor has already begun the document, so archival mode aborts it and
    // repeats the whole setup, adding SetArchival, before a second BeginDoc.
    if (archival) {
        // Archival output needs the setup before the document opens.
        doc.w.Abort();
        makeRepeatable(doc.w);
        doc.w.SetScale(2, 0);
        doc.w.SetPaperSize(0, 0, 0);
        doc.w.SetArchival({kFonts, std::string(TUK_DATA_DIR) + "/__icc/sRGB.icc"});
        doc.w.BeginDoc(doc.sink, "memory.pdf");
    }
    doc.w.SetCompression(textCompression, 0, 2);
    doc.w.BeginPage();
    doc.w.setFONT("Times", 12, 0, 0);
    // Written as single-byte codes: 0xE8 and 0x80, which the reader test expects to map to è and
    // €.
    doc.w.DrawText(20, 30, "Caff\xE8 \x80 1", 1);
    doc.w.SetLineWidth(0.5);
    doc.w.DrawLine(20, 40, 120, 40, 0);
    doc.w.DrawRect(20, 50, 30, 10, 5, 255, 0);
    // The returned alias, not "OCRB", is the name setFONT must be given.
    const std::string alias = doc.w.AddFont(kFonts + "brixOCRB.ttf", "OCRB", true, 0);
    doc.w.setFONT(alias, 10, 0, 0);
    doc.w.DrawText(20, 80, "<123>", 1);
    doc.w.BeginPage();
    // The 40 by 20 pixel JPEG goes onto the second page, 40 by 20 mm at (10, 10).
    doc.w.DrawImage(dir.write("p.jpg", makeJpeg(40, 20)), 10, 10, 40, 20, 1, "", false);
    return doc.finish();
}

// Keeps the page items of one variant alternative, in drawing order.
template <typename T> std::vector<const T*> itemsOf(const pdf::PageContent& page) {
    std::vector<const T*> found;
    for (const pdf::PageItem& item : page.items)
        if (const auto* t = std::get_if<T>(&item)) found.push_back(t);
    return found;
}

// Page space of a text space point.
std::pair<double, double> apply(const pdf::PdfMatrix& m, double x, double y) {
    // Affine map of PDF matrix entries a to f: x' = a x + c y + e, y' = b x + d y + f.
    return {m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

std::string codesOf(const pdf::TextItem& t) {
    std::string s;
    // Each glyph code is cut to one byte, so the result can be compared with the bytes the writer
    // was given.
    for (const auto& g : t.glyphs)
        s += static_cast<char>(g.code);
    return s;
}

TEST(PdfReader, ReadsTheWritersPagesAndTheirDrawing) {
    TempDir dir;
    pdf::PdfFile file;
    std::string error;
    ASSERT_TRUE(file.open(sampleLetter(dir, 2), error)) << error;
    EXPECT_FALSE(file.repaired());
    ASSERT_EQ(file.pages().size(), 2u);
    // MediaBox in points, with y upward, so writer positions measured from the top appear as 842
    // minus the distance.
    EXPECT_EQ(file.pages()[0].mediaBox, (std::array<double, 4>{0, 0, 596, 842}));

    pdf::PageContentReader reader(file);
    const pdf::PageContent first = reader.page(0);
    EXPECT_TRUE(first.problems.empty());
    const auto texts = itemsOf<pdf::TextItem>(first);
    ASSERT_EQ(texts.size(), 2u);
    const pdf::TextItem& times = *texts[0];
    EXPECT_EQ(codesOf(times), "Caff\xE8 \x80 1");
    EXPECT_EQ(times.font->baseFont, "TimesNewRoman");
    EXPECT_EQ(times.font->family, pdf::PageFont::Family::Serif);
    EXPECT_EQ(times.font->unicode[0xE8], U'\u00E8');
    EXPECT_EQ(times.font->unicode[0x80], U'\u20AC');
    EXPECT_DOUBLE_EQ(times.size, 12);
    // The baseline starts where the writer put it: 20 mm from the left, 30 mm from the top.
    const auto [x, y] = apply(times.matrix, 0, 0);
    EXPECT_NEAR(x, 20 * kMm, 0.01);
    EXPECT_NEAR(y, 842 - 30 * kMm, 0.01);
    // Glyphs stand where the font's widths put them.
    const pdf::StdFontMetrics metrics = pdf::standardFontMetrics("TimesNewRoman", 0, 0);
    double expected = 0;
    // Each glyph's x in text space is the sum of the widths before it, in thousandths of an em
    // times the size 12; the first glyph is at 0.
    for (size_t i = 0; i < times.glyphs.size(); ++i) {
        EXPECT_NEAR(times.glyphs[i].x, expected, 1e-9) << i;
        expected += metrics.widths[times.glyphs[i].code] * 12 / 1000.0;
    }

    const pdf::TextItem& ocrb = *texts[1];
    EXPECT_EQ(codesOf(ocrb), "<123>");
    EXPECT_FALSE(ocrb.font->program.empty());
    // TrueType programs begin with the version bytes 00 01 00 00.
    EXPECT_EQ(ocrb.font->program.substr(0, 4), std::string("\0\1\0\0", 4)); // a TrueType program

    const auto paths = itemsOf<pdf::PathItem>(first);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_TRUE(paths[0]->stroke);
    EXPECT_FALSE(paths[0]->fill);
    EXPECT_NEAR(paths[0]->style.width, 0.5 * kMm, 0.001);
    EXPECT_TRUE(paths[1]->fill);
    // The re operator becomes a move, three lines and a close, so its first point is the
    // rectangle's corner at 20 by 50 mm.
    ASSERT_EQ(paths[1]->path.segments.size(), 5u); // re: four corners and the close
    const auto [rx, ry] = apply(paths[1]->path.matrix, paths[1]->path.segments[0].points[0],
                                paths[1]->path.segments[0].points[1]);
    EXPECT_NEAR(rx, 20 * kMm, 0.01);
    EXPECT_NEAR(ry, 842 - 50 * kMm, 0.01);

    const pdf::PageContent second = reader.page(1);
    const auto images = itemsOf<pdf::ImageItem>(second);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_TRUE(images[0]->image->jpeg);
    EXPECT_EQ(images[0]->image->width, 40);
    EXPECT_EQ(images[0]->image->height, 20);
    EXPECT_EQ(images[0]->image->data.substr(0, 2), "\xFF\xD8");
    // An image fills the unit square with y up, so (0, 1) is the top-left corner at 10 by 10 mm
    // and (1, 0) is the bottom-right at 10 + 40 by 10 + 20 mm.
    const auto [ix, iy] = apply(images[0]->matrix, 0, 1); // the picture's top-left corner
    EXPECT_NEAR(ix, 10 * kMm, 0.01);
    EXPECT_NEAR(iy, 842 - 10 * kMm, 0.01);
    const auto [jx, jy] = apply(images[0]->matrix, 1, 0);
    EXPECT_NEAR(jx, 50 * kMm, 0.01);
    EXPECT_NEAR(jy, 842 - 30 * kMm, 0.01);
    // A page index past the last page gives a page with no items.
    EXPECT_TRUE(reader.page(2).items.empty());
}

TEST(PdfReader, EveryFilterChainGivesTheSameDrawing) {
    TempDir dir;
    // Sums up the file as each page's item count plus the codes and last glyph x of each text, so
    // the filter settings are compared on what is drawn and not on bytes.
    const auto summary = [&](int flags) {
        pdf::PdfFile file;
        std::string error;
        EXPECT_TRUE(file.open(sampleLetter(dir, flags), error)) << flags << error;
        std::string s;
        pdf::PageContentReader reader(file);
        for (size_t p = 0; p < file.pages().size(); ++p) {
            const pdf::PageContent page = reader.page(p);
            EXPECT_TRUE(page.problems.empty()) << flags;
            s += std::to_string(page.items.size()) + ":";
            for (const auto* t : itemsOf<pdf::TextItem>(page))
                s += codesOf(*t) + std::to_string(t->glyphs.back().x) + "|";
        }
        return s;
    };
    const std::string plain = summary(0);
    // Each single flag and all five together must give the same summary as no flags at all.
    for (int flags : {1, 2, 4, 8, 16, 1 | 2 | 4 | 8 | 16})
        EXPECT_EQ(summary(flags), plain) << flags;
}

TEST(PdfReader, ArchivalLettersDrawTheStandardFamiliesWithEmbeddedLookAlikes) {
    TempDir dir;
    pdf::PdfFile file;
    std::string error;
    ASSERT_TRUE(file.open(sampleLetter(dir, 2, true), error)) << error;
    pdf::PageContentReader reader(file);
    const pdf::PageContent page = reader.page(0);
    const auto texts = itemsOf<pdf::TextItem>(page);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->font->family, pdf::PageFont::Family::Serif);
    EXPECT_FALSE(texts[0]->font->program.empty());
    // Even with the standard family embedded, byte 0x80 still reads as the euro sign.
    EXPECT_EQ(texts[0]->font->unicode[0x80], U'\u20AC');
}

TEST(PdfReader, DamagedFilesGiveAnErrorOrWhatCouldBeRead) {
    TempDir dir;
    const std::string good = sampleLetter(dir, 2);

    // Cross-reference offsets that point nowhere: the objects are found by their headers.
    std::string shifted = good;
    // Inserting a line before the first object moves every later offset, so the reader must find
    // the objects by their headers and report a repair.
    shifted.insert(shifted.find("1 0 obj"), "% padding that moves every later object\n");
    pdf::PdfFile file;
    std::string error;
    ASSERT_TRUE(file.open(shifted, error)) << error;
    EXPECT_TRUE(file.repaired());
    EXPECT_EQ(file.pages().size(), 2u);

    const struct {
        const char* name;
        std::string bytes;
        const char* error;
    } refused[] = {
        {"empty", "", "not a PDF file"},
        {"garbage", std::string(5000, '\x9C'), "not a PDF file"},
        {"header only", "%PDF-1.3\n", "no objects could be read"},
        {"first third", good.substr(0, good.size() / 3), "no page tree"},
    };
    for (const auto& c : refused) {
        pdf::PdfFile f;
        std::string e;
        EXPECT_FALSE(f.open(c.bytes, e)) << c.name;
        EXPECT_EQ(e, c.error) << c.name;
    }

    // Cut anywhere, or with bytes spoiled: never a crash, and a page read is a page of the file.
    for (size_t cut = 0; cut < good.size(); cut += good.size() / 97 + 1) {
        for (int spoil = 0; spoil < 2; ++spoil) {
            // Pass 0 cuts the file at cut; pass 1 keeps the whole file and XORs one byte every 211
            // from cut onward.
            std::string bytes = good.substr(0, spoil ? good.size() : cut);
            if (spoil)
                for (size_t k = cut; k < bytes.size(); k += 211)
                    bytes[k] = static_cast<char>(bytes[k] ^ 0x5A);
            pdf::PdfFile f;
            std::string e;
            // A refusal must say why; a file that opens must have no more pages than the original
            // and allow every page to be read.
            if (!f.open(bytes, e)) {
                EXPECT_FALSE(e.empty());
                continue;
            }
            EXPECT_LE(f.pages().size(), 2u);
            pdf::PageContentReader reader(f);
            for (size_t p = 0; p < f.pages().size(); ++p)
                reader.page(p);
        }
    }
}

} // namespace
} // namespace tuk::test
