// Devices: the virtual screen behind GetDC(NULL) and the virtual devices that
// tests make (raster displays or printers of 1 to 32 bits), their caps, their
// system palettes and the realisation of logical palettes on them, and the
// log of StretchDIBits and palette calls that tests read.
#include "../base/guard.h"
#include "gdi.h"
#include "../present/present.h"
#include "../user/user.h"
#include "metafile.h"

#include <yxplat_testing.h>

#include <algorithm>
#include <cstring>

namespace yx::plat {
namespace {

// RC_PALETTE is left out here because it depends on the device: GetDeviceCaps adds it for palette
// devices.
constexpr int kRasterCaps = RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT |
                            RC_STRETCHBLT | RC_FLOODFILL | RC_STRETCHDIB | RC_DEVBITS;
// The limit is inclusive and applies to each side alone. A 32768 x 32768 device at 32 bits passes
// it but needs 4 GB, so MakeSurface still refuses it.
constexpr int kMaxDeviceSide = 1 << 15;

// The 20 static colours of a 256-entry system palette (0-9, 246-255) and a
// gray ramp from black to white in the entries between.
void DefaultSystemPalette(PALETTEENTRY *p) {
    static const BYTE kLow[10][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},     {128, 128, 0},
                                     {0, 0, 128},   {128, 0, 128}, {0, 128, 128},   {192, 192, 192},
                                     {192, 220, 192}, {166, 202, 240}};
    static const BYTE kHigh[10][3] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},
                                      {0, 255, 0},     {255, 255, 0},   {0, 0, 255},     {255, 0, 255},
                                      {0, 255, 255},   {255, 255, 255}};
    for (int i = 0; i < 10; ++i) {
        p[i] = PALETTEENTRY{kLow[i][0], kLow[i][1], kLow[i][2], 0};
        p[246 + i] = PALETTEENTRY{kHigh[i][0], kHigh[i][1], kHigh[i][2], 0};
    }
    for (int i = 10; i < 246; ++i) {
        // Adding 117, half of 235, rounds to the nearest level. Entry 10 gives 117 / 235 = 0,
        // entry 11 gives 372 / 235 = 1 and entry 245 gives (59925 + 117) / 235 = 255, so both ends
        // of the ramp are exact.
        BYTE g = static_cast<BYTE>(((i - 10) * 255 + 117) / 235);
        p[i] = PALETTEENTRY{g, g, g, 0};
    }
}

// Fixed colours of devices without a palette below 16 bits.
std::vector<PALETTEENTRY> FixedColours(int bits) {
    if (bits == 1) return {{0, 0, 0, 0}, {255, 255, 255, 0}};
    if (bits == 4)
        return {{0, 0, 0, 0},       {128, 0, 0, 0},   {0, 128, 0, 0},   {128, 128, 0, 0},
                {0, 0, 128, 0},     {128, 0, 128, 0}, {0, 128, 128, 0}, {192, 192, 192, 0},
                {128, 128, 128, 0}, {255, 0, 0, 0},   {0, 255, 0, 0},   {255, 255, 0, 0},
                {0, 0, 255, 0},     {255, 0, 255, 0}, {0, 255, 255, 0}, {255, 255, 255, 0}};
    // DefaultSystemPalette writes entries 0 to 255 through a bare pointer, so the vector must have
    // its full size before the call.
    std::vector<PALETTEENTRY> p(256);
    DefaultSystemPalette(p.data());
    return p;
}

// Device set-up; a palette device gets the default system palette with the
// caller's entries over it. Caller holds dev.mu or owns dev alone.
void SetUpDevice(Device &dev, int bits, int width, int height, bool palette, const PALETTEENTRY *entries,
                 int nEntries) {
    dev.bits = bits;
    dev.width = width;
    dev.height = height;
    // A palette asked for above 8 bits is dropped without an error. The palette code can therefore
    // count on a system table that is not empty whenever this flag is set.
    dev.palette = palette && bits <= 8;
    dev.system = bits <= 8 ? FixedColours(bits) : std::vector<PALETTEENTRY>{};
    // The caller's entries replace the fixed colours of a device without a palette too. The sign
    // is tested first because a negative count would turn into a huge size_t; surplus entries are
    // cut, so 300 entries on a 4-bit device copy 16.
    if (bits <= 8 && entries && nEntries > 0)
        std::memcpy(dev.system.data(), entries, std::min<size_t>(nEntries, dev.system.size()) * sizeof(PALETTEENTRY));
    dev.statics = dev.palette ? (bits == 8 ? 20 : 2) : 0;
    // One mark per system entry: 0 is free, 1 is held by a foreground realisation, 2 by a
    // background one. A new set-up forgets all earlier claims.
    dev.claimed.assign(dev.system.size(), 0);
    // The surface is a new object each time, and that is how GetSurfaceDc notices a change of
    // screen. It gets its own copy of the colours, so later changes to dev.system must be written
    // to the surface as well, as Realize does.
    dev.surface = MakeSurface(bits, width, height, bits <= 8 ? &dev.system : nullptr);
}

