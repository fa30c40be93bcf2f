// The plug-in frame: fltInfo and fltLoad over the redirected file I/O, the
// file source that feeds the byte reader, the header parse and the
// description of a file, and the mapping of a caller's quality factor.
#include "cmp_internal.h"

#include "flt_io.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace yx::cmp {
namespace {

using yx::flt::CheckImageSize;

// Reads the next block of the file (or of a memory source) into the I/O
// buffer, unscrambling what falls in the scrambled range.
int CmpFileSource(uint8_t **ppBuffer, int32_t nPosition, int32_t *pnCount, int32_t *pbEnd) {
    YorlCmpThreadData *t = CmpThread();
    if (!t || !t->pIoBuffer) return kErrNoMemory;
    *pbEnd = 0; // the file source never says the end; the next read gives nothing
    int32_t want = *pnCount;
    if (want > t->nChunkSize) want = t->nChunkSize;
    if (want < 0) want = 0;
    int32_t got;
    if (t->pSourceBlock) {
        if (nPosition >= 0) t->nStreamPosition = nPosition;
        const int32_t pos = t->nStreamPosition < t->nSourceSize ? t->nStreamPosition : t->nSourceSize;
        got = t->nSourceSize - pos < want ? t->nSourceSize - pos : want;
        std::memcpy(t->pIoBuffer, t->pSourceBlock + pos, static_cast<size_t>(got));
        t->nStreamPosition = pos;
    } else {
        if (nPosition >= 0) {
            if (Y_RedirectedSeek(t->hFile, nPosition, 0) != nPosition) return kErrRead;
            t->nStreamPosition = nPosition;
        }
        got = Y_RedirectedRead(t->hFile, t->pIoBuffer, static_cast<uint32_t>(want));
        if (got < 0) return kErrRead;
    }
    CmpUnscramble(*t, t->pIoBuffer, t->nStreamPosition, got);
    *ppBuffer = t->pIoBuffer;
    *pnCount = got;
    t->nStreamPosition += got;
    return kCmpOk;
}

// Allocates the I/O buffer, retrying 1024 bytes smaller while that fails.
int AllocIo(YorlCmpThreadData &t, int32_t nSize) {
    if (nSize < 1024) nSize = 1024;
    while (!t.pIoBuffer && nSize >= 1024) {
        t.pIoBuffer = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(nSize)));
        if (!t.pIoBuffer) nSize -= 1024;
    }
    if (!t.pIoBuffer) return kErrNoMemory;
    t.nChunkSize = nSize;
    return kCmpOk;
}

void FreeIo(YorlCmpThreadData &t) {
    std::free(t.pIoBuffer);
    t.pIoBuffer = nullptr;
    t.pSourceBlock = nullptr;
    t.hFile = -1;
    t.nScrambleStart = t.nScrambleLength = -1;
}

// Opens the stream on a file handle (or the memory source set before):
// parameters, source, and the stream kind from the first two bytes.
int CmpOpenStream(YorlCmpThreadData &t, CmpCodecParams &p) {
    int status = AllocIo(t, t.nChunkSize);
    if (status != kCmpOk) return status;
    CmpInitParams(t, p, 0);
    p.pfnSource = CmpFileSource;
    p.nDensityUnit = 3;
    t.nScrambleStart = t.nScrambleLength = -1;
    uint8_t b[2];
    int32_t got;
    if (t.pSourceBlock) {
        got = t.nSourceSize >= 2 ? 2 : t.nSourceSize;
        if (got > 0) std::memcpy(b, t.pSourceBlock, static_cast<size_t>(got));
    } else {
        if (Y_RedirectedSeek(t.hFile, 0, 0) != 0) got = 0;
        else got = Y_RedirectedRead(t.hFile, b, 2);
    }
    if (got != 2) {
        FreeIo(t);
        return kErrRead;
    }
    t.nStreamPosition = 2;
    if ((b[0] == 'Y' && b[1] == 'O') || (b[0] == 'Y' && b[1] == 'o')) p.nStreamKind = kKindCmp;
    else if ((b[0] == 'I' && b[1] == 'I') || (b[0] == 'M' && b[1] == 'M')) p.nStreamKind = kKindJpegTiff;
    else p.nStreamKind = kKindJpeg;
    return kCmpOk;
}

