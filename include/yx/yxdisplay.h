/* Yorvex display library (libyxdisplay.so): the per-thread display record
 * and display modes, painting bitmaps onto device contexts with their paint
 * settings and paint palettes, bitmap regions (records, shapes, colour regions, queries
 * and geometry, and the table of region functions the kernel calls), and
 * colour space conversion. */
#ifndef YX_DISPLAY_H
#define YX_DISPLAY_H

#include <yx/yxkernel.h>

/* ---- display modes ----------------------------------------------------- */
#define DISPLAYMODE_ORDEREDDITHER 0x1u
#define DISPLAYMODE_INDEXEDPAINT 0x4u
#define DISPLAYMODE_DEVICEDITHER 0x8u
#define DISPLAYMODE_SCALETOGRAY 0x10u
#define DISPLAYMODE_HALFTONESCREEN 0x20u
#define DISPLAYMODE_FAVORBLACK 0x40u
#define DISPLAYMODE_FIXEDPALETTE 0x80u
#define DISPLAYMODE_NETSCAPEPALETTE 0x100u
#define DISPLAYMODE_RESAMPLE 0x200u
#define DISPLAYMODE_BICUBIC 0x400u
#define DISPLAYMODE_DEFAULT 0x0Cu

/* The calling thread's record: a BITMAPINFOHEADER and room for 256 colour
 * entries per work area. */
typedef struct YorlDisplayBitmapInfo {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
} YorlDisplayBitmapInfo;
typedef struct YorlDisplayThreadData {
    HDC hPrintDC;
    YorlDisplayBitmapInfo ScreenInfo;
    YorlDisplayBitmapInfo PrinterInfo;
    uint32_t uDisplayMode;
} YorlDisplayThreadData;

/* Returns the previous flags; stores (old & ~uMask) | (uNewFlags & uMask). */
YX_API uint32_t Y_SetDisplayMode(uint32_t uMask, uint32_t uNewFlags);
YX_API uint32_t Y_GetDisplayMode(void);
/* The calling thread's record (made on first use), or null when the library
 * holds no thread slot or the record cannot be had. */
YX_API YorlDisplayThreadData *Y_GetDisplayThreadData(void);

/* ---- painting ---------------------------------------------------------------
 * Source rectangles are in the bitmap's own coordinates, destination ones in
 * device coordinates; null source means the whole bitmap, null clips none.
 * Results: 1 (also when nothing shows), -2 bitmap, -13 argument or a failed
 * StretchDIBits, -1 memory, or the resize session's status. */
YX_API int Y_PaintDC(HDC hDC, struct_YORL_Bitmap *pBitmap, const RECT *prcSrc, const RECT *prcSrcClip,
                     const RECT *prcDst, const RECT *prcDstClip, DWORD uROP);
/* Rows nRow .. nRow + |nCount| - 1 from pBuffer (bytes per line each); a
 * negative count: that many rows in the compressed 1-bit form. */
YX_API int Y_PaintDCBuffer(HDC hDC, struct_YORL_Bitmap *pBitmap, const RECT *prcSrc, const RECT *prcSrcClip,
                           const RECT *prcDst, const RECT *prcDstClip, DWORD uROP, void *pBuffer, int nRow,
                           int nCount);
/* The logical palette a paint of this bitmap on this DC wants (caller
 * deletes it), or null. */
YX_API HPALETTE Y_CreatePaintPalette(HDC hDC, struct_YORL_Bitmap *pBitmap);

/* Paint settings folded into the bitmap's paint lookup table. */
YX_API int Y_SetPaintIntensity(struct_YORL_Bitmap *pBitmap, int nIntensity);
YX_API int Y_SetPaintContrast(struct_YORL_Bitmap *pBitmap, int nContrast);
YX_API int Y_SetPaintGamma(struct_YORL_Bitmap *pBitmap, int nGamma);
YX_API int Y_GetPaintIntensity(struct_YORL_Bitmap *pBitmap);
YX_API int Y_GetPaintContrast(struct_YORL_Bitmap *pBitmap);
YX_API int Y_GetPaintGamma(struct_YORL_Bitmap *pBitmap);
/* Window level of gray bitmaps: nLowBit/nHighBit become the window-level
 * bits (nDataLowBit/nDataHighBit); uFlags 1 makes them the bitmap's bits too.
 * The table is copied. */
