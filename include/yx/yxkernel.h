/* Yorvex imaging kernel (libyxkernel.so): the bitmap handle and its storage,
 * per-thread state and virtual thread slots, redirected file I/O, rows and
 * compressed 1-bit rows, and everything done to the pixels of one bitmap. */
#ifndef YX_KERNEL_H
#define YX_KERNEL_H

#include <yx/yxplatform.h>

#define YX_API YX_EXTERN_C YX_EXPORT

/* ---- status codes ----------------------------------------------------- */
#define YX_OK 1
#define YX_FAILURE 0
#define YX_ERR_NO_MEMORY (-1)
#define YX_ERR_BITMAP (-2)
#define YX_ERR_SEEK (-4)
#define YX_ERR_WRITE (-5)
#define YX_ERR_READ (-7)
#define YX_ERR_FORMAT (-9)
#define YX_ERR_OPEN (-10)
#define YX_ERR_RANGE (-11)
#define YX_ERR_PARAMETER (-13)
#define YX_ERR_NOT_AVAILABLE (-16)
#define YX_ERR_BPP (-27)
#define YX_ERR_TILE_RANGE (-28)
#define YX_ERR_NO_TABLE (-30)
#define YX_ERR_BUFFER_TOO_SMALL (-290)
#define YX_ERR_PAGE_NOT_FOUND (-310)
#define YX_ERR_NO_HOTKEY (-312)
#define YX_ERR_HOTKEY_WINDOW (-313)

/* ---- the bitmap handle record ---------------------------------------- */
/* uFlags */
#define BITMAP_ALLOCATED 0x0001u
#define BITMAP_INMEMORY 0x0002u
#define BITMAP_INFILE 0x0004u
#define BITMAP_LOCKED 0x0010u
#define BITMAP_WAITUSERINPUT 0x0040u
#define BITMAP_TRANSPARENCY 0x0080u
#define BITMAP_COMPRESSED 0x0100u
#define BITMAP_SIGNED 0x0200u
#define BITMAP_CALLERMEMORY 0x0400u
#define BITMAP_USELUT 0x0800u
#define BITMAP_GLOBALMEMORY 0x1000u
#define BITMAP_PAINTLUT 0x2000u
#define BITMAP_TILED 0x4000u

/* Memory kinds of Y_AllocateBitmap */
#define ALLOC_MAPPED 1
#define ALLOC_CALLERMEMORY 2
#define ALLOC_TILESONLY 4
#define ALLOC_NOTILES 8
#define ALLOC_COMPRESSED 0x200

/* Colour orders */
#define ORDER_RGB 0
#define ORDER_BGR 1
#define ORDER_GRAY 2
#define ORDER_RGBORGRAY 3
#define ORDER_BGRORGRAY 4

/* View perspectives (there is no 6) */
#define TOP_LEFT 0
#define TOP_RIGHT 1
#define BOTTOM_LEFT 2
#define BOTTOM_RIGHT 3
#define RIGHT_TOP 4
#define LEFT_TOP 5
#define RIGHT_BOTTOM 7
#define LEFT_BOTTOM 8

struct YorlRgn;

/* Field order and names are those of the record's documented 156-byte
 * little-endian layout; pointer and handle fields are pointer-sized here.
 * Y_PackBitmapRecord/Y_UnpackBitmapRecord give the 156-byte image. */
typedef struct struct_YORL_Bitmap {
    HANDLE hData;
    void *pData;
    int32_t nWidth;
    int32_t nHeight;
    int32_t nBitsPerPixel;
    int32_t nBytesPerLine;
    int32_t nCachedRowOffset;
    int32_t nCachedRow;
    uint32_t uFlags;
    int32_t nColors;
    HPALETTE hPalette;
    int32_t nViewPerspective;
    int32_t nOrder;
    uint32_t uDataSize;
    void *pDitherSession;
    int32_t nDitheringMethod;
    struct YorlRgn *pRgn;
    int32_t nXResolution;
    int32_t nYResolution;
    int32_t nLeft;
    int32_t nTop;
    int32_t nDelay;
    COLORREF crBackground;
    COLORREF crTransparency;
    int32_t nDisposalMethod;
    int32_t nLowBit;
    int32_t nHighBit;
    RGBQUAD *pLUT;
    int32_t nLUTLength;
    int32_t nDataOffset;
    int32_t nMinVal;
    int32_t nMaxVal;
    int32_t nDataLowBit;
    int32_t nDataHighBit;
    int32_t nPaintGamma;
    int32_t nPaintContrast;
    int32_t nPaintIntensity;
    uint8_t *pPaintLUT;
    int32_t nReserved2;
} struct_YORL_Bitmap;
typedef struct_YORL_Bitmap *pBITMAPHANDLE;

#define YORL_BITMAP_IMAGE_SIZE 156
/* The record's documented byte image: pointer and handle fields are written
 * as 0 and ignored on read (the unpacked record then owns nothing). */
