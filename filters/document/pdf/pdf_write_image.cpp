// Image and palette stream data of a page: rows as they are, CCITT through
// the fax codec, DCT through the CMP codec; each raw, ASCII85 or ASCIIHex.
#include "pdf_write.h"

#include <flt_io.h>
#include <yx/yxfax.h>
#include <yx/yxkernel.h>
#include <yx/yxplatform.h>

#include <dlfcn.h>

#include <cstring>
#include <memory>
#include <new>

namespace yx::pdf {
namespace {

using SaveRawFaxProc = int (*)(FLTSAVEPARAMS *, YFILE, struct_YORL_Bitmap *, int, int, uint32_t, FILESAVECALLBACK,
                               void *, uint32_t *, uint32_t, FAXROWCALLBACK, void *);
using SaveBufferProc = int (*)(const void *, BITMAPINFOHEADER *, void *, uint32_t *, int32_t, uint32_t, int32_t,
                               const void *, int32_t);

// A codec module loaded for one image, freed on every path.
class Codec {
public:
    ~Codec() {
        // The handle stays null when Load failed before or at LoadLibraryA, so there is nothing to
        // free. The entry pointer leads into the module, so a Codec has to outlive every call
        // through Entry.
        if (m_h) FreeLibrary(m_h);
    }
    // 1 with the entry bound; the version query's status, or -1.
    int Load(const char *pszCode, const char *pszEntry) {
        struct_version_information v{};
        const int status = Y_VersionInfo(&v);
        if (status < 1) return status;
        // the module names of the version record's kind map to these
        const std::string path = BesidePlugin((std::string("yxf") + pszCode + ".so").c_str());
        // An empty path means the plug-in's own folder could not be found. With code "fax" the
        // name asked for is "yxffax.so", with "cmp" it is "yxfcmp.so".
        if (path.empty()) return YX_ERR_NO_MEMORY;
        m_h = LoadLibraryA(path.c_str());
        if (!m_h) return YX_ERR_NO_MEMORY;
        m_entry = reinterpret_cast<void *>(GetProcAddress(m_h, pszEntry));
        return m_entry ? YX_OK : YX_ERR_NO_MEMORY;
    }
    // The cast checks nothing: F has to match the exported function's real signature, and Load has
    // to have answered YX_OK first.
    template <class F> F Entry() const { return reinterpret_cast<F>(m_entry); }

private:
    HMODULE m_h = nullptr;
    void *m_entry = nullptr;
};

// Bytes of one row without line padding: 10 pixels at 1 bit give (10 + 7) / 8 = 2. The product is
// taken in 64 bits so that a wide row at a high depth does not overflow before the division.
int RowLength(const PDFSAVESTATE &s) {
    return static_cast<int>((static_cast<int64_t>(s.rows->Width()) * s.bits + 7) / 8);
}

bool TopLeft(const PDFSAVESTATE &s) { return s.req->pBitmap->nViewPerspective == TOP_LEFT; }

// A buffer as the chosen text, or as it is; *pLength gets the bytes written.
int WriteBuffer(PDFSAVESTATE &s, const uint8_t *p, size_t n, uint64_t *pLength) {
    PdfOut &o = *s.out;
    const int64_t start = o.Tell();
    if (s.encoding == kEncAscii85) {
        Ascii85 a(o, 2);
        // The results of the writes go unchecked here because the writer remembers a failure; the
        // status returned at the end reports it.
        a.Put(p, n);
        a.Finish();
    } else if (s.encoding == kEncHex) {
        HexBuffer(o, p, n);
    } else {
        o.Write(p, n);
    }
    *pLength = static_cast<uint64_t>(o.Tell() - start);
    return o.Status();
}

// Streams the image one row at a time, top row first, so only the current row and its hex text are
// held here. A return before the end leaves *pLength at the 0 that WriteImageData stored.
int Uncompressed(PDFSAVESTATE &s, uint64_t *pLength) {
    PdfOut &o = *s.out;
    const int R = RowLength(s), h = s.rows->Height();
    const int64_t start = o.Tell();
    std::unique_ptr<char[]> hex;
    if (s.encoding == kEncHex) {
        // Two digits per byte and a line feed: R = 2 needs 5 characters, with the line feed at
        // index 4.
        hex.reset(new (std::nothrow) char[2 * static_cast<size_t>(R) + 1]);
        if (!hex) return YX_ERR_NO_MEMORY;
    }
    // One encoder serves all rows because a group of four bytes may span two of them. With R = 3
    // the first row leaves three bytes waiting, and the first byte of the second row completes the
    // group.
    Ascii85 a85(o, 0);
    const bool topLeft = TopLeft(s);
    for (int i = 0; i < h; ++i) {
        // Bottom-up bitmaps are read backwards: with h = 3 the rows come as 2, 1, 0.
        const int status = s.rows->Row(topLeft ? i : h - 1 - i);
        if (status != YX_OK) return status;
        const uint8_t *row = s.rows->Buffer();
        if (s.encoding == kEncAscii85) {
            a85.Put(row, static_cast<size_t>(R));
        } else if (s.encoding == kEncHex) {
            HexDigits(row, static_cast<size_t>(R), hex.get());
            hex[2 * static_cast<size_t>(R)] = '\n';
            o.Write(hex.get(), 2 * static_cast<size_t>(R) + 1);
        } else {
            o.Write(row, static_cast<size_t>(R));
        }
        // Stops at the first failed write instead of converting the remaining rows for nothing.
        if (o.Status() != YX_OK) return o.Status();
    }
    // Only after the last row, since Finish writes the partial group and the end mark.
    if (s.encoding == kEncAscii85) a85.Finish();
    *pLength = static_cast<uint64_t>(o.Tell() - start);
    return o.Status();
}

int Ccitt(PDFSAVESTATE &s, uint64_t *pLength) {
    Codec codec;
    int status = codec.Load("fax", "Y_SaveRawFax");
    if (status != YX_OK) return status;
    PdfOut &o = *s.out;
    // The codec writes straight to the file handle, past this writer's buffer. Bytes still
    // buffered have to reach the file first, or they would land behind the image data.
    if (o.Flush() != YX_OK) return o.Status();
    const int64_t start = o.Tell();
    const int format = s.kind == kG31D ? FILE_FAX_G3_1D : s.kind == kG32D ? FILE_FAX_G3_2D : FILE_FAX_G4;
    FLTSAVEPARAMS *p = s.req;
    status = codec.Entry<SaveRawFaxProc>()(p, o.Handle(), p->pBitmap, s.bits, format, p->uFlags,
                                            p->pfnSaveCallback, p->pUserData, nullptr, 0, nullptr, nullptr);
    if (status < 1) return status;
    // A seek by 0 from the current position only asks where the codec stopped. A negative answer
    // is below start too, so the next test catches both cases; Rebase then brings the writer's own
    // offset up to the handle's.
    const int32_t after = Y_RedirectedSeek(o.Handle(), 0, 1);
    if (after < start || o.Rebase(after) != YX_OK) return YX_ERR_WRITE;
    const int64_t raw = after - start;
    if (s.encoding == kEncNone) {
        *pLength = static_cast<uint64_t>(raw);
        return YX_OK;
    }
    // the raw data read back and written over with its text
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[raw > 0 ? static_cast<size_t>(raw) : 1]);
    if (!data) return YX_ERR_NO_MEMORY;
    if (raw > 0 && flt::ReadAt(o.Handle(), start, data.get(), static_cast<uint32_t>(raw)) != YX_OK)
        return YX_ERR_READ;
    // The raw bytes are in memory by now, so the text can start at the same offset and take their
    // place.
    if (o.Rebase(start) != YX_OK) return o.Status();
    return WriteBuffer(s, data.get(), static_cast<size_t>(raw), pLength);
}

// Collects the whole image in memory as a bitmap, lets the codec compress it into a second buffer
// and writes that buffer in the chosen encoding.
int Dct(PDFSAVESTATE &s, uint64_t *pLength) {
    Codec codec;
    int status = codec.Load("cmp", "fltSaveBuffer");
    if (status != YX_OK) return status;
    const int w = s.rows->Width(), h = s.rows->Height();
    const size_t line = static_cast<size_t>(s.rows->BytesPerLine());
    const size_t raw = line * static_cast<size_t>(h);
    std::unique_ptr<uint8_t[]> rows(new (std::nothrow) uint8_t[raw ? raw : 1]);
    if (!rows) return YX_ERR_NO_MEMORY;
    for (int y = 0; y < h; ++y) {
        // Rows keep their stored order here, unlike in Uncompressed; the sign of biHeight below
        // tells the codec the direction, negative meaning top row first.
        status = s.rows->RowInto(y, rows.get() + line * static_cast<size_t>(y));
        if (status != YX_OK) return status;
    }
    BITMAPINFOHEADER bi;
    std::memset(&bi, 0, sizeof bi);
    bi.biSize = 40;
    bi.biWidth = w;
    bi.biHeight = TopLeft(s) ? -h : h;
    bi.biBitCount = static_cast<uint16_t>(s.bits);
    // the caller's factor for every variant (plain DCT as well); one below 2
    // asks the codec for lossless JPEG, which DCTDecode cannot read
    int q = s.req->nQFactor;
    if (q < 2) q = 2;
    const int32_t format = s.dctVariant == 0 ? FILE_JFIF : s.dctVariant == 1 ? FILE_YORL2JFIF : FILE_YORL1JFIF;
    // a full output buffer answers -5: doubled until the data fits
    const size_t limit = 4 * raw + 0x10000;
    size_t cap = raw ? raw : 1;
    std::unique_ptr<uint8_t[]> out;
    uint32_t size = 0;
    for (;;) {
        out.reset(new (std::nothrow) uint8_t[cap]);
        if (!out) return YX_ERR_NO_MEMORY;
        // Set anew on each pass, because the codec takes the capacity through this variable and
        // leaves the compressed size in it.
        size = static_cast<uint32_t>(cap > 0xFFFFFFF0u ? 0xFFFFFFF0u : cap);
        status = codec.Entry<SaveBufferProc>()(rows.get(), &bi, out.get(), &size, q, 0, format, nullptr, 0);
        // The limit is tested after the call, so one size past it is still tried. With raw = 30000
        // the limit is 185536 and the sizes are 30000, 60000, 120000 and 240000. Any other status
        // ends the loop at once.
        if (status != YX_ERR_WRITE || cap > limit) break;
        cap *= 2;
    }
    if (status < 1) return status;
    // Frees the uncompressed rows before the text is written; only the compressed data is needed
    // from here.
    rows.reset();
    return WriteBuffer(s, out.get(), size, pLength);
}

// Exists for its address alone: it lies in this module, so dladdr names the plug-in's file and not
// the host program's.
void AnchorSymbol() {}

} // namespace

