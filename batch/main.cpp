// tuk-spoolbatch: the spool manager without a window.

#include "batch/arguments.h"
#include "batch/batch_operator.h"
#include "common/format.h"
#include "common/fs_name.h"
#include "config/context.h"
#include "config/startup_settings.h"
#include "config/work_paths.h"
#include "spool/dump.h"
#include "spool/load_frame.h"

#include <filesystem>
#include <iostream>

namespace {

namespace fs = std::filesystem;
using namespace tuk;

std::string programFolder(const batch::Arguments& args, const char* argv0) {
    std::error_code ec;
    if (!args.home.empty()) return fromFsPath(fs::absolute(args.home, ec));
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) exe = fs::absolute(argv0, ec);
    return fromFsPath(exe.parent_path());
}

void printSettings(const Context& ctx) {
    for (const SettingsGroup* group :
         {&ctx.options, &ctx.paths, &ctx.diffide, &ctx.negoziazioni, &ctx.preavvisi})
        for (const std::string& line : group->describe())
            std::cout << batch::terminalText(line) << "\n";
}

// Loads the spool of --kind (the open dialog answered with --spool) and prints the model.
int dumpSpool(Context& ctx, const batch::Arguments& args) {
    static const std::pair<const char*, SpoolKind> kinds[] = {
        {"DI", SpoolKind::DI},        {"NE", SpoolKind::NE}, {"PR", SpoolKind::PR},
        {"SA", SpoolKind::SA},        {"PS", SpoolKind::PS}, {"SA_ASC", SpoolKind::SA_ASC},
        {"PS_ASC", SpoolKind::PS_ASC}};
    const SpoolKind* kind = nullptr;
    for (const auto& [name, k] : kinds)
        if (args.kind == name) kind = &k;
    if (!kind || (args.newNotice && *kind != SpoolKind::PR)) {
        std::cerr << "tuk-spoolbatch: unknown kind " << args.kind << "\n";
        return 2;
    }
    Model model;
    LoadResult r = args.newNotice ? spoolNewPR(ctx, model) : spoolLoad(ctx, model, *kind, true, false);
    if (r.status != LoadStatus::Loaded) return 1;
    writeDump(std::cout, model, dumpStatusOf(ctx));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    batch::Arguments args = batch::parseArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (args.help) {
        std::cout << batch::usage();
        return 0;
    }
    if (!args.error.empty()) {
        std::cerr << "tuk-spoolbatch: " << args.error << "\n" << batch::usage();
        return 2;
    }

    batch::BatchAnswers answers;
    if (!args.spool.empty()) {
        std::error_code ec;
        answers.files.push_back(fromFsPath(fs::absolute(fsPath(args.spool), ec)));
    }
    batch::BatchOperator op(answers, std::cerr);
    SystemClock clock;
    Context ctx(programFolder(args, argv[0]), op, clock);
    ctx.desktopFolder = desktopFolder();

    if (!loadStartupSettings(ctx) || op.endRequested()) return 1;
    if (args.settings) printSettings(ctx);
    if (args.dump) return dumpSpool(ctx, args);
    return 0;
}
