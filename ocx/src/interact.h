// State of the control's interactive families: regions and their marking,
// the floater, the rubber band, panning and the screen zoom, the annotation
// members' extras and the window-message handling. One record per control.
#pragma once

#include "ocx.h"

#include <yx/yxannotate.h>

#include <vector>

namespace yxocx {

class CAnnToolbar;

struct Interact {
    Interact();
    ~Interact();

    // ---- regions (marking is the core's, CYorlCtrl::m_mark) ----
    HGLOBAL polyMem = nullptr;
    SHORT polySize = 0;
    bool leftDown = false;    // for the stock Click

    // ---- panning, screen zoom ----
    bool panning = false;
    POINT panLast{0, 0};
    VARIANT_BOOL savedAutoScroll = 0, savedAutoRepaint = 0, savedBackErase = 0;
    SHORT savedPaintEffect = 0, savedMaxPasses = 0;

    // ---- annotations ----
    ANNMOUSEPOS *mouse = nullptr;   // the record while a mouse event is fired
    bool toolSyncGuard = false;     // the control sets the tool bar's tool
    bool toolbarGuard = false;      // the tool bar object calls the engine
    HGLOBAL annData = nullptr;      // annotation data arriving by data path
    size_t annDataSize = 0;
    CAnnToolbar *toolbar = nullptr; // embedded, bound to the control

    // ---- window messages ----
    bool positionCorrection = false, moveCorrection = false, browserReentry = false;
    bool moveOffsetKnown = false;
    LONG moveOffsetX = 0, moveOffsetY = 0;
    SHORT offsetBorder = 0, offsetAppearance = 0;
    bool ambientPalette = false;
};

// The tool bar object embedded in a control, and the class factories' makers.
HRESULT CreateAnnToolbarObject(IUnknown *outer, const IID &iid, void **ppv);
HRESULT CreateAnnMenuObject(IUnknown *outer, const IID &iid, void **ppv);
// A menu object over a menu handle bound to a control (null owner: none);
// AddRef'd, or null.
IDispatch *NewAnnMenu(HMENU menu, CYorlCtrl *owner);
// The embedded tool bar of a control: made at first need, bound to it.
CAnnToolbar *NewEmbeddedToolbar(CYorlCtrl *owner);
void ReleaseEmbeddedToolbar(CAnnToolbar *t);
IDispatch *ToolbarDispatch(CAnnToolbar *t);
HWND ToolbarWindow(CAnnToolbar *t);
bool ToolbarAutoSetTool(CAnnToolbar *t);
void ToolbarForgetWindow(CAnnToolbar *t);
void ToolbarDestroyWindow(CAnnToolbar *t);
HRESULT ToolbarPutTool(CAnnToolbar *t, SHORT tool);

} // namespace yxocx
