// The per-thread record, the driver manager bound by name at load, driver
// loading, the tag calls with their cache, and the single and multi-page
// scans.
#include "thread_slot.h"
#include "isis_internal.h"
#include "export_guard.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace yx::isis {
namespace {

using yxacq::kNoSlot;
// These two have to be tested before MapIsisError, which has no case for them and would report the
// general YX_ERR_ISIS_DRIVER.
constexpr int32_t kCancel = -4526;
constexpr int32_t kNoScanner = -4525;
constexpr int kDataBuffer = 8192;

std::atomic<uint32_t> g_slot{kNoSlot};
// Shared by all threads that could not get a record of their own, so their state is common while
// the shortage lasts.
YorlIsisThreadData g_fallback = {};
bool g_fallbackReady = false;
Manager g_manager = {};
bool g_managerLoaded = false;

void InitRecord(YorlIsisThreadData *p) {
    std::memset(p, 0, sizeof *p);
    p->hModule = YxModuleFromAddress(reinterpret_cast<const void *>(&InitRecord));
    // Walks the whole TagCache as an array of int32_t. This needs n277 to stay the first member
    // and all the members to be int32_t.
    int32_t *slots = &p->Tags.n277;
    for (size_t i = 0; i < sizeof p->Tags / sizeof(int32_t); ++i) slots[i] = ISIS_TAG_DEFAULT;
    // Must follow the loop, which has just filled the denominators with ISIS_TAG_DEFAULT too.
    p->Tags.n282Den = p->Tags.n283Den = 1;
    p->nScanMode = 1;
    p->nStatus = 1;
}

YorlIsisThreadData *MakeRecord(uint32_t uSlot) {
    auto *p = static_cast<YorlIsisThreadData *>(std::calloc(1, sizeof(YorlIsisThreadData)));
    if (!p) return nullptr;
    // The slot owns the record once this succeeds. If it fails, nothing else would know the
    // pointer, so it is freed here.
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
    auto *p = reinterpret_cast<YorlIsisThreadData *>(Y_TlsGetValue(uSlot));
    if (!p) return;
    // The slot is cleared before the memory goes, so a later ThreadRecord on this thread builds a
    // new record and does not find a freed one.
    Y_TlsSetValue(uSlot, 0);
    std::free(p);
}

void ThreadDetach() { FreeCallingThreadRecord(); }

template <class F> bool Bind(HMODULE h, const char *name, F *pfn) {
    *pfn = reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(h, name)));
    return *pfn != nullptr;
}

__attribute__((constructor)) void ProcessAttach() {
    // Runs when the library is loaded. If no slot is to be had now, g_slot stays at kNoSlot and
    // ThreadRecord tries again through ClaimSlot.
    const uint32_t uSlot = Y_TlsAlloc();
    if (uSlot != kNoSlot) {
        g_slot.store(uSlot);
        MakeRecord(uSlot);
        YxRegisterThreadDetach(ThreadDetach, YX_DETACH_ORDER_DEFAULT);
    }
    HMODULE h = LoadLibraryA("PIXDFLTN.DLL");
    if (!h) return;
    Manager &m = g_manager;
    m.h = h;
    bool ok = Bind(h, "PixDrvUnload", &m.PixDrvUnload);
    // Bind stands before && so that it runs even after an earlier name was missing; ok stays false
    // once one has failed.
    ok = Bind(h, "PixRunZone", &m.PixRunZone) && ok;
    ok = Bind(h, "PixDrvInitialize", &m.PixDrvInitialize) && ok;
    ok = Bind(h, "PixDrvLoad", &m.PixDrvLoad) && ok;
    ok = Bind(h, "PixDrvGetScanName", &m.PixDrvGetScanName) && ok;
    ok = Bind(h, "PixDrvSetScanName", &m.PixDrvSetScanName) && ok;
    ok = Bind(h, "PixDrvUnloadPipe", &m.PixDrvUnloadPipe) && ok;
    ok = Bind(h, "PixDrvLoadInitPipe", &m.PixDrvLoadInitPipe) && ok;
    ok = Bind(h, "PixDrvDefault", &m.PixDrvDefault) && ok;
    if (!ok) {
        // The manager is taken whole or not at all. Callers use its function pointers without
        // testing them, so a partly bound table must not remain.
        FreeLibrary(h);
        g_manager = Manager{};
        return;
    }
    // Set last, after all the pointers are in place: TheManager and Check go by this flag.
    g_managerLoaded = true;
}

