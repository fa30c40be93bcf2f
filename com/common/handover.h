// The bitmap hand-over block: the owner's side (its block, built each time
// it gives its bitmap out), the receiver's side (opening a value, taking the
// bitmap by copy or by reference) and the canonical owner callback.
#pragma once

#include <yx/yxcom.h>
#include <yx/yxcomraster.h>

#include <cstdint>

namespace yxcom {

// RasterChangeFlags the callback tests.
constexpr uint32_t kChangeList = 128;

// An owner's block: allocated moveable and zero-filled, locked and known to
// the COM layer's hand-over table for the owner's whole life.
class HandOverBlock {
public:
    HandOverBlock();
    ~HandOverBlock();
    HandOverBlock(const HandOverBlock &) = delete;
    HandOverBlock &operator=(const HandOverBlock &) = delete;

    bool Valid() const { return m_block != nullptr; }
    HGLOBAL Handle() const { return m_handle; }
    BITMAPHANDOVER *Block() const { return m_block; }
    // The value that crosses the interface: the block's global handle.
    LONG Value() const;
    // Refills the block; null when it could not be allocated.
    BITMAPHANDOVER *BuildHandOver(struct_YORL_Bitmap *bitmap, BITMAPHANDOVERCALLBACK callback, void *owner,
                                  uint32_t flags);

private:
    HGLOBAL m_handle = nullptr;
    BITMAPHANDOVER *m_block = nullptr;
};

// A value opened on the receiver's side; unlocked when it goes.
class HandOverView {
public:
    HandOverView() = default;
    ~HandOverView();
    HandOverView(const HandOverView &) = delete;
    HandOverView &operator=(const HandOverView &) = delete;

    struct_YORL_Bitmap *Bitmap() const { return m_bitmap; }
    // The block the value came with, null for a bare record.
    BITMAPHANDOVER *Block() const { return m_block; }

private:
    friend int OpenHandOver(LONG value, HandOverView *view);
    HGLOBAL m_handle = nullptr;
    struct_YORL_Bitmap *m_bitmap = nullptr;
    BITMAPHANDOVER *m_block = nullptr;
};

// Opens a value: a block or a bare record that the hand-over table knows
// and whose memory holds what its kind needs. 1, or -2 for anything else
// (forged integers, other global blocks, a block without a bitmap).
int OpenHandOver(LONG value, HandOverView *view);

// The current bitmap of a Raster passed as IDispatch: its Raster interface
// R (iid) queried and its Bitmap value opened; -2 for no Raster or a Raster
// without an image.
template <class R> int OpenRasterBitmap(IDispatch *raster, const IID &iid, HandOverView *view) {
    if (!raster) return -2;
    R *r = nullptr;
    if (FAILED(raster->QueryInterface(iid, reinterpret_cast<void **>(&r))) || !r) return -2;
    LONG v = 0;
    const bool got = SUCCEEDED(r->get_Bitmap(&v)) && v;
    r->Release();
    if (!got || OpenHandOver(v, view) != 1 || !view->Bitmap() || !(view->Bitmap()->uFlags & 1)) return -2;
    return 1;
}

// Takes the opened bitmap into dest: a copy, or the record itself moved
// (the source zeroed), after which a source block with a callback hears
// code 1 with the receiver's block built with flags 0. dest holds no image
// of its own (the caller freed it).
struct HandOverReceiver {
    HandOverBlock *block; // may be null: then the source is told with no block
    BITMAPHANDOVERCALLBACK callback;
    void *owner;
};
int TakeHandOver(const HandOverView &source, struct_YORL_Bitmap *dest, bool byReference,
                 const HandOverReceiver &receiver);

// What the canonical callback asks of its owner. The owner fires its events
// under its own lock; the callback runs inside calls into the owner.
class HandOverOwner {
public:
    // The bitmap was moved out: the owner's handle, now zeroed.
    virtual struct_YORL_Bitmap *OwnBitmap() = 0;
    // Deletes the current list item (storing the handle into its slot first),
    // clamps the index, reloads the current bitmap and fires Change(15).
    virtual void DeleteCurrentItem() = 0;
    // Stores the current handle into its list slot.
    virtual void PutInList() = 0;
    virtual void ReloadFromList() = 0;
    virtual bool ChangeEventsSuppressed() = 0;
    // The two reserved values last given to NotifyChange.
    virtual void LastReserved(LONG *reserved1, LONG *reserved2) = 0;
    virtual void FireChange(LONG flags, LONG reserved1, LONG reserved2) = 0;
    virtual void FireRgnChange() = 0;

protected:
    ~HandOverOwner() = default;
};

// The owner callback (a BITMAPHANDOVERCALLBACK): pOwner is a HandOverOwner.
int HandOverNotify(int nNotify, BITMAPHANDOVER *pBlock, void *pOwner);

} // namespace yxcom
