/*
 * Builds the IMAP settings of section "Invio" from the options and checks that they are usable.
 * The password is passed in, not read from the options.
 */
#include "delivery/imap_settings.h"

#include "common/fs_name.h"
#include "common/text.h"
#include "config/context.h"
#include "delivery/smtp_settings.h"

#include <filesystem>

namespace tuk {

ImapSettings imapSettings(const Settings& settings, std::string password) {
    ImapSettings s;
    s.url = trim(settings.options.text("imapURL"));
    s.user = trim(settings.options.text("imapUTENTE"));
    // An empty imapUTENTE falls back to the SMTP user.
    if (s.user.empty()) s.user = trim(settings.options.text("smtpUTENTE"));
    s.password = std::move(password);
    s.caFile = certificateFile(settings);
    return s;
}

std::string imapSettingsProblem(const ImapSettings& s) {
    const std::string url = toLower(s.url);
    if (url.empty()) return "manca la casella PEC delle ricevute (imapURL)";
    if (!startsWith(url, "imaps://") && !startsWith(url, "imap://"))
        return "imapURL deve iniziare con imaps:// o imap:// [" + s.url + "]";
    if (s.user.empty()) return "manca l'utente della casella PEC (imapUTENTE)";
    if (s.password.empty()) return "manca la password della casella PEC";
    std::error_code ec;
    // The error_code overload keeps a bad path from throwing, and any failure is reported as a
    // file not found.
    if (!s.caFile.empty() && !std::filesystem::is_regular_file(fsPath(s.caFile), ec))
        return "file dei certificati non trovato (certificati) [" + s.caFile + "]";
    return {};
}

} // namespace tuk
