// FLC chunk encoders: byte-run rows, word deltas and whole frame chunks.
#include "flc_internal.h"

#include <algorithm>
#include <cstring>

namespace yx::flc {

using namespace yx::flt;

namespace {

void Put16(std::vector<uint8_t> &o, uint32_t v) {
    o.push_back(static_cast<uint8_t>(v));
    o.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t> &o, uint32_t v) {
    Put16(o, v);
    Put16(o, v >> 16);
}
// Call this once the chunk is complete: at is the offset of its size field, and the size counts
// that field too.
void SetSize(std::vector<uint8_t> &o, size_t at) { PutLe32(o.data() + at, static_cast<uint32_t>(o.size() - at)); }

void ColorChunk(std::vector<uint8_t> &o, const uint8_t *cmap) {
    // 6 bytes of chunk header, 2 of packet count, 1 each for skip and count, and 768 of colours.
    Put32(o, 778);
    Put16(o, kColor256);
    Put16(o, 1);
    o.push_back(0);
    o.push_back(0); // 256 entries
    o.insert(o.end(), cmap, cmap + 768);
}

void CopyChunk(std::vector<uint8_t> &o, const uint8_t *img, uint32_t w, uint32_t h) {
    Put32(o, static_cast<uint32_t>(uint64_t{w} * h + 6));
    Put16(o, kCopy);
    o.insert(o.end(), img, img + static_cast<size_t>(w) * h);
}

// Writes the 16-byte header with a size of 0, to be set by SetSize at the end. subs must match the
// number of sub-chunks the caller appends.
size_t FrameHeader(std::vector<uint8_t> &o, int subs) {
    const size_t at = o.size();
    Put32(o, 0);
    Put16(o, kFrameType);
    Put16(o, static_cast<uint32_t>(subs));
    o.insert(o.end(), 8, 0);
    return at;
}

} // namespace

// Pixels 5 5 5 7 8 become 2, 3, 5, 0xFE, 7, 8: two packets, a run of three fives and a literal of
// two.
void EncodeByteRunRow(const uint8_t *row, uint32_t w, std::vector<uint8_t> &out) {
    const size_t countAt = out.size();
    out.push_back(0);
    int packets = 0;
    uint32_t litStart = 0, litLen = 0;
    // Closes the open literal; it has to happen before a run is written, or the pixels would
    // change order.
    auto flush = [&] {
        if (litLen == 0) return;
        out.push_back(static_cast<uint8_t>(-static_cast<int>(litLen)));
        out.insert(out.end(), row + litStart, row + litStart + litLen);
        litLen = 0;
        ++packets;
    };
    for (uint32_t i = 0; i < w;) {
        uint32_t run = 1;
        while (i + run < w && row[i + run] == row[i]) ++run;
        if (run >= 2) {
            flush();
            for (uint32_t left = run; left > 0;) {
                // Counts are signed bytes, so a run of 300 is split into 127, 127 and 46.
                const uint32_t k = std::min<uint32_t>(left, 127);
                out.push_back(static_cast<uint8_t>(k));
                out.push_back(row[i]);
                ++packets;
                left -= k;
            }
            i += run;
            continue;
        }
        if (litLen == 0) litStart = i;
        ++litLen;
        ++i;
        if (litLen == 127) flush();
    }
    flush();
    // Only the low byte of the count is kept; ByteRunRows does not depend on it.
    out[countAt] = static_cast<uint8_t>(packets);
}

// Codes the changes that turn old into img. With bLimit it gives up and answers false once the
// chunk exceeds the plain image; out then holds an unfinished chunk that the caller must cut off.
bool EncodeWordDelta(const uint8_t *img, const uint8_t *old, uint32_t w, uint32_t h, bool bLimit,
                     std::vector<uint8_t> &out) {
    const size_t start = out.size();
    Put32(out, 0);
    Put16(out, kWordDelta);
    const size_t linesAt = out.size();
    Put16(out, 0);
    const uint32_t words = w / 2;
    uint32_t changedRows = 0, skipped = 0;
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t *n = img + static_cast<size_t>(y) * w, *o = old + static_cast<size_t>(y) * w;
        if (std::memcmp(n, o, w) == 0) {
            ++skipped;
            continue;
        }
        for (; skipped > 0;) {
            // 0x4000 is the longest skip whose negative, 0xC000, still has both top bits set, by
            // which the decoder knows a skip. Unchanged rows at the bottom are never written.
            const uint32_t k = std::min<uint32_t>(skipped, 0x4000);
            Put16(out, static_cast<uint32_t>(-static_cast<int32_t>(k)) & 0xFFFF);
            skipped -= k;
        }
        // With an odd width the last pixel belongs to no word, so it travels in a control word of
        // its own. It must precede the packet count, where WordDelta looks for it.
        if ((w & 1) && n[w - 1] != o[w - 1]) Put16(out, 0x8000u | n[w - 1]);
        const size_t countAt = out.size();
        Put16(out, 0);
        uint32_t packets = 0, skip = 0;
        for (uint32_t j = 0; j < words;) {
            const uint8_t a = n[2 * j], b = n[2 * j + 1];
            // A word of two zeros counts as changed even where the old image has the same pixels.
            const bool changed = a != o[2 * j] || b != o[2 * j + 1] || (a == 0 && b == 0);
            // The skip counts pixels and must fit one byte. At 254 the next unchanged word is
            // written as a literal, which repaints what is there and restarts the count.
            if (!changed && skip + 2 <= 254) {
                skip += 2;
                ++j;
                continue;
            }
            uint32_t run = 1;
            // Equality with the new image is enough here: a run may cover words that did not
            // change, since it writes their present value.
            if (changed)
                while (j + run < words && run < 127 && n[2 * (j + run)] == a && n[2 * (j + run) + 1] == b) ++run;
            out.push_back(static_cast<uint8_t>(skip));
            if (run >= 2) {
                out.push_back(static_cast<uint8_t>(-static_cast<int>(run)));
            } else {
                out.push_back(1); // a changed word, or an unchanged one bridging a long skip
            }
            out.push_back(a);
            out.push_back(b);
            ++packets;
            skip = 0;
            j += run;
        }
        PutLe16(out.data() + countAt, packets);
        ++changedRows;
        if (bLimit && out.size() - start > uint64_t{w} * h) return false;
    }
    // Counts only the rows written, not the skips between them, as WordDelta expects.
    PutLe16(out.data() + linesAt, changedRows);
    SetSize(out, start);
    return true;
}

