// Legacy "@" ASC spools of SOLLECITI and PROMEMORIA: printer directives are dropped, table lines reshaped
// into columns, and each document's address block becomes a recipient row and a recipient line.

#include "common/cp1252.h"
#include "common/format.h"
#include "common/text.h"
#include "spool/asc_columns.h"
#include "spool/cuts.h"
#include "spool/line_reader.h"
#include "spool/readers.h"

#include <algorithm>
#include <array>

namespace tuk {

namespace {

// A "@?NN" escape in an address line never widens a row beyond this many blanks.
constexpr size_t kMaxEscapeBlanks = 255;

constexpr std::array<const char*, 8> kMovementsSA = {
    "NOTA ACCREDITO",       "FATTURA VENDITA",      "CHIUS.PARTITA CLIENT", "INCASSI POSTAMAT",
    "INCASSI A 1/2 AGENTE", "Giro Clienti Fatture", "INSOLUTO CLIENTI",     "RICEVUTA BANCARIA",
};
constexpr std::array<const char*, 7> kMovementsPS = {
    "Giro Cliente N/Cred", "ABBUONO VS/FAVORE", "ASSEGNO",    "RESTO A CLIENTE",
    "SPESE BANCARIE",      "CESSIONE INSOLUTA", "CESSIONE +",
};

bool startsAnyUpper(std::string_view line, std::initializer_list<std::string_view> prefixes) {
    for (std::string_view p : prefixes)
        if (cuts::startsUpper(line, p)) return true;
    return false;
}

// Searches of upper-case needles in the upper-case form of a line.
bool containsAny(std::string_view upper, std::initializer_list<std::string_view> texts) {
    for (std::string_view t : texts)
        if (upper.find(t) != std::string_view::npos) return true;
    return false;
}

bool isMovement(std::string_view upper, bool sa) {
    for (std::string_view m : kMovementsSA)
        if (upper.find(m) != std::string_view::npos) return true;
    if (!sa)
        for (std::string_view m : kMovementsPS)
            if (upper.find(m) != std::string_view::npos) return true;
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
        cuts::upperInto(upper_, s);
        const std::string_view u = upper_;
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
        } else if (containsAny(u, {"SALDO TOTALE VOSTRO"})) {
            s = "  " + doCOL3(s);
        } else if (cuts::startsUpper(s, "   OPERAZIONE")) {
            std::optional<std::string> table = doCOL1(s);
            if (!table) return false;
            s = *table;
        } else if (cuts::startsUpper(s, "   BONIFICO")) {
            s = doCOL12(s);
        } else if (containsAny(u, {"DISTINTI SALUTI", "BRIX ITALIA SRL"}) ||
                   (!sa_ && containsAny(u, {"SERVIZIO CLIENTI"}))) {
            s = cuts::replaceTimes(trim(s), "  ", " ", 4);
            if (sa_) {
                s = std::string(65, ' ') + right(s, 15);
            } else {
                if (startsWith(s, "@?")) s = mid(s, 4);
                s = cuts::padLeft(s, 80);
            }
        } else if (sa_ && containsAny(u, {"FATTURA N", "IMPORTO EFFETTO INSOLUTO", "RECUPERO SPESE BANCA"})) {
            s = doBOL3(s);
        } else if (sa_ && startsWith(s, "@+@?")) {
            s = "/*** " + mid(s, 6, 20);
        } else if (sa_ && containsAny(u, {"IMPORTO DA PAGARE"})) {
            s = doBOL2(s);
        } else if (isMovement(u, sa_)) {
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
            if (n >= back) t[k] = cuts::replaceTimes(trim(model_.rowText(n - back)), "  ", " ", 10);
        }
        size_t lastBlank = t[0].rfind(' ');
        std::string word = lastBlank == std::string::npos ? t[0] : t[0].substr(lastBlank + 1);
        Recipient rec;
        rec[0] = formatCodeText(word, 7);
        rec[1] = t[1];
        rec[2] = t[2];
        const std::string& town = t[3];
        rec[3] = left(town, 5);
        rec[4] = town.size() > 9 ? mid(town, 6, town.size() - 9) : "";
        rec[5] = right(town, 2);
        rec[6] = std::to_string(nPAG + (sa_ ? 1 : 0));
        rec[7] = " ";
        model_.recipients.push_back(rec);
        model_.recipients.back()[8] = std::to_string(model_.recipients.size());
        model_.meta.push_back(
            join({rec[0], rec[1], rec[2], rec[3], rec[4], rec[5], std::to_string(nPAG)}, ";"));
    }

    LineReader in_;
    Model& model_;
    bool sa_;
    ReadResult r_;
    std::string line_, upper_, row_; // buffers reused from line to line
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
