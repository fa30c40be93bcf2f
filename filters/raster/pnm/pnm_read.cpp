// PNM: recognising files and loading them. Samples are scaled by the file's
// maximum value, as every PNM reader does.
#include "pnm_internal.h"

#include <algorithm>
#include <cstring>

namespace yx::pnm {

using namespace yx::flt;

namespace {

// 0xFF counts as white space too. End of file is a negative value from Byte() and does not match,
// so callers can tell the two apart.
bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0xFF; }

// Skips white space and comments; answers the first other byte (consumed), or -1.
int SkipSpace(Reader &r) {
    // A comment runs to a line feed or carriage return, after which the search goes on, so several
    // comments in a row are skipped. The byte answered has left the reader and the caller must use
    // it as the first byte of its token.
    for (;;) {
        int c = r.Byte();
        if (c == '#') {
            do c = r.Byte();
            while (c >= 0 && c != '\n' && c != '\r');
            continue;
        }
        if (c < 0 || !IsSpace(c)) return c;
    }
}

// A decimal number after any white space; values past 2^31 saturate.
int Number(Reader &r, int64_t &out, bool last) {
    int c = SkipSpace(r);
    if (c < 0) return YX_ERR_READ;
    if (c < '0' || c > '9') return -12;
    int64_t v = 0;
    for (;;) {
        // The cap applies at every digit, so v * 10 stays well inside 64 bits however long the
        // number is.
        v = std::min<int64_t>(v * 10 + (c - '0'), int64_t{1} << 32);
        c = r.Byte();
        if (c < '0' || c > '9') break;
    }
    out = v;
    // A file may end right after a number only if another is still to come, whose own call then
    // reports the read error. After the last number the raster must follow, so the end is an error
    // at once.
    if (c < 0) return last ? YX_ERR_READ : YX_OK;
    if (c == '#') {
        // a comment straight after the number ends at its line end
        do c = r.Byte();
        while (c >= 0 && c != '\n' && c != '\r');
        return YX_OK;
    }
    // Exactly one separator is consumed here. After the last header number the raster starts at
    // the next byte, and skipping more would swallow samples that happen to look like white space.
    if (!IsSpace(c)) return -12;
    return YX_OK;
}

// One header line of a PAM file, without its line end.
bool PamLine(Reader &r, char *line, size_t cap) {
    // Characters beyond cap - 1 are dropped but still read up to the line feed, so the next call
    // starts on a new line. A line cut off by the end of the file counts as a failure.
    size_t n = 0;
    for (;;) {
        const int c = r.Byte();
        if (c < 0) return false;
        if (c == '\n') break;
        if (n + 1 < cap) line[n++] = static_cast<char>(c);
    }
    line[n] = 0;
    return true;
}

int ParsePam(Reader &r, Header &hd) {
    if (r.Byte() != '\n') return YX_ERR_FORMAT;
    // -1 marks a value not yet seen, so the range check after the loop also catches missing keys.
    // If a key is repeated, the last value counts.
    int64_t w = -1, h = -1, depth = -1, maxval = -1;
    char tuple[64] = {};
    char line[256];
    for (;;) {
        if (!PamLine(r, line, sizeof(line))) return YX_ERR_READ;
        char *p = line;
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '#' || *p == 0) continue;
        // The known keys have at most 8 letters. A longer word is cut at 15, matches none of them
        // and ends in the format error below, as does a size key without digits.
        char key[16] = {};
        size_t k = 0;
        while (*p && *p != ' ' && *p != '\t' && k < sizeof(key) - 1) key[k++] = *p++;
        while (*p == ' ' || *p == '\t') ++p;
        if (std::strcmp(key, "ENDHDR") == 0) break;
        int64_t v = 0;
        bool digits = *p >= '0' && *p <= '9';
        for (; *p >= '0' && *p <= '9'; ++p) v = std::min<int64_t>(v * 10 + (*p - '0'), int64_t{1} << 32);
        if (std::strcmp(key, "WIDTH") == 0 && digits) w = v;
        else if (std::strcmp(key, "HEIGHT") == 0 && digits) h = v;
        else if (std::strcmp(key, "DEPTH") == 0 && digits) depth = v;
        else if (std::strcmp(key, "MAXVAL") == 0 && digits) maxval = v;
        else if (std::strcmp(key, "TUPLTYPE") == 0) {
            const size_t n = std::strlen(p) < sizeof(tuple) - 1 ? std::strlen(p) : sizeof(tuple) - 1;
            std::memcpy(tuple, p, n);
            tuple[n] = 0;
        }
        else return YX_ERR_FORMAT;
    }
    if (w < 0 || h < 0 || depth < 1 || depth > 4 || maxval < 1 || maxval > 65535) return YX_ERR_FORMAT;
    hd.nWidth = w;
    hd.nHeight = h;
    hd.nDepth = static_cast<int>(depth);
    hd.uMaxVal = static_cast<uint32_t>(maxval);
    const bool wide = maxval > 255;
    // Two-level images become 1-bit bitmaps unless the tuple type says GRAYSCALE; then a maxval of
    // 1 gives 8-bit gray, with sample 1 scaled to 255. A second channel is alpha and does not
    // change the depth.
    if (depth <= 2 && maxval == 1 && !std::strstr(tuple, "GRAYSCALE")) {
        hd.nBits = 1;
        hd.nFormat = FILE_PBM_BINARY;
    } else if (depth <= 2) {
        hd.nBits = wide ? 16 : 8;
        hd.nFormat = FILE_PGM_BINARY;
    } else {
        hd.nBits = depth == 4 ? (wide ? 64 : 32) : (wide ? 48 : 24);
        hd.nFormat = FILE_PPM_BINARY;
    }
    return YX_OK;
}

} // namespace

