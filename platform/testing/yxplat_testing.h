/* Test hooks of the platform layer; never part of a library's public API. */
#ifndef YX_PLATFORM_TESTING_H
#define YX_PLATFORM_TESTING_H

#include <yx/yxplatform.h>

/* The virtual screen behind GetDC(NULL): depth 24 or 32 is true colour;
 * depth 8 is a palette device whose system palette is pEntries (nEntries,
 * at most 256, from entry 0; the rest as by default). The default system
 * palette holds the 20 static colours (0-9, 246-255) and a gray ramp from
 * black to white in 10-245. Other depths are ignored; a width or height of 0
 * or less means 1024 x 768. */
YXPLAT_API void YxTestSetScreen(int nBitsPerPixel, int nWidth, int nHeight,
                                const PALETTEENTRY *pEntries, int nEntries);

/* The virtual screen's logical pixels per inch (LOGPIXELSX / LOGPIXELSY);
 * 0 or less gives back 96. */
YXPLAT_API void YxTestSetScreenDpi(int nDpiX, int nDpiY);

/* A virtual device: a raster display (DT_RASDISPLAY) or printer
 * (DT_RASPRINTER) of 1, 4, 8, 16, 24 or 32 bits whose surface starts black
 * (index 0). bPalette makes a device of 8 bits or fewer a palette device
 * (RC_PALETTE) with a system palette: the default one (20 static colours at 8
 * bits, black and white static at 1 and 4) with pEntries over it; otherwise
 * 1 and 4 bits have fixed black/white and 16 VGA colours. A dpi of 0 or less
 * is 96 (nDpiY: as nDpiX). The DC answers GetDeviceCaps, takes every drawing
 * call and palette, and is freed by DeleteDC; memory DCs made compatible with
 * it answer its caps. Null for a bad description. */
typedef struct YxTestDevice {
    int nTechnology;
    int nBitsPerPixel;
    int nWidth, nHeight;
    int nDpiX, nDpiY;
    BOOL bPalette;
    const PALETTEENTRY *pEntries;
    int nEntries;
} YxTestDevice;
YXPLAT_API HDC YxTestCreateDevice(const YxTestDevice *pDevice);

/* A log of StretchDIBits calls (where, what, usage, raster operation, the
 * result) and of SelectPalette and RealizePalette calls, process-wide, in
 * call order. Start clears it. */
#define YX_GDILOG_STRETCHDIBITS 1
#define YX_GDILOG_SELECTPALETTE 2
#define YX_GDILOG_REALIZEPALETTE 3
/* With their rectangles as given (logical units) and raster operation: */
#define YX_GDILOG_BITBLT 4
#define YX_GDILOG_STRETCHBLT 5
#define YX_GDILOG_PATBLT 6
#define YX_GDILOG_SCROLLDC 7     /* dest = the scroll rectangle, src = (dx, dy, 0, 0) */
#define YX_GDILOG_SELECTCLIPRGN 8 /* dest = the region's box (0s for none), nResult its type */
/* Text: dest = the rectangle (0s for none), dwRop = the format or options;
 * ExtTextOutA also src = (x, y, 0, 0) and nResult its answer. A DrawTextA
 * that draws logs its ExtTextOutA calls after it. */
#define YX_GDILOG_DRAWTEXT 9
#define YX_GDILOG_EXTTEXTOUT 10
/* Shapes: dest = the bounding rectangle as given (left, top, right - left,
 * bottom - top), nResult the answer. RoundRect: wSrc, hSrc the corner
 * ellipse. Pie: (xSrc, ySrc) the start radial's point, (wSrc, hSrc) the end
 * radial's. Polygon: dest 0s, dwRop the DC's polygon fill mode, nPoints the
 * vertex count (YxTestGdiLogPoints gives the vertices). */
