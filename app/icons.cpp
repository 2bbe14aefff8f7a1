/*
 * Draws every icon at run time with QPainter on transparent square pixmaps, so no image files are
 * needed. Each icon collects one pixmap per size, and Qt picks the nearest size when it paints.
 * `kindIcon` and `appIcon` share `documentPixmap`: a sheet, a band and a code. `treeImage` keeps
 * each image it builds in a function-level cache.
 */
#include "icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <span>

namespace tuk::ui {

namespace {

// Indexed by the same kind number as `kKindCodes`, 0..4. `appIcon` passes the whole array as
// stripes.
const QColor kKindColours[] = {QColor(0x2e, 0x7d, 0x32), QColor(0xef, 0x6c, 0x00), QColor(0xc6, 0x28, 0x28),
                               QColor(0x15, 0x65, 0xc0), QColor(0x6a, 0x1b, 0x9a)};
const char* const kKindCodes[] = {"PS", "SA", "DI", "NE", "PR"};

// The transparent fill keeps everything outside the drawn shapes see-through.
QPixmap canvas(int side) {
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    return pm;
}

// A sheet of paper with a folded corner, a band in the kind's colour (or in stripes of several) and a code.
QPixmap documentPixmap(const QColor& colour, const QString& code, int side,
                       std::span<const QColor> stripes = {}) {
    // Every coordinate is a fraction of `side`, so one drawing serves every size. At 16 px the
    // sheet spans x 2.88 to 13.44, and the corner is cut from (10.24, 0.96) to (13.44, 4.16).
    QPixmap pm = canvas(side);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = side;
    QPainterPath sheet;
    sheet.moveTo(s * 0.18, s * 0.06);
    sheet.lineTo(s * 0.64, s * 0.06);
    sheet.lineTo(s * 0.84, s * 0.26);
    sheet.lineTo(s * 0.84, s * 0.94);
    sheet.lineTo(s * 0.18, s * 0.94);
    sheet.closeSubpath();
    p.setPen(QPen(colour.darker(130), s / 24));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    // The band starts at 0.06, left of the sheet's edge at 0.18, so it overhangs the sheet on the
    // left.
    const QRectF band(s * 0.06, s * 0.46, s * 0.72, s * 0.34);
    p.setPen(Qt::NoPen);
    if (stripes.empty()) {
        p.setBrush(colour);
        p.drawRoundedRect(band, s * 0.06, s * 0.06);
    } else {
        QPainterPath rounded;
        rounded.addRoundedRect(band, s * 0.06, s * 0.06);
        p.save();
        // Clipping to the rounded band gives the square stripes the band's rounded corners.
        p.setClipPath(rounded);
        // At 48 px with five stripes each one is 34.56 / 5 = 6.912 px wide. The extra 0.5 px
        // overlaps the next stripe so no seam shows.
        const qreal w = band.width() / static_cast<qreal>(stripes.size());
        for (size_t i = 0; i < stripes.size(); ++i)
            p.fillRect(QRectF(band.left() + w * static_cast<qreal>(i), band.top(), w + 0.5, band.height()),
                       stripes[i]);
        p.restore();
    }
    QFont f("DejaVu Sans");
    f.setBold(true);
    // The pixel size is truncated: 16 px gives 4, 48 px gives 12.
    f.setPixelSize(int(s * 0.26));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(band, Qt::AlignCenter, code);
    p.setPen(QPen(colour.lighter(120), s / 24));
    for (qreal y : {0.2, 0.3})
        p.drawLine(QPointF(s * 0.28, s * y), QPointF(s * 0.6, s * y));
    return pm;
}

} // namespace

QIcon kindIcon(int kind) {
    // An out-of-range kind takes the nearest end: -1 draws kind 0, 9 draws kind 4.
    kind = std::clamp(kind, 0, 4);
    QIcon icon;
    for (int side : {16, 24, 32, 48})
        icon.addPixmap(documentPixmap(kKindColours[kind], kKindCodes[kind], side));
    return icon;
}

QIcon appIcon() {
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(documentPixmap(kKindColours[3], "TUK", side, kKindColours));
    return icon;
}

QIcon searchIcon() {
    QIcon icon;
    for (int side : {16, 24, 32, 48}) {
        QPixmap pm = canvas(side);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal s = side;
        p.setPen(QPen(QColor(0x37, 0x47, 0x4f), s / 9));
        p.setBrush(QColor(0xe3, 0xf2, 0xfd));
        p.drawEllipse(QRectF(s * 0.12, s * 0.12, s * 0.5, s * 0.5));
        p.setPen(QPen(QColor(0x37, 0x47, 0x4f), s / 6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.58, s * 0.58), QPointF(s * 0.86, s * 0.86));
        icon.addPixmap(pm);
    }
    return icon;
}

QIcon treeImage(int image) {
    // 1 new page, 3 ready (or invoice due), 4 held back (or invoice not yet due), 5 data line, 6 no invoice.
    static QIcon cache[7];
    // Numbers 0, 2 and anything outside 1..6 return a null icon and are never cached. A valid
    // number is drawn once and then served from `cache`.
    if (image < 1 || image > 6 || image == 2) return {};
    if (!cache[image].isNull()) return cache[image];
    struct Look {
        QColor colour;
        const char* mark;
    };
    // Indexed by the image number itself; entries 0 and 2 stay empty so the indices line up.
    static const Look looks[7] = {{},
                                  {QColor(0x54, 0x6e, 0x7a), "\u00b6"},
                                  {},
                                  {QColor(0x2e, 0x7d, 0x32), "\u2713"},
                                  {QColor(0xef, 0x6c, 0x00), "!"},
                                  {QColor(0x15, 0x65, 0xc0), "i"},
                                  {QColor(0x9e, 0x9e, 0x9e), "\u2013"}};
    QIcon icon;
    for (int side : {16, 24, 32}) {
        QPixmap pm = canvas(side);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(looks[image].colour);
        p.setPen(Qt::NoPen);
        // The square is inset 1 px, with corner radius side / 5: 3.2 px at 16.
        p.drawRoundedRect(QRectF(1, 1, side - 2, side - 2), side / 5.0, side / 5.0);
        QFont f("DejaVu Sans");
        f.setBold(true);
        // The mark's size is int(side * 0.62): 9, 14 and 19 px for the three sizes.
        f.setPixelSize(int(side * 0.62));
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, QString::fromUtf8(looks[image].mark));
        icon.addPixmap(pm);
    }
    cache[image] = icon;
    return icon;
}

} // namespace tuk::ui