// Looks the DC up without binding it to its device's current surface; calls that are about to draw
// go through GetSurfaceDc instead.
std::shared_ptr<Dc> AnyDc(HDC h) { return GetGdiObject<Dc>(h, GdiKind::Dc); }

} // namespace

// The stock palette: the 20 static colours.
uintptr_t DefaultPaletteHandle() {
    // The initialiser of a local static runs once even with several threads, so each caller gets
    // the same handle. SelectPalette relies on this when it compares handles to recognise the
    // stock palette.
    static uintptr_t h = [] {
        auto pal = std::make_shared<Palette>();
        PALETTEENTRY sys[256];
        DefaultSystemPalette(sys);
        pal->entries.assign(sys, sys + 10);
        // The two halves are closed up, so logical entries 10 to 19 are system entries 246 to 255:
        // stock entry 10 is (255, 251, 240).
        pal->entries.insert(pal->entries.end(), sys + 246, sys + 256);
        pal->stock = true;
        uintptr_t v = InsertGdiObject(pal);
        // Takes the permanent stock palette out of the count of live objects, but only if the
        // insert gave a handle.
        if (v) LiveCounter(Live::GdiObjects)--;
        return v;
    }();
    return h;
}

namespace {

// Squared distance in RGB, at most 3 * 255 * 255 = 195075. It is 0 only for equal colours, which
// Realize uses as its test for an exact match; peFlags plays no part.
long Distance(const PALETTEENTRY &e, COLORREF cr) {
    const long dr = e.peRed - GetRValue(cr), dg = e.peGreen - GetGValue(cr), db = e.peBlue - GetBValue(cr);
    return dr * dr + dg * dg + db * db;
}

COLORREF EntryColour(const PALETTEENTRY &e) { return RGB(e.peRed, e.peGreen, e.peBlue); }

// Nearest system entry among the statics, `extra` and, with `claimed`, every
// entry a realisation holds. Caller holds dev.mu.
uint32_t NearestSystem(const Device &dev, COLORREF cr, const std::vector<uint32_t> &extra, bool claimed) {
    uint32_t best = 0;
    long bestDist = -1;
    // A bestDist of -1 means nothing was looked at yet. Ties go to the lower index whatever the
    // order of the calls, so an entry from `extra` can still win over an equally near static that
    // came first. With no candidates the answer is 0.
    auto consider = [&](uint32_t i) {
        const long d = Distance(dev.system[i], cr);
        if (bestDist < 0 || d < bestDist || (d == bestDist && i < best)) best = i, bestDist = d;
    };
    for (uint32_t i = 0; i < dev.system.size(); ++i)
        if (dev.IsStatic(i) || (claimed && dev.claimed[i])) consider(i);
    for (uint32_t i : extra)
        if (i < dev.system.size()) consider(i);
    return best;
}

// Realises the DC's palette on its device; answers the system entries whose
// colour changed. A foreground realisation frees what earlier ones claimed
// and takes the free entries first; a background one takes only free ones.
UINT Realize(Dc &dc, const Palette &pal) {
    // The caller holds dc.mu, as palBackground and palMap belong to the DC, and pal.mu, so that
    // the entries hold still. The device lock comes last; taking these locks in another order
    // elsewhere could deadlock.
    Device &dev = *dc.device;
    std::lock_guard<std::mutex> lock(dev.mu);
    // Only the claims are dropped. The colours stay in the system table until an entry is taken
    // again, so realising the same palette twice in a row changes nothing the second time.
    if (!dc.palBackground)
        for (auto &c : dev.claimed) c = 0;
    UINT changed = 0;
    std::vector<uint32_t> map(pal.entries.size());
    const uint32_t size = static_cast<uint32_t>(dev.system.size());
    for (size_t k = 0; k < pal.entries.size(); ++k) {
        const PALETTEENTRY &e = pal.entries[k];
        // An explicit entry names a system index, not a colour: peRed is the low byte and peGreen
        // the high one. Red 4 with green 1 is 260, which wraps to 4 on 256 entries. It claims
        // nothing and changes nothing.
        if (e.peFlags & PC_EXPLICIT) {
            map[k] = static_cast<uint32_t>(e.peRed | e.peGreen << 8) % size;
            continue;
        }
        const COLORREF cr = EntryColour(e);
        bool found = false;
        // First choice: share a static or claimed entry of exactly this colour, so duplicates in a
        // palette use up one system entry. PC_RESERVED and PC_NOCOLLAPSE entries skip this and go
        // on to ask for an entry of their own.
        if (!(e.peFlags & (PC_RESERVED | PC_NOCOLLAPSE)))
            for (uint32_t i = 0; i < size && !found; ++i)
                if ((dev.IsStatic(i) || dev.claimed[i]) && Distance(dev.system[i], cr) == 0) map[k] = i, found = true;
        // Second choice: the first free entry that is not static. If it already has the right
        // colour and flags it is claimed but not counted as changed.
        for (uint32_t i = 0; i < size && !found; ++i)
            if (!dev.IsStatic(i) && !dev.claimed[i]) {
                if (Distance(dev.system[i], cr) != 0 || dev.system[i].peFlags != e.peFlags) {
                    dev.system[i] = PALETTEENTRY{e.peRed, e.peGreen, e.peBlue, e.peFlags};
                    // The surface has its own colour table, so it is changed along with the system
                    // palette; pixels already drawn with this index take the new colour.
                    if (dev.surface && i < dev.surface->colors.size())
                        dev.surface->colors[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
                    ++changed;
                }
                dev.claimed[i] = dc.palBackground ? 2 : 1;
                map[k] = i, found = true;
            }
        // Last resort when no free entry is left: the nearest static or claimed one. It is shared
        // and its colour is left alone, so the logical colour is only approximated.
        if (!found) map[k] = NearestSystem(dev, cr, {}, true);
    }
    // palMap[k] is the system index for logical entry k. ColourToRaw reads it to turn palette
    // colours into pixel values.
    dc.palMap = std::move(map);
    return changed;
}

// ---- log -------------------------------------------------------------------
struct Log {
    std::mutex mu;
    std::atomic<bool> on{false};
    std::vector<YxTestGdiLogEntry> entries;
    std::vector<std::vector<POINT>> points; // beside each entry (polygons')
};
Log &TheLog() {
    // Never deleted, so the log can still be used by code that runs while other statics are
    // destroyed at exit.
    static auto *log = new Log;
    return *log;
}
void Append(const YxTestGdiLogEntry &e, std::vector<POINT> pts = {}) {
    Log &log = TheLog();
    std::lock_guard<std::mutex> lock(log.mu);
    // `on` is tested again under the lock, as logging may have stopped since the caller looked.
    // Past 1000000 entries further calls are dropped silently, which bounds the memory used.
    if (log.on && log.entries.size() < 1000000) {
        log.entries.push_back(e);
        log.points.push_back(std::move(pts));
    }
}

} // namespace

std::shared_ptr<Device> ScreenDevice() {
    // One Device object serves as the screen for the life of the process. YxTestSetScreen changes
    // it in place, so pointers to it that DCs hold stay valid and see the new settings.
    static auto *screen = [] {
        auto *dev = new std::shared_ptr<Device>(std::make_shared<Device>());
        SetUpDevice(**dev, 32, 1024, 768, false, nullptr, 0);
        return dev;
    }();
    return *screen;
}

// Surfaces are held to what a bitmap may hold (2 GB, as CreateBitmap); a
// larger one is out of memory for the call that needs it.
std::shared_ptr<Bitmap> MakeSurface(int bits, int width, int height, const std::vector<PALETTEENTRY> *colours) {
    // Rows are padded to whole 32-bit words: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, 16 bytes. The 64-bit arithmetic keeps a large width from overflowing before the size
    // test.
    const uint64_t stride = (static_cast<uint64_t>(std::max(width, 0)) * bits + 31) / 32 * 4;
    if (stride * static_cast<uint64_t>(std::max(height, 0)) > (uint64_t(1) << 31)) throw std::bad_alloc();
    auto bm = std::make_shared<Bitmap>();
    bm->width = width;
    bm->height = height;
    bm->bits = bits;
    bm->topDown = true;
    bm->stride = static_cast<uint32_t>(stride);
    bm->owned.assign(static_cast<size_t>(bm->stride) * height, 0);
    // pixels points into owned, so owned must not be resized afterwards. The fill with zeros makes
    // a new surface black at 16 bits and above, and colour index 0 below.
    bm->pixels = bm->owned.data();
    // 16-bit surfaces are 5-6-5, with red in the top bits.
    if (bits == 16) bm->masks[0] = 0xF800, bm->masks[1] = 0x07E0, bm->masks[2] = 0x001F;
    if (bits == 32) bm->masks[0] = 0xFF0000, bm->masks[1] = 0xFF00, bm->masks[2] = 0xFF;
    if (colours)
        for (const PALETTEENTRY &e : *colours) bm->colors.push_back(RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0});
    return bm;
}

