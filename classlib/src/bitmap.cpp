// YBitmapBase: lifetime, the record and its hand-over, the change
// notification and the handle-level operations.
#include "bitmap_internal.h"

#include <yx/classlib/painteffect.h>

#include <algorithm>
#include <cstring>
#include <utility>

using namespace yx::classlib;

YBase *(*YBitmapBase::m_pfnCreate[16])() = {};

void YBitmapBase::InitializeClass() {
    m_pFile = m_pIsis = m_pTwain = m_pPrint = m_pPaint = m_pDialog = nullptr;
    m_pRegion = m_pMemoryFile = m_pPaintEffect = m_pScreenCapture = m_pBarCode = nullptr;
    m_bAccessed = 0;
    m_bDithering = 0;
    m_bLocalSettings = 1;
    m_uLocalDefaultDithering = 0;
    m_uLocalDisplayModeMask = 0xFFFFFFFFu;
    m_uLocalDisplayMode = _pY_GetDisplayMode ? _pY_GetDisplayMode() : 0;
    m_uSavedDefaultDithering = 0;
    m_uRestoreMask = 0xFFFFFFFFu;
    m_uSavedDisplayMode = 0;
    m_bChangeNotification = 0;
    m_bAlwaysEndNotification = 0;
    m_bRedirectStatusCallBack = 0;
    m_nRotateAngle = 0;
    m_uRotateFlags = 0;
    m_RotateCentre = ANNPOINT{0, 0};
    m_bSharedHandle = 0;
    m_pBitmapList = nullptr;
    m_nListIndex = 0;
    m_bListLock = 0;
    memset(m_szFileName, 0, sizeof m_szFileName);
    m_bFileName = 1;
    memset(&m_Bitmap, 0, sizeof m_Bitmap);
    m_pBitmap = &m_Bitmap;
    m_hPaintPalette = nullptr;
    m_rcSrc = m_rcClipSrc = m_rcDst = m_rcClipDst = RECT{0, 0, 0, 0};
    std::lock_guard<std::mutex> lock(ErrorListMutex());
    _BitmapDictionary.AddItem(this);
}

YBitmapBase::YBitmapBase() { InitializeClass(); }

YBitmapBase::YBitmapBase(struct_YORL_Bitmap *pBitmap) {
    InitializeClass();
    YBitmapBase::SetHandle(pBitmap, 1);
}

YBitmapBase::YBitmapBase(UINT uWidth, UINT uHeight, UINT uBitsPerPixel, UINT uOrder, RGBQUAD *pPalette,
                         UINT uViewPerspective, UINT uFillColor, UINT uMemory, BYTE *pData, UINT uSize) {
    InitializeClass();
    const int status = CallCell(_pY_CreateBitmap, kKernelNotLoaded, &m_Bitmap, int(uMemory), int(uWidth),
                                int(uHeight), int(uBitsPerPixel), int(uOrder), pPalette, int(uViewPerspective),
                                static_cast<void *>(pData), uSize);
    RecordError(status);
    if (m_Bitmap.uFlags & BITMAP_ALLOCATED)
        RecordError(CallCell(_pY_FillBitmap, kKernelNotLoaded, &m_Bitmap, uint32_t(uFillColor)));
}

YBitmapBase::YBitmapBase(BITMAPINFO *pInfo, BYTE *pBits) {
    InitializeClass();
    YBitmapBase::ConvertFromDIB(pInfo, pBits);
}

YBitmapBase::YBitmapBase(HDC hDC, HBITMAP hBitmap, HPALETTE hPalette) {
    InitializeClass();
    YBitmapBase::ConvertFromDDB(hDC, hBitmap, hPalette);
}

YBitmapBase::~YBitmapBase() {
    YBitmapBase::Free();
    DeletePaintPalette();
    for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15}) {
        YBase **member = CompanionMember(tagYWRAPPEROBJECTTYPE(kind));
        DeleteCompanion(tagYWRAPPEROBJECTTYPE(kind), *member);
        *member = nullptr;
    }
    std::lock_guard<std::mutex> lock(ErrorListMutex());
    _BitmapDictionary.RemoveItem(this);
}

YBitmapBase *YBitmapBase::Yorl_CreateYBitmapBase() { return new YBitmapBase; }

