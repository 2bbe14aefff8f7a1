// The batch program run as a process on a prepared program folder.
#include "common/text.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tuk {
namespace {

namespace fs = std::filesystem;

// The five settings files SetUp copies into the program folder; the read-only tests compare the
// user's copies with these.
const char* const kSettingsFiles[] = {"Tuk_SpoolManager_BRIX.ini", "Tuk_SpoolManager_BRIX_Percorsi.ini",
                                      "Tuk_SpoolManager_DIFFIDE.ini", "Tuk_SpoolManager_NEGOZIAZIONI.ini",
                                      "Tuk_SpoolManager_PREAVVISI.ini"};

struct ProcessResult {
    int exitCode = -1;
    std::vector<std::string> out;
    std::string err;
};

// Only the settings files are copied, not the images, so the printed __img paths show that
// --settings resolves paths without needing the files to exist.
struct BatchProgram : ::testing::Test {
    test::TempDir dir;
    fs::path home = dir.path() / "prog";

    void SetUp() override {
        fs::create_directories(home);
        fs::create_directories(dir.path() / "user" / "Desktop");
        for (const char* name : kSettingsFiles)
            fs::copy_file(fs::path(TUK_DATA_DIR) / name, home / name);
    }

    static std::string quoted(const std::string& s) { return "'" + replaceAll(s, "'", "'\\''") + "'"; }

    // Runs `exe args` with a known home folder and no desktop override. `prefix` comes before all that,
    // `inner` (an `env` command) right before the program.
    ProcessResult run(const std::string& exe, const std::string& args, const std::string& prefix = "",
                      const std::string& inner = "") {
        std::string out = (dir.path() / "stdout").string(), err = (dir.path() / "stderr").string();
        // XDG_CONFIG_HOME is unset as well, so by default the user's folder depends only on HOME.
        // `prefix` can wrap the whole command (for example setpriv), and `inner` can set or unset
        // variables just for the program.
        std::string cmd = prefix + "env -u XDG_DESKTOP_DIR -u XDG_CONFIG_HOME HOME=" +
                          quoted((dir.path() / "user").string()) + " " + inner + quoted(exe) + " " + args +
                          " >" + quoted(out) + " 2>" + quoted(err);
        int status = std::system(cmd.c_str());
        ProcessResult r;
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::string text = test::readFile(out);
        // Splitting text that ends in a newline leaves an empty last piece: "a\nb\n" gives
        // {"a","b",""}, and the empty piece is dropped to get {"a","b"}.
        r.out = split(text, "\n");
        if (!r.out.empty() && r.out.back().empty()) r.out.pop_back();
        r.err = test::readFile(err);
        return r;
    }
    ProcessResult runSettings() { return run(TUK_BATCH_EXE, "--settings --home " + quoted(home.string())); }

