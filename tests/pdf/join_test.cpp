// Letters joined into one print file: every page in order, a blank page after a letter of an odd number of
// pages, pictures and fonts carried along, and the result clean for qpdf and poppler.

#include "pdf/pdf_join.h"
#include "pdf/pdf_reader.h"
#include "pdf_fixtures.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>

namespace tuk {
namespace {

// A letter of `pages` pages, each saying "Lettera N pagina P", the first with the picture of file `jpeg`.
std::string letter(int number, int pages, const std::string& jpeg) {
    test::MemoryDoc doc;
    for (int p = 1; p <= pages; ++p) {
        doc.w.BeginPage();
        // Odd pages use Helvetica and even ones Times-Roman, so both fonts must survive the join.
        doc.w.setFONT(p % 2 ? "Helvetica" : "Times-Roman", 12);
        doc.w.TextRun(20, 20, "Lettera " + std::to_string(number) + " pagina " + std::to_string(p), 0);
        if (p == 1) doc.w.DrawImage(jpeg, 20, 40, 30, 20);
        doc.w.EndPage();
    }
    return doc.finish();
}

// Runs pdftotext on one page at a time and trims trailing newlines, form feeds and spaces, so a
// blank page gives an empty string.
std::vector<std::string> pageTexts(const std::string& path, int pages) {
    std::vector<std::string> texts;
    for (int p = 1; p <= pages; ++p) {
        std::string text = test::runTool("pdftotext -f " + std::to_string(p) + " -l " + std::to_string(p) +
                                         " '" + path + "' - 2>&1")
                               .output;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\f' || text.back() == ' '))
            text.pop_back();
        texts.push_back(text);
    }
    return texts;
}

TEST(PdfJoin, LettersFollowEachOtherEachPaddedToAnEvenNumberOfPages) {
    test::TempDir dir;
    const std::string jpeg = test::saveFile(dir, "logo.jpg", test::makeJpeg(64, 48));
    pdf::StringSink sink;
    // true turns padding on.
    pdf::PdfJoiner joiner(sink, true);
    std::string error;
    for (const auto& [number, pages] : {std::pair{1, 1}, {2, 2}, {3, 3}})
        ASSERT_TRUE(joiner.add(letter(number, pages, jpeg), error)) << error;
    ASSERT_TRUE(joiner.finish());
    // 1 page plus a blank, then 2, then 3 plus a blank make 8.
    EXPECT_EQ(joiner.pageCount(), 8u);

    const std::string path = test::saveFile(dir, "joined.pdf", sink.bytes());
    const auto check = test::runTool("qpdf --check '" + path + "'");
    EXPECT_EQ(check.status, 0) << check.output;
    const std::vector<std::string> expected = {"Lettera 1 pagina 1", "",
                                               "Lettera 2 pagina 1", "Lettera 2 pagina 2",
                                               "Lettera 3 pagina 1", "Lettera 3 pagina 2",
                                               "Lettera 3 pagina 3", ""};
    EXPECT_EQ(pageTexts(path, 8), expected);
    // Three pictures, one a letter, each drawn on its letter's first page.
    const auto images = test::runTool("pdfimages -list '" + path + "'");
    EXPECT_EQ(images.status, 0) << images.output;
    std::vector<int> imagePages;
    std::istringstream lines(images.output);
    for (std::string line; std::getline(lines, line);) {
        int page = 0;
        char type[16] = {};
        // A pdfimages row holds the page number, then an image number that is skipped, then the
        // type; only image rows are counted.
        if (std::sscanf(line.c_str(), "%d %*d %15s", &page, type) == 2 && std::string(type) == "image")
            imagePages.push_back(page);
    }
    // After padding, pages 1, 3 and 5 are the first pages of the three letters.
    EXPECT_EQ(imagePages, (std::vector<int>{1, 3, 5})) << images.output;

    // Without padding the pages just follow each other.
    pdf::StringSink plain;
    // false turns padding off, so two one-page letters give 2 pages.
    pdf::PdfJoiner together(plain, false);
    ASSERT_TRUE(together.add(letter(1, 1, jpeg), error)) << error;
    ASSERT_TRUE(together.add(letter(2, 1, jpeg), error)) << error;
    ASSERT_TRUE(together.finish());
    EXPECT_EQ(together.pageCount(), 2u);
}

TEST(PdfJoin, AFileThatIsNoPdfIsRefusedAndTheOthersStayWhole) {
    test::TempDir dir;
    const std::string jpeg = test::saveFile(dir, "logo.jpg", test::makeJpeg(16, 16));
    const std::string good = letter(1, 2, jpeg);
    pdf::StringSink sink;
    pdf::PdfJoiner joiner(sink, true);
    std::string error;
    ASSERT_TRUE(joiner.add(good, error)) << error;
    // Plain text, a header with no body, and the first third of a good letter are each refused
    // with a message.
    for (const std::string& bad :
         {std::string("not a pdf at all"), std::string("%PDF-1.3\n"), good.substr(0, good.size() / 3)}) {
        error.clear();
        EXPECT_FALSE(joiner.add(bad, error)) << bad.size();
        EXPECT_FALSE(error.empty());
    }
    // Refused inputs add no pages: only the good letter's 2 remain, and the joined file still
    // passes qpdf.
    ASSERT_TRUE(joiner.finish());
    EXPECT_EQ(joiner.pageCount(), 2u);
    const std::string path = test::saveFile(dir, "joined.pdf", sink.bytes());
    const auto check = test::runTool("qpdf --check '" + path + "'");
    EXPECT_EQ(check.status, 0) << check.output;
}

} // namespace
} // namespace tuk
