/*
 * Tests previewing one document's letter against composing a run with only that document ticked.
 * SetUp defines the three layouts, resets them to the settings environment, sends every
 * destination to the test's output folder, and fixes the date and source name. load builds a
 * synthetic spool with spoolgen and fills the model through the reader for that kind. The cases
 * compare masked PDFs, check that a broken setup yields a reason and no PDF, and check how
 * document starts are found by row and by 1-based number.
 */
#include "common/cp1252.h"
#include "common/fs_name.h"
#include "compose/single_document.h"
#include "config/layouts.h"
#include "pdf_mask.h"
#include "per_run_fixture.h"
#include "service/compose.h"
#include "service/kinds.h"
#include "service/preview.h"
#include "spool/readers.h"
#include "tools/spoolgen/spoolgen.h"

#include <fstream>
#include <sstream>

namespace tuk {
namespace {

// Reads the whole file in binary mode so the PDF comparisons see its exact bytes.
std::string fileBytes(const std::string& name) {
    std::ifstream in(fsPath(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct SingleDocument : test::PerRunFixture {
    void SetUp() override {
        PerRunFixture::SetUp();
        // Each layout is defined and then reset, so every test starts from the settings
        // environment's values.
        defineLayout(LayoutKind::Diffide, ctx.diffide);
        defineLayout(LayoutKind::Negoziazioni, ctx.negoziazioni);
        defineLayout(LayoutKind::Preavvisi, ctx.preavvisi);
        for (SettingsGroup* layout : {&ctx.diffide, &ctx.negoziazioni, &ctx.preavvisi})
            layout->reset(ctx.settingsEnv());
        // All three destinations share outFolder(), so filesInOut() sees whatever any run or
        // preview writes.
        diDST(ctx) = neDST(ctx) = prDST(ctx) = outFolder();
        // A fixed date keeps the composed letters the same whichever day the test runs.
        ctx.dtpDATA = DateTime{2026, 3, 2};
        ctx.lblSrcFILE = "solleciti1.spl";
    }

    // Generates a spool for the kind and reads it into the model; only the DI reader also takes a
    // default DiffideTexts.
    void load(SpoolKind kind, const spoolgen::Options& o) {
        switch (kind) {
        case SpoolKind::DI:
            readDI(spoolgen::generate(spoolgen::Layout::DI, o), DiffideTexts{}, model);
            break;
        case SpoolKind::NE:
            readNE(spoolgen::generate(spoolgen::Layout::NE, o), model);
            break;
        case SpoolKind::PR:
            readPR(spoolgen::generate(spoolgen::Layout::PR, o), model);
            break;
        case SpoolKind::SA:
            readSA(spoolgen::generate(spoolgen::Layout::SA, o), model);
            break;
        default:
            // The default branch handles PS and any kind not listed above.
            readPS(spoolgen::generate(spoolgen::Layout::PS, o), model);
        }
    }
    // Ticks the rows of the document starting at `start` and no other.
    void tickOnlyDocument(size_t start) {
        // Scans forward to the next row whose text starts a document, or to the end of the model,
        // then ticks the inclusive range; a document on rows 3 to 5 followed by a start on row 6
        // gives tickOnly(3, 5).
        size_t end = start + 1;
        while (end < model.rowCount() && !isDocumentStart(model.rowText(end)))
            ++end;
        tickOnly(start, end - 1);
    }
    // Counts the entries directly inside the output folder, without recursing.
    size_t filesInOut() const {
        size_t n = 0;
        for (auto it = std::filesystem::directory_iterator(fsPath(outFolder())); it != decltype(it){}; ++it)
            ++n;
        return n;
    }
};

struct Case {
    SpoolKind kind;
    bool extreme;
    // Matches the numbering that nthDocumentStart takes.
    size_t document; // 1-based
};

TEST_F(SingleDocument, PreviewEqualsTheLetterOfARunOfThatDocument) {
    const Case cases[] = {{SpoolKind::DI, false, 3}, {SpoolKind::DI, true, 2},  {SpoolKind::NE, false, 3},
                          {SpoolKind::NE, true, 1},  {SpoolKind::PR, true, 4},  {SpoolKind::SA, false, 3},
                          {SpoolKind::SA, true, 4},  {SpoolKind::PS, false, 2}, {SpoolKind::PS, true, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.kind) << " extreme " << c.extreme << " doc " << c.document);
        model.clear();
        // Four documents per spool, so every document number in the cases, 1 to 4, exists.
        load(c.kind, {.seed = 11, .documents = 4, .extreme = c.extreme});
        const size_t start = nthDocumentStart(model, c.document);
        ASSERT_NE(start, std::string::npos);
        // Requires that the row two below the start still belongs to the same document.
        ASSERT_EQ(documentStartOf(model, start + 2), start);

        // The preview leaves no trace: no file, message, log line or status text.
        const auto statusBefore = op.status;
        const LetterPreview preview = previewLetter(ctx, model, c.kind, start);
        ASSERT_EQ(preview.reason, "");
        // rfind at position 0 is a prefix test: the title must begin with "documento N ".
        EXPECT_EQ(preview.title.rfind("documento " + std::to_string(c.document) + " ", 0), 0u)
            << preview.title;
        EXPECT_EQ(filesInOut(), 0u);
        EXPECT_TRUE(op.messages.empty());
        EXPECT_TRUE(op.activity.empty());
        EXPECT_EQ(op.status, statusBefore);

        // An unticked document previews as it prints once ticked.
        tickOnly(model.rowCount(), 0);
        EXPECT_EQ(test::maskedPdf(previewLetter(ctx, model, c.kind, start).pdf),
                  test::maskedPdf(preview.pdf));

        tickOnlyDocument(start);
        const RunResult run = compose(ctx, model, {c.kind, kindRow(c.kind).outputFolder(ctx)});
        ASSERT_EQ(run.outcome, RunOutcome::Done);
        ASSERT_EQ(run.pdfFiles.size(), 1u);
        const std::string letter = fileBytes(run.pdfFiles[0]);
        // A letter of 1000 bytes or fewer is taken as an empty or failed composition.
        ASSERT_GT(letter.size(), 1000u);
        EXPECT_TRUE(test::maskedPdf(letter) == test::maskedPdf(preview.pdf))
            << "preview differs from the run's letter";
        // Uses document 2 when the case is document 1, otherwise document 1, so that a preview of
        // some other document is shown to differ.
        const size_t other = nthDocumentStart(model, c.document == 1 ? 2 : 1);
        EXPECT_FALSE(test::maskedPdf(letter) ==
                     test::maskedPdf(previewLetter(ctx, model, c.kind, other).pdf));
        // The run's PDF must also pass qpdf's structural check.
        EXPECT_EQ(test::qpdfCheck(run.pdfFiles[0]).status, 0);
        // Empties the output folder and the activity log, so the next case's checks for no files
        // and no activity start clean.
        std::filesystem::remove_all(fsPath(outFolder()));
        std::filesystem::create_directories(fsPath(outFolder()));
        op.activity.clear();
    }
}

TEST_F(SingleDocument, AnUncomposableDocumentGivesItsReasonAndNoLetter) {
    struct Broken {
        SpoolKind kind;
        std::function<void(SingleDocument&)> breakIt;
        std::string reason;
    };
    // A path in the test folder that the test never creates.
    const std::string missing = dir.folder() + "__img" + kSep + "nessuna.jpg";
    const Broken cases[] = {
        {SpoolKind::DI, [&](SingleDocument& f) { f.ctx.diffide.at("intA01").text = missing; },
         W("Manca l'immagine dell'header (1)!\r\n\r\n[") + missing + "]"},
        {SpoolKind::SA, [&](SingleDocument& f) { f.ctx.options.at("headADDR").text = missing; },
         W("Mancano delle immagini dell'header!\r\n\r\n[") + missing + "]"},
        {SpoolKind::PR,
         [](SingleDocument& f) {
             // Replacing the text of every dati row with a plain sentence makes the PR data matrix
             // unreadable.
             for (size_t i = 0; i < f.model.rowCount(); ++i)
                 if (f.model.rowCode(i) == RowCode::dati) f.model.setRowText(i, "Con la presente");
         },
         "Matrice di dati errata"},
        {SpoolKind::PS, [](SingleDocument& f) { f.ctx.options.at("fontOCRB").text = "__font/nessuno.ttf"; },
         W("Manca il carattere OCR-B!\r\n\r\n[") + dir.folder() + "__font/nessuno.ttf]"},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // Options and diffide settings are reset each case, because the SA and PS cases change
        // options and the DI case changes diffide.
        ctx.options.reset(ctx.settingsEnv());
        ctx.diffide.reset(ctx.settingsEnv());
        model.clear();
        load(c.kind, {.seed = 3, .documents = 2});
        // Damage is applied after loading, so only the preview of document 2 meets it.
        c.breakIt(*this);
        const LetterPreview p = previewLetter(ctx, model, c.kind, nthDocumentStart(model, 2));
        // An empty expected reason would accept any non-empty one; every case listed gives its
        // exact text.
        if (c.reason.empty())
            EXPECT_NE(p.reason, "");
        else
            EXPECT_EQ(p.reason, c.reason);
        EXPECT_EQ(p.pdf, "");
        EXPECT_TRUE(op.messages.empty());
        EXPECT_TRUE(op.activity.empty());
    }
}

// Builds two documents by hand: the first spans rows 0 to 2, with its start, "a" and its end, and
// the second starts at row 3.
TEST_F(SingleDocument, DocumentsAreFoundByRowAndByNumber) {
    startDocument(1); // row 0
    addRow("a");
    endDocument();
    startDocument(2); // row 3
    addRow("b");
    const size_t rows = model.rowCount();
    // Rows inside a document map to its start row, and a row past the end maps to npos.
    const std::pair<size_t, size_t> ofRow[] = {{0, 0}, {2, 0}, {3, 3}, {4, 3}, {rows, std::string::npos}};
    for (auto [row, start] : ofRow)
        EXPECT_EQ(documentStartOf(model, row), start) << row;
    const std::pair<size_t, size_t> byNumber[] = {
        {0, std::string::npos}, {1, 0}, {2, 3}, {3, std::string::npos}};
    for (auto [n, start] : byNumber)
        EXPECT_EQ(nthDocumentStart(model, n), start) << n;
    Model lead;
    lead.addRow(RowCode::None, "before any document");
    // A row before any document start belongs to no document.
    EXPECT_EQ(documentStartOf(lead, 0), std::string::npos);
}

} // namespace
} // namespace tuk
