// YBitmapBase: whole-image operations, conversions to and from DIBs, DDBs
// and the clipboard, palettes, memory device contexts and the per-object
// paint settings; YChange.
#include "bitmap_internal.h"

#include <yx/classlib/settings.h>

#include <cstring>

using namespace yx::classlib;

namespace {

// Records a failure for a method whose answer is a handle, a yes/no or a plain number, where the
// status itself would read as a real answer. The 0 serves the int methods; the handle methods
// write "NullRecorded(x), nullptr", because an int result does not convert to a handle. The caller
// learns the reason only from the recorded status.
int NullRecorded(int nStatus) {
    YBase::RecordError(nStatus);
    return 0;
}

} // namespace

// ---- whole-image operations ----------------------------------------------------------

int YBitmapBase::Combine(YBitmapBase *pSource, int nWidth, int nHeight, int nDstCol, int nDstRow, int nSrcCol,
                         int nSrcRow, unsigned long ulFlags) {
    // The pointer is looked up among the live bitmap objects before HasImage uses it, so the order
    // of the two tests matters.
    if (!IsLiveBitmap(pSource) || !pSource->HasImage()) return Recorded(kInvalidParameters);
    return Operate(25, YCC_PIXELS, kProgress | kWriteBack, [&] {
        // The kernel takes the destination position before the size, while this method takes the
        // size first. Width 40, height 30, column 5 and row 6 are passed on as 5, 6, 40, 30.
        return CallCell(_pY_CombineBitmap, kKernelNotLoaded, &m_Bitmap, nDstCol, nDstRow, nWidth, nHeight,
                        pSource->GetHandle(), nSrcCol, nSrcRow, uint32_t(ulFlags));
    });
}

int YBitmapBase::Underlay(YBitmapBase &underlay, UINT uFlags) {
    if (!HasImage()) return Recorded(kNotAllocated);
    // The status tells whose image is absent: kNotAllocated for this object, kInvalidParameters
    // for the operand. Resize keeps the same split.
    if (!underlay.HasImage()) return Recorded(kInvalidParameters);
    return Operate(37, YCC_PIXELS, kProgress | kWriteBack, [&] {
        return CallCell(_pY_UnderlayBitmap, kDisplayNotLoaded, &m_Bitmap, underlay.GetHandle(), uint32_t(uFlags));
    });
}

int YBitmapBase::GrayScale(int nBitsPerPixel) {
    if (!HasImage()) return Recorded(kNotAllocated);
    return Operate(31, YCC_PIXELS, kProgress | kWriteBack,
                   [&] { return CallCell(_pY_GrayScaleBitmap, kKernelNotLoaded, &m_Bitmap, nBitsPerPixel); });
}

int YBitmapBase::ClearNegativePixels() {
    if (!HasImage()) return Recorded(kNotAllocated);
    // Without kProgress the object is not registered for status callbacks while this call runs.
    return Operate(41, YCC_PIXELS, kWriteBack,
                   [&] { return CallCell(_pY_ClearNegativePixels, kKernelNotLoaded, &m_Bitmap); });
}

namespace {

// The centre of the view: its halves in integer arithmetic.
ANNPOINT ViewCentre(YBitmapBase &b) { return ANNPOINT{double(b.GetWidth() / 2), double(b.GetHeight() / 2)}; }

} // namespace

int YBitmapBase::Rotate(int nAngle, UINT uFlags, unsigned long ulFillColor) {
    if (!HasImage()) return Recorded(kNotAllocated);
    // The centre comes from the size before the turn, with odd sizes rounded down: a view of 101
    // by 50 gives (50.0, 25.0). It is stored ahead of Operate, so the parameters are already in
    // place when the start notification goes out.
    ANNPOINT centre = ViewCentre(*this);
    SetRotateParams(nAngle, uFlags, &centre);
    return Operate(50, YCC_ORIENTATION, kProgress | kWriteBack, [&] {
        return CallCell(_pY_RotateBitmap, kKernelNotLoaded, &m_Bitmap, nAngle, uint32_t(uFlags), COLORREF(ulFillColor));
    });
}

int YBitmapBase::Shear(int nAngle, UINT uHorizontal, unsigned long ulFillColor) {
    if (!HasImage()) return Recorded(kNotAllocated);
    return Operate(51, YCC_ORIENTATION, kProgress | kWriteBack, [&] {
        return CallCell(_pY_ShearBitmap, kKernelNotLoaded, &m_Bitmap, nAngle, int(uHorizontal), COLORREF(ulFillColor));
    });
}