YBitmapBase &YBitmapBase::operator=(YBitmapBase &source) {
    Copy(source);
    return *this;
}

// ---- the object manager -------------------------------------------------

YBase **YBitmapBase::CompanionMember(tagYWRAPPEROBJECTTYPE nType) {
    switch (nType) {
    case YORL_FILE_OBJECT: return &m_pFile;
    case YORL_ISIS_OBJECT: return &m_pIsis;
    case YORL_TWAIN_OBJECT: return &m_pTwain;
    case YORL_PRINT_OBJECT: return &m_pPrint;
    case YORL_PAINT_OBJECT: return &m_pPaint;
    case YORL_DIALOG_OBJECT: return &m_pDialog;
    case YORL_REGION_OBJECT: return &m_pRegion;
    case YORL_MEMORYFILE_OBJECT: return &m_pMemoryFile;
    case YORL_PAINTEFFECT_OBJECT: return &m_pPaintEffect;
    case YORL_SCREENCAPTURE_OBJECT: return &m_pScreenCapture;
    case YORL_BARCODE_OBJECT: return &m_pBarCode;
    default: return nullptr;
    }
}

YBase *YBitmapBase::Yorl_ObjectManager(tagYWRAPPEROBJECTTYPE nType, YBase *pOwner, YBase *(**ppfnCreate)()) {
    // The factories of the companion kinds, filled once.
    static const bool filled = [] {
        std::fill(std::begin(m_pfnCreate), std::end(m_pfnCreate), nullptr);
        m_pfnCreate[YORL_FILE_OBJECT] = [] { return static_cast<YBase *>(YFile::Yorl_CreateYFile()); };
        m_pfnCreate[YORL_MEMORYFILE_OBJECT] = [] { return static_cast<YBase *>(YMemoryFile::Yorl_CreateYMemoryFile()); };
        m_pfnCreate[YORL_PAINT_OBJECT] = [] { return static_cast<YBase *>(YPaint::Yorl_CreateYPaint()); };
        m_pfnCreate[YORL_DIALOG_OBJECT] = [] { return static_cast<YBase *>(YDialog::Yorl_CreateYDialog()); };
        m_pfnCreate[YORL_PAINTEFFECT_OBJECT] = [] { return static_cast<YBase *>(YPaintEffect::Yorl_CreateYPaintEffect()); };
        m_pfnCreate[YORL_REGION_OBJECT] = [] { return static_cast<YBase *>(YBitmapRgn::Yorl_CreateYBitmapRgn()); };
        m_pfnCreate[YORL_ISIS_OBJECT] = [] { return static_cast<YBase *>(YIsis::Yorl_CreateYIsis()); };
        m_pfnCreate[YORL_TWAIN_OBJECT] = [] { return static_cast<YBase *>(YTwain::Yorl_CreateYTwain()); };
        m_pfnCreate[YORL_PRINT_OBJECT] = [] { return static_cast<YBase *>(YPrint::Yorl_CreateYPrint()); };
        m_pfnCreate[YORL_BARCODE_OBJECT] = [] { return static_cast<YBase *>(YBarCode::Yorl_CreateYBarCode()); };
        m_pfnCreate[YORL_SCREENCAPTURE_OBJECT] = [] {
            return static_cast<YBase *>(YScreenCapture::Yorl_CreateYScreenCapture());
        };
        return true;
    }();
    (void)filled;
    if (nType < 16 && m_pfnCreate[nType]) {
        if (ppfnCreate) *ppfnCreate = m_pfnCreate[nType];
        return Yorl_GetObject(nType, pOwner, m_pfnCreate[nType]);
    }
    return YBase::Yorl_ObjectManager(nType, pOwner, ppfnCreate ? ppfnCreate : nType < 16 ? &m_pfnCreate[nType] : nullptr);
}

