/* Yorvex imaging dialogs (libyxdialogs.so): modal dialogs for image work.
 * Every caption, label, button text and list entry comes from a replaceable
 * table of 2948 texts (code-page 1252 bytes); the dialogs use the caller's
 * font when one is set, else their own default font. */
#ifndef YX_DIALOGS_H
#define YX_DIALOGS_H

#include <yx/yxkernel.h>
#include <yx/yxplatform.h>
#include <yx/yxplugin.h>

#define YX_DLG_TEXT_COUNT 2948

#define YX_ERR_DLG_CANCELLED (-150)
#define YX_ERR_DLG_CREATE (-151)

/* The help callback: dialog code, control id (or -1 for the Help button),
 * the caller's user data; called with the C convention, result unused. */
typedef void (*YxCOMMDLGHELPCB)(int32_t nDialog, int32_t nControl, void *pUserData);

#define DLG_HELP_FILEOPEN 1
#define DLG_HELP_FILEOPEN95 2
#define DLG_HELP_FILESAVE 3
#define DLG_HELP_FILESAVE95 4
#define DLG_HELP_COLORRES 5
#define DLG_HELP_GETANGLE 6
#define DLG_HELP_GETSIZE 7
#define DLG_HELP_GETFILTER 8
#define DLG_HELP_GETCHANGE 9
#define DLG_HELP_GETRANGE 10
#define DLG_HELP_GETGAMMA 11
#define DLG_HELP_GETNOISE 12
#define DLG_HELP_GETEMBOSS 13
#define DLG_HELP_WINDOWLEVEL 14
#define DLG_HELP_GETEFFECT 15
#define DLG_HELP_GETSHAPE 16
#define DLG_HELP_GETTEXT 17
#define DLG_HELP_GETGRADIENT 18
#define DLG_HELP_GETTRANSITION 19
#define DLG_HELP_GETDIR 20
#define DLG_HELP_GETDIR95 21
#define DLG_HELP_GETRES 22
#define DLG_HELP_CONTOUR 23

/* ---- image-operation dialogs --------------------------------------------
 * Options shared by the eight dialogs (high bits of uFlags). */
#define DLG_IMG_AUTOPROCESS 0x80000000u
#define DLG_IMG_SHOWPREVIEW 0x40000000u
#define DLG_IMG_HIDEBACKCOLOR 0x20000000u
#define DLG_IMG_95CONTEXTHELP 0x10000000u
#define DLG_IMG_SHOWRESIZEOPT 0x08000000u
/* operation codes the single-value dialogs keep with the flags */
#define DLG_IMG_ADDNOISE 28
#define DLG_IMG_GAMMACORRECT 29
#define DLG_IMG_EMBOSS 30
#define DLG_IMG_INTENSITYDETECT 31
/* processes of the change dialog */
#define DLG_IMG_SHARPEN 0x0001u
#define DLG_IMG_BRIGHTNESS 0x0002u
#define DLG_IMG_CONTRAST 0x0004u
#define DLG_IMG_SATURATION 0x0008u
#define DLG_IMG_HISTOCONTRAST 0x0010u
#define DLG_IMG_HUE 0x0020u
#define DLG_IMG_HALFTONE 0x0040u
#define DLG_IMG_POSTERIZE 0x0080u
#define DLG_IMG_MOSAIC 0x0100u
#define DLG_IMG_AVERAGE 0x0200u
#define DLG_IMG_MEDIAN 0x0400u
#define DLG_IMG_OILIFY 0x0800u
#define DLG_IMG_MIN 0x1000u
#define DLG_IMG_MAX 0x2000u
#define DLG_IMG_SOLARIZE 0x4000u
/* filter kinds of the filter dialog */
#define DLG_IMG_GRADIENT 0x01u
#define DLG_IMG_LAPLACIAN 0x02u
#define DLG_IMG_SOBEL 0x04u
#define DLG_IMG_PREWITT 0x08u
#define DLG_IMG_SHIFTDIFF 0x10u
#define DLG_IMG_LINESEG 0x20u
#define DLG_IMG_EROSION 0x40u
#define DLG_IMG_DILATION 0x80u
/* operations of the angle and size dialogs */
#define DLG_IMG_RESIZE 1u
#define DLG_IMG_RESAMPLE 2u
#define DLG_IMG_ROTATE 3u
#define DLG_IMG_SHEAR 4u
#define DLG_IMG_BICUBIC 5u

/* ---- texts and font ----------------------------------------------------
 * -13 for an index of 2948 or more or a null pointer. An empty slot reads
 * as an empty text; setting an empty text empties the slot; -1 when the
 * copy cannot be had (the slot is then empty). */
YX_API int Y_DlgGetStringLen(uint32_t uIndex, uint32_t *puLength);
YX_API int Y_DlgGetString(uint32_t uIndex, char *pszBuffer);
YX_API int Y_DlgSetString(uint32_t uIndex, const char *pszText);
/* The caller's dialog font (owned by the caller; null: the default font);
 * answers the font set before. */
