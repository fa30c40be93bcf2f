// YMultimedia: the media library's calls on one media handle, its playback
// window, and the compressor and event callbacks turned into virtuals.
#include "bitmap_internal.h"

#include <yx/classlib/multimedia.h>

#include <cstring>

using namespace yx::classlib;

namespace {

constexpr int kMediaNotLoaded = -1051;
constexpr int kNotEditable = -257;
constexpr int kAllocated = -1013;
constexpr int kNoClass = -1034;
constexpr int kNoWindow = -1035;
constexpr const char *kClassName = "YorlMultimediaControl";

// Class-wide: the window class flag, the live objects, their event entries.
bool g_classRegistered = false;
int g_objects = 0;
YDictionary g_entries;

bool IsWav(int n) {
    for (int i = 0; i < 12; ++i)
        if (n == 1 << i) return true;
    return false;
}

} // namespace

// ---- life ----

YMultimedia::YMultimedia() : m_hWnd(nullptr), m_Event{nullptr, this} {
    std::memset(&m_Handle, 0, sizeof m_Handle);
    Init();
    Enter();
}

YMultimedia::YMultimedia(tagMEDIAHANDLE *pHandle) : m_hWnd(nullptr), m_Event{nullptr, this} {
    std::memset(&m_Handle, 0, sizeof m_Handle);
    if (pHandle) {
        std::memcpy(&m_Handle, pHandle, sizeof m_Handle);
        std::memset(pHandle, 0, sizeof *pHandle);
    }
    Enter();
}

void YMultimedia::Enter() {
    ++g_objects;
    g_entries.AddItem(&m_Event);
}

YMultimedia *YMultimedia::Yorl_CreateYMultimedia() { return new (std::nothrow) YMultimedia; }

YMultimedia::~YMultimedia() {
    if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
    if (g_classRegistered && g_objects == 1) {
        UnRegisterMultimediaWinClass();
        g_classRegistered = false;
    }
    YMultimedia::Free();
    --g_objects;
    g_entries.RemoveItem(&m_Event);
}

// ---- fields ----

uint32_t YMultimedia::Field(size_t uOffset) const {
    uint32_t v;
    std::memcpy(&v, m_Handle.bytes + uOffset, sizeof v);
    return v;
}

int YMultimedia::IsAllocated() { return int(Field(YX_MMH_FLAGS) & 1); }
int YMultimedia::GetWidth() { return int(Field(YX_MMH_WIDTH)); }
int YMultimedia::GetHeight() { return int(Field(YX_MMH_HEIGHT)); }
int YMultimedia::GetOpenMode() { return int(Field(YX_MMH_OPENMODE)); }
int YMultimedia::GetLength() { return int(Field(YX_MMH_LENGTH)); }
tagMEDIAHANDLE *YMultimedia::GetHandle() { return &m_Handle; }

int YMultimedia::GetEditInfo(tagEDITINFO *pInfo) {
    if (!IsAllocated()) return Recorded(kClassNotReady);
    if (!pInfo) return Recorded(kInvalidParameters);
    std::memcpy(pInfo, m_Handle.bytes + YX_MMH_EDITINFO, YX_MEDIA_EDITINFO_SIZE);
    return 1;
}

// ---- the forwarding methods ----

#define MM_MEDIA() \
    if (!IsAllocated()) return Recorded(kClassNotReady)
#define MM_CHECK(ok) \
    if (!(ok)) return Recorded(kInvalidParameters)
#define MM_CALL(cell, ...) Recorded(CallCell(cell, kMediaNotLoaded __VA_OPT__(, ) __VA_ARGS__))

// A load-like call that succeeded leaves the old window behind: the next
// CreateWin makes one that fits.
void YMultimedia::DropWindow(int nStatus) {
    if (nStatus != 1) return;
    if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
}

int YMultimedia::Load(char *pszFile, int nMode) {
    MM_CHECK(pszFile && (nMode == 0 || nMode == 1));
    const int r = MM_CALL(_pY_MMLoad, pszFile, &m_Handle, nMode);
    DropWindow(r);
    return r;
}

