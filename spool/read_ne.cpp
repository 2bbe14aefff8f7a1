// NEGOZIAZIONI spool: labelled lines, one document from each "RAGIONE SOCIALE" line to the next.

#include "common/format.h"
#include "common/text.h"
#include "spool/cuts.h"
#include "spool/line_reader.h"
#include "spool/readers.h"
#include "spool/recipient_rows.h"

namespace tuk {

ReadResult readNE(std::string_view bytes, Model& model, const LineTick& tick) {
    model.setDocumentDigits(5);
    ReadResult r;
    LineReader in(bytes, &r.cutLines);
    std::string invoices;
    std::string_view raw;
    while (in.next(raw)) {
        ++r.lines;
        std::string_view line = cuts::trim(raw);
        // Each "RAGIONE SOCIALE: " line closes the previous document, if there is one, and starts
        // the next. The invoice list is emptied for the new document.
        if (cuts::startsUpper(line, "RAGIONE SOCIALE: ")) {
            invoices.clear();
            if (r.documents > 0) model.addRow(RowCode::None, endDocMarker());
            ++r.documents;
            model.addRow(RowCode::DocNumber, newDocMarker(), static_cast<uint32_t>(r.documents));
            model.addRow(RowCode::des, cuts::mid(line, 17));
            // The empty de2 row keeps the rows after the start at fixed distances. With the
            // labelled lines in file order, the start row is followed by des, de2, ind, cap, loc
            // and cli, and kRecipientRowsNE reads the id from cli, six rows after the start.
            model.addRow(RowCode::de2, "");
        } else if (cuts::startsUpper(line, "INDIRIZZO     : ")) {
            model.addRow(RowCode::ind, cuts::mid(line, 16));
        } else if (cuts::startsUpper(line, "CAP           : ")) {
            model.addRow(RowCode::cap, cuts::mid(line, 16));
        } else if (cuts::startsUpper(line, "LOCALIT")) {
            // The text after the 16-column label, with "Prov.: " removed and its blanks squeezed.
            std::string town = replaceAll(cuts::mid(line, 16), "Prov.: ", "");
            model.addRow(RowCode::loc, cuts::trim(cuts::squeezeBlanks(town, 6)));
        } else if (cuts::startsUpper(line, "CODICE CLIENTE: ")) {
            model.addRow(RowCode::cli, cuts::mid(line, 16));
        } else if (cuts::startsUpper(line, "DEBITO        : ")) {
            model.addRow(RowCode::deb, cuts::trim(cuts::mid(line, 16)));
        } else if (cuts::startsUpper(line, "FATTURA")) {
            // "FATTURA" lines gather into one list such as "n. 12 del 01/02/23, n. 13 del
            // 03/02/23", which is written as one fat row at TOTALE.
            std::string item = "n. " + replaceAll(cuts::trim(cuts::mid(line, 11)), " Data    ", " del ");
            if (!invoices.empty()) invoices += ", ";
            invoices += item;
        } else if (cuts::startsUpper(line, "TOTALE")) {
            model.addRow(RowCode::fat, invoices);
            model.addRow(RowCode::tot, cuts::trim(cuts::mid(line, 6)));
        }
        if (tick && r.lines % 256 == 0) tick(r.lines, r.documents);
    }
    // A closing marker is added only if the last row is not one already, so an empty spool adds
    // nothing.
    if (model.rowCount() > 0 && !isDocumentEnd(model.rowText(model.rowCount() - 1)))
        model.addRow(RowCode::None, endDocMarker());
    model.recipients.reserve(static_cast<size_t>(r.documents));
    // The recipient table is rebuilt from the finished rows.
    W_spoolToAnaNE(model);
    return r;
}

namespace {
const RecipientRowLayout kRecipientRowsNE{{6, 1, 2, 3, 5, 4}, 6};
} // namespace

void W_spoolToAnaNE(Model& model) {
    buildRecipientRows(model, kRecipientRowsNE);
}

void W_rowToAnaNE(Model& model, size_t row) {
    rebuildRecipientRow(model, row, kRecipientRowsNE);
}

} // namespace tuk
