/*
 * Chooses, per spool kind, which composer builds the PDFs and which output-folder setting belongs
 * to it. The ASCII variants of SA and PS are handled exactly like SA and PS.
 */
#include "compose_kind.h"

#include "compose/composer_di.h"
#include "compose/composer_ne.h"
#include "compose/composer_pr.h"
#include "compose/composer_ps.h"
#include "compose/composer_sa.h"
#include "config/work_paths.h"

namespace tuk {

RunResult composeKind(Context& ctx, const Model& model, SpoolKind kind, bool autoDIR) {
    switch (kind) {
    case SpoolKind::DI:
        return pdfStampaDI(ctx, model, autoDIR);
    case SpoolKind::NE:
        return pdfStampaNE(ctx, model, autoDIR);
    case SpoolKind::PR:
        return pdfStampaPR(ctx, model, autoDIR);
    case SpoolKind::SA:
    case SpoolKind::SA_ASC:
        return pdfStampaSA(ctx, model, autoDIR);
    case SpoolKind::PS:
    case SpoolKind::PS_ASC:
        return pdfStampaPS(ctx, model, autoDIR);
    }
    // Reached only for a value that no case names; it gives an empty result.
    return {};
}

std::string& outputFolderSetting(Context& ctx, SpoolKind kind) {
    switch (kind) {
    case SpoolKind::DI:
        return diDST(ctx);
    case SpoolKind::NE:
        return neDST(ctx);
    case SpoolKind::PR:
        return prDST(ctx);
    case SpoolKind::SA:
    case SpoolKind::SA_ASC:
        return saDST(ctx);
    case SpoolKind::PS:
    case SpoolKind::PS_ASC:
        break;
    }
    // The PS kinds break out of the switch to here, as does any value no case names, so every path
    // returns a setting reference.
    return psDST(ctx);
}

} // namespace tuk
