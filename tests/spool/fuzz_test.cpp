// Cut and garbled spools: every reader must finish without a crash, an out-of-range read or a hang.
// Run under the sanitizer build for the out-of-range part.

#include "reader_fixture.h"
#include "spool/diffide_tree.h"
#include "spool/list_ops.h"
#include "tools/spoolgen/spoolgen.h"

#include <gtest/gtest.h>
#include <random>

namespace tuk::test {
namespace {

struct Source {
    const char* kind;
    const char* fixture;
};

const Source kSources[] = {{"DI", "di_three_docs.txt"},      {"DI", "di_orphan_page.txt"},
                           {"NE", "ne_two_docs.txt"},        {"PR", "pr_two_docs.txt"},
                           {"SA", "sa_two_docs.txt"},        {"PS", "ps_one_doc.txt"},
                           {"SA_ASC", "sa_asc_one_doc.txt"}, {"PS_ASC", "ps_asc_two_docs.txt"}};

// Walks everything a view or composer reads.
void touchAll(Model& m) {
    size_t bytes = 0;
    for (size_t i = 0; i < m.rowCount(); ++i)
        bytes += m.rowText(i).size() + m.rowId(i).size();
    for (size_t n = 0; n < m.nodeCount(); ++n)
        bytes += m.nodeText(n).size() + m.nodeKey(n).size() + m.nodePosition(n);
    if (m.rowCount() > 0) tickRow(m, m.rowCount() / 2, false);
    if (m.nodeCount() > 0) tickNode(m, m.nodeCount() - 1, false);
    int position = 0;
    cercaTESTO(m, 1, "x", position);
    EXPECT_GE(bytes, 0u);
}

TEST(Fuzz, EveryCutAtEveryLineLoads) {
    for (const Source& s : kSources) {
        std::string bytes = readFixture(s.fixture);
        for (size_t at = 0; at <= bytes.size(); ++at) {
            if (at != bytes.size() && bytes[at] != '\n' && at % 7 != 0) continue;
            Model m;
            readKind(s.kind, std::string_view(bytes).substr(0, at), m);
            touchAll(m);
        }
    }
}

TEST(Fuzz, RandomBytesLoad) {
    std::mt19937 rng(4711);
    for (const Source& s : kSources) {
        std::string original = readFixture(s.fixture);
        for (int round = 0; round < 150; ++round) {
            std::string bytes = original;
            int edits = 1 + static_cast<int>(rng() % 20);
            for (int e = 0; e < edits; ++e) {
                size_t at = rng() % bytes.size();
                switch (rng() % 3) {
                case 0:
                    bytes[at] = static_cast<char>(rng() % 256);
                    break;
                case 1:
                    bytes.erase(at, rng() % 40);
                    break;
                default:
                    bytes.insert(at, std::string(rng() % 30, static_cast<char>(rng() % 256)));
                }
                if (bytes.empty()) bytes = "1";
            }
            Model m;
            readKind(s.kind, bytes, m);
            touchAll(m);
        }
    }
}

TEST(Fuzz, EveryReaderOnEveryOtherLayout) {
    const char* kinds[] = {"DI", "NE", "PR", "SA", "PS", "SA_ASC", "PS_ASC"};
    for (spoolgen::Layout layout :
         {spoolgen::Layout::DI, spoolgen::Layout::NE, spoolgen::Layout::PR, spoolgen::Layout::SA,
          spoolgen::Layout::PS, spoolgen::Layout::SA_ASC, spoolgen::Layout::PS_ASC}) {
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
    readSA_ASC("@AX 1\r\n@?47NOME@?999999999999RM\r\n", m);
    ASSERT_EQ(m.rowCount(), 4u);
    EXPECT_LT(m.rowText(2).size(), 400u);
}

} // namespace
} // namespace tuk::test