    // Returns the first line that starts with the prefix. When there is none, it returns a
    // "(missing …)" marker, so a failed EXPECT_EQ names the absent key instead of showing an empty
    // string.
    static std::string find(const std::vector<std::string>& lines, const std::string& prefix) {
        for (const std::string& l : lines)
            if (startsWith(l, prefix)) return l;
        return "(missing " + prefix + ")";
    }
};

TEST_F(BatchProgram, PrintsEveryResolvedSettingOfTheShippedFiles) {
    ProcessResult r = runSettings();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // One line for the settings folder, plus the expected count of setting lines across all the
    // files.
    ASSERT_EQ(r.out.size(), 1u + 27u + 15u + 11u + 15u + 111u + 84u + 83u);

    const std::string prog = home.string() + "/", desk = (dir.path() / "user" / "Desktop").string() + "/";
    EXPECT_EQ(r.out[0], "settings folder: " + prog); // the program folder can be written
    EXPECT_EQ(r.out[1], "Tuk_SpoolManager_BRIX.Opzioni.headLOGO=" + prog + "__img/BRIX_Spool_Head_BANN.jpg");
    EXPECT_EQ(r.out.back(), "Tuk_SpoolManager_PREAVVISI.Preavvisi.txtP1H=25");
    const std::vector<std::string> expectedLines = {
        "Tuk_SpoolManager_BRIX.Opzioni.textHSPACING=2.25",
        "Tuk_SpoolManager_BRIX.Opzioni.textLSPACING=2.1",
        "Tuk_SpoolManager_BRIX.Opzioni.faiBACKUP=1",
        "Tuk_SpoolManager_BRIX.Opzioni.chiediBACKUP=1",
        "Tuk_SpoolManager_BRIX.Opzioni.pdfA=0",
        "Tuk_SpoolManager_BRIX.Opzioni.pdfJOBS=0",
        "Tuk_SpoolManager_BRIX.Opzioni.headLOGO2=",
        "Tuk_SpoolManager_BRIX.Invio.rubrica=Tuk_SpoolManager_Rubrica.csv",
        "Tuk_SpoolManager_BRIX.Invio.smtpURL=",
        "Tuk_SpoolManager_BRIX.Invio.limiteMINUTO=6",
        "Tuk_SpoolManager_BRIX.Firma.firmaDI=0",
        "Tuk_SpoolManager_BRIX.Firma.tsaURL=",
        "Tuk_SpoolManager_BRIX.Invio.oggettoPR=Preavviso di azione giudiziaria - cliente $$CODICE$$",
        "Tuk_SpoolManager_BRIX.Invio.testoPR=Spett.le $$NOME$$,\\n\\nin allegato Vi trasmettiamo in formato "
        "PDF il "
        "preavviso di azione giudiziaria del $$DATA$$ relativo alla posizione cliente $$CODICE$$.\\nPer "
        "qualsiasi "
        "chiarimento l'Ufficio Crediti è a Vostra disposizione.\\n\\nDistinti saluti\\n\\nBRIX ITALIA S.R.L. "
        "- "
        "Ufficio Crediti", // UTF-8 on the terminal
        "Tuk_SpoolManager_BRIX_Percorsi.PROMEMORIA.pathSRC=" + desk,
        "Tuk_SpoolManager_BRIX_Percorsi.PREAVVISI.pathDST=" + desk,
        std::string("Tuk_SpoolManager_BRIX_Percorsi.DIFFIDE.fileMASK=Spool ASCII DIFFIDE (txt)|DI*.txt|Tutti "
                    "i files|*.*|"),
        "Tuk_SpoolManager_DIFFIDE.Opzioni.difQI1=" + prog + "__img/Brix_AvvTolven.jpg",
        "Tuk_SpoolManager_DIFFIDE.Diffide.txtK02=€", // UTF-8 on the terminal
        "Tuk_SpoolManager_NEGOZIAZIONI.negoziazioni.indB01=Spett.le ",
        "Tuk_SpoolManager_NEGOZIAZIONI.negoziazioni.txtP05=È autentica",
        "Tuk_SpoolManager_NEGOZIAZIONI.Opzioni.imgQ01=",
        "Tuk_SpoolManager_PREAVVISI.Preavvisi.stpZ02=4.1",
    };
    for (const std::string& expected : expectedLines) {
        // The key keeps its '=' so that a longer key sharing the same start cannot match in its
        // place.
        std::string key = expected.substr(0, expected.find('=') + 1);
        EXPECT_EQ(find(r.out, key), expected);
    }

    // Files in the order options, paths, DIFFIDE, NEGOZIAZIONI, PREAVVISI.
    const std::vector<std::string> order = {"Tuk_SpoolManager_BRIX.", "Tuk_SpoolManager_BRIX_Percorsi.",
                                            "Tuk_SpoolManager_DIFFIDE.", "Tuk_SpoolManager_NEGOZIAZIONI.",
                                            "Tuk_SpoolManager_PREAVVISI."};
    // `at` only moves forward: a line from a file that should come earlier sends it past the end
    // and fails the assertion. The trailing dot in each prefix keeps "Tuk_SpoolManager_BRIX." from
    // matching "Tuk_SpoolManager_BRIX_Percorsi." lines.
    size_t at = 0;
    for (const std::string& line : std::vector(r.out.begin() + 1, r.out.end())) {
        while (at < order.size() && !startsWith(line, order[at]))
            ++at;
        ASSERT_LT(at, order.size()) << line;
    }

    std::string log = test::readFile(home / "Tuk_SpoolManager_BRIX.log");
    std::vector<std::string> logLines = split(log, "\r\n");
    ASSERT_EQ(logLines.size(), 8u) << log; // seven lines and the empty rest after the last CR LF
    // Only the part after each line's first eight characters is compared.
    EXPECT_EQ(logLines[0].substr(8), " Esecuzione delle procedure di avvio");
    EXPECT_EQ(logLines[6].substr(8), " Inizializzo il layout dei PREAVVISI");
}

TEST_F(BatchProgram, MissingOptionsOrLayoutFileStopsWithTheMessage) {
    struct Case {
        const char* file;
        std::string message;
    } cases[] = {
        {"Tuk_SpoolManager_BRIX.ini",
         "Mancano i parametri di base: Il file dei parametri di base non esiste!"},
        {"Tuk_SpoolManager_DIFFIDE.ini",
         "Mancano i parametri di stampa: Il file dei parametri delle DIFFIDE non esiste!"},
        {"Tuk_SpoolManager_NEGOZIAZIONI.ini",
         "Mancano i parametri di stampa: Il file dei parametri dei NEGOZIAZIONI non esiste!"},
        {"Tuk_SpoolManager_PREAVVISI.ini",
         "Mancano i parametri di stampa: Il file dei parametri dei PREAVVISI non esiste!"},
    };
    // Each file is moved aside and restored before the checks, so every case runs with just its
    // own file missing, whatever the previous assertions found.
    for (const Case& c : cases) {
        fs::path moved = dir.path() / "moved.ini";
        fs::rename(home / c.file, moved);
        ProcessResult r = runSettings();
        fs::rename(moved, home / c.file);
        EXPECT_EQ(r.exitCode, 1) << c.file;
        // A missing required file stops the program before any setting is printed.
        EXPECT_TRUE(r.out.empty()) << c.file;
        // The message is followed by a blank line and then the missing file's full path in
        // brackets.
        EXPECT_EQ(r.err, c.message + "\n\n[" + (home / c.file).string() + "]\n");
    }
}

TEST_F(BatchProgram, MissingPathsFileWarnsAndLeavesThePathsEmpty) {
    // Unlike the options and layout files, a missing paths file is only a warning: the exit is 0
    // and its values print empty.
    fs::remove(home / "Tuk_SpoolManager_BRIX_Percorsi.ini");
    ProcessResult r = runSettings();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(
        startsWith(r.err, "Manca il file dei percorsi dei dati: Il file dei PERCORSI DI LAVORO non esiste!"))
        << r.err;
    EXPECT_EQ(find(r.out, "Tuk_SpoolManager_BRIX_Percorsi.DIFFIDE.fileMASK="),
              "Tuk_SpoolManager_BRIX_Percorsi.DIFFIDE.fileMASK=");
}

TEST_F(BatchProgram, ProgramFolderDefaultsToTheExecutablesFolder) {
    // No --home is given, so the program folder must come from where the executable lies, which
    // the headLOGO path under `home` shows.
    fs::copy_file(TUK_BATCH_EXE, home / "tuk-spoolbatch");
    ProcessResult r = run((home / "tuk-spoolbatch").string(), "--settings");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(find(r.out, "Tuk_SpoolManager_BRIX.Opzioni.headLOGO="),
              "Tuk_SpoolManager_BRIX.Opzioni.headLOGO=" + home.string() + "/__img/BRIX_Spool_Head_BANN.jpg");
}

// An installed program folder: the user who runs the program cannot write it. As root the program runs as
// "nobody"; otherwise the folder loses its write bits for the test.
struct ReadOnlyProgramFolder : BatchProgram {
    fs::path config = dir.path() / "user" / "config";
    // The user's settings folder the program is expected to create under XDG_CONFIG_HOME.
    fs::path own = config / "tuk-spoolmanager";
    std::string prefix;

