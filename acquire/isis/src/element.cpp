// ISISData2Yorl: the pipe element behind the scanner driver. It collects a
// page's data into a bitmap (or three plane bitmaps merged at the end), or
// hands compressed data of a multi-page scan straight to the file engine.
#include "isis_internal.h"

#include <yx/yximgproc.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace yx::isis {
namespace {

// MapIsisError knows these values: -4500 becomes YX_ERR_NO_MEMORY, -4512 falls in its file driver
// range and -14000 becomes YX_ERR_BPP, so a change here needs the same change there.
constexpr int32_t kNoMemory = -4500;
constexpr int32_t kSaveFailed = -4512;
constexpr int32_t kBadDepth = -14000;

// The most pixel memory one page may take: the file engine's limit, 1 GiB
// or YX_MAX_PIXEL_MEMORY bytes (0 lifts it).
uint64_t PageLimit() {
    // Read anew on each call. "512m" gives 512 << 20 = 536870912 bytes; an unset or empty variable
    // gives the default.
    const char *env = std::getenv("YX_MAX_PIXEL_MEMORY");
    constexpr uint64_t kDefault = uint64_t{1} << 30;
    if (!env || !*env) return kDefault;
    char *end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(env, &end, 10);
    // No digits at all, or a number too large for strtoull, falls back to the default, as does
    // text left after the suffix ("12kb").
    if (errno || end == env) return kDefault;
    int shift = 0;
    if (*end == 'k' || *end == 'K') shift = 10;
    else if (*end == 'm' || *end == 'M') shift = 20;
    else if (*end == 'g' || *end == 'G') shift = 30;
    if (shift) ++end;
    if (*end) return kDefault;
    // A size that would overflow 64 bits counts as no limit: 17179869184g is 2^34 << 30, one step
    // past the range.
    if (shift && v > (UINT64_MAX >> shift)) return 0;
    return uint64_t(v) << shift;
}

bool Fits(uint64_t bytes) {
    // The SIZE_MAX test matters where size_t is narrower than 64 bits, since malloc would
    // otherwise get a truncated size.
    const uint64_t limit = PageLimit();
    return bytes <= SIZE_MAX && (limit == 0 || bytes <= limit);
}

int32_t Ask(YxIsisPipe *p, uint32_t msg, uint32_t tag, void *out) {
    // PageStart ignores this result: an unanswered tag leaves its page field at the zero set by
    // memset, and a TagCache field at its earlier value.
    if (!p->pfnPrevMessage) return -4400;
    return p->pfnPrevMessage(p->pPrevPipe, msg, tag, reinterpret_cast<intptr_t>(out));
}

// RGBQUAD holds blue, green, red, reserved. Index 0 is white, because the scan data counts ink and
// not light.
const RGBQUAD kWhiteBlack[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
// bit 0 of an index removes red, bit 1 green, bit 2 blue
const RGBQUAD kEightColours[8] = {{255, 255, 255, 0}, {255, 255, 0, 0}, {255, 0, 255, 0}, {255, 0, 0, 0},
                                  {0, 255, 255, 0},   {0, 255, 0, 0},   {0, 0, 255, 0},   {0, 0, 0, 0}};

void SixteenGreys(RGBQUAD *q) {
    for (int i = 0; i < 16; ++i) {
        // The step 17 spreads 16 entries over the full range: index 0 gives 255, index 5 gives
        // 170, index 15 gives 0.
        const BYTE v = static_cast<BYTE>(255 - 17 * i);
        q[i] = RGBQUAD{v, v, v, 0};
    }
}

bool ThreePlanes(const PageState &pg) {
    // Both layouts keep the colours apart. PlaneRows reads 2 as one whole plane after another and
    // 5000 as one row of each plane in turn.
    return pg.nBitsPerPixel == 24 && (pg.nPlanar == 2 || pg.nPlanar == 5000);
}

void FreePlaneRows(PageState &pg) {
    for (auto &r : pg.apPlaneRows) {
        std::free(r);
        r = nullptr;
    }
}

void FreePlanes(PageState &pg) {
    for (auto &b : pg.apPlanes) {
        if (b) {
            Y_FreeBitmap(b);
            // The bitmap's struct came from calloc in PageStart, so it is freed separately from
            // what the kernel holds for it.
            std::free(b);
        }
        b = nullptr;
    }
}

void FreePage(PageState &pg) {
    // The pointers are nulled as they are freed, so this can run again on the same page, as it
    // does on a failure followed by message 0x530 or the next PageStart.
    std::free(pg.pPage);
    pg.pPage = nullptr;
    FreePlaneRows(pg);
    FreePlanes(pg);
}

bool HasFile(const YorlIsisThreadData *t) { return t->Save.pszFile && t->Save.pszFile[0]; }

int32_t PageStart(YorlIsisThreadData *t, YxIsisPipe *pipe) {
    PageState &pg = t->Page;
    // This has to come before the memset, which would wipe the pointers a broken-off page left
    // behind and leak their memory.
    FreePage(pg);
    std::memset(&pg, 0, sizeof pg);
    pg.nPlane = 1;
    TagCache &c = t->Tags;
    Ask(pipe, 0x310, 256, &pg.nWidth);
    Ask(pipe, 0x310, 257, &pg.nHeight);
    Ask(pipe, 0x310, 284, &pg.nPlanar);
    Ask(pipe, 0x310, 277, &pg.nSamples);
    Ask(pipe, 0x310, 258, &pg.nBitsPerSample);
    Ask(pipe, 0x310, 259, &c.n259);
    Ask(pipe, 0x310, 262, &pg.nPhotometric);
    Ask(pipe, 0x311, 282, &c.n282Num);
    Ask(pipe, 0x311, 283, &c.n283Num);
    c.n256 = pg.nWidth;
    c.n257 = pg.nHeight;
    // Negative values are refused before the casts to uint64_t below, where they would turn into
    // huge sizes.
    if (pg.nWidth < 0 || pg.nHeight < 0 || pg.nSamples < 0 || pg.nBitsPerSample < 0) return kNoMemory;
    pg.nBitsPerPixel = pg.nBitsPerSample * pg.nSamples;
    if (c.n259 == 0) {
        c.n259 = 1;
        t->Save.nFormat = FILE_TIF;
    }
    const uint64_t w = uint64_t(pg.nWidth), bps = uint64_t(pg.nBitsPerSample), spp = uint64_t(pg.nSamples);
    uint64_t row;
    // At 100 pixels wide, interleaved 24-bit takes 300 bytes. Three-bit data packs two pixels to a
    // byte, so 100 pixels take 305 / 6 = 50 and 101 take 51. Otherwise each sample's row is
    // rounded up to whole bytes first: 1-bit gives 107 / 8 = 13.
    if (pg.nBitsPerPixel == 24 && pg.nPlanar == 1) row = (bps * w * spp + 7) / 8;
    else if (pg.nBitsPerPixel == 3) row = (3 * w + 5) / 6;
    else row = ((bps * w + 7) / 8) * spp;
    if (row > UINT32_MAX) return kNoMemory;
    pg.uRowBytes = static_cast<uint32_t>(row);
    pg.uPageSize = row * uint64_t(pg.nHeight);
    // Compressed data goes to the file untouched in a multi-page scan. Mode 1, set by
    // Y_ISISAcquire, collects the page into a bitmap whatever the compression tag says.
    pg.bPassThrough = !(c.n259 == 1 || t->nScanMode == 1);
    if (pg.bPassThrough) {
        if (!HasFile(t)) return 0;
        RGBQUAD palette[16];
        const RGBQUAD *pal = nullptr;
        int colors = 0;
        if (pg.nBitsPerPixel == 1) pal = kWhiteBlack, colors = 2;
        else if (pg.nBitsPerPixel == 3) pal = kEightColours, colors = 8;
        else if (pg.nBitsPerPixel == 4) SixteenGreys(palette), pal = palette, colors = 16;
        RGBQUAD grey[256];
        if (pg.nBitsPerPixel == 8) {
            // the file engine keeps 8-bit data with a palette: grey from white
            for (int i = 0; i < 256; ++i) grey[i] = RGBQUAD{BYTE(255 - i), BYTE(255 - i), BYTE(255 - i), 0};
            pal = grey;
            colors = 256;
        }
        _SAVEFILEOPTION options;
        Y_GetDefaultSaveFileOption(&options);
        if (t->Save.bOneFile) options.PageNumber = 2;
        // the TIFF number of PackBits
        const int compression = c.n259 == 32771 ? 32773 : c.n259;
        // The handle stays open for PageData's writes until PageEnd or message 0x530 closes it.
        // Both test it for null, hence the reset on failure.
        const int st = Y_StartSaveData(&t->Save.hSave, t->Save.pszFile, compression, pg.nWidth, pg.nHeight,
                                       pg.nBitsPerPixel, ORDER_RGB, TOP_LEFT, const_cast<RGBQUAD *>(pal), colors,
                                       c.n282Num, c.n283Num, pg.nHeight, &options);
        if (st != YX_OK) {
            t->Save.hSave = nullptr;
            t->nStatus = st;
            return kSaveFailed;
        }
        return 0;
    }
    if (ThreePlanes(pg)) {
        for (int i = 0; i < 3; ++i) {
            pg.apPlanes[i] = static_cast<struct_YORL_Bitmap *>(std::calloc(1, sizeof(struct_YORL_Bitmap)));
            // A failed calloc or a plane over the limit skips Y_CreateBitmap and shares the
            // clean-up below.
            int st = pg.apPlanes[i] && Fits(pg.uPageSize / 3) ? YX_OK : YX_ERR_NO_MEMORY;
            if (st == YX_OK)
                st = Y_CreateBitmap(pg.apPlanes[i], 1, pg.nWidth, pg.nHeight, 0, ORDER_GRAY, nullptr, TOP_LEFT, nullptr, 0);
            if (st == YX_OK) {
                pg.apPlanes[i]->nXResolution = c.n282Num;
                pg.apPlanes[i]->nYResolution = c.n283Num;
                // The extra byte keeps the request above zero, where malloc may return null and
                // look like a failure.
                pg.apPlaneRows[i] = static_cast<uint8_t *>(std::malloc(pg.uRowBytes / 3 + 1));
                if (!pg.apPlaneRows[i]) st = YX_ERR_NO_MEMORY;
            }
            if (st != YX_OK) {
                // Frees the planes finished in earlier turns of the loop too, so PageEnd finds no
                // apPlanes[0] and does not try a merge.
                FreePage(pg);
                t->nStatus = st;
                return kNoMemory;
            }
        }
        return 0;
    }
    // Other 24-bit layouts get no buffer: PageData passes their bytes on without keeping them, and
    // PageEnd makes no bitmap.
    if (pg.nBitsPerPixel == 24 && pg.nPlanar != 1) return 0;
    // An empty page still gets one byte, because PageEnd takes a non-null pPage as the sign that
    // there is a bitmap to build.
    if (!Fits(pg.uPageSize) || !(pg.pPage = static_cast<uint8_t *>(std::malloc(pg.uPageSize ? pg.uPageSize : 1)))) {
        t->nStatus = YX_ERR_NO_MEMORY;
        return kNoMemory;
    }
    return 0;
}

// A finished plane row into the next row of its plane.
void PutPlaneRow(PageState &pg, int plane) {
    const int i = plane - 1;
    // Planes are numbered from 1 and the arrays from 0. Rows past the announced height are
    // dropped.
    if (pg.anNextRow[i] < pg.nHeight) {
        Y_AccessBitmap(pg.apPlanes[i]);
        Y_PutBitmapRow(pg.apPlanes[i], pg.apPlaneRows[i], pg.anNextRow[i], pg.uRowBytes / 3);
        Y_ReleaseBitmap(pg.apPlanes[i]);
        ++pg.anNextRow[i];
    }
}

void PlaneRows(PageState &pg, const uint8_t *data, uint64_t count) {
    const uint32_t len = pg.uRowBytes / 3;
    if (len == 0) return;
    while (count > 0 && pg.uReceived < pg.uPageSize) {
        // The plane is chosen at the start of a row and kept until the row is full, since a row
        // may be split between two data messages. With 100-byte plane rows, a 250-byte message
        // stores two rows and carries 50 bytes over.
        if (pg.uCarried == 0) {
            if (pg.nPlanar == 2) {
                // For a 3000-byte page, offsets 0 to 999 belong to plane 1, 1000 to 1999 to plane
                // 2 and the rest to plane 3.
                pg.nCarriedPlane = pg.uReceived < pg.uPageSize / 3 ? 1 : pg.uReceived < pg.uPageSize / 3 * 2 ? 2 : 3;
            } else {
                pg.nCarriedPlane = pg.nPlane;
                pg.nPlane = pg.nPlane % 3 + 1;
            }
        }
        // Takes the least of what the message still holds, what the row still lacks and what the
        // page may still receive, so neither buffer is overrun.
        const uint64_t n = std::min<uint64_t>({count, len - pg.uCarried, pg.uPageSize - pg.uReceived});
        std::memcpy(pg.apPlaneRows[pg.nCarriedPlane - 1] + pg.uCarried, data, n);
        pg.uCarried += static_cast<uint32_t>(n);
        pg.uReceived += n;
        data += n;
        count -= n;
        if (pg.uCarried == len) {
            PutPlaneRow(pg, pg.nCarriedPlane);
            pg.uCarried = 0;
        }
    }
}

int32_t PageData(YorlIsisThreadData *t, YxIsisPipe *pipe, intptr_t first, intptr_t second) {
    PageState &pg = t->Page;
    const auto *data = reinterpret_cast<const uint8_t *>(second);
    const uint64_t count = first > 0 ? uint64_t(first) : 0;
    if (pg.bPassThrough) {
        // Compressed bytes are written as they arrive and are not added to uReceived, which counts
        // collected data.
        if (HasFile(t) && t->Save.hSave && count) {
            const int st = Y_SaveData(t->Save.hSave, data, static_cast<uint32_t>(count));
            if (st != YX_OK) {
                t->nStatus = st;
                return kSaveFailed;
            }
        }
    } else {
        const int bpp = pg.nBitsPerPixel;
        if (bpp == 1 || bpp == 3 || bpp == 4 || bpp == 8 || (bpp == 24 && pg.nPlanar == 1)) {
            // bytes beyond the announced page are dropped
            const uint64_t n = std::min<uint64_t>(count, pg.uPageSize - pg.uReceived);
            if (n && pg.pPage && data) std::memcpy(pg.pPage + pg.uReceived, data, n);
            pg.uReceived += n;
        } else if (ThreePlanes(pg)) {
            if (data) PlaneRows(pg, data, count);
        } else if (bpp != 24) {
            t->nStatus = YX_ERR_BPP;
            return kBadDepth;
        }
    }
    // The next element gets the message with its arguments unchanged. The error returns above
    // leave before this, so failed data is not passed on.
    if (pipe->pfnNextMessage) pipe->pfnNextMessage(pipe->pNextPipe, 0x602, first, second);
    return 0;
}

int32_t PageEnd(YorlIsisThreadData *t, YxIsisPipe *pipe, intptr_t first, intptr_t second) {
    PageState &pg = t->Page;
    struct_YORL_Bitmap *fill = t->pFill;
    TagCache &c = t->Tags;
    // A short page is cut to its complete rows: 2950 bytes at 300 a row give a height of 9.
    if (pg.uReceived != pg.uPageSize && pg.uRowBytes)
        pg.nHeight = static_cast<int32_t>(pg.uReceived / pg.uRowBytes);
    if (!pg.bPassThrough && pg.pPage) {
        const int bpp = pg.nBitsPerPixel;
        int st = fill ? Y_CreateBitmap(fill, 1, pg.nWidth, pg.nHeight, bpp == 8 ? 0 : bpp, ORDER_RGB, nullptr, TOP_LEFT,
                                       nullptr, 0)
                      : YX_ERR_BITMAP;
        if (st != YX_OK) {
            FreePage(pg);
            t->nStatus = st;
            return kNoMemory;
        }
        Y_AccessBitmap(fill);
        // The cast to size_t makes the offset calculation use the wider type, so pages over 4 GiB
        // do not wrap in a 64-bit build.
        for (int i = 0; i < pg.nHeight; ++i) Y_PutBitmapRow(fill, pg.pPage + size_t(i) * pg.uRowBytes, i, pg.uRowBytes);
        Y_ReleaseBitmap(fill);
        fill->nXResolution = c.n282Num;
        fill->nYResolution = c.n283Num;
        std::free(pg.pPage);
        pg.pPage = nullptr;
    }
    // A first plane exists when PageStart set up three separate planes. Their rows are already in
    // the plane bitmaps, so the row buffers can go.
    if (pg.apPlanes[0]) {
        FreePlaneRows(pg);
        if (t->nStatus != 1) {
            // a page that already failed is not merged
            FreePlanes(pg);
            return kNoMemory;
        }
        // the kernel's colour merge takes its planes blue, green, red
        struct_YORL_Bitmap *planes[3] = {pg.apPlanes[2], pg.apPlanes[1], pg.apPlanes[0]};
        int st = fill ? Y_ColorMergeBitmap(fill, planes, COLORSEP_RGB) : YX_ERR_BITMAP;
        // The planes were created at the announced height, so the merged bitmap of a short page is
        // trimmed afterwards.
        if (st == YX_OK && pg.nHeight < fill->nHeight) st = Y_ChangeBitmapHeight(fill, pg.nHeight);
        FreePlanes(pg);
        if (st != YX_OK) {
            t->nStatus = st;
            return kNoMemory;
        }
    }
    const bool collected = !pg.bPassThrough;
    if (t->nStatus == 1 && (collected || t->nScanMode == 1) && fill && (fill->uFlags & BITMAP_ALLOCATED)) {
        RGBQUAD greys[16];
        // Turns scanner values into normal colours: 1-bit and 8-bit data is inverted because 0
        // means white there, 3-bit and 4-bit data gets a palette that starts at white, and 24-bit
        // data is reordered in place.
        switch (pg.nBitsPerPixel) {
        case 1: case 8: Y_InvertBitmap(fill); break;
        case 3: Y_PutBitmapColors(fill, 0, 8, kEightColours); break;
        case 4:
            SixteenGreys(greys);
            Y_PutBitmapColors(fill, 0, 16, greys);
            break;
        case 24: Y_ColorResBitmap(fill, fill, 24, CRP_BYTEORDERBGR, nullptr, nullptr, 0, nullptr, nullptr); break;
        default: break;
        }
    }
    // A streamed page is finished by closing its file. A collected page is written here in mode 2
    // and otherwise stays in the caller's bitmap.
    if (pg.bPassThrough && t->Save.hSave) {
        Y_StopSaveData(t->Save.hSave);
        t->Save.hSave = nullptr;
    } else if (HasFile(t) && t->nStatus == 1 && t->nScanMode == 2 && collected && fill &&
               (fill->uFlags & BITMAP_ALLOCATED)) {
        const int st = Y_SaveFile(t->Save.pszFile, fill, t->Save.nFormat, fill->nBitsPerPixel, 2,
                                  t->Save.bOneFile ? 4 : 0, nullptr, nullptr, nullptr);
        if (st != YX_OK) {
            t->nStatus = st;
            return kSaveFailed;
        }
    }
    // The manager's default handling of 0x532 runs for pages that got this far; the failures above
    // return without it.
    const Manager *m = TheManager();
    return m ? m->PixDrvDefault(pipe, 0x532, first, second) : 0;
}

} // namespace
} // namespace yx::isis

