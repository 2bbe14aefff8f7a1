/*
 * Builds a letter's subject and body from the per-kind options, filling placeholders with the
 * letter's values. mailText cleans each value to one line, reads "oggetto" and "testo" followed by
 * the kind code, fills the subject and forces it to one line, then splits the body option at each
 * literal backslash-n, fills each piece and joins the pieces with CR LF.
 */
#include "delivery/mail_text.h"

#include "common/text.h"
#include "config/settings.h"

#include <vector>

namespace tuk {

std::string fillPlaceholders(std::string_view text, const MailFields& f) {
    const std::pair<std::string_view, std::string> values[] = {
        {"$$NOME$$", f.name}, {"$$CODICE$$", f.code}, {"$$DATA$$", f.date}};
    std::string out;
    size_t i = 0;
    // The three placeholders are tried at each position and a match copies its value; scanning
    // resumes after the placeholder in the text, never inside the inserted value, so a value
    // holding "$$NOME$$" stays literal.
    while (i < text.size()) {
        bool replaced = false;
        for (const auto& [placeholder, value] : values) {
            if (text.substr(i, placeholder.size()) == placeholder) {
                out += value;
                i += placeholder.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

namespace {

// A value is one line: blanks instead of control characters, none around it.
std::string oneLine(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return trim(out);
}

} // namespace

MailText mailText(const SettingsGroup& options, std::string_view kindCode, const MailFields& fields) {
    const MailFields values{oneLine(fields.name), oneLine(fields.code), oneLine(fields.date)};
    const std::string kind(kindCode);
    MailText m;
    // The subject is cleaned again after filling because the option text itself may hold control
    // characters.
    m.subject = oneLine(fillPlaceholders(options.text("oggetto" + kind), values));
    std::vector<std::string> lines;
    for (const std::string& line : split(options.text("testo" + kind), "\\n"))
        lines.push_back(fillPlaceholders(line, values));
    m.body = join(lines, "\r\n");
    return m;
}

} // namespace tuk
