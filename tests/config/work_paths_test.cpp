/*
 * Covers how the work-path settings are read and used. readWorkPaths fills three settings per
 * section from the paths file, each read through an accessor such as diSRC; folders fall back to
 * the desktop and masks to built-in defaults. fileAPRE and selOutFOLDER put a start folder to the
 * operator's dialogs, and the fake operator records each call and answers from queued files or
 * folders. desktopFolder is read from the environment, which EnvGuard saves and puts back around
 * each change.
 */
#include "config/work_paths.h"
#include "settings_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace tuk {
namespace {

namespace fs = std::filesystem;

struct WorkPaths : test::SettingsFixture {
    // Members are set up after the base fixture, so dir already exists when the desktop name is
    // built.
    std::string desktop = path("Desktop");
    void SetUp() override {
        fs::create_directories(dir.path() / "Desktop");
        fs::create_directories(dir.path() / "spool");
        // Settings with no usable folder fall back to this desktop.
        ctx.desktopFolder = desktop;
    }
};

TEST_F(WorkPaths, FoldersFallBackToTheDesktopAndGetOneSeparator) {
    const std::string spool = path("spool"), spoolSlash = path("spool/"), desk = desktop + "/";
    struct Case {
        std::string value, expected;
    } cases[] = {
        {spool, spoolSlash},               // existing folder, separator added
        {spoolSlash, spoolSlash},          // already has one
        {"\"" + spool + "\"", spoolSlash}, // quoted
        {path("vanished"), desk},          // missing folder: the desktop
        {"", desk},                        // empty: the desktop
    };
    // The paths file is rewritten and read again for every case, so each result comes from that
    // case's value alone.
    for (const Case& c : cases) {
        dir.write(kPathsFile, test::iniText({"[DIFFIDE]", "pathSRC=" + c.value, "pathDST=" + c.value}));
        readWorkPaths(ctx);
        EXPECT_EQ(diSRC(ctx), c.expected) << c.value;
        EXPECT_EQ(diDST(ctx), c.expected) << c.value;
    }
}

// With no desktop either, an unset folder stays empty instead of naming a folder that is not
// there, while a given existing folder is still taken.
TEST_F(WorkPaths, MissingDesktopLeavesUnsetFoldersEmpty) {
    ctx.desktopFolder = path("no-desktop");
    writeIni(kPathsFile, {"[PREAVVISI]", "pathSRC=" + path("spool")});
    readWorkPaths(ctx);
    EXPECT_EQ(prSRC(ctx), path("spool/"));
    EXPECT_EQ(prDST(ctx), "");
    EXPECT_EQ(psSRC(ctx), "");
}

// Section and key names match regardless of case: "[promemoria]" fills the ps settings and
// "FILEmask" the DIFFIDE mask. An empty fileMASK takes the default just as an absent one does.
TEST_F(WorkPaths, EachSectionFillsItsOwnThreeSettings) {
    writeIni(kPathsFile, {"[promemoria]", "fileMASK=P|*.p|", "[SOLLECITI]", "fileMASK=S|*.s|", "[DIFFIDE]",
                          "FILEmask=Testo|*.txt|", "pathDST=" + path("spool"), "[NEGOZIAZIONI]",
                          "fileMASK=", "[PREAVVISI]", "pathSRC=" + path("spool")});
    readWorkPaths(ctx);
    EXPECT_EQ(psMASK(ctx), "P|*.p|");
    EXPECT_EQ(saMASK(ctx), "S|*.s|");
    EXPECT_EQ(diMASK(ctx), "Testo|*.txt|");
    EXPECT_EQ(neMASK(ctx), "Spool ASCII NEGOZIAZIONE(txt)|NE*.txt|Tutti i files|*.*|");
    EXPECT_EQ(prMASK(ctx), "Spool ASCII PREAVVISI(txt)|PR*.txt|Tutti i files|*.*|");
    EXPECT_EQ(diDST(ctx), path("spool/"));
    EXPECT_EQ(diSRC(ctx), desktop + "/");
    EXPECT_EQ(prSRC(ctx), path("spool/"));
    EXPECT_EQ(neSRC(ctx), desktop + "/");
    // iniFILE is left on the paths file just read.
    EXPECT_EQ(ctx.iniFILE, path(kPathsFile));

    std::vector<std::string> lines = ctx.paths.describe();
    // Five sections with three settings each give 15 lines in a fixed order: index 8 is the third
    // setting of the third section, DIFFIDE's fileMASK.
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[0], "Tuk_SpoolManager_BRIX_Percorsi.PROMEMORIA.pathSRC=" + desktop + "/");
    EXPECT_EQ(lines[8], "Tuk_SpoolManager_BRIX_Percorsi.DIFFIDE.fileMASK=Testo|*.txt|");
    EXPECT_EQ(lines[14], "Tuk_SpoolManager_BRIX_Percorsi.PREAVVISI.fileMASK=" + prMASK(ctx));
}

