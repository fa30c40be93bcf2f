// The built-in pictures made ready at start-up (the hotspot image, the
// locked-object icon, the point and pushpin pictures, the media icons and
// the predefined stamps) and the stamp metafile properties.
#include "resources.h"
#include "properties.h"

#include <yx/yxdisplay.h>
#include <yx/yxkernel.h>

#include <cstring>
#include <vector>

namespace yx::ann {
namespace {

LibraryPictures g_pictures;

// Slot order of the predefined stamps.
constexpr uint32_t kStampResource[kStampSlots] = {26176, 26177, 26179, 26180, 26178, 26181, 26182, 26183, 26184,
                                                  26185, 26186, 26187, 26188, 26189, 26190, 26191, 26192, 26193,
                                                  26194, 26195, 26196, 26197, 26198, 26200, 26201, 26202};

constexpr COLORREF kWhite = 0xFFFFFF;

// A bitmap from a packed DIB resource; 24 bits per pixel unless keep is
// set; with a region of all pixels but white. Left empty (1 x 1, one bit,
// no image) when anything fails.
void LoadBitmap(uint32_t id, struct_YORL_Bitmap *b, bool keepDepth) {
    Y_InitBitmap(b, 1, 1, 1);
    const Resource *r = FindResource(id, kResBitmap);
    if (!r || r->size < 40) return;
    BITMAPINFOHEADER h;
    std::memcpy(&h, r->data, sizeof h);
    uint32_t colours = h.biBitCount == 4 ? 16 : h.biClrUsed;
    if (colours == 0 && h.biBitCount <= 8) colours = 1u << h.biBitCount;
    if (h.biBitCount > 8) colours = 0;
    const size_t bits = 40 + 4 * static_cast<size_t>(colours);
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
        }
    }
    Y_SetBitmapRgnColor(b, kWhite, 6);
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

LibraryPictures &Pictures() { return g_pictures; }

void LoadPictures() {
    LibraryPictures &p = g_pictures;
    const Resource *hot = FindResource(26103, kResBitmap);
    p.hotspotDib = hot ? hot->data : nullptr;
    LoadBitmap(26105, &p.lockIcon, false);
    LoadBitmap(26106, &p.pointPicture, true);
    LoadBitmap(26101, &p.pushpinOpen, false);
    LoadBitmap(26102, &p.pushpinClosed, false);
    ParseMeta(26170, &p.audioActive);
    ParseMeta(26171, &p.audioInactive);
    ParseMeta(26173, &p.videoActive);
    ParseMeta(26174, &p.videoInactive);
    for (uint32_t i = 0; i < kStampSlots; ++i) {
        AnnMetaBitmap m;
        if (ParseMeta(kStampResource[i], &m)) {
            FreeMetaBitmap(&p.stamps[i]);
            p.stamps[i] = m;
        }
    }
}

void FreePictures() {
    LibraryPictures &p = g_pictures;
    p.hotspotDib = nullptr;
    for (struct_YORL_Bitmap *b : {&p.lockIcon, &p.pointPicture, &p.pushpinOpen, &p.pushpinClosed}) {
        Y_FreeBitmap(b);
        std::memset(b, 0, sizeof *b);
    }
    for (AnnMetaBitmap *m : {&p.audioActive, &p.audioInactive, &p.videoActive, &p.videoInactive}) FreeMetaBitmap(m);
    for (AnnMetaBitmap &m : p.stamps) FreeMetaBitmap(&m);
}

} // namespace yx::ann

using namespace yx::ann;

namespace {
constexpr uint32_t kStampKinds = 1u << ANN_OBJECT_STAMP;
constexpr int kMenuMetafile = 59;
} // namespace

YX_API int Y_AnnSetMetafile(ANNHANDLE h, HANDLE hMetafile, uint32_t uType, uint32_t uFlags) {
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
}

YX_API int Y_AnnGetMetafile(ANNHANDLE h, HANDLE *phMetafile) {
    AnnObject *p = Resolve(h);
    if (!p || !phMetafile) return YX_ERR_PARAMETER;
    if (p->kind != ANN_OBJECT_STAMP) return YX_ERR_NOT_AVAILABLE;
    *phMetafile = p->metafile.hMetafile;
    return p->metafile.hMetafile ? 1 : YX_ERR_BITMAP;
}

YX_API int Y_AnnSetPredefinedMetafile(uint32_t uType, HANDLE hMetafile) {
    if (uType >= kStampSlots) return YX_ERR_PARAMETER;
    // the new handle is read before the old stamp goes, so that an
    // unreadable one leaves the slot as it was
    AnnMetaBitmap rec;
    if (!RecordOf(hMetafile, &rec)) return YX_ERR_PARAMETER;
    AnnMetaBitmap &slot = Pictures().stamps[uType];
    if (slot.hMetafile != rec.hMetafile) FreeMetaBitmap(&slot);
    slot = rec; // the slot owns the caller's handle from now on
    return 1;
}

YX_API int Y_AnnGetPredefinedMetafile(uint32_t uType, HANDLE *phMetafile, int *pbEnhanced) {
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
}