int YMultimedia::LoadMemory(char *pBuffer, LONG lSize) {
    MM_CHECK(pBuffer);
    const int r = MM_CALL(_pY_MMLoadMemory, pBuffer, &m_Handle, lSize);
    DropWindow(r);
    return r;
}

int YMultimedia::Create() {
    if (IsAllocated()) return Recorded(kAllocated);
    return MM_CALL(_pY_MMCreate, &m_Handle);
}

int YMultimedia::Init() { return MM_CALL(_pY_MMInit, &m_Handle); }

int YMultimedia::Free() {
    if (!IsAllocated()) return Recorded(1);
    return MM_CALL(_pY_MMFree, &m_Handle);
}

int YMultimedia::Play(char *psz) {
    MM_MEDIA();
    return MM_CALL(_pY_MMPlay, &m_Handle, psz);
}

int YMultimedia::Stop() {
    MM_MEDIA();
    if (!IsPlaying()) return Recorded(1);
    return MM_CALL(_pY_MMStop, &m_Handle);
}

int YMultimedia::Pause() {
    MM_MEDIA();
    if (!IsPlaying()) return Recorded(1);
    return MM_CALL(_pY_MMPause, &m_Handle);
}

int YMultimedia::Resume() {
    MM_MEDIA();
    return MM_CALL(_pY_MMResume, &m_Handle);
}

int YMultimedia::MarkClip(LONG lStart, LONG lEnd) {
    MM_MEDIA();
    return MM_CALL(_pY_MMMarkClip, &m_Handle, int(lStart), int(lEnd));
}

int YMultimedia::SetSrcRect(int x, int y, int cx, int cy) {
    MM_MEDIA();
    return MM_CALL(_pY_MMSetSrcRect, &m_Handle, x, y, cx, cy);
}

// The library takes left, top, width and height.
int YMultimedia::SetSrcRect(RECT *pRect) {
    MM_MEDIA();
    MM_CHECK(pRect);
    return SetSrcRect(pRect->left, pRect->top, pRect->right - pRect->left, pRect->bottom - pRect->top);
}

int YMultimedia::SetDstRect(int x, int y, int cx, int cy) {
    MM_MEDIA();
    return MM_CALL(_pY_MMSetDstRect, &m_Handle, x, y, cx, cy);
}

int YMultimedia::SetDstRect(RECT *pRect) {
    MM_MEDIA();
    MM_CHECK(pRect);
    return SetDstRect(pRect->left, pRect->top, pRect->right - pRect->left, pRect->bottom - pRect->top);
}

int YMultimedia::SetPlayExt(HWND hWnd, int x, int y, int cx, int cy, unsigned long dwStyle) {
    MM_MEDIA();
    MM_CHECK(IsWindow(hWnd));
    return MM_CALL(_pY_MMSetPlayExt, &m_Handle, hWnd, x, y, cx, cy, DWORD(dwStyle));
}

int YMultimedia::AdjustWin(int x, int y, int cx, int cy) {
    MM_MEDIA();
    return MM_CALL(_pY_MMAdjustWin, &m_Handle, x, y, cx, cy);
}

int YMultimedia::SetParentWin(HWND hWnd) {
    MM_MEDIA();
    MM_CHECK(IsWindow(hWnd));
    return MM_CALL(_pY_MMSetParentWin, &m_Handle, hWnd);
}

int YMultimedia::SetMessageWin(HWND hWnd) {
    MM_MEDIA();
    MM_CHECK(IsWindow(hWnd));
    return MM_CALL(_pY_MMSetMessageWin, &m_Handle, hWnd);
}

int YMultimedia::SetWinVisible(UINT bVisible) {
    MM_MEDIA();
    return MM_CALL(_pY_MMSetWinVisible, &m_Handle, int(bVisible));
}

