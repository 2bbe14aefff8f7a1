#pragma once
// File names inside the core are Windows-1252 text; the file system wants UTF-8.

#include <filesystem>
#include <string>
#include <string_view>

namespace tuk {

// The platform's folder separator, as the core writes it at the end of a folder name.
#ifdef _WIN32
inline constexpr char kSep = '\\';
#else
inline constexpr char kSep = '/';
#endif

// The file-system name of a core name. A part that exists on disk only as its own bytes (a name that
// fromFsPath took from a folder whose entries are not UTF-8) is used as those bytes.
std::filesystem::path fsPath(std::string_view cp1252Name);
// The core name of a file-system name; bytes that are not valid UTF-8 are kept as they are.
std::string fromFsPath(const std::filesystem::path& p);

// The folder with exactly one trailing separator ("/" or "\" at the end are taken as separators).
std::string folderWithSeparator(std::string folder);

// A settings value written with "\" ("__img\x.jpg") uses the platform's separator instead.
std::string nativeSeparators(std::string_view name);

// Whole file as bytes; false when it cannot be opened or read.
bool readWholeFile(std::string_view cp1252Name, std::string& out);

} // namespace tuk
