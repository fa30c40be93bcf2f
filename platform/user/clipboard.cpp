// Registered clipboard formats: one number per name (names compare without
// case), from 0xC000 up, for the life of the process.
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include "../gdi/metafile.h"

#include <algorithm>
#include <cstdlib>

#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Hands out format numbers by name and runs one clipboard for the whole process. A writer opens
// the clipboard, empties it, sets data and closes it; a reader opens it and fetches, and the
// missing half of a convertible pair is made on demand and kept beside its source. This one mutex
// guards the name table and the clipboard alike. The exported functions take it and the helpers
// expect it to be held, so a helper must not call an exported function that locks.
std::mutex g_mu;
// The tables are never destroyed: library destructors may still use them
// after the exit handlers have run.
std::vector<std::string> &Names() { // format 0xC000 + i
    static auto *v = new std::vector<std::string>;
    return *v;
}

// Lengths are compared first, so the loop stays inside both strings. The casts are needed because
// tolower is undefined for negative char values.
bool SameName(const std::string &a, const char *b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Room for 0x4000 names: index 0 is 0xC000 and index 0x3FFF is 0xFFFF.
constexpr UINT kFirst = 0xC000, kLast = 0xFFFF;

} // namespace

YXPLAT_API UINT RegisterClipboardFormatA(LPCSTR pszFormat) {
    if (!pszFormat || !*pszFormat || std::strlen(pszFormat) > 255) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> lock(g_mu);
    // A name already known gets its old number back and adds nothing. Entries are never removed,
    // so an index stays valid as a number.
    for (size_t i = 0; i < Names().size(); ++i)
        if (SameName(Names()[i], pszFormat)) return kFirst + static_cast<UINT>(i);
    if (Names().size() > kLast - kFirst) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    Names().emplace_back(pszFormat);
    return kFirst + static_cast<UINT>(Names().size() - 1);
}

// Messages and clipboard formats draw on one table, so the same text gives the same number through
// either function.
YXPLAT_API UINT RegisterWindowMessageA(LPCSTR pszString) { return RegisterClipboardFormatA(pszString); }

