// IFF: the container, its pages and the description of one ILBM form.
#include "iff_internal.h"

#include <algorithm>
#include <cstring>

namespace yx::iff {

using namespace yx::flt;

namespace {

// A null lower means that the id is accepted in upper case alone.
bool IsId(const uint8_t *p, const char *upper, const char *lower) { return Is(p, upper) || (lower && Is(p, lower)); }

// Describes the form whose header (id, size, type) starts at nAt.
int ParseForm(Reader &r, int64_t nAt, Form &f) {
    uint8_t h[12];
    if (r.Seek(nAt) != YX_OK || r.Read(h, 12) != YX_OK) return YX_ERR_READ;
    // The stored size leaves out the 8 bytes of id and size, hence the + 8. Chunk headers below
    // must lie wholly before this end.
    const int64_t end = nAt + 8 + Be32(h + 4);
    int64_t at = nAt + 12;
    // BMHD first
    uint8_t c[8];
    bool bmhd = false;
    while (!bmhd) {
        // Chunks ahead of BMHD are skipped. Reaching the end of the form without one is reported
        // as a read error, whereas a missing BODY further down is a format error.
        if (at + 8 > end || r.Seek(at) != YX_OK || r.Read(c, 8) != YX_OK) return YX_ERR_READ;
        if (Is(c, "BMHD")) {
            uint8_t b[20];
            if (Be32(c + 4) < 20 || r.Read(b, 20) != YX_OK) return YX_ERR_READ;
            f.nWidth = Be16(b);
            f.nHeight = Be16(b + 2);
            f.nPlanes = b[8];
            f.nMasking = b[9];
            f.nCompression = b[10];
            bmhd = true;
        }
        // Steps from the chunk's own offset, not from the read position, so it does not matter how
        // much of the chunk was read.
        at += 8 + Padded(Be32(c + 4));
    }
    if (f.nWidth > kMaxReadSize || f.nHeight > kMaxReadSize) return YX_ERR_RANGE;
    if (f.nWidth == 0 || f.nHeight == 0 || f.nPlanes == 0) return YX_ERR_FORMAT;
    // then the chunks up to BODY
    uint32_t camg = 0;
    for (;;) {
        if (at + 8 > end || r.Seek(at) != YX_OK || r.Read(c, 8) != YX_OK) return YX_ERR_FORMAT;
        const uint32_t size = Be32(c + 4);
        if (IsId(c, "BODY", "body")) {
            // Only the place and size of the body are noted. The search stops here, so a CAMG or
            // CMAP after BODY has no effect.
            f.nBody = at + 8;
            f.nBodySize = size;
            break;
        }
        if (IsId(c, "CAMG", "camg")) {
            uint8_t v[4];
            if (size < 4 || r.Read(v, 4) != YX_OK) return YX_ERR_FORMAT;
            camg = Be32(v);
        } else if (IsId(c, "CMAP", "cmap")) {
            f.nCmap = at + 8;
            f.nCmapSize = size;
        }
        at += 8 + Padded(size);
    }
    // Bit 0x800 of the CAMG value is the hold-and-modify flag of the Amiga display mode. Without a
    // CAMG chunk it counts as clear.
    f.bHam = (camg & 0x800) != 0;
    if (f.nPlanes == 16) return YX_ERR_NOT_AVAILABLE;
    // The order of these checks decides the code: 24 planes with the HAM flag are a format error,
    // while 24 planes with a colour map and no HAM are merely not available.
    if (f.bHam && f.nPlanes > 8) return YX_ERR_FORMAT;
    if (f.nCmap >= 0 && f.nPlanes > 8) return YX_ERR_NOT_AVAILABLE;
    if (f.nPlanes > 8 && f.nPlanes != 24) return YX_ERR_NOT_AVAILABLE;
    if (f.bHam && f.nPlanes < 3) return YX_ERR_FORMAT;
    // HAM pixels expand to full colour, so six planes with the flag give 24 bits per pixel;
    // otherwise depth equals the number of planes.
    f.nBits = f.bHam ? 24 : f.nPlanes;
    f.nOrder = f.nPlanes == 24 ? ORDER_BGR : (f.nCmap < 0 && !f.bHam) ? ORDER_GRAY : ORDER_RGB;
    // Each plane row is padded to whole 16-bit words: a width of 17 gives (17 + 15) / 16 * 2 = 4
    // bytes.
    f.nPlaneRow = ((static_cast<size_t>(f.nWidth) + 15) / 16) * 2;
    // only a mask (masking 1) has a plane of its own
    f.nRowBytes = static_cast<size_t>(f.nPlanes + (f.nMasking == 1 ? 1 : 0)) * f.nPlaneRow;
    const bool packed = f.nCompression != 0;
    const char *text = packed ? "Run Length" : "No Compression";
    if (f.bHam && f.nPlanes == 6) text = packed ? "Run Length + HAM6 " : "HAM6 ";
    else if (f.bHam && f.nPlanes == 8) text = packed ? "Run Length + HAM8 " : "HAM8 ";
    std::strncpy(f.szCompression, text, sizeof(f.szCompression) - 1);
    return CheckImageSize(f.nWidth, f.nHeight, f.nBits) == YX_OK ? YX_OK : YX_ERR_FORMAT;
}

// Checks the container head: the file is exactly the outer chunk.
int Head(Reader &r, uint8_t *h, int64_t *pSize) {
    if (r.Seek(0) != YX_OK || r.Read(h, 12) != YX_OK) return YX_ERR_READ;
    const int64_t size = r.FileSize();
    // A file with bytes missing or added after the outer chunk is refused before any form is
    // looked at.
    if (size != Padded(Be32(h + 4)) + 8) return YX_ERR_FORMAT;
    if (pSize) *pSize = size;
    return YX_OK;
}

} // namespace

int Locate(Reader &r, int nWantedPage, Form &f) {
    uint8_t h[12];
    int64_t size = 0;
    int status = Head(r, h, &size);
    if (status != YX_OK) return status;
    if (Is(h, "FORM")) {
        if (!Is(h + 8, "ILBM")) return YX_ERR_FORMAT;
        f = Form{};
        status = ParseForm(r, 0, f);
        f.nFormat = FILE_IFF_ILBM;
        return status;
    }
    if (Is(h, "LIST")) return YX_ERR_NOT_AVAILABLE;
    if (!Is(h, "CAT ")) return YX_ERR_FORMAT;
    // A negative page asks for the last form, since the count cannot get that far, and page 0 is
    // treated as 1.
    const int want = nWantedPage < 0 ? INT32_MAX : std::max(nWantedPage, 1);
    int count = 0;
    int64_t chosen = -1, last = -1;
    for (int64_t at = 12; at < size;) {
        uint8_t m[12];
        if (r.Seek(at) != YX_OK || r.Read(m, 12) != YX_OK) return YX_ERR_READ;
        if (Is(m, "FORM") && Is(m + 8, "ILBM")) {
            // Other members are stepped over without being counted, so page numbers refer to ILBM
            // forms alone.
            ++count;
            last = at;
            if (count == want) chosen = at;
        }
        at += 8 + Padded(Be32(m + 4));
    }
    if (count == 0) return kCatWithoutForms;
    // A page beyond the last form also falls back to the last one, and nPage then gives its real
    // number.
    const bool lastOne = chosen < 0;
    f = Form{};
    status = ParseForm(r, lastOne ? last : chosen, f);
    f.nFormat = FILE_IFF_CAT;
    f.nPages = count;
    f.nPage = lastOne ? count : want;
    return status;
}

// Returns the number of ILBM forms, or an error status. The count goes on past nMax and also runs
// with pSpans null, so a caller can learn how many entries it needs.
int ListForms(YFILE h, FormSpan *pSpans, int nMax, int64_t *pFileSize) {
    Reader r(h);
    uint8_t head[12];
    int64_t size = 0;
    int status = Head(r, head, &size);
    if (status != YX_OK) return status;
    if (!Is(head, "CAT ")) return YX_ERR_FORMAT;
    if (pFileSize) *pFileSize = size;
    int count = 0;
    for (int64_t at = 12; at < size;) {
        uint8_t m[12];
        if (r.Seek(at) != YX_OK || r.Read(m, 12) != YX_OK) return YX_ERR_READ;
        // Covers the 8-byte header and any padding, so a span describes the whole form as it lies
        // in the file.
        const int64_t whole = 8 + Padded(Be32(m + 4));
        if (Is(m, "FORM") && Is(m + 8, "ILBM")) {
            if (pSpans && count < nMax) pSpans[count] = {at, whole};
            ++count;
        }
        at += whole;
    }
    return count;
}

} // namespace yx::iff
