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
#include <bit>
#include <cstring>
#include <span>
#include <vector>

namespace tuk {

namespace {

// A "@?NN" escape in an address line never widens a row beyond this many blanks.
constexpr size_t kMaxEscapeBlanks = 255;

// The texts a line is searched for, upper-case; the line's upper-case form is searched once for all of them.
constexpr uint32_t kSaldoTotale = 1u << 0, kDistintiSaluti = 1u << 1, kBrixItalia = 1u << 2,
                   kServizioClienti = 1u << 3, kFatturaN = 1u << 4, kEffettoInsoluto = 1u << 5,
                   kRecuperoSpese = 1u << 6, kImportoDaPagare = 1u << 7;
// From bit 8 on, doCOL2's movement labels in its own order (movementLabels()), so that the line's search
// also names the label doCOL2 takes. The two "Giro" labels are written in mixed case and so never select a
// movement line (the line's upper-case form is compared), but doCOL2 still prefers them.
constexpr int kFirstMovement = 8;
constexpr uint32_t movementBit(size_t label) {
    return 1u << (kFirstMovement + label);
}
constexpr uint32_t kMovementSA = movementBit(0) | movementBit(1) | movementBit(2) | movementBit(3) |
                                 movementBit(4) | movementBit(5) | movementBit(14); // both layouts
constexpr uint32_t kMovementPS = movementBit(8) | movementBit(9) | movementBit(10) | movementBit(11) |
                                 movementBit(12) | movementBit(13); // PROMEMORIA only

constexpr size_t kAssegno = 9; // the shortest label, so the one that limits how far the search may stride
constexpr uint32_t kBelowAssegno = movementBit(kAssegno) - 1;

// The texts of the search; SOLLECITI leaves out "ASSEGNO", which it never takes as a movement and looks for
// only when it decides a movement line's label.
std::vector<std::string_view> searchTexts(bool withAssegno) {
    std::vector<std::string_view> texts{
        "SALDO TOTALE VOSTRO", "DISTINTI SALUTI",          "BRIX ITALIA SRL",      "SERVIZIO CLIENTI",
        "FATTURA N",           "IMPORTO EFFETTO INSOLUTO", "RECUPERO SPESE BANCA", "IMPORTO DA PAGARE",
    };
    const std::span<const std::string_view> labels = movementLabels();
    for (size_t l = 0; l < labels.size(); ++l)
        if (withAssegno || l != kAssegno) texts.push_back(labels[l]);
    return texts;
}

// The needles of the upper-case line, as bits of the layout above.
uint32_t searchLine(std::string_view line, bool sa) {
    if (!sa) {
        static const NeedleSet all(searchTexts(true));
        return all.find(line);
    }
    static const NeedleSet withoutAssegno(searchTexts(false));
    const uint32_t found = withoutAssegno.find(line);
    return (found & kBelowAssegno) | ((found & ~kBelowAssegno) << 1);
}

// Whether the upper-case line holds "ASSEGNO" (SOLLECITI's search leaves it out).
bool holdsAssegno(std::string_view line) {
    static const NeedleSet assegno{movementLabels()[kAssegno]};
    return assegno.find(line) != 0;
}

const std::string& newDocRow() {
    static const std::string marker = newDocMarker();
    return marker;
}
const std::string& endDocRow() {
    static const std::string marker = endDocMarker();
    return marker;
}

bool startsAnyUpper(std::string_view line, std::initializer_list<std::string_view> prefixes) {
    for (std::string_view p : prefixes)
        if (cuts::startsUpper(line, p)) return true;
    return false;
}

class AscReader {
public:
    AscReader(std::string_view bytes, Model& model, bool sa)
        : in_(bytes, &r_.cutLines), model_(model), sa_(sa) {}

