/*
 * Composes NEGOZIAZIONI letters, one PDF per document, from the rows that follow each start row.
 * gather takes those rows as fields. draw lays out letterhead, address, place and date, the
 * subject and title, the body with its placeholders filled, the closing texts and the footer. A
 * second writer, measure_, only measures: subjectExtraLines counts the subject's extra lines, and
 * planBody spreads the body over pages, before draw writes the same text to the real writer.
 */
#include "composer_ne.h"

#include "common/cp1252.h"
#include "common/text.h"
#include "compose/letter_parts.h"
#include "compose/page_flow.h"
#include "config/context.h"
#include "config/file_helpers.h"
#include "config/work_paths.h"
#include "pdf/writer.h"
#include "spool/model.h"

namespace tuk {

namespace {

constexpr float kLinePitch = 5;
constexpr float kBodyHeight = 120;
// Lines of the address block end here.
constexpr double kRightMargin = 195;
// Continuation pages: the page label, then the body from below it.
constexpr Point kPageLabelTop{20, 80};
constexpr double kContinuationBodyTop = 85;
// Room kept above the first closing line and above the footer rule.
constexpr double kAboveClosing = 5;
constexpr double kAboveFooter = 13;
constexpr double kPageEndLabelAboveFooter = 5;
// Upper bound on the number of body pieces planBody produces.
constexpr int kMaxPages = 100;

} // namespace

// The NEGOZIAZIONI layout settings, resolved once per run.
struct NegoziazioniComposer::Layout : LayoutKeys {
    // Each member is read from the NEGOZIAZIONI settings group when the layout is built. The body
    // box height is the fixed kBodyHeight rather than a setting.
    explicit Layout(const SettingsGroup& g) : LayoutKeys(g) {}

