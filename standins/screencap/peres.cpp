/*
 * Finds the resources of a PE file held in memory and turns bitmap, icon and cursor images into
 * pixels. ReadPeResources follows the headers to the section table, then walks the type, name and
 * language levels and records a file offset and size per entry. A caller hands those bytes to one
 * of the decoders, or to PickGroupImage to learn which image of a group to decode. Bitmaps and
 * icons share DecodeDib. The reads of Bytes are unchecked, so a Has or Dir::In has to come before
 * them.
 */
#include "peres.h"

#include <algorithm>
#include <set>

namespace yx::scr {
namespace {

constexpr int kBad = -333;
// Limits a picture to 4096 x 4096, about 16.8 million pixels, before memory is taken for it.
constexpr int kMaxSide = 4096;

struct Bytes {
    const uint8_t *p;
    size_t n;
    // Compares len with what is left instead of adding off and len, which could wrap. With n =
    // 100, off = 90 and len = 20, the 10 bytes left are too few.
    bool Has(uint64_t off, uint64_t len) const { return off <= n && len <= n - off; }
    // Put together from single bytes, little-endian, so off needs no alignment.
    uint16_t U16(size_t off) const { return static_cast<uint16_t>(p[off] | p[off + 1] << 8); }
    uint32_t U32(size_t off) const {
        return static_cast<uint32_t>(p[off]) | static_cast<uint32_t>(p[off + 1]) << 8 |
               static_cast<uint32_t>(p[off + 2]) << 16 | static_cast<uint32_t>(p[off + 3]) << 24;
    }
};

struct Section {
    uint32_t va, vsize, raw, rawSize;
};

// File offset of an RVA whose len bytes lie inside one section's raw data.
bool RvaToOffset(const std::vector<Section> &secs, const Bytes &b, uint32_t rva, uint32_t len, uint32_t &off) {
    for (const Section &s : secs) {
        const uint64_t span = std::min(s.rawSize, std::max(s.vsize, s.rawSize));
        // The first test keeps the unsigned subtraction in the second from wrapping.
        if (rva < s.va || rva - s.va >= span) continue;
        const uint64_t d = rva - s.va;
        // The first section that holds the start decides; data running past its raw end is
        // refused, not continued in the next section.
        if (len > span - d) return false;
        // Added in 64 bits, since raw and d together can exceed 32.
        const uint64_t at = static_cast<uint64_t>(s.raw) + d;
        if (!b.Has(at, len)) return false;
        off = static_cast<uint32_t>(at);
        return true;
    }
    return false;
}

// Offsets are counted from the start of the resource directory, as the file stores them. b and
// secs are references and have to outlive the Dir.
struct Dir {
    const Bytes &b;
    const std::vector<Section> &secs;
    uint64_t base, size;     // the resource directory's file span
    std::set<uint32_t> seen; // directories read: a second visit is a loop
    bool In(uint64_t off, uint64_t len) const { return off <= size && len <= size - off && b.Has(base + off, len); }

