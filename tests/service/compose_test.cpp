// The run folder a command composes into, chosen before the composition.

#include "common/fs_name.h"
#include "config/context.h"
#include "config/work_paths.h"
#include "service/compose.h"
#include "tests/support/fake_operator.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace tuk::test {
namespace {

TEST(RunFolder, TheKindsFolderUnaskedOnlyWhenItExistsAndTheCommandTakesIt) {
    TempDir dir;
    FakeOperator op;
    FixedClock clock{DateTime{2024, 7, 22, 14, 3, 7, 0}};
    Context ctx(dir.folder(), op, clock);
    defineWorkPaths(ctx.paths);
    ctx.paths.reset(ctx.settingsEnv());
    const std::string existing = dir.folder() + "pdf" + kSep;
    dir.write("pdf/.keep", "");
    const std::string missing = dir.folder() + "gone" + kSep;
    struct Case {
        std::string setting;
        bool autoDIR;
        std::string answer; // the browser's
        std::string folder; // the run's
        bool asked;
    } cases[] = {
        {existing, true, "/elsewhere", existing, false},     // "fai tutto": the setting, unasked
        {existing, false, "/elsewhere", "/elsewhere", true}, // "crea PDF": always asked
        {missing, true, "/elsewhere", "/elsewhere", true},   // a vanished folder is asked for
        {existing, false, "", "", true},                     // cancelled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting + (c.autoDIR ? " auto" : " asked"));
        neDST(ctx) = c.setting;
        std::vector<std::string> starts;
        const std::string folder = runFolder(ctx, SpoolKind::NE, c.autoDIR, [&](const std::string& start) {
            starts.push_back(start);
            return c.answer;
        });
        EXPECT_EQ(folder, c.folder);
        EXPECT_EQ(starts, c.asked ? std::vector<std::string>{c.setting} : std::vector<std::string>{});
    }
}

} // namespace
} // namespace tuk::test
