/* Screen-capture library (yxscreencapture.so): captures the screen, a window,
 * the menu or window under the cursor, the mouse cursor, an area the user
 * draws or an object the user selects, and bitmap, icon and cursor
 * resources of 32- and 64-bit executables, into a bitmap. Images are handed
 * out through a callback, one call per image; a capture with a hot key, a
 * delay or more than one image runs on after the call returns (on the
 * caller's thread's messages) until it is done, the cancel key is pressed or
 * Y_StopCapture ends it. Every function answers 1 for success or a negative
 * status; the option dialogs answer 2 when cancelled. */
#ifndef YX_SCREENCAPTURE_H
#define YX_SCREENCAPTURE_H

#include <yx/yxkernel.h>

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* hot-key modifiers */
#define SCR_MOD_ALT 1u
#define SCR_MOD_CONTROL 2u
#define SCR_MOD_SHIFT 4u

/* area types */
#define SCR_CAP_AREA_TRIANGLE 1
#define SCR_CAP_AREA_RECT 2
#define SCR_CAP_AREA_ROUNDRECT 3
#define SCR_CAP_AREA_ELLIPSE 4
#define SCR_CAP_AREA_POLYGON 5
#define SCR_CAP_AREA_FREEHAND 6

/* fill patterns outside the area */
#define CAPTURE_AREA_PATTERN_HORIZONTAL 0
#define CAPTURE_AREA_PATTERN_VERTICAL 1
#define CAPTURE_AREA_PATTERN_FDIAGONAL 2
#define CAPTURE_AREA_PATTERN_BDIAGONAL 3
#define CAPTURE_AREA_PATTERN_CROSS 4
#define CAPTURE_AREA_PATTERN_DIAGCROSS 5
#define CAPTURE_AREA_PATTERN_SOLID 6

/* outline styles */
#define CAPTURE_AREA_LINE_SOLID 0
#define CAPTURE_AREA_LINE_DASH 1
#define CAPTURE_AREA_LINE_DOT 2
#define CAPTURE_AREA_LINE_DASHDOT 3
#define CAPTURE_AREA_LINE_DASHDOTDOT 4

/* area flags; bits 12 to 15 hold the information window's zoom factor */
#define CAPTURE_AREA_SHOW_DRAWCURSOR 0x1u
#define CAPTURE_AREA_INCLUDE_CURSOR 0x2u
#define CAPTURE_AREA_ENABLE_KEYBOARD 0x4u
#define CAPTURE_AREA_SHOW_OPAQUE_TEXT 0x8u
#define CAPTURE_AREA_SHOW_CURSORPOS 0x10u
#define CAPTURE_AREA_SHOW_CAPTURESIZE 0x20u
#define CAPTURE_AREA_SHOW_INFOWINDOW 0x40u
#define CAPTURE_AREA_SENSITIVE_INFOWINDOW 0x80u
#define CAPTURE_AREA_BITMAP_WITH_REGION 0x100u
#define CAPTURE_AREA_USE_DEFAULT_VALUES 0x200u
#define CAPTURE_AREA_ZOOM_SHIFT 12
#define CAPTURE_AREA_ZOOM_MASK 0xF000u
#define CAPTURE_AREA_ZOOM_NORM 1
#define CAPTURE_AREA_ZOOM_BY2X 2
#define CAPTURE_AREA_ZOOM_BY15X 15

/* information window position and size constants (else pixels) */
#define CAPTURE_AREA_INFOWND_POS_LEFT (-1)
#define CAPTURE_AREA_INFOWND_POS_RIGHT (-2)
#define CAPTURE_AREA_INFOWND_POS_TOP (-3)
#define CAPTURE_AREA_INFOWND_POS_BOTTOM (-4)
#define CAPTURE_AREA_INFOWND_SIZE_TINY (-1)
#define CAPTURE_AREA_INFOWND_SIZE_SMALL (-2)
#define CAPTURE_AREA_INFOWND_SIZE_MEDIUM (-3)
#define CAPTURE_AREA_INFOWND_SIZE_LARGE (-4)
#define CAPTURE_AREA_INFOWND_SIZE_XLARGE (-5)

/* drawing cursor value that asks for cross lines */
#define CAPTURE_AREA_CROSSLINES_CURSOR ((HCURSOR)(intptr_t)-1)

/* object flags */
#define CAPTURE_OBJECT_INVERT 1u
#define CAPTURE_OBJECT_ENABLE_KEYBOARD 2u

/* resource types and the kinds of Y_CaptureWindow */
#define SCR_CAP_ALL 0
#define SCR_CAP_BITMAP 1
#define SCR_CAP_ICON 2
#define SCR_CAP_CURSOR 4
#define SCR_CAP_CLIENT_AREA 1
#define SCR_CAP_WINDOW 2
#define SCR_CAP_EXEDLG_TABVIEW 0
#define SCR_CAP_EXEDLG_TREEVIEW 1

