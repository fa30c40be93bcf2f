// CCITT Group 3 / Group 4 row coder, for the plug-ins that carry fax-coded
// data in their own containers (TIFF strips and tiles, IOCA, WinFax, PDF).
//
// Link: target `yxfaxcodec` (static, position independent, needs yxkernel):
//     target_link_libraries(yxftif PRIVATE yxfaxcodec)
// and #include "fax_codec.h" (the target exports its folder as include path).
// The same code sits inside yxffax.so behind Y_LoadRawFax / Y_SaveRawFax /
// Y_LoadTiledFax / Y_SaveTiledFax (include/yx/yxfax.h).
//
// Decoded rows come out either in the kernel's compressed-row form (per row a
// 32-bit run count, then 16-bit runs alternating white/black, white first) or
// as packed rows (most significant bit first, bit 1 = black, i.e. TIFF
// Photometric 0). Encoded rows go in packed the same way.
//
// Bad coded data never fails a decode: a damaged row is cut or ended at the
// next EOL, and rows after the end of the data come out white.
#pragma once

#include <yx/yxplugin.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace yx::fax {

constexpr uint32_t kMaxWidth = 65500;

// Coding selector: the FILE_ format number.
//   FILE_FAX_G3_1D (66)   1-D rows with EOLs           (TIFF compression 3, T4Options bit 0 clear)
//   FILE_FAX_G3_2D (67)   EOL + tag bit before each row (TIFF compression 3, T4Options bit 0 set)
//   FILE_ICA_IBM_MMR (117) as 67, but once a row is 2-D all later rows are
//   anything else (FILE_FAX_G4, 68): 2-D rows, no EOL, EOFB (TIFF compression 4)
struct CodingParams {
    int format = FILE_FAX_G4;
    uint32_t width = 0;        // pixels per row, 1..kMaxWidth
    bool lsbFirst = false;     // bytes hold their bits least significant first (TIFF FillOrder 2)
    // Modified Huffman (TIFF compression 2): 1-D rows without EOL, every row
    // starting on a byte boundary. `format` is then ignored.
    bool modifiedHuffman = false;
};

// Where the coded bytes come from. read() fills up to n bytes and answers the
// count; 0 (or less) is the end of the data.
struct ByteSource {
    int (*read)(void *user, uint8_t *buf, uint32_t n) = nullptr;
    void *user = nullptr;
};

// Where coded bytes go. write() answers the count written; anything else
// than n is a failed write (-5).
struct ByteSink {
    int (*write)(void *user, const uint8_t *buf, uint32_t n) = nullptr;
    void *user = nullptr;
};

class DecoderImpl;
class EncoderImpl;

// Bytes of the compressed-row form a decode call needs for one row of width w
// (the worst case: every pixel a run).
constexpr size_t RunRowBytes(uint32_t w) { return 4 + 2 * (static_cast<size_t>(w) + 3); }

class Decoder {
public:
    Decoder();
    ~Decoder();
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    // Starts reading at the handle's current position (kernel redirected
    // read), from a memory block (not copied; must outlive the decoder) or
    // from a source. 1, -11 for a width of 0 or above kMaxWidth, -1 for no
    // memory. A decoder may be started again for the next strip or tile;
    // its buffers are kept.
    int StartFile(const CodingParams &p, YFILE h);
    int StartMemory(const CodingParams &p, const uint8_t *data, size_t size);
    int StartSource(const CodingParams &p, ByteSource src);

    // Decodes up to nRows rows in the compressed-row form into out (nBytes of
    // room; at least RunRowBytes(width) is needed for one row). Answers the
    // number of rows written; 0 when the room is too small or the coded data
    // stopped at an unknown extension code. After the data ended, rows come
    // out white. (A negative answer is reserved for a fault of the coder.)
    int DecodeRuns(uint8_t *out, size_t nBytes, int nRows);

    // Decodes nRows rows as packed rows (stride bytes apart, (width+7)/8
    // bytes used) into out. Answers the rows delivered: nRows, as rows past
    // the data are white, or fewer when the data stopped at an unknown
    // extension code (the rows not decoded are cleared to white); -1 for a
    // decoder that was never started.
    int DecodePacked(uint8_t *out, size_t stride, int nRows);

    // True once the data ended or an end-of-page code was read.
    bool Ended() const;
    // True once the data ran out inside a row: the rows after it are missing.
    bool Starved() const;

private:
    std::unique_ptr<DecoderImpl> m_impl;
};

class Encoder {
public:
    Encoder();
    ~Encoder();
    Encoder(const Encoder &) = delete;
    Encoder &operator=(const Encoder &) = delete;

    // Starts a page: to a handle (kernel redirected write) or a sink.
    // G3 pages (66, 67) begin with a byte-aligned EOL and put a byte-aligned
    // EOL after every row; 67 codes rows 0, 4, 8, ... 1-D (K = 4); other
    // selectors code 2-D rows and end with EOFB. Modified Huffman rows are
    // padded to whole bytes, without EOL. 1, -11 for a bad width, -1 no memory.
    int StartFile(const CodingParams &p, YFILE h);
    int StartSink(const CodingParams &p, ByteSink sink);
    // Codes one packed row ((width+7)/8 bytes, bit 1 = black). 1 or -5.
    int EncodeRow(const uint8_t *row);
    // Writes the end-of-page code (G3: two more EOLs; G4: EOFB; MH: nothing)
    // and flushes. 1 or -5 (any failed write since the start).
    int Finish();
    // Bytes written so far.
    uint32_t Total() const;

private:
    std::unique_ptr<EncoderImpl> m_impl;
};

// One-shot helpers for a strip or tile held in memory.
// Decodes nRows packed rows (stride apart) from data. Rows past the end of the
// data are white. Answers the rows delivered (as DecodePacked), or -11 / -1.
int DecodeToPacked(const CodingParams &p, const uint8_t *data, size_t size, uint8_t *out, size_t stride,
                   int nRows);

// Encodes nRows packed rows (stride apart) through the sink. 1, -5, -11, -1.
int EncodeFromPacked(const CodingParams &p, const uint8_t *rows, size_t stride, int nRows, ByteSink sink);

} // namespace yx::fax
