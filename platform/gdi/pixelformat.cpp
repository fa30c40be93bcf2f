// Pixel formats of device contexts for OpenGL, the buffer swap that the
// OpenGL library handles, and the DC queries it needs to find its surface.
#include "gdi.h"

#include <atomic>
#include <cstring>
#include <map>

namespace yx::plat {
namespace {

// The returned pointer shares ownership, so the Dc stays alive for the rest of the call that
// looked it up.
std::shared_ptr<Dc> AnyDc(HDC h) { return GetGdiObject<Dc>(h, GdiKind::Dc); }

// Formats are numbered from 1: format 1 is double-buffered and for windows, format 2 is
// single-buffered and also serves bitmaps and GDI drawing. 0 stands for no format or failure in
// the calls below.
constexpr int kFormats = 2;

// Guards both maps in Formats. Take it before any find, insert or erase; a reference to a map may
// be obtained without it.
std::mutex g_mu;
// chosen formats: windows by window handle, other DCs by DC handle
struct Formats { // never destroyed: used by library destructors
    std::map<uintptr_t, int> windows, dcs;
};
Formats &Chosen() {
    static auto *f = new Formats;
    return *f;
}
// Null until a handler is registered, and SwapBuffers fails as long as it is null.
std::atomic<BOOL (*)(HDC)> g_swap{nullptr};

// The depth the DC's formats have: a memory DC's bitmap, else its device.
int DcDepth(Dc &dc) {
    std::lock_guard<std::mutex> lock(dc.mu);
    // The bitmap selected into a memory DC decides, so one DC can gain or lose its formats when
    // another bitmap is selected.
    if (dc.dcKind == DcKind::Memory && dc.bitmap) return dc.bitmap->bits;
    std::shared_ptr<Device> dev = dc.device ? dc.device : ScreenDevice();
    // The device lock is taken while the DC lock is held. NewPage in printer.cpp nests the two the
    // same way around, and reversing the order here could deadlock.
    std::lock_guard<std::mutex> dlock(dev->mu);
    return dev->bits;
}

// Fills pfd for a 1-based format index, or returns false and leaves pfd untouched. Depths below 8,
// such as a one-bit bitmap, have no formats at all.
bool Describe(int depth, int index, PIXELFORMATDESCRIPTOR &pfd) {
    if (depth < 8 || index < 1 || index > kFormats) return false;
    // Fields not set below, such as the alpha and stencil bits, stay 0.
    std::memset(&pfd, 0, sizeof pfd);
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW |
                  (index == 1 ? PFD_DOUBLEBUFFER : PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI);
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = static_cast<BYTE>(depth);
    // Eight bits split 3-3-2 with red lowest: the masks are 0x07 for red, 0x38 for green and 0xC0
    // for blue.
    if (depth == 8) {
        pfd.dwFlags |= PFD_NEED_PALETTE;
        pfd.cRedBits = 3, pfd.cRedShift = 0;
        pfd.cGreenBits = 3, pfd.cGreenShift = 3;
        pfd.cBlueBits = 2, pfd.cBlueShift = 6;
    } else if (depth == 16) {
        // The 5-6-5 layout with red on top: masks 0xF800, 0x07E0 and 0x001F.
        pfd.cRedBits = 5, pfd.cRedShift = 11;
        pfd.cGreenBits = 6, pfd.cGreenShift = 5;
        pfd.cBlueBits = 5, pfd.cBlueShift = 0;
    } else {
        // Depths 24 and 32 both come here, with red in bits 16 to 23 and blue in the low byte.
        pfd.cRedBits = 8, pfd.cRedShift = 16;
        pfd.cGreenBits = 8, pfd.cGreenShift = 8;
        pfd.cBlueBits = 8, pfd.cBlueShift = 0;
    }
    pfd.cDepthBits = 16;
    pfd.iLayerType = PFD_MAIN_PLANE;
    return true;
}

// The table and key that hold the DC's format.
std::map<uintptr_t, int> &FormatsFor(Dc &dc, uintptr_t h, uintptr_t *key) {
    std::lock_guard<std::mutex> lock(dc.mu);
    if (dc.dcKind == DcKind::Window && dc.hwnd) {
        *key = reinterpret_cast<uintptr_t>(dc.hwnd);
        return Chosen().windows;
    }
    *key = h;
    return Chosen().dcs;
}

} // namespace
} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API int DescribePixelFormat(HDC hDC, int iFormat, UINT nBytes, PIXELFORMATDESCRIPTOR *ppfd) {
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc) return 0;
    const int depth = DcDepth(*dc);
    if (depth < 8) return 0;
    // A null descriptor is a query for the number of formats; iFormat is not checked in that case.
    if (!ppfd) return kFormats;
    PIXELFORMATDESCRIPTOR pfd;
    if (!Describe(depth, iFormat, pfd)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // At most nBytes are written, so a caller with a smaller record gets only the leading fields.
    std::memcpy(ppfd, &pfd, nBytes < sizeof pfd ? nBytes : sizeof pfd);
    return kFormats;
}

