// YScreenCapture: captures into a bound bitmap object through the
// screen-capture library, its two callbacks as virtual methods.
#include "bitmap_internal.h"

#include <yx/classlib/accessory.h>

#include <cstring>

using namespace yx::classlib;

namespace {

constexpr int kInvalidClass = -1001;
constexpr int kScreenCaptureNotLoaded = -1047;
// the library's answer for a cancelled option dialog, and the toolkit's
constexpr int kDialogCancelled = 2;
constexpr int kUserCancelled = -100;

// The object whose hot-key callback the library holds, and the one whose
// capture may still run on: the library keeps one of each for the process.
YScreenCapture *g_hotKeyOwner = nullptr;
YScreenCapture *g_captureOwner = nullptr;

int Dialog(int nStatus) { return Recorded(nStatus == 1 || nStatus == kDialogCancelled || nStatus == kUserCancelled ? 1 : nStatus); }

} // namespace

YScreenCapture::YScreenCapture() { InitializeClass(); }

YScreenCapture::YScreenCapture(YBitmapBase *pBitmap) {
    InitializeClass();
    SetBitmap(pBitmap);
}

YScreenCapture::YScreenCapture(YScreenCapture *pOther) {
    InitializeClass();
    if (!pOther) return;
    pOther->GetCaptureOptions(&m_CaptureOptions);
    pOther->GetCaptureAreaOptions(&m_AreaOptions);
    pOther->GetCaptureObjectOptions(&m_ObjectOptions);
}

YScreenCapture *YScreenCapture::Yorl_CreateYScreenCapture() { return new YScreenCapture; }

void YScreenCapture::InitializeClass() {
    m_pBitmap = nullptr;
    memset(&m_CaptureInfo, 0, sizeof m_CaptureInfo);
    memset(&m_CaptureOptions, 0, sizeof m_CaptureOptions);
    memset(&m_AreaOptions, 0, sizeof m_AreaOptions);
    memset(&m_ObjectOptions, 0, sizeof m_ObjectOptions);
    {
        std::lock_guard<std::mutex> lock(ErrorListMutex());
        _BitmapDictionary.AddItem(this);
    }
    SetDefaultCaptureOptions();
    SetDefaultAreaOptions();
    SetDefaultObjectOptions();
}

YScreenCapture::~YScreenCapture() {
    if (g_captureOwner == this) {
        if (_pY_IsCaptureActive && _pY_IsCaptureActive() && _pY_StopCapture) _pY_StopCapture();
        g_captureOwner = nullptr;
    }
    if (g_hotKeyOwner == this) {
        if (_pY_CaptureSetHotKeyCallback) _pY_CaptureSetHotKeyCallback(nullptr, nullptr);
        g_hotKeyOwner = nullptr;
    }
    std::lock_guard<std::mutex> lock(ErrorListMutex());
    _BitmapDictionary.RemoveItem(this);
}

int YScreenCapture::ScreenCaptureCallBack() { return 1; }
int YScreenCapture::CaptureHotKeyCallBack(int, UINT) { return 1; }

YBitmapBase *YScreenCapture::SetBitmap(YBitmapBase *pBitmap) {
    m_pBitmap = pBitmap;
    RecordError(1);
    return pBitmap;
}

int YScreenCapture::IsValid() { return IsLiveBitmap(m_pBitmap); }

namespace {

template <class T> int CopyIn(T &member, const T *pRecord) {
    if (!pRecord) return Recorded(kInvalidParameters);
    member = *pRecord;
    return Recorded(1);
}
template <class T> int CopyOut(const T &member, T *pRecord) {
    if (!pRecord) return Recorded(kInvalidParameters);
    *pRecord = member;
    return Recorded(1);
}

} // namespace

