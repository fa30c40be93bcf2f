// The in-process clipboard: opening and ownership, what it owns and frees,
// refusals, and the formats it makes from each other.
#include <gtest/gtest.h>
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <cstring>
#include <vector>

namespace {

// The clipboard tests use the ordinary Win32 calls, with YxTest hooks to reset state, set the
// screen, refuse a format and read pixels. Each starts from a reset clipboard, opens it, sets data
// and asks for the formats made from it. A handle that SetClipboardData accepts belongs to the
// clipboard from then on, so the tests free only handles it refused. The atom test stands apart,
// without the fixture, and gives back the named atom it adds.
template <class T> HGDIOBJ Sel(HDC dc, T h) { return SelectObject(dc, reinterpret_cast<HGDIOBJ>(h)); }
template <class T> BOOL Del(T h) { return DeleteObject(reinterpret_cast<HGDIOBJ>(h)); }

struct ClipboardTest : ::testing::Test {
    void SetUp() override {
        // Clipboard state outlives a test, so it is reset on both sides: an ASSERT that leaves
        // early may leave it open.
        YxTestClipboardReset();
        YxTestSetScreen(32, 1024, 768, nullptr, 0);
    }
    void TearDown() override { YxTestClipboardReset(); }
};

// Moveable memory is reached only through GlobalLock. The caller owns the block until the
// clipboard accepts it.
HGLOBAL Block(size_t n, uint8_t fill) {
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, n);
    std::memset(GlobalLock(g), fill, n);
    GlobalUnlock(g);
    return g;
}

// A 3 x 2 24-bit bitmap with distinct pixels.
HBITMAP SmallBitmap() {
    // Pixels are blue, green, red, so the first row is red, green, blue. A row's 9 bytes are
    // padded to 12, as DIB rows end on 4-byte boundaries.
    const uint8_t px[2][12] = {{0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0},
                               {10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 0}};
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // The negative height marks the rows as top-down, so px[0] is the top row.
    bi.bmiHeader.biWidth = 3, bi.bmiHeader.biHeight = -2, bi.bmiHeader.biPlanes = 1, bi.bmiHeader.biBitCount = 24;
    HDC s = GetDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(s, 3, 2);
    SetDIBits(s, bm, 0, 2, px, &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, s);
    return bm;
}

// Returns red, green, blue per pixel, top row first, without row padding. The bitmap is selected
// out again before the DC goes, so it stays usable by its owner.
std::vector<uint8_t> BitmapRgb(HBITMAP bm, int w, int h) {
    HDC s = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(s);
    ReleaseDC(nullptr, s);
    HGDIOBJ old = Sel(dc, bm);
    std::vector<uint8_t> v(static_cast<size_t>(w) * h * 3);
    YxTestReadDc(dc, 0, 0, w, h, v.data());
    Sel(dc, old);
    DeleteDC(dc);
    return v;
}

TEST_F(ClipboardTest, OwnsAndFreesWhatItTakes) {
    EXPECT_EQ(SetClipboardData(CF_TEXT, Block(4, 'a')), nullptr); // not open
    HWND owner = reinterpret_cast<HWND>(0x1234);
    ASSERT_TRUE(OpenClipboard(owner));
    EXPECT_FALSE(OpenClipboard(nullptr)); // already open
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(GetClipboardOwner(), owner);
    HGLOBAL text = Block(4, 'a');
    EXPECT_EQ(SetClipboardData(CF_TEXT, text), text);
    HGLOBAL text2 = Block(4, 'b');
    EXPECT_EQ(SetClipboardData(CF_TEXT, text2), text2); // replaces (and frees) the first
    // A size of 0 is how these tests see that a handle has been freed.
    EXPECT_EQ(GlobalSize(text), 0u);
    // a handle of the wrong kind is refused and stays the caller's
    HGLOBAL notBitmap = Block(8, 0);
    EXPECT_EQ(SetClipboardData(CF_BITMAP, notBitmap), nullptr);
    EXPECT_EQ(GlobalSize(notBitmap), 8u);
    GlobalFree(notBitmap);
    // The refusal comes with the clipboard open and a good block. It must also leave text2 in
    // place, which is read back after reopening.
    YxTestClipboardRefuse(CF_TEXT);
    HGLOBAL refused = Block(4, 'c');
    EXPECT_EQ(SetClipboardData(CF_TEXT, refused), nullptr);
    EXPECT_EQ(GlobalSize(refused), 4u);
    GlobalFree(refused);
    YxTestClipboardRefuse(0);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());

    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr); // closed
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(GetClipboardData(CF_TEXT), text2);
    EXPECT_EQ(EnumClipboardFormats(0), static_cast<UINT>(CF_TEXT));
    EXPECT_EQ(EnumClipboardFormats(CF_TEXT), 0u);
    // emptied by a caller without window: nothing can be set until reopened with one
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(GlobalSize(text2), 0u);
    EXPECT_EQ(GetClipboardOwner(), nullptr);
    HGLOBAL orphan = Block(4, 'd');
    EXPECT_EQ(SetClipboardData(CF_TEXT, orphan), nullptr);
    GlobalFree(orphan);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    CloseClipboard();
}

