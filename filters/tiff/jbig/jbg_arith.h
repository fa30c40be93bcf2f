// The adaptive binary arithmetic coder of JBIG (the QM coder) and the byte
// sink that carries coded bytes to a file or into caller memory.
#pragma once

#include <yx/yxkernel.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace yx::jbg {

constexpr int kContexts = 4096;

// Probability estimation: LPS sub-interval size, next state after an MPS,
// next state after an LPS with the MPS-switch flag in bit 7.
extern const uint16_t kLsz[113];
extern const uint8_t kNextMps[113];
extern const uint8_t kNextLps[113];

// A context's state as one word: bits 0-6 the state, bit 7 the MPS, bits
// 8-23 its LPS size, so that coding a pixel loads one thing before it
// subtracts. The words after an MPS and after an LPS of each state (bit 7:
// the MPS changes), and the word of a fresh context.
extern const std::array<uint32_t, 113> kWordMps;
extern const std::array<uint32_t, 113> kWordLps;
constexpr uint32_t kFreshWord = 0x5a1du << 8;

// Output of the encoder: 1024-byte buffer handed on to a file or to memory.
struct JbigSink {
    uint8_t *pBuffer = nullptr;
    uint32_t uCapacity = 1024;
    uint32_t uPos = 0;
    YFILE hFile = -1;
    uint8_t *pBase = nullptr;   // memory mode: where coded bytes go
    uint32_t uRoom = 0;         // memory mode: bytes that fit at pBase
    uint32_t uCopied = 0;       // memory mode: bytes already copied
    int bMemory = 0;
    int nStatus = 1;            // first failure (-5 short write, -290 no room)
    uint64_t uWritten = 0;      // bytes handed on

    ~JbigSink();
    // File output through the redirected functions: 1, -14, -1.
    int OpenFile(const char *pszName);
    // Memory output of at most uRoom bytes: 1 or -1.
    int OpenMemory(uint8_t *pBase, uint32_t uRoom);
    inline void Put(uint8_t b) {
        pBuffer[uPos++] = b;
        if (uPos == uCapacity) Drain();
    }
    void Write(const uint8_t *p, size_t n);
    void Drain();
    // Hands on what is buffered and closes the file: the first failure or 1.
    int Close();
};

struct JbigArithEncoder {
    uint32_t C = 0;
    uint32_t A = 0x10000;
    uint32_t *pStates = nullptr; // 4096 context words (kFreshWord when fresh)
    uint32_t SC = 0;
    uint32_t CT = 11;
    int32_t bReuse = 0;
    int32_t nBuffer = -1;

    void Start(bool bKeepStates);
    void Encode(uint32_t cx, int pix, JbigSink &s);
    // Codes eight 0 pixels in context 0 when 0 is its MPS and the interval
    // stays wide enough for all eight: A is all they change. False when not.
    inline bool QuietByte();
    void Flush(JbigSink &s);

private:
    void ByteOut(JbigSink &s);
};

enum : int32_t { kInputNormal = 100, kInputMarker = 101, kInputOut = 102 };

struct JbigArithDecoder {
    uint32_t C = 0;
    uint16_t bStartup = 1;
    uint32_t A = 1;
    uint32_t *pStates = nullptr; // 4096 context words (kFreshWord when fresh)
    uint8_t CT = 0;
    uint8_t bReuse = 0;
    const uint8_t *pCur = nullptr;
    const uint8_t *pEnd = nullptr;
    int32_t nStatus = kInputNormal;

    void Start();
    // The decoded bit, or -1 when the piece ran out before the decision
    // (status 102): call again with more input to take it.
    inline int Decode(uint32_t cx);
    // Takes eight decisions in context 0 when each would be its MPS, 0,
    // without renormalising (A is all they change). False when not.
    inline bool QuietByte();

private:
    bool Renormalise();
};

