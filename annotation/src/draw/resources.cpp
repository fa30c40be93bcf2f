// The built-in pictures (the hotspot image, the locked-object icon, the point
// and pushpin pictures, the media icons and the predefined stamps), made on
// first use, and the stamp metafile properties. The cursors and icons are
// registered at start-up: hosts find them through the module.
#include "resources.h"
#include "properties.h"
#include "export_guard.h"

#include <yx/yxdisplay.h>
#include <yx/yxfile.h>
#include <yx/yxkernel.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace yx::ann {
namespace {

LibraryPictures g_pictures;
std::mutex g_drawing;
std::atomic<bool> g_drawn{false};


// Slot order of the predefined stamps.
constexpr uint32_t kStampResource[kStampSlots] = {26176, 26177, 26179, 26180, 26178, 26181, 26182, 26183, 26184,
                                                  26185, 26186, 26187, 26188, 26189, 26190, 26191, 26192, 26193,
                                                  26194, 26195, 26196, 26197, 26198, 26200, 26201, 26202};

constexpr COLORREF kWhite = 0xFFFFFF;

// Size of the colour table after a DIB header.
uint32_t TableColours(const BITMAPINFOHEADER &h) {
    uint32_t colours = h.biBitCount == 4 ? 16 : h.biClrUsed;
    if (colours == 0 && h.biBitCount <= 8) colours = 1u << h.biBitCount;
    return h.biBitCount > 8 ? 0 : colours;
}

// The conversion writes the pixels of each row only; the bytes after them
// would otherwise go into every saved copy of the picture as they were.
void ClearRowPadding(struct_YORL_Bitmap *b) {
    const size_t used = (static_cast<size_t>(b->nWidth) * b->nBitsPerPixel + 7) / 8;
    const size_t line = static_cast<size_t>(b->nBytesPerLine);
    if (used >= line) return;
    std::vector<uint8_t> row(line);
    for (int y = 0; y < b->nHeight; ++y) {
        if (Y_GetBitmapRow(b, row.data(), y, static_cast<uint32_t>(line)) < 0) return;
        std::fill(row.begin() + static_cast<std::ptrdiff_t>(used), row.end(), uint8_t{0});
        Y_PutBitmapRow(b, row.data(), y, static_cast<uint32_t>(line));
    }
}

// A bitmap from a packed DIB resource; 24 bits per pixel unless keep is
// set; with a region of all pixels but white. Left empty (1 x 1, one bit,
// no image) when anything fails.
void LoadBitmap(uint32_t id, struct_YORL_Bitmap *b, bool keepDepth) {
    Y_InitBitmap(b, 1, 1, 1);
    const Resource *r = FindResource(id, kResBitmap);
    if (!r || r->size < 40) return;
    BITMAPINFOHEADER h;
    std::memcpy(&h, r->data, sizeof h);
    const size_t bits = 40 + 4 * static_cast<size_t>(TableColours(h));
    if (bits > r->size) return;
    if (Y_ConvertFromDIB(b, r->data, r->data + bits) != 1) {
        Y_InitBitmap(b, 1, 1, 1);
        return;
    }
    if (!keepDepth && b->nBitsPerPixel != 24) {
        struct_YORL_Bitmap deep{};
        if (Y_ColorResBitmap(b, &deep, 24, 4, nullptr, nullptr, 0, nullptr, nullptr) == 1) {
            Y_FreeBitmap(b);
            *b = deep;
            ClearRowPadding(b);
        }
    }
    Y_SetBitmapRgnColor(b, kWhite, 6);
}

// A placeable metafile resource rasterised about 100 pixels wide at one bit
// per pixel; left empty (1 x 1, one bit, no image) when it cannot be read.
void LoadHitShape(uint32_t id, struct_YORL_Bitmap *b) {
    Y_InitBitmap(b, 1, 1, 1);
    const Resource *r = FindResource(id, kResRawData);
    if (!r) return;
    int kept = 0;
    Y_GetWMFResolution(&kept);
    Y_SetWMFResolution(0);
    struct_file_information info{};
    if (Y_FileInfoMemory(r->data, &info, r->size, 0, nullptr) == YX_OK && info.Width > 0) {
        Y_SetWMFResolution(MulDiv(info.XResolution, 100, info.Width) + 1);
        info.Flags = 4096;
        struct_YORL_Bitmap full;
        Y_InitBitmap(&full, 0, 0, 0);
        if (Y_LoadBitmapMemory(r->data, &full, info.BitsPerPixel, info.Order, r->size, nullptr, &info) == YX_OK) {
            struct_YORL_Bitmap one{};
            if (Y_ColorResBitmap(&full, &one, 1, 1, nullptr, nullptr, 0, nullptr, nullptr) == 1) {
                Y_FreeBitmap(b);
                *b = one;
            }
            Y_FreeBitmap(&full);
        }
    }
    Y_SetWMFResolution(kept);
}

// A GDI bitmap at the screen's depth from a packed DIB resource.
HBITMAP LoadGdiBitmap(uint32_t id) {
    const Resource *r = FindResource(id, kResBitmap);
    if (!r || r->size < 40) return nullptr;
    BITMAPINFOHEADER h;
    std::memcpy(&h, r->data, sizeof h);
    const size_t bits = 40 + 4 * static_cast<size_t>(TableColours(h));
    const size_t stride = (static_cast<size_t>(h.biWidth) * h.biBitCount + 31) / 32 * 4;
    if (h.biWidth <= 0 || h.biHeight <= 0 || bits + stride * static_cast<size_t>(h.biHeight) > r->size) return nullptr;
    HDC dc = GetDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(dc, h.biWidth, h.biHeight);
    if (bm && SetDIBits(dc, bm, 0, static_cast<UINT>(h.biHeight), r->data + bits,
                        reinterpret_cast<const BITMAPINFO *>(r->data), DIB_RGB_COLORS) != h.biHeight) {
        DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
        bm = nullptr;
    }
    ReleaseDC(nullptr, dc);
    return bm;
}

// An icon resource (a DIB of twice the height: colour rows, then the AND
// mask, both bottom-up) registered as an icon of the library's module.
bool RegisterIcon(HMODULE self, uint32_t id) {
    const Resource *r = FindResource(id, kResIcon);
    if (!r || r->size < 40) return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, r->data, sizeof h);
    const int w = h.biWidth, ht = h.biHeight / 2;
    if (w <= 0 || ht <= 0 || w > 256 || ht > 256 || h.biBitCount > 8) return false;
    const size_t table = 40 + 4 * static_cast<size_t>(TableColours(h));
    const size_t xorStride = (static_cast<size_t>(w) * h.biBitCount + 31) / 32 * 4, andStride = (w + 31) / 32 * 4;
    if (table + (xorStride + andStride) * ht > r->size) return false;
    // the colour rows as a DIB of the icon's own height
    std::vector<uint8_t> info(r->data, r->data + table);
    reinterpret_cast<BITMAPINFOHEADER *>(info.data())->biHeight = ht;
    HDC dc = GetDC(nullptr);
    HBITMAP colour = CreateCompatibleBitmap(dc, w, ht);
    if (colour && SetDIBits(dc, colour, 0, static_cast<UINT>(ht), r->data + table,
                            reinterpret_cast<const BITMAPINFO *>(info.data()), DIB_RGB_COLORS) != ht) {
        DeleteObject(reinterpret_cast<HGDIOBJ>(colour));
        colour = nullptr;
    }
    ReleaseDC(nullptr, dc);
    // the mask as a device bitmap: rows top first, padded to 16 bits
    const size_t maskStride = (w + 15) / 16 * 2;
    std::vector<uint8_t> rows(maskStride * ht);
    const uint8_t *andBits = r->data + table + xorStride * ht;
    for (int y = 0; y < ht; ++y) std::memcpy(&rows[y * maskStride], andBits + (ht - 1 - y) * andStride, maskStride);
    HBITMAP mask = CreateBitmap(w, ht, 1, 1, rows.data());
    bool ok = false;
    if (colour && mask) {
        ICONINFO ii{TRUE, 0, 0, mask, colour};
        ok = YxRegisterIconResource(self, MAKEINTRESOURCEA(id), &ii) != 0;
    }
    if (colour) DeleteObject(reinterpret_cast<HGDIOBJ>(colour));
    if (mask) DeleteObject(reinterpret_cast<HGDIOBJ>(mask));
    return ok;
}

