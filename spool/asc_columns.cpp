#include "asc_columns.h"

#include "common/cp1252.h"
#include "common/text.h"
#include "common/thread_cache.h"
#include "spool/cuts.h"
#include "spool/needle_set.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace tuk {

namespace {

const std::string kPara = W("§");
const std::string kEuroLabel = W("DI €");

// The first two fields of `t` where "@?" and "§" break fields; `split` tells whether there was a break.
struct FirstFields {
    std::string_view first, second;
    bool split = false;
};
FirstFields firstFields(std::string_view t) {
    auto nextBreak = [t](size_t from, size_t& width) {
        for (size_t i = cuts::findAny(t, from, kPara[0], '@'); i < t.size();
             i = cuts::findAny(t, i + 1, kPara[0], '@')) {
            if (t[i] == kPara[0]) {
                width = 1;
                return i;
            }
            if (i + 1 < t.size() && t[i + 1] == '?') {
                width = 2;
                return i;
            }
        }
        width = 0;
        return t.size();
    };
    FirstFields f;
    size_t width = 0;
    const size_t end1 = nextBreak(0, width);
    f.first = t.substr(0, end1);
    if (width == 0) return f;
    f.split = true;
    const size_t from = end1 + width;
    f.second = t.substr(from, nextBreak(from, width) - from);
    return f;
}

// Right-aligned columns appended to a string that is sized and blanked once for all of them and trimmed at
// the end.
class Columns {
public:
    // `room`: enough for every value still to come and its padding.
    Columns(std::string& out, size_t room) : out_(out), at_(out.size()) { out_.resize(at_ + room, ' '); }
    Columns(const Columns&) = delete;
    Columns& operator=(const Columns&) = delete;
    ~Columns() { out_.resize(at_); }

    // As rightAlign().
    void add(std::string_view value, size_t column) {
        const size_t used = at_ + value.size();
        at_ += used <= column ? column - used : 1; // already blanks
        if (!value.empty()) std::memcpy(out_.data() + at_, value.data(), value.size());
        at_ += value.size();
    }

    // The room `values` need when each ends at most at column 81: a value ends there or one blank after the
    // one before.
    static size_t room(std::initializer_list<std::string_view> values) {
        size_t n = 81;
        for (std::string_view v : values)
            n += v.size() + 1;
        return n;
    }

private:
    std::string& out_;
    size_t at_;
};

} // namespace

void rightAlign(std::string& text, std::string_view value, size_t column) {
    size_t used = text.size() + value.size();
    text.append(used <= column ? column - used : 1, ' ');
    text += value;
}

std::optional<std::string> doCOL1(std::string_view line) {
    std::string out;
    if (!doCOL1(out, line)) return std::nullopt;
    return out;
}

bool doCOL1(std::string& out, std::string_view line) {
    // ". " loses its point; then a blank pair, "@?10" and "@?12" each become a field break, as does a "§"
    // already there. Neither step can make or break the texts of the next.
    const std::string_view t = cuts::trim(line);
    // Both steps only drop or shorten, so each result fits in the size of its input.
    std::string& points = perThread<std::string, struct PointsSite>();
    std::string& fields = perThread<std::string, struct FieldsSite>();
    points.resize(t.size());
    char* to = points.data();
    for (size_t i = 0; i < t.size(); ++i)
        if (!(t[i] == '.' && i + 1 < t.size() && t[i + 1] == ' ')) *to++ = t[i];
    const std::string_view p(points.data(), static_cast<size_t>(to - points.data()));
    fields.resize(p.size());
    to = fields.data();
    for (size_t i = 0; i < p.size();) {
        if (p[i] == ' ') {
            size_t run = 0;
            for (; i < p.size() && p[i] == ' '; ++i)
                ++run;
            to = std::fill_n(to, run / 2, kPara[0]);
            if (run % 2) *to++ = ' ';
        } else if (p[i] == '@' && (p.compare(i, 4, "@?10") == 0 || p.compare(i, 4, "@?12") == 0)) {
            *to++ = kPara[0];
            i += 4;
        } else {
            *to++ = p[i++];
        }
    }
    fields.resize(static_cast<size_t>(to - fields.data()));
    std::array<std::string_view, 5> parts{};
    size_t count = 0;
    for (size_t pos = 0;;) {
        size_t hit = fields.find(kPara[0], pos);
        if (count == parts.size()) return false;
        parts[count++] = std::string_view(fields).substr(pos, hit == std::string::npos ? hit : hit - pos);
        if (hit == std::string::npos) break;
        pos = hit + 1;
    }
    if (count != parts.size()) return false;
    out.assign(parts[0]);
    Columns columns(out, Columns::room({parts[1], parts[2], parts[3], parts[4]}));
    columns.add(parts[1], 29);
    columns.add(parts[2], 46);
    columns.add(parts[3], 63);
    columns.add(parts[4], 80);
    return true;
}

