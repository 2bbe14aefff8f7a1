/*
 * A table model over a Register held by value: show replaces the whole register inside a model
 * reset. data maps each row's fields to the eight columns as text, colours the background by
 * delivery state, and sets black text on coloured rows. A sort role gives the state column its
 * enum number and the time column a key that starts with the year; other columns sort by their
 * display text.
 */
#include "register_model.h"

#include "qt_text.h"

namespace tuk::ui {

namespace {

// "dd/MM/yyyy hh:mm:ss" as "yyyyMMddhhmmss", so that times sort in order; other text as it is.
QString timeSortKey(const std::string& time) {
    // Text shorter than the 19-character pattern is returned unchanged. Otherwise characters 6-9
    // (year), 3-4 (month), 0-1 (day) and then the three time pairs are joined, so plain string
    // order is time order.
    if (time.size() < 19) return qs(time);
    return qs(time.substr(6, 4) + time.substr(3, 2) + time.substr(0, 2) + time.substr(11, 2) +
              time.substr(14, 2) + time.substr(17, 2));
}

} // namespace

void RegisterModel::show(Register reg) {
    beginResetModel();
    reg_ = std::move(reg);
    endResetModel();
}

QColor RegisterModel::stateColour(DeliveryState state) {
    switch (state) {
    case DeliveryState::ToSend:
        // Rows still to send get an invalid colour, which data turns into no background.
        return {};
    case DeliveryState::Sending: // perhaps sent: the operator decides
        return QColor(255, 214, 153);
    case DeliveryState::Sent:
        return QColor(214, 230, 255);
    case DeliveryState::Accepted:
        return QColor(204, 238, 238);
    case DeliveryState::Delivered:
        return QColor(200, 240, 200);
    case DeliveryState::NotAccepted:
    case DeliveryState::NotDelivered:
    case DeliveryState::Error:
        return QColor(255, 190, 190);
    case DeliveryState::Paper:
        return QColor(225, 225, 225);
    }
    // Reached only for a value outside the listed states.
    return {};
}

QVariant RegisterModel::data(const QModelIndex& index, int role) const {
    // A row past the end gives an empty value.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const RegisterRow& row = reg_.rows[static_cast<size_t>(index.row())];
    if (role == Qt::BackgroundRole) {
        const QColor colour = stateColour(row.state);
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    if (role == Qt::ForegroundRole)
        return stateColour(row.state).isValid() ? QVariant(QColor(Qt::black)) : QVariant();
    if (role == kSortRole) {
        if (index.column() == State) return static_cast<int>(row.state);
        if (index.column() == Time) return timeSortKey(row.time);
        // Columns without a sort key of their own fall through to their display text.
        role = Qt::DisplayRole;
    }
    // The tooltip shows the same text as the cell.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    switch (index.column()) {
    case File:
        return qs(row.file);
    case Code:
        return qs(row.code);
    case Name:
        return qs(row.name);
    case ChannelColumn:
        // Channel and state words are taken as Latin-1 text.
        return QString::fromLatin1(channelWord(row.channel));
    case Address:
        return qs(row.address);
    case State:
        return QString::fromLatin1(stateWord(row.state));
    case Time:
        return qs(row.time);
    case Detail:
        return qs(row.detail);
    default:
        return {};
    }
}

QVariant RegisterModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const kHeaders[kColumns] = {"file",      "codice", "nome", "canale",
                                                   "indirizzo", "stato",  "ora",  "dettaglio"};
    // Sections outside the column count give no header.
    return section >= 0 && section < kColumns ? QString::fromLatin1(kHeaders[section]) : QVariant();
}

} // namespace tuk::ui