#define YX_GDILOG_RECTANGLE 11
#define YX_GDILOG_ROUNDRECT 12
#define YX_GDILOG_ELLIPSE 13
#define YX_GDILOG_PIE 14
#define YX_GDILOG_POLYGON 15
typedef struct YxTestGdiLogEntry {
    int nKind;
    HDC hDC;
    int xDest, yDest, wDest, hDest;
    int xSrc, ySrc, wSrc, hSrc;
    int biWidth, biHeight, biBitCount;
    DWORD biClrUsed;
    UINT uUsage;
    DWORD dwRop;
    int nResult;          /* StretchDIBits' scan lines, RealizePalette's count */
    HPALETTE hPalette;    /* selected, or realised */
    BOOL bForceBackground;
    HDC hSrcDC;           /* BitBlt, StretchBlt */
    int nPoints;          /* Polygon */
} YxTestGdiLogEntry;
YXPLAT_API void YxTestGdiLogStart(void);
YXPLAT_API void YxTestGdiLogStop(void);
YXPLAT_API int YxTestGdiLogCount(void);
YXPLAT_API BOOL YxTestGdiLogGet(int nIndex, YxTestGdiLogEntry *pEntry);
/* The vertices of a logged Polygon, at most nMax of them into pPoints (may be
 * null); answers how many there are (0 for other entries). */
YXPLAT_API int YxTestGdiLogPoints(int nIndex, POINT *pPoints, int nMax);

/* Virtual printers that CreateDCA(driver, device, port, devmode) opens by
 * device name (or, with the device null, by driver): 1 or 24 bits, a dpi, a
 * page in pixels. Pages start white; each EndPage keeps the page in the
 * job that StartDocA opened. Adding a printer of a name already there
 * replaces it; clearing removes printers and jobs. */
typedef struct YxTestPrinter {
    LPCSTR pszName;
    LPCSTR pszDriver; /* null: "winspool" */
    int nBitsPerPixel;
    int nDpi;
    int nWidth, nHeight;
} YxTestPrinter;
YXPLAT_API BOOL YxTestAddPrinter(const YxTestPrinter *pPrinter);
YXPLAT_API void YxTestClearPrinters(void);
/* Calls that fail on the named printer from now on (0: none). */
#define YX_PRINTFAIL_CREATEDC 0x01
#define YX_PRINTFAIL_STARTDOC 0x02
#define YX_PRINTFAIL_STARTPAGE 0x04
#define YX_PRINTFAIL_ENDPAGE 0x08
#define YX_PRINTFAIL_ENDDOC 0x10
YXPLAT_API BOOL YxTestFailPrinterCalls(LPCSTR pszName, UINT uCalls);
/* Job records in the order documents were started. */
#define YX_JOB_PRINTING 1
#define YX_JOB_DONE 2
#define YX_JOB_ABORTED 3
typedef struct YxTestPrintJob {
    char szPrinter[64];
    char szDocument[128];
    int nState;
    int nPages;
    int nWidth, nHeight, nBitsPerPixel; /* of the pages */
} YxTestPrintJob;
YXPLAT_API int YxTestPrintJobCount(void);
YXPLAT_API BOOL YxTestGetPrintJob(int nJob, YxTestPrintJob *pJob);
/* A page's pixels as YxTestReadDc gives them, or the page as PNM (P4 for
 * one-bit printers, P6 otherwise). */
YXPLAT_API BOOL YxTestReadPrintPage(int nJob, int nPage, int x, int y, int nWidth, int nHeight, BYTE *pRGB);
YXPLAT_API BOOL YxTestDumpPrintPage(int nJob, int nPage, LPCSTR pszPath);

/* Page-file sections larger than nBytes fail (0 lifts the limit), so the
 * fall-back paths of callers can be tested. */
YXPLAT_API void YxTestSetSectionLimit(uint64_t nBytes);

/* IsProcessorFeaturePresent answers FALSE for nFeature while bHide is TRUE,
 * so that the plain paths beside the vector ones can be tested on any
 * machine (a path chosen once for the process keeps its choice). */
YXPLAT_API void YxTestHideProcessorFeature(DWORD nFeature, BOOL bHide);

/* The next LoadLibraryA of a name whose file part is pszFileName fails as if
 * the file were missing; the hook is used up then. Null clears it. */
YXPLAT_API void YxTestHideNextLibrary(LPCSTR pszFileName);

