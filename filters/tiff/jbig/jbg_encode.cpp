// The JBIG encoder: layer planning, stripe size, and the lowest-layer SDEs
// with typical prediction and the adaptive template. Layered saves:
// jbg_encode_diff.cpp.
#include "jbg_context.h"
#include "jbg_internal.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace yx::jbg {
namespace {
// Largest adaptive offset tried by DecideAt and announced in the header. It must stay within the
// hits array there, which ends at 32.
constexpr uint8_t kMx = 8;
constexpr uint64_t kMaxStripeBytes = uint64_t{1} << 30;
} // namespace

JbigEncoder::~JbigEncoder() = default;

// Plans the layers and stripes, fills the header and allocates. dtot counts the halvings down to
// the lowest layer, d those that the stream itself holds as differential layers.
int JbigEncoder::Setup(const EncodeSettings &s) {
    const uint32_t w = s.width, h = s.height;
    if (s.p < 1 || s.p > 32) return YX_ERR_PARAMETER;
    int d = 0, dtot = 0;
    if (s.bBuffer) {
        if (w < 8 || h < 8) return YX_ERR_PARAMETER;
    } else if (s.nSaveRes > 0 && s.pSaveRes) {
        d = s.nSaveRes - 1;
        // A reference into the caller's array: a wanted size beyond the image is cut down there
        // too, and the caller sees it.
        DIMENSION &want = s.pSaveRes[0];
        if (want.nWidth > static_cast<int32_t>(w)) want.nWidth = static_cast<int32_t>(w);
        if (want.nHeight > static_cast<int32_t>(h)) want.nHeight = static_cast<int32_t>(h);
        int n = 0;
        const uint32_t ww = want.nWidth > 0 ? static_cast<uint32_t>(want.nWidth) : 0;
        const uint32_t wh = want.nHeight > 0 ? static_cast<uint32_t>(want.nHeight) : 0;
        // an entry of 0 x 0 asks for no halving
        if (ww && !wh) n = HalvingCount(w, ww);
        else if (!ww && wh) n = HalvingCount(h, wh);
        else if (ww && wh) n = std::max(HalvingCount(w, ww), HalvingCount(h, wh));
        n = std::min(n, 24); // the halvings a 16-bit image can take, and then some
        // With three saved resolutions and n = 1, d is 2 and dtot 3: the image is halved three
        // times, and the stream's top layer is the image halved once.
        dtot = std::min(d + n, 24);
        d = std::min(d, dtot);
    }
    if (CeilHalf(w, dtot) < 8 || CeilHalf(h, dtot) < 8) return YX_ERR_PARAMETER;
    uint32_t l0 = h / 35;
    l0 = std::clamp<uint32_t>(l0, 3, 32);
    // A stripe grows with each layer, l0 << dtot lines at full size. For h = 2200 l0 starts at 32;
    // three halvings would make that 256 lines, above 128, so l0 drops to 3.
    if ((uint64_t{l0} << dtot) > 128 || (uint64_t{l0} << dtot) > uint64_t{h} + 4) l0 = 3;
    // Refused only when even the smallest stripe breaks both limits. Six halvings give 192 lines,
    // which fails for images lower than 188 lines.
    if ((uint64_t{3} << dtot) > uint64_t{h} + 4 && (uint64_t{3} << dtot) > 128) return YX_ERR_PARAMETER;
    const uint64_t lowH = CeilHalf(h, dtot);
    const uint64_t stripes = (lowH + l0 - 1) / l0;
    if (stripes > 65535) return YX_ERR_PARAMETER;

    m_dtot = dtot;
    m_width = w;
    m_height = h;
    m_stripes = static_cast<uint32_t>(stripes);
    m_bpl = (w + 7) / 8;
    m_bih = Bih{};
    m_bih.dl = 0;
    m_bih.d = static_cast<uint8_t>(d);
    m_bih.p = static_cast<uint8_t>(s.p);
    m_bih.xd = CeilHalf(w, dtot - d);
    m_bih.yd = CeilHalf(h, dtot - d);
    m_bih.l0 = l0;
    m_bih.mx = kMx;
    m_bih.my = 0;
    // Neither of the bits that put higher layers first is set, so the lowest layer leads, as the
    // decoder needs for layered streams. The options leave kLrlTwo clear, which selects the
    // three-line template.
    m_bih.order = kILeave | kSMid;
    m_bih.options = kTpdOn | kTpbOn | kDpOn;
    m_srcW = w;
    m_srcH = h;
    // From here m_width, m_height and m_bpl describe the lowest layer; the full size stays in
    // m_srcW and m_srcH.
    if (dtot > 0) {
        // layered saves hold every resolution whole; the stripe buffers are the lowest layer's
        m_width = CeilHalf(w, dtot);
        m_height = CeilHalf(h, dtot);
        m_bpl = (m_width + 7) / 8;
        uint64_t total = 0;
        for (int l = 0; l <= dtot; ++l) total += uint64_t{(CeilHalf(w, dtot - l) + 7) / 8} * CeilHalf(h, dtot - l);
        if (total * static_cast<uint32_t>(s.p) > kMaxStripeBytes) return YX_ERR_NO_MEMORY;
    }
    if (uint64_t{m_bpl} * (l0 + 2) * static_cast<uint32_t>(s.p) > kMaxStripeBytes) return YX_ERR_NO_MEMORY;
    try {
        m_res.assign(dtot > 0 ? s.p : 0, {});
        for (auto &plane : m_res)
            for (int l = 0; l <= dtot; ++l)
                plane.emplace_back(static_cast<size_t>((CeilHalf(w, dtot - l) + 7) / 8) * CeilHalf(h, dtot - l), 0);
        m_tx.assign(s.p, 0);
        m_ltp.assign(s.p, 1);
        m_coders.assign(s.p, JbigArithEncoder{});
        m_states.assign(s.p, std::vector<uint32_t>(kContexts, kFreshWord));
        m_planes.assign(s.p, std::vector<uint8_t>(static_cast<size_t>(m_bpl) * (l0 + 2), 0));
        for (int q = 0; q < s.p; ++q) m_coders[q].pStates = m_states[q].data();
    } catch (...) {
        return YX_ERR_NO_MEMORY;
    }
    return YX_OK;
}

