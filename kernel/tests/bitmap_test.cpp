// The bitmap record: set-up, allocation in each memory kind, size refusals,
// locking, release of every storage form, and the record's 156-byte image.
#include <yx/yxkernel.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Lifts the test limit on section sizes again when the test ends.
struct SectionLimit {
    explicit SectionLimit(uint64_t n) { YxTestSetSectionLimit(n); }
    // As a destructor this also runs when a failed ASSERT leaves the test early, so the limit does
    // not reach the tests after it. A value of 0 means no limit.
    ~SectionLimit() { YxTestSetSectionLimit(0); }
};

// A snapshot of the platform's live objects. Tests take one before and one after their work, and a
// difference means something was leaked or released too often.
YxLiveCounts Live() {
    YxLiveCounts c;
    YxTestLiveCounts(&c);
    return c;
}

// EXPECT, not ASSERT, so one run reports every kind of object whose count differs.
void ExpectSameLive(const YxLiveCounts &a, const YxLiveCounts &b) {
    EXPECT_EQ(a.nHandles, b.nHandles);
    EXPECT_EQ(a.nGlobalBlocks, b.nGlobalBlocks);
    EXPECT_EQ(a.nViews, b.nViews);
    EXPECT_EQ(a.nGdiObjects, b.nGdiObjects);
}

// Compares raw bytes, padding between fields included. It therefore holds only for a record that
// was cleared as a whole, not one that had its fields set to 0 one by one.
bool AllZero(const struct_YORL_Bitmap &b) {
    static const struct_YORL_Bitmap zero = {};
    return std::memcmp(&b, &zero, sizeof b) == 0;
}

// The tile table as the kernel keeps it: count, rows per tile, then per tile
// its section handle and view address.
struct Tile {
    // Must match the kernel's own table entry in order and size, since the test reads the table
    // through this type.
    HANDLE hSection;
    uint8_t *pView;
};
// Valid for a tiled bitmap only: in the other forms pData points to something else or is null.
uint32_t TileCount(const struct_YORL_Bitmap &b) { return static_cast<const uint32_t *>(b.pData)[0]; }
uint32_t RowsPerTile(const struct_YORL_Bitmap &b) { return static_cast<const uint32_t *>(b.pData)[1]; }
// The entries start at byte 8, behind the two 32-bit counts.
const Tile *Tiles(const struct_YORL_Bitmap &b) {
    return reinterpret_cast<const Tile *>(static_cast<const uint8_t *>(b.pData) + 8);
}

// ---- Y_InitBitmap -------------------------------------------------------------

struct InitCase {
    // Input of one set-up and the values expected from it. For a refused depth only nResult is
    // used.
    int nWidth, nHeight, nBits;
    int nResult;
    int nBytesPerLine;
    int nColors;
    int nOrder;
};

class InitBitmap : public ::testing::TestWithParam<InitCase> {};

TEST_P(InitBitmap, FillsSizesAndDefaults) {
    const InitCase &c = GetParam();
    struct_YORL_Bitmap b;
    // Filled with a pattern first, so a field that set-up forgets keeps 0xA5 bytes and fails its
    // check.
    std::memset(&b, 0xA5, sizeof b);
    ASSERT_EQ(Y_InitBitmap(&b, c.nWidth, c.nHeight, c.nBits), c.nResult);
    if (c.nResult != YX_OK) {
        EXPECT_TRUE(AllZero(b)) << "a refused depth leaves the record zeroed";
        return;
    }
    EXPECT_EQ(b.nWidth, c.nWidth);
    EXPECT_EQ(b.nHeight, c.nHeight);
    EXPECT_EQ(b.nBitsPerPixel, c.nBits);
    EXPECT_EQ(b.nBytesPerLine, c.nBytesPerLine);
    EXPECT_EQ(b.uDataSize, static_cast<uint32_t>(c.nBytesPerLine * c.nHeight));
    EXPECT_EQ(b.nColors, c.nColors);
    EXPECT_EQ(b.nOrder, c.nOrder);
    EXPECT_EQ(b.nViewPerspective, BOTTOM_LEFT);
    EXPECT_EQ(b.nDitheringMethod, 7);
    EXPECT_EQ(b.nXResolution, 150);
    EXPECT_EQ(b.nYResolution, 150);
    EXPECT_EQ(b.nLowBit, 0);
    EXPECT_EQ(b.nDataLowBit, 0);
    // The high bit follows the depth: 12 bits give 11. The stored data's range starts out the same
    // as the shown one.
    EXPECT_EQ(b.nHighBit, c.nBits - 1);
    EXPECT_EQ(b.nDataHighBit, c.nBits - 1);
    EXPECT_EQ(b.nPaintGamma, 100);
    EXPECT_EQ(b.uFlags, 0u);
    EXPECT_EQ(b.pData, nullptr);
    EXPECT_EQ(b.hData, nullptr);
    EXPECT_EQ(b.pPaintLUT, nullptr);
    EXPECT_EQ(b.nCachedRow, 0);
    EXPECT_EQ(b.nCachedRowOffset, 0);
    EXPECT_EQ(b.nReserved2, 0);
}

// Rows are rounded up to whole groups of 4 bytes: 33 pixels of 1 bit are 33 bits, so 8 bytes, and
// 3 pixels of 48 bits are 18 bytes, so 20. Depths up to 8 bits have 2 to the power of the depth
// colours, deeper ones 0. A zero width passes here, because only allocation checks sizes.
INSTANTIATE_TEST_SUITE_P(
    Depths, InitBitmap,
    ::testing::Values(InitCase{33, 2, 1, YX_OK, 8, 2, ORDER_RGB},     //
                      InitCase{7, 3, 4, YX_OK, 4, 16, ORDER_RGB},     //
                      InitCase{11, 1, 3, YX_OK, 8, 8, ORDER_RGB},     //
                      InitCase{10, 4, 8, YX_OK, 12, 256, ORDER_RGB},  //
                      InitCase{3, 2, 12, YX_OK, 8, 0, ORDER_GRAY},    //
                      InitCase{3, 2, 16, YX_OK, 8, 0, ORDER_BGR},     //
                      InitCase{1, 5, 24, YX_OK, 4, 0, ORDER_BGR},     //
                      InitCase{5, 1, 32, YX_OK, 20, 0, ORDER_BGR},    //
                      InitCase{3, 1, 48, YX_OK, 20, 0, ORDER_BGR},    //
                      InitCase{3, 1, 64, YX_OK, 24, 0, ORDER_BGR},    //
                      InitCase{0, 10, 8, YX_OK, 0, 256, ORDER_RGB},   //
                      InitCase{10, 10, 0, YX_ERR_BPP, 0, 0, 0},       //
                      InitCase{10, 10, 9, YX_ERR_BPP, 0, 0, 0},       //
                      InitCase{10, 10, 10, YX_ERR_BPP, 0, 0, 0},      //
                      InitCase{10, 10, 11, YX_ERR_BPP, 0, 0, 0},      //
                      InitCase{10, 10, 13, YX_ERR_BPP, 0, 0, 0},      //
                      InitCase{10, 10, -8, YX_ERR_BPP, 0, 0, 0}));

