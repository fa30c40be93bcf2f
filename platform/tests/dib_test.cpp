// DIB records and DIB sections: byte layout, every depth in both row orders,
// sections shared with the memory they map, GetObject.
#include <gtest/gtest.h>
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// Checks the bitmap records and CreateDIBSection by looking at the same pixels through the DC,
// through the raw memory and through GetObject. The record offsets matter because file headers are
// packed: bfSize sits at 2, right after a two-byte field. MakeInfo supplies the header and palette
// that the section tests start from. The drawing tests select the section into a memory DC, write
// on one side, read on the other, and put the old bitmap back before deleting. The last test
// breaks one thing at a time and expects a null handle.
TEST(DibRecords, FieldOffsetsAreTheFileLayout) {
    EXPECT_EQ(offsetof(BITMAPFILEHEADER, bfSize), 2u);
    EXPECT_EQ(offsetof(BITMAPFILEHEADER, bfOffBits), 10u);
    EXPECT_EQ(offsetof(BITMAPINFOHEADER, biCompression), 16u);
    EXPECT_EQ(offsetof(BITMAPINFOHEADER, biClrUsed), 32u);
    EXPECT_EQ(offsetof(BITMAPV4HEADER, bV4RedMask), 40u);
    EXPECT_EQ(offsetof(BITMAPV4HEADER, bV4CSType), 56u);
    EXPECT_EQ(offsetof(BITMAPV4HEADER, bV4GammaBlue), 104u);
    EXPECT_EQ(offsetof(BITMAPV5HEADER, bV5Intent), 108u);
    EXPECT_EQ(offsetof(BITMAPV5HEADER, bV5Reserved), 120u);
    EXPECT_EQ(offsetof(BITMAPCOREHEADER, bcBitCount), 10u);
    EXPECT_EQ(offsetof(BITMAPINFO, bmiColors), 40u);
}

// BITMAPINFO declares a single colour, so this record adds room for a full 8-bit palette. The
// colours follow the 40-byte header directly, which is what makes the casts to BITMAPINFO pointers
// line up.
struct Info {
    BITMAPINFOHEADER h;
    RGBQUAD colors[256];
};

// Fields not set here stay zero: biCompression is then BI_RGB, and biClrUsed of zero means the
// full palette for the depth. A negative h asks for rows stored top first.
Info MakeInfo(int w, int h, int bits) {
    Info bi;
    std::memset(&bi, 0, sizeof bi);
    bi.h.biSize = sizeof(BITMAPINFOHEADER);
    bi.h.biWidth = w;
    bi.h.biHeight = h;
    bi.h.biPlanes = 1;
    bi.h.biBitCount = static_cast<WORD>(bits);
    // RGBQUAD stores blue first, so entry 255 is blue 255, green 0 and red 249 (1785 cut to a
    // byte). Blue equals the index, so no two entries share a colour and a colour leads back to
    // one index.
    for (int i = 0; i < 256; ++i) bi.colors[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i * 7), 0};
    return bi;
}

