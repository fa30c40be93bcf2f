// Internals of the TIFF plug-in: the file cursor, the page record that one
// directory fills, and the reader shared by probing, loading and the writer.
#pragma once

#include "flt_io.h"

#include <cstdint>
#include <vector>

namespace yx::tif {

// Field types the reader tells apart.
enum FieldType : uint16_t {
    kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kSByte = 6, kUndefined = 7, kSShort = 8,
    kSLong = 9, kSRational = 10,
};

// Compressions the plug-in names.
enum Compression : int32_t {
    kNone = 1, kHuffman = 2, kGroup3 = 3, kGroup4 = 4, kLzw = 5, kOldJpeg = 6, kJpeg = 7, kPackBits = 32773,
    kCmpPrivate = 34709, kJbig = 34661, kDxf1 = 33001, kDxf2 = 34710,
};

enum Photometric : int32_t { kWhiteIsZero = 0, kBlackIsZero = 1, kRgb = 2, kPalette = 3, kSeparated = 5, kYCbCr = 6, kLab = 8 };

// Page flags.
constexpr uint32_t kPageNoColorMap = 0x80;
constexpr uint32_t kPageSigned = 0x200;
constexpr uint32_t kPageExifThumb = 0x4;
constexpr uint32_t kPageExif = 0x80000000u;
constexpr uint32_t kPageSubIfd = 0x40000000u;

// Limits on what a file may make the reader take.
constexpr int kMaxEntries = 32767;
constexpr int kMaxPages = 65535;

// One open TIFF file.
struct TiffFileCursor {
    YFILE hFile = -1;
    char cOrder = 'I';
    uint16_t uMagic = 42;
    uint32_t uIfd = 0;        // offset of the current directory
    int32_t nEntries = 0;     // entry count of the current directory
    int64_t nPointerPos = 0;  // where the link to the current directory sits (4, 0 or a next field)
    uint32_t uFileSize = 0;
    std::vector<uint32_t> visited; // directories passed on the walk, to refuse loops

