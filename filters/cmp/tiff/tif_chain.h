// The TIFF directory chain of the codec's TIFF-wrapped files and Exif bodies:
// the header, the walk along the directories, the pointer that refers to a
// directory, page renumbering and the byte order of entries. Everything read
// from a file is untrusted: directories must lie inside the file and a chain
// that comes back to a directory already seen is broken (-9).
#pragma once

#include "cmp_internal.h"

#include <cstdint>
#include <vector>

namespace yx::cmp {

// TIFF field types and their element sizes (0 for unknown types).
uint32_t TifTypeSize(uint32_t uType);

// The cursor over a directory chain; copies make side walks.
struct TifDirCursor {
    YFILE hFile = -1;
    char cOrder = 'I';
    uint16_t uVersion = 42;
    uint32_t uIfd = 0;        // current directory
    uint16_t uCount = 0;      // its entry count
    uint32_t uLink = 0;       // where the pointer to it sits, 0 unknown
    uint32_t uNext = 0;       // next value of a directory being written
    uint32_t uFileSize = 0;
    uint32_t bNewFile = 0;
    uint32_t uPageIndex = 0;
};

// One directory entry: tag, type and count in machine order, the value field
// as the file stores it (its byte order is the cursor's).
struct TifEntry {
    uint16_t uTag = 0;
    uint16_t uType = 0;
    uint32_t uCount = 0;
    uint8_t aValue[4] = {};
};

// A walk never visits more directories than this.
constexpr uint32_t kTifMaxDirectories = 65536;

uint16_t TifGet16(const TifDirCursor &c, const uint8_t *p);
uint32_t TifGet32(const TifDirCursor &c, const uint8_t *p);
void TifPut16(const TifDirCursor &c, uint8_t *p, uint32_t v);
void TifPut32(const TifDirCursor &c, uint8_t *p, uint32_t v);
// The value field as one 32-bit value, or its first 16-bit value for SHORT
// and SSHORT entries of count 1 or 2.
uint32_t TifEntryValue(const TifDirCursor &c, const TifEntry &e);
// Byte size of an entry's data (count x element size), 64-bit.
uint64_t TifEntryBytes(const TifEntry &e);
// Converts an array of values between file and machine order by type (the
// conversion is its own inverse); nothing happens for 'I' files.
void TifSwapData(const TifDirCursor &c, void *pData, uint32_t uType, uint32_t uCount);

// Reads and writes at absolute offsets: 1, -4 (seek), -7 (read), -5 (write).
int TifReadAt(const TifDirCursor &c, uint32_t uPos, void *p, uint32_t n);
int TifWriteAt(const TifDirCursor &c, uint32_t uPos, const void *p, uint32_t n);
int TifWriteLongs(const TifDirCursor &c, uint32_t uPos, const uint32_t *pValues, uint32_t n);

// Checks the header and positions the cursor on the directory at an offset
// above 7, else on the header's first directory: 1 or -9.
int TifOpenHeader(TifDirCursor &c, uint32_t uOffset);
// Positions the cursor on the directory at an offset: 1 or -9.
int TifGotoIfd(TifDirCursor &c, uint32_t uOffset);
// Moves to the next directory; its pointer must lie above 7 and below
// limit - 64: 1, -4, -7 or -9.
int TifNextIfd(TifDirCursor &c, uint32_t uLimit);
// Walks forward to a page (1-based, -1 the last); *pnPage becomes the page
// reached: 1, -4, -7 or -9 (a directory outside the file, a cycle).
int TifWalkToPage(TifDirCursor &c, int32_t *pnPage);
// Finds the pointer that refers to the directory at uTarget, from the
// header: 1, -4, -7 or -9.
int TifFindLink(const TifDirCursor &c, uint32_t uTarget, uint32_t *puLink, uint32_t *puIndex);
// Adds delta to the PageNumber index of one directory: 1, -4, -5, -7, -9, -404.
int TifRenumberPage(const TifDirCursor &c, uint32_t uOffset, int32_t nDelta);
// Renumbers the directories after uSkip (reached as uContinue) by delta, the
// ones before it by 0; what the walk meets is not reported.
void TifRenumberChain(const TifDirCursor &c, uint32_t uSkip, uint32_t uContinue, int32_t nDelta);
// Counts the pages of the chain from the header: the count or -9.
int TifCountPages(const TifDirCursor &c);
// The next pointer of the cursor's directory: 1, -4 or -7.
int TifReadNextPointer(const TifDirCursor &c, uint32_t *puNext);

// Reads the cursor's directory: entries, and its next pointer (may be null).
int TifReadEntries(const TifDirCursor &c, std::vector<TifEntry> &entries, uint32_t *puNext);
// Finds an entry of the cursor's directory: 1, 0 when absent, or a status.
int TifFindEntry(const TifDirCursor &c, uint16_t uTag, TifEntry *pEntry);
// Serialises entries in the file's byte order, 12 bytes each.
void TifPackEntries(const TifDirCursor &c, const std::vector<TifEntry> &entries, std::vector<uint8_t> &out);
void TifSortEntries(std::vector<TifEntry> &entries);
// Reads the data of an entry (from its value field or its offset) into a
// buffer of TifEntryBytes, converted to machine order: 1, -4, -7, -9.
int TifReadEntryData(const TifDirCursor &c, const TifEntry &e, void *pOut, uint32_t nBytes);

} // namespace yx::cmp
