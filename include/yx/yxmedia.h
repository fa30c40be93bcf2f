/* yxmedia: plays a video file inside a window (stand-in over the AVIFile
 * stand-in). The caller keeps the media handle: 116 bytes of its own that
 * Y_MMInit prepares and Y_MMLoad fills; the video's width, height and length
 * in frames stand at bytes 20, 24 and 32. Position and playing follow the
 * platform's virtual clock. */
#ifndef YX_MEDIA_H
#define YX_MEDIA_H

#include <yx/yxplatform.h>

#include <stdint.h>

#define YX_MEDIA_HANDLE_SIZE 116
/* Events given to the callback: the playing state may have changed. */
#define YX_MM_EVENT_PLAY 6     /* playing started */
#define YX_MM_EVENT_PAUSE 7    /* paused */
#define YX_MM_EVENT_STOP 8     /* stopped */
#define YX_MM_EVENT_END 9      /* the marked clip reached its end */
/* Y_MMConvertTime: units. */
#define YX_MM_TIME_MS 0
#define YX_MM_TIME_FRAMES 1

typedef void (*YXMMEVENTPROC)(void *pMedia, int nEvent, void *pUser);

typedef int (*PFN_Y_MMInit)(void *pMedia);
typedef int (*PFN_Y_MMLoad)(const char *pszFile, void *pMedia, int nFlags);
typedef int (*PFN_Y_MMSetPlayExt)(void *pMedia, HWND hParent, int x, int y, int cx, int cy, DWORD dwStyle);
typedef int (*PFN_Y_MMGetInt)(void *pMedia, int *pnValue);
typedef int (*PFN_Y_MMSetInt)(void *pMedia, int nValue);
typedef int (*PFN_Y_MMGetRate)(void *pMedia, double *pdRate);
typedef int (*PFN_Y_MMSetRate)(void *pMedia, double dRate);
typedef int (*PFN_Y_MMConvertTime)(void *pMedia, int *pnResult, int nFrom, int nValue, int nTo);
typedef int (*PFN_Y_MMSetEventCallback)(YXMMEVENTPROC pfn, void *pUser);
typedef int (*PFN_Y_MMHandle)(void *pMedia);
typedef int (*PFN_Y_MMPlay)(void *pMedia, int nFlags);
typedef int (*PFN_Y_MMMarkClip)(void *pMedia, int nFirst, int nEnd);

/* 1 on success; -13 for a bad handle or argument. */
YX_EXTERN_C YX_EXPORT int Y_MMInit(void *pMedia);
/* 1 when the file is open (its first video stream); -10 when it cannot be
 * opened, -9 when it holds no video this service decodes. */
YX_EXTERN_C YX_EXPORT int Y_MMLoad(const char *pszFile, void *pMedia, int nFlags);
/* Shows the video scaled into a child window of hParent at that client
 * rectangle (made on the first call, moved on later ones). */
YX_EXTERN_C YX_EXPORT int Y_MMSetPlayExt(void *pMedia, HWND hParent, int x, int y, int cx, int cy, DWORD dwStyle);
YX_EXTERN_C YX_EXPORT int Y_MMGetBalance(void *pMedia, int *pnBalance);  /* -100 .. 100 */
YX_EXTERN_C YX_EXPORT int Y_MMGetVolume(void *pMedia, int *pnVolume);    /* 0 .. 100 */
YX_EXTERN_C YX_EXPORT int Y_MMGetRate(void *pMedia, double *pdRate);     /* 1.0 normal speed */
YX_EXTERN_C YX_EXPORT int Y_MMSetBalance(void *pMedia, int nBalance);
YX_EXTERN_C YX_EXPORT int Y_MMSetVolume(void *pMedia, int nVolume);
/* 0 .. 2; a rate of 0 holds the picture while playing. */
YX_EXTERN_C YX_EXPORT int Y_MMSetRate(void *pMedia, double dRate);
/* nFrom 1 (frames) to nTo 0 (milliseconds), and back. */
YX_EXTERN_C YX_EXPORT int Y_MMConvertTime(void *pMedia, int *pnResult, int nFrom, int nValue, int nTo);
/* One callback for the process (null removes it). */
YX_EXTERN_C YX_EXPORT int Y_MMSetEventCallback(YXMMEVENTPROC pfn, void *pUser);
YX_EXTERN_C YX_EXPORT int Y_MMIsPlaying(void *pMedia);
/* Plays from the current frame to the end of the marked clip (the whole
 * video when none is marked). */
YX_EXTERN_C YX_EXPORT int Y_MMPlay(void *pMedia, int nFlags);
YX_EXTERN_C YX_EXPORT int Y_MMPause(void *pMedia);
YX_EXTERN_C YX_EXPORT int Y_MMStop(void *pMedia);
/* Frames nFirst up to, not including, nEnd (clamped to the video). */
YX_EXTERN_C YX_EXPORT int Y_MMMarkClip(void *pMedia, int nFirst, int nEnd);
YX_EXTERN_C YX_EXPORT int Y_MMGetCurrentPos(void *pMedia, int *pnFrame);
YX_EXTERN_C YX_EXPORT int Y_MMSetCurrentPos(void *pMedia, int nFrame);
YX_EXTERN_C YX_EXPORT int Y_MMFree(void *pMedia);

#endif
