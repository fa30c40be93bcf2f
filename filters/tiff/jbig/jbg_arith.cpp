// The QM coder's probability table, the encoder's byte output and flush, and
// the byte sink.
#include "jbg_arith.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace yx::jbg {

// The three tables are indexed by the same state number, and MakeWords folds them into the words
// that Encode and Decode load, so an edit must keep their entries aligned.
constexpr uint16_t kLsz[113] = {
    0x5a1d, 0x2586, 0x1114, 0x080b, 0x03d8, 0x01da, 0x00e5, 0x006f, 0x0036, 0x001a, 0x000d, 0x0006, 0x0003,
    0x0001, 0x5a7f, 0x3f25, 0x2cf2, 0x207c, 0x17b9, 0x1182, 0x0cef, 0x09a1, 0x072f, 0x055c, 0x0406, 0x0303,
    0x0240, 0x01b1, 0x0144, 0x00f5, 0x00b7, 0x008a, 0x0068, 0x004e, 0x003b, 0x002c, 0x5ae1, 0x484c, 0x3a0d,
    0x2ef1, 0x261f, 0x1f33, 0x19a8, 0x1518, 0x1177, 0x0e74, 0x0bfb, 0x09f8, 0x0861, 0x0706, 0x05cd, 0x04de,
    0x040f, 0x0363, 0x02d4, 0x025c, 0x01f8, 0x01a4, 0x0160, 0x0125, 0x00f6, 0x00cb, 0x00ab, 0x008f, 0x5b12,
    0x4d04, 0x412c, 0x37d8, 0x2fe8, 0x293c, 0x2379, 0x1edf, 0x1aa9, 0x174e, 0x1424, 0x119c, 0x0f6b, 0x0d51,
    0x0bb6, 0x0a40, 0x5832, 0x4d1c, 0x438e, 0x3bdd, 0x34ee, 0x2eae, 0x299a, 0x2516, 0x5570, 0x4ca9, 0x44d9,
    0x3e22, 0x3824, 0x32b4, 0x2e17, 0x56a8, 0x4f46, 0x47e5, 0x41cf, 0x3c3d, 0x375e, 0x5231, 0x4c0f, 0x4639,
    0x415e, 0x5627, 0x50e7, 0x4b85, 0x5597, 0x504f, 0x5a10, 0x5522, 0x59eb,
};

// State 13, with the smallest LPS size (0x0001), leads back to itself, so a long run of MPS ends
// there.
constexpr uint8_t kNextMps[113] = {
    1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23,
    24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 9,  37, 38, 39, 40, 41, 42, 43, 44, 45, 46,
    47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 32, 65, 66, 67, 68, 69,
    70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 48, 81, 82, 83, 84, 85, 86, 87, 71, 89, 90, 91, 92,
    93, 94, 86, 96, 97, 98, 99, 100, 93, 102, 103, 104, 99, 106, 107, 103, 109, 107, 111, 109, 111,
};

// bit 7: the MPS changes with this LPS
constexpr uint8_t kNextLps[113] = {
    0x80 | 1, 14, 16, 18, 20, 23, 25, 28, 30, 33, 35, 9,  10, 12, 0x80 | 15, 36, 38, 39, 40, 42, 43, 45, 46,
    48, 49, 51, 52, 54, 56, 57, 59, 60, 62, 63, 32, 33, 0x80 | 37, 64, 65, 67, 68, 69, 70, 72, 73, 74, 75,
    77, 78, 79, 48, 50, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 61, 61, 0x80 | 65, 80, 81, 82, 83, 84,
    86, 87, 87, 72, 72, 74, 74, 75, 77, 77, 0x80 | 80, 88, 89, 90, 91, 92, 93, 86, 0x80 | 88, 95, 96, 97,
    99, 99, 93, 0x80 | 95, 101, 102, 103, 104, 99, 105, 106, 107, 103, 0x80 | 105, 108, 109, 110, 111,
    0x80 | 110, 112, 0x80 | 112,
};

namespace {
// Packs the successor of each state with the successor's own LPS size, not that of state i. For i
// = 0 the MPS word is 0x258601 and the LPS word 0x258681. The coders OR the context's old MPS bit
// into the first and XOR it into the second, which is how bit 7 there flips the MPS.
template <bool Lps> constexpr std::array<uint32_t, 113> MakeWords() {
    std::array<uint32_t, 113> w{};
    for (int i = 0; i < 113; ++i) {
        const uint32_t next = Lps ? kNextLps[i] : kNextMps[i];
        w[i] = uint32_t{kLsz[next & 0x7F]} << 8 | next;
    }
    return w;
}
} // namespace

constexpr std::array<uint32_t, 113> kWordMps = MakeWords<false>();
constexpr std::array<uint32_t, 113> kWordLps = MakeWords<true>();
// A fresh context is state 0 with MPS 0; the header spells the word out, so a change to kLsz[0]
// has to be made there too.
static_assert(kFreshWord == uint32_t{kLsz[0]} << 8);

// ---- encoder ------------------------------------------------------------------

