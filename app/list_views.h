#pragma once
// The three document views of the first two tabs: the row list `lstSRC`, the DIFFIDE tree `tvwSRC` and the
// recipient table `lvwDATA`, shown through item models over the loaded-document model.

#include <QObject>
#include <QTreeView>

namespace tuk::ui {

class ListViews : public QObject {
    Q_OBJECT
public:
    explicit ListViews(QWidget* parent);

    QTreeView* lstSRC() const { return lstSRC_; }
    QTreeView* tvwSRC() const { return tvwSRC_; }
    QTreeView* lvwDATA() const { return lvwDATA_; }

    int rowCount() const;  // rows of lstSRC
    int nodeCount() const; // nodes of tvwSRC
    // Empties lstSRC and tvwSRC.
    void clearRowsAndNodes();
    // Re-reads the model after a load.
    void refresh();
    // The column fit of the list-view helpers.
    static void fitColumns(QTreeView* view);

private:
    QTreeView *lstSRC_, *tvwSRC_, *lvwDATA_;
};

} // namespace tuk::ui
