#pragma once
// The submission server of section "Invio" and the password, which no file holds: the presenter asks for
// it (the batch program: its environment or an owner-only file).

#include <string>

namespace tuk {

struct Settings;

struct SmtpSettings {
    std::string url;          // smtpURL: smtps://host:465 (TLS from the start) or smtp://host:587 (STARTTLS)
    std::string user;         // smtpUTENTE
    std::string password;     // never written or logged
    std::string caFile;       // certificati, full name; empty: the system's certificate store
    long connectSeconds = 30; // to reach the server and greet it
    long responseSeconds = 120; // for each answer of the server
};

// The CA file of "certificati", full name (a name without a root is taken in the settings folder); empty:
// the system's certificate store.
std::string certificateFile(const Settings& settings);
// The PEM file of "certificatiPEC": the PEC providers trusted to sign receipts, full name as above; empty:
// none.
std::string pecCertificateFile(const Settings& settings);

// The settings of section "Invio"; a CA file name without a root is taken in the settings folder.
SmtpSettings smtpSettings(const Settings& settings, std::string password);

// Why the settings cannot be used to send (Italian, naming the option), or "" when they can. The
// sender "mittente" must hold a mail address too.
std::string smtpSettingsProblem(const SmtpSettings& smtp, const std::string& sender);

} // namespace tuk
