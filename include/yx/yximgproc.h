/* Yorvex image processing (libyximgproc.so): point operations through lookup
 * tables, histograms, colour and gray-level operations, skew measurement,
 * deskew and automatic trimming. Every operation changes or measures the
 * caller's bitmap in place, inside its region, on the caller's thread, and
 * reports progress to the thread's status callback (an answer other than 1
 * stops it and becomes its result). Ordinals: imgproc/ordinals.txt. */
#ifndef YX_IMGPROC_H
#define YX_IMGPROC_H

#include <yx/yxkernel.h>
#include <stdint.h>

/* ---- status codes of this library beyond the kernel's ------------------ */
#define YX_ERR_BW_PALETTE (-40)      /* a 1-bit palette that is not black and white */
#define YX_ERR_NOT_ENOUGH_IMAGES (-92)
#define YX_ERR_IMAGE_EMPTY (-144)    /* nothing in the image (or its region) */
#define YX_ERR_IMAGE_UNCHANGED (-145)

/* ---- channels of the table and histogram operations -------------------- */
#define CHANNEL_MASTER 0u
#define CHANNEL_RED 1u
#define CHANNEL_GREEN 2u
#define CHANNEL_BLUE 3u

/* ---- colour separation kinds (plane order in the comments) ------------- */
#define COLORSEP_RGB 0u  /* blue, green, red */
#define COLORSEP_CMYK 1u /* cyan, magenta, yellow, black */
#define COLORSEP_HSV 2u  /* hue, saturation, value */
#define COLORSEP_HLS 3u  /* hue, lightness, saturation */
#define COLORSEP_CMY 4u  /* cyan, magenta, yellow */

/* ---- lookup-table point operations ------------------------------------- */
/* pTable: 256 bytes, entry i the new value of channel value i. */
YX_API int Y_RemapBitmapIntensity(struct_YORL_Bitmap *pBitmap, const uint8_t *pTable, uint32_t uChannel);
YX_API int Y_ChangeBitmapIntensity(struct_YORL_Bitmap *pBitmap, int nChange);  /* -1000..1000 */
YX_API int Y_ChangeBitmapContrast(struct_YORL_Bitmap *pBitmap, int nChange);   /* -1000..1000 */
YX_API int Y_PosterizeBitmap(struct_YORL_Bitmap *pBitmap, uint32_t uLevels);   /* 2 or more */
YX_API int Y_SolarizeBitmap(struct_YORL_Bitmap *pBitmap, uint32_t uThreshold); /* 0..255 */
YX_API int Y_InvertBitmap(struct_YORL_Bitmap *pBitmap);
YX_API int Y_IntensityDetectBitmap(struct_YORL_Bitmap *pBitmap, uint32_t uLow, uint32_t uHigh);
/* nGamma / 100 is the gamma; the value is read as unsigned. */
YX_API int Y_GammaCorrectBitmap(struct_YORL_Bitmap *pBitmap, int nGamma);

/* ---- histograms --------------------------------------------------------- */
YX_API int Y_GetBitmapHistogram(struct_YORL_Bitmap *pBitmap, uint32_t *puHistogram, uint32_t uChannel);
/* One counter per value of the gray window of a 12/16-bit gray bitmap. */
YX_API int Y_GetBitmapHistogramGray(struct_YORL_Bitmap *pBitmap, uint32_t *puHistogram, uint32_t uEntries);
YX_API int Y_HistoEqualizeBitmap(struct_YORL_Bitmap *pBitmap);
YX_API int Y_StretchBitmapIntensity(struct_YORL_Bitmap *pBitmap);
YX_API int Y_HistoContrastBitmap(struct_YORL_Bitmap *pBitmap, int nChange);
YX_API int Y_GetBitmapColorCount(struct_YORL_Bitmap *pBitmap, uint32_t *puCount);

/* ---- colour and gray-level operations ----------------------------------- */
/* Makes the window level of a 12/16-bit gray bitmap permanent: 8-bit gray,
 * or 24-bit colour when the table holds a colour (nOrder 0 RGB, 1 BGR). */
