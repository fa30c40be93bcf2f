// Storing a bitmap as a frame: the working copy brought to the data set's
// image description (or the description written from the first bitmap),
// native, run-length and JPEG coding, room in the Pixel Data element, the
// frame count and the offset table.
#include "dicom_pixel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// SaveImage passes the output capacity in puSize and afterwards cuts its buffer to the value left
// there.
extern "C" int fltSaveBuffer(const void *pPixels, BITMAPINFOHEADER *pInfo, void *pOutput, uint32_t *puSize,
                             int32_t nQFactor, uint32_t uSaveFlags, int32_t nFormat, const void *pAltRows,
                             int32_t nAltRows);

using namespace dicpix;

namespace {

constexpr int kJpegFormat = 10;
// lossless frames code a difference of 32768 without extra bits, as DICOM peers read them
constexpr uint32_t kT81Category16 = 0x100000;

// Elements are looked up among the siblings of ctx, so the description of a nested Pixel Data
// element is found beside it. A null ctx, or one without a parent, falls back to the first element
// of the tree.
DICOMLINK *LevelFirst(YDicomDS &ds, DICOMELEMENT *ctx) {
    if (ctx && ctx->Link.pParent) return ctx->Link.pParent->pFirstChild;
    return DicomPixel::TreeFirst(ds);
}

void DeleteAt(YDicomDS &ds, DICOMELEMENT *ctx, uint32_t tag) {
    for (DICOMLINK *l = LevelFirst(ds, ctx); l; l = l->pNext)
        if (reinterpret_cast<DICOMELEMENT *>(l)->nTag == tag) {
            // Return at once: the link just deleted must not be followed to its pNext. A tag that
            // is absent at this level leaves the data set as it was.
            ds.DeleteElement(reinterpret_cast<DICOMELEMENT *>(l));
            return;
        }
}

bool ExistsAt(YDicomDS &ds, DICOMELEMENT *ctx, uint32_t tag) {
    for (DICOMLINK *l = LevelFirst(ds, ctx); l; l = l->pNext)
        if (reinterpret_cast<DICOMELEMENT *>(l)->nTag == tag) return true;
    return false;
}

void SetLong(YDicomDS &ds, DICOMELEMENT *ctx, uint32_t tag, uint32_t v) {
    ds.FindSetValue(ctx, tag, &v, 1, VALUE_KIND_LONG);
}

void SetText(YDicomDS &ds, DICOMELEMENT *ctx, uint32_t tag, const char *t) {
    ds.FindSetValue(ctx, tag, t, static_cast<uint32_t>(std::strlen(t)), VALUE_KIND_CHAR);
}

// A value given as its text whatever the VR (a DS whose digits are chosen here).
void SetRawText(YDicomDS &ds, DICOMELEMENT *ctx, uint32_t tag, const std::string &t) {
    if (DICOMELEMENT *e = ds.FindSetValue(ctx, tag, nullptr, 0, VALUE_KIND_CHAR))
        ds.SetBinaryValue(e, t.data(), static_cast<uint32_t>(t.size()));
}

// 16-bit words of 12 significant bits packed two samples in three bytes,
// the rows of the codec's 12-bit bitmaps.
void Pack12(const uint8_t *words, uint8_t *out, uint32_t n) {
    // Samples 0xABC and 0x123 become the bytes BC 3A 12: the low byte of the first, then its high
    // nibble under the low nibble of the second, then the rest of the second. The input words are
    // little-endian, and bits above the twelfth are masked off.
    for (uint32_t i = 0; i < n; i += 2) {
        const uint32_t a = (words[2 * i] | words[2 * i + 1] << 8) & 0xFFF;
        const uint32_t b = i + 1 < n ? (words[2 * i + 2] | words[2 * i + 3] << 8) & 0xFFF : 0;
        *out++ = static_cast<uint8_t>(a);
        *out++ = static_cast<uint8_t>(a >> 8 | (b & 0x0F) << 4);
        if (i + 1 < n) *out++ = static_cast<uint8_t>(b >> 4); // a lone last sample takes a byte and a half
    }
}

// Owns a library bitmap for one scope. The zeroed structure has no BITMAP_ALLOCATED flag, so an
// early return before any Y_ call has filled it frees nothing.
struct Bitmap {
    struct_YORL_Bitmap b;
    Bitmap() { std::memset(&b, 0, sizeof b); }
    ~Bitmap() {
        if (b.uFlags & BITMAP_ALLOCATED) Y_FreeBitmap(&b);
    }
};

// Packed rows, top row first.
bool PackedRows(struct_YORL_Bitmap *b, std::vector<uint8_t> &out) {
    // Bytes of real pixels in a row, without the padding nBytesPerLine may carry: 5 pixels of 24
    // bits give 31 / 8 * 5 = 15.
    const size_t row = static_cast<size_t>(b->nBitsPerPixel + 7) / 8 * static_cast<size_t>(b->nWidth);
    const uint32_t line = static_cast<uint32_t>(b->nBytesPerLine);
    std::vector<uint8_t> buf(line + 16);
    try {
        out.resize(row * static_cast<size_t>(b->nHeight));
    } catch (...) {
        return false;
    }
    for (int y = 0; y < b->nHeight; ++y) {
        if (Y_GetBitmapRow(b, buf.data(), y, line) < static_cast<int>(line)) return false;
        // Rows are taken in index order, so the top row comes first only because SaveImage made
        // its working copy TOP_LEFT.
        std::memcpy(out.data() + row * static_cast<size_t>(y), buf.data(), row);
    }
    return true;
}

// One segment of run-length bytes (runs of 2 or more repeat, literals up to
// 128), padded to an even length.
void RleSegment(const uint8_t *p, size_t n, size_t step, std::vector<uint8_t> &out) {
    // step is the distance between two neighbouring bytes of the same segment in the interleaved
    // pixels, and n counts the bytes of the segment. The bytes 7 7 7 1 2 come out as FE 07 01 01
    // 02.
    size_t i = 0;
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < 128 && p[(i + run) * step] == p[i * step]) ++run;
        if (run >= 2) {
            // Runs of 2 to 128 give the headers 255 down to 129, so 128, which the run-length
            // scheme reserves, is never written.
            out.push_back(static_cast<uint8_t>(257 - run));
            out.push_back(p[i * step]);
            i += run;
            continue;
        }
        // A literal stops before a byte that equals its successor, so that pair can start the next
        // run. It holds at least one byte, since no run began at i.
        size_t lit = 1;
        while (i + lit < n && lit < 128 && !(i + lit + 1 < n && p[(i + lit) * step] == p[(i + lit + 1) * step])) ++lit;
        out.push_back(static_cast<uint8_t>(lit - 1));
        for (size_t k = 0; k < lit; ++k) out.push_back(p[(i + k) * step]);
        i += lit;
    }
    // This tests the whole output, not the segment. It works because the 64-byte header is even
    // and each earlier segment was padded, so the next one starts at an even offset too.
    if (out.size() & 1) out.push_back(0);
}

} // namespace