/* Presses a key combination: when a hot key is registered for it, WM_HOTKEY
 * is posted to the owning window's thread and TRUE is returned. */
YXPLAT_API BOOL YxTestPressHotKey(UINT fsModifiers, UINT vk);

/* Reads pixels of a device context back: a memory DC's selected bitmap, the
 * screen's or a virtual device's surface, rows top-down, 3 bytes (red, green,
 * blue) a pixel, nWidth x nHeight from (x, y), in device units. FALSE for a
 * window's DC or a rectangle outside the surface.
 * YxTestDcSize gives the size of what YxTestReadDc reads. */
YXPLAT_API BOOL YxTestReadDc(HDC hDC, int x, int y, int nWidth, int nHeight, BYTE *pRGB);
YXPLAT_API BOOL YxTestDcSize(HDC hDC, int *pnWidth, int *pnHeight);
/* The glyph outlines the path code gets for text drawn at (x, y): up to
 * nMax points and their kinds (GDI's PT_ values). Answers the number of
 * points there are, or -1 for the built-in bitmap face or bad input. */
YXPLAT_API int YxTestTextOutlines(HDC hDC, int x, int y, const WCHAR *pszText, int nCount, POINT *pPoints,
                                  BYTE *pTypes, int nMax);

/* Live objects, for leak checks: kernel handles (files, sections, events,
 * threads), global-memory blocks, mapped views, GDI objects, windows. */
typedef struct YxLiveCounts {
    int nHandles;
    int nGlobalBlocks;
    int nViews;
    int nGdiObjects;
    int nWindows;
} YxLiveCounts;
YXPLAT_API void YxTestLiveCounts(YxLiveCounts *pCounts);

/* Sockets: each send and recv moves at most nSendMax / nRecvMax bytes (0:
 * no cap), for partial sends and one-byte reception; the next socket call
 * fails with nWsaError; the number of open sockets. */
YXPLAT_API void YxTestSetSocketChunks(int nSendMax, int nRecvMax);
YXPLAT_API void YxTestFailNextSocketCall(int nWsaError);
YXPLAT_API int YxTestSocketCount(void);
/* Dispatches the calling thread's messages (socket notifications included)
 * until pfnDone answers TRUE (then TRUE) or nTimeoutMs of real time pass
 * (then FALSE); pfnDone is asked after each message and every few
 * milliseconds. */
YXPLAT_API BOOL YxTestPumpMessages(BOOL (*pfnDone)(void *), void *pContext, DWORD nTimeoutMs);

/* The virtual clock behind GetTickCount: it moves only here. Advancing
 * (or setting) it posts WM_TIMER for the timers that came due; the new
 * tick count is answered. */
YXPLAT_API DWORD YxTestAdvanceClock(DWORD dwMilliseconds);
YXPLAT_API void YxTestSetClock(DWORD dwTicks);
/* From now on every GetTickCount advances the clock by dwStep ms before it
 * answers (as YxTestAdvanceClock); 0 (the default) makes it stand still. */
YXPLAT_API void YxTestSetClockStep(DWORD dwStep);
/* GetTickCount answers the virtual clock from now on (it follows the
 * monotonic clock until this or one of the calls above); every test
 * program's start-up calls it. */
YXPLAT_API void YxTestUseVirtualClock(void);

/* Windows without a display. YxTestMouse delivers a mouse message as the
 * system would for a pointer at client point (x, y) of hWnd: WM_NCHITTEST
 * and WM_SETCURSOR first unless a window holds the capture, which then gets
 * the message in its own client coordinates; a double click reaches only
 * CS_DBLCLKS classes (others get the button-down). Answers the message's
 * result. */
YXPLAT_API LRESULT YxTestMouse(HWND hWnd, UINT uMsg, int x, int y, WPARAM wKeys);
/* A left click at client point (x, y) of hWnd as YxTestMouse delivers it
 * (button down, then up); for buttons a window draws itself, such as the
 * annotation tool bar's. */
