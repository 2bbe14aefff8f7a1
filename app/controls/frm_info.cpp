/*
 * Shows a fixed-size About dialog on a white background. Version and product labels sit at the top
 * left, maker and mail links at the top right, and a painted logo lies centred over them. The
 * dialog filters its labels' events: hovering a link underlines only that link, a left release on
 * a link passes its URL to openTarget, and a left press on the logo toggles the tremble timer. The
 * timer starts on every show and stops in done, so each way of closing ends it. Every tick jolts
 * the logo by a random offset and returns it within the same tick.
 */
#include "frm_info.h"

#include "../twips.h"
#include "config/context.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QThread>
#include <QUrlQuery>

namespace tuk::ui {

namespace {

constexpr const char* kSite = "https://tuk-spoolmanager.example.com/";
constexpr const char* kSupport = "mailto:supporto@tuk-spoolmanager.example.com";

// Paints a gradient circle with two centred lines of text, all scaled to `side`, on a transparent
// pixmap.
QPixmap drawLogo(int side) {
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient glow(side / 2.0, side / 2.0, side / 2.0);
    glow.setColorAt(0, QColor(255, 160, 60));
    glow.setColorAt(1, QColor(230, 100, 0));
    p.setBrush(glow);
    p.setPen(QPen(QColor(170, 70, 0), side / 60.0));
    p.drawEllipse(QRectF(side * 0.05, side * 0.05, side * 0.9, side * 0.9));
    QFont f("DejaVu Sans");
    f.setBold(true);
    f.setPixelSize(side / 4);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, side * 0.22, side, side * 0.4), Qt::AlignCenter, "Tuk");
    f.setPixelSize(side / 13);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRectF(0, side * 0.58, side, side * 0.15), Qt::AlignCenter, "SPOOL MANAGER");
    return pm;
}

// The target is kept in the "tag" property, which eventFilter reads back on click; mouse tracking
// lets hover moves reach the filter without a button held.
QLabel* link(QWidget* parent, const QString& text, const QString& target, const char* name) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setProperty("tag", target);
    label->setCursor(Qt::PointingHandCursor);
    label->setMouseTracking(true);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 255));
    label->setPalette(p);
    return label;
}

} // namespace

QString FrmInfo::caption() {
    return QString::fromUtf8("Tuk® BRIX ASCII SPOOL MANAGER - luglio 2024");
}

QString FrmInfo::versionText() {
    // E.g. "3.1.42" gives "Versione 3.1 (42)"; parts past the end come out empty, because
    // QStringList::value returns a default string.
    const QString version = QString::fromLatin1(kVersion); // major.minor.revision
    const QStringList parts = version.split('.');
    return "Versione " + parts.value(0) + "." + parts.value(1) + " (" + parts.value(2) + ")";
}

FrmInfo::FrmInfo(const QString& userLabel, QWidget* owner)
    : QDialog(owner), user_(userLabel), lblAPP_(new QLabel(versionText(), this)),
      product_(link(this, QString::fromUtf8("Tuk® SPOOL MANAGER: lettere PDF dalle stampe AS/400"), kSite,
                    "lblPRODUCT")),
      maker_(link(this, QString::fromUtf8("Tuk® software"), kSite, "lblMAKER")),
      lblMAIL_(link(this, "contattaci", kSupport, "lblMAIL")), logo_(new QLabel(this)) {
    setObjectName("frmINFO");
    setWindowTitle(caption());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // The fixed size is given in twips and converted by px.
    setFixedSize(px(9840), px(7440));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // Tracking on the dialog lets mouseMoveEvent run without a button, clearing underlines once
    // the cursor is off every link.
    setMouseTracking(true);

    lblAPP_->setObjectName("lblAPP");
    lblAPP_->setMouseTracking(true);
    QFont big = lblAPP_->font();
    big.setPointSize(12);
    big.setBold(true);
    lblAPP_->setFont(big);
    lblMAIL_->setToolTip("click per inviare una e-mail al supporto");
    lblMAIL_->setAlignment(Qt::AlignRight);
    for (QLabel* l : {lblAPP_, product_, maker_, lblMAIL_})
        l->installEventFilter(this);

    logo_->setObjectName("picLOGO");
    logo_->setPixmap(drawLogo(px(4500)));
    logo_->resize(px(4500), px(4500));
    logo_->setMouseTracking(true);
    logo_->installEventFilter(this);
    // Hidden until showEvent shows and raises it above the labels.
    logo_->hide();

    timTRICK_.setObjectName("timTRICK");
    timTRICK_.setInterval(10);
    connect(&timTRICK_, &QTimer::timeout, this, &FrmInfo::tremble);
    // Default opener, replaceable before a click.
    openTarget = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    placeChildren();
}