// Only type 4 packs pixels: 45 pixels take (45 + 7) / 8 = 6 bytes. The test is on nType and not
// nBits, because a 1-bit PAM still spends a whole byte per sample. 45 RGB pixels with maxval above
// 255 take 45 * 3 * 2 = 270.
uint64_t FileRowBytes(const Header &hd) {
    const uint64_t w = static_cast<uint64_t>(hd.nWidth);
    if (hd.nType == 4) return (w + 7) / 8;
    return w * static_cast<uint64_t>(hd.nDepth) * (hd.Wide() ? 2 : 1);
}

int ParseHeader(Reader &r, Header &hd) {
    hd = Header{};
    uint8_t magic[2];
    if (r.Seek(0) != YX_OK || r.ReadSome(magic, 2) != 2) return YX_ERR_READ;
    if (magic[0] != 'P' || magic[1] < '1' || magic[1] > '7') return YX_ERR_FORMAT;
    hd.nType = magic[1] - '0';
    int status;
    if (hd.nType == 7) {
        status = ParsePam(r, hd);
        if (status != YX_OK) return status;
    } else {
        const bool bits = hd.nType == 1 || hd.nType == 4;
        int64_t maxval = 1;
        status = Number(r, hd.nWidth, false);
        // Bitmap types have no maxval, so the height is their last number; for the others that is
        // maxval.
        if (status == YX_OK) status = Number(r, hd.nHeight, bits);
        if (status == YX_OK && !bits) status = Number(r, maxval, true);
        if (status != YX_OK) return status;
        if (maxval < 1 || maxval > 65535) return YX_ERR_FORMAT;
        hd.uMaxVal = static_cast<uint32_t>(maxval);
        const bool wide = maxval > 255;
        switch (hd.nType) {
        case 1: case 4: hd.nDepth = 1; hd.nBits = 1; break;
        case 2: case 5: hd.nDepth = 1; hd.nBits = wide ? 16 : 8; break;
        default: hd.nDepth = 3; hd.nBits = wide ? 48 : 24; break;
        }
        // Indexed by the magic digit 1 to 6. Entry 0 is a filler, and type 7 got its format in
        // ParsePam.
        static constexpr int kFormats[] = {0, FILE_PBM_ASCII, FILE_PGM_ASCII, FILE_PPM_ASCII,
                                           FILE_PBM_BINARY, FILE_PGM_BINARY, FILE_PPM_BINARY};
        hd.nFormat = kFormats[hd.nType];
    }
    hd.nHeaderLength = r.Tell();
    // Comes before the raster size is worked out: the parsers let through values up to 2^32, and
    // two of those multiplied would not fit 64 bits.
    status = CheckImageSize(hd.nWidth, hd.nHeight, hd.nBits);
    if (status != YX_OK) return status;
    // the raster must be in the file: binary rows in full, text at least one
    // character per sample
    const uint64_t need = hd.Binary() ? FileRowBytes(hd) * static_cast<uint64_t>(hd.nHeight)
                                      : static_cast<uint64_t>(hd.nWidth) * static_cast<uint64_t>(hd.nHeight) *
                                            static_cast<uint64_t>(hd.nDepth);
    // For text this is a lower bound, since P1 digits may touch each other. It turns away a huge
    // size in a tiny file before any buffer is allocated; text that runs out later is caught while
    // reading.
    if (static_cast<uint64_t>(hd.nHeaderLength) + need > static_cast<uint64_t>(r.FileSize())) return YX_ERR_READ;
    return YX_OK;
}

