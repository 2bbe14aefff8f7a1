/*
 * Builds each PREAVVISI notice letter. gather collects one notice's rows from the model into
 * notice_ by row code, and draw lays out the letter from the settings held in Layout. A measuring
 * writer with the same rich-text tags sizes the subject first, and its extra height moves the body
 * and the invoice table down. The invoice rows are split over as many pages as they need. The
 * interest and expenses lines and the four closing boxes go on the last page. pdfStampaPR runs one
 * composer over the model through runPerDocument.
 */
#include "composer_pr.h"

#include "common/cp1252.h"
#include "common/operator.h"
#include "common/text.h"
#include "compose/letter_parts.h"
#include "compose/page_flow.h"
#include "config/context.h"
#include "config/work_paths.h"
#include "pdf/writer.h"
#include "spool/model.h"

namespace tuk {

namespace {

// Distance between address lines, in millimetres; the line lambda in draw steps down by it for
// each line that drawFitted reports.
constexpr float kLinePitch = 5;
// Labels are drawn this much lower than the amounts beside them, which use a different font and
// size.
constexpr float kLabelBelowAmount = 0.5f;
// Line break inside rich text.
const std::string kBreak = "\r\n";
// Paragraph gap: a line of underscores in the w tag, which setTags draws in white, so it takes up
// a line's height without showing.
const std::string kSpacer = "\r\n<w>____</w>\r\n";
// Lines of the address block end here.
constexpr double kRightMargin = 195;
// Continuation pages: the page label and the table headings below the first title line.
constexpr Point kPageLabelTop{20, 80};
// Heading row on continuation pages; the first invoice row of such a page is one step below it.
constexpr float kContinuationTableY = 90;
// Invoice rows of a page that does not end the letter stay above this; its label stands below.
constexpr float kRowBottom = 278;
constexpr Point kPageLabelBottom{20, 287};
// Room between the expenses line and the notice box.
constexpr float kAboveNotice = 2;
// Added after the end of each invoice cell; the next cell gets this sum as the point where it may
// start.
constexpr double kCellGap = 1;

} // namespace

// The PREAVVISI layout settings, resolved once per run.
struct PreavvisiComposer::Layout : LayoutKeys {
    // Every member below is read from the given settings group in declaration order, when the
    // composer is built.
    explicit Layout(const SettingsGroup& g) : LayoutKeys(g) {}

    std::string f1 = t("fntZ01"), f2 = t("fntZ02"), f3 = t("fntZ03");
    float step = n("stpZ02");
    FoldMarks folds = LayoutKeys::folds("txt");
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
    : ctx_(ctx), layout_(std::make_unique<Layout>(ctx.preavvisi)) {
    // The measuring writer gets no output path but the same tags as the page writer, so
    // subjectOverflow lays out the subject the same way draw does.
    setupWriter(measure_, "", ctx);
    setTags(measure_);
}
PreavvisiComposer::~PreavvisiComposer() = default;

// A fresh composer for the same context, with its own empty notice, layout and measuring writer.
std::unique_ptr<PerDocumentComposer> PreavvisiComposer::another() const {
    return std::make_unique<PreavvisiComposer>(ctx_);
}

std::string PreavvisiComposer::docTitle() const {
    return W("Tuk® SPOOL MANAGER - PREAVVISI BRIX");
}

std::string PreavvisiComposer::outputFolder() const {
    return prDST(ctx_);
}

size_t PreavvisiComposer::gather(const Model& model, size_t start,
                                 const std::function<void(size_t)>& scanned) {
    // Reset, so that no value of the previous notice carries over into a notice that lacks that
    // code.
    notice_ = Notice{};
    size_t i = start;
    for (; i < model.rowCount(); ++i) {
        std::string_view text = model.rowText(i);
        // A notice that lost its end row stops where the next one starts.
        if (i > start && isDocumentStart(text)) {
            // Step back so the returned index is the row just before the next start row.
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
            // Rows past kMaxInvoiceRows are still scanned but not kept.
            if (notice_.invoices.size() < kMaxInvoiceRows) notice_.invoices.emplace_back(text);
            break;
        default:
            break;
        }
        // A code met again overwrites the earlier value; the whole row text is stored.
        if (value) *value = text;
    }
    // When the rows run out with no end row, i equals rowCount and is clamped to the last row:
    // with 15 rows and no end after start 10, gather returns 14.
    return std::min(i, model.rowCount() - 1);
}

std::string PreavvisiComposer::subjectText() const {
    // The name goes in through richLiteral, whose tag defineLiteralTag sets up in setTags; the
    // second subject line follows a rich line break.
    return replaceAll(layout_->subject1, "$$CLIENTE$$", richLiteral(notice_.name)) + kBreak +
           layout_->subject2;
}

std::string PreavvisiComposer::bodyText() const {
    // The amount goes into the first paragraph, and the white spacer line separates it from the
    // second.
    return replaceAll(layout_->body1, "$$IMPORTO$$", richLiteral(notice_.total)) + kSpacer + layout_->body2;
}

// The extra blanks stand in for the last character, which a rich box never draws.
std::string PreavvisiComposer::noticeText() const {
    return layout_->notice1 + " " + kSpacer + layout_->notice2 + " ";
}

std::string PreavvisiComposer::courtText() const {
    // Same trailing blanks as in noticeText, with a plain line break instead of the spacer.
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
            // A run of 2 to 64 blanks halves down to 1 and ends one field. A run of 65 goes 33,
            // 17, 9, 5, 3, 2, so it ends the field and adds one empty field.
            for (int pass = 0; pass < 6; ++pass)
                blanks = (blanks + 1) / 2;
            for (size_t k = 0; k < blanks; ++k)
                endField();
        } else {
            // The separator's first character also ends a field, so a row may mix separators and
            // blanks.
            if (row[i] == kFieldSeparator[0])
                endField();
            else
                field += row[i];
            ++i;
        }
    }
    // The last field is always pushed, so trailing blanks leave an empty final field.
    fields.push_back(field);
    // A four-field row is missing its first column: "12  34 56 78" gives 12, 34, 56, 78 and
    // becomes "", 12, 34, 56, 78.
    if (fields.size() == 4) fields.insert(fields.begin(), std::string());
    return fields.size() == 5;
}

