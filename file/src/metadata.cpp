// Comments, tags, stamps, transforms and pages: staging per thread, and the
// in-place operations on files that one plug-in entry carries out.
#include "kernel_bridge.h"
#include "export_guard.h"

#include <cstring>

namespace yx::file {
namespace {

// Stages comments and tags in the calling thread's record and carries them, with stamps,
// transforms and page deletions, to the format plug-ins. Y_SetComment and Y_SetTag fill the
// staging area; Y_WriteFileComment and Y_WriteFileTag hand it over later, so staging has to come
// first and on the same thread. Apart from the two transform calls, a file operation probes the
// file, maps its format to a plug-in slot, fills a request and calls one entry. Comment writes,
// tag writes and page deletions run between SafeTarget's Begin and End. A format without a slot
// gets an error code.
constexpr uint32_t kLastComment = CMNT_COUNT - 1;
constexpr int kAllComments = 0xFFFF;

// Membership routes a format to kTIF for comments and tags, and for page deletion unless
// DeletePageSlot names the format first. Adding a number changes all of those operations at once;
// StampSlot does not consult this list.
bool IsTifGroup(int f) {
    switch (f) {
    case 3: case 17: case 25: case 27: case 28: case 29: case 85: case 86: case 87: case 88: case 93: case 94:
    case 95: case 96: case 97: case 131: case 135: case 139: case 140: return true;
    default: return false;
    }
}
// Steers comments and tags to kCMP. StampSlot and DeletePageSlot name their own kCMP formats, so a
// number added here does not reach stamps or page deletion.
bool IsCmpGroup(int f) {
    switch (f) {
    case 5: case 10: case 11: case 21: case 22: case 23: case 24: case 98: case 101: case 138: return true;
    default: return false;
    }
}
// A range test, so it relies on each format numbered between the two constants belonging to kFPX.
bool IsFpxGroup(int f) { return f >= FILE_FPX && f <= FILE_FPX_JPEG_QFACTOR; }
bool IsDicom(int f) { return f == 89 || f == 90 || (f >= 125 && f <= 128); }
bool IsIca(int f) { return (f >= 71 && f <= 73) || (f >= 77 && f <= 79); }

// Plug-in of each operation by format number; kNoSlot: not served.
int CommentSlot(int f) {
    if (f == FILE_GIF) return kGIF;
    if (IsTifGroup(f)) return kTIF;
    if (IsCmpGroup(f)) return kCMP;
    if (IsIca(f)) return kICA;
    if (f == FILE_PNG) return kPNG;
    if (IsDicom(f)) return kDIC;
    if (IsFpxGroup(f)) return kFPX;
    return kNoSlot;
}
// Has no branch for GIF, PNG, ICA or DICOM, which CommentSlot does serve, so comments of those
// formats can be read but not written.
int WriteCommentSlot(int f) {
    if (IsTifGroup(f)) return kTIF;
    if (IsCmpGroup(f)) return kCMP;
    if (IsFpxGroup(f)) return kFPX;
    return kNoSlot;
}
int TagSlot(int f) {
    if (IsTifGroup(f)) return kTIF;
    if (IsCmpGroup(f)) return kCMP;
    return kNoSlot;
}
// Formats are named one by one because the TIF and CMP groups are too wide here: only these
// members go to a plug-in for stamps, and the rest end as YX_ERR_NO_STAMP.
int StampSlot(int f) {
    switch (f) {
    case FILE_CMP: case FILE_JFIF: case FILE_YORL1JFIF: case FILE_YORL2JFIF: case FILE_EXIF_JPEG:
    case FILE_EXIF_JPEG_411: case FILE_TIF_CMP: return kCMP;
    case FILE_FLI: case FILE_FLC: return kFLC;
    case FILE_EXIF: case FILE_EXIF_YCC: case FILE_KDC: return kTIF;
    default: return IsFpxGroup(f) ? kFPX : kNoSlot;
    }
}
int DeletePageSlot(int f) {
    switch (f) {
    case FILE_PCX: return kPCX;
    case FILE_GIF: return kGIF;
    // Refused by name before the default branch can test IsTifGroup, so page deletion never goes
    // to kTIF for these three.
    case FILE_EXIF: case FILE_EXIF_YCC: case FILE_KDC: return kNoSlot;
    // These too must stay ahead of the group test, which would send any of them found in the TIF
    // group to kTIF instead of kCMP.
    case FILE_JTIF: case FILE_YORL1JTIF: case FILE_YORL2JTIF: case FILE_TIF_CMP: return kCMP;
    case FILE_FLI: case FILE_FLC: return kFLC;
    case FILE_WFX_G3_1D: case FILE_WFX_G4: return kWFX;
    case FILE_WIN_ICO: case FILE_WIN_CUR: return kBMP;
    case FILE_IFF_ILBM: case FILE_IFF_CAT: return kIFF;
    case FILE_ANI: return kANI;
    default:
        if (IsTifGroup(f)) return kTIF;
        if (IsFpxGroup(f)) return kFPX;
        if (f >= FILE_RAS_PDF && f <= FILE_RAS_PDF_JPEG_411) return kPDF;
        return kNoSlot;
    }
}

// Multiplied by a tag's count to size its data: 3 elements of TAG_RATIONAL take 3 * 8 = 24 bytes.
// An unknown type gives 0, so Y_SetTag keeps such a tag without data and its reported size is 0.
uint32_t TagElementSize(uint16_t type) {
    switch (type) {
    case TAG_BYTE: case TAG_ASCII: case TAG_SBYTE: case TAG_UNDEFINED: return 1;
    case TAG_SHORT: case TAG_SSHORT: return 2;
    case TAG_LONG: case TAG_SLONG: case TAG_FLOAT: return 4;
    case TAG_RATIONAL: case TAG_SRATIONAL: case TAG_DOUBLE: return 8;
    default: return 0;
    }
}

// Copies into a block rounded up to an even size, so 5 bytes get 6. The 64-bit sum cannot wrap for
// a 32-bit length, and a rounded size above 0x7FFFFFFF is refused. n = 0 still yields a two-byte
// block, so nullptr means failure and not empty data. The caller owns the block and releases it
// with Y_OsFree.
void *CopyEven(const void *p, uint64_t n) {
    const uint64_t alloc = (n + 1) & ~uint64_t{1};
    if (alloc > 0x7FFFFFFF) return nullptr;
    void *copy = Y_OsAlloc(static_cast<uint32_t>(alloc ? alloc : 2));
    if (copy && n) std::memcpy(copy, p, static_cast<size_t>(n));
    return copy;
}

// Y_SetTag looks here before it adds a node, so the list holds at most one node per tag and the
// first match is the only one.
YorlTagNode *FindTag(YorlFileThreadData *t, uint16_t tag) {
    for (YorlTagNode *n = t->pTags; n; n = n->pNext)
        if (n->uTag == tag) return n;
    return nullptr;
}

// A node without pPrev is the head, in which case the list start moves to its successor. Both data
// and node are freed, so a pointer to n is dead after the call.
void UnlinkTag(YorlFileThreadData *t, YorlTagNode *n) {
    if (n->pPrev) n->pPrev->pNext = n->pNext; else t->pTags = n->pNext;
    if (n->pNext) n->pNext->pPrev = n->pPrev;
    if (n->pData) Y_OsFree(n->pData);
    Y_OsFree(n);
}

_LOADFILEOPTION LoadOptionsOf(const _LOADFILEOPTION *p) { return p ? *p : DefaultLoadOptions(); }

// Load options for probing before a write: the defaults with the page asked for.
_LOADFILEOPTION ProbeOptionsFor(const _SAVEFILEOPTION &so) {
    _LOADFILEOPTION lo = DefaultLoadOptions();
    lo.PageNumber = so.PageNumber;
    return lo;
}

// Common steps: probe, follow a shortcut, pick the plug-in by the table.
struct Target {
    struct_file_information info{};
    // Borrowed: either the caller's string or a buffer in the thread record. It stays null until
    // Probe succeeds.
    const char *pszName = nullptr;
};
// Has to succeed before the caller reads t. The options come in by value, so whatever Y_FileInfo
// changes through the pointer does not reach the copy the caller puts in its request.
int Probe(const char *pszFile, _LOADFILEOPTION lo, Target &t) {
    if (!pszFile) return YX_ERR_PARAMETER;
    int status = Y_FileInfo(pszFile, &t.info, 0, &lo);
    if (status != YX_OK) return status;
    // For a shortcut the plug-in has to open the file it leads to. That name lives in the thread
    // record, so it holds only until the buffer is next overwritten.
    t.pszName = (t.info.Flags & FILEINFO_SHORTCUT) ? ThreadRecord()->szShortcutTarget : pszFile;
    return YX_OK;
}

// nNotServed lets each operation pick its own refusal: YX_ERR_NO_STAMP for stamps,
// YX_ERR_NOT_AVAILABLE for tags and comments.
int CallServed(int nSlot, Entry e, void *pRequest, int nNotServed) {
    if (nSlot == kNoSlot) return nNotServed;
    return CallFilter(nSlot, e, pRequest);
}

} // namespace
} // namespace yx::file

