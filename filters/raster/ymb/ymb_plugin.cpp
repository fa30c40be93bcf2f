// YMB plug-in: the system's own arithmetic-coded bi-level format. Rows are
// delivered compressed (alternating run lengths), so compressed bitmaps load
// without ever being expanded.
#include "ymb_coder.h"

#include "flt_io.h"
#include "save_session.h"

#include <yx/yxkernel.h>

#include <cstdio>
#include <cstring>

using namespace yx::flt;
using namespace yx::ymb;

namespace {

// Both sizes count the four signature bytes and the two 4-byte palette entries that end the
// header.
constexpr size_t kShortHeader = 28, kLongHeader = 44;

// Common form of both headers. ParseFields leaves Palette alone, so it stays zero in fltInfo and
// is filled only by fltLoad.
struct Header {
    bool bLong = false;
    uint32_t uFlags = 0;
    int nBits = 1;
    int64_t nWidth = 0, nHeight = 0;
    int32_t nXRes = 0, nYRes = 0;
    uint32_t uLength = 40; // long form: header bytes after the magic
    RGBQUAD Palette[2]{};
};

// Reads the fields from the first 18 (short) or 34 (long) bytes.
bool ParseFields(const uint8_t *b, Header &h) {
    // The two signatures differ only in the case of the last letter, which decides between 16-bit
    // and 32-bit size fields. On a mismatch h keeps its defaults.
    if (!std::memcmp(b, "YxRI", 4)) {
        h.bLong = false;
        h.uFlags = Le32(b + 4);
        h.nBits = Le16(b + 8);
        h.nWidth = Le16(b + 10);
        h.nHeight = Le16(b + 12);
        h.nXRes = Le16(b + 14);
        h.nYRes = Le16(b + 16);
        return true;
    }
    if (!std::memcmp(b, "YxRi", 4)) {
        h.bLong = true;
        h.uLength = Le32(b + 4);
        h.uFlags = Le32(b + 8);
        h.nBits = Le16(b + 12);
        h.nWidth = Le32(b + 14);
        h.nHeight = Le32(b + 18);
        h.nXRes = Le32s(b + 22);
        h.nYRes = Le32s(b + 26);
        return true;
    }
    return false;
}

// Entries are stored blue, green, red; the fourth byte is dropped and set to 0.
void ReadPalette(const uint8_t *p, RGBQUAD *pal) {
    for (int i = 0; i < 2; ++i) pal[i] = {p[4 * i], p[4 * i + 1], p[4 * i + 2], 0};
}

// A bit set anywhere in 4 to 7 means bottom-up: 0x41 & 0xF0 = 0x40 gives BOTTOM_LEFT, while 0x01
// gives TOP_LEFT.
int ViewPerspectiveOf(uint32_t uFlags) { return (uFlags & 0xF0) ? BOTTOM_LEFT : TOP_LEFT; }

} // namespace


extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo || p->hFile < 0) return 0;
    uint8_t b[34];
    if (ReadAt(p->hFile, 0, b, 18) != 1) return 0;
    Header h;
    if (!ParseFields(b, h)) return 0;
    if (h.bLong && ReadAt(p->hFile, 18, b + 18, 16) != 1) return 0;
    // The first parse only settles the signature and form. The long fields reach past byte 18, so
    // they are taken again once all 34 bytes are in.
    ParseFields(b, h);
    // the coder's limit, before the engine sizes anything from the header
    if (h.nWidth < 1 || h.nWidth > Decoder::kMaxWidth || h.nHeight < 1) return -11;
    struct_file_information *fi = p->pFileInfo;
    DescribeImage(fi, FILE_YORL1BIT, h.nWidth, h.nHeight, h.nBits);
    fi->XResolution = h.nXRes;
    fi->YResolution = h.nYRes;
    fi->ViewPerspective = ViewPerspectiveOf(h.uFlags);
    fi->Order = 0;
    std::strncpy(fi->Compression, "Yorl Proprietary", sizeof fi->Compression - 1);
    fi->PageNumber = 1;
    // Announces the run-length rows that fltLoad hands over with READ_COMPRESSED; the OR keeps
    // flags set earlier.
    fi->Flags |= FILEINFO_COMPRESSED_ROWS;
    return 1;
}

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p || !p->pBitmap || !p->pfnReadCallback) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    YFILE fh = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (fh < 0) return -10;
    FileCloser closer{fh};
    uint8_t b[kLongHeader];
    if (Y_RedirectedRead(fh, b, kShortHeader) != static_cast<int>(kShortHeader)) return -7;
    Header h;
    // An unknown signature leaves nWidth at 0, so such a file ends at the size check below with
    // -11.
    if (!ParseFields(b, h)) h.bLong = false; // anything else is read as the short form
    if (h.bLong) {
        if (Y_RedirectedRead(fh, b + kShortHeader, kLongHeader - kShortHeader) !=
            static_cast<int>(kLongHeader - kShortHeader))
            return -7;
        // uLength leaves out the 4-byte signature, so 40 matches the 44 bytes already read. A
        // value of 48 skips 8 more, which puts the file position on the first coded byte, where
        // the decoder starts reading.
        if (h.uLength > 40 && Y_RedirectedSeek(fh, static_cast<int32_t>(h.uLength - 40), SEEK_CUR) < 0) return -4;
        ReadPalette(b + 36, h.Palette);
    } else {
        ReadPalette(b + 20, h.Palette);
    }
    // Change lists mark their ends with 30000 and runs are 16-bit.
    if (h.nWidth < 1 || h.nWidth > Decoder::kMaxWidth || h.nHeight < 1) return -11;
    const int w = static_cast<int>(h.nWidth);
    const int64_t height = h.nHeight;

    struct_YORL_Bitmap *bmp = p->pBitmap;
    const struct_file_information *fi = p->pFileInfo;
    // Resolution and orientation come from the caller's information record, not from the header
    // just parsed; without a record the bitmap keeps its own values.
    if (fi) {
        bmp->nXResolution = fi->XResolution;
        bmp->nYResolution = fi->YResolution;
        bmp->nViewPerspective = fi->ViewPerspective;
    }
    if (int st = SetBitmapPalette(bmp, h.Palette, 2); st != 1) return st;

    const size_t bufSize = p->nReadBufferSize > 0 ? static_cast<size_t>(p->nReadBufferSize) : 0x8000;
    Decoder dec(w, [fh](uint8_t *dst, size_t n) { return Y_RedirectedRead(fh, dst, static_cast<uint32_t>(n)); },
                bufSize);
    if (int st = dec.Start(); st != 1) return st;
    // Room for the worst row: at width 29, alternating pixels that start with a 1 need an empty
    // run of 0s plus 29 runs, 4 + 30 * 2 = 64 of the 66 bytes.
    auto *row = static_cast<uint8_t *>(Y_OsAlloc(static_cast<uint32_t>(2 * w + 8)));
    if (!row) return -1;
    // Frees the row on every way out of the loop, including decoder errors and a callback that
    // stops the load.
    struct Free {
        void *q;
        ~Free() { Y_OsFree(q); }
    } release{row};
    for (int64_t r = 0; r < height; ++r) {
        if (int st = dec.Row(row); st != 1) return st;
        // Each row is complete in one pass, so both pass flags are set every time; an image of one
        // row also gets both row flags.
        uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS | READ_COMPRESSED;
        if (r == 0) flags |= READ_FIRST_ROW;
        if (r == height - 1) flags |= READ_LAST_ROW;
        // The next row overwrites the same buffer, so the callback has to use the data before it
        // returns. A status other than 1 ends the load and is returned unchanged.
        const int st = p->pfnReadCallback(p->pFileInfo, bmp, row, flags, static_cast<int>(r), 1, p->pUserData);
        if (st != 1) return st;
    }
    return 1;
}

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p || !p->pBitmap || !p->pszFile) return YX_ERR_PARAMETER;
    if (p->nBitsPerPixel != 1) return -27;
    YFILE fh = Y_RedirectedOpen(p->pszFile, kOpenCreate, Y_S_IWRITE);
    if (fh < 0) return -14;
    FileCloser closer{fh};
    SaveSession session(p);
    int st = session.Start(1);
    if (st < 1) return st;

    const struct_YORL_Bitmap *bmp = p->pBitmap;
    const int64_t w = session.Width(), h = session.Height();
    RGBQUAD pal[256];
    session.Palette(pal, 2);
    // Any orientation other than TOP_LEFT is written as 0x41, which reads back as BOTTOM_LEFT.
    const uint32_t flags = bmp->nViewPerspective == TOP_LEFT ? 0x01 : 0x41;
    uint8_t hd[kLongHeader] = {};
    size_t hdLen;
    // One side over 65535 is enough to need the long form: 1728 x 70000 takes the 44-byte header.
    if (w <= 0xFFFF && h <= 0xFFFF) {
        std::memcpy(hd, "YxRI", 4);
        PutLe32(hd + 4, flags);
        PutLe16(hd + 8, 1);
        PutLe16(hd + 10, static_cast<uint32_t>(w));
        PutLe16(hd + 12, static_cast<uint32_t>(h));
        PutLe16(hd + 14, static_cast<uint32_t>(bmp->nXResolution));
        PutLe16(hd + 16, static_cast<uint32_t>(bmp->nYResolution));
        PutLe16(hd + 18, 2);
        hdLen = kShortHeader;
    } else {
        std::memcpy(hd, "YxRi", 4);
        // Header bytes after the signature, 44 - 4, so fltLoad has nothing extra to skip.
        PutLe32(hd + 4, 40);
        PutLe32(hd + 8, flags);
        PutLe16(hd + 12, 1);
        PutLe32(hd + 14, static_cast<uint32_t>(w));
        PutLe32(hd + 18, static_cast<uint32_t>(h));
        PutLe32(hd + 22, static_cast<uint32_t>(bmp->nXResolution));
        PutLe32(hd + 26, static_cast<uint32_t>(bmp->nYResolution));
        PutLe16(hd + 34, 2);
        hdLen = kLongHeader;
    }
    // The palette fills the last 8 bytes of either form, at 20 or 36, where fltLoad looks for it.
    // The fourth byte of each entry stays 0 from the initialiser.
    uint8_t *pe = hd + hdLen - 8;
    for (int i = 0; i < 2; ++i) {
        pe[4 * i] = pal[i].rgbBlue;
        pe[4 * i + 1] = pal[i].rgbGreen;
        pe[4 * i + 2] = pal[i].rgbRed;
    }
    if (Y_RedirectedWrite(fh, hd, static_cast<uint32_t>(hdLen)) != static_cast<int>(hdLen)) return -5;

    // A short write, as on a full disk, becomes -5, which stops the encoder.
    Encoder enc(static_cast<int>(w), [fh](const uint8_t *q, size_t n) {
        return Y_RedirectedWrite(fh, q, static_cast<uint32_t>(n)) == static_cast<int>(n) ? 1 : -5;
    });
    for (int64_t y = 0; y < h; ++y) {
        // The session must fill its buffer with row y before the encoder codes it.
        if ((st = session.Row(static_cast<int>(y))) != 1) return st;
        if ((st = enc.Row(session.Buffer())) != 1) return st;
    }
    // The coder still holds output after the last row, so the stream is complete only after
    // Finish, and a write that fails here becomes the result of the save.
    return enc.Finish();
}