YX_API int Y_WindowLevel(struct_YORL_Bitmap *pBitmap, int nLowBit, int nHighBit, RGBQUAD *pLUT, uint32_t uLUTLength,
                         uint32_t uFlags);
/* Never writes at or past uLUTLength. */
YX_API int Y_WindowLevelFillLUT(RGBQUAD *pLUT, uint32_t uLUTLength, COLORREF crStart, COLORREF crEnd, uint32_t uLow,
                                uint32_t uHigh, uint32_t uLowBit, uint32_t uHighBit, uint32_t uMinValue,
                                uint32_t uMaxValue, uint32_t uFlags);

/* ---- halftone and underlay ------------------------------------------------ */
/* The bitmap becomes 1-bit in place: uType 0 clustered-dot, 1 dispersed-dot
 * screen; the Ext form turns the screen by nAngle hundredths of a degree. */
YX_API int Y_HalfToneBitmap(struct_YORL_Bitmap *pBitmap, uint32_t uType);
YX_API int Y_HalfToneBitmapExt(struct_YORL_Bitmap *pBitmap, uint32_t uType, int nAngle);
/* Each channel inside the region becomes c + gray - 128 of the underlay,
 * tiled (uFlags 0) or stretched to the bitmap (1). */
YX_API int Y_UnderlayBitmap(struct_YORL_Bitmap *pBitmap, struct_YORL_Bitmap *pUnderlay, uint32_t uFlags);

/* ---- region records ------------------------------------------------------ */
YX_API int Y_CopyYorlRgn(YorlRgn **ppDst, YorlRgn *pSrc);

/* ---- region shapes: built in caller coordinates, combined by nMode -------- */
#define Y_POLY_WINDING 0
#define Y_POLY_ALTERNATE 1
YX_API int Y_SetBitmapRgnRect(struct_YORL_Bitmap *pBitmap, RGNXFORM *pXForm, const RECT *pRect, int nMode);
YX_API int Y_SetBitmapRgnRoundRect(struct_YORL_Bitmap *pBitmap, RGNXFORM *pXForm, const RECT *pRect,
                                   int nEllipseWidth, int nEllipseHeight, int nMode);
YX_API int Y_SetBitmapRgnEllipse(struct_YORL_Bitmap *pBitmap, RGNXFORM *pXForm, const RECT *pRect, int nMode);
YX_API int Y_SetBitmapRgnPolygon(struct_YORL_Bitmap *pBitmap, RGNXFORM *pXForm, const POINT *pPoints, int nCount,
                                 int nFillMode, int nMode);
YX_API int Y_SetBitmapRgnHandle(struct_YORL_Bitmap *pBitmap, RGNXFORM *pXForm, HRGN hRgn, int nMode);
YX_API int Y_SetBitmapRgnFromMask(struct_YORL_Bitmap *pBitmap, RGNXFORM *pXForm, struct_YORL_Bitmap *pMask,
                                  int nMode);
YX_API int Y_OffsetBitmapRgn(struct_YORL_Bitmap *pBitmap, int nRowOffset, int nColOffset);

/* ---- colour regions ------------------------------------------------------- */
YX_API int Y_SetBitmapRgnColor(struct_YORL_Bitmap *pBitmap, COLORREF crColor, int nMode);
YX_API int Y_SetBitmapRgnColorRGBRange(struct_YORL_Bitmap *pBitmap, COLORREF crLower, COLORREF crUpper, int nMode);
YX_API int Y_SetBitmapRgnColorHSVRange(struct_YORL_Bitmap *pBitmap, uint32_t uLower, uint32_t uUpper, int nMode);
YX_API int Y_SetBitmapRgnMagicWand(struct_YORL_Bitmap *pBitmap, int x, int y, uint32_t uTolerance, int nMode);

