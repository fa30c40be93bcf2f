// Loading TIFF pages: the job that one fltLoad runs, the decoders and the
// sample conversions that turn decoded rows into rows of the bitmap.
#pragma once

#include "tif_internal.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace yx::tif {

// Colour order a page is delivered in.
int PageOrder(const TiffPageInfo &pg);

// Pages of the sibling plug-ins (embedded DXF drawings, JBIG streams), read
// from the page's first strip: -309 without the DXF plug-in, -319 without the
// JBIG plug-in, else the sibling's answer.
int SiblingInfo(FLTINFOPARAMS *p, TiffFileCursor &c, TiffPageInfo &pg);
int SiblingLoadDxf(FLTLOADPARAMS *p, YFILE h, const TiffPageInfo &pg);
int SiblingLoadJbig(FLTLOADPARAMS *p, YFILE h, const TiffPageInfo &pg);
// Writes a page's data with the sibling's fltSave at the file's current
// position; uByteCount gets the bytes it wrote.
int SiblingSave(FLTSAVEPARAMS *p, YFILE h, bool bDxf, uint32_t &uByteCount);

// ---- decoders -----------------------------------------------------------------
// TIFF LZW over one strip or tile held in memory. Decode fills exactly n
// bytes and answers how many of them the data gave; once the data ends (end
// code, end of input or a corrupt code) the rest is the last byte decoded.
class LzwDecoder {
public:
    LzwDecoder();
    void Start(const uint8_t *p, size_t n);
    size_t Decode(uint8_t *dst, size_t n);

private:
    struct Code {
        uint64_t head; // the string's first eight bytes, in order (what there is of them)
        uint16_t prefix;
        uint16_t length;
        uint8_t value;
        uint8_t first;
    };
    void Reset();
    template <bool OldStyle> size_t Run(uint8_t *dst, size_t n, size_t out);
    size_t EmitLong(uint32_t code, uint8_t *dst, size_t room);

    std::vector<Code> m_table;
    // where a code's string lies in the output of the current Decode call
    // (for codes made during that call), so that it is copied, not walked
    std::vector<uint32_t> m_at;
    const uint8_t *m_in = nullptr;
    size_t m_len = 0, m_pos = 0;
    uint64_t m_bits = 0;
    int m_nBits = 0;
    int m_width = 9;
    uint32_t m_next = 258;
    uint32_t m_threshold = 510;
    int32_t m_old = -1;
    bool m_oldStyle = false;
    bool m_end = false;
    uint8_t m_last = 0;
    // the tail of a string that did not fit in the last request
    std::vector<uint8_t> m_stack;
    size_t m_pending = 0; // bytes of m_stack still to hand out (from its end)
};

// Horizontal differencing undone on one row of nPixels pixels.
void UndoPredictor(uint8_t *row, uint32_t nPixels, int nSamples, int nSampleBits, bool b555);

// ---- sample conversions ---------------------------------------------------------
// Six tables of the YCbCr to RGB conversion, built per page.
struct YccTables {
    int32_t t0[256], tb[256], tr[256], tg[256], tgb[256], tgr[256];
    int32_t kr, kg, kb; // luma coefficients for green from unclipped red and blue
};
void BuildYcc(const TiffPageInfo &pg, YccTables &t);
// One row of data units (vsub x hsub luma samples, Cb, Cr) into vsub RGB rows
// of width pixels each, rows nStride bytes apart.
void YccToRgb(const YccTables &t, const uint8_t *src, uint32_t width, int hsub, int vsub, uint8_t *dst,
              size_t nStride, int nRows);

// CMYK with nStride samples per pixel (8 or 16 bits) over the row as RGB,
// with the sample after K kept behind when bAlpha.
void CmykToRgb8(uint8_t *row, uint32_t nPixels, int nStride, bool bAlpha);
void CmykToRgb16(uint16_t *row, uint32_t nPixels, int nStride, bool bAlpha);
// CIELab (8 or 16 bits) the same way.
void LabToRgb8(uint8_t *row, uint32_t nPixels, int nStride, bool bAlpha);
void LabToRgb16(uint16_t *row, uint32_t nPixels, int nStride, bool bAlpha);
// One 8-bit Lab colour as red, green, blue.
void LabColor8(uint8_t l, int8_t a, int8_t b, uint8_t rgb[3]);

// The 16-entry palette of 4-bit separated pages.
void CmykPalette16(RGBQUAD pal[16]);

// Reads the page's colour map into pal: 1, -1, -4, -7.
int ReadColorMap(const TiffFileCursor &c, const TiffPageInfo &pg, RGBQUAD pal[256]);

// ---- the page load --------------------------------------------------------------
// What the row pipeline needs of one load.
struct LoadJob {
    FLTLOADPARAMS *p = nullptr;
    TiffFileCursor *c = nullptr;
    TiffPageInfo *pg = nullptr;
    struct_YORL_Bitmap *rb = nullptr; // the rows bitmap the engine gave
    RGBQUAD palette[256] = {};
    bool bDeep32 = false;             // 8-bit sample plus alpha delivered as 32 bits
    bool bKeepSigned = false;
    bool bArea = false;               // rows outside [nTop, nBottom) are skipped
    int32_t nTop = 0, nBottom = 0;
};

// Decodes the page's strips or tiles (uncompressed, CCITT, LZW, PackBits)
// and hands the rows to the request's callback: 1, -1, -12, or the
// callback's result.
int RunRows(LoadJob &job);

} // namespace yx::tif
