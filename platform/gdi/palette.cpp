// Logical palettes.
#include "gdi.h"
#include "metafile.h"

#include <algorithm>
#include <cstring>

namespace yx::plat {

HandleTable<GdiObject> &GdiTable() {
    static auto *table = new HandleTable<GdiObject>(kTagGdi);
    return *table;
}

uintptr_t InsertGdiObject(std::shared_ptr<GdiObject> obj) {
    uintptr_t v = GdiTable().Insert(std::move(obj));
    if (v)
        LiveCounter(Live::GdiObjects)++;
    else
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return v;
}

std::shared_ptr<GdiObject> RemoveGdiObject(uintptr_t value) {
    std::shared_ptr<GdiObject> obj = GdiTable().Remove(value);
    if (obj) LiveCounter(Live::GdiObjects)--;
    return obj;
}

UINT NearestEntry(const std::vector<PALETTEENTRY> &entries, COLORREF cr) {
    int r = GetRValue(cr), g = GetGValue(cr), b = GetBValue(cr);
    UINT best = 0;
    long bestDist = -1;
    for (size_t i = 0; i < entries.size(); ++i) {
        long dr = entries[i].peRed - r, dg = entries[i].peGreen - g, db = entries[i].peBlue - b;
        long d = dr * dr + dg * dg + db * db;
        if (bestDist < 0 || d < bestDist) {
            bestDist = d;
            best = static_cast<UINT>(i);
            if (d == 0) break;
        }
    }
    return best;
}

} // namespace yx::plat

using namespace yx::plat;

namespace {
constexpr UINT kMaxEntries = 65535; // the entry count is a WORD
std::shared_ptr<Palette> GetPalette(HPALETTE h) { return GetGdiObject<Palette>(h, GdiKind::Palette); }
} // namespace