int YMultimedia::GetCurrentPos(LONG *plPos) {
    MM_MEDIA();
    return MM_CALL(_pY_MMGetCurrentPos, &m_Handle, plPos);
}

int YMultimedia::SetCurrentPos(LONG lPos) {
    MM_MEDIA();
    MM_CHECK(lPos >= 0 && lPos <= GetLength());
    return MM_CALL(_pY_MMSetCurrentPos, &m_Handle, lPos);
}

int YMultimedia::SetTimeFormat(int nFormat) {
    MM_MEDIA();
    MM_CHECK(nFormat == 0 || nFormat == 1);
    return MM_CALL(_pY_MMSetTimeFormat, &m_Handle, nFormat);
}

int YMultimedia::GetTimeFormatA(int *pnFormat) {
    MM_MEDIA();
    MM_CHECK(pnFormat);
    return MM_CALL(_pY_MMGetTimeFormat, &m_Handle, pnFormat);
}

int YMultimedia::ConvertTime(LONG *plTarget, int nTargetFormat, LONG lSource, int nSourceFormat) {
    MM_MEDIA();
    MM_CHECK(plTarget && (nTargetFormat == 0 || nTargetFormat == 1) && (nSourceFormat == 0 || nSourceFormat == 1));
    return MM_CALL(_pY_MMConvertTime, &m_Handle, plTarget, nTargetFormat, lSource, nSourceFormat);
}

int YMultimedia::GetBitmap(struct_YORL_Bitmap *pBitmap, LONG lPos) {
    MM_MEDIA();
    MM_CHECK(pBitmap && lPos >= 0 && lPos <= GetLength());
    return MM_CALL(_pY_MMGetBitmap, &m_Handle, pBitmap, lPos);
}

int YMultimedia::GetBitmap(YBitmapBase *pBitmap, LONG lPos) {
    MM_MEDIA();
    MM_CHECK(pBitmap);
    struct_YORL_Bitmap local{};
    const int r = GetBitmap(&local, lPos);
    if (r != 1) return r;
    pBitmap->SetHandle(&local, 1);
    return Recorded(r);
}

namespace {
// The bitmap must be allocated and the frame inside the media (the end
// included, for an insert there); editing media only.
int FrameChecks(YMultimedia *m, LONG lFrame, struct_YORL_Bitmap *pBitmap) {
    if (!m->IsAllocated()) return kClassNotReady;
    if (lFrame < 0 || lFrame > m->GetLength() || !pBitmap || !(pBitmap->uFlags & BITMAP_ALLOCATED))
        return kInvalidParameters;
    if (m->GetOpenMode() != 1) return kNotEditable;
    return 1;
}

// Frames from lFrame on, lCount of them, inside the media; uFlags names video
// (1), sound (2) or both.
int RangeChecks(YMultimedia *m, LONG lFrame, LONG lCount, unsigned long uFlags) {
    if (!m->IsAllocated()) return kClassNotReady;
    const LONG length = m->GetLength();
    if (lFrame < 0 || lFrame > length || lCount < 0 || lFrame + lCount > length || uFlags < 1 || uFlags > 3)
        return kInvalidParameters;
    if (m->GetOpenMode() != 1) return kNotEditable;
    return 1;
}
} // namespace

int YMultimedia::ReplaceFrame(LONG lFrame, struct_YORL_Bitmap *pBitmap) {
    if (const int c = FrameChecks(this, lFrame, pBitmap); c != 1) return Recorded(c);
    return MM_CALL(_pY_MMReplaceFrame, &m_Handle, lFrame, pBitmap);
}

int YMultimedia::ReplaceFrame(LONG lFrame, YBitmapBase *pBitmap) {
    return ReplaceFrame(lFrame, pBitmap ? pBitmap->GetHandle() : nullptr);
}

int YMultimedia::InsertFrame(LONG lFrame, struct_YORL_Bitmap *pBitmap) {
    if (const int c = FrameChecks(this, lFrame, pBitmap); c != 1) return Recorded(c);
    return MM_CALL(_pY_MMInsertFrame, &m_Handle, lFrame, pBitmap);
}