YX_API void Y_PackBitmapRecord(const struct_YORL_Bitmap *pBitmap, uint8_t *pImage156);
YX_API void Y_UnpackBitmapRecord(struct_YORL_Bitmap *pBitmap, const uint8_t *pImage156);

YX_API int Y_InitBitmap(struct_YORL_Bitmap *pBitmap, int nWidth, int nHeight, int nBitsPerPixel);
YX_API int Y_AllocateBitmap(struct_YORL_Bitmap *pBitmap, int nMemoryKind);
YX_API int Y_FreeBitmap(struct_YORL_Bitmap *pBitmap);
YX_API int Y_FreeImage(struct_YORL_Bitmap *pBitmap, int bFreeAttached);
YX_API int Y_SetBitmapDataPointer(struct_YORL_Bitmap *pBitmap, void *pData, uint32_t uDataSize);
YX_API int Y_LockBitmap(struct_YORL_Bitmap *pBitmap);
YX_API int Y_UnlockBitmap(struct_YORL_Bitmap *pBitmap, int nPrevious);
YX_API void Y_AccessBitmap(struct_YORL_Bitmap *pBitmap);
YX_API void Y_ReleaseBitmap(struct_YORL_Bitmap *pBitmap);
YX_API void Y_CopyBitmapHandle(struct_YORL_Bitmap *pDst, const struct_YORL_Bitmap *pSrc);

/* ---- regions: the record, transform, combine modes and the display
 * library's table of region functions (shared with the display library) ---- */
#include <yx/yxregion.h>

YX_API int Y_SetDisDispatch(const YorlDispatchTable *pTable);
YX_API int Y_GetDisDispatch(YorlDispatchTable *pTable);
/* The file library's memory loader, kept as the generic pointer it hands in. */
YX_API int Y_SetFilDispatch(YORLPROC *ppfnLoader);
YX_API int Y_GetFilDispatch(YORLPROC *ppfnLoader);
YX_API int Y_DeleteYorlRgn(YorlRgn *pRgn);

/* ---- per-thread state and virtual thread slots ------------------------ */
typedef int (*STATUSCALLBACK)(int nPercent, void *pUserData);

YX_API uint32_t Y_TlsAlloc(void);
YX_API int Y_TlsFree(uint32_t uIndex);
YX_API int Y_TlsSetValue(uint32_t uIndex, intptr_t nValue);
YX_API intptr_t Y_TlsGetValue(uint32_t uIndex);
YX_API int Y_SetDefaultXResolution(int nResolution);
YX_API int Y_SetDefaultYResolution(int nResolution);
YX_API int Y_GetDefaultXResolution(void);
YX_API int Y_GetDefaultYResolution(void);
YX_API int Y_DefaultDithering(uint32_t uMethod);
YX_API uint32_t *Y_SetUserMatchTable(uint32_t *pTable);
YX_API STATUSCALLBACK Y_SetStatusCallBack(STATUSCALLBACK pfnCallback, void *pUserData);
YX_API STATUSCALLBACK Y_GetStatusCallBack(void **ppUserData);

/* ---- operating-system layer and redirected file I/O -------------------- */
/* A file handle of this layer is pointer-sized; -1 means no file. */
typedef intptr_t YFILE;
typedef YFILE (*REDIRECTOPEN)(const char *pszName, int nFlags, int nPermission, void *pUserData);
typedef int (*REDIRECTREAD)(YFILE hFile, void *pBuffer, uint32_t uCount, void *pUserData);
typedef int (*REDIRECTWRITE)(YFILE hFile, const void *pBuffer, uint32_t uCount, void *pUserData);
typedef int32_t (*REDIRECTSEEK)(YFILE hFile, int32_t nOffset, int nOrigin, void *pUserData);
typedef int (*REDIRECTCLOSE)(YFILE hFile, void *pUserData);

/* open flags and permissions */
#define Y_O_RDONLY 0x0000
#define Y_O_WRONLY 0x0001
#define Y_O_RDWR 0x0002
#define Y_O_CREAT 0x0100
#define Y_O_TRUNC 0x0200
#define Y_O_BINARY 0x8000
#define Y_S_IREAD 0x0100
#define Y_S_IWRITE 0x0080

YX_API void *Y_OsAlloc(uint32_t uBytes);
YX_API void *Y_OsAllocInit(uint32_t uBytes, int bZeroFill);
YX_API void *Y_OsReAlloc(void *p, uint32_t uBytes);
YX_API void *Y_OsReAllocInit(void *p, uint32_t uBytes);
YX_API int Y_OsFree(void *p);

