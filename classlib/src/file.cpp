// YBaseFile and YFile: the file engine's file-name operations on a bound
// bitmap object, each inside the frame that installs the object's load
// information and redirected I/O for the one call.
#include "file_internal.h"

#include <yx/classlib/bitmaplist.h>

#include <algorithm>
#include <utility>

using namespace yx::classlib;

namespace yx::classlib {

// Runs the engine's load, save, comment, tag and feed calls for one object and its stored file
// name. Most operations check their arguments, open a frame that installs the object's hooks, make
// the engine call and record the status; the frame's destructor clears the hooks again. Loads go
// into a local bitmap that reaches the bound one only on success. Engine callbacks come back
// through static functions that recover the object from the user data. A feed load keeps its state
// between calls and must be started, fed and stopped in that order.
FileFrame::FileFrame(YBaseFile *pFile, bool bInfo) : m_bInfo(bInfo) {
    if (bInfo) {
        if (!_pY_SetLoadInfoCallback)
            YBase::RecordError(kFileNotLoaded);
        else if (pFile->m_bLoadInfo)
            _pY_SetLoadInfoCallback(&YBaseFile::LoadInfoCS, pFile);
        else
            _pY_SetLoadInfoCallback(nullptr, nullptr);
    }
    if (!_pY_RedirectIO) {
        YBase::RecordError(kKernelNotLoaded);
    } else if (pFile->m_bRedirect) {
        // Each flag chooses between this object's hook and null for one operation. With only
        // YREDIRECT_OPEN and YREDIRECT_READ set, the write, seek and close hooks are passed as
        // null.
        const UINT f = pFile->m_uRedirectFlags;
        _pY_RedirectIO(f & YREDIRECT_OPEN ? &YBaseFile::RedirectOpenCS : nullptr,
                       f & YREDIRECT_READ ? &YBaseFile::RedirectReadCS : nullptr,
                       f & YREDIRECT_WRITE ? &YBaseFile::RedirectWriteCS : nullptr,
                       f & YREDIRECT_SEEK ? &YBaseFile::RedirectSeekCS : nullptr,
                       f & YREDIRECT_CLOSE ? &YBaseFile::RedirectCloseCS : nullptr, pFile);
    } else {
        // Redirection is off for this object, so hooks left by someone else are cleared before the
        // call.
        _pY_RedirectIO(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
}

FileFrame::~FileFrame() {
    // The hooks are cleared, not put back to what they were before the frame. Frames must
    // therefore not be nested: the inner one would take the hooks away from the rest of the outer
    // call.
    if (_pY_RedirectIO)
        _pY_RedirectIO(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    else
        YBase::RecordError(kKernelNotLoaded);
    if (m_bInfo) {
        if (_pY_SetLoadInfoCallback)
            _pY_SetLoadInfoCallback(nullptr, nullptr);
        else
            YBase::RecordError(kFileNotLoaded);
    }
}

// Gives a freshly loaded bitmap to its wrapper, or frees it when the wrapper no longer exists,
// since nothing else would then hold the loaded data.
void HandOver(YBitmapBase *pBitmap, struct_YORL_Bitmap &loaded) {
    if (IsLiveBitmap(pBitmap))
        pBitmap->SetHandle(&loaded, 1);
    else if (_pY_FreeBitmap)
        _pY_FreeBitmap(&loaded); // the bitmap went during the load
}

// Fills rows with uncompressed rows, whichever form the engine delivered, and returns 1 or an
// error code. With 300 bytes to a row and 8 rows the buffer becomes 2400 bytes.
int PlainRows(const struct_YORL_Bitmap &engine, const void *pRows, int nRows, uint32_t *puFlags, YBuffer &rows) {
    const unsigned long size = RowBytes(engine) * static_cast<unsigned long>(nRows);
    // A size of zero is not an error: the result of reallocating to nothing is ignored and the
    // next line reports success.
    if (rows.Reallocate(size) != 1 && size) return kBufferNoMemory;
    if (!size) return 1;
    BYTE *out = rows.Lock();
    int status = 1;
    // The flag is cleared after expanding, so that whoever reads the flags next does not take the
    // plain rows for runs.
    if (*puFlags & READ_COMPRESSED) {
        // runs are shorter than the rows they stand for: expand them
        if (!_pY_ExpandRows)
            status = kKernelNotLoaded;
        else if (_pY_ExpandRows(pRows, out, engine.nWidth, nRows) < 0)
            status = kInvalidParameters;
        *puFlags &= ~READ_COMPRESSED;
    } else {
        memcpy(out, pRows, size);
    }
    rows.Unlock();
    return status;
}

} // namespace yx::classlib

// ---- YBaseFile -----------------------------------------------------------

YBaseFile::YBaseFile()
    : m_pBitmap(nullptr), m_pVector(nullptr), m_bLoadInfo(0), m_bRedirect(0), m_uRedirectFlags(YREDIRECT_ALL),
      m_bRowBufferBusy(0) {}
YBaseFile::~YBaseFile() {}

// The default hooks do no work of their own and just answer 1.
int YBaseFile::LoadInfoCallBack(YFILE, _LOADINFO *) { return 1; }
YFILE YBaseFile::RedirectOpenCallBack(const char *, int, int) { return 1; }
int YBaseFile::RedirectCloseCallBack(YFILE) { return 1; }
int YBaseFile::RedirectReadCallBack(YFILE, void *, uint32_t) { return 1; }
int YBaseFile::RedirectWriteCallBack(YFILE, const void *, uint32_t) { return 1; }
int32_t YBaseFile::RedirectSeekCallBack(YFILE, int32_t, int) { return 1; }

// Only the pointer is kept; the bitmap is not owned. It may go away later, which is why the
// operations ask IsLiveBitmap before using it.
void YBaseFile::SetBitmap(YBitmapBase *pBitmap) {
    m_pBitmap = pBitmap;
    RecordError(1);
}

void YBaseFile::SetVector(YVectorBase *pVector) {
    m_pVector = pVector;
    RecordError(1);
}

// Returns the previous setting, so a caller can restore it: with 0 stored, passing 1 returns 0. A
// frame reads the setting when it is built, so a change made during an engine call counts from the
// next frame on.
UINT YBaseFile::EnableLoadInfoCallBack(UINT uEnable) { return std::exchange(m_bLoadInfo, uEnable); }
UINT YBaseFile::IsLoadInfoCallBackEnabled() {
    RecordError(1);
    return m_bLoadInfo;
}
UINT YBaseFile::EnableRedirectIO(UINT uEnable) { return std::exchange(m_bRedirect, uEnable); }
UINT YBaseFile::IsRedirectIOEnabled() {
    RecordError(1);
    return m_bRedirect;
}
// Has an effect only while redirection is enabled, and from the next frame on.
void YBaseFile::SetRedirectIOFlags(UINT uFlags) { m_uRedirectFlags = uFlags; }
UINT YBaseFile::GetRedirectIOFlags() { return m_uRedirectFlags; }

int YBaseFile::GetDefaultLoadFileOption(_LOADFILEOPTION *pOption) {
    return Recorded(CallCell(_pY_GetDefaultLoadFileOption, kFileNotLoaded, pOption));
}
int YBaseFile::GetDefaultSaveFileOption(_SAVEFILEOPTION *pOption) {
    return Recorded(CallCell(_pY_GetDefaultSaveFileOption, kFileNotLoaded, pOption));
}

// The user data is the object FileFrame passed in. Without one the answer is 1, the same as the
// default hook gives.
int YBaseFile::LoadInfoCS(YFILE hFile, _LOADINFO *pInfo, void *pUserData) {
    return pUserData ? static_cast<YBaseFile *>(pUserData)->LoadInfoCallBack(hFile, pInfo) : 1;
}
// The redirect functions use the user data without a test. They rely on FileFrame, which passes
// the object whenever it installs one of them and null only together with null hooks.
YFILE YBaseFile::RedirectOpenCS(const char *pszName, int nFlags, int nPermission, void *pUserData) {
    return static_cast<YBaseFile *>(pUserData)->RedirectOpenCallBack(pszName, nFlags, nPermission);
}
int YBaseFile::RedirectCloseCS(YFILE hFile, void *pUserData) {
    return static_cast<YBaseFile *>(pUserData)->RedirectCloseCallBack(hFile);
}
int YBaseFile::RedirectReadCS(YFILE hFile, void *pBuffer, uint32_t uCount, void *pUserData) {
    return static_cast<YBaseFile *>(pUserData)->RedirectReadCallBack(hFile, pBuffer, uCount);
}
int YBaseFile::RedirectWriteCS(YFILE hFile, const void *pBuffer, uint32_t uCount, void *pUserData) {
    return static_cast<YBaseFile *>(pUserData)->RedirectWriteCallBack(hFile, pBuffer, uCount);
}
int32_t YBaseFile::RedirectSeekCS(YFILE hFile, int32_t nOffset, int nOrigin, void *pUserData) {
    return static_cast<YBaseFile *>(pUserData)->RedirectSeekCallBack(hFile, nOffset, nOrigin);
}

// ---- YFile: construction, binding, name ----------------------------------

YFile::YFile() : m_szFileName{}, m_bFeedActive(0), m_hFeed(nullptr) {}
// Delegating to the default constructor sets up the name and feed members before SetBitmap writes
// to them.
YFile::YFile(YBitmapBase *pBitmap) : YFile() { SetBitmap(pBitmap); }
YFile::YFile(YBitmapBase *pBitmap, char *pszFileName) : YFile() {
    // The order matters: SetBitmap empties the file name, so the given name has to be set after
    // it.
    SetBitmap(pBitmap);
    SetFileName(pszFileName);
}
// A feed load left running would go on writing into the feed bitmap after
// it is gone: it is ended here.
YFile::~YFile() {
    if (m_bFeedActive && _pY_StopFeedLoad) _pY_StopFeedLoad(m_hFeed);
}
// The object comes from new, and the caller owns it.
YFile *YFile::Yorl_CreateYFile() { return new YFile; }

void YFile::SetBitmap(YBitmapBase *pBitmap) {
    m_pBitmap = pBitmap;
    // A new binding drops the old name. The name then comes from the bitmap if that keeps one,
    // otherwise it stays empty and operations needing a name refuse until SetFileName is called.
    m_szFileName[0] = 0;
    if (IsLiveBitmap(pBitmap) && pBitmap->IsFileNameEnabled()) {
        UINT size = sizeof m_szFileName;
        pBitmap->GetFileName(m_szFileName, &size);
    }
    RecordError(1);
}

// Stores a copy of the name, cut to the buffer size less one for the closing zero. A null or empty
// name is refused and leaves the stored one as it was.
int YFile::SetFileName(const char *pszName) {
    if (!pszName || !*pszName) return Recorded(kInvalidParameters);
    const size_t n = std::min<size_t>(strlen(pszName), sizeof m_szFileName - 1);
    memcpy(m_szFileName, pszName, n);
    m_szFileName[n] = 0;
    // The counterpart of SetBitmap, which reads the name from the bitmap: here the bitmap gets the
    // stored name, possibly cut, so that both agree.
    if (IsLiveBitmap(m_pBitmap) && m_pBitmap->IsFileNameEnabled()) m_pBitmap->SetFileName(m_szFileName);
    return Recorded(1);
}

// Hands out the member buffer itself, so the text changes with the next SetFileName or SetBitmap.
char *YFile::GetFileName() { return m_szFileName; }

// Copies the name and returns the bytes written, closing zero included. For "a.bmp" a null buffer
// sets *puSize to 6 and returns 0; a buffer of 4 receives "a.b" and returns 4.
UINT YFile::GetFileName(char *pszBuffer, UINT *puSize) {
    if (!puSize) {
        RecordError(kInvalidParameters);
        return 0;
    }
    const UINT length = static_cast<UINT>(strlen(m_szFileName));
    if (!pszBuffer) {
        *puSize = length + 1;
        return 0;
    }
    // With no name or no room nothing is written, not even a closing zero, and no status is
    // recorded.
    if (!length || !*puSize) return 0;
    // The smaller of the room and the need, so a short buffer gets a cut name that still ends in
    // zero.
    const UINT count = std::min(*puSize, length + 1);
    memcpy(pszBuffer, m_szFileName, count - 1);
    pszBuffer[count - 1] = 0;
    RecordError(1);
    return count;
}

// Tells whether there is a live bitmap and a name. It does not look at the disk, so the file need
// not exist.
int YFile::IsValid() { return IsLiveBitmap(m_pBitmap) && HasName() ? 1 : 0; }

// ---- the operations -------------------------------------------------------

namespace {

// A load option record with the page number set, for the page forms.
_LOADFILEOPTION PageLoadOption(int nPage) {
    // Starts from zeroes in case the engine function is absent. The page number is set last
    // because the defaults would overwrite it.
    _LOADFILEOPTION option{};
    if (_pY_GetDefaultLoadFileOption) _pY_GetDefaultLoadFileOption(&option);
    option.PageNumber = nPage;
    return option;
}

// With callbacks switched off the engine is given null instead of the trampoline, so it has
// nothing to call back for the rows.
FILEREADCALLBACK ReadTrampoline(YBase *self, FILEREADCALLBACK pfn) { return self->IsCallBackEnabled() ? pfn : nullptr; }
FILESAVECALLBACK SaveTrampoline(YBase *self, FILESAVECALLBACK pfn) { return self->IsCallBackEnabled() ? pfn : nullptr; }

} // namespace

// Common path of the loads into the bound bitmap. The call fills a local bitmap, so a failed load
// leaves the bound one untouched.
template <class Call> int YFile::LoadInto(bool bInfo, Call call) {
    struct_YORL_Bitmap loaded{};
    int status;
    {
        // The inner block ends the frame before the hand-over, so the hooks are already cleared
        // when the bound bitmap takes its new contents.
        FileFrame frame(this, bInfo);
        status = call(&loaded);
    }
    // Only a status of exactly 1 counts as loaded; other values are just recorded and returned.
    if (status == 1) HandOver(m_pBitmap, loaded);
    return Recorded(status);
}

// Needs a name but no bitmap, as only the file is looked at.
int YFile::GetInfo(struct_file_information *pInfo, UINT uFlags, _LOADFILEOPTION *pOption) {
    if (!HasName() || !pInfo) return Refused();
    // Clears the caller's record before the call, so old contents do not survive a failure. Values
    // set in it beforehand are lost too.
    memset(pInfo, 0, sizeof *pInfo);
    // The frame lives until the method returns, so the engine call in the return statement still
    // runs inside it.
    FileFrame frame(this, true);
    return Recorded(CallCell(_pY_FileInfo, kFileNotLoaded, m_szFileName, pInfo, uFlags, pOption));
}

int YFile::GetCommentSize(UINT uType, UINT *puSize, _LOADFILEOPTION *pOption) {
    if (!HasName() || !puSize) return Refused();
    FileFrame frame(this, true);
    return Recorded(CallCell(_pY_GetFileCommentSize, kFileNotLoaded, m_szFileName, int(uType), puSize, pOption));
}

int YFile::GetPCDResolution(pcdinfo *pInfo) {
    if (!HasName() || !pInfo) return Refused();
    FileFrame frame(this, true);
    return Recorded(CallCell(_pY_GetPCDResolution, kFileNotLoaded, m_szFileName, pInfo));
}

// The count goes in and comes out through a 32-bit local, because the engine's parameter type
// differs from the caller's. It is written back whatever the status.
int YFile::ReadLoadResolutions(DIMENSION *pList, int *pnCount, _LOADFILEOPTION *pOption) {
    if (!HasName() || !pnCount) return Refused();
    FileFrame frame(this, true);
    uint32_t count = static_cast<uint32_t>(*pnCount);
    const int status = CallCell(_pY_ReadLoadResolutions, kFileNotLoaded, m_szFileName, pList, &count, pOption);
    *pnCount = static_cast<int>(count);
    return Recorded(status);
}

int YFile::ReadFileTransforms(_FILETRANSFORMS *pTransforms, _LOADFILEOPTION *pOption) {
    if (!HasName() || !pTransforms) return Refused();
    FileFrame frame(this, true);
    return Recorded(CallCell(_pY_ReadFileTransforms, kFileNotLoaded, m_szFileName, pTransforms, pOption));
}

int YFile::WriteFileTransforms(_FILETRANSFORMS *pTransforms, int nFlags, _SAVEFILEOPTION *pOption) {
    if (!HasName() || !pTransforms) return Refused();
    // Writing passes false: only the redirected I/O is installed, and the load information hook is
    // left alone.
    FileFrame frame(this, false);
    return Recorded(CallCell(_pY_WriteFileTransforms, kFileNotLoaded, m_szFileName, pTransforms,
                             static_cast<uint32_t>(nFlags), pOption));
}

int YFile::DeletePage(int nPage, UINT uFlags, _SAVEFILEOPTION *pOption) {
    if (!HasName()) return Refused();
    FileFrame frame(this, false);
    return Recorded(CallCell(_pY_DeletePage, kFileNotLoaded, m_szFileName, nPage, uFlags, pOption));
}

// The page form builds a default option record and goes on to the overload below. The record is a
// local that lasts for the whole load.
int YFile::LoadBitmap(int nBitsPerPixel, int nOrder, int nPage, struct_file_information *pInfo) {
    _LOADFILEOPTION option = PageLoadOption(nPage);
    return LoadBitmap(nBitsPerPixel, nOrder, &option, pInfo);
}

int YFile::LoadBitmap(int nBitsPerPixel, int nOrder, _LOADFILEOPTION *pOption, struct_file_information *pInfo) {
    if (!IsValid()) return Refused();
    return LoadInto(true, [&](struct_YORL_Bitmap *p) {
        return CallCell(_pY_LoadBitmap, kFileNotLoaded, m_szFileName, p, nBitsPerPixel, nOrder, pOption, pInfo);
    });
}

// Fills a list rather than the bound bitmap, so a name is enough. The list makes the engine call
// itself, and the frame around it puts this object's hooks in force for that call.
int YFile::LoadBitmapList(YBitmapList *pList, int nBitsPerPixel, int nOrder, _LOADFILEOPTION *pOption,
                          struct_file_information *pInfo) {
    if (!HasName() || !pList) return Refused();
    int status;
    {
        FileFrame frame(this, true);
        status = pList->Load(m_szFileName, nBitsPerPixel, nOrder, pOption, pInfo);
    }
    return Recorded(status);
}

int YFile::LoadFile(int nBitsPerPixel, int nOrder, UINT uFlags, int nPage, struct_file_information *pInfo) {
    _LOADFILEOPTION option = PageLoadOption(nPage);
    return LoadFile(nBitsPerPixel, nOrder, uFlags, &option, pInfo);
}

int YFile::LoadFile(int nBitsPerPixel, int nOrder, UINT uFlags, _LOADFILEOPTION *pOption,
                    struct_file_information *pInfo) {
    if (!IsValid()) return Refused();
    return LoadInto(true, [&](struct_YORL_Bitmap *p) {
        // The object travels as user data beside the trampoline, which is how LoadFileCS finds its
        // way back to it.
        return CallCell(_pY_LoadFile, kFileNotLoaded, m_szFileName, p, nBitsPerPixel, nOrder, uFlags,
                        ReadTrampoline(this, &LoadFileCS), static_cast<void *>(this), pOption, pInfo);
    });
}

// Follows the same path as LoadFile, but for one rectangle of the picture and with its own
// callback.
int YFile::LoadTile(int nCol, int nRow, UINT uWidth, UINT uHeight, int nBitsPerPixel, int nOrder, UINT uFlags,
                    _LOADFILEOPTION *pOption, struct_file_information *pInfo) {
    if (!IsValid()) return Refused();
    return LoadInto(true, [&](struct_YORL_Bitmap *p) {
        return CallCell(_pY_LoadFileTile, kFileNotLoaded, m_szFileName, p, nCol, nRow, int(uWidth), int(uHeight),
                        nBitsPerPixel, nOrder, uFlags, ReadTrampoline(this, &LoadFileTileCS),
                        static_cast<void *>(this), pOption, pInfo);
    });
}

int YFile::LoadOffset(YFILE hFile, long lOffset, long lCount, int nBitsPerPixel, int nOrder, UINT uFlags,
                      _LOADFILEOPTION *pOption, struct_file_information *pInfo) {
    // Reads from a handle the caller supplies, so no file name is needed and only the bitmap is
    // tested.
    if (!IsLiveBitmap(m_pBitmap)) return Refused();
    return LoadInto(true, [&](struct_YORL_Bitmap *p) {
        // Offset and count are handed over as 32-bit values, so both must fit in int32_t.
        return CallCell(_pY_LoadFileOffset, kFileNotLoaded, hFile, int32_t(lOffset), int32_t(lCount), p,
                        nBitsPerPixel, nOrder, uFlags, ReadTrampoline(this, &LoadFileOffsetCS),
                        static_cast<void *>(this), pOption, pInfo);
    });
}

// Takes no row callback; the stamp replaces the contents of the bound bitmap like any other load.
int YFile::ReadStamp(_LOADFILEOPTION *pOption) {
    if (!IsValid()) return Refused();
    return LoadInto(true, [&](struct_YORL_Bitmap *p) {
        return CallCell(_pY_ReadFileStamp, kFileNotLoaded, m_szFileName, p, pOption);
    });
}

// A null buffer is allowed and reaches the engine as a null pointer with size 0. A buffer object
// of size 0 is refused.
int YFile::ReadComment(UINT uType, YBuffer *pComment, _LOADFILEOPTION *pOption) {
    if (!HasName() || (pComment && !pComment->GetSize())) return Refused();
    int status;
    {
        FileFrame frame(this, true);
        BYTE *data = pComment ? pComment->Lock() : nullptr;
        status = CallCell(_pY_ReadFileComment, kFileNotLoaded, m_szFileName, int(uType), static_cast<void *>(data),
                          pComment ? int(pComment->GetSize()) : 0, pOption);
        if (pComment) pComment->Unlock();
    }
    // A result of zero or more is returned as it is but recorded as 1. A result of 42 gives the
    // caller 42 and the error list 1; a negative one is both recorded and returned.
    RecordError(status >= 0 ? 1 : status);
    return status;
}

int YFile::ReadCommentExt(UINT uFlags, _FILECOMMENTS *pComments, BYTE *pBuffer, UINT *puSize,
                          _LOADFILEOPTION *pOption) {
    // *puSize must hold a size above zero on entry.
    if (!HasName() || !pComments || !pBuffer || !puSize || !*puSize) return Refused();
    FileFrame frame(this, true);
    return Recorded(CallCell(_pY_ReadFileCommentExt, kFileNotLoaded, m_szFileName, int(uFlags), pComments,
                             static_cast<void *>(pBuffer), puSize, pOption));
}

// Reads one tag in two engine calls, the first for the size and the second for the data. With a
// null pData only the size, type and count are fetched.
int YFile::ReadTag(unsigned short uTag, unsigned short *puType, unsigned long *pulCount, YBuffer *pData,
                   _LOADFILEOPTION *pOption) {
    if (!HasName() || !puType || !pulCount || (pData && !pData->GetSize())) return Refused();
    // Returns 0 here and leaves the reason in the error list, so a 0 from this method does not by
    // itself mean an empty tag.
    if (!_pY_ReadFileTag) {
        RecordError(kFileNotLoaded);
        return 0;
    }
    int status;
    {
        FileFrame frame(this, true);
        // The engine works with 16 and 32 bit values, so locals stand between it and the caller's
        // types. Both go back to the caller whatever the status.
        uint16_t type = *puType;
        uint32_t count = static_cast<uint32_t>(*pulCount);
        // the engine takes no size: size the buffer to the tag first
        status = _pY_ReadFileTag(m_szFileName, uTag, &type, &count, nullptr, pOption);
        // The buffer only grows. If the first call answers 120, a buffer of 64 is reallocated to
        // 120 and one of 200 stays as it is.
        if (pData && status > 0 && pData->GetSize() < static_cast<unsigned long>(status) &&
            pData->Reallocate(static_cast<unsigned long>(status)) != 1)
            status = kInvalidParameters;
        // A failed size query or reallocation has left a negative status or error code here, which
        // decides whether the data is read.
        if (pData && status >= 0) {
            status = _pY_ReadFileTag(m_szFileName, uTag, &type, &count, pData->Lock(), pOption);
            pData->Unlock();
        }
        *puType = type;
        *pulCount = count;
    }
    RecordError(status >= 0 ? 1 : status);
    return status;
}

// Builds a default option record with the page number and passes it on. The page counts only if
// uMode lets it: mode 0 sets it back to 1.
int YFile::SaveBitmap(int nFormat, int nBitsPerPixel, int nQuality, int nPage, UINT uMode) {
    _SAVEFILEOPTION option{};
    if (_pY_GetDefaultSaveFileOption) _pY_GetDefaultSaveFileOption(&option);
    option.PageNumber = nPage;
    return SaveBitmap(nFormat, nBitsPerPixel, nQuality, uMode, &option);
}

int YFile::SaveBitmap(int nFormat, int nBitsPerPixel, int nQuality, UINT uMode, _SAVEFILEOPTION *pOption) {
    if (!IsValid() || !m_pBitmap->IsAllocated()) return Refused();
    // The mode acts only through the option record: without one it is ignored and a plain save
    // follows. Changes are made in the caller's own record and remain there after the call.
    if (pOption) {
        switch (uMode) {
        case 0:
            pOption->PageNumber = 1;
            break;
        case 1:
            // Leaves before the frame below is built. SaveFile opens its own, so the two never
            // nest.
            return SaveFile(nFormat, nBitsPerPixel, nQuality, 4, pOption);
        case 2:
            // Setting one page flag clears the other, so a record reused from an insert cannot ask
            // for both at once. Mode 3 does the reverse.
            pOption->Flags = (pOption->Flags | SAVEFILEOPTION_REPLACEPAGE) & ~SAVEFILEOPTION_INSERTPAGE;
            break;
        case 3:
            pOption->Flags = (pOption->Flags | SAVEFILEOPTION_INSERTPAGE) & ~SAVEFILEOPTION_REPLACEPAGE;
            break;
        default:
            break;
        }
    }
    FileFrame frame(this, false);
    return Recorded(CallCell(_pY_SaveBitmap, kFileNotLoaded, m_szFileName, m_pBitmap->GetHandle(), nFormat,
                             nBitsPerPixel, nQuality, pOption));
}

int YFile::SaveBitmapList(YBitmapList *pList, int nFormat, int nBitsPerPixel, int nQuality,
                          _SAVEFILEOPTION *pOption) {
    // The list needs a handle of its own; the bound bitmap plays no part.
    if (!HasName() || !pList || !pList->GetHandle()) return Refused();
    FileFrame frame(this, false);
    return Recorded(CallCell(_pY_SaveBitmapList, kFileNotLoaded, m_szFileName, pList->GetHandle(), nFormat,
                             nBitsPerPixel, nQuality, pOption));
}

int YFile::SaveFile(int nFormat, int nBitsPerPixel, int nQuality, UINT uFlags, _SAVEFILEOPTION *pOption) {
    if (!IsValid() || !m_pBitmap->IsAllocated()) return Refused();
    FileFrame frame(this, false);
    // The row callback runs inside this call, while the frame is still open.
    return Recorded(CallCell(_pY_SaveFile, kFileNotLoaded, m_szFileName, m_pBitmap->GetHandle(), nFormat,
                             nBitsPerPixel, nQuality, uFlags, SaveTrampoline(this, &SaveFileCS),
                             static_cast<void *>(this), pOption));
}

int YFile::SaveOffset(YFILE hFile, long lOffset, long *plWritten, int nFormat, int nBitsPerPixel, int nQuality,
                      int nFlags, _SAVEFILEOPTION *pOption) {
    if (!IsLiveBitmap(m_pBitmap) || !m_pBitmap->IsAllocated() || !plWritten) return Refused();
    FileFrame frame(this, false);
    // Starts at 0, so the caller gets a defined value even if the engine writes nothing. It is
    // copied out whatever the status.
    int32_t written = 0;
    const int status = CallCell(_pY_SaveFileOffset, kFileNotLoaded, hFile, int32_t(lOffset), &written,
                                m_pBitmap->GetHandle(), nFormat, nBitsPerPixel, nQuality, uint32_t(nFlags),
                                SaveTrampoline(this, &SaveFileOffsetCS), static_cast<void *>(this), pOption);
    *plWritten = written;
    return Recorded(status);
}

int YFile::SaveTile(int nCol, int nRow, _SAVEFILEOPTION *pOption) {
    if (!IsValid() || !m_pBitmap->IsAllocated()) return Refused();
    FileFrame frame(this, false);
    return Recorded(CallCell(_pY_SaveFileTile, kFileNotLoaded, m_szFileName, m_pBitmap->GetHandle(), nCol, nRow,
                             SaveTrampoline(this, &SaveFileTileCS), static_cast<void *>(this), pOption));
}

// Works on the file alone, so no bitmap has to be bound.
int YFile::WriteComment(UINT uFlags, _FILECOMMENTS *pComments, _SAVEFILEOPTION *pOption) {
    if (!HasName() || !pComments) return Refused();
    FileFrame frame(this, false);
    return Recorded(CallCell(_pY_WriteFileCommentExt, kFileNotLoaded, m_szFileName, int(uFlags), pComments, pOption));
}

int YFile::WriteStamp(_SAVEFILEOPTION *pOption) {
    if (!IsValid() || !m_pBitmap->IsAllocated()) return Refused();
    FileFrame frame(this, false);
    return Recorded(CallCell(_pY_WriteFileStamp, kFileNotLoaded, m_szFileName, m_pBitmap->GetHandle(), pOption));
}

// ---- feed loading ----------------------------------------------------------

int YFile::StartFeedLoad(int nBitsPerPixel, int nOrder, UINT uFlags, _LOADFILEOPTION *pOption,
                         struct_file_information *pInfo) {
    if (!m_pBitmap) return Refused();
    // A second start during a running feed reports success but changes nothing, and its arguments
    // are ignored.
    if (m_bFeedActive) return 1;
    // Set before the engine call, so a start made from a callback during that call ends at the
    // test above. It is taken back below if the call fails.
    m_bFeedActive = 1;
    // Drops the picture of an earlier feed before the engine gets the same bitmap as its new
    // target.
    m_FeedBitmap.Free();
    int status;
    {
        FileFrame frame(this, true);
        status = CallCell(_pY_StartFeedLoad, kFileNotLoaded, m_FeedBitmap.GetHandle(), nBitsPerPixel, nOrder, uFlags,
                          ReadTrampoline(this, &FeedLoadCS), static_cast<void *>(this), &m_hFeed, pOption, pInfo);
    }
    if (status != 1) {
        m_bFeedActive = 0;
        // Without the reset, StopFeedLoad and the destructor would pass on a handle from a feed
        // that never started.
        m_hFeed = nullptr;
    }
    return Recorded(status);
}

// Passes the next piece of the file to the running feed and may be called as often as needed. The
// picture builds up in m_FeedBitmap; the bound bitmap sees it only in StopFeedLoad.
int YFile::FeedLoad(YBuffer *pData) {
    if (!m_pBitmap || !pData || !pData->GetSize()) return Refused();
    if (!m_bFeedActive) return Recorded(kFeedNotStarted);
    int status;
    {
        FileFrame frame(this, true);
        const BYTE *data = pData->Lock();
        status = CallCell(_pY_FeedLoad, kFileNotLoaded, m_hFeed, static_cast<const void *>(data),
                          static_cast<uint32_t>(pData->GetSize()));
    }
    // Unlocked only after the engine call has finished with the data.
    pData->Unlock();
    return Recorded(status);
}

// Ends the feed and gives the result to the bound bitmap. With no feed running it returns 1 and
// does nothing.
int YFile::StopFeedLoad() {
    if (!m_bFeedActive) return 1;
    const int status = CallCell(_pY_StopFeedLoad, kFileNotLoaded, m_hFeed);
    // Done after the engine has stopped and whatever its status, so a feed cut short still hands
    // over what it has.
    if (IsLiveBitmap(m_pBitmap)) m_pBitmap->SetHandle(m_FeedBitmap.GetHandle(), 1);
    // From here StartFeedLoad can begin a new feed, and the destructor has nothing left to stop.
    m_bFeedActive = 0;
    m_hFeed = nullptr;
    return Recorded(status);
}

// ---- statics ---------------------------------------------------------------

int YFile::FileConvert(char *pszDestination, char *pszSource, int nFormat, int nWidth, int nHeight,
                       int nBitsPerPixel, int nQuality, _LOADFILEOPTION *pLoadOption, _SAVEFILEOPTION *pSaveOption,
                       struct_file_information *pInfo) {
    // The engine takes the source first, this method the destination first, so the two names
    // change places here.
    return Recorded(CallCell(_pY_FileConvert, kFileNotLoaded, pszSource, pszDestination, nFormat, nWidth, nHeight,
                             nBitsPerPixel, nQuality, pLoadOption, pSaveOption, static_cast<void *>(pInfo)));
}

// A fixed table from format number to factor: 27 gives 4, for instance, and a format not listed
// gives 0.
int YFile::GetProperQualityFactor(int nFormat) {
    switch (nFormat) {
    case 3:
    case 25:
        return 3;
    case 11:
        return 2;
    case 22:
    case 27:
        return 4;
    case 24:
    case 29:
        return 6;
    case 28:
        return 5;
    default:
        return 0;
    }
}

int YFile::BrowseDir(char *pszDirectory, char *pszFilter, int nWidth, int nHeight, int nBitsPerPixel,
                     unsigned long ulColorResFlags, UINT bMaintainAspect, UINT bForceSize, unsigned long ulBackground,
                     UINT bLoadStamp, UINT bResample, UINT bStopOnError, UINT bIncludeSubDirectories,
                     UINT bExpandMultipage, long lMaxSizeDisk, long lMaxSizeMem) {
    // The missing function is recorded, but the caller gets 0 rather than the error code.
    if (!_pY_BrowseDir) {
        RecordError(kThumbnailNotLoaded);
        return 0;
    }
    return Recorded(_pY_BrowseDir(pszDirectory, pszFilter, nWidth, nHeight, nBitsPerPixel, ulColorResFlags,
                                  bMaintainAspect, bForceSize, static_cast<COLORREF>(ulBackground), bLoadStamp,
                                  bResample, bStopOnError, bIncludeSubDirectories, bExpandMultipage,
                                  static_cast<LONG>(lMaxSizeDisk), static_cast<LONG>(lMaxSizeMem), &BrowseDirCS,
                                  static_cast<void *>(this)));
}

// ---- callbacks and trampolines ---------------------------------------------

int YFile::LoadFileTileCallBack(struct_file_information *, YBitmapBase *, YBuffer *, UINT, int, int) { return 1; }
// The default row callbacks leave the rows unchanged and answer 1.
int YFile::LoadFileCallBack(struct_file_information *, YBitmapBase *, YBuffer *, UINT, int, int) { return 1; }
int YFile::LoadFileOffsetCallBack(struct_file_information *, YBitmapBase *, YBuffer *, UINT, int, int) { return 1; }
int YFile::FeedLoadCallBack(struct_file_information *, YBitmapBase *, YBuffer *, UINT, int, int) { return 1; }
int YFile::SaveFileOffsetCallBack(YBitmapBase *, YBuffer *, int, int) { return 1; }
int YFile::SaveFileCallBack(YBitmapBase *, YBuffer *, int, int) { return 1; }
int YFile::SaveFileTileCallBack(YBitmapBase *, YBuffer *, int, int) { return 1; }
int YFile::BrowseDirCallBack(YBitmapBase *, char *, struct_file_information *, int, int) { return 1; }

namespace {

using LoadRowsFn = int (YFile::*)(struct_file_information *, YBitmapBase *, YBuffer *, UINT, int, int);
using SaveRowsFn = int (YFile::*)(YBitmapBase *, YBuffer *, int, int);

// Shared body of the four load trampolines, which differ only in the member function they pass.
// The bitmap given on is the bound one, since the one from the engine is still the local of
// LoadInto or the feed bitmap.
int LoadRows(void *pUserData, struct_file_information *pInfo, struct_YORL_Bitmap *pBitmap, void *pRows,
             uint32_t uFlags, int nRow, int nRows, LoadRowsFn callback) {
    auto *self = static_cast<YFile *>(pUserData);
    return DeliverLoadRows(self, self ? self->GetBitmap() : nullptr, pInfo, pBitmap, pRows, uFlags, nRow, nRows,
                           callback);
}

// The engine asks its callback for the rows it writes: they are the
// source's rows, which the callback is shown and may change.
int SaveRows(struct_YORL_Bitmap *pSource, void *pBuffer, uint32_t uRow, uint32_t uRows, void *pUserData,
             SaveRowsFn callback, bool bCopyBack) {
    auto *self = static_cast<YFile *>(pUserData);
    YBitmapBase *bound = self ? self->GetBitmap() : nullptr;
    // Answers 1 without calling the callback when there is no object, no buffer or no live bitmap
    // to show.
    if (!self || !pBuffer || !IsLiveBitmap(bound)) return 1;
    // The row length comes from the bound bitmap and is used for the source rows too, so both must
    // have the same one.
    const unsigned long line = RowBytes(*bound->GetHandle());
    const unsigned long size = line * uRows;
    if (pSource) {
        if (!_pY_GetBitmapRow) return kKernelNotLoaded;
        // Rows go into the buffer one after another. For uRow 16, uRows 4 and 300 bytes a row,
        // rows 16 to 19 land at offsets 0, 300, 600 and 900.
        for (uint32_t i = 0; i < uRows; ++i)
            if (_pY_GetBitmapRow(pSource, static_cast<BYTE *>(pBuffer) + i * line, int(uRow + i), uint32_t(line)) < 0)
                return 0;
    }
    YBuffer rows(pBuffer, size);
    // A constructor has no status to return, so a buffer of the wrong size is how a failed
    // allocation shows.
    if (rows.GetSize() != size) return kBufferNoMemory;
    const int status = (self->*callback)(bound, &rows, int(uRow), int(uRows));
    // The rows go back to the engine only if the callback accepted them with 1.
    if (status == 1 && bCopyBack && size) {
        // The callback may have resized the buffer; the smaller size keeps the copy inside both
        // blocks.
        memcpy(pBuffer, rows.Lock(), std::min(size, rows.GetSize()));
        rows.Unlock();
    }
    return status;
}

} // namespace

int YFile::LoadFileCS(struct_file_information *pInfo, struct_YORL_Bitmap *pBitmap, void *pRows, uint32_t uFlags,
                      int nRow, int nRows, void *pUserData) {
    return LoadRows(pUserData, pInfo, pBitmap, pRows, uFlags, nRow, nRows, &YFile::LoadFileCallBack);
}
int YFile::LoadFileTileCS(struct_file_information *pInfo, struct_YORL_Bitmap *pBitmap, void *pRows, uint32_t uFlags,
                          int nRow, int nRows, void *pUserData) {
    return LoadRows(pUserData, pInfo, pBitmap, pRows, uFlags, nRow, nRows, &YFile::LoadFileTileCallBack);
}
int YFile::LoadFileOffsetCS(struct_file_information *pInfo, struct_YORL_Bitmap *pBitmap, void *pRows,
                            uint32_t uFlags, int nRow, int nRows, void *pUserData) {
    return LoadRows(pUserData, pInfo, pBitmap, pRows, uFlags, nRow, nRows, &YFile::LoadFileOffsetCallBack);
}
int YFile::FeedLoadCS(struct_file_information *pInfo, struct_YORL_Bitmap *pBitmap, void *pRows, uint32_t uFlags,
                      int nRow, int nRows, void *pUserData) {
    return LoadRows(pUserData, pInfo, pBitmap, pRows, uFlags, nRow, nRows, &YFile::FeedLoadCallBack);
}
int YFile::SaveFileCS(struct_YORL_Bitmap *pBitmap, void *pBuffer, uint32_t uRow, uint32_t uRows, void *pUserData) {
    // Passes true, so changes the callback makes to the rows are copied into the engine's buffer.
    return SaveRows(pBitmap, pBuffer, uRow, uRows, pUserData, &YFile::SaveFileCallBack, true);
}
int YFile::SaveFileTileCS(struct_YORL_Bitmap *pBitmap, void *pBuffer, uint32_t uRow, uint32_t uRows,
                          void *pUserData) {
    // Passes false: SaveRows shows the rows to the callback but does not copy them back
    // afterwards.
    return SaveRows(pBitmap, pBuffer, uRow, uRows, pUserData, &YFile::SaveFileTileCallBack, false);
}
int YFile::SaveFileOffsetCS(struct_YORL_Bitmap *pBitmap, void *pBuffer, uint32_t uRow, uint32_t uRows,
                            void *pUserData) {
    return SaveRows(pBitmap, pBuffer, uRow, uRows, pUserData, &YFile::SaveFileOffsetCallBack, false);
}

int YFile::BrowseDirCS(struct_YORL_Bitmap *pThumbnail, char *pszFile, struct_file_information *pInfo, int nStatus,
                       int nPercent, void *pUserData) {
    auto *self = static_cast<YFile *>(pUserData);
    if (!self) return 1;
    // A call without a thumbnail is still passed on, so the callback learns the file, status and
    // progress.
    if (!pThumbnail) return self->BrowseDirCallBack(nullptr, pszFile, pInfo, nStatus, nPercent);
    // the thumbnail stays the library's: the temporary only shows it
    struct_YORL_Bitmap shown = *pThumbnail;
    // The wrapper works on a local copy of the bitmap structure and exists only during the
    // callback, which must not keep a pointer to it.
    YBitmapBase temporary(&shown);
    const int result = self->BrowseDirCallBack(&temporary, pszFile, pInfo, nStatus, nPercent);
    // Detaches the borrowed bitmap before the wrapper is destroyed at the end of the method.
    temporary.SetHandle(nullptr, 0);
    return result;
}
