// Letters of every kind composed from extreme generated data (long names and addresses, many invoices, c/o
// lines, every Windows-1252 letter, amounts up to 999.999.999,99) and read back page by page: no two texts
// overlap, nothing leaves the printable area, no white background is painted over text, and every spool
// text of a document stands in its letter.

#include "common/cp1252.h"
#include "common/fs_name.h"
#include "common/text.h"
#include "config/layouts.h"
#include "config/options.h"
#include "config/work_paths.h"
#include "pdf_probe.h"
#include "service/compose.h"
#include "service/kinds.h"
#include "spool/model.h"
#include "spool/readers.h"
#include "tests/support/pdfa_check.h"
#include "tools/spoolgen/spoolgen.h"
#include "white_cover.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace tuk {
namespace {

// A4 in millimetres, the unit of the word boxes read back; layoutFaults reports any word closer
// than 5 mm to an edge, e.g. a box ending at x = 205.2.
constexpr double kPrintableMargin = 5, kPageWidth = 210, kPageHeight = 297;
// Lines may touch: boxes of neighbouring rows share up to this part of the lower box's height.
constexpr double kTouchingShare = 0.4;
// Horizontal overlap up to this many millimetres is ignored, so words that only touch are not
// counted; an overlap needs more than this width and more than kTouchingShare of the lower box's
// height.
constexpr double kTouchingWidth = 0.3;

// Fixture for whole letters: dir, ctx, out and op are not declared here and ::testing::Test has no
// such members, so they come from test::LetterFolder; SetUp prepares the folder and reads the
// settings, then load fills model.
struct ExtremeLetters : ::testing::Test, test::LetterFolder {
    // Filled by load and read twice: by spoolWords for the expected words and by compose for the
    // letters.
    Model model;

    void SetUp() override {
        namespace fs = std::filesystem;
        for (const auto& entry : fs::directory_iterator(fs::path(TUK_DATA_DIR) / "__img")) {
            const fs::path to = dir.path() / "__img" / entry.path().filename();
            // copy_file throws when the target exists, so images already in the folder are kept
            // and not copied again.
            if (!fs::exists(to)) fs::copy_file(entry.path(), to);
        }
        // The __font and __icc folders are linked rather than copied; create_directory_symlink
        // throws if a link of that name already exists.
        fs::create_directory_symlink(fs::path(TUK_DATA_DIR) / "__font", dir.path() / "__font");
        fs::create_directory_symlink(fs::path(TUK_DATA_DIR) / "__icc", dir.path() / "__icc");
        // The shipped settings files, as the program reads them.
        for (const auto& entry : fs::directory_iterator(fs::path(TUK_DATA_DIR)))
            if (entry.path().extension() == ".ini")
                fs::copy_file(entry.path(), dir.path() / entry.path().filename());
        // All four readers must succeed; && stops at the first that fails, and the fatal assertion
        // keeps the test body from running on half-read settings.
        ASSERT_TRUE(readMainOptions(ctx) && readLayoutDIFFIDE(ctx) && readLayoutNEGOZIAZIONI(ctx) &&
                    readLayoutPREAVVISI(ctx));
        // Both values are set to out, the fixture's output folder, before any compose call reads
        // them.
        saDST(ctx) = psDST(ctx) = out;
        // Cleared so that no document is left out by selection: the per-document checks expect one
        // file per generated document.
        ctx.vSEL = false;
    }