YX_API HFONT Y_DlgSetFont(HFONT hFont);

/* ---- file open -----------------------------------------------------------
 * The caller's record, edited in place (native pointers: 304 bytes on 64-bit
 * systems). */
#define DLG_FO_AUTOPROCESS 0x1u
#define DLG_FO_PROGRESSIVE 0x2u
#define DLG_FO_MULTIPAGE 0x4u
#define DLG_FO_LOADROTATED 0x8u
#define DLG_FO_LOADCOMPRESSED 0x10u
#define DLG_FO_FILEINFO 0x20u
#define DLG_FO_SHOWPREVIEW 0x40u
#define DLG_FO_SHOWSTAMP 0x80u
#define DLG_FO_95STYLE 0x100u
#define DLG_FO_DELPAGE 0x200u
#define DLG_FO_RESDLG 0x400u
#define DLG_FO_NOFILEMUSTEXIST 0x800u
#define DLG_FO_NOPATHMUSTEXIST 0x1000u
#define DLG_GETRES_95CONTEXTHELP 0x2000u
#define DLG_FO_FILEINFO_TOTALPAGES 0x4000u
typedef struct _FILEOPENPARM {
    char szFileName[260];
    struct_YORL_Bitmap *pBitmap;       /* receives the image with auto-process */
    struct_YORL_Bitmap *pThumbnail;    /* a reduced copy or the stamp on OK */
    struct_file_information *pFileInfo;
    int32_t nPageNumber;               /* 1 or more (0 becomes 1) */
    int32_t nPasses;                   /* -2 meaningful only, -1 all, 1-10 */
    uint32_t bLoadCompressed;
    uint32_t bLoadRotated;
    uint32_t bPreviewEnabled;
} _FILEOPENPARM;
/* 1 (with auto-process, the load's status or that of the thumbnail or file
 * information); -150 cancelled; -151 the common dialog failed; -13 a null
 * record or request or auto-process without a bitmap pointer; -10 the name
 * chosen is a directory or missing; -2 no bitmap at OK. */
YX_API int Y_DlgFileOpen(HWND hWndOwner, OPENFILENAMEA *pOfn, _FILEOPENPARM *pParm, uint32_t uFlags,
                         YxCOMMDLGHELPCB pfnHelp, void *pUserData);

/* ---- file save ---------------------------------------------------------
 * The caller's record, edited in place (pointers are native here, so the
 * record is 320 bytes on 64-bit systems). */
#define DLG_FS_AUTOPROCESS 0x1u
#define DLG_FS_PROGRESSIVE 0x2u
#define DLG_FS_MULTIPAGE 0x4u
#define DLG_FS_STAMP 0x8u
#define DLG_FS_QFACTOR 0x10u
#define DLG_FS_95STYLE 0x20u
#define DLG_SAVE_OVERWRITE 0
#define DLG_SAVE_APPEND 1
#define DLG_SAVE_REPLACE 2
#define DLG_SAVE_INSERT 3
typedef struct _FILESAVEPARM {
    char szFileName[260];
    struct_YORL_Bitmap *pBitmap;
    int32_t nBitsPerPixel;  /* with nFormat, the initial entry; the chosen row's depth */
    int32_t nFormat;        /* FILE_CMP becomes FILE_YORL */
    int32_t nQFactor;       /* 0 after a lossless choice */
    int32_t nMultipage;     /* DLG_SAVE_ */
    uint32_t uFlag;         /* not used by the dialog */
    uint32_t bProgressive;
    int32_t nPasses;        /* -2 meaningful only, -1 all, 1-10 */
    uint32_t bSaveWithStamp;
    int32_t nStampBits;     /* 8 or 24 */
    int32_t nStampWidth;    /* 1-255 */
    int32_t nStampHeight;   /* 1-255 */
    int32_t nPageNumber;
    int32_t nSubFormat;     /* position in the shown sub-format list, or -1 */
} _FILESAVEPARM;
/* A caller's list entry: a row of the format table and the sub-formats it
 * offers (bit i: the row's sub-format i; 0: none, the row's own format). */
