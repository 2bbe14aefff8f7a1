#pragma once
// The work paths: for each document kind the folder its spool files come from, the folder its PDF files go
// to and the open dialog's filter. Also the two dialogs through which the operator picks them.

#include <string>
#include <string_view>
#include <vector>

namespace tuk {

class Context;
class SettingsGroup;

// Sections in reading order.
inline constexpr const char* kPathSections[] = {"PROMEMORIA", "SOLLECITI", "DIFFIDE", "NEGOZIAZIONI",
                                                "PREAVVISI"};

// The fifteen settings (pathSRC, pathDST, fileMASK of each section); does nothing when already defined.
void defineWorkPaths(SettingsGroup& paths);

// Reads the paths file into `ctx.paths`. A missing file gets a warning and leaves every setting empty.
// Folders default to `ctx.desktopFolder`.
void readWorkPaths(Context& ctx);

// The current user's desktop folder without a trailing separator: $XDG_DESKTOP_DIR, the XDG user-dirs
// file, else $HOME/Desktop; empty when no home is known. Existence is not checked.
std::string desktopFolder();

// The settings by the names the rest of the program uses. They are references: `fileAPRE` updates the
// source folder it is given.
std::string& psSRC(Context& ctx);
std::string& psDST(Context& ctx);
std::string& psMASK(Context& ctx);
std::string& saSRC(Context& ctx);
std::string& saDST(Context& ctx);
std::string& saMASK(Context& ctx);
std::string& diSRC(Context& ctx);
std::string& diDST(Context& ctx);
std::string& diMASK(Context& ctx);
std::string& neSRC(Context& ctx);
std::string& neDST(Context& ctx);
std::string& neMASK(Context& ctx);
std::string& prSRC(Context& ctx);
std::string& prDST(Context& ctx);
std::string& prMASK(Context& ctx);

// The two dialogs of the work paths, which only a presenter with a window asks before it calls the core.
class PathDialogs {
public:
    virtual ~PathDialogs() = default;
    // File-open dialog. `filter` is "description|pattern|" pairs, patterns separated by ";".
    // Returns the chosen files as full names, empty on cancel.
    virtual std::vector<std::string> openFiles(const std::string& filter, const std::string& title,
                                               const std::string& startFolder, bool multiple) = 0;
    // Folder browser; returns the chosen folder without a trailing separator, empty on cancel.
    virtual std::string browseFolder(const std::string& title, const std::string& startFolder) = 0;
};

// The spool-file open dialog. `locDIR` falls back to the program folder when it is empty or no longer a
// folder, and keeps that for the rest of the run. Returns the chosen full names; empty when cancelled or
// when a chosen name does not contain `toTEST` (the operator is told).
std::vector<std::string> fileAPRE(Context& ctx, PathDialogs& dialogs, std::string_view toOPEN,
                                  std::string_view toTEST, std::string_view toTITLE, std::string& locDIR,
                                  bool multiFILE);

// The output-folder browser, starting at `doVE` when it exists. Returns the folder without a trailing
// separator, or empty text when cancelled.
std::string selOutFOLDER(Context& ctx, PathDialogs& dialogs, std::string_view doVE);

} // namespace tuk
