// Image processing's main call families with the n-th allocation made to
// fail in turn: every call answers a status, no exception leaves it, and the
// same call works as before afterwards.
#include <yx/yximgproc.h>
#include <yx/yxkernel.h>

#include "alloc_picture.h"
#include "fail_alloc.h"

#include <cstdint>
#include <functional>

namespace {

using yx::test::Picture;

// One operation on a fresh 24-bit (or 1-bit) picture.
std::function<long()> On(int bits, std::function<int(struct_YORL_Bitmap *)> op) {
    // Captured by value, since the callable outlives the parameters of On. The picture is built
    // inside the call, so a rerun starts from fresh pixels, and a failure while building it is
    // returned as the status without running op.
    return [bits, op] {
        Picture p(bits, 61, 47);
        return p.status != 1 ? p.status : op(&p.b);
    };
}

TEST(ImgprocUnderAllocationFailure, EveryFamilyAnswersAStatus) {
    yx::test::RunUnderFailures({
        {"spatial filter", On(24, [](struct_YORL_Bitmap *b) {
             // The filter record has room for one coefficient, and the eight in more follow it in
             // memory. Together they make nine: -1 eight times and 9 in the middle, with a sum of
             // 1.
             struct {
                 tagSPATIALFLT f;
                 int32_t more[8];
             } k{{1, 0, 3, {-1}}, {-1, -1, -1, 9, -1, -1, -1, -1}};
             return Y_SpatialFilterBitmap(b, &k.f);
         })},
        {"sharpen", On(24, [](struct_YORL_Bitmap *b) { return Y_SharpenBitmap(b, 500); })},
        {"median", On(24, [](struct_YORL_Bitmap *b) { return Y_MedianFilterBitmap(b, 5); })},
        {"oilify", On(24, [](struct_YORL_Bitmap *b) { return Y_OilifyBitmap(b, 4); })},
        {"histogram equalised", On(24, [](struct_YORL_Bitmap *b) { return Y_HistoEqualizeBitmap(b); })},
        {"hue turned", On(24, [](struct_YORL_Bitmap *b) { return Y_ChangeBitmapHue(b, 90); })},
        {"colour count", On(24, [](struct_YORL_Bitmap *b) {
             uint32_t n = 0;
             return Y_GetBitmapColorCount(b, &n);
         })},
        {"colour planes separated and merged", On(24, [](struct_YORL_Bitmap *b) {
             struct_YORL_Bitmap planes[4], *pp[4];
             for (int i = 0; i < 4; ++i) {
                 // The four planes are initialised before the separation, so the clean-up can read
                 // uFlags of each one even if the separation stops partway.
                 Y_InitBitmap(&planes[i], 0, 0, 0);
                 pp[i] = &planes[i];
             }
             int st = Y_ColorSeparateBitmap(b, pp, COLORSEP_HSV);
             yx::test::Empty merged;
             // Merging needs complete planes, so it is skipped after a failed separation, whose
             // status is then the answer.
             if (st == 1) st = Y_ColorMergeBitmap(&merged.b, pp, COLORSEP_HSV);
             // Runs on success and failure alike; planes without bit 0 in uFlags are passed over.
             for (auto &pl : planes)
                 if (pl.uFlags & 1) Y_FreeBitmap(&pl);
             return st;
         })},
        {"deskew", On(1, [](struct_YORL_Bitmap *b) {
             int32_t angle = 0;
             return Y_DeskewBitmap(b, &angle);
         })},
        {"despeckle", On(1, [](struct_YORL_Bitmap *b) { return Y_DespeckleBitmap(b); })},
        {"line removal", On(1, [](struct_YORL_Bitmap *b) {
             tagLINEREMOVE r{44, 0, 20, 4, 10, 10, 0, 0, LINEREMOVE_HORIZONTAL, nullptr, nullptr};
             return Y_LineRemoveBitmap(b, &r, nullptr, nullptr);
         })},
        {"dot removal", On(1, [](struct_YORL_Bitmap *b) {
             tagDOTREMOVE r{32, DOT_USE_SIZE, 1, 1, 3, 3, nullptr, nullptr};
             return Y_DotRemoveBitmap(b, &r, nullptr, nullptr);
         })},
        {"border removal", On(1, [](struct_YORL_Bitmap *b) { return Y_BorderRemoveBitmap(b, nullptr, nullptr, nullptr); })},
        {"auto-trim rectangle", On(1, [](struct_YORL_Bitmap *b) {
             // Left unset because the status alone is checked here, not the rectangle.
             RECT r;
             return Y_GetAutoTrimRect(b, 10, &r);
         })},
    });
}

} // namespace
