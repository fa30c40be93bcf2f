// JBIG bi-level image entities: the header, the stream vocabulary, the
// encoder and the decoder of yxfjbg.
#pragma once

#include "jbg_arith.h"

#include <yx/yxplugin.h>

#include <cstdint>
#include <vector>

namespace yx::jbg {

constexpr int kErrData = -23;   // invalid coded data
constexpr int kMoreData = 105;  // the data ended before the image
constexpr int kAborted = 106;   // ABORT marker

// Order bits
constexpr uint8_t kHiToLo = 0x08, kSeq = 0x04, kILeave = 0x02, kSMid = 0x01;
// Option bits
constexpr uint8_t kLrlTwo = 0x40, kVLength = 0x20, kTpdOn = 0x10, kTpbOn = 0x08, kDpOn = 0x04, kDpPriv = 0x02,
                  kDpLast = 0x01;
// Markers
constexpr uint8_t kEsc = 0xFF, kStuff = 0x00, kSdNorm = 0x02, kSdRst = 0x03, kAbort = 0x04, kNewLen = 0x05,
                  kAtMove = 0x06, kComment = 0x07;

// Fixed contexts of the typical-prediction pseudo-pixels.
constexpr uint32_t kTpbTwoLine = 0x195, kTpbThreeLine = 0x0E5, kTpdContext = 0xC3F;

struct Bih {
    uint8_t dl = 0, d = 0, p = 1, fill = 0;
    uint32_t xd = 0, yd = 0, l0 = 0;
    uint8_t mx = 0, my = 0, order = 0, options = 0;
};

void ParseBih(const uint8_t b[20], Bih &h);
void WriteBih(const Bih &h, uint8_t b[20]);
// The plug-in's header check: 1 or -9.
int CheckBih(const uint8_t b[20]);

// x halved n times, each halving rounding up.
inline uint32_t CeilHalf(uint32_t x, int n) {
    if (n <= 0) return x;
    if (n >= 32) return x ? 1 : 0;
    return (x >> n) + ((x & ((1u << n) - 1)) ? 1 : 0);
}
// Halvings that bring a full size near a wanted one.
int HalvingCount(uint32_t full, uint32_t wanted);

// Loop nesting of the SDEs for order & 7: outermost first; 0 plane, 1 layer,
// 2 stripe. Orders 1 and 7 are invalid.
struct Nesting {
    int outer, middle, inner;
};
bool OrderNesting(uint8_t order, Nesting &n);

// ---- encoder ---------------------------------------------------------------------

// Where rows come from: row r (0 = top) of P bits a pixel, packed.
struct RowSource {
    virtual ~RowSource() = default;
    // 1 or the failure status; the row has at least P x ceil(width / 8) bytes
    virtual int Row(uint32_t r, const uint8_t *&pRow) = 0;
};

struct EncodeSettings {
    uint32_t width = 0, height = 0;
    int p = 1;
    int nSaveRes = 0;          // count of wanted sizes (file saves)
    DIMENSION *pSaveRes = nullptr;
    bool bBuffer = false;      // buffer save: one layer at the source size
};

class JbigEncoder {
public:
    ~JbigEncoder();
    // 1, -13 image too small or unusable stripes, -1.
    int Setup(const EncodeSettings &s);
    const Bih &Header() const { return m_bih; }
    int Dtot() const { return m_dtot; }
    void SetInvert(bool b) { m_invert = b; }
    // Codes every SDE into the sink: 1, -1, -5, -290, or the source's status.
    int Encode(RowSource &src, JbigSink &sink);

private:
    int EncodeStripe(uint32_t stripe, JbigSink &sink);
    int EncodeLayered(RowSource &src, JbigSink &sink);
    void SplitRow(const uint8_t *row, uint32_t width, uint8_t *const *dst) const;
    void CodeLowestStripe(uint32_t stripe, JbigSink &sink);
    void CodeDiffStripe(int plane, int layer, uint32_t stripe, JbigSink &sink);
    void CodeLines(int plane, uint32_t first, uint32_t count, uint32_t yat, JbigSink &sink);
    uint32_t DecideAt(int plane, uint32_t first, uint32_t count);