bool ParseMeta(uint32_t id, AnnMetaBitmap *m) {
    std::memset(m, 0, sizeof *m);
    const Resource *r = FindResource(id, kResRawData);
    if (!r || !r->size) return false;
    // the parser may rewrite the bits it is given
    std::vector<uint8_t> bits(r->data, r->data + r->size);
    if (Y_ParseMetaBits(bits.data(), r->size, reinterpret_cast<YorlMetaBitmap *>(m), 1) != 1 || !m->hMetafile) {
        std::memset(m, 0, sizeof *m);
        return false;
    }
    return true;
}

// The record of a caller's metafile handle; false when it cannot be read.
bool RecordOf(HANDLE h, AnnMetaBitmap *m) {
    std::memset(m, 0, sizeof *m);
    if (!h || Y_GetMetafileInfo(h, reinterpret_cast<YorlMetaBitmap *>(m)) != 1 || !m->hMetafile) {
        std::memset(m, 0, sizeof *m);
        return false;
    }
    return true;
}

} // namespace

const Resource *FindResource(uint32_t id, uint32_t type) {
    for (size_t i = 0; i < kResourceCount; ++i)
        if (kResources[i].id == id && kResources[i].type == type) return &kResources[i];
    return nullptr;
}

namespace {
void LoadDrawnPictures() {
    LibraryPictures &p = g_pictures;
    const Resource *hot = FindResource(26103, kResBitmap);
    p.hotspotDib = hot ? hot->data : nullptr;
    LoadBitmap(26105, &p.lockIcon, false);
    LoadBitmap(26106, &p.pointPicture, true);
    LoadBitmap(26101, &p.pushpinOpen, false);
    LoadBitmap(26102, &p.pushpinClosed, false);
    p.toolStripGdi = LoadGdiBitmap(26104);
    LoadBitmap(26104, &p.toolStrip, true);
    ParseMeta(26170, &p.audioActive);
    ParseMeta(26171, &p.audioInactive);
    ParseMeta(26173, &p.videoActive);
    ParseMeta(26174, &p.videoInactive);
    LoadHitShape(26172, &p.audioHit);
    LoadHitShape(26175, &p.videoHit);
    for (uint32_t i = 0; i < kStampSlots; ++i) {
        AnnMetaBitmap m;
        if (ParseMeta(kStampResource[i], &m)) {
            FreeMetaBitmap(&p.stamps[i]);
            p.stamps[i] = m;
        }
    }
}
} // namespace

