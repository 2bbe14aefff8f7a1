#include "compose/composer_ps.h"

#include "common/text.h"
#include "config/context.h"
#include "config/work_paths.h"
#include "pdf/writer.h"
#include "spool/model.h"

namespace tuk {

namespace {

// Lines from which the letter text runs in the normal spacing.
bool opensLetterText(std::string_view line) {
    return containsNoCase(line, "NS RIF.") || containsNoCase(line, "NEL CASO AVESTE");
}

// The rule under a statement's heading: compressed spacing again, and the row after it is not printed.
bool isStatementRule(std::string_view line) {
    return line.find(std::string(39, '-')) != std::string_view::npos;
}

} // namespace

PromemoriaComposer::PromemoriaComposer(Context& ctx, const Model& model)
    : ctx_(ctx), model_(model), layout_(LineLetterLayout::fromOptions(ctx.options)) {}

std::string PromemoriaComposer::outputFolder() const {
    return psDST(ctx_);
}

void PromemoriaComposer::begin(pdf::pdfWRITER&) {
    documents_ = 0;
    inDocument_ = skipNext_ = false;
    printed_.clear();
}

void PromemoriaComposer::row(pdf::pdfWRITER& writer, size_t index, bool processed) {
    const std::string_view text = model_.rowText(index);
    const bool start = startsWith(text, kRunDocStart);
    if (start) printed_.push_back(false);

    if (skipNext_) {
        skipNext_ = false;
        return;
    }
    if (!processed) {
        // Rows after an unprocessed start row belong to a document that is left out.
        if (start) inDocument_ = false;
        return;
    }
    if (start) {
        ++documents_;
        inDocument_ = true;
        printed_.back() = true;
        spacing_ = layout_.compressedSpacing;
        y_ = layout_.beginLetterPage(writer);
        return;
    }
    if (!inDocument_) return;
    if (startsWith(text, kRunDocEnd)) {
        writer.EndPage();
        return;
    }
    if (opensLetterText(text)) {
        spacing_ = layout_.normalSpacing;
    } else if (isStatementRule(text)) {
        spacing_ = layout_.compressedSpacing;
        skipNext_ = true;
    }
    layout_.drawLine(writer, y_, text);
    y_ += 2 * spacing_;
}

bool PromemoriaComposer::csvIncludes(size_t recipient) const {
    if (!ctx_.vSEL) return true;
    return recipient < printed_.size() && printed_[recipient];
}

RunResult pdfStampaPS(Context& ctx, const Model& model, bool autoDIR) {
    PromemoriaComposer composer(ctx, model);
    return runPerRun(ctx, model, composer, autoDIR);
}

} // namespace tuk
