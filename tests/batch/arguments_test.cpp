#include "batch/arguments.h"

#include <gtest/gtest.h>

namespace tuk::batch {
namespace {

TEST(BatchArguments, ParsesSwitchesAndValues) {
    struct Case {
        std::vector<std::string> args;
        bool settings;
        std::string home;
        bool error;
    } cases[] = {
        {{"--settings"}, true, "", false},
        {{"--settings", "--home", "/p q"}, true, "/p q", false},
        {{"--home=/p", "--settings"}, true, "/p", false},
        {{"--home", "/p"}, false, "/p", true}, // nothing to do
        {{}, false, "", true},
        {{"--settings", "--home"}, true, "", true},
        {{"--settings=1"}, false, "", true},
        {{"--setting"}, false, "", true},
        {{"settings"}, false, "", true},
    };
    for (const Case& c : cases) {
        Arguments a = parseArguments(c.args);
        std::string shown = c.args.empty() ? "(none)" : c.args.front();
        EXPECT_EQ(!a.error.empty(), c.error) << shown << " " << a.error;
        if (!c.error) {
            EXPECT_EQ(a.settings, c.settings) << shown;
            EXPECT_EQ(a.home, c.home) << shown;
        }
    }
    EXPECT_TRUE(parseArguments({"--help"}).error.empty());
}

} // namespace
} // namespace tuk::batch
