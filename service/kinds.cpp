/*
 * Maps each spool kind to one row of a constant table holding its texts, mode bit, folder and mask
 * settings, reader, printer and composer factory. kindRow, kindOfMode and modeWord find rows by
 * scanning that table in order. The current kinds come first and the legacy ASCII layouts after
 * them, an order the static_assert checks against kCurrentKinds. The readers are wrapped to one
 * signature taking the context, so the DIFFIDE reader can pass its layout texts and regional
 * settings. Composers come from factories: per-document ones are built from the context, per-run
 * ones from the context and the model.
 */
#include "service/kinds.h"

#include "compose/composer_di.h"
#include "compose/composer_ne.h"
#include "compose/composer_pr.h"
#include "compose/composer_ps.h"
#include "compose/composer_sa.h"
#include "config/context.h"
#include "config/work_paths.h"
#include "service/load.h"

namespace tuk {

namespace {

// The readers as the table calls them: the DIFFIDE reader takes its layout texts from the settings.
ReadResult readerPS(const Context&, std::string_view bytes, Model& model, const LineTick& tick) {
    return readPS(bytes, model, tick);
}
ReadResult readerSA(const Context&, std::string_view bytes, Model& model, const LineTick& tick) {
    return readSA(bytes, model, tick);
}
ReadResult readerDI(const Context& ctx, std::string_view bytes, Model& model, const LineTick& tick) {
    return readDI(bytes, diffideTexts(ctx), model, tick, ctx.regional);
}
ReadResult readerNE(const Context&, std::string_view bytes, Model& model, const LineTick& tick) {
    return readNE(bytes, model, tick);
}
ReadResult readerPR(const Context&, std::string_view bytes, Model& model, const LineTick& tick) {
    return readPR(bytes, model, tick);
}
ReadResult readerSA_ASC(const Context&, std::string_view bytes, Model& model, const LineTick& tick) {
    return readSA_ASC(bytes, model, tick);
}
ReadResult readerPS_ASC(const Context&, std::string_view bytes, Model& model, const LineTick& tick) {
    return readPS_ASC(bytes, model, tick);
}

template <class C> std::unique_ptr<PerDocumentComposer> perDocument(Context& ctx) {
    return std::make_unique<C>(ctx);
}
template <class C> std::unique_ptr<PerRunComposer> perRun(Context& ctx, const Model& model) {
    return std::make_unique<C>(ctx, model);
}

constexpr const char* kPsTitle = "Scegli il file dello spool dei PROMEMORIA da utilizzare";
constexpr const char* kSaTitle = "Scegli il file dello spool dei SOLLECITI da utilizzare";

// clang-format off
constexpr KindRow kRows[] = {
    {SpoolKind::PS, "PS", "SCADENZE", 1, false, false, true, kPsTitle, nullptr,
     psSRC, psMASK, psDST, readerPS, pdfStampaPS, nullptr, perRun<PromemoriaComposer>, nullptr, "ps"},
    {SpoolKind::SA, "SA", "SOLLECITI", 2, false, false, true, kSaTitle, nullptr,
     saSRC, saMASK, saDST, readerSA, pdfStampaSA, nullptr, perRun<SollecitiComposer>, nullptr, "sa"},
    {SpoolKind::DI, "DI", "DIFFIDE", 4, false, true, false,
     "Scegli il file dello spool delle DIFFIDE da utilizzare", nullptr,
     diSRC, diMASK, diDST, readerDI, pdfStampaDI, perDocument<DiffideComposer>, nullptr, nullptr, "da"},
    {SpoolKind::NE, "NE", "NEGOZIAZIONI", 8, false, false, false,
     "Scegli il file dello spool delle NEGOZIAZIONI da utilizzare", nullptr,
     neSRC, neMASK, neDST, readerNE, pdfStampaNE, perDocument<NegoziazioniComposer>, nullptr, W_rowToAnaNE, "ne"},
    {SpoolKind::PR, "PR", "PREAVVISI", 16, false, false, false,
     "Scegli il file dello spool dei PREAVVISI da utilizzare", nullptr,
     prSRC, prMASK, prDST, readerPR, pdfStampaPR, perDocument<PreavvisiComposer>, nullptr, W_rowToAnaPR, "pr"},
    // The legacy layouts read from their own folders and compose like their current kinds.
    {SpoolKind::SA_ASC, "SA", "SOLLECITI", 2, true, false, true, kSaTitle,
     "Spool ASCII SOLLECITI (SA ASC)|sa*.asc|Tutti i files|*.*|",
     saSRC, saMASK, saDST, readerSA_ASC, pdfStampaSA, nullptr, perRun<SollecitiComposer>, nullptr, "sa"},
    {SpoolKind::PS_ASC, "PS", "SCADENZE", 1, true, false, true, kPsTitle,
     "Spool ASCII PROMEMORIA (PS ASC)|ps*.asc|Tutti i files|*.*|",
     psDST, psMASK, psDST, readerPS_ASC, pdfStampaPS, nullptr, perRun<PromemoriaComposer>, nullptr, "ps"},
};
// clang-format on

} // namespace

// Checks that the row before index kCurrentKinds is current and the row at it is legacy, so the
// legacy rows begin exactly at kCurrentKinds.
static_assert(std::size(kRows) > kCurrentKinds && !kRows[kCurrentKinds - 1].legacy &&
              kRows[kCurrentKinds].legacy);

std::span<const KindRow> kindRows() {
    return kRows;
}

// An unlisted kind falls back to the first row rather than failing.
const KindRow& kindRow(SpoolKind kind) {
    for (const KindRow& row : kRows)
        if (row.kind == kind) return row;
    return kRows[0];
}

// Legacy rows are skipped: SA_ASC shares mode 2 with SA, so mode 2 yields SA.
const KindRow* kindOfMode(int mode) {
    for (const KindRow& row : kRows)
        if (!row.legacy && row.mode == mode) return &row;
    return nullptr;
}

const char* modeWord(int mode) {
    // Mode 0 has its own word; an unknown mode gives nullptr.
    if (mode == 0) return "DATI";
    const KindRow* row = kindOfMode(mode);
    return row ? row->word : nullptr;
}

std::string openFilter(Context& ctx, const KindRow& kind) {
    // A fixed filter, as the legacy rows carry, overrides the kind's mask setting.
    return kind.fixedFilter ? kind.fixedFilter : kind.fileMask(ctx);
}

} // namespace tuk
