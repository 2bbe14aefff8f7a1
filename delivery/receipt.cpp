/*
 * Reads PEC receipts. readEntity parses the message, and daticert walks nested multiparts for the
 * daticert.xml part and decodes it. element and rootAttribute then pull values out of that XML by
 * plain text search, not a full XML parser. parseReceipt takes the message headers first and falls
 * back on the XML, while readDaticert reads the XML alone. kKinds pairs each ReceiptKind with its
 * header word and its file tag, and the three lookup functions scan it in order. Every stored text
 * passes through oneLine.
 */
#include "delivery/receipt.h"

#include "common/cp1252.h"
#include "common/text.h"
#include "delivery/mime_reader.h"

#include <cstdlib>
#include <optional>

namespace tuk {

namespace {

// Bounds the recursion of daticert: a part at depth 8 is still checked for its name but never
// opened.
constexpr size_t kMaxDepth = 8;  // nested multiparts looked into
constexpr size_t kMaxLine = 300; // characters kept of a subject or an error
constexpr const char* kDaticert = "daticert.xml";

struct KindRow {
    ReceiptKind kind;
    const char* word;
    const char* tag;
};

// Word and tag differ only for Delivery, DeliveryError and DeliveryWarning. The lookups stop at
// the first row of a kind or word, so a second row for the same kind would never be found.
constexpr KindRow kKinds[] = {
    {ReceiptKind::Acceptance, "accettazione", "accettazione"},
    {ReceiptKind::NonAcceptance, "non-accettazione", "non-accettazione"},
    {ReceiptKind::TakenInCharge, "presa-in-carico", "presa-in-carico"},
    {ReceiptKind::Delivery, "avvenuta-consegna", "consegna"},
    {ReceiptKind::DeliveryError, "errore-consegna", "mancata-consegna"},
    {ReceiptKind::DeliveryWarning, "preavviso-errore-consegna", "preavviso-mancata-consegna"},
    {ReceiptKind::Virus, "rilevazione-virus", "rilevazione-virus"},
};

// One line of at most kMaxLine characters: control characters become blanks, runs of blanks one.
std::string oneLine(std::string_view text) {
    std::string out;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Example: "a\r\n  b" gives "a b". The CR becomes a blank, and the LF and both blanks are
        // dropped as repeats; a leading blank is dropped because out is still empty.
        const char k = u < 0x20 || u == 0x7F ? ' ' : c;
        if (k == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += k;
        // The cut comes after a character is added, so the text may hold exactly kMaxLine
        // characters and end in a blank, which the loop below removes.
        if (out.size() >= kMaxLine) break;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// The daticert.xml part, decoded; looked for through nested multiparts.
std::optional<std::string> daticert(const MimeEntity& e, size_t depth) {
    const std::string type = e.field("content-type");
    const std::string disposition = e.field("content-disposition");
    // A part counts by its Content-Type name or its Content-Disposition filename, compared without
    // case. The first match found depth-first wins.
    if (equalsNoCase(fieldParameter(type, "name"), kDaticert) ||
        equalsNoCase(fieldParameter(disposition, "filename"), kDaticert))
        return decodeTransfer(e.body, e.field("content-transfer-encoding"));
    // Only multipart types are opened, so a single part that is not daticert.xml ends the search
    // along that branch.
    if (depth >= kMaxDepth || !startsWith(mediaType(type), "multipart/")) return std::nullopt;
    for (std::string_view part : multipartBodies(e.body, fieldParameter(type, "boundary")))
        if (auto found = daticert(readEntity(part), depth + 1)) return found;
    return std::nullopt;
}

// XML character data with its entities resolved, as UTF-8 (ISO-8859-1 when the document says so).
std::string xmlText(std::string_view s, bool latin1) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        const size_t semi = s.find(';', i);
        // An '&' with no ';' within 10 characters is written as it is, and the loop goes on from
        // the next character. The same happens for unknown or out-of-range entities below.
        if (semi == std::string_view::npos || semi - i > 10) {
            out += '&';
            continue;
        }
        const std::string_view name = s.substr(i + 1, semi - i - 1);
        long code = -1;
        if (name == "lt")
            code = '<';
        else if (name == "gt")
            code = '>';
        else if (name == "amp")
            code = '&';
        else if (name == "quot")
            code = '"';
        else if (name == "apos")
            code = '\'';
        else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string digits(name.substr(hex ? 2 : 1));
            char* end = nullptr;
            // strtol must use every digit: "&#12a;" leaves end at 'a' and is rejected, and "&#x;"
            // has no digits and is rejected too.
            code = digits.empty() ? -1 : std::strtol(digits.c_str(), &end, hex ? 16 : 10);
            if (end && *end) code = -1;
        }
        // Code 0 and values beyond the Unicode range keep the '&' and the rest as written.
        if (code < 1 || code > 0x10FFFF) {
            out += '&';
            continue;
        }
        // The code point as UTF-8; in a Latin-1 document only those Latin-1 has.
        if (latin1 && code < 0x100) {
            out += static_cast<char>(code);
        } else if (!latin1) {
            const auto c = static_cast<unsigned long>(code);
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else if (c < 0x800) {
                // Example: &#233; (0xE9) becomes 0xC3 0xA9, since 0xC0|(0xE9>>6) = 0xC3 and
                // 0x80|(0xE9&0x3F) = 0xA9.
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                out += static_cast<char>(0xE0 | (c >> 12));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                out += static_cast<char>(0xF0 | (c >> 18));
                out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
        } else {
            // A Latin-1 document naming a code point above 0xFF gets '?', as no Latin-1 byte holds
            // it.
            out += '?';
        }
        i = semi;
    }
    return out;
}

// The text of the first element `name` of a daticert.xml, as core text; "" without one.
std::string element(std::string_view xml, std::string_view name, bool latin1) {
    const std::string open = "<" + std::string(name);
    for (size_t at = xml.find(open); at != std::string_view::npos; at = xml.find(open, at + 1)) {
        const size_t after = at + open.size();
        // The name must be followed by '>', ' ' or '/', so looking for "msgid" skips "<msgid2>"
        // and tries the next occurrence.
        if (after >= xml.size() || (xml[after] != '>' && xml[after] != ' ' && xml[after] != '/')) continue;
        const size_t gt = xml.find('>', after);
        // A self-closing element, or a tag with no '>', gives "" at once; later occurrences are
        // not tried.
        if (gt == std::string_view::npos || xml[gt - 1] == '/') return {};
        // The text runs to the first closing tag of that name, and any markup between the tags
        // stays in it.
        const size_t close = xml.find("</" + std::string(name), gt);
        if (close == std::string_view::npos) return {};
        const std::string text = xmlText(xml.substr(gt + 1, close - gt - 1), latin1);
        // A Latin-1 document's decoded bytes are returned as they are; UTF-8 text goes through
        // utf8ToCp1252 to become core text.
        return latin1 ? text : utf8ToCp1252(text);
    }
    return {};
}

// The value of attribute `name` of the root element "postacert".
std::string rootAttribute(std::string_view xml, std::string_view name) {
    const size_t at = xml.find("<postacert");
    if (at == std::string_view::npos) return {};
    // Without a '>' find gives npos, and substr then takes the rest of the text as the tag.
    const std::string_view tag = xml.substr(at, xml.find('>', at) - at);
    // The leading blank keeps the name from matching the end of a longer attribute name. An
    // attribute that follows a line break, or has blanks around '=', is not found.
    const std::string key = " " + std::string(name) + "=";
    const size_t k = tag.find(key);
    if (k == std::string_view::npos || k + key.size() >= tag.size()) return {};
    const char quote = tag[k + key.size()];
    // Only a value in ' or " quotes is read; an unquoted one gives "".
    if (quote != '"' && quote != '\'') return {};
    const size_t end = tag.find(quote, k + key.size() + 1);
    if (end == std::string_view::npos) return {};
    return std::string(tag.substr(k + key.size() + 1, end - k - key.size() - 1));
}

} // namespace

const char* receiptWord(ReceiptKind k) {
    for (const KindRow& r : kKinds)
        if (r.kind == k) return r.word;
    return "";
}

bool parseReceiptWord(std::string_view word, ReceiptKind& out) {
    const std::string_view w = trimView(word);
    for (const KindRow& r : kKinds) {
        if (equalsNoCase(w, r.word)) {
            out = r.kind;
            return true;
        }
    }
    return false;
}

const char* receiptFileTag(ReceiptKind k) {
    for (const KindRow& r : kKinds)
        if (r.kind == k) return r.tag;
    return "";
}

bool parseReceipt(std::string_view raw, Receipt& out, std::string& why) {
    const MimeEntity message = readEntity(raw);
    if (message.fields.empty()) {
        why = "messaggio senza intestazioni";
        return false;
    }
    const std::optional<std::string> data = daticert(message, 0);
    const std::string xml = data ? *data : std::string();
    // The encoding is judged from the text before the first "?>". Without daticert.xml the XML is
    // empty, and every lookup in it gives "".
    const bool latin1 = containsNoCase(xml.substr(0, xml.find("?>")), "iso-8859-1");

    Receipt r;
    std::string word = message.field("x-ricevuta");
    // The header wins; the XML's "tipo" is read only when X-Ricevuta is missing or empty.
    if (word.empty()) word = rootAttribute(xml, "tipo");
    if (word.empty()) {
        why = W("non è una ricevuta PEC: manca X-Ricevuta");
        return false;
    }
    if (!parseReceiptWord(word, r.kind)) {
        why = "tipo di ricevuta sconosciuto [" + oneLine(utf8ToCp1252(word)) + "]";
        return false;
    }
    r.reference = oneLine(message.field("x-riferimento-message-id"));
    if (r.reference.empty()) r.reference = oneLine(element(xml, "msgid", latin1));
    if (r.reference.empty()) {
        why = "manca X-Riferimento-Message-ID";
        return false;
    }
    // Subject and error may stay empty; only the kind and the reference are required.
    r.subject = oneLine(decodeHeaderText(message.field("subject")));
    r.error = oneLine(element(xml, "errore-esteso", latin1));
    out = std::move(r);
    return true;
}

bool readDaticert(std::string_view entity, Daticert& out, std::string& why) {
    // Only the XML is read here, never X-Ricevuta or X-Riferimento-Message-ID, so headers outside
    // the signed content change nothing.
    const std::optional<std::string> data = daticert(readEntity(entity), 0);
    if (!data) {
        why = "manca daticert.xml";
        return false;
    }
    const std::string& xml = *data;
    const bool latin1 = containsNoCase(xml.substr(0, xml.find("?>")), "iso-8859-1");
    Daticert d;
    const std::string word = rootAttribute(xml, "tipo");
    // A missing or empty "tipo" fails here too, as no row of kKinds has an empty word.
    if (!parseReceiptWord(word, d.kind)) {
        why = "daticert.xml senza un tipo di ricevuta noto [" + oneLine(utf8ToCp1252(word)) + "]";
        return false;
    }
    d.msgid = oneLine(element(xml, "msgid", latin1));
    if (d.msgid.empty()) {
        why = "daticert.xml senza msgid";
        return false;
    }
    d.sender = oneLine(element(xml, "mittente", latin1));
    d.delivery = oneLine(element(xml, "consegna", latin1));
    d.error = oneLine(element(xml, "errore-esteso", latin1));
    out = std::move(d);
    return true;
}

} // namespace tuk
