// PCX and DCX: the page directory, page lookup, the header, deleting pages.
#include "pcx_internal.h"

#include <algorithm>
#include <cstring>

namespace yx::pcx {

using namespace yx::flt;

// YX_OK says only that the block could be read: a plain PCX page also gets it, with bDcx false, so
// callers have to test bDcx as well as the status.
int ReadDirectory(YFILE h, Directory &d) {
    d = Directory{};
    if (Y_RedirectedSeek(h, 0, 0) != 0) return YX_ERR_SEEK;
    uint8_t block[kDirectoryBytes];
    int got = 0;
    // A read may deliver fewer bytes than asked for, so the loop collects until the block is full
    // or a read gives nothing more. A short file is therefore no error here.
    while (got < static_cast<int>(kDirectoryBytes)) {
        const int n = Y_RedirectedRead(h, block + got, kDirectoryBytes - static_cast<uint32_t>(got));
        if (n <= 0) break;
        got += n;
    }
    if (got < 4) return YX_ERR_READ;
    if (Le32(block) != kDcxId) return YX_OK;
    d.bDcx = true;
    // Whole entries only: 14 bytes read give (14 - 4) / 4 = 2 slots, and the two odd bytes at the
    // end are ignored.
    const int slots = std::min((got - 4) / 4, kMaxPages);
    while (d.nCount < slots) {
        const uint32_t off = Le32(block + 4 + 4 * d.nCount);
        if (off == 0) break;
        d.uOffsets[d.nCount++] = off;
    }
    return YX_OK;
}

int WriteDirectory(YFILE h, const Directory &d) {
    uint8_t block[kDirectoryBytes] = {};
    PutLe32(block, kDcxId);
    for (int i = 0; i < d.nCount; ++i) PutLe32(block + 4 + 4 * i, d.uOffsets[i]);
    // Two pages give 4 + 4 * 3 = 16 bytes, and 1023 pages fill the block exactly with 4100.
    // Nothing behind the closing zero is touched, so the caller must have made sure that no page
    // data begin before byte n.
    const uint32_t n = 4 + 4 * static_cast<uint32_t>(d.nCount + 1);
    if (Y_RedirectedSeek(h, 0, 0) != 0) return YX_ERR_WRITE;
    return Y_RedirectedWrite(h, block, n) == static_cast<int>(n) ? YX_OK : YX_ERR_WRITE;
}

int FindPage(const Directory &d, int nWanted, int64_t nFileSize, Page &page) {
    page = Page{};
    // The file size is the end for the page that lies last. Offsets need not be sorted: with 5000,
    // 9000 and 7000, page 1 ends at 7000.
    page.nEnd = nFileSize;
    if (!d.bDcx) return YX_OK;
    if (d.nCount == 0) return YX_ERR_FORMAT;
    const int wanted = std::clamp(nWanted, 1, kMaxPages);
    const int found = std::min(wanted, d.nCount);
    page.nNumber = found;
    page.nOffset = d.uOffsets[found - 1];
    // the page ends where the nearest later page begins
    for (int i = 0; i < d.nCount; ++i)
        if (d.uOffsets[i] > page.nOffset && d.uOffsets[i] < page.nEnd) page.nEnd = d.uOffsets[i];
    return YX_OK;
}

int ParseHeader(const uint8_t *b, Header &h) {
    h = Header{};
    if (b[0] != 10 || b[1] > 5) return 0;
    h.nVersion = b[1];
    // Read as signed, so a byte of 128 or more turns negative and matches none of the layouts
    // below.
    h.nBitsPerPlane = static_cast<int8_t>(b[3]);
    h.nPlanes = static_cast<int8_t>(b[65]);
    const int64_t xmin = static_cast<int16_t>(Le16(b + 4)), ymin = static_cast<int16_t>(Le16(b + 6));
    const int64_t xmax = static_cast<int16_t>(Le16(b + 8)), ymax = static_cast<int16_t>(Le16(b + 10));
    // Both corners belong to the image, hence the + 1: 0 and 639 give 640. The 64-bit type keeps
    // the widest span, 65536, from overflowing.
    h.nWidth = xmax - xmin + 1;
    h.nHeight = ymax - ymin + 1;
    h.nXRes = Le16(b + 12);
    h.nYRes = Le16(b + 14);
    std::memcpy(h.Palette16, b + 16, 48);
    h.uBytesPerLine = Le16(b + 66);
    h.nPaletteInfo = Le16(b + 68);
    const int bits = h.nBitsPerPlane, planes = h.nPlanes;
    h.nRawDepth = bits * planes;
    if (planes == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8)) h.nDepth = bits;
    else if (bits == 1 && planes == 2) h.nDepth = 2;
    else if (bits == 1 && (planes == 3 || planes == 4)) h.nDepth = 4;
    else if (bits == 8 && planes == 3) h.nDepth = 24;
    else return YX_ERR_FORMAT;
    if (h.nWidth < 1 || h.nHeight < 1) return YX_ERR_FORMAT;
    // every plane line must hold the width, or rows would be read past it
    if (uint64_t{h.uBytesPerLine} * 8 < static_cast<uint64_t>(h.nWidth) * static_cast<uint64_t>(bits))
        return YX_ERR_FORMAT;
    const int status = CheckImageSize(h.nWidth, h.nHeight, h.nDepth);
    return status == YX_OK ? 1 : status;
}

