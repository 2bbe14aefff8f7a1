#pragma once
// Where the settings files, the activity log and the archive flags live. A program folder that can be
// written (a build, a portable copy) holds them itself. An installed, read-only program folder leaves them
// to the user's own folder, "tuk-spoolmanager" in the system's settings folder, which the shipped settings
// files fill on first start, as Windows redirects writes under Program Files.

#include <string>

namespace tuk {

inline constexpr const char* kUserSettingsFolder = "tuk-spoolmanager";

// The folder for `appPath` (the program folder), ending with the separator. Settings files the user's
// folder lacks are copied from the program folder. The program folder itself when it can be written, and
// when the user's folder is unknown or cannot be made.
std::string settingsFolder(const std::string& appPath);

} // namespace tuk
