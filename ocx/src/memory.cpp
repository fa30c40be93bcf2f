// Image files in memory: global blocks, byte arrays of scripts, loads fed
// piece by piece, and the bound-image blob with its closing marker.
#include "ocx.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace yxocx {
// ---- shared pieces -----------------------------------------------------------------------------
struct_file_information *CYorlCtrl::PreferredFormat() {
    if (io.preferredFormat == -1) return nullptr;
    std::memset(&io.preferredWork, 0, sizeof io.preferredWork);
    io.preferredWork.Format = io.preferredFormat;
    io.preferredWork.Flags = FILEINFO_FORMAT_PRESET;
    return &io.preferredWork;
}

void CYorlCtrl::StopRunningFeeds() {
    // the engine's worker holds the handle until it is stopped
    if (io.feed) {
        HFEEDLOAD h = io.feed;
        io.feed = nullptr;
        io.feedState = 0;
        FinishLoad(Y_StopFeedLoad(h));
    }
    if (io.pathHandle) {
        HFEEDLOAD h = io.pathHandle;
        io.pathHandle = nullptr;
        io.pathFeed = false;
        FinishLoad(Y_StopFeedLoad(h));
    }
}

void CYorlCtrl::IoShutdown() {
    BindingShutdown();
    m_bitmapPath.Stop();
    if (io.feed) Y_StopFeedLoad(io.feed);
    if (io.pathHandle) Y_StopFeedLoad(io.pathHandle);
    io.feed = io.pathHandle = nullptr;
    io.feedState = 0;
    io.pathFeed = false;
    if (m_loadTarget && (m_loadTarget->uFlags & 1)) Y_FreeBitmap(m_loadTarget);
    EndInfo();
    if (io.dropRegistered && Window()) RevokeDragDrop(Window());
    io.dropRegistered = false;
    DeleteDropTarget(io.drop, io.dropHost);
    io.drop = nullptr;
    io.dropHost = nullptr;
    io.client.Drop(Window());
    if (io.bitmapDC) Y_DeleteYorlDC(io.bitmapDC);
    io.bitmapDC = nullptr;
    io.printJobs.AbortAll();
}

// ---- global blocks ----------------------------------------------------------------------------
HRESULT CYorlCtrl::LoadMemory(OLE_HANDLE hMem, SHORT iBitsPerPixel, LONG lPage, LONG lPages, LONG iSize,
                              SHORT *pResult) {
    int status = LoadGuard();
    HGLOBAL mem = reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(static_cast<uint32_t>(hMem)));
    const void *data = status == 1 && hMem ? GlobalLock(mem) : nullptr;
    if (status == 1 && !data) status = -13;
    if (status == 1) {
        // the size given must not reach past the block
        const auto have = GlobalSize(mem);
        if (iSize < 0 || static_cast<uint64_t>(iSize) > have) status = -7;
    }
    if (status == 1) {
        EmptyBitmap();
        BeginProgress(nullptr, false);
        _LOADFILEOPTION opts{};
        PrepareLoad(&opts, lPage, lPages, true);
        status = Y_LoadMemory(data, m_loadTarget, iBitsPerPixel, 4, LoadFlags(0x13), LoadRowCallback, this,
                              static_cast<uint32_t>(iSize), &opts, PreferredFormat());
        status = FinishLoad(status);
        status = EndProgress(status, false);
        // every page is in the list: the view shows its first
        if (!m_playing) ReplaceListView(false);
    }
    if (data) GlobalUnlock(mem);
    return ReportStatus(status, false, false, pResult);
}

HRESULT CYorlCtrl::SaveMemory(OLE_HANDLE *phMem, SHORT iFormat, SHORT iBitsPerPixel, SHORT iQuality, LONG *piSize,
                              SHORT *pResult) {
    int status = phMem && piSize ? CheckBitmap(false) : -13;
    if (status == 1) {
        _SAVEFILEOPTION opts{};
        PrepareSaveOptions(&opts, st.SavePage, 0, false, 0);
        HGLOBAL mem = nullptr;
        uint32_t size = 0;
        status = Y_SaveBitmapMemory(&mem, m_bitmap, iFormat, iBitsPerPixel, iQuality, &size, &opts);
        if (status == 1 && (size > static_cast<uint32_t>(LONG_MAX) || !mem)) status = -1;
        if (status == 1) {
            *phMem = static_cast<OLE_HANDLE>(reinterpret_cast<uintptr_t>(mem));
            *piSize = static_cast<LONG>(size);
        } else if (mem) {
            GlobalFree(mem);
        }
    }
    return ReportStatus(status, false, false, pResult);
}

