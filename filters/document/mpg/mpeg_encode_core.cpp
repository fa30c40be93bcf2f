// The encoder's picture coding: motion estimation, prediction, frame or field
// DCT, transform, quantisation under rate control, variable-length coding and
// reconstruction through the decoder's own inverse path.
#include "mpeg_encode.h"

#include "mpg_dsp.h"
#include "mpg_vlc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace yx::mpg::enc {

namespace {

// ---- constant tables ------------------------------------------------------

struct Code {
    uint16_t bits;
    // Zero marks a combination without a code; PutAc relies on it to fall back to the escape.
    uint8_t len;
};

// Filled once by Build and only read afterwards, so threads can share it without a lock. The
// transform and the code writers need it, so BuildTables has to run before them.
struct Tables {
    double basis[8][8];
    // Indexed by the increment itself, 1 to 33; entry 0 stays empty.
    Code addrInc[34];
    Code mbType[4][32]; // by picture type, by decoder flags
    Code cbp[64];
    Code motion[17];
    Code dc[2][12];
    // The indices after the table choice are the run (0..31) and the absolute level (up to 40).
    // The sign is not part of the code and is written after it.
    Code dct[2][32][41]; // B-14 (after the first coefficient), B-15
};
Tables g_tables;
std::once_flag g_once;

// Turns a string of '0' and '1' into a right-aligned value and its length: "0101" becomes bits 5,
// len 4. The length has to be kept because leading zeros count.
Code CodeOf(const char *bits) {
    Code c{0, 0};
    for (; *bits; ++bits) c.bits = static_cast<uint16_t>(c.bits << 1 | (*bits == '1')), ++c.len;
    return c;
}

void Build() {
    Tables &t = g_tables;
    // The rows form an orthonormal cosine basis: the constant row is scaled by sqrt(1/8), the
    // others by 1/2. Applying it to rows and then columns therefore needs no further scaling.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            t.basis[i][j] = (i == 0 ? std::sqrt(0.125) : 0.5) * std::cos(M_PI / 8.0 * i * (j + 0.5));
    auto each = [](VlcId id, auto fn) {
        const VlcTable &tab = Vlc(id);
        for (int i = 0; i < tab.count; ++i) fn(tab.codes[i].value, CodeOf(tab.codes[i].bits));
    };
    each(kVlcMbAddrInc, [&](int v, Code c) {
        if (v >= 1 && v <= 33) t.addrInc[v] = c;
    });
    // Picture types start at 1, so the first entry only fills index 0 and the loop below leaves it
    // out.
    const VlcId types[4] = {kVlcMbTypeI, kVlcMbTypeI, kVlcMbTypeP, kVlcMbTypeB};
    for (int p = 1; p <= 3; ++p) each(types[p], [&](int v, Code c) { t.mbType[p][v] = c; });
    each(kVlcCbp, [&](int v, Code c) { t.cbp[v] = c; });
    each(kVlcMotion, [&](int v, Code c) { t.motion[v] = c; });
    each(kVlcDcLuma, [&](int v, Code c) { t.dc[0][v] = c; });
    each(kVlcDcChroma, [&](int v, Code c) { t.dc[1][v] = c; });
    for (int k = 0; k < 2; ++k)
        each(k ? kVlcDctB15 : kVlcDctB14, [&](int v, Code c) {
            // End of block and escape are not run and level pairs; the block writers put them out
            // as literal bits. The other values hold the run above the low eight bits and the
            // level in them.
            if (v == kDctEob || v == kDctEscape) return;
            const int run = v >> 8, level = v & 0xFF;
            if (run < 32 && level <= 40) t.dct[k][run][level] = c;
        });
}

// decoder's macroblock_type flags from the records' own
int DecoderFlags(int type) {
    return (type & kIntra ? kMbIntra : 0) | (type & kPattern ? kMbPattern : 0) | (type & kBackward ? kMbBackward : 0) |
           (type & kForward ? kMbForward : 0) | (type & kQuant ? kMbQuant : 0);
}

// non-linear m (1..112) to quantiser_scale_code
int NonLinearCode(int m) {
    // Entry code - 1 is the largest m that still takes that code. For m = 8 the search passes 7
    // and stops at 9, giving code 8; for m = 10 it stops at 11, giving code 9. Anything above the
    // last bound but one ends at 31.
    static const uint8_t kUpper[31] = {1,  2,  3,  4,  5,  6,  7,  9,  11, 13, 15, 17,  19,  21,  23,  26,
                                       29, 33, 37, 41, 45, 49, 53, 60, 67, 75, 83, 90, 100, 107, 112};
    int code = 1;
    while (code < 31 && m > kUpper[code - 1]) ++code;
    return code;
}

// ---- distances on luminance -----------------------------------------------

#if defined(__SSE2__)
// Sixteen samples a row in one register: sums of absolute differences by
// psadbw, half samples by pavgb ((a + b + 1) >> 1, as the standard's
// two-sample average) or in 16 bits for the four-sample one.
inline __m128i Load16(const uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }

// Reads a 17th column when hx is set and the row below when hy is set, so the caller must keep the
// block that far inside the area; Search does so by allowing no half step past its last whole
// position.
inline __m128i HalfRow(const uint8_t *p, int lx, int hx, int hy) {
    if (!hx && !hy) return Load16(p);
    if (!hy) return _mm_avg_epu8(Load16(p), Load16(p + 1));
    if (!hx) return _mm_avg_epu8(Load16(p), Load16(p + lx));
    // Averaging two rounded averages would round twice and differ from (a + b + c + d + 2) >> 2,
    // so the four samples are added in 16 bits. The largest sum, 4 * 255 + 2, fits easily.
    const __m128i z = _mm_setzero_si128(), two = _mm_set1_epi16(2);
    const __m128i a = Load16(p), b = Load16(p + 1), c = Load16(p + lx), d = Load16(p + lx + 1);
    const __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, z), _mm_unpacklo_epi8(b, z)),
                                     _mm_add_epi16(_mm_unpacklo_epi8(c, z), _mm_unpacklo_epi8(d, z)));
    const __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, z), _mm_unpackhi_epi8(b, z)),
                                     _mm_add_epi16(_mm_unpackhi_epi8(c, z), _mm_unpackhi_epi8(d, z)));
    return _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(lo, two), 2), _mm_srli_epi16(_mm_add_epi16(hi, two), 2));
}

// psadbw leaves one partial sum in each 64-bit half; both are added here.
inline int Total(__m128i sad) { return _mm_cvtsi128_si32(_mm_add_epi32(sad, _mm_srli_si128(sad, 8))); }

// Sum of squared differences of 16 samples, as four 32-bit parts.
inline __m128i Squares(__m128i x, __m128i y) {
    const __m128i z = _mm_setzero_si128();
    // Differences lie within -255..255, so they fit 16 bits, and the multiply-add squares them and
    // joins neighbours into 32-bit sums.
    const __m128i lo = _mm_sub_epi16(_mm_unpacklo_epi8(x, z), _mm_unpacklo_epi8(y, z));
    const __m128i hi = _mm_sub_epi16(_mm_unpackhi_epi8(x, z), _mm_unpackhi_epi8(y, z));
    return _mm_add_epi32(_mm_madd_epi16(lo, lo), _mm_madd_epi16(hi, hi));
}

inline int Total32(__m128i v) {
    v = _mm_add_epi32(v, _mm_srli_si128(v, 8));
    return _mm_cvtsi128_si32(_mm_add_epi32(v, _mm_srli_si128(v, 4)));
}

// Full-sample sum of absolute differences; past dlim (checked every four
// rows) the part summed so far, which is dlim or more as the whole would be.
inline int Dist1Full(const uint8_t *ref, const uint8_t *blk, int lx, int h, int dlim) {
    __m128i s = _mm_setzero_si128();
    // Rows go in fours, so h must be a multiple of 4; the callers pass 8 or 16.
    for (int j = 0; j < h; j += 4) {
        for (int k = 0; k < 4; ++k, ref += lx, blk += lx) s = _mm_add_epi64(s, _mm_sad_epu8(Load16(ref), Load16(blk)));
        // A result of dlim or more only says "not better", so the caller must test with a strict
        // less-than. The form without SSE2 tests after every row and may return another partial
        // sum, but both accept the same candidates with the same distance.
        if (Total(s) >= dlim) break;
    }
    return Total(s);
}

int Dist1(const uint8_t *ref, const uint8_t *blk, int lx, int hx, int hy, int h) {
    __m128i s = _mm_setzero_si128();
    for (int j = 0; j < h; ++j, ref += lx, blk += lx) s = _mm_add_epi64(s, _mm_sad_epu8(HalfRow(ref, lx, hx, hy), Load16(blk)));
    return Total(s);
}

// The worst case, 256 samples that differ by 255, is 16646400 and fits an int.
int Dist2(const uint8_t *ref, const uint8_t *blk, int lx, int hx, int hy, int h) {
    __m128i s = _mm_setzero_si128();
    for (int j = 0; j < h; ++j, ref += lx, blk += lx) s = _mm_add_epi32(s, Squares(HalfRow(ref, lx, hx, hy), Load16(blk)));
    return Total32(s);
}

// bidirectional: the two predictions averaged first
template <bool SQUARE>
int BDist(const uint8_t *pf, const uint8_t *pb, const uint8_t *blk, int lx, int hxf, int hyf, int hxb, int hyb,
          int h) {
    __m128i s = _mm_setzero_si128();
    for (int j = 0; j < h; ++j, pf += lx, pb += lx, blk += lx) {
        const __m128i v = _mm_avg_epu8(HalfRow(pf, lx, hxf, hyf), HalfRow(pb, lx, hxb, hyb));
        // The two measures gather in lanes of different width, four of 32 bits for squares and two
        // of 64 for absolute differences, so each needs its own final addition.
        if (SQUARE) s = _mm_add_epi32(s, Squares(v, Load16(blk)));
        else s = _mm_add_epi64(s, _mm_sad_epu8(v, Load16(blk)));
    }
    return SQUARE ? Total32(s) : Total(s);
}
#else
// Full-sample sum of absolute differences that stops once it reaches dlim.
inline int Dist1Full(const uint8_t *ref, const uint8_t *blk, int lx, int h, int dlim) {
    int s = 0;
    for (int j = 0; j < h; ++j) {
        int row = 0;
        for (int i = 0; i < 16; ++i) row += std::abs(static_cast<int>(ref[i]) - blk[i]);
        s += row;
        // The test sits between rows, so the sum for an accepted candidate is complete.
        if (s >= dlim) break;
        ref += lx;
        blk += lx;
    }
    return s;
}

inline int HalfSample(const uint8_t *p, int lx, int hx, int hy, int i) {
    if (hx && hy) return (p[i] + p[i + 1] + p[i + lx] + p[i + lx + 1] + 2) >> 2;
    if (hx) return (p[i] + p[i + 1] + 1) >> 1;
    if (hy) return (p[i] + p[i + lx] + 1) >> 1;
    return p[i];
}

int Dist1(const uint8_t *ref, const uint8_t *blk, int lx, int hx, int hy, int h) {
    int s = 0;
    for (int j = 0; j < h; ++j, ref += lx, blk += lx)
        for (int i = 0; i < 16; ++i) s += std::abs(HalfSample(ref, lx, hx, hy, i) - blk[i]);
    return s;
}