YX_API YFILE Y_OsOpen(const char *pszName, int nFlags, int nPermission);
YX_API int Y_OsRead(YFILE hFile, void *pBuffer, uint32_t uCount);
YX_API int Y_OsWrite(YFILE hFile, const void *pBuffer, uint32_t uCount);
YX_API int32_t Y_OsSeek(YFILE hFile, int32_t nOffset, int nOrigin);
YX_API int Y_OsClose(YFILE hFile);
YX_API YFILE Y_OsCreat(const char *pszName, uint32_t uAttributes);
YX_API int Y_OsDelete(const char *pszName);
YX_API int Y_OsGetTempName(char *pszBuffer);

YX_API void Y_RedirectIO(REDIRECTOPEN pfnOpen, REDIRECTREAD pfnRead, REDIRECTWRITE pfnWrite,
                         REDIRECTSEEK pfnSeek, REDIRECTCLOSE pfnClose, void *pUserData);
YX_API void Y_FilterIO(REDIRECTOPEN *ppfnOpen, REDIRECTREAD *ppfnRead, REDIRECTWRITE *ppfnWrite,
                       REDIRECTSEEK *ppfnSeek, REDIRECTCLOSE *ppfnClose, void **ppUserData);
YX_API void *Y_GetFilterIOData(void);
YX_API YFILE Y_RedirectedOpen(const char *pszName, int nFlags, int nPermission);
YX_API int Y_RedirectedRead(YFILE hFile, void *pBuffer, uint32_t uCount);
YX_API int Y_RedirectedWrite(YFILE hFile, const void *pBuffer, uint32_t uCount);
YX_API int32_t Y_RedirectedSeek(YFILE hFile, int32_t nOffset, int nOrigin);
YX_API int Y_RedirectedClose(YFILE hFile);

/* ---- rows -------------------------------------------------------------- */
YX_API int Y_GetBitmapRow(struct_YORL_Bitmap *pBitmap, void *pBuffer, int nRow, uint32_t uBytes);
YX_API int Y_GetBitmapRowCol(struct_YORL_Bitmap *pBitmap, void *pBuffer, int nRow, int nCol, uint32_t uBytes);
YX_API int Y_PutBitmapRow(struct_YORL_Bitmap *pBitmap, const void *pBuffer, int nRow, uint32_t uBytes);
YX_API int Y_PutBitmapRowCol(struct_YORL_Bitmap *pBitmap, const void *pBuffer, int nRow, int nCol,
                             uint32_t uBytes);
YX_API int Y_PutBitmapRowSegments(struct_YORL_Bitmap *pBitmap, const void *pBuffer, int nRow, int nColOffset,
                                  const int32_t *pSegments, uint32_t uValues, int bKeepAlpha);

/* ---- compressed 1-bit rows ---------------------------------------------
 * A run list is a 32-bit count N followed by N unsigned 16-bit run lengths,
 * alternating 0-bits and 1-bits (first run of 0-bits, possibly empty);
 * several rows follow each other without gaps or alignment. */
YX_API int Y_PutBitmapRowCompressed(struct_YORL_Bitmap *pBitmap, void *pBuffer, const void *pRuns,
                                    uint32_t uRow, uint32_t uRows);
YX_API int Y_GetBitmapRowCompressed(struct_YORL_Bitmap *pBitmap, void *pBuffer, void *pRuns,
                                    uint32_t uRow, uint32_t uRows);
YX_API int Y_PutBitmapRowColCompressed(struct_YORL_Bitmap *pBitmap, void *pBuffer, const void *pRuns,
                                       int nRow, int nCol, uint32_t uPixels);
YX_API int Y_GetBitmapRowColCompressed(struct_YORL_Bitmap *pBitmap, void *pBuffer, void *pRuns,
                                       int nRow, int nCol, uint32_t uPixels);
YX_API int Y_ExpandRow(const void *pRuns, void *pBuffer, int nStart, int nPixels);
YX_API int Y_ExpandRows(const void *pRuns, void *pBuffer, int nWidth, int nRows);
YX_API int Y_CompressRow(void *pRuns, const void *pBuffer, int nCol, int nPixels);
YX_API int Y_CompressRows(void *pRuns, const void *pBuffer, int nWidth, int nRows);
YX_API int Y_MirrorCompressedBuffer(const void *pSrcRuns, void *pDstRuns, int nRows);
YX_API int Y_FlipCompressedBuffer(const void *pSrcRuns, void *pDstRuns, int nRows);
YX_API int Y_TrimBitmapHeap(struct_YORL_Bitmap *pBitmap);
YX_API int Y_GrowBitmapHeap(struct_YORL_Bitmap *pBitmap, int nBytes);

/* ---- palettes, gray parameters, nearest colour, conversion ---- */
/* Results of Y_IsGrayScalePalette and Y_IsGrayScaleBitmap */
#define GRAY_NO 0
#define GRAY_ORDEREDNORMAL 1
#define GRAY_ORDEREDREVERSE 2
#define GRAY_ORDEREDINVERSE 2
#define GRAY_NOTORDERED 3