std::string doCOL12(std::string_view line) {
    std::string out;
    doCOL12(out, line);
    return out;
}

void doCOL12(std::string& out, std::string_view line) {
    const std::string_view t = cuts::trim(line);
    std::array<std::string_view, 5> parts{};
    size_t count = 0;
    for (size_t pos = 0;;) {
        size_t hit = t.find('@', pos);
        if (count < parts.size())
            parts[count] = t.substr(pos, hit == std::string_view::npos ? hit : hit - pos);
        ++count;
        if (hit == std::string_view::npos) break;
        pos = hit + 1;
    }
    out.assign(parts[0]);
    const std::string_view v1 = cuts::mid(parts[1], 3), v2 = cuts::mid(parts[2], 3),
                           v3 = count > 3 ? cuts::mid(parts[3], 3) : std::string_view{},
                           last = count > 4 ? cuts::mid(parts[4], 3) : std::string_view{};
    Columns put(out, Columns::room({v1, v2, v3, last}));
    put.add(v1, 29);
    put.add(v2, 46);
    if (count > 3) put.add(v3, 63);
    if (count > 4) put.add(last, !last.empty() && last.back() == '-' ? 81 : 80);
}

namespace {

struct Label {
    std::string_view text, upper;
};
constexpr Label kMovementLabels[] = {
    {"NOTA ACCREDITO", "NOTA ACCREDITO"},           {"FATTURA VENDITA", "FATTURA VENDITA"},
    {"INSOLUTO CLIENTI", "INSOLUTO CLIENTI"},       {"CHIUS.PARTITA CLIENT", "CHIUS.PARTITA CLIENT"},
    {"INCASSI POSTAMAT", "INCASSI POSTAMAT"},       {"INCASSI A 1/2 AGENTE", "INCASSI A 1/2 AGENTE"},
    {"Giro Cliente N/Cred", "GIRO CLIENTE N/CRED"}, {"Giro Clienti N/Cred", "GIRO CLIENTI N/CRED"},
    {"ABBUONO VS/FAVORE", "ABBUONO VS/FAVORE"},     {"ASSEGNO", "ASSEGNO"},
    {"RESTO A CLIENTE", "RESTO A CLIENTE"},         {"SPESE BANCARIE", "SPESE BANCARIE"},
    {"CESSIONE INSOLUTA", "CESSIONE INSOLUTA"},     {"CESSIONE +", "CESSIONE +"},
    {"RICEVUTA BANCARIA", "RICEVUTA BANCARIA"},
};

// `rest` with every blank run turned into "@?00" markers (a run of n blanks gives n / 4 markers and then
// one more for 3 leftover blanks, one each for 1 or 2), and then every "@?" into "§": one pass, since a
// marker never joins the characters around it into a new "@?".
// The places of the first five "§" of a text, and how many there are in all.
struct Breaks {
    std::array<size_t, 5> at{};
    size_t count = 0;
    void add(size_t place) {
        if (count < at.size()) at[count] = place;
        ++count;
    }
    // Piece `k` (below six) of `text` split at every "§".
    std::string_view piece(std::string_view text, size_t k) const {
        const size_t from = k == 0 ? 0 : at[k - 1] + 1;
        return text.substr(from, (k < count ? at[k] : text.size()) - from);
    }
};

// `out` after its first `front` characters holds `rest` marked as below; `breaks` gets every "§" of `out`.
void markColumns(std::string& out, std::string_view rest, size_t front, Breaks& breaks) {
    out.resize(front + rest.size() * 3);
    char* const begin = out.data();
    char* to = begin + front;
    for (size_t i = 0; i < front; ++i)
        if (begin[i] == kPara[0]) breaks.add(i);
    for (size_t i = 0; i < rest.size();) {
        const size_t special = cuts::findAny(rest, i, '@', ' ', kPara[0]);
        to = cuts::copyRun(to, rest, i, special); // `out` has room for three times what is left
        i = special;
        if (i == rest.size()) break;
        const char c = rest[i];
        if (c == '@' && i + 1 < rest.size() && rest[i + 1] == '?') {
            breaks.add(static_cast<size_t>(to - begin));
            *to++ = kPara[0];
            i += 2;
        } else if (c != ' ') {
            if (c == kPara[0]) breaks.add(static_cast<size_t>(to - begin));
            *to++ = c;
            ++i;
        } else {
            size_t run = 0;
            while (i < rest.size() && rest[i] == ' ') {
                ++run;
                ++i;
            }
            size_t left = run % 4;
            for (size_t k = run / 4 + (left == 3 ? 1 : left); k > 0; --k) {
                breaks.add(static_cast<size_t>(to - begin));
                *to++ = kPara[0];
                *to++ = '0';
                *to++ = '0';
            }
        }
    }
    out.resize(static_cast<size_t>(to - out.data()));
}

} // namespace

