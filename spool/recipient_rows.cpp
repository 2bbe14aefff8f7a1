#include "recipient_rows.h"

#include "common/format.h"

#include <string>

namespace tuk {

void buildRecipientRows(Model& model, const RecipientRowLayout& layout) {
    model.recipients.clear();
    const size_t rows = model.rowCount();
    auto text = [&](size_t row) { return row < rows ? model.rowText(row) : std::string_view{}; };
    int ordinal = 0;
    for (size_t i = 0; i < rows; ++i) {
        if (!isDocumentStart(model.rowText(i))) continue;
        Recipient rec;
        rec[0] = formatCodeText(text(i + layout.columns[0]), 6);
        for (size_t c = 1; c < layout.columns.size(); ++c)
            rec[c] = text(i + layout.columns[c]);
        rec[6].assign(1, '1');
        rec[7].assign(1, ' ');
        rec[8] = std::to_string(++ordinal);
        model.recipients.push_back(std::move(rec));
        i += layout.last;
    }
}

} // namespace tuk
