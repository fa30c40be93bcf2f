// Decoding one frame into a bitmap: native, run-length and JPEG frames,
// colour models, and the display mapping (window table of deep gray images,
// palettes, inversion of MONOCHROME1).
#include "dicom_pixel.h"

#include "flt_io.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// Brings a stored frame, whether native, run-length or JPEG coded, into one buffer of unpadded
// samples, and does the later steps from that buffer. LoadImage shifts signed samples so that they
// order as unsigned ones, settles a low and a high display level, and writes bitmap rows, with a
// window table for 16-bit gray. DecodeNative keeps the samples as coded and puts them back into
// the data set as an uncompressed value. Both share ReadItem, JpegFrame, JpegRows and DecodeRLE,
// and JPEG streams reach the codec declared here through JpegRows.
extern "C" int fltLoadBuffer(const void *pInput, uint32_t uInputSize, void *pDest, int32_t nFormat, int32_t nDestWidth,
                             int32_t nDestHeight, int32_t nDestBits, const void *pRawDescription, uint32_t uMode);

using namespace dicpix;

namespace {

// lossless JPEG frames code a difference of 32768 without extra bits, as the
// standard and every DICOM peer do
constexpr uint32_t kT81Category16 = 0x40000000;

// Pairs with the calloc in Alloc: a Buffer must own only malloc-family memory, never memory from
// new or from Y_OsAllocInit.
struct Free {
    void operator()(void *p) const { std::free(p); }
};
using Buffer = std::unique_ptr<uint8_t, Free>;

// Zero-filled memory, or null for a size of 0 or above 2 GiB. The zeros matter: a truncated native
// frame or a short run-length segment leaves the rest of the frame at 0.
uint8_t *Alloc(uint64_t n) {
    if (n == 0 || n > (uint64_t{1} << 31)) return nullptr;
    return static_cast<uint8_t *>(std::calloc(static_cast<size_t>(n), 1));
}

// Bytes of a row padded to a multiple of four. Five pixels of 12 bits are 60 bits, (60 + 31) / 32
// = 2 words, so 8 bytes. The 64-bit product keeps wide rows from wrapping.
uint32_t Stride(uint32_t w, uint32_t bits) { return static_cast<uint32_t>((uint64_t(w) * bits + 31) / 32 * 4); }

uint8_t Clamp8(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// YCbCr of the full range (as the standard defines YBR_FULL) to RGB.
void YbrToRgb(int y, int cb, int cr, uint8_t *r, uint8_t *g, uint8_t *b) {
    // Chroma is centred on 128, so Cb = Cr = 128 gives r = g = b = y. For (76, 85, 255) the sums
    // are about 254.1, 0.1 and -0.2, which round and clamp to (254, 0, 0).
    const double Y = y, Cb = cb - 128.0, Cr = cr - 128.0;
    *r = Clamp8(static_cast<int>(std::lround(Y + 1.402 * Cr)));
    *g = Clamp8(static_cast<int>(std::lround(Y - 0.344136 * Cb - 0.714136 * Cr)));
    *b = Clamp8(static_cast<int>(std::lround(Y + 1.772 * Cb)));
}

// Works in place and keeps the layout: R, G and B stand where Y, Cb and Cr stood, in three planes
// of nPixels bytes each or as triplets. Handles one byte per sample only, hence the bps == 1 tests
// at the calls.
void ConvertYUVtoRGB(uint8_t *p, uint64_t nPixels, bool bPlanar) {
    for (uint64_t i = 0; i < nPixels; ++i) {
        uint8_t *y = bPlanar ? p + i : p + 3 * i;
        uint8_t *cb = bPlanar ? y + nPixels : y + 1;
        uint8_t *cr = bPlanar ? y + 2 * nPixels : y + 2;
        uint8_t r, g, b;
        YbrToRgb(*y, *cb, *cr, &r, &g, &b);
        *y = r, *cb = g, *cr = b;
    }
}

// Packed 12-bit samples (two in three bytes) to 16-bit words.
void Unpack12(const uint8_t *src, uint16_t *dst, uint64_t n) {
    // The first sample takes its low byte from src[0] and its top four bits from the low half of
    // src[1]; the second takes the rest. Bytes BC 3A 12 give 0xABC and 0x123.
    for (uint64_t i = 0; i + 1 < n; i += 2, src += 3) {
        dst[i] = static_cast<uint16_t>(src[0] | (src[1] & 0x0F) << 8);
        dst[i + 1] = static_cast<uint16_t>(src[1] >> 4 | src[2] << 4);
    }
    // An odd count leaves one sample in two bytes; src already stands on them after the loop.
    if (n & 1) dst[n - 1] = static_cast<uint16_t>(src[0] | (src[1] & 0x0F) << 8);
}

// Sample precision and component count from a JPEG stream's frame header;
// answers where the first component id stands (ids three bytes apart).
uint8_t *JpegFrame(uint8_t *p, uint32_t n, int *pPrecision, int *pComponents, bool *pLossless) {
    // Starts behind the two-byte start marker and walks from segment to segment. The bound i + 9 <
    // n covers the furthest byte read below, the component count at p[i + 9].
    for (uint32_t i = 2; i + 9 < n;) {
        // Before the frame header the segments follow each other without gaps, so any other byte
        // means the walk has lost its place.
        if (p[i] != 0xFF) return nullptr;
        const uint8_t m = p[i + 1];
        // A marker may be preceded by any number of FF fill bytes; step over one and look again.
        if (m == 0xFF) {
            ++i;
            continue;
        }
        // Restart, start and end markers carry no length field, so the two bytes behind them must
        // not be read as one.
        if (m >= 0xD0 && m <= 0xD9) {
            i += 2;
            continue;
        }
        const uint32_t len = uint32_t(p[i + 2]) << 8 | p[i + 3];
        // C0 to CF are the frame headers except C4 (Huffman tables), C8 (reserved) and CC
        // (arithmetic conditioning). The lossless processes are C3, C7, CB and CF, which are those
        // with both low bits set.
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
            *pPrecision = p[i + 4];
            *pComponents = p[i + 9];
            *pLossless = (m & 3) == 3;
            // The three outputs are already written when the component list turns out to run past
            // the end and null comes back, so callers must test the pointer before they rely on
            // them.
            return i + 10 + 3 * uint32_t(p[i + 9]) <= n ? p + i + 10 : nullptr;
        }
        // The length counts its own two bytes but not the marker, hence the extra 2.
        i += 2 + len;
    }
    return nullptr;
}

// Gives the three components of a stream new ids, in the frame header and
// in every scan header alike (the scans name their components by id).
void RenameComponents(uint8_t *p, uint32_t n, uint8_t *frameIds, const uint8_t to[3]) {
    // Copied first, because frameIds points into the stream and is overwritten before the scans
    // are mapped.
    const uint8_t from[3] = {frameIds[0], frameIds[3], frameIds[6]};
    if (from[0] == from[1] || from[0] == from[2] || from[1] == from[2]) return; // ids that name nothing
    // An id that is not in the frame header stays as it is.
    auto map = [&](uint8_t id) {
        for (int c = 0; c < 3; ++c)
            if (id == from[c]) return to[c];
        return id;
    };
    for (int c = 0; c < 3; ++c) frameIds[3 * c] = to[c];
    // Goes through the whole stream, not just to the first scan: a progressive or non-interleaved
    // stream has several scan headers, and one left with the old ids would name components that no
    // longer exist.
    for (uint32_t i = 2; i + 4 <= n;) {
        if (p[i] != 0xFF) {
            ++i; // entropy-coded bytes of a scan
            continue;
        }
        const uint8_t m = p[i + 1];
        // None of these has a length field. FF 00 is a data byte FF with its stuffed zero, and
        // restart markers lie inside the coded data. Of a pair FF FF only one byte is skipped,
        // since the second may begin the marker.
        if (m == 0xFF || m == 0x00 || (m >= 0xD0 && m <= 0xD7) || m == 0xD8 || m == 0x01) {
            i += m == 0xFF ? 1 : 2;
            continue;
        }
        if (m == 0xD9) return;
        const uint32_t len = uint32_t(p[i + 2]) << 8 | p[i + 3];
        // A scan header holds the number of its components and then pairs of id and table
        // selector, so the ids stand two bytes apart from i + 5. The inner bound stops a count
        // that reaches past the end.
        if (m == 0xDA && i + 5 <= n) {
            const uint32_t ns = p[i + 4];
            for (uint32_t k = 0; k < ns && i + 5 + 2 * k < n; ++k) p[i + 5 + 2 * k] = map(p[i + 5 + 2 * k]);
        }
        // After a scan header this lands on the first coded byte, which the test for FF above then
        // walks through.
        i += 2 + len;
    }
}

// Decodes a JPEG stream into unpadded rows of 8-bit, 16-bit (12-bit frames
// widened) or 24-bit (B, G, R) samples; answers the codec's status.
int JpegRows(const uint8_t *jpeg, uint32_t n, uint32_t cols, uint32_t rows, uint32_t bits, Buffer &frame) {
    // The codec writes rows padded to four bytes, so the buffer is sized by Stride, not by the
    // unpadded width.
    frame.reset(Alloc(uint64_t(Stride(cols, bits)) * rows + 16));
    if (!frame) return YX_ERR_NO_MEMORY;
    const int r = fltLoadBuffer(jpeg, n, frame.get(), 0, static_cast<int32_t>(cols), static_cast<int32_t>(rows),
                                static_cast<int32_t>(bits), nullptr, kT81Category16);
    if (r != YX_OK) return r;
    // Each packed row starts at its own padded offset, so the rows are unpacked one by one. With 5
    // columns a row takes 8 bytes packed and 10 bytes as words.
    if (bits == 12) {
        // 12-bit frames come out packed
        Buffer wide(Alloc(uint64_t(rows) * cols * 2 + 16));
        if (!wide) return YX_ERR_NO_MEMORY;
        for (uint32_t y = 0; y < rows; ++y)
            Unpack12(frame.get() + uint64_t(y) * Stride(cols, 12),
                     reinterpret_cast<uint16_t *>(wide.get()) + uint64_t(y) * cols, cols);
        frame = std::move(wide);
        return YX_OK;
    }
    // Padding is squeezed out in place. With 5 columns of 24 bits, from is 16 and to is 15, so row
    // 1 moves from 16 to 15 and row 2 from 32 to 30.
    const uint32_t from = Stride(cols, bits), to = cols * bits / 8;
    // Ascending order is needed: row y lands at or below its old place and ends before row y + 1
    // begins, so no unread row is overwritten. Source and target can overlap, hence memmove. Row 0
    // already stands right.
    for (uint32_t y = 1; y < rows && from != to; ++y)
        std::memmove(frame.get() + uint64_t(y) * to, frame.get() + uint64_t(y) * from, to);
    return YX_OK;
}

// Reads the whole value of the frame's item (or element).
uint16_t ReadItem(YDicomDS &ds, DICOMELEMENT *item, Buffer &out, uint32_t *pn) {
    // A length of ELEMENT_LENGTH_MAX is no byte count, so it is refused along with an empty item
    // before anything is allocated. *pn is set only on success.
    const uint32_t n = item->nLength;
    if (n == 0 || n == ELEMENT_LENGTH_MAX) return DICOM_ERROR_READ;
    out.reset(Alloc(n));
    if (!out) return DICOM_ERROR_MEMORY;
    if (!ds.GetBinaryValue(item, out.get(), 0, n)) return DICOM_ERROR_READ;
    *pn = n;
    return DICOM_SUCCESS;
}

// Run-length frame: segment k holds byte k % bps (most significant first) of
// sample k / bps of every pixel.
uint16_t DecodeRLE(YDicomDS &ds, const IMAGEINFO &ii, uint8_t *frame, uint64_t frameSize) {
    // The target must be zeroed by the caller. Missing segments and segments that end early are
    // not errors here; their bytes just stay 0.
    Buffer in;
    uint32_t n = 0;
    uint16_t status = ReadItem(ds, ii.pFrame, in, &n);
    if (status != DICOM_SUCCESS) return status;
    // The header is 64 bytes: a count and 15 offsets, all little-endian 32-bit words. This is also
    // why count may not exceed 15 and why no segment may start below 64.
    if (n < 64) return DICOM_ERROR_READ;
    const uint8_t *p = in.get();
    const uint32_t count = yx::flt::Le32(p);
    const uint32_t bps = ii.nBitsAllocated <= 8 ? 1 : 2;
    const uint32_t samples = ii.nSamplesPerPixel;
    if (count == 0 || count > 15) return DICOM_ERROR_READ;
    const uint64_t pixels = uint64_t(ii.nRows) * ii.nColumns;
    // Segments beyond those the pixel format needs are ignored, though the first of them still
    // marks the end of the last one used.
    const uint32_t segments = std::min(count, bps * samples);
    for (uint32_t k = 0; k < segments; ++k) {
        const uint32_t at = yx::flt::Le32(p + 4 + 4 * k);
        // A segment ends where the next one starts, and the last at the end of the item. Both ends
        // are checked against n, so p[i] stays within the item while i < next.
        const uint32_t next = k + 1 < count ? yx::flt::Le32(p + 8 + 4 * k) : n;
        if (at < 64 || at > n || next > n || next < at) return DICOM_ERROR_READ;
        // Segments run from the high byte down while the frame is little-endian, so the byte index
        // is turned round. With 16-bit RGB, k = 3 is sample 1, byte 0: interleaved it starts at
        // offset 2 and advances by 6, planar it starts at 2 * pixels and advances by 2.
        const uint32_t sample = k / bps, byte = bps - 1 - k % bps;
        uint64_t dst, step;
        if (ii.nPlanarConfiguration == 1 && samples > 1) {
            dst = sample * pixels * bps + byte;
            step = bps;
        } else {
            dst = uint64_t(sample) * bps + byte;
            step = uint64_t(bps) * samples;
        }
        uint64_t done = 0;
        uint32_t i = at;
        // Bounded by input and by pixels, so a run that overshoots is cut at the end of this
        // sample instead of running into the next plane.
        while (i < next && done < pixels) {
            const uint8_t c = p[i++];
            // Below 128 a control byte announces c + 1 literal bytes, above it 257 - c copies of
            // the next byte, and 128 does nothing. So 02 is followed by three literals, and FE 07
            // gives three sevens.
            if (c < 128) {
                for (uint32_t r = 0; r <= c && i < next && done < pixels; ++r, ++done, dst += step)
                    if (dst < frameSize) frame[dst] = p[i++];
                    else ++i;
            } else if (c > 128) {
                if (i >= next) break;
                const uint8_t v = p[i++];
                for (uint32_t r = 0; r < 257u - c && done < pixels; ++r, ++done, dst += step)
                    if (dst < frameSize) frame[dst] = v;
            }
        }
    }
    return DICOM_SUCCESS;
}

// Needs a bitmap that has already been created, because size, order and resolution are read from
// it. SizeDisk is the coded length of the frame's element, SizeMem the size of the decoded rows.
void FillInfo(struct_file_information *fi, const struct_YORL_Bitmap *b, const IMAGEINFO &ii, uint32_t nIndex) {
    static const char *const kText[] = {"None", "Run Length", "JPEG Lossless", "JPEG Lossy"};
    std::memset(fi, 0, sizeof *fi);
    fi->Format = ii.bGray ? FILE_DICOM_GRAY : FILE_DICOM_COLOR;
    fi->Width = b->nWidth;
    fi->Height = b->nHeight;
    fi->BitsPerPixel = b->nBitsPerPixel;
    fi->SizeDisk = static_cast<int32_t>(ii.pFrame ? ii.pFrame->nLength : 0);
    fi->SizeMem = b->nBytesPerLine * b->nHeight;
    // strncpy copies one byte less than the field holds, and the memset above supplies the
    // terminating zero.
    std::strncpy(fi->Compression, ii.nCompression < 4 ? kText[ii.nCompression] : "Unknown", sizeof fi->Compression - 1);
    fi->ViewPerspective = 0;
    fi->Order = b->nOrder;
    fi->PageNumber = static_cast<int32_t>(nIndex);
    fi->TotalPages = static_cast<int32_t>(ii.nFrames);
    fi->XResolution = b->nXResolution;
    fi->YResolution = b->nYResolution;
}

// The window table of a 16-bit gray bitmap. With Window Center and Width the
// linear function of the standard over rescaled values; without them a ramp
// over the display range. MONOCHROME1 words are inverted, so is the table.
void WindowTable(YDicomDS &ds, DICOMELEMENT *e, const IMAGEINFO &ii, struct_YORL_Bitmap *b, uint32_t low,
                 uint32_t high, bool bInvert) {
    const uint32_t bs = ii.nBitsStored, entries = 1u << bs, mask = entries - 1;
    // The lowest stored bit of a word: with 12 bits stored, a high bit of 11 gives 0 and a high
    // bit of 15 gives 4.
    const uint32_t lowBit = ii.nHighBit - bs + 1;
    const bool isSigned = ii.nPixelRepresentation == 1;
    double center = 0, width = 0, intercept = 0, slope = 1;
    // Centre and width count only as a pair; a missing one or a width of zero or less falls back
    // to the ramp from low to high.
    const bool window = ds.FindGetValue(e, kWindowCenter, &center, 0, 1, VALUE_KIND_DOUBLE) == 1 &&
                        ds.FindGetValue(e, kWindowWidth, &width, 0, 1, VALUE_KIND_DOUBLE) == 1 && width > 0;
    // Also all or nothing: the first call may have filled intercept before slope turned out to be
    // missing, so both are set back.
    if (ds.FindGetValue(e, kRescaleIntercept, &intercept, 0, 1, VALUE_KIND_DOUBLE) != 1 ||
        ds.FindGetValue(e, kRescaleSlope, &slope, 0, 1, VALUE_KIND_DOUBLE) != 1) {
        intercept = 0;
        slope = 1;
    }
    // The slope is a divisor when the window ends are computed below.
    if (slope == 0 || !std::isfinite(slope)) slope = 1;
    if (!std::isfinite(intercept)) intercept = 0;
    // A frame of one single value has no range for a ramp. The bitmap then stays without a table,
    // and this return also keeps high - low from being zero below.
    if (!window && high <= low) return;
    // The bitmap takes this table over, and its pLUT is released with Y_OsFree, so it has to come
    // from the matching allocator and not from Alloc.
    auto *lut = static_cast<RGBQUAD *>(Y_OsAllocInit(entries * sizeof(RGBQUAD), 1));
    // Not fatal: the caller is told nothing and the image is still delivered, only without a
    // table.
    if (!lut) return;
    uint32_t a = low, bnd = high;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint32_t p = bInvert ? mask - i : i; // the stored value behind table entry i
        double y;
        if (window) {
            // Signed samples are indexed with half the range added, which is taken off again here:
            // with 12 bits, index 2048 is the value 0 and index 0 is -2048.
            const double raw = isSigned ? double(p) - double(entries / 2) : double(p);
            const double x = raw * slope + intercept;
            // A width of 1 would divide by zero below, so it becomes a plain threshold. For center
            // 40 and width 400 the linear case gives 0 at x = -160, about 128 at 40 and 255 at
            // 239.
            if (width <= 1) y = x < center - 0.5 ? 0 : 255;
            else y = ((x - (center - 0.5)) / (width - 1) + 0.5) * 255.0;
        } else {
            // The outer tests clamp before p - low is formed, which would wrap for a smaller p.
            // With low 100 and high 300, p = 200 gives 127.5, rounded to 128.
            y = p <= low ? 0 : p >= high ? 255 : double(p - low) * 255.0 / double(high - low);
        }
        // the ends of the ramp need no rounding
        uint8_t g = y <= 0 ? 0 : y >= 255 ? 255 : Clamp8(static_cast<int>(std::lround(y)));
        // Index and level are both turned round, so without a window the table still rises: with
        // 12 bits and a full range, entry 0 stands for stored 4095, whose level 255 becomes 0.
        if (bInvert) g = static_cast<uint8_t>(255 - g);
        lut[i].rgbBlue = lut[i].rgbGreen = lut[i].rgbRed = g;
    }
    if (window) {
        // the table ends: where the window starts and stops, in table indices
        const double lo = (center - 0.5 - (width - 1) / 2 - intercept) / slope + (isSigned ? entries / 2 : 0);
        // The window function solved for the table index. Center 40, width 400, slope 1 and
        // intercept -1024 give lo = 864 and hi = 1263 for unsigned samples.
        const double hi = (center - 0.5 + (width - 1) / 2 - intercept) / slope + (isSigned ? entries / 2 : 0);
        // Clamped while still a double, since converting a negative or too large double to
        // uint32_t is undefined.
        auto clampIdx = [&](double v) { return static_cast<uint32_t>(v < 0 ? 0 : v > mask ? mask : v); };
        // A negative slope swaps the two ends, so they are ordered here.
        a = clampIdx(std::min(lo, hi));
        bnd = clampIdx(std::max(lo, hi));
        // Mirrored like the table entries, which also swaps the ends: with 12 bits, 864 to 1263
        // becomes 2832 to 3231.
        if (bInvert) {
            const uint32_t na = mask - bnd, nb = mask - a;
            a = na;
            bnd = nb;
        }
    } else if (bInvert) {
        a = mask - high;
        bnd = mask - low;
    }
    if (b->pLUT) Y_OsFree(b->pLUT);
    b->pLUT = lut;
    b->nLUTLength = static_cast<int32_t>(entries);
    b->uFlags |= BITMAP_USELUT;
    b->nLowBit = b->nDataLowBit = static_cast<int32_t>(lowBit);
    b->nHighBit = b->nDataHighBit = static_cast<int32_t>(ii.nHighBit);
    b->nMinVal = static_cast<int32_t>(a);
    b->nMaxVal = static_cast<int32_t>(bnd);
}

} // namespace

