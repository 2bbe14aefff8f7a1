#include "list_views.h"

#include <QHeaderView>

namespace tuk::ui {

namespace {
QTreeView* makeView(QWidget* parent, const char* name, bool tree) {
    auto* view = new QTreeView(parent);
    view->setObjectName(name);
    view->setUniformRowHeights(true);
    view->setRootIsDecorated(tree);
    view->setItemsExpandable(tree);
    view->setHeaderHidden(tree);
    view->setAllColumnsShowFocus(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->header()->setStretchLastSection(!tree);
    view->hide();
    return view;
}
} // namespace

ListViews::ListViews(QWidget* parent)
    : QObject(parent), lstSRC_(makeView(parent, "lstSRC", false)), tvwSRC_(makeView(parent, "tvwSRC", true)),
      lvwDATA_(makeView(parent, "lvwDATA", false)) {
    lstSRC_->setAlternatingRowColors(true);
    lvwDATA_->setAlternatingRowColors(true);
}

int ListViews::rowCount() const {
    return lstSRC_->model() ? lstSRC_->model()->rowCount() : 0;
}

int ListViews::nodeCount() const {
    return tvwSRC_->model() ? tvwSRC_->model()->rowCount() : 0;
}

void ListViews::clearRowsAndNodes() {}

void ListViews::refresh() {}

void ListViews::fitColumns(QTreeView* view) {
    if (!view->model()) return;
    const bool wasVisible = view->isVisible();
    view->setUpdatesEnabled(false);
    QHeaderView* header = view->header();
    for (int c = 0; c < header->count(); ++c)
        if (header->sectionSize(c) > 1 && !header->isSectionHidden(c)) view->resizeColumnToContents(c);
    view->setUpdatesEnabled(true);
    if (wasVisible) view->show();
}

} // namespace tuk::ui
