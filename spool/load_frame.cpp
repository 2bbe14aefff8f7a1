/*
 * Loads a chosen spool file into the Model and keeps the window in step through the Context.
 * spoolLoad picks the file first, asks before dropping edited rows, then resets captions, labels
 * and commands. It opens a SpoolFile, runs the kind's reader over its bytes with a progress
 * callback, and checks with finish that the file did not change during the read. It then logs cut
 * lines, reports counts, builds the DIFFIDE tree when needed, shows the kind's commands and
 * composes on request. spoolNewPR fills the same frame with a blank PREAVVISI notice instead of a
 * file.
 */
#include "load_frame.h"

#include "common/cp1252.h"
#include "common/fs_name.h"
#include "common/operator.h"
#include "config/context.h"
#include "config/file_helpers.h"
#include "config/work_paths.h"
#include "spool/diffide_tree.h"
#include "spool/line_reader.h"
#include "spool/readers.h"
#include "spool/spool_file.h"

namespace tuk {

namespace {

// Fixed data of a kind: its code, its appMODE bit (1, 2, 4, 8 or 16), the dialog title and, for
// the ASCII kinds only, a dialog filter used instead of the configured mask.
struct KindInfo {
    const char* code;
    int mode;
    const char* title;
    const char* fixedFilter; // legacy readers: not a work path
};

KindInfo info(SpoolKind kind) {
    static const char* const psTitle = "Scegli il file dello spool dei PROMEMORIA da utilizzare";
    static const char* const saTitle = "Scegli il file dello spool dei SOLLECITI da utilizzare";
    switch (kind) {
    case SpoolKind::PS:
        return {"PS", 1, psTitle, nullptr};
    case SpoolKind::SA:
        return {"SA", 2, saTitle, nullptr};
    case SpoolKind::DI:
        return {"DI", 4, "Scegli il file dello spool delle DIFFIDE da utilizzare", nullptr};
    case SpoolKind::NE:
        return {"NE", 8, "Scegli il file dello spool delle NEGOZIAZIONI da utilizzare", nullptr};
    case SpoolKind::PR:
        return {"PR", 16, "Scegli il file dello spool dei PREAVVISI da utilizzare", nullptr};
    // The ASCII kinds reuse the code and mode of SA and PS; they differ only in the filter and,
    // for PS_ASC, the folder.
    case SpoolKind::SA_ASC:
        return {"SA", 2, saTitle, "Spool ASCII SOLLECITI (SA ASC)|sa*.asc|Tutti i files|*.*|"};
    case SpoolKind::PS_ASC:
        return {"PS", 1, psTitle, "Spool ASCII PROMEMORIA (PS ASC)|ps*.asc|Tutti i files|*.*|"};
    }
    return {"", 0, "", nullptr};
}

// Returns a reference into the Context, handed straight to fileAPRE. PS_ASC starts from psDST
// rather than psSRC, and PR falls through to prSRC.
std::string& sourceFolder(Context& ctx, SpoolKind kind) {
    switch (kind) {
    case SpoolKind::PS:
        return psSRC(ctx);
    case SpoolKind::PS_ASC:
        return psDST(ctx);
    case SpoolKind::SA:
    case SpoolKind::SA_ASC:
        return saSRC(ctx);
    case SpoolKind::DI:
        return diSRC(ctx);
    case SpoolKind::NE:
        return neSRC(ctx);
    case SpoolKind::PR:
        break;
    }
    return prSRC(ctx);
}

std::string filter(Context& ctx, SpoolKind kind) {
    // The ASCII kinds return here, so the switch sees only configured masks; its default serves
    // PR.
    if (const char* fixed = info(kind).fixedFilter) return fixed;
    switch (kind) {
    case SpoolKind::PS:
        return psMASK(ctx);
    case SpoolKind::SA:
        return saMASK(ctx);
    case SpoolKind::DI:
        return diMASK(ctx);
    case SpoolKind::NE:
        return neMASK(ctx);
    default:
        return prMASK(ctx);
    }
}

// The mode notice as far as the core keeps it; the window resets its search position and tab caption.
void notifyMode(Context& ctx, int mode) {
    ctx.setMode(mode);
    // Panel 8 holds the DIFFIDE count and is emptied for every kind. Panel 7 gets the mode word,
    // or stays empty for a value modeWord does not know.
    ctx.setStatusText(8, "");
    const char* word = modeWord(mode);
    ctx.setStatusText(7, word ? word : "");
}

// A name that exists but is not a plain file (stat does not block on a pipe, opening it would).
bool isOtherThanRegularFile(const std::string& name) {
    std::error_code ec;
    const auto st = std::filesystem::status(fsPath(name), ec);
    // A status error or a missing name gives false, which leaves missing files to the Missing case
    // of spool.open.
    return !ec && std::filesystem::exists(st) && !std::filesystem::is_regular_file(st);
}

// One activity-log line per line cut at its length limit (the first few; then how many more).
void logCutLines(Context& ctx, const char* code, const std::string& full, const std::vector<long long>& cut) {
    // With 25 cut lines, 20 get their own entry and one more entry says "altre 5".
    constexpr size_t kShown = 20;
    const std::string head = std::string("    spoolLoad") + code + ": riga ";
    for (size_t i = 0; i < cut.size() && i < kShown; ++i)
        ctx.logWRITE(head + std::to_string(cut[i]) + " tagliata a " + std::to_string(kMaxLineBytes) +
                     " caratteri [" + full + "]");
    if (cut.size() > kShown)
        ctx.logWRITE(std::string("    spoolLoad") + code + ": altre " + std::to_string(cut.size() - kShown) +
                     " righe tagliate [" + full + "]");
}

// Clears the previous spool's caption, rows, tree, commands and source labels. It runs only after
// mayReplace has agreed, so a cancelled load never reaches it.
void resetCommands(Context& ctx, Model& model) {
    ctx.setCaption(ctx.baseCaption());
    model.clearRows();
    model.clearTree();
    ctx.op.showCommands("");
    ctx.lblSrcPATH.clear();
    ctx.lblSrcFILE.clear();
}

// Rows the operator has edited are replaced only when the operator agrees.
bool mayReplace(Context& ctx, const Model& model) {
    // An unedited model is replaced without a question, and the question's default answer is No.
    return !model.edited() ||
           ctx.op.message("Le modifiche andranno perse. Continuare?", "Modifiche non salvate", Icon::Question,
                          Buttons::YesNoDefaultNo) == Answer::Yes;
}

ReadResult runReader(SpoolKind kind, const Context& ctx, std::string_view bytes, Model& model,
                     const LineTick& tick) {
    switch (kind) {
    case SpoolKind::PS:
        return readPS(bytes, model, tick);
    case SpoolKind::SA:
        return readSA(bytes, model, tick);
    case SpoolKind::DI:
        // Only the DIFFIDE reader takes the layout texts and the regional settings.
        return readDI(bytes, diffideTexts(ctx), model, tick, ctx.regional);
    case SpoolKind::NE:
        return readNE(bytes, model, tick);
    case SpoolKind::PR:
        return readPR(bytes, model, tick);
    case SpoolKind::SA_ASC:
        return readSA_ASC(bytes, model, tick);
    case SpoolKind::PS_ASC:
        return readPS_ASC(bytes, model, tick);
    }
    return {};
}

// A file in which the reader found no document: an empty file, or one of another kind.
void reportNoDocument(Context& ctx, const std::string& full) {
    ctx.setStatusText(1, "nessun documento");
    ctx.logWRITE("    spoolLOAD: nessun documento in [" + full + "]");
    // The busy indicator goes off before the modal message appears.
    ctx.op.showBusy(false);
    ctx.op.message("Nessun documento trovato nel file:\r\n\r\n[" + full + "]", "Spool senza documenti",
                   Icon::Exclamation);
}

} // namespace

// No kind in info uses mode 0, yet it still has a word.
const char* modeWord(int mode) {
    switch (mode) {
    case 0:
        return "DATI";
    case 1:
        return "SCADENZE";
    case 2:
        return "SOLLECITI";
    case 4:
        return "DIFFIDE";
    case 8:
        return "NEGOZIAZIONI";
    case 16:
        return "PREAVVISI";
    default:
        return nullptr;
    }
}

std::string kindCode(SpoolKind kind) {
    return info(kind).code;
}

int kindMode(SpoolKind kind) {
    return info(kind).mode;
}

DiffideTexts diffideTexts(const Context& ctx) {
    DiffideTexts t;
    auto take = [&](const char* key, std::string& into) {
        // Only keys the settings define overwrite the DiffideTexts defaults.
        if (ctx.diffide.has(key)) into = ctx.diffide.text(key);
    };
    take("indB01", t.indB01);
    take("txtC01", t.txtC01);
    take("txtD01", t.txtD01);
    take("txtF01", t.txtF01);
    return t;
}

LoadResult spoolLoad(Context& ctx, Model& model, SpoolKind kind, bool askPERC, bool pdfMAKE,
                     const Composer& compose) {
    const KindInfo k = info(kind);
    const bool diffide = kind == SpoolKind::DI;
    LoadResult result;

    // The file is chosen before anything is cleared: a cancelled dialog leaves the loaded spool as it was.
    ctx.logWRITE("    spoolLOAD: sceglie un file (CommonDialog)");
    std::vector<std::string> chosen =
        fileAPRE(ctx, filter(ctx, kind), "", k.title, sourceFolder(ctx, kind), diffide);
    // Either exit returns the default result, status Cancelled, with the model and window
    // untouched.
    if (chosen.empty() || !mayReplace(ctx, model)) return result;
    resetCommands(ctx, model);

    const std::string full = chosen.front();
    const std::string file = soloFILE(full);
    ctx.lblSrcPATH = soloPERCORSO(full);
    ctx.lblSrcFILE = file;
    notifyMode(ctx, k.mode);
    // DIFFIDE keeps the bare caption set by resetCommands.
    if (!diffide) ctx.setCaption(ctx.baseCaption() + " [" + file + "]");

    ctx.setStatusTag(2, file);
    ctx.setStatusText(1, "caricamento spool");
    ctx.setStatusTag(1, full);
    ctx.logWRITE(std::string("    spoolLoad") + k.code + ": carico da [" + full + "]");
    for (int panel : {2, 3, 4})
        ctx.setStatusText(panel, "");

    // Shared exit for read failures. An empty reason skips the message box, so a file gone since
    // the dialog fails silently, while one that exists but cannot be read gets a message. The
    // model is emptied and the result becomes Unreadable.
    auto unreadable = [&](const std::string& why) {
        if (!why.empty()) ctx.op.message(why + "\r\n\r\n[" + full + "]", "Errore di lettura", Icon::Error);
        model.clear();
        ctx.setStatusText(1, "");
        ctx.op.showBusy(false);
        result.status = LoadStatus::Unreadable;
        return result;
    };
    // Checked before contaRIGHE or spool.open touch the name, since opening a pipe would block.
    if (isOtherThanRegularFile(full)) {
        return unreadable(
            W("Il file scelto non è un file di dati (una cartella, una pipe o un dispositivo):"));
    }
    // contaRIGHE sets the progress maximum, and the tick's lines value moves within it.
    ctx.setProgress(0, contaRIGHE(full, ctx.op), 0);
    ctx.op.showBusy(true);
    model.clear();

    SpoolFile spool;
    switch (spool.open(full)) {
    case SpoolRead::Ok:
        break;
    case SpoolRead::Missing:
        return unreadable(fileESISTE(full) ? "Impossibile leggere il file:" : "");
    case SpoolRead::NotRegular:
        return unreadable(
            W("Il file scelto non è un file di dati (una cartella, una pipe o un dispositivo):"));
    case SpoolRead::Failed:
        return unreadable("Impossibile leggere il file:");
    case SpoolRead::Changed:
        return unreadable(W("Il file è cambiato durante la lettura (riscritto dall'host?); riprovare:"));
    }

    LineTick tick = [&ctx](int lines, int documents) {
        ctx.setProgressValue(lines);
        ctx.setStatusText(2, formatGrouped(documents, ctx.regional));
    };
    ReadResult read = runReader(kind, ctx, spool.bytes(), model, tick);
    // finish is checked after the reader, so a file rewritten during the read discards even a
    // complete model.
    const SpoolRead after = spool.finish();
    spool.close();
    if (after != SpoolRead::Ok)
        return unreadable(W("Il file è cambiato durante la lettura (riscritto dall'host?); riprovare:"));
    // Cut lines are logged even when the load then ends on a column error.
    logCutLines(ctx, k.code, full, read.cutLines);
    if (read.columnError) {
        ctx.op.message("Numero di colonne della tabella errato!", "doCOL1", Icon::Error);
        ctx.op.showBusy(false);
        // A table of the wrong width ends the application instead of returning to the operator.
        ctx.op.endApplication();
        result.status = LoadStatus::Ended;
        return result;
    }

    ctx.setStatusText(1, "spool caricato");
    ctx.setStatusText(2, formatGrouped(read.documents, ctx.regional));
    ctx.setStatusText(3, formatGrouped(static_cast<long long>(model.rowCount()), ctx.regional));
    ctx.setProgressValue(ctx.progressMax());
    // Loaded is set before the zero check, so a file without documents still returns Loaded, with
    // documents 0 and no commands or composition.
    result.status = LoadStatus::Loaded;
    result.documents = read.documents;
    if (read.documents == 0) {
        reportNoDocument(ctx, full);
        return result;
    }

    if (diffide) {
        TreeHooks hooks;
        hooks.range = [&ctx](int maximum) { ctx.setProgress(0, maximum, 0); };
        hooks.value = [&ctx](int value) { ctx.setProgressValue(value); };
        hooks.drain = [&ctx] { ctx.op.drainEvents(); };
        // The tree and its count need rows; the composer and commands below do not.
        if (model.rowCount() > 0) {
            ctx.op.showBusy(true);
            nodesLoadDI(model, ctx.clock.now(), hooks);
            ctx.setStatusText(8, diffideCountText(contaDIFFIDE(model, hooks), ctx.regional));
        }
        // DIFFIDE composes before its commands are shown, the other kinds after.
        if (pdfMAKE && compose) compose(askPERC);
        ctx.op.showCommands(k.code);
    } else {
        ctx.op.showCommands(k.code);
        if (pdfMAKE && compose) compose(askPERC);
    }

    ctx.op.showBusy(false);
    result.showTree = diffide;
    return result;
}

LoadResult spoolNewPR(Context& ctx, Model& model) {
    // A refusal returns the default result, status Cancelled.
    if (!mayReplace(ctx, model)) return {};
    resetCommands(ctx, model);
    const std::string folder = ctx.appPATH;
    const std::string name = "nuovo";
    ctx.lblSrcPATH = folder;
    ctx.lblSrcFILE = name;
    notifyMode(ctx, 16);
    ctx.setCaption(ctx.baseCaption() + " [" + name + "]");

    ctx.setStatusTag(2, name);
    ctx.setStatusText(1, "creazione spool");
    ctx.setStatusTag(1, folder + name);
    ctx.logWRITE("    spoolLoadPR: carico da [" + folder + name + "]");
    for (int panel : {2, 3, 4})
        ctx.setStatusText(panel, "");

    ctx.op.showBusy(true);
    model.clear();
    // newPR fills the emptied model from the current time; the counts below are fixed at one
    // document.
    newPR(ctx.clock.now(), model);

    ctx.setStatusText(1, "spool caricato");
    ctx.setStatusText(2, "1");
    ctx.setStatusText(3, formatGrouped(static_cast<long long>(model.rowCount()), ctx.regional));
    ctx.setProgressValue(ctx.progressMax());
    ctx.op.showCommands("PR");
    ctx.op.showBusy(false);

    LoadResult result;
    result.status = LoadStatus::Loaded;
    result.documents = 1;
    return result;
}

} // namespace tuk
