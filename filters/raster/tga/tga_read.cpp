// TGA: recognising files and loading them, plain or run-length coded.
#include "tga_internal.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace yx::tga {

using namespace yx::flt;

// The depth and width tests come before the type tests, so a header with both a bad depth and a
// bad type gives 0, not YX_ERR_FORMAT. hd is filled before the checks and may be used only after a
// result of 1.
int ReadHeader(YFILE h, Header &hd) {
    hd = Header{};
    uint8_t b[kHeaderBytes];
    if (ReadAt(h, 0, b, kHeaderBytes) != YX_OK) return 0;
    hd.uIdLength = b[0];
    hd.nMapType = b[1];
    hd.nImageType = b[2];
    hd.uMapFirst = Le16(b + 3);
    hd.uMapLength = Le16(b + 5);
    hd.nMapEntryBits = b[7];
    hd.uWidth = Le16(b + 12);
    hd.uHeight = Le16(b + 14);
    hd.nDepth = b[16];
    hd.bTopDown = (b[17] & 0x20) != 0;
    hd.bRightToLeft = (b[17] & 0x10) != 0;
    const int d = hd.nDepth;
    if (d != 8 && d != 16 && d != 24 && d != 32) return 0;
    // The limits keep a row within 64000 file bytes: 64000 x 1, 32000 x 2, 20000 x 3 = 60000 and
    // 16000 x 4.
    const uint32_t limit = d == 8 ? 64000 : d == 16 ? 32000 : d == 24 ? 20000 : 16000;
    if (hd.uWidth > limit) return 0;
    const int t = hd.nImageType;
    if (hd.nMapType > 1 || !(t == 1 || t == 2 || t == 3 || t == 9 || t == 10 || t == 11)) return YX_ERR_FORMAT;
    if (hd.bColourMapped()) {
        // This must come before the next test, which refuses a colour-mapped image whose map type
        // is not 1.
        if (hd.nMapType == 0 && hd.uMapLength != 0) hd.nMapType = 1;
        if (d != 8 || hd.nMapType != 1) return YX_ERR_FORMAT;
    }
    // An entry of 0 bits would take (0 + 7) / 8 = 0 bytes, and the declared map would vanish from
    // DataOffset. True-colour images that carry a map are held to this as well.
    if (hd.nMapType == 1 && hd.uMapLength > 0 && hd.nMapEntryBits == 0) return YX_ERR_FORMAT;
    if (hd.uWidth == 0 || hd.uHeight == 0) return YX_ERR_FORMAT;
    const int status = CheckImageSize(hd.uWidth, hd.uHeight, hd.OutBits());
    if (status != YX_OK) return status;
    // a run-length packet of 1 + pixel bytes holds at most 128 pixels
    const int32_t size = Y_RedirectedSeek(h, 0, 2);
    const uint64_t pixels = uint64_t{hd.uWidth} * hd.uHeight, px = static_cast<uint64_t>(d / 8);
    // Packets are counted over the whole image because a run may cross a row end. For 100 x 100
    // pixels at 24 bits that is 10127 / 128 = 79 packets of 4 bytes, 316 in all, against 30000
    // bytes when plain.
    const uint64_t least = hd.bRunLength() ? (pixels + 127) / 128 * (1 + px) : pixels * px;
    // With a negative size the test is skipped, and a short file shows up only when its rows are
    // read.
    if (size >= 0 && static_cast<uint64_t>(hd.DataOffset()) + least > static_cast<uint64_t>(size)) return YX_ERR_READ;
    return 1;
}

namespace {

// A colour-map entry of 1 to 4 bytes as a palette entry.
RGBQUAD MapEntry(const uint8_t *e, int bits) {
    if (bits > 16) return {e[0], e[1], e[2], 0};
    if (bits > 8) {
        const uint32_t v = Le16(e);
        // Copying the top bits into the low ones makes 5 bits span the full byte: 31 gives 248 | 7
        // = 255, 16 gives 128 | 4 = 132 and 0 stays 0.
        auto widen = [](uint32_t c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); };
        return {widen(v & 31), widen((v >> 5) & 31), widen((v >> 10) & 31), 0};
    }
    return {e[0], e[0], e[0], 0};
}