YX_API int Y_WindowLevelBitmap(struct_YORL_Bitmap *pBitmap, int nLowBit, int nHighBit, RGBQUAD *pLUT,
                               uint32_t uLUTLength, int nOrder);
YX_API int Y_GetMinMaxVal(struct_YORL_Bitmap *pBitmap, uint32_t *puMinVal, uint32_t *puMaxVal);
YX_API int Y_GetMinMaxBits(struct_YORL_Bitmap *pBitmap, int *pnLowBit, int *pnHighBit);
/* Four 256-byte tables, each may be null: mask (non-zero remaps that hue),
 * and the new hue, saturation and value by the old one. */
YX_API int Y_RemapBitmapHue(struct_YORL_Bitmap *pBitmap, const uint8_t *pMask, const uint8_t *pHue,
                            const uint8_t *pSaturation, const uint8_t *pValue);
YX_API int Y_ChangeBitmapHue(struct_YORL_Bitmap *pBitmap, int nAngle);
YX_API int Y_ChangeBitmapSaturation(struct_YORL_Bitmap *pBitmap, int nChange);
/* ppPlanes: three handles (four for CMYK), made here, owned by the caller. */
YX_API int Y_ColorSeparateBitmap(struct_YORL_Bitmap *pBitmap, struct_YORL_Bitmap **ppPlanes, uint32_t uKind);
YX_API int Y_ColorMergeBitmap(struct_YORL_Bitmap *pBitmap, struct_YORL_Bitmap **ppPlanes, uint32_t uKind);

/* ---- deskew and automatic trimming -------------------------------------- */
/* *pnAngle: the angle turned, hundredths of a degree. */
YX_API int Y_DeskewBitmap(struct_YORL_Bitmap *pBitmap, int32_t *pnAngle);
YX_API int Y_DeskewBitmap2(struct_YORL_Bitmap *pBitmap, int32_t *pnAngle, COLORREF crBack);
/* uThreshold 0..255; right and bottom of the rectangle are exclusive. */
YX_API int Y_GetAutoTrimRect(struct_YORL_Bitmap *pBitmap, uint32_t uThreshold, RECT *pRect);
YX_API int Y_AutoTrimBitmap(struct_YORL_Bitmap *pBitmap, uint32_t uThreshold);

/* ---- neighbourhood filters ---------------------------------------------- */
/* Weights row by row from the top row as displayed; uDim x uDim of them
 * follow (the record is allocated with room for all). */
typedef struct tagSPATIALFLT {
    int32_t nDivisor; /* 0 is refused */
    int32_t nBias;    /* x257 on 16-bit samples */
    uint32_t uDim;
    int32_t nMatrix[1];
} tagSPATIALFLT;

/* A filter argument below 0x10000 (null included) is a built-in number. */
#define FLT_EMBOSS_N 0
#define FLT_EMBOSS_NE 1
#define FLT_EMBOSS_E 2
#define FLT_EMBOSS_SE 3
#define FLT_EMBOSS_S 4
#define FLT_EMBOSS_SW 5
#define FLT_EMBOSS_W 6
#define FLT_EMBOSS_NW 7
#define FLT_GRADIENT_N 8
#define FLT_GRADIENT_NE 9
#define FLT_GRADIENT_E 10
#define FLT_GRADIENT_SE 11
#define FLT_GRADIENT_S 12
#define FLT_GRADIENT_SW 13
#define FLT_GRADIENT_W 14
#define FLT_GRADIENT_NW 15
#define FLT_LAPLACE_1 16
#define FLT_LAPLACE_2 17
#define FLT_LAPLACE_3 18
#define FLT_LAPLACE_DIAG 19
#define FLT_LAPLACE_HORZ 20
#define FLT_LAPLACE_VERT 21
#define FLT_SOBEL_HORZ 22
#define FLT_SOBEL_VERT 23
#define FLT_PREWITT_HORZ 24
#define FLT_PREWITT_VERT 25
#define FLT_SHIFTDIFF_DIAG 26
#define FLT_SHIFTDIFF_HORZ 27
#define FLT_SHIFTDIFF_VERT 28
#define FLT_LINESEG_HORZ 29
#define FLT_LINESEG_VERT 30
#define FLT_LINESEG_LTOR 31
#define FLT_LINESEG_RTOL 32
#define YX_SPATIALFLT(n) ((const tagSPATIALFLT *)(uintptr_t)(n))

