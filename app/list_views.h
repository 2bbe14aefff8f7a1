#pragma once
// The three document views of the first two tabs: the row list `lstSRC`, the DIFFIDE tree `tvwSRC` and the
// recipient table `lvwDATA`, shown through item models over the loaded-document model.

#include "spool_models.h"

#include <QObject>
#include <QSet>
#include <QTreeView>

namespace tuk::ui {

class ListViews : public QObject {
    Q_OBJECT
public:
    ListViews(QWidget* parent, Model& model);

    QTreeView* lstSRC() const { return lstSRC_; }
    QTreeView* tvwSRC() const { return tvwSRC_; }
    QTreeView* lvwDATA() const { return lvwDATA_; }
    RowListModel& rows() { return rows_; }
    TreeModel& tree() { return tree_; }
    RecipientModel& recipients() { return recipients_; }
    Model& model() { return model_; }

    size_t rowCount() const { return model_.rowCount(); }
    size_t nodeCount() const { return model_.nodeCount(); }
    // While locked the operator's ticks and sorting are refused, each refusal reported to `refused`.
    void setLocked(bool locked);
    void setRefusedAction(const std::function<void()>& refused);
    // Empties lstSRC and tvwSRC.
    void clearRowsAndNodes();
    // Detached, the three lists show nothing and never read the model, which a load refills on another
    // thread; attached again, `refresh` shows what it holds.
    void setDetached(bool detached);
    // Shows what the model now holds.
    void refresh();
    // The column fit of the list-view helpers: every column wider than 1 twip fits header and contents.
    static void fitColumns(QTreeView* view);
    // The same fit, for a hidden view when it is next shown.
    void fitColumnsWhenShown(QTreeView* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Model& model_;
    RowListModel rows_;
    TreeModel tree_;
    RecipientModel recipients_;
    QTreeView *lstSRC_, *tvwSRC_, *lvwDATA_;
    QSet<QTreeView*> fitPending_;
};

} // namespace tuk::ui
