#pragma once
// Composing the loaded documents as one call: the letters of the request's kind, by its composer, into the
// folder the presenter chose.

#include "compose/run_frame.h"
#include "spool/spool_kind.h"

#include <functional>
#include <string>

namespace tuk {

class Context;
class Model;

struct ComposeRequest {
    SpoolKind kind = SpoolKind::PS;
    std::string folder; // the run folder; empty: no folder was chosen, nothing is done
};

RunResult compose(Context& ctx, const Model& model, const ComposeRequest& request);

// The run folder of a command: the kind's output folder when it exists and the command takes it unasked
// (`autoDIR`), else the answer of `ask` (the folder browser, started at the kind's folder); empty when
// cancelled.
std::string runFolder(Context& ctx, SpoolKind kind, bool autoDIR,
                      const std::function<std::string(const std::string& start)>& ask);

} // namespace tuk