YBase *YBitmapBase::Dialog() { return Yorl_ObjectManager(YORL_DIALOG_OBJECT, this, nullptr); }
YBase *YBitmapBase::Region() { return Yorl_ObjectManager(YORL_REGION_OBJECT, this, nullptr); }
YBase *YBitmapBase::Paint() { return Yorl_ObjectManager(YORL_PAINT_OBJECT, this, nullptr); }
YBase *YBitmapBase::PaintEffect() { return Yorl_ObjectManager(YORL_PAINTEFFECT_OBJECT, this, nullptr); }
YBase *YBitmapBase::Twain() { return Yorl_ObjectManager(YORL_TWAIN_OBJECT, this, nullptr); }
YBase *YBitmapBase::Isis() { return Yorl_ObjectManager(YORL_ISIS_OBJECT, this, nullptr); }
YBase *YBitmapBase::MemoryFile() { return Yorl_ObjectManager(YORL_MEMORYFILE_OBJECT, this, nullptr); }
YBase *YBitmapBase::File() { return Yorl_ObjectManager(YORL_FILE_OBJECT, this, nullptr); }
YBase *YBitmapBase::Print() { return Yorl_ObjectManager(YORL_PRINT_OBJECT, this, nullptr); }
YBase *YBitmapBase::ScreenCapture() { return Yorl_ObjectManager(YORL_SCREENCAPTURE_OBJECT, this, nullptr); }
YBase *YBitmapBase::VectorDialog() { return Yorl_ObjectManager(YORL_VECTORDIALOG_OBJECT, this, nullptr); }
YBase *YBitmapBase::VectorFile() { return Yorl_ObjectManager(YORL_VECTORFILE_OBJECT, this, nullptr); }
YBase *YBitmapBase::VectorMemoryFile() { return Yorl_ObjectManager(YORL_VECTORMEMORYFILE_OBJECT, this, nullptr); }
YBase *YBitmapBase::VectorLayer() { return Yorl_ObjectManager(YORL_VECTORLAYER_OBJECT, this, nullptr); }
YBase *YBitmapBase::VectorObject() { return Yorl_ObjectManager(YORL_VECTOROBJECT_OBJECT, this, nullptr); }
YBase *YBitmapBase::BarCode() { return Yorl_ObjectManager(YORL_BARCODE_OBJECT, this, nullptr); }

// ---- callbacks ----------------------------------------------------------

int YBitmapBase::ColorResBitmapCallBack(struct_YORL_Bitmap *, BYTE *, int) { return 1; }

int YBitmapBase::ColorResBitmapCS(struct_YORL_Bitmap *pBitmap, BYTE *pRows, int nLines, void *pUserData) {
    if (!IsLiveBitmap(pUserData)) return -1059;
    auto *self = static_cast<YBitmapBase *>(pUserData);
    if (self->IsCallBackEnabled() != 1) return 1;
    return self->ColorResBitmapCallBack(pBitmap, pRows, nLines);
}

// ---- change notification ------------------------------------------------

int YBitmapBase::StartChanging(UINT, UINT) { return 1; }
void YBitmapBase::EndChanging(UINT, UINT, int) {}

UINT YBitmapBase::EnableChangeNotification(UINT uEnable) { return std::exchange(m_bChangeNotification, uEnable); }
UINT YBitmapBase::IsChangeNotificationEnabled() {
    RecordError(1);
    return m_bChangeNotification;
}
UINT YBitmapBase::EnableAlwaysEndNotification(UINT uEnable) {
    return std::exchange(m_bAlwaysEndNotification, uEnable);
}
UINT YBitmapBase::IsAlwaysEndNotification() {
    RecordError(1);
    return m_bAlwaysEndNotification;
}
UINT YBitmapBase::EnableRedirectStatusCallBack(UINT uEnable) {
    return std::exchange(m_bRedirectStatusCallBack, uEnable);
}
UINT YBitmapBase::IsRedirectStatusCallBackEnabled() { return m_bRedirectStatusCallBack; }

// ---- the record ---------------------------------------------------------

struct_YORL_Bitmap *YBitmapBase::GetHandle() { return m_pBitmap; }

void YBitmapBase::WriteBackToList() {
    if (!m_pBitmapList) return;
    HBITMAPLIST list = BitmapListHandle(m_pBitmapList);
    if (!list) return;
    if (_pY_SetBitmapListItem) _pY_SetBitmapListItem(list, uint32_t(m_nListIndex), &m_Bitmap);
    if (m_bListLock) return;
    m_pBitmapList = nullptr;
    memset(&m_Bitmap, 0, sizeof m_Bitmap);
}

void YBitmapBase::DeletePaintPalette() {
    if (!m_hPaintPalette) return;
    DeleteObject(reinterpret_cast<HGDIOBJ>(m_hPaintPalette));
    m_hPaintPalette = nullptr;
}

