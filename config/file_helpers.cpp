/*
 * Existence checks, path splitting, line counting and unique names built on std::filesystem error
 * codes, so failures become false, empty text or -1 rather than exceptions. fileESISTE treats
 * names starting with a dot as absent.
 */
#include "file_helpers.h"

#include "common/format.h"
#include "common/fs_name.h"
#include "common/operator.h"
#include "common/platform.h"
#include "common/text.h"

#include <fstream>

namespace tuk {

namespace fs = std::filesystem;

namespace {

bool hasWildcards(std::string_view s) {
    return s.find_first_of("*?") != std::string_view::npos;
}

bool isHidden(const fs::path& p) {
    std::string n = fromFsPath(p.filename());
    return !n.empty() && n[0] == '.';
}

} // namespace

bool fileESISTE(std::string_view name, int) {
    std::string clean = replaceAll(name, "\"", "");
    if (clean.empty()) return false;
    std::error_code ec;
    if (!hasWildcards(clean)) {
        fs::path p = fsPath(clean);
        return fs::is_regular_file(p, ec) && !isHidden(p);
    }
    // Only the last part may hold wildcards: its folder, or "." when there is none, is listed and
    // each visible regular file is matched against the pattern by the platform.
    fs::path p = fsPath(clean);
    fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    std::string pattern = fromFsPath(p.filename());
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || isHidden(it->path())) continue;
        if (platform::nameMatches(pattern, fromFsPath(it->path().filename()))) return true;
    }
    return false;
}

bool cartellaESISTE(std::string_view name, int) {
    std::string n(name);
    if (!n.empty() && (n.back() == kSep || n.back() == '\\')) n.pop_back();
    // Only a name that was just the platform separator counts as the root; empty input stays
    // false.
    if (n.empty()) return name.size() == 1 && name[0] == kSep; // the root folder
    std::error_code ec;
    return fs::exists(fsPath(n), ec);
}

std::string cartellaSLASH(std::string_view name) {
    if (name.empty() || !cartellaESISTE(name)) return {};
    std::string out(name);
    if (out.back() != kSep) out += kSep;
    return out;
}

std::string soloFILE(std::string_view name) {
    size_t at = name.rfind(kSep);
    if (name.empty() || at == std::string_view::npos) return std::string(name);
    return std::string(name.substr(at + 1));
}

std::string soloPERCORSO(std::string_view name) {
    size_t at = name.rfind(kSep);
    if (name.empty() || at == std::string_view::npos) return std::string(name);
    return std::string(name.substr(0, at));
}

int contaRIGHE(std::string_view name) {
    if (!fileESISTE(name)) return -1;
    std::ifstream in(fsPath(name), std::ios::binary);
    if (!in) return -1;
    char buf[1 << 16];
    int breaks = 0;
    bool any = false, lastCR = false;
    // An LF counts only when the byte before it was CR, even across the end of one buffer, so
    // "a\r\nb\r\n" gives 2 and "a\nb" gives 0; a file with bytes but no CR LF returns 0.
    while (in) {
        in.read(buf, sizeof buf);
        std::streamsize got = in.gcount();
        if (got > 0) any = true;
        for (std::streamsize i = 0; i < got; ++i) {
            if (buf[i] == '\n' && lastCR) ++breaks;
            lastCR = buf[i] == '\r';
        }
    }
    return any ? breaks : -1;
}

std::string nomeUNICO(std::string_view text, const Clock& clock, char decimalSeparator) {
    // A running number in place of a random draw: keys must never collide within one tree.
    static unsigned counter = 0;
    // The counter runs from 1 to 999999 and then wraps: 999999 % 999999 + 1 is 1 again.
    counter = counter % 999999 + 1;
    double secs = secondsSinceMidnight(clock.now());
    Regional r{decimalSeparator, '.'};
    std::string s = formatFixed(secs, 3, r);
    size_t dot = s.find(decimalSeparator);
    std::string whole = dot == std::string::npos ? s : s.substr(0, dot);
    std::string frac = dot == std::string::npos ? "000" : s.substr(dot + 1);
    // The whole seconds are padded to five digits: 45.25 seconds with ',' becomes "45,250", split
    // into "00045" and "250", giving "text_000001_00045,250".
    if (whole.size() < 5) whole.insert(0, 5 - whole.size(), '0');
    return std::string(text) + "_" + formatZeros(counter, 6) + "_" + whole + decimalSeparator + frac;
}

} // namespace tuk
