/* Test hooks of the platform layer; never part of a library's public API. */
#ifndef YX_PLATFORM_TESTING_H
#define YX_PLATFORM_TESTING_H

#include <yx/yxplatform.h>

/* The virtual screen behind GetDC(NULL): depth 24 or 32 is true colour;
 * depth 8 is a palette device whose system palette is pEntries (nEntries,
 * at most 256, from entry 0; the rest as by default). The default system
 * palette holds the 20 static colours (0-9, 246-255) and a gray ramp from
 * black to white in 10-245. Other depths are ignored; a width or height of 0
 * or less means 1024 x 768. */
YXPLAT_API void YxTestSetScreen(int nBitsPerPixel, int nWidth, int nHeight,
                                const PALETTEENTRY *pEntries, int nEntries);

/* Page-file sections larger than nBytes fail (0 lifts the limit), so the
 * fall-back paths of callers can be tested. */
YXPLAT_API void YxTestSetSectionLimit(uint64_t nBytes);

/* Presses a key combination: when a hot key is registered for it, WM_HOTKEY
 * is posted to the owning window's thread and TRUE is returned. */
YXPLAT_API BOOL YxTestPressHotKey(UINT fsModifiers, UINT vk);

/* Reads pixels of a device context back: a memory DC's selected bitmap,
 * rows top-down, 3 bytes (red, green, blue) a pixel, nWidth x nHeight from
 * (x, y). FALSE for another kind of DC or a rectangle outside the bitmap.
 * YxTestDcSize gives the size of what YxTestReadDc reads. */
YXPLAT_API BOOL YxTestReadDc(HDC hDC, int x, int y, int nWidth, int nHeight, BYTE *pRGB);
YXPLAT_API BOOL YxTestDcSize(HDC hDC, int *pnWidth, int *pnHeight);

/* Live objects, for leak checks: kernel handles (files, sections, events,
 * threads), global-memory blocks, mapped views, GDI objects, windows. */
typedef struct YxLiveCounts {
    int nHandles;
    int nGlobalBlocks;
    int nViews;
    int nGdiObjects;
    int nWindows;
} YxLiveCounts;
YXPLAT_API void YxTestLiveCounts(YxLiveCounts *pCounts);

/* Sockets: each send and recv moves at most nSendMax / nRecvMax bytes (0:
 * no cap), for partial sends and one-byte reception; the next socket call
 * fails with nWsaError; the number of open sockets. */
YXPLAT_API void YxTestSetSocketChunks(int nSendMax, int nRecvMax);
YXPLAT_API void YxTestFailNextSocketCall(int nWsaError);
YXPLAT_API int YxTestSocketCount(void);
/* Dispatches the calling thread's messages (socket notifications included)
 * until pfnDone answers TRUE (then TRUE) or nTimeoutMs of real time pass
 * (then FALSE); pfnDone is asked after each message and every few
 * milliseconds. */
YXPLAT_API BOOL YxTestPumpMessages(BOOL (*pfnDone)(void *), void *pContext, DWORD nTimeoutMs);

#endif