// Depth 0 is accepted only together with a zero width and height. With a 10x10 size the same depth
// is refused in the table above.
TEST(InitBitmapTest, AllZeroMakesAnEmptyRecord) {
    struct_YORL_Bitmap b;
    std::memset(&b, 0x5A, sizeof b);
    EXPECT_EQ(Y_InitBitmap(&b, 0, 0, 0), YX_OK);
    EXPECT_TRUE(AllZero(b));
    EXPECT_EQ(Y_InitBitmap(nullptr, 1, 1, 1), YX_ERR_BITMAP);
}

// The defaults outlast this test, so it puts them back at the end. The other tests expect a
// resolution of 150 and dithering method 7.
TEST(InitBitmapTest, ThreadDefaultsReachNewRecords) {
    const int nOldX = Y_SetDefaultXResolution(0);
    const int nOldY = Y_SetDefaultYResolution(300);
    ASSERT_EQ(Y_DefaultDithering(8), YX_OK);
    struct_YORL_Bitmap b;
    Y_InitBitmap(&b, 1, 1, 1);
    EXPECT_EQ(b.nXResolution, 150) << "a default of 0 gives 150";
    EXPECT_EQ(b.nYResolution, 300);
    EXPECT_EQ(b.nDitheringMethod, 8);
    Y_SetDefaultXResolution(nOldX);
    Y_SetDefaultYResolution(nOldY);
    Y_DefaultDithering(7);
}

// ---- Y_AllocateBitmap: kinds -----------------------------------------------------

enum class Form { kOneBlock, kTiles, kCaller, kCompressed, kRefused };

struct KindCase {
    // The depth matters as well as the kind, because only 1-bit images get compressed storage in
    // these cases.
    int nBits;
    int nKind;
    Form form;
};

class AllocateKind : public ::testing::TestWithParam<KindCase> {};

// Follows one record through allocation and release. Each case checks which flags and pointers its
// form sets, then all of them go through the same release, which must clear the storage flags and
// bring the live counts back.
TEST_P(AllocateKind, GivesTheStorageForm) {
    const KindCase &c = GetParam();
    const YxLiveCounts before = Live();
    struct_YORL_Bitmap b;
    ASSERT_EQ(Y_InitBitmap(&b, 40, 30, c.nBits), YX_OK);
    const int nResult = Y_AllocateBitmap(&b, c.nKind);
    // Every flag that describes storage. Comparing against the whole mask also catches a flag that
    // should not be there, while flags outside it are left alone.
    const uint32_t uStorage = BITMAP_ALLOCATED | BITMAP_INMEMORY | BITMAP_INFILE | BITMAP_LOCKED |
                              BITMAP_COMPRESSED | BITMAP_CALLERMEMORY | BITMAP_GLOBALMEMORY | BITMAP_TILED;
    switch (c.form) {
    case Form::kRefused:
        EXPECT_EQ(nResult, YX_ERR_PARAMETER);
        EXPECT_EQ(b.uFlags & uStorage, 0u);
        EXPECT_EQ(b.pPaintLUT, nullptr);
        break;
    case Form::kOneBlock:
        ASSERT_EQ(nResult, YX_OK);
        EXPECT_EQ(b.uFlags & uStorage, BITMAP_ALLOCATED | BITMAP_INMEMORY);
        EXPECT_NE(b.hData, nullptr);
        // The data starts on a 32-byte boundary. nDataOffset is how far that start was moved into
        // the block, hence 0 to 31.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.pData) % 32, 0u);
        EXPECT_GE(b.nDataOffset, 0);
        EXPECT_LT(b.nDataOffset, 32);
        break;
    case Form::kTiles:
        ASSERT_EQ(nResult, YX_OK);
        EXPECT_EQ(b.uFlags & uStorage, BITMAP_ALLOCATED | BITMAP_INMEMORY | BITMAP_TILED);
        EXPECT_EQ(b.hData, nullptr);
        EXPECT_EQ(TileCount(b), 1u) << "a small image fits one 64 MiB tile";
        // Whole rows only: 40 pixels of 24 bits make 120-byte rows, and 67108864 / 120 gives
        // 559240 rows per tile.
        EXPECT_EQ(RowsPerTile(b), (64u << 20) / static_cast<uint32_t>(b.nBytesPerLine));
        break;
    case Form::kCaller:
        ASSERT_EQ(nResult, YX_OK);
        EXPECT_EQ(b.uFlags & uStorage, BITMAP_ALLOCATED | BITMAP_INMEMORY | BITMAP_CALLERMEMORY);
        // Only the form is settled here. The pointer arrives later, through
        // Y_SetBitmapDataPointer.
        EXPECT_EQ(b.pData, nullptr);
        EXPECT_EQ(b.hData, nullptr);
        break;
    case Form::kCompressed:
        ASSERT_EQ(nResult, YX_OK);
        EXPECT_EQ(b.uFlags & uStorage, BITMAP_ALLOCATED | BITMAP_INMEMORY | BITMAP_COMPRESSED);
        EXPECT_NE(b.pData, nullptr);
        EXPECT_EQ(b.hData, nullptr);
        break;
    }
    if (nResult == YX_OK) {
        // The paint table is made for every form, even for caller memory that has no data yet.
        ASSERT_NE(b.pPaintLUT, nullptr);
        for (int i = 0; i < 256; ++i) ASSERT_EQ(b.pPaintLUT[i], i) << "identity paint table";
    }
    EXPECT_EQ(Y_FreeBitmap(&b), YX_OK);
    EXPECT_EQ(b.uFlags & uStorage, 0u);
    EXPECT_EQ(b.pPaintLUT, nullptr);
    EXPECT_EQ(b.nWidth, 40) << "geometry survives release";
    ExpectSameLive(before, Live());
}