// Runs of each sample byte, most significant byte first, as the standard
// orders the segments.
bool DicomEncodeRLE(const uint8_t *pixels, size_t count, uint32_t samples, uint32_t bps, std::vector<uint8_t> &out) {
    // One segment per byte of a pixel: 2 for 16-bit gray, 3 for 8-bit RGB. The 64-byte header has
    // sixteen 32-bit words, the count and up to 15 offsets.
    const uint32_t segments = samples * bps;
    if (segments == 0 || segments > 15) return false;
    try {
        out.assign(64, 0);
        // Only a hint against regrowth. A pattern such as A B B repeated takes four bytes for
        // three, so the vector can still grow past it.
        out.reserve(64 + count * segments + count * segments / 64 + 16);
        out[0] = static_cast<uint8_t>(segments);
        for (uint32_t k = 0; k < segments; ++k) {
            const uint32_t at = static_cast<uint32_t>(out.size());
            // Offsets are little-endian and count from the start of the header, so the first is
            // 64. They have to be taken before the segment is appended.
            for (int b = 0; b < 4; ++b) out[4 + 4 * k + b] = static_cast<uint8_t>(at >> (8 * b));
            // For little-endian 16-bit gray, k = 0 picks byte 1, the high one, and k = 1 picks
            // byte 0. For 8-bit RGB, k is simply the sample number.
            const uint32_t s = k / bps, byte = bps - 1 - k % bps;
            RleSegment(pixels + s * bps + byte, count, segments, out);
        }
    } catch (...) {
        return false;
    }
    return true;
}