int YBitmapBase::RotateViewPerspective(int nAngle) {
    if (!HasImage()) return Recorded(kNotAllocated);
    ANNPOINT centre = ViewCentre(*this);
    SetRotateParams(nAngle, 0, &centre);
    return Operate(46, YCC_ORIENTATION, kWriteBack,
                   [&] { return CallCell(_pY_RotateBitmapViewPerspective, kKernelNotLoaded, &m_Bitmap, nAngle); });
}

int YBitmapBase::ChangeViewPerspective(int nViewPerspective) {
    if (!HasImage()) return Recorded(kInvalidParameters);
    return Operate(47, YCC_ORIENTATION, kWriteBack, [&] {
        // The destination is null and the object's own record stands as the source, so the change
        // is made in place. The overload below gives a separate destination instead. Without an
        // image this method answers kInvalidParameters, where Rotate and Shear answer
        // kNotAllocated.
        return CallCell(_pY_ChangeBitmapViewPerspective, kKernelNotLoaded, static_cast<struct_YORL_Bitmap *>(nullptr),
                        &m_Bitmap, nViewPerspective);
    });
}

int YBitmapBase::ChangeViewPerspective(YBitmapBase &source, int nViewPerspective) {
    if (!source.HasImage()) return Recorded(kInvalidParameters);
    // The turned copy is built in a local record, and this object takes it over through SetHandle
    // only on success. A failed call therefore leaves the present image as it was. The status
    // answered and recorded is the kernel's, not SetHandle's.
    struct_YORL_Bitmap local{};
    const int status =
        CallCell(_pY_ChangeBitmapViewPerspective, kKernelNotLoaded, &local, source.GetHandle(), nViewPerspective);
    if (status == 1) SetHandle(&local, 1);
    return Recorded(status);
}

int YBitmapBase::Size(int nWidth, int nHeight, unsigned long ulFlags) {
    // Only negative sizes are stopped here; a zero goes on to the kernel.
    if (nWidth < 0 || nHeight < 0) return Recorded(kInvalidParameters);
    if (!HasImage()) return Recorded(kNotAllocated);
    return Operate(56, YCC_SIZE, kProgress | kWriteBack, [&] {
        return CallCell(_pY_SizeBitmap, kKernelNotLoaded, &m_Bitmap, nWidth, nHeight, uint32_t(ulFlags));
    });
}

int YBitmapBase::Trim(int nCol, int nRow, UINT uWidth, UINT uHeight) {
    if (nCol < 0 || nRow < 0 || uWidth == 0 || uHeight == 0) return Recorded(kInvalidParameters);
    if (!HasImage()) return Recorded(kNotAllocated);
    return Operate(55, YCC_SIZE, kWriteBack, [&] {
        return CallCell(_pY_TrimBitmap, kKernelNotLoaded, &m_Bitmap, nCol, nRow, int(uWidth), int(uHeight));
    });
}

int YBitmapBase::Trim(RECT *pRect) {
    if (!pRect) return Recorded(kInvalidParameters);
    // The right and bottom edges lie outside the area: left 10 and right 30 give a width of 20. An
    // empty rectangle gives a width or height of 0, which the other overload refuses with
    // kInvalidParameters.
    return Trim(pRect->left, pRect->top, UINT(pRect->right - pRect->left), UINT(pRect->bottom - pRect->top));
}

