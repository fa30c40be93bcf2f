/* Barcode library (yxbarcode.so): writes linear, PDF417 and Code One bar
 * codes into a bitmap and finds linear and PDF417 codes in one. Every
 * function answers 1 for success or a negative status. */
#ifndef YX_BARCODE_H
#define YX_BARCODE_H

#include <yx/yxkernel.h>

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* bar code types */
#define BARCODE_1D_EAN_13 0x1u
#define BARCODE_1D_EAN_8 0x2u
#define BARCODE_1D_UPC_A 0x4u
#define BARCODE_1D_UPC_E 0x8u
#define BARCODE_1D_CODE_3_OF_9 0x10u
#define BARCODE_1D_CODE_128 0x20u
#define BARCODE_1D_CODE_I2_OF_5 0x40u
#define BARCODE_1D_CODA_BAR 0x80u
#define BARCODE_1D_READ_ANYTYPE 0x100u
#define BARCODE_R_CODEONE_A_TO_H 0x200u
#define BARCODE_R_CODEONE_T 0x400u
#define BARCODE_R_CODEONE_S 0x800u
#define BARCODE_R_CODEONE_ANYTYPE 0x1000u
#define BARCODE_PDF417 0x2000u
#define BARCODE_CODEONE_DEF 0x4000u
#define BARCODE_CODEONE_TDEF 0x8000u
#define BARCODE_CODEONE_SDEF 0x10000u
#define BARCODE_CODEONE_A 0x20000u /* doubling through B..H, T16, T32, T48, S10, S20, S30 */
#define BARCODE_CODEONE_S30 0x40000000u

/* read and write flags */
#define BARCODE_MARKERS 1u
#define BARCODE_BLOCK_SEARCH 2u
#define BARCODE_TRUNCATE 16u
#define BARCODE_MSGAPPEND 32u
#define BARCODE_INITREADER 64u
#define BARCODE_COLROWASLIMITS 128u
#define BARCODE_DISABLE_COMPRESSOPN 256u
#define BARCODE_USECOLORS 512u
#define BARCODE_TRANSPARENT 1024u

#define BARCODE_SCANLINES_PER_PIXELS 0
#define BARCODE_INCHES 1
#define BARCODE_MILLIMETERS 2

#define BARCODE_DIR_LEFT_TO_RIGHT 1u
#define BARCODE_DIR_RIGHT_TO_LEFT 2u
#define BARCODE_DIR_TOP_TO_BOTTOM 4u
#define BARCODE_DIR_BOTTOM_TO_TOP 8u

#define BARCODE_JUSTIFY_RIGHT 0x1000u
#define BARCODE_JUSTIFY_H_CENTER 0x2000u
#define BARCODE_JUSTIFY_BOTTOM 0x4000u
#define BARCODE_JUSTIFY_V_CENTER 0x8000u

#define BARCODE_PDF417_ECCUSE_PERCENT 4095

#define ERROR_BARCODE_DIGIT_CHECK (-410)
#define ERROR_BARCODE_INVALID_TYPE (-411)
#define ERROR_BARCODE_TEXTOUT (-412)
#define ERROR_BARCODE_WIDTH (-413)
#define ERROR_BARCODE_HEIGHT (-414)
#define ERROR_BARCODE_TOSMALL (-415)
#define ERROR_BARCODE_STRING (-416)
#define ERROR_BARCODE_NOTFOUND (-417)
#define ERROR_BARCODE_UNITS (-418)
#define ERROR_BARCODE_MULTIPLEMAXCOUNT (-419)
#define ERROR_BARCODE_GROUP (-420)
#define ERROR_BARCODE_NO_DATA (-421)
#define ERROR_BARCODE_NOTFOUND_DUPLICATED (-422)
#define ERROR_BARCODE_LAST_DUPLICATED (-423)
#define ERROR_BARCODE_STRING_LENGTH (-424)
#define ERROR_BARCODE_LOCATION (-425)

/* One bar code. A read result is an array of them; the first record's
 * nTotalCount is the array's length. nDuplicated is the number of other
 * records of the same type and data, -1 when there are none. */
typedef struct _tagBarCodeData {
    int16_t nGroup;
    uint32_t ulType;
    int16_t nUnits;
    RECT rcBarCodeRect;
    int32_t nSizeofBarCodeData;
    char *pszBarCodeData;
    int32_t nReserved;
    int32_t nTotalCount;
    int32_t nDuplicated;
} BARCODEDATA, *pBARCODEDATA;

