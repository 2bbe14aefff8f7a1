/*
 * Operator actions on a loaded Model: tick spreading between tree nodes and row-list documents, a
 * stepping text search, per-code edit rules with their key filters, and the recipient sort. Node
 * ticks end in tickRow, so a tree change reaches the row list. Editor keys pass through
 * filterEditKey, which chooses a filtraTASTO class from the rule.
 */
#include "list_ops.h"

#include "common/text.h"

#include <algorithm>

namespace tuk {

void tickRow(Model& model, size_t row, bool tick) {
    const size_t rows = model.rowCount();
    if (row >= rows) return;
    model.setRowTicked(row, tick);
    std::string_view own = model.rowText(row);
    // The upward walk starts at row - 1 and ticks the start row before it stops. With rows 3 to 7
    // as one document, ticking row 5 sets rows 4 and 3 here, then rows 6 and 7 below.
    if (!isDocumentStart(own)) {
        for (size_t r = row; r-- > 0;) {
            model.setRowTicked(r, tick);
            if (isDocumentStart(model.rowText(r))) break;
        }
    }
    if (!isDocumentEnd(own)) {
        for (size_t r = row + 1; r < rows; ++r) {
            model.setRowTicked(r, tick);
            if (isDocumentEnd(model.rowText(r))) break;
        }
    }
}

void tickNode(Model& model, size_t node, bool tick) {
    if (node >= model.nodeCount()) return;
    model.setNodeTicked(node, tick);
    spuntaNODI(model, node);
}

void spuntaNODI(Model& model, size_t node) {
    if (node >= model.nodeCount()) return;
    const TreeNode& n = model.node(node);
    const bool tick = n.tick;
    // Children follow their parent, at node + 1 to node + childCount. A leaf passes its state to
    // the parent, and the parent's pass then sets every sibling, so unticking one leaf unticks its
    // whole group.
    if (n.childCount == 0) {
        if (n.parent != Model::kNoNode) {
            model.setNodeTicked(n.parent, tick);
            spuntaNODI(model, n.parent);
        }
    } else {
        for (size_t c = node + 1; c <= node + n.childCount; ++c)
            model.setNodeTicked(c, tick);
    }
    tickRow(model, model.node(node).row, tick);
}

std::optional<size_t> cercaTESTO(const Model& model, SearchIn in, std::string_view needle, int& position,
                                 bool fromStart, int* maximum) {
    if (in == SearchIn::Nothing) return std::nullopt;
    const bool rows = in == SearchIn::Rows;
    if (fromStart) position = 1;
    const size_t count = rows ? model.rowCount() : model.nodeCount();
    if (maximum) *maximum = static_cast<int>(count);
    // With 10 items and position 3, items 4 to 10 are tried (index i - 1). Position 10 becomes 1,
    // so the search restarts at item 2. With fewer than two items the loop never runs and position
    // is not moved.
    size_t p = position <= 0 || static_cast<size_t>(position) >= count ? 1 : static_cast<size_t>(position);
    for (size_t i = p + 1; i <= count; ++i) {
        position = static_cast<int>(i);
        std::string_view text = rows ? model.rowText(i - 1) : model.nodeText(i - 1);
        if (containsNoCase(text, needle)) return i;
    }
    return std::nullopt;
}

EditRule editRuleFor(std::string_view id) {
    struct Entry {
        std::string_view code;
        EditRule rule;
    };
    // Codes are padded with leading spaces to five characters and must match exactly.
    static constexpr Entry table[] = {
        {" data", {kEditDate, 10, 0}},   {" dest", {kEditText, 44, 0}},   {" des2", {kEditText, 44, 0}},
        {"  ind", {kEditText, 44, 0}},   {"  loc", {kEditText, 35, 0}},   {"  cap", {kEditNumber, 5, 0}},
        {" prov", {kEditText, 2, 0}},    {"  cod", {kEditNumber, 6, 0}},  {"  tot", {kEditNumber, 12, 0}},
        {" inte", {kEditNumber, 12, 0}}, {" spes", {kEditNumber, 12, 0}}, {" dati", {kEditLong, 80, 5}},
    };
    for (const Entry& e : table)
        if (e.code == id) return e.rule;
    return {};
}

EditRule editRuleFor(const Model& model, size_t row) {
    if (row >= model.rowCount()) return {};
    return editRuleFor(rowCodeText(model.rowCode(row)));
}

std::string editTip(const EditRule& rule) {
    return "[" + std::to_string(rule.type) + "|" + std::to_string(rule.maxLength) + "|" +
           std::to_string(rule.third) + "]";
}

int filtraTASTO(int key, int cls, std::string_view extra) {
    // Backspace and comma return before any class test, so they pass under every class.
    if (key == 8 || key == 44) return key;
    bool pass;
    switch (cls) {
    case kKeysPrintable:
        pass = key >= 32;
        break;
    case kKeysLetters:
        pass = (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z');
        break;
    case kKeysDigits:
        pass = key >= '0' && key <= '9';
        break;
    default:
        pass = true;
    }
    // Extras are tried only for codes 0 to 255, without regard to case. Under kKeysDigits with
    // ",.", key 46 passes here and 'x' gives 0.
    if (!pass && key >= 0 && key <= 255) {
        char c = static_cast<char>(key);
        pass = findNoCase(extra, std::string_view(&c, 1)) != std::string_view::npos;
    }
    return pass ? key : 0;
}

bool editRowText(Model& model, size_t row, std::string_view text, RecipientRebuild rebuild) {
    // Unchanged text returns false, so rebuild runs only on a real change.
    if (row >= model.rowCount() || model.rowText(row) == text) return false;
    model.setRowText(row, text);
    if (rebuild) rebuild(model, row);
    return true;
}

int filterEditKey(const EditRule& rule, int key) {
    switch (rule.type) {
    case kEditNumber:
        return filtraTASTO(key, kKeysDigits, ",.");
    case kEditDate:
        return filtraTASTO(key, kKeysDigits, "/-");
    case kEditText:
    case kEditLong:
        return filtraTASTO(key, kKeysPrintable, "");
    // Not-editable rules never call filtraTASTO, so even backspace is refused.
    default:
        return 0;
    }
}

void RecipientSort::click(Model& model, int column) {
    // The direction is flipped before the column check, so an invalid column still changes it; the
    // first click sorts descending.
    descending_ = !descending_;
    if (column < 0 || column >= kRecipientColumns) return;
    auto less = [column](const Recipient& a, const Recipient& b) {
        const std::string& x = a.column(column);
        const std::string& y = b.column(column);
        size_t n = std::min(x.size(), y.size());
        for (size_t i = 0; i < n; ++i) {
            unsigned char cx = static_cast<unsigned char>(upperChar(x[i]));
            unsigned char cy = static_cast<unsigned char>(upperChar(y[i]));
            if (cx != cy) return cx < cy;
        }
        return x.size() < y.size();
    };
    std::vector<size_t> order(model.recipients.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const std::vector<Recipient>& rows = model.recipients;
    // Swapping the arguments keeps equal rows not-less in both directions, so stable_sort keeps
    // their order either way.
    if (descending_)
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return less(rows[b], rows[a]); });
    else
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return less(rows[a], rows[b]); });
    model.reorderRecipients(order);
}

} // namespace tuk
