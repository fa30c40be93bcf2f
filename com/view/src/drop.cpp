// Files dropped on the view's window (OleDropFile, and the load into the
// view's own Raster when OleDropAutoLoad asks for it), and the control's
// icon the paint shows in design mode while there is no bitmap.
#include "view.h"

#include <string>

namespace yxrasterview {
namespace {

// The Raster I/O object and the two members a drop uses (its IDL's DISPIDs).
const CLSID kRasterIO = {0x87D24443, 0xB340, 0x4DC8, {0xA5, 0x6B, 0x91, 0xD0, 0x99, 0xCD, 0x2A, 0xF6}};
constexpr DISPID kIoEnableMethodErrors = 8, kIoLoad = 55;

// Icon 2: a framed picture with a hill, registered with the module on first use.
HICON ControlIcon() {
    static HICON icon = [] {
        HINSTANCE self = YxModuleFromAddress(reinterpret_cast<const void *>(&ControlIcon));
        // a monochrome icon: the AND rows (all opaque) over the XOR rows (set = white)
        uint8_t rows[64 * 4] = {};
        for (int y = 0; y < 32; ++y) {
            uint32_t xorRow = 0;
            if (y >= 5 && y < 27)
                for (int x = 3; x < 29; ++x) {
                    const bool edge = y < 7 || y >= 25 || x < 5 || x >= 27;
                    const bool hill = y >= 14 && y < 25 && x >= 16 - (y - 14) && x < 17 + (y - 14);
                    if (!edge && !hill) xorRow |= 1u << (31 - x);
                }
            for (int b = 0; b < 4; ++b) rows[(32 + y) * 4 + b] = static_cast<uint8_t>(xorRow >> (24 - 8 * b));
        }
        HBITMAP mask = CreateBitmap(32, 64, 1, 1, rows);
        ICONINFO ii{TRUE, 0, 0, mask, nullptr};
        HICON h = mask && YxRegisterIconResource(self, MAKEINTRESOURCEA(2), &ii) ? LoadIconA(self, MAKEINTRESOURCEA(2))
                                                                               : nullptr;
        if (mask) DeleteObject(reinterpret_cast<HGDIOBJ>(mask));
        return h;
    }();
    return icon;
}

// The icon goes with the module.
__attribute__((destructor)) void DropResources() {
    YxUnregisterModuleResources(YxModuleFromAddress(reinterpret_cast<const void *>(&ControlIcon)));
}

HRESULT CallIo(IDispatch *io, DISPID id, WORD flags, VARIANT *args, UINT count) {
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS dp{args, flags == DISPATCH_PROPERTYPUT ? &named : nullptr, count, flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
    VARIANT ret;
    VariantInit(&ret);
    const HRESULT hr = io->Invoke(id, IID_NULL, 0x409, flags, &dp, &ret, nullptr, nullptr);
    VariantClear(&ret);
    return hr;
}

} // namespace

void CYorlRasterView::ViewPaintNoBitmap(HDC hdc, const RECT &dst) {
    if (AmbientUserMode()) return;
    if (HICON icon = ControlIcon()) DrawIcon(hdc, dst.left, dst.top, icon);
}

HRESULT CYorlRasterView::get_OleDropAllowed(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = m_dropAllowed;
    return S_OK;
}
HRESULT CYorlRasterView::put_OleDropAllowed(VARIANT_BOOL v) {
    m_dropAllowed = v ? VARIANT_TRUE : VARIANT_FALSE;
    RegisterDrop(m_dropAllowed != VARIANT_FALSE);
    return S_OK;
}
HRESULT CYorlRasterView::get_OleDropAutoLoad(VARIANT_BOOL *p) {
    if (!p) return E_POINTER;
    *p = st.OleDropAutoLoad;
    return S_OK;
}
HRESULT CYorlRasterView::put_OleDropAutoLoad(VARIANT_BOOL v) {
    st.OleDropAutoLoad = v ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

void CYorlRasterView::RegisterDrop(bool on) {
    HWND w = Window();
    if (on && w && !m_dropRegistered) {
        if (!m_drop) m_drop = yxview::NewDropTarget(*this);
        m_dropRegistered = RegisterDragDrop(w, m_drop) == S_OK;
    } else if (!on && m_dropRegistered) {
        if (w) RevokeDragDrop(w);
        m_dropRegistered = false;
    }
}

bool CYorlRasterView::DroppedFile(const std::string &name, bool) {
    std::u16string w(name.begin(), name.end());
    BSTR b = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
    if (!EventsFrozen()) _YorlRasterViewEventsFire::OleDropFile(Events(), b);
    if (st.OleDropAutoLoad && b) {
        // the file into the view's own Raster; a failure is not the drop's
        IDispatch *io = nullptr;
        IYorlRaster *raster = nullptr;
        if (SUCCEEDED(CoCreateInstance(kRasterIO, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void **>(&io))) &&
            io && SUCCEEDED(get_Raster(&raster)) && raster) {
            VARIANT off;
            VariantInit(&off);
            off.vt = VT_BOOL;
            off.boolVal = VARIANT_FALSE;
            CallIo(io, kIoEnableMethodErrors, DISPATCH_PROPERTYPUT, &off, 1);
            // Load (Raster, name, bits per pixel 0, page 0, pages -1), arguments last first
            VARIANT args[5];
            for (VARIANT &a : args) VariantInit(&a);
            args[4].vt = VT_DISPATCH, args[4].pdispVal = raster;
            args[3].vt = VT_BSTR, args[3].bstrVal = b;
            args[2].vt = VT_I2, args[2].iVal = 0;
            args[1].vt = VT_I4, args[1].lVal = 0;
            args[0].vt = VT_I4, args[0].lVal = -1;
            CallIo(io, kIoLoad, DISPATCH_METHOD, args, 5);
        }
        if (raster) raster->Release();
        if (io) io->Release();
    }
    SysFreeString(b);
    return true;
}

} // namespace yxrasterview
