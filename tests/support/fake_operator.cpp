/*
 * Stands in for the operator in tests: each dialog, status and progress call is stored in public
 * fields, and answers are taken from queues that the test fills beforehand. Each call pops at most
 * one entry from its own queue, so queued answers are used in the order the code asks.
 */
#include "fake_operator.h"

namespace tuk::test {

Answer FakeOperator::message(const std::string& text, const std::string& title, Icon icon, Buttons buttons) {
    messages.push_back({text, title, icon, buttons});
    // The default is Yes for any button set other than Ok, and Ok for Ok alone; a queued answer
    // replaces it whatever the buttons are.
    Answer a = buttons != Buttons::Ok ? Answer::Yes : Answer::Ok;
    if (!answers.empty()) {
        a = answers.front();
        answers.pop_front();
    }
    return a;
}

std::vector<std::string> FakeOperator::openFiles(const std::string& filter, const std::string& title,
                                                 const std::string& startFolder, bool multiple) {
    openCalls.push_back({filter, title, startFolder, multiple});
    // The call is recorded even when nothing is queued, and an empty list then reads as a
    // cancelled dialog.
    if (files.empty()) return {};
    auto chosen = files.front();
    files.pop_front();
    return chosen;
}

std::string FakeOperator::browseFolder(const std::string&, const std::string& startFolder) {
    browseCalls.push_back(startFolder);
    if (folders.empty()) return {};
    auto chosen = folders.front();
    folders.pop_front();
    return chosen;
}

void FakeOperator::showStatus(int panel, const std::string& text) {
    // status keeps only each panel's latest text, while statusHistory keeps every call in order.
    status[panel] = text;
    statusHistory.emplace_back(panel, text);
}

void FakeOperator::showProgress(int minimum, int maximum, int value) {
    progressMin = minimum;
    progressMax = maximum;
    progressValue = value;
    ++progressCalls;
}

} // namespace tuk::test
