// RIFF AVI: the headers of one stream and its sample index, from idx1, from
// the OpenDML super index and its standard indexes (which also cover the
// RIFF AVIX extensions), or, with neither, from the movi lists themselves.
#include "avi_reader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace yx::avi {

namespace {

// Compared with ids that Le32 takes from the file, so the first character has to sit in the lowest
// byte. KindOf relies on the same layout when it reads the stream digits from the two low bytes.
constexpr uint32_t kRiff = FourCC('R', 'I', 'F', 'F');
constexpr uint32_t kList = FourCC('L', 'I', 'S', 'T');
constexpr uint32_t kAvi = FourCC('A', 'V', 'I', ' ');
constexpr uint32_t kAvix = FourCC('A', 'V', 'I', 'X');
constexpr uint32_t kHdrl = FourCC('h', 'd', 'r', 'l');
constexpr uint32_t kStrl = FourCC('s', 't', 'r', 'l');
constexpr uint32_t kStrh = FourCC('s', 't', 'r', 'h');
constexpr uint32_t kStrf = FourCC('s', 't', 'r', 'f');
constexpr uint32_t kIndx = FourCC('i', 'n', 'd', 'x');
constexpr uint32_t kMovi = FourCC('m', 'o', 'v', 'i');
constexpr uint32_t kRec = FourCC('r', 'e', 'c', ' ');
constexpr uint32_t kIdx1 = FourCC('i', 'd', 'x', '1');
constexpr uint32_t kKeyFrame = 0x10; // AVIIF_KEYFRAME
// Form reads the header list into memory in one piece; this caps the allocation a length field can
// ask for at 16 MiB.
constexpr uint32_t kMaxHeaderList = 1u << 24;
// Bounds the recursion of HeaderList and Scan, which call themselves for nested lists. The
// outermost call has depth 0, so eight levels below it pass and a ninth is a format error.
constexpr int kMaxDepth = 8;

// The readers build values byte by byte, so neither host byte order nor alignment matters. They
// check no bounds: the caller must have made sure that the bytes exist.
uint16_t Le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// Widened before the shift: a last byte of 0x80 or more, shifted by 24 as a plain int, would reach
// the sign bit.
uint32_t Le32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t Le64(const uint8_t *p) { return Le32(p) | uint64_t(Le32(p + 4)) << 32; }

// Where a chunk of the movi list belongs: its stream number and kind.
enum class Kind { Other, Frame, Palette };
// Example: "02dc" has the digits 0 and 2 and the letters d and c, so it is a Frame for stream 2
// and Other for any other stream number. List ids such as "LIST" fail the digit test and come out
// as Other too.
Kind KindOf(uint32_t id, int stream) {
    const int d0 = static_cast<int>(id & 0xFF) - '0', d1 = static_cast<int>((id >> 8) & 0xFF) - '0';
    if (d0 < 0 || d0 > 9 || d1 < 0 || d1 > 9 || d0 * 10 + d1 != stream) return Kind::Other;
    const char a = static_cast<char>((id >> 16) & 0xFF), b = static_cast<char>(id >> 24);
    if (a == 'p' && b == 'c') return Kind::Palette;
    if (a == 'd' && (b == 'b' || b == 'c')) return Kind::Frame;
    return Kind::Other;
}

struct MoviList {
    uint64_t fourcc = 0; // offset of "movi": idx1 offsets count from here
    // Already clamped by Form to the end of the RIFF form and the file, so Scan can use it as a
    // hard limit.
    uint64_t end = 0;
};

// Works in two phases. Top walks the RIFF forms, where Form and HeaderList fill in the chosen
// stream's headers and note where the movi lists and idx1 lie. Then OpenStream calls FromIndx,
// FromIdx1 or Scan to turn those notes into samples, which needs streamNumber to be set. The
// parser borrows both the descriptor and the Stream: it closes nothing, and the Stream must
// outlive it.
struct Parser {
    Parser(int f, uint64_t n, uint32_t type, int32_t w, Stream &s) : fd(f), size(n), wantType(type), which(w), out(s) {}
    int fd;
    uint64_t size;
    uint32_t wantType;
    int32_t which;
    Stream &out;
    // Differs from which, which counts streams of the wanted type only. With video, audio, video
    // and a request for video 1, this becomes 2, and the chunk ids start with "02". It stays -1
    // until StreamList finds the stream.
    int streamNumber = -1; // the chosen stream's place among all streams
    int streamsSeen = 0, matching = 0;
    std::vector<uint8_t> indx; // the chosen stream's OpenDML index chunk
    std::vector<MoviList> movis;
    uint64_t idx1 = 0, idx1Size = 0;
    bool haveIdx1 = false;
    // index and palette chunks read by reference: a file that names the
    // same chunk over and over gets no more reading than its own size
    uint64_t budget = 0;

