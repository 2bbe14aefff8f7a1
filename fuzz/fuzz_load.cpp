// The seven readers through the load frame: the first byte picks the reader, the rest is the spool file.

#include "config/context.h"
#include "config/startup_settings.h"
#include "fuzz/fuzz_support.h"
#include "service/load.h"
#include "spool/line_reader.h"

#include <cstdlib>
#include <string>

using namespace tuk;

namespace {

constexpr SpoolKind kKinds[] = {SpoolKind::DI, SpoolKind::NE,     SpoolKind::PR,    SpoolKind::SA,
                                SpoolKind::PS, SpoolKind::SA_ASC, SpoolKind::PS_ASC};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const SpoolKind kind = kKinds[data[0] % 7];
    const std::string spool =
        fuzz::scratchFile("spool.txt", std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    // Settings are read once, as at start-up; every load then starts from the same dialog answer.
    static fuzz::FuzzOperator op;
    static FixedClock clock{DateTime{2024, 7, 22, 14, 33, 7, 0}};
    static Context ctx(fuzz::programFolder(), op, clock);
    static const bool loaded = loadStartupSettings(ctx);
    if (!loaded) std::abort();
    Model model;
    const LoadResult r = load(ctx, model, {kind, spool, false, {}});
    if (r.status != LoadStatus::Loaded && r.status != LoadStatus::Ended) std::abort();
    // What every view and composer relies on.
    for (size_t i = 0; i < model.rowCount(); ++i)
        if (model.rowText(i).size() > kMaxLineBytes + 4096 || model.rowId(i).size() > kMaxLineBytes)
            std::abort();
    for (size_t n = 0; n < model.nodeCount(); ++n) {
        const std::string key(model.nodeKey(n));
        if (key.size() < 6 || std::strtoul(key.substr(0, 6).c_str(), nullptr, 10) > model.rowCount())
            std::abort();
    }
    return 0;
}
