// One save's use of the engine's row procedures: start once, fetch rows, and
// end on every path after the start (the destructor does it).
#pragma once

#include <yx/yxplugin.h>

#include <cstring>

namespace yx::flt {

class SaveSession {
public:
    explicit SaveSession(FLTSAVEPARAMS *p) : m_p(p), m_flags(p->uFlags) {}
    ~SaveSession() {
        if (m_started) m_p->pfnEndRows(m_p->pBitmap, &m_rows, &m_flags, &m_buffer, &m_state);
    }
    SaveSession(const SaveSession &) = delete;
    SaveSession &operator=(const SaveSession &) = delete;

    // Request flags handed to the start procedure (set before Start).
    uint32_t &Flags() { return m_flags; }

    // Converts to nBits; the start procedure's result (1 or more on success).
    int Start(int nBits, int nLines = 1) {
        m_started = true;
        return m_p->pfnStartRows(m_p->pBitmap, &m_rows, nBits, &m_flags, &m_buffer, nLines, m_p->pfnSaveCallback,
                                 m_p->pUserData, &m_state);
    }
    // Places stored row y (converted) in Buffer(): 1 or the procedure's status.
    int Row(int y) {
        return m_p->pfnGetRows(m_p->pBitmap, m_rows, m_buffer, y, 1, m_flags, m_p->pfnSaveCallback,
                               m_p->pUserData, m_state);
    }
    // The same into a buffer of the caller's (BytesPerLine() bytes).
    int RowInto(int y, uint8_t *pDest) {
        return m_p->pfnGetRows(m_p->pBitmap, m_rows, pDest, y, 1, m_flags, m_p->pfnSaveCallback, m_p->pUserData,
                               m_state);
    }
    uint8_t *Buffer() const { return m_buffer; }
    // The converted image's description.
    const struct_YORL_Bitmap *Rows() const { return m_rows; }
    int Width() const { return m_rows->nWidth; }
    int Height() const { return m_rows->nHeight; }
    int BytesPerLine() const { return m_rows->nBytesPerLine; }
    // Stored row that holds the i-th row from the top of the picture.
    int TopDown(int i) const {
        return m_p->pBitmap->nViewPerspective == BOTTOM_LEFT ? Height() - 1 - i : i;
    }

    // The converted palette: n entries (all 256 cleared first), from the
    // converted description's palette or the state record.
    void Palette(RGBQUAD *pal, int n) const {
        std::memset(pal, 0, sizeof(RGBQUAD) * 256);
        if (n <= 0) return;
        if (n > 256) n = 256;
        if (m_rows && m_rows->hPalette) Y_GetPaletteEntries(m_rows->hPalette, 0, n, pal);
        else if (m_state) std::memcpy(pal, static_cast<YorlSaveRowState *>(m_state)->Palette, sizeof(RGBQUAD) * n);
    }
    // Colour count of the converted image (the description's, else 2^bits).
    int Colors(int nBits) const {
        if (nBits > 8) return 0;
        const int full = 1 << nBits;
        if (m_rows && m_rows->nColors > 0 && m_rows->nColors <= full) return m_rows->nColors;
        return full;
    }

private:
    FLTSAVEPARAMS *m_p;
    uint32_t m_flags;
    struct_YORL_Bitmap *m_rows = nullptr;
    uint8_t *m_buffer = nullptr;
    void *m_state = nullptr;
    bool m_started = false;
};

} // namespace yx::flt