__attribute__((destructor)) void ProcessDetach() {
    // The callback is withdrawn first, so it cannot run while the rest is taken down. The record
    // goes next, while its slot can still be read, and the slot itself is given back last.
    YxUnregisterThreadDetach(ThreadDetach);
    FreeCallingThreadRecord();
    if (g_managerLoaded) FreeLibrary(g_manager.h);
    g_managerLoaded = false;
    const uint32_t uSlot = g_slot.exchange(kNoSlot);
    if (uSlot != kNoSlot) Y_TlsFree(uSlot);
}

int32_t Send(YorlIsisThreadData *t, uint32_t msg, intptr_t a, intptr_t b) {
    // -4400 is the code MapIsisError turns into YX_ERR_ISIS_NOT_READY. Y_ISISUnloadDriver clears
    // pfnMessage, so later calls end here.
    if (!t->Driver.pfnMessage) return -4400;
    return t->Driver.pfnMessage(t->Driver.pPipe, msg, a, b);
}

// A tag's cache slot for the long and short reads; null when it has none.
int32_t *Slot(TagCache &c, uint32_t tag) {
    switch (tag) {
    case 277: return &c.n277;
    case 258: return &c.n258;
    case 275: return &c.n275;
    case 1283: return &c.n1283;
    case 1293: return &c.n1293;
    case 1404: return &c.n1404;
    case 1284: return &c.n1284;
    case 259: return &c.n259;
    case 1281: return &c.n1281;
    case 1282: return &c.n1282;
    case 1295: return &c.n1295;
    case 262: return &c.n262;
    // Resolutions are fractions; this returns the numerator, and the denominators n282Den and
    // n283Den are kept beside it.
    case 282: return &c.n282Num;
    case 283: return &c.n283Num;
    case 286: return &c.n286;
    case 287: return &c.n287;
    case 256: return &c.n256;
    case 257: return &c.n257;
    case 1300: return &c.n1300;
    default: return nullptr;
    }
}

void RefreshCache(YorlIsisThreadData *t) {
    TagCache &c = t->Tags;
    // The lists here and below, with 282 and 283, cover the tags Slot knows. A tag added without a
    // case in Slot would hand the driver a null address. The results of the calls are not checked.
    for (uint32_t tag : {277u, 258u, 275u, 1293u, 1404u, 1284u, 259u, 1281u, 1282u, 1295u, 1300u, 262u})
        Send(t, 0x310, tag, reinterpret_cast<intptr_t>(Slot(c, tag)));
    Send(t, 0x311, 282, reinterpret_cast<intptr_t>(&c.n282Num));
    Send(t, 0x311, 283, reinterpret_cast<intptr_t>(&c.n283Num));
    for (uint32_t tag : {1283u, 286u, 287u, 257u, 256u}) Send(t, 0x310, tag, reinterpret_cast<intptr_t>(Slot(c, tag)));
}

// The usual tests of an export: the manager, then (unless told) a driver.
int Check(YorlIsisThreadData *t, bool bDriver) {
    if (!g_managerLoaded) return YX_ERR_ISIS_NOT_INSTALLED;
    // Exports that work without a loaded driver, such as Y_ISISSelect, pass false.
    if (bDriver && !t->Driver.hDriver) return YX_ERR_ISIS_DRIVER_LOAD;
    return YX_OK;
}

int NameResult(int32_t r) {
    // Just these two codes count as failures; other values, negative ones included, come out as
    // YX_OK.
    if (r == kCancel) return YX_ERR_ISIS_CANCELLED;
    if (r == kNoScanner) return YX_ERR_ISIS_NO_SCANNER;
    return YX_OK;
}

