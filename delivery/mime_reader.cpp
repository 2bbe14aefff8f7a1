/*
 * Reads received mail: readEntity splits a raw message or part into header fields and body,
 * mediaType and fieldParameter take a field value apart, multipartBodies cuts a multipart body at
 * its boundary, decodeTransfer undoes base64 or quoted-printable, and decodeHeaderText turns
 * encoded words back into Windows-1252. A caller reads an entity, takes the boundary from its
 * Content-Type and reads each part again with readEntity. Field names are stored lowercase, so
 * lookups must use lowercase names.
 */
#include "delivery/mime_reader.h"

#include "common/cp1252.h"
#include "common/text.h"

namespace tuk {

namespace {

bool blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (blank(s.front()) || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (blank(s.back()) || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The next line of `text` from `pos` without its end (LF, CR LF); `pos` moves past it.
std::string_view nextLine(std::string_view text, size_t& pos) {
    // A last line without LF is returned whole with pos at the end; dropping a final CR reads both
    // LF and CR LF endings.
    const size_t end = text.find('\n', pos);
    std::string_view line =
        text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Characters outside the alphabet, such as line breaks, are skipped and the first "=" ends
// decoding. A leftover of two digits yields one byte and of three yields two, while a single one
// yields nothing: "YWI=" leaves three digits, 18 bits, giving "ab".
std::string decodeBase64(std::string_view s) {
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : s) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else if (c == '=')
            break;
        else
            continue;
        bits = (bits << 6) | static_cast<unsigned>(v);
        if (++count == 4) {
            out += static_cast<char>((bits >> 16) & 0xFF);
            out += static_cast<char>((bits >> 8) & 0xFF);
            out += static_cast<char>(bits & 0xFF);
            bits = 0;
            count = 0;
        }
    }
    if (count == 2) out += static_cast<char>((bits >> 4) & 0xFF);
    if (count == 3) {
        out += static_cast<char>((bits >> 10) & 0xFF);
        out += static_cast<char>((bits >> 2) & 0xFF);
    }
    return out;
}

// Quoted-printable; in an encoded word ("Q") "_" is a blank too.
std::string decodeQuoted(std::string_view s, bool word) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '_' && word) {
            out += ' ';
        } else if (c != '=') {
            out += c;
        } else if (i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else if (i + 1 < s.size() && (s[i + 1] == '\r' || s[i + 1] == '\n')) {
            // A soft line break.
            i += (s[i + 1] == '\r' && i + 2 < s.size() && s[i + 2] == '\n') ? 2 : 1;
        } else {
            out += c;
        }
    }
    return out;
}

// One encoded word "=?charset?B|Q?text?=" starting at `at`, as UTF-8; false when it is none.
bool encodedWord(std::string_view s, size_t at, size_t& end, std::string& utf8) {
    if (s.compare(at, 2, "=?") != 0) return false;
    const size_t q1 = s.find('?', at + 2);
    // The encoding must be a single letter between two "?"; checking q1 + 2 first keeps the index
    // in range.
    if (q1 == std::string_view::npos || q1 + 2 >= s.size() || s[q1 + 2] != '?') return false;
    const size_t close = s.find("?=", q1 + 3);
    if (close == std::string_view::npos) return false;
    std::string charset = lowerAscii(s.substr(at + 2, q1 - at - 2));
    charset = charset.substr(0, charset.find('*')); // RFC 2231 language
    const char enc = s[q1 + 1];
    const std::string_view text = s.substr(q1 + 3, close - q1 - 3);
    // Text holding a blank is not a word, and the caller then copies the characters literally.
    if (text.find_first_of(" \t") != std::string_view::npos) return false;
    std::string bytes;
    if (enc == 'B' || enc == 'b')
        bytes = decodeBase64(text);
    else if (enc == 'Q' || enc == 'q')
        bytes = decodeQuoted(text, true);
    else
        return false;
    // Latin-1 family names are all converted as Windows-1252; any other charset makes this no
    // word.
    if (charset == "utf-8" || charset == "us-ascii")
        utf8 = bytes;
    else if (charset == "iso-8859-1" || charset == "iso-8859-15" || charset == "windows-1252" ||
             charset == "cp1252" || charset == "latin1")
        utf8 = cp1252ToUtf8(bytes);
    else
        return false;
    end = close + 2;
    return true;
}

} // namespace

// The first field with exactly this name wins; "" also stands for an empty field, which has tells
// apart.
std::string MimeEntity::field(std::string_view name) const {
    for (const auto& [n, v] : fields)
        if (n == name) return v;
    return {};
}

bool MimeEntity::has(std::string_view name) const {
    for (const auto& f : fields)
        if (f.first == name) return true;
    return false;
}

