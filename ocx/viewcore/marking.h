// Marking a region of the bitmap with the mouse (rectangle, rounded
// rectangle, ellipse, freehand) or dragging a rubber band, the XOR and NOT
// feedback, and the frame that shows the bitmap's region (static, animated on
// timer 2, or filled with a colour). Both imaging controls mark the same way;
// what they do with the result goes through the host.
#pragma once

#include "viewcore.h"

namespace yxview {

// The shift state of mouse and key events: 1 Shift, 2 Ctrl, 4 Alt.
SHORT ShiftState();

class MarkHost {
public:
    virtual COLORREF MarkFrameColor() const = 0;
    // a fresh marking without Shift or Ctrl drops the old region, with no events
    virtual void MarkFreeRegion() = 0;
    // a marking ended (the region may have changed)
    virtual void MarkRegionChanged() = 0;
    virtual void MarkRubberBandDone() = 0;

protected:
    ~MarkHost() = default;
};

class Marking {
public:
    static constexpr int kFreehandPoints = 16384;
    static constexpr UINT_PTR kFrameTimer = 2;

    Marking(ViewCore &core, MarkHost &host) : m_core(core), m_host(host) {}
    Marking(const Marking &) = delete;
    Marking &operator=(const Marking &) = delete;
    ~Marking() { FreePoints(); }

    bool Active() const { return active != 0; }
    // The region frame on hdc, clipped to clip when given; type 2 (re)starts timer 2.
    void DrawFrame(HDC hdc, const RECT *clip);
    void DrawFrameOnClient();
    // The frame taken away: its bounds repainted with the frame held off.
    void EraseFrame();
    // Timer 2: the next phase of an animated frame, or the timer ended.
    void FrameTick();
    void DrawRubberBand(HDC hdc, const RECT *clip);
    void DrawRubberBandOnClient();
    // The band's edge (left, top, width, height) in scale units; a put
    // erases the band, moves or sizes it and draws it again.
    double RubberEdge(int edge);
    void PutRubberEdge(int edge, FLOAT v);
    void SetRubber(const RECT &r);

    // Left button down at an image-area point: a marking or a band starts
    // when the point lies in the marking area. The caller has checked that
    // marking may start at all (run mode, no panning, no playback).
    void Down(int x, int y);
    void Move(int x, int y);
    // Left button up: true when a marking ended here.
    bool Up(int x, int y);

    SHORT mode = 0;      // RgnMarkingMode
    SHORT frameType = 0; // RgnFrameType
    int pattern = 0;     // the animated frame's phase
    bool frameHeld = false;
    int active = 0; // 0 idle, -1 the rubber band, 1..4 the shape being drawn
    VARIANT_BOOL rubberVisible = VARIANT_FALSE, autoRubber = VARIANT_FALSE;
    int modifier = 0; // 0 set, 1 add (Shift), 2 subtract (Ctrl), fixed at the press
    POINT *points = nullptr;
    int count = 0, room = 0;

private:
    void DrawOutline(bool lastSegment);
    void FreePoints();
    HWND Window() const { return m_core.Host().ViewWindow(); }
    ViewCore &m_core;
    MarkHost &m_host;
    HGLOBAL m_mem = nullptr;
};

} // namespace yxview
