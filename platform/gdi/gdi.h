// GDI objects of the platform layer: one generation-checked table of typed
// objects (palettes, device contexts; bitmaps, pens and brushes later).
#pragma once

#include "../base/handles.h"

#include <atomic>
#include <vector>

namespace yx::plat {

enum class GdiKind { Palette, Dc, Bitmap, Region, Font, Brush, Pen, MetaFile, EnhMetaFile };

struct GdiObject {
    explicit GdiObject(GdiKind k) : kind(k) {}
    virtual ~GdiObject() = default;
    const GdiKind kind;
    std::mutex mu; // guards the fields of the derived object
};

struct Palette : GdiObject {
    Palette() : GdiObject(GdiKind::Palette) {}
    std::vector<PALETTEENTRY> entries;
    bool stock = false; // DEFAULT_PALETTE, never deleted
};

// The stock palette's handle (device.cpp).
uintptr_t DefaultPaletteHandle();

// A surface: 1, 4, 8, 16, 24 or 32 bits, rows top-down or bottom-up, its
// pixels owned or in a view of a page-file section (memdc.cpp).
struct Bitmap : GdiObject {
    Bitmap() : GdiObject(GdiKind::Bitmap) {}
    ~Bitmap() override;
    int width = 0, height = 0, bits = 0;
    bool topDown = false;
    uint32_t stride = 0;
    uint8_t *pixels = nullptr;        // first stored row
    std::vector<uint8_t> owned;       // storage when not in a section
    void *view = nullptr;             // mapped view of the section, when used
    HANDLE hSection = nullptr;
    DWORD offset = 0;
    bool dib = false;                 // made by CreateDIBSection
    DWORD compression = BI_RGB;
    DWORD masks[3] = {0, 0, 0};       // red, green, blue for 16 and 32 bits
    std::vector<RGBQUAD> colors;      // colour table of 1-8 bits
    BITMAPINFOHEADER header{};        // as given to CreateDIBSection
    std::atomic<int> selected{0};     // DCs it is selected into; it is not deleted meanwhile
    bool stock = false;               // the default bitmap of memory DCs, never deleted
    // Pixel (x, y), y counted from the top, as 0x00BBGGRR.
    COLORREF Read(int x, int y) const;
    void Write(int x, int y, COLORREF cr);
    // Stored pixel values: a colour index at 1-8 bits, the packed pixel at
    // 16 and 32, 0xRRGGBB at 24 (blit.cpp works on these bit by bit).
    uint32_t ReadRaw(int x, int y) const;
    void WriteRaw(int x, int y, uint32_t v);
    uint32_t ToRaw(COLORREF cr) const;   // the nearest entry on palette bitmaps
    COLORREF FromRaw(uint32_t v) const;
    uint32_t RawMask() const { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1; }
};

// Rows of x-spans [x1, x2), kept as bands: rows [top, bottom) that share one
// sorted list of disjoint, non-touching spans. Bands are sorted, disjoint,
// never empty, and two touching bands never hold the same spans, so equal
// regions have equal contents (region.cpp).
struct Region : GdiObject {
    Region() : GdiObject(GdiKind::Region) {}
    struct Band {
        int top, bottom;
        uint32_t first, count; // spans: xs[first .. first + 2 * count)
    };
    std::vector<Band> bands;
    std::vector<int> xs;
    bool Contains(int x, int y) const;
    RECT Bounds() const;
    int Type() const; // NULLREGION, SIMPLEREGION or COMPLEXREGION
    // Appends rows [top, bottom) with the spans x[0..n) (pairs), joining the
    // last band when it touches and holds the same spans; rows must come in
    // order. Empty span lists leave a gap.
    void AppendRows(int top, int bottom, const int *x, size_t n);
    // A copy that runs out of memory leaves the region empty, never half made.
    void Assign(const Region &other) {
        try {
            bands = other.bands, xs = other.xs;
        } catch (...) {
            bands.clear(), xs.clear();
            throw;
        }
    }
};

// InvertRgn for a region in logical units the caller holds (pen.cpp); not
// for recording DCs.
BOOL InvertLogicalRegion(HDC hDC, const Region &logical);

// out = a OP b, OP one of RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY (out
// may be a or b). Answers the result's type.
int CombineRegion(Region &out, const Region &a, const Region &b, int mode);
void SetRectRegion(Region &r, int left, int top, int right, int bottom);

// A logical font (font.cpp): raster face names and fonts without a face
// name are drawn with the built-in fixed-pitch bitmap face scaled to their
// cell; the others are outline faces (font_engine.h).
struct Font : GdiObject {
    Font() : GdiObject(GdiKind::Font) {}
    LOGFONTA lf{};
    int cellWidth = 8, cellHeight = 16;
    bool outline = false;
    bool stock = false; // the DCs' default font, never deleted
};

// A brush: solid, hatched, null or a pattern (a copy of the bitmap it was
// made from, its pixels as 0x00BBGGRR from the top row down; a 1-bit
// pattern keeps its bits, drawn later in the DC's text and background
// colours) (brush.cpp).
struct Brush : GdiObject {
    Brush() : GdiObject(GdiKind::Brush) {}
    LOGBRUSH lb{};
    int patWidth = 0, patHeight = 0;
    bool patMono = false;
    std::vector<COLORREF> pattern; // colour patterns
    std::vector<uint8_t> patBits;  // 1-bit patterns: one byte per pixel, 0 or 1
    bool stock = false;
};

// A raster device: the virtual screen or a virtual device that tests make
// (display or printer, 1-32 bits). Palette devices keep a system palette
// whose first and last static/2 entries are fixed; the entries between are
// claimed by realised palettes (device.cpp).
struct Device {
    std::mutex mu; // guards the system palette and its claims
    int technology = DT_RASDISPLAY;
    int bits = 32;
    int width = 1024, height = 768;
    int dpiX = 96, dpiY = 96;
    bool palette = false;              // RC_PALETTE
    int statics = 0;                   // fixed entries of the system palette
    std::vector<PALETTEENTRY> system;  // palette devices: 1 << bits entries
    std::vector<uint8_t> claimed;      // per entry: 0 free, 1 foreground, 2 background
    std::shared_ptr<Bitmap> surface;   // what the device shows
    bool IsStatic(size_t i) const { return i < static_cast<size_t>(statics / 2) || i >= system.size() - (statics - statics / 2); }
};

// The virtual screen (device.cpp); YxTestSetScreen replaces its surface.
std::shared_ptr<Device> ScreenDevice();
// A surface of the device's depth, size and colours.
std::shared_ptr<Bitmap> MakeSurface(int bits, int width, int height, const std::vector<PALETTEENTRY> *colours);

// A pen (pen.cpp): cosmetic pens draw one-pixel lines, geometric ones are
// stroked as regions of their width.
struct Pen : GdiObject {
    Pen() : GdiObject(GdiKind::Pen) {}
    int style = PS_SOLID;  // PS_SOLID .. PS_INSIDEFRAME
    int width = 1;
    COLORREF color = 0;
    bool geometric = false;
    bool cosmetic = false; // ExtCreatePen's PS_COSMETIC: one pixel in any mapping mode
    DWORD endcap = PS_ENDCAP_ROUND, join = PS_JOIN_ROUND;
    bool stock = false;
    std::vector<int> user;   // PS_USERSTYLE: dash, gap, dash... as given (logical units when geometric)
    std::vector<int> userPx; // cosmetic: in pixels, three to a style unit as the standard dashes are
    bool extended = false; // made by ExtCreatePen
    std::shared_ptr<Brush> brush; // a geometric pen's hatch or pattern (null: solid in `color`)
};

// Kinds of device context.
enum class DcKind { Screen, Window, Memory, Device, Metafile };

struct MetaRecorder; // a recording DC's metafile (metafile_record.cpp)

struct DcSaved; // a SaveDC level (state.cpp)

struct Dc : GdiObject {
    Dc() : GdiObject(GdiKind::Dc) {}
    DcKind dcKind = DcKind::Screen;
    HWND hwnd = nullptr;
    // memory DCs: the selected bitmap (its handle too) and the clip region
    std::shared_ptr<Bitmap> bitmap;
    uintptr_t hBitmap = 0;
    std::shared_ptr<Region> clip;
    // text state (font.cpp); a null font is the stock fixed-pitch font
    std::shared_ptr<Font> font;
    uintptr_t hFont = 0;
    COLORREF textColor = 0, bkColor = 0xFFFFFF;
    // blits (blit.cpp): the selected brush (null: the white stock brush), its
    // origin, the stretch mode and the selected logical palette
    std::shared_ptr<Brush> brush;
    uintptr_t hBrush = 0;
    POINT brushOrg{0, 0};
    int stretchMode = 1; // BLACKONWHITE
    std::shared_ptr<Palette> palette;
    uintptr_t hPalette = 0;
    int bkMode = OPAQUE;
    UINT textAlign = 0;
    // lines and shapes (pen.cpp): a null pen is the black stock pen
    std::shared_ptr<Pen> pen;
    uintptr_t hPen = 0;
    int rop2 = R2_COPYPEN;
    int polyFillMode = ALTERNATE;
    POINT curPos{0, 0};
    // the device the DC draws on, or that a memory DC is compatible with
    std::shared_ptr<Device> device;
    // palette realisation on palette devices: logical index -> system index
    std::vector<uint32_t> palMap;
    bool palBackground = false;
    // logical to device coordinates (transform.cpp)
    int mapMode = MM_TEXT;
    POINT windowOrg{0, 0}, viewportOrg{0, 0};
    SIZE windowExt{1, 1}, viewportExt{1, 1};
    // the path in device units (path.cpp): state 0 none, 1 being recorded,
    // 2 ended; a *To call starts a figure at the current position when set
    int pathState = 0;
    std::vector<POINT> pathPts;
    std::vector<BYTE> pathTypes;
    bool pathNewFigure = true;
    // SaveDC levels, oldest first (state.cpp)
    std::vector<std::shared_ptr<DcSaved>> saved;
    bool created = false; // CreateDCA: freed by DeleteDC
    std::shared_ptr<MetaRecorder> meta; // recording DCs only
    POINT ToDevice(int x, int y) const;
    POINT ToLogical(int x, int y) const;
    // the length of a logical extent in device units (sign kept)
    int ToDeviceDx(int dx) const;
    int ToDeviceDy(int dy) const;
};

// A DC that draws into a surface: memory DCs (their bitmap), the screen and
// virtual devices (their surface, brought up to date); null for others.
std::shared_ptr<Dc> GetSurfaceDc(HDC h);
// A colour as the value stored in dst, through the DC's palette on palette
// devices (PALETTEINDEX, PALETTERGB and plain colours to the nearest
// realised entry). Caller holds dc.mu.
uint32_t ColourToRaw(const Dc &dc, const Bitmap &dst, COLORREF cr);
// A palette index or palette-relative colour as the DC's palette gives it
// (plain colours as they are), and the logical entry named (-1: none).
COLORREF PaletteColour(const Dc &dc, COLORREF cr, long *pEntry = nullptr);
// A brush as a repeating tile of destination values, from the DC's brush
// origin in device pixels (blit.cpp); null is the white stock brush.
struct Tile {
    int w = 1, h = 1;
    std::vector<uint32_t> v;
    std::vector<uint8_t> on; // hatches: 1 on the hatch's lines (a transparent background keeps the rest)
    size_t Index(int x, int y, POINT org) const {
        int tx = (x - static_cast<int>(org.x)) % w, ty = (y - static_cast<int>(org.y)) % h;
        if (tx < 0) tx += w;
        if (ty < 0) ty += h;
        return static_cast<size_t>(ty) * w + tx;
    }
    uint32_t At(int x, int y, POINT org) const { return v[Index(x, y, org)]; }
    bool On(int x, int y, POINT org) const { return on.empty() || on[Index(x, y, org)]; }
};
Tile BrushTile(const Dc &dc, const Bitmap &dst, const Brush *brush);
// A brush whose pattern is a packed DIB's pixels in their own colours, one-bit
// DIBs included (brush.cpp); null when the DIB cannot be read.
std::shared_ptr<Brush> DibPatternBrush(const BITMAPINFO *bmi, const void *bits);

// Releases a DC's SaveDC levels (state.cpp); caller holds dc.mu.
void DropSavedStates(Dc &dc);

// A DC on a virtual printer named by driver or device (printer.cpp); null
// when there is none.
HDC CreatePrinterDc(const char *driver, const char *device);
// A printer DC is going away: an open document is aborted (printer.cpp).
void ForgetPrinterDc(uintptr_t h);

// A caller's packed DIB viewed in place as a bitmap of `rows` rows (only
// read); DIB_PAL_COLORS through the DC's palette (blit.cpp).
bool DibView(const Dc &dc, const BITMAPINFO *pbmi, const void *bits, UINT usage, int rows, Bitmap &bm);

// Log of StretchDIBits and palette calls for tests (device.cpp).
void LogStretchDib(HDC h, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs, const BITMAPINFO *pbmi,
                   UINT usage, DWORD rop, int result);
// Log of BitBlt, StretchBlt, PatBlt, ScrollDC and SelectClipRgn (device.cpp).
void LogBlt(int kind, HDC h, int xd, int yd, int wd, int hd, HDC hs, int xs, int ys, int ws, int hsz, DWORD rop,
            int result);
// Log of the shape calls: the rectangle, two more pairs of values, the
// polygon's vertices (device.cpp).
void LogShape(int kind, HDC h, int l, int t, int r, int b, int xs, int ys, int ws, int hs, const POINT *pts, int n,
              DWORD mode, int result);


// SelectObject for fonts, any kind of DC; answers the previous font
// (font.cpp).
HGDIOBJ SelectFont(Dc &dc, std::shared_ptr<Font> font, uintptr_t hFont);

// SelectObject for pens (pen.cpp); answers the previous pen.
HGDIOBJ SelectPen(Dc &dc, std::shared_ptr<Pen> pen, uintptr_t hPen);
uintptr_t StockPenHandle(int index); // WHITE_PEN .. NULL_PEN

// SelectObject for brushes (blit.cpp); answers the previous brush.
HGDIOBJ SelectBrush(Dc &dc, std::shared_ptr<Brush> brush, uintptr_t hBrush);

// GetObject for bitmaps (memdc.cpp) and brushes (brush.cpp).
int GetBitmapObject(const Bitmap &bm, int cbBuffer, void *pvObject);
int GetBrushObject(const Brush &br, int cbBuffer, void *pvObject);
int GetFontObject(const Font &f, int cbBuffer, void *pvObject); // font.cpp
int GetPenObject(const Pen &pen, int cbBuffer, void *pvObject);  // pen.cpp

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
    return std::static_pointer_cast<T>(std::move(obj)); // no second count to drop
}

// Nearest entry by squared RGB distance, the first one on ties.
UINT NearestEntry(const std::vector<PALETTEENTRY> &entries, COLORREF cr);

} // namespace yx::plat
