// Bitmap lists: order of items through insert, remove, delete, copy and move,
// ownership (what is freed and what is handed back), and bad handles.
#include <yx/yxkernel.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 4 x 2 8-bit bitmap whose first pixel holds the tag.
struct_YORL_Bitmap Tagged(int tag) {
    // The caller owns the returned record and must free it or hand it to a list. EXPECT is used
    // because ASSERT cannot return from a function with a result. Tags should stay within 0 to
    // 255, since the cast keeps only the low byte.
    struct_YORL_Bitmap b;
    EXPECT_EQ(Y_CreateBitmap(&b, ALLOC_MAPPED, 4, 2, 8, 0, nullptr, BOTTOM_LEFT, nullptr, 0), YX_OK);
    const uint8_t row[4] = {static_cast<uint8_t>(tag), 0, 0, 0};
    Y_PutBitmapRow(&b, row, 0, 4);
    return b;
}

// Reads back what Tagged stored. Both use stored row 0, so the bitmap's bottom-up view does not
// matter, and the zeroed buffer gives 0 if nothing is read.
int TagOf(struct_YORL_Bitmap *b) {
    uint8_t row[4] = {};
    Y_GetBitmapRow(b, row, 0, 4);
    return row[0];
}

std::vector<int> Tags(HBITMAPLIST h) {
    uint32_t n = 0;
    EXPECT_EQ(Y_GetBitmapListCount(h, &n), YX_OK);
    std::vector<int> tags;
    for (uint32_t i = 0; i < n; ++i) {
        // The fetched record refers to the same pixels as the list's item, so it is not freed
        // here; freeing it would take the pixels away from the list.
        struct_YORL_Bitmap b;
        EXPECT_EQ(Y_GetBitmapListItem(h, i, &b), YX_OK);
        tags.push_back(TagOf(&b));
    }
    return tags;
}

// Builds a list whose item i carries the i-th tag. The bitmaps belong to the list after insertion,
// so destroying the list also releases them.
HBITMAPLIST ListOf(std::initializer_list<int> tags) {
    HBITMAPLIST h = nullptr;
    EXPECT_EQ(Y_CreateBitmapList(&h), YX_OK);
    for (int t : tags) {
        struct_YORL_Bitmap b = Tagged(t);
        // The largest index lies beyond the count, which means append.
        EXPECT_EQ(Y_InsertBitmapListItem(h, 0xFFFFFFFFu, &b), YX_OK);
    }
    return h;
}

// Count of live mapped views, where each Tagged bitmap adds one. Tests compare it with a value
// taken at their start, so views held elsewhere do not disturb the result.
int LiveViews() {
    YxLiveCounts c;
    YxTestLiveCounts(&c);
    return c.nViews;
}

TEST(BitmapList, InsertOrderAndAppend) {
    HBITMAPLIST h = nullptr;
    ASSERT_EQ(Y_CreateBitmapList(&h), YX_OK);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Tags(h), std::vector<int>{});
    struct_YORL_Bitmap b = Tagged(1);
    ASSERT_EQ(Y_InsertBitmapListItem(h, 0xFFFFFFFFu, &b), YX_OK);
    EXPECT_EQ(Tags(h), std::vector<int>{1});
    // The same local record can be refilled at once, because the list holds its own copy of the
    // record that was inserted.
    b = Tagged(2);
    ASSERT_EQ(Y_InsertBitmapListItem(h, 5, &b), YX_OK); // beyond the count: appended
    b = Tagged(3);
    // Inserting at 0 shifts the rest up: 1, 2 becomes 3, 1, 2.
    ASSERT_EQ(Y_InsertBitmapListItem(h, 0, &b), YX_OK);
    EXPECT_EQ(Tags(h), (std::vector<int>{3, 1, 2}));
    b = Tagged(4);
    // The new item goes in front of the one at the given index: in 3, 1, 2 index 2 holds tag 2, so
    // 4 lands between 1 and 2.
    ASSERT_EQ(Y_InsertBitmapListItem(h, 2, &b), YX_OK);
    EXPECT_EQ(Tags(h), (std::vector<int>{3, 1, 4, 2}));
    // A null record inserts zeros.
    ASSERT_EQ(Y_InsertBitmapListItem(h, 0, nullptr), YX_OK);
    struct_YORL_Bitmap z;
    ASSERT_EQ(Y_GetBitmapListItem(h, 0, &z), YX_OK);
    EXPECT_EQ(z.uFlags, 0u);
    EXPECT_EQ(z.nWidth, 0);
    // A null output is accepted and the record is simply dropped. Here it is the zero record, so
    // no bitmap is lost.
    ASSERT_EQ(Y_RemoveBitmapListItem(h, 0, nullptr), YX_OK);
    EXPECT_EQ(Y_DestroyBitmapList(h), YX_OK);
}