void CubePalette(RGBQUAD *pal) {
    std::memset(pal, 0, sizeof(RGBQUAD) * 256);
    // The six levels are 0, 42, 85, 128, 170 and 213. The cube fills entries 0 to 215, the last at
    // 180 + 30 + 5; the others stay black.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                pal[36 * r + 6 * g + b] = RGBQUAD{static_cast<uint8_t>(256 * b / 6), static_cast<uint8_t>(256 * g / 6),
                                                  static_cast<uint8_t>(256 * r / 6), 0};
}

std::vector<uint8_t> FullFrame(const uint8_t *img, const uint8_t *cmap, uint32_t w, uint32_t h, bool bByteRun,
                               const Stamp *pStamp) {
    std::vector<uint8_t> o;
    FrameHeader(o, pStamp ? 3 : 2);
    if (pStamp) {
        const uint32_t n = pStamp->w * pStamp->h;
        // The outer size covers its own header, the three words and the inner copy chunk: 6 + 6 +
        // 6 + n. px must hold exactly w * h bytes, or the sizes no longer match.
        Put32(o, n + 18);
        Put16(o, kStamp);
        Put16(o, pStamp->h);
        Put16(o, pStamp->w);
        Put16(o, 1);
        Put32(o, n + 6);
        Put16(o, kCopy);
        o.insert(o.end(), pStamp->px.begin(), pStamp->px.end());
    }
    ColorChunk(o, cmap);
    if (bByteRun) {
        const size_t at = o.size();
        Put32(o, 0);
        Put16(o, kByteRun);
        for (uint32_t y = 0; y < h; ++y) EncodeByteRunRow(img + static_cast<size_t>(y) * w, w, o);
        SetSize(o, at);
    } else {
        CopyChunk(o, img, w, h);
    }
    SetSize(o, 0);
    return o;
}

// The palette goes into each delta frame, changed or not.
std::vector<uint8_t> DeltaFrame(const uint8_t *img, const uint8_t *old, const uint8_t *cmap, uint32_t w, uint32_t h) {
    std::vector<uint8_t> o;
    FrameHeader(o, 2);
    ColorChunk(o, cmap);
    const size_t at = o.size();
    // rows too wide for the packet count word are copied
    if (w >= 0x8000 || !EncodeWordDelta(img, old, w, h, true, o)) {
        // Drops the partly written delta but keeps the frame header and the colour chunk, so the
        // sub-chunk count of 2 remains right.
        o.resize(at);
        CopyChunk(o, img, w, h);
    }
    SetSize(o, 0);
    return o;
}

// Codes the way back from the last image to the first, so that playback can start over. No size
// limit is set, so the delta is always completed and its result needs no check.
std::vector<uint8_t> RingFrame(const uint8_t *first, const uint8_t *last, uint32_t w, uint32_t h,
                               const uint8_t *cmap) {
    std::vector<uint8_t> o;
    FrameHeader(o, cmap ? 2 : 1);
    if (cmap) ColorChunk(o, cmap);
    EncodeWordDelta(first, last, w, h, false, o);
    SetSize(o, 0);
    return o;
}

} // namespace yx::flc
