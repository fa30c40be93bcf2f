// YBitmapList: the kernel bitmap list, its global animation information,
// and the bitmap objects that show its items.
#include "bitmap_internal.h"

#include <yx/classlib/bitmaplist.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace yx::classlib;

namespace {

constexpr int kBadIndex = -13;
constexpr int kListExists = -1015;

// A colour value (red in the low byte) of a palette entry.
uint32_t EntryColor(const RGBQUAD &q) { return uint32_t(q.rgbRed) | uint32_t(q.rgbGreen) << 8 | uint32_t(q.rgbBlue) << 16; }

} // namespace

namespace yx::classlib {

HBITMAPLIST BitmapListHandle(YBitmapList *pList) { return pList ? pList->GetHandle() : nullptr; }

YBitmapBase **OwnMembers::List(YBase *pOwner) {
    auto *list = dynamic_cast<YBitmapList *>(pOwner);
    return list ? &list->m_pBitmap : nullptr;
}

} // namespace yx::classlib

// Bitmap objects are friends of the list: the ties are theirs.
struct ListTies {
    // Unties a list view and empties it without freeing the item.
    static void Untie(YBitmapBase *b) {
        b->m_pBitmapList = nullptr;
        b->m_bListLock = 0;
        b->SetHandle(nullptr, 0);
    }
    static bool IsLockedView(YBitmapBase *b) { return b->m_pBitmapList && b->m_bListLock; }
    // Every live bitmap object that shows this record lets go of it.
    static void UntieViewsOf(const struct_YORL_Bitmap &item) {
        std::vector<YBitmapBase *> views;
        {
            std::lock_guard<std::mutex> lock(ErrorListMutex());
            for (int i = 0; i < _BitmapDictionary.GetCount(); ++i) {
                auto *b = BitmapAt(i);
                if (b && b->m_pBitmapList && b->m_bListLock && SameRecord(b->m_Bitmap, item)) views.push_back(b);
            }
        }
        for (YBitmapBase *b : views) Untie(b);
    }
};

void YBitmapList::InitializeClass() {
    m_pBitmap = nullptr;
    m_uCurrentIndex = 0;
    m_hList = nullptr;
    m_nGlobalWidth = m_nGlobalHeight = m_nViewPerspective = 0;
    m_crBackground = 0;
    m_bHasGlobalBackground = m_bHasGlobalPalette = m_bHasGlobalLoop = 0;
    m_nGlobalLoop = 0;
    memset(m_Palette, 0, sizeof m_Palette);
}

YBitmapList::YBitmapList() { InitializeClass(); }

YBitmapList::YBitmapList(YBitmapList *pOther) {
    InitializeClass();
    if (pOther) SetBitmapList(pOther);
}

YBitmapList *YBitmapList::Yorl_CreateYBitmapList() { return new YBitmapList; }

YBitmapList::~YBitmapList() {
    YBitmapList::Destroy();
    delete m_pBitmap;
}

YBitmapBase *YBitmapList::GetBitmap() {
    return Yorl_GetBitmapObject(YORL_BITMAPLIST_BITMAP, this, &YBitmapBase::Yorl_CreateYBitmapBase);
}

int YBitmapList::Create() {
    if (m_hList) return Recorded(kListExists);
    return Recorded(CallCell(_pY_CreateBitmapList, kKernelNotLoaded, &m_hList));
}

int YBitmapList::Destroy() {
    if (!m_hList) return Recorded(1);
    _BitmapDictionary.DisconnectBitmapList(this);
    const int status = CallCell(_pY_DestroyBitmapList, kKernelNotLoaded, m_hList);
    m_hList = nullptr;
    m_uCurrentIndex = 0;
    return Recorded(status);
}

int YBitmapList::IsCreated() { return m_hList ? 1 : 0; }
HBITMAPLIST YBitmapList::GetHandle() { return m_hList; }
HBITMAPLIST *YBitmapList::GetpHandle() { return &m_hList; }

UINT YBitmapList::GetItemsCount() {
    if (!m_hList) return Recorded(kClassNotReady), 0;
    uint32_t count = 0;
    const int status = CallCell(_pY_GetBitmapListCount, kKernelNotLoaded, m_hList, &count);
    RecordError(status);
    return status == 1 ? count : 0;
}

