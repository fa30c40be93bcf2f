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

#endif
