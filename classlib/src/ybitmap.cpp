// YBitmap: the processing operations over the image-processing and display
// libraries, each under the bitmap object's protocol, and the clean-up
// callbacks turned into virtual methods.
#include "bitmap_internal.h"

#include <yx/classlib/ybitmap.h>
#include <yx/yxdisplay.h>

#include <algorithm>

using namespace yx::classlib;

// Runs image-processing calls on the bitmap held in m_Bitmap, through function pointers into
// separately loaded libraries, and returns their status codes. The single-image operations go
// through Process, which refuses an unallocated bitmap and otherwise hands the library call to
// Operate with an operation number and class. Queries call the library directly and pass its
// status to Recorded, while merging and separating planes work on temporary bitmap headers of
// their own. The clean-up operations also give the library a static callback and the object's
// address, and that callback forwards to a virtual method a derived class can override.
YBase *(*YBitmap::m_pfnCreate[16])() = {};

YBitmap::YBitmap() {}
YBitmap::YBitmap(struct_YORL_Bitmap *pBitmap) : YBitmapBase(pBitmap) {}
// The fill colour is cut to UINT for the base, so where unsigned long has 64 bits the upper half
// is dropped. The base's last two arguments are fixed at null and 0.
YBitmap::YBitmap(UINT uWidth, UINT uHeight, UINT uBitsPerPixel, UINT uOrder, RGBQUAD *pPalette, UINT uViewPerspective,
                 unsigned long ulFillColor, UINT uMemory)
    : YBitmapBase(uWidth, uHeight, uBitsPerPixel, uOrder, pPalette, uViewPerspective, UINT(ulFillColor), uMemory,
                  nullptr, 0) {}
YBitmap::YBitmap(BITMAPINFO *pInfo, BYTE *pBits) : YBitmapBase(pInfo, pBits) {}
YBitmap::YBitmap(HDC hDC, HBITMAP hBitmap, HPALETTE hPalette) : YBitmapBase(hDC, hBitmap, hPalette) {}
// The base is built empty first, so Copy works on a constructed object. Because the parameter is a
// non-const reference, const bitmaps and temporaries cannot be copied this way.
YBitmap::YBitmap(YBitmap &other) : YBitmapBase() { Copy(other); }
YBitmap &YBitmap::operator=(YBitmap &other) {
    // Self-assignment is skipped, so Copy is not asked to replace a bitmap with itself while
    // reading from it.
    if (this != &other) Copy(other);
    return *this;
}
YBitmap::~YBitmap() {}
// The object comes from new, so whoever receives it has to delete it.
YBitmap *YBitmap::Yorl_CreateYBitmap() { return new YBitmap; }

// Passes this class's own creator table to ManagedBy, together with the base's version of this
// method. The table is static, so all YBitmap objects share its entries.
YBase *YBitmap::Yorl_ObjectManager(tagYWRAPPEROBJECTTYPE nType, YBase *pOwner, YBase *(**ppfnCreate)()) {
    // cleared on first use; the base fills it as companions are asked for
    static const bool cleared = [] {
        // As the initializer of a function-local static, this runs once per process, before the
        // first ManagedBy call. Clearing on each call would lose the creators filled in since.
        std::fill(std::begin(m_pfnCreate), std::end(m_pfnCreate), nullptr);
        return true;
    }();
    (void)cleared;
    return ManagedBy(m_pfnCreate, nType, pOwner, ppfnCreate, &YBitmapBase::Yorl_ObjectManager);
}

