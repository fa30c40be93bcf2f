// GDI objects of the platform layer: one generation-checked table of typed
// objects (palettes, device contexts; bitmaps, pens and brushes later).
#pragma once

#include "../base/handles.h"

#include <vector>

namespace yx::plat {

enum class GdiKind { Palette, Dc };

struct GdiObject {
    explicit GdiObject(GdiKind k) : kind(k) {}
    virtual ~GdiObject() = default;
    const GdiKind kind;
    std::mutex mu; // guards the fields of the derived object
};

struct Palette : GdiObject {
    Palette() : GdiObject(GdiKind::Palette) {}
    std::vector<PALETTEENTRY> entries;
};

// Kinds of device context; the screen is the only one so far.
enum class DcKind { Screen, Window };

struct Dc : GdiObject {
    Dc() : GdiObject(GdiKind::Dc) {}
    DcKind dcKind = DcKind::Screen;
    HWND hwnd = nullptr;
};

HandleTable<GdiObject> &GdiTable();
uintptr_t InsertGdiObject(std::shared_ptr<GdiObject> obj);
std::shared_ptr<GdiObject> RemoveGdiObject(uintptr_t value);

template <class T>
std::shared_ptr<T> GetGdiObject(const void *h, GdiKind kind) {
    std::shared_ptr<GdiObject> obj = GdiTable().Get(FromHandle(h));
    if (!obj || obj->kind != kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return std::static_pointer_cast<T>(obj);
}

// Nearest entry by squared RGB distance, the first one on ties.
UINT NearestEntry(const std::vector<PALETTEENTRY> &entries, COLORREF cr);

} // namespace yx::plat