    ReadResult run(const LineTick& tick) {
        model_.setDocumentDigits(5);
        std::string_view raw;
        while (in_.next(raw)) {
            ++r_.lines;
            searched_ = false;
            if (!line(raw)) {
                r_.columnError = true;
                return r_;
            }
            if (tick && r_.lines % 256 == 0) tick(r_.lines, r_.documents);
        }
        if (sa_ || (model_.rowCount() > 0 && !isDocumentEnd(model_.lastRowText())))
            model_.addRow(RowCode::None, endDocRow());
        return r_;
    }

private:
    // Whether line `s` is a printer directive or set-up line that is dropped (after skipping the lines a
    // "!NEW" block holds); only lines with one of the directive first characters can be.
    bool dropped(std::string_view s) {
        switch (s.empty() ? '\0' : s[0]) {
        case ':':
            return startsAnyUpper(s, {":R:", ":I:"});
        case '/':
            return startsAnyUpper(s, {"//C", "//G"});
        case '@':
            return startsAnyUpper(s, {"@T", "@E"}) || (sa_ && cuts::startsUpper(s, "@<@"));
        case '0':
            return sa_ && cuts::startsUpper(s, "000000000");
        case '!':
            if (sa_ && startsAnyUpper(s, {"!INL ", "!TEX ", "!NEW 1"})) return true;
            if (cuts::startsUpper(s, sa_ ? "!NEW 2" : "!NEW ")) {
                std::string_view skipped;
                for (int i = 0; i < 13 && in_.next(skipped); ++i) {
                }
                return true;
            }
            return false;
        default:
            return false;
        }
    }

    // One line of the main loop; false when doCOL1 refuses it.
    bool line(std::string_view s) {
        if (dropped(s)) return true;
        std::string_view out = s;
        if (cuts::startsUpper(s, "@A") || (sa_ && cuts::startsUpper(s, "@?47SPETT.LE DITTA"))) {
            if (r_.documents > 0) model_.addRow(RowCode::None, endDocRow());
            indent_ = 43;
            ++r_.documents;
            pages_ = 1;
            model_.addRow(RowCode::DocNumber, newDocRow(), static_cast<uint32_t>(r_.documents));
            if (sa_ && s.starts_with("@?47")) {
                made_.assign("SPETT.LE DITTA");
                made_.append(16, ' ');
                made_ += cuts::right(s, 6);
                out = made_;
            } else {
                out = cuts::mid(s, 2);
            }
        } else if (cuts::startsUpper(s, "AN: ")) {
            made_.assign("IBAN: ");
            made_ += cuts::mid(cuts::trim(s), 6);
            model_.addRow(RowCode::None, made_);
            if (sa_) model_.addRow(RowCode::None, endDocRow());
            return true;
        } else if (cuts::startsUpper(s, "AG. ")) {
            indent_ = 0;
            aggiungiMETA(pages_);
        } else if (cuts::startsUpper(s, "!SPA")) {
            return true;
        } else if (found(s, kSaldoTotale)) {
            doCOL3(made_, s);
            made_.insert(0, 2, ' ');
            out = made_;
        } else if (cuts::startsUpper(s, "   OPERAZIONE")) {
            if (!doCOL1(made_, s)) return false;
            out = made_;
        } else if (cuts::startsUpper(s, "   BONIFICO")) {
            doCOL12(made_, s);
            out = made_;
        } else if (found(s, kDistintiSaluti | kBrixItalia | (sa_ ? 0 : kServizioClienti))) {
            cuts::squeezeBlanksInto(squeezed_, cuts::trim(s), 4);
            if (sa_) {
                made_.assign(65, ' ');
                made_ += cuts::right(squeezed_, 15);
            } else {
                const std::string_view t = squeezed_.starts_with("@?") ? cuts::mid(squeezed_, 4) : squeezed_;
                cuts::padLeft(made_, t, 80);
            }
            out = made_;
        } else if (sa_ && found(s, kFatturaN | kEffettoInsoluto | kRecuperoSpese)) {
            doBOL3(made_, s);
            out = made_;
        } else if (sa_ && s.starts_with("@+@?")) {
            made_.assign("/*** ");
            made_ += cuts::mid(s, 6, 20);
            out = made_;
        } else if (sa_ && found(s, kImportoDaPagare)) {
            doBOL2(made_, s);
            out = made_;
        } else if (found(s, kMovementSA | (sa_ ? 0 : kMovementPS))) {
            const uint32_t movements = found_ >> kFirstMovement;
            size_t label =
                movements ? static_cast<size_t>(std::countr_zero(movements)) : movementLabels().size();
            if (sa_ && label > kAssegno && holdsAssegno(s)) label = kAssegno;
            doCOL2(made_, s, label);
            out = made_;
        } else if (sa_ && s.starts_with("@?61-------------")) {
            made_.assign(67, ' ');
            made_.append(13, '-');
            out = made_;
        } else if (s.starts_with("   ----------")) {
            made_.assign(80, '-');
            out = made_;
        } else if (s.starts_with("@?") && !(sa_ && s.starts_with("@?47"))) {
            out = cuts::mid(s, 4);
        } else if (!sa_ && s == "!TEX 0;SPA -99;TEX 0;SPA 31") {
            std::string_view skipped;
            if (in_.next(skipped)) ++r_.lines;
            return true;
        } else if (!sa_ && s == "!TEX 0;SPA -99;TEX 0;SPA 20") {
            return true;
        }
        addPrintRow(out);
        return true;
    }