int YBitmapBase::SetHandle(struct_YORL_Bitmap *pBitmap, UINT bFree) {
    if (pBitmap && SameRecord(*pBitmap, m_Bitmap)) return Recorded(1);
    const bool live = IsLiveBitmap(this) != 0;
    if (const int refused = StartNotification(live, 5, YCC_BITMAP); refused != 1) return refused;
    const UINT saved = std::exchange(m_bChangeNotification, 0u);
    if (bFree) {
        Free();
    } else {
        if (m_bDithering) StopDithering();
        if (m_bAccessed) Release();
    }
    // The old image is gone or belongs to someone else now: a shared image
    // is never this object's to free, and the new one is.
    m_bSharedHandle = 0;
    if (pBitmap) {
        m_Bitmap = *pBitmap;
        memset(pBitmap, 0, sizeof *pBitmap);
        if (m_Bitmap.nXResolution < 1) m_Bitmap.nXResolution = 150;
        if (m_Bitmap.nYResolution < 1) m_Bitmap.nYResolution = 150;
        if (IsRectEmpty(&m_rcDst)) SetRect(&m_rcDst, 0, 0, m_Bitmap.nWidth, m_Bitmap.nHeight);
    } else {
        memset(&m_Bitmap, 0, sizeof m_Bitmap);
    }
    m_bAccessed = 0;
    m_bDithering = 0;
    m_bChangeNotification = saved;
    EndNotification(live, 5, YCC_BITMAP, 1);
    WriteBackToList();
    return Recorded(1);
}

int YBitmapBase::Free() {
    if (m_pBitmapList) {
        if (!m_bListLock) {
            m_pBitmapList = nullptr;
            memset(&m_Bitmap, 0, sizeof m_Bitmap);
        }
        return Recorded(kListItem);
    }
    int status = 1;
    if (m_Bitmap.uFlags & BITMAP_ALLOCATED) {
        const bool live = IsLiveBitmap(this) != 0;
        if (const int refused = StartNotification(live, 19, YCC_MEMORY); refused != 1) return refused;
        const UINT saved = std::exchange(m_bChangeNotification, 0u);
        if (m_bDithering) StopDithering();
        if (m_bAccessed) Release();
        if (m_bSharedHandle) {
            // Another object's image: forget it, never free it.
            memset(&m_Bitmap, 0, sizeof m_Bitmap);
            m_bSharedHandle = 0;
        } else if (_pY_FreeBitmap) {
            _pY_FreeBitmap(&m_Bitmap);
        } else {
            status = kKernelNotLoaded;
        }
        DeletePaintPalette();
        m_bChangeNotification = saved;
        EndNotification(live, 19, YCC_MEMORY, status);
    }
    RecordError(status);
    return status;
}

int YBitmapBase::Access() {
    if (!HasImage()) return Recorded(kNotAllocated);
    if (m_bAccessed) return Recorded(1);
    return Operate(22, YCC_ACCESS, 0, [&] {
        if (!_pY_AccessBitmap) return kKernelNotLoaded;
        _pY_AccessBitmap(&m_Bitmap);
        m_bAccessed = 1;
        return 1;
    });
}

int YBitmapBase::Release() {
    if (!HasImage()) return Recorded(kNotAllocated);
    if (!m_bAccessed) return Recorded(1);
    return Operate(23, YCC_ACCESS, 0, [&] {
        if (!_pY_ReleaseBitmap) return kKernelNotLoaded;
        _pY_ReleaseBitmap(&m_Bitmap);
        m_bAccessed = 0;
        return 1;
    });
}

int YBitmapBase::Allocate(int nMemory) {
    return Operate(6, YCC_BITMAP, kClearSwitch | kWriteBack, [&] {
        const bool accessed = m_bAccessed != 0;
        if (accessed) Release();
        const int status = CallCell(_pY_AllocateBitmap, kKernelNotLoaded, &m_Bitmap, nMemory);
        if (accessed) Access();
        return status;
    });
}