/* ---- region queries --------------------------------------------------------- */
YX_API int Y_IsPtInBitmapRgn(struct_YORL_Bitmap *pBitmap, int nRow, int nCol);
/* Areas above INT_MAX are answered as INT_MAX. */
YX_API int Y_GetBitmapRgnArea(struct_YORL_Bitmap *pBitmap, int *pnArea);
YX_API int Y_GetBitmapClipSegmentsMax(struct_YORL_Bitmap *pBitmap, int *pnMax);
YX_API int Y_GetBitmapClipSegments(struct_YORL_Bitmap *pBitmap, int nRow, int *pSegments, int *pnCount);
YX_API int Y_GetBitmapRgnBounds(struct_YORL_Bitmap *pBitmap, RGNXFORM *pXForm, RECT *pRect);
YX_API int Y_IntGetBitmapRgnHandle(struct_YORL_Bitmap *pBitmap, RGNXFORM *pXForm, HRGN *phRgn, int *pbDelete);
YX_API int Y_GetBitmapRgnHandle(struct_YORL_Bitmap *pBitmap, RGNXFORM *pXForm, HRGN *phRgn);
YX_API int Y_CreateMaskFromBitmapRgn(struct_YORL_Bitmap *pBitmap, struct_YORL_Bitmap *pMask);
YX_API int Y_FreeBitmapRgn(struct_YORL_Bitmap *pBitmap);
YX_API int Y_BitmapHasRgn(struct_YORL_Bitmap *pBitmap);

/* ---- region painting ---------------------------------------------------------
 * The region of source rectangle prcSrc (null: the whole bitmap) scaled onto
 * prcDst; *pbDelete 1 when the caller deletes the handle. The paints are
 * Y_PaintDC and Y_PaintDCBuffer clipped to that region. */
YX_API int Y_GetResizedRgnHandle(struct_YORL_Bitmap *pBitmap, const RECT *prcSrc, const RECT *prcDst, HRGN *phRgn,
                                 int *pbDelete);
YX_API int Y_PaintRgnDC(HDC hDC, struct_YORL_Bitmap *pBitmap, const RECT *prcSrc, const RECT *prcSrcClip,
                        const RECT *prcDst, const RECT *prcDstClip, DWORD uROP);
YX_API int Y_PaintRgnDCBuffer(HDC hDC, struct_YORL_Bitmap *pBitmap, const RECT *prcSrc, const RECT *prcSrcClip,
                              const RECT *prcDst, const RECT *prcDstClip, DWORD uROP, void *pBuffer, int nRow,
                              int nCount);
/* The outline with frame brush nType (0-7; drawing them in turn moves it),
 * and the region area XORed with a colour (twice restores). */
YX_API int Y_FrameBitmapRgn(HDC hDC, struct_YORL_Bitmap *pBitmap, RGNXFORM *pXForm, int nType);
YX_API int Y_ColorBitmapRgn(HDC hDC, struct_YORL_Bitmap *pBitmap, RGNXFORM *pXForm, COLORREF crColor);

/* ---- printing -----------------------------------------------------------------
 * On hDC, or on a job started on the default printer when hDC is null; the
 * DC used comes back (null on failure or cancellation); a non-zero fEndDoc
 * ends the job and deletes the DC. Y_PrintBitmap keeps the job in the
 * thread's record between calls. */
YX_API HDC Y_PrintBitmapExt(HDC hDC, struct_YORL_Bitmap *pBitmap, int nX, int nY, int nWidth, int nHeight,
                            int fEndDoc);
YX_API HDC Y_PrintBitmapFast(HDC hDC, struct_YORL_Bitmap *pBitmap, int nX, int nY, int nWidth, int nHeight,
                             int fEndDoc);
YX_API HDC Y_PrintBitmap(struct_YORL_Bitmap *pBitmap, int nX, int nY, int nWidth, int nHeight, int fEndDoc);

/* ---- device-dependent bitmaps and screen capture ---------------------------
 * ToDDB: a new DDB for hDC (null: the screen) in the displayed orientation,
 * or null; the Change forms also free what they converted from on success. */