int YBitmapList::ColorResItems(int nBitsPerPixel, unsigned long ulFlags, RGBQUAD *pPalette, HPALETTE hPalette,
                               UINT uColors) {
    if (!m_hList || GetItemsCount() == 0) return Recorded(kClassNotReady);
    _BitmapDictionary.DisconnectBitmapList(this);
    return Recorded(CallCell(_pY_ColorResBitmapList, kKernelNotLoaded, m_hList, nBitsPerPixel, uint32_t(ulFlags),
                             pPalette, hPalette, int(uColors)));
}

int YBitmapList::CopyItems(YBitmapList &source, UINT uFirst, UINT uCount) {
    if (m_hList) return Recorded(kListExists);
    if (!source.m_hList || source.GetItemsCount() == 0) return Recorded(kBadIndex);
    return Recorded(CallCell(_pY_CopyBitmapListItems, kKernelNotLoaded, &m_hList, source.m_hList, uint32_t(uFirst),
                             uint32_t(uCount)));
}

int YBitmapList::DeleteItems(UINT uFirst, UINT uCount) {
    if (!m_hList) return Recorded(kClassNotReady);
    if (uCount > GetItemsCount()) return Recorded(kBadIndex);
    _BitmapDictionary.DisconnectBitmapList(this);
    const int status = CallCell(_pY_DeleteBitmapListItems, kKernelNotLoaded, m_hList, uint32_t(uFirst), uint32_t(uCount));
    if (status == 1) {
        const UINT count = GetItemsCount();
        if (m_uCurrentIndex >= count) m_uCurrentIndex = count - 1;
    }
    return Recorded(status);
}

int YBitmapList::InsertItem(YBitmapBase *pBitmap, UINT uIndex) {
    if (!m_hList) Create();
    if (!m_hList) return Recorded(kClassNotReady);
    if (!IsLiveBitmap(pBitmap)) return Recorded(kNotABitmap);
    if (!pBitmap->IsAllocated()) return Recorded(kNotAllocated);
    if (pBitmap->IsBitmapListLocked()) return Recorded(kListMember);
    struct_YORL_Bitmap *item = pBitmap->GetHandle();
    const int status = CallCell(_pY_InsertBitmapListItem, kKernelNotLoaded, m_hList, uint32_t(uIndex),
                                static_cast<const struct_YORL_Bitmap *>(item));
    if (status != 1) return Recorded(status);
    if (m_nGlobalWidth == 0) {
        m_nGlobalWidth = item->nWidth;
        m_nGlobalHeight = item->nHeight;
        m_nViewPerspective = item->nViewPerspective;
        m_bHasGlobalBackground = m_bHasGlobalLoop = m_bHasGlobalPalette = 0;
        m_crBackground = 0;
        m_nGlobalLoop = 0;
        memset(m_Palette, 0, sizeof m_Palette);
    }
    m_nGlobalWidth = std::max(m_nGlobalWidth, item->nWidth + item->nLeft);
    m_nGlobalHeight = std::max(m_nGlobalHeight, item->nHeight + item->nTop);
    if (!m_bHasGlobalPalette && item->nBitsPerPixel <= 8) {
        // an item of fewer bits has fewer entries; the rest stay black
        if (pBitmap->GetColors(0, 1 << item->nBitsPerPixel, m_Palette) == 1) m_bHasGlobalPalette = 1;
    }
    pBitmap->SetHandle(nullptr, 0);
    return Recorded(1);
}

int YBitmapList::RemoveItem(UINT uIndex, YBitmapBase *pTarget) {
    if (!m_hList) return Recorded(kClassNotReady);
    if (uIndex >= GetItemsCount()) return Recorded(kBadIndex);
    if (!IsLiveBitmap(pTarget)) return Recorded(kNotABitmap);
    struct_YORL_Bitmap local{};
    const int status = CallCell(_pY_RemoveBitmapListItem, kKernelNotLoaded, m_hList, uint32_t(uIndex), &local);
    if (status != 1) return Recorded(status);
    ListTies::UntieViewsOf(local);
    if (ListTies::IsLockedView(pTarget)) ListTies::Untie(pTarget);
    pTarget->SetHandle(&local, 1);
    const UINT count = GetItemsCount();
    if (m_uCurrentIndex >= count) m_uCurrentIndex = count - 1;
    return Recorded(1);
}