// A file holding one bare section is enough: every mask gets its built-in default and no warning
// is raised.
TEST_F(WorkPaths, SectionsAloneGiveTheDefaultMasks) {
    writeIni(kPathsFile, {"[PROMEMORIA]"});
    readWorkPaths(ctx);
    EXPECT_EQ(psMASK(ctx), "Spool ASCII PROMEMORIA (SPL)|sollecitips*.spl|Tutti i files|*.*|");
    EXPECT_EQ(saMASK(ctx), "Spool ASCII SOLLECITI (SPL)|solleciti?.spl|Tutti i files|*.*|");
    EXPECT_EQ(diMASK(ctx), "Spool ASCII DIFFIDE (txt)|DI*.txt|Tutti i files|*.*|");
    EXPECT_TRUE(op.messages.empty());
}

// SetUp writes no paths file, so the warning names the expected file, and all 15 settings stay
// empty, masks included.
TEST_F(WorkPaths, MissingFileWarnsAndLeavesEveryPathEmpty) {
    readWorkPaths(ctx);
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].title, "Manca il file dei percorsi dei dati");
    EXPECT_EQ(op.messages[0].text, "Il file dei PERCORSI DI LAVORO non esiste!\r\n\r\n[" + path(kPathsFile) +
                                       "]\r\n\r\nVerranno usate le cartelle standard.");
    EXPECT_EQ(op.messages[0].icon, Icon::Error);
    for (const Setting& s : ctx.paths.all())
        EXPECT_EQ(s.text, "") << s.section << "." << s.key;
    EXPECT_EQ(ctx.paths.all().size(), 15u);
}

// fileAPRE and selOutFOLDER

struct Dialogs : WorkPaths {
    std::string logged() const { return dir.read(kLogFileName); }
};

// The fake operator answers the open dialog with the queued list. An existing start folder is
// passed on unchanged and written to both the log and the activity list, indented four spaces
// after the stamp.
TEST_F(Dialogs, OpenDialogStartsInAnExistingFolderAndLogsIt) {
    std::string loc = path("spool/");
    op.files.push_back({path("spool/DI1.txt")});
    auto chosen = fileAPRE(ctx, op, "D|DI*.txt|", "", "Apri", loc, false);
    EXPECT_EQ(chosen, (std::vector<std::string>{path("spool/DI1.txt")}));
    EXPECT_EQ(loc, path("spool/"));
    ASSERT_EQ(op.openCalls.size(), 1u);
    EXPECT_EQ(op.openCalls[0].filter, "D|DI*.txt|");
    EXPECT_EQ(op.openCalls[0].title, "Apri");
    EXPECT_EQ(op.openCalls[0].startFolder, path("spool/"));
    EXPECT_FALSE(op.openCalls[0].multiple);
    EXPECT_EQ(logged(), "14:03:07     fileAPRE [" + path("spool/") + "]\r\n");
    EXPECT_EQ(op.activity.back(), "14:03:07     fileAPRE [" + path("spool/") + "]");
}

// The folder exists when the file is read and is removed afterwards, so by the time the dialog
// opens the setting names a folder that has vanished.
TEST_F(Dialogs, EmptyOrVanishedStartFolderBecomesTheProgramFolderForTheRun) {
    writeIni(kPathsFile, {"[DIFFIDE]", "pathSRC=" + path("gone")});
    fs::create_directories(dir.path() / "gone");
    readWorkPaths(ctx);
    ASSERT_EQ(diSRC(ctx), path("gone/"));
    fs::remove(dir.path() / "gone");

    // diSRC(ctx) is passed as the location, so fileAPRE's switch to the program folder lands in
    // the setting itself and holds for the rest of the run.
    fileAPRE(ctx, op, diMASK(ctx), "", "t", diSRC(ctx), true);
    EXPECT_EQ(diSRC(ctx), ctx.appPATH);
    EXPECT_EQ(op.openCalls.back().startFolder, ctx.appPATH);
    EXPECT_TRUE(op.openCalls.back().multiple);

    std::string empty;
    fileAPRE(ctx, op, "", "", "t", empty, false);
    EXPECT_EQ(empty, ctx.appPATH);
    EXPECT_EQ(test::logTexts(logged()), (std::vector<std::string>{"    fileAPRE [" + ctx.appPATH + "]",
                                                                  "    fileAPRE [" + ctx.appPATH + "]"}));
}

// Nothing is queued, which the fake operator answers as a cancelled dialog.
TEST_F(Dialogs, CancelGivesNothingWithoutAMessage) {
    std::string loc;
    EXPECT_TRUE(fileAPRE(ctx, op, "", "", "t", loc, false).empty());
    EXPECT_TRUE(op.messages.empty());
}

