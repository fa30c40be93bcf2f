// Icons: a colour image over an AND mask, kept as pixels in the cursors'
// handle table. Drawing goes through ordinary blits (mask with SRCAND, image
// with SRCINVERT), so clipping, mapping and recording DCs behave as for any
// other picture.
#include "user.h"

#include <yx/yxplatform.h>

#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace yx::plat {
namespace {

// ReadPixels allows this width but twice this height, since a monochrome icon stacks its two
// planes in one bitmap: 256 by 512 passes there. Build then holds a colour image to 256 rows.
constexpr int kMaxSide = 256;

// The maps hold handles, while the pixels live in the table behind Cursors(). mu guards both maps
// and stays held across the table calls that go with a map change, so a map and the table are
// changed as one step for other users of these maps.
struct IconState {
    std::mutex mu;
    std::map<uintptr_t, HICON> stock;                                 // by IDI_ value
    std::map<std::pair<HINSTANCE, std::string>, HICON> resources;     // module icons
};
// Allocated once and never deleted, so it can still be used while static objects are being
// destroyed at exit.
IconState &Icons() {
    static auto *s = new IconState;
    return *s;
}

// Icons and plain cursors share one table, so a handle that resolves may still be a cursor. The
// flag test is what makes DestroyIcon refuse cursor handles.
std::shared_ptr<Cursor> IconOf(HICON h) {
    std::shared_ptr<Cursor> c = Cursors().Get(FromHandle(h));
    return c && c->icon ? c : nullptr;
}

// Cursors describe and draw as icons do (a screen capture draws the
// cursor): their planes seen as a monochrome icon's mask and image.
std::shared_ptr<Cursor> ImageOf(HICON h) {
    std::shared_ptr<Cursor> c = Cursors().Get(FromHandle(h));
    // An unknown handle (null) and a real icon both return here; the rest converts a plain cursor.
    if (!c || c->icon) return c;
    // Cursor plane rows are padded to 16 bits: a width of 17 gives (17 + 15) / 16 * 2 = 4 bytes.
    const size_t stride = static_cast<size_t>((c->width + 15) / 16 * 2);
    if (c->width <= 0 || c->height <= 0 || c->andPlane.size() < stride * static_cast<size_t>(c->height) ||
        c->xorPlane.size() < c->andPlane.size())
        return nullptr;
    // The conversion is done on a copy, so the table entry stays a cursor and the view lives as
    // long as the caller holds it.
    auto v = std::make_shared<Cursor>(*c);
    // mono makes GetIconInfo return one double-height mask and no colour bitmap, and asCursor
    // makes it report fIcon as FALSE.
    v->icon = v->mono = v->asCursor = true;
    v->mask.resize(static_cast<size_t>(c->width) * c->height);
    v->colour.resize(v->mask.size());
    for (int y = 0; y < c->height; ++y)
        for (int x = 0; x < c->width; ++x) {
            const size_t at = y * stride + x / 8, k = static_cast<size_t>(y) * c->width + x;
            // The leftmost pixel is the highest bit: x = 10 is byte 1, bit 0x80 >> 2 = 0x20.
            const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
            v->mask[k] = (c->andPlane[at] & bit) ? 1 : 0;
            // White with mask 1 inverts the screen under SRCINVERT, and black with mask 1 leaves
            // it as it is.
            v->colour[k] = (c->xorPlane[at] & bit) ? 0xFFFFFF : 0;
        }
    return v;
}

// Room for a header and any colour table GetDIBits writes after it.
struct Info {
    // The header must stay first with the colours right behind it, because get() passes the pair
    // off as a BITMAPINFO. 256 entries are enough for an 8-bit table, the largest there is.
    BITMAPINFOHEADER h{};
    RGBQUAD colours[256]{};
    BITMAPINFO *get() { return reinterpret_cast<BITMAPINFO *>(this); }
};

Info Header(int w, int h, int bits) {
    Info i;
    i.h.biSize = sizeof(BITMAPINFOHEADER);
    i.h.biWidth = w;
    // A negative height makes the DIB top-down, so buffer row 0 is the top row, as in the mask and
    // colour vectors.
    i.h.biHeight = -h;
    i.h.biPlanes = 1;
    i.h.biBitCount = static_cast<WORD>(bits);
    i.h.biCompression = BI_RGB;
    return i;
}

// A bitmap's pixels as 0x00RRGGBB, rows top first.
bool ReadPixels(HBITMAP bm, int &w, int &h, std::vector<uint32_t> &px) {
    BITMAP b{};
    if (!bm || !GetObjectA(reinterpret_cast<HGDIOBJ>(bm), sizeof b, &b) || b.bmWidth <= 0 || b.bmHeight <= 0 || b.bmWidth > kMaxSide ||
        b.bmHeight > 2 * kMaxSide)
        return false;
    w = b.bmWidth, h = b.bmHeight;
    // At 32 bits a row needs no padding, so w * h values are exactly what GetDIBits fills,
    // whatever depth the bitmap has.
    px.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    Info i = Header(w, h, 32);
    HDC dc = GetDC(nullptr);
    const int n = GetDIBits(dc, bm, 0, static_cast<UINT>(h), px.data(), i.get(), DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    // The fourth byte carries no colour; with it cleared, callers can test a pixel for non-zero to
    // tell black from anything else.
    for (uint32_t &p : px) p &= 0xFFFFFF;
    // A short read is a failure. By then w, h and px have been overwritten, so a caller must drop
    // them on false.
    return n == h;
}

HICON Insert(std::shared_ptr<Cursor> c) { return reinterpret_cast<HICON>(Cursors().Insert(std::move(c))); }

// Checks an ICONINFO and turns it into a Cursor that is in no table yet. The bitmaps are only read
// and stay the caller's. Null means refused; the error code is left to the callers.
std::shared_ptr<Cursor> Build(const ICONINFO *info) {
    if (!info || !info->hbmMask) return nullptr;
    int mw = 0, mh = 0;
    std::vector<uint32_t> mask;
    if (!ReadPixels(info->hbmMask, mw, mh, mask)) return nullptr;
    auto c = std::make_shared<Cursor>();
    c->icon = true;
    c->shared = false;
    c->hotX = static_cast<int>(info->xHotspot), c->hotY = static_cast<int>(info->yHotspot);
    // The size is not known yet, so -1 marks the centre to be filled in at the end.
    if (info->fIcon) c->hotX = -1, c->hotY = -1; // icons have their centre as hot spot
    c->asCursor = !info->fIcon;
    if (info->hbmColor) {
        int w = 0, h = 0;
        // The planes are indexed alike, so both bitmaps must have the same size. The height is
        // tested again because ReadPixels lets 512 rows through.
        if (!ReadPixels(info->hbmColor, w, h, c->colour) || w != mw || h != mh || h > kMaxSide) return nullptr;
        c->width = w, c->height = h;
        c->mask.resize(c->colour.size());
        for (size_t k = 0; k < mask.size(); ++k) c->mask[k] = mask[k] ? 1 : 0;
    } else {
        // AND rows over XOR rows
        if (mh % 2) return nullptr;
        c->mono = true;
        c->width = mw, c->height = mh / 2;
        // A 32 by 64 mask gives half = 1024: pixel k has its AND bit at k and its XOR bit at 1024
        // + k.
        const size_t half = static_cast<size_t>(mw) * static_cast<size_t>(c->height);
        c->mask.resize(half);
        c->colour.resize(half);
        for (size_t k = 0; k < half; ++k) {
            c->mask[k] = mask[k] ? 1 : 0;
            c->colour[k] = mask[half + k] ? 0xFFFFFF : 0;
        }
    }
    // A 32 by 32 icon gets 16, 16. The test looks at hotX alone, and any negative value moves both
    // coordinates to the centre.
    if (c->hotX < 0) c->hotX = c->width / 2, c->hotY = c->height / 2;
    return c;
}

// The mask as a one-bit DIB section (white where the screen is kept) and the
// image as a 32-bit one, selected into memory DCs for the blits.
struct Planes {
    // Everything starts null so that the destructor can clean up after a Make that stopped half
    // way.
    HDC maskDc = nullptr, imageDc = nullptr;
    HBITMAP maskBm = nullptr, imageBm = nullptr;
    HGDIOBJ oldMask = nullptr, oldImage = nullptr;

    // Needs width * height entries in both c.mask and c.colour. On false the handles made so far
    // stay in the members until the destructor frees them.
    bool Make(HDC ref, const Cursor &c) {
        Info mi = Header(c.width, c.height, 1);
        // Two colours: entry 0 stays black from the zeroed table and entry 1 is white, so a set
        // bit keeps the screen under SRCAND.
        mi.h.biClrUsed = 2;
        mi.colours[1] = RGBQUAD{255, 255, 255, 0};
        void *mbits = nullptr, *ibits = nullptr;
        maskBm = CreateDIBSection(ref, mi.get(), DIB_RGB_COLORS, &mbits, nullptr, 0);
        Info ii = Header(c.width, c.height, 32);
        imageBm = CreateDIBSection(ref, ii.get(), DIB_RGB_COLORS, &ibits, nullptr, 0);
        if (!maskBm || !imageBm || !mbits || !ibits) return false;
        // DIB rows are padded to 32 bits, unlike the 16 bits of cursor planes: a width of 48 takes
        // 8 bytes here and 6 there.
        const size_t stride = static_cast<size_t>((c.width + 31) / 32 * 4);
        auto *m = static_cast<uint8_t *>(mbits);
        std::memset(m, 0, stride * static_cast<size_t>(c.height));
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                if (c.mask[static_cast<size_t>(y) * c.width + x]) m[y * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        // Both sides are top-down 32-bit rows without padding, so one copy moves the whole image.
        std::memcpy(ibits, c.colour.data(), c.colour.size() * 4);
        maskDc = CreateCompatibleDC(ref);
        imageDc = CreateCompatibleDC(ref);
        if (!maskDc || !imageDc) return false;
        oldMask = SelectObject(maskDc, reinterpret_cast<HGDIOBJ>(maskBm));
        oldImage = SelectObject(imageDc, reinterpret_cast<HGDIOBJ>(imageBm));
        return true;
    }
    // Each bitmap is first swapped out of its DC, since GDI does not delete a bitmap that is still
    // selected.
    ~Planes() {
        if (maskDc) SelectObject(maskDc, oldMask), DeleteDC(maskDc);
        if (imageDc) SelectObject(imageDc, oldImage), DeleteDC(imageDc);
        if (maskBm) DeleteObject(reinterpret_cast<HGDIOBJ>(maskBm));
        if (imageBm) DeleteObject(reinterpret_cast<HGDIOBJ>(imageBm));
    }
};

void Blit(HDC dc, int x, int y, int cx, int cy, const Cursor &c, const Planes &p, UINT flags) {
    // This mode drops surplus rows and columns instead of merging them, so a shrunk mask keeps
    // clean edges. The old mode is put back at the end, as dc may be the caller's.
    const int old = SetStretchBltMode(dc, COLORONCOLOR);
    // DI_NORMAL is DI_MASK and DI_IMAGE together, so the comparison asks for both bits; a plain &
    // would also match one alone.
    if ((flags & DI_NORMAL) == DI_NORMAL) {
        // The mask must go first: where it is 0 the screen turns black, and the XOR that follows
        // then yields the image colour itself.
        StretchBlt(dc, x, y, cx, cy, p.maskDc, 0, 0, c.width, c.height, SRCAND);
        StretchBlt(dc, x, y, cx, cy, p.imageDc, 0, 0, c.width, c.height, SRCINVERT);
    } else if (flags & DI_MASK) {
        StretchBlt(dc, x, y, cx, cy, p.maskDc, 0, 0, c.width, c.height, SRCCOPY);
    } else {
        StretchBlt(dc, x, y, cx, cy, p.imageDc, 0, 0, c.width, c.height, SRCCOPY);
    }
    SetStretchBltMode(dc, old);
}

// Adds a new table entry on each call; LoadIconA keeps the result per id. Width and height stay at
// Cursor's defaults, which the 32 by 32 planes have to match.
HICON StockIcon() {
    // a framed white sheet
    auto c = std::make_shared<Cursor>();
    c->icon = true;
    c->shared = true;
    c->hotX = c->hotY = 16;
    c->colour.assign(32 * 32, 0);
    c->mask.assign(32 * 32, 1);
    for (int y = 2; y < 30; ++y)
        for (int x = 4; x < 28; ++x) {
            const bool edge = y == 2 || y == 29 || x == 4 || x == 27;
            c->mask[y * 32 + x] = 0;
            c->colour[y * 32 + x] = edge ? 0 : 0xFFFFFF;
        }
    return Insert(std::move(c));
}

} // namespace

void DropModuleIcons(HINSTANCE inst) {
    IconState &s = Icons();
    std::lock_guard<std::mutex> lock(s.mu);
    for (auto it = s.resources.begin(); it != s.resources.end();) {
        if (it->first.first == inst) {
            // Removed directly, because the shared flag blocks only the destroy calls. Code that
            // already holds the shared_ptr keeps its pixels until it lets go.
            Cursors().Remove(FromHandle(it->second));
            it = s.resources.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API HICON CreateIconIndirect(const ICONINFO *pInfo) {
    std::shared_ptr<Cursor> c = Build(pInfo);
    if (!c) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Insert(std::move(c));
}

YXPLAT_API BOOL GetIconInfo(HICON hIcon, ICONINFO *pInfo) {
    std::shared_ptr<Cursor> c = ImageOf(hIcon);
    if (!c || !pInfo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // For a monochrome icon the mask has AND rows over XOR rows, the layout Build takes in.
    const int w = c->width, h = c->height, mh = c->mono ? 2 * h : h;
    const size_t stride = static_cast<size_t>((w + 15) / 16 * 2);
    std::vector<uint8_t> rows(stride * static_cast<size_t>(mh), 0);
    for (int y = 0; y < mh; ++y)
        for (int x = 0; x < w; ++x) {
            // y % h folds the lower half back: with h = 32, row 40 reads row 8 of the colour
            // plane.
            const size_t k = static_cast<size_t>(y % h) * w + x;
            const bool on = y < h ? c->mask[k] != 0 : c->colour[k] != 0;
            if (on) rows[y * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
    HBITMAP mask = CreateBitmap(w, mh, 1, 1, rows.data());
    HBITMAP colour = nullptr;
    if (!c->mono) {
        HDC dc = GetDC(nullptr);
        colour = CreateCompatibleBitmap(dc, w, h);
        Info i = Header(w, h, 32);
        if (colour && SetDIBits(dc, colour, 0, static_cast<UINT>(h), c->colour.data(), i.get(), DIB_RGB_COLORS) != h) {
            DeleteObject(reinterpret_cast<HGDIOBJ>(colour));
            colour = nullptr;
        }
        ReleaseDC(nullptr, dc);
    }
    // Either both parts exist or neither is handed out; pInfo is untouched on failure.
    if (!mask || (!c->mono && !colour)) {
        if (mask) DeleteObject(reinterpret_cast<HGDIOBJ>(mask));
        if (colour) DeleteObject(reinterpret_cast<HGDIOBJ>(colour));
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    pInfo->fIcon = c->asCursor ? FALSE : TRUE;
    pInfo->xHotspot = static_cast<DWORD>(c->hotX);
    pInfo->yHotspot = static_cast<DWORD>(c->hotY);
    // Both bitmaps are new and now belong to the caller, who has to delete them.
    pInfo->hbmMask = mask;
    pInfo->hbmColor = colour;
    return TRUE;
}

YXPLAT_API HANDLE CopyImage(HANDLE hImage, UINT uType, int cx, int cy, UINT uFlags) {
    if (uType == IMAGE_BITMAP) {
        HBITMAP copy = CopyBitmapObject(reinterpret_cast<HBITMAP>(hImage), cx, cy);
        // The original goes only once the copy exists, so a failed copy loses nothing.
        if (copy && (uFlags & LR_COPYDELETEORG)) DeleteObject(reinterpret_cast<HGDIOBJ>(hImage));
        return reinterpret_cast<HANDLE>(copy);
    }
    if (uType != IMAGE_ICON && uType != IMAGE_CURSOR) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<Cursor> c = Cursors().Get(FromHandle(hImage));
    // IMAGE_CURSOR accepts icons as well, but IMAGE_ICON refuses a plain cursor.
    if (!c || (uType == IMAGE_ICON && !c->icon)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto copy = std::make_shared<Cursor>(*c);
    copy->shared = false; // a copy is the caller's, whatever it came from
    copy->stockId = 0;
    HICON h = Insert(std::move(copy));
    // This asks the original's flag, as the copy's was just cleared: a shared original outlives
    // LR_COPYDELETEORG.
    if (h && (uFlags & LR_COPYDELETEORG) && !c->shared) Cursors().Remove(FromHandle(hImage));
    return reinterpret_cast<HANDLE>(h);
}

YXPLAT_API BOOL DestroyIcon(HICON hIcon) {
    std::shared_ptr<Cursor> c = IconOf(hIcon);
    // Shared icons are still listed in the stock or resource map, and LoadIconA would go on
    // returning a dead handle.
    if (!c || c->shared) return FALSE;
    Cursors().Remove(FromHandle(hIcon));
    return TRUE;
}

YXPLAT_API BOOL DrawIconEx(HDC hDC, int x, int y, HICON hIcon, int cxWidth, int cyWidth, UINT istepIfAniCur,
                           HBRUSH hbrFlickerFreeDraw, UINT diFlags) {
    (void)istepIfAniCur;
    std::shared_ptr<Cursor> c = ImageOf(hIcon);
    if (!c || !hDC || !(diFlags & DI_NORMAL)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Zero means the system icon size with DI_DEFAULTSIZE, else the picture's own size. Width and
    // height are settled separately.
    if (cxWidth == 0) cxWidth = diFlags & DI_DEFAULTSIZE ? GetSystemMetrics(SM_CXICON) : c->width;
    if (cyWidth == 0) cyWidth = diFlags & DI_DEFAULTSIZE ? GetSystemMetrics(SM_CYICON) : c->height;
    if (cxWidth < 0 || cyWidth < 0) return FALSE;
    Planes p;
    if (!p.Make(hDC, *c)) return FALSE;
    if (!hbrFlickerFreeDraw) {
        Blit(hDC, x, y, cxWidth, cyWidth, *c, p, diFlags);
        return TRUE;
    }
    // drawn on the brush in a buffer, then copied in one piece
    HDC buf = CreateCompatibleDC(hDC);
    // Made to match hDC and not buf: a new memory DC holds a one-bit bitmap, and a bitmap
    // compatible with it would lose the colours.
    HBITMAP bm = buf ? CreateCompatibleBitmap(hDC, cxWidth, cyWidth) : nullptr;
    if (!bm) {
        if (buf) DeleteDC(buf);
        return FALSE;
    }
    HGDIOBJ old = SelectObject(buf, reinterpret_cast<HGDIOBJ>(bm));
    const RECT r{0, 0, cxWidth, cyWidth};
    FillRect(buf, &r, hbrFlickerFreeDraw);
    Blit(buf, 0, 0, cxWidth, cyWidth, *c, p, diFlags);
    BitBlt(hDC, x, y, cxWidth, cyWidth, buf, 0, 0, SRCCOPY);
    SelectObject(buf, old);
    DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
    DeleteDC(buf);
    return TRUE;
}

YXPLAT_API BOOL DrawIcon(HDC hDC, int x, int y, HICON hIcon) {
    return DrawIconEx(hDC, x, y, hIcon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

YXPLAT_API HICON LoadIconA(HINSTANCE hInstance, LPCSTR pszIconName) {
    IconState &s = Icons();
    const auto id = reinterpret_cast<uintptr_t>(pszIconName);
    // Held through the creation of a stock icon, so two threads asking for the same id get one
    // handle.
    std::lock_guard<std::mutex> lock(s.mu);
    if (!hInstance) {
        if (id < 32512 || id > 32517) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        HICON &slot = s.stock[id];
        if (!slot) slot = StockIcon();
        return slot;
    }
    if (!pszIconName) return nullptr;
    // ResourceKey ignores case, so "app" finds an icon registered as "APP".
    auto it = s.resources.find({hInstance, ResourceKey(pszIconName)});
    if (it == s.resources.end()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return it->second;
}

YXPLAT_API BOOL YxRegisterIconResource(HINSTANCE hInstance, LPCSTR pszName, const ICONINFO *pInfo) {
    if (!hInstance || !pszName) return FALSE;
    std::shared_ptr<Cursor> c = Build(pInfo);
    if (!c) return FALSE;
    // Set before the insert, so the handle never exists in a state that DestroyIcon would accept.
    c->shared = true;
    HICON h = Insert(std::move(c));
    if (!h) return FALSE;
    IconState &s = Icons();
    std::lock_guard<std::mutex> lock(s.mu);
    HICON &slot = s.resources[{hInstance, ResourceKey(pszName)}];
    // Registering a name again replaces its icon, and a handle loaded earlier under that name
    // stops resolving.
    if (slot) Cursors().Remove(FromHandle(slot));
    slot = h;
    return TRUE;
}
