// Library start-up and shut-down, the per-thread display record and the
// display modes, and the region table handed to the kernel.
#include "region_internal.h"
#include "export_guard.h"

#include <cstdlib>
#include <cstring>

namespace yx::disp {
namespace {

// All bits set means that no thread slot is held; every use of the slot tests for it first.
uint32_t g_slot = 0xFFFFFFFFu;
int g_attachCount = 0;
UINT g_regionFormat = 0;
// Either all eight brushes exist or all are null.
HBRUSH g_frameBrushes[8] = {};

void FillIdentityIndices(YorlDisplayBitmapInfo &info) {
    // The colour table is filled with 16-bit palette indices instead of RGBQUADs, entry i naming
    // palette entry i.
    auto *idx = reinterpret_cast<uint16_t *>(info.bmiColors);
    for (int i = 0; i < 256; ++i) idx[i] = static_cast<uint16_t>(i);
}

YorlDisplayThreadData *NewRecord() {
    // Zeroed memory gives every field not set below a defined start. It comes from calloc, so it
    // must go back through std::free.
    auto *d = static_cast<YorlDisplayThreadData *>(std::calloc(1, sizeof(YorlDisplayThreadData)));
    if (!d) return nullptr;
    d->ScreenInfo.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    d->ScreenInfo.bmiHeader.biPlanes = 1;
    d->ScreenInfo.bmiHeader.biCompression = BI_RGB;
    FillIdentityIndices(d->ScreenInfo);
    d->uDisplayMode = DISPLAYMODE_DEFAULT;
    return d;
}

void FreeCallingThreadRecord() {
    if (g_slot == 0xFFFFFFFFu) return;
    auto *d = reinterpret_cast<YorlDisplayThreadData *>(Y_TlsGetValue(g_slot));
    if (!d) return;
    std::free(d);
    // Without clearing the slot, a later lookup on this thread would return the freed record, or a
    // second detach would free it again.
    Y_TlsSetValue(g_slot, 0);
}

void DisplayThreadDetach() { FreeCallingThreadRecord(); }

void MakeFrameBrushes() {
    // Each value is the one before rotated left by one bit, so eight rows form a diagonal stripe
    // four pixels wide. Brush k starts at seq[k], which moves the stripe by one step per brush;
    // brush 7 continues with seq[0] in its second row.
    static const uint8_t seq[8] = {0x0F, 0x1E, 0x3C, 0x78, 0xF0, 0xE1, 0xC3, 0x87};
    for (int k = 0; k < 8; ++k) {
        // CreateBitmap expects each scan line padded to 16 bits, hence words for rows of 8 pixels.
        // The pattern sits in the low byte, which comes first in memory.
        uint16_t rows[8];
        for (int r = 0; r < 8; ++r) rows[r] = seq[(k + r) % 8];
        HBITMAP bm = CreateBitmap(8, 8, 1, 1, rows);
        HBRUSH br = bm ? CreatePatternBrush(bm) : nullptr;
        // The pattern brush does not need the bitmap after its creation, so it is deleted on
        // success and failure alike.
        if (bm) DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
        if (!br) {
            // Takes back the brushes made so far, so FrameBrush answers null for every type
            // instead of offering a partial set.
            for (int j = 0; j < k; ++j) {
                DeleteObject(reinterpret_cast<HGDIOBJ>(g_frameBrushes[j]));
                g_frameBrushes[j] = nullptr;
            }
            return;
        }
        g_frameBrushes[k] = br;
    }
}

// Erases a function's type for table entries declared as a plain YORLPROC. The compiler no longer
// checks the signature, so a change to such a function must be matched by hand wherever the
// table's entry is called.
template <class F>
YORLPROC Generic(F f) {
    return reinterpret_cast<YORLPROC>(reinterpret_cast<void *>(f));
}

YorlDispatchTable MakeTable() {
    YorlDispatchTable t{};
    t.pfnMirrorRgn = RgnMirror;
    t.pfnCopyRgnOffset = RgnCopyOffset;
    t.pfnSetBitmapRgnFromMask = Generic(Y_SetBitmapRgnFromMask);
    // int and uint32_t counts share one layout
    t.pfnGetBitmapClipSegmentsMax = reinterpret_cast<int (*)(struct_YORL_Bitmap *, uint32_t *)>(
        reinterpret_cast<void *>(Y_GetBitmapClipSegmentsMax));
    t.pfnGetBitmapClipSegments = reinterpret_cast<int (*)(struct_YORL_Bitmap *, int, int32_t *, uint32_t *)>(
        reinterpret_cast<void *>(Y_GetBitmapClipSegments));
    t.pfnScaleRgn = RgnScaleTo;
    t.pfnAttachRgn = RgnAttach;
    t.pfnGetBitmapRgnBounds = Y_GetBitmapRgnBounds;
    t.pfnCopyYorlRgn = Y_CopyYorlRgn;
    t.pfnMoveRgn = RgnOffset;
    t.pfnReverseRgnRows = RgnFlipRows;
    t.pfnShearRgn = RgnShear;
    t.pfnRotateRgn = RgnRotate;
    t.pfnIntGetBitmapRgnHandle = Generic(Y_IntGetBitmapRgnHandle);
    t.pfnRgnFromColor = Generic(RgnFromColor);
    t.pfnRgnRectangle = Generic(RgnRectangle);
    t.pfnIsPtInBitmapRgn = Y_IsPtInBitmapRgn;
    t.pfnCreateMaskFromBitmapRgn = Generic(Y_CreateMaskFromBitmapRgn);
    t.pfnFlipRgn = RgnFlipVertical;
    t.pfnGetBitmapRgnHandle = reinterpret_cast<int (*)(struct_YORL_Bitmap *, RGNXFORM *, HGDIOBJ *)>(
        reinterpret_cast<void *>(Y_GetBitmapRgnHandle));
    return t;
}

// A shared object cannot refuse to load: without a slot, or without the
// loading thread's record, the library stays loaded and every thread
// without a record is refused by the calls that need one.
__attribute__((constructor)) void DisplayProcessAttach() {
    g_slot = Y_TlsAlloc();
    if (g_slot != 0xFFFFFFFFu) {
        // A failed allocation here is not final: Y_GetDisplayThreadData tries again when the
        // thread first needs its record.
        if (YorlDisplayThreadData *d = NewRecord()) Y_TlsSetValue(g_slot, reinterpret_cast<intptr_t>(d));
    }
    // The shared parts (format, table, brushes and thread callback) are set up by the first attach
    // only and taken down by the last detach.
    if (g_attachCount++ == 0) {
        // Registering the same name gives the same number in every process of the session, which
        // lets them exchange regions.
        g_regionFormat = RegisterClipboardFormatA("Yorvex 8.0 Region");
        const YorlDispatchTable t = MakeTable();
        Y_SetDisDispatch(&t);
        MakeFrameBrushes();
        YxRegisterThreadDetach(DisplayThreadDetach, YX_DETACH_ORDER_DEFAULT);
    }
}

__attribute__((destructor)) void DisplayProcessDetach() {
    // The record is found through the slot, so it has to be freed before the slot is given up.
    FreeCallingThreadRecord();
    if (g_slot != 0xFFFFFFFFu) Y_TlsFree(g_slot);
    g_slot = 0xFFFFFFFFu;
    if (--g_attachCount == 0) {
        // Unregistered first, so that no ending thread calls into the library while it is being
        // taken down.
        YxUnregisterThreadDetach(DisplayThreadDetach);
        // the table's functions go away with the library
        const YorlDispatchTable none{};
        Y_SetDisDispatch(&none);
        for (HBRUSH &b : g_frameBrushes) {
            if (b) DeleteObject(reinterpret_cast<HGDIOBJ>(b));
            b = nullptr;
        }
    }
}

} // namespace

// An unknown type gives null, as does a set of brushes that could not be made; callers have to
// expect it.
HBRUSH FrameBrush(int type) { return type >= 0 && type < 8 ? g_frameBrushes[type] : nullptr; }
UINT RegionClipboardFormat() { return g_regionFormat; }

} // namespace yx::disp

