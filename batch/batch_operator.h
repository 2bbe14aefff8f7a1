#pragma once
// The operator of the batch program: nobody sits in front of it. Messages go to standard error as
// "title: text" in UTF-8, questions are answered from the command line, no dialog opens, and a request
// to end the application is recorded so that the program can stop with a non-zero exit code.

#include "common/operator.h"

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

    bool endRequested() const { return ended_; }
    int messageCount() const { return messages_; }

    Answer message(const std::string& text, const std::string& title, Icon icon, Buttons buttons) override;
    void openFolder(const std::string&) override {}
    void endApplication() override { ended_ = true; }

private:
    BatchAnswers answers_;
    std::ostream& err_;
    bool ended_ = false;
    int messages_ = 0;
};

// A core text for the terminal: UTF-8, CR LF as LF.
std::string terminalText(const std::string& cp1252);

} // namespace tuk::batch
