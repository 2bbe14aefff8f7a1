/*
 * Defines and reads the work paths file: for each of five letter kinds, a source folder, a
 * destination folder and a file-dialog mask, with a named accessor for each. It also finds the
 * desktop folder that is the default of every folder setting, and wraps the file dialogs, checking
 * the chosen names or trimming the chosen folder. Accessors define the group on first use, so they
 * work before readWorkPaths. They return references, so assigning through one changes the
 * context's setting in place.
 */
#include "work_paths.h"

#include "common/fs_name.h"
#include "common/operator.h"
#include "common/platform.h"
#include "common/text.h"
#include "config/context.h"
#include "config/file_helpers.h"
#include "config/ini.h"

#include <cstdlib>

namespace tuk {

namespace {

struct PathSection {
    const char* section;
    const char* mask;
};

// The order of this table sets the order of the sections in the group and in describe.
constexpr PathSection kMasks[] = {
    {"PROMEMORIA", "Spool ASCII PROMEMORIA (SPL)|sollecitips*.spl|Tutti i files|*.*|"},
    {"SOLLECITI", "Spool ASCII SOLLECITI (SPL)|solleciti?.spl|Tutti i files|*.*|"},
    {"DIFFIDE", "Spool ASCII DIFFIDE (txt)|DI*.txt|Tutti i files|*.*|"},
    {"NEGOZIAZIONI", "Spool ASCII NEGOZIAZIONE(txt)|NE*.txt|Tutti i files|*.*|"},
    {"PREAVVISI", "Spool ASCII PREAVVISI(txt)|PR*.txt|Tutti i files|*.*|"},
};

// An unset variable gives an empty string, which every caller treats as unknown.
std::string envText(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// XDG_DESKTOP_DIR="$HOME/Desktop" from the user-dirs file, with $HOME expanded.
std::string userDirsDesktop(const std::string& home) {
    std::string config = envText("XDG_CONFIG_HOME");
    // The config folder defaults to ~/.config when XDG_CONFIG_HOME is unset or empty.
    if (config.empty()) config = home + "/.config";
    std::string text;
    // A missing or unreadable file gives an empty result, letting the caller fall back to
    // $HOME/Desktop.
    if (!readWholeFile(fromFsPath(fsPath(config + "/user-dirs.dirs")), text)) return {};
    for (const std::string& raw : split(replaceAll(text, "\r", ""), "\n")) {
        std::string line = trim(raw);
        if (!startsWith(line, "XDG_DESKTOP_DIR=")) continue;
        // 16 is the length of "XDG_DESKTOP_DIR="; only the first such line counts. For example,
        // with home "/home/u", the line XDG_DESKTOP_DIR="$HOME/Desk" gives "/home/u/Desk".
        std::string value = line.substr(16);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // Only a leading $HOME is expanded; any other variable stays literal.
        if (startsWith(value, "$HOME")) value = home + value.substr(5);
        return value;
    }
    return {};
}

std::string& pathSetting(Context& ctx, const char* section, const char* key) {
    // Defining the group first keeps at() from throwing when an accessor runs before
    // readWorkPaths.
    defineWorkPaths(ctx.paths);
    return ctx.paths.at(section, key).text;
}

std::string withoutTrailingSeparator(std::string folder) {
    // The size check keeps a root "/" whole; otherwise both separator kinds are stripped, so
    // "/home/u/Desk//" becomes "/home/u/Desk".
    while (folder.size() > 1 && (folder.back() == kSep || folder.back() == '\\'))
        folder.pop_back();
    return folder;
}

} // namespace

// Each section gets its three keys in the same order. The folders have no default text because the
// Folder rule uses the desktop folder instead.
void defineWorkPaths(SettingsGroup& paths) {
    if (!paths.empty()) return;
    for (const PathSection& s : kMasks) {
        paths.add(s.section, "pathSRC", SettingRule::Folder);
        paths.add(s.section, "pathDST", SettingRule::Folder);
        paths.add(s.section, "fileMASK", SettingRule::Text, s.mask);
    }
}

void readWorkPaths(Context& ctx) {
    defineWorkPaths(ctx.paths);
    ctx.iniFILE = ctx.settingsPATH + kPathsFile;
    // With the file missing, every text, masks included, is cleared instead of given its default,
    // and start-up goes on after the warning.
    if (!fileESISTE(ctx.iniFILE)) {
        for (const Setting& s : ctx.paths.all())
            ctx.paths.at(s.section, s.key).text.clear();
        ctx.op.message("Il file dei PERCORSI DI LAVORO non esiste!\r\n\r\n[" + ctx.iniFILE +
                           "]\r\n\r\nVerranno usate le cartelle standard.",
                       "Manca il file dei percorsi dei dati", Icon::Error);
        return;
    }
    // Here a missing or nonexistent folder resolves to the desktop folder, and a missing mask to
    // its table default.
    ctx.paths.read(IniReader(ctx.iniFILE), ctx.settingsEnv());
}

// The platform's known folder wins. Otherwise it tries XDG_DESKTOP_DIR, then the user-dirs file,
// then $HOME/Desktop; with neither the variable nor HOME set, the result is empty.
std::string desktopFolder() {
    if (std::string known = platform::knownDesktopFolder(); !known.empty())
        return withoutTrailingSeparator(known);
    std::string home = envText("HOME");
    std::string desktop = envText("XDG_DESKTOP_DIR");
    if (desktop.empty() && !home.empty()) desktop = userDirsDesktop(home);
    if (desktop.empty() && !home.empty()) desktop = home + "/Desktop";
    if (desktop.empty()) return {};
    return withoutTrailingSeparator(fromFsPath(fsPath(desktop)));
}

std::string& psSRC(Context& ctx) {
    return pathSetting(ctx, "PROMEMORIA", "pathSRC");
}
std::string& psDST(Context& ctx) {
    return pathSetting(ctx, "PROMEMORIA", "pathDST");
}
std::string& psMASK(Context& ctx) {
    return pathSetting(ctx, "PROMEMORIA", "fileMASK");
}
std::string& saSRC(Context& ctx) {
    return pathSetting(ctx, "SOLLECITI", "pathSRC");
}
std::string& saDST(Context& ctx) {
    return pathSetting(ctx, "SOLLECITI", "pathDST");
}
std::string& saMASK(Context& ctx) {
    return pathSetting(ctx, "SOLLECITI", "fileMASK");
}
std::string& diSRC(Context& ctx) {
    return pathSetting(ctx, "DIFFIDE", "pathSRC");
}
std::string& diDST(Context& ctx) {
    return pathSetting(ctx, "DIFFIDE", "pathDST");
}
std::string& diMASK(Context& ctx) {
    return pathSetting(ctx, "DIFFIDE", "fileMASK");
}
std::string& neSRC(Context& ctx) {
    return pathSetting(ctx, "NEGOZIAZIONI", "pathSRC");
}
std::string& neDST(Context& ctx) {
    return pathSetting(ctx, "NEGOZIAZIONI", "pathDST");
}
std::string& neMASK(Context& ctx) {
    return pathSetting(ctx, "NEGOZIAZIONI", "fileMASK");
}
std::string& prSRC(Context& ctx) {
    return pathSetting(ctx, "PREAVVISI", "pathSRC");
}
std::string& prDST(Context& ctx) {
    return pathSetting(ctx, "PREAVVISI", "pathDST");
}
std::string& prMASK(Context& ctx) {
    return pathSetting(ctx, "PREAVVISI", "fileMASK");
}

std::vector<std::string> fileAPRE(Context& ctx, PathDialogs& dialogs, std::string_view toOPEN,
                                  std::string_view toTEST, std::string_view toTITLE, std::string& locDIR,
                                  bool multiFILE) {
    // A missing starting folder is replaced by the program folder, and the caller's locDIR is
    // changed with it.
    if (locDIR.empty() || !cartellaESISTE(locDIR)) locDIR = ctx.appPATH;
    ctx.logWRITE("    fileAPRE [" + locDIR + "]");

    std::vector<std::string> chosen =
        dialogs.openFiles(std::string(toOPEN), std::string(toTITLE), locDIR, multiFILE);
    // Cancelling the dialog gives an empty list.
    if (chosen.empty()) return {};
    for (const std::string& name : chosen) {
        // A single chosen name that lacks toTEST (compared without case) rejects the whole choice,
        // not just that file.
        if (!containsNoCase(name, toTEST)) {
            ctx.op.message("Solo i file consentiti, prego.", "ATTENZIONE", Icon::Information);
            return {};
        }
    }
    return chosen;
}

std::string selOutFOLDER(Context&, PathDialogs& dialogs, std::string_view doVE) {
    // A starting folder that does not exist is passed to the dialog as empty.
    std::string start = !doVE.empty() && cartellaESISTE(doVE) ? std::string(doVE) : std::string();
    std::string chosen = dialogs.browseFolder("Seleziona la cartella per i PDF elaborati:", start);
    // A cancelled choice stays empty; otherwise trailing separators are removed.
    return chosen.empty() ? chosen : withoutTrailingSeparator(chosen);
}

} // namespace tuk
