// XWD: recognising version 6 and 7 window dumps and loading them. Pixels of
// more than 8 bits are taken apart with the header's masks and delivered as
// 32-bit blue-green-red rows; bitmap data follow X's unit, byte and bit order.
#include "flt_io.h"
#include "bit_reverse.h"
#include "xwd_internal.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace yx::xwd {
namespace {

using namespace yx::flt;

// Both header versions in one shape. ReadHeader fills it, CheckHeader vets it, and the row code
// relies on those checks for its buffer sizes.
struct Header {
    int nVersion = 0;
    // Stays all zero for version 6, so code that reads f has to know that the version is 7.
    uint32_t f[kV7Fields] = {};  // version 7 fields
    // May be larger than the fixed fields; colour entries start at this offset.
    uint32_t nHeaderSize = 0;
    uint32_t nFormat = 0;        // as the version numbers it
    uint32_t nWidth = 0, nHeight = 0;
    uint32_t nColors = 0;
    uint32_t nPixelBits = 0;     // bits of one pixel (Z) or planes (XY)
    uint32_t nDisplayType = 0;   // version 6
    // The versions number their formats differently. A version 7 bitmap (format 0) is not counted
    // here: with one bit per pixel it is read like 1-bit Z rows.
    bool XyPlanes() const { return nVersion == 7 ? nFormat == 1 : nFormat == 0; }
    // Depth of the bitmap delivered, not of the file: 16, 24 and 32 all give 32.
    int Bits() const { return nPixelBits > 8 ? 32 : static_cast<int>(nPixelBits); }
};

int ReadHeader(Reader &r, Header &hd) {
    uint8_t b[kV7HeaderBytes];
    // Size and version come first because they decide how many more bytes the header has.
    if (r.Seek(0) != YX_OK || r.Read(b, 8) != YX_OK) return YX_ERR_READ;
    const uint32_t size = Be32(b), version = Be32(b + 4);
    if (size >= kV7HeaderBytes && version == 7) hd.nVersion = 7;
    else if (size >= kV6HeaderBytes && version == 6) hd.nVersion = 6;
    else return YX_ERR_FORMAT;
    if (r.Read(b + 8, (hd.nVersion == 7 ? kV7HeaderBytes : kV6HeaderBytes) - 8) != YX_OK) return YX_ERR_READ;
    hd.nHeaderSize = size;
    if (hd.nVersion == 7) {
        for (int i = 0; i < kV7Fields; ++i) hd.f[i] = Be32(b + 4 * i);
        hd.nFormat = hd.f[kFormat];
        hd.nWidth = hd.f[kWidth];
        hd.nHeight = hd.f[kHeight];
        hd.nColors = hd.f[kColors];
        // Z pixels are sized by bits per pixel (a depth of 24 is usually
        // stored in 32), planes by the depth
        hd.nPixelBits = hd.nFormat == 2 ? hd.f[kBitsPerPixel] : hd.f[kDepth];
        // Overrides the depth field, so a bitmap has one bit per pixel whatever the header says.
        if (hd.nFormat == 0) hd.nPixelBits = 1;
    } else {
        hd.nDisplayType = Be32(b + 8);
        hd.nPixelBits = Be32(b + 12);
        hd.nFormat = Be32(b + 16);
        hd.nWidth = Be32(b + 20);
        hd.nHeight = Be32(b + 24);
        // Last of the six 16-bit fields: 28 bytes of 32-bit fields plus 10 give offset 38.
        hd.nColors = Be16(b + 38);
    }
    return YX_OK;
}

// The checks a load needs before any buffer is sized: 1 or -9.
int CheckHeader(const Header &hd) {
    // At most 256 colours also bounds the entry table and the fixed palette array that fltLoad
    // fills.
    if (hd.nWidth < 1 || hd.nHeight < 1 || hd.nColors > 256) return YX_ERR_FORMAT;
    if (hd.nPixelBits < 1) return YX_ERR_FORMAT;
    if (CheckImageSize(hd.nWidth, hd.nHeight, hd.Bits()) != YX_OK) return YX_ERR_FORMAT;
    // Version 6 stores no row length; fltLoad computes it, so there is none to compare with the
    // width.
    if (hd.nVersion == 6) return hd.nPixelBits <= 8 && hd.nFormat <= 1 ? YX_OK : YX_ERR_FORMAT;
    const uint32_t pad = hd.f[kBitmapPad], bpl = hd.f[kBytesPerLine];
    if (bpl < 1 || hd.nFormat > 2 || (pad != 8 && pad != 16 && pad != 32)) return YX_ERR_FORMAT;
    // Caps the row buffers, whose size comes straight from the header, at 268435456 bytes.
    if (bpl > (uint32_t{1} << 28)) return YX_ERR_FORMAT;
    if (hd.XyPlanes()) {
        // A plane row has one bit per pixel: width 9 needs 2 bytes.
        if (hd.nPixelBits > 8 || bpl < (hd.nWidth + 7) / 8) return YX_ERR_FORMAT;
        return YX_OK;
    }
    const uint32_t bpp = hd.nPixelBits;
    if (bpp <= 8) {
        if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8) return YX_ERR_FORMAT;
    } else if (bpp != 16 && bpp != 24 && bpp != 32) {
        return YX_ERR_FORMAT;
    }
    // DeepRow and the row copy read whole packed rows, so a stored row shorter than the width
    // needs is refused here.
    if (bpl < PackedRowBytes(hd.nWidth, bpp)) return YX_ERR_FORMAT;
    return YX_OK;
}

