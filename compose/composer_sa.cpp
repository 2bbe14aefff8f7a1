#include "compose/composer_sa.h"

#include "common/cp1252.h"
#include "common/text.h"
#include "config/context.h"
#include "config/work_paths.h"
#include "pdf/writer.h"
#include "spool/model.h"

namespace tuk {

namespace {
// The payment-code row, which the slip takes and the letter does not print.
constexpr std::string_view kPaymentCodeStart = "/*** ";
} // namespace

SollecitiComposer::SollecitiComposer(Context& ctx, const Model& model)
    : ctx_(ctx), model_(model), layout_(LineLetterLayout::fromOptions(ctx.options)),
      form_(SlipForm::fromOptions(ctx.options)) {}

std::vector<RequiredPicture> SollecitiComposer::extraPictures() const {
    return {{form_.picture, W("Manca l'immagine del bollettino!")}};
}

std::string SollecitiComposer::outputFolder() const {
    return saDST(ctx_);
}

void SollecitiComposer::begin(pdf::pdfWRITER&) {
    documents_ = 0;
    inDocument_ = slipDue_ = false;
    rowsAfterStart_ = addressLines_ = 0;
    listDocuments_ = 0;
    slip_.clear();
}

void SollecitiComposer::appendSlip(pdf::pdfWRITER& writer) {
    if (!slipDue_) return;
    const SlipDrawn drawn = pdfAddBOLLETTINO(writer, form_, slip_);
    // The slip belongs to the document whose notes are still open.
    if (drawn.fallbackGlyph) notes.note(LetterNote::FallbackGlyph);
    if (drawn.condensed) notes.note(LetterNote::Condensed);
    if (drawn.amountLeftOut) notes.note(LetterNote::SlipWithoutAmount);
    slipDue_ = false;
}

void SollecitiComposer::row(pdf::pdfWRITER& writer, size_t index, bool processed) {
    const std::string_view text = model_.rowText(index);
    const bool last = index + 1 == model_.rowCount();
    const bool start = startsWith(text, kRunDocStart);
    if (start) ++listDocuments_;

    if (!processed) {
        // Rows after an unprocessed start row belong to a document that is left out.
        if (start) inDocument_ = false;
        if (last) appendSlip(writer);
        return;
    }

    if (start || last) {
        // The previous document's slip goes after its letter, from the data gathered for it.
        appendSlip(writer);
        inDocument_ = false;
        if (last) return;
        ++documents_;
        inDocument_ = slipDue_ = pageOpen_ = true;
        rowsAfterStart_ = addressLines_ = 0;
        slip_.clear(); // a document without an amount or payment-code row never shows another's
        letterBegins(writer, model_, listDocuments_ - 1);
        notes.begin(documentName(model_, listDocuments_ - 1, documents_));
        y_ = layout_.beginLetterPage(writer);
        page_ = 1;
        pages_ = pagesFrom(writer, index);
        return;
    }
    if (!inDocument_) return;

    if (startsWith(text, kRunDocEnd)) {
        writer.EndPage();
        pageOpen_ = false;
        return;
    }
    // The payer's address: the 2nd, 3rd and 4th rows after the start row (name, street, town).
    if (++rowsAfterStart_ >= 2 && addressLines_ < 3) slip_.address[addressLines_++] = slipAddressLine(text);

    if (slip_.take(text)) return; // the payment-code row is not printed
    if (!pageOpen_) return;       // rows after the end row: the page is closed
    y_ = layout_.flowLine(writer, y_, text, 2 * layout_.normalSpacing, page_, pages_, notes);
}

int SollecitiComposer::pagesFrom(pdf::pdfWRITER& writer, size_t start) const {
    const double pitch = 2 * layout_.normalSpacing;
    double y = layout_.textTop;
    int pages = 1;
    for (size_t i = start + 1; i + 1 < model_.rowCount(); ++i) {
        const std::string_view text = model_.rowText(i);
        const bool processed = !ctx_.vSEL || model_.rowTicked(i);
        if (startsWith(text, kRunDocStart)) break;
        if (!processed || startsWith(text, kPaymentCodeStart)) continue;
        if (startsWith(text, kRunDocEnd)) break;
        const int n = layout_.linesFor(writer, text);
        y = layout_.place(y, n, pitch, pages) + pitch * n;
    }
    return pages;
}

RunResult pdfStampaSA(Context& ctx, const Model& model, const std::string& folder) {
    SollecitiComposer composer(ctx, model);
    return runPerRun(ctx, model, composer, folder);
}

} // namespace tuk