// Scales this object's image to the size and depth of the destination's present image and puts the
// result there. This object is only the source. The new image is made in a temporary record, so
// the destination keeps its old one until the scaling has succeeded.
int YBitmapBase::Resize(YBitmapBase *pDestination) {
    if (!IsLiveBitmap(pDestination) || !pDestination->HasImage()) return Recorded(kInvalidParameters);
    if (!HasImage()) return Recorded(kNotAllocated);
    struct_YORL_Bitmap temp{};
    int status = CallCell(_pY_InitBitmap, kKernelNotLoaded, &temp, pDestination->GetWidth(),
                          pDestination->GetHeight(), pDestination->GetBitsPerPixel());
    // Each step runs only when the one before answered 1. Up to this point a failure leaves no
    // allocated image behind, so the early return has nothing to free.
    if (status == 1) status = CallCell(_pY_AllocateBitmap, kKernelNotLoaded, &temp, 1);
    if (status != 1) return Recorded(status);
    // the destination's colours, into the palette the allocation made
    RGBQUAD colours[256];
    // The depth test comes first, so the shift is made only for palette images: 4 bits give 16
    // entries, and 8 bits give 256, which just fills the array. If the colours cannot be read, the
    // palette from the allocation stays.
    if (temp.nBitsPerPixel <= 8 && pDestination->GetColors(0, 1 << temp.nBitsPerPixel, colours) == 1)
        CallCell(_pY_PutBitmapColors, kKernelNotLoaded, &temp, 0, 1 << temp.nBitsPerPixel,
                 static_cast<const RGBQUAD *>(colours));
    // The temporary record is going to replace the destination's own, so whatever the destination
    // should keep has to be copied into it. This is done before the kernel call, which then sees
    // the final perspective and colour order.
    temp.nViewPerspective = pDestination->GetHandle()->nViewPerspective;
    temp.nXResolution = pDestination->GetXResolution();
    temp.nYResolution = pDestination->GetYResolution();
    temp.nOrder = pDestination->GetColorOrder();
    {
        // Status callbacks go to this object, not to the destination. The inner block ends the
        // registration before SetHandle or the free below runs.
        ProgressScope progress(this, this);
        status = CallCell(_pY_ResizeBitmap, kKernelNotLoaded, &m_Bitmap, &temp);
    }
    // On success the record is handed to the destination and must not be freed here. On any other
    // status nobody has taken it, and the free below releases the image allocated above.
    if (status == 1) return pDestination->SetHandle(&temp, 1);
    if (_pY_FreeBitmap) _pY_FreeBitmap(&temp);
    return Recorded(status);
}

int YBitmapBase::HasRgn() {
    if (!HasImage()) return NullRecorded(kNotAllocated);
    // An answer of 0 can mean no region or a failure; the recorded status tells them apart. The 1
    // recorded here is replaced when the display function is not loaded.
    RecordError(1);
    if (!_pY_BitmapHasRgn) return NullRecorded(kDisplayNotLoaded);
    return _pY_BitmapHasRgn(&m_Bitmap);
}

// ---- DIBs, DDBs, the clipboard --------------------------------------------------------

HGLOBAL YBitmapBase::ConvertToDIB() {
    if (!_pY_ConvertToDIB) return NullRecorded(kKernelNotLoaded), nullptr;
    RecordError(1);
    return _pY_ConvertToDIB(&m_Bitmap);
}

HBITMAP YBitmapBase::ConvertToDDB(HDC hDC) {
    if (!hDC) return NullRecorded(kInvalidParameters), nullptr;
    if (!_pY_ConvertToDDB) return NullRecorded(kDisplayNotLoaded), nullptr;
    // The 1 is recorded ahead of the call and says only that the call could be made. Callers must
    // test the returned handle itself for null. The object keeps no copy of it.
    RecordError(1);
    return _pY_ConvertToDDB(hDC, &m_Bitmap);
}

int YBitmapBase::ConvertFromDIB(BITMAPINFO *pInfo, BYTE *pBits) {
    if (!pInfo || !pBits) return Recorded(kInvalidParameters);
    struct_YORL_Bitmap local{};
    const int status = CallCell(_pY_ConvertFromDIB, kKernelNotLoaded, &local, static_cast<const void *>(pInfo),
                                static_cast<const void *>(pBits));
    if (status != 1) return Recorded(status);
    WriteBackToList();
    // Here the answer is SetHandle's own status, so 1 means that the object has accepted the new
    // image, not just that the DIB was read.
    return SetHandle(&local, 1);
}

int YBitmapBase::ConvertFromDDB(HDC hDC, HBITMAP hBitmap, HPALETTE hPalette) {
    if (!hDC || !hBitmap) return Recorded(kInvalidParameters);
    struct_YORL_Bitmap local{};
    const int status = CallCell(_pY_ConvertFromDDB, kDisplayNotLoaded, hDC, &local, hBitmap, hPalette);
    if (status != 1) return Recorded(status);
    WriteBackToList();
    return SetHandle(&local, 1);
}

int YBitmapBase::IsClipboardReady() {
    if (!_pY_ClipboardReady) return NullRecorded(kDisplayNotLoaded);
    RecordError(1);
    return _pY_ClipboardReady();
}

