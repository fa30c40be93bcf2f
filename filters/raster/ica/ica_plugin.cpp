// IOCA plug-in: bi-level images in IOCA segments, bare or wrapped in a
// MO:DCA document. The fax codec does the coding; this plug-in parses and
// writes the framing and, during a load or save, stands between the codec and
// the file as the thread's redirected read or write so that the codec sees
// only image data bytes.
#include "flt_io.h"
#include "save_session.h"

#include <yx/yxfax.h>
#include <yx/yxkernel.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace yx::flt;

namespace {

// Passed to ParseImage as a page number that real documents are not expected to reach, so the walk
// runs to the end of the fields and leaves the number of pages found in nPage.
constexpr int kAllPages = 0x7FFF;

// The bytes are combined one at a time, so these helpers work at odd offsets such as b + 1 and on
// hosts of either byte order. PutBe16 stores the low 16 bits and PutBe24 the low 24; higher bits
// of v are dropped, so callers have to pass a value that fits.
inline uint16_t Be16At(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline void PutBe16(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
inline void PutBe24(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 16);
    PutBe16(p + 1, v);
}

// The framing state of one load or save on this thread.
struct Framing {
    REDIRECTREAD pfnRead = nullptr;   // reads below the framing
    REDIRECTWRITE pfnWrite = nullptr; // writes below the framing
    void *pUser = nullptr;
    bool bModca = false;
    // uFieldLeft and uDataLeft are the read position in two nested layers. Zero means that the
    // next byte of that layer belongs to a header, which is read before any data is handed on.
    uint32_t uFieldLeft = 0; // MO:DCA: data bytes left in the current structured field
    uint32_t uDataLeft = 0;  // bytes left in the current Image Data field
    // saving
    uint32_t uChunk = 0, uChunkFree = 0, uChunkUsed = 0;
    // File offset of the headers of the chunk being filled, or -1 while the codec has written
    // nothing. fltSave seeks back to it when the last chunk turns out short.
    int32_t nChunkAt = -1;
    // Stays 1 until a write in ChunkWrite fails and then keeps the error code. The codec itself
    // sees just -1, so fltSave reads the real reason here.
    int nStatus = 1;
};
// ImageDataRead and ChunkWrite ignore their user pointer and find their state here. A FramingScope
// must therefore be alive on the thread whenever the codec may call them.
thread_local Framing *t_framing = nullptr;

int RawRead(Framing &f, YFILE h, uint8_t *p, uint32_t n) {
    // While ImageDataRead is installed as the thread's read, framing bytes have to come from the
    // function it displaced, with that function's user pointer. Before that, as in fltInfo or
    // during ParseImage, pfnRead is null and the redirected read is used directly.
    return f.pfnRead ? f.pfnRead(h, p, n, f.pUser) : Y_RedirectedRead(h, p, n);
}

// Reads exactly n bytes: 1, or -7.
int RawExact(Framing &f, YFILE h, uint8_t *p, uint32_t n) {
    return RawRead(f, h, p, n) == static_cast<int>(n) ? 1 : -7;
}

// Reads and checks one structured field introducer (with its extension):
// 1, -7 short, -9 not a field. *pType gets bytes 3-4, *pData the data length.
int ReadIntroducer(Framing &f, YFILE h, uint16_t *pType, uint32_t *pData) {
    uint8_t b[8];
    if (int st = RawExact(f, h, b, 8); st != 1) return st;
    const uint32_t len = Be16At(b);
    // The length counts the whole field, including its own two bytes and the rest of the 8-byte
    // introducer, so 8 means a field without data.
    if (len < 8 || len > 32767 || b[2] != 0xD3) return YX_ERR_FORMAT;
    uint32_t ext = 0;
    // The low bit of the flag byte announces an extension whose first byte gives its length, that
    // byte included. With len = 20 and n = 4, three more bytes are skipped and *pData becomes 20 -
    // 8 - 4 = 8.
    if (b[5] & 0x01) {
        uint8_t n;
        if (RawExact(f, h, &n, 1) != 1) return -7;
        if (n < 1 || len < n + 8u) return YX_ERR_FORMAT;
        uint8_t skip[256];
        // An extension of length 1 is the length byte alone. The read then asks for 0 bytes, and
        // its result is disregarded.
        if (RawExact(f, h, skip, static_cast<uint32_t>(n - 1)) != 1 && n > 1) return -7;
        ext = n;
    }
    *pType = Be16At(b + 3);
    *pData = len - 8 - ext;
    return 1;
}

// Compared with bytes 3-4 of an introducer, after the 0xD3 that ReadIntroducer has already
// checked.
constexpr uint16_t kImagePictureData = 0xEEFB;

// Bytes of the IOCA segment: in MO:DCA the structured field introducers
// between Image Picture Data fields are stripped. Answers the bytes read.
int SegmentRead(Framing &f, YFILE h, uint8_t *p, uint32_t n) {
    if (!f.bModca) return RawRead(f, h, p, n);
    uint32_t done = 0;
    while (done < n) {
        if (f.uFieldLeft == 0) {
            uint16_t type;
            uint32_t data;
            // A field of another type ends the segment just as a failed introducer does. The
            // caller gets the bytes collected so far and recognises the end by the short count.
            if (ReadIntroducer(f, h, &type, &data) != 1 || type != kImagePictureData) break;
            f.uFieldLeft = data;
            // Going round again, rather than reading at once, lets an Image Picture Data field
            // with no data be passed over.
            continue;
        }
        const uint32_t k = std::min(n - done, f.uFieldLeft);
        const int got = RawRead(f, h, p + done, k);
        if (got <= 0) break;
        done += static_cast<uint32_t>(got);
        f.uFieldLeft -= static_cast<uint32_t>(got);
        // A short read from below is taken as the end of the file; what did arrive is still
        // counted.
        if (got < static_cast<int>(k)) break;
    }
    return static_cast<int>(done);
}

// The codec's read: the contents of consecutive Image Data fields.
int ImageDataRead(YFILE h, void *pBuffer, uint32_t n, void *) {
    Framing &f = *t_framing;
    auto *p = static_cast<uint8_t *>(pBuffer);
    uint32_t done = 0;
    while (done < n) {
        if (f.uDataLeft == 0) {
            uint8_t hd[4];
            // The 4-byte header is read through SegmentRead, so it may itself be split between two
            // Image Picture Data fields. Any other code here, such as the 0x93 that follows the
            // image data, ends the codec's input.
            if (SegmentRead(f, h, hd, 4) != 4 || hd[0] != 0xFE || hd[1] != 0x92) break;
            f.uDataLeft = Be16At(hd + 2);
            continue;
        }
        // One codec read may span several Image Data fields. With 100 bytes left in the field and
        // 300 wanted, 100 are copied, the next header is consumed and the remaining 200 come from
        // the field after it.
        const uint32_t k = std::min(n - done, f.uDataLeft);
        const int got = SegmentRead(f, h, p + done, k);
        if (got < 0) return -1;
        done += static_cast<uint32_t>(got);
        f.uDataLeft -= static_cast<uint32_t>(got);
        if (got < static_cast<int>(k)) break;
    }
    return static_cast<int>(done);
}

struct Description {
    int nFormat = 0, nWidth = 0, nHeight = 0, nXRes = 0, nYRes = 0, nPage = 0;
    int32_t nOffset = 0;
    uint32_t uFlags = LOADINFO_TOPLEFT;
    // Bytes left in the structured field at nOffset. The offset alone does not tell whether the
    // file is inside a field or at an introducer, so fltLoad needs both to resume there.
    uint32_t uFieldLeftAtData = 0;
};

// A seek by 0 from the current position moves nothing and returns the offset.
int Position(YFILE h) { return Y_RedirectedSeek(h, 0, 1); }

// Finds page nPage and reads its image parameters up to the Image Data field.
int ParseImage(Framing &f, YFILE h, int nPage, Description &d) {
    uint8_t b[16];
    if (Y_RedirectedSeek(h, 0, 0) != 0) return YX_ERR_SEEK;
    if (RawExact(f, h, b, 5) != 1) return -7;
    if (Y_RedirectedSeek(h, 0, 0) != 0) return YX_ERR_SEEK;
    // A bare segment starts with these five bytes: an empty Begin Segment and a Begin Image
    // Content whose one data byte is 0xFF. Whatever else comes first is treated as MO:DCA, and
    // ReadIntroducer then rejects it if it is not a structured field.
    f.bModca = std::memcmp(b, "\x70\x00\x91\x01\xFF", 5) != 0;
    f.uFieldLeft = 0;
    if (f.bModca) {
        int page = 0, lastStart = -1;
        bool inImage = false;
        for (;;) {
            const int at = Position(h);
            uint16_t type;
            uint32_t data;
            const int st = ReadIntroducer(f, h, &type, &data);
            if (st != 1) {
                // Running out of fields before the first image is a format error. After at least
                // one image it is the normal end of the walk, and the last page found is used.
                if (page == 0) return st == -7 ? YX_ERR_FORMAT : st;
                break;
            }
            if (type == kImagePictureData) {
                // A page is one run of consecutive Image Picture Data fields. An image cut into
                // three such fields counts once, and a field of another type ends the run.
                if (!inImage) {
                    ++page;
                    lastStart = at;
                }
                inImage = true;
                if (page == nPage) break;
            } else {
                inImage = false;
            }
            // ReadIntroducer leaves the file at the field's data, so the next introducer is that
            // position plus the data length.
            const int next = Position(h) + static_cast<int>(data);
            if (Y_RedirectedSeek(h, next, 0) != next) return YX_ERR_SEEK;
        }
        d.nPage = page;
        // If nPage is higher than the number of images, lastStart is that of the last one, and
        // nPage in the description tells the caller which page it got. The file is left at an
        // introducer, which matches uFieldLeft being 0.
        if (Y_RedirectedSeek(h, lastStart, 0) != lastStart) return YX_ERR_SEEK;
    } else {
        d.nPage = 1;
    }
    // self-defining fields of the segment
    d.nXRes = Y_GetDefaultXResolution();
    d.nYRes = Y_GetDefaultYResolution();
    int index = 0;
    for (;; ++index) {
        const int at = Position(h);
        // Taken together with the position before the code is read, because SegmentRead may
        // consume an introducer and change uFieldLeft. If this field proves to be the Image Data,
        // the pair describes its first byte.
        const uint32_t fieldLeft = f.uFieldLeft;
        if (SegmentRead(f, h, b, 2) != 2) return -7;
        const uint8_t code = b[0];
        uint32_t len = b[1];
        if (code == 0xFE) {
            if (b[1] != 0x92) return YX_ERR_FORMAT;
            // Format and size must be known by now, since the loop stops here and fields after the
            // image data are not looked at.
            if (!d.nFormat || !d.nWidth || !d.nHeight) return YX_ERR_FORMAT;
            // the Image Data field: the codec starts reading here
            d.nOffset = at;
            d.uFieldLeftAtData = fieldLeft;
            return 1;
        }
        // Code 0x70 has to be the first field and 0x91 the second, and neither may occur again.
        // The remaining fields can come in any order before the image data.
        if ((index == 0) != (code == 0x70) || (index == 1) != (code == 0x91)) return YX_ERR_FORMAT;
        // The data is read into b and replaces the code and length, which is why both were copied
        // out first.
        if (len > sizeof b) return YX_ERR_FORMAT;
        if (len && SegmentRead(f, h, b, len) != static_cast<int>(len)) return -7;
        switch (code) {
        case 0x70:
            if (len != 0 && len != 4) return YX_ERR_FORMAT;
            break;
        case 0x71:
        case 0x93:
            if (len != 0) return YX_ERR_FORMAT;
            break;
        case 0x91:
            if (len != 1 || b[0] != 0xFF) return YX_ERR_FORMAT;
            break;
        case 0x94: {
            if (len != 9 || b[0] >= 3) return YX_ERR_FORMAT;
            const uint16_t v[4] = {Be16At(b + 1), Be16At(b + 3), Be16At(b + 5), Be16At(b + 7)};
            for (uint16_t x : v)
                if (x >= 0x8000) return YX_ERR_FORMAT;
            if (!v[2] || !v[3]) return YX_ERR_FORMAT;
            // Unit 0 counts pels per 10 inches, so 2000 becomes 200 dpi. Unit 1 counts pels per 10
            // centimetres, so 787 becomes 787 * 254 / 1000 = 199 by integer division. Unit 2 is
            // passed on as it stands.
            auto dpi = [&](int x) { return b[0] == 0 ? x / 10 : b[0] == 1 ? x * 254 / 1000 : x; };
            d.nXRes = dpi(v[0]);
            d.nYRes = dpi(v[1]);
            d.nWidth = v[2];
            d.nHeight = v[3];
            break;
        }
        case 0x95: {
            if (len != 2 && len != 3) return YX_ERR_FORMAT;
            const bool raw = !f.bModca;
            switch (b[0]) {
            case 0x80: d.nFormat = raw ? FILE_RAWICA_G3_1D : FILE_ICA_G3_1D; break;
            case 0x81: d.nFormat = raw ? FILE_RAWICA_G3_2D : FILE_ICA_G3_2D; break;
            case 0x82: d.nFormat = raw ? FILE_RAWICA_G4 : FILE_ICA_G4; break;
            case 0x01: d.nFormat = raw ? FILE_RAWICA_IBM_MMR : FILE_ICA_IBM_MMR; break;
            // These values are answered with -12, apart from the format error that other algorithm
            // values get.
            case 3: case 6: case 8: case 11: return -12;
            default: return YX_ERR_FORMAT;
            }
            // A value of 0xFE is accepted too and leaves the orientation as it was, which is
            // top-left unless an earlier field changed it.
            if (b[1] == 1) d.uFlags |= LOADINFO_TOPLEFT;
            else if (b[1] == 3) d.uFlags &= ~LOADINFO_TOPLEFT;
            else if (b[1] != 0xFE) return YX_ERR_FORMAT;
            // The third byte is optional and gives the bit order. Without it the data counts as
            // most significant bit first.
            if (len == 3 && b[2] > 1) return YX_ERR_FORMAT;
            if (len == 3 && b[2] == 1) d.uFlags |= LOADINFO_LSB;
            else d.uFlags &= ~LOADINFO_LSB;
            break;
        }
        case 0x96:
            if (len != 1 || b[0] != 1) return YX_ERR_FORMAT;
            break;
        case 0x97:
            if (len != 1) return YX_ERR_FORMAT;
            break;
        case 0x9B:
            if (len < 6 || len > 8) return YX_ERR_FORMAT;
            if (b[0] & 1) d.uFlags |= LOADINFO_WHITEONBLACK;
            else d.uFlags &= ~LOADINFO_WHITEONBLACK;
            break;
        default:
            return YX_ERR_FORMAT;
        }
    }
}

// The raw and the MO:DCA variant of a coding share one codec format, since the framing is stripped
// before the codec sees the data. Both IBM MMR formats fall to the default.
int CodecFormat(int nFormat) {
    switch (nFormat) {
    case FILE_ICA_G3_1D: case FILE_RAWICA_G3_1D: return FILE_FAX_G3_1D;
    case FILE_ICA_G3_2D: case FILE_RAWICA_G3_2D: return FILE_FAX_G3_2D;
    case FILE_ICA_G4: case FILE_RAWICA_G4: return FILE_FAX_G4;
    default: return FILE_ICA_IBM_MMR;
    }
}

// Installs a framing for the scope of one call and puts everything back.
struct FramingScope {
    Framing f;
    // The framing that was active before, or null. Putting it back lets one call into the plug-in
    // run inside another on the same thread.
    Framing *saved;
    FramingScope() : saved(t_framing) { t_framing = &f; }
    ~FramingScope() { t_framing = saved; }
};

} // namespace

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo || p->hFile < 0) return YX_ERR_FORMAT;
    FramingScope scope;
    struct_file_information *fi = p->pFileInfo;
    Description d;
    int total = 1;
    // Counting walks the whole document, so it is done only on request; otherwise TotalPages is
    // reported as 1.
    if (p->pLoadContext && (p->pLoadContext->uContextFlags & LOADCONTEXT_COUNT_PAGES)) {
        if (int st = ParseImage(scope.f, p->hFile, kAllPages, d); st != 1) return st;
        total = d.nPage;
        // The counting pass also parsed the last page. Its values must not carry over, because
        // optional fields missing from the wanted page would otherwise keep them.
        d = Description{};
    }
    const int page = p->LoadOptions.PageNumber > 0 ? p->LoadOptions.PageNumber : 1;
    if (int st = ParseImage(scope.f, p->hFile, page, d); st != 1) return st;
    const bool mmr = d.nFormat == FILE_ICA_IBM_MMR || d.nFormat == FILE_RAWICA_IBM_MMR;
    // IBM MMR is reported under the two-dimensional Group 3 numbers; the compression text below is
    // what still tells it apart.
    fi->Format = d.nFormat == FILE_ICA_IBM_MMR ? FILE_ICA_G3_2D : d.nFormat == FILE_RAWICA_IBM_MMR ? FILE_RAWICA_G3_2D : d.nFormat;
    DescribeImage(fi, fi->Format, d.nWidth, d.nHeight, 1);
    fi->XResolution = d.nXRes;
    fi->YResolution = d.nYRes;
    fi->ViewPerspective = (d.uFlags & LOADINFO_TOPLEFT) ? TOP_LEFT : BOTTOM_LEFT;
    fi->Order = 1;
    fi->PageNumber = d.nPage;
    fi->TotalPages = total;
    const bool g4 = d.nFormat == FILE_ICA_G4 || d.nFormat == FILE_RAWICA_G4;
    std::snprintf(fi->Compression, sizeof fi->Compression, "%s",
                  mmr ? "IBM MMR Group 3 Fax" : g4 ? "CCITT Group 4 Fax" : "CCITT Group 3 Fax");
    fi->Flags |= FILEINFO_COMPRESSED_ROWS;
    return 1;
}

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    // A missing file name has its own code, -8, and takes precedence over a missing bitmap.
    if (!p || !p->pBitmap || !p->pszFile) return p && !p->pszFile ? -8 : YX_ERR_PARAMETER;
    YFILE fh = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (fh < 0) return -10;
    FileCloser closer{fh};
    FramingScope scope;
    Framing &f = scope.f;
    Description d;
    const int page = p->LoadOptions.PageNumber > 0 ? p->LoadOptions.PageNumber : 1;
    // Each parse failure becomes a format error here, while fltInfo passes on the precise code.
    if (ParseImage(f, fh, page, d) != 1) return YX_ERR_FORMAT;
    _LOADINFO info{};
    info.Format = CodecFormat(d.nFormat);
    info.Width = d.nWidth;
    info.Height = d.nHeight;
    info.BitsPerPixel = 1;
    info.XResolution = d.nXRes;
    info.YResolution = d.nYRes;
    info.Offset = d.nOffset;
    info.Flags = d.uFlags;
    // reads from the data offset on go through the framing
    f.uFieldLeft = d.uFieldLeftAtData;
    // No Image Data header has been read at this offset yet, so the first codec read starts by
    // fetching one.
    f.uDataLeft = 0;
    REDIRECTREAD read = ImageDataRead;
    // The call installs ImageDataRead and hands back the previous function in the same variable.
    // That function goes into pfnRead for the reads below the framing.
    Y_FilterIO(nullptr, &read, nullptr, nullptr, nullptr, nullptr);
    f.pfnRead = read;
    f.pUser = Y_GetFilterIOData();
    const int st = Y_LoadRawFax(p, fh, &info, p->pFileInfo, p->pBitmap, p->pfnReadCallback,
                                p->pBitmap->nBitsPerPixel, p->pUserData);
    // The previous read function goes back before the status is returned, so a failed load
    // restores it as well.
    Y_FilterIO(nullptr, &read, nullptr, nullptr, nullptr, nullptr);
    return st;
}