    bool Big() const { return cOrder == 'M'; }
    uint16_t U16(const uint8_t *p) const { return Big() ? flt::Be16(p) : flt::Le16(p); }
    uint32_t U32(const uint8_t *p) const { return Big() ? flt::Be32(p) : flt::Le32(p); }
};

enum class DirMode { kProbe, kLoad };

// What one directory says about its page.
struct TiffPageInfo {
    int32_t nWidth = -1;
    int32_t nHeight = -1;
    int32_t nBitsPerPixel = 0;
    int32_t nCompression = kNone;
    std::vector<uint32_t> offsets;   // strip or tile offsets
    std::vector<uint32_t> counts;    // their byte counts
    int32_t nStripCount = 0;
    int32_t nSamplesPerPixel = 1;
    int32_t nRowsPerStrip = 0;       // or tile length
    int64_t nTotalSize = 0;
    uint32_t uColorMapOffset = 0;
    int32_t nColorMapCount = 0;      // 16-bit values
    int32_t nColorCount = 0;
    int32_t nPhotometric = kWhiteIsZero;
    int32_t nPlanar = 1;
    int32_t nViewPerspective = TOP_LEFT;
    int32_t nPredictor = 1;
    int32_t nGroup3Options = 0;
    int32_t nGroup4Options = 0;
    int32_t nFillOrder = 1;
    int32_t nXRes = 0;
    int32_t nYRes = 0;
    int32_t nGrayResponseUnit = 0;
    int32_t nTileWidth = -1;
    int32_t nOrientation = 1;
    int32_t nSampleBits[8] = {};
    int32_t nSampleSizes = 0;        // entries of nSampleBits held
    int32_t nExtraSamples = 0;
    int32_t nSumBits = 1;
    int32_t nExtraBits = 0;
    uint32_t uFlags = kPageNoColorMap;
    int32_t nSubH = 2, nSubV = 2;
    int32_t nRefBW[6] = {0, 255, 128, 255, 128, 255};
    int32_t nKr = 299, nKg = 587, nKb = 114, nKUnit = 1000;
    std::vector<uint16_t> tileCompression; // private per-tile compression values
    std::vector<uint8_t> tileRaw;          // after the private order tag: 1 = stored without compression
    int32_t bOiG = 0;
    uint32_t uSubIfd[2] = {0, 0};
    uint8_t PrivateBlock[35] = {};
    std::vector<uint16_t> grayCurve;
    bool bTiled = false;                   // TileWidth or tile offsets seen
    uint32_t uNextIfd = 0;
};

// Reads the header and stands on the entries of the named directory (an
// offset above 7) or of the first one: 1 or -9.
int ReadHeader(TiffFileCursor &c, uint32_t uIfd);
// Walks from the current directory (page 1) towards page nPage; nPage gets
// the page reached, nPos the position after its entry count. 1, -4, -7, or
// -9 for a chain that loops or a directory outside the file.
int WalkToPage(TiffFileCursor &c, int &nPage, int64_t &nPos);
// Counts the pages from the current one to the end of the chain (at most
// kMaxPages); the cursor is left where it was.
int CountPages(TiffFileCursor &c);
// Fills the page record from the current directory: 1; 0 when entries or
// needed values cannot be read or break the limits; -11, -12.
int ReadDirectory(TiffFileCursor &c, TiffPageInfo &pg, DirMode mode);

// Reads n bytes at an absolute offset; false on a short read or a failed seek.
bool ReadAt(const TiffFileCursor &c, uint32_t uPos, void *p, uint32_t n);

// ---- entries and values: shared by the page writer and the in-place editors ----
// (tif_tags.cpp, tif_exif.cpp)
constexpr int kErrOnlyPage = -311;    // the only page cannot be deleted
constexpr int kErrTagNotFound = -404;
constexpr int kErrBadTag = -140;      // a tag's type does not fit what is asked of it

// One directory entry with its value field as it stands in the file.
struct IfdEntry {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    uint8_t value[4] = {};
};
// Bytes of one value of a field type (1-12), 0 for other types; the bytes
// of count values, in 64 bits.
uint32_t TypeSize(uint16_t type);
uint64_t ValueBytes(uint16_t type, uint32_t count);
// Values between the machine's order and the file's order, in place
// (16-bit for SHORT/SSHORT, 32-bit for LONG/SLONG/FLOAT and both halves of
// RATIONAL/SRATIONAL, 8-byte DOUBLE reversed, bytes as they are).
void SwapValues(char cOrder, uint16_t type, uint32_t count, uint8_t *p);
// An entry from its 12 file bytes and back (value field untouched).
IfdEntry GetEntry(const TiffFileCursor &c, const uint8_t *p);
void PutEntry(const TiffFileCursor &c, const IfdEntry &e, uint8_t *p);
// The value offset of an entry whose values do not fit the value field.
inline uint32_t EntryOffset(const TiffFileCursor &c, const IfdEntry &e) { return c.U32(e.value); }
// Writes n bytes at an absolute offset: 1, -4, -5.
int WriteAt(const TiffFileCursor &c, uint32_t uPos, const void *p, uint32_t n);
// An entry's values given in machine order: up to 4 bytes go into its value
// field, more are written at uPos (one pad byte first when uPos is odd),
// padded to an even length, in the file's order; uPos ends behind them and
// c.uFileSize grows with it. 1, -4, -5 (also when the file would pass 4 GiB).
int PutValues(TiffFileCursor &c, IfdEntry &e, const void *pData, uint32_t &uPos);

// Tag of comment slots 0-9 (Artist, Copyright, DateTime, ImageDescription,
// HostComputer, Make, Model, DocumentName, PageName, Software); 0 otherwise.
uint16_t CommentTag(int nSlot);
// A caller tag that a new page's directory carries: type 1-12, a count,
// data, and not one of the tags the page writer manages itself.
bool CallerTagWritten(const YorlTagNode &t);

// Reads the directory at uIfd: its entries and next offset. 1, -7, or -9 when
// the count passes kMaxEntries or the directory does not fit in the file.
int ReadIfd(const TiffFileCursor &c, uint32_t uIfd, std::vector<IfdEntry> &entries, uint32_t &uNext);
// The link field (4 or a next-offset field) that points to the directory at
// uIfd, found by following the chain from the header; nIndex gets the
// 0-based page number of that directory. 1, -4, -7, -9 (broken directory,
// a loop, or uIfd not in the chain).
int FindLink(const TiffFileCursor &c, uint32_t uIfd, uint32_t &uLinkPos, int &nIndex);
// Opens the chain of an open file (c.hFile set) at uStartIfd (0: the
// header's first directory) and walks to page nPage (1-based, -1 the last,
// below 1 the first): 1, -310 when the chain ends before it, -9 for no TIFF
// file or a broken chain, -7, -4.
int FindPage(TiffFileCursor &c, uint32_t uStartIfd, int nPage);

// Exif and GPS directories of an Exif page from the comment table, each
// written as one block at uPos (one pad byte first when uPos is odd); uOffset
// gets the directory's offset (for tags 34665 and 34853) and uPos ends behind
// the block. 1, or -1, -4, -5; the GPS writer answers 0 and writes nothing
// when no GPS comment qualifies (HasGpsDirectory tells beforehand).
int WriteExifDirectory(TiffFileCursor &c, const YorlCommentTable *t, uint32_t &uPos, uint32_t &uOffset);
int WriteGpsDirectory(TiffFileCursor &c, const YorlCommentTable *t, uint32_t &uPos, uint32_t &uOffset);
bool HasGpsDirectory(const YorlCommentTable *t);

} // namespace yx::tif
