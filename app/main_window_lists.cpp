// Work on the loaded lists: ticks, the search panel and the cell editor.

#include "cell_editor.h"
#include "client_area.h"
#include "controls/my_progress_bar.h"
#include "list_views.h"
#include "main_window.h"
#include "notice_panel.h"
#include "qt_text.h"
#include "search_panel.h"
#include "spool/diffide_tree.h"
#include "status_bar.h"
#include "tab_strip.h"
#include "twips.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace tuk::ui {

void MainWindow::wireLists() {
    views_->rows().ticked = [this](size_t) {};
    // The rows list's tick callback does nothing; ticks there need no follow-up here.
    views_->tree().ticked = [this](size_t) {
        // A tick in the tree repaints every row of the rows list, from 0 to rowCount()-1; an empty
        // model still passes the range 0..0.
        views_->rows().rowsChanged(0, model_.rowCount() ? model_.rowCount() - 1 : 0);
        refreshDiffideCount();
    };
    views_->setRefusedAction([this] { refuseDuringRun(); });
    QTreeView* lst = views_->lstSRC();
    // Both filters route the list's mouse, focus and key events to this window, where listEvent
    // handles them.
    lst->viewport()->installEventFilter(this);
    lst->installEventFilter(this);

    picTEXT_->keyFilter = [this](int code) {
        // Backspace (code 8) passes through unchanged. Any other code is mapped to its cp1252
        // byte, and a negative result (no such byte) makes the filter return 0. Otherwise
        // filterEditKey decides under the rule of the row pressed last.
        const int byte = code == 8 ? 8 : unicodeToCp1252(static_cast<char32_t>(code));
        return byte < 0 ? 0 : filterEditKey(editRule_, byte);
    };
    // Confirming writes the text into the model, and cancelling restores the text the editor
    // opened with.
    connect(picTEXT_, &CellEditor::confirmed, this, &MainWindow::lvwAnySAVE);
    connect(picTEXT_, &CellEditor::cancelled, this, &MainWindow::lvwAnyHIDE);

    // Moving the mouse over these hides the editor and repaints the search panel's close glyph.
    for (QWidget* w :
         std::initializer_list<QWidget*>{bBAR_, sBAR_, lstMON_->viewport(), views_->lvwDATA()->viewport(),
                                         views_->tvwSRC()->viewport(), tGEN_, picSRC_, picEND_, picBATCH_}) {
        // Mouse tracking makes MouseMove arrive with no button held, which the hover branch of
        // listEvent needs.
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    client_->setMouseTracking(true);
}

// Returns true only for Escape with the search panel open and for an unmodified Space; every other
// event, including all viewport mouse events, goes on to the widget.
bool MainWindow::listEvent(QObject* watched, QEvent* event) {
    QTreeView* lst = views_->lstSRC();
    if (watched == lst->viewport()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const QModelIndex at = lst->indexAt(mouse->position().toPoint());
            // A press outside any row sets the row to -1, so a following double click opens no
            // editor.
            editRow_ = at.isValid() ? at.row() : -1;
            editRule_ = at.isValid() ? editRuleFor(model_, at.row()) : EditRule{};
            break;
        }
        case QEvent::MouseButtonRelease:
            // The release position is kept so lvwAnyEDIT can find the column under the pointer
            // through the header.
            editX_ = mouse->position().toPoint().x();
            break;
        case QEvent::MouseButtonDblClick:
            if (editRow_ >= 0) {
                editX_ = mouse->position().toPoint().x();
                lvwAnyEDIT();
            }
            break;
        default:
            break;
        }
        return false;
    }
    if (watched == lst && event->type() == QEvent::FocusIn) {
        // The list regaining focus hides the cell editor.
        picTEXT_->hide();
        return false;
    }
    if (watched == lst && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && picSRC_->isVisible()) {
        nascondiCERCA();
        return true;
    }
    if (watched == lst && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        // Space ticks and unticks the current row, as in the tree.
        const QModelIndex current = lst->currentIndex();
        if (current.isValid()) {
            // The tick lives in column 0, whatever column is current.
            const QModelIndex tick = views_->rows().index(current.row(), 0);
            const bool ticked = tick.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            views_->rows().setData(tick, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
        // Space is consumed even with no current row, so the view never handles it as well.
        return true;
    }
    if (event->type() == QEvent::MouseMove) {
        // The editor hides on a plain move over any watched widget except itself, while dragging
        // leaves it open.
        if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton && picTEXT_->isVisible() &&
            watched != picTEXT_)
            picTEXT_->hide();
        // Any move outside the search panel clears the hot state of its close glyph.
        if (watched != picSRC_) picSRC_->setCloseHot(false);
    }
    return false;
}

