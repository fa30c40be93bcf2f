/* The region record a bitmap handle points to, the transform given with
 * region coordinates, the combine modes, and the table of 20 region functions
 * that the display library hands the kernel. Included by yxkernel.h; the
 * display library (yxdisplay.h) builds and reads the records. */
#ifndef YX_REGION_H
#define YX_REGION_H

#include <yx/yxplatform.h>

struct struct_YORL_Bitmap;

/* _RGNXFORM: region coordinates as a caller sees them (a zoomed, scrolled
 * view) against bitmap coordinates. View perspective 0-8 (6 is invalid). */
typedef struct _RGNXFORM {
    int32_t uViewPerspective;
    int32_t nXScalarNum;
    int32_t nXScalarDen;
    int32_t nYScalarNum;
    int32_t nYScalarDen;
    int32_t nXOffset;
    int32_t nYOffset;
} RGNXFORM, *pRGNXFORM;

/* One row: its count of x values (two per segment) and the byte offset of
 * its first value in the segment data. */
typedef struct YorlRgnRow {
    int32_t nCount;
    int32_t nOffset;
} YorlRgnRow;

/* Rows from rcBounds.top to rcBounds.bottom - 1, each a sorted list of
 * disjoint [start, end) pairs; bounds exact, right and bottom exclusive. An
 * empty record has bounds (0, 0, 0, 0), sizes 0 and null tables. */
typedef struct YorlRgn {
    HRGN hRgn;               /* cached GDI region, built on demand */
    RGNXFORM HandleXForm;    /* the transform hRgn was built for */
    HBITMAP hFrameMask;      /* cached 1-bit outline mask */
    HBITMAP hFillMask;       /* cached 1-bit area mask */
    RGNXFORM FrameXForm;
    RGNXFORM FillXForm;
    int32_t nViewPerspective; /* the bitmap's view perspective when a mask was built */
    RECT rcBounds;
    uint32_t uRowTableSize;  /* bytes of pRows, 8 per row */
    YorlRgnRow *pRows;
    uint32_t uSegmentSize;   /* bytes of pSegments in use */
    int32_t *pSegments;
} YorlRgn;

/* Combine modes */
#define Y_RGN_AND 0
#define Y_RGN_SET 1
#define Y_RGN_ANDNOTBITMAP 2
#define Y_RGN_ANDNOTRGN 3
#define Y_RGN_OR 4
#define Y_RGN_XOR 5
#define Y_RGN_SETNOT 6

typedef int (*YORLPROC)(void);

/* The display library's 20 region functions, by position; slots the kernel
 * never calls keep the generic pointer type. */
typedef struct YorlDispatchTable {
    int (*pfnMirrorRgn)(struct struct_YORL_Bitmap *pBitmap);                                   /* 0 */
    int (*pfnCopyRgnOffset)(struct struct_YORL_Bitmap *pDst, struct struct_YORL_Bitmap *pSrc, int nX,
                            int nY);                                                           /* 1 */
    YORLPROC pfnSetBitmapRgnFromMask;                                                          /* 2 */
    int (*pfnGetBitmapClipSegmentsMax)(struct struct_YORL_Bitmap *pBitmap, uint32_t *puMax);   /* 3 */
    int (*pfnGetBitmapClipSegments)(struct struct_YORL_Bitmap *pBitmap, int nRow, int32_t *pSegments,
                                    uint32_t *puCount);                                        /* 4 */
    int (*pfnScaleRgn)(struct struct_YORL_Bitmap *pBitmap, int nWidth, int nHeight);          /* 5 */
    int (*pfnAttachRgn)(struct struct_YORL_Bitmap *pBitmap, RGNXFORM *pXForm, YorlRgn *pRgn,
                        int nMode);                                                            /* 6 */
    int (*pfnGetBitmapRgnBounds)(struct struct_YORL_Bitmap *pBitmap, RGNXFORM *pXForm, RECT *pRect); /* 7 */
    int (*pfnCopyYorlRgn)(YorlRgn **ppDst, YorlRgn *pSrc);                                     /* 8 */
    int (*pfnMoveRgn)(YorlRgn *pRgn, int nX, int nY);                                          /* 9 */
    int (*pfnReverseRgnRows)(YorlRgn *pRgn, int nHeight);                                      /* 10 */
    int (*pfnShearRgn)(struct struct_YORL_Bitmap *pBitmap, int nAngle);                        /* 11 */
    int (*pfnRotateRgn)(struct struct_YORL_Bitmap *pBitmap, int nOldWidth, int nOldHeight, int nAngle); /* 12 */
    YORLPROC pfnIntGetBitmapRgnHandle;                                                         /* 13 */
    YORLPROC pfnRgnFromColor;                                                                  /* 14 */
    YORLPROC pfnRgnRectangle;                                                                  /* 15 */
    int (*pfnIsPtInBitmapRgn)(struct struct_YORL_Bitmap *pBitmap, int nRow, int nCol);         /* 16 */
    YORLPROC pfnCreateMaskFromBitmapRgn;                                                       /* 17 */
    int (*pfnFlipRgn)(struct struct_YORL_Bitmap *pBitmap);                                     /* 18 */
    int (*pfnGetBitmapRgnHandle)(struct struct_YORL_Bitmap *pBitmap, RGNXFORM *pXForm, HGDIOBJ *phRgn); /* 19 */
} YorlDispatchTable;

#ifdef __cplusplus
static_assert(sizeof(RGNXFORM) == 28, "RGNXFORM is seven 32-bit integers");
static_assert(sizeof(YorlRgnRow) == 8, "a row table entry is 8 bytes");
static_assert(sizeof(YorlDispatchTable) == 20 * sizeof(void *), "20 slots");
#endif

#endif
