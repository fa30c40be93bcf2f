// Vector drawings through the vector plug-ins. A load is bracketed by the
// load event raised through the vector kernel, which the engine loads from
// its own folder for the span of the load.
#include "file_internal.h"
#include "export_guard.h"

#include <sys/stat.h>

#include <cstring>

namespace yx::file {
namespace {

using VECEVENTPROC = int (*)(_VECTORHANDLE *, _VECTOREVENT *);

constexpr char kVectorKernel[] = "libyxveckernel.so";

// Engine-wide, under the plug-in table's lock. Loads on several threads share
// the module: a use count keeps it loaded until the last of them has ended.
struct VectorKernel {
    bool bUsable = true; // false for good once the library could not be loaded
    HMODULE hModule = nullptr;
    VECEVENTPROC pfnEvent = nullptr;
    int nUsers = 0;
} g_kernel;

// Takes one use of the vector kernel, loading it for the first user. Each success must be matched
// by one ReleaseVectorKernel; a failure takes no use and must not be released. Two overlapping
// loads bring nUsers to 2, and the module goes only when the second release brings it back to 0.
int AcquireVectorKernel(VECEVENTPROC &pfnEvent) {
    const std::string folder = EngineFolderPath();
    std::lock_guard<std::mutex> g(FilterTableLock());
    VectorKernel &k = g_kernel;
    if (!k.bUsable) return YX_ERR_NO_VECTOR_KERNEL;
    if (!k.hModule) {
        const std::string path = folder + kVectorKernel;
        struct stat st{};
        HMODULE h = nullptr;
        // Only a regular file in the engine's folder is loaded. An empty folder would leave a bare
        // library name, which a loader may look up along its own search path.
        if (!folder.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            // Keeps the loader from showing error boxes; the previous mode is put back right after
            // the call.
            UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
            h = LoadLibraryA(path.c_str());
            SetErrorMode(previous);
        }
        if (!h) {
            k.bUsable = false;
            return YX_ERR_NO_VECTOR_KERNEL;
        }
        auto fn = reinterpret_cast<VECEVENTPROC>(reinterpret_cast<void *>(GetProcAddress(h, "Y_VecEvent")));
        // Nothing has been stored in g_kernel yet, so freeing the module leaves the shared state
        // as it was, and bUsable stays true.
        if (!fn) {
            FreeLibrary(h);
            return YX_ERR_NO_VECTOR_KERNEL;
        }
        k.hModule = h;
        k.pfnEvent = fn;
    }
    ++k.nUsers;
    pfnEvent = k.pfnEvent;
    return YX_OK;
}

void ReleaseVectorKernel() {
    std::lock_guard<std::mutex> g(FilterTableLock());
    VectorKernel &k = g_kernel;
    if (k.nUsers > 0 && --k.nUsers == 0 && k.hModule) {
        // The function pointer is cleared along with the module, because it points into code that
        // may now be unmapped. The next load fetches both again.
        FreeLibrary(k.hModule);
        k.hModule = nullptr;
        k.pfnEvent = nullptr;
    }
}

// Fills a zeroed event with the phase and result. For the phase before the load, a return other
// than YX_OK makes Y_VecLoadFile skip the load and hand that value to its caller.
int RaiseLoadEvent(VECEVENTPROC fn, _VECTORHANDLE *pVector, int nPhase, int nResult) {
    _VECTOREVENT ev;
    std::memset(&ev, 0, sizeof ev);
    ev.nSize = VECTOREVENT_SIZE;
    ev.nEvent = VECTOREVENT_LOADFILE;
    ev.nStatus = nPhase;
    ev.nErrorCode = nResult;
    return fn(pVector, &ev);
}

// Serves loading and saving alike. Formats without a case have no vector plug-in, which
// LoadDrawing reports as YX_ERR_FORMAT and Y_VecSaveFile as YX_ERR_NOT_AVAILABLE.
int VectorSlot(int f) {
    switch (f) {
    case FILE_WMF: case FILE_EMF: return kWMF;
    case FILE_PCT: return kPCT;
    case FILE_DXF: return kDXF;
    case FILE_CGM: return kCGM;
    case FILE_INTERGRAPH_VECTOR: return kDGN;
    case FILE_DWG: return kDWG;
    case FILE_DRW: return kDRW;
    case FILE_PLT: return kPLT;
    case FILE_TIF_DXF: return kTIF;
    case FILE_VECTOR_DUMP: return kVEC;
    case FILE_DWF: return kDWF;
    default: return kNoSlot;
    }
}

// Probes the file first and then hands it to the plug-in for the format found. The parameter block
// lives on the heap, but it points at ctx and info, so it is valid only for the length of the
// call. ctx is released at the end on success and on error returns alike.
int LoadDrawing(const char *pszFile, _VECTORHANDLE *pVector, const _LOADFILEOPTION &lo,
                struct_file_information &info) {
    FLTLOADCONTEXT ctx{};
    ProbeRequest probe;
    probe.pszFile = pszFile;
    probe.pInfo = &info;
    probe.pContext = &ctx;
    probe.pVector = pVector;
    probe.pOptions = &lo;
    int status = ProbeFile(probe);
    if (status == YX_OK) {
        const YorlFileThreadData *t = ThreadRecord();
        auto *params = static_cast<FLTLOADPARAMS *>(Y_OsAllocInit(sizeof(FLTLOADPARAMS), 1));
        if (!params) {
            status = YX_ERR_NO_MEMORY;
        } else {
            // When the probe has resolved the name to another path, the plug-in must open that
            // one.
            params->pszFile = probe.pszResolved ? probe.pszResolved : pszFile;
            params->LoadOptions = lo;
            params->LoadOptions.Passes = 0;
            params->pfnFileInfo = Y_FileInfo;
            params->pfnLoadInfo = LoadInfoThunk;
            params->nReadBufferSize = 0x7C00;
            // The drawing is passed as a single tile, as large as the whole image.
            params->nTileWidth = info.Width;
            params->nTileHeight = info.Height;
            params->nImageWidth = info.Width;
            params->nImageHeight = info.Height;
            params->pFileInfo = &info;
            params->pLoadContext = &ctx;
            params->nWMFResolution = t->nWMFResolution;
            params->pVector = pVector;
            params->nSourceKind = 1;
            params->PltOptions = t->PltOptions;
            // The probe can succeed with a format that is not a vector one; such a file ends here
            // with YX_ERR_FORMAT.
            const int slot = VectorSlot(info.Format);
            status = slot == kNoSlot ? YX_ERR_FORMAT : CallFilter(slot, eLoad, params);
            Y_OsFree(params);
        }
    }
    ReleaseContextData(&ctx);
    ClearContextPlugin(&ctx);
    return status;
}

} // namespace
} // namespace yx::file

