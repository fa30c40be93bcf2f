// Writing TIFF pages: where a page goes (placement), its directory and strip
// table, and the encoders of the strips. Shared by fltSave, the streaming
// save of compressed data and the page editors.
#pragma once

#include "tif_internal.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace yx::tif {

constexpr int kErrCreate = -14;     // the file cannot be created
constexpr int kErrNoPageNumber = -404;

// Writer flags.
constexpr uint32_t kWriteNewFile = 0x1;
constexpr uint32_t kWriteCmyk = 0x2;
constexpr uint32_t kWriteYcc = 0x4;
constexpr uint32_t kWriteExif = 0x8;
constexpr uint32_t kWriteGray = 0x20;
constexpr uint32_t kWriteCals = 0x80;
constexpr uint32_t kWriteTiled = 0x100;

// Save option bits the writer reads.
constexpr uint32_t kOptFillOrder2 = 0x1;
constexpr uint32_t kOptNoSubfileType = 0x2;
constexpr uint32_t kOptGrayNoMap = 0x40;
constexpr uint32_t kOptThumbYcc = 0x200;
constexpr uint32_t kOptReplace = 0x400;
constexpr uint32_t kOptInsert = 0x800;
constexpr uint32_t kOptNoPageNumber = 0x8000;
constexpr uint32_t kOptIfd = 0x20000;
constexpr uint32_t kOptBigEndian = 0x40000;

// The file and the place of the page being written. The link that makes the
// page part of the chain is written only once the page is complete
// (CommitPage), so a page that fails halfway is never reachable.
struct TiffWriteCursor {
    YFILE hFile = -1;
    char cOrder = 'I';
    uint16_t uMagic = 42;
    uint32_t uIfd = 0;          // offset of the new directory
    int32_t nEntries = 0;       // its entry count
    uint32_t uLinkPos = 0;      // the 32-bit field that must point to the new directory
    uint32_t uNext = 0;         // the new directory's next-offset value
    uint32_t uAppend = 0;       // end of the file when opened, made even
    uint32_t uFlags = 0;        // writer flags
    uint32_t uPageIndex = 0;    // 0-based number of the new page, for PageNumber
    bool bRenumber = false;     // an insert: raise PageNumber of the pages behind it

    bool Big() const { return cOrder == 'M'; }
    void Put16(uint8_t *p, uint32_t v) const;
    void Put32(uint8_t *p, uint32_t v) const;
    uint16_t U16(const uint8_t *p) const { return Big() ? flt::Be16(p) : flt::Le16(p); }
    uint32_t U32(const uint8_t *p) const { return Big() ? flt::Be32(p) : flt::Le32(p); }
};

// Where a page goes, from the save options and the request flags (0x4 adds
// to an existing file even as page 1).
struct PlaceRequest {
    const char *pszFile = nullptr;
    int32_t nPage = 1;          // 1-based
    uint32_t uOptFlags = 0;
    uint32_t uIfd = 0;          // with kOptIfd
    uint32_t uReqFlags = 0;
    uint16_t uMagic = 42;
};

// Opens or creates the file and finds the place of the new page; the file is
// left open at the append position. An existing file that is not TIFF (or
// whose chain is broken) is refused with -9 when the page is to be added;
// only a missing or empty file is created then. 1, -14, -9, -7, -5, -4, -1.
int OpenPageForWriting(const PlaceRequest &rq, TiffWriteCursor &w);
// Links the complete page into the chain and, for an insert, renumbers the
// pages behind it (unless kOptNoPageNumber). 1, -4, -5.
int CommitPage(TiffWriteCursor &w, uint32_t uOptFlags);

// Adds nAmount to the first PageNumber value of the directory at uIfd
// (clamped at 0): 1, -404 no PageNumber entry, -9, -7, -5, -4. The file is
// left at the directory's next-offset field.
int UpdatePageNumber(YFILE hFile, char cOrder, uint32_t uIfd, int nAmount);

