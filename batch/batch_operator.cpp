/*
 * Runs with no one at the screen. Each message is counted and written to the error stream as UTF-8
 * "title: text" with CR LF turned into LF. Any question with buttons other than Ok gets the single
 * Yes/No answer from the command line, and stop requests follow the signal flag.
 */
#include "batch_operator.h"

#include "common/cp1252.h"
#include "common/text.h"
#include "stop_signals.h"

#include <ostream>

namespace tuk::batch {

BatchOperator::BatchOperator(BatchAnswers answers, std::ostream& err)
    : answers_(std::move(answers)), err_(err) {}

std::string terminalText(const std::string& cp1252) {
    return cp1252ToUtf8(replaceAll(cp1252, "\r\n", "\n"));
}

Answer BatchOperator::message(const std::string& text, const std::string& title, Icon, Buttons buttons) {
    ++messages_;
    err_ << terminalText(title) << ": " << terminalText(text) << "\n";
    if (buttons != Buttons::Ok) return answers_.yes ? Answer::Yes : Answer::No;
    return Answer::Ok;
}

void BatchOperator::showStatus(int panel, const std::string& text) {
    // Panel 0 and numbers past 9 are ignored, so panelText reads only what panels 1 to 9 were
    // given.
    if (panel >= 1 && panel < static_cast<int>(panels_.size())) panels_[static_cast<size_t>(panel)] = text;
}

bool BatchOperator::stopRequested() {
    return stopSignalled();
}

} // namespace tuk::batch