std::span<const std::string_view> movementLabels() {
    static const auto upper = [] {
        std::array<std::string_view, std::size(kMovementLabels)> u{};
        for (size_t l = 0; l < u.size(); ++l)
            u[l] = kMovementLabels[l].upper;
        return u;
    }();
    return upper;
}

std::string doCOL2(std::string_view line) {
    static const NeedleSet labels(movementLabels());
    // The first label of the list that the line holds.
    const uint32_t found = labels.find(line);
    std::string out;
    doCOL2(out, line, found ? static_cast<size_t>(std::countr_zero(found)) : std::size(kMovementLabels));
    return out;
}

void doCOL2(std::string& out, std::string_view line, size_t labelIndex) {
    const std::string_view t = cuts::trim(line);
    std::string_view label =
        labelIndex < std::size(kMovementLabels) ? kMovementLabels[labelIndex].text : std::string_view{};
    std::string_view rest = cuts::trim(cuts::mid(t, label.size()));
    std::string& columns = perThread<std::string, struct ColumnsSite>();
    Breaks breaks;
    if (rest.substr(0, 2) != "@?") {
        columns.assign(kPara);
        columns += "00";
        const size_t front = columns.size();
        markColumns(columns, rest, front, breaks);
    } else {
        markColumns(columns, rest, 0, breaks);
    }
    // The fields after the first "§"; a line of three or four fields gets empty leading ones, as
    // splitting "uiui" + columns with "§00" markers put in front would give.
    std::array<std::string_view, 5> field{};
    const size_t count = breaks.count + 1;
    const std::string_view first = breaks.piece(columns, 0);
    for (size_t f = 1; f < field.size() && f < count; ++f)
        field[f] = breaks.piece(columns, f);
    std::string& firstWithZeros = perThread<std::string, struct FirstWithZerosSite>();
    if (count == 3 || count == 4) {
        firstWithZeros = "00";
        firstWithZeros += first;
        const size_t shift = 5 - count; // 2 or 1 fields in front
        for (size_t f = field.size() - 1; f >= 1 + shift; --f)
            field[f] = field[f - shift];
        field[shift] = firstWithZeros;
        if (shift == 2) field[1] = "00";
    }
    out.assign(label);
    const std::string_view v1 = cuts::mid(field[1], 2), v2 = cuts::mid(field[2], 2),
                           v3 = cuts::mid(field[3], 2), last = cuts::mid(field[4], 2);
    Columns put(out, Columns::room({v1, v2, v3, last}));
    put.add(v1, 29);
    put.add(v2, 46);
    put.add(v3, 63);
    put.add(last, !last.empty() && last.back() == '-' ? 81 : 80);
}

