// Colour resolution of one bitmap: a new depth with a fixed, cube, caller's
// or optimised palette, colours reduced through a dithering session.
#include "kernel_internal.h"
#include "progress.h"
#include "export_guard.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace yx::kernel {
namespace {

// Converts a bitmap to a new depth line by line, into another bitmap, in place, or to a callback
// only. Y_ColorResBitmap checks the request and keeps a copy of the source record in a Job, and
// Convert reads through that copy. Convert sets up the output record and palette, decides between
// a dithering session and a plain buffer conversion, and runs the line loop. The caller then
// settles ownership: on failure the output is freed, and on success in place the old image is.
bool IsTargetDepth(int d) {
    return (d >= 1 && d <= 8) || d == 12 || d == 16 || d == 24 || d == 32 || d == 48 || d == 64;
}

enum class Choice { Invalid, Optimised, Fixed, Cube, User };

// Expects the palette bits with the byte-order bits 0x84 already masked out. The whole value must
// match, so a combination not listed is refused.
Choice ChoiceOf(uint32_t uChoice) {
    switch (uChoice) {
    case 0x0: case 0x2: case 0x8: case 0xA:
    case 0x200: case 0x202: case 0x208: case 0x20A: return Choice::Optimised;
    case 0x1: case 0x41: return Choice::Fixed;
    case 0x40: return Choice::Cube;
    case 0x10: case 0x30: return Choice::User;
    default: return Choice::Invalid;
    }
}

// Everything one conversion holds; released in one place.
struct Job {
    struct_YORL_Bitmap *pSrc = nullptr;
    struct_YORL_Bitmap *pOut = nullptr; // destination or the temporary handle
    bool bOutGiven = false;
    bool bInPlace = false;
    // A plain copy of the source record that shares its pixels. In place it is the only link to
    // the old image once the output record has been cleared.
    struct_YORL_Bitmap work{};           // stands for the source
    struct_YORL_Bitmap temp{};
    bool bSession = false;
    uint32_t *pBoxMatch = nullptr;
    uint8_t *pRow = nullptr;
    uint8_t *pIn = nullptr;