int YBitmapBase::ChangeHeight(int nHeight) {
    return Operate(54, YCC_SIZE, kClearSwitch | kWriteBack, [&] {
        const bool accessed = m_bAccessed != 0;
        if (accessed) Release();
        const int status = CallCell(_pY_ChangeBitmapHeight, kKernelNotLoaded, &m_Bitmap, nHeight);
        if (accessed) Access();
        return status;
    });
}

int YBitmapBase::Initialize(int nWidth, int nHeight, int nBitsPerPixel) {
    if (nWidth < 0 || nHeight < 0 || nBitsPerPixel < 0) return Recorded(kInvalidParameters);
    return Operate(13, YCC_BITMAP, kClearSwitch | kWriteBack, [&] {
        if (HasImage()) Free();
        return CallCell(_pY_InitBitmap, kKernelNotLoaded, &m_Bitmap, nWidth, nHeight, nBitsPerPixel);
    });
}

// The copy family: the new image comes into a local record and replaces the
// object's only when the C call succeeded.
int YBitmapBase::CopyFamily(UINT uOperation, UINT uClass, int (*call)(struct_YORL_Bitmap *, void *), void *pArgs) {
    const bool live = IsLiveBitmap(this) != 0;
    if (const int refused = StartNotification(live, uOperation, uClass); refused != 1) return refused;
    const UINT saved = std::exchange(m_bChangeNotification, 0u);
    struct_YORL_Bitmap local{};
    const int status = call(&local, pArgs);
    m_bChangeNotification = saved;
    EndNotification(live, uOperation, uClass, status);
    if (status == 1) {
        m_bChangeNotification = 0;
        SetHandle(&local, 1);
        m_bChangeNotification = saved;
    }
    RecordError(status);
    return status;
}

int YBitmapBase::Copy(YBitmapBase &source) {
    if (!source.HasImage()) return Recorded(kInvalidParameters);
    return CopyFamily(7, YCC_BITMAP, [](struct_YORL_Bitmap *pNew, void *pArgs) {
        return CallCell(_pY_CopyBitmap, kKernelNotLoaded, pNew, static_cast<YBitmapBase *>(pArgs)->GetHandle());
    }, &source);
}

namespace {
struct RectArgs {
    struct_YORL_Bitmap *pSource;
    int nCol, nRow, nWidth, nHeight;
};
} // namespace

int YBitmapBase::CopyRect(YBitmapBase &source, int nCol, int nRow, UINT uWidth, UINT uHeight) {
    if (!source.HasImage() || nCol < 0 || nRow < 0 || uWidth == 0 || uHeight == 0) return Recorded(kInvalidParameters);
    RectArgs args{source.GetHandle(), nCol, nRow, int(uWidth), int(uHeight)};
    return CopyFamily(26, YCC_PIXELS, [](struct_YORL_Bitmap *pNew, void *pArgs) {
        const auto &a = *static_cast<RectArgs *>(pArgs);
        return CallCell(_pY_CopyBitmapRect, kKernelNotLoaded, pNew, a.pSource, a.nCol, a.nRow, a.nWidth, a.nHeight);
    }, &args);
}

int YBitmapBase::CopyRect(YBitmapBase &source, RECT &rect) {
    return CopyRect(source, rect.left, rect.top, UINT(rect.right - rect.left), UINT(rect.bottom - rect.top));
}

namespace {
struct CreateArgs {
    UINT uWidth, uHeight, uBitsPerPixel, uOrder;
    RGBQUAD *pPalette;
    UINT uViewPerspective, uMemory;
    BYTE *pData;
    unsigned long ulSize;
};
} // namespace

int YBitmapBase::Create(UINT uWidth, UINT uHeight, UINT uBitsPerPixel, UINT uOrder, RGBQUAD *pPalette,
                        UINT uViewPerspective, UINT uMemory, BYTE *pData, unsigned long ulSize) {
    if (uWidth == 0 || uHeight == 0) return Recorded(kInvalidParameters);
    CreateArgs args{uWidth, uHeight, uBitsPerPixel, uOrder, pPalette, uViewPerspective, uMemory, pData, ulSize};
    return CopyFamily(10, YCC_BITMAP, [](struct_YORL_Bitmap *pNew, void *pArgs) {
        const auto &a = *static_cast<CreateArgs *>(pArgs);
        return CallCell(_pY_CreateBitmap, kKernelNotLoaded, pNew, int(a.uMemory), int(a.uWidth), int(a.uHeight),
                        int(a.uBitsPerPixel), int(a.uOrder), static_cast<const RGBQUAD *>(a.pPalette),
                        int(a.uViewPerspective), static_cast<void *>(a.pData), uint32_t(a.ulSize));
    }, &args);
}

