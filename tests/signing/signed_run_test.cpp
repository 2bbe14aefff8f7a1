// tuk-spoolbatch composing a kind that [Firma] signs: every letter left under its name is signed, and a key
// that cannot sign stops the run before the first letter.
#include "common/text.h"
#include "tests/signing/signing_parts.h"
#include "tools/spoolgen/spoolgen.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace tuk::test {
namespace {

namespace fs = std::filesystem;

// exitCode is -1 when the program did not exit normally; err is its standard error text.
struct Result {
    int exitCode = -1;
    std::string err;
};

struct SignedRun : ::testing::Test {
    TempDir dir;
    fs::path home = dir.path() / "prog", out = dir.path() / "lettere", pinFile = dir.path() / "pin";
    std::string spool;

    // Quotes for sh by wrapping in single quotes and turning each inner quote into '\''. For
    // example, it's becomes 'it'\''s'.
    static std::string word(const std::string& s) { return "'" + replaceAll(s, "'", "'\\''") + "'"; }

    // XDG_DESKTOP_DIR and TUK_SIGN_PIN are removed so the outer environment cannot supply them.
    // HOME points into the temporary folder, and `env` adds assignments. Every run uses --all
    // --jobs 2; stdout is discarded and stderr is read back from a file.
    Result batch(const std::string& args, const std::string& env = "", const std::string& kind = "DI") {
        const std::string e = (dir.path() / "stderr").string();
        const std::string cmd =
            "env -u XDG_DESKTOP_DIR -u TUK_SIGN_PIN HOME=" + word((dir.path() / "user").string()) + " " +
            env + " " + word(TUK_BATCH_EXE) + " --home " + word(home.string()) + " --kind " + kind +
            " --all --jobs 2 --spool " + word(spool) + " --out " + word(out.string()) + " " + args +
            " >/dev/null 2>" + word(e);
        const int status = std::system(cmd.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(e)};
    }