typedef struct _FILESAVEFORMAT {
    int32_t nRow;
    uint32_t uSubFormats;
} _FILESAVEFORMAT;
/* Rows of the format table. */
#define DLG_FS_YORL24 0
#define DLG_FS_YORL8 1
#define DLG_FS_YORL1BIT 2
#define DLG_FS_JFIF24 3
#define DLG_FS_JFIF16 4
#define DLG_FS_JFIF12 5
#define DLG_FS_JFIF8 6
#define DLG_FS_CALS 7
#define DLG_FS_PNG1 8
#define DLG_FS_PNG4 9
#define DLG_FS_PNG8 10
#define DLG_FS_PNG24 11
#define DLG_FS_PNG32 12
#define DLG_FS_DICOM8 13
#define DLG_FS_DICOM16 14
#define DLG_FS_DICOM24 15
#define DLG_FS_FAX 16
#define DLG_FS_EPS 17
#define DLG_FS_EXIF 18
#define DLG_FS_FPX24 19
#define DLG_FS_FPX8 20
#define DLG_FS_IMG 21
#define DLG_FS_GIF1 22
#define DLG_FS_GIF2 23
#define DLG_FS_GIF3 24
#define DLG_FS_GIF4 25
#define DLG_FS_GIF5 26
#define DLG_FS_GIF6 27
#define DLG_FS_GIF7 28
#define DLG_FS_GIF8 29
#define DLG_FS_IOCA 30
#define DLG_FS_MODCA 31
#define DLG_FS_PCT1 32
#define DLG_FS_PCT4 33
#define DLG_FS_PCT8 34
#define DLG_FS_PCT24 35
#define DLG_FS_MAC 36
#define DLG_FS_AWD 37
#define DLG_FS_MSP 38
#define DLG_FS_OS2BMP1 39
#define DLG_FS_OS2BMP4 40
#define DLG_FS_OS2BMP8 41
#define DLG_FS_OS2BMP24 42
#define DLG_FS_PCX1 43
#define DLG_FS_PCX4 44
#define DLG_FS_PCX8 45
#define DLG_FS_PCX24 46
#define DLG_FS_PSD1 47
#define DLG_FS_PSD8 48
#define DLG_FS_PSD24 49
#define DLG_FS_RAS1 50
#define DLG_FS_RAS4 51
#define DLG_FS_RAS8 52
#define DLG_FS_RAS24 53
#define DLG_FS_RAS32 54
#define DLG_FS_TGA8 55
#define DLG_FS_TGA16 56
#define DLG_FS_TGA24 57
#define DLG_FS_TGA32 58
#define DLG_FS_TIFF1 59
#define DLG_FS_TIFF2 60
#define DLG_FS_TIFF3 61
#define DLG_FS_TIFF4 62
#define DLG_FS_TIFF5 63
#define DLG_FS_TIFF6 64
#define DLG_FS_TIFF7 65
#define DLG_FS_TIFF8 66
#define DLG_FS_TIFF12 67
#define DLG_FS_TIFF16 68
#define DLG_FS_TIFF24 69
#define DLG_FS_TIFF32 70
#define DLG_FS_BMP1 71
#define DLG_FS_BMP4 72
#define DLG_FS_BMP8 73
#define DLG_FS_BMP16 74
#define DLG_FS_BMP24 75
#define DLG_FS_BMP32 76
#define DLG_FS_WFX 77
#define DLG_FS_WMF8 78
#define DLG_FS_WMF24 79
#define DLG_FS_EMF8 80
#define DLG_FS_EMF24 81
#define DLG_FS_WPG1 82
#define DLG_FS_WPG4 83
#define DLG_FS_WPG8 84
#define DLG_FS_ICO1 85
#define DLG_FS_ICO4 86
#define DLG_FS_ICO8 87
#define DLG_FS_ICO24 88
#define DLG_FS_CUR1 89
#define DLG_FS_CUR4 90
#define DLG_FS_CUR8 91
#define DLG_FS_CUR24 92
#define DLG_FS_JBIG1 93
#define DLG_FS_JBIG2 94
#define DLG_FS_JBIG3 95
#define DLG_FS_JBIG4 96
#define DLG_FS_JBIG5 97
#define DLG_FS_JBIG6 98
#define DLG_FS_JBIG7 99
#define DLG_FS_JBIG8 100
#define DLG_FS_CUT 101
#define DLG_FS_PPM 102
#define DLG_FS_PGM 103
#define DLG_FS_PBM 104
#define DLG_FS_IFF1 105
#define DLG_FS_IFF2 106
#define DLG_FS_IFF3 107
#define DLG_FS_IFF4 108
#define DLG_FS_IFF5 109
#define DLG_FS_IFF6 110
#define DLG_FS_IFF7 111
#define DLG_FS_IFF8 112
#define DLG_FS_IFF24 113
#define DLG_FS_XBM 114
#define DLG_FS_XPM8 115
#define DLG_FS_XPM16 116
#define DLG_FS_XPM24 117
#define DLG_FS_XPM32 118
#define DLG_FS_ITG 119
#define DLG_FS_TIFF48 120
#define DLG_FS_TIFF64 121
#define DLG_FS_FLC8 122
#define DLG_FS_ANI1 123
#define DLG_FS_ANI4 124
#define DLG_FS_ANI8 125
#define DLG_FS_ANI24 126
#define DLG_FS_XWD10_1 127
#define DLG_FS_XWD10_4 128
#define DLG_FS_XWD10_8 129
#define DLG_FS_XWD11_1 130
#define DLG_FS_XWD11_4 131
#define DLG_FS_XWD11_8 132
#define DLG_FS_XWD11_16 133
#define DLG_FS_XWD11_24 134
#define DLG_FS_XWD11_32 135
#define DLG_FS_SGI8 136
#define DLG_FS_SGI24 137
#define DLG_FS_SGI32 138
#define DLG_FS_CLP1 139
#define DLG_FS_CLP4 140
#define DLG_FS_CLP8 141
#define DLG_FS_CLP24 142
#define DLG_FS_RAW 143
#define DLG_FS_PDF1 144
#define DLG_FS_PDF2 145
#define DLG_FS_PDF4 146
#define DLG_FS_PDF8 147
#define DLG_FS_PDF24 148
/* 1 when a name was chosen (with auto-process, the save's status); -150
 * cancelled; -151 the common dialog failed; -13 a null record or request,
 * a list row outside 0-148 or a null list with a positive count; -2
 * auto-process without an allocated bitmap; -1 no memory. The request's
 * filter list and default extension point into the call's own storage. */