int YBitmapList::GetItem(UINT uIndex, YBitmapBase *pTarget, UINT bMakeCurrent) {
    if (!m_hList) return Recorded(kClassNotReady);
    if (!IsLiveBitmap(pTarget)) return Recorded(kNotABitmap);
    if (uIndex >= GetItemsCount()) return Recorded(kBadIndex);
    struct_YORL_Bitmap local{};
    const int status = CallCell(_pY_GetBitmapListItem, kKernelNotLoaded, m_hList, uint32_t(uIndex), &local);
    if (status != 1) return Recorded(status);
    if (ListTies::IsLockedView(pTarget)) ListTies::Untie(pTarget);
    pTarget->m_nListIndex = int(uIndex);
    // an image of the target's own is freed; a list item only let go of
    pTarget->SetHandle(&local, 1);
    pTarget->m_pBitmapList = this;
    pTarget->m_bListLock = 1;
    if (bMakeCurrent) m_uCurrentIndex = uIndex;
    return Recorded(1);
}

int YBitmapList::SetItem(UINT uIndex, YBitmapBase *pBitmap, UINT bMakeCurrent, UINT *puUsedIndex) {
    if (!m_hList) return Recorded(kClassNotReady);
    if (!IsLiveBitmap(pBitmap)) return Recorded(kNotABitmap);
    if (ListTies::IsLockedView(pBitmap)) {
        if (pBitmap->m_pBitmapList != this) return Recorded(kBadIndex);
        uIndex = UINT(pBitmap->m_nListIndex);
    }
    if (uIndex >= GetItemsCount()) return Recorded(kBadIndex);
    pBitmap->m_bListLock = 0;
    pBitmap->m_pBitmapList = nullptr;
    struct_YORL_Bitmap copy = *pBitmap->GetHandle();
    pBitmap->SetHandle(nullptr, 0);
    if (bMakeCurrent) m_uCurrentIndex = uIndex;
    if (puUsedIndex) *puUsedIndex = uIndex;
    // the item's old image, when it is another one, is no one's after this
    struct_YORL_Bitmap old{};
    const bool replaced = CallCell(_pY_GetBitmapListItem, kKernelNotLoaded, m_hList, uint32_t(uIndex), &old) == 1 &&
                          old.pData != copy.pData && (old.uFlags & BITMAP_ALLOCATED);
    const int status = CallCell(_pY_SetBitmapListItem, kKernelNotLoaded, m_hList, uint32_t(uIndex),
                                static_cast<const struct_YORL_Bitmap *>(&copy));
    if (status == 1 && replaced) {
        ListTies::UntieViewsOf(old);
        if (_pY_FreeBitmap) _pY_FreeBitmap(&old);
    }
    return Recorded(status);
}

int YBitmapList::Walk(YBitmapBase *pTarget, UINT uIndex) {
    m_uCurrentIndex = uIndex;
    YBitmapBase temp;
    const int status = GetItem(uIndex, &temp, 0);
    if (status == 1) {
        if (IsLiveBitmap(pTarget)) pTarget->Copy(temp);
        SetItem(uIndex, &temp, 0, nullptr);
    }
    return Recorded(status);
}

int YBitmapList::GetFirstItem(YBitmapBase *pTarget) {
    if (!m_hList || GetItemsCount() == 0) return Recorded(kClassNotReady);
    return Walk(pTarget, 0);
}

int YBitmapList::GetLastItem(YBitmapBase *pTarget) {
    const UINT count = m_hList ? GetItemsCount() : 0;
    if (count == 0) return Recorded(kClassNotReady);
    return Walk(pTarget, count - 1);
}

