/* The PostScript interpreter's DLL interface (the gsdll_ entry points) as the
 * PDF plug-in binds it by name from yxgsdll.so. */
#ifndef YX_GSDLL_H
#define YX_GSDLL_H

#include <yx/yxplatform.h>

/* callback messages */
#define GSDLL_STDIN 1
#define GSDLL_STDOUT 2
#define GSDLL_DEVICE 3 /* count 1 opened, 0 closed */
#define GSDLL_SYNC 4
#define GSDLL_PAGE 5
#define GSDLL_SIZE 6
#define GSDLL_POLL 7

typedef int (*GSDLL_CALLBACK)(int nMessage, char *pStr, unsigned long nCount);

typedef int (*PFN_gsdll_revision)(const char **ppProduct, const char **ppCopyright, long *pRevision,
                                  long *pRevisionDate);
typedef int (*PFN_gsdll_init)(GSDLL_CALLBACK pfnCallback, HWND hWnd, int argc, char *argv[]);
typedef int (*PFN_gsdll_execute_begin)(void);
typedef int (*PFN_gsdll_execute_cont)(const char *pStr, int nLength);
typedef int (*PFN_gsdll_execute_end)(void);
typedef int (*PFN_gsdll_exit)(void);
typedef int (*PFN_gsdll_lock_device)(unsigned char *pDevice, int bLock);
typedef HGLOBAL (*PFN_gsdll_copy_dib)(unsigned char *pDevice);
typedef HPALETTE (*PFN_gsdll_copy_palette)(unsigned char *pDevice);
typedef int (*PFN_gsdll_get_bitmap_row)(unsigned char *pDevice, BITMAPINFOHEADER *pHeader, RGBQUAD *pPalette,
                                        unsigned char **ppRow, unsigned int uRow);

/* Test hook of the stand-in: the time a whole job may take before its
 * helper is killed, for jobs started without arguments (probes) and with
 * them (pages), in milliseconds; 0 keeps a value, a negative page bound
 * returns to the setting: YX_PS_TIME_LIMIT seconds, or 20. */
typedef void (*PFN_YxGsTestSetTimeLimits)(int nProbeMs, int nJobMs);

#endif
