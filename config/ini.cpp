/*
 * Reads and writes INI files held in memory: the whole file is split into lines, and section
 * headers and key lines are recognised by their shape with blanks trimmed. Reading collects every
 * entry once so lookups stay in memory. Writing edits the list of lines and replaces the file,
 * keeping unrelated lines, comments and their order.
 */
#include "ini.h"

#include "common/fs_name.h"
#include "common/operator.h"
#include "common/platform.h"
#include "common/safe_file.h"
#include "common/text.h"

#include <cstdlib>
#include <fstream>

namespace tuk {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Splits file contents into lines at CR LF, lone LF or lone CR; a UTF-8 byte-order mark is skipped.
std::vector<std::string_view> splitLines(std::string_view text) {
    if (startsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            // CR LF counts as one break, so "a\r\nb" gives two lines and not an empty one between
            // them.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    // Trailing text without a line end becomes the last line; a final line end adds no empty line.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

bool sectionName(std::string_view line, std::string_view& name) {
    std::string_view t = trimBlanks(line);
    if (t.empty() || t.front() != '[') return false;
    size_t close = t.find(']');
    if (close == std::string_view::npos) return false;
    name = trimBlanks(t.substr(1, close - 1));
    return true;
}

bool keyLine(std::string_view line, std::string_view& key, std::string_view& value) {
    std::string_view t = trimBlanks(line);
    // Lines starting with ';' are comments, and a '[' line without a closing bracket is not taken
    // as a key either.
    if (t.empty() || t.front() == ';' || t.front() == '[') return false;
    size_t eq = t.find('=');
    if (eq == std::string_view::npos) return false;
    key = trimBlanks(t.substr(0, eq));
    value = t.substr(eq + 1);
    return !key.empty();
}

// Replaces the file's contents through a temporary file. A symbolic link stays a link: its target is
// written. The file keeps its permissions.
bool replaceFileKeepingMode(std::string_view file, std::string_view content) {
    std::filesystem::path target = fsPath(file);
    unsigned mode = 0;
    // The old mode is read before the new file is opened and reapplied to it; when fileMode
    // reports no existing file, no mode is set.
    const bool existed = platform::fileMode(target, mode, target);
    SafeFile f;
    if (!f.openFsName(target)) return false;
    if (existed && !f.setMode(mode)) return false;
    return f.write(content) && f.commit();
}

} // namespace

std::string iniCleanValue(std::string_view raw) {
    std::string_view v = trimBlanks(raw);
    // Only a matching pair is removed: "'abc'" gives abc, while "'abc\"" stays as it is; quotes
    // inside the value are kept, then the value is cut to 1023 characters.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v.substr(0, std::min(v.size(), kIniValueMax)));
}

IniReader::IniReader(std::string_view fileName) {
    std::string text;
    if (!readWholeFile(fileName, text)) return;
    loaded_ = true;
    std::string section;
    bool inSection = false;
    for (std::string_view line : splitLines(text)) {
        std::string_view name, key, value;
        if (sectionName(line, name)) {
            section.assign(name);
            inSection = true;
        } else if (inSection && keyLine(line, key, value)) {
            entries_.push_back({section, std::string(key), iniCleanValue(value)});
        }
    }
}

std::string IniReader::read(std::string_view section, std::string_view key) const {
    // The first section of that name holds the answer, as with the system's profile calls.
    const std::string* firstSection = nullptr;
    for (const Entry& e : entries_) {
        if (!equalsNoCase(e.section, section)) continue;
        if (!firstSection) firstSection = &e.section;
        // A later section that matches only without case, as "[opzioni]" after "[Opzioni]", is
        // skipped; one spelled exactly the same counts with the first, and the first matching key
        // in file order wins.
        if (e.section != *firstSection) continue;
        if (equalsNoCase(e.key, key)) return e.value;
    }
    return {};
}

std::string iniREAD(std::string_view file, std::string_view section, std::string_view key, bool show,
                    Operator* op) {
    std::string result = IniReader(file).read(section, key);
    // The bars make leading or trailing blanks in the value visible in the check message.
    if (show && op) {
        op->message("|" + result + "|", "|" + std::string(section) + "|" + std::string(key) + "|",
                    Icon::Exclamation);
    }
    return result;
}

bool iniWRITE(std::string_view section, std::string_view key, std::string_view value, std::string_view file) {
    std::string text;
    // A file that is there but cannot be read is left alone: rewriting it would lose its other keys.
    std::error_code ec;
    // A missing file passes this check, so iniWRITE can create it.
    if (!readWholeFile(file, text) && std::filesystem::exists(fsPath(file), ec)) return false;
    std::vector<std::string> lines;
    for (std::string_view l : splitLines(text))
        lines.emplace_back(l);

    const std::string newLine = std::string(key) + "=" + std::string(value);
    int sectionAt = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view name;
        if (sectionName(lines[i], name) && equalsNoCase(name, section)) {
            sectionAt = static_cast<int>(i);
            break;
        }
    }
    if (sectionAt < 0) {
        // A blank line separates a new section from the text before it.
        if (!lines.empty() && !trimBlanks(lines.back()).empty()) lines.emplace_back();
        lines.push_back("[" + std::string(section) + "]");
        lines.push_back(newLine);
    } else {
        size_t lastContent = static_cast<size_t>(sectionAt);
        bool replaced = false;
        for (size_t i = sectionAt + 1; i < lines.size(); ++i) {
            std::string_view name, k, v;
            if (sectionName(lines[i], name)) break;
            // The last non-blank line is tracked so that a new key lands just after it: with
            // "[A]", "x=1", "", "[B]" the key goes after "x=1", ahead of the blank line.
            if (!trimBlanks(lines[i]).empty()) lastContent = i;
            if (keyLine(lines[i], k, v) && equalsNoCase(k, key)) {
                lines[i] = newLine;
                replaced = true;
                break;
            }
        }
        if (!replaced) lines.insert(lines.begin() + static_cast<long>(lastContent) + 1, newLine);
    }

    std::string out;
    for (const std::string& l : lines)
        out += l + "\r\n";
    return replaceFileKeepingMode(file, out);
}

} // namespace tuk