YX_API int Y_DlgFileSave(HWND hWndOwner, OPENFILENAMEA *pOfn, _FILESAVEPARM *pParm, uint32_t uFlags,
                         const _FILESAVEFORMAT *pFormats, int32_t nCount, YxCOMMDLGHELPCB pfnHelp, void *pUserData);

/* ---- directory ------------------------------------------------------------
 * The folder chosen goes into the caller's buffer (cut to size - 1 and
 * terminated); the filter index is written only on success. -13 for a null
 * buffer or index pointer or a size of 0 or less; -150 cancelled; -151 the
 * common dialog failed. */
#define DLG_GD_95STYLE 0x1u
#define DLG_GD_95CONTEXTHELP 0x2u
YX_API int Y_DlgGetDirectory(HWND hWndOwner, char *pszDirectory, int32_t nBufferSize, const char *pszFilter,
                             uint32_t *puFilterIndex, const char *pszTitle, uint32_t uFlags, YxCOMMDLGHELPCB pfnHelp,
                             void *pUserData);

/* ---- colour resolution --------------------------------------------------- */
#define DLG_CR_SHOWPREVIEW 0x1u
#define DLG_CR_AUTOPROCESS 0x2u
#define DLG_CR_1BIT 0x4u
#define DLG_CR_2BIT 0x8u
#define DLG_CR_3BIT 0x10u
#define DLG_CR_4BIT 0x20u
#define DLG_CR_5BIT 0x40u
#define DLG_CR_6BIT 0x80u
#define DLG_CR_7BIT 0x100u
#define DLG_CR_8BIT 0x200u
#define DLG_CR_12BIT 0x400u
#define DLG_CR_16BIT 0x800u
#define DLG_CR_24BIT 0x1000u
#define DLG_CR_32BIT 0x2000u
#define DLG_CR_BITALL 0x3FFCu
#define DLG_CR_DITHER_NONE 0x4000u
#define DLG_CR_DITHER_FLOYD 0x8000u
#define DLG_CR_DITHER_STUCKI 0x10000u
#define DLG_CR_DITHER_BURKES 0x20000u
#define DLG_CR_DITHER_SIERRA 0x40000u
#define DLG_CR_DITHER_STEVENSON 0x80000u
#define DLG_CR_DITHER_JARVIS 0x100000u
#define DLG_CR_DITHER_CLUSTER 0x200000u
#define DLG_CR_DITHER_ORDERED 0x400000u
#define DLG_CR_DITHER_ALL 0x7FC000u
#define DLG_CR_PAL_FIXED 0x800000u
#define DLG_CR_PAL_OPTIMIZED 0x1000000u
#define DLG_CR_PAL_IDENTITY 0x2000000u
#define DLG_CR_PAL_NETSCAPE 0x4000000u
#define DLG_CR_PAL_ALL 0x7800000u
#define DLG_CR_ORDER 0x8000000u
#define DLG_CR_95CONTEXTHELP 0x10000000u
/* 0x20000000 and 0x40000000 offer 48 and 64 bits per pixel. The depth and
 * the colour-resolution flags (dither << 16 | palette, or the order 0, 4,
 * 128) are written back whatever the outcome. */
YX_API int Y_DlgColorRes(HWND hWndOwner, struct_YORL_Bitmap *pBitmap, int32_t *pnBitsPerPixel,
                         uint32_t *puColorResFlags, uint32_t uFlags, YxCOMMDLGHELPCB pfnHelp, void *pUserData);

