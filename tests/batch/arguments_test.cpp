/*
 * Checks parseArguments of the batch program with tables of cases. Each case gives an argument
 * list and what the parser must return: an error text, which is empty when the list is accepted,
 * and the fields that option fills. The checks work per option: settings and home, preview, jobs,
 * send, again and print, and receipts. Most tests also check that usage() or helpText() still name
 * the option, so the help cannot drift from what the parser takes.
 */
#include "batch/arguments.h"

#include <gtest/gtest.h>

namespace tuk::batch {
namespace {

// Covers the settings switch, a home value given as the next word or after "=", and refusals. A
// lone --home has nothing to do, an empty list is refused, --home may lack its value, a switch may
// be given a value, and a name may be misspelt or lack its dashes.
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
        // The first argument labels a failed expectation; an empty list shows "(none)", since
        // front() on it is not allowed.
        std::string shown = c.args.empty() ? "(none)" : c.args.front();
        EXPECT_EQ(!a.error.empty(), c.error) << shown << " " << a.error;
        // Fields are checked only for accepted lists, so a refused list may leave settings and
        // home at any value.
        if (!c.error) {
            EXPECT_EQ(a.settings, c.settings) << shown;
            EXPECT_EQ(a.home, c.home) << shown;
        }
    }
    // --help alone is accepted, unlike an empty list.
    EXPECT_TRUE(parseArguments({"--help"}).error.empty());
}

TEST(BatchArguments, PreviewWantsADocumentNumberAFileAndNoRunOptions) {
    struct Case {
        std::vector<std::string> args;
        // -1 where the number itself was refused: "0" and "two" both give -1 with the same
        // message. When the number is fine but another rule fails, it stays parsed, as 2 does when
        // --out is missing.
        long long preview;
        std::string error;
    } cases[] = {
        {{"--kind", "DI", "--spool", "s", "--preview", "2", "--out", "p.pdf"}, 2, ""},
        {{"--kind", "DI", "--spool", "s", "--preview=1", "--out", "p.pdf", "--date", "01/02/2026"}, 1, ""},
        {{"--kind", "DI", "--preview", "0", "--out", "p.pdf"},
         -1,
         "--preview wants a document number from 1"},
        {{"--kind", "DI", "--preview", "two", "--out", "p.pdf"},
         -1,
         "--preview wants a document number from 1"},
        {{"--kind", "DI", "--preview", "2"}, 2, "--preview needs --kind and --out FILE.pdf"},
        {{"--preview", "2", "--out", "p.pdf"}, 2, "--preview needs --kind and --out FILE.pdf"},
        {{"--kind", "DI", "--preview", "2", "--out", "p.pdf", "--all"},
         2,
         "--preview cannot be combined with --dump, --all or --yes"},
    };
    for (const Case& c : cases) {
        const Arguments a = parseArguments(c.args);
        // c.args[2] labels a failure; every case here has at least three arguments.
        EXPECT_EQ(a.error, c.error) << c.args[2];
        EXPECT_EQ(a.preview, c.preview) << c.args[2];
    }
    // The usage text must show --preview N and say that 1 is the first document.
    EXPECT_NE(usage().find("--preview N"), std::string::npos);
    EXPECT_NE(usage().find("1 is the first"), std::string::npos);
}

TEST(BatchArguments, JobsWantANumberFromZeroAndAComposition) {
    struct Case {
        std::vector<std::string> args;
        // -1 when --jobs is absent and 0 when it is given as zero. -2 for any refused value: "-1",
        // a word, "2x" with trailing letters, or nothing after "=". A good number kept under a
        // later error, as 2 without --out, stays 2.
        int jobs;
        std::string error;
    } cases[] = {
        {{"--kind", "DI", "--spool", "s", "--out", "o"}, -1, ""},
        {{"--kind", "DI", "--spool", "s", "--out", "o", "--jobs", "0"}, 0, ""},
        {{"--kind", "DI", "--spool", "s", "--out", "o", "--jobs=4"}, 4, ""},
        {{"--kind", "DI", "--spool", "s", "--out", "o", "--jobs", "-1"}, -2, "--jobs wants a number from 0"},
        {{"--kind", "DI", "--spool", "s", "--out", "o", "--jobs", "due"}, -2, "--jobs wants a number from 0"},
        {{"--kind", "DI", "--spool", "s", "--out", "o", "--jobs", "2x"}, -2, "--jobs wants a number from 0"},
        {{"--kind", "DI", "--spool", "s", "--out", "o", "--jobs="}, -2, "--jobs wants a number from 0"},
        {{"--kind", "DI", "--spool", "s", "--dump", "--jobs", "2"}, 2, "--jobs needs --out"},
    };
    for (const Case& c : cases) {
        const Arguments a = parseArguments(c.args);
        // The last argument labels failures because the case differences sit at the end.
        EXPECT_EQ(a.error, c.error) << c.args.back();
        EXPECT_EQ(a.jobs, c.jobs) << c.args.back();
    }
    EXPECT_NE(usage().find("[--jobs N]"), std::string::npos);
    EXPECT_NE(helpText().find("--jobs N"), std::string::npos);
}