// A compressed request on a deeper image falls back to the kind named beside it: 8 bits with
// ALLOC_MAPPED gives one block, 4 bits with ALLOC_CALLERMEMORY gives caller memory. Without a
// second kind it is refused. On a 1-bit image compression wins over tiles.
INSTANTIATE_TEST_SUITE_P(
    Kinds, AllocateKind,
    ::testing::Values(KindCase{8, ALLOC_MAPPED, Form::kOneBlock}, KindCase{8, ALLOC_NOTILES, Form::kOneBlock},
                      KindCase{8, 128, Form::kOneBlock}, KindCase{8, 256, Form::kOneBlock},
                      KindCase{24, ALLOC_TILESONLY, Form::kTiles}, KindCase{8, ALLOC_CALLERMEMORY, Form::kCaller},
                      KindCase{1, ALLOC_COMPRESSED, Form::kCompressed},
                      KindCase{1, ALLOC_COMPRESSED | ALLOC_TILESONLY, Form::kCompressed},
                      KindCase{8, ALLOC_COMPRESSED | ALLOC_MAPPED, Form::kOneBlock},
                      KindCase{4, ALLOC_COMPRESSED | ALLOC_CALLERMEMORY, Form::kCaller},
                      KindCase{8, ALLOC_COMPRESSED, Form::kRefused}, KindCase{8, 0, Form::kRefused},
                      KindCase{8, 3, Form::kRefused}, KindCase{8, 12, Form::kRefused},
                      KindCase{8, 16, Form::kRefused}, KindCase{8, -1, Form::kRefused}));

TEST(AllocateBitmapTest, FreshDataIsZero) {
    for (int nKind : {ALLOC_NOTILES, ALLOC_TILESONLY}) {
        struct_YORL_Bitmap b;
        Y_InitBitmap(&b, 123, 45, 24);
        ASSERT_EQ(Y_AllocateBitmap(&b, nKind), YX_OK);
        // The image is 372 * 45 = 16740 bytes, so in the tiled form the first tile holds all of it
        // and one comparison covers both forms.
        const uint8_t *p = (b.uFlags & BITMAP_TILED) ? Tiles(b)[0].pView : static_cast<uint8_t *>(b.pData);
        std::vector<uint8_t> zero(b.uDataSize, 0);
        EXPECT_EQ(std::memcmp(p, zero.data(), zero.size()), 0);
        Y_FreeBitmap(&b);
    }
}

TEST(AllocateBitmapTest, CompressedKindClearsAStaleCompressedFlag) {
    struct_YORL_Bitmap b;
    Y_InitBitmap(&b, 16, 4, 8);
    // Set by hand, as if left from earlier use. If allocation kept it, later calls would take
    // plain 8-bit rows for compressed ones.
    b.uFlags = BITMAP_COMPRESSED;
    ASSERT_EQ(Y_AllocateBitmap(&b, ALLOC_COMPRESSED | ALLOC_MAPPED), YX_OK);
    EXPECT_EQ(b.uFlags & BITMAP_COMPRESSED, 0u);
    Y_FreeBitmap(&b);
    b.uFlags = BITMAP_COMPRESSED;
    ASSERT_EQ(Y_AllocateBitmap(&b, ALLOC_MAPPED), YX_OK);
    EXPECT_EQ(b.uFlags & BITMAP_COMPRESSED, 0u);
    Y_FreeBitmap(&b);
}

// ---- Y_AllocateBitmap: sizes --------------------------------------------------------

struct SizeCase {
    // Names the case in failure messages, since the numbers alone do not tell which limit is
    // meant.
    const char *pszWhat;
    int nWidth, nHeight, nBits;
};

class RefusedSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(RefusedSize, IsRefusedWithoutAllocating) {
    const SizeCase &c = GetParam();
    const YxLiveCounts before = Live();
    struct_YORL_Bitmap b;
    ASSERT_EQ(Y_InitBitmap(&b, c.nWidth, c.nHeight, c.nBits), YX_OK) << "sizes are not checked at set-up";
    EXPECT_EQ(b.uDataSize, 0u) << "a size that does not fit is not stored wrapped";
    // The kinds all answer alike, caller memory included, although it allocates no image data: the
    // size is checked for each of them.
    for (int nKind : {ALLOC_MAPPED, ALLOC_TILESONLY, ALLOC_NOTILES, ALLOC_CALLERMEMORY}) {
        EXPECT_EQ(Y_AllocateBitmap(&b, nKind), YX_ERR_RANGE) << c.pszWhat << ", kind " << nKind;
        EXPECT_EQ(b.uFlags & BITMAP_ALLOCATED, 0u);
        EXPECT_EQ(b.pPaintLUT, nullptr);
    }
    ExpectSameLive(before, Live());
}

// 65536 * 65537 is 2^32 + 65536, so a product cut to 32 bits would ask for 64 KiB to hold a 4 GiB
// image. 0x40000000 pixels of 32 bits are 2^35 bits, which a 32-bit count would turn into 0.
INSTANTIATE_TEST_SUITE_P(
    Sizes, RefusedSize,
    ::testing::Values(SizeCase{"zero width", 0, 10, 8},                           //
                      SizeCase{"zero height", 10, 0, 8},                          //
                      SizeCase{"negative width", -1, 10, 8},                      //
                      SizeCase{"negative height", 10, -5, 24},                    //
                      SizeCase{"data wraps 32 bits to 65536", 65536, 65537, 8},   //
                      SizeCase{"data wraps 32 bits exactly to 0", 65536, 65536, 8}, //
                      SizeCase{"row above 2 GiB", 0x7FFFFFFF, 1, 64},             //
                      SizeCase{"row wraps 32-bit pixel bits", 0x40000000, 1, 32}, //
                      SizeCase{"data of 40 GB", 100000, 100000, 32}));

// A record changed after set-up gets its sizes from its geometry, so the block
// always holds every row.
TEST(AllocateBitmapTest, SizesComeFromTheGeometry) {
    struct_YORL_Bitmap b;
    Y_InitBitmap(&b, 10, 10, 8);
    // uDataSize still says 120 from the set-up. Allocation has to work it out again as 12 * 1000,
    // or row 999 would lie outside the block.
    b.nHeight = 1000;
    ASSERT_EQ(Y_AllocateBitmap(&b, ALLOC_MAPPED), YX_OK);
    EXPECT_EQ(b.nBytesPerLine, 12);
    EXPECT_EQ(b.uDataSize, 12000u);
    std::vector<uint8_t> row(12, 0x77), back(12);
    EXPECT_EQ(Y_PutBitmapRow(&b, row.data(), 999, 12), 12);
    EXPECT_EQ(Y_GetBitmapRow(&b, back.data(), 999, 12), 12);
    EXPECT_EQ(row, back);
    Y_FreeBitmap(&b);

    Y_InitBitmap(&b, 10, 10, 8);
    b.nHeight = 0x7FFFFFFF;
    EXPECT_EQ(Y_AllocateBitmap(&b, ALLOC_MAPPED), YX_ERR_RANGE) << "geometry that outgrows the fields";
    // The height is still too large, so this also pins the order of the checks: a bad depth is
    // reported before a bad size.
    b.nBitsPerPixel = 9;
    EXPECT_EQ(Y_AllocateBitmap(&b, ALLOC_MAPPED), YX_ERR_BPP);
    EXPECT_EQ(Y_AllocateBitmap(nullptr, ALLOC_MAPPED), YX_ERR_BITMAP);
}