/* Palettes: Windows palette handles and RGBQUAD arrays (blue, green, red,
 * flag byte); the flag byte travels unchanged both ways. */
YX_API HPALETTE Y_CreatePalette(const RGBQUAD *pPalette, int nColors);
YX_API int Y_GetPaletteEntries(HPALETTE hPalette, int nFirst, int nCount, RGBQUAD *pPalette);
YX_API int Y_SetPaletteEntries(HPALETTE hPalette, int nFirst, int nCount, const RGBQUAD *pPalette);
YX_API int Y_GetPaletteSize(HPALETTE hPalette);
YX_API HPALETTE Y_DupPalette(HPALETTE hPalette);
YX_API int Y_CompareHandleToPalette(HPALETTE hPalette, const RGBQUAD *pPalette, int nCount);
YX_API HPALETTE Y_CreateSystemPalette(void);
YX_API int Y_GetFixedPalette(RGBQUAD *pPalette, int nBitsPerPixel);
/* The shared read-only fixed palette of 1-8 bits (2^bits entries), or null. */
YX_API const RGBQUAD *Y_IntGetFixedPalette(int nBitsPerPixel);
YX_API HPALETTE Y_CreateFixedPalette(int nBitsPerPixel);
YX_API int Y_CreateBitmapFixedPalette(struct_YORL_Bitmap *pBitmap);
YX_API HPALETTE Y_CreateGrayPalette(int nBitsPerPixel);
YX_API int Y_GetBitmapColors(const struct_YORL_Bitmap *pBitmap, int nFirst, int nCount, RGBQUAD *pPalette);
YX_API int Y_PutBitmapColors(struct_YORL_Bitmap *pBitmap, int nFirst, int nCount, const RGBQUAD *pPalette);
YX_API int Y_IsGrayScalePalette(const RGBQUAD *pPalette, int nCount);
YX_API int Y_IsGrayScaleBitmap(const struct_YORL_Bitmap *pBitmap);

/* Gray window, colour count, negative pixels. The windowed value of a pixel
 * x is (x >> *pnShift) & *puMask; pnBits may be null. */
YX_API void Y_GetGrayParams(int nBitsPerPixel, int nMaxBits, int nLowBit, int nHighBit, int *pnBits,
                            uint32_t *puMask, int *pnShift);
YX_API void Y_InitGrayParams(struct_YORL_Bitmap *pBitmap);
YX_API int Y_CopyGrayParams(struct_YORL_Bitmap *pBitmapDst, const struct_YORL_Bitmap *pBitmapSrc);
YX_API int Y_ClearNegativePixels(struct_YORL_Bitmap *pBitmap);
/* *puCount: in, the capacity of pColors (when given); out, the colours found. */
YX_API int Y_GetBitmapColorCountExt(struct_YORL_Bitmap *pBitmap, uint32_t *puCount, RGBQUAD *pColors);

/* Nearest palette colour. A match table has 32768 entries indexed by
 * (red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3): 0 unresolved, else
 * index + 1. */
YX_API int Y_FindPaletteIndex(const RGBQUAD *pPalette, int nColors, int nRed, int nGreen, int nBlue);
YX_API uint32_t *Y_CreateUserMatchTable(const RGBQUAD *pPalette, int nColors);
YX_API int Y_FreeUserMatchTable(uint32_t *pTable);

/* Pixel-format conversion of one row in place. Depth 0 is one gray byte
 * per pixel without a palette. */
#define CONVERT_SRC_GRAY 0x1u
#define CONVERT_DST_GRAY 0x2u
#define CONVERT_SRC_LOWHIGH 0x4u
#define CONVERT_DST_LOWHIGH 0x8u
YX_API int Y_ConvertBufferExt(uint8_t *pBuffer, int nWidth, int nBitsPerPixel, int nNewBitsPerPixel, int nOrder,
                              int nNewOrder, const RGBQUAD *pPalette, const RGBQUAD *pNewPalette, uint32_t uFlags,
                              int nLowBit, int nHighBit);
YX_API int Y_ConvertBuffer(uint8_t *pBuffer, int nWidth, int nBitsPerPixel, int nNewBitsPerPixel, int nOrder,
                           int nNewOrder, const RGBQUAD *pPalette, const RGBQUAD *pNewPalette);
YX_API int Y_CalcConvertSize(int nWidth, int nBitsPerPixel, int nNewWidth, int nNewBitsPerPixel);
YX_API COLORREF Y_TranslateBitmapColor(const struct_YORL_Bitmap *pBitmapTarget,
                                       const struct_YORL_Bitmap *pBitmapSource, COLORREF crColor);
YX_API int Y_CopyPlaybackParms(struct_YORL_Bitmap *pDst, const struct_YORL_Bitmap *pSrc);

/* ---- flip, rotate, shear, change view perspective, combine ---- */
/* Flip turns the displayed image upside down, reverse mirrors it left to
 * right; the Int forms work on the stored rows whatever the view perspective. */
