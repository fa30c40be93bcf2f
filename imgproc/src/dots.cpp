// Dot removal and inverted-text correction over the object finder.
#include "finder.h"
#include "export_guard.h"

namespace yx::imgproc {
namespace {

// Checks the bitmap and the options of two clean-up calls, then runs both through
// DocCleanFindObjects. Inverted text is recast as a dot search with its own size limits, and
// TextFilter stands between the finder and the caller's callback to judge the share of black. Both
// calls work on a local copy of the options, and write the resulting region handle back or delete
// it when there is no options record to hold it.
int CommonChecks(struct_YORL_Bitmap *pBitmap, int &nPolarity) {
    if (!IsValid(pBitmap)) return YX_ERR_BITMAP;
    if (pBitmap->nBitsPerPixel != 1) return YX_ERR_BPP;
    nPolarity = DocCleanPolarity(pBitmap);
    return nPolarity ? YX_OK : YX_ERR_BW_PALETTE;
}

// True for the views that swap width and height against the stored rows.
bool Turned(const struct_YORL_Bitmap *b) {
    const int vp = b->nViewPerspective;
    return vp == RIGHT_TOP || vp == LEFT_TOP || vp == RIGHT_BOTTOM || vp == LEFT_BOTTOM;
}

// Lives on the stack of Y_InvertedTextBitmap and reaches Callback as its user data, so it is valid
// only during the search.
struct TextFilter {
    const tagINVERTEDTEXT *pRec;
    INVERTEDTEXTCALLBACK pfnCallback;
    void *pUserData;
    static int Callback(HRGN hRgn, RECT *pRect, int nWhite, int nBlack, void *pUser) {
        auto *f = static_cast<TextFilter *>(pUser);
        const int64_t nAll = int64_t{nWhite} + nBlack;
        // Rounded down: 1 white and 2 black give 66, and 95.9 still passes a maximum of 95. 64
        // bits keep the product from overflowing on large objects.
        const int64_t p = nAll ? int64_t{nBlack} * 100 / nAll : 0;
        int nAnswer = DOCCLEAN_KEEP;
        bool bHanded = false;
        if (p >= f->pRec->iMinBlackPercent && p <= f->pRec->iMaxBlackPercent) {
            nAnswer = DOCCLEAN_REMOVE;
            if (f->pfnCallback) {
                nAnswer = f->pfnCallback(hRgn, pRect, nWhite, nBlack, f->pUserData);
                bHanded = true;
            }
        }
        // Once the caller's callback has been given the region, it is the callback's to delete;
        // otherwise it must go here.
        if (hRgn && !bHanded) DeleteObject(reinterpret_cast<HGDIOBJ>(hRgn));
        return nAnswer;
    }
};

} // namespace
} // namespace yx::imgproc

using namespace yx::imgproc;

YX_API int Y_DotRemoveBitmap(struct_YORL_Bitmap *pBitmap, tagDOTREMOVE *pDotRemove, DOTREMOVECALLBACK pfnCallback,
                             void *pUserData) try {
    int nPolarity = 0;
    int nStatus = CommonChecks(pBitmap, nPolarity);
    if (nStatus != YX_OK) return nStatus;
    // Without a record, dots from 1 to 2 in width and height are sought.
    tagDOTREMOVE r{32, 0, 1, 1, 2, 2, nullptr, nullptr};
    if (pDotRemove) r = *pDotRemove;
    if (r.uStructSize != 32 || (r.uFlags & ~DOT_ALLFLAGS)) return YX_ERR_PARAMETER;
    // The record form needs both the single-region flag and a bitmap to receive it.
    if ((r.uFlags & DOT_YORL_REGION) && (!(r.uFlags & DOT_SINGLE_REGION) || !r.pBitmapRegion)) return YX_ERR_PARAMETER;
    if (r.iMaxDotWidth < r.iMinDotWidth || r.iMaxDotHeight < r.iMinDotHeight) return YX_ERR_PARAMETER;
    nStatus = DocCleanFindObjects(pBitmap, &r, nullptr, pfnCallback, pUserData, nPolarity, false);
    // Written back whatever the search's status.
    if (pDotRemove) pDotRemove->hRgn = r.hRgn;
    else if (r.hRgn) DeleteObject(reinterpret_cast<HGDIOBJ>(r.hRgn));
    return nStatus;
} YX_CATCH(-1)

YX_API int Y_InvertedTextBitmap(struct_YORL_Bitmap *pBitmap, tagINVERTEDTEXT *pInvertedText,
                                INVERTEDTEXTCALLBACK pfnCallback, void *pUserData) try {
    int nPolarity = 0;
    int nStatus = CommonChecks(pBitmap, nPolarity);
    if (nStatus != YX_OK) return nStatus;
    const int nViewW = Turned(pBitmap) ? pBitmap->nHeight : pBitmap->nWidth;
    const int nViewH = Turned(pBitmap) ? pBitmap->nWidth : pBitmap->nHeight;
    tagINVERTEDTEXT r{32, 0, nViewW / 8, nViewH / 8, 60, 95, nullptr, nullptr};
    if (pInvertedText) r = *pInvertedText;
    if (r.uStructSize != 32 || (r.uFlags & ~INVERTEDTEXT_ALLFLAGS)) return YX_ERR_PARAMETER;
    if ((r.uFlags & INVERTEDTEXT_YORL_REGION) && (!(r.uFlags & INVERTEDTEXT_SINGLE_REGION) || !r.pBitmapRegion))
        return YX_ERR_PARAMETER;
    if (r.iMinInvertWidth < 1 || r.iMinInvertHeight < 1 || r.iMaxBlackPercent < r.iMinBlackPercent)
        return YX_ERR_PARAMETER;
    struct_YORL_Bitmap privateCopy{};
    // The flags pass through unchanged, so both option records must use the same bits. The view's
    // own size as maximum sets no real upper limit.
    tagDOTREMOVE f{32, r.uFlags | DOT_USE_SIZE, r.iMinInvertWidth, r.iMinInvertHeight, nViewW, nViewH,
                   &privateCopy, nullptr};
    if (r.uFlags & INVERTEDTEXT_USE_DPI) {
        // Restates that maximum in thousandths of an inch: 1700 pixels at 200 per inch become
        // 8500. Without a resolution the pixel count stays, which avoids dividing by 0.
        f.iMaxDotWidth = pBitmap->nXResolution > 0 ? int(int64_t{nViewW} * 1000 / pBitmap->nXResolution) : nViewW;
        f.iMaxDotHeight = pBitmap->nYResolution > 0 ? int(int64_t{nViewH} * 1000 / pBitmap->nYResolution) : nViewH;
    }
    TextFilter filter{&r, pfnCallback, pUserData};
    nStatus = DocCleanFindObjects(pBitmap, &f, nullptr, TextFilter::Callback, &filter, nPolarity, true);
    if ((r.uFlags & INVERTEDTEXT_SINGLE_REGION) && (r.uFlags & INVERTEDTEXT_YORL_REGION)) {
        Y_CopyBitmapHandle(r.pBitmapRegion, &privateCopy);
        // pInvertedText cannot be null here, as the default record has no flags set.
        pInvertedText->pBitmapRegion = r.pBitmapRegion;
    }
    if (pInvertedText) pInvertedText->hRgn = f.hRgn;
    else if (f.hRgn) DeleteObject(reinterpret_cast<HGDIOBJ>(f.hRgn));
    return nStatus;
} YX_CATCH(-1)