int YScreenCapture::SetCaptureOptions(tagYORLCAPTUREOPTION *p) { return CopyIn(m_CaptureOptions, p); }
int YScreenCapture::GetCaptureOptions(tagYORLCAPTUREOPTION *p) { return CopyOut(m_CaptureOptions, p); }
int YScreenCapture::SetCaptureAreaOptions(tagYORLCAPTUREAREAOPTION *p) { return CopyIn(m_AreaOptions, p); }
int YScreenCapture::GetCaptureAreaOptions(tagYORLCAPTUREAREAOPTION *p) { return CopyOut(m_AreaOptions, p); }
int YScreenCapture::SetCaptureObjectOptions(tagYORLCAPTUREOBJECTOPTION *p) { return CopyIn(m_ObjectOptions, p); }
int YScreenCapture::GetCaptureObjectOptions(tagYORLCAPTUREOBJECTOPTION *p) { return CopyOut(m_ObjectOptions, p); }

int YScreenCapture::SetDefaultCaptureOptions() {
    m_CaptureOptions = tagYORLCAPTUREOPTION{nullptr, nullptr, 122, 0, 27, 0, 1, 10};
    return Recorded(1);
}

int YScreenCapture::SetDefaultAreaOptions() {
    if (_pY_GetDefaultAreaOption) _pY_GetDefaultAreaOption(&m_AreaOptions);
    return Recorded(1);
}

int YScreenCapture::SetDefaultObjectOptions() {
    if (_pY_GetDefaultObjectOption) _pY_GetDefaultObjectOption(&m_ObjectOptions);
    return Recorded(1);
}

template <class Call> int YScreenCapture::Capture(Call call) {
    if (!IsValid()) return Recorded(kInvalidClass);
    m_pBitmap->Free();
    const bool callbacks = IsCallBackEnabled() != 0;
    if (_pY_SetCaptureOption) _pY_SetCaptureOption(&m_CaptureOptions);
    if (_pY_CaptureSetHotKeyCallback) {
        _pY_CaptureSetHotKeyCallback(callbacks ? &YScreenCapture::CaptureHotKeyCS : nullptr, static_cast<void *>(this));
        g_hotKeyOwner = callbacks ? this : nullptr;
    }
    const CAPTURECALLBACK cb = callbacks ? &YScreenCapture::ScreenCaptureCS : nullptr;
    const int status = call(m_pBitmap->GetHandle(), cb);
    // a capture with a hot key, a delay or a series runs on after the call
    if (status == 1) g_captureOwner = this;
    return Recorded(status);
}

#define YX_CAPTURE(CELL, ...)                                                                                     \
    Capture([&](struct_YORL_Bitmap *bitmap, CAPTURECALLBACK cb) {                                               \
        return CallCell(CELL, kScreenCaptureNotLoaded, bitmap, __VA_ARGS__, cb, static_cast<void *>(this));      \
    })

