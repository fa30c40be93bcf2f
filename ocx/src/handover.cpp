// The Bitmap property, RefBitmap, the hand-over callback and the two
// exported functions that exchange a bitmap record with a held control.
#include "ocx.h"
#include "export_guard.h"

#include <cstring>

namespace yxocx {
namespace {

// Going through uint32_t zero-extends the value on 64-bit systems: 0x80001000 becomes
// 0x0000000080001000 and does not pick up high bits from a sign.
HGLOBAL HandleOf(OLE_HANDLE v) { return reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(static_cast<uint32_t>(v))); }

// The control's dispatch interface, directly or through its extender.
IDispatch *ControlDispatch(IUnknown *unk) {
    // A non-null result carries a reference that the caller must release, as both exported
    // functions do on their way out.
    if (!unk) return nullptr;
    IDispatch *d = nullptr;
    if (SUCCEEDED(unk->QueryInterface(DIID__DYorl, reinterpret_cast<void **>(&d))) && d) return d;
    IYxControlExtender *ext = nullptr;
    if (SUCCEEDED(unk->QueryInterface(IID_IYxControlExtender, reinterpret_cast<void **>(&ext))) && ext) {
        // Reset because the failed query above may have left something in d, and reset again if
        // GetControl fails, so null reliably means that no control was found.
        d = nullptr;
        if (FAILED(ext->GetControl(DIID__DYorl, reinterpret_cast<void **>(&d)))) d = nullptr;
        ext->Release();
    }
    return d;
}

} // namespace

void CYorlCtrl::TakenAway() {
    // the image now belongs to the receiver: the list must not free it with the item
    if (m_list) {
        uint32_t count = 0;
        Y_GetBitmapListCount(m_list, &count);
        if (m_listIndex < count) {
            Y_SetBitmapListItem(m_list, m_listIndex, nullptr);
            Y_DeleteBitmapListItems(m_list, m_listIndex, 1);
        }
        // The count is read again because the deletion changed it. With three items and index 0
        // taken, the next item slides into index 0 and is shown; with index 2 taken, the count is
        // 2 and the index steps back to 1. An emptied list is destroyed.
        Y_GetBitmapListCount(m_list, &count);
        m_listCount = count;
        if (!count) {
            Y_DestroyBitmapList(m_list);
            m_list = nullptr;
            m_listIndex = 0;
        } else if (m_listIndex >= count) {
            m_listIndex = count - 1;
        }
    }
    // The record is reset here and not released with Y_FreeBitmap as in put_Bitmap, because the
    // image it names is now the receiver's.
    Y_InitBitmap(m_bitmap, 0, 0, 0);
    if (m_list) {
        Y_GetBitmapListItem(m_list, m_listIndex, m_bitmap);
    } else {
        // Without a list item to show, a minimal bitmap takes the place, so the control still
        // holds an allocated record.
        Y_CreateBitmap(m_bitmap, 1, 1, 1, 1, 0, nullptr, 2, nullptr, 0);
    }
    CacheFacts();
    m_core.request |= 0x07;
    Sync();
    // The event comes after CacheFacts and Sync so that a handler reading the control's properties
    // finds the new bitmap's values.
    m_dataChanged = VARIANT_TRUE;
    if (!EventsFrozen()) _DYorlEventsFire::Change(Events());
    RefreshStep();
}

// Called by whoever received the block, with the control as owner. Code 1 says the image was
// taken, code 3 that it was changed in place; any other code is answered with -16.
int CYorlCtrl::HandOverCallback(int code, BITMAPHANDOVER *, void *owner) {
    auto *self = static_cast<CYorlCtrl *>(owner);
    if (!self) return -13;
    if (code == 1) {
        // The magnifier is stopped while the image is still in place; TakenAway then replaces it.
        self->StopMagForUserMode();
        self->TakenAway();
        return 1;
    }
    if (code == 3) {
        self->Sync();
        self->AutoRects(false, nullptr, true);
        // The receiver leaves its change bits in the block. Without a valid block they count as 0.
        // Flags of 0x01 cause a second Sync but no Change event; 0x02 brings both.
        const uint32_t flags = self->m_handOver.Valid() ? self->m_handOver.Block()->uFlags : 0;
        self->m_core.request |= flags;
        if (flags & 0x07) self->Sync();
        if (flags & 0x02) {
            self->m_dataChanged = VARIANT_TRUE;
            if (!self->EventsFrozen()) _DYorlEventsFire::Change(self->Events());
        }
        self->RefreshStep();
        self->RestartMagGlass();
        return 1;
    }
    return -16;
}

HRESULT CYorlCtrl::get_Bitmap(OLE_HANDLE *p) {
    if (!p) return E_POINTER;
    *p = 0;
    if (HRESULT hr = RunTimeOnly(); FAILED(hr)) return hr;
    // An empty control is not an error: the result stays 0.
    if (!Allocated()) return S_OK;
    // The block names this control and its callback, so a receiver's report finds its way back. It
    // stays with m_handOver, whose handle put_Bitmap compares against.
    if (m_handOver.BuildHandOver(m_bitmap, &CYorlCtrl::HandOverCallback, this, 0))
        *p = static_cast<OLE_HANDLE>(m_handOver.Value());
    return S_OK;
}

