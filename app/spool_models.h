#pragma once
// Qt item models over the loaded-document model. Each keeps the item count it last announced, so a view
// never reads past what the model holds while a load is refilling it; `refresh` announces the new content.

#include "spool/list_ops.h"
#include "spool/model.h"

#include <QAbstractItemModel>
#include <QAbstractTableModel>
#include <functional>

namespace tuk::ui {

// `lstSRC`: the "id" column with the row's tick, and the "riga" column with the line text.
class RowListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RowListModel(Model& model, QObject* parent = nullptr)
        : QAbstractTableModel(parent), model_(model) {}

    void refresh();
    // Announces a change of ticks or texts in rows [first, last].
    void rowsChanged(size_t first, size_t last);

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Called after a tick by the operator has spread through the model.
    std::function<void(size_t row)> ticked;
    // While locked the operator's ticks are refused (and `refused` called).
    bool locked = false;
    std::function<void()> refused;
    // While a load refills the model on another thread: empty, and the model is never read.
    bool detached = false;

private:
    bool live(int row) const { return !detached && row >= 0 && static_cast<size_t>(row) < model_.rowCount(); }
    Model& model_;
    int rows_ = 0;
};

// `lvwDATA`: the recipient table, sorted by a header click.
class RecipientModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RecipientModel(Model& model, QObject* parent = nullptr)
        : QAbstractTableModel(parent), model_(model) {}

    void refresh();
    // Announces changed texts in rows the table already shows.
    void textsChanged();
    // The header click: sorts by the column, alternating the direction; false while locked.
    bool headerClicked(int column);
    bool locked = false;
    std::function<void()> refused;
    bool descending() const { return sort_.descending(); }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : kRecipientColumns;
    }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    bool detached = false;

private:
    Model& model_;
    RecipientSort sort_;
    int rows_ = 0;
};

// `tvwSRC`: document nodes at the top, their children under them; each node with its tick and image.
class TreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TreeModel(Model& model, QObject* parent = nullptr) : QAbstractItemModel(parent), model_(model) {}

    void refresh();
    // Announces changed ticks everywhere, or in one document and its children.
    void ticksChanged();
    void documentChanged(size_t document);
    QModelIndex indexOfNode(size_t node) const;
    size_t nodeOf(const QModelIndex& index) const { return static_cast<size_t>(index.internalId()); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& = {}) const override { return 1; }
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Called after a tick by the operator has spread through the tree and the rows.
    std::function<void(size_t node)> ticked;
    bool locked = false;
    std::function<void()> refused;
    bool detached = false;

private:
    bool live() const { return !detached && model_.nodeCount() == nodes_; }
    Model& model_;
    size_t nodes_ = 0;
};

} // namespace tuk::ui