// Sizes that fit the fields but not the memory give -1 and leave nothing behind.
TEST(AllocateBitmapTest, NoMemoryGivesMinusOne) {
    SectionLimit limit(256 << 10);
    const YxLiveCounts before = Live();
    struct_YORL_Bitmap b;
    // 65536 * 65535 is 0xFFFF0000, the largest such size that still fits uDataSize. It passes the
    // range check, so the refusal has to come from the 256 KiB section limit.
    ASSERT_EQ(Y_InitBitmap(&b, 65536, 65535, 8), YX_OK);
    EXPECT_EQ(b.uDataSize, 0xFFFF0000u);
    for (int nKind : {ALLOC_MAPPED, ALLOC_TILESONLY, ALLOC_NOTILES}) {
        EXPECT_EQ(Y_AllocateBitmap(&b, nKind), YX_ERR_NO_MEMORY) << "kind " << nKind;
        EXPECT_EQ(b.uFlags, 0u);
        EXPECT_EQ(b.pData, nullptr);
        EXPECT_EQ(b.pPaintLUT, nullptr);
    }
    ExpectSameLive(before, Live());
}

// ---- tiles ------------------------------------------------------------------------------

TEST(AllocateBitmapTest, TilesAreTheFallBackOfOneBlock) {
    // 48-byte rows: one block (1135 bytes) and tiles of 10 rows (480) are
    // above the limit; halving reaches tiles of 5 rows (240 bytes).
    SectionLimit limit(300);
    // The one block is 48 * 23 = 1104 bytes of data and 31 more, so that its start can be moved to
    // a 32-byte boundary.
    const YxLiveCounts before = Live();
    struct_YORL_Bitmap b;
    Y_InitBitmap(&b, 48, 23, 8);
    // ALLOC_NOTILES must fail where ALLOC_MAPPED works: only the second may fall back to tiles.
    ASSERT_EQ(Y_AllocateBitmap(&b, ALLOC_NOTILES), YX_ERR_NO_MEMORY);
    ASSERT_EQ(Y_AllocateBitmap(&b, ALLOC_MAPPED), YX_OK);
    ASSERT_TRUE(b.uFlags & BITMAP_TILED);
    EXPECT_EQ(b.hData, nullptr);
    EXPECT_EQ(RowsPerTile(b), 5u);
    // 23 rows in tiles of 5 make four full tiles and one of 3 rows.
    ASSERT_EQ(TileCount(b), 5u);
    const YxLiveCounts during = Live();
    // Each tile has a view of its own, so the count of views rises by the number of tiles.
    EXPECT_EQ(during.nViews - before.nViews, 5);
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_NE(Tiles(b)[i].hSection, nullptr);
        EXPECT_NE(Tiles(b)[i].pView, nullptr);
    }
    // The last tile holds the 3 remaining rows: one byte past them is refused.
    std::vector<uint8_t> rows(3 * 48, 0xC3);
    // Row 20 is the first row of tile 4, as 20 / 5 = 4, so the bytes must turn up at the start of
    // that tile's view.
    EXPECT_EQ(Y_PutBitmapRow(&b, rows.data(), 20, 3 * 48), 3 * 48);
    EXPECT_EQ(std::memcmp(Tiles(b)[4].pView, rows.data(), rows.size()), 0);
    EXPECT_EQ(Y_PutBitmapRow(&b, rows.data(), 20, 3 * 48 + 1), YX_ERR_RANGE);
    Y_FreeBitmap(&b);
    EXPECT_EQ(b.pData, nullptr);
    ExpectSameLive(before, Live());
}

TEST(AllocateBitmapTest, TilesStopHalvingAtEightRows) {
    // Halving stops once eight rows no longer fit below the tile size: tiles
    // of 5 rows (240 bytes) are the smallest tried, and they are refused here.
    SectionLimit limit(4 * 48);
    // The limit is 192 bytes, exactly four rows. A tile of 4 rows would have fitted, so the
    // refusal shows that halving went no lower than 5 rows, 240 bytes.
    const YxLiveCounts before = Live();
    struct_YORL_Bitmap b;
    Y_InitBitmap(&b, 48, 23, 8);
    EXPECT_EQ(Y_AllocateBitmap(&b, ALLOC_TILESONLY), YX_ERR_NO_MEMORY);
    EXPECT_EQ(b.uFlags, 0u);
    ExpectSameLive(before, Live());
}

// ---- caller memory --------------------------------------------------------------------

TEST(CallerMemoryTest, BlockIsHandedOverAndNeverFreed) {
    // Takes a caller block through its whole life: allocate without data, attach, read, detach,
    // attach again and release. The vector owns the 36 bytes throughout, so a release that freed
    // them would hit memory the vector frees again.
    struct_YORL_Bitmap b;
    Y_InitBitmap(&b, 10, 3, 8);
    std::vector<uint8_t> block(b.uDataSize, 0x11);
    EXPECT_EQ(Y_SetBitmapDataPointer(&b, block.data(), b.uDataSize), YX_ERR_PARAMETER) << "not allocated";
    ASSERT_EQ(Y_AllocateBitmap(&b, ALLOC_CALLERMEMORY), YX_OK);
    EXPECT_EQ(b.pData, nullptr);
    std::vector<uint8_t> row(12);
    EXPECT_EQ(Y_GetBitmapRow(&b, row.data(), 0, 12), YX_ERR_NO_MEMORY) << "no block yet";
    // The length must equal uDataSize exactly. One byte less or more is refused, and the record
    // stays without data.
    EXPECT_EQ(Y_SetBitmapDataPointer(&b, block.data(), b.uDataSize - 1), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_SetBitmapDataPointer(&b, block.data(), b.uDataSize + 1), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_SetBitmapDataPointer(nullptr, block.data(), b.uDataSize), YX_ERR_PARAMETER);
    ASSERT_EQ(Y_SetBitmapDataPointer(&b, block.data(), b.uDataSize), YX_OK);
    EXPECT_EQ(b.pData, block.data());
    EXPECT_EQ(Y_GetBitmapRow(&b, row.data(), 2, 12), 12);
    EXPECT_EQ(row, std::vector<uint8_t>(12, 0x11));
    // When detaching, the length is not looked at: 12345 matches nothing and is still accepted.
    EXPECT_EQ(Y_SetBitmapDataPointer(&b, nullptr, 12345), YX_OK) << "null detaches";
    EXPECT_EQ(b.pData, nullptr);
    ASSERT_EQ(Y_SetBitmapDataPointer(&b, block.data(), b.uDataSize), YX_OK);
    Y_FreeBitmap(&b);
    EXPECT_EQ(b.uFlags & (BITMAP_ALLOCATED | BITMAP_INMEMORY | BITMAP_CALLERMEMORY), 0u);
    EXPECT_EQ(block, std::vector<uint8_t>(36, 0x11)) << "the caller's block is untouched";
}

