// The JBIG decoder: reads an entity in pieces of any size, decodes its SDEs
// and hands out rows of P bits a pixel. Lowest-layer decoding of every order,
// differential layers when the layers come lowest first; lines and decisions
// resume where a piece ran out.
#include "jbg_context.h"
#include "jbg_internal.h"
#include "jbg_tables.h"

#include <algorithm>
#include <type_traits>
#include <cstring>

namespace yx::jbg {
namespace {
// These values index m_idx and are also what m_nest holds in inner, middle and outer, so one loop
// in Advance can step different nestings.
enum { kPlaneIdx = 0, kLayerIdx = 1, kStripeIdx = 2 };
constexpr uint64_t kMaxImageBytes = uint64_t{1} << 30; // what one decode may hold in planes
} // namespace

JbigDecoder::~JbigDecoder() = default;

// Parses the header, refuses what the decoder cannot handle, picks the layer to hand out and
// allocates the buffers. The range checks must come before the size calculations: l0 is a divisor
// below, and p bounds the 32-entry pointer array in Deliver.
int JbigDecoder::Setup(const uint8_t bih[20], uint32_t wantedW, uint32_t wantedH, int32_t nPasses, bool bRequest) {
    ParseBih(bih, m_bih);
    const Bih &h = m_bih;
    if (h.mx > 127) return YX_ERR_FORMAT;
    if (h.mx > 32 || h.my != 0) return YX_ERR_NOT_AVAILABLE;
    if (!OrderNesting(h.order, m_nest)) return YX_ERR_FORMAT;
    // Each differential layer is decoded against the finished layer below it, so orders that send
    // higher layers first are accepted only when there is a single layer.
    if ((h.order & (kHiToLo | kSeq)) && h.d != h.dl) return YX_ERR_NOT_AVAILABLE;
    // what no stream may say, whoever checked the header before
    if (h.xd == 0 || h.yd == 0 || h.l0 == 0 || h.p == 0 || h.p > 32 || h.d < h.dl || h.d > 24)
        return YX_ERR_FORMAT;
    if (h.dl != 0) return YX_ERR_NOT_AVAILABLE; // layers below DL are not in the stream
    m_wantW = wantedW;
    m_wantH = wantedH;
    int n = 0;
    m_target = 0;
    if (h.d > 0) {
        // The target is the layer left after as many halvings as the wanted height allows, never
        // more than the stream has. With d = 3 and one halving the target is layer 2; with five
        // halvings n is cut to 3 and the target is layer 0.
        n = std::min<int>(HalvingCount(h.yd, wantedH), h.d);
        m_target = h.d - n;
        // a private prediction table is not read
        if ((h.options & (kDpOn | kDpPriv)) == (kDpOn | kDpPriv)) return YX_ERR_NOT_AVAILABLE;
    }
    m_passesInit = nPasses;
    // m_passes is a budget for showing layers below the target: EndSde lowers it when a new layer
    // begins and delivers such a layer only while it is above 0. Without a request it stays 0 and
    // only the target layer is handed out.
    if (bRequest) {
        if (nPasses < 0 || nPasses > m_target) m_passes = m_target;
        else if (nPasses == 0) m_passes = 0;
        else m_passes = nPasses - 1;
    } else {
        m_passes = 0;
        m_passesInit = 0;
    }
    // Stripes are counted in lines of the lowest layer, rounded up: 100 lines with l0 = 32 give
    // (100 + 31) / 32 = 4 stripes, the last one of 4 lines. The sum is 64 bits wide because a
    // large height plus l0 could overflow 32.
    const uint64_t h0 = CeilHalf(h.yd, h.d);
    m_stripes = static_cast<uint32_t>((h0 + h.l0 - 1) / h.l0);
    m_idx[0] = m_idx[1] = m_idx[2] = 0;

    // planes are kept whole when the plane loop lies outside the stripe loop
    const int planePos = m_nest.outer == kPlaneIdx ? 0 : m_nest.middle == kPlaneIdx ? 1 : 2;
    // Position 0 is the outermost loop. With planes outside stripes, one plane runs through all
    // its stripes before the next begins, so a buffer of a single stripe would lose its rows
    // before the other planes arrive.
    const int stripePos = m_nest.outer == kStripeIdx ? 0 : m_nest.middle == kStripeIdx ? 1 : 2;
    // layered streams keep every layer whole: each is the next one's context
    m_whole = (h.p > 1 && planePos < stripePos) || h.d > 0;
    const uint32_t w0 = LayerWidth(0);
    m_bpl = (w0 + 7) / 8;
    // The two extra lines sit in front of the first one, so the template can read lines y-1 and
    // y-2 of the buffer's first line without leaving it.
    const uint64_t lines = (m_whole ? h0 : std::min<uint64_t>(h.l0, h0)) + 2;
    uint64_t total = uint64_t{m_bpl} * lines;
    for (int l = 1; l <= h.d; ++l) total += uint64_t{LayerBpl(l)} * LayerHeight(l);
    // Checked before anything is allocated, so a header with huge dimensions fails here and not in
    // the allocator.
    if (total * h.p > kMaxImageBytes) return YX_ERR_NO_MEMORY;
    const size_t nLayers = static_cast<size_t>(h.d) + 1;
    try {
        m_planes.resize(h.p);
        for (Plane &pl : m_planes) {
            pl.img.assign(static_cast<size_t>(m_bpl * lines), 0);
            pl.ad.resize(nLayers);
            pl.states.assign(nLayers, std::vector<uint32_t>(kContexts, kFreshWord));
            for (size_t l = 0; l < nLayers; ++l) {
                // The coder keeps a bare pointer into this vector, so the vector must not be
                // resized afterwards. EndSde therefore refills it in place.
                pl.ad[l].pStates = pl.states[l].data();
                pl.ad[l].Start();
            }
            pl.tx.assign(nLayers, 0);
            // 1 means the previous line was not typical, the value the encoder starts from as
            // well. Starting differently would invert the meaning of the first prediction
            // decision.
            pl.ltp.assign(nLayers, 1);
            pl.rst.assign(nLayers, 0);
            pl.lay.resize(nLayers);
            for (int l = 1; l <= h.d; ++l)
                pl.lay[l].assign(static_cast<size_t>(LayerBpl(l)) * LayerHeight(l), 0);
        }
        m_row.assign(static_cast<size_t>(LayerBpl(m_target)) * h.p + 8, 0);
        // A blank line that stands in for the lines above when a stripe may not look at the one
        // before it.
        m_zero.assign(m_bpl + 1, 0);
    } catch (...) {
        m_planes.clear();
        return YX_ERR_NO_MEMORY;
    }
    // a private prediction table follows the header: not needed by the lowest layer
    if ((h.options & (kDpOn | kDpPriv | kDpLast)) == (kDpOn | kDpPriv)) m_skip = 1728;
    m_line = m_x = 0;
    // True while a line's opening work is still to do: template moves, the prediction decision and
    // clearing the line. Together with m_x it lets a line resume in the middle without repeating
    // that work.
    m_pseudo = true;
    m_stripeDone = false;
    return YX_OK;
}

uint32_t JbigDecoder::TargetWidth() const { return LayerWidth(m_target); }
uint32_t JbigDecoder::TargetHeight() const { return LayerHeight(m_target); }

// Address of a line of the lowest layer, counted within the current stripe. A buffer of one stripe
// is reused from its start; a whole one is offset by the stripes before. Both skip the two context
// lines in front.
uint8_t *JbigDecoder::Line(Plane &pl, uint32_t lineInStripe) {
    const uint32_t base = m_whole ? m_idx[kStripeIdx] * m_bih.l0 : 0;
    return pl.img.data() + static_cast<size_t>(base + 2 + lineInStripe) * m_bpl;
}

// Decodes lines of the current SDE from the piece; used = bytes taken.
// 1 when the stripe is complete, 0 when more input is needed.
int JbigDecoder::DecodeLines(const uint8_t *p, size_t n, size_t &used) {
    // Both line decoders keep the same contract for used, the return value and the saved position,
    // so Feed needs no knowledge of layers.
    if (m_idx[kLayerIdx] > 0) return DecodeDiffLines(p, n, used);
    Plane &pl = m_planes[m_idx[kPlaneIdx]];
    // the coder's state in a local: the context words it writes could
    // otherwise be any of its fields
    JbigArithDecoder ad = pl.ad[0];
    // The pointers are set anew on each call, because the stored coder still holds those of the
    // previous piece.
    ad.pCur = p;
    ad.pEnd = p + n;
    const uint32_t stripe = m_idx[kStripeIdx];
    const uint32_t h0 = LayerHeight(0), w0 = LayerWidth(0);
    const uint32_t first = stripe * m_bih.l0;
    const uint32_t nl = std::min(m_bih.l0, h0 - first);
    const bool two = (m_bih.options & kLrlTwo) != 0;
    const bool tpb = (m_bih.options & kTpbOn) != 0;
    const bool fresh = stripe == 0 || pl.rst[0];
    const uint32_t bpl = m_bpl;
    // Keeps the pixels of the last byte that belong to the line. For w0 = 13 the shift is 3 and
    // the mask 0xF8, five pixels; for a multiple of 8 the outer & 7 makes the shift 0 and the mask
    // 0xFF.
    const uint8_t padMask = static_cast<uint8_t>(0xFF << ((8 - (w0 & 7)) & 7));

    while (m_line < nl) {
        const uint32_t i = m_line;
        uint8_t *cur = Line(pl, i);
        // lines above the first of the image or of a stripe after a reset are 0
        const uint8_t *up1 = (i >= 1 || !fresh) ? cur - bpl : m_zero.data();
        const uint8_t *up2 = (i >= 2 || !fresh) ? cur - 2 * bpl : m_zero.data();
        // Skipped when a line is resumed, even at pixel 0: the prediction decision has been taken
        // from the stream already and must not be read twice.
        if (m_x == 0 && m_pseudo) {
            // A move applies from its line onwards and tx then persists across stripes until a
            // reset. If two moves name the same line, the later one wins. Repeating the loop after
            // running out of input sets the same value again.
            for (const AtMove &a : m_at)
                if (a.yat == i) pl.tx[0] = static_cast<uint8_t>(a.tx);
            if (tpb) {
                const int s = ad.Decode(two ? kTpbTwoLine : kTpbThreeLine);
                if (s < 0) break;
                // The decision says whether the state stays as it was, 1 for unchanged. From ltp =
                // 1, a 0 gives ltp = 0, a typical line; a following 1 keeps it at 0, so the next
                // line is typical too.
                pl.ltp[0] = static_cast<uint8_t>(static_cast<uint32_t>(s) == pl.ltp[0]);
                if (!pl.ltp[0]) { // typical: a copy of the line above
                    std::memcpy(cur, up1, bpl);
                    // m_x and m_pseudo are left alone: they are still 0 and true, which is what
                    // the next line needs.
                    ++m_line;
                    continue;
                }
            }
            m_pseudo = false;
            // Later steps rely on undecoded pixels being 0: new bits are ORed in, and a byte
            // passed over as white is never written.
            std::memset(cur, 0, bpl);
        }
        const uint32_t tx = pl.tx[0];
        uint32_t x = m_x;
        bool out = false;
        while (x < w0) {
            const uint32_t j = x >> 3;
            const uint32_t w1 = Window(up1, j, bpl), w2 = two ? 0 : Window(up2, j, bpl);
            // Not always 0: when a piece ran out inside this byte, it holds the pixels decoded so
            // far.
            uint32_t byte = cur[j];
            const uint32_t prev = j ? static_cast<uint32_t>(cur[j - 1]) << 8 : 0u;
            const uint32_t end = std::min<uint32_t>(8, w0 - (j << 3));
            // white paper: eight decisions at once (the byte stays 0)
            if (tx == 0 && (x & 7) == 0 && end == 8 &&
                (two ? QuietContext2(w1, prev) : QuietContext3(w2, w1, prev)) && ad.QuietByte()) {
                x += 8;
                continue;
            }
            if (tx == 0 && (x & 7) == 0 && end == 8) {
                // a whole byte with the template in its default place: the
                // lines above give most of each context, the decisions of
                // the byte so far the rest
                const auto whole = [&](auto twoLine) {
                    // Shifting each decision in at the bottom keeps the preceding pixels in the
                    // low bits, so masking with 3 or 0xF gives the current line's share of the
                    // context.
                    uint32_t h = prev >> 8; // pixels before this one, the last in bit 0
                    for (int b = 0; b < 8; ++b) {
                        const uint32_t cx = twoLine ? ((w1 >> (13 - b)) & 0x3Fu) << 4 | (h & 0xFu)
                                                    : ((w2 >> (14 - b)) & 7u) << 7 |
                                                          ((w1 >> (13 - b)) & 0x1Fu) << 2 | (h & 3u);
                        const int d = ad.Decode(cx);
                        if (d < 0) {
                            // Moves the b pixels decoded so far to the top of the byte and drops
                            // the previous byte's bits. After three pixels 101 the shift is 5 and
                            // the byte becomes 0xA0. The next call then starts at bit 3 and
                            // finishes the byte in the pixel loop below.
                            cur[j] = static_cast<uint8_t>((h << (8 - b)) & 0xFFu);
                            m_x = j * 8 + static_cast<uint32_t>(b);
                            return false;
                        }
                        h = h << 1 | static_cast<uint32_t>(d);
                    }
                    cur[j] = static_cast<uint8_t>(h);
                    return true;
                };
                // The argument's type carries the template choice, so each of the two instances is
                // built with the choice as a constant.
                if (!(two ? whole(std::true_type{}) : whole(std::false_type{}))) {
                    out = true;
                    break;
                }
                x += 8;
                continue;
            }
            // Pixel by pixel for what the fast paths leave: a resumed byte, a short last byte, a
            // moved adaptive pixel.
            for (int b = static_cast<int>(x & 7); b < static_cast<int>(end); ++b) {
                const uint32_t h0b = prev | byte;
                uint32_t at = 0;
                if (tx) {
                    // The adaptive pixel lies tx to the left on the same line. Pixels of the
                    // current byte exist only in the local byte until it is stored, so they are
                    // taken from there. With tx = 5, pixel 10 needs pixel 5 from cur, while pixel
                    // 14 needs pixel 9, bit 6 of byte.
                    const int64_t ax = static_cast<int64_t>(j * 8 + b) - tx;
                    at = ax < 0 ? 0u
                         : static_cast<uint32_t>(ax >> 3) == j ? (byte >> (7 - (ax & 7))) & 1u
                                                               : PixelAt(cur, ax);
                }
                const uint32_t cx = two ? Context2(w1, h0b, b, tx, at) : Context3(w2, w1, h0b, b, tx, at);
                const int d = ad.Decode(cx);
                if (d < 0) {
                    // Stores the partial byte and the exact pixel, so the next call forms the same
                    // context and asks for the same decision again.
                    cur[j] = static_cast<uint8_t>(byte);
                    m_x = j * 8 + static_cast<uint32_t>(b);
                    out = true;
                    break;
                }
                byte |= static_cast<uint32_t>(d) << (7 - b);
            }
            if (out) break;
            cur[j] = static_cast<uint8_t>(byte);
            x = (j + 1) << 3;
        }
        if (out) break;
        // Bits past the last pixel must be 0, since the windows of the next lines read them as
        // pixels to the right of the image.
        cur[bpl - 1] &= padMask;
        m_x = 0;
        m_pseudo = true;
        ++m_line;
    }
    used = static_cast<size_t>(ad.pCur - p);
    pl.ad[0] = ad;
    return m_line >= nl ? 1 : 0;
}

// y counts rows of the whole layer. A buffer of one stripe holds it at y modulo l0, so there only
// rows of the latest stripe can be asked for.
const uint8_t *JbigDecoder::LayerRow(const Plane &pl, uint32_t layer, uint32_t y) const {
    if (layer > 0) return pl.lay[layer].data() + static_cast<size_t>(y) * LayerBpl(static_cast<int>(layer));
    const uint32_t rowInBuf = (m_whole ? y : (y % m_bih.l0)) + 2;
    return pl.img.data() + static_cast<size_t>(rowInBuf) * m_bpl;
}

// Hands rows to the sink, joining the planes' bits into pixels when there are several. Every plane
// must have finished these rows before the call. The first status other than YX_OK ends it and is
// returned.
int JbigDecoder::Deliver(RowSink &out, uint32_t layer, uint32_t firstLine, uint32_t nLines, uint32_t flags) {
    const uint32_t P = m_bih.p, w = LayerWidth(static_cast<int>(layer));
    const uint32_t h = LayerHeight(static_cast<int>(layer));
    for (uint32_t k = 0; k < nLines; ++k) {
        const uint32_t y = firstLine + k;
        const uint8_t *row;
        if (P == 1 && static_cast<int>(layer) == m_target) {
            row = LayerRow(m_planes[0], layer, y);
        } else if (P == 1) {
            // a lower layer's row, padded to the target's row size for the reader
            std::memset(m_row.data(), 0, m_row.size());
            std::memcpy(m_row.data(), LayerRow(m_planes[0], layer, y), LayerBpl(static_cast<int>(layer)));
            row = m_row.data();
        } else {
            uint8_t *dst = m_row.data();
            std::memset(dst, 0, m_row.size());
            const uint8_t *src[32];
            for (uint32_t q = 0; q < P; ++q) src[q] = LayerRow(m_planes[q], layer, y);
            uint64_t bit = 0;
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t sh = 7 - (x & 7), jx = x >> 3;
                uint32_t v = 0;
                // With Gray code, plane 0 is the most significant and each value bit is the XOR of
                // all planes down to it: plane bits 1, 1, 0 give 1, 0, 0, the value 4. Without it
                // the significance runs the other way, plane P-1 first.
                if (m_gray) {
                    uint32_t g = 0;
                    for (uint32_t q = 0; q < P; ++q) {
                        g ^= (src[q][jx] >> sh) & 1u;
                        v = v << 1 | g;
                    }
                } else {
                    for (int q = static_cast<int>(P) - 1; q >= 0; --q) v = v << 1 | ((src[q][jx] >> sh) & 1u);
                }
                if (P == 8) {
                    dst[x] = static_cast<uint8_t>(v);
                } else {
                    // Pixels are packed without gaps, most significant bit first. With P = 2,
                    // pixel 5 takes bits 10 and 11, in byte 1.
                    for (int q = static_cast<int>(P) - 1; q >= 0; --q, ++bit)
                        if ((v >> q) & 1u) dst[bit >> 3] |= static_cast<uint8_t>(0x80u >> (bit & 7));
                }
            }
            row = dst;
        }
        const int st = out.Row(row, y, w, flags, y == 0, y + 1 == h);
        if (st != YX_OK) return st;
    }
    return YX_OK;
}

