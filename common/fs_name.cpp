#include "fs_name.h"

#include "cp1252.h"

#include <fstream>
#include <sys/stat.h>

namespace tuk {

namespace {

bool hasHighBytes(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

bool exists(const std::string& utf8) {
    struct stat st {};
    return ::lstat(utf8.c_str(), &st) == 0;
}

// UTF-8 sequence length announced by a lead byte, 0 for a byte that cannot start one.
size_t sequenceLength(unsigned char c) {
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) return c >= 0xC2 ? 2 : 0;
    if ((c & 0xF0) == 0xE0) return 3;
    if ((c & 0xF8) == 0xF0) return c <= 0xF4 ? 4 : 0;
    return 0;
}

} // namespace

std::filesystem::path fsPath(std::string_view name) {
    std::string converted = cp1252ToUtf8(name);
    if (!hasHighBytes(name) || exists(converted)) return std::filesystem::path(std::move(converted));
    // A name read from a folder whose entries are not UTF-8 kept its bytes (fromFsPath): each part that
    // exists only as those bytes is taken as they are.
    std::string out;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find(kSep, start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        std::string asUtf8 = cp1252ToUtf8(part);
        if (hasHighBytes(part) && !exists(out + asUtf8) && exists(out + std::string(part)))
            out += part;
        else
            out += asUtf8;
        if (end == name.size()) break;
        out += kSep;
        start = end + 1;
    }
    return std::filesystem::path(std::move(out));
}

std::string fromFsPath(const std::filesystem::path& p) {
    // Valid UTF-8 is converted; a byte that is not part of a valid sequence is kept as it stands.
    const std::string& s = p.native();
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const size_t len = sequenceLength(static_cast<unsigned char>(s[i]));
        bool valid = len > 0 && i + len <= s.size();
        for (size_t k = 1; valid && k < len; ++k)
            valid = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        if (!valid) {
            out += s[i++];
            continue;
        }
        out += utf8ToCp1252(std::string_view(s).substr(i, len));
        i += len;
    }
    return out;
}

std::string nativeSeparators(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c == '\\') c = kSep;
    return out;
}

bool readWholeFile(std::string_view name, std::string& out) {
    std::ifstream in(fsPath(name), std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0) return false;
    in.seekg(0, std::ios::beg);
    out.resize(static_cast<size_t>(size));
    if (size > 0 && !in.read(out.data(), size)) return false;
    return true;
}

} // namespace tuk