HRESULT CYorlCtrl::GetMemoryInfo(OLE_HANDLE hMem, LONG lPage, LONG iSize, SHORT *pResult) {
    HGLOBAL mem = reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(static_cast<uint32_t>(hMem)));
    const void *data = hMem ? GlobalLock(mem) : nullptr;
    if (!data) return ReportStatus(-13, false, false, pResult);
    int status = 1;
    if (iSize < 0 || static_cast<uint64_t>(iSize) > GlobalSize(mem)) status = -7;
    if (status == 1) {
        _LOADFILEOPTION opts{};
        PrepareInfo(&opts, lPage, true);
        if (io.preferredFormat != -1) {
            io.info.Format = io.preferredFormat;
            io.info.Flags |= FILEINFO_FORMAT_PRESET;
        }
        status = Y_FileInfoMemory(data, &io.info, static_cast<uint32_t>(iSize), FILEINFO_TOTALPAGES, &opts);
        EndInfo();
        if (status != 1) std::memset(&io.info, 0, sizeof io.info);
    }
    GlobalUnlock(mem);
    return ReportStatus(status, false, false, pResult);
}

// ---- byte arrays ---------------------------------------------------------------------------------
HRESULT CYorlCtrl::LoadArray(VARIANT vMem, SHORT iBitsPerPixel, LONG lPage, LONG lPages, LONG lSize, SHORT *pResult) {
    LONG count = lSize;
    HGLOBAL mem = nullptr;
    const int status = VariantToGlobal(vMem, &count, &mem);
    if (status != 1) return ReportStatus(status, false, false, pResult);
    const HRESULT hr = LoadMemory(static_cast<OLE_HANDLE>(reinterpret_cast<uintptr_t>(mem)), iBitsPerPixel, lPage,
                                  lPages, count, pResult);
    GlobalFree(mem);
    return hr;
}

HRESULT CYorlCtrl::SaveArray(SHORT iFormat, SHORT iBitsPerPixel, SHORT iQuality, VARIANT *pResult) {
    if (!pResult) return E_POINTER;
    VariantInit(pResult);
    OLE_HANDLE h = 0;
    LONG size = 0;
    SHORT code = 0;
    HRESULT hr = SaveMemory(&h, iFormat, iBitsPerPixel, iQuality, &size, &code);
    if (FAILED(hr) || code != 0) return hr;
    const int status = GlobalToVariant(pResult, reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(h)), size);
    return ReportStatus(status, false, false, &code);
}

HRESULT CYorlCtrl::ArraySize(VARIANT vMem, LONG *pResult) {
    if (!pResult) return E_POINTER;
    VariantBytes b = ReadVariantBytes(vMem);
    *pResult = b.data ? b.count : 0;
    ReleaseVariantBytes(b);
    return S_OK;
}

// ---- feeds -------------------------------------------------------------------------------------
HRESULT CYorlCtrl::StartFeedLoad(SHORT iBitsPerPixel, LONG lPage, LONG lPages, SHORT *pResult) {
    int status = LoadGuard();
    if (status == 1) {
        StopRunningFeeds();
        EmptyBitmap();
        AfterNewBitmap(false);
        BeginProgress(nullptr, false);
        _LOADFILEOPTION opts{};
        PrepareLoad(&opts, lPage, lPages, true);
        io.feedState = 1;
        status = Y_StartFeedLoad(m_loadTarget, iBitsPerPixel, 4, LoadFlags(0x13), LoadRowCallback, this, &io.feed,
                                 &opts, nullptr);
        if (status != 1) {
            FinishLoad(status);
            io.feed = nullptr;
            io.feedState = 0;
            EndProgress(status, false);
            if (!m_playing) ReplaceListView(false);
        }
    }
    return ReportStatus(status, false, false, pResult);
}

