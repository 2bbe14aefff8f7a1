#pragma once
// Everything the core does differently on Linux and on Windows. File names are Windows-1252 text in the
// core; Linux wants UTF-8 names, Windows wide (UTF-16) names.

#include <cstddef>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tuk::platform {

std::filesystem::path toPath(std::string_view cp1252Name);
std::string fromPath(const std::filesystem::path& p);

// fopen with a Windows-1252 name.
std::FILE* openFile(std::string_view cp1252Name, const char* mode);

// The program's command-line arguments after the program name, as Windows-1252 text.
std::vector<std::string> arguments(int argc, char** argv);

// The running executable's folder; empty when the system cannot say.
std::string executableFolder();

// The user's desktop folder as the system knows it; empty where the system has no such call.
std::string knownDesktopFolder();

int processId();

// The local time of `t`; false when the system cannot convert it.
bool localTime(std::time_t t, std::tm& out);

// A file name against a pattern with "*" and "?", as the system's file search matches it.
bool nameMatches(std::string_view cp1252Pattern, std::string_view cp1252Name);

// Read/write memory in whole pages; a block of at least 2 MiB starts on a 2 MiB boundary where possible.
void* allocatePages(std::size_t bytes);
void releasePages(void* p, std::size_t bytes) noexcept;

// A regular file mapped read-only; false when it cannot be mapped (the caller reads it instead).
// `size` 0 with true: an empty regular file. `isFile` false: no regular file of that name.
bool mapFile(std::string_view cp1252Name, const void*& map, std::size_t& size, bool& isFile);
void unmapFile(const void* map, std::size_t size) noexcept;

} // namespace tuk::platform
