// The plug-in table: one slot per format code, loading by name from the
// engine's own folder, use counts, and the cache of plug-ins loaded on demand.
#include "file_internal.h"
#include "export_guard.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>

namespace yx::file {
namespace {

constexpr char kCodes[] = "FAX,CMP,TIF,TGA,BMP,PCX,CAL,GIF,PNG,WMF,EPS,PSD,MAC,IMG,MSP,WPG,RAS,PCT,WFX,ICA,"
                          "PCD,YMA,YMB,AVI,FPX,DIC,AWD,PNM,CUT,XPM,XBM,IFF,XWD,CLP,DXF,JBG,ANI,ITG,MPG,FLC,"
                          "CGM,DRW,PLT,DGN,RTF,HTM,SGI,VEC,TXT,DWG,DWF,PDF,WRD,RAW";
static_assert(sizeof(kCodes) == kSlotCount * 4);

constexpr const char *kEntryNames[eEntryCount] = {
    "fltLoad", "fltSave", "fltInfo", "fltComment", "fltSizeComment", "fltGetComment", "fltSetComment",
    "fltGetRes", "fltGetStamp", "fltSetStamp", "fltStartCompressBuffer", "fltCompressBuffer",
    "fltEndCompressBuffer", "fltEnumDimensions", "fltSetDimension", "fltGetDimension", "fltGetTransforms",
    "fltSetTransforms", "fltGetTag", "fltSetTag", "fltStartSaveData", "fltSaveData", "fltStopSaveData",
    "fltDeletePage", "fltFreeData"};

struct YorlFilterSlot {
    HMODULE hModule;
    int32_t bIgnored;
    int32_t bKeepLoaded;
    int32_t nUseCount;
    YorlFilterSlot *pNext; // towards the most recently used end
    YorlFilterSlot *pPrev; // towards the least recently used end
    bool bLinked;
    bool bKeepWhenLoaded; // a default preload not loaded yet: kept once it is
    char szCode[4];
    void *pEntries[eEntryCount];
};

struct FilterTable {
    std::mutex lock;
    YorlFilterSlot slots[kSlotCount];
    uint32_t nFixedCount = 4;
    uint32_t nCacheSize = 10;
    uint32_t nCachedCount = 0;
    char szPreloadList[1024] = "FAX,CMP,TIF,JBG,YMB,BMP,PCX";
    char szIgnoreList[1024] = "";
    int nSettingsState = 0;
    YorlFilterSlot *pCacheHead = nullptr;
    YorlFilterSlot *pCacheTail = nullptr;
    std::string engineFolder; // with its trailing '/'
};

// Made at attach and freed at the last detach, after every static destructor
// of the library; a late call from another library's destructor makes a new,
// empty one.
std::atomic<FilterTable *> g_table{nullptr};

FilterTable &Table() {
    FilterTable *t = g_table.load(std::memory_order_acquire);
    if (t) return *t;
    auto *made = new FilterTable();
    if (g_table.compare_exchange_strong(t, made, std::memory_order_acq_rel)) return *made;
    delete made;
    return *t;
}

// Folder of the engine's own module, found from an address inside it.
std::string EngineFolder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<const void *>(&InitFilterTable), &info) || !info.dli_fname) return {};
    std::string path = info.dli_fname;
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved)) path = resolved;
    size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string ModulePath(const YorlFilterSlot &s) {
    std::string name = (std::strcmp(s.szCode, "DIC") == 0) ? "yx" : "yxf";
    for (int i = 0; i < 3; ++i) name += static_cast<char>(std::tolower(static_cast<unsigned char>(s.szCode[i])));
    return Table().engineFolder + name + ".so";
}

void LoadFilterModule(YorlFilterSlot &s) {
    if (s.bIgnored || s.hModule) return;
    FilterTable &t = Table();
    if (t.engineFolder.empty()) return;
    std::string path = ModulePath(s);
    struct stat st{};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE h = LoadLibraryA(path.c_str()); // absolute path; RUNPATH $ORIGIN finds its dependencies
    SetErrorMode(previous);
    if (!h) return;
    s.hModule = h;
    for (int e = 0; e < eEntryCount; ++e)
        s.pEntries[e] = reinterpret_cast<void *>(GetProcAddress(h, kEntryNames[e]));
}

