// The screen zoom: a transparent top-most window over the whole screen
// captures the mouse, and the screen around the pointer is captured into the
// control and shown enlarged by its zoom factor. Both imaging controls run it
// the same way; what is saved and where a capture goes is the host's.
#pragma once

#include "viewcore.h"

namespace yxview {

class ZoomHost {
public:
    // the mode starts (the properties it changes saved and set) and ends (put back; ZoomInDone)
    virtual void ZoomStarted() = 0;
    virtual void ZoomEnded(LONG x, LONG y) = 0;
    // Whether a capture may run now (the first one of the mode first).
    virtual bool ZoomMayCapture(bool first) = 0;
    // A capture of the screen (status 1, or the failure's with an empty shot),
    // the host's to take; first is the mode's first.
    virtual void ZoomTake(struct_YORL_Bitmap &shot, int status, bool first) = 0;
    virtual float ZoomFactor() const = 0;
    // the factor a capture's size is computed with
    virtual double ZoomCaptureFactor() const { return ZoomFactor(); }
    // a zoom key's factor, set with AutoRepaint off around it
    virtual void ZoomSetFactor(float z) = 0;
    virtual void ZoomAutoRepaint(bool on) = 0;
    virtual bool ZoomOutlined() const = 0;
    // the pointer over the mode's window: zoom factor 100 or more, or below
    virtual HCURSOR ZoomCursor(bool atLeast100) = 0;

protected:
    ~ZoomHost() = default;
};

// The capture rectangle at screen point p: the view's size times 100 over
// the factor, centred on p, limited to the screen and at least one pixel; a
// factor of 0 (or a size that is not finite) takes the whole screen.
RECT CaptureRect(POINT p, SIZE view, double factor, SIZE screen);

class ScreenZoom {
public:
    static constexpr UINT_PTR kTimer = 3;
    ScreenZoom(ViewCore &core, ZoomHost &host) : m_core(core), m_host(host) {}
    ScreenZoom(const ScreenZoom &) = delete;
    ScreenZoom &operator=(const ScreenZoom &) = delete;
    // the control is going: its window reports to nobody any more
    ~ScreenZoom();

    bool Running() const { return m_window != nullptr; }
    // 1, or -1 when the window could not be made
    int Start();
    void End();
    // timer 3: the first capture
    void Tick();
    void MouseMove();
    void Key(WPARAM vk);
    // A capture around screen point p.
    void CaptureAt(POINT p, bool first);

    RECT capture{0, 0, 0, 0};

private:
    void DrawOutline();
    ViewCore &m_core;
    ZoomHost &m_host;
    HWND m_window = nullptr;
    bool m_waiting = false, m_ending = false;
    HCURSOR m_savedCursor = nullptr;
};

} // namespace yxview
