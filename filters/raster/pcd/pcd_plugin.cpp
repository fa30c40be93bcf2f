// Photo CD plug-in: image packs decoded by the Photo CD library, which opens
// the file by name. The resolution that a thread's last description found is
// kept in the thread's record and loaded again.
#include "flt_io.h"
#include "pcdlib.h"

#include <yx/yxkernel.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace yx::flt;

namespace {

// Serves Photo CD files to the engine through the Photo CD library, answering descriptions,
// row-by-row loads and questions about the offered resolutions. fltInfo picks a resolution and
// leaves its index in a thread-local record, and fltLoad reads that index back, so a thread must
// describe a file before loading it. fltLoad hands rows to the caller's callback, either from
// bands read in turn or from one whole picture, depending on the orientation. The remaining
// queries open the file for themselves or work from the size table, and leave the thread's record
// alone.
constexpr uint32_t kNoSlot = 0xFFFFFFFFu;
uint32_t g_slot = kNoSlot;
int32_t g_shared = 0; // for a thread whose record cannot be made

void ThreadDetach() {
    if (g_slot == kNoSlot) return;
    Y_OsFree(reinterpret_cast<void *>(Y_TlsGetValue(g_slot)));
    // Clearing the slot keeps a later ThreadResolution on this thread from returning the freed
    // record, and a second call from freeing it again.
    Y_TlsSetValue(g_slot, 0);
}

__attribute__((constructor)) void Attach() {
    g_slot = Y_TlsAlloc();
    if (g_slot == kNoSlot) return;
    YxRegisterThreadDetach(ThreadDetach, YX_DETACH_ORDER_DEFAULT);
}

__attribute__((destructor)) void Detach() {
    if (g_slot == kNoSlot) return;
    // The callback is withdrawn first, then the unloading thread's own record is released while
    // the slot still exists, and the slot goes last.
    YxUnregisterThreadDetach(ThreadDetach);
    ThreadDetach();
    Y_TlsFree(g_slot);
    g_slot = kNoSlot;
}

// The calling thread's resolution index.
int32_t &ThreadResolution() {
    if (g_slot == kNoSlot) return g_shared;
    auto *r = reinterpret_cast<int32_t *>(Y_TlsGetValue(g_slot));
    if (r) return *r;
    r = static_cast<int32_t *>(Y_OsAllocInit(sizeof(int32_t), 1));
    // The record is used only once the slot holds it. If that fails it is freed, and the thread
    // falls back to the shared index.
    if (r && Y_TlsSetValue(g_slot, reinterpret_cast<intptr_t>(r)) == YX_OK) return *r;
    Y_OsFree(r);
    return g_shared;
}

// An open image, closed when the scope ends.
struct OpenImage {
    uint32_t h = 0;
    bool open = false;
    int Open(const char *file) {
        // The flag records success, so the destructor never closes a handle that PcdOpen did not
        // give.
        open = PcdOpen(file, &h) == PCD_OK;
        return open;
    }
    ~OpenImage() {
        if (open) PcdClose(h);
    }
};

// Width and height by resolution index, before any turn. Each step doubles both, so index 3 is 96
// << 3 by 64 << 3, or 768 x 512.
constexpr int32_t kSizes[6][2] = {{96, 64}, {192, 128}, {384, 256}, {768, 512}, {1536, 1024}, {3072, 2048}};

bool IsGrayFormat(int32_t f) { return f == PCD_FORMAT_LUMA || f == PCD_FORMAT_GRAY; }
bool Exchanges(int32_t o) { return o == PCD_ORIENT_LEFT || o == PCD_ORIENT_RIGHT; }
bool WholePicture(int32_t o) { return (o & 0x4) != 0; }

// The resolutions the file offers, as flags; -7 when it cannot be opened or
// its format cannot be read.
int Available(const char *file, int32_t flags[6]) {
    // Probing changes the current resolution of this handle only, which is closed on return.
    OpenImage im;
    int32_t format = 0;
    if (!file || !im.Open(file) || PcdGetFormat(im.h, &format) != PCD_OK) return -7;
    for (int i = 0; i < 6; ++i) {
        int32_t now = -1;
        flags[i] = PcdSetResolution(im.h, i) == PCD_OK && PcdGetResolution(im.h, &now) == PCD_OK ? 1 : 0;
    }
    return 1;
}

struct GlobalBlock {
    HGLOBAL h = nullptr;
    const uint8_t *p = nullptr;
    // The block is unlocked before it is freed. In fltLoad it is declared after the image, so it
    // is also released before the image closes.
    ~GlobalBlock() {
        if (p) GlobalUnlock(h);
        if (h) PcdFreePicture(h);
    }
};

struct OsBuffer {
    uint8_t *p = nullptr;
    ~OsBuffer() { Y_OsFree(p); }
};

} // namespace

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo || !p->pszFile) return 0;
    OpenImage im;
    if (!im.Open(p->pszFile)) return -7;
    if (p->nPCDResolution >= 0) PcdSetResolution(im.h, p->nPCDResolution); // not offered: the current one stays
    int32_t format = 0, n = 0, orient = 0;
    if (PcdGetFormat(im.h, &format) != PCD_OK || PcdGetResolution(im.h, &n) != PCD_OK ||
        PcdGetOrientation(im.h, &orient) != PCD_OK || n > PCD_16BASE)
        return -7;
    // Stored only after every query has succeeded and the index is within the table; a failed
    // description leaves the earlier value.
    ThreadResolution() = n;
    // A negative index is sized as entry 0. For index 3 with a quarter turn, 768 x 512 becomes 512
    // x 768 below.
    int32_t w = kSizes[std::max(n, 0)][0], h = kSizes[std::max(n, 0)][1];
    if (Exchanges(orient)) std::swap(w, h);
    struct_file_information *fi = p->pFileInfo;
    DescribeImage(fi, FILE_PCD, w, h, IsGrayFormat(format) ? 8 : 24);
    fi->ViewPerspective = WholePicture(orient) ? BOTTOM_LEFT : TOP_LEFT;
    std::snprintf(fi->Compression, sizeof fi->Compression, "None");
    return 1;
}

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p || !p->pBitmap || !p->pFileInfo) return YX_ERR_PARAMETER;
    struct_YORL_Bitmap *bmp = p->pBitmap;
    if (!IsLoadDepth(bmp->nBitsPerPixel)) return -27;
    if (!p->pszFile) return -8;
    const struct_file_information *fi = p->pFileInfo;
    // Taken before Y_InitBitmap can touch the bitmap, because the colour order asked for by the
    // caller decides the order below.
    const int32_t startOrder = bmp->nOrder;

    OpenImage im;
    if (!im.Open(p->pszFile)) return -10;
    int32_t format = 0, orient = 0;
    if (PcdSetResolution(im.h, ThreadResolution()) != PCD_OK || PcdGetFormat(im.h, &format) != PCD_OK ||
        PcdGetOrientation(im.h, &orient) != PCD_OK || PcdSetOrientation(im.h, orient) != PCD_OK)
        return -7;

    const int fw = fi->Width, fh = fi->Height, fbits = fi->BitsPerPixel;
    // The region fields are 16 bits wide, so larger sizes could not be expressed. Positive sizes
    // also keep rowLen from being zero where it divides.
    if (fw <= 0 || fh <= 0 || fw > 0xFFFF || fh > 0xFFFF) return -9;
    if (fbits != 8 && fbits != 24 && fbits != 32) return -9;
    const uint32_t rowLen = static_cast<uint32_t>(fw) * (fbits / 8);

    if (!(bmp->uFlags & BITMAP_ALLOCATED)) {
        if (int st = Y_InitBitmap(bmp, fw, fh, fbits); st != YX_OK) return st;
    }
    if (IsGrayFormat(format)) {
        RGBQUAD gray[256];
        for (int i = 0; i < 256; ++i) gray[i] = RGBQUAD{static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
        if (SetBitmapPalette(bmp, gray, 256) != 1) return -1;
    }
    // An explicit order is kept; otherwise colour gets blue first and 8-bit gets ORDER_RGB.
    bmp->nOrder = (startOrder == ORDER_RGB || startOrder == ORDER_BGR) ? startOrder : (fbits > 8 ? ORDER_BGR : ORDER_RGB);
    bmp->nViewPerspective = WholePicture(orient) ? BOTTOM_LEFT : TOP_LEFT;
    // the library's colour rows are blue-green-red, as in a DIB
    const bool swap = fbits > 8 && bmp->nOrder == ORDER_RGB;

    // About 64 KB of rows per band, but at least one row. At 768 pixels and 24 bits, 65536 / 2304
    // gives 28 rows.
    const uint32_t band = std::max<uint32_t>(1, 65536 / rowLen);
    // Four bytes per pixel cover the deepest accepted row, and the 64-bit sum is checked before it
    // is narrowed for the allocation.
    const uint64_t bytes = (static_cast<uint64_t>(std::max(fw, std::max(bmp->nWidth, 0))) + 4) * band * 4;
    OsBuffer work;
    if (bytes > 0x7FFFFFFF || !(work.p = static_cast<uint8_t *>(Y_OsAlloc(static_cast<uint32_t>(bytes))))) return -1;

    // Hands over one row, exchanging red and blue in place first, so the row must lie in writable
    // memory. Any answer but 1 ends the load and becomes its result.
    auto deliver = [&](uint8_t *row, int r) {
        if (swap) SwapRedBlue(row, static_cast<size_t>(fw), fbits / 8);
        // Row 0 carries 0x7, a middle row 0x3 and the last row 0xB; a bitmap of one row gets 0xF.
        uint32_t flags = 0x1 | 0x2;
        if (r == 0) flags |= 0x4;
        if (r == bmp->nHeight - 1) flags |= 0x8;
        return p->pfnReadCallback(const_cast<struct_file_information *>(fi), bmp, row, flags, r, 1, p->pUserData);
    };

    if (WholePicture(orient)) {
        GlobalBlock dib;
        PCDREGION all{0, 0, static_cast<uint16_t>(fh), static_cast<uint16_t>(fw)};
        if (PcdReadPicture(im.h, &all, &dib.h) != PCD_OK) return -1;
        if (!(dib.p = static_cast<const uint8_t *>(GlobalLock(dib.h)))) return -1;
        // the block must hold the picture as described before a row is read
        const uint64_t size = GlobalSize(dib.h);
        // The fixed 40-byte header must be present before its fields are read.
        if (size < 40) return -7;
        const uint32_t colours = Le32(dib.p + 32);
        const int32_t dw = Le32s(dib.p + 4), dh = Le32s(dib.p + 8);
        // Pixels follow the header and 4 bytes per palette entry, so 256 colours put them at 40 +
        // 1024 = 1064.
        const uint64_t start = 40 + uint64_t{4} * colours;
        const uint64_t stride = PaddedRowBytes(static_cast<uint64_t>(fw), static_cast<uint64_t>(fbits));
        // Since fh is positive, this also refuses a DIB with a negative height, whose rows would
        // run top-down.
        if (colours > 256 || dw != fw || dh != fh || Le16(dib.p + 14) != fbits) return -9;
        if (start + stride * static_cast<uint64_t>(fh) > size) return -7;
        for (int r = 0; r < fh; ++r) {
            // Copied out because deliver may alter the row, and without the DIB's row padding.
            std::memcpy(work.p, dib.p + start + stride * static_cast<uint64_t>(r), rowLen);
            if (int st = deliver(work.p, r); st != 1) return st;
        }
        return 1;
    }

    // bands from the top; each band's rows arrive last row first
    PCDREGION region{0, 0, static_cast<uint16_t>(std::min<uint32_t>(band, static_cast<uint32_t>(fh))),
                     static_cast<uint16_t>(fw)};
    const uint32_t h = std::min<uint32_t>(band, static_cast<uint32_t>(fh));
    for (int r = 0; r < fh;) {
        if (PcdReadRows(im.h, &region, work.p, static_cast<int32_t>(rowLen)) != PCD_OK) return -7;
        const int rows = region.uEndRow - region.uFirstRow;
        // i walks the band backwards while r counts picture rows upwards, so the callback sees
        // rows in order from the top.
        for (int i = rows - 1; i >= 0; --i, ++r)
            if (int st = deliver(work.p + static_cast<size_t>(i) * rowLen, r); st != 1) return st;
        region.uFirstRow = static_cast<uint16_t>(region.uFirstRow + h);
        // The end is held to the picture height. With 512 rows and bands of 28, the last band is
        // 504 to 512, 8 rows.
        region.uEndRow = static_cast<uint16_t>(std::min<uint32_t>(region.uEndRow + h, static_cast<uint32_t>(fh)));
    }
    return 1;
}

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *) { return -16; }