// --send after a composition of a kind that is mailed, or with the folder of an earlier run; --dry-run and
// --password-file only with it.
TEST(BatchArguments, SendWantsAComposedRunOfAMailedKindOrARunFolder) {
    // A complete DI composition; with() appends more arguments to a copy, leaving compose
    // unchanged for the next case.
    const std::vector<std::string> compose = {"--kind", "DI", "--spool", "s", "--out", "o"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = compose;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    struct Case {
        std::vector<std::string> args;
        std::string error;
        bool send;
        // Empty when --send follows a composition. The folder comes from the word after --send or
        // from after "=", even when --dry-run comes first.
        std::string folder;
        bool dryRun;
    } cases[] = {
        {with({"--send"}), "", true, "", false},
        {with({"--send", "--dry-run"}), "", true, "", true},
        {with({"--send", "--password-file", "pw"}), "", true, "", false},
        {{"--send", "run", "--dry-run"}, "", true, "run", true},
        {{"--send=run", "--date", "02/03/2026"}, "", true, "run", false},
        {{"--dry-run", "--send", "run dir"}, "", true, "run dir", true},
        {{"--send"}, "--send needs --kind, --spool and --out, or a RUNFOLDER", true, "", false},
        {{"--kind", "SA", "--spool", "s", "--out", "o", "--send"},
         "--send sends DIFFIDE, NEGOZIAZIONI and PREAVVISI letters: --kind DI, NE or PR",
         true,
         "",
         false},
        {{"--send", "run", "--kind", "DI"},
         "--send RUNFOLDER takes no --kind, --spool, --new or --out",
         true,
         "run",
         false},
        {{"--kind", "DI", "--spool", "s", "--send", "--dump"},
         "--send cannot be combined with --dump or --preview",
         true,
         "",
         false},
        {with({"--dry-run"}), "--dry-run and --password-file need --send", false, "", true},
        {{"--send", "run", "--all"}, "--all, --date and --yes need --out", true, "run", false},
    };
    for (const Case& c : cases) {
        const Arguments a = parseArguments(c.args);
        // The whole argument list joined with spaces labels failures, since the cases differ
        // anywhere in the list.
        std::string shown;
        for (const std::string& s : c.args)
            shown += s + " ";
        EXPECT_EQ(a.error, c.error) << shown;
        EXPECT_EQ(a.send, c.send) << shown;
        EXPECT_EQ(a.sendFolder, c.folder) << shown;
        // dryRun is set by --dry-run even in the case refused for lacking --send.
        EXPECT_EQ(a.dryRun, c.dryRun) << shown;
    }
    // The password file name is kept as given.
    EXPECT_EQ(parseArguments(with({"--send", "--password-file", "pw"})).passwordFile, "pw");
    // The spaces around "--send [RUNFOLDER]" are part of what must match in the usage text.
    EXPECT_NE(usage().find("  --send [RUNFOLDER]  "), std::string::npos) << usage();
    // The help must name the environment variable TUK_SMTP_PASSWORD.
    EXPECT_NE(helpText().find("TUK_SMTP_PASSWORD"), std::string::npos);
}

// --again chooses letters of a run folder to send again; --print takes a run folder alone.
TEST(BatchArguments, AgainNeedsARunFolderAndPrintStandsAlone) {
    // Only the error text is checked. --again is refused with --dry-run, or when --send follows a
    // composition instead of naming a folder. --print accepts only --home beside it.
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--send", "run", "--again", "failed,000124"}, ""},
        {{"--send", "run", "--again", "failed", "--dry-run"},
         "--again needs --send RUNFOLDER, without --dry-run"},
        {{"--kind", "DI", "--spool", "s", "--out", "o", "--send", "--again", "failed"},
         "--again needs --send RUNFOLDER, without --dry-run"},
        {{"--print", "run"}, ""},
        {{"--print", "run", "--home", "h"}, ""},
        {{"--print", "run", "--send", "run"}, "--print RUNFOLDER takes only --home"},
        {{"--print", "run", "--kind", "DI"}, "--print RUNFOLDER takes only --home"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& s : c.args)
            shown += s + " ";
        EXPECT_EQ(parseArguments(c.args).error, c.error) << shown;
    }
    // The --again value is kept as one string; the comma list is not split here.
    EXPECT_EQ(parseArguments({"--send", "run", "--again", "failed,000124"}).again, "failed,000124");
    EXPECT_EQ(parseArguments({"--print", "run"}).print, "run");
}

// --receipts takes a run folder and at most the password file and the program folder.
TEST(BatchArguments, ReceiptsWantARunFolderAlone) {
    // A bare --receipts with no value gives the generic missing-value message. Any option but
    // --password-file and --home is refused with it, and --password-file alone is refused too.
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--receipts", "run"}, ""},
        {{"--receipts=run dir", "--password-file", "pw", "--home", "h"}, ""},
        {{"--receipts"}, "missing value for --receipts"},
        {{"--receipts", "run", "--send"}, "--receipts RUNFOLDER takes only --password-file and --home"},
        {{"--receipts", "run", "--kind", "DI", "--spool", "s", "--out", "o"},
         "--receipts RUNFOLDER takes only --password-file and --home"},
        {{"--receipts", "run", "--date", "02/03/2026"},
         "--receipts RUNFOLDER takes only --password-file and --home"},
        {{"--password-file", "pw"}, "--password-file needs --send or --receipts"},
    };
    for (const auto& c : cases) {
        const Arguments a = parseArguments(c.args);
        EXPECT_EQ(a.error, c.error) << c.args[0];
    }
    // Text after "=", space included, is kept whole as the folder name.
    EXPECT_EQ(parseArguments({"--receipts=run dir"}).receipts, "run dir");
    // The usage line must show the password file as optional after RUNFOLDER.
    EXPECT_NE(usage().find("--receipts RUNFOLDER [--password-file FILE]"), std::string::npos) << usage();
    EXPECT_NE(helpText().find("TUK_IMAP_PASSWORD"), std::string::npos);
}

} // namespace
} // namespace tuk::batch