std::string doCOL3(std::string_view line) {
    std::string out;
    doCOL3(out, line);
    return out;
}

void doCOL3(std::string& out, std::string_view line) {
    const FirstFields f = firstFields(cuts::mid(cuts::trim(line), 4));
    out.assign(f.first);
    if (!f.split) {
        out += "  0/0";
        return;
    }
    out += "  ";
    out += cuts::mid(f.second, 2);
}

std::string doBOL3(std::string_view line) {
    std::string out;
    doBOL3(out, line);
    return out;
}

void doBOL3(std::string& out, std::string_view line) {
    // "@?" becomes "§" and "DI E" becomes "DI €" in one pass: neither can make or break the other.
    const std::string_view t = cuts::mid(cuts::trim(line), 4);
    // Neither replacement is longer than what it replaces ("DI €" is four bytes too).
    std::string& marked = perThread<std::string, struct MarkedSite>();
    marked.resize(t.size());
    char* to = marked.data();
    for (size_t i = 0; i < t.size();) {
        const size_t special = cuts::findAny(t, i, '@', 'D');
        to = cuts::copyRun(to, t, i, special); // room: what is written never outgrows what is read
        i = special;
        if (i == t.size()) break;
        if (t[i] == '@' && i + 1 < t.size() && t[i + 1] == '?') {
            *to++ = kPara[0];
            i += 2;
        } else if (t[i] == 'D' && t.compare(i, 4, "DI E") == 0) {
            to = std::copy(kEuroLabel.begin(), kEuroLabel.end(), to);
            i += 4;
        } else {
            *to++ = t[i++];
        }
    }
    marked.resize(static_cast<size_t>(to - marked.data()));
    std::array<std::string_view, 3> parts{};
    size_t count = 0;
    for (size_t pos = 0;;) {
        size_t hit = marked.find(kPara[0], pos);
        if (count < parts.size())
            parts[count] = std::string_view(marked).substr(pos, hit == std::string::npos ? hit : hit - pos);
        ++count;
        if (hit == std::string::npos) break;
        pos = hit + 1;
    }
    out.assign(parts[0]);
    if (out.starts_with("IMPORTO EFFETTO INSOLUTO")) {
        std::string_view d = cuts::right(parts[0], 8);
        if (cuts::leadingDigits(cuts::left(d, 2)) > 12) {
            out = "IMPORTO EFFETTO INSOLUTO   SCAD. ";
            out += cuts::mid(d, 6, 2);
            out += '.';
            out += cuts::mid(d, 3, 2);
            out += '.';
            out += cuts::left(d, 2);
        }
    }
    std::string_view second = count > 1 ? cuts::mid(parts[1], 2) : std::string_view{};
    std::string_view third;
    if (count > 2) {
        third = cuts::mid(parts[2], 2);
        if (third.size() >= 2 && third.substr(third.size() - 2) == " E") third.remove_suffix(2);
    }
    Columns put(out, Columns::room({second, third}));
    put.add(second, 65);
    put.add(third, 80);
}

std::string doBOL2(std::string_view line) {
    std::string out;
    doBOL2(out, line);
    return out;
}

void doBOL2(std::string& out, std::string_view line) {
    const FirstFields f = firstFields(cuts::mid(cuts::trim(line), 4));
    std::string& joined = perThread<std::string, struct JoinedSite>();
    joined.assign("@?XX");
    joined += f.first;
    joined += "@?XX";
    joined += kEuroLabel;
    joined += "@?XX";
    joined += cuts::mid(f.second, 2);
    doBOL3(out, joined);
}

} // namespace tuk