#define EMBOSS_N 0u
#define EMBOSS_NE 1u
#define EMBOSS_E 2u
#define EMBOSS_SE 3u
#define EMBOSS_S 4u
#define EMBOSS_SW 5u
#define EMBOSS_W 6u
#define EMBOSS_NW 7u

YX_API int Y_SpatialFilterBitmap(struct_YORL_Bitmap *pBitmap, const tagSPATIALFLT *pFilter);
YX_API int Y_SharpenBitmap(struct_YORL_Bitmap *pBitmap, int nSharpness);            /* -1000..1000 */
YX_API int Y_EmbossBitmap(struct_YORL_Bitmap *pBitmap, uint32_t uDirection, uint32_t uDepth); /* 0..7, 0..1000 */

/* Weights: 0 the neighbour takes part, 256 it does not, others are added. */
typedef struct tagBINARYFLT {
    int32_t bMaximum; /* non-zero: maximum (erodes dark objects); zero: minimum */
    uint32_t uDim;
    int32_t nMatrix[1];
} tagBINARYFLT;

#define BFLT_EROSION_OMNI 0
#define BFLT_EROSION_HORZ 1
#define BFLT_EROSION_VERT 2
#define BFLT_EROSION_DIAG 3
#define BFLT_DILATION_OMNI 4
#define BFLT_DILATION_HORZ 5
#define BFLT_DILATION_VERT 6
#define BFLT_DILATION_DIAG 7
#define YX_BINARYFLT(n) ((const tagBINARYFLT *)(uintptr_t)(n))

YX_API int Y_BinaryFilterBitmap(struct_YORL_Bitmap *pBitmap, const tagBINARYFLT *pFilter);
YX_API int Y_MinFilterBitmap(struct_YORL_Bitmap *pBitmap, int nDim);
YX_API int Y_MaxFilterBitmap(struct_YORL_Bitmap *pBitmap, int nDim);
YX_API int Y_AverageFilterBitmap(struct_YORL_Bitmap *pBitmap, int nDim);
YX_API int Y_MedianFilterBitmap(struct_YORL_Bitmap *pBitmap, int nDim);

/* ---- artistic filters ---------------------------------------------------- */
YX_API int Y_MosaicBitmap(struct_YORL_Bitmap *pBitmap, int nTileSize);
/* uRange 0..1000 tenths of a percent; uChannel a CHANNEL_ code. */
YX_API int Y_AddBitmapNoise(struct_YORL_Bitmap *pBitmap, uint32_t uRange, uint32_t uChannel);
YX_API int Y_OilifyBitmap(struct_YORL_Bitmap *pBitmap, int nDim);

/* ---- contour filter ------------------------------------------------------- */
#define CONTOUR_THIN 0            /* 8-bit gray: thinned edge strengths on black */
#define CONTOUR_LINK_BLACKWHITE 1 /* 1-bit: the chains in black on white */
#define CONTOUR_LINK_GRAY 2       /* 8-bit gray: chains in five cycling gray levels on black */
#define CONTOUR_LINK_COLOR 3      /* 8-bit fixed palette: chains in red, green, blue on white */
#define CONTOUR_APPROX_COLOR 4    /* 8-bit fixed palette: straight segments, 2 pixels wide */
/* The three numbers are taken as signed 16-bit values: threshold 1..254,
 * direction difference 1..64, maximum error 0..255 (option 4 only). The
 * bitmap comes back in the TOP_LEFT view perspective. */
