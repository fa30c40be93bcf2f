/* The tool bar library: a small floating tool window holding a tool bar
 * whose buttons pick drawing tools, organised in groups (a group of several
 * members shows one and offers the others through a drop-down arrow). */
#ifndef YX_YXTOOLBAR_H
#define YX_YXTOOLBAR_H

#include <yx/yxcommctl.h>
#include <yx/yxkernel.h>
#include <yx/yxplatform.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _YTOOLBARHANDLE *HTOOLBAR;
typedef uint32_t TOOLBARBUTTONID;

/* Status codes beside the kernel's. */
#define YX_ERR_TOOLBAR_RESOURCES (-660)
#define YX_ERR_TOOLBAR_STATE (-661)
#define YX_ERR_TOOLBAR_HANDLE (-662)

/* Creation kinds. */
#define TOOLBAR_ANNOTATION 1
#define TOOLBAR_PAINT 2
#define TOOLBAR_VECTOR 4
#define TOOLBAR_EMPTY 8

/* Position flags (top and left need none). */
#define TOOLBAR_POSITION_TOP 1
#define TOOLBAR_POSITION_LEFT 2
#define TOOLBAR_POSITION_RIGHT 4
#define TOOLBAR_POSITION_BOTTOM 8

/* Add flags. */
#define TOOLBAR_ADD_BEFORE 1
#define TOOLBAR_ADD_AFTER 2
#define TOOLBAR_ADD_TOOL 4

#define TOOLBAR_TOOLTIP_MAX_TEXT 255

/* The record sizes the size fields carry. */
#define YTOOLBARINFO_SIZE 24
#define YBUTTONGROUPINFO_SIZE 16
#define YBUTTONINFO_SIZE 276

typedef struct _YBUTTONINFO {
    uint32_t uStructSize;
    TOOLBARBUTTONID uID;
    BYTE uState; /* TBSTATE_CHECKED, TBSTATE_ENABLED, TBSTATE_HIDDEN */
    BYTE bReserved[3];
    HBITMAP hBitmap;
    char szToolTip[TOOLBAR_TOOLTIP_MAX_TEXT];
    char cReserved;
    uint32_t dwUserValue;
} _YBUTTONINFO;

typedef struct _YBUTTONGROUPINFO {
    uint32_t uStructSize;
    uint32_t uButtonCount;
    _YBUTTONINFO *pButtons;
    uint32_t dwReserved;
} _YBUTTONGROUPINFO;

typedef struct _YTOOLBARINFO {
    uint32_t uStructSize;
    int32_t nBitmapWidth;
    int32_t nBitmapHeight;
    uint32_t uGroupCount;
    _YBUTTONGROUPINFO *pGroups;
    uint32_t dwReserved;
} _YTOOLBARINFO;

/* Called with the C convention; the result is ignored. The data is always
 * 0; the id is -1 when the user closes the floating window. */
typedef int (*TOOLBARCALLBACK)(HTOOLBAR hToolbar, int nButtonID, void *pData, void *pUser);

YX_API int Y_TBIsValid(HTOOLBAR hToolbar);
YX_API int Y_TBInit(HTOOLBAR *phToolbar);
YX_API int Y_TBFree(HTOOLBAR hToolbar);
YX_API int Y_TBCreate(HTOOLBAR hToolbar, HWND hParent, LPCSTR pszTitle, int nKind);
YX_API int Y_TBFreeToolbarInfo(HTOOLBAR hToolbar, _YTOOLBARINFO *pInfo);
YX_API int Y_TBIsVisible(HTOOLBAR hToolbar, BOOL *pbVisible);
YX_API int Y_TBIsButtonEnabled(HTOOLBAR hToolbar, TOOLBARBUTTONID uID, BOOL *pbEnabled);
YX_API int Y_TBIsButtonVisible(HTOOLBAR hToolbar, TOOLBARBUTTONID uID, BOOL *pbVisible);
YX_API int Y_TBSetVisible(HTOOLBAR hToolbar, BOOL bVisible);
YX_API int Y_TBSetPosition(HTOOLBAR hToolbar, POINT pt, uint32_t uFlags);
YX_API int Y_TBSetRows(HTOOLBAR hToolbar, int nRows);
YX_API int Y_TBSetButtonChecked(HTOOLBAR hToolbar, TOOLBARBUTTONID uID);
YX_API int Y_TBSetButtonEnabled(HTOOLBAR hToolbar, TOOLBARBUTTONID uID, BOOL bEnabled);
YX_API int Y_TBSetButtonVisible(HTOOLBAR hToolbar, TOOLBARBUTTONID uID, BOOL bVisible);
YX_API int Y_TBSetToolbarInfo(HTOOLBAR hToolbar, const _YTOOLBARINFO *pInfo);
YX_API int Y_TBSetCallback(HTOOLBAR hToolbar, TOOLBARCALLBACK pfnCallback, void *pUser);
YX_API int Y_TBGetPosition(HTOOLBAR hToolbar, POINT *pPoint, uint32_t uFlags);
YX_API int Y_TBGetRows(HTOOLBAR hToolbar, int *pnRows);
YX_API int Y_TBGetButtonChecked(HTOOLBAR hToolbar, int *pnID);
YX_API int Y_TBGetToolbarInfo(HTOOLBAR hToolbar, _YTOOLBARINFO *pInfo);
YX_API int Y_TBGetCallback(HTOOLBAR hToolbar, TOOLBARCALLBACK *ppfnCallback, void **ppUser);
YX_API int Y_TBSetAutomationCallback(HTOOLBAR hToolbar, TOOLBARCALLBACK pfnCallback, void *pUser);
YX_API int Y_TBAddButton(HTOOLBAR hToolbar, TOOLBARBUTTONID uRefID, const _YBUTTONINFO *pButton, uint32_t uFlags);
YX_API int Y_TBRemoveButton(HTOOLBAR hToolbar, TOOLBARBUTTONID uID);
YX_API int Y_TBGetButtonInfo(HTOOLBAR hToolbar, TOOLBARBUTTONID uID, _YBUTTONINFO *pButton);
YX_API int Y_TBSetButtonInfo(HTOOLBAR hToolbar, TOOLBARBUTTONID uID, const _YBUTTONINFO *pButton);

#ifdef __cplusplus
}
#endif

#endif
