/*
 * Checks that ActivityLog sends each entry to the operator's activity list and appends it to the
 * log file as the clock's time, one blank and the text, each file line ending in CRLF. It also
 * checks that the list still gets the entry when the file cannot be written.
 */
#include "config/activity_log.h"
#include "settings_fixture.h"

#include <filesystem>

namespace tuk {
namespace {

TEST(ActivityLog, LinesCarryTheTimeOneBlankAndTheTextUnchanged) {
    test::TempDir dir;
    test::FakeOperator op;
    // Every line starts with the fixed time 14:03:07, so an empty text still leaves "14:03:07 "
    // with its trailing blank.
    FixedClock clock{DateTime{2024, 7, 22, 14, 3, 7, 0}};
    ActivityLog log(dir.folder() + kLogFileName, clock, op);
    struct Case {
        std::string text, line;
    } cases[] = {
        {"fine procedure di avvio", "14:03:07 fine procedure di avvio"},
        {"    fileAPRE [/x/]", "14:03:07     fileAPRE [/x/]"},
        {"", "14:03:07 "},
        {W("località €"), W("14:03:07 località €")},
    };
    std::string expectedFile;
    for (const Case& c : cases) {
        log.logWRITE(c.text);
        EXPECT_EQ(op.activity.back(), c.line);
        expectedFile += c.line + "\r\n";
    }
    EXPECT_EQ(dir.read(kLogFileName), expectedFile);

    clock.set(DateTime{2024, 7, 23, 9, 0, 0, 0}); // a later run appends, no date line in between
    ActivityLog(dir.folder() + kLogFileName, clock, op).logWRITE("x");
    EXPECT_EQ(dir.read(kLogFileName), expectedFile + "09:00:00 x\r\n");
}

TEST(ActivityLog, UnwritableFileStillReachesTheList) {
    test::TempDir dir;
    test::FakeOperator op;
    FixedClock clock{DateTime{}};
    // A folder bearing the log's name cannot be opened as a file; the second name lies in a folder
    // that does not exist.
    std::filesystem::create_directories(dir.path() / "isafolder.log");
    for (std::string file : {dir.folder() + "isafolder.log", dir.folder() + "missing/x.log"}) {
        ActivityLog(file, clock, op).logWRITE("riga");
        EXPECT_EQ(op.activity.back(), "00:00:00 riga") << file;
    }
    // Logging must not create the missing folder on its way to the file.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
}

} // namespace
} // namespace tuk
