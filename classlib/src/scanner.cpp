// YScanner, YTwain and YIsis: pages scanned into a bound bitmap object
// through the TWAIN and ISIS libraries, their callbacks as virtual methods.
#include "bitmap_internal.h"

#include <yx/classlib/accessory.h>

#include <cstring>

using namespace yx::classlib;

namespace {

// Scans pages into a bound bitmap object through the TWAIN and ISIS libraries. The shared base
// holds the window and bitmap, neither of them owned, and both acquire paths check them with
// IsValid just before scanning. The libraries call back into static functions, which recover the
// object from the user data pointer and forward to a virtual method that derived classes override.
// Statuses are recorded as well as returned.
constexpr int kIsisNotLoaded = -1045;
constexpr int kTwainNotLoaded = -1046;

} // namespace

// ---- YScanner -------------------------------------------------------------------

YScanner::YScanner() : m_pBitmap(nullptr), m_hWnd(nullptr) {}
YScanner::~YScanner() {}

// Both halves are checked at the time of use, because the window or the bitmap object may have
// gone since they were set.
int YScanner::IsValid() { return IsLiveBitmap(m_pBitmap) && IsWindow(m_hWnd) ? 1 : 0; }

HWND YScanner::SetWindow(HWND hWnd) {
    m_hWnd = hWnd;
    RecordError(1);
    return hWnd;
}

// The pointer is stored unchecked, and a stale or null one is only noticed later by IsValid.
YBitmapBase *YScanner::SetBitmap(YBitmapBase *pBitmap) {
    m_pBitmap = pBitmap;
    RecordError(1);
    return pBitmap;
}

// ---- YTwain ---------------------------------------------------------------------

YTwain::YTwain() {}
YTwain::YTwain(HWND hWnd, YBitmapBase *pBitmap) {
    // These members belong to the base class, so they are assigned in the body and not in an
    // initializer list.
    m_hWnd = hWnd;
    m_pBitmap = pBitmap;
}
YTwain::~YTwain() {}
YTwain *YTwain::Yorl_CreateYTwain() { return new YTwain; }

int YTwain::EnumSourcesCallBack(BYTE *, int) { return 1; }
int YTwain::AcquireCallBack() { return 1; }

// The bitmap argument goes unused because Acquire gave the library the bound object's own handle,
// so the page is already there. The liveness test covers a bitmap object destroyed during the
// scan.
int YTwain::AcquireCS(struct_YORL_Bitmap *, void *pUserData) {
    auto *self = static_cast<YTwain *>(pUserData);
    if (!self || !IsLiveBitmap(self->m_pBitmap)) return kInvalidParameters;
    return self->AcquireCallBack();
}

int YTwain::EnumSourcesCS(const char *pszName, int nLength, void *pUserData) {
    if (!pUserData) return 1;
    // The virtual method takes a non-const BYTE pointer, hence the casts; overrides should treat
    // the name as read-only.
    return static_cast<YTwain *>(pUserData)->EnumSourcesCallBack(
        reinterpret_cast<BYTE *>(const_cast<char *>(pszName)), nLength);
}

int YTwain::Acquire(UINT uFlags) {
    if (!IsValid()) return Recorded(kInvalidParameters);
    // The old image is freed before scanning, so it is lost even when the scan then fails or is
    // cancelled.
    m_pBitmap->Free();
    // Flags of 0 take the plain function, which has no callback, so AcquireCallBack is never
    // reached that way even with callbacks enabled.
    if (uFlags == 0) return Recorded(CallCell(_pY_TwainAcquire, kTwainNotLoaded, m_hWnd, m_pBitmap->GetHandle()));
    // chosen once: switching callbacks off during the scan does not stop them
    TWAINCALLBACK callback = IsCallBackEnabled() ? &YTwain::AcquireCS : nullptr;
    return Recorded(CallCell(_pY_TwainAcquireExt, kTwainNotLoaded, m_hWnd, m_pBitmap->GetHandle(), uFlags, callback,
                             static_cast<void *>(this)));
}

int YTwain::IsAvailable() {
    if (!m_hWnd) {
        RecordError(kInvalidParameters);
        return 0;
    }
    // The function's result is an answer, not a status, so the missing library is handled by hand:
    // the error is recorded and 0 means not available.
    if (!_pY_IsTwainAvailable) {
        RecordError(kTwainNotLoaded);
        return 0;
    }
    RecordError(1);
    return _pY_IsTwainAvailable(m_hWnd);
}

int YTwain::EnumSources() {
    if (!m_hWnd) return Recorded(kInvalidParameters);
    // The callback is passed whether or not callbacks are enabled, since it is the only way the
    // source names reach the caller.
    return Recorded(CallCell(_pY_TwainEnumSources, kTwainNotLoaded, m_hWnd, &YTwain::EnumSourcesCS,
                             static_cast<void *>(this)));
}

int YTwain::Select() {
    if (!m_hWnd) return Recorded(kInvalidParameters);
    return Recorded(CallCell(_pY_TwainSelect, kTwainNotLoaded, m_hWnd));
}

int YTwain::SetProperties(tagTWAINPROPERTIES *pProps, ULONG uFlags) {
    if (!m_hWnd || !pProps) return Recorded(kInvalidParameters);
    return Recorded(CallCell(_pY_TwainSetProps, kTwainNotLoaded, m_hWnd, pProps, UINT(uFlags)));
}

int YTwain::GetProperties(tagTWAINPROPERTIES *pProps) {
    if (!pProps) return Recorded(kInvalidParameters);
    return Recorded(CallCell(_pY_TwainGetProps, kTwainNotLoaded, pProps));
}