using namespace yx::file;

YX_API int Y_VecLoadFile(const char *pszFile, _VECTORHANDLE *pVector, _LOADFILEOPTION *pLoadOptions,
                         struct_file_information *pFileInfo) try {
    ThreadRecord();
    // A copy, so the load works on its own options and the caller's structure is not changed
    // through lo.
    const _LOADFILEOPTION lo = pLoadOptions ? *pLoadOptions : DefaultLoadOptions();
    struct_file_information localInfo{};
    // The caller's structure is filled directly when there is one; otherwise the local one takes
    // the results and is dropped.
    struct_file_information &info = pFileInfo ? *pFileInfo : localInfo;
    VECEVENTPROC event = nullptr;
    int status = AcquireVectorKernel(event);
    // No use of the kernel was taken, so there is nothing to release.
    if (status != YX_OK) return status;
    status = RaiseLoadEvent(event, pVector, VECTOREVENT_STATUS_BEFORE, YX_OK);
    if (status == YX_OK) {
        status = LoadDrawing(pszFile, pVector, lo, info);
        // Raised after a failed load too, with its status, so that the event before has its
        // counterpart. Its own return value is ignored, and the caller gets the status of the
        // load.
        RaiseLoadEvent(event, pVector, VECTOREVENT_STATUS_AFTER, status);
    }
    // Comes after the last event, since the event function lies in the module that this may
    // unload.
    ReleaseVectorKernel();
    return status;
} YX_CATCH(-1)

YX_API int Y_VecSaveFile(const char *pszFile, _VECTORHANDLE *pVector, int nFormat, _SAVEFILEOPTION *pSaveOptions) try {
    YorlFileThreadData *t = ThreadRecord();
    ApplyFilterSettings();
    const int slot = VectorSlot(nFormat);
    if (slot == kNoSlot || RefusedUnderRedirection(slot)) return YX_ERR_NOT_AVAILABLE;
    auto *params = static_cast<FLTSAVEPARAMS *>(Y_OsAllocInit(sizeof(FLTSAVEPARAMS), 1));
    if (!params) return YX_ERR_NO_MEMORY;
    params->pszFile = pszFile;
    params->nFormat = nFormat;
    std::memcpy(static_cast<void *>(&params->SaveOptions), pSaveOptions ? pSaveOptions : &DefaultSaveOptions(),
                sizeof(_SAVEFILEOPTION));
    // The comments and the resource list are lent from the thread's record, which still owns them;
    // freeing params later leaves them alone.
    params->pThreadData = &t->Comments;
    params->nSaveResCount = static_cast<int32_t>(t->nSaveResCount);
    params->pSaveResList = t->pSaveResList;
    params->pVector = pVector;
    params->nSourceKind = 1;
    SafeTarget target;
    // Begin comes before the plug-in writes and End after it. End is given the plug-in's status,
    // and what it returns is the result of the save.
    target.Begin(pszFile);
    const int status = target.End(CallFilter(slot, eSave, params));
    Y_OsFree(params);
    return status;
} YX_CATCH(-1)

YX_API int Y_VecLoadMemory(const void *pBuffer, _VECTORHANDLE *pVector, uint32_t uSize,
                           _LOADFILEOPTION *pLoadOptions, struct_file_information *pFileInfo) try {
    // The buffer is loaded by the ordinary file path under a placeholder name, so both entry
    // points share the same events, probing and error codes.
    return WithMemoryFile(pBuffer, uSize,
                          [&] { return Y_VecLoadFile(kDummyName, pVector, pLoadOptions, pFileInfo); });
} YX_CATCH(-1)

YX_API int Y_VecSaveMemory(HGLOBAL *phMem, _VECTORHANDLE *pVector, int nFormat, uint32_t *puSize,
                           _SAVEFILEOPTION *pSaveOptions) try {
    return WithMemorySave(phMem, puSize, [&] { return Y_VecSaveFile(kDummyName, pVector, nFormat, pSaveOptions); });
} YX_CATCH(-1)
