// In-place editing of TIFF pages: opening a page, merging entries, writing a
// directory back, shared by the tag and comment editors and page deletion.
#pragma once

#include "tif_chain.h"

namespace yx::cmp {

// The tags of comments 0-9 (Artist, Copyright, DateTime, ImageDescription,
// HostComputer, Make, Model, DocumentName, PageName, Software).
extern const uint16_t kDirectoryCommentTags[10];

// Header (or the directory at an offset), then the page: 1, -310 or a status.
int TifOpenPage(TifDirCursor &c, bool bByOffset, uint32_t uIfd, int32_t nPage);
// Fills an entry from a tag; data longer than 4 bytes goes to nPos, or to
// the even end of the file when nPos is -1: 1 or a status.
int TifWriteEntryData(TifDirCursor &c, TifEntry &e, const YorlTagNode &tag, int64_t nPos);
// Merges one tag into the sorted entries of a page.
int TifMergeEntry(TifDirCursor &c, std::vector<TifEntry> &entries, const YorlTagNode &tag);
// Writes the entries back: in place, or at the end of the file when they
// grew, and then the pointer that refers to the directory.
int TifWriteDirectory(TifDirCursor &c, const std::vector<TifEntry> &entries, uint32_t uNext);

} // namespace yx::cmp

namespace yx::cmp {

// A comment with a home in an Exif or GPS directory: its tag, type, count
// and byte length (-1: any).
struct TifCommentTag {
    uint16_t uComment, uTag, uType;
    int32_t nCount, nBytes;
};
extern const TifCommentTag kExifCommentTags[37];
extern const TifCommentTag kGpsCommentTags[27];

// Reads one comment from the TIFF structure on an open handle: its size in
// bytes (0 when absent), copying up to nBufferSize bytes; or a status.
int TifReadComment(YFILE hFile, int nComment, void *pBuffer, uint32_t nBufferSize, const _LOADFILEOPTION &lo);

} // namespace yx::cmp
