/*
 * Checks the form of a mail address and turns an accepted one into the ASCII form it takes on the
 * wire. mailAddressProblem first refuses blanks, control characters and overlong input, then
 * splits at the last "@" and hands the local part to localProblem and the domain to domainProblem,
 * returning the first reason found (in Italian) or "". isMailAddress and wireAddress build on that
 * check, and wireAddress converts a domain beyond ASCII through libidn2 when it is compiled in.
 * mailboxAddress and mailboxName split a sender text of the form "Name <address>" without
 * validating either half.
 */
#include "delivery/mail_address.h"

#include "common/cp1252.h"
#include "common/text.h"

#ifdef TUK_HAVE_IDN2
#include <idn2.h>
#endif

namespace tuk {

namespace {

// Both limits are counted in bytes, so a Windows-1252 letter counts as one character.
constexpr size_t kMaxLocal = 64;
constexpr size_t kMaxLabel = 63;

bool asciiLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Letters of Windows-1252 beyond ASCII: À to ÿ but × and ÷, and Š Œ Ž š œ ž Ÿ.
bool highLetter(char c) {
    // The cast keeps bytes above 0x7F from comparing as negative numbers when char is signed.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0xC0) return u != 0xD7 && u != 0xF7;
    return u == 0x8A || u == 0x8C || u == 0x8E || u == 0x9A || u == 0x9C || u == 0x9E || u == 0x9F;
}

bool atext(char c) {
    static constexpr std::string_view kSigns = "!#$&'*+-/=^_`{|}~";
    // "%", "?" and "@" are not among the signs, and a dot is handled by the caller, so it can only
    // stand between atoms.
    return asciiLetterOrDigit(c) || kSigns.find(c) != std::string_view::npos || highLetter(c);
}

std::string localProblem(std::string_view local) {
    if (local.empty()) return "manca la parte prima di @";
    if (local.size() > kMaxLocal) return "parte prima di @ oltre 64 caratteri";
    if (local.front() == '.' || local.back() == '.' || local.find("..") != std::string_view::npos)
        return "punto in posizione non valida prima di @";
    for (char c : local)
        if (c != '.' && !atext(c)) return std::string("carattere non ammesso \"") + c + "\"";
    return {};
}

std::string domainProblem(std::string_view domain) {
    if (domain.empty()) return "manca il dominio dopo @";
    size_t labels = 0;
    // The loop runs while from <= size, so a trailing dot leaves an empty last label and is
    // refused: for "a." the label "a" passes, then from is 2, equal to the size, and the empty
    // label that follows fails.
    for (size_t from = 0; from <= domain.size();) {
        size_t dot = domain.find('.', from);
        if (dot == std::string_view::npos) dot = domain.size();
        const std::string_view label = domain.substr(from, dot - from);
        if (label.empty()) return "punto in posizione non valida nel dominio";
        if (label.size() > kMaxLabel) return "parte del dominio oltre 63 caratteri";
        if (label.front() == '-' || label.back() == '-') return "trattino all'inizio o alla fine di un nome";
        for (char c : label)
            if (!asciiLetterOrDigit(c) && c != '-' && !highLetter(c))
                return std::string("carattere non ammesso nel dominio \"") + c + "\"";
        ++labels;
        from = dot + 1;
    }
    // A domain of one label, such as "localhost", is refused here even when the label itself is
    // valid.
    return labels < 2 ? "dominio senza punto" : "";
}

bool ascii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

} // namespace

std::string mailAddressProblem(std::string_view a) {
    if (a.empty()) return "indirizzo vuoto";
    // Blanks and control characters, including 0xA0, are checked before the length, so an overlong
    // address holding a blank reports the blank.
    for (char c : a) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F || u == 0xA0) return "spazi o caratteri di controllo";
    }
    if (a.size() > kMaxMailAddress) return "indirizzo oltre 254 caratteri";
    // Splitting at the last "@" puts any earlier "@" in the local part, where atext refuses it.
    const size_t at = a.rfind('@');
    if (at == std::string_view::npos) return "manca @";
    if (std::string why = localProblem(a.substr(0, at)); !why.empty()) return why;
    return domainProblem(a.substr(at + 1));
}

bool isMailAddress(std::string_view a) {
    return mailAddressProblem(a).empty();
}

// why is always set by the full check first; out is written only when true is returned. The local
// part must be ASCII because SMTPUTF8 is not requested, and an ASCII domain leaves the address
// unchanged.
bool wireAddress(std::string_view a, std::string& out, std::string& why) {
    why = mailAddressProblem(a);
    if (!why.empty()) return false;
    const size_t at = a.rfind('@');
    const std::string_view local = a.substr(0, at), domain = a.substr(at + 1);
    if (!ascii(local)) {
        why = "lettere accentate prima di @: il server dovrebbe offrire SMTPUTF8";
        return false;
    }
    if (ascii(domain)) {
        out = std::string(a);
        return true;
    }
#ifdef TUK_HAVE_IDN2
    char* converted = nullptr;
    // The Windows-1252 domain is converted to UTF-8 before libidn2 produces its punycode form.
    const int rc = idn2_to_ascii_8z(cp1252ToUtf8(domain).c_str(), &converted, IDN2_NONTRANSITIONAL);
    if (rc != IDN2_OK || !converted) {
        why = std::string("dominio internazionale non valido (") + idn2_strerror(rc) + ")";
        idn2_free(converted);
        return false;
    }
    // The converted text is copied into out before the buffer libidn2 allocated is released.
    out = std::string(local) + "@" + converted;
    idn2_free(converted);
    return true;
#else
    why = "dominio internazionale non gestito da questa versione del programma";
    return false;
#endif
}

std::string mailboxAddress(std::string_view sender) {
    const std::string_view t = trimView(sender);
    const size_t open = t.rfind('<');
    if (open == std::string_view::npos) return std::string(t);
    const size_t close = t.find('>', open);
    return trim(t.substr(open + 1, close == std::string_view::npos ? close : close - open - 1));
}

// The name is everything before the last "<", trimmed, then stripped of one pair of enclosing
// double quotes and trimmed again; text without "<" has no name, so a bare address yields "".
std::string mailboxName(std::string_view sender) {
    const std::string_view t = trimView(sender);
    const size_t open = t.rfind('<');
    if (open == std::string_view::npos) return {};
    std::string_view name = trimView(t.substr(0, open));
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = trimView(name.substr(1, name.size() - 2));
    return std::string(name);
}

} // namespace tuk