int Dist2(const uint8_t *ref, const uint8_t *blk, int lx, int hx, int hy, int h) {
    int s = 0;
    for (int j = 0; j < h; ++j, ref += lx, blk += lx)
        for (int i = 0; i < 16; ++i) {
            const int d = HalfSample(ref, lx, hx, hy, i) - blk[i];
            s += d * d;
        }
    return s;
}

// bidirectional: the two predictions averaged first
template <bool SQUARE>
int BDist(const uint8_t *pf, const uint8_t *pb, const uint8_t *blk, int lx, int hxf, int hyf, int hxb, int hyb,
          int h) {
    int s = 0;
    for (int j = 0; j < h; ++j, pf += lx, pb += lx, blk += lx)
        for (int i = 0; i < 16; ++i) {
            const int v = (HalfSample(pf, lx, hxf, hyf, i) + HalfSample(pb, lx, hxb, hyb, i) + 1) >> 1;
            const int d = v - blk[i];
            s += SQUARE ? d * d : std::abs(d);
        }
    return s;
}

#endif

// Returns the sum of squared deviations over 256 samples, 256 times the variance, which puts it on
// the same scale as Dist2 over a macroblock. Half the samples at 100 and half at 110 give 2828800
// - 2822400 = 6400, or 25 a sample.
int Variance(const uint8_t *p, int lx) {
    int s = 0, s2 = 0;
    for (int j = 0; j < 16; ++j, p += lx)
        for (int i = 0; i < 16; ++i) {
            s += p[i];
            s2 += p[i] * p[i];
        }
    // The sum can reach 65280, whose square no longer fits 32 bits.
    return s2 - static_cast<int>((int64_t{s} * s) / 256);
}

// ---- motion search --------------------------------------------------------

// A reference area: the source samples for the full search and the
// reconstructed ones for the half-sample refinement, with their stride.
struct RefArea {
    const uint8_t *org;
    const uint8_t *rec;
    int lx, w, h; // h: lines of the area (a field or the frame)
};

struct Vec {
    // Measured from the area's origin, not from the block, until SetVec makes them relative.
    // Non-negative values let >> 1 give the whole sample and & 1 the half.
    int x, y; // absolute, half samples
    int d;
};

// Full search around (i0, j0) within sx, sy, then half-sample refinement.
Vec Search(const RefArea &a, const uint8_t *blk, int bh, int i0, int j0, int sx, int sy) {
    // The window is cut so that a block never leaves the area. With w 352, i0 336 and sx 15 the
    // columns are 321..336. The start (i0, j0) itself must lie inside, as it is measured without a
    // check.
    const int ilow = std::max(0, i0 - sx), ihigh = std::min(a.w - 16, i0 + sx);
    const int jlow = std::max(0, j0 - sy), jhigh = std::min(a.h - bh, j0 + sy);
    int imin = i0, jmin = j0;
    // The limit of 65536 exceeds the largest possible sum, 256 * 255 = 65280, so the start
    // position is always summed in full. Being measured first, it also wins ties.
    int dmin = Dist1Full(a.org + static_cast<ptrdiff_t>(j0) * a.lx + i0, blk, a.lx, bh, 65536);
    const auto visit = [&](int i, int j) {
        // Passing the best distance so far lets hopeless candidates stop early.
        const int d = Dist1Full(a.org + static_cast<ptrdiff_t>(j) * a.lx + i, blk, a.lx, bh, dmin);
        if (d < dmin) {
            dmin = d;
            imin = i;
            jmin = j;
        }
    };
    // rings of growing size, each clockwise from its top left corner: the
    // top edge rightwards, the right edge down, the bottom edge leftwards,
    // the left edge up, each cut to the area (ties go to the first visited)
    const int sxy = std::max(sx, sy);
    // Each edge leaves out the corner that the next one begins with, so no position is measured
    // twice. A larger sx or sy sets the number of rings, and the tests against the window drop
    // what lies beyond the smaller one.
    for (int l = 1; l <= sxy; ++l) {
        const int left = i0 - l, right = i0 + l, top = j0 - l, bottom = j0 + l;
        if (top >= jlow && top <= jhigh)
            for (int i = std::max(left, ilow), e = std::min(right - 1, ihigh); i <= e; ++i) visit(i, top);
        if (right >= ilow && right <= ihigh)
            for (int j = std::max(top, jlow), e = std::min(bottom - 1, jhigh); j <= e; ++j) visit(right, j);
        if (bottom >= jlow && bottom <= jhigh)
            for (int i = std::min(right, ihigh), e = std::max(left + 1, ilow); i >= e; --i) visit(i, bottom);
        if (left >= ilow && left <= ihigh)
            for (int j = std::min(bottom, jhigh), e = std::max(top + 1, jlow); j >= e; --j) visit(left, j);
    }
    // half samples on the reconstructed reference
    imin *= 2;
    jmin *= 2;
    // One half step to each side, except at the border of the area. For imin 0 only 0 and 1 are
    // tried; at the last position 2 * (w - 16) only that and one less, so no sample beyond the
    // area is read.
    const int xl = imin - (imin > 0), xh = imin + (imin < 2 * (a.w - 16));
    const int yl = jmin - (jmin > 0), yh = jmin + (jmin < 2 * (a.h - bh));
    // The distance starts over because the whole-sample one was measured on source samples, not on
    // the reconstruction. The whole position is tried again among up to nine.
    Vec best{imin, jmin, 65536};
    for (int j = yl; j <= yh; ++j)
        for (int i = xl; i <= xh; ++i) {
            const int d = Dist1(a.rec + static_cast<ptrdiff_t>(j >> 1) * a.lx + (i >> 1), blk, a.lx, i & 1, j & 1, bh);
            if (d < best.d) best = Vec{i, j, d};
        }
    return best;
}

inline const uint8_t *At(const uint8_t *p, int lx, const Vec &v) {
    return p + static_cast<ptrdiff_t>(v.y >> 1) * lx + (v.x >> 1);
}
// Squared error of a found vector on the reconstruction, the measure that mode decisions compare
// with Variance; the search itself ranks by absolute differences.
inline int D2(const RefArea &a, const uint8_t *blk, const Vec &v, int h) {
    return Dist2(At(a.rec, a.lx, v), blk, a.lx, v.x & 1, v.y & 1, h);
}
// The stride of f serves both references, so they must be of the same kind, two frames or two
// fields.
inline int BD(const RefArea &f, const Vec &vf, const RefArea &b, const Vec &vb, const uint8_t *blk, int h, bool sq) {
    const uint8_t *pf = At(f.rec, f.lx, vf), *pb = At(b.rec, b.lx, vb);
    return sq ? BDist<true>(pf, pb, blk, f.lx, vf.x & 1, vf.y & 1, vb.x & 1, vb.y & 1, h)
              : BDist<false>(pf, pb, blk, f.lx, vf.x & 1, vf.y & 1, vb.x & 1, vb.y & 1, h);
}

// One picture in progress.
struct Pic {
    _MPEGENCODER *e;
    int structure; // 1 top, 2 bottom, 3 frame
    int type;      // 1 I, 2 P, 3 B
    bool secondField;
    bool ipflag; // second field of an I frame, coded as P
    // Each is an array of three planes. The pointers are borrowed from the record's frame buffers,
    // so a Pic must not outlive the coding of its frame.
    uint8_t **cur, **curSrc, **oldRef, **newRef, **oldSrc, **newSrc, **pred;
    const _MPEGMOTIONDATA *md;
    // One record a macroblock in raster order. Estimation fills them, PutPicture completes them
    // with quantiser, cbp and skipping, and Reconstruct reads them.
    MbInfo *mb;
    // nBlocksPerMb blocks for each macroblock: transform output at first, then quantised in place
    // by PutPicture.
    int16_t (*blocks)[64];
};

// A field's best vector over the allowed reference fields.
struct FieldVec {
    Vec v;
    int sel;
};

// Searches the fields a field block may take: ties to the lower select.
FieldVec BestField(const RefArea area[2], const bool allowed[2], const uint8_t *blk, int bh, int i0, int j0, int sx,
                   int sy) {
    // A select of -1 means nothing was searched. Callers index with sel, so at least one field has
    // to be allowed.
    FieldVec best{{0, 0, 0}, -1};
    for (int s = 0; s < 2; ++s) {
        if (!allowed[s]) continue;
        const Vec v = Search(area[s], blk, bh, i0, j0, sx, sy);
        if (best.sel < 0 || v.d < best.v.d) best = FieldVec{v, s};
    }
    return best;
}

// Which of six candidates wins: a and b are the two prediction kinds (frame
// and field, or field and 16 x 8), each forward, backward and interpolated.
// 0 a-interp, 1 b-interp, 2 a-fwd, 3 b-fwd, 4 a-bwd, 5 b-bwd
int ChooseSix(int ai, int bi, int af, int bf, int ab, int bb) {
    // The tests are strict, so a tie goes to the later candidate: if all six are equal the result
    // is 5. Callers read the result by parts: an odd one means kind b, below 2 is interpolated, 2
    // and 3 forward, 4 and 5 backward.
    if (ai < bi && ai < af && ai < bf && ai < ab && ai < bb) return 0;
    if (bi < af && bi < bf && bi < ab && bi < bb) return 1;
    if (af < bf && af < ab && af < bb) return 2;
    if (bf < ab && bf < bb) return 3;
    if (ab < bb) return 4;
    return 5;
}

// Turns an absolute position into a displacement by taking off the block's own position in half
// samples. A block at x 32 passes x2 = 64, so v.x = 69 becomes 5, two and a half samples to the
// right.
void SetVec(MbInfo &m, int k, int dir, const Vec &v, int x2, int y2, int sel) {
    m.mv[k][dir][0] = v.x - x2;
    m.mv[k][dir][1] = v.y - y2;
    m.sel[k][dir] = sel;
}

// ---- motion estimation ----------------------------------------------------

// A fresh record: intra, or without motion compensation (a zero vector of
// the given motion type), its variance kept.
void Reset(MbInfo &m, int type, int motion, int var) {
    // Clears the whole record, including vectors, selects, skipped and act. Activities must
    // therefore run after estimation, as it does from PutPicture.
    m = MbInfo{};
    m.type = type;
    m.motion = motion;
    m.var = var;
}

