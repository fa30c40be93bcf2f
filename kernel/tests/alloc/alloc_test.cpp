// The kernel's main call families with the n-th allocation made to fail in
// turn: every call answers a status, no exception leaves it, and the same
// call works as before afterwards.
#include <yx/yxkernel.h>

#include "alloc_picture.h"
#include "fail_alloc.h"

#include <cstdint>

namespace {

using yx::test::Empty;
using yx::test::Picture;

// Each entry is a name and a self-contained call that returns a status, 1 meaning success. The
// pictures are built inside the call, so their own allocations can be the failing ones, and every
// run starts from a fresh picture instead of one a failed call has touched.
TEST(KernelUnderAllocationFailure, EveryFamilyAnswersAStatus) {
    yx::test::RunUnderFailures({
        {"resize resampled",
         [] {
             Picture p;
             return p.status != 1 ? p.status : Y_SizeBitmap(&p.b, 61, 17, RESIZE_RESAMPLE);
         }},
        {"resize bicubic",
         [] {
             Picture p;
             return p.status != 1 ? p.status : Y_SizeBitmap(&p.b, 13, 40, RESIZE_BICUBIC);
         }},
        {"rotate any angle, resampled",
         [] {
             Picture p;
             // Angles are in hundredths of a degree: 3300 turns by 33 degrees.
             return p.status != 1 ? p.status : Y_RotateBitmap(&p.b, 3300, ROTATE_RESIZE | ROTATE_RESAMPLE, 0);
         }},
        {"rotate 90",
         [] {
             Picture p;
             return p.status != 1 ? p.status : Y_RotateBitmap90(&p.b, TRUE, 0, 100);
         }},
        {"shear",
         [] {
             Picture p;
             return p.status != 1 ? p.status : Y_ShearBitmap(&p.b, 2500, TRUE, RGB(1, 2, 3));
         }},
        {"colour resolution to 8 bits, optimised and dithered",
         [] {
             Picture p;
             Empty out;
             // One flags argument carries both choices: the palette kind in the low 16 bits and
             // the dithering method shifted above them.
             const int st = p.status != 1 ? p.status
                                          : Y_ColorResBitmap(&p.b, &out.b, 8,
                                                             CRP_OPTIMIZEDPALETTE | (CRD_FLOYDSTEINDITHERING << 16),
                                                             nullptr, nullptr, 0, nullptr, nullptr);
             return st;
         }},
        {"combine",
         [] {
             Picture a, b;
             // Reports the first picture that failed, so a set-up failure is passed on as a status
             // like one from the call under test.
             if (a.status != 1 || b.status != 1) return a.status != 1 ? a.status : b.status;
             return Y_CombineBitmap(&a.b, 3, 2, 20, 15, &b.b, 1, 1, CB_OP_AVG);
         }},
        {"view perspective",
         [] {
             Picture p;
             Empty out;
             const int st = p.status != 1 ? p.status : Y_ChangeBitmapViewPerspective(&out.b, &p.b, 4);
             return st;
         }},
        {"colour count",
         [] {
             Picture p;
             uint32_t n = 0;
             return p.status != 1 ? p.status : Y_GetBitmapColorCountExt(&p.b, &n, nullptr);
         }},
        {"compressed rows",
         [] {
             Picture p(1, 90, 40);
             if (p.status != 1) return p.status;
             const int st = Y_ToggleBitmapCompression(&p.b);
             // Toggled twice, so the way back runs under failing allocations too, but only if the
             // first toggle worked.
             return st != 1 ? st : Y_ToggleBitmapCompression(&p.b);
         }},
        {"bitmap lists",
         [] {
             HBITMAPLIST list = nullptr, copy = nullptr;
             // Each step runs only after a success. The handles start null and are checked one by
             // one at the end, so whatever lists exist are released whichever step failed.
             int st = yx::test::ListOfPictures(&list, 3);
             if (st == 1) st = Y_CopyBitmapListItems(&copy, list, 0, 3);
             if (st == 1) st = Y_ColorResBitmapList(copy, 8, CRP_OPTIMIZEDPALETTE, nullptr, nullptr, 0);
             if (copy) Y_DestroyBitmapList(copy);
             if (list) Y_DestroyBitmapList(list);
             return st;
         }},
        {"DIB round trip",
         [] {
             Picture p;
             if (p.status != 1) return p.status;
             HGLOBAL dib = Y_ConvertToDIB(&p.b);
             // The conversion answers a handle, not a status, so null is reported as -1, the
             // kernel's no-memory status.
             if (!dib) return -1;
             Empty back;
             const int st = Y_ChangeFromDIB(&back.b, dib);
             // After a success the block belongs to the new bitmap and goes with it. After a
             // failure it is still this call's to free.
             if (st != 1) GlobalFree(dib);
             return st;
         }},
    });
}

} // namespace
