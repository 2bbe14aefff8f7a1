// Legacy "@" ASC spools of SOLLECITI and PROMEMORIA: printer directives are dropped, table lines reshaped
// into columns, and each document's address block becomes a recipient row and a recipient line.

#include "common/cp1252.h"
#include "common/format.h"
#include "common/text.h"
#include "spool/asc_columns.h"
#include "spool/cuts.h"
#include "spool/line_reader.h"
#include "spool/needle_set.h"
#include "spool/readers.h"

#include <algorithm>
#include <array>

namespace tuk {

namespace {

// A "@?NN" escape in an address line never widens a row beyond this many blanks.
constexpr size_t kMaxEscapeBlanks = 255;

// The texts a line is searched for, upper-case; the line's upper-case form is searched once for all of them.
constexpr uint32_t kSaldoTotale = 1u << 0, kDistintiSaluti = 1u << 1, kBrixItalia = 1u << 2,
                   kServizioClienti = 1u << 3, kFatturaN = 1u << 4, kEffettoInsoluto = 1u << 5,
                   kRecuperoSpese = 1u << 6, kImportoDaPagare = 1u << 7;
constexpr uint32_t kMovementSA = 0x7Fu << 8;  // movements of both layouts
constexpr uint32_t kMovementPS = 0x3Fu << 15; // movements of PROMEMORIA only

const NeedleSet& needles() {
    // Movements "Giro Clienti Fatture" and "Giro Cliente N/Cred" are written in mixed case and so never
    // occur in an upper-case line: they are not searched for.
    static const NeedleSet set{
        "SALDO TOTALE VOSTRO",
        "DISTINTI SALUTI",
        "BRIX ITALIA SRL",
        "SERVIZIO CLIENTI",
        "FATTURA N",
        "IMPORTO EFFETTO INSOLUTO",
        "RECUPERO SPESE BANCA",
        "IMPORTO DA PAGARE",
        "NOTA ACCREDITO",
        "FATTURA VENDITA",
        "CHIUS.PARTITA CLIENT",
        "INCASSI POSTAMAT",
        "INCASSI A 1/2 AGENTE",
        "INSOLUTO CLIENTI",
        "RICEVUTA BANCARIA",
        "ABBUONO VS/FAVORE",
        "ASSEGNO",
        "RESTO A CLIENTE",
        "SPESE BANCARIE",
        "CESSIONE INSOLUTA",
        "CESSIONE +",
    };
    return set;
}

bool startsAnyUpper(std::string_view line, std::initializer_list<std::string_view> prefixes) {
    for (std::string_view p : prefixes)
        if (cuts::startsUpper(line, p)) return true;
    return false;
}

class AscReader {
public:
    AscReader(std::string_view bytes, Model& model, bool sa) : in_(bytes), model_(model), sa_(sa) {}

    ReadResult run(const LineTick& tick) {
        model_.setDocumentDigits(5);
        std::string_view raw;
        while (in_.next(raw)) {
            ++r_.lines;
            line_.assign(raw);
            searched_ = false;
            if (!line(line_)) {
                r_.columnError = true;
                return r_;
            }
            if (tick && r_.lines % 256 == 0) tick(r_.lines, r_.documents);
        }
        if (sa_ || (model_.rowCount() > 0 && !isDocumentEnd(model_.rowText(model_.rowCount() - 1))))
            model_.addRow(RowCode::None, endDocMarker());
        return r_;
    }

private:
    // One line of the main loop; false when doCOL1 refuses it.
    bool line(std::string& s) {
        if (startsAnyUpper(s, {":R:", ":I:", "//C", "//G", "@T", "@E"})) return true;
        if (sa_ && startsAnyUpper(s, {"@<@", "!INL ", "!TEX ", "000000000", "!NEW 1"})) return true;
        if (cuts::startsUpper(s, sa_ ? "!NEW 2" : "!NEW ")) {
            std::string_view skipped;
            for (int i = 0; i < 13 && in_.next(skipped); ++i) {
            }
            return true;
        }
        if (cuts::startsUpper(s, "@A") || (sa_ && cuts::startsUpper(s, "@?47SPETT.LE DITTA"))) {
            if (r_.documents > 0) model_.addRow(RowCode::None, endDocMarker());
            indent_ = 43;
            ++r_.documents;
            pages_ = 1;
            model_.addRow(RowCode::DocNumber, newDocMarker(), static_cast<uint32_t>(r_.documents));
            if (sa_ && startsWith(s, "@?47"))
                s = "SPETT.LE DITTA" + std::string(16, ' ') + right(s, 6);
            else
                s = mid(s, 2);
        } else if (cuts::startsUpper(s, "AN: ")) {
            model_.addRow(RowCode::None, "IBAN: " + mid(trim(s), 6));
            if (sa_) model_.addRow(RowCode::None, endDocMarker());
            return true;
        } else if (cuts::startsUpper(s, "AG. ")) {
            indent_ = 0;
            aggiungiMETA(pages_);
        } else if (cuts::startsUpper(s, "!SPA")) {
            return true;
        } else if (found(s, kSaldoTotale)) {
            s = "  " + doCOL3(s);
        } else if (cuts::startsUpper(s, "   OPERAZIONE")) {
            std::optional<std::string> table = doCOL1(s);
            if (!table) return false;
            s = *table;
        } else if (cuts::startsUpper(s, "   BONIFICO")) {
            s = doCOL12(s);
        } else if (found(s, kDistintiSaluti | kBrixItalia | (sa_ ? 0 : kServizioClienti))) {
            s = cuts::squeezeBlanks(cuts::trim(s), 4);
            if (sa_) {
                s = std::string(65, ' ') + right(s, 15);
            } else {
                if (startsWith(s, "@?")) s = mid(s, 4);
                s = cuts::padLeft(s, 80);
            }
        } else if (sa_ && found(s, kFatturaN | kEffettoInsoluto | kRecuperoSpese)) {
            s = doBOL3(s);
        } else if (sa_ && startsWith(s, "@+@?")) {
            s = "/*** " + mid(s, 6, 20);
        } else if (sa_ && found(s, kImportoDaPagare)) {
            s = doBOL2(s);
        } else if (found(s, kMovementSA | (sa_ ? 0 : kMovementPS))) {
            s = doCOL2(s);
        } else if (sa_ && startsWith(s, "@?61-------------")) {
            s = std::string(67, ' ') + std::string(13, '-');
        } else if (startsWith(s, "   ----------")) {
            s = std::string(80, '-');
        } else if (startsWith(s, "@?") && !(sa_ && startsWith(s, "@?47"))) {
            s = mid(s, 4);
        } else if (!sa_ && s == "!TEX 0;SPA -99;TEX 0;SPA 31") {
            std::string_view skipped;
            if (in_.next(skipped)) ++r_.lines;
            return true;
        } else if (!sa_ && s == "!TEX 0;SPA -99;TEX 0;SPA 20") {
            return true;
        }
        addPrintRow(s);
        return true;
    }