YXPLAT_API HPALETTE CreatePalette(const LOGPALETTE *pLogPalette) {
    if (!pLogPalette || pLogPalette->palNumEntries == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto pal = std::make_shared<Palette>();
    pal->entries.assign(pLogPalette->palPalEntry, pLogPalette->palPalEntry + pLogPalette->palNumEntries);
    return reinterpret_cast<HPALETTE>(InsertGdiObject(pal));
}

// With pEntries null: the number of entries.
YXPLAT_API UINT GetPaletteEntries(HPALETTE hPal, UINT iStart, UINT nEntries, PALETTEENTRY *pEntries) {
    std::shared_ptr<Palette> pal = GetPalette(hPal);
    if (!pal) return 0;
    std::lock_guard<std::mutex> lock(pal->mu);
    UINT count = static_cast<UINT>(pal->entries.size());
    if (!pEntries) return count;
    if (iStart >= count) return 0;
    UINT n = std::min(nEntries, count - iStart);
    memcpy(pEntries, pal->entries.data() + iStart, n * sizeof(PALETTEENTRY));
    return n;
}

YXPLAT_API UINT SetPaletteEntries(HPALETTE hPal, UINT iStart, UINT nEntries, const PALETTEENTRY *pEntries) {
    std::shared_ptr<Palette> pal = GetPalette(hPal);
    if (!pal || !pEntries) return 0;
    std::lock_guard<std::mutex> lock(pal->mu);
    UINT count = static_cast<UINT>(pal->entries.size());
    if (iStart >= count) return 0;
    UINT n = std::min(nEntries, count - iStart);
    memcpy(pal->entries.data() + iStart, pEntries, n * sizeof(PALETTEENTRY));
    return n;
}

// New entries are black with no flags.
YXPLAT_API BOOL ResizePalette(HPALETTE hPal, UINT nEntries) {
    std::shared_ptr<Palette> pal = GetPalette(hPal);
    if (!pal) return FALSE;
    if (nEntries == 0 || nEntries > kMaxEntries) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(pal->mu);
    pal->entries.resize(nEntries, PALETTEENTRY{0, 0, 0, 0});
    return TRUE;
}

// The colour's top byte is ignored.
YXPLAT_API UINT GetNearestPaletteIndex(HPALETTE hPal, COLORREF crColor) {
    std::shared_ptr<Palette> pal = GetPalette(hPal);
    if (!pal) return CLR_INVALID;
    std::lock_guard<std::mutex> lock(pal->mu);
    return NearestEntry(pal->entries, crColor);
}

// Palettes, bitmaps not selected into a DC, regions; device contexts go
// with ReleaseDC or DeleteDC.
YXPLAT_API BOOL DeleteObject(HGDIOBJ hObject) {
    MetaObjectDeleted(hObject);
    std::shared_ptr<GdiObject> obj = GdiTable().Get(FromHandle(hObject));
    const bool selected = obj && obj->kind == GdiKind::Bitmap && static_cast<Bitmap &>(*obj).selected > 0;
    const bool stockFont = obj && obj->kind == GdiKind::Font && static_cast<Font &>(*obj).stock;
    if (obj && obj->kind == GdiKind::Brush && static_cast<Brush &>(*obj).stock) return TRUE; // kept
    if (obj && obj->kind == GdiKind::Palette && static_cast<Palette &>(*obj).stock) return TRUE;
    if (obj && obj->kind == GdiKind::Pen && static_cast<Pen &>(*obj).stock) return TRUE;
    if (!obj || obj->kind == GdiKind::Dc || selected || stockFont || !RemoveGdiObject(FromHandle(hObject))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// A palette answers its entry count as a WORD; with pvObject null the size
// needed.
YXPLAT_API int GetObjectA(HGDIOBJ hObject, int cbBuffer, void *pvObject) {
    std::shared_ptr<GdiObject> obj = GdiTable().Get(FromHandle(hObject));
    if (obj && obj->kind == GdiKind::Bitmap) return GetBitmapObject(static_cast<const Bitmap &>(*obj), cbBuffer, pvObject);
    if (obj && obj->kind == GdiKind::Brush) return GetBrushObject(static_cast<const Brush &>(*obj), cbBuffer, pvObject);
    if (obj && obj->kind == GdiKind::Font) return GetFontObject(static_cast<const Font &>(*obj), cbBuffer, pvObject);
    if (obj && obj->kind == GdiKind::Pen) return GetPenObject(static_cast<const Pen &>(*obj), cbBuffer, pvObject);
    if (!obj || obj->kind != GdiKind::Palette) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!pvObject) return static_cast<int>(sizeof(WORD));
    if (cbBuffer < static_cast<int>(sizeof(WORD))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    auto *pal = static_cast<Palette *>(obj.get());
    std::lock_guard<std::mutex> lock(pal->mu);
    WORD count = static_cast<WORD>(pal->entries.size());
    memcpy(pvObject, &count, sizeof count);
    return static_cast<int>(sizeof(WORD));
}

// Brushes have no realised state here (patterns follow the DC's brush
// origin at each use) and a palette is mapped afresh at each selection.
YXPLAT_API BOOL UnrealizeObject(HGDIOBJ hObject) {
    const DWORD type = GetObjectType(hObject);
    if (type == OBJ_BRUSH || type == OBJ_PAL) return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

YXPLAT_API DWORD GetObjectType(HGDIOBJ hObject) {
    std::shared_ptr<GdiObject> obj = GdiTable().Get(FromHandle(hObject));
    if (!obj) return 0;
    switch (obj->kind) {
    case GdiKind::Pen: return static_cast<const Pen &>(*obj).extended ? OBJ_EXTPEN : OBJ_PEN;
    case GdiKind::Brush: return OBJ_BRUSH;
    case GdiKind::Dc: return OBJ_DC;
    case GdiKind::Palette: return OBJ_PAL;
    case GdiKind::Font: return OBJ_FONT;
    case GdiKind::Bitmap: return OBJ_BITMAP;
    case GdiKind::Region: return OBJ_REGION;
    default: return 0;
    }
}