HRESULT CYorlCtrl::FeedLoad(VARIANT vBuffer, LONG iSize, SHORT *pResult) {
    if (!io.feed) return ReportStatus(-7, false, false, pResult);
    VariantBytes b = ReadVariantBytes(vBuffer);
    if (!b.data || b.count <= 0) {
        ReleaseVariantBytes(b);
        return ReportStatus(-13, false, false, pResult);
    }
    uint32_t length = static_cast<uint32_t>(std::min<LONG>(b.count, std::max<LONG>(iSize, 0)));
    const BYTE *p = b.data;
    int status = 1;
    if (io.feedState == 1) {
        // a bound blob given whole: the image starts at the marker's offset
        uint32_t skip = 0;
        status = yxcom::FeedFrontSkip(p, length, &skip);
        p += skip, length -= skip;
    }
    if (status == 1) {
        io.feedState = 2;
        status = Y_FeedLoad(io.feed, p, length);
    }
    ReleaseVariantBytes(b);
    if (status == 1) return ReportStatus(1, false, false, pResult);
    HFEEDLOAD h = io.feed;
    io.feed = nullptr;
    io.feedState = 0;
    const int stop = Y_StopFeedLoad(h);
    status = FinishLoad(status != 1 ? status : stop);
    status = EndProgress(status, false);
    if (!m_playing) ReplaceListView(false);
    return ReportStatus(status, false, false, pResult);
}

HRESULT CYorlCtrl::StopFeedLoad(SHORT *pResult) {
    if (!io.feed) {
        if (pResult) *pResult = 0;
        return S_OK;
    }
    HFEEDLOAD h = io.feed;
    io.feed = nullptr;
    io.feedState = 0;
    int status = Y_StopFeedLoad(h);
    status = FinishLoad(status);
    status = EndProgress(status, false);
    if (!m_playing) ReplaceListView(false);
    return ReportStatus(status, false, false, pResult);
}

// ---- the bound-image blob --------------------------------------------------------------------
int CYorlCtrl::BoundBlobReader(const BYTE *blob, uint64_t size, SHORT bits, ANNHANDLE *annotations) {
    if (annotations) *annotations = nullptr;
    const auto image = [&](const BYTE *p, uint32_t length) {
        _LOADFILEOPTION opts{};
        PrepareLoad(&opts, 1, -1, true);
        return FinishLoad(Y_LoadMemory(p, m_loadTarget, bits, 4, 0x53, LoadRowCallback, this, length, &opts,
                                       PreferredFormat()));
    };
    // annotations that do not load leave the image loaded
    const auto notes = [&](const BYTE *p, uint32_t length) {
        if (annotations && EngineLoaded())
            if (auto load = Ann<int (*)(const void *, uint32_t, ANNHANDLE *, void *)>("Y_AnnLoadMemory"))
                if (load(p, length, annotations, nullptr) != 1) *annotations = nullptr;
        return 1;
    };
    return yxcom::ReadBoundBlob(blob, size, image, notes);
}

int CYorlCtrl::BoundBlobWriter(int format, int bits, int quality, HGLOBAL *blob, uint32_t *size) {
    *blob = nullptr;
    *size = 0;
    _SAVEFILEOPTION opts{};
    PrepareSaveOptions(&opts, st.SavePage, 0, false, 0);
    HGLOBAL image = nullptr;
    uint32_t imageSize = 0;
    int status = Y_SaveBitmapMemory(&image, m_bitmap, format, bits, quality, &imageSize, &opts);
    if (status != 1) return status;
    auto save = Ann<int (*)(ANNHANDLE, int, int, HGLOBAL *, uint32_t *)>("Y_AnnSaveMemory");
    auto first = Ann<int (*)(ANNHANDLE, ANNHANDLE *)>("Y_AnnGetItem");
    ANNHANDLE item = nullptr;
    // a container that holds no object is no annotation: the image goes alone
    if (m_annContainer && first) first(m_annContainer, &item);
    if (!EngineLoaded() || !m_annContainer || !save || !item) {
        *blob = image;
        *size = imageSize;
        return 1;
    }
    HGLOBAL ann = nullptr;
    uint32_t annSize = 0;
    status = save(m_annContainer, 4, FALSE, &ann, &annSize);
    if (status != 1) {
        GlobalFree(image);
        return status;
    }
    return yxcom::WriteBoundBlob(image, imageSize, ann, annSize, blob, size);
}

} // namespace yxocx
