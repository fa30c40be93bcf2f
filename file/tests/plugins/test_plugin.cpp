// A tiny format plug-in for the engine's tests, built several times under
// different codes. Two modes:
//   YXT_ANY: fltInfo recognises every file and reports YXT_FORMAT (detection
//            tests: which plug-in the engine asked is all that matters).
//   otherwise: the test format "YXT" + code, which it reads and writes:
//            "YXT" code(3) width height bpp pages perspective (u32 LE each),
//            then per page height rows of RowBytes(width, bpp), stored order.
#include <yx/yxplugin.h>

#include <atomic>
#include <cstring>

#ifndef YXT_CODE
#error YXT_CODE is required
#endif

namespace {

// 3 bytes of "YXT", 3 of the code and five 32-bit fields: 3 + 3 + 5 * 4 = 26. The fields start at
// offset 6.
constexpr uint32_t kHeader = 26;

// Atomic because the engine may call the plug-in from several threads. Each build of the plug-in
// has its own pair, read through the exported functions below.
std::atomic<int> g_freeCalls{0};
std::atomic<int> g_infoCalls{0};

// The top byte is widened before the shift, since a value such as 0x80 shifted by 24 does not fit
// in an int. The bytes 1, 2, 0, 0 give 513.
uint32_t Le32(const uint8_t *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
[[maybe_unused]] void Put32(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
// Rows are padded to whole 32-bit words. A width of 19 at 24 bits is 456 bits, (456 + 31) / 32 =
// 15 words, so 60 bytes.
[[maybe_unused]] uint32_t RowBytes(uint32_t w, uint32_t b) { return ((w * b + 31) / 32) * 4; }

// The order of the fields is the order in the file, and ReadHeader fills them by position.
struct Header {
    uint32_t width, height, bpp, pages, vp;
};

// Seeks to the start itself, so it works whatever the handle's position, and leaves the handle
// just after the header when it succeeds. Sides must be 1 to 65535 and there must be at least one
// page. The contents of hd count only when it returns true.
[[maybe_unused]] bool ReadHeader(YFILE h, Header &hd) {
    uint8_t b[kHeader];
    if (Y_RedirectedSeek(h, 0, 0) != 0 || Y_RedirectedRead(h, b, kHeader) != static_cast<int>(kHeader)) return false;
    if (std::memcmp(b, "YXT", 3) != 0 || std::memcmp(b + 3, YXT_CODE, 3) != 0) return false;
    hd = {Le32(b + 6), Le32(b + 10), Le32(b + 14), Le32(b + 18), Le32(b + 22)};
    return hd.width > 0 && hd.height > 0 && hd.width < 65536 && hd.height < 65536 && hd.pages > 0;
}

} // namespace

extern "C" YX_EXPORT int yxtest_FreeCalls() { return g_freeCalls.load(); }
extern "C" YX_EXPORT int yxtest_InfoCalls() { return g_infoCalls.load(); }

// Answers 1 for a recognised file and -9 for one that is not its own. The handle belongs to the
// caller and stays open. Refused files are counted too, as the tests look at which plug-ins were
// asked.
extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    ++g_infoCalls;
    struct_file_information *fi = p->pFileInfo;
#ifdef YXT_ANY
    // Zeroed so that a file shorter than 4 bytes still gives defined values to test.
    uint8_t b[4] = {};
    Y_RedirectedSeek(p->hFile, 0, 0);
    Y_RedirectedRead(p->hFile, b, 4);
    fi->Format = YXT_FORMAT;
    // The build for FILE_BMP also answers for icons and cursors. Without "BM" in front, the third
    // byte decides: 00 00 01 00 is reported as an icon, any other value there as a cursor.
    if (YXT_FORMAT == FILE_BMP && !(b[0] == 'B' && b[1] == 'M')) fi->Format = b[2] == 1 ? FILE_WIN_ICO : FILE_WIN_CUR;
    fi->Width = 1;
    fi->Height = 1;
    fi->BitsPerPixel = 24;
    fi->ViewPerspective = TOP_LEFT;
    return 1;
#else
    Header hd;
    if (p->hFile < 0 || !ReadHeader(p->hFile, hd)) return -9;
    // Out-of-range pages are clamped, not refused: 0 becomes 1, and 9 in a file of 3 pages becomes
    // 3. fltLoad does the same, so the page described here is the one it loads.
    int page = p->LoadOptions.PageNumber < 1 ? 1 : p->LoadOptions.PageNumber;
    if (page > static_cast<int>(hd.pages)) page = static_cast<int>(hd.pages);
    fi->Format = YXT_FORMAT;
    fi->Width = static_cast<int32_t>(hd.width);
    fi->Height = static_cast<int32_t>(hd.height);
    fi->BitsPerPixel = static_cast<int32_t>(hd.bpp);
    fi->ViewPerspective = static_cast<int32_t>(hd.vp);
    fi->Order = hd.bpp > 8 ? ORDER_BGR : ORDER_RGB;
    fi->PageNumber = page;
    fi->TotalPages = static_cast<int32_t>(hd.pages);
    // The size of one unpacked page: 19 x 11 at 24 bits is 60 * 11 = 660 bytes.
    fi->SizeMem = static_cast<int32_t>(RowBytes(hd.width, hd.bpp) * hd.height);
    // Must agree with fltLoad, which sends 1-bit rows with READ_COMPRESSED.
    if (hd.bpp == 1) fi->Flags |= FILEINFO_COMPRESSED_ROWS; // 1-bit rows come as run lists
#ifdef YXT_FREEDATA
    // per-file data kept across pages, handed back through fltFreeData
    if (p->pLoadContext && !p->pLoadContext->pFilterData) p->pLoadContext->pFilterData = Y_OsAlloc(64);
#endif
    return 1;
#endif
}

#ifdef YXT_FREEDATA
// Releases the block that fltInfo took from Y_OsAlloc, hence Y_OsFree, and counts the call for the
// tests.
extern "C" YX_EXPORT int fltFreeData(void *pData, int) {
    ++g_freeCalls;
    Y_OsFree(pData);
    return 1;
}
#endif

#if !defined(YXT_ANY) && !defined(YXT_NO_LOAD)
// Opens the file by name through the redirected calls, which is what lets memory blocks and file
// windows stand in for it. Rows then go to the engine's callback, whose status steers the loop: 1
// continues, anything else stops and is returned.
extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
#ifdef YXT_VECTOR
    // a drawing request: the file is checked and the drawing marked
    if (p->nSourceKind == 1) {
        YFILE hv = Y_RedirectedOpen(p->pszFile, Y_O_BINARY | Y_O_RDONLY, Y_S_IREAD);
        if (hv < 0) return -10;
        Header hd;
        const bool ok = ReadHeader(hv, hd);
        Y_RedirectedClose(hv);
        if (!ok) return -9;
        // The mark takes bytes 100 to 105 of the caller's drawing record, so that record must be
        // at least 106 bytes long.
        if (p->pVector) std::memcpy(static_cast<uint8_t *>(p->pVector) + 100, "LOADED", 6);
        return 1;
    }
#endif
    YFILE h = Y_RedirectedOpen(p->pszFile, Y_O_BINARY | Y_O_RDONLY, Y_S_IREAD);
    if (h < 0) return -10;
    Header hd;
    if (!ReadHeader(h, hd)) {
        Y_RedirectedClose(h);
        return -9;
    }
    struct_YORL_Bitmap *rb = p->pBitmap;
    if (hd.bpp <= 8) {
        // a gray ramp palette
        RGBQUAD pal[256];
        const int n = 1 << hd.bpp;
        for (int i = 0; i < n; ++i) {
            // Spreads the entries evenly from black to white: 1 bit gives 0 and 255, 4 bits give
            // steps of 17, 8 bits give v = i. The test of n avoids a division by zero when there
            // is a single entry.
            uint8_t v = static_cast<uint8_t>(n > 1 ? i * 255 / (n - 1) : 0);
            pal[i] = {v, v, v, 0};
        }
        // The bitmap owns one palette handle, so the old one is deleted before its place is taken;
        // otherwise it would leak.
        if (rb->hPalette) DeleteObject(reinterpret_cast<HGDIOBJ>(rb->hPalette));
        rb->hPalette = Y_CreatePalette(pal, n);
        rb->nColors = n;
    }
    int page = p->LoadOptions.PageNumber < 1 ? 1 : p->LoadOptions.PageNumber;
    if (page > static_cast<int>(hd.pages)) page = static_cast<int>(hd.pages);
    const uint32_t bpl = RowBytes(hd.width, hd.bpp);
    // Pages follow one another without headers of their own. Page 2 of a 19 x 11 file at 24 bits
    // starts at 26 + 1 * 60 * 11 = 686.
    const int32_t start = static_cast<int32_t>(kHeader + static_cast<uint64_t>(page - 1) * bpl * hd.height);
    int status = 1;
    uint8_t *row = static_cast<uint8_t *>(Y_OsAlloc(bpl));
    // run lists of up to two rows: per row a count and at most width + 2 runs
    const uint32_t listBytes = 4 + 2 * (hd.width + 2);
    // Room for two lists back to back, the most one callback gets. For a width of 19 a list takes
    // up to 4 + 2 * 21 = 46 bytes.
    uint8_t *runs = static_cast<uint8_t *>(Y_OsAlloc(2 * listBytes));
    // A failed allocation or seek only sets the status: the loop is then skipped and the cleanup
    // below still runs.
    if (!row || !runs || Y_RedirectedSeek(h, start, 0) != start) status = -7;
    // The step is left to the body, which moves on by two rows for 1-bit images and by one for the
    // others.
    for (uint32_t r = 0; status == 1 && r < hd.height;) {
        if (hd.bpp == 1) {
            // two rows per call, compressed
            const uint32_t n = (r + 1 < hd.height) ? 2 : 1;
            uint8_t *q = runs;
            for (uint32_t i = 0; i < n && status == 1; ++i) {
                if (Y_RedirectedRead(h, row, bpl) != static_cast<int>(bpl)) status = -7;
                Y_CompressRow(q, row, 0, static_cast<int>(hd.width));
                // A list is a 4-byte count and 2 bytes per run, so the count just written tells
                // where the next row's list begins: 5 runs move q by 14 bytes.
                q += 4 + 2 * Le32(q);
            }
            if (status != 1) break;
            // There is a single pass, so both pass flags go with every call. With 11 rows the
            // calls start at 0, 2, up to 10; the last carries one row, and 10 + 1 == 11 sets
            // READ_LAST_ROW.
            uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS | READ_COMPRESSED | (r == 0 ? READ_FIRST_ROW : 0u) |
                             (r + n == hd.height ? READ_LAST_ROW : 0u);
            status = p->pfnReadCallback(p->pFileInfo, rb, runs, flags, static_cast<int>(r), static_cast<int>(n),
                                        p->pUserData);
            r += n;
            // A 2 from the callback ends the loading early and is handed back to the engine
            // unchanged.
            if (status == 2) break;
            continue;
        }
        if (Y_RedirectedRead(h, row, bpl) != static_cast<int>(bpl)) {
            status = -7;
            break;
        }
        uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS | (r == 0 ? READ_FIRST_ROW : 0u) |
                         (r + 1 == hd.height ? READ_LAST_ROW : 0u);
        status = p->pfnReadCallback(p->pFileInfo, rb, row, flags, static_cast<int>(r), 1, p->pUserData);
        ++r;
        if (status == 2) break;
    }
    Y_OsFree(runs);
    Y_OsFree(row);
    Y_RedirectedClose(h);
    return status;
}
#endif

