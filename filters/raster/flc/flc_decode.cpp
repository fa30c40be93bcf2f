// FLC and FLI frames: walking the frame chunks and decoding their sub-chunks
// into the kept image.
#include "flc_internal.h"

#include <algorithm>
#include <cstring>

namespace yx::flc {

using namespace yx::flt;

// An FLC file must state a depth of 8. For FLI the depth is not looked at, but the picture may not
// exceed 320 by 200.
bool Header::Valid() const {
    if (Magic() != kMagicFlc && Magic() != kMagicFli) return false;
    if (Frames() > 4000) return false;
    if (Width() == 0 || Height() == 0) return false;
    if (Magic() == kMagicFlc) return Depth() == 8;
    return Width() <= 320 && Height() <= 200;
}

int ReadHeader(Reader &r, Header &h) {
    if (r.Seek(0) != YX_OK) return YX_ERR_READ;
    return r.Read(h.raw, 128);
}

// Answers a complete state or null: when the pixel block cannot be had, the state is released
// again. The caller gives it back with FreeFrameState.
FrameState *NewFrameState(uint32_t w, uint32_t h) {
    auto *st = static_cast<FrameState *>(Y_OsAllocInit(sizeof(FrameState), 1));
    if (!st) return nullptr;
    st->pPixels = static_cast<uint8_t *>(Y_OsAllocInit(w * h, 1));
    if (!st->pPixels) {
        Y_OsFree(st);
        return nullptr;
    }
    st->nWidth = w;
    st->nHeight = h;
    return st;
}

void FreeFrameState(FrameState *st) {
    if (!st) return;
    // The pixel pointer lives inside the state, so the pixels must go first.
    Y_OsFree(st->pPixels);
    Y_OsFree(st);
}

namespace {

// Bounds-checked view of one sub-chunk's data: reading past it yields -1.
struct Data {
    // Passed by value, so each decoder moves its own cursor. Real values are never negative, which
    // lets -1 mark the end of the data.
    const uint8_t *p;
    size_t n, at = 0;
    int Byte() { return at < n ? p[at++] : -1; }
    int Word() {
        // A single byte left over is not consumed.
        if (at + 2 > n) return -1;
        const int v = Le16(p + at);
        at += 2;
        return v;
    }
    bool Has(size_t k) const { return at + k <= n; }
};

// Data that ends early keeps the entries stored so far. With no packet count at all, Word() gives
// -1 and the loop does not run.
void Colors(Data d, FrameState &st, bool six) {
    const int packets = d.Word();
    int index = 0;
    for (int i = 0; i < packets; ++i) {
        const int skip = d.Byte(), count0 = d.Byte();
        if (skip < 0 || count0 < 0) return;
        // The skip is relative to where the previous packet ended: after one that filled entries 0
        // to 9, a skip of 5 continues at entry 15.
        index += skip;
        const int count = count0 == 0 ? 256 : count0;
        for (int k = 0; k < count; ++k, ++index) {
            if (!d.Has(3)) return;
            for (int c = 0; c < 3; ++c) {
                // Six-bit components are scaled by four, so 63 becomes 252.
                const int v = d.p[d.at++];
                // packets that run past entry 255 store nothing more
                if (index < 256) st.ColorMap[3 * index + c] = static_cast<uint8_t>(six ? (v * 4) & 0xFF : v);
            }
        }
    }
}

// Each line may start with control words, told apart by their top two bits, before its packet
// count. Data that ends early is not an error: what has been painted stays and YX_OK is returned.
int WordDelta(Data d, FrameState &st) {
    const uint32_t w = st.nWidth, h = st.nHeight;
    int lines = d.Word();
    if (lines < 0) return YX_OK;
    // Kept in 64 bits and checked at each use, as skips may move it outside the image.
    int64_t y = 0;
    while (lines > 0) {
        int word = d.Word();
        if (word < 0) return YX_OK;
        const int top = word >> 14;
        if (top == 3) {
            // The word is a negative line count: 0xFFFE is -2 and moves y down by two. Skips are
            // not counted in lines.
            y -= static_cast<int16_t>(word);
            continue;
        }
        if (top == 1) return YX_ERR_FORMAT;
        if (top == 2) {
            // The low byte sets the last pixel of the line, which packets of two pixels cannot
            // reach alone when the width is odd. The next word is then taken as the packet count.
            if (y >= 0 && y < h) st.pPixels[static_cast<size_t>(y) * w + w - 1] = static_cast<uint8_t>(word);
            word = d.Word();
            if (word < 0) return YX_OK;
        } else if (word == 0) {
            --lines; // a line that changes nothing; the current line stays
            continue;
        }
        // Lines outside the image get a null row: their packets are still read, so that the next
        // line starts at the right byte, but nothing is stored.
        uint8_t *row = (y >= 0 && y < h) ? st.pPixels + static_cast<size_t>(y) * w : nullptr;
        int64_t x = 0;
        for (int packet = 0; packet < word; ++packet) {
            const int skip = d.Byte(), c = d.Byte();
            if (skip < 0 || c < 0) return YX_OK;
            x += skip;
            // Counts are in words of two pixels. 2 means four bytes follow; 0xFD is -3 and repeats
            // the next two bytes three times, six pixels in all. 0 only applies the skip.
            const int count = static_cast<int8_t>(c);
            if (count > 0) {
                for (int k = 0; k < 2 * count; ++k, ++x) {
                    const int v = d.Byte();
                    if (v < 0) return YX_OK;
                    if (row && x < w) row[x] = static_cast<uint8_t>(v);
                }
            } else if (count < 0) {
                const int a = d.Byte(), b = d.Byte();
                if (a < 0 || b < 0) return YX_OK;
                for (int k = 0; k < -count; ++k, x += 2) {
                    if (row && x < w) row[x] = static_cast<uint8_t>(a);
                    if (row && x + 1 < w) row[x + 1] = static_cast<uint8_t>(b);
                }
            }
        }
        --lines;
        ++y;
    }
    return YX_OK;
}

// Unlike WordDelta, the changed lines form one block: the first line, then the number of lines,
// each with its own packet count.
void ByteDelta(Data d, FrameState &st) {
    const uint32_t w = st.nWidth, h = st.nHeight;
    const int first = d.Word(), lines = d.Word();
    if (first < 0 || lines < 0) return;
    for (int64_t y = first; y < static_cast<int64_t>(first) + lines; ++y) {
        uint8_t *row = y < h ? st.pPixels + static_cast<size_t>(y) * w : nullptr;
        const int packets = d.Byte();
        if (packets < 0) return;
        int64_t x = 0;
        for (int p = 0; p < packets; ++p) {
            const int skip = d.Byte(), c = d.Byte();
            if (skip < 0 || c < 0) return;
            x += skip;
            // Positive counts copy that many bytes, others repeat one byte. A count of 0 still
            // consumes its value byte but paints nothing.
            const int count = static_cast<int8_t>(c);
            if (count > 0) {
                for (int k = 0; k < count; ++k, ++x) {
                    const int v = d.Byte();
                    if (v < 0) return;
                    if (row && x < w) row[x] = static_cast<uint8_t>(v);
                }
            } else {
                const int v = d.Byte();
                if (v < 0) return;
                for (int k = 0; k < -count; ++k, ++x)
                    if (row && x < w) row[x] = static_cast<uint8_t>(v);
            }
        }
    }
}

void ByteRunRows(Data d, uint8_t *pixels, uint32_t w, uint32_t h) {
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t *row = pixels + static_cast<size_t>(y) * w;
        if (d.Byte() < 0) return; // the packet count is not used
        // The row ends at its width, not at a packet count, so rows whose count does not fit one
        // byte decode too.
        for (uint32_t x = 0; x < w;) {
            const int c = d.Byte();
            if (c < 0) return;
            const int count = static_cast<int8_t>(c);
            // The sign means the opposite of the delta chunks: here negative counts are literals
            // and positive ones are runs. 0xFE is followed by two pixels, 0x03 by one that is
            // repeated three times.
            if (count < 0) {
                for (int k = 0; k < -count; ++k) {
                    const int v = d.Byte();
                    if (v < 0) return;
                    if (x < w) row[x++] = static_cast<uint8_t>(v); // packets past the row are cut
                }
            } else {
                const int v = d.Byte();
                if (v < 0) return;
                for (int k = 0; k < count && x < w; ++k) row[x++] = static_cast<uint8_t>(v);
            }
        }
    }
}

int SubChunk(uint16_t type, Data d, FrameState &st) {
    switch (type) {
    case kColor256: Colors(d, st, false); return YX_OK;
    case kColor64: Colors(d, st, true); return YX_OK;
    case kWordDelta: return WordDelta(d, st);
    case kByteDelta: ByteDelta(d, st); return YX_OK;
    case kBlack: std::memset(st.pPixels, 0, static_cast<size_t>(st.nWidth) * st.nHeight); return YX_OK;
    case kByteRun: ByteRunRows(d, st.pPixels, st.nWidth, st.nHeight); return YX_OK;
    case kCopy: {
        // A short copy replaces the top of the image and leaves the rest; surplus data is ignored.
        const size_t n = std::min(d.n, static_cast<size_t>(st.nWidth) * st.nHeight);
        std::memcpy(st.pPixels, d.p, n);
        return YX_OK;
    }
    case kStamp: return YX_OK;
    // An unknown type ends DecodeFrames with this status.
    default: return YX_ERR_FORMAT;
    }
}

} // namespace