namespace {

int WriteRaw(Framing &f, YFILE h, const void *p, uint32_t n) {
    return f.pfnWrite(h, p, n, f.pUser) == static_cast<int>(n) ? 1 : YX_ERR_WRITE;
}

// Writes a structured field introducer for nData bytes of data.
int WriteIntroducer(Framing &f, YFILE h, uint16_t type, uint32_t nData) {
    uint8_t b[8] = {0, 0, 0xD3, static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type), 0, 0, 0};
    // The field length includes the introducer: 23 bytes of data give a length of 31.
    PutBe16(b, nData + 8);
    return WriteRaw(f, h, b, 8);
}

// Writes 4 bytes for a bare segment and 12 for MO:DCA, whatever n is. This fixed size is what
// allows fltSave to overwrite the headers later without moving the data.
int WriteChunkHeaders(Framing &f, YFILE h, uint32_t n) {
    if (f.bModca) {
        if (int st = WriteIntroducer(f, h, kImagePictureData, n + 4); st != 1) return st;
    }
    uint8_t b[4] = {0xFE, 0x92, 0, 0};
    PutBe16(b + 2, n);
    return WriteRaw(f, h, b, 4);
}

// The codec's write: its bytes in Image Data fields of the chunk size.
int ChunkWrite(YFILE h, const void *pBuffer, uint32_t n, void *) {
    Framing &f = *t_framing;
    const auto *p = static_cast<const uint8_t *>(pBuffer);
    uint32_t done = 0;
    while (done < n && f.nStatus == 1) {
        if (f.uChunkFree == 0) {
            f.nChunkAt = Position(h);
            // The chunk's final size is not known yet, so the headers claim a full one. Only the
            // last chunk can turn out shorter, and fltSave corrects it.
            f.nStatus = WriteChunkHeaders(f, h, f.uChunk);
            f.uChunkFree = f.uChunk;
            f.uChunkUsed = 0;
            continue;
        }
        const uint32_t k = std::min(n - done, f.uChunkFree);
        f.nStatus = WriteRaw(f, h, p + done, k);
        done += k;
        f.uChunkFree -= k;
        f.uChunkUsed += k;
    }
    // The codec gets either the full count or -1; a partly written buffer is not reported as such.
    return f.nStatus == 1 ? static_cast<int>(n) : -1;
}

