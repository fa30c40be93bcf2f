/* Stand-in for the outside FlashPix library: images inside a page storage of
 * a compound file, read at any size from their stored resolutions, with
 * their viewing parameters and summary information. Callers bind its entries
 * by ordinal (ordinals.txt beside this header maps them to the names below).
 * Every entry answers an error number, 0 for success. */
#ifndef YX_FPXLIB_H
#define YX_FPXLIB_H

#include <yx/yxplatform.h>

#include <stdint.h>

/* error numbers */
#define FPX_OK 0
#define FPX_ERR_WRITE 3       /* the storage did not take a write */
#define FPX_ERR_ARGUMENT 5    /* null pointer, size or value out of range */
#define FPX_ERR_MEMORY 7
#define FPX_ERR_NOT_OPEN 12   /* the library is not started */
#define FPX_ERR_READ_ONLY 13  /* a write to an image opened for reading */
#define FPX_ERR_FAILURE 19    /* missing, short or inconsistent data */
#define FPX_ERR_NOT_CREATED 31

/* colour codes of components */
#define FPX_RED 3
#define FPX_GREEN 4
#define FPX_BLUE 5
#define FPX_OPACITY 6
#define FPX_MONOCHROME 7

/* compressions of a created image */
#define FPX_NONE 0
#define FPX_SINGLE_COLOR 1
#define FPX_JPEG 2
#define FPX_JPEG_QUALITY 3

typedef struct FPXImage FPXImage;

typedef struct FpxColorSpec {
    uint32_t uColor; /* FPX_RED ... */
    uint32_t uType;  /* 0: unsigned byte */
} FpxColorSpec;

typedef struct FpxColorSpace {
    uint8_t bUncalibrated;
    uint16_t uComponents; /* 1 or 3 */
    FpxColorSpec Component[4];
} FpxColorSpace;

typedef struct FpxPlane {
    uint32_t uColor;
    uint32_t uType;
    uint32_t uSubsampleX, uSubsampleY; /* 1 */
    int32_t nColumnStride;
    int32_t nLineStride;
    uint8_t *pFirst;
} FpxPlane;

typedef struct FpxRowLayout {
    uint32_t uComponents;
    FpxPlane Plane[4];
} FpxRowLayout;

typedef struct FpxRect {
    float fLeft, fTop, fWidth, fHeight; /* units of the image height */
} FpxRect;

/* Strings of the summary information: bytes (UTF-8) with their length. */
typedef struct FpxText {
    uint32_t uLength;
    uint8_t *pBytes;
} FpxText;

/* The thumbnail: uLength counts the format word, the 8 bytes ahead of the
 * packed bitmap and the bitmap; pData points at those 8 bytes. */
typedef struct FpxThumbnail {
    uint32_t uLength;
    uint32_t uFormat;
    uint8_t *pData;
} FpxThumbnail;

/* Group 1, the summary information: each property's presence flag and
 * value. What a read answers stays the library's until the image closes or
 * the next read; a write copies. */
typedef struct FpxSummaryGroup {
    int32_t bTitle; FpxText Title;
    int32_t bSubject; FpxText Subject;
    int32_t bAuthor; FpxText Author;
    int32_t bKeywords; FpxText Keywords;
    int32_t bComments; FpxText Comments;
    int32_t bTemplate; FpxText Template;
    int32_t bLastAuthor; FpxText LastAuthor;
    int32_t bRevision; FpxText Revision;
    int32_t bEditTime; FILETIME EditTime;
    int32_t bLastPrinted; FILETIME LastPrinted;
    int32_t bCreated; FILETIME Created;
    int32_t bLastSaved; FILETIME LastSaved;
    int32_t bPageCount; int32_t nPageCount;
    int32_t bWordCount; int32_t nWordCount;
    int32_t bCharCount; int32_t nCharCount;
    int32_t bThumbnail; FpxThumbnail Thumbnail;
    int32_t bAppName; FpxText AppName;
    int32_t bSecurity; int32_t nSecurity;
} FpxSummaryGroup;

#define FPXLIB_API YX_EXTERN_C YX_EXPORT