YXPLAT_API void YxTestClick(HWND hWnd, int x, int y);
/* Moves the keyboard focus (WM_KILLFOCUS, WM_SETFOCUS). */
YXPLAT_API HWND YxTestSetFocus(HWND hWnd);
typedef struct YxTestCursorInfo {
    HCURSOR hCursor;
    int nShowCount;
    HWND hCapture;
    HWND hFocus;
    POINT ptPos;
} YxTestCursorInfo;
YXPLAT_API void YxTestCursorState(YxTestCursorInfo *pInfo);
/* No capture, focus or cursor, show count 0. */
YXPLAT_API void YxTestResetInput(void);
/* Dispatches the calling thread's posted messages, then sends WM_PAINT to
 * its visible windows that have an update region, until none is left;
 * answers the number of messages handled. */
YXPLAT_API int YxTestPump(void);
/* A window's client surface as YxTestReadDc reads it. */
YXPLAT_API BOOL YxTestReadWindow(HWND hWnd, int x, int y, int nWidth, int nHeight, BYTE *pRGB);

/* ---- dialogs, controls, menus and message boxes without a person ------
 * A modal loop (DialogBoxParamA, and the message boxes and menus below)
 * that runs out of messages paints its windows and calls the dialog script
 * with the dialog; the script acts through the calls below and answers TRUE
 * to be asked again after the messages it caused, FALSE when it has nothing
 * more to do (the dialog is then cancelled as by Escape; a dialog that stays
 * open after that ends with -1). Null removes the script. */
typedef BOOL (*YxTestDialogScript)(HWND hDlg, void *pContext);
YXPLAT_API void YxTestSetDialogScript(YxTestDialogScript pfnScript, void *pContext);
/* Replaces a control's text as typed: focus, everything selected, one
 * WM_CHAR a character ('\b' a backspace, '\r' Enter). */
YXPLAT_API BOOL YxTestDlgType(HWND hDlg, int nId, LPCSTR pszText);
/* A key pressed and let go at the focus window, through the dialog keys
 * (Tab, Enter, Escape) when the focus is in a dialog; ch nonzero adds
 * WM_CHAR. GetKeyState sees the key down in between. While Alt is down
 * (and Control is not) the key is a system key: WM_SYSKEYDOWN, WM_SYSCHAR,
 * WM_SYSKEYUP. */
YXPLAT_API void YxTestKey(UINT vk, char ch);
/* Sets a key's state for GetKeyState (VK_SHIFT, VK_CONTROL ...). */
YXPLAT_API void YxTestSetKeyState(UINT vk, BOOL bDown);
/* The title bar's question mark clicked, then the window (a control):
 * WM_HELP reaches it as the system sends it; FALSE when its top-level window
 * lacks WS_EX_CONTEXTHELP (no question mark to click). */
YXPLAT_API BOOL YxTestContextHelp(HWND hWnd);
/* GetVersion answers dwVersion from now on (0: the default, 4.0). */
YXPLAT_API void YxTestSetVersion(DWORD dwVersion);
/* A left click in the middle of the control. */
YXPLAT_API BOOL YxTestDlgClick(HWND hDlg, int nId);
/* The left button held over the control while the clock moves nTicks times
 * by nTickMs (each followed by a pump), then let go over it. */
YXPLAT_API BOOL YxTestDlgHold(HWND hDlg, int nId, int nTicks, DWORD nTickMs);
/* Chooses a list or combo box item as a click would (selection change and
 * its notifications; bDouble a double click too), a tab of a tab control,
 * or drags a trackbar's or scroll bar's thumb to the position nIndex. */
YXPLAT_API BOOL YxTestDlgChoose(HWND hDlg, int nId, int nIndex, BOOL bDouble);
/* Report list views: a click (bDouble: then a double click) in the middle
 * of a cell, as a person makes it; and a label edited in place: editing
 * starts as F2 starts it, the text is typed over the label and Enter (or,
 * with bCancel, Escape) ends it. FALSE when the cell is not there or the
 * edit could not start (no LVS_EDITLABELS, or refused by the parent). */