typedef struct _tagBarCode1D {
    int32_t bOutShowText;
    uint32_t ulDirection;
    int32_t bErrorCheck;
    int32_t nGranularity;
    int32_t nMinLength;
    int32_t nMaxLength;
    int32_t nWhiteLines;
} BARCODE1D, *pBARCODE1D;

typedef struct _tagBarCodeWriteCodeOne {
    int32_t nXModule;
    int32_t nYModule;
    uint32_t ulAlign;
} BARCODEWRITECODEONE, *pBARCODEWRITECODEONE;

typedef struct _tagBarCodeReadPDF {
    uint32_t ulDirection;
} BARCODEREADPDF, *pBARCODEREADPDF;

typedef struct _tagBarCodeWritePDF {
    uint16_t nEccPercentage;
    uint16_t nEccLevel;
    uint16_t nAspectHeight;
    uint16_t nAspectWidth;
    uint16_t nModAspectRatio;
    uint16_t nColumns;
    uint16_t nRows;
    uint16_t nModule;
    uint32_t ulAlign;
} BARCODEWRITEPDF, *pBARCODEWRITEPDF;

typedef struct _tagBarCodeColor {
    COLORREF crBar;
    COLORREF crSpace;
} BARCODECOLOR, *pBARCODECOLOR;

typedef struct _tagBarCodeVersion {
    char szVersion[100];
} BARCODEVERSION, *pBARCODEVERSION;

#ifdef __cplusplus
/* the data pointer takes a pointer's size and alignment */
static_assert(offsetof(BARCODEDATA, rcBarCodeRect) == 12, "rcBarCodeRect");
static_assert(offsetof(BARCODEDATA, pszBarCodeData) == 32, "pszBarCodeData");
static_assert(offsetof(BARCODEDATA, nDuplicated) == 32 + sizeof(void *) + 8, "nDuplicated");
static_assert(sizeof(BARCODE1D) == 28 && sizeof(BARCODEWRITECODEONE) == 12 && sizeof(BARCODEREADPDF) == 4,
              "option records");
static_assert(sizeof(BARCODEWRITEPDF) == 20 && sizeof(BARCODECOLOR) == 8 && sizeof(BARCODEVERSION) == 100,
              "write records");
#endif

YX_API int Y_BarCodeInit(int nReserved);                                /* 100 */
YX_API int Y_BarCodeExit(void);                                         /* 101 */
/* Finds up to nMaxCount codes of the search types (0: every type) inside
 * the rectangle, or inside the bitmap's region (its bounds when it has
 * none) for a null rectangle; *ppResult gets an array to give back to
 * Y_BarCodeFree. -417 when none was found. */
YX_API int Y_BarCodeRead(struct_YORL_Bitmap *pBitmap, const RECT *pSearch, uint32_t ulSearchType, int nUnits,
                         uint32_t ulFlags, int nMaxCount, BARCODE1D *p1D, BARCODEREADPDF *pReadPDF,
                         BARCODECOLOR *pColor, BARCODEDATA **ppResult);         /* 102 */
/* Draws pData's code into its rectangle of the bitmap. */
YX_API int Y_BarCodeWrite(struct_YORL_Bitmap *pBitmap, BARCODEDATA *pData, BARCODECOLOR *pColor, uint32_t ulFlags,
                          BARCODE1D *p1D, BARCODEWRITECODEONE *pCodeOne, BARCODEWRITEPDF *pWritePDF); /* 103 */
YX_API int Y_BarCodeFree(BARCODEDATA **ppResult);                       /* 104 */
/* 1 when the record has duplicates, else 0. */
YX_API int Y_BarCodeIsDuplicated(BARCODEDATA *pData);                   /* 105 */
/* The record's count of duplicates, or -422 when it has none. */
YX_API int Y_BarCodeGetDuplicated(BARCODEDATA *pData);                  /* 106 */
/* The index of the next record after nIndex with the same type and data,
 * or -423. */
YX_API int Y_BarCodeGetNextDuplicated(BARCODEDATA *pResult, int nIndex); /* 107 */
/* The index of the first record with the type and data of nIndex, or -422. */
YX_API int Y_BarCodeGetFirstDuplicated(BARCODEDATA *pResult, int nIndex); /* 108 */
YX_API int Y_BarCodeVersionInfo(BARCODEVERSION *pVersion);              /* 109 */

#ifdef __cplusplus
}
#endif

#endif
