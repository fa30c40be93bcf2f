// The Raster object: a bitmap list of which one item, the current bitmap,
// is offered with its properties, palette, pixels, regions, window-level
// table and animation fields, and exchanged with hand-over blocks,
// pictures, DIBs, DDBs, the clipboard and the screen.
#include "raster.h"

#include "handover.h"
#include "levels.h"
#include "scale.h"
#include "status.h"

#include <yx/yxcomctl.h>
#include <yx/yxdisplay.h>
#include <yx/yximgproc.h>
#include <yx/yxkernel.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace yxraster {
namespace {

using yxcom::Axis;

// Keeps a kernel bitmap list and one record, m_bitmap, that mirrors the slot at m_index. A typical
// member calls CheckBitmapState, which takes in outside changes to a shared list, works on
// m_bitmap, writes the record back with DoPutInList or CommitCurrent and then fires Change unless
// events are held. Members such as Paste and CreateBitmap empty the list first and let
// CommitCurrent add the result. Coordinates pass through m_scale on the way in and out, and Ret
// turns statuses into HRESULTs. While a DC from GetBitmapDC is out, CheckBitmapState refuses.
template <class T> T HandleOf(LONG v) {
    return reinterpret_cast<T>(static_cast<uintptr_t>(static_cast<uint32_t>(v)));
}
// Handles cross the automation interface as 32-bit LONGs. This keeps the low half and HandleOf
// widens it again with zeros, not sign bits: 0x80000010 becomes a negative LONG and comes back as
// 0x80000010. A handle with bits set above the low 32 does not survive the round trip.
template <class T> LONG LongOf(T h) { return static_cast<LONG>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h))); }

// COM's VARIANT_TRUE is -1, but a caller may pass 1, so any nonzero value counts as true. Bool
// yields just the two standard values, which is why the flag setters store Bool(IsTrue(v)).
bool IsTrue(VARIANT_BOOL v) { return (static_cast<uint16_t>(v) & 0xFFFF) != 0; }
VARIANT_BOOL Bool(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }

// Resolves system colour indexes to a plain COLORREF, for example 0x80000005 to the current window
// background. A value that OleTranslateColor refuses becomes 0, black, and the caller gets no
// error.
COLORREF Translate(OLE_COLOR c) {
    COLORREF r = 0;
    if (FAILED(OleTranslateColor(c, nullptr, &r))) r = 0;
    return r;
}

// The four view perspectives in which stored rows are shown as columns; ShownSize swaps width and
// height for them.
bool Rotated(int vp) { return vp == RIGHT_TOP || vp == LEFT_TOP || vp == RIGHT_BOTTOM || vp == LEFT_BOTTOM; }

// The transform handed to the region calls: measured from the top left, scaled 1 to 1, with no
// offset, so coordinates already turned into pixels need no further change.
RGNXFORM Identity() { return RGNXFORM{TOP_LEFT, 1, 1, 1, 1, 0, 0}; }

// A clipboard emptied without an owning window takes no data, so the
// clipboard members lend it a hidden window of their own for the call.
class ClipboardWindow {
public:
    // STATIC is a class that Windows registers itself, so no window class of our own is needed,
    // and without WS_VISIBLE the window does not show. If creation fails m_wnd is null and the
    // destructor skips it.
    ClipboardWindow() : m_wnd(CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr)) {}
    ~ClipboardWindow() {
        if (m_wnd) DestroyWindow(m_wnd);
    }
    // A copy would destroy the same window a second time.
    ClipboardWindow(const ClipboardWindow &) = delete;
    ClipboardWindow &operator=(const ClipboardWindow &) = delete;
    HWND Get() const { return m_wnd; }

private:
    HWND m_wnd;
};

// The change-info record that process and annotation objects exchange.
constexpr size_t kChangeInfoBytes = 44;

