// Images held in memory: fltLoadBuffer and fltSaveBuffer (the DICOM engine's
// and the PDF plug-in's way in), and band-by-band compression into a
// caller's callback (fltStartCompressBuffer, fltCompressBuffer,
// fltEndCompressBuffer, behind the file engine's Y_StartCompressBuffer).
#include "cmp_internal.h"

#include <yx/yxplatform.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace yx::cmp {
namespace {

// Encodes a picture in memory to a finished stream, decodes such a stream into the caller's rows,
// and encodes a picture that arrives in bands. All paths share the thread's YorlCmpThreadData, so
// a thread has one operation at a time and the functions that begin one test for another first.
// Tables of row pointers settle flipping and field order before the codec sees a pixel; encoded
// bytes leave through the sink set in the parameters. Band compression keeps its state in
// t->compress between calls: one start, compress calls until the rows are in, then the end call,
// which frees the row store.
constexpr int kCallbackStop = -1000; // the callback's own answer waits in the state

// Bytes in a row rounded up to a multiple of four: 5 pixels of 24 bits take 15 bytes and give 16.
// The product is formed in 64 bits so that wide rows do not overflow.
int32_t Stride(int32_t w, int32_t bits) { return static_cast<int32_t>(((static_cast<int64_t>(w) * bits + 31) / 8) & ~int64_t{3}); }

// Row pointers over a buffer of nRows rows (mode bits: 0x2 bottom-up, 0x4
// one row later, 0x1 or 0x8 every other row, 0x8 then the rows between).
std::vector<uint8_t *> RowPointers(uint8_t *base, int32_t nRows, int32_t stride, uint32_t mode) {
    // The table is indexed by coded row, not by place in memory. Five rows give 0 2 4 with mode 1,
    // 1 3 with mode 1 and 4 together, and 0 2 4 1 3 with mode 8.
    std::vector<uint8_t *> v;
    auto row = [&](int32_t r) {
        return base + static_cast<ptrdiff_t>((mode & 2) ? nRows - 1 - r : r) * stride;
    };
    const int32_t step = (mode & 9) ? 2 : 1;
    for (int32_t r = (mode & 4) ? 1 : 0; r < nRows; r += step) v.push_back(row(r));
    if (mode & 8)
        for (int32_t r = 1; r < nRows; r += 2) v.push_back(row(r));
    return v;
}

// The sink of fltSaveBuffer: the caller's buffer itself is the window.
int CmpBufferSink(uint8_t **ppBuffer, int32_t nPosition, int32_t *pnCount, int32_t *pbEnd) {
    YorlCmpThreadData *t = CmpThread();
    if (!t || !t->pBufferOut) return kErrNoMemory;
    *pbEnd = 0;
    // A position of zero or more moves the write point, which lets the encoder go back to bytes
    // already written; a negative one carries on from the last block.
    if (nPosition >= 0) t->nStreamPosition = nPosition;
    // A call without a buffer or a count delivers nothing and only fetches the window.
    const int32_t n = *pnCount > 0 && *ppBuffer ? *pnCount : 0;
    // The encoder wrote straight into the output buffer, so the block is already in place and no
    // copy is made.
    if (n) CmpUnscramble(*t, t->pBufferOut + t->nStreamPosition, t->nStreamPosition, n);
    t->nStreamPosition += n;
    if (t->nStreamPosition > t->nBufferOutSize) return kErrWrite;
    // The used size is a high-water mark: going back to an earlier position must not shrink the
    // stream.
    if (t->nStreamPosition > t->nBufferOutUsed) t->nBufferOutUsed = t->nStreamPosition;
    *ppBuffer = t->pBufferOut + t->nStreamPosition;
    *pnCount = t->nBufferOutSize - t->nStreamPosition;
    return kCmpOk;
}

// The sink of buffer compression: every block goes to the caller's callback.
int CmpCallbackSink(uint8_t **ppBuffer, int32_t nPosition, int32_t *pnCount, int32_t *pbEnd) {
    YorlCmpThreadData *t = CmpThread();
    if (!t) return kErrNoMemory;
    CmpCompressState &c = t->compress;
    *pbEnd = 0;
    // The position serves the scrambled range only; the callback is given bytes and a count, not
    // an offset.
    if (nPosition >= 0) t->nStreamPosition = nPosition;
    if (*pnCount > 0 && *ppBuffer) {
        CmpUnscramble(*t, *ppBuffer, t->nStreamPosition, *pnCount);
        const int r = reinterpret_cast<COMPBUFFCALLBACK>(c.pfnCallback)(static_cast<struct_YORL_Bitmap *>(c.pBitmap),
                                                                        *ppBuffer, static_cast<uint32_t>(*pnCount),
                                                                        c.pUserData);
        // An answer other than YX_OK stops the encoder. It is kept aside because an answer of 0
        // passed on as a status would read as kCmpOk and the encoder would carry on.
        if (r != YX_OK) {
            c.nCallbackResult = r;
            return kCallbackStop;
        }
        // The same output block is offered again below, so the callback must be done with the
        // bytes before it returns.
        t->nStreamPosition += *pnCount;
    }
    *ppBuffer = c.pOutput;
    *pnCount = c.nOutputSize;
    return kCmpOk;
}

// Encodes one stream from row pointers (the driver asks band by band).
int EncodeFromPointers(YorlCmpThreadData &t, CmpCodecParams &p, uint8_t *const *ppRows, int32_t nPointers) {
    int status = CmpStartEncode(t, p);
    // The rectangle is left, top, right, bottom. Right below left means empty, so this starts with
    // no band, and the first call, without rows, only learns which band is wanted.
    int32_t rect[4] = {1, 0, 0, 0};
    if (status == kCmpOk) status = CmpEncodeNextRows(t, nullptr, rect);
    while (status == kCmpOk && rect[2] >= rect[0]) {
        // The band's last row must have an entry in the table, otherwise the encoder would read
        // pointers past its end.
        if (rect[3] >= nPointers) return kErrNoRows;
        // Hands over the band just asked for and receives the next one in the same rectangle; an
        // empty answer ends the loop.
        status = CmpEncodeNextRows(t, ppRows + rect[1], rect);
    }
    return status;
}

// Fills in the two big-endian sizes of the field once its length is known, and pads the field with
// 0xFF to a multiple of 8. With 1001 bytes used, the word at +4 gets 1001, seven bytes are added
// and the word at +0 gets 1008. That padded size is also where fltSaveBuffer puts a second field.
void PatchAvi1(YorlCmpThreadData &t, uint8_t *out, int32_t room, int32_t *pUsed) {
    const int32_t at = t.enc.nFieldSizePosition;
    // Without a recorded position, or with one whose eight bytes are not all inside the stream,
    // the stream stays as it is.
    if (at < 0 || at + 8 > *pUsed) return;
    auto be32 = [](uint8_t *q, uint32_t v) {
        q[0] = static_cast<uint8_t>(v >> 24);
        q[1] = static_cast<uint8_t>(v >> 16);
        q[2] = static_cast<uint8_t>(v >> 8);
        q[3] = static_cast<uint8_t>(v);
    };
    be32(out + at + 4, static_cast<uint32_t>(*pUsed));
    int32_t padded = (*pUsed + 7) / 8 * 8;
    // Padding that does not fit is left out, and both words then hold the same size.
    if (padded > room) padded = *pUsed;
    std::memset(out + *pUsed, 0xFF, static_cast<size_t>(padded - *pUsed));
    be32(out + at, static_cast<uint32_t>(padded));
    *pUsed = padded;
}

} // namespace
} // namespace yx::cmp

