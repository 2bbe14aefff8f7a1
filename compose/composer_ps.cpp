/*
 * Composes PROMEMORIA letters line by line over a whole run. row is called for each model row: a
 * start row opens a letter page, text rows flow onto it and an end row closes it. Lines keeps the
 * spacing: it switches to normal at the letter's opening lines and to compressed at a statement
 * rule, after which one following row without digits is skipped. pagesFrom applies the same rules
 * ahead of time, without drawing, to count a letter's pages before its text is laid out. printed_
 * records for each start row whether it was printed, and csvIncludes uses that record.
 */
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
    // Matches any run of 39 or more hyphens anywhere in the line.
    return line.find(std::string(39, '-')) != std::string_view::npos;
}

} // namespace

PromemoriaComposer::PromemoriaComposer(Context& ctx, const Model& model)
    : ctx_(ctx), model_(model), layout_(LineLetterLayout::fromOptions(ctx.options)) {}

std::string PromemoriaComposer::outputFolder() const {
    return psDST(ctx_);
}

void PromemoriaComposer::begin(pdf::pdfWRITER&) {
    // Reset at the start of each run, so counts, flags and the printed list do not carry over.
    documents_ = 0;
    inDocument_ = false;
    lines_.skipNext = false;
    printed_.clear();
}

bool PromemoriaComposer::Lines::passesOver(std::string_view text) {
    if (!skipNext) return false;
    skipNext = false;
    // The flag is used up by the next row either way; that row is passed over only if it contains
    // no digit.
    return text.find_first_of("0123456789") == std::string_view::npos;
}

void PromemoriaComposer::Lines::take(std::string_view text) {
    if (opensLetterText(text)) {
        spacing = normal;
    } else if (isStatementRule(text)) {
        spacing = compressed;
        skipNext = true;
    }
}

int PromemoriaComposer::pagesFrom(pdf::pdfWRITER& writer, size_t start) const {
    // A fresh Lines like the one row sets up, so the count starts in compressed spacing, just as
    // drawing does.
    Lines lines{layout_.normalSpacing, layout_.compressedSpacing, layout_.compressedSpacing, false};
    double y = layout_.textTop;
    int pages = 1;
    for (size_t i = start + 1; i < model_.rowCount(); ++i) {
        const std::string_view text = model_.rowText(i);
        const bool processed = !ctx_.vSEL || model_.rowTicked(i);
        // Checks run in the same order as in row, so the count follows what will be drawn; an
        // unprocessed end row does not stop it.
        if (lines.passesOver(text)) continue;
        if (startsWith(text, kRunDocStart) || (processed && startsWith(text, kRunDocEnd))) break;
        if (!processed) continue;
        lines.take(text);
        const int n = layout_.linesFor(writer, text);
        // Each line takes twice the spacing, and place moves on to a new page when the lines do
        // not fit.
        y = layout_.place(y, n, 2 * lines.spacing, pages) + 2 * lines.spacing * n;
    }
    return pages;
}

void PromemoriaComposer::row(pdf::pdfWRITER& writer, size_t index, bool processed) {
    const std::string_view text = model_.rowText(index);
    const bool start = startsWith(text, kRunDocStart);
    // Every start row gets an entry, processed or not, so printed_ is indexed by document
    // position.
    if (start) printed_.push_back(false);

    if (lines_.passesOver(text)) return;
    if (!processed) {
        // Rows after an unprocessed start row belong to a document that is left out.
        if (start) inDocument_ = false;
        return;
    }
    if (start) {
        ++documents_;
        inDocument_ = true;
        printed_.back() = true;
        letterBegins(writer, model_, printed_.size() - 1);
        notes.begin(documentName(model_, printed_.size() - 1, documents_));
        lines_ = {layout_.normalSpacing, layout_.compressedSpacing, layout_.compressedSpacing, false};
        y_ = layout_.beginLetterPage(writer);
        page_ = 1;
        // Counted before any text row is drawn, so each page label can show the total.
        pages_ = pagesFrom(writer, index);
        return;
    }
    if (!inDocument_) return;
    if (startsWith(text, kRunDocEnd)) {
        // Rows after the end row would go to a closed page: they are not drawn.
        writer.EndPage();
        inDocument_ = false;
        return;
    }
    lines_.take(text);
    y_ = layout_.flowLine(writer, y_, text, 2 * lines_.spacing, page_, pages_, notes);
}

bool PromemoriaComposer::csvIncludes(size_t recipient) const {
    if (!ctx_.vSEL) return true;
    const size_t document = model_.recipientDocument(recipient); // a sort may have moved the row
    // An index past the start rows seen so far counts as not printed.
    return document < printed_.size() && printed_[document];
}

RunResult pdfStampaPS(Context& ctx, const Model& model, const std::string& folder) {
    PromemoriaComposer composer(ctx, model);
    return runPerRun(ctx, model, composer, folder);
}

} // namespace tuk