// ---- search panel ----

bool MainWindow::nothingLoaded() {
    const QString word = sBAR_->panelText(7);
    // showEmptyState sets this panel to "...", so either value means no spool is loaded.
    return word.isEmpty() || word == "...";
}

void MainWindow::cercaVEDI(bool coME) {
    if (nothingLoaded()) {
        if (coME) showPanelOneNote(QString::fromUtf8("nessuno spool caricato: niente da cercare"));
        return;
    }
    if (!coME) {
        // Focus inside the panel would be lost when it hides, so it returns to the list.
        const bool hadFocus = picSRC_->isAncestorOf(QApplication::focusWidget());
        picSRC_->hide();
        if (hadFocus) focusList();
        return;
    }
    // The bar's value is the search position, and 1 restarts the search from the beginning.
    picSRC_->fBAR()->setBarValue(1);
    placeSearchPanel(px(36));
    picSRC_->show();
    picSRC_->raise();
    picSRC_->txtSRC()->setFocus();
}

void MainWindow::cercaTESTO(bool coME) {
    if (nothingLoaded()) {
        showPanelOneNote(QString::fromUtf8("nessuno spool caricato: niente da cercare"));
        return;
    }
    // The search runs over the data tab's list: show it when another tab is in front.
    if (tGEN_->currentIndex() != 0) selectTab(0);
    MyProgressBar* bar = picSRC_->fBAR();
    if (coME) bar->setBarValue(1);
    // The bar's value goes in as the start position, and the search returns the new position in
    // it. A positive maximum becomes the bar's range, so each call resumes where the previous one
    // stopped.
    int position = bar->barValue(), maximum = 0;
    const auto hit = tuk::cercaTESTO(model_,
                                     !loadedKind() ? SearchIn::Nothing
                                     : showsTree() ? SearchIn::Nodes
                                                   : SearchIn::Rows,
                                     cp(picSRC_->txtSRC()->text()), position, false, &maximum);
    if (maximum > 0) bar->setBarMax(maximum);
    bar->setBarValue(position);
    const QString wanted = picSRC_->txtSRC()->text();
    if (!hit) {
        QApplication::beep();
        showPanelOneNote(
            QString::fromUtf8("\u201C%1\u201D non trovato fino alla fine dell'elenco; la prossima "
                              "ricerca riparte dall'inizio")
                .arg(wanted));
        return;
    }
    showPanelOneNote(coreStatus_[1]);
    if (showsTree()) {
        QTreeView* tvw = views_->tvwSRC();
        // The hit is 1-based: a hit of 5 selects node 4, or row 4 in the list branch. An invalid
        // index leaves the selection unchanged.
        const QModelIndex index = views_->tree().indexOfNode(*hit - 1);
        if (!index.isValid()) return;
        // The parent is expanded so the selected node is visible.
        if (index.parent().isValid()) tvw->expand(index.parent());
        tvw->setCurrentIndex(index);
        tvw->scrollTo(index);
    } else {
        QTreeView* lst = views_->lstSRC();
        const QModelIndex index = views_->rows().index(static_cast<int>(*hit - 1), 1);
        if (!index.isValid()) return;
        lst->setCurrentIndex(index);
        lst->scrollTo(index);
    }
}

void MainWindow::nascondiCERCA() {
    // Resetting the bar to 0 clears the saved search position.
    picSRC_->fBAR()->setBarValue(0);
    picSRC_->hide();
    setVEDI(1);
}

// ---- cell editor ----