#ifndef YXT_ANY
// Writes one page through the engine's row procedures.
extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
#ifdef YXT_VECTOR
    // a drawing: a 1 x 1 image stands for it
    if (p->nSourceKind == 1) {
        YFILE hv = Y_RedirectedOpen(p->pszFile, Y_O_BINARY | Y_O_RDWR | Y_O_CREAT | Y_O_TRUNC, Y_S_IWRITE);
        if (hv < 0) return -14;
        // The zeros supply what is not set below: the perspective field and the single pixel row,
        // 3 bytes padded to 4.
        uint8_t file[kHeader + 4] = {};
        std::memcpy(file, "YXT", 3);
        std::memcpy(file + 3, YXT_CODE, 3);
        Put32(file + 6, 1);
        Put32(file + 10, 1);
        Put32(file + 14, 24);
        Put32(file + 18, 1);
        const int n = Y_RedirectedWrite(hv, file, sizeof file);
        Y_RedirectedClose(hv);
        return n == static_cast<int>(sizeof file) ? 1 : -5;
    }
#endif
    uint32_t flags = p->uFlags;
    // Matches fltInfo, which reports ORDER_BGR for more than 8 bits, so saved rows read back in
    // the right order.
    if (p->nBitsPerPixel > 8) flags |= SAVE_ORDER_BGR;
    struct_YORL_Bitmap *rows = nullptr;
    uint8_t *buffer = nullptr;
    void *state = nullptr;
    // Comes before the file is opened, so a failure here leaves an existing file untouched. On
    // success it supplies the rows bitmap, the buffer and the state that the later calls need.
    int status = p->pfnStartRows(p->pBitmap, &rows, p->nBitsPerPixel, &flags, &buffer, 1, p->pfnSaveCallback,
                                 p->pUserData, &state);
    if (status != 1) return status;
    YFILE h = Y_RedirectedOpen(p->pszFile, Y_O_BINARY | Y_O_RDWR | Y_O_CREAT | Y_O_TRUNC, Y_S_IWRITE);
    if (h < 0) {
        // Once pfnStartRows has succeeded, each way out has to pass through pfnEndRows.
        p->pfnEndRows(p->pBitmap, &rows, &flags, &buffer, &state);
        return -14;
    }
    uint8_t hd[kHeader];
    std::memcpy(hd, "YXT", 3);
    std::memcpy(hd + 3, YXT_CODE, 3);
    // The size comes from the bitmap that pfnStartRows handed back, as the loop below runs over
    // its rows; the perspective comes from the caller's bitmap.
    Put32(hd + 6, static_cast<uint32_t>(rows->nWidth));
    Put32(hd + 10, static_cast<uint32_t>(rows->nHeight));
    Put32(hd + 14, static_cast<uint32_t>(p->nBitsPerPixel));
    Put32(hd + 18, 1);
    Put32(hd + 22, static_cast<uint32_t>(p->pBitmap->nViewPerspective));
    // A short write skips the row loop, but the file is still closed and the row procedures are
    // still ended.
    if (Y_RedirectedWrite(h, hd, kHeader) != static_cast<int>(kHeader)) status = -5;
    const uint32_t bpl = RowBytes(static_cast<uint32_t>(rows->nWidth), static_cast<uint32_t>(p->nBitsPerPixel));
    for (int r = 0; status == 1 && r < rows->nHeight; ++r) {
        status = p->pfnGetRows(p->pBitmap, rows, buffer, r, 1, flags, p->pfnSaveCallback, p->pUserData, state);
        // Writes the same padded row length that fltLoad reads, so the two must keep using
        // RowBytes alike.
        if (status == 1 && Y_RedirectedWrite(h, buffer, bpl) != static_cast<int>(bpl)) status = -5;
    }
    Y_RedirectedClose(h);
    p->pfnEndRows(p->pBitmap, &rows, &flags, &buffer, &state);
    return status;
}
#endif
