/*
 * Builds a tab strip from a QTabBar child laid across the top, with a tab-widget frame painted
 * under it, and turns the bar's mouse input into two signals. A change of tab reported by the
 * bar's currentChanged emits tabClicked. The event filter adds a tabClicked for a left press on
 * the tab already current, which currentChanged never reports. It also swallows presses of other
 * buttons and turns a right-button release into rightButtonReleased. selectTab follows the same
 * rule when code picks a tab.
 */
#include "tab_strip.h"

#include <QMouseEvent>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>

namespace tuk::ui {

TabStrip::TabStrip(QWidget* parent) : QWidget(parent), bar_(new QTabBar(this)) {
    setObjectName("tGEN");
    bar_->setObjectName("tGEN_tabs");
    bar_->setDrawBase(false);
    bar_->setExpanding(false);
    bar_->addTab("dati");
    bar_->addTab("anagrafiche csv");
    bar_->addTab(QString::fromUtf8("log attività"));
    bar_->addTab("recapiti");
    bar_->installEventFilter(this);
    // currentChanged reports -1 when the bar has no current tab, and that index is dropped so
    // listeners only ever get a real tab.
    connect(bar_, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0) emit tabClicked(index);
    });
}

void TabStrip::selectTab(int index) {
    // Setting the index that is already current emits no currentChanged, so the signal is sent
    // directly, as a click on that tab would.
    if (bar_->currentIndex() == index)
        emit tabClicked(index);
    else
        bar_->setCurrentIndex(index);
}

QRect TabStrip::clientRect() const {
    const int top = bar_->sizeHint().height();
    return QRect(0, top, width(), height() - top);
}

void TabStrip::resizeEvent(QResizeEvent*) {
    bar_->setGeometry(0, 0, width(), bar_->sizeHint().height());
}

void TabStrip::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    frame.rect = clientRect();
    frame.shape = QTabBar::RoundedNorth;
    frame.tabBarSize = bar_->sizeHint();
    p.drawPrimitive(QStyle::PE_FrameTabWidget, frame);
}

bool TabStrip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == bar_) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            const int index = bar_->tabAt(mouse->position().toPoint());
            // A click on the tab already selected changes nothing in the bar but still counts.
            if (index >= 0 && index == bar_->currentIndex()) emit tabClicked(index);
        } else if (event->type() == QEvent::MouseButtonPress && mouse->button() != Qt::LeftButton) {
            return true; // only the left button selects a tab
        } else if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::RightButton) {
            emit rightButtonReleased();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tuk::ui
