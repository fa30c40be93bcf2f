// Progressive encoding: the image is transformed once into a coefficient
// buffer, then written as the scans of the script. Each scan is walked twice:
// a statistics pass that counts its symbols (for tables made to measure) and
// the pass that writes it. Four block coders (DC first, DC refinement, AC
// first, AC refinement) with EOB runs and correction bits (ITU-T T.81 G.1.2).
#include "cmp_internal.h"

#include <cstdlib>
#include <cstring>

namespace yx::cmp {

int CmpPassesOf(int32_t nPasses, int nComponents);
bool CmpMakeScript(YorlCmpThreadData &t, int nPasses, int nComponents);

namespace {

constexpr int32_t kBlockRoom = 640;      // one block's codes and bits, stuffed
constexpr int32_t kMaxCorrections = 1936; // then the EOB run goes out early
constexpr int32_t kMaxEobRun = 32767;

// One pass over a scan: counting or writing.
struct Pass {
    YorlCmpThreadData &t;
    const CmpScanEntry &s;
    bool count;
    uint8_t *corr; // correction bits: those of the pending EOB run, then the block's
};

int16_t *Block(YorlCmpThreadData &t, int32_t r, int32_t mx, int slot) {
    const size_t mcu = static_cast<size_t>(r) * static_cast<size_t>(t.enc.nMcusPerRow) + mx;
    return t.plan.pCoefficients + (mcu * static_cast<size_t>(t.enc.nBlocksPerMcu) + slot) * 64;
}

int FirstSlot(const YorlCmpThreadData &t, int c) {
    int first = 0;
    for (int b = 0; b < t.enc.nBlocksPerMcu && t.enc.aBlockComponent[b] < c; ++b) ++first;
    return first;
}

inline int DcStats(int c) { return c == 0 ? 0 : 1; }
inline int AcStats(int c) { return c == 0 ? 2 : 3; }

inline void Symbol(Pass &p, int c, bool dc, int sym) {
    if (p.count) {
        ++CmpStats(p.t, dc ? DcStats(c) : AcStats(c))[sym];
        return;
    }
    const auto *table = static_cast<const int32_t *>(p.t.apDerived[dc ? 1 : 2][c]);
    CmpPutBits(p.t.out, static_cast<uint32_t>(table[2 * sym + 1]), table[2 * sym]);
}

inline void Bits(Pass &p, uint32_t v, int n) {
    if (!p.count && n > 0) CmpPutBits(p.t.out, v & ((1u << n) - 1), n);
}

// Correction bits, with room made every 256 of them.
int Corrections(Pass &p, const uint8_t *bits, int32_t n) {
    if (p.count) return kCmpOk;
    for (int32_t i = 0; i < n; ++i) {
        if ((i & 255) == 0) {
            const int status = CmpOutEnsure(p.t, 80);
            if (status != kCmpOk) return status;
        }
        CmpPutBits(p.t.out, bits[i], 1);
    }
    return kCmpOk;
}

// The pending EOB run with its correction bits.
int EmitEobRun(Pass &p, int c) {
    CmpEncodeState &e = p.t.enc;
    if (e.nEobRun <= 0) return kCmpOk;
    if (!p.count) {
        const int status = CmpOutEnsure(p.t, 16);
        if (status != kCmpOk) return status;
    }
    const int32_t R = e.nEobRun;
    const int n = 31 - __builtin_clz(static_cast<uint32_t>(R)); // bit length - 1
    Symbol(p, c, false, n << 4);
    Bits(p, static_cast<uint32_t>(R), n);
    e.nEobRun = 0;
    const int status = Corrections(p, p.corr, e.nCorrections);
    e.nCorrections = 0;
    return status;
}

void DcFirst(Pass &p, const int16_t *blk, int c) {
    const int32_t v = blk[0] >> p.s.nAl;
    int32_t &pred = p.t.enc.aPredictor[c];
    const int32_t d = v - pred;
    pred = v;
    const int s = CmpCategory(d); // every category the samples need (15 for 12-bit)
    Symbol(p, c, true, s);
    Bits(p, static_cast<uint32_t>(d < 0 ? d - 1 : d), s);
}

int AcFirst(Pass &p, const int16_t *blk, int c) {
    CmpEncodeState &e = p.t.enc;
    const int Al = p.s.nAl;
    int r = 0;
    for (int k = p.s.nSs ? p.s.nSs : 1; k <= p.s.nSe; ++k) {
        const int32_t v = blk[k];
        const int32_t a = (v < 0 ? -v : v) >> Al;
        if (a == 0) {
            ++r;
            continue;
        }
        int status = EmitEobRun(p, c);
        if (status != kCmpOk) return status;
        while (r > 15) {
            Symbol(p, c, false, 0xF0);
            r -= 16;
        }
        const int s = CmpCategory(a); // up to 14 for 12-bit samples
        Symbol(p, c, false, r << 4 | s);
        Bits(p, v < 0 ? ~static_cast<uint32_t>(a) : static_cast<uint32_t>(a), s);
        r = 0;
    }
    if (r > 0 && ++e.nEobRun == kMaxEobRun) return EmitEobRun(p, c);
    return kCmpOk;
}

int AcRefine(Pass &p, const int16_t *blk, int c) {
    CmpEncodeState &e = p.t.enc;
    const int Ss = p.s.nSs, Se = p.s.nSe, Al = p.s.nAl;
    int32_t mag[64];
    int last = 0; // the last position that becomes non-zero in this scan
    for (int k = Ss; k <= Se; ++k) {
        const int32_t v = blk[k];
        mag[k] = (v < 0 ? -v : v) >> Al;
        if (mag[k] == 1) last = k;
    }
    int r = 0;
    int32_t start = e.nCorrections, nb = 0; // this block's correction bits
    auto flushBlockBits = [&]() {
        const int status = Corrections(p, p.corr + start, nb);
        start = e.nCorrections;
        nb = 0;
        return status;
    };
    for (int k = Ss; k <= Se; ++k) {
        if (mag[k] == 0) {
            ++r;
            continue;
        }
        while (r > 15 && k <= last) {
            int status = EmitEobRun(p, c);
            if (status != kCmpOk) return status;
            Symbol(p, c, false, 0xF0);
            r -= 16;
            status = flushBlockBits();
            if (status != kCmpOk) return status;
        }
        if (mag[k] > 1) {
            p.corr[start + nb++] = static_cast<uint8_t>(mag[k] & 1);
            continue;
        }
        int status = EmitEobRun(p, c);
        if (status != kCmpOk) return status;
        Symbol(p, c, false, r << 4 | 1);
        Bits(p, blk[k] < 0 ? 0u : 1u, 1);
        status = flushBlockBits();
        if (status != kCmpOk) return status;
        r = 0;
    }
    if (r > 0 || nb > 0) {
        ++e.nEobRun;
        e.nCorrections += nb; // the block's bits follow the run's
        if (e.nEobRun == kMaxEobRun || e.nCorrections >= kMaxCorrections) return EmitEobRun(p, c);
    }
    return kCmpOk;
}

int CodeBlock(Pass &p, const int16_t *blk, int c) {
    if (!p.count) {
        const int status = CmpOutEnsure(p.t, kBlockRoom);
        if (status != kCmpOk) return status;
    }
    const CmpScanEntry &s = p.s;
    int status = kCmpOk;
    if (s.nAh == 0) {
        if (s.nSs == 0) DcFirst(p, blk, c);
        if (s.nSe > 0) status = AcFirst(p, blk, c);
        // a band that starts with the DC ends its run with every block
        if (status == kCmpOk && s.nSs == 0 && s.nSe > 0) status = EmitEobRun(p, c);
    } else {
        if (s.nSs == 0) Bits(p, static_cast<uint32_t>(blk[0] >> s.nAl), 1);
        if (s.nSe > 0) status = AcRefine(p, blk, c);
    }
    return status;
}

// A restart point before MCU number n of the scan (never before the first):
// the pending run goes out, then the marker, and the predictors start again.
int Restart(Pass &p, int32_t n, int c) {
    CmpEncodeState &e = p.t.enc;
    if (!e.nRestart || n == 0 || n % e.nRestart) return kCmpOk;
    int status = EmitEobRun(p, c);
    if (status == kCmpOk && !p.count) status = CmpBitMarker(p.t, 0xD0 + e.nRestartNumber);
    e.nRestartNumber = (e.nRestartNumber + 1) & 7;
    for (int32_t &v : e.aPredictor) v = 0;
    return status;
}

// Walks every block of the scan in stream order.
int Walk(Pass &p) {
    YorlCmpThreadData &t = p.t;
    CmpEncodeState &e = t.enc;
    const CmpScanEntry &s = p.s;
    for (int32_t &v : e.aPredictor) v = 0;
    e.nEobRun = 0;
    e.nCorrections = 0;
    e.nRestartNumber = 0;
    int32_t n = 0;
    int status = kCmpOk;
    if (s.nComponents == 1) {
        // one component: its own blocks in raster order, as many as its
        // sample grid needs; each block counts as an MCU
        const int c = s.c[0];
        const CmpSampling &smp = t.sampling[t.nSamplingRow];
        const int h = smp.h[c], v = smp.v[c], first = FirstSlot(t, c);
        const int64_t hmax = t.nMcuW / 8, vmax = t.nMcuH / 8;
        const int32_t bw = static_cast<int32_t>(((t.params.nWidth * int64_t{h} + hmax - 1) / hmax + 7) / 8);
        const int32_t bh = static_cast<int32_t>(((t.params.nHeight * int64_t{v} + vmax - 1) / vmax + 7) / 8);
        for (int32_t by = 0; by < bh && status == kCmpOk; ++by)
            for (int32_t bx = 0; bx < bw && status == kCmpOk; ++bx) {
                status = Restart(p, n++, c);
                if (status == kCmpOk)
                    status = CodeBlock(p, Block(t, by / v, bx / h, first + (by % v) * h + bx % h), c);
            }
        if (status == kCmpOk) status = EmitEobRun(p, c);
        return status;
    }
    for (int32_t r = 0; r < e.nMcuRows && status == kCmpOk; ++r)
        for (int32_t mx = 0; mx < e.nMcusPerRow && status == kCmpOk; ++mx) {
            status = Restart(p, n++, s.c[0]);
            for (int k = 0; k < s.nComponents && status == kCmpOk; ++k) {
                const int c = s.c[k];
                const int first = FirstSlot(t, c);
                for (int b = 0; b < t.aBlocksPerComponent[c] && status == kCmpOk; ++b)
                    status = CodeBlock(p, Block(t, r, mx, first + b), c);
            }
        }
    if (status == kCmpOk) status = EmitEobRun(p, s.c[0]);
    return status;
}

} // namespace

int CmpProgressiveStart(YorlCmpThreadData &t) {
    CmpEncodeState &e = t.enc;
    CmpCodecParams &a = t.params;
    // TIFF pages write their JPEG header before the image arrives, with
    // tables that cannot code EOB runs: no progressive pages there
    if (a.nStreamKind != kKindJpeg && a.nStreamKind != kKindCmp) return kErrUnsupported;
    if (!CmpMakeScript(t, a.nPasses, a.nComponents)) {
        if (e.nScans == 0) return kErrUnsupported; // neither gray nor three components
    } else {
        a.uFlags |= kFlagMultiScan; // whole-block scans: a sequential frame
    }
    if (a.nComponents != 1 && a.nComponents != 3) return kErrUnsupported;
    e.nMcusPerRow = (a.nWidth + t.nMcuW - 1) / t.nMcuW;
    e.nMcuRows = (a.nHeight + t.nMcuH - 1) / t.nMcuH;
    const uint64_t blocks = static_cast<uint64_t>(e.nMcusPerRow) * static_cast<uint64_t>(e.nMcuRows) *
                            static_cast<uint64_t>(e.nBlocksPerMcu);
    if (blocks == 0 || blocks > (uint64_t{1} << 25)) return kErrNoMemory; // 4 GB of coefficients
    CmpAllocCoefficients(t.plan, blocks);
    std::free(t.plan.pWork8000);
    t.plan.pWork8000 = static_cast<uint8_t *>(std::malloc(8000));
    if (!t.plan.pCoefficients || !t.plan.pWork8000) return kErrNoMemory;
    e.nFillRow = 0;
    e.nEobRun = e.nCorrections = 0;
    return kCmpOk;
}

int CmpProgressiveBand(YorlCmpThreadData &t, uint8_t *const *ppRows, int32_t nPixels, int32_t nRows) {
    CmpEncodeState &e = t.enc;
    const int32_t r = e.nFillRow;
    if (r >= e.nMcuRows || !t.plan.pCoefficients) return kErrTileSize;
    if (static_cast<int64_t>(e.nMcusPerRow) * t.nMcuW < t.params.nWidth) return kErrTileSize;
    for (int32_t mx = 0; mx < e.nMcusPerRow; ++mx) {
        CmpTransformMcu(t, ppRows, mx * t.nMcuW, nPixels, nRows);
        std::memcpy(Block(t, r, mx, 0), t.aBlocks[0], static_cast<size_t>(e.nBlocksPerMcu) * 64 * sizeof(int16_t));
    }
    e.nFillRow = r + 1;
    return kCmpOk;
}

int CmpProgressiveEnd(YorlCmpThreadData &t) {
    CmpEncodeState &e = t.enc;
    CmpCodecParams &a = t.params;
    if (e.nFillRow != e.nMcuRows) return kErrTileSize;
    int status = kCmpOk;
    for (e.nScan = 0; e.nScan < e.nScans && status == kCmpOk; ++e.nScan) {
        const CmpScanEntry &s = e.aScript[e.nScan];
        CmpStartStatistics(t, s);
        Pass count{t, s, true, t.plan.pWork8000};
        status = Walk(count);
        if (status == kCmpOk) status = CmpBuildScanTables(t, s);
        if (status != kCmpOk) break;
        if (e.nScan == 0) {
            // the stream header carries the first scan's tables and header
            status = a.nStreamKind == kKindCmp ? CmpWriteFileHeader(t, a) : CmpWriteJpegHeader(t, a);
        } else {
            status = CmpBitFlush(t);
            if (status == kCmpOk) status = CmpWriteHuffmanTables(t, s);
            if (status == kCmpOk) status = CmpWriteScanHeader(t, s);
        }
        if (status != kCmpOk) break;
        Pass write{t, s, false, t.plan.pWork8000};
        status = Walk(write);
    }
    return status;
}

} // namespace yx::cmp
