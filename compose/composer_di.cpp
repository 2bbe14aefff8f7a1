/*
 * Composes DIFFIDE letters, one PDF per document, for the per-document run frame. gather copies a
 * document's rows and counts its spool pages. planPages decides where added pages must start when
 * a spool page holds more invoice rows than fit. draw walks the rows: it opens pages through
 * firstPage and followingPage, places rows by their codes and ends with the closing texts. rows_,
 * pages_, page_, y_ and breaks_ carry state from gather through planPages to draw, so the calls
 * must come in that order.
 */
#include "composer_di.h"

#include "common/cp1252.h"
#include "common/operator.h"
#include "common/text.h"
#include "compose/letter_parts.h"
#include "compose/page_flow.h"
#include "config/context.h"
#include "config/work_paths.h"
#include "pdf/writer.h"

namespace tuk {

// The DIFFIDE layout settings, resolved once per run.
struct DiffideComposer::Layout : LayoutKeys {
    // Every member is initialised from a key of the DIFFIDE settings group when the Layout is
    // built, so the settings are looked up once per composer.
    explicit Layout(const SettingsGroup& g) : LayoutKeys(g) {}

    std::string f1 = t("fntZ01"), f2 = t("fntZ02"), f3 = t("fntZ03");
    float step = n("stpZ02");
    FoldMarks folds = LayoutKeys::folds("int");
    PictureBox head1 = picture("intA01", "intA0L", "intA0T", "intA0W", "intA0H");
    PictureBox head2 = picture("intA02", "intA0L", "intA0T", "intA0W", "intA0H");
    float addressX = n("indBX");
    // Baselines of the four address lines; a line that wraps pushes the later ones down from these
    // by kAddressPitch.
    float addressY[4] = {n("indB1Y"), n("indB2Y"), n("indB3Y"), n("indB4Y")};
    Point place = p("txtCX", "txtCY"), customer = p("txtDX", "txtDY"), agent = p("txtFX", "txtFY");
    std::string subject = t("txtE01");
    Point subjectAt = p("txtEX", "txtEY");
    std::string intro[3] = {t("txtG01"), t("txtG02"), t("txtG03")};
    float introY[3] = {n("txtG1Y"), n("txtG2Y"), n("txtG3Y")};
    std::string heading[5] = {t("txtH01"), t("txtH02"), t("txtH03"), t("txtH04"), t("txtH05")};
    float tableY = n("txtHY");
    float headingX[5] = {n("txtH1X"), n("txtH2X"), n("txtH3X"), n("txtH4X"), n("txtH5X")};
    float valueX[5] = {n("txtH1V"), n("txtH2V"), n("txtH3V"), n("txtH4V"), n("txtH5V")};
    std::string request[2] = {t("txtJ01"), t("txtJ02")};
    float requestX = n("txtJX"), requestY[2] = {n("txtJ1Y"), n("txtJ2Y")};
    // Totals block rows: capital, interest, legal costs, total.
    std::string totalLabel[4] = {t("txtK01"), t("txtL01"), t("txtM01"), t("txtN01")};
    std::string totalSign[4] = {t("txtK02"), t("txtL02"), t("txtM02"), t("txtN02")};
    float totalLabelX[4] = {n("txtK1X"), n("inLL1X"), n("txtM1X"), n("txtN1X")};
    float totalSignX[4] = {n("txtK2X"), n("txtL2X"), n("txtM2X"), n("txtN2X")};
    float totalAmountX[4] = {n("txtK3X"), n("txtL3X"), n("txtM3X"), n("txtN3X")};
    std::string warning[2] = {t("txtO01"), t("txtO02")};
    float warningY[2] = {n("txtO1Y"), n("txtO2Y")};
    std::string greeting = t("txtP01");
    Point greetingAt = p("txtPX", "txtPY");
    std::string signatureName = t("txtQ01");
    Point signatureNameAt = p("txtQX", "txtQY");
    PictureBox signature = picture("difQI1", "txtQ1X", "txtQ1Y", "txtQ1W", "txtQ1H");
    std::string notes[5] = {t("txtR01"), t("txtR02"), t("txtR03"), t("txtR04"), t("txtR05")};
    float notesY[5] = {n("txtR1Y"), n("txtR2Y"), n("txtR3Y"), n("txtR4Y"), n("txtR5Y")};
    std::string footerLine = t("txtS01");
    Point footerAt = p("txtSX", "txtSY");
};

namespace {

// Fixed places of the totals block and the page labels.
constexpr float kTotalsY[4] = {190, 197, 204, 211};
// The rule lies at y 206, between the third totals row (204) and the total row (211).
constexpr Point kTotalsRuleFrom{25, 206}, kTotalsRuleTo{180, 206};
constexpr Point kPageLabelTop{20, 80};
// Invoice rows on pages after the first start from this baseline, 10 below the top page label at
// 80.
constexpr float kFollowingTableY = 90;
// The bottom page label sits this far below the first request line.
constexpr float kPageLabelBelowRequest = 20;
constexpr float kNotesX = 24, kNotesFrameX = 20, kNotesFrameY = 250, kNotesFrameW = 170, kNotesFrameH = 28;
constexpr float kWarningX = 20, kIntroX = 20;
// Address lines end here; a longer line is condensed or continues 5 mm lower.
constexpr double kRightMargin = 195;
constexpr double kAddressPitch = 5;
// Invoice rows stay this far above the page label (on a page that more pages follow) or above the request
// to pay (on the page that ends the letter).
constexpr float kAboveNextText = 5;
constexpr double kCellGap = 1;

} // namespace

// The layout is built once from ctx.diffide; the context must outlive the composer, which keeps a
// reference to it.
DiffideComposer::DiffideComposer(Context& ctx) : ctx_(ctx), layout_(std::make_unique<Layout>(ctx.diffide)) {}
DiffideComposer::~DiffideComposer() = default;

// A fresh composer on the same context, with its own rows and page state.
std::unique_ptr<PerDocumentComposer> DiffideComposer::another() const {
    return std::make_unique<DiffideComposer>(ctx_);
}

std::string DiffideComposer::docTitle() const {
    return W("Tuk® SPOOL MANAGER - PS BRIX ASCII SPOOL");
}

std::string DiffideComposer::outputFolder() const {
    return diDST(ctx_);
}

std::vector<RequiredPicture> DiffideComposer::requiredPictures() const {
    return {{layout_->head1.file, W("Manca l'immagine dell'header (1)!")},
            {layout_->head2.file, W("Manca l'immagine dell'header (2)!")},
            {layout_->signature.file, W("Manca l'immagine della firma!")}};
}

// Copies rows from start up to and including the document's end row into rows_. Each copy is a
// view into the model, so the model must outlive draw. pages_ counts the start and page-start
// rows. The return is the index of the document's last row.
size_t DiffideComposer::gather(const Model& model, size_t start, const std::function<void(size_t)>& scanned) {
    rows_.clear();
    pages_ = 0;
    size_t i = start;
    for (; i < model.rowCount(); ++i) {
        std::string_view text = model.rowText(i);
        // A document that lost its end row stops where the next one starts.
        if (i > start && isDocumentStart(text)) {
            // Steps back so that the returned index is this document's last row, not the next
            // document's start row.
            --i;
            break;
        }
        if (scanned) scanned(i);
        if (isDocumentStart(text) || isPageStart(text)) ++pages_;
        // Rows beyond kMaxRows are still scanned and counted for pages, but they are not kept.
        if (rows_.size() < kMaxRows) rows_.push_back({model.rowCode(i), text});
        if (isDocumentEnd(text)) break;
    }
    // When the loop runs past the last row, i equals rowCount(); the min brings it back to the
    // last row index.
    return std::min(i, model.rowCount() - 1);
}

std::string DiffideComposer::nameTagSource() const {
    return std::string(rowAt(2));
}

// The last six characters of the seventh row; a shorter or missing row gives "000000".
std::string DiffideComposer::codeSource() const {
    std::string_view line = rowAt(6);
    return line.size() < 6 ? std::string("000000") : std::string(line.substr(line.size() - 6));
}

std::string DiffideComposer::letterDate() const {
    // The place-and-date row ends with the date: "Borgolungo Verde, 01.12.23".
    for (const Row& row : rows_) {
        if (row.code != RowCode::difC01) continue;
        const std::string_view text = trimView(row.text);
        // Only the first difC01 row is read. The text after its last blank is the date, and a row
        // without blanks is returned whole.
        const size_t blank = text.find_last_of(' ');
        return std::string(blank == std::string_view::npos ? text : text.substr(blank + 1));
    }
    return {};
}

// Groups the invoice rows by spool page and has splitRows share each group over pages. The rows
// that open each added page go into breaks_, and pages_ grows by the number of pages added.
void DiffideComposer::planPages() {
    const Layout& L = *layout_;
    breaks_.clear();
    // Ordinary pages stop invoice rows kAboveNextText above the bottom page label (requestY[0] +
    // 15). The page holding the closing stops them above the first request line (requestY[0] - 5),
    // 20 higher.
    const float labelY = L.requestY[0] + kPageLabelBelowRequest - kAboveNextText;
    const float closingY = L.requestY[0] - kAboveNextText;
    // Each spool page's invoice rows; the last spool page also carries the closing blocks.
    bool firstPage = true;
    std::vector<size_t> invoices;
    auto split = [&](bool last) {
        const float top = firstPage ? L.tableY : kFollowingTableY;
        // The document's first page starts its table at L.tableY and later pages at
        // kFollowingTableY, so they hold different numbers of rows.
        const int first = rowsFitting(top, L.step, labelY);
        const int further = rowsFitting(kFollowingTableY, L.step, labelY);
        // For the last spool page, capacities measured down to closingY are passed as well, so the
        // sharing leaves room for the closing blocks.
        const std::vector<int> pages = splitRows(
            static_cast<int>(invoices.size()), first, last ? rowsFitting(top, L.step, closingY) : first,
            further, last ? rowsFitting(kFollowingTableY, L.step, closingY) : further);
        size_t at = 0;
        // pages holds a row count per page. Each page after the first starts at the invoice at the
        // running sum: counts {12, 8} put a break before invoices[12].
        for (size_t p = 0; p + 1 < pages.size(); ++p) {
            at += static_cast<size_t>(pages[p]);
            breaks_.push_back(invoices[at]);
        }
        pages_ += static_cast<int>(pages.size()) - 1;
        invoices.clear();
        firstPage = false;
    };
    bool started = false;
    for (size_t r = 0; r < rows_.size(); ++r) {
        std::string_view text = rows_[r].text;
        if (isDocumentStart(text)) {
            started = true;
        } else if (isPageStart(text)) {
            // A page start ends the previous spool page's group, so each group is split with its
            // own page's top.
            if (started) split(false);
            started = true;
        } else if (isDocumentEnd(text)) {
            break;
        } else if (rows_[r].code == RowCode::difI01) {
            invoices.push_back(r);
        }
    }
    // The group still open when the rows run out or reach the end row is the one that carries the
    // closing.
    if (started) split(true);
}

// Runs planPages, then walks rows_ once. A row listed in breaks_ first closes the page and opens a
// following one. Markers open or close pages, and the other rows are drawn by code. Address,
// place, customer and agent rows are drawn only on the first page.
void DiffideComposer::draw(pdf::pdfWRITER& w) {
    const Layout& L = *layout_;
    planPages();
    if (!breaks_.empty()) notes.note(LetterNote::AddedPage);
    page_ = 0;
    size_t nextBreak = 0;
    for (size_t r = 0; r < rows_.size(); ++r) {
        std::string_view text = rows_[r].text;
        if (nextBreak < breaks_.size() && breaks_[nextBreak] == r) {
            ++nextBreak;
            followingPage(w);
        }
        if (isDocumentStart(text)) {
            firstPage(w);
            continue;
        }
        if (isPageStart(text)) {
            followingPage(w);
            continue;
        }
        if (isDocumentEnd(text)) {
            closing(w);
            break;
        }
        if (page_ == 0) continue; // nothing is drawn before the first page
        const bool first = page_ == 1;
        switch (rows_[r].code) {
        case RowCode::difB01:
            if (!first) break;
            w.setFONT(L.f3, 11, kPlain, 0);
            // This row and the three after it, whatever their codes, up to a page or document marker; a line
            // broken at the margin moves the ones under it down.
            for (size_t line = 0, more = 0; line < 4 && r < rows_.size(); ++line, ++r) {
                std::string_view address = rows_[r].text;
                if (line > 0 && (isPageStart(address) || isDocumentEnd(address))) break;
                const double y =
                    more ? L.addressY[line] + kAddressPitch * static_cast<double>(more) : L.addressY[line];
                // drawFitted returns the number of lines it used, so one less than that is added
                // to more.
                more += static_cast<size_t>(
                    drawFitted(w, L.addressX, y, address, kRightMargin, kAddressPitch, &notes) - 1);
            }
            // The inner loop leaves r on the row after the block; stepping back lets the outer ++r
            // land there instead of skipping it.
            --r;
            break;
        case RowCode::difC01:
            if (!first) break;
            w.setFONT(L.f1, 10, kPlain, 0);
            w.DrawText(L.place.x, L.place.y, text, kLeft);
            break;
        case RowCode::difD01:
            if (!first) break;
            w.setFONT(L.f1, 10, kPlain, 0);
            w.DrawText(L.customer.x, L.customer.y, text, kRight);
            break;
        case RowCode::difF01:
            if (!first) break;
            w.setFONT(L.f1, 10, kPlain, 0);
            w.DrawText(L.agent.x, L.agent.y, text, kRight);
            break;
        case RowCode::difI01:
            invoice(w, text);
            break;
        case RowCode::difK01:
            totals(w, text);
            break;
        case RowCode::difL02:
        case RowCode::difM03:
        case RowCode::difN04: {
            // Index into the totals arrays: difL02 gives 1, difM03 2 and difN04 3. Row 0 is the
            // capital, which totals draws.
            const int line = rows_[r].code == RowCode::difL02 ? 1 : rows_[r].code == RowCode::difM03 ? 2 : 3;
            w.setFONT(L.f2, 11, kBold, 0);
            w.DrawText(L.totalAmountX[line], kTotalsY[line], text, kRight);
            break;
        }
        default:
            break;
        }
    }
}

// Sets page_ to 1 and y_ to the table top, so the first invoice row lands one step below the
// headings.
void DiffideComposer::firstPage(pdf::pdfWRITER& w) {
    const Layout& L = *layout_;
    page_ = 1;
    w.BeginPage();
    y_ = L.tableY;
    L.folds.draw(w);
    drawPicture(w, L.head1);
    w.setFONT(L.f1, 12, kBoldUnderlined, 0);
    w.DrawText(L.subjectAt.x, L.subjectAt.y, L.subject, kLeft);
    headings(w, L.tableY);
    w.setFONT(L.f1, 12, kPlain, 0);
    for (int line = 0; line < 3; ++line)
        w.DrawText(kIntroX, L.introY[line], L.intro[line], kLeft);
    footer(w);
}

void DiffideComposer::followingPage(pdf::pdfWRITER& w) {
    const Layout& L = *layout_;
    // An open page is finished with its bottom label first. When no page is open yet, only a new
    // page is begun.
    if (page_ > 0) {
        w.setFONT(L.f1, 12, kPlain, 0);
        w.DrawText(L.requestX, L.requestY[0] + kPageLabelBelowRequest, pageLabel(page_, pages_), kLeft);
        w.EndPage();
    }
    w.BeginPage();
    ++page_;
    drawPicture(w, L.head2);
    w.setFONT(L.f1, 12, kPlain, 0);
    w.DrawText(kPageLabelTop.x, kPageLabelTop.y, pageLabel(page_, pages_), kLeft);
    y_ = kFollowingTableY;
    headings(w, kFollowingTableY);
    footer(w);
}

void DiffideComposer::headings(pdf::pdfWRITER& w, float y) const {
    const Layout& L = *layout_;
    w.setFONT(L.f1, 10, kPlain, 0);
    for (int c = 0; c < 5; ++c)
        w.DrawText(L.headingX[c], y, L.heading[c], kCentre);
}

void DiffideComposer::footer(pdf::pdfWRITER& w) const {
    const Layout& L = *layout_;
    w.DrawRect(kNotesFrameX, kNotesFrameY, kNotesFrameW, kNotesFrameH, 0, 255, 0);
    w.setFONT(L.f1, 10, kPlain, 0);
    for (int line = 0; line < 5; ++line)
        w.DrawText(kNotesX, L.notesY[line], L.notes[line], kLeft);
    w.setFONT(L.f1, 12, kPlain, 0);
    w.DrawText(L.footerAt.x, L.footerAt.y, L.footerLine, kCentre);
}

// Advances y_ by one step and draws up to five fields of the row into the value columns. drawCell
// returns where each cell ends; plus kCellGap, that becomes the left limit of the next cell.
void DiffideComposer::invoice(pdf::pdfWRITER& w, std::string_view row) {
    const Layout& L = *layout_;
    static constexpr int kAlign[5] = {kCentre, kCentre, kRight, kCentre, kRight};
    y_ += L.step;
    w.setFONT(L.f2, 11, kBold, 0);
    std::vector<std::string> fields = split(row, kFieldSeparator);
    // The first field is the empty one before the leading separator.
    size_t from = 1;
    // A well-formed row has a leading separator and five fields, so split gives six parts.
    if (fields.size() != 6) {
        tell(ctx_.op, "Matrice di dati errata", "ERRORE!", Icon::Error);
        // Draw what the row has, column by column; a row without the leading separator starts at once.
        from = !fields.empty() && fields[0].empty() ? 1 : 0;
    }
    double end = 0; // where the previous cell ends, with a small gap
    for (size_t c = 0; c < 5 && from + c < fields.size(); ++c)
        end = drawCell(w, L.valueX[c], y_, fields[from + c], kAlign[c], end, &notes) + kCellGap;
}

// Draws the rule, all four labels and signs, but only the capital amount; the three other amounts
// come from their own rows in draw.
void DiffideComposer::totals(pdf::pdfWRITER& w, std::string_view capital) const {
    const Layout& L = *layout_;
    w.DrawLine(kTotalsRuleFrom.x, kTotalsRuleFrom.y, kTotalsRuleTo.x, kTotalsRuleTo.y, 0);
    for (int line = 0; line < 4; ++line) {
        w.setFONT(L.f1, 12, line == 3 ? kBold : kPlain, 0);
        w.DrawText(L.totalLabelX[line], kTotalsY[line], L.totalLabel[line], kLeft);
        w.DrawText(L.totalSignX[line], kTotalsY[line], L.totalSign[line], kLeft);
    }
    w.setFONT(L.f2, 11, kBold, 0);
    w.DrawText(L.totalAmountX[0], kTotalsY[0], capital, kRight);
}

// Does nothing when no page was opened. Otherwise it draws the closing texts and the signature on
// the current page and ends it.
void DiffideComposer::closing(pdf::pdfWRITER& w) const {
    const Layout& L = *layout_;
    if (page_ == 0) return;
    w.setFONT(L.f1, 12, kPlain, 0);
    w.DrawText(L.requestX, L.requestY[0], L.request[0], kLeft);
    w.DrawText(L.requestX, L.requestY[1], L.request[1], kLeft);
    w.DrawText(kWarningX, L.warningY[0], L.warning[0], kLeft);
    w.DrawText(kWarningX, L.warningY[1], L.warning[1], kLeft);
    w.DrawText(L.greetingAt.x, L.greetingAt.y, L.greeting, kLeft);
    drawPicture(w, L.signature);
    w.DrawText(L.signatureNameAt.x, L.signatureNameAt.y, L.signatureName, kCentre);
    w.EndPage();
}

RunResult pdfStampaDI(Context& ctx, const Model& model, const std::string& folder) {
    DiffideComposer composer(ctx);
    return runPerDocument(ctx, model, composer, folder, letterJobs(ctx));
}

} // namespace tuk