namespace {

// Sample scaling: a table for 8-bit files, arithmetic for 16-bit ones.
struct Scale {
    uint32_t max;
    uint32_t top; // 255 or 65535
    uint8_t lut[256];
    explicit Scale(const Header &hd) : max(hd.uMaxVal), top(hd.Wide() ? 65535u : 255u) {
        // Rounds to the nearest value and limits samples above max to full scale. With max 15,
        // sample 7 gives (7 * 255 + 7) / 15 = 119. ParseHeader guarantees that max is at least 1,
        // so the division is defined.
        for (uint32_t v = 0; v < 256; ++v) lut[v] = static_cast<uint8_t>((std::min(v, max) * 255u + max / 2) / max);
    }
    // The largest case, 65535 * 65535 + 32767 = 4294868992, still fits 32 bits; without the limit
    // to max it might not.
    uint32_t Wide(uint32_t v) const { return (std::min(v, max) * 65535u + max / 2) / max; }
    // Text samples can be far above 255, hence the limit before the table is indexed.
    uint32_t Any(uint32_t v) const { return top == 255 ? lut[std::min(v, 255u)] : Wide(v); }
};

// One sample (or bit) into the delivered row at pixel x, channel c.
inline void Store(const Header &hd, uint8_t *row, int64_t x, int c, uint32_t v, const Scale &sc) {
    // Only set bits are written, so the caller must hand in a row cleared to 0. Channels after the
    // first, the alpha of a two-level PAM, are dropped.
    if (hd.nBits == 1) {
        if (c == 0 && v) PutPackedPixel(row, static_cast<uint32_t>(x), 1, 1);
        return;
    }
    // A gray PAM with alpha at 16 bits gives 16 / 8 / 2 = 1, so channel 1 is skipped; 64 bits give
    // 4 and keep the alpha.
    const int out = hd.nBits / 8 / (hd.Wide() ? 2 : 1); // channels delivered
    if (c >= out) return;                              // alpha of a gray PAM
    const uint32_t s = sc.Any(v);
    if (hd.Wide()) PutLe16(row + (x * out + c) * 2, s);
    else row[x * out + c] = static_cast<uint8_t>(s);
}

int BinaryRow(Reader &r, const Header &hd, uint8_t *file, uint8_t *row, const Scale &sc) {
    const size_t bytes = static_cast<size_t>(FileRowBytes(hd));
    int status = r.Read(file, bytes);
    if (status != YX_OK) return status;
    if (hd.nType == 4) {
        // black is 1 in the file, white is palette entry 1 here
        for (size_t i = 0; i < bytes; ++i) row[i] = static_cast<uint8_t>(~file[i]);
        return YX_OK;
    }
    const int64_t w = hd.nWidth;
    // One file byte per delivered byte: the row can be copied or put through the table without
    // looking at pixels. A 1-bit PAM has nBits / 8 = 0 and takes the loop below.
    if (!hd.Wide() && hd.nDepth == hd.nBits / 8) {
        if (sc.max == 255) std::memcpy(row, file, bytes);
        else for (size_t i = 0; i < bytes; ++i) row[i] = sc.lut[file[i]];
        return YX_OK;
    }
    for (int64_t x = 0; x < w; ++x)
        for (int c = 0; c < hd.nDepth; ++c) {
            const size_t i = static_cast<size_t>(x * hd.nDepth + c);
            // Wide samples are stored high byte first in the file, while Store writes them low
            // byte first.
            const uint32_t v = hd.Wide() ? Be16(file + 2 * i) : file[i];
            if (hd.nBits == 1) Store(hd, row, x, c, v != 0, sc);
            else Store(hd, row, x, c, v, sc);
        }
    return YX_OK;
}

int TextRow(Reader &r, const Header &hd, uint8_t *row, const Scale &sc) {
    const int64_t w = hd.nWidth;
    for (int64_t x = 0; x < w; ++x) {
        // In P1 each digit is a pixel by itself and needs no separator, so "0110" is four pixels.
        if (hd.nType == 1) {
            const int c = SkipSpace(r);
            if (c < 0) return YX_ERR_READ;
            if (c != '0' && c != '1') return YX_ERR_FORMAT;
            Store(hd, row, x, 0, c == '0', sc); // "1" is black
            continue;
        }
        for (int c = 0; c < hd.nDepth; ++c) {
            int ch = SkipSpace(r);
            if (ch < 0) return YX_ERR_READ;
            if (ch < '0' || ch > '9') return YX_ERR_FORMAT;
            uint32_t v = 0;
            while (ch >= '0' && ch <= '9') {
                // Capped far above 65535, so a long number cannot wrap round to a small one; Scale
                // then limits it to max.
                v = std::min<uint32_t>(v * 10 + static_cast<uint32_t>(ch - '0'), 0x1000000u);
                ch = r.Byte();
            }
            // The byte that ends a number is already consumed, so it must be a space, a comment or
            // the end of the file. Ending here is accepted for the sake of the last sample; if
            // more are due, the next SkipSpace reports the read error.
            if (ch >= 0 && !IsSpace(ch) && ch != '#') return YX_ERR_FORMAT;
            if (ch == '#')
                do ch = r.Byte();
                while (ch >= 0 && ch != '\n' && ch != '\r');
            Store(hd, row, x, c, v, sc);
        }
    }
    return YX_OK;
}

} // namespace

} // namespace yx::pnm

