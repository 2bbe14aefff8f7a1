/*
 * Reads the batch program's secrets, either from a file only its owner may read or from the
 * environment, and switches whether the process may be dumped while one is held. readPasswordFile
 * opens without blocking, accepts only a regular file with no group or other read bit, reads a
 * little over 64 KiB at most and keeps the first line. passwordFrom prefers the file; otherwise it
 * takes the first non-empty variable of its list, clears it and removes it. smtpPassword and
 * imapPassword differ only in the variables tried and the server named in the error. The batch
 * commands call holdingSecret after taking a password and forgetPassword when done.
 */
#include "password.h"

#include "common/text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace tuk::batch {

std::string readPasswordFile(const std::string& file, std::string& error) {
#ifdef _WIN32
    (void)file;
    // On Windows no file is read: the error points to the variable instead, and "" is returned.
    error = "--password-file is not supported on Windows: use " + std::string(kPasswordVariable);
    return {};
#else
    // Not blocking: a FIFO or a device is refused below instead of waiting for a writer.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = "cannot read the password file " + file + ": " + std::strerror(errno);
        return {};
    }
    struct stat st {};
    std::string text;
    // fstat runs on the descriptor already open, so the checks and the read concern the very same
    // file, not a name that could change between them.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "the password file " + file + " is not a regular file";
    } else if (st.st_mode & (S_IRGRP | S_IROTH)) {
        char mode[8];
        // The 07777 mask keeps the permission, setuid, setgid and sticky bits, printed as four
        // octal digits.
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        error = "the password file " + file + " may be read by others (mode " + mode +
                "): let only its owner read it (chmod 600)";
    } else {
        char buf[4096];
        ssize_t n;
        // The loop ends at end of file, on a read error, or once 65536 bytes or more are held; the
        // last chunk can take the text up to 4095 bytes past that.
        while ((n = ::read(fd, buf, sizeof buf)) > 0 && text.size() < 65536)
            text.append(buf, static_cast<size_t>(n));
        // Only a negative count is an error; leaving at the size limit keeps n positive.
        if (n < 0) error = "cannot read the password file " + file + ": " + std::strerror(errno);
    }
    ::close(fd);
    if (!error.empty()) return {};
    // Everything from the first CR or LF on is dropped: "abc\r\nxyz" gives "abc". With neither,
    // find_first_of gives npos and substr keeps the whole text.
    text = text.substr(0, text.find_first_of("\r\n"));
    // A file that starts with a line break sets the error; the returned text is then "".
    if (text.empty()) error = "the password file " + file + " holds no password on its first line";
    return text;
#endif
}

namespace {

void unsetVariable(const char* name) {
#ifdef _WIN32
    _putenv_s(name, "");
#else
    ::unsetenv(name);
#endif
}

// The file's password, else the first of the variables that is set.
std::string passwordFrom(const std::string& passwordFile, std::initializer_list<const char*> variables,
                         const std::string& server, std::string& error) {
    // A given file wins outright: if it fails, the variables are not tried.
    if (!passwordFile.empty()) return readPasswordFile(passwordFile, error);
    std::string names;
    for (const char* variable : variables) {
        char* value = std::getenv(variable);
        // A variable that is set but empty counts as unset, and the next one is tried.
        if (value && *value) {
            std::string password = value;
            // Out of the environment, and out of the process's first environment block, which the system
            // shows to the user's other processes (/proc/PID/environ).
            std::memset(value, 0, password.size());
            unsetVariable(variable);
            return password;
        }
        // The names gathered so far go into the error, joined by " or ".
        names += (names.empty() ? "" : " or ") + std::string(variable);
    }
    error = "no password for the " + server + ": set " + names + " or give --password-file FILE";
    return {};
}

} // namespace

std::string smtpPassword(const std::string& passwordFile, std::string& error) {
    return passwordFrom(passwordFile, {kPasswordVariable}, "mail server", error);
}

std::string imapPassword(const std::string& passwordFile, std::string& error) {
    // The IMAP variable is tried first, so TUK_SMTP_PASSWORD alone serves both servers.
    return passwordFrom(passwordFile, {kImapPasswordVariable, kPasswordVariable}, "PEC mailbox", error);
}

// On Linux the dumpable flag becomes 0 while held and 1 afterwards; on other systems the call does
// nothing.
void holdingSecret(bool held) {
#ifdef __linux__
    ::prctl(PR_SET_DUMPABLE, held ? 0 : 1, 0, 0, 0);
#else
    (void)held;
#endif
}

void forgetPassword(std::string& password) {
    wipe(password);
    holdingSecret(false);
}

} // namespace tuk::batch