// Chooses type, motion and vectors for one macroblock of a frame picture. Candidates are ranked by
// absolute differences; the winner's squared error is then weighed against the source variance,
// for intra, and in P pictures against the zero vector.
void EstimateFrame(Pic &p, int x, int y, MbInfo &m) {
    _MPEGENCODER *e = p.e;
    const int W = e->nCodedWidth, H = e->nCodedHeight;
    const uint8_t *blk = p.curSrc[0] + static_cast<ptrdiff_t>(y) * W + x;
    const int var = Variance(blk, W);
    Reset(m, p.type == 1 ? kIntra : 0, kMcFrame, var);
    if (p.type == 1) return;
    const bool fpfd = e->nFramePredFrameDct != 0;
    const RefArea fwd{p.oldSrc[0], p.oldRef[0], W, W, H};
    const RefArea bwd{p.newSrc[0], p.newRef[0], W, W, H};
    // the fields of each reference and of the macroblock
    const RefArea fwdF[2] = {{p.oldSrc[0], p.oldRef[0], 2 * W, W, H / 2},
                             {p.oldSrc[0] + W, p.oldRef[0] + W, 2 * W, W, H / 2}};
    const RefArea bwdF[2] = {{p.newSrc[0], p.newRef[0], 2 * W, W, H / 2},
                             {p.newSrc[0] + W, p.newRef[0] + W, 2 * W, W, H / 2}};
    const uint8_t *blkF[2] = {blk, blk + W};
    const bool both[2] = {true, true};
    const _MPEGMOTIONDATA &md = *p.md;
    int vmc;
    if (p.type == 2) {
        const Vec f = Search(fwd, blk, 16, x, y, md.nSearchWidthForward, md.nSearchHeightForward);
        bool field = false;
        FieldVec fv[2];
        if (!fpfd) {
            // Each field of the macroblock may refer to either field of the reference. Rows are
            // field rows here, so the start row and the vertical range are halved.
            for (int k = 0; k < 2; ++k)
                fv[k] = BestField(fwdF, both, blkF[k], 8, x, y / 2, md.nSearchWidthForward,
                                  md.nSearchHeightForward >> 1);
            // Two field vectors cost more bits than one frame vector, and on equal distances the
            // frame vector stays.
            field = fv[0].v.d + fv[1].v.d < f.d;
        }
        if (field) {
            m.motion = kMcField;
            vmc = 0;
            for (int k = 0; k < 2; ++k) {
                vmc += Dist2(At(fwdF[fv[k].sel].rec, 2 * W, fv[k].v), blkF[k], 2 * W, fv[k].v.x & 1, fv[k].v.y & 1, 8);
                // The vertical origin is y because the block starts at field row y / 2, which is y
                // in half samples.
                SetVec(m, k, 0, fv[k].v, 2 * x, y, fv[k].sel);
            }
        } else {
            vmc = D2(fwd, blk, f, 16);
            SetVec(m, 0, 0, f, 2 * x, 2 * y, 0);
        }
        // Intra is taken when prediction leaves more energy than the block has about its own mean,
        // but not below a mean squared error of 9 a sample (2304 in all), where prediction is good
        // enough.
        if (vmc > var && vmc >= 9 * 256) {
            Reset(m, kIntra, kMcFrame, var);
            return;
        }
        // Squared error of the zero vector, which can be coded without any vector bits.
        const int z = Dist2(p.oldRef[0] + static_cast<ptrdiff_t>(y) * W + x, blk, W, 0, 0, 16);
        // The vector must earn its bits: the zero vector has to be more than a quarter worse and
        // at least 2304. With vmc 4000, a z of 4900 gives 19600 against 20000 and the vector is
        // dropped.
        if (4 * z > 5 * vmc && z >= 9 * 256) {
            m.type = kForward;
            m.var = vmc;
        } else {
            Reset(m, 0, kMcFrame, z);
        }
        return;
    }
    // B
    const Vec f = Search(fwd, blk, 16, x, y, md.nSearchWidthForward, md.nSearchHeightForward);
    const Vec b = Search(bwd, blk, 16, x, y, md.nSearchWidthBackward, md.nSearchHeightBackward);
    if (fpfd) {
        // With frame prediction only, three squared errors decide. On ties forward goes before
        // backward, and either before interpolation.
        const int vf = D2(fwd, blk, f, 16), vb = D2(bwd, blk, b, 16), vi = BD(fwd, f, bwd, b, blk, 16, true);
        if (vf <= vb && vf <= vi) {
            m.type = kForward;
            vmc = vf;
        } else if (vb <= vi) {
            m.type = kBackward;
            vmc = vb;
        } else {
            m.type = kForward | kBackward;
            vmc = vi;
        }
        // Both vectors are stored whichever direction won; the type flags tell the later steps
        // which to use.
        SetVec(m, 0, 0, f, 2 * x, 2 * y, 0);
        SetVec(m, 0, 1, b, 2 * x, 2 * y, 0);
    } else {
        FieldVec ff[2], fb[2];
        for (int k = 0; k < 2; ++k) {
            ff[k] = BestField(fwdF, both, blkF[k], 8, x, y / 2, md.nSearchWidthForward, md.nSearchHeightForward >> 1);
            fb[k] = BestField(bwdF, both, blkF[k], 8, x, y / 2, md.nSearchWidthBackward,
                              md.nSearchHeightBackward >> 1);
        }
        // The interpolated candidate joins the best forward and the best backward vector found
        // separately; no joint search is made.
        const int di = BD(fwd, f, bwd, b, blk, 16, false);
        int dfi = 0;
        for (int k = 0; k < 2; ++k) dfi += BD(fwdF[ff[k].sel], ff[k].v, bwdF[fb[k].sel], fb[k].v, blkF[k], 8, false);
        const int choice = ChooseSix(di, dfi, f.d, ff[0].v.d + ff[1].v.d, b.d, fb[0].v.d + fb[1].v.d);
        const bool field = choice & 1;
        // Bit 0 stands for forward and bit 1 for backward. Choice 3, field forward, gives dirs 1;
        // choice 0 gives 3, both.
        const int dirs = choice < 2 ? 3 : choice < 4 ? 1 : 2;
        m.type = (dirs & 1 ? kForward : 0) | (dirs & 2 ? kBackward : 0);
        if (!field) {
            SetVec(m, 0, 0, f, 2 * x, 2 * y, 0);
            SetVec(m, 0, 1, b, 2 * x, 2 * y, 0);
            // The winner is measured again in squares, as the absolute sums that ranked it cannot
            // be compared with var.
            vmc = dirs == 3 ? BD(fwd, f, bwd, b, blk, 16, true) : dirs == 1 ? D2(fwd, blk, f, 16) : D2(bwd, blk, b, 16);
        } else {
            m.motion = kMcField;
            vmc = 0;
            for (int k = 0; k < 2; ++k) {
                SetVec(m, k, 0, ff[k].v, 2 * x, y, ff[k].sel);
                SetVec(m, k, 1, fb[k].v, 2 * x, y, fb[k].sel);
                if (dirs == 3)
                    vmc += BD(fwdF[ff[k].sel], ff[k].v, bwdF[fb[k].sel], fb[k].v, blkF[k], 8, true);
                else if (dirs == 1)
                    vmc += Dist2(At(fwdF[ff[k].sel].rec, 2 * W, ff[k].v), blkF[k], 2 * W, ff[k].v.x & 1,
                                 ff[k].v.y & 1, 8);
                else
                    vmc += Dist2(At(bwdF[fb[k].sel].rec, 2 * W, fb[k].v), blkF[k], 2 * W, fb[k].v.x & 1,
                                 fb[k].v.y & 1, 8);
            }
        }
    }
    m.var = vmc;
    if (vmc > var && vmc >= 9 * 256) {
        Reset(m, kIntra, kMcFrame, var);
    }
}

// The counterpart of EstimateFrame for field pictures: x and y count in the field, and the rival
// to one 16 x 16 vector is a pair for the upper and lower 16 x 8 halves.
void EstimateField(Pic &p, int x, int y, MbInfo &m) {
    _MPEGENCODER *e = p.e;
    const int W = e->nCodedWidth, H = e->nCodedHeight, lx = 2 * W, FH = H / 2;
    const int parity = p.structure == 2 ? 1 : 0;
    const uint8_t *blk = p.curSrc[0] + parity * W + static_cast<ptrdiff_t>(y) * lx + x;
    const int var = Variance(blk, lx);
    Reset(m, p.type == 1 ? kIntra : 0, kMcField, var);
    if (p.type == 1) return;
    const _MPEGMOTIONDATA &md = *p.md;
    // forward reference fields: in a second P field the opposite parity is
    // the first field of this very frame
    RefArea fwdF[2], bwdF[2];
    for (int s = 0; s < 2; ++s) {
        // Only the opposite parity qualifies. Its reconstruction has to be finished in cur, which
        // holds because CodeFrame completes the first field before it starts the second.
        const bool own = p.type == 2 && p.secondField && s != parity;
        fwdF[s] = RefArea{(own ? p.curSrc[0] : p.oldSrc[0]) + s * W, (own ? p.cur[0] : p.oldRef[0]) + s * W, lx, W, FH};
        bwdF[s] = RefArea{p.newSrc[0] + s * W, p.newRef[0] + s * W, lx, W, FH};
    }
    bool fwdAllowed[2] = {true, true};
    if (p.ipflag) fwdAllowed[parity] = false;
    const bool both[2] = {true, true};
    // The vertical ranges are given in frame lines and halved for fields.
    const int sxf = md.nSearchWidthForward, syf = md.nSearchHeightForward >> 1;
    const int sxb = md.nSearchWidthBackward, syb = md.nSearchHeightBackward >> 1;
    const uint8_t *half[2] = {blk, blk + 8 * lx};
    auto d2 = [&](const RefArea &a, const uint8_t *b, const FieldVec &fv, int h) {
        return Dist2(At(a.rec, lx, fv.v), b, lx, fv.v.x & 1, fv.v.y & 1, h);
    };
    int vmc;
    const FieldVec f16 = BestField(fwdF, fwdAllowed, blk, 16, x, y, sxf, syf);
    FieldVec f8[2];
    for (int k = 0; k < 2; ++k) f8[k] = BestField(fwdF, fwdAllowed, half[k], 8, x, y + 8 * k, sxf, syf);
    if (p.type == 2) {
        // Distances of the two halves are added to compare with the whole block; a tie keeps the
        // single vector.
        if (f8[0].v.d + f8[1].v.d < f16.v.d) {
            m.motion = kMc16x8;
            vmc = 0;
            for (int k = 0; k < 2; ++k) {
                vmc += d2(fwdF[f8[k].sel], half[k], f8[k], 8);
                SetVec(m, k, 0, f8[k].v, 2 * x, 2 * (y + 8 * k), f8[k].sel);
            }
        } else {
            vmc = d2(fwdF[f16.sel], blk, f16, 16);
            SetVec(m, 0, 0, f16.v, 2 * x, 2 * y, f16.sel);
        }
        if (vmc > var && vmc >= 9 * 256) {
            Reset(m, kIntra, kMcField, var);
            return;
        }
        // This field stops before the zero-vector test, since coding without a vector means
        // prediction from the field of the same parity, which is not allowed here.
        if (p.ipflag) {
            m.type = kForward;
            m.var = vmc;
            return;
        }
        const int z = Dist2(p.oldRef[0] + parity * W + static_cast<ptrdiff_t>(y) * lx + x, blk, lx, 0, 0, 16);
        if (4 * z > 5 * vmc && z >= 9 * 256) {
            m.type = kForward;
            m.var = vmc;
        } else {
            Reset(m, 0, kMcField, z);
            // Reset has set the select to 0, but prediction without a vector reads the field of
            // the picture's own parity.
            m.sel[0][0] = parity;
        }
        return;
    }
    // B
    const FieldVec b16 = BestField(bwdF, both, blk, 16, x, y, sxb, syb);
    FieldVec b8[2];
    for (int k = 0; k < 2; ++k) b8[k] = BestField(bwdF, both, half[k], 8, x, y + 8 * k, sxb, syb);
    // Absolute differences here, as ChooseSix compares them with the search distances.
    const int di = BD(fwdF[f16.sel], f16.v, bwdF[b16.sel], b16.v, blk, 16, false);
    int d8i = 0;
    for (int k = 0; k < 2; ++k) d8i += BD(fwdF[f8[k].sel], f8[k].v, bwdF[b8[k].sel], b8[k].v, half[k], 8, false);
    const int choice = ChooseSix(di, d8i, f16.v.d, f8[0].v.d + f8[1].v.d, b16.v.d, b8[0].v.d + b8[1].v.d);
    const bool by8 = choice & 1;
    const int dirs = choice < 2 ? 3 : choice < 4 ? 1 : 2;
    m.type = (dirs & 1 ? kForward : 0) | (dirs & 2 ? kBackward : 0);
    if (!by8) {
        SetVec(m, 0, 0, f16.v, 2 * x, 2 * y, f16.sel);
        SetVec(m, 0, 1, b16.v, 2 * x, 2 * y, b16.sel);
        vmc = dirs == 3   ? BD(fwdF[f16.sel], f16.v, bwdF[b16.sel], b16.v, blk, 16, true)
              : dirs == 1 ? d2(fwdF[f16.sel], blk, f16, 16)
                          : d2(bwdF[b16.sel], blk, b16, 16);
    } else {
        m.motion = kMc16x8;
        vmc = 0;
        for (int k = 0; k < 2; ++k) {
            SetVec(m, k, 0, f8[k].v, 2 * x, 2 * (y + 8 * k), f8[k].sel);
            SetVec(m, k, 1, b8[k].v, 2 * x, 2 * (y + 8 * k), b8[k].sel);
            vmc += dirs == 3   ? BD(fwdF[f8[k].sel], f8[k].v, bwdF[b8[k].sel], b8[k].v, half[k], 8, true)
                   : dirs == 1 ? d2(fwdF[f8[k].sel], half[k], f8[k], 8)
                               : d2(bwdF[b8[k].sel], half[k], b8[k], 8);
        }
    }
    m.var = vmc;
    // vmc now holds the squared error of the chosen mode, so the intra test is the one used for P
    // pictures.
    if (vmc > var && vmc >= 9 * 256) {
        Reset(m, kIntra, kMcField, var);
    }
}