using namespace yx::disp;

YX_API YorlDisplayThreadData *Y_GetDisplayThreadData(void) try {
    if (g_slot == 0xFFFFFFFFu) return nullptr;
    auto *d = reinterpret_cast<YorlDisplayThreadData *>(Y_TlsGetValue(g_slot));
    if (d) return d;
    // Threads other than the loading one get their record here, on first use; the thread detach
    // callback frees it.
    d = NewRecord();
    if (!d) return nullptr;
    // A record that cannot be stored would be lost to later calls and never freed, so it is given
    // back at once.
    if (Y_TlsSetValue(g_slot, reinterpret_cast<intptr_t>(d)) != YX_OK) {
        std::free(d);
        return nullptr;
    }
    return d;
} YX_CATCH(nullptr)

YX_API uint32_t Y_SetDisplayMode(uint32_t uMask, uint32_t uNewFlags) try {
    YorlDisplayThreadData *d = Y_GetDisplayThreadData();
    if (!d) return DISPLAYMODE_DEFAULT; // nothing to change without a record
    const uint32_t old = d->uDisplayMode;
    // Only bits in uMask change. With old 0101, mask 0011 and new 0010 the mode becomes 0110.
    d->uDisplayMode = (old & ~uMask) | (uNewFlags & uMask);
    if (!(old & DISPLAYMODE_INDEXEDPAINT) && (uNewFlags & DISPLAYMODE_INDEXEDPAINT)) FillIdentityIndices(d->ScreenInfo);
    // Passing this value back with the same mask restores the earlier mode.
    return old;
} YX_CATCH(0)

YX_API uint32_t Y_GetDisplayMode(void) try {
    YorlDisplayThreadData *d = Y_GetDisplayThreadData();
    return d ? d->uDisplayMode : DISPLAYMODE_DEFAULT;
} YX_CATCH(0)
