// fltSave: the rows of the engine's save procedures, converted to the
// target depth, through the encode driver into a file (or a TIFF page),
// with the file sink that scrambles the CMP range on its way out.
#include "cmp_internal.h"

#include "save_session.h"

#include <cstdlib>
#include <cstring>

namespace yx::cmp {
namespace {

// Both the size fltSave allocates for pIoBuffer and the room the sink reports to the encoder, so
// the two cannot drift apart.
constexpr int32_t kOutBlock = 32768;

// Takes the filled bytes, writes them and hands back the same buffer as empty room. A call with no
// bytes or no buffer just supplies the buffer. It finds its file through the thread record, so it
// must run on the thread that called fltSave.
int CmpFileSink(uint8_t **ppBuffer, int32_t nPosition, int32_t *pnCount, int32_t *pbEnd) {
    YorlCmpThreadData *t = CmpThread();
    if (!t || !t->pIoBuffer) return kErrNoMemory;
    *pbEnd = 0;
    // A non-negative position asks for a move first, as when a header field is rewritten; a
    // negative one continues where the last write ended.
    if (nPosition >= 0) {
        if (Y_RedirectedSeek(t->hFile, nPosition, 0) != nPosition) return kErrWrite;
        t->nStreamPosition = nPosition;
    }
    const int32_t n = *pnCount;
    if (n > 0 && *ppBuffer) {
        // Works in place on the buffer and needs the stream position of its first byte, so it runs
        // before nStreamPosition moves on.
        CmpUnscramble(*t, *ppBuffer, t->nStreamPosition, n); // the same mask both ways
        // A short write counts as a failure too.
        if (Y_RedirectedWrite(t->hFile, *ppBuffer, static_cast<uint32_t>(n)) != n) return kErrWrite;
        t->nStreamPosition += n;
    }
    *ppBuffer = t->pIoBuffer;
    *pnCount = kOutBlock;
    return kCmpOk;
}

} // namespace

// Weak: TIFF pages come with the TIFF container, which places the page in
// the file and hands back the open handle.
__attribute__((weak)) int CmpTiffOpenPage(YorlCmpThreadData &, FLTSAVEPARAMS *, CmpCodecParams &, YFILE *) {
    return kErrUnsupported;
}

// 0x2000 forces variant 0 whatever the processor offers; 0x10000 only lowers variant 2 to 1.
int CmpSaveVariant(uint32_t uSaveOptionFlags) {
    int v = CmpDetectCpu();
    if (uSaveOptionFlags & 0x2000) v = 0;
    if ((uSaveOptionFlags & 0x10000) && v == 2) v = 1;
    return v;
}

// Pixel description of a save's depth.
void CmpDescribePixels(CmpCodecParams &p, int nBits) {
    if (p.uFlags & kFlagLossless) return; // the sampling row set the colour kind
    std::memset(p.nPixelDesc, 0, sizeof(p.nPixelDesc));
    if (nBits == 24) {
        p.nPixelDesc[0] = p.nPixelDesc[1] = p.nPixelDesc[2] = 8;
    } else {
        p.nPixelDesc[0] = nBits;
    }
}

} // namespace yx::cmp

using namespace yx::cmp;

