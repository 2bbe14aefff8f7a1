#pragma once
// The steps a composition run and a preview share to draw one document's letter, and the document starts
// both look for.

#include "compose/run_frame.h"
#include "config/context.h"
#include "spool/model.h"

#include <string>
#include <string_view>
#include <vector>

namespace tuk {

// Per-document kinds: the pages of the gathered document, once its writer is set up and begun.
// `noteName` names the document in the run's notes.
void drawDocument(PerDocumentComposer& composer, pdf::pdfWRITER& writer, std::string noteName);

// The DocTitle of the per-run kinds' PDF.
std::string perRunDocTitle();

// Per-run kinds: what follows BeginDoc, the OCR-B font and the composer's begin. Returns the writer's
// error after adding the font ("source - description"), empty when none.
std::string beginRunWriter(const Context& ctx, pdf::pdfWRITER& writer, PerRunComposer& composer);

// Per-run kinds: the two pictures of the letterhead and those the composer adds (the payment slip).
std::vector<RequiredPicture> runPictures(const Context& ctx, const PerRunComposer& composer);

// The start row of the document that `row` belongs to; npos for a row before the first document.
size_t documentStartOf(const Model& model, size_t row);
// The start row of the document number `n` (1-based) in list order; npos when there are fewer.
size_t nthDocumentStart(const Model& model, size_t n);

} // namespace tuk
