/*
 * Turns a parsed PDF page's display list into QPainter calls. paint builds one transform from PDF
 * user space to the device, walks the items while keeping save and restore balanced, and sends
 * paths, clips, text and images to the painter. Text is drawn from glyph outlines, taken from the
 * embedded program when it loads, otherwise from a Liberation file chosen by family and style.
 * Faces and decoded images are cached under their shared object's address until forgetDocument;
 * fallback files stay cached for the painter's life.
 */
#include "page_painter.h"

#include <QFile>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <variant>

namespace tuk::ui {

namespace {

QTransform toQt(const pdf::PdfMatrix& m) {
    return QTransform(m.a, m.b, m.c, m.d, m.e, m.f);
}

QColor toQt(const pdf::RgbColour& c) {
    return QColor::fromRgbF(c.r, c.g, c.b);
}

// NaN, infinite or non-invertible matrices (a zero scale, for instance) make the caller skip the
// item.
bool finite(const QTransform& t) {
    return std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m21()) &&
           std::isfinite(t.m22()) && std::isfinite(t.dx()) && std::isfinite(t.dy()) && t.isInvertible();
}

QPainterPath pathOf(const pdf::PagePath& path, bool evenOdd) {
    QPainterPath p;
    p.setFillRule(evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    for (const pdf::PathSegment& s : path.segments) {
        const auto& v = s.points;
        // A segment with any non-finite coordinate is dropped whole, and the next segment
        // continues from the last good point.
        if (!std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); })) continue;
        switch (s.kind) {
        case pdf::PathSegment::Kind::Move:
            p.moveTo(v[0], v[1]);
            break;
        case pdf::PathSegment::Kind::Line:
            p.lineTo(v[0], v[1]);
            break;
        case pdf::PathSegment::Kind::Curve:
            p.cubicTo(v[0], v[1], v[2], v[3], v[4], v[5]);
            break;
        case pdf::PathSegment::Kind::Close:
            p.closeSubpath();
            break;
        }
    }
    return p;
}

QPen penOf(const pdf::StrokeStyle& s, const pdf::RgbColour& colour) {
    QPen pen(toQt(colour));
    pen.setWidthF(s.width > 0 && std::isfinite(s.width) ? s.width : 0); // 0: one device pixel
    // Cap 1 is round and 2 is square, anything else flat; join 1 is round and 2 is bevel, anything
    // else miter.
    pen.setCapStyle(s.cap == 1 ? Qt::RoundCap : s.cap == 2 ? Qt::SquareCap : Qt::FlatCap);
    pen.setJoinStyle(s.join == 1 ? Qt::RoundJoin : s.join == 2 ? Qt::BevelJoin : Qt::SvgMiterJoin);
    pen.setMiterLimit(s.miterLimit);
    double total = 0;
    for (double d : s.dashes)
        total += d;
    // An empty dash array, or one summing to zero, leaves the line solid.
    if (!s.dashes.empty() && total > 0) {
        // Qt measures dashes in pen widths, and wants pairs.
        const double unit = s.width > 0 ? s.width : 1;
        QList<qreal> pattern;
        // An odd count is repeated to make pairs. For example, [3] at width 2 becomes [1.5, 1.5],
        // and [2,1,4] becomes six entries. Each entry is at least 0.001.
        for (size_t i = 0; i < s.dashes.size() * (s.dashes.size() % 2 == 1 ? 2 : 1); ++i)
            pattern.push_back(std::max(s.dashes[i % s.dashes.size()] / unit, 0.001));
        pen.setDashPattern(pattern);
        pen.setDashOffset(s.dashPhase / unit);
    }
    return pen;
}

// "LiberationSans-BoldItalic.ttf" and the like for a standard font.
QString fallbackFile(const pdf::PageFont& f) {
    const char* family = f.family == pdf::PageFont::Family::Serif || f.family == pdf::PageFont::Family::Symbol
                             ? "LiberationSerif"
                         : f.family == pdf::PageFont::Family::Mono ? "LiberationMono"
                                                                   : "LiberationSans";
    const char* style = f.bold && f.italic ? "BoldItalic" : f.bold ? "Bold" : f.italic ? "Italic" : "Regular";
    return QString("%1-%2.ttf").arg(family, style);
}

