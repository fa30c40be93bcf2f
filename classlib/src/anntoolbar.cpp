// YAnnToolBar over the annotation engine's tool bar window.
#include "bitmap_internal.h"

#include <yx/classlib/anntoolbar.h>

#include <new>

using namespace yx::classlib;

namespace {
constexpr int kAnnotateNotLoaded = -1048;
constexpr int kCannotDestroy = -1026;
} // namespace

YAnnToolBar::YAnnToolBar() : m_hToolBar(nullptr) {}
YAnnToolBar *YAnnToolBar::Yorl_CreateYAnnToolBar() { return new (std::nothrow) YAnnToolBar; }

YAnnToolBar::~YAnnToolBar() {
    if (m_hToolBar && IsWindow(m_hToolBar)) Destroy();
}

int YAnnToolBar::IsCreated() { return IsWindow(m_hToolBar); }
HWND YAnnToolBar::GetWndHandle() { return m_hToolBar; }

HWND YAnnToolBar::Create(HWND hParent, POINT *pPosition, UINT uAlign, UINT uVisible, UINT uCount,
                         ANNBUTTON *pButtons) {
    if (m_hToolBar && IsWindow(m_hToolBar)) return m_hToolBar;
    HWND window = nullptr;
    const int status = _pY_AnnCreateToolBar ? _pY_AnnCreateToolBar(hParent, pPosition, int(uAlign), BOOL(uVisible),
                                                                   &window, uCount, pButtons)
                                            : kAnnotateNotLoaded;
    Recorded(status);
    if (status == 1) m_hToolBar = window;
    return status == 1 ? window : nullptr;
}

#define YX_TB_CALL(Member, Engine, Params, ...)                                                                        \
    int YAnnToolBar::Member Params {                                                                                   \
        return Recorded(_pY_Ann##Engine ? _pY_Ann##Engine(m_hToolBar, __VA_ARGS__) : kAnnotateNotLoaded);              \
    }

YX_TB_CALL(SetButtonVisible, SetToolBarButtonVisible, (UINT t, UINT v), t, BOOL(v))
YX_TB_CALL(SetToolChecked, SetToolBarChecked, (UINT t), t)
YX_TB_CALL(SetToolBarButtons, SetToolBarButtons, (ANNBUTTON * b, UINT n), b, n)
YX_TB_CALL(GetToolBarButtons, GetToolBarButtons, (ANNBUTTON * b, UINT *n), b, n)
YX_TB_CALL(GetToolBarInfo, GetToolBarInfo, (ANNTOOLBARINFO * i), i)
YX_TB_CALL(SetToolBarColumns, SetToolBarColumns, (UINT n), n)
YX_TB_CALL(SetToolBarRows, SetToolBarRows, (UINT n), n)

int YAnnToolBar::FreeToolBarButtons(ANNBUTTON *pButtons, UINT uCount) {
    return Recorded(_pY_AnnFreeToolBarButtons ? _pY_AnnFreeToolBarButtons(pButtons, uCount) : kAnnotateNotLoaded);
}

UINT YAnnToolBar::IsButtonVisible(UINT uTool) {
    BOOL visible = 0;
    Recorded(_pY_AnnGetToolBarButtonVisible ? _pY_AnnGetToolBarButtonVisible(m_hToolBar, uTool, &visible)
                                            : kAnnotateNotLoaded);
    return UINT(visible);
}

UINT YAnnToolBar::GetToolChecked() {
    uint32_t tool = 0;
    Recorded(_pY_AnnGetToolBarChecked ? _pY_AnnGetToolBarChecked(m_hToolBar, &tool) : kAnnotateNotLoaded);
    return tool;
}

int YAnnToolBar::Destroy() {
    if (!m_hToolBar || !IsWindow(m_hToolBar)) {
        m_hToolBar = nullptr;
        return Recorded(1);
    }
    if (!DestroyWindow(m_hToolBar)) return Recorded(kCannotDestroy);
    m_hToolBar = nullptr;
    return Recorded(1);
}
