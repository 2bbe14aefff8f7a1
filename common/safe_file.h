#pragma once
// Files written whole or not at all: the bytes go to a temporary name in the target's folder, and only a
// complete file closed without error is renamed to its final name. A killed process leaves at most a
// temporary file, which the next run in that folder removes. A final name that is a device or a pipe is
// written in place.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tuk {

class SafeFile {
public:
    SafeFile() = default;
    ~SafeFile(); // an uncommitted file is removed
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    // Creates the temporary file beside `finalName` (core text). False when the folder cannot take a new
    // file.
    bool open(std::string_view finalName);
    bool openFsName(const std::filesystem::path& finalFsName);
    // Unbuffered: each call is one write to the system, so callers write whole blocks.
    bool write(std::string_view bytes);
    // Replaces bytes already written at `offset` (the file goes on at its end afterwards); false for a device
    // or pipe written in place.
    bool writeAt(uint64_t offset, std::string_view bytes);
    // Reads `length` bytes already written from `offset`, in pieces of at most 64 KiB handed to `take`.
    bool readBack(uint64_t offset, uint64_t length, const std::function<void(std::string_view)>& take);
    // Flushes, closes and renames over the final name; false (and the temporary removed) on any error.
    bool commit();
    // As commit, and returns only once the bytes and the new name are on disk (a power cut keeps either
    // the old file or the new one whole).
    bool commitDurably();
    // Closes and removes the temporary file.
    void discard();

    bool isOpen() const { return file_ != nullptr; }
    const std::filesystem::path& tempName() const { return temp_; }
    // Gives the file the permission bits of `mode` before it is committed.
    bool setMode(unsigned mode);

private:
    bool finish(bool durable);

    std::FILE* file_ = nullptr;
    std::filesystem::path temp_, final_;
    bool good_ = false;
    bool direct_ = false; // the final name is a device or pipe, written in place
};

// Writes `content` to `finalName` through a SafeFile.
bool writeFileSafely(std::string_view finalName, std::string_view content);
// The same, committed durably: for files whose every change must survive a power cut.
bool writeFileDurably(std::string_view finalName, std::string_view content);
// Copies `from` to `to` through a SafeFile and checks that the copy holds the same bytes. An empty file
// gives an empty copy; a copy that differs is removed.
bool copyFileVerified(const std::filesystem::path& from, const std::filesystem::path& to);

// The file-system name of a temporary file for `finalFsName`, in the same folder.
std::filesystem::path safeTempName(const std::filesystem::path& finalFsName);
// True when `fileName` (no folder) is one of our temporary names.
bool isSafeTempName(std::string_view fileName);
// Removes the temporary files that processes no longer running left in `folder` (core text).
int removeStaleTemps(std::string_view folder);
// Makes the folder's entries (renames included) durable; false when the system refuses.
bool syncFolder(std::string_view folder);

} // namespace tuk