    // Compares before subtracting, so the unsigned budget cannot wrap; a refused request leaves it
    // unchanged. The budget starts at 0 and has to be set before any index or palette is read.
    bool Spend(uint64_t n) {
        if (n > budget) return false;
        budget -= n;
        return true;
    }

    // A file of 800 bytes allows 101 samples. The limit keeps an index that repeats its entries
    // from growing the sample list beyond what the file could hold.
    uint64_t MaxSamples() const { return size / 8 + 1; } // every sample has its 8-byte chunk header

    // The stream lists inside hdrl (held in memory, bounds checked).
    HRESULT HeaderList(const uint8_t *p, size_t n, int depth) {
        if (depth > kMaxDepth) return AVIERR_BADFORMAT;
        size_t at = 0;
        while (at + 8 <= n) {
            const uint32_t id = Le32(p + at), len = Le32(p + at + 4);
            // The loop condition guarantees at + 8 <= n, so this subtraction cannot wrap.
            if (len > n - at - 8) return AVIERR_BADFORMAT;
            const uint8_t *body = p + at + 8;
            if (id == kList) {
                if (len < 4) return AVIERR_BADFORMAT;
                if (Le32(body) == kStrl) {
                    HRESULT hr = StreamList(body + 4, len - 4);
                    if (hr != AVIERR_OK) return hr;
                } else {
                    // Lists other than strl are searched for stream lists inside them; their own
                    // type does not matter.
                    HRESULT hr = HeaderList(body + 4, len - 4, depth + 1);
                    if (hr != AVIERR_OK) return hr;
                }
            }
            // Chunks start on even offsets: a length of 5 moves on by 14. If the last pad byte is
            // absent, at ends up one past n and the loop simply stops.
            at += 8 + size_t{len} + (len & 1);
        }
        return AVIERR_OK;
    }

    HRESULT StreamList(const uint8_t *p, size_t n) {
        // Counted before anything else, since every stream list takes up a number in the chunk
        // ids, whatever its type. Once the stream is chosen, the contents of later lists are not
        // parsed.
        const int number = streamsSeen++;
        if (streamNumber >= 0) return AVIERR_OK;
        const uint8_t *strh = nullptr, *strf = nullptr, *ix = nullptr;
        uint32_t strhLen = 0, strfLen = 0, ixLen = 0;
        size_t at = 0;
        while (at + 8 <= n) {
            const uint32_t id = Le32(p + at), len = Le32(p + at + 4);
            if (len > n - at - 8) return AVIERR_BADFORMAT;
            // The first chunk of each kind wins and duplicates are skipped. The pointers refer to
            // the buffer owned by Form, which is why format and index are copied out below.
            if (id == kStrh && !strh) strh = p + at + 8, strhLen = len;
            else if (id == kStrf && !strf) strf = p + at + 8, strfLen = len;
            else if (id == kIndx && !ix) ix = p + at + 8, ixLen = len;
            at += 8 + size_t{len} + (len & 1);
        }
        // The last field read below starts at byte 32 and takes 4, hence 36.
        if (!strh || strhLen < 36) return AVIERR_BADFORMAT;
        // The short circuit matters: matching goes up only for streams of the wanted type. With
        // which = 1, the first match compares 0 and is passed over, the second compares 1 and is
        // taken.
        if (Le32(strh) != wantType || matching++ != which) return AVIERR_OK;
        streamNumber = number;
        if (number > 99) return AVIERR_BADFORMAT; // chunk ids hold two digits
        out.type = Le32(strh);
        out.handler = Le32(strh + 4);
        out.scale = Le32(strh + 20);
        out.rate = Le32(strh + 24);
        out.start = Le32(strh + 28);
        out.headerLength = Le32(strh + 32);
        // Times divide by the rate; a stream without one has no timing.
        if (out.rate == 0 || out.start > INT32_MAX) return AVIERR_BADFORMAT;
        if (!strf) return AVIERR_BADFORMAT;
        out.format.assign(strf, strf + strfLen);
        // indx stays empty when the stream has no such chunk, and OpenStream takes that as the
        // sign to try idx1.
        if (ix) indx.assign(ix, ix + ixLen);
        return AVIERR_OK;
    }

