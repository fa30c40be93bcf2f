// The pan window and the magnifying glass of an imaging control: their paint
// flags, the view rectangle a pan-window drag asks for, the magnifier's
// settings and mask table, and the check of the buffers a client hands the
// magnifier.
#pragma once

#include "viewcore.h"

namespace yxview {

// Bytes of a VARIANT: a 1-byte one-dimensional safe array (accessed until
// released) or a string (copied as text, with its terminator).
struct VariantBytes {
    const BYTE *data = nullptr;
    LONG count = 0;
    HGLOBAL copy = nullptr;      // the string's copy
    SAFEARRAY *array = nullptr;  // accessed until Release
};
VariantBytes ReadVariantBytes(const VARIANT &v);
void ReleaseVariantBytes(VariantBytes &b);

// The display mode changed by the pan-window paint properties (the mode
// itself is left alone).
uint32_t PanPaintFlags(int palette, int bitonal, int scaling, int dither);

// The pan window's left, top, width or height (edge 0-3) in scale units,
// read back from its window rectangle; the stored value without a window.
FLOAT PanWindowEdge(HWND pan, ViewCore &core, int edge, FLOAT stored);
// The pan window moved (not sized) to x (or y) in scale units.
void MovePanWindow(HWND pan, ViewCore &core, bool vertical, FLOAT v);

// Y_UpdatePanWindow with the title as ANSI text and the core's Dst.
int UpdatePanWindow(HWND pan, struct_YORL_Bitmap *bitmap, uint32_t flags, COLORREF rect, const char16_t *title,
                    const ViewCore &core);

// The user moved the pan window's view rectangle to left, top (bitmap
// pixels): Dst moves there at the zoom, kept inside the picture, DstClip
// becomes Dst. Gives the new scroll offsets.
void PanTo(ViewCore &core, const RECT &moved, double zoomPercent, LONG *x, LONG *y);

// The buffers of an extended magnifier update must hold what the blocks
// first..last make the display library read: a bit per block of the plane
// and a colour per pixel of every block.
bool MagBuffersFit(const struct_YORL_Bitmap *b, LONG planeBytes, LONG colourBytes, LONG first, LONG last);

// The mask colours the glass shows, in locked global memory.
class MagMask {
public:
    MagMask() = default;
    MagMask(const MagMask &) = delete;
    MagMask &operator=(const MagMask &) = delete;
    ~MagMask() { Free(); }
    // n > 0: a fresh table of n entries (-1 without memory); otherwise none
    // and the count kept
    int Resize(int n);
    // -1 without a table, -13 outside it
    int Get(int i, COLORREF *c) const;
    int Put(int i, COLORREF c);
    const COLORREF *Colors() const { return m_colors; }
    int Count() const { return m_count; }
    int UsedCount() const { return m_colors ? m_count : 0; }

private:
    void Free();
    HGLOBAL m_mem = nullptr;
    COLORREF *m_colors = nullptr;
    int m_count = 0;
};

// The settings of the last start, in pixels.
struct MagSettings {
    int width = 0, height = 0, zoom = 0, border = 0, crosshair = 0;
    COLORREF pen = 0, back = 0;
    bool ellipse = false, threeD = false, ignoreRgn = false, centre = false;
    HCURSOR cursor = nullptr;
};

int StartMagGlass(HWND wnd, struct_YORL_Bitmap *bitmap, const RECT &dst, const MagSettings &s, uint32_t paintFlags,
                  const MagMask &mask, bool maskFlags, MAGGLASSCALLBACKEXT callback, void *user);

} // namespace yxview
