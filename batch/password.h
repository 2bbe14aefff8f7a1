#pragma once
// The mail server's password of the batch program: the first line of the file --password-file names, which
// only its owner may read, else the environment's TUK_SMTP_PASSWORD. It is never written anywhere.

#include <string>

namespace tuk::batch {

inline constexpr const char* kPasswordVariable = "TUK_SMTP_PASSWORD";

// The password, or "" with `error` saying why there is none (English, for standard error).
std::string smtpPassword(const std::string& passwordFile, std::string& error);

// The first line of the file (without CR LF), when it is a regular file that neither its group nor others
// may read; else "" and why.
std::string readPasswordFile(const std::string& file, std::string& error);

} // namespace tuk::batch
