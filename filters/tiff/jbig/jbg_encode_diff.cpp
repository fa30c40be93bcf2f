// Layered saves: the source is held whole per plane, halved down to the
// lowest layer, and the SDEs are written lowest layer first (layers, then
// stripes, then planes), so nothing has to be moved afterwards.
#include "jbg_diff.h"
#include "jbg_internal.h"
#include "jbg_tables.h"

#include <algorithm>
#include <cstring>

namespace yx::jbg {
namespace {

// One halving: each low-resolution pixel from its 3 x 3 high-resolution
// neighbourhood and the low-resolution pixels already made. Below the image
// the last high-resolution line repeats.
void Reduce(const BitImage &hi, uint8_t *lo, uint32_t lw, uint32_t lh) {
    const uint32_t lbpl = (lw + 7) / 8;
    // low views the buffer this loop is filling, so the three finished low-resolution neighbours
    // are read back from it. That needs raster order and a buffer of zeros on entry, because only
    // ones are written.
    const BitImage low{lo, lbpl, lw, lh};
    for (uint32_t j = 0; j < lh; ++j) {
        uint8_t *row = lo + static_cast<size_t>(j) * lbpl;
        for (uint32_t i = 0; i < lw; ++i) {
            uint32_t idx = 0;
            for (int pos = 0; pos < 9; ++pos) {
                int64_t y = 2 * int64_t{j} - 1 + pos / 3;
                if (y >= static_cast<int64_t>(hi.h)) y = hi.h - 1;
                if (hi.At(2 * int64_t{i} - 1 + pos % 3, y)) idx |= RrBit(pos);
            }
            idx |= low.At(int64_t{i} - 1, int64_t{j} - 1) << 2 | low.At(i, int64_t{j} - 1) << 1 |
                   low.At(int64_t{i} - 1, j);
            if (kResReduce[idx]) row[i >> 3] |= static_cast<uint8_t>(0x80u >> (i & 7));
        }
    }
}

} // namespace

// Codes one stripe of one plane as an SDE of its own. It reads layer - 1 as its reference, so
// layer must be at least 1 and the halvings in EncodeLayered must be done.
void JbigEncoder::CodeDiffStripe(int plane, int layer, uint32_t stripe, JbigSink &sink) {
    JbigArithEncoder &ae = m_coders[plane];
    ae.Start(stripe > 0);
    // With m_srcW = 101, m_dtot = 2 and layer = 1, w is 51 and lw is 26.
    const uint32_t w = CeilHalf(m_srcW, m_dtot - layer), h = CeilHalf(m_srcH, m_dtot - layer);
    const uint32_t lw = CeilHalf(m_srcW, m_dtot - layer + 1), lh = CeilHalf(m_srcH, m_dtot - layer + 1);
    DiffView v;
    v.hi = {m_res[plane][layer].data(), (w + 7) / 8, w, h};
    v.lo = {m_res[plane][layer - 1].data(), (lw + 7) / 8, lw, lh};
    v.loEnd = std::min<uint32_t>(lh, (stripe + 1) * (m_bih.l0 << (layer - 1)));
    const uint32_t sl = m_bih.l0 << layer, first = stripe * sl;
    // A stripe starting at or past the last line gets an empty range, yet still yields a flushed
    // SDE with its end marker.
    const uint32_t end = first < h ? std::min(h, first + sl) : first;
    const bool tpd = (m_bih.options & kTpdOn) != 0, dp = (m_bih.options & kDpOn) != 0;
    bool typical = false;
    for (uint32_t y = first; y < end; ++y) {
        // sl is even because layer is at least 1, so every stripe starts on an even line and
        // typical is set before its first use.
        if (tpd && !(y & 1)) {
            // a pair is typical when every pixel of a uniform neighbourhood agrees with it
            bool ntp = false;
            for (uint32_t yy = y; yy < std::min(y + 2, h) && !ntp; ++yy)
                for (uint32_t x = 0; x < w; ++x) {
                    const int t = v.Typical(x, yy);
                    if (t >= 0 && static_cast<uint32_t>(t) != v.hi.At(x, yy)) {
                        ntp = true;
                        break;
                    }
                }
            // The flag goes out ahead of the pair's pixels, since it decides which of them are
            // left out below.
            ae.Encode(kTpdContext, ntp ? 1 : 0, sink);
            typical = !ntp;
        }
        for (uint32_t x = 0; x < w; ++x) {
            if (typical && v.Typical(x, y) >= 0) continue;
            if (dp && v.Deterministic(x, y) >= 0) continue;
            ae.Encode(v.Context(x, y, 0), v.hi.At(x, y), sink);
        }
    }
    // The coder's remaining bytes must precede the marker that ends the SDE.
    ae.Flush(sink);
    sink.Put(kEsc);
    sink.Put(kSdNorm);
}

int JbigEncoder::EncodeLayered(RowSource &src, JbigSink &sink) {
    const uint32_t P = m_bih.p, sbpl = (m_srcW + 7) / 8;
    for (uint32_t y = 0; y < m_srcH; ++y) {
        const uint8_t *row = nullptr;
        const int st = src.Row(y, row);
        if (st != YX_OK) return st;
        // Room for 32 planes, so P must not exceed that.
        uint8_t *dst[32];
        for (uint32_t q = 0; q < P; ++q) dst[q] = m_res[q][m_dtot].data() + static_cast<size_t>(y) * sbpl;
        SplitRow(row, m_srcW, dst);
    }
    for (uint32_t q = 0; q < P; ++q)
        for (int l = m_dtot - 1; l >= 0; --l) {
            const uint32_t w = CeilHalf(m_srcW, m_dtot - l - 1), h = CeilHalf(m_srcH, m_dtot - l - 1);
            Reduce({m_res[q][l + 1].data(), (w + 7) / 8, w, h}, m_res[q][l].data(), CeilHalf(m_srcW, m_dtot - l),
                   CeilHalf(m_srcH, m_dtot - l));
        }
    // the lowest layer through the single-layer stripe code
    const uint32_t bpl = m_bpl, l0 = m_bih.l0;
    for (uint32_t s = 0; s < m_stripes; ++s) {
        const uint32_t first = s * l0;
        // The last stripe may be short: m_height = 300 and l0 = 128 give 128, 128 and 44 lines.
        const uint32_t count = std::min(l0, m_height - first);
        for (uint32_t q = 0; q < P; ++q) {
            std::vector<uint8_t> &buf = m_planes[q];
            // The two context lines above the image count as white; they are cleared for the first
            // stripe only, as later stripes have real lines above them.
            if (s == 0) std::fill(buf.begin(), buf.begin() + 2 * bpl, 0);
            // Clearing the whole stripe keeps lines of the previous one from showing below a short
            // last stripe.
            std::memset(buf.data() + 2 * static_cast<size_t>(bpl), 0, static_cast<size_t>(l0) * bpl);
            std::memcpy(buf.data() + 2 * static_cast<size_t>(bpl), m_res[q][0].data() + static_cast<size_t>(first) * bpl,
                        static_cast<size_t>(count) * bpl);
        }
        CodeLowestStripe(s, sink);
        if (sink.nStatus != YX_OK) return sink.nStatus;
    }
    for (int l = 1; l <= m_bih.d; ++l)
        for (uint32_t s = 0; s < m_stripes; ++s)
            for (uint32_t q = 0; q < P; ++q) {
                CodeDiffStripe(static_cast<int>(q), l, s, sink);
                if (sink.nStatus != YX_OK) return sink.nStatus;
            }
    // nStatus is read after Drain, so a failure while draining is reported too.
    sink.Drain();
    return sink.nStatus;
}

} // namespace yx::jbg