void FillFileInfo(const CmpCodecParams &p, struct_file_information *fi) {
    const char *text = "JPEG";
    if (p.nStreamKind == kKindJpegTiff) {
        fi->Format = FILE_JTIF;
        if (p.nHFactor[0] == 2) fi->Format = p.nVFactor[0] == 2 ? FILE_YORL1JTIF : FILE_YORL2JTIF;
        fi->Flags |= 0x8000;
        if (p.uFlags & kFlagLossless) {
            text = "Lossless JPEG";
            fi->Flags |= 0x400;
        }
    } else if (p.nStreamKind == kKindJpeg) {
        fi->Format = FILE_JFIF;
        if (p.nHFactor[0] == 2) fi->Format = p.nVFactor[0] == 2 ? FILE_YORL1JFIF : FILE_YORL2JFIF;
        if (p.uFlags & kFlagExif) fi->Format = p.nVFactor[0] == 2 ? FILE_EXIF_JPEG_411 : FILE_EXIF_JPEG;
        if (p.uFlags & kFlagLossless) {
            text = "Lossless JPEG";
            fi->Flags |= 0x400;
        } else if (p.uFlags & kFlagProgressive) {
            text = "Progressive JPEG";
            fi->Flags |= 0x2;
        }
    } else {
        fi->Format = p.nStreamKind == kKindCmpTiff ? FILE_TIF_CMP : FILE_CMP;
        if (p.nStreamKind == kKindCmpTiff) fi->Flags |= 0x8000;
        text = "Yorl Proprietary";
        if (p.uFlags & kFlagProgressive) {
            text = "Progressive Yorl";
            fi->Flags |= 0x2;
        }
    }
    if ((p.uFlags & kFlagStamp) && p.nStreamKind != kKindJpegTiff) fi->Flags |= 0x4;
    if (p.nStreamKind == kKindJpegTiff || p.nStreamKind == kKindCmpTiff) fi->IFD = p.uIfdOffset;
    std::memset(fi->Compression, 0, sizeof(fi->Compression));
    std::strncpy(fi->Compression, text, sizeof(fi->Compression) - 1);
    fi->Width = p.nWidth;
    fi->Height = p.nFullHeight;
    fi->BitsPerPixel = p.nComponents == 1 ? p.nBitsPerSample : 24;
    fi->SizeMem = yx::flt::ImageBytes32(p.nWidth, p.nFullHeight, fi->BitsPerPixel);
    switch (p.nDensityUnit) {
    case 1:
        fi->XResolution = p.nXDensity;
        fi->YResolution = p.nYDensity;
        break;
    case 2:
        fi->XResolution = (p.nXDensity * 254 + 50) / 100;
        fi->YResolution = (p.nYDensity * 254 + 50) / 100;
        break;
    case 0:
        if (p.nXDensity) fi->YResolution = fi->XResolution * p.nYDensity / p.nXDensity;
        break;
    default:
        break;
    }
    fi->ViewPerspective = p.nViewPerspective;
    fi->Order = p.nBitsPerSample >= 9 ? ORDER_GRAY : (p.uFlags & kFlagTiffFirstTile) ? ORDER_RGB : ORDER_BGR;
    fi->PageNumber = p.nPage;
    if (fi->TotalPages < 1) fi->TotalPages = 1;
}

int OutputBits(const CmpCodecParams &p) { return p.nComponents == 1 ? p.nBitsPerSample : 24; }

} // namespace

int CmpOpenStreamOn(YorlCmpThreadData &t, CmpCodecParams &p) { return CmpOpenStream(t, p); }
void CmpCloseStream(YorlCmpThreadData &t) { FreeIo(t); }