// Writes a colour through the DC and checks where it lands in the section's
// memory: the first stored row is the bottom one unless the height is negative.
TEST(DibSection, EveryDepthBothOrdersWritesWhereTheLayoutSays) {
    for (int bits : {1, 4, 8, 16, 24, 32})
        for (int sign : {1, -1}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, height sign " << sign);
            Info bi = MakeInfo(13, 5 * sign, bits);
            void *pv = nullptr;
            HBITMAP hbm = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO *>(&bi), DIB_RGB_COLORS, &pv, nullptr, 0);
            ASSERT_NE(hbm, nullptr);
            ASSERT_NE(pv, nullptr);
            HDC dc = CreateCompatibleDC(nullptr);
            // The DC's previous bitmap is kept because the section has to be deselected before it
            // can be deleted.
            HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(hbm));
            ASSERT_NE(old, nullptr);
            // the last palette entry, or a colour every depth holds exactly
            const COLORREF c = bits <= 8 ? RGB(bi.colors[(1 << bits) - 1].rgbRed, bi.colors[(1 << bits) - 1].rgbGreen,
                                               bi.colors[(1 << bits) - 1].rgbBlue)
                                         : RGB(248, 0, 8);
            EXPECT_EQ(SetPixel(dc, 12, 0, c), c);
            EXPECT_EQ(GetPixel(dc, 12, 0), c);
            // Rows are padded to 32 bits: 13 pixels take 4, 8, 16, 28, 40 and 52 bytes at 1, 4, 8,
            // 16, 24 and 32 bits.
            const int stride = (13 * bits + 31) / 32 * 4;
            // In a bottom-up section, row 0 is the last of the five stored, so at 8 bits it starts
            // at byte 64.
            const auto *row = static_cast<const uint8_t *>(pv) + (sign > 0 ? 4 * stride : 0);
            // Column 12 at 1 bit is 0x80 >> 4 in byte 1; at 4 bits an even column takes the high
            // half of byte 6. At 16 bits red is 248 >> 3 = 31 at bit 10 and blue is 8 >> 3 = 1.
            // The deeper formats store blue, green, red.
            switch (bits) {
            case 1: EXPECT_EQ(row[1], 0x08); break;
            case 4: EXPECT_EQ(row[6], 0xF0); break;
            case 8: EXPECT_EQ(row[12], 0xFF); break;
            case 16: EXPECT_EQ(row[24] | row[25] << 8, (31 << 10) | 1); break;
            case 24: EXPECT_TRUE(row[36] == 8 && row[37] == 0 && row[38] == 248); break;
            case 32: EXPECT_TRUE(row[48] == 8 && row[49] == 0 && row[50] == 248); break;
            }
            std::vector<BYTE> rgb(13 * 5 * 3);
            ASSERT_TRUE(YxTestReadDc(dc, 0, 0, 13, 5, rgb.data()));
            EXPECT_EQ(rgb[12 * 3], GetRValue(c));
            EXPECT_EQ(rgb[12 * 3 + 2], GetBValue(c));
            // Thirteen columns from x = 1 would end one past the bitmap; the read has to fail, not
            // clip.
            EXPECT_FALSE(YxTestReadDc(dc, 1, 0, 13, 5, rgb.data()));
            // a selected bitmap is not deleted; once deselected it is
            EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(hbm)));
            SelectObject(dc, old);
            EXPECT_TRUE(DeleteDC(dc));
            EXPECT_TRUE(DeleteObject(reinterpret_cast<HGDIOBJ>(hbm)));
        }
}

TEST(DibSection, BitFieldMasksAreHonoured) {
    struct {
        BITMAPINFOHEADER h;
        // With BI_BITFIELDS the red, green and blue masks take the place of the palette, directly
        // after the header.
        DWORD masks[3];
    } bi;
    std::memset(&bi, 0, sizeof bi);
    bi.h = MakeInfo(2, 1, 16).h;
    bi.h.biCompression = BI_BITFIELDS;
    bi.masks[0] = 0xF800, bi.masks[1] = 0x07E0, bi.masks[2] = 0x001F;
    void *pv = nullptr;
    HBITMAP hbm = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO *>(&bi), DIB_RGB_COLORS, &pv, nullptr, 0);
    ASSERT_NE(hbm, nullptr);
    static_cast<uint8_t *>(pv)[0] = 0xE0; // green only: 0x07E0
    static_cast<uint8_t *>(pv)[1] = 0x07;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(hbm));
    // 0x07E0 holds 63 in its six green bits, and 63 << 2 is 252; the low bits are not filled to
    // reach 255.
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 252, 0)); // six bits shifted up
    DIBSECTION ds;
    ASSERT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(hbm), sizeof ds, &ds), static_cast<int>(sizeof ds));
    EXPECT_EQ(ds.dsBitfields[0], 0xF800u);
    EXPECT_EQ(ds.dsBm.bmBits, pv);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(reinterpret_cast<HGDIOBJ>(hbm));
}