YX_API int Y_MirrorLine(void *pBuffer, int nWidth, int nBitsPerPixel);
YX_API int Y_FlipBitmap(struct_YORL_Bitmap *pBitmap);
YX_API int Y_ReverseBitmap(struct_YORL_Bitmap *pBitmap);
YX_API int Y_FlipBitmapViewPerspective(struct_YORL_Bitmap *pBitmap);
YX_API int Y_ReverseBitmapViewPerspective(struct_YORL_Bitmap *pBitmap);
YX_API int Y_IntFlipBitmap(struct_YORL_Bitmap *pBitmap);
YX_API int Y_IntReverseBitmap(struct_YORL_Bitmap *pBitmap);

/* Turns. Angles are hundredths of a degree, positive clockwise as displayed
 * (Y_RotateBitmapViewPerspective alone takes whole degrees). */
#define ROTATE_RESIZE 1
#define ROTATE_RESAMPLE 2
#define ROTATE_BICUBIC 4
YX_API int Y_RotateBitmap90(struct_YORL_Bitmap *pBitmap, int bClockwise, uint32_t uFirstPercent,
                            uint32_t uLastPercent);
YX_API int Y_RotateBitmapViewPerspective(struct_YORL_Bitmap *pBitmap, int nDegrees);
YX_API int Y_RotateBuffer90(const void *pSrc, void *pDst, int bClockwise, int nWidth, int nHeight,
                            int nBitsPerPixel);
YX_API int Y_RotateBuffer180(const void *pSrc, void *pDst, int nWidth, int nHeight, int nBitsPerPixel);
/* Sine and cosine x 16384 of 0..36000 hundredths of a degree (no range check). */
YX_API int Y_SinValue(int nAngle);
YX_API int Y_CosValue(int nAngle);
YX_API int Y_IntRotateBitmap(struct_YORL_Bitmap *pBitmap, int nAngle, uint32_t uFlags, COLORREF crFill,
                             uint32_t uFirstPercent, uint32_t uLastPercent);
YX_API int Y_RotateBitmap(struct_YORL_Bitmap *pBitmap, int nAngle, uint32_t uFlags, COLORREF crFill);

/* Shear by -4500..4500 hundredths of a degree; bHorizontal as displayed. */
YX_API int Y_ShearBitmap(struct_YORL_Bitmap *pBitmap, int nAngle, int bHorizontal, COLORREF crFill);

/* Stored layout changed to another view perspective, in place (null
 * destination) or into a duplicate made with the duplication flags. */
YX_API int Y_IntChangeBitmapViewPerspective(struct_YORL_Bitmap *pBitmapDst, struct_YORL_Bitmap *pBitmapSrc,
                                            int nViewPerspective, uint32_t uDupFlags);
YX_API int Y_ChangeBitmapViewPerspective(struct_YORL_Bitmap *pBitmapDst, struct_YORL_Bitmap *pBitmapSrc,
                                         int nViewPerspective);

/* Combining: operand fields, operation and result of uOperation. */
#define CB_SRC_NOP 0x0000u
#define CB_SRC_NOT 0x0001u
#define CB_SRC_0 0x0002u
#define CB_SRC_1 0x0003u
#define CB_DST_NOP 0x0000u
#define CB_DST_NOT 0x0010u
#define CB_DST_0 0x0020u
#define CB_DST_1 0x0030u
#define CB_OP_AND 0x0000u
#define CB_OP_OR 0x0100u
#define CB_OP_XOR 0x0200u
#define CB_OP_ADD 0x0300u
#define CB_OP_SUBSRC 0x0400u
#define CB_OP_SUBDST 0x0500u
#define CB_OP_MUL 0x0600u
#define CB_OP_DIVSRC 0x0700u
#define CB_OP_DIVDST 0x0800u
#define CB_OP_AVG 0x0900u
#define CB_OP_MIN 0x0A00u
#define CB_OP_MAX 0x0B00u
#define CB_RES_NOP 0x0000u
#define CB_RES_NOT 0x1000u
#define CB_RES_0 0x2000u
#define CB_RES_1 0x3000u
YX_API int Y_CombineBitmap(struct_YORL_Bitmap *pBitmapDst, int nXDst, int nYDst, int nWidth, int nHeight,
                           struct_YORL_Bitmap *pBitmapSrc, int nXSrc, int nYSrc, uint32_t uOperation);

/* ---- dithering, view perspective, lists, create and copy, grayscale, pixels ---- */
/* Dithering methods (nDitheringMethod) */
#define CRD_NODITHERING 0
#define CRD_FLOYDSTEINDITHERING 1
#define CRD_STUCKIDITHERING 2
#define CRD_BURKESDITHERING 3
#define CRD_SIERRADITHERING 4
#define CRD_STEVENSONARCEDITHERING 5
#define CRD_JARVISDITHERING 6
#define CRD_ORDEREDDITHERING 7
#define CRD_CLUSTEREDDITHERING 8