/* ---- contour filter ------------------------------------------------------ */
#define DLG_CONTOUR_THIN 0
#define DLG_CONTOUR_LINK_BLACKWHITE 1
#define DLG_CONTOUR_LINK_GRAY 2
#define DLG_CONTOUR_LINK_COLOR 3
#define DLG_CONTOUR_APPROX_COLOR 4
#define DLG_CONTOUR_OPTION_THIN 0x1u
#define DLG_CONTOUR_OPTION_LINK_BW 0x2u
#define DLG_CONTOUR_OPTION_LINK_GRAY 0x4u
#define DLG_CONTOUR_OPTION_LINK_COLOR 0x8u
#define DLG_CONTOUR_OPTION_APPROX_COLOR 0x10u
#define DLG_CONTOUR_SHOWPREVIEW 0x1u
#define DLG_CONTOUR_AUTOPROCESS 0x2u
#define DLG_CONTOUR_OPTION 0x4u
#define DLG_CONTOUR_THRESHOLD 0x8u
#define DLG_CONTOUR_DELTADIRECTION 0x10u
#define DLG_CONTOUR_MAXIMUMERROR 0x20u
#define DLG_CONTOUR_95CONTEXTHELP 0x40u
#pragma pack(push, 1)
typedef struct _CONTOURDLGPARM {
    uint32_t uStructSize;    /* 18 */
    int16_t nThreshold;      /* 1-254, else 15 */
    int16_t nDeltaDirection; /* 1-64, else 35 */
    int16_t nMaximumError;   /* 0-255, else 5 */
    int32_t nOption;         /* 0-4 */
    uint32_t uOptionFlags;   /* the options the list offers */
} CONTOURDLGPARM;
#pragma pack(pop)
/* The record is edited in place (also after Cancel). */
YX_API int Y_DlgContourFilter(HWND hWndOwner, struct_YORL_Bitmap *pBitmap, CONTOURDLGPARM *pParam, uint32_t uFlags,
                              YxCOMMDLGHELPCB pfnHelp, void *pUserData);

/* ---- window level ------------------------------------------------------- */
#define DLG_WL_SHOWPREVIEW 0x1u
#define DLG_WL_AUTOPROCESS 0x2u
#define DLG_WL_95CONTEXTHELP 0x4u
/* The low and high level of a 12- or 16-bit gray bitmap and the start and
 * end colour; the caller's table is filled on every repaint of the scale
 * (2 to the power of high bit - low bit + 1 entries). The levels are clamped
 * and written back before the dialog opens and again when it ends (also
 * after Cancel). -13 for a null pointer, a high bit over the depth or a
 * bitmap that is not gray, -2 without a bitmap, -27 for another depth. */
YX_API int Y_DlgWindowLevel(HWND hWndOwner, struct_YORL_Bitmap *pBitmap, RGBQUAD *pLUT, uint32_t uLUTLength,
                            int nLowBit, int nHighBit, uint32_t *puLowLevel, uint32_t *puHighLevel, COLORREF *pcrStart,
                            COLORREF *pcrEnd, uint32_t uFlags, YxCOMMDLGHELPCB pfnHelp, void *pUserData);
/* The window procedure of the window-level dialog's slider ("UVO_SLIDER_32"). */
YX_API LRESULT CALLBACK SliderWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

/* Each dialog answers 1 (OK), the status of the operation applied with
 * DLG_IMG_AUTOPROCESS, -150 (Cancel), -151 (no dialog), -13 (a null value
 * pointer or bad flags), -2 (auto-process or preview without an allocated
 * bitmap) or the status of a failed preview step. Noise range and emboss
 * depth are edited as 0-100 and given back x 10 after OK. */
YX_API int Y_DlgGetGamma(HWND hWndOwner, struct_YORL_Bitmap *pBitmap, uint32_t *puGamma, uint32_t uFlags,
                         YxCOMMDLGHELPCB pfnHelp, void *pUserData);
YX_API int Y_DlgGetNoise(HWND hWndOwner, struct_YORL_Bitmap *pBitmap, uint32_t *puRange, uint32_t *puChannel,
                         uint32_t uFlags, YxCOMMDLGHELPCB pfnHelp, void *pUserData);
YX_API int Y_DlgGetEmboss(HWND hWndOwner, struct_YORL_Bitmap *pBitmap, uint32_t *puDirection, uint32_t *puDepth,
                          uint32_t uFlags, YxCOMMDLGHELPCB pfnHelp, void *pUserData);
YX_API int Y_DlgGetRange(HWND hWndOwner, struct_YORL_Bitmap *pBitmap, uint32_t *puLow, uint32_t *puHigh,
                         uint32_t uFlags, YxCOMMDLGHELPCB pfnHelp, void *pUserData);
/* The change dialog: one of the offered processes and its value (the five
 * percentages given back x 10); *puProcess the chosen process bit after OK,
 * else the flags as passed. */
YX_API int Y_DlgGetChange(HWND hWndOwner, struct_YORL_Bitmap *pBitmap, int32_t *pnChange, uint32_t *puProcess,
                          uint32_t uFlags, YxCOMMDLGHELPCB pfnHelp, void *pUserData);
/* The filter dialog: the chosen predefined filter's number, as a spatial
 * (pointer value) or binary output; *pbSpatial 1 or 0 for the kind kept. */