void UnloadFilterModule(YorlFilterSlot &s) {
    if (!s.hModule) return;
    FreeLibrary(s.hModule);
    s.hModule = nullptr;
    s.nUseCount = 0;
    std::memset(s.pEntries, 0, sizeof(s.pEntries));
}

void Unlink(YorlFilterSlot &s) {
    if (!s.bLinked) return;
    FilterTable &t = Table();
    if (s.pPrev) s.pPrev->pNext = s.pNext; else t.pCacheHead = s.pNext;
    if (s.pNext) s.pNext->pPrev = s.pPrev; else t.pCacheTail = s.pPrev;
    s.pNext = s.pPrev = nullptr;
    s.bLinked = false;
}

void AppendAtTail(YorlFilterSlot &s) {
    FilterTable &t = Table();
    s.pPrev = t.pCacheTail;
    s.pNext = nullptr;
    if (t.pCacheTail) t.pCacheTail->pNext = &s; else t.pCacheHead = &s;
    t.pCacheTail = &s;
    s.bLinked = true;
}

void EmptyCacheList() {
    FilterTable &t = Table();
    for (auto &s : t.slots) {
        s.pNext = s.pPrev = nullptr;
        s.bLinked = false;
    }
    t.pCacheHead = t.pCacheTail = nullptr;
}

// AcquireFilter with the lock held.
bool AcquireLocked(YorlFilterSlot &s) {
    FilterTable &t = Table();
    if (s.hModule) {
        ++s.nUseCount;
        if (t.pCacheTail != &s && !s.bKeepLoaded) {
            Unlink(s);
            AppendAtTail(s);
        }
        return true;
    }
    if (s.bKeepWhenLoaded) {
        LoadFilterModule(s);
        if (!s.hModule) return false;
        s.bKeepWhenLoaded = false;
        s.bKeepLoaded = 1;
        ++s.nUseCount;
        return true;
    }
    if (t.nCacheSize == 0) return false;
    LoadFilterModule(s);
    if (!s.hModule || s.bKeepLoaded) return false;
    AppendAtTail(s);
    ++s.nUseCount;
    ++t.nCachedCount;
    // Least recently used first; plug-ins in use are skipped, so the cache may
    // stay larger than its size until a later acquire.
    for (YorlFilterSlot *p = t.pCacheHead; p && t.nCachedCount > t.nCacheSize;) {
        YorlFilterSlot *next = p->pNext;
        if (p->nUseCount == 0) {
            UnloadFilterModule(*p);
            Unlink(*p);
            --t.nCachedCount;
        }
        p = next;
    }
    return true;
}

void UpperCase(char *psz) {
    for (; *psz; ++psz) *psz = static_cast<char>(std::toupper(static_cast<unsigned char>(*psz)));
}

// Walks a list in steps of four characters; fn(code, position after entry).
template <class Fn> void ForEachEntry(const char *list, Fn fn) {
    size_t len = std::strlen(list);
    for (size_t pos = 0; pos + 3 <= len; pos += 4) {
        char code[4] = {list[pos], list[pos + 1], list[pos + 2], 0};
        if (!fn(code, pos + 3)) break;
    }
}

} // namespace

int SlotForCode(const char *pszCode) {
    if (!pszCode || std::strlen(pszCode) != 3) return kNoSlot;
    const char *hit = std::strstr(kCodes, pszCode);
    if (!hit || (hit - kCodes) % 4 != 0) return kNoSlot;
    return static_cast<int>((hit - kCodes) / 4);
}

std::string SignaturePath(int nSlot) {
    if (nSlot < 0 || nSlot >= kSlotCount) return {};
    std::string path = ModulePath(Table().slots[nSlot]);
    return path.substr(0, path.size() - 3) + ".sig";
}

const char *CodeForSlot(int nSlot) {
    if (nSlot < 0 || nSlot >= kSlotCount) return "";
    return Table().slots[nSlot].szCode;
}

void InitFilterTable() {
    FilterTable &t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    std::memset(static_cast<void *>(t.slots), 0, sizeof(t.slots));
    for (int i = 0; i < kSlotCount; ++i) std::memcpy(t.slots[i].szCode, kCodes + i * 4, 3);
    t.engineFolder = EngineFolder();
    t.pCacheHead = t.pCacheTail = nullptr;
    t.nSettingsState = 0;
}

