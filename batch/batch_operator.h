#pragma once
// The operator of the batch program: nobody sits in front of it. Messages go to standard error as
// "title: text" in UTF-8, questions are answered from the command line, no dialog opens, and the status
// panels' texts are kept for the model dump.

#include "common/operator.h"

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

namespace tuk::batch {

struct BatchAnswers {
    bool yes = false; // the answer to every Yes/No question
};

class BatchOperator final : public HeadlessOperator {
public:
    explicit BatchOperator(BatchAnswers answers, std::ostream& err);

    int messageCount() const { return messages_; }
    // The last text of a status panel (1..9).
    const std::string& panelText(int panel) const { return panels_.at(static_cast<size_t>(panel)); }

    Answer message(const std::string& text, const std::string& title, Icon icon, Buttons buttons) override;
    void showStatus(int panel, const std::string& text) override;
    // After SIGTERM or SIGINT (stop_signals.h).
    bool stopRequested() override;

private:
    BatchAnswers answers_;
    std::ostream& err_;
    int messages_ = 0;
    std::array<std::string, 10> panels_;
};

// A core text for the terminal: UTF-8, CR LF as LF.
std::string terminalText(const std::string& cp1252);

} // namespace tuk::batch