// Counts like an odometer: the innermost index steps, and one that reaches its limit returns to 0
// and carries outwards. False means the outermost wrapped too, so the last SDE is behind.
bool JbigDecoder::Advance() {
    const uint32_t limit[3] = {m_bih.p, static_cast<uint32_t>(m_bih.d - m_bih.dl + 1), m_stripes};
    const int order[3] = {m_nest.inner, m_nest.middle, m_nest.outer};
    for (int k = 0; k < 3; ++k) {
        if (++m_idx[order[k]] < limit[order[k]]) return true;
        m_idx[order[k]] = 0;
    }
    return false;
}

// Finishes an SDE whose lines are all decoded: delivers rows that became complete, prepares the
// plane's coder for its next stripe and steps to the next SDE. Delivery must come before Advance,
// which changes the indices that the rows are computed from.
int JbigDecoder::EndSde(uint8_t marker, RowSink &out) {
    const uint32_t layer = m_idx[kLayerIdx];
    Plane &pl = m_planes[m_idx[kPlaneIdx]];
    const uint32_t stripe = m_idx[kStripeIdx];
    const uint32_t h0 = LayerHeight(static_cast<int>(layer));
    const uint32_t first = stripe * StripeLines(static_cast<int>(layer));
    const uint32_t nl = std::min(StripeLines(static_cast<int>(layer)), h0 - first);
    int st = YX_OK;
    if (static_cast<int>(layer) != m_lastLayer) {
        m_lastLayer = static_cast<int>(layer);
        if (m_passes) --m_passes;
    }
    const bool lastPlane = m_idx[kPlaneIdx] + 1 == m_bih.p;
    if (m_bih.d == 0) {
        if (!m_whole && lastPlane) {
            st = Deliver(out, 0, first, nl, READ_FIRST_PASS | READ_LAST_PASS);
        } else if (m_whole && lastPlane && stripe + 1 == m_stripes) {
            // Planes arrive one after the other here, so the first row is complete only with the
            // last plane and the whole image goes out at once.
            st = Deliver(out, 0, 0, h0, READ_FIRST_PASS | READ_LAST_PASS);
        }
    } else if (lastPlane) {
        // every plane of this stripe and layer is complete
        if (static_cast<int>(layer) == m_target) {
            const uint32_t flags = m_target == 0 || m_passesInit == 0 ? READ_FIRST_PASS | READ_LAST_PASS
                                                                      : READ_LAST_PASS;
            st = Deliver(out, layer, first, nl, flags);
        } else if (static_cast<int>(layer) < m_target && m_passes > 0) {
            st = Deliver(out, layer, first, nl, layer == 0 ? READ_FIRST_PASS : 0u);
        }
    }
    if (st != YX_OK) return st;
    // the next stripe of this plane starts from fresh registers
    pl.rst[layer] = marker == kSdRst;
    if (!m_whole) {
        // the last two lines become the context above the next stripe
        uint8_t *base = pl.img.data();
        // Overwrites just the two context lines in front of the buffer, so the stripe's rows stay
        // readable until the last plane triggers their delivery. Ascending k also works for a
        // stripe of one line, where source and target rows overlap.
        for (uint32_t k = 0; k < 2; ++k)
            std::memmove(base + static_cast<size_t>(k) * m_bpl, base + static_cast<size_t>(nl + k) * m_bpl, m_bpl);
    }
    JbigArithDecoder &ad = pl.ad[layer];
    const bool last = stripe + 1 == m_stripes;
    // After a normal end the learned statistics carry over to the next stripe, although the
    // registers restart; a reset marker discards them as well.
    if (marker == kSdRst || last) std::fill(pl.states[layer].begin(), pl.states[layer].end(), kFreshWord);
    ad.Start();
    if (marker == kSdRst) {
        pl.tx[layer] = 0;
        pl.ltp[layer] = 1;
    }
    // Moves are announced for a single SDE and must not be applied again to the next one.
    m_at.clear();
    m_trailing = 0;
    m_line = m_x = 0;
    m_pseudo = true;
    m_stripeDone = false;
    if (!Advance()) {
        m_finished = true;
        return YX_OK;
    }
    // nothing above the target layer is needed once every plane has it
    if (m_idx[kLayerIdx] > static_cast<uint32_t>(m_target) &&
        (m_nest.outer == kLayerIdx || m_idx[kPlaneIdx] + 1 == m_bih.p)) {
        m_finished = true;
        return YX_OK;
    }
    return YX_OK;
}

