// YPaint and YPaintEffect into DIB sections, each call against the display
// or effects function called directly with the same arguments; palettes,
// defaults and the parameter records.
#include "pictures.h"

#include <yx/yxeffects.h>
#include <yxplat_testing.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// Drives the painting classes twice over, once through the object and once through the library
// function, on two surfaces that start out byte for byte equal, and compares the surfaces
// afterwards. The global environment comes first: it loads the kernel, display and effects
// libraries before a test runs and unloads them after the last. Picture supplies the source bitmap
// and Section the target. Rectangles, regions and palettes are set on the bitmap, drawing settings
// on the painter, so a test must set both before it draws. Where a LiveCheck stands first in a
// test it is destroyed last, and so counts handles and GDI objects after the other locals have
// gone.
class Loaded : public ::testing::Environment {
    void SetUp() override {
        const unsigned long want = YL_KERNEL | YL_DISPLAY | YL_EFFECTS;
        // The answer is a mask of what is loaded, so one missing library makes it differ from the
        // request and fails the setup.
        ASSERT_EQ(YBase::LoadLibraries(want), want);
        YxTestSetScreen(32, 1024, 768, nullptr, 0);
    }
    void TearDown() override { YBase::UnloadLibraries(YL_KERNEL | YL_DISPLAY | YL_EFFECTS); }
};
// Registration happens during static initialisation, ahead of the test run. GoogleTest takes
// ownership of the environment and deletes it, so nothing here may do so.
const auto *const g_loaded = ::testing::AddGlobalTestEnvironment(new Loaded);

// A DIB section selected into a memory device context.
struct Section {
    Section(int w, int h, int bits) : width(w), height(h) {
        screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        // BITMAPINFO declares room for a single colour, so the buffer is sized for the header plus
        // a full table of 256. The vector also zeroes the header fields that are not set below.
        std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
        auto *bi = reinterpret_cast<BITMAPINFO *>(info.data());
        bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi->bmiHeader.biWidth = w;
        // A negative height makes the section top-down: row 0 comes first in memory. The pixel
        // arithmetic in the region test relies on this.
        bi->bmiHeader.biHeight = -h;
        bi->bmiHeader.biPlanes = 1;
        bi->bmiHeader.biBitCount = WORD(bits);
        bi->bmiHeader.biCompression = BI_RGB;
        // Only 8-bit sections have a colour table. RGBQUAD runs blue, green, red, and the byte
        // cast wraps: entry 40 is blue 40, green 215 and red 24 (280 - 256).
        for (int i = 0; i < 256 && bits == 8; ++i) bi->bmiColors[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i * 7), 0};
        bitmap = CreateDIBSection(dc, bi, DIB_RGB_COLORS, &bits_, nullptr, 0);
        // The previous bitmap is kept because the destructor has to select it back before it can
        // delete this one.
        old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bitmap));
        // DIB rows are padded to whole 32-bit units. At 24 bits, 3 pixels are 72 bits, (72 + 31) /
        // 32 = 3 units, so 12 bytes and not 9; 40 pixels fill exactly 120 bytes.
        size = size_t(((w * bits + 31) / 32) * 4) * size_t(h);
        // The known fill makes two sections of the same size and depth start equal, and lets a
        // test recognise pixels that were never drawn.
        memset(bits_, 0x5A, size);
    }
    ~Section() {
        // The order matters: a bitmap must not be deleted while it is selected into a device
        // context, so it is swapped out first. The screen context came from GetDC and is therefore
        // released, not deleted.
        SelectObject(dc, old);
        DeleteObject(reinterpret_cast<HGDIOBJ>(bitmap));
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
    }
    std::vector<uint8_t> Bytes() const {
        // GDI may still hold batched drawing calls; without the flush the memory could be read
        // before they have reached it.
        GdiFlush();
        const auto *p = static_cast<const uint8_t *>(bits_);
        return {p, p + size};
    }
    int width, height;
    HDC screen, dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    // Points into memory that belongs to the bitmap, so it is valid only until the destructor
    // deletes that bitmap.
    void *bits_ = nullptr;
    size_t size;
};

