/* Test hooks of the TWAIN source-manager stand-in (TWAIN_32.DLL): what the
 * scripted "Test Source" does, options of the "SANE test" source, and what
 * the manager saw. Never part of a library's public API. */
#ifndef YX_TWAIN_SCRIPT_H
#define YX_TWAIN_SCRIPT_H

#include <yx/yxplatform.h>
#include <yx/yxtwainproto.h>

#ifdef __cplusplus
extern "C" {
#endif

#define YXTW_MAX_CAPS 16
#define YXTW_MAX_ITEMS 16
#define YXTW_MAX_STRIPS 32

/* A container the source answers to MSG_GET / MSG_GETCURRENT of a capability. */
typedef struct YxTwainCapScript {
    TW_UINT16 uCap;
    TW_UINT16 uConType;  /* TWON_ONEVALUE, TWON_ARRAY, TWON_ENUMERATION, TWON_RANGE */
    TW_UINT16 uItemType;
    uint32_t uCount;     /* items of a list */
    uint32_t uCurrent;   /* current index of an enumeration */
    int32_t aItems[YXTW_MAX_ITEMS]; /* the items; a range: min, max, step, default, current */
    TW_UINT16 uRefuseCode; /* non-zero: MSG_SET fails with this condition code */
} YxTwainCapScript;

typedef struct YxTwainScript {
    /* the images: pixel type, bits per pixel, size, planar strips */
    int nPixelType;
    int nBitsPerPixel;
    int nWidth;
    int nHeight;
    int bPlanar;
    int nXRes;
    uint32_t uPreferred;     /* preferred strip buffer (0: one row) */
    int aStripRows[YXTW_MAX_STRIPS]; /* rows of the strips in turn (0 ends the list: as many as fit) */
    int nPixelFlavor;        /* answered to ICAP_PIXELFLAVOR; -1 not known */
    TW_UINT16 uPaletteType;  /* for TWPT_PALETTE */
    int nPaletteColors;
    TW_ELEMENT8 aPalette[256];
    int nPages;              /* pages of a batch */
    int nCancelPage;         /* 1-based page the source cancels, 0 none */
    /* lying strips: more columns than the image, shorter rows, more bytes than the buffer */
    uint32_t uExtraColumns;
    uint32_t uShortRow;
    uint32_t uExtraWritten;
    /* the user interface: one letter an action, 's' scan, 'c' close */
    char szUI[16];
    /* failures: the triplet (DAT, MSG) that fails with the condition code */
    TW_UINT16 uFailDat;
    TW_UINT16 uFailMsg;
    TW_UINT16 uFailCode;
    /* capability containers and refusals */
    int nCaps;
    YxTwainCapScript aCaps[YXTW_MAX_CAPS];
    /* file transfers: the source's default name and format */
    char szDefaultFile[256];
    TW_UINT16 uDefaultFormat;
} YxTwainScript;

/* What the manager saw since the last reset. */
typedef struct YxTwainLog {
    int nOpenDSM, nCloseDSM, nOpenDS, nCloseDS, nEnable, nDisable, nReset;
    int nSets;
    struct { TW_UINT16 uCap, uItemType; uint32_t uItem; } aSets[64];
    TW_IMAGELAYOUT LastLayout;
    int bLayoutSet;
    TW_SETUPFILEXFER aFiles[16];
    int nFiles;
} YxTwainLog;

/* Resets the script to a 16 x 8 8-bit gray page, one page, and the log. */
YXPLAT_API void YxTwainScriptReset(void);
YXPLAT_API YxTwainScript *YxTwainScriptGet(void);
YXPLAT_API const YxTwainLog *YxTwainLogGet(void);
/* Which sources the manager lists: bit 0 "Test Source", bit 1 "SANE test". */
YXPLAT_API void YxTwainSetInstalled(int nMask);
/* The answer of the select dialog: a product name, or null for cancel. */
YXPLAT_API void YxTwainSetSelectAnswer(const char *pszName);
/* An option of libsane's test device set at each scan start, after those the
 * capabilities set ("three-pass" "yes", "read-limit-size" "7", ...);
 * a null name clears the list. */
YXPLAT_API void YxTwainSaneOption(const char *pszName, const char *pszValue);
/* The sample value of the scripted pages: page (0-based), plane (0 for
 * chunky data), row and byte of the row. */
YXPLAT_API uint8_t YxTwainTestByte(int nPage, int nPlane, int nRow, int nByte);

#ifdef __cplusplus
}
#endif

#endif
