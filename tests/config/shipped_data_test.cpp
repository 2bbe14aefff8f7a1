// The settings files delivered in data/: Windows-1252 with CR LF, every key present, values as intended.
#include "config/ini.h"
#include "config/layouts.h"
#include "config/options.h"
#include "config/startup_settings.h"
#include "config/work_paths.h"
#include "settings_fixture.h"

#include <filesystem>

namespace tuk {
namespace {

namespace fs = std::filesystem;

// The five settings files shipped with the program; every test here walks this list, so a new file
// must be added to it to be checked.
const char* const kShipped[] = {kOptionsFile, kPathsFile, kDiffideFile, kNegoziazioniFile, kPreavvisiFile};

// Takes the file from the folder named by TUK_DATA_DIR; the tests then check its bytes.
std::string shipped(const char* name) {
    return test::readFile(fs::path(TUK_DATA_DIR) / name);
}

// True when some line of `section` (names without regard to case) is "key=...".
bool hasKeyLine(const std::string& text, std::string_view section, std::string_view key) {
    // The name of the section being walked. It stays empty until the first header, so keys above
    // any header never match a named section.
    std::string current;
    for (const std::string& raw : split(text, "\r\n")) {
        std::string line = trim(raw);
        if (startsWith(line, "[") && endsWith(line, "]")) {
            // The name is trimmed inside the brackets too: "[ Opzioni ]" sets current to
            // "Opzioni".
            current = trim(line.substr(1, line.size() - 2));
        } else if (equalsNoCase(current, section)) {
            size_t eq = line.find('=');
            // Lines starting with ';' are comments and do not count even if they hold '='. The key
            // is trimmed, so "  faiBACKUP = 1" matches faiBACKUP.
            if (eq != std::string::npos && !startsWith(line, ";") &&
                equalsNoCase(trim(line.substr(0, eq)), key))
                return true;
        }
    }
    return false;
}

TEST(ShippedData, Windows1252WithCrLf) {
    for (const char* name : kShipped) {
        std::string text = shipped(name);
        // An empty file would pass every check below, so it is stopped first.
        ASSERT_FALSE(text.empty()) << name;
        EXPECT_TRUE(endsWith(text, "\r\n")) << name;
        // Splitting on CR LF and on LF gives the same number of pieces only when each LF has a CR
        // before it.
        EXPECT_EQ(split(text, "\r\n").size(), split(text, "\n").size()) << name << ": a line without CR";
        // The first CR must be the start of the first CR LF, so no bare CR comes before it.
        EXPECT_EQ(text.find('\r', 0), text.find("\r\n")) << name;
        EXPECT_EQ(text.find("\xC3"), std::string::npos) << name << ": looks like UTF-8";
    }
    // The two non-ASCII values are searched for in their Windows-1252 form, which W makes from the
    // UTF-8 source.
    EXPECT_NE(shipped(kDiffideFile).find(W("txtK02=€")), std::string::npos);
    EXPECT_NE(shipped(kNegoziazioniFile).find(W("txtP05=È autentica")), std::string::npos);
}

TEST(ShippedData, EveryKeyIsWrittenOut) {
    SettingsGroup options(kOptionsFile), paths(kPathsFile), diffide(kDiffideFile),
        negoziazioni(kNegoziazioniFile), preavvisi(kPreavvisiFile);
    // The groups are filled by the program's own definitions, so any key added there must also
    // appear in the shipped file.
    defineMainOptions(options);
    defineWorkPaths(paths);
    defineLayout(LayoutKind::Diffide, diffide);
    defineLayout(LayoutKind::Negoziazioni, negoziazioni);
    defineLayout(LayoutKind::Preavvisi, preavvisi);
    for (const SettingsGroup* g : {&options, &paths, &diffide, &negoziazioni, &preavvisi}) {
        // The group's file name picks which shipped file must hold its keys.
        std::string text = shipped(g->fileName().c_str());
        for (const Setting& s : g->all())
            EXPECT_TRUE(hasKeyLine(text, s.section, s.key))
                << g->fileName() << " " << s.section << "." << s.key;
    }
    std::string text = shipped(kOptionsFile);
    // Two option keys are expected under Opzioni beyond those the definitions list, each with a
    // comment line right above it.
    for (const char* extra : {"ascCOMMANDS", "nomiPDF"}) {
        EXPECT_TRUE(hasKeyLine(text, "Opzioni", extra)) << extra;
        // Searching with the leading CR LF finds the key at the start of a line, not inside
        // another key or value.
        size_t at = text.find(std::string("\r\n") + extra + "=");
        ASSERT_NE(at, std::string::npos) << extra;
        // The last CR LF before that one ends the line above, so two bytes past it is that line's
        // first character.
        size_t previous = text.rfind("\r\n", at - 1);
        EXPECT_EQ(text[previous + 2], ';') << extra << " has no comment above it";
    }
}

// Reading the shipped files gives the built-in defaults, except for the values the firm sets.
TEST(ShippedData, ValuesAreTheDefaultsExceptTheFourOptions) {
    // Two program folders: one holds the shipped files, the other files with only their section
    // headers, so reading the second yields the built-in defaults.
    test::ProgramFolder shippedFolder, defaultsFolder;
    for (const char* name : kShipped)
        shippedFolder.dir.write(name, shipped(name));
    for (auto [name, section] : {std::pair{kOptionsFile, "Opzioni"},
                                 {kPathsFile, "DIFFIDE"},
                                 {kDiffideFile, "Diffide"},
                                 {kNegoziazioniFile, "negoziazioni"},
                                 {kPreavvisiFile, "Preavvisi"}})
        defaultsFolder.dir.write(name, std::string("[") + section + "]\r\n");

    for (test::ProgramFolder* f : {&shippedFolder, &defaultsFolder}) {
        // Both folders get a Desktop, so path settings that fall back to the desktop resolve the
        // same way in each.
        fs::create_directories(f->dir.path() / "Desktop");
        f->ctx.desktopFolder = f->path("Desktop");
        // Loading must succeed with no message in both folders; otherwise the comparison below
        // would be of a partial load.
        ASSERT_TRUE(loadStartupSettings(f->ctx));
        EXPECT_TRUE(f->op.messages.empty());
    }
    auto lines = [](test::ProgramFolder& f) {
        std::vector<std::string> all;
        for (const SettingsGroup* g :
             {&f.ctx.options, &f.ctx.paths, &f.ctx.diffide, &f.ctx.negoziazioni, &f.ctx.preavvisi})
            for (const std::string& l : g->describe())
                all.push_back(replaceAll(l, f.dir.folder(), "<app>/"));
        return all;
    };
    std::vector<std::string> expected = lines(defaultsFolder);
    // The firm's four options, and layout values that make good letters where the built-in defaults do not:
    // the PREAVVISI closing boxes a text column wide, the NEGOZIAZIONI footer on two lines at both margins.
    for (std::string& l : expected) {
        // Each expected default line starting with one of these "file.section.key=" prefixes gets
        // the shipped value instead.
        for (auto [prefix, value] : {std::pair{"Tuk_SpoolManager_BRIX.Opzioni.faiBACKUP=", "1"},
                                     {"Tuk_SpoolManager_BRIX.Opzioni.chiediBACKUP=", "1"},
                                     {"Tuk_SpoolManager_BRIX.Opzioni.textHSPACING=", "2.25"},
                                     {"Tuk_SpoolManager_BRIX.Opzioni.textLSPACING=", "2.1"},
                                     {"Tuk_SpoolManager_PREAVVISI.Preavvisi.txtJ1W=", "170"},
                                     {"Tuk_SpoolManager_PREAVVISI.Preavvisi.txtJ3W=", "170"},
                                     {"Tuk_SpoolManager_PREAVVISI.Preavvisi.txtJ5W=", "170"},
                                     {"Tuk_SpoolManager_PREAVVISI.Preavvisi.txtP1W=", "170"},
                                     {"Tuk_SpoolManager_NEGOZIAZIONI.negoziazioni.txtR1Y=", "280"},
                                     {"Tuk_SpoolManager_NEGOZIAZIONI.negoziazioni.txtR2Y=", "284"},
                                     {"Tuk_SpoolManager_NEGOZIAZIONI.negoziazioni.txtR3X=", "190"},
                                     {"Tuk_SpoolManager_NEGOZIAZIONI.negoziazioni.txtR3Y=", "280"},
                                     {"Tuk_SpoolManager_NEGOZIAZIONI.negoziazioni.txtR4X=", "190"},
                                     {"Tuk_SpoolManager_NEGOZIAZIONI.negoziazioni.txtR4Y=", "284"}}) {
            if (startsWith(l, prefix)) l = std::string(prefix) + value;
        }
    }
    EXPECT_EQ(lines(shippedFolder), expected);
    // faiBACKUP and chiediBACKUP at 1 also set the context's two backup flags.
    EXPECT_TRUE(shippedFolder.ctx.fBAK);
    EXPECT_TRUE(shippedFolder.ctx.fAskBAK);
}

} // namespace
} // namespace tuk
