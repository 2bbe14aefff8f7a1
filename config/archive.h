#pragma once
// `faiBACKUP`: moves the loaded spool file into "_archivio" under a timestamped name after a run.

#include "common/problem.h"

#include <vector>

namespace tuk {

class Context;

enum class ArchiveResult {
    NotAsked,      // archiving off, or the notice typed in by hand
    Declined,      // the operator answered No
    Archived,      // copied, verified and the source deleted
    MissingSource, // folder or file gone: reported
    CopyFailed,    // the copy could not be made or verified: reported, source kept
    DeleteFailed,  // good copy, source could not be deleted: reported, both kept
};

// Asks the operator first when `fAskBAK`; what went wrong is added to `problems`.
ArchiveResult faiBACKUP(Context& ctx, std::vector<Problem>& problems);

// The results after which the spool is not where archiving should have put it.
inline bool archiveFailed(ArchiveResult r) {
    return r == ArchiveResult::MissingSource || r == ArchiveResult::CopyFailed ||
           r == ArchiveResult::DeleteFailed;
}

} // namespace tuk
