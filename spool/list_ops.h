#pragma once
// What the operator does to a loaded model: ticking documents, finding text, the rules of the cell editor
// and sorting the recipient table. The window calls these; they touch the model only.

#include "spool/model.h"

#include <optional>
#include <string>
#include <string_view>

namespace tuk {

// ---- ticks ----

// The row-list check event: `row` gets `tick` and so does its whole document, up from the row to its
// "* NEW DOC" row and down to its "* END DOC" row (a start row only spreads down, an end row only up).
void tickRow(Model& model, size_t row, bool tick);

// The tree's node-check event: the node gets `tick`, then `spuntaNODI` runs on it.
void tickNode(Model& model, size_t node, bool tick);
// A leaf gives its state to its parent and runs on the parent; a document node gives its state to its
// children; then the node's row and its document in the row list take the node's state.
void spuntaNODI(Model& model, size_t node);

// ---- search ----

// What a search looks through: the rows of the list kinds, the nodes of the tree (DIFFIDE), or nothing.
enum class SearchIn { Nothing, Rows, Nodes };

// `cercaTESTO`: the next row (`SearchIn::Rows`: row text) or node (`SearchIn::Nodes`: node text) whose text
// contains `needle` without regard to case. `position` is the search bar's value, 1-based, kept by the
// caller: the search starts after it (a position of 0 or less, or at or past the last item, counts as 1, so
// item 1 is never examined) and leaves it on the match, or on the last item when nothing matched. `fromStart`
// sets it to 1 first. Returns the 1-based index of the match. `maximum` receives the item count.
std::optional<size_t> cercaTESTO(const Model& model, SearchIn in, std::string_view needle, int& position,
                                 bool fromStart = false, int* maximum = nullptr);

// ---- cell editor ----

enum EditType : int {
    kNotEditable = 0,
    kEditText = 1000,
    kEditNumber = 1001,
    kEditDate = 1002,
    kEditLong = 2001
};

struct EditRule {
    int type = kNotEditable;
    int maxLength = 0;
    int third = 0;
};

// The rule of a row code as the "id" column shows it (" data", "  cap" ...); other codes: not editable.
EditRule editRuleFor(std::string_view rowId);
// The rule of a row; only the text column of an editable row can be edited.
EditRule editRuleFor(const Model& model, size_t row);
// The cancel glyph's tool tip: "[type|maxLength|third]".
std::string editTip(const EditRule& rule);
// Makes the recipient row of the document holding a row again, in the kinds whose recipient table is made
// from the rows.
using RecipientRebuild = void (*)(Model& model, size_t row);
// The editor's confirmation: the row takes `text` when it differs, and `rebuild`, when given, makes the
// document's recipient row again. False: nothing changed.
bool editRowText(Model& model, size_t row, std::string_view text, RecipientRebuild rebuild);

// Key classes of `filtraTASTO`.
enum KeyClass : int { kKeysPrintable = 1001, kKeysLetters = 1002, kKeysDigits = 1003 };
// The key's code when `cls` or `extra` allows it, else 0. Backspace (8) and "," always pass.
// Codes are Windows-1252.
int filtraTASTO(int keyCode, int cls, std::string_view extra);
// The key filter of an editor open under `rule`.
int filterEditKey(const EditRule& rule, int keyCode);

// ---- recipient table sort ----

// The header-click sort: the direction alternates at every click, whatever the column, starting with
// descending. Rows are compared by the column's text without regard to case; equal rows keep their order.
class RecipientSort {
public:
    void click(Model& model, int column);
    bool descending() const { return descending_; }

private:
    bool descending_ = false;
};

} // namespace tuk
