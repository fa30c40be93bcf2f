/* The "yxbitmapwnd" window class: one bitmap shown in a window, driven by
 * private messages. Binding the library registers the class. */
#ifndef YX_YXBITMAPWND_H
#define YX_YXBITMAPWND_H

#include <yx/yxfile.h>
#include <yx/yxkernel.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Defines what a program needs to drive the bitmap window: its class name, style bits, private
   messages, parent notifications and parameter records. A request goes in as a BWM_ message, and
   news comes back to the parent as WM_COMMAND with a BWN_ code. A record's first field usually
   holds its size and must carry the matching _SIZE constant, not sizeof. */
#define YX_BITMAPWND_CLASS "yxbitmapwnd"

/* Class style bits (low word of the window style). */
#define BWS_FITIMAGE 0x0001
#define BWS_ORDERRGB 0x0002
#define BWS_TRACKTHUMB 0x0004
#define BWS_SIZEWINDOW 0x0008
#define BWS_CENTER 0x0010
#define BWS_DITHERLOAD 0x0020
#define BWS_BACKGROUNDPALETTE 0x0040
#define BWS_NOQUIT 0x0080
#define BWS_MDICHILD 0x0100

/* Notifications: WM_COMMAND to the parent, high word the code. */
#define BWN_CHANGED 0
#define BWN_CHANGING 1
#define BWN_SCROLLED 3
#define BWN_SETFOCUS 4
#define BWN_KILLFOCUS 5
#define BWN_CLICKED 6
#define BWN_DBLCLK 7
#define BWN_PAINTED 8

/* The messages run without a gap from 0x400, which is WM_USER, to 0x42F. That range is private to
   a window class, so the numbers mean something only when sent to a window of this class. */
#define BWM_LOAD 0x400
#define BWM_SAVE 0x401
#define BWM_FREE 0x402
#define BWM_FLIP 0x403
#define BWM_ROTATE 0x404
#define BWM_INTENSITY 0x405
#define BWM_REVERSE 0x406
#define BWM_GETINFO 0x407
#define BWM_GETPALETTE 0x408
#define BWM_SETSTYLE 0x409
#define BWM_GETBITMAP 0x40A
#define BWM_SETBITMAP 0x40B
#define BWM_AVERAGE 0x40C
#define BWM_MEDIAN 0x40D
#define BWM_CONTRAST 0x40E
#define BWM_HUE 0x40F
#define BWM_SATURATION 0x410
#define BWM_GRAYSCALE 0x411
#define BWM_HALFTONE 0x412
#define BWM_HISTOEQUALIZE 0x413
#define BWM_INVERT 0x414
#define BWM_SPATIALFILTER 0x415
#define BWM_MOSAIC 0x416
#define BWM_POSTERIZE 0x417
#define BWM_SETZOOM 0x418
#define BWM_SIZE 0x419
#define BWM_COLORRES 0x41A
#define BWM_SHARPEN 0x41B
#define BWM_SETDISPLAYRECT 0x41C
#define BWM_COPYTOCLIPBOARD 0x41D
#define BWM_PASTE 0x41E
#define BWM_COPYBITMAP 0x41F
#define BWM_TWAINSELECT 0x420
#define BWM_TWAINACQUIRE 0x421
#define BWM_UPDATE 0x422
#define BWM_SETCLIPRECT 0x423
#define BWM_ZOOMAT 0x424
#define BWM_ADDNOISE 0x425
#define BWM_CLEAR 0x426
#define BWM_FILL 0x427
#define BWM_GAMMA 0x428
#define BWM_RESAMPLE 0x429
#define BWM_SHEAR 0x42A
#define BWM_INTENSITYDETECT 0x42B
#define BWM_BINARYFILTER 0x42C
#define BWM_DESKEW 0x42D
#define BWM_DESPECKLE 0x42E
#define BWM_PRINT 0x42F

/* With 8-byte pointers sizeof gives 272 (4 + 260, then the pointer at 264), while nSize has to say
   268. */
typedef struct _BWLOADPARM {
    int32_t nSize; /* 268 */
    char szFile[260];
    _LOADFILEOPTION *pLoadOptions;
} _BWLOADPARM;

/* The three integers end at 276, the pointer is aligned to 280 and sizeof is 288, so take nSize
   from BWSAVEPARM_SIZE. */
typedef struct _BWSAVEPARM {
    int32_t nSize; /* 280 */
    char szFile[260];
    int32_t nFormat;
    int32_t nQFactor;
    int32_t nBitsPerPixel;
    _SAVEFILEOPTION *pSaveOptions;
} _BWSAVEPARM;

typedef struct _BWINFO {
    int32_t nSize; /* 16 */
    int32_t nWidth;
    int32_t nHeight;
    int32_t nBitsPerPixel;
} _BWINFO;

/* Padding before pPalette makes sizeof 32 here, against the 20 that nSize carries. */
typedef struct _BWCOLORRESPARM {
    int32_t nSize; /* 20 */
    int32_t nBitsPerPixel;
    uint32_t uFlags;
    RGBQUAD *pPalette;
    int32_t nColors;
} _BWCOLORRESPARM;

/* Unlike the other records this one starts with a reserved field, and there is no size constant
   for it. */
typedef struct _BWZOOMPARM {
    int32_t nReserved;
    int32_t nZoom;
    int32_t bCenter;
    int32_t nX;
    int32_t nY;
} _BWZOOMPARM;

typedef struct _BWSHEARPARM {
    int32_t nSize; /* 16 */
    int32_t nAngle;
    int32_t bHorizontal;
    COLORREF crBackground;
} _BWSHEARPARM;

/* The 8-byte handle is aligned to offset 8, so sizeof is 40 and not the 28 expected in nSize. */
typedef struct _BWPRINTPARM {
    int32_t nSize; /* 28 */
    HDC hDC;
    int32_t nX;
    int32_t nY;
    int32_t nWidth;
    int32_t nHeight;
    int32_t fEndDoc;
} _BWPRINTPARM;

/* The documented sizes the window checks (pointer fields are pointer-sized
 * in the records above, the size fields carry these numbers). */
#define BWLOADPARM_SIZE 268
#define BWSAVEPARM_SIZE 280
#define BWINFO_SIZE 16
#define BWCOLORRESPARM_SIZE 20
#define BWSHEARPARM_SIZE 16
#define BWPRINTPARM_SIZE 28

YX_API LRESULT Y_BitmapWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
YX_API void Y_UseBitmapClass(void);

#ifdef __cplusplus
}
#endif

#endif