// The adaptive-template offset for the stripe's lines from the statistics of
// its first lines; yat gets the line where the move applies (count: none).
uint32_t JbigEncoder::DecideAt(int plane, uint32_t first, uint32_t count) {
    const uint8_t mx = m_bih.mx;
    // A sample needs mx pixels to its left and two to its right, so a narrower image offers none.
    // Returning count means no move.
    if (mx == 0 || m_width < static_cast<uint32_t>(mx) + 3) return count;
    uint32_t hits0 = 0, hits[33] = {}, total = 0;
    const uint32_t bpl = m_bpl;
    const std::vector<uint8_t> &buf = m_planes[plane];
    for (uint32_t i = 0; i < count; ++i) {
        if (total > 2048) {
            uint32_t hi = 0, lo = ~0u, tbest = 0, best = hits0, ahi = hits0, alo = hits0;
            // hits0 scores the default pixel, hits[t] the one t to the left. Only a strictly
            // better score replaces best, so ties keep the default place or the smaller offset.
            for (uint32_t t = 3; t <= mx; ++t) {
                hi = std::max(hi, hits[t]);
                lo = std::min(lo, hits[t]);
                ahi = std::max(ahi, hits[t]);
                alo = std::min(alo, hits[t]);
                if (hits[t] > best) {
                    best = hits[t];
                    tbest = t;
                }
            }
            const uint32_t tx = m_tx[plane];
            const uint32_t cur = tx ? hits[tx] : hits0;
            // The best offset must agree in more than seven eighths of the samples: of 4076, at
            // least 3568. It must also beat the current place clearly and stand out from the other
            // offsets.
            const bool move = total - hi < (total >> 3) && hi - cur > total - hi && hi - cur > (total >> 4) &&
                              hi - (total - cur) > total - hi && hi - (total - cur) > (total >> 4) &&
                              hi - lo > (total >> 2) && (tx != 0 || ahi - alo > (total >> 3));
            if (move && tbest != tx) {
                // Changes the plane's offset at once, although lines before the returned one still
                // use the old. CodeLines gets that from m_prevTx.
                m_tx[plane] = static_cast<uint8_t>(tbest);
                return i;
            }
            return count;
        }
        (void)first;
        const uint8_t *cur = buf.data() + static_cast<size_t>(i + 2) * bpl;
        const uint8_t *up = cur - bpl;
        // 64 pixels at a time: a pixel agrees with another where their bits' XOR is 0
        for (uint32_t x = mx; x + 2 < m_width; x += 64) {
            const uint32_t k = std::min<uint32_t>(64, m_width - 2 - x);
            // Selects the top k bits, which hold the first k pixels. k = 64 is treated apart
            // because shifting a 64-bit value by 64 is undefined.
            const uint64_t mask = k == 64 ? ~uint64_t{0} : ~(~uint64_t{0} >> k);
            const uint64_t pix = Bits64(cur, x, bpl);
            hits0 += static_cast<uint32_t>(__builtin_popcountll(~(pix ^ Bits64(up, x + 2, bpl)) & mask));
            for (uint32_t t = 3; t <= mx; ++t)
                hits[t] += static_cast<uint32_t>(__builtin_popcountll(~(pix ^ Bits64(cur, x - t, bpl)) & mask));
            total += k;
        }
    }
    return count;
}

