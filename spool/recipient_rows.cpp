#include "recipient_rows.h"

#include "common/format.h"

#include <string>

namespace tuk {

namespace {

// The walk of the builder: each document-start row it takes, with the document's ordinal (1-based); the
// rows up to `layout.last` after a start row are not looked at. `visit` returns false to stop.
template <typename Visit>
void walkDocuments(const Model& model, const RecipientRowLayout& layout, size_t rows, Visit visit) {
    int ordinal = 0;
    for (size_t i = 0; i < rows; ++i) {
        if (!isDocumentStart(model.rowText(i))) continue;
        if (!visit(i, ++ordinal)) return;
        i += layout.last;
    }
}

Recipient recipientAt(const Model& model, const RecipientRowLayout& layout, size_t start, int ordinal) {
    const size_t rows = model.rowCount();
    auto text = [&](size_t row) { return row < rows ? model.rowText(row) : std::string_view{}; };
    Recipient rec;
    rec.id = formatCodeText(text(start + layout.columns[0]), 6);
    for (size_t c = 1; c < layout.columns.size(); ++c)
        rec.column(static_cast<int>(c)) = text(start + layout.columns[c]);
    rec.pages.assign(1, '1');
    rec.size.assign(1, ' ');
    rec.document = std::to_string(ordinal);
    return rec;
}

} // namespace

void buildRecipientRows(Model& model, const RecipientRowLayout& layout) {
    model.clearRecipients();
    walkDocuments(model, layout, model.rowCount(), [&](size_t start, int ordinal) {
        model.recipients.push_back(recipientAt(model, layout, start, ordinal));
        return true;
    });
}

void rebuildRecipientRow(Model& model, size_t row, const RecipientRowLayout& layout) {
    if (row >= model.rowCount()) return;
    size_t start = 0;
    int ordinal = 0;
    walkDocuments(model, layout, row + 1, [&](size_t s, int n) {
        start = s;
        ordinal = n;
        return true;
    });
    if (ordinal == 0) return;
    if (Recipient* rec = model.documentRecipient(static_cast<size_t>(ordinal - 1)))
        *rec = recipientAt(model, layout, start, ordinal);
}

} // namespace tuk