    void SetUp() override {
        BatchProgram::SetUp();
        fs::copy_file(TUK_BATCH_EXE, home / "tuk-spoolbatch");
        fs::create_directories(config);
        // Others get read and search rights on the temp folder so that uid 65534 can reach the
        // program folder when the test runs as root.
        fs::permissions(dir.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
        if (geteuid() == 0) {
            // The user folder is handed to uid 65534 so the program, running as that user, can
            // create its settings folder there.
            ASSERT_EQ(std::system(("chown -R 65534:65534 " + quoted((dir.path() / "user").string())).c_str()),
                      0);
            prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
        } else {
            // A non-root test makes the program folder read-only by removing its write bits
            // instead.
            fs::permissions(home, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
        }
    }
    // Owner write is restored so the temporary folder can be deleted afterwards.
    void TearDown() override { fs::permissions(home, fs::perms::owner_write, fs::perm_options::add); }
    ProcessResult runInstalled(const std::string& args) {
        // The config folder is set only for the program, so the settings folder resolves to `own`.
        return run((home / "tuk-spoolbatch").string(), args, prefix,
                   "env XDG_CONFIG_HOME=" + quoted(config.string()) + " ");
    }
};

TEST_F(ReadOnlyProgramFolder, SettingsLogAndFlagsLiveInTheUsersFolder) {
    ProcessResult r = runInstalled("--settings");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_FALSE(r.out.empty());
    // With the program folder read-only, the settings folder becomes the user's.
    EXPECT_EQ(r.out[0], "settings folder: " + own.string() + "/");
    // Pictures and fonts are still the program folder's.
    EXPECT_EQ(find(r.out, "Tuk_SpoolManager_BRIX.Opzioni.headLOGO="),
              "Tuk_SpoolManager_BRIX.Opzioni.headLOGO=" + home.string() + "/__img/BRIX_Spool_Head_BANN.jpg");
    // The first run fills the user's folder with exact copies of the program folder's settings
    // files.
    for (const char* name : kSettingsFiles)
        EXPECT_EQ(test::readFile(own / name), test::readFile(home / name)) << name;
    EXPECT_TRUE(fs::exists(own / "Tuk_SpoolManager_BRIX.log"));
    EXPECT_FALSE(fs::exists(home / "Tuk_SpoolManager_BRIX.log"));

    // The user's copy is read from then on, not filled again.
    std::string options = test::readFile(own / "Tuk_SpoolManager_BRIX.ini");
    ASSERT_NE(options.find("faiBACKUP=1"), std::string::npos);
    // 11 is the length of "faiBACKUP=1"; the edit is written back in binary mode so the CR LF line
    // ends stay as they are.
    options.replace(options.find("faiBACKUP=1"), 11, "faiBACKUP=0");
    std::FILE* f = std::fopen((own / "Tuk_SpoolManager_BRIX.ini").c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(options.data(), 1, options.size(), f);
    std::fclose(f);
    // Deleting one copy checks that only missing files are copied again, while the edited copy is
    // kept.
    fs::remove(own / "Tuk_SpoolManager_PREAVVISI.ini");
    r = runInstalled("--settings");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(find(r.out, "Tuk_SpoolManager_BRIX.Opzioni.faiBACKUP="),
              "Tuk_SpoolManager_BRIX.Opzioni.faiBACKUP=0");
    EXPECT_EQ(test::readFile(own / "Tuk_SpoolManager_PREAVVISI.ini"),
              test::readFile(home / "Tuk_SpoolManager_PREAVVISI.ini")); // a lost file comes back
}

TEST_F(ReadOnlyProgramFolder, UnknownUserFolderFallsBackToTheProgramFolder) {
    // Without HOME and XDG_CONFIG_HOME there is no user's folder: the program folder is used as before,
    // and what cannot be written there is not written.
    ProcessResult r = run((home / "tuk-spoolbatch").string(), "--settings", prefix, "env -u HOME ");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out[0], "settings folder: " + home.string() + "/");
    // Nothing is created under the config folder either.
    EXPECT_FALSE(fs::exists(own));
}

TEST_F(BatchProgram, BadCommandLineIsRefused) {
    ProcessResult r = run(TUK_BATCH_EXE, "--nonsense");
    // An unknown option exits 2, the same code as a malformed --preview number.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(startsWith(r.err, "tuk-spoolbatch: unknown option --nonsense")) << r.err;
    // The command line is refused before the log file is written.
    EXPECT_FALSE(fs::exists(home / "Tuk_SpoolManager_BRIX.log"));
}

} // namespace
} // namespace tuk
