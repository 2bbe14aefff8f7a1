#include "composer_pr.h"

#include "common/cp1252.h"
#include "common/operator.h"
#include "common/text.h"
#include "config/context.h"
#include "config/work_paths.h"
#include "pdf/writer.h"
#include "spool/model.h"

namespace tuk {

namespace {

constexpr int kLeft = 1, kRight = 2, kCentre = 4;
constexpr int kPlain = 0, kBold = 1, kItalic = 2, kUnderlined = 4, kBoldUnderlined = 5;
constexpr int kBoxLeft = 1, kBoxCentred = 4, kBoxJustified = 64;
constexpr int kNoFrame = 1;
constexpr float kLinePitch = 5;
constexpr float kLabelBelowAmount = 0.5f;
constexpr std::string_view kFieldSeparator = "\xA7"; // "§"
const std::string kBreak = "\r\n";
const std::string kSpacer = "\r\n<w>____</w>\r\n";

struct Point {
    float x = 0, y = 0;
};
struct Box {
    float x = 0, y = 0, w = 0, h = 0;
};

} // namespace

// The PREAVVISI layout settings, resolved once per run.
struct PreavvisiComposer::Layout {
    explicit Layout(const SettingsGroup& g) : g_(g) {}
    float n(const char* key) const { return g_.number(key); }
    const std::string& t(const char* key) const { return g_.text(key); }
    Point p(const char* x, const char* y) const { return {n(x), n(y)}; }
    Box b(const char* x, const char* y, const char* w, const char* h) const {
        return {n(x), n(y), n(w), n(h)};
    }

