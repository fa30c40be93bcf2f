// Clipboard exchange: copy with every format and paste back (pixels and
// region), the DIB as netpbm reads it, refusals, hostile DIB blocks and the
// metafile formats.
#include "display_testkit.h"
#include "pnm_oracle.h"

#include <cstring>
#include <fstream>

namespace {

using dtest::Bmp;

// Checks the clipboard calls of the display library by copying bitmaps out, inspecting what lies
// on the clipboard and pasting it back. The fixture gives each test a window to own the clipboard
// and resets clipboard and screen before it starts. Pictures are compared by rows as displayed, so
// the storage order of the two bitmaps doesn't matter. The tests cover a full round trip with
// netpbm as an independent reader, refusals and leaks, damaged DIB blocks, and both kinds of
// metafile.
LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

struct Clip : ::testing::Test {
    HWND wnd = nullptr;
    void SetUp() override {
        YxTestClipboardReset();
        YxTestSetScreen(32, 1024, 768, nullptr, 0);
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "YxClipTest";
        RegisterClassA(&wc);
        wnd = CreateWindowExA(0, "YxClipTest", nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(wnd, nullptr);
    }
    void TearDown() override {
        // Lifts a refusal that a test may have left behind by stopping at a failed assertion.
        YxTestClipboardRefuse(0);
        YxTestClipboardReset();
        // The window goes before its class, since a class can't be unregistered while one of its
        // windows exists.
        DestroyWindow(wnd);
        UnregisterClassA("YxClipTest", nullptr);
    }
    // Enumeration starts at 0 and ends when 0 comes back. The result is also empty when the
    // clipboard can't be opened, so callers must have closed it first.
    static std::vector<UINT> Formats() {
        std::vector<UINT> f;
        if (!OpenClipboard(nullptr)) return f;
        for (UINT x = EnumClipboardFormats(0); x; x = EnumClipboardFormats(x)) f.push_back(x);
        CloseClipboard();
        return f;
    }
};

void Gradient(struct_YORL_Bitmap &b) {
    // Gives nearly each pixel its own colour, so that shifted or flipped rows show up. For 23 x 17
    // the largest red is 198 and green 208, while x * y reaches 352 and is cut to 8 bits.
    for (int y = 0; y < b.nHeight; ++y)
        for (int x = 0; x < b.nWidth; ++x) Y_PutPixelColor(&b, y, x, RGB(x * 9, y * 13, (x * y) & 0xFF));
}

// A pixel as shown: row 0 at the top (top-left or bottom-left bitmaps).
uint32_t Shown(struct_YORL_Bitmap &b, int y, int x) {
    // For a bottom-left bitmap 17 high, shown row 0 is stored row 16.
    return Y_GetPixelColor(&b, b.nViewPerspective == TOP_LEFT ? y : b.nHeight - 1 - y, x);
}

bool SamePixels(struct_YORL_Bitmap &a, struct_YORL_Bitmap &b) {
    if (a.nWidth != b.nWidth || a.nHeight != b.nHeight) return false;
    for (int y = 0; y < a.nHeight; ++y)
        for (int x = 0; x < a.nWidth; ++x)
            if (Shown(a, y, x) != Shown(b, y, x)) return false;
    return true;
}

TEST_F(Clip, CopyEverythingThenPaste) {
    YxTestSetScreen(8, 1024, 768, nullptr, 0); // a palette device: the copy carries a palette
    Bmp src(23, 17);
    Gradient(src.b);
    const RECT e{3, 2, 19, 15};
    ASSERT_EQ(Y_SetBitmapRgnEllipse(&src.b, nullptr, &e, Y_RGN_SET), 1);
    ASSERT_EQ(Y_CopyToClipboard(wnd, &src.b), 1);
    // Registering a name that is already registered returns the same id, which is how the test
    // finds the library's own format.
    const UINT region = RegisterClipboardFormatA("Yorvex 8.0 Region");
    const std::vector<UINT> f = Formats();
    // Together with the search below this proves the exact set: four formats, and each of the four
    // expected ones among them.
    EXPECT_EQ(f.size(), 4u);
    for (UINT want : {static_cast<UINT>(CF_PALETTE), static_cast<UINT>(CF_DIB), region, static_cast<UINT>(CF_BITMAP)})
        EXPECT_NE(std::find(f.begin(), f.end(), want), f.end()) << want;
    EXPECT_EQ(Y_ClipboardReady(), 1);

    struct_YORL_Bitmap back;
    std::memset(&back, 0, sizeof back);
    ASSERT_EQ(Y_CopyFromClipboard(wnd, &back), 1);
    EXPECT_TRUE(SamePixels(back, src.b));
    EXPECT_EQ(dtest::Rows(back), dtest::Rows(src.b));
    Y_FreeBitmap(&back);

    // the DIB behind a file header is a BMP file that netpbm reads to the same pixels
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The handle stays the clipboard's: it is locked and read here but not freed.
    HGLOBAL dib = GetClipboardData(CF_DIB);
    ASSERT_NE(dib, nullptr);
    const size_t n = GlobalSize(dib);
    const auto *p = static_cast<const uint8_t *>(GlobalLock(dib));
    // Fields are copied from their offsets in the DIB header: size at 0, bit count at 14, colours
    // used at 32.
    uint32_t hdr, used;
    std::memcpy(&hdr, p, 4);
    std::memcpy(&used, p + 32, 4);
    uint16_t bpp;
    std::memcpy(&bpp, p + 14, 2);
    // A colour count of 0 means a full table up to 8 bits and none above. With a 40-byte header
    // the pixels start at 14 + 40 + 1024 = 1078 for 8 bits with a full table, and at 54 for 24
    // bits without one.
    const uint32_t colours = used ? used : bpp <= 8 ? 1u << bpp : 0;
    const uint32_t off = 14 + hdr + 4 * colours, total = static_cast<uint32_t>(14 + n);
    pnm_oracle::ScratchDir dir;
    {
        // The inner block closes the stream, so the file is complete before the converter reads
        // it.
        std::ofstream o(dir.File("clip.bmp"), std::ios::binary);
        // The numbers are written byte by byte, lowest first, as the BMP file header wants them:
        // the total size at offset 2 and the start of the pixels at 10.
        const uint8_t fh[14] = {'B', 'M', uint8_t(total), uint8_t(total >> 8), uint8_t(total >> 16), uint8_t(total >> 24),
                                0, 0, 0, 0, uint8_t(off), uint8_t(off >> 8), uint8_t(off >> 16), uint8_t(off >> 24)};
        o.write(reinterpret_cast<const char *>(fh), 14);
        o.write(reinterpret_cast<const char *>(p), static_cast<std::streamsize>(n));
    }
    GlobalUnlock(dib);
    CloseClipboard();
    ASSERT_TRUE(pnm_oracle::Run("bmptopnm '" + dir.File("clip.bmp") + "' > '" + dir.File("clip.ppm") + "' 2>/dev/null"));
    const pnm_oracle::Image im = pnm_oracle::ReadPnm(dir.File("clip.ppm"));
    ASSERT_EQ(im.width, 23);
    ASSERT_EQ(im.height, 17);
    int diff = 0;
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 23; ++x) {
            const uint32_t c = Shown(src.b, y, x);
            // Three samples per pixel, rows from the top: y = 1, x = 2 starts at sample (23 + 2) *
            // 3 = 75. Colours hold red in the lowest byte, hence the shifts below.
            const uint32_t *s = &im.samples[(static_cast<size_t>(y) * 23 + x) * 3];
            diff += s[0] != (c & 0xFF) || s[1] != ((c >> 8) & 0xFF) || s[2] != ((c >> 16) & 0xFF);
        }
    EXPECT_EQ(diff, 0);
}

TEST_F(Clip, RegionAloneAndRefusals) {
    Bmp plain(8, 8);
    // a text on the clipboard: COPY_RGN alone without a region opens it and puts nothing
    ASSERT_TRUE(OpenClipboard(wnd));
    EmptyClipboard();
    HGLOBAL t = GlobalAlloc(GMEM_MOVEABLE, 4);
    // Once set, the block belongs to the clipboard, so the test doesn't free it.
    SetClipboardData(CF_TEXT, t);
    CloseClipboard();
    EXPECT_EQ(Y_CopyToClipboardExt(wnd, &plain.b, COPY_RGN), 1);
    EXPECT_EQ(Formats(), std::vector<UINT>{CF_TEXT});
    // COPY_EMPTY makes the difference to the call above: the text goes even though there is no
    // region to put in its place.
    EXPECT_EQ(Y_CopyToClipboardExt(wnd, &plain.b, COPY_RGN | COPY_EMPTY), 1);
    EXPECT_TRUE(Formats().empty());

    struct_YORL_Bitmap none;
    std::memset(&none, 0, sizeof none);
    // For a bitmap without an image the extended call answers an error code, while the plain one
    // answers 0.
    EXPECT_EQ(Y_CopyToClipboardExt(wnd, &none, COPY_DIB), -2);
    EXPECT_EQ(Y_CopyToClipboard(wnd, &none), 0);
    EXPECT_EQ(Y_CopyToClipboardExt(wnd, nullptr, COPY_DIB), -2);

    // a refused format fails the call; what was not put is freed, nothing leaks
    YxLiveCounts before, after;
    // Taken while the clipboard is empty, as checked above, so the later counts must be taken
    // after a reset; otherwise blocks the clipboard still holds would look like leaks.
    YxTestLiveCounts(&before);
    YxTestClipboardRefuse(CF_DIB);
    EXPECT_EQ(Y_CopyToClipboardExt(wnd, &plain.b, COPY_EMPTY | COPY_DIB | COPY_DDB), -13);
    EXPECT_EQ(Y_CopyToClipboard(wnd, &plain.b), 0);
    YxTestClipboardRefuse(0);
    YxTestClipboardReset();
    YxTestLiveCounts(&after);
    EXPECT_EQ(after.nGlobalBlocks, before.nGlobalBlocks);
    EXPECT_EQ(after.nGdiObjects, before.nGdiObjects);
    // the clipboard held by another caller cannot be opened: -13 and nothing leaks
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(Y_CopyToClipboardExt(wnd, &plain.b, COPY_DIB | COPY_DDB), -13);
    CloseClipboard();
    YxTestLiveCounts(&after);
    EXPECT_EQ(after.nGlobalBlocks, before.nGlobalBlocks);
    EXPECT_EQ(after.nGdiObjects, before.nGdiObjects);
}

// A pasted DIB is checked against its block: short or lying blocks paste
// nothing and leave the bitmap without image data.
TEST_F(Clip, HostileDibPastesNothing) {
    Bmp src(5, 4, 8);
    // A high byte of 1 marks the colour as a palette index, so the pixels hold indexes 0 to 7.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) Y_PutPixelColor(&src.b, y, x, 0x01000000u + static_cast<uint32_t>(x + y));
    HGLOBAL good = Y_ConvertToDIB(&src.b);
    ASSERT_NE(good, nullptr);
    const size_t n = GlobalSize(good);
    std::vector<uint8_t> bytes(n);
    std::memcpy(bytes.data(), GlobalLock(good), n);
    GlobalUnlock(good);
    // This block never went to the clipboard, so it is still the test's to free; the cases work on
    // the copied bytes.
    GlobalFree(good);
    auto put32 = [](std::vector<uint8_t> &v, size_t at, uint32_t x) { std::memcpy(&v[at], &x, 4); };
    // Each case alters one thing in a good block. The offsets written are header fields: 0 is the
    // header size, 8 the height, 32 the colours used. Height 400 claims 3200 bytes of 8-byte rows
    // where four rows take 32, and the cut table keeps only 100 / 4 = 25 entries.
    struct Case {
        const char *name;
        std::vector<uint8_t> block;
        int want;
    } cases[] = {
        {"whole", bytes, 1},
        {"bits cut short", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), 0},
        {"colour table cut", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40 + 100), 0},
        {"lying colour count", [&] { auto v = bytes; put32(v, 32, 100000); return v; }(), 0},
        {"lying height", [&] { auto v = bytes; put32(v, 8, 400); return v; }(), 0},
        {"lying header size", [&] { auto v = bytes; put32(v, 0, 4000); return v; }(), 0},
        {"header only", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20), 0},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(OpenClipboard(wnd));
        EmptyClipboard();
        HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, c.block.size());
        std::memcpy(GlobalLock(g), c.block.data(), c.block.size());
        GlobalUnlock(g);
        ASSERT_EQ(SetClipboardData(CF_DIB, g), g);
        CloseClipboard();
        struct_YORL_Bitmap b;
        std::memset(&b, 0, sizeof b);
        EXPECT_EQ(Y_CopyFromClipboard(wnd, &b), c.want);
        // The flag has to agree with the result: a refused block may not leave a bitmap that
        // claims to hold an image.
        EXPECT_EQ((b.uFlags & BITMAP_ALLOCATED) != 0, c.want == 1);
        if (c.want) EXPECT_TRUE(SamePixels(b, src.b));
        // Also runs after a refused paste, on a bitmap zeroed beforehand.
        Y_FreeBitmap(&b);
    }
}