// Runs as a state machine over the piece: bytes to skip, a marker being collected, or coded data.
// All of its state is in members, so a piece may end anywhere. Returns kMoreData until the image
// is finished, then YX_OK, and ignores further input from there on.
int JbigDecoder::Feed(const uint8_t *p, size_t n, RowSink &out) {
    if (!p || n == 0) return YX_ERR_PARAMETER;
    if (m_finished) return YX_OK;
    size_t pos = 0;
    static const uint8_t kStuffed[2] = {0xFF, 0x00};
    while (pos < n) {
        if (m_skip) {
            const size_t k = std::min<size_t>(m_skip, n - pos);
            m_skip -= static_cast<uint32_t>(k);
            pos += k;
            continue;
        }
        // A marker is gathered in m_marker because it can be split between pieces. Its second byte
        // tells the full length: 2, 6 or 8 bytes.
        if (m_markerLen > 0) {
            m_marker[m_markerLen++] = p[pos++];
            if (m_markerLen == 2) {
                switch (m_marker[1]) {
                case kStuff: m_markerNeed = 2; break;
                case kSdNorm: case kSdRst: case kAbort: m_markerNeed = 2; break;
                case kNewLen: case kComment: m_markerNeed = 6; break;
                case kAtMove: m_markerNeed = 8; break;
                default: return kErrData;
                }
            }
            if (m_markerLen < 2 || m_markerLen < m_markerNeed) continue;
            const uint8_t code = m_marker[1];
            m_markerLen = 0;
            // Big-endian value for the longer markers. After a two-byte marker these bytes are
            // leftovers, and those cases do not use v.
            const uint32_t v = static_cast<uint32_t>(m_marker[2]) << 24 | static_cast<uint32_t>(m_marker[3]) << 16 |
                               static_cast<uint32_t>(m_marker[4]) << 8 | m_marker[5];
            switch (code) {
            case kStuff: {
                size_t used = 0;
                if (m_stripeDone) return kErrData;
                if (DecodeLines(kStuffed, 2, used)) m_stripeDone = true;
                break;
            }
            case kAbort: return kAborted;
            case kNewLen: {
                if (v > m_bih.yd || v == 0 || !(m_bih.options & kVLength)) return kErrData;
                // The height can only shrink, so the buffers allocated in Setup stay large enough.
                // The stripe count follows from it and may end the image at once.
                m_bih.yd = v;
                const uint64_t h0 = CeilHalf(v, m_bih.d);
                m_stripes = static_cast<uint32_t>((h0 + m_bih.l0 - 1) / m_bih.l0);
                if (m_idx[kStripeIdx] >= m_stripes) {
                    // the image ended with the stripes already decoded
                    if (m_line != 0 || m_x != 0 || m_stripeDone) return kErrData;
                    m_finished = true;
                    return YX_OK;
                }
                break;
            }
            case kAtMove: {
                const int32_t tx = m_marker[6];
                if (m_at.size() >= 64 || tx > m_bih.mx || m_marker[7] != 0) return kErrData;
                // Nearer pixels are in the template already: x-1 and x-2 with three lines, x-1 to
                // x-4 with two. An offset of 0 puts the adaptive pixel back in its default place.
                if (tx != 0 && tx < ((m_bih.options & kLrlTwo) ? 5 : 3)) return kErrData;
                m_at.push_back({v, tx});
                break;
            }
            case kComment: m_skip = v; break;
            default: { // end of an SDE
                if (!m_stripeDone) {
                    size_t used = 0;
                    // Coded data may end before the last decisions are made. The coder is given
                    // the end marker itself and must complete the stripe with it; if lines are
                    // still open, the data are damaged.
                    if (!DecodeLines(m_marker, 2, used)) return kErrData;
                }
                const int st = EndSde(code, out);
                if (st != YX_OK) return st;
                if (m_finished) return YX_OK;
                break;
            }
            }
            continue;
        }
        if (p[pos] == kEsc) {
            m_marker[0] = p[pos++];
            m_markerLen = 1;
            m_markerNeed = 2;
            continue;
        }
        // coded data
        if (m_stripeDone) return kErrData;
        size_t used = 0;
        const int done = DecodeLines(p + pos, n - pos, used);
        pos += used;
        if (done) {
            m_stripeDone = true;
            // bytes the decisions did not need, up to the marker
            while (pos < n && p[pos] != kEsc) {
                if (++m_trailing > 4) return kErrData;
                ++pos;
            }
        }
        else if (pos < n && p[pos] != kEsc) return kErrData;
    }
    return kMoreData;
}

} // namespace yx::jbg
