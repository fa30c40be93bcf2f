// MPEG-1 and MPEG-2 video decoder: bit reader over the redirected file (bare
// elementary streams or the video packets of a program stream), headers,
// slices and macroblocks, reconstructed into three frame stores.
#pragma once

#include "mpg_vlc.h"

#include <yx/yxkernel.h>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace yx::mpg {

// One reconstructed frame: three planes at the coded size.
struct Store {
    uint8_t *plane[3] = {nullptr, nullptr, nullptr};
    bool progressive = true; // progressive_frame of the picture it holds
    int type = 0;            // picture_coding_type
    bool noForward = false;  // a B picture whose forward reference the stream does not hold
};

// What a caller sees of a decoded frame.
struct FrameView {
    const uint8_t *plane[3];
    int width, height;             // sizes of the sequence header (with extensions)
    int codedWidth, codedHeight;   // luminance plane
    int chromaWidth, chromaHeight; // chrominance planes
    int chromaFormat;              // 1 4:2:0, 2 4:2:2, 3 4:4:4
    bool mpeg2, progressive;
    int matrixCoefficients;        // 0 when the stream gives none
    int type;                      // picture_coding_type of the frame
    bool noForward;                // a leading B picture whose forward reference is missing
};

// How far the first sequence header (or the first pack) may lie from the
// start of the file. The engine asks this plug-in about every file no other
// takes, so a file that is no video is read this far and no further.
constexpr uint64_t kSearchLimit = 1024 * 1024;

class Decoder {
public:
    explicit Decoder(YFILE h) : m_h(h) {}
    ~Decoder();
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    // Seeks to 0 and starts reading anew (the system-stream mode is kept).
    void Start();
    // Goes on reading through another handle of the same file, from where the
    // last one stopped.
    void Resume(YFILE h);
    // The bytes read last are still those of the file behind h.
    bool SameBlock(YFILE h);
    void SetSystemStream(bool on) { m_system = on; }
    // The next start code's 32 bits, not consumed.
    uint32_t PeekStartCode();

    // Finds and reads the first sequence header within the first nLimit bytes
    // of the file: false when there is none.
    bool FindSequenceHeader(uint64_t nLimit);
    // Reads the extensions and user data after a sequence header; true when a
    // sequence extension marks the stream MPEG-2.
    bool ReadSequenceExtensions();
    // Frames from here to the sequence end (a field pair counts once).
    int CountFrames();
    // Next picture (sequence headers on the way are read): false at the end.
    bool FindNextPicture();
    // The frame stores for the sizes of the first sequence header: 1, -1
    // without memory, or the size guard's status.
    int AllocateStores();
    // Decodes the picture whose header was just read; true when it completes a
    // frame (a frame picture or the second field of a pair).
    bool DecodePicture();

    // Decodes frames up to page p (1 first, display order, one reference
    // frame late) of a stream of nTotal frames: the store that holds it, or
    // -1 when the stream ends first or inside its first frame. Stores must be
    // allocated. A later call goes on from there when CanReach says so.
    int DecodeToPage(int nPage, int nTotal);
    // Page p can be had from where the decoder stands: the page last
    // delivered, or a later one the stream has not passed yet.
    bool CanReach(int nPage) const;

    // The file ended inside the first frame, before its last macroblock.
    bool FirstFrameCut() const { return m_firstCut; }

    FrameView View(int nStore) const;
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool Mpeg2() const { return m_mpeg2; }
    uint64_t BytesRead() const { return m_rawBytes; }

private:
    // bytes and bits
    void Refill();
    uint8_t RawByte();
    uint8_t NextByte();
    bool NextPacket();
    // the window holds more than 32 bits at all times
    uint32_t Show(int n) const { return n == 0 ? 0 : static_cast<uint32_t>(m_window >> (64 - n)); }
    uint32_t Top32() const { return static_cast<uint32_t>(m_window >> 32); }
    void Flush(int n) {
        m_window <<= n;
        m_bits -= n;
        if (m_bits <= 32) Fill();
    }
    void Fill();
    uint32_t Get(int n) {
        const uint32_t v = Show(n);
        Flush(n);
        return v;
    }
    void NextStartCode();
    int Vlc(int id, int *len = nullptr);

