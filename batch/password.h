#pragma once
// The mail servers' passwords of the batch program: the first line of the file --password-file names, which
// only its owner may read, else the environment's TUK_SMTP_PASSWORD (for the PEC mailbox TUK_IMAP_PASSWORD,
// else TUK_SMTP_PASSWORD). They are never written anywhere.

#include <string>

namespace tuk::batch {

inline constexpr const char* kPasswordVariable = "TUK_SMTP_PASSWORD";
inline constexpr const char* kImapPasswordVariable = "TUK_IMAP_PASSWORD";

// The submission server's password, or "" with `error` saying why there is none (English, for standard
// error).
std::string smtpPassword(const std::string& passwordFile, std::string& error);
// The PEC mailbox's password, the same way.
std::string imapPassword(const std::string& passwordFile, std::string& error);

// The first line of the file (without CR LF), when it is a regular file that neither its group nor others
// may read; else "" and why.
std::string readPasswordFile(const std::string& file, std::string& error);

} // namespace tuk::batch