int YBitmapBase::CopyFromClipboard(HWND hWnd) {
    // IsWindow also turns down null, so a caller without a window cannot use the clipboard
    // methods.
    if (!IsWindow(hWnd)) return Recorded(kInvalidParameters);
    struct_YORL_Bitmap local{};
    const int status = CallCell(_pY_CopyFromClipboard, kDisplayNotLoaded, hWnd, &local);
    if (status == 1) return SetHandle(&local, 1);
    return Recorded(status);
}

int YBitmapBase::CopyToClipboard(HWND hWnd, UINT uFormats) {
    if (!IsWindow(hWnd)) return Recorded(kInvalidParameters);
    if (!HasImage()) return Recorded(kNotAllocated);
    // Only the exact value 15 takes the plain call. Any other value, 7 for example, is passed on
    // to the Ext function.
    if (uFormats == 15) return Recorded(CallCell(_pY_CopyToClipboard, kDisplayNotLoaded, hWnd, &m_Bitmap));
    return Recorded(CallCell(_pY_CopyToClipboardExt, kDisplayNotLoaded, hWnd, &m_Bitmap, unsigned(uFormats)));
}

// ---- palettes and device contexts -------------------------------------------------------

HPALETTE YBitmapBase::GetPalette() {
    RecordError(1);
    return m_hPaintPalette;
}

void YBitmapBase::SetPalette(HPALETTE hPalette) {
    // The object deletes the palette it held before, so a handle given here belongs to it from now
    // on. The comparison is needed because setting the same handle again would otherwise destroy
    // the palette that is about to be kept.
    if (m_hPaintPalette != hPalette) DeletePaintPalette();
    m_hPaintPalette = hPalette;
    WriteBackToList();
    RecordError(1);
}

HPALETTE YBitmapBase::DupPalette(HPALETTE hPalette) {
    RecordError(1);
    // A null argument means the object's own paint palette. When that is null too there is nothing
    // to copy, and the null answer comes with 1 recorded, not with an error.
    HPALETTE from = hPalette ? hPalette : m_hPaintPalette;
    if (!from) return nullptr;
    if (!_pY_DupPalette) return NullRecorded(kKernelNotLoaded), nullptr;
    return _pY_DupPalette(from);
}

int YBitmapBase::GetFixedPalette(RGBQUAD *pPalette, int nBitsPerPixel) {
    // The length of the array is not passed on, so the caller must make it large enough for the
    // depth asked for.
    if (!pPalette || nBitsPerPixel < 1) return Recorded(kInvalidParameters);
    return Recorded(CallCell(_pY_GetFixedPalette, kKernelNotLoaded, pPalette, nBitsPerPixel));
}

HPALETTE YBitmapBase::CreatePaintPalette(HDC hDC) {
    if (!hDC) return NullRecorded(kInvalidParameters), nullptr;
    if (!HasImage()) return NullRecorded(kNotAllocated), nullptr;
    // The test is kept in a variable so that setting and restoring are decided by the same answer.
    // In between, the kernel makes the palette under this object's own display mode and dithering.
    const bool local = m_bLocalSettings == 1;
    if (local) SetLocalSettings();
    // The old palette goes first, since the assignment below overwrites the only handle the object
    // has to it. Handles obtained earlier from GetPalette must not be used after this.
    DeletePaintPalette();
    int status = 1;
    if (_pY_CreatePaintPalette)
        m_hPaintPalette = _pY_CreatePaintPalette(hDC, &m_Bitmap);
    else
        status = kDisplayNotLoaded;
    if (local) RestoreGlobalSettings();
    // Recorded last, so that this status stands whatever the calls before it recorded.
    RecordError(status);
    return m_hPaintPalette;
}

HDC YBitmapBase::CreateYorlDC() {
    if (!HasImage()) return NullRecorded(kNotAllocated), nullptr;
    if (!_pY_CreateYorlDC) return NullRecorded(kKernelNotLoaded), nullptr;
    RecordError(1);
    return _pY_CreateYorlDC(&m_Bitmap);
}

// Needs no image: the device context alone is passed, so it can be deleted after the bitmap has
// been freed. An answer of 0 is given when the kernel function is not loaded.
int YBitmapBase::DeleteYorlDC(HDC hDC) {
    if (!_pY_DeleteYorlDC) return NullRecorded(kKernelNotLoaded);
    RecordError(1);
    return _pY_DeleteYorlDC(hDC);
}