// Copies what fits and terminates it: "Rich Text" with nMaxCount 5 gives "Rich" and returns 4.
// Numbers below 0xC000 have no name here and fail.
YXPLAT_API int GetClipboardFormatNameA(UINT uFormat, LPSTR pszName, int nMaxCount) {
    if (!pszName || nMaxCount <= 0) return 0;
    std::lock_guard<std::mutex> lock(g_mu);
    if (uFormat < kFirst || uFormat - kFirst >= Names().size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string &s = Names()[uFormat - kFirst];
    const size_t n = std::min(s.size(), static_cast<size_t>(nMaxCount - 1));
    std::memcpy(pszName, s.data(), n);
    pszName[n] = 0;
    return static_cast<int>(n);
}

// ---- The clipboard ----------------------------------------------------------
// One in-process clipboard. It owns what SetClipboardData hands it and frees
// it when emptied; DIB and bitmap, EMF and metafile picture are made from
// each other when asked for, and kept until the clipboard is emptied.
namespace {

// One handle the clipboard holds. synthesised marks data converted from its partner format; it
// must go when the partner is replaced.
struct Entry {
    UINT format;
    HANDLE data;
    bool synthesised;
};

struct Clipboard {
    bool open = false;
    // The window of the latest OpenClipboard; it becomes the owner only when EmptyClipboard runs.
    HWND opener = nullptr;
    HWND owner = nullptr;
    bool emptiedWithoutOwner = false; // EmptyClipboard under OpenClipboard(NULL)
    UINT refuse = 0;                  // test hook
    std::vector<Entry> entries;
};

Clipboard &Clip() { // guarded by g_mu
    static auto *c = new Clipboard;
    return *c;
}

void FreeData(UINT format, HANDLE h) {
    if (!h) return;
    switch (format) {
    case CF_BITMAP:
    case CF_PALETTE: DeleteObject(static_cast<HGDIOBJ>(h)); break;
    case CF_ENHMETAFILE: DeleteEnhMetaFile(static_cast<HENHMETAFILE>(h)); break;
    case CF_METAFILEPICT:
        // A metafile picture owns two things: the metafile inside has to go before the block that
        // holds its handle.
        if (auto *mp = static_cast<METAFILEPICT *>(GlobalLock(h))) {
            if (mp->hMF) DeleteMetaFile(mp->hMF);
            GlobalUnlock(h);
        }
        GlobalFree(h);
        break;
    default: GlobalFree(h); break;
    }
}

// Whether a handle is of the kind the format hands over.
bool FitsFormat(UINT format, HANDLE h) {
    // Each case probes the handle with a query of its own kind, so that SetClipboardData refuses a
    // mismatch before FreeData would have to release it.
    switch (format) {
    case CF_BITMAP: {
        BITMAP bm;
        return GetObjectA(static_cast<HGDIOBJ>(h), sizeof bm, &bm) == sizeof bm;
    }
    case CF_PALETTE: {
        WORD n = 0;
        return GetObjectA(static_cast<HGDIOBJ>(h), sizeof n, &n) == sizeof n && n > 0;
    }
    case CF_ENHMETAFILE: return GetEnhMetaFileBits(static_cast<HENHMETAFILE>(h), 0, nullptr) > 0;
    case CF_METAFILEPICT: {
        // The block must be large enough before hMF is read from it.
        if (GlobalSize(h) < sizeof(METAFILEPICT)) return false;
        auto *mp = static_cast<METAFILEPICT *>(GlobalLock(h));
        const bool ok = mp && GetMetaFileBitsEx(mp->hMF, 0, nullptr) > 0;
        GlobalUnlock(h);
        return ok;
    }
    // CF_DIB lands here too: only the block's size counts now, and its header is checked when
    // BitmapFromDib converts it.
    default: return GlobalSize(h) > 0;
    }
}

// The result points into the entries vector, so adding or erasing an entry invalidates it.
Entry *Find(UINT format) {
    for (Entry &e : Clip().entries)
        if (e.format == format) return &e;
    return nullptr;
}

// Pixels of the screen's logical inch.
int ScreenDpi(int index) {
    HDC s = GetDC(nullptr);
    const int v = GetDeviceCaps(s, index);
    ReleaseDC(nullptr, s);
    // The result is used as a divisor by the callers, so a device that reports nothing counts as
    // 96 dpi.
    return v > 0 ? v : 96;
}

// A 24-bit packed DIB of a bitmap.
HANDLE DibFromBitmap(HBITMAP bm) {
    BITMAP info;
    if (GetObjectA(reinterpret_cast<HGDIOBJ>(bm), sizeof info, &info) != sizeof info || info.bmWidth <= 0 || info.bmHeight <= 0) return nullptr;
    // Rows are padded to 4 bytes: 5 pixels need 15 bytes and take 16.
    const size_t stride = (static_cast<size_t>(info.bmWidth) * 3 + 3) & ~size_t{3};
    const size_t bytes = sizeof(BITMAPINFOHEADER) + stride * info.bmHeight;
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    auto *p = static_cast<uint8_t *>(GlobalLock(g));
    if (!p) {
        GlobalFree(g);
        return nullptr;
    }
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // The positive height asks for bottom-up rows, the usual order of a packed DIB.
    bi.bmiHeader.biWidth = info.bmWidth, bi.bmiHeader.biHeight = info.bmHeight, bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24, bi.bmiHeader.biSizeImage = static_cast<DWORD>(stride * info.bmHeight);
    HDC s = GetDC(nullptr);
    const int rows = GetDIBits(s, bm, 0, static_cast<UINT>(info.bmHeight), p + sizeof(BITMAPINFOHEADER), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, s);
    // The header goes in after GetDIBits, which may update its fields; the pixels already lie
    // behind it.
    std::memcpy(p, &bi.bmiHeader, sizeof(BITMAPINFOHEADER));
    GlobalUnlock(g);
    if (rows != info.bmHeight) {
        GlobalFree(g);
        return nullptr;
    }
    return g;
}

// A screen-compatible bitmap of a packed DIB (checked against its block).
HANDLE BitmapFromDib(HGLOBAL g) {
    const size_t n = GlobalSize(g);
    auto *p = static_cast<const uint8_t *>(GlobalLock(g));
    HBITMAP bm = nullptr;
    const size_t hdr = p ? yx::plat::DibHeaderBytes(p, n) : 0;
    const size_t bits = hdr ? yx::plat::DibBitsBytes(p, n) : 0;
    // Header and pixels must both fit in the block. The 40-byte minimum keeps out the older core
    // header, whose fields are laid out differently.
    if (hdr && bits && hdr + bits <= n && yx::plat::Rd32(p) >= 40) {
        // The header is copied to 4-byte aligned storage, rounded up to whole words, before it is
        // read as a BITMAPINFO.
        std::vector<uint32_t> aligned((hdr + 3) / 4);
        std::memcpy(aligned.data(), p, hdr);
        const auto *bi = reinterpret_cast<const BITMAPINFO *>(aligned.data());
        // A top-down DIB has a negative height; the bitmap needs the plain size, while SetDIBits
        // still sees the sign through bi.
        const int w = bi->bmiHeader.biWidth, h = std::abs(static_cast<int>(bi->bmiHeader.biHeight));
        HDC s = GetDC(nullptr);
        bm = CreateCompatibleBitmap(s, w, h);
        if (bm && SetDIBits(s, bm, 0, static_cast<UINT>(h), p + hdr, bi, DIB_RGB_COLORS) != h) {
            DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
            bm = nullptr;
        }
        ReleaseDC(nullptr, s);
    }
    GlobalUnlock(g);
    return bm;
}

// An EMF of a metafile picture, sized as the picture asks.
HANDLE EmfFromPicture(HGLOBAL g) {
    auto *mp = static_cast<METAFILEPICT *>(GlobalLock(g));
    if (!mp) return nullptr;
    // A copy is enough, and the metafile inside still belongs to the clipboard entry, so it is not
    // deleted here.
    const METAFILEPICT pict = *mp;
    GlobalUnlock(g);
    // HIMETRIC extents of the scalable modes; others as 640 x 480 pixels
    const int dpiX = ScreenDpi(LOGPIXELSX), dpiY = ScreenDpi(LOGPIXELSY);
    int w = 640, h = 480;
    if ((pict.mm == MM_ISOTROPIC || pict.mm == MM_ANISOTROPIC) && pict.xExt > 0 && pict.yExt > 0)
        w = MulDiv(pict.xExt, dpiX, 2540), h = MulDiv(pict.yExt, dpiY, 2540);
    // The frame is given in hundredths of a millimetre: 96 pixels at 96 dpi are one inch, or 2540.
    const RECT frame{0, 0, MulDiv(w, 2540, dpiX), MulDiv(h, 2540, dpiY)};
    HDC rec = CreateEnhMetaFileA(nullptr, nullptr, &frame, nullptr);
    if (!rec) return nullptr;
    // the whole picture counts as drawn, so that its bounds are its size
    PatBlt(rec, 0, 0, w, h, 0x00AA0029); // destination kept
    // The mapping mode comes before the viewport extents, which only the scalable modes use. A
    // mode of 0 or less is played as anisotropic.
    SetMapMode(rec, pict.mm > 0 ? pict.mm : MM_ANISOTROPIC);
    SetViewportExtEx(rec, w, h, nullptr);
    PlayMetaFile(rec, pict.hMF);
    return CloseEnhMetaFile(rec);
}

// A metafile picture of an EMF (anisotropic, its frame as the extents).
HANDLE PictureFromEmf(HENHMETAFILE emf) {
    ENHMETAHEADER hdr;
    if (GetEnhMetaFileHeader(emf, sizeof hdr, &hdr) != sizeof hdr) return nullptr;
    const int fw = hdr.rclFrame.right - hdr.rclFrame.left, fh = hdr.rclFrame.bottom - hdr.rclFrame.top;
    const int dpiX = ScreenDpi(LOGPIXELSX), dpiY = ScreenDpi(LOGPIXELSY);
    // At least one pixel each way, so an EMF with an empty frame still gets a usable rectangle.
    const int w = std::max(1, MulDiv(fw, dpiX, 2540)), h = std::max(1, MulDiv(fh, dpiY, 2540));
    HDC rec = CreateMetaFileA(nullptr);
    if (!rec) return nullptr;
    const RECT r{0, 0, w, h}; // the picture sets its own window
    PlayEnhMetaFile(rec, emf, &r);
    HMETAFILE mf = CloseMetaFile(rec);
    if (!mf) return nullptr;
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
    auto *mp = static_cast<METAFILEPICT *>(GlobalLock(g));
    // Until the block exists nothing owns the new metafile, so it is deleted here on failure.
    if (!mp) {
        DeleteMetaFile(mf);
        GlobalFree(g);
        return nullptr;
    }
    *mp = METAFILEPICT{MM_ANISOTROPIC, fw, fh, mf};
    GlobalUnlock(g);
    return g;
}

// The format another one is made from, 0 when none.
UINT SourceOf(UINT format) {
    // The pairs run both ways, so the same lookup also tells which format can be made from this
    // one.
    switch (format) {
    case CF_DIB: return CF_BITMAP;
    case CF_BITMAP: return CF_DIB;
    case CF_ENHMETAFILE: return CF_METAFILEPICT;
    case CF_METAFILEPICT: return CF_ENHMETAFILE;
    default: return 0;
    }
}

// Conversion starts only from data that was handed in, not from the result of another conversion.
bool Available(UINT format) {
    if (Find(format)) return true;
    const UINT src = SourceOf(format);
    return src && Find(src) && !Find(src)->synthesised;
}

} // namespace

// One opening at a time: a second call fails until CloseClipboard, even for the same window.
YXPLAT_API BOOL OpenClipboard(HWND hWndNewOwner) {
    std::lock_guard<std::mutex> lock(g_mu);
    if (Clip().open) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    Clip().open = true, Clip().opener = hWndNewOwner, Clip().emptiedWithoutOwner = false;
    return TRUE;
}

// Only the open flag changes; the data, the owner and the made formats stay for the next reader.
YXPLAT_API BOOL CloseClipboard(void) {
    std::lock_guard<std::mutex> lock(g_mu);
    if (!Clip().open) return FALSE;
    Clip().open = false;
    return TRUE;
}

// Frees all data and makes the opener the owner. With a null opener the flag set here makes
// SetClipboardData fail until the clipboard is opened again.
YXPLAT_API BOOL EmptyClipboard(void) {
    std::lock_guard<std::mutex> lock(g_mu);
    if (!Clip().open) return FALSE;
    for (const Entry &e : Clip().entries) FreeData(e.format, e.data);
    Clip().entries.clear();
    Clip().owner = Clip().opener;
    Clip().emptiedWithoutOwner = !Clip().opener;
    return TRUE;
}

// On success the handle belongs to the clipboard; on failure it stays with the caller. A null
// handle is refused, so there is no delayed rendering.
YXPLAT_API HANDLE SetClipboardData(UINT uFormat, HANDLE hMem) {
    std::lock_guard<std::mutex> lock(g_mu);
    if (!Clip().open || Clip().emptiedWithoutOwner || !uFormat || !hMem || uFormat == Clip().refuse ||
        !FitsFormat(uFormat, hMem)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (Entry *e = Find(uFormat)) {
        // Setting the same handle again must not free it, or the entry would hold a dead handle.
        if (e->data != hMem) FreeData(e->format, e->data);
        e->data = hMem, e->synthesised = false;
    } else {
        Clip().entries.push_back(Entry{uFormat, hMem, false});
    }
    // what was made from the earlier data is stale now
    if (const UINT other = SourceOf(uFormat))
        if (Entry *s = Find(other); s && s->synthesised) {
            FreeData(s->format, s->data);
            // The pointer is turned back into an index for erase; s is not used afterwards.
            Clip().entries.erase(Clip().entries.begin() + (s - Clip().entries.data()));
        }
    return hMem;
}

// The returned handle stays the clipboard's, so the caller must not free it. Direct data is tried
// first, then a conversion.
YXPLAT_API HANDLE GetClipboardData(UINT uFormat) {
    std::lock_guard<std::mutex> lock(g_mu);
    if (!Clip().open) return nullptr;
    if (Entry *e = Find(uFormat)) return e->data;
    if (!Available(uFormat)) return nullptr;
    // Available has just confirmed the source entry, so Find cannot return null here.
    HANDLE src = Find(SourceOf(uFormat))->data, made = nullptr;
    switch (uFormat) {
    case CF_DIB: made = DibFromBitmap(static_cast<HBITMAP>(src)); break;
    case CF_BITMAP: made = BitmapFromDib(src); break;
    case CF_ENHMETAFILE: made = EmfFromPicture(src); break;
    case CF_METAFILEPICT: made = PictureFromEmf(static_cast<HENHMETAFILE>(src)); break;
    default: break;
    }
    // Kept so that the next request gets the same handle. A failed conversion stores nothing and
    // is tried again next time.
    if (made) Clip().entries.push_back(Entry{uFormat, made, true});
    return made;
}

// Works without opening the clipboard. For a convertible format it tells that a source exists, not
// that the conversion will succeed.
YXPLAT_API BOOL IsClipboardFormatAvailable(UINT uFormat) {
    std::lock_guard<std::mutex> lock(g_mu);
    return Available(uFormat);
}

// Lists stored formats first, then those that can be made. With only CF_BITMAP stored, 0 gives
// CF_BITMAP, CF_BITMAP gives CF_DIB, and CF_DIB gives 0.
YXPLAT_API UINT EnumClipboardFormats(UINT uFormat) {
    std::lock_guard<std::mutex> lock(g_mu);
    if (!Clip().open) return 0;
    std::vector<UINT> all;
    for (const Entry &e : Clip().entries) all.push_back(e.format);
    for (const Entry &e : Clip().entries)
        if (const UINT f = SourceOf(e.format); f && !Find(f)) all.push_back(f);
    if (!uFormat) return all.empty() ? 0 : all.front();
    for (size_t i = 0; i + 1 < all.size(); ++i)
        if (all[i] == uFormat) return all[i + 1];
    return 0;
}

YXPLAT_API int CountClipboardFormats(void) {
    std::lock_guard<std::mutex> lock(g_mu);
    int n = 0;
    // Counts by the same rule as EnumClipboardFormats: a lone CF_DIB counts as 2, and still as 2
    // once its bitmap has been made.
    for (const Entry &e : Clip().entries) n += 1 + (SourceOf(e.format) && !Find(SourceOf(e.format)));
    return n;
}

YXPLAT_API HWND GetClipboardOwner(void) {
    std::lock_guard<std::mutex> lock(g_mu);
    return Clip().owner;
}

// Passing 0 lifts the refusal, since format 0 is rejected anyway.
YXPLAT_API void YxTestClipboardRefuse(UINT uFormat) {
    std::lock_guard<std::mutex> lock(g_mu);
    Clip().refuse = uFormat;
}

// Returns to the closed, empty, ownerless state and clears the refusal too; registered names keep
// their numbers.
YXPLAT_API void YxTestClipboardReset(void) {
    std::lock_guard<std::mutex> lock(g_mu);
    for (const Entry &e : Clip().entries) FreeData(e.format, e.data);
    Clip() = Clipboard{};
}