int YMultimedia::InsertFrame(LONG lFrame, YBitmapBase *pBitmap) {
    return InsertFrame(lFrame, pBitmap ? pBitmap->GetHandle() : nullptr);
}

int YMultimedia::DeleteFrames(LONG lFrame, LONG lCount, unsigned long uFlags) {
    if (const int c = RangeChecks(this, lFrame, lCount, uFlags); c != 1) return Recorded(c);
    return MM_CALL(_pY_MMDeleteFrames, &m_Handle, lFrame, lCount, uint32_t(uFlags));
}

int YMultimedia::CopyFrames(LONG lFrame, LONG lCount, unsigned long uFlags) {
    if (const int c = RangeChecks(this, lFrame, lCount, uFlags); c != 1) return Recorded(c);
    return MM_CALL(_pY_MMCopyFrames, &m_Handle, lFrame, lCount, uint32_t(uFlags));
}

int YMultimedia::PasteFrames(LONG lFrame, LONG lCount, unsigned long uFlags) {
    MM_MEDIA();
    if (IsClipboardReady() == 0) return Recorded(0);
    if (const int c = RangeChecks(this, lFrame, lCount, uFlags); c != 1) return Recorded(c);
    return MM_CALL(_pY_MMPasteFrames, &m_Handle, lFrame, lCount, uint32_t(uFlags));
}

int YMultimedia::SetActive(int nStream) {
    MM_MEDIA();
    MM_CHECK(nStream <= int(Field(YX_MMH_STREAMS)));
    return MM_CALL(_pY_MMSetActive, &m_Handle, nStream);
}

int YMultimedia::AddStream(UINT uType, void *pFormat, char *pszCompressor, int nRate, tagCOMPRESSIONOPTS *pOpts) {
    MM_MEDIA();
    MM_CHECK(pFormat && (uType == 1 || uType == 2));
    return MM_CALL(_pY_MMAddStream, &m_Handle, uType, pFormat, pszCompressor, nRate, pOpts);
}

int YMultimedia::GetStreamType(int nStream, UINT *puType) {
    MM_MEDIA();
    MM_CHECK(nStream >= 0 && nStream <= int(Field(YX_MMH_STREAMS)));
    return MM_CALL(_pY_MMGetStreamType, &m_Handle, nStream, puType);
}

int YMultimedia::DeleteStream(int nStream) {
    MM_MEDIA();
    MM_CHECK(nStream >= 0 && nStream <= int(Field(YX_MMH_STREAMS)));
    return MM_CALL(_pY_MMDeleteStream, &m_Handle, nStream);
}

int YMultimedia::IsClipboardReady() { return _pY_MMIsClipboardReady ? _pY_MMIsClipboardReady() : kMediaNotLoaded; }

int YMultimedia::IsPlaying() {
    if (!IsAllocated()) {
        RecordError(kClassNotReady);
        return 0;
    }
    if (!_pY_MMIsPlaying) {
        RecordError(kMediaNotLoaded);
        return 0;
    }
    RecordError(1);
    return _pY_MMIsPlaying(&m_Handle);
}

int YMultimedia::SetRate(double dRate) {
    MM_MEDIA();
    return MM_CALL(_pY_MMSetRate, &m_Handle, dRate);
}

// The getters ask the library even without media; they answer the value.
double YMultimedia::GetRate() {
    double d = -1.0;
    if (!IsAllocated()) RecordError(kClassNotReady);
    RecordError(CallCell(_pY_MMGetRate, kMediaNotLoaded, &m_Handle, &d));
    return d;
}

int YMultimedia::SetVolume(int nVolume) {
    MM_MEDIA();
    MM_CHECK(nVolume >= 0 && nVolume <= 100);
    return MM_CALL(_pY_MMSetVolume, &m_Handle, nVolume);
}

int YMultimedia::GetVolume() {
    int n = -1;
    if (!IsAllocated()) RecordError(kClassNotReady);
    RecordError(CallCell(_pY_MMGetVolume, kMediaNotLoaded, &m_Handle, &n));
    return n;
}

