// The device context over a bitmap: drawing lands in the bitmap's own rows,
// the bitmap's region clips, and the bitmap is brought to a form a DIB
// section can share first.
#include "geometry_testkit.h"

#include <yx/yxkernel.h>
#include <yxplat_testing.h>

#include <cstring>
#include <vector>

namespace {

// Brings b to the wanted depth, storage kind and view. Up to 8 bits it also gets a full palette of
// 1 << bits entries. RGBQUAD starts with blue, so entry i is blue i, green i ^ 0x55, red 255 - i:
// entry 1 is RGB(254, 0x54, 1). A failed ASSERT leaves only this helper, not the test that called
// it.
void Make(struct_YORL_Bitmap *b, int w, int h, int bits, int vp = BOTTOM_LEFT, int kind = ALLOC_MAPPED) {
    ASSERT_EQ(Y_InitBitmap(b, w, h, bits), YX_OK);
    ASSERT_EQ(Y_AllocateBitmap(b, kind), YX_OK);
    b->nViewPerspective = vp;
    if (bits <= 8) {
        RGBQUAD pal[256];
        for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{BYTE(i), BYTE(i ^ 0x55), BYTE(255 - i), 0};
        b->hPalette = Y_CreatePalette(pal, 1 << bits);
        b->nColors = 1 << bits;
    }
}

// Displayed row y of a TOP_LEFT or BOTTOM_LEFT bitmap.
std::vector<uint8_t> Row(struct_YORL_Bitmap *b, int y) {
    // BOTTOM_LEFT keeps its last displayed row first, so with height 6 the displayed row 1 is
    // stored row 4. Other views are read by the plain row number, without any turning.
    std::vector<uint8_t> row(b->nBytesPerLine);
    const int lock = Y_LockBitmap(b);
    Y_GetBitmapRow(b, row.data(), b->nViewPerspective == BOTTOM_LEFT ? b->nHeight - 1 - y : y, b->nBytesPerLine);
    Y_UnlockBitmap(b, lock);
    return row;
}

TEST(YorlDc, DrawsIntoTheBitmapsOwnRows) {
    for (int bits : {1, 4, 8, 16, 24, 32})
        for (int vp : {TOP_LEFT, BOTTOM_LEFT}) {
            SCOPED_TRACE(testing::Message() << bits << " bits vp " << vp);
            struct_YORL_Bitmap b;
            Make(&b, 11, 6, bits, vp);
            // a pixel written in the bitmap shows in the DC
            std::vector<uint8_t> row = Row(&b, 1);
            // Bytes run blue, green, red, so 200, 100, 50 must come back from the DC as RGB(50,
            // 100, 200).
            if (bits == 24) row[0] = 200, row[1] = 100, row[2] = 50;
            const int lock = Y_LockBitmap(&b);
            Y_PutBitmapRow(&b, row.data(), vp == BOTTOM_LEFT ? 4 : 1, b.nBytesPerLine);
            Y_UnlockBitmap(&b, lock);
            HDC dc = Y_CreateYorlDC(&b);
            ASSERT_NE(dc, nullptr);
            int w = 0, h = 0;
            ASSERT_TRUE(YxTestDcSize(dc, &w, &h));
            EXPECT_EQ(w, 11);
            EXPECT_EQ(h, 6);
            if (bits == 24) {
                EXPECT_EQ(GetPixel(dc, 0, 1), RGB(50, 100, 200));
            }
            // and a pixel the DC writes lands in the bitmap
            const COLORREF white = bits <= 8 ? RGB(0, 0x55, 255) : RGB(255, 255, 255); // palette entry 0
            // Column 10 is the last of 11, so the write also tests the row's tail. At palette
            // depths the colour is exactly entry 1, so index 1 must be stored.
            EXPECT_NE(SetPixel(dc, 10, 2, bits <= 8 ? RGB(255 - 1, 1 ^ 0x55, 1) : white), CLR_INVALID);
            std::vector<BYTE> rgb(11 * 6 * 3);
            ASSERT_TRUE(YxTestReadDc(dc, 0, 0, 11, 6, rgb.data()));
            EXPECT_TRUE(Y_DeleteYorlDC(dc));
            const std::vector<uint8_t> r2 = Row(&b, 2);
            // Finds column 10 in the raw row. At 1 bit it is byte 10 / 8 = 1, bit 0x80 >> 2 =
            // 0x20; at 4 bits the high half of byte 5; at 16 bits bytes 20 and 21, low byte first,
            // where 0x7FFF is white with 5 bits per channel; at 24 and 32 bits it starts at byte
            // 30 or 40.
            switch (bits) {
            case 1: EXPECT_EQ(r2[1] & 0x20, 0x20); break; // index 1
            case 4: EXPECT_EQ(r2[5] >> 4, 1); break;
            case 8: EXPECT_EQ(r2[10], 1); break;
            case 16: EXPECT_EQ(r2[20] | r2[21] << 8, 0x7FFF); break;
            default: EXPECT_EQ(r2[10 * bits / 8], 255); break;
            }
            // what the DC read back is the bitmap as displayed
            if (bits == 24) {
                // The read-back buffer holds red first, three bytes a pixel and no row padding:
                // pixel (0, 1) starts at 11 * 3 = 33, with red at 33 and blue at 35.
                EXPECT_EQ(rgb[(1 * 11 + 0) * 3], 50);
                EXPECT_EQ(rgb[(1 * 11 + 0) * 3 + 2], 200);
            }
            Y_FreeBitmap(&b);
        }
}

TEST(YorlDc, RefusesWhatASectionCannotShow) {
    struct Case {
        const char *what;
        int bits;
        int order;
        int kind;
    } cases[] = {
        {"12-bit gray", 12, ORDER_GRAY, ALLOC_MAPPED},
        {"8-bit gray order", 8, ORDER_GRAY, ALLOC_MAPPED},
        {"3 bits", 3, ORDER_RGB, ALLOC_MAPPED},
        {"48 bits", 48, ORDER_BGR, ALLOC_MAPPED},
        {"tiled", 24, ORDER_BGR, ALLOC_TILESONLY},
        {"caller memory", 24, ORDER_BGR, ALLOC_CALLERMEMORY},
    };
    for (const Case &c : cases) {
        struct_YORL_Bitmap b;
        Make(&b, 8, 4, c.bits, BOTTOM_LEFT, c.kind);
        // The order is changed after allocation, so only the field differs from a bitmap that Make
        // set up normally.
        b.nOrder = c.order;
        std::vector<uint8_t> mine(b.uDataSize);
        // This kind has no storage until the caller supplies it. The vector is declared in the
        // loop body, so it outlives both the call under test and Y_FreeBitmap.
        if (c.kind == ALLOC_CALLERMEMORY) Y_SetBitmapDataPointer(&b, mine.data(), b.uDataSize);
        EXPECT_EQ(Y_CreateYorlDC(&b), nullptr) << c.what;
        Y_FreeBitmap(&b);
    }
    // Initialised but never allocated: there are dimensions but no data to share.
    struct_YORL_Bitmap none;
    Y_InitBitmap(&none, 4, 4, 24);
    EXPECT_EQ(Y_CreateYorlDC(&none), nullptr);
    EXPECT_EQ(Y_CreateYorlDC(nullptr), nullptr);
}

// A bitmap in a global block (a DIB taken over) moves to a section first; a
// compressed one is expanded; a turned view is brought to BOTTOM_LEFT.
TEST(YorlDc, BringsTheBitmapToASharableForm) {
    struct_YORL_Bitmap src;
    Make(&src, 5, 3, 24);
    std::vector<uint8_t> row = Row(&src, 0);
    row[0] = 9, row[1] = 8, row[2] = 7;
    // Stored row 2 of 3 is displayed row 0 in BOTTOM_LEFT, so the bytes 9, 8, 7 are what
    // GetPixel(dc, 0, 0) later returns as RGB(7, 8, 9).
    Y_PutBitmapRow(&src, row.data(), 2, src.nBytesPerLine);
    HGLOBAL dib = Y_ChangeToDIB(&src);
    ASSERT_NE(dib, nullptr);
    struct_YORL_Bitmap b;
    ASSERT_EQ(Y_ChangeFromDIB(&b, dib), YX_OK);
    // Without this starting state the later check that the flag is gone would prove nothing.
    ASSERT_TRUE(b.uFlags & BITMAP_GLOBALMEMORY);
    HDC dc = Y_CreateYorlDC(&b);
    ASSERT_NE(dc, nullptr);
    EXPECT_FALSE(b.uFlags & BITMAP_GLOBALMEMORY);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(7, 8, 9));
    Y_DeleteYorlDC(dc);
    Y_FreeBitmap(&b);