using namespace yx::cmp;

// On entry *puSize is the room in pOutput, on success the bytes written; on failure it keeps its
// value. A positive biHeight means bottom-up rows, a negative one top-down.
extern "C" YX_EXPORT int fltSaveBuffer(const void *pPixels, BITMAPINFOHEADER *pInfo, void *pOutput, uint32_t *puSize,
                                       int32_t nQFactor, uint32_t uSaveFlags, int32_t nFormat, const void *pAltRows,
                                       int32_t nAltRows) {
    if (!pPixels || !pInfo || !pOutput || !puSize) return YX_ERR_PARAMETER;
    // YUY2 counts as 24-bit colour when the quality is mapped, but its rows hold 16 bits a pixel,
    // so stride and pixel description use 16.
    const bool yuy2 = std::memcmp(&pInfo->biCompression, "YUY2", 4) == 0;
    const int bits = yuy2 ? 24 : pInfo->biBitCount;
    if (bits != 8 && bits != 12 && bits != 16 && bits != 24) return YX_ERR_BPP;
    // Factor 0 asks for lossless coding, the only kind accepted here for 16-bit pixels.
    if (bits == 16 && nQFactor != 0) return kErrQuality;
    const int32_t width = pInfo->biWidth;
    const int32_t fullHeight = pInfo->biHeight < 0 ? -pInfo->biHeight : pInfo->biHeight;
    if (width <= 0 || fullHeight <= 0 || width > 65535 || fullHeight > 65535) return YX_ERR_RANGE;
    YorlCmpThreadData *t = CmpThread();
    if (!t) return kErrNoMemory;
    // A band compression between its start and end calls counts as busy too; it is left untouched,
    // unlike in fltStartCompressBuffer.
    if (t->nMode != 0 || t->dec.nPhase != 0 || t->compress.bActive) return kErrBusy;
    t->nVariant = CmpDetectCpu();
    t->pStampBitmap = nullptr;
    int factor = nQFactor, row = 0, halved = 0;
    // The mapping may also ask for halved lines: CMP quality 200 becomes factor 100 with halved
    // set, and then only every other row is coded.
    int status = CmpMapQuality(nFormat, bits, &factor, &row, &halved);
    if (status != kCmpOk) return status;
    CmpCodecParams p;
    CmpInitParams(*t, p, row);
    bool twoFields = (uSaveFlags & 0x10000) != 0;
    // Halving already drops the odd rows, so there is no second field left to store.
    if (halved) twoFields = false;
    if (twoFields) {
        p.uFlags |= kFlagField1;
        // CMP carries both fields in one stream. The other formats get one stream per field, and
        // halved then makes the first of them take the even rows.
        if (nFormat == FILE_CMP || nFormat == FILE_YORL) p.uFlags |= kFlagField2;
        else halved = 1;
    }
    p.nDensityUnit = 1;
    // Pixels per metre become pixels per inch, rounded: 2835 gives (2835 * 254 + 5000) / 10000 =
    // 72. Zero stays zero.
    p.nXDensity = pInfo->biXPelsPerMeter ? static_cast<int32_t>((static_cast<int64_t>(pInfo->biXPelsPerMeter) * 254 + 5000) / 10000) : 0;
    p.nYDensity = pInfo->biYPelsPerMeter ? static_cast<int32_t>((static_cast<int64_t>(pInfo->biYPelsPerMeter) * 254 + 5000) / 10000) : 0;
    p.nWidth = width;
    // An odd height gives the extra row to the first field: 481 rows make 241 here and 240 in the
    // second stream.
    p.nHeight = halved ? (fullHeight + 1) / 2 : fullHeight;
    p.nFullHeight = fullHeight;
    p.bLineHalved = halved;
    p.nFieldOrder = (uSaveFlags & 0x80000) ? 1 : 0;
    p.nPasses = 0;
    p.nViewPerspective = 0;
    p.nQuality = factor;
    if (nFormat == FILE_CMP || nFormat == FILE_YORL) p.nStreamKind = kKindCmp;
    else if ((nFormat == FILE_JFIF || nFormat == FILE_YORL1JFIF || nFormat == FILE_YORL2JFIF) && factor == 0)
        p.uFlags |= kFlagLossless;
    if (uSaveFlags & 0x2000) p.uFlags |= kFlagNoSegments;
    if (uSaveFlags & 0x20000) p.uFlags |= kFlagMotion;
    if (uSaveFlags & 0x40000) p.uFlags |= kFlagNoHuffman;
    if (uSaveFlags & 0x100000) p.uFlags |= kFlagT81Category16;
    CmpDescribePixels(p, yuy2 ? 16 : bits);
    if (yuy2) p.nColourKind = 9;
    p.pfnSink = CmpBufferSink;
    p.nMemoryBudget = INT_MAX;

    const int32_t srcBits = yuy2 ? 16 : bits;
    const int32_t stride = Stride(width, srcBits);
    uint32_t mode = 0;
    // One stream with both fields reads its table straight through, so the even rows come first
    // and the odd rows after them.
    if ((p.uFlags & kFlagField1) && (p.uFlags & kFlagField2)) mode |= 8;
    if (halved) mode |= 1;
    if (pInfo->biHeight > 0) mode |= 2;
    auto *base = static_cast<uint8_t *>(const_cast<void *>(pPixels));
    std::vector<uint8_t *> rows = RowPointers(base, fullHeight, stride, mode);
    // Points the leading table entries at pAltRows instead of the picture. Those rows lie top-down
    // at the picture's stride, whatever biHeight says; when halved, every other one is used, so 7
    // rows fill 4 entries.
    auto alt = [&](std::vector<uint8_t *> &v) {
        if (!pAltRows || nAltRows <= 0) return;
        const int32_t n = halved ? (nAltRows + 1) / 2 : nAltRows;
        auto *a = static_cast<uint8_t *>(const_cast<void *>(pAltRows));
        for (int32_t i = 0; i < n && i < static_cast<int32_t>(v.size()); ++i)
            v[static_cast<size_t>(i)] = a + static_cast<ptrdiff_t>(i) * stride * (halved ? 2 : 1);
    };
    alt(rows);
    auto *out = static_cast<uint8_t *>(pOutput);
    // Sizes and positions are signed 32-bit in the thread record, so larger room is cut to what
    // they can hold.
    const int32_t room = static_cast<int32_t>(*puSize > 0x7FFFFFF0u ? 0x7FFFFFF0u : *puSize);
    t->pBufferOut = out;
    t->nBufferOutSize = room;
    t->nBufferOutUsed = 0;
    t->nStreamPosition = 0;
    // Clears a scrambled range that an earlier operation on this thread may have left, before the
    // sink starts to apply it.
    t->nScrambleStart = t->nScrambleLength = -1;
    status = EncodeFromPointers(*t, p, rows.data(), static_cast<int32_t>(rows.size()));
    int32_t used = t->nBufferOutUsed;
    if (status == kCmpOk) PatchAvi1(*t, out, room, &used);
    uint32_t total = static_cast<uint32_t>(used);
    if (status == kCmpOk && twoFields && !(p.uFlags & kFlagField2)) {
        // the second field: the rows in between, as a stream of its own
        CmpEndOperation(*t);
        // Keeps the direction of the first table but starts one row later, which gives rows 1, 3,
        // 5 and so on.
        std::vector<uint8_t *> second = RowPointers(base, fullHeight, stride, (mode & 2) | 1 | 4);
        alt(second);
        p.uFlags = (p.uFlags & ~kFlagField1) | kFlagField2;
        p.nHeight = fullHeight / 2;
        // The sink sees the rest of the buffer as a fresh one. Positions restart at 0, so seeks of
        // the second stream cannot land in the first.
        t->pBufferOut = out + total;
        t->nBufferOutSize = room - static_cast<int32_t>(total);
        t->nBufferOutUsed = 0;
        t->nStreamPosition = 0;
        t->nScrambleStart = t->nScrambleLength = -1;
        // A picture of one row has no second field; the first stream is then the whole result.
        if (p.nHeight > 0) {
            status = EncodeFromPointers(*t, p, second.data(), static_cast<int32_t>(second.size()));
            used = t->nBufferOutUsed;
            if (status == kCmpOk) PatchAvi1(*t, out + total, room - static_cast<int32_t>(total), &used);
            total += static_cast<uint32_t>(used);
        }
    }
    // a buffer too small runs the window dry
    if (status == kErrDry && t->nBufferOutUsed >= t->nBufferOutSize) status = kErrWrite;
    // The buffer belongs to the caller, so the thread record must not keep a pointer to it.
    t->pBufferOut = nullptr;
    t->nScrambleStart = t->nScrambleLength = -1;
    CmpEndOperation(*t);
    if (status != kCmpOk) return status;
    *puSize = total;
    return YX_OK;
}