    // Whether the upper-case form of line `s` holds any of `which`; the line is searched once.
    bool found(std::string_view s, uint32_t which) {
        if (!searched_) {
            found_ = needles().find(s);
            searched_ = true;
        }
        return (found_ & which) != 0;
    }

    void addPrintRow(std::string& s) {
        if (sa_ && startsWith(s, "@?47")) {
            indent_ = 43;
            s = mid(s, 4);
            size_t p = s.find("@?");
            if (p != std::string::npos) {
                size_t from = p + 2;
                size_t to = s.size() >= 2 ? s.size() - 2 : 0;
                size_t blanks = to > from ? cuts::leadingDigits(s.substr(from, to - from)) : 0;
                s = s.substr(0, p) + std::string(std::min(blanks, kMaxEscapeBlanks), ' ') + right(s, 2);
            }
        }
        const size_t rows = model_.rowCount();
        if (rows == 0 || cuts::equalsNoCase(model_.rowText(rows - 1), s)) return;
        row_.assign(indent_, ' ');
        row_ += s;
        model_.addRow(RowCode::None, row_);
    }

    // The recipient row and line of the document whose address block ends with the last four rows.
    void aggiungiMETA(int nPAG) {
        const size_t n = model_.rowCount();
        std::array<std::string, 4> t;
        for (size_t k = 0; k < 4; ++k) {
            size_t back = 4 - k; // rows n-3 .. n, 1-based
            if (n >= back) t[k] = cuts::squeezeBlanks(cuts::trim(model_.rowText(n - back)), 10);
        }
        size_t lastBlank = t[0].rfind(' ');
        std::string word = lastBlank == std::string::npos ? t[0] : t[0].substr(lastBlank + 1);
        Recipient rec;
        rec[0] = formatCodeText(word, 7);
        rec[1] = std::move(t[1]);
        rec[2] = std::move(t[2]);
        const std::string_view town = t[3];
        rec[3] = cuts::left(town, 5);
        rec[4] = town.size() > 9 ? cuts::mid(town, 6, town.size() - 9) : std::string_view{};
        rec[5] = std::string(cuts::right(town, 2));
        rec[6] = std::to_string(nPAG + (sa_ ? 1 : 0));
        rec[7].assign(1, ' ');
        rec[8] = std::to_string(model_.recipients.size() + 1);
        std::string line = rec[0];
        for (size_t c = 1; c <= 5; ++c) {
            line += ';';
            line += rec[c];
        }
        line += ';';
        line += std::to_string(nPAG);
        model_.meta.push_back(std::move(line));
        model_.recipients.push_back(std::move(rec));
    }

    LineReader in_;
    Model& model_;
    bool sa_;
    ReadResult r_;
    std::string line_, row_; // buffers reused from line to line
    uint32_t found_ = 0;     // needles in the current line, once searched_
    bool searched_ = false;
    size_t indent_ = 0;
    int pages_ = 1;
};

} // namespace

ReadResult readSA_ASC(std::string_view bytes, Model& model, const LineTick& tick) {
    return AscReader(bytes, model, true).run(tick);
}

ReadResult readPS_ASC(std::string_view bytes, Model& model, const LineTick& tick) {
    return AscReader(bytes, model, false).run(tick);
}

} // namespace tuk
