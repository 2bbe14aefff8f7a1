/*
 * Wraps the platform's conversions between core names and std::filesystem paths. Adds helpers for
 * folder separators and for reading a whole file.
 */
#include "fs_name.h"

#include "platform.h"

#include <fstream>

namespace tuk {

std::filesystem::path fsPath(std::string_view name) {
    return platform::toPath(name);
}

std::string fromFsPath(const std::filesystem::path& p) {
    return platform::fromPath(p);
}

std::string folderWithSeparator(std::string folder) {
    // Strips every trailing '/' or '\' but keeps at least one character, then appends kSep when it
    // is missing. On Linux "out//" gives "out/", and "" gives kSep alone.
    while (folder.size() > 1 && (folder.back() == kSep || folder.back() == '\\'))
        folder.pop_back();
    if (folder.empty() || folder.back() != kSep) folder += kSep;
    return folder;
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
    // tellg at the end gives the size; an empty file yields an empty out and true.
    std::streamoff size = in.tellg();
    if (size < 0) return false;
    in.seekg(0, std::ios::beg);
    out.resize(static_cast<size_t>(size));
    if (size > 0 && !in.read(out.data(), size)) return false;
    return true;
}

} // namespace tuk
