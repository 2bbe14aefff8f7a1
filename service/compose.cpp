/*
 * Sends a compose request to its kind's row in the kind table, whose composer runs over the model
 * into the request's folder. runFolder takes the kind's output setting unasked when autoDIR is set
 * and that folder exists; otherwise it asks, starting there.
 */
#include "service/compose.h"

#include "config/file_helpers.h"
#include "service/kinds.h"

namespace tuk {

RunResult compose(Context& ctx, const Model& model, const ComposeRequest& request) {
    return kindRow(request.kind).compose(ctx, model, request.folder);
}

std::string runFolder(Context& ctx, SpoolKind kind, bool autoDIR,
                      const std::function<std::string(const std::string& start)>& ask) {
    const std::string setting = kindRow(kind).outputFolder(ctx);
    if (autoDIR && cartellaESISTE(setting)) return setting;
    return ask(setting);
}

} // namespace tuk