using namespace yx::file;

// ---- staging ------------------------------------------------------------------

YX_API int Y_SetComment(uint32_t uIndex, const void *pData, uint32_t uLength) try {
    if (uIndex > kLastComment) return YX_ERR_PARAMETER;
    YorlCommentTable &c = ThreadRecord()->Comments;
    // The slot is emptied before the copy is tried, so after a failed allocation it holds no
    // comment rather than the earlier one, and pointer and size always agree.
    if (c.pComments[uIndex]) Y_OsFree(c.pComments[uIndex]);
    c.pComments[uIndex] = nullptr;
    c.nCommentSizes[uIndex] = 0;
    // Null data is the way to remove a comment; the result is still uLength, not 0.
    if (!pData) return static_cast<int>(uLength);
    void *copy = CopyEven(pData, uLength);
    if (!copy) return YX_ERR_NO_MEMORY;
    c.pComments[uIndex] = copy;
    c.nCommentSizes[uIndex] = uLength;
    return static_cast<int>(uLength);
} YX_CATCH(-1)

YX_API int Y_GetComment(uint32_t uIndex, void *pBuffer, uint32_t uBufferSize) try {
    if (uIndex > kLastComment) return YX_ERR_PARAMETER;
    const YorlCommentTable &c = ThreadRecord()->Comments;
    const uint32_t n = c.pComments[uIndex] ? c.nCommentSizes[uIndex] : 0;
    // A short buffer gets a truncated copy, yet the full length is returned: with a 10-byte
    // comment and a 4-byte buffer, 4 bytes are copied and 10 comes back. A null buffer just asks
    // for the size.
    if (pBuffer && n) std::memcpy(pBuffer, c.pComments[uIndex], n < uBufferSize ? n : uBufferSize);
    return static_cast<int>(n);
} YX_CATCH(-1)

