// What the database objects do with the Raster object they are given: find
// its own bitmap (making a 1 x 1 one when it has none, if asked) and move a
// loaded bitmap into it by reference. Templates over the Raster's interface,
// so that only the servers that hold one need its type library.
#pragma once

#include "handover.h"

#include <yx/yxkernel.h>

namespace yxcom {

// The Raster's own bitmap, used in place while view lives: 1, or -2 for
// none. Without create, a Raster without a bitmap gives 1 and no bitmap.
template <class Raster> int GetRasterBitmap(Raster *raster, HandOverView *view, struct_YORL_Bitmap **bitmap,
                                            bool create = true) {
    *bitmap = nullptr;
    if (!raster) return -2;
    LONG v = 0;
    if (FAILED(raster->get_Bitmap(&v))) v = 0;
    if (!v && !create) return 1;
    if (!v) {
        SHORT s = 0;
        if (FAILED(raster->CreateBitmap(1.0f, 1.0f, 0, &s)) || FAILED(raster->get_Bitmap(&v))) v = 0;
    }
    if (!v || OpenHandOver(v, view) != 1 || !view->Bitmap()) return -2;
    *bitmap = view->Bitmap();
    return 1;
}

// The loaded bitmap (in global memory, as a block's bitmap is) moves into
// the Raster, whose RefBitmap is put back afterwards: 1, -1 or -2.
template <class Raster> int MoveIntoRaster(Raster *raster, struct_YORL_Bitmap *loaded) {
    if (!raster) return -2;
    Y_ReleaseBitmap(loaded);
    HandOverBlock block;
    if (!block.BuildHandOver(loaded, nullptr, nullptr, 0)) return -1;
    VARIANT_BOOL ref = VARIANT_FALSE;
    if (FAILED(raster->get_RefBitmap(&ref)) || FAILED(raster->put_RefBitmap(VARIANT_TRUE))) return -2;
    const HRESULT hr = raster->put_Bitmap(block.Value());
    raster->put_RefBitmap(ref);
    return SUCCEEDED(hr) && !(loaded->uFlags & 1) ? 1 : -2;
}

// The Raster property: the get answers the attached object (a new
// reference) or S_FALSE with null; the put keeps the argument's Raster
// interface (iid), or nothing and S_FALSE.
template <class Raster> HRESULT GetRasterProperty(Raster *attached, const IID &iid, Raster **pp) {
    if (!pp) return E_POINTER;
    *pp = nullptr;
    if (!attached) return S_FALSE;
    return SUCCEEDED(attached->QueryInterface(iid, reinterpret_cast<void **>(pp))) ? S_OK : S_FALSE;
}
template <class Raster> HRESULT PutRasterProperty(Raster **slot, const IID &iid, Raster *p) {
    if (*slot) (*slot)->Release();
    *slot = nullptr;
    if (!p || FAILED(p->QueryInterface(iid, reinterpret_cast<void **>(slot))) || !*slot) {
        *slot = nullptr;
        return S_FALSE;
    }
    return S_OK;
}

} // namespace yxcom
