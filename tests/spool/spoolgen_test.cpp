// The generator writes spools the readers take whole: the documents asked for, deterministic per seed.

#include "reader_fixture.h"
#include "tools/spoolgen/spoolgen.h"

#include <gtest/gtest.h>

namespace tuk::test {
namespace {

using spoolgen::Layout;

// A generator layout paired with the readKind name of the reader that must load it.
struct GenCase {
    Layout layout;
    const char* kind;
};

class Generated : public ::testing::TestWithParam<GenCase> {};

// Same seed, same bytes; another seed, other bytes. Reading the spool back must give the 30
// documents asked for, no column error, one recipient each, 30 start rows, and a final end row.
TEST_P(Generated, LoadsAllDocumentsWithTheirRecipients) {
    const GenCase& c = GetParam();
    std::string bytes = spoolgen::generate(c.layout, {.seed = 42, .documents = 30});
    EXPECT_EQ(bytes, spoolgen::generate(c.layout, {.seed = 42, .documents = 30}));
    EXPECT_NE(bytes, spoolgen::generate(c.layout, {.seed = 43, .documents = 30}));
    Model m;
    ReadResult r = readKind(c.kind, bytes, m);
    EXPECT_EQ(r.documents, 30);
    EXPECT_FALSE(r.columnError);
    EXPECT_EQ(m.recipients.size(), 30u);
    size_t starts = 0;
    for (size_t i = 0; i < m.rowCount(); ++i)
        starts += isDocumentStart(m.rowText(i));
    EXPECT_EQ(starts, 30u);
    EXPECT_TRUE(isDocumentEnd(m.rowText(m.rowCount() - 1)));
}

INSTANTIATE_TEST_SUITE_P(Layouts, Generated,
                         ::testing::Values(GenCase{Layout::DI, "DI"}, GenCase{Layout::NE, "NE"},
                                           GenCase{Layout::PR, "PR"}, GenCase{Layout::SA, "SA"},
                                           GenCase{Layout::PS, "PS"}, GenCase{Layout::SA_ASC, "SA_ASC"},
                                           GenCase{Layout::PS_ASC, "PS_ASC"}));

TEST(Generator, DiffideHasPagesAndWindows1252Text) {
    std::string bytes = spoolgen::generate(Layout::DI, {.seed = 1, .documents = 40});
    // The spool is single-byte Windows-1252, so "§" is the lone byte 0xA7, not a UTF-8 pair.
    EXPECT_NE(bytes.find('\xA7'), std::string::npos); // "§"
    Model m;
    readKind("DI", bytes, m);
    // Counts the page-start rows; at least one must come out of 40 documents.
    size_t pages = 0;
    for (size_t i = 0; i < m.rowCount(); ++i)
        pages += isPageStart(m.rowText(i));
    EXPECT_GT(pages, 0u);
    std::string ne = spoolgen::generate(Layout::NE, {.seed = 1, .documents = 3});
    EXPECT_NE(ne.find("localit\xE0"), std::string::npos); // "à"
}

// Turning padDiffide off must make the spool strictly smaller while the DI reader produces
// identical records from both.
TEST(Generator, PaddedAndTrimmedDiffideLoadAlike) {
    std::string padded = spoolgen::generate(Layout::DI, {.seed = 5, .documents = 20});
    std::string trimmed = spoolgen::generate(Layout::DI, {.seed = 5, .documents = 20, .padDiffide = false});
    EXPECT_LT(trimmed.size(), padded.size());
    Model a, b;
    readKind("DI", padded, a);
    readKind("DI", trimmed, b);
    EXPECT_EQ(modelRecords(a), modelRecords(b));
}

// minLines stops only at a document's end, so the count may pass 1000 lines but must stay under
// 1100.
TEST(Generator, MinLinesWritesWholeDocuments) {
    std::string bytes = spoolgen::generate(Layout::SA, {.seed = 2, .minLines = 1000});
    size_t lines = 0;
    for (char c : bytes)
        lines += c == '\n';
    EXPECT_GE(lines, 1000u);
    EXPECT_LT(lines, 1100u);
}

} // namespace
} // namespace tuk::test
