// Raw fax data: detection, Y_LoadRawFax and Y_SaveRawFax.
#include "fax_lib.h"
#include "export_guard.h"

#include <flt_io.h>

#include <algorithm>
#include <memory>
#include <new>

namespace yx::fax {

// Detects, loads and saves raw fax data. Y_LoadRawFax either runs Detect(), which tries offsets
// near the start of the file and fills in the description, or Load(), which decodes by a finished
// description and passes batches of compressed rows to the read callback. Y_SaveRawFax goes the
// other way: a RowSupply fetches stored rows through the request's procedures, top row first, and
// the encoder writes them to the file. RowSupply must be started before its rows or size are used,
// and its destructor calls the end procedure.
int PerspectiveFromFlags(uint32_t f) {
    if (f & LOADINFO_TOPLEFT) return TOP_LEFT;
    if (f & LOADINFO_TOPLEFT90) return RIGHT_TOP;
    if (f & LOADINFO_TOPLEFT180) return BOTTOM_RIGHT;
    if (f & LOADINFO_TOPLEFT270) return LEFT_BOTTOM;
    if (f & LOADINFO_BOTTOMLEFT90) return LEFT_TOP;
    if (f & LOADINFO_BOTTOMLEFT180) return TOP_RIGHT;
    if (f & LOADINFO_BOTTOMLEFT270) return RIGHT_BOTTOM;
    return BOTTOM_LEFT;
}

int PrepareBitmap(struct_YORL_Bitmap *pBitmap, const LOADINFOHEAD &info) {
    pBitmap->nXResolution = info.XResolution;
    pBitmap->nYResolution = info.YResolution;
    pBitmap->nViewPerspective = PerspectiveFromFlags(info.Flags);
    RGBQUAD pal[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    // White on black changes only the palette; the decoded pixels stay as they are.
    if (info.Flags & LOADINFO_WHITEONBLACK) std::swap(pal[0], pal[1]);
    return flt::SetBitmapPalette(pBitmap, pal, 2);
}

RowSupply::~RowSupply() {
    if (m_started) m_p->pfnEndRows(m_bitmap, &m_rows, &m_flags, &m_buffer, &m_state);
}

int RowSupply::Start() {
    // Set before the call, so the destructor runs the end procedure even when the start procedure
    // fails.
    m_started = true;
    const int s = m_p->pfnStartRows(m_bitmap, &m_rows, 1, &m_flags, &m_buffer, 1, m_supplier, m_data, &m_state);
    if (s <= 0) return s;
    if (!m_rows || !m_buffer) return YX_ERR_NO_MEMORY;
    // black is 1 in fax data
    RGBQUAD two[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    // The palette of the save state comes first, then that of the row bitmap. With neither, the
    // white and black default stands and nothing is inverted.
    if (m_state) std::memcpy(two, static_cast<YorlSaveRowState *>(m_state)->Palette, sizeof two);
    else if (m_rows->hPalette) Y_GetPaletteEntries(m_rows->hPalette, 0, 2, two);
    m_invert = !flt::ZeroIsWhite(two);
    return s;
}

int RowSupply::Row(int y) {
    const int s = m_p->pfnGetRows(m_bitmap, m_rows, m_buffer, y, 1, m_flags, m_supplier, m_data, m_state);
    if (s != YX_OK) return s;
    // Whole bytes are inverted, 2 of them for width 10. The flipped bits behind the last pixel do
    // no harm, as the encoder cuts changes off at the width.
    if (m_invert) flt::InvertBytes(m_buffer, (static_cast<size_t>(Width()) + 7) / 8);
    return YX_OK;
}

namespace {

// Detection: raw Group 3 data that begins with an EOL within the first 2000
// bytes, one- or two-dimensional, of a plausible width and at least 100 rows,
// nine in ten of them as long as the widest (two-dimensional data read as
// one-dimensional gives rows of any length).
int Detect(YFILE h, LOADINFOHEAD &info) {
    DecoderImpl dec;
    info.BitsPerPixel = 1;
    info.XResolution = info.YResolution = 300;
    info.Offset = 0;
    for (int32_t off = 0; off < 2000; ++off) {
        uint8_t b[2];
        if (Y_RedirectedSeek(h, off, 0) != off) break;
        if (Y_RedirectedRead(h, b, 2) != 2) break;
        const uint16_t w = flt::Be16(b);
        uint32_t flags;
        // An EOL is eleven zeros and a one. It shows as 00 1x when it starts on a byte and as 00
        // 01 when four fill bits precede it.
        if ((w & 0xFFF0) == 0x0010 || w == 0x0001) flags = LOADINFO_TOPLEFT;
        else if ((w & 0xFF0F) == 0x0008 || w == 0x0080) flags = LOADINFO_TOPLEFT | LOADINFO_LSB;
        else continue;
        info.Flags = flags;
        info.Offset = off;
        for (int format : {FILE_FAX_G3_1D, FILE_FAX_G3_2D}) {
            info.Format = format;
            // The check above, or the scan for the other format, has moved the file position, so
            // each scan seeks back to the candidate.
            if (Y_RedirectedSeek(h, off, 0) != off) return 0;
            CodingParams p;
            p.format = format;
            // Width 0, allowed by the last argument of Start(), makes this a scan that measures
            // the width.
            p.width = 0;
            p.lsbFirst = (flags & LOADINFO_LSB) != 0;
            const int s = dec.Start(p, FileSource(h), true);
            if (s != YX_OK) return s;
            const int rows = dec.ScanRows();
            info.Height = rows;
            info.Width = static_cast<int32_t>(dec.Width());
            // With 1100 rows at least 990 must have the full width. The products are 64-bit, so
            // large row counts cannot overflow.
            if (info.Width >= 1 && info.Width <= static_cast<int32_t>(kScanMaxWidth) && rows >= 100 &&
                int64_t{dec.FullRows()} * 10 >= int64_t{rows} * 9)
                return 1;
            // A rejected candidate must leave no width behind, because the final answer is 1 for
            // any width above 0.
            info.Width = 0;
        }
    }
    return info.Width > 0 ? 1 : 0;
}

int Load(YFILE h, const LOADINFOHEAD &info, struct_file_information *pFileInfo, struct_YORL_Bitmap *pBitmap,
         FILEREADCALLBACK pfnCallback, void *pUserData) {
    int s = PrepareBitmap(pBitmap, info);
    if (s != YX_OK) return s;
    if (info.Width <= 0 || static_cast<uint32_t>(info.Width) > kMaxWidth) return YX_ERR_RANGE;
    // room for the widest row, which the fixed block would not hold at the largest width
    const size_t bytes = std::max(kRunBufferBytes, RunRowBytes(static_cast<uint32_t>(info.Width)));
    std::unique_ptr<uint8_t[]> runs(new (std::nothrow) uint8_t[bytes]);
    std::unique_ptr<uint8_t[]> mirrored(new (std::nothrow) uint8_t[bytes]);
    if (!runs || !mirrored) return YX_ERR_NO_MEMORY;
    if (Y_RedirectedSeek(h, info.Offset, 0) != info.Offset) return YX_ERR_SEEK;
    DecoderImpl dec;
    CodingParams p;
    p.format = info.Format;
    p.width = static_cast<uint32_t>(info.Width);
    p.lsbFirst = (info.Flags & LOADINFO_LSB) != 0;
    s = dec.Start(p, FileSource(h));
    if (s != YX_OK) return s;
    // A negative height counts as 0: no row is decoded and the callback is not called.
    const int height = std::max(info.Height, 0);
    int done = 0;
    int result = YX_OK;
    while (done < height) {
        // Asks for at most 65535 rows at a time; the decoder may return fewer, and the loop goes
        // on from there.
        const int want = std::min(height - done, 0xFFFF);
        const int n = dec.DecodeRuns(runs.get(), bytes, want);
        if (n < 0) return n;
        uint8_t *rows = runs.get();
        if ((info.Flags & LOADINFO_REVERSE) && n > 0) {
            Y_MirrorCompressedBuffer(rows, mirrored.get(), n);
            rows = mirrored.get();
        }
        // If the data ends early, an empty batch still carries the last-row flag. With height 100
        // and 60 rows decoded, the callback gets rows 0 to 59 as the first batch, then 0 rows at
        // 60 as the last.
        const uint32_t flags = BatchFlags(done == 0, done + n == height || n == 0);
        result = pfnCallback ? pfnCallback(pFileInfo, pBitmap, rows, flags, done, n, pUserData) : YX_OK;
        if (result != YX_OK || n == 0) break;
        done += n;
    }
    // coded rows that end before the page does: the data ended early
    if (result == YX_OK && (done < height || dec.Starved())) return YX_ERR_READ;
    return result;
}

} // namespace

} // namespace yx::fax

using namespace yx::fax;

YX_API int Y_LoadRawFax(FLTLOADPARAMS *pLoad, YFILE hFile, _LOADINFO *pInfo, struct_file_information *pFileInfo,
                        struct_YORL_Bitmap *pBitmap, FILEREADCALLBACK pfnCallback, int nBitsPerPixel,
                        void *pUserData) try {
    if (!pInfo) return YX_ERR_PARAMETER;
    // only the description's head is read or written, never its palette
    auto *info = reinterpret_cast<LOADINFOHEAD *>(pInfo);
    // Detection needs neither bitmap nor depth, so it branches off before those checks and writes
    // its findings through pInfo.
    if (!pLoad) return Detect(hFile, *info);
    if (nBitsPerPixel != 1) return YX_ERR_PARAMETER;
    if (!pBitmap) return YX_ERR_PARAMETER;
    return Load(hFile, *info, pFileInfo, pBitmap, pfnCallback, pUserData);
} YX_CATCH(-1)

YX_API int Y_SaveRawFax(FLTSAVEPARAMS *pSave, YFILE hFile, struct_YORL_Bitmap *pBitmap, int nBitsPerPixel,
                        int nFormat, uint32_t uFlags, FILESAVECALLBACK pfnSupplier, void *pSupplierData,
                        uint32_t *puBytesWritten, uint32_t uOptions, FAXROWCALLBACK pfnRowCallback,
                        void *pCallbackData) try {
    if (nBitsPerPixel != 1) return YX_ERR_PARAMETER;
    if (!pSave || !pBitmap) return YX_ERR_PARAMETER;
    // Declared before the encoder, so it covers every later return and is destroyed after it.
    RowSupply rows(pSave, pBitmap, uFlags, pfnSupplier, pSupplierData);
    int s = rows.Start();
    if (s <= 0) return s;
    EncoderImpl enc;
    CodingParams p;
    p.format = nFormat;
    p.width = static_cast<uint32_t>(rows.Width());
    p.lsbFirst = (uOptions & 1) != 0;
    s = enc.Start(p, FileSink(hFile));
    if (s != YX_OK) {
        // After a failed Start() this writes nothing and only frees buffers that were allocated.
        enc.Finish();
        return s;
    }
    const int height = rows.Height();
    int status = YX_OK;
    for (int i = 0; i < height && status == YX_OK; ++i) {
        // Coding runs from the top of the picture: for a BOTTOM_LEFT bitmap of 100 rows, i = 0
        // fetches stored row 99.
        status = rows.Row(rows.TopDown(i));
        if (status != YX_OK) break;
        // The callback sees the row after inversion, with black as 1, just before it is coded; any
        // result but YX_OK ends the save.
        if (pfnRowCallback) status = pfnRowCallback(rows.Rows(), rows.Buffer(), pCallbackData);
        if (status != YX_OK) break;
        status = enc.EncodeRow(rows.Buffer());
    }
    // Runs after a failed row as well, so rows coded before it are still flushed; the earlier
    // error is the one returned.
    const int finished = enc.Finish();
    if (status == YX_OK) status = finished;
    // Read after Finish(), whose last flush adds to the count; only blocks written in full are
    // counted.
    if (puBytesWritten) *puBytesWritten = enc.Total();
    return status;
} YX_CATCH(-1)