// ---- paint settings ----------------------------------------------------------------------

int YBitmapBase::GetPaintContrast() {
    if (!HasImage()) return Recorded(kNotAllocated);
    return Recorded(CallCell(_pY_GetPaintContrast, kDisplayNotLoaded, &m_Bitmap));
}
int YBitmapBase::GetPaintGamma() {
    if (!HasImage()) return Recorded(kNotAllocated);
    return Recorded(CallCell(_pY_GetPaintGamma, kDisplayNotLoaded, &m_Bitmap));
}
int YBitmapBase::GetPaintIntensity() {
    if (!HasImage()) return Recorded(kNotAllocated);
    return Recorded(CallCell(_pY_GetPaintIntensity, kDisplayNotLoaded, &m_Bitmap));
}

// The three paint settings are changed under the same protocol as pixels: if the start
// notification refuses, the kernel is not called and the setting stays. Their operation numbers
// are 43 for contrast, 45 for gamma and 44 for intensity.
int YBitmapBase::SetPaintContrast(int nContrast) {
    if (!HasImage()) return Recorded(kNotAllocated);
    return Operate(43, YCC_PIXELS, kProgress | kWriteBack,
                   [&] { return CallCell(_pY_SetPaintContrast, kDisplayNotLoaded, &m_Bitmap, nContrast); });
}
int YBitmapBase::SetPaintGamma(UINT uGamma) {
    if (!HasImage()) return Recorded(kNotAllocated);
    return Operate(45, YCC_PIXELS, kProgress | kWriteBack,
                   [&] { return CallCell(_pY_SetPaintGamma, kDisplayNotLoaded, &m_Bitmap, int(uGamma)); });
}
int YBitmapBase::SetPaintIntensity(int nIntensity) {
    if (!HasImage()) return Recorded(kNotAllocated);
    return Operate(44, YCC_PIXELS, kProgress | kWriteBack,
                   [&] { return CallCell(_pY_SetPaintIntensity, kDisplayNotLoaded, &m_Bitmap, nIntensity); });
}

unsigned long YBitmapBase::GetDisplayMode() {
    RecordError(1);
    return m_uLocalDisplayMode;
}

int YBitmapBase::SetDisplayMode(unsigned long ulMask, unsigned long ulValue) {
    // Walks the nine bits 0x1 to 0x100 and changes just those named in the mask. With mask 0x5 and
    // value 0x4, bit 0x4 is set, bit 0x1 is cleared and the others keep their state. Mask bits
    // above 0x100 have no effect.
    for (UINT bit = 0x1; bit <= 0x100; bit <<= 1) {
        if (!(ulMask & bit)) continue;
        if (ulValue & bit)
            m_uLocalDisplayMode |= bit;
        else
            m_uLocalDisplayMode &= ~bit;
    }
    return Recorded(1);
}

UINT YBitmapBase::GetDefaultDithering() {
    RecordError(1);
    return m_uLocalDefaultDithering;
}

void YBitmapBase::SetDefaultDithering(UINT uMethod) {
    // Only the object's own value changes; the dithering method in force follows when
    // SetLocalSettings next runs with local settings enabled.
    m_uLocalDefaultDithering = uMethod;
    WriteBackToList();
    RecordError(1);
}

UINT YBitmapBase::EnableLocalSettings(UINT uEnable) {
    const UINT previous = m_bLocalSettings;
    // The old value is answered so that a caller can put it back. Do not switch this between
    // SetLocalSettings and RestoreGlobalSettings: both test it, and a restore that finds it 0 does
    // nothing.
    m_bLocalSettings = uEnable;
    return previous;
}

UINT YBitmapBase::IsLocalSettingsEnabled() {
    RecordError(1);
    return m_bLocalSettings;
}

void YBitmapBase::SetLocalSettings() {
    if (!m_bLocalSettings) return;
    // The settings in force are saved before any is replaced. There is one set of saved fields, so
    // calls must not nest: a second call before the restore would save the local values over the
    // global ones.
    m_uSavedDisplayMode = UINT(YBitmapSettings::GetDisplayMode());
    // With every bit in the mask, the restore writes back the whole saved display mode, not only
    // the bits that the local mask covers.
    m_uRestoreMask = 0xFFFFFFFFu;
    // the kernel does not tell the method it replaces: keep the thread's
    // last one as the class library set it
    m_uSavedDefaultDithering = YBitmapSettings::GetLastDefaultDithering();
    YBitmapSettings::DefaultDithering(m_uLocalDefaultDithering);
    YBitmapSettings::SetDisplayMode(m_uLocalDisplayModeMask, m_uLocalDisplayMode);
}

