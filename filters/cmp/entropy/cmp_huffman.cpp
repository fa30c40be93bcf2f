// Huffman working tables (the encoder's code table, the decoder's two-level
// lookup table) and the per-thread cache that builds each distinct stored
// table once and keeps it from one image to the next.
#include "cmp_internal.h"

#include <cstdlib>
#include <cstring>

namespace yx::cmp {
namespace {

struct Code {
    uint32_t code;
    int len;
    int symbol;
};

// Canonical codes of a stored table; false when the counts overfill a length.
bool CanonicalCodes(const uint8_t *pTable, int nMaxSymbols, Code *pCodes, int *pn) {
    int k = 0;
    uint32_t code = 0;
    for (int len = 1; len <= 16; ++len) {
        for (int i = 0; i < pTable[len - 1]; ++i) {
            if (k >= nMaxSymbols || code >= (1u << len)) return false;
            pCodes[k] = {code, len, pTable[16 + k]};
            ++k;
            ++code;
        }
        code <<= 1;
    }
    *pn = k;
    return true;
}

int MakeHuffmanEncoder(const uint8_t *pTable, int nKind, int32_t **ppOut) {
    const int entries = nKind == 1 ? 17 : 256;
    Code codes[256];
    int n = 0;
    if (!CanonicalCodes(pTable, nKind == 1 ? 17 : 256, codes, &n)) return nKind == 1 ? kErrDcTable : kErrAcTable;
    auto *t = static_cast<int32_t *>(std::calloc(static_cast<size_t>(entries) * 2, sizeof(int32_t)));
    if (!t) return kErrNoMemory;
    for (int i = 0; i < n; ++i) {
        if (codes[i].symbol >= entries) continue; // outside what the table can code
        t[2 * codes[i].symbol] = codes[i].len;
        t[2 * codes[i].symbol + 1] = static_cast<int32_t>(codes[i].code);
    }
    *ppOut = t;
    return kCmpOk;
}

void FreeDerived(int nKind, void *p) { std::free(p); }

void *StoredTable(const CmpCodecParams &p, int nKind, int i) {
    switch (nKind) {
    case 0: return p.pQuant[i];
    case 1: return p.pDcTable[i];
    default: return p.pAcTable[i];
    }
}

int MakeDerived(int nMode, int nKind, const uint8_t *pCopy, void **ppOut) {
    if (nKind == 0) return CmpMakeQuantTable(nMode, reinterpret_cast<const int32_t *>(pCopy), ppOut);
    if (nMode == 2) return CmpMakeHuffmanDecoder(pCopy, nKind, reinterpret_cast<uint32_t **>(ppOut));
    return MakeHuffmanEncoder(pCopy, nKind, reinterpret_cast<int32_t **>(ppOut));
}

int32_t Extend(uint32_t v, int s) { return v < (1u << (s - 1)) ? static_cast<int32_t>(v) - (1 << s) + 1 : static_cast<int32_t>(v); }

uint32_t Pack(int n, uint32_t mid, int32_t value) {
    return static_cast<uint32_t>(n) | mid << 8 | static_cast<uint32_t>(static_cast<uint16_t>(value)) << 16;
}

// The one-look-up tables (layout in cmp_internal.h). Patterns no code covers
// stay 0, which reads as the two-level lookup's symbol 0 of length 0 in
// every table.
void MakeFastTables(const Code *pCodes, int n, int nKind, uint32_t *pFast) {
    constexpr int F = kFastBits;
    uint32_t *seq = pFast, *band = pFast + (1 << F);
    for (int i = 0; i < n; ++i) {
        const Code &c = pCodes[i];
        if (c.len > F) {
            const uint32_t at = c.code >> (c.len - F);
            seq[at] = kFastSlow;
            if (nKind == 2) band[at] = kFastSlow;
            continue;
        }
        const int avail = F - c.len; // bits after the code inside the index
        const int r = c.symbol >> 4, sz = c.symbol & 15;
        for (uint32_t j = 0; j < (1u << avail); ++j) {
            const uint32_t at = c.code << avail | j;
            // the next k bits after the code, when the index holds them
            auto next = [&](int k) { return k ? j >> (avail - k) : 0u; };
            if (nKind == 1) {
                const int s = c.symbol > 16 ? 0 : c.symbol; // no such category: a difference of 0
                seq[at] = s > avail ? kFastSlow : Pack(c.len + s, 0, s ? Extend(next(s), s) : 0);
                continue;
            }
            if (c.symbol == 0) seq[at] = Pack(c.len, 0, 0);
            else if (sz == 0) seq[at] = Pack(c.len, 16, 0);
            else seq[at] = sz > avail ? kFastSlow : Pack(c.len + sz, static_cast<uint32_t>(r + 1), Extend(next(sz), sz));
            if (sz) band[at] = sz > avail ? kFastSlow : Pack(c.len + sz, static_cast<uint32_t>(r | sz << 4), Extend(next(sz), sz));
            else if (r == 15) band[at] = Pack(c.len, 15, 0);
            else band[at] = r > avail ? kFastSlow : Pack(c.len + r, static_cast<uint32_t>(r), static_cast<int32_t>(next(r)));
        }
    }
}

// The pair table of a sequential AC table: each index's entry, with the
// symbol after it when the whole of that one (code and bits) lies inside the
// index too. The next symbol's entry reads as the same one whatever the
// index's unknown tail bits, since it uses only bits the index holds.
void MakePairTable(const uint32_t *pSeq, uint64_t *pPair) {
    constexpr int F = kFastBits;
    for (uint32_t i = 0; i < (1u << F); ++i) {
        const uint32_t e = pSeq[i];
        const uint32_t n1 = e & 63;
        const uint32_t step1 = (e >> 8) & 31;
        const uint64_t v1 = e >> 16;
        uint64_t out = n1 | (e & kFastSlow) | uint64_t{n1} << 8 | uint64_t{step1 ? step1 : kPairEnd} << 16 | v1 << 32 |
                       v1 << 48;
        if (!(e & kFastSlow) && step1 != 0 && n1 < F) {
            const uint32_t e2 = pSeq[(i << n1) & ((1u << F) - 1)];
            const uint32_t n2 = e2 & 63, step2 = (e2 >> 8) & 31;
            // a code no table covers has no bits: it stays for the next look-up
            if (!(e2 & kFastSlow) && n2 > 0 && n1 + n2 <= F)
                out = (n1 + n2) | uint64_t{n1} << 8 | uint64_t{step1} << 16 | uint64_t{step2 ? step2 : kPairEnd} << 24 |
                      v1 << 32 | uint64_t{e2 >> 16} << 48;
        }
        pPair[i] = out;
    }
}

} // namespace

const uint32_t *CmpFastTables(const uint32_t *pLookup, int nKind) {
    const int W = nKind == 1 ? 11 : 10;
    uint32_t blocks = 0;
    for (uint32_t i = 0; i < (1u << W); ++i)
        if ((pLookup[i] & 0x8000) && (pLookup[i] & 0x7FFF) + 1 > blocks) blocks = (pLookup[i] & 0x7FFF) + 1;
    return pLookup + (size_t{1} << W) + static_cast<size_t>(blocks) * (size_t{1} << (16 - W));
}

int CmpMakeHuffmanDecoder(const uint8_t *pTable, int nKind, uint32_t **ppOut) {
    const int W = nKind == 1 ? 11 : 10;
    const int err = nKind == 1 ? kErrDcTable : kErrAcTable;
    Code codes[256];
    int n = 0;
    if (!CanonicalCodes(pTable, nKind == 1 ? 17 : 256, codes, &n)) return err;
    uint32_t prefixes[256];
    int blocks = 0;
    int blockOf[256];
    for (int i = 0; i < n; ++i) {
        blockOf[i] = -1;
        if (codes[i].len <= W) continue;
        const uint32_t pre = codes[i].code >> (codes[i].len - W);
        int k = 0;
        while (k < blocks && prefixes[k] != pre) ++k;
        if (k == blocks) prefixes[blocks++] = pre;
        blockOf[i] = k;
    }
    const size_t size = (size_t{1} << W) + static_cast<size_t>(blocks) * (size_t{1} << (16 - W));
    // DC: one table; AC: the sequential and the band tables, then the pairs
    // in 64-bit entries (size is even, so they stand aligned)
    const size_t fast = static_cast<size_t>(nKind == 1 ? 1 : 4) << kFastBits;
    auto *t = static_cast<uint32_t *>(std::calloc(size + fast, sizeof(uint32_t)));
    if (!t) return kErrNoMemory;
    MakeFastTables(codes, n, nKind, t + size);
    if (nKind == 2) MakePairTable(t + size, reinterpret_cast<uint64_t *>(t + size + (2u << kFastBits)));
    for (int i = 0; i < n; ++i) {
        const Code &c = codes[i];
        const uint32_t e = static_cast<uint32_t>(c.symbol) | static_cast<uint32_t>(c.len) << 8;
        if (c.len <= W) {
            const uint32_t first = c.code << (W - c.len);
            for (uint32_t j = 0; j < (1u << (W - c.len)); ++j) t[first + j] = e;
        } else {
            const int k = blockOf[i];
            t[c.code >> (c.len - W)] = 0x8000u | static_cast<uint32_t>(k);
            const uint32_t rest = c.code & ((1u << (c.len - W)) - 1);
            const size_t base = (size_t{1} << W) + static_cast<size_t>(k) * (size_t{1} << (16 - W));
            const uint32_t first = rest << (16 - c.len);
            for (uint32_t j = 0; j < (1u << (16 - c.len)); ++j) t[base + first + j] = e;
        }
    }
    *ppOut = t;
    return kCmpOk;
}

int CmpBuildDerived(YorlCmpThreadData &t, int nMode, int nKind) {
    if (nKind < 0 || nKind > 2) return kErrTableKind;
    CmpTableGroup &g = t.groups[nKind];
    const int nComp = t.params.nComponents < 4 ? (t.params.nComponents > 0 ? t.params.nComponents : 1) : 4;
    void *tables[4] = {};
    int32_t sizes[4] = {};
    for (int i = 0; i < nComp; ++i) {
        tables[i] = StoredTable(t.params, nKind, i);
        if (!tables[i]) return nKind == 0 ? kErrQuantTable : nKind == 1 ? kErrDcTable : kErrAcTable;
        int status = CmpTableSize(nKind, tables[i], &sizes[i]);
        if (status != kCmpOk) return status;
    }
    int32_t count = nComp, slots[4];
    int status = CmpDistinctTables(&count, nKind, tables, slots);
    if (status != kCmpOk) return status;
    // entries of the cache the current image uses, in component order of first use
    uint8_t *copies[4] = {};
    void *enc[4] = {}, *dec[4] = {};
    bool taken[4] = {};
    int used = 0;
    int entryOf[4] = {-1, -1, -1, -1};
    for (int i = 0; i < nComp; ++i) {
        if (slots[i] != i) {
            entryOf[i] = entryOf[slots[i]];
            continue;
        }
        int found = -1;
        for (int k = 0; k < g.nCount && found < 0; ++k)
            if (!taken[k] && g.pCopy[k] && std::memcmp(g.pCopy[k], tables[i], static_cast<size_t>(sizes[i])) == 0) {
                int32_t cachedSize;
                if (CmpTableSize(nKind, g.pCopy[k], &cachedSize) == kCmpOk && cachedSize == sizes[i]) found = k;
            }
        if (found >= 0) {
            taken[found] = true;
            copies[used] = g.pCopy[found];
            enc[used] = g.pEncode[found];
            dec[used] = g.pDecode[found];
            g.pCopy[found] = nullptr;
            g.pEncode[found] = g.pDecode[found] = nullptr;
        } else {
            copies[used] = static_cast<uint8_t *>(std::calloc(1, static_cast<size_t>(g.nSize)));
            if (!copies[used]) {
                status = kErrNoMemory;
                break;
            }
            std::memcpy(copies[used], tables[i], nKind == 0 ? 256 : static_cast<size_t>(sizes[i]));
        }
        void **want = nMode == 1 ? &enc[used] : &dec[used];
        if (!*want) {
            status = MakeDerived(nMode, nKind, copies[used], want);
            if (status != kCmpOk) {
                if (found < 0) std::free(copies[used]);
                else ++used; // a cached entry stays
                break;
            }
        }
        entryOf[i] = used++;
    }
    // entries no component uses any more are freed
    for (int k = 0; k < g.nCount; ++k) {
        if (!g.pCopy[k]) continue;
        std::free(g.pCopy[k]);
        FreeDerived(nKind, g.pEncode[k]);
        FreeDerived(nKind, g.pDecode[k]);
    }
    g.nCount = used;
    for (int k = 0; k < 4; ++k) {
        g.pCopy[k] = k < used ? copies[k] : nullptr;
        g.pEncode[k] = k < used ? enc[k] : nullptr;
        g.pDecode[k] = k < used ? dec[k] : nullptr;
    }
    if (status != kCmpOk) return status;
    for (int i = 0; i < 4; ++i) {
        t.apDerived[nKind][i] = i < nComp ? (nMode == 1 ? g.pEncode[entryOf[i]] : g.pDecode[entryOf[i]]) : nullptr;
        t.apFast[nKind][i] = nMode == 2 && nKind != 0 && t.apDerived[nKind][i]
                                 ? CmpFastTables(static_cast<const uint32_t *>(t.apDerived[nKind][i]), nKind)
                                 : nullptr;
    }
    return kCmpOk;
}

void CmpFreeDerivedCache(YorlCmpThreadData &t) {
    for (int kind = 0; kind < 3; ++kind) {
        CmpTableGroup &g = t.groups[kind];
        for (int k = 0; k < 4; ++k) {
            std::free(g.pCopy[k]);
            FreeDerived(kind, g.pEncode[k]);
            FreeDerived(kind, g.pDecode[k]);
            g.pCopy[k] = nullptr;
            g.pEncode[k] = g.pDecode[k] = nullptr;
        }
        g.nCount = 0;
        for (void *&d : t.apDerived[kind]) d = nullptr;
        for (const uint32_t *&f : t.apFast[kind]) f = nullptr;
    }
}

} // namespace yx::cmp
