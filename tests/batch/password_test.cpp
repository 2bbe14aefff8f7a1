// The batch program's mail password: a file only its owner can read, else the environment.
#include "batch/password.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tuk::batch {
namespace {

namespace fs = std::filesystem;

// Each case writes its text to a file named after it, sets its mode and reads it back. An
// owner-only file gives its first line without the CR LF or LF ending, or the whole text if there
// is no line end. A group or others read bit, or an empty first line, gives an empty password and
// an error. The message shows the mode in octal: owner_read with group_read is 0400 | 0040 = 0440.
TEST(BatchPassword, AFileOthersMayReadIsRefused) {
    test::TempDir dir;
    const struct {
        const char* what;
        std::string text;
        fs::perms mode;
        std::string password;
        std::string error; // its start
    } cases[] = {
        {"owner only", "Pw-segreta\r\nnext line\n", fs::perms::owner_read | fs::perms::owner_write,
         "Pw-segreta", ""},
        {"no line end", "Pw segreta;2", fs::perms::owner_read, "Pw segreta;2", ""},
        {"group may read", "Pw", fs::perms::owner_read | fs::perms::group_read, "",
         "the password file " + (dir.path() / "group may read").string() +
             " may be read by others (mode 0440)"},
        {"others may read", "Pw", fs::perms::owner_read | fs::perms::others_read, "", "the password file"},
        {"empty first line", "\nPw", fs::perms::owner_read, "", "the password file"},
    };
    for (const auto& c : cases) {
        const fs::path file = dir.path() / c.what;
        // The mode is set after writing, so the case's mode replaces whatever mode the file got
        // when it was created.
        dir.write(c.what, c.text);
        fs::permissions(file, c.mode);
        std::string error;
        EXPECT_EQ(readPasswordFile(file.string(), error), c.password) << c.what;
        // An empty expected start matches any error, so the next check also requires the error to
        // be empty exactly when none is expected.
        EXPECT_TRUE(error.starts_with(c.error)) << c.what << ": " << error;
        EXPECT_EQ(error.empty(), c.error.empty()) << c.what;
    }
    std::string error;
    // A missing path and a directory both give an empty password; the directory's error text is
    // not checked.
    EXPECT_EQ(readPasswordFile((dir.path() / "missing").string(), error), "");
    EXPECT_TRUE(error.starts_with("cannot read the password file")) << error;
    EXPECT_EQ(readPasswordFile(dir.path().string(), error), "");
    // A FIFO nobody writes to is refused at once, not waited on.
    const fs::path fifo = dir.path() / "fifo";
    // Mode 0600 meets the owner-only rule, so the refusal can only come from the file type.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(readPasswordFile(fifo.string(), error), "");
    EXPECT_EQ(error, "the password file " + fifo.string() + " is not a regular file");
}

TEST(BatchPassword, WithoutAFileTheEnvironmentGivesIt) {
    std::string error;
    ::setenv(kPasswordVariable, "dall'ambiente", 1);
    // With an empty file name, smtpPassword falls back on kPasswordVariable.
    EXPECT_EQ(smtpPassword("", error), "dall'ambiente");
    EXPECT_TRUE(error.empty());
    // Taken once: the environment no longer holds it.
    EXPECT_EQ(std::getenv(kPasswordVariable), nullptr);
    EXPECT_EQ(smtpPassword("", error), "");
    EXPECT_EQ(error, "no password for the mail server: set TUK_SMTP_PASSWORD or give --password-file FILE");
}

// The PEC mailbox's password: its own variable, else the submission server's.
TEST(BatchPassword, TheMailboxTakesItsOwnVariableElseTheSubmissionServers) {
    const struct {
        const char* imap;
        const char* smtp;
        std::string password;
    } cases[] = {{"casella", "invio", "casella"},
                 {nullptr, "invio", "invio"},
                 {"casella", nullptr, "casella"},
                 {nullptr, nullptr, ""}};
    for (const auto& c : cases) {
        // Every case sets or clears both variables first, so no value is left over from an earlier
        // case.
        for (const auto& [variable, value] :
             {std::pair{kImapPasswordVariable, c.imap}, {kPasswordVariable, c.smtp}})
            value ? ::setenv(variable, value, 1) : ::unsetenv(variable);
        std::string error;
        EXPECT_EQ(imapPassword("", error), c.password);
        EXPECT_EQ(error, c.password.empty() ? "no password for the PEC mailbox: set TUK_IMAP_PASSWORD or "
                                              "TUK_SMTP_PASSWORD or give --password-file FILE"
                                            : "");
    }
}

} // namespace
} // namespace tuk::batch
