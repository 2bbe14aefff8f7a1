/*
 * Builds the DIFFIDE tree from the model's rows in two passes and counts it. The first pass opens
 * a root node at each document start, with its header rows as children, and adds a marker at each
 * page start. For rows split by "§" it parses the due date to set the document's image to Held or
 * Ready; a document left without invoice rows gets NoInvoice. The second pass unticks the rows of
 * held documents and ticks every other node.
 */
#include "diffide_tree.h"

#include "common/text.h"
#include "spool/cuts.h"
#include "spool/list_ops.h"

#include <array>
#include <cstring>

namespace tuk {

namespace {

constexpr char kPara = '\xA7'; // "§"

// Rows past the end read as empty, so a header cut off by the end of the list still builds its
// node.
std::string_view textAt(const Model& m, size_t row) {
    return row < m.rowCount() ? m.rowText(row) : std::string_view{};
}

// At most four characters: digits, with a minus sign in front allowed.
bool readNumber(std::string_view s, int& out) {
    if (s.empty() || s.size() > 4) return false;
    const bool negative = s[0] == '-';
    if (negative && s.size() == 1) return false;
    int v = 0;
    for (size_t i = negative ? 1 : 0; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        // Four digits at most keep v within 9999, so the sum cannot overflow.
        v = v * 10 + (s[i] - '0');
    }
    out = negative ? -v : v;
    return true;
}

// Precondition: month is in 1..12, which parseDueDate checks before it calls this.
int daysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// The first six "§"-separated fields of an invoice row; `count` is the number of fields in the row.
struct InvoiceFields {
    std::array<std::string_view, 6> field;
    size_t count = 0;
};

// Every field is counted but only the first six are kept: "A§B§C" gives count 3 with fields A, B,
// C. A row without "§" gives count 1.
InvoiceFields invoiceFields(std::string_view row) {
    InvoiceFields f;
    size_t pos = 0;
    while (true) {
        size_t hit = row.find(kPara, pos);
        std::string_view part =
            row.substr(pos, hit == std::string_view::npos ? std::string_view::npos : hit - pos);
        if (f.count < f.field.size()) f.field[f.count] = part;
        ++f.count;
        if (hit == std::string_view::npos) return f;
        pos = hit + 1;
    }
}

// Right-aligns text in a field of `width` appended to out: "12,50" in 12 becomes seven blanks,
// then the text. A longer text is kept whole.
void appendPadded(std::string& out, std::string_view text, size_t width) {
    const size_t pad = text.size() < width ? width - text.size() : 0;
    const size_t at = out.size() + pad;
    out.resize(at + text.size(), ' ');
    if (!text.empty()) std::memcpy(out.data() + at, text.data(), text.size());
}

// The seconds since midnight, with three decimals, split at the first comma, with the whole part
// padded to five digits: 3723.5 seconds give "03723,500".
std::string keyStamp(const DateTime& t) {
    double secs = secondsSinceMidnight(t);
    std::string s = formatFixed(secs, 3, Regional{});
    size_t comma = s.find(',');
    std::string whole = s.substr(0, comma);
    if (whole.size() < 5) whole.insert(0, 5 - whole.size(), '0');
    return whole + s.substr(comma);
}

} // namespace

bool parseDueDate(std::string_view text, DateTime& out) {
    text = cuts::trim(text);
    char sep = 0;
    size_t a = std::string_view::npos;
    // The first of '/', '.' and '-' found, in that order, is the separator, and the text must hold
    // it exactly twice.
    for (char c : {'/', '.', '-'})
        if ((a = text.find(c)) != std::string_view::npos) {
            sep = c;
            break;
        }
    if (!sep) return false;
    size_t b = text.find(sep, a + 1);
    if (b == std::string_view::npos || text.find(sep, b + 1) != std::string_view::npos) return false;
    std::string_view parts[3] = {text.substr(0, a), text.substr(a + 1, b - a - 1), text.substr(b + 1)};
    int d = 0, m = 0, y = 0;
    if (!readNumber(parts[0], d) || !readNumber(parts[1], m) || !readNumber(parts[2], y)) return false;
    if (parts[2].size() == 3) return false;
    // Two-digit years below 30 fall in the 2000s: "5/3/24" is 5 March 2024 and "1.2.95" is 1
    // February 1995. A three-digit year is refused.
    if (parts[2].size() <= 2) y += y < 30 ? 2000 : 1900;
    if (m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return false;
    out = DateTime{y, m, d};
    return true;
}

void nodesLoadDI(Model& model, const DateTime& today, const TreeHooks& hooks) {
    model.clearTree();
    const size_t rows = model.rowCount();
    if (rows == 0) return;
    model.setKeyStamp(keyStamp(today));
    if (hooks.range) hooks.range(static_cast<int>(rows));

    uint32_t doc = Model::kNoNode;
    bool docHasInvoice = false;
    // Months counted from year zero, so comparing two months is one subtraction.
    const int thisMonth = today.year * 12 + today.month;
    std::string text; // reused for every node text

    for (size_t i = 1; i <= rows; ++i) {
        if (i % 128 == 0 && hooks.value) hooks.value(static_cast<int>(i));
        const size_t r = i - 1; // 0-based row of index i
        const uint32_t row = static_cast<uint32_t>(r);
        std::string_view s = model.rowText(r);
        // The name is on row r+2 and is preceded by the last six characters of row r+6. Rows r+2
        // to r+5 become children, and with the loop's own step the scan resumes at row r+8.
        if (isDocumentStart(s)) {
            // The previous document closes here, and if no invoice row was seen it is marked
            // NoInvoice.
            if (doc != Model::kNoNode && !docHasInvoice) model.setNodeImage(doc, kImageNoInvoice);
            std::string_view name = textAt(model, r + 2);
            text.assign(cuts::right(textAt(model, r + 6), 6));
            text += ' ';
            text += name;
            doc = model.addNode(Model::kNoNode, row, text, kImageHeld);
            for (size_t k = 2; k <= 5; ++k)
                model.addNode(doc, row, textAt(model, r + k), kImageData);
            i += 7;
            docHasInvoice = false;
        } else if (isPageStart(s)) {
            if (doc != Model::kNoNode) model.addNode(doc, row, " --------------- nuova pagina", kImagePage);
            i += 7;
        } else if (isDocumentEnd(s)) {
            // nothing
        } else if (s.find(kPara) == std::string_view::npos) {
            // Plain rows are skipped outside a document or before its first invoice row. After
            // that row, this row and the next three become padded children.
            if (doc != Model::kNoNode && docHasInvoice) {
                for (size_t k = 0; k < 4; ++k) {
                    text.clear();
                    appendPadded(text, textAt(model, r + k), 60);
                    model.addNode(doc, row, text, kImageData);
                }
                i += 3;
            }
        } else if (doc != Model::kNoNode) {
            // Each invoice row first resets Ready, so the document ends with the image its last
            // invoice row leaves.
            model.setNodeImage(doc, kImageReady);
            InvoiceFields fields = invoiceFields(s);
            DateTime due;
            if (fields.count > 4 && parseDueDate(fields.field[4], due)) {
                // True when the due month is today's month or later: 3/2024 against today in
                // 3/2024 gives 0, which is below 1.
                bool dueLater = thisMonth - (due.year * 12 + due.month) < 1;
                text.clear();
                for (size_t f = 1; f <= 5; ++f)
                    appendPadded(text, f < fields.count ? fields.field[f] : std::string_view{}, 12);
                model.addNode(doc, row, text, dueLater ? kImageHeld : kImageReady);
                if (dueLater) model.setNodeImage(doc, kImageHeld);
            }
            docHasInvoice = true;
        }
    }

    if (hooks.value) hooks.value(static_cast<int>(rows));
    const size_t nodes = model.nodeCount();
    if (hooks.range) hooks.range(static_cast<int>(nodes));
    // A node counts as held when it has children and is still Held, or when it is NoInvoice. Its
    // row is unticked, and every other node is ticked.
    for (size_t n = 0; n < nodes; ++n) {
        if ((n + 1) % 256 == 0 && hooks.value) hooks.value(static_cast<int>(n + 1));
        const TreeNode& node = model.node(n);
        bool held = (node.childCount > 0 && node.image == kImageHeld) || node.image == kImageNoInvoice;
        if (held) {
            if (node.row < model.rowCount()) tickRow(model, node.row, false);
        } else {
            model.setNodeTicked(n, true);
        }
    }
    if (hooks.value) hooks.value(static_cast<int>(nodes));
}

DiffideCount contaDIFFIDE(const Model& model, const TreeHooks& hooks) {
    DiffideCount count;
    const size_t nodes = model.nodeCount();
    if (hooks.range) hooks.range(static_cast<int>(nodes));
    for (size_t n = 0; n < nodes; ++n) {
        if ((n + 1) % 256 == 0 && hooks.value) hooks.value(static_cast<int>(n + 1));
        const TreeNode& node = model.node(n);
        if (node.childCount == 0) continue;
        ++count.documents;
        if (node.image == kImageReady) ++count.ready;
    }
    return count;
}

std::string diffideCountText(const DiffideCount& count, const Regional& regional) {
    return formatGrouped(count.ready, regional) + "/" + formatGrouped(count.documents, regional);
}

} // namespace tuk