TEST(BitmapList, RemoveHandsTheBitmapBack) {
    HBITMAPLIST h = ListOf({7});
    struct_YORL_Bitmap out;
    ASSERT_EQ(Y_RemoveBitmapListItem(h, 0, &out), YX_OK);
    // Starts at a value other than the expected 0, so the check proves that the count was written.
    uint32_t n = 9;
    ASSERT_EQ(Y_GetBitmapListCount(h, &n), YX_OK);
    EXPECT_EQ(n, 0u);
    struct_YORL_Bitmap b;
    EXPECT_EQ(Y_GetBitmapListItem(h, 0, &b), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_RemoveBitmapListItem(h, 0, &b), YX_ERR_PARAMETER); // empty list
    EXPECT_EQ(TagOf(&out), 7); // the caller owns it now and it is intact
    Y_FreeBitmap(&out);
    EXPECT_EQ(Y_DestroyBitmapList(h), YX_OK);
}

TEST(BitmapList, SetOverwritesWithoutFreeing) {
    HBITMAPLIST h = ListOf({1, 2});
    // Fetched before the overwrite, as this record is afterwards the one way left to reach and
    // free the bitmap with tag 2.
    struct_YORL_Bitmap old;
    ASSERT_EQ(Y_GetBitmapListItem(h, 1, &old), YX_OK);
    struct_YORL_Bitmap b = Tagged(9);
    ASSERT_EQ(Y_SetBitmapListItem(h, 1, &b), YX_OK);
    EXPECT_EQ(Tags(h), (std::vector<int>{1, 9}));
    EXPECT_EQ(TagOf(&old), 2); // not freed by the list
    Y_FreeBitmap(&old);
    // Set needs an existing item: index 2 with two items is refused, where an insert would append.
    // The record b already belongs to the list through slot 1, so it is not freed here.
    EXPECT_EQ(Y_SetBitmapListItem(h, 2, &b), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_DestroyBitmapList(h), YX_OK);
}

