#include "composer_di.h"

#include "common/cp1252.h"
#include "common/operator.h"
#include "common/text.h"
#include "config/context.h"
#include "config/work_paths.h"
#include "pdf/writer.h"

namespace tuk {

namespace {

constexpr int kLeft = 1, kRight = 2, kCentre = 4;
constexpr int kPlain = 0, kBold = 1, kBoldUnderlined = 5;
constexpr std::string_view kFieldSeparator = "\xA7"; // "§"

struct Point {
    float x = 0, y = 0;
};

} // namespace

// The DIFFIDE layout settings, resolved once per run.
struct DiffideComposer::Layout {
    explicit Layout(const SettingsGroup& g) : g_(g) {}
    float n(const char* key) const { return g_.number(key); }
    const std::string& t(const char* key) const { return g_.text(key); }
    Point p(const char* x, const char* y) const { return {n(x), n(y)}; }

    const SettingsGroup& g_;
    std::string f1 = t("fntZ01"), f2 = t("fntZ02"), f3 = t("fntZ03");
    float step = n("stpZ02");
    Point fold1a = p("intZ1X1", "intZ1Y1"), fold1b = p("intZ1X2", "intZ1Y2");
    Point fold2a = p("intZ2X1", "intZ2Y1"), fold2b = p("intZ2X2", "intZ2Y2");
    std::string head1 = t("intA01"), head2 = t("intA02");
    float headL = n("intA0L"), headT = n("intA0T"), headW = n("intA0W"), headH = n("intA0H");
    float addressX = n("indBX");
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
    std::string signature = t("difQI1");
    float signatureL = n("txtQ1X"), signatureT = n("txtQ1Y"), signatureW = n("txtQ1W"),
          signatureH = n("txtQ1H");
    std::string notes[5] = {t("txtR01"), t("txtR02"), t("txtR03"), t("txtR04"), t("txtR05")};
    float notesY[5] = {n("txtR1Y"), n("txtR2Y"), n("txtR3Y"), n("txtR4Y"), n("txtR5Y")};
    std::string footerLine = t("txtS01");
    Point footerAt = p("txtSX", "txtSY");
};

namespace {

// Fixed places of the totals block and the page labels.
constexpr float kTotalsY[4] = {190, 197, 204, 211};
constexpr Point kTotalsRuleFrom{25, 206}, kTotalsRuleTo{180, 206};
constexpr Point kPageLabelTop{20, 80};
constexpr float kFollowingTableY = 90;
constexpr float kPageLabelBelowRequest = 20;
constexpr float kNotesX = 24, kNotesFrameX = 20, kNotesFrameY = 250, kNotesFrameW = 170, kNotesFrameH = 28;
constexpr float kWarningX = 20, kIntroX = 20;

std::string pageLabel(int page, int pages, bool follows) {
    std::string label = "pagina " + std::to_string(page) + "/" + std::to_string(pages);
    if (follows) label += " ...segue";
    return label;
}

} // namespace

DiffideComposer::DiffideComposer(Context& ctx) : ctx_(ctx), layout_(std::make_unique<Layout>(ctx.diffide)) {}
DiffideComposer::~DiffideComposer() = default;

std::string DiffideComposer::docTitle() const {
    return W("Tuk® SPOOL MANAGER - PS BRIX ASCII SPOOL");
}

std::string DiffideComposer::outputFolder() const {
    return diDST(ctx_);
}

std::vector<RequiredPicture> DiffideComposer::requiredPictures() const {
    return {{layout_->head1, W("Manca l'immagine dell'header (1)!")},
            {layout_->head2, W("Manca l'immagine dell'header (2)!")},
            {layout_->signature, W("Manca l'immagine della firma!")}};
}

size_t DiffideComposer::gather(const Model& model, size_t start, const std::function<void(size_t)>& scanned) {
    rows_.clear();
    pages_ = 0;
    size_t i = start;
    for (; i < model.rowCount(); ++i) {
        std::string_view text = model.rowText(i);
        // A document that lost its end row stops where the next one starts.
        if (i > start && isDocumentStart(text)) {
            --i;
            break;
        }
        if (scanned) scanned(i);
        if (isDocumentStart(text) || isPageStart(text)) ++pages_;
        if (rows_.size() < kMaxRows) rows_.push_back({model.rowCode(i), text});
        if (isDocumentEnd(text)) break;
    }
    return std::min(i, model.rowCount() - 1);
}

std::string DiffideComposer::nameTagSource() const {
    return std::string(rowAt(2));
}

std::string DiffideComposer::codeSource() const {
    std::string_view line = rowAt(6);
    return line.size() < 6 ? std::string("000000") : std::string(line.substr(line.size() - 6));
}

void DiffideComposer::draw(pdf::pdfWRITER& w) {
    const Layout& L = *layout_;
    page_ = 0;
    for (size_t r = 0; r < rows_.size(); ++r) {
        std::string_view text = rows_[r].text;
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
            // This row and the three after it, whatever their codes, up to a page or document marker.
            for (size_t line = 0; line < 4 && r < rows_.size(); ++line, ++r) {
                std::string_view address = rows_[r].text;
                if (line > 0 && (isPageStart(address) || isDocumentEnd(address))) break;
                w.DrawText(L.addressX, L.addressY[line], address, kLeft);
            }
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

void DiffideComposer::firstPage(pdf::pdfWRITER& w) {
    const Layout& L = *layout_;
    page_ = 1;
    w.BeginPage();
    y_ = L.tableY;
    w.DrawLine(L.fold1a.x, L.fold1a.y, L.fold1b.x, L.fold1b.y, 0);
    w.DrawLine(L.fold2a.x, L.fold2a.y, L.fold2b.x, L.fold2b.y, 0);
    w.DrawImage(L.head1, L.headL, L.headT, L.headW, L.headH, 1, "", false);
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
    if (page_ > 0) {
        w.setFONT(L.f1, 12, kPlain, 0);
        w.DrawText(L.requestX, L.requestY[0] + kPageLabelBelowRequest, pageLabel(page_, pages_, true), kLeft);
        w.EndPage();
    }
    w.BeginPage();
    ++page_;
    w.DrawImage(L.head2, L.headL, L.headT, L.headW, L.headH, 1, "", false);
    w.setFONT(L.f1, 12, kPlain, 0);
    w.DrawText(kPageLabelTop.x, kPageLabelTop.y, pageLabel(page_, pages_, page_ != pages_), kLeft);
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

void DiffideComposer::invoice(pdf::pdfWRITER& w, std::string_view row) {
    const Layout& L = *layout_;
    static constexpr int kAlign[5] = {kCentre, kCentre, kRight, kCentre, kRight};
    y_ += L.step;
    w.setFONT(L.f2, 11, kBold, 0);
    std::vector<std::string> fields = split(row, kFieldSeparator);
    // The first field is the empty one before the leading separator.
    size_t from = 1;
    if (fields.size() != 6) {
        ctx_.op.message("Matrice di dati errata", "ERRORE!", Icon::Error);
        // Draw what the row has, column by column; a row without the leading separator starts at once.
        from = !fields.empty() && fields[0].empty() ? 1 : 0;
    }
    for (size_t c = 0; c < 5 && from + c < fields.size(); ++c)
        w.DrawText(L.valueX[c], y_, fields[from + c], kAlign[c]);
}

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

void DiffideComposer::closing(pdf::pdfWRITER& w) const {
    const Layout& L = *layout_;
    if (page_ == 0) return;
    w.setFONT(L.f1, 12, kPlain, 0);
    w.DrawText(L.requestX, L.requestY[0], L.request[0], kLeft);
    w.DrawText(L.requestX, L.requestY[1], L.request[1], kLeft);
    w.DrawText(kWarningX, L.warningY[0], L.warning[0], kLeft);
    w.DrawText(kWarningX, L.warningY[1], L.warning[1], kLeft);
    w.DrawText(L.greetingAt.x, L.greetingAt.y, L.greeting, kLeft);
    w.DrawImage(L.signature, L.signatureL, L.signatureT, L.signatureW, L.signatureH, 1, "", false);
    w.DrawText(L.signatureNameAt.x, L.signatureNameAt.y, L.signatureName, kCentre);
    w.EndPage();
}

RunResult pdfStampaDI(Context& ctx, const Model& model, bool autoDIR) {
    DiffideComposer composer(ctx);
    return runPerDocument(ctx, model, composer, autoDIR);
}

} // namespace tuk