// The sixteen accessors from here to BarCode differ only in the type code. Each names this object
// as the owner and gives no creator. The result is a plain YBase pointer, so a caller needing the
// concrete class has to cast it, as with dynamic_cast to YDialog, and check for null.
YBase *YBitmap::Dialog() { return Yorl_ObjectManager(YORL_DIALOG_OBJECT, this, nullptr); }
YBase *YBitmap::Region() { return Yorl_ObjectManager(YORL_REGION_OBJECT, this, nullptr); }
YBase *YBitmap::Paint() { return Yorl_ObjectManager(YORL_PAINT_OBJECT, this, nullptr); }
YBase *YBitmap::PaintEffect() { return Yorl_ObjectManager(YORL_PAINTEFFECT_OBJECT, this, nullptr); }
YBase *YBitmap::Twain() { return Yorl_ObjectManager(YORL_TWAIN_OBJECT, this, nullptr); }
YBase *YBitmap::Isis() { return Yorl_ObjectManager(YORL_ISIS_OBJECT, this, nullptr); }
YBase *YBitmap::MemoryFile() { return Yorl_ObjectManager(YORL_MEMORYFILE_OBJECT, this, nullptr); }
YBase *YBitmap::File() { return Yorl_ObjectManager(YORL_FILE_OBJECT, this, nullptr); }
YBase *YBitmap::Print() { return Yorl_ObjectManager(YORL_PRINT_OBJECT, this, nullptr); }
YBase *YBitmap::ScreenCapture() { return Yorl_ObjectManager(YORL_SCREENCAPTURE_OBJECT, this, nullptr); }
YBase *YBitmap::VectorDialog() { return Yorl_ObjectManager(YORL_VECTORDIALOG_OBJECT, this, nullptr); }
YBase *YBitmap::VectorFile() { return Yorl_ObjectManager(YORL_VECTORFILE_OBJECT, this, nullptr); }
YBase *YBitmap::VectorMemoryFile() { return Yorl_ObjectManager(YORL_VECTORMEMORYFILE_OBJECT, this, nullptr); }
YBase *YBitmap::VectorLayer() { return Yorl_ObjectManager(YORL_VECTORLAYER_OBJECT, this, nullptr); }
YBase *YBitmap::VectorObject() { return Yorl_ObjectManager(YORL_VECTOROBJECT_OBJECT, this, nullptr); }
YBase *YBitmap::BarCode() { return Yorl_ObjectManager(YORL_BARCODE_OBJECT, this, nullptr); }

// ---- the protocol ------------------------------------------------------------

template <class Call> int YBitmap::Process(UINT uOperation, UINT uClass, bool bProgress, Call call) {
    // Tested before Operate, so an unallocated bitmap gets kNotAllocated and the library call is
    // not made.
    if (!IsAllocated()) return Recorded(kNotAllocated);
    // kWriteBack is set for every operation that comes through here; kProgress is added only when
    // the caller passes kStatus. Queries therefore stay out of Process.
    return Operate(uOperation, uClass, (bProgress ? kProgress : 0u) | kWriteBack, call);
}

namespace {

constexpr bool kStatus = true; // with the status-callback scope
constexpr bool kNoStatus = false;

template <class Fn, class... Args> auto Imgproc(Fn *pfn, Args... args) {
    // Captures by value, so the function pointer is read when Imgproc is called, before Process
    // makes its check, and not when the lambda runs. Pointer arguments are copied as pointers:
    // what they point at must live until the call is over.
    return [=] { return CallCell(pfn, kImgProcNotLoaded, args...); };
}

} // namespace

