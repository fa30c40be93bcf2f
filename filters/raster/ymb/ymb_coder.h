// The YMB bi-level stream: rows coded against the row before with the mode
// decisions of two-dimensional READ coding, modes and run lengths coded by a
// 17-bit arithmetic coder over adaptive frequency models.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace yx::ymb {

// Adaptive frequency model of n symbols; index 0 is the sentinel, symbols
// live at indexes 1..n kept in descending frequency.
class Model {
public:
    explicit Model(int n = 0);
    int Index(int sym) const { return m_symToIdx[static_cast<size_t>(sym)]; }
    int Symbol(int idx) const { return m_idxToSym[static_cast<size_t>(idx)]; }
    uint32_t Cum(int idx) const { return m_cum[static_cast<size_t>(idx)]; }
    int Count() const { return m_n; }
    void Update(int idx);

private:
    int m_n = 0;
    std::vector<int> m_symToIdx, m_idxToSym;
    std::vector<uint32_t> m_freq, m_cum;
};

constexpr int kModeModels = 81;
constexpr int kModels = 83; // 81 mode contexts, runs of 0s, runs of 1s
constexpr int kModeSymbols = 9;
constexpr int kRunSymbols = 104;
constexpr int kPass = 8;
constexpr int kHorizontal = 0;

class ModelSet {
public:
    ModelSet();
    Model &ForMode() { return m_models[static_cast<size_t>(9 * m_before + m_last)]; }
    Model &ForRun(int color) { return m_models[static_cast<size_t>(81 + color)]; }
    void Shift(int mode) {
        m_before = m_last;
        m_last = mode;
    }

private:
    std::vector<Model> m_models;
    int m_before = 4, m_last = 4;
};

// Encoder: bytes go to a sink; a sink result other than 1 stops the coder.
class Encoder {
public:
    using Sink = std::function<int(const uint8_t *, size_t)>;
    Encoder(int nWidth, Sink sink);
    // Codes one packed row (most significant bit first, 1 = the second colour).
    int Row(const uint8_t *pRow);
    // Ends the stream and hands on every whole byte.
    int Finish();

private:
    void Code(Model &m, int sym);
    void CodeRun(int color, uint32_t n);
    void Bit(int b);
    void BitPlusPending(int b);
    int Flush();

    int m_width;
    size_t m_rowBytes;
    Sink m_sink;
    ModelSet m_models;
    uint32_t m_low = 0, m_high = 0x20000, m_pending = 0;
    uint8_t m_acc = 0, m_mask = 0x80;
    std::vector<uint8_t> m_out;
    std::vector<uint8_t> m_ref; // the previous row, one spare zero byte behind
    int m_status = 1;
};

// Decoder: bytes come from a source answering the bytes it gave (0 at the end,
// negative on failure).
class Decoder {
public:
    using Source = std::function<int(uint8_t *, size_t)>;
    static constexpr int kMaxWidth = 29999;
    Decoder(int nWidth, Source source, size_t nBuffer);
    // Reads the first 17 bits: 1 or -7.
    int Start();
    // Decodes one row into a compressed row (int32 count, then 16-bit runs
    // starting with a run of 0s) at pRuns, which holds 2 * width + 8 bytes.
    int Row(uint8_t *pRuns);

private:
    int Decode(Model &m, int *pSym);
    int NextBit(uint32_t *pBit);
    int DecodeRun(int color, int32_t *pRun);
    int AddOnes(int32_t from, int32_t to);

    int m_width;
    Source m_source;
    std::vector<uint8_t> m_buf;
    size_t m_pos = 0, m_len = 0;
    uint8_t m_byte = 0;
    int m_bitsLeft = 0;
    ModelSet m_models;
    uint32_t m_low = 0, m_high = 0x20000, m_value = 0;
    std::vector<int32_t> m_ref, m_cur;
};

} // namespace yx::ymb