TEST(CallerMemoryTest, OtherFormsRefuseADataPointer) {
    struct_YORL_Bitmap b;
    Y_InitBitmap(&b, 10, 3, 8);
    ASSERT_EQ(Y_AllocateBitmap(&b, ALLOC_MAPPED), YX_OK);
    std::vector<uint8_t> block(b.uDataSize);
    // Here pData leads to the bitmap's own section. Replacing it would lose that address while the
    // record still has to release the block.
    EXPECT_EQ(Y_SetBitmapDataPointer(&b, block.data(), b.uDataSize), YX_ERR_PARAMETER);
    Y_FreeBitmap(&b);
}

// ---- global memory and locking ----------------------------------------------------------

// A global-memory bitmap as the DIB exchange makes one: a header, then rows.
constexpr int kHeader = 40;
// Builds the record by hand, since Y_AllocateBitmap is not asked for this form here. GHND makes
// the block zeroed and movable, so it has no usable address until locked and pData stays null.
// With bCallersBlock set, release leaves the block to the caller.
HGLOBAL MakeGlobalBitmap(struct_YORL_Bitmap *pBitmap, bool bCallersBlock) {
    Y_InitBitmap(pBitmap, 10, 4, 8);
    HGLOBAL h = GlobalAlloc(GHND, kHeader + pBitmap->uDataSize);
    pBitmap->hData = h;
    pBitmap->nDataOffset = kHeader;
    pBitmap->uFlags = BITMAP_ALLOCATED | BITMAP_INMEMORY | BITMAP_GLOBALMEMORY |
                      (bCallersBlock ? BITMAP_CALLERMEMORY : 0u);
    return h;
}

// One block stays mapped for as long as it is allocated, so locking has nothing to do. The record
// is compared byte by byte to show that neither pair of calls leaves a trace in it.
TEST(LockBitmapTest, OneBlockIsNeverLocked) {
    struct_YORL_Bitmap b;
    Y_InitBitmap(&b, 10, 4, 8);
    ASSERT_EQ(Y_AllocateBitmap(&b, ALLOC_MAPPED), YX_OK);
    const struct_YORL_Bitmap copy = b;
    EXPECT_EQ(Y_LockBitmap(&b), 0);
    EXPECT_EQ(std::memcmp(&b, &copy, sizeof b), 0);
    Y_UnlockBitmap(&b, 0);
    Y_AccessBitmap(&b);
    Y_ReleaseBitmap(&b);
    EXPECT_EQ(std::memcmp(&b, &copy, sizeof b), 0);
    Y_FreeBitmap(&b);
    EXPECT_EQ(Y_LockBitmap(nullptr), 0);
}

TEST(LockBitmapTest, GlobalMemoryLocksNest) {
    const YxLiveCounts before = Live();
    struct_YORL_Bitmap b;
    HGLOBAL h = MakeGlobalBitmap(&b, false);
    ASSERT_NE(h, nullptr);
    std::vector<uint8_t> row(12, 0x42), back(12);
    EXPECT_EQ(Y_PutBitmapRow(&b, row.data(), 0, 12), YX_ERR_NO_MEMORY) << "unlocked data is out of reach";

    // The answer is the state before the call: 0 means this caller took the lock, 1 that it was
    // already held. It must be handed to Y_UnlockBitmap, which gives the lock back only for 0, so
    // inner calls do not unlock under an outer one.
    EXPECT_EQ(Y_LockBitmap(&b), 0);
    ASSERT_TRUE(b.uFlags & BITMAP_LOCKED);
    // Locked once more only to learn the address, and unlocked at once so that the count goes back
    // to the kernel's single lock.
    uint8_t *pBlock = static_cast<uint8_t *>(GlobalLock(h));
    GlobalUnlock(h);
    EXPECT_EQ(b.pData, pBlock + kHeader);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 1u);
    EXPECT_EQ(Y_LockBitmap(&b), 1) << "the inner lock sees the outer one";
    // The inner lock does not reach GlobalLock, so the count stays at 1 and a single unlock is
    // enough to free the block.
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 1u);
    EXPECT_EQ(Y_PutBitmapRow(&b, row.data(), 3, 12), 12);
    // Row 3 of 12-byte rows starts 36 bytes behind the header.
    EXPECT_EQ(std::memcmp(pBlock + kHeader + 36, row.data(), 12), 0);
    Y_UnlockBitmap(&b, 1);
    EXPECT_TRUE(b.uFlags & BITMAP_LOCKED) << "the outer caller still holds it";
    Y_UnlockBitmap(&b, 0);
    EXPECT_FALSE(b.uFlags & BITMAP_LOCKED);
    EXPECT_EQ(b.pData, nullptr);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);

    // This pair returns no earlier state, so two accesses are undone by one release. Code that may
    // run inside another lock needs the Lock and Unlock pair.
    Y_AccessBitmap(&b);
    EXPECT_TRUE(b.uFlags & BITMAP_LOCKED);
    EXPECT_EQ(Y_GetBitmapRow(&b, back.data(), 3, 12), 12);
    EXPECT_EQ(back, row);
    Y_AccessBitmap(&b);
    Y_ReleaseBitmap(&b);
    EXPECT_FALSE(b.uFlags & BITMAP_LOCKED) << "access and release do not nest";

    Y_LockBitmap(&b);
    Y_FreeBitmap(&b); // unlocks, then frees the block
    // The handle itself has become invalid, which proves the block was freed and not merely
    // unlocked.
    EXPECT_EQ(GlobalFlags(h), static_cast<UINT>(GMEM_INVALID_HANDLE));
    EXPECT_EQ(b.uFlags & (BITMAP_ALLOCATED | BITMAP_LOCKED | BITMAP_INMEMORY), 0u);
    ExpectSameLive(before, Live());
}

TEST(LockBitmapTest, CallersGlobalBlockSurvivesRelease) {
    struct_YORL_Bitmap b;
    HGLOBAL h = MakeGlobalBitmap(&b, true);
    Y_LockBitmap(&b);
    // Even null is refused here, although it detaches plain caller memory: pData comes from
    // locking hData, not from the caller.
    EXPECT_EQ(Y_SetBitmapDataPointer(&b, nullptr, 0), YX_ERR_PARAMETER) << "global memory is not handed over";
    Y_FreeBitmap(&b);
    EXPECT_EQ(GlobalFlags(h) & GMEM_INVALID_HANDLE, 0u) << "the block is still the caller's";
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u) << "and the kernel's lock is given back";
    GlobalFree(h);
}

