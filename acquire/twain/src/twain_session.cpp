// The per-thread record, the source manager and the source, the acquisition
// calls with their message loop, and source selection and enumeration.
#include "thread_slot.h"
#include "twain_internal.h"
#include "export_guard.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace yx::twain {
namespace {

using yxacq::kNoSlot;
constexpr char kManagerFile[] = "TWAIN_32.DLL";

std::atomic<uint32_t> g_slot{kNoSlot};
UINT g_abortMessage = 0;
// Serves every thread whose own record cannot be made.
YorlTwainThreadData g_fallback = {};
bool g_fallbackReady = false;

void InitRecord(YorlTwainThreadData *p) {
    p->hModule = YxModuleFromAddress(reinterpret_cast<const void *>(&InitRecord));
    DefaultProps(&p->Props);
    std::memset(&p->Session, 0, sizeof p->Session);
    p->Session.FileXfer.Format = kDefaultFormat;
}

YorlTwainThreadData *MakeRecord(uint32_t uSlot) {
    auto *p = static_cast<YorlTwainThreadData *>(std::calloc(1, sizeof(YorlTwainThreadData)));
    if (!p) return nullptr;
    if (!Y_TlsSetValue(uSlot, reinterpret_cast<intptr_t>(p))) {
        std::free(p);
        return nullptr;
    }
    InitRecord(p);
    return p;
}

void FreeCallingThreadRecord() {
    const uint32_t uSlot = g_slot.load();
    if (uSlot == kNoSlot) return;
    auto *p = reinterpret_cast<YorlTwainThreadData *>(Y_TlsGetValue(uSlot));
    if (!p) return;
    CloseSession(p->Session);
    Y_TlsSetValue(uSlot, 0);
    std::free(p);
}

void ThreadDetach() { FreeCallingThreadRecord(); }

__attribute__((constructor)) void ProcessAttach() {
    g_abortMessage = RegisterWindowMessageA(YX_TWAIN_MESSAGE_NAME);
    const uint32_t uSlot = Y_TlsAlloc();
    if (uSlot == kNoSlot) return;
    g_slot.store(uSlot);
    MakeRecord(uSlot);
    YxRegisterThreadDetach(ThreadDetach, YX_DETACH_ORDER_DEFAULT);
}

__attribute__((destructor)) void ProcessDetach() {
    YxUnregisterThreadDetach(ThreadDetach);
    FreeCallingThreadRecord();
    if (g_fallbackReady) CloseSession(g_fallback.Session);
    const uint32_t uSlot = g_slot.exchange(kNoSlot);
    if (uSlot != kNoSlot) Y_TlsFree(uSlot);
}

bool ManagerIsOpen(const YorlTwainSession &s) {
    if (!s.hDSM) return false;
    char path[1024] = {};
    GetModuleFileNameA(s.hDSM, path, sizeof path);
    return std::strstr(path, kManagerFile) != nullptr;
}

void FillAppIdentity(YorlTwainSession &s) {
    TW_IDENTITY &a = s.AppId;
    std::memset(&a, 0, sizeof a);
    a.Version.Language = TWLG_USA;
    a.Version.Country = TWCY_USA;
    a.ProtocolMajor = 1;
    a.ProtocolMinor = 9;
    a.SupportedGroups = DG_CONTROL | DG_IMAGE;
    const tagTWAINPROPERTIES *p = s.pProps;
    if (!p) return;
    // the identity texts hold 33 characters
    CopyText(a.Manufacturer, p->szAppAuthor, 33);
    CopyText(a.ProductFamily, p->szAppFamily, 33);
    CopyText(a.ProductName, p->szAppName, 33);
}

void UnloadManager(YorlTwainSession &s) {
    if (s.hDSM) FreeLibrary(s.hDSM);
    s.hDSM = nullptr;
    s.pfnDSM = nullptr;
}

void FreeLists(YorlTwainSession &s) {
    std::free(s.pCaps);
    s.pCaps = nullptr;
    s.nCaps = 0;
    std::free(s.pFormats);
    s.pFormats = nullptr;
    s.nFormats = 0;
}

enum class Event { None, XferReady, CloseRequest, Abort };

// One wait for the next event of the acquisition.
Event Pump(YorlTwainSession &s) {
    for (;;) {
        if (!s.pfnDSM) return Event::Abort;
        MSG msg;
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) return Event::None;
        if (g_abortMessage && msg.message == g_abortMessage && msg.wParam == YX_TWAIN_ABORT_WPARAM &&
            msg.lParam == YX_TWAIN_ABORT_LPARAM)
            return Event::Abort;
        if (!s.pfnDSM) return Event::Abort;
        TW_EVENT ev{&msg, MSG_NULL};
        const TW_UINT16 rc = CallSource(s, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &ev);
        if (ev.TWMessage == MSG_XFERREADY) return Event::XferReady;
        if (ev.TWMessage == MSG_CLOSEDSREQ) return Event::CloseRequest;
        if (rc != TWRC_DSEVENT) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

// The images of one transfer-ready event.
int TransferBatch(YorlTwainSession &s) {
    int status = YX_OK;
    for (;;) {
        std::memset(&s.ImageInfo, 0, sizeof s.ImageInfo);
        CallSource(s, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &s.ImageInfo);
        int t;
        if (s.uFlags & TWAIN_NATIVEXFER) t = NativeTransfer(s);
        else if (s.uFlags & kFileAcquire) t = FileTransfer(s);
        else t = MemoryTransfer(s);
        if (t == YX_OK) {
            ++s.nTransferred;
            if (s.pfnCallback) status = s.pfnCallback(s.pBitmap, s.pUserData);
            if (s.pfnFile) status = s.pfnFile(s.FileXfer.FileName, s.pUserData);
        } else {
            status = t == YX_ERR_TWAIN_CANCELLED ? YX_OK : t;
        }
        // a callback may have closed the session
        if (!s.pfnDSM) return status;
        std::memset(&s.Pending, 0, sizeof s.Pending);
        if (CallSource(s, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &s.Pending) != TWRC_SUCCESS) {
            s.Pending.Count = 0;
            status = TakeStatus(s);
        }
        if (status != YX_OK || s.Pending.Count == 0) break;
        if (!(s.pfnCallback || s.pfnFile || s.nTransferred == 0)) break;
    }
    if (s.Pending.Count != 0 && s.pfnDSM) {
        if (CallSource(s, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &s.Pending) != TWRC_SUCCESS && status != YX_OK)
            status = TakeStatus(s);
    }
    return status;
}

// Enables the source, runs the loop and ends the call (the steps every
// acquisition shares once its source is open and negotiated).
int RunAcquisition(YorlTwainThreadData *t, const char *pszBaseName) {
    YorlTwainSession &s = t->Session;
    s.UI.ShowUI = (s.uFlags & TWAIN_SHOWUI) ? 1 : 0;
    s.UI.ModalUI = 0;
    s.UI.hParent = s.hWnd;
    if (CallSource(s, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &s.UI) != TWRC_SUCCESS) {
        const int status = TakeStatus(s);
        CloseSource(s);
        CloseManager(s, false);
        return status;
    }
    int status = YX_OK;
    Event last = Event::None;
    for (;;) {
        last = Pump(s);
        if (last != Event::XferReady) break;
        if (pszBaseName) {
            std::strncpy(s.szBaseName, pszBaseName, sizeof s.szBaseName - 1);
            s.szBaseName[sizeof s.szBaseName - 1] = 0;
        }
        status = TransferBatch(s);
        if (status != YX_OK) {
            if (!s.pfnDSM) last = Event::Abort;
            break;
        }
        if (!(s.uFlags & TWAIN_SHOWUI)) break;
        const bool callback = s.pfnCallback || s.pfnFile;
        if ((callback && (s.uFlags & TWAIN_KEEPOPEN)) || s.nTransferred == 0) continue;
        break;
    }
    if (last == Event::Abort || !s.pfnDSM) return YX_ERR_TWAIN_CANCELLED;
    if (status == YX_OK && s.nTransferred == 0) status = YX_ERR_TWAIN_CANCELLED;
    if (s.uFlags & TWAIN_UPDATE_ALL) ReadBack(s, t->Props, s.uFlags);
    CallSource(s, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &s.UI);
    if (!((s.uFlags & TWAIN_CACHE_SOURCE) && status == YX_OK)) {
        CloseSource(s);
        CloseManager(s, false);
    }
    return status;
}

// Binds the session, keeps the call's bitmap, flags and callbacks, opens the
// manager and the source and reads what the source supports.
int BeginAcquisition(YorlTwainThreadData *t, HWND hWnd, struct_YORL_Bitmap *pBitmap, UINT uFlags,
                     TWAINCALLBACK pfnCallback, TWAINFILECALLBACK pfnFile, void *pUserData) {
    YorlTwainSession &s = t->Session;
    BindSession(s, hWnd);
    s.pBitmap = pBitmap;
    s.uFlags = uFlags;
    s.pfnCallback = pfnCallback;
    s.pfnFile = pfnFile;
    s.pUserData = pUserData;
    s.nTransferred = 0;
    s.pProps = &t->Props;
    int status = OpenManager(s, nullptr);
    if (status != YX_OK) return status;
    status = OpenSource(s);
    if (status != YX_OK) {
        CloseManager(s, false);
        return status;
    }
    ReadSupportedCaps(s);
    return YX_OK;
}

// A session of its own for selection and enumeration, sharing the thread's
// manager binding and identity.
YorlTwainSession *TemporarySession(YorlTwainThreadData *t, HWND hWnd) {
    auto *tmp = static_cast<YorlTwainSession *>(std::calloc(1, sizeof(YorlTwainSession)));
    if (!tmp) return nullptr;
    tmp->hWnd = hWnd;
    tmp->hDSM = t->Session.hDSM;
    tmp->pfnDSM = t->Session.pfnDSM;
    tmp->AppId = t->Session.AppId;
    tmp->pProps = &t->Props;
    return tmp;
}

} // namespace

YorlTwainThreadData *ThreadRecord() {
    const uint32_t uSlot = yxacq::ClaimSlot(g_slot);
    if (uSlot != kNoSlot) {
        if (auto *p = reinterpret_cast<YorlTwainThreadData *>(Y_TlsGetValue(uSlot))) return p;
        if (auto *p = MakeRecord(uSlot)) return p;
    }
    // the fallback is defaulted too, once
    if (!g_fallbackReady) {
        InitRecord(&g_fallback);
        g_fallbackReady = true;
    }
    return &g_fallback;
}

TW_UINT16 CallSource(YorlTwainSession &s, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void *data) {
    if (!s.pfnDSM) return TWRC_FAILURE;
    return s.pfnDSM(&s.AppId, &s.SourceId, dg, dat, msg, data);
}

TW_UINT16 CallManager(YorlTwainSession &s, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void *data) {
    if (!s.pfnDSM) return TWRC_FAILURE;
    return s.pfnDSM(&s.AppId, nullptr, dg, dat, msg, data);
}

int TakeStatus(YorlTwainSession &s) {
    TW_STATUS st{};
    if (!s.pfnDSM) return YX_ERR_TWAIN_FAILURE;
    if (s.pfnDSM(&s.AppId, s.SourceId.Id ? &s.SourceId : nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, &st) !=
        TWRC_SUCCESS)
        return YX_ERR_TWAIN_FAILURE;
    switch (st.ConditionCode) {
    case TWCC_LOWMEMORY: return YX_ERR_TWAIN_LOWMEMORY;
    case TWCC_NODS: return YX_ERR_TWAIN_NODS;
    case TWCC_MAXCONNECTIONS: return YX_ERR_TWAIN_MAXCONNECTIONS;
    case TWCC_OPERATIONERROR: return YX_ERR_TWAIN_OPERATIONERROR;
    case TWCC_BADCAP: return YX_ERR_TWAIN_BADCAP;
    case TWCC_BADPROTOCOL: return YX_ERR_TWAIN_BADPROTOCOL;
    case TWCC_BADVALUE: return YX_ERR_TWAIN_BADVALUE;
    case TWCC_SEQERROR: return YX_ERR_TWAIN_SEQERROR;
    case TWCC_BADDEST: return YX_ERR_TWAIN_BADDEST;
    case TWCC_CAPUNSUPPORTED: return YX_ERR_TWAIN_CAPUNSUPPORTED;
    default: return YX_ERR_TWAIN_FAILURE;
    }
}

int OpenManager(YorlTwainSession &s, bool *pbOpened) {
    if (pbOpened) *pbOpened = false;
    if (ManagerIsOpen(s)) return YX_OK;
    char dir[MAX_PATH] = {};
    const UINT n = GetWindowsDirectoryA(dir, sizeof dir);
    if (n == 0 || n >= sizeof dir) return YX_ERR_TWAIN_NO_DSM;
    const std::string path = std::string(dir) + "/" + kManagerFile;
    const UINT old = SetErrorMode(SEM_NOOPENFILEERRORBOX);
    HMODULE h = LoadLibraryA(path.c_str());
    SetErrorMode(old);
    if (!h) return YX_ERR_TWAIN_NO_DSM;
    auto entry = reinterpret_cast<DSMENTRYPROC>(reinterpret_cast<void (*)()>(GetProcAddress(h, "DSM_Entry")));
    if (!entry) {
        FreeLibrary(h);
        return YX_ERR_TWAIN_NO_DSM;
    }
    s.hDSM = h;
    s.pfnDSM = entry;
    FillAppIdentity(s);
    HWND parent = s.hWnd;
    if (CallManager(s, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent) != TWRC_SUCCESS) {
        const int status = TakeStatus(s);
        UnloadManager(s);
        return status;
    }
    if (pbOpened) *pbOpened = true;
    return YX_OK;
}

int CloseManager(YorlTwainSession &s, bool bUnloadAlways) {
    if (!s.pfnDSM) return YX_OK;
    HWND parent = s.hWnd;
    if (CallManager(s, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent) != TWRC_SUCCESS) {
        const int status = TakeStatus(s);
        if (bUnloadAlways) {
            UnloadManager(s);
            s.hWnd = nullptr;
            std::memset(&s.AppId, 0, sizeof s.AppId);
        }
        return status;
    }
    UnloadManager(s);
    s.hWnd = nullptr;
    std::memset(&s.AppId, 0, sizeof s.AppId);
    return YX_OK;
}

int OpenSource(YorlTwainSession &s) {
    const char *want = s.pProps ? s.pProps->szSourceName : "";
    if (s.SourceId.Id) {
        if (!want[0] || std::strncmp(want, s.SourceId.ProductName, sizeof s.SourceId.ProductName) == 0)
            return YX_OK;
        CloseSource(s);
    }
    std::memset(&s.SourceId, 0, sizeof s.SourceId);
    if (want[0]) {
        TW_IDENTITY id{};
        TW_UINT16 rc = CallManager(s, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &id);
        for (;;) {
            if (rc == TWRC_ENDOFLIST) return YX_ERR_TWAIN_NODS;
            if (rc != TWRC_SUCCESS) return TakeStatus(s);
            id.ProductName[sizeof id.ProductName - 1] = 0;
            if (strncasecmp(id.ProductName, want, sizeof id.ProductName) == 0) break;
            rc = CallManager(s, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &id);
        }
        s.SourceId = id;
    }
    if (CallManager(s, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &s.SourceId) != TWRC_SUCCESS) {
        const int status = TakeStatus(s);
        std::memset(&s.SourceId, 0, sizeof s.SourceId);
        return status;
    }
    return YX_OK;
}

int CloseSource(YorlTwainSession &s) {
    if (!s.pfnDSM) return YX_OK;
    if (CallManager(s, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &s.SourceId) != TWRC_SUCCESS) return TakeStatus(s);
    std::memset(&s.SourceId, 0, sizeof s.SourceId);
    return YX_OK;
}

void CloseSession(YorlTwainSession &s) {
    if (s.SourceId.Id) CloseSource(s);
    if (s.hDSM) CloseManager(s, true);
    std::memset(&s.SourceId, 0, sizeof s.SourceId);
    FreeLists(s);
}

void BindSession(YorlTwainSession &s, HWND hWnd) {
    if (s.hWnd != hWnd) CloseSession(s);
    s.hWnd = hWnd;
}

} // namespace yx::twain