void YBitmapBase::RestoreGlobalSettings() {
    if (!m_bLocalSettings) return;
    YBitmapSettings::DefaultDithering(m_uSavedDefaultDithering);
    YBitmapSettings::SetDisplayMode(m_uRestoreMask, m_uSavedDisplayMode);
}

// ---- YChange -------------------------------------------------------------------------------

YChange::YChange() : m_uReserved(0) {}
YChange::~YChange() {}
// Made with new, so whoever receives the object has to delete it.
YChange *YChange::Yorl_CreateYChange() { return new YChange; }

namespace {

// Steps 1 and 2 of a change to a Windows form: 1 goes on.
int ChangeStart(YBitmapBase *pBitmap, UINT uOperation) {
    if (!IsLiveBitmap(pBitmap)) return Recorded(kNotAllocated);
    // With the notification off nobody is asked and the change goes ahead. Otherwise only an
    // answer of 1 lets it go on; any other is recorded here, and the caller then just returns
    // null.
    if (!pBitmap->IsChangeNotificationEnabled()) return 1;
    const int answer = pBitmap->StartChanging(uOperation, YCC_MEMORY);
    if (answer != 1) YBase::RecordError(answer);
    return answer;
}

void ChangeEnd(YBitmapBase *pBitmap, UINT uOperation, bool bMade) {
    const int status = bMade ? 1 : -2;
    // A successful change is reported whenever the notification is on. A failed one is reported
    // only if the object asks for an end notification in every case. The status is recorded after
    // EndChanging, so nothing recorded in there replaces it.
    if (pBitmap->IsChangeNotificationEnabled() && (bMade || pBitmap->IsAlwaysEndNotification()))
        pBitmap->EndChanging(uOperation, YCC_MEMORY, status);
    YBase::RecordError(status);
}

} // namespace

HGLOBAL YChange::ChangeToDIB(YBitmapBase *pBitmap) {
    if (ChangeStart(pBitmap, 20) != 1) return nullptr;
    if (!_pY_ChangeToDIB) return NullRecorded(kKernelNotLoaded), nullptr;
    // The kernel works on the bitmap object's own record, not on a copy. The handle it answers
    // decides success: null ends the change as failed.
    HGLOBAL made = _pY_ChangeToDIB(pBitmap->GetHandle());
    ChangeEnd(pBitmap, 20, made != nullptr);
    return made;
}

HBITMAP YChange::ChangeToDDB(HDC hDC, YBitmapBase *pBitmap) {
    if (ChangeStart(pBitmap, 21) != 1) return nullptr;
    if (!_pY_ChangeToDDB) return NullRecorded(kDisplayNotLoaded), nullptr;
    HBITMAP made = _pY_ChangeToDDB(hDC, pBitmap->GetHandle());
    ChangeEnd(pBitmap, 21, made != nullptr);
    return made;
}

int YChange::ChangeFromDIB(YBitmapBase *pBitmap, HGLOBAL hDIB) {
    if (!IsLiveBitmap(pBitmap)) return Recorded(kNotAllocated);
    struct_YORL_Bitmap local{};
    const int status = CallCell(_pY_ChangeFromDIB, kKernelNotLoaded, &local, hDIB);
    // This direction sends no start or end notification of its own. The object is touched only by
    // SetHandle, and only once the kernel has filled the local record, so a failure leaves its
    // image alone.
    if (status == 1) pBitmap->SetHandle(&local, 1);
    return Recorded(status);
}

int YChange::ChangeFromDDB(HDC hDC, YBitmapBase *pBitmap, HBITMAP hBitmap, HPALETTE hPalette) {
    if (!IsLiveBitmap(pBitmap)) return Recorded(kNotAllocated);
    struct_YORL_Bitmap local{};
    const int status = CallCell(_pY_ChangeFromDDB, kDisplayNotLoaded, hDC, &local, hBitmap, hPalette);
    if (status == 1) pBitmap->SetHandle(&local, 1);
    return Recorded(status);
}