int YBitmapBase::CreateAlphaBitmap(YBitmapBase &source) {
    if (!source.HasImage()) return Recorded(kInvalidParameters);
    return CopyFamily(12, YCC_BITMAP, [](struct_YORL_Bitmap *pNew, void *pArgs) {
        return CallCell(_pY_GetBitmapAlpha, kKernelNotLoaded, static_cast<YBitmapBase *>(pArgs)->GetHandle(), pNew);
    }, &source);
}

int YBitmapBase::CopyData(YBitmapBase &source) {
    if (!HasImage()) return Recorded(kNotAllocated);
    if (!source.HasImage()) return Recorded(kInvalidParameters);
    return Operate(8, YCC_BITMAP, kWriteBack,
                   [&] { return CallCell(_pY_CopyBitmapData, kKernelNotLoaded, &m_Bitmap, source.GetHandle()); });
}

int YBitmapBase::CopyHandle(YBitmapBase &source) {
    const bool live = IsLiveBitmap(this) != 0;
    if (const int refused = StartNotification(live, 9, YCC_BITMAP); refused != 1) return refused;
    if (HasImage()) return Recorded(kAlreadyAllocated);
    int status = 1;
    if (_pY_CopyBitmapHandle) {
        _pY_CopyBitmapHandle(&m_Bitmap, source.GetHandle());
        m_bSharedHandle = 1;
    } else {
        status = kKernelNotLoaded;
    }
    EndNotification(live, 9, YCC_BITMAP, status);
    WriteBackToList();
    RecordError(status);
    return status;
}

int YBitmapBase::SetDataPointer(BYTE *pData, unsigned long ulSize) {
    return Operate(11, YCC_BITMAP, 0, [&] {
        return CallCell(_pY_SetBitmapDataPointer, kKernelNotLoaded, &m_Bitmap, static_cast<void *>(pData),
                        uint32_t(ulSize));
    });
}

int YBitmapBase::ToggleCompression() {
    return Operate(15, YCC_BITMAP, 0, [&] { return CallCell(_pY_ToggleBitmapCompression, kKernelNotLoaded, &m_Bitmap); });
}

// ---- whole-image operations that report progress --------------------------

int YBitmapBase::Clear() {
    if (!HasImage()) return Recorded(kNotAllocated);
    return Operate(24, YCC_PIXELS, kProgress | kWriteBack,
                   [&] { return CallCell(_pY_ClearBitmap, kKernelNotLoaded, &m_Bitmap); });
}

int YBitmapBase::Fill(unsigned long ulColor) {
    if (!HasImage()) return Recorded(kNotAllocated);
    return Operate(36, YCC_PIXELS, kProgress | kWriteBack,
                   [&] { return CallCell(_pY_FillBitmap, kKernelNotLoaded, &m_Bitmap, uint32_t(ulColor)); });
}

int YBitmapBase::Flip() {
    if (!HasImage()) return Recorded(kNotAllocated);
    return Operate(48, YCC_ORIENTATION, kProgress | kWriteBack,
                   [&] { return CallCell(_pY_FlipBitmap, kKernelNotLoaded, &m_Bitmap); });
}

int YBitmapBase::Reverse() {
    if (!HasImage()) return Recorded(kNotAllocated);
    return Operate(49, YCC_ORIENTATION, kProgress | kWriteBack,
                   [&] { return CallCell(_pY_ReverseBitmap, kKernelNotLoaded, &m_Bitmap); });
}

int YBitmapBase::StartNotification(bool bLive, UINT uOperation, UINT uClass) {
    if (!bLive || !m_bChangeNotification) return 1;
    const int answer = StartChanging(uOperation, uClass);
    if (answer != 1) RecordError(answer);
    return answer;
}

void YBitmapBase::EndNotification(bool bLive, UINT uOperation, UINT uClass, int nStatus) {
    if (bLive && m_bChangeNotification && (nStatus == 1 || m_bAlwaysEndNotification))
        EndChanging(uOperation, uClass, nStatus);
}
