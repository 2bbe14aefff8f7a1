#pragma once
// One document's letter, drawn by the same steps in a composition run and in a preview. A preview composes
// into memory from a copy of the document's rows and settings, so it can run on another thread; it writes
// no file and no log, and what would stop a run (a missing picture, a malformed row) comes back as text.

#include "compose/run_frame.h"
#include "config/context.h"
#include "spool/spool_kind.h"
#include "spool/model.h"

#include <memory>
#include <string>
#include <string_view>

namespace tuk {

// Per-document kinds: the pages of the gathered document, once its writer is set up and begun.
// `noteName` names the document in the run's notes.
void drawDocument(PerDocumentComposer& composer, pdf::pdfWRITER& writer, std::string noteName);

// The DocTitle of the per-run kinds' PDF.
std::string perRunDocTitle();

// Per-run kinds: what follows BeginDoc, the OCR-B font and the composer's begin. Returns the writer's
// error after adding the font ("source - description"), empty when none.
std::string beginRunWriter(const Context& ctx, pdf::pdfWRITER& writer, PerRunComposer& composer);

// The start row of the document that `row` belongs to; npos for a row before the first document.
size_t documentStartOf(const Model& model, size_t row);
// The start row of the document number `n` (1-based) in list order; npos when there are fewer.
size_t nthDocumentStart(const Model& model, size_t n);

bool isPerRunKind(SpoolKind kind);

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
    std::string missingPicture(const std::vector<RequiredPicture>& pictures) const;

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
