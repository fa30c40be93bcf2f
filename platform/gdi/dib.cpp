// Bitmaps as surfaces: DIB sections (own memory or a view of a page-file
// section) and monochrome device bitmaps; pixel access by depth.
#include "../base/guard.h"
#include "gdi.h"

#include <cstring>

namespace yx::plat {
namespace {

// Bounds both sides of a DIB. It makes negating a top-down height harmless and keeps the stride
// within 32 bits: 2^20 pixels of 32 bits are 2^22 bytes a row. The total can still reach 2^42
// bytes, so it has to be computed in 64 bits.
constexpr int kMaxDimension = 1 << 20;

bool IsDibDepth(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Counts the zero bits below the lowest set bit: 0x03E0 gives 5. A zero mask ends the loop at once
// and gives 0.
int MaskShift(DWORD m) {
    int s = 0;
    while (m && !(m & 1)) m >>= 1, ++s;
    return s;
}

// Counts the unbroken run of set bits from the lowest one up, so a mask with a hole counts just
// its lower part. 0x03E0 gives 5.
int MaskBits(DWORD m) {
    m >>= MaskShift(m);
    int n = 0;
    while (m & 1) m >>= 1, ++n;
    return n;
}

// A channel under a mask widened (or narrowed) to 8 bits.
uint32_t ChannelOut(uint32_t v, DWORD mask) {
    if (!mask) return 0;
    // With mask 0x7C00 the width is 5 and the shift 10, so a full channel of 31 reads as 31 << 3 =
    // 248, not 255.
    const int n = MaskBits(mask);
    uint32_t c = (v & mask) >> MaskShift(mask);
    // narrow channels come back shifted up, as GDI answers them
    return n >= 8 ? c >> (n - 8) : c << (8 - n);
}

// The reverse of ChannelOut. Narrow channels lose their low bits: 203 under a 5-bit mask is stored
// as 25 and reads back as 200. A mask of zero contributes no bits.
uint32_t ChannelIn(uint32_t c8, DWORD mask) {
    if (!mask) return 0;
    const int n = MaskBits(mask);
    uint32_t c = n >= 8 ? c8 << (n - 8) : c8 >> (8 - n);
    return (c << MaskShift(mask)) & mask;
}

} // namespace

// Pixels in owned are freed with the vector, so just a mapped view needs releasing. The section
// handle is not closed here and stays the caller's.
Bitmap::~Bitmap() {
    if (view) UnmapViewOfFile(view);
}

// Coordinates count from the top left and are not range checked, so the caller must clip first. In
// a bottom-up bitmap of height 10, y = 0 is the last row in memory, row 9.
COLORREF Bitmap::Read(int x, int y) const {
    const uint8_t *row = pixels + static_cast<size_t>(topDown ? y : height - 1 - y) * stride;
    auto entry = [this](uint32_t i) -> COLORREF {
        // An index past the colour table reads as black instead of running off the vector.
        if (i >= colors.size()) return 0;
        return RGB(colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue);
    };
    switch (bits) {
    // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted down by 5. At 4 bits the
    // even x has the high half of the byte.
    case 1: return entry((row[x >> 3] >> (7 - (x & 7))) & 1);
    case 4: return entry((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15);
    case 8: return entry(row[x]);
    case 16: {
        const uint32_t v = row[2 * x] | row[2 * x + 1] << 8;
        return RGB(ChannelOut(v, masks[0]), ChannelOut(v, masks[1]), ChannelOut(v, masks[2]));
    }
    case 24: return RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    default: {
        uint32_t v;
        // Copying the bytes avoids reading a 32-bit value through a cast byte pointer, with its
        // alignment and aliasing rules.
        std::memcpy(&v, row + 4 * x, 4);
        return RGB(ChannelOut(v, masks[0]), ChannelOut(v, masks[1]), ChannelOut(v, masks[2]));
    }
    }
}

void Bitmap::Write(int x, int y, COLORREF cr) {
    uint8_t *row = pixels + static_cast<size_t>(topDown ? y : height - 1 - y) * stride;
    const uint32_t r = GetRValue(cr), g = GetGValue(cr), b = GetBValue(cr);
    // Used by the palette depths alone. It rebuilds the whole table as PALETTEENTRYs for every
    // pixel written, so for many pixels of one colour it is cheaper to call ToRaw once and store
    // the result with WriteRaw.
    auto index = [this, cr]() -> uint32_t {
        std::vector<PALETTEENTRY> pe(colors.size());
        for (size_t i = 0; i < colors.size(); ++i)
            pe[i] = PALETTEENTRY{colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue, 0};
        return pe.empty() ? 0 : NearestEntry(pe, cr);
    };
    switch (bits) {
    case 1: {
        const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
        row[x >> 3] = index() ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
        break;
    }
    case 4: {
        const int shift = (x & 1) ? 0 : 4;
        // Clears one half of the byte and fills it again, leaving the neighbouring pixel as it
        // was.
        row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & ~(15 << shift)) | index() << shift);
        break;
    }
    case 8: row[x] = static_cast<uint8_t>(index()); break;
    case 16: {
        const uint32_t v = ChannelIn(r, masks[0]) | ChannelIn(g, masks[1]) | ChannelIn(b, masks[2]);
        row[2 * x] = static_cast<uint8_t>(v);
        row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
        break;
    }
    case 24:
        row[3 * x] = static_cast<uint8_t>(b);
        row[3 * x + 1] = static_cast<uint8_t>(g);
        row[3 * x + 2] = static_cast<uint8_t>(r);
        break;
    default: {
        // Bits of the pixel that no mask covers are written as zero.
        const uint32_t v = ChannelIn(r, masks[0]) | ChannelIn(g, masks[1]) | ChannelIn(b, masks[2]);
        std::memcpy(row + 4 * x, &v, 4);
        break;
    }
    }
}

// Returns the stored value with no palette or mask applied: an index up to 8 bits, 0x00RRGGBB at
// 24 bits, the plain word otherwise. FromRaw turns it into a colour. The coordinates must be in
// range, as for Read.
uint32_t Bitmap::ReadRaw(int x, int y) const {
    const uint8_t *row = pixels + static_cast<size_t>(topDown ? y : height - 1 - y) * stride;
    switch (bits) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
    case 8: return row[x];
    case 16: return row[2 * x] | static_cast<uint32_t>(row[2 * x + 1]) << 8;
    case 24: return static_cast<uint32_t>(row[3 * x + 2]) << 16 | static_cast<uint32_t>(row[3 * x + 1]) << 8 | row[3 * x];
    default: {
        uint32_t v;
        std::memcpy(&v, row + 4 * x, 4);
        return v;
    }
    }
}