int YBitmapList::GetPreviousItem(YBitmapBase *pTarget) {
    const UINT count = m_hList ? GetItemsCount() : 0;
    if (count == 0) return Recorded(kClassNotReady);
    if (m_uCurrentIndex == 0 || m_uCurrentIndex >= count) return Recorded(kBadIndex);
    return Walk(pTarget, m_uCurrentIndex - 1);
}

int YBitmapList::GetNextItem(YBitmapBase *pTarget) {
    const UINT count = m_hList ? GetItemsCount() : 0;
    if (count == 0) return Recorded(kClassNotReady);
    if (m_uCurrentIndex + 1 >= count) return Recorded(kBadIndex);
    return Walk(pTarget, m_uCurrentIndex + 1);
}

UINT YBitmapList::GetCurrentIndex() { return m_uCurrentIndex; }

int YBitmapList::SetCurrentIndex(UINT uIndex) {
    if (!m_hList) return Recorded(kClassNotReady);
    if (uIndex >= GetItemsCount()) return Recorded(kBadIndex);
    m_uCurrentIndex = uIndex;
    return Recorded(1);
}

YBitmapBase &YBitmapList::operator[](UINT uIndex) {
    YBitmapBase *companion = GetBitmap();
    const UINT count = m_hList ? GetItemsCount() : 0;
    if (count == 0) {
        RecordError(kBadIndex);
        return *companion;
    }
    RecordError(GetItem(std::min(uIndex, count - 1), companion, 0));
    companion->m_bListLock = 0;
    return *companion;
}

YBitmapList &YBitmapList::operator=(YBitmapList &source) {
    if (&source == this) return *this;
    const UINT count = source.m_hList ? source.GetItemsCount() : 0;
    if (count == 0) {
        RecordError(kBadIndex);
        return *this;
    }
    Destroy();
    CopyItems(source, 0, count);
    return *this;
}

int YBitmapList::Save(char *pszFile, int nFormat, int nBitsPerPixel, int nQuality, _SAVEFILEOPTION *pOption) {
    if (!m_hList) return Recorded(kClassNotReady);
    if (!pszFile) return Recorded(kBadIndex);
    return Recorded(CallCell(_pY_SaveBitmapList, kFileNotLoaded, static_cast<const char *>(pszFile), m_hList, nFormat,
                             nBitsPerPixel, nQuality, pOption));
}

void YBitmapList::PaletteFromItems() {
    memset(m_Palette, 0, sizeof m_Palette);
    m_bHasGlobalPalette = 0;
    if (!m_hList) return;
    const UINT count = GetItemsCount();
    for (UINT i = 0; i < count; ++i) {
        struct_YORL_Bitmap item{};
        if (CallCell(_pY_GetBitmapListItem, kKernelNotLoaded, m_hList, uint32_t(i), &item) != 1) continue;
        if (item.nBitsPerPixel > 8) continue;
        if (CallCell(_pY_GetBitmapColors, kKernelNotLoaded, static_cast<const struct_YORL_Bitmap *>(&item), 0,
                     1 << item.nBitsPerPixel, m_Palette) == 1)
            m_bHasGlobalPalette = 1;
        return;
    }
}

int YBitmapList::Load(char *pszFile, int nBitsPerPixel, int nOrder, _LOADFILEOPTION *pOption,
                      struct_file_information *pInfo) {
    if (!pszFile) return Recorded(kBadIndex);
    HBITMAPLIST loaded = nullptr;
    const int status = CallCell(_pY_LoadBitmapList, kFileNotLoaded, static_cast<const char *>(pszFile), &loaded,
                                nBitsPerPixel, nOrder, pOption, pInfo);
    if (status != 1) return Recorded(status);
    struct_file_information info{};
    CallCell(_pY_FileInfo, kFileNotLoaded, static_cast<const char *>(pszFile), &info, 1u, pOption);
    Destroy();
    m_hList = loaded;
    m_nGlobalWidth = info.AnimationWidth;
    m_nGlobalHeight = info.AnimationHeight;
    m_nViewPerspective = info.ViewPerspective;
    if (info.Flags & 0x10) {
        memcpy(m_Palette, info.Palette, sizeof m_Palette);
        m_bHasGlobalPalette = 1;
    } else {
        PaletteFromItems();
    }
    m_bHasGlobalLoop = (info.Flags & 0x20) ? 1 : 0;
    m_nGlobalLoop = m_bHasGlobalLoop ? info.AnimationValue : 0;
    if (info.Flags & 0x08) {
        uint32_t bg = info.BackgroundColor;
        if ((bg >> 24) == 1) bg = EntryColor(m_Palette[bg & 0xFF]);
        m_crBackground = bg;
        m_bHasGlobalBackground = 1;
    } else {
        m_crBackground = 0;
        m_bHasGlobalBackground = 0;
    }
    return Recorded(1);
}