    // The program folder with the shipped files; `sign` adds [Firma] with `settings`.
    void SetUp() override {
        // parts() builds the PKI and timestamp server once per program. If that failed, each test
        // stops here with the reason.
        ASSERT_EQ(parts().error, "");
        fs::create_directories(home);
        fs::create_directories(dir.path() / "user" / "Desktop");
        // A copy of the shipped data, so tests can change the options file without touching the
        // originals.
        fs::copy(TUK_DATA_DIR, home, fs::copy_options::recursive);
        spool =
            dir.write("DI_gen.txt", spoolgen::generate(spoolgen::Layout::DI, {.seed = 7, .documents = 3}));
    }
    // Sets keys of [Firma] in the options file: `settings` holds "key=value" lines ending in CR LF.
    void sign(const std::string& settings) {
        const fs::path ini = home / "Tuk_SpoolManager_BRIX.ini";
        std::string text = readFile(ini);
        const size_t section = text.find("[Firma]\r\n");
        ASSERT_NE(section, std::string::npos);
        // Walks `settings` one CR LF line at a time. For each, it finds "\r\nkey=" after the
        // [Firma] header and replaces everything up to the next CR LF with the whole line. A key
        // not found there fails the test.
        for (size_t from = 0, end; (end = settings.find("\r\n", from)) != std::string::npos; from = end + 2) {
            const std::string line = settings.substr(from, end - from);
            // The '=' is part of the search, so "firma=" cannot match "firmaDI=".
            const size_t at = text.find("\r\n" + line.substr(0, line.find('=') + 1), section);
            ASSERT_NE(at, std::string::npos) << line;
            text.replace(at + 2, text.find("\r\n", at + 2) - at - 2, line);
        }
        std::ofstream(ini, std::ios::binary) << text;
    }
    // The PIN is written with a trailing newline, and the mode is set afterwards. 0644 is the case
    // the run must refuse.
    void writePin(const std::string& pin, unsigned mode) {
        std::ofstream(pinFile, std::ios::binary) << pin << "\n";
        ::chmod(pinFile.c_str(), mode);
    }
    std::vector<fs::path> letters() const {
        std::vector<fs::path> found;
        if (fs::exists(out))
            for (const auto& e : fs::directory_iterator(out))
                if (e.path().extension() == ".pdf") found.push_back(e.path());
        return found;
    }
};

// Signing through a PKCS#11 token, named by module, token label and key label, with a timestamp
// server: all three letters verify with a timestamp token, and the log names the signer.
TEST_F(SignedRun, EveryLetterOfTheRunIsSignedWithTheTokensKeyAndATimestamp) {
    sign("firmaDI=1\r\npkcs11=" + kSoftHsmModule +
         "\r\ntoken=Tuk Firma\r\nchiave=firma\r\ntsaURL=" + parts().tsaUrl() + "\r\n");
    writePin("1234", 0600);
    const Result r = batch("--pin-file " + word(pinFile.string()));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<fs::path> made = letters();
    ASSERT_EQ(made.size(), 3u);
    for (const fs::path& letter : made) {
        SCOPED_TRACE(letter.filename().string());
        expectVerified(letter, true, false);
    }
    const std::string log = readFile(home / "Tuk_SpoolManager_BRIX.log");
    EXPECT_NE(log.find("pdfFIRMA firmatario Mario Rossi"), std::string::npos) << log;
}

// Each kind, with normal or extreme data and optionally PDF/A, is signed with a certificate file.
// SA and PS give one letter from two documents; the others give two. The same run unsigned must
// then extract to identical text.
TEST_F(SignedRun, TheLettersOfEveryKindAreSignedWithNormalAndExtremeDataAndAsPdfAAndReadAsUnsignedOnes) {
    struct Case {
        const char* kind;
        spoolgen::Layout layout;
        bool extreme;
        bool archival;
    };
    const Case cases[] = {
        {"DI", spoolgen::Layout::DI, true, true},  {"NE", spoolgen::Layout::NE, false, true},
        {"NE", spoolgen::Layout::NE, true, false}, {"PR", spoolgen::Layout::PR, true, true},
        {"SA", spoolgen::Layout::SA, true, true},  {"PS", spoolgen::Layout::PS, false, false},
        {"PS", spoolgen::Layout::PS, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.extreme ? ", extreme" : "") + (c.archival ? ", PDF/A" : ""));
        fs::remove_all(out);
        // The options file is restored from the shipped copy in each case, so the previous case's
        // [Firma] keys and pdfA setting do not carry over.
        std::string ini = readFile(fs::path(TUK_DATA_DIR) / "Tuk_SpoolManager_BRIX.ini");
        if (c.archival) ini = replaceAll(ini, "pdfA=0", "pdfA=1");
        std::ofstream(home / "Tuk_SpoolManager_BRIX.ini", std::ios::binary) << ini;
        sign(std::string("firma") + c.kind + "=1\r\ncertificato=" + parts().file("signer.p12") + "\r\n");
        spool = dir.write(std::string(c.kind) + "_gen.txt",
                          spoolgen::generate(c.layout, {.seed = 11, .documents = 2, .extreme = c.extreme}));
        const Result r = batch("", "TUK_SIGN_PIN=1234", c.kind);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::vector<fs::path> made = letters();
        EXPECT_EQ(made.size(),
                  c.layout == spoolgen::Layout::SA || c.layout == spoolgen::Layout::PS ? 1u : 2u);
        for (const fs::path& letter : made) {
            SCOPED_TRACE(letter.filename().string());
            expectVerified(letter, false, c.archival);
        }

        // The same letters unsigned read the same, page for page.
        const fs::path signedOut = out;
        // `out` is pointed at a second folder so letters() lists the unsigned run; it is restored
        // before the comparison.
        out = dir.path() / "unsigned";
        fs::remove_all(out);
        std::ofstream(home / "Tuk_SpoolManager_BRIX.ini", std::ios::binary) << ini;
        ASSERT_EQ(batch("", "", c.kind).exitCode, 0);
        std::vector<fs::path> plain = letters(), signedLetters = made;
        out = signedOut;
        // Both lists are sorted by path, and the folders differ only in their parent, so the pairs
        // line up by file name.
        std::sort(plain.begin(), plain.end());
        std::sort(signedLetters.begin(), signedLetters.end());
        ASSERT_EQ(plain.size(), signedLetters.size());
        for (size_t i = 0; i < plain.size(); ++i) {
            const Tool unsignedText = run("pdftotext -layout " + shellWord(plain[i]) + " -");
            const Tool signedText = run("pdftotext -layout " + shellWord(signedLetters[i]) + " -");
            EXPECT_EQ(unsignedText.status, 0);
            EXPECT_EQ(signedText.output, unsignedText.output);
        }
    }
}

// Each failing key must give exit code 1, a stderr naming the cause, and no PDF at all in the
// output folder.
TEST_F(SignedRun, AKeyThatCannotSignLeavesNoLetter) {
    struct Case {
        const char* name;
        const char* env;
        unsigned pinMode; // 0: no --pin-file
        const char* said;
    };
    for (const Case& c : {Case{"wrong PIN", "TUK_SIGN_PIN=4321", 0, "PIN errato per il certificato"},
                          Case{"no PIN", "", 0, "manca il PIN"},
                          Case{"PIN file others may read", "", 0644, "may be read by others"}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(out);
        fs::copy_file(TUK_DATA_DIR "/Tuk_SpoolManager_BRIX.ini", home / "Tuk_SpoolManager_BRIX.ini",
                      fs::copy_options::overwrite_existing);
        sign("firmaDI=1\r\ncertificato=" + parts().file("signer.p12") + "\r\n");
        std::string args;
        if (c.pinMode != 0) {
            writePin("1234", c.pinMode);
            args = "--pin-file " + word(pinFile.string());
        }
        const Result r = batch(args, c.env);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_TRUE(letters().empty());
    }
}

} // namespace
} // namespace tuk::test