    Bih m_bih;
    int m_dtot = 0;
    uint32_t m_width = 0, m_height = 0, m_bpl = 0;
    uint32_t m_stripes = 0;
    bool m_invert = false;
    std::vector<uint8_t> m_tx;                 // per plane
    std::vector<JbigArithEncoder> m_coders;    // per plane
    std::vector<std::vector<uint32_t>> m_states;
    std::vector<std::vector<uint8_t>> m_planes; // per plane: 2 context lines + one stripe
    std::vector<uint8_t> m_ltp;                 // per plane: the previous line was not typical
    uint32_t m_prevTx = 0;
    // layered saves: every resolution of every plane, whole (index by halvings
    // left: 0 = the lowest layer, m_dtot = the source)
    std::vector<std::vector<std::vector<uint8_t>>> m_res;
    uint32_t m_srcW = 0, m_srcH = 0;
};

// ---- decoder ---------------------------------------------------------------------

// Where decoded rows go.
struct RowSink {
    virtual ~RowSink() = default;
    // 1 to go on, any other value stops the decoding and is its result
    virtual int Row(const uint8_t *pRow, uint32_t nRow, uint32_t nWidth, uint32_t uFlags, bool bFirst,
                    bool bLast) = 0;
};

class JbigDecoder {
public:
    ~JbigDecoder();
    // From the header: 1, -9, -16 (layers below DL missing, a private
    // prediction table, HITOLO or SEQ with layers), -1. nPasses as the load options give it
    // (0 without a load request).
    int Setup(const uint8_t bih[20], uint32_t wantedW, uint32_t wantedH, int32_t nPasses, bool bRequest);
    void SetGray(bool b) { m_gray = b; }
    const Bih &Header() const { return m_bih; }
    // Consumes data: 105 all taken and not finished, 1 finished, 106
    // aborted, -13, -23, or a row sink's stop value.
    int Feed(const uint8_t *p, size_t n, RowSink &out);
    // Width and height of the layer delivered.
    uint32_t TargetWidth() const;
    uint32_t TargetHeight() const;

private:
    struct Plane {
        std::vector<uint8_t> img;          // lines of the current layer (with 2 context lines)
        std::vector<JbigArithDecoder> ad;  // per layer
        std::vector<std::vector<uint32_t>> states;
        std::vector<uint8_t> tx;           // per layer
        std::vector<uint8_t> ltp;          // per layer: previous line not typical
        std::vector<uint8_t> rst;          // per layer: previous stripe ended with SDRST
        std::vector<std::vector<uint8_t>> lay; // layers above 0, whole (index by layer)
    };
    int DecodeLines(const uint8_t *p, size_t n, size_t &used);
    int DecodeDiffLines(const uint8_t *p, size_t n, size_t &used);
    int EndSde(uint8_t marker, RowSink &out);
    int Deliver(RowSink &out, uint32_t layer, uint32_t firstLine, uint32_t nLines, uint32_t flags);
    const uint8_t *LayerRow(const Plane &pl, uint32_t layer, uint32_t y) const;
    bool Advance();
    uint32_t LayerWidth(int layer) const { return CeilHalf(m_bih.xd, m_bih.d - layer); }
    uint32_t LayerHeight(int layer) const { return CeilHalf(m_bih.yd, m_bih.d - layer); }
    uint32_t LayerBpl(int layer) const { return (LayerWidth(layer) + 7) / 8; }
    uint32_t StripeLines(int layer) const { return m_bih.l0 << layer; }
    // row of the plane image that holds line y of the current layer
    uint8_t *Line(Plane &pl, uint32_t lineInStripe);

    Bih m_bih;
    uint32_t m_stripes = 0;
    Nesting m_nest{};
    uint8_t m_marker[8] = {};
    int m_markerLen = 0, m_markerNeed = 0;
    struct AtMove {
        uint32_t yat;
        int32_t tx;
    };
    std::vector<AtMove> m_at;
    // suspension
    uint32_t m_line = 0, m_x = 0;
    bool m_pseudo = true;
    bool m_stripeDone = false;
    uint32_t m_idx[3] = {}; // loop indices by kind: plane, layer, stripe
    std::vector<Plane> m_planes;
    bool m_whole = false;   // planes kept whole (plane loop outside the stripe loop)
    uint32_t m_bpl = 0;
    uint32_t m_wantW = 0, m_wantH = 0;
    int m_target = 0;
    int32_t m_passes = 0, m_passesInit = 0;
    int m_lastLayer = -1;
    bool m_gray = false;
    uint32_t m_skip = 0;    // comment bytes still to skip
    bool m_finished = false;
    std::vector<uint8_t> m_row; // merged row
    std::vector<uint8_t> m_zero; // a line of zeros
    uint32_t m_trailing = 0;     // coded bytes after the stripe was complete
};

} // namespace yx::jbg
