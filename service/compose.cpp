#include "service/compose.h"

#include "service/kinds.h"

namespace tuk {

RunResult compose(Context& ctx, const Model& model, const ComposeRequest& request) {
    return kindRow(request.kind).compose(ctx, model, request.autoDIR);
}

} // namespace tuk
