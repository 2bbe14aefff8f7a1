/*
 * Composes one document's letter into memory for the preview. The constructor copies the
 * document's rows and the settings into a Context it owns, whose operator only records messages.
 * `compose` then runs the kind's per-document or per-run composer, writing the PDF to a string
 * sink. The reason is the first that arises: a missing required file, an error from
 * `beginRunWriter`, a writer error, or the first message a composer sent. Whenever a reason is
 * set, the PDF is emptied.
 */
#include "service/preview.h"

#include "common/cp1252.h"
#include "common/operator.h"
#include "common/text.h"
#include "compose/line_letter.h"
#include "compose/preflight.h"
#include "compose/single_document.h"
#include "config/file_helpers.h"
#include "pdf/output_sink.h"
#include "pdf/writer.h"
#include "service/kinds.h"

namespace tuk {

// Takes what a composer would tell the operator instead of showing it; nothing else reaches anyone.
class PreviewSource::SilentOperator final : public HeadlessOperator {
public:
    std::string first; // the first message, the reason a letter is not shown

    // Only the first text is kept, and every prompt is answered Ok, so a composer carries on
    // without showing a dialog.
    Answer message(const std::string& text, const std::string&, Icon, Buttons) override {
        if (first.empty()) first = text;
        return Answer::Ok;
    }
};

PreviewSource::PreviewSource(const Context& ctx, const Model& model, SpoolKind kind, size_t start)
    : op_(std::make_unique<SilentOperator>()), kind_(kind) {
    // The copied settings force `vSEL` on, so the composers take each copied row's tick as whether
    // it is processed.
    RunOptions run = ctx;
    // The copied rows carry whether each is processed; the composers read it from the tick.
    run.vSEL = true;
    ctx_ = std::make_unique<Context>(ctx, run, *op_, clock_);

    // The document runs to the next document start or to the model's end; e.g. with start 10 and
    // the next start at 14, rows 10 to 13 are copied.
    size_t end = start + 1;
    while (end < model.rowCount() && !isDocumentStart(model.rowText(end)))
        ++end;
    // A document left out of the run is shown as it would print once ticked.
    const bool startProcessed = !ctx.vSEL || model.rowTicked(start);
    for (size_t i = start; i < end; ++i) {
        rows_.addRow(model.rowCode(i), model.rowText(i), model.rowDocument(i));
        rows_.setRowTicked(rows_.rowCount() - 1, !startProcessed || !ctx.vSEL || model.rowTicked(i));
    }
    // The per-run composers take the list's last row as its end, not as a line of the letter.
    if (kindRow(kind).perRun && end < model.rowCount()) {
        // This row is copied unticked so the per-run composer sees the list's end but does not
        // print it as part of the letter.
        rows_.addRow(model.rowCode(end), model.rowText(end), model.rowDocument(end));
        rows_.setRowTicked(rows_.rowCount() - 1, false);
    }
    rows_.setDocumentDigits(model.documentDigits());

    listDocument_ = 0;
    // A DocNumber row with a positive number gives the position directly (document 3 gives 2);
    // otherwise the position is the count of document starts before `start`.
    if (model.rowCode(start) == RowCode::DocNumber && model.rowDocument(start) > 0) {
        listDocument_ = model.rowDocument(start) - 1;
    } else {
        for (size_t i = 0; i < start; ++i)
            listDocument_ += isDocumentStart(model.rowText(i)) ? 1 : 0;
    }
    title_ = trimRight(documentName(model, listDocument_, static_cast<int>(listDocument_ + 1)));
}

PreviewSource::~PreviewSource() = default;

std::string PreviewSource::missingFiles(std::vector<RequiredPicture> pictures, bool ocrB) const {
    return preflight(requiredFiles(*ctx_, std::move(pictures), ocrB)).message;
}

LetterPreview PreviewSource::compose() {
    // The message is cleared on each call, so one left by an earlier compose cannot become this
    // letter's reason.
    op_->first.clear();
    LetterPreview out = kindRow(kind_).perRun ? composeRun() : composeDocument();
    // A composer's message becomes the reason only when no missing file or writer error came
    // first.
    if (out.reason.empty() && !op_->first.empty()) out.reason = op_->first;
    if (!out.reason.empty()) out.pdf.clear();
    out.title = title_;
    return out;
}

LetterPreview PreviewSource::composeDocument() {
    LetterPreview out;
    std::unique_ptr<PerDocumentComposer> composer = kindRow(kind_).documentComposer(*ctx_);
    out.reason = missingFiles(composer->requiredPictures(), false);
    if (!out.reason.empty()) return out;
    // `gather` starts at row 0, because the copy holds this document alone.
    composer->gather(rows_, 0, {});

    pdf::pdfWRITER writer;
    setupWriter(writer, composer->docTitle(), *ctx_);
    pdf::StringSink sink;
    writer.BeginDoc(sink, title_);
    drawDocument(*composer, writer, title_);
    if (!writer.EndDoc()) out.reason = writer.ErrDescription();
    out.pdf = sink.take();
    return out;
}

LetterPreview PreviewSource::composeRun() {
    LetterPreview out;
    std::unique_ptr<PerRunComposer> composer = kindRow(kind_).runComposer(*ctx_, rows_);
    out.reason = missingFiles(runPictures(*ctx_, *composer), true);
    if (!out.reason.empty()) return out;

    pdf::pdfWRITER writer;
    setupWriter(writer, perRunDocTitle(), *ctx_);
    pdf::StringSink sink;
    writer.BeginDoc(sink, title_);
    // When the run writer cannot start, the writer is aborted and the reason returns with no PDF
    // bytes.
    out.reason = beginRunWriter(*ctx_, writer, *composer);
    if (!out.reason.empty()) {
        writer.Abort();
        return out;
    }
    // Every copied row is passed, including the per-run end row, which is unticked.
    for (size_t i = 0; i < rows_.rowCount(); ++i)
        composer->row(writer, i, rows_.rowTicked(i));
    if (!writer.EndDoc()) out.reason = writer.ErrDescription();
    out.pdf = sink.take();
    return out;
}

LetterPreview previewLetter(const Context& ctx, const Model& model, SpoolKind kind, size_t start) {
    PreviewSource source(ctx, model, kind, start);
    return source.compose();
}

} // namespace tuk
