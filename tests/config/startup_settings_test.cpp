/*
 * Checks the start-up load of all five settings files: the order of its steps, what each step
 * announces in the log and in the activity list, the warning for a missing paths file, and where a
 * missing required file stops the load. Each test starts from near-empty files written in SetUp.
 * The clock is fixed, so the log stamps are known in advance.
 */
#include "config/startup_settings.h"
#include "settings_fixture.h"

#include <filesystem>

namespace tuk {
namespace {

struct Startup : test::SettingsFixture {
    void SetUp() override {
        // Only faiBACKUP is set; the rest of every file is just its section header.
        dir.write(kOptionsFile, "[Opzioni]\r\nfaiBACKUP=1\r\n");
        dir.write(kPathsFile, "[DIFFIDE]\r\n");
        dir.write(kDiffideFile, "[Diffide]\r\n");
        dir.write(kNegoziazioniFile, "[negoziazioni]\r\n");
        dir.write(kPreavvisiFile, "[Preavvisi]\r\n");
    }
    std::vector<std::string> logged() const { return test::logTexts(dir.read(kLogFileName)); }
    // The seven announcements in order; a run that stops early logs a leading part of this list.
    std::vector<std::string> allLines() const {
        return {"Esecuzione delle procedure di avvio",
                "Inizializzo il file [" + path("Tuk_SpoolManager_BRIX.ini") + "]",
                "Inizializzo il file [" + path("Tuk_SpoolManager_BRIX_Percorsi.ini") + "]",
                "Inizializzo le variabili di ambiente",
                "Inizializzo il layout delle DIFFIDE",
                "Inizializzo il layout delle NEGOZIAZIONI",
                "Inizializzo il layout dei PREAVVISI"};
    }
};

TEST_F(Startup, ReadsEverythingInOrderAnnouncingEachStep) {
    ASSERT_TRUE(loadStartupSettings(ctx));
    EXPECT_EQ(logged(), allLines());
    // The fixed clock gives the "14:03:07 " stamp: its 9 characters, 35 of text and the CR LF make
    // 46.
    EXPECT_EQ(dir.read(kLogFileName).substr(0, 46), "14:03:07 Esecuzione delle procedure di avvio\r\n");
    EXPECT_EQ(op.activity.size(), 7u);
    EXPECT_TRUE(op.messages.empty());
    EXPECT_TRUE(ctx.fBAK);
    EXPECT_EQ(ctx.options.all().size(), 27u + 15u + 11u); // "Opzioni", "Invio", "Firma"
    EXPECT_EQ(ctx.paths.all().size(), 15u);
    EXPECT_EQ(ctx.diffide.all().size() + ctx.negoziazioni.all().size() + ctx.preavvisi.all().size(), 278u);
    // iniFILE is left on the last file read, the PREAVVISI layout.
    EXPECT_EQ(ctx.iniFILE, path(kPreavvisiFile));
}

TEST_F(Startup, MissingPathsFileWarnsAndGoesOn) {
    std::filesystem::remove(dir.path() / kPathsFile);
    ASSERT_TRUE(loadStartupSettings(ctx));
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].title, "Manca il file dei percorsi dei dati");
    EXPECT_EQ(logged(), allLines());
}

// linesLogged counts the lines of allLines written before the stop. A missing options file still
// logs its own announcement, while a missing layout file stops before that layout's line: a
// missing DIFFIDE file leaves 4 lines, ending with the environment step.
TEST_F(Startup, AMissingFileStopsWhereItIsRead) {
    struct Case {
        const char* file;
        size_t linesLogged;
        const char* title;
    } cases[] = {
        {kOptionsFile, 2, "Mancano i parametri di base"},
        {kDiffideFile, 4, "Mancano i parametri di stampa"},
        {kNegoziazioniFile, 5, "Mancano i parametri di stampa"},
        {kPreavvisiFile, 6, "Mancano i parametri di stampa"},
    };
    for (const Case& c : cases) {
        // A fresh folder per case keeps logs and messages from adding up across cases.
        test::ProgramFolder run;
        test::TempDir& d = run.dir;
        d.write(kOptionsFile, "[Opzioni]\r\n");
        d.write(kPathsFile, "[DIFFIDE]\r\n");
        d.write(kDiffideFile, "[Diffide]\r\n");
        d.write(kNegoziazioniFile, "[negoziazioni]\r\n");
        d.write(kPreavvisiFile, "[Preavvisi]\r\n");
        std::filesystem::remove(d.path() / c.file);

        EXPECT_FALSE(loadStartupSettings(run.ctx)) << c.file;
        ASSERT_EQ(run.op.messages.size(), 1u) << c.file;
        EXPECT_EQ(run.op.messages[0].title, c.title);
        auto expected = allLines();
        expected.resize(c.linesLogged);
        for (std::string& line : expected)
            line = replaceAll(line, dir.folder(), d.folder());
        EXPECT_EQ(test::logTexts(d.read(kLogFileName)), expected) << c.file;
    }
}

} // namespace
} // namespace tuk