// Stores a value in the form ReadRaw returns. Bits above the depth are dropped, so at 4 bits 0x1F
// is stored as 15.
void Bitmap::WriteRaw(int x, int y, uint32_t v) {
    uint8_t *row = pixels + static_cast<size_t>(topDown ? y : height - 1 - y) * stride;
    switch (bits) {
    case 1: {
        const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
        row[x >> 3] = (v & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
        break;
    }
    case 4: {
        const int shift = (x & 1) ? 0 : 4;
        row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & ~(15 << shift)) | (v & 15) << shift);
        break;
    }
    case 8: row[x] = static_cast<uint8_t>(v); break;
    case 16:
        row[2 * x] = static_cast<uint8_t>(v);
        row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
        break;
    case 24:
        row[3 * x] = static_cast<uint8_t>(v);
        row[3 * x + 1] = static_cast<uint8_t>(v >> 8);
        row[3 * x + 2] = static_cast<uint8_t>(v >> 16);
        break;
    default: std::memcpy(row + 4 * x, &v, 4); break;
    }
}

uint32_t Bitmap::ToRaw(COLORREF cr) const {
    const uint32_t r = GetRValue(cr), g = GetGValue(cr), b = GetBValue(cr);
    if (bits <= 8) {
        // Searches for the smallest squared distance; -1 means nothing has been compared yet. On a
        // tie the lower index wins, and an empty table gives 0. With black and white entries, grey
        // 100 is 30000 from black and 72075 from white, so it becomes black.
        uint32_t best = 0;
        long bestDist = -1;
        for (size_t i = 0; i < colors.size(); ++i) {
            const long dr = colors[i].rgbRed - static_cast<long>(r), dg = colors[i].rgbGreen - static_cast<long>(g),
                       db = colors[i].rgbBlue - static_cast<long>(b);
            const long d = dr * dr + dg * dg + db * db;
            if (bestDist < 0 || d < bestDist) {
                bestDist = d;
                best = static_cast<uint32_t>(i);
                if (d == 0) break;
            }
        }
        return best;
    }
    if (bits == 24) return r << 16 | g << 8 | b;
    return ChannelIn(r, masks[0]) | ChannelIn(g, masks[1]) | ChannelIn(b, masks[2]);
}

COLORREF Bitmap::FromRaw(uint32_t v) const {
    if (bits <= 8) {
        if (v >= colors.size()) return 0;
        return RGB(colors[v].rgbRed, colors[v].rgbGreen, colors[v].rgbBlue);
    }
    if (bits == 24) return RGB(v >> 16 & 255, v >> 8 & 255, v & 255);
    return RGB(ChannelOut(v, masks[0]), ChannelOut(v, masks[1]), ChannelOut(v, masks[2]));
}

