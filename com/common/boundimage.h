// The bound-image record: how an image (and the annotations drawn on it) is
// kept in one binary database column, shared by every reader and writer of
// such columns (the main control's db and binding members, the I/O object's
// feed, the ODBC and OLE DB objects).
//
// A blob is either a plain image file, or holds one 24-byte marker: the
// eight bytes "DoDODOVA", then four unsigned 32-bit little-endian numbers,
// the image's offset and length and the annotations' offset and length, all
// counted from the blob's first byte. Writers produce two layouts:
//   trailing marker: image (I bytes), annotations (A bytes), marker {0, I, I, A}
//   front marker:    marker {24, I, 0, 0}, image
// Readers that hold the whole blob look at its first 24 bytes, then at its
// last 24 (never in a blob shorter than 24 bytes), so a blob that opens
// with the tag is read by its front marker even if it also ends with one.
// A marker whose ranges leave the blob makes the read fail with -7, and
// nothing outside the blob is read. Progressive readers see only the first
// buffer (FeedFrontSkip).
#pragma once

#include <yx/yxcom.h>

#include <cstdint>
#include <functional>

namespace yxcom {

constexpr char kBoundMarkerTag[8] = {'D', 'o', 'D', 'O', 'D', 'O', 'V', 'A'};
constexpr uint32_t kBoundMarkerSize = 24;
struct BoundMarker {
    uint32_t imageOffset = 0, imageLength = 0, annOffset = 0, annLength = 0;
};
// Reads a marker at p (24 bytes available): false when the tag is not there.
bool ReadBoundMarker(const BYTE *p, BoundMarker *out);
void WriteBoundMarker(BYTE *p, const BoundMarker &m);
// Whether every range of the marker lies in [lo, hi) of its blob.
bool BoundMarkerFits(const BoundMarker &m, uint64_t lo, uint64_t hi);
// Finds the marker of a blob (its first 24 bytes, else its last): 1 found,
// 0 none (the blob is one image file), -7 a marker whose ranges leave it.
int FindBoundMarker(const BYTE *blob, uint64_t size, BoundMarker *out);
// The same for a reader that holds only the blob's size and its two ends
// (24 bytes each; both ignored when size is under 24), e.g. a stream's.
int FindBoundMarkerAtEnds(const BYTE *head, const BYTE *tail, uint64_t size, BoundMarker *out);

// The two parts of a blob: the image (a marked blob may have none) and the
// annotations (none in an unmarked blob). Lengths of 0 mean the part is absent.
struct BoundParts {
    bool marked = false;
    uint64_t imageOffset = 0, imageLength = 0, annOffset = 0, annLength = 0;
};
// 1 with the parts, or -7 for a marker whose ranges leave the blob.
int SplitBoundBlob(const BYTE *blob, uint64_t size, BoundParts *out);

// Reads a blob in the record's order: the image first (a marked blob whose
// image length is 0 skips it and keeps the target as it was), then, only
// when the image loaded or was skipped, the annotations. Each callback gets
// its bytes and length and answers a status; the first status other than 1
// ends the read. A blob of 0 bytes, or one past 32-bit lengths, gives -13.
using BoundPartLoader = std::function<int(const BYTE *bytes, uint32_t length)>;
int ReadBoundBlob(const BYTE *blob, uint64_t size, const BoundPartLoader &loadImage,
                  const BoundPartLoader &loadAnnotations);

// Builds a trailing-marker blob in one global block (moveable) of
// I + A + 24 bytes from an image block and an optional annotation block
// (null or annLength 0 for none): the image's block grown where it can be,
// else a new one. The blocks given are freed (or become the blob) in every
// case. 1 with *out and *outSize set, -13 for no image, -1 when the
// block cannot be had.
int WriteBoundBlob(HGLOBAL image, uint32_t imageLength, HGLOBAL annotations, uint32_t annLength, HGLOBAL *out,
                   uint32_t *outSize);

// The first buffer of a feed: when it opens with a marker of an image, the
// bytes before the image's offset are skipped if the buffer holds them.
// 1 with *skip set (0 for none), or -7 for a marker whose ranges wrap or
// reach into itself.
int FeedFrontSkip(const BYTE *p, uint32_t length, uint32_t *skip);

} // namespace yxcom