using namespace yx::twain;

YX_API int Y_TwainAcquireExt(HWND hWnd, struct_YORL_Bitmap *pBitmap, UINT uFlags, TWAINCALLBACK pfnCallback,
                             void *pUserData) try {
    YorlTwainThreadData *t = ThreadRecord();
    if (!pBitmap) return YX_ERR_PARAMETER;
    uFlags &= ~kFileAcquire;
    Y_InitBitmap(pBitmap, 1, 1, 1);
    YorlTwainSession &s = t->Session;
    const int status = BeginAcquisition(t, hWnd, pBitmap, uFlags, pfnCallback, nullptr, pUserData);
    if (status != YX_OK) return status;
    NegotiateAcquire(s, t->Props);
    return RunAcquisition(t, nullptr);
} YX_CATCH(-1)

YX_API int Y_TwainAcquire(HWND hWnd, struct_YORL_Bitmap *pBitmap) try {
    return Y_TwainAcquireExt(hWnd, pBitmap, TWAIN_SHOWUI | TWAIN_SHOWSTATUS, nullptr, nullptr);
} YX_CATCH(-1)

YX_API int Y_TwainAcquireFile(HWND hWnd, const char *pszBaseName, int nFormat, UINT uFlags,
                              TWAINFILECALLBACK pfnFile, void *pFileData, TWAINFORMATCALLBACK pfnFormat,
                              void *pFormatData) try {
    YorlTwainThreadData *t = ThreadRecord();
    // the numbered names must fit the 255 characters of the transfer record
    if (pszBaseName && std::strlen(pszBaseName) > sizeof(TW_STR255) - 1 - 3) return YX_ERR_PARAMETER;
    YorlTwainSession &s = t->Session;
    const int status = BeginAcquisition(t, hWnd, nullptr, uFlags, nullptr, pfnFile, pFileData);
    if (status != YX_OK) return status;
    s.uFlags = (s.uFlags & ~TWAIN_NATIVEXFER) | kFileAcquire;
    NegotiateAcquire(s, t->Props);
    if (s.uFlags & TWAIN_NATIVEXFER) {
        CloseSource(s);
        CloseManager(s, false);
        return YX_ERR_TWAIN_NO_FILEXFER;
    }
    const int formats = ReadFileFormats(s);
    s.FileXfer.Format = static_cast<TW_UINT16>(nFormat);
    if (formats == YX_OK && pfnFormat) {
        int answer = TWAIN_FORMAT_CONTINUE;
        for (int i = 0; i < s.nFormats && answer > 0; ++i) {
            answer = pfnFormat(s.pFormats[i], i == s.nFormats - 1 ? 1 : 0, pFormatData);
            if (answer == TWAIN_FORMAT_SET) s.FileXfer.Format = s.pFormats[i];
        }
        if (answer == TWAIN_FORMAT_ABORT) {
            CloseSource(s);
            CloseManager(s, false);
            return YX_OK;
        }
    }
    if (pfnFormat && formats == YX_ERR_TWAIN_CAPUNSUPPORTED) {
        CloseSource(s);
        CloseManager(s, false);
        return YX_ERR_TWAIN_NO_FILEXFER;
    }
    s.szBaseName[0] = 0;
    return RunAcquisition(t, pszBaseName);
} YX_CATCH(-1)

