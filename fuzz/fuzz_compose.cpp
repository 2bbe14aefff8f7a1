// The five composers after a load: the first byte picks the kind, the rest is its spool file. Every file the
// run leaves is complete under its final name, and no temporary file stays.

#include "common/fs_name.h"
#include "config/context.h"
#include "config/startup_settings.h"
#include "fuzz/fuzz_support.h"
#include "service/compose.h"
#include "service/kinds.h"
#include "service/load.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace tuk;

namespace {

constexpr SpoolKind kKinds[] = {SpoolKind::DI, SpoolKind::NE, SpoolKind::PR, SpoolKind::SA, SpoolKind::PS};

bool completePdf(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.starts_with("%PDF-1.3\n") && bytes.ends_with("%%EOF\n");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const SpoolKind kind = kKinds[data[0] % 5];
    const std::string spool =
        fuzz::scratchFile("spool.spl", std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    const std::string out = fuzz::freshFolder("out");
    // Settings are read once, as at start-up.
    static fuzz::FuzzOperator op;
    static FixedClock clock{DateTime{2024, 7, 22, 14, 33, 7, 0}};
    static Context ctx(fuzz::programFolder(), op, clock);
    static const bool loaded = loadStartupSettings(ctx);
    if (!loaded) std::abort();
    ctx.fBAK = false;
    ctx.openFOLDER = false;
    ctx.vSEL = false;
    ctx.dtpDATA = clock.now();

    Model model;
    RunResult run;
    const LoadResult result = load(ctx, model, {kind, spool, false, [&] {
                                                    run = compose(ctx, model, {kind, out});
                                                }});
    // A file without documents is told to the operator and composes nothing.
    if (result.status != LoadStatus::Loaded || result.documents == 0) return 0;
    if (run.outcome != RunOutcome::Done) std::abort(); // nothing here can fail: the folder and pictures exist
    for (const auto& entry : std::filesystem::directory_iterator(fsPath(out))) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".")) std::abort(); // a temporary file left behind
        if (entry.path().extension() == ".pdf" && !completePdf(entry.path())) std::abort();
    }
    return 0;
}
