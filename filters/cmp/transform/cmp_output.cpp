// Output converters: one MCU of sample blocks to pixels of the output unit
// (8-bit gray or 3-3-2 dithered index, 5-5-5 word, B G R, B G R plus an
// untouched byte, 4-bit index, packed 12-bit gray), with the colour
// transform of ITU-T T.871 and chroma repeated over the sampling factors.
#include "cmp_pixels.h"

#include <cstring>

namespace yx::cmp {

using namespace px;

namespace {

// Made by the compiler: built at load, the tables would cost every process
// that opens the plug-in, a probe too. The conversions truncate toward zero
// as std::trunc did (every value fits).
constexpr CmpChromaTables MakeChromaTables() {
    CmpChromaTables t{};
    for (int i = 0; i < 1024; ++i) {
        const double s = i < 512 ? i : i - 1024;
        t.cb[i][0] = static_cast<int16_t>(1.772 * 16 * s + 32);
        t.cb[i][1] = static_cast<int16_t>(-0.344136 * 16 * s + 16);
        t.cr[i][0] = static_cast<int16_t>(-0.714136 * 16 * s + 16);
        t.cr[i][1] = static_cast<int16_t>(1.402 * 16 * s + 32);
    }
    return t;
}

} // namespace

constinit const CmpChromaTables g_CmpChroma = MakeChromaTables();

namespace {

// Colour MCU with luminance blocks hb x vb and one chroma block each.
template <int HB, int VB>
void PutYcc(uint8_t **rows, YorlCmpThreadData &t) {
    const int32_t *s = t.aSamples;
    const int32_t *cb = s + 64 * HB * VB, *cr = cb + 64;
    const int unit = t.nOutputUnit;
    for (int y = 0; y < 8 * VB; ++y) {
        uint8_t *row = rows[y];
        const int cy = (y / VB) * 8;
        const int32_t *yrow = s + 64 * ((y >> 3) * HB) + (y & 7) * 8;
        if (unit == 3) {
            for (int x = 0; x < 8 * HB; ++x) {
                const int ci = cy + x / HB;
                const Bgr p = Ycc(yrow[64 * (x >> 3) + (x & 7)], cb[ci], cr[ci]);
                row[3 * x] = static_cast<uint8_t>(p.b);
                row[3 * x + 1] = static_cast<uint8_t>(p.g);
                row[3 * x + 2] = static_cast<uint8_t>(p.r);
            }
        } else {
            for (int x = 0; x < 8 * HB; ++x) {
                const int ci = cy + x / HB;
                PutColour(row, x, y, unit, Ycc(yrow[64 * (x >> 3) + (x & 7)], cb[ci], cr[ci]));
            }
        }
    }
}

} // namespace

void CmpPutGray(uint8_t **rows, YorlCmpThreadData &t) {
    const int unit = t.nOutputUnit;
    for (int y = 0; y < 8; ++y) {
        const int32_t *s = t.aSamples + 8 * y;
        uint8_t *row = rows[y];
        if (unit == 1) {
            for (int x = 0; x < 8; ++x) row[x] = static_cast<uint8_t>(Q(Luma(s[x]) + 32));
        } else {
            for (int x = 0; x < 8; ++x) PutGrayPixel(row, x, y, unit, Q(Luma(s[x]) + 32));
        }
    }
}

void CmpPutGray12(uint8_t **rows, YorlCmpThreadData &t) {
    const int unit = t.nOutputUnit;
    for (int y = 0; y < 8; ++y) {
        const int32_t *s = t.aSamples + 8 * y;
        uint8_t *row = rows[y];
        for (int x = 0; x < 8; ++x) {
            const int32_t yp = (static_cast<int16_t>(s[x] & 0xFFFF) >> 2) + 8192;
            if (unit == 11) {
                const int32_t a = yp + 2;
                const uint32_t v = (a & 0x8000) ? 0u : (a & 0x4000) ? 4095u : static_cast<uint32_t>(a >> 2);
                uint8_t *p = row + (x >> 1) * 3;
                if (!(x & 1)) {
                    p[0] = static_cast<uint8_t>(v);
                    p[1] = static_cast<uint8_t>((p[1] & 0xF0) | (v >> 8));
                } else {
                    const uint32_t w = (v << 4) | (p[1] & 0x0F);
                    p[1] = static_cast<uint8_t>(w);
                    p[2] = static_cast<uint8_t>(w >> 8);
                }
            } else {
                PutGrayPixel(row, x, y, unit, Q(yp + 32));
            }
        }
    }
}

void CmpPut444(uint8_t **rows, YorlCmpThreadData &t) { PutYcc<1, 1>(rows, t); }
void CmpPut422(uint8_t **rows, YorlCmpThreadData &t) { PutYcc<2, 1>(rows, t); }
void CmpPut420(uint8_t **rows, YorlCmpThreadData &t) { PutYcc<2, 2>(rows, t); }
void CmpPutNothing(uint8_t **, YorlCmpThreadData &) {}

CmpPutProc g_pfnPutGrayPacked = nullptr, g_pfnPut444Packed = nullptr, g_pfnPut422Packed = nullptr,
           g_pfnPut420Packed = nullptr;
CmpPutProc g_pfnPut444PackedRgb = nullptr, g_pfnPut422PackedRgb = nullptr, g_pfnPut420PackedRgb = nullptr;

CmpPutProc CmpChooseConverter(YorlCmpThreadData &t, bool *pbPacked) {
    const int unit = t.nOutputUnit;
    const bool packed = t.nVariant != 0 && t.marker.nPrecision != 12;
    *pbPacked = false;
    t.dec.bRgbRows = 0;
    // R G B rows where asked for and the packed colour converter has that form
    const bool rgb = (t.params.uFlags & kFlagRgbRows) != 0;
    auto pick = [&](CmpPutProc fast, bool ok, CmpPutProc plain, CmpPutProc fastRgb = nullptr) {
        if (packed && ok && fast) {
            *pbPacked = true;
            if (rgb && fastRgb) {
                t.dec.bRgbRows = 1;
                return fastRgb;
            }
            return fast;
        }
        return plain;
    };
    if (t.marker.nPrecision == 12 && t.params.nComponents == 1) return CmpPutGray12;
    switch (t.nSamplingRow) {
    case 0: return pick(g_pfnPutGrayPacked, unit == 1, CmpPutGray);
    case 1: return pick(g_pfnPut422Packed, unit == 3, CmpPut422, g_pfnPut422PackedRgb);
    case 2: return pick(g_pfnPut444Packed, unit == 3, CmpPut444, g_pfnPut444PackedRgb);
    case 3: return pick(g_pfnPut420Packed, unit == 3, CmpPut420, g_pfnPut420PackedRgb);
    case 6:
        if (t.params.uFlags & kFlagRgb) return CmpPutCustomRgb;
        if (CmpSameFactorsYcc(t)) {
            // the same pixels as the general walk; 16-bit samples read as they are
            *pbPacked = packed;
            return packed ? CmpPutSameFactorsYccPacked : CmpPutSameFactorsYcc;
        }
        return CmpPutCustomYcc;
    case 7: return CmpPutCustomYcck;
    case 13: return CmpPutCustomLab;
    default: return CmpPutNothing;
    }
}

void CmpWidenSamples(YorlCmpThreadData &t, int nBlocks) {
    auto *bytes = reinterpret_cast<unsigned char *>(t.aSamples);
    for (int i = nBlocks * 64 - 1; i >= 0; --i) {
        int16_t v;
        std::memcpy(&v, bytes + 2 * i, 2);
        const int32_t w = v;
        std::memcpy(bytes + 4 * i, &w, 4);
    }
}

} // namespace yx::cmp