/* A session on a bitmap turns its rows (in its own format) into packed
 * indices of at most 256 target colours; a null palette is the fixed
 * palette of the colour range. Rows go top to bottom, one call each. */
YX_API int Y_StartDitheringExt(struct_YORL_Bitmap *pBitmap, const RGBQUAD *pPalette, uint32_t uColors,
                               int nOutBitsPerPixel, uint32_t *pUserMatchTable);
YX_API int Y_StartDithering(struct_YORL_Bitmap *pBitmap, const RGBQUAD *pPalette, uint32_t uColors);
YX_API int Y_DitherLine(struct_YORL_Bitmap *pBitmap, const void *pInput, void *pOutput);
YX_API int Y_StopDithering(struct_YORL_Bitmap *pBitmap);

/* View perspective: change parameters (flip, then clockwise angle) between
 * codes; points and rectangles between the stored layout and another one. */
YX_API int Y_GetChangeViewPerspectiveParams(int nFromViewPerspective, int nToViewPerspective, int *pnFlip,
                                            int *pnAngle);
YX_API int Y_PointFromBitmap(struct_YORL_Bitmap *pBitmap, int nViewPerspective, int *px, int *py);
YX_API int Y_PointToBitmap(struct_YORL_Bitmap *pBitmap, int nViewPerspective, int *px, int *py);
YX_API int Y_ChangeRectViewPerspective(int nFromViewPerspective, int nWidth, int nHeight, int nToViewPerspective,
                                       RECT *pRect);
YX_API int Y_RectFromBitmap(struct_YORL_Bitmap *pBitmap, int nViewPerspective, RECT *pRect);
YX_API int Y_RectToBitmap(struct_YORL_Bitmap *pBitmap, int nViewPerspective, RECT *pRect);
/* uDupFlags: 0x1 own image memory, 0x2 own palette copy, 0x4 own region
 * copy; a duplicate is released with the flags it was made with. */
YX_API int Y_DupBitmapNewDim(struct_YORL_Bitmap *pBitmapDst, struct_YORL_Bitmap *pBitmapSrc, int nWidth,
                             int nHeight, int nBitsPerPixel, uint32_t uDupFlags);
YX_API int Y_FreeDuplicateBitmap(struct_YORL_Bitmap *pBitmap, uint32_t uDupFlags);
YX_API uint32_t Y_SQRT(uint32_t uValue);
/* 256 entries: the number of bits set in each byte value. */
YX_API const uint8_t *Y_Get1BitOnTable(void);

/* Bitmap lists: the list owns the bitmaps put into it. */
typedef HANDLE HBITMAPLIST;
YX_API int Y_CreateBitmapList(HBITMAPLIST *phList);
YX_API int Y_DestroyBitmapList(HBITMAPLIST hList);
YX_API int Y_GetBitmapListCount(HBITMAPLIST hList, uint32_t *puCount);
YX_API int Y_GetBitmapListItem(HBITMAPLIST hList, uint32_t uIndex, struct_YORL_Bitmap *pBitmap);
YX_API int Y_SetBitmapListItem(HBITMAPLIST hList, uint32_t uIndex, const struct_YORL_Bitmap *pBitmap);
YX_API int Y_InsertBitmapListItem(HBITMAPLIST hList, uint32_t uIndex, const struct_YORL_Bitmap *pBitmap);
YX_API int Y_RemoveBitmapListItem(HBITMAPLIST hList, uint32_t uIndex, struct_YORL_Bitmap *pBitmap);
YX_API int Y_DeleteBitmapListItems(HBITMAPLIST hList, uint32_t uIndex, uint32_t uCount);
YX_API int Y_CopyBitmapListItems(HBITMAPLIST *phNewList, HBITMAPLIST hList, uint32_t uIndex, uint32_t uCount);
YX_API int Y_MoveBitmapListItems(HBITMAPLIST *phNewList, HBITMAPLIST hList, uint32_t uIndex, uint32_t uCount);

/* Creating, copying, cropping; columns and rows are stored ones. */
YX_API int Y_CreateBitmap(struct_YORL_Bitmap *pBitmap, int nMemoryKind, int nWidth, int nHeight, int nBitsPerPixel,
                          int nOrder, const RGBQUAD *pPalette, int nViewPerspective, void *pData,
                          uint32_t uDataSize);
YX_API int Y_CopyBitmapData(struct_YORL_Bitmap *pDst, struct_YORL_Bitmap *pSrc);
YX_API int Y_CopyBitmap(struct_YORL_Bitmap *pDst, struct_YORL_Bitmap *pSrc);
/* A null pDst, or pDst equal to pSrc, crops pSrc in place. */
YX_API int Y_CopyBitmapRect(struct_YORL_Bitmap *pDst, struct_YORL_Bitmap *pSrc, int nCol, int nRow, int nWidth,
                            int nHeight);
