#pragma once
// Draws the display list of a PDF page (pdf/page_content.h) with QPainter: paths, clips, images, and text
// with the embedded TrueType programs or, for the standard fonts, the Liberation fonts of the program
// folder. Glyphs stand where the PDF's widths put them, whatever the drawing font's own advances. The
// glyphs' outlines are read from the font programs here (pdf/fonts/glyph_outlines.h), not through the
// platform's font engine, so that every platform draws the same.

#include "pdf/fonts/glyph_outlines.h"
#include "pdf/page_content.h"

#include <QImage>
#include <QPainterPath>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <array>
#include <bitset>
#include <map>
#include <memory>

class QPainter;

namespace tuk::ui {

class PagePainter {
public:
    // `fontFolder` holds LiberationSans-Regular.ttf and its siblings (the program's __font folder).
    explicit PagePainter(QString fontFolder);
    ~PagePainter();
    PagePainter(const PagePainter&) = delete;
    PagePainter& operator=(const PagePainter&) = delete;

    // The page's size in points as shown, its rotation applied.
    static QSizeF pageSize(const pdf::PageContent& page);
    // Paints the page with its top-left corner at the painter's origin, `scale` pixels a point. The
    // painter's state is left as it was.
    void paint(QPainter& painter, const pdf::PageContent& page, double scale);
    // The page on white at `dpi` dots an inch.
    QImage render(const pdf::PageContent& page, double dpi);
    // Drops the fonts and images kept for the pages painted so far (the Liberation fonts stay loaded).
    void forgetDocument();

private:
    struct Face {
        std::shared_ptr<const pdf::PageFont> font; // kept alive while its key is in use
        std::shared_ptr<const pdf::GlyphOutlines> outlines;
        std::array<QPainterPath, 256> glyphs; // by byte, one em high, y upward
        std::bitset<256> looked;
    };
    Face& faceOf(const std::shared_ptr<const pdf::PageFont>& font);
    std::shared_ptr<const pdf::GlyphOutlines> fallbackFont(const pdf::PageFont& font);
    const QPainterPath* glyph(Face& face, unsigned char code);
    const QImage& imageOf(const std::shared_ptr<const pdf::PageImage>& image);
    void drawText(QPainter& painter, const pdf::TextItem& text, const QTransform& page);

    QString fontFolder_;
    std::map<const pdf::PageFont*, Face> faces_;
    std::map<QString, std::shared_ptr<const pdf::GlyphOutlines>> fallbacks_;
    std::map<const pdf::PageImage*, std::pair<std::shared_ptr<const pdf::PageImage>, QImage>> images_;
};

} // namespace tuk::ui
