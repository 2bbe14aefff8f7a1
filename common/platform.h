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
// The folder where programs keep the user's own settings: $XDG_CONFIG_HOME, else $HOME/.config (Linux);
// the roaming application-data folder (Windows). Empty when the system cannot say.
std::string userConfigFolder();
// The user's folder for files that last as long as the session, such as locks: $XDG_RUNTIME_DIR (Linux),
// the user's temporary folder (Windows). Empty when the system cannot say.
std::filesystem::path userRuntimeFolder();

// Shows a folder in the system's file manager without waiting for it; false when the system refuses or has
// no such call (Linux: the desktop's opener is a program, xdg-open, that the window starts itself).
bool openFolder(std::string_view cp1252Folder);

int processId();

// The local time of `t`; false when the system cannot convert it.
bool localTime(std::time_t t, std::tm& out);

// A file name against a pattern with "*" and "?", as the system's file search matches it.
bool nameMatches(std::string_view cp1252Pattern, std::string_view cp1252Name);

// Read/write memory in whole pages; a block of at least 2 MiB starts on a 2 MiB boundary where possible.
void* allocatePages(std::size_t bytes);
void releasePages(void* p, std::size_t bytes) noexcept;

// A regular file's size and modification time, read in one look at the file system; false when `p` is no
// regular file (or names none). The time is only compared, never shown.
struct FileStamp {
    long long size = 0;
    long long seconds = 0, nanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};
bool regularFileStamp(const std::filesystem::path& p, FileStamp& out);

// Files written whole (SafeFile): true when `p` exists and is no regular file (a device, a pipe).
bool isSpecialFile(const std::filesystem::path& p);
// A new file, failing when the name exists; readable and writable for everyone the system's defaults allow.
std::FILE* createNewFile(const std::filesystem::path& p);
// An existing file opened for writing in place, not truncated.
std::FILE* openForWriting(const std::filesystem::path& p);
// Renames `from` over `to`, replacing a file of that name.
bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to);
bool removeFile(const std::filesystem::path& p);
// Gives the open file the permission bits of `mode`; where files have no such bits, there is nothing to do.
bool setFileMode(std::FILE* f, unsigned mode);
// The permission bits of an existing file, and the file a symbolic link names; false when it does not exist.
bool fileMode(const std::filesystem::path& p, unsigned& mode, std::filesystem::path& resolved);
// Makes the folder's entries (renames included) durable; false when the system refuses.
bool syncFolder(const std::filesystem::path& folder);
// Makes an open file's bytes durable (after its buffer was flushed); false when the system refuses.
bool syncFile(std::FILE* f);
// True when a folder may take new files.
bool folderWritable(const std::filesystem::path& folder);
// True when a process of that id is running (or cannot be told apart from one).
bool processRunning(long pid);

// The computer's name on the network; "?" when the system cannot say.
std::string hostName();

// An exclusive lock on a file, created when missing, held until unlockFile or the end of the process (the
// system releases it then, whatever way the process ended). Returns a handle, or -1: `busy` tells whether
// another holder has it (else the file could not be opened). The first bytes of the file stay readable by
// others while it is locked; writeLockNote puts a short note there.
long long lockFile(const std::filesystem::path& p, bool& busy);
bool writeLockNote(long long handle, std::string_view note);
void unlockFile(long long handle);

} // namespace tuk::platform