/* statuses */
#define ERROR_CAPTURE_STILL_IN_PROCESS (-320)
#define ERROR_CAPTURE_INVALID_DELAY (-321)
#define ERROR_CAPTURE_INVALID_COUNT (-322)
#define ERROR_CAPTURE_INVALID_INTERVAL (-323)
#define ERROR_CAPTURE_HOTKEY_CONFILCTS_WITH_CANCELKEY (-324)
#define ERROR_CAPTURE_INVALID_AREA_TYPE (-325)
#define ERROR_CAPTURE_NO_OPTION_STRUCTURE (-326)
#define ERROR_CAPTURE_INVALID_FILL_PATTERN (-327)
#define ERROR_CAPTURE_INVALID_LINE_STYLE (-328)
#define ERROR_CAPTURE_INVALID_INFOWND_POS (-329)
#define ERROR_CAPTURE_INVALID_INFOWND_SIZE (-330)
#define ERROR_CAPTURE_ZERO_AREA_SIZE (-331)
#define ERROR_CAPTURE_FILE_ACCESS_FAILED (-332)
#define ERROR_CAPTURE_INVALID_32BIT_EXE_OR_DLL (-333)
#define ERROR_CAPTURE_INVALID_RESOURCE_TYPE (-334)
#define ERROR_CAPTURE_INVALID_RESOURCE_INDEX (-335)
#define ERROR_CAPTURE_NO_ACTIVE_WINDOW (-336)
#define ERROR_CAPTURE_CANNOT_CAPTURE_WINDOW (-337)
#define ERROR_CAPTURE_STRING_ID_NOT_DEFINED (-338)
#define ERROR_CAPTURE_DELAY_LESS_THAN_ZERO (-339)
#define ERROR_CAPTURE_NO_MENU (-340)

/* Process-wide options. */
typedef struct tagYORLCAPTUREOPTION {
    HCURSOR hCaptureCursor;    /* drawn into the captured image; null: none */
    HCURSOR hStatusCursor;     /* shown between repeated captures; null: none */
    int32_t nHotKey;           /* virtual-key code; 0: capture at once */
    uint32_t uHotKeyModifiers; /* SCR_MOD_ */
    int32_t nCancelKey;        /* virtual-key code */
    int32_t nDelay;            /* ms before each series */
    int32_t nCount;            /* images of a series; 0: until stopped */
    int32_t nInterval;         /* ms between the images of a series */
} YORLCAPTUREOPTION, *pYORLCAPTUREOPTION;

#define YORLCAPTUREAREAOPTION_SIZE 68
typedef struct tagYORLCAPTUREAREAOPTION {
    uint32_t uStructSize; /* YORLCAPTUREAREAOPTION_SIZE */
    int32_t nAreaType;
    int32_t nFillPattern;
    COLORREF crFillForeColor;
    COLORREF crFillBackColor;
    int32_t nLineStyle;
    COLORREF crLineColor;
    int32_t nEllipseWidth;
    int32_t nEllipseHeight;
    uint32_t uFlags;
    HCURSOR hDrawCursor; /* CAPTURE_AREA_CROSSLINES_CURSOR: cross lines */
    COLORREF crTextForeColor;
    COLORREF crTextBackColor;
    int32_t nInfoLeft;
    int32_t nInfoTop;
    int32_t nInfoWidth;
    int32_t nInfoHeight;
} YORLCAPTUREAREAOPTION, *pYORLCAPTUREAREAOPTION;

typedef struct tagYORLCAPTUREOBJECTOPTION {
    uint32_t uFlags;
    int32_t nBorderWidth;
    HCURSOR hSelectCursor;
} YORLCAPTUREOBJECTOPTION, *pYORLCAPTUREOBJECTOPTION;

/* What one captured image is. pszResID is a name or a number not above
 * 0xFFFF; a name the library hands to a callback lives until the callback
 * returns. pszExeName, when the caller sets it, receives the executable's
 * name (uExeNameSize bytes at most, terminator included). */
typedef struct tagYORLCAPTUREINFO {
    HWND hWnd;
    RECT rcArea;
    int32_t nResType;
    int32_t nResIndex;
    const char *pszResID;
    uint8_t reserved[288 - 40];
    char *pszExeName;
    uint32_t uExeNameSize;
} YORLCAPTUREINFO, *pYORLCAPTUREINFO;

#ifdef __cplusplus
static_assert(offsetof(YORLCAPTUREOPTION, nHotKey) == 2 * sizeof(void *), "nHotKey");
static_assert(sizeof(YORLCAPTUREOPTION) == 2 * sizeof(void *) + 24, "YORLCAPTUREOPTION");
static_assert(offsetof(YORLCAPTUREAREAOPTION, hDrawCursor) == 40, "hDrawCursor");
static_assert(offsetof(YORLCAPTUREAREAOPTION, nInfoHeight) == 48 + sizeof(void *) + 12, "nInfoHeight");
static_assert(sizeof(YORLCAPTUREOBJECTOPTION) == 8 + sizeof(void *), "YORLCAPTUREOBJECTOPTION");
static_assert(offsetof(YORLCAPTUREINFO, pszResID) == 32 && offsetof(YORLCAPTUREINFO, pszExeName) == 288,
              "YORLCAPTUREINFO");
#endif

