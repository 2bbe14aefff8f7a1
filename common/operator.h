#pragma once
// The operator interface: the questions, messages and progress the core sends to whoever drives it while it
// loads or composes. Implemented by the Qt main window, by the batch program and by the scripted fake of the
// tests. The dialogs that choose files and folders are the presenter's (see `PathDialogs`); what it shows
// after a load or a run (caption, mode, commands, the output folder, the end of the application) comes back
// in the call's result. All texts are Windows-1252 bytes.

#include <string>
#include <vector>

namespace tuk {

// The status panels the core writes, by their number in the window's status bar (1 to 9).
enum StatusPanel : int {
    kPanelActivity = 1,     // what the program does or did: "spool caricato", "lavoro terminato - ..."
    kPanelDocuments = 2,    // documents read, letters made
    kPanelRows = 3,         // rows of the list
    kPanelRunDocuments = 4, // documents in a per-run letter file
    kPanelMode = 7,         // the loaded kind's word
    kPanelDiffide = 8,      // DIFFIDE documents ready / documents
};

enum class Icon { Error, Exclamation, Information, Question };
enum class Buttons { Ok, YesNo, YesNoDefaultNo }; // YesNo: Yes is the default
enum class Answer { Ok, Yes, No };

// What the core is busy with, for the presenter to show (the window: its pointer, the busy panel, the red
// background); each call replaces the phase before it.
enum class Phase {
    Idle,      // nothing: the operator has the window
    Working,   // reading a spool, building the tree, writing a run's files
    Letters,   // drawing letters: the busy panel with its stop button covers the lists
    Archiving, // moving the spool file into its archive folder
};

class Operator {
public:
    virtual ~Operator() = default;

    // Modal message box; returns the button pressed.
    virtual Answer message(const std::string& text, const std::string& title, Icon icon,
                           Buttons buttons = Buttons::Ok) = 0;

    // Progress of the work: status panel texts, the progress bar, activity-log lines, the phase.
    virtual void showStatus(int panel, const std::string& text) = 0;
    virtual void showProgress(int minimum, int maximum, int value) = 0;
    virtual void showActivity(const std::string& line) = 0; // one activity-log line for the on-screen list
    virtual void showPhase(Phase phase) = 0;

    // Whether the operator asked to stop the running composition; the run ends after the current document.
    virtual bool stopRequested() { return false; }
};

// An operator without a window to show anything on: the progress calls do nothing.
class HeadlessOperator : public Operator {
public:
    void showStatus(int, const std::string&) override {}
    void showProgress(int, int, int) override {}
    void showActivity(const std::string&) override {}
    void showPhase(Phase) override {}
};

} // namespace tuk
