/* yxcapture: video capture through a capture window (stand-in: the drivers
 * are fakes that tests describe with YxCapTestSetDrivers; a capture makes
 * test-pattern frames and writes them as an uncompressed AVI work file). */
#ifndef YX_CAPTURE_H
#define YX_CAPTURE_H

#include <yx/yxplatform.h>

#include <stdint.h>

/* Y_CapIsOptionAvailable / Y_CapDisplayDlg: driver dialogs and overlay. */
#define YX_CAP_DLG_COMPRESSION 3
#define YX_CAP_DLG_DISPLAY 5
#define YX_CAP_DLG_FORMAT 6
#define YX_CAP_DLG_SOURCE 7
#define YX_CAP_OVERLAY 9
/* Wave format capability bits 0x1 .. 0x800 (11.025, 22.05, 44.1 kHz; mono
 * and stereo; 8 and 16 bits) are options too. */

/* The options record (48 bytes, no pointers). */
typedef struct YXCAPOPTIONS {
    uint32_t dwRequestMicroSecPerFrame; /* 0: from fFramesPerSec */
    int32_t fMakeUserHitOKToCapture;
    int32_t fCaptureAudio;              /* byte 8 */
    uint32_t wNumVideoRequested;        /* frames kept in memory (not used here) */
    int32_t fLimitEnabled;              /* byte 16 */
    int32_t wTimeLimit;                 /* byte 20, seconds */
    float fFramesPerSec;                /* byte 24 */
    int32_t fSyncAudio;                 /* byte 28 */
    int32_t fReserved1;                 /* byte 32 */
    int32_t fReserved2;                 /* byte 36 */
    uint32_t dwFramesLimit;             /* frames captured at most without a time limit (0: 100) */
    uint32_t dwReserved;
} YXCAPOPTIONS;

typedef struct YXWAVEFORMATEX {        /* 18 bytes as stored */
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
} YXWAVEFORMATEX;

typedef int (*YXCAPENUMPROC)(int nIndex, const char *pszName, void *pReserved, void *pUser);
typedef int (*YXCAPSTATUSPROC)(void *pReserved, void *pUser);

typedef HWND (*PFN_Y_CapCreateWin)(const char *pszTitle, DWORD dwStyle, int x, int y, int cx, int cy, HWND hParent);
typedef int (*PFN_Y_CapEnumDrivers)(YXCAPENUMPROC pfn, void *pUser);
typedef int (*PFN_Y_CapWinInt)(HWND hCap, int nValue);
typedef int (*PFN_Y_CapWin)(HWND hCap);
typedef int (*PFN_Y_CapGetVidFormat)(HWND hCap, void *pBuffer, uint32_t *pnSize);
typedef int (*PFN_Y_CapSetPreview)(HWND hCap, BOOL bOn, float fFramesPerSec, int nReserved);
typedef int (*PFN_Y_CapSetWorkFile)(HWND hCap, const char *pszFile, int nSize);
typedef int (*PFN_Y_CapOptions)(HWND hCap, YXCAPOPTIONS *pOptions);
typedef int (*PFN_Y_CapGetAudFromID)(YXWAVEFORMATEX *pFormat, uint32_t uFormatBit);
typedef int (*PFN_Y_CapSetAudFormat)(HWND hCap, const YXWAVEFORMATEX *pFormat, int cbFormat);
typedef int (*PFN_Y_CapSetStatusCB)(HWND hCap, YXCAPSTATUSPROC pfn, void *pUser);
typedef int (*PFN_Y_CapSetMMCallbacks)(HWND hCap, void *p1, void *p2, void *p3, void *p4);

/* A (hidden-capable) window of the library; the handle of the other calls. */
YX_EXTERN_C YX_EXPORT HWND Y_CapCreateWin(const char *pszTitle, DWORD dwStyle, int x, int y, int cx, int cy,
                                          HWND hParent);