LibraryPictures &Pictures() {
    if (!g_drawn.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> hold(g_drawing);
        if (!g_drawn.load(std::memory_order_relaxed)) {
            LoadDrawnPictures();
            g_drawn.store(true, std::memory_order_release);
        }
    }
    return g_pictures;
}

void LoadPictures() {
    LibraryPictures &p = g_pictures;
    // the cursors are resources of the library's module, as LoadCursorA finds them
    HMODULE self = YxModuleFromAddress(reinterpret_cast<const void *>(&LoadPictures));
    for (uint32_t i = 0; i < kCursors; ++i) {
        const Resource *r = FindResource(26120 + i, kResCursor);
        if (!self || !r || r->size != 4 + 2 * 128) continue;
        const int hx = r->data[0] | r->data[1] << 8, hy = r->data[2] | r->data[3] << 8;
        LPCSTR name = MAKEINTRESOURCEA(26120 + i);
        if (YxRegisterCursorResource(self, name, hx, hy, 32, 32, r->data + 4, r->data + 4 + 128))
            p.cursors[i] = LoadCursorA(self, name);
    }
    // so are the icons, as LoadIconA finds them
    for (uint32_t i = 0; i < kIcons; ++i)
        if (self && RegisterIcon(self, 26150 + i)) p.icons[i] = LoadIconA(self, MAKEINTRESOURCEA(26150 + i));
}