TEST(BitmapList, DeleteFreesTheSelectedItems) {
    const int before = LiveViews();
    HBITMAPLIST h = ListOf({0, 1, 2, 3, 4});
    EXPECT_EQ(LiveViews(), before + 5);
    // A count that runs past the end is cut short: from index 3 of five items only 3 and 4 go,
    // though 10 were asked for.
    ASSERT_EQ(Y_DeleteBitmapListItems(h, 3, 10), YX_OK);
    EXPECT_EQ(Tags(h), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(LiveViews(), before + 3);
    // A count of zero is an error, not an empty success. So is a start equal to the item count, as
    // in the next call with three items left.
    EXPECT_EQ(Y_DeleteBitmapListItems(h, 0, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_DeleteBitmapListItems(h, 3, 1), YX_ERR_PARAMETER);
    ASSERT_EQ(Y_DeleteBitmapListItems(h, 0, 1), YX_OK);
    EXPECT_EQ(Tags(h), (std::vector<int>{1, 2}));
    EXPECT_EQ(Y_DestroyBitmapList(h), YX_OK);
    // Destroying the list frees the two items still in it, which brings the count back to its
    // start.
    EXPECT_EQ(LiveViews(), before);
}

TEST(BitmapList, CopiesAreIndependent) {
    HBITMAPLIST h = ListOf({0, 1, 2, 3});
    HBITMAPLIST copy = nullptr;
    // The arguments are start and count, not start and end: 1, 2 takes the items at 1 and 2.
    ASSERT_EQ(Y_CopyBitmapListItems(&copy, h, 1, 2), YX_OK);
    EXPECT_EQ(Tags(copy), (std::vector<int>{1, 2}));
    HBITMAPLIST tail = nullptr;
    // The count is cut to what is there: from index 2 of four items, 100 gives two.
    ASSERT_EQ(Y_CopyBitmapListItems(&tail, h, 2, 100), YX_OK);
    EXPECT_EQ(Tags(tail), (std::vector<int>{2, 3}));
    // Freeing the copies leaves the source whole.
    EXPECT_EQ(Y_DestroyBitmapList(copy), YX_OK);
    EXPECT_EQ(Y_DestroyBitmapList(tail), YX_OK);
    EXPECT_EQ(Tags(h), (std::vector<int>{0, 1, 2, 3}));
    HBITMAPLIST none = nullptr;
    // The start is checked against the item count even for a single item. The refused calls must
    // also leave the output handle null, as checked below.
    EXPECT_EQ(Y_CopyBitmapListItems(&none, h, 4, 1), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_CopyBitmapListItems(&none, h, 0, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_CopyBitmapListItems(nullptr, h, 0, 1), YX_ERR_PARAMETER);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(Y_DestroyBitmapList(h), YX_OK);
}

TEST(BitmapList, MoveClosesTheGap) {
    const int before = LiveViews();
    HBITMAPLIST h = ListOf({0, 1, 2, 3, 4});
    HBITMAPLIST moved = nullptr;
    // Items 1 and 2 leave the source and 3 and 4 close up behind them, so index 1 of the source
    // now holds tag 3.
    ASSERT_EQ(Y_MoveBitmapListItems(&moved, h, 1, 2), YX_OK);
    EXPECT_EQ(Tags(h), (std::vector<int>{0, 3, 4}));
    EXPECT_EQ(Tags(moved), (std::vector<int>{1, 2}));
    EXPECT_EQ(LiveViews(), before + 5); // moved, not copied
    HBITMAPLIST rest = nullptr;
    // Taking the whole content leaves an empty list that is still valid and still has to be
    // destroyed.
    ASSERT_EQ(Y_MoveBitmapListItems(&rest, h, 0, 3), YX_OK);
    EXPECT_EQ(Tags(h), std::vector<int>{});
    EXPECT_EQ(Tags(rest), (std::vector<int>{0, 3, 4}));
    // The refused move must not replace the output handle: rest is destroyed below as a valid
    // list, and the view count must return to its start.
    EXPECT_EQ(Y_MoveBitmapListItems(&rest, h, 0, 1), YX_ERR_PARAMETER); // empty source
    EXPECT_EQ(Y_DestroyBitmapList(h), YX_OK);
    EXPECT_EQ(Y_DestroyBitmapList(moved), YX_OK);
    EXPECT_EQ(Y_DestroyBitmapList(rest), YX_OK);
    EXPECT_EQ(LiveViews(), before);
}

TEST(BitmapList, BadHandlesAndOutputs) {
    EXPECT_EQ(Y_CreateBitmapList(nullptr), YX_ERR_PARAMETER);
    uint32_t n = 0;
    struct_YORL_Bitmap b;
    EXPECT_EQ(Y_GetBitmapListCount(nullptr, &n), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_DestroyBitmapList(nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_InsertBitmapListItem(nullptr, 0, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_GetBitmapListItem(nullptr, 0, &b), YX_ERR_PARAMETER);
    // One item, so index 1 is the first one out of range.
    HBITMAPLIST h = ListOf({1});
    EXPECT_EQ(Y_GetBitmapListCount(h, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_GetBitmapListItem(h, 0, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_GetBitmapListItem(h, 1, &b), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_DestroyBitmapList(h), YX_OK);
    // A destroyed list's handle no longer gives a list.
    EXPECT_EQ(Y_GetBitmapListCount(h, &n), YX_ERR_PARAMETER);
    // Destroying twice is reported as a bad handle.
    EXPECT_EQ(Y_DestroyBitmapList(h), YX_ERR_PARAMETER);
    // A forged handle value gives none either.
    EXPECT_EQ(Y_GetBitmapListCount(reinterpret_cast<HBITMAPLIST>(static_cast<intptr_t>(0x1234567)), &n),
              YX_ERR_PARAMETER);
}

} // namespace