// Gives a DC that is ready to draw on, or null. Screen and device DCs are bound again to the
// surface their device has now, so a DC obtained before YxTestSetScreen draws on the new surface
// afterwards.
std::shared_ptr<Dc> GetSurfaceDc(HDC h) {
    std::shared_ptr<Dc> dc = AnyDc(h);
    if (!dc) return nullptr;
    if (dc->dcKind == DcKind::Screen || dc->dcKind == DcKind::Device) {
        std::lock_guard<std::mutex> lock(dc->mu);
        if (dc->dcKind == DcKind::Screen) dc->device = ScreenDevice();
        // The DC's lock is taken before the device's, the same order as in RealizePalette.
        std::lock_guard<std::mutex> dlock(dc->device->mu);
        if (dc->bitmap != dc->device->surface) {
            dc->bitmap = dc->device->surface;
            dc->palMap.clear(); // realised on another surface
        }
    }
    // Reached with no bitmap, for example, by a DC of another kind that has none to draw on; it
    // counts as an invalid handle here.
    if (!dc->bitmap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return dc;
}

COLORREF PaletteColour(const Dc &dc, COLORREF cr, long *pEntry) {
    // The top byte tells the kinds of COLORREF apart: 1 is PALETTEINDEX, 2 is PALETTERGB. The
    // result comes back without that byte, as a plain RGB value.
    const uint32_t kind = cr >> 24;
    // a plain colour names no entry: no palette to look up
    if (kind != 1 && kind != 2) {
        if (pEntry) *pEntry = -1;
        return cr & 0xFFFFFF;
    }
    // A null palette in the DC stands for the stock one, see SelectPalette. `stock` holds a
    // reference so that the raw pointer stays valid to the end of the function.
    const Palette *pal = dc.palette.get();
    std::shared_ptr<Palette> stock;
    if (!pal) {
        stock = GetGdiObject<Palette>(reinterpret_cast<void *>(DefaultPaletteHandle()), GdiKind::Palette);
        pal = stock.get();
    }
    // the logical entry a palette colour names
    long entry = -1;
    // An index past the end falls back to entry 0: with the 20 stock entries 0x01000005 names
    // entry 5, while 0x01000019, index 25, names entry 0.
    if (kind == 1 && pal) entry = (cr & 0xFFFF) < pal->entries.size() ? static_cast<long>(cr & 0xFFFF) : 0;
    if (kind == 2 && pal && !pal->entries.empty()) entry = static_cast<long>(NearestEntry(pal->entries, cr & 0xFFFFFF));
    if (entry >= 0) cr = EntryColour(pal->entries[static_cast<size_t>(entry)]);
    if (pEntry) *pEntry = entry;
    return cr & 0xFFFFFF;
}

uint32_t ColourToRaw(const Dc &dc, const Bitmap &dst, COLORREF cr) {
    long entry = -1;
    cr = PaletteColour(dc, cr, &entry);
    const Device *dev = dc.device.get();
    // System indices mean something only on a bitmap of a palette device's own depth that is not a
    // DIB. Any other target converts the colour by itself through ToRaw.
    if (!dev || !dev->palette || dst.dib || dst.bits != dev->bits) return dst.ToRaw(cr);
    std::lock_guard<std::mutex> lock(const_cast<Device *>(dev)->mu);
    // A palette colour whose entry was realised maps straight to its system index, so two logical
    // entries of the same colour can still give different pixels.
    if (entry >= 0 && static_cast<size_t>(entry) < dc.palMap.size()) return dc.palMap[static_cast<size_t>(entry)];
    // Plain RGB colours and unrealised palettes get the nearest among the statics and the entries
    // this DC realised. What other DCs claimed is left out, so the result does not depend on their
    // palettes.
    return NearestSystem(*dev, cr, dc.palMap, false);
}

void LogBlt(int kind, HDC h, int xd, int yd, int wd, int hd, HDC hs, int xs, int ys, int ws, int hsz, DWORD rop,
            int result) {
    // Skips the work of building an entry while logging is off; Append makes the binding test
    // under the lock.
    if (!TheLog().on) return;
    YxTestGdiLogEntry e{};
    e.nKind = kind;
    e.hDC = h;
    e.hSrcDC = hs;
    e.xDest = xd, e.yDest = yd, e.wDest = wd, e.hDest = hd;
    e.xSrc = xs, e.ySrc = ys, e.wSrc = ws, e.hSrc = hsz;
    e.dwRop = rop;
    e.nResult = result;
    Append(e);
}

void LogShape(int kind, HDC h, int l, int t, int r, int b, int xs, int ys, int ws, int hs, const POINT *pts, int n,
              DWORD mode, int result) {
    if (!TheLog().on) return;
    YxTestGdiLogEntry e{};
    e.nKind = kind;
    e.hDC = h;
    e.xDest = l, e.yDest = t;
    // The subtraction is done in 64 bits because right minus left can exceed an int; the result is
    // then cut back to int for the log.
    e.wDest = static_cast<int>(static_cast<int64_t>(r) - l), e.hDest = static_cast<int>(static_cast<int64_t>(b) - t);
    e.xSrc = xs, e.ySrc = ys, e.wSrc = ws, e.hSrc = hs;
    e.dwRop = mode;
    e.nResult = result;
    std::vector<POINT> v;
    // At most 1048576 points are copied, and nPoints records how many were stored, not how many
    // were passed. Null points or a count of 0 or less log an empty list.
    if (pts && n > 0) v.assign(pts, pts + std::min(n, 1 << 20));
    e.nPoints = static_cast<int>(v.size());
    Append(e, std::move(v));
}

void LogStretchDib(HDC h, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs, const BITMAPINFO *pbmi,
                   UINT usage, DWORD rop, int result) {
    if (!TheLog().on) return;
    YxTestGdiLogEntry e{};
    e.nKind = YX_GDILOG_STRETCHDIBITS;
    e.hDC = h;
    e.xDest = xd, e.yDest = yd, e.wDest = wd, e.hDest = hd;
    e.xSrc = xs, e.ySrc = ys, e.wSrc = ws, e.hSrc = hs;
    // Only header fields are copied, so the entry stays valid after the caller frees its
    // BITMAPINFO. Without one these fields stay 0.
    if (pbmi) {
        e.biWidth = pbmi->bmiHeader.biWidth;
        e.biHeight = pbmi->bmiHeader.biHeight;
        e.biBitCount = pbmi->bmiHeader.biBitCount;
        e.biClrUsed = pbmi->bmiHeader.biClrUsed;
    }
    e.uUsage = usage;
    e.dwRop = rop;
    e.nResult = result;
    Append(e);
}

} // namespace yx::plat

