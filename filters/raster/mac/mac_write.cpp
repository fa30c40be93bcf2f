// MacPaint: saving 576 x 720 pictures with a MacBinary header.
#include "mac_internal.h"
#include "packbits.h"
#include "save_session.h"

#include <cstring>
#include <string>

namespace yx::mac {

using namespace yx::flt;

// Clearing all 640 bytes first leaves the picture header empty and pads the name with zeros. For
// "/tmp/ours.mac" the length byte is 8 and the name fills bytes 2 to 9.
void MakeHeaders(const char *pszFile, uint8_t *out) {
    std::memset(out, 0, kMacBinary + kHeader);
    const char *name = pszFile;
    for (const char *q = pszFile; *q; ++q)
        if (*q == '/' || *q == '\\' || *q == ':') name = q + 1;
    size_t n = std::strlen(name);
    // 63 characters end at byte 64, just before the type written at 65.
    if (n > 63) n = 63; // the name field's size
    out[1] = static_cast<uint8_t>(n);
    std::memcpy(out + 2, name, n);
    std::memcpy(out + 65, "PNTGMPNT", 8);
}

} // namespace yx::mac

using namespace yx::mac;
using namespace yx::flt;

// Builds the complete file in memory from a 576 x 720 source, then writes it with a single call.
extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p || !p->pBitmap) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    if (p->nSourceKind != 0) return YX_ERR_FORMAT;
    if (p->nBitsPerPixel != 1) return YX_ERR_BPP;
    // rows come from a work copy of the picture's size
    struct_YORL_Bitmap copy;
    bool full = false;
    if (p->pfnSaveCallback) {
        // With a save callback the size has to match already, since this path does no resizing;
        // `full` stays false and FreeCopy leaves the bitmap alone.
        if (p->pBitmap->nWidth != kWidth || p->pBitmap->nHeight != kHeight) return YX_ERR_RANGE;
        Y_CopyBitmapHandle(&copy, p->pBitmap);
    } else {
        Y_InitBitmap(&copy, 0, 0, 0);
        int status = Y_CopyBitmap(&copy, p->pBitmap);
        if (status != YX_OK) return status == YX_ERR_NO_MEMORY ? YX_ERR_NO_MEMORY : status;
        full = true;
        // The resize works on the copy, so the caller's bitmap keeps its size.
        if (copy.nWidth != kWidth || copy.nHeight != kHeight) {
            status = Y_SizeBitmap(&copy, kWidth, kHeight, 0);
            if (status != YX_OK) {
                // FreeCopy does not exist yet at this point, so the copy is released by hand.
                Y_FreeBitmap(&copy);
                return status;
            }
        }
    }
    // Declared ahead of the session, this guard is destroyed after it, so the copy outlives the
    // session that points to it.
    struct FreeCopy {
        struct_YORL_Bitmap *b;
        bool full;
        ~FreeCopy() {
            if (full) Y_FreeBitmap(b);
        }
    } freeCopy{&copy, full};
    FLTSAVEPARAMS work = *p;
    work.pBitmap = &copy;
    SaveSession s(&work);
    int status = s.Start(1);
    if (status < 1) return status;
    RGBQUAD pal[256];
    s.Palette(pal, 2);
    // black is 1 in the file
    const bool invert = !ZeroIsWhite(pal);

    YFILE fh = Y_RedirectedOpen(p->pszFile, kOpenCreate, Y_S_IWRITE);
    if (fh < 0) return -14;
    FileCloser closer{fh};
    auto *buf = static_cast<uint8_t *>(Y_OsAlloc(kBufferSize));
    struct Free {
        uint8_t *a;
        ~Free() { Y_OsFree(a); }
    } release{buf};
    if (!buf) return YX_ERR_NO_MEMORY;
    MakeHeaders(p->pszFile, buf);
    size_t at = kMacBinary + kHeader;
    constexpr PackBitsStyle kStyle{2, 128, 128};
    uint8_t line[kRowBytes];
    for (int i = 0; i < kHeight; ++i) {
        status = s.Row(s.TopDown(i));
        if (status != YX_OK) return status;
        // Inversion is done on a private copy, which leaves the session's buffer as it was.
        std::memcpy(line, s.Buffer(), kRowBytes);
        if (invert) InvertBytes(line, kRowBytes);
        at += PackBitsEncode(line, kRowBytes, buf + at, kStyle);
    }
    // `at` now holds the headers plus all coded rows; a short write counts as a failure.
    return Y_RedirectedWrite(fh, buf, static_cast<uint32_t>(at)) == static_cast<int>(at) ? YX_OK : YX_ERR_WRITE;
}
