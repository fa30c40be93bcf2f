// The bitmap hand-over block on both sides, and the owner callback.
#include "handover.h"

#include <yx/yxkernel.h>

#include <cstring>

namespace yxcom {
namespace {

HGLOBAL HandleOf(LONG v) { return reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(static_cast<uint32_t>(v))); }

} // namespace

HandOverBlock::HandOverBlock() {
    m_handle = GlobalAlloc(GHND, sizeof(BITMAPHANDOVER));
    if (!m_handle) return;
    m_block = static_cast<BITMAPHANDOVER *>(GlobalLock(m_handle));
    if (!m_block) {
        GlobalFree(m_handle);
        m_handle = nullptr;
        return;
    }
    YxHandOverRecord(m_handle, YXHANDOVER_BLOCK);
}

HandOverBlock::~HandOverBlock() {
    if (!m_handle) return;
    // forgotten first: a receiver must never find a freed block in the table
    YxHandOverForget(m_handle);
    GlobalUnlock(m_handle);
    GlobalFree(m_handle);
}

LONG HandOverBlock::Value() const {
    return static_cast<LONG>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_handle)));
}

BITMAPHANDOVER *HandOverBlock::BuildHandOver(struct_YORL_Bitmap *bitmap, BITMAPHANDOVERCALLBACK callback, void *owner,
                                             uint32_t flags) {
    if (!m_block) return nullptr;
    m_block->uMagic = BITMAPHANDOVER_MAGIC;
    m_block->uSize = BITMAPHANDOVER_SIZE;
    m_block->pBitmap = bitmap;
    m_block->pfnCallback = callback;
    m_block->pOwner = owner;
    m_block->uFlags = flags;
    return m_block;
}

HandOverView::~HandOverView() {
    if (m_handle) GlobalUnlock(m_handle);
}

int OpenHandOver(LONG value, HandOverView *view) {
    if (!view || view->m_handle) return -13;
    const HGLOBAL h = HandleOf(value);
    const int kind = value ? YxHandOverKind(h) : 0;
    if (!kind) return -2;
    const auto size = GlobalSize(h);
    void *p = GlobalLock(h);
    if (!p) return -2;
    struct_YORL_Bitmap *bitmap = nullptr;
    BITMAPHANDOVER *block = nullptr;
    if (kind == YXHANDOVER_BLOCK) {
        auto *b = static_cast<BITMAPHANDOVER *>(p);
        if (size >= sizeof *b && b->uMagic == BITMAPHANDOVER_MAGIC && b->uSize == BITMAPHANDOVER_SIZE) {
            block = b;
            bitmap = b->pBitmap;
        }
    } else if (size >= sizeof(struct_YORL_Bitmap)) {
        bitmap = static_cast<struct_YORL_Bitmap *>(p);
    }
    if (!bitmap) {
        GlobalUnlock(h);
        return -2;
    }
    view->m_handle = h;
    view->m_bitmap = bitmap;
    view->m_block = block;
    return 1;
}

int TakeHandOver(const HandOverView &source, struct_YORL_Bitmap *dest, bool byReference,
                 const HandOverReceiver &receiver) {
    struct_YORL_Bitmap *src = source.Bitmap();
    if (!src) return -2;
    if (!dest) return -13;
    if (src == dest) return 1;
    if (!byReference) return Y_CopyBitmap(dest, src);
    std::memcpy(dest, src, sizeof *dest);
    std::memset(src, 0, sizeof *src);
    BITMAPHANDOVER *from = source.Block();
    if (from && from->pfnCallback) {
        BITMAPHANDOVER *mine = receiver.block
                                   ? receiver.block->BuildHandOver(dest, receiver.callback, receiver.owner, 0)
                                   : nullptr;
        from->pfnCallback(BITMAPHANDOVER_TAKEN, mine, from->pOwner);
    }
    return 1;
}

int HandOverNotify(int nNotify, BITMAPHANDOVER *pBlock, void *pOwner) {
    auto *owner = static_cast<HandOverOwner *>(pOwner);
    if (!owner) return 0;
    switch (nNotify) {
    case BITMAPHANDOVER_TAKEN: {
        // the list still holds an alias of the moved data at the current
        // index: a placeholder overwrites it, and only that is freed
        if (struct_YORL_Bitmap *own = owner->OwnBitmap())
            Y_CreateBitmap(own, 1, 1, 1, 1, 0, nullptr, BOTTOM_LEFT, nullptr, 0);
        owner->DeleteCurrentItem();
        if (!owner->ChangeEventsSuppressed()) owner->FireChange(271, 0, 0);
        return 1;
    }
    case RASTEREVENT_CHANGED: {
        LONG flags = 7, r1 = 0, r2 = 0;
        if (pBlock) {
            flags = static_cast<LONG>(pBlock->uFlags);
            owner->LastReserved(&r1, &r2);
            if (!(pBlock->uFlags & kChangeList)) owner->PutInList();
        } else {
            owner->PutInList();
        }
        owner->ReloadFromList();
        if (!owner->ChangeEventsSuppressed()) owner->FireChange(flags, r1, r2);
        return 1;
    }
    case RASTEREVENT_RGNCHANGED:
        owner->PutInList();
        owner->ReloadFromList();
        owner->FireRgnChange();
        return 1;
    default: return -16;
    }
}

} // namespace yxcom