using namespace yx::plat;

// Depths 8 (a palette device), 16, 24 and 32; others are ignored. A width or
// height of 0 or less keeps 1024 x 768.
YXPLAT_API void YxTestSetScreen(int nBitsPerPixel, int nWidth, int nHeight, const PALETTEENTRY *pEntries,
                                int nEntries) {
    if (nBitsPerPixel != 8 && nBitsPerPixel != 16 && nBitsPerPixel != 24 && nBitsPerPixel != 32) return;
    std::shared_ptr<Device> dev = ScreenDevice();
    std::lock_guard<std::mutex> lock(dev->mu);
    // A side above kMaxDeviceSide falls back to its default as well, each side on its own: 40000 x
    // 600 becomes 1024 x 600. The dpi set earlier is kept.
    SetUpDevice(*dev, nBitsPerPixel, nWidth > 0 && nWidth <= kMaxDeviceSide ? nWidth : 1024,
                nHeight > 0 && nHeight <= kMaxDeviceSide ? nHeight : 768, nBitsPerPixel == 8, pEntries, nEntries);
}

YXPLAT_API void YxTestSetScreenDpi(int nDpiX, int nDpiY) {
    std::shared_ptr<Device> dev = ScreenDevice();
    std::lock_guard<std::mutex> lock(dev->mu);
    // Values of 0 or less are replaced, since GetDeviceCaps divides by the dpi. The vertical one
    // follows the horizontal: (144, 0) gives 144 both ways.
    dev->dpiX = nDpiX > 0 ? nDpiX : 96;
    dev->dpiY = nDpiY > 0 ? nDpiY : dev->dpiX;
}

