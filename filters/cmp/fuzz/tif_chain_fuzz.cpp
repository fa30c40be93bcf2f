// The TIFF directory chain on any bytes: header, walks to the last page and
// to a page by number, links, page counts, comments of a page and its Exif
// and GPS directories, and the page reader of the codec. Nothing may read
// outside the bytes, loop, or take memory the bytes do not justify.
#include "cmp_internal.h"

#include "../tiff/tif_edit.h"
#include "../tiff/tif_memfile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace yx::cmp;
    if (size < 2 || size > (1u << 20)) return 0;
    {
        TifMemoryFile mem(data, static_cast<uint32_t>(size));
        TifDirCursor c;
        c.hFile = Y_RedirectedOpen("FUZZ", Y_O_BINARY | Y_O_RDONLY, Y_S_IREAD);
        if (TifOpenHeader(c, 0) == 1) {
            TifDirCursor w = c;
            int32_t page = -1;
            if (TifWalkToPage(w, &page) == 1) {
                uint32_t link = 0, index = 0;
                TifFindLink(c, w.uIfd, &link, &index);
                std::vector<TifEntry> entries;
                uint32_t next = 0;
                TifReadEntries(w, entries, &next);
                for (const TifEntry &e : entries) {
                    uint8_t buf[64];
                    if (TifEntryBytes(e) <= sizeof buf) TifReadEntryData(w, e, buf, sizeof buf);
                }
            }
            TifCountPages(c);
            TifDirCursor n = c;
            TifNextIfd(n, static_cast<uint32_t>(size));
            _LOADFILEOPTION lo{};
            lo.PageNumber = 1 + (data[size - 1] & 3);
            uint8_t text[32];
            for (int comment : {CMNT_SZDESC, CMNT_EXPOSURETIME, CMNT_FOCALPLANEXRESOLUTION, CMNT_GPSLATITUDE,
                                CMNT_ISOSPEEDRATINGS})
                TifReadComment(c.hFile, comment, text, sizeof text, lo);
        }
        Y_RedirectedClose(c.hFile);
    }
    YorlCmpThreadData *t = CmpThread();
    if (!t) return 0;
    t->nChunkSize = 1024;
    CmpSetMemorySource(*t, data, static_cast<int32_t>(size));
    CmpCodecParams p;
    if (CmpOpenStreamOn(*t, p) == kCmpOk) {
        p.nPage = 1 + (data[0] & 7);
        CmpParseHeader(*t, p);
    }
    CmpEndOperation(*t);
    CmpCloseStream(*t);
    return 0;
}
