/* Stand-in for the outside Photo CD library: opens an image pack by file name
 * and decodes its Base/64 to Base resolutions from the uncompressed YCC
 * planes into colour or gray rows. Callers bind its entries by ordinal
 * (ordinals.txt beside this header maps them to the names below). Every
 * entry answers a 16-bit status, 0 for success. */
#ifndef YX_PCDLIB_H
#define YX_PCDLIB_H

#include <yx/yxplatform.h>

#include <stdint.h>

/* statuses */
#define PCD_OK 0
#define PCD_ERR_ARGUMENT 1      /* null pointer, region or row length outside the picture */
#define PCD_ERR_OPEN 2          /* the file cannot be opened */
#define PCD_ERR_NOT_PCD 3       /* no image pack header */
#define PCD_ERR_NOT_AVAILABLE 4 /* the resolution is not in the file, or needs coded residuals */
#define PCD_ERR_TRUNCATED 5     /* the file ends inside the data of the resolution */
#define PCD_ERR_MEMORY 6
#define PCD_ERR_HANDLE 7        /* not an open image */
#define PCD_ERR_ORIENTATION 8   /* an orientation code the library does not deliver */
#define PCD_ERR_FORMAT 9        /* an unknown format code */

/* resolution indexes: 96 x 64 << n */
#define PCD_BASE_OVER_64 0 /* made from Base/16, two by two pixels averaged */
#define PCD_BASE_OVER_16 1
#define PCD_BASE_OVER_4 2
#define PCD_BASE 3 /* current after opening */
#define PCD_4BASE 4
#define PCD_16BASE 5

/* format codes: how decoded pixels are delivered */
#define PCD_FORMAT_RGB 1   /* 24 bits: blue, green, red bytes, as in a DIB */
#define PCD_FORMAT_LUMA 10 /* 8 bits: the stored luma values (reference white 182) */
#define PCD_FORMAT_GRAY 13 /* 8 bits: luma scaled to display range, as in the colour rows */

/* Orientation codes. The image pack stores the picture in landscape position
 * with a turn to apply; the library answers the code that shows it upright.
 * Codes with bit 0x4 deliver bottom row first and are read in one piece
 * (PcdReadPicture); 4 and 7 exchange width and height. */
#define PCD_ORIENT_STORED 0  /* as stored, top row first */
#define PCD_ORIENT_HALF 2    /* turned half a turn, top row first */
#define PCD_ORIENT_LEFT 4    /* turned a quarter counter-clockwise, bottom row first */
#define PCD_ORIENT_STORED_DIB 5
#define PCD_ORIENT_HALF_DIB 6
#define PCD_ORIENT_RIGHT 7   /* turned a quarter clockwise, bottom row first */

/* Rows and columns of the delivered (turned) picture; end row exclusive. */
typedef struct PCDREGION {
    uint16_t uFirstRow;
    uint16_t uFirstColumn;
    uint16_t uEndRow;
    uint16_t uEndColumn;
} PCDREGION;

#define PCDLIB_API YX_EXTERN_C YX_EXPORT

/* 5 */ PCDLIB_API int16_t PcdOpen(const char *pszFile, uint32_t *phImage);
/* 6 */ PCDLIB_API int16_t PcdClose(uint32_t hImage);
/* 28 */ PCDLIB_API int16_t PcdSetResolution(uint32_t hImage, int32_t nResolution);
/* 27 */ PCDLIB_API int16_t PcdGetResolution(uint32_t hImage, int32_t *pnResolution);
/* 29 */ PCDLIB_API int16_t PcdGetFormat(uint32_t hImage, int32_t *pnFormat);
/* 79 */ PCDLIB_API int16_t PcdGetOrientation(uint32_t hImage, int32_t *pnOrientation);
/* 7 */ PCDLIB_API int16_t PcdSetOrientation(uint32_t hImage, int32_t nOrientation);
/* 2: the region's rows, its last row first, each nRowBytes apart (at least
 * the region's width of pixels) */
PCDLIB_API int16_t PcdReadRows(uint32_t hImage, const PCDREGION *pRegion, void *pBuffer, int32_t nRowBytes);
/* 3: the region as a packed DIB (header, 256 gray entries for the gray
 * formats, rows bottom first padded to 4 bytes) in moveable global memory */
PCDLIB_API int16_t PcdReadPicture(uint32_t hImage, const PCDREGION *pRegion, HGLOBAL *phDib);
/* 61 */ PCDLIB_API int16_t PcdFreePicture(HGLOBAL hDib);
/* 30: the format of images the calling thread opens from now on
 * (PCD_FORMAT_RGB at first) */
PCDLIB_API int16_t PcdSetDefaultFormat(int32_t nFormat);

#endif
