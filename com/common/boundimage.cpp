// The bound-image marker's reader and writer.
#include "boundimage.h"

#include <cstring>

namespace yxcom {
namespace {

uint32_t Le32(const BYTE *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void PutLe32(BYTE *p, uint32_t v) {
    p[0] = BYTE(v), p[1] = BYTE(v >> 8), p[2] = BYTE(v >> 16), p[3] = BYTE(v >> 24);
}

} // namespace

bool ReadBoundMarker(const BYTE *p, BoundMarker *out) {
    if (std::memcmp(p, kBoundMarkerTag, sizeof kBoundMarkerTag) != 0) return false;
    out->imageOffset = Le32(p + 8);
    out->imageLength = Le32(p + 12);
    out->annOffset = Le32(p + 16);
    out->annLength = Le32(p + 20);
    return true;
}

void WriteBoundMarker(BYTE *p, const BoundMarker &m) {
    std::memcpy(p, kBoundMarkerTag, sizeof kBoundMarkerTag);
    PutLe32(p + 8, m.imageOffset);
    PutLe32(p + 12, m.imageLength);
    PutLe32(p + 16, m.annOffset);
    PutLe32(p + 20, m.annLength);
}

bool BoundMarkerFits(const BoundMarker &m, uint64_t lo, uint64_t hi) {
    auto inside = [&](uint32_t offset, uint32_t length) {
        return length == 0 || (offset >= lo && uint64_t(offset) + length <= hi);
    };
    return inside(m.imageOffset, m.imageLength) && inside(m.annOffset, m.annLength);
}

int FindBoundMarker(const BYTE *blob, uint64_t size, BoundMarker *out) {
    if (!blob || size < kBoundMarkerSize) return 0;
    // the parts lie beside the marker, never in it
    if (ReadBoundMarker(blob, out)) return BoundMarkerFits(*out, kBoundMarkerSize, size) ? 1 : -7;
    if (ReadBoundMarker(blob + size - kBoundMarkerSize, out))
        return BoundMarkerFits(*out, 0, size - kBoundMarkerSize) ? 1 : -7;
    return 0;
}

int FeedFrontSkip(const BYTE *p, uint32_t length, uint32_t *skip) {
    *skip = 0;
    BoundMarker m;
    if (!p || length < kBoundMarkerSize || !ReadBoundMarker(p, &m) || m.imageLength == 0) return 1;
    // the first buffer may hold only part of the blob: what it cannot hold is not checked
    const bool wraps = uint64_t(m.imageOffset) + m.imageLength > UINT32_MAX ||
                       uint64_t(m.annOffset) + m.annLength > UINT32_MAX;
    if (wraps || m.imageOffset < kBoundMarkerSize) return -7;
    if (m.imageOffset < length) *skip = m.imageOffset;
    return 1;
}

} // namespace yxcom