void MainWindow::lvwAnyEDIT() {
    QTreeView* lst = views_->lstSRC();
    const QModelIndex current = lst->currentIndex();
    // The editor opens only on a valid current row whose rule allows editing, outside a run, and
    // with the pointer's x over column 1.
    if (!current.isValid() || editRule_.type == kNotEditable) return;
    if (running_) {
        refuseDuringRun();
        return;
    }
    const int row = current.row();
    QHeaderView* header = lst->header();
    const int column = header->logicalIndexAt(editX_);
    if (column != 1) return;

    const QRect cell = lst->visualRect(views_->rows().index(row, column));
    const QPoint listTopLeft = lst->viewport()->mapTo(client_, QPoint(0, 0));
    const int listLeft = listTopLeft.x(), listRight = listLeft + lst->viewport()->width();
    // Positions are in client_ coordinates: the cell's section, moved px(36) left.
    int left = listLeft + header->sectionViewportPosition(column) - px(36);
    int width = header->sectionSize(column);
    if (left < listLeft) {
        // A cell scrolled partly off the left loses the hidden part. With listLeft 100, left 80
        // and width 150, the result is left 100 and width 130.
        width -= listLeft - left;
        left = listLeft;
        if (width <= 0) return;
    }
    if (left + width > listRight) {
        width = listRight - left;
        if (width <= 0) return;
    }
    // When the right end comes within px(300) of the client's right edge, the width becomes the
    // client width less left and px(1000).
    if (left + width > client_->width() - px(300)) width = client_->width() - (left + px(1000));
    width += px(700);
    // The px(700) added for the glyphs must leave the edit box some width, or nothing opens.
    if (width <= px(700)) return;
    // The glyphs widen the panel past the cell: keep the whole editor inside the list's visible part (left
    // of a vertical scroll bar), moving it left when its edit box would become too narrow.
    const int roomRight = listRight;
    if (left + width > roomRight) {
        width = roomRight - left;
        const int least = px(700) + px(1500);
        if (width < least) {
            // The editor then becomes exactly least wide, ending at roomRight, unless that would
            // start left of listLeft.
            left = std::max(listLeft, roomRight - least);
            width = roomRight - left;
        }
        if (width <= px(700)) return;
    }

    const QString text = views_->rows().data(views_->rows().index(row, 1), Qt::DisplayRole).toString();
    QLineEdit* edit = picTEXT_->txtEDIT();
    edit->setText(text);
    // editBefore_ serves cancelling. editingRow_ makes the save write the row the edit began on,
    // even if the current row changes meanwhile.
    editBefore_ = text;
    editingRow_ = row;
    const int height = std::max(edit->sizeHint().height() + 4, cell.height());
    // The editor is at least as tall as the cell and centred on it. A 20-pixel cell with a
    // 24-pixel editor gives a top 2 pixels above the cell.
    const int top = listTopLeft.y() + cell.top() + (cell.height() - height) / 2;
    picTEXT_->setGeometry(left, top, width, height);
    picTEXT_->placeChildren();
    picTEXT_->cancelGlyph()->setToolTip(qs(editTip(editRule_)));
    // The limit applies to typing; the value is shown and kept whole.
    picTEXT_->setTypingLimit(editRule_.maxLength);
    edit->selectAll();
    picTEXT_->show();
    picTEXT_->raise();
    edit->setFocus();
}

void MainWindow::lvwAnySAVE() {
    if (running_) {
        // A confirm during a run discards the edit.
        picTEXT_->hide();
        refuseDuringRun();
        return;
    }
    // The views refresh only when editRowText reports success; otherwise the editor just closes.
    if (editingRow_ >= 0 &&
        editRowText(model_, static_cast<size_t>(editingRow_), cp(picTEXT_->txtEDIT()->text()),
                    loadedKind() ? loadedKind()->rebuildRecipient : nullptr)) {
        views_->rows().rowsChanged(editingRow_, editingRow_);
        views_->recipients().textsChanged();
        views_->fitColumnsWhenShown(views_->lstSRC());
        views_->fitColumnsWhenShown(views_->lvwDATA());
    }
    picTEXT_->hide();
    views_->lstSRC()->setFocus();
}

void MainWindow::lvwAnyHIDE() {
    // Restoring the original text leaves the hidden editor holding the value from before the edit.
    picTEXT_->txtEDIT()->setText(editBefore_);
    picTEXT_->hide();
    views_->lstSRC()->setFocus();
}

} // namespace tuk::ui