int CmpParseHeader(YorlCmpThreadData &t, CmpCodecParams &p) {
    if (t.nMode != 0) return kErrBusy;
    if (!p.pfnSource) return kErrNoSource;
    CmpReaderReset(t);
    t.dec.nStreamWidth = 0;
    t.params = p;
    CmpCodecParams &a = t.params;
    for (int i = 0; i < 4; ++i) {
        a.pQuant[i] = t.aQuant[i];
        a.pDcTable[i] = t.aDc[i];
        a.pAcTable[i] = t.aAc[i];
    }
    int status;
    switch (a.nStreamKind) {
    case kKindCmp: status = (a.uFlags & kFlagMotion) ? CmpReadRawHeader(t, a) : CmpReadFileHeader(t, a); break;
    case kKindJpeg: status = CmpReadJpegHeader(t, a); break;
    case kKindJpegTiff: case kKindCmpTiff: status = TifParseHeader(t, a); break;
    default: status = kErrFormat; break;
    }
    if (status == kCmpOk) p = a;
    return status;
}

// Quality mapping of a save: internal quality, sampling row, line halving.
int CmpMapQuality(int nFormat, int nBits, int *pFactor, int *pRow, int *pHalved) {
    int f = *pFactor, row = 2, halved = 0;
    bool lossless = false;
    switch (nFormat) {
    case FILE_CMP: case FILE_YORL: case FILE_TIF_CMP: {
        static const int kNeg[9][3] = {{5, 2, 0},  {5, 1, 0},  {15, 1, 0}, {30, 1, 0}, {45, 3, 0},
                                       {90, 3, 0}, {55, 1, 1}, {93, 1, 1}, {93, 1, 1}};
        if (f >= -9 && f <= -1) {
            row = kNeg[-f - 1][1];
            halved = kNeg[-f - 1][2];
            f = kNeg[-f - 1][0];
        } else if (f >= 2 && f <= 7) {
            f += 6;
            row = 2;
        } else if (f >= 8 && f <= 48) {
            f += 6;
            row = 1;
        } else if (f >= 49 && f <= 94) {
            f += 6;
            row = 3;
        } else if (f >= 95 && f <= 100) {
            f += 6;
            row = 1;
        } else if (f >= 101 && f <= 255) {
            f /= 2;
            row = 1;
            halved = 1;
        } else {
            return kErrQuality;
        }
        break;
    }
    case FILE_JFIF: case FILE_JTIF: case FILE_YORL1JFIF: case FILE_YORL1JTIF: case FILE_EXIF_JPEG_411:
    case FILE_YORL2JFIF: case FILE_YORL2JTIF: case FILE_EXIF_JPEG: {
        const bool exif = nFormat == FILE_EXIF_JPEG || nFormat == FILE_EXIF_JPEG_411;
        if (f >= 2 && f <= 255) {
            row = (nFormat == FILE_JFIF || nFormat == FILE_JTIF) ? 2
                  : (nFormat == FILE_YORL1JFIF || nFormat == FILE_YORL1JTIF || nFormat == FILE_EXIF_JPEG_411) ? 3
                                                                                                              : 1;
        } else if (f == 0 && !exif) {
            lossless = true;
        } else {
            return kErrQuality;
        }
        break;
    }
    default:
        return kErrFormatNumber;
    }
    if (lossless) row = nBits == 8 ? 9 : nBits == 12 ? 10 : nBits == 16 ? 11 : 12;
    if (nBits >= 8 && nBits <= 16 && f != 0) row = 0;
    *pFactor = f;
    *pRow = row;
    *pHalved = halved;
    return kCmpOk;
}

// A file load answers the engine's statuses: the codec's own codes of a
// stream that ends early become -7, those of a stream it cannot read -9.
static int EdgeStatus(int status) {
    switch (status) {
    case kErrDry: case kErrShortSegment:
        return kErrRead;
    case kErrTableKind: case kErrStoredQuality: case kErrExif: case kErrColourKind: case kErrImageSize:
    case kErrTileSize: case kErrWindow: case kErrQuantTable: case kErrDcTable: case kErrAcTable: case kErrDcTables:
    case kErrAcTables: case kErrCrop: case kErrNoRows: case kErrRequestMode: case kErrCorrupt:
        return kErrFormat;
    default:
        return status;
    }
}

} // namespace yx::cmp