HRESULT CYorlCtrl::put_Bitmap(OLE_HANDLE v) {
    int status = 1;
    // While m_getBitmapDCs is set and nothing is playing, the bitmap must stay in place, and the
    // call ends with -2 before anything is touched.
    if (!m_playing && m_getBitmapDCs) {
        status = -2;
    } else if (v && HandleOf(v) == m_handOver.Handle()) {
        // the control's own block: the bitmap stays as it is
        AfterNewBitmap(false);
    } else {
        // The old image goes before the new value is opened, so 0 or a value that fails to open
        // leaves the control empty. The list slot is cleared as well, or it would still name the
        // freed image.
        Y_FreeBitmap(m_bitmap);
        if (m_list) Y_SetBitmapListItem(m_list, m_listIndex, nullptr);
        if (v) {
            yxcom::HandOverView view;
            status = yxcom::OpenHandOver(static_cast<LONG>(v), &view);
            // by reference the source hears code 1 with this control's block
            if (status == 1)
                status = yxcom::TakeHandOver(view, m_bitmap, st.RefBitmap != VARIANT_FALSE,
                                             {&m_handOver, &CYorlCtrl::HandOverCallback, this});
        }
        AfterNewBitmap(false);
    }
    // A property put has no result parameter, so the code lands in a local and is dropped.
    SHORT code = 0;
    return ReportStatus(status, false, false, &code);
}

HRESULT CYorlCtrl::get_RefBitmap(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = st.RefBitmap;
    return S_OK;
}
HRESULT CYorlCtrl::put_RefBitmap(VARIANT_BOOL v) {
    st.RefBitmap = v ? VARIANT_TRUE : VARIANT_FALSE;
    SetModified();
    return S_OK;
}

} // namespace yxocx

using namespace yxocx;

extern "C" YX_EXPORT int Y_GetControlBitmap(IUnknown *control, struct_YORL_Bitmap *bitmap) try {
    if (!bitmap) return -13;
    IDispatch *d = ControlDispatch(control);
    if (!d) return -13;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT r;
    VariantInit(&r);
    int status;
    // Member 1 is the Bitmap property. Its value is coerced to VT_I4 because the hand-over is
    // opened from a LONG, whatever integer type the control returned.
    if (FAILED(d->Invoke(1, IID_NULL, 0x409, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr)) ||
        FAILED(VariantChangeType(&r, &r, 0, VT_I4))) {
        status = -13;
    } else {
        yxcom::HandOverView view;
        status = yxcom::OpenHandOver(r.lVal, &view);
        // The caller's record gets a copy, so the control keeps its image and the two can be freed
        // independently.
        if (status == 1) status = Y_CopyBitmap(bitmap, view.Bitmap());
    }
    VariantClear(&r);
    d->Release();
    return status;
} YX_CATCH(-1)

extern "C" YX_EXPORT int Y_SetControlBitmap(IUnknown *control, struct_YORL_Bitmap *bitmap) try {
    if (!bitmap) return -13;
    IDispatch *d = ControlDispatch(control);
    if (!d) return -13;
    // GHND gives zeroed memory, so the record starts out empty before it is filled.
    HGLOBAL h = GlobalAlloc(GHND, sizeof(struct_YORL_Bitmap));
    auto *rec = h ? static_cast<struct_YORL_Bitmap *>(GlobalLock(h)) : nullptr;
    if (!rec) {
        if (h) GlobalFree(h);
        d->Release();
        return -1;
    }
    // the control always gets a copy of its own: moving the caller's record
    // would leave the caller naming an image the control frees
    int status = 1;
    // Bit 1 of uFlags decides whether there is image data to duplicate; without it the bare record
    // is enough, and nothing needs freeing later.
    if (bitmap->uFlags & 1) status = Y_CopyBitmap(rec, bitmap);
    else std::memcpy(rec, bitmap, sizeof *rec);
    if (status == 1) {
        YxHandOverRecord(h, YXHANDOVER_RECORD);
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = static_cast<LONG>(reinterpret_cast<uintptr_t>(h));
        // Automation requires the new value of a property put to be named DISPID_PROPERTYPUT.
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS dp{&v, &named, 1, 1};
        if (FAILED(d->Invoke(1, IID_NULL, 0x409, DISPATCH_PROPERTYPUT, &dp, nullptr, nullptr, nullptr))) status = -13;
        // The handle is registered for the duration of the call and forgotten before the memory is
        // freed, so the registry does not keep a dead handle.
        YxHandOverForget(h);
        if (bitmap->uFlags & 1) Y_FreeBitmap(rec); // a moved record is zeroed already
    }
    GlobalUnlock(h);
    GlobalFree(h);
    d->Release();
    return status;
} YX_CATCH(-1)