int YBitmap::HalfTone(UINT uType, long lAngle) {
    return Process(62, YCC_PROCESSING, kStatus, [&] {
        // A zero angle takes the plain entry point, which has no angle parameter; any other value
        // takes the extended one. With lAngle 45, _pY_HalfToneBitmapExt receives 45 as an int.
        // Both belong to the display library, so the fallback status is kDisplayNotLoaded and
        // Imgproc cannot be used.
        return lAngle == 0 ? CallCell(_pY_HalfToneBitmap, kDisplayNotLoaded, &m_Bitmap, uType)
                           : CallCell(_pY_HalfToneBitmapExt, kDisplayNotLoaded, &m_Bitmap, uType, int(lAngle));
    });
}
int YBitmap::AddNoise(UINT uRange, UINT uChannel) {
    return Process(63, YCC_PROCESSING, kStatus, Imgproc(_pY_AddBitmapNoise, &m_Bitmap, uRange, uChannel));
}
int YBitmap::AutoTrim(int nThreshold) {
    // With kNoStatus, Operate gets kWriteBack without kProgress.
    return Process(61, YCC_PROCESSING, kNoStatus, Imgproc(_pY_AutoTrimBitmap, &m_Bitmap, uint32_t(nThreshold)));
}
int YBitmap::AverageFilter(UINT uDimension) {
    // Imgproc deduces its argument types from what it is given, so the casts in these wrappers
    // decide the type that is captured and passed on. Here a dimension of 3u travels as the int 3.
    return Process(64, YCC_PROCESSING, kStatus, Imgproc(_pY_AverageFilterBitmap, &m_Bitmap, int(uDimension)));
}
int YBitmap::BinaryFilter(tagBINARYFLT *pFilter) {
    return Process(65, YCC_PROCESSING, kStatus,
                   Imgproc(_pY_BinaryFilterBitmap, &m_Bitmap, static_cast<const tagBINARYFLT *>(pFilter)));
}
int YBitmap::ChangeContrast(int nChange) {
    return Process(66, YCC_PROCESSING, kStatus, Imgproc(_pY_ChangeBitmapContrast, &m_Bitmap, nChange));
}
int YBitmap::ChangeHue(int nChange) {
    return Process(67, YCC_PROCESSING, kStatus, Imgproc(_pY_ChangeBitmapHue, &m_Bitmap, nChange));
}
int YBitmap::ChangeIntensity(int nChange) {
    return Process(68, YCC_PROCESSING, kStatus, Imgproc(_pY_ChangeBitmapIntensity, &m_Bitmap, nChange));
}
int YBitmap::ChangeSaturation(int nChange) {
    return Process(69, YCC_PROCESSING, kStatus, Imgproc(_pY_ChangeBitmapSaturation, &m_Bitmap, nChange));
}
int YBitmap::Deskew(long *plAngle) {
    // The library works on a 32-bit angle while the caller's long may be wider, so a local stands
    // in for it. It starts with the caller's value, which therefore also serves as input.
    int32_t angle = plAngle ? int32_t(*plAngle) : 0;
    // A null plAngle is passed on as null, not as the address of the local, so the library can
    // tell that no angle was supplied.
    const int status = Process(70, YCC_PROCESSING, kStatus, Imgproc(_pY_DeskewBitmap, &m_Bitmap, plAngle ? &angle : nullptr));
    // Copied back whatever the status is. If Process refuses the bitmap, the local still holds the
    // starting value, so a caller's 0 stays 0.
    if (plAngle) *plAngle = angle;
    return status;
}
int YBitmap::Despeckle() { return Process(71, YCC_PROCESSING, kStatus, Imgproc(_pY_DespeckleBitmap, &m_Bitmap)); }
// The library gets SmoothCS and this object as user data, and SmoothCS turns each call into
// SmoothCallBack. The address must be that of a YBitmap, because the callback casts the void
// pointer straight back to that type. The other clean-up operations follow the same pattern.
int YBitmap::Smooth(tagSMOOTH *pSmooth) {
    return Process(72, YCC_PROCESSING, kStatus,
                   Imgproc(_pY_SmoothBitmap, &m_Bitmap, pSmooth, &SmoothCS, static_cast<void *>(this)));
}
int YBitmap::LineRemove(tagLINEREMOVE *pLineRemove) {
    return Process(73, YCC_PROCESSING, kStatus,
                   Imgproc(_pY_LineRemoveBitmap, &m_Bitmap, pLineRemove, &LineRemoveCS, static_cast<void *>(this)));
}
int YBitmap::DotRemove(tagDOTREMOVE *pDotRemove) {
    return Process(74, YCC_PROCESSING, kStatus,
                   Imgproc(_pY_DotRemoveBitmap, &m_Bitmap, pDotRemove, &DotRemoveCS, static_cast<void *>(this)));
}
int YBitmap::HolePunchRemove(tagHOLEPUNCH *pHolePunch) {
    return Process(74, YCC_PROCESSING, kStatus,
                   Imgproc(_pY_HolePunchRemoveBitmap, &m_Bitmap, pHolePunch, &HolePunchRemoveCS,
                           static_cast<void *>(this)));
}
int YBitmap::InvertedText(tagINVERTEDTEXT *pInvertedText) {
    return Process(75, YCC_PROCESSING, kStatus,
                   Imgproc(_pY_InvertedTextBitmap, &m_Bitmap, pInvertedText, &InvertedTextCS,
                           static_cast<void *>(this)));
}
int YBitmap::BorderRemove(tagBORDERREMOVE *pBorderRemove) {
    return Process(76, YCC_PROCESSING, kStatus,
                   Imgproc(_pY_BorderRemoveBitmap, &m_Bitmap, pBorderRemove, &BorderRemoveCS,
                           static_cast<void *>(this)));
}
int YBitmap::Emboss(UINT uDirection, UINT uDepth) {
    return Process(78, YCC_PROCESSING, kStatus, Imgproc(_pY_EmbossBitmap, &m_Bitmap, uDirection, uDepth));
}
int YBitmap::GammaCorrect(UINT uGamma) {
    return Process(79, YCC_PROCESSING, kStatus, Imgproc(_pY_GammaCorrectBitmap, &m_Bitmap, int(uGamma)));
}
int YBitmap::Invert() { return Process(80, YCC_PROCESSING, kStatus, Imgproc(_pY_InvertBitmap, &m_Bitmap)); }
int YBitmap::HistoContrast(int nChange) {
    return Process(81, YCC_PROCESSING, kNoStatus, Imgproc(_pY_HistoContrastBitmap, &m_Bitmap, nChange));
}
int YBitmap::HistoEqualize() { return Process(82, YCC_PROCESSING, kStatus, Imgproc(_pY_HistoEqualizeBitmap, &m_Bitmap)); }
int YBitmap::IntensityDetect(UINT uLow, UINT uHigh) {
    return Process(83, YCC_PROCESSING, kStatus, Imgproc(_pY_IntensityDetectBitmap, &m_Bitmap, uLow, uHigh));
}
int YBitmap::MaxFilter(UINT uDimension) {
    return Process(84, YCC_PROCESSING, kNoStatus, Imgproc(_pY_MaxFilterBitmap, &m_Bitmap, int(uDimension)));
}
int YBitmap::MedianFilter(UINT uDimension) {
    return Process(85, YCC_PROCESSING, kStatus, Imgproc(_pY_MedianFilterBitmap, &m_Bitmap, int(uDimension)));
}
int YBitmap::MinFilter(UINT uDimension) {
    return Process(86, YCC_PROCESSING, kNoStatus, Imgproc(_pY_MinFilterBitmap, &m_Bitmap, int(uDimension)));
}
int YBitmap::Oilify(UINT uDimension) {
    return Process(87, YCC_PROCESSING, kNoStatus, Imgproc(_pY_OilifyBitmap, &m_Bitmap, int(uDimension)));
}
int YBitmap::Posterize(UINT uLevels) {
    return Process(88, YCC_PROCESSING, kStatus, Imgproc(_pY_PosterizeBitmap, &m_Bitmap, uLevels));
}
int YBitmap::Solarize(UINT uThreshold) {
    return Process(89, YCC_PROCESSING, kNoStatus, Imgproc(_pY_SolarizeBitmap, &m_Bitmap, uThreshold));
}
int YBitmap::SpatialFilter(tagSPATIALFLT *pFilter) {
    return Process(90, YCC_PROCESSING, kStatus,
                   Imgproc(_pY_SpatialFilterBitmap, &m_Bitmap, static_cast<const tagSPATIALFLT *>(pFilter)));
}
int YBitmap::StretchIntensity() {
    return Process(91, YCC_PROCESSING, kStatus, Imgproc(_pY_StretchBitmapIntensity, &m_Bitmap));
}
int YBitmap::Sharpen(int nChange) {
    return Process(100, YCC_PROCESSING, kStatus, Imgproc(_pY_SharpenBitmap, &m_Bitmap, nChange));
}
int YBitmap::Mosaic(UINT uDimension) {
    return Process(102, YCC_PROCESSING, kStatus, Imgproc(_pY_MosaicBitmap, &m_Bitmap, int(uDimension)));
}
int YBitmap::ContourFilter(short nThreshold, short nDeltaDirection, short nMaximumError, int nOption) {
    return Process(103, YCC_PROCESSING, kStatus,
                   Imgproc(_pY_ContourFilterBitmap, &m_Bitmap, int(nThreshold), int(nDeltaDirection),
                           int(nMaximumError), nOption));
}
int YBitmap::RemapIntensity(BYTE *pTable, UINT uChannel) {
    return Process(38, YCC_PIXELS, kStatus,
                   Imgproc(_pY_RemapBitmapIntensity, &m_Bitmap, static_cast<const uint8_t *>(pTable), uChannel));
}
// Cells are reported through PicturizeCS, which, before forwarding to PicturizeCallBack, checks
// that the object is still live and that callbacks are enabled.
int YBitmap::Picturize(char *pszDirectory, UINT uFlags, int nCellWidth, int nCellHeight) {
    return Process(39, YCC_PIXELS, kNoStatus,
                   Imgproc(_pY_PicturizeBitmap, &m_Bitmap, static_cast<const char *>(pszDirectory), uFlags, nCellWidth,
                           nCellHeight, &PicturizeCS, static_cast<void *>(this)));
}
int YBitmap::WindowLevel(int nLowBit, int nHighBit, RGBQUAD *pTable, UINT uLength, UINT uFlags) {
    return Process(40, YCC_PIXELS, kNoStatus, [&] {
        // This entry point belongs to the display library, unlike _pY_WindowLevelBitmap in the
        // next method, so it is called directly with the display library's fallback status.
        return CallCell(_pY_WindowLevel, kDisplayNotLoaded, &m_Bitmap, nLowBit, nHighBit, pTable, uLength, uFlags);
    });
}
int YBitmap::WindowLevelBitmap(int nLowBit, int nHighBit, RGBQUAD *pTable, UINT uLength, int nOrder) {
    return Process(42, YCC_PIXELS, kNoStatus,
                   Imgproc(_pY_WindowLevelBitmap, &m_Bitmap, nLowBit, nHighBit, pTable, uLength, nOrder));
}