YXPLAT_API HDC YxTestCreateDevice(const YxTestDevice *pDevice) try {
    if (!pDevice) return nullptr;
    const YxTestDevice &d = *pDevice;
    const int b = d.nBitsPerPixel;
    // Everything is checked before anything is made. A null pEntries is allowed and leaves the
    // default colours, but a negative nEntries is an error even then.
    if ((b != 1 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32) || d.nWidth <= 0 || d.nHeight <= 0 ||
        d.nWidth > kMaxDeviceSide || d.nHeight > kMaxDeviceSide ||
        (d.nTechnology != DT_RASDISPLAY && d.nTechnology != DT_RASPRINTER) || d.nEntries < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto dev = std::make_shared<Device>();
    dev->technology = d.nTechnology;
    dev->dpiX = d.nDpiX > 0 ? d.nDpiX : 96;
    dev->dpiY = d.nDpiY > 0 ? d.nDpiY : dev->dpiX;
    // No lock is needed, as no other thread can reach the device until its DC is inserted below.
    SetUpDevice(*dev, b, d.nWidth, d.nHeight, d.bPalette != FALSE, d.pEntries, d.nEntries);
    auto dc = std::make_shared<Dc>();
    // ReleaseDC refuses this kind of DC and returns 0 for it.
    dc->dcKind = DcKind::Device;
    dc->device = dev;
    dc->bitmap = dev->surface;
    return reinterpret_cast<HDC>(InsertGdiObject(dc));
} YXPLAT_CATCH(nullptr)

// GetDC(NULL) is the screen; a window's DC reports the screen's caps.
YXPLAT_API HDC GetDC(HWND hWnd) try {
    if (hWnd && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    auto dc = std::make_shared<Dc>();
    dc->dcKind = hWnd ? DcKind::Window : DcKind::Screen;
    dc->hwnd = hWnd;
    dc->device = ScreenDevice();
    // a window's DC draws on its client surface
    dc->bitmap = hWnd ? WindowSurface(hWnd) : dc->device->surface;
    return reinterpret_cast<HDC>(InsertGdiObject(dc));
} YXPLAT_CATCH(nullptr)

YXPLAT_API int ReleaseDC(HWND hWnd, HDC hDC) {
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    // The removal stands last in the chain, so the handle is removed only after the kind,
    // `created` and the window have passed. The local dc keeps the object alive for the lines that
    // follow.
    if (!dc || (dc->dcKind != DcKind::Screen && dc->dcKind != DcKind::Window) || dc->created || dc->hwnd != hWnd ||
        !RemoveGdiObject(FromHandle(hDC)))
        return 0;
    // what was drawn shows on a presented display (EndPaint names its part)
    if (dc->dcKind == DcKind::Window && hWnd && !t_endingPaint) PresentDamage(hWnd, nullptr);
    return 1;
}

YXPLAT_API int GetDeviceCaps(HDC hDC, int nIndex) {
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc) return 0;
    // a Windows metafile's DC says so; an enhanced one answers for its reference device
    if (nIndex == TECHNOLOGY && IsMetaDc(hDC) && !IsEnhMetaDc(hDC)) return DT_METAFILE;
    std::shared_ptr<Device> dev;
    {
        std::lock_guard<std::mutex> lock(dc->mu);
        // Screen and window DCs, and those without a device, answer for the screen as it is now.
        // The DC's lock is let go before the device's is taken.
        dev = dc->dcKind == DcKind::Screen || dc->dcKind == DcKind::Window || !dc->device ? ScreenDevice()
                                                                                           : dc->device;
    }
    std::lock_guard<std::mutex> lock(dev->mu);
    const bool palette = dev->palette;
    switch (nIndex) {
    case TECHNOLOGY: return dev->technology;
    case HORZRES: return dev->width;
    case VERTRES: return dev->height;
    // Pixels to millimetres at 25.4 mm per inch, scaled by 10 to stay in integers and rounded to
    // nearest. 1024 pixels at 96 dpi give (260096 + 480) / 960 = 271.
    case HORZSIZE: return static_cast<int>((static_cast<int64_t>(dev->width) * 254 + dev->dpiX * 5) / (dev->dpiX * 10));
    case VERTSIZE: return static_cast<int>((static_cast<int64_t>(dev->height) * 254 + dev->dpiY * 5) / (dev->dpiY * 10));
    case BITSPIXEL: return dev->bits;
    case PLANES: return 1;
    case LOGPIXELSX: return dev->dpiX;
    case LOGPIXELSY: return dev->dpiY;
    case NUMCOLORS:
        // A palette device reports its static colours here, 20 at 8 bits, and its full table under
        // SIZEPALETTE. Without a palette 4 bits give 16, and depths above 8 give -1.
        if (palette) return dev->statics;
        return dev->bits <= 8 ? 1 << dev->bits : -1;
    case SIZEPALETTE: return palette ? static_cast<int>(dev->system.size()) : 0;
    case NUMRESERVED: return palette ? dev->statics : 0;
    case COLORRES: return palette ? 18 : 24;
    case PHYSICALWIDTH: return dev->technology == DT_RASPRINTER ? dev->width : 0;
    case PHYSICALHEIGHT: return dev->technology == DT_RASPRINTER ? dev->height : 0;
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY: return 0;
    case RASTERCAPS: return palette ? kRasterCaps | RC_PALETTE : kRasterCaps;
    default: return 0;
    }
}

// Only a palette device has a system palette; with pEntries null the size.
YXPLAT_API UINT GetSystemPaletteEntries(HDC hDC, UINT iStart, UINT nEntries, PALETTEENTRY *pEntries) {
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc) return 0;
    std::shared_ptr<Device> dev;
    {
        std::lock_guard<std::mutex> lock(dc->mu);
        dev = dc->dcKind == DcKind::Screen || dc->dcKind == DcKind::Window || !dc->device ? ScreenDevice()
                                                                                           : dc->device;
    }
    std::lock_guard<std::mutex> lock(dev->mu);
    if (!dev->palette) return 0;
    const UINT size = static_cast<UINT>(dev->system.size());
    if (!pEntries) return size;
    // Must come before the subtraction below, which is unsigned and would wrap for a start past
    // the end. With 256 entries, start 250 and 10 wanted, 6 are copied.
    if (iStart >= size) return 0;
    const UINT n = std::min(nEntries, size - iStart);
    std::memcpy(pEntries, dev->system.data() + iStart, n * sizeof(PALETTEENTRY));
    return n;
}