QUrl FrmInfo::mailTarget() const {
    QUrl url(lblMAIL_->property("tag").toString());
    QUrlQuery query;
    // QUrlQuery encodes the user label into the subject.
    query.addQueryItem("subject", "BRIX - Richiesta Supporto Tuk(r) SPOOL (" + user_ + ")");
    url.setQuery(query);
    return url;
}

void FrmInfo::showEvent(QShowEvent* event) {
    if (QWidget* owner = parentWidget()) {
        // Centres on the owner's frame on each show, using the dialog's own frame size.
        const QRect main = owner->frameGeometry();
        move(main.left() + (main.width() - frameGeometry().width()) / 2,
             main.top() + (main.height() - frameGeometry().height()) / 2);
    }
    logo_->show();
    logo_->raise();
    // Restarted on every show, even after the logo was clicked to stop it.
    timTRICK_.start();
    QDialog::showEvent(event);
}

void FrmInfo::placeChildren() {
    const int m = px(50);
    // The logo is centred on the dialog; the text labels are laid out around it using each one's
    // adjusted size.
    logo_->move((width() - logo_->width()) / 2, (height() - logo_->height()) / 2);
    lblAPP_->adjustSize();
    lblAPP_->move(m, 0);
    product_->adjustSize();
    product_->move(m, lblAPP_->height());
    maker_->adjustSize();
    maker_->move(width() - m - maker_->width(), 0);
    lblMAIL_->adjustSize();
    lblMAIL_->move(width() - m - lblMAIL_->width(), maker_->height());
}

void FrmInfo::resizeEvent(QResizeEvent*) {
    placeChildren();
}

void FrmInfo::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FrmInfo::done(int result) {
    // done runs for accept, reject and the Escape path, so stopping the timer here ends the
    // trembling however the dialog closes.
    timTRICK_.stop();
    QDialog::done(result);
}

void FrmInfo::underline(QLabel* target) {
    for (QLabel* l : {product_, maker_, lblMAIL_}) {
        QFont f = l->font();
        // Labels already in the wanted state are skipped, so repeated moves over one link change
        // no font.
        if (f.underline() == (l == target)) continue;
        f.setUnderline(l == target);
        l->setFont(f);
    }
}

// Moves over the dialog's own background clear every underline.
void FrmInfo::mouseMoveEvent(QMouseEvent*) {
    underline(nullptr);
}

bool FrmInfo::eventFilter(QObject* watched, QEvent* event) {
    auto* label = qobject_cast<QLabel*>(watched);
    const bool isLink = label == product_ || label == maker_ || label == lblMAIL_;
    // Enter is handled too, so a link underlines on arrival before its first move.
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        underline(isLink ? label : nullptr);
        // A label leaves its mouse moves to its parent, whose own handler would take the underline off.
        if (isLink && event->type() == QEvent::MouseMove) return true;
    }
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == logo_) {
            timTRICK_.isActive() ? timTRICK_.stop() : timTRICK_.start();
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonRelease && isLink &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (label == lblMAIL_)
            openTarget(mailTarget());
        else
            openTarget(QUrl(label->property("tag").toString()));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void FrmInfo::tremble() {
    // Each offset uses a fresh generator seeded with the clock XOR the global generator;
    // bounded(-24, 26) yields -24..25 before px converts it.
    auto offset = [] {
        QRandomGenerator random(static_cast<quint32>(QDateTime::currentMSecsSinceEpoch()) ^
                                QRandomGenerator::global()->generate());
        return px(random.bounded(-24, 26));
    };
    // home is read on each tick, so the logo always returns to where it was.
    const QPoint home = logo_->pos();
    logo_->move(home + QPoint(offset(), offset()));
    // repaint and processEvents show the displaced logo for about 1 ms before it moves back, so
    // the jolt is painted within a single tick.
    logo_->repaint();
    QApplication::processEvents();
    QThread::msleep(1);
    logo_->move(home);
    QApplication::processEvents();
}

} // namespace tuk::ui
