// Conversion from 12- and 16-bit rows: deep gray with its window and gray
// lookup table, and 5-5-5 colour.
#include "convert_internal.h"

namespace yx::kernel::convert {
namespace {

// Converts 12-bit gray, 16-bit gray and 5-5-5 rows in place to the target depth. Each entry point
// builds a Target, settles how a source value is read, and hands RunChunks a decode callback that
// fills a chunk of Px values, which are then written back to the same buffer. The two gray sources
// share SetUpGrayRead for shifts and masks, and Common for table and colour targets; their
// callbacks compute deep gray targets themselves. A row that already has the target form returns
// before the buffer is touched.
inline uint32_t EntryGray(const RGBQUAD &e) {
    return GrayLevel(e.rgbRed, e.rgbGreen, e.rgbBlue);
}

inline Px Channels8(uint32_t r, uint32_t g, uint32_t b) {
    return Px{static_cast<uint16_t>(r), static_cast<uint16_t>(g), static_cast<uint16_t>(b), 0};
}
inline Px Channels16(uint32_t r, uint32_t g, uint32_t b) {
    return Px{static_cast<uint16_t>(r), static_cast<uint16_t>(g), static_cast<uint16_t>(b), 0};
}

// floor(v * max / mask) without overflow (v <= mask < 2^16, max < 2^16).
inline uint32_t Stretch(uint32_t v, uint32_t mask, uint32_t max) {
    // mask must not be 0. Full scale stays full scale: with mask 15 and max 255, 15 gives 255 and
    // 5 gives 85.
    return static_cast<uint32_t>(uint64_t{v} * max / mask);
}

// How a deep gray source is read for a target.
struct GrayRead {
    const RGBQUAD *pLut; // null: no table
    GrayWindow rd;       // read parameters
    GrayWindow tw;       // target window (valid only with bDstWin)
    bool bSrcWin, bDstWin;
};

// Upper limit on the bits kept of a source value. A table is indexed at full source depth, so
// nothing may be dropped there; targets with 8-bit channels or a 256-entry map need only 8.
int ReadCap(const Request &r, const Target &t, bool bLut) {
    if (bLut)
        return r.nSrc;
    if (t.kind == Kind::C48 || t.kind == Kind::C64)
        return 16;
    if (t.kind == Kind::Gray12 || t.kind == Kind::Gray16)
        return r.nDst;
    return 8;
}

GrayRead SetUpGrayRead(const Request &r, const Target &t, const RGBQUAD *pLut, int nTargetCap) {
    GrayRead g{};
    g.pLut = pLut;
    g.bSrcWin = (r.uFlags & CONVERT_SRC_LOWHIGH) != 0;
    const int cap = ReadCap(r, t, pLut != nullptr);
    if (g.bSrcWin) {
        g.rd = GetGrayWindow(r.nSrc, cap, r.nLowBit, r.nHighBit);
    } else {
        // Without a window the top bits are kept: a 12-bit source for an 8-bit target gets nBits
        // 8, nShift 4 and mask 255, which selects 0xAB from 0xABC.
        g.rd.nBits = r.nSrc < cap ? r.nSrc : cap;
        g.rd.nShift = r.nSrc - g.rd.nBits;
        g.rd.uMask = (1u << g.rd.nBits) - 1;
    }
    // Other targets ignore the flag, and tw then stays zeroed, so it may be read only after
    // testing bDstWin.
    g.bDstWin = (r.uFlags & CONVERT_DST_LOWHIGH) && (t.kind == Kind::Gray12 || t.kind == Kind::Gray16);
    if (g.bDstWin)
        g.tw = GetGrayWindow(r.nDst, nTargetCap, r.nLowBit, r.nHighBit);
    return g;
}

// The parts every deep source shares: targets through a table entry, and
// the no-table colour targets of a windowed value.
struct Common {
    // Held by reference: the Target and GrayRead must outlive this object.
    const Target &t;
    const GrayRead &g;
    uint8_t grayMap[256];
    NearestMemo memo;

    Common(const Target &target, const GrayRead &read) : t(target), g(read), memo{target.pPalette, target.nColors} {
        // Only FromValue's Index case reads grayMap, so in all other cases it is left unfilled.
        if (t.kind == Kind::Index && !g.pLut)
            BuildPaletteMap(nullptr, 0, t.pPalette, t.nColors, grayMap);
    }

    // Targets 0-8, 5-5-5 and 24-64 of a pixel with table entry E.
    Px FromEntry(const RGBQUAD &e) {
        switch (t.kind) {
        case Kind::Gray8: return Px{static_cast<uint16_t>(EntryGray(e)), 0, 0, 0};
        case Kind::Index:
            return Px{static_cast<uint16_t>(memo.Find(e.rgbRed, e.rgbGreen, e.rgbBlue)), 0, 0, 0};
        case Kind::W555: return Px{static_cast<uint16_t>(Pack555(e.rgbRed, e.rgbGreen, e.rgbBlue, t.bBgr)), 0, 0, 0};
        case Kind::C24:
        case Kind::C32: return Channels8(e.rgbRed, e.rgbGreen, e.rgbBlue);
        // Reached for C48 and C64, as the callers handle deep gray. Times 257 repeats the byte in
        // both halves, so 255 becomes 65535.
        default: return Channels16(e.rgbRed * 257u, e.rgbGreen * 257u, e.rgbBlue * 257u);
        }
    }

