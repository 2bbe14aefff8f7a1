#pragma once
// SOLLECITI letters: one PDF for the run; each processed document gives a letter page with its spool
// lines as they stand, followed by its payment slip page.

#include "compose/line_letter.h"
#include "compose/payment_slip.h"
#include "compose/run_frame.h"

namespace tuk {

class Context;
class Model;

class SollecitiComposer : public PerRunComposer {
public:
    SollecitiComposer(Context& ctx, const Model& model);

    std::string kindCode() const override { return "SA"; }
    std::string outputFolder() const override;
    std::string firstLogLine() const override { return "00 ;) NESSUN ERRORE"; }
    void begin(pdf::pdfWRITER& writer) override;
    void row(pdf::pdfWRITER& writer, size_t index, bool processed) override;
    int documents() const override { return documents_; }
    bool csvIncludes(size_t) const override { return true; }

    // Start rows (model row indexes) of the documents whose slip printed a character by its plain
    // stand-in because the OCR-B font has no glyph for it, and of those whose slip condensed a text.
    const std::vector<size_t>& fallbackGlyphDocuments() const { return fallbackGlyphDocuments_; }
    const std::vector<size_t>& condensedDocuments() const { return condensedDocuments_; }

private:
    void appendSlip(pdf::pdfWRITER& writer);
    // The pages of the document that starts at row `start`, its lines placed as row() places them.
    int pagesFrom(pdf::pdfWRITER& writer, size_t start) const;

    Context& ctx_;
    const Model& model_;
    LineLetterLayout layout_;
    SlipForm form_;

    int documents_ = 0;
    bool inDocument_ = false; // a processed start row began the current document
    bool slipDue_ = false;    // the current document's slip is still to be appended
    int rowsAfterStart_ = 0;  // processed rows of the current document after its start row
    int addressLines_ = 0;
    size_t startRow_ = 0; // model row of the current document's start row
    double y_ = 0;
    int page_ = 0, pages_ = 0;
    bool pageOpen_ = false;    // the letter page is open: the end row closes it
    size_t listDocuments_ = 0; // start rows met, processed or not
    SlipData slip_;
    std::vector<size_t> fallbackGlyphDocuments_, condensedDocuments_;
};

RunResult pdfStampaSA(Context& ctx, const Model& model, bool autoDIR);

} // namespace tuk
