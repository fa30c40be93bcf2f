// Page deletion: a page's directory is unlinked from the chain in place; the
// directory and its data stay in the file, unreferenced.
#include "tif_edit.h"

#include "flt_io.h"

using namespace yx::cmp;

extern "C" YX_EXPORT int fltDeletePage(FLTDELETEPAGEPARAMS *r) {
    if (!r || !r->pszFile) return -8;
    const YFILE h = Y_RedirectedOpen(r->pszFile, yx::flt::kOpenEdit, Y_S_IWRITE);
    if (h < 0) return kErrOpen;
    yx::flt::FileCloser closer{h};
    const uint32_t flags = r->SaveOptions.Flags, ifd = r->SaveOptions.IFD;
    TifDirCursor c;
    c.hFile = h;
    int s = TifOpenPage(c, (flags & SAVEFILEOPTION_IFD) != 0, ifd, r->nPage);
    if (s != 1) return s;
    uint32_t link = c.uLink, index = 0;
    if (link == 0) {
        s = TifFindLink(c, c.uIfd, &link, &index);
        if (s != 1) return s;
    }
    uint32_t next;
    s = TifReadNextPointer(c, &next);
    if (s != 1) return s;
    if (link == 4 && next == 0) return -311; // a file keeps at least one page
    if (!(flags & SAVEFILEOPTION_NOPAGENUMBER)) TifRenumberChain(c, c.uIfd, next, -1);
    uint8_t v[4];
    TifPut32(c, v, next);
    s = TifWriteAt(c, link, v, 4);
    return s == 1 ? 1 : s;
}