const uint8_t kBeginDocument[64] = {
    0x00, 0x40, 0xD3, 0xA8, 0xA8, 0x00, 0x00, 0x00, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40,
    0x00, 0x00, 0x06, 0x01, 0x02, 0xB9, 0x01, 0xF4, 0x05, 0x18, 0x01, 0x0C, 0x00, 0x23, 0x02, 0x01,
    0x00, 0xC2, 0xF0, 0xF0, 0xF1, 0xF1, 0xF1, 0xF6, 0x4B, 0xC2, 0xF2, 0xF5, 0xF6, 0xF3, 0xF2, 0x4B,
    0xD4, 0xF2, 0xF9, 0xF1, 0xF0, 0xF9, 0xF1, 0xC4, 0x4B, 0xC6, 0xD6, 0xC4, 0xD4, 0xF0, 0xF1, 0x4B};
// Written at the end of each MO:DCA save. Its size of 16 bytes is also what fltSave steps back
// from the end of a file when it adds a page.
const uint8_t kEndDocument[16] = {0x00, 0x10, 0xD3, 0xA9, 0xA8, 0x00, 0x00, 0x00};

int WritePrologAndSegment(Framing &f, YFILE h, int w, int hgt, int xres, int yres, int algorithm) {
    // Extents are in units of 1/1440 inch: 1000 pixels at 200 dpi give 1000 * 1440 / 200 = 7200.
    // The 64-bit product keeps large widths from overflowing.
    const uint32_t xext = static_cast<uint32_t>(int64_t{w} * 1440 / xres);
    const uint32_t yext = static_cast<uint32_t>(int64_t{hgt} * 1440 / yres);
    int st = 1;
    // After the first failure st is no longer 1 and the remaining calls do nothing, so the
    // sequence below needs no check after each field.
    auto field = [&](uint16_t type, const uint8_t *data, uint32_t n) {
        if (st == 1) st = WriteIntroducer(f, h, type, n);
        if (st == 1 && n) st = WriteRaw(f, h, data, n);
    };
    if (f.bModca) {
        field(0xA8AF, nullptr, 0); // Begin Page
        field(0xA8C9, nullptr, 0); // Begin Active Environment Group
        uint8_t pgd[15] = {0, 0};
        // 14400 units per 10 inches, the same 1440 per inch that the extents were computed with.
        PutBe16(pgd + 2, 14400);
        PutBe16(pgd + 4, 14400);
        PutBe24(pgd + 6, xext);
        PutBe24(pgd + 9, yext);
        field(0xA6AF, pgd, sizeof pgd);
        field(0xA9C9, nullptr, 0);
        field(0xA8FB, nullptr, 0); // Begin Image Object
        field(0xA8C7, nullptr, 0); // Begin Object Environment Group
        uint8_t oad[20] = {0x03, 0x43, 0x01, 0x08, 0x4B, 0x00, 0x00, 0x38, 0x40, 0x38, 0x40, 0x09, 0x4C, 0x02};
        PutBe24(oad + 14, xext);
        PutBe24(oad + 17, yext);
        field(0xA66B, oad, sizeof oad);
        uint8_t oap[24] = {0x01, 0x17};
        oap[11] = 0x2D; // Y orientation of the area
        oap[22] = 0x2D; // and of the content
        oap[23] = 0x01;
        field(0xAC6B, oap, sizeof oap);
        uint8_t idd[9] = {0};
        PutBe16(idd + 1, static_cast<uint32_t>(xres * 10));
        PutBe16(idd + 3, static_cast<uint32_t>(yres * 10));
        PutBe16(idd + 5, static_cast<uint32_t>(w));
        PutBe16(idd + 7, static_cast<uint32_t>(hgt));
        field(0xA6FB, idd, sizeof idd);
        field(0xA9C7, nullptr, 0);
        // The 23 bytes announced here are exactly the segment head written below. The Image Data
        // fields that follow bring introducers of their own.
        if (st == 1) st = WriteIntroducer(f, h, kImagePictureData, 23);
    }
    uint8_t seg[23] = {0x70, 0x00, 0x91, 0x01, 0xFF, 0x94, 0x09, 0x00};
    // Resolutions are stored per 10 inches, so 200 dpi is written as 2000 and ParseImage divides
    // by 10 again.
    PutBe16(seg + 8, static_cast<uint32_t>(xres * 10));
    PutBe16(seg + 10, static_cast<uint32_t>(yres * 10));
    PutBe16(seg + 12, static_cast<uint32_t>(w));
    PutBe16(seg + 14, static_cast<uint32_t>(hgt));
    seg[16] = 0x95;
    seg[17] = 0x02;
    seg[18] = static_cast<uint8_t>(algorithm);
    seg[19] = 0x01;
    seg[20] = 0x96;
    seg[21] = 0x01;
    seg[22] = 0x01;
    if (st == 1) st = WriteRaw(f, h, seg, sizeof seg);
    return st;
}

} // namespace

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p || !p->pBitmap || !p->pszFile) return YX_ERR_PARAMETER;
    if (p->nBitsPerPixel != 1) return -27;
    bool modca;
    int algorithm, codec;
    switch (p->nFormat) {
    case FILE_ICA_G3_1D: modca = true; algorithm = 0x80; codec = FILE_FAX_G3_1D; break;
    case FILE_ICA_G3_2D: modca = true; algorithm = 0x81; codec = FILE_FAX_G3_2D; break;
    case FILE_ICA_G4: modca = true; algorithm = 0x82; codec = FILE_FAX_G4; break;
    case FILE_RAWICA_G3_1D: modca = false; algorithm = 0x80; codec = FILE_FAX_G3_1D; break;
    case FILE_RAWICA_G3_2D: modca = false; algorithm = 0x81; codec = FILE_FAX_G3_2D; break;
    case FILE_RAWICA_G4: modca = false; algorithm = 0x82; codec = FILE_FAX_G4; break;
    default: return -16;
    }
    // Pages can be appended to a document but not replaced or inserted in the middle.
    if (p->SaveOptions.Flags & (SAVEFILEOPTION_REPLACEPAGE | SAVEFILEOPTION_INSERTPAGE)) return -16;
    FramingScope scope;
    Framing &f = scope.f;
    f.bModca = modca;
    // The length of an Image Data field has two bytes, so 65535 is the most a bare segment can put
    // in one. In MO:DCA a chunk of 8176 makes a structured field of 8176 + 4 + 8 = 8188 bytes.
    f.uChunk = modca ? 8176 : 65535;
    // the framing goes straight through the thread's write function
    REDIRECTWRITE write = nullptr;
    Y_FilterIO(nullptr, nullptr, &write, nullptr, nullptr, nullptr);
    // WriteRaw calls this pointer directly, so it has to be set before the first byte of framing
    // is written.
    f.pfnWrite = write;
    f.pUser = Y_GetFilterIOData();

    // Page numbers above 1 mean "append", whatever the number. A bare segment holds one image, so
    // its page number is disregarded.
    const bool addPage = modca && p->SaveOptions.PageNumber > 1;
    YFILE fh = Y_RedirectedOpen(p->pszFile, addPage ? kOpenEdit : kOpenCreate, Y_S_IWRITE);
    if (fh < 0) return -14;
    FileCloser closer{fh};
    int st = 1;
    if (addPage) {
        // the new page goes over the End Document field, which must be there
        uint8_t tail[16];
        const int32_t end = Y_RedirectedSeek(fh, 0, 2);
        // All checks come before the first write, so a file that does not end as expected is
        // refused with its contents unchanged.
        if (end < 16 || ReadAt(fh, end - 16, tail, 16) != 1 || std::memcmp(tail, kEndDocument, 5) != 0)
            return YX_ERR_FORMAT;
        if (Y_RedirectedSeek(fh, end - 16, 0) != end - 16) return YX_ERR_SEEK;
    } else if (modca) {
        st = WriteRaw(f, fh, kBeginDocument, sizeof kBeginDocument);
    }
    // resolutions of 0 count as 96; the caller's bitmap is left as it is
    const struct_YORL_Bitmap *bmp = p->pBitmap;
    const int xres = bmp->nXResolution > 0 ? bmp->nXResolution : 96;
    const int yres = bmp->nYResolution > 0 ? bmp->nYResolution : 96;
    if (st == 1) st = WritePrologAndSegment(f, fh, bmp->nWidth, bmp->nHeight, xres, yres, algorithm);
    if (st != 1) return st;

    REDIRECTWRITE chunk = ChunkWrite;
    Y_FilterIO(nullptr, nullptr, &chunk, nullptr, nullptr, nullptr);
    st = Y_SaveRawFax(p, fh, p->pBitmap, 1, codec, p->uFlags, p->pfnSaveCallback, p->pUserData, nullptr, 0, nullptr,
                      nullptr);
    // Taken out before the status is looked at, so that an error return leaves the thread's write
    // function as it was. The closing fields below are framing and must not end up inside a chunk.
    Y_FilterIO(nullptr, nullptr, &chunk, nullptr, nullptr, nullptr);
    if (st != 1) return st;
    // Catches a framing write that failed although the codec reported success.
    if (f.nStatus != 1) return f.nStatus;

    // The four closing bytes are segment data too, so in MO:DCA they get an Image Picture Data
    // field of their own.
    if (modca && (st = WriteIntroducer(f, fh, kImagePictureData, 4)) != 1) return st;
    const uint8_t close[4] = {0x93, 0x00, 0x71, 0x00};
    if ((st = WriteRaw(f, fh, close, 4)) != 1) return st;
    // A remainder of 0 means that the last chunk was filled exactly and its headers are already
    // right. For 9000 coded bytes in MO:DCA the second chunk holds 824, and its headers are
    // rewritten with that length.
    if (f.nChunkAt >= 0 && f.uChunkFree != 0) {
        // the last chunk is short: its headers get the real length
        const int32_t back = Position(fh);
        if (Y_RedirectedSeek(fh, f.nChunkAt, 0) != f.nChunkAt) return YX_ERR_SEEK;
        if ((st = WriteChunkHeaders(f, fh, f.uChunkUsed)) != 1) return st;
        // Back to the end of the segment, since the MO:DCA closing fields still have to follow it.
        if (Y_RedirectedSeek(fh, back, 0) != back) return YX_ERR_SEEK;
    }
    if (modca) {
        if ((st = WriteIntroducer(f, fh, 0xA9FB, 0)) != 1) return st; // End Image Object
        if ((st = WriteIntroducer(f, fh, 0xA9AF, 0)) != 1) return st; // End Page
        if ((st = WriteRaw(f, fh, kEndDocument, sizeof kEndDocument)) != 1) return st;
    }
    return 1;
}