void DecodeByteRun(const uint8_t *data, size_t n, uint8_t *pixels, uint32_t w, uint32_t h) {
    ByteRunRows(Data{data, n}, pixels, w, h);
}

// Lists chunks by size alone, whatever their type. After an error, out still holds the chunks
// found before it.
int ListFrames(Reader &r, const Header &h, int nMax, std::vector<FrameSpan> &out) {
    out.clear();
    const int64_t size = r.FileSize();
    int64_t pos = h.FirstOffset();
    while (static_cast<int>(out.size()) < nMax && pos + 16 <= size) {
        uint8_t fh[16];
        if (r.Seek(pos) != YX_OK || r.Read(fh, 16) != YX_OK) return YX_ERR_READ;
        const uint32_t len = Le32(fh);
        // A length below 16 is less than the chunk's own header.
        if (len < 16 || pos + len > size) return YX_ERR_READ;
        out.push_back({pos, len});
        pos += len;
    }
    return YX_OK;
}

// The first chunks are walked but not decoded, so st must already hold the image that stands
// before chunk first; deltas build on it. On an error the image may be partly changed, while
// nFrames keeps its value.
int DecodeFrames(Reader &r, const Header &h, FrameState &st, int first, int count) {
    const int64_t size = r.FileSize();
    int64_t pos = h.FirstOffset();
    std::vector<uint8_t> buf;
    for (int k = 0; k < first + count; ++k) {
        uint8_t fh[16];
        if (r.Seek(pos) != YX_OK || r.Read(fh, 16) != YX_OK) return YX_ERR_READ;
        const uint32_t len = Le32(fh);
        const uint16_t type = Le16(fh + 4);
        if (len > size - pos) return YX_ERR_READ;
        // The chunk after a prefix is found from the end of the 128-byte file header, not from
        // pos.
        const int64_t next = type == kPrefixType ? 128 + int64_t{len} : pos + len;
        if (k >= first && type == kFrameType) {
            const int subs = Le16(fh + 6);
            int64_t at = pos + 16;
            for (int i = 0; i < subs; ++i) {
                uint8_t sh[6];
                // Each sub-chunk is located by the stated size of the one before, so a decoder
                // that stops early does not shift the rest.
                if (r.Seek(at) != YX_OK || r.Read(sh, 6) != YX_OK) return YX_ERR_READ;
                const uint32_t slen = Le32(sh);
                if (slen < 6 || slen > size - at) return YX_ERR_READ;
                buf.resize(slen - 6);
                if (!buf.empty() && r.Read(buf.data(), buf.size()) != YX_OK) return YX_ERR_READ;
                const int status = SubChunk(Le16(sh + 4), Data{buf.data(), buf.size()}, st);
                if (status != YX_OK) return status;
                at += slen;
            }
        }
        if (len < 16 && type != kPrefixType) return YX_ERR_READ; // would not advance
        pos = next;
    }
    st.nFrames = static_cast<uint16_t>(first + count);
    return YX_OK;
}

} // namespace yx::flc