void PreavvisiComposer::setTags(pdf::pdfWRITER& w) const {
    const Layout& L = *layout_;
    // Tags for the rich texts. w switches to font f1 and draws in white. b, i, u and c change only
    // the style, and c underlines just as u does.
    w.SetTextTag("w", L.f1, 12, -1, 0, "White", "%0");
    w.SetTextTag("b", "", 12, kBold, 0, "", "");
    w.SetTextTag("i", "", 12, kItalic, 0, "", "");
    w.SetTextTag("u", "", 12, kUnderlined, 0, "", "");
    w.SetTextTag("c", "", 12, kUnderlined, 0, "", "");
    defineLiteralTag(w);
}

float PreavvisiComposer::subjectOverflow(const std::string& subject) {
    const Layout& L = *layout_;
    const Box& box = L.subjectBox;
    // Font and box style must match the ones draw uses for the subject, or the measured line count
    // would differ.
    measure_.setFONT(L.f1, 12, kBoldUnderlined, 0);
    measure_.SetBoxStyle(1, 0, 0, 0, 0, 0, 15, 0);
    const float line = static_cast<float>(measure_.GetTextHeight());
    // Extra lines times the line height: two lines beyond the box at a height of 5 give 10.
    return static_cast<float>(richLinesBeyond(measure_, box, box.h, line, subject)) * line;
}

void PreavvisiComposer::headings(pdf::pdfWRITER& w, float y) const {
    const Layout& L = *layout_;
    w.setFONT(L.f1, 10, kPlain, 0);
    // The first heading is left-aligned at its x; the other four are centred on theirs.
    w.DrawText(L.headingX[0], y, L.heading[0], kLeft);
    for (int c = 1; c < 5; ++c)
        w.DrawText(L.headingX[c], y, L.heading[c], kCentre);
}