extern "C" YX_EXPORT int fltGetRes(FLTGETRESPARAMS *p) {
    if (!p || !p->pPCDInfo) return YX_ERR_PARAMETER;
    int32_t flags[6];
    if (Available(p->pszFile, flags) != 1) return -7;
    std::memcpy(p->pPCDInfo->bAvailable, flags, sizeof flags);
    // A file that opens but offers no resolution is still a failure, though its zero flags have
    // been copied.
    return std::count(flags, flags + 6, 1) > 0 ? 1 : -7;
}

// With an array, *pCount is its capacity: at most that many entries are
// written; the count answered is every resolution the file offers.
extern "C" YX_EXPORT int fltEnumDimensions(FLTENUMDIMENSIONSPARAMS *p) {
    if (!p || !p->pCount) return YX_ERR_PARAMETER;
    int32_t flags[6];
    // On failure the caller's count is left as it was.
    if (Available(p->pszFile, flags) != 1 || std::count(flags, flags + 6, 1) == 0) return -7;
    uint32_t found = 0;
    for (int i = 0; i < 6; ++i) {
        if (!flags[i]) continue;
        // The capacity is read here on each pass, so the count is written back only after the
        // loop. Capacity 2 with four offered sizes fills two entries and answers 4.
        if (p->pDimensions && found < *p->pCount) p->pDimensions[found] = DIMENSION{kSizes[i][0], kSizes[i][1]};
        ++found;
    }
    *p->pCount = found;
    return 1;
}

extern "C" YX_EXPORT int fltGetDimension(FLTGETDIMENSIONPARAMS *p) {
    if (!p) return 1;
    const int32_t n = p->nPCDResolution;
    // An index outside the table, such as -1 for no choice, answers 0 x 0 and still returns 1.
    const bool known = n >= 0 && n <= PCD_16BASE;
    if (p->pWidth) *p->pWidth = known ? kSizes[n][0] : 0;
    if (p->pHeight) *p->pHeight = known ? kSizes[n][1] : 0;
    return 1;
}
