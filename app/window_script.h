#pragma once
// A stand-in for the person at the window, for tests: it answers the questions and the dialogs, and sees what
// the window does that has no widget to look at.

#include "common/operator.h"
#include "config/work_paths.h"

#include <optional>
#include <string>

namespace tuk::ui {

class WindowScript : public HeadlessOperator, public PathDialogs {
public:
    // The window opened a folder in the file manager, or a file (the print file) with its program.
    virtual void folderOpened(const std::string&) {}
    // The window asked for the end of the application.
    virtual void applicationEnded() {}
    // A run is under way: called on the window's thread, while the run waits, at most every 80 ms as the run
    // asks whether to stop; the operator's clicks during a run happen here.
    virtual void duringRun() {}
    // The window asks for a password; nothing: the operator cancelled.
    virtual std::optional<std::string> password(const std::string& /*prompt*/) { return std::nullopt; }
};

} // namespace tuk::ui