    // The chunks of one RIFF form, each clamped to what the file holds.
    HRESULT Form(uint64_t at, uint64_t end, bool first) {
        while (at + 8 <= end) {
            uint8_t h[12];
            if (!ReadAt(fd, at, h, 8)) return AVIERR_FILEREAD;
            const uint32_t id = Le32(h), len = Le32(h + 4);
            // If a list claims 1000 bytes and 200 are left, bodyEnd stops at those 200, so a movi
            // list cut short can still be used.
            const uint64_t body = at + 8, bodyEnd = std::min<uint64_t>(body + len, end);
            // Having 4 bytes for the list type also means len >= 4, which keeps len - 4 below from
            // wrapping.
            if (id == kList && bodyEnd - body >= 4) {
                if (!ReadAt(fd, body, h + 8, 4)) return AVIERR_FILEREAD;
                const uint32_t type = Le32(h + 8);
                if (type == kHdrl && first) {
                    // headers are read whole; a cut one is a broken file
                    if (body + len > end || len > kMaxHeaderList) return AVIERR_BADFORMAT;
                    std::vector<uint8_t> list(len - 4);
                    if (!list.empty() && !ReadAt(fd, body + 4, list.data(), list.size())) return AVIERR_FILEREAD;
                    HRESULT hr = HeaderList(list.data(), list.size(), 0);
                    if (hr != AVIERR_OK) return hr;
                } else if (type == kMovi) {
                    // Only noted here. The chunks inside are visited later, and only if no index
                    // yields samples.
                    movis.push_back({body, bodyEnd});
                }
            } else if (id == kIdx1 && first && !haveIdx1) {
                haveIdx1 = true;
                idx1 = body;
                idx1Size = bodyEnd - body;
            }
            // Steps by the stated length, not the clamped one; for a chunk that was cut short this
            // lands at or past end and finishes the walk.
            at = body + uint64_t{len} + (len & 1);
        }
        return AVIERR_OK;
    }

    HRESULT Top() {
        uint64_t at = 0;
        for (int form = 0; at + 12 <= size; ++form) {
            uint8_t h[12];
            if (!ReadAt(fd, at, h, 12)) return AVIERR_FILEREAD;
            const uint32_t len = Le32(h + 4), type = Le32(h + 8);
            // The first form must be "AVI " and those after it "AVIX". A mismatch is an error only
            // at the start of the file.
            if (Le32(h) != kRiff || type != (form == 0 ? kAvi : kAvix)) {
                if (form == 0) return AVIERR_BADFORMAT;
                break; // trailing bytes that are not an extension
            }
            const uint64_t end = std::min<uint64_t>(at + 8 + len, size);
            HRESULT hr = Form(at + 12, end, form == 0);
            if (hr != AVIERR_OK) return hr;
            // Headers are taken from the first form alone, so a stream not found by now cannot
            // turn up in an extension.
            if (form == 0 && streamNumber < 0) return matching > which ? AVIERR_BADFORMAT : AVIERR_NODATA;
            at = at + 8 + uint64_t{len} + (len & 1);
        }
        return AVIERR_OK;
    }

    // All index paths and the scan add samples through here, so the limit holds for each of them.
    // The order of the calls becomes the sample numbering.
    HRESULT AddSample(uint64_t offset, uint32_t len, bool key) {
        if (out.samples.size() >= MaxSamples()) return AVIERR_BADFORMAT;
        out.samples.push_back({offset, len, key});
        return AVIERR_OK;
    }

    void AddPalette(const uint8_t *p, size_t n) {
        // AVIPALCHANGE: first entry, count (0 = 256), flags, entries (r, g, b, flags)
        if (n < 4) return;
        const uint32_t first = p[0], count = p[1] ? p[1] : 256;
        // A change of 16 entries from 16 needs 4 + 64 bytes and ends at 32. First entry 1 with
        // count 0 would reach 257, so it is dropped.
        if (first + count > 256 || 4 + size_t{count} * 4 > n) return;
        PaletteChange c;
        // The number of samples so far is the index of the next one: a palette chunk after 10
        // frames takes effect at sample 10. Palettes and frames must therefore be added in their
        // stream order.
        c.sample = static_cast<uint32_t>(out.samples.size());
        c.first = first;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t *e = p + 4 + 4 * i;
            // The file stores red first, while RGBQUAD begins with blue.
            c.entries.push_back(RGBQUAD{e[2], e[1], e[0], 0});
        }
        out.palettes.push_back(std::move(c));
    }