std::string BesidePlugin(const char *pszName) {
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void *>(&AnchorSymbol), &self) || !self.dli_fname) return {};
    std::string path = self.dli_fname;
    const size_t cut = path.rfind('/');
    // Without a slash there is no folder to put in front of the name; the empty answer makes Load
    // fail instead of leaving the search to the loader.
    if (cut == std::string::npos) return {};
    return path.substr(0, cut + 1) + pszName;
}

int WriteImageData(PDFSAVESTATE &s, uint64_t *pLength) {
    *pLength = 0;
    switch (s.kind) {
    case kUncompressed: return Uncompressed(s, pLength);
    case kDct: return Dct(s, pLength);
    // Takes the three CCITT kinds; Ccitt tells them apart itself.
    default: return Ccitt(s, pLength);
    }
}

// Writes the palette as red, green, blue triples. The CCITT kinds get a fixed pair, index 0 black
// and index 1 white, whatever the bitmap's own palette holds.
int WritePaletteData(PDFSAVESTATE &s, uint64_t *pLength) {
    PdfOut &o = *s.out;
    uint8_t raw[768];
    size_t n;
    if (s.kind == kG31D || s.kind == kG32D || s.kind == kG4) {
        static const uint8_t kBlackWhite[6] = {0, 0, 0, 0xFF, 0xFF, 0xFF};
        std::memcpy(raw, kBlackWhite, 6);
        n = 6;
    } else {
        RGBQUAD pal[256];
        // Needs a depth of at most 8 bits: 1 << 8 = 256 entries fill pal exactly, and their 768
        // bytes fill raw.
        const int count = 1 << s.bits;
        s.rows->Palette(pal, count);
        for (int i = 0; i < count; ++i) {
            // RGBQUAD stores blue first, so the components are picked by name and not copied as a
            // block.
            raw[3 * i] = pal[i].rgbRed;
            raw[3 * i + 1] = pal[i].rgbGreen;
            raw[3 * i + 2] = pal[i].rgbBlue;
        }
        n = 3 * static_cast<size_t>(count);
    }
    const int64_t start = o.Tell();
    if (s.encoding == kEncAscii85) {
        Ascii85 a(o, 0);
        a.Put(raw, n);
        a.Finish();
    } else if (s.encoding == kEncHex) {
        char piece[2049];
        // A piece is 1024 bytes, hence 2048 digits and a line feed in the buffer. The largest
        // palette has 768 bytes, so one pass covers it.
        for (size_t at = 0; at < n; at += 1024) {
            const size_t k = n - at < 1024 ? n - at : 1024;
            HexDigits(raw + at, k, piece);
            piece[2 * k] = '\n';
            o.Write(piece, 2 * k + 1);
        }
    } else {
        o.Write(raw, n);
    }
    *pLength = static_cast<uint64_t>(o.Tell() - start);
    return o.Status();
}

} // namespace yx::pdf