// The previous palette (the stock one at first); the DC keeps its mapping
// until the palette is realised.
YXPLAT_API HPALETTE SelectPalette(HDC hDC, HPALETTE hPal, BOOL bForceBackground) try {
    // The call is recorded for a metafile DC and then goes on as for other DCs; the palette handle
    // is checked only after that.
    if (IsMetaDc(hDC)) MetaSelectPalette(hDC, hPal);
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc) return nullptr;
    std::shared_ptr<Palette> pal = GetGdiObject<Palette>(hPal, GdiKind::Palette);
    if (!pal) return nullptr;
    uintptr_t previous;
    {
        std::lock_guard<std::mutex> lock(dc->mu);
        // A stored handle of 0 means the stock palette, so the caller gets a real handle back that
        // can be passed in again to restore it.
        previous = dc->hPalette ? dc->hPalette : DefaultPaletteHandle();
        const bool stock = FromHandle(hPal) == DefaultPaletteHandle();
        dc->palette = stock ? nullptr : pal;
        dc->hPalette = stock ? 0 : FromHandle(hPal);
        dc->palBackground = bForceBackground != FALSE;
        // The map belonged to the old palette's entries. With it empty, ColourToRaw has only the
        // static colours to choose from on a palette device until RealizePalette fills it again.
        dc->palMap.clear();
    }
    if (TheLog().on) {
        YxTestGdiLogEntry e{};
        e.nKind = YX_GDILOG_SELECTPALETTE;
        e.hDC = hDC;
        e.hPalette = hPal;
        e.bForceBackground = bForceBackground;
        Append(e);
    }
    return reinterpret_cast<HPALETTE>(previous);
} YXPLAT_CATCH(nullptr)