TEST_F(ClipboardTest, DibAndBitmapAreMadeFromEachOther) {
    HBITMAP bm = SmallBitmap();
    // Read before the clipboard takes the bitmap over.
    const std::vector<uint8_t> want = BitmapRgb(bm, 3, 2);
    ASSERT_TRUE(OpenClipboard(reinterpret_cast<HWND>(0x1234)));
    ASSERT_EQ(SetClipboardData(CF_BITMAP, bm), bm);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    // The format made on demand is counted too, and is enumerated after the one that was set.
    EXPECT_EQ(CountClipboardFormats(), 2);
    EXPECT_EQ(EnumClipboardFormats(0), static_cast<UINT>(CF_BITMAP));
    EXPECT_EQ(EnumClipboardFormats(CF_BITMAP), static_cast<UINT>(CF_DIB));
    HGLOBAL dib = GetClipboardData(CF_DIB);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(GetClipboardData(CF_DIB), dib); // made once
    // the DIB's pixels: bottom-up 24-bit rows
    const auto *p = static_cast<const uint8_t *>(GlobalLock(dib));
    BITMAPINFOHEADER h;
    std::memcpy(&h, p, sizeof h);
    EXPECT_EQ(h.biWidth, 3);
    EXPECT_EQ(h.biHeight, 2);
    EXPECT_EQ(h.biBitCount, 24);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // Past the 40-byte header the bottom row comes first, 12 bytes a row: x = 2, y = 0 is
            // at 40 + 12 + 6 = 58.
            const uint8_t *px = p + 40 + (1 - y) * 12 + 3 * x;
            const uint8_t *rgb = &want[(y * 3 + x) * 3];
            EXPECT_EQ(px[2], rgb[0]);
            EXPECT_EQ(px[1], rgb[1]);
            EXPECT_EQ(px[0], rgb[2]);
        }
    // The copy must be taken now, because EmptyClipboard frees the DIB.
    const size_t n = GlobalSize(dib);
    std::vector<uint8_t> copy(p, p + n);
    GlobalUnlock(dib);
    EXPECT_TRUE(EmptyClipboard());

    // and back: a DIB alone offers a bitmap of the same pixels
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, copy.size());
    std::memcpy(GlobalLock(g), copy.data(), copy.size());
    GlobalUnlock(g);
    ASSERT_EQ(SetClipboardData(CF_DIB, g), g);
    HBITMAP back = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(BitmapRgb(back, 3, 2), want);
    // a DIB block shorter than its header says makes no bitmap
    EmptyClipboard();
    // The full DIB needs 40 + 2 * 12 = 64 bytes. Setting the 50-byte block still succeeds; the
    // shortage shows only when a bitmap is asked for.
    HGLOBAL shortDib = GlobalAlloc(GMEM_MOVEABLE, 50);
    std::memcpy(GlobalLock(shortDib), copy.data(), 50);
    GlobalUnlock(shortDib);
    ASSERT_EQ(SetClipboardData(CF_DIB, shortDib), shortDib);
    EXPECT_EQ(GetClipboardData(CF_BITMAP), nullptr);
    CloseClipboard();
}

