#pragma once
// Subject and body of the message that carries a letter, from the options "oggettoXX" and "testoXX" of
// section "Invio" (XX the kind: DI, NE, PR).

#include "common/format.h"

#include <string>
#include <string_view>

namespace tuk {

class SettingsGroup;

// The values a subject or body names.
struct MailFields {
    std::string name; // $$NOME$$
    std::string code; // $$CODICE$$
    std::string date; // $$DATA$$: the letter's date as printed in it
};

// Replaces $$NOME$$, $$CODICE$$ and $$DATA$$ in one pass: a placeholder inside a value stays as it is.
std::string fillPlaceholders(std::string_view text, const MailFields& fields);

struct MailText {
    std::string subject; // one line: control characters become blanks
    std::string body;    // a backslash and "n" in the option become CR LF
};

// The message of a letter of kind `kindCode` ("DI", "NE", "PR"). Name and code are taken as one line
// without the blanks around them. The options must hold section "Invio" (defineMainOptions).
MailText mailText(const SettingsGroup& options, std::string_view kindCode, const MailFields& fields);

} // namespace tuk