YX_API int Y_TwainSelect(HWND hWnd) try {
    YorlTwainThreadData *t = ThreadRecord();
    YorlTwainSession *tmp = TemporarySession(t, hWnd);
    if (!tmp) return YX_ERR_NO_MEMORY;
    bool opened = false;
    int status = OpenManager(*tmp, &opened);
    if (status == YX_OK) {
        TW_IDENTITY id{};
        const TW_UINT16 rc = CallManager(*tmp, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &id);
        if (rc == TWRC_SUCCESS) {
            std::memset(t->Props.szSourceName, 0, sizeof t->Props.szSourceName);
            CopyText(t->Props.szSourceName, id.ProductName, 33);
        } else {
            status = rc == TWRC_CANCEL ? YX_ERR_TWAIN_CANCELLED : TakeStatus(*tmp);
        }
        if (opened) CloseManager(*tmp, true);
    }
    std::free(tmp);
    return status;
} YX_CATCH(-1)

YX_API int Y_TwainEnumSources(HWND hWnd, TWAINSOURCECALLBACK pfnCallback, void *pUserData) try {
    YorlTwainThreadData *t = ThreadRecord();
    if (t->Session.hWnd && t->Session.hWnd != hWnd) CloseSession(t->Session);
    YorlTwainSession *tmp = TemporarySession(t, hWnd);
    if (!tmp) return YX_ERR_NO_MEMORY;
    bool opened = false;
    int status = OpenManager(*tmp, &opened);
    if (status == YX_OK) {
        TW_IDENTITY id{};
        TW_UINT16 rc = CallManager(*tmp, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &id);
        for (;;) {
            if (rc == TWRC_ENDOFLIST) break;
            if (rc != TWRC_SUCCESS) {
                status = TakeStatus(*tmp);
                break;
            }
            id.ProductName[sizeof id.ProductName - 1] = 0;
            const int answer =
                pfnCallback ? pfnCallback(id.ProductName, static_cast<int>(std::strlen(id.ProductName)) + 1, pUserData)
                            : YX_OK;
            if (answer != YX_OK) {
                status = answer;
                break;
            }
            rc = CallManager(*tmp, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &id);
        }
        if (opened) CloseManager(*tmp, true);
    }
    std::free(tmp);
    return status;
} YX_CATCH(-1)

namespace {
int FoundSource(const char *, int, void *pFound) {
    *static_cast<bool *>(pFound) = true;
    return -100;
}
} // namespace

YX_API int Y_IsTwainAvailable(HWND hWnd) try {
    bool found = false;
    const int status = Y_TwainEnumSources(hWnd, FoundSource, &found);
    return found && (status == YX_OK || status == -100) ? 1 : 0;
} YX_CATCH(-1)

YX_API int Y_TwainCloseSession(HWND) try {
    CloseSession(ThreadRecord()->Session);
    return YX_OK;
} YX_CATCH(-1)