// ---- reading operations ---------------------------------------------------------

int YBitmap::GetHistogram(unsigned long *pulHistogram, UINT uChannel) {
    if (!IsAllocated()) return Recorded(kNotAllocated);
    // the library fills 32-bit counts
    uint32_t counts[256] = {};
    int status;
    {
        // The inner block ends the progress scope as soon as the library returns, before the
        // counts are copied and the status is recorded.
        ProgressScope progress(this, this);
        status = CallCell(_pY_GetBitmapHistogram, kImgProcNotLoaded, &m_Bitmap, pulHistogram ? counts : nullptr,
                          uChannel);
    }
    // Each 32-bit count is widened to unsigned long here; handing the caller's array to the
    // library directly would pack two counts into one entry where long has 64 bits. After a
    // failure the caller's array is left untouched.
    if (pulHistogram && status == 1) std::copy(std::begin(counts), std::end(counts), pulHistogram);
    return Recorded(status);
}

int YBitmap::GetAutoTrimRect(UINT uThreshold, RECT *pRect) {
    if (!IsAllocated()) return Recorded(kNotAllocated);
    return Recorded(CallCell(_pY_GetAutoTrimRect, kImgProcNotLoaded, &m_Bitmap, uThreshold, pRect));
}

int YBitmap::GetMinMaxBits(int *pnLowBit, int *pnHighBit) {
    if (!IsAllocated()) return Recorded(kNotAllocated);
    return Recorded(CallCell(_pY_GetMinMaxBits, kImgProcNotLoaded, &m_Bitmap, pnLowBit, pnHighBit));
}

