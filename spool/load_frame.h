#pragma once
// The load frame every spool reader runs in: caption, command reset, open dialog, status panels, progress,
// the reader itself, the DIFFIDE tree, the enabling of the kind's commands and, on request, the composer.
// All window effects go through the Context (and its operator); the model is the caller's.

#include "spool/model.h"

#include <functional>
#include <string>

namespace tuk {

class Context;

enum class SpoolKind { PS, SA, DI, NE, PR, SA_ASC, PS_ASC };

// Runs the kind's composer on the freshly loaded model; receives `askPERC` as its `autoDIR`.
using Composer = std::function<void(bool autoDIR)>;

enum class LoadStatus {
    Loaded,     // the model holds the file's documents
    Cancelled,  // no file chosen, or edited rows kept: the model and the window are as they were
    Unreadable, // the file could not be read: the model is empty
    Ended,      // the operator was told and the application asked to end (a table of the wrong width)
};

struct LoadResult {
    LoadStatus status = LoadStatus::Cancelled;
    // For the window, after a load: DIFFIDE shows the tree and hides the row list; every other kind hides
    // the tree and shows the row list when the tab strip is visible. Columns are fitted in both cases.
    bool showTree = false;
    // Documents the reader found. A loaded file without any is told to the operator; its kind's commands
    // stay disabled and nothing is composed or archived.
    int documents = 0;
};

// Kind code ("PS", "SA", "DI", "NE", "PR") and `appMODE` of a kind.
std::string kindCode(SpoolKind kind);
int kindMode(SpoolKind kind);
// The word the window shows for an `appMODE` ("DATI", "SCADENZE" ...); null for a value that is no mode.
const char* modeWord(int mode);

// One load. With several files chosen (DIFFIDE only) the first is loaded.
LoadResult spoolLoad(Context& ctx, Model& model, SpoolKind kind, bool askPERC, bool pdfMAKE,
                     const Composer& compose = {});

inline LoadResult spoolLoadPS(Context& c, Model& m, bool askPERC, bool pdfMAKE, const Composer& k = {}) {
    return spoolLoad(c, m, SpoolKind::PS, askPERC, pdfMAKE, k);
}
inline LoadResult spoolLoadSA(Context& c, Model& m, bool askPERC, bool pdfMAKE, const Composer& k = {}) {
    return spoolLoad(c, m, SpoolKind::SA, askPERC, pdfMAKE, k);
}
inline LoadResult spoolLoadDI(Context& c, Model& m, bool askPERC, bool pdfMAKE, const Composer& k = {}) {
    return spoolLoad(c, m, SpoolKind::DI, askPERC, pdfMAKE, k);
}
inline LoadResult spoolLoadNE(Context& c, Model& m, bool askPERC, bool pdfMAKE, const Composer& k = {}) {
    return spoolLoad(c, m, SpoolKind::NE, askPERC, pdfMAKE, k);
}
inline LoadResult spoolLoadPR(Context& c, Model& m, bool askPERC, bool pdfMAKE, const Composer& k = {}) {
    return spoolLoad(c, m, SpoolKind::PR, askPERC, pdfMAKE, k);
}
inline LoadResult spoolLoadSA_ASC(Context& c, Model& m, bool askPERC, bool pdfMAKE, const Composer& k = {}) {
    return spoolLoad(c, m, SpoolKind::SA_ASC, askPERC, pdfMAKE, k);
}
inline LoadResult spoolLoadPS_ASC(Context& c, Model& m, bool askPERC, bool pdfMAKE, const Composer& k = {}) {
    return spoolLoad(c, m, SpoolKind::PS_ASC, askPERC, pdfMAKE, k);
}

// The blank PREAVVISI notice, named "nuovo" in the program folder. No composition runs. Like a load, it
// replaces edited rows only when the operator agrees.
LoadResult spoolNewPR(Context& ctx, Model& model);

// The DIFFIDE layout texts the reader needs, from the settings (their defaults when not defined).
struct DiffideTexts;
DiffideTexts diffideTexts(const Context& ctx);

} // namespace tuk
