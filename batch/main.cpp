// tuk-spoolbatch: the spool manager without a window.

#include "batch/arguments.h"
#include "batch/batch_operator.h"
#include "batch/password.h"
#include "batch/read_receipts.h"
#include "batch/send_letters.h"
#include "batch/sign_pin.h"
#include "batch/stop_signals.h"
#include "common/cp1252.h"
#include "common/format.h"
#include "common/fs_name.h"
#include "common/platform.h"
#include "common/safe_file.h"
#include "compose/single_document.h"
#include "config/context.h"
#include "config/settings_folder.h"
#include "config/startup_settings.h"
#include "config/work_paths.h"
#include "service/compose.h"
#include "service/kinds.h"
#include "service/load.h"
#include "service/preview.h"
#include "spool/dump.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace tuk;

std::string programFolder(const batch::Arguments& args, const char* argv0) {
    std::error_code ec;
    if (!args.home.empty()) return fromFsPath(fs::absolute(fsPath(args.home), ec));
    std::string folder = platform::executableFolder();
    return folder.empty() ? fromFsPath(fs::absolute(argv0, ec).parent_path()) : folder;
}

void printSettings(const Context& ctx) {
    std::cout << "settings folder: " << batch::terminalText(ctx.settingsPATH) << "\n";
    for (const SettingsGroup* group :
         {&ctx.options, &ctx.paths, &ctx.diffide, &ctx.negoziazioni, &ctx.preavvisi})
        for (const std::string& line : group->describe())
            std::cout << batch::terminalText(line) << "\n";
}

bool parseKind(const batch::Arguments& args, SpoolKind& kind) {
    // The kinds by their code; a legacy layout adds "_ASC".
    for (const KindRow& k : kindRows()) {
        if (args.kind != std::string(k.code) + (k.legacy ? "_ASC" : "")) continue;
        if (args.newNotice && k.kind != SpoolKind::PR) break;
        kind = k.kind;
        return true;
    }
    std::cerr << "tuk-spoolbatch: unknown kind " << args.kind << (args.newNotice ? " with --new" : "")
              << "\n";
    return false;
}

// The kind of --kind and the documents' date of --date (today without it); false after saying what is wrong.
bool parseKindAndDate(Context& ctx, const batch::Arguments& args, SpoolKind& kind) {
    if (!parseKind(args, kind)) return false;
    ctx.dtpDATA = ctx.clock.now();
    if (!args.date.empty() && !parseDayMonthYear(args.date, ctx.dtpDATA)) {
        std::cerr << "tuk-spoolbatch: --date wants dd/mm/yyyy, not " << args.date << "\n";
        return false;
    }
    return true;
}

// Loads the spool of --kind from --spool (the blank notice with --new); the load's notices go to standard
// error like every message. False, after saying why, when nothing was loaded.
bool loadSpool(Context& ctx, const batch::Arguments& args, SpoolKind kind, Model& model,
               std::function<void()> compose = {}) {
    LoadRequest request{kind, {}, args.newNotice, std::move(compose)};
    if (!args.newNotice) {
        std::error_code ec;
        if (!args.spool.empty()) request.file = fromFsPath(fs::absolute(fsPath(args.spool), ec));
        if (request.file.empty()) {
            std::cerr << "tuk-spoolbatch: no spool file loaded\n";
            return false;
        }
    }
    const LoadResult r = load(ctx, model, request);
    for (const Notice& n : r.notices)
        ctx.op.message(n.text, n.title, n.icon, Buttons::Ok);
    return r.status == LoadStatus::Loaded;
}

// Loads the spool of --kind and prints the model.
int dumpSpool(Context& ctx, const batch::BatchOperator& op, const batch::Arguments& args) {
    SpoolKind kind;
    if (!parseKind(args, kind)) return 2;
    Model model;
    if (!loadSpool(ctx, args, kind, model)) return 1;
    DumpStatus status;
    status.panels = {op.panelText(kPanelActivity), op.panelText(kPanelDocuments), op.panelText(kPanelRows),
                     op.panelText(kPanelDiffide)};
    status.appMODE = kindRow(kind).mode;
    std::ostringstream dump;
    writeDump(dump, model, status);
    std::cout << cp1252ToUtf8(dump.str()); // the terminal's UTF-8, as every other text of the program
    return 0;
}