int ReadPage(YFILE h, int nWanted, Directory &d, Page &page, Header &hd) {
    if (ReadDirectory(h, d) != YX_OK) return 0;
    const int32_t size = Y_RedirectedSeek(h, 0, 2);
    if (size < 0) return YX_ERR_SEEK;
    int status = FindPage(d, nWanted, size, page);
    if (status != YX_OK) return status;
    uint8_t b[kHeaderBytes];
    if (ReadAt(h, page.nOffset, b, kHeaderBytes) != YX_OK) return 0;
    status = ParseHeader(b, hd);
    if (status != 1) return status;
    // a pair of bytes yields at most 63 bytes: a page too short for that is
    // refused before the image is allocated
    const uint64_t planeBytes = uint64_t{hd.uBytesPerLine} * static_cast<uint64_t>(hd.nPlanes) *
                                static_cast<uint64_t>(hd.nHeight);
    // A pair gives 63 bytes for 2, a ratio of 31.5, so dividing by 32 never refuses a page that
    // could be complete. 307200 plane bytes need at least 9600 bytes of data.
    const int64_t data = page.nEnd - page.nOffset - kHeaderBytes;
    if (data < 0 || static_cast<uint64_t>(data) < planeBytes / 32) return YX_ERR_READ;
    return 1;
}

} // namespace yx::pcx

using namespace yx::pcx;

extern "C" YX_EXPORT int fltDeletePage(FLTDELETEPAGEPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    YFILE h = Y_RedirectedOpen(p->pszFile, yx::flt::kOpenEdit, Y_S_IWRITE);
    if (h < 0) return YX_ERR_OPEN;
    yx::flt::FileCloser closer{h};
    Directory d;
    if (ReadDirectory(h, d) != YX_OK || !d.bDcx || d.nCount < 2) return -311;
    if (d.nCount == kMaxPages) return YX_ERR_PAGE_NOT_FOUND;
    const int page = p->nPage == -1 ? d.nCount : p->nPage;
    if (page < 1 || page > d.nCount) return YX_ERR_PAGE_NOT_FOUND;
    // Only the directory changes; the image data of the page stay in the file without an entry.
    // Deleting page 2 of 4 moves two offsets down, and the freed last slot becomes 0.
    std::memmove(d.uOffsets + page - 1, d.uOffsets + page, sizeof(uint32_t) * static_cast<size_t>(d.nCount - page));
    d.uOffsets[--d.nCount] = 0;
    return WriteDirectory(h, d);
}
