// Helpers shared by the format plug-ins: a checked, buffered reader and a
// buffered writer over the kernel's redirected I/O, size guards applied
// before any buffer is sized from a file header, and row helpers.
#pragma once

#include <yx/yxplugin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace yx::flt {

// ---- size guards ----------------------------------------------------------------
// Largest width or height a plug-in accepts, and the largest image (bytes of
// all rows at the delivered depth) it lets the engine allocate.
constexpr int64_t kMaxDimension = 1 << 20;
constexpr uint64_t kMaxImageBytes = uint64_t{1} << 30;

// Bytes of one row of w pixels at bpp bits, padded to 32-bit words, in 64 bits.
inline uint64_t PaddedRowBytes(uint64_t w, uint64_t bpp) { return ((w * bpp + 31) / 32) * 4; }
// Bytes of one row without padding.
inline uint64_t PackedRowBytes(uint64_t w, uint64_t bpp) { return (w * bpp + 7) / 8; }

// 1 when a w x h image of bpp bits may be described and allocated; -11 for a
// width or height outside 1..kMaxDimension, -9 when its rows would exceed
// kMaxImageBytes.
int CheckImageSize(int64_t w, int64_t h, int bpp);

// Bytes of all padded rows of a w x h image of bpp bits for a 32-bit size
// field: INT32_MAX when they do not fit, 0 for empty sizes.
inline int32_t ImageBytes32(int64_t w, int64_t h, int64_t bpp) {
    if (w <= 0 || h <= 0 || bpp <= 0 || w > INT32_MAX || h > INT32_MAX || bpp > 64) return 0;
    const uint64_t n = PaddedRowBytes(static_cast<uint64_t>(w), static_cast<uint64_t>(bpp)) * static_cast<uint64_t>(h);
    return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

// ---- descriptions -------------------------------------------------------------
// The fields every description fills: format number, size, depth and the
// bytes of its rows padded to 32 bits.
inline void DescribeImage(struct_file_information *fi, int nFormat, int64_t w, int64_t h, int nBits) {
    fi->Format = nFormat;
    fi->Width = static_cast<int32_t>(w);
    fi->Height = static_cast<int32_t>(h);
    fi->BitsPerPixel = nBits;
    fi->SizeMem = ImageBytes32(w, h, nBits);
}
// Depths of a bitmap that rows can be loaded into.
inline bool IsLoadDepth(int nBits) {
    return nBits == 1 || nBits == 4 || nBits == 8 || nBits == 16 || nBits == 24 || nBits == 32;
}

// ---- memory ----------------------------------------------------------------------

// A block from Y_OsAlloc (null when there is no memory), freed when it goes.
struct OsBlock {
    explicit OsBlock(uint64_t nBytes)
        : p(nBytes <= 0xFFFFFFFFu ? static_cast<uint8_t *>(Y_OsAlloc(static_cast<uint32_t>(nBytes))) : nullptr) {}
    ~OsBlock() { Y_OsFree(p); }
    OsBlock(const OsBlock &) = delete;
    OsBlock &operator=(const OsBlock &) = delete;
    uint8_t *const p;
};

// ---- reading ---------------------------------------------------------------------
// Reads through a buffer of the request's size (retried 1024 bytes smaller
// while allocation fails) or, without one, straight from the file. Every short
// read is reported as -7; positions are absolute file offsets.
class Reader {
public:
    explicit Reader(YFILE h) : m_h(h) {}
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    // Allocates the buffer; false when not even 1024 bytes can be had.
    bool Buffer(uint32_t nSize);
    bool HasBuffer() const { return m_buf != nullptr; }

    // Moves to an absolute offset: 1, or -4 when the seek lands elsewhere.
    int Seek(int64_t nPos);
    int64_t Tell() const { return m_pos; }
    // Reads exactly n bytes: 1, or -7.
    int Read(void *p, size_t n);
    // Reads up to n bytes; answers the count (0 at the end of the file).
    size_t ReadSome(void *p, size_t n);
    // One byte, or -1 at the end of the file.
    int Byte();
    int Skip(int64_t n) { return Seek(m_pos + n); }

    // Bytes of the file as measured by seeking to its end (INT32_MAX when the
    // stream cannot tell, as in feed loads); the position is kept.
    int64_t FileSize();

private:
    bool Fill();
    YFILE m_h;
    uint8_t *m_buf = nullptr;
    uint32_t m_cap = 0;
    uint32_t m_len = 0;   // bytes valid in the buffer
    uint32_t m_off = 0;   // next byte of the buffer
    int64_t m_pos = 0;    // file offset of the next byte handed out
    int64_t m_filePos = -1; // where the handle stands, -1 unknown
    bool m_eof = false;
};

// A TIFF ASCII value: the text with its terminating NUL, added when the
// text comes without one (the count of the entry includes it).
inline std::vector<uint8_t> AsciiValue(const void *p, size_t n) {
    const auto *b = static_cast<const uint8_t *>(p);
    std::vector<uint8_t> v(b, b + n);
    if (v.empty() || v.back() != 0) v.push_back(0);
    return v;
}

inline uint16_t Le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t *p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t Le32s(const uint8_t *p) { return static_cast<int32_t>(Le32(p)); }
inline uint16_t Be16(const uint8_t *p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t Be32(const uint8_t *p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
inline void PutLe16(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLe32(uint8_t *p, uint32_t v) {
    PutLe16(p, v);
    PutLe16(p + 2, v >> 16);
}

// Reads n bytes at an absolute offset of a raw handle: 1, -4 or -7.
int ReadAt(YFILE h, int64_t nPos, void *p, uint32_t n);

// ---- writing ---------------------------------------------------------------------
// Collects output and writes whole blocks; any short write makes every later
// call answer -5.
class Writer {
public:
    // nPos: the file offset where writing starts (Tell counts from it)
    explicit Writer(YFILE h, int64_t nPos = 0) : m_h(h), m_pos(nPos) {}
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;
    // 1, or -1 when no buffer can be had.
    int Start(uint32_t nSize = 0x10000);
    int Write(const void *p, size_t n);
    int Flush();
    // Flushes, then writes at an absolute offset and comes back to the end.
    int WriteAt(int64_t nPos, const void *p, uint32_t n);
    int64_t Tell() const { return m_pos; }
    // Flushes, then goes on writing at nPos (after others wrote at the handle,
    // or to write over what is there): 1 or -5.
    int Rebase(int64_t nPos);
    // 1, or the first failure's status.
    int Status() const { return m_status; }
    YFILE Handle() const { return m_h; }

private:
    YFILE m_h;
    uint8_t *m_buf = nullptr;
    uint32_t m_cap = 0;
    uint32_t m_len = 0;
    int64_t m_pos = 0; // file offset after everything written so far
    int m_status = 1;
};

// ---- files ---------------------------------------------------------------------
constexpr int kOpenRead = Y_O_BINARY | Y_O_RDONLY;
constexpr int kOpenCreate = Y_O_BINARY | Y_O_RDWR | Y_O_CREAT | Y_O_TRUNC;
constexpr int kOpenEdit = Y_O_BINARY | Y_O_RDWR;

// Closes a redirected handle when the scope ends.
struct FileCloser {
    YFILE h;
    ~FileCloser() {
        if (h >= 0) Y_RedirectedClose(h);
    }
};

// Moves everything from nFrom to the end of the file so that it starts at
// nTo: backwards after growing the file when nTo is larger (the gap is left
// for the caller), forwards and then ending the file when it is smaller.
// A start beyond the end moves nothing. 1, -4, -5 or -7.
int ShiftFileData(YFILE h, int32_t nFrom, int32_t nTo);

// ---- rows ------------------------------------------------------------------------
// Sets pixel x of a packed row of bpp (1, 2, 4 or 8) bits, first pixel in the
// top bits; the row must have been cleared.
inline void PutPackedPixel(uint8_t *row, uint32_t x, int bpp, uint32_t v) {
    const uint64_t bit = static_cast<uint64_t>(x) * bpp;
    row[bit >> 3] |= static_cast<uint8_t>((v & ((1u << bpp) - 1)) << (8 - bpp - (bit & 7)));
}
inline uint32_t GetPackedPixel(const uint8_t *row, uint32_t x, int bpp) {
    const uint64_t bit = static_cast<uint64_t>(x) * bpp;
    return (row[bit >> 3] >> (8 - bpp - (bit & 7))) & ((1u << bpp) - 1);
}
// Gray level of a palette entry, weights 2:5:1.
inline int GrayLevel(const RGBQUAD &q) { return (2 * q.rgbRed + 5 * q.rgbGreen + q.rgbBlue + 4) >> 3; }
// Whether bit 0 of a 1-bit picture stands for white: entry 0 is the lighter
// of the two (any two colours, not only black and white; two equal entries
// go by how light they are).
inline bool ZeroIsWhite(const RGBQUAD *pal) {
    const int a = GrayLevel(pal[0]), b = GrayLevel(pal[1]);
    return a != b ? a > b : a >= 128;
}

// Inverts n bytes in place.
void InvertBytes(uint8_t *p, size_t n);
// Swaps the first and third byte of each of n pixels of 3 or 4 bytes.
void SwapRedBlue(uint8_t *p, size_t nPixels, int nBytesPerPixel);

// Resolution: pixels per metre to dots per inch and back.
inline int32_t PpmToDpi(int32_t ppm) { return static_cast<int32_t>((int64_t{ppm} * 254 + 5000) / 10000); }
inline uint32_t DpiToPpm(int32_t dpi) { return (static_cast<uint32_t>(dpi) * 10000u + 127u) / 254u; }

// Replaces the row bitmap's palette with n entries (n <= 256): 1 or -1.
int SetBitmapPalette(struct_YORL_Bitmap *pBitmap, const RGBQUAD *pEntries, int n);

} // namespace yx::flt