// ---- release -----------------------------------------------------------------------------

struct Attached {
    // Copies of the two pointers, so a test can still reach the objects after the record has
    // cleared its own fields.
    HPALETTE hPalette;
    YorlRgn *pRgn;
};

// Makes a one-colour palette and a one-row region and hands both to the record. The region and its
// row table come from the kernel's allocator, because the kernel's release is what frees them. A
// test that has the record drop them unfreed must deal with them through the returned copies.
Attached Attach(struct_YORL_Bitmap *pBitmap) {
    LOGPALETTE pal = {0x300, 1, {{1, 2, 3, 0}}};
    Attached a{CreatePalette(&pal), static_cast<YorlRgn *>(Y_OsAllocInit(sizeof(YorlRgn), 1))};
    a.pRgn->pRows = static_cast<YorlRgnRow *>(Y_OsAllocInit(sizeof(YorlRgnRow), 1));
    a.pRgn->uRowTableSize = sizeof(YorlRgnRow);
    pBitmap->hPalette = a.hPalette;
    pBitmap->pRgn = a.pRgn;
    return a;
}

TEST(FreeBitmapTest, FreeImageKeepsOrFreesWhatIsAttached) {
    const YxLiveCounts before = Live();
    struct_YORL_Bitmap b;
    Y_InitBitmap(&b, 10, 4, 8);
    ASSERT_EQ(Y_AllocateBitmap(&b, ALLOC_MAPPED), YX_OK);
    const Attached a = Attach(&b);
    // Taken while the palette exists. The last check needs it to show that the GDI count really
    // fell, not merely that it matches the start.
    const YxLiveCounts attached = Live();
    // With 0 the record forgets the palette and region without freeing them, for callers that have
    // already handed them to another record. With 1 they are freed along with the image.
    EXPECT_EQ(Y_FreeImage(&b, 0), YX_OK);
    EXPECT_EQ(b.hPalette, nullptr);
    EXPECT_EQ(b.pRgn, nullptr);
    EXPECT_FALSE(b.uFlags & BITMAP_ALLOCATED);
    PALETTEENTRY e;
    EXPECT_EQ(GetPaletteEntries(a.hPalette, 0, 1, &e), 1u) << "the palette still lives";
    EXPECT_EQ(e.peGreen, 2);
    EXPECT_EQ(a.pRgn->uRowTableSize, sizeof(YorlRgnRow)) << "the region still lives";

    ASSERT_EQ(Y_AllocateBitmap(&b, ALLOC_MAPPED), YX_OK);
    // The same objects go back into the record, so the second call frees what the first one spared
    // and nothing is left over.
    b.hPalette = a.hPalette;
    b.pRgn = a.pRgn;
    EXPECT_EQ(Y_FreeImage(&b, 1), YX_OK);
    EXPECT_EQ(b.hPalette, nullptr);
    EXPECT_EQ(b.pRgn, nullptr);
    ExpectSameLive(before, Live());
    EXPECT_LT(Live().nGdiObjects, attached.nGdiObjects);
}

// Without BITMAP_ALLOCATED the call changes nothing, even when asked to free the attachments. It
// also accepts null with YX_OK, where Y_FreeBitmap answers YX_ERR_BITMAP.
TEST(FreeBitmapTest, FreeImageLeavesAnUnallocatedRecordAlone) {
    struct_YORL_Bitmap b;
    Y_InitBitmap(&b, 10, 4, 8);
    HPALETTE hPalette = Attach(&b).hPalette;
    const struct_YORL_Bitmap copy = b;
    EXPECT_EQ(Y_FreeImage(&b, 1), YX_OK);
    EXPECT_EQ(std::memcmp(&b, &copy, sizeof b), 0);
    EXPECT_EQ(Y_FreeImage(nullptr, 1), YX_OK);
    // Y_FreeBitmap releases palette and region even without data.
    Y_FreeBitmap(&b);
    EXPECT_EQ(b.hPalette, nullptr);
    EXPECT_EQ(b.pRgn, nullptr);
    PALETTEENTRY e;
    EXPECT_EQ(GetPaletteEntries(hPalette, 0, 1, &e), 0u);
}

TEST(FreeBitmapTest, RecordCanBeAllocatedAgain) {
    const YxLiveCounts before = Live();
    struct_YORL_Bitmap b;
    Y_InitBitmap(&b, 31, 7, 4);
    // Goes through different forms and back to the first, so a flag or pointer left behind by one
    // release would upset the next allocation. Rows of 31 pixels at 4 bits are 124 bits, hence 16
    // bytes.
    for (int nKind : {ALLOC_MAPPED, ALLOC_TILESONLY, ALLOC_CALLERMEMORY, ALLOC_MAPPED}) {
        ASSERT_EQ(Y_AllocateBitmap(&b, nKind), YX_OK);
        Y_FreeBitmap(&b);
        EXPECT_EQ(b.nWidth, 31);
        EXPECT_EQ(b.nBytesPerLine, 16);
    }
    ExpectSameLive(before, Live());
    EXPECT_EQ(Y_FreeBitmap(nullptr), YX_ERR_BITMAP);
}

TEST(FreeBitmapTest, FileStorageIsClosedAndDeleted) {
    const YxLiveCounts before = Live();
    struct_YORL_Bitmap b;
    Y_InitBitmap(&b, 10, 4, 8);
    // For file storage pData holds the file name and hData the file handle. The name is allocated
    // with Y_OsAlloc because the record takes it over, and this test does not free it.
    auto *pszName = static_cast<char *>(Y_OsAlloc(MAX_PATH));
    ASSERT_EQ(Y_OsGetTempName(pszName), 0);
    // Copied because the allocated name goes with the record, while the test still needs it to
    // look for the file after release.
    const std::string name = pszName;
    const YFILE hFile = Y_OsCreat(pszName, 0);
    ASSERT_NE(hFile, -1);
    b.hData = reinterpret_cast<HANDLE>(hFile);
    b.pData = pszName;
    b.uFlags = BITMAP_ALLOCATED | BITMAP_INFILE;
    std::vector<uint8_t> row(12, 9);
    // Row access works on file storage directly, with no lock and no image data in memory.
    EXPECT_EQ(Y_PutBitmapRow(&b, row.data(), 1, 12), 12);
    EXPECT_EQ(access(name.c_str(), F_OK), 0);
    Y_FreeBitmap(&b);
    EXPECT_NE(access(name.c_str(), F_OK), 0) << "the file is deleted";
    EXPECT_EQ(b.uFlags & (BITMAP_ALLOCATED | BITMAP_INFILE), 0u);
    EXPECT_EQ(b.pData, nullptr);
    ExpectSameLive(before, Live());
}