    // Whether the upper-case form of line `s` holds any of `which`; the line is searched once.
    bool found(std::string_view s, uint32_t which) {
        if (!searched_) {
            found_ = searchLine(s, sa_);
            searched_ = true;
        }
        return (found_ & which) != 0;
    }

    void addPrintRow(std::string_view s) {
        if (sa_ && s.starts_with("@?47")) {
            indent_ = 43;
            s = cuts::mid(s, 4);
            size_t p = s.find("@?");
            if (p != std::string_view::npos) {
                size_t from = p + 2;
                size_t to = s.size() >= 2 ? s.size() - 2 : 0;
                size_t blanks = to > from ? cuts::leadingDigits(s.substr(from, to - from)) : 0;
                escaped_.assign(s.substr(0, p));
                escaped_.append(std::min(blanks, kMaxEscapeBlanks), ' ');
                escaped_ += cuts::right(s, 2);
                s = escaped_;
            }
        }
        if (model_.rowCount() == 0 || cuts::equalsNoCase(model_.lastRowText(), s)) return;
        if (indent_ == 0) {
            model_.addRow(RowCode::None, s);
            return;
        }
        const size_t size = indent_ + s.size();
        if (row_.size() < size) row_.resize(size);
        std::memset(row_.data(), ' ', indent_);
        if (!s.empty()) std::memcpy(row_.data() + indent_, s.data(), s.size());
        model_.addRow(RowCode::None, std::string_view(row_).substr(0, size));
    }

    // The recipient row and line of the document whose address block ends with the last four rows.
    void aggiungiMETA(int nPAG) {
        const size_t n = model_.rowCount();
        // Row n + 1 - back (1-based) trimmed and squeezed; empty before the first row.
        auto squeezed = [&](std::string& out, size_t back) {
            if (n >= back)
                cuts::squeezeBlanksInto(out, cuts::trim(model_.rowText(n - back)), 10);
            else
                out.clear();
        };
        Recipient& rec = model_.recipients.emplace_back();
        squeezed(code_, 4);
        squeezed(rec.name, 3);
        squeezed(rec.street, 2);
        squeezed(town_, 1);
        const size_t lastBlank = code_.rfind(' ');
        const std::string_view word = lastBlank == std::string::npos
                                          ? std::string_view(code_)
                                          : std::string_view(code_).substr(lastBlank + 1);
        rec.id = formatCodeText(word, 7);
        const std::string_view town = town_;
        rec.postcode = cuts::left(town, 5);
        rec.town = town.size() > 9 ? cuts::mid(town, 6, town.size() - 9) : std::string_view{};
        rec.province = cuts::right(town, 2);
        rec.pages = std::to_string(nPAG + (sa_ ? 1 : 0));
        rec.size.assign(1, ' ');
        rec.document = std::to_string(model_.recipients.size());
        const std::string pages = std::to_string(nPAG);
        std::string& line = model_.meta.emplace_back();
        size_t size = rec.id.size() + 6 + pages.size();
        for (size_t c = 1; c <= 5; ++c)
            size += rec.column(c).size();
        line.reserve(size);
        line = rec.id;
        for (size_t c = 1; c <= 5; ++c) {
            line += ';';
            line += rec.column(c);
        }
        line += ';';
        line += pages;
    }

    ReadResult r_; // before the line reader, which records its cut lines here
    LineReader in_;
    Model& model_;
    bool sa_;
    std::string made_, escaped_, row_, code_, town_, squeezed_; // buffers reused from line to line
    uint32_t found_ = 0;                                        // needles in the current line, once searched_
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