int YMultimedia::SetBalance(int nBalance) {
    MM_MEDIA();
    MM_CHECK(nBalance >= -100 && nBalance <= 100);
    return MM_CALL(_pY_MMSetBalance, &m_Handle, nBalance);
}

int YMultimedia::GetBalance() {
    int n = 0;
    if (!IsAllocated()) RecordError(kClassNotReady);
    RecordError(CallCell(_pY_MMGetBalance, kMediaNotLoaded, &m_Handle, &n));
    return n;
}

int YMultimedia::StartRecord(char *pszFile, int nDevice, int nFormat) {
    MM_CHECK(IsWav(nFormat));
    const int r = MM_CALL(_pY_MMStartRecord, pszFile, &m_Handle, nDevice, nFormat);
    DropWindow(r);
    return r;
}

int YMultimedia::StopRecord() { return MM_CALL(_pY_MMStopRecord); }

int YMultimedia::GetDefaultCompressionOpts(tagCOMPRESSIONOPTS *pOpts) {
    MM_MEDIA();
    return MM_CALL(_pY_MMGetDefaultCompressionOpts, pOpts);
}

int YMultimedia::SaveFile(char *pszFile, int nType, char *pszVideo, char *pszAudio, char *pszAudioFormat,
                          tagCOMPRESSIONOPTS *pOpts) {
    MM_MEDIA();
    ProgressScope progress(this, this);
    return MM_CALL(_pY_MMSaveFile, pszFile, &m_Handle, nType, pszVideo, pszAudio, pszAudioFormat, pOpts);
}

int YMultimedia::ConvertFromBitmapList(char *pszFile, int nRate, int nReserved, void *hList, char *pszVideo,
                                       tagCOMPRESSIONOPTS *pOpts) {
    MM_CHECK(hList);
    int r;
    {
        ProgressScope progress(this, this);
        r = MM_CALL(_pY_MMConvertFromBitmapList, &m_Handle, pszFile, nRate, nReserved,
                    static_cast<HBITMAPLIST>(hList), pszVideo, pOpts);
    }
    DropWindow(r);
    return r;
}

int YMultimedia::ConvertFromBitmapList(char *pszFile, int nRate, int nReserved, YBitmapList *pList, char *pszVideo,
                                       tagCOMPRESSIONOPTS *pOpts) {
    return ConvertFromBitmapList(pszFile, nRate, nReserved, static_cast<void *>(pList ? pList->GetHandle() : nullptr),
                                 pszVideo, pOpts);
}

// ---- enumerations and events ----

int YMultimedia::EnumVideoCompressors() {
    return MM_CALL(_pY_MMEnumVideoCompressors, nullptr, IsCallBackEnabled() ? &EnumCompressorsCS : nullptr,
                   static_cast<void *>(this));
}

int YMultimedia::EnumAudioCompressors() {
    return MM_CALL(_pY_MMEnumAudioCompressors, IsAllocated() ? static_cast<void *>(&m_Handle) : nullptr,
                   IsCallBackEnabled() ? &EnumCompressorsCS : nullptr, static_cast<void *>(this));
}

int YMultimedia::EnumAudioFormats(char *pszCompressor) {
    return MM_CALL(_pY_MMEnumAudioFormats, IsAllocated() ? static_cast<void *>(&m_Handle) : nullptr, pszCompressor,
                   IsCallBackEnabled() ? &EnumCompressorsCS : nullptr, static_cast<void *>(this));
}

int YMultimedia::EnableEventCallback(UINT bEnable) {
    m_Event.pKey = &m_Handle;
    return MM_CALL(_pY_MMSetEventCallback, bEnable && IsCallBackEnabled() ? &EventCS : nullptr,
                   static_cast<void *>(this));
}

int YMultimedia::EnumCompressorsCallBack(char *) { return Recorded(1); }