    // Runs on every way out, early errors included. The session is stopped through the same record
    // it was started with, and before its match table is released.
    ~Job() {
        if (bSession)
            Y_StopDithering(&work);
        Y_FreeUserMatchTable(pBoxMatch);
        delete[] pRow;
        delete[] pIn;
    }
};

// Clears the bits of a packed row past its last pixel up to the row's end.
void ClearTail(uint8_t *pRow, int nWidth, int nBits, uint32_t uLine) {
    // For 10 one-bit pixels in a 4-byte row, used is 10: byte 1 is masked with 0xC0 to keep its
    // two top bits, and bytes 2 and 3 are zeroed.
    const uint64_t used = static_cast<uint64_t>(nWidth) * nBits;
    uint64_t byte = used / 8;
    if (used % 8) {
        pRow[byte] &= static_cast<uint8_t>(0xFF00 >> (used % 8));
        ++byte;
    }
    if (byte < uLine)
        std::memset(pRow + byte, 0, uLine - byte);
}

int Convert(Job &job, int nBits, uint32_t uFlags, RGBQUAD *pPalette, HPALETTE hPalette, uint32_t uColors,
            COLORRESCALLBACK pfnCallback, void *pUserData) {
    struct_YORL_Bitmap &work = job.work;
    struct_YORL_Bitmap &out = *job.pOut;
    const int srcBits = work.nBitsPerPixel;
    const int width = work.nWidth, height = work.nHeight;

    // In place this clears the caller's source record, which is why the source is read only
    // through work from here on.
    int status = Y_InitBitmap(&out, width, height, nBits);
    if (status != YX_OK)
        return status;
    // Rows are carried over in stored order, so the output must have the same view perspective.
    out.nViewPerspective = work.nViewPerspective;
    out.nXResolution = work.nXResolution;
    out.nYResolution = work.nYResolution;
    if (DisTable().pfnCopyRgnOffset) {
        status = DisTable().pfnCopyRgnOffset(&out, &work, 0, 0);
        if (status != YX_OK)
            return status;
    }

    RGBQUAD pal[256] = {};      // the destination palette
    RGBQUAD fromHandle[256] = {};
    const RGBQUAD *pSessionPal = nullptr;
    uint32_t uSessionColors = 0;
    uint32_t *pMatch = nullptr;
    bool dither = false;

    if (nBits > 8) {
        // Neither bit gives RGB and 0x4 alone BGR; with 0x80 set, alone or with 0x4, the output is
        // gray.
        switch (uFlags & 0x84) {
        case 0: out.nOrder = ORDER_RGB; break;
        case 0x4: out.nOrder = ORDER_BGR; break;
        default:
            out.nOrder = ORDER_GRAY;
            Y_InitGrayParams(&out);
            break;
        }
    } else {
        uint32_t choice = uFlags & 0x3FF & ~0x84u;
        const RGBQUAD *pGiven = pPalette;
        // Colours from a palette handle are read into a local array, and the read may change
        // uColors. With CRP_PALETTEHANDLEASUSER they then count as a user palette.
        if (hPalette) {
            status = ReadConversionPalette(hPalette, fromHandle, &uColors);
            if (status != YX_OK)
                return status;
            pGiven = fromHandle;
            if (choice & CRP_PALETTEHANDLEASUSER)
                choice = (choice & ~CRP_PALETTEHANDLEASUSER) | CRP_USERPALETTE;
        }
        const uint32_t entries = 1u << nBits;
        switch (ChoiceOf(choice)) {
        case Choice::Fixed:
        case Choice::Cube: {
            const bool cube = choice & CRP_NETSCAPEPALETTE;
            if (cube && nBits != 8)
                return YX_ERR_PARAMETER;
            std::memcpy(pal, cube ? CubePalette() : FixedPalette(nBits), entries * sizeof(RGBQUAD));
            pSessionPal = pal;
            uSessionColors = entries;
            dither = true;
            break;
        }
        case Choice::User:
            if (!pGiven)
                return YX_ERR_PARAMETER;
            // Entries past the caller's count stay black.
            std::memcpy(pal, pGiven, uColors * sizeof(RGBQUAD));
            // The session gets the caller's own entries with their count, so the black filler
            // entries of pal are never chosen for a pixel.
            pSessionPal = pGiven;
            uSessionColors = uColors;
            dither = true;
            if (choice & CRP_USERMATCHTABLE)
                pMatch = GetThreadUserMatchTable();
            break;
        case Choice::Optimised: {
            uint32_t free = 0;
            bool prefix = true;
            BuildWorkPalette(pal, entries, uColors, choice & CRP_IDENTITYPALETTE, pGiven, &free, &prefix);
            // Dithering is needed when the depth drops, when the source has at least as many
            // colours as there are free slots, or when prefix is false. A 16-colour source going
            // to 8 bits with 256 free slots and prefix true needs none.
            dither = nBits < srcBits || static_cast<uint32_t>(std::max(work.nColors, 0)) >= free || !prefix;
            if (free) {
                RGBQUAD produced[256];
                uint32_t n = free;
                int split = 1;
                // The match table is requested only where it can be used; otherwise job.pBoxMatch
                // stays null and the session starts without one. The Job owns the table.
                const bool wantBox = prefix && !(choice & CRP_NEARESTMATCH);
                status = OptimizePalette(&work, produced, &n, wantBox ? &job.pBoxMatch : nullptr, &split);
                if (status != YX_OK)
                    return status;
                FillFreeSlots(pal, uColors, produced, n, pPalette);
                // Exact colours in a prefix: the palette ends with them and
                // every pixel finds its own colour.
                if (!split && n <= free && prefix) {
                    // With 256 entries, all free, and 16 colours produced, 240 is subtracted and
                    // the palette keeps 16.
                    out.nColors -= static_cast<int32_t>(free - n);
                    dither = false;
                }
            }
            pMatch = job.pBoxMatch;
            pSessionPal = pal;
            // Read after the possible trimming above, so unused slots are not offered to the
            // session.
            uSessionColors = static_cast<uint32_t>(out.nColors);
            break;
        }
        case Choice::Invalid: return YX_ERR_PARAMETER;
        }
        // Stored in the output record at once, so that Y_FreeBitmap releases it if a later step
        // fails.
        out.hPalette = Y_CreatePalette(pal, out.nColors);
        if (!out.hPalette)
            return YX_ERR_NO_MEMORY;
    }

    // Without a destination the record describes the lines for the callback and never gets pixels
    // of its own.
    if (job.bOutGiven) {
        status = Y_AllocateBitmap(&out, ALLOC_MAPPED);
        if (status != YX_OK)
            return status;
    }
    const uint32_t srcLine = static_cast<uint32_t>(work.nBytesPerLine);
    const uint32_t dstLine = static_cast<uint32_t>(out.nBytesPerLine);
    const int convSize = Y_CalcConvertSize(width, srcBits, width, nBits);
    // One buffer serves as input and output, so it must hold the largest of source line, target
    // line and conversion size.
    const size_t rowBytes = std::max<size_t>({static_cast<size_t>(std::max(convSize, 0)), srcLine, dstLine, 1});
    job.pRow = new (std::nothrow) uint8_t[rowBytes];
    if (!job.pRow)
        return YX_ERR_NO_MEMORY;
    // When dithering widens the pixels, the output would overrun input not yet read, so the source
    // line gets its own buffer. In other cases both share pRow.
    if (dither && srcBits < nBits) {
        job.pIn = new (std::nothrow) uint8_t[std::max<size_t>(srcLine, 1)];
        if (!job.pIn)
            return YX_ERR_NO_MEMORY;
    }

    if (dither) {
        // The method is taken from bits 16 to 23 of the flags, so 0x00030000 selects 3. It is put
        // in the record only for the start of the session and then restored, because a failure can
        // copy this record back to the caller.
        const int method = work.nDitheringMethod;
        work.nDitheringMethod = static_cast<int32_t>((uFlags >> 16) & 0xFF);
        status = Y_StartDitheringExt(&work, pSessionPal, uSessionColors, nBits, pMatch);
        work.nDitheringMethod = method;
        if (status != YX_OK)
            return status;
        job.bSession = true;
    }

    const int lockSrc = Y_LockBitmap(&work);
    const int lockDst = Y_LockBitmap(&out);
    RGBQUAD srcPal[256] = {};
    const RGBQUAD *pConvSrcPal = nullptr;
    const bool graySrc = work.nOrder == ORDER_GRAY && (srcBits == 12 || srcBits == 16);
    // Without a session the palette indices of the source have to be looked up in its own palette.
    // Gray sources of 12 or 16 bits use their lookup table instead, if it is switched on.
    if (!dither && srcBits <= 8) {
        ReadBitmapPalette(&work, srcPal);
        pConvSrcPal = srcPal;
    } else if (graySrc && (work.uFlags & BITMAP_USELUT)) {
        pConvSrcPal = work.pLUT;
    }
    uint32_t convFlags = 0;
    if (nBits > 8 && (uFlags & CRP_BYTEORDERGRAY))
        convFlags |= CONVERT_DST_GRAY;
    if (graySrc)
        convFlags |= CONVERT_SRC_GRAY | CONVERT_SRC_LOWHIGH;

    // The total is at least 1, so the progress count never starts with zero steps.
    Progress progress(static_cast<uint32_t>(std::max(height, 1)));
    status = progress.Start();
    Y_CopyPlaybackParms(&out, &work);
    // Errors leave the loop by break or by the status test and do not return directly, so both
    // locks below are always given back.
    for (int y = 0; status == YX_OK && y < height; ++y) {
        uint8_t *in = job.pIn ? job.pIn : job.pRow;
        const int got = Y_GetBitmapRow(&work, in, y, srcLine);
        if (got < 0) {
            status = got;
            break;
        }
        if (dither) {
            Y_DitherLine(&work, in, job.pRow);
            ClearTail(job.pRow, width, nBits, dstLine);
        } else {
            status = Y_ConvertBufferExt(job.pRow, width, srcBits, nBits, work.nOrder, out.nOrder, pConvSrcPal,
                                        nBits <= 8 ? pal : nullptr, convFlags, work.nLowBit, work.nHighBit);
            if (status != YX_OK)
                break;
            // the row buffer holds the source line and unset bytes past the
            // converted pixels: the padding goes out as zeros
            ClearTail(job.pRow, width, nBits, dstLine);
        }
        // The callback gets each finished line before it is stored; any status but YX_OK ends the
        // conversion and becomes its result.
        if (pfnCallback) {
            status = pfnCallback(&out, job.pRow, 1, pUserData);
            if (status != YX_OK)
                break;
        }
        if (job.bOutGiven)
            Y_PutBitmapRow(&out, job.pRow, y, dstLine);
        // The progress step can end the loop too, through the status it returns.
        status = progress.Step();
    }
    Y_UnlockBitmap(&out, lockDst);
    Y_UnlockBitmap(&work, lockSrc);
    return status;
}

} // namespace
} // namespace yx::kernel