uint16_t DicomPixel::LoadImage(YDicomDS &ds, DICOMELEMENT *e, struct_YORL_Bitmap *pBitmap, uint32_t nIndex,
                               FILEREADCALLBACK pfn, void *pUser) {
    IMAGEINFO ii;
    uint16_t status = GetInfoImage(ds, e, &ii, nIndex, 1);
    // Runs FreeInfoImage on every way out, including the return for a failed GetInfoImage. The
    // palette tables in ii are read until the last row, so the release has to wait for the end of
    // the function.
    struct Release {
        IMAGEINFO *p;
        ~Release() { FreeInfoImage(p); }
    } release{&ii};
    if (status != DICOM_SUCCESS) return status;
    if (!Decodable(ii.nCompression)) return DICOM_ERROR_COMPRESSION;
    // depths the mapping can take: anything else would size tables of 2^32
    // entries or shift by negative counts
    const uint32_t ba = ii.nBitsAllocated, bs = ii.nBitsStored, hb = ii.nHighBit;
    // hb + 1 >= bs keeps lowBit = hb - bs + 1 at zero or above: 12 stored bits with a high bit of
    // 10 would give -1. bs is at least 1, so the value mask is never empty.
    if ((ba != 8 && ba != 12 && ba != 16) || bs == 0 || bs > ba || bs > 16 || hb >= ba || hb + 1 < bs)
        return DICOM_ERROR_BITSPERPIXEL;
    const uint32_t photometric = ii.nPhotometric;
    uint32_t samples = ii.nSamplesPerPixel;
    // The number of samples the row code reads per pixel. A frame may have more, which are stepped
    // over, but with fewer the reads would run into the next pixel or past the frame.
    const uint32_t need = photometric == DICOM_IMAGE_PHOTOMETRIC_ARGB || photometric == DICOM_IMAGE_PHOTOMETRIC_CMYK ? 4
                          : ii.bGray || photometric == DICOM_IMAGE_PHOTOMETRIC_PALETTE_COLOR                       ? 1
                                                                                                                   : 3;
    if (samples < need) return DICOM_ERROR_IMAGE;
    if (photometric == DICOM_IMAGE_PHOTOMETRIC_PALETTE_COLOR && (!ii.pRed || !ii.pGreen || !ii.pBlue))
        return DICOM_ERROR_IMAGE;
    const uint32_t cols = ii.nColumns, rows = ii.nRows;
    uint32_t bpp = ii.nBitsPerPixel;
    bool gray = ii.bGray != 0;
    bool jpegColour = false; // rows came from the codec in bitmap order
    const bool isJpeg = ii.nCompression == DICOM_IMAGE_COMPRESSION_JPEG_LOSSLESS ||
                        ii.nCompression == DICOM_IMAGE_COMPRESSION_JPEG_LOSSY;
    // Comes before any buffer size is computed, and assumes the larger of the bitmap depth and 16
    // bits for each sample, so it covers the intermediate buffers as well.
    if (yx::flt::CheckImageSize(cols, rows, static_cast<int>(std::max<uint64_t>(bpp, 16ull * samples))) != YX_OK)
        return DICOM_ERROR_RANGE;

    // the frame, decoded into one buffer of unpadded rows
    uint32_t bps = ba <= 8 ? 1 : 2;
    const uint64_t pixels = uint64_t(rows) * cols;
    Buffer frame;
    Buffer jpeg;
    uint32_t jpegLength = 0;
    if (isJpeg) {
        status = ReadItem(ds, ii.pFrame, jpeg, &jpegLength);
        if (status != DICOM_SUCCESS) return status;
        int precision = 0, components = 0;
        bool lossless = false;
        uint8_t *ids = JpegFrame(jpeg.get(), jpegLength, &precision, &components, &lossless);
        const bool ybr = photometric == DICOM_IMAGE_PHOTOMETRIC_YBR_FULL ||
                         photometric == DICOM_IMAGE_PHOTOMETRIC_YBR_FULL_422;
        bool ybrLossless = false; // lossless frames come out as coded: converted here
        if (ids && components == 3 && (photometric == DICOM_IMAGE_PHOTOMETRIC_RGB || ybr)) {
            // the data set says whether the components are RGB or YCbCr,
            // whatever JFIF or Adobe markers say; the codec reads it from their ids
            const bool named = ids[0] == 'R' && ids[3] == 'G' && ids[6] == 'B';
            static const uint8_t kRgb[3] = {'R', 'G', 'B'}, kYcc[3] = {1, 2, 3};
            // Only a lossy frame gets this: the ids R, G, B keep the codec from converting
            // components that are RGB already. A lossless one comes out as coded, so its ids need
            // no change.
            if (!ybr && !named && !lossless) RenameComponents(jpeg.get(), jpegLength, ids, kRgb);
            // The reverse case: the components are YCbCr but carry the ids R, G, B, so they are
            // numbered 1, 2, 3.
            if (ybr && named) RenameComponents(jpeg.get(), jpegLength, ids, kYcc);
            ybrLossless = ybr && lossless;
        }
        if (ids && components == 1 && gray)
            bps = precision <= 8 ? 1 : 2; // the stream, not the attributes, says how deep
        // Runs at most twice: the retry needs bits == 8, and after gray is cleared bits is 24.
        for (;;) {
            // A 12-bit stream is asked for as 12 bits and widened by JpegRows; other gray depths
            // above 8 come as 16-bit words.
            const uint32_t bits = gray ? (bps == 1 ? 8 : precision == 12 ? 12 : 16) : 24;
            const int r = JpegRows(jpeg.get(), jpegLength, cols, rows, bits, frame);
            if (r == YX_ERR_BPP && bits == 8) {
                // a colour JPEG in a data set that says gray
                gray = false;
                samples = 3;
                bpp = 24;
                continue;
            }
            if (r != YX_OK) return r == YX_ERR_NO_MEMORY ? DICOM_ERROR_MEMORY : DICOM_ERROR_READ;
            break;
        }
        jpegColour = !gray;
        // the stream, not Samples per Pixel, says how many samples a pixel has
        samples = gray ? 1 : 3;
        if (jpegColour && ybrLossless) {
            // Y, Cb, Cr stand where the codec puts R, G, B (bitmap order B, G, R)
            uint8_t *q = frame.get();
            for (uint64_t i = 0; i < pixels; ++i, q += 3) {
                uint8_t r, g, b;
                YbrToRgb(q[2], q[1], q[0], &r, &g, &b);
                q[0] = b, q[1] = g, q[2] = r;
            }
        }
        if (jpegColour) {
            // 24-bit rows whatever the attributes say (a palette or four samples)
            bps = 1;
            bpp = 24;
        }
    } else {
        const uint64_t size = ii.nFrameSize;
        // The larger of two sizes: the declared frame has to fit when it is read, and the mapping
        // below reads pixels * samples * bps whatever was declared.
        frame.reset(Alloc(std::max(size, pixels * samples * bps) + 16));
        if (!frame) return DICOM_ERROR_MEMORY;
        if (ii.nCompression == DICOM_IMAGE_COMPRESSION_NONE) {
            const uint64_t left = ii.pFrame->nLength - ii.nFrameOffset;
            // A value that ends inside the frame is read as far as it goes; the remaining pixels
            // keep the zeros from Alloc.
            const uint32_t n = static_cast<uint32_t>(std::min(size, left));
            if (!ds.GetBinaryValue(ii.pFrame, frame.get(), static_cast<uint32_t>(ii.nFrameOffset), n))
                return DICOM_ERROR_WRITE;
            // Native 12-bit samples are packed without a break at the row ends, so the whole frame
            // is unpacked in one go, unlike the padded rows in JpegRows.
            if (ba == 12) {
                Buffer wide(Alloc(pixels * samples * 2 + 16));
                if (!wide) return DICOM_ERROR_MEMORY;
                Unpack12(frame.get(), reinterpret_cast<uint16_t *>(wide.get()), pixels * samples);
                frame = std::move(wide);
            } else if (photometric == DICOM_IMAGE_PHOTOMETRIC_YBR_FULL_422 && samples == 3 && bps == 1) {
                // two luma samples share one chroma pair
                Buffer rgb(Alloc(pixels * 3 + 16));
                if (!rgb) return DICOM_ERROR_MEMORY;
                // Two pixels take four bytes, and an odd last column still takes a whole group: 5
                // columns make 3 groups, so 12 bytes.
                const uint64_t inRow = (uint64_t(cols) + 1) / 2 * 4;
                for (uint32_t y = 0; y < rows; ++y) {
                    const uint8_t *s = frame.get() + y * inRow;
                    uint8_t *d = rgb.get() + uint64_t(y) * cols * 3;
                    for (uint32_t x = 0; x < cols; ++x) {
                        // A group is Y0, Y1, Cb, Cr. For x = 3 the group starts at s + 4, the luma
                        // is g[1] and the chroma g[2] and g[3], shared with x = 2.
                        const uint8_t *g = s + (x / 2) * 4;
                        YbrToRgb(g[x & 1], g[2], g[3], d + 3 * x, d + 3 * x + 1, d + 3 * x + 2);
                    }
                }
                frame = std::move(rgb);
            } else if (photometric == DICOM_IMAGE_PHOTOMETRIC_YBR_FULL && samples == 3 && bps == 1) {
                ConvertYUVtoRGB(frame.get(), pixels, ii.nPlanarConfiguration == 1);
            }
        } else {
            // Run-length segments hold a value for each pixel, so here YBR_FULL_422 has no shared
            // chroma and is converted just like YBR_FULL.
            status = DecodeRLE(ds, ii, frame.get(), pixels * samples * bps);
            if (status != DICOM_SUCCESS) return status;
            if ((photometric == DICOM_IMAGE_PHOTOMETRIC_YBR_FULL || photometric == DICOM_IMAGE_PHOTOMETRIC_YBR_FULL_422) &&
                samples == 3 && bps == 1)
                ConvertYUVtoRGB(frame.get(), pixels, ii.nPlanarConfiguration == 1);
        }
    }

    // the bitmap
    std::memset(pBitmap, 0, sizeof *pBitmap);
    RGBQUAD pal[256];
    std::memset(pal, 0, sizeof pal);
    // Only this case keeps indices in the bitmap. Palette images of another depth are written as
    // 24-bit colours, and JPEG colour rows no longer hold indices.
    const bool palette8 = photometric == DICOM_IMAGE_PHOTOMETRIC_PALETTE_COLOR && bpp == 8 && !jpegColour;
    if (gray && bpp == 8)
        for (int i = 0; i < 256; ++i) pal[i].rgbRed = pal[i].rgbGreen = pal[i].rgbBlue = static_cast<uint8_t>(i);
    // palette scaling over every entry of the three tables
    uint32_t lutMin = 0xFFFF, lutMax = 0;
    // Each pointer is read as a pair, the number of entries at [0] and the first mapped value at
    // [1], so IMAGEINFO must keep those two fields side by side in that order.
    const uint32_t *lutEntries[3] = {&ii.nRedEntries, &ii.nGreenEntries, &ii.nBlueEntries};
    const uint16_t *tables[3] = {ii.pRed, ii.pGreen, ii.pBlue};
    if (photometric == DICOM_IMAGE_PHOTOMETRIC_PALETTE_COLOR && !jpegColour) {
        for (int c = 0; c < 3; ++c)
            for (uint32_t i = 0; i < lutEntries[c][0]; ++i) {
                lutMin = std::min<uint32_t>(lutMin, tables[c][i]);
                lutMax = std::max<uint32_t>(lutMax, tables[c][i]);
            }
    }
    // Values below the first mapped one take entry 0 and values past the table its last entry:
    // with first 16 and 256 entries, 10 gives entry 0 and 300 gives 255. All three colours share
    // one scale, which keeps their balance; with levels 0 to 65280, 32768 becomes 128.
    auto lutColour = [&](int c, uint32_t value) -> uint8_t {
        const uint32_t first = lutEntries[c][1], n = lutEntries[c][0];
        const uint32_t at = value < first ? 0 : std::min(value - first, n - 1);
        const uint32_t v = tables[c][at];
        // a table of one value throughout: its own level
        if (lutMax <= lutMin) return static_cast<uint8_t>(v > 255 ? v >> 8 : v);
        return static_cast<uint8_t>((v - lutMin) * 255 / (lutMax - lutMin));
    };
    // Palette entry i belongs to stored value nPaletteFirst + i, so the row code has to subtract
    // the same first value from its indices.
    if (palette8)
        for (uint32_t i = 0; i < 256 && i < ii.nPaletteEntries; ++i) {
            pal[i].rgbRed = lutColour(0, ii.nPaletteFirst + i);
            pal[i].rgbGreen = lutColour(1, ii.nPaletteFirst + i);
            pal[i].rgbBlue = lutColour(2, ii.nPaletteFirst + i);
        }
    const int order = bpp == 16 ? ORDER_GRAY : bpp == 24 ? ORDER_BGR : ORDER_RGB;
    if (Y_CreateBitmap(pBitmap, ALLOC_MAPPED, static_cast<int>(cols), static_cast<int>(rows), static_cast<int>(bpp), order,
                       bpp == 8 ? pal : nullptr, 0, nullptr, 0) != YX_OK)
        return DICOM_ERROR_IMAGE;
    if (ii.nResolutionX && ii.nResolutionY) {
        pBitmap->nXResolution = static_cast<int32_t>(ii.nResolutionX);
        pBitmap->nYResolution = static_cast<int32_t>(ii.nResolutionY);
    }

    // mapping parameters
    const bool isSigned = ii.nPixelRepresentation == 1;
    const uint32_t m = bps == 1 ? 255 : 65535;
    // The sign bit. Adding it makes signed samples rise from 0 without a break, so ranges and
    // tables can work on unsigned numbers.
    const uint32_t offset = isSigned ? 1u << hb : 0;
    const uint32_t lowBit = hb - bs + 1, mask = (1u << bs) - 1;
    const bool planar = ii.nPlanarConfiguration == 1 && samples > 1 && !jpegColour;
    // Distance in bytes between the same sample of neighbouring pixels; within a plane that is
    // just one sample.
    const uint64_t step = planar ? bps : uint64_t(bps) * samples;
    const uint64_t plane = pixels * bps;
    const uint8_t *src = frame.get();
    auto sample = [&](uint64_t pixel, uint32_t s) -> uint32_t {
        const uint8_t *q = src + (planar ? s * plane + pixel * step : pixel * step + s * bps);
        return bps == 1 ? q[0] : static_cast<uint32_t>(q[0] | q[1] << 8);
    };
    // Cuts the stored bits out of a word in offset form; the carry of the addition and any bits
    // above the high bit fall to the mask. With 12 signed bits in the low end, 0xFFFF (-1) gives
    // 2047 and 0 gives 2048.
    auto stored = [&](uint32_t v) -> uint32_t { return (((v & m) + offset) >> lowBit) & mask; };
    const bool invert = photometric == DICOM_IMAGE_PHOTOMETRIC_MONOCHROME1;
    const uint32_t range = gray ? 1 : need == 4 ? 4 : 3;
    // the display range: stored when the data set has it, else measured
    char maker[64] = {};
    ds.FindGetValue(e, kManufacturer, maker, 0, sizeof maker, VALUE_KIND_CHAR);
    const bool ignoreStored = std::strcmp(maker, "Toshiba") == 0;
    uint32_t low = 0, high = mask;
    bool haveLow = ii.bSmallest && !ignoreStored, haveHigh = ii.bLargest && !ignoreStored;
    if (haveLow) low = std::min(ii.nSmallest + offset, mask);
    if (haveHigh) high = std::min(ii.nLargest + offset, mask);
    // JPEG colour rows are copied and 8-bit palette images are looked up, so neither uses a range
    // and the scan is saved.
    if (!jpegColour && (!haveLow || !haveHigh) && !palette8) {
        uint32_t lo = mask, hi = 0;
        if (bps == 1) {
            // bytes: which values occur, in one pass without branches
            uint8_t seen[256] = {};
            // Wanted bytes without gaps between them are scanned flat: one plane, several planes
            // in a row, or triplets whose samples are all in use. Otherwise, as with four samples
            // of which three are shown, the unused ones must not widen the range.
            if (step == 1 || range == step) {
                const uint64_t n = pixels * (step == 1 ? 1 : range) * (planar ? range : 1);
                for (uint64_t i = 0; i < n; ++i) seen[src[i]] = 1;
            } else {
                for (uint64_t px = 0; px < pixels; ++px)
                    for (uint32_t s = 0; s < range; ++s) seen[src[px * step + s]] = 1;
            }
            // Now stored is applied to the byte values that occur, at most 256 times, rather than
            // to each pixel.
            for (uint32_t v = 0; v < 256; ++v)
                if (seen[v]) {
                    lo = std::min(lo, stored(v));
                    hi = std::max(hi, stored(v));
                }
        } else if (range == 1 && !planar) {
            // words of one sample, a row at a time: a loop without exits vectorizes
            for (uint64_t px0 = 0; px0 < pixels && (lo > 0 || hi < mask); px0 += cols) {
                const uint64_t end = std::min<uint64_t>(pixels, px0 + cols);
                uint32_t l = lo, h = hi;
                for (uint64_t px = px0; px < end; ++px) {
                    const uint8_t *q = src + px * step;
                    const uint32_t v = stored(static_cast<uint32_t>(q[0] | q[1] << 8));
                    l = std::min(l, v);
                    h = std::max(h, v);
                }
                lo = l;
                hi = h;
            }
        } else {
            for (uint64_t px = 0; px < pixels && (lo > 0 || hi < mask); ++px)
                for (uint32_t s = 0; s < range; ++s) {
                    const uint32_t v = stored(sample(px, s));
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
        }
        // A limit taken from the data set stays; only the missing one is replaced by the measured
        // value.
        if (!haveLow) low = lo;
        if (!haveHigh) high = hi;
    }
    // Needs the final low and high, and comes before the row loop so that the callback sees the
    // table from its first row on.
    if (gray && bpp == 16) WindowTable(ds, e, ii, pBitmap, low, high, invert);

    // rows
    const uint32_t outBytes = static_cast<uint32_t>(pBitmap->nBytesPerLine);
    // Zero-filled, so the padding at the end of each row holds defined bytes when it is stored.
    Buffer row(Alloc(outBytes + 16));
    if (!row) {
        Y_FreeBitmap(pBitmap);
        return DICOM_ERROR_MEMORY;
    }
    struct_file_information fi;
    if (pfn) FillInfo(&fi, pBitmap, ii, nIndex);
    // The two tests also secure the division: a v strictly between low and high means high > low.
    // It truncates, so v = 200 between 100 and 300 gives 127, where the window table rounds to
    // 128.
    auto scale8 = [&](uint32_t v) -> uint8_t {
        if (v <= low) return 0;
        if (v >= high) return 255;
        return static_cast<uint8_t>((uint64_t(v) * 255 - uint64_t(low) * 255) / (high - low));
    };
    // True when the whole mapping from byte to level is the identity, so that rows can be copied
    // or merely reordered.
    const bool fast8 = bps == 1 && lowBit == 0 && low == 0 && high == 255 && offset == 0 && mask == 255;
    // bytes map through a table of their display levels
    uint8_t level8[256];
    if (bps == 1)
        for (uint32_t v = 0; v < 256; ++v) level8[v] = scale8(stored(v));
    // Covers only the stored bits: 12 bits with a high bit of 15 give 0xFFF0, so inversion leaves
    // the bits below them alone.
    const uint32_t invertWord = invert ? mask << lowBit : 0;
    uint8_t *out = row.get();
    for (uint32_t y = 0; y < rows; ++y) {
        const uint64_t base = uint64_t(y) * cols;
        // Full depth is kept, and the display range is left to the window table. Flipping the sign
        // bit equals adding it within the stored bits: for 12 signed bits 0xFFFF becomes 0xF7FF,
        // whose low 12 bits are the 2047 that stored gives.
        if (gray && bpp == 16) {
            auto *w = reinterpret_cast<uint16_t *>(out);
            for (uint32_t x = 0; x < cols; ++x)
                w[x] = static_cast<uint16_t>(((sample(base + x, 0) & m) ^ offset ^ invertWord));
        } else if (gray) {
            if (fast8 && step == 1) {
                const uint8_t *s = src + base;
                if (invert)
                    for (uint32_t x = 0; x < cols; ++x) out[x] = static_cast<uint8_t>(s[x] ^ 255);
                else
                    std::memcpy(out, s, cols);
            } else if (bps == 1) {
                const uint8_t flip = invert ? 255 : 0;
                for (uint32_t x = 0; x < cols; ++x) out[x] = static_cast<uint8_t>(level8[src[(base + x) * step]] ^ flip);
            } else {
                // Two-byte samples shown with 8 bits: the value range is too wide for level8, so
                // each pixel is scaled on its own.
                for (uint32_t x = 0; x < cols; ++x) {
                    uint8_t v = scale8(stored(sample(base + x, 0)));
                    out[x] = invert ? static_cast<uint8_t>(v ^ 255) : v;
                }
            }
        } else if (jpegColour) {
            std::memcpy(out, src + base * 3, uint64_t(cols) * 3);
        } else if (palette8) {
            const uint32_t first = ii.nPaletteFirst, last = first + ii.nPaletteEntries - 1;
            for (uint32_t x = 0; x < cols; ++x) {
                const uint32_t v = stored(sample(base + x, 0));
                // Clamped before the subtraction, so values outside the palette show its first or
                // last colour instead of wrapping to a wrong index.
                out[x] = static_cast<uint8_t>(std::clamp(v, first, last) - first);
            }
        } else if (photometric == DICOM_IMAGE_PHOTOMETRIC_PALETTE_COLOR) {
            for (uint32_t x = 0; x < cols; ++x) {
                const uint32_t v = stored(sample(base + x, 0));
                out[3 * x] = lutColour(2, v);
                out[3 * x + 1] = lutColour(1, v);
                out[3 * x + 2] = lutColour(0, v);
            }
        } else if (photometric == DICOM_IMAGE_PHOTOMETRIC_CMYK) {
            for (uint32_t x = 0; x < cols; ++x) {
                // Black is added to each ink and the sum is capped at 255 before it is turned into
                // light: cyan 100 with black 50 gives red 105. The bitmap order is B, G, R, so
                // cyan goes to the third byte.
                const int k = scale8(stored(sample(base + x, 3)));
                out[3 * x + 2] = static_cast<uint8_t>(255 - std::min(255, scale8(stored(sample(base + x, 0))) + k));
                out[3 * x + 1] = static_cast<uint8_t>(255 - std::min(255, scale8(stored(sample(base + x, 1))) + k));
                out[3 * x] = static_cast<uint8_t>(255 - std::min(255, scale8(stored(sample(base + x, 2))) + k));
            }
        } else {
            // RGB and YBR converted to RGB; ARGB gives its colour samples
            const uint32_t first = photometric == DICOM_IMAGE_PHOTOMETRIC_ARGB ? 1 : 0;
            // Only the outer two bytes change places, from R, G, B to B, G, R; step also carries s
            // over any extra samples.
            if (fast8 && !planar && first == 0) {
                const uint8_t *s = src + base * step;
                for (uint32_t x = 0; x < cols; ++x, s += step) {
                    out[3 * x] = s[2];
                    out[3 * x + 1] = s[1];
                    out[3 * x + 2] = s[0];
                }
            } else if (bps == 1) {
                for (uint32_t x = 0; x < cols; ++x) {
                    out[3 * x + 2] = level8[sample(base + x, first)];
                    out[3 * x + 1] = level8[sample(base + x, first + 1)];
                    out[3 * x] = level8[sample(base + x, first + 2)];
                }
            } else {
                for (uint32_t x = 0; x < cols; ++x) {
                    out[3 * x + 2] = scale8(stored(sample(base + x, first)));
                    out[3 * x + 1] = scale8(stored(sample(base + x, first + 1)));
                    out[3 * x] = scale8(stored(sample(base + x, first + 2)));
                }
            }
        }
        // The callback gets the finished row before it is stored. Bit 4 marks the first row and
        // bit 8 the last, so an image of one row gets 15 and a middle row 3. Any answer but YX_OK
        // ends the load and becomes the return value.
        if (pfn) {
            const int r = pfn(&fi, pBitmap, out, 3 | (y == 0 ? 4 : 0) | (y + 1 == rows ? 8 : 0),
                              static_cast<int>(y), 1, pUser);
            if (r != YX_OK) return static_cast<uint16_t>(r);
        }
        const int put = Y_PutBitmapRow(pBitmap, out, static_cast<int>(y), outBytes);
        if (put < static_cast<int>(outBytes)) return static_cast<uint16_t>(put);
    }
    return DICOM_SUCCESS;
}

// ---- decoding to native samples -------------------------------------------------------

namespace {

// One frame as native little-endian samples of the element's depth, the
// values as coded (no colour transform): false where that is not lossless.
uint16_t NativeFrame(YDicomDS &ds, const IMAGEINFO &ii, std::vector<uint8_t> &out) {
    const uint32_t ba = ii.nBitsAllocated, samples = ii.nSamplesPerPixel;
    if ((ba != 8 && ba != 16) || (samples != 1 && samples != 3)) return DICOM_ERROR_BITSPERPIXEL;
    const uint32_t bps = ba / 8, cols = ii.nColumns, rows = ii.nRows;
    if (yx::flt::CheckImageSize(cols, rows, static_cast<int>(16 * samples)) != YX_OK) return DICOM_ERROR_RANGE;
    const uint64_t pixels = uint64_t(rows) * cols, size = pixels * samples * bps;
    // The frame is appended, so calls for successive frames build one continuous value. resize
    // fills the new part with zeros, as DecodeRLE needs.
    const size_t at = out.size();
    out.resize(at + size);
    if (ii.nCompression == DICOM_IMAGE_COMPRESSION_RLE) return DecodeRLE(ds, ii, out.data() + at, size);
    if (ii.nCompression != DICOM_IMAGE_COMPRESSION_JPEG_LOSSLESS) return DICOM_ERROR_COMPRESSION;
    Buffer jpeg, frame;
    uint32_t n = 0;
    uint16_t status = ReadItem(ds, ii.pFrame, jpeg, &n);
    if (status != DICOM_SUCCESS) return status;
    int precision = 0, components = 0;
    bool lossless = false;
    // The stream itself has to use a lossless process; the compression named by the data set is
    // not enough.
    if (!JpegFrame(jpeg.get(), n, &precision, &components, &lossless) || !lossless) return DICOM_ERROR_COMPRESSION;
    // The codec's 24-bit rows have one byte per component, so deeper colour is refused, and so are
    // samples too deep for 8 allocated bits.
    if (components != static_cast<int>(samples) || precision < 2 || precision > 16 || (samples == 3 && precision > 8) ||
        (ba == 8 && precision > 8))
        return DICOM_ERROR_BITSPERPIXEL;
    const uint32_t bits = samples == 3 ? 24 : precision <= 8 ? 8 : precision == 12 ? 12 : 16;
    const int r = JpegRows(jpeg.get(), n, cols, rows, bits, frame);
    if (r != YX_OK) return r == YX_ERR_NO_MEMORY ? DICOM_ERROR_MEMORY : DICOM_ERROR_READ;
    uint8_t *d = out.data() + at;
    const uint8_t *s = frame.get();
    if (samples == 3) {
        // the codec gives the components in bitmap order (last first)
        for (uint64_t i = 0; i < pixels; ++i, s += 3, d += 3) d[0] = s[2], d[1] = s[1], d[2] = s[0];
    } else if (bps == 1) {
        std::memcpy(d, s, pixels);
    } else if (bits == 8) {
        // A stream of up to 8 bits in a 16-bit element: each byte is widened with a zero high
        // byte.
        for (uint64_t i = 0; i < pixels; ++i) d[2 * i] = s[i], d[2 * i + 1] = 0;
    } else {
        const auto *w = reinterpret_cast<const uint16_t *>(s);
        // Written byte by byte, low byte first, so the result is little-endian whatever the host's
        // own order is.
        for (uint64_t i = 0; i < pixels; ++i) d[2 * i] = static_cast<uint8_t>(w[i]), d[2 * i + 1] = static_cast<uint8_t>(w[i] >> 8);
    }
    return DICOM_SUCCESS;
}

} // namespace

uint16_t DicomPixel::DecodeNative(YDicomDS &ds) {
    uint16_t comp = DICOM_IMAGE_COMPRESSION_NONE;
    ds.GetTS(nullptr, &comp);
    // A data set that is already uncompressed counts as success and is left untouched.
    if (comp == DICOM_IMAGE_COMPRESSION_NONE) return DICOM_SUCCESS;
    if (comp != DICOM_IMAGE_COMPRESSION_RLE && comp != DICOM_IMAGE_COMPRESSION_JPEG_LOSSLESS)
        return DICOM_ERROR_COMPRESSION;
    // every frame first, so that a failure leaves the data set as it was
    std::vector<std::pair<DICOMELEMENT *, std::vector<uint8_t>>> done;
    for (DICOMELEMENT *e = FirstPixel(ds); e; e = NextPixel(ds, e)) {
        if (!IsNode(e)) continue;
        IMAGEINFO ii;
        uint16_t status = GetInfoImage(ds, e, &ii, 0, 0);
        if (status != DICOM_SUCCESS) return status;
        std::vector<uint8_t> bytes;
        // Kept apart because the calls for later frames overwrite ii.
        const uint32_t frames = ii.nFrames;
        for (uint32_t i = 0; i < frames; ++i) {
            // Frame 0 was looked up above to learn the number of frames, so only the later ones
            // need another call.
            if (i && (status = GetInfoImage(ds, e, &ii, i, 0)) != DICOM_SUCCESS) return status;
            if (!ii.pFrame) return DICOM_ERROR_READ;
            if ((status = NativeFrame(ds, ii, bytes)) != DICOM_SUCCESS) return status;
            // Checked after every frame, so a long series stops early, well before the size could
            // outgrow a 32-bit length.
            if (bytes.size() > 0x7FFFFFF0u) return DICOM_ERROR_RANGE;
        }
        // DICOM values have an even length: three frames of 25 bytes make 75, stored as 76.
        if (bytes.size() & 1) bytes.push_back(0);
        done.emplace_back(e, std::move(bytes));
    }
    for (auto &d : done) {
        // The children are the items that held the coded frames. They go first, as the element
        // becomes a plain value.
        DICOMELEMENT *e = d.first;
        while (e->Link.pFirstChild) ds.DeleteElement(reinterpret_cast<DICOMELEMENT *>(e->Link.pFirstChild));
        e->nLength = 0;
        // Stays at 8 when the data set has no such attribute, which gives OB; deeper samples are
        // stored as words, OW.
        uint32_t bits = 8;
        ds.FindGetValue(e, kBitsAllocated, &bits, 0, 1, VALUE_KIND_LONG);
        e->nVR = bits <= 8 ? VR_OB : VR_OW;
        if (!ds.SetBinaryValue(e, d.second.data(), static_cast<uint32_t>(d.second.size()))) return DICOM_ERROR_MEMORY;
        // Run-length frames keep their planar attribute, because DecodeRLE lays the samples out by
        // it.
        uint32_t samples = 1, planar = 0;
        ds.FindGetValue(e, kSamples, &samples, 0, 1, VALUE_KIND_LONG);
        // lossless JPEG frames come out pixel by pixel
        if (samples > 1 && comp == DICOM_IMAGE_COMPRESSION_JPEG_LOSSLESS) ds.FindSetValue(e, kPlanar, &planar, 1, VALUE_KIND_LONG);
    }
    // Changed last, once every element holds native bytes; little-endian matches the order in
    // which NativeFrame and DecodeRLE write them.
    return ds.SetTS(DS_LITTLE_ENDIAN, DICOM_IMAGE_COMPRESSION_NONE) ? DICOM_SUCCESS : DICOM_ERROR_MEMORY;
}
