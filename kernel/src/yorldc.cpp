// A memory device context over a bitmap's own image data: a DIB section
// made over the bitmap's page-file section, clipped to the bitmap's region.
#include "kernel_internal.h"
#include "export_guard.h"

#include <cstring>
#include <vector>

using namespace yx::kernel;

namespace {

// Depths a BI_RGB DIB can describe. Depths the kernel also knows, such as 12, 48 and 64 bits, are
// turned away here.
bool DcDepth(int bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32; }

} // namespace

YX_API HDC Y_CreateYorlDC(struct_YORL_Bitmap *pBitmap) try {
    // Gray order is refused even at 16 bits, because a 16-bit BI_RGB DIB is read as 5-5-5 colour
    // and gray levels would show as colours.
    if (!pBitmap || !(pBitmap->uFlags & BITMAP_ALLOCATED) || pBitmap->nOrder == ORDER_GRAY ||
        !DcDepth(pBitmap->nBitsPerPixel))
        return nullptr;
    if (pBitmap->uFlags & BITMAP_COMPRESSED) {
        struct_YORL_Bitmap expanded;
        if (Y_IntDupExpandedBitmap(&expanded, pBitmap) != YX_OK) return nullptr;
        Y_FreeImage(pBitmap, 0); // palette and region go over to the expanded copy
        *pBitmap = expanded;
    }
    // Tiles have a section each, while a DIB section maps one handle at one offset. The test
    // follows the expansion, so an expanded copy that came out tiled is refused too.
    if (pBitmap->uFlags & BITMAP_TILED) return nullptr;
    // A DIB can only say top-down or bottom-up, so the other view perspectives are turned to
    // BOTTOM_LEFT first.
    if (pBitmap->nViewPerspective != TOP_LEFT && pBitmap->nViewPerspective != BOTTOM_LEFT &&
        Y_IntChangeBitmapViewPerspective(nullptr, pBitmap, BOTTOM_LEFT, 0) != YX_OK)
        return nullptr;

    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return nullptr;
    // BITMAPINFO itself declares a single colour entry. This struct has room for the 256 that 8
    // bits need.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[256];
    } bi;
    std::memset(&bi, 0, sizeof bi);
    bi.h.biSize = sizeof(BITMAPINFOHEADER);
    bi.h.biWidth = pBitmap->nWidth;
    // A negative height marks a top-down DIB: 40 rows stored TOP_LEFT give -40.
    bi.h.biHeight = pBitmap->nViewPerspective == TOP_LEFT ? -pBitmap->nHeight : pBitmap->nHeight;
    bi.h.biPlanes = 1;
    bi.h.biBitCount = static_cast<WORD>(pBitmap->nBitsPerPixel);
    bi.h.biCompression = BI_RGB;
    bi.h.biSizeImage = static_cast<DWORD>(pBitmap->nBytesPerLine) * static_cast<DWORD>(pBitmap->nHeight);
    if (pBitmap->nBitsPerPixel <= 8) {
        const int n = 1 << pBitmap->nBitsPerPixel;
        Y_GetBitmapColors(pBitmap, 0, n, bi.colors);
    }

    if (pBitmap->uFlags & BITMAP_GLOBALMEMORY) {
        // Sections map page-file memory only: the image moves there first.
        struct_YORL_Bitmap copy;
        if (Y_CopyBitmap(&copy, pBitmap) != YX_OK) {
            DeleteDC(dc);
            return nullptr;
        }
        Y_FreeBitmap(pBitmap);
        *pBitmap = copy;
    }
    // Caller memory has no section handle, and CreateDIBSection given none would allocate pixels
    // of its own instead of showing the bitmap's.
    if (pBitmap->uFlags & BITMAP_CALLERMEMORY) {
        DeleteDC(dc);
        return nullptr;
    }
    void *bits = nullptr;
    HBITMAP section = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO *>(&bi), DIB_RGB_COLORS, &bits,
                                       pBitmap->hData, static_cast<DWORD>(pBitmap->nDataOffset));
    if (!section) {
        DeleteDC(dc);
        return nullptr;
    }
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(section));
    if (previous) DeleteObject(previous);

    const YorlDispatchTable &table = DisTable();
    if (table.pfnGetBitmapRgnHandle) {
        RGNXFORM xf = {0, 1, 1, 1, 1, 0, 0};
        HGDIOBJ rgn = nullptr;
        if (table.pfnGetBitmapRgnHandle(pBitmap, &xf, &rgn) == YX_OK && rgn) {
            // SelectClipRgn works on a copy, so the region handle can be deleted at once.
            SelectClipRgn(dc, reinterpret_cast<HRGN>(rgn));
            DeleteObject(rgn);
        }
    }
    return dc;
} YX_CATCH(0)

YX_API BOOL Y_DeleteYorlDC(HDC hDC) try {
    // GDI does not delete a bitmap that is selected into a DC, so a 1x1 bitmap takes the section's
    // place first. Deleting the DIB section leaves the page-file section, and so the image, with
    // its bitmap.
    HBITMAP one = CreateBitmap(1, 1, 1, 1, nullptr);
    HGDIOBJ section = SelectObject(hDC, reinterpret_cast<HGDIOBJ>(one));
    if (section) DeleteObject(section);
    const BOOL result = DeleteDC(hDC);
    if (one) DeleteObject(reinterpret_cast<HGDIOBJ>(one));
    return result;
} YX_CATCH(FALSE)
