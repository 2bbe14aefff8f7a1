#pragma once
// The state of one run of the program that the core reads and writes: its settings, the run options, the
// loaded spool file and the services it calls out to (operator, clock, activity log). What the window shows
// (caption, mode, status panels) is the window's; the core reports it through the operator and its results.

#include "common/format.h"
#include "config/activity_log.h"
#include "config/settings.h"
#include "config/version.h"

#include <memory>
#include <string>

namespace tuk {

class Operator;
struct LetterSigning; // signing/letter_signing.h

inline constexpr const char* kOptionsFile = "Tuk_SpoolManager_BRIX.ini";
inline constexpr const char* kPathsFile = "Tuk_SpoolManager_BRIX_Percorsi.ini";
inline constexpr const char* kDiffideFile = "Tuk_SpoolManager_DIFFIDE.ini";
inline constexpr const char* kNegoziazioniFile = "Tuk_SpoolManager_NEGOZIAZIONI.ini";
inline constexpr const char* kPreavvisiFile = "Tuk_SpoolManager_PREAVVISI.ini";

// The program's settings as one value: its folders, its regional conventions and the groups read at start-up.
// The preview and every worker take a copy; a group added here reaches them all.
struct Settings {
    Regional regional;
    std::string appPATH;      // the program folder: programs, pictures, fonts, shipped settings
    std::string settingsPATH; // the settings files, the activity log (see settings_folder.h)
    std::string iniFILE;      // the settings file read last
    std::string desktopFolder;

    SettingsGroup options{kOptionsFile};
    SettingsGroup paths{kPathsFile};
    SettingsGroup diffide{kDiffideFile};
    SettingsGroup negoziazioni{kNegoziazioniFile};
    SettingsGroup preavvisi{kPreavvisiFile};
    SettingsEnv settingsEnv() const { return {appPATH, desktopFolder, regional}; }
};

// The operator's choices that steer the next run: menu check marks and the documents' date.
struct RunOptions {
    bool vSEL = true;     // "Esporta solo i documenti selezionati"
    bool fBAK = false;    // archive after a run
    bool fAskBAK = false; // ask before archiving
    bool fAskBAKEnabled = false;
    bool openFOLDER = false; // open the output folder after a run
    std::string endSHOW;     // "*19*" or "0"
    DateTime dtpDATA;        // the date picker
};

class Context : public Settings, public RunOptions {
public:
    // Both folders get exactly one trailing separator; an empty `settingsPath` is the program folder.
    Context(std::string appPath, Operator& op, const Clock& clock, Regional regional = {},
            std::string settingsPath = {});
    // A context over copies of another's settings and run options, with its own operator and clock.
    Context(const Settings& settings, const RunOptions& run, Operator& op, const Clock& clock);

    Operator& op;
    const Clock& clock;

    ActivityLog log;
    void logWRITE(std::string_view text) { log.logWRITE(text); }

    // The key opened for a run's signed letters, shared by the run's threads; null: letters are not signed.
    // Not a setting: the preview never signs.
    std::shared_ptr<LetterSigning> signing;
    // The loaded spool file: its folder and name.
    std::string lblSrcPATH, lblSrcFILE;

    // The window's caption with the version; a loaded file adds " [file]".
    std::string baseCaption() const;
    static std::string captionBase(); // "Tuk® SPOOL MANAGER (BRIX)"

    // Progress shown through the operator: a status panel's text (panels 1..9) and the progress bar.
    void setStatusText(int panel, const std::string& text);
    void setProgress(int minimum, int maximum, int value);
    void setProgressValue(int value);
    int progressMax() const { return progressMax_; }

private:
    int progressMin_ = 0, progressMax_ = 0, progressValue_ = 0;
};

} // namespace tuk