void UnloadAllFilters() {
    FilterTable &t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    t.engineFolder.clear();
    EmptyCacheList();
    t.nCachedCount = 0;
    for (auto &s : t.slots) UnloadFilterModule(s);
}

void FreeFilterTable() { delete g_table.exchange(nullptr, std::memory_order_acq_rel); }

bool AcquireFilter(int nSlot) {
    if (nSlot < 0 || nSlot >= kSlotCount) return false;
    FilterTable &t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    return AcquireLocked(t.slots[nSlot]);
}

int ReleaseFilter(int nStatus, int nSlot) {
    if (nSlot < 0 || nSlot >= kSlotCount) return nStatus;
    FilterTable &t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    YorlFilterSlot &s = t.slots[nSlot];
    if (s.hModule && s.nUseCount > 0) --s.nUseCount;
    return nStatus;
}

void HoldSlot(int nSlot) {
    if (nSlot < 0 || nSlot >= kSlotCount) return;
    FilterTable &t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    if (t.slots[nSlot].hModule) ++t.slots[nSlot].nUseCount;
}

void DropSlot(int nSlot) { ReleaseFilter(1, nSlot); }

std::mutex &FilterTableLock() { return Table().lock; }

std::string EngineFolderPath() {
    FilterTable &t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    return t.engineFolder;
}

void *FilterEntry(int nSlot, Entry e) {
    if (nSlot < 0 || nSlot >= kSlotCount) return nullptr;
    FilterTable &t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    return t.slots[nSlot].pEntries[e];
}

int CallFilter(int nSlot, Entry e, void *pRequest) {
    if (!AcquireFilter(nSlot)) return YX_ERR_NOT_AVAILABLE;
    auto fn = reinterpret_cast<FLTREQUESTPROC>(FilterEntry(nSlot, e));
    if (!fn) return ReleaseFilter(YX_ERR_NOT_AVAILABLE, nSlot);
    return ReleaseFilter(fn(pRequest), nSlot);
}

void ApplyFilterSettings() {
    FilterTable &t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    if (t.nSettingsState == 1) return;
    UpperCase(t.szPreloadList);
    UpperCase(t.szIgnoreList);
    if (t.nSettingsState == 2) {
        for (auto &s : t.slots)
            if (s.nUseCount != 0) return; // a later request tries again
        EmptyCacheList();
        for (auto &s : t.slots) {
            s.bIgnored = s.bKeepLoaded = 0;
            s.bKeepWhenLoaded = false;
        }
    }
    if (t.nSettingsState == 0 && !t.engineFolder.empty()) {
        // The default list is not loaded ahead: its first plug-ins are kept
        // from the moment a file needs them, the rest load into the cache on
        // demand like any other. Settings given by the caller load at once.
        uint32_t kept = 0;
        ForEachEntry(t.szPreloadList, [&](const char *code, size_t) {
            if (kept >= t.nFixedCount) return false;
            const int n = SlotForCode(code);
            if (n == kNoSlot) return true;
            YorlFilterSlot &s = t.slots[n];
            struct stat st{};
            if (s.bIgnored || s.hModule || s.bKeepWhenLoaded || stat(ModulePath(s).c_str(), &st) != 0 ||
                !S_ISREG(st.st_mode))
                return true;
            s.bKeepWhenLoaded = true;
            ++kept;
            return true;
        });
        t.nSettingsState = 1;
        return;
    }
    ForEachEntry(t.szIgnoreList, [&](const char *code, size_t) {
        int n = SlotForCode(code);
        if (n != kNoSlot && !std::strstr(t.szPreloadList, code)) {
            YorlFilterSlot &s = t.slots[n];
            if (s.hModule && s.nUseCount == 0) UnloadFilterModule(s);
            s.bIgnored = 1;
        }
        return true;
    });
    t.nCachedCount = 0;
    uint32_t i = 0;
    size_t consumed = 0;
    uint64_t total = static_cast<uint64_t>(t.nFixedCount) + t.nCacheSize;
    if (total != 0) {
        ForEachEntry(t.szPreloadList, [&](const char *code, size_t end) {
            if (i >= total) return false;
            consumed = end;
            int n = SlotForCode(code);
            if (n == kNoSlot) return true;
            YorlFilterSlot &s = t.slots[n];
            if (i < t.nFixedCount) {
                LoadFilterModule(s);
                if (s.hModule) {
                    s.bKeepLoaded = 1;
                    ++i;
                }
            } else if (AcquireLocked(s)) {
                --s.nUseCount;
                ++i;
            }
            return true;
        });
    }
    t.nCachedCount = i > t.nFixedCount ? i - t.nFixedCount : 0;
    std::string walked(t.szPreloadList, std::min(consumed, std::strlen(t.szPreloadList)));
    for (auto &s : t.slots) {
        if (s.hModule && s.nUseCount == 0 && walked.find(s.szCode) == std::string::npos) {
            Unlink(s);
            UnloadFilterModule(s);
        }
    }
    t.nSettingsState = 1;
}

