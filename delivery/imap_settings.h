#pragma once
// The PEC mailbox where the receipts arrive, from section "Invio", and its password, which no file holds:
// the presenter asks for it (the batch program: its environment or an owner-only file).

#include <string>

namespace tuk {

struct Settings;

struct ImapSettings {
    std::string url;  // imapURL: imaps://host:993 (TLS from the start) or imap://host:143 (STARTTLS); a path
                      // names the folder, else INBOX
    std::string user; // imapUTENTE; smtpUTENTE when it is empty
    std::string password;       // never written or logged
    std::string caFile;         // certificati, full name; empty: the system's certificate store
    long connectSeconds = 30;   // to reach the server and greet it
    long responseSeconds = 120; // for each answer of the server
};

// The settings of section "Invio"; a CA file name without a root is taken in the settings folder.
ImapSettings imapSettings(const Settings& settings, std::string password);

// Why the settings cannot be used to read the receipts (Italian, naming the option), or "" when they can.
std::string imapSettingsProblem(const ImapSettings& imap);

} // namespace tuk