YXPLAT_API UINT RealizePalette(HDC hDC) try {
    if (IsMetaDc(hDC)) MetaRecord(hDC, MetaOp::RealizePalette, {});
    // GetSurfaceDc comes first so that a screen or device DC is on its current surface, because it
    // empties palMap on a change and would otherwise discard a fresh realisation later. A DC
    // without a bitmap falls back to the plain lookup.
    std::shared_ptr<Dc> dc = GetSurfaceDc(hDC);
    if (!dc) dc = AnyDc(hDC);
    if (!dc) return GDI_ERROR;
    UINT n = 0;
    uintptr_t h;
    std::shared_ptr<Device> device;
    {
        std::lock_guard<std::mutex> lock(dc->mu);
        device = dc->device;
        h = dc->hPalette ? dc->hPalette : DefaultPaletteHandle();
        // A memory DC with a DIB selected does not touch the system palette, since a DIB has
        // colours of its own. The call then answers 0 but is still logged.
        if (dc->device && dc->device->palette && (dc->dcKind != DcKind::Memory || !dc->bitmap || !dc->bitmap->dib)) {
            std::shared_ptr<Palette> pal =
                dc->palette ? dc->palette
                            : GetGdiObject<Palette>(reinterpret_cast<void *>(DefaultPaletteHandle()), GdiKind::Palette);
            // Holds the palette's entries still while Realize walks them; it is taken inside
            // dc->mu and before the device's lock.
            std::lock_guard<std::mutex> plock(pal->mu);
            n = Realize(*dc, *pal);
        }
    }
    // windows draw on surfaces of their own: they follow the screen's palette
    if (n > 0 && device == ScreenDevice()) {
        // The colours are copied under the lock and used after it is released, so the window
        // surfaces are recoloured without holding the device.
        std::vector<PALETTEENTRY> system;
        {
            std::lock_guard<std::mutex> lock(device->mu);
            system = device->system;
        }
        RecolourWindowSurfaces(system);
    }
    if (TheLog().on) {
        YxTestGdiLogEntry e{};
        e.nKind = YX_GDILOG_REALIZEPALETTE;
        e.hDC = hDC;
        e.hPalette = reinterpret_cast<HPALETTE>(h);
        e.nResult = static_cast<int>(n);
        Append(e);
    }
    // a window's foreground palette that moved the system palette tells the
    // other top-level windows
    if (n > 0 && dc->dcKind == DcKind::Window && dc->hwnd && !dc->palBackground) BroadcastPaletteChanged(dc->hwnd);
    return n;
} YXPLAT_CATCH(GDI_ERROR)