int YBitmap::GetMinMaxVal(UINT *puMin, UINT *puMax) {
    if (!IsAllocated()) return Recorded(kNotAllocated);
    return Recorded(CallCell(_pY_GetMinMaxVal, kImgProcNotLoaded, &m_Bitmap, puMin, puMax));
}

int YBitmap::WindowLevelFillLUT(RGBQUAD *pTable, unsigned long ulLength, unsigned long ulStart, unsigned long ulEnd,
                                UINT uLow, UINT uHigh, UINT uLowBit, UINT uHighBit, UINT uMinValue, UINT uMaxValue,
                                UINT uFlags) {
    // There is no allocation check because the call works on the caller's table and not on
    // m_Bitmap.
    return Recorded(CallCell(_pY_WindowLevelFillLUT, kDisplayNotLoaded, pTable, uint32_t(ulLength), COLORREF(ulStart),
                             COLORREF(ulEnd), uLow, uHigh, uLowBit, uHighBit, uMinValue, uMaxValue, uFlags));
}

// ---- planes ----------------------------------------------------------------------

namespace {

// Checks the first n elements of a caller's array, refusing a null array or any element that is
// not a live bitmap. Indexing steps by the size of YBitmap, so the array must hold YBitmap objects
// themselves, not a larger derived class.
bool PlanesLive(YBitmap *pPlanes, int n) {
    if (!pPlanes) return false;
    for (int i = 0; i < n; ++i)
        if (!IsLiveBitmap(&pPlanes[i])) return false;
    return true;
}

} // namespace