int YTwain::CloseSession() {
    if (!m_hWnd) return Recorded(kInvalidParameters);
    return Recorded(CallCell(_pY_TwainCloseSession, kTwainNotLoaded, m_hWnd));
}

// ---- YIsis ----------------------------------------------------------------------

YIsis::YIsis() {}
YIsis::YIsis(HWND hWnd, YBitmapBase *pBitmap) {
    m_hWnd = hWnd;
    m_pBitmap = pBitmap;
}
YIsis::~YIsis() {}
YIsis *YIsis::Yorl_CreateYIsis() { return new YIsis; }

int YIsis::AcquireMultiCallBack(long, char *) { return 1; }

// Runs once per page reported by the library. If the bound bitmap object has gone, the page is
// skipped and 1 is returned, the same value as the default callback gives.
int YIsis::AcquireMultiCS(struct_YORL_Bitmap *pBitmap, int nPage, const char *pszFileName, void *pUserData) {
    auto *self = static_cast<YIsis *>(pUserData);
    if (!self || !IsLiveBitmap(self->m_pBitmap)) return 1;
    // The page is put into the bound object before the virtual call, so an override finds it
    // there; the next page replaces it.
    self->m_pBitmap->SetHandle(pBitmap, 1);
    return self->AcquireMultiCallBack(nPage, const_cast<char *>(pszFileName));
}

int YIsis::IsAvailable() {
    if (!_pY_IsISISAvailable) {
        RecordError(kIsisNotLoaded);
        return 0;
    }
    RecordError(1);
    return _pY_IsISISAvailable();
}

// Scans into a local bitmap, so unlike the TWAIN path the bound object keeps its old image when
// the scan fails.
int YIsis::Acquire(UINT uFlags) {
    if (!IsValid()) return Recorded(kInvalidParameters);
    struct_YORL_Bitmap local;
    // The flags must start at zero, because the failure path reads them to decide whether there is
    // an image to free.
    memset(&local, 0, sizeof local);
    const int status = CallCell(_pY_ISISAcquire, kIsisNotLoaded, m_hWnd, &local, uint32_t(uFlags));
    if (status == 1)
        m_pBitmap->SetHandle(&local, 1);
    else if ((local.uFlags & BITMAP_ALLOCATED) && _pY_FreeBitmap)
        _pY_FreeBitmap(&local);
    return Recorded(status);
}

// A live bitmap and window are required even with callbacks off, when no page is delivered to the
// bitmap object.
int YIsis::AcquireMulti(char *pszFile, ULONG uFlags, int nFormat, UINT bMultiPageFile, int *pnPagesDiscarded) {
    if (!IsValid()) return Recorded(kInvalidParameters);
    // Chosen once before the scan, so switching callbacks on or off while pages arrive has no
    // effect on this run.
    ISISCALLBACK callback = IsCallBackEnabled() ? &YIsis::AcquireMultiCS : nullptr;
    return Recorded(CallCell(_pY_ISISAcquireMulti, kIsisNotLoaded, m_hWnd, static_cast<const char *>(pszFile),
                             uint32_t(uFlags), nFormat, int(bMultiPageFile), pnPagesDiscarded, callback,
                             static_cast<void *>(this)));
}

int YIsis::Select(char *pszDriverName) { return Recorded(CallCell(_pY_ISISSelect, kIsisNotLoaded, m_hWnd, pszDriverName)); }

int YIsis::LoadDriver(char *pszDriverName) {
    return Recorded(CallCell(_pY_ISISLoadDriver, kIsisNotLoaded, static_cast<const char *>(pszDriverName)));
}

int YIsis::UnloadDriver() { return Recorded(CallCell(_pY_ISISUnloadDriver, kIsisNotLoaded)); }

int YIsis::SetTagShort(UINT uTag, int nValue) {
    return Recorded(CallCell(_pY_ISISSetTagShort, kIsisNotLoaded, uint32_t(uTag), nValue));
}

int YIsis::GetTagShort(UINT uTag, int *pnValue) {
    if (!pnValue) return Recorded(kInvalidParameters);
    // The local starts with the caller's value, so a call that fails without storing anything
    // leaves that value unchanged.
    int32_t value = *pnValue;
    const int status = CallCell(_pY_ISISGetTagShort, kIsisNotLoaded, uint32_t(uTag), &value);
    *pnValue = value;
    return Recorded(status);
}

int YIsis::SetTagLong(UINT uTag, long lValue) {
    // The library takes 32 bits. Where long has 64, higher bits are dropped: 4294967297 is sent as
    // 1.
    return Recorded(CallCell(_pY_ISISSetTagLong, kIsisNotLoaded, uint32_t(uTag), int32_t(lValue)));
}

int YIsis::GetTagLong(UINT uTag, long *plValue) {
    if (!plValue) return Recorded(kInvalidParameters);
    // A 32-bit local is needed because the library writes an int32_t, and long may be wider. The
    // caller's value goes through it and so comes back cut to 32 bits even if the call stores
    // nothing.
    int32_t value = int32_t(*plValue);
    const int status = CallCell(_pY_ISISGetTagLong, kIsisNotLoaded, uint32_t(uTag), &value);
    *plValue = value;
    return Recorded(status);
}

int YIsis::SetScanOptions() {
    // Only the window matters here, so options can be set before a bitmap is bound.
    if (!IsWindow(m_hWnd)) return Recorded(kInvalidParameters);
    return Recorded(CallCell(_pY_ISISSetScanOptions, kIsisNotLoaded, m_hWnd));
}
