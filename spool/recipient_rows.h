#pragma once
// The recipient-table builder shared by the coded-row kinds: each column is the text of the row that stands
// a fixed distance after its document's start row.

#include "spool/model.h"

#include <array>

namespace tuk {

// Distances from the document-start row of the rows that give columns 0 to 5 (column 0 padded "000000"),
// and of the last row the builder reads; columns 6 to 8 are "1", " " and the document ordinal.
struct RecipientRowLayout {
    std::array<size_t, 6> columns;
    size_t last;
};

void buildRecipientRows(Model& model, const RecipientRowLayout& layout);

// After the text of `row` changed: the recipient row of its document made again by the same walk and
// columns as buildRecipientRows, in the place the table holds it. Rows outside any document change nothing.
void rebuildRecipientRow(Model& model, size_t row, const RecipientRowLayout& layout);

} // namespace tuk