YX_API int Y_DlgGetFilter(HWND hWndOwner, struct_YORL_Bitmap *pBitmap, void **ppSpatialFilter, void **ppBinaryFilter,
                          uint32_t *pbSpatial, uint32_t uFlags, YxCOMMDLGHELPCB pfnHelp, void *pUserData);
/* Rotate (flags & 3 == 3) or shear (4): the angle in hundredths of a degree,
 * clockwise; *puFlag the resize (rotate) or horizontal (shear) choice;
 * *puResizeFlags the resampling quality (0, 2, 4; with
 * DLG_IMG_SHOWRESIZEOPT it must be given); pcrBack the background colour. */
YX_API int Y_DlgGetAngle(HWND hWndOwner, struct_YORL_Bitmap *pBitmap, int32_t *pnAngle, uint32_t *puFlag,
                         uint32_t *puResizeFlags, COLORREF *pcrBack, uint32_t uFlags, YxCOMMDLGHELPCB pfnHelp,
                         void *pUserData);
/* Resize (1), resample (2) or bicubic resize (5): a new width and height. */
YX_API int Y_DlgGetSize(HWND hWndOwner, struct_YORL_Bitmap *pBitmap, int32_t *pnWidth, int32_t *pnHeight,
                        uint32_t uFlags, YxCOMMDLGHELPCB pfnHelp, void *pUserData);

/* ---- paint effect ------------------------------------------------------- */
#define DLG_EFX_SHOWPREVIEW 0x00000001u
#define DLG_EFX_AUTOPREVIEW 0x00000002u
#define DLG_EFX_DELAY 0x00000004u
#define DLG_EFX_GRAIN 0x00000008u
#define DLG_EFX_PASSES 0x00000010u
#define DLG_EFX_TRANSPARENT 0x00000020u
#define DLG_EFX_WAND 0x00000040u
#define DLG_EFX_NO_TREEVIEW 0x00000080u
#define DLG_EFX_CLASS_NONE 0x00000100u
#define DLG_EFX_CLASS_WIPE 0x00000200u
#define DLG_EFX_CLASS_WIPERECT 0x00000400u
#define DLG_EFX_CLASS_WIPECIRCLE 0x00000800u
#define DLG_EFX_CLASS_PUSH 0x00001000u
#define DLG_EFX_CLASS_SLIDE 0x00002000u
#define DLG_EFX_CLASS_ROLL 0x00004000u
#define DLG_EFX_CLASS_ROTATE 0x00008000u
#define DLG_EFX_CLASS_ZOOM 0x00010000u
#define DLG_EFX_CLASS_DRIP 0x00020000u
#define DLG_EFX_CLASS_BLIND 0x00040000u
#define DLG_EFX_CLASS_RANDOM 0x00080000u
#define DLG_EFX_CLASS_CHECK 0x00100000u
#define DLG_EFX_CLASS_BLOCKS 0x00200000u
#define DLG_EFX_CLASS_CIRCLE 0x00400000u
#define DLG_EFX_CLASS_ELLIPSE 0x00800000u
#define DLG_EFX_95CONTEXTHELP 0x01000000u
typedef struct _EFXDLGPARM {
    uint32_t uStructSize;   /* 36 */
    uint32_t uEffect;       /* a code of an offered class */
    uint32_t uGrain;        /* 1-256, else 1 */
    uint32_t uDelay;        /* 0-999 ms, else 20 */
    uint32_t uMaxPass;      /* 1-64, else 1 */
    BOOL bTransparent;
    COLORREF crTransparent;
    uint32_t uWandWidth;    /* 0-256, else 0 */
    COLORREF crWand;
} EFXDLGPARM;
/* The record is clamped, then edited in place (also after Cancel). 1 OK,
 * -150 Cancel, -13 no record or no class offered, -16 the effects library or
 * its painter missing, -2 a preview without an allocated bitmap, -151 no
 * dialog. The effects library is loaded for the call and freed after it. */
YX_API int Y_DlgGetEffect(HWND hWndOwner, struct_YORL_Bitmap *pBitmap, EFXDLGPARM *pEfxDlgParm, uint32_t uFlags,
                          YxCOMMDLGHELPCB pfnHelp, void *pUserData);

/* ---- gradient ----------------------------------------------------------- */
#define DLG_GRAD_SHOWPREVIEW 0x001u
#define DLG_GRAD_AUTOPREVIEW 0x002u
#define DLG_GRAD_STARTCOLOR 0x004u
#define DLG_GRAD_ENDCOLOR 0x008u
#define DLG_GRAD_STEPS 0x010u
#define DLG_GRAD_NO_TREEVIEW 0x020u
#define DLG_GRAD_CLASS_LINEAR 0x040u
#define DLG_GRAD_CLASS_ANGULAR 0x080u
#define DLG_GRAD_CLASS_RECTANGULAR 0x100u
#define DLG_GRAD_CLASS_ELLIPTICAL 0x200u
#define DLG_GRAD_CLASS_CONICAL 0x400u
#define DLG_GRAD_95CONTEXTHELP 0x800u
typedef struct _GRADDLGPARM {
    uint32_t uStructSize; /* 20 */
    uint32_t uStyle;      /* a style of an offered class */
    COLORREF crStart;
    COLORREF crEnd;
    uint32_t uSteps;      /* 2-256 after OK */
} GRADDLGPARM;
/* Not clamped; edited in place (also after Cancel). 1 OK, -150 Cancel, -13
 * no record or no class offered, -16 the effects library or its gradient
 * fill missing, -151 no dialog. */
