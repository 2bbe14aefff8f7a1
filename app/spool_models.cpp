/*
 * Implements three Qt models over one shared Model: a two-column row list, a recipient table and a
 * two-level document tree. Each keeps the count it last announced (rows_ or nodes_) and changes it
 * only between beginResetModel and endResetModel. While detached, the count is zero and Model is
 * not read. An operator tick arrives through setData, which refuses it while locked (calling
 * refused) or spreads it with tickRow or tickNode. It then announces the affected range with
 * dataChanged and calls ticked last.
 */
#include "spool_models.h"

#include "icons.h"
#include "qt_text.h"

namespace tuk::ui {

// ---- row list ----

void RowListModel::refresh() {
    beginResetModel();
    // The count is clamped to INT32_MAX because Qt counts rows in int.
    rows_ = detached ? 0 : static_cast<int>(std::min<size_t>(model_.rowCount(), INT32_MAX));
    endResetModel();
}

void RowListModel::rowsChanged(size_t first, size_t last) {
    // Clips the range to the announced rows and covers both columns. Example: with rows_ 10, the
    // range [8,15] becomes [8,9]. A range starting past the end emits nothing.
    if (rows_ == 0) return;
    last = std::min<size_t>(last, rows_ - 1);
    if (first > last) return;
    emit dataChanged(index(static_cast<int>(first), 0), index(static_cast<int>(last), 1));
}

QVariant RowListModel::data(const QModelIndex& index, int role) const {
    const int row = index.row();
    // live checks Model's current row count, so a row Model no longer holds yields nothing.
    if (!index.isValid() || !live(row)) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return index.column() == 0 ? qs(model_.rowId(row)) : qs(model_.rowText(row));
    if (role == Qt::CheckStateRole && index.column() == 0)
        return model_.rowTicked(row) ? Qt::Checked : Qt::Unchecked;
    return {};
}

bool RowListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const int row = index.row();
    if (!index.isValid() || !live(row) || role != Qt::CheckStateRole || index.column() != 0) return false;
    if (locked) {
        if (refused) refused();
        return false;
    }
    tickRow(model_, row, value.toInt() == Qt::Checked);
    // The tick spread through the rows of the document, between its markers.
    size_t first = row, last = row;
    // Widens the repaint to the whole document, including its two marker rows. Example: start
    // marker at row 3, end marker at row 7, tick at row 5. first stops at 4 and then steps onto 3,
    // and last stops at 6 and then steps onto 7, giving rowsChanged(3,7). A ticked marker row
    // stays at its own side.
    if (!isDocumentStart(model_.rowText(first)))
        while (first > 0 && !isDocumentStart(model_.rowText(first - 1)))
            --first;
    if (first > 0 && !isDocumentStart(model_.rowText(row))) --first;
    if (!isDocumentEnd(model_.rowText(last)))
        while (last + 1 < model_.rowCount() && !isDocumentEnd(model_.rowText(last + 1)))
            ++last;
    if (last + 1 < model_.rowCount() && !isDocumentEnd(model_.rowText(row))) ++last;
    rowsChanged(first, last);
    // Called after the view has been told of the change.
    if (ticked) ticked(row);
    return true;
}

Qt::ItemFlags RowListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Only the id column carries a check box.
    if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant RowListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section == 0 ? QString("id") : QString("riga");
}

// ---- recipient table ----

void RecipientModel::refresh() {
    beginResetModel();
    rows_ = detached ? 0 : static_cast<int>(std::min<size_t>(model_.recipients.size(), INT32_MAX));
    endResetModel();
}

void RecipientModel::textsChanged() {
    // Only the texts change; the row count stays, so no reset is needed.
    if (rows_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, kRecipientColumns - 1), {Qt::DisplayRole});
}

bool RecipientModel::headerClicked(int column) {
    if (column < 0 || column >= kRecipientColumns) return false;
    if (locked) {
        if (refused) refused();
        return false;
    }
    // The sort reorders recipients inside Model, so it runs inside a reset. Views drop their
    // selection and persistent indexes.
    beginResetModel();
    sort_.click(model_, column);
    rows_ = static_cast<int>(std::min<size_t>(model_.recipients.size(), INT32_MAX));
    endResetModel();
    return true;
}

QVariant RecipientModel::data(const QModelIndex& index, int role) const {
    const int row = index.row();
    // Bounds are checked against Model itself as well as detached.
    if (detached || !index.isValid() || row < 0 || static_cast<size_t>(row) >= model_.recipients.size())
        return {};
    if (role != Qt::DisplayRole) return {};
    // The readers keep the blanks that pad fixed-width fields; shown, they would only widen the fitted
    // columns.
    QString text = qs(model_.recipients[row].column(index.column()));
    while (text.endsWith(' '))
        text.chop(1);
    return text;
}

