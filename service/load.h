#pragma once
// Loading a spool file as one call: the file is chosen (and the operator's edits given up) by the presenter
// before the call. The load resets the loaded state, reads the file with the kind's reader, builds the
// DIFFIDE tree, shows its progress and status panels through the context and, on request, composes. What the
// operator must be told, and what the window shows after the load (mode, caption, commands), come back in the
// result; no dialog opens here.

#include "common/operator.h"
#include "spool/model.h"
#include "spool/readers.h"
#include "spool/spool_kind.h"

#include <functional>
#include <string>
#include <vector>

namespace tuk {

class Context;

enum class LoadStatus {
    Loaded,     // the model holds the file's documents
    Cancelled,  // the presenter's: no file chosen, or edited rows kept; the model is as it was
    Unreadable, // the file could not be read: the model is empty
    Ended,      // a table of the wrong width: the application must end once the notice is shown
};

// A message for the operator, shown by the presenter as a message box.
struct Notice {
    std::string text, title;
    Icon icon = Icon::Information;
};

struct LoadRequest {
    SpoolKind kind = SpoolKind::PS;
    std::string file;       // the spool file's full name; the new notice ignores it
    bool newNotice = false; // the blank PREAVVISI notice "nuovo" in the program folder
    // Composes the loaded documents (the "fai tutto" commands); called only when the file holds documents.
    std::function<void()> compose;
};

struct LoadResult {
    LoadStatus status = LoadStatus::Cancelled;
    // For the window, after a load: DIFFIDE shows the tree and hides the row list; every other kind hides
    // the tree and shows the row list when the tab strip is visible. Columns are fitted in both cases.
    bool showTree = false;
    // Documents the reader found. A loaded file without any is a notice; its kind's commands stay disabled
    // and nothing is composed or archived.
    int documents = 0;
    std::vector<Notice> notices; // in the order they arose
    int mode = 0;         // `appMODE` from the load's start: the requested kind's, even when unreadable
    std::string caption;  // the window's caption from the load's start (see `loadCaption`)
    std::string commands; // the kind code whose commands the load enabled; empty: none
};

LoadResult load(Context& ctx, Model& model, const LoadRequest& request);

// The window's caption while and after `request` loads: the version, and the file's name except for the
// DIFFIDE tree.
std::string loadCaption(const Context& ctx, const LoadRequest& request);
// The `appMODE` of the kind `request` loads (the new notice: PREAVVISI).
int loadMode(const LoadRequest& request);

// The DIFFIDE layout texts the reader needs, from the settings (their defaults when not defined).
DiffideTexts diffideTexts(const Context& ctx);

} // namespace tuk