// The element of one scan, loaded, initialised with its bitmap and linked.
struct Element {
    YorlIsisThreadData *t;
    // The driver keeps the address of this member while linked is true, so an Element must not be
    // copied or moved between Load and Unload.
    YxIsisPipe pipe{};
    bool linked = false;
    int Load(struct_YORL_Bitmap *pBitmap) {
        const Manager &m = g_manager;
        const int32_t r = m.PixDrvLoad(0, reinterpret_cast<const void *>(&ISISData2Yorl), &pipe, 1);
        // On failure linked stays false, so the destructor neither unlinks nor unloads a pipe that
        // was not loaded.
        if (r < 0) return YX_ERR_ISIS_DRIVER_LOAD;
        m.PixDrvInitialize(&pipe, reinterpret_cast<intptr_t>(pBitmap), 0);
        Send(t, 0x110, reinterpret_cast<intptr_t>(&pipe), 0);
        linked = true;
        return YX_OK;
    }
    void Unload() {
        // The scans call this themselves and the destructor calls it again; the flag makes the
        // second call do nothing. On an early return the destructor does the whole work.
        if (!linked) return;
        // The driver lets go of the pipe before it is unloaded; the other way round it would still
        // point at an unloaded element.
        Send(t, 0x110, 0, 0);
        g_manager.PixDrvUnload(&pipe);
        linked = false;
    }
    ~Element() { Unload(); }
};

int OptionsDialog(YorlIsisThreadData *t, HWND hWnd) {
    const int32_t r = Send(t, 0x120, reinterpret_cast<intptr_t>(hWnd), 6);
    // Cancelling is the one answer that stops the scan. Y_ISISSetScanOptions, which sends the same
    // message, maps other codes as well.
    if (r == kCancel) return YX_ERR_ISIS_CANCELLED;
    Send(t, 0x346, 0, 0);
    return YX_OK;
}

// The file format for the driver's compression: FILE_FASTEST takes it, any
// other format must match it; 0 when none does.
int FormatFor(int32_t compression, int nFormat) {
    int chosen;
    switch (compression) {
    // Uncompressed pages are collected and saved by Y_SaveFile, so the caller's format is taken as
    // given.
    case 1: return nFormat == 100 ? FILE_TIF : nFormat;
    case 2: chosen = FILE_CCITT; break;
    case 3: chosen = FILE_CCITT_GROUP3_1DIM; break;
    case 4: chosen = FILE_CCITT_GROUP4; break;
    case 5: chosen = FILE_TIFLZW; break;
    case 32771: chosen = FILE_TIF_PACKBITS; break;
    default: return 0;
    }
    // With compression 4, nFormat 100 or FILE_CCITT_GROUP4 gives FILE_CCITT_GROUP4, while
    // FILE_TIFLZW gives 0, which Y_ISISAcquireMulti reports as YX_ERR_FORMAT.
    return nFormat == 100 || nFormat == chosen ? chosen : 0;
}

} // namespace

YorlIsisThreadData *ThreadRecord() {
    const uint32_t uSlot = yxacq::ClaimSlot(g_slot);
    if (uSlot != kNoSlot) {
        // The usual path. A thread's first call finds nothing here and makes its record on the
        // next line; the shared one below serves when there is no slot or no memory. The result is
        // not null in any case, and the exports rely on that.
        if (auto *p = reinterpret_cast<YorlIsisThreadData *>(Y_TlsGetValue(uSlot))) return p;
        if (auto *p = MakeRecord(uSlot)) return p;
    }
    if (!g_fallbackReady) {
        InitRecord(&g_fallback);
        g_fallbackReady = true;
    }
    return &g_fallback;
}

const Manager *TheManager() { return g_managerLoaded ? &g_manager : nullptr; }

int MapIsisError(int e) {
    // Callers must deal with success first, since 0 also ends at YX_ERR_ISIS_DRIVER, the answer
    // for codes without a case.
    if (e == -14000) return YX_ERR_BPP;
    if (e >= -4586 && e <= -4570) return YX_ERR_ISIS_NETWORK;
    if (e == -4547 || e == -4505) return YX_ERR_ISIS_174;
    // The two ranges leave out -4505 and -4504, which have answers of their own: -4512 gives
    // YX_ERR_ISIS_FILE_DRIVER, -4504 gives YX_ERR_ISIS_172.
    if ((e >= -4517 && e <= -4506) || (e >= -4503 && e <= -4501)) return YX_ERR_ISIS_FILE_DRIVER;
    if (e == -4504) return YX_ERR_ISIS_172;
    if (e == -4500) return YX_ERR_NO_MEMORY;
    if (e == -4437) return YX_ERR_ISIS_BUSY;
    if (e == -4426) return YX_ERR_ISIS_JAM;
    if (e == -4401) return YX_ERR_ISIS_NO_PAGE;
    if (e == -4400) return YX_ERR_ISIS_NOT_READY;
    return YX_ERR_ISIS_DRIVER;
}

} // namespace yx::isis

