// The model's storage: texts of every size come back intact, also in a copy, and nothing moves.

#include "spool/chunked_vector.h"
#include "spool/model.h"
#include "spool/text_store.h"

#include <gtest/gtest.h>

namespace tuk {
namespace {

TEST(TextStore, KeepsTextsOfEverySize) {
    TextStore store;
    std::vector<std::pair<TextStore::Ref, std::string>> kept;
    for (size_t n : {0ul, 1ul, 60000ul, 500000ul, 3ul, 2000000ul, 70000ul, 5ul}) {
        std::string text(n, static_cast<char>('a' + n % 26));
        kept.push_back({store.add(text), text});
    }
    std::string_view first = store.get(kept[1].first);
    TextStore copy = store;
    for (const auto& [ref, text] : kept) {
        EXPECT_EQ(store.get(ref), text);
        EXPECT_EQ(copy.get(ref), text);
    }
    EXPECT_EQ(first.data(), store.get(kept[1].first).data());
    TextStore::Ref inCopy = copy.add("after the copy"); // the copy writes into its own blocks
    TextStore moved = std::move(store);
    TextStore::Ref inMoved = moved.add("after the move");
    EXPECT_EQ(copy.get(inCopy), "after the copy");
    EXPECT_EQ(moved.get(inMoved), "after the move");
    EXPECT_EQ(moved.get(kept[2].first), kept[2].second);
}

TEST(ChunkedVector, IndexesAcrossDoublingAndLargestChunks) {
    using Ints = ChunkedVector<int, 4, 6, 1000>; // chunks of 4, 4, 8 ... 128, then 250 each
    Ints v;
    for (int i = 0; i < 10000; ++i)
        v.push_back(i);
    EXPECT_EQ(v.capacityBytes(), 256 * sizeof(int) + 39 * 1000); // 9744 items past the doubling: 39 blocks
    Ints copy = v;
    for (int i = 10000; i < 10100; ++i) { // appending goes on where each copy ended
        v.push_back(i);
        copy.push_back(i);
    }
    Ints moved = std::move(v);
    moved.push_back(10100);
    v.push_back(-1); // a moved-from vector starts again empty
    for (int i = 0; i < 10100; ++i) {
        ASSERT_EQ(moved[i], i);
        ASSERT_EQ(copy[i], i);
    }
    EXPECT_EQ(moved.size(), 10101u);
    EXPECT_EQ(moved.back(), 10100);
    EXPECT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0], -1);
}

TEST(Model, RowIdsAndEdits) {
    Model m;
    m.setDocumentDigits(6);
    m.addRow(RowCode::DocNumber, diffideStartMarker('1'), 12);
    m.addRow(RowCode::des, "ROSSI");
    std::string_view before = m.rowText(1);
    m.setRowText(1, "BIANCHI");
    EXPECT_EQ(m.rowId(0), "000012");
    EXPECT_EQ(m.rowId(1), "  des");
    EXPECT_EQ(m.rowText(1), "BIANCHI");
    EXPECT_EQ(before, "ROSSI"); // views handed out stay valid
    EXPECT_TRUE(m.rowTicked(1));
}

} // namespace
} // namespace tuk