// Puts bitmap data into most-significant-bit-first order: 1, or -9 for a unit
// that is not 8, 16 or 32 bits.
int FixBitmapOrder(const Header &hd, uint8_t *p, size_t n) {
    const uint32_t unit = hd.f[kBitmapUnit], byteOrder = hd.f[kByteOrder], bitOrder = hd.f[kBitOrder];
    // With equal orders the bytes already run left to right and at most the bits within them need
    // turning. With different orders the bytes of each unit are reversed first: unit 16 turns 0F
    // A0 into A0 0F.
    if (unit != 8 && byteOrder != bitOrder) {
        if (unit != 16 && unit != 32) return YX_ERR_FORMAT;
        const size_t u = unit / 8;
        // A last piece shorter than a unit keeps its byte order.
        for (size_t i = 0; i + u <= n; i += u) std::reverse(p + i, p + i + u);
    }
    if (bitOrder == 0) ReverseBits(p, n);
    return YX_OK;
}

// Deep pixels to blue, green, red, 0.
struct Channel {
    uint32_t mask, shift, bits;
    // countr_zero of 0 is 32, and shifting a 32-bit value by that is undefined, so an empty mask
    // gets shift 0.
    explicit Channel(uint32_t m) : mask(m), shift(m ? std::countr_zero(m) : 0), bits(std::popcount(m)) {}
    uint32_t Raw(uint32_t v) const { return (v & mask) >> shift; }
    uint8_t Scale(uint32_t c) const {
        if (bits == 0) return 0;
        // Wide components keep their top 8 bits: 1023 of 10 bits gives 255.
        if (bits >= 8) return static_cast<uint8_t>(c >> (bits - 8));
        // Narrow components are stretched to the full range: with 5 bits, 31 gives 255 and 16
        // gives 131. bits is 1 to 7 here, so the divisor is not 0.
        return static_cast<uint8_t>(c * 255 / ((1u << bits) - 1));
    }
};

// Needs nWidth packed pixels in the input and 4 * nWidth bytes of output. It reads version 7
// fields; version 6 does not get here, as CheckHeader limits it to 8 bits.
void DeepRow(const Header &hd, const uint8_t *in, uint8_t *out, const std::vector<RGBQUAD> &map) {
    const Channel r(hd.f[kRedMask]), g(hd.f[kGreenMask]), b(hd.f[kBlueMask]);
    const uint32_t bp = hd.nPixelBits / 8;
    const bool msb = hd.f[kByteOrder] == 1;
    // Visual class 5 is X's DirectColor. Without colour entries it is scaled like true colour.
    const bool direct = hd.f[kVisualClass] == 5 && !map.empty();
    for (uint32_t x = 0; x < hd.nWidth; ++x) {
        const uint8_t *px = in + static_cast<size_t>(x) * bp;
        uint32_t v = 0;
        // Builds the pixel from its top byte down. With byte order 0 and 2 bytes, 34 12 gives
        // 0x1234: k = 0 takes the second byte, k = 1 the first.
        for (uint32_t k = 0; k < bp; ++k) v |= static_cast<uint32_t>(px[msb ? k : bp - 1 - k]) << (8 * (bp - 1 - k));
        uint32_t cr = r.Raw(v), cg = g.Raw(v), cb = b.Raw(v);
        uint8_t *o = out + 4 * static_cast<size_t>(x);
        if (direct) {
            // a direct-colour map translates each component on its own
            o[2] = cr < map.size() ? map[cr].rgbRed : r.Scale(cr);
            o[1] = cg < map.size() ? map[cg].rgbGreen : g.Scale(cg);
            o[0] = cb < map.size() ? map[cb].rgbBlue : b.Scale(cb);
        } else {
            o[2] = r.Scale(cr);
            o[1] = g.Scale(cg);
            o[0] = b.Scale(cb);
        }
        o[3] = 0;
    }
}

