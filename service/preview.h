#pragma once
// The letter of one document, composed into memory for the preview by the kind's composer, with the steps
// a run takes. It works on copies of the document's rows and of the settings, so it can run on another
// thread; it writes no file and no log, and what would stop a run (a missing picture, a malformed row)
// comes back as text.

#include "compose/run_frame.h"
#include "config/context.h"
#include "spool/model.h"
#include "spool/spool_kind.h"

#include <memory>
#include <string>

namespace tuk {

struct LetterPreview {
    std::string pdf;    // the letter's bytes, empty when it could not be composed
    std::string reason; // why it could not be composed
    std::string title;  // "documento 3 ROSSI MARIO SRL"
};

// A document and the settings its letter is composed with, copied from the program's state.
class PreviewSource {
public:
    // `start` is a document start row of `model`.
    PreviewSource(const Context& ctx, const Model& model, SpoolKind kind, size_t start);
    ~PreviewSource();
    PreviewSource(const PreviewSource&) = delete;
    PreviewSource& operator=(const PreviewSource&) = delete;

    // Composes the letter; uses only the copies, so it may run on any thread (one call at a time).
    LetterPreview compose();

    const std::string& title() const { return title_; }

private:
    class SilentOperator;
    LetterPreview composeDocument();
    LetterPreview composeRun();
    // The message naming every file the letter needs and lacks; empty when none.
    std::string missingFiles(std::vector<RequiredPicture> pictures, bool ocrB) const;

    std::unique_ptr<SilentOperator> op_;
    SystemClock clock_;
    std::unique_ptr<Context> ctx_;
    SpoolKind kind_;
    Model rows_; // the document's rows; per-run kinds: ticked when processed, then one row that ends the list
    size_t listDocument_ = 0; // the document's position in the list, 0-based
    std::string title_;
};

// The letter of document `start` of the model, composed at once.
LetterPreview previewLetter(const Context& ctx, const Model& model, SpoolKind kind, size_t start);

} // namespace tuk