    // Targets 0-8, 5-5-5 and 24-64 of a windowed value v without a table.
    Px FromValue(uint32_t v) {
        const uint32_t mask = g.rd.uMask;
        switch (t.kind) {
        // A mask of 255 already spans the byte; a narrower window is stretched, so 5 of a 4-bit
        // window becomes 85.
        case Kind::Gray8: return Px{static_cast<uint16_t>(mask >= 255 ? v : Stretch(v, mask, 255)), 0, 0, 0};
        case Kind::Index: return Px{grayMap[v & 255], 0, 0, 0};
        // 1057 is 1 + 32 + 1024, which copies the five bits into all three fields. With equal
        // channels the order flag does not matter.
        case Kind::W555: return Px{static_cast<uint16_t>(((v & 255) >> 3) * 1057), 0, 0, 0};
        case Kind::C24:
        case Kind::C32: return Channels8(v, v, v);
        default: {
            const uint32_t w = Stretch(v, mask, 65535);
            return Channels16(w, w, w);
        }
        }
    }
};

} // namespace

int ConvertFrom12(const Request &r) {
    const Target t = MakeTarget(r);
    const bool dstDeepGray = t.kind == Kind::Gray12 || t.kind == Kind::Gray16;
    // Deep gray targets ignore the palette, so their values keep more than the 8 bits a table
    // entry could give.
    const RGBQUAD *pLut = dstDeepGray ? nullptr : r.pPalette;
    // The target cap of 12 fits the shifts by 12 - tw.nBits below, which need tw.nBits to be no
    // more than 12.
    const GrayRead g = SetUpGrayRead(r, t, pLut, 12);
    if (t.kind == Kind::Gray12 && !g.bSrcWin && !g.bDstWin)
        return YX_OK;
    Common c(t, g);
    const uint8_t *row = r.pBuffer;
    auto decode = [&](int first, int count, Px *px) {
        for (int k = 0; k < count; ++k) {
            const uint32_t x = Read12(row, first + k);
            const uint32_t v = g.rd.Extract(x);
            if (t.kind == Kind::Gray12) {
                // Without a source window there must be a target window, since having neither
                // returned early. With tw.nBits 8 and tw.nShift 2, 0xABC becomes 0xAB << 2 =
                // 0x2AC.
                px[k].r = static_cast<uint16_t>(g.bSrcWin ? v : (x >> (12 - g.tw.nBits)) << g.tw.nShift);
            } else if (t.kind == Kind::Gray16) {
                // The target window goes first here and takes raw x, not the windowed v.
                px[k].r = static_cast<uint16_t>(g.bDstWin ? (x >> (12 - g.tw.nBits)) << g.tw.nShift
                                                          : Stretch(v, g.rd.uMask, 65535));
            } else {
                // Without a window v is the whole 12-bit value, so the table must have 4096
                // entries.
                px[k] = pLut ? c.FromEntry(pLut[v]) : c.FromValue(v);
            }
        }
    };
    RunChunks(r.pBuffer, r.nWidth, 12, RowBits(r.nDst), t, decode);
    return YX_OK;
}

int ConvertFrom16Gray(const Request &r) {
    const Target t = MakeTarget(r);
    const RGBQUAD *pLut = r.pPalette;
    // Table entries give only 8-bit gray levels, hence the smaller target cap with a table.
    const GrayRead g = SetUpGrayRead(r, t, pLut, pLut ? 8 : r.nDst);
    if (t.kind == Kind::Gray16 && !pLut && !g.bSrcWin && !g.bDstWin)
        return YX_OK;
    Common c(t, g);
    // Table entries to a 16-bit gray target without a source window: the
    // entry's gray level to the target window, or to the top byte.
    int ln = 8, ls = 8;
    if (g.bDstWin) {
        ln = g.tw.nBits;
        ls = g.tw.nShift;
    }
    const uint8_t *row = r.pBuffer;
    auto decode = [&](int first, int count, Px *px) {
        for (int k = 0; k < count; ++k) {
            const uint32_t x = Read16(row + size_t(first + k) * 2);
            const uint32_t v = g.rd.Extract(x);
            uint32_t out;
            if (t.kind == Kind::Gray12) {
                if (pLut) {
                    // Without a source window the raw value is the index, so the table must cover
                    // all 65536 values.
                    const uint32_t ge = EntryGray(pLut[g.bSrcWin ? v : x]);
                    // Level 128 gives 128 << 4 = 2048 in an 8-bit window at shift 4, and 128 *
                    // 4095 / 255 = 2055 without a window.
                    out = g.bDstWin ? (ge * ((1u << g.tw.nBits) - 1) / 255) << g.tw.nShift : ge * 4095 / 255;
                } else if (g.bSrcWin) {
                    out = g.rd.uMask >= 4095 ? v : Stretch(v, g.rd.uMask, 4095);
                } else if (g.bDstWin) {
                    out = Gray16To(x, g.tw.nBits, g.tw.nShift);
                } else {
                    out = v; // the top 12 bits
                }
            } else if (t.kind == Kind::Gray16) {
                if (pLut) {
                    const uint32_t ge = EntryGray(pLut[g.bSrcWin ? v : x]);
                    // With a source window level 255 reaches 65535; without any window it fills
                    // only the top byte and gives 65280.
                    out = g.bSrcWin ? ge * 257 : (ge * ((1u << ln) - 1) / 255) << ls;
                } else if (g.bSrcWin) {
                    out = Stretch(v, g.rd.uMask, 65535);
                } else {
                    // Only a target window leads here: with no table and neither window the
                    // function has already returned.
                    out = Gray16To(x, g.tw.nBits, g.tw.nShift);
                }
            } else {
                px[k] = pLut ? c.FromEntry(pLut[g.bSrcWin ? v : x]) : c.FromValue(v);
                // Skips the shared store below, which would overwrite r with an out that was not
                // set.
                continue;
            }
            px[k].r = static_cast<uint16_t>(out);
        }
    };
    RunChunks(r.pBuffer, r.nWidth, 16, RowBits(r.nDst), t, decode);
    return YX_OK;
}

int ConvertFrom16Color(const Request &r) {
    const Target t = MakeTarget(r);
    const bool srcBgr = r.nOrder == ORDER_BGR;
    if (t.kind == Kind::W555 && r.nOrder == r.nNewOrder)
        return YX_OK;
    const bool dstWin = (r.uFlags & CONVERT_DST_LOWHIGH) && (t.kind == Kind::Gray12 || t.kind == Kind::Gray16);
    GrayWindow tw{};
    // In this function the palette affects only this cap; the pixels carry their own colour.
    if (dstWin)
        tw = GetGrayWindow(r.nDst, r.pPalette ? 8 : r.nDst, r.nLowBit, r.nHighBit);
    NearestMemo memo{t.pPalette, t.nColors};
    const uint8_t *row = r.pBuffer;
    auto decode = [&](int first, int count, Px *px) {
        for (int k = 0; k < count; ++k) {
            const uint32_t w = Read16(row + size_t(first + k) * 2);
            const uint32_t hi = (w >> 10) & 31, g5 = (w >> 5) & 31, lo = w & 31;
            const uint32_t r5 = srcBgr ? hi : lo, b5 = srcBgr ? lo : hi;
            // Repeating the top three bits below the five fills the byte: 31 becomes 255 and 16
            // becomes 132.
            const uint32_t rr = (r5 << 3) | (r5 >> 2), gg = (g5 << 3) | (g5 >> 2), bb = (b5 << 3) | (b5 >> 2);
            const bool alpha = (w & 0x8000u) != 0;
            switch (t.kind) {
            case Kind::Gray8: px[k].r = static_cast<uint16_t>(GrayLevel(rr, gg, bb)); break;
            case Kind::Index: px[k].r = static_cast<uint16_t>(memo.Find(rr, gg, bb)); break;
            case Kind::Gray12:
                // The plain shift takes level 255 to 4080, whereas the 16-bit case below reaches
                // full scale with 257.
                px[k].r = static_cast<uint16_t>(dstWin ? Gray8To(GrayLevel(rr, gg, bb), tw.nBits, tw.nShift)
                                                       : GrayLevel(rr, gg, bb) << 4);
                break;
            case Kind::Gray16:
                px[k].r = static_cast<uint16_t>(dstWin ? Gray8To(GrayLevel(rr, gg, bb), tw.nBits, tw.nShift)
                                                       : GrayLevel(rr, gg, bb) * 257);
                break;
            case Kind::W555: {
                // Rebuilt from the five-bit fields, so reordering loses nothing, and bit 15 is
                // carried over. From BGR to the other order, 0x801F becomes 0xFC00.
                const uint32_t ow = t.bBgr ? (r5 << 10 | g5 << 5 | b5) : (b5 << 10 | g5 << 5 | r5);
                px[k].r = static_cast<uint16_t>(ow | (w & 0x8000u));
                break;
            }
            case Kind::C24:
            case Kind::C32: px[k] = Px{static_cast<uint16_t>(rr), static_cast<uint16_t>(gg),
                                       static_cast<uint16_t>(bb), static_cast<uint16_t>(alpha ? 255 : 0)};
                break;
            case Kind::C48:
            case Kind::C64: px[k] = Px{static_cast<uint16_t>(rr * 257), static_cast<uint16_t>(gg * 257),
                                       static_cast<uint16_t>(bb * 257), static_cast<uint16_t>(alpha ? 65535 : 0)};
                break;
            }
        }
    };
    RunChunks(r.pBuffer, r.nWidth, 16, RowBits(r.nDst), t, decode);
    return YX_OK;
}

} // namespace yx::kernel::convert