// The dual interface first: its calls need no adjustment of this.
class Raster final : public YxComDispatchImpl<IYorlRaster>,
                     public YxComObjectRoot,
                     public YxComPointContainer,
                     public YxComClassInfo,
                     public ISupportErrorInfo,
                     public yxcom::HandOverOwner {
public:
    static constexpr bool kAggregatable = true;

    explicit Raster(IUnknown *outer)
        : YxComObjectRoot(outer), YxComClassInfo(&YxComCoClass_YorlRaster), m_events(this, DIID__YorlRasterEvents) {
        SetPoints({&m_events});
        // GHND gives zeroed memory, so the record starts with BITMAP_ALLOCATED clear and
        // Allocated() is false. The block stays locked until the destructor, which keeps m_bitmap
        // valid for the object's life. If the allocation fails, m_bitmap stays null and
        // CheckBitmapState answers -1.
        m_hBitmap = GlobalAlloc(GHND, sizeof(struct_YORL_Bitmap));
        if (m_hBitmap) m_bitmap = static_cast<struct_YORL_Bitmap *>(GlobalLock(m_hBitmap));
        m_hAlpha = GlobalAlloc(GHND, sizeof(struct_YORL_Bitmap));
        if (m_hAlpha) m_alpha = static_cast<struct_YORL_Bitmap *>(GlobalLock(m_hAlpha));
        // the alpha handle is given out bare: receivers open it through the table
        if (m_alpha) YxHandOverRecord(m_hAlpha, YXHANDOVER_RECORD);
        if (Y_CreateBitmapList(&m_list) != 1) m_list = nullptr;
        // Hands the kernel the display table kept in module.cpp if it has none at this point.
        SetDisplayDispatch();
    }
    ~Raster() override {
        // Clients are cut off first, since the steps below could otherwise call into them from an
        // object that is half gone.
        m_events.UnadviseAll();
        // The DC was made on m_bitmap, so it goes before the list frees the bitmap's data.
        if (m_dc) Y_DeleteYorlDC(m_dc);
        m_dc = nullptr;
        m_eventCounter = 1; // nothing fires from a going object
        DoFreeList();
        if (m_list) Y_DestroyBitmapList(m_list);
        if (m_bitmap) Y_FreeBitmap(m_bitmap); // only without a list does it own data
        if (m_hBitmap) {
            GlobalUnlock(m_hBitmap);
            GlobalFree(m_hBitmap);
        }
        if (m_hAlpha) {
            // The registration made in the constructor is withdrawn while the handle still exists,
            // because Windows may reuse the value of a freed handle for another block.
            YxHandOverForget(m_hAlpha);
            if (m_alpha) GlobalUnlock(m_hAlpha);
            GlobalFree(m_hAlpha);
        }
    }
    YX_COM_IUNKNOWN

    HRESULT InterfaceSupportsErrorInfo(const IID &iid) override { return iid == IID_IYorlRaster ? S_OK : S_FALSE; }

    // ---- the hand-over owner ---------------------------------------------------------
    struct_YORL_Bitmap *OwnBitmap() override { return m_bitmap; }
    void DeleteCurrentItem() override { DoDeleteItems(m_index, 1); }
    void PutInList() override { DoPutInList(); }
    void ReloadFromList() override { ReloadCurrent(); }
    bool ChangeEventsSuppressed() override { return m_eventCounter != 0; }
    void LastReserved(LONG *r1, LONG *r2) override {
        *r1 = m_reserved1;
        *r2 = m_reserved2;
    }
    void FireChange(LONG flags, LONG r1, LONG r2) override {
        // An event handler may call back into this object on the same thread and fire again, so
        // the lock has to be recursive; a plain mutex would block itself. The event counter is not
        // tested here; Change does that before it calls.
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        _YorlRasterEventsFire::Change(m_events, flags, r1, r2);
    }
    void FireRgnChange() override {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        _YorlRasterEventsFire::RgnChange(m_events);
    }

    // ---- IYorlRaster -------------------------------------------------------------------
    HRESULT get_Bitmap(LONG *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        Resync();
        // An empty record or a DC that is out gives 0 with S_OK, where members built on Field
        // report the state through Ret.
        if (Allocated() && !m_dc &&
            m_block.BuildHandOver(m_bitmap, yxcom::HandOverNotify, static_cast<HandOverOwner *>(this), 0))
            *p = m_block.Value();
        return S_OK;
    }
    HRESULT put_Bitmap(LONG hBitmap) override {
        if (!m_bitmap || !m_block.Valid()) return Ret(-1, nullptr, true);
        int st = CheckBitmapState(true);
        if (st != 1) return Ret(st);
        yxcom::HandOverView view;
        // a value is opened before anything of ours changes, so a refused
        // one leaves the object as it was
        if (hBitmap && yxcom::OpenHandOver(hBitmap, &view) != 1) return Ret(-2, nullptr, true);
        // FreeCurrent below would destroy the very pixels being handed in, so this case ends early
        // and fires no event.
        if (hBitmap && view.Bitmap() == m_bitmap) return S_OK; // our own bitmap given back
        // FreeCurrent leaves the slot in place with an emptied record, so CommitCurrent writes the
        // new bitmap back at the same index. With hBitmap 0, or after a failed take, the record is
        // unallocated and CommitCurrent deletes the slot instead.
        FreeCurrent();
        st = 1;
        if (hBitmap) {
            st = yxcom::TakeHandOver(view, m_bitmap, IsTrue(m_refBitmap), Receiver());
            if (st != 1) std::memset(m_bitmap, 0, sizeof *m_bitmap);
        }
        CommitCurrent();
        return Ret(st);
    }
    HRESULT get_BitmapList(LONG *p) override {
        if (!p) return E_POINTER;
        // The slot must carry the latest fields before anyone reads the list through its handle.
        // Once the handle is out, m_listShared makes Resync compare counts, since its holder can
        // add or remove items.
        DoPutInList();
        *p = LongOf(m_list);
        if (m_list) m_listShared = true;
        return S_OK;
    }
    HRESULT put_BitmapList(LONG hList) override {
        int st = CheckBitmapState(true);
        if (st != 1) return Ret(st);
        HBITMAPLIST given = HandleOf<HBITMAPLIST>(hList);
        // Freeing our list first would leave nothing to take, so the list is kept and slot 0 is
        // simply read again.
        if (hList && given == m_list) { // our own list given back
            SHORT r;
            return NewList(&r);
        }
        // only a list the kernel made is taken, and before anything changes
        uint32_t n = 0;
        if (hList && (st = Y_GetBitmapListCount(given, &n)) != 1) return Ret(st);
        // Our items go before the new list is built. If the move or copy then fails, the object
        // keeps its old list, now empty, and NewList still announces the change.
        DoFreeList();
        if (hList) {
            HBITMAPLIST fresh = nullptr;
            // With m_refList set, the default, the items are moved out of the given list;
            // otherwise they are copied and the giver keeps its own. An empty source leads to a
            // fresh empty list, so the given handle itself is not adopted.
            if (st == 1 && n > 0)
                st = IsTrue(m_refList) ? Y_MoveBitmapListItems(&fresh, given, 0, n)
                                       : Y_CopyBitmapListItems(&fresh, given, 0, n);
            else if (st == 1)
                st = Y_CreateBitmapList(&fresh);
            if (st == 1) {
                if (m_list) Y_DestroyBitmapList(m_list);
                m_list = fresh;
                // Nobody holds the new list's handle yet, so its count needs no watching until
                // BitmapList is read.
                m_listShared = false;
                m_index = 0;
                ReloadCurrent();
            }
        }
        SHORT r;
        NewList(&r);
        return Ret(st);
    }
    HRESULT get_EnableMethodErrors(VARIANT_BOOL *p) override { return p ? (*p = m_methodErrors, S_OK) : E_POINTER; }
    HRESULT put_EnableMethodErrors(VARIANT_BOOL v) override { return m_methodErrors = Bool(IsTrue(v)), S_OK; }
    HRESULT get_RefBitmap(VARIANT_BOOL *p) override { return p ? (*p = m_refBitmap, S_OK) : E_POINTER; }
    HRESULT put_RefBitmap(VARIANT_BOOL v) override { return m_refBitmap = Bool(IsTrue(v)), S_OK; }
    HRESULT get_RefBitmapList(VARIANT_BOOL *p) override { return p ? (*p = m_refList, S_OK) : E_POINTER; }
    HRESULT put_RefBitmapList(VARIANT_BOOL v) override { return m_refList = Bool(IsTrue(v)), S_OK; }

    HRESULT Free(SHORT *pRet) override {
        const int st = CheckBitmapState(false);
        // The slot stays in the list, emptied, so the indexes of the other items do not move.
        // DeleteBitmapListItems is the call that shortens the list.
        if (st == 1) FreeCurrent();
        return Ret(st, pRet);
    }

    HRESULT get_ScaleMode(RasterScaleModeConstants *p) override {
        return p ? (*p = static_cast<RasterScaleModeConstants>(m_scale.scaleMode), S_OK) : E_POINTER;
    }
    HRESULT put_ScaleMode(RasterScaleModeConstants v) override {
        // Values 0 to 7 are accepted; any other gives status -13 and leaves the mode as it was.
        if (v < 0 || v > 7) return Ret(-13);
        m_scale.scaleMode = v;
        return S_OK;
    }
    HRESULT get_ScaleTop(FLOAT *p) override { return p ? (*p = m_scale.scaleTop, S_OK) : E_POINTER; }
    HRESULT put_ScaleTop(FLOAT v) override { return UserScale(&m_scale.scaleTop, v); }
    HRESULT get_ScaleLeft(FLOAT *p) override { return p ? (*p = m_scale.scaleLeft, S_OK) : E_POINTER; }
    HRESULT put_ScaleLeft(FLOAT v) override { return UserScale(&m_scale.scaleLeft, v); }
    HRESULT get_ScaleHeight(FLOAT *p) override { return p ? (*p = m_scale.scaleHeight, S_OK) : E_POINTER; }
    HRESULT put_ScaleHeight(FLOAT v) override { return UserScale(&m_scale.scaleHeight, v); }
    HRESULT get_ScaleWidth(FLOAT *p) override { return p ? (*p = m_scale.scaleWidth, S_OK) : E_POINTER; }
    HRESULT put_ScaleWidth(FLOAT v) override { return UserScale(&m_scale.scaleWidth, v); }

    HRESULT get_BitmapWidth(FLOAT *p) override { return ShownSize(p, true); }
    HRESULT get_BitmapHeight(FLOAT *p) override { return ShownSize(p, false); }
    HRESULT get_BitmapBits(SHORT *p) override {
        return Field(p, [&] { return static_cast<SHORT>(m_bitmap->nBitsPerPixel); });
    }
    HRESULT get_BitmapXRes(SHORT *p) override {
        return Field(p, [&] { return static_cast<SHORT>(m_bitmap->nXResolution); });
    }
    HRESULT put_BitmapXRes(SHORT v) override {
        return Store(3, [&] { m_bitmap->nXResolution = v; });
    }
    HRESULT get_BitmapYRes(SHORT *p) override {
        return Field(p, [&] { return static_cast<SHORT>(m_bitmap->nYResolution); });
    }
    HRESULT put_BitmapYRes(SHORT v) override {
        return Store(3, [&] { m_bitmap->nYResolution = v; });
    }
    HRESULT get_IsGrayscale(GrayscaleTypes *p) override {
        if (!p) return E_POINTER;
        *p = static_cast<GrayscaleTypes>(0);
        // With no bitmap the answer is 0 and S_OK; the state is not reported as an error here.
        if (CheckBitmapState(false) == 1) *p = static_cast<GrayscaleTypes>(Y_IsGrayScaleBitmap(m_bitmap));
        return S_OK;
    }
    HRESULT get_BitmapPalette(SHORT iIndex, OLE_COLOR *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        int st = CheckBitmapState(false);
        RGBQUAD q{};
        if (st == 1) st = Y_GetBitmapColors(m_bitmap, iIndex, 1, &q);
        if (st == 1) *p = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
        return Ret(st);
    }
    HRESULT put_BitmapPalette(SHORT iIndex, OLE_COLOR v) override {
        int st = CheckBitmapState(false);
        if (st == 1) {
            const COLORREF c = Translate(v);
            // RGBQUAD starts with blue while a COLORREF has red in its low byte, hence the
            // reversed order: pure red, 0x0000FF, becomes {0, 0, 255, 0}.
            const RGBQUAD q{GetBValue(c), GetGValue(c), GetRValue(c), 0};
            st = Y_PutBitmapColors(m_bitmap, iIndex, 1, &q);
            DoPutInList();
            Change(6);
        }
        return Ret(st);
    }
    HRESULT get_HasRgn(VARIANT_BOOL *p) override {
        if (!p) return E_POINTER;
        *p = VARIANT_FALSE;
        const int st = CheckBitmapState(false);
        if (st == 1) *p = Bool(Y_BitmapHasRgn(m_bitmap) != 0);
        return Ret(st);
    }
    HRESULT get_RgnLeft(FLOAT *p) override { return RgnBound(p, 0); }
    HRESULT get_RgnTop(FLOAT *p) override { return RgnBound(p, 1); }
    HRESULT get_RgnWidth(FLOAT *p) override { return RgnBound(p, 2); }
    HRESULT get_RgnHeight(FLOAT *p) override { return RgnBound(p, 3); }

    HRESULT get_BitmapListIndex(SHORT *p) override { return p ? (*p = m_index, S_OK) : E_POINTER; }
    HRESULT put_BitmapListIndex(SHORT v) override {
        // Outside changes are taken in first, so the range test uses the real count: if another
        // holder has cut a list of 5 to 2, index 3 is refused.
        Resync();
        if (v < 0 || static_cast<uint32_t>(v) >= ListCount()) return Ret(-13);
        SelectListItem(v);
        return S_OK;
    }
    HRESULT get_BitmapListCount(SHORT *p) override {
        if (!p) return E_POINTER;
        Resync();
        *p = static_cast<SHORT>(ListCount());
        return S_OK;
    }
    HRESULT get_BitmapEnableTransparency(VARIANT_BOOL *p) override {
        if (!p) return E_POINTER;
        *p = VARIANT_FALSE;
        const int st = CheckBitmapState(false);
        if (st == 1) *p = Bool((m_bitmap->uFlags & BITMAP_TRANSPARENCY) != 0);
        return Ret(st);
    }
    HRESULT put_BitmapEnableTransparency(VARIANT_BOOL v) override {
        return Store(6, [&] {
            if (IsTrue(v))
                m_bitmap->uFlags |= BITMAP_TRANSPARENCY;
            else
                m_bitmap->uFlags &= ~BITMAP_TRANSPARENCY;
        });
    }
    HRESULT get_BitmapTransparentColor(OLE_COLOR *p) override {
        return Field(p, [&] { return static_cast<OLE_COLOR>(m_bitmap->crTransparency); });
    }
    HRESULT put_BitmapTransparentColor(OLE_COLOR v) override {
        // The 0 means that no change event follows; Store still writes the field to the slot.
        return Store(0, [&] { m_bitmap->crTransparency = Translate(v); });
    }
    HRESULT get_BitmapAlpha(LONG *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        if (!m_alpha) return Ret(-1);
        int st = CheckBitmapState(false);
        if (st == 1) {
            // One alpha record is reused from call to call, so the previous alpha is freed before
            // the next is read. The returned handle stays the same, and a caller still holding it
            // sees the new alpha from then on.
            if (m_alpha->uFlags & BITMAP_ALLOCATED) Y_FreeBitmap(m_alpha);
            std::memset(m_alpha, 0, sizeof *m_alpha);
            st = Y_GetBitmapAlpha(m_bitmap, m_alpha);
        }
        if (m_alpha->uFlags & BITMAP_ALLOCATED) *p = LongOf(m_hAlpha);
        return Ret(st);
    }
    HRESULT put_BitmapAlpha(LONG v) override {
        if (!m_alpha) return Ret(-1);
        int st = CheckBitmapState(true);
        if (st != 1) return Ret(st);
        yxcom::HandOverView view;
        st = yxcom::OpenHandOver(v, &view);
        if (st == 1) st = Y_SetBitmapAlpha(m_bitmap, view.Bitmap());
        // If the caller hands back the value it got from BitmapAlpha, view.Bitmap() is m_alpha
        // itself and is kept. With any other source the cached alpha is out of date after the set,
        // so it is freed and cleared.
        if (st == 1 && view.Bitmap() != m_alpha && (m_alpha->uFlags & BITMAP_ALLOCATED)) {
            Y_FreeBitmap(m_alpha);
            std::memset(m_alpha, 0, sizeof *m_alpha);
        }
        if (st == 1) DoPutInList();
        return Ret(st);
    }
    // A cached result: GetMinMaxVal writes it, and a later change of bitmap does not refresh it.
    // It is 0 until the first successful call.
    HRESULT get_MinVal(LONG *p) override { return p ? (*p = m_minVal, S_OK) : E_POINTER; }
    HRESULT get_MaxVal(LONG *p) override { return p ? (*p = m_maxVal, S_OK) : E_POINTER; }
    // Filled by GetMinMaxBits and, like MinVal, not refreshed when the bitmap changes.
    HRESULT get_MinBit(SHORT *p) override { return p ? (*p = m_minBit, S_OK) : E_POINTER; }
    HRESULT get_MaxBit(SHORT *p) override { return p ? (*p = m_maxBit, S_OK) : E_POINTER; }

    HRESULT get_Pixel(FLOAT x, FLOAT y, OLE_COLOR *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        const int st = CheckBitmapState(false);
        if (st != 1) return Ret(st);
        int px = PosX(x), py = PosY(y);
        // The caller counts from the top left of the image as shown; this rewrites px and py to
        // the bitmap's own orientation. The pixel calls then take the row before the column.
        Y_PointToBitmap(m_bitmap, TOP_LEFT, &px, &py);
        *p = Y_GetPixelColor(m_bitmap, py, px);
        return S_OK;
    }
    HRESULT put_Pixel(FLOAT x, FLOAT y, OLE_COLOR v) override {
        int st = CheckBitmapState(false);
        if (st != 1) return Ret(st);
        int px = PosX(x), py = PosY(y);
        Y_PointToBitmap(m_bitmap, TOP_LEFT, &px, &py);
        // A value with bit 0x04000000 set goes to the kernel as it is. OleTranslateColor does not
        // accept a high byte of 4, so Translate would turn such a value into 0.
        const uint32_t c = (v & 0x04000000u) ? v : Translate(v);
        st = Y_PutPixelColor(m_bitmap, py, px, c);
        Change(2);
        return Ret(st);
    }
    HRESULT get_PolygonSize(SHORT *p) override { return p ? (*p = static_cast<SHORT>(m_poly.size()), S_OK) : E_POINTER; }
    HRESULT put_PolygonSize(SHORT n) override {
        if (n < 0) return Ret(-13);
        try {
            // Growing keeps the points already set and fills the rest with (0,0): from 2 to 4
            // points, indexes 2 and 3 start at the origin. An exception must not leave a COM
            // method, so a failed allocation becomes status -13.
            m_poly.resize(static_cast<size_t>(n), POINT{0, 0});
            if (n == 0) m_poly.shrink_to_fit();
        } catch (...) {
            return Ret(-13);
        }
        return S_OK;
    }
    HRESULT get_PolygonX(SHORT i, FLOAT *p) override { return PolyGet(i, p, true); }
    HRESULT put_PolygonX(SHORT i, FLOAT v) override { return PolyPut(i, v, true); }
    HRESULT get_PolygonY(SHORT i, FLOAT *p) override { return PolyGet(i, p, false); }
    HRESULT put_PolygonY(SHORT i, FLOAT v) override { return PolyPut(i, v, false); }

    HRESULT FreeRgn(SHORT *pRet) override {
        int st = CheckBitmapState(false);
        if (st == 1) {
            st = Y_FreeBitmapRgn(m_bitmap);
            DoPutInList();
            // Removing a region sends just the region event; the setters that run through
            // RgnMember also fire Change(2).
            RgnChange();
        }
        return Ret(st, pRet);
    }
    HRESULT DeleteBitmapListItems(SHORT iIndex, SHORT iCount, SHORT *pRet) override {
        if (pRet) *pRet = 0;
        // Without a list there is nothing to delete: *pRet is 0 and no error is raised.
        if (!m_list) return S_OK;
        int st = CheckBitmapState(false);
        if (st == 1) st = DoDeleteItems(iIndex, iCount);
        return Ret(st, pRet);
    }
    HRESULT GetPicture(IDispatch **pRet) override {
        if (!pRet) return E_POINTER;
        *pRet = nullptr;
        const int st = CheckBitmapState(false);
        if (st != 1) return Ret(st);
        HDC screen = GetDC(nullptr);
        HBITMAP ddb = Y_ConvertToDDB(screen, m_bitmap);
        HPALETTE pal = ddb ? Y_CreatePaintPalette(screen, m_bitmap) : nullptr;
        ReleaseDC(nullptr, screen);
        PICTDESC pd{};
        pd.cbSizeofstruct = sizeof pd;
        pd.picType = PICTYPE_BITMAP;
        pd.bmp.hbitmap = ddb;
        pd.bmp.hpal = pal;
        // The TRUE makes the picture own the bitmap and palette, so on success they must not be
        // deleted here. On failure the ownership has not moved and both are deleted below.
        if (!ddb || FAILED(OleCreatePictureIndirect(&pd, IID_IPictureDisp, TRUE, reinterpret_cast<void **>(pRet)))) {
            *pRet = nullptr;
            if (ddb) DeleteObject(reinterpret_cast<HGDIOBJ>(ddb));
            if (pal) DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
            Ret(0);
        }
        return S_OK;
    }
    HRESULT SetPicture(IDispatch *pPicture, SHORT *pRet) override {
        if (pRet) *pRet = 0;
        if (!pPicture) return Ret(-13, pRet);
        int st = CheckBitmapState(true);
        if (st != 1) return Ret(st, pRet);
        DoFreeList();
        IPicture *pic = nullptr;
        // Stays 0 when the object offers no IPicture; the code at the end then clears the record
        // and reports that status.
        st = 0;
        if (SUCCEEDED(pPicture->QueryInterface(IID_IPicture, reinterpret_cast<void **>(&pic)))) {
            SHORT type = 0;
            pic->get_Type(&type);
            if (type == PICTYPE_BITMAP) {
                OLE_HANDLE hbm = 0, hpal = 0;
                HRESULT hr = pic->get_Handle(&hbm);
                if (FAILED(hr)) {
                    pic->Release();
                    return hr;
                }
                if (!hbm) {
                    pic->Release();
                    CommitCurrent();
                    return Ret(-2, pRet);
                }
                hr = pic->get_hPal(&hpal);
                if (FAILED(hr) || hr == S_FALSE) {
                    pic->Release();
                    return Ret(-13, pRet);
                }
                HDC screen = GetDC(nullptr);
                st = Y_ConvertFromDDB(screen, m_bitmap, HandleOf<HBITMAP>(hbm), HandleOf<HPALETTE>(hpal));
                ReleaseDC(nullptr, screen);
            } else {
                st = RenderPicture(pic);
            }
            pic->Release();
        }
        if (st != 1) std::memset(m_bitmap, 0, sizeof *m_bitmap);
        CommitCurrent();
        return Ret(st, pRet);
    }
    HRESULT CreateBitmap(FLOAT fWidth, FLOAT fHeight, SHORT bits, SHORT *pRet) override {
        const LONG w = SizeX(fWidth), h = SizeY(fHeight);
        int st = CheckBitmapState(true);
        if (st != 1) return Ret(st, pRet);
        // The whole list goes, not just the current item, so with a list a successful call leaves
        // exactly one bitmap in it. After a failure the record is cleared and CommitCurrent has
        // nothing to add.
        DoFreeList();
        st = Y_CreateBitmap(m_bitmap, 1, w, h, bits, bits > 8 ? 1 : 0, nullptr, BOTTOM_LEFT, nullptr, 0);
        if (st != 1) std::memset(m_bitmap, 0, sizeof *m_bitmap);
        CommitCurrent();
        return Ret(st, pRet);
    }
    HRESULT GetBitmapDC(LONG *pRet) override {
        int st = CheckBitmapState(false);
        // A DC that is already out makes CheckBitmapState answer -2, so no second one is created;
        // the value of the first is still returned below along with the error status.
        if (st == 1) {
            m_dc = Y_CreateYorlDC(m_bitmap);
            if (m_dc) {
                m_dcUse = 1;
            } else {
                const int b = m_bitmap->nBitsPerPixel;
                // The kernel returns just a null DC, so the status is worked out from the bitmap:
                // -16 for gray order, else -27 for 2, 3, 5, 6 or 7 bits, else 0. A 5-bit bitmap
                // that is not in gray order thus gives -27.
                st = yxcom::GrayOrder(m_bitmap) ? -16 : (b == 2 || b == 3 || b == 5 || b == 6 || b == 7) ? -27 : 0;
            }
        }
        if (pRet) *pRet = LongOf(m_dc);
        if (st != 1) Ret(st);
        return S_OK;
    }
    HRESULT ReleaseBitmapDC(SHORT *pRet) override {
        if (pRet) *pRet = 0;
        // The test for zero makes a surplus call do nothing. Once m_dc is null again,
        // CheckBitmapState lets the other members back in.
        if (m_dcUse != 0 && --m_dcUse == 0) {
            Y_DeleteYorlDC(m_dc);
            m_dc = nullptr;
        }
        return S_OK;
    }
    HRESULT Copy(RasterCopyConstants Flags, SHORT *pRet) override {
        int st = CheckBitmapState(false);
        if (st == 1) {
            ClipboardWindow owner;
            st = Y_CopyToClipboardExt(owner.Get(), m_bitmap, static_cast<unsigned>(Flags));
        }
        return Ret(st, pRet);
    }
    HRESULT Paste(RasterPasteConstants Flags, SHORT *pRet) override {
        // A pure query: it answers -1 or 0 and leaves the bitmap and list alone. It comes before
        // the state check, so it also works while a DC is out.
        if (Flags & PASTE_ISREADY) {
            if (pRet) *pRet = Y_ClipboardReady() ? -1 : 0;
            return S_OK;
        }
        int st = CheckBitmapState(true);
        if (st != 1) return Ret(st, pRet);
        // The old list is gone before the clipboard is read, so a failed paste leaves the object
        // empty and not with its former images.
        DoFreeList();
        {
            ClipboardWindow owner;
            st = Y_CopyFromClipboard(owner.Get(), m_bitmap);
        }
        if (st != 1) std::memset(m_bitmap, 0, sizeof *m_bitmap);
        CommitCurrent();
        return Ret(st, pRet);
    }
    HRESULT SetDIB(LONG hDIB, SHORT *pRet) override {
        int st = CheckBitmapState(true);
        if (st != 1) return Ret(st, pRet);
        DoFreeList();
        st = hDIB ? ReadPackedDib(HandleOf<HGLOBAL>(hDIB)) : -2;
        if (st != 1) std::memset(m_bitmap, 0, sizeof *m_bitmap);
        CommitCurrent();
        return Ret(st, pRet);
    }
    HRESULT SetDDB(LONG hDC, LONG hBitmap, LONG hPalette, SHORT *pRet) override {
        int st = CheckBitmapState(true);
        if (st != 1) return Ret(st, pRet);
        DoFreeList();
        HPALETTE pal = HandleOf<HPALETTE>(hPalette), made = nullptr;
        // A palette made here belongs to this call and is deleted after the conversion; one passed
        // in stays the caller's.
        if (!pal) pal = made = SystemPalette();
        st = Y_ConvertFromDDB(HandleOf<HDC>(hDC), m_bitmap, HandleOf<HBITMAP>(hBitmap), pal);
        if (made) DeleteObject(reinterpret_cast<HGDIOBJ>(made));
        if (st != 1) std::memset(m_bitmap, 0, sizeof *m_bitmap);
        CommitCurrent();
        return Ret(st, pRet);
    }
    HRESULT GetDIB(LONG *pRet) override { return DibOut(pRet, -1); }
    HRESULT GetDDB(LONG hDC, LONG *pRet) override {
        if (!pRet) return Ret(-13);
        *pRet = 0;
        int st = CheckBitmapState(false);
        if (st == 1) {
            HBITMAP b = Y_ConvertToDDB(HandleOf<HDC>(hDC), m_bitmap);
            *pRet = LongOf(b);
            if (!b) st = -1;
        }
        return Ret(st);
    }
    HRESULT Capture(LONG hDC, FLOAT fLeft, FLOAT fTop, FLOAT fWidth, FLOAT fHeight, SHORT *pRet) override {
        int st = CheckBitmapState(true);
        if (st != 1) return Ret(st, pRet);
        DoFreeList();
        HDC dc = HandleOf<HDC>(hDC), screen = nullptr;
        // Handle 0 stands for the screen. The variable screen is set just in that case, so a DC
        // supplied by the caller is not released below.
        if (!dc) dc = screen = GetDC(nullptr);
        const RECT rc = yxcom::ScaleRectToPixels(m_scale, fLeft, fTop, fWidth, fHeight, nullptr, ErrSource());
        st = Y_ScreenCaptureBitmap(dc, m_bitmap, &rc);
        if (screen) ReleaseDC(nullptr, screen);
        if (st != 1) std::memset(m_bitmap, 0, sizeof *m_bitmap);
        CommitCurrent();
        return Ret(st, pRet);
    }
    HRESULT InsertBitmapListItem(SHORT iIndex, LONG hBitmap, SHORT *pRet) override {
        if (pRet) *pRet = 0;
        int st = CheckBitmapState(true);
        if (st != 1) return Ret(st, pRet);
        if (!hBitmap) return Ret(-13, pRet);
        // The new bitmap is built in a local record, so the current one is untouched if the value
        // is refused.
        struct_YORL_Bitmap local;
        std::memset(&local, 0, sizeof local);
        {
            yxcom::HandOverView view;
            if (yxcom::OpenHandOver(hBitmap, &view) != 1) return Ret(-13, pRet);
            st = yxcom::TakeHandOver(view, &local, IsTrue(m_refBitmap), Receiver());
        }
        if (st != 1) return Ret(st, pRet);
        if (!m_list) {
            std::memcpy(m_bitmap, &local, sizeof local);
            CommitCurrent();
            return Ret(1, pRet);
        }
        DoPutInList();
        // The cast turns a negative index into a large one, and min then makes it an append: -1
        // becomes 65535 and, in a list of 3, ends as 3.
        const uint32_t at = std::min<uint32_t>(static_cast<uint16_t>(iIndex), ListCount());
        st = Y_InsertBitmapListItem(m_list, at, &local);
        if (st != 1) {
            // The list did not take the item, so its data is still ours to free. On success the
            // list has it and local is simply dropped.
            Y_FreeBitmap(&local);
            return Ret(st, pRet);
        }
        // Recorded at once; otherwise the next Resync on a shared list would take our own
        // insertion for an outside change, reload and fire Change(15).
        m_recorded = ListCount();
        // Inserting at the current index makes the new image the current one, so it is loaded.
        // Inserting below it pushes the current image up and the index follows, for example from 2
        // to 3 after an insert at 0. An insert above it needs nothing.
        if (at == static_cast<uint32_t>(m_index)) {
            ReloadCurrent();
            Change(271);
        } else if (at < static_cast<uint32_t>(m_index)) {
            ++m_index; // the current bitmap stays the same image and slot
        }
        return Ret(1, pRet);
    }
    HRESULT GetMinMaxVal(SHORT *pRet) override {
        int st = CheckBitmapState(false);
        if (st == 1) {
            // Values already stored with the bitmap are used when StoredMinMaxCounts accepts them.
            // Otherwise the kernel works them out, and they are kept in the record and its slot as
            // well as in the two members.
            if (yxcom::StoredMinMaxCounts(m_bitmap)) {
                m_minVal = m_bitmap->nMinVal, m_maxVal = m_bitmap->nMaxVal;
            } else {
                uint32_t lo = 0, hi = 0;
                st = Y_GetMinMaxVal(m_bitmap, &lo, &hi);
                if (st == 1) {
                    m_minVal = static_cast<LONG>(lo), m_maxVal = static_cast<LONG>(hi);
                    m_bitmap->nMinVal = static_cast<int32_t>(lo), m_bitmap->nMaxVal = static_cast<int32_t>(hi);
                    DoPutInList();
                }
            }
        }
        return Ret(st, pRet);
    }
    HRESULT GetMinMaxBits(SHORT *pRet) override {
        int st = CheckBitmapState(false);
        if (st == 1) {
            int lo = 0, hi = 0;
            st = Y_GetMinMaxBits(m_bitmap, &lo, &hi);
            if (st == 1) m_minBit = static_cast<SHORT>(lo), m_maxBit = static_cast<SHORT>(hi);
        }
        return Ret(st, pRet);
    }
    HRESULT DeleteRgnHandle(LONG hRgn, VARIANT_BOOL *pRet) override {
        if (!pRet) return E_POINTER;
        // a script names only regions here, never another GDI object
        HGDIOBJ h = HandleOf<HGDIOBJ>(hRgn);
        *pRet = Bool(hRgn && GetObjectType(h) == OBJ_REGION && DeleteObject(h));
        return S_OK;
    }
    HRESULT GetRgnArea(LONG *pRet) override {
        if (!pRet) return Ret(-13);
        *pRet = 0;
        int st = CheckBitmapState(false);
        int area = 0;
        if (st == 1) st = Y_GetBitmapRgnArea(m_bitmap, &area);
        if (st == 1) *pRet = area;
        return Ret(st);
    }
    HRESULT GetRgnHandle(LONG *pRet) override {
        if (!pRet) return Ret(-13);
        *pRet = 0;
        int st = CheckBitmapState(false);
        if (st == 1) {
            RGNXFORM x = Identity();
            HRGN r = nullptr;
            // The region handle goes to the caller and nothing here keeps it; DeleteRgnHandle lets
            // a script free it.
            st = Y_GetBitmapRgnHandle(m_bitmap, &x, &r);
            if (st == 1) *pRet = LongOf(r);
        }
        return Ret(st);
    }
    HRESULT IsPtInRgn(FLOAT fx, FLOAT fy, VARIANT_BOOL *pRet) override {
        if (!pRet) return E_POINTER;
        *pRet = VARIANT_FALSE;
        const int st = CheckBitmapState(false);
        if (st != 1) return Ret(st);
        int x = PosX(fx), y = PosY(fy);
        Y_PointToBitmap(m_bitmap, TOP_LEFT, &x, &y);
        *pRet = Bool(Y_IsPtInBitmapRgn(m_bitmap, y, x) != 0);
        return S_OK;
    }
    HRESULT OffsetRgn(FLOAT fDx, FLOAT fDy, SHORT *pRet) override {
        return RgnMember(pRet, [&] {
            int dx = SizeX(fDx), dy = SizeY(fDy), ox = 0, oy = 0;
            // An offset is a distance, but the kernel converts points, so the origin is converted
            // too and subtracted. If a bitmap of 100 rows is stored bottom up, y 10 becomes 89 and
            // the origin 99, and the result is -10: the same move, seen from the bitmap.
            Y_PointToBitmap(m_bitmap, TOP_LEFT, &dx, &dy);
            Y_PointToBitmap(m_bitmap, TOP_LEFT, &ox, &oy);
            return Y_OffsetBitmapRgn(m_bitmap, dy - oy, dx - ox);
        });
    }
    HRESULT SetRgnColor(OLE_COLOR crMatch, RgnCombineModeConstants mode, SHORT *pRet) override {
        return RgnMember(pRet, [&] { return Y_SetBitmapRgnColor(m_bitmap, Translate(crMatch), mode); });
    }
    HRESULT SetRgnHandle(LONG hRgn, FLOAT fDx, FLOAT fDy, RgnCombineModeConstants mode, SHORT *pRet) override {
        return RgnMember(pRet, [&] {
            RGNXFORM x = Identity();
            x.nXOffset = SizeX(fDx);
            x.nYOffset = SizeY(fDy);
            return Y_SetBitmapRgnHandle(m_bitmap, &x, HandleOf<HRGN>(hRgn), mode);
        });
    }
    HRESULT SetRgnEllipse(FLOAT l, FLOAT t, FLOAT w, FLOAT h, RgnCombineModeConstants mode, SHORT *pRet) override {
        return RgnMember(pRet, [&] {
            RGNXFORM x = Identity();
            const RECT rc = Rect(l, t, w, h);
            return Y_SetBitmapRgnEllipse(m_bitmap, &x, &rc, mode);
        });
    }
    HRESULT SetRgnRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, RgnCombineModeConstants mode, SHORT *pRet) override {
        return RgnMember(pRet, [&] {
            RGNXFORM x = Identity();
            const RECT rc = Rect(l, t, w, h);
            return Y_SetBitmapRgnRect(m_bitmap, &x, &rc, mode);
        });
    }
    HRESULT SetRgnRoundRect(FLOAT l, FLOAT t, FLOAT w, FLOAT h, FLOAT ew, FLOAT eh, RgnCombineModeConstants mode,
                            SHORT *pRet) override {
        return RgnMember(pRet, [&] {
            RGNXFORM x = Identity();
            const RECT rc = Rect(l, t, w, h);
            return Y_SetBitmapRgnRoundRect(m_bitmap, &x, &rc, SizeX(ew), SizeY(eh), mode);
        });
    }
    HRESULT SetRgnPolygon(RgnPolygonFillModeConstants fill, RgnCombineModeConstants mode, SHORT *pRet) override {
        return RgnMember(pRet, [&] {
            RGNXFORM x = Identity();
            // The corners were set through PolygonX and PolygonY and are already in pixels, so
            // they take no part in the scale here.
            return Y_SetBitmapRgnPolygon(m_bitmap, &x, m_poly.data(), static_cast<int>(m_poly.size()), fill, mode);
        });
    }
    HRESULT SetRgnMagicWand(FLOAT fx, FLOAT fy, SHORT tol, RgnCombineModeConstants mode, SHORT *pRet) override {
        return RgnMember(pRet, [&] {
            int x = PosX(fx), y = PosY(fy);
            Y_PointToBitmap(m_bitmap, TOP_LEFT, &x, &y);
            // The cast through 16 bits stops sign extension: a tolerance of -1 arrives as 65535,
            // not as 4294967295.
            return Y_SetBitmapRgnMagicWand(m_bitmap, x, y, static_cast<uint32_t>(static_cast<uint16_t>(tol)), mode);
        });
    }
    HRESULT get_ClientX(LONG *p) override { return p ? (*p = m_scale.clientX, S_OK) : E_POINTER; }
    HRESULT put_ClientX(LONG v) override {
        // Zero and negative sizes are ignored without an error, and the former value stays.
        if (v > 0) m_scale.clientX = v;
        return S_OK;
    }
    HRESULT get_ClientY(LONG *p) override { return p ? (*p = m_scale.clientY, S_OK) : E_POINTER; }
    HRESULT put_ClientY(LONG v) override {
        if (v > 0) m_scale.clientY = v;
        return S_OK;
    }
    HRESULT FreeList(SHORT *pRet) override {
        if (pRet) *pRet = 0;
        DoFreeList();
        return S_OK;
    }
    HRESULT NewList(SHORT *pRet) override {
        if (pRet) *pRet = 0;
        // Slot 0 is read without first writing the current record back, which suits a list whose
        // contents were just replaced. m_recorded is brought up to date before the event, so a
        // handler that calls in does not set off a resync.
        m_index = 0;
        ReloadCurrent();
        m_recorded = ListCount();
        Change(271);
        return S_OK;
    }
    HRESULT PutInList(SHORT *pRet) override {
        if (pRet) *pRet = 0;
        DoPutInList();
        return S_OK;
    }
    HRESULT EnableChangeEvents(VARIANT_BOOL bEnable, SHORT *pRet) override {
        m_eventCounter = static_cast<SHORT>(m_eventCounter + (IsTrue(bEnable) ? 1 : -1));
        if (pRet) *pRet = m_eventCounter;
        return S_OK;
    }
    HRESULT NotifyChange(LONG nNotify, LONG uModifyFlags, LONG nReserved1, LONG nReserved2) override {
        // Stored before the notification runs, because LastReserved is how the owner interface
        // reads them back.
        m_reserved1 = nReserved1;
        m_reserved2 = nReserved2;
        BITMAPHANDOVER block{};
        block.uMagic = BITMAPHANDOVER_MAGIC;
        block.uSize = BITMAPHANDOVER_SIZE;
        block.pBitmap = m_bitmap;
        // HandOverOwner is a later base and lies at its own offset inside the object, so the
        // pointer to that base is stored and not plain this.
        block.pOwner = static_cast<HandOverOwner *>(this);
        block.uFlags = static_cast<uint32_t>(uModifyFlags);
        return Ret(yxcom::HandOverNotify(nNotify, &block, static_cast<HandOverOwner *>(this)));
    }
    HRESULT get_LevelLUTLength(LONG *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        int st = CheckBitmapState(false);
        if (st == 1) *p = yxcom::LevelTableLength(m_bitmap, &st);
        return Ret(st);
    }
    HRESULT get_LevelLUT(LONG i, OLE_COLOR *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        if (CheckBitmapState(false) != 1) return S_OK;
        int st = 1;
        const int n = yxcom::LevelTableLength(m_bitmap, &st);
        // Bit 31 marks an HRESULT as failed, so a missing table fails the call whatever
        // EnableMethodErrors says.
        if (n == 0) return static_cast<HRESULT>(0x80000000u);
        COLORREF c = 0;
        st = yxcom::LevelTableEntry(m_bitmap, i, n, &c);
        if (st != 1) {
            // Ret is called for its error report alone; its HRESULT is dropped because this path
            // returns a failure in any case.
            Ret(st);
            return static_cast<HRESULT>(0x80000000u);
        }
        *p = c;
        return S_OK;
    }
    HRESULT put_LevelLUT(LONG i, OLE_COLOR v) override {
        int st = CheckBitmapState(false);
        if (st != 1) return Ret(st);
        const int n = yxcom::LevelTableLength(m_bitmap, &st);
        if (n == 0) return static_cast<HRESULT>(0x80000000u);
        st = yxcom::PutLevelTableEntry(m_bitmap, i, n, Translate(v));
        if (st == 1) {
            DoPutInList();
            Change(6);
        }
        return Ret(st);
    }
    HRESULT get_LevelLowBit(SHORT *p) override {
        return Field(p, [&] { return static_cast<SHORT>(m_bitmap->nDataLowBit); });
    }
    HRESULT put_LevelLowBit(SHORT v) override { return Levels(v, true); }
    HRESULT get_LevelHighBit(SHORT *p) override {
        return Field(p, [&] { return static_cast<SHORT>(m_bitmap->nDataHighBit); });
    }
    HRESULT put_LevelHighBit(SHORT v) override { return Levels(v, false); }
    HRESULT WindowLevelFillLUT(OLE_COLOR crStart, OLE_COLOR crEnd, LONG nLow, LONG nHigh, SHORT nLowBit,
                               SHORT nHighBit, LONG nMin, LONG nMax, VARIANT_BOOL bInside, SHORT *pRet) override {
        int st = CheckBitmapState(false);
        if (st != 1) return Ret(st, pRet);
        // Without a table the length goes in as 0, so the kernel is not told of entries behind a
        // null pointer.
        st = Y_WindowLevelFillLUT(m_bitmap->pLUT, m_bitmap->pLUT ? static_cast<uint32_t>(m_bitmap->nLUTLength) : 0,
                                  Translate(crStart), Translate(crEnd), static_cast<uint32_t>(nLow),
                                  static_cast<uint32_t>(nHigh), static_cast<uint32_t>(nLowBit),
                                  static_cast<uint32_t>(nHighBit), static_cast<uint32_t>(nMin),
                                  static_cast<uint32_t>(nMax), IsTrue(bInside) ? 1u : 0u);
        DoPutInList();
        Change(6);
        return Ret(st, pRet);
    }
    HRESULT get_BitmapLeft(FLOAT *p) override {
        return Field(p, [&] { return yxcom::PixelsToScaleLeft(m_scale, m_bitmap->nLeft); });
    }
    HRESULT put_BitmapLeft(FLOAT v) override {
        const LONG x = PosX(v);
        return Store(0, [&] { m_bitmap->nLeft = x; });
    }
    HRESULT get_BitmapTop(FLOAT *p) override {
        return Field(p, [&] { return yxcom::PixelsToScaleTop(m_scale, m_bitmap->nTop); });
    }
    HRESULT put_BitmapTop(FLOAT v) override {
        const LONG y = PosY(v);
        return Store(0, [&] { m_bitmap->nTop = y; });
    }
    HRESULT get_BitmapDelay(LONG *p) override {
        return Field(p, [&] { return static_cast<LONG>(m_bitmap->nDelay); });
    }
    HRESULT put_BitmapDelay(LONG v) override {
        return Store(0, [&] { m_bitmap->nDelay = v; });
    }
    HRESULT get_BitmapDisposalMethod(AnimationDisposalConstants *p) override {
        return Field(p, [&] { return static_cast<AnimationDisposalConstants>(m_bitmap->nDisposalMethod); });
    }
    HRESULT put_BitmapDisposalMethod(AnimationDisposalConstants v) override {
        return Store(0, [&] { m_bitmap->nDisposalMethod = v; });
    }
    HRESULT GetDIB2(DIBTypeConstants type, LONG *pRet) override { return DibOut(pRet, type); }
    HRESULT SetRgnColorRGBRange(OLE_COLOR lo, OLE_COLOR hi, SHORT mode, SHORT *pRet) override {
        return RgnMember(pRet, [&] { return Y_SetBitmapRgnColorRGBRange(m_bitmap, Translate(lo), Translate(hi), mode); });
    }
    HRESULT SetRgnColorHSVRange(SHORT h0, SHORT s0, SHORT v0, SHORT h1, SHORT s1, SHORT v1, SHORT mode,
                                SHORT *pRet) override {
        // Packs three components into one value, the first in the low byte: 1, 2, 3 gives
        // 0x030201. The mask keeps 8 bits of each, so 256 becomes 0 and cannot spill into its
        // neighbour.
        auto pack = [](SHORT h, SHORT s, SHORT v) {
            return static_cast<uint32_t>(h & 0xFF) | static_cast<uint32_t>(s & 0xFF) << 8 |
                   static_cast<uint32_t>(v & 0xFF) << 16;
        };
        return RgnMember(pRet, [&] {
            return Y_SetBitmapRgnColorHSVRange(m_bitmap, pack(h0, s0, v0), pack(h1, s1, v1), mode);
        });
    }
    HRESULT SetChangeInfo(LONG type, LONG *info, LONG *pRet) override { return ChangeInfo(type, info, pRet, true); }
    HRESULT GetChangeInfo(LONG type, LONG *info, LONG *pRet) override { return ChangeInfo(type, info, pRet, false); }