    HRESULT ReadPalette(uint64_t offset, uint32_t len) {
        // offset is tested against size first so that the subtraction cannot wrap. 1028 bytes is
        // the largest palette change, 256 entries after the 4-byte head.
        if (len > 4 + 256 * 4 || offset > size || len > size - offset) return AVIERR_OK; // not a palette: ignored
        if (!Spend(len)) return AVIERR_BADFORMAT;
        std::vector<uint8_t> b(len);
        if (len && !ReadAt(fd, offset, b.data(), len)) return AVIERR_FILEREAD;
        AddPalette(b.data(), b.size());
        return AVIERR_OK;
    }

    // An entry is 16 bytes: chunk id, flags, offset and length. An incomplete entry at the end is
    // left out by the division.
    HRESULT FromIdx1() {
        const uint64_t count = idx1Size / 16;
        if (count > MaxSamples() * 2) return AVIERR_BADFORMAT;
        std::vector<uint8_t> b(static_cast<size_t>(count * 16));
        if (!b.empty() && !ReadAt(fd, idx1, b.data(), b.size())) return AVIERR_FILEREAD;
        // Offsets count from "movi" or from the file's start: the first
        // entry of the stream tells which.
        uint64_t base = movis.empty() ? 0 : movis.front().fourcc;
        for (uint64_t i = 0; i < count; ++i) {
            const uint8_t *e = b.data() + i * 16;
            if (KindOf(Le32(e), streamNumber) == Kind::Other) continue;
            uint8_t h[4];
            const uint64_t off = Le32(e + 8);
            // An offset is right if the chunk id found there equals the entry's id. With "movi" at
            // 2048, an offset of 4 is tried at 2052 first, then at 4 from the file's start. Only
            // the stream's first entry is probed: it settles the base for all or fails the open,
            // without a fallback to Scan.
            if (ReadAt(fd, base + off, h, 4) && Le32(h) == Le32(e)) break;
            if (ReadAt(fd, off, h, 4) && Le32(h) == Le32(e)) {
                base = 0;
                break;
            }
            return AVIERR_BADFORMAT;
        }
        for (uint64_t i = 0; i < count; ++i) {
            const uint8_t *e = b.data() + i * 16;
            const Kind k = KindOf(Le32(e), streamNumber);
            // These offsets point at the chunk header, so 8 is added to store where the data
            // begins.
            const uint64_t data = base + Le32(e + 8) + 8;
            const uint32_t len = Le32(e + 12);
            HRESULT hr = AVIERR_OK;
            if (k == Kind::Frame) hr = AddSample(data, len, (Le32(e + 4) & kKeyFrame) != 0);
            else if (k == Kind::Palette) hr = ReadPalette(data, len);
            if (hr != AVIERR_OK) return hr;
        }
        return AVIERR_OK;
    }

    // A standard index (ix##): base offset plus one offset and size a chunk.
    HRESULT StandardIndex(const uint8_t *p, size_t n) {
        if (n < 24 || Le16(p) != 2 || p[2] != 0 || p[3] != 1) return AVIERR_BADFORMAT;
        const uint32_t entries = Le32(p + 4);
        // Dividing the space, not multiplying the count, avoids overflow; n >= 24 was checked just
        // before.
        if (entries > (n - 24) / 8) return AVIERR_BADFORMAT;
        const uint64_t base = Le64(p + 12);
        for (uint32_t i = 0; i < entries; ++i) {
            const uint8_t *e = p + 24 + 8 * size_t{i};
            const uint32_t len = Le32(e + 4);
            // The top bit of the size marks a sample that is not a key frame: 0x80001000 means
            // 4096 bytes, no key. These offsets already point at the data, so no 8 is added as in
            // FromIdx1.
            HRESULT hr = AddSample(base + Le32(e), len & 0x7FFFFFFFu, (len & 0x80000000u) == 0);
            if (hr != AVIERR_OK) return hr;
        }
        return AVIERR_OK;
    }