YX_API int Y_DlgGetGradient(HWND hWndOwner, struct_YORL_Bitmap *pBitmap, GRADDLGPARM *pGradDlgParm, uint32_t uFlags,
                            YxCOMMDLGHELPCB pfnHelp, void *pUserData);

/* ---- shape ---------------------------------------------------------------- */
#define DLG_SHAPE_SHOWPREVIEW 0x00000001u
#define DLG_SHAPE_AUTOPREVIEW 0x00000002u
#define DLG_SHAPE_BACKSTYLE 0x00000004u
#define DLG_SHAPE_FILLSTYLE 0x00000008u
#define DLG_SHAPE_FORE_BACK_COLOR 0x00000010u
#define DLG_SHAPE_BORDERSTYLE 0x00000020u
#define DLG_SHAPE_BORDERWIDTH 0x00000040u
#define DLG_SHAPE_BORDERCOLOR 0x00000080u
#define DLG_SHAPE_INNERSTYLE 0x00000100u
#define DLG_SHAPE_INNERWIDTH 0x00000200u
#define DLG_SHAPE_INNER_HILITE_SHADOW 0x00000400u
#define DLG_SHAPE_OUTERSTYLE 0x00000800u
#define DLG_SHAPE_OUTERWIDTH 0x00001000u
#define DLG_SHAPE_OUTER_HILITE_SHADOW 0x00002000u
#define DLG_SHAPE_SHADOWCOLOR 0x00004000u
#define DLG_SHAPE_SHADOW_X_Y 0x00008000u
#define DLG_SHAPE_BROWSEIMAGE 0x00010000u
#define DLG_SHAPE_NO_TREEVIEW 0x00020000u
#define DLG_SHAPE_CLASS_SQUARE 0x00040000u
#define DLG_SHAPE_CLASS_RECTANGLE 0x00080000u
#define DLG_SHAPE_CLASS_PARALLELOGRAM 0x00100000u
#define DLG_SHAPE_CLASS_TRAPEZOID 0x00200000u
#define DLG_SHAPE_CLASS_TRIANGLE 0x00400000u
#define DLG_SHAPE_CLASS_OTHER 0x00800000u
#define DLG_SHAPE_CLASS_CIRCLE 0x01000000u
#define DLG_SHAPE_CLASS_ELLIPSE 0x02000000u
#define DLG_SHAPE_CLASS_STAR 0x04000000u
#define DLG_SHAPE_CLASS_CROSS 0x08000000u
#define DLG_SHAPE_CLASS_ARROW 0x10000000u
#define DLG_SHAPE_95CONTEXTHELP 0x20000000u
typedef struct _SHAPEDLGPARM {
    uint32_t uStructSize; /* 80 */
    uint32_t uShape;
    COLORREF crBack;
    uint32_t uBackStyle;  /* 0-4, else 0 */
    COLORREF crFill;
    uint32_t uFillStyle;  /* 0-7 */
    COLORREF crBorder;
    uint32_t uBorderStyle; /* 0-5 */
    uint32_t uBorderWidth; /* 0-5000 */
    COLORREF crInnerHilite;
    COLORREF crInnerShadow;
    uint32_t uInnerStyle; /* 0-2 */
    uint32_t uInnerWidth; /* 0-5000 */
    COLORREF crOuterHilite;
    COLORREF crOuterShadow;
    uint32_t uOuterStyle; /* 0-2 */
    uint32_t uOuterWidth; /* 0-5000 */
    int32_t nShadowX;     /* -5000..5000 */
    int32_t nShadowY;
    COLORREF crShadow;
} SHAPEDLGPARM;
/* Edited in place (also after Cancel). pBackBitmap (or null) is the picture
 * of the tiled background styles; the dialog may allocate it or load a new
 * picture into it, and the caller frees it. 1 OK, -150 Cancel, -13 no
 * record or no class offered, -16 the effects library or its shape drawing
 * missing, -151 no dialog. */
YX_API int Y_DlgGetShape(HWND hWndOwner, struct_YORL_Bitmap *pBitmap, struct_YORL_Bitmap *pBackBitmap,
                         SHAPEDLGPARM *pShapeDlgParm, uint32_t uFlags, YxCOMMDLGHELPCB pfnHelp, void *pUserData);