QImage imageFromSamples(const pdf::PageImage& image) {
    const int w = image.width, h = image.height;
    // One component gives grey; three or four give RGB. Four components are inverted as CMYK: with
    // C 0 and K 128, k is 127 and red is 255*127/255 = 127.
    QImage out(w, h, image.components == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (out.isNull()) return out;
    const auto* data = reinterpret_cast<const unsigned char*>(image.data.data());
    for (int y = 0; y < h; ++y) {
        // Rows are taken as tightly packed, width × components bytes each.
        const unsigned char* row = data + static_cast<size_t>(y) * static_cast<size_t>(w) * image.components;
        if (image.components == 1) {
            std::memcpy(out.scanLine(y), row, static_cast<size_t>(w));
            continue;
        }
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = row + static_cast<size_t>(x) * image.components;
            if (image.components == 3) {
                line[x] = qRgb(p[0], p[1], p[2]);
            } else {
                const int k = 255 - p[3];
                line[x] = qRgb((255 - p[0]) * k / 255, (255 - p[1]) * k / 255, (255 - p[2]) * k / 255);
            }
        }
    }
    return out;
}

} // namespace

// A separator is appended so fallback names join straight onto the folder.
PagePainter::PagePainter(QString fontFolder) : fontFolder_(std::move(fontFolder)) {
    if (!fontFolder_.isEmpty() && !fontFolder_.endsWith('/') && !fontFolder_.endsWith('\\'))
        fontFolder_ += '/';
}

PagePainter::~PagePainter() = default;

void PagePainter::forgetDocument() {
    faces_.clear();
    images_.clear();
}

QSizeF PagePainter::pageSize(const pdf::PageContent& page) {
    const double w = page.mediaBox[2] - page.mediaBox[0], h = page.mediaBox[3] - page.mediaBox[1];
    // Rotations of 90 and 270 swap the sides. For example, 595×842 at 90 becomes 842×595.
    return page.rotate % 180 == 0 ? QSizeF(w, h) : QSizeF(h, w);
}

std::shared_ptr<const pdf::GlyphOutlines> PagePainter::fallbackFont(const pdf::PageFont& font) {
    const QString name = fallbackFile(font);
    if (const auto it = fallbacks_.find(name); it != fallbacks_.end()) return it->second;
    auto outlines = std::make_shared<pdf::GlyphOutlines>();
    QFile file(fontFolder_ + name);
    std::string error;
    if (file.open(QIODevice::ReadOnly)) outlines->load(file.readAll().toStdString(), error);
    // A file that fails to load is still cached, empty, so it is never looked for again.
    fallbacks_[name] = outlines; // a missing file draws no text, and is not looked for again
    return outlines;
}

// Keyed by the font's address, with Face holding the shared pointer so that address cannot be
// reused while cached. An embedded program that loads wins; otherwise the Liberation fallback is
// used, except for Dingbats, which then draw nothing.
PagePainter::Face& PagePainter::faceOf(const std::shared_ptr<const pdf::PageFont>& font) {
    const auto it = faces_.find(font.get());
    if (it != faces_.end()) return it->second;
    Face& face = faces_[font.get()];
    face.font = font;
    if (!font->program.empty()) {
        auto embedded = std::make_shared<pdf::GlyphOutlines>();
        std::string error;
        if (embedded->load(font->program, error)) face.outlines = std::move(embedded);
    }
    if (!face.outlines && font->family != pdf::PageFont::Family::Dingbats)
        face.outlines = fallbackFont(*font);
    return face;
}