int YBitmap::ColorMerge(YBitmap *pPlanes, unsigned long ulFlags) {
    // A flag value of 1 means four planes, anything else three. The caller's array must hold at
    // least that many objects.
    const int n = ulFlags == 1 ? 4 : 3;
    if (!PlanesLive(pPlanes, n)) return Recorded(kInvalidParameters);
    const bool live = IsLiveBitmap(this) != 0;
    // Comes after the plane check, so bad parameters raise no notification. Any answer other than
    // 1 is returned as it is, with the bitmap unchanged.
    if (const int refused = StartNotification(live, 14, YCC_BITMAP); refused != 1) return refused;
    const UINT saved = m_bChangeNotification;
    // Notification is switched off while SetHandle installs the result, so that the merge is
    // announced as one operation by the EndChanging call below.
    m_bChangeNotification = 0;
    // Unused entries stay null: with three planes, planes[3] is null.
    struct_YORL_Bitmap *planes[4] = {};
    for (int i = 0; i < n; ++i) planes[i] = pPlanes[i].GetHandle();
    struct_YORL_Bitmap merged{};
    int status;
    {
        ProgressScope progress(this, this);
        status = CallCell(_pY_ColorMergeBitmap, kImgProcNotLoaded, &merged, planes, uint32_t(ulFlags));
    }
    // The merge is built in a separate header and installed only on success, so a failed call
    // leaves the present bitmap in place.
    if (status == 1) SetHandle(&merged, 1);
    // Must come before the next line, which tests the restored value; with the flag still 0,
    // EndChanging would not be called.
    m_bChangeNotification = saved;
    if (status == 1 && live && m_bChangeNotification) EndChanging(14, YCC_BITMAP, 1);
    return Recorded(status);
}