protected:
    void *QueryItf(const IID &iid) override {
        // The casts must come before the pointer turns into void *: the bases lie at different
        // offsets, and plain this would lead to the wrong vtable. IDispatch is answered with the
        // dual interface, and null means that the interface is not supported.
        if (iid == IID_IDispatch || iid == IID_IYorlRaster) return static_cast<IYorlRaster *>(this);
        if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer *>(this);
        if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2) return static_cast<IProvideClassInfo2 *>(this);
        if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo *>(this);
        return nullptr;
    }

private:
    // ---- results and conversions ---------------------------------------------------------
    HRESULT Ret(int status, SHORT *pRet = nullptr, bool force = false) {
        // Members without a status argument still need somewhere for ReturnMethodError to write,
        // hence the scratch value.
        SHORT scratch = 0;
        return yxcom::ReturnMethodError({m_methodErrors, &CLSID_YorlRaster, &IID_IYorlRaster}, status,
                                        pRet ? pRet : &scratch, force);
    }
    yxcom::ScaleErrorSource ErrSource() const { return {&CLSID_YorlRaster, &IID_IYorlRaster}; }
    LONG PosX(float v) { return yxcom::ScaleToPixels(m_scale, v, false, Axis::X, nullptr, ErrSource()); }
    LONG PosY(float v) { return yxcom::ScaleToPixels(m_scale, v, false, Axis::Y, nullptr, ErrSource()); }
    LONG SizeX(float v) { return yxcom::ScaleToPixels(m_scale, v, true, Axis::X, nullptr, ErrSource()); }
    LONG SizeY(float v) { return yxcom::ScaleToPixels(m_scale, v, true, Axis::Y, nullptr, ErrSource()); }
    RECT Rect(float l, float t, float w, float h) {
        return yxcom::ScaleRectToPixels(m_scale, l, t, w, h, nullptr, ErrSource());
    }
    // Setting any of the four scale properties switches to user scale, so a ScaleMode chosen
    // earlier has to be set again afterwards.
    HRESULT UserScale(float *field, float v) {
        *field = v;
        m_scale.scaleMode = yxcom::kScaleUser;
        return S_OK;
    }
    yxcom::HandOverReceiver Receiver() {
        return {&m_block, yxcom::HandOverNotify, static_cast<HandOverOwner *>(this)};
    }

    // ---- the list model --------------------------------------------------------------------
    bool Allocated() const { return m_bitmap && (m_bitmap->uFlags & BITMAP_ALLOCATED); }
    // A missing list and a failed count both read as 0, so callers can treat them as an empty list
    // without a test of their own.
    uint32_t ListCount() const {
        uint32_t n = 0;
        if (!m_list || Y_GetBitmapListCount(m_list, &n) != 1) return 0;
        return n;
    }
    // A list whose count moved under us (items inserted or moved away through
    // its handle) is read again before the current alias is used. Only a
    // list whose handle was given out can change behind our back.
    void Resync() {
        if (m_list && m_listShared && ListCount() != m_recorded) ResyncListCount();
    }
    void ResyncListCount() {
        // Recorded before Change fires, so a handler that calls back in finds the counts equal and
        // does not start another resync. The index is then pulled inside the list: with index 4
        // and 3 items left it becomes 2.
        m_recorded = ListCount();
        if (m_recorded == 0)
            m_index = 0;
        else if (static_cast<uint32_t>(m_index) >= m_recorded)
            m_index = static_cast<SHORT>(m_recorded - 1);
        ReloadCurrent();
        Change(15);
    }
    // The gate in front of work on the bitmap: 1 means go on, -1 that there is no record at all,
    // and -2 that a DC is out or, unless allowEmpty is set, that there is no image. Resync runs
    // first because it may load a different item or leave the record empty, which changes the
    // answer.
    int CheckBitmapState(bool allowEmpty) {
        if (!m_bitmap) return -1;
        Resync();
        if (m_dc) return -2;
        return allowEmpty || Allocated() ? 1 : -2;
    }
    void ReloadCurrent() {
        if (!m_bitmap) return;
        // The record is an alias of the list's slot, so it is wiped and not freed; the list holds
        // the pixels. With an empty list or an index past its end it stays zeroed, which
        // Allocated() reads as no bitmap.
        std::memset(m_bitmap, 0, sizeof *m_bitmap);
        const uint32_t n = ListCount();
        if (n > 0 && static_cast<uint32_t>(m_index) < n) {
            Y_GetBitmapListItem(m_list, static_cast<uint32_t>(m_index), m_bitmap);
            Y_ClearNegativePixels(m_bitmap);
        }
    }
    void DoPutInList() {
        // An outside change is taken in first, since writing with a stale index could put the
        // record over a different item. An unallocated record is not written, so clearing a slot
        // is left to FreeCurrent.
        Resync();
        if (m_list && Allocated() && static_cast<uint32_t>(m_index) < ListCount())
            Y_SetBitmapListItem(m_list, static_cast<uint32_t>(m_index), m_bitmap);
    }
    // Makes the list agree with m_bitmap after a load. An allocated record replaces the current
    // slot or, in an empty list, becomes item 0. An unallocated one removes the current slot:
    // deleting index 2 of 3 items leaves 2, and the index falls to 1. When no item is left
    // DoFreeList resets the rest.
    void CommitCurrent() {
        const uint32_t n = ListCount();
        if (Allocated()) {
            if (n > 0 && m_list) {
                Y_SetBitmapListItem(m_list, static_cast<uint32_t>(m_index), m_bitmap);
            } else if (m_list && Y_InsertBitmapListItem(m_list, 0xFFFFFFFFu, m_bitmap) == 1) {
                m_index = 0;
            }
            m_recorded = ListCount();
        } else if (n > 0) {
            Y_DeleteBitmapListItems(m_list, static_cast<uint32_t>(m_index), 1);
            m_recorded = ListCount();
            if (m_recorded > 0)
                m_index = static_cast<SHORT>(std::min<uint32_t>(static_cast<uint32_t>(m_index), m_recorded - 1));
            else
                DoFreeList();
        }
        // Without a list m_bitmap holds the sole copy of the record, and a reload would zero it.
        if (m_list) ReloadCurrent();
        Change(271);
    }
    void FreeCurrent() {
        if (!Allocated()) return;
        Y_FreeBitmap(m_bitmap);
        // The slot still refers to the freed data until the record, as Y_FreeBitmap left it, is
        // written over it. DoPutInList cannot do this, because it skips a record that is no longer
        // allocated.
        if (m_list && static_cast<uint32_t>(m_index) < ListCount())
            Y_SetBitmapListItem(m_list, static_cast<uint32_t>(m_index), m_bitmap);
        Change(15);
    }
    void DoFreeList() {
        // Fields changed since the last write reach the slot first, so the list frees what the
        // record now refers to. Apart from a resync this function fires no event; a caller that
        // needs one follows with CommitCurrent, NewList or Change.
        DoPutInList();
        if (const uint32_t n = ListCount()) Y_DeleteBitmapListItems(m_list, 0, n);
        m_recorded = 0;
        m_index = 0;
        ReloadCurrent();
        // The cached alpha was read from a bitmap that is now gone, so it goes as well.
        if (m_alpha && (m_alpha->uFlags & BITMAP_ALLOCATED)) {
            Y_FreeBitmap(m_alpha);
            std::memset(m_alpha, 0, sizeof *m_alpha);
        }
    }
    int DoDeleteItems(int index, int count) {
        DoPutInList();
        const int st = Y_DeleteBitmapListItems(m_list, static_cast<uint32_t>(index), static_cast<uint32_t>(count));
        if (st != 1) return st;
        m_recorded = ListCount();
        if (m_recorded == 0) {
            DoFreeList();
            m_index = 0;
            Change(15);
            return 1;
        }
        // The removed items all lie after the current one, so its index and contents stand and no
        // event is sent.
        if (m_index < index) return 1;
        // Keeps the index inside the shortened list: with 5 items and index 4, deleting items 3
        // and 4 leaves 3 and the index becomes 2.
        m_index = static_cast<SHORT>(std::min<uint32_t>(static_cast<uint32_t>(m_index), m_recorded - 1));
        ReloadCurrent();
        Change(15);
        return 1;
    }
    void SelectListItem(SHORT i) {
        // The outgoing record is saved while m_index still points at its slot; one line later it
        // would overwrite the newly chosen item. The range of i is checked by put_BitmapListIndex,
        // not here.
        DoPutInList();
        m_index = i;
        ReloadCurrent();
        Change(271);
    }
    void Change(LONG n) {
        if (m_eventCounter == 0) FireChange(n, 0, 0);
    }
    void RgnChange() {
        if (m_eventCounter == 0) FireRgnChange();
    }

    // ---- member patterns -----------------------------------------------------------------------
    template <class T, class F> HRESULT Field(T *p, F get) {
        // A null output pointer is refused before anything else. The output is then cleared ahead
        // of the state check, so a failing call still leaves a defined value. The getter runs only
        // with an allocated bitmap, which lets the lambdas read m_bitmap without a test.
        if (!p) return E_POINTER;
        *p = T{};
        const int st = CheckBitmapState(false);
        if (st == 1) *p = get();
        return Ret(st);
    }
    // A field of the current bitmap set: the slot keeps it, then Change(ev).
    template <class F> HRESULT Store(LONG ev, F set) {
        const int st = CheckBitmapState(false);
        if (st != 1) return Ret(st);
        set();
        DoPutInList();
        if (ev) Change(ev);
        return S_OK;
    }
    // The common course of the region setters: check the state, run the kernel call, save the
    // record to its slot, then send the region event ahead of the general one. The save and both
    // events follow whatever status the call gave, and that status goes to the caller.
    template <class F> HRESULT RgnMember(SHORT *pRet, F call) {
        int st = CheckBitmapState(false);
        if (st != 1) return Ret(st, pRet);
        st = call();
        DoPutInList();
        RgnChange();
        Change(2);
        return Ret(st, pRet);
    }
    HRESULT ShownSize(FLOAT *p, bool width) {
        if (!p) return E_POINTER;
        *p = 0;
        const int st = CheckBitmapState(false);
        if (st != 1) return Ret(st);
        // Sizes are those of the image as shown. A stored 640 by 480 bitmap with RIGHT_TOP swaps,
        // so its width is taken from nHeight, 480. The scale axis still follows what the caller
        // asked for, not the stored field.
        const bool swap = Rotated(m_bitmap->nViewPerspective);
        const LONG v = (width != swap) ? m_bitmap->nWidth : m_bitmap->nHeight;
        *p = width ? yxcom::PixelsToScaleWidth(m_scale, v) : yxcom::PixelsToScaleHeight(m_scale, v);
        return S_OK;
    }
    HRESULT RgnBound(FLOAT *p, int which) {
        if (!p) return E_POINTER;
        *p = 0;
        int st = CheckBitmapState(false);
        if (st != 1) return Ret(st);
        RGNXFORM x = Identity();
        RECT r{};
        st = Y_GetBitmapRgnBounds(m_bitmap, &x, &r);
        if (st == 1) {
            switch (which) {
            case 0: *p = yxcom::PixelsToScaleLeft(m_scale, r.left); break;
            case 1: *p = yxcom::PixelsToScaleTop(m_scale, r.top); break;
            case 2: *p = yxcom::PixelsToScaleWidth(m_scale, r.right - r.left); break;
            // The height stays positive even if the bounds come with top and bottom reversed: top
            // 90 and bottom 10 give 80.
            default: *p = yxcom::PixelsToScaleHeight(m_scale, std::abs(r.bottom - r.top)); break;
            }
        }
        return Ret(st);
    }
    HRESULT PolyGet(SHORT i, FLOAT *p, bool x) {
        if (!p) return E_POINTER;
        *p = 0;
        // Points are kept in pixels and converted on reading, so after a change of scale the same
        // point reads back in the new units.
        if (i < 0 || static_cast<size_t>(i) >= m_poly.size()) return Ret(-13);
        *p = x ? yxcom::PixelsToScaleLeft(m_scale, m_poly[i].x) : yxcom::PixelsToScaleTop(m_scale, m_poly[i].y);
        return S_OK;
    }
    HRESULT PolyPut(SHORT i, FLOAT v, bool x) {
        if (i < 0 || static_cast<size_t>(i) >= m_poly.size()) return Ret(-13);
        if (x)
            m_poly[i].x = PosX(v);
        else
            m_poly[i].y = PosY(v);
        return S_OK;
    }
    HRESULT Levels(SHORT v, bool low) {
        int st = CheckBitmapState(false);
        if (st != 1) return Ret(st);
        bool changed = false;
        // Moves one end of the bit range and passes the other as it stands. Whether there is
        // something to save comes back in changed, apart from the status, so the two are tested
        // separately.
        st = low ? yxcom::ReworkLevelTable(m_bitmap, v, m_bitmap->nDataHighBit, &changed)
                 : yxcom::ReworkLevelTable(m_bitmap, m_bitmap->nDataLowBit, v, &changed);
        if (changed) {
            DoPutInList();
            Change(6);
        }
        return Ret(st);
    }
    HRESULT DibOut(LONG *pRet, int type) {
        if (!pRet) return Ret(-13);
        *pRet = 0;
        int st = CheckBitmapState(false);
        if (st == 1) {
            // GetDIB passes -1 to select the plain conversion, while GetDIB2 passes the type it
            // was given. The new handle goes to the caller and nothing here keeps it.
            HGLOBAL h = type < 0 ? Y_ConvertToDIB(m_bitmap) : Y_ConvertToDIB2(m_bitmap, type);
            *pRet = LongOf(h);
            if (!h) st = -1;
        }
        return Ret(st);
    }
    HRESULT ChangeInfo(LONG type, LONG *info, LONG *pRet, bool set) {
        if (pRet) *pRet = 0;
        // through the generic Invoke a script passes one LONG, not the record
        if (ReachedByInvoke(set ? 86 : 87)) return Ret(-13);
        if (!info) return S_OK;
        auto *rec = reinterpret_cast<uint8_t *>(info);
        // One copier serves both directions, so setting and getting share a single layout: wide at
        // bytes 8 to 23, narrow at 24 to 27 and four at 28 to 43. memcpy also means that the
        // record need not be aligned for 64-bit values.
        auto move = [&](void *mine, size_t at, size_t n) {
            if (set)
                std::memcpy(mine, rec + at, n);
            else
                std::memcpy(rec + at, mine, n);
        };
        switch (type) {
        case 1:
        case 5:
            move(m_info.wide, 8, sizeof m_info.wide);
            move(&m_info.narrow, 24, sizeof m_info.narrow);
            break;
        case 2: move(m_info.four, 28, sizeof m_info.four); break;
        // Types 3 and 4 carry no fields here but count as known, so *pRet becomes 1. An unknown
        // type returns S_OK with *pRet still 0 and the stored type unchanged.
        case 3:
        case 4: break;
        default: return S_OK;
        }
        static_assert(28 + sizeof m_info.four == kChangeInfoBytes, "the record's size");
        if (set) m_info.type = type;
        if (pRet) *pRet = 1;
        return S_OK;
    }

    // A picture of any other kind is rendered on black at its size on the screen.
    int RenderPicture(IPicture *pic) {
        LONG hmW = 0, hmH = 0;
        pic->get_Width(&hmW);
        pic->get_Height(&hmH);
        HDC screen = GetDC(nullptr);
        // Picture sizes are in hundredths of a millimetre, 2540 to the inch: a width of 5080 on a
        // screen of 96 dots per inch gives 192 pixels.
        const int w = MulDiv(GetDeviceCaps(screen, LOGPIXELSX), hmW, 2540);
        const int h = MulDiv(GetDeviceCaps(screen, LOGPIXELSY), hmH, 2540);
        // Remains the result if a size is not positive or GDI gives no memory DC or bitmap.
        int st = -1;
        HDC mem = CreateCompatibleDC(screen);
        HBITMAP bmp = w > 0 && h > 0 ? CreateCompatibleBitmap(screen, w, h) : nullptr;
        if (mem && bmp) {
            HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(bmp));
            OLE_HANDLE hpal = 0;
            pic->get_hPal(&hpal);
            HPALETTE oldPal = hpal ? SelectPalette(mem, HandleOf<HPALETTE>(hpal), FALSE) : nullptr;
            if (hpal) RealizePalette(mem);
            const RECT rc{0, 0, w, h};
            FillRect(mem, &rc, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            // The picture's y axis runs upwards, so the source starts at hmH and has a negative
            // height; otherwise the image would come out upside down.
            pic->Render(mem, 0, 0, w, h, 0, hmH, hmW, -hmH, nullptr);
            if (oldPal) SelectPalette(mem, oldPal, FALSE);
            // GDI wants the bitmap out of the memory DC before its bits are read or it is deleted,
            // so this comes ahead of the conversion.
            SelectObject(mem, old);
            st = Y_ConvertFromDDB(screen, m_bitmap, bmp, hpal ? HandleOf<HPALETTE>(hpal) : nullptr);
        }
        if (bmp) DeleteObject(reinterpret_cast<HGDIOBJ>(bmp));
        if (mem) DeleteDC(mem);
        ReleaseDC(nullptr, screen);
        return st;
    }

    // With no palette given, one of the system palette on a palette screen.
    static HPALETTE SystemPalette() {
        HDC screen = GetDC(nullptr);
        HPALETTE made = nullptr;
        if (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) {
            // LOGPALETTE already includes one entry, so the buffer holds the 256 read below with
            // one to spare.
            std::vector<uint8_t> buf(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY));
            auto *lp = reinterpret_cast<LOGPALETTE *>(buf.data());
            lp->palVersion = 0x300;
            lp->palNumEntries = 256;
            GetSystemPaletteEntries(screen, 0, 256, lp->palPalEntry);
            made = CreatePalette(lp);
        }
        ReleaseDC(nullptr, screen);
        return made;
    }

    // The bytes of rows padded to 4 bytes; false when they could not fit in
    // a block of size bytes (the product is never formed past it).
    static bool RowBytes(uint64_t width, uint64_t bpp, uint64_t rows, uint64_t size, uint64_t *bytes) {
        // Rounds a row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, which take 4
        // words or 16 bytes. The test divides the size where a product could overflow: 3 such rows
        // in a block of 40 bytes are refused, as 16 is more than 40 / 3 = 13.
        const uint64_t stride = (width * bpp + 31) / 32 * 4; // below 2^50
        if (rows && stride > size / rows) return false;
        *bytes = stride * rows;
        return true;
    }

    // A packed DIB: the info header (40, 108 or 124 bytes, bit-field masks
    // after a 40-byte one) or the core header, its colour table, then the
    // bits, each checked against the block's size.
    int ReadPackedDib(HGLOBAL h) {
        const uint64_t size = GlobalSize(h);
        auto *p = static_cast<const uint8_t *>(GlobalLock(h));
        if (!p) return -2;
        // The values are put together byte by byte, so neither the alignment of the block nor the
        // byte order of the host matters.
        auto rd32 = [&](size_t at) {
            return static_cast<uint32_t>(p[at]) | static_cast<uint32_t>(p[at + 1]) << 8 |
                   static_cast<uint32_t>(p[at + 2]) << 16 | static_cast<uint32_t>(p[at + 3]) << 24;
        };
        auto rd16 = [&](size_t at) { return static_cast<uint32_t>(p[at]) | static_cast<uint32_t>(p[at + 1]) << 8; };
        int st = -2;
        if (size >= 4) {
            // The header's first four bytes give its own length, which tells the layouts apart.
            // Any other length leaves known false and the status at -2.
            const uint32_t hs = rd32(0);
            uint64_t table = 0, masks = 0, bitsBytes = 0;
            bool known = false;
            if (hs == 12 && size >= 12) {
                const uint32_t w = rd16(4), hgt = rd16(6), bpp = rd16(10);
                // The core header names no colour count, so the table is always full, with 3 bytes
                // a colour: 256 * 3 = 768 bytes at 8 bits.
                table = bpp <= 8 ? (uint64_t{1} << bpp) * 3 : 0;
                known = RowBytes(w, bpp, hgt, size, &bitsBytes);
            } else if ((hs == 40 || hs == 108 || hs == 124) && size >= hs) {
                const int32_t w = static_cast<int32_t>(rd32(4)), hgt = static_cast<int32_t>(rd32(8));
                const uint32_t bpp = rd16(14), comp = rd32(16), image = rd32(20), used = rd32(32);
                // A count of 0 stands for the full table of the depth, such as 256 entries at 8
                // bits. At 24 bits there is no table unless the header names a count.
                const uint64_t colours = used ? used : bpp == 1 ? 2 : bpp == 4 ? 16 : bpp == 8 ? 256 : 0;
                table = colours * 4;
                // The longer headers hold the bit-field masks inside, so just the 40-byte one is
                // followed by 12 bytes of them.
                if (hs == 40 && comp == 3) masks = 12;
                // A negative height marks an image stored top down. It is widened to 64 bits
                // before the minus, because the smallest 32-bit value has no positive counterpart
                // in 32 bits.
                const uint64_t rows = hgt < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(hgt)) : uint64_t(hgt);
                // The size of compressed bits does not follow from width and height, so the
                // header's own image size is the one tested. For comp 0 and 3 RowBytes replaces it
                // with the computed size.
                bitsBytes = image;
                known = w >= 0 && (comp == 0 || comp == 3 ? RowBytes(static_cast<uint64_t>(w), bpp, rows, size, &bitsBytes)
                                                           : true);
            }
            const uint64_t start = uint64_t{hs} + masks + table;
            // start is tested first so that size - start cannot wrap below zero. For an 8-bit
            // image with a 40-byte header and no colour count, the bits begin at 40 + 0 + 1024 =
            // 1064.
            if (known && start <= size && bitsBytes <= size - start)
                st = Y_ConvertFromDIB(m_bitmap, p, p + start);
        }
        GlobalUnlock(h);
        return st;
    }

    HGLOBAL m_hBitmap = nullptr, m_hAlpha = nullptr;
    // Both point into the two global blocks, which stay locked until the destructor.
    struct_YORL_Bitmap *m_bitmap = nullptr, *m_alpha = nullptr;
    yxcom::HandOverBlock m_block;
    // Events pass only while this is exactly 0. EnableChangeEvents moves it by one up or down, so
    // a call with one value is undone by a call with the other.
    SHORT m_eventCounter = 0;
    HBITMAPLIST m_list = nullptr;
    bool m_listShared = false; // its handle was given out (BitmapList)
    SHORT m_index = 0;
    HDC m_dc = nullptr;
    SHORT m_dcUse = 0;
    // The list length as this object last saw it. Code here that adds or removes items must update
    // it, or Resync will take the difference for an outside change.
    uint32_t m_recorded = 0;
    VARIANT_BOOL m_methodErrors = VARIANT_TRUE, m_refBitmap = VARIANT_FALSE, m_refList = VARIANT_TRUE;
    yxcom::ScaleSettings m_scale;
    LONG m_minVal = 0, m_maxVal = 0;
    SHORT m_minBit = 0, m_maxBit = 0;
    std::vector<POINT> m_poly;
    LONG m_reserved1 = 0, m_reserved2 = 0;
    struct {
        LONG type = 0;
        int64_t wide[2] = {0, 0};
        int32_t narrow = 0;
        int32_t four[4] = {0, 0, 0, 0};
    } m_info;
    std::recursive_mutex m_lock;
    YxComConnectionPoint m_events;
};

} // namespace

HRESULT CreateRaster(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<Raster>(outer, iid, ppv); }

} // namespace yxraster