    std::string f1 = t("fntZ01"), f3 = t("fntZ03");
    FoldMarks folds = LayoutKeys::folds("int");
    PictureBox head1 = picture("intA01", "intA0L", "intA0T", "intA0W", "intA0H");
    PictureBox head2 = picture("intA02", "intA0L", "intA0T", "intA0W", "intA0H");
    std::string salutation = t("indB01");
    float addressX = n("indBX"), salutationY = n("indB1Y"), nameY = n("indB2Y");
    std::string place = t("txtC01");
    Point placeAt = p("txtCX", "txtCY");
    std::string reference = t("txtD01");
    Point referenceAt = p("txtDX", "txtDY");
    std::string subject = t("txtE1T");
    Box subjectBox = b("txtE1X", "txtE1Y", "txtE1W", "txtE1H");
    std::string title = t("txtE2T");
    Box titleBox = b("txtE2X", "txtE2Y", "txtE2W", "txtE2H");
    std::string body[3] = {t("txtG1T"), t("txtG02"), t("txtG03")};
    Box bodyBox{n("txtG1X"), n("txtG1Y"), n("txtG1W"), kBodyHeight};
    std::string closing[6] = {t("txtP01"), t("txtP02"), t("txtP03"), t("txtP04"), t("txtP05"), t("txtP06")};
    Point closingAt[6] = {p("txtP1X", "txtP1Y"), p("txtP2X", "txtP2Y"), p("txtP3X", "txtP3Y"),
                          p("txtP4X", "txtP4Y"), p("txtP5X", "txtP5Y"), p("txtP6X", "txtP6Y")};
    std::string signatureName = t("txtQ01");
    Point signatureNameAt = p("txtQX", "txtQY");
    PictureBox signature = picture("imgQ01", "txtQ1X", "txtQ1Y", "txtQ1W", "txtQ1H");
    std::string footer[4] = {t("negR1T"), t("negR2T"), t("negR3T"), t("negR4T")};
    Point footerAt[4] = {p("txtR1X", "txtR1Y"), p("txtR2X", "txtR2Y"), p("txtR3X", "txtR3Y"),
                         p("txtR4X", "txtR4Y")};
    Box rule = b("txtTX", "txtTY", "txtTW", "txtTH");
};

// measure_ gets the same writer setup and text tags as the real writer, so its measurements follow
// the same rules as the drawn text.
NegoziazioniComposer::NegoziazioniComposer(Context& ctx)
    : ctx_(ctx), layout_(std::make_unique<Layout>(ctx.negoziazioni)) {
    setupWriter(measure_, "", ctx);
    setTags(measure_);
}
NegoziazioniComposer::~NegoziazioniComposer() = default;

std::unique_ptr<PerDocumentComposer> NegoziazioniComposer::another() const {
    return std::make_unique<NegoziazioniComposer>(ctx_);
}

std::string NegoziazioniComposer::docTitle() const {
    return W("Tuk® SPOOL MANAGER - NEGOZIAZIONI BRIX");
}

std::string NegoziazioniComposer::outputFolder() const {
    return neDST(ctx_);
}

std::vector<RequiredPicture> NegoziazioniComposer::requiredPictures() const {
    return {{layout_->head1.file, W("Manca l'immagine dell'header (1)!")},
            {layout_->head2.file, W("Manca l'immagine dell'header (2)!")}};
}

size_t NegoziazioniComposer::gather(const Model& model, size_t start, const std::function<void(size_t)>&) {
    // The nine rows after the start row, whatever their codes. A shorter document (one without its total
    // line) ends at its end row: the fields after it stay empty and the next document keeps its start row.
    fields_.fill({});
    // last starts at the start row, so a start row with nothing after it forms a one-row document.
    size_t last = start;
    for (size_t f = 0; f < kFields && start + 1 + f < model.rowCount(); ++f) {
        const size_t row = start + 1 + f;
        const std::string_view text = model.rowText(row);
        // A start row stops the block before being taken, which leaves it for the next document.
        if (isDocumentStart(text)) break;
        last = row;
        // The end row counts toward the returned index but is not kept as a field.
        if (isDocumentEnd(text)) break;
        fields_[f] = text;
    }
    return last;
}

// Every $$CLIENTE$$ in the subject setting is replaced with the name field passed through
// richLiteral.
std::string NegoziazioniComposer::subjectText() const {
    return replaceAll(layout_->subject, "$$CLIENTE$$", richLiteral(field(kName)));
}

// Only the first body paragraph has $$IMPORTO$$ and $$FATTURA$$ filled. The three paragraphs are
// joined by a spacer line in the c tag.
std::string NegoziazioniComposer::bodyText() const {
    const Layout& L = *layout_;
    std::string first = replaceAll(L.body[0], "$$IMPORTO$$", richLiteral(field(kTotal)));
    first = replaceAll(first, "$$FATTURA$$", richLiteral(field(kInvoices)));
    const std::string spacer = "\r\n<c>____</c>\r\n";
    return first + spacer + L.body[1] + spacer + L.body[2];
}

void NegoziazioniComposer::setTags(pdf::pdfWRITER& w) const {
    const Layout& L = *layout_;
    w.SetTextTag("c", L.f1, 12, -1, 0, "White", "%0");
    w.SetTextTag("b", "", 12, kBold, 0, "", "");
    w.SetTextTag("i", "", 12, kItalic, 0, "", "");
    w.SetTextTag("u", "", 12, kUnderlined, 0, "", "");
    defineLiteralTag(w);
}

// Measures on measure_ how many lines beyond the first the subject needs. The first line's height
// is the gap between the subject top and the title top, and a title at or above the subject gives
// 0.
int NegoziazioniComposer::subjectExtraLines(const std::string& subject) {
    const Layout& L = *layout_;
    const Box& box = L.subjectBox;
    // The subject's first line ends where the title starts; each line more moves the title down.
    const double oneLine = L.titleBox.y - box.y;
    if (oneLine <= 0) return 0;
    measure_.setFONT(L.f1, 12, kPlain, 0);
    measure_.SetBoxStyle(1, 0, 0, 0, 0, 0, 15, 0);
    return richLinesBeyond(measure_, box, oneLine, measure_.GetTextHeight(), subject);
}

// Splits the body into pieces, one per page, each a top and a height for the body box. The last
// piece must end above the closing blocks; the others may run down to above the footer rule. rest
// gives the text left over after a box is filled on measure_, so an empty result means the text
// fit.
std::vector<NegoziazioniComposer::BodyPiece> NegoziazioniComposer::planBody(const std::string& body,
                                                                            double top) {
    const Layout& L = *layout_;
    const Box& box = L.bodyBox;
    double closingTop = L.signatureNameAt.y;
    for (const Point& at : L.closingAt)
        closingTop = std::min<double>(closingTop, at.y);
    // closingTop is the highest of the closing lines and the signature name, less the margin:
    // closing lines at 230 and 240 with the name at 260 give 225.
    closingTop -= kAboveClosing;
    const double pageBottom = L.rule.y - kAboveFooter;
    measure_.setFONT(L.f1, 12, kPlain, 0);
    measure_.SetBoxStyle(1, 10, 0, 0, 0, 0, 15, 10);
    auto rest = [&](const std::string& text, double at, double height) {
        return measure_.DrawTextRich(box.x, at, box.w, height, text, kBoxJustified, kNoFrame);
    };
    // A body that fits above the closing keeps the box of the layout.
    if (rest(body, top, std::min<double>(box.h, closingTop - top)).empty()) return {{top, box.h}};

    std::vector<BodyPiece> pieces;
    std::string text = body;
    while (static_cast<int>(pieces.size()) < kMaxPages) {
        const double last = closingTop - top, full = pageBottom - top;
        const std::string afterLast = rest(text, top, last);
        if (afterLast.empty()) {
            pieces.push_back({top, last});
            break;
        }
        // A page that does not end the letter fills down to the footer, unless the whole rest would fit
        // there: then the closing would stand alone, so the page stops above the closing's place.
        const std::string afterFull = rest(text, top, full);
        const bool keepForLast = afterFull.empty();
        std::string next = keepForLast ? afterLast : afterFull;
        pieces.push_back({top, keepForLast ? last : full});
        if (next == text) break; // nothing fitted: give up rather than loop
        text = std::move(next);
        // Continuation pages start the body below the page label.
        top = kContinuationBodyTop;
    }
    return pieces;
}

void NegoziazioniComposer::footer(pdf::pdfWRITER& w) const {
    const Layout& L = *layout_;
    w.DrawRect(L.rule.x, L.rule.y, L.rule.w, L.rule.h, 0, 255, 0);
    w.setFONT(L.f1, 10, kPlain, 0);
    static constexpr int kFooterAlign[4] = {kLeft, kLeft, kRight, kRight};
    for (int line = 0; line < 4; ++line)
        w.DrawText(L.footerAt[line].x, L.footerAt[line].y, L.footer[line], kFooterAlign[line]);
}

// Draws the page label just above the footer rule, then the footer, and ends the page.
void NegoziazioniComposer::pageEnd(pdf::pdfWRITER& w, int page, int pages) const {
    const Layout& L = *layout_;
    w.setFONT(L.f1, 12, kPlain, 0);
    w.DrawText(kPageLabelTop.x, L.rule.y - kPageEndLabelAboveFooter, pageLabel(page, pages), kLeft);
    footer(w);
    w.EndPage();
}

void NegoziazioniComposer::startContinuation(pdf::pdfWRITER& w, int page, int pages) const {
    const Layout& L = *layout_;
    w.BeginPage();
    drawPicture(w, L.head2);
    w.setFONT(L.f1, 12, kPlain, 0);
    w.DrawText(kPageLabelTop.x, kPageLabelTop.y, pageLabel(page, pages), kLeft);
}

// Draws the first page, then any continuation pages in order. The last page is left open.
void NegoziazioniComposer::draw(pdf::pdfWRITER& w) {
    const Layout& L = *layout_;
    w.BeginPage();
    L.folds.draw(w);
    drawPicture(w, L.head1);

    // Address block: the name (and a second name line when there is one) in bold, 5 mm apart; a line too
    // long for the margin is condensed or continues on the next line.
    w.setFONT(L.f3, 12, kPlain, 0);
    w.DrawText(L.addressX, L.salutationY, L.salutation, kLeft);
    w.setFONT(L.f3, 12, kBold, 0);
    auto line = [&](float y, const std::string& text) {
        return drawFitted(w, L.addressX, y, text, kRightMargin, kLinePitch, &notes);
    };
    // n counts the address lines used so far, and each next line goes n pitches below the name: a
    // name wrapped onto two lines puts the street 10 mm lower.
    int n = line(L.nameY, field(kName));
    if (!field(kSecondName).empty()) n += line(L.nameY + kLinePitch * n, field(kSecondName));
    w.setFONT(L.f3, 12, kPlain, 0);
    n += line(L.nameY + kLinePitch * n, field(kStreet));
    line(L.nameY + kLinePitch * n, field(kPostcode) + " " + field(kTown));

    w.setFONT(L.f1, 12, kPlain, 0);
    w.DrawText(L.placeAt.x, L.placeAt.y, L.place + " " + formatDateTime(ctx_.dtpDATA, "dd/MM/yyyy"), kLeft);

    // The rich-text tags must be defined on the real writer before its first DrawTextRich.
    setTags(w);
    // A subject of more lines moves the title and the body down.
    const std::string subject = subjectText();
    const int extra = subjectExtraLines(subject);
    // down is the number of extra subject lines times the line height on measure_, which
    // subjectExtraLines left in the subject font.
    const float down = static_cast<float>(extra * measure_.GetTextHeight());
    w.DrawTextRich(L.subjectBox.x, L.subjectBox.y, L.subjectBox.w, L.subjectBox.h + down, subject, kBoxLeft,
                   kNoFrame);
    w.DrawTextRich(L.titleBox.x, L.titleBox.y + down, L.titleBox.w, L.titleBox.h, L.title, kBoxJustified,
                   kNoFrame);

    w.setFONT(L.f1, 12, kPlain, 0);
    w.DrawText(L.referenceAt.x, L.referenceAt.y, L.reference + " " + field(kCustomer), kLeft);

    const std::string body = bodyText();
    const std::vector<BodyPiece> pieces = planBody(body, L.bodyBox.y + down);
    const int pages = static_cast<int>(pieces.size());
    if (pages > 1) notes.note(LetterNote::AddedPage);
    // rest carries into each next page what the previous box did not take. It uses the same box
    // style as the planning on measure_, so the pieces line up.
    std::string rest = body;
    for (int page = 1; page <= pages; ++page) {
        if (page > 1) {
            // Before each continuation page, the previous page gets its label and footer and is
            // ended.
            pageEnd(w, page - 1, pages);
            startContinuation(w, page, pages);
            w.setFONT(L.f1, 12, kPlain, 0);
        }
        const BodyPiece& piece = pieces[static_cast<size_t>(page - 1)];
        w.SetBoxStyle(1, 10, 0, 0, 0, 0, 15, 10);
        rest =
            w.DrawTextRich(L.bodyBox.x, piece.top, L.bodyBox.w, piece.height, rest, kBoxJustified, kNoFrame);
        // After the body, the box style goes back to the one used for the subject.
        w.SetBoxStyle(1, 0, 0, 0, 0, 0, 15, 0);
    }

    // Font sizes of the six closing lines, in the order of closingAt.
    static constexpr double kClosingSize[6] = {12, 12, 10, 10, 12, 12};
    for (int i = 0; i < 6; ++i) {
        w.setFONT(L.f1, kClosingSize[i], kPlain, 0);
        w.DrawText(L.closingAt[i].x, L.closingAt[i].y, L.closing[i], kLeft);
    }
    // The signature is not among the required pictures here; it is drawn only when its file is set
    // and exists.
    if (!L.signature.file.empty() && fileESISTE(L.signature.file)) drawPicture(w, L.signature);
    w.DrawText(L.signatureNameAt.x, L.signatureNameAt.y, L.signatureName, kCentre);
    footer(w);
    // The page is closed by EndDoc.
}

RunResult pdfStampaNE(Context& ctx, const Model& model, const std::string& folder) {
    NegoziazioniComposer composer(ctx);
    return runPerDocument(ctx, model, composer, folder, letterJobs(ctx));
}

} // namespace tuk