// A 40 x 30 picture with a palette or without.
std::unique_ptr<YBitmapBase> Picture(int bits) {
    auto b = std::make_unique<YBitmapBase>(40, 30, UINT(bits), ORDER_RGB, nullptr, TOP_LEFT, 0x202020, 1, nullptr, 0);
    // Every third column is written, at 8 bits as a palette index (the 0x01 high byte marks an
    // index in a COLORREF) and otherwise as a colour. The values stay within a byte: x * 6 reaches
    // 234 and y * 8 reaches 232.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; x += 3) b->PutPixelColor(y, x, bits == 8 ? 0x01000000u | unsigned((x + y) % 200) : RGB(x * 6, y * 8, 90));
    return b;
}

TEST(Paint, EqualsTheDisplayCallAtEveryDepth) {
    LiveCheck live;
    struct Rects {
        const char *what;
        RECT src, clipSrc, dst, clipDst;
        // Written out by hand for each row of the table, so the expected argument does not depend
        // on the class's own test for emptiness. The second row has left and right both 10: its
        // height is 40, but it still counts as empty.
        bool srcNull; // the class hands null for the empty source
    } rects[] = {
        {"whole bitmap", {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 40, 30}, {0, 0, 0, 0}, true},
        {"zero-width source paints the whole bitmap", {10, 10, 10, 50}, {0, 0, 0, 0}, {3, 2, 60, 50}, {0, 0, 0, 0}, true},
        {"stretched part, clipped", {5, 5, 25, 20}, {6, 6, 20, 18}, {0, 0, 64, 48}, {4, 4, 50, 40}, false},
    };
    // Three section depths, two picture depths and three rectangle sets give 18 combinations, each
    // with fresh objects.
    for (int sectionBits : {8, 24, 32}) {
        for (int pictureBits : {8, 24}) {
            for (const Rects &r : rects) {
                SCOPED_TRACE(testing::Message() << "section " << sectionBits << " picture " << pictureBits << ": " << r.what);
                auto b = Picture(pictureBits);
                b->SetSrcRect(const_cast<RECT *>(&r.src));
                b->SetClipSrcRect(const_cast<RECT *>(&r.clipSrc));
                b->SetDstRect(const_cast<RECT *>(&r.dst));
                b->SetClipDstRect(const_cast<RECT *>(&r.clipDst));
                Section ours(64, 48, sectionBits), direct(64, 48, sectionBits);
                YPaint paint(b.get(), ours.dc);
                ASSERT_EQ(paint.PaintDC(SRCCOPY), 1);
                // Takes its argument by reference because it returns the address: the pointer must
                // lead to the table entry, which outlives the call.
                auto nullIfEmpty = [](const RECT &x) { return IsRectEmpty(&x) ? nullptr : &x; };
                ASSERT_EQ(_pY_PaintDC(direct.dc, b->GetHandle(), r.srcNull ? nullptr : &r.src, nullIfEmpty(r.clipSrc),
                                      &r.dst, nullIfEmpty(r.clipDst), SRCCOPY),
                          1);
                EXPECT_EQ(ours.Bytes(), direct.Bytes());
                // Equal surfaces would also result if neither call drew anything, so the result is
                // compared with an untouched section too.
                EXPECT_NE(ours.Bytes(), Section(64, 48, sectionBits).Bytes()) << "something was painted";

                // a row buffer of the picture's rows 4 to 9
                Section ours2(64, 48, sectionBits), direct2(64, 48, sectionBits);
                // Room for six rows packed one after another at the bitmap's own row length; row 4
                // + y of the picture lands at offset y * GetBytesPerLine().
                YBuffer rows(size_t(b->GetBytesPerLine()) * 6);
                for (int y = 0; y < 6; ++y) {
                    YBuffer row;
                    ASSERT_GT(b->GetRow(&row, 4 + y), 0);
                    memcpy(rows.Lock() + y * b->GetBytesPerLine(), row.Lock(), row.GetSize());
                    rows.Unlock();
                    row.Unlock();
                }
                YPaint buffered(b.get(), ours2.dc);
                // The 4 and 6 are the first row held in the buffer and the number of rows, and
                // must agree with how it was filled above.
                ASSERT_EQ(buffered.PaintDCBuffer(rows, 4, 6, SRCCOPY), 1);
                ASSERT_EQ(_pY_PaintDCBuffer(direct2.dc, b->GetHandle(), r.srcNull ? nullptr : &r.src,
                                            nullIfEmpty(r.clipSrc), &r.dst, nullIfEmpty(r.clipDst), SRCCOPY,
                                            rows.Lock(), 4, 6),
                          1);
                // Pairs with the Lock made inside the argument list of the direct call, whose
                // pointer had to stay usable for that whole call.
                rows.Unlock();
                EXPECT_EQ(ours2.Bytes(), direct2.Bytes());
            }
        }
    }
}