// The palette of an image of up to 8 bits: 1, or -9 when the map cannot be read.
int ReadPalette(YFILE h, const Header &hd, RGBQUAD *pal, int &n) {
    n = 0;
    if (hd.bColourMapped()) {
        const uint32_t entry = (static_cast<uint32_t>(hd.nMapEntryBits) + 7) / 8;
        // An 8-bit pixel cannot index past entry 255, so a longer map is cut here; DataOffset
        // still counts all of it, and the pixels are found behind the unread rest.
        const uint32_t used = std::min<uint32_t>(hd.uMapLength, 256);
        std::vector<uint8_t> raw(static_cast<size_t>(used) * entry + 4);
        if (used > 0 && ReadAt(h, kHeaderBytes + int64_t{hd.uIdLength}, raw.data(), used * entry) != YX_OK)
            return YX_ERR_FORMAT;
        for (uint32_t i = hd.uMapFirst; i < used; ++i) pal[i] = MapEntry(&raw[i * entry], hd.nMapEntryBits);
        // Entries that the loop leaves out keep the caller's value, black in fltLoad. Even an
        // empty map counts as one colour.
        n = std::max<int>(static_cast<int>(used), 1);
        return YX_OK;
    }
    // Gray images have no map of their own to apply, so index i becomes gray level i.
    for (int i = 0; i < 256; ++i) pal[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
    n = 256;
    return YX_OK;
}

// A row as read from the file into the row as delivered: gray and alpha
// pairs widened to blue, green, red, alpha (from the end, in place), and a
// right-to-left row turned round.
void ArrangeRow(const Header &hd, uint8_t *row) {
    const uint32_t w = hd.uWidth;
    if (hd.bGrayAlpha())
        for (uint32_t x = w; x-- > 0;) {
            // Both bytes are taken out first because at x = 0 the output covers its own input.
            // Going upwards instead, pixel 0 would fill bytes 0 to 3 and destroy pixel 1 in bytes
            // 2 and 3.
            const uint8_t g = row[2 * x], a = row[2 * x + 1];
            row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = g;
            row[4 * x + 3] = a;
        }
    if (!hd.bRightToLeft || w < 2) return;
    // Turning comes after widening, so it moves pixels of the delivered size.
    const int bits = hd.OutBits();
    if (bits >= 8) {
        const size_t px = static_cast<size_t>(bits / 8);
        // The two ends meet in the middle: a row of 5 swaps 0 with 4 and 1 with 3, and pixel 2
        // stays.
        for (uint32_t a = 0, b = w - 1; a < b; ++a, --b)
            std::swap_ranges(row + a * px, row + (a + 1) * px, row + b * px);
    }
}

// Each row is complete when handed over, hence both pass flags at once, and a single row is both
// first and last. The callback's status goes back to the loaders, which stop at anything but
// YX_OK.
int Deliver(FLTLOADPARAMS *p, uint8_t *row, int64_t y, int64_t last, bool plain) {
    uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS;
    if (y == 0) flags |= READ_FIRST_ROW;
    if (y == last) flags |= READ_LAST_ROW;
    if (plain) flags |= READ_TILE_ROWS;
    return p->pfnReadCallback(p->pFileInfo, p->pBitmap, row, flags, static_cast<int>(y), 1, p->pUserData);
}

// Run-length rows have no fixed length, so a row can be found only by decoding those before it.
// All rows are therefore delivered, numbered from the start of the image, whatever tile is set.
int LoadRle(FLTLOADPARAMS *p, YFILE h, const Header &hd, uint8_t *row) {
    RleRecord *r = ThreadRecord();
    if (!r) return YX_ERR_NO_MEMORY;
    if (StartRle(r, h, hd.nDepth / 8, p->nReadBufferSize) != YX_OK) return 0;
    // Gives the buffer back on each return below, while the record itself stays with the thread.
    struct End {
        RleRecord *r;
        ~End() { EndRle(r); }
    } end{r};
    // Refill reads from the current file position, so the seek has to precede the first
    // ReadRlePixels. StartRle itself reads nothing.
    if (Y_RedirectedSeek(h, static_cast<int32_t>(hd.DataOffset()), 0) != hd.DataOffset()) return YX_ERR_SEEK;
    const int64_t last = hd.uHeight - 1;
    for (int64_t y = 0; y <= last; ++y) {
        int status = ReadRlePixels(r, row, hd.uWidth);
        if (status != YX_OK) return status;
        ArrangeRow(hd, row);
        status = Deliver(p, row, y, last, false);
        if (status != YX_OK) return status;
    }
    return YX_OK;
}

int LoadPlain(FLTLOADPARAMS *p, YFILE h, const Header &hd, uint8_t *row) {
    Reader r(h);
    r.Buffer(p->nReadBufferSize > 0 ? static_cast<uint32_t>(p->nReadBufferSize) : 0x7C00u);
    const int64_t rowBytes = int64_t{hd.uWidth} * (hd.nDepth / 8), height = hd.uHeight;
    int64_t first = 0, count = height;
    if (p->bTile) {
        const int64_t top = p->nTileTop;
        count = p->nTileHeight;
        if (top < 0 || count < 1 || top + count > height) return YX_ERR_TILE_RANGE;
        // The tile is counted from the top, file rows from whichever end is stored first. In a
        // bottom-up file of 100 rows, a tile of 20 at row 10 starts at file row 100 - 10 - 20 =
        // 70, and its lowest row is delivered first.
        first = hd.bTopDown ? top : height - top - count;
    }
    int status = r.Seek(hd.DataOffset() + first * rowBytes);
    if (status != YX_OK) return status;
    for (int64_t i = 0; i < count; ++i) {
        status = r.Read(row, static_cast<size_t>(rowBytes));
        if (status != YX_OK) return status;
        ArrangeRow(hd, row);
        // The row number counts within the delivered range, so a tile starts at 0 too.
        status = Deliver(p, row, i, count - 1, true);
        if (status != YX_OK) return status;
    }
    return YX_OK;
}

} // namespace
} // namespace yx::tga