using namespace yx::cmp;

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *r) {
    if (!r || !r->pFileInfo || r->hFile < 0) return kErrFormat;
    YorlCmpThreadData *t = CmpThread();
    if (!t) return kErrNoMemory;
    if (t->nMode != 0) {
        // an operation is under way on this thread: it cannot be resumed
        t->nStreamPosition = 0;
        t->nScrambleStart = t->nScrambleLength = -1;
        return kErrBusy;
    }
    t->nChunkSize = 1024;
    t->hFile = r->hFile;
    t->pSourceBlock = nullptr;
    CmpCodecParams p;
    int status = CmpOpenStream(*t, p);
    if (status != kCmpOk) return status;
    if (r->LoadOptions.PageNumber > 0) p.nPage = r->LoadOptions.PageNumber;
    if (r->LoadOptions.Flags & LOADFILEOPTION_IFD) p.uIfdOffset = r->LoadOptions.IFD;
    status = CmpParseHeader(*t, p);
    CmpEndOperation(*t);
    if (status == kCmpOk) {
        const int size = CheckImageSize(p.nWidth, p.nFullHeight, OutputBits(p));
        if (size != YX_OK) status = size;
    }
    if (status == kCmpOk) FillFileInfo(p, r->pFileInfo);
    if (status == kCmpOk && (p.nStreamKind == kKindJpegTiff || p.nStreamKind == kKindCmpTiff) && r->pLoadContext &&
        (r->pLoadContext->uContextFlags & LOADCONTEXT_COUNT_PAGES)) {
        const int pages = TifCountPagesOfFile(r->hFile);
        if (pages > 0) r->pFileInfo->TotalPages = pages;
    }
    FreeIo(*t);
    return status == kCmpOk ? YX_OK : EdgeStatus(status);
}

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *r) {
    if (!r || !r->pBitmap || !r->pfnReadCallback) return YX_ERR_PARAMETER;
    if (!r->pszFile) return -8;
    YorlCmpThreadData *t = CmpThread();
    if (!t) return kErrNoMemory;
    if (t->nMode != 0) return kErrBusy;
    struct_YORL_Bitmap *rb = r->pBitmap;
    const int bpp = rb->nBitsPerPixel;
    if (bpp != 8 && bpp != 12 && bpp != 16 && bpp != 24) return YX_ERR_BPP;
    const YFILE h = Y_RedirectedOpen(r->pszFile, Y_O_BINARY | Y_O_RDONLY, Y_S_IREAD);
    if (h < 0) return kErrOpen;
    t->hFile = h;
    t->pSourceBlock = nullptr;
    t->nChunkSize = r->nReadBufferSize > 0 ? r->nReadBufferSize : 0x7C00;
    uint8_t *rowBuffer = nullptr;
    // the operation ends however the load does, an exception (memory) included
    bool ended = false;
    auto end = [&] {
        if (ended) return;
        ended = true;
        Y_RedirectedClose(h);
        std::free(rowBuffer);
        CmpEndOperation(*t);
        FreeIo(*t);
    };
    struct AtExit {
        decltype(end) &f;
        ~AtExit() { f(); }
    } atExit{end};
    CmpCodecParams p;
    int result = CmpOpenStream(*t, p);
    if (result == kCmpOk) {
        p.nPasses = r->LoadOptions.Passes;
        if (r->LoadOptions.PageNumber > 0) p.nPage = r->LoadOptions.PageNumber;
        if (r->LoadOptions.Flags & LOADFILEOPTION_IFD) p.uIfdOffset = r->LoadOptions.IFD;
        int variant = CmpDetectCpu();
        if (r->LoadOptions.Flags & 0x100) variant = 0;
        if ((r->LoadOptions.Flags & 0x200) && variant == 2) variant = 1;
        t->nVariant = variant;
        // the whole image: a JPEG may be wider than the record's default crop
        p.nCropRight = p.nCropBottom = 65535;
        // the engine would reorder B G R rows for an R G B target
        if (r->bRgbTarget) p.uFlags |= kFlagRgbRows;
        result = CmpStartDecode(*t, p);
    }
    if (result == kCmpOk && OutputBits(p) != bpp) result = YX_ERR_BPP;
    const int64_t rowBytes = (static_cast<int64_t>(bpp) * p.nWidth + 31) / 8 & ~int64_t{3};
    int32_t bandRows = t->nMcuH;
    // tiles narrower than the image are gathered a row of tiles at a time
    const bool tiled = result == kCmpOk && p.nTileWidth < p.nWidth && !(p.uFlags & kFlagLossless);
    if (tiled) bandRows = t->plan.nTileL;
    std::vector<uint8_t *> rows(static_cast<size_t>(bandRows > 64 ? bandRows : 64));
    // sequential bands are handed over a few at a time, at least kBatchBytes
    // of rows: a caller that copies or hands on each call pays for the call
    constexpr int64_t kBatchBytes = int64_t{512} << 10;
    int32_t batchBands = 1;
    if (result == kCmpOk && !tiled && !p.bLineHalved && !(p.uFlags & (kFlagProgressive | kFlagLossless)) &&
        bandRows > 0) {
        const int64_t band = rowBytes * bandRows;
        const int64_t bands = std::min<int64_t>((kBatchBytes + band - 1) / band, (p.nHeight + bandRows - 1) / bandRows);
        batchBands = static_cast<int32_t>(std::max<int64_t>(bands, 1));
    }
    if (result == kCmpOk) {
        rowBuffer = static_cast<uint8_t *>(
            std::calloc(static_cast<size_t>(rowBytes) * (static_cast<size_t>(bandRows) * batchBands + 1) + 64, 1));
        if (!rowBuffer) result = kErrNoMemory;
    }
    if (result == kCmpOk && bpp == 8) {
        RGBQUAD gray[256];
        for (int i = 0; i < 256; ++i)
            gray[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
        result = yx::flt::SetBitmapPalette(rb, gray, 256) == YX_OK ? kCmpOk : kErrNoMemory;
    }
    if (result == kCmpOk) {
        if (p.nDensityUnit == 1) {
            rb->nXResolution = p.nXDensity;
            rb->nYResolution = p.nYDensity;
        } else if (p.nDensityUnit == 2) {
            rb->nXResolution = (p.nXDensity * 254 + 50) / 100;
            rb->nYResolution = (p.nYDensity * 254 + 50) / 100;
        }
        rb->nViewPerspective = p.nViewPerspective;
        rb->nOrder = bpp > 8 && p.nComponents == 1 ? ORDER_GRAY : t->dec.bRgbRows ? ORDER_RGB : ORDER_BGR;
        if (rb->nOrder == ORDER_GRAY) Y_InitGrayParams(rb);
    }
    int answer = YX_OK; // what a callback said, or 2 after the last row
    bool answered = false;
    const int32_t infoHeight = r->pFileInfo && r->pFileInfo->Height > 0 ? r->pFileInfo->Height : p.nFullHeight;
    // rows decoded and not yet handed over (batchBands > 1): the first is pendingFirst
    int32_t pending = 0, pendingFirst = 0;
    auto flushPending = [&] {
        if (pending == 0) return true;
        const uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS | (pendingFirst == 0 ? READ_FIRST_ROW : 0u);
        const int cb = r->pfnReadCallback(r->pFileInfo, rb, rowBuffer, flags, pendingFirst, pending, r->pUserData);
        pending = 0;
        if (cb == YX_OK) return true;
        answer = cb;
        answered = true;
        return false;
    };
    while (result == kCmpOk) {
        uint8_t *band = rowBuffer + static_cast<size_t>(pending) * rowBytes;
        for (int i = 0; i < bandRows; ++i) rows[static_cast<size_t>(i)] = band + static_cast<size_t>(i) * rowBytes;
        int32_t rect[4];
        result = CmpDecodeNextRows(*t, rows.data(), rect);
        if (result != kCmpOk) {
            // the rows before the failing band are out first, as unbatched
            if (!flushPending()) result = kCmpOk;
            break;
        }
        if (rect[2] < rect[0]) {
            flushPending();
            break;
        }
        if (!t->params.bOutputReady || t->params.bHold) continue;
        // a band narrower than the image completes its rows only at the right edge
        if (rect[2] < p.nWidth - 1) continue;
        if (tiled) {
            // a row of tiles is complete with the last band of its last tile
            const int32_t top = rect[1] / bandRows * bandRows;
            if (rect[3] + 1 < top + bandRows && rect[3] < p.nHeight - 1) continue;
            rect[1] = top;
        }
        const int32_t n = rect[3] - rect[1] + 1;
        // a progressive pass says whether it is the first one shown and the final one
        const uint32_t pass = (p.uFlags & (kFlagProgressive | kFlagLossless)) == kFlagProgressive
                                  ? (t->params.uRowFlags & (READ_FIRST_PASS | READ_LAST_PASS))
                                  : READ_FIRST_PASS | READ_LAST_PASS;
        if (!p.bLineHalved) {
            uint32_t flags = pass;
            if (rect[1] == 0) flags |= READ_FIRST_ROW;
            if (rect[3] >= infoHeight - 1) flags |= READ_LAST_ROW;
            const int32_t rowsOut = rect[1] + n > infoHeight ? infoHeight - rect[1] : n;
            if (rowsOut <= 0) continue;
            int32_t first = rect[1], count = rowsOut;
            if (batchBands > 1) {
                if (pending > 0 && rect[1] != pendingFirst + pending) {
                    // not the rows that follow: those held go first, the band then starts a batch
                    if (!flushPending()) break;
                    std::memmove(rowBuffer, band, static_cast<size_t>(rowsOut) * rowBytes);
                }
                if (pending == 0) pendingFirst = rect[1];
                pending += rowsOut;
                // the batch waits for more while there is room, the file goes on and the band was whole
                if (!(flags & READ_LAST_ROW) && !t->in.bEndOfInput && rowsOut == n &&
                    pending + bandRows <= bandRows * batchBands)
                    continue;
                first = pendingFirst;
                count = pending;
                pending = 0;
                if (first == 0) flags |= READ_FIRST_ROW;
            }
            const int cb = r->pfnReadCallback(r->pFileInfo, rb, rowBuffer, flags, first, count, r->pUserData);
            if (cb != YX_OK) {
                answer = cb;
                answered = true;
                break;
            }
            if ((flags & READ_LAST_ROW) && (flags & READ_LAST_PASS)) {
                // the last rows made of bits the file no longer had: it was cut
                if (t->in.bEndOfInput && t->in.nValid < 0 &&
                    (!(p.uFlags & kFlagProgressive) || (p.uFlags & kFlagLossless))) {
                    result = YX_ERR_READ;
                    break;
                }
                answer = 2;
                answered = true;
                break;
            }
            // the file ended inside the picture: the rows decoded from its last
            // bytes are out; the rest would be made of nothing. A progressive
            // picture is shown whole from the coefficients that arrived.
            if (t->in.bEndOfInput && (!(p.uFlags & kFlagProgressive) || (p.uFlags & kFlagLossless))) {
                result = YX_ERR_READ;
                break;
            }
        } else {
            bool last = false;
            for (int32_t i = 0; i < n && !last; ++i)
                for (int k = 0; k < 2 && !last; ++k) {
                    const int32_t row = 2 * (rect[1] + i) + k;
                    if (row >= infoHeight) {
                        last = true;
                        break;
                    }
                    uint32_t flags = pass;
                    if (row == 0) flags |= READ_FIRST_ROW;
                    if (row == infoHeight - 1) flags |= READ_LAST_ROW;
                    const int cb = r->pfnReadCallback(r->pFileInfo, rb, rowBuffer + static_cast<size_t>(i) * rowBytes,
                                                      flags, row, 1, r->pUserData);
                    if (cb != YX_OK) {
                        answer = cb;
                answered = true;
                        last = true;
                    } else if ((flags & READ_LAST_ROW) && (flags & READ_LAST_PASS)) {
                        answer = 2;
                answered = true;
                        last = true;
                    }
                }
            if (last) break;
            if (t->in.bEndOfInput && (!(p.uFlags & kFlagProgressive) || (p.uFlags & kFlagLossless))) {
                result = YX_ERR_READ;
                break;
            }
        }
    }
    // a progressive picture shown from a scan that ended before its last row
    const bool cut = (p.uFlags & kFlagProgressive) && !(p.uFlags & kFlagLossless) && t->dec.bScanStopped;
    // a stream the decoder could not follow once the file had run dry was cut, not damaged
    if (result != kCmpOk && t->in.bEndOfInput && EdgeStatus(result) == kErrFormat) result = kErrRead;
    end();
    if (result != kCmpOk) return EdgeStatus(result);
    if (cut && (!answered || answer == 2)) return YX_ERR_READ;
    return answered ? answer : YX_OK;
}