YX_API int Y_ContourFilterBitmap(struct_YORL_Bitmap *pBitmap, int nThreshold, int nDeltaDirection, int nMaximumError,
                                 int nOption);

/* ---- picturize ------------------------------------------------------------- */
#define PICTURIZE_LOADALL 1u
#define PICTURIZE_RESIZE 2u
#define PICTURIZE_RESAMPLE 4u   /* wins over PICTURIZE_RESIZE */
#define PICTURIZE_ONCE 16u
#define PICTURIZE_EQUALUSAGE 32u
#define PICTURIZE_BESTFIT 64u
/* Called per cell with the chosen picture; an answer other than 1 stops. */
typedef int (*PICTURIZECALLBACK)(struct_YORL_Bitmap *pPicture, int nLeft, int nTop, void *pUserData);
/* The folder's files are tried in name order. */
YX_API int Y_PicturizeBitmap(struct_YORL_Bitmap *pBitmap, const char *pszFolder, uint32_t uFlags, int nCellWidth,
                             int nCellHeight, PICTURIZECALLBACK pfnCallback, void *pUserData);

/* ---- clean-up of 1-bit document pages ------------------------------------
 * Every record starts with its size (the number given with it, not sizeof)
 * and its flags; a null record means the defaults. Callbacks answer 1 to
 * remove the object, 2 to keep it, anything else to stop with that value. */
#define DOCCLEAN_FAILURE 0
#define SUCCESS_REMOVE 1
#define SUCCESS_NOREMOVE 2

/* shared flag bits */
#define DOC_USE_DPI 0x0001u
#define DOC_SINGLE_REGION 0x0002u   /* gather the removed objects into one region */
#define DOC_YORL_REGION 0x0004u     /* ... handed back on a handle copy in pBitmapRegion */
#define DOC_CALLBACK_REGION 0x0008u /* the callback gets (and owns) each object's region */
#define DOC_IMAGE_UNCHANGED 0x0010u

#define BORDER_SINGLE_REGION 0x0002u
#define BORDER_YORL_REGION 0x0004u
#define BORDER_CALLBACK_REGION 0x0008u
#define BORDER_IMAGE_UNCHANGED 0x0010u
#define BORDER_USE_VARIANCE 0x0800u
#define BORDER_ALLFLAGS 0x081Eu
#define BORDER_LEFT 1u
#define BORDER_RIGHT 2u
#define BORDER_TOP 4u
#define BORDER_BOTTOM 8u
#define BORDER_ALL 15u
typedef struct tagBORDERREMOVE {
    uint32_t uStructSize; /* 32 */
    uint32_t uFlags;
    uint32_t uBorderToRemove;
    int32_t iBorderPercent;
    int32_t iWhiteNoiseLength;
    int32_t iVariance;
    HRGN hRgn;
    struct_YORL_Bitmap *pBitmapRegion;
} tagBORDERREMOVE;
typedef int (*BORDERREMOVECALLBACK)(HRGN hBorderRgn, uint32_t uBorderToRemove, RECT *pBoundingRect, void *pUserData);

#define LINE_USE_DPI 0x0001u
#define LINE_SINGLE_REGION 0x0002u
#define LINE_YORL_REGION 0x0004u
#define LINE_CALLBACK_REGION 0x0008u
#define LINE_IMAGE_UNCHANGED 0x0010u
#define LINE_REMOVE_ENTIRE 0x0200u
#define LINE_USE_GAP 0x0400u
#define LINE_USE_VARIANCE 0x0800u
#define LINE_ALLFLAGS 0x0E1Fu
#define LINEREMOVE_HORIZONTAL 1u
#define LINEREMOVE_VERTICAL 2u
typedef struct tagLINEREMOVE {
    uint32_t uStructSize; /* 44 */
    uint32_t uFlags;
    int32_t iMinLineLength;
    int32_t iMaxLineWidth;
    int32_t iWall;
    int32_t iWallPercent;
    int32_t iGapLength;
    int32_t iVariance;
    uint32_t uRemoveFlags;
    HRGN hRgn;
    struct_YORL_Bitmap *pBitmapRegion;
} tagLINEREMOVE;
typedef int (*LINEREMOVECALLBACK)(HRGN hRgnLine, int nStartRow, int nStartCol, int nLength, void *pUserData);

