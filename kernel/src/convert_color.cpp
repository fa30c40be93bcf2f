// Conversion from gray levels (depth 0), palette indices (1-8) and 8- and
// 16-bit channels (24, 32, 48, 64) to every target.
#include "convert_internal.h"

#include <cstring>

namespace yx::kernel::convert {
namespace {

enum class Src { Gray0, Index, C24, C32, C48, C64 };

Src SourceOf(int d) {
    switch (d) {
    case 0: return Src::Gray0;
    case 24: return Src::C24;
    case 32: return Src::C32;
    case 48: return Src::C48;
    case 64: return Src::C64;
    default: return Src::Index;
    }
}

// A source pixel: 16-bit channels (8-bit sources widened x 257), alpha on
// 16 bits (0 without alpha), and the index or gray level of depth 0-8.
struct Color {
    uint16_t r, g, b, a;
    uint8_t i;
};

struct Decoder {
    Src src;
    int nDepth;
    bool bBgr;
    const uint8_t *pRow;
    const RGBQUAD *pPalette; // Index sources

    void operator()(int first, int count, Color *out) const {
        switch (src) {
        case Src::Gray0:
            for (int k = 0; k < count; ++k) {
                const uint8_t g = pRow[first + k];
                const uint16_t w = static_cast<uint16_t>(g * 257);
                out[k] = Color{w, w, w, 0, g};
            }
            break;
        case Src::Index:
            for (int k = 0; k < count; ++k) {
                const uint32_t i = ReadPacked(pRow, first + k, nDepth);
                const RGBQUAD &e = pPalette[i];
                out[k] = Color{static_cast<uint16_t>(e.rgbRed * 257), static_cast<uint16_t>(e.rgbGreen * 257),
                               static_cast<uint16_t>(e.rgbBlue * 257), 0, static_cast<uint8_t>(i)};
            }
            break;
        case Src::C24:
        case Src::C32: {
            const int step = src == Src::C24 ? 3 : 4;
            const uint8_t *p = pRow + size_t(first) * step;
            for (int k = 0; k < count; ++k, p += step) {
                const uint32_t r = bBgr ? p[2] : p[0], b = bBgr ? p[0] : p[2];
                out[k] = Color{static_cast<uint16_t>(r * 257), static_cast<uint16_t>(p[1] * 257),
                               static_cast<uint16_t>(b * 257),
                               static_cast<uint16_t>(step == 4 ? p[3] * 257 : 0), 0};
            }
            break;
        }
        case Src::C48:
        case Src::C64: {
            const int step = src == Src::C48 ? 6 : 8;
            const uint8_t *p = pRow + size_t(first) * step;
            for (int k = 0; k < count; ++k, p += step) {
                const uint32_t c0 = Read16(p), c2 = Read16(p + 4);
                out[k] = Color{static_cast<uint16_t>(bBgr ? c2 : c0), static_cast<uint16_t>(Read16(p + 2)),
                               static_cast<uint16_t>(bBgr ? c0 : c2),
                               static_cast<uint16_t>(step == 8 ? Read16(p + 6) : 0), 0};
            }
            break;
        }
        }
    }
};

} // namespace

int ConvertFromColor(const Request &r) {
    const Src src = SourceOf(r.nSrc);
    const Target t = MakeTarget(r);
    const RGBQUAD *pSrcPal = nullptr;
    if (src == Src::Index)
        pSrcPal = r.pPalette ? r.pPalette : FixedPalette(r.nSrc);

    // Rows that stay as they are.
    if (r.nSrc == r.nDst) {
        if (src == Src::Gray0)
            return YX_OK;
        if (src != Src::Index && r.nOrder == r.nNewOrder)
            return YX_OK;
        if (src == Src::Index && std::memcmp(pSrcPal, t.pPalette, (size_t(1) << r.nSrc) * sizeof(RGBQUAD)) == 0)
            return YX_OK;
    }

    // Per-call tables: index map of palette sources to palette targets, gray
    // map of gray-level sources, gray values of a palette.
    uint8_t map[256];
    if (t.kind == Kind::Index) {
        if (src == Src::Index)
            BuildPaletteMap(pSrcPal, 1 << r.nSrc, t.pPalette, t.nColors, map);
        else if (src == Src::Gray0)
            BuildPaletteMap(nullptr, 0, t.pPalette, t.nColors, map);
    } else if (t.kind == Kind::Gray8 && src == Src::Index) {
        BuildPaletteMap(pSrcPal, 1 << r.nSrc, nullptr, 0, map);
    }

    // Target gray window.
    int n = r.nDst, s = 0;
    if ((r.uFlags & CONVERT_DST_LOWHIGH) && (t.kind == Kind::Gray12 || t.kind == Kind::Gray16)) {
        const GrayWindow w = GetGrayWindow(r.nDst, r.nDst, r.nLowBit, r.nHighBit);
        n = w.nBits;
        s = w.nShift;
    }
    const bool deep = src == Src::C48 || src == Src::C64;
    const bool alphaBit = src == Src::C32; // only 32-bit alpha reaches a 5-5-5 alpha bit
    NearestMemo memo{t.pPalette, t.nColors};
    const Decoder dec{src, r.nSrc, r.nOrder == ORDER_BGR, r.pBuffer, pSrcPal};

    auto decode = [&](int first, int count, Px *px) {
        Color c[kChunk];
        dec(first, count, c);
        switch (t.kind) {
        case Kind::Index:
            for (int k = 0; k < count; ++k)
                px[k].r = (src == Src::Index || src == Src::Gray0)
                              ? map[c[k].i]
                              : static_cast<uint16_t>(memo.Find(c[k].r >> 8, c[k].g >> 8, c[k].b >> 8));
            break;
        case Kind::Gray8:
            for (int k = 0; k < count; ++k)
                px[k].r = src == Src::Index ? map[c[k].i] : GrayLevel(c[k].r >> 8, c[k].g >> 8, c[k].b >> 8);
            break;
        case Kind::Gray12:
        case Kind::Gray16:
            for (int k = 0; k < count; ++k)
                px[k].r = static_cast<uint16_t>(deep ? Gray16To(GrayLevel(c[k].r, c[k].g, c[k].b), n, s)
                                                     : Gray8To(GrayLevel(c[k].r >> 8, c[k].g >> 8, c[k].b >> 8), n, s));
            break;
        case Kind::W555:
            for (int k = 0; k < count; ++k)
                px[k].r = static_cast<uint16_t>(Pack555(c[k].r >> 8, c[k].g >> 8, c[k].b >> 8, t.bBgr) |
                                                (alphaBit && c[k].a >= 128 * 257 ? 0x8000u : 0u));
            break;
        case Kind::C24:
        case Kind::C32:
            for (int k = 0; k < count; ++k)
                px[k] = Px{static_cast<uint16_t>(c[k].r >> 8), static_cast<uint16_t>(c[k].g >> 8),
                           static_cast<uint16_t>(c[k].b >> 8), static_cast<uint16_t>(c[k].a >> 8)};
            break;
        case Kind::C48:
        case Kind::C64:
            for (int k = 0; k < count; ++k)
                px[k] = Px{c[k].r, c[k].g, c[k].b, c[k].a};
            break;
        }
    };
    RunChunks(r.pBuffer, r.nWidth, RowBits(r.nSrc), RowBits(r.nDst), t, decode);
    return YX_OK;
}

} // namespace yx::kernel::convert
