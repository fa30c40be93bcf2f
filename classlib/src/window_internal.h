// What the bitmap window's sources share: the protocol helpers and the
// shapes the mouse tools draw.
#ifndef YX_CLASSLIB_WINDOW_INTERNAL_H
#define YX_CLASSLIB_WINDOW_INTERNAL_H

#include "file_internal.h"
#include "notify_internal.h"

#include <yx/classlib/paint.h>
#include <yx/classlib/painteffect.h>
#include <yx/classlib/window.h>

#include <cstdlib>

namespace yx::classlib {

} // namespace yx::classlib

// The rubber band of the zoom-rectangle tool and the region tool's shapes.
class YShape {
public:
    // The bounds start as an empty rectangle at 0,0, which GetBounds reports until something sets
    // them.
    explicit YShape(HWND hWnd) : m_hWnd(hWnd), m_rcBounds{0, 0, 0, 0} {}
    virtual ~YShape() {}
    virtual void Redraw() {}
    virtual void Draw(HDC) {}
    virtual void Begin(POINT *) {}
    virtual void Offset(int, int) {}
    virtual void Track(POINT *) {}
    virtual void End(POINT *) {}
    // A shape without points answers null here and 0 from GetPointCount, so callers must check
    // before reading.
    virtual POINT *GetPoints() { return nullptr; }
    virtual int GetPointCount() { return 0; }
    virtual HRGN CreateRgn() { return nullptr; }
    // A null pRect is ignored here and in SetBounds. The rectangle is copied, so later changes to
    // the bounds do not reach the caller.
    void GetBounds(RECT *pRect) {
        if (pRect) *pRect = m_rcBounds;
    }
    void SetBounds(RECT *pRect) {
        if (pRect) m_rcBounds = *pRect;
    }
    void Invalidate();

protected:
    HWND m_hWnd;
    RECT m_rcBounds;
};

// Kind 0 rectangle, 1 ellipse, 2 rounded rectangle, 3 triangle.
class YRectangle : public YShape {
public:
    YRectangle(HWND hWnd, int nKind) : YShape(hWnd), m_nKind(nKind), m_ptAnchor{0, 0}, m_ptCurrent{0, 0} {}
    void Redraw() override;
    void Draw(HDC hDC) override;
    void Begin(POINT *pPoint) override;
    void Offset(int nDx, int nDy) override;
    void Track(POINT *pPoint) override;
    void End(POINT *pPoint) override { Track(pPoint); }
    POINT *GetPoints() override;
    // Only the triangle has three points. The other kinds, the ellipse included, report four,
    // which is also the size of m_Corners.
    int GetPointCount() override { return m_nKind == 3 ? 3 : 4; }
    HRGN CreateRgn() override;

private:
    int m_nKind;
    POINT m_ptAnchor, m_ptCurrent;
    POINT m_Corners[4];
};

// Points in moveable global memory, 50 at a time.
class YPointBase : public YShape {
public:
    explicit YPointBase(HWND hWnd) : YShape(hWnd), m_hPoints(nullptr), m_nCount(0), m_nCapacity(0) {}
    ~YPointBase() override;
    void Redraw() override;
    void Draw(HDC hDC) override;
    void Begin(POINT *pPoint) override;
    void Offset(int nDx, int nDy) override;
    // Each tracked position becomes a stored point, so a drag leaves a trail. pPoint is
    // dereferenced unchecked and must not be null.
    void Track(POINT *pPoint) override { AddPoint(*pPoint); }
    POINT *GetPoints() override;
    int GetPointCount() override { return m_nCount; }
    HRGN CreateRgn() override;

protected:
    void AddPoint(POINT point);
    // A handle, not an address: moveable memory has to be locked before the points can be read or
    // written.
    HGLOBAL m_hPoints;
    int m_nCount, m_nCapacity;
};

class YFreeHand : public YPointBase {
public:
    explicit YFreeHand(HWND hWnd) : YPointBase(hWnd) {}
    ~YFreeHand() override {}
};

// Unlike its base, Track stores no point here. It only moves m_ptTrack, and End adds the vertex,
// so a drag between two clicks leaves no trail.
class YPolygon : public YPointBase {
public:
    explicit YPolygon(HWND hWnd) : YPointBase(hWnd), m_ptTrack{0, 0}, m_bStarted(false) {}
    void Draw(HDC hDC) override;
    void Begin(POINT *pPoint) override;
    void Track(POINT *pPoint) override { m_ptTrack = *pPoint; }
    void End(POINT *pPoint) override { AddPoint(*pPoint); }

private:
    POINT m_ptTrack;
    bool m_bStarted;
};

#endif