int YScreenCapture::CaptureWallpaper() { return YX_CAPTURE(_pY_CaptureWallPaper, &m_CaptureInfo); }
int YScreenCapture::CaptureFullScreen() { return YX_CAPTURE(_pY_CaptureFullScreen, &m_CaptureInfo); }
int YScreenCapture::CaptureMenuUnderCursor() { return YX_CAPTURE(_pY_CaptureMenuUnderCursor, &m_CaptureInfo); }
int YScreenCapture::CaptureWindowUnderCursor() { return YX_CAPTURE(_pY_CaptureWindowUnderCursor, &m_CaptureInfo); }
int YScreenCapture::CaptureActiveClient() { return YX_CAPTURE(_pY_CaptureActiveClient, &m_CaptureInfo); }
int YScreenCapture::CaptureActiveWindow() { return YX_CAPTURE(_pY_CaptureActiveWindow, &m_CaptureInfo); }
int YScreenCapture::CaptureMouseCursor(COLORREF crTransparent) {
    return YX_CAPTURE(_pY_CaptureMouseCursor, crTransparent, &m_CaptureInfo);
}
int YScreenCapture::CaptureWindow(HWND hWnd, tagWINDOWCAPTURETYPE nType) {
    return YX_CAPTURE(_pY_CaptureWindow, hWnd, int(nType), &m_CaptureInfo);
}
int YScreenCapture::CaptureArea() { return YX_CAPTURE(_pY_CaptureArea, &m_AreaOptions, &m_CaptureInfo); }
int YScreenCapture::CaptureSelectedObject() {
    return YX_CAPTURE(_pY_CaptureSelectedObject, &m_ObjectOptions, &m_CaptureInfo);
}
int YScreenCapture::CaptureFromEXE(char *pszExeFile, int nResType, char *pResID, UINT bFlag, COLORREF crTransparent) {
    return YX_CAPTURE(_pY_CaptureFromExe, static_cast<const char *>(pszExeFile), nResType,
                      static_cast<const char *>(pResID), int(bFlag), crTransparent);
}
int YScreenCapture::CaptureFromEXEDlg(char *pszExeFile, COLORREF *pcrTransparent, int nResType, int nDialogType) {
    return YX_CAPTURE(_pY_CaptureFromExeDlg, static_cast<const char *>(pszExeFile), pcrTransparent, nResType,
                      nDialogType, &m_CaptureInfo);
}

#undef YX_CAPTURE

int YScreenCapture::CaptureAreaOptionDlg(HWND hWndOwner) {
    return Dialog(CallCell(_pY_CaptureAreaOptionDlg, kScreenCaptureNotLoaded, hWndOwner, &m_AreaOptions, 0u));
}
int YScreenCapture::CaptureObjectOptionDlg(HWND hWndOwner) {
    return Dialog(CallCell(_pY_CaptureObjectOptionDlg, kScreenCaptureNotLoaded, hWndOwner, &m_ObjectOptions, 0u));
}
int YScreenCapture::SetCaptureOptionDlg(HWND hWndOwner) {
    return Dialog(CallCell(_pY_SetCaptureOptionDlg, kScreenCaptureNotLoaded, hWndOwner, &m_CaptureOptions));
}

int YScreenCapture::CaptureGetResCount(char *pszExeFile, int nResType, long *pnCount) {
    if (_pY_SetCaptureOption) _pY_SetCaptureOption(&m_CaptureOptions);
    int32_t count = 0;
    const int status = CallCell(_pY_CaptureGetResCount, kScreenCaptureNotLoaded, static_cast<const char *>(pszExeFile),
                                nResType, pnCount ? &count : nullptr);
    if (pnCount && status == 1) *pnCount = count;
    return Recorded(status);
}

int YScreenCapture::IsCaptureActive() {
    if (!_pY_IsCaptureActive) {
        RecordError(kScreenCaptureNotLoaded);
        return 0;
    }
    RecordError(1);
    return _pY_IsCaptureActive();
}

int YScreenCapture::StopCapture() { return Recorded(CallCell(_pY_StopCapture, kScreenCaptureNotLoaded)); }

int YScreenCapture::ScreenCaptureCS(struct_YORL_Bitmap *, tagYORLCAPTUREINFO *pInfo, void *pUserData) {
    // a series may outlive its object: only a registered one is read
    if (!pUserData || !IsLive(pUserData)) return kInvalidClass;
    auto *self = static_cast<YScreenCapture *>(pUserData);
    if (!self->IsValid()) return kInvalidClass;
    if (pInfo)
        self->m_CaptureInfo = *pInfo;
    else
        memset(&self->m_CaptureInfo, 0, sizeof self->m_CaptureInfo);
    return self->ScreenCaptureCallBack();
}

int YScreenCapture::CaptureHotKeyCS(int nHotKey, UINT uHotKeyModifiers, void *pUserData) {
    if (!pUserData) return 1;
    if (!IsLive(pUserData)) return 1;
    return static_cast<YScreenCapture *>(pUserData)->CaptureHotKeyCallBack(nHotKey, uHotKeyModifiers);
}
