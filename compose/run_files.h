#pragma once
// The files of one composition run on disk: names that fit the file system and never replace a file of an
// earlier run, the output folder's check, the clean-up of what a killed run left and the closing sync.

#include <string>
#include <string_view>

namespace tuk {

class Context;

// Room kept in every file name for a "_n" suffix and an extension.
inline constexpr size_t kNameSuffixRoom = 16;

// before + part, with `part` cut (whole characters) so that a file name of before + part + `following` (text
// the caller adds later) stays within the file system's limits in UTF-8, and so does the whole path in
// `folder`; kNameSuffixRoom more bytes are kept free for a "_n" suffix and the extension.
std::string fitFileName(std::string_view folder, std::string_view before, std::string_view part,
                        std::string_view following);

// True when no file (or folder) has that name.
bool fileNameFree(const std::string& name);

// base + extension, or base + "_2" + extension, "_3" ... : the first that names no file.
std::string freeFileName(const std::string& base, std::string_view extension);
// The first suffix ("", "_2", "_3" ...) for which base + suffix + each extension names no file.
std::string freeSuffix(const std::string& base, std::string_view extension1, std::string_view extension2);

// Empty text for a picture the run can use; for one over the writer's size limit, the lines that name it and
// its size for the missing-picture message.
std::string pictureRefusal(const std::string& path);

// One sync of the folder after the run's files got their names.
void syncRunFolder(const std::string& folder);

} // namespace tuk
