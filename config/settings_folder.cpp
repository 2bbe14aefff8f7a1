/*
 * Chooses the settings folder: the program folder when it can be written, otherwise a per-user
 * folder under the system's settings folder. That folder is created on demand and filled with the
 * shipped settings files it lacks. If the base is unknown or the folder cannot be made, the
 * program folder is used.
 */
#include "settings_folder.h"

#include "common/fs_name.h"
#include "common/platform.h"
#include "common/safe_file.h"
#include "config/context.h"

#include <filesystem>

namespace tuk {

namespace fs = std::filesystem;

std::string settingsFolder(const std::string& appPath) {
    const std::string program = folderWithSeparator(appPath);
    if (platform::folderWritable(fsPath(program))) return program;
    const std::string base = platform::userConfigFolder();
    if (base.empty()) return program;

    const std::string user = folderWithSeparator(folderWithSeparator(base) + kUserSettingsFolder);
    std::error_code ec;
    fs::create_directories(fsPath(user), ec);
    if (!fs::is_directory(fsPath(user), ec)) return program;
    for (const char* name : {kOptionsFile, kPathsFile, kDiffideFile, kNegoziazioniFile, kPreavvisiFile}) {
        const fs::path shipped = fsPath(program + name), own = fsPath(user + name);
        // A file that cannot be copied stays missing: start-up then says which one, as for the program
        // folder.
        if (!fs::exists(own, ec) && fs::is_regular_file(shipped, ec)) copyFileVerified(shipped, own);
    }
    return user;
}

} // namespace tuk