// Fields run to the first empty line and the rest is the body; without one no body is set. A line
// starting with a blank continues the previous field, joined by one blank, so "Subject: a" then "
// b" gives "a b"; a continuation before any field and a line without a colon are dropped.
MimeEntity readEntity(std::string_view raw) {
    MimeEntity e;
    size_t pos = 0;
    while (pos < raw.size()) {
        const std::string_view line = nextLine(raw, pos);
        if (line.empty()) {
            e.body = raw.substr(pos);
            return e;
        }
        if (blank(line.front())) {
            if (!e.fields.empty()) {
                std::string& value = e.fields.back().second;
                const std::string_view more = trimBlanks(line);
                if (!value.empty() && !more.empty()) value += ' ';
                value += more;
            }
            continue;
        }
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue; // not a field: skipped
        e.fields.emplace_back(lowerAscii(trimBlanks(line.substr(0, colon))),
                              std::string(trimBlanks(line.substr(colon + 1))));
    }
    return e;
}

std::string mediaType(std::string_view value) {
    // "Text/Plain; charset=x" gives "text/plain".
    return lowerAscii(trimBlanks(value.substr(0, value.find(';'))));
}

// Parameter names are lowered before comparing, and the first match wins. A quoted value keeps its
// blanks and loses backslash escapes; an unquoted one ends at the next ";" and is trimmed. For
// multipart/mixed; Boundary="a b" the name boundary gives a b; when no "=" remains the result is
// "".
std::string fieldParameter(std::string_view value, std::string_view name) {
    size_t pos = value.find(';');
    while (pos != std::string_view::npos && pos < value.size()) {
        ++pos;
        const size_t eq = value.find('=', pos);
        if (eq == std::string_view::npos) return {};
        const std::string key = lowerAscii(trimBlanks(value.substr(pos, eq - pos)));
        size_t i = eq + 1;
        while (i < value.size() && blank(value[i]))
            ++i;
        std::string v;
        if (i < value.size() && value[i] == '"') {
            for (++i; i < value.size() && value[i] != '"'; ++i) {
                if (value[i] == '\\' && i + 1 < value.size()) ++i;
                v += value[i];
            }
            pos = value.find(';', i);
        } else {
            const size_t end = value.find(';', i);
            v = trimBlanks(value.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
            pos = end;
        }
        if (key == name) return v;
    }
    return {};
}

std::vector<std::string_view> multipartBodies(std::string_view body, std::string_view boundary) {
    std::vector<std::string_view> parts;
    if (boundary.empty()) return parts;
    const std::string delimiter = "--" + std::string(boundary);
    size_t start = std::string_view::npos; // where the current part's body begins
    size_t pos = 0;
    while (pos < body.size()) {
        const size_t lineStart = pos;
        const std::string_view line = nextLine(body, pos);
        // The text before the first delimiter and after the closing one belongs to no part; an
        // empty boundary yields no parts.
        if (line.substr(0, delimiter.size()) != delimiter) continue;
        const std::string_view rest = trimBlanks(line.substr(delimiter.size()));
        const bool last = rest == "--";
        // Anything but blanks after the boundary, other than "--", means a longer boundary or
        // plain text, not a delimiter.
        if (!rest.empty() && !last) continue;
        if (start != std::string_view::npos) {
            // The line break before the delimiter belongs to it.
            size_t end = lineStart;
            if (end > start && body[end - 1] == '\n') --end;
            if (end > start && body[end - 1] == '\r') --end;
            parts.push_back(body.substr(start, end - start));
        }
        if (last) return parts;
        start = pos;
    }
    // Without a closing delimiter the last part runs to the end, unless it is empty.
    if (start != std::string_view::npos && start < body.size()) parts.push_back(body.substr(start));
    return parts;
}

std::string decodeTransfer(std::string_view body, std::string_view encoding) {
    // Names compare without regard to case; any other value, empty included, returns the body
    // unchanged.
    const std::string e = lowerAscii(trimBlanks(encoding));
    if (e == "base64") return decodeBase64(body);
    if (e == "quoted-printable") return decodeQuoted(body, false);
    return std::string(body);
}

std::string decodeHeaderText(std::string_view value) {
    std::string utf8;
    size_t i = 0;
    // Blanks are held back until the next piece shows whether they sit between two encoded words,
    // where they are dropped, or elsewhere, where they are kept: "=?utf-8?q?a?= =?utf-8?q?b?="
    // gives "ab", while "=?utf-8?q?a?= c" gives "a c".
    bool afterWord = false; // blanks between two encoded words are dropped
    std::string pendingBlanks;
    while (i < value.size()) {
        size_t end = 0;
        std::string decoded;
        if (value[i] == '=' && encodedWord(value, i, end, decoded)) {
            if (!afterWord) utf8 += pendingBlanks;
            pendingBlanks.clear();
            utf8 += decoded;
            i = end;
            afterWord = true;
        } else if (blank(value[i])) {
            pendingBlanks += value[i++];
        } else {
            utf8 += pendingBlanks;
            pendingBlanks.clear();
            utf8 += value[i++];
            afterWord = false;
        }
    }
    utf8 += pendingBlanks;
    // The pieces are gathered as UTF-8 and converted to Windows-1252 once, at the end.
    return utf8ToCp1252(utf8);
}

} // namespace tuk
