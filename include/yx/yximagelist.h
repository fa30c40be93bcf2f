/* The image list: a child window of the class "YORLIMGLIST32" showing a
 * scrolling grid of items, each a picture with a text and a 32-bit value,
 * in which the user selects items by mouse and keyboard. Everything but
 * registering the class and creating a window is done by messages. */
#ifndef YX_YXIMAGELIST_H
#define YX_YXIMAGELIST_H

#include <yx/yxkernel.h>
#include <yx/yxplatform.h>

#ifdef __cplusplus
extern "C" {
#endif

#define YIL_CLASS_NAME "YORLIMGLIST32"
/* The window keeps two pointer-sized slots: its own at 0 and, at this
 * offset, one for the object of a class that wraps the window (0 until that
 * class sets it). */
#define YIL_WINDOW_OBJECT_SLOT 8

/* Messages (wParam, lParam; the answer). Status answers are 1 for success
 * or a kernel status. */
#define YIL_GETSELOPTION (WM_USER + 1)     /* 0, YILSELOPTION*; status */
#define YIL_SETSELOPTION (WM_USER + 2)     /* 0, const YILSELOPTION*; status */
#define YIL_GETITEMOPTION (WM_USER + 3)    /* 0, YILITEMOPTION*; status */
#define YIL_SETITEMOPTION (WM_USER + 4)    /* 0, const YILITEMOPTION*; status */
#define YIL_GETROWCOUNT (WM_USER + 5)      /* 0, 0; rows of the grid */
#define YIL_GETCOLUMNCOUNT (WM_USER + 6)   /* 0, 0; columns of the grid */
#define YIL_GETITEMCOUNT (WM_USER + 7)     /* 0, 0; items */
#define YIL_GETITEM (WM_USER + 8)          /* index, YILITEM* (mask set); status */
#define YIL_CLEAR (WM_USER + 9)            /* 0, 0; 1 */
#define YIL_APPENDITEM (WM_USER + 10)      /* 0, const YILITEM*; status */
#define YIL_INSERTITEM (WM_USER + 11)      /* index, const YILITEM*; status */
#define YIL_SETITEM (WM_USER + 12)         /* index, const YILITEM* (mask set); status */
#define YIL_REMOVEITEM (WM_USER + 13)      /* index, 0; status */
#define YIL_SORT (WM_USER + 14)            /* ascending flag, 0; status */
#define YIL_HITTEST (WM_USER + 15)         /* 0, const POINT* (client pixels); index or -1 */
#define YIL_SCROLLITEMS (WM_USER + 16)     /* 0, rows (columns when horizontal); the first visible row */
#define YIL_ENSUREVISIBLE (WM_USER + 17)   /* index, 0; status */
#define YIL_GETSELECTCOUNT (WM_USER + 18)  /* 0, 0; selected items */
#define YIL_GETSELECTEDITEMS (WM_USER + 19) /* 0, YILITEM[selected count]; filled items */
#define YIL_GETBACKCOLOR (WM_USER + 20)    /* 0, COLORREF*; status */
#define YIL_SETBACKCOLOR (WM_USER + 21)    /* 0, COLORREF; 1 */
#define YIL_GETBORDERCOLOR (WM_USER + 22)  /* 0, COLORREF*; status */
#define YIL_SETBORDERCOLOR (WM_USER + 23)  /* 0, COLORREF; 1 */
#define YIL_SELECTALL (WM_USER + 24)       /* flag (0 none), 0; status */
#define YIL_GETSCROLLSTYLE (WM_USER + 25)  /* 0, 0; YIL_SCROLL_ */
#define YIL_SETSCROLLSTYLE (WM_USER + 26)  /* YIL_SCROLL_, 0; status */
#define YIL_ITEMSELECTED (WM_USER + 27)    /* sent to the list's own window: index, YILITEMSEL*; 1 */
#define YIL_GETPAGECOUNT (WM_USER + 28)    /* 0, 0; pages of visible rows */
#define YIL_GETCURRENTPAGE (WM_USER + 29)  /* 0, 0; the highest page shown, from 1 (0 without items) */
#define YIL_ENABLEKEYBOARD (WM_USER + 30)  /* flag, 0; 1 */
#define YIL_SETDISPLAYFLAGS (WM_USER + 31) /* 0, display mode flags for the pictures' paint; 1 */
#define YIL_SETSELECTIONBITMAP (WM_USER + 32) /* transparent COLORREF, const struct_YORL_Bitmap*; status */
#define YIL_ITEMUNSELECTED (WM_USER + 33)  /* as YIL_ITEMSELECTED, when an item stops being selected */
#define YIL_SAVEDATABASE (WM_USER + 34)    /* selected-only flag, file name; status */
#define YIL_LOADDATABASE (WM_USER + 35)    /* 0, file name; status */

#define YIL_SELECT_NONE 0
#define YIL_SELECT_SINGLE 1
#define YIL_SELECT_MULTI 2
#define YIL_SELSTYLE_COLOR 0
#define YIL_SELSTYLE_PRESSED 1
#define YIL_SELSTYLE_BITMAP 2
#define YIL_SCROLL_VERTICAL 0
#define YIL_SCROLL_HORIZONTAL 1

/* Item fields a get or set names. */
#define YILIF_BITMAP 1
#define YILIF_TEXT 2
#define YILIF_DATA 4
#define YILIF_SELECTED 8

typedef struct YILSELOPTION {
    uint32_t uStructSize; /* 16 */
    int32_t nAllowSelection;
    int32_t nSelectionStyle;
    COLORREF crSelection;
} YILSELOPTION;

typedef struct YILITEMOPTION {
    uint32_t uStructSize; /* 36 with 32-bit handles */
    int32_t nVerticalSpacing;
    int32_t nHorizontalSpacing;
    int32_t nItemWidth;
    int32_t nItemHeight;
    COLORREF crBackground;
    int32_t bDisplayText;
    COLORREF crText;
    HFONT hFont; /* null: the system font */
} YILITEMOPTION;

/* On insert and set the list copies what the pointers name during the
 * message; a get answers pointers to the list's own copies, valid until the
 * list changes. */
typedef struct YILITEM {
    uint32_t uStructSize; /* 28 with 32-bit pointers; not read */
    uint32_t uMask;       /* YILIF_, read by get and set */
    struct_YORL_Bitmap *pBitmap;
    char *pszText;
    int32_t lData;
    int32_t bSelected;
    int32_t nReserved;
} YILITEM;

/* What YIL_ITEMSELECTED and YIL_ITEMUNSELECTED point at. */
typedef struct YILITEMSEL {
    uint32_t uStructSize;
    uint32_t uReserved;
    int32_t nIndex;
    int32_t bSelected;
} YILITEMSEL;

/* Registers "YORLIMGLIST32" once in the process: 1. */
YX_API int Y_UseImageListControl(void);
/* A list window (the class registered first); ulValue reaches WM_CREATE. */
YX_API HWND Y_CreateImageListControl(DWORD dwStyle, int x, int y, int nWidth, int nHeight, HWND hWndParent, int nID,
                                     ULONG ulValue);

#ifdef __cplusplus
}
#endif

#endif