/* Calls pfn once per driver; the count of drivers. */
YX_EXTERN_C YX_EXPORT int Y_CapEnumDrivers(YXCAPENUMPROC pfn, void *pUser);
/* 1 when connected; -13 for a bad window or driver index. */
YX_EXTERN_C YX_EXPORT int Y_CapConnect(HWND hCap, int nDriver);
YX_EXTERN_C YX_EXPORT int Y_CapDisconnect(HWND hCap);
YX_EXTERN_C YX_EXPORT int Y_CapIsOptionAvailable(HWND hCap, int nOption);
/* The fake driver's dialog: counted (YxCapTestState), nothing shown. */
YX_EXTERN_C YX_EXPORT int Y_CapDisplayDlg(HWND hCap, int nDialog);
/* pBuffer null: *pnSize gets the size (a BITMAPINFOHEADER); else filled. */
YX_EXTERN_C YX_EXPORT int Y_CapGetVidFormat(HWND hCap, void *pBuffer, uint32_t *pnSize);
YX_EXTERN_C YX_EXPORT int Y_CapSetPreview(HWND hCap, BOOL bOn, float fFramesPerSec, int nReserved);
YX_EXTERN_C YX_EXPORT int Y_CapSetOverlay(HWND hCap, BOOL bOn);
/* A name with size -1 sets the work file; a null name sets its size. */
YX_EXTERN_C YX_EXPORT int Y_CapSetWorkFile(HWND hCap, const char *pszFile, int nSize);
YX_EXTERN_C YX_EXPORT int Y_CapGetOptions(HWND hCap, YXCAPOPTIONS *pOptions);
YX_EXTERN_C YX_EXPORT int Y_CapSetOptions(HWND hCap, YXCAPOPTIONS *pOptions);
YX_EXTERN_C YX_EXPORT int Y_CapGetAudFromID(YXWAVEFORMATEX *pFormat, uint32_t uFormatBit);
YX_EXTERN_C YX_EXPORT int Y_CapSetAudFormat(HWND hCap, const YXWAVEFORMATEX *pFormat, int cbFormat);
YX_EXTERN_C YX_EXPORT int Y_CapSetStatusCB(HWND hCap, YXCAPSTATUSPROC pfn, void *pUser);
/* Captures synchronously: frames at the options' rate for the time limit
 * (or up to dwFramesLimit), the status callback after each frame (0 from it
 * or Y_CapStopCapture ends the capture early), then writes the work file.
 * The count of frames captured, or an error status. */
YX_EXTERN_C YX_EXPORT int Y_CapStartCapture(HWND hCap);
YX_EXTERN_C YX_EXPORT int Y_CapStopCapture(HWND hCap);
YX_EXTERN_C YX_EXPORT int Y_CapSetMMCallbacks(HWND hCap, void *p1, void *p2, void *p3, void *p4);

/* ---- test hooks ---- */
typedef struct YxCapTestDriver {
    const char *pszName;
    uint32_t uOptions;   /* bit n: option n available (3, 5, 6, 7, 9) */
    uint32_t uWaveBits;  /* wave format bits offered */
    int nWidth, nHeight; /* frame size */
} YxCapTestDriver;
typedef struct YxCapTestState {
    int nConnected;       /* driver index, -1 none */
    int nDialogs[10];     /* Y_CapDisplayDlg calls by code */
    BOOL bPreview, bOverlay;
    float fPreviewRate;
    char szWorkFile[260];
    int nFileSize;
    YXWAVEFORMATEX audio;
} YxCapTestState;
/* Replaces the fake drivers (count 0: none). */
YX_EXTERN_C YX_EXPORT void YxCapTestSetDrivers(const YxCapTestDriver *pDrivers, int nCount);
YX_EXTERN_C YX_EXPORT BOOL YxCapTestGetState(HWND hCap, YxCapTestState *pState);
/* The capture window made last (null before the first). */
YX_EXTERN_C YX_EXPORT HWND YxCapTestLastWindow(void);

#endif
