// Line decoding of differential layers: typical and deterministic prediction
// and the two-layer template, against the whole layer image below.
#include "jbg_diff.h"
#include "jbg_internal.h"
#include "jbg_tables.h"

#include <algorithm>
#include <cstring>

namespace yx::jbg {

// Fills the lines of one stripe of a differential layer. A pixel is tried by typical prediction,
// then by deterministic prediction, and only if both give -1 is a decision read from the stream.
int JbigDecoder::DecodeDiffLines(const uint8_t *p, size_t n, size_t &used) {
    enum { kPlaneIdx = 0, kLayerIdx = 1, kStripeIdx = 2 };
    const int layer = static_cast<int>(m_idx[kLayerIdx]);
    Plane &pl = m_planes[m_idx[kPlaneIdx]];
    JbigArithDecoder ad = pl.ad[layer]; // a local, as in DecodeLines
    ad.pCur = p;
    ad.pEnd = p + n;
    const uint32_t stripe = m_idx[kStripeIdx];
    const uint32_t sl = StripeLines(layer), first = stripe * sl;
    const uint32_t nl = std::min(sl, LayerHeight(layer) - first);
    const bool fresh = stripe == 0 || pl.rst[layer];
    DiffView v;
    v.hi = {pl.lay[layer].data(), LayerBpl(layer), LayerWidth(layer), LayerHeight(layer)};
    v.top = fresh ? first : 0;
    const uint32_t lbpl = LayerBpl(layer - 1);
    // Layer 0 has two context lines in front of its image, which must be skipped; the other layers
    // start at their first row.
    v.lo = {layer == 1 ? pl.img.data() + 2 * static_cast<size_t>(lbpl) : pl.lay[layer - 1].data(), lbpl,
            LayerWidth(layer - 1), LayerHeight(layer - 1)};
    v.loTop = fresh ? stripe * StripeLines(layer - 1) : 0;
    // Bounds what the view may read below. Lo repeats the stripe's last line from here on, so the
    // result does not depend on whether the next stripe of the lower layer is decoded yet.
    v.loEnd = std::min(v.lo.h, (stripe + 1) * StripeLines(layer - 1));
    const bool tpd = (m_bih.options & kTpdOn) != 0;
    const bool dp = (m_bih.options & kDpOn) != 0;
    const uint32_t w = v.hi.w;

    while (m_line < nl) {
        const uint32_t y = first + m_line;
        uint8_t *cur = pl.lay[layer].data() + static_cast<size_t>(y) * v.hi.bpl;
        if (m_x == 0 && m_pseudo) {
            for (const AtMove &a : m_at)
                if (a.yat == m_line) pl.tx[layer] = static_cast<uint8_t>(a.tx);
            // One decision covers a pair of lines, the two rows of each 2 x 2 block. The odd line
            // reuses the stored value, which here is the decision itself and not a change of
            // state.
            if (tpd && !(y & 1)) {
                const int s = ad.Decode(kTpdContext);
                if (s < 0) break;
                pl.ltp[layer] = static_cast<uint8_t>(s);
            }
            m_pseudo = false;
            std::memset(cur, 0, v.hi.bpl);
        }
        const uint32_t tx = pl.tx[layer];
        const bool typical = tpd && !pl.ltp[layer];
        uint32_t x = m_x;
        bool out = false;
        for (; x < w; ++x) {
            int bit = typical ? v.Typical(x, y) : -1;
            if (bit < 0 && dp) bit = v.Deterministic(x, y);
            if (bit < 0) {
                bit = ad.Decode(v.Context(x, y, tx));
                if (bit < 0) {
                    // Pixels already set are kept. On resuming, this pixel fails both predictions
                    // again and asks for the same context.
                    m_x = x;
                    out = true;
                    break;
                }
            }
            if (bit) cur[x >> 3] |= static_cast<uint8_t>(0x80u >> (x & 7));
        }
        if (out) break;
        m_x = 0;
        m_pseudo = true;
        ++m_line;
    }
    used = static_cast<size_t>(ad.pCur - p);
    pl.ad[layer] = ad;
    return m_line >= nl ? 1 : 0;
}

} // namespace yx::jbg