namespace yx::cmp {
namespace {

// Decodes one stream of a buffer into the destination rows. nField 2 puts
// decoded row y into destination row 2y + 1 (the second field of a frame);
// otherwise a stream of at most half the destination's height fills every
// row pair.
int DecodeStream(YorlCmpThreadData &t, const uint8_t *in, int32_t n, int nFormat, const uint8_t *pRaw, uint32_t uMode,
                 std::vector<uint8_t *> &dest,
                 int32_t nDestWidth, int32_t nDestHeight, int32_t nDestBits, int nField, CmpCodecParams *pOut) {
    t.hFile = -1;
    t.pSourceBlock = in;
    t.nSourceSize = n;
    // CmpOpenStream allocates its I/O buffer in this size, and the source delivers no more than
    // this at a time.
    t.nChunkSize = 65536;
    CmpCodecParams &p = *pOut;
    int status = CmpOpenStreamOn(t, p);
    if (status != kCmpOk) {
        // When the I/O buffer cannot be allocated, opening returns with the source block still
        // set.
        t.pSourceBlock = nullptr;
        return status;
    }
    const bool raw = nFormat == -5 || nFormat == -20;
    // The format given by the caller replaces the kind that CmpOpenStream took from the first two
    // bytes.
    p.nStreamKind = (raw || nFormat == FILE_CMP || nFormat == FILE_YORL) ? kKindCmp : kKindJpeg;
    if (raw) {
        // With this flag CmpParseHeader reads the raw header instead of a file header.
        p.uFlags |= kFlagMotion;
        p.pRawDescription = pRaw;
    }
    p.nPage = 1;
    p.nPasses = 1;
    p.nMemoryBudget = INT_MAX;
    p.nFullHeight = nDestHeight;
    p.nCropRight = p.nCropBottom = 65535;
    if (nDestBits == 16) p.uFlags |= kFlag16BitLossless;
    if (uMode & 0x40000000u) p.uFlags |= kFlagT81Category16;
    status = CmpStartDecode(t, p);
    // Known only after CmpStartDecode has read the header: one component keeps its own depth,
    // anything else comes out as 24 bits.
    const int outBits = p.nComponents == 1 ? p.nBitsPerSample : 24;
    // A destination wider than the stream is accepted, and its rows are then filled from the left.
    if (status == kCmpOk && nDestWidth < p.nWidth) status = kErrImageSize;
    if (status == kCmpOk && nDestBits != outBits) status = YX_ERR_BPP;
    uint8_t *band = nullptr;
    const int32_t rowBytes = Stride(p.nWidth, outBits), destStride = Stride(nDestWidth, nDestBits);
    const int32_t bandRows = t.nMcuH > 0 ? t.nMcuH : 16;
    if (status == kCmpOk) {
        band = static_cast<uint8_t *>(std::calloc(static_cast<size_t>(rowBytes) * (bandRows + 1) + 64, 1));
        if (!band) status = kErrNoMemory;
    }
    // A stream of 240 rows for 480 is doubled, one of 300 is not. For 481 rows a stream of 241 is
    // doubled as well, and the copy of its last row that would land in row 481 is dropped below. A
    // first field is thus spread over the whole frame, and the second field then overwrites the
    // odd rows.
    const bool doubled = status == kCmpOk && nField != 2 && (nDestHeight + 1) / 2 >= p.nHeight && p.nHeight < nDestHeight;
    while (status == kCmpOk) {
        uint8_t *rows[64];
        for (int i = 0; i < bandRows && i < 64; ++i) rows[i] = band + static_cast<size_t>(i) * rowBytes;
        int32_t rect[4];
        status = CmpDecodeNextRows(t, rows, rect);
        // An empty rectangle says that the last band is out.
        if (status != kCmpOk || rect[2] < rect[0]) break;
        if (!t.params.bOutputReady || t.params.bHold) continue;
        // A band narrower than the image completes its rows only when it reaches the right edge;
        // until then the pieces gather in the band buffer.
        if (rect[2] < p.nWidth - 1) continue;
        for (int32_t y = rect[1]; y <= rect[3]; ++y) {
            const uint8_t *src = band + static_cast<size_t>(y - rect[1]) * rowBytes;
            const size_t bytes = static_cast<size_t>(rowBytes < destStride ? rowBytes : destStride);
            // Row 3 goes to row 7 as second field, to rows 6 and 7 when doubled, and to row 3
            // otherwise.
            const int32_t first = nField == 2 ? 2 * y + 1 : doubled ? 2 * y : y;
            const int32_t count = doubled ? 2 : 1;
            for (int32_t k = 0; k < count; ++k)
                if (first + k < nDestHeight) std::memcpy(dest[static_cast<size_t>(first + k)], src, bytes);
        }
    }
    // Reached on success and on failure alike. The operation ends before CmpCloseStream frees the
    // I/O buffer and forgets the source block.
    std::free(band);
    CmpEndOperation(t);
    CmpCloseStream(t);
    return status;
}

// Where the second field of a frame starts: the field size of its AVI1
// segment, else the next start of image after the first end of image.
int32_t SecondFieldStart(const uint8_t *in, int32_t n, int32_t nFieldSize) {
    // A size that does not lie inside the buffer is ignored and the markers are searched instead.
    if (nFieldSize > 0 && nFieldSize < n) return nFieldSize;
    for (int32_t i = 2; i + 1 < n; ++i)
        if (in[i] == 0xFF && in[i + 1] == 0xD9) {
            for (int32_t k = i + 2; k + 1 < n; ++k)
                if (in[k] == 0xFF && in[k + 1] == 0xD8) return k;
            // Only the first end of image counts; with no start after it, the answer is -1 and the
            // caller keeps the single field.
            break;
        }
    return -1;
}

} // namespace
} // namespace yx::cmp