    // Generates three documents from the fixed seed 11, so every run sees the same bytes, then
    // reads them with the reader of the kind; a kind outside the five leaves model empty, which
    // the test body's check on the expected words catches.
    void load(SpoolKind kind, spoolgen::Layout layout, bool extreme = true) {
        const std::string bytes =
            spoolgen::generate(layout, {.seed = 11, .documents = 3, .extreme = extreme});
        switch (kind) {
        case SpoolKind::DI: {
            DiffideTexts texts;
            // The DI reader takes the txtC01 text of the layout read in SetUp, so load must come
            // after SetUp.
            texts.txtC01 = ctx.diffide.text("txtC01");
            readDI(bytes, texts, model);
            break;
        }
        case SpoolKind::NE:
            readNE(bytes, model);
            break;
        case SpoolKind::PR:
            readPR(bytes, model);
            break;
        case SpoolKind::PS:
            readPS(bytes, model);
            break;
        case SpoolKind::SA:
            readSA(bytes, model);
            break;
        default:
            break;
        }
        ctx.lblSrcFILE = "extreme.spl";
    }
};

// spoolWords opens a new document at each row starting with this marker.
bool isDocStart(std::string_view t) {
    return startsWith(t, "* NEW DOC");
}

// The words of the spool texts each document's letter prints.
std::vector<std::set<std::string>> spoolWords(const Model& m, SpoolKind kind) {
    // Row codes whose texts are printed: index 0 for DI, 1 for NE, 2 for PR. PS and SA also get
    // index 2 but never consult it, since lineLetter takes their rows whatever their code.
    static const std::set<RowCode> kPrinted[] = {
        {RowCode::difB02, RowCode::difB03, RowCode::difB04, RowCode::difI01, RowCode::difK01, RowCode::difL02,
         RowCode::difM03, RowCode::difN04},
        {RowCode::des, RowCode::ind, RowCode::cap, RowCode::loc, RowCode::cli, RowCode::fat, RowCode::tot},
        {RowCode::dest, RowCode::ind, RowCode::loc, RowCode::cap, RowCode::prov, RowCode::cod, RowCode::tot,
         RowCode::inte, RowCode::spes, RowCode::dati}};
    const bool lineLetter = kind == SpoolKind::PS || kind == SpoolKind::SA;
    const std::set<RowCode>& printed = kPrinted[kind == SpoolKind::DI ? 0 : kind == SpoolKind::NE ? 1 : 2];
    std::vector<std::set<std::string>> docs;
    bool skipNext = false;
    for (size_t i = 0; i < m.rowCount(); ++i) {
        const std::string_view text = m.rowText(i);
        if (isDocStart(text)) docs.emplace_back();
        // Rows before the first document start are ignored, and marker rows beginning "* ", the
        // start row included, give no words.
        if (docs.empty() || startsWith(text, "* ")) continue;
        if (lineLetter) {
            // The row after a statement rule and the payment-code row are not printed.
            if (skipNext) {
                skipNext = false;
                continue;
            }
            // A rule is a run of 39 dashes anywhere in a PS row; only the row after it is skipped,
            // and the rule row itself still gives its dashes as a word.
            if (kind == SpoolKind::PS && text.find(std::string(39, '-')) != std::string_view::npos)
                skipNext = true;
            if (startsWith(text, "/*** ")) continue;
        } else if (!printed.count(m.rowCode(i))) {
            continue;
        }
        // Byte 0xA7 is turned into a blank so it separates words like one: a row holding A, byte
        // 0xA7, B gives the words A and B.
        std::string spaced(text);
        for (char& c : spaced)
            if (c == '\xA7') c = ' ';
        // Words are converted to UTF-8 to match the text read from the PDF; blank runs give empty
        // pieces, which are dropped, and a word repeated in a document is kept once by the set.
        for (const std::string& word : split(spaced, " "))
            if (!word.empty()) docs.back().insert(cp1252ToUtf8(word));
    }
    return docs;
}

// A page of the payment slip: its text runs up the page.
bool isSlipPage(const test::PageWords& page) {
    // A word counts as upright when it has more than two characters and its box is over twice as
    // tall as wide, e.g. 3 mm wide and 20 mm tall; six or more such words make a slip page.
    int upright = 0;
    for (const test::WordBox& w : page)
        if (w.text.size() > 2 && w.bottom - w.top > 2 * (w.right - w.left)) ++upright;
    return upright > 5;
}

std::string describe(const test::WordBox& w) {
    return "\"" + w.text + "\" (" + std::to_string(w.left) + ", " + std::to_string(w.top) + ")-(" +
           std::to_string(w.right) + ", " + std::to_string(w.bottom) + ")";
}

// Faults of one letter's pages, one line each.
std::vector<std::string> layoutFaults(const std::vector<test::PageWords>& pages, bool skipSlips) {
    std::vector<std::string> faults;
    for (size_t p = 0; p < pages.size(); ++p) {
        const test::PageWords& page = pages[p];
        // Skipped slip pages are still counted, so the page numbers in the faults match the PDF's.
        if (skipSlips && isSlipPage(page)) continue;
        const std::string where = "page " + std::to_string(p + 1) + ": ";
        for (size_t i = 0; i < page.size(); ++i) {
            const test::WordBox& a = page[i];
            // Each word is checked against the printable area once, before its pairs are compared.
            if (a.left < kPrintableMargin || a.right > kPageWidth - kPrintableMargin ||
                a.top < kPrintableMargin || a.bottom > kPageHeight - kPrintableMargin)
                faults.push_back(where + "outside the printable area " + describe(a));
            // Each pair is compared once, with j running past i.
            for (size_t j = i + 1; j < page.size(); ++j) {
                const test::WordBox& b = page[j];
                // Intersection of the two boxes; width or height is zero or negative when they do
                // not meet. Rows 10–14 and 13–17 mm share 1 mm, under 0.4 × 4 = 1.6, so touching
                // lines pass; rows 10–14 and 12–16 share 2 mm and overlap if they also share more
                // than 0.3 mm across.
                const double width = std::min(a.right, b.right) - std::max(a.left, b.left);
                const double height = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
                const double lower = std::min(a.bottom - a.top, b.bottom - b.top);
                if (width > kTouchingWidth && height > kTouchingShare * lower)
                    faults.push_back(where + "overlap " + describe(a) + " " + describe(b));
            }
        }
    }
    return faults;
}

// The letter's words joined by blanks; a spool word may stand in it with punctuation of the letter around it.
std::string letterText(const std::vector<test::PageWords>& pages) {
    // Starts and ends with a blank and joins pages with one, so words of consecutive pages never
    // run together; the test looks words up as substrings.
    std::string text = " ";
    for (const test::PageWords& page : pages)
        text += test::pageText(page) + " ";
    return text;
}

struct Case {
    SpoolKind kind;
    spoolgen::Layout layout;
    // Suffix of the test names, taken by the instantiation's name lambda.
    const char* name;
    bool archival = false; // pdfA=1: PDF/A-1b letters, checked by the validator too
};

class ExtremeLettersOfKind : public ExtremeLetters, public ::testing::WithParamInterface<Case> {};

TEST_P(ExtremeLettersOfKind, StayOnThePageWithoutOverlapAndKeepEverySpoolText) {
    const Case c = GetParam();
    // The pdfA option is set per case before compose reads it.
    ctx.options.at("pdfA").flag = c.archival;
    load(c.kind, c.layout);
    const std::vector<std::set<std::string>> expected = spoolWords(model, c.kind);
    // Without documents, the per-file word checks below would check nothing.
    ASSERT_FALSE(expected.empty());
    const RunResult r = compose(ctx, model, {c.kind, kindRow(c.kind).outputFolder(ctx)});
    ASSERT_EQ(r.outcome, RunOutcome::Done);
    const bool perRun = c.kind == SpoolKind::PS || c.kind == SpoolKind::SA;
    // PS and SA put all documents into one file; the other kinds make one file per document, three
    // here.
    ASSERT_EQ(r.pdfFiles.size(), perRun ? 1u : expected.size());

    bool added = false;
    for (size_t f = 0; f < r.pdfFiles.size(); ++f) {
        const test::ToolOutput check = test::qpdfCheck(r.pdfFiles[f]);
        EXPECT_EQ(check.status, 0) << check.text;
        if (c.archival) {
            EXPECT_TRUE(test::pdfaValid(test::pdfaVerdict(r.pdfFiles[f]))) << test::pdfaReport(r.pdfFiles[f]);
        }
        const std::vector<test::PageWords> pages = test::readWords(r.pdfFiles[f]);
        // Pages with no page added: two per document for SA, one per document in the single PS
        // file, one per file otherwise; e.g. SA with three documents expects six.
        const size_t plainPages = c.kind == SpoolKind::SA ? 2 * expected.size()
                                  : perRun                ? expected.size()
                                                          : 1;
        added = added || pages.size() > plainPages;
        // Only SA letters carry slip pages, whose upward text is left out of the layout checks.
        for (const std::string& fault : layoutFaults(pages, c.kind == SpoolKind::SA))
            ADD_FAILURE() << r.pdfFiles[f] << " " << fault;
        for (const test::CoveredGlyph& g : test::glyphsUnderWhite(r.pdfFiles[f]))
            ADD_FAILURE() << r.pdfFiles[f] << " page " << g.page << ": \"" << g.text
                          << "\" under a white background at (" << g.left << ", " << g.top << ")";
        const std::string text = letterText(pages);
        // A per-run file must hold every document's words; a per-document file f is matched with
        // document f, so the files must come back in document order.
        for (size_t d = perRun ? 0 : f; d < (perRun ? expected.size() : f + 1); ++d)
            for (const std::string& word : expected[d])
                EXPECT_NE(text.find(word), std::string::npos)
                    << "document " << d + 1 << " lacks \"" << word << "\"";
    }
    // The data are long enough to need an added page (SOLLECITI letters hold at most 20 items and fit).
    if (c.kind != SpoolKind::SA) {
        EXPECT_TRUE(added);
        // status[1] must carry the notes' suffix, which LetterNotes words as " - N lettere
        // adattate".
        EXPECT_NE(op.status[1].find("lettere adattate"), std::string::npos) << op.status[1];
    }
}

// Each kind once as plain PDF and once as PDF/A; the case name becomes the test name.
INSTANTIATE_TEST_SUITE_P(EveryKind, ExtremeLettersOfKind,
                         ::testing::Values(Case{SpoolKind::DI, spoolgen::Layout::DI, "DI"},
                                           Case{SpoolKind::NE, spoolgen::Layout::NE, "NE"},
                                           Case{SpoolKind::PR, spoolgen::Layout::PR, "PR"},
                                           Case{SpoolKind::PS, spoolgen::Layout::PS, "PS"},
                                           Case{SpoolKind::SA, spoolgen::Layout::SA, "SA"},
                                           Case{SpoolKind::DI, spoolgen::Layout::DI, "DI_PDFA", true},
                                           Case{SpoolKind::NE, spoolgen::Layout::NE, "NE_PDFA", true},
                                           Case{SpoolKind::PR, spoolgen::Layout::PR, "PR_PDFA", true},
                                           Case{SpoolKind::PS, spoolgen::Layout::PS, "PS_PDFA", true},
                                           Case{SpoolKind::SA, spoolgen::Layout::SA, "SA_PDFA", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Same fixture; its test loads ordinary data rather than the extreme ones.
class NormalLettersOfKind : public ExtremeLetters, public ::testing::WithParamInterface<Case> {};

// Letters of ordinary data with pdfA=1: every file is PDF/A-1b and its text reads back.
TEST_P(NormalLettersOfKind, AreValidPdfA1b) {
    const Case c = GetParam();
    ctx.options.at("pdfA").flag = true;
    load(c.kind, c.layout, false);
    const RunResult r = compose(ctx, model, {c.kind, kindRow(c.kind).outputFolder(ctx)});
    ASSERT_EQ(r.outcome, RunOutcome::Done);
    ASSERT_FALSE(r.pdfFiles.empty());
    for (const std::string& file : r.pdfFiles) {
        EXPECT_TRUE(test::pdfaValid(test::pdfaVerdict(file))) << test::pdfaReport(file);
        // At least one page of words must read back from each file.
        EXPECT_FALSE(test::readWords(file).empty()) << file;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, NormalLettersOfKind,
                         ::testing::Values(Case{SpoolKind::DI, spoolgen::Layout::DI, "DI"},
                                           Case{SpoolKind::NE, spoolgen::Layout::NE, "NE"},
                                           Case{SpoolKind::PR, spoolgen::Layout::PR, "PR"},
                                           Case{SpoolKind::PS, spoolgen::Layout::PS, "PS"},
                                           Case{SpoolKind::SA, spoolgen::Layout::SA, "SA"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tuk