/* 2 */ FPXLIB_API int FPX_InitSystem(void);
/* 3 */ FPXLIB_API int FPX_ClearSystem(void);
/* 5 */ FPXLIB_API int FPX_InitToolkit(int32_t nReserved);
/* 7 */ FPXLIB_API int FPX_SetWarnings(int32_t bQuiet);
/* 10 */ FPXLIB_API int FPX_SetMemoryLimit(const uint32_t *puBytes);
/* 36: the image of a page storage; its full size, the size of its smallest
 * resolution and its colours. The storage stays the caller's and open until
 * the image closes. */
FPXLIB_API int FPX_OpenImageByStorage(IStorage *pStorage, int32_t nReserved, uint32_t *puWidth, uint32_t *puHeight,
                                      uint32_t *puMinWidth, uint32_t *puMinHeight, FpxColorSpace *pColors,
                                      FPXImage **ppImage);
/* 17: a new image in the page storage, written when it closes; its rows
 * come through FPX_WriteImageLine, top first. */
FPXLIB_API int FPX_CreateImageByStorage(IStorage *pStorage, int32_t nReserved, uint32_t uWidth, uint32_t uHeight,
                                        uint32_t uTileWidth, uint32_t uTileHeight, FpxColorSpace Colors,
                                        uint32_t Background0, uint32_t Background1, uint32_t Background2,
                                        uint32_t Background3, int32_t nCompression, FPXImage **ppImage);
/* 23: writes what changed into the storage and commits it; the image goes
 * whatever the answer. */
FPXLIB_API int FPX_CloseImage(FPXImage *pImage);
/* 20 */ FPXLIB_API int FPX_GetNumResolutions(FPXImage *pImage, uint32_t *puCount);
/* 126: the rectangle (units of the image height, after the geometric
 * viewing transform) resampled to uWidth x uRows pixels into the layout,
 * from the nearest stored resolution at or above that size. */
FPXLIB_API int FPX_ReadImageRectangle(FPXImage *pImage, float x0, float y0, float x1, float y1, uint32_t uWidth,
                                      uint32_t uRows, const FpxRowLayout *pLayout);
/* 33 */ FPXLIB_API int FPX_WriteImageLine(FPXImage *pImage, const FpxRowLayout *pLayout);
/* 31: the pixels x0..x1 - 1, y0..y1 - 1 of an opened image replaced by the
 * layout's rows (one line stride apart); every resolution is written anew,
 * uncompressed, when the image closes. */
FPXLIB_API int FPX_WriteImageRectangle(FPXImage *pImage, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1,
                                       const FpxRowLayout *pLayout);
/* 29 */ FPXLIB_API int FPX_SetJPEGQuality(FPXImage *pImage, int32_t nQuality);
/* 53 */ FPXLIB_API int FPX_GetImageResultAspectRatio(FPXImage *pImage, float *pRatio);
/* 47 */ FPXLIB_API int FPX_GetImageROI(FPXImage *pImage, FpxRect *pRect);
/* 51 / 50: 4 x 4 row by row, the translation in the fourth column */
FPXLIB_API int FPX_GetImageAffineMatrix(FPXImage *pImage, float *pMatrix);
FPXLIB_API int FPX_SetImageAffineMatrix(FPXImage *pImage, const float *pMatrix);
/* 55 / 54: 4 x 4 row by row */
FPXLIB_API int FPX_GetImageColorTwistMatrix(FPXImage *pImage, float *pMatrix);
FPXLIB_API int FPX_SetImageColorTwistMatrix(FPXImage *pImage, const float *pMatrix);
/* 57 / 56 */ FPXLIB_API int FPX_GetImageContrastAdjustment(FPXImage *pImage, float *pContrast);
FPXLIB_API int FPX_SetImageContrastAdjustment(FPXImage *pImage, const float *pContrast);
/* 49 */ FPXLIB_API int FPX_GetImageFilteringValue(FPXImage *pImage, float *pFiltering);
/* 59 / 58 */ FPXLIB_API int FPX_GetSummaryInformation(FPXImage *pImage, FpxSummaryGroup *pGroup);
FPXLIB_API int FPX_SetSummaryInformation(FPXImage *pImage, const FpxSummaryGroup *pGroup);

/* Test hook (no ordinal): the viewing parameters a new or opened image
 * writes when it closes, as another writer would have stored them. */
FPXLIB_API int FPX_TestSetViewing(FPXImage *pImage, float fRatio, const FpxRect *pRect, float fFiltering);

#endif
