// Headerless raster data: the rows as the bitmap stores them, in its colour
// order, optionally padded to 4 bytes or with each byte's bits reversed.
#include "flt_io.h"
#include "bit_reverse.h"
#include "save_session.h"

using namespace yx::flt;

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p || !p->pBitmap) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    const uint32_t options = p->SaveOptions.Flags;
    SaveSession s(p);
    uint32_t &flags = s.Flags();
    flags &= ~(SAVE_ORDER_BGR | SAVE_ORDER_GRAY | SAVE_KEEP_GRAY);
    if (p->pBitmap->nOrder == ORDER_BGR) flags |= SAVE_ORDER_BGR;
    else if (p->pBitmap->nOrder == ORDER_GRAY) flags |= SAVE_ORDER_GRAY | SAVE_KEEP_GRAY;
    const int started = s.Start(p->nBitsPerPixel);
    if (started < 1) return started;
    // rows as converted: the depth asked for, which may differ from the bitmap's
    uint64_t rowBytes = PackedRowBytes(static_cast<uint64_t>(s.Width()), static_cast<uint64_t>(s.Rows()->nBitsPerPixel));
    if (options & SAVEFILEOPTION_PAD4) rowBytes = (rowBytes + 3) & ~uint64_t{3};
    if (rowBytes > static_cast<uint64_t>(s.BytesPerLine())) return YX_ERR_PARAMETER;

    YFILE fh = Y_RedirectedOpen(p->pszFile, kOpenCreate, Y_S_IWRITE);
    if (fh < 0) return -14;
    FileCloser closer{fh};
    if (options & SAVEFILEOPTION_IFD) {
        const int64_t at = p->SaveOptions.IFD;
        if (Y_RedirectedSeek(fh, static_cast<int32_t>(at), 0) != at) return YX_ERR_SEEK;
    }
    for (int y = 0; y < s.Height(); ++y) {
        const int status = s.Row(y);
        if (status != YX_OK) return status;
        if (options & SAVEFILEOPTION_LSB) ReverseBits(s.Buffer(), rowBytes);
        if (Y_RedirectedWrite(fh, s.Buffer(), static_cast<uint32_t>(rowBytes)) != static_cast<int>(rowBytes))
            return YX_ERR_WRITE;
    }
    return started;
}