// The section's memory is the bitmap's: what the DC draws shows in another
// view of the same section, at the given offset.
TEST(DibSection, OverASectionSharesItsMemory) {
    const DWORD offset = 20;
    // Four 24-bit pixels make exactly 12 bytes a row, so the three rows occupy bytes 20 to 55 of
    // the section, row 0 first.
    Info bi = MakeInfo(4, -3, 24);
    HANDLE sec = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr);
    ASSERT_NE(sec, nullptr);
    auto *mine = static_cast<uint8_t *>(MapViewOfFile(sec, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(mine, nullptr);
    void *pv = nullptr;
    HBITMAP hbm = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO *>(&bi), DIB_RGB_COLORS, &pv, sec, offset);
    ASSERT_NE(hbm, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(hbm));
    SetPixel(dc, 1, 2, RGB(1, 2, 3));
    // 20 + 24 + 3 = 47 is the blue byte of pixel (1, 2); its red byte is two further on.
    EXPECT_EQ(mine[offset + 2 * 12 + 3], 3);
    EXPECT_EQ(mine[offset + 2 * 12 + 5], 1);
    mine[offset] = 200; // blue of pixel (0, 0)
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 200));
    DIBSECTION ds;
    ASSERT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(hbm), sizeof ds, &ds), static_cast<int>(sizeof ds));
    EXPECT_EQ(ds.dshSection, sec);
    EXPECT_EQ(ds.dsOffset, offset);
    EXPECT_EQ(ds.dsBmih.biHeight, -3);
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 12);
    BITMAP bm;
    // The buffer size selects the answer: room for a BITMAP gets only that part of the record.
    EXPECT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(hbm), sizeof bm, &bm), static_cast<int>(sizeof bm));
    SelectObject(dc, old);
    DeleteDC(dc);
    // the view of the DIB section outlives the section handle
    EXPECT_TRUE(DeleteObject(reinterpret_cast<HGDIOBJ>(hbm)));
    UnmapViewOfFile(mine);
    CloseHandle(sec);
}

TEST(DibSection, BadRequestsAreRefused) {
    Info ok = MakeInfo(4, 4, 8);
    // Each edit is made to a valid 4 by 4, 8-bit record. In the section cases, offset 2 is not a
    // multiple of 4, and 2000 rows of 4 bytes need 8000 of the 4096 available. The huge width
    // needs 2^33 bits a row, more than 32-bit arithmetic holds.
    struct Case {
        const char *what;
        void (*edit)(Info &);
        DWORD offset;
        bool section;
    } cases[] = {
        {"bit count 2", [](Info &b) { b.h.biBitCount = 2; }, 0, false},
        {"planes 2", [](Info &b) { b.h.biPlanes = 2; }, 0, false},
        {"width 0", [](Info &b) { b.h.biWidth = 0; }, 0, false},
        {"height 0", [](Info &b) { b.h.biHeight = 0; }, 0, false},
        {"RLE", [](Info &b) { b.h.biCompression = BI_RLE8; }, 0, false},
        {"bit fields on 8 bits", [](Info &b) { b.h.biCompression = BI_BITFIELDS; }, 0, false},
        {"header too small", [](Info &b) { b.h.biSize = 12; }, 0, false},
        {"huge", [](Info &b) { b.h.biWidth = 1 << 30; }, 0, false},
        {"unaligned offset", [](Info &) {}, 2, true},
        {"past the section", [](Info &b) { b.h.biHeight = 2000; }, 0, true},
    };
    HANDLE sec = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr);
    for (auto &c : cases) {
        Info bi = ok;
        c.edit(bi);
        // A non-null marker shows that a refused call writes null instead of leaving the pointer
        // alone.
        void *pv = reinterpret_cast<void *>(1);
        EXPECT_EQ(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO *>(&bi), DIB_RGB_COLORS, &pv,
                                   c.section ? sec : nullptr, c.offset),
                  nullptr)
            << c.what;
        EXPECT_EQ(pv, nullptr) << c.what;
    }
    EXPECT_EQ(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO *>(&ok), DIB_PAL_COLORS, nullptr, nullptr, 0),
              nullptr);
    CloseHandle(sec);
}

} // namespace
