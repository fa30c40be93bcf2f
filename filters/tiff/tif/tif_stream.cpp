// Already-compressed data stored as a TIFF page: the start writes the
// directory of a one-strip page, data calls append blocks, the stop fixes the
// strip's byte count and links the page into the file.
#include "tif_save.h"

#include <cstring>
#include <new>

namespace yx::tif {
namespace {

// What the stop needs of the page, kept in the record's plug-in words.
struct StreamState {
    char cOrder;
    uint8_t bRenumber;
    uint16_t uMagic;
    uint32_t uIfd;
    uint32_t uLinkPos;
    uint32_t uNext;
    uint32_t uAppend;
    uint32_t uOptFlags;
};
// Start and stop copy the state with memcpy, so a larger struct would run over whatever follows
// PluginState in the record.
static_assert(sizeof(StreamState) <= sizeof(YorlSaveData{}.PluginState), "stream state fits the record");

bool Known(int c) { return c == kHuffman || c == kGroup3 || c == kGroup4 || c == kLzw || c == kPackBits; }

// The handle enters the record only once the directory is written and the state saved. Until then
// hFile stays -1, which the data and stop calls take as "nothing open".
int Start(YorlSaveData *r) {
    r->hFile = -1;
    const int bits = r->nBitsPerPixel;
    // A palette page needs a full table: 4 bits per pixel require at least 16 colours. Testing
    // bits < 1 first keeps a negative count out of the shift.
    if (bits <= 8 && (!r->pPalette || bits < 1 || r->nColors < (1 << bits))) return YX_ERR_PARAMETER;
    if (!Known(r->nCompression)) return YX_ERR_NOT_AVAILABLE;
    r->uBytesWritten = 0;
    PlaceRequest rq;
    rq.pszFile = r->pszFile;
    rq.nPage = r->SaveOptions.PageNumber;
    rq.uOptFlags = r->SaveOptions.Flags;
    rq.uIfd = r->SaveOptions.IFD;
    TiffWriteCursor w;
    int st = OpenPageForWriting(rq, w);
    if (st != YX_OK) return st;

    // Sized for the 8-bit case, 256 entries of three bytes. It is declared at function level
    // because the layout points into it until WriteDirectory returns.
    uint8_t triplets[3 * 256] = {};
    const uint8_t *palette = nullptr;
    if (bits <= 8) {
        for (int i = 0; i < (1 << bits); ++i) {
            triplets[3 * i] = r->pPalette[i].rgbRed;
            triplets[3 * i + 1] = r->pPalette[i].rgbGreen;
            triplets[3 * i + 2] = r->pPalette[i].rgbBlue;
        }
        palette = triplets;
    }
    if (bits > 8 && bits <= 16 && r->nOrder == ORDER_GRAY) w.uFlags |= kWriteGray;
    // The compressed size is unknown at this stage, so the directory carries 0 until the stop call
    // writes the total.
    const uint32_t expected = 0;
    DirectoryLayout d;
    d.nWidth = r->nWidth;
    d.nHeight = r->nHeight;
    d.nBits = bits;
    d.pPalette = palette;
    d.nStrips = 1;
    d.pExpected = &expected;
    d.nRowsPerStrip = r->nHeight;
    d.nCompression = r->nCompression;
    d.nViewPerspective = TOP_LEFT;
    d.nXRes = r->nXResolution;
    d.nYRes = r->nYResolution;
    d.pComments = r->pThreadData;
    d.uOptFlags = r->SaveOptions.Flags;
    d.pTags = r->pTags;
    st = WriteDirectory(w, d);
    if (st != YX_OK) {
        Y_RedirectedClose(w.hFile);
        return st;
    }
    StreamState s{w.cOrder, static_cast<uint8_t>(w.bRenumber), w.uMagic, w.uIfd, w.uLinkPos, w.uNext, w.uAppend,
                  r->SaveOptions.Flags};
    std::memcpy(r->PluginState, &s, sizeof(s));
    // Points past the 2-byte entry count to the first directory entry; the stop call subtracts the
    // 2 again to find the directory.
    r->uDirectoryPos = w.uIfd + 2;
    r->hFile = w.hFile;
    return YX_OK;
}

} // namespace
} // namespace yx::tif

using namespace yx::tif;

extern "C" YX_EXPORT int fltStartSaveData(YorlSaveData *r) {
    if (!r) return YX_ERR_PARAMETER;
    // An allocation failure is turned into an error code here so that it does not leave a function
    // with C linkage.
    try {
        return Start(r);
    } catch (const std::bad_alloc &) {
        if (r->hFile >= 0) Y_RedirectedClose(r->hFile);
        r->hFile = -1;
        return YX_ERR_NO_MEMORY;
    }
}

extern "C" YX_EXPORT int fltSaveData(YorlSaveData *r) {
    if (!r || r->hFile < 0) return YX_ERR_WRITE;
    // Tested before pData, so an empty block succeeds even with a null pointer.
    if (r->uDataSize == 0) return YX_OK;
    if (!r->pData) return YX_ERR_PARAMETER;
    if (WriteAll(r->hFile, r->pData, r->uDataSize) != YX_OK) return YX_ERR_WRITE;
    // Counted after the whole block is written; this sum becomes the strip's byte count.
    r->uBytesWritten += r->uDataSize;
    return YX_OK;
}

extern "C" YX_EXPORT int fltStopSaveData(YorlSaveData *r) {
    // A second stop, or a stop after a failed start, ends here with success because hFile is -1.
    if (!r || r->hFile < 0) return YX_OK;
    StreamState s;
    std::memcpy(&s, r->PluginState, sizeof(s));
    TiffWriteCursor w;
    w.hFile = r->hFile;
    w.cOrder = s.cOrder;
    w.uMagic = s.uMagic;
    w.uIfd = s.uIfd;
    w.uLinkPos = s.uLinkPos;
    w.uNext = s.uNext;
    w.uAppend = s.uAppend;
    w.bRenumber = s.bRenumber != 0;
    const uint32_t total = r->uBytesWritten;
    // failures here are not reported; the page is linked only when its strip table is right
    try {
        // The directory is located from the record's uDirectoryPos, not from the saved state, so
        // the caller must leave that field alone between start and stop.
        if (FinishStripTable(w.hFile, w.cOrder, r->uDirectoryPos - 2, &total, 1) == YX_OK) CommitPage(w, s.uOptFlags);
    } catch (const std::bad_alloc &) {
    }
    Y_RedirectedClose(r->hFile);
    r->hFile = -1;
    return YX_OK;
}