YXPLAT_API void YxTestGdiLogStart(void) {
    Log &log = TheLog();
    std::lock_guard<std::mutex> lock(log.mu);
    // Each start begins an empty log. Both lists are cleared together to keep their indices in
    // step.
    log.entries.clear();
    log.points.clear();
    log.on = true;
}

YXPLAT_API void YxTestGdiLogStop(void) {
    Log &log = TheLog();
    std::lock_guard<std::mutex> lock(log.mu);
    // The entries are kept, so a test can stop the log first and then read it with the calls
    // below.
    log.on = false;
}

YXPLAT_API int YxTestGdiLogCount(void) {
    Log &log = TheLog();
    std::lock_guard<std::mutex> lock(log.mu);
    return static_cast<int>(log.entries.size());
}

YXPLAT_API BOOL YxTestGdiLogGet(int i, YxTestGdiLogEntry *pEntry) {
    Log &log = TheLog();
    std::lock_guard<std::mutex> lock(log.mu);
    // A null pEntry or an index outside the log answers FALSE and writes nothing.
    if (!pEntry || i < 0 || static_cast<size_t>(i) >= log.entries.size()) return FALSE;
    *pEntry = log.entries[static_cast<size_t>(i)];
    return TRUE;
}

YXPLAT_API int YxTestGdiLogPoints(int i, POINT *pPoints, int nMax) {
    Log &log = TheLog();
    std::lock_guard<std::mutex> lock(log.mu);
    if (i < 0 || static_cast<size_t>(i) >= log.points.size()) return 0;
    const std::vector<POINT> &v = log.points[static_cast<size_t>(i)];
    if (pPoints)
        for (size_t k = 0; k < v.size() && static_cast<int>(k) < nMax; ++k) pPoints[k] = v[k];
    // The answer is the full number of points even when fewer were copied: with 5 points and nMax
    // 3, 3 are written and 5 returned. A null pPoints asks for the number alone.
    return static_cast<int>(v.size());
}