// Inlined into the decoding loops so that the registers stay in registers.
__attribute__((always_inline)) inline bool JbigArithDecoder::Renormalise() {
    while (A < 0x8000 || bStartup) {
        if (CT == 0 && nStatus != kInputMarker) {
            if (pCur >= pEnd) {
                nStatus = kInputOut;
                return false;
            }
            if (*pCur != 0xFF) {
                C |= static_cast<uint32_t>(*pCur++) << 8;
                CT = 8;
                nStatus = kInputNormal;
            } else if (pCur + 1 >= pEnd) {
                nStatus = kInputOut;
                return false;
            } else if (pCur[1] == 0x00) {
                C |= 0xFFu << 8;
                CT = 8;
                pCur += 2;
                nStatus = kInputNormal;
            } else {
                nStatus = kInputMarker;
            }
        }
        if (!bStartup) {
            // as many shifts at once as A needs and the bits in hand allow
            // (none are left to load past a marker: zeros come in)
            const uint32_t need = static_cast<uint32_t>(__builtin_clz(A)) - 16;
            const uint32_t k = CT == 0 || need < CT ? need : CT;
            C <<= k;
            A <<= k;
            CT = static_cast<uint8_t>(CT - (CT ? k : 0));
            continue;
        }
        C <<= 1;
        A <<= 1;
        if (CT) --CT;
        if (A == 0x10000) bStartup = 0;
    }
    return true;
}

__attribute__((always_inline)) inline int JbigArithDecoder::Decode(uint32_t cx) {
    if ((A < 0x8000 || bStartup) && !Renormalise()) return -1;
    uint32_t &st = pStates[cx];
    const uint32_t v = st;
    const uint32_t s = v & 0x7F, mps = (v >> 7) & 1;
    const uint32_t lsz = v >> 8;
    A -= lsz;
    if ((C >> 16) < A) {
        if (A >= 0x8000) return static_cast<int>(mps);
        if (A < lsz) {
            st = kWordLps[s] ^ (v & 0x80);
            return static_cast<int>(1 - mps);
        }
        st = kWordMps[s] | (v & 0x80);
        return static_cast<int>(mps);
    }
    C -= A << 16;
    int d;
    if (A < lsz) {
        st = kWordMps[s] | (v & 0x80);
        d = static_cast<int>(mps);
    } else {
        st = kWordLps[s] ^ (v & 0x80);
        d = static_cast<int>(1 - mps);
    }
    A = lsz;
    return d;
}

__attribute__((always_inline)) inline bool JbigArithDecoder::QuietByte() {
    const uint32_t st = pStates[0];
    if (A < 0x8000 || bStartup || (st & 0x80)) return false;
    const uint32_t eight = 8 * (st >> 8);
    // the last of the eight is the narrowest: if it is an MPS with A >= 0x8000, so are the others
    if (A < eight + 0x8000 || (C >> 16) >= A - eight) return false;
    A -= eight;
    return true;
}

// Inlined into the coding loops so that the registers stay in registers.
__attribute__((always_inline)) inline void JbigArithEncoder::ByteOut(JbigSink &s) {
    const uint32_t temp = C >> 19;
    if (temp > 0xFF) {
        if (nBuffer >= 0) {
            const uint8_t b = static_cast<uint8_t>(nBuffer + 1);
            s.Put(b);
            if (b == 0xFF) s.Put(0x00);
        }
        for (; SC; --SC) s.Put(0x00);
        nBuffer = static_cast<int32_t>(temp & 0xFF);
    } else if (temp == 0xFF) {
        ++SC;
    } else {
        if (nBuffer >= 0) s.Put(static_cast<uint8_t>(nBuffer));
        for (; SC; --SC) {
            s.Put(0xFF);
            s.Put(0x00);
        }
        nBuffer = static_cast<int32_t>(temp);
    }
    C &= 0x7FFFF;
    CT = 8;
}

__attribute__((always_inline)) inline bool JbigArithEncoder::QuietByte() {
    const uint32_t st = pStates[0];
    if (st & 0x80) return false;
    const uint32_t eight = 8 * (st >> 8);
    if (A < eight + 0x8000) return false;
    A -= eight;
    return true;
}

__attribute__((always_inline)) inline void JbigArithEncoder::Encode(uint32_t cx, int pix, JbigSink &s) {
    uint32_t &st = pStates[cx];
    const uint32_t v = st;
    const uint32_t idx = v & 0x7F, mps = (v >> 7) & 1;
    const uint32_t lsz = v >> 8;
    A -= lsz;
    if (static_cast<uint32_t>(pix) != mps) {
        if (A >= lsz) {
            C += A;
            A = lsz;
        }
        st = kWordLps[idx] ^ (v & 0x80);
    } else {
        if (A >= 0x8000) return;
        if (A < lsz) {
            C += A;
            A = lsz;
        }
        st = kWordMps[idx] | (v & 0x80);
    }
    do {
        A <<= 1;
        C <<= 1;
        if (--CT == 0) ByteOut(s);
    } while (A < 0x8000);
}

} // namespace yx::jbg