    HRESULT FromIndx() {
        const uint8_t *p = indx.data();
        const size_t n = indx.size();
        if (n < 24) return AVIERR_BADFORMAT;
        // Byte 3 tells the two layouts apart: 1 is an index of chunks, 0 a super index whose
        // entries point to further indexes.
        if (p[3] == 1) return StandardIndex(p, n); // the chunk index itself
        if (Le16(p) != 4 || p[2] != 0 || p[3] != 0) return AVIERR_BADFORMAT;
        const uint32_t entries = Le32(p + 4);
        // Each index pointed to takes at least 32 bytes, the chunk header and a 24-byte head, so
        // the file size limits the count as well.
        if (entries > (n - 24) / 16 || entries > size / 32) return AVIERR_BADFORMAT;
        for (uint32_t i = 0; i < entries; ++i) {
            const uint8_t *e = p + 24 + 16 * size_t{i};
            const uint64_t at = Le64(e);
            uint8_t h[8];
            if (at > size || size - at < 8 + 24 || !ReadAt(fd, at, h, 8)) return AVIERR_BADFORMAT;
            const uint32_t len = Le32(h + 4);
            if (len < 24 || len > size - at - 8) return AVIERR_BADFORMAT;
            // the header and the entries in use, never more than the chunk
            uint8_t head[24];
            if (!ReadAt(fd, at + 8, head, 24)) return AVIERR_FILEREAD;
            // 100 entries use 824 bytes, even if the chunk reserves room for more. The 64-bit
            // product cannot wrap, and the size is charged to the budget before memory is taken.
            const uint64_t used = 24 + uint64_t{Le32(head + 4)} * 8;
            if (used > len) return AVIERR_BADFORMAT;
            if (!Spend(used)) return AVIERR_BADFORMAT;
            std::vector<uint8_t> ix(static_cast<size_t>(used));
            if (!ReadAt(fd, at + 8, ix.data(), ix.size())) return AVIERR_FILEREAD;
            HRESULT hr = StandardIndex(ix.data(), ix.size());
            if (hr != AVIERR_OK) return hr;
        }
        return AVIERR_OK;
    }

    // No index: the chunks of the movi lists in file order.
    HRESULT Scan(uint64_t at, uint64_t end, int depth, bool keyEach) {
        if (depth > kMaxDepth) return AVIERR_BADFORMAT;
        while (at + 8 <= end) {
            uint8_t h[12];
            if (!ReadAt(fd, at, h, 8)) return AVIERR_FILEREAD;
            const uint32_t id = Le32(h), len = Le32(h + 4);
            const uint64_t body = at + 8;
            if (id == kList && len >= 4 && ReadAt(fd, body, h + 8, 4) && Le32(h + 8) == kRec) {
                // The inner end is clamped to the outer one, so a rec list cannot lead the scan
                // out of its movi list.
                HRESULT hr = Scan(body + 4, std::min<uint64_t>(body + len, end), depth + 1, keyEach);
                if (hr != AVIERR_OK) return hr;
            } else {
                const Kind k = KindOf(id, streamNumber);
                HRESULT hr = AVIERR_OK;
                // Without an index there are no key flags. For video only the very first sample
                // counts as a key frame; with keyEach set, all do.
                if (k == Kind::Frame) hr = AddSample(body, len, keyEach || out.samples.empty());
                else if (k == Kind::Palette) hr = ReadPalette(body, len);
                if (hr != AVIERR_OK) return hr;
            }
            at = body + uint64_t{len} + (len & 1);
        }
        return AVIERR_OK;
    }
};

} // namespace