YXPLAT_API BOOL YxTestListClickCell(HWND hList, int iItem, int iSubItem, BOOL bDouble);
YXPLAT_API BOOL YxTestListEditLabel(HWND hList, int iItem, LPCSTR pszText, BOOL bCancel);
/* Tree views: the item reached by a path of texts from the root (ppPath[0]
 * a root item's text, each next one a child's), chosen as a person would:
 * each closed parent on the way opened by a click on its box, the item
 * scrolled into view and its label clicked (bDouble: then double-clicked).
 * The item, or null when the path leads nowhere or the tree is disabled. */
typedef struct _TREEITEM *YxTestTreeItem;
YXPLAT_API YxTestTreeItem YxTestTreeChoose(HWND hTree, const LPCSTR *ppPath, int nDepth, BOOL bDouble);
/* The frame of a window dragged to the size cx x cy by its bottom-right
 * corner (WM_ENTERSIZEMOVE, WM_SIZING, the sizing limits, WM_EXITSIZEMOVE);
 * answers the size it got. */
YXPLAT_API SIZE YxTestDragFrame(HWND hWnd, int cx, int cy);
/* The frame pressed at screen point (x, y) and dragged by (dx, dy): the
 * window's hit test names the edge; on a sizing border the pointer moves
 * there, WM_SIZING offers the rectangle with that edge moved and the window
 * takes what it answers. Answers the hit-test code. */
YXPLAT_API LRESULT YxTestDragFrameAt(HWND hWnd, int x, int y, int dx, int dy);
/* A window with its visible children drawn over it, as on a screen. */
YXPLAT_API BOOL YxTestReadWindowTree(HWND hWnd, int x, int y, int nWidth, int nHeight, BYTE *pRGB);
/* The script's answers to menus: the chosen command id (0: dismissed). */
typedef UINT (*YxTestMenuScript)(HMENU hMenu, HWND hOwner, int x, int y, void *pContext);
YXPLAT_API void YxTestSetMenuScript(YxTestMenuScript pfnScript, void *pContext);
/* A menu bar path chosen as a person would with the mouse: texts from the
 * bar down (compared without their '&' and what follows a tab), each popup
 * on the way opened as the bar opens it (WM_INITMENU, WM_INITMENUPOPUP), the
 * last a command item, enabled when it is reached, whose WM_COMMAND is
 * posted. Answers the command, or 0 when the path leads nowhere or through
 * a disabled item. */
YXPLAT_API UINT YxTestMenuChoosePath(HWND hWnd, const LPCSTR *ppPath, int nDepth);
/* A window's menu bar as it is drawn, read as YxTestReadWindow reads the
 * client area (the bar spans the window inside its frame, SM_CYMENU high). */
YXPLAT_API BOOL YxTestReadMenuBar(HWND hWnd, int x, int y, int nWidth, int nHeight, BYTE *pRGB);
/* Answers for the next message boxes, first in first out. */
YXPLAT_API void YxTestQueueMessageBoxAnswer(int nAnswer);
/* The log of message boxes, beeps and debug text (in szText), in call
 * order; clearing also drops answers not used. */
#define YX_USERLOG_MESSAGEBOX 1
#define YX_USERLOG_BEEP 2
#define YX_USERLOG_DEBUGTEXT 3
#define YX_USERLOG_HELP 4 /* WinHelpA: szText the file, uType the command */
typedef struct YxTestUserLogEntry {
    int nKind;
    HWND hOwner;
    UINT uType;
    int nAnswer;
    char szText[256];
    char szCaption[64];
    /* message boxes shown with MessageBoxIndirectA (zero otherwise) */
    HINSTANCE hInstance;
    UINT_PTR uIcon; /* the icon's resource number (MAKEINTRESOURCE), 0 for a name */
    DWORD dwLanguageId;
} YxTestUserLogEntry;
YXPLAT_API int YxTestUserLogCount(void);
YXPLAT_API BOOL YxTestUserLogGet(int nIndex, YxTestUserLogEntry *pEntry);
YXPLAT_API void YxTestUserLogClear(void);
/* Common dialogs: the hook fills the structure (CHOOSECOLORA, CHOOSEFONTA)
 * or, for files, writes the chosen path into pszPath (nPathSize bytes), and
 * answers TRUE for OK, FALSE for Cancel. */