void PreavvisiComposer::draw(pdf::pdfWRITER& w) {
    const Layout& L = *layout_;
    w.BeginPage();
    // Tags are set again on the page writer after BeginPage. The fold marks go only on this first
    // page.
    setTags(w);
    L.folds.draw(w);

    w.setFONT(L.f1, 32, kBold, 0);
    w.DrawText(L.title1At.x, L.title1At.y, L.title1, kLeft);
    w.setFONT(L.f1, 24, kBoldUnderlined, 0);
    w.DrawText(L.title2At.x, L.title2At.y, L.title2, kLeft);

    // Address block: the name (and a second name line when there is one) in bold, 5 mm apart; a line too
    // long for the margin is condensed or continues on the next line.
    w.setFONT(L.f3, 12, kPlain, 0);
    w.DrawText(L.addressX, L.salutationY, L.salutation, kLeft);
    auto line = [&](int n, const std::string& text) {
        // drawFitted returns how many lines it used, so a name that wraps to two lines moves the
        // next line to nameY + 10.
        return drawFitted(w, L.addressX, L.nameY + kLinePitch * n, text, kRightMargin, kLinePitch, &notes);
    };
    int n = 0;
    w.setFONT(L.f3, 12, kBold, 0);
    n += line(n, notice_.name);
    if (!notice_.secondName.empty()) n += line(n, notice_.secondName);
    w.setFONT(L.f3, 12, kPlain, 0);
    n += line(n, notice_.address1);
    // This line's count is not added, since nothing in the block follows it.
    line(n, notice_.postcodeTown + " " + notice_.address2 + " " + notice_.province);

    w.setFONT(L.f1, 12, kPlain, 0);
    w.DrawText(L.placeAt.x, L.placeAt.y, L.place + " " + notice_.date, kLeft);
    w.DrawText(L.referenceAt.x, L.referenceAt.y, L.reference + " " + notice_.customer, kLeft);

    // A subject of more lines than its box moves the body and the table down.
    const std::string subject = subjectText();
    // Measured with the measuring writer before drawing, so nothing is put on the page writer.
    const float down = subjectOverflow(subject);
    w.SetBoxStyle(1, 0, 0, 0, 0, 0, 15, 0);
    w.setFONT(L.f1, 12, kBoldUnderlined, 0);
    // The subject box grows by the overflow; the body keeps its height but starts that much lower.
    w.DrawTextRich(L.subjectBox.x, L.subjectBox.y, L.subjectBox.w, L.subjectBox.h + down, subject, kBoxLeft,
                   kNoFrame);
    w.SetBoxStyle(1, 10, 0, 0, 0, 0, 15, 0);
    w.setFONT(L.f1, 12, kPlain, 0);
    w.DrawTextRich(L.bodyBox.x, L.bodyBox.y + down, L.bodyBox.w, L.bodyBox.h, bodyText(), kBoxJustified,
                   kNoFrame);

    w.SetBoxStyle(1, 0, 0, 0, 0, 0, 15, 0);
    const float firstTableY = L.tableY + down;
    headings(w, firstTableY);

    // The rows over pages: the interest and expenses lines two and three steps under the last row, all
    // above the notice box on the page that ends the letter.
    const float noticeTop = L.noticeBox.y - kAboveNotice;
    const int rowCount = static_cast<int>(notice_.invoices.size());
    // splitRows gets four capacities: a first page that continues, a first page that ends the
    // letter, and the same two for continuation pages. The ending capacities lose three rows: one
    // left empty, then the interest and expenses lines.
    const std::vector<int> split = splitRows(rowCount, rowsFitting(firstTableY, L.step, kRowBottom),
                                             rowsFitting(firstTableY, L.step, noticeTop) - 3,
                                             rowsFitting(kContinuationTableY, L.step, kRowBottom),
                                             rowsFitting(kContinuationTableY, L.step, noticeTop) - 3);
    const int pages = static_cast<int>(split.size());
    if (pages > 1) notes.note(LetterNote::AddedPage);

    static constexpr int kAlign[5] = {kCentre, kCentre, kRight, kCentre, kRight};
    std::vector<std::string> fields;
    size_t row = 0;
    float tableY = firstTableY;
    int onPage = 0;
    for (int page = 1; page <= pages; ++page) {
        if (page > 1) {
            w.setFONT(L.f1, 12, kPlain, 0);
            // Close the previous page with its label at the bottom, then open a new page with the
            // first title line, its own label at the top and the headings again.
            w.DrawText(kPageLabelBottom.x, kPageLabelBottom.y, pageLabel(page - 1, pages), kLeft);
            w.EndPage();
            w.BeginPage();
            w.setFONT(L.f1, 32, kBold, 0);
            w.DrawText(L.title1At.x, L.title1At.y, L.title1, kLeft);
            w.setFONT(L.f1, 12, kPlain, 0);
            w.DrawText(kPageLabelTop.x, kPageLabelTop.y, pageLabel(page, pages), kLeft);
            tableY = kContinuationTableY;
            headings(w, tableY);
        }
        w.setFONT(L.f2, 11, kBold, 0);
        onPage = split[static_cast<size_t>(page - 1)];
        // k counts rows on this page and row counts them across pages. An empty row still takes
        // its slot and leaves a gap.
        for (int k = 1; k <= onPage; ++k, ++row) {
            const std::string& text = notice_.invoices[row];
            if (text.empty()) continue;
            // A row that does not split into five fields is reported, and the fields it did give
            // are still drawn.
            if (!invoiceFields(text, fields)) tell(ctx_.op, "Matrice di dati errata", "ERRORE!", Icon::Error);
            const float y = tableY + L.step * static_cast<float>(k);
            double end = 0; // where the previous cell ends, with a small gap
            // Each cell is given the end of the previous cell plus kCellGap, starting from 0 for
            // the first cell.
            for (size_t c = 0; c < 5 && c < fields.size(); ++c)
                end = drawCell(w, L.valueX[c], y, fields[c], kAlign[c], end, &notes) + kCellGap;
        }
    }

    // onPage holds the row count of the last page, so these lines sit under that page's last row:
    // with 4 rows, interest is 6 steps and expenses 7 steps below tableY.
    const float m = static_cast<float>(onPage);
    const float expensesY = tableY + L.step * (m + 3), interestY = tableY + L.step * (m + 2);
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
    // The four closing boxes sit at fixed positions from the settings, on whichever page is
    // current, which is the last one.
    box(L.noticeBox, 10, noticeText(), kBoxJustified);
    box(L.courtBox, 0, courtText(), kBoxCentred);
    box(L.consequenceBox, 10, consequenceText(), kBoxJustified);
    box(L.greetingBox, 0, greetingText(), kBoxLeft);
    // The page is closed by EndDoc.
}

RunResult pdfStampaPR(Context& ctx, const Model& model, const std::string& folder) {
    PreavvisiComposer composer(ctx);
    return runPerDocument(ctx, model, composer, folder, letterJobs(ctx));
}

} // namespace tuk