// Decodes into rows of Stride(nDestWidth, nDestBits) bytes. A negative nDestHeight or mode bit 2
// means bottom-up rows, the reverse of the biHeight sign in fltSaveBuffer.
extern "C" YX_EXPORT int fltLoadBuffer(const void *pInput, uint32_t uInputSize, void *pDest, int32_t nFormat,
                                       int32_t nDestWidth, int32_t nDestHeight, int32_t nDestBits,
                                       const void *pRawDescription, uint32_t uMode) {
    if (!pInput || !pDest) return YX_ERR_PARAMETER;
    uint32_t mode = uMode & ~0xC0000000u;
    if (nDestHeight < 0) {
        nDestHeight = -nDestHeight;
        mode |= 2;
    }
    if (nDestWidth <= 0 || nDestHeight <= 0) return YX_ERR_RANGE;
    const auto *in = static_cast<const uint8_t *>(pInput);
    // Format 0 is settled by the first two bytes: Y with O or o is CMP, the TIFF marks II and MM
    // are refused, and everything else is tried as JPEG.
    if (nFormat == 0) {
        if (uInputSize >= 2 && in[0] == 'Y' && (in[1] == 'O' || in[1] == 'o')) nFormat = FILE_CMP;
        else if (uInputSize >= 2 && ((in[0] == 'I' && in[1] == 'I') || (in[0] == 'M' && in[1] == 'M'))) return kErrFormat;
        else nFormat = FILE_JFIF;
    }
    // raw CMP frames come with their description
    if ((nFormat == -5 || nFormat == -20) && !pRawDescription) return kErrFormat;
    YorlCmpThreadData *t = CmpThread();
    if (!t) return kErrNoMemory;
    if (t->nMode != 0 || t->dec.nPhase != 0 || t->compress.bActive) return kErrBusy;
    t->nVariant = CmpDetectCpu();
    const int32_t size = static_cast<int32_t>(uInputSize > 0x7FFFFFF0u ? 0x7FFFFFF0u : uInputSize);
    std::vector<uint8_t *> dest = RowPointers(static_cast<uint8_t *>(pDest), nDestHeight,
                                              Stride(nDestWidth, nDestBits), mode & 2);
    CmpCodecParams p;
    const auto *desc = static_cast<const uint8_t *>(pRawDescription);
    int status = DecodeStream(*t, in, size, nFormat, desc, uMode, dest, nDestWidth, nDestHeight, nDestBits, 0, &p);
    // a first field: the second one follows in the same buffer
    const bool firstField = (p.uFlags & kFlagField1) && !(p.uFlags & kFlagField2) && (p.uFlags & kFlagMotion);
    // The top bit of uMode asks for the first field alone, which then stays doubled over the
    // frame.
    if (status == kCmpOk && firstField && !(uMode & 0x80000000u)) {
        const int32_t at = SecondFieldStart(in, size, p.nFieldSize);
        // A missing second field is no error: the doubled first one already fills the picture.
        if (at > 0) {
            CmpCodecParams second;
            status = DecodeStream(*t, in + at, size - at, nFormat, desc, uMode, dest, nDestWidth, nDestHeight, nDestBits, 2,
                                  &second);
        }
    }
    return status == kCmpOk ? YX_OK : status;
}

