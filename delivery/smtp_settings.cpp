/*
 * Builds SmtpSettings from the program's options and checks them before sending. File options are
 * trimmed, given the platform's separators and, when relative, placed in the settings folder; the
 * checks run in a fixed order and return the first problem found.
 */
#include "delivery/smtp_settings.h"

#include "common/fs_name.h"
#include "common/text.h"
#include "config/context.h"
#include "delivery/mail_address.h"

#include <filesystem>

namespace tuk {

namespace {

// A blank option gives "", which callers take as no file; "ca.pem" becomes settingsPATH +
// "ca.pem", while a name with a root is kept as written.
std::string settingsFile(const Settings& settings, const char* key) {
    const std::string name = nativeSeparators(trim(settings.options.text(key)));
    if (name.empty()) return {};
    return fsPath(name).has_root_path() ? name : settings.settingsPATH + name;
}

} // namespace

std::string certificateFile(const Settings& settings) {
    return settingsFile(settings, "certificati");
}

std::string pecCertificateFile(const Settings& settings) {
    return settingsFile(settings, "certificatiPEC");
}

SmtpSettings smtpSettings(const Settings& settings, std::string password) {
    SmtpSettings s;
    s.url = trim(settings.options.text("smtpURL"));
    s.user = trim(settings.options.text("smtpUTENTE"));
    s.password = std::move(password);
    s.caFile = certificateFile(settings);
    return s;
}

std::string smtpSettingsProblem(const SmtpSettings& s, const std::string& sender) {
    const std::string url = toLower(s.url);
    if (url.empty()) return "manca il server di posta (smtpURL)";
    if (!startsWith(url, "smtps://") && !startsWith(url, "smtp://"))
        return "smtpURL deve iniziare con smtps:// o smtp:// [" + s.url + "]";
    if (s.user.empty()) return "manca l'utente del server di posta (smtpUTENTE)";
    if (s.password.empty()) return "manca la password del server di posta";
    // With the error_code, a folder that cannot be read does not throw; the file just counts as
    // not found.
    std::error_code ec;
    if (!s.caFile.empty() && !std::filesystem::is_regular_file(fsPath(s.caFile), ec))
        return "file dei certificati non trovato (certificati) [" + s.caFile + "]";
    if (!isMailAddress(mailboxAddress(sender))) return "mittente senza un indirizzo valido [" + sender + "]";
    return {};
}

} // namespace tuk
