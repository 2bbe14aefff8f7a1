#pragma once
// The questions the window would ask, answered from queues; what was asked is recorded.

#include "window_script.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tuk::test {

class ScriptedOperator : public ui::WindowScript {
public:
    std::deque<Answer> answers; // empty: Ok, or No to a Yes/No question
    std::deque<std::vector<std::string>> files;
    std::deque<std::string> folders;

    struct Message {
        std::string text, title;
        Icon icon;
    };
    std::vector<Message> messages;
    std::vector<std::string> openedFolders;
    int openCalls = 0;
    std::function<void()> onOpen;      // runs inside the open dialog, as a drained event would
    std::function<void()> duringRunDo; // runs whenever a run lets the operator act, as the clicks would
    // Answers a password prompt; unset or nothing: cancelled.
    std::function<std::optional<std::string>(const std::string& prompt)> passwordPrompt;
    bool ended = false;

    Answer message(const std::string& text, const std::string& title, Icon icon, Buttons buttons) override {
        messages.push_back({text, title, icon});
        if (!answers.empty()) {
            Answer a = answers.front();
            answers.pop_front();
            return a;
        }
        return buttons != Buttons::Ok ? Answer::No : Answer::Ok;
    }
    std::vector<std::string> openFiles(const std::string&, const std::string&, const std::string&,
                                       bool) override {
        ++openCalls;
        if (onOpen) std::exchange(onOpen, nullptr)();
        if (files.empty()) return {};
        auto f = files.front();
        files.pop_front();
        return f;
    }
    std::string browseFolder(const std::string&, const std::string&) override {
        if (folders.empty()) return {};
        auto f = folders.front();
        folders.pop_front();
        return f;
    }
    void duringRun() override {
        if (duringRunDo) duringRunDo();
    }
    std::optional<std::string> password(const std::string& prompt) override {
        return passwordPrompt ? passwordPrompt(prompt) : std::nullopt;
    }
    void folderOpened(const std::string& folder) override { openedFolders.push_back(folder); }
    void applicationEnded() override { ended = true; }
};

} // namespace tuk::test
