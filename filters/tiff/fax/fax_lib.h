// What the raw and tiled entry points of yxffax share.
#pragma once

#include "fax_internal.h"

#include <yx/yxfax.h>

namespace yx::fax {

// Rows of the compressed-row form a decode call gets room for at least.
constexpr size_t kRunBufferBytes = 131000;

// The view perspective that _LOADINFO flags describe (BOTTOM_LEFT without any).
int PerspectiveFromFlags(uint32_t uFlags);

// Resolution, view perspective and the two-entry palette (white, black;
// black, white with LOADINFO_WHITEONBLACK) of a bitmap being loaded.
int PrepareBitmap(struct_YORL_Bitmap *pBitmap, const LOADINFOHEAD &info);

// The read flags of a batch of compressed rows.
inline uint32_t BatchFlags(bool first, bool last) {
    return READ_COMPRESSED | READ_FIRST_PASS | READ_LAST_PASS | (first ? READ_FIRST_ROW : 0) |
           (last ? READ_LAST_ROW : 0);
}

// One save's rows from the request's procedures, for an explicitly given
// bitmap, flags and supplier; the end procedure runs on every path after the start.
class RowSupply {
public:
    RowSupply(FLTSAVEPARAMS *p, struct_YORL_Bitmap *pBitmap, uint32_t uFlags, FILESAVECALLBACK pfnSupplier,
              void *pData)
        : m_p(p), m_bitmap(pBitmap), m_flags(uFlags), m_supplier(pfnSupplier), m_data(pData) {}
    ~RowSupply();
    RowSupply(const RowSupply &) = delete;
    RowSupply &operator=(const RowSupply &) = delete;

    // The start procedure's result (above 0 on success).
    int Start();
    // Stored row y converted to 1 bit in Buffer(), set bits black: 1 or the
    // procedure's status.
    int Row(int y);
    uint8_t *Buffer() const { return m_buffer; }
    struct_YORL_Bitmap *Rows() const { return m_rows; }
    int Width() const { return m_rows->nWidth; }
    int Height() const { return m_rows->nHeight; }
    // Picture row i from the top: the stored row that holds it.
    int TopDown(int i) const { return m_bitmap->nViewPerspective == BOTTOM_LEFT ? Height() - 1 - i : i; }
    // True when palette entry 0 is black, so bits must be inverted for coding.
    bool Inverted() const { return m_invert; }

private:
    FLTSAVEPARAMS *m_p;
    struct_YORL_Bitmap *m_bitmap;
    uint32_t m_flags;
    FILESAVECALLBACK m_supplier;
    void *m_data;
    struct_YORL_Bitmap *m_rows = nullptr;
    uint8_t *m_buffer = nullptr;
    void *m_state = nullptr;
    bool m_started = false;
    bool m_invert = false;
};

} // namespace yx::fax