using namespace yx::tga;
using namespace yx::flt;

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo || p->hFile < 0) return 0;
    Header hd;
    const int status = ReadHeader(p->hFile, hd);
    if (status != 1) return status;
    struct_file_information *fi = p->pFileInfo;
    fi->Format = FILE_TGA;
    fi->Width = static_cast<int32_t>(hd.uWidth);
    fi->Height = static_cast<int32_t>(hd.uHeight);
    // This is the delivered depth, which fltLoad later demands of the bitmap: 32 for gray with
    // alpha, though the file holds 16.
    fi->BitsPerPixel = hd.OutBits();
    fi->Order = hd.Order();
    fi->ViewPerspective = hd.bTopDown ? TOP_LEFT : BOTTOM_LEFT;
    fi->SizeMem = ImageBytes32(hd.uWidth, hd.uHeight, hd.OutBits());
    if (hd.bRunLength()) {
        std::memset(fi->Compression, 0, sizeof(fi->Compression));
        std::strcpy(fi->Compression, "Run Length");
    }
    return 1;
}

// The bitmap must already have the width, height and depth that ReadHeader finds in the file;
// nothing is converted or scaled here.
extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p || !p->pBitmap || !p->pfnReadCallback) return YX_ERR_PARAMETER;
    struct_YORL_Bitmap *rb = p->pBitmap;
    const int target = rb->nBitsPerPixel;
    if (target != 1 && target != 4 && target != 8 && target != 16 && target != 24 && target != 32) return YX_ERR_BPP;
    if (!p->pszFile) return -8;
    YFILE h = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (h < 0) return YX_ERR_OPEN;
    FileCloser closer{h};
    Header hd;
    int status = ReadHeader(h, hd);
    // A 0 from ReadHeader is turned into an error code here, while fltInfo passes it on as it is.
    if (status != 1) return status == 0 ? YX_ERR_READ : status;
    if (hd.OutBits() != target || hd.uWidth != static_cast<uint32_t>(rb->nWidth) ||
        hd.uHeight != static_cast<uint32_t>(rb->nHeight))
        return YX_ERR_FORMAT;
    if (hd.nDepth <= 8) {
        RGBQUAD pal[256] = {};
        int n = 0;
        status = ReadPalette(h, hd, pal, n);
        if (status != YX_OK) return status;
        // All 256 entries are set, so a pixel beyond the map finds a defined colour; nColors then
        // tells how many the file gave.
        status = SetBitmapPalette(rb, pal, 256);
        if (status != YX_OK) return status;
        rb->nColors = n;
    } else {
        rb->nColors = 0;
    }
    rb->nViewPerspective = hd.bTopDown ? TOP_LEFT : BOTTOM_LEFT;
    rb->nOrder = hd.Order();
    // Sized for the delivered depth because ArrangeRow widens in place: 100 gray-alpha pixels take
    // 200 bytes in the file, but the buffer has 4 x 104 = 416.
    const size_t rowBytes = static_cast<size_t>((std::max(target, hd.OutBits()) + 7) / 8) *
                            (std::max<size_t>(hd.uWidth, static_cast<size_t>(rb->nWidth)) + 4);
    auto *row = static_cast<uint8_t *>(Y_OsAllocInit(static_cast<uint32_t>(rowBytes), 1));
    if (!row) return YX_ERR_NO_MEMORY;
    status = hd.bRunLength() ? LoadRle(p, h, hd, row) : LoadPlain(p, h, hd, row);
    Y_OsFree(row);
    return status;
}