void FreePictures() {
    std::lock_guard<std::mutex> hold(g_drawing);
    g_drawn.store(false, std::memory_order_release);
    LibraryPictures &p = g_pictures;
    for (HICON &i : p.icons) i = nullptr; // module icons: dropped with the module's resources below
    p.hotspotDib = nullptr;
    if (p.toolStripGdi) DeleteObject(reinterpret_cast<HGDIOBJ>(p.toolStripGdi));
    p.toolStripGdi = nullptr;
    for (struct_YORL_Bitmap *b : {&p.lockIcon, &p.pointPicture, &p.pushpinOpen, &p.pushpinClosed, &p.toolStrip, &p.audioHit,
                                  &p.videoHit}) {
        Y_FreeBitmap(b);
        std::memset(b, 0, sizeof *b);
    }
    for (AnnMetaBitmap *m : {&p.audioActive, &p.audioInactive, &p.videoActive, &p.videoInactive}) FreeMetaBitmap(m);
    for (AnnMetaBitmap &m : p.stamps) FreeMetaBitmap(&m);
    for (HCURSOR &c : p.cursors) c = nullptr;
    if (HMODULE self = YxModuleFromAddress(reinterpret_cast<const void *>(&LoadPictures)))
        YxUnregisterModuleResources(self);
}

} // namespace yx::ann

using namespace yx::ann;

namespace {
constexpr uint32_t kStampKinds = 1u << ANN_OBJECT_STAMP;
constexpr int kMenuMetafile = 59;
} // namespace

YX_API int Y_AnnSetMetafile(ANNHANDLE h, HANDLE hMetafile, uint32_t uType, uint32_t uFlags) try {
    AnnObject *p = Resolve(h);
    if (!p) return YX_ERR_PARAMETER;
    AnnMetaBitmap rec{};
    if (uType == ANN_METAFILE_USER || uType >= kStampSlots) {
        if (!RecordOf(hMetafile, &rec)) return YX_ERR_PARAMETER;
    } else {
        rec = Pictures().stamps[uType]; // not owned here: copied below
        if (!rec.hMetafile) return YX_ERR_PARAMETER;
    }
    // rec holds the caller's handle itself or the slot's: each object gets its own copy
    return PropertyWalk(p, uFlags, PropDef{kStampKinds, kMenuMetafile}, nullptr, [&](AnnObject *o) {
        AnnMetaBitmap copy{};
        if (Y_CopyMetaBitmap(reinterpret_cast<YorlMetaBitmap *>(&copy), reinterpret_cast<const YorlMetaBitmap *>(&rec)) != 1 ||
            !copy.hMetafile)
            return YX_ERR_NO_MEMORY;
        FreeMetaBitmap(&o->metafile);
        o->metafile = copy;
        FreeString(&o->text);
        return CopyBitmapInto(&o->bitmap, nullptr);
    });
} YX_CATCH(-1)

YX_API int Y_AnnGetMetafile(ANNHANDLE h, HANDLE *phMetafile) try {
    AnnObject *p = Resolve(h);
    if (!p || !phMetafile) return YX_ERR_PARAMETER;
    if (p->kind != ANN_OBJECT_STAMP) return YX_ERR_NOT_AVAILABLE;
    *phMetafile = p->metafile.hMetafile;
    return p->metafile.hMetafile ? 1 : YX_ERR_BITMAP;
} YX_CATCH(-1)

YX_API int Y_AnnSetPredefinedMetafile(uint32_t uType, HANDLE hMetafile) try {
    if (uType >= kStampSlots) return YX_ERR_PARAMETER;
    // the new handle is read before the old stamp goes, so that an
    // unreadable one leaves the slot as it was
    AnnMetaBitmap rec;
    if (!RecordOf(hMetafile, &rec)) return YX_ERR_PARAMETER;
    AnnMetaBitmap &slot = Pictures().stamps[uType];
    if (slot.hMetafile != rec.hMetafile) FreeMetaBitmap(&slot);
    slot = rec; // the slot owns the caller's handle from now on
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnGetPredefinedMetafile(uint32_t uType, HANDLE *phMetafile, int *pbEnhanced) try {
    if (uType >= kStampSlots || !phMetafile) return YX_ERR_PARAMETER;
    *phMetafile = nullptr;
    const AnnMetaBitmap &slot = Pictures().stamps[uType];
    if (pbEnhanced) *pbEnhanced = slot.bEnhanced;
    if (!slot.hMetafile) return 1;
    AnnMetaBitmap copy{};
    const int st = Y_CopyMetaBitmap(reinterpret_cast<YorlMetaBitmap *>(&copy), reinterpret_cast<const YorlMetaBitmap *>(&slot));
    if (st != 1) return st;
    *phMetafile = copy.hMetafile;
    return 1;
} YX_CATCH(-1)
