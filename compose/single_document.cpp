/*
 * Shared steps for drawing one document's letter and for finding document starts. drawDocument
 * begins the document's notes before the composer draws. The per-run helpers add the OCR-B font
 * ahead of the composer's begin, and list the letterhead pictures followed by the composer's own.
 * The lookups scan the model's rows for document start rows.
 */
#include "compose/single_document.h"

#include "common/cp1252.h"
#include "common/fs_name.h"
#include "common/text.h"
#include "pdf/writer.h"

namespace tuk {

void drawDocument(PerDocumentComposer& composer, pdf::pdfWRITER& writer, std::string noteName) {
    // Begun first so that what draw records is kept under this document's name.
    composer.notes.begin(std::move(noteName));
    composer.draw(writer);
}

std::string perRunDocTitle() {
    return W("Tuk® SPOOL MANAGER - PS BRIX ASCII SPOOL");
}

std::string beginRunWriter(const Context& ctx, pdf::pdfWRITER& writer, PerRunComposer& composer) {
    writer.AddFont(ctx.appPATH + nativeSeparators(ctx.options.text("fontOCRB")), "myOCRA", true, 0);
    std::string error;
    // The error is read right after AddFont, before the composer's begin makes further writer
    // calls.
    if (writer.ErrNumber() != 0) error = writer.ErrSource() + " - " + writer.ErrDescription();
    composer.begin(writer);
    return error;
}

std::vector<RequiredPicture> runPictures(const Context& ctx, const PerRunComposer& composer) {
    const std::string message = W("Mancano delle immagini dell'header!");
    std::vector<RequiredPicture> pictures = {{ctx.options.text("headLOGO"), message},
                                             {ctx.options.text("headADDR"), message}};
    for (RequiredPicture& p : composer.extraPictures())
        pictures.push_back(std::move(p));
    return pictures;
}

size_t documentStartOf(const Model& model, size_t row) {
    if (row >= model.rowCount()) return std::string::npos;
    // Counts down through `row` inclusive without an unsigned index going below zero: for row 3, i
    // takes 3, 2, 1, 0.
    for (size_t i = row + 1; i-- > 0;)
        if (isDocumentStart(model.rowText(i))) return i;
    return std::string::npos;
}

size_t nthDocumentStart(const Model& model, size_t n) {
    // Without this, --n below would wrap from 0 and no start would ever match.
    if (n == 0) return std::string::npos;
    for (size_t i = 0; i < model.rowCount(); ++i)
        if (isDocumentStart(model.rowText(i)) && --n == 0) return i;
    return std::string::npos;
}

} // namespace tuk
