/*
 * Loads a spool file into the model in one call: it clears the previous state, rejects names that
 * are not plain files, and reads the bytes through the kind's reader while a tick updates the
 * progress bar. When the kind shows a tree and rows exist, it then builds the DIFFIDE tree, and it
 * composes on request. Every failed read goes through one lambda that queues the notice, empties
 * the model and returns to idle. Mode, caption, notices, status and the enabled commands all come
 * back in the LoadResult. The blank PREAVVISI notice takes its own path, which builds one document
 * in memory without reading any file.
 */
#include "service/load.h"

#include "common/cp1252.h"
#include "common/fs_name.h"
#include "common/operator.h"
#include "config/context.h"
#include "config/file_helpers.h"
#include "service/kinds.h"
#include "spool/diffide_tree.h"
#include "spool/line_reader.h"
#include "spool/spool_file.h"

namespace tuk {

namespace {

// The panels of a new mode; the window also resets its search position and tab caption.
void notifyMode(Context& ctx, int mode) {
    // The DIFFIDE count panel is blanked for every mode; only a tree load that has rows fills it
    // again after counting.
    ctx.setStatusText(kPanelDiffide, "");
    const char* word = modeWord(mode);
    // `modeWord` gives null for a value that is no mode, and the panel then shows an empty text.
    ctx.setStatusText(kPanelMode, word ? word : "");
}

// A name that exists but is not a plain file (stat does not block on a pipe, opening it would).
bool isOtherThanRegularFile(const std::string& name) {
    // The error_code form reports failure through `ec` instead of throwing. Any error, including a
    // name that does not exist, returns false, so a missing file goes on to the later existence
    // checks.
    std::error_code ec;
    const auto st = std::filesystem::status(fsPath(name), ec);
    return !ec && std::filesystem::exists(st) && !std::filesystem::is_regular_file(st);
}

// One activity-log line per line cut at its length limit (the first few; then how many more).
void logCutLines(Context& ctx, const char* code, const std::string& full, const std::vector<long long>& cut) {
    constexpr size_t kShown = 20;
    const std::string head = std::string("    spoolLoad") + code + ": riga ";
    for (size_t i = 0; i < cut.size() && i < kShown; ++i)
        ctx.logWRITE(head + std::to_string(cut[i]) + " tagliata a " + std::to_string(kMaxLineBytes) +
                     " caratteri [" + full + "]");
    if (cut.size() > kShown)
        ctx.logWRITE(std::string("    spoolLoad") + code + ": altre " + std::to_string(cut.size() - kShown) +
                     " righe tagliate [" + full + "]");
}

// The state of a load that has begun: nothing loaded yet, the new file's kind and caption.
void beginLoad(Context& ctx, Model& model, const LoadRequest& request, LoadResult& result) {
    // Rows, tree and source labels are cleared first, so a load that fails shows nothing of the
    // file loaded before.
    model.clearRows();
    model.clearTree();
    ctx.lblSrcPATH.clear();
    ctx.lblSrcFILE.clear();
    // Mode and caption are set before anything is read, so the result carries the requested kind's
    // values even when the file turns out unreadable.
    result.mode = loadMode(request);
    result.caption = loadCaption(ctx, request);
}

// A file in which the reader found no document: an empty file, or one of another kind.
void reportNoDocument(Context& ctx, const std::string& full, LoadResult& result) {
    ctx.setStatusText(kPanelActivity, "nessun documento");
    ctx.logWRITE("    spoolLOAD: nessun documento in [" + full + "]");
    ctx.op.showPhase(Phase::Idle);
    result.notices.push_back({"Nessun documento trovato nel file:\r\n\r\n[" + full + "]",
                              "Spool senza documenti", Icon::Exclamation});
}

// Defined in the second anonymous namespace after `load`; this declaration lets `load` hand the
// new notice over to it.
LoadResult loadNewNotice(Context& ctx, Model& model, const LoadRequest& request);

} // namespace

DiffideTexts diffideTexts(const Context& ctx) {
    DiffideTexts t;
    // A key the settings do not define leaves that field at its default from `DiffideTexts`.
    auto take = [&](const char* key, std::string& into) {
        if (ctx.diffide.has(key)) into = ctx.diffide.text(key);
    };
    take("indB01", t.indB01);
    take("txtC01", t.txtC01);
    take("txtD01", t.txtD01);
    take("txtF01", t.txtF01);
    return t;
}

std::string loadCaption(const Context& ctx, const LoadRequest& request) {
    // The new notice shows "base [nuovo]", the tree kind shows just the base caption, and any
    // other kind shows its file name, e.g. "base [SPOOL.TXT]".
    if (request.newNotice) return ctx.baseCaption() + " [nuovo]";
    if (kindRow(request.kind).showsTree) return ctx.baseCaption();
    return ctx.baseCaption() + " [" + soloFILE(request.file) + "]";
}

int loadMode(const LoadRequest& request) {
    // The new notice always takes PR's mode, whatever `request.kind` holds.
    return kindRow(request.newNotice ? SpoolKind::PR : request.kind).mode;
}

LoadResult load(Context& ctx, Model& model, const LoadRequest& request) {
    // The new notice returns before any file check; `request.file` is not used on that path.
    if (request.newNotice) return loadNewNotice(ctx, model, request);
    const KindRow& k = kindRow(request.kind);
    const bool tree = k.showsTree;
    LoadResult result;

    beginLoad(ctx, model, request, result);
    const std::string& full = request.file;
    const std::string file = soloFILE(full);
    ctx.lblSrcPATH = soloPERCORSO(full);
    ctx.lblSrcFILE = file;
    notifyMode(ctx, k.mode);

    ctx.setStatusText(kPanelActivity, "caricamento spool");
    ctx.logWRITE(std::string("    spoolLoad") + k.code + ": carico da [" + full + "]");
    for (int panel : {kPanelDocuments, kPanelRows, kPanelRunDocuments})
        ctx.setStatusText(panel, "");

    // An empty reason queues no notice. The lambda returns the result by value, so each caller
    // writes `return unreadable(...)`, leaving the model empty and the status Unreadable.
    auto unreadable = [&](const std::string& why) {
        if (!why.empty())
            result.notices.push_back({why + "\r\n\r\n[" + full + "]", "Errore di lettura", Icon::Error});
        model.clear();
        ctx.setStatusText(kPanelActivity, "");
        ctx.op.showPhase(Phase::Idle);
        result.status = LoadStatus::Unreadable;
        return result;
    };
    const std::string notData =
        W("Il file scelto non è un file di dati (una cartella, una pipe o un dispositivo):");
    const std::string changed = W("Il file è cambiato durante la lettura (riscritto dall'host?); riprovare:");
    // This is checked before the file is opened, because opening a pipe would block while stat
    // does not.
    if (isOtherThanRegularFile(full)) return unreadable(notData);
    // A missing file is not an early exit here: the notice is queued, `open` then reports Missing,
    // and the empty reason passed there avoids a second notice for the same file.
    if (!fileESISTE(full))
        result.notices.push_back({"NumeroRighe: [" + full + "]", "Il file non esiste", Icon::Error});
    // The progress range runs from 0 to the file's line count, and the reader's tick advances it
    // line by line.
    ctx.setProgress(0, contaRIGHE(full), 0);
    ctx.op.showPhase(Phase::Working);
    model.clear();

    SpoolFile spool;
    switch (spool.open(full)) {
    case SpoolRead::Ok:
        break;
    case SpoolRead::Missing:
        return unreadable(fileESISTE(full) ? "Impossibile leggere il file:" : "");
    case SpoolRead::NotRegular:
        return unreadable(notData);
    case SpoolRead::Failed:
        return unreadable("Impossibile leggere il file:");
    case SpoolRead::Changed:
        return unreadable(changed);
    }

    // The reader calls this with the lines read so far and the documents found so far.
    LineTick tick = [&ctx](int lines, int documents) {
        ctx.setProgressValue(lines);
        ctx.setStatusText(kPanelDocuments, formatGrouped(documents, ctx.regional));
    };
    ReadResult read = k.read(ctx, spool.bytes(), model, tick);
    // The file is checked again after the read. Any state other than Ok is treated as the file
    // having changed, and `unreadable` discards whatever rows the reader put into the model.
    const SpoolRead after = spool.finish();
    spool.close();
    if (after != SpoolRead::Ok) return unreadable(changed);
    logCutLines(ctx, k.code, full, read.cutLines);
    // A table of the wrong width ends with status Ended and returns before the model is cleared;
    // the presenter must end the application once the notice is shown.
    if (read.columnError) {
        result.notices.push_back({"Numero di colonne della tabella errato!", "doCOL1", Icon::Error});
        ctx.op.showPhase(Phase::Idle);
        result.status = LoadStatus::Ended;
        return result;
    }

    ctx.setStatusText(kPanelActivity, "spool caricato");
    ctx.setStatusText(kPanelDocuments, formatGrouped(read.documents, ctx.regional));
    ctx.setStatusText(kPanelRows, formatGrouped(static_cast<long long>(model.rowCount()), ctx.regional));
    ctx.setProgressValue(ctx.progressMax());
    // The status is Loaded even with zero documents, but `commands` then stays empty and `compose`
    // is never called, so the kind's commands stay disabled.
    result.status = LoadStatus::Loaded;
    result.documents = read.documents;
    if (read.documents == 0) {
        reportNoDocument(ctx, full, result);
        return result;
    }

    // The tree is built only when rows exist. The hooks let the tree code set its own progress
    // range, then advance it.
    if (tree) {
        TreeHooks hooks;
        hooks.range = [&ctx](int maximum) { ctx.setProgress(0, maximum, 0); };
        hooks.value = [&ctx](int value) { ctx.setProgressValue(value); };
        if (model.rowCount() > 0) {
            ctx.op.showPhase(Phase::Working);
            nodesLoadDI(model, ctx.clock.now(), hooks);
            ctx.setStatusText(kPanelDiffide, diffideCountText(contaDIFFIDE(model, hooks), ctx.regional));
        }
    }
    // Reached only when the file holds documents, after the tree is built, so the composer sees
    // the complete model.
    if (request.compose) request.compose();

    ctx.op.showPhase(Phase::Idle);
    result.showTree = tree;
    result.commands = k.code;
    return result;
}

namespace {

// No file is read on this path: `newPR` fills the model with one blank document dated now. The log
// still names the program folder plus "nuovo". The documents panel is fixed at "1", and `showTree`
// keeps its false default.
LoadResult loadNewNotice(Context& ctx, Model& model, const LoadRequest& request) {
    LoadResult result;
    beginLoad(ctx, model, request, result);
    const std::string folder = ctx.appPATH;
    const std::string name = "nuovo";
    ctx.lblSrcPATH = folder;
    ctx.lblSrcFILE = name;
    notifyMode(ctx, result.mode);

    ctx.setStatusText(kPanelActivity, "creazione spool");
    ctx.logWRITE("    spoolLoadPR: carico da [" + folder + name + "]");
    for (int panel : {kPanelDocuments, kPanelRows, kPanelRunDocuments})
        ctx.setStatusText(panel, "");

    ctx.op.showPhase(Phase::Working);
    model.clear();
    newPR(ctx.clock.now(), model);

    ctx.setStatusText(kPanelActivity, "spool caricato");
    ctx.setStatusText(kPanelDocuments, "1");
    ctx.setStatusText(kPanelRows, formatGrouped(static_cast<long long>(model.rowCount()), ctx.regional));
    ctx.setProgressValue(ctx.progressMax());
    if (request.compose) request.compose();
    ctx.op.showPhase(Phase::Idle);

    result.status = LoadStatus::Loaded;
    result.documents = 1;
    result.commands = "PR";
    return result;
}

} // namespace

} // namespace tuk