    struct_YORL_Bitmap c;
    Make(&c, 20, 3, 1, BOTTOM_LEFT, ALLOC_COMPRESSED | ALLOC_MAPPED);
    ASSERT_TRUE(c.uFlags & BITMAP_COMPRESSED);
    dc = Y_CreateYorlDC(&c);
    ASSERT_NE(dc, nullptr);
    EXPECT_FALSE(c.uFlags & BITMAP_COMPRESSED);
    // Not an exact palette colour, but nearer to entry 1, RGB(254, 0x54, 1), than to entry 0,
    // RGB(255, 0x55, 0). Index 1 sets the pixel's bit: column 19 is byte 2, bit 0x80 >> 3 = 0x10.
    SetPixel(dc, 19, 0, RGB(255, 0x55 ^ 1, 254));
    Y_DeleteYorlDC(dc);
    EXPECT_EQ(Row(&c, 0)[2] & 0x10, 0x10);
    Y_FreeBitmap(&c);

    struct_YORL_Bitmap t;
    Make(&t, 4, 7, 24, RIGHT_TOP); // shows 7 x 4
    dc = Y_CreateYorlDC(&t);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(t.nViewPerspective, BOTTOM_LEFT);
    int w = 0, h = 0;
    YxTestDcSize(dc, &w, &h);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 4);
    Y_DeleteYorlDC(dc);
    Y_FreeBitmap(&t);
}