int GetBitmapObject(const Bitmap &bm, int cbBuffer, void *pvObject) {
    // A DIB fills the larger DIBSECTION if the buffer has room for it; otherwise the answer is the
    // BITMAP at its start. One memcpy of need bytes serves both, because dsBm is the first member.
    const int need = bm.dib && cbBuffer >= static_cast<int>(sizeof(DIBSECTION)) ? static_cast<int>(sizeof(DIBSECTION))
                                                                                  : static_cast<int>(sizeof(BITMAP));
    if (!pvObject) return static_cast<int>(sizeof(BITMAP));
    if (cbBuffer < static_cast<int>(sizeof(BITMAP))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    DIBSECTION ds;
    std::memset(&ds, 0, sizeof ds);
    ds.dsBm.bmWidth = bm.width;
    ds.dsBm.bmHeight = bm.height;
    ds.dsBm.bmWidthBytes = static_cast<LONG>(bm.stride);
    ds.dsBm.bmPlanes = 1;
    ds.dsBm.bmBitsPixel = static_cast<WORD>(bm.bits);
    // The pixel address is given out for DIBs; a device bitmap answers null.
    ds.dsBm.bmBits = bm.dib ? bm.pixels : nullptr;
    ds.dsBmih = bm.header;
    ds.dsBmih.biSizeImage = bm.stride * static_cast<uint32_t>(bm.height);
    // The masks are reported for BI_BITFIELDS alone. For BI_RGB they stay zero here, although the
    // bitmap holds default masks for its own use.
    if (bm.compression == BI_BITFIELDS) std::memcpy(ds.dsBitfields, bm.masks, sizeof ds.dsBitfields);
    ds.dshSection = bm.hSection;
    ds.dsOffset = bm.offset;
    std::memcpy(pvObject, &ds, static_cast<size_t>(need));
    return need;
}

} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API HBITMAP CreateDIBSection(HDC hDC, const BITMAPINFO *pbmi, UINT uUsage, void **ppvBits, HANDLE hSection,
                                    DWORD dwOffset) try {
    // Cleared before any check, so each failure return leaves the caller with a null pointer.
    if (ppvBits) *ppvBits = nullptr;
    (void)hDC; // the format comes from the header alone for DIB_RGB_COLORS
    if (!pbmi || uUsage != DIB_RGB_COLORS || pbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const BITMAPINFOHEADER &h = pbmi->bmiHeader;
    const int bits = h.biBitCount;
    const bool fields = h.biCompression == BI_BITFIELDS;
    if (!IsDibDepth(bits) || h.biPlanes != 1 || h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > kMaxDimension ||
        h.biHeight > kMaxDimension || h.biHeight < -kMaxDimension ||
        (h.biCompression != BI_RGB && !(fields && (bits == 16 || bits == 32))) || (dwOffset & 3)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto bm = std::make_shared<Bitmap>();
    bm->dib = true;
    bm->width = h.biWidth;
    bm->height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    bm->topDown = h.biHeight < 0;
    bm->bits = bits;
    // Rounds each row up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32
    // = 8 words, 32 bytes.
    bm->stride = static_cast<uint32_t>(((static_cast<uint64_t>(bm->width) * bits + 31) / 32) * 4);
    bm->header = h;
    // Just the base header was copied, so a longer header's size must not be kept with it.
    bm->header.biSize = sizeof(BITMAPINFOHEADER);
    bm->compression = h.biCompression;
    const auto *after = reinterpret_cast<const uint8_t *>(pbmi) + h.biSize;
    if (fields) {
        std::memcpy(bm->masks, after, sizeof bm->masks);
    } else if (bits == 16) {
        bm->masks[0] = 0x7C00, bm->masks[1] = 0x03E0, bm->masks[2] = 0x001F;
    } else if (bits == 32) {
        bm->masks[0] = 0xFF0000, bm->masks[1] = 0xFF00, bm->masks[2] = 0xFF;
    }
    if (bits <= 8) {
        // Zero used colours means a full table, and a larger count is cut to what the depth can
        // index. Missing entries are then filled with black: 2 colours at 4 bits are read from the
        // caller and padded to 16.
        uint32_t n = h.biClrUsed ? h.biClrUsed : 1u << bits;
        if (n > (1u << bits)) n = 1u << bits;
        const auto *table = reinterpret_cast<const RGBQUAD *>(after);
        bm->colors.assign(table, table + n);
        bm->colors.resize(1u << bits, RGBQUAD{0, 0, 0, 0});
    }
    const uint64_t bytes = static_cast<uint64_t>(bm->stride) * bm->height;
    if (hSection) {
        // Mapped from the section's start, so that any 4-byte offset works.
        void *v = MapViewOfFile(hSection, FILE_MAP_WRITE, 0, 0, static_cast<size_t>(bytes + dwOffset));
        if (!v) return nullptr;
        // From here the bitmap's destructor unmaps the view, so later failure returns need no
        // cleanup of their own.
        bm->view = v;
        bm->hSection = hSection;
        bm->offset = dwOffset;
        bm->pixels = static_cast<uint8_t *>(v) + dwOffset;
    } else {
        // Caught here so that running out of memory sets its own error code. New pixels start as
        // zero.
        try {
            bm->owned.assign(static_cast<size_t>(bytes), 0);
        } catch (...) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        bm->pixels = bm->owned.data();
    }
    uint8_t *pixels = bm->pixels;
    // If no handle can be had, dropping bm frees or unmaps the pixels, which is why the address is
    // handed out after this succeeds.
    uintptr_t v = InsertGdiObject(bm);
    if (!v) return nullptr;
    if (ppvBits) *ppvBits = pixels;
    return reinterpret_cast<HBITMAP>(v);
} YXPLAT_CATCH(nullptr)

