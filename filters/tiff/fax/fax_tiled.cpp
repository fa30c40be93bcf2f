// Fax-coded pictures cut into tiles (strips are tiles as wide as the
// picture): Y_LoadTiledFax and Y_SaveTiledFax.
#include "fax_lib.h"
#include "export_guard.h"

#include <flt_io.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace yx::fax {

namespace {

uint32_t LoadCount(const uint8_t *p) {
    uint32_t n;
    std::memcpy(&n, p, 4);
    return n;
}

// Bytes of one row of the compressed-row form.
size_t ListBytes(const uint8_t *p) { return 4 + 2 * static_cast<size_t>(LoadCount(p)); }

// Copies one run list cut (or, when short, extended in its last colour) to
// exactly `pixels`; answers the bytes written.
size_t CopyCut(const uint8_t *src, uint8_t *dst, uint32_t pixels) {
    const uint32_t n = LoadCount(src);
    uint32_t sum = 0, k = 0;
    for (uint32_t i = 0; i < n && sum < pixels; ++i) {
        uint16_t run;
        std::memcpy(&run, src + 4 + 2 * i, 2);
        const uint16_t take = static_cast<uint16_t>(std::min<uint32_t>(run, pixels - sum));
        std::memcpy(dst + 4 + 2 * k++, &take, 2);
        sum += take;
    }
    if (sum < pixels) {
        uint16_t last = 0;
        if (k) std::memcpy(&last, dst + 4 + 2 * (k - 1), 2);
        else k = 1;
        last = static_cast<uint16_t>(last + (pixels - sum));
        std::memcpy(dst + 4 + 2 * (k - 1), &last, 2);
    }
    std::memcpy(dst, &k, 4);
    return 4 + 2 * static_cast<size_t>(k);
}

// The temporary compressed bitmap that gathers one row of tiles.
struct TileRowBitmap {
    struct_YORL_Bitmap bm{};
    bool made = false;
    ~TileRowBitmap() {
        if (made) {
            Y_ReleaseBitmap(&bm);
            Y_FreeBitmap(&bm);
        }
    }
};

// Copies `len` bits of src starting at bit sx to dst from bit 0; the rest
// of dst's `bytes` bytes is the background byte. src must be readable one
// byte past the last bit copied.
void CopyBits(uint8_t *dst, size_t bytes, const uint8_t *src, uint32_t sx, uint32_t len, uint8_t bg) {
    std::memset(dst, bg, bytes);
    const uint8_t *s = src + (sx >> 3);
    const unsigned sh = sx & 7;
    const uint32_t full = len / 8;
    for (uint32_t k = 0; k < full; ++k)
        dst[k] = sh ? static_cast<uint8_t>((s[k] << sh) | (s[k + 1] >> (8 - sh))) : s[k];
    if (len & 7) {
        const uint8_t v = sh ? static_cast<uint8_t>((s[full] << sh) | (s[full + 1] >> (8 - sh))) : s[full];
        const uint8_t keep = static_cast<uint8_t>(0xFF00u >> (len & 7));
        dst[full] = static_cast<uint8_t>((v & keep) | (bg & ~keep));
    }
}

int WriteAll(YFILE h, const uint8_t *p, uint32_t n) {
    return Y_RedirectedWrite(h, p, n) == static_cast<int>(n) ? YX_OK : YX_ERR_WRITE;
}

} // namespace

} // namespace yx::fax

using namespace yx::fax;

