// Layout selection (colour kind, sampling row, output unit, MCU) and the plan
// by which the image is walked: tiles, the processing window and the bands.
#include "cmp_internal.h"

#include <cstdlib>
#include <cstring>

namespace yx::cmp {
namespace {

bool Known(int32_t k) { return (k >= 1 && k <= 4) || k == 10 || k == 11; }

int64_t RoundUp(int64_t x, int64_t m) { return m > 0 ? (x + m - 1) / m * m : x; }
int64_t RoundDown(int64_t x, int64_t m) { return m > 0 ? x / m * m : x; }

// Stores factors found in a file in a custom row.
void StoreCustom(YorlCmpThreadData &t, int nRow, const int32_t *h, const int32_t *v, int nComponents) {
    CmpSampling &s = t.sampling[nRow];
    int hmax = 1, vmax = 1;
    for (int i = 0; i < 4; ++i) {
        s.h[i] = h[i];
        s.v[i] = v[i];
        if (i < nComponents) {
            if (h[i] > hmax) hmax = h[i];
            if (v[i] > vmax) vmax = v[i];
        }
    }
    s.nComponents = nComponents;
    s.nMcuWidth = 8 * hmax;
    s.nMcuHeight = 8 * vmax;
}

} // namespace

int CmpSelectLayout(YorlCmpThreadData &t, CmpLayoutArgs &a) {
    if (a.nOutputKind == 0) a.nOutputKind = a.nComponents > 2 ? 3 : (a.nBitsPerSample == 12 ? 11 : a.nBitsPerSample / 8);
    if (a.uFlags & kFlagLossless) {
        if (a.nDirection == 2) {
            // colour rows of a gray stream (or gray rows of a colour one)
            // would read past the decoded samples: the stream's own form
            if ((a.nOutputKind == 3) != (a.nComponents > 2))
                a.nOutputKind = a.nComponents > 2 ? 3 : (a.nBitsPerSample == 12 ? 11 : a.nBitsPerSample == 16 ? 2 : 1);
            switch (a.nOutputKind) {
            case 1: a.nColourKind = 0; a.nSamplingRow = 9; break;
            case 2: a.nColourKind = 7; a.nSamplingRow = 11; break;
            case 3: a.nColourKind = 8; a.nSamplingRow = 12; break;
            case 11: a.nColourKind = 6; a.nSamplingRow = 10; break;
            default: break;
            }
        }
        return kCmpOk;
    }
    if (a.nDirection == 2) {
        if (!Known(a.nOutputKind)) a.nOutputKind = a.pH[1] ? 3 : 1;
    } else if (a.nColourKind != 9) {
        int kind = -1;
        for (int k = 0; k < 10 && kind < 0; ++k)
            if (std::memcmp(kColourKinds[k].desc, a.pDesc, sizeof(kColourKinds[k].desc)) == 0) kind = k;
        if (kind < 0) return kErrPixelDesc;
        a.nColourKind = kind;
    }
    int row = -1;
    for (int r = 0; r < 14 && row < 0; ++r) {
        bool same = true;
        for (int i = 0; i < 4 && same; ++i) same = t.sampling[r].h[i] == a.pH[i] && t.sampling[r].v[i] == a.pV[i];
        if (same) row = r;
    }
    if (a.nDirection == 2) {
        int custom = -1;
        if (a.uFlags & kFlagRgb) custom = 6;
        else if (a.uFlags & kFlagLab) custom = 13;
        else if (row < 0 || row == 4 || row == 5) custom = a.nComponents == 4 ? 7 : 6;
        if (custom >= 0) {
            StoreCustom(t, custom, a.pH, a.pV, a.nComponents);
            row = custom;
        }
    } else if (row < 0) {
        return kErrFactors;
    }
    a.nSamplingRow = row;
    a.nBandLimit = 2047;
    return kCmpOk;
}

int CmpSetLayout(YorlCmpThreadData &t, CmpLayoutArgs &a) {
    int status = CmpSelectLayout(t, a);
    if (status != kCmpOk) return status;
    t.nColourKind = a.nColourKind;
    t.nSamplingRow = a.nSamplingRow;
    t.nTableRow = (a.nDirection == 1 && a.nColourKind == 6) ? 8 : a.nSamplingRow;
    t.nOutputUnit = a.nDirection == 1 ? kColourKinds[a.nColourKind].nUnit : a.nOutputKind;
    const CmpSampling &s = t.sampling[a.nSamplingRow];
    if (!(a.uFlags & kFlagLossless)) {
        t.nMcuW = s.nMcuWidth;
        t.nMcuH = s.nMcuHeight;
    }
    t.nScanComponents = s.nComponents;
    for (int i = 0; i < 4; ++i) t.aBlocksPerComponent[i] = i < s.nComponents ? s.h[i] * s.v[i] : 0;
    const int u = t.nOutputUnit;
    t.nOutputRowBytes = u == 10 ? t.nMcuW / 2 : u == 11 ? t.nMcuW * 3 / 2 : u * t.nMcuW;
    t.plan.nBandLimit = 2047;
    return kCmpOk;
}

int CmpOutputBits(int nComponents, const int32_t *pDesc, int32_t nColourKind, int32_t nOutputKind) {
    if (nOutputKind >= 1 && nOutputKind <= 4) return 8 * nOutputKind;
    if (nOutputKind == 10) return 4;
    if (nOutputKind == 11) return 12;
    if (nColourKind < 0 || nColourKind > 10) return kErrColourKind;
    int bits = 0;
    for (int i = 0; i < nComponents && i < 4; ++i) bits += pDesc[i] + pDesc[4 + i];
    return bits > 0 ? bits : kErrPixelDesc;
}

int CmpPlanTiles(CmpPlan &pl, const CmpPlanArgs &a) {
    const int64_t W = a.W, H = a.H, Mw = a.Mw, Mh = a.Mh, b = a.bits;
    if (W <= 0 || H <= 0) return kErrImageSize;
    if (Mw <= 0 || Mh <= 0 || b <= 0) return kErrTileSize;
    auto rb = [&](int64_t x) { return (x * b + 7) / 8; };
    int64_t TW = a.TW, TL = a.TL, tw, tl;
    if (TW < W) {
        if (TW <= 0 || TW % Mw) return kErrTileSize;
        tw = TW;
    } else {
        TW = W;
        tw = RoundUp(W, Mw);
    }
    if (TL < H) {
        if (TL <= 0 || TL % Mh) return kErrTileSize;
        tl = TL;
    } else {
        TL = H;
        tl = RoundUp(H, Mh);
    }
    const int64_t mw = W < Mw ? W : Mw, mh = H < Mh ? H : Mh;
    int64_t C = a.C, R = a.R, B = a.B, win = 0, rows = 0;
    int state = 0;
    bool fromBudget = false;
    if (!(C && R) && !B) {
        C = W;
        R = TW < W ? TL : Mh;
    } else if (C && R) {
        if (C < mw || R < mh) return kErrWindow;
        B = 0;
    }
    for (int round = 0; round < 64; ++round) {
        if (!B) {
            fromBudget = false;
            if (C < TW) {
                state = 0;
                win = RoundDown(C, Mw);
                rows = mh;
            } else if (R < TL) {
                state = 1;
                win = TW;
                rows = RoundDown(R, Mh);
            } else if (C < W) {
                state = 2;
                win = RoundDown(C, TW);
                rows = TL;
            } else {
                state = 3;
                win = W;
                rows = R < H ? RoundDown(R, TL) : H;
            }
        } else {
            fromBudget = true;
            if (B < rb(TW) * TL) {
                if (B < rb(mw) * mh) return kErrWindow;
                if (B < rb(TW) * mh) {
                    state = 0;
                    rows = mh;
                    win = Mw * (B / (mh * rb(Mw)));
                } else {
                    state = 1;
                    win = TW;
                    rows = Mh * (B / (rb(TW) * Mh));
                }
            } else if (B < rb(W) * H) {
                if (B < rb(W) * TL) {
                    state = 2;
                    rows = TL;
                    win = TW * (B / (rb(TW) * TL));
                } else {
                    state = 3;
                    win = W;
                    rows = TL * (B / (rb(W) * TL));
                }
            } else {
                state = 3;
                win = W;
                rows = H;
            }
        }
        if (win <= 0) win = state == 0 ? Mw : TW;
        if (rows <= 0) rows = Mh;
        if (rb(win) <= 65536) break;
        // one window row must fit 64 KB: plan again with a budget
        B = rows * 65536;
        C = R = 0;
    }
    // band width in MCUs
    const int64_t T = tw / Mw, K = win / Mw, limit = 2047;
    int64_t band = 1;
    if (state == 0 && fromBudget) {
        int64_t best = -1, bestM = K;
        for (int64_t i = 1; i * i <= T; ++i) {
            if (T % i) continue;
            const int64_t cand[2] = {T / i, i};
            for (int64_t e : cand) {
                if (e * Mw > limit || e > K || e <= 0) continue;
                const int64_t M = K - K % e;
                if (M <= 0) continue;
                const int64_t N = (T + M - 1) / M;
                const int64_t cost = (T / e) * N * N;
                if (best < 0 || cost < best) {
                    best = cost;
                    band = e;
                    bestM = M;
                }
            }
        }
        win = bestM * Mw;
    } else {
        const int64_t X = state == 0 ? K : T;
        for (int64_t i = 1; i * i <= X && i <= limit / Mw; ++i) {
            if (X % i) continue;
            const int64_t e = X / i;
            if (T % e == 0 && e <= limit / Mw) {
                band = e;
                break;
            }
            if (T % i == 0) band = i;
        }
    }
    pl.nTileW = static_cast<int32_t>(tw);
    pl.nTileL = static_cast<int32_t>(tl);
    pl.nImageW = static_cast<int32_t>(RoundUp(W, tw));
    pl.nImageH = static_cast<int32_t>(RoundUp(H, tl));
    pl.nBandWidth = static_cast<int32_t>(band * Mw);
    pl.nBandLimit = static_cast<int32_t>(limit);
    pl.nState = state;
    switch (state) {
    case 0: pl.nStepWidth = pl.nWindowWidth = static_cast<int32_t>(win); pl.nWindowRows = static_cast<int32_t>(Mh); break;
    case 1: pl.nStepWidth = pl.nWindowWidth = pl.nTileW; pl.nWindowRows = static_cast<int32_t>(rows); break;
    case 2:
        pl.nStepWidth = pl.nTileW;
        pl.nWindowWidth = static_cast<int32_t>(win);
        pl.nWindowRows = pl.nTileL;
        break;
    default:
        pl.nStepWidth = pl.nTileW;
        pl.nWindowWidth = pl.nImageW;
        pl.nWindowRows = rows == H ? pl.nImageH : static_cast<int32_t>(rows);
        break;
    }
    pl.tile[0] = 0;
    pl.tile[1] = 0;
    pl.tile[2] = pl.nStepWidth - 1;
    pl.tile[3] = static_cast<int32_t>(Mh) - 1;
    pl.window[0] = 0;
    pl.window[1] = 0;
    pl.window[2] = pl.nWindowWidth - 1;
    pl.window[3] = pl.nWindowRows - 1;
    return kCmpOk;
}

void CmpWindowFromTile(CmpPlan &pl, int32_t W, int32_t H) {
    pl.window[0] = pl.tile[0];
    pl.window[1] = pl.tile[1];
    switch (pl.nState) {
    case 0:
        for (int i = 0; i < 4; ++i) pl.window[i] = pl.tile[i];
        break;
    case 1: {
        pl.window[2] = pl.tile[2];
        const int32_t tileBottom = (pl.tile[1] / pl.nTileL + 1) * pl.nTileL - 1;
        const int32_t b = pl.tile[1] + pl.nWindowRows - 1;
        pl.window[3] = b < tileBottom ? b : tileBottom;
        break;
    }
    case 2: {
        int32_t r = pl.tile[0] + pl.nWindowWidth;
        if (W < pl.nImageW && r > pl.nImageW) r = pl.nImageW;
        pl.window[2] = r - 1;
        pl.window[3] = pl.tile[1] + pl.nTileL - 1;
        break;
    }
    default:
        pl.window[2] = pl.nImageW - 1;
        pl.window[3] = pl.tile[1] + pl.nWindowRows - 1;
        if (pl.window[3] >= H) pl.window[3] = pl.nImageH - 1;
        break;
    }
}

int CmpNextTile(CmpPlan &pl, int32_t W, int32_t H, int32_t Mh) {
    const int32_t r = pl.tile[2];
    const int32_t tw = pl.nTileW, tl = pl.nTileL, step = pl.nStepWidth;
    if ((r + 1) % tw != 0) {
        const int32_t pos = (r + 1) % tw;
        pl.tile[0] = r + 1;
        pl.tile[2] = pos + step >= tw ? r + (tw - pos) : r + step;
        return 0;
    }
    if ((pl.tile[3] + 1) % tl == 0) {
        if (r + 1 < W) {
            pl.tile[0] = r + 1;
            pl.tile[2] = r + (step < tw ? step : tw);
            pl.tile[1] = pl.tile[1] / tl * tl;
            pl.tile[3] = pl.tile[1] + Mh - 1;
        } else if (pl.tile[3] + 1 >= H) {
            return 2;
        } else {
            pl.tile[0] = 0;
            pl.tile[2] = step - 1;
            pl.tile[1] = pl.tile[3] + 1;
            pl.tile[3] += Mh;
        }
        return 1;
    }
    pl.tile[0] = pl.tile[0] / tw * tw;
    pl.tile[2] = pl.tile[0] + step - 1;
    pl.tile[1] = pl.tile[3] + 1;
    pl.tile[3] += Mh;
    return 0;
}

int CmpTableSize(int nKind, const void *pTable, int32_t *pSize) {
    if (nKind == 0) {
        const auto *q = static_cast<const int32_t *>(pTable);
        int32_t n = 64;
        for (int i = 0; i < 64; ++i)
            if (q[i] == 0) {
                n = i;
                break;
            }
        *pSize = 4 * n;
        return kCmpOk;
    }
    if (nKind != 1 && nKind != 2) return kErrTableKind;
    const auto *h = static_cast<const uint8_t *>(pTable);
    int32_t n = 16;
    for (int i = 0; i < 16; ++i) n += h[i];
    *pSize = n;
    if (nKind == 1 && (n < 17 || n > 33)) return kErrDcTable;
    if (nKind == 2 && (n < 16 || n > 272)) return kErrAcTable;
    return kCmpOk;
}

int CmpDistinctTables(int32_t *pnCount, int nKind, void *const *ppTables, int32_t *pSlots) {
    const int32_t n = *pnCount;
    int32_t sizes[4] = {};
    int32_t distinct = 0;
    for (int32_t i = 0; i < n && i < 4; ++i) {
        int status = CmpTableSize(nKind, ppTables[i], &sizes[i]);
        if (status != kCmpOk) return status;
        int32_t slot = -1;
        for (int32_t j = 0; j < i && slot < 0; ++j)
            if (ppTables[j] == ppTables[i]) slot = pSlots[j];
        for (int32_t j = 0; j < i && slot < 0; ++j)
            if (pSlots[j] == j && sizes[j] == sizes[i] &&
                std::memcmp(ppTables[j], ppTables[i], static_cast<size_t>(sizes[i])) == 0)
                slot = j;
        if (slot < 0) {
            slot = i;
            ++distinct;
        }
        pSlots[i] = slot;
    }
    *pnCount = distinct;
    return kCmpOk;
}

void CmpFreeTableGroups(YorlCmpThreadData &t) { CmpFreeDerivedCache(t); }

} // namespace yx::cmp