QVariant RecipientModel::headerData(int section, Qt::Orientation orientation, int role) const {
    static const char* const headers[kRecipientColumns] = {
        "id", "destinatario", "indirizzo", "CAP", "località", "pr", "pag", "dim", "doc"};
    if (orientation != Qt::Horizontal || section < 0 || section >= kRecipientColumns) return {};
    if (role == Qt::DisplayRole) return QString::fromUtf8(headers[section]);
    return {};
}

// ---- tree ----

void TreeModel::refresh() {
    beginResetModel();
    // live() compares Model's node count with nodes_, so the tree reads as empty after any change
    // to Model until the next refresh.
    nodes_ = detached ? 0 : model_.nodeCount();
    endResetModel();
}

void TreeModel::ticksChanged() {
    // Signals the top rows first, then each document's children, one signal per document, because
    // a dataChanged range cannot span parents.
    const int documents = rowCount();
    if (documents == 0) return;
    emit dataChanged(index(0, 0), index(documents - 1, 0), {Qt::CheckStateRole});
    for (uint32_t document : model_.documentNodes()) {
        const TreeNode& node = model_.node(document);
        if (node.childCount == 0) continue;
        const QModelIndex parent = indexOfNode(document);
        emit dataChanged(index(0, 0, parent), index(static_cast<int>(node.childCount) - 1, 0, parent),
                         {Qt::CheckStateRole});
    }
}

void TreeModel::documentChanged(size_t document) {
    const QModelIndex top = indexOfNode(document);
    if (!top.isValid()) return;
    emit dataChanged(top, top, {Qt::CheckStateRole});
    const uint32_t children = model_.node(document).childCount;
    if (children > 0)
        emit dataChanged(index(0, 0, top), index(static_cast<int>(children) - 1, 0, top),
                         {Qt::CheckStateRole});
}

QModelIndex TreeModel::indexOfNode(size_t node) const {
    if (!live() || node >= nodes_) return {};
    // The row comes from nodePosition, and the internal id carries the node number that nodeOf
    // reads back.
    return createIndex(static_cast<int>(model_.nodePosition(node)), 0, static_cast<quintptr>(node));
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (!live() || row < 0 || column != 0) return {};
    if (!parent.isValid()) {
        const auto& documents = model_.documentNodes();
        if (static_cast<size_t>(row) >= documents.size()) return {};
        return createIndex(row, 0, static_cast<quintptr>(documents[row]));
    }
    const size_t document = nodeOf(parent);
    const TreeNode& node = model_.node(document);
    // Only top-level nodes accept children. Children follow their document in node numbering:
    // child row r of document d is node d+1+r. Example: a document at node 4 with 3 children has
    // nodes 5, 6 and 7 as rows 0 to 2.
    if (node.parent != Model::kNoNode || static_cast<uint32_t>(row) >= node.childCount) return {};
    return createIndex(row, 0, static_cast<quintptr>(document + 1 + row));
}

QModelIndex TreeModel::parent(const QModelIndex& child) const {
    if (!live() || !child.isValid()) return {};
    const TreeNode& node = model_.node(nodeOf(child));
    if (node.parent == Model::kNoNode) return {};
    return indexOfNode(node.parent);
}

int TreeModel::rowCount(const QModelIndex& parent) const {
    if (!live()) return 0;
    if (!parent.isValid()) return static_cast<int>(model_.documentNodes().size());
    const TreeNode& node = model_.node(nodeOf(parent));
    // Only documents have rows under them; children are leaves.
    return node.parent == Model::kNoNode ? static_cast<int>(node.childCount) : 0;
}

QVariant TreeModel::data(const QModelIndex& index, int role) const {
    if (!live() || !index.isValid()) return {};
    const size_t n = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
        return qs(model_.nodeText(n));
    case Qt::CheckStateRole:
        return model_.node(n).tick ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole:
        return treeImage(model_.node(n).image);
    default:
        return {};
    }
}

bool TreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!live() || !index.isValid() || role != Qt::CheckStateRole) return false;
    if (locked) {
        if (refused) refused();
        return false;
    }
    const size_t n = nodeOf(index);
    tickNode(model_, n, value.toInt() == Qt::Checked);
    // Repaints the whole document that holds the node: the node itself if it is top-level,
    // otherwise its parent.
    documentChanged(model_.node(n).parent == Model::kNoNode ? n : model_.node(n).parent);
    if (ticked) ticked(n);
    return true;
}

Qt::ItemFlags TreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Every valid node is checkable.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

} // namespace tuk::ui