// Fills p from the bitmap and, only when bWrite is set, writes the same values beside ctx.
// SaveImage uses the dry form to check a description before storing it and to learn the bit
// position of its working copy. nPhotometric is an index into kText, so 1 is MONOCHROME2, 2
// PALETTE COLOR and 3 RGB.
void DicomPixel::SetInfoImage(YDicomDS &ds, DICOMELEMENT *ctx, IMAGEINFO *p, struct_YORL_Bitmap *b,
                              uint32_t nPhotometric, int bWrite) {
    std::memset(p, 0, sizeof *p);
    p->nColumns = static_cast<uint32_t>(b->nWidth);
    p->nRows = static_cast<uint32_t>(b->nHeight);
    p->nOrder = static_cast<uint32_t>(b->nOrder);
    p->nResolutionX = static_cast<uint32_t>(b->nXResolution);
    p->nResolutionY = static_cast<uint32_t>(b->nYResolution);
    p->nBitsPerPixel = static_cast<uint32_t>(b->nBitsPerPixel);
    const bool deep = b->nBitsPerPixel == 16;
    p->nBitsAllocated = deep ? 16 : 8;
    p->nSamplesPerPixel = deep ? 1 : static_cast<uint32_t>(b->nBitsPerPixel / 8);
    if (p->nSamplesPerPixel == 0) p->nSamplesPerPixel = 1;
    // Widened to 64 bits before multiplying, so large images do not wrap; SaveImage compares the
    // result with its 31-bit limit.
    p->nFrameSize = uint64_t(p->nColumns) * p->nRows * p->nSamplesPerPixel * (deep ? 2 : 1);
    p->nPhotometric = nPhotometric;
    p->bGray = nPhotometric <= 1 || ((nPhotometric == 6 || nPhotometric == 7) && p->nSamplesPerPixel != 3);
    if (deep) {
        // A negative or too large high bit becomes 15, a low bit below 1 becomes 0, and a crossed
        // pair falls back to all 16 bits. High 11 and low 0 give 12 stored bits.
        int hb = b->nHighBit < 0 ? 15 : std::min(b->nHighBit, 15);
        int lb = b->nLowBit < 1 ? 0 : b->nLowBit;
        if (lb > hb) lb = 0, hb = 15;
        p->nBitsStored = static_cast<uint32_t>(hb - lb + 1);
        p->nHighBit = static_cast<uint32_t>(hb);
    } else {
        p->nBitsStored = 8;
        p->nHighBit = 7;
    }
    const bool palette = !p->bGray && b->nBitsPerPixel == 8;
    std::vector<uint16_t> tables[3];
    if (!palette) {
        if (deep) {
            // A negative minimum is raised to 0. Without a positive maximum the full range of the
            // stored bits is used, 4095 for 12 bits.
            p->nSmallest = static_cast<uint32_t>(std::max(b->nMinVal, 0));
            p->nLargest = b->nMaxVal > 0 ? static_cast<uint32_t>(b->nMaxVal) : (1u << p->nBitsStored) - 1;
        } else {
            p->nSmallest = 0;
            p->nLargest = 255;
        }
        p->bSmallest = p->bLargest = 1;
    } else {
        RGBQUAD pal[256];
        std::memset(pal, 0, sizeof pal);
        Y_GetBitmapColors(b, 0, 256, pal);
        p->nRedEntries = p->nGreenEntries = p->nBlueEntries = p->nPaletteEntries = 256;
        p->nRedBits = p->nGreenBits = p->nBlueBits = 16;
        for (int c = 0; c < 3; ++c) tables[c].resize(256);
        for (int i = 0; i < 256; ++i) {
            // Multiplying by 257 repeats the byte in both halves of the word, so 255 becomes 65535
            // and 128 becomes 0x8080, filling the 16-bit table range exactly.
            tables[0][i] = static_cast<uint16_t>(pal[i].rgbRed * 257);
            tables[1][i] = static_cast<uint16_t>(pal[i].rgbGreen * 257);
            tables[2][i] = static_cast<uint16_t>(pal[i].rgbBlue * 257);
        }
    }
    // Up to here the data set has not been touched, which is what lets a caller ask for the
    // description alone.
    if (!bWrite) return;
    static const char *const kText[] = {"MONOCHROME1", "MONOCHROME2", "PALETTE COLOR", "RGB",
                                        "ARGB",        "CMYK",        "YBR_FULL_422",  "YBR_FULL"};
    SetLong(ds, ctx, kBitsStored, p->nBitsStored);
    SetLong(ds, ctx, kBitsAllocated, p->nBitsAllocated);
    SetLong(ds, ctx, kHighBit, p->nHighBit);
    SetLong(ds, ctx, kPixelRepresentation, 0);
    SetLong(ds, ctx, kRows, p->nRows);
    SetLong(ds, ctx, kColumns, p->nColumns);
    SetLong(ds, ctx, kSamples, p->nSamplesPerPixel);
    if (p->nSamplesPerPixel > 1) SetLong(ds, ctx, kPlanar, 0);
    else DeleteAt(ds, ctx, kPlanar);
    SetText(ds, ctx, kPhotometric, kText[nPhotometric < 8 ? nPhotometric : 1]);
    if (!palette) {
        SetLong(ds, ctx, kSmallestImage, p->nSmallest);
        SetLong(ds, ctx, kLargestImage, p->nLargest);
        // The window spans the stored range: 0 to 255 gives centre 127.5 and width 255. An image
        // of a single value would give width 0, so it is raised to 1.
        double center = (double(p->nLargest) + p->nSmallest) / 2, width = double(p->nLargest) - p->nSmallest;
        if (width < 1) width = 1;
        ds.FindSetValue(ctx, kWindowCenter, &center, 1, VALUE_KIND_DOUBLE);
        ds.FindSetValue(ctx, kWindowWidth, &width, 1, VALUE_KIND_DOUBLE);
        // Rescale values and palette tables left from an earlier description would otherwise be
        // applied to the new pixels.
        for (uint32_t t : {kRescaleIntercept, kRescaleSlope, kRedDescriptor, kRedDescriptor + 1, kRedDescriptor + 2,
                           kRedData, kRedData + 1, kRedData + 2, kPaletteUID})
            DeleteAt(ds, ctx, t);
    } else {
        // The descriptor of each table: 256 entries, the first for pixel value 0, 16 bits per
        // entry.
        const uint32_t d[3] = {256, 0, 16};
        for (int c = 0; c < 3; ++c) {
            ds.FindSetValue(ctx, kRedDescriptor + c, d, 3, VALUE_KIND_LONG);
            ds.FindSetValue(ctx, kRedData + c, tables[c].data(), 256, VALUE_KIND_SHORT);
        }
        DeleteAt(ds, ctx, kSmallestImage);
        DeleteAt(ds, ctx, kLargestImage);
    }
}