// Mirror of the decoder's line loop: contexts and the order of decisions must match it exactly, or
// the two coders drift apart. m_prevTx must hold the offset in force before the stripe.
void JbigEncoder::CodeLines(int plane, uint32_t first, uint32_t count, uint32_t yat, JbigSink &sink) {
    // the coder's state in a local: the context states and the sink's buffer
    // are bytes, which could otherwise be any of its fields
    JbigArithEncoder ae = m_coders[plane];
    const uint32_t bpl = m_bpl, w = m_width;
    const std::vector<uint8_t> &buf = m_planes[plane];
    const bool two = (m_bih.options & kLrlTwo) != 0;
    const uint32_t newTx = m_tx[plane];
    // The old offset stays in use until line yat. With yat equal to count the change never takes
    // place.
    uint32_t tx = yat == 0 ? newTx : m_prevTx;
    for (uint32_t i = 0; i < count; ++i) {
        if (i == yat) tx = newTx;
        const uint32_t y = first + i;
        const uint8_t *cur = buf.data() + static_cast<size_t>(i + 2) * bpl;
        const uint8_t *up1 = cur - bpl;
        const uint8_t *up2 = cur - 2 * bpl;
        // typical prediction: a line equal to the one above (or all zero at the top)
        bool typical;
        if (y == 0) typical = std::all_of(cur, cur + bpl, [](uint8_t b) { return b == 0; });
        else typical = std::memcmp(cur, up1, bpl) == 0;
        const uint8_t ntp = typical ? 0 : 1;
        // Codes whether the state is unchanged. After a coded line, a typical one sends 0 and the
        // next typical one 1.
        ae.Encode(two ? kTpbTwoLine : kTpbThreeLine, ntp == m_ltp[plane] ? 1 : 0, sink);
        m_ltp[plane] = ntp;
        if (typical) continue;
        for (uint32_t j = 0; j < bpl; ++j) {
            const uint32_t w1 = Window(up1, j, bpl), w2 = two ? 0 : Window(up2, j, bpl);
            // Already holds the whole current byte, including pixels not coded yet. The context
            // functions shift those out, and the pixel to code is bit 7 - b.
            const uint32_t h0 = Before(cur, j);
            const int end = static_cast<int>(std::min<uint32_t>(8, w - j * 8));
            // white paper: eight pixels at once
            if (tx == 0 && end == 8 && cur[j] == 0 && (two ? QuietContext2(w1, h0) : QuietContext3(w2, w1, h0)) &&
                ae.QuietByte())
                continue;
            if (tx == 0 && end == 8) {
                // a whole byte, the template in its default place: no test of either inside
                const auto whole = [&](auto twoLine) {
                    for (int b = 0; b < 8; ++b)
                        ae.Encode(twoLine ? Context2(w1, h0, b, 0, 0) : Context3(w2, w1, h0, b, 0, 0),
                                  (h0 >> (7 - b)) & 1, sink);
                };
                if (two) whole(std::true_type{});
                else whole(std::false_type{});
                continue;
            }
            for (int b = 0; b < end; ++b) {
                const uint32_t at = tx ? PixelAt(cur, static_cast<int64_t>(j * 8 + b) - tx) : 0;
                const uint32_t cx = two ? Context2(w1, h0, b, tx, at) : Context3(w2, w1, h0, b, tx, at);
                ae.Encode(cx, (h0 >> (7 - b)) & 1, sink);
            }
        }
    }
    m_prevTx = tx;
    // The local coder must be stored back here, since the caller flushes the one in m_coders.
    m_coders[plane] = ae;
}