TEST_F(ClipboardTest, EmfAndMetafilePictureAreMadeFromEachOther) {
    // 64 x 48 pixels of the screen, the left half black
    HDC s = GetDC(nullptr);
    // The frame is in hundredths of a millimetre. On a screen 320 mm and 1024 pixels wide, 64
    // pixels would give 64 * 32000 / 1024 = 2000.
    const RECT frame{0, 0, MulDiv(64, GetDeviceCaps(s, HORZSIZE) * 100, GetDeviceCaps(s, HORZRES)),
                     MulDiv(48, GetDeviceCaps(s, VERTSIZE) * 100, GetDeviceCaps(s, VERTRES))};
    ReleaseDC(nullptr, s);
    HDC rec = CreateEnhMetaFileA(nullptr, nullptr, &frame, nullptr);
    RECT half{0, 0, 32, 48};
    FillRect(rec, &half, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    HENHMETAFILE emf = CloseEnhMetaFile(rec);
    // Opening without a window does not itself bar setting data; in the ownership test it was
    // emptying the clipboard that way that did.
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_EQ(SetClipboardData(CF_ENHMETAFILE, emf), emf);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_METAFILEPICT));
    HGLOBAL g = GetClipboardData(CF_METAFILEPICT);
    ASSERT_NE(g, nullptr);
    auto *mp = static_cast<METAFILEPICT *>(GlobalLock(g));
    EXPECT_EQ(mp->mm, MM_ANISOTROPIC);
    EXPECT_EQ(mp->xExt, frame.right);
    EXPECT_EQ(mp->yExt, frame.bottom);
    // played as a paste plays it: the picture's size in pixels as both extents
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, 64, 48);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = Sel(dc, bm);
    PatBlt(dc, 0, 0, 64, 48, WHITENESS);
    // The mode has to come first, since extents are ignored in the fixed mapping modes.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 64, 48, nullptr);
    SetViewportExtEx(dc, 64, 48, nullptr);
    EXPECT_TRUE(PlayMetaFile(dc, mp->hMF));
    GlobalUnlock(g);
    std::vector<uint8_t> px(64 * 48 * 3);
    YxTestReadDc(dc, 0, 0, 64, 48, px.data());
    // The fill's right edge is exclusive: column 31 is the last black one and column 32 keeps the
    // white background. The bottom row is checked to show that the picture fills the full height.
    EXPECT_EQ(px[(10 * 64 + 31) * 3], 0);
    EXPECT_EQ(px[(10 * 64 + 32) * 3], 255);
    EXPECT_EQ(px[(47 * 64 + 0) * 3], 0);
    // A bitmap cannot be deleted while it is selected into a DC.
    Sel(dc, old);
    Del(bm);
    DeleteDC(dc);
    CloseClipboard();
}

// Global atoms: one number per name without case, counted by its users;
// integer atoms stand for themselves; names are given back.
TEST(Atoms, CountedNamesAndIntegers) {
    // Two adds count two users, so two deletes are needed before the name is gone.
    const ATOM a = GlobalAddAtomA("YxTestAtom");
    ASSERT_GE(a, 0xC000);
    EXPECT_EQ(GlobalAddAtomA("yxtestATOM"), a);
    EXPECT_EQ(GlobalFindAtomA("YXTESTATOM"), a);
    char name[64];
    EXPECT_EQ(GlobalGetAtomNameA(a, name, sizeof name), 10u);
    EXPECT_STREQ(name, "YxTestAtom");
    EXPECT_EQ(GlobalGetAtomNameA(a, name, 4), 3u); // cut to the buffer
    EXPECT_STREQ(name, "YxT");
    // GlobalDeleteAtom returns 0 on success and the atom itself on failure.
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_EQ(GlobalFindAtomA("YxTestAtom"), a); // one user left
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_EQ(GlobalFindAtomA("YxTestAtom"), 0);
    EXPECT_EQ(GlobalDeleteAtom(a), a); // gone
    EXPECT_EQ(GlobalAddAtomA("#123"), 123);
    EXPECT_EQ(GlobalAddAtomA(MAKEINTATOM(77)), 77);
    EXPECT_EQ(GlobalGetAtomNameA(123, name, sizeof name), 4u);
    EXPECT_STREQ(name, "#123");
    // 49152 is 0xC000, where named atoms begin, so integer atoms end at 49151.
    EXPECT_EQ(GlobalAddAtomA("#49152"), 0); // not an integer atom
    EXPECT_EQ(GlobalAddAtomA(""), 0);
    // Atom names may have at most 255 characters, so this is one too long.
    EXPECT_EQ(GlobalAddAtomA(std::string(256, 'x').c_str()), 0);
    EXPECT_EQ(GlobalAddAtomA(nullptr), 0);
}

} // namespace