extern "C" YX_EXPORT int fltStartCompressBuffer(FLTSTARTCOMPRESSPARAMS *r) {
    if (!r) return YX_ERR_PARAMETER;
    YorlCmpThreadData *t = CmpThread();
    if (!t) return kErrNoMemory;
    CmpCompressState &c = t->compress;
    // Starting over an unfinished operation discards it and still answers kErrBusy; the new
    // request is not begun.
    if (t->nMode != 0 || t->dec.nPhase != 0 || c.bActive) {
        // the operation under way is lost
        std::free(c.pRows);
        c.pRows = nullptr;
        c.bActive = 0;
        t->nStreamPosition = 0;
        t->nScrambleStart = t->nScrambleLength = -1;
        CmpEndOperation(*t);
        return kErrBusy;
    }
    struct_YORL_Bitmap *bm = r->pBitmap;
    if (!bm || !r->pfnCallback || !r->pOutputBuffer) return YX_ERR_PARAMETER;
    if (r->uInputBytes == 0 || r->uOutputBytes == 0) return YX_ERR_RANGE;
    const int bits = bm->nBitsPerPixel;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return YX_ERR_PARAMETER;
    if ((bits > 8 && bm->nOrder != ORDER_BGR) || bm->nViewPerspective != TOP_LEFT) return YX_ERR_RANGE;
    // Indexed by nOutputKind: 0 is CMP, the odd kinds are plain JPEG streams, and the even ones
    // from 2 on are JPEG in TIFF.
    static const int kFormats[7] = {FILE_CMP, FILE_JFIF, FILE_JTIF, FILE_YORL1JFIF, FILE_YORL1JTIF, FILE_YORL2JFIF,
                                    FILE_YORL2JTIF};
    const int kind = r->nOutputKind;
    if (kind < 0 || kind > 6) return YX_ERR_PARAMETER;
    const int32_t width = bm->nWidth, height = bm->nHeight;
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return YX_ERR_RANGE;
    // No row store is lost here: the end call, a failed start and the busy branch above each free
    // it and clear the pointer.
    std::memset(&c, 0, sizeof(c));
    c.pBitmap = bm;
    c.pOutput = static_cast<uint8_t *>(r->pOutputBuffer);
    c.nOutputSize = static_cast<int32_t>(r->uOutputBytes > 0x7FFFFFF0u ? 0x7FFFFFF0u : r->uOutputBytes);
    c.pUserData = r->pUserData;
    c.pfnCallback = reinterpret_cast<void *>(r->pfnCallback);
    c.nRowsOwed = height;
    // Input rows are packed, without the four-byte rounding of Stride: 5 pixels of 24 bits take 15
    // bytes, not 16.
    c.nBytesPerRow = width * bits / 8;
    c.nBandRows = static_cast<int32_t>(r->uInputBytes / static_cast<uint32_t>(c.nBytesPerRow));
    c.nKind = kind;
    int factor = r->nQFactor, row = 0, halved = 0;
    int status = CmpMapQuality(kFormats[kind], bits == 32 ? 24 : bits, &factor, &row, &halved);
    if (status != kCmpOk) return status;
    // Bands must hold whole groups of 8 coded rows. With halved lines every other input row is
    // dropped, so 16 are needed to give 8.
    if (c.nBandRows <= 0 || c.nBandRows % (halved ? 16 : 8) != 0) return YX_ERR_RANGE;
    c.bHalved = halved;
    const uint32_t soFlags = r->SaveOptions.Flags;
    t->nVariant = CmpSaveVariant(soFlags);
    t->pStampBitmap = nullptr;
    CmpCodecParams &p = c.params;
    CmpInitParams(*t, p, row);
    p.nDensityUnit = 1;
    p.nXDensity = bm->nXResolution;
    p.nYDensity = bm->nYResolution;
    p.nWidth = width;
    p.nHeight = halved ? (height + 1) / 2 : height;
    p.nFullHeight = height;
    p.nViewPerspective = bm->nViewPerspective;
    p.nQuality = factor;
    p.bLineHalved = halved;
    p.pComments = r->pThreadData;
    const int32_t passes = r->SaveOptions.Passes;
    if (kind == 0) p.nStreamKind = kKindCmp;
    else if (kind == 1 || kind == 3 || kind == 5) p.nStreamKind = kKindJpeg;
    else {
        p.nStreamKind = kKindJpegTiff;
        p.pTags = r->pTags;
        p.nIfdPosition = 0;
        p.nPage = 0;
        // The TIFF byte-order marks, MM for big-endian and II for little-endian.
        p.nByteOrder = (soFlags & 0x40000) ? 0x4D4D : 0x4949;
    }
    // Lossless wins over a pass count, and the TIFF kinds ignore the passes.
    if (factor == 0 && kind != 0) p.uFlags |= kFlagLossless;
    else if (passes != 0 && p.nStreamKind != kKindJpegTiff) {
        p.uFlags |= kFlagProgressive;
        p.nPasses = passes;
    }
    if (soFlags & 0x4000) p.uFlags |= kFlagTiffCompression6;
    p.pfnSink = CmpCallbackSink;
    CmpDescribePixels(p, bits == 32 ? 24 : bits);
    if (bits == 32) {
        p.nPixelDesc[6] = 8;
        p.nColourKind = 3;
    }
    p.nRestartInterval = 0;
    t->nStreamPosition = 0;
    t->nScrambleStart = t->nScrambleLength = -1;
    // Room for 16 rows, as many as the pointer array in fltCompressBuffer covers.
    c.pRows = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(c.nBytesPerRow) * 16 + 64));
    if (!c.pRows) return kErrNoMemory;
    // The encoder gets a copy, so c.params keeps the request, whose nHeight fltCompressBuffer
    // reads as the number of coded rows.
    CmpCodecParams work = p;
    status = CmpStartEncode(*t, work);
    c.aRect[0] = 1;
    c.aRect[2] = 0;
    // Learns the first band to collect. The callback may already be called during the start, which
    // is why its stop is handled below.
    if (status == kCmpOk) status = CmpEncodeNextRows(*t, nullptr, c.aRect);
    if (status != kCmpOk) {
        if (status == kCallbackStop) status = c.nCallbackResult;
        // bActive is not set yet, so the end call would refuse to clean up; a failed start has to
        // free everything itself.
        std::free(c.pRows);
        c.pRows = nullptr;
        CmpEndOperation(*t);
        return status == kCmpOk ? 0 : status; // a callback's 0 stays 0
    }
    c.bActive = 1;
    return YX_OK;
}