// ---- prediction -----------------------------------------------------------

void PredictMb(Pic &p, int x, int y, const MbInfo &m) {
    _MPEGENCODER *e = p.e;
    const int W = e->nCodedWidth, H = e->nCodedHeight, cw = e->nChromaWidth, ch = e->nChromaHeight;
    const int chroma = e->nChromaFormat;
    // An intra macroblock is treated as a difference from mid-grey, so Transform and Reconstruct
    // need no case of their own. It also fits the DC predictors, which restart at 0 rather than at
    // mid-scale.
    if (m.type & kIntra) {
        // every sample 128
        const int parity = p.structure == 2 ? 1 : 0;
        const bool fieldPic = p.structure != 3;
        for (int c = 0; c < 3; ++c) {
            const int pw = c ? cw : W;
            int bx = x, by = y, bw = 16, bh = 16;
            if (c && chroma != 3) bx /= 2, bw = 8;
            if (c && chroma == 1) by /= 2, bh = 8;
            const int stride = fieldPic ? 2 * pw : pw;
            // The rows lie apart by the picture's stride; in a field picture the lines between
            // belong to the other field and must stay untouched.
            uint8_t *d = p.pred[c] + (fieldPic ? parity * pw : 0) + static_cast<ptrdiff_t>(by) * stride + bx;
            for (int j = 0; j < bh; ++j) std::memset(d + static_cast<ptrdiff_t>(j) * stride, 128, bw);
        }
        return;
    }
    int type = m.type;
    const int motion = m.motion;
    // Changes only the local copy. The record keeps its missing forward flag, by which PutPicture
    // recognises a macroblock it may skip.
    if (!(type & (kForward | kBackward))) type |= kForward; // no motion compensation: zero vector
    // The first direction overwrites the prediction and the second is averaged into it, so the
    // flag turns true only after one direction is done.
    bool avg = false;
    for (int s = 0; s < 2; ++s) {
        if (!(type & (s ? kBackward : kForward))) continue;
        uint8_t **ref = s ? p.newRef : p.oldRef;
        if (p.structure == 3) {
            if (motion == kMcFrame) {
                PredictMacroblock(ref, p.pred, W, H, cw, ch, chroma, -1, -1, x, y, 16, m.mv[0][s][0], m.mv[0][s][1],
                                  avg);
            } else {
                // Each field of the macroblock is predicted on its own: 8 field rows from row y /
                // 2 of the selected field into field k.
                for (int k = 0; k < 2; ++k)
                    PredictMacroblock(ref, p.pred, W, H, cw, ch, chroma, m.sel[k][s], k, x, y / 2, 8, m.mv[k][s][0],
                                      m.mv[k][s][1], avg);
            }
        } else {
            const int parity = p.structure == 2 ? 1 : 0;
            // Must pick the same store as EstimateField did: a second P field finds its opposite
            // parity in the frame being coded. With another choice the vector would point into the
            // wrong picture.
            auto store = [&](int sel) { return (s == 0 && p.type == 2 && p.secondField && sel != parity) ? p.cur : ref; };
            if (motion == kMcField) {
                PredictMacroblock(store(m.sel[0][s]), p.pred, W, H, cw, ch, chroma, m.sel[0][s], parity, x, y, 16,
                                  m.mv[0][s][0], m.mv[0][s][1], avg);
            } else {
                for (int k = 0; k < 2; ++k)
                    PredictMacroblock(store(m.sel[k][s]), p.pred, W, H, cw, ch, chroma, m.sel[k][s], parity, x,
                                      y + 8 * k, 8, m.mv[k][s][0], m.mv[k][s][1], avg);
            }
        }
        avg = true;
    }
}

// ---- blocks ---------------------------------------------------------------

// Where block b of the macroblock at (x, y) lies in plane c.
struct Place {
    int c;
    ptrdiff_t off; // from the plane's start
    int stride;
};

Place BlockPlace(const Pic &p, int b, int x, int y, int dctType) {
    const _MPEGENCODER *e = p.e;
    const bool fieldPic = p.structure != 3;
    const int parity = p.structure == 2 ? 1 : 0;
    Place r{0, 0, 0};
    int pw = e->nCodedWidth, px = x, py = y, step = 1, first = 0;
    if (b < 4) {
        px += (b & 1) * 8;
        // With field DCT the upper two blocks take the even lines and the lower two the odd ones,
        // each with a doubled step.
        if (dctType) first = b >> 1, step = 2;
        else first = 8 * (b >> 1);
    } else {
        // Chroma blocks alternate between the two planes, even numbers in plane 1 and odd ones in
        // plane 2.
        r.c = (b & 1) ? 2 : 1;
        pw = e->nChromaWidth;
        if (e->nChromaFormat != 3) px /= 2;
        // A 4:2:0 macroblock has a single 8 x 8 block in each chroma plane, which is frame coded
        // whatever dctType says.
        if (e->nChromaFormat == 1) py /= 2;
        else if (dctType) first = (b & 2) >> 1, step = 2;
        else first = 8 * ((b & 2) >> 1);
        // Blocks 8 to 11 exist only in 4:4:4 and cover the right half: block 10 lies in plane 1, 8
        // columns in and, with frame DCT, 8 lines down.
        px += b & 8;
    }
    const int stride = fieldPic ? 2 * pw : pw;
    r.off = (fieldPic ? parity * pw : 0) + static_cast<ptrdiff_t>(py + first) * stride + px;
    r.stride = step * stride;
    return r;
}

#if defined(__SSE2__)
// The same sums in the same order, two outputs a register: the products and
// additions of each lane round as the one-at-a-time form's do.
void ForwardDct(int16_t *blk, const int *x) {
    const double(*c)[8] = g_tables.basis;
    // The transposed basis puts neighbouring outputs side by side in memory, so one register
    // gathers two of them while k runs in the scalar order.
    alignas(16) double ct[8][8]; // ct[k][j] = c[j][k]
    for (int k = 0; k < 8; ++k)
        for (int j = 0; j < 8; ++j) ct[k][j] = c[j][k];
    alignas(16) double tmp[64];
    for (int i = 0; i < 8; ++i) {
        __m128d s[4] = {_mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd()};
        for (int k = 0; k < 8; ++k) {
            const __m128d v = _mm_set1_pd(static_cast<double>(x[8 * i + k]));
            for (int q = 0; q < 4; ++q) s[q] = _mm_add_pd(s[q], _mm_mul_pd(_mm_load_pd(&ct[k][2 * q]), v));
        }
        for (int q = 0; q < 4; ++q) _mm_store_pd(&tmp[8 * i + 2 * q], s[q]);
    }
    // Slightly less than a half, so exact halves round down in both forms: 2.5 becomes 2 and -2.5
    // becomes -3. The two forms must use the same constant to give the same stream.
    const __m128d half = _mm_set1_pd(0.499999), one = _mm_set1_pd(1.0);
    for (int i = 0; i < 8; ++i) {
        __m128d s[4] = {_mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd()};
        for (int k = 0; k < 8; ++k) {
            const __m128d v = _mm_set1_pd(c[i][k]);
            for (int q = 0; q < 4; ++q) s[q] = _mm_add_pd(s[q], _mm_mul_pd(v, _mm_load_pd(&tmp[8 * k + 2 * q])));
        }
        for (int q = 0; q < 4; ++q) {
            // floor: truncation, one less where that went up
            const __m128d a = _mm_add_pd(s[q], half);
            // Truncation goes towards zero, so for a negative fraction it lands above the value:
            // -1.3 gives -1, which exceeds it, and one is taken off for -2.
            const __m128d t = _mm_cvtepi32_pd(_mm_cvttpd_epi32(a));
            const __m128d f = _mm_sub_pd(t, _mm_and_pd(_mm_cmpgt_pd(t, a), one));
            const __m128i n = _mm_cvttpd_epi32(f);
            blk[8 * i + 2 * q] = static_cast<int16_t>(_mm_cvtsi128_si32(n));
            blk[8 * i + 2 * q + 1] = static_cast<int16_t>(_mm_cvtsi128_si32(_mm_srli_si128(n, 4)));
        }
    }
}
#else
// Rows first, then columns, in double precision; the rounding to integers happens only once, at
// the end.
void ForwardDct(int16_t *blk, const int *x) {
    const double(*c)[8] = g_tables.basis;
    double tmp[64];
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            double s = 0;
            for (int k = 0; k < 8; ++k) s += c[j][k] * x[8 * i + k];
            tmp[8 * i + j] = s;
        }
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
            double s = 0;
            for (int k = 0; k < 8; ++k) s += c[i][k] * tmp[8 * k + j];
            blk[8 * i + j] = static_cast<int16_t>(std::floor(s + 0.499999));
        }
}
#endif