YXPLAT_API int ChoosePixelFormat(HDC hDC, const PIXELFORMATDESCRIPTOR *ppfd) {
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc || !ppfd || DcDepth(*dc) < 8) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // bitmaps have no double-buffered format; a double buffer is otherwise
    // taken when asked for
    if (ppfd->dwFlags & PFD_DRAW_TO_BITMAP) return 2;
    return (ppfd->dwFlags & PFD_DOUBLEBUFFER) ? 1 : 2;
}

YXPLAT_API BOOL SetPixelFormat(HDC hDC, int iFormat, const PIXELFORMATDESCRIPTOR *) {
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc) return FALSE;
    PIXELFORMATDESCRIPTOR pfd;
    // Describe serves as the validity check here; the descriptor it fills is not used.
    if (!Describe(DcDepth(*dc), iFormat, pfd)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    uintptr_t key;
    std::map<uintptr_t, int> &table = FormatsFor(*dc, reinterpret_cast<uintptr_t>(hDC), &key);
    std::lock_guard<std::mutex> lock(g_mu);
    auto it = table.find(key);
    // a window's format is set once
    if (it != table.end() && &table == &Chosen().windows && IsWindow(reinterpret_cast<HWND>(key)))
        return it->second == iFormat ? TRUE : FALSE;
    table[key] = iFormat;
    return TRUE;
}

YXPLAT_API int GetPixelFormat(HDC hDC) {
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc) return 0;
    uintptr_t key;
    std::map<uintptr_t, int> &table = FormatsFor(*dc, reinterpret_cast<uintptr_t>(hDC), &key);
    std::lock_guard<std::mutex> lock(g_mu);
    auto it = table.find(key);
    // No format has been set for this window or DC yet.
    if (it == table.end()) return 0;
    if (&table == &Chosen().windows && !IsWindow(reinterpret_cast<HWND>(key))) {
        table.erase(it); // a window of the same handle value is gone
        return 0;
    }
    return it->second;
}

YXPLAT_API void YxSetSwapBuffersHandler(BOOL (*pfnSwap)(HDC)) { g_swap.store(pfnSwap); }

YXPLAT_API BOOL SwapBuffers(HDC hDC) {
    // Loaded once into a local, so the null check and the call use the same pointer even if
    // another thread changes the handler in between.
    BOOL (*swap)(HDC) = g_swap.load();
    if (!AnyDc(hDC) || !swap) return FALSE;
    return swap(hDC);
}

// Drawing is never batched here.
YXPLAT_API BOOL GdiFlush(void) { return TRUE; }

YXPLAT_API HGDIOBJ GetCurrentObject(HDC hDC, UINT uType) {
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc) return nullptr;
    std::lock_guard<std::mutex> lock(dc->mu);
    switch (uType) {
    case OBJ_BITMAP: return reinterpret_cast<HGDIOBJ>(dc->hBitmap);
    // A DC with no palette of its own reports the default palette instead of null.
    case OBJ_PAL: return reinterpret_cast<HGDIOBJ>(dc->hPalette ? dc->hPalette : DefaultPaletteHandle());
    case OBJ_FONT: return reinterpret_cast<HGDIOBJ>(dc->hFont);
    case OBJ_BRUSH: return reinterpret_cast<HGDIOBJ>(dc->hBrush);
    case OBJ_PEN: return reinterpret_cast<HGDIOBJ>(dc->hPen);
    default: return nullptr;
    }
}

YXPLAT_API HWND WindowFromDC(HDC hDC) {
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc) return nullptr;
    std::lock_guard<std::mutex> lock(dc->mu);
    // Memory and device DCs, printers included, have no window and answer null.
    return dc->dcKind == DcKind::Window ? dc->hwnd : nullptr;
}