/* pBitmap holds the image; answer 1 to go on with the series. */
typedef int (*CAPTURECALLBACK)(struct_YORL_Bitmap *pBitmap, YORLCAPTUREINFO *pInfo, void *pUserData);
typedef int (*CAPTUREHOTKEYCALLBACK)(int nHotKey, UINT uHotKeyModifiers, void *pUserData);

YX_API int Y_SetCaptureOption(const YORLCAPTUREOPTION *pOption);                                   /* 100 */
YX_API int Y_GetCaptureOption(YORLCAPTUREOPTION *pOption);                                         /* 101 */
YX_API int Y_CaptureWindow(struct_YORL_Bitmap *pBitmap, HWND hWnd, int nType, YORLCAPTUREINFO *pInfo,
                           CAPTURECALLBACK pfnCallback, void *pUserData);                          /* 102 */
YX_API int Y_CaptureActiveWindow(struct_YORL_Bitmap *pBitmap, YORLCAPTUREINFO *pInfo, CAPTURECALLBACK pfnCallback,
                                 void *pUserData);                                                 /* 103 */
YX_API int Y_CaptureActiveClient(struct_YORL_Bitmap *pBitmap, YORLCAPTUREINFO *pInfo, CAPTURECALLBACK pfnCallback,
                                 void *pUserData);                                                 /* 104 */
YX_API int Y_CaptureWallPaper(struct_YORL_Bitmap *pBitmap, YORLCAPTUREINFO *pInfo, CAPTURECALLBACK pfnCallback,
                              void *pUserData);                                                    /* 105 */
YX_API int Y_CaptureFullScreen(struct_YORL_Bitmap *pBitmap, YORLCAPTUREINFO *pInfo, CAPTURECALLBACK pfnCallback,
                               void *pUserData);                                                   /* 106 */
YX_API int Y_CaptureMenuUnderCursor(struct_YORL_Bitmap *pBitmap, YORLCAPTUREINFO *pInfo,
                                    CAPTURECALLBACK pfnCallback, void *pUserData);                 /* 107 */
YX_API int Y_CaptureWindowUnderCursor(struct_YORL_Bitmap *pBitmap, YORLCAPTUREINFO *pInfo,
                                      CAPTURECALLBACK pfnCallback, void *pUserData);               /* 108 */
YX_API int Y_CaptureSelectedObject(struct_YORL_Bitmap *pBitmap, YORLCAPTUREOBJECTOPTION *pOption,
                                   YORLCAPTUREINFO *pInfo, CAPTURECALLBACK pfnCallback,
                                   void *pUserData);                                               /* 109 */
YX_API int Y_CaptureArea(struct_YORL_Bitmap *pBitmap, YORLCAPTUREAREAOPTION *pOption, YORLCAPTUREINFO *pInfo,
                         CAPTURECALLBACK pfnCallback, void *pUserData);                            /* 110 */
YX_API int Y_CaptureMouseCursor(struct_YORL_Bitmap *pBitmap, COLORREF crTransparent, YORLCAPTUREINFO *pInfo,
                                CAPTURECALLBACK pfnCallback, void *pUserData);                     /* 111 */
YX_API int Y_CaptureSetHotKeyCallback(CAPTUREHOTKEYCALLBACK pfnCallback, void *pUserData);         /* 112 */
YX_API int Y_SetCaptureOptionDlg(HWND hWndParent, YORLCAPTUREOPTION *pOption);                     /* 113 */
YX_API int Y_CaptureAreaOptionDlg(HWND hWndParent, YORLCAPTUREAREAOPTION *pOption, uint32_t uFlags); /* 114 */
YX_API int Y_CaptureObjectOptionDlg(HWND hWndParent, YORLCAPTUREOBJECTOPTION *pOption,
                                    uint32_t uFlags);                                              /* 115 */
YX_API int Y_GetDefaultAreaOption(YORLCAPTUREAREAOPTION *pOption);                                 /* 116 */
YX_API int Y_GetDefaultObjectOption(YORLCAPTUREOBJECTOPTION *pOption);                             /* 117 */
YX_API int Y_StopCapture(void);                                                                    /* 118 */
YX_API int Y_CaptureFromExeDlg(struct_YORL_Bitmap *pBitmap, const char *pszFileName, COLORREF *pcrTransparent,
                               int nResType, int nDialogType, YORLCAPTUREINFO *pInfo,
                               CAPTURECALLBACK pfnCallback, void *pUserData);                      /* 119 */
/* pszResID: a name, or with MAKEINTRESOURCE an identifier (bCaptureByIndex 0)
 * or a zero-based index among the type's resources (bCaptureByIndex 1). */
YX_API int Y_CaptureFromExe(struct_YORL_Bitmap *pBitmap, const char *pszFileName, int nResType,
                            const char *pszResID, int bCaptureByIndex, COLORREF crTransparent,
                            CAPTURECALLBACK pfnCallback, void *pUserData);                         /* 120 */
YX_API int Y_CaptureGetResCount(const char *pszFileName, int nResType, int32_t *pnCount);         /* 121 */
YX_API int Y_IsCaptureActive(void);                                                                /* 122 */

#ifdef __cplusplus
}
#endif

#endif