// Source minus prediction, block by block, then the transform. PredictMb and DctTypeDecision must
// have run, because the prediction and dctType are both read here.
void Transform(Pic &p, int x, int y, const MbInfo &m, int16_t (*blocks)[64]) {
    const int n = p.e->nBlocksPerMb;
    for (int b = 0; b < n; ++b) {
        const Place pl = BlockPlace(p, b, x, y, m.dctType);
        const uint8_t *s = p.curSrc[pl.c] + pl.off, *q = p.pred[pl.c] + pl.off;
        int diff[64];
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i) diff[8 * j + i] = s[j * pl.stride + i] - q[j * pl.stride + i];
        ForwardDct(blocks[b], diff);
    }
}

// Compares the residual of the even lines with that of the odd lines below them. If they move
// together frame DCT packs them better, otherwise each field is transformed on its own.
void DctTypeDecision(Pic &p, int x, int y, MbInfo &m) {
    m.dctType = 0;
    // Field pictures have no such choice, and nFramePredFrameDct rules field DCT out.
    if (p.structure != 3 || p.e->nFramePredFrameDct) return;
    const int W = p.e->nCodedWidth;
    const uint8_t *s = p.curSrc[0] + static_cast<ptrdiff_t>(y) * W + x, *q = p.pred[0] + static_cast<ptrdiff_t>(y) * W + x;
    int s0 = 0, s1 = 0, q0 = 0, q1 = 0, s01 = 0;
    for (int j = 0; j < 16; j += 2) {
        for (int i = 0; i < 16; ++i) {
            const int d0 = s[j * W + i] - q[j * W + i], d1 = s[(j + 1) * W + i] - q[(j + 1) * W + i];
            s0 += d0;
            q0 += d0 * d0;
            s1 += d1;
            q1 += d1 * d1;
            s01 += d0 * d1;
        }
    }
    // The product of both fields' squared deviations over 128 samples each. The test below is the
    // correlation coefficient against 0.5; if either field's residual is flat the product is 0 and
    // field DCT is taken.
    const double v = (q0 - (s0 * s0) / 128.0) * (q1 - (s1 * s1) / 128.0);
    if (v > 0 && (s01 - (s0 * s1) / 128.0) / std::sqrt(v) > 0.5) m.dctType = 0;
    else m.dctType = 1;
}

// ---- quantisation ---------------------------------------------------------

// n / d exactly for n < 2^21 and 0 < d < 2048: a product with the reciprocal
// rounded up, whose error stays below 1/d.
struct Divider {
    // The default of 0 only lets arrays be declared; the entries must be assigned before use.
    uint64_t r = 0;
    Divider() = default;
    // For d = 3 the reciprocal is 1431655766, and 5 times that shifted down by 32 gives 1. A
    // divisor of 0 is not allowed, and so neither is a matrix entry of 0.
    explicit Divider(uint32_t d) : r(((uint64_t{1} << 32) + d - 1) / d) {}
    uint32_t operator()(uint32_t n) const { return static_cast<uint32_t>((n * r) >> 32); }
};

// Dividers of a weighting matrix's 64 entries, made once a picture.
struct MatrixDividers {
    Divider d[64];
    explicit MatrixDividers(const uint8_t *matrix) {
        for (int i = 0; i < 64; ++i) d[i] = Divider(matrix[i]);
    }
};

void QuantIntra(const _MPEGENCODER *e, const MatrixDividers &byW, int16_t *blk, int mquant) {
    // The DC step is 8, 4, 2 or 1 for precision 0 to 3.
    const int d = 8 >> e->nIntraDcPrecision;
    const int x = blk[0];
    // Rounds to nearest on the absolute value, so both signs behave alike: -100 with step 8 gives
    // -(104 / 8) = -13. Neither mquant nor the matrix plays a part.
    blk[0] = static_cast<int16_t>(x >= 0 ? (x + (d >> 1)) / d : -((-x + (d >> 1)) / d));
    // The largest level that the escape codes of each standard can carry.
    const int clipTo = e->bMpeg1 ? 255 : 2047;
    const Divider byQ(static_cast<uint32_t>(2 * mquant));
    for (int i = 1; i < 64; ++i) {
        const int v = blk[i], W = e->aIntraMatrix[i];
        int y = static_cast<int>(byW.d[i](static_cast<uint32_t>(32 * std::abs(v) + (W >> 1))));
        // The added 3/4 of mquant is a rounding share of 3/8 of a step. For v 100, W 16 and mquant
        // 8 the first division gives 200, then (200 + 6) / 16 = 12.
        y = static_cast<int>(byQ(static_cast<uint32_t>(y + ((3 * mquant + 2) >> 2))));
        if (y > clipTo) y = clipTo;
        blk[i] = static_cast<int16_t>(v >= 0 ? y : -y);
    }
}

// Works without the rounding share of QuantIntra, so small differences fall to zero: with W 16 and
// mquant 8, v = 7 gives 14 / 16 = 0 and v = 100 gives 200 / 16 = 12. The result tells whether a
// level is left, which becomes the block's cbp bit.
bool QuantNonIntra(const _MPEGENCODER *e, const MatrixDividers &byW, int16_t *blk, int mquant) {
    const int clipTo = e->bMpeg1 ? 255 : 2047;
    bool any = false;
    const Divider byQ(static_cast<uint32_t>(2 * mquant));
    for (int i = 0; i < 64; ++i) {
        const int v = blk[i], W = e->aNonIntraMatrix[i];
        int y = static_cast<int>(byQ(byW.d[i](static_cast<uint32_t>(32 * std::abs(v) + (W >> 1)))));
        if (y > clipTo) y = clipTo;
        if (y) any = true;
        blk[i] = static_cast<int16_t>(v >= 0 ? y : -y);
    }
    return any;
}

// The decoder's inverse quantisation of a block in raster order.
void Dequant(const _MPEGENCODER *e, int16_t *blk, bool intra, int mquant) {
    const uint8_t *matrix = intra ? e->aIntraMatrix : e->aNonIntraMatrix;
    int sum = 0;
    for (int i = 0; i < 64; ++i) {
        const int c = blk[i];
        int v;
        if (intra && i == 0) {
            // Undoes the DC step of QuantIntra: multiplies by 8, 4, 2 or 1.
            v = c * (1 << (3 - e->nIntraDcPrecision));
        } else if (c == 0) {
            v = 0;
        } else {
            const int m = std::abs(c), W = matrix[i];
            // Non-intra levels are rebuilt at the middle of their step, as they were cut off
            // rather than rounded. With W 16 and mquant 8 a level of 12 gives (25 * 128) >> 5 =
            // 100, and as intra 96.
            v = intra ? (m * W * mquant) >> 4 : ((2 * m + 1) * W * mquant) >> 5;
            // MPEG-1 keeps mismatch small by making each value odd, towards zero: 96 becomes 95
            // and 95 stays. It is done before the sign is put back.
            if (e->bMpeg1 && v) v = (v - 1) | 1;
            if (c < 0) v = -v;
        }
        v = std::clamp(v, -2048, 2047);
        blk[i] = static_cast<int16_t>(v);
        sum += v;
    }
    // MPEG-2 instead makes the sum of the whole block odd by flipping the lowest bit of the last
    // coefficient. The sum has to be taken after clamping, as a decoder does.
    if (!e->bMpeg1 && !(sum & 1)) blk[63] = static_cast<int16_t>(blk[63] ^ 1);
}

// ---- variable-length writing ----------------------------------------------

inline void PutCode(_MPEGENCODER *e, const Code &c) { PutBits(e, c.bits, c.len); }

void PutAddrInc(_MPEGENCODER *e, int inc) {
    // Each escape stands for 33, and the loop leaves 1 to 33 for the table. An increment of 70
    // becomes two escapes and the code for 4.
    while (inc > 33) {
        PutBits(e, 0x08, 11);
        inc -= 33;
    }
    PutCode(e, g_tables.addrInc[inc]);
}

void PutMotion(_MPEGENCODER *e, int dmv, int fcode) {
    const int r = fcode - 1, f = 1 << r;
    // Vectors count modulo 32 * f, so a difference outside -16 * f..16 * f - 1 is moved by one
    // period: with fcode 1, 20 is sent as -12. One correction is made, so the input must lie
    // within one period of the range.
    if (dmv > 16 * f - 1) dmv -= 32 * f;
    else if (dmv < -16 * f) dmv += 32 * f;
    const int t = std::abs(dmv) + f - 1;
    // The code takes the high part and r residual bits the rest. With fcode 2, -7 gives t = 8,
    // code 4, sign 1 and residual 0. A zero difference gives code 0 with neither sign nor
    // residual.
    const int code = t >> r;
    PutCode(e, g_tables.motion[code]);
    if (code) PutBits(e, dmv < 0 ? 1 : 0, 1);
    if (r > 0 && code) PutBits(e, static_cast<uint32_t>(t & (f - 1)), r);
}

void PutDc(_MPEGENCODER *e, int diff, int cc) {
    const int a = std::abs(diff);
    // The size is the number of bits in the absolute difference, 0 for none. The table has sizes
    // up to 11, so the difference must stay within 2047.
    int size = 0;
    while ((1 << size) <= a) ++size;
    PutCode(e, g_tables.dc[cc ? 1 : 0][size]);
    // Negative values are sent as diff + 2^size - 1, whose top bit is 0: -5 has size 3 and is sent
    // as 2, 010, while 5 is sent as 101.
    if (size) PutBits(e, static_cast<uint32_t>(diff < 0 ? diff + (1 << size) - 1 : diff), size);
}

void PutAc(_MPEGENCODER *e, int run, int level, bool b15) {
    const int a = std::abs(level);
    if (a <= 40 && run < 32) {
        const Code &c = g_tables.dct[b15 ? 1 : 0][run][a];
        if (c.len) {
            PutBits(e, c.bits, c.len);
            PutBits(e, level < 0 ? 1 : 0, 1);
            return;
        }
    }
    // Escape: six bits of prefix, six of run, then the level itself with its sign. It serves pairs
    // outside the table as well as those inside without a code.
    PutBits(e, 1, 6);
    PutBits(e, static_cast<uint32_t>(run), 6);
    if (!e->bMpeg1) {
        PutBits(e, static_cast<uint32_t>(level) & 0xFFF, 12);
    } else {
        // MPEG-1 levels take 8 bits within -127..127 and 16 beyond: 200 is written as 00 C8, -200
        // as 80 38.
        if (level > 127) PutBits(e, 0, 8);
        else if (level < -127) PutBits(e, 0x80, 8);
        PutBits(e, static_cast<uint32_t>(level) & 0xFF, 8);
    }
}

void PutIntraBlock(_MPEGENCODER *e, const int16_t *blk, int cc) {
    // The DC goes out as the difference from the last intra block of the same component, so blocks
    // must be written in order. PutPicture sets the predictors to 0 wherever a decoder does.
    PutDc(e, blk[0] - e->aDcPredictor[cc], cc);
    e->aDcPredictor[cc] = blk[0];
    const uint8_t *scan = e->nAlternateScan ? kAlternate : kZigZag;
    const bool b15 = e->nIntraVlcFormat != 0;
    int run = 0;
    for (int n = 1; n < 64; ++n) {
        const int v = blk[scan[n]];
        if (v) {
            PutAc(e, run, v, b15);
            run = 0;
        } else {
            ++run;
        }
    }
    // Zeros after the last level are never written, this end code covers them. It is 0110 in table
    // B-15 and 10 in B-14.
    if (b15) PutBits(e, 6, 4);
    else PutBits(e, 2, 2);
}