int YBitmap::ColorSeparate(YBitmap *pPlanes, unsigned long ulFlags) {
    const int n = ulFlags == 1 ? 4 : 3;
    if (!PlanesLive(pPlanes, n)) return Recorded(kInvalidParameters);
    struct_YORL_Bitmap made[4] = {};
    // All four headers are offered to the library, even when only three objects are to receive
    // planes.
    struct_YORL_Bitmap *planes[4] = {&made[0], &made[1], &made[2], &made[3]};
    int status;
    {
        ProgressScope progress(this, this);
        status = CallCell(_pY_ColorSeparateBitmap, kImgProcNotLoaded, &m_Bitmap, planes, uint32_t(ulFlags));
    }
    if (status == 1) {
        for (int i = 0; i < n; ++i) pPlanes[i].SetHandle(&made[i], 1);
        // a plane no object was given for is not kept
        for (int i = n; i < 4; ++i)
            if ((made[i].uFlags & BITMAP_ALLOCATED) && _pY_FreeBitmap) _pY_FreeBitmap(&made[i]);
    }
    return Recorded(status);
}

// ---- callbacks ---------------------------------------------------------------------

int YBitmap::PicturizeCallBack(struct_YORL_Bitmap *, int, int) { return 1; }
int YBitmap::SmoothCallBack(unsigned long, long, long, long, unsigned long) { return 1; }
int YBitmap::LineRemoveCallBack(HRGN, long, long, long) { return 1; }
int YBitmap::BorderRemoveCallBack(HRGN, unsigned long, RECT *) { return 1; }
int YBitmap::InvertedTextCallBack(HRGN, RECT *, long, long) { return 1; }
int YBitmap::DotRemoveCallBack(HRGN, RECT *, long, long) { return 1; }
int YBitmap::HolePunchRemoveCallBack(HRGN, RECT *, long, long, long, long) { return 1; }

int YBitmap::PicturizeCS(struct_YORL_Bitmap *pBitmap, int nLeft, int nTop, void *pUserData) {
    // Must precede the cast and the member call: if the object was destroyed during the operation,
    // the pointer may not be used, and kCanceled is returned instead.
    if (!IsLiveBitmap(pUserData)) return kCanceled;
    auto *self = static_cast<YBitmap *>(pUserData);
    return self->IsCallBackEnabled() == 1 ? self->PicturizeCallBack(pBitmap, nLeft, nTop) : 1;
}
int YBitmap::SmoothCS(uint32_t uBumpOrNick, int nStartRow, int nStartCol, int nLength, uint32_t uHorV,
                      void *pUserData) {
    // The 32-bit library arguments widen to the long types of the virtual method. The other
    // forwarders below work the same way.
    return static_cast<YBitmap *>(pUserData)->SmoothCallBack(uBumpOrNick, nStartRow, nStartCol, nLength, uHorV);
}
int YBitmap::LineRemoveCS(HRGN hLine, int nStartRow, int nStartCol, int nLength, void *pUserData) {
    return static_cast<YBitmap *>(pUserData)->LineRemoveCallBack(hLine, nStartRow, nStartCol, nLength);
}
int YBitmap::BorderRemoveCS(HRGN hRegion, uint32_t uBorderRemoved, RECT *pBound, void *pUserData) {
    return static_cast<YBitmap *>(pUserData)->BorderRemoveCallBack(hRegion, uBorderRemoved, pBound);
}
int YBitmap::InvertedTextCS(HRGN hRegion, RECT *pBound, int nWhite, int nBlack, void *pUserData) {
    return static_cast<YBitmap *>(pUserData)->InvertedTextCallBack(hRegion, pBound, nWhite, nBlack);
}
int YBitmap::DotRemoveCS(HRGN hRegion, RECT *pBound, int nWhite, int nBlack, void *pUserData) {
    return static_cast<YBitmap *>(pUserData)->DotRemoveCallBack(hRegion, pBound, nWhite, nBlack);
}
int YBitmap::HolePunchRemoveCS(HRGN hRegion, RECT *pBound, int nHole, int nHoles, int nWhite, int nBlack,
                               void *pUserData) {
    return static_cast<YBitmap *>(pUserData)->HolePunchRemoveCallBack(hRegion, pBound, nHole, nHoles, nWhite, nBlack);
}
