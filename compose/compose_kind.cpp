#include "compose_kind.h"

#include "compose/composer_di.h"
#include "compose/composer_ne.h"
#include "compose/composer_pr.h"
#include "compose/composer_ps.h"
#include "compose/composer_sa.h"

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
    return {};
}

} // namespace tuk
