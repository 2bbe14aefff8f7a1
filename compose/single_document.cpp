#include "compose/single_document.h"

#include "common/cp1252.h"
#include "common/fs_name.h"
#include "common/operator.h"
#include "common/text.h"
#include "compose/composer_di.h"
#include "compose/composer_ne.h"
#include "compose/composer_pr.h"
#include "compose/composer_ps.h"
#include "compose/composer_sa.h"
#include "compose/line_letter.h"
#include "config/file_helpers.h"
#include "config/work_paths.h"
#include "pdf/output_sink.h"
#include "pdf/writer.h"

namespace tuk {

void drawDocument(PerDocumentComposer& composer, pdf::pdfWRITER& writer, std::string noteName) {
    composer.notes.begin(std::move(noteName));
    composer.draw(writer);
}

std::string perRunDocTitle() {
    return W("Tuk® SPOOL MANAGER - PS BRIX ASCII SPOOL");
}

std::string beginRunWriter(const Context& ctx, pdf::pdfWRITER& writer, PerRunComposer& composer) {
    writer.AddFont(ctx.appPATH + nativeSeparators(ctx.options.text("fontOCRB")), "myOCRA", true, 0);
    std::string error;
    if (writer.ErrNumber() != 0) error = writer.ErrSource() + " - " + writer.ErrDescription();
    composer.begin(writer);
    return error;
}

size_t documentStartOf(const Model& model, size_t row) {
    if (row >= model.rowCount()) return std::string::npos;
    for (size_t i = row + 1; i-- > 0;)
        if (isDocumentStart(model.rowText(i))) return i;
    return std::string::npos;
}

size_t nthDocumentStart(const Model& model, size_t n) {
    if (n == 0) return std::string::npos;
    for (size_t i = 0; i < model.rowCount(); ++i)
        if (isDocumentStart(model.rowText(i)) && --n == 0) return i;
    return std::string::npos;
}

bool isPerRunKind(SpoolKind kind) {
    return kind == SpoolKind::SA || kind == SpoolKind::SA_ASC || kind == SpoolKind::PS ||
           kind == SpoolKind::PS_ASC;
}

namespace {

std::unique_ptr<PerDocumentComposer> documentComposer(Context& ctx, SpoolKind kind) {
    switch (kind) {
    case SpoolKind::DI:
        return std::make_unique<DiffideComposer>(ctx);
    case SpoolKind::NE:
        return std::make_unique<NegoziazioniComposer>(ctx);
    case SpoolKind::PR:
        return std::make_unique<PreavvisiComposer>(ctx);
    default:
        return nullptr;
    }
}

std::unique_ptr<PerRunComposer> runComposer(Context& ctx, const Model& model, SpoolKind kind) {
    if (kind == SpoolKind::SA || kind == SpoolKind::SA_ASC)
        return std::make_unique<SollecitiComposer>(ctx, model);
    return std::make_unique<PromemoriaComposer>(ctx, model);
}

} // namespace

// Takes what a composer would tell the operator instead of showing it; nothing else reaches anyone.
class PreviewSource::SilentOperator final : public HeadlessOperator {
public:
    std::string first; // the first message, the reason a letter is not shown

    Answer message(const std::string& text, const std::string&, Icon, Buttons) override {
        if (first.empty()) first = text;
        return Answer::Ok;
    }
    std::vector<std::string> openFiles(const std::string&, const std::string&, const std::string&,
                                       bool) override {
        return {};
    }
    std::string browseFolder(const std::string&, const std::string&) override { return {}; }
    void openFolder(const std::string&) override {}
    void endApplication() override {}
};

PreviewSource::PreviewSource(const Context& ctx, const Model& model, SpoolKind kind, size_t start)
    : op_(std::make_unique<SilentOperator>()), kind_(kind) {
    ctx_ = std::make_unique<Context>(ctx.appPATH, *op_, clock_, ctx.regional, ctx.settingsPATH);
    ctx_->options = ctx.options;
    ctx_->paths = ctx.paths;
    ctx_->diffide = ctx.diffide;
    ctx_->negoziazioni = ctx.negoziazioni;
    ctx_->preavvisi = ctx.preavvisi;
    ctx_->dtpDATA = ctx.dtpDATA;
    // The copied rows carry whether each is processed; the composers read it from the tick.
    ctx_->vSEL = true;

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
    if (isPerRunKind(kind) && end < model.rowCount()) {
        rows_.addRow(model.rowCode(end), model.rowText(end), model.rowDocument(end));
        rows_.setRowTicked(rows_.rowCount() - 1, false);
    }
    rows_.setDocumentDigits(model.documentDigits());

    listDocument_ = 0;
    if (model.rowCode(start) == RowCode::DocNumber && model.rowDocument(start) > 0) {
        listDocument_ = model.rowDocument(start) - 1;
    } else {
        for (size_t i = 0; i < start; ++i)
            listDocument_ += isDocumentStart(model.rowText(i)) ? 1 : 0;
    }
    title_ = trimRight(documentName(model, listDocument_, static_cast<int>(listDocument_ + 1)));
}

PreviewSource::~PreviewSource() = default;

std::string PreviewSource::missingPicture(const std::vector<RequiredPicture>& pictures) const {
    for (const RequiredPicture& p : pictures)
        if (!fileESISTE(p.path)) return p.message + " [" + p.path + "]";
    return {};
}

LetterPreview PreviewSource::compose() {
    op_->first.clear();
    LetterPreview out = isPerRunKind(kind_) ? composeRun() : composeDocument();
    if (out.reason.empty() && !op_->first.empty()) out.reason = op_->first;
    if (!out.reason.empty()) out.pdf.clear();
    out.title = title_;
    return out;
}

LetterPreview PreviewSource::composeDocument() {
    LetterPreview out;
    std::unique_ptr<PerDocumentComposer> composer = documentComposer(*ctx_, kind_);
    out.reason = missingPicture(composer->requiredPictures());
    if (!out.reason.empty()) return out;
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
    const std::string logo = ctx_->options.text("headLOGO");
    const std::string addr = ctx_->options.text("headADDR");
    const std::string message = W("Mancano delle immagini dell'header!");
    out.reason = missingPicture({{logo, message}, {addr, message}});
    if (!out.reason.empty()) return out;
    std::unique_ptr<PerRunComposer> composer = runComposer(*ctx_, rows_, kind_);

    pdf::pdfWRITER writer;
    setupWriter(writer, perRunDocTitle(), *ctx_);
    pdf::StringSink sink;
    writer.BeginDoc(sink, title_);
    out.reason = beginRunWriter(*ctx_, writer, *composer);
    if (!out.reason.empty()) return out;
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
