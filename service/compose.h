#pragma once
// Composing the loaded documents as one call: the letters of the request's kind, by its composer.

#include "compose/run_frame.h"
#include "spool/spool_kind.h"

namespace tuk {

class Context;
class Model;

struct ComposeRequest {
    SpoolKind kind = SpoolKind::PS;
    // The kind's output folder is taken without asking when it exists; otherwise, or when false, the
    // operator chooses one.
    bool autoDIR = true;
};

RunResult compose(Context& ctx, const Model& model, const ComposeRequest& request);

} // namespace tuk
