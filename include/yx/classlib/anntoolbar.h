// YAnnToolBar: the annotation engine's floating tool bar window, from which
// the user picks the automation's tool. The object owns the window.
#ifndef YX_CLASSLIB_ANNTOOLBAR_H
#define YX_CLASSLIB_ANNTOOLBAR_H

#include <yx/classlib/base.h>
#include <yx/yxannotate.h>

class YXCL_API YAnnToolBar : public YBase {
public:
    YAnnToolBar();
    static YAnnToolBar *Yorl_CreateYAnnToolBar();

    virtual ~YAnnToolBar();
    // Whether the window lives.
    virtual int IsCreated();
    virtual HWND GetWndHandle();
    // The living window again when there is one; null on failure.
    virtual HWND Create(HWND hParent, POINT *pPosition, UINT uAlign, UINT uVisible, UINT uCount,
                        ANNBUTTON *pButtons);
    virtual int SetButtonVisible(UINT uTool, UINT uVisible);
    virtual UINT IsButtonVisible(UINT uTool);
    virtual UINT GetToolChecked();
    virtual int SetToolChecked(UINT uTool);
    virtual int SetToolBarButtons(ANNBUTTON *pButtons, UINT uCount);
    virtual int GetToolBarButtons(ANNBUTTON *pButtons, UINT *puCount);
    virtual int FreeToolBarButtons(ANNBUTTON *pButtons, UINT uCount);
    virtual int GetToolBarInfo(ANNTOOLBARINFO *pInfo);
    virtual int SetToolBarColumns(UINT uColumns);
    virtual int SetToolBarRows(UINT uRows);
    // 1 without a window; -1026 when the window cannot be destroyed.
    virtual int Destroy();

protected:
    HWND m_hToolBar;
};

#endif