// Reads all of size or returns false; on failure the buffer may be partly filled. pread leaves the
// file position alone, interrupted and short reads are continued, and reaching the end of the file
// early is a failure. A size of 0 succeeds without a read.
bool ReadAt(int fd, uint64_t offset, void *buffer, size_t size) {
    auto *p = static_cast<uint8_t *>(buffer);
    while (size) {
        if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
        const ssize_t n = pread(fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

// Fills v as it goes, so its contents count only when the result is true. A negative height is
// kept in v.height, and only the frame size uses its absolute value.
bool ParseVideoFormat(const std::vector<uint8_t> &f, VideoFormat &v) {
    if (f.size() < 40) return false;
    const uint32_t hsize = Le32(f.data());
    if (hsize < 40 || hsize > f.size()) return false;
    v.width = static_cast<int32_t>(Le32(f.data() + 4));
    v.height = static_cast<int32_t>(Le32(f.data() + 8));
    v.bits = Le16(f.data() + 14);
    v.compression = Le32(f.data() + 16);
    if (v.width <= 0 || v.height == 0 || v.height == INT32_MIN) return false;
    const uint32_t c = v.compression;
    uint32_t outBits = v.bits;
    if (c == BI_RGB) {
        if (v.bits != 1 && v.bits != 4 && v.bits != 8 && v.bits != 16 && v.bits != 24 && v.bits != 32) return false;
    } else if (c == BI_RLE8) {
        if (v.bits != 8) return false;
    } else if (c == BI_RLE4) {
        if (v.bits != 4) return false;
    } else {
        if (v.bits == 0 || v.bits > 32) return false;
        outBits = 24; // what a decoder of other compressions hands back
    }
    if (outBits <= 8) {
        const uint32_t used = Le32(f.data() + 32);
        // A count of 0 stands for the full table: 16 colors at 4 bits, 256 at 8. The table must
        // really follow the header, so 256 colors after a 40-byte header need 1064 bytes of
        // format.
        v.colors = used ? used : 1u << outBits;
        if (v.colors > 256 || (f.size() - hsize) / 4 < v.colors) return false;
    } else {
        v.colors = 0;
    }
    const uint64_t h = static_cast<uint64_t>(v.height < 0 ? -int64_t{v.height} : v.height);
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, which gives 16 bytes. With
    // width and height below 2^31 and at most 32 bits a pixel, the frame size still fits 64 bits,
    // so the limit below compares the true value.
    v.stride = (uint64_t(uint32_t(v.width)) * outBits + 31) / 32 * 4;
    v.frameBytes = v.stride * h;
    return v.frameBytes <= kMaxFrameBytes;
}

// On success the caller owns fd and must close it. On failure fd is -1, the file is closed again,
// fileSize is untouched and out may be partly filled.
HRESULT OpenStream(const char *path, uint32_t type, int32_t which, int &fd, uint64_t &fileSize, Stream &out) {
    fd = -1;
    if (!path || which < 0) return AVIERR_BADPARAM;
    const int f = open(path, O_RDONLY | O_CLOEXEC);
    if (f < 0) return AVIERR_FILEOPEN;
    struct stat st {};
    if (fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(f);
        return AVIERR_FILEOPEN;
    }
    out = Stream{};
    Parser p(f, static_cast<uint64_t>(st.st_size), type, which, out);
    p.budget = p.size;
    HRESULT hr = AVIERR_OK;
    // The vectors grow with the file's contents; catching the failed allocation here lets the code
    // below still close the descriptor.
    try {
        hr = p.Top();
        if (hr == AVIERR_OK) {
            // The OpenDML index goes first because idx1 is taken from the first RIFF form only. An
            // index that fails ends the open; the scan runs only after one that succeeded with no
            // samples, or when there is none.
            if (!p.indx.empty()) hr = p.FromIndx();
            else if (p.haveIdx1) hr = p.FromIdx1();
            // an index that lists none of the stream's chunks is not one
            if (hr == AVIERR_OK && out.samples.empty()) {
                // The scan collects palette changes again, so those already taken from idx1 would
                // otherwise appear twice.
                out.palettes.clear();
                const bool keyEach = type != streamtypeVIDEO;
                for (const MoviList &m : p.movis) {
                    // Skips the 4 bytes of "movi" itself. Sample numbers run on from one list to
                    // the next.
                    hr = p.Scan(m.fourcc + 4, m.end, 0, keyEach);
                    if (hr != AVIERR_OK) break;
                }
            }
        }
    } catch (const std::bad_alloc &) {
        hr = AVIERR_MEMORY;
    }
    if (hr == AVIERR_OK && type == streamtypeVIDEO) {
        VideoFormat v;
        if (!ParseVideoFormat(out.format, v)) hr = AVIERR_BADFORMAT;
        // uncompressed frames are all key frames, whatever the index says
        else if (v.compression == BI_RGB)
            for (Sample &s : out.samples) s.key = true;
    }
    // Keeps start plus the sample count within a signed 32-bit position: with start 10, at most
    // 2147483637 samples. StreamList has already limited start, so the subtraction cannot wrap.
    if (hr == AVIERR_OK && out.samples.size() > static_cast<uint64_t>(INT32_MAX) - out.start) hr = AVIERR_BADFORMAT;
    if (hr != AVIERR_OK) {
        close(f);
        return hr;
    }
    fd = f;
    fileSize = p.size;
    return AVIERR_OK;
}

} // namespace yx::avi
