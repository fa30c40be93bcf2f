// Internals shared by the file format engine's sources; never installed.
#pragma once

#include <yx/yxfile.h>

#include "safe_save.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <type_traits>

namespace yx::file {

// ---- plug-in table -----------------------------------------------------------
constexpr int kSlotCount = 54;
constexpr int kNoSlot = -1;

enum Slot : int {
    kFAX, kCMP, kTIF, kTGA, kBMP, kPCX, kCAL, kGIF, kPNG, kWMF, kEPS, kPSD, kMAC, kIMG, kMSP, kWPG, kRAS, kPCT,
    kWFX, kICA, kPCD, kYMA, kYMB, kAVI, kFPX, kDIC, kAWD, kPNM, kCUT, kXPM, kXBM, kIFF, kXWD, kCLP, kDXF, kJBG,
    kANI, kITG, kMPG, kFLC, kCGM, kDRW, kPLT, kDGN, kRTF, kHTM, kSGI, kVEC, kTXT, kDWG, kDWF, kPDF, kWRD, kRAW
};

// The 25 entries, in the slot's order.
enum Entry : int {
    eLoad, eSave, eInfo, eComment, eSizeComment, eGetComment, eSetComment, eGetRes, eGetStamp, eSetStamp,
    eStartCompressBuffer, eCompressBuffer, eEndCompressBuffer, eEnumDimensions, eSetDimension, eGetDimension,
    eGetTransforms, eSetTransforms, eGetTag, eSetTag, eStartSaveData, eSaveData, eStopSaveData, eDeletePage,
    eFreeData, eEntryCount
};
static_assert(eEntryCount == YX_FLT_ENTRY_COUNT);

// Slot index of a three-letter code (any case is not accepted here: the
// lists are upper-cased first), or kNoSlot.
int SlotForCode(const char *pszCode);
const char *CodeForSlot(int nSlot);
// Where the plug-in's signature would lie, beside its module.
std::string SignaturePath(int nSlot);
int FilterSlotForFormat(int nFormat);

// Loads the plug-in when needed and counts one user: true on success.
bool AcquireFilter(int nSlot);
// Counts one user less; passes the status through.
int ReleaseFilter(int nStatus, int nSlot);
// The entry of an acquired slot (null when the plug-in lacks it).
void *FilterEntry(int nSlot, Entry e);
void ApplyFilterSettings();
void InitFilterTable();
void UnloadAllFilters();
// The plug-in table itself, at the last detach once every plug-in is unloaded.
void FreeFilterTable();

// Calls one entry of a slot with one request pointer: acquire, call, release;
// -16 when the plug-in cannot be had or lacks the entry.
int CallFilter(int nSlot, Entry e, void *pRequest);

// The plug-in table's lock (other engine-wide state shares it) and the
// engine's own folder, with its trailing '/'.
std::mutex &FilterTableLock();
std::string EngineFolderPath();

// Holds a plug-in loaded while a load context keeps its cached entries.
void HoldSlot(int nSlot);
void DropSlot(int nSlot);

// ---- per-thread record ---------------------------------------------------------
struct YorlFileThreadData {
    YorlCommentTable Comments;
    void *pFeedLoad;
    LOADINFOCALLBACK pfnLoadInfoCallback;
    void *pLoadInfoUserData;
    YorlTagNode *pTags;
    int32_t nPCDResolution;
    int32_t nWMFResolution;
    int32_t nLoadResWidth;
    int32_t nLoadResHeight;
    uint32_t nSaveResCount;
    void *pSaveResList;
    int32_t nViewportWidth;
    int32_t nViewportHeight;
    int32_t nViewMode;
    char szShortcutTarget[260];
    PLTOPTIONS PltOptions;
    FILEPDFOPTIONS PdfOptions;
    int32_t bCompressing; // a buffer compression holds the CMP plug-in
};

YorlFileThreadData *ThreadRecord();
const _LOADFILEOPTION &DefaultLoadOptions();
const _SAVEFILEOPTION &DefaultSaveOptions();

// ---- information core ------------------------------------------------------------
struct ProbeRequest {
    const char *pszFile = nullptr;
    struct_file_information *pInfo = nullptr;
    FLTLOADCONTEXT *pContext = nullptr;
    void *pVector = nullptr;
    void *pDocument = nullptr;
    const _LOADFILEOPTION *pOptions = nullptr;
    FLTLOADPARAMS *pLoad = nullptr;
    // Set when a shortcut was followed: the file that the request reads.
    const char *pszResolved = nullptr;
};
int ProbeFile(ProbeRequest &req);

// Frees the plug-in's per-file data left in a context (fltFreeData or
// Y_OsFree) and gives back the hold on its slot.
void ReleaseContextData(FLTLOADCONTEXT *pContext);
// Drops the context's cached plug-in entries (and the hold on its slot).
void ClearContextPlugin(FLTLOADCONTEXT *pContext);

int LoadInfoThunk(YFILE hFile, _LOADINFO *pInfo);

// A shortcut (.lnk) file's target path: 1, or -9.
int ResolveShortcut(const char *pszLink, char *pszTarget, size_t nTarget);

// ---- load engine -----------------------------------------------------------------
struct LoadRequest {
    const char *pszFile;
    struct_YORL_Bitmap *pBitmap;
    int nBitsPerPixel;
    int nOrder;
    uint32_t uFlags;
    FILEREADCALLBACK pfnCallback;
    void *pUserData;
    const _LOADFILEOPTION *pOptions;
    struct_file_information *pInfo;
    int nReadBufferSize;
    bool bTile;
    int nTileLeft, nTileTop, nTileWidth, nTileHeight;
};
int LoadPages(LoadRequest &req);

// ---- save engine -----------------------------------------------------------------
int DefaultSaveBits(const struct_YORL_Bitmap &bmp, int nFormat);
int SaveStartRows(struct_YORL_Bitmap *pSource, struct_YORL_Bitmap **ppFileRows, int nBitsPerPixel,
                  uint32_t *puFlags, uint8_t **ppRowBuffer, int nRows, FILESAVECALLBACK pfnCallback,
                  void *pUserData, void **ppState);
int SaveGetRows(struct_YORL_Bitmap *pSource, struct_YORL_Bitmap *pFileRows, uint8_t *pBuffer, int nFirstRow,
                int nRows, uint32_t uFlags, FILESAVECALLBACK pfnCallback, void *pUserData, void *pState);
int SaveEndRows(struct_YORL_Bitmap *pSource, struct_YORL_Bitmap **ppFileRows, uint32_t *puFlags,
                uint8_t **ppRowBuffer, void **ppState);

// Depth changes to more than 8 bits done row by row (save_bands.cpp): the
// plug-in saves a description of the converted bitmap, whose rows the row
// procedures make from the source when asked.
struct BandedDepth;
bool CanBandDepth(const struct_YORL_Bitmap &src, int nFormat, int nBitsPerPixel);
int StartBandedDepth(struct_YORL_Bitmap *pSrc, int nBitsPerPixel, BandedDepth **ppOut);
struct_YORL_Bitmap *BandedView(BandedDepth *pBanded);
struct_YORL_Bitmap *BandedSource(BandedDepth *pBanded);
void EndBandedDepth(BandedDepth *pBanded);
BandedDepth *FindBandedDepth(const struct_YORL_Bitmap *pView);
int BandedRow(BandedDepth *pBanded, uint8_t *pOut, int nRow);

// ---- redirection -------------------------------------------------------------
// The name the memory, offset and feed forms run the file forms under.
inline constexpr char kDummyName[] = "DUMMY";
// Plug-ins that open the file by its name through an outside library.
bool OpensByName(int nSlot);
// The thread's file I/O runs through one of the engine's own redirections
// (memory, offset or feed), where such plug-ins would see "DUMMY".
bool UnderEngineRedirection();
inline bool RefusedUnderRedirection(int nSlot) { return OpensByName(nSlot) && UnderEngineRedirection(); }
YFILE FeedOpen(const char *pszName, int nFlags, int nPermission, void *pUserData);

// The memory forms: fn() runs with a memory block as the thread's file (the
// reading form: -13 for a null buffer or size 0), or with a growing block
// that receives what fn() saves (-13 for a null handle or size pointer).
int RunOnMemory(const void *pBuffer, uint32_t uSize, int (*pfnBody)(void *), void *pContext);
int RunSaveOnMemory(HGLOBAL *phMem, uint32_t *puSize, int (*pfnBody)(void *), void *pContext);
template <class F> int WithMemoryFile(const void *pBuffer, uint32_t uSize, F &&fn) {
    using Fn = std::remove_reference_t<F>;
    return RunOnMemory(pBuffer, uSize, [](void *c) { return (*static_cast<Fn *>(c))(); }, &fn);
}
template <class F> int WithMemorySave(HGLOBAL *phMem, uint32_t *puSize, F &&fn) {
    using Fn = std::remove_reference_t<F>;
    return RunSaveOnMemory(phMem, puSize, [](void *c) { return (*static_cast<Fn *>(c))(); }, &fn);
}

// ---- saving without losing the old file --------------------------------------------
using yx::OwnFilePath;
using yx::SafeTarget;

// ---- limits: PixelMemoryLimit, in <yx/yxfile.h> ------------------------------------

// ---- helpers ---------------------------------------------------------------------
inline uint64_t RowBytes(uint64_t nWidth, uint64_t nBits) { return ((nWidth * nBits + 31) / 32) * 4; }
inline bool IsTurnedPerspective(int vp) { return vp == 4 || vp == 5 || vp == 7 || vp == 8; }

} // namespace yx::file
