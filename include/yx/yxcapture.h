/* yxcapture: video capture through a capture window (stand-in: the drivers
 * are fakes that tests describe with YxCapTestSetDrivers, fed by ffmpeg's
 * test sources: testsrc2 frames and sine sound; a capture writes them as an
 * AVI work file, sound output goes to a null sink). */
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
#define YX_CAP_AUD_SUPPORT 17
/* Sound output flags and messages. */
#define YX_CAP_FEED_SAVEDATA 1
#define YX_CAP_FEED_PLAYDATA 2
#define YX_CAP_FEED_SAVEONERROR 4
#define YX_CAP_FEED_EMPTY 0
#define YX_CAP_FEED_CLOSED 1
#define YX_CAP_WAVE_MAPPER (-1)
/* Mixer line kinds of Y_CapEnumMixerLines. */
#define YX_CAP_ENUM_AUX 1
#define YX_CAP_ENUM_WAVE_IN 2
#define YX_CAP_ENUM_WAVE_OUT 4
#define YX_CAP_ENUM_ALL 4095
/* Y_CapGetMetrics: the largest audio format in bytes. */
#define YX_CAP_METRIC_MAX_AUDIO_FORMAT 50
/* The format chooser was cancelled. */
#define YX_CAP_ERR_CANCELLED (-150)
/* Wave format capability bits 0x1 .. 0x800 (11.025, 22.05, 44.1 kHz; mono
 * and stereo; 8 and 16 bits) are options too. */

/* The options record (48 bytes, no pointers). */
typedef struct tagCAPTUREOPTIONS {
    uint32_t dwRequestMicroSecPerFrame; /* 0: from fFramesPerSec */
    uint32_t wPercentDropForError;      /* byte 4: dropped frames (percent) that stop a capture */
    int32_t fCaptureAudio;              /* byte 8 */
    uint32_t wNumVideoRequested;        /* frames kept in memory (not used here) */
    int32_t fLimitEnabled;              /* byte 16 */
    int32_t wTimeLimit;                 /* byte 20, seconds */
    float fFramesPerSec;                /* byte 24 */
    int32_t fSyncAudio;                 /* byte 28 */
    int32_t fAbortLeftMouse;            /* byte 32 */
    int32_t fAbortRightMouse;           /* byte 36 */
    uint32_t dwFramesLimit;             /* frames captured at most without a time limit (0: 100) */
    uint32_t dwReserved;
} tagCAPTUREOPTIONS;
typedef tagCAPTUREOPTIONS YXCAPOPTIONS;

/* The status record, read with Y_CapGetStatus. */
typedef struct tagCAPSTATUSINFO {
    uint32_t uiImageWidth;                /* byte 0 */
    uint32_t uiImageHeight;               /* byte 4 */
    uint32_t dwCurrentVideoFrame;         /* byte 8: frames captured */
    uint32_t dwCurrentVideoFramesDropped; /* byte 12 */
    uint32_t dwCurrentWaveSamples;        /* byte 16 */
    uint32_t dwCurrentTimeElapsedMS;      /* byte 20 */
    HPALETTE hPalCurrent;                 /* byte 24: the window's palette (the window keeps it) */
    int32_t fLiveWindow, fOverlayWindow, fCapturingNow;
    int32_t nLastStatus;                  /* status of the last capture */
} tagCAPSTATUSINFO;

/* A wave format as stored: 18 bytes, then cbSize extra bytes. */
#pragma pack(push, 2)
typedef struct waveFormatData {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
} waveFormatData;
#pragma pack(pop)
typedef waveFormatData YXWAVEFORMATEX;

/* A sound buffer (recorded, captured or fed). */
typedef struct waveData {
    uint8_t *lpData;
    uint32_t dwBufferLength;
    uint32_t dwBytesRecorded;
    uintptr_t dwUser;
    uint32_t dwFlags;
    uint32_t dwLoops;
    struct waveData *lpNext;
    uintptr_t reserved;
} waveData;

/* A video frame: the DIB's bits as the window's video format has them. */
typedef struct videoData {
    uint8_t *lpData;         /* byte 0 */
    uint32_t dwBytesUsed;    /* byte 8 */
    uint32_t dwTimeCaptured; /* byte 12, milliseconds since the capture began */
    uint32_t dwBufferLength;
    uint32_t dwFlags;
} videoData;

