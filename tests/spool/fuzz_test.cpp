// Cut and garbled spools: every reader must finish without a crash, an out-of-range read or a hang.
// Run under the sanitizer build for the out-of-range part.

#include "reader_fixture.h"
#include "spool/diffide_tree.h"
#include "spool/line_reader.h"
#include "spool/list_ops.h"
#include "tools/spoolgen/spoolgen.h"

#include <gtest/gtest.h>
#include <random>

namespace tuk::test {
namespace {

// One fixture file and the reader kind that loads it.
struct Source {
    const char* kind;
    const char* fixture;
};

// Both DI fixtures are listed so that the orphan-page layout is cut and garbled too.
const Source kSources[] = {{"DI", "di_three_docs.txt"},      {"DI", "di_orphan_page.txt"},
                           {"NE", "ne_two_docs.txt"},        {"PR", "pr_two_docs.txt"},
                           {"SA", "sa_two_docs.txt"},        {"PS", "ps_one_doc.txt"},
                           {"SA_ASC", "sa_asc_one_doc.txt"}, {"PS_ASC", "ps_asc_two_docs.txt"}};

// Walks everything a view or composer reads and checks what must hold for any input: rows are not longer
// than a spool line can make them, a row unticked stays unticked, a search stays within the rows.
void touchAll(Model& m) {
    // 4096 bytes beyond one spool line are allowed for row text; a row id may not exceed the line
    // limit itself.
    for (size_t i = 0; i < m.rowCount(); ++i) {
        EXPECT_LE(m.rowText(i).size(), kMaxLineBytes + 4096) << i;
        EXPECT_LE(m.rowId(i).size(), kMaxLineBytes) << i;
    }
    for (size_t n = 0; n < m.nodeCount(); ++n)
        EXPECT_LE(m.nodeKey(n).size(), 64u) << n;
    // Unticking the middle row must hold however the document around it was built.
    if (m.rowCount() > 0) {
        const size_t middle = m.rowCount() / 2;
        tickRow(m, middle, false);
        EXPECT_FALSE(m.rowTicked(middle));
    }
    if (m.nodeCount() > 0) tickNode(m, m.nodeCount() - 1, false);
    int position = 0;
    // A hit is reported 1-based, so any hit must lie between 1 and rowCount.
    const std::optional<size_t> found = cercaTESTO(m, SearchIn::Rows, "x", position);
    if (found) {
        EXPECT_GE(*found, 1u);
        EXPECT_LE(*found, m.rowCount());
    }
}

TEST(Fuzz, EveryCutAtEveryLineLoads) {
    for (const Source& s : kSources) {
        std::string bytes = readFixture(s.fixture);
        for (size_t at = 0; at <= bytes.size(); ++at) {
            // The test cuts just before each newline, at every seventh byte and at the full
            // length. Other positions are skipped to keep the run short, and a cut at a newline
            // leaves the last line unterminated.
            if (at != bytes.size() && bytes[at] != '\n' && at % 7 != 0) continue;
            Model m;
            readKind(s.kind, std::string_view(bytes).substr(0, at), m);
            touchAll(m);
        }
    }
}

TEST(Fuzz, RandomBytesLoad) {
    // A fixed seed makes every garbled input the same on each run, so a failure can be reproduced.
    std::mt19937 rng(4711);
    for (const Source& s : kSources) {
        std::string original = readFixture(s.fixture);
        for (int round = 0; round < 150; ++round) {
            std::string bytes = original;
            // Each round applies between 1 and 20 edits to a fresh copy of the fixture.
            int edits = 1 + static_cast<int>(rng() % 20);
            for (int e = 0; e < edits; ++e) {
                // The modulo needs a non-empty string; the reset to "1" after each edit keeps it
                // that way.
                size_t at = rng() % bytes.size();
                switch (rng() % 3) {
                case 0:
                    bytes[at] = static_cast<char>(rng() % 256);
                    break;
                case 1:
                    // erase clamps the count to what is left, so removing up to 39 bytes near the
                    // end is allowed.
                    bytes.erase(at, rng() % 40);
                    break;
                default:
                    bytes.insert(at, std::string(rng() % 30, static_cast<char>(rng() % 256)));
                }
                // An edit that empties the string would leave the next rng() % bytes.size()
                // dividing by zero.
                if (bytes.empty()) bytes = "1";
            }
            Model m;
            readKind(s.kind, bytes, m);
            touchAll(m);
        }
    }
}

// Every reader is fed each layout's generated spool, including the six that it was not written
// for.
TEST(Fuzz, EveryReaderOnEveryOtherLayout) {
    const char* kinds[] = {"DI", "NE", "PR", "SA", "PS", "SA_ASC", "PS_ASC"};
    for (spoolgen::Layout layout :
         {spoolgen::Layout::DI, spoolgen::Layout::NE, spoolgen::Layout::PR, spoolgen::Layout::SA,
          spoolgen::Layout::PS, spoolgen::Layout::SA_ASC, spoolgen::Layout::PS_ASC}) {
        // A fixed seed and five documents per layout keep the inputs the same from run to run.
        std::string bytes = spoolgen::generate(layout, {.seed = 9, .documents = 5});
        for (const char* kind : kinds) {
            Model m;
            readKind(kind, bytes, m);
            touchAll(m);
        }
    }
}

TEST(Fuzz, EscapeWidthIsBounded) {
    Model m;
    // A width escape with a twelve-digit number must not make the reader allocate a row of that
    // size.
    readSA_ASC("@AX 1\r\n@?47NOME@?999999999999RM\r\n", m);
    ASSERT_EQ(m.rowCount(), 4u);
    // Row 2 holds the escaped line; it must stay below 400 bytes however large the requested
    // width.
    EXPECT_LT(m.rowText(2).size(), 400u);
}

} // namespace
} // namespace tuk::test