using namespace yx::isis;

YX_API int32_t ISISData2Yorl(YxIsisPipe *pPipe, uint32_t uMessage, intptr_t nFirst, intptr_t nSecond) {
    if (!pPipe) return -4400;
    // All state lives in the calling thread's record, so the messages of a scan must arrive on the
    // thread that started it.
    YorlIsisThreadData *t = ThreadRecord();
    const Manager *m = TheManager();
    switch (uMessage) {
    case 0x103:
        // The low half of each value is a tag that PageStart asks for later: 0x40100 is 256 and
        // 0x5011B is 283. The high half is 5 for 282 and 283, the two read through 0x311.
        for (uint32_t tag : {0x40100u, 0x40101u, 0x3011Cu, 0x30115u, 0x30102u, 0x30103u, 0x30106u, 0x5011Au, 0x5011Bu})
            if (pPipe->pfnPrevMessage) pPipe->pfnPrevMessage(pPipe->pPrevPipe, 0x300, 0, tag);
        return 0;
    case 0x221:
        if (nSecond) *reinterpret_cast<HMODULE *>(nSecond) = m ? m->h : nullptr;
        return 0;
    case 0x520:
        // The bitmap stays the caller's property; the record just points at it. Status 1 means no
        // error so far, and PageEnd merges, recolours and saves under that value alone.
        t->pFill = reinterpret_cast<struct_YORL_Bitmap *>(nFirst);
        t->nStatus = 1;
        return 0;
    case 0x530:
        // Drops whatever a broken-off page left, an open output file included, and then lets the
        // manager handle the message as well.
        FreePage(t->Page);
        if (t->Save.hSave) {
            Y_StopSaveData(t->Save.hSave);
            t->Save.hSave = nullptr;
        }
        break;
    case 0x600: return PageStart(t, pPipe);
    case 0x602: return PageData(t, pPipe, nFirst, nSecond);
    case 0x532: return PageEnd(t, pPipe, nFirst, nSecond);
    default: break;
    }
    return m ? m->PixDrvDefault(pPipe, uMessage, nFirst, nSecond) : 0;
}