// Checks the request, fills the codec parameters, opens the target, then feeds the encoder the
// rows it asks for. Once the file is open, errors are carried in status to the common cleanup at
// the end.
extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *r) {
    if (!r || !r->pBitmap) return YX_ERR_PARAMETER;
    if (!r->pszFile) return -8;
    const int bits = r->nBitsPerPixel;
    if (bits != 8 && bits != 12 && bits != 16 && bits != 24) return YX_ERR_BPP;
    // 16-bit samples are accepted only with factor 0.
    if (bits == 16 && r->nQFactor != 0) return kErrQuality;
    YorlCmpThreadData *t = CmpThread();
    if (!t) return kErrNoMemory;
    // The record holds one operation at a time, so a call made while another is running on this
    // thread is refused.
    if (t->nMode != 0 || t->dec.nPhase != 0) return kErrBusy;
    const int format = r->nFormat;
    const uint32_t soFlags = r->SaveOptions.Flags;
    const int32_t passes = r->SaveOptions.Passes;
    t->nVariant = CmpSaveVariant(soFlags);
    t->pSaveRequest = r;
    t->pStampBitmap = r->pStamp;
    int factor = r->nQFactor, row = 0, halved = 0;
    // May change the factor, and also chooses the sampling row and whether only every second line
    // is coded.
    int status = CmpMapQuality(format, bits, &factor, &row, &halved);
    if (status != kCmpOk) return status;

    yx::flt::SaveSession s(r);
    // 8-bit rows must be gray values, not indices into some palette
    if (bits == 8) s.Flags() |= SAVE_GRAY_PALETTE;
    if (bits == 12 || bits == 16) s.Flags() |= SAVE_ORDER_GRAY;
    // 24-bit R G B pictures come as they are: the encoder takes them so where
    // it can, and they are reordered here where it cannot
    if (bits == 24 && !(r->pBitmap->nBitsPerPixel == 24 && r->pBitmap->nOrder == ORDER_RGB)) s.Flags() |= SAVE_ORDER_BGR;
    status = s.Start(bits);
    if (status < 1) return status;
    const struct_YORL_Bitmap *bm = r->pBitmap;
    const int32_t width = s.Width(), fullHeight = s.Height();
    // The stream headers store width and height in 16 bits.
    if (width <= 0 || fullHeight <= 0 || width > 65535 || fullHeight > 65535) return YX_ERR_RANGE;

    CmpCodecParams p;
    CmpInitParams(*t, p, row);
    const bool tiff = format == FILE_JTIF || format == FILE_YORL1JTIF || format == FILE_YORL2JTIF ||
                      format == FILE_TIF_CMP;
    switch (format) {
    case FILE_CMP: case FILE_YORL:
        p.nStreamKind = kKindCmp;
        if (passes != 0) p.uFlags |= kFlagProgressive;
        break;
    case FILE_JFIF: case FILE_YORL1JFIF: case FILE_YORL2JFIF:
        p.nStreamKind = kKindJpeg;
        // Factor 0 selects lossless coding and wins over a request for passes.
        if (factor == 0) p.uFlags |= kFlagLossless;
        else if (passes != 0) p.uFlags |= kFlagProgressive;
        break;
    case FILE_EXIF_JPEG: case FILE_EXIF_JPEG_411:
        p.nStreamKind = kKindJpeg;
        p.uFlags |= kFlagExif;
        break;
    case FILE_TIF_CMP:
        p.nStreamKind = kKindCmpTiff;
        if (passes != 0) p.uFlags |= kFlagProgressive;
        break;
    default: // the JPEG-in-TIFF forms
        p.nStreamKind = kKindJpegTiff;
        p.nIfdPosition = static_cast<int32_t>(r->SaveOptions.IFD);
        p.nByteOrder = (soFlags & 0x40000) ? 0x4D4D : 0x4949;
        if (factor == 0) p.uFlags |= kFlagLossless;
        break;
    }
    // Has to follow the format switch, because it leaves the description alone when the lossless
    // flag is set.
    CmpDescribePixels(p, bits);
    const bool rgbRows = bits == 24 && s.Rows()->nOrder == ORDER_RGB;
    if (rgbRows) p.uFlags |= kFlagRgbRows;
    p.nDensityUnit = 1;
    p.nXDensity = bm->nXResolution;
    p.nYDensity = bm->nYResolution;
    p.nWidth = width;
    p.nFullHeight = fullHeight;
    // Rounded up so that an odd last line is kept: 101 rows become 51.
    p.nHeight = halved ? (fullHeight + 1) / 2 : fullHeight;
    p.bLineHalved = halved;
    p.nViewPerspective = bm->nViewPerspective;
    p.nQuality = factor;
    p.pComments = r->pThreadData;
    p.nPasses = passes;
    if (r->uFlags & 0x2000) p.uFlags |= kFlagNoSegments;
    if (soFlags & 0x4000) p.uFlags |= kFlagTiffCompression6;
    p.pfnSink = CmpFileSink;
    // Without a provider the writers skip stamp and Exif body altogether.
    if (r->pStamp || format == FILE_EXIF_JPEG || format == FILE_EXIF_JPEG_411) p.pfnPayload = CmpSavePayload;

    YFILE h = -1;
    if (tiff) {
        status = CmpTiffOpenPage(*t, r, p, &h);
        if (status != kCmpOk) return status;
    } else {
        h = Y_RedirectedOpen(r->pszFile, Y_O_BINARY | Y_O_CREAT | Y_O_TRUNC | Y_O_RDWR, Y_S_IWRITE);
        if (h < 0) return -14;
    }
    t->hFile = h;
    t->pIoBuffer = static_cast<uint8_t *>(std::malloc(kOutBlock));
    t->pSourceBlock = nullptr;
    // For a TIFF page the position is not reset, since the page need not begin at the start of the
    // file.
    if (!tiff) t->nStreamPosition = 0;
    // No range is active until a CMP header writer opens one, so JPEG output is never masked.
    t->nScrambleStart = t->nScrambleLength = -1;
    uint8_t *band = nullptr;
    const int32_t rowBytes = s.BytesPerLine();
    status = t->pIoBuffer ? CmpStartEncode(*t, p) : kErrNoMemory;
    if (status == kCmpOk) {
        // Room for the 16 rows that the pointer table below addresses, which is also the most the
        // encoder may request at once.
        band = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(rowBytes) * 16 + 64));
        if (!band) status = kErrNoMemory;
    }
    // Known only after CmpStartEncode, which decides whether the encoder takes R G B rows itself.
    const bool reorder = rgbRows && !t->enc.bRgbRows;
    // Starts as an empty rectangle, left 1 and right 0, so the loop below does not run unless the
    // encoder requests rows.
    int32_t rect[4] = {1, 0, 0, 0};
    uint8_t *rows[16];
    for (int i = 0; i < 16 && band; ++i) rows[i] = band + static_cast<size_t>(i) * rowBytes;
    // The first call delivers nothing and fetches the first request; later calls hand over the
    // filled rows and fetch the next.
    if (status == kCmpOk) status = CmpEncodeNextRows(*t, rows, rect);
    while (status == kCmpOk && rect[2] >= rect[0]) {
        for (int32_t y = rect[1]; y <= rect[3] && status == kCmpOk; ++y) {
            // Halving reads every second line. Requests below the picture repeat the last row: in
            // an unhalved picture of 100 rows, row 104 is read from row 99.
            const int32_t src = halved ? 2 * y : y;
            uint8_t *row = rows[y - rect[1]];
            const int got = s.RowInto(s.TopDown(src < fullHeight ? src : fullHeight - 1), row);
            if (got < 1) status = got;
            else if (reorder) {
                const int c = Y_ConvertBuffer(row, width, 24, 24, ORDER_RGB, ORDER_BGR, nullptr, nullptr);
                if (c != YX_OK) status = c;
            }
        }
        if (status == kCmpOk) status = CmpEncodeNextRows(*t, rows, rect);
    }
    // The thread record outlives this call, so its handle, buffer, range and request are all reset
    // here, and CmpEndOperation clears the mode that the busy test looks at.
    Y_RedirectedClose(h);
    std::free(band);
    std::free(t->pIoBuffer);
    t->pIoBuffer = nullptr;
    t->hFile = -1;
    t->nScrambleStart = t->nScrambleLength = -1;
    t->pSaveRequest = nullptr;
    t->pStampBitmap = nullptr;
    CmpEndOperation(*t);
    return status == kCmpOk ? YX_OK : status;
}