YX_API HBITMAP Y_ConvertToDDB(HDC hDC, struct_YORL_Bitmap *pBitmap);
YX_API HBITMAP Y_ChangeToDDB(HDC hDC, struct_YORL_Bitmap *pBitmap);
YX_API int Y_ConvertFromDDB(HDC hDC, struct_YORL_Bitmap *pBitmap, HBITMAP hDDB, HPALETTE hPalette);
YX_API int Y_ChangeFromDDB(HDC hDC, struct_YORL_Bitmap *pBitmap, HBITMAP hDDB, HPALETTE hPalette);
/* The rectangle of hDC from (left, top), |bottom - top| rows down. */
YX_API int Y_ScreenCaptureBitmap(HDC hDC, struct_YORL_Bitmap *pBitmap, const RECT *prc);

/* ---- colour spaces ---------------------------------------------------------- */
#define CS_BGR 0
#define CS_YUV 1
#define CS_CMYK 2
#define CS_HSV 3
#define CS_HLS 4
#define CS_YIQ 5
#define CS_CMY 6
YX_API int Y_ConvertColorSpace(const void *pSource, void *pDestination, int nCount, int nFrom, int nTo);
/* Packed HSV: H (0-255 for 0-360 degrees) in the low byte, then S, then V. */
YX_API uint32_t Y_RGBtoHSV(COLORREF crColor);
YX_API COLORREF Y_HSVtoRGB(uint32_t uHSV);

/* ---- animation playback ------------------------------------------------- */
/* A playback composes the frames of a list (each with its position, delay,
 * transparency, wait-for-input flag and disposal method) into the target,
 * one state per Y_ProcessPlayback; delays run on GetTickCount. */
typedef HANDLE HPLAYBACK;
#define PLAYBACK_STATE_START 0
#define PLAYBACK_STATE_ADVANCE 1
#define PLAYBACK_STATE_RENDER 2
#define PLAYBACK_STATE_WAITLINES 3
#define PLAYBACK_STATE_RENDERED 4
#define PLAYBACK_STATE_WAITINPUT 5
#define PLAYBACK_STATE_WAITDELAY 6
#define PLAYBACK_STATE_WAITINPUTDELAY 7
#define PLAYBACK_STATE_DISPOSE 8
#define PLAYBACK_STATE_POSTDISPOSE 9
#define PLAYBACK_STATE_END 10
/* hList null: the playback makes (and, unless Y_DestroyPlayback hands it
 * out, frees) a list of its own; a list given stays the caller's. */
YX_API int Y_CreatePlayback(HPLAYBACK *phPlayback, struct_YORL_Bitmap *pTarget, HBITMAPLIST hList);
YX_API int Y_DestroyPlayback(HPLAYBACK hPlayback, HBITMAPLIST *phList);
YX_API int Y_ProcessPlayback(HPLAYBACK hPlayback, uint32_t *puState);
YX_API int Y_GetPlaybackState(HPLAYBACK hPlayback, uint32_t *puState);
YX_API int Y_GetPlaybackIndex(HPLAYBACK hPlayback, int *pnIndex);
YX_API int Y_GetPlaybackDelay(HPLAYBACK hPlayback, uint32_t *puDelay);
YX_API int Y_CancelPlaybackWait(HPLAYBACK hPlayback);
/* In the target's stored coordinates. */
YX_API int Y_GetPlaybackUpdateRect(HPLAYBACK hPlayback, RECT *pRect, int bClear);
YX_API int Y_ClearPlaybackUpdateRect(HPLAYBACK hPlayback);
YX_API int Y_SetPlaybackIndex(HPLAYBACK hPlayback, int nIndex);
/* A frame whose rows are still to come: it shows once every row has been
 * validated. */
YX_API int Y_AppendPlayback(HPLAYBACK hPlayback, struct_YORL_Bitmap *pBitmap);
YX_API int Y_ValidatePlaybackLines(HPLAYBACK hPlayback, int nFirstRow, int nRowCount);

/* ---- pan window ---------------------------------------------------------- */
/* Events: 0 created, 1 the view rectangle moved (pRect: the new one in
 * displayed bitmap coordinates), 2 being destroyed, 3 WM_MOVE (the answer is
 * the message's), 4 the thumbnail was painted. */