// Loads and composes like "fai tutto", into --out; prints the closing status text. The run's result goes to
// `made`.
int composeSpool(Context& ctx, const batch::Arguments& args, RunResult& made) {
    SpoolKind kind;
    if (!parseKindAndDate(ctx, args, kind)) return 2;
    if (!batch::readyToSign(ctx, args, args.kind)) return 1;
    std::error_code ec;
    fs::create_directories(fsPath(args.out), ec);
    std::string folder = fromFsPath(fs::absolute(fsPath(args.out), ec));
    if (folder.empty() || folder.back() != kSep) folder += kSep;
    ctx.vSEL = !args.all;
    ctx.openFOLDER = false;
    if (args.jobs >= 0) ctx.options.at("pdfJOBS").number = static_cast<float>(args.jobs);

    Model model;
    RunResult run;
    const bool loaded = loadSpool(ctx, args, kind, model, [&] { run = compose(ctx, model, {kind, folder}); });
    // What the run reports goes to standard error like every message.
    for (const Problem& p : run.problems)
        ctx.op.message(p.text, p.title, p.icon, Buttons::Ok);
    if (!loaded) return 1;
    made = run;
    if (run.outcome != RunOutcome::Done) return 1;
    std::cout << batch::terminalText(run.statusText) << "\n";
    // The letters are made, but the spool was not archived (or had vanished): the job is not done.
    return run.archiveFailed ? 1 : 0;
}

// Loads the spool of --kind and writes the letter of document --preview into the file --out, drawn as a
// run draws it; prints the document's name.
int previewSpool(Context& ctx, const batch::Arguments& args) {
    SpoolKind kind;
    if (!parseKindAndDate(ctx, args, kind)) return 2;
    Model model;
    if (!loadSpool(ctx, args, kind, model)) return 1;
    const size_t start = nthDocumentStart(model, static_cast<size_t>(args.preview));
    if (start == std::string::npos) {
        size_t documents = 0;
        for (size_t i = 0; i < model.rowCount(); ++i)
            documents += isDocumentStart(model.rowText(i)) ? 1 : 0;
        std::cerr << "tuk-spoolbatch: --preview " << args.preview << ": the spool holds " << documents
                  << (documents == 1 ? " document" : " documents") << " (1 is the first)\n";
        return 1;
    }
    const LetterPreview letter = previewLetter(ctx, model, kind, start);
    if (!letter.reason.empty()) {
        std::cerr << "tuk-spoolbatch: document " << args.preview
                  << " cannot be composed: " << batch::terminalText(letter.reason) << "\n";
        return 1;
    }
    if (!writeFileSafely(args.out, letter.pdf)) {
        std::cerr << "tuk-spoolbatch: cannot write " << args.out << "\n";
        return 1;
    }
    std::cout << batch::terminalText(letter.title) << "\n";
    return 0;
}

int run(int argc, char** argv) {
    batch::Arguments args = batch::parseArguments(platform::arguments(argc, argv));
    if (args.help) {
        std::cout << batch::helpText();
        return 0;
    }
    if (args.version) {
        std::cout << "tuk-spoolbatch " << kVersion << "\n";
        return 0;
    }
    if (!args.error.empty()) {
        std::cerr << "tuk-spoolbatch: " << args.error << "\n" << batch::usage();
        return 2;
    }

    batch::stopOnSignals();
    batch::BatchAnswers answers;
    answers.yes = args.yes;
    batch::BatchOperator op(answers, std::cerr);
    SystemClock clock;
    const std::string program = programFolder(args, argv[0]);
    Context ctx(program, op, clock, {}, settingsFolder(program));
    ctx.desktopFolder = desktopFolder();

    if (!loadStartupSettings(ctx)) return 1;
    if (args.settings) printSettings(ctx);
    if (args.dump) return dumpSpool(ctx, op, args);
    if (args.preview > 0) return previewSpool(ctx, args);
    if (!args.receipts.empty()) return batch::readReceiptsFolder(ctx, args);
    if (!args.print.empty()) return batch::printRunFolder(ctx, args);
    std::string password; // the mail server's, never written anywhere
    struct Forget {
        std::string& password;
        ~Forget() { batch::forgetPassword(password); }
    } forget{password};
    if (args.send && !batch::readyToSend(ctx, args, password)) return 1;
    if (args.send && !args.sendFolder.empty()) {
        ctx.dtpDATA = ctx.clock.now();
        if (!args.date.empty() && !parseDayMonthYear(args.date, ctx.dtpDATA)) {
            std::cerr << "tuk-spoolbatch: --date wants dd/mm/yyyy, not " << args.date << "\n";
            return 2;
        }
        return batch::sendRunFolder(ctx, args, password);
    }
    if (!args.out.empty()) {
        RunResult run;
        const int composed = composeSpool(ctx, args, run);
        if (run.outcome != RunOutcome::Done) return composed;
        if (!args.send) return std::max(composed, batch::registerComposedRun(ctx, run, args.kind));
        return std::max(composed, batch::sendComposedRun(ctx, args, run, args.kind, password));
    }
    return 0;
}

} // namespace

// Whatever fails unforeseen (memory for a huge spool, a setting that is not there) ends the program with its
// reason and status 1, never as a crash.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "tuk-spoolbatch: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "tuk-spoolbatch: errore imprevisto\n";
    }
    return 1;
}