// The bitmap takes over pal and its old palette is deleted. If pal is null, the old palette stays
// in place.
int SetPalette(struct_YORL_Bitmap *rb, HPALETTE pal, int n) {
    if (!pal) return YX_ERR_FORMAT;
    if (rb->hPalette) DeleteObject(reinterpret_cast<HGDIOBJ>(rb->hPalette));
    rb->hPalette = pal;
    rb->nColors = n;
    return YX_OK;
}

} // namespace
} // namespace yx::xwd

using namespace yx::xwd;
using namespace yx::flt;

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo || p->hFile < 0) return YX_ERR_FORMAT;
    Reader r(p->hFile);
    Header hd;
    int status = ReadHeader(r, hd);
    if (status != YX_OK) return status;
    // Info makes fewer checks than a load, so a file can be recognised here and still be refused
    // by CheckHeader. Zero pixel bits are sized as 1 for this check.
    status = CheckImageSize(hd.nWidth, hd.nHeight, hd.nPixelBits >= 1 ? hd.Bits() : 1);
    if (status != YX_OK) return status;
    struct_file_information *fi = p->pFileInfo;
    fi->Format = hd.nVersion == 7 ? FILE_XWD11 : FILE_XWD10;
    fi->Width = static_cast<int32_t>(hd.nWidth);
    fi->Height = static_cast<int32_t>(hd.nHeight);
    fi->BitsPerPixel = hd.Bits();
    fi->SizeMem = ImageBytes32(hd.nWidth, hd.nHeight, hd.Bits());
    fi->Order = ORDER_BGR;
    fi->ViewPerspective = TOP_LEFT;
    std::strcpy(fi->Compression, "None");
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
    int status = ReadHeader(r, hd);
    if (status != YX_OK) return status;
    status = CheckHeader(hd);
    if (status != YX_OK) return status;
    struct_YORL_Bitmap *rb = p->pBitmap;
    // The bitmap must have been made with the size and depth that fltInfo reports; a 24-bit file
    // needs a 32-bit bitmap.
    if (rb->nWidth != static_cast<int32_t>(hd.nWidth) || rb->nHeight != static_cast<int32_t>(hd.nHeight) ||
        rb->nBitsPerPixel != hd.Bits())
        return YX_ERR_FORMAT;

    // colour entries, 12 bytes (version 7) or 8 bytes (version 6) each
    std::vector<RGBQUAD> entries(hd.nColors);
    const uint32_t entryBytes = hd.nVersion == 7 ? 12 : 8;
    if (hd.nColors > 0) {
        std::vector<uint8_t> raw(static_cast<size_t>(hd.nColors) * entryBytes);
        status = r.Seek(hd.nHeaderSize);
        if (status == YX_OK) status = r.Read(raw.data(), raw.size());
        if (status != YX_OK) return YX_ERR_READ;
        // Skips the pixel number at the start of an entry; the entry's position in the table
        // decides its index.
        const size_t off = hd.nVersion == 7 ? 4 : 2;
        for (uint32_t i = 0; i < hd.nColors; ++i) {
            const uint8_t *e = &raw[i * entryBytes + off];
            // The components are 16-bit big-endian in the order red, green, blue, so their high
            // bytes are at 0, 2 and 4.
            entries[i] = {e[4], e[2], e[0], 0}; // high bytes of blue, green, red
        }
    }
    const int bits = hd.Bits();
    if (bits <= 8) {
        const int full = 1 << bits;
        if (hd.nVersion == 7 && hd.nFormat == 0) {
            status = SetPalette(rb, Y_CreateGrayPalette(1), 2);
        } else if (hd.nColors > 0) {
            RGBQUAD pal[256] = {};
            // Version 7 gets a palette of full size whose entries past nColors stay black; version
            // 6 gets as many entries as the file has, up to full.
            const int n = hd.nVersion == 7 ? full : static_cast<int>(std::min<uint32_t>(hd.nColors, full));
            for (int i = 0; i < n && i < static_cast<int>(hd.nColors); ++i) pal[i] = entries[i];
            status = SetBitmapPalette(rb, pal, n) == YX_OK ? YX_OK : YX_ERR_FORMAT;
        } else {
            const uint32_t kind = hd.nVersion == 7 ? hd.f[kVisualClass] : hd.nDisplayType;
            // Kinds 0 and 1 are gray and 2 and 3 colour. For higher kinds version 7 keeps the
            // palette the bitmap already has.
            if (kind <= 1) status = SetPalette(rb, Y_CreateGrayPalette(bits), full);
            else if (kind <= 3) status = SetPalette(rb, Y_CreateFixedPalette(bits), full);
            else if (hd.nVersion == 6) status = YX_ERR_FORMAT;
        }
        if (status != YX_OK) return status;
    }
    rb->nOrder = ORDER_BGR;
    rb->nViewPerspective = TOP_LEFT;

    // Computed in 64 bits, since the header size can be near the 32-bit limit and the colour table
    // is added to it.
    const int64_t data = static_cast<int64_t>(hd.nHeaderSize) + static_cast<int64_t>(hd.nColors) * entryBytes;
    const size_t w = hd.nWidth;
    const size_t fileRow = hd.nVersion == 7 ? hd.f[kBytesPerLine]
                                            : static_cast<size_t>(PaddedRowBytes(w, hd.XyPlanes() ? 1 : hd.nPixelBits));
    const size_t outRow = static_cast<size_t>(std::max<int64_t>(rb->nBytesPerLine, 0)) +
                          static_cast<size_t>(PaddedRowBytes(w, static_cast<uint64_t>(bits)));
    // The output row must also hold fileRow bytes, because shallow rows are copied whole with
    // their padding.
    std::vector<uint8_t> in(fileRow + 8, 0), out(std::max(outRow, fileRow) + 8, 0);
    r.Buffer(p->nReadBufferSize > 0 ? static_cast<uint32_t>(p->nReadBufferSize) : 0x7C00u);
    // Needed even without colours, when nothing has yet skipped the bytes between the fixed fields
    // and nHeaderSize.
    status = r.Seek(data);
    if (status != YX_OK) return YX_ERR_READ;
    const bool deep = !hd.XyPlanes() && hd.nPixelBits > 8;
    for (uint32_t y = 0; y < hd.nHeight; ++y) {
        if (hd.XyPlanes()) {
            // plane k's row y; the last plane holds each pixel's top bit
            std::fill(out.begin(), out.end(), 0);
            const uint32_t planes = hd.nPixelBits;
            for (uint32_t k = 0; k < planes; ++k) {
                // Planes are stored one after another: with height 10, row 3 of plane 1 is stored
                // row 13. Each output row therefore seeks once per plane.
                status = r.Seek(data + (static_cast<int64_t>(k) * hd.nHeight + y) * static_cast<int64_t>(fileRow));
                if (status == YX_OK) status = r.Read(in.data(), fileRow);
                if (status != YX_OK) return YX_ERR_READ;
                if (hd.nVersion == 7) {
                    status = FixBitmapOrder(hd, in.data(), fileRow);
                    if (status != YX_OK) return status;
                }
                for (size_t x = 0; x < w; ++x) {
                    if (!(in[x >> 3] & (0x80 >> (x & 7)))) continue;
                    // Plane 0 goes to the pixel's lowest bit: with 4 planes, pixel 1 of plane 0 is
                    // bit 7, the 0x01 of the first byte.
                    const size_t bit = x * planes + (planes - 1 - k);
                    out[bit >> 3] |= static_cast<uint8_t>(0x80 >> (bit & 7));
                }
            }
        } else {
            status = r.Read(in.data(), fileRow);
            if (status != YX_OK) return status;
            if (deep) {
                DeepRow(hd, in.data(), out.data(), entries);
            } else {
                // Bit order matters for 1-bit pixels. At 4 bits with byte order 0 the two pixels
                // of a byte trade places, so 0x12 becomes 0x21.
                if (hd.nVersion == 7 && hd.nPixelBits == 1) {
                    status = FixBitmapOrder(hd, in.data(), fileRow);
                    if (status != YX_OK) return status;
                } else if (hd.nVersion == 7 && hd.nPixelBits == 4 && hd.f[kByteOrder] == 0) {
                    // least significant nibble first
                    for (size_t i = 0; i < fileRow; ++i) in[i] = static_cast<uint8_t>(in[i] << 4 | in[i] >> 4);
                }
                std::memcpy(out.data(), in.data(), fileRow);
            }
        }
        // Rows are delivered singly in one pass; an image of one row gets both the first and the
        // last flag.
        uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS | READ_TILE_ROWS;
        if (y == 0) flags |= READ_FIRST_ROW;
        if (y + 1 == hd.nHeight) flags |= READ_LAST_ROW;
        status = p->pfnReadCallback(p->pFileInfo, rb, out.data(), flags, static_cast<int>(y), 1, p->pUserData);
        // Any status but YX_OK from the callback stops the load and is handed to the caller.
        if (status != YX_OK) return status;
    }
    return YX_OK;
}