/* One mixer line as Y_CapEnumMixerLines gives it. */
typedef struct _MIXERLINEINFO {
    char szDeviceName[32];   /* byte 0 */
    int32_t lDeviceId;       /* 32 */
    char szDstName[64];      /* 36 */
    int32_t lDstType;        /* 100 */
    int32_t lDstId;          /* 104 */
    char szDstTargetName[32];/* 108 */
    int32_t lDstTargetType;  /* 140 */
    int32_t lDstTargetId;    /* 144 */
    char szSrcName[64];      /* 148 */
    int32_t lSrcType;        /* 212 */
    int32_t lSrcId;          /* 216 */
    char szSrcTargetName[32];/* 220 */
    int32_t lSrcTargetType;  /* 252 */
    int32_t lSrcTargetId;    /* 256 */
} _MIXERLINEINFO;

typedef int (*YXCAPENUMPROC)(int nIndex, const char *pszName, void *pReserved, void *pUser);
/* pReserved is the status text (const char *). */
typedef int (*YXCAPSTATUSPROC)(void *pReserved, void *pUser);
/* Media callbacks: frames on the window's thread, sound buffers on a
 * thread of the library's own. A result other than 1 stops the flow. */
typedef int (*YXCAPVIDEOPROC)(videoData *pData, void *pUser);
typedef int (*YXCAPWAVEPROC)(waveData *pData, void *pUser);
/* uMsg: YX_CAP_FEED_EMPTY, YX_CAP_FEED_CLOSED. */
typedef int (*YXCAPFEEDPROC)(void *hSound, unsigned int uMsg, void *pUser);
typedef void (*YXCAPMIXERPROC)(_MIXERLINEINFO *pLine, void *pUser);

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

/* ---- the rest of the window's calls ---- */
/* Copies the work file to pszFile. */
YX_EXTERN_C YX_EXPORT int Y_CapCopyFileAs(HWND hCap, const char *pszFile);
/* The current frame through the file engine (nMultipage: appended as a page). */
YX_EXTERN_C YX_EXPORT int Y_CapSaveFrame(HWND hCap, const char *pszFile, int nFormat, int nBitsPerPixel,
                                         int nQuality, int nMultipage);
YX_EXTERN_C YX_EXPORT int Y_CapSetVidOffset(HWND hCap, int nX, int nY);
/* The current frame as a CF_DIB. */
YX_EXTERN_C YX_EXPORT int Y_CapCopyToClipboard(HWND hCap);
YX_EXTERN_C YX_EXPORT int Y_CapGetStatus(HWND hCap, tagCAPSTATUSINFO *pStatus);
/* 24 bits, 16 .. 4096 pixels each way; the 44-byte BITMAPINFO of Y_CapGetVidFormat. */
YX_EXTERN_C YX_EXPORT int Y_CapSetVidFormat(HWND hCap, const void *pFormat, uint32_t uSize);
/* pFormat null: *puSize gets the size (18). */
YX_EXTERN_C YX_EXPORT int Y_CapGetAudFormat(HWND hCap, waveFormatData *pFormat, uint32_t *puSize);
/* Single frames appended to the work file between start and stop. */
YX_EXTERN_C YX_EXPORT int Y_CapStartSingleFrame(HWND hCap);
YX_EXTERN_C YX_EXPORT int Y_CapSingleFrame(HWND hCap);
YX_EXTERN_C YX_EXPORT int Y_CapStopSingleFrame(HWND hCap);
/* Grabs the next frame as the current one (the video callback sees it). */
YX_EXTERN_C YX_EXPORT int Y_CapGetFrame(HWND hCap);

/* ---- sound output: buffers played to the sound sink (a WAV file that
 * YxCapTestSetSoundSink names, else nowhere) and kept in pszFile when
 * YX_CAP_FEED_SAVEDATA asks (or, with YX_CAP_FEED_SAVEONERROR, when
 * playing fails) ---- */
YX_EXTERN_C YX_EXPORT int Y_CapStartFeedSound(void **phSound, const char *pszFile, int nDevice,
                                              const waveFormatData *pFormat, int nBuffers, int nFlags,
                                              YXCAPFEEDPROC pfn, void *pUser);
