#include "compose/composer_sa.h"

#include "common/text.h"
#include "config/context.h"
#include "config/work_paths.h"
#include "pdf/writer.h"
#include "spool/model.h"

namespace tuk {

SollecitiComposer::SollecitiComposer(Context& ctx, const Model& model)
    : ctx_(ctx), model_(model), layout_(LineLetterLayout::fromOptions(ctx.options)),
      form_(SlipForm::fromOptions(ctx.options)) {}

std::string SollecitiComposer::outputFolder() const {
    return saDST(ctx_);
}

void SollecitiComposer::begin(pdf::pdfWRITER&) {
    documents_ = 0;
    inDocument_ = slipDue_ = false;
    rowsAfterStart_ = addressLines_ = 0;
    slip_.clear();
    fallbackGlyphDocuments_.clear();
    condensedDocuments_.clear();
}

void SollecitiComposer::appendSlip(pdf::pdfWRITER& writer) {
    if (!slipDue_) return;
    const SlipDrawn drawn = pdfAddBOLLETTINO(writer, form_, slip_);
    if (drawn.fallbackGlyph) fallbackGlyphDocuments_.push_back(startRow_);
    if (drawn.condensed) condensedDocuments_.push_back(startRow_);
    slipDue_ = false;
}

void SollecitiComposer::row(pdf::pdfWRITER& writer, size_t index, bool processed) {
    const std::string_view text = model_.rowText(index);
    const bool last = index + 1 == model_.rowCount();
    const bool start = startsWith(text, kRunDocStart);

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
        inDocument_ = slipDue_ = true;
        rowsAfterStart_ = addressLines_ = 0;
        startRow_ = index;
        slip_.clear(); // a document without an amount or payment-code row never shows another's
        y_ = layout_.beginLetterPage(writer);
        return;
    }
    if (!inDocument_) return;

    if (startsWith(text, kRunDocEnd)) {
        writer.EndPage();
        return;
    }
    // The payer's address: the 2nd, 3rd and 4th rows after the start row (name, street, town).
    if (++rowsAfterStart_ >= 2 && addressLines_ < 3) slip_.address[addressLines_++] = slipAddressLine(text);

    if (slip_.take(text)) return; // the payment-code row is not printed
    layout_.drawLine(writer, y_, text);
    y_ += 2 * layout_.normalSpacing;
}

RunResult pdfStampaSA(Context& ctx, const Model& model, bool autoDIR) {
    SollecitiComposer composer(ctx, model);
    return runPerRun(ctx, model, composer, autoDIR);
}

} // namespace tuk