int FilterSlotForFormat(int nFormat) {
    switch (nFormat) {
    case 66: case 67: case 68: case 121: return kFAX;
    case 5: case 10: case 11: case 20: case 21: case 22: case 23: case 24: case 98: case 101: case 138: return kCMP;
    case 3: case 17: case 25: case 27: case 28: case 29: case 85: case 86: case 87: case 88: case 93: case 94:
    case 95: case 96: case 97: case 131: case 135: case 139: case 140: return kTIF;
    case 4: return kTGA;
    case 6: case 14: case 74: case 84: case 91: case 92: return kBMP;
    case 1: return kPCX;
    case 50: case 129: case 130: return kCAL;
    case 2: return kGIF;
    case 75: return kPNG;
    case 15: case 116: return kWMF;
    case 63: case 64: return kEPS;
    case 76: return kPSD;
    case 51: return kMAC;
    case 52: return kIMG;
    case 53: return kMSP;
    case 54: return kWPG;
    case 55: return kRAS;
    case 56: return kPCT;
    case 69: case 70: return kWFX;
    case 71: case 72: case 73: case 77: case 78: case 79: return kICA;
    case 57: return kPCD;
    case 31: return kYMA;
    case 26: return kYMB;
    case 59: return kAVI;
    case 80: case 81: case 82: case 83: return kFPX;
    case 89: case 90: case 125: case 126: case 127: case 128: return kDIC;
    case 99: return kAWD;
    case 102: case 103: case 104: case 105: case 106: case 107: return kPNM;
    case 108: return kCUT;
    case 109: return kXPM;
    case 110: return kXBM;
    case 111: case 112: return kIFF;
    case 113: case 132: case 133: return kXWD;
    case 114: return kCLP;
    case 58: return kDXF;
    case 115: return kJBG;
    case 119: return kANI;
    case 122: return kITG;
    case 243: case 246: return kMPG;
    case 61: case 134: return kFLC;
    case 62: return kCGM;
    case 136: return kDRW;
    case 137: return kPLT;
    case 123: return kDGN;
    case 142: case 143: return kSGI;
    case 144: case 154: return kVEC;
    case 124: return kDWG;
    case 145: return kDWF;
    case 146: case 147: case 148: case 149: case 150: case 151: case 152: case 222: return kPDF;
    case 230: case 231: case 232: return kWRD;
    case 153: return kRAW;
    default: return kNoSlot;
    }
}

} // namespace yx::file

using namespace yx::file;

YX_API int Y_PreLoadFilters(int nFixedCount, int nCacheSize, const char *pszList) try {
    FilterTable &t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    t.nFixedCount = nFixedCount < 0 ? 0u : static_cast<uint32_t>(nFixedCount);
    t.nCacheSize = nCacheSize < 0 ? 10u : static_cast<uint32_t>(nCacheSize);
    if (pszList) {
        std::strncpy(t.szPreloadList, pszList, sizeof(t.szPreloadList) - 1);
        t.szPreloadList[sizeof(t.szPreloadList) - 1] = 0;
    }
    t.nSettingsState = 2;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_IgnoreFilters(const char *pszList) try {
    if (!pszList) return YX_ERR_PARAMETER;
    FilterTable &t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    std::strncpy(t.szIgnoreList, pszList, sizeof(t.szIgnoreList) - 1);
    t.szIgnoreList[sizeof(t.szIgnoreList) - 1] = 0;
    t.nSettingsState = 2;
    return YX_OK;
} YX_CATCH(-1)