/* bWhenReady: after the buffers queued (always the case here). */
YX_EXTERN_C YX_EXPORT int Y_CapStopFeedSound(void *hSound, int bWhenReady);
YX_EXTERN_C YX_EXPORT int Y_CapFeedSound(void *hSound, waveData *pData);
YX_EXTERN_C YX_EXPORT int Y_CapFeedResetSound(void *hSound);
YX_EXTERN_C YX_EXPORT int Y_CapPauseFeedSound(void *hSound, int bPause);

/* ---- formats ---- */
/* *puFlag: the FILE_WAV_ bit of a PCM format, 0 when none fits. */
YX_EXTERN_C YX_EXPORT int Y_CapGetIDFromAud(const waveFormatData *pFormat, uint32_t *puFlag);
/* The system's default sound format; pFormat null: *puSize gets the size. */
YX_EXTERN_C YX_EXPORT int Y_CapGetDefaultAudFormat(waveFormatData *pFormat, uint32_t *puSize, const char *pszReserved1,
                                                   const char *pszReserved2);
/* A dialog of the twelve PCM formats (0x40 in uFlags: started on *pFormat);
 * 1 and the format chosen, YX_CAP_ERR_CANCELLED when cancelled. */
YX_EXTERN_C YX_EXPORT int Y_CapChooseAudFormat(HWND hParent, waveFormatData *pFormat, uint32_t *puSize,
                                               const char *pszReserved1, const char *pszReserved2, uint32_t uFlags);
YX_EXTERN_C YX_EXPORT int Y_CapGetMetrics(uint32_t uWhich, void *pOut);

/* ---- recording: buffers of the sine source on a thread of the library's own ---- */
YX_EXTERN_C YX_EXPORT int Y_CapOpenRecord(void **phRecord, int nDevice, const waveFormatData *pFormat, int nBuffers,
                                          long lBufferSize, YXCAPWAVEPROC pfn, void *pUser);
YX_EXTERN_C YX_EXPORT int Y_CapStartRecord(void *hRecord);
YX_EXTERN_C YX_EXPORT int Y_CapStopRecord(void *hRecord);
YX_EXTERN_C YX_EXPORT int Y_CapCloseRecord(void *hRecord);

/* ---- the mixer: lines of the null sound device ---- */
YX_EXTERN_C YX_EXPORT int Y_CapEnumMixerLines(int nKinds, YXCAPMIXERPROC pfn, void *pUser);
YX_EXTERN_C YX_EXPORT int Y_CapSetVolume(uint32_t uDevice, uint32_t uLine, uint32_t uLeft, uint32_t uRight);
YX_EXTERN_C YX_EXPORT int Y_CapGetVolume(uint32_t uDevice, uint32_t uLine, uint32_t *puLeft, uint32_t *puRight);
YX_EXTERN_C YX_EXPORT int Y_CapSetMute(uint32_t uDevice, uint32_t uLine, uint32_t bMute);
YX_EXTERN_C YX_EXPORT int Y_CapGetMute(uint32_t uDevice, uint32_t uLine, uint32_t *pbMute);
YX_EXTERN_C YX_EXPORT int Y_CapSetSelect(uint32_t uDevice, uint32_t uLine, uint32_t bSelect);
YX_EXTERN_C YX_EXPORT int Y_CapGetSelect(uint32_t uDevice, uint32_t uLine, uint32_t *pbSelect);
/* The largest sample magnitude of a PCM buffer (8 bits: 0 .. 128, 16 bits: 0 .. 32768). */
YX_EXTERN_C YX_EXPORT int Y_CapGetAudioPeak(const waveFormatData *pFormat, const waveData *pData, int *pnPeak);

/* ---- test hooks ---- */
typedef struct YxCapTestDriver {
    const char *pszName;
    uint32_t uOptions;   /* bit n: option n available (3, 5, 6, 7, 9) */
    uint32_t uWaveBits;  /* wave format bits offered */
    int nWidth, nHeight; /* frame size */
    int nFramesPerSec;   /* 0: 15 */
    int nExtraBytes;     /* frames handed to the video callback carry this much more than the format */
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
/* The WAV file that sound output plays into (null: none). */
YX_EXTERN_C YX_EXPORT void YxCapTestSetSoundSink(const char *pszFile);
/* The capture window made last (null before the first). */
YX_EXTERN_C YX_EXPORT HWND YxCapTestLastWindow(void);

#endif