YX_API int Y_LoadTiledFax(FLTLOADPARAMS *pLoad, YFILE hFile, _LOADINFO *pInfo, FaxTileLayout *pLayout,
                          struct_file_information *pFileInfo, struct_YORL_Bitmap *pBitmap,
                          FILEREADCALLBACK pfnCallback, int nBitsPerPixel, void *pUserData,
                          const uint8_t *pUncompressed) try {
    if (nBitsPerPixel != 1 || !pLayout || !pLayout->pOffsets || !pInfo || !pBitmap) return YX_ERR_PARAMETER;
    const auto &info = *reinterpret_cast<const LOADINFOHEAD *>(pInfo);
    const int64_t W = pBitmap->nWidth, H = pBitmap->nHeight;
    const int64_t tw = pLayout->nTileWidth, tl = pLayout->nTileLength;
    if (W <= 0 || H < 0 || tw <= 0 || tl <= 0 || pLayout->nTileCount < 0) return YX_ERR_PARAMETER;
    if (tw > kMaxWidth) return YX_ERR_RANGE; // pictures wider than that come in narrower tiles
    const int64_t across = (W + tw - 1) / tw, down = (H + tl - 1) / tl;
    const int64_t count = pLayout->nTileCount;
    const int64_t fullHeight = pFileInfo ? pFileInfo->Height : H;

    TileRowBitmap tmp;
    if (across > 1) {
        if (tl > 0x7FFFFFFF) return YX_ERR_PARAMETER;
        Y_InitBitmap(&tmp.bm, static_cast<int>(W), static_cast<int>(std::min(tl, std::max<int64_t>(H, 1))), 1);
        const int s = Y_AllocateBitmap(&tmp.bm, ALLOC_MAPPED | ALLOC_COMPRESSED);
        if (s != YX_OK) return s;
        tmp.made = true;
        Y_AccessBitmap(&tmp.bm);
    }
    const size_t rawBytes = static_cast<size_t>((tw + 7) / 8);
    const size_t rowBytes = std::max<size_t>(static_cast<size_t>(std::max(pBitmap->nBytesPerLine, 0)), rawBytes) + 8;
    const size_t runBytes = std::max({2 * std::max<size_t>(static_cast<size_t>(W) + 3, 65500),
                                      RunRowBytes(static_cast<uint32_t>(W)), RunRowBytes(static_cast<uint32_t>(tw))});
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[rowBytes]);
    std::unique_ptr<uint8_t[]> runs(new (std::nothrow) uint8_t[runBytes]);
    std::unique_ptr<uint8_t[]> cut(new (std::nothrow) uint8_t[runBytes]);
    if (!row || !runs || !cut) return YX_ERR_NO_MEMORY;
    int s = PrepareBitmap(pBitmap, info);
    if (s != YX_OK) return s;

    DecoderImpl dec;
    CodingParams p;
    p.format = info.Format;
    p.width = static_cast<uint32_t>(tw);
    p.lsbFirst = (info.Flags & LOADINFO_LSB) != 0;

    int64_t delivered = 0, t = 0;
    bool first = true;
    auto deliver = [&](uint8_t *rows, int n, bool emptyEnds) {
        const bool last = delivered + n >= fullHeight || (emptyEnds && n == 0);
        const int r = pfnCallback ? pfnCallback(pFileInfo, pBitmap, rows, BatchFlags(first, last),
                                                static_cast<int>(delivered), n, pUserData)
                                  : YX_OK;
        first = false;
        delivered += n;
        return r;
    };

    bool lastTileRow = false;
    for (int64_t r = 0; r < down && !lastTileRow; ++r) {
        int64_t rowsR = std::min(tl, H - r * tl);
        for (int64_t c = 0; c < across; ++c, ++t) {
            if (t < count) {
                const int64_t pos = int64_t{pLayout->pOffsets[t]} + info.Offset;
                if (pos < 0 || pos > 0x7FFFFFFF || Y_RedirectedSeek(hFile, static_cast<int32_t>(pos), 0) != pos)
                    return YX_ERR_SEEK;
            }
            const bool raw = pUncompressed && t < count && pUncompressed[t];
            if (!raw) {
                s = dec.Start(p, FileSource(hFile));
                if (s != YX_OK) return s;
            }
            // One listed strip for a taller picture: it holds every remaining row.
            if (t == count - 1 && across == 1 && delivered + rowsR < H) {
                rowsR = H - delivered;
                lastTileRow = true;
            }
            const uint32_t pixels = static_cast<uint32_t>(std::min(tw, W - c * tw));
            int64_t got = 0;
            while (got < rowsR) {
                int n;
                if (raw) {
                    if (Y_RedirectedRead(hFile, row.get(), static_cast<uint32_t>(rawBytes)) !=
                        static_cast<int>(rawBytes))
                        return YX_ERR_READ;
                    Y_CompressRow(runs.get(), row.get(), 0, static_cast<int>(pixels));
                    n = 1;
                } else {
                    n = dec.DecodeRuns(runs.get(), runBytes, static_cast<int>(std::min<int64_t>(rowsR - got, 0xFFFF)));
                    if (n < 0) return n;
                }
                if (across == 1) {
                    uint8_t *batch = runs.get();
                    if (tw > W) { // a tile wider than the picture: cut its rows at the edge
                        const uint8_t *src = runs.get();
                        uint8_t *dst = cut.get();
                        for (int i = 0; i < n; ++i) {
                            dst += CopyCut(src, dst, static_cast<uint32_t>(W));
                            src += ListBytes(src);
                        }
                        batch = cut.get();
                    }
                    const int cb = deliver(batch, n, true);
                    if (cb != YX_OK) return cb;
                } else {
                    const uint8_t *src = runs.get();
                    for (int i = 0; i < n; ++i) {
                        CopyCut(src, cut.get(), pixels);
                        src += ListBytes(src);
                        s = Y_PutBitmapRowColCompressed(&tmp.bm, row.get(), cut.get(), static_cast<int>(got + i),
                                                        static_cast<int>(c * tw), pixels);
                        if (s != YX_OK) return s;
                    }
                }
                if (n == 0) break;
                got += n;
            }
        }
        if (across > 1) {
            const int64_t band = std::max<int64_t>(1, static_cast<int64_t>(runBytes / RunRowBytes(static_cast<uint32_t>(W))));
            for (int64_t y = 0; y < rowsR; y += band) {
                const int k = static_cast<int>(std::min(band, rowsR - y));
                s = Y_GetBitmapRowCompressed(&tmp.bm, row.get(), runs.get(), static_cast<uint32_t>(y),
                                             static_cast<uint32_t>(k));
                if (s != YX_OK) return s;
                const int cb = deliver(runs.get(), k, false);
                if (cb != YX_OK) return cb;
            }
        }
    }
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_SaveTiledFax(FLTSAVEPARAMS *pSave, YFILE hFile, struct_YORL_Bitmap *pBitmap, FaxTileLayout *pLayout,
                          uint8_t *pUncompressed, int nHeaderSize, int nBitsPerPixel, int nFormat, uint32_t uFlags,
                          FILESAVECALLBACK pfnSupplier, void *pSupplierData, uint32_t *puBytesWritten,
                          uint32_t uOptions, FAXROWCALLBACK pfnRowCallback, void *pCallbackData) try {
    if (nBitsPerPixel != 1 || !pLayout || !pSave || !pBitmap) return YX_ERR_PARAMETER;
    if (pUncompressed && !pLayout->pByteCounts) return YX_ERR_PARAMETER;
    const int64_t tw = pLayout->nTileWidth, tl = pLayout->nTileLength;
    if (tw <= 0 || tl <= 0 || nHeaderSize < 0) return YX_ERR_PARAMETER;
    if (tw > kMaxWidth) return YX_ERR_RANGE;

    RowSupply rows(pSave, pBitmap, uFlags, pfnSupplier, pSupplierData);
    int s = rows.Start();
    if (s <= 0) return s;
    const int64_t W = rows.Width(), H = rows.Height();
    const int64_t across = (W + tw - 1) / tw, down = (H + tl - 1) / tl;
    const int64_t tiles = across * down;
    if (tiles > 0x3FFFFFFF) return YX_ERR_RANGE;

    const size_t tileBytes = static_cast<size_t>((tw + 7) / 8);
    const size_t srcBytes = static_cast<size_t>((W + 7) / 8);
    std::unique_ptr<uint8_t[]> tileRow(new (std::nothrow) uint8_t[tileBytes + 8]);
    std::unique_ptr<uint8_t[]> picRow(new (std::nothrow) uint8_t[srcBytes + 8]);
    if (!tileRow || !picRow) return YX_ERR_NO_MEMORY;
    std::vector<uint32_t> ownOffsets;
    uint32_t *offsets = pLayout->pOffsets;
    if (pLayout->pByteCounts && !offsets) {
        try {
            ownOffsets.resize(static_cast<size_t>(tiles));
        } catch (...) {
            return YX_ERR_NO_MEMORY;
        }
        offsets = ownOffsets.data();
    }
    const uint8_t bg = rows.Inverted() ? 0xFF : 0x00; // the colour of palette entry 0
    std::vector<uint8_t> header(static_cast<size_t>(nHeaderSize), bg);
    const int32_t start = Y_RedirectedSeek(hFile, 0, 1);
    if (start < 0) return YX_ERR_SEEK;
    if (pUncompressed) std::memset(pUncompressed, 0, static_cast<size_t>(tiles));

    CodingParams p;
    p.format = nFormat;
    p.width = static_cast<uint32_t>(tw);
    p.lsbFirst = (uOptions & 1) != 0;
    int64_t rel = 0;     // bytes written since the start position
    uint64_t coded = 0;  // coded bytes over all tiles

    // Fills tileRow with tile row i of tile (r, c): 1 or a stopping status.
    auto fetch = [&](int64_t r, int64_t c, int64_t i) {
        const int64_t y = r * tl + i;
        if (y >= H) {
            std::memset(tileRow.get(), bg, tileBytes);
            return YX_OK;
        }
        int st = rows.Row(rows.TopDown(static_cast<int>(y)));
        if (st != YX_OK) return st;
        if (pfnRowCallback) {
            st = pfnRowCallback(rows.Rows(), rows.Buffer(), pCallbackData);
            if (st != YX_OK) return st;
        }
        std::memcpy(picRow.get(), rows.Buffer(), srcBytes);
        std::memset(picRow.get() + srcBytes, 0, 8);
        CopyBits(tileRow.get(), tileBytes, picRow.get(), static_cast<uint32_t>(c * tw),
                 static_cast<uint32_t>(std::min(tw, W - c * tw)), bg);
        return YX_OK;
    };

    for (int64_t r = 0; r < down; ++r) {
        for (int64_t c = 0; c < across; ++c) {
            const int64_t t = r * across + c;
            EncoderImpl enc;
            s = enc.Start(p, FileSink(hFile));
            if (s != YX_OK) {
                enc.Finish();
                return s;
            }
            if (nHeaderSize && WriteAll(hFile, header.data(), static_cast<uint32_t>(nHeaderSize)) != YX_OK) {
                enc.Finish();
                return YX_ERR_WRITE;
            }
            const int64_t dataStart = rel + nHeaderSize;
            for (int64_t i = 0; i < tl; ++i) {
                s = fetch(r, c, i);
                if (s == YX_OK) s = enc.EncodeRow(tileRow.get());
                if (s != YX_OK) {
                    enc.Finish();
                    return s;
                }
            }
            s = enc.Finish();
            if (s != YX_OK) return s;
            int64_t bytes = enc.Total();
            if (bytes > 65000 && pUncompressed) { // too big coded: the tile goes raw
                pUncompressed[t] = 1;
                bytes = tl * static_cast<int64_t>(tileBytes);
                if (start + dataStart > 0x7FFFFFFF ||
                    Y_RedirectedSeek(hFile, static_cast<int32_t>(start + dataStart), 0) != start + dataStart)
                    return YX_ERR_SEEK;
                for (int64_t i = 0; i < tl; ++i) {
                    s = fetch(r, c, i);
                    if (s == YX_OK) s = WriteAll(hFile, tileRow.get(), static_cast<uint32_t>(tileBytes));
                    if (s != YX_OK) return s;
                }
            }
            if (offsets) offsets[t] = static_cast<uint32_t>(dataStart);
            if (pLayout->pByteCounts) pLayout->pByteCounts[t] = static_cast<uint32_t>(bytes);
            rel = dataStart + bytes;
            coded += static_cast<uint64_t>(bytes);
        }
    }
    if (puBytesWritten) *puBytesWritten = static_cast<uint32_t>(coded);
    return YX_OK;
} YX_CATCH(-1)