TEST_F(Clip, MetafilesPaste) {
    // a metafile picture alone, anisotropic with extents 0: 640 x 480 on white
    HDC rec = CreateMetaFileA(nullptr);
    // With extents of 0 in the picture header, this window extent is what the expected size of 640
    // x 480 matches.
    SetWindowExtEx(rec, 640, 480, nullptr);
    RECT r{0, 0, 320, 480};
    FillRect(rec, &r, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    HMETAFILE mf = CloseMetaFile(rec);
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
    *static_cast<METAFILEPICT *>(GlobalLock(g)) = METAFILEPICT{MM_ANISOTROPIC, 0, 0, mf};
    GlobalUnlock(g);
    ASSERT_TRUE(OpenClipboard(wnd));
    EmptyClipboard();
    ASSERT_EQ(SetClipboardData(CF_METAFILEPICT, g), g);
    CloseClipboard();
    EXPECT_EQ(Y_ClipboardReady(), 1);
    struct_YORL_Bitmap b;
    std::memset(&b, 0, sizeof b);
    ASSERT_EQ(Y_CopyFromClipboard(wnd, &b), 1);
    EXPECT_EQ(b.nWidth, 640);
    EXPECT_EQ(b.nHeight, 480);
    EXPECT_EQ(b.nBitsPerPixel, 24);
    // The row comes before the column. The black rectangle ends at column 320, so column 100 is
    // black and 500 is the white ground.
    EXPECT_EQ(Y_GetPixelColor(&b, 100, 100), 0u);
    EXPECT_EQ(Y_GetPixelColor(&b, 100, 500), 0xFFFFFFu);
    Y_FreeBitmap(&b);

    // an EMF alone: ready (a metafile picture is made from it), pasted at its bounds
    HDC erec = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    // The right and bottom edges are excluded, so the pasted picture measures 40 - 10 = 30 by 30 -
    // 10 = 20.
    RECT er{10, 10, 40, 30};
    FillRect(erec, &er, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    HENHMETAFILE emf = CloseEnhMetaFile(erec);
    ASSERT_TRUE(OpenClipboard(wnd));
    EmptyClipboard();
    ASSERT_EQ(SetClipboardData(CF_ENHMETAFILE, emf), emf);
    CloseClipboard();
    EXPECT_EQ(Y_ClipboardReady(), 1);
    ASSERT_EQ(Y_CopyFromClipboard(wnd, &b), 1);
    EXPECT_EQ(b.nWidth, 30);
    EXPECT_EQ(b.nHeight, 20);
    EXPECT_EQ(Y_GetPixelColor(&b, 5, 5), 0u);
    Y_FreeBitmap(&b);

    YxTestClipboardReset();
    // With the clipboard reset, readiness and paste both answer 0 instead of an error code.
    EXPECT_EQ(Y_ClipboardReady(), 0);
    EXPECT_EQ(Y_CopyFromClipboard(wnd, &b), 0);
}

} // namespace
