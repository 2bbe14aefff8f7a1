#include "list_views.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>

namespace tuk::ui {

namespace {

// Moving the current row scrolls up and down only: a line text wider than the view would otherwise push the
// tick and code columns out of sight at every click.
class VerticalScrollView : public QTreeView {
public:
    using QTreeView::QTreeView;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override {
        const int across = horizontalScrollBar()->value();
        QTreeView::scrollTo(index, hint);
        horizontalScrollBar()->setValue(across);
    }
};

QTreeView* makeView(QWidget* parent, const char* name, bool tree) {
    auto* view = new VerticalScrollView(parent);
    view->setObjectName(name);
    view->setUniformRowHeights(true);
    view->setRootIsDecorated(tree);
    view->setItemsExpandable(tree);
    view->setHeaderHidden(tree);
    view->setAllColumnsShowFocus(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->header()->setStretchLastSection(true);
    view->header()->setSectionsMovable(false);
    view->hide();
    return view;
}
} // namespace

ListViews::ListViews(QWidget* parent, Model& model)
    : QObject(parent), model_(model), rows_(model), tree_(model), recipients_(model),
      lstSRC_(makeView(parent, "lstSRC", false)), tvwSRC_(makeView(parent, "tvwSRC", true)),
      lvwDATA_(makeView(parent, "lvwDATA", false)) {
    lstSRC_->setModel(&rows_);
    tvwSRC_->setModel(&tree_);
    lvwDATA_->setModel(&recipients_);
    lstSRC_->setAlternatingRowColors(true);
    lvwDATA_->setAlternatingRowColors(true);
    lvwDATA_->header()->setSectionsClickable(true);
    // The arrow is shown only once a column is sorted: shown, the header keeps room for it in every column,
    // and the fitted table grows wider than the list beside the preview.
    lvwDATA_->header()->setSortIndicator(-1, Qt::DescendingOrder);
    lvwDATA_->header()->setSortIndicatorShown(false);
    connect(lvwDATA_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (!recipients_.headerClicked(column)) return;
        QHeaderView* header = lvwDATA_->header();
        const bool first = !header->isSortIndicatorShown();
        header->setSortIndicatorShown(true);
        header->setSortIndicator(column, recipients_.descending() ? Qt::DescendingOrder : Qt::AscendingOrder);
        // The sorted column makes room for its arrow; the others keep their widths.
        if (first || header->sectionSize(column) < header->sectionSizeHint(column))
            lvwDATA_->resizeColumnToContents(column);
    });
}

void ListViews::setLocked(bool locked) {
    rows_.locked = tree_.locked = recipients_.locked = locked;
}

void ListViews::setRefusedAction(const std::function<void()>& refused) {
    rows_.refused = tree_.refused = recipients_.refused = refused;
}

void ListViews::clearRowsAndNodes() {
    model_.clearRows();
    model_.clearTree();
    rows_.refresh();
    tree_.refresh();
}

void ListViews::setDetached(bool detached) {
    rows_.detached = tree_.detached = recipients_.detached = detached;
    if (detached) refresh();
}

void ListViews::refresh() {
    rows_.refresh();
    tree_.refresh();
    recipients_.refresh();
    lvwDATA_->header()->setSortIndicator(-1, Qt::DescendingOrder); // the new table is in load order
    lvwDATA_->header()->setSortIndicatorShown(false);
}

void ListViews::fitColumnsWhenShown(QTreeView* view) {
    if (view->isVisible()) {
        fitPending_.remove(view);
        fitColumns(view);
        return;
    }
    if (!fitPending_.contains(view)) view->installEventFilter(this);
    fitPending_.insert(view);
}

bool ListViews::eventFilter(QObject* watched, QEvent* event) {
    auto* view = qobject_cast<QTreeView*>(watched);
    if (event->type() == QEvent::Show && view && fitPending_.remove(view)) {
        view->removeEventFilter(this);
        fitColumns(view);
    }
    return QObject::eventFilter(watched, event);
}

void ListViews::fitColumns(QTreeView* view) {
    if (!view->model()) return;
    const bool wasVisible = view->isVisible();
    view->hide();
    QHeaderView* header = view->header();
    const bool stretch = header->stretchLastSection();
    header->setStretchLastSection(false);
    for (int c = 0; c < header->count(); ++c)
        if (header->sectionSize(c) > 1 && !header->isSectionHidden(c)) view->resizeColumnToContents(c);
    header->setStretchLastSection(stretch);
    if (wasVisible) view->show();
}

} // namespace tuk::ui
