// Every export family of the effects library with the n-th allocation made
// to fail, for n = 0, 1, 2 ... until a call runs through: each call returns a
// status (1, or -1 for the memory it could not have), no exception leaves
// the C interface, and a call after the failures works as before.
#include <yx/yxeffects.h>
#include <yx/yxkernel.h>
#include <yx/yxplatform.h>

#include "fail_alloc.h"

namespace {

// An off-screen picture: a memory DC with its own bitmap selected, owned together and freed when
// the object leaves scope, also when an ASSERT ends the test early.
struct Surface {
    HDC dc = nullptr;
    HBITMAP bm = nullptr, old = nullptr;
    Surface(int w, int h) {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        // Made compatible with the screen DC, not with `dc`: a new memory DC holds a 1 x 1
        // monochrome bitmap, so a bitmap matched to it would be monochrome.
        bm = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(nullptr, screen);
        old = reinterpret_cast<HBITMAP>(SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm)));
        // A new bitmap's pixels are undefined until painted.
        PatBlt(dc, 0, 0, w, h, WHITENESS);
    }
    ~Surface() {
        // A bitmap can't be deleted while a DC has it selected, so the old one goes back first.
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(old));
        DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
        DeleteDC(dc);
    }
};

TEST(EffectsUnderAllocationFailure, EveryFamilyAnswersAStatus) {
    Surface dst(48, 32), src(48, 32);
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    // Fixtures are made ahead of RunUnderFailures, so that failed allocations strike the calls
    // under test and not the setup.
    ASSERT_EQ(Y_CreateBitmap(&bmp, 1, 48, 32, 24, 0, nullptr, 0, nullptr, 0), 1);
    const RECT r{2, 3, 46, 30};
    HFONT font = CreateFontA(-14, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, "Arial");
    // Each entry is called again until it runs through, so a lambda must leave the captured
    // surfaces, bitmap and font usable for the next attempt.
    yx::test::RunUnderFailures({
        {"EffectBlt plain",
         [&] { return Y_EfxEffectBlt(dst.dc, 0, 0, 48, 32, src.dc, 0, 0, 1000, 4, 0, 1, 1, FALSE, 0, 0, 0, SRCCOPY); }},
        {"EffectBlt circular wipe",
         [&] { return Y_EfxEffectBlt(dst.dc, 0, 0, 48, 32, src.dc, 0, 0, 4000, 4, 0, 1, 1, FALSE, 0, 0, 0, SRCCOPY); }},
        {"EffectBlt random blocks",
         [&] {
             // Keep the code within 12000 to 12009: an unknown code such as 17000 gets one plain
             // copy, and the wipe's own allocations would go untested.
             return Y_EfxEffectBlt(dst.dc, 0, 0, 48, 32, src.dc, 0, 0, 12005, 4, 0, 1, 1, FALSE, 0, 0, 0, SRCCOPY);
         }},
        {"EffectBlt shape wipe",
         [&] {
             return Y_EfxEffectBlt(dst.dc, 0, 0, 48, 32, src.dc, 0, 0, 15001, 4, 0, 1, 1, FALSE, 0, 0, 0, SRCCOPY);
         }},
        {"EffectBlt transparent pass",
         [&] {
             // Pass 2 of 3 with white as the transparent colour, which the source is filled with
             // at the start.
             return Y_EfxEffectBlt(dst.dc, 0, 0, 48, 32, src.dc, 0, 0, 2000, 4, 0, 2, 3, TRUE, RGB(255, 255, 255), 0, 0,
                                   SRCCOPY);
         }},
        {"PaintBitmap",
         [&] {
             return Y_EfxPaintBitmap(dst.dc, &bmp, nullptr, nullptr, &r, nullptr, 11000, 4, 0, 1, 1, FALSE, 0, 0, 0,
                                     SRCCOPY);
         }},
        {"PaintTransition",
         [&] {
             return Y_EfxPaintTransition(dst.dc, 1004, 0, RGB(200, 10, 10), 16, &r, 3000, 4, 0, 1, 1, FALSE, 0, 0, 0,
                                         SRCCOPY);
         }},
        {"Draw3dText block",
         [&] {
             return Y_EfxDraw3dText(dst.dc, "Ab", &r, 0x7, 5, 4, 0, RGB(9, 9, 9), RGB(250, 250, 0), font, nullptr);
         }},
        {"DrawRotated3dText",
         [&] {
             return Y_EfxDrawRotated3dText(dst.dc, "Ab", &r, 300, 0x6, 3, 3, 0, RGB(9, 9, 9), RGB(250, 250, 0), font,
                                           src.dc);
         }},
        {"DrawFrame",
         [&] {
             // A fresh copy per attempt, so each starts from 2, 3, 46, 30 whatever the last call
             // did to its rectangle.
             RECT io = r;
             return Y_EfxDrawFrame(dst.dc, &io, 0x111, 3, 0, 2, 0, RGB(255, 255, 255), 2, 0, RGB(255, 255, 255));
         }},
        {"GradientFillRect", [&] { return Y_EfxGradientFillRect(dst.dc, &r, 5003, 0, RGB(0, 0, 250), 32); }},
        {"PatternFillRect", [&] { return Y_EfxPatternFillRect(dst.dc, &r, 3, 0, RGB(0, 0, 250)); }},
        {"Draw3dShape",
         [&] {
             return Y_EfxDraw3dShape(dst.dc, 1, &r, RGB(1, 2, 3), src.dc, nullptr, 1, RGB(200, 0, 0), 1, 0, 1, 2,
                                     RGB(255, 255, 255), 0, 1, 2, RGB(255, 255, 255), 0, 1, 2, 3, 3, RGB(60, 60, 60),
                                     nullptr);
         }},
    });
    // Both text entries share this font, so it is deleted only after the last attempt.
    DeleteObject(reinterpret_cast<HGDIOBJ>(font));
    Y_FreeBitmap(&bmp);
}

} // namespace