    const SettingsGroup& g_;
    std::string f1 = t("fntZ01"), f2 = t("fntZ02"), f3 = t("fntZ03");
    float step = n("stpZ02");
    Point fold1a = p("txtZ1X1", "txtZ1Y1"), fold1b = p("txtZ1X2", "txtZ1Y2");
    Point fold2a = p("txtZ2X1", "txtZ2Y1"), fold2b = p("txtZ2X2", "txtZ2Y2");
    std::string title1 = t("intA1T"), title2 = t("intA2T");
    Point title1At = p("intA1X", "intA1Y"), title2At = p("intA2X", "intA2Y");
    std::string salutation = t("indBT1");
    float addressX = n("txtBX"), salutationY = n("txtB1Y"), nameY = n("txtB2Y");
    std::string place = t("txtCT"), reference = t("txtDT");
    Point placeAt = p("txtCX", "txtCY"), referenceAt = p("txtDX", "txtDY");
    std::string subject1 = t("txtE1T"), subject2 = t("txtE2T");
    Box subjectBox = b("txtE1X", "txtE1Y", "txtE1W", "txtE1H");
    std::string body1 = t("txtG1T"), body2 = t("txtG2T");
    Box bodyBox = b("txtG1X", "txtG1Y", "txtG1W", "txtG1H");
    std::string heading[5] = {t("txtH01"), t("txtH02"), t("txtH03"), t("txtH04"), t("txtH05")};
    float tableY = n("txtHY");
    float headingX[5] = {n("txtH1X"), n("txtH2X"), n("txtH3X"), n("txtH4X"), n("txtH5X")};
    float valueX[5] = {n("txtH1V"), n("txtH2V"), n("txtH3V"), n("txtH4V"), n("txtH5V")};
    std::string interestLabel = t("txtL1T"), expensesLabel = t("txtM1T");
    float interestLabelX = n("txtL1X"), expensesLabelX = n("txtM1X");
    std::string notice1 = t("txtJ1T"), notice2 = t("txtJ2T");
    Box noticeBox = b("txtJ1X", "txtJ1Y", "txtJ1W", "txtJ1H");
    std::string court1 = t("txtJ3T"), court2 = t("txtJ4T");
    Box courtBox = b("txtJ3X", "txtJ3Y", "txtJ3W", "txtJ3H");
    std::string consequence = t("txtJ5T");
    Box consequenceBox = b("txtJ5X", "txtJ5Y", "txtJ5W", "txtJ5H");
    std::string greeting1 = t("txtP1T"), greeting2 = t("txtP2T");
    Box greetingBox = b("txtP1X", "txtP1Y", "txtP1W", "txtP1H");
};

PreavvisiComposer::PreavvisiComposer(Context& ctx)
    : ctx_(ctx), layout_(std::make_unique<Layout>(ctx.preavvisi)) {}
PreavvisiComposer::~PreavvisiComposer() = default;

std::string PreavvisiComposer::docTitle() const {
    return W("Tuk® SPOOL MANAGER - PREAVVISI BRIX");
}

std::string PreavvisiComposer::outputFolder() const {
    return prDST(ctx_);
}

size_t PreavvisiComposer::gather(const Model& model, size_t start,
                                 const std::function<void(size_t)>& scanned) {
    notice_ = Notice{};
    size_t i = start;
    for (; i < model.rowCount(); ++i) {
        std::string_view text = model.rowText(i);
        // A notice that lost its end row stops where the next one starts.
        if (i > start && isDocumentStart(text)) {
            --i;
            break;
        }
        if (scanned) scanned(i);
        if (isDocumentEnd(text)) break;
        std::string* value = nullptr;
        switch (model.rowCode(i)) {
        case RowCode::data:
            value = &notice_.date;
            break;
        case RowCode::dest:
            value = &notice_.name;
            break;
        case RowCode::des2:
            value = &notice_.secondName;
            break;
        case RowCode::ind:
            value = &notice_.address1;
            break;
        case RowCode::loc:
            value = &notice_.address2;
            break;
        case RowCode::cap:
            value = &notice_.postcodeTown;
            break;
        case RowCode::prov:
            value = &notice_.province;
            break;
        case RowCode::cod:
            value = &notice_.customer;
            break;
        case RowCode::tot:
            value = &notice_.total;
            break;
        case RowCode::inte:
            value = &notice_.interest;
            break;
        case RowCode::spes:
            value = &notice_.expenses;
            break;
        case RowCode::dati:
            if (notice_.invoices.size() < kMaxInvoiceRows) notice_.invoices.emplace_back(text);
            break;
        default:
            break;
        }
        if (value) *value = text;
    }
    return std::min(i, model.rowCount() - 1);
}

std::string PreavvisiComposer::subjectText() const {
    return replaceAll(layout_->subject1, "$$CLIENTE$$", notice_.name) + kBreak + layout_->subject2;
}

std::string PreavvisiComposer::bodyText() const {
    return replaceAll(layout_->body1, "$$IMPORTO$$", notice_.total) + kSpacer + layout_->body2;
}

// The extra blanks stand in for the last character, which a rich box never draws.
std::string PreavvisiComposer::noticeText() const {
    return layout_->notice1 + " " + kSpacer + layout_->notice2 + " ";
}

std::string PreavvisiComposer::courtText() const {
    return layout_->court1 + " " + kBreak + layout_->court2 + " ";
}

std::string PreavvisiComposer::consequenceText() const {
    return layout_->consequence;
}

std::string PreavvisiComposer::greetingText() const {
    return layout_->greeting1 + " " + kBreak + layout_->greeting2 + " ";
}

// Six passes that each make two blanks one, then every blank a field separator like "§", in one walk:
// a run of n blanks ends a field and leaves n halved six times (rounded up) less one empty fields.
bool PreavvisiComposer::invoiceFields(std::string_view row, std::vector<std::string>& fields) {
    fields.clear();
    std::string field;
    const auto endField = [&] {
        fields.push_back(field);
        field.clear();
    };
    for (size_t i = 0; i < row.size();) {
        if (row[i] == ' ') {
            size_t blanks = 0;
            for (; i < row.size() && row[i] == ' '; ++i)
                ++blanks;
            for (int pass = 0; pass < 6; ++pass)
                blanks = (blanks + 1) / 2;
            for (size_t k = 0; k < blanks; ++k)
                endField();
        } else {
            if (row[i] == kFieldSeparator[0])
                endField();
            else
                field += row[i];
            ++i;
        }
    }
    fields.push_back(field);
    if (fields.size() == 4) fields.insert(fields.begin(), std::string());
    return fields.size() == 5;
}

void PreavvisiComposer::draw(pdf::pdfWRITER& w) {
    const Layout& L = *layout_;
    w.BeginPage();
    w.SetTextTag("w", L.f1, 12, -1, 0, "White", "%0");
    w.SetTextTag("b", "", 12, kBold, 0, "", "");
    w.SetTextTag("i", "", 12, kItalic, 0, "", "");
    w.SetTextTag("u", "", 12, kUnderlined, 0, "", "");
    w.SetTextTag("c", "", 12, kUnderlined, 0, "", "");
    w.DrawLine(L.fold1a.x, L.fold1a.y, L.fold1b.x, L.fold1b.y, 0);
    w.DrawLine(L.fold2a.x, L.fold2a.y, L.fold2b.x, L.fold2b.y, 0);

    w.setFONT(L.f1, 32, kBold, 0);
    w.DrawText(L.title1At.x, L.title1At.y, L.title1, kLeft);
    w.setFONT(L.f1, 24, kBoldUnderlined, 0);
    w.DrawText(L.title2At.x, L.title2At.y, L.title2, kLeft);

    // Address block: the name (and a second name line when there is one) in bold, 5 mm apart.
    w.setFONT(L.f3, 12, kPlain, 0);
    w.DrawText(L.addressX, L.salutationY, L.salutation, kLeft);
    int n = 0;
    w.setFONT(L.f3, 12, kBold, 0);
    w.DrawText(L.addressX, L.nameY + kLinePitch * n++, notice_.name, kLeft);
    if (!notice_.secondName.empty())
        w.DrawText(L.addressX, L.nameY + kLinePitch * n++, notice_.secondName, kLeft);
    w.setFONT(L.f3, 12, kPlain, 0);
    w.DrawText(L.addressX, L.nameY + kLinePitch * n++, notice_.address1, kLeft);
    w.DrawText(L.addressX, L.nameY + kLinePitch * n,
               notice_.postcodeTown + " " + notice_.address2 + " " + notice_.province, kLeft);

    w.setFONT(L.f1, 12, kPlain, 0);
    w.DrawText(L.placeAt.x, L.placeAt.y, L.place + " " + notice_.date, kLeft);
    w.DrawText(L.referenceAt.x, L.referenceAt.y, L.reference + " " + notice_.customer, kLeft);

    w.SetBoxStyle(1, 0, 0, 0, 0, 0, 15, 0);
    w.setFONT(L.f1, 12, kBoldUnderlined, 0);
    w.DrawTextRich(L.subjectBox.x, L.subjectBox.y, L.subjectBox.w, L.subjectBox.h, subjectText(), kBoxLeft,
                   kNoFrame);
    w.SetBoxStyle(1, 10, 0, 0, 0, 0, 15, 0);
    w.setFONT(L.f1, 12, kPlain, 0);
    w.DrawTextRich(L.bodyBox.x, L.bodyBox.y, L.bodyBox.w, L.bodyBox.h, bodyText(), kBoxJustified, kNoFrame);

    w.SetBoxStyle(1, 0, 0, 0, 0, 0, 15, 0);
    w.setFONT(L.f1, 10, kPlain, 0);
    w.DrawText(L.headingX[0], L.tableY, L.heading[0], kLeft);
    for (int c = 1; c < 5; ++c)
        w.DrawText(L.headingX[c], L.tableY, L.heading[c], kCentre);

    static constexpr int kAlign[5] = {kCentre, kCentre, kRight, kCentre, kRight};
    w.setFONT(L.f2, 11, kBold, 0);
    std::vector<std::string> fields;
    const size_t rows = notice_.invoices.size();
    for (size_t k = 1; k <= rows; ++k) {
        const std::string& row = notice_.invoices[k - 1];
        if (row.empty()) continue;
        if (!invoiceFields(row, fields)) ctx_.op.message("Matrice di dati errata", "ERRORE!", Icon::Error);
        const float y = L.tableY + L.step * static_cast<float>(k);
        for (size_t c = 0; c < 5 && c < fields.size(); ++c)
            w.DrawText(L.valueX[c], y, fields[c], kAlign[c]);
    }

    const float m = static_cast<float>(rows);
    const float expensesY = L.tableY + L.step * (m + 3), interestY = L.tableY + L.step * (m + 2);
    w.setFONT(L.f1, 10, kPlain, 0);
    w.DrawText(L.expensesLabelX, expensesY + kLabelBelowAmount, L.expensesLabel, kLeft);
    w.setFONT(L.f2, 11, kBold, 0);
    w.DrawText(L.valueX[4], expensesY, notice_.expenses, kRight);
    w.setFONT(L.f1, 10, kPlain, 0);
    w.DrawText(L.interestLabelX, interestY + kLabelBelowAmount, L.interestLabel, kLeft);
    w.setFONT(L.f2, 11, kBold, 0);
    w.DrawText(L.valueX[4], interestY, notice_.interest, kRight);

    w.setFONT(L.f1, 12, kPlain, 0);
    auto box = [&w](const Box& at, float indentation, const std::string& text, int align) {
        w.SetBoxStyle(1, indentation, 0, 0, 0, 0, 15, 0);
        w.DrawTextRich(at.x, at.y, at.w, at.h, text, align, kNoFrame);
    };
    box(L.noticeBox, 10, noticeText(), kBoxJustified);
    box(L.courtBox, 0, courtText(), kBoxCentred);
    box(L.consequenceBox, 10, consequenceText(), kBoxJustified);
    box(L.greetingBox, 0, greetingText(), kBoxLeft);
    // The page is closed by EndDoc.
}

RunResult pdfStampaPR(Context& ctx, const Model& model, bool autoDIR) {
    PreavvisiComposer composer(ctx);
    return runPerDocument(ctx, model, composer, autoDIR);
}

} // namespace tuk