YX_API int Y_SetTag(uint16_t uTag, uint16_t uType, uint32_t uCount, const void *pData) try {
    YorlFileThreadData *t = ThreadRecord();
    // Tag 0 clears the whole list by unlinking the head until none is left; the other arguments
    // are ignored.
    if (uTag == 0) {
        while (t->pTags) UnlinkTag(t, t->pTags);
        return YX_OK;
    }
    YorlTagNode *n = FindTag(t, uTag);
    // Type 0 removes this one tag, and succeeds even if the tag was not staged.
    if (uType == 0) {
        if (n) UnlinkTag(t, n);
        return YX_OK;
    }
    // Checked only now, because the two removal forms above need no data.
    if (!pData) return YX_ERR_PARAMETER;
    if (!n) {
        n = static_cast<YorlTagNode *>(Y_OsAllocInit(sizeof(YorlTagNode), 1));
        if (!n) return YX_ERR_NO_MEMORY;
        n->uTag = uTag;
        // New nodes go to the front. pPrev and pData are not set here though both are read later,
        // so this relies on Y_OsAllocInit returning zeroed memory.
        n->pNext = t->pTags;
        if (t->pTags) t->pTags->pPrev = n;
        t->pTags = n;
    }
    // Staging a tag again reuses its node: the old value goes, the place in the list stays.
    if (n->pData) Y_OsFree(n->pData);
    n->pData = nullptr;
    n->uType = uType;
    n->uCount = uCount;
    // Widened before multiplying: 0x40000000 elements of 4 bytes make 0x100000000, which would
    // wrap to 0 in 32 bits and pass for a tag without data.
    const uint64_t bytes = static_cast<uint64_t>(uCount) * TagElementSize(uType);
    if (bytes) {
        n->pData = CopyEven(pData, bytes);
        if (!n->pData) {
            // Without its data the node would announce a count it cannot back, so the tag is
            // dropped, along with any value staged for it before.
            UnlinkTag(t, n);
            return YX_ERR_NO_MEMORY;
        }
    }
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_GetTag(uint16_t uTag, uint16_t *pType, uint32_t *pCount, void *pBuffer) try {
    const YorlTagNode *n = FindTag(ThreadRecord(), uTag);
    // A result of 0 can also come from a staged tag with count 0 or an unknown type. *pType and
    // *pCount are written only when the tag exists, which tells the cases apart.
    if (!n) return 0;
    if (pType) *pType = n->uType;
    if (pCount) *pCount = n->uCount;
    // There is no capacity argument: pBuffer must hold this many bytes, a number the caller can
    // learn first by passing a null pBuffer.
    const uint64_t bytes = static_cast<uint64_t>(n->uCount) * TagElementSize(n->uType);
    if (pBuffer && bytes && n->pData) std::memcpy(pBuffer, n->pData, static_cast<size_t>(bytes));
    return static_cast<int>(bytes);
} YX_CATCH(-1)

// ---- files ------------------------------------------------------------------------

YX_API int Y_ReadFileComment(const char *pszFile, int nIndex, void *pBuffer, int nBufferSize,
                             _LOADFILEOPTION *pLoadOptions) try {
    ThreadRecord();
    const _LOADFILEOPTION lo = LoadOptionsOf(pLoadOptions);
    Target t;
    int status = Probe(pszFile, lo, t);
    if (status != YX_OK) return status;
    const int slot = CommentSlot(t.info.Format);
    // kFPX is reached through eGetComment with its own request structure, the other slots through
    // eComment. Entry and structure must be kept paired.
    if (slot == kFPX) {
        FLTGETCOMMENTPARAMS req{};
        req.pszFile = t.pszName;
        req.nIndex = nIndex;
        req.pBuffer = pBuffer;
        req.nSize = static_cast<uint32_t>(nBufferSize);
        req.LoadOptions = lo;
        req.pfnFileInfo = Y_FileInfo;
        req.pfnLoadInfo = LoadInfoThunk;
        return CallFilter(slot, eGetComment, &req);
    }
    FLTCOMMENTPARAMS req{};
    req.pszFile = t.pszName;
    req.nIndex = nIndex;
    req.pBuffer = pBuffer;
    req.nBufferSize = nBufferSize;
    req.LoadOptions = lo;
    req.pfnFileInfo = Y_FileInfo;
    req.pfnLoadInfo = LoadInfoThunk;
    return CallServed(slot, eComment, &req, YX_ERR_NOT_AVAILABLE);
} YX_CATCH(-1)

YX_API int Y_GetFileCommentSize(const char *pszFile, int nIndex, uint32_t *puSize, _LOADFILEOPTION *pLoadOptions) try {
    ThreadRecord();
    // Cleared first, so each later failure leaves the caller with size 0.
    if (puSize) *puSize = 0;
    const _LOADFILEOPTION lo = LoadOptionsOf(pLoadOptions);
    Target t;
    int status = Probe(pszFile, lo, t);
    if (status != YX_OK) return status;
    FLTSIZECOMMENTPARAMS req{};
    req.pszFile = t.pszName;
    req.nIndex = nIndex;
    req.LoadOptions = lo;
    req.pfnFileInfo = Y_FileInfo;
    req.pfnLoadInfo = LoadInfoThunk;
    // Sizes are served for the FPX range alone; other formats are refused here even if
    // Y_ReadFileComment can read their comments.
    status = CallServed(IsFpxGroup(t.info.Format) ? kFPX : kNoSlot, eSizeComment, &req, YX_ERR_NOT_AVAILABLE);
    if (status == YX_OK && puSize) *puSize = req.nSize;
    return status;
} YX_CATCH(-1)

YX_API int Y_ReadFileCommentExt(const char *pszFile, int nIndex, _FILECOMMENTS *pComments, void *pBuffer,
                                uint32_t *puSize, _LOADFILEOPTION *pLoadOptions) try {
    ThreadRecord();
    // *puSize is capacity on the way in and size on the way out, so it must be read before it is
    // cleared. A null puSize counts as capacity 0.
    const uint32_t capacity = puSize ? *puSize : 0;
    if (puSize) *puSize = 0;
    const _LOADFILEOPTION lo = LoadOptionsOf(pLoadOptions);
    Target t;
    int status = Probe(pszFile, lo, t);
    if (status != YX_OK) return status;
    YorlCommentTable table{};
    FLTGETCOMMENTPARAMS req{};
    req.pszFile = t.pszName;
    req.nIndex = nIndex;
    // The table is a local that the plug-in fills; its pointers and sizes are copied to the caller
    // below, not the bytes they lead to.
    req.pCommentTable = &table;
    req.pBuffer = pBuffer;
    req.nSize = capacity;
    req.LoadOptions = lo;
    req.pfnFileInfo = Y_FileInfo;
    req.pfnLoadInfo = LoadInfoThunk;
    status = CallServed(IsFpxGroup(t.info.Format) ? kFPX : kNoSlot, eGetComment, &req, YX_ERR_NOT_AVAILABLE);
    if (status != YX_OK) return status;
    if (puSize) *puSize = req.nSize;
    if (pComments) {
        // Clamped to the table's range: -3 becomes 0, and a count above CMNT_COUNT becomes
        // CMNT_COUNT, which keeps the loop inside the table. The caller's arrays need at least
        // nCount entries, up to that limit.
        const int n = pComments->nCount < 0 ? 0 : (pComments->nCount > CMNT_COUNT ? CMNT_COUNT : pComments->nCount);
        for (int i = 0; i < n; ++i) {
            if (pComments->pComment) pComments->pComment[i] = static_cast<uint8_t *>(table.pComments[i]);
            if (pComments->pSize) pComments->pSize[i] = table.nCommentSizes[i];
        }
    }
    return status;
} YX_CATCH(-1)

namespace {

// Shared by both comment writers, which differ only in the table and index they pass. The table is
// lent for the length of the call.
int WriteComments(const char *pszFile, int nIndex, YorlCommentTable *pTable, _SAVEFILEOPTION *pSaveOptions) {
    ThreadRecord();
    const _SAVEFILEOPTION &so = pSaveOptions ? *pSaveOptions : DefaultSaveOptions();
    Target t;
    int status = Probe(pszFile, ProbeOptionsFor(so), t);
    if (status != YX_OK) return status;
    FLTSETCOMMENTPARAMS req{};
    req.pszFile = t.pszName;
    req.nIndex = nIndex;
    req.pCommentTable = pTable;
    std::memcpy(static_cast<void *>(&req.SaveOptions), &so, sizeof(so));
    req.pfnFileInfo = Y_FileInfo;
    req.pfnLoadInfo = LoadInfoThunk;
    req.FileInfo = t.info;
    SafeTarget target;
    // Begin has to run before the plug-in touches the file. The plug-in call is an argument of
    // End, so it finishes first and End receives its status. The resolved name is used, so for a
    // shortcut the target file is covered.
    target.Begin(t.pszName);
    return target.End(CallServed(WriteCommentSlot(t.info.Format), eSetComment, &req, YX_ERR_NOT_AVAILABLE));
}

} // namespace

YX_API int Y_WriteFileComment(const char *pszFile, _SAVEFILEOPTION *pSaveOptions) try {
    // Lends the staged table itself. Nothing here clears it afterwards, so the same comments can
    // be written to several files.
    return WriteComments(pszFile, kAllComments, &ThreadRecord()->Comments, pSaveOptions);
} YX_CATCH(-1)

YX_API int Y_WriteFileCommentExt(const char *pszFile, int nIndex, _FILECOMMENTS *pComments,
                                 _SAVEFILEOPTION *pSaveOptions) try {
    // Starts empty, so slots beyond the caller's count, or all slots when pComments is null, go
    // out as null with size 0.
    YorlCommentTable table{};
    if (pComments) {
        const int n = pComments->nCount < 0 ? 0 : (pComments->nCount > CMNT_COUNT ? CMNT_COUNT : pComments->nCount);
        for (int i = 0; i < n; ++i) {
            // Only the pointer is taken, so the caller's buffers must stay valid until the call
            // returns.
            table.pComments[i] = pComments->pComment ? pComments->pComment[i] : nullptr;
            table.nCommentSizes[i] = pComments->pSize ? pComments->pSize[i] : 0;
        }
    }
    return WriteComments(pszFile, nIndex, &table, pSaveOptions);
} YX_CATCH(-1)

YX_API int Y_ReadFileTag(const char *pszFile, uint16_t uTag, uint16_t *pType, uint32_t *pCount, void *pData,
                         _LOADFILEOPTION *pLoadOptions) try {
    ThreadRecord();
    const _LOADFILEOPTION lo = LoadOptionsOf(pLoadOptions);
    Target t;
    int status = Probe(pszFile, lo, t);
    if (status != YX_OK) return status;
    // Locals take type and count so the byte size can be worked out even when the caller passes
    // null for either, and the caller's variables change only on success.
    uint16_t type = 0;
    uint32_t count = 0;
    FLTGETTAGPARAMS req{};
    req.pszFile = t.pszName;
    req.uTag = uTag;
    req.pType = &type;
    req.pCount = &count;
    req.pData = pData;
    req.LoadOptions = lo;
    status = CallServed(TagSlot(t.info.Format), eGetTag, &req, YX_ERR_NOT_AVAILABLE);
    if (status != YX_OK) return status;
    if (pType) *pType = type;
    if (pCount) *pCount = count;
    const uint64_t bytes = static_cast<uint64_t>(count) * TagElementSize(type);
    // Capped because the result is an int: 0x30000000 elements of TAG_DOUBLE make 0x180000000
    // bytes and are reported as 0x7FFFFFFF.
    return bytes > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(bytes);
} YX_CATCH(-1)

YX_API int Y_WriteFileTag(const char *pszFile, _SAVEFILEOPTION *pSaveOptions) try {
    YorlFileThreadData *thread = ThreadRecord();
    // Leaves before the file is probed when no tag is staged.
    if (!thread->pTags) return YX_ERR_NOTHING_TO_DO;
    const _SAVEFILEOPTION &so = pSaveOptions ? *pSaveOptions : DefaultSaveOptions();
    Target t;
    int status = Probe(pszFile, ProbeOptionsFor(so), t);
    if (status != YX_OK) return status;
    FLTSETTAGPARAMS req{};
    req.pszFile = t.pszName;
    std::memcpy(static_cast<void *>(&req.SaveOptions), &so, sizeof(so));
    req.FileInfo = t.info;
    // The thread's own list is lent, not copied, and is not cleared here after the write.
    req.pTags = thread->pTags;
    SafeTarget target;
    target.Begin(t.pszName);
    return target.End(CallServed(TagSlot(t.info.Format), eSetTag, &req, YX_ERR_NOT_AVAILABLE));
} YX_CATCH(-1)

YX_API int Y_ReadFileStamp(const char *pszFile, struct_YORL_Bitmap *pBitmap, _LOADFILEOPTION *pLoadOptions) try {
    ThreadRecord();
    const _LOADFILEOPTION lo = LoadOptionsOf(pLoadOptions);
    Target t;
    int status = Probe(pszFile, lo, t);
    if (status != YX_OK) return status;
    FLTGETSTAMPPARAMS req{};
    req.pszFile = t.pszName;
    req.pBitmap = pBitmap;
    req.LoadOptions = lo;
    req.pfnFileInfo = Y_FileInfo;
    req.pfnLoadInfo = LoadInfoThunk;
    req.pfnLoadBitmap = Y_LoadBitmap;
    req.FileInfo = t.info;
    status = CallServed(StampSlot(t.info.Format), eGetStamp, &req, YX_ERR_NO_STAMP);
    // Stamps of 8 bits per pixel or fewer are returned as the plug-in made them; a 24-bit one goes
    // on to the conversion.
    if (status != YX_OK || !pBitmap || pBitmap->nBitsPerPixel <= 8) return status;
    // deep stamps come back in the toolkit's byte order
    status = kb::ColorResBitmap(pBitmap, pBitmap, pBitmap->nBitsPerPixel, CRP_BYTEORDERBGR);
    // The conversion has the same bitmap as source and destination, so a failure leaves no
    // untouched original to return; the bitmap is freed and only the error goes back.
    if (status != YX_OK) Y_FreeBitmap(pBitmap);
    return status;
} YX_CATCH(-1)

YX_API int Y_WriteFileStamp(const char *pszFile, struct_YORL_Bitmap *pBitmap, _SAVEFILEOPTION *pSaveOptions) try {
    ThreadRecord();
    const _SAVEFILEOPTION &so = pSaveOptions ? *pSaveOptions : DefaultSaveOptions();
    Target t;
    int status = Probe(pszFile, ProbeOptionsFor(so), t);
    if (status != YX_OK) return status;
    FLTSETSTAMPPARAMS req{};
    req.pszFile = t.pszName;
    req.pBitmap = pBitmap;
    std::memcpy(static_cast<void *>(&req.SaveOptions), &so, sizeof(so));
    req.FileInfo = t.info;
    return CallServed(IsFpxGroup(t.info.Format) ? kFPX : kNoSlot, eSetStamp, &req, YX_ERR_NO_STAMP);
} YX_CATCH(-1)

YX_API int Y_ReadFileTransforms(const char *pszFile, _FILETRANSFORMS *pTransforms, _LOADFILEOPTION *pLoadOptions) try {
    ThreadRecord();
    ApplyFilterSettings();
    FLTGETTRANSFORMSPARAMS req{};
    req.pszFile = pszFile;
    req.pTransforms = pTransforms;
    req.LoadOptions = LoadOptionsOf(pLoadOptions);
    // Gives 1 or 0 instead of a status. The file is not probed, so the plug-in gets the name as
    // passed, with no shortcut resolved and no format check first.
    return CallFilter(kFPX, eGetTransforms, &req) == YX_OK ? 1 : 0;
} YX_CATCH(-1)

YX_API int Y_WriteFileTransforms(const char *pszFile, _FILETRANSFORMS *pTransforms, uint32_t uFlags,
                                 _SAVEFILEOPTION *pSaveOptions) try {
    ThreadRecord();
    ApplyFilterSettings();
    FLTSETTRANSFORMSPARAMS req{};
    req.pszFile = pszFile;
    req.pTransforms = pTransforms;
    req.uFlags = uFlags;
    std::memcpy(static_cast<void *>(&req.SaveOptions), pSaveOptions ? pSaveOptions : &DefaultSaveOptions(),
                sizeof(_SAVEFILEOPTION));
    return CallFilter(kFPX, eSetTransforms, &req) == YX_OK ? 1 : 0;
} YX_CATCH(-1)

YX_API int Y_DeletePage(const char *pszFile, int nPage, uint32_t uFlags, _SAVEFILEOPTION *pSaveOptions) try {
    // Page 0 is refused, while -1 is let through and skips the page check further down.
    if (nPage == 0) return YX_ERR_PARAMETER;
    ThreadRecord();
    // The page goes into the options for the span of the call; the engine's
    // shared defaults are never written: a copy of them stands in.
    _SAVEFILEOPTION defaults;
    _SAVEFILEOPTION *so = pSaveOptions;
    if (!so) {
        std::memcpy(static_cast<void *>(&defaults), &DefaultSaveOptions(), sizeof(defaults));
        so = &defaults;
    }
    const int32_t savedPage = so->PageNumber;
    so->PageNumber = nPage;
    // The destructor puts the page back on every way out, early returns and exceptions included,
    // so a caller's options come back with the page number they had.
    struct Restore {
        _SAVEFILEOPTION *so;
        int32_t page;
        ~Restore() { so->PageNumber = page; }
    } restore{so, savedPage};

    Target t;
    int status = Probe(pszFile, ProbeOptionsFor(*so), t);
    if (status != YX_OK) return status;
    // A probe that reports another page than the one asked for means the page is not there;
    // stopping here keeps the plug-in from being asked to delete it.
    if (nPage != -1 && t.info.PageNumber != nPage) return YX_ERR_PAGE_NOT_FOUND;
    FLTDELETEPAGEPARAMS req{};
    req.pszFile = t.pszName;
    req.nPage = nPage;
    req.uFlags = uFlags;
    std::memcpy(static_cast<void *>(&req.SaveOptions), so, sizeof(_SAVEFILEOPTION));
    SafeTarget target;
    target.Begin(t.pszName);
    return target.End(CallServed(DeletePageSlot(t.info.Format), eDeletePage, &req, YX_ERR_NOT_AVAILABLE));
} YX_CATCH(-1)
