#include "composer_ne.h"

#include "common/cp1252.h"
#include "common/text.h"
#include "config/context.h"
#include "config/file_helpers.h"
#include "config/work_paths.h"
#include "pdf/writer.h"
#include "spool/model.h"

namespace tuk {

namespace {

constexpr int kLeft = 1, kRight = 2, kCentre = 4;
constexpr int kPlain = 0, kBold = 1, kItalic = 2, kUnderlined = 4;
constexpr int kTopLeft = 1, kJustified = 72; // rich-box alignment; 72 is justify (64) with an unused bit
constexpr int kNoFrame = 1;
constexpr float kLinePitch = 5;
constexpr float kBodyHeight = 120;

struct Point {
    float x = 0, y = 0;
};
struct Box {
    float x = 0, y = 0, w = 0, h = 0;
};

} // namespace

// The NEGOZIAZIONI layout settings, resolved once per run.
struct NegoziazioniComposer::Layout {
    explicit Layout(const SettingsGroup& g) : g_(g) {}
    float n(const char* key) const { return g_.number(key); }
    const std::string& t(const char* key) const { return g_.text(key); }
    Point p(const char* x, const char* y) const { return {n(x), n(y)}; }

    const SettingsGroup& g_;
    std::string f1 = t("fntZ01"), f3 = t("fntZ03");
    Point fold1a = p("intZ1X1", "intZ1Y1"), fold1b = p("intZ1X2", "intZ1Y2");
    Point fold2a = p("intZ2X1", "intZ2Y1"), fold2b = p("intZ2X2", "intZ2Y2");
    std::string head1 = t("intA01"), head2 = t("intA02");
    float headL = n("intA0L"), headT = n("intA0T"), headW = n("intA0W"), headH = n("intA0H");
    std::string salutation = t("indB01");
    float addressX = n("indBX"), salutationY = n("indB1Y"), nameY = n("indB2Y");
    std::string place = t("txtC01");
    Point placeAt = p("txtCX", "txtCY");
    std::string reference = t("txtD01");
    Point referenceAt = p("txtDX", "txtDY");
    std::string subject = t("txtE1T");
    Box subjectBox{n("txtE1X"), n("txtE1Y"), n("txtE1W"), n("txtE1H")};
    std::string title = t("txtE2T");
    Box titleBox{n("txtE2X"), n("txtE2Y"), n("txtE2W"), n("txtE2H")};
    std::string body[3] = {t("txtG1T"), t("txtG02"), t("txtG03")};
    Box bodyBox{n("txtG1X"), n("txtG1Y"), n("txtG1W"), kBodyHeight};
    std::string closing[6] = {t("txtP01"), t("txtP02"), t("txtP03"), t("txtP04"), t("txtP05"), t("txtP06")};
    Point closingAt[6] = {p("txtP1X", "txtP1Y"), p("txtP2X", "txtP2Y"), p("txtP3X", "txtP3Y"),
                          p("txtP4X", "txtP4Y"), p("txtP5X", "txtP5Y"), p("txtP6X", "txtP6Y")};
    std::string signatureName = t("txtQ01");
    Point signatureNameAt = p("txtQX", "txtQY");
    std::string signature = t("imgQ01");
    Box signatureBox{n("txtQ1X"), n("txtQ1Y"), n("txtQ1W"), n("txtQ1H")};
    std::string footer[4] = {t("negR1T"), t("negR2T"), t("negR3T"), t("negR4T")};
    Point footerAt[4] = {p("txtR1X", "txtR1Y"), p("txtR2X", "txtR2Y"), p("txtR3X", "txtR3Y"),
                         p("txtR4X", "txtR4Y")};
    Box rule{n("txtTX"), n("txtTY"), n("txtTW"), n("txtTH")};
};

NegoziazioniComposer::NegoziazioniComposer(Context& ctx)
    : ctx_(ctx), layout_(std::make_unique<Layout>(ctx.negoziazioni)) {}
NegoziazioniComposer::~NegoziazioniComposer() = default;

std::string NegoziazioniComposer::docTitle() const {
    return W("Tuk® SPOOL MANAGER - NEGOZIAZIONI BRIX");
}

std::string NegoziazioniComposer::outputFolder() const {
    return neDST(ctx_);
}

std::vector<RequiredPicture> NegoziazioniComposer::requiredPictures() const {
    return {{layout_->head1, W("Manca l'immagine dell'header (1)!")},
            {layout_->head2, W("Manca l'immagine dell'header (2)!")}};
}

size_t NegoziazioniComposer::gather(const Model& model, size_t start, const std::function<void(size_t)>&) {
    // The nine rows after the start row, whatever their codes. A shorter document (one without its total
    // line) ends at its end row: the fields after it stay empty and the next document keeps its start row.
    fields_.fill({});
    size_t last = start;
    for (size_t f = 0; f < kFields && start + 1 + f < model.rowCount(); ++f) {
        const size_t row = start + 1 + f;
        const std::string_view text = model.rowText(row);
        if (isDocumentStart(text)) break;
        last = row;
        if (isDocumentEnd(text)) break;
        fields_[f] = text;
    }
    return last;
}

std::string NegoziazioniComposer::subjectText() const {
    return replaceAll(layout_->subject, "$$CLIENTE$$", field(kName));
}

std::string NegoziazioniComposer::bodyText() const {
    const Layout& L = *layout_;
    std::string first = replaceAll(L.body[0], "$$IMPORTO$$", field(kTotal));
    first = replaceAll(first, "$$FATTURA$$", field(kInvoices));
    const std::string spacer = "\r\n<c>____</c>\r\n";
    return first + spacer + L.body[1] + spacer + L.body[2];
}

void NegoziazioniComposer::draw(pdf::pdfWRITER& w) {
    const Layout& L = *layout_;
    w.BeginPage();
    w.DrawLine(L.fold1a.x, L.fold1a.y, L.fold1b.x, L.fold1b.y, 0);
    w.DrawLine(L.fold2a.x, L.fold2a.y, L.fold2b.x, L.fold2b.y, 0);
    w.DrawImage(L.head1, L.headL, L.headT, L.headW, L.headH, 1, "", false);

    // Address block: the name (and a second name line when there is one) in bold, 5 mm apart.
    w.setFONT(L.f3, 12, kPlain, 0);
    w.DrawText(L.addressX, L.salutationY, L.salutation, kLeft);
    w.setFONT(L.f3, 12, kBold, 0);
    w.DrawText(L.addressX, L.nameY, field(kName), kLeft);
    int n = 1;
    if (!field(kSecondName).empty()) {
        w.DrawText(L.addressX, L.nameY + kLinePitch * n, field(kSecondName), kLeft);
        n = 2;
    }
    w.setFONT(L.f3, 12, kPlain, 0);
    w.DrawText(L.addressX, L.nameY + kLinePitch * n, field(kStreet), kLeft);
    w.DrawText(L.addressX, L.nameY + kLinePitch * n + kLinePitch, field(kPostcode) + " " + field(kTown),
               kLeft);

    w.setFONT(L.f1, 12, kPlain, 0);
    w.DrawText(L.placeAt.x, L.placeAt.y, L.place + " " + formatDateTime(ctx_.dtpDATA, "dd/MM/yyyy"), kLeft);

    w.SetTextTag("c", L.f1, 12, -1, 0, "White", "%0");
    w.SetTextTag("b", "", 12, kBold, 0, "", "");
    w.SetTextTag("i", "", 12, kItalic, 0, "", "");
    w.SetTextTag("u", "", 12, kUnderlined, 0, "", "");
    w.DrawTextRich(L.subjectBox.x, L.subjectBox.y, L.subjectBox.w, L.subjectBox.h, subjectText(), kTopLeft,
                   kNoFrame);
    w.DrawTextRich(L.titleBox.x, L.titleBox.y, L.titleBox.w, L.titleBox.h, L.title, kJustified, kNoFrame);

    w.setFONT(L.f1, 12, kPlain, 0);
    w.DrawText(L.referenceAt.x, L.referenceAt.y, L.reference + " " + field(kCustomer), kLeft);

    w.SetBoxStyle(1, 10, 0, 0, 0, 0, 15, 10);
    w.DrawTextRich(L.bodyBox.x, L.bodyBox.y, L.bodyBox.w, L.bodyBox.h, bodyText(), kJustified, kNoFrame);
    w.SetBoxStyle(1, 0, 0, 0, 0, 0, 15, 0);

    static constexpr double kClosingSize[6] = {12, 12, 10, 10, 12, 12};
    for (int line = 0; line < 6; ++line) {
        w.setFONT(L.f1, kClosingSize[line], kPlain, 0);
        w.DrawText(L.closingAt[line].x, L.closingAt[line].y, L.closing[line], kLeft);
    }
    if (!L.signature.empty() && fileESISTE(L.signature))
        w.DrawImage(L.signature, L.signatureBox.x, L.signatureBox.y, L.signatureBox.w, L.signatureBox.h, 1,
                    "", false);
    w.DrawText(L.signatureNameAt.x, L.signatureNameAt.y, L.signatureName, kCentre);

    w.DrawRect(L.rule.x, L.rule.y, L.rule.w, L.rule.h, 0, 255, 0);
    w.setFONT(L.f1, 10, kPlain, 0);
    static constexpr int kFooterAlign[4] = {kLeft, kLeft, kRight, kRight};
    for (int line = 0; line < 4; ++line)
        w.DrawText(L.footerAt[line].x, L.footerAt[line].y, L.footer[line], kFooterAlign[line]);
    // The page is closed by EndDoc.
}

RunResult pdfStampaNE(Context& ctx, const Model& model, bool autoDIR) {
    NegoziazioniComposer composer(ctx);
    return runPerDocument(ctx, model, composer, autoDIR);
}

} // namespace tuk