YX_API int Y_TrimBitmap(struct_YORL_Bitmap *pBitmap, int nCol, int nRow, int nWidth, int nHeight);
YX_API int Y_ChangeBitmapHeight(struct_YORL_Bitmap *pBitmap, int nHeight);
/* A copy of a 1-bit bitmap, data included, in the other storage form. */
YX_API int Y_IntDupExpandedBitmap(struct_YORL_Bitmap *pBitmapDst, struct_YORL_Bitmap *pBitmapSrc);
YX_API int Y_ToggleBitmapCompression(struct_YORL_Bitmap *pBitmap);

/* Grayscale conversion in place to 8, 12 or 16 bits. */
YX_API int Y_GrayScaleBitmap(struct_YORL_Bitmap *pBitmap, int nBitsPerPixel);

/* Pixels as colour values (0x00BBGGRR, 0x01000000 + palette index,
 * 0x04000000 + 16-bit gray level); 0x80000000 answers a bad request. */
#define Y_NO_COLOR 0x80000000u
YX_API uint32_t Y_GetPixelColor(struct_YORL_Bitmap *pBitmap, int nRow, int nCol);
YX_API int Y_PutPixelColor(struct_YORL_Bitmap *pBitmap, int nRow, int nCol, uint32_t crColor);
YX_API int Y_FillBitmap(struct_YORL_Bitmap *pBitmap, uint32_t crColor);
YX_API int Y_ClearBitmap(struct_YORL_Bitmap *pBitmap);

/* ---- palette optimiser, colour resolution, alpha ---- */
/* Colour-resolution flags: palette choice and byte order in the low bits,
 * the dithering method (a CRD_ code) in bits 16-23. */
#define CRP_BYTEORDERRGB 0x0000u
#define CRP_FIXEDPALETTE 0x0001u
#define CRP_OPTIMIZEDPALETTE 0x0002u
#define CRP_BYTEORDERBGR 0x0004u
#define CRP_IDENTITYPALETTE 0x0008u
#define CRP_USERPALETTE 0x0010u
#define CRP_USERMATCHTABLE 0x0020u
#define CRP_NETSCAPEPALETTE 0x0040u
#define CRP_BYTEORDERGRAY 0x0080u
#define CRP_PALETTEHANDLEASUSER 0x0100u
#define CRP_NEARESTMATCH 0x0200u
/* Palette entry flag byte (rgbReserved) of palettes given for a conversion:
 * 0 a colour pixels may take, bit 0 a colour kept but never taken, bit 1
 * alone a free slot an optimised palette fills. */

/* Called after each converted row with (destination or temporary handle,
 * the row, 1, user data); an answer other than 1 stops the conversion. */
typedef int (*COLORRESCALLBACK)(struct_YORL_Bitmap *pBitmap, uint8_t *pRow, uint32_t uRows, void *pUserData);
/* Destination: a new bitmap, the source itself, or null (rows only to the
 * callback). Palette entries and a palette handle are exclusive. */
YX_API int Y_ColorResBitmap(struct_YORL_Bitmap *pBitmapSrc, struct_YORL_Bitmap *pBitmapDst, int nBitsPerPixel,
                            uint32_t uFlags, RGBQUAD *pPalette, HPALETTE hPalette, int nColors,
                            COLORRESCALLBACK pfnCallback, void *pUserData);
/* Every bitmap of the list in place, with one shared palette. */
YX_API int Y_ColorResBitmapList(HBITMAPLIST hList, int nBitsPerPixel, uint32_t uFlags, RGBQUAD *pPalette,
                                HPALETTE hPalette, int nColors);
/* The alpha channel of 16-, 32- and 64-bit bitmaps as a gray bitmap (8 bits,
 * 16 for 64-bit bitmaps), and back. */
YX_API int Y_GetBitmapAlpha(struct_YORL_Bitmap *pBitmap, struct_YORL_Bitmap *pAlpha);
YX_API int Y_SetBitmapAlpha(struct_YORL_Bitmap *pBitmap, struct_YORL_Bitmap *pAlpha);

/* ---- resampling and resize ---- */
/* Y_SizeBitmap choices (bit flags). */
#define RESIZE_NORMAL 0
#define RESIZE_FAVORBLACK 1
#define RESIZE_RESAMPLE 2
#define RESIZE_FAVORBLACK_OR_RESAMPLE 3
#define RESIZE_BICUBIC 4
#define RESIZE_FAVORBLACK_OR_BICUBIC 5
YX_API int Y_SizeBitmap(struct_YORL_Bitmap *pBitmap, int nWidth, int nHeight, uint32_t uFlags);
/* Nearest neighbour into an allocated destination of the source's depth. */
YX_API int Y_ResizeBitmap(struct_YORL_Bitmap *pBitmapSrc, struct_YORL_Bitmap *pBitmapDst);