    // The entries of a directory: (name field, data field).
    bool Entries(uint32_t off, std::vector<std::pair<uint32_t, uint32_t>> &out) {
        if (!seen.insert(off).second || !In(off, 16)) return false;
        // Named entries and numbered ones are counted apart but stored in one run: 2 and 3 make 5
        // entries, or 40 bytes after the 16-byte header.
        const uint32_t count = b.U16(base + off + 12) + static_cast<uint32_t>(b.U16(base + off + 14));
        if (!In(off + 16ull, count * 8ull)) return false;
        out.clear();
        for (uint32_t i = 0; i < count; ++i) {
            const size_t e = base + off + 16 + i * 8ull;
            out.emplace_back(b.U32(e), b.U32(e + 4));
        }
        return true;
    }
    // A name is a 16-bit length and that many 16-bit characters with no terminator, so a length of
    // 5 needs 10 more bytes.
    bool Name(uint32_t off, std::string &out) {
        if (!In(off, 2)) return false;
        const uint32_t len = b.U16(base + off);
        if (!In(off + 2ull, len * 2ull)) return false;
        out.clear();
        for (uint32_t i = 0; i < len; ++i) {
            const uint16_t c = b.U16(base + off + 2 + i * 2ull);
            out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
        }
        return true;
    }
};

} // namespace

int ReadPeResources(const uint8_t *p, size_t n, std::vector<PeType> &types) {
    // A failure further on can leave the types read so far in the vector, so its content counts
    // only with the answer 1.
    types.clear();
    const Bytes b{p, n};
    if (!p || !b.Has(0, 64) || p[0] != 'M' || p[1] != 'Z') return kBad;
    const uint32_t pe = b.U32(0x3C);
    // The 24 bytes are the signature and the file header, which cover the section count and the
    // optional header size read next.
    if (!b.Has(pe, 24) || b.U32(pe) != 0x4550) return kBad;
    const uint16_t nSections = b.U16(pe + 6), optSize = b.U16(pe + 20);
    const uint64_t opt = pe + 24ull;
    if (!b.Has(opt, optSize) || optSize < 2) return kBad;
    const uint16_t magic = b.U16(opt);
    uint64_t dirs, countAt;
    // PE32+ has wider fields, which move the data directories from 96 to 112; their count is the
    // four bytes just before them.
    if (magic == 0x10B) dirs = 96, countAt = 92;
    else if (magic == 0x20B) dirs = 112, countAt = 108;
    else return kBad;
    // The resource directory is the third of the 8-byte data directories, at dirs + 16, so 24
    // bytes are needed. The first test has to stand before the count is read.
    if (optSize < dirs || b.U32(opt + countAt) < 3 || optSize < dirs + 24) return kBad;
    const uint32_t resRva = b.U32(opt + dirs + 16), resSize = b.U32(opt + dirs + 20);
    const uint64_t secAt = opt + optSize;
    if (!b.Has(secAt, nSections * 40ull)) return kBad;
    std::vector<Section> secs;
    for (uint32_t i = 0; i < nSections; ++i) {
        const size_t s = secAt + i * 40ull;
        // The header stores the virtual size before the address and the raw size before the raw
        // offset; the reads are ordered to match Section.
        secs.push_back({b.U32(s + 12), b.U32(s + 8), b.U32(s + 20), b.U32(s + 16)});
    }
    if (resRva == 0 || resSize == 0) return 1; // no resources
    // the directory runs to the end of its section (its data may lie anywhere)
    uint32_t base = 0;
    if (!RvaToOffset(secs, b, resRva, 16, base)) return kBad;
    uint64_t size = 0;
    for (const Section &s : secs)
        if (resRva >= s.va && resRva - s.va < s.rawSize) size = s.rawSize - (resRva - s.va);
    size = std::min<uint64_t>(size, n - base);
    Dir d{b, secs, base, size, {}};
    std::vector<std::pair<uint32_t, uint32_t>> top, names, langs;
    if (!d.Entries(0, top)) return kBad;
    for (const auto &t : top) {
        // The top bit marks an offset to another directory and the low 31 bits are the offset:
        // 0x80000018 leads to the directory at 24. Types and names must both lead to one.
        if (!(t.second & 0x80000000u)) return kBad;
        PeType type;
        const bool typeNamed = (t.first & 0x80000000u) != 0;
        type.id = static_cast<uint16_t>(t.first);
        if (!d.Entries(t.second & 0x7FFFFFFFu, names)) return kBad;
        for (const auto &nm : names) {
            if (!(nm.second & 0x80000000u)) return kBad;
            PeEntry e;
            e.named = (nm.first & 0x80000000u) != 0;
            if (e.named) {
                if (!d.Name(nm.first & 0x7FFFFFFFu, e.name)) return kBad;
            } else {
                if (nm.first > 0xFFFF) return kBad;
                e.id = static_cast<uint16_t>(nm.first);
            }
            if (!d.Entries(nm.second & 0x7FFFFFFFu, langs) || langs.empty()) return kBad;
            // the first language; a data entry, never another directory
            if (langs[0].second & 0x80000000u) return kBad;
            const uint32_t leaf = langs[0].second;
            if (!d.In(leaf, 16)) return kBad;
            // The address in a data entry is an RVA, not an offset into the directory, so it goes
            // through the section table.
            const uint32_t rva = b.U32(base + leaf), len = b.U32(base + leaf + 4);
            if (!RvaToOffset(secs, b, rva, len, e.offset)) return kBad;
            e.size = len;
            type.entries.push_back(std::move(e));
        }
        // A named type is left out only here, after its entries were walked, so damage inside it
        // still fails the file.
        if (!typeNamed && t.first <= 0xFFFF) types.push_back(std::move(type));
    }
    return 1;
}

namespace {

// A DIB header, its colour table and rows: w x h pixels (h the colour part's
// height), top-down in out.px.
int DecodeDib(const Bytes &b, int64_t heightDiv, PePicture &out, size_t &endOfRows) {
    if (!b.Has(0, 40)) return kBad;
    const uint32_t hdr = b.U32(0);
    if (hdr < 40 || !b.Has(0, hdr)) return kBad;
    const int32_t w = static_cast<int32_t>(b.U32(4));
    // Held in 64 bits so that negating the lowest 32-bit height cannot overflow.
    int64_t h = static_cast<int32_t>(b.U32(8));
    const uint16_t bpp = b.U16(14);
    const uint32_t comp = b.U32(16), used = b.U32(32);
    const bool topDown = h < 0;
    if (topDown) h = -h;
    // An icon's header counts the colour rows and the mask rows together, so DecodeIconResource
    // passes 2 and a height of 64 becomes 32.
    h /= heightDiv;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return kBad;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return kBad;
    if (comp != 0 && !(comp == 3 && (bpp == 16 || bpp == 32))) return kBad;
    uint32_t masks[3] = {0x7C00, 0x3E0, 0x1F};
    if (bpp == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    size_t at = hdr;
    if (comp == 3) {
        // With a 40-byte header the masks follow it and push the pixels back by 12 bytes; from 52
        // bytes on they are part of the header.
        if (hdr == 40) {
            if (!b.Has(at, 12)) return kBad;
            for (int i = 0; i < 3; ++i) masks[i] = b.U32(at + i * 4);
            at += 12;
        } else if (hdr >= 52) {
            for (int i = 0; i < 3; ++i) masks[i] = b.U32(40 + i * 4);
        }
    }
    std::vector<uint32_t> pal;
    if (bpp <= 8) {
        // A count of 0 stands for the full table: 16 colours, or 64 bytes, at 4 bits a pixel.
        const uint32_t nPal = used ? used : 1u << bpp;
        if (nPal > 256 || !b.Has(at, nPal * 4ull)) return kBad;
        for (uint32_t i = 0; i < nPal; ++i) pal.push_back(b.U32(at + i * 4) & 0xFFFFFF);
        at += nPal * 4;
    }
    // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, which take 16 bytes.
    const uint64_t stride = ((static_cast<uint64_t>(w) * bpp + 31) / 32) * 4;
    if (!b.Has(at, stride * h)) return kBad;
    out.w = w, out.h = static_cast<int>(h);
    out.px.assign(static_cast<size_t>(w) * h, 0);
    out.transparent.assign(static_cast<size_t>(w) * h, 0);
    // Shifts a masked channel down and scales it to 0 to 255. With mask 0x3E0, the value 0x200
    // becomes 16 of 31 and then 131. A zero mask has to return first, as the shift loop would not
    // end.
    auto channel = [](uint32_t v, uint32_t m) -> uint32_t {
        if (!m) return 0;
        int shift = 0;
        while (!(m & 1)) m >>= 1, ++shift;
        const uint32_t c = (v >> shift) & m;
        return m == 0xFF ? c : static_cast<uint32_t>(c * 255u / m);
    };
    bool alphaSeen = false;
    std::vector<uint8_t> alpha(bpp == 32 ? out.px.size() : 0);
    for (int64_t y = 0; y < h; ++y) {
        const size_t row = at + static_cast<size_t>(stride * y);
        // A positive height means the bottom row is stored first: of 3 rows, stored row 0 goes to
        // row 2.
        const size_t oy = static_cast<size_t>(topDown ? y : h - 1 - y) * w;
        for (int x = 0; x < w; ++x) {
            uint32_t v;
            switch (bpp) {
            case 1: v = (b.p[row + x / 8] >> (7 - x % 8)) & 1; break;
            case 4: v = (b.p[row + x / 2] >> (x % 2 ? 0 : 4)) & 15; break;
            case 8: v = b.p[row + x]; break;
            case 16: v = b.U16(row + x * 2ull); break;
            case 24:
                v = static_cast<uint32_t>(b.p[row + x * 3ull + 2]) << 16 | b.p[row + x * 3ull + 1] << 8 | b.p[row + x * 3ull];
                break;
            default: v = b.U32(row + x * 4ull); break;
            }
            uint32_t rgb;
            // An index beyond a short colour table gives black.
            if (bpp <= 8) rgb = v < pal.size() ? pal[v] : 0;
            else if (bpp == 24) rgb = v;
            else rgb = channel(v, masks[0]) << 16 | channel(v, masks[1]) << 8 | channel(v, masks[2]);
            out.px[oy + x] = rgb;
            if (bpp == 32) {
                alpha[oy + x] = static_cast<uint8_t>(v >> 24);
                alphaSeen = alphaSeen || (v >> 24) != 0;
            }
        }
    }
    // If all alpha bytes are 0 the file carries no alpha, and using them would hide the whole
    // picture. Otherwise just alpha 0 hides a pixel; partial alpha counts as opaque.
    if (alphaSeen)
        for (size_t i = 0; i < alpha.size(); ++i) out.transparent[i] = alpha[i] == 0;
    endOfRows = at + static_cast<size_t>(stride * h);
    return 1;
}

} // namespace

int DecodeBitmapResource(const uint8_t *p, size_t n, PePicture &out) {
    size_t end = 0;
    const int rc = DecodeDib(Bytes{p, n}, 1, out, end);
    // a bitmap shows all its pixels
    std::fill(out.transparent.begin(), out.transparent.end(), 0);
    return rc;
}

int DecodeIconResource(const uint8_t *p, size_t n, bool bCursor, PePicture &out) {
    out = PePicture{};
    const Bytes all{p, n};
    size_t skip = 0;
    if (bCursor) {
        if (!all.Has(0, 4)) return kBad;
        // The hot spot is two 16-bit words ahead of the DIB.
        out.hotX = all.U16(0), out.hotY = all.U16(2);
        skip = 4;
    }
    const Bytes b{p + skip, n - skip};
    // The PNG signature; DecodeDib reads DIBs alone, so such an image is refused.
    if (b.Has(0, 8) && b.p[0] == 0x89 && b.p[1] == 'P' && b.p[2] == 'N' && b.p[3] == 'G') return kBad;
    size_t end = 0;
    const int hx = out.hotX, hy = out.hotY;
    if (DecodeDib(b, 2, out, end) != 1) return kBad;
    out.hotX = hx, out.hotY = hy;
    // the AND mask follows the colour rows, one bit a pixel, bottom-up
    const uint64_t stride = ((static_cast<uint64_t>(out.w) + 31) / 32) * 4;
    if (!b.Has(end, stride * out.h)) return kBad;
    for (int y = 0; y < out.h; ++y) {
        const size_t row = end + static_cast<size_t>(stride * (out.h - 1 - y));
        for (int x = 0; x < out.w; ++x)
            if ((b.p[row + x / 8] >> (7 - x % 8)) & 1) out.transparent[static_cast<size_t>(y) * out.w + x] = 1;
    }
    return 1;
}

int PickGroupImage(const uint8_t *p, size_t n, bool bCursor, uint16_t &id) {
    const Bytes b{p, n};
    if (!b.Has(0, 6)) return kBad;
    const uint16_t count = b.U16(4);
    if (count == 0 || !b.Has(6, count * 14ull)) return kBad;
    int64_t best = -1;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t e = 6 + i * 14ull;
        int64_t w, h;
        // Cursor entries hold 16-bit sides with the height doubled for the mask. Icon entries hold
        // one byte a side, where 0 stands for 256.
        if (bCursor) w = b.U16(e), h = b.U16(e + 2) / 2;
        else w = b.p[e] ? b.p[e] : 256, h = b.p[e + 1] ? b.p[e + 1] : 256;
        // The area outweighs the depth: 48 x 48 at 4 bits scores 589828, 32 x 32 at 32 bits
        // 262176. On a tie the earlier entry stays.
        const int64_t score = (w * h) << 8 | b.U16(e + 6);
        if (score > best) best = score, id = b.U16(e + 12);
    }
    return 1;
}

} // namespace yx::scr
