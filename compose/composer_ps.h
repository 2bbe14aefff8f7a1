#pragma once
// PROMEMORIA letters: one PDF for the run, one page per processed document with its spool lines as they
// stand; statement lines in the compressed spacing, the letter text in the normal one.

#include "compose/line_letter.h"
#include "compose/run_frame.h"

#include <vector>

namespace tuk {

class Context;
class Model;

class PromemoriaComposer : public PerRunComposer {
public:
    PromemoriaComposer(Context& ctx, const Model& model);

    std::string kindCode() const override { return "PS"; }
    std::string outputFolder() const override;
    std::string firstLogLine() const override { return "NESSUN ERRORE"; }
    void begin(pdf::pdfWRITER& writer) override;
    void row(pdf::pdfWRITER& writer, size_t index, bool processed) override;
    int documents() const override { return documents_; }
    // With the selection on, the recipients of the documents that got a page; else all of them.
    bool csvIncludes(size_t recipient) const override;

private:
    // The spacing of the lines and the row passed over after a statement rule.
    struct Lines {
        double normal, compressed, spacing;
        bool skipNext;
        // Whether the row is the one after a statement rule, which is neither drawn nor examined: the
        // repeated heading or a blank row. A row with figures after the rule (the legacy layout's total)
        // carries data the letter would lose, and is kept.
        bool passesOver(std::string_view text);
        // The spacing rules of a processed row.
        void take(std::string_view text);
    };
    // The pages of the document that starts at row `start`, its lines placed as row() places them.
    int pagesFrom(pdf::pdfWRITER& writer, size_t start) const;

    Context& ctx_;
    const Model& model_;
    LineLetterLayout layout_;

    int documents_ = 0;
    bool inDocument_ = false;
    Lines lines_{0, 0, 0, false};
    double y_ = 0;
    int page_ = 0, pages_ = 0;
    std::vector<bool> printed_; // by document, in list order: whether its start row was processed
};

RunResult pdfStampaPS(Context& ctx, const Model& model, const std::string& folder);

} // namespace tuk