/* One packed line by nearest neighbour: destination pixel j takes source
 * pixel nStartPixel + j * nQuotient + floor((nAccumulator + j * nRemainder) /
 * nDivisor); pSource points at the byte-aligned group holding nStartPixel. */
YX_API void Y_GetResizedScanLine(int nBitsPerPixel, int nLineBytes, int nStartPixel, int nQuotient, int nAccumulator,
                                 int nRemainder, const uint8_t *pSource, uint8_t *pDestination, int nCount,
                                 int nDivisor, int bGrowing);
YX_API void Y_ReverseGetResizedScanLine(int nBitsPerPixel, int nLineBytes, int nStartPixel, int nQuotient,
                                        int nAccumulator, int nRemainder, uint8_t *pSource, uint8_t *pDestination,
                                        int nCount, int nDivisor, int bGrowing);

/* Row/column resize session over a bitmap. */
#define RESIZE_ROWS_BGR 0x4u
#define RESIZE_ROWS_RESAMPLE 0x10u
#define RESIZE_ROWS_BICUBIC 0x20u
#define RESIZE_ROWS_GRAY 0x80u
#define RESIZE_ROWS_DITHER(method) ((uint32_t)(method) << 16)
typedef int (*RESIZEROWCALLBACK)(struct_YORL_Bitmap *pBitmap, uint8_t *pBuffer, int nRow, int nCol, int nBytes,
                                 void *pUserData);
typedef struct ResizeBitmapSession *HRESIZEBITMAP;
YX_API int Y_StartResizeBitmap(struct_YORL_Bitmap *pBitmap, int nWidth, int nHeight, int nBitsPerPixel,
                               const RGBQUAD *pPalette, int nColors, uint32_t uFlags, RESIZEROWCALLBACK pfnCallback,
                               void *pUserData, HRESIZEBITMAP *phResize);
YX_API int Y_GetResizedRowCol(HRESIZEBITMAP hResize, uint8_t *pBuffer, int nRow, int nCol, int nBytes);
YX_API int Y_StopResizeBitmap(HRESIZEBITMAP hResize);

/* Buffer session: packed rows resized in place by nearest neighbour. */
typedef struct ResizeBufferSession *HRESIZE;
YX_API int Y_StartResize(int nSrcWidth, int nSrcHeight, int nDstWidth, int nDstHeight, HRESIZE *phResize);
YX_API int Y_Resize(uint8_t *pBuffer, int nRow, int nBitsPerPixel, int *pnDstWidth, int *pnCount, HRESIZE hResize);
YX_API int Y_StopResize(HRESIZE hResize);

/* ---- DIB and device-context exchange ---- */
/* Packed DIBs (header, colour table, bottom-up rows padded to 4 bytes) in
 * moveable global memory. Header kind of the "2" forms: 1 a 108-byte
 * header, 2 a 124-byte one, else 40 bytes. The Change forms consume the
 * bitmap; a mirrored DIB stays the caller's and must outlive the bitmap. */
YX_API HGLOBAL Y_ConvertToDIB(struct_YORL_Bitmap *pBitmap);
YX_API HGLOBAL Y_ConvertToDIB2(struct_YORL_Bitmap *pBitmap, int nHeaderKind);
YX_API HGLOBAL Y_ChangeToDIB(struct_YORL_Bitmap *pBitmap);
YX_API HGLOBAL Y_ChangeToDIB2(struct_YORL_Bitmap *pBitmap, int nHeaderKind);
/* pHeader: the header and colour table; pBits null means the header only. */
YX_API int Y_ConvertFromDIB(struct_YORL_Bitmap *pBitmap, const void *pHeader, const void *pBits);
YX_API int Y_ChangeFromDIB(struct_YORL_Bitmap *pBitmap, HGLOBAL hDIB);
YX_API int Y_MirrorFromDIB(struct_YORL_Bitmap *pBitmap, HGLOBAL hDIB);
/* A memory DC that draws into the bitmap's own image data; delete it with
 * Y_DeleteYorlDC before the bitmap is freed or reallocated. */
YX_API HDC Y_CreateYorlDC(struct_YORL_Bitmap *pBitmap);
YX_API BOOL Y_DeleteYorlDC(HDC hDC);

/* ---- hot key and version ------------------------------------------------ */
typedef int (*HOTKEYCALLBACK)(int nVirtualKey, uint32_t uModifiers, void *pUserData);
YX_API int Y_SetHotKeyCallback(int nVirtualKey, uint32_t uModifiers, HOTKEYCALLBACK pfnCallback, void *pUserData);

typedef struct struct_version_information {
    char szProduct[60];
    int32_t nLevel;
    int32_t nMajor;
    int32_t nMinor;
    char szDate[16];
    char szTime[16];
} struct_version_information;
YX_API int Y_VersionInfo(struct_version_information *pVersion);

#endif