#define PANWIN_CREATED 0
#define PANWIN_MOVED 1
#define PANWIN_DESTROYED 2
#define PANWIN_POSITION 3
#define PANWIN_PAINTED 4
typedef LRESULT (*PANWNDCALLBACK)(HWND hPanWnd, HWND hViewWnd, uint32_t uEvent, RECT *pRect, void *pUserData);
/* A hidden window of the caption's class, owned by the view window; the
 * first Y_UpdatePanWindow shows it. -91 when the class or window cannot be
 * made. uDisplayFlags bit 0x10000000 in an update repaints everything
 * without erasing. */
YX_API int Y_CreatePanWindow(HWND hViewWnd, struct_YORL_Bitmap *pBitmap, uint32_t uDisplayFlags, int x, int y,
                             int nWidth, int nHeight, const char *pszCaption, HICON hSmallIcon, HCURSOR hCursor,
                             int bSysMenu, PANWNDCALLBACK pfnCallback, void *pUserData);
YX_API int Y_UpdatePanWindow(HWND hPanWnd, struct_YORL_Bitmap *pBitmap, uint32_t uDisplayFlags, COLORREF crRect,
                             const char *pszCaption, const RECT *prcPainted);
YX_API int Y_DestroyPanWindow(HWND hPanWnd);

/* ---- magnifying glass ---------------------------------------------------- */
/* Extended mode: the application is asked for the pixels of the 8 x 8 blocks
 * from nFirstBlock to nLastBlock (row x blocks across + column); pKnownBits
 * has a bit per block of that block rectangle (row by row, least significant
 * bit first), set for blocks the glass already has. It answers with
 * Y_UpdateMagGlassExt: pColors holds one colour per pixel for every block of
 * the rectangle in row order, the pixels of a block row by row (blocks cut
 * at the bitmap's edge); blocks whose bit is set in pBits are skipped. */
typedef void (*MAGGLASSCALLBACKEXT)(HWND hWnd, int nFirstBlock, int nLastBlock, const uint8_t *pKnownBits,
                                    int nByteCount, void *pUserData);
YX_API int Y_StartMagGlassExt(HWND hWnd, struct_YORL_Bitmap *pBitmap, const RECT *prcDst, int nWidth, int nHeight,
                              int nZoom, COLORREF crPen, HCURSOR hCursor, COLORREF crBack, int bEllipse,
                              int nBorderSize, int b3D, uint32_t uPaintFlags, const COLORREF *pMaskColors,
                              int nMaskCount, uint32_t uMaskFlags, int nCrosshair, int bIgnoreRgn, int bCenter,
                              MAGGLASSCALLBACKEXT pfnCallback, void *pCallbackData);
YX_API int Y_StartMagGlass(HWND hWnd, struct_YORL_Bitmap *pBitmap, const RECT *prcDst, int nWidth, int nHeight,
                           int nZoom, COLORREF crPen, HCURSOR hCursor, COLORREF crBack, int bEllipse, int nBorderSize,
                           int b3D, uint32_t uPaintFlags, const COLORREF *pMaskColors, int nMaskCount,
                           int nCrosshair, int bIgnoreRgn, int bCenter);
YX_API int Y_StopMagGlass(HWND hWnd);
YX_API int Y_UpdateMagGlassRect(HWND hWnd, const RECT *prcDst);
YX_API int Y_UpdateMagGlassPaintFlags(HWND hWnd, uint32_t uPaintFlags);
/* 0 rectangle, 1 ellipse, 2 the region (copied); another shape stops the
 * glass and answers -13. */
YX_API int Y_UpdateMagGlassShape(HWND hWnd, int nShape, HRGN hRgn);
YX_API int Y_UpdateMagGlassExt(HWND hWnd, const COLORREF *pColors, const uint8_t *pBits, int nFirstBlock,
                               int nLastBlock, int bUpdateBitmap);

/* ---- clipboard --------------------------------------------------------------
 * Flags of Y_CopyToClipboardExt; Y_CopyToClipboard puts all of them. */