void PutNonIntraBlock(_MPEGENCODER *e, const int16_t *blk) {
    const uint8_t *scan = e->nAlternateScan ? kAlternate : kZigZag;
    int run = 0;
    bool first = true;
    for (int n = 0; n < 64; ++n) {
        const int v = blk[scan[n]];
        if (!v) {
            ++run;
            continue;
        }
        // At the very start of a block an end code cannot occur, so a level of 1 takes the short
        // form 1 plus sign. This needs at least one level in the block, which the cbp bit ensures.
        if (first && run == 0 && (v == 1 || v == -1)) PutBits(e, v < 0 ? 3 : 2, 2);
        else PutAc(e, run, v, false);
        first = false;
        run = 0;
    }
    PutBits(e, 2, 2);
}

// ---- rate control within a picture ----------------------------------------

double BlockVariance(const uint8_t *p, int lx) {
    int s = 0, s2 = 0;
    for (int j = 0; j < 8; ++j, p += lx)
        for (int i = 0; i < 8; ++i) {
            s += p[i];
            s2 += p[i] * p[i];
        }
    // The variance of one sample, divided by 64, unlike the undivided sum from Variance.
    return s2 / 64.0 - (s / 64.0) * (s / 64.0);
}

// Sets act for each macroblock to one more than the smallest variance among its 8 x 8 luminance
// blocks, taken from the source. One flat block is enough to call for a fine quantiser, since
// errors show there; the added 1 keeps act positive.
void Activities(Pic &p) {
    _MPEGENCODER *e = p.e;
    const int W = e->nCodedWidth;
    const bool fieldPic = p.structure != 3;
    const int lx = fieldPic ? 2 * W : W;
    const uint8_t *base = p.curSrc[0] + (p.structure == 2 ? W : 0);
    int k = 0;
    for (int j = 0; j < e->nMbRowsPerPicture; ++j)
        for (int i = 0; i < e->nMbWidth; ++i, ++k) {
            const uint8_t *q = base + static_cast<ptrdiff_t>(16 * j) * lx + 16 * i;
            double v = 1e300;
            for (int b = 0; b < 4; ++b) v = std::min(v, BlockVariance(q + (b & 1) * 8 + (b >> 1) * 8 * lx, lx));
            // Interlaced frame pictures also try the four blocks made of single-field lines: b >>
            // 1 picks the field and the stride is doubled.
            if (!fieldPic && !e->nProgressiveSequence)
                for (int b = 0; b < 4; ++b) v = std::min(v, BlockVariance(q + (b & 1) * 8 + (b >> 1) * W, 2 * W));
            p.mb[k].act = v + 1.0;
        }
}

// Sets the bit target and the virtual buffer for one picture. It runs before the picture header is
// written, so that dStartBits makes the header part of the picture's cost.
void RcInitPicture(Pic &p) {
    _MPEGENCODER *e = p.e;
    const double R = e->dRemaining;
    double T;
    switch (p.type) {
    case 1:
        // The remaining bits are shared by complexity, a B picture counting 1.4 times less. With R
        // 690000, complexities in the ratio 160 : 60 : 42, 4 P and 10 B pictures, the divisor is 1
        // + 1.5 + 1.875 and T is 157714.
        T = std::floor(R / (1.0 + e->nNp * e->dXp / e->dXi + e->nNb * e->dXb / (1.4 * e->dXi)) + 0.5);
        e->dD = e->dD0i;
        break;
    case 2:
        T = std::floor(R / (e->nNp + e->nNb * e->dXb / (1.4 * e->dXp)) + 0.5);
        e->dD = e->dD0p;
        break;
    default:
        T = std::floor(R / (e->nNb + 1.4 * e->nNp * e->dXp / e->dXb) + 0.5);
        e->dD = e->dD0b;
        break;
    }
    const double tmin = std::floor(e->nBitRate / (8.0 * e->dFrameRate) + 0.5);
    // At least an eighth of an average picture, also when the group is overspent and R is
    // negative. The negated test catches a result that is not a number too, as from 0 / 0.
    if (!(T >= tmin)) T = tmin;
    e->dTarget = T;
    e->dStartBits = BitCount(e);
    e->dQSum = 0;
    Activities(p);
    e->dActSum = 0;
}

// mquant (and its code) from m on the picture's scale
void FromScale(const _MPEGENCODER *e, double q, int *pMquant, int *pCode) {
    // Both scales start from the same q. The linear one allows even values only: q = 13 gives
    // floor(7.0) * 2 = 14 and code 7.
    if (e->nQScaleType) {
        const int m = std::clamp(static_cast<int>(std::floor(q + 0.5)), 1, 112);
        *pCode = NonLinearCode(m);
        *pMquant = kNonLinearScale[*pCode];
    } else {
        *pMquant = std::clamp(2 * static_cast<int>(std::floor(q / 2.0 + 0.5)), 2, 62);
        *pCode = *pMquant / 2;
    }
}

// Gives the quantiser that the first slice header carries, from the buffer fullness alone as no
// activity has been weighed yet. With dD = 10 * r / 31 the result is 20 with code 10.
void RcFirstQuant(_MPEGENCODER *e, int *pMquant, int *pCode) {
    const double q = e->dD / e->nRcR;
    if (e->nQScaleType) {
        FromScale(e, std::floor(62.0 * q + 0.5), pMquant, pCode);
    } else {
        *pMquant = std::clamp(2 * static_cast<int>(std::floor(31.0 * q + 0.5)), 2, 62);
        *pCode = *pMquant / 2;
        // RcMquant's damping needs a starting value; only the linear scale uses it.
        e->nPrevMquant = *pMquant;
    }
}

// To be called once for each macroblock, in order and also for those skipped later, because it
// gathers the sums that RcEndPicture divides by the full count.
void RcMquant(Pic &p, int j, int *pMquant, int *pCode) {
    _MPEGENCODER *e = p.e;
    const int mbs = e->nMbWidth * e->nMbRowsPerPicture;
    const long long tPer = static_cast<long long>(e->dTarget) / mbs;
    // Fullness of the virtual buffer: its start plus the bits spent so far, less an even share of
    // the target for the j macroblocks done. Overspending raises it and with it the quantiser.
    const double dj = e->dD + (BitCount(e) - e->dStartBits) - static_cast<double>(j) * static_cast<double>(tPer);
    const double Qj = 31.0 * dj / e->nRcR;
    const double act = p.mb[j].act;
    e->dActSum += act;
    // Normalised activity between 1/2 and 2: equal to the average gives 1, far calmer blocks near
    // 0.5, far busier ones near 2.
    const double N = (2.0 * act + e->dAvgAct) / (act + 2.0 * e->dAvgAct);
    if (e->nQScaleType) {
        const int m = std::clamp(static_cast<int>(std::floor(2.0 * Qj * N + 0.5)), 1, 112);
        *pCode = NonLinearCode(m);
        *pMquant = kNonLinearScale[*pCode];
    } else {
        int mq = std::clamp(2 * static_cast<int>(std::floor(Qj * N + 0.5)), 2, 62);
        // Small changes are ignored from 8 upwards, as each change costs bits for a new code:
        // after 20, a 24 stays 20, while a 26 is taken.
        if (mq >= 8 && std::abs(mq - e->nPrevMquant) <= 4) mq = e->nPrevMquant;
        e->nPrevMquant = mq;
        *pMquant = mq;
        *pCode = mq / 2;
    }
    e->dQSum += *pMquant;
}

void RcEndPicture(Pic &p) {
    _MPEGENCODER *e = p.e;
    const int mbs = e->nMbWidth * e->nMbRowsPerPicture;
    const double S = BitCount(e) - e->dStartBits;
    e->dRemaining -= S;
    // Complexity is bits times the mean quantiser; the half turns the doubled mquant into the
    // scale of the start values set in RcInitSequence.
    const double X = std::floor(S * 0.5 * e->dQSum / mbs + 0.5);
    // The buffer's final fullness becomes the start of the next picture of the same type.
    e->dD += S - e->dTarget;
    // Used by the next picture, whose own average is not known until it is coded.
    e->dAvgAct = e->dActSum / mbs;
    switch (p.type) {
    case 1:
        e->dXi = X;
        e->dD0i = e->dD;
        break;
    case 2:
        e->dXp = X;
        e->dD0p = e->dD;
        --e->nNp;
        break;
    default:
        e->dXb = X;
        e->dD0b = e->dD;
        --e->nNb;
        break;
    }
}

// ---- VBV delay ------------------------------------------------------------

double RepeatDelay(const _MPEGENCODER *e) {
    // The display time in ticks of 90 kHz. At 25 frames a second a frame lasts 3600, a single
    // field picture 1800, and a frame with a repeated first field three fields, 5400.
    const double f = e->dFrameRate;
    if (e->nProgressiveSequence) {
        if (!e->nRepeatFirstField) return 90000.0 / f;
        return e->nTopFieldFirst ? 270000.0 / f : 180000.0 / f;
    }
    if (e->bFieldPictures) return 90000.0 / (2 * f);
    return e->nRepeatFirstField ? 270000.0 / (2 * f) : 180000.0 / (2 * f);
}

void VbvDelay(Pic &p) {
    _MPEGENCODER *e = p.e;
    const double f = e->dFrameRate;
    const bool fieldPic = p.structure != 3;
    double delay;
    // A B picture is shown when it is decoded, so its own duration counts. A reference waits until
    // the next one arrives, so its duration is kept in dNextRefDelay for that picture.
    if (p.type == 3) {
        delay = RepeatDelay(e);
    } else {
        // The first field takes half a frame period and the second the rest of the stored
        // duration.
        if (fieldPic) delay = !p.secondField ? 90000.0 / (2 * f) : e->dNextRefDelay - 90000.0 / (2 * f);
        else delay = e->dNextRefDelay;
        if (!fieldPic || p.secondField) e->dNextRefDelay = RepeatDelay(e);
    }
    if (e->dDecodingTime == 0.0) {
        // The first picture waits until the buffer is 7/8 full. A size of 112 units of 16384 bits
        // at 8000000 bit/s gives 1605632 bits, or 18063 ticks, about a fifth of a second.
        delay = static_cast<double>((static_cast<int64_t>(e->nVbvBufferSize) * 16384 * 7) / 8) * 90000.0 / e->nBitRate;
        if (fieldPic) e->dNextRefDelay = std::trunc(90000.0 / f + 0.5);
    }
    e->dDecodingTime += delay;
    // Decoding time less the time in which the bits up to here arrive. PutPictureHeader calls this
    // right after the start code, the point from which the delay is counted.
    const double v = std::trunc(e->dDecodingTime - BitCount(e) * 90000.0 / e->nBitRate);
    e->nVbvDelay = static_cast<int32_t>(std::clamp(v, 0.0, 65535.0));
}

// ---- picture headers and data ---------------------------------------------

