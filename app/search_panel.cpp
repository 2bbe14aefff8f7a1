/*
 * Builds a floating search panel: a frame holding a title label, a close glyph, a line edit, a
 * find button and a position bar, all placed by hand in placeChildren on every resize. The panel
 * filters its children's events itself. The title drags the panel. The glyph and Escape emit
 * closeRequested. Return or Enter and the find button emit findRequested. The title's filter and
 * the panel's own mouse handlers share the drag state in dragging_ and dragOffset_, and both reach
 * it through dragEvent. setCloseHot tracks hover over the close glyph, and the hover is cleared
 * whenever the pointer is over any other part.
 */
#include "search_panel.h"

#include "controls/my_progress_bar.h"
#include "twips.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

namespace tuk::ui {

namespace {
// Selects all text of a watched line edit when it gains focus. The selection is deferred to the
// next event-loop pass so it happens after the focus and click handling that places the cursor.
// The filter never consumes the event.
class SelectAllOnFocus : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn)
            if (auto* edit = qobject_cast<QLineEdit*>(watched))
                QTimer::singleShot(0, edit, &QLineEdit::selectAll);
        return false;
    }
};
} // namespace

SearchPanel::SearchPanel(QWidget* parent)
    : QFrame(parent), title_(new QLabel(QString::fromUtf8(" cerca un nominativo"), this)),
      close_(new QLabel(QString::fromUtf8("\u2715"), this)), txtSRC_(new QLineEdit(this)),
      find_(new QToolButton(this)), fBAR_(new MyProgressBar(this)) {
    setObjectName("picSRC");
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    // The size is given in twips and converted by px. The children are placed later by
    // placeChildren, from resizeEvent.
    resize(px(4800), px(1150));

    title_->setObjectName("lblTIT");
    title_->setAutoFillBackground(true);
    QPalette tp = title_->palette();
    // The title uses the highlight colours, so it reads as a title bar.
    tp.setColor(QPalette::Window, palette().color(QPalette::Highlight));
    tp.setColor(QPalette::WindowText, palette().color(QPalette::HighlightedText));
    title_->setPalette(tp);
    title_->setCursor(Qt::SizeAllCursor);
    title_->installEventFilter(this);

    close_->setObjectName("no_lblTIT");
    close_->setAlignment(Qt::AlignCenter);
    close_->setMouseTracking(true);
    close_->setCursor(Qt::PointingHandCursor);
    close_->installEventFilter(this);
    // Starts the glyph in its idle colour, highlight text on the highlight-coloured title.
    setCloseHot(false);

    txtSRC_->setObjectName("txtSRC");
    // The filter is parented to the edit, so it lives as long as the edit does. Qt calls the most
    // recently installed filter first, so the panel's filter below sees key presses before this
    // one.
    txtSRC_->installEventFilter(new SelectAllOnFocus(txtSRC_));
    txtSRC_->installEventFilter(this);

    find_->setObjectName("no_noFIND");
    find_->setText(" ? ");
    find_->setToolTip(QString::fromUtf8("cerca (dx: dall'inizio)"));
    find_->installEventFilter(this);

    fBAR_->setObjectName("fBAR");
    fBAR_->setBarForeColor(QColor(255, 128, 0));
    fBAR_->setTextFont(QFont({"Segoe UI", "DejaVu Sans"}, 10));
    fBAR_->setBarBorderStyle(0);
    fBAR_->setBarShowPercent(false);
    fBAR_->setBarOffset(QVariant());
    fBAR_->setBackColor(palette().color(QPalette::Mid));
    fBAR_->setRange(1, 100, 50);
    // Starts hidden until its owner shows it.
    hide();
}

void SearchPanel::setCloseHot(bool hot) {
    QPalette p = close_->palette();
    p.setColor(QPalette::WindowText,
               hot ? palette().color(QPalette::WindowText) : palette().color(QPalette::HighlightedText));
    close_->setPalette(p);
}

