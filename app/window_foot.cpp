#include "window_foot.h"

#include <QEvent>

namespace tuk::ui {

WindowFoot::WindowFoot(QWidget* status, QWidget* progress, int progressHeight, QWidget* parent)
    : QStatusBar(parent), status_(status), progress_(progress), progressHeight_(progressHeight) {
    setObjectName("rMAIN_foot");
    setSizeGripEnabled(false);
    status_->setParent(this);
    progress_->setParent(this);
    status_->show();
    progress_->show();
    status_->installEventFilter(this); // a new font changes the status bar's height
    place();
}

QSize WindowFoot::sizeHint() const {
    return {status_->sizeHint().width(), status_->sizeHint().height() + progressHeight_};
}

QSize WindowFoot::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void WindowFoot::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    place();
}

bool WindowFoot::eventFilter(QObject* watched, QEvent* event) {
    if (watched == status_ && event->type() == QEvent::FontChange) {
        updateGeometry();
        place();
    }
    return QStatusBar::eventFilter(watched, event);
}

void WindowFoot::place() {
    // The progress bar along the bottom edge, the status bar's bottom edge on its top edge.
    const int statusHeight = status_->sizeHint().height();
    progress_->setGeometry(0, height() - progressHeight_, width(), progressHeight_);
    status_->setGeometry(0, height() - progressHeight_ - statusHeight, width(), statusHeight);
}

} // namespace tuk::ui