// Adds pBitmap as a new frame before frame nIndex, or at the end when nIndex is past the last one.
// An existing description and transfer syntax win over the arguments, and the copy is converted to
// suit them. A callback result other than YX_OK ends the call and is returned as the status.
uint16_t DicomPixel::SaveImage(YDicomDS &ds, DICOMELEMENT *e, struct_YORL_Bitmap *pBitmap, uint32_t nIndex,
                               uint32_t nCompression, uint32_t nPhotometric, int nBits, int nQuality,
                               FILESAVECALLBACK pfn, void *pUser) {
    // 1. the working copy, top row first
    Bitmap work;
    struct_YORL_Bitmap *w = &work.b;
    const int copied = pBitmap->nViewPerspective != TOP_LEFT ? Y_ChangeBitmapViewPerspective(w, pBitmap, TOP_LEFT)
                                                             : Y_CopyBitmap(w, pBitmap);
    if (copied != YX_OK) return DICOM_ERROR_CONVERSION;

    // 2. the transfer syntax
    const bool images = ds.GetCountImage(nullptr) > 0;
    uint16_t tsComp = 0;
    const int hasTS = ds.GetTS(nullptr, &tsComp);
    if (images && hasTS) {
        // The frames of a data set share one transfer syntax, so once there are images the
        // requested compression is ignored in favour of the current one.
        nCompression = tsComp;
        if (nCompression > DICOM_IMAGE_COMPRESSION_JPEG_LOSSY) return DICOM_ERROR_COMPRESSION;
    } else {
        if (nCompression > DICOM_IMAGE_COMPRESSION_JPEG_LOSSY) return DICOM_ERROR_COMPRESSION;
        // DICOM defines its compressed syntaxes as explicit VR little-endian, so an empty data set
        // flagged otherwise gets native pixels whatever was asked.
        if (!images && (ds.GetFlags() & (DS_BIG_ENDIAN | DS_IMPLICIT_VR))) nCompression = DICOM_IMAGE_COMPRESSION_NONE;
        ds.SetTS(ds.GetFlags(), static_cast<uint16_t>(nCompression));
    }
    const bool jpeg = nCompression == DICOM_IMAGE_COMPRESSION_JPEG_LOSSLESS ||
                      nCompression == DICOM_IMAGE_COMPRESSION_JPEG_LOSSY;

    // 3. the first image writes the description
    if (!e || ds.GetCountImage(e) == 0) {
        if (nPhotometric < 1 || nPhotometric > 3) return DICOM_ERROR_PARAMETER;
        // nBits of 0 means the bitmap's own depth. For gray, anything above 8 is widened to 16, so
        // a request for 12 gives 16-bit samples.
        const int asked = nBits ? nBits : w->nBitsPerPixel;
        // deep gray stays deep under lossy JPEG too: the 12-bit process holds it
        int bits = nPhotometric == 1   ? (asked <= 8 ? 8 : 16)
                   : nPhotometric == 2 ? (jpeg ? 24 : 8)
                                       : 24;
        int r = YX_OK;
        if (nPhotometric == 1) {
            // Eight bits per pixel alone is not enough: the bitmap must also be gray in normal
            // order, or its pixel values would be palette indexes rather than brightness.
            const bool grayAlready = w->nBitsPerPixel == bits &&
                                     (bits == 16 ? w->nOrder == ORDER_GRAY
                                                 : Y_IsGrayScaleBitmap(w) == GRAY_ORDEREDNORMAL);
            if (!grayAlready) r = Y_GrayScaleBitmap(w, bits);
        } else if (w->nBitsPerPixel != bits) {
            r = Y_ColorResBitmap(w, w, bits, CRP_OPTIMIZEDPALETTE | CRP_BYTEORDERBGR, nullptr, nullptr,
                                 bits == 8 ? 256 : 0, nullptr, nullptr);
        }
        if (r != YX_OK) return DICOM_ERROR_CONVERSION;
        IMAGEINFO first;
        // lossy colour JPEG frames are YCbCr, as their decoders expect
        const uint32_t text = nPhotometric == 3 && nCompression == DICOM_IMAGE_COMPRESSION_JPEG_LOSSY
                                  ? uint32_t(DICOM_IMAGE_PHOTOMETRIC_YBR_FULL_422)
                                  : nPhotometric;
        // The dry call comes first so that a bit depth lossy JPEG cannot hold is refused before
        // any description element is written. High bit 11 with 12 stored passes; high bit 15 with
        // 12 stored does not, as its samples do not start at bit 0.
        SetInfoImage(ds, e, &first, w, text, 0);
        if (nCompression == DICOM_IMAGE_COMPRESSION_JPEG_LOSSY && first.nBitsAllocated == 16 &&
            (first.nBitsStored > 12 || first.nHighBit + 1 != first.nBitsStored))
            return DICOM_ERROR_BITSPERPIXEL;
        SetInfoImage(ds, e, &first, w, text, 1);
    }

    // a photometric value outside the list is refused before the element
    // changes: no room is made for a frame that cannot be written
    if (nPhotometric < 1 || nPhotometric > 3) return DICOM_ERROR_PHOTOMETRIC;

    // 4. the element
    if (!e) {
        const uint16_t vr = nCompression ? VR_OB : ds.GetDefaultVR(nullptr, kPixelData, 0);
        e = ds.InsertElement(nullptr, 0, kPixelData, vr, nCompression ? 1 : 0, ELEMENT_INDEX_MAX);
        if (!e) return DICOM_ERROR_MEMORY;
        nIndex = 0;
    }

    // 5. room for the frame
    IMAGEINFO cur;
    GetInfoImage(ds, e, &cur, 0, 0);
    DICOMELEMENT *target = e;
    uint64_t at = 0;
    if (nCompression) {
        // A plain value cannot hold items, so it is dropped and the element takes the undefined
        // length of encapsulated pixel data.
        if (!IsNode(e)) {
            ds.SetBinaryValue(e, nullptr, 0);
            e->nLength = ELEMENT_LENGTH_MAX;
        }
        e->nVR = VR_OB;
        // The first child is the offset table and frames follow it. Both branches below make sure
        // it exists before a frame is placed.
        DICOMLINK *first = e->Link.pFirstChild;
        if (first && !first->pNext && cur.nFrames == 1) {
            // a lone frame without a table: give it one
            if (!ds.InsertElement(e, 1, kItem, VR_OB, 0, 0)) return DICOM_ERROR_MEMORY;
        } else if (!first) {
            if (!ds.InsertElement(e, 1, kItem, VR_OB, 0, ELEMENT_INDEX_MAX)) return DICOM_ERROR_MEMORY;
        }
        const uint32_t frames = ds.GetCountImage(e);
        nIndex = std::min(nIndex, frames);
        // Position 0 belongs to the table, hence the + 1. With two frames, nIndex 1 asks for
        // position 2, pushing the second frame back, and nIndex 2 appends.
        target = ds.InsertElement(e, 1, kItem, VR_OB, 0, nIndex + 1 > frames ? ELEMENT_INDEX_MAX : nIndex + 1);
        if (!target) return DICOM_ERROR_MEMORY;
    } else {
        if (IsNode(e)) {
            while (e->Link.pFirstChild) ds.DeleteElement(reinterpret_cast<DICOMELEMENT *>(e->Link.pFirstChild));
            e->nLength = 0;
            ds.SetBinaryValue(e, nullptr, 0);
        }
        const uint32_t frames = cur.nFrames;
        nIndex = std::min(nIndex, frames);
        if (!cur.nFrameSize || cur.nFrameSize > 0x7FFFFFFF) return DICOM_ERROR_RANGE;
        // Native frames lie end to end, so with 524288-byte frames index 3 starts at 1572864. The
        // 64-bit product lets the limit be checked before the value is narrowed.
        at = uint64_t(nIndex) * cur.nFrameSize;
        if (at + cur.nFrameSize > 0x7FFFFFFF) return DICOM_ERROR_MEMORY;
        // This opens a gap one frame long at that offset; the coded bytes are written into it near
        // the end, at the same offset.
        if (!ds.InsertBinaryValue(e, nullptr, static_cast<uint32_t>(at), static_cast<uint32_t>(cur.nFrameSize)))
            return DICOM_ERROR_MEMORY;
    }

    // 6. the description the frame must meet
    IMAGEINFO ii;
    uint16_t status = GetInfoImage(ds, e, &ii, nIndex, 1);
    // Declared before the status is tested, so whatever GetInfoImage put in ii is released on
    // every return below.
    struct Release {
        IMAGEINFO *p;
        ~Release() { FreeInfoImage(p); }
    } release{&ii};
    if (status != DICOM_SUCCESS) return status;
    const bool palette = ii.nPhotometric == DICOM_IMAGE_PHOTOMETRIC_PALETTE_COLOR;
    // The coder writes interleaved, unsigned samples, and an 8-bit index can reach no more than
    // 256 palette entries.
    if (ii.nPlanarConfiguration == 1 || ii.nPixelRepresentation == 1 || (palette && ii.nPaletteEntries > 256))
        return DICOM_ERROR_CONVERSION;
    if ((palette && jpeg) || nPhotometric < 1 || nPhotometric > 3) return DICOM_ERROR_PHOTOMETRIC;
    // only layouts this coder writes: 8 or 16-bit gray, 8-bit palette, 8-bit RGB
    const bool layoutOk = (ii.bGray && ii.nSamplesPerPixel == 1 && (ii.nBitsAllocated == 8 || ii.nBitsAllocated == 16)) ||
                          (palette && ii.nBitsAllocated == 8 && ii.nSamplesPerPixel == 1) ||
                          (!ii.bGray && !palette && ii.nBitsAllocated == 8 && ii.nSamplesPerPixel == 3);
    if (!layoutOk) return DICOM_ERROR_CONVERSION;
    // lossy JPEG of deep gray: the extended process's 12 bits, never fewer silently
    const bool twelve = nCompression == DICOM_IMAGE_COMPRESSION_JPEG_LOSSY && ii.nBitsAllocated == 16;
    if (twelve && (ii.nBitsStored > 12 || ii.nHighBit + 1 != ii.nBitsStored)) return DICOM_ERROR_BITSPERPIXEL;

    // 7. the copy brought to that description
    if (w->nWidth != static_cast<int>(ii.nColumns) || w->nHeight != static_cast<int>(ii.nRows)) {
        if (Y_SizeBitmap(w, static_cast<int>(ii.nColumns), static_cast<int>(ii.nRows), RESIZE_RESAMPLE) != YX_OK)
            return DICOM_ERROR_CONVERSION;
    }
    const int bits = static_cast<int>(ii.nBitsPerPixel);
    int r = YX_OK;
    // From here the stored description decides, not nPhotometric: a colour bitmap added to a gray
    // data set is turned gray.
    if (ii.bGray) {
        const bool grayAlready = w->nBitsPerPixel == bits && (bits == 16 ? w->nOrder == ORDER_GRAY
                                                                         : Y_IsGrayScaleBitmap(w) == GRAY_ORDEREDNORMAL);
        if (!grayAlready) r = Y_GrayScaleBitmap(w, bits);
    } else if (w->nBitsPerPixel != bits) {
        if (palette && ii.pRed && ii.pGreen && ii.pBlue) {
            RGBQUAD pal[256];
            std::memset(pal, 0, sizeof pal);
            // The tables are scaled by the range they actually use, taken over all three together
            // so the colour balance is kept. With lo 0 and hi 65535, entry 32896 becomes 128.
            // Tables of one constant value give black.
            uint32_t lo = 0xFFFF, hi = 0;
            const uint16_t *t[3] = {ii.pRed, ii.pGreen, ii.pBlue};
            const uint32_t n[3] = {ii.nRedEntries, ii.nGreenEntries, ii.nBlueEntries};
            const uint32_t f[3] = {ii.nRedFirst, ii.nGreenFirst, ii.nBlueFirst};
            for (int c = 0; c < 3; ++c)
                for (uint32_t i = 0; i < n[c]; ++i) lo = std::min<uint32_t>(lo, t[c][i]), hi = std::max<uint32_t>(hi, t[c][i]);
            auto colour = [&](int c, uint32_t v) -> uint8_t {
                // Values before the first mapped one take the first entry and values past the end
                // take the last, as DICOM lookup tables do.
                const uint32_t k = v < f[c] ? 0 : std::min(v - f[c], n[c] - 1);
                return hi > lo ? static_cast<uint8_t>((t[c][k] - lo) * 255 / (hi - lo)) : 0;
            };
            for (uint32_t i = 0; i < 256 && i < ii.nPaletteEntries; ++i) {
                pal[i].rgbRed = colour(0, ii.nPaletteFirst + i);
                pal[i].rgbGreen = colour(1, ii.nPaletteFirst + i);
                pal[i].rgbBlue = colour(2, ii.nPaletteFirst + i);
            }
            // The data set's own colours are given as a fixed palette, so the new indexes refer to
            // the tables already stored.
            r = Y_ColorResBitmap(w, w, bits, CRP_USERPALETTE | CRP_BYTEORDERBGR, pal, nullptr, 256, nullptr, nullptr);
        } else {
            r = Y_ColorResBitmap(w, w, bits, CRP_OPTIMIZEDPALETTE | CRP_BYTEORDERBGR, nullptr, nullptr,
                                 bits == 8 ? 256 : 0, nullptr, nullptr);
        }
    }
    if (r != YX_OK) return DICOM_ERROR_CONVERSION;

    // 8. smallest and largest go together; the copy's own description
    if (!ExistsAt(ds, e, kSmallestImage) || !ExistsAt(ds, e, kLargestImage)) {
        DeleteAt(ds, e, kSmallestImage);
        DeleteAt(ds, e, kLargestImage);
    }
    IMAGEINFO mine;
    SetInfoImage(ds, e, &mine, w, nPhotometric, 0);

    // 9. rows: callback, bit position, byte order
    const uint32_t line = static_cast<uint32_t>(w->nBytesPerLine);
    std::vector<uint8_t> row(line + 16);
    // stored bits that do not fit below the high bit in the sample (a data
    // set's own description, or one whose elements could not all be stored)
    auto fits = [](const IMAGEINFO &i) {
        // 12 stored bits with high bit 11 in 16 allocated pass. With high bit 10 the low bit would
        // lie below 0, and the unsigned subtraction after this check would wrap.
        return i.nBitsStored >= 1 && i.nBitsStored <= i.nHighBit + 1 && i.nHighBit < i.nBitsAllocated;
    };
    if (!fits(ii) || !fits(mine)) return DICOM_ERROR_IMAGE;
    // If the copy has its 12 bits at 4 to 15 and the data set at 0 to 11, the lows are 4 and 0,
    // and sample 0xABC0 is stored as 0x0ABC.
    const uint32_t myLow = mine.nHighBit - mine.nBitsStored + 1, dsLow = ii.nHighBit - ii.nBitsStored + 1;
    // Native and run-length frames need red first, while JPEG rows go to the codec in the bitmap's
    // own order.
    const bool swapRgb = !ii.bGray && !palette && !jpeg && w->nOrder == ORDER_BGR && w->nBitsPerPixel == 24;
    for (int y = 0; y < w->nHeight; ++y) {
        if (Y_GetBitmapRow(w, row.data(), y, line) < static_cast<int>(line)) return DICOM_ERROR_IMAGE;
        // The callback sees the row before it is shifted or swapped, in the layout of the working
        // copy.
        if (pfn) {
            const int c = pfn(w, row.data(), static_cast<uint32_t>(y), 0, pUser);
            if (c != YX_OK) return static_cast<uint16_t>(c);
        }
        if (myLow != dsLow) {
            if (ii.nBitsAllocated == 8)
                for (int x = 0; x < w->nWidth; ++x) row[x] = static_cast<uint8_t>((row[x] >> myLow) << dsLow);
            else
                for (int x = 0; x < w->nWidth; ++x) {
                    uint16_t v;
                    std::memcpy(&v, &row[2 * x], 2);
                    v = static_cast<uint16_t>((v >> myLow) << dsLow);
                    std::memcpy(&row[2 * x], &v, 2);
                }
        }
        if (swapRgb)
            for (int x = 0; x < w->nWidth; ++x) std::swap(row[3 * x], row[3 * x + 2]);
        // The coding step reads its rows again from the working copy, so a changed row has to go
        // back there.
        if (myLow != dsLow || swapRgb) Y_PutBitmapRow(w, row.data(), y, line);
    }

    // 10. coding
    std::vector<uint8_t> coded;
    if (nCompression == DICOM_IMAGE_COMPRESSION_NONE || nCompression == DICOM_IMAGE_COMPRESSION_RLE) {
        std::vector<uint8_t> packed;
        if (!PackedRows(w, packed)) return DICOM_ERROR_MEMORY;
        if (nCompression == DICOM_IMAGE_COMPRESSION_NONE) {
            coded.swap(packed);
        } else {
            const uint32_t bps = w->nBitsPerPixel == 16 ? 2 : 1;
            const uint32_t samples = w->nBitsPerPixel == 24 ? 3 : 1;
            // The count is in pixels, not bytes: a 640 by 480 RGB frame has 921600 packed bytes
            // and passes 307200.
            if (!DicomEncodeRLE(packed.data(), packed.size() / (bps * samples), samples, bps, coded))
                return DICOM_ERROR_MEMORY;
        }
    } else {
        BITMAPINFOHEADER h;
        std::memset(&h, 0, sizeof h);
        h.biSize = 40;
        h.biWidth = w->nWidth;
        // A negative height marks the rows as top-down, the order in which they are copied below.
        h.biHeight = -w->nHeight;
        h.biPlanes = 1;
        h.biBitCount = static_cast<uint16_t>(twelve ? 12 : w->nBitsPerPixel);
        // Rows of 12-bit samples are rounded up to four bytes: 5 samples are 60 bits and take 8
        // bytes, just what Pack12 writes for them.
        const uint32_t stride = twelve ? (static_cast<uint32_t>(w->nWidth) * 12 + 31) / 32 * 4 : line;
        h.biSizeImage = stride * static_cast<uint32_t>(w->nHeight);
        // Dots per inch to pixels per metre, rounded to the nearest: 300 gives 3000127 / 254 =
        // 11811.
        h.biXPelsPerMeter = (w->nXResolution * 10000 + 127) / 254;
        h.biYPelsPerMeter = (w->nYResolution * 10000 + 127) / 254;
        std::vector<uint8_t> rows;
        try {
            rows.resize(size_t(line) * static_cast<size_t>(w->nHeight) + 16);
            // Twice the raw size plus 64 KiB leaves room for headers and for small or noisy images
            // whose coded form is larger than the pixels.
            coded.resize(size_t(h.biSizeImage) * 2 + 65536);
        } catch (...) {
            return DICOM_ERROR_MEMORY;
        }
        for (int y = 0; y < w->nHeight; ++y) {
            if (Y_GetBitmapRow(w, row.data(), y, line) < static_cast<int>(line)) return DICOM_ERROR_IMAGE;
            if (twelve) Pack12(row.data(), rows.data() + size_t(stride) * y, static_cast<uint32_t>(w->nWidth));
            else std::memcpy(rows.data() + size_t(line) * y, row.data(), line);
        }
        // Lossless passes 0, so a lossy quality of 0 or 1 is raised to 2 to stay clear of it.
        const int q = nCompression == DICOM_IMAGE_COMPRESSION_JPEG_LOSSY ? std::clamp(nQuality, 2, 255) : 0;
        uint32_t size = static_cast<uint32_t>(coded.size());
        if (fltSaveBuffer(rows.data(), &h, coded.data(), &size, q, kT81Category16, kJpegFormat, nullptr, 0) != YX_OK)
            return DICOM_ERROR_IMAGE;
        coded.resize(size);
    }
    if (coded.empty() || coded.size() > 0x7FFFFFFE) return DICOM_ERROR_IMAGE;
    // A native frame goes into its gap and is capped at the frame size, so it cannot run over the
    // next frame. A compressed one becomes the whole value of its new item.
    const int stored = target == e ? ds.SetBinaryValue(e, coded.data(), static_cast<uint32_t>(at),
                                                       static_cast<uint32_t>(std::min<uint64_t>(coded.size(), ii.nFrameSize)))
                                   : ds.SetBinaryValue(target, coded.data(), static_cast<uint32_t>(coded.size()));
    if (!stored) return DICOM_ERROR_WRITE;

    // lossy frames say so, with their ratio and method, and 12-bit ones the extended process
    if (nCompression == DICOM_IMAGE_COMPRESSION_JPEG_LOSSY) {
        // The transfer syntax belongs to the root of the data set, hence the null context, while
        // the lossy attributes go beside the pixel element.
        if (twelve) SetText(ds, nullptr, 0x00020010, "1.2.840.10008.1.2.4.51");
        SetText(ds, e, 0x00282110, "01");
        char ratio[32];
        // 12-bit samples count as the two bytes they take uncompressed: a 512 by 512 frame is
        // 524288 bytes, and 52429 coded bytes give "10.00".
        const double raw = double(w->nWidth) * w->nHeight * (twelve ? 2 : w->nBitsPerPixel / 8);
        std::snprintf(ratio, sizeof ratio, "%.2f", raw / double(coded.size()));
        SetRawText(ds, e, 0x00282112, ratio);
        SetText(ds, e, 0x00282114, "ISO_10918_1");
    }

    // 11. frame count, vectors, offset table
    const uint32_t frames = ds.GetCountImage(e);
    ds.FindSetValue(e, kNumberOfFrames, &frames, 1, VALUE_KIND_LONG);
    DeleteAt(ds, e, kSliceVector);
    DeleteAt(ds, e, kTimeSlotVector);
    // Runs last, once frames and description are both final, and its status becomes the result of
    // the save.
    return RefreshImage(ds, e);
}