#define YX_COMMDLG_COLOR 1
#define YX_COMMDLG_FONT 2
#define YX_COMMDLG_OPEN 3
#define YX_COMMDLG_SAVE 4
#define YX_COMMDLG_PRINT 5 /* PRINTDLGA; pszPath: the printer's device name */
typedef BOOL (*YxTestCommonDialogHook)(int nKind, void *pStruct, char *pszPath, int nPathSize, void *pContext);
YXPLAT_API void YxTestSetCommonDialogHook(YxTestCommonDialogHook pfnHook, void *pContext);

/* Presenting on an X display (YxPresentOpen): waits until everything drawn
 * so far is on the X screen (the server has taken it), or nTimeoutMs pass;
 * FALSE then, and while nothing is presented. */
YXPLAT_API BOOL YxTestPresentSync(DWORD nTimeoutMs);

/* Records the metafile players skipped (unknown, or too short for their
 * parameters) since the last reset; bReset also sets the count to 0. */
YXPLAT_API int YxTestMetaSkippedRecords(BOOL bReset);

/* SetClipboardData refuses uFormat from now on (0: refuses nothing). */
YXPLAT_API void YxTestClipboardRefuse(UINT uFormat);
/* Frees what the clipboard holds, closes it and forgets its owner. */
YXPLAT_API void YxTestClipboardReset(void);

/* The sounds PlaySoundA was asked for, in call order. */
typedef struct YxTestSoundLogEntry {
    char szName[260];
    DWORD fdwSound;
    BOOL bPlayed;  /* a wave file that would have played */
    BOOL bDefault; /* the default sound would have played instead */
    BOOL bStop;    /* a request to stop (no sound named) */
    int nFormatTag, nChannels, nBitsPerSample;
    DWORD nSamplesPerSec, nDataBytes;
} YxTestSoundLogEntry;
YXPLAT_API int YxTestSoundLogCount(void);
YXPLAT_API BOOL YxTestSoundLogGet(int nIndex, YxTestSoundLogEntry *pEntry);
YXPLAT_API void YxTestSoundLogClear(void);

/* A drag of files (UTF-8 paths) over a window registered with
 * RegisterDragDrop: DragEnter, DragOver and, when the target accepts
 * (*pdwEffect not DROPEFFECT_NONE), Drop, else DragLeave, with a data object
 * offering CF_HDROP; DRAGDROP_E_NOTREGISTERED for a window without a target. */
struct IDropTarget;
YXPLAT_API HRESULT YxTestDragFiles(HWND hwnd, const char *const *ppszFiles, int nFiles, LONG x, LONG y,
                                   DWORD grfKeyState, DWORD *pdwEffect);

/* Files (UTF-8 paths) dropped at client point (x, y) of hWnd as the shell
 * drops them: the window, or its nearest ancestor, that accepts files
 * (DragAcceptFiles) is posted WM_DROPFILES with an HDROP holding the names
 * and the point in its own client coordinates. Answers that window, or null
 * when none accepts (nothing is posted then). */
YXPLAT_API HWND YxTestDropFiles(HWND hWnd, const char *const *ppszFiles, int nFiles, int x, int y);
/* The program ShellExecuteA starts in place of xdg-open (null: xdg-open
 * again), found on PATH as xdg-open is. */
YXPLAT_API void YxTestSetShellOpener(LPCSTR pszProgram);

/* Makes the shell's folder lookup (SHGetSpecialFolderLocation) fail from
 * now on (TRUE) or work again (FALSE). */
YXPLAT_API void YxTestFailShellFolders(BOOL bFail);

/* The internet client: the number of requests a connection handle has sent
 * (HTTP requests, FTP transfers and command batches), -1 for an unknown
 * handle; and the time limits (milliseconds; 0 keeps the default) that
 * sessions opened from now on start with. */
YXPLAT_API int YxTestInternetRequestCount(void *hConnect);
YXPLAT_API void YxTestSetInternetTimeouts(DWORD dwConnectMs, DWORD dwReceiveMs);

#endif
