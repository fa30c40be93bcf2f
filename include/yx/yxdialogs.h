/* Yorvex imaging dialogs (libyxdialogs.so): modal dialogs for image work.
 * Every caption, label, button text and list entry comes from a replaceable
 * table of 2948 texts (code-page 1252 bytes); the dialogs use the caller's
 * font when one is set, else their own default font. */
#ifndef YX_DIALOGS_H
#define YX_DIALOGS_H

#include <yx/yxkernel.h>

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

#endif