// With the display library's table registered, the bitmap's region is the
// DC's clip.
HGDIOBJ g_lastRgn;
// Stands in for the display library: returns a new region handle for the bounding box of the
// bitmap's region, or for the whole bitmap if it has none. Each call creates a GDI object that the
// caller has to delete, which the live counts in the test below check.
int RgnHandle(struct_YORL_Bitmap *b, RGNXFORM *xf, HGDIOBJ *ph) {
    EXPECT_NE(xf, nullptr);
    const RECT r = b->pRgn ? b->pRgn->rcBounds : RECT{0, 0, b->nWidth, b->nHeight};
    *ph = reinterpret_cast<HGDIOBJ>(CreateRectRgn(r.left, r.top, r.right, r.bottom));
    g_lastRgn = *ph;
    return YX_OK;
}

TEST(YorlDc, TheBitmapsRegionClipsAndNothingLeaks) {
    YorlDispatchTable t = geom::rgn::Table();
    t.pfnGetBitmapRgnHandle = RgnHandle;
    ASSERT_EQ(Y_SetDisDispatch(&t), YX_OK);
    struct_YORL_Bitmap b;
    Make(&b, 6, 5, 24, TOP_LEFT);
    // Right and bottom are exclusive, so columns 1 to 2 and rows 1 to 3 stay drawable: 6 of the 30
    // pixels turn white.
    b.pRgn = geom::rgn::Make(RECT{1, 1, 3, 4});
    YxLiveCounts before, after;
    Y_DeleteYorlDC(Y_CreateYorlDC(&b)); // the platform's stock objects exist from here on
    YxTestLiveCounts(&before);
    HDC dc = Y_CreateYorlDC(&b);
    ASSERT_NE(dc, nullptr);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) SetPixel(dc, x, y, RGB(255, 255, 255));
    EXPECT_TRUE(Y_DeleteYorlDC(dc));
    YxTestLiveCounts(&after);
    EXPECT_EQ(after.nGdiObjects, before.nGdiObjects); // the region handle too
    EXPECT_EQ(after.nViews, before.nViews);
    for (int y = 0; y < 5; ++y) {
        const std::vector<uint8_t> row = Row(&b, y);
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(row[3 * x], (x >= 1 && x < 3 && y >= 1 && y < 4) ? 255 : 0) << x << "," << y;
    }
    // Registers an empty table so that tests run later in this process do not reach RgnHandle.
    const YorlDispatchTable none{};
    Y_SetDisDispatch(&none);
    Y_FreeBitmap(&b);
}

} // namespace