// The looked bitset memoizes each byte, including failed lookups, so every byte is resolved once
// per face.
const QPainterPath* PagePainter::glyph(Face& face, unsigned char code) {
    if (!face.outlines || !face.outlines->loaded()) return nullptr;
    QPainterPath& path = face.glyphs[code];
    if (!face.looked[code]) {
        face.looked.set(code);
        // The character through the font's cmap; a symbolic program maps the byte itself.
        uint16_t index = 0;
        if (const char32_t u = face.font->unicode[code]; u != 0) index = face.outlines->glyphOf(u);
        // The raw byte is tried only for fonts with an embedded program; a fallback face never
        // maps it.
        if (index == 0 && !face.font->program.empty()) index = face.outlines->glyphOf(code);
        if (index != 0) {
            path.setFillRule(Qt::WindingFill);
            for (const pdf::OutlineSegment& s : face.outlines->outline(index)) {
                switch (s.kind) {
                case pdf::OutlineSegment::Kind::Move:
                    path.moveTo(s.x, s.y);
                    break;
                case pdf::OutlineSegment::Kind::Line:
                    path.lineTo(s.x, s.y);
                    break;
                case pdf::OutlineSegment::Kind::Quad:
                    path.quadTo(s.cx, s.cy, s.x, s.y);
                    break;
                case pdf::OutlineSegment::Kind::Close:
                    path.closeSubpath();
                    break;
                }
            }
        }
    }
    // An empty outline, such as a space's, gives null, and the glyph adds nothing to the run.
    return path.isEmpty() ? nullptr : &path;
}

const QImage& PagePainter::imageOf(const std::shared_ptr<const pdf::PageImage>& image) {
    auto it = images_.find(image.get());
    if (it != images_.end()) return it->second.second;
    QImage made;
    if (image->jpeg)
        made.loadFromData(
            QByteArray::fromRawData(image->data.data(), static_cast<qsizetype>(image->data.size())), "JPG");
    else
        made = imageFromSamples(*image);
    // The soft mask becomes the alpha channel, scaled to the image. For example, a 50×50 mask over
    // a 100×100 image is upscaled.
    if (!made.isNull() && image->softMask) {
        QImage mask = image->softMask->jpeg
                          ? QImage::fromData(
                                QByteArray::fromRawData(image->softMask->data.data(),
                                                        static_cast<qsizetype>(image->softMask->data.size())),
                                "JPG")
                          : imageFromSamples(*image->softMask);
        if (!mask.isNull()) {
            mask = mask.convertToFormat(QImage::Format_Grayscale8)
                       .scaled(made.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            made = made.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < made.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(made.scanLine(y));
                const uchar* alpha = mask.constScanLine(y);
                for (int x = 0; x < made.width(); ++x)
                    line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), alpha[x]);
            }
        }
    }
    // A failed decode is cached too, as a null image, so it is not retried; paint skips it.
    return images_.emplace(image.get(), std::make_pair(image, std::move(made))).first->second.second;
}

void PagePainter::drawText(QPainter& painter, const pdf::TextItem& text, const QTransform& page) {
    // Mode 0 fills, 1 strokes, 2 does both and 3 draws nothing. Modes 4 to 7 draw as 0 to 3, with
    // no clip added.
    const int mode = text.renderMode % 4;
    if (mode == 3 || !text.font) return;
    Face& face = faceOf(text.font);
    QPainterPath run;
    run.setFillRule(Qt::WindingFill);
    // Glyphs are one em high and scaled by size and horizontal scale, then shifted by g.x. So g.x
    // is in text space, not in ems.
    const QTransform em(text.size * text.horizontalScale, 0, 0, text.size, 0, text.rise);
    for (const pdf::PlacedGlyph& g : text.glyphs) {
        const QPainterPath* outline = glyph(face, g.code);
        if (!outline || outline->isEmpty()) continue;
        run.addPath((em * QTransform::fromTranslate(g.x, 0)).map(*outline));
    }
    if (run.isEmpty()) return;
    // With Qt's row-vector order, the text matrix applies first and the page transform after it.
    const QTransform t = toQt(text.matrix) * page;
    if (!finite(t)) return;
    painter.setTransform(t);
    if (mode == 0 || mode == 2) painter.fillPath(run, toQt(text.fillColour));
    if (mode == 1 || mode == 2) painter.strokePath(run, penOf(text.style, text.strokeColour));
}

