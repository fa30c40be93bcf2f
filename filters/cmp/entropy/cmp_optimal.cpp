// Huffman tables made to measure for the symbols a scan codes: code lengths
// from the counts, limited to 16 bits with the procedure of ITU-T T.81
// Annex K.2 (which cannot fail), and no code of all 1-bits.
#include "cmp_internal.h"

#include <cstring>

namespace yx::cmp {

void CmpOptimalTable(const uint32_t *pFreq, uint8_t *pTable) {
    int64_t freq[257];
    int codesize[257] = {};
    int others[257];
    bool any = false;
    for (int i = 0; i < 256; ++i) {
        freq[i] = pFreq[i];
        any = any || pFreq[i];
        others[i] = -1;
    }
    if (!any) freq[0] = 1; // a table needs a code to be a table
    freq[256] = 1;         // the reserved code point: no code is all 1-bits
    others[256] = -1;
    for (;;) {
        // the least frequent (the higher symbol on ties), then the next
        int c1 = -1, c2 = -1;
        int64_t v = INT64_MAX;
        for (int i = 0; i <= 256; ++i)
            if (freq[i] && freq[i] <= v) {
                v = freq[i];
                c1 = i;
            }
        v = INT64_MAX;
        for (int i = 0; i <= 256; ++i)
            if (freq[i] && freq[i] <= v && i != c1) {
                v = freq[i];
                c2 = i;
            }
        if (c2 < 0) break;
        freq[c1] += freq[c2];
        freq[c2] = 0;
        ++codesize[c1];
        while (others[c1] >= 0) {
            c1 = others[c1];
            ++codesize[c1];
        }
        others[c1] = c2;
        ++codesize[c2];
        while (others[c2] >= 0) {
            c2 = others[c2];
            ++codesize[c2];
        }
    }
    int bits[33] = {};
    for (int i = 0; i <= 256; ++i)
        if (codesize[i]) bits[codesize[i] < 32 ? codesize[i] : 32]++;
    // length limiting: move pairs of the deepest codes up a level
    for (int i = 32; i > 16; --i)
        while (bits[i] > 0) {
            int j = i - 2;
            while (bits[j] == 0) --j;
            bits[i] -= 2;
            bits[i - 1]++;
            bits[j + 1] += 2;
            bits[j]--;
        }
    int i = 16;
    while (bits[i] == 0) --i;
    bits[i]--; // the reserved code point leaves
    std::memset(pTable, 0, 272);
    for (int k = 1; k <= 16; ++k) pTable[k - 1] = static_cast<uint8_t>(bits[k]);
    int n = 16;
    for (int len = 1; len <= 32; ++len)
        for (int s = 0; s < 256; ++s)
            if (codesize[s] == len) pTable[n++] = static_cast<uint8_t>(s);
}

void CmpStartStatistics(YorlCmpThreadData &t, const CmpScanEntry &s) {
    CmpEncodeState &e = t.enc;
    for (int32_t &f : e.abStats) f = 0;
    const bool luma = s.c[0] == 0;
    if (s.nSs == 0) {
        e.abStats[luma ? 0 : 1] = 1;
        if (luma && s.nComponents > 1) e.abStats[1] = 1;
    }
    if (s.nSe > 0) {
        e.abStats[luma ? 2 : 3] = 1;
        if (luma && s.nComponents > 1) e.abStats[3] = 1;
    }
    for (int k = 0; k < 4; ++k)
        if (e.abStats[k] && t.apStats[k]) std::memset(t.apStats[k], 0, 257 * sizeof(uint32_t));
}

int CmpBuildScanTables(YorlCmpThreadData &t, const CmpScanEntry &s) {
    if (s.nSe == 0 && s.nAh != 0) return kCmpOk; // DC refinement: bits only
    CmpCodecParams &p = t.params;
    const bool luma = s.c[0] == 0;
    for (int part = 0; part < 2; ++part) {
        if (part == 0 ? s.nSs != 0 : s.nSe == 0) continue;
        const int base = part == 0 ? 0 : 2;
        uint8_t *slot0 = part == 0 ? t.aDc[0] : t.aAc[0];
        uint8_t *slot1 = part == 0 ? t.aDc[1] : t.aAc[1];
        uint8_t table[272];
        CmpOptimalTable(CmpStats(t, luma ? base : base + 1), table);
        std::memcpy(slot0, table, part == 0 ? 33 : 272);
        if (luma && s.nComponents > 1) {
            CmpOptimalTable(CmpStats(t, base + 1), table);
            std::memcpy(slot1, table, part == 0 ? 33 : 272);
        }
        for (int k = 0; k < s.nComponents; ++k) {
            const int c = s.c[k];
            uint8_t *use = (luma && k > 0) ? slot1 : slot0;
            if (part == 0) p.pDcTable[c] = use;
            else p.pAcTable[c] = use;
        }
        const int status = CmpBuildDerived(t, 1, part == 0 ? 1 : 2);
        if (status != kCmpOk) return status;
    }
    return kCmpOk;
}

} // namespace yx::cmp
