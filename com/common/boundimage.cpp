// The bound-image marker's reader and writer.
#include "boundimage.h"

#include <cstring>

namespace yxcom {
namespace {

// Put together from single bytes, so p needs no alignment and the host's byte order does not
// matter: the bytes 24, 1, 0, 0 give 24 + 256 = 280.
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

// A part of length 0 passes with any offset, as the front layout's annotations {0, 0} must when lo
// is 24. The sum is taken in 64 bits, so offset 0xFFFFFFF0 with length 0x20 counts as past hi
// instead of wrapping to 0x10.
bool BoundMarkerFits(const BoundMarker &m, uint64_t lo, uint64_t hi) {
    auto inside = [&](uint32_t offset, uint32_t length) {
        return length == 0 || (offset >= lo && uint64_t(offset) + length <= hi);
    };
    return inside(m.imageOffset, m.imageLength) && inside(m.annOffset, m.annLength);
}

int FindBoundMarkerAtEnds(const BYTE *head, const BYTE *tail, uint64_t size, BoundMarker *out) {
    if (!head || !tail || size < kBoundMarkerSize) return 0;
    // the parts lie beside the marker, never in it
    if (ReadBoundMarker(head, out)) return BoundMarkerFits(*out, kBoundMarkerSize, size) ? 1 : -7;
    // Reached only when the blob does not open with the tag: a front marker that does not fit has
    // already given -7. Here the parts must end before the marker, so in a blob of 1224 bytes no
    // range may pass 1200.
    if (ReadBoundMarker(tail, out)) return BoundMarkerFits(*out, 0, size - kBoundMarkerSize) ? 1 : -7;
    return 0;
}

int FindBoundMarker(const BYTE *blob, uint64_t size, BoundMarker *out) {
    if (!blob || size < kBoundMarkerSize) return 0;
    return FindBoundMarkerAtEnds(blob, blob + size - kBoundMarkerSize, size, out);
}

int SplitBoundBlob(const BYTE *blob, uint64_t size, BoundParts *out) {
    *out = BoundParts{};
    BoundMarker m;
    const int found = FindBoundMarker(blob, size, &m);
    if (found < 0) return found;
    // Without a marker the whole blob is the image, at the offset 0 left by the reset above.
    if (!found) {
        out->imageLength = size;
        return 1;
    }
    out->marked = true;
    out->imageOffset = m.imageOffset, out->imageLength = m.imageLength;
    out->annOffset = m.annOffset, out->annLength = m.annLength;
    return 1;
}

int ReadBoundBlob(const BYTE *blob, uint64_t size, const BoundPartLoader &loadImage,
                  const BoundPartLoader &loadAnnotations) {
    if (!blob || size == 0 || size > UINT32_MAX) return -13;
    BoundParts parts;
    int status = SplitBoundBlob(blob, size, &parts);
    if (status != 1) return status;
    if (parts.imageLength) status = loadImage(blob + parts.imageOffset, static_cast<uint32_t>(parts.imageLength));
    // loadAnnotations may be an empty function, and the annotations are then passed over. A marked
    // blob with neither part gives 1, because status still holds the split's answer.
    if (status == 1 && parts.annLength && loadAnnotations)
        status = loadAnnotations(blob + parts.annOffset, static_cast<uint32_t>(parts.annLength));
    return status;
}

int WriteBoundBlob(HGLOBAL image, uint32_t imageLength, HGLOBAL annotations, uint32_t annLength, HGLOBAL *out,
                   uint32_t *outSize) {
    *out = nullptr;
    *outSize = 0;
    if (!annotations) annLength = 0;
    const uint64_t total = uint64_t(imageLength) + annLength + kBoundMarkerSize;
    int status = image ? 1 : -13;
    HGLOBAL block = nullptr;
    if (status == 1 && total <= UINT32_MAX && GlobalSize(image) >= imageLength) {
        // the image's block grown in place where it can be: the image stays at offset 0
        block = GlobalReAlloc(image, static_cast<size_t>(total), GMEM_MOVEABLE | GMEM_ZEROINIT);
        // The old handle now belongs to the blob, so clearing image skips both the copy below and
        // the GlobalFree at the end. When growing fails the image's block is still valid, and it
        // is copied into a new block instead.
        if (block) image = nullptr;
    }
    if (status == 1 && !block) {
        block = total <= UINT32_MAX ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<size_t>(total)) : nullptr;
        if (!block) status = -1;
    }
    if (block) {
        BYTE *dst = static_cast<BYTE *>(GlobalLock(block));
        if (imageLength && image) {
            std::memcpy(dst, GlobalLock(image), imageLength);
            GlobalUnlock(image);
        }
        if (annLength) {
            std::memcpy(dst + imageLength, GlobalLock(annotations), annLength);
            GlobalUnlock(annotations);
        }
        // An image of 1000 bytes with 200 of annotations puts the marker {0, 1000, 1000, 200} at
        // offset 1200, in a block of 1224 bytes.
        WriteBoundMarker(dst + imageLength + annLength, BoundMarker{0, imageLength, imageLength, annLength});
        GlobalUnlock(block);
        *out = block;
        *outSize = static_cast<uint32_t>(total);
    }
    // Frees what did not become the blob, on the failing paths too, so the caller must not touch
    // either handle after the call.
    if (image) GlobalFree(image);
    if (annotations) GlobalFree(annotations);
    return status;
}

int FeedFrontSkip(const BYTE *p, uint32_t length, uint32_t *skip) {
    *skip = 0;
    BoundMarker m;
    // A short buffer, a missing tag or a marker without an image is no error: the feed goes on
    // with nothing skipped.
    if (!p || length < kBoundMarkerSize || !ReadBoundMarker(p, &m) || m.imageLength == 0) return 1;
    // the first buffer may hold only part of the blob: what it cannot hold is not checked
    const bool wraps = uint64_t(m.imageOffset) + m.imageLength > UINT32_MAX ||
                       uint64_t(m.annOffset) + m.annLength > UINT32_MAX;
    if (wraps || m.imageOffset < kBoundMarkerSize) return -7;
    if (m.imageOffset < length) *skip = m.imageOffset;
    return 1;
}

} // namespace yxcom
