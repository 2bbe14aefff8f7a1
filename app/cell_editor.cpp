/*
 * Shows a framed in-place editor made of a line edit and three glyph labels, with one event filter
 * on the frame handling all of them. In the edit box, Return or Enter emits confirmed, Escape
 * emits cancelled, and paste is blocked. Each other character goes through the optional keyFilter
 * and the typing limit. A left click on the ok or cancel glyph emits the same two signals.
 * Pressing the move glyph drags the whole frame. placeChildren lays the glyphs out from the right
 * edge and runs on every resize.
 */
#include "cell_editor.h"

#include "twips.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace tuk::ui {

CellEditor::CellEditor(QWidget* parent)
    : QFrame(parent), edit_(new QLineEdit(this)), move_(new QLabel(QString::fromUtf8("\u2725"), this)),
      ok_(new QLabel(QString::fromUtf8("\u2714"), this)),
      cancel_(new QLabel(QString::fromUtf8("\u2715"), this)) {
    setObjectName("picTEXT");
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    edit_->setObjectName("txtEDIT");
    // The frame sees the edit box's key presses before the line edit does, so any key the filter
    // consumes never reaches the text.
    edit_->installEventFilter(this);
    edit_->setContextMenuPolicy(Qt::NoContextMenu); // no paste past the key filter
    move_->setObjectName("no_txMOVE");
    move_->setToolTip("sposta");
    move_->setCursor(Qt::SizeAllCursor);
    ok_->setObjectName("no_txOK");
    ok_->setToolTip("conferma");
    cancel_->setObjectName("no_txCANCEL");
    cancel_->setToolTip("annulla");
    QPalette okPalette = ok_->palette();
    okPalette.setColor(QPalette::WindowText, QColor(0x2e, 0x7d, 0x32));
    ok_->setPalette(okPalette);
    QPalette cancelPalette = cancel_->palette();
    cancelPalette.setColor(QPalette::WindowText, QColor(0xc6, 0x28, 0x28));
    cancel_->setPalette(cancelPalette);
    for (QLabel* glyph : {move_, ok_, cancel_}) {
        glyph->setAlignment(Qt::AlignCenter);
        // The glyphs get the same filter, so clicks on them and drags on the move glyph arrive in
        // eventFilter.
        glyph->installEventFilter(this);
    }
    ok_->setCursor(Qt::PointingHandCursor);
    cancel_->setCursor(Qt::PointingHandCursor);
    hide();
}

void CellEditor::placeChildren() {
    const int h = height();
    // Each glyph is at least h - 4 wide and no taller than the frame, centred vertically and
    // right-aligned to `right`. It returns its left edge so the next glyph sits to its left; e.g.
    // h = 24, a 12x16 hint and width 300 put ok at x 278..298, y 4.
    auto place = [h](QLabel* glyph, int right) {
        const int w = std::max(glyph->sizeHint().width(), h - 4);
        const int gh = std::min(glyph->sizeHint().height(), h);
        glyph->setGeometry(right - w, (h - gh) / 2, w, gh);
        return right - w;
    };
    const int okLeft = place(ok_, width() - 2);
    const int cancelLeft = place(cancel_, okLeft);
    // A gap of px(75) is left between cancel and move; the edit box ends px(150) before the move
    // glyph and keeps at least 10 pixels of width.
    const int moveLeft = place(move_, cancelLeft - px(75));
    edit_->setGeometry(2, 2, std::max(moveLeft - px(150) - 2, 10), h - 4);
}

void CellEditor::resizeEvent(QResizeEvent*) {
    placeChildren();
}

bool CellEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            emit confirmed();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            emit cancelled();
            return true;
        }
        // Blocking paste, together with the missing context menu, means text only enters key by
        // key through keyFilter.
        if (key->matches(QKeySequence::Paste)) return true;
        const QString text = key->text();
        if (keyFilter && !text.isEmpty()) {
            // Backspace reaches keyFilter as 8, and Delete's character 127 is mapped to 8 as well,
            // so the filter sees a single erase code.
            int code = key->key() == Qt::Key_Backspace ? 8 : text.at(0).unicode();
            if (code == 127) code = 8;
            // A zero from keyFilter drops the key; any other result lets the original key through
            // unchanged.
            if (keyFilter(code) == 0) return true;
            if (code != 8) {
                const int before = static_cast<int>(edit_->text().size());
                // after is the length once the selection is replaced by one character; with limit
                // 5 and "abcde" holding "cd" selected, after is 4 and the key passes. The after >
                // before test still lets a text already longer than the limit be typed over.
                const int after = before - static_cast<int>(edit_->selectedText().size()) + 1;
                if (after > typingLimit_ && after > before) return true;
            }
        }
        // All other keys go on to the line edit.
        return false;
    }
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The release is not consumed here and still falls through to QFrame.
        if (watched == ok_) emit confirmed();
        if (watched == cancel_) emit cancelled();
    }
    if (watched == move_) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            dragging_ = true;
            // Stores cursor minus frame position so every later move keeps that difference and the
            // frame follows the cursor.
            dragOffset_ = mouse->globalPosition().toPoint() - pos();
            return true;
        }
        if (event->type() == QEvent::MouseMove && dragging_) {
            move(mouse->globalPosition().toPoint() - dragOffset_);
            return true;
        }
        // Any button release ends the drag.
        if (event->type() == QEvent::MouseButtonRelease) dragging_ = false;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace tuk::ui