// A record read from an outside image owns nothing, whatever its flags say:
// release and row access must not reach for data that is not there.
TEST(FreeBitmapTest, RecordWithoutDataIsSafe) {
    // Each form is claimed by its flag alone while pData and hData stay null, so every call has to
    // test the pointers and not just believe the flags.
    for (uint32_t uForm : {0u, BITMAP_TILED, BITMAP_COMPRESSED, BITMAP_GLOBALMEMORY, BITMAP_LOCKED}) {
        struct_YORL_Bitmap b;
        Y_InitBitmap(&b, 10, 4, 1);
        b.uFlags = BITMAP_ALLOCATED | BITMAP_INMEMORY | uForm;
        uint8_t row[4];
        EXPECT_EQ(Y_GetBitmapRow(&b, row, 0, 4), YX_ERR_NO_MEMORY) << uForm;
        // The lock state is read from the flag itself, so a record that claims to be locked
        // answers 1.
        EXPECT_EQ(Y_LockBitmap(&b), (uForm & BITMAP_LOCKED) ? 1 : 0);
        EXPECT_EQ(Y_FreeBitmap(&b), YX_OK);
        EXPECT_EQ(b.uFlags & BITMAP_ALLOCATED, 0u);
    }
}

TEST(CopyBitmapHandleTest, CopiesTheWholeRecord) {
    struct_YORL_Bitmap a, b;
    Y_InitBitmap(&a, 10, 4, 8);
    ASSERT_EQ(Y_AllocateBitmap(&a, ALLOC_MAPPED), YX_OK);
    std::memset(&b, 0xEE, sizeof b);
    // Copies the struct as it is, pointers included. Both records then refer to the same section,
    // and freeing the second as well would release it twice. A null on either side does nothing.
    Y_CopyBitmapHandle(&b, &a);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    Y_CopyBitmapHandle(&b, nullptr);
    Y_CopyBitmapHandle(nullptr, &a);
    Y_FreeBitmap(&b); // exactly one of the two is freed
}

// ---- the record's 156-byte image --------------------------------------------------------

struct FieldCase {
    // One field of the image: its byte offset, a test value, and functions to write and read it.
    // Values travel as uint32_t, so signed fields are compared by their bits.
    unsigned nOffset;
    uint32_t uValue;
    void (*pfnSet)(struct_YORL_Bitmap &, uint32_t);
    uint32_t (*pfnGet)(const struct_YORL_Bitmap &);
};

// The lambdas capture nothing and so convert to the plain function pointers in FieldCase. The cast
// to the field's own type lets one macro serve signed and unsigned fields.
#define YX_FIELD(off, field, val)                                                                      \
    FieldCase {                                                                                        \
        off, val, [](struct_YORL_Bitmap &b, uint32_t v) { b.field = static_cast<decltype(b.field)>(v); }, \
            [](const struct_YORL_Bitmap &b) { return static_cast<uint32_t>(b.field); }                  \
    }

// Many values have four different bytes, so a wrong byte order or two swapped neighbours show up.
// Others are negative, such as 0xFFFFFF38 for -200 and 0xFFFF8000 for -32768, to check that the
// sign survives both ways.
const FieldCase kFields[] = {
    YX_FIELD(8, nWidth, 0x01020304u),           YX_FIELD(12, nHeight, 0x05060708u),
    YX_FIELD(16, nBitsPerPixel, 24),            YX_FIELD(20, nBytesPerLine, 0x0A0B0C0Du),
    YX_FIELD(24, nCachedRowOffset, 0x11121314u), YX_FIELD(28, nCachedRow, 0x15161718u),
    YX_FIELD(32, uFlags, 0x80004101u),          YX_FIELD(36, nColors, 256),
    YX_FIELD(44, nViewPerspective, 7),          YX_FIELD(48, nOrder, 2),
    YX_FIELD(52, uDataSize, 0xFEDCBA98u),       YX_FIELD(60, nDitheringMethod, 5),
    YX_FIELD(68, nXResolution, 300),            YX_FIELD(72, nYResolution, 0xFFFFFF38u),
    YX_FIELD(76, nLeft, 0x21222324u),           YX_FIELD(80, nTop, 0x25262728u),
    YX_FIELD(84, nDelay, 0x31323334u),          YX_FIELD(88, crBackground, 0x00336699u),
    YX_FIELD(92, crTransparency, 0x01000005u),  YX_FIELD(96, nDisposalMethod, 3),
    YX_FIELD(100, nLowBit, 4),                  YX_FIELD(104, nHighBit, 11),
    YX_FIELD(112, nLUTLength, 4096),            YX_FIELD(116, nDataOffset, 17),
    YX_FIELD(120, nMinVal, 0xFFFF8000u),        YX_FIELD(124, nMaxVal, 0x7FFF),
    YX_FIELD(128, nDataLowBit, 2),              YX_FIELD(132, nDataHighBit, 13),
    YX_FIELD(136, nPaintGamma, 250),            YX_FIELD(140, nPaintContrast, 0xFFFFFFF6u),
    YX_FIELD(144, nPaintIntensity, 12),         YX_FIELD(152, nReserved2, 0x41424344u),
};
#undef YX_FIELD

// The top byte is cast before the shift because uint8_t becomes a signed int, and a byte of 0x80
// or more moved up by 24 would not fit one.
uint32_t Le32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