// Spreads one row over the planes. With several planes bits are only ORed in, so the target lines
// must be 0 beforehand; a single plane is overwritten. m_invert takes effect for a single plane
// only.
void JbigEncoder::SplitRow(const uint8_t *row, uint32_t width, uint8_t *const *dst) const {
    const uint32_t P = m_bih.p, bpl = (width + 7) / 8;
    const uint8_t padMask = static_cast<uint8_t>(0xFF << ((8 - (width & 7)) & 7));
    if (P == 1) {
        std::memcpy(dst[0], row, bpl);
        if (m_invert)
            for (uint32_t j = 0; j < bpl; ++j) dst[0][j] = static_cast<uint8_t>(~dst[0][j]);
        // Clears the bits after the last pixel, which inversion turns to 1. Left set, they would
        // spoil the comparison of whole lines and the contexts at the right edge.
        dst[0][bpl - 1] &= padMask;
        return;
    }
    uint64_t bit = 0;
    for (uint32_t x = 0; x < width; ++x) {
        const uint8_t mask = static_cast<uint8_t>(0x80u >> (x & 7));
        const uint32_t jx = x >> 3;
        if (P == 8) {
            const uint32_t v = row[x];
            for (uint32_t q = 0; q < 8; ++q)
                if ((v >> q) & 1u) dst[q][jx] |= mask;
            continue;
        }
        // the pixel's bits, most significant first, go to planes P-1 .. 0
        for (int q = static_cast<int>(P) - 1; q >= 0; --q, ++bit)
            if ((row[bit >> 3] >> (7 - (bit & 7))) & 1u) dst[q][jx] |= mask;
    }
}

// The lowest-layer SDEs of one stripe, every plane, from the stripe buffers.
void JbigEncoder::CodeLowestStripe(uint32_t s, JbigSink &sink) {
    const uint32_t P = m_bih.p, bpl = m_bpl, l0 = m_bih.l0;
    const uint32_t first = s * l0;
    const uint32_t count = std::min(l0, m_height - first);
    for (uint32_t q = 0; q < P; ++q) {
        JbigArithEncoder &ae = m_coders[q];
        ae.Start(s > 0);
        if (s == 0) m_tx[q] = 0;
        // Must be saved before DecideAt, which may replace m_tx.
        m_prevTx = m_tx[q];
        const uint32_t yat = DecideAt(static_cast<int>(q), first, count);
        if (yat < count) {
            // The marker goes out before the coded data so the decoder knows the move when it
            // reaches that line. The line counts from the stripe's start, big-endian: yat = 2 with
            // offset 8 ends in 0, 0, 0, 2, 8, 0.
            const uint8_t at[8] = {kEsc, kAtMove, static_cast<uint8_t>(yat >> 24), static_cast<uint8_t>(yat >> 16),
                                   static_cast<uint8_t>(yat >> 8), static_cast<uint8_t>(yat), m_tx[q], 0};
            sink.Write(at, sizeof at);
        }
        CodeLines(static_cast<int>(q), first, count, yat, sink);
        ae.Flush(sink);
        sink.Put(kEsc);
        // Stripes always end without a reset here, so statistics, offset and prediction state
        // continue into the plane's next stripe on both sides.
        sink.Put(kSdNorm);
        if (sink.nStatus != YX_OK) return;
        // the last two lines stay as the context of the next stripe
        std::vector<uint8_t> &buf = m_planes[q];
        for (uint32_t k = 0; k < 2; ++k)
            std::memmove(buf.data() + static_cast<size_t>(k) * bpl, buf.data() + static_cast<size_t>(count + k) * bpl,
                         bpl);
    }
}

// Takes the rows in order, one stripe at a time, so without layers only a stripe and its two
// context lines are held for each plane.
int JbigEncoder::Encode(RowSource &src, JbigSink &sink) {
    if (m_dtot > 0) return EncodeLayered(src, sink);
    const uint32_t P = m_bih.p, bpl = m_bpl, l0 = m_bih.l0;
    for (uint32_t s = 0; s < m_stripes; ++s) {
        const uint32_t first = s * l0;
        const uint32_t count = std::min(l0, m_height - first);
        // rows of the stripe, split into planes; the two lines above stay
        for (uint32_t q = 0; q < P; ++q) {
            std::vector<uint8_t> &buf = m_planes[q];
            if (s == 0) std::fill(buf.begin(), buf.begin() + 2 * bpl, 0);
            // SplitRow ORs bits into these lines, so what the previous stripe left must be
            // cleared. The two context lines in front are kept except at the top of the image.
            std::memset(buf.data() + 2 * static_cast<size_t>(bpl), 0, static_cast<size_t>(l0) * bpl);
        }
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t *row = nullptr;
            const int st = src.Row(first + i, row);
            // A failing source ends the save at once, and the sink is not drained.
            if (st != YX_OK) return st;
            uint8_t *dst[32];
            for (uint32_t q = 0; q < P; ++q) dst[q] = m_planes[q].data() + static_cast<size_t>(i + 2) * bpl;
            SplitRow(row, m_width, dst);
        }
        CodeLowestStripe(s, sink);
        if (sink.nStatus != YX_OK) return sink.nStatus;
    }
    // Draining can itself fail, so the status is read afterwards.
    sink.Drain();
    return sink.nStatus;
}

} // namespace yx::jbg