void PutPictureHeader(Pic &p) {
    _MPEGENCODER *e = p.e;
    AlignBits(e);
    PutBits(e, 0x100, 32);
    VbvDelay(p);
    PutBits(e, static_cast<uint32_t>(e->nTemporalReference) & 0x3FF, 10);
    PutBits(e, static_cast<uint32_t>(p.type), 3);
    PutBits(e, static_cast<uint32_t>(e->nVbvDelay), 16);
    if (p.type == 2 || p.type == 3) {
        PutBits(e, 0, 1);
        // MPEG-2 moves the real range codes to the coding extension and fills this place with 7.
        PutBits(e, e->bMpeg1 ? static_cast<uint32_t>(e->nForwardHorFCode) : 7, 3);
    }
    if (p.type == 3) {
        PutBits(e, 0, 1);
        PutBits(e, e->bMpeg1 ? static_cast<uint32_t>(e->nBackwardHorFCode) : 7, 3);
    }
    PutBits(e, 0, 1);
}

void PutPictureCodingExtension(Pic &p) {
    _MPEGENCODER *e = p.e;
    AlignBits(e);
    PutBits(e, 0x1B5, 32);
    PutBits(e, 8, 4);
    PutBits(e, static_cast<uint32_t>(e->nForwardHorFCode), 4);
    PutBits(e, static_cast<uint32_t>(e->nForwardVertFCode), 4);
    PutBits(e, static_cast<uint32_t>(e->nBackwardHorFCode), 4);
    PutBits(e, static_cast<uint32_t>(e->nBackwardVertFCode), 4);
    PutBits(e, static_cast<uint32_t>(e->nIntraDcPrecision), 2);
    PutBits(e, static_cast<uint32_t>(p.structure), 2);
    // Field pictures must send 0 here; their order in the stream already tells which field comes
    // first.
    PutBits(e, p.structure == 3 ? static_cast<uint32_t>(e->nTopFieldFirst) : 0, 1);
    PutBits(e, static_cast<uint32_t>(e->nFramePredFrameDct), 1);
    PutBits(e, 0, 1);
    PutBits(e, static_cast<uint32_t>(e->nQScaleType), 1);
    PutBits(e, static_cast<uint32_t>(e->nIntraVlcFormat), 1);
    PutBits(e, static_cast<uint32_t>(e->nAlternateScan), 1);
    PutBits(e, static_cast<uint32_t>(e->nRepeatFirstField), 1);
    PutBits(e, static_cast<uint32_t>(e->nProgressiveFrame), 1);
    PutBits(e, static_cast<uint32_t>(e->nProgressiveFrame), 1);
    PutBits(e, 0, 1);
}

void PutMotionVectors(Pic &p, const MbInfo &m, int s, int pmv[2][2][2]) {
    _MPEGENCODER *e = p.e;
    const int hf = s ? e->nBackwardHorFCode : e->nForwardHorFCode;
    // MPEG-1 has one range code for both components.
    const int vf = e->bMpeg1 ? hf : (s ? e->nBackwardVertFCode : e->nForwardVertFCode);
    // one vector (frame motion, or a field picture's field motion) or two; field
    // vectors of frame pictures count vertically in field samples, their
    // predictors in frame ones
    const bool framePic = p.structure == 3;
    const bool two = framePic ? m.motion != kMcFrame : m.motion != kMcField;
    const bool select = !(framePic && m.motion == kMcFrame);
    const int scale = framePic && two ? 1 : 0;
    for (int k = 0; k < (two ? 2 : 1); ++k) {
        if (select) PutBits(e, static_cast<uint32_t>(m.sel[k][s]), 1);
        PutMotion(e, m.mv[k][s][0] - pmv[k][s][0], hf);
        PutMotion(e, m.mv[k][s][1] - (pmv[k][s][1] >> scale), vf);
        // A single vector updates both predictors, one of a pair only its own, as a decoder does.
        for (int t = two ? k : 0; t <= (two ? k : 1); ++t) {
            pmv[t][s][0] = m.mv[k][s][0];
            // Kept in frame units. With a predictor of 16, a field vector of 6 is sent as 6 - (16
            // >> 1) = -2 and leaves 12 behind.
            pmv[t][s][1] = m.mv[k][s][1] * (1 << scale);
        }
    }
}

// Quantises and writes a picture whose macroblocks are all estimated and transformed. Levels
// replace the coefficients in p.blocks, and type, cbp and skipped take their final values, from
// which Reconstruct works.
void PutPicture(Pic &p) {
    _MPEGENCODER *e = p.e;
    const int n = e->nBlocksPerMb;
    RcInitPicture(p);
    PutPictureHeader(p);
    if (!e->bMpeg1) PutPictureCodingExtension(p);
    int prevMquant, prevCode;
    RcFirstQuant(e, &prevMquant, &prevCode);
    const MatrixDividers intraDividers(e->aIntraMatrix), nonIntraDividers(e->aNonIntraMatrix);
    int pmv[2][2][2] = {};
    int inc = 0;
    const int parity = p.structure == 2 ? 1 : 0;
    int k = 0;
    for (int j = 0; j < e->nMbRowsPerPicture; ++j) {
        for (int i = 0; i < e->nMbWidth; ++i, ++k) {
            MbInfo &m = p.mb[k];
            int16_t(*blk)[64] = p.blocks + static_cast<ptrdiff_t>(k) * n;
            if (i == 0) {
                AlignBits(e);
                // Tall pictures have more rows than slice start codes, so three more bits carry
                // the upper part: row 130 is written as 0x103 with extension 1.
                if (!e->bMpeg1 && e->nVerticalSize > 2800) {
                    PutBits(e, 0x101 + static_cast<uint32_t>(j & 127), 32);
                    PutBits(e, static_cast<uint32_t>(j >> 7), 3);
                } else {
                    PutBits(e, 0x101 + static_cast<uint32_t>(j), 32);
                }
                // The slice starts with the quantiser last sent, so prevMquant still matches what
                // the decoder holds.
                PutBits(e, static_cast<uint32_t>(prevCode), 5);
                PutBits(e, 0, 1);
                // Each row is a slice of its own and decodable alone, so nothing is predicted
                // across its start.
                e->aDcPredictor[0] = e->aDcPredictor[1] = e->aDcPredictor[2] = 0;
                std::memset(pmv, 0, sizeof pmv);
                inc = i + 1;
            }
            int type = m.type;
            // Comes before the skip decision, as whether anything is left to code depends on the
            // quantiser.
            RcMquant(p, k, &m.mquant, &m.qcode);
            int cbp = 0;
            if (type & kIntra) {
                for (int b = 0; b < n; ++b) QuantIntra(e, intraDividers, blk[b], m.mquant);
                // All blocks of an intra macroblock are sent, so all n bits are set.
                cbp = (1 << n) - 1;
            } else {
                // The first block ends in the highest bit: of six blocks, block 0 is bit 5.
                // Writing and Reconstruct test 1 << (n - 1 - b) to match.
                for (int b = 0; b < n; ++b) cbp = cbp << 1 | (QuantNonIntra(e, nonIntraDividers, blk[b], m.mquant) ? 1 : 0);
                if (cbp) type |= kPattern;
            }
            m.cbp = cbp;
            // Without coded blocks a new quantiser would be sent for nothing, so the change waits
            // for a macroblock that needs it.
            if (cbp && m.mquant != prevMquant) type |= kQuant;
            // skipping
            if (i != 0 && i != e->nMbWidth - 1 && !cbp) {
                // Neither the first nor the last macroblock of a slice may be skipped, as the
                // decoder takes both from the stream.
                bool skip = false;
                if (p.type == 2 && !(type & kForward)) {
                    skip = true;
                    // A decoder resets its DC and vector predictors at a skipped P macroblock, so
                    // they are reset here as well.
                    e->aDcPredictor[0] = e->aDcPredictor[1] = e->aDcPredictor[2] = 0;
                    std::memset(pmv, 0, sizeof pmv);
                } else if (p.type == 3 && !(type & kIntra) && !((p.mb[k - 1].type ^ type) & (kForward | kBackward))) {
                    // A skipped B macroblock repeats the previous directions and the predictor
                    // vectors. Skipping is allowed only where that repeats exactly the prediction
                    // already made, with whole-block motion and, in a field picture, the field of
                    // the same parity.
                    const bool wanted = p.structure == 3 ? m.motion == kMcFrame : m.motion == kMcField;
                    bool same = wanted;
                    for (int s = 0; s < 2 && same; ++s) {
                        if (!(type & (s ? kBackward : kForward))) continue;
                        same = m.mv[0][s][0] == pmv[0][s][0] && m.mv[0][s][1] == pmv[0][s][1] &&
                               (p.structure == 3 || m.sel[0][s] == parity);
                    }
                    skip = same;
                }
                if (skip) {
                    m.type = type;
                    m.skipped = true;
                    // The next macroblock written carries the distance over all those skipped.
                    ++inc;
                    continue;
                }
            }
            m.skipped = false;
            // no code says "no motion compensation, not coded": a zero vector it is
            if (p.type == 2 && !cbp && !(type & kForward)) {
                // PredictMb has used the zero vector already, so the prediction stays the same and
                // only the way of coding changes.
                type |= kForward;
                // the zero frame vector, or the field of the same parity
                std::memset(m.mv, 0, sizeof m.mv);
                m.motion = p.structure == 3 ? kMcFrame : kMcField;
                m.sel[0][0] = parity;
            }
            PutAddrInc(e, inc);
            inc = 1;
            PutCode(e, g_tables.mbType[p.type][DecoderFlags(type)]);
            if ((type & (kForward | kBackward)) && !e->nFramePredFrameDct) PutBits(e, static_cast<uint32_t>(m.motion), 2);
            if (p.structure == 3 && cbp && !e->nFramePredFrameDct) PutBits(e, static_cast<uint32_t>(m.dctType), 1);
            if (type & kQuant) {
                PutBits(e, static_cast<uint32_t>(m.qcode), 5);
                // Changes only when a code is really sent, so it follows the decoder's state and
                // not the rate control's wish.
                prevMquant = m.mquant;
                prevCode = m.qcode;
            }
            if (type & kForward) PutMotionVectors(p, m, 0, pmv);
            if (type & kBackward) PutMotionVectors(p, m, 1, pmv);
            if (type & kPattern) {
                // The table covers the first six blocks; those of 4:2:2 and 4:4:4 beyond follow as
                // 2 or 6 plain bits.
                PutCode(e, g_tables.cbp[(cbp >> (n - 6)) & 63]);
                if (n > 6) PutBits(e, static_cast<uint32_t>(cbp) & ((1u << (n - 6)) - 1), n - 6);
            }
            for (int b = 0; b < n; ++b) {
                if (!(cbp & (1 << (n - 1 - b)))) continue;
                if (type & kIntra) PutIntraBlock(e, blk[b], b < 4 ? 0 : (b & 1) + 1);
                else PutNonIntraBlock(e, blk[b]);
            }
            // Non-intra macroblocks break the DC prediction, so the next intra block starts from 0
            // again.
            if (!(type & kIntra)) e->aDcPredictor[0] = e->aDcPredictor[1] = e->aDcPredictor[2] = 0;
            // Intra macroblocks and P macroblocks without a vector also clear the vector
            // predictors on the decoder's side.
            if ((type & kIntra) || (p.type == 2 && !(type & kForward))) std::memset(pmv, 0, sizeof pmv);
            // The next macroblock's skip test reads this type, so it must be the one the decoder
            // saw.
            m.type = type;
        }
    }
    RcEndPicture(p);
    // the end-of-picture bit count, rounded up to whole bytes
    e->dPrevBits = 8.0 * std::ceil(BitCount(e) / 8.0);
}

