#pragma once
// A scripted operator for tests: answers come from queues, every call is recorded.

#include "common/operator.h"
#include "config/work_paths.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace tuk::test {

struct MessageCall {
    std::string text, title;
    Icon icon;
    Buttons buttons;
};

struct OpenCall {
    std::string filter, title, startFolder;
    bool multiple;
};

class FakeOperator : public Operator, public PathDialogs {
public:
    // Queued answers; an empty queue answers Ok/Yes, cancels dialogs.
    std::deque<Answer> answers;
    std::deque<std::vector<std::string>> files;
    std::deque<std::string> folders;

    std::vector<MessageCall> messages;
    std::vector<OpenCall> openCalls;
    std::vector<std::string> browseCalls; // start folders
    std::vector<std::string> activity;    // on-screen activity lines
    std::map<int, std::string> status;    // last text of each panel
    std::vector<std::pair<int, std::string>> statusHistory;
    int progressMin = 0, progressMax = 0, progressValue = 0;
    int progressCalls = 0;
    Phase phase = Phase::Idle;
    std::vector<Phase> phases; // every phase shown, in order
    int stopAfterChecks = -1;  // answers "stop" from the check after this many (-1: never)
    int stopChecks = 0;

    Answer message(const std::string& text, const std::string& title, Icon icon, Buttons buttons) override;
    std::vector<std::string> openFiles(const std::string& filter, const std::string& title,
                                       const std::string& startFolder, bool multiple) override;
    std::string browseFolder(const std::string& title, const std::string& startFolder) override;
    void showStatus(int panel, const std::string& text) override;
    void showProgress(int minimum, int maximum, int value) override;
    void showActivity(const std::string& line) override { activity.push_back(line); }
    void showPhase(Phase p) override {
        phase = p;
        phases.push_back(p);
    }
    bool stopRequested() override { return stopAfterChecks >= 0 && stopChecks++ >= stopAfterChecks; }
};

} // namespace tuk::test