TEST(Paint, RegionPaintsAndChecks) {
    auto b = Picture(24);
    RECT whole{0, 0, 40, 30};
    b->SetDstRect(&whole);
    RECT r{5, 5, 20, 15};
    // The region is stored with the bitmap's handle, which both sides of each case use, so a
    // single call prepares them both.
    ASSERT_EQ(_pY_SetBitmapRgnRect(b->GetHandle(), nullptr, &r, 1), 1);
    // Pairs a call on the painter with the function expected to match it; the painter already
    // knows its device context, while the function has to be given one.
    struct Case {
        const char *what;
        std::function<int(YPaint &)> ours;
        std::function<int(HDC)> direct;
    } cases[] = {
        {"region paint", [](YPaint &p) { return p.PaintRgnDC(SRCCOPY); },
         [&](HDC dc) { RECT d{0, 0, 40, 30}; return _pY_PaintRgnDC(dc, b->GetHandle(), nullptr, nullptr, &d, nullptr, SRCCOPY); }},
        {"frame", [](YPaint &p) { return p.FrameRgn(1, nullptr); },
         [&](HDC dc) { return _pY_FrameBitmapRgn(dc, b->GetHandle(), nullptr, 1); }},
        {"colour", [](YPaint &p) { return p.ColorRgn(0x00FF00, nullptr); },
         [&](HDC dc) { return _pY_ColorBitmapRgn(dc, b->GetHandle(), nullptr, 0x00FF00); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Section ours(40, 30, 24), direct(40, 30, 24);
        YPaint paint(b.get(), ours.dc);
        ASSERT_EQ(c.ours(paint), 1);
        ASSERT_EQ(c.direct(direct.dc), 1);
        EXPECT_EQ(ours.Bytes(), direct.Bytes());
    }
    // A painter made without arguments has neither bitmap nor device context. Painting then
    // returns -1017 and also leaves that code at position 0 of the error list.
    YPaint none;
    EXPECT_EQ(none.PaintDC(SRCCOPY), -1017);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1017);
    // The bitmap alone is not enough: the painter becomes valid only when the device context is
    // set as well. SetDC returns the context held before, null the first time.
    none.SetBitmap(b.get());
    EXPECT_EQ(none.IsValid(), 0);
    Section s(4, 4, 24);
    EXPECT_EQ(none.SetDC(s.dc), nullptr);
    EXPECT_EQ(none.GetDC(), s.dc);
    EXPECT_EQ(none.IsValid(), 1);
    // The pointer is not null but leads to something that is no bitmap object, so this expects
    // IsValid to look further than a null test.
    none.SetBitmap(reinterpret_cast<YBitmapBase *>(&s));
    EXPECT_EQ(none.IsValid(), 0);
    EXPECT_EQ(none.PaintDC(SRCCOPY), -1017);
    // The factory hands out an object that the caller has to delete.
    delete YDraw::Yorl_CreateYDraw();
}

// The bitmap's palette is selected for the call only, also when it fails.
TEST(Paint, PaletteSelectedAndPutBack) {
    auto b = Picture(8);
    Section s(40, 30, 8);
    RGBQUAD entries[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    // This small bitmap serves only as the source of a palette to copy.
    YBitmapBase two(2, 2, 1, ORDER_RGB, entries, TOP_LEFT, 0, 1, nullptr, 0);
    HPALETTE before = _pY_DupPalette(two.GetHandle()->hPalette);
    ASSERT_NE(before, nullptr);
    // Selecting a palette of the test's own gives the context a recognisable current palette, so
    // each later check can tell whether the painter put it back.
    SelectPalette(s.dc, before, FALSE);
    YPaint paint(b.get(), s.dc);
    ASSERT_EQ(paint.PaintDC(SRCCOPY), 1); // no palette of its own: none selected
    EXPECT_EQ(GetCurrentObject(s.dc, OBJ_PAL), reinterpret_cast<HGDIOBJ>(before));
    // Either way the bitmap ends up with a palette of its own, as the check below requires: if
    // none is created here, a copy of the one in its handle is set instead.
    HPALETTE own = b->CreatePaintPalette(s.dc);
    if (!own) {
        own = _pY_DupPalette(b->GetHandle()->hPalette);
        b->SetPalette(own);
    }
    ASSERT_NE(b->GetPalette(), nullptr);
    ASSERT_EQ(paint.PaintDC(SRCCOPY), 1);
    EXPECT_EQ(GetCurrentObject(s.dc, OBJ_PAL), reinterpret_cast<HGDIOBJ>(before));
    // without the display library the call fails and the palette is back
    YBase::UnloadLibraries(YL_DISPLAY);
    EXPECT_EQ(paint.PaintDC(SRCCOPY), -1040);
    EXPECT_EQ(GetCurrentObject(s.dc, OBJ_PAL), reinterpret_cast<HGDIOBJ>(before));
    // The library has to be loaded again here, because the tests that follow rely on the one load
    // made by the environment.
    ASSERT_EQ(YBase::LoadLibraries(YL_DISPLAY) & YL_DISPLAY, YL_DISPLAY);
    // The palette is still selected, and a selected palette must not be deleted, so the stock one
    // takes its place first.
    SelectPalette(s.dc, reinterpret_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteObject(reinterpret_cast<HGDIOBJ>(before));
}

// ---- YPaintEffect ---------------------------------------------------------------------

TEST(PaintEffect, DefaultsAndRecords) {
    YPaintEffect e;
    // COLORREF keeps red in the low byte, so 255 is pure red and 0xFF0000 is pure blue.
    EXPECT_EQ(e.GetForegroundColor(), 255u);
    EXPECT_EQ(e.GetBackgroundColor(), 0xFF0000u);
    _GRADDLGPARM g{};
    ASSERT_EQ(e.GetGradientParameters(&g), 1);
    EXPECT_EQ((std::vector<uint32_t>{g.uStructSize, g.uStyle, g.crStart, g.crEnd, g.uSteps}),
              (std::vector<uint32_t>{20, 1000, 0, 0xFFFFFF, 2}));
    // The size goes in as 12 but reads back as 36, the size of nine 4-byte fields. The last colour
    // lies well beyond the first 12 bytes, so its survival shows that the given size does not
    // limit the copy.
    _EFXDLGPARM fx{12, 7, 8, 9, 10, 1, 0x112233, 4, 0x445566};
    ASSERT_EQ(e.SetEffectParameters(&fx), 1);
    _EFXDLGPARM back{};
    ASSERT_EQ(e.GetEffectParameters(&back), 1);
    EXPECT_EQ(back.uStructSize, 36u);
    EXPECT_EQ(back.crWand, 0x445566u) << "all 36 bytes are stored";
    EXPECT_EQ(e.SetEffectParameters(nullptr), -1002);
    EXPECT_EQ(e.GetShapeParameters(nullptr), -1002);

    // a record constructor changes that record only
    _SHAPEDLGPARM shape{80, 3000, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    // The fields of this record hold different values, so a field stored in the wrong place would
    // show up in the byte comparison.
    YPaintEffect withShape(&shape);
    _SHAPEDLGPARM s{};
    ASSERT_EQ(withShape.GetShapeParameters(&s), 1);
    EXPECT_EQ(memcmp(&s, &shape, sizeof s), 0);
    _TEXTDLGPARM t1{}, t2{};
    _TRANSDLGPARM r1{}, r2{};
    // Only the effects record of e has been changed so far, so its text record still holds the
    // defaults and can serve as the reference.
    e.GetTextParameters(&t1);
    withShape.GetTextParameters(&t2);
    EXPECT_EQ(memcmp(&t1, &t2, sizeof t1), 0);
    EXPECT_EQ(t1.uStructSize, 56u);
    EXPECT_EQ(t1.crText, 0xFFFFFFu);
    YPaintEffect plain;
    plain.GetTransitionParameters(&r1);
    withShape.GetTransitionParameters(&r2);
    EXPECT_EQ(memcmp(&r1, &r2, sizeof r1), 0);
    EXPECT_EQ(r1.uStructSize, 52u);
    EXPECT_EQ(r1.crWand, 255u);

    EXPECT_EQ(e.SetInnerBandWidth(3), 1);
    EXPECT_EQ(e.GetInnerBandWidth(), 3u);
    EXPECT_EQ(e.SetOuterBandHilite(0xABCDEF), 1);
    EXPECT_EQ(e.GetOuterBandHilite(), 0xABCDEFu);
    RECT none{};
    // No device context or bitmap has been given to e, so drawing is refused with the same code as
    // in YPaint.
    EXPECT_EQ(e.DrawFrame(&none, 0), -1017);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1017);
    EXPECT_EQ(e.PaintBitmap(0, 0, 1, SRCCOPY), -1017);
    delete YPaintEffect::Yorl_CreateYPaintEffect();

    // the bitmap's companion is bound to it
    YBitmapBase owner(4, 4, 24, ORDER_RGB, nullptr, TOP_LEFT, 0, 1, nullptr, 0);
    // The second call returns the same pointer: the bitmap keeps one companion, and the test must
    // not delete it.
    auto *companion = dynamic_cast<YPaintEffect *>(owner.PaintEffect());
    ASSERT_NE(companion, nullptr);
    EXPECT_EQ(owner.PaintEffect(), companion);
    EXPECT_NE(dynamic_cast<YPaint *>(owner.Paint()), nullptr);
}

// Each drawing call is the effects function with the record fields at their places.
TEST(PaintEffect, DrawingEqualsTheEffectsCalls) {
    LiveCheck live;
    auto bitmap = Picture(24);
    auto fill = Picture(24);
    fill->Reverse();
    YPaintEffect e;
    // The five band colours all differ, so exchanged arguments would change the picture. The frame
    // function takes the bands in the order middle, inner, outer, with shadow before highlight.
    e.SetMiddleBandWidth(2);
    e.SetMiddleBandColor(0x00FF00);
    e.SetInnerBandWidth(1);
    e.SetInnerBandShadowColor(0x333333);
    e.SetInnerBandHilite(0xCCCCCC);
    e.SetOuterBandWidth(2);
    e.SetOuterBandShadowColor(0x111111);
    e.SetOuterBandHilite(0xEEEEEE);
    // The style is 0 in the record, but the call under test passes its own, and that one is what
    // the effects function is expected to receive.
    _GRADDLGPARM g{20, 0, 0x0000FF, 0xFF00FF, 16};
    e.SetGradientParameters(&g);
    _SHAPEDLGPARM sh{80, 0, 0x00FFFF, 0, 0xFF8000, 0, 0x000080, 1, 2, 0xFFFFFF, 0x404040, 1, 2, 0xFFFFFF, 0x202020,
                     1, 2, 3, 3, 0x101010};
    e.SetShapeParameters(&sh);
    // The order differs between record and function: the record lists 0x0000FF, 0x00FF00,
    // 0x404040, while the text functions take 0x404040 before 0x00FF00.
    _TEXTDLGPARM tx{56, nullptr, 1, 0, 1, 0, 0, nullptr, 0x0000FF, 0x00FF00, 0x404040, 2, 2, 0};
    e.SetTextParameters(&tx);
    _EFXDLGPARM fx{36, 0, 1, 0, 1, 0, 0, 0, 0};
    e.SetEffectParameters(&fx);
    _TRANSDLGPARM tr{52, 0, 0x00FF00, 0x0000FF, 4, 0, 1, 0, 1, 0, 0, 0, 0};
    e.SetTransitionParameters(&tr);
    e.SetBitmap(bitmap.get());
    RECT whole{0, 0, 40, 30};
    // PaintBitmap and PaintRgnDCEffect take no rectangle and use the one stored in the bitmap, so
    // it has to equal the rectangle written out in the direct calls.
    bitmap->SetDstRect(&whole);
    fill->SetDstRect(&whole);
    RECT rc{4, 3, 36, 26};
    char text[] = "Yx";

    struct Case {
        const char *what;
        std::function<int()> ours;
        std::function<int(HDC)> direct;
        // Says whether the object gets the fill bitmap for this case; the direct call then has to
        // supply the matching background itself.
        bool fill;
    };
    Section source(40, 30, 24);
    // Gives the blit real picture content to copy; both sides read from this same context.
    YPaint(bitmap.get(), source.dc).PaintDC(SRCCOPY);
    // The lambdas capture by reference and run in the loop below, so they see the state of e at
    // that time, including the fill bitmap and device context set for the case.
    const Case cases[] = {
        {"frame", [&] { return e.DrawFrame(&rc, 0); },
         [&](HDC dc) { return _pY_EfxDrawFrame(dc, &rc, 0, 2, 0x00FF00, 1, 0x333333, 0xCCCCCC, 2, 0x111111, 0xEEEEEE); }, false},
        {"gradient", [&] { return e.DrawGradient(&rc, EFX_GRADIENT_ANGLE_TO_LT); },
         [&](HDC dc) { return _pY_EfxGradientFillRect(dc, &rc, EFX_GRADIENT_ANGLE_TO_LT, 0x0000FF, 0xFF00FF, 16); }, false},
        {"pattern in the new object's colours", [&] { return e.DrawPattern(&rc, EFX_PATTERN_CROSS); },
         [&](HDC dc) { return _pY_EfxPatternFillRect(dc, &rc, EFX_PATTERN_CROSS, 0xFF0000, 0x0000FF); }, false},
        {"shape", [&] { return e.Draw3dShape(&rc, UINT(EFX_SHAPE_RECTANGLE)); },
         [&](HDC dc) {
             return _pY_EfxDraw3dShape(dc, EFX_SHAPE_RECTANGLE, &rc, 0x00FFFF, nullptr, nullptr, 0, 0xFF8000, 0, 0x000080, 1,
                                       2, 0xFFFFFF, 0x404040, 1, 2, 0xFFFFFF, 0x202020, 1, 2, 3, 3, 0x101010, nullptr);
         }, false},
        {"text", [&] { return e.Draw3dText(&rc, text, 0); },
         [&](HDC dc) { return _pY_EfxDraw3dText(dc, text, &rc, 1, 2, 2, 0x0000FF, 0x404040, 0x00FF00, nullptr, nullptr); }, false},
        {"turned text", [&] { return e.Draw3dText(&rc, text, 450); },
         [&](HDC dc) {
             // An angle other than 0 leads to a different function, which takes the angle after
             // the rectangle; the angle 0 of the case before leads to the plain one.
             return _pY_EfxDrawRotated3dText(dc, text, &rc, 450, 1, 2, 2, 0x0000FF, 0x404040, 0x00FF00, nullptr, nullptr);
         }, false},
        {"effect blit", [&] { return e.EffectBlt(2, 2, 30, 20, source.dc, 1, 1, 1000, 1, 1, SRCCOPY); },
         [&](HDC dc) { return _pY_EfxEffectBlt(dc, 2, 2, 30, 20, source.dc, 1, 1, 1000, 1, 0, 1, 1, 0, 0, 0, 0, SRCCOPY); }, false},
        {"transition", [&] { return e.PaintTransition(&rc, 3, 1000, 1, 1, SRCCOPY); },
         [&](HDC dc) { return _pY_EfxPaintTransition(dc, 3, 0x00FF00, 0x0000FF, 4, &rc, 1000, 1, 0, 1, 1, 0, 0, 0, 0, SRCCOPY); }, false},
        {"bitmap paint", [&] { return e.PaintBitmap(1000, 1, 1, SRCCOPY); },
         [&](HDC dc) {
             RECT d{0, 0, 40, 30};
             return _pY_EfxPaintBitmap(dc, bitmap->GetHandle(), nullptr, nullptr, &d, nullptr, 1000, 1, 0, 1, 1, 0, 0, 0, 0, SRCCOPY);
         }, false},
        {"region paint with an effect", [&] { return e.PaintRgnDCEffect(1000, SRCCOPY); },
         [&](HDC dc) {
             RECT d{0, 0, 40, 30};
             // The effect number comes last here, after the raster operation, whereas the method
             // takes it first.
             return _pY_PaintRgnDCEffect(dc, bitmap->GetHandle(), nullptr, nullptr, &d, nullptr, SRCCOPY, 1000);
         }, false},
        {"shape on the fill bitmap", [&] { return e.Draw3dShape(&rc, UINT(EFX_SHAPE_RECTANGLE)); },
         [&](HDC dc) {
             // the background: the whole fill bitmap painted into a memory DC
             Section back(40, 30, 32);
             // The painted context goes where the plain shape case passes null. The section has to
             // live until the shape is drawn, hence its place inside the lambda.
             YPaint(fill.get(), back.dc).PaintDC(SRCCOPY);
             return _pY_EfxDraw3dShape(dc, EFX_SHAPE_RECTANGLE, &rc, 0x00FFFF, back.dc, nullptr, 0, 0xFF8000, 0, 0x000080,
                                       1, 2, 0xFFFFFF, 0x404040, 1, 2, 0xFFFFFF, 0x202020, 1, 2, 3, 3, 0x101010, nullptr);
         }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Section ours(40, 30, 32), direct(40, 30, 32);
        // Set anew for every case, to null where no fill is wanted, so that one case cannot
        // influence the next. The device context changes too, as the sections last for one pass
        // only.
        e.SetFillBitmap(c.fill ? fill.get() : nullptr, nullptr);
        e.SetDC(ours.dc);
        ASSERT_EQ(c.ours(), 1);
        ASSERT_EQ(c.direct(direct.dc), 1);
        EXPECT_EQ(ours.Bytes(), direct.Bytes());
        EXPECT_NE(ours.Bytes(), Section(40, 30, 32).Bytes()) << "something was drawn";
    }
    e.SetFillBitmap(nullptr, nullptr);

    // a new object's pattern is red on blue
    YPaintEffect fresh;
    Section s(16, 16, 32);
    fresh.SetDC(s.dc);
    RECT all{0, 0, 16, 16};
    ASSERT_EQ(fresh.DrawPattern(&all, EFX_PATTERN_CROSS), 1);
    const std::vector<uint8_t> px = s.Bytes();
    bool red = false, blue = false;
    for (size_t i = 0; i < px.size(); i += 4) {
        // A 32-bit pixel lies in memory as blue, green, red and an unused byte, so the bytes 00 00
        // FF give 0xFF0000, red. This is the reverse of COLORREF, where red is 0x0000FF.
        const uint32_t c = uint32_t(px[i + 2]) << 16 | uint32_t(px[i + 1]) << 8 | px[i]; // 0xRRGGBB
        red |= c == 0xFF0000;
        blue |= c == 0x0000FF;
        // Also proves that the pattern covers the whole square, since an untouched pixel would
        // read 0x5A5A5A.
        EXPECT_TRUE(c == 0xFF0000 || c == 0x0000FF) << std::hex << c;
    }
    EXPECT_TRUE(red && blue);
}

// Shape 6005 fills the region given, and only it.
TEST(PaintEffect, RegionShapeFillsOnlyTheRegion) {
    LiveCheck live;
    YPaintEffect e;
    _SHAPEDLGPARM sh{80, 0, 0x00FFFF, 0, 0x0000FF, 0, 0x0000FF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    e.SetShapeParameters(&sh);
    Section s(30, 30, 32);
    e.SetDC(s.dc);
    // Right and bottom edges are excluded: columns 5 to 14 and rows 6 to 19, which is 10 by 14 or
    // 140 pixels.
    HRGN rgn = CreateRectRgn(5, 6, 15, 20);
    RECT all{0, 0, 30, 30};
    // Passing a region handle in place of a shape number picks the overload for regions. The
    // rectangle covers the whole section, so only the region can limit the fill.
    ASSERT_EQ(e.Draw3dShape(&all, rgn), 1);
    const std::vector<uint8_t> px = s.Bytes();
    int inside = 0, changedOutside = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            // Rows of 32-bit pixels need no padding, so the offset is simple: x = 5, y = 6 is
            // pixel 185, at byte 740.
            const uint8_t *p = &px[size_t(y * 30 + x) * 4];
            // A pixel counts as changed when one of its three colour bytes has left the fill
            // value; the fourth byte is ignored. None of the colours in the record equals the
            // fill, so drawn pixels cannot be missed.
            const bool changed = !(p[0] == 0x5A && p[1] == 0x5A && p[2] == 0x5A);
            if (x >= 5 && x < 15 && y >= 6 && y < 20)
                inside += changed;
            else
                changedOutside += changed;
        }
    EXPECT_EQ(inside, 10 * 14);
    EXPECT_EQ(changedOutside, 0);
    // The region still belongs to the test after the call and has to go before the LiveCheck
    // counts GDI objects at the end of the scope.
    DeleteObject(reinterpret_cast<HGDIOBJ>(rgn));
}

} // namespace