    // headers
    void ReadSequenceHeader();
    void ReadExtension(bool bPicture);
    void ReadQuantMatrixExtension();
    void ReadPictureHeader();

    // slices and macroblocks
    void DecodeSlices();
    int MbIncrement();
    bool DecodeMacroblock(int nAddr);
    void SkippedMacroblock(int nAddr);
    void MotionVectors(int s, int nCount, bool bField, bool bDmv);
    void MotionVector(int *pmv, int hr, int vr, bool bDmv, bool bScale, bool bFull);
    bool DecodeBlock(int b, bool bIntra, int16_t *blk);
    // (the matrix in scan order)
    template <bool MPEG2, bool INTRA>
    bool Coefficients(int16_t *blk, int i, int sum, const VlcLookup &t, const uint8_t *scan, const uint8_t *matrix);
    void Predict(int bx, int by);
    void PredictMb(int nStore, int nSrcField, int nDstField, int x, int y, int h, int mvx, int mvy, bool bAvg);
    void AddBlock(int b, const int16_t *blk, bool bIntra, int x, int y);
    void DualPrime(int mvx, int mvy);

    YFILE m_h;
    const VlcLookup *m_lut = nullptr; // the code tables, taken when decoding starts
    uint8_t m_buf[2048];
    int m_pos = 2048, m_len = 2048, m_dataEnd = 2048;
    bool m_eof = false, m_atPadding = false;
    uint64_t m_rawBytes = 0;
    uint64_t m_window = 0; // the next bits, first at the top
    int m_bits = 0;
    bool m_system = false, m_systemEnd = false;
    int m_packetLeft = 0;
    int m_endIndex = 0;

    // sequence
    bool m_haveSequence = false, m_locked = false, m_mpeg2 = false;
    int m_width = 0, m_height = 0, m_progressiveSeq = 1, m_chroma = 1, m_matrix = 0;
    uint8_t m_qm[4][64] = {};     // intra, non-intra, chroma intra, chroma non-intra; raster order
    uint8_t m_qmScan[4][64] = {}; // the same in the picture's scan order
    int m_mbWidth = 0, m_mbHeight = 0, m_codedW = 0, m_codedH = 0, m_chromaW = 0, m_chromaH = 0, m_blocks = 6;

    // picture
    int m_type = 0, m_fullPel[2] = {0, 0}, m_fcode[2][2] = {};
    int m_dcPrecision = 0, m_structure = 3, m_topFirst = 0, m_framePredDct = 1, m_concealment = 0;
    int m_qScaleType = 0, m_intraVlc = 0, m_altScan = 0, m_progressiveFrame = 1;

    // slice and macroblock state
    int m_qscale = 0, m_dcPred[3] = {}, m_pmv[2][2][2] = {}, m_fieldSelect[2][2] = {}, m_dmv[2] = {};
    int m_dmvVec[2][2] = {};
    bool m_fault = false, m_pictureWhole = false, m_firstCut = false;
    bool m_dcOnly = false; // the block just read holds its first coefficient only
    unsigned m_rows = 0;   // and these rows of it coefficients (bit r for row r)
    int m_mbType = 0, m_motionType = 0, m_dctType = 0;
    int m_prevType = 0; // for skipped macroblocks of B pictures

    Store m_store[3];
    int m_fwd = 0, m_bwd = 1, m_aux = 2, m_cur = 1;
    bool m_secondField = false;
    int m_frames = 0; // frames completed
    // where DecodeToPage stands
    bool m_begun = false, m_ended = false;
    int m_lastPage = 0, m_lastStore = -1;
    // references decoded since the start and since the last group of pictures
    int m_refs = 0, m_refsInGop = 0;
    bool m_closedGop = false, m_brokenLink = false;
};

// Test hook: decodes page p of a file (1 first) and hands its frame store to
// fn. 1, 0 when the stream ends first or has no sequence header, -1 without
// memory, or the size guard's status.
int DecodeFilePage(const char *pszFile, int nPage, const std::function<void(const FrameView &)> &fn);

} // namespace yx::mpg
