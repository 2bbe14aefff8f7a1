#pragma once
// The operator interface: every question, message and display the core sends to whoever drives it while it
// loads or composes. Implemented by the Qt main window, by the batch program and by the scripted fake of the
// tests. The dialogs that choose files and folders are the presenter's (see `PathDialogs`).
// All texts are Windows-1252 bytes.

#include <string>
#include <vector>

namespace tuk {

enum class Icon { Error, Exclamation, Information, Question };
enum class Buttons { Ok, YesNo, YesNoDefaultNo }; // YesNo: Yes is the default
enum class Answer { Ok, Yes, No };

class Operator {
public:
    virtual ~Operator() = default;

    // Modal message box; returns the button pressed.
    virtual Answer message(const std::string& text, const std::string& title, Icon icon,
                           Buttons buttons = Buttons::Ok) = 0;

    // Display of state the core keeps (the core holds the values; these only show them).
    virtual void showCaption(const std::string& caption) = 0;
    virtual void showStatus(int panel, const std::string& text) = 0;
    virtual void showProgress(int minimum, int maximum, int value) = 0;
    virtual void showActivity(const std::string& line) = 0; // one activity-log line for the on-screen list
    virtual void showBusy(bool hourglass) = 0;              // mouse pointer
    virtual void showBusyPanel(bool visible) = 0;           // the panel that covers the lists during a run
    virtual void showAlarm(bool red) = 0;                   // window background red while archiving
    virtual void showMode(int appMode) = 0;                 // the loaded kind changed
    virtual void showCommands(const std::string& kind) = 0; // enable the commands of a kind ("" resets)

    // Lets the window repaint and handle pending events.
    virtual void drainEvents() = 0;

    // Whether the operator asked to stop the running composition; the run ends after the current document.
    virtual bool stopRequested() { return false; }

    // Opens a folder in the file manager, without waiting.
    virtual void openFolder(const std::string& folder) = 0;

    // Asks for the end of the application. The caller returns at once; nothing more is done.
    virtual void endApplication() = 0;
};

// An operator without a window to show anything on: the display calls do nothing.
class HeadlessOperator : public Operator {
public:
    void showCaption(const std::string&) override {}
    void showStatus(int, const std::string&) override {}
    void showProgress(int, int, int) override {}
    void showActivity(const std::string&) override {}
    void showBusy(bool) override {}
    void showBusyPanel(bool) override {}
    void showAlarm(bool) override {}
    void showMode(int) override {}
    void showCommands(const std::string&) override {}
    void drainEvents() override {}
};

} // namespace tuk