// What one page's directory holds. The palette is red, green, blue triplets
// (3 x 2^depth bytes) or null.
struct DirectoryLayout {
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    int32_t nBits = 0;
    const uint8_t *pPalette = nullptr;
    int32_t nStrips = 1;
    const uint32_t *pExpected = nullptr; // expected strip sizes
    int32_t nRowsPerStrip = 0;
    int32_t nCompression = kNone;
    int32_t nViewPerspective = TOP_LEFT;
    int32_t nXRes = 0, nYRes = 0;
    const YorlCommentTable *pComments = nullptr;
    uint32_t uOptFlags = 0;
    const YorlTagNode *pTags = nullptr;
    int32_t nG3Options = 0;
    int32_t nTileWidth = 0;
};

// Writes the header of a new file, the directory, its values and the strip
// table; leaves the file at the first byte of image data. 1, -1, -4, -5.
int WriteDirectory(TiffWriteCursor &w, const DirectoryLayout &d);
// The short directory of an embedded DXF drawing (comments, caller tags,
// one strip); leaves the file at the first byte of the drawing. 1, -4, -5.
int WriteVectorDirectory(TiffWriteCursor &w, const YorlCommentTable *pComments, uint32_t uOptFlags,
                         const YorlTagNode *pTags);
// Rewrites the strip (tile) offsets and byte counts of the directory at uIfd
// from the real sizes. 1, -4, -5, -7.
int FinishStripTable(YFILE hFile, char cOrder, uint32_t uIfd, const uint32_t *pCounts, int32_t nStrips);

// Writes n bytes at the current position: 1 or -5.
int WriteAll(YFILE h, const void *p, size_t n);

// ---- encoders ----------------------------------------------------------------
// TIFF LZW (as libtiff codes it, without predictor) written through a buffer
// to a file; Total() is the byte count of the strip.
class LzwEncoder {
public:
    LzwEncoder() = default;
    LzwEncoder(const LzwEncoder &) = delete;
    LzwEncoder &operator=(const LzwEncoder &) = delete;
    // 1, or -1 when no buffer can be had.
    int Start(YFILE hFile);
    // 1, or -5 once a buffer flush was short.
    int Encode(const uint8_t *p, size_t n);
    int Finish();
    uint32_t Total() const { return m_total; }

private:
    void Reset();
    void ClearTable();
    inline void Emit(uint32_t code);
    bool Flush(bool all);

    YFILE m_h = -1;
    std::vector<int32_t> m_key;
    std::vector<uint16_t> m_code;
    std::vector<uint8_t> m_buf;
    size_t m_len = 0;          // whole bytes in the buffer
    uint64_t m_acc = 0;        // pending bits, low end
    int m_nAcc = 0;
    int32_t m_prefix = -1;
    int m_width = 9;
    uint32_t m_maxCode = 511;
    uint32_t m_next = 258;
    uint64_t m_checkpoint = 10000;
    uint64_t m_in = 0, m_outBits = 0, m_ratio = 0;
    uint32_t m_total = 0;
    int m_status = 1;
};

// One-dimensional modified Huffman rows without end-of-line codes.
class MhEncoder {
public:
    // bWhiteIsOne: a set bit is white.
    MhEncoder(uint32_t nWidth, bool bWhiteIsOne);
    // Codes one row; Data()/Size() hold its bytes until the next call.
    int EncodeRow(const uint8_t *row);
    const uint8_t *Data() const { return m_out.data(); }
    size_t Size() const { return m_len; }

private:
    void Put(uint32_t code, int len);
    void PutRun(int colour, uint32_t run);
    uint32_t m_width;
    bool m_whiteIsOne;
    std::vector<uint8_t> m_out;
    size_t m_len = 0;
    uint32_t m_acc = 0;
    int m_nAcc = 0;
    bool m_full = false;
};

} // namespace yx::tif