void JbigArithEncoder::Start(bool bKeepStates) {
    // pStates must already point to kContexts words; with bKeepStates the learned statistics carry
    // over and only the interval registers restart.
    if (!bKeepStates) std::fill(pStates, pStates + kContexts, kFreshWord);
    C = 0;
    A = 0x10000;
    SC = 0;
    // After 11 shifts the first byte stands in bits 19-26 with its carry in bit 27, where ByteOut
    // looks; later bytes need 8 shifts.
    CT = 11;
    nBuffer = -1;
}

// Ends the coded data with as few bytes as will still decode. Start must run before more pixels
// are coded, since C, A and CT are not reset here.
void JbigArithEncoder::Flush(JbigSink &s) {
    // Picks the value in [C, C + A - 1] with the most trailing zeros. With C = 0x12345 and A =
    // 0x9000, temp is 0x10000, below C, so 0x18000 is taken; A >= 0x8000 guarantees that this lies
    // inside the interval.
    const uint32_t temp = (A - 1 + C) & 0xFFFF0000u;
    C = temp < C ? temp + 0x8000 : temp;
    C <<= CT;
    // A carry goes into the held byte and turns the SC pending 0xFF bytes into 0x00.
    if (C & 0xF8000000u) {
        if (nBuffer >= 0) {
            const uint8_t b = static_cast<uint8_t>(nBuffer + 1);
            s.Put(b);
            if (b == 0xFF) s.Put(0x00);
        }
        // These zeros are written only if a nonzero byte follows; otherwise they are trailing
        // zeros, which the decoder supplies itself once it meets a marker.
        if (C & 0x7FFF800u)
            for (; SC; --SC) s.Put(0x00);
    } else {
        if (nBuffer >= 0) s.Put(static_cast<uint8_t>(nBuffer));
        for (; SC; --SC) {
            s.Put(0xFF);
            s.Put(0x00);
        }
    }
    SC = 0;
    if (C & 0x7FFF800u) {
        const uint8_t b1 = static_cast<uint8_t>((C >> 19) & 0xFF);
        s.Put(b1);
        if (b1 == 0xFF) s.Put(0x00);
        // The low 15 bits were clear before the shift, so two bytes hold all that is left. C =
        // 0x2800000 gives the single byte 0x50.
        if (C & 0x7F800u) {
            const uint8_t b2 = static_cast<uint8_t>((C >> 11) & 0xFF);
            s.Put(b2);
            if (b2 == 0xFF) s.Put(0x00);
        }
    }
    nBuffer = -1;
}

// ---- sink ----------------------------------------------------------------------

JbigSink::~JbigSink() {
    // Only releases what Close has not: bytes still buffered are not drained here.
    if (pBuffer) std::free(pBuffer);
    if (hFile >= 0) Y_RedirectedClose(hFile);
}

int JbigSink::OpenFile(const char *pszName) {
    hFile = Y_RedirectedOpen(pszName, 0x8302, Y_S_IWRITE);
    if (hFile < 0) return -14;
    // If this fails the file stays open until Close or the destructor.
    pBuffer = static_cast<uint8_t *>(std::malloc(uCapacity));
    return pBuffer ? 1 : YX_ERR_NO_MEMORY;
}

// The memory at base stays the caller's; only the staging buffer is owned and freed here.
int JbigSink::OpenMemory(uint8_t *base, uint32_t room) {
    bMemory = 1;
    pBase = base;
    uRoom = room;
    uCopied = 0;
    pBuffer = static_cast<uint8_t *>(std::malloc(uCapacity));
    return pBuffer ? 1 : YX_ERR_NO_MEMORY;
}

// Copies the bytes as they are, without the 0x00 that the encoder puts after a coded 0xFF.
void JbigSink::Write(const uint8_t *p, size_t n) {
    for (size_t i = 0; i < n; ++i) Put(p[i]);
}

void JbigSink::Drain() {
    const uint32_t n = uPos;
    // Reset before the status check, so that Put can go on after a failure without running past
    // the buffer; those bytes are dropped.
    uPos = 0;
    if (n == 0 || nStatus != 1) return;
    if (bMemory) {
        // coded bytes that do not fit fail the call: nothing is cut off silently
        if (n > uRoom - uCopied) {
            nStatus = YX_ERR_BUFFER_TOO_SMALL;
            return;
        }
        std::memcpy(pBase + uCopied, pBuffer, n);
        uCopied += n;
    } else if (Y_RedirectedWrite(hFile, pBuffer, n) != static_cast<int>(n)) {
        nStatus = YX_ERR_WRITE;
        return;
    }
    uWritten += n;
}

int JbigSink::Close() {
    // Must come before the file is closed and the buffer freed.
    Drain();
    if (hFile >= 0) {
        Y_RedirectedClose(hFile);
        hFile = -1;
    }
    if (pBuffer) {
        std::free(pBuffer);
        pBuffer = nullptr;
    }
    return nStatus;
}

} // namespace yx::jbg

namespace yx::jbg {

void JbigArithDecoder::Start() {
    C = 0;
    // A = 1 makes Renormalise shift 16 times until A is 0x10000, which brings the first two bytes
    // into the upper half of C. bStartup stays set if the input runs out midway, so the next piece
    // resumes there. The contexts and input pointers are left to the caller.
    A = 1;
    CT = 0;
    bStartup = 1;
    nStatus = kInputNormal;
}

} // namespace yx::jbg