// Prediction plus the inverse-transformed blocks into the reconstructed frame.
void Reconstruct(Pic &p) {
    // The references have to equal what a decoder gets, not the source; otherwise errors would
    // build up from picture to picture. So the quantised levels take the decoder's path, through
    // Dequant and Idct.
    _MPEGENCODER *e = p.e;
    const int n = e->nBlocksPerMb;
    int k = 0;
    for (int j = 0; j < e->nMbRowsPerPicture; ++j)
        for (int i = 0; i < e->nMbWidth; ++i, ++k) {
            const MbInfo &m = p.mb[k];
            const int x = 16 * i, y = 16 * j;
            for (int b = 0; b < n; ++b) {
                const Place pl = BlockPlace(p, b, x, y, m.dctType);
                const uint8_t *q = p.pred[pl.c] + pl.off;
                uint8_t *d = p.cur[pl.c] + pl.off;
                // A block without levels is its prediction unchanged.
                const bool coded = !m.skipped && (m.cbp & (1 << (n - 1 - b)));
                if (!coded) {
                    for (int r = 0; r < 8; ++r) std::memcpy(d + r * pl.stride, q + r * pl.stride, 8);
                    continue;
                }
                // Works on a copy, so the levels in p.blocks stay as written; the copy is also
                // aligned for the transform.
                alignas(16) int16_t blk[64];
                std::memcpy(blk, p.blocks[static_cast<ptrdiff_t>(k) * n + b], sizeof blk);
                Dequant(e, blk, (m.type & kIntra) != 0, m.mquant);
                Idct(blk, 0xFF);
                // The sum of prediction and difference can leave 0..255 on both sides; the offset
                // of 384 keeps the index into pClip from going negative.
                for (int r = 0; r < 8; ++r)
                    for (int c = 0; c < 8; ++c)
                        d[r * pl.stride + c] = e->pClip[384 + q[r * pl.stride + c] + blk[8 * r + c]];
            }
        }
}

// The first pass estimates, predicts and transforms all macroblocks, the second writes them. They
// are apart because rate control needs the activities of the picture, and the pass over the
// references needs nothing from its own field's reconstruction.
void CodePicture(Pic &p) {
    _MPEGENCODER *e = p.e;
    const int rows = e->nMbRowsPerPicture;
    int k = 0;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < e->nMbWidth; ++i, ++k) {
            MbInfo &m = p.mb[k];
            if (p.structure == 3) EstimateFrame(p, 16 * i, 16 * j, m);
            else EstimateField(p, 16 * i, 16 * j, m);
            PredictMb(p, 16 * i, 16 * j, m);
            DctTypeDecision(p, 16 * i, 16 * j, m);
            Transform(p, 16 * i, 16 * j, m, p.blocks + static_cast<ptrdiff_t>(k) * e->nBlocksPerMb);
        }
    PutPicture(p);
    Reconstruct(p);
}

// One hook a thread, so a test does not see the frames of encoders on other threads.
thread_local ReconstructionHook t_hook = nullptr;
thread_local void *t_hookUser = nullptr;

} // namespace

// May be called repeatedly and from several threads; later callers wait until the first has
// finished.
void BuildTables() { std::call_once(g_once, Build); }

void CodeFrame(_MPEGENCODER *e, const _MPEGMOTIONDATA *pMotion) {
    Pic p{};
    p.e = e;
    p.type = e->nPictureCodingType;
    p.md = pMotion;
    const bool b = p.type == 3;
    // B frames go to the auxiliary buffers, because both references are still needed for the
    // pictures that follow.
    p.cur = e->apFrame[b ? kAuxRef : kNewRef];
    p.curSrc = e->apFrame[b ? kAuxSrc : kNewSrc];
    p.oldRef = e->apFrame[kOldRef];
    p.newRef = e->apFrame[kNewRef];
    p.oldSrc = e->apFrame[kOldSrc];
    p.newSrc = e->apFrame[kNewSrc];
    p.pred = e->apFrame[kPred];
    p.mb = static_cast<MbInfo *>(e->pMbInfo);
    p.blocks = static_cast<int16_t(*)[64]>(e->pBlocks);
    if (!e->bFieldPictures) {
        p.structure = 3;
        e->nPictureStructure = 3;
        CodePicture(p);
        return;
    }
    // The picture structure is 1 for the top field and 2 for the bottom, so 3 - first is the other
    // one.
    const int first = e->nTopFieldFirst ? 1 : 2;
    const int type = p.type;
    for (int f = 0; f < 2; ++f) {
        p.structure = f == 0 ? first : 3 - first;
        p.secondField = f == 1;
        p.ipflag = f == 1 && type == 1;
        e->nPictureStructure = p.structure;
        // Type, range codes and coding switches are all replaced before CodePicture, as the
        // headers, the tables chosen and the rate control depend on them.
        if (p.ipflag) {
            // the second field of an I frame is a P field on the first
            p.type = 2;
            e->nPictureCodingType = 2;
            e->nForwardHorFCode = p.md[0].nForwardHorFCode;
            e->nForwardVertFCode = p.md[0].nForwardVertFCode;
            e->nFramePredFrameDct = e->aFramePredFrameDct[1];
            e->nQScaleType = e->aQScaleType[1];
            e->nIntraVlcFormat = e->aIntraVlcFormat[1];
            e->nAlternateScan = e->aAlternateScan[1];
        }
        CodePicture(p);
    }
    if (type == 1) {
        e->nPictureCodingType = 1;
        e->nForwardHorFCode = e->nForwardVertFCode = 15;
    }
}

namespace {
// The half-band filter taken horizontally for MPEG-1 and vertically for
// progressive frames: output i/2 from samples i - 5 to i + 6.
template <class S> int Taps12(S s, int i) {
    // The taps add up to 512, so the caller's (v + 256) >> 9 keeps a flat area: 100 gives 51200 +
    // 256, then 100. Being symmetric, they centre the output halfway between samples i and i + 1.
    return 5 * s(i - 5) + 11 * s(i - 4) - 21 * s(i - 3) - 37 * s(i - 2) + 70 * s(i - 1) + 228 * s(i) + 228 * s(i + 1) +
           70 * s(i + 2) - 37 * s(i + 3) - 21 * s(i + 4) + 11 * s(i + 5) + 5 * s(i + 6);
}
} // namespace

void Reduce444To422(const _MPEGENCODER *e, const uint8_t *src, uint8_t *dst, int w, int h) {
    // An empty row has no edge sample to repeat. The width is otherwise taken as even, as output
    // rows lie w / 2 apart.
    if (w <= 0) return;
    const uint8_t *clip = e->pClip + 384;
    // each row with its edge samples repeated past both ends, so that the taps need no clamping
    std::vector<uint8_t> padded(static_cast<size_t>(w) + 16);
    // Points at sample 0, with 8 samples of padding on either side; the taps reach at most 6
    // beyond.
    const uint8_t *at = padded.data() + 8;
    for (int j = 0; j < h; ++j) {
        const uint8_t *s = src + static_cast<ptrdiff_t>(j) * w;
        uint8_t *d = dst + static_cast<ptrdiff_t>(j) * (w / 2);
        std::memset(padded.data(), s[0], 8);
        std::memcpy(padded.data() + 8, s, static_cast<size_t>(w));
        std::memset(padded.data() + 8 + w, s[w - 1], 8);
        for (int i = 0; i < w; i += 2) {
            int v;
            if (e->bMpeg1)
                v = Taps12([&](int k) { return static_cast<int>(at[k]); }, i);
            else
                v = 22 * (at[i - 5] + at[i + 5]) - 52 * (at[i - 3] + at[i + 3]) + 159 * (at[i - 1] + at[i + 1]) +
                    256 * at[i];
            // Rounds and divides by 512. The taps with negative weights can overshoot at sharp
            // edges, so the value goes through the clip table.
            d[i / 2] = clip[(v + 256) >> 9];
        }
    }
}

void Reduce422To420(const _MPEGENCODER *e, const uint8_t *src, uint8_t *dst, int w, int h) {
    const uint8_t *clip = e->pClip + 384;
    // a row at a time: the twelve source rows of an output row (clamped
    // into lo..hi), then the taps along them
    const auto filter = [&](int out, int first, int step, int lo, int hi, const int (&c)[12]) {
        const uint8_t *r[12];
        // With step 2 the bounds have the parity of the rows asked for, so clamping at the top or
        // bottom never slips into the other field. This needs an even h.
        for (int k = 0; k < 12; ++k) r[k] = src + static_cast<ptrdiff_t>(std::clamp(first + step * k, lo, hi)) * w;
        uint8_t *d = dst + static_cast<ptrdiff_t>(out) * w;
        for (int i = 0; i < w; ++i) {
            int v = 0;
            for (int k = 0; k < 12; ++k) v += c[k] * r[k][i];
            d[i] = clip[(v + 256) >> 9];
        }
    };
    if (e->nProgressiveFrame) {
        static constexpr int kHalfBand[12] = {5, 11, -21, -37, 70, 228, 228, 70, -37, -21, 11, 5};
        // Output row j / 2 is made from rows j - 5 to j + 6 and lies halfway between rows j and j
        // + 1.
        for (int j = 0; j < h; j += 2) filter(j / 2, j - 5, 1, 0, h - 1, kHalfBand);
    } else {
        // The fields are reduced apart, so that motion between them is not blurred together. Each
        // set adds up to 512, and the bottom one is the top one reversed, as the bottom field's
        // chroma lies the other way from its lines.
        static constexpr int kTop[12] = {8, 5, -30, -18, 113, 242, 192, 35, -38, -10, 11, 2};
        static constexpr int kBottom[12] = {2, 11, -10, -38, 35, 192, 242, 113, -18, -30, 5, 8};
        // Four rows, two of each field, become one top and one bottom row. For j = 4, output row 2
        // reads even rows from -6 to 16 and row 3 odd rows from -5 to 17, clamped to the plane; h
        // is taken as a multiple of 4.
        for (int j = 0; j < h; j += 4) {
            filter(j / 2, j - 10, 2, 0, h - 2, kTop);
            filter(j / 2 + 1, j - 9, 2, 1, h - 1, kBottom);
        }
    }
}

// Replaces the hook of the calling thread; a null function turns it off.
void SetReconstructionHook(ReconstructionHook fn, void *pUser) {
    t_hook = fn;
    t_hookUser = pUser;
}
void CallReconstructionHook(const _MPEGENCODER *e, int nDisplay, uint8_t *const recon[3], uint8_t *const source[3]) {
    if (t_hook) t_hook(t_hookUser, e, nDisplay, recon, source);
}

void PutMotionDifference(_MPEGENCODER *e, int dmv, int fcode) { PutMotion(e, dmv, fcode); }
void PutDcDifference(_MPEGENCODER *e, int diff, int cc) { PutDc(e, diff, cc); }

} // namespace yx::mpg::enc