using namespace yx::pnm;
using namespace yx::flt;

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo || p->hFile < 0) return YX_ERR_FORMAT;
    Reader r(p->hFile);
    Header hd;
    const int status = ParseHeader(r, hd);
    if (status != YX_OK) return status;
    struct_file_information *fi = p->pFileInfo;
    fi->Format = hd.nFormat;
    fi->Width = static_cast<int32_t>(hd.nWidth);
    fi->Height = static_cast<int32_t>(hd.nHeight);
    fi->BitsPerPixel = hd.nBits;
    fi->PageNumber = 1;
    fi->TotalPages = 1;
    p->LoadOptions.PageNumber = 1;
    fi->Order = hd.nBits == 16 ? ORDER_GRAY : ORDER_RGB;
    fi->ViewPerspective = TOP_LEFT;
    fi->SizeMem = ImageBytes32(hd.nWidth, hd.nHeight, hd.nBits);
    return YX_OK;
}

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p || !p->pBitmap || !p->pfnReadCallback) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    YFILE h = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (h < 0) return YX_ERR_OPEN;
    FileCloser closer{h};
    Reader r(h);
    Header hd;
    int status = ParseHeader(r, hd);
    // The finer codes of the parser, such as -12, become YX_ERR_FORMAT here; fltInfo passes them
    // on unchanged.
    if (status != YX_OK) return status == YX_ERR_READ ? YX_ERR_READ : YX_ERR_FORMAT;
    struct_YORL_Bitmap *rb = p->pBitmap;
    // The header has been read anew, and the rows below are laid out by it, so a bitmap prepared
    // for another size or depth is refused.
    if (rb->nBitsPerPixel != hd.nBits || rb->nWidth != hd.nWidth || rb->nHeight != hd.nHeight) return YX_ERR_FORMAT;

    if (hd.nBits == 1) {
        const RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        status = SetBitmapPalette(rb, bw, 2);
    } else if (hd.nBits == 8) {
        RGBQUAD gray[256];
        for (int i = 0; i < 256; ++i) gray[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
        status = SetBitmapPalette(rb, gray, 256);
    }
    if (status != YX_OK) return status;
    if (hd.nBits == 16) {
        rb->nOrder = ORDER_GRAY;
        Y_InitGrayParams(rb);
    } else {
        rb->nOrder = ORDER_RGB;
    }
    rb->nViewPerspective = TOP_LEFT;

    // The buffer covers the longer of the padded pixel row and the bitmap's own line, so the
    // callback can be given a full line in either case.
    const uint64_t rowBytes = std::max<uint64_t>(
        PaddedRowBytes(static_cast<uint64_t>(hd.nWidth), static_cast<uint64_t>(hd.nBits)),
        static_cast<uint64_t>(std::max(rb->nBytesPerLine, 0)));
    const uint64_t fileBytes = hd.Binary() ? FileRowBytes(hd) : 0;
    auto *row = static_cast<uint8_t *>(Y_OsAllocInit(static_cast<uint32_t>(rowBytes + 8), 1));
    auto *file = static_cast<uint8_t *>(Y_OsAlloc(static_cast<uint32_t>(fileBytes + 8)));
    // Frees both buffers on every return below, including the one taken when only one allocation
    // succeeded.
    struct Free {
        uint8_t *a, *b;
        ~Free() {
            Y_OsFree(a);
            Y_OsFree(b);
        }
    } release{row, file};
    if (!row || !file) return YX_ERR_NO_MEMORY;
    r.Buffer(p->nReadBufferSize > 0 ? static_cast<uint32_t>(p->nReadBufferSize) : 0x7C00u);
    status = r.Seek(hd.nHeaderLength);
    if (status != YX_OK) return status;
    const Scale sc(hd);
    // rows of whole bytes at full scale are the file's bytes: read in place
    const bool asStored = hd.Binary() && hd.nType != 4 && !hd.Wide() && hd.nDepth == hd.nBits / 8 && sc.max == 255 &&
                          fileBytes <= rowBytes;
    if (asStored && fileBytes == rowBytes) {
        // no padding either: many rows at a time, read past the buffer
        const int64_t batch = std::min<int64_t>(hd.nHeight, std::max<uint64_t>(1, (uint64_t{1} << 20) / rowBytes));
        const OsBlock block(rowBytes * static_cast<uint64_t>(batch));
        // If the large block cannot be had, nothing has been read yet and the row loop further
        // down does the work from the same position.
        if (uint8_t *rows = block.p) {
            for (int64_t y = 0; y < hd.nHeight; y += batch) {
                const size_t want = static_cast<size_t>(rowBytes * static_cast<uint64_t>(std::min(batch, hd.nHeight - y)));
                // a source that hands over less than asked is asked again, as the buffered reads do
                size_t got = 0;
                while (got < want) {
                    const size_t k = r.ReadSome(rows + got, want - got);
                    if (k == 0) break;
                    got += k;
                }
                // a short file still hands over the whole rows it holds
                const int64_t n = static_cast<int64_t>(got / rowBytes);
                if (n > 0) {
                    uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS;
                    if (y == 0) flags |= READ_FIRST_ROW;
                    // n can be smaller than the batch when the file ends early, so the last-row
                    // flag is tied to the rows really delivered.
                    if (y + n == hd.nHeight) flags |= READ_LAST_ROW;
                    status = p->pfnReadCallback(p->pFileInfo, rb, rows, flags, static_cast<int>(y), static_cast<int>(n),
                                                p->pUserData);
                    if (status != YX_OK) return status;
                }
                // Reported after the callback, so the caller has the complete rows even though the
                // load fails.
                if (got != want) return YX_ERR_READ;
            }
            return YX_OK;
        }
    }
    for (int64_t y = 0; y < hd.nHeight; ++y) {
        if (asStored) {
            // Only the padding needs clearing, as the read fills the rest of the row.
            std::memset(row + fileBytes, 0, static_cast<size_t>(rowBytes - fileBytes));
            status = r.Read(row, static_cast<size_t>(fileBytes));
        } else {
            // The whole row is cleared each time, because Store adds set bits without removing
            // those of the row before.
            std::memset(row, 0, static_cast<size_t>(rowBytes));
            status = hd.Binary() ? BinaryRow(r, hd, file, row, sc) : TextRow(r, hd, row, sc);
        }
        if (status != YX_OK) return status;
        uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS;
        if (y == 0) flags |= READ_FIRST_ROW;
        if (y == hd.nHeight - 1) flags |= READ_LAST_ROW;
        status = p->pfnReadCallback(p->pFileInfo, rb, row, flags, static_cast<int>(y), 1, p->pUserData);
        if (status != YX_OK) return status;
    }
    return YX_OK;
}
