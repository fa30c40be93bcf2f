// YDictionary: order, duplicates, growth by 50 and the bounds of GetItem.
#include <yx/yxclasslib.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The object's own address range gives distinct, recognisable items.
class Dictionary : public ::testing::Test {
protected:
    char items[200];
    YDictionary d;
};

TEST_F(Dictionary, DuplicatesAreKeptAndRemovedOneAtATime) {
    d.AddItem(&items[0]);
    d.AddItem(&items[0]);
    d.RemoveItem(&items[0]);
    EXPECT_EQ(d.IsItem(&items[0]), 1);
    EXPECT_EQ(d.GetCount(), 1);
    d.RemoveItem(&items[0]);
    EXPECT_EQ(d.IsItem(&items[0]), 0);
    d.RemoveItem(&items[0]); // absent: nothing
    EXPECT_EQ(d.GetCount(), 0);
    EXPECT_EQ(d.IsItem(nullptr), 0);
}

TEST_F(Dictionary, GrowsBeyondFiftyKeepingEveryItemInOrder) {
    for (int i = 0; i < 120; ++i) d.AddItem(&items[i]);
    ASSERT_EQ(d.GetCount(), 120);
    for (int i = 0; i < 120; ++i) EXPECT_EQ(d.GetItem(i), &items[i]) << i;
    // removing from the middle keeps the order of the rest
    d.RemoveItem(&items[50]);
    EXPECT_EQ(d.GetItem(49), &items[49]);
    EXPECT_EQ(d.GetItem(50), &items[51]);
    EXPECT_EQ(d.GetCount(), 119);
}

TEST_F(Dictionary, GetItemOutsideTheItems) {
    d.AddItem(&items[3]);
    EXPECT_EQ(d.GetItem(0), &items[3]);
    EXPECT_EQ(d.GetItem(1), nullptr); // the count as index
    EXPECT_EQ(d.GetItem(-1), nullptr);
}

} // namespace