using namespace yx::kernel;

YX_API int Y_ColorResBitmap(struct_YORL_Bitmap *pBitmapSrc, struct_YORL_Bitmap *pBitmapDst, int nBitsPerPixel,
                            uint32_t uFlags, RGBQUAD *pPalette, HPALETTE hPalette, int nColors,
                            COLORRESCALLBACK pfnCallback, void *pUserData) try {
    if (!pBitmapSrc || !(pBitmapSrc->uFlags & BITMAP_ALLOCATED) || (pPalette && hPalette) ||
        !IsTargetDepth(nBitsPerPixel) || nColors < 0)
        return YX_ERR_PARAMETER;
    uint32_t uColors = static_cast<uint32_t>(nColors);
    if (nBitsPerPixel <= 8) {
        const uint32_t entries = 1u << nBitsPerPixel;
        // Zero or too many colours means the full palette: for 4 bits, both 0 and 20 become 16.
        if (uColors == 0 || uColors > entries)
            uColors = entries;
        // The palette choice is checked here as well as in Convert, so that a bad request is
        // refused before the output record is cleared.
        uint32_t choice = uFlags & 0x3FF & ~0x84u;
        if (hPalette && (choice & CRP_PALETTEHANDLEASUSER))
            choice = (choice & ~CRP_PALETTEHANDLEASUSER) | CRP_USERPALETTE;
        const Choice c = ChoiceOf(choice);
        if (c == Choice::Invalid || (c == Choice::Cube && nBitsPerPixel != 8) ||
            (c == Choice::User && !pPalette && !hPalette))
            return YX_ERR_PARAMETER;
    }

    auto job = std::unique_ptr<Job>(new (std::nothrow) Job);
    if (!job)
        return YX_ERR_NO_MEMORY;
    job->pSrc = pBitmapSrc;
    // Must be taken before Convert, which clears the caller's record when the conversion is in
    // place.
    job->work = *pBitmapSrc;
    job->bOutGiven = pBitmapDst != nullptr;
    job->bInPlace = pBitmapDst == pBitmapSrc;
    job->pOut = pBitmapDst ? pBitmapDst : &job->temp;

    const int status =
        Convert(*job, nBitsPerPixel, uFlags, pPalette, hPalette, uColors, pfnCallback, pUserData);
    // The session uses the work record, so it is stopped before that record is copied back or its
    // image freed. Resetting the flag keeps the destructor from stopping it again.
    if (job->bSession) {
        Y_StopDithering(&job->work);
        job->bSession = false;
    }
    if (status != YX_OK) {
        // The destination goes, the source is as it was.
        Y_FreeBitmap(job->pOut);
        // Comes after the output is freed: in place both are the same record, and the other order
        // would release the old image.
        if (job->bInPlace || !job->bOutGiven)
            *pBitmapSrc = job->work;
        return status;
    }
    if (!job->bOutGiven)
        Y_FreeBitmap(&job->temp); // its palette and region
    else if (job->bInPlace)
        Y_FreeBitmap(&job->work); // the old image
    return YX_OK;
} YX_CATCH(-1)