void PagePainter::paint(QPainter& painter, const pdf::PageContent& page, double scale) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QTransform base = painter.transform();
    const QSizeF shown = pageSize(page);
    const double w = page.mediaBox[2] - page.mediaBox[0], h = page.mediaBox[3] - page.mediaBox[1];
    // The default user space with y upward to the unrotated page with y downward, then the turn.
    QTransform toPage = QTransform(1, 0, 0, -1, -page.mediaBox[0], page.mediaBox[3]);
    switch (page.rotate) {
    case 90:
        toPage *= QTransform(0, 1, -1, 0, h, 0);
        break;
    case 180:
        toPage *= QTransform(-1, 0, 0, -1, w, h);
        break;
    case 270:
        toPage *= QTransform(0, -1, 1, 0, 0, w);
        break;
    default:
        break;
    }
    // Points go to the shown page, are multiplied by scale, and then pass through the painter's
    // own transform.
    const QTransform device = toPage * QTransform::fromScale(scale, scale) * base;
    painter.setClipRect(QRectF(QPointF(0, 0), shown * scale), Qt::IntersectClip);

    // Counts this method's saves. A restore with nothing saved is ignored, and saves left open are
    // undone at the end, so the painter ends as it began.
    int saved = 0;
    for (const pdf::PageItem& item : page.items) {
        if (std::holds_alternative<pdf::SaveItem>(item)) {
            painter.save();
            ++saved;
        } else if (std::holds_alternative<pdf::RestoreItem>(item)) {
            if (saved == 0) continue;
            painter.restore();
            --saved;
        } else if (const auto* path = std::get_if<pdf::PathItem>(&item)) {
            const QTransform t = toQt(path->path.matrix) * device;
            if (!finite(t)) continue;
            painter.setTransform(t);
            const QPainterPath p = pathOf(path->path, path->evenOdd);
            if (path->fill) painter.fillPath(p, toQt(path->fillColour));
            if (path->stroke) painter.strokePath(p, penOf(path->style, path->strokeColour));
        } else if (const auto* clip = std::get_if<pdf::ClipItem>(&item)) {
            const QTransform t = toQt(clip->path.matrix) * device;
            if (!finite(t)) continue;
            painter.setTransform(t);
            // Each clip intersects the current one and lasts until the enclosing RestoreItem.
            painter.setClipPath(pathOf(clip->path, clip->evenOdd), Qt::IntersectClip);
        } else if (const auto* text = std::get_if<pdf::TextItem>(&item)) {
            drawText(painter, *text, device);
        } else if (const auto* image = std::get_if<pdf::ImageItem>(&item)) {
            const QImage& picture = imageOf(image->image);
            if (picture.isNull()) continue;
            // Image space: the first row at the top of the unit square.
            const QTransform t = QTransform(1.0 / picture.width(), 0, 0, -1.0 / picture.height(), 0, 1) *
                                 toQt(image->matrix) * device;
            if (!finite(t)) continue;
            painter.setTransform(t);
            painter.drawImage(QPointF(0, 0), picture);
        }
    }
    while (saved-- > 0)
        painter.restore();
    painter.restore();
}

QImage PagePainter::render(const pdf::PageContent& page, double dpi) {
    // 72 points an inch. An A4 page at 150 dpi gives 1239.58 × 1754.17, hence 1240 × 1755. The
    // 0.01 keeps a width such as 1240.005 from gaining a pixel; each side is at least 1.
    const double scale = dpi / 72;
    const QSizeF size = pageSize(page) * scale;
    QImage image(std::max(1, static_cast<int>(std::ceil(size.width() - 0.01))),
                 std::max(1, static_cast<int>(std::ceil(size.height() - 0.01))), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paint(painter, page, scale);
    return image;
}

} // namespace tuk::ui