/* ---- text ------------------------------------------------------------------ */
#define DLG_TEXT_SHOWPREVIEW 0x0001u
#define DLG_TEXT_AUTOPREVIEW 0x0002u
#define DLG_TEXT_SAMPLETEXT 0x0004u
#define DLG_TEXT_STYLE 0x0008u
#define DLG_TEXT_COLOR 0x0010u
#define DLG_TEXT_BORDERCOLOR 0x0020u
#define DLG_TEXT_ALIGN 0x0040u
#define DLG_TEXT_ANGLE 0x0080u
#define DLG_TEXT_WORDWRAP 0x0100u
#define DLG_TEXT_FONT 0x0200u
#define DLG_TEXT_FOREIMAGE 0x0400u
#define DLG_TEXT_BROWSEIMAGE 0x0800u
#define DLG_TEXT_SHADOWCOLOR 0x1000u
#define DLG_TEXT_SHADOW_X_Y 0x2000u
#define DLG_TEXT_95CONTEXTHELP 0x4000u
/* The size callers put in uStructSize: the record's size with 32-bit
 * pointers and handles (here they are as wide as the platform's). */
#define DLG_TEXTDLGPARM_SIZE 56u
typedef struct _TEXTDLGPARM {
    uint32_t uStructSize;   /* DLG_TEXTDLGPARM_SIZE */
    char *pszSampleText;    /* the caller's buffer, edited in place */
    uint32_t uSampleTextLen; /* its size, the terminating zero included */
    int32_t nAngle;         /* tenths of a degree, -3599..3599 */
    uint32_t uStyle;        /* 0-11 */
    uint32_t uAlign;        /* 0x00/0x10/0x20 | 0x000/0x100/0x200 */
    BOOL bWordWrap;
    HFONT hFont;
    COLORREF crText;
    COLORREF crBorder;
    COLORREF crShadow;
    int32_t nShadowX;       /* -5000..5000 */
    int32_t nShadowY;
    BOOL bUseForeImage;
} TEXTDLGPARM;
/* Edited in place (also after Cancel). A font the caller gives is used; one
 * the user picks replaces the font in hFont (deleting it) and belongs to the
 * caller. Without a font the dialog makes one, the caller's with
 * DLG_TEXT_FONT; otherwise it is deleted on return and hFont set to null.
 * 1 OK, -150 Cancel, -13 no record or a sample-text row without a buffer,
 * -2 a foreground picture row without a bitmap, -16 the effects library or
 * its text drawing missing, -151 no dialog. */
YX_API int Y_DlgGetText(HWND hWndOwner, struct_YORL_Bitmap *pBitmap, struct_YORL_Bitmap *pForeBitmap,
                        TEXTDLGPARM *pTextDlgParm, uint32_t uFlags, YxCOMMDLGHELPCB pfnHelp, void *pUserData);

/* ---- transition ------------------------------------------------------------ */
#define DLG_TRANS_SHOWPREVIEW 0x001u
#define DLG_TRANS_AUTOPREVIEW 0x002u
#define DLG_TRANS_FORECOLOR 0x004u
#define DLG_TRANS_BACKCOLOR 0x008u
#define DLG_TRANS_DELAY 0x010u
#define DLG_TRANS_GRAIN 0x020u
#define DLG_TRANS_EFFECT 0x040u
#define DLG_TRANS_PASSES 0x080u
#define DLG_TRANS_WAND 0x100u
#define DLG_TRANS_TRANSPARENT 0x200u
#define DLG_TRANS_GRADIENT 0x400u
#define DLG_TRANS_95CONTEXTHELP 0x800u
typedef struct _TRANSDLGPARM {
    uint32_t uStructSize; /* 52 */
    uint32_t uStyle;      /* 0-6 a pattern, 1000 and above a gradient style */
    COLORREF crBack;
    COLORREF crFore;
    uint32_t uGradientSteps;
    uint32_t uEffect;
    uint32_t uGrain;      /* 1-256, else 1 */
    uint32_t uDelay;      /* 0-999, else 20 */
    uint32_t uMaxPass;    /* 1-64, else 1 */
    BOOL bTransparent;
    COLORREF crTransparent;
    uint32_t uWandWidth;  /* 0-256, else 0 */
    COLORREF crWand;
} TRANSDLGPARM;
/* Clamped, then edited in place (also after Cancel); the gradient and effect
 * buttons run the gradient and paint-effect dialogs on top. 1 OK, -150
 * Cancel, -13 no record, -16 the effects library or one of its three entries
 * missing, -2 a preview without an allocated bitmap, -151 no dialog, or the
 * status of a sample bitmap that could not be made. */
YX_API int Y_DlgGetTransition(HWND hWndOwner, struct_YORL_Bitmap *pBitmap, TRANSDLGPARM *pTransDlgParm,
                              uint32_t uFlags, YxCOMMDLGHELPCB pfnHelp, void *pUserData);

#endif
