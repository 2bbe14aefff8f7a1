#pragma once
// `lvwSEND`'s model: the rows of a delivery register, one letter each, with a background colour per state.
// Sorting goes through a proxy on `kSortRole`, which orders times and states by their meaning.

#include "delivery/register.h"

#include <QAbstractTableModel>
#include <QColor>

namespace tuk::ui {

class RegisterModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { File, Code, Name, ChannelColumn, Address, State, Time, Detail, kColumns };
    static constexpr int kSortRole = Qt::UserRole + 1;

    explicit RegisterModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // Shows the register; an empty one clears the list.
    void show(Register reg);
    const Register& shown() const { return reg_; }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(reg_.rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kColumns; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The background of a state's rows; invalid (the view's own) for letters still to send.
    static QColor stateColour(DeliveryState state);

private:
    Register reg_;
};

} // namespace tuk::ui
