#pragma once
// The composer of each spool kind; the legacy layouts compose like their current kinds.

#include "compose/run_frame.h"
#include "spool/load_frame.h"

namespace tuk {

RunResult composeKind(Context& ctx, const Model& model, SpoolKind kind, bool autoDIR);

// The output-folder setting of a kind's composer (diDST ... psDST).
std::string& outputFolderSetting(Context& ctx, SpoolKind kind);

} // namespace tuk