// Takes one band of nBandRows packed rows and copies it, so the caller may reuse the buffer after
// the return. After an error the state stays active and still needs fltEndCompressBuffer.
extern "C" YX_EXPORT int fltCompressBuffer(FLTCOMPRESSPARAMS *r) {
    YorlCmpThreadData *t = CmpThread();
    if (!t) return kErrNoMemory;
    CmpCompressState &c = t->compress;
    if (!r || !r->pInputBuffer) return kErrNoMemory;
    if (!c.bActive) return -30;
    const auto *in = static_cast<const uint8_t *>(r->pInputBuffer);
    const int32_t coded = c.params.nHeight;
    int status = kCmpOk;
    // With halved lines only input rows 0, 2, 4 and so on are taken: a band of 16 gives 8 coded
    // rows.
    for (int32_t k = 0; k < c.nBandRows && status == kCmpOk; k += c.bHalved ? 2 : 1) {
        // The last band may be partly filled: for 20 rows in bands of 8, the third call reads 4
        // rows and leaves the rest of the buffer alone.
        if (c.nNextRow >= coded || c.aRect[2] < c.aRect[0]) break; // the image is complete
        std::memcpy(c.pRows + static_cast<size_t>(c.nFilled) * c.nBytesPerRow, in + static_cast<size_t>(k) * c.nBytesPerRow,
                    static_cast<size_t>(c.nBytesPerRow));
        ++c.nFilled;
        ++c.nNextRow;
        // The encoder's band need not match the caller's. If it wants 16 rows and the caller
        // brings 8, the first call only stores them and the second one encodes.
        if (c.nFilled == c.aRect[3] - c.aRect[1] + 1) {
            uint8_t *rows[16];
            for (int i = 0; i < 16; ++i) rows[i] = c.pRows + static_cast<size_t>(i) * c.nBytesPerRow;
            status = CmpEncodeNextRows(*t, rows, c.aRect);
            c.nFilled = 0;
        }
    }
    // Counts whole bands, so the last may take it below zero: 20 rows in bands of 8 go 12, 4, -4.
    c.nRowsOwed -= c.nBandRows;
    if (status == kCallbackStop) return c.nCallbackResult; // the callback's own answer, 0 included
    return status == kCmpOk ? YX_OK : status;
}

extern "C" YX_EXPORT int fltEndCompressBuffer(void *) {
    YorlCmpThreadData *t = CmpThread();
    if (!t) return kErrNoMemory;
    CmpCompressState &c = t->compress;
    if (!c.bActive) return -30;
    // Too few bands give -57. If enough were counted but the encoder still waits for a band, the
    // answer is kErrNoRows. Either way the state is released below.
    const int status = c.nRowsOwed > 0 ? -57 : (c.aRect[2] >= c.aRect[0] ? kErrNoRows : kCmpOk);
    std::free(c.pRows);
    c.pRows = nullptr;
    c.bActive = 0;
    CmpEndOperation(*t);
    return status == kCmpOk ? YX_OK : status;
}
