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
    void walkStopped(pdf::pdfWRITER& writer) override { appendSlip(writer); }
    int documents() const override { return documents_; }
    bool csvIncludes(size_t) const override { return true; }
    std::vector<RequiredPicture> extraPictures() const override;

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
    double y_ = 0;
    int page_ = 0, pages_ = 0;
    bool pageOpen_ = false;    // the letter page is open: the end row closes it
    size_t listDocuments_ = 0; // start rows met, processed or not
    SlipData slip_;
};

RunResult pdfStampaSA(Context& ctx, const Model& model, const std::string& folder);

} // namespace tuk
