// The floater: a small bitmap with a region shown over the image like a
// sprite, rendered once into off-screen bitmaps, kept with what lies beneath
// it, and moved without a repaint. Both imaging controls show it the same way.
#pragma once

#include "viewcore.h"

namespace yxview {

class Floater {
public:
    explicit Floater(ViewCore &core) : m_core(core) {}
    Floater(const Floater &) = delete;
    Floater &operator=(const Floater &) = delete;
    ~Floater();

    bool Allocated() const { return bitmap && (bitmap->uFlags & 1); }
    // Its displayed size (width and height exchanged for the turned perspectives).
    SIZE DisplaySize() const;
    // The record's global handle while allocated, else 0.
    HGLOBAL Handle() const { return Allocated() ? m_mem : nullptr; }

    // Shown on hdc (the window's own when null) unless drawn or hidden.
    void Draw(HDC hdc);
    // What lay beneath put back.
    void Erase(HDC hdc);
    // Rendered again at the rectangle (only the rectangle kept while empty).
    void Render(const RECT &at);
    void Move(int x, int y);
    // The floater made from a hand-over value (0: an empty one): 1, or the
    // status that left the old floater in place.
    int Put(LONG value);
    // An edge (left, top, width, height) of the destination or its clip in scale units;
    // a put moves, renders or clips as the edge asks.
    double Edge(int edge, bool clip);
    void PutEdge(int edge, FLOAT v, bool clip);
    void SetDst(const RECT &r);
    void SetClip(const RECT &r);
    // Whether the scale-unit point lies in the floater's region: 1, or -2
    // without a floater, -13 for an empty destination.
    int PointIn(FLOAT fx, FLOAT fy, bool *in);
    // A region of the floater's own region in floater pixels, the caller's: 1 or a status.
    int RegionHandle(HRGN *out);

    VARIANT_BOOL visible = VARIANT_TRUE;
    RECT dst{0, 0, 0, 0}, clip{0, 0, 0, 0};

private:
    void FreeBitmaps();
    HRGN ShapeAt(int left, int top) const;
    HRGN ClipRgn() const;
    HWND Window() const { return m_core.Host().ViewWindow(); }
    ViewCore &m_core;
    HGLOBAL m_mem = nullptr;
    struct_YORL_Bitmap *bitmap = nullptr;
    HBITMAP m_image = nullptr, m_back = nullptr, m_work = nullptr;
    HRGN m_shape = nullptr; // the shape at (0, 0) for the rendered size
    bool m_drawn = false;
};

} // namespace yxview