int YBitmapList::SetHandle(void *hList, tagBLISTINFO *pInfo, UINT bFreeCurrent) {
    _BitmapDictionary.DisconnectBitmapList(this);
    if (bFreeCurrent == 1) Destroy();
    m_hList = static_cast<HBITMAPLIST>(hList);
    if (pInfo) {
        TakeInfo(*pInfo);
    } else {
        m_uCurrentIndex = 0;
        m_nGlobalWidth = m_nGlobalHeight = m_nViewPerspective = 0;
        m_crBackground = 0;
        m_bHasGlobalBackground = m_bHasGlobalLoop = 0;
        m_nGlobalLoop = 0;
        PaletteFromItems();
    }
    return Recorded(1);
}

int YBitmapList::SetBitmapList(YBitmapList *pOther) {
    if (!pOther) return Recorded(kBadIndex);
    if (pOther == this) return 0;
    if (m_hList) Destroy();
    m_hList = pOther->m_hList;
    TakeInfo(pOther->Info());
    {
        std::lock_guard<std::mutex> lock(ErrorListMutex());
        for (int i = 0; i < _BitmapDictionary.GetCount(); ++i) {
            auto *b = BitmapAt(i);
            if (b && b->m_pBitmapList == pOther) b->m_pBitmapList = this;
        }
    }
    pOther->m_hList = nullptr;
    return 0;
}

tagBLISTINFO YBitmapList::Info() {
    tagBLISTINFO info{};
    info.nGlobalWidth = m_nGlobalWidth;
    info.nGlobalHeight = m_nGlobalHeight;
    info.nViewPerspective = m_nViewPerspective;
    info.uCurrentIndex = m_uCurrentIndex;
    info.bHasGlobalBackground = m_bHasGlobalBackground;
    info.crBackground = m_crBackground;
    info.bHasGlobalLoop = m_bHasGlobalLoop;
    info.nGlobalLoop = m_nGlobalLoop;
    info.bHasGlobalPalette = m_bHasGlobalPalette;
    memcpy(info.Palette, m_Palette, sizeof info.Palette);
    return info;
}

void YBitmapList::TakeInfo(const tagBLISTINFO &info) {
    m_nGlobalWidth = info.nGlobalWidth;
    m_nGlobalHeight = info.nGlobalHeight;
    m_nViewPerspective = info.nViewPerspective;
    m_uCurrentIndex = info.uCurrentIndex;
    m_bHasGlobalBackground = info.bHasGlobalBackground;
    m_crBackground = info.crBackground;
    m_bHasGlobalLoop = info.bHasGlobalLoop;
    m_nGlobalLoop = info.nGlobalLoop;
    m_bHasGlobalPalette = info.bHasGlobalPalette;
    memcpy(m_Palette, info.Palette, sizeof m_Palette);
}

int YBitmapList::GetGlobalWidth() { return m_nGlobalWidth; }
int YBitmapList::GetGlobalHeight() { return m_nGlobalHeight; }
int YBitmapList::GetViewPerspective() { return m_nViewPerspective; }
RGBQUAD *YBitmapList::GetPalette() { return m_Palette; }
UINT YBitmapList::HasGlobalBackground() { return m_bHasGlobalBackground; }
unsigned long YBitmapList::GetBackgroundColor() { return m_crBackground; }
UINT YBitmapList::HasGlobalPalette() { return m_bHasGlobalPalette; }
UINT YBitmapList::HasGlobalLoop() { return m_bHasGlobalLoop; }
int YBitmapList::GetGlobalLoop() { return m_nGlobalLoop; }