TEST(RecordImageTest, EveryFieldAtItsOffset) {
    struct_YORL_Bitmap b;
    std::memset(&b, 0, sizeof b);
    for (const FieldCase &f : kFields) f.pfnSet(b, f.uValue);
    // Pointer and handle fields hold something that must not leave the process.
    int nDummy;
    // Any non-null address will do, as nothing here follows it. The image must hold 0 in these
    // places whatever the record holds.
    b.hData = &nDummy;
    b.pData = &nDummy;
    b.hPalette = reinterpret_cast<HPALETTE>(&nDummy);
    b.pDitherSession = &nDummy;
    b.pRgn = reinterpret_cast<YorlRgn *>(&nDummy);
    b.pLUT = reinterpret_cast<RGBQUAD *>(&nDummy);
    b.pPaintLUT = reinterpret_cast<uint8_t *>(&nDummy);

    // One byte longer than the image. The marker in the last byte shows a write past the end.
    uint8_t image[YORL_BITMAP_IMAGE_SIZE + 1];
    image[YORL_BITMAP_IMAGE_SIZE] = 0x99;
    Y_PackBitmapRecord(&b, image);
    EXPECT_EQ(image[YORL_BITMAP_IMAGE_SIZE], 0x99) << "exactly 156 bytes are written";
    // One entry per 4-byte slot, 156 / 4 = 39 in all: 32 from the field table and 7 pointer slots.
    // A field added to the image without a test leaves its entry false.
    bool covered[YORL_BITMAP_IMAGE_SIZE / 4] = {};
    for (const FieldCase &f : kFields) {
        EXPECT_EQ(Le32(image + f.nOffset), f.uValue) << "offset " << f.nOffset;
        covered[f.nOffset / 4] = true;
    }
    for (unsigned nOffset : {0u, 4u, 40u, 56u, 64u, 108u, 148u}) {
        EXPECT_EQ(Le32(image + nOffset), 0u) << "pointer field at " << nOffset;
        // A slot already marked would mean the field table claims the same place as a pointer.
        EXPECT_FALSE(covered[nOffset / 4]);
        covered[nOffset / 4] = true;
    }
    for (bool bCovered : covered) EXPECT_TRUE(bCovered) << "every field of the image is pinned";

    struct_YORL_Bitmap back;
    // Filled with a pattern, so the null checks below hold only if unpacking clears the pointers
    // itself.
    std::memset(&back, 0xCC, sizeof back);
    Y_UnpackBitmapRecord(&back, image);
    for (const FieldCase &f : kFields) EXPECT_EQ(f.pfnGet(back), f.uValue) << "offset " << f.nOffset;
    EXPECT_EQ(back.hData, nullptr);
    EXPECT_EQ(back.pData, nullptr);
    EXPECT_EQ(back.hPalette, nullptr);
    EXPECT_EQ(back.pDitherSession, nullptr);
    EXPECT_EQ(back.pRgn, nullptr);
    EXPECT_EQ(back.pLUT, nullptr);
    EXPECT_EQ(back.pPaintLUT, nullptr);
}

TEST(RecordImageTest, PointersInTheImageAreIgnored) {
    uint8_t image[YORL_BITMAP_IMAGE_SIZE];
    // The image now claims every flag and has non-zero bytes where pointers would be. Flags and
    // numbers are taken as they stand, the width as -1, but the pointers come out null.
    std::memset(image, 0xFF, sizeof image);
    struct_YORL_Bitmap b;
    Y_UnpackBitmapRecord(&b, image);
    EXPECT_EQ(b.pData, nullptr);
    EXPECT_EQ(b.pRgn, nullptr);
    EXPECT_EQ(b.nWidth, -1);
    EXPECT_EQ(b.uFlags, 0xFFFFFFFFu);
    // Such a record owns nothing: releasing it touches nothing.
    EXPECT_EQ(Y_FreeBitmap(&b), YX_OK);
    // A null record is accepted in both directions.
    Y_PackBitmapRecord(nullptr, image);
    Y_UnpackBitmapRecord(nullptr, image);
}

// Rows past the pixels end in padding that savers write out as it lies: the
// operations building new rows leave it zero whatever the heap held before
// (blocks of every small size are dirtied and given back first, so the next
// ones come from them; the sanitizer build fills fresh blocks itself).
TEST(RowPaddingTest, OperationsLeaveZeroPaddingWhateverTheHeapHeld) {
    // Collects the bytes behind the last one that holds pixels, over all rows. Five pixels of 24
    // bits use 15 of 16 bytes and leave 1; five of 1 bit use 1 byte of 4 and leave 3. Unused bits
    // inside the last pixel byte are not looked at.
    auto padding = [](struct_YORL_Bitmap *b) {
        const size_t used = (static_cast<size_t>(b->nWidth) * b->nBitsPerPixel + 7) / 8;
        const size_t line = static_cast<size_t>(b->nBytesPerLine);
        std::vector<uint8_t> row(line), pad;
        for (int y = 0; y < b->nHeight; ++y) {
            EXPECT_GE(Y_GetBitmapRow(b, row.data(), y, static_cast<uint32_t>(line)), 0);
            pad.insert(pad.end(), row.begin() + static_cast<std::ptrdiff_t>(used), row.end());
        }
        return pad;
    };
    using Op = std::function<int(struct_YORL_Bitmap *)>;
    auto colorRes = [](int bits, uint32_t flags) {
        // Captures by value, because the returned operation runs after colorRes and its arguments
        // are gone.
        return [=](struct_YORL_Bitmap *b) {
            struct_YORL_Bitmap out{};
            const int r = Y_ColorResBitmap(b, &out, bits, flags, nullptr, nullptr, 0, nullptr, nullptr);
            // The source is freed and the result takes its place, so the loop below can treat
            // every operation as one that works in place.
            Y_FreeBitmap(b);
            *b = out;
            return r;
        };
    };
    const struct {
        const char *name;
        int bits;
        Op op;
    } cases[] = {
        {"8 to 24 bits", 8, colorRes(24, 4)},
        {"24 to 8 bits", 24, colorRes(8, 4)},
        {"24 to 4 bits", 24, colorRes(4, 4)},
        {"16 to 1 bit", 16, colorRes(1, 4)},
        {"turned 33 degrees", 24, [](struct_YORL_Bitmap *b) { return Y_RotateBitmap(b, 3300, 0, 0); }},
        {"turned and resampled", 24, [](struct_YORL_Bitmap *b) { return Y_RotateBitmap(b, 3300, 1, 0); }},
    };
    auto dirtyHeap = [](int fill) {
        for (size_t n = 8; n <= 1024; n += 8) {
            void *p = std::malloc(n);
            if (!p) continue;
            std::memset(p, fill, n);
            std::free(p);
        }
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Two different non-zero fills, each with a fresh bitmap, so stray bytes cannot match the
        // expected zeros.
        for (int fill : {0x11, 0x5A}) {
            struct_YORL_Bitmap b{};
            ASSERT_EQ(Y_InitBitmap(&b, 5, 5, c.bits), YX_OK);
            ASSERT_EQ(Y_AllocateBitmap(&b, ALLOC_NOTILES), YX_OK);
            std::vector<uint8_t> row(static_cast<size_t>(b.nBytesPerLine));
            dirtyHeap(fill);
            for (int y = 0; y < b.nHeight; ++y) {
                // Only pixel bytes are written, 15 of 16 at 24 bits. The padding of the source
                // stays zero, so anything else found later comes from the operation.
                for (size_t i = 0; i < (5u * c.bits + 7) / 8; ++i) row[i] = static_cast<uint8_t>(i * 37 + y * 11 + 5);
                Y_PutBitmapRow(&b, row.data(), y, static_cast<uint32_t>(row.size()));
            }
            ASSERT_EQ(c.op(&b), YX_OK);
            const std::vector<uint8_t> pad = padding(&b);
            // Without this check a result whose rows have no padding would compare empty with
            // empty and prove nothing.
            EXPECT_FALSE(pad.empty());
            EXPECT_EQ(pad, std::vector<uint8_t>(pad.size(), 0));
            Y_FreeBitmap(&b);
        }
    }
}

} // namespace