using namespace yx::isis;

YX_API int Y_IsISISAvailable(void) try {
    // Called for its effect: the thread's record is made here if it has none yet.
    ThreadRecord();
    return g_managerLoaded ? 1 : 0;
} YX_CATCH(-1)

YX_API int Y_ISISSetScanOptions(HWND hWnd) try {
    YorlIsisThreadData *t = ThreadRecord();
    if (!g_managerLoaded) return YX_ERR_ISIS_NOT_INSTALLED;
    if (!IsWindow(hWnd)) return YX_ERR_PARAMETER;
    if (int st = Check(t, true); st != YX_OK) return st;
    const int32_t r = Send(t, 0x120, reinterpret_cast<intptr_t>(hWnd), 6);
    if (r == kCancel) return YX_ERR_ISIS_CANCELLED;
    return r ? MapIsisError(r) : YX_OK;
} YX_CATCH(-1)

YX_API int Y_ISISSelect(HWND hWnd, char *pszName) try {
    YorlIsisThreadData *t = ThreadRecord();
    if (int st = Check(t, false); st != YX_OK) return st;
    // Without a window no selection dialog is shown: the current scanner name goes straight into
    // the caller's buffer, and szScanner is left as it was.
    if (!hWnd && pszName) {
        const int st = NameResult(g_manager.PixDrvGetScanName(0, pszName));
        return st;
    }
    int st = NameResult(g_manager.PixDrvSetScanName(hWnd));
    if (st != YX_OK) return st;
    char name[256] = {};
    st = NameResult(g_manager.PixDrvGetScanName(0, name));
    if (st != YX_OK) return st;
    // Ends the text before strlen reads it, even if the manager filled all 256 bytes. The caller's
    // buffer may therefore need room for 256 bytes.
    name[255] = 0;
    if (pszName) std::memcpy(pszName, name, std::strlen(name) + 1);
    std::memcpy(t->szScanner, name, std::strlen(name) + 1);
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_ISISLoadDriver(const char *pszName) try {
    YorlIsisThreadData *t = ThreadRecord();
    if (int st = Check(t, false); st != YX_OK) return st;
    // A loaded driver is kept whatever name is passed. To change scanners, call Y_ISISUnloadDriver
    // first.
    if (t->Driver.hDriver) return YX_OK;
    char name[256] = {};
    // A null name means the scanner currently selected in the manager.
    if (!pszName) {
        const int st = NameResult(g_manager.PixDrvGetScanName(0, name));
        if (st != YX_OK) return st;
        name[255] = 0;
        pszName = name;
    }
    const int32_t r = g_manager.PixDrvLoad(0, pszName, &t->Driver, 0);
    // A positive result is refused as well, but there the pipe is unloaded before it is cleared.
    // Clearing resets hDriver, so Check goes on reporting that no driver is loaded.
    if (r > 0) {
        g_manager.PixDrvUnload(&t->Driver);
        std::memset(&t->Driver, 0, sizeof t->Driver);
        return YX_ERR_ISIS_DRIVER_LOAD;
    }
    if (r < 0) {
        std::memset(&t->Driver, 0, sizeof t->Driver);
        return YX_ERR_ISIS_DRIVER_LOAD;
    }
    if (g_manager.PixDrvInitialize(&t->Driver, 0, 0) != 0) {
        g_manager.PixDrvUnload(&t->Driver);
        std::memset(&t->Driver, 0, sizeof t->Driver);
        return YX_ERR_ISIS_DRIVER_LOAD;
    }
    if (Send(t, 0x347, 0, 0) == 0) RefreshCache(t);
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_ISISUnloadDriver(void) try {
    YorlIsisThreadData *t = ThreadRecord();
    if (int st = Check(t, true); st != YX_OK) return st;
    Send(t, 0x346, 0, 0);
    g_manager.PixDrvUnload(&t->Driver);
    // Check tests hDriver and Send tests pfnMessage, so both are cleared to make later calls fail
    // cleanly.
    t->Driver.hDriver = nullptr;
    t->Driver.pfnMessage = nullptr;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_ISISSetTagLong(uint32_t uTag, int32_t nValue) try {
    YorlIsisThreadData *t = ThreadRecord();
    if (int st = Check(t, true); st != YX_OK) return st;
    // The low 16 bits name the tag, so a value with something in its upper half works too: 0x5011A
    // is taken as 282.
    const uint32_t tag = uTag & 0xFFFF;
    RefreshCache(t);
    // ISIS_TAG_DEFAULT is a request and not a value: it sends 0x340 for the tag, and the cache is
    // read again at the next refresh.
    if (nValue == ISIS_TAG_DEFAULT) return Send(t, 0x340, tag, 0) ? YX_ERR_ISIS_BAD_TAG : YX_OK;
    int32_t r;
    if (tag == 256) {
        int32_t step = 0;
        // Widths are rounded up to the driver's step: with step 8, 1001 becomes 1008 / 8 * 8 =
        // 1008 and 1000 stays 1000. The sum is done in 64 bits so that a large width cannot
        // overflow. Without a usable step the width goes out as given.
        if (Send(t, 0x411, (intptr_t(0xFFFD) << 16) | tag, reinterpret_cast<intptr_t>(&step)) == 0 && step > 0)
            nValue = static_cast<int32_t>((int64_t(step) + nValue - 1) / step * step);
    }
    if (tag == 282 || tag == 283) {
        // Resolutions go to the driver as a fraction, here nValue over 1.
        int32_t rational[2] = {nValue, 1};
        r = Send(t, 0x322, tag, reinterpret_cast<intptr_t>(rational));
    } else {
        r = Send(t, 0x321, tag, nValue);
    }
    if (r != 0) return YX_ERR_ISIS_BAD_TAG;
    TagCache &c = t->Tags;
    // The cache changes after the driver has accepted the value, and for tag 256 it holds the
    // rounded width. Slot has a case for all four tags, so the pointer is not null.
    if (tag == 256 || tag == 257 || tag == 286 || tag == 287) *Slot(c, tag) = nValue;
    if (tag == 282) c.n282Num = nValue, c.n282Den = 1;
    if (tag == 283) c.n283Num = nValue, c.n283Den = 1;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_ISISGetTagLong(uint32_t uTag, int32_t *pnValue) try {
    YorlIsisThreadData *t = ThreadRecord();
    if (int st = Check(t, true); st != YX_OK) return st;
    if (!pnValue) return YX_ERR_PARAMETER;
    const uint32_t tag = uTag & 0xFFFF;
    // pnValue is read as well as written: ISIS_TAG_DEFAULT on entry asks for the tag's default,
    // other contents ask for the current value. Callers must set it first.
    if (*pnValue == ISIS_TAG_DEFAULT) {
        if (tag == 282 || tag == 283) {
            int32_t rational[2] = {0, 1};
            if (Send(t, 0x331, tag, reinterpret_cast<intptr_t>(rational))) return YX_ERR_ISIS_BAD_TAG;
            *pnValue = rational[0];
            return YX_OK;
        }
        return Send(t, 0x330, tag, reinterpret_cast<intptr_t>(pnValue)) ? YX_ERR_ISIS_BAD_TAG : YX_OK;
    }
    RefreshCache(t);
    switch (tag) {
    // These are the tags served as long values, and Slot has a case for each of them. Others are
    // refused, even those that Y_ISISGetTagShort can read.
    case 256: case 257: case 282: case 283: case 286: case 287: case 1283:
        *pnValue = *Slot(t->Tags, tag);
        return YX_OK;
    default:
        return YX_ERR_ISIS_BAD_TAG;
    }
} YX_CATCH(-1)

YX_API int Y_ISISSetTagShort(uint32_t uTag, int nValue) try {
    YorlIsisThreadData *t = ThreadRecord();
    if (int st = Check(t, true); st != YX_OK) return st;
    const uint32_t tag = uTag & 0xFFFF;
    RefreshCache(t);
    if (nValue == ISIS_TAG_DEFAULT) return Send(t, 0x340, tag, 0) ? YX_ERR_ISIS_BAD_TAG : YX_OK;
    // These tags are sent without looking through the driver's choices. Tags whose choices cannot
    // be counted join them below.
    bool direct = tag == 1281 || tag == 1282 || tag == 1295 || tag == 1404;
    if (!direct) {
        int32_t count = 0;
        if (Send(t, 0x410, tag, reinterpret_cast<intptr_t>(&count)) != 0) {
            direct = true;
        } else {
            const int n = count & 0xFFFF;
            bool found = false;
            for (int i = 0; i < n && !found; ++i) {
                int32_t v = 0;
                // The choice's index travels in the high half and the tag in the low half: index 2
                // of tag 258 is 0x20102.
                if (Send(t, 0x411, (intptr_t(i) << 16) | tag, reinterpret_cast<intptr_t>(&v)) != 0) break;
                if (v == nValue) {
                    Send(t, 0x321, tag, nValue);
                    found = true;
                }
            }
            // A value the driver does not list is refused, and so is any value when the list is
            // empty or cannot be read up to the match.
            if (!found) return YX_ERR_ISIS_BAD_TAG;
        }
    }
    if (direct && Send(t, 0x321, tag, nValue) != 0) return YX_ERR_ISIS_BAD_TAG;
    switch (tag) {
    case 258: case 259: case 262: case 275: case 277: case 1281: case 1282: case 1293: case 1295: case 1300: case 1404:
        *Slot(t->Tags, tag) = nValue;
        break;
    default:
        break;
    }
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_ISISGetTagShort(uint32_t uTag, int32_t *pnValue) try {
    YorlIsisThreadData *t = ThreadRecord();
    if (int st = Check(t, true); st != YX_OK) return st;
    if (!pnValue) return YX_ERR_PARAMETER;
    const uint32_t tag = uTag & 0xFFFF;
    // As in Y_ISISGetTagLong, the value on entry selects between the default and the current
    // setting.
    if (*pnValue == ISIS_TAG_DEFAULT)
        return Send(t, 0x330, tag, reinterpret_cast<intptr_t>(pnValue)) ? YX_ERR_ISIS_BAD_TAG : YX_OK;
    RefreshCache(t);
    switch (tag) {
    case 258: case 259: case 262: case 275: case 277: case 1281: case 1282: case 1284: case 1293: case 1295:
    case 1300: case 1404:
        *pnValue = *Slot(t->Tags, tag);
        break;
    default:
        break;
    }
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_ISISSetTagASCII(uint32_t uTag, const char *pszText) try {
    YorlIsisThreadData *t = ThreadRecord();
    if (int st = Check(t, true); st != YX_OK) return st;
    RefreshCache(t);
    const uint32_t tag = uTag & 0xFFFF;
    // A null text puts the tag back to its default through 0x340, as ISIS_TAG_DEFAULT does for the
    // numeric tags.
    const int32_t r = pszText ? Send(t, 0x320, tag, reinterpret_cast<intptr_t>(pszText)) : Send(t, 0x340, tag, 0);
    return r ? YX_ERR_ISIS_BAD_TAG : YX_OK;
} YX_CATCH(-1)

YX_API int Y_ISISGetTagASCII(uint32_t uTag, char *pszBuffer, int32_t *pnSize, int bDefault) try {
    YorlIsisThreadData *t = ThreadRecord();
    if (int st = Check(t, true); st != YX_OK) return st;
    // pnSize is needed in both uses. It gives the buffer's size when there is a buffer and
    // receives the driver's answer when there is none.
    if (!pnSize || (pszBuffer && *pnSize <= 0)) return YX_ERR_PARAMETER;
    const uint32_t tag = uTag & 0xFFFF;
    int32_t r;
    if (!pszBuffer) r = Send(t, bDefault ? 0x333 : 0x314, tag, reinterpret_cast<intptr_t>(pnSize));
    else r = Send(t, 0x332, (intptr_t(*pnSize & 0xFFFF) << 16) | tag, reinterpret_cast<intptr_t>(pszBuffer));
    return r ? YX_ERR_ISIS_BAD_TAG : YX_OK;
} YX_CATCH(-1)

YX_API int Y_ISISGetTagASCIIChoice(uint32_t uTag, int nIndex, char *pszBuffer, int32_t *pnResult) try {
    YorlIsisThreadData *t = ThreadRecord();
    if (int st = Check(t, true); st != YX_OK) return st;
    if (!pnResult) return YX_ERR_PARAMETER;
    const uint32_t tag = uTag & 0xFFFF;
    int32_t r;
    // Three questions in one call: ISIS_TAG_DEFAULT as index asks how many choices there are, an
    // index without a buffer puts the driver's answer for that choice in pnResult, and an index
    // with a buffer fetches its text. pnResult must be given even in the last case.
    if (nIndex == ISIS_TAG_DEFAULT) {
        int32_t count = 0;
        r = Send(t, 0x410, tag, reinterpret_cast<intptr_t>(&count));
        if (r == 0) *pnResult = count & 0xFFFF;
    } else if (!pszBuffer) {
        r = Send(t, 0x414, (intptr_t(nIndex & 0xFFFF) << 16) | tag, reinterpret_cast<intptr_t>(pnResult));
    } else {
        r = Send(t, 0x413, (intptr_t(nIndex & 0xFFFF) << 16) | tag, reinterpret_cast<intptr_t>(pszBuffer));
    }
    return r ? YX_ERR_ISIS_BAD_TAG : YX_OK;
} YX_CATCH(-1)

YX_API int Y_ISISAcquire(HWND hWnd, struct_YORL_Bitmap *pBitmap, uint32_t uFlags) try {
    YorlIsisThreadData *t = ThreadRecord();
    if (int st = Check(t, true); st != YX_OK) return st;
    if (!pBitmap) return YX_ERR_BITMAP;
    Element e{t};
    if (int st = e.Load(pBitmap); st != YX_OK) return st;
    if (uFlags & 1) {
        if (int st = OptionsDialog(t, hWnd); st != YX_OK) return st;
    }
    // Sent after the options dialog, so a compression chosen there does not apply to a single-page
    // scan.
    Send(t, 0x321, 259, 1);
    Send(t, 0x321, 1293, 0);
    t->nScanMode = 1;
    // An empty SaveState has no file name, so HasFile is false and PageEnd leaves the page in
    // pBitmap without writing it.
    t->Save = SaveState{};
    // freed however the scan ends, an exception (memory) included
    const std::unique_ptr<uint8_t, void (*)(void *)> held(static_cast<uint8_t *>(std::malloc(kDataBuffer)), std::free);
    uint8_t *buffer = held.get();
    if (!buffer) return YX_ERR_NO_MEMORY;
    const int32_t r = g_manager.PixRunZone(&t->Driver, buffer, kDataBuffer);
    e.Unload();
    return r == 0 ? YX_OK : MapIsisError(r);
} YX_CATCH(-1)

YX_API int Y_ISISAcquireMulti(HWND hWnd, const char *pszFile, uint32_t uFlags, int nFormat, int bOneFile,
                              int *pnPages, ISISCALLBACK pfnCallback, void *pUserData) try {
    YorlIsisThreadData *t = ThreadRecord();
    // Cleared until message 0x520 sets it to 1. From then on another value is an error the element
    // stored.
    t->nStatus = 0;
    if (int st = Check(t, true); st != YX_OK) return st;
    t->Save = SaveState{};
    t->Save.bOneFile = bOneFile;
    std::string base = "noname", ext;
    if (pszFile) {
        const std::string name = pszFile;
        // "scan.tif" splits into "scan" and ".tif", so page 1 becomes "scan0001.tif". Without a
        // file name the pages are called "noname0001" and so on.
        const size_t dot = name.rfind('.');
        base = dot == std::string::npos ? name : name.substr(0, dot);
        ext = dot == std::string::npos ? std::string() : name.substr(dot);
    }
    if (uFlags & 1) {
        if (int st = OptionsDialog(t, hWnd); st != YX_OK) return st;
    }
    // One bitmap serves all pages. It is declared before the element that fills it, so on an early
    // return the element is unlinked first and the bitmap goes after it.
    struct_YORL_Bitmap bitmap{};
    Element e{t};
    if (int st = e.Load(&bitmap); st != YX_OK) return st;
    // Asked for after the dialog, where the user may have changed the compression the format has
    // to match.
    Send(t, 0x310, 259, reinterpret_cast<intptr_t>(&t->Tags.n259));
    const int format = FormatFor(t->Tags.n259, nFormat);
    if (!format) return YX_ERR_FORMAT;
    t->Save.nFormat = format;
    std::string current;
    auto nameFor = [&](int page) {
        if (bOneFile && pszFile) return std::string(pszFile);
        char num[16];
        // Four digits are the least and not the limit: page 10000 gives five. The 16 bytes hold
        // any int.
        std::snprintf(num, sizeof num, "%04d", page);
        return base + num + ext;
    };
    current = nameFor(1);
    // The record borrows the text of current, so the pointer must be set again after every change
    // to current. Null, for flag bit 1, makes HasFile false, and the pages then reach the callback
    // without being written.
    t->Save.pszFile = (uFlags & 2) ? nullptr : current.c_str();
    // Bit 2 stands for a page ready to scan. It starts set, so a scanner that does not pass the
    // test below still scans its first page.
    int32_t paper = 2;
    Send(t, 0x310, 1283, reinterpret_cast<intptr_t>(&t->Tags.n1283));
    if (t->Tags.n1283 != ISIS_TAG_DEFAULT && (t->Tags.n1283 & 0x10000)) {
        Send(t, 0x604, 1, reinterpret_cast<intptr_t>(&paper));
        if (!(paper & 2)) return YX_ERR_ISIS_NO_PAGE;
    }
    t->nScanMode = 2;
    // freed however the scan ends, an exception (memory) included
    const std::unique_ptr<uint8_t, void (*)(void *)> held(static_cast<uint8_t *>(std::malloc(kDataBuffer)), std::free);
    uint8_t *buffer = held.get();
    if (!buffer) return YX_ERR_NO_MEMORY;
    int result = YX_OK;
    int32_t last = 0;
    // the pages scanned (and written, unless bit 1 asks for no file); the
    // driver's own count replaces it when the callback stops a counted scan
    int done = 0;
    bool counted = false;
    for (int page = 1; paper & 2; ++page) {
        const int32_t r = g_manager.PixRunZone(&t->Driver, buffer, kDataBuffer);
        if (r < 0) {
            // The element stores its own, more exact error in nStatus, and that one is preferred.
            // At 1 it stored none, so the driver's code is mapped.
            result = t->nStatus == 1 ? MapIsisError(r) : t->nStatus;
            break;
        }
        ++done;
        if (pfnCallback) {
            // The page is complete, and written if a file was asked for. The bitmap is valid
            // during this call and freed afterwards, so the callback must copy what it wants to
            // keep.
            const int answer = pfnCallback(&bitmap, page, current.c_str(), pUserData);
            if (answer < 1) {
                if (t->Tags.n1293 == 1) {
                    t->Tags.n1293 = 0;
                    Send(t, 0x321, 1293, 0);
                    const int32_t count = Send(t, 0x606, 0, 0);
                    if (pnPages) *pnPages = count;
                    counted = true;
                }
                result = answer;
                break;
            }
        }
        // PageEnd creates a new bitmap in the same struct for the next page, so the old one has to
        // be released first.
        if (bitmap.uFlags & BITMAP_ALLOCATED) Y_FreeBitmap(&bitmap);
        // Refreshes paper, which the loop condition tests; last is kept for the return value once
        // the paper has run out.
        last = Send(t, 0x604, 1, reinterpret_cast<intptr_t>(&paper));
        if (last < 0) {
            result = MapIsisError(last);
            break;
        }
        current = nameFor(page + 1);
        t->Save.pszFile = (uFlags & 2) ? nullptr : current.c_str();
    }
    if (pnPages && !counted) *pnPages = done;
    // A scan stopped by the callback leaves the loop with its last page still allocated.
    if (bitmap.uFlags & BITMAP_ALLOCATED) Y_FreeBitmap(&bitmap);
    e.Unload();
    // The record outlives current, so the borrowed pointer is dropped before the string is
    // destroyed.
    t->Save.pszFile = nullptr;
    if (result != YX_OK) return result;
    return last == 0 ? YX_OK : MapIsisError(last);
} YX_CATCH(-1)