void SearchPanel::placeChildren() {
    const int m = px(75);
    // The title is at least 20 pixels tall, or 4 more than its hint. The close glyph is a square
    // of that height at the right end, raised so the full-width title does not cover it.
    const int titleHeight = std::max(title_->sizeHint().height() + 4, 20);
    title_->setGeometry(0, 0, width(), titleHeight);
    close_->setGeometry(width() - titleHeight, 0, titleHeight, titleHeight);
    close_->raise();
    const int barHeight = px(75);
    fBAR_->setGeometry(0, height() - barHeight, width(), barHeight);
    const int editHeight = txtSRC_->sizeHint().height();
    // Centres the edit vertically between the title and the bar. Example: height 77, title 20, bar
    // 5 and edit 23 give a top of 20 + (77-5-20-23)/2 = 34.
    const int editTop = titleHeight + (height() - barHeight - titleHeight - editHeight) / 2;
    // The find button is at least as wide as the edit is tall, and sits m from the right edge. The
    // edit runs from m+2 to px(150) short of the button.
    const int findWidth = std::max(find_->sizeHint().width(), editHeight);
    find_->setGeometry(width() - m - findWidth, editTop, findWidth, editHeight);
    txtSRC_->setGeometry(m + 2, editTop, find_->x() - px(150) - m - 2, editHeight);
}

void SearchPanel::resizeEvent(QResizeEvent*) {
    placeChildren();
}

// A left press records the offset from the panel's position to the cursor's global position, and
// each move keeps that offset. Example: a press at (500,300) with the panel at (100,50) stores
// (400,250), and the cursor at (520,310) moves the panel to (120,60). Returns true only for events
// it used, so callers pass the rest on.
bool SearchPanel::dragEvent(QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint global = mouse->globalPosition().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton) return false;
        dragging_ = true;
        dragOffset_ = global - pos();
        return true;
    case QEvent::MouseMove:
        if (!dragging_) return false;
        move(global - dragOffset_);
        return true;
    case QEvent::MouseButtonRelease:
        if (!dragging_) return false;
        dragging_ = false;
        return true;
    default:
        return false;
    }
}

void SearchPanel::mousePressEvent(QMouseEvent* event) {
    if (!dragEvent(event)) QFrame::mousePressEvent(event);
}
void SearchPanel::mouseMoveEvent(QMouseEvent* event) {
    // Any move over the panel's own area means the pointer is off the glyph.
    setCloseHot(false);
    if (!dragEvent(event)) QFrame::mouseMoveEvent(event);
}
void SearchPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragEvent(event)) QFrame::mouseReleaseEvent(event);
}

bool SearchPanel::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (watched == title_) {
        // Returns dragEvent's result directly, so presses, moves and releases that are not part of
        // a drag still reach the title.
        if (type == QEvent::Enter || type == QEvent::MouseMove) setCloseHot(false);
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
            type == QEvent::MouseButtonRelease)
            return dragEvent(event);
    } else if (watched == close_) {
        if (type == QEvent::Enter || type == QEvent::MouseMove) setCloseHot(true);
        if (type == QEvent::Leave) setCloseHot(false);
        // Closing fires on release, and the press is swallowed too, so the label never handles
        // either.
        if (type == QEvent::MouseButtonRelease) {
            emit closeRequested();
            return true;
        }
        if (type == QEvent::MouseButtonPress) return true;
    } else if (watched == txtSRC_ && type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return and Enter search onward (fromStart false). Escape closes like the glyph.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            emit findRequested(false);
            return true;
        }
        if (key == Qt::Key_Escape) {
            emit closeRequested();
            return true;
        }
    } else if (watched == find_ && type == QEvent::MouseButtonPress) {
        const auto button = static_cast<QMouseEvent*>(event)->button();
        // A right click searches from the start. These presses are consumed, so the button itself
        // never sees them. Other buttons fall through to the base class.
        if (button == Qt::LeftButton || button == Qt::RightButton) {
            emit findRequested(button == Qt::RightButton);
            return true;
        }
    } else if ((watched == txtSRC_ || watched == find_) && type == QEvent::Enter) {
        setCloseHot(false);
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace tuk::ui