#define DOT_USE_DPI 0x0001u
#define DOT_SINGLE_REGION 0x0002u
#define DOT_YORL_REGION 0x0004u
#define DOT_CALLBACK_REGION 0x0008u
#define DOT_IMAGE_UNCHANGED 0x0010u
#define DOT_USE_SIZE 0x0020u
#define DOT_USE_DIAGONALS 0x1000u
#define DOT_ALLFLAGS 0x103Fu
// The four sizes count only with DOT_USE_SIZE: without it dot removal takes
// dots of 1x1 to 2x2 whatever the record holds (thousandths of an inch with
// DOT_USE_DPI as well).
typedef struct tagDOTREMOVE {
    uint32_t uStructSize; /* 32 */
    uint32_t uFlags;
    int32_t iMinDotWidth;
    int32_t iMinDotHeight;
    int32_t iMaxDotWidth;
    int32_t iMaxDotHeight;
    struct_YORL_Bitmap *pBitmapRegion;
    HRGN hRgn;
} tagDOTREMOVE;
typedef int (*DOTREMOVECALLBACK)(HRGN hDotRgn, RECT *pBoundingRect, int iWhiteCount, int iBlackCount,
                                 void *pUserData);

#define INVERTEDTEXT_USE_DPI 0x0001u
#define INVERTEDTEXT_SINGLE_REGION 0x0002u
#define INVERTEDTEXT_YORL_REGION 0x0004u
#define INVERTEDTEXT_CALLBACK_REGION 0x0008u
#define INVERTEDTEXT_IMAGE_UNCHANGED 0x0010u
#define INVERTEDTEXT_USE_DIAGONALS 0x1000u
#define INVERTEDTEXT_ALLFLAGS 0x101Fu
typedef struct tagINVERTEDTEXT {
    uint32_t uStructSize; /* 32 */
    uint32_t uFlags;
    int32_t iMinInvertWidth;
    int32_t iMinInvertHeight;
    int32_t iMinBlackPercent;
    int32_t iMaxBlackPercent;
    struct_YORL_Bitmap *pBitmapRegion;
    HRGN hRgn;
} tagINVERTEDTEXT;
typedef int (*INVERTEDTEXTCALLBACK)(HRGN hTextRgn, RECT *pBoundingRect, int iWhiteCount, int iBlackCount,
                                    void *pUserData);

#define HOLEPUNCH_USE_DPI 0x0001u
#define HOLEPUNCH_SINGLE_REGION 0x0002u
#define HOLEPUNCH_YORL_REGION 0x0004u
#define HOLEPUNCH_CALLBACK_REGION 0x0008u
#define HOLEPUNCH_IMAGE_UNCHANGED 0x0010u
#define HOLEPUNCH_USE_SIZE 0x0020u
#define HOLEPUNCH_USE_COUNT 0x0040u
#define HOLEPUNCH_USE_LOCATION 0x0080u
#define HOLEPUNCH_ALLFLAGS 0x00FFu
#define HOLEPUNCH_LEFT 1u
#define HOLEPUNCH_RIGHT 2u
#define HOLEPUNCH_TOP 3u
#define HOLEPUNCH_BOTTOM 4u
typedef struct tagHOLEPUNCH {
    uint32_t uStructSize; /* 44 */
    uint32_t uFlags;
    int32_t iMinHoleCount;
    int32_t iMaxHoleCount;
    int32_t iMinHoleWidth;
    int32_t iMinHoleHeight;
    int32_t iMaxHoleWidth;
    int32_t iMaxHoleHeight;
    uint32_t uLocation;
    struct_YORL_Bitmap *pBitmapRegion;
    HRGN hRgn;
} tagHOLEPUNCH;
typedef int (*HOLEPUNCHREMOVECALLBACK)(HRGN hHoleRgn, RECT *pBoundingRect, int iHoleIndex, int iHoleTotalCount,
                                       int iWhiteCount, int iBlackCount, void *pUserData);

