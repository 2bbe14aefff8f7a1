/*
 * Builds an orange notice panel: a wrapped, centred message, small time and file labels along its
 * foot, and a close glyph at its top right. msgSHOW fills the labels and starts a single-shot
 * timer whose timeout hides the panel; hideMSG stops the timer and hides it early. resizeEvent
 * lays the labels out again on each resize. The panel filters its own close glyph, hiding itself
 * as soon as the pointer enters or moves over the glyph, with no click needed.
 */
#include "notice_panel.h"

#include "twips.h"

#include <QEvent>

namespace tuk::ui {

NoticePanel::NoticePanel(QWidget* parent)
    : QFrame(parent), lblMSG_(new QLabel(this)), time_(new QLabel(this)), file_(new QLabel(this)),
      close_(new QLabel(this)) {
    setObjectName("picMSG");
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 128, 0)); // &H000080FF&
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    resize(px(7200), px(2400));

    lblMSG_->setObjectName("lblMSG");
    lblMSG_->setAlignment(Qt::AlignCenter);
    lblMSG_->setWordWrap(true);
    // The "no_" prefix keeps these labels out of MainWindow::initFONTSIZE's 10-point pass.
    time_->setObjectName("no_lblTIME");
    file_->setObjectName("no_lblFILE");
    file_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel* small : {time_, file_}) {
        QFont f({"Segoe UI", "DejaVu Sans", "Sans Serif"}, 12);
        small->setFont(f);
    }
    close_->setObjectName("no_lblCLOSE");
    close_->setText(QString::fromUtf8("\u2715"));
    close_->setAlignment(Qt::AlignCenter);
    // Without this attribute the glyph would get no HoverEnter events for the filter.
    close_->setAttribute(Qt::WA_Hover);
    close_->installEventFilter(this);

    timMSG_.setObjectName("timMSG");
    timMSG_.setSingleShot(true);
    // Only a default; msgSHOW sets the interval each time.
    timMSG_.setInterval(5000);
    connect(&timMSG_, &QTimer::timeout, this, [this] {
        timMSG_.stop();
        hide();
    });
    hide();
}

void NoticePanel::msgSHOW(const QString& coSA, const QString& tmTIME, const QString& tmFILE, int quaNTO) {
    lblMSG_->setText(coSA);
    time_->setText(tmTIME);
    file_->setText(tmFILE);
    // A negative time becomes 0, so the panel hides on the next pass of the event loop.
    timMSG_.setInterval(std::max(quaNTO, 0));
    timMSG_.start();
    show();
    raise();
}

void NoticePanel::hideMSG() {
    if (!isVisible()) return;
    timMSG_.stop();
    hide();
}

void NoticePanel::placeCloseGlyph(int m) {
    // The side is never under 20 pixels, whatever the glyph's size hint.
    const int side = std::max(close_->sizeHint().height(), 20);
    close_->setGeometry(width() - m - side, m, side, side);
}

void NoticePanel::resizeEvent(QResizeEvent*) {
    const int m = px(75);
    const int small = time_->sizeHint().height();
    // The message height leaves room for the time and file row below it.
    lblMSG_->setGeometry(m, m, width() - 2 * m, height() - 2 * m - small);
    time_->setGeometry(m, height() - m - small, width() / 2 - m, small);
    file_->setGeometry(width() / 2, height() - m - small, width() / 2 - m, small);
    placeCloseGlyph(m);
}

bool NoticePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == close_ && (event->type() == QEvent::Enter || event->type() == QEvent::HoverEnter ||
                              event->type() == QEvent::MouseMove))
        hideMSG();
    // Hiding does not consume the event, so the glyph still receives it.
    return QFrame::eventFilter(watched, event);
}

} // namespace tuk::ui
