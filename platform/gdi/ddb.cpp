// Device-dependent bitmaps: CreateBitmap of any depth, CreateCompatibleBitmap,
// GetDIBits and SetDIBits, and CreateDCA("DISPLAY"). Device bitmaps keep rows
// top-down, padded to 16 bits; 1, 4 and 8 bits carry the standard colours
// (black and white, the 16 VGA colours, the default 256-colour table), 16
// bits are 5-5-5, 32 bits 8-8-8, as the oracle's GDI makes them.
#include "../base/guard.h"
#include "gdi.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <strings.h>

namespace yx::plat {
namespace {

// Makes device bitmaps and moves pixels between them and callers' DIBs. MakeDdb lays out each new
// bitmap, and the public calls check sizes and depths before they reach it. GetDIBits wraps the
// caller's buffer in a temporary Bitmap and SetDIBits has DibView describe it, so both copy pixel
// by pixel between two Bitmap objects, with the bitmap's lock held. CreateDIBitmap chains
// CreateCompatibleBitmap and SetDIBits, and CreateDCA makes a DC over the screen's surface. This
// constant is the longest side accepted for a bitmap, 1048576 pixels.
constexpr int kMaxDimension = 1 << 20;

bool IsDepth(int bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// The standard colour table of a depth.
std::vector<RGBQUAD> StandardColours(int bits) {
    // These tables are written red, green, blue, while RGBQUAD starts with blue, hence the e[2],
    // e[1], e[0] order below: entry 1, {128, 0, 0}, becomes RGBQUAD{0, 0, 128, 0}, a dark red.
    static const BYTE kVga[16][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                     {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
                                     {192, 192, 192}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
                                     {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    // The first ten entries of the 256-colour table; kHigh holds its last ten.
    static const BYTE kLow[10][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},   {0, 0, 128},
                                     {128, 0, 128}, {0, 128, 128}, {192, 192, 192}, {192, 220, 192}, {166, 202, 240}};
    static const BYTE kHigh[10][3] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},
                                      {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};
    std::vector<RGBQUAD> c;
    if (bits == 1) return {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    if (bits == 4) {
        for (const auto &e : kVga) c.push_back(RGBQUAD{e[2], e[1], e[0], 0});
        return c;
    }
    // Depths above 8 store colours directly and get an empty table, which is why callers test for
    // an empty one.
    if (bits != 8) return c;
    // the statics at the ends, a 3-3-2 colour cube between
    for (int i = 0; i < 256; ++i) {
        // The index gives red in its low three bits, green in the next three and blue in the top
        // two. Index 90 (binary 01 011 010) is red 2 << 5 = 64, green 3 << 5 = 96, blue 1 << 6 =
        // 64.
        const BYTE r = static_cast<BYTE>((i & 7) << 5), g = static_cast<BYTE>(((i >> 3) & 7) << 5),
                   b = static_cast<BYTE>(((i >> 6) & 3) << 6);
        c.push_back(RGBQUAD{b, g, r, 0});
    }
    // Runs after the cube because it overwrites entries 0 to 9 and 246 to 255; the cube keeps 10
    // to 245.
    for (int i = 0; i < 10; ++i) {
        c[static_cast<size_t>(i)] = RGBQUAD{kLow[i][2], kLow[i][1], kLow[i][0], 0};
        c[static_cast<size_t>(246 + i)] = RGBQUAD{kHigh[i][2], kHigh[i][1], kHigh[i][0], 0};
    }
    return c;
}

// Does no checking of its own: callers must pass positive sides and a depth that IsDepth accepts.
std::shared_ptr<Bitmap> MakeDdb(int w, int h, int bits) {
    auto bm = std::make_shared<Bitmap>();
    bm->width = w;
    bm->height = h;
    bm->bits = bits;
    bm->topDown = true;
    // Rows round up to whole 16-bit words: 3 pixels of 24 bits are 72 bits, (72 + 15) / 16 = 5
    // words, 10 bytes. The product is taken in 64 bits so that a wide row cannot overflow.
    bm->stride = static_cast<uint32_t>((static_cast<uint64_t>(w) * bits + 15) / 16 * 2);
    bm->owned.assign(static_cast<size_t>(bm->stride) * static_cast<size_t>(h), 0);
    // Points into the bitmap's own storage, so owned must not be resized after this.
    bm->pixels = bm->owned.data();
    bm->colors = StandardColours(bits);
    if (bits == 16) bm->masks[0] = 0x7C00, bm->masks[1] = 0x03E0, bm->masks[2] = 0x001F;
    if (bits == 32) bm->masks[0] = 0xFF0000, bm->masks[1] = 0xFF00, bm->masks[2] = 0xFF;
    bm->header.biSize = sizeof(BITMAPINFOHEADER);
    bm->header.biWidth = w;
    bm->header.biHeight = h;
    bm->header.biPlanes = 1;
    bm->header.biBitCount = static_cast<WORD>(bits);
    return bm;
}

HBITMAP Insert(std::shared_ptr<Bitmap> bm) {
    const uintptr_t v = InsertGdiObject(std::move(bm));
    return v ? reinterpret_cast<HBITMAP>(v) : nullptr;
}

// A channel of `n` bits widened to 8 by repeating its top bits, as GDI
// converts device bitmaps.
uint32_t Widen(uint32_t v, DWORD mask) {
    // Without this the search for the lowest set bit would never end on a zero mask.
    if (!mask) return 0;
    // Finds where the mask starts and how many bits it has; the set bits are taken to be one
    // unbroken run.
    int shift = 0, n = 0;
    while (!((mask >> shift) & 1)) ++shift;
    while ((mask >> (shift + n)) & 1) ++n;
    uint32_t c = (v & mask) >> shift;
    // A channel of 8 bits or more keeps its top 8.
    if (n >= 8) return c >> (n - 8);
    uint32_t out = 0;
    // Appends copies of the channel until at least 8 bits are there, then keeps the top 8. For the
    // 5-bit value 22 (10110), two copies give 1011010110, total is 10, and dropping 2 bits leaves
    // 10110101, or 181. Full intensity, 31, thus becomes 255 and zero stays 0.
    for (int have = 0; have < 8; have += n) out = (out << n) | c;
    const int total = ((8 + n - 1) / n) * n;
    return (out >> (total - 8)) & 0xFF;
}

// The 16 and 32-bit depths are widened through the bitmap's own masks; the rest go through Read.
COLORREF PixelColour(const Bitmap &bm, int x, int y) {
    if (bm.bits == 16 || bm.bits == 32) {
        const uint32_t v = bm.ReadRaw(x, y);
        return RGB(Widen(v, bm.masks[0]), Widen(v, bm.masks[1]), Widen(v, bm.masks[2]));
    }
    return bm.Read(x, y);
}

// Fills a header (and colour table or masks after it) for a bitmap.
void DescribeInto(const Bitmap &bm, BITMAPINFO *pbmi, UINT usage) {
    BITMAPINFOHEADER &h = pbmi->bmiHeader;
    const int bits = h.biBitCount ? h.biBitCount : bm.bits;
    // Must be worked out before biBitCount is filled in below, as a zero there is what marks a
    // query.
    const bool query = h.biBitCount == 0;
    h.biWidth = bm.width;
    // A query reports a positive height, meaning bottom-up. Otherwise the caller's height stays,
    // since GetDIBits takes the row direction from its sign.
    if (query) h.biHeight = bm.height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bits);
    if (query) h.biCompression = bits == 16 || bits == 32 ? BI_BITFIELDS : BI_RGB;
    // DIB rows are padded to 32 bits, unlike the bitmap's own: 3 pixels of 24 bits take 12 bytes
    // here and 10 in MakeDdb. The size covers the bitmap's full height, not the number of rows
    // asked for.
    h.biSizeImage = static_cast<DWORD>((static_cast<uint64_t>(bm.width) * bits + 31) / 32 * 4 * bm.height);
    auto *after = reinterpret_cast<uint8_t *>(pbmi) + h.biSize;
    // The three masks, 12 bytes, go right after the header, also in a query of a 16 or 32-bit
    // bitmap, so the caller's structure needs room for them.
    if (h.biCompression == BI_BITFIELDS) {
        const DWORD m16[3] = {0x7C00, 0x03E0, 0x001F}, m32[3] = {0xFF0000, 0xFF00, 0xFF};
        std::memcpy(after, bits == 16 ? m16 : m32, sizeof m16);
    } else if (bits <= 8 && !query) {
        // The bitmap's own table is used when the depths agree, else the standard one. The whole
        // table is written whatever biClrUsed says: 256 entries are 1024 bytes as colours, or 512
        // as palette indexes.
        const std::vector<RGBQUAD> c = bm.bits == bits && !bm.colors.empty() ? bm.colors : StandardColours(bits);
        for (size_t i = 0; i < c.size(); ++i) {
            // For palette use the table is simply the indexes 0, 1, 2 and so on, as 16-bit words.
            if (usage == DIB_PAL_COLORS) {
                const WORD k = static_cast<WORD>(i);
                std::memcpy(after + 2 * i, &k, 2);
            } else {
                std::memcpy(after + 4 * i, &c[i], 4);
            }
        }
    }
}

std::shared_ptr<Dc> AnyDc(HDC h) { return GetGdiObject<Dc>(h, GdiKind::Dc); }

} // namespace

// Gives a new device bitmap of the source's depth, stretched or shrunk to cx by cy; a zero side
// means the source's own.
HBITMAP CopyBitmapObject(HBITMAP h, int cx, int cy) {
    std::shared_ptr<Bitmap> src = GetGdiObject<Bitmap>(h, GdiKind::Bitmap);
    if (!src || cx < 0 || cy < 0 || cx > kMaxDimension || cy > kMaxDimension) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(src->mu);
    const int w = cx ? cx : src->width, hh = cy ? cy : src->height;
    std::shared_ptr<Bitmap> bm = MakeDdb(w, hh, src->bits);
    // The pixels are copied below as stored values, so they keep their meaning only with the
    // source's table and masks in place of the standard ones from MakeDdb.
    bm->colors = src->colors;
    std::copy(std::begin(src->masks), std::end(src->masks), std::begin(bm->masks));
    for (int y = 0; y < hh; ++y) {
        // Picks the source row by proportion, without blending: going from 4 rows to 2, rows 0 and
        // 1 read source rows 0 and 2. The 64-bit product matters, as two sides near 2^20 multiply
        // to about 2^40.
        const int sy = static_cast<int>(int64_t(y) * src->height / hh);
        for (int x = 0; x < w; ++x) bm->WriteRaw(x, y, src->ReadRaw(static_cast<int>(int64_t(x) * src->width / w), sy));
    }
    return Insert(std::move(bm));
}
} // namespace yx::plat

using namespace yx::plat;

// Any depth GDI keeps (1, 4, 8, 16, 24, 32), one plane; rows of pBits top
// first, padded to 16 bits.
YXPLAT_API HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void *pBits) try {
    // Two limits apply, one on each side and one of 2^31 bytes in all: 32768 x 32768 at 32 bits
    // passes the first but needs 2^32 bytes and is refused.
    if (nWidth <= 0 || nHeight <= 0 || nWidth > kMaxDimension || nHeight > kMaxDimension || nPlanes != 1 ||
        !IsDepth(static_cast<int>(nBitCount)) ||
        static_cast<uint64_t>(nWidth) * nBitCount / 8 * static_cast<uint64_t>(nHeight) > (uint64_t(1) << 31)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<Bitmap> bm = MakeDdb(nWidth, nHeight, static_cast<int>(nBitCount));
    // Reads stride times height bytes, so pBits must hold that many, padding included: 10 x 2 at
    // one bit is 2 bytes a row, 4 in all. With null pBits the bitmap stays zeroed.
    if (pBits) std::memcpy(bm->owned.data(), pBits, bm->owned.size());
    return Insert(std::move(bm));
} YXPLAT_CATCH(nullptr)

// The DC's depth: a memory DC's selected bitmap's, else its device's; a
// zero size gives a 1 x 1 one-bit bitmap.
YXPLAT_API HBITMAP CreateCompatibleBitmap(HDC hDC, int nWidth, int nHeight) try {
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc || nWidth < 0 || nHeight < 0 || nWidth > kMaxDimension || nHeight > kMaxDimension) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Comes after the DC check, so a zero size with a bad DC still fails.
    if (nWidth == 0 || nHeight == 0) return Insert(MakeDdb(1, 1, 1));
    int bits;
    std::vector<RGBQUAD> colours;
    {
        // Depth and colours are copied out under the locks, and the bitmap is built after they are
        // released. The DC is locked before its device.
        std::lock_guard<std::mutex> lock(dc->mu);
        std::shared_ptr<Device> dev = dc->device ? dc->device : ScreenDevice();
        // The selected bitmap decides here, so a memory DC holding a one-bit bitmap gives a
        // one-bit bitmap even on a 32-bit device.
        if (dc->dcKind == DcKind::Memory && dc->bitmap) {
            bits = dc->bitmap->bits;
            colours = dc->bitmap->colors;
        } else {
            std::lock_guard<std::mutex> dlock(dev->mu);
            bits = dev->bits;
            for (const PALETTEENTRY &e : dev->system) colours.push_back(RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0});
        }
    }
    // Can't be checked earlier, because the depth is known only now.
    if (static_cast<uint64_t>(nWidth) * bits / 8 * static_cast<uint64_t>(nHeight) > (uint64_t(1) << 31)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::shared_ptr<Bitmap> bm = MakeDdb(nWidth, nHeight, bits);
    // The table is taken over only when it is full length for the depth; an 8-bit bitmap with 16
    // colours, say, leaves the standard 256 in place.
    if (bits <= 8 && colours.size() == bm->colors.size()) bm->colors = colours;
    return Insert(std::move(bm));
} YXPLAT_CATCH(nullptr)

// Rows [uStart, uStart + cLines) of the bitmap (counted from the bottom for
// a bottom-up DIB) into the caller's DIB; with pvBits null the header (and,
// for a given depth, the colour table) is filled in. Answers the rows
// copied (the bitmap's height for a query), 0 on error.
YXPLAT_API int GetDIBits(HDC hDC, HBITMAP hBitmap, UINT uStart, UINT cLines, void *pvBits, BITMAPINFO *pbmi,
                         UINT usage) try {
    std::shared_ptr<Bitmap> bm = GetGdiObject<Bitmap>(hBitmap, GdiKind::Bitmap);
    if (!bm || !AnyDc(hDC) || !pbmi || pbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) ||
        (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> lock(bm->mu);
    BITMAPINFOHEADER &h = pbmi->bmiHeader;
    // A query: biBitCount 0 asks for the header, a valid depth for the colour table as well. No
    // pixels are touched.
    if (!pvBits) {
        if (h.biBitCount && !IsDepth(h.biBitCount)) return 0;
        DescribeInto(*bm, pbmi, usage);
        return bm->height;
    }
    const int bits = h.biBitCount;
    // The width must match the bitmap's exactly, while the height may differ, as the row range is
    // cut to fit further down.
    if (!IsDepth(bits) || h.biWidth != bm->width || h.biHeight == 0 || h.biPlanes != 1 ||
        (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (bits == 16 || bits == 32))))
        return 0;
    // Has to run before the masks are read back below: it writes the standard ones after the
    // header, so with BI_BITFIELDS those are used and any the caller put there are replaced.
    DescribeInto(*bm, pbmi, usage);
    // the output as a bitmap over the caller's rows
    Bitmap out;
    out.width = bm->width;
    out.height = static_cast<int>(cLines);
    out.bits = bits;
    // Marked top-down whatever the DIB's direction, so row 0 is the start of the buffer; the
    // direction is dealt with when the source row is chosen.
    out.topDown = true;
    out.stride = static_cast<uint32_t>((static_cast<uint64_t>(bm->width) * bits + 31) / 32 * 4);
    out.pixels = static_cast<uint8_t *>(pvBits);
    if (bits <= 8) {
        // The same choice as in DescribeInto, so the pixel indexes written match the table the
        // caller receives.
        out.colors = bm->bits == bits && !bm->colors.empty() ? bm->colors : StandardColours(bits);
    } else if (h.biCompression == BI_BITFIELDS) {
        std::memcpy(out.masks, reinterpret_cast<const uint8_t *>(pbmi) + h.biSize, sizeof out.masks);
    } else if (bits == 16) {
        out.masks[0] = 0x7C00, out.masks[1] = 0x03E0, out.masks[2] = 0x001F;
    } else if (bits == 32) {
        out.masks[0] = 0xFF0000, out.masks[1] = 0xFF00, out.masks[2] = 0xFF;
    }
    const bool bottomUp = h.biHeight > 0;
    // Negated in 64 bits, as the lowest 32-bit height has no positive counterpart.
    const int64_t total = bottomUp ? h.biHeight : -static_cast<int64_t>(h.biHeight);
    // Cuts the range to both the DIB's and the bitmap's height: uStart 8 with 5 lines on a 10-row
    // bitmap gives rows 8 and 9, and the answer is 2.
    const int64_t first = uStart, last = std::min<int64_t>(static_cast<int64_t>(uStart) + cLines, std::min<int64_t>(total, bm->height));
    if (last <= first) return 0;
    // Stored values can be copied as they are when both sides read them alike: the same depth with
    // equal masks, 24 bits, or tables of equal length. Otherwise each pixel goes through its
    // colour.
    const bool raw = bm->bits == bits && (bits > 8 ? std::memcmp(bm->masks, out.masks, sizeof out.masks) == 0 || bits == 24
                                                   : out.colors.size() == bm->colors.size());
    for (int64_t scan = first; scan < last; ++scan) {
        // Scan 0 of a bottom-up DIB is the bitmap's last row: with 10 rows, scan 0 reads row 9 and
        // scan 9 reads row 0.
        const int src = static_cast<int>(bottomUp ? bm->height - 1 - scan : scan);
        // a bottom-up buffer holds scan uStart first, at its start
        const int row = static_cast<int>(scan - first);
        for (int x = 0; x < bm->width; ++x) {
            if (raw)
                out.WriteRaw(x, row, bm->ReadRaw(x, src));
            else
                out.WriteRaw(x, row, out.ToRaw(PixelColour(*bm, x, src)));
        }
    }
    return static_cast<int>(last - first);
} YXPLAT_CATCH(0)

// The caller's rows (scan uStart on, counted from the bottom of a bottom-up
// DIB) into the bitmap, each pixel to its nearest colour there. Answers the
// rows set.
YXPLAT_API int SetDIBits(HDC hDC, HBITMAP hBitmap, UINT uStart, UINT cLines, const void *pvBits, const BITMAPINFO *pbmi,
                         UINT usage) try {
    std::shared_ptr<Bitmap> bm = GetGdiObject<Bitmap>(hBitmap, GdiKind::Bitmap);
    std::shared_ptr<Dc> dc = hDC ? AnyDc(hDC) : nullptr;
    // The DC may be null for plain colours, but palette indexes need one to give them a meaning.
    if (!bm || (hDC && !dc) || (usage == DIB_PAL_COLORS && !dc) || cLines > static_cast<UINT>(kMaxDimension) ||
        uStart > static_cast<UINT>(kMaxDimension)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // An empty DC stands in when none is passed, so DibView has one to refer to.
    Dc none;
    const Dc &ref = dc ? *dc : none;
    std::unique_lock<std::mutex> dlock;
    // The DC is locked before the bitmap and both stay locked until the return; code that needs
    // the two should keep this order.
    if (dc) dlock = std::unique_lock<std::mutex>(dc->mu);
    Bitmap view;
    // The header is read below only once DibView has accepted it.
    if (!DibView(ref, pbmi, pvBits, usage, static_cast<int>(cLines), view)) return 0;
    std::lock_guard<std::mutex> lock(bm->mu);
    const BITMAPINFOHEADER &h = pbmi->bmiHeader;
    const bool bottomUp = h.biHeight > 0;
    const int64_t total = bottomUp ? h.biHeight : -static_cast<int64_t>(h.biHeight);
    // May end up at or below uStart, in which case the loop does not run and the answer is 0.
    const int64_t last = std::min<int64_t>(static_cast<int64_t>(uStart) + cLines, std::min<int64_t>(total, bm->height));
    // A narrower DIB leaves the bitmap's remaining columns as they were; a wider one is cut off.
    const int w = std::min<int>(bm->width, view.width);
    int done = 0;
    for (int64_t scan = uStart; scan < last; ++scan) {
        const int dst = static_cast<int>(bottomUp ? bm->height - 1 - scan : scan);
        // the view's rows: buffer row k is scan uStart + k
        const int k = static_cast<int>(scan - uStart);
        // Turns a buffer row into the view's top-based row: in a bottom-up view 5 rows high,
        // buffer row 0 is view row 4.
        const int vy = view.topDown ? k : view.height - 1 - k;
        for (int x = 0; x < w; ++x) bm->Write(x, dst, view.Read(x, vy));
        ++done;
    }
    return done;
} YXPLAT_CATCH(0)

YXPLAT_API HBITMAP CreateDIBitmap(HDC hDC, const BITMAPINFOHEADER *pbmih, DWORD fdwInit, const void *pvInit,
                                  const BITMAPINFO *pbmi, UINT usage) try {
    // The lowest 32-bit height is refused because the negation below would overflow.
    if (!pbmih || pbmih->biWidth <= 0 || pbmih->biHeight == 0 || pbmih->biHeight == INT32_MIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const int height = pbmih->biHeight < 0 ? -pbmih->biHeight : pbmih->biHeight;
    HDC screen = hDC ? nullptr : GetDC(nullptr);
    // Size comes from pbmih and depth from the DC, so the header's own bit count plays no part.
    // With no DC, the screen's is borrowed just for this call.
    HBITMAP bm = CreateCompatibleBitmap(hDC ? hDC : screen, pbmih->biWidth, height);
    if (screen) ReleaseDC(nullptr, screen);
    // Without CBM_INIT, or with either pointer null, the new bitmap is returned zeroed. If no row
    // could be set it is deleted, so the caller gets null and nothing is left behind.
    if (bm && (fdwInit & CBM_INIT) && pvInit && pbmi &&
        SetDIBits(hDC, bm, 0, static_cast<UINT>(height), pvInit, pbmi, usage) == 0) {
        DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
        return nullptr;
    }
    return bm;
} YXPLAT_CATCH(nullptr)

// "DISPLAY" is the screen, as a DC of its own that DeleteDC frees; printers
// come from the virtual printer table.
YXPLAT_API HDC CreateDCA(LPCSTR pszDriver, LPCSTR pszDevice, LPCSTR pszPort, const void *pDevMode) try {
    (void)pszPort;
    (void)pDevMode;
    // The case of the name does not matter, and the device name counts only when the driver name
    // is null.
    const bool display = (pszDriver && strcasecmp(pszDriver, "DISPLAY") == 0) ||
                         (!pszDriver && pszDevice && strcasecmp(pszDevice, "DISPLAY") == 0);
    if (!display) return CreatePrinterDc(pszDriver, pszDevice);
    auto dc = std::make_shared<Dc>();
    dc->dcKind = DcKind::Screen;
    dc->created = true;
    dc->device = ScreenDevice();
    // Uses the device's own surface rather than a new bitmap, so the device must be set first.
    dc->bitmap = dc->device->surface;
    return reinterpret_cast<HDC>(InsertGdiObject(dc));
} YXPLAT_CATCH(nullptr)