int YMultimedia::EventCallBack(int) {
    RecordError(1);
    return 1;
}

int YMultimedia::EnumCompressorsCS(char *pszName, void *pUser) {
    if (!pUser) return 1;
    return static_cast<YMultimedia *>(pUser)->EnumCompressorsCallBack(pszName);
}

// The first object whose key is the handle's address gets the event.
void YMultimedia::EventCS(void *pMedia, int nEvent, void *) {
    for (int i = 0; i < g_entries.GetCount(); ++i) {
        auto *e = static_cast<EventEntry *>(g_entries.GetItem(i));
        if (e && e->pKey == pMedia) {
            e->pOwner->EventCallBack(nEvent);
            return;
        }
    }
}

int YMultimedia::IsOptionAvailable(char *pszCompressor, int nType, int nOption) {
    if (!_pY_MMIsOptionAvailable) {
        RecordError(kMediaNotLoaded);
        RecordError(0);
        return 0;
    }
    return Recorded(_pY_MMIsOptionAvailable(pszCompressor, nType, nOption));
}

int YMultimedia::DisplayDlg(HWND hWnd, char *pszCompressor, int nType, int nDlg) {
    return MM_CALL(_pY_MMDisplayDlg, hWnd, pszCompressor, nType, nDlg);
}

// ---- the playback window ----

ATOM YMultimedia::RegisterMultimediaWinClass() {
    WNDCLASSA wc{};
    wc.style = 0x800; // CS_SAVEBITS
    wc.lpfnWndProc = &MultimediaWinProcCS;
    wc.cbWndExtra = sizeof(void *); // the object pointer in word 0
    wc.hInstance = ClassLibraryInstance();
    wc.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(1));
    wc.lpszClassName = kClassName;
    const ATOM atom = RegisterClassA(&wc);
    if (atom) g_classRegistered = true;
    return atom;
}

BOOL YMultimedia::UnRegisterMultimediaWinClass() {
    const BOOL done = UnregisterClassA(kClassName, ClassLibraryInstance());
    // the flag follows the class, so the next CreateWin registers it again
    if (done) g_classRegistered = false;
    return done;
}

HWND YMultimedia::CreateWin(HWND hWndParent, int nID, UINT dwStyle, int x, int y, int cx, int cy) {
    if (!IsAllocated()) {
        RecordError(kClassNotReady);
        return nullptr;
    }
    if (m_hWnd && IsWindow(m_hWnd)) return m_hWnd;
    if (!IsWindow(hWndParent)) {
        RecordError(kInvalidParameters);
        return nullptr;
    }
    if (!g_classRegistered && !RegisterMultimediaWinClass()) {
        RecordError(kNoClass);
        return nullptr;
    }
    const DWORD style = (dwStyle & ~0x00C00000u) | 0x50000000u;
    m_hWnd = CreateWindowExA(0, kClassName, "", style, x, y, cx, cy, hWndParent,
                             reinterpret_cast<HMENU>(intptr_t(nID)), ClassLibraryInstance(), this);
    if (m_hWnd) {
        // the object in word 0 (the window bytes hold a pointer-sized word here)
        SetWindowLongPtrA(m_hWnd, 0, reinterpret_cast<LONG_PTR>(this));
        SetPlayExt(m_hWnd, x, y, cx, cy, dwStyle);
        SetMessageWin(m_hWnd);
        if (GetOpenMode() == 1) SetParentWin(hWndParent);
        SetWinVisible(1);
    }
    RecordError(m_hWnd ? 1 : kNoWindow);
    return m_hWnd;
}

LRESULT CALLBACK YMultimedia::MultimediaWinProcCS(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_PAINT) {
        auto *m = reinterpret_cast<YMultimedia *>(GetWindowLongPtrA(hWnd, 0));
        if (m && m->IsAllocated() && m->IsPlaying() == 0) {
            RECT r;
            GetClientRect(hWnd, &r);
            m->AdjustWin(r.left, r.top, r.right - r.left, r.bottom - r.top);
        }
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}
