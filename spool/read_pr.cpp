// PREAVVISI spool: a "P2K-PREAVVISO" header with four address lines, then amounts and body lines.

#include "common/cp1252.h"
#include "common/format.h"
#include "common/text.h"
#include "spool/cuts.h"
#include "spool/line_reader.h"
#include "spool/needle_set.h"
#include "spool/readers.h"
#include "spool/recipient_rows.h"

namespace tuk {

ReadResult readPR(std::string_view bytes, Model& model, const LineTick& tick) {
    model.setDocumentDigits(5);
    ReadResult r;
    LineReader in(bytes, &r.cutLines);
    std::string_view raw;
    // find yields a mask that the branches below read with bit k for the k-th needle listed here.
    static const NeedleSet needles{"TOTALE COMPLESSIVO:", "           CAPITALE:", "          INTERESSI:",
                                   "          SPESE....:", "          TOTALE...:"};
    uint32_t found = 0;
    auto has = [&found](uint32_t needle) { return (found & needle) != 0; };
    while (in.next(raw)) {
        ++r.lines;
        std::string_view line = cuts::trimRight(raw);
        if (cuts::startsUpper(line, "P2K-PREAVVISO  ")) {
            std::string_view date = cuts::right(line, 10);
            std::string_view name = cuts::trim(cuts::columns(line, 16, 59));
            if (r.documents > 0) model.addRow(RowCode::None, endDocMarker());
            ++r.documents;
            model.addRow(RowCode::DocNumber, newDocMarker(), static_cast<uint32_t>(r.documents));
            model.addRow(RowCode::data, date);
            model.addRow(RowCode::dest, name);
            model.addRow(RowCode::des2, "");
            // The four lines after the header are read straight from `in` and are not counted in
            // r.lines, so the tick and the line count cover only lines the loop itself takes.
            model.addRow(RowCode::ind, cuts::trim(in.nextOrEmpty()));
            model.addRow(RowCode::loc, cuts::trim(in.nextOrEmpty()));
            std::string_view town = cuts::trim(in.nextOrEmpty());
            // "00100 ROMA (RM)" gives the cap row "00100 ROMA" (all but the last 4 bytes,
            // trimmed), and from "(RM)" the province "RM".
            model.addRow(RowCode::cap, cuts::trim(cuts::left(town, town.size() >= 4 ? town.size() - 4 : 0)));
            model.addRow(RowCode::prov, cuts::mid(cuts::right(town, 4), 1, 2));
            // The client code is the fourth line after the header, from byte 15 on.
            model.addRow(RowCode::cod, cuts::mid(cuts::trim(in.nextOrEmpty()), 15));
            if (tick && r.lines % 256 == 0) tick(r.lines, r.documents);
            // Header lines skip the needle tests below, so the tick is checked here too.
            continue;
        }
        found = needles.find(line);
        // The lowest set bit wins. Lines of needles 1 and 4 add no row, and they are also kept out
        // of dati.
        if (has(1u << 0)) {
            model.addRow(RowCode::tot, cuts::trim(cuts::mid(line, 19)));
        } else if (has(1u << 1)) {
        } else if (has(1u << 2)) {
            model.addRow(RowCode::inte, cuts::trim(cuts::mid(line, 20)));
        } else if (has(1u << 3)) {
            model.addRow(RowCode::spes, cuts::trim(cuts::mid(line, 20)));
        } else if (has(1u << 4)) {
        } else if (!line.empty()) {
            // Every other non-empty line becomes a body row.
            model.addRow(RowCode::dati, cuts::trim(line));
        }
        if (tick && r.lines % 256 == 0) tick(r.lines, r.documents);
    }
    if (model.rowCount() > 0 && !isDocumentEnd(model.rowText(model.rowCount() - 1)))
        model.addRow(RowCode::None, endDocMarker());
    model.recipients.reserve(static_cast<size_t>(r.documents));
    W_spoolToAnaPR(model);
    return r;
}

namespace {
const RecipientRowLayout kRecipientRowsPR{{7, 2, 3, 5, 4, 6}, 7};
} // namespace

void W_spoolToAnaPR(Model& model) {
    buildRecipientRows(model, kRecipientRowsPR);
}

void W_rowToAnaPR(Model& model, size_t row) {
    rebuildRecipientRow(model, row, kRecipientRowsPR);
}

// A single document whose rows follow the order readPR writes, with placeholder texts and today's
// date in dd/MM/yyyy.
void newPR(const DateTime& today, Model& model) {
    model.setDocumentDigits(5);
    model.addRow(RowCode::DocNumber, newDocMarker(), 1);
    model.addRow(RowCode::data, formatDateTime(today, "dd/MM/yyyy"));
    model.addRow(RowCode::dest, "destinatario");
    model.addRow(RowCode::des2, "");
    model.addRow(RowCode::ind, "indirizzo");
    model.addRow(RowCode::loc, W("località"));
    model.addRow(RowCode::cap, "CAP");
    model.addRow(RowCode::prov, "provincia");
    model.addRow(RowCode::cod, "cod cliente");
    model.addRow(RowCode::tot, "0.000,00");
    model.addRow(RowCode::dati, "000000 2022 0.000,00 01/01/2022 0.000,00");
    // Seven empty rows after the sample row give eight dati rows in all.
    for (int i = 0; i < 7; ++i)
        model.addRow(RowCode::dati, "");
    model.addRow(RowCode::inte, "0.000,00");
    model.addRow(RowCode::spes, "0.000,00");
    model.addRow(RowCode::None, endDocMarker());
    W_spoolToAnaPR(model);
}

} // namespace tuk