// The test text is matched without regard to case ("di1" accepts DI1.txt), and a single name
// without it rejects the whole choice with a notice.
TEST_F(Dialogs, ChosenNamesMustContainTheTestText) {
    struct Case {
        std::vector<std::string> chosen;
        const char* test;
        bool accepted;
    } cases[] = {
        {{"/x/DI1.txt"}, "", true},
        {{"/x/DI1.txt"}, "di1", true},
        {{"/x/NE1.txt"}, "DI", false},
        {{"/x/DI1.txt", "/x/DI2.txt"}, "DI", true},
        {{"/x/DI1.txt", "/x/NE2.txt"}, "DI", false},
    };
    for (const Case& c : cases) {
        op.messages.clear();
        op.files.push_back(c.chosen);
        std::string loc = ctx.appPATH;
        auto got = fileAPRE(ctx, op, "", c.test, "t", loc, true);
        EXPECT_EQ(got, c.accepted ? c.chosen : std::vector<std::string>{}) << c.test;
        if (c.accepted) {
            EXPECT_TRUE(op.messages.empty());
        } else {
            ASSERT_EQ(op.messages.size(), 1u);
            EXPECT_EQ(op.messages[0].text, "Solo i file consentiti, prego.");
            EXPECT_EQ(op.messages[0].title, "ATTENZIONE");
            EXPECT_EQ(op.messages[0].icon, Icon::Information);
        }
    }
}

// Records the title the browser is opened with, then answers as the plain fake operator does.
struct TitleRecorder : test::FakeOperator {
    std::string title;
    std::string browseFolder(const std::string& t, const std::string& start) override {
        title = t;
        return FakeOperator::browseFolder(t, start);
    }
};

// A proposal naming an existing folder is where the browser starts, and the answer comes back
// without its trailing separator. A missing proposal starts the browser at "", and with nothing
// queued the browser returns "".
TEST(OutputFolder, BrowserStartsAtAnExistingProposalAndDropsTheSeparator) {
    test::TempDir dir;
    TitleRecorder op;
    FixedClock clock{DateTime{}};
    Context ctx{dir.folder(), op, clock};
    std::filesystem::create_directories(dir.path() / "out");

    op.folders.push_back(dir.folder() + "out/");
    EXPECT_EQ(selOutFOLDER(ctx, op, dir.folder() + "out/"), dir.folder() + "out");
    EXPECT_EQ(op.title, "Seleziona la cartella per i PDF elaborati:");

    EXPECT_EQ(selOutFOLDER(ctx, op, dir.folder() + "missing"), ""); // cancelled
    EXPECT_EQ(selOutFOLDER(ctx, op, ""), "");
    // browseCalls holds each call's start folder in order.
    EXPECT_EQ(op.browseCalls, (std::vector<std::string>{dir.folder() + "out/", "", ""}));
}

// desktopFolder reads the environment; each case sets it and puts it back.
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name) {
        // The old value is copied now, because later setenv calls may change what getenv's pointer
        // shows.
        if (const char* v = std::getenv(name)) old_ = v;
    }
    // Restores the saved value, or removes the variable if it was unset before.
    ~EnvGuard() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    void set(const std::string& v) { setenv(name_, v.c_str(), 1); }
    void unset() { unsetenv(name_); }

private:
    // Kept only as a pointer, so the name must outlive the guard; the string literals used here
    // do.
    const char* name_;
    std::optional<std::string> old_;
};

// The sources are tried in order: XDG_DESKTOP_DIR with its trailing separator dropped, then the
// XDG_DESKTOP_DIR line of user-dirs.dirs under XDG_CONFIG_HOME with $HOME expanded, then
// $HOME/Desktop. With HOME and XDG_CONFIG_HOME both unset the answer is empty.
TEST(DesktopFolder, FromTheEnvironmentTheUserDirsFileOrHome) {
    test::TempDir dir;
    EnvGuard home("HOME"), xdg("XDG_DESKTOP_DIR"), config("XDG_CONFIG_HOME");
    home.set(dir.folder() + "home");
    config.set(dir.folder() + "config");

    xdg.set("/srv/desk/");
    EXPECT_EQ(desktopFolder(), "/srv/desk");

    xdg.unset();
    EXPECT_EQ(desktopFolder(), dir.folder() + "home/Desktop");

    dir.write("config/user-dirs.dirs", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Scrivania\"\n");
    EXPECT_EQ(desktopFolder(), dir.folder() + "home/Scrivania");

    home.unset();
    config.unset();
    EXPECT_EQ(desktopFolder(), "");
}

} // namespace
} // namespace tuk
