#pragma once
// The mail servers' passwords of the batch program: the first line of the file --password-file names, which
// only its owner may read, else the environment's TUK_SMTP_PASSWORD (for the PEC mailbox TUK_IMAP_PASSWORD,
// else TUK_SMTP_PASSWORD). They are never written anywhere.

#include <string>

namespace tuk::batch {

inline constexpr const char* kPasswordVariable = "TUK_SMTP_PASSWORD";
inline constexpr const char* kImapPasswordVariable = "TUK_IMAP_PASSWORD";

// The submission server's password, or "" with `error` saying why there is none (English, for standard
// error). A password taken from the environment is removed from it, and its bytes in the process's first
// environment block are cleared.
std::string smtpPassword(const std::string& passwordFile, std::string& error);
// The PEC mailbox's password, the same way.
std::string imapPassword(const std::string& passwordFile, std::string& error);

// The first line of the file (without CR LF), when it is a regular file that neither its group nor others
// may read; else "" and why.
std::string readPasswordFile(const std::string& file, std::string& error);

// While a password is held the process leaves no core dump and other processes of the user cannot read its
// memory (Linux); false gives the usual state back.
void holdingSecret(bool held);

// The password's bytes cleared, and the process's usual state back.
void forgetPassword(std::string& password);

} // namespace tuk::batch
