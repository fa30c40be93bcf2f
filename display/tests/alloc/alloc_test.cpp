// The display library's main call families with the n-th allocation made to
// fail in turn: every call answers a status, no exception leaves it, and the
// same call works as before afterwards.
#include <yx/yxdisplay.h>
#include <yx/yxkernel.h>
#include <yx/yxplatform.h>

#include "alloc_picture.h"
#include "fail_alloc.h"

namespace {

using yx::test::Empty;
using yx::test::Picture;

// A memory DC over a bitmap of its own.
struct Surface {
    HDC dc;
    HBITMAP bm, old;
    Surface() {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        // Made from the screen DC, since a fresh memory DC holds a monochrome bitmap and would
        // give a monochrome one here.
        bm = CreateCompatibleBitmap(screen, 64, 48);
        ReleaseDC(nullptr, screen);
        old = reinterpret_cast<HBITMAP>(SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm)));
    }
    ~Surface() {
        // A bitmap can't be deleted while selected into a DC, so the first one is put back before
        // the deletes.
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(old));
        DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
        DeleteDC(dc);
    }
};

// A picture with an elliptic region less a polygon.
int WithRegion(Picture &p) {
    // A picture whose own allocation failed has no image to work on, so its status is passed on as
    // the result. Status 1 is success throughout these tests.
    if (p.status != 1) return p.status;
    const RECT e{3, 2, 30, 20};
    int st = Y_SetBitmapRgnEllipse(&p.b, nullptr, &e, Y_RGN_SET);
    const POINT tri[] = {{5, 5}, {25, 8}, {10, 19}};
    if (st == 1) st = Y_SetBitmapRgnPolygon(&p.b, nullptr, tri, 3, WINDING, Y_RGN_ANDNOTRGN);
    return st;
}

// Each entry is a call family that returns a status. It builds its pictures inside the lambda, so
// a run cut short by a failed allocation leaves no half-made picture to the next; only the surface
// and the target rectangle are shared.
TEST(DisplayUnderAllocationFailure, EveryFamilyAnswersAStatus) {
    Surface s;
    const RECT dst{0, 0, 64, 48};
    yx::test::RunUnderFailures({
        {"paint, stretched",
         [&] {
             Picture p;
             return p.status != 1 ? p.status : Y_PaintDC(s.dc, &p.b, nullptr, nullptr, &dst, nullptr, SRCCOPY);
         }},
        {"paint 8-bit with a palette",
         [&] {
             Picture p(8);
             return p.status != 1 ? p.status : Y_PaintDC(s.dc, &p.b, nullptr, nullptr, &dst, nullptr, SRCCOPY);
         }},
        {"regions set, combined and painted",
         [&] {
             Picture p;
             const int st = WithRegion(p);
             return st != 1 ? st : Y_PaintRgnDC(s.dc, &p.b, nullptr, nullptr, &dst, nullptr, SRCCOPY);
         }},
        {"region by colour and magic wand",
         [&] {
             Picture p;
             if (p.status != 1) return p.status;
             // The wand's region is joined to the one made by colour, so the second call works on
             // a bitmap that already has a region.
             const int st = Y_SetBitmapRgnColor(&p.b, RGB(0, 0, 0), Y_RGN_SET);
             return st != 1 ? st : Y_SetBitmapRgnMagicWand(&p.b, 10, 10, 40, Y_RGN_OR);
         }},
        {"region handle and mask",
         [&] {
             Picture p;
             int st = WithRegion(p);
             HRGN rgn = nullptr;
             if (st == 1) st = Y_GetBitmapRgnHandle(&p.b, nullptr, &rgn);
             // The handle is the test's to delete, and this comes before the status check so that
             // it also happens when a later step gives up.
             if (rgn) DeleteObject(reinterpret_cast<HGDIOBJ>(rgn));
             Empty mask;
             return st != 1 ? st : Y_CreateMaskFromBitmapRgn(&p.b, &mask.b);
         }},
        {"frame of a region",
         [&] {
             Picture p;
             const int st = WithRegion(p);
             return st != 1 ? st : Y_FrameBitmapRgn(s.dc, &p.b, nullptr, 1);
         }},
        {"half-tone",
         [] {
             Picture p;
             return p.status != 1 ? p.status : Y_HalfToneBitmap(&p.b, 0);
         }},
        {"device-dependent bitmap round trip",
         [&] {
             Picture p;
             if (p.status != 1) return p.status;
             HBITMAP ddb = Y_ConvertToDDB(s.dc, &p.b);
             // The conversion answers a handle and not a status, so a null one is turned into -1
             // to count as a failure.
             if (!ddb) return -1;
             Empty back;
             const int st = Y_ConvertFromDDB(s.dc, &back.b, ddb, nullptr);
             DeleteObject(reinterpret_cast<HGDIOBJ>(ddb));
             return st;
         }},
        {"enhanced metafile round trip",
         [] {
             Picture p;
             if (p.status != 1) return p.status;
             HENHMETAFILE emf = Y_ConvertToEMF(&p.b);
             if (!emf) return -1;
             Empty back;
             // The status is kept in a variable so that the metafile is deleted whether or not the
             // conversion back worked.
             const int st = Y_ConvertFromEMF(&back.b, reinterpret_cast<HANDLE>(emf), 20, 12);
             DeleteEnhMetaFile(emf);
             return st;
         }},
        {"playback of a list",
         [] {
             HBITMAPLIST list = nullptr;
             int st = yx::test::ListOfPictures(&list, 3);
             Picture target;
             HPLAYBACK pb = nullptr;
             if (st == 1) st = target.status != 1 ? target.status : Y_CreatePlayback(&pb, &target.b, list);
             // Three steps fill the target, move to frame 0 and draw it, giving states 1, 2 and 4.
             // Waits and disposal aren't reached.
             for (int i = 0; st == 1 && i < 3; ++i) {
                 uint32_t state = 0;
                 st = Y_ProcessPlayback(pb, &state);
             }
             // The playback goes first, while the target and the list it points to still exist.
             // Both tests for null matter, as either creation may have failed.
             if (pb) Y_DestroyPlayback(pb, nullptr);
             if (list) Y_DestroyBitmapList(list); // a list given stays the caller's
             return st;
         }},
    });
}

} // namespace