#define COPY_EMPTY 1
#define COPY_DIB 2
#define COPY_DDB 4
#define COPY_PALETTE 8
#define COPY_RGN 16
YX_API int Y_CopyToClipboardExt(HWND hWnd, struct_YORL_Bitmap *pBitmap, unsigned uFlags);
YX_API int Y_CopyToClipboard(HWND hWnd, struct_YORL_Bitmap *pBitmap);
YX_API int Y_CopyFromClipboard(HWND hWnd, struct_YORL_Bitmap *pBitmap);
YX_API int Y_ClipboardReady(void);

/* ---- metafiles ----------------------------------------------------------------
 * A picture as a metafile handle (HENHMETAFILE when bEnhanced, else
 * HMETAFILE) with the extents that paint it; the record owns the handle. */
typedef struct YorlMetaBitmap {
    HANDLE hMeta;
    int32_t bEnhanced;
    int32_t nXOrigin, nYOrigin;
    int32_t nWindowWidth, nWindowHeight;
    int32_t nViewportWidth, nViewportHeight;
    int32_t nXResolution, nYResolution;
} YorlMetaBitmap;
YX_API int Y_LoadMetaBitmap(const char *pszFile, YorlMetaBitmap *pMeta);
/* May rewrite a text mapping mode in pBits to anisotropic. */
YX_API int Y_ParseMetaBits(void *pBits, uint32_t uSize, YorlMetaBitmap *pMeta, int fCreate);
/* *ppBuffer (when asked for) comes from Y_OsAlloc; free it with Y_OsFree. */
YX_API int Y_AllocateMetaBitmapBits(YorlMetaBitmap *pMeta, void **ppBuffer, uint32_t *puSize);
YX_API int Y_GetMetafileInfo(HANDLE hMeta, YorlMetaBitmap *pMeta);
YX_API int Y_PaintMetaBitmap(HDC hDC, YorlMetaBitmap *pMeta, const RECT *pRect);
YX_API int Y_CopyMetaBitmap(YorlMetaBitmap *pDst, const YorlMetaBitmap *pSrc);
YX_API void Y_DeleteMetaBitmap(YorlMetaBitmap *pMeta);
/* A new metafile of the bitmap painted once, or null. The Change forms free
 * the bitmap's image data when a metafile was made. */
YX_API HANDLE Y_ConvertToMetafile(struct_YORL_Bitmap *pBitmap, int fEnhanced);
YX_API HMETAFILE Y_ConvertToWMF(struct_YORL_Bitmap *pBitmap);
YX_API HENHMETAFILE Y_ConvertToEMF(struct_YORL_Bitmap *pBitmap);
YX_API HANDLE Y_ChangeToMetafile(struct_YORL_Bitmap *pBitmap, int fEnhanced);
YX_API HMETAFILE Y_ChangeToWMF(struct_YORL_Bitmap *pBitmap);
YX_API HENHMETAFILE Y_ChangeToEMF(struct_YORL_Bitmap *pBitmap);
/* A 24-bit bitmap of the metafile (WMF or EMF for every name) on white; a
 * size of 0 follows the other one, or the picture's own. The Change forms
 * delete the metafile on success. */
YX_API int Y_ConvertFromMetafile(struct_YORL_Bitmap *pBitmap, HANDLE hMeta, int nWidth, int nHeight);
YX_API int Y_ConvertFromWMF(struct_YORL_Bitmap *pBitmap, HANDLE hMeta, int nWidth, int nHeight);
YX_API int Y_ConvertFromEMF(struct_YORL_Bitmap *pBitmap, HANDLE hMeta, int nWidth, int nHeight);
YX_API int Y_ChangeFromMetafile(struct_YORL_Bitmap *pBitmap, HANDLE hMeta, int nWidth, int nHeight);
YX_API int Y_ChangeFromWMF(struct_YORL_Bitmap *pBitmap, HANDLE hMeta, int nWidth, int nHeight);
YX_API int Y_ChangeFromEMF(struct_YORL_Bitmap *pBitmap, HANDLE hMeta, int nWidth, int nHeight);

#endif
