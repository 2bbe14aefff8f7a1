#pragma once
// The one table of the spool kinds: what the program knows of each kind, from its open dialog to its
// composer. Adding a kind means adding a row here, its reader and its composer.

#include "compose/run_frame.h"
#include "spool/readers.h"
#include "spool/spool_kind.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace tuk {

class Context;
class Model;

struct KindRow {
    SpoolKind kind;
    const char* code;        // "PS" ... "PR": file names, the commands of the window, the activity log
    const char* word;        // the mode's word in status panel 7 and on the first tab
    int mode;                // `appMODE`: 1, 2, 4, 8, 16
    bool legacy;             // the legacy ASCII layout of its current kind
    bool showsTree;          // DIFFIDE: the documents show as a tree instead of a list of rows
    bool perRun;             // one PDF for the whole run instead of one per document
    const char* openTitle;   // the open dialog's title
    const char* fixedFilter; // legacy layouts: the open dialog's filter, not a work path
    // The work paths: the folder the spool files come from, their filter, the folder the letters go to.
    std::string& (*sourceFolder)(Context&);
    std::string& (*fileMask)(Context&);
    std::string& (*outputFolder)(Context&);
    ReadResult (*read)(const Context&, std::string_view bytes, Model&, const LineTick&);
    RunResult (*compose)(Context&, const Model&, const std::string& folder);
    // The kind's composer for a single letter (the preview): per document or per run, the other null.
    std::unique_ptr<PerDocumentComposer> (*documentComposer)(Context&);
    std::unique_ptr<PerRunComposer> (*runComposer)(Context&, const Model&);
    // Rebuilds the recipient row of an edited document row; null where the rows carry no recipient.
    void (*rebuildRecipient)(Model&, size_t row);
    // The prefix of the window's commands for the kind: "psLOAD", "psEXPORT", "psRUN" ...
    const char* commandPrefix;
};

// The current kinds first, in the order of the window's menus and toolbar, then the legacy layouts.
std::span<const KindRow> kindRows();
inline constexpr int kCurrentKinds = 5;
const KindRow& kindRow(SpoolKind kind);
// The current kind of an `appMODE`; null for a value that is no kind (0: nothing loaded).
const KindRow* kindOfMode(int mode);
// The word the window shows for an `appMODE` ("DATI" when nothing is loaded); null for a value that is no
// mode.
const char* modeWord(int mode);

// The filter of the kind's open dialog: its fixed one or its work path.
std::string openFilter(Context& ctx, const KindRow& kind);

} // namespace tuk
