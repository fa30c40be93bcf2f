// The bound-image record: a 24-byte marker (tag, then image offset, image
// length, annotation offset and annotation length, 32-bit little-endian)
// that fronts or closes an image stored in a database column.
#pragma once

#include <yx/yxcom.h>

#include <cstdint>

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
// The first buffer of a feed: when it opens with a marker of an image, the
// bytes before the image's offset are skipped if the buffer holds them.
// 1 with *skip set (0 for none), or -7 for a marker whose ranges wrap or
// reach into itself.
int FeedFrontSkip(const BYTE *p, uint32_t length, uint32_t *skip);

} // namespace yxcom