#define SMOOTH_SINGLE_REGION 0x0002u
#define SMOOTH_YORL_REGION 0x0004u
#define SMOOTH_IMAGE_UNCHANGED 0x0010u
#define SMOOTH_FAVOR_LONG 0x0100u
#define SMOOTH_ALLFLAGS 0x0116u
#define SMOOTH_BUMP 0u
#define SMOOTH_NICK 1u
#define SMOOTH_NONE 2u
#define SMOOTH_HORIZONTAL_ELEMENT 0u
#define SMOOTH_VERTICAL_ELEMENT 1u
typedef struct tagSMOOTH {
    uint32_t uStructSize; /* 20 */
    uint32_t uFlags;
    int32_t iLength;
    struct_YORL_Bitmap *pBitmapRegion;
    HRGN hRgn;
} tagSMOOTH;
typedef int (*SMOOTHCALLBACK)(uint32_t nBumpOrNick, int nStartRow, int nStartCol, int nLength, uint32_t uHorV,
                              void *pUserData);

typedef struct STAPLE {
    uint32_t uStructSize; /* 28 */
    uint32_t uFlags;
    int32_t iMinSize;
    int32_t iMaxSize;
    uint32_t uLocation;
    struct_YORL_Bitmap *pBitmapRegion;
    HRGN hRgn;
} STAPLE;
/* Never called: staple removal is not available. */
typedef int (*STAPLEREMOVECALLBACK)(HRGN hStapleRgn, RECT *pBoundingRect, void *pUserData);

YX_API int Y_BorderRemoveBitmap(struct_YORL_Bitmap *pBitmap, tagBORDERREMOVE *pBorderRemove,
                                BORDERREMOVECALLBACK pfnCallback, void *pUserData);
YX_API int Y_LineRemoveBitmap(struct_YORL_Bitmap *pBitmap, tagLINEREMOVE *pLineRemove, LINEREMOVECALLBACK pfnCallback,
                              void *pUserData);
YX_API int Y_DotRemoveBitmap(struct_YORL_Bitmap *pBitmap, tagDOTREMOVE *pDotRemove, DOTREMOVECALLBACK pfnCallback,
                             void *pUserData);
YX_API int Y_InvertedTextBitmap(struct_YORL_Bitmap *pBitmap, tagINVERTEDTEXT *pInvertedText,
                                INVERTEDTEXTCALLBACK pfnCallback, void *pUserData);
YX_API int Y_HolePunchRemoveBitmap(struct_YORL_Bitmap *pBitmap, tagHOLEPUNCH *pHolePunch,
                                   HOLEPUNCHREMOVECALLBACK pfnCallback, void *pUserData);
YX_API int Y_SmoothBitmap(struct_YORL_Bitmap *pBitmap, tagSMOOTH *pSmooth, SMOOTHCALLBACK pfnCallback,
                          void *pUserData);
YX_API int Y_StapleRemoveBitmap(struct_YORL_Bitmap *pBitmap, STAPLE *pStaple, STAPLEREMOVECALLBACK pfnCallback,
                                void *pUserData);
/* 1-bit: the neighbour-majority rule; other depths: a 3x3 median where the
 * pixel differs from it by more than half the range. */
YX_API int Y_DespeckleBitmap(struct_YORL_Bitmap *pBitmap);
/* Black pixels with white along all eight rays for n pixels become white. */
YX_API int Y_DespeckleN(struct_YORL_Bitmap *pBitmap, int n);
/* White pixels of pBitmap with three or four black side neighbours in
 * pSource (1-bit, at least as large) become black. */
YX_API int Y_DotFill(struct_YORL_Bitmap *pSource, struct_YORL_Bitmap *pBitmap);

#endif
