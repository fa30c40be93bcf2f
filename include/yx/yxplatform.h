/* Yorvex platform layer: the small Win32-like system services the toolkit's
 * libraries are written against, implemented over POSIX. One shared library
 * (libyxplatform.so) so that its handle tables and queues are process-wide.
 * Names, argument orders and results follow the Win32 conventions callers
 * expect; only what the libraries use is declared. */
#ifndef YX_PLATFORM_H
#define YX_PLATFORM_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define YX_EXTERN_C extern "C"
#else
#define YX_EXTERN_C
#endif
#define YX_EXPORT __attribute__((visibility("default")))
#define YXPLAT_API YX_EXTERN_C YX_EXPORT
/* Records laid out as the system's, with unnamed unions and structs: standard
 * C11 and a GNU extension in C99 and C++, which __extension__ accepts quietly. */
#if defined(__GNUC__) || defined(__clang__)
#define YX_EXTENSION __extension__
#else
#define YX_EXTENSION
#endif

#define WINAPI
#define CALLBACK
#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

typedef int BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t UINT;
typedef uint32_t ULONG;
typedef uintptr_t ULONG_PTR;
typedef ULONG_PTR DWORD_PTR;
typedef intptr_t LONG_PTR;
typedef uint32_t COLORREF;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef void *LPVOID;
typedef const char *LPCSTR;
typedef char *LPSTR;

/* Kernel objects (files, sections, events, threads) share one generation-
 * checked table; GDI and USER objects have tables of their own. Values fit in
 * 31 bits so they can cross 32-bit integer interfaces. */
typedef void *HANDLE;
typedef HANDLE HGLOBAL;
typedef struct YxHWND__ *HWND;
typedef struct YxHPALETTE__ *HPALETTE;
typedef struct YxHDC__ *HDC;
typedef struct YxHGDIOBJ__ *HGDIOBJ;
typedef struct YxHINSTANCE__ *HINSTANCE;
typedef HINSTANCE HMODULE;
typedef struct YxHICON__ *HICON;
typedef struct YxHCURSOR__ *HCURSOR;
typedef struct YxHBRUSH__ *HBRUSH;
typedef struct YxHMENU__ *HMENU;
typedef intptr_t (*FARPROC)(void);

#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#define INFINITE 0xFFFFFFFFu
#define MAX_PATH 260

typedef struct tagRECT { LONG left, top, right, bottom; } RECT;
typedef struct tagPOINT { LONG x, y; } POINT;
typedef struct tagRGBQUAD { BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved; } RGBQUAD;
typedef struct tagPALETTEENTRY { BYTE peRed, peGreen, peBlue, peFlags; } PALETTEENTRY;
typedef struct tagLOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
} LOGPALETTE;

#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)((c) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))

/* ---- errors ---------------------------------------------------------- */
#define ERROR_SUCCESS 0
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_ACCESS_DENIED 5
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_GEN_FAILURE 31
#define ERROR_WRITE_FAULT 29
#define ERROR_SHARING_VIOLATION 32
#define ERROR_FILE_EXISTS 80
#define ERROR_INVALID_PARAMETER 87
#define ERROR_DISK_FULL 112
#define ERROR_NO_MORE_FILES 18
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_MOD_NOT_FOUND 126
#define ERROR_PROC_NOT_FOUND 127
#define ERROR_NEGATIVE_SEEK 131
#define ERROR_DISCARDED 157
#define ERROR_NOT_LOCKED 158
#define ERROR_ALREADY_EXISTS 183
#define ERROR_CAN_NOT_COMPLETE 1003
#define ERROR_INVALID_WINDOW_HANDLE 1400
#define ERROR_WINDOW_OF_OTHER_THREAD 1408
#define ERROR_HOTKEY_ALREADY_REGISTERED 1409
#define ERROR_CLASS_ALREADY_EXISTS 1410
#define ERROR_CLASS_DOES_NOT_EXIST 1411
#define ERROR_CLASS_HAS_WINDOWS 1412
#define ERROR_INVALID_INDEX 1413
#define ERROR_HOTKEY_NOT_REGISTERED 1419
#define ERROR_INVALID_THREAD_ID 1444
#define ERROR_MR_MID_NOT_FOUND 317
#define FACILITY_WIN32 7
/* A Win32 error as an HRESULT: 0 stays S_OK, values that are already
 * HRESULTs pass unchanged. */
#define HRESULT_FROM_WIN32(x)                                                                                     \
    ((HRESULT)(x) <= 0 ? (HRESULT)(x) : (HRESULT)((((DWORD)(x)) & 0x0000FFFFu) | (FACILITY_WIN32 << 16) | 0x80000000u))
YXPLAT_API DWORD GetLastError(void);
YXPLAT_API void SetLastError(DWORD dwError);
YXPLAT_API BOOL CloseHandle(HANDLE h);

/* ---- global memory --------------------------------------------------- */
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE GMEM_SHARE
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GMEM_LOCKCOUNT 0x00FF
#define GMEM_DISCARDED 0x4000
#define GMEM_INVALID_HANDLE 0x8000
YXPLAT_API HGLOBAL GlobalAlloc(UINT uFlags, size_t dwBytes);
YXPLAT_API HGLOBAL GlobalReAlloc(HGLOBAL hMem, size_t dwBytes, UINT uFlags);
YXPLAT_API LPVOID GlobalLock(HGLOBAL hMem);
YXPLAT_API BOOL GlobalUnlock(HGLOBAL hMem);
YXPLAT_API size_t GlobalSize(HGLOBAL hMem);
YXPLAT_API HGLOBAL GlobalFree(HGLOBAL hMem);
YXPLAT_API HGLOBAL GlobalHandle(const void *pMem);
YXPLAT_API UINT GlobalFlags(HGLOBAL hMem);
// nCount moveable blocks of dwBytes each in one piece of storage (callers
// that make thousands of equal blocks at once); each is an ordinary block
// (lock, re-size, free one by one), and the piece goes with its last block.
// With ppLocked, each block comes locked once and its address is stored.
// Answers nCount, or 0 (nothing made).
YXPLAT_API UINT YxGlobalAllocMany(UINT uFlags, size_t dwBytes, UINT nCount, HGLOBAL *phMem, LPVOID *ppLocked);

typedef struct tagMEMORYSTATUSEX {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    uint64_t ullTotalPhys;
    uint64_t ullAvailPhys;
    uint64_t ullTotalPageFile;
    uint64_t ullAvailPageFile;
    uint64_t ullTotalVirtual;
    uint64_t ullAvailVirtual;
    uint64_t ullAvailExtendedVirtual;
} MEMORYSTATUSEX;
YXPLAT_API BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX *pStatus);

/* ---- processor --------------------------------------------------------- */
/* Instruction sets the processor and the system both support; asked once, at
   the first call, rather than by a constructor in every library. */
#define PF_XMMI_INSTRUCTIONS_AVAILABLE 6
#define PF_XMMI64_INSTRUCTIONS_AVAILABLE 10
#define PF_SSE3_INSTRUCTIONS_AVAILABLE 13
#define PF_SSSE3_INSTRUCTIONS_AVAILABLE 36
#define PF_SSE4_1_INSTRUCTIONS_AVAILABLE 37
#define PF_SSE4_2_INSTRUCTIONS_AVAILABLE 38
#define PF_AVX_INSTRUCTIONS_AVAILABLE 39
#define PF_AVX2_INSTRUCTIONS_AVAILABLE 40
YXPLAT_API BOOL IsProcessorFeaturePresent(DWORD ProcessorFeature);

/* ---- page-file sections ---------------------------------------------- */
#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define SEC_COMMIT 0x08000000
#define SEC_NOCACHE 0x10000000
#define FILE_MAP_WRITE 0x0002
#define FILE_MAP_READ 0x0004
#define FILE_MAP_ALL_ACCESS 0x000F001F
/* Only page-file-backed sections (hFile INVALID_HANDLE_VALUE) exist: zero-
 * filled shared memory. The security attributes must be null. */
YXPLAT_API HANDLE CreateFileMappingA(HANDLE hFile, void *pSecurity, DWORD flProtect,
                                     DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCSTR pszName);
YXPLAT_API LPVOID MapViewOfFile(HANDLE hSection, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                                DWORD dwFileOffsetLow, size_t dwNumberOfBytesToMap);
YXPLAT_API BOOL UnmapViewOfFile(const void *pBaseAddress);

/* ---- files ----------------------------------------------------------- */
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x1
#define FILE_SHARE_WRITE 0x2
#define FILE_SHARE_DELETE 0x4
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_READONLY 0x1
#define FILE_ATTRIBUTE_HIDDEN 0x2
#define FILE_ATTRIBUTE_SYSTEM 0x4
#define FILE_ATTRIBUTE_ARCHIVE 0x20
#define FILE_ATTRIBUTE_NORMAL 0x80
#define FILE_ATTRIBUTE_TEMPORARY 0x100
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu
/* Share modes are enforced between the opens of this process; a file created
 * with FILE_ATTRIBUTE_READONLY has no write permission bits and is refused
 * for writing and deleting. FILE_FLAG_DELETE_ON_CLOSE removes the file when
 * the handle is closed; the temporary attribute and the scan hint are only
 * hints. */
YXPLAT_API HANDLE CreateFileA(LPCSTR pszName, DWORD dwAccess, DWORD dwShareMode, void *pSecurity,
                              DWORD dwCreation, DWORD dwFlagsAndAttributes, HANDLE hTemplate);
YXPLAT_API BOOL ReadFile(HANDLE h, void *pBuffer, DWORD nBytes, DWORD *pnRead, void *pOverlapped);
YXPLAT_API BOOL WriteFile(HANDLE h, const void *pBuffer, DWORD nBytes, DWORD *pnWritten, void *pOverlapped);
YXPLAT_API DWORD SetFilePointer(HANDLE h, LONG lDistance, LONG *plDistanceHigh, DWORD dwMethod);
YXPLAT_API BOOL SetEndOfFile(HANDLE h);
YXPLAT_API DWORD GetFileSize(HANDLE h, DWORD *pdwHigh);
YXPLAT_API BOOL DeleteFileA(LPCSTR pszName);
/* Renames within one file system; with MOVEFILE_REPLACE_EXISTING an existing
 * target is replaced in one step (rename), keeping the permissions it had (a
 * new name gets those of a newly created file). */
#define MOVEFILE_REPLACE_EXISTING 0x1
YXPLAT_API BOOL MoveFileExA(LPCSTR pszExisting, LPCSTR pszNew, DWORD dwFlags);
/* Copies the bytes of a file over another (made or emptied); bFailIfExists
 * refuses an existing target. A copy that cannot be completed is removed. */
YXPLAT_API BOOL CopyFileA(LPCSTR pszExisting, LPCSTR pszNew, BOOL bFailIfExists);
YXPLAT_API DWORD GetTempPathA(DWORD nBufferLength, LPSTR pszBuffer);
/* Makes an empty file with a unique name (mkstemp) in pszPath; uUnique is
 * ignored unless non-zero, in which case no file is made (Win32 rule). */
YXPLAT_API UINT GetTempFileNameA(LPCSTR pszPath, LPCSTR pszPrefix, UINT uUnique, LPSTR pszTempFileName);

/* ---- threads, synchronisation, thread-local storage ------------------ */
typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID pParam);
#define CREATE_SUSPENDED 0x4
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000
#define WAIT_OBJECT_0 0
#define WAIT_TIMEOUT 258
#define WAIT_FAILED 0xFFFFFFFFu
#define STILL_ACTIVE 259
YXPLAT_API HANDLE CreateThread(void *pSecurity, size_t dwStackSize, LPTHREAD_START_ROUTINE pfnStart,
                               LPVOID pParam, DWORD dwFlags, DWORD *pdwThreadId);
YXPLAT_API DWORD ResumeThread(HANDLE hThread);
YXPLAT_API BOOL GetExitCodeThread(HANDLE hThread, DWORD *pdwExitCode);
YXPLAT_API DWORD GetCurrentThreadId(void);
YXPLAT_API void Sleep(DWORD dwMilliseconds);
YXPLAT_API HANDLE CreateEventA(void *pSecurity, BOOL bManualReset, BOOL bInitialState, LPCSTR pszName);
YXPLAT_API BOOL SetEvent(HANDLE hEvent);
YXPLAT_API BOOL ResetEvent(HANDLE hEvent);
/* Waits on an event (signalled state) or a thread (ended). */
YXPLAT_API DWORD WaitForSingleObject(HANDLE h, DWORD dwMilliseconds);
/* Thread priorities are kept and answered; scheduling is not changed. */
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF
YXPLAT_API BOOL SetThreadPriority(HANDLE hThread, int nPriority);
YXPLAT_API int GetThreadPriority(HANDLE hThread);

/* Recursive critical section; the storage is opaque and must be initialised. */
typedef struct YxCriticalSection { void *impl; } CRITICAL_SECTION;
YXPLAT_API void InitializeCriticalSection(CRITICAL_SECTION *pcs);
YXPLAT_API void DeleteCriticalSection(CRITICAL_SECTION *pcs);
YXPLAT_API void EnterCriticalSection(CRITICAL_SECTION *pcs);
YXPLAT_API BOOL TryEnterCriticalSection(CRITICAL_SECTION *pcs);
YXPLAT_API void LeaveCriticalSection(CRITICAL_SECTION *pcs);

#define TLS_OUT_OF_INDEXES 0xFFFFFFFFu
YXPLAT_API DWORD TlsAlloc(void);
YXPLAT_API BOOL TlsFree(DWORD dwIndex);
YXPLAT_API LPVOID TlsGetValue(DWORD dwIndex);
YXPLAT_API BOOL TlsSetValue(DWORD dwIndex, LPVOID pValue);

/* Thread detach of every library goes through one registry: when a thread
 * that used the platform layer ends, the registered handlers run in rising
 * order (ties in registration order) while its TLS values can still be read.
 * The kernel registers with YX_DETACH_ORDER_KERNEL so that it runs last.
 * The main thread is not visited (libraries free its records in their
 * destructors); a library that unloads unregisters its handler first.
 * Registering a handler again only changes its order. */
typedef void (*YX_THREAD_DETACH)(void);
#define YX_DETACH_ORDER_DEFAULT 100
#define YX_DETACH_ORDER_KERNEL 1000
YXPLAT_API void YxRegisterThreadDetach(YX_THREAD_DETACH pfn, int nOrder);
YXPLAT_API void YxUnregisterThreadDetach(YX_THREAD_DETACH pfn);

/* ---- modules --------------------------------------------------------- */
#define SEM_FAILCRITICALERRORS 0x0001
#define SEM_NOOPENFILEERRORBOX 0x8000
YXPLAT_API UINT SetErrorMode(UINT uMode);
/* An absolute path is loaded as given; a bare name is looked for in the
 * folder of the module that calls (never the current directory), then where
 * the dynamic loader finds system libraries. A name without extension gets
 * ".so". The caller is found from the return address: a call in tail
 * position would name the caller's caller. */
YXPLAT_API HMODULE LoadLibraryA(LPCSTR pszName);
YXPLAT_API BOOL FreeLibrary(HMODULE hModule);
YXPLAT_API FARPROC GetProcAddress(HMODULE hModule, LPCSTR pszName);
/* hModule 0 names the main program. */
YXPLAT_API DWORD GetModuleFileNameA(HMODULE hModule, LPSTR pszBuffer, DWORD nSize);
/* The module that contains the given address (what GetModuleHandleEx with
 * FROM_ADDRESS answers); not reference-counted. */
YXPLAT_API HMODULE YxModuleFromAddress(const void *pAddress);

/* ---- arithmetic ------------------------------------------------------ */
YXPLAT_API int MulDiv(int nNumber, int nNumerator, int nDenominator);

/* ---- rectangle arithmetic on script values -------------------------------------------
 * Edges, sizes and offsets that a script chooses: sums, differences and
 * conversions clamp at the 32-bit limits instead of wrapping. A conversion
 * reports through *clamped (may be null) whether its value did not fit (NaN
 * gives 0 and counts as not fitting), so a member that reports an overflow
 * still can, and goes on with the clamped value. */
static inline LONG YxSatLong(long long v) {
    return v > 2147483647LL ? 2147483647 : v < -2147483647LL - 1 ? -2147483647 - 1 : (LONG)v;
}
static inline LONG YxSatAdd(LONG a, LONG b) { return YxSatLong((long long)a + b); }
static inline LONG YxSatSub(LONG a, LONG b) { return YxSatLong((long long)a - b); }
static inline LONG YxSatNeg(LONG a) { return YxSatLong(-(long long)a); }
/* Truncated toward zero. */
static inline LONG YxSatFromDouble(double v, int *clamped) {
    int out = !(v == v) || v >= 2147483648.0 || v <= -2147483649.0;
    if (clamped) *clamped = out;
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return (LONG)v;
}
/* a * b / c rounded half away from zero as MulDiv, clamped where MulDiv
 * answers -1 (a zero divisor clamps by the product's sign). */
static inline LONG YxSatMulDiv(LONG a, LONG b, LONG c) {
    const long long p = (long long)a * b;
    if (c == 0) return p > 0 ? 2147483647 : p < 0 ? -2147483647 - 1 : 0;
    const int neg = (p < 0) != (c < 0);
    const unsigned long long ap = p < 0 ? 0ull - (unsigned long long)p : (unsigned long long)p;
    const unsigned long long ac = c < 0 ? 0ull - (unsigned long long)(long long)c : (unsigned long long)c;
    const unsigned long long q = ap / ac + (ap % ac >= ac - ac / 2 ? 1 : 0);
    if (q > (neg ? 0x80000000ull : 0x7FFFFFFFull)) return neg ? -2147483647 - 1 : 2147483647;
    return neg ? (LONG)(0ll - (long long)q) : (LONG)q;
}
static inline LONG YxSatWidth(const RECT *r) { return YxSatSub(r->right, r->left); }
static inline LONG YxSatHeight(const RECT *r) { return YxSatSub(r->bottom, r->top); }
static inline void YxSatOffsetRect(RECT *r, LONG dx, LONG dy) {
    r->left = YxSatAdd(r->left, dx), r->right = YxSatAdd(r->right, dx);
    r->top = YxSatAdd(r->top, dy), r->bottom = YxSatAdd(r->bottom, dy);
}

/* Bytes before the terminating zero; 0 for a null string. */
YXPLAT_API int lstrlenA(LPCSTR psz);

/* ---- profile strings --------------------------------------------------- */
/* "win.ini" in the folder the environment variable YX_PROFILE_DIR names;
 * without it reads answer their default and writes fail. A null section
 * lists the sections, a null key the keys (each ended by a null, the list by
 * another); writing a null value removes the key, a null key the section. */
YXPLAT_API DWORD GetProfileStringA(LPCSTR pszApp, LPCSTR pszKey, LPCSTR pszDefault, char *pszOut, DWORD nSize);
YXPLAT_API BOOL WriteProfileStringA(LPCSTR pszApp, LPCSTR pszKey, LPCSTR pszValue);

/* ---- GDI: palettes and the screen ------------------------------------ */
#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04
#define CLR_INVALID 0xFFFFFFFFu
#define GDI_ERROR 0xFFFFFFFFu
YXPLAT_API HPALETTE CreatePalette(const LOGPALETTE *pLogPalette);
YXPLAT_API UINT GetPaletteEntries(HPALETTE hPal, UINT iStart, UINT nEntries, PALETTEENTRY *pEntries);
YXPLAT_API UINT SetPaletteEntries(HPALETTE hPal, UINT iStart, UINT nEntries, const PALETTEENTRY *pEntries);
YXPLAT_API BOOL ResizePalette(HPALETTE hPal, UINT nEntries);
YXPLAT_API UINT GetNearestPaletteIndex(HPALETTE hPal, COLORREF crColor);
YXPLAT_API BOOL DeleteObject(HGDIOBJ hObject);
/* The palette's entry count (GetObject on a palette answers it as a WORD);
 * a bitmap answers BITMAP, a DIB section also DIBSECTION. */
YXPLAT_API int GetObjectA(HGDIOBJ hObject, int cbBuffer, void *pvObject);

#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define RASTERCAPS 38
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define RC_PALETTE 0x0100
#define TECHNOLOGY 2
#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define DT_METAFILE 5
#define RC_BITBLT 0x0001
#define RC_BITMAP64 0x0008
#define RC_GDI20_OUTPUT 0x0010
#define RC_DI_BITMAP 0x0080
#define RC_DIBTODEV 0x0200
#define RC_BIGFONT 0x0400
#define RC_STRETCHBLT 0x0800
#define RC_FLOODFILL 0x1000
#define RC_STRETCHDIB 0x2000
#define RC_DEVBITS 0x8000
#define PALETTEINDEX(i) ((COLORREF)(0x01000000 | (DWORD)(WORD)(i)))
#define PALETTERGB(r, g, b) (0x02000000 | RGB(r, g, b))
#define DEFAULT_PALETTE 15
/* Memory DCs answer the caps of the device they were made compatible with
 * (the screen for a null DC), whatever bitmap is selected. On palette
 * devices colours go to the nearest entry of the DC's realised palette
 * (PALETTEINDEX and PALETTERGB through the logical palette). RealizePalette
 * answers how many system palette entries it changed (0 off palette
 * devices); a palette selected with bForceBackground takes free entries
 * only and maps the rest to the nearest existing ones. */
/* GetDC(NULL) is the virtual screen: a device whose size, depth and palette
 * tests choose (true colour by default). */
YXPLAT_API HDC GetDC(HWND hWnd);
YXPLAT_API int ReleaseDC(HWND hWnd, HDC hDC);
YXPLAT_API int GetDeviceCaps(HDC hDC, int nIndex);
YXPLAT_API UINT GetSystemPaletteEntries(HDC hDC, UINT iStart, UINT nEntries, PALETTEENTRY *pEntries);

/* ---- GDI: coordinates --------------------------------------------------- */
/* One transform per DC: device = (logical - window origin) * viewport
 * extent / window extent + viewport origin; MM_TEXT keeps extents 1:1. Clip
 * regions and brush origins are in device units. */
#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8
YXPLAT_API int SetMapMode(HDC hDC, int nMode);
YXPLAT_API int GetMapMode(HDC hDC);
YXPLAT_API BOOL SetWindowOrgEx(HDC hDC, int x, int y, POINT *pPrevious);
YXPLAT_API BOOL GetWindowOrgEx(HDC hDC, POINT *pPoint);
YXPLAT_API BOOL OffsetWindowOrgEx(HDC hDC, int dx, int dy, POINT *pPrevious);
YXPLAT_API BOOL SetViewportOrgEx(HDC hDC, int x, int y, POINT *pPrevious);
YXPLAT_API BOOL GetViewportOrgEx(HDC hDC, POINT *pPoint);
YXPLAT_API BOOL OffsetViewportOrgEx(HDC hDC, int dx, int dy, POINT *pPrevious);
YXPLAT_API BOOL LPtoDP(HDC hDC, POINT *pPoints, int nCount);
YXPLAT_API BOOL DPtoLP(HDC hDC, POINT *pPoints, int nCount);

/* ---- GDI: DIBs, bitmaps, memory device contexts, regions ------------- */
/* The DIB records keep the byte layout of the device-independent bitmap
 * format (little-endian, as this platform stores integers). */
typedef struct YxHBITMAP__ *HBITMAP;
typedef struct YxHRGN__ *HRGN;
#define BI_RGB 0
#define BI_RLE8 1
#define BI_RLE4 2
#define BI_BITFIELDS 3
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1
#define LCS_sRGB 0x73524742
typedef struct tagRGBTRIPLE { BYTE rgbtBlue, rgbtGreen, rgbtRed; } RGBTRIPLE;
typedef struct tagBITMAPCOREHEADER {
    DWORD bcSize;
    WORD bcWidth;
    WORD bcHeight;
    WORD bcPlanes;
    WORD bcBitCount;
} BITMAPCOREHEADER;
typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER;
typedef struct tagCIEXYZ { LONG ciexyzX, ciexyzY, ciexyzZ; } CIEXYZ;
typedef struct tagCIEXYZTRIPLE { CIEXYZ ciexyzRed, ciexyzGreen, ciexyzBlue; } CIEXYZTRIPLE;
typedef struct tagBITMAPV4HEADER {
    DWORD bV4Size;
    LONG bV4Width;
    LONG bV4Height;
    WORD bV4Planes;
    WORD bV4BitCount;
    DWORD bV4V4Compression;
    DWORD bV4SizeImage;
    LONG bV4XPelsPerMeter;
    LONG bV4YPelsPerMeter;
    DWORD bV4ClrUsed;
    DWORD bV4ClrImportant;
    DWORD bV4RedMask;
    DWORD bV4GreenMask;
    DWORD bV4BlueMask;
    DWORD bV4AlphaMask;
    DWORD bV4CSType;
    CIEXYZTRIPLE bV4Endpoints;
    DWORD bV4GammaRed;
    DWORD bV4GammaGreen;
    DWORD bV4GammaBlue;
} BITMAPV4HEADER;
typedef struct tagBITMAPV5HEADER {
    DWORD bV5Size;
    LONG bV5Width;
    LONG bV5Height;
    WORD bV5Planes;
    WORD bV5BitCount;
    DWORD bV5Compression;
    DWORD bV5SizeImage;
    LONG bV5XPelsPerMeter;
    LONG bV5YPelsPerMeter;
    DWORD bV5ClrUsed;
    DWORD bV5ClrImportant;
    DWORD bV5RedMask;
    DWORD bV5GreenMask;
    DWORD bV5BlueMask;
    DWORD bV5AlphaMask;
    DWORD bV5CSType;
    CIEXYZTRIPLE bV5Endpoints;
    DWORD bV5GammaRed;
    DWORD bV5GammaGreen;
    DWORD bV5GammaBlue;
    DWORD bV5Intent;
    DWORD bV5ProfileData;
    DWORD bV5ProfileSize;
    DWORD bV5Reserved;
} BITMAPV5HEADER;
#pragma pack(push, 2)
typedef struct tagBITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
} BITMAPFILEHEADER;
#pragma pack(pop)
typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
} BITMAPINFO;
typedef struct tagBITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP;
typedef struct tagDIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
} DIBSECTION;
#ifdef __cplusplus
static_assert(sizeof(BITMAPCOREHEADER) == 12, "BITMAPCOREHEADER is 12 bytes");
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");
static_assert(sizeof(BITMAPV4HEADER) == 108, "BITMAPV4HEADER is 108 bytes");
static_assert(sizeof(BITMAPV5HEADER) == 124, "BITMAPV5HEADER is 124 bytes");
static_assert(sizeof(BITMAPFILEHEADER) == 14, "BITMAPFILEHEADER is 14 bytes");
static_assert(sizeof(RGBTRIPLE) == 3 && sizeof(RGBQUAD) == 4, "colour entries");
#endif

#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR 0
/* Memory device contexts draw into the bitmap selected into them (at first
 * a 1 x 1 monochrome one, as GDI does). CreateDIBSection with a section
 * maps it from dwOffset (a multiple of 4); the section's memory is shared
 * with every other view of it. Bit counts 1, 4, 8, 16, 24, 32; 16 and 32
 * take BI_BITFIELDS masks after the header. */
YXPLAT_API HDC CreateCompatibleDC(HDC hDC);
YXPLAT_API BOOL DeleteDC(HDC hDC);
YXPLAT_API HBITMAP CreateDIBSection(HDC hDC, const BITMAPINFO *pbmi, UINT uUsage, void **ppvBits, HANDLE hSection,
                                    DWORD dwOffset);
/* Device bitmaps (see CreateCompatibleBitmap below). */
YXPLAT_API HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void *pBits);
YXPLAT_API HGDIOBJ SelectObject(HDC hDC, HGDIOBJ hObject);
/* Device bitmaps of any depth (1, 4, 8, 16 as 5-5-5, 24, 32), rows top
 * first padded to 16 bits; 1, 4 and 8 bits hold the standard colours. A
 * compatible bitmap takes a memory DC's bitmap's depth, else its device's. */
YXPLAT_API HBITMAP CreateCompatibleBitmap(HDC hDC, int nWidth, int nHeight);
/* A device bitmap compatible with hDC of the header's size; with CBM_INIT
 * the DIB's pixels are set into it (as SetDIBits). */
#define CBM_INIT 0x04
YXPLAT_API HBITMAP CreateDIBitmap(HDC hDC, const BITMAPINFOHEADER *pbmih, DWORD fdwInit, const void *pvInit,
                                  const BITMAPINFO *pbmi, UINT usage);
/* Scan lines counted from the bottom of a bottom-up DIB; pvBits null fills
 * the header in (biBitCount 0: the bitmap's own format). Answer the lines
 * copied (GetDIBits with pvBits null: the bitmap's height), 0 on error. */
YXPLAT_API int GetDIBits(HDC hDC, HBITMAP hBitmap, UINT uStart, UINT cLines, void *pvBits, BITMAPINFO *pbmi,
                         UINT usage);
YXPLAT_API int SetDIBits(HDC hDC, HBITMAP hBitmap, UINT uStart, UINT cLines, const void *pvBits, const BITMAPINFO *pbmi,
                         UINT usage);
/* "DISPLAY" is the screen (free it with DeleteDC); other names are the
 * virtual printers (platform/testing). */
YXPLAT_API HDC CreateDCA(LPCSTR pszDriver, LPCSTR pszDevice, LPCSTR pszPort, const void *pDevMode);
/* Printing on the virtual printers (platform/testing): a document of pages
 * on a printer DC; StartDocA takes the documented record size 20 or the
 * record's own. The calls answer a positive number, or -1 on failure. */
typedef struct _DOCINFOA {
    int cbSize;
    LPCSTR lpszDocName;
    LPCSTR lpszOutput;
    LPCSTR lpszDatatype;
    DWORD fwType;
} DOCINFOA;
YXPLAT_API int StartDocA(HDC hDC, const DOCINFOA *pDocInfo);
YXPLAT_API int StartPage(HDC hDC);
YXPLAT_API int EndPage(HDC hDC);
YXPLAT_API int EndDoc(HDC hDC);
YXPLAT_API int AbortDoc(HDC hDC);
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
/* DC state: SaveDC answers the new level; RestoreDC takes a level or, when
 * negative, counts back from the last. Clipping: regions in device units,
 * rectangles in logical ones; GetClipRgn answers 1 and copies the clip, 0
 * when there is none, -1 on error. */
YXPLAT_API int SaveDC(HDC hDC);
YXPLAT_API BOOL RestoreDC(HDC hDC, int nSavedDC);
YXPLAT_API int ExtSelectClipRgn(HDC hDC, HRGN hRgn, int nMode);
YXPLAT_API int IntersectClipRect(HDC hDC, int nLeft, int nTop, int nRight, int nBottom);
YXPLAT_API int ExcludeClipRect(HDC hDC, int nLeft, int nTop, int nRight, int nBottom);
YXPLAT_API int GetClipRgn(HDC hDC, HRGN hRgn);
/* Regions are kept as rows of x-spans; the DC takes a copy; null clears. */
YXPLAT_API HRGN CreateRectRgn(int nLeft, int nTop, int nRight, int nBottom);
YXPLAT_API int SelectClipRgn(HDC hDC, HRGN hRgn);
YXPLAT_API int GetClipBox(HDC hDC, RECT *pRect);
YXPLAT_API COLORREF SetPixel(HDC hDC, int x, int y, COLORREF crColor);
YXPLAT_API COLORREF GetPixel(HDC hDC, int x, int y);

/* ---- GDI: regions ------------------------------------------------------ */
/* Bands of x-spans; shapes rasterise as GDI's regions do (right and bottom
 * edges outside; ellipses and rounded rectangles one pixel smaller than
 * their rectangle). Shapes taller than 2^24 rows are refused (null). */
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5
#define ALTERNATE 1
#define WINDING 2
#define RDH_RECTANGLES 1
typedef struct _RGNDATAHEADER {
    DWORD dwSize;
    DWORD iType;
    DWORD nCount;
    DWORD nRgnSize;
    RECT rcBound;
} RGNDATAHEADER;
typedef struct _RGNDATA {
    RGNDATAHEADER rdh;
    char Buffer[1];
} RGNDATA;
typedef struct tagXFORM { float eM11, eM12, eM21, eM22, eDx, eDy; } XFORM;
YXPLAT_API HRGN CreateRectRgnIndirect(const RECT *pRect);
YXPLAT_API HRGN CreateEllipticRgn(int nLeft, int nTop, int nRight, int nBottom);
YXPLAT_API HRGN CreateEllipticRgnIndirect(const RECT *pRect);
YXPLAT_API HRGN CreateRoundRectRgn(int nLeft, int nTop, int nRight, int nBottom, int nWidthEllipse,
                                   int nHeightEllipse);
YXPLAT_API HRGN CreatePolygonRgn(const POINT *pPoints, int nCount, int nFillMode);
YXPLAT_API HRGN CreatePolyPolygonRgn(const POINT *pPoints, const int *pCounts, int nPolygons, int nFillMode);
/* hDest must exist already; answers the result's type or RGN_ERROR. */
YXPLAT_API int CombineRgn(HRGN hDest, HRGN hSrc1, HRGN hSrc2, int nMode);
YXPLAT_API int OffsetRgn(HRGN hRgn, int nXOffset, int nYOffset);
YXPLAT_API BOOL SetRectRgn(HRGN hRgn, int nLeft, int nTop, int nRight, int nBottom);
YXPLAT_API int GetRgnBox(HRGN hRgn, RECT *pRect);
YXPLAT_API BOOL PtInRegion(HRGN hRgn, int x, int y);
YXPLAT_API BOOL EqualRgn(HRGN hRgn1, HRGN hRgn2);
/* Rectangles banded top to bottom, left to right within a band. Null
 * pData: the bytes needed; a buffer too small: 0. */
YXPLAT_API DWORD GetRegionData(HRGN hRgn, DWORD nCount, RGNDATA *pData);
/* Only identity and whole-pixel translation transforms (or null). */
YXPLAT_API HRGN ExtCreateRegion(const XFORM *pXform, DWORD nCount, const RGNDATA *pData);

/* ---- GDI: brushes ------------------------------------------------------- */
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
typedef struct tagLOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    uintptr_t lbHatch; /* hatch style, or the pattern bitmap's handle */
} LOGBRUSH;
YXPLAT_API HBRUSH CreateSolidBrush(COLORREF crColor);
YXPLAT_API HBRUSH CreateHatchBrush(int nHatch, COLORREF crColor);
/* The bitmap is copied; it may be deleted afterwards. */
YXPLAT_API HBRUSH CreatePatternBrush(HBITMAP hBitmap);
YXPLAT_API HBRUSH CreateBrushIndirect(const LOGBRUSH *pLogBrush);
/* Stock brushes; deleting one does nothing. */
YXPLAT_API HGDIOBJ GetStockObject(int nObject);

/* ---- GDI: text --------------------------------------------------------- */
/* Fonts with a face name are outline faces found through fontconfig (Arial,
 * Times New Roman and Courier New find Liberation Sans, Serif and Mono) and
 * drawn by FreeType: height > 0 is the cell, < 0 the character height (em),
 * 0 a default; weight, italic, underline, strike-out and escapement (tenths
 * of a degree) are honoured; text is anti-aliased on colour surfaces unless
 * NONANTIALIASED_QUALITY is asked for. Fonts without a face name, with
 * OEM_CHARSET, or naming a raster face ("Fixed", "System", "Terminal",
 * "Fixedsys", "MS Sans Serif", "MS Serif", "Small Fonts") use the built-in
 * fixed-pitch bitmap face (8 x 16, Windows-1252 codes 0x20-0xFF): a font's
 * cell is |height| x width pixels (width 0: half the height), the face scaled
 * to it by nearest pixel; weights from 600 are drawn one pixel wider;
 * underline and strike-out are drawn, italic and escapement are not. Every DC
 * starts with that face at 8 x 16, black text on an opaque white background,
 * aligned top-left. Fonts are selected into memory DCs; text metrics are
 * answered by any DC. Rows of GetBitmapBits are top first and padded to 16
 * bits, as device bitmaps store them. GetObjectA on a font answers its
 * LOGFONTA. */
typedef struct YxHFONT__ *HFONT;
#define LF_FACESIZE 32
typedef struct tagLOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
} LOGFONTA;
typedef struct tagLOGPEN {
    UINT lopnStyle;
    POINT lopnWidth; /* x is the width */
    COLORREF lopnColor;
} LOGPEN;
/* What GetObjectA answers for a pen made by ExtCreatePen (no style entries). */
typedef struct tagEXTLOGPEN {
    DWORD elpPenStyle;
    DWORD elpWidth;
    UINT elpBrushStyle;
    COLORREF elpColor;
    uintptr_t elpHatch;
    DWORD elpNumEntries;
    DWORD elpStyleEntry[1];
} EXTLOGPEN;
typedef struct tagTEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
} TEXTMETRICA;
typedef struct tagSIZE { LONG cx, cy; } SIZE;
#ifdef __cplusplus
static_assert(sizeof(LOGFONTA) == 60, "LOGFONTA is 60 bytes");
static_assert(sizeof(TEXTMETRICA) == 56, "TEXTMETRICA is 56 bytes");
#endif
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define OEM_CHARSET 255
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define OUT_STROKE_PRECIS 3
#define CLIP_STROKE_PRECIS 2
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_MODERN 0x30
#define TRANSPARENT 1
#define OPAQUE 2
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_TOP 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_BOTTOM 8
#define TA_BASELINE 24
YXPLAT_API HFONT CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                             DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision,
                             DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily, LPCSTR pszFaceName);
YXPLAT_API HFONT CreateFontIndirectA(const LOGFONTA *pLogFont);
YXPLAT_API BOOL GetTextMetricsA(HDC hDC, TEXTMETRICA *pMetrics);
YXPLAT_API BOOL GetTextExtentPoint32A(HDC hDC, LPCSTR pszString, int nCount, SIZE *pSize);
/* Cells are drawn from (x, y) as the text alignment says; glyph pixels take
 * the text colour, the rest of the cell the background colour unless the
 * background mode is TRANSPARENT. Clipped to the bitmap and clip region. */
YXPLAT_API BOOL TextOutA(HDC hDC, int x, int y, LPCSTR pszString, int nCount);
#ifdef __cplusplus
typedef char16_t WCHAR;
#else
typedef uint16_t WCHAR;
#endif
typedef int INT;
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define ETO_GLYPH_INDEX 0x0010
#define ETO_PDY 0x2000
/* ETO_OPAQUE fills the rectangle with the background colour, ETO_CLIPPED
 * clips the text to it; pDx holds one advance per character (two, x and y,
 * with ETO_PDY), in logical units. */
YXPLAT_API BOOL ExtTextOutA(HDC hDC, int x, int y, UINT fuOptions, const RECT *pRect, LPCSTR pszString, UINT cbCount,
                            const INT *pDx);
YXPLAT_API BOOL ExtTextOutW(HDC hDC, int x, int y, UINT fuOptions, const RECT *pRect, const WCHAR *pszString,
                            UINT cbCount, const INT *pDx);
YXPLAT_API BOOL GetTextExtentPoint32W(HDC hDC, const WCHAR *pszString, int nCount, SIZE *pSize);
/* Advances of the (Windows-1252) codes iFirst..iLast. */
YXPLAT_API BOOL GetCharWidth32A(HDC hDC, UINT iFirst, UINT iLast, INT *pWidths);
/* The face's name: the one asked for when it or its metric-compatible face
 * was found, else the face that stands in. Answers the characters copied
 * without the null, or with a null buffer the size needed with it. */
YXPLAT_API int GetTextFaceA(HDC hDC, int nCount, LPSTR pszFaceName);
YXPLAT_API COLORREF SetTextColor(HDC hDC, COLORREF crColor);
YXPLAT_API COLORREF SetBkColor(HDC hDC, COLORREF crColor);
YXPLAT_API int SetBkMode(HDC hDC, int nMode);
YXPLAT_API UINT SetTextAlign(HDC hDC, UINT uAlign);
YXPLAT_API UINT GetTextAlign(HDC hDC);
YXPLAT_API COLORREF GetTextColor(HDC hDC);
YXPLAT_API COLORREF GetBkColor(HDC hDC);
YXPLAT_API LONG GetBitmapBits(HBITMAP hBitmap, LONG cbBuffer, void *pvBits);

/* Extents of the DC transform (MM_ISOTROPIC and MM_ANISOTROPIC only). */
YXPLAT_API BOOL SetWindowExtEx(HDC hDC, int x, int y, SIZE *pPrevious);
YXPLAT_API BOOL GetWindowExtEx(HDC hDC, SIZE *pSize);
YXPLAT_API BOOL SetViewportExtEx(HDC hDC, int x, int y, SIZE *pPrevious);
YXPLAT_API BOOL GetViewportExtEx(HDC hDC, SIZE *pSize);

/* ---- GDI: pens, lines and shapes -------------------------------------- */
/* Cosmetic pens (width 0 or 1) draw one-pixel lines, styled ones with their
 * gaps in the background colour when the background mode is OPAQUE; wider
 * pens are geometric (round caps and joins unless ExtCreatePen says
 * otherwise). Lines exclude their end point; shapes fill with the brush, then
 * outline with the pen, both through the DC's ROP2, in logical coordinates. */
typedef struct YxHPEN__ *HPEN;
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_USERSTYLE 7 /* ExtCreatePen: dash and gap lengths given (pixels when cosmetic) */
#define PS_ALTERNATE 8 /* ExtCreatePen, cosmetic: every other pixel */
#define PS_STYLE_MASK 0x0000000F
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16
YXPLAT_API HPEN CreatePen(int nStyle, int nWidth, COLORREF crColor);
YXPLAT_API HPEN CreatePenIndirect(const LOGPEN *pLogPen);
/* Solid and null geometric pens with a solid brush's colour; styles past
 * PS_NULL and user styles are refused. */
YXPLAT_API HPEN ExtCreatePen(DWORD dwPenStyle, DWORD dwWidth, const LOGBRUSH *pBrush, DWORD dwStyleCount,
                             const DWORD *pStyle);
YXPLAT_API int SetROP2(HDC hDC, int nDrawMode);
YXPLAT_API int GetROP2(HDC hDC);
YXPLAT_API int SetPolyFillMode(HDC hDC, int nMode);
YXPLAT_API int GetPolyFillMode(HDC hDC);
YXPLAT_API BOOL MoveToEx(HDC hDC, int x, int y, POINT *pPrevious);
YXPLAT_API BOOL GetCurrentPositionEx(HDC hDC, POINT *pPoint);
YXPLAT_API BOOL LineTo(HDC hDC, int x, int y);
YXPLAT_API BOOL Polyline(HDC hDC, const POINT *pPoints, int nCount);
YXPLAT_API BOOL PolylineTo(HDC hDC, const POINT *pPoints, DWORD nCount);
YXPLAT_API BOOL Polygon(HDC hDC, const POINT *pPoints, int nCount);
YXPLAT_API BOOL PolyPolygon(HDC hDC, const POINT *pPoints, const int *pCounts, int nPolygons);
YXPLAT_API BOOL Rectangle(HDC hDC, int nLeft, int nTop, int nRight, int nBottom);
YXPLAT_API BOOL RoundRect(HDC hDC, int nLeft, int nTop, int nRight, int nBottom, int nWidth, int nHeight);
YXPLAT_API BOOL Ellipse(HDC hDC, int nLeft, int nTop, int nRight, int nBottom);
YXPLAT_API BOOL Arc(HDC hDC, int nLeft, int nTop, int nRight, int nBottom, int xStart, int yStart, int xEnd, int yEnd);
YXPLAT_API BOOL Chord(HDC hDC, int nLeft, int nTop, int nRight, int nBottom, int xStart, int yStart, int xEnd,
                      int yEnd);
YXPLAT_API BOOL Pie(HDC hDC, int nLeft, int nTop, int nRight, int nBottom, int xStart, int yStart, int xEnd, int yEnd);
/* nCount is 1 + 3k points. */
YXPLAT_API BOOL PolyBezier(HDC hDC, const POINT *pPoints, DWORD nCount);
/* nCount is 3k points, on from the current position, which moves to the last. */
YXPLAT_API BOOL PolyBezierTo(HDC hDC, const POINT *pPoints, DWORD nCount);
#define PT_CLOSEFIGURE 0x01
#define PT_LINETO 0x02
#define PT_BEZIERTO 0x04
#define PT_MOVETO 0x06
/* Points with PT_ types: moves, lines and Bezier triples; figures marked
 * PT_CLOSEFIGURE close. A malformed list draws nothing (FALSE). */
YXPLAT_API BOOL PolyDraw(HDC hDC, const POINT *pPoints, const BYTE *pTypes, int nCount);
/* Paths: between BeginPath and EndPath the line, curve and shape calls add
 * to the DC's path (kept in device units, so through the mapping mode at the
 * time of each call) instead of drawing. StrokePath, FillPath (the DC's fill
 * mode), StrokeAndFillPath, PathToRegion and SelectClipPath use the ended
 * path and then discard it. GetPath answers the count when nSize is 0, -1
 * when no ended path exists or the arrays are too small. SaveDC keeps it. */
YXPLAT_API BOOL BeginPath(HDC hDC);
YXPLAT_API BOOL EndPath(HDC hDC);
YXPLAT_API BOOL AbortPath(HDC hDC);
YXPLAT_API BOOL CloseFigure(HDC hDC);
YXPLAT_API BOOL FlattenPath(HDC hDC);
/* The ended path becomes the outline of what the DC's pen would stroke (a
 * geometric pen, or a pen wider than one pixel), in device units. */
YXPLAT_API BOOL WidenPath(HDC hDC);
YXPLAT_API int GetPath(HDC hDC, POINT *pPoints, BYTE *pTypes, int nSize);
YXPLAT_API BOOL StrokePath(HDC hDC);
YXPLAT_API BOOL FillPath(HDC hDC);
YXPLAT_API BOOL StrokeAndFillPath(HDC hDC);
YXPLAT_API HRGN PathToRegion(HDC hDC);
YXPLAT_API BOOL SelectClipPath(HDC hDC, int nMode);
/* FillRect and FrameRect draw with the brush given (PATCOPY), InvertRect
 * inverts; none of them uses the pen or the ROP2. */
YXPLAT_API int FillRect(HDC hDC, const RECT *pRect, HBRUSH hBrush);
YXPLAT_API int FrameRect(HDC hDC, const RECT *pRect, HBRUSH hBrush);
YXPLAT_API BOOL InvertRect(HDC hDC, const RECT *pRect);
/* Regions in logical units (moved by the DC's origins): FillRgn and
 * PaintRgn (the selected brush) fill through the ROP2, InvertRgn inverts,
 * FrameRgn fills the pixels of the region within w across or h down of its
 * outside. */
YXPLAT_API BOOL FillRgn(HDC hDC, HRGN hRgn, HBRUSH hBrush);
YXPLAT_API BOOL PaintRgn(HDC hDC, HRGN hRgn);
YXPLAT_API BOOL InvertRgn(HDC hDC, HRGN hRgn);
YXPLAT_API BOOL FrameRgn(HDC hDC, HRGN hRgn, HBRUSH hBrush, int nWidth, int nHeight);
#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_TOPLEFT (BF_TOP | BF_LEFT)
#define BF_TOPRIGHT (BF_TOP | BF_RIGHT)
#define BF_BOTTOMLEFT (BF_BOTTOM | BF_LEFT)
#define BF_BOTTOMRIGHT (BF_BOTTOM | BF_RIGHT)
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_DIAGONAL 0x0010
#define BF_DIAGONAL_ENDTOPRIGHT (BF_DIAGONAL | BF_TOP | BF_RIGHT)
#define BF_DIAGONAL_ENDTOPLEFT (BF_DIAGONAL | BF_TOP | BF_LEFT)
#define BF_DIAGONAL_ENDBOTTOMLEFT (BF_DIAGONAL | BF_BOTTOM | BF_LEFT)
#define BF_DIAGONAL_ENDBOTTOMRIGHT (BF_DIAGONAL | BF_BOTTOM | BF_RIGHT)
#define BF_MIDDLE 0x0800
#define BF_SOFT 0x1000
#define BF_ADJUST 0x2000
#define BF_FLAT 0x4000
#define BF_MONO 0x8000
/* Edges in the system colours (GetSysColor); BF_ADJUST shrinks *pRect by
 * what the edge took. */
YXPLAT_API BOOL DrawEdge(HDC hDC, RECT *pRect, UINT uEdge, UINT uFlags);
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_BTNFACE 15
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_BTNSHADOW 16
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
/* Fixed system colours (those of the GDI oracle's default scheme). */
YXPLAT_API DWORD GetSysColor(int nIndex);

/* ---- GDI: blits ------------------------------------------------------- */
/* Raster operations: the code (bits 16-23) gives the result for each
 * combination of brush, source and destination bits. */
#define SRCCOPY 0x00CC0020u
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGECOPY 0x00C000CAu
#define MERGEPAINT 0x00BB0226u
#define PATCOPY 0x00F00021u
#define PATPAINT 0x00FB0A09u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE
/* Memory DCs. Negative sizes of StretchBlt and StretchDIBits mirror; pixels
 * are stretched to the nearest one (HALFTONE as COLORONCOLOR). Brushes
 * repeat from the brush origin in device pixels. */
YXPLAT_API BOOL BitBlt(HDC hdcDest, int xDest, int yDest, int nWidth, int nHeight, HDC hdcSrc, int xSrc, int ySrc,
                       DWORD rop);
YXPLAT_API BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                           int wSrc, int hSrc, DWORD rop);
YXPLAT_API BOOL PatBlt(HDC hDC, int x, int y, int nWidth, int nHeight, DWORD rop);
/* Copies from hdcSrc into hdcDest, in order, each exactly as BitBlt with
 * rop makes and logs it; the DCs are looked up and locked once (many small
 * copies). TRUE when every copy succeeded. */
typedef struct YxBltCopy {
    int xDest, yDest, nWidth, nHeight, xSrc, ySrc;
} YxBltCopy;
YXPLAT_API BOOL YxBitBltMany(HDC hdcDest, HDC hdcSrc, const YxBltCopy *pCopies, int nCount, DWORD rop);
/* The destination area becomes (destination AND mask) OR (source combined
 * with the destination by rop, AND NOT mask), the one-bit mask brought to
 * the destination's format as a fresh memory DC brings it (black 0, white
 * all ones of the nearest colour): in one pass, what copies through two
 * scratch bitmaps compatible with the destination make, byte for byte.
 * Memory DCs only, no mapping but origins, every rectangle inside its
 * bitmap, the source of the destination's format, no pattern in rop;
 * FALSE with nothing drawn otherwise (the caller makes the copies). */
YXPLAT_API BOOL YxMaskedBlt(HDC hdcDest, int xDest, int yDest, int nWidth, int nHeight, HDC hdcSrc, int xSrc, int ySrc,
                            HDC hdcMask, int xMask, int yMask, DWORD rop);
/* Moves the pixels of prcScroll (null: the clip box) by (dx, dy); only
 * pixels inside prcClip (null: the clip box) change. What the move uncovers
 * is left as it is: no update region or rectangle is computed (both must
 * be null). */
YXPLAT_API BOOL ScrollDC(HDC hDC, int dx, int dy, const RECT *prcScroll, const RECT *prcClip, HRGN hrgnUpdate,
                         RECT *prcUpdate);
/* A brush or palette is realised afresh at its next use: TRUE for either,
 * FALSE for any other handle. */
YXPLAT_API BOOL UnrealizeObject(HGDIOBJ hObject);
YXPLAT_API int SetStretchBltMode(HDC hDC, int nMode);
YXPLAT_API int GetStretchBltMode(HDC hDC);
YXPLAT_API BOOL SetBrushOrgEx(HDC hDC, int x, int y, POINT *pPrevious);
YXPLAT_API HPALETTE SelectPalette(HDC hDC, HPALETTE hPal, BOOL bForceBackground);
YXPLAT_API UINT RealizePalette(HDC hDC);
/* Answer the number of scan lines (0 on error). DIB_PAL_COLORS tables hold
 * indices into the DC's selected palette. */
YXPLAT_API int StretchDIBits(HDC hDC, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc,
                             int hSrc, const void *pBits, const BITMAPINFO *pbmi, UINT usage, DWORD rop);
YXPLAT_API int SetDIBitsToDevice(HDC hDC, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT uStartScan,
                                 UINT cLines, const void *pBits, const BITMAPINFO *pbmi, UINT usage);

/* ---- GDI: pixel formats for OpenGL ------------------------------------ */
typedef struct tagPIXELFORMATDESCRIPTOR {
    WORD nSize;
    WORD nVersion;
    DWORD dwFlags;
    BYTE iPixelType;
    BYTE cColorBits;
    BYTE cRedBits;
    BYTE cRedShift;
    BYTE cGreenBits;
    BYTE cGreenShift;
    BYTE cBlueBits;
    BYTE cBlueShift;
    BYTE cAlphaBits;
    BYTE cAlphaShift;
    BYTE cAccumBits;
    BYTE cAccumRedBits;
    BYTE cAccumGreenBits;
    BYTE cAccumBlueBits;
    BYTE cAccumAlphaBits;
    BYTE cDepthBits;
    BYTE cStencilBits;
    BYTE cAuxBuffers;
    BYTE iLayerType;
    BYTE bReserved;
    DWORD dwLayerMask;
    DWORD dwVisibleMask;
    DWORD dwDamageMask;
} PIXELFORMATDESCRIPTOR; /* 40 bytes */
#define PFD_DOUBLEBUFFER 0x00000001
#define PFD_DRAW_TO_WINDOW 0x00000004
#define PFD_DRAW_TO_BITMAP 0x00000008
#define PFD_SUPPORT_GDI 0x00000010
#define PFD_SUPPORT_OPENGL 0x00000020
#define PFD_NEED_PALETTE 0x00000080
#define PFD_TYPE_RGBA 0
#define PFD_MAIN_PLANE 0
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_EXTPEN 11
/* OBJ_PEN, OBJ_EXTPEN (ExtCreatePen's pens), OBJ_BRUSH ...; 0 for others. */
YXPLAT_API DWORD GetObjectType(HGDIOBJ hObject);
/* Each DC offers two RGBA formats of its own depth (8, 16, 24 or 32 bits;
 * none below 8): 1 draws to windows double-buffered, 2 to windows and
 * bitmaps single-buffered. 8-bit formats are 3-3-2 and need a palette. A
 * window keeps the format set on any of its DCs; other DCs keep their own. */
YXPLAT_API int ChoosePixelFormat(HDC hDC, const PIXELFORMATDESCRIPTOR *ppfd);
YXPLAT_API BOOL SetPixelFormat(HDC hDC, int iFormat, const PIXELFORMATDESCRIPTOR *ppfd);
YXPLAT_API int DescribePixelFormat(HDC hDC, int iFormat, UINT nBytes, PIXELFORMATDESCRIPTOR *ppfd);
YXPLAT_API int GetPixelFormat(HDC hDC);
/* Shows the back buffer of the OpenGL context drawing into the DC through
 * the handler the OpenGL library registered; FALSE without one. */
YXPLAT_API BOOL SwapBuffers(HDC hDC);
YXPLAT_API BOOL GdiFlush(void);
/* The calling thread's batch limit is kept and answered (the previous one;
 * 20 at first); drawing is never batched, so it changes nothing. 0 gives
 * the default. */
YXPLAT_API DWORD GdiSetBatchLimit(DWORD dwLimit);
YXPLAT_API DWORD GdiGetBatchLimit(void);
/* The OpenGL library's buffer swap, as gdi32 reaches its driver. */
YXPLAT_API void YxSetSwapBuffersHandler(BOOL (*pfnSwap)(HDC));
YXPLAT_API HGDIOBJ GetCurrentObject(HDC hDC, UINT uType);
YXPLAT_API HWND WindowFromDC(HDC hDC);

/* ---- USER: windows and messages -------------------------------------- */
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef struct tagWNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASSA;
typedef struct tagCREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy, cx, y, x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTA;
typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG;
typedef uint16_t ATOM;

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_HOTKEY 0x0312
#define WM_USER 0x0400
#define CS_GLOBALCLASS 0x4000
#define CW_USEDEFAULT ((int)0x80000000)
#define HWND_MESSAGE ((HWND)(intptr_t)-3)
#define WS_POPUP 0x80000000u
#define WS_VISIBLE 0x10000000u
#define WS_EX_TOPMOST 0x00000008u
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define MOD_ALT 0x0001
#define MOD_CONTROL 0x0002
#define MOD_SHIFT 0x0004
#define MOD_WIN 0x0008

YXPLAT_API ATOM RegisterClassA(const WNDCLASSA *pWndClass);
/* The extended record: its size first (sizeof, else the call fails) and a
 * small icon, which nothing here draws. */
typedef struct tagWNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
} WNDCLASSEXA;
YXPLAT_API ATOM RegisterClassExA(const WNDCLASSEXA *pWndClass);
/* Registered clipboard formats: the same number for the same name (without
 * case), 0xC000 and up; 0 for a null or empty name. */
YXPLAT_API UINT RegisterClipboardFormatA(LPCSTR pszFormat);
YXPLAT_API int GetClipboardFormatNameA(UINT uFormat, LPSTR pszName, int nMaxCount);
/* Registered window messages share the clipboard formats' names and numbers
 * (0xC000 and up, the same number for the same name without case); 0 for a
 * null or empty name. */
YXPLAT_API UINT RegisterWindowMessageA(LPCSTR pszString);
/* Global atoms: names (without case) counted by their users, 0xC000 and up;
 * "#n" and MAKEINTATOM(n) below 0xC000 are integer atoms. GlobalDeleteAtom
 * answers 0 when it succeeded, else the atom. */
#define MAKEINTATOM(i) ((LPCSTR)(uintptr_t)(uint16_t)(i))
YXPLAT_API ATOM GlobalAddAtomA(LPCSTR pszString);
YXPLAT_API ATOM GlobalFindAtomA(LPCSTR pszString);
YXPLAT_API ATOM GlobalDeleteAtom(ATOM nAtom);
YXPLAT_API UINT GlobalGetAtomNameA(ATOM nAtom, LPSTR pszBuffer, int nSize);
YXPLAT_API BOOL UnregisterClassA(LPCSTR pszClassName, HINSTANCE hInstance);
/* A class's registration (its own instance's, else a global class), for
 * superclassing: a class of one's own whose procedure passes on to the old
 * one with CallWindowProcA. lpszClassName is the name given. */
YXPLAT_API BOOL GetClassInfoA(HINSTANCE hInstance, LPCSTR pszClassName, WNDCLASSA *pWndClass);
YXPLAT_API HWND CreateWindowExA(DWORD dwExStyle, LPCSTR pszClassName, LPCSTR pszWindowName, DWORD dwStyle,
                                int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                                HINSTANCE hInstance, LPVOID pParam);
/* Only the thread that made a window destroys it; the windows of a thread
 * that ends go with it, without messages. Window handles are not reused. */
YXPLAT_API BOOL DestroyWindow(HWND hWnd);
YXPLAT_API BOOL IsWindow(HWND hWnd);
YXPLAT_API LRESULT DefWindowProcA(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
/* A window of the calling thread: its procedure is called directly. A window
 * of another thread: the message is queued to that thread and the caller
 * waits until the owner runs it inside GetMessage, PeekMessage, WaitMessage,
 * MsgWaitForMultipleObjects with QS_SENDMESSAGE or a SendMessage of its own;
 * meanwhile the caller runs what is sent to its own windows. 0 when the
 * owner thread has ended or ends before answering. */
YXPLAT_API LRESULT SendMessageA(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
/* TRUE while the calling thread runs a message sent from another thread. */
YXPLAT_API BOOL InSendMessage(void);
/* Update regions: InvalidateRect adds to a window's (clipped to its client
 * area; a null rectangle is the whole area), ValidateRect takes away. */
YXPLAT_API BOOL InvalidateRect(HWND hWnd, const RECT *pRect, BOOL bErase);
YXPLAT_API BOOL ValidateRect(HWND hWnd, const RECT *pRect);
YXPLAT_API BOOL GetUpdateRect(HWND hWnd, RECT *pRect, BOOL bErase);
YXPLAT_API int GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
YXPLAT_API BOOL PostMessageA(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
YXPLAT_API BOOL PostThreadMessageA(DWORD idThread, UINT uMsg, WPARAM wParam, LPARAM lParam);
YXPLAT_API void PostQuitMessage(int nExitCode);
YXPLAT_API BOOL GetMessageA(MSG *pMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
YXPLAT_API BOOL PeekMessageA(MSG *pMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_ALLEVENTS | QS_SENDMESSAGE)
#define PM_QS_SENDMESSAGE (QS_SENDMESSAGE << 16)
/* Waits until one of the handles is signalled (all of them with bWaitAll),
 * answering WAIT_OBJECT_0 + its index; or until the calling thread's queue
 * holds a message that the wake mask names, answering WAIT_OBJECT_0 +
 * nCount; or WAIT_TIMEOUT. With QS_SENDMESSAGE, messages other threads
 * sent are run here and end the wait with WAIT_OBJECT_0 + nCount. */
YXPLAT_API DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE *pHandles, BOOL bWaitAll, DWORD dwMilliseconds,
                                           DWORD dwWakeMask);
/* Returns once the calling thread's queue holds a message. In a test
 * program an empty queue first runs the dialog script (as an idle modal
 * loop does) with the window holding the capture, else the active window;
 * a script that posts nothing leaves the call waiting. */
YXPLAT_API BOOL WaitMessage(void);
YXPLAT_API BOOL TranslateMessage(const MSG *pMsg);
YXPLAT_API LRESULT DispatchMessageA(const MSG *pMsg);
YXPLAT_API DWORD GetWindowThreadProcessId(HWND hWnd, DWORD *pdwProcessId);
/* Extra window bytes of the class (cbWndExtra), zeroed at creation: a
 * pointer-sized value at byte offset nIndex. A new GWL_STYLE or GWL_EXSTYLE
 * is first sent as WM_STYLECHANGING (wParam the index, lParam a STYLESTRUCT
 * whose styleNew the window may change), then WM_STYLECHANGED. */
#define WM_STYLECHANGING 0x007C
#define WM_STYLECHANGED 0x007D
typedef struct tagSTYLESTRUCT {
    DWORD styleOld;
    DWORD styleNew;
} STYLESTRUCT;
YXPLAT_API LONG_PTR GetWindowLongPtrA(HWND hWnd, int nIndex);
YXPLAT_API LONG_PTR SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR nValue);
YXPLAT_API HWND GetParent(HWND hWnd);
typedef BOOL (*WNDENUMPROC)(HWND, LPARAM);
YXPLAT_API BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam);
#define WS_CHILD 0x40000000u
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008

/* System-wide hot keys: one table for the process; WM_HOTKEY (wParam the
 * identifier, lParam modifiers | key << 16) is posted to the window's
 * thread when the key is pressed. */
YXPLAT_API BOOL RegisterHotKey(HWND hWnd, int id, UINT fsModifiers, UINT vk);
YXPLAT_API BOOL UnregisterHotKey(HWND hWnd, int id);

/* ---- USER: the windows on an X display (opt-in) -------------------------
 * Headless by default. YxPresentOpen (or YX_PRESENT=x11 with DISPLAY, at the
 * first top-level window) shows every visible top-level window and owned
 * popup as an override-redirect X window of its place and size with what
 * the platform drew, frame and caption included (no window manager frames it),
 * and takes the display's mouse and keyboard as input; the virtual screen
 * takes the display's size, the clock and timers follow real time, modal
 * loops without a test script wait for the person, message boxes, popup
 * menus and the colour and font dialogs are answered on the display (a
 * test's queued answers, scripts and hooks still win). Only a 24-bit
 * true-colour display is
 * taken (FALSE otherwise, and for a display that cannot be opened). A lost
 * connection or an X error ends presenting with a message on standard error
 * and posts WM_QUIT to the threads whose windows were shown. Pixels go by
 * MIT-SHM where the server offers it (YX_PRESENT_NOSHM=1: plain image puts
 * always). The clipboard stays in the process. */
YXPLAT_API BOOL YxPresentOpen(const char *pszDisplay);
/* TRUE while windows are shown on a display (a modal loop without a test
 * script then waits for the person). */
YXPLAT_API BOOL YxPresenting(void);

/* ---- USER: window state, painting, input and cursors (headless) -------
 * Frames have fixed metrics: a caption of 19, a dialog frame of 3, a sizing
 * frame of 4, a thin border of 1. Each window paints into a client surface
 * of the screen's depth; WM_PAINT is sent by UpdateWindow (and by the test
 * pump). No mouse exists: messages are injected by the test hooks. */
#define WS_OVERLAPPED 0x00000000u
#define WS_MINIMIZE 0x20000000u
#define WS_DISABLED 0x08000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CLIPCHILDREN 0x02000000u
#define WS_MAXIMIZE 0x01000000u
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_DLGFRAME 0x00400000u
#define WS_VSCROLL 0x00200000u
#define WS_HSCROLL 0x00100000u
#define WS_SYSMENU 0x00080000u
#define WS_THICKFRAME 0x00040000u
#define WS_MINIMIZEBOX 0x00020000u
#define WS_MAXIMIZEBOX 0x00010000u
#define WS_OVERLAPPEDWINDOW (WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)
#define GW_OWNER 4
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_MOUSEPRESENT 19
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CMOUSEBUTTONS 43
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CYSMCAPTION 51
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
/* Sent by SetWindowPos after a move or size, before WM_SIZE and WM_MOVE
 * (which follow it whatever its answer); lParam the new place. */
#define WM_WINDOWPOSCHANGED 0x0047
typedef struct tagWINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x, y, cx, cy;
    UINT flags;
} WINDOWPOS;
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_ENDSESSION 0x0016
#define WM_SHOWWINDOW 0x0018
#define WM_SETCURSOR 0x0020
/* A button goes down over a window: it answers whether the press activates
   and whether the press itself is dropped (default processing asks the
   parent first). */
#define WM_MOUSEACTIVATE 0x0021
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4
#define WM_CHILDACTIVATE 0x0022
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
#define WM_NCHITTEST 0x0084
#define WM_NCACTIVATE 0x0086
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_CAPTURECHANGED 0x0215
#define WM_MOUSELEAVE 0x02A3
#define WM_MDIACTIVATE 0x0222
#define WM_QUERYNEWPALETTE 0x030F
#define WM_PALETTECHANGED 0x0311
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010
#define HTERROR (-2)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18
#define ICON_SMALL 0
#define ICON_BIG 1
#define MAKEINTRESOURCEA(i) ((LPCSTR)(uintptr_t)(uint16_t)(i))
#define IS_INTRESOURCE(r) ((((uintptr_t)(r)) >> 16) == 0)
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_CROSS MAKEINTRESOURCEA(32515)
#define IDC_UPARROW MAKEINTRESOURCEA(32516)
#define IDC_SIZENWSE MAKEINTRESOURCEA(32642)
#define IDC_SIZENESW MAKEINTRESOURCEA(32643)
#define IDC_SIZEWE MAKEINTRESOURCEA(32644)
#define IDC_SIZENS MAKEINTRESOURCEA(32645)
#define IDC_SIZEALL MAKEINTRESOURCEA(32646)
#define IDC_NO MAKEINTRESOURCEA(32648)
#define IDC_HAND MAKEINTRESOURCEA(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEA(32650)
#define IDC_HELP MAKEINTRESOURCEA(32651)
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#define LOWORD(l) ((uint16_t)((uintptr_t)(l) & 0xFFFF))
#define HIWORD(l) ((uint16_t)(((uintptr_t)(l) >> 16) & 0xFFFF))
#define MAKELPARAM(l, h) ((LPARAM)(uint32_t)(((uint32_t)(uint16_t)(l)) | ((uint32_t)(uint16_t)(h) << 16)))
#define GET_X_LPARAM(lp) ((int)(int16_t)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(int16_t)HIWORD(lp))
typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT;

YXPLAT_API BOOL AdjustWindowRect(RECT *pRect, DWORD dwStyle, BOOL bMenu);
YXPLAT_API BOOL AdjustWindowRectEx(RECT *pRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle);
YXPLAT_API int GetSystemMetrics(int nIndex);
YXPLAT_API BOOL GetClientRect(HWND hWnd, RECT *pRect);
YXPLAT_API BOOL GetWindowRect(HWND hWnd, RECT *pRect);
YXPLAT_API BOOL ClientToScreen(HWND hWnd, POINT *pPoint);
YXPLAT_API BOOL ScreenToClient(HWND hWnd, POINT *pPoint);
YXPLAT_API BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
YXPLAT_API BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
/* Sizing limits: a window with a sizing frame (WS_THICKFRAME) is asked
 * WM_GETMINMAXINFO whenever its size changes, and the size is kept between
 * the track sizes it answers. */
#define WM_GETMINMAXINFO 0x0024
#define WM_ENTERSIZEMOVE 0x0231
#define WM_EXITSIZEMOVE 0x0232
/* Sent while a sizing frame is dragged: wParam the edge (WMSZ_), lParam the
 * proposed window rectangle in screen coordinates, which the window may
 * change; the window then takes the rectangle it holds. */
#define WM_SIZING 0x0214
#define WMSZ_LEFT 1
#define WMSZ_RIGHT 2
#define WMSZ_TOP 3
#define WMSZ_TOPLEFT 4
#define WMSZ_TOPRIGHT 5
#define WMSZ_BOTTOM 6
#define WMSZ_BOTTOMLEFT 7
#define WMSZ_BOTTOMRIGHT 8
typedef struct tagMINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
} MINMAXINFO;
YXPLAT_API BOOL ShowWindow(HWND hWnd, int nCmdShow);
YXPLAT_API BOOL IsWindowVisible(HWND hWnd);
YXPLAT_API BOOL IsIconic(HWND hWnd);
YXPLAT_API BOOL IsZoomed(HWND hWnd);
/* MDI children: default processing as a plain window (no MDI client here). */
YXPLAT_API LRESULT DefMDIChildProcA(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
#define DefMDIChildProc DefMDIChildProcA
/* Window scroll bars: a bar shows (and takes its width from the client
 * area, with its WS_HSCROLL / WS_VSCROLL style bit) while its range is not
 * empty. */
#define SB_HORZ 0
#define SB_VERT 1
#define SB_BOTH 3
#define SB_LINEUP 0
#define SB_LINEDOWN 1
#define SB_PAGEUP 2
#define SB_PAGEDOWN 3
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_BOTTOM 7
#define SB_LINELEFT 0
#define SB_LINERIGHT 1
#define SB_PAGELEFT 2
#define SB_PAGERIGHT 3
#define SB_LEFT 6
#define SB_RIGHT 7
/* SB_CTL: the window is a SCROLLBAR control (SBS_HORZ or SBS_VERT); it
 * keeps its range and position also while hidden, and tells its parent of
 * clicks, drags and keys with WM_HSCROLL / WM_VSCROLL (LOWORD the SB_ code,
 * HIWORD the position for SB_THUMBTRACK and SB_THUMBPOSITION, lParam the
 * control) without moving itself. */
#define SB_CTL 2
#define SBS_HORZ 0x0000u
#define SBS_VERT 0x0001u
#define SBM_SETPOS 0x00E0
#define SBM_GETPOS 0x00E1
#define SBM_SETRANGE 0x00E2
#define SBM_GETRANGE 0x00E3
#define SBM_SETRANGEREDRAW 0x00E6
YXPLAT_API BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw);
YXPLAT_API BOOL GetScrollRange(HWND hWnd, int nBar, int *pnMinPos, int *pnMaxPos);
YXPLAT_API int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw);
YXPLAT_API int GetScrollPos(HWND hWnd, int nBar);
YXPLAT_API BOOL ShowScrollBar(HWND hWnd, int nBar, BOOL bShow);
YXPLAT_API BOOL ScrollWindow(HWND hWnd, int dx, int dy, const RECT *prcScroll, const RECT *prcClip);
/* Moves the client pixels of the scroll rectangle (within the clip) by dx,
 * dy; with SW_INVALIDATE the uncovered band joins the update region. */
#define SW_SCROLLCHILDREN 0x0001
#define SW_INVALIDATE 0x0002
#define SW_ERASE 0x0004
YXPLAT_API int ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT *prcScroll, const RECT *prcClip, HRGN hrgnUpdate,
                              RECT *prcUpdate, UINT flags);
/* Range, page and position of a window bar at once; a paged bar shows while
 * its range holds more than one page. */
typedef struct tagSCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
} SCROLLINFO, *LPSCROLLINFO;
#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_TRACKPOS 0x0010
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)
YXPLAT_API int SetScrollInfo(HWND hWnd, int nBar, const SCROLLINFO *psi, BOOL bRedraw);
YXPLAT_API BOOL GetScrollInfo(HWND hWnd, int nBar, SCROLLINFO *psi);
/* A window bar's arrows switched off (ESB_DISABLE_*) or on again; the bar
 * keeps its range, position and visibility. GetScrollBarInfo answers the
 * state: STATE_SYSTEM_UNAVAILABLE in rgstate[0] while both arrows are off,
 * STATE_SYSTEM_INVISIBLE while the bar is hidden. */
#define ESB_ENABLE_BOTH 0x0000u
#define ESB_DISABLE_LTUP 0x0001u
#define ESB_DISABLE_RTDN 0x0002u
#define ESB_DISABLE_BOTH 0x0003u
#define OBJID_HSCROLL ((LONG)0xFFFFFFFA)
#define OBJID_VSCROLL ((LONG)0xFFFFFFFB)
#define STATE_SYSTEM_UNAVAILABLE 0x00000001u
#define STATE_SYSTEM_INVISIBLE 0x00008000u
typedef struct tagSCROLLBARINFO {
    DWORD cbSize;
    RECT rcScrollBar;
    int dxyLineButton;
    int xyThumbTop;
    int xyThumbBottom;
    int reserved;
    DWORD rgstate[6];
} SCROLLBARINFO, *PSCROLLBARINFO;
YXPLAT_API BOOL EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows);
YXPLAT_API BOOL GetScrollBarInfo(HWND hWnd, LONG idObject, PSCROLLBARINFO psbi);
YXPLAT_API BOOL SetWindowTextA(HWND hWnd, LPCSTR pszString);
YXPLAT_API int GetWindowTextA(HWND hWnd, LPSTR pszString, int nMaxCount);
YXPLAT_API int GetClassNameA(HWND hWnd, LPSTR pszClassName, int nMaxCount);
YXPLAT_API HWND GetWindow(HWND hWnd, UINT uCmd);
/* Z-order walks among siblings (children of one parent, or the top-level
 * windows): first is the top; a new child goes to the bottom, a new
 * top-level window to the top; SetWindowPos without SWP_NOZORDER moves. */
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_CHILD 5
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)
/* Edges inside the frame: both shrink the client area on each side. */
#define WS_EX_WINDOWEDGE 0x00000100u
#define WS_EX_STATICEDGE 0x00020000u
#define SM_CXEDGE 45
#define SM_CYEDGE 46
/* RedrawWindow: a rectangle or region (client coordinates; neither for the
 * whole client area) is invalidated or validated, with the children for
 * RDW_ALLCHILDREN (and by default unless the window clips them), painted
 * at once for RDW_UPDATENOW. */
#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800
YXPLAT_API BOOL RedrawWindow(HWND hWnd, const RECT *lprcUpdate, HRGN hrgnUpdate, UINT flags);
#define GCLP_WNDPROC (-24)
#define GCLP_HMODULE (-16)
#define GCLP_HBRBACKGROUND (-10)
#define GCLP_HCURSOR (-12)
#define GCL_STYLE (-26)
#define GCL_CBWNDEXTRA (-18)
YXPLAT_API ULONG_PTR GetClassLongPtrA(HWND hWnd, int nIndex);
YXPLAT_API LRESULT CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
YXPLAT_API BOOL SetPropA(HWND hWnd, LPCSTR pszString, HANDLE hData);
YXPLAT_API HANDLE GetPropA(HWND hWnd, LPCSTR pszString);
YXPLAT_API HANDLE RemovePropA(HWND hWnd, LPCSTR pszString);
YXPLAT_API BOOL InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
YXPLAT_API BOOL ValidateRgn(HWND hWnd, HRGN hRgn);
/* The DC is clipped to the update region, which is validated; WM_ERASEBKGND
 * is sent first when an invalidation asked for erasing. */
YXPLAT_API HDC BeginPaint(HWND hWnd, PAINTSTRUCT *pPaint);
YXPLAT_API BOOL EndPaint(HWND hWnd, const PAINTSTRUCT *pPaint);
YXPLAT_API BOOL UpdateWindow(HWND hWnd);
YXPLAT_API HWND SetCapture(HWND hWnd);
YXPLAT_API BOOL ReleaseCapture(void);
YXPLAT_API HWND GetCapture(void);
/* Mouse tracking: with TME_LEAVE the window gets one posted WM_MOUSELEAVE
 * when the pointer leaves its client area (at once when it is not there),
 * and tracking ends; one window per thread is tracked. TME_CANCEL ends it,
 * TME_QUERY fills the record with what is tracked. Hover and non-client
 * tracking are not offered (ERROR_INVALID_FLAGS). */
#define TME_LEAVE 0x00000002
#define TME_HOVER 0x00000001
#define TME_NONCLIENT 0x00000010
#define TME_QUERY 0x40000000
#define TME_CANCEL 0x80000000
#define HOVER_DEFAULT 0xFFFFFFFF
#define ERROR_INVALID_FLAGS 1004
typedef struct tagTRACKMOUSEEVENT {
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
} TRACKMOUSEEVENT, *LPTRACKMOUSEEVENT;
YXPLAT_API BOOL TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack);
YXPLAT_API HWND SetFocus(HWND hWnd);
YXPLAT_API HWND GetFocus(void);
/* On a palette screen the window gets WM_QUERYNEWPALETTE. */
YXPLAT_API HWND SetActiveWindow(HWND hWnd);
YXPLAT_API HWND GetActiveWindow(void);
YXPLAT_API BOOL SetForegroundWindow(HWND hWnd);
YXPLAT_API HCURSOR CreateCursor(HINSTANCE hInst, int xHotSpot, int yHotSpot, int nWidth, int nHeight,
                                const void *pvANDPlane, const void *pvXORPlane);
YXPLAT_API BOOL DestroyCursor(HCURSOR hCursor);
/* hInstance null: a stock cursor (IDC_); else one the module registered. */
YXPLAT_API HCURSOR LoadCursorA(HINSTANCE hInstance, LPCSTR pszCursorName);
/* A module's cursor resource under a name or MAKEINTRESOURCE number (there
 * are no resource sections here); the module drops them when it unloads. */
YXPLAT_API BOOL YxRegisterCursorResource(HINSTANCE hInstance, LPCSTR pszName, int xHotSpot, int yHotSpot,
                                         int nWidth, int nHeight, const void *pvANDPlane, const void *pvXORPlane);
/* A module's bitmap resource: nWidth x nHeight pixels, 3 bytes each (blue,
 * green, red), rows top-down without padding; copied. LoadBitmapA makes a
 * new bitmap of it that the caller deletes. */
YXPLAT_API BOOL YxRegisterBitmapResource(HINSTANCE hInstance, LPCSTR pszName, int nWidth, int nHeight,
                                         const void *pvBits);
YXPLAT_API HBITMAP LoadBitmapA(HINSTANCE hInstance, LPCSTR pszBitmapName);
YXPLAT_API void YxUnregisterModuleResources(HINSTANCE hInstance);
YXPLAT_API HCURSOR SetCursor(HCURSOR hCursor);
YXPLAT_API HCURSOR GetCursor(void);
YXPLAT_API int ShowCursor(BOOL bShow);
YXPLAT_API BOOL GetCursorPos(POINT *pPoint);
YXPLAT_API BOOL SetCursorPos(int X, int Y);

/* ---- time: GetTickCount follows the monotonic clock; in test programs a
 * virtual clock that tests advance. Timers run on the virtual clock. ----- */
typedef uintptr_t UINT_PTR;
typedef void (*TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
#define WM_TIMER 0x0113
YXPLAT_API DWORD GetTickCount(void);
/* The system version: the major version in the low byte, the minor in the
 * next, the top bit clear for the NT family; 4.0 unless a test sets another
 * (YxTestSetVersion). */
YXPLAT_API DWORD GetVersion(void);
/* A window timer is (window, id); a null window makes a thread timer whose
 * id is chosen here. WM_TIMER (wParam the id, lParam the procedure) is posted
 * when the clock passes the period; DispatchMessageA calls the procedure
 * when there is one. Periods below 10 ms are 10 ms. */
YXPLAT_API UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
YXPLAT_API BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);

/* ---- USER: dialogs, controls, menus, message boxes, common dialogs ----
 * Dialog templates are data: a YxDialogTemplate (sizes in dialog units)
 * registered under a module and a name or MAKEINTRESOURCE number (there are
 * no resource sections), or handed to the Indirect calls. Dialog units come
 * from the dialog's font: x units are a quarter of the average width of the
 * letters A-Z a-z, y units an eighth of the font's height. A modal loop that
 * runs out of messages paints its windows and asks the test script (see the
 * testing header) what happens next; without a script it answers IDCANCEL.
 * The controls are window classes of their own ("STATIC", "BUTTON", "EDIT",
 * "LISTBOX", "COMBOBOX") that any caller may also create directly. */
typedef intptr_t INT_PTR;
typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef struct YxDialogItem {
    DWORD style;          /* WS_CHILD is added */
    DWORD exStyle;
    short x, y, cx, cy;   /* dialog units */
    int nId;
    LPCSTR pszClass;      /* a control class or any registered class */
    LPCSTR pszText;       /* null: empty */
    LPVOID pCreateData;   /* lpCreateParams of WM_CREATE */
} YxDialogItem;
typedef struct YxDialogTemplate {
    DWORD style;          /* with DS_SETFONT, wPointSize and pszFaceName name the font */
    DWORD exStyle;
    short x, y, cx, cy;   /* dialog units, the client area */
    LPCSTR pszTitle;
    WORD wPointSize;
    WORD wWeight;
    LPCSTR pszFaceName;
    int nItems;
    const YxDialogItem *pItems;
} YxDialogTemplate;
/* The template is copied; the module's templates go with
 * YxUnregisterModuleResources. */
YXPLAT_API BOOL YxRegisterDialogTemplate(HINSTANCE hInstance, LPCSTR pszName, const YxDialogTemplate *pTemplate);

/* Context help: F1 in a dialog, or the title bar's question mark (shown
 * with WS_EX_CONTEXTHELP) clicked on a control, sends WM_HELP with a
 * HELPINFO to the control; a child that does not handle it passes it to its
 * parent. */
#define WM_HELP 0x0053
#define WS_EX_CONTEXTHELP 0x00000400u
#define HELPINFO_WINDOW 0x0001
#define HELPINFO_MENUITEM 0x0002
#define VK_F1 0x70
typedef struct tagHELPINFO {
    UINT cbSize;
    int iContextType;
    int iCtrlId;
    HANDLE hItemHandle;
    ULONG_PTR dwContextId;
    POINT MousePos;
} HELPINFO, *LPHELPINFO;
#define DS_SETFONT 0x40u
#define DS_MODALFRAME 0x80u
#define DS_CONTROL 0x400u
#define DS_CENTER 0x800u
#define WS_GROUP 0x00020000u
#define WS_TABSTOP 0x00010000u
#define WS_EX_DLGMODALFRAME 0x00000001u
#define WS_EX_TOOLWINDOW 0x00000080u
#define WS_EX_CLIENTEDGE 0x00000200u
#define WS_EX_TRANSPARENT 0x00000020u
#define WS_EX_CONTROLPARENT 0x00010000u
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16
#define DLGWINDOWEXTRA 24
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
#define WM_ACTIVATEAPP 0x001C
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_NOTIFY 0x004E
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_GETDLGCODE 0x0087
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_NEXTDLGCTL 0x0028
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000
#define MAKEWPARAM(l, h) ((WPARAM)(uint32_t)(((uint32_t)(uint16_t)(l)) | ((uint32_t)(uint16_t)(h) << 16)))
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_ADD 0x6B
#define VK_SUBTRACT 0x6D
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_DELETE 0x2E
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_MBUTTON 0x04

YXPLAT_API INT_PTR DialogBoxParamA(HINSTANCE hInstance, LPCSTR pszTemplateName, HWND hWndParent,
                                   DLGPROC lpDialogFunc, LPARAM dwInitParam);
YXPLAT_API INT_PTR DialogBoxIndirectParamA(HINSTANCE hInstance, const YxDialogTemplate *pTemplate, HWND hWndParent,
                                           DLGPROC lpDialogFunc, LPARAM dwInitParam);
YXPLAT_API HWND CreateDialogParamA(HINSTANCE hInstance, LPCSTR pszTemplateName, HWND hWndParent,
                                   DLGPROC lpDialogFunc, LPARAM dwInitParam);
YXPLAT_API HWND CreateDialogIndirectParamA(HINSTANCE hInstance, const YxDialogTemplate *pTemplate,
                                           HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam);
YXPLAT_API BOOL EndDialog(HWND hDlg, INT_PTR nResult);
YXPLAT_API LRESULT DefDlgProcA(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
/* Tab, Enter (the default button) and Escape (IDCANCEL) of a dialog. */
YXPLAT_API BOOL IsDialogMessageA(HWND hDlg, MSG *pMsg);
YXPLAT_API HWND GetDlgItem(HWND hDlg, int nIDDlgItem);
YXPLAT_API int GetDlgCtrlID(HWND hWnd);
YXPLAT_API LRESULT SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT uMsg, WPARAM wParam, LPARAM lParam);
YXPLAT_API BOOL SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR pszString);
YXPLAT_API UINT GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR pszString, int nMaxCount);
YXPLAT_API BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
/* Leading and trailing blanks are allowed; anything else that is not a
 * number in range answers 0 with *pTranslated FALSE. */
YXPLAT_API UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL *pTranslated, BOOL bSigned);
YXPLAT_API BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
YXPLAT_API UINT IsDlgButtonChecked(HWND hDlg, int nIDButton);
YXPLAT_API BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
YXPLAT_API HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
YXPLAT_API HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
YXPLAT_API BOOL MapDialogRect(HWND hDlg, RECT *pRect);
/* The client size in pixels of a dialog made from the template: its size
 * in dialog units through its font's base units. */
YXPLAT_API BOOL YxGetDialogTemplateSize(const YxDialogTemplate *pTemplate, SIZE *pSize);
YXPLAT_API BOOL EnableWindow(HWND hWnd, BOOL bEnable);
YXPLAT_API BOOL IsWindowEnabled(HWND hWnd);
/* Pressed and toggled state of keys, as the test hooks set it. */
YXPLAT_API int16_t GetKeyState(int nVirtKey);

/* Rectangles. */
YXPLAT_API BOOL SetRect(RECT *pRect, int left, int top, int right, int bottom);
YXPLAT_API BOOL SetRectEmpty(RECT *pRect);
YXPLAT_API BOOL IsRectEmpty(const RECT *pRect);
YXPLAT_API BOOL InflateRect(RECT *pRect, int dx, int dy);
YXPLAT_API BOOL OffsetRect(RECT *pRect, int dx, int dy);
YXPLAT_API BOOL PtInRect(const RECT *pRect, POINT pt);
YXPLAT_API BOOL IntersectRect(RECT *pDst, const RECT *pSrc1, const RECT *pSrc2);
YXPLAT_API BOOL EqualRect(const RECT *pRect1, const RECT *pRect2);
/* A point of two 16-bit coordinates, as mouse messages carry them. */
typedef struct tagPOINTS {
    int16_t x;
    int16_t y;
} POINTS;
YXPLAT_API BOOL UnionRect(RECT *pDst, const RECT *pSrc1, const RECT *pSrc2);

/* Text in a rectangle: DT_SINGLELINE, alignment, DT_WORDBREAK at blanks,
 * '&' prefixes (underlined unless DT_NOPREFIX; "&&" is one '&'),
 * DT_CALCRECT; answers the height drawn. */
#define DT_TOP 0x0000
#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
#define DT_VCENTER 0x0004
#define DT_BOTTOM 0x0008
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define DT_EXPANDTABS 0x0040
#define DT_NOCLIP 0x0100
#define DT_CALCRECT 0x0400
#define DT_NOPREFIX 0x0800
#define DT_END_ELLIPSIS 0x8000
YXPLAT_API int DrawTextA(HDC hDC, LPCSTR pszText, int nCount, RECT *pRect, UINT uFormat);
/* A dotted frame drawn by inverting every other pixel: drawn twice, it is
 * gone. */
YXPLAT_API BOOL DrawFocusRect(HDC hDC, const RECT *pRect);
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_MENUTEXT 7
#define COLOR_APPWORKSPACE 12
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
YXPLAT_API HBRUSH GetSysColorBrush(int nIndex);
/* SPI_GETWORKAREA: the virtual screen less a task bar of 40 pixels at the
 * bottom. */
#define SPI_GETWORKAREA 0x0030
YXPLAT_API BOOL SystemParametersInfoA(UINT uiAction, UINT uiParam, LPVOID pvParam, UINT fWinIni);

/* Static controls. */
#define SS_LEFT 0x0000
#define SS_CENTER 0x0001
#define SS_RIGHT 0x0002
#define SS_ICON 0x0003
#define SS_BLACKRECT 0x0004
#define SS_GRAYRECT 0x0005
#define SS_WHITERECT 0x0006
#define SS_BLACKFRAME 0x0007
#define SS_SIMPLE 0x000B
#define SS_LEFTNOWORDWRAP 0x000C
#define SS_OWNERDRAW 0x000D
#define SS_BITMAP 0x000E
#define SS_ETCHEDHORZ 0x0010
#define SS_ETCHEDVERT 0x0011
#define SS_ETCHEDFRAME 0x0012
#define SS_TYPEMASK 0x001F
#define SS_NOTIFY 0x0100
#define SS_CENTERIMAGE 0x0200
#define SS_NOPREFIX 0x0080
#define SS_SUNKEN 0x1000
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173
#define STN_CLICKED 0
#define STN_DBLCLK 1

/* Buttons. A press is a left button down (BST_PUSHED while held, with the
 * capture) and up over the button: BN_CLICKED, auto check boxes toggle and
 * auto radio buttons check themselves and clear the others of their group. */
#define BS_PUSHBUTTON 0x0000
#define BS_DEFPUSHBUTTON 0x0001
#define BS_CHECKBOX 0x0002
#define BS_AUTOCHECKBOX 0x0003
#define BS_RADIOBUTTON 0x0004
#define BS_3STATE 0x0005
#define BS_AUTO3STATE 0x0006
#define BS_GROUPBOX 0x0007
#define BS_AUTORADIOBUTTON 0x0009
#define BS_OWNERDRAW 0x000B
#define BS_TYPEMASK 0x000F
#define BS_LEFTTEXT 0x0020
#define BS_ICON 0x0040
#define BS_BITMAP 0x0080
#define BS_PUSHLIKE 0x1000
#define BS_NOTIFY 0x4000
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BM_GETIMAGE 0x00F6
#define BM_SETIMAGE 0x00F7
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x0000u
#define LR_COPYRETURNORG 0x0004u
#define LR_COPYDELETEORG 0x0008u
/* A new bitmap (a device bitmap of the same depth and colours, stretched by
 * the nearest pixel when cx or cy differs from 0 and its size), icon or
 * cursor (at its own size) made from hImage; the original is deleted with
 * LR_COPYDELETEORG. Null for a handle of another kind. */
YXPLAT_API HANDLE CopyImage(HANDLE hImage, UINT uType, int cx, int cy, UINT uFlags);
#define BN_CLICKED 0
#define BN_DOUBLECLICKED 5
#define BN_PUSHED 2
#define BN_UNPUSHED 3
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7
/* Owner drawing: WM_DRAWITEM (wParam the control id, lParam the record) to
 * the parent. */
#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_CHECKED 0x0008
#define ODS_FOCUS 0x0010
#define ODS_DEFAULT 0x0020
#define ODS_COMBOBOXEDIT 0x1000
typedef struct tagDRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
} DRAWITEMSTRUCT;
typedef struct tagMEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
} MEASUREITEMSTRUCT;

/* Edit controls: one line, or ES_MULTILINE with lines broken at "\r\n";
 * typing is WM_CHAR (backspace included), the limit refuses what does not
 * fit (EN_MAXTEXT), ES_NUMBER refuses other than digits (a
 * beep); EN_UPDATE and EN_CHANGE follow each change. ES_PASSWORD shows the
 * password character ('*' unless EM_SETPASSWORDCHAR says otherwise). */
#define ES_LEFT 0x0000
#define ES_CENTER 0x0001
#define ES_RIGHT 0x0002
#define ES_MULTILINE 0x0004
#define ES_UPPERCASE 0x0008
#define ES_LOWERCASE 0x0010
#define ES_PASSWORD 0x0020
#define ES_AUTOVSCROLL 0x0040
#define ES_AUTOHSCROLL 0x0080
#define ES_NOHIDESEL 0x0100
#define ES_READONLY 0x0800
#define ES_WANTRETURN 0x1000
#define ES_NUMBER 0x2000
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_GETRECT 0x00B2
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_GETLINECOUNT 0x00BA
#define EM_LINEINDEX 0x00BB
#define EM_LINELENGTH 0x00C1
#define EM_REPLACESEL 0x00C2
#define EM_GETLINE 0x00C4
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_FMTLINES 0x00C8 /* answers the flag; soft line breaks are never inserted here */
#define EM_LINEFROMCHAR 0x00C9
#define EM_SETPASSWORDCHAR 0x00CC
#define EM_GETPASSWORDCHAR 0x00D2
#define EM_SETREADONLY 0x00CF
#define EM_GETLIMITTEXT 0x00D5
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_MAXTEXT 0x0501

/* List boxes and combo boxes: strings with item data; LBS_SORT and
 * CBS_SORT keep them sorted without case. A combo box's list does not drop
 * down here: items are chosen by the test hooks (or CB_SETCURSEL). */
#define LBS_NOTIFY 0x0001
#define LBS_SORT 0x0002
#define LBS_MULTIPLESEL 0x0008
#define LBS_OWNERDRAWFIXED 0x0010
#define LBS_HASSTRINGS 0x0040
#define LBS_NOINTEGRALHEIGHT 0x0100
#define LBS_EXTENDEDSEL 0x0800
#define LBS_STANDARD 0x00A00003
#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETSEL 0x0185
#define LB_SETCURSEL 0x0186
#define LB_GETSEL 0x0187
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_SELECTSTRING 0x018C
#define LB_GETTOPINDEX 0x018E
#define LB_FINDSTRING 0x018F
#define LB_GETSELCOUNT 0x0190
#define LB_GETSELITEMS 0x0191
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_GETITEMHEIGHT 0x01A1
#define LB_FINDSTRINGEXACT 0x01A2
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define CBS_SIMPLE 0x0001
#define CBS_DROPDOWN 0x0002
#define CBS_DROPDOWNLIST 0x0003
#define CBS_OWNERDRAWFIXED 0x0010
#define CBS_AUTOHSCROLL 0x0040
#define CBS_SORT 0x0100
#define CBS_HASSTRINGS 0x0200
#define CB_GETEDITSEL 0x0140
#define CB_LIMITTEXT 0x0141
#define CB_SETEDITSEL 0x0142
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_GETDROPPEDSTATE 0x0157
#define CB_FINDSTRINGEXACT 0x0158
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

/* Menus. TrackPopupMenu asks the test script which item is chosen (none
 * without a script); grayed, disabled, separator and popup items cannot be
 * chosen. The choice is answered with TPM_RETURNCMD, else sent to the owner
 * as WM_COMMAND (wParam the id). */
#define MF_STRING 0x0000
#define MF_BYCOMMAND 0x0000
#define MF_ENABLED 0x0000
#define MF_UNCHECKED 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_CHECKED 0x0008
#define MF_POPUP 0x0010
#define MF_BYPOSITION 0x0400
#define MF_SEPARATOR 0x0800
#define MF_DEFAULT 0x1000
#define TPM_LEFTALIGN 0x0000
#define TPM_LEFTBUTTON 0x0000
#define TPM_RIGHTBUTTON 0x0002
#define TPM_CENTERALIGN 0x0004
#define TPM_RIGHTALIGN 0x0008
#define TPM_NONOTIFY 0x0080
#define TPM_RETURNCMD 0x0100
YXPLAT_API HMENU CreateMenu(void);
YXPLAT_API HMENU CreatePopupMenu(void);
/* Destroys the submenus too. */
YXPLAT_API BOOL DestroyMenu(HMENU hMenu);
YXPLAT_API BOOL IsMenu(HMENU hMenu);
/* With MF_POPUP, uIDNewItem is the submenu's handle. */
YXPLAT_API BOOL AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR pszNewItem);
YXPLAT_API BOOL InsertMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR pszNewItem);
YXPLAT_API BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
YXPLAT_API BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
/* Replaces the item's flags, id (MF_POPUP: its submenu) and text; a popup
 * replaced by another item keeps its old submenu alive for the caller. */
YXPLAT_API BOOL ModifyMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR pszNewItem);
YXPLAT_API int GetMenuItemCount(HMENU hMenu);
YXPLAT_API UINT GetMenuItemID(HMENU hMenu, int nPos);
YXPLAT_API HMENU GetSubMenu(HMENU hMenu, int nPos);
/* The item's MF_ flags (popups: the item count in the high byte). */
YXPLAT_API UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
YXPLAT_API int GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR pszString, int nMaxCount, UINT uFlags);
/* Answers the previous state, or -1 when there is no such item. */
YXPLAT_API DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
YXPLAT_API BOOL EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
YXPLAT_API BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd,
                               const RECT *prcRect);
/* Menu items by record. The masks taken are MIIM_TYPE (fType MFT_STRING or
 * MFT_SEPARATOR with dwTypeData/cch), MIIM_ID, MIIM_STATE (MFS_ bits) and
 * MIIM_SUBMENU (a null hSubMenu makes a popup a plain item, its submenu
 * left to the caller); any other mask bit is refused. Reading a string
 * copies at most cch - 1 characters and sets cch to the count copied (to
 * the text's length when dwTypeData is null). cbSize is at least the size
 * without hbmpItem. */
#define MIIM_STATE 0x0001
#define MIIM_ID 0x0002
#define MIIM_SUBMENU 0x0004
#define MIIM_TYPE 0x0010
#define MFT_STRING 0x0000
#define MFT_SEPARATOR 0x0800
#define MFS_ENABLED 0x0000
#define MFS_UNCHECKED 0x0000
#define MFS_GRAYED 0x0003
#define MFS_DISABLED 0x0003
#define MFS_CHECKED 0x0008
#define MFS_DEFAULT 0x1000
typedef struct tagMENUITEMINFOA {
    UINT cbSize;
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    LPSTR dwTypeData;
    UINT cch;
    HBITMAP hbmpItem;
} MENUITEMINFOA, *LPMENUITEMINFOA;
typedef const MENUITEMINFOA *LPCMENUITEMINFOA;
YXPLAT_API BOOL InsertMenuItemA(HMENU hMenu, UINT uItem, BOOL fByPosition, LPCMENUITEMINFOA lpmii);
YXPLAT_API BOOL GetMenuItemInfoA(HMENU hMenu, UINT uItem, BOOL fByPosition, LPMENUITEMINFOA lpmii);
YXPLAT_API BOOL SetMenuItemInfoA(HMENU hMenu, UINT uItem, BOOL fByPosition, LPCMENUITEMINFOA lpmii);
/* Menu resources are data, as dialog templates are: the items in order, an
 * MF_POPUP item's own items following it; MF_END on an item closes the
 * level it belongs to (the last item of the top level carries it too).
 * LoadMenuA makes a new menu of it (a menu bar whose popups are the
 * top-level MF_POPUP items) that the caller destroys; the module's menus
 * go with YxUnregisterModuleResources. */
#define MF_END 0x0080
typedef struct YxMenuItemTemplate {
    UINT uFlags;   /* MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_CHECKED, MF_END ... */
    UINT uId;      /* the command (not for popups) */
    LPCSTR pszText;
} YxMenuItemTemplate;
YXPLAT_API BOOL YxRegisterMenuResource(HINSTANCE hInstance, LPCSTR pszName, const YxMenuItemTemplate *pItems,
                                       int nItems);
YXPLAT_API HMENU LoadMenuA(HINSTANCE hInstance, LPCSTR pszMenuName);

/* Menu bars. A top-level window's menu (CreateWindowExA's hMenu or SetMenu)
 * is a bar of one row SM_CYMENU high under the caption, taken from the
 * client area (AdjustWindowRect counts it with bMenu); items that do not
 * fit are cut off, never wrapped to a second row. A bar item that is a
 * popup opens after WM_INITMENU (the bar) and WM_INITMENUPOPUP (the popup,
 * its position in the low word) and is then chosen as TrackPopupMenu's
 * popups are; each submenu on the way to the chosen item gets its
 * WM_INITMENUPOPUP before the item's state is read. Alt with a letter
 * (WM_SYSCHAR, then WM_SYSCOMMAND with SC_KEYMENU) opens the bar item whose
 * '&' names that letter. */
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define SC_KEYMENU 0xF100
#define HTMENU 5
#define WM_NCLBUTTONDOWN 0x00A1
#define VK_F10 0x79
#define VK_CAPITAL 0x14
YXPLAT_API BOOL SetMenu(HWND hWnd, HMENU hMenu);
YXPLAT_API HMENU GetMenu(HWND hWnd);
YXPLAT_API BOOL DrawMenuBar(HWND hWnd);
/* A bar item's rectangle in screen coordinates (bar menus only). */
YXPLAT_API BOOL GetMenuItemRect(HWND hWnd, HMENU hMenu, UINT uItem, RECT *prcItem);

/* Accelerator tables: a WM_KEYDOWN or WM_SYSKEYDOWN (FVIRTKEY, with exactly
 * the modifiers named) or a WM_CHAR (the character) that matches an entry
 * becomes WM_COMMAND (high word 1) sent to the window, unless the command is
 * a disabled item of the window's menu (WM_INITMENU comes first, so the
 * window can update it). */
#ifndef YX_HACCEL_DEFINED
#define YX_HACCEL_DEFINED
typedef struct YxHACCEL__ *HACCEL;
#endif
#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10
typedef struct tagACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
} ACCEL;
YXPLAT_API HACCEL CreateAcceleratorTableA(const ACCEL *paccel, int cAccel);
YXPLAT_API BOOL DestroyAcceleratorTable(HACCEL hAccel);
YXPLAT_API int TranslateAcceleratorA(HWND hWnd, HACCEL hAccTable, MSG *lpMsg);

/* Message boxes are answered by the test script and logged; without an
 * answer the default button answers. Beeps are logged. */
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONHAND 0x00000010u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_APPLMODAL 0x00000000u
#define MB_TASKMODAL 0x00002000u
YXPLAT_API int MessageBoxA(HWND hWnd, LPCSTR pszText, LPCSTR pszCaption, UINT uType);
#define MB_USERICON 0x00000080u
typedef void (*MSGBOXCALLBACK)(LPHELPINFO lpHelpInfo);
typedef struct tagMSGBOXPARAMSA {
    UINT cbSize;
    HWND hwndOwner;
    HINSTANCE hInstance; /* the module of the MB_USERICON icon */
    LPCSTR lpszText;
    LPCSTR lpszCaption;
    DWORD dwStyle;
    LPCSTR lpszIcon;
    DWORD_PTR dwContextHelpId;
    MSGBOXCALLBACK lpfnMsgBoxCallback;
    DWORD dwLanguageId;
} MSGBOXPARAMSA;
/* Answered and logged like MessageBoxA; 0 for a null or short structure. */
YXPLAT_API int MessageBoxIndirectA(const MSGBOXPARAMSA *pParams);
YXPLAT_API BOOL MessageBeep(UINT uType);
/* The help viewer: there is none, so the request is only logged. */
#define HELP_CONTEXT 0x0001
#define HELP_FINDER 0x000B
YXPLAT_API BOOL WinHelpA(HWND hWndMain, LPCSTR pszHelp, UINT uCommand, ULONG_PTR dwData);
/* Debug text goes to the user log that tests read. */
YXPLAT_API void OutputDebugStringA(LPCSTR pszOutputString);

/* Common dialogs: answered by the test hook (none: cancelled). */
typedef UINT_PTR (*LPCCHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef struct tagCHOOSECOLORA {
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult;
    COLORREF *lpCustColors;
    DWORD Flags;
    LPARAM lCustData;
    LPCCHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
} CHOOSECOLORA;
#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_PREVENTFULLOPEN 0x00000004
#define CC_SOLIDCOLOR 0x00000080
#define CC_ANYCOLOR 0x00000100
typedef struct tagCHOOSEFONTA {
    DWORD lStructSize;
    HWND hwndOwner;
    HDC hDC;
    LOGFONTA *lpLogFont;
    INT iPointSize; /* tenths of a point */
    DWORD Flags;
    COLORREF rgbColors;
    LPARAM lCustData;
    LPCCHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
    HINSTANCE hInstance;
    LPSTR lpszStyle;
    WORD nFontType;
    WORD wReserved;
    INT nSizeMin;
    INT nSizeMax;
} CHOOSEFONTA;
#define CF_SCREENFONTS 0x00000001
#define CF_PRINTERFONTS 0x00000002
#define CF_BOTH 0x00000003
#define CF_INITTOLOGFONTSTRUCT 0x00000040
#define CF_EFFECTS 0x00000100
#define CF_LIMITSIZE 0x00002000
#define CF_TTONLY 0x00040000
typedef struct tagOFNA {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter;
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPSTR lpstrFile;
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    LPCCHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
    void *pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
} OPENFILENAMEA;
#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_SHOWHELP 0x00000010
#define OFN_ENABLEHOOK 0x00000020
#define OFN_ENABLETEMPLATE 0x00000040
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_EXPLORER 0x00080000
/* The size older callers pass: the fields up to lpTemplateName. */
#define OPENFILENAME_SIZE_VERSION_400A 76
typedef UINT_PTR (*LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
/* A request with OFN_ENABLEHOOK or OFN_ENABLETEMPLATE is a dialog of the
 * platform's own over the real file system (plain requests are answered by
 * the test hook). Without OFN_EXPLORER the caller's template (or the
 * platform's) is the dialog and the hook sees every message first (TRUE
 * swallows it); the platform fills 1088 (the folder), 1120 (the files of
 * the chosen type), 1121 (the folder's components, then its subfolders; a
 * double click enters), 1136 (the types), 1137 (one drive, "/") and 1152
 * (the name). With OFN_EXPLORER the platform's dialog holds the standard
 * controls and the caller's template is its child, laid out around control
 * 1119; the hook is the child's procedure and gets WM_NOTIFY with an
 * OFNOTIFY (lParam) for the CDN_ codes; a non-zero DWLP_MSGRESULT at
 * CDN_FILEOK keeps the dialog open. The dialog keeps its own folder and
 * never changes the process's current directory. */
#define CDN_FIRST (0U - 601U)
#define CDN_INITDONE (CDN_FIRST - 0x0000)
#define CDN_SELCHANGE (CDN_FIRST - 0x0001)
#define CDN_FOLDERCHANGE (CDN_FIRST - 0x0002)
#define CDN_HELP (CDN_FIRST - 0x0004)
#define CDN_FILEOK (CDN_FIRST - 0x0005)
#define CDN_TYPECHANGE (CDN_FIRST - 0x0006)
#define CDM_FIRST (WM_USER + 100)
#define CDM_GETSPEC (CDM_FIRST + 0x0000)
#define CDM_GETFILEPATH (CDM_FIRST + 0x0001)
#define CDM_GETFOLDERPATH (CDM_FIRST + 0x0002)
#define CDM_SETCONTROLTEXT (CDM_FIRST + 0x0004)
#define CDM_HIDECONTROL (CDM_FIRST + 0x0005)
#define CDM_SETDEFEXT (CDM_FIRST + 0x0006)
#define CDERR_DIALOGFAILURE 0xFFFF
#define CDERR_INITIALIZATION 0x0002
#define CDERR_NOTEMPLATE 0x0003
#define FNERR_BUFFERTOOSMALL 0x3003
#define CDERR_STRUCTSIZE 0x0001
/* The chosen colour goes to rgbResult; the font to *lpLogFont, iPointSize
 * and rgbColors; the file's path to lpstrFile (its name and extension
 * offsets set; FNERR_BUFFERTOOSMALL when it does not fit; with
 * OFN_FILEMUSTEXIST or OFN_PATHMUSTEXIST a missing file or folder is
 * reported by a message box and the dialog asks again). */
YXPLAT_API BOOL ChooseColorA(CHOOSECOLORA *pChooseColor);
YXPLAT_API BOOL ChooseFontA(CHOOSEFONTA *pChooseFont);
YXPLAT_API BOOL GetOpenFileNameA(OPENFILENAMEA *pOpenFileName);
YXPLAT_API BOOL GetSaveFileNameA(OPENFILENAMEA *pOpenFileName);
/* The print dialog: the test hook chooses a printer (its device name into
 * pszPath; left empty, the default printer of the profile's "windows"
 * "device" entry) and may set nCopies, nFromPage, nToPage and Flags; with
 * PD_RETURNDC the chosen printer's DC (a virtual printer's) comes in hDC,
 * owned by the caller. hDevMode and hDevNames stay null. */
typedef UINT_PTR (*LPPRINTHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT_PTR (*LPSETUPHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef struct tagPDA {
    DWORD lStructSize;
    HWND hwndOwner;
    HGLOBAL hDevMode;
    HGLOBAL hDevNames;
    HDC hDC;
    DWORD Flags;
    WORD nFromPage;
    WORD nToPage;
    WORD nMinPage;
    WORD nMaxPage;
    WORD nCopies;
    HINSTANCE hInstance;
    LPARAM lCustData;
    LPPRINTHOOKPROC lpfnPrintHook;
    LPSETUPHOOKPROC lpfnSetupHook;
    LPCSTR lpPrintTemplateName;
    LPCSTR lpSetupTemplateName;
    HGLOBAL hPrintTemplate;
    HGLOBAL hSetupTemplate;
} PRINTDLGA;
#define PD_ALLPAGES 0x00000000
#define PD_SELECTION 0x00000001
#define PD_PAGENUMS 0x00000002
#define PD_NOSELECTION 0x00000004
#define PD_NOPAGENUMS 0x00000008
#define PD_COLLATE 0x00000010
#define PD_PRINTTOFILE 0x00000020
#define PD_PRINTSETUP 0x00000040
#define PD_NOWARNING 0x00000080
#define PD_RETURNDC 0x00000100
#define PD_RETURNIC 0x00000200
#define PD_RETURNDEFAULT 0x00000400
#define PD_HIDEPRINTTOFILE 0x00100000
#define PDERR_NODEFAULTPRN 0x1008
#define PDERR_PRINTERNOTFOUND 0x100B
#define PDERR_CREATEICFAILURE 0x100A
YXPLAT_API BOOL PrintDlgA(PRINTDLGA *pPrintDlg);
/* The last common dialog's error (0 after success or a cancel). */
YXPLAT_API DWORD CommDlgExtendedError(void);

/* ---- USER: common controls (tab, trackbar, up-down) and property sheets -
 * Their notifications come as WM_NOTIFY (lParam an NMHDR first) or, for
 * trackbars and up-down controls, WM_HSCROLL / WM_VSCROLL. */
typedef struct tagNMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
} NMHDR;
/* lParam of a file dialog's WM_NOTIFY (CDN_ codes). */
typedef struct _OFNOTIFYA {
    NMHDR hdr;
    OPENFILENAMEA *lpOFN;
    LPSTR pszFile;
} OFNOTIFYA;
typedef struct tagINITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
} INITCOMMONCONTROLSEX;
/* The classes are there from the start; these only answer. */
YXPLAT_API void InitCommonControls(void);
YXPLAT_API BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX *pInit);
#define WC_TABCONTROLA "SysTabControl32"
#define TRACKBAR_CLASSA "msctls_trackbar32"
#define UPDOWN_CLASSA "msctls_updown32"

/* Tabs: a row of labels over a framed body; a click (or the choose hook)
 * asks TCN_SELCHANGING, which a nonzero answer refuses, then TCN_SELCHANGE. */
typedef struct tagTCITEMA {
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
} TCITEMA;
#define TCIF_TEXT 0x0001
#define TCIF_IMAGE 0x0002
#define TCIF_PARAM 0x0008
#define TCM_FIRST 0x1300
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_GETITEMA (TCM_FIRST + 5)
#define TCM_SETITEMA (TCM_FIRST + 6)
#define TCM_INSERTITEMA (TCM_FIRST + 7)
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCN_FIRST (0U - 550U)
#define TCN_SELCHANGE (TCN_FIRST - 1)
#define TCN_SELCHANGING (TCN_FIRST - 2)

/* Trackbars: a position in a range, ticks, a selection range. */
#define TBS_AUTOTICKS 0x0001
#define TBS_VERT 0x0002
#define TBS_HORZ 0x0000
#define TBS_NOTICKS 0x0010
#define TBS_ENABLESELRANGE 0x0020
#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_GETTIC (WM_USER + 3)
#define TBM_SETTIC (WM_USER + 4)
#define TBM_SETPOS (WM_USER + 5)
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_CLEARTICS (WM_USER + 9)
#define TBM_SETSEL (WM_USER + 10)
#define TBM_SETSELSTART (WM_USER + 11)
#define TBM_SETSELEND (WM_USER + 12)
#define TBM_GETNUMTICS (WM_USER + 16)
#define TBM_GETSELSTART (WM_USER + 17)
#define TBM_GETSELEND (WM_USER + 18)
#define TBM_CLEARSEL (WM_USER + 19)
#define TBM_SETTICFREQ (WM_USER + 20)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)
#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8
#define SB_THUMBPOSITION 4
#define SB_ENDSCROLL 8

/* Up-down controls: a position stepped by the arrows (held: again after
 * 250 ms, then every 100 ms); UDN_DELTAPOS asks first (nonzero refuses);
 * WM_VSCROLL (WM_HSCROLL with UDS_HORZ) follows. The buddy shows the
 * position with UDS_SETBUDDYINT, and UDM_GETPOS reads it back. */
#define UDS_WRAP 0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ALIGNLEFT 0x0008
#define UDS_AUTOBUDDY 0x0010
#define UDS_ARROWKEYS 0x0020
#define UDS_HORZ 0x0040
#define UDS_NOTHOUSANDS 0x0080
#define UDM_SETRANGE (WM_USER + 101)
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)
#define UDN_FIRST (0U - 721U)
#define UDN_DELTAPOS (UDN_FIRST - 1)
typedef struct tagNMUPDOWN {
    NMHDR hdr;
    int iPos;
    int iDelta;
} NMUPDOWN;

/* Property sheets: pages are dialogs (templates registered under the
 * page's module, or YxDialogTemplate pointers with PSP_DLGINDIRECT) made
 * when first shown. Leaving a page asks it PSN_KILLACTIVE; OK and Apply
 * send PSN_APPLY to every page made; Cancel sends PSN_RESET. A page answers
 * through DWLP_MSGRESULT (TRUE or PSNRET_INVALID keeps the sheet where it
 * is). PropertySheetA answers 1 after OK, 0 after Cancel, -1 on failure. */
struct _PROPSHEETPAGEA;
typedef UINT (*LPFNPSPCALLBACKA)(HWND, UINT, struct _PROPSHEETPAGEA *);
typedef struct _PROPSHEETPAGEA {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    LPCSTR pszTemplate;               /* with PSP_DLGINDIRECT: a const YxDialogTemplate * */
    HICON hIcon;
    LPCSTR pszTitle;                  /* with PSP_USETITLE; else the template's title */
    DLGPROC pfnDlgProc;
    LPARAM lParam;
    LPFNPSPCALLBACKA pfnCallback;
    UINT *pcRefParent;
} PROPSHEETPAGEA;
typedef int (*PFNPROPSHEETCALLBACK)(HWND, UINT, LPARAM);
typedef struct _PROPSHEETHEADERA {
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    HICON hIcon;
    LPCSTR pszCaption;
    UINT nPages;
    UINT nStartPage;
    YX_EXTENSION union {
        const PROPSHEETPAGEA *ppsp;   /* with PSH_PROPSHEETPAGE */
        struct _PSP *const *phpage;   /* without: page handles, destroyed by the sheet */
    };
    PFNPROPSHEETCALLBACK pfnCallback; /* with PSH_USECALLBACK */
} PROPSHEETHEADERA;
typedef struct _PSP *HPROPSHEETPAGE;
/* A page kept as a handle (a copy of the record, dwSize bytes); PSPCB_ADDREF
 * and PSPCB_RELEASE go to its callback with PSP_USECALLBACK. A sheet given
 * handles destroys them when it ends. */
YXPLAT_API HPROPSHEETPAGE CreatePropertySheetPageA(const PROPSHEETPAGEA *pPage);
YXPLAT_API BOOL DestroyPropertySheetPage(HPROPSHEETPAGE hPage);
#define PSP_USECALLBACK 0x0080
#define PSH_USECALLBACK 0x0100
#define PSPCB_ADDREF 0
#define PSPCB_RELEASE 1
#define PSPCB_CREATE 2  /* answering 0 leaves the page out */
#define PSCB_INITIALIZED 1
#define PSCB_PRECREATE 2
typedef struct _PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam;
} PSHNOTIFY;
#define PSP_DEFAULT 0x0000
#define PSP_DLGINDIRECT 0x0001
#define PSP_USETITLE 0x0008
#define PSH_DEFAULT 0x0000
#define PSH_PROPTITLE 0x0001
#define PSH_PROPSHEETPAGE 0x0008
#define PSH_NOAPPLYNOW 0x0080
#define PSN_FIRST (0U - 200U)
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2
#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_CHANGED (WM_USER + 104)
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_APPLY (WM_USER + 110)
#define PSM_PRESSBUTTON (WM_USER + 113)
#define PSM_GETTABCONTROL (WM_USER + 116)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)
#define PSBTN_OK 1
#define PSBTN_CANCEL 5
#define PSBTN_APPLYNOW 4
#define ID_APPLY_NOW 0x3021
#define ID_PSTAB 0x3020
YXPLAT_API INT_PTR PropertySheetA(const PROPSHEETHEADERA *pHeader);


/* ---- structured storage (compound files) ------------------------------
 * Storages and streams kept in the compound-file format: a storage file is
 * read whole when opened and written whole when a writable root storage is
 * committed or released. Names are UTF-16, at most 31 characters. The file
 * is written under a temporary name beside it and renamed over it only when
 * whole, so a failed write leaves the old file; a failure answers Commit, and
 * the last Release sets the last error (ERROR_WRITE_FAULT, or ERROR_SUCCESS
 * when it wrote the file). Within the process, a file open with
 * STGM_SHARE_EXCLUSIVE (or opened so while open) answers
 * STG_E_SHAREVIOLATION. Elements enumerate in the format's directory order. */
typedef int32_t HRESULT;
typedef WCHAR OLECHAR;
typedef const OLECHAR *LPCOLESTR;
typedef OLECHAR **SNB;
typedef struct _GUID {
    uint32_t Data1;
    uint16_t Data2, Data3;
    uint8_t Data4[8];
} GUID, IID, CLSID;
typedef struct _FILETIME {
    DWORD dwLowDateTime, dwHighDateTime;
} FILETIME;
typedef union _LARGE_INTEGER {
    int64_t QuadPart;
} LARGE_INTEGER;
typedef union _ULARGE_INTEGER {
    uint64_t QuadPart;
} ULARGE_INTEGER;

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define SUCCEEDED(hr) ((HRESULT)(hr) >= 0)
#define FAILED(hr) ((HRESULT)(hr) < 0)
#define E_NOINTERFACE ((HRESULT)0x80004002u)
#define E_POINTER ((HRESULT)0x80004003u)
#define E_FAIL ((HRESULT)0x80004005u)
#define E_OUTOFMEMORY ((HRESULT)0x8007000Eu)
#define E_INVALIDARG ((HRESULT)0x80070057u)
#define STG_E_INVALIDFUNCTION ((HRESULT)0x80030001u)
#define STG_E_FILENOTFOUND ((HRESULT)0x80030002u)
#define STG_E_PATHNOTFOUND ((HRESULT)0x80030003u)
#define STG_E_ACCESSDENIED ((HRESULT)0x80030005u)
#define STG_E_WRITEFAULT ((HRESULT)0x8003001Du)
#define STG_E_READFAULT ((HRESULT)0x8003001Eu)
#define STG_E_SHAREVIOLATION ((HRESULT)0x80030020u)
#define STG_E_FILEALREADYEXISTS ((HRESULT)0x80030050u)
#define STG_E_INVALIDHEADER ((HRESULT)0x800300FBu)
#define STG_E_INVALIDNAME ((HRESULT)0x800300FCu)
#define STG_E_DOCFILECORRUPT ((HRESULT)0x80030109u)

#define STGM_READ 0x0u
#define STGM_WRITE 0x1u
#define STGM_READWRITE 0x2u
#define STGM_SHARE_DENY_WRITE 0x20u
#define STGM_SHARE_EXCLUSIVE 0x10u
#define STGM_CREATE 0x1000u
#define STGM_DIRECT 0x0u
#define STGTY_STORAGE 1
#define STGTY_STREAM 2
#define STGTY_ROOT 5
#define STATFLAG_DEFAULT 0
#define STATFLAG_NONAME 1
#define STREAM_SEEK_SET 0
#define STREAM_SEEK_CUR 1
#define STREAM_SEEK_END 2

typedef struct tagSTATSTG {
    OLECHAR *pwcsName; /* freed with CoTaskMemFree */
    DWORD type;
    ULARGE_INTEGER cbSize;
    FILETIME mtime, ctime, atime;
    DWORD grfMode, grfLocksSupported;
    CLSID clsid;
    DWORD grfStateBits, reserved;
} STATSTG;

YXPLAT_API void *CoTaskMemAlloc(size_t cb);
YXPLAT_API void CoTaskMemFree(void *pv);

#ifdef __cplusplus
struct IUnknown {
    virtual HRESULT QueryInterface(const IID &riid, void **ppv) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};
struct IStream : IUnknown {
    virtual HRESULT Read(void *pv, ULONG cb, ULONG *pcbRead) = 0;
    virtual HRESULT Write(const void *pv, ULONG cb, ULONG *pcbWritten) = 0;
    virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER *pNew) = 0;
    virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;
    virtual HRESULT CopyTo(IStream *pstm, ULARGE_INTEGER cb, ULARGE_INTEGER *pcbRead, ULARGE_INTEGER *pcbWritten) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD type) = 0;
    virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD type) = 0;
    virtual HRESULT Stat(STATSTG *pStat, DWORD flag) = 0;
    virtual HRESULT Clone(IStream **ppstm) = 0;

protected:
    ~IStream() = default;
};
struct IEnumSTATSTG : IUnknown {
    virtual HRESULT Next(ULONG celt, STATSTG *rgelt, ULONG *pFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumSTATSTG **ppenum) = 0;

protected:
    ~IEnumSTATSTG() = default;
};
struct IStorage : IUnknown {
    virtual HRESULT CreateStream(LPCOLESTR name, DWORD mode, DWORD r1, DWORD r2, IStream **ppStm) = 0;
    virtual HRESULT OpenStream(LPCOLESTR name, void *r1, DWORD mode, DWORD r2, IStream **ppStm) = 0;
    virtual HRESULT CreateStorage(LPCOLESTR name, DWORD mode, DWORD r1, DWORD r2, IStorage **ppStg) = 0;
    virtual HRESULT OpenStorage(LPCOLESTR name, IStorage *priority, DWORD mode, SNB exclude, DWORD r,
                                IStorage **ppStg) = 0;
    virtual HRESULT CopyTo(DWORD ciidExclude, const IID *rgiidExclude, SNB snbExclude, IStorage *pstgDest) = 0;
    virtual HRESULT MoveElementTo(LPCOLESTR name, IStorage *pstgDest, LPCOLESTR newName, DWORD flags) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT EnumElements(DWORD r1, void *r2, DWORD r3, IEnumSTATSTG **ppEnum) = 0;
    virtual HRESULT DestroyElement(LPCOLESTR name) = 0;
    virtual HRESULT RenameElement(LPCOLESTR oldName, LPCOLESTR newName) = 0;
    virtual HRESULT SetElementTimes(LPCOLESTR name, const FILETIME *c, const FILETIME *a, const FILETIME *m) = 0;
    virtual HRESULT SetClass(const CLSID &clsid) = 0;
    virtual HRESULT SetStateBits(DWORD bits, DWORD mask) = 0;
    virtual HRESULT Stat(STATSTG *pStat, DWORD flag) = 0;

protected:
    ~IStorage() = default;
};
#else
struct IStorage; /* an interface object; C code only passes it on */
struct IStream;
#endif
/* A new storage file (an existing one is replaced only with STGM_CREATE). */
YXPLAT_API HRESULT StgCreateDocfile(LPCOLESTR pwcsName, DWORD grfMode, DWORD reserved, struct IStorage **ppstg);
YXPLAT_API HRESULT StgOpenStorage(LPCOLESTR pwcsName, struct IStorage *pstgPriority, DWORD grfMode, SNB snbExclude,
                                  DWORD reserved, struct IStorage **ppstg);
/* S_OK for a compound file, S_FALSE for any other file. */
YXPLAT_API HRESULT StgIsStorageFile(LPCOLESTR pwcsName);
/* Test hook: the next write of a storage file (or byte array) fails. */
YXPLAT_API void YxStorageFailNextWrite(void);
/* Bytes to UTF-16: the ANSI code page (CP_ACP) here is UTF-8, as is CP_UTF8
 * (ill-formed sequences become U+FFFD, or fail with MB_ERR_INVALID_CHARS);
 * other code pages map bytes one to one (Latin-1). Answers the UTF-16 units
 * written (with the terminator when cbMulti is -1), the room needed when
 * cchWide is 0, and 0 when the room is too small. */
#define CP_ACP 0
#define CP_UTF8 65001
#define MB_PRECOMPOSED 0x1
#define MB_ERR_INVALID_CHARS 0x8
#define ERROR_NO_UNICODE_TRANSLATION 1113
YXPLAT_API int MultiByteToWideChar(UINT uCodePage, DWORD dwFlags, LPCSTR pszMulti, int cbMulti, WCHAR *pszWide,
                                   int cchWide);
/* FILETIME (100 ns units since 1 January 1601, UTC) and calendar parts;
 * FALSE for a time past 2^63 - 1 or parts outside their ranges. */
typedef struct _SYSTEMTIME {
    WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
} SYSTEMTIME;
YXPLAT_API BOOL FileTimeToSystemTime(const FILETIME *lpFileTime, SYSTEMTIME *lpSystemTime);
YXPLAT_API BOOL SystemTimeToFileTime(const SYSTEMTIME *lpSystemTime, FILETIME *lpFileTime);

/* ---- files: finding, long and short names ---------------------------------
 * A search lists the entries of one folder whose names match the last part
 * of the pattern ("*" and "?"; a part without them names one entry). There
 * are no 8.3 names: cAlternateFileName stays empty and a file's short path
 * is its path as given (which must exist). */
#define FILE_ATTRIBUTE_DIRECTORY 0x10
typedef struct _WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime, ftLastAccessTime, ftLastWriteTime;
    DWORD nFileSizeHigh, nFileSizeLow;
    DWORD dwReserved0, dwReserved1;
    char cFileName[MAX_PATH];
    char cAlternateFileName[14];
} WIN32_FIND_DATAA;
/* INVALID_HANDLE_VALUE and ERROR_FILE_NOT_FOUND (or ERROR_PATH_NOT_FOUND)
 * when nothing matches; FindNextFileA answers FALSE with
 * ERROR_NO_MORE_FILES at the end. */
YXPLAT_API HANDLE FindFirstFileA(LPCSTR pszPattern, WIN32_FIND_DATAA *pData);
YXPLAT_API BOOL FindNextFileA(HANDLE hFind, WIN32_FIND_DATAA *pData);
YXPLAT_API BOOL FindClose(HANDLE hFind);
/* The length copied (terminator not counted), or the size needed
 * (terminator counted) when cchBuffer is too small; 0 and
 * ERROR_FILE_NOT_FOUND for a path that does not exist. */
YXPLAT_API DWORD GetShortPathNameA(LPCSTR pszLongPath, LPSTR pszShortPath, DWORD cchBuffer);

/* The system's message text of an error: FORMAT_MESSAGE_FROM_SYSTEM only,
 * from a table of the HRESULTs and Win32 file errors the layer reports
 * (either form of a Win32 code), each ending in CR LF; inserts are never
 * expanded; nSize bounds the copy (FORMAT_MESSAGE_ALLOCATE_BUFFER is
 * refused). Answers the characters written without the terminator, or 0 with
 * ERROR_MR_MID_NOT_FOUND (no text), ERROR_INVALID_PARAMETER or
 * ERROR_INSUFFICIENT_BUFFER. */
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define LANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
YXPLAT_API DWORD FormatMessageA(DWORD dwFlags, const void *lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                                char *lpBuffer, DWORD nSize, void *Arguments);

/* ---- Metafiles (WMF and EMF): recording DCs, handles, players ---------- */
typedef struct YxHMETAFILE__ *HMETAFILE;
typedef struct YxHENHMETAFILE__ *HENHMETAFILE;
typedef struct tagRECTL { LONG left, top, right, bottom; } RECTL;
typedef struct tagSIZEL { LONG cx, cy; } SIZEL;
typedef struct tagMETAFILEPICT {
    LONG mm;
    LONG xExt, yExt;
    HMETAFILE hMF;
} METAFILEPICT;
/* The first 100 bytes of an enhanced metafile's header record. */
typedef struct tagENHMETAHEADER {
    DWORD iType;
    DWORD nSize;
    RECTL rclBounds;
    RECTL rclFrame;
    DWORD dSignature;
    DWORD nVersion;
    DWORD nBytes;
    DWORD nRecords;
    WORD nHandles;
    WORD sReserved;
    DWORD nDescription;
    DWORD offDescription;
    DWORD nPalEntries;
    SIZEL szlDevice;
    SIZEL szlMillimeters;
    DWORD cbPixelFormat;
    DWORD offPixelFormat;
    DWORD bOpenGL;
} ENHMETAHEADER;
#define ENHMETA_SIGNATURE 0x464D4520u
#define EMR_HEADER 1
#define EMR_EOF 14
#define META_EOF 0x0000
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
/* A null file name records in memory. CreateEnhMetaFileA: hdcRef null means
 * the screen; pFrame in 0.01 mm (null: the bounds of what is drawn); the
 * description is two strings, each ended by a null, the second followed by
 * another null. */
YXPLAT_API HDC CreateMetaFileA(LPCSTR pszFile);
YXPLAT_API HMETAFILE CloseMetaFile(HDC hDC);
YXPLAT_API HDC CreateEnhMetaFileA(HDC hdcRef, LPCSTR pszFile, const RECT *pFrame, LPCSTR pszDescription);
YXPLAT_API HENHMETAFILE CloseEnhMetaFile(HDC hDC);
YXPLAT_API HMETAFILE SetMetaFileBitsEx(UINT cbBuffer, const BYTE *pData);
YXPLAT_API UINT GetMetaFileBitsEx(HMETAFILE hMF, UINT cbBuffer, void *pvData);
YXPLAT_API HENHMETAFILE SetEnhMetaFileBits(UINT cbBuffer, const BYTE *pData);
YXPLAT_API UINT GetEnhMetaFileBits(HENHMETAFILE hEMF, UINT cbBuffer, BYTE *pbBuffer);
YXPLAT_API UINT GetEnhMetaFileHeader(HENHMETAFILE hEMF, UINT cbBuffer, ENHMETAHEADER *pHeader);
YXPLAT_API HMETAFILE GetMetaFileA(LPCSTR pszFile);
YXPLAT_API HENHMETAFILE GetEnhMetaFileA(LPCSTR pszFile);
/* A null file name copies into memory. */
YXPLAT_API HMETAFILE CopyMetaFileA(HMETAFILE hMF, LPCSTR pszFile);
YXPLAT_API HENHMETAFILE CopyEnhMetaFileA(HENHMETAFILE hEMF, LPCSTR pszFile);
YXPLAT_API BOOL DeleteMetaFile(HMETAFILE hMF);
YXPLAT_API BOOL DeleteEnhMetaFile(HENHMETAFILE hEMF);
/* Plays into the DC as it is set up (WMF) or fitted to the rectangle (EMF).
 * Records are bounded by their sizes and by the bytes; records this layer
 * does not know are skipped. */
YXPLAT_API BOOL PlayMetaFile(HDC hDC, HMETAFILE hMF);
YXPLAT_API BOOL PlayEnhMetaFile(HDC hDC, HENHMETAFILE hEMF, const RECT *pRect);
/* Enumeration: the callback sees every record, header and EOF included, with
 * the table of the objects the metafile has made so far (slot 0 stays null);
 * it answers 0 to stop. PlayEnhMetaFileRecord plays one record of the
 * enumeration under way on that DC, fitted to its rectangle, so that the DC's
 * pen, brush, font, colours, modes and position follow the metafile record
 * by record. A null DC enumerates without playing. */
typedef struct tagHANDLETABLE { HGDIOBJ objectHandle[1]; } HANDLETABLE;
typedef struct tagENHMETARECORD {
    DWORD iType;
    DWORD nSize;
    DWORD dParm[1];
} ENHMETARECORD;
typedef int(CALLBACK *ENHMFENUMPROC)(HDC hDC, HANDLETABLE *pTable, const ENHMETARECORD *pRecord, int nObjects,
                                     LPARAM lParam);
YXPLAT_API BOOL EnumEnhMetaFile(HDC hDC, HENHMETAFILE hEMF, ENHMFENUMPROC pProc, void *pParam, const RECT *pRect);
YXPLAT_API BOOL PlayEnhMetaFileRecord(HDC hDC, HANDLETABLE *pTable, const ENHMETARECORD *pRecord, UINT nHandles);
/* The palette an EMF keeps at its end (the colours of the palettes realized
 * while recording): the count when pEntries is null. */
YXPLAT_API UINT GetEnhMetaFilePaletteEntries(HENHMETAFILE hEMF, UINT nEntries, PALETTEENTRY *pEntries);
/* A WMF made an EMF: played into an enhanced recording DC on hdcRef (null:
 * the screen). The picture's mode and size come from pMfp (null: anisotropic
 * over the whole reference device; extents of 0: the same; extents in 0.01
 * mm otherwise). */
YXPLAT_API HENHMETAFILE SetWinMetaFileBits(UINT cbBuffer, const BYTE *pData, HDC hdcRef, const METAFILEPICT *pMfp);

/* ---- The clipboard (in-process) ---------------------------------------- */
#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_METAFILEPICT 3
#define CF_DIB 8
#define CF_PALETTE 9
#define CF_ENHMETAFILE 14
/* GDI formats (bitmap, palette, enhanced metafile) hand over a GDI handle;
 * the others a global memory block (CF_METAFILEPICT: a METAFILEPICT whose
 * metafile goes with it). Once set, the clipboard owns the data and frees it
 * when emptied. A refused SetClipboardData frees nothing and answers null. */
YXPLAT_API BOOL OpenClipboard(HWND hWndNewOwner);
YXPLAT_API BOOL CloseClipboard(void);
YXPLAT_API BOOL EmptyClipboard(void);
YXPLAT_API HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);
YXPLAT_API HANDLE GetClipboardData(UINT uFormat);
YXPLAT_API BOOL IsClipboardFormatAvailable(UINT uFormat);
YXPLAT_API UINT EnumClipboardFormats(UINT uFormat);
YXPLAT_API int CountClipboardFormats(void);
YXPLAT_API HWND GetClipboardOwner(void);

/* ---- Icons: colour image over an AND mask, in the cursors' handle space -- */
typedef struct _ICONINFO {
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;
    HBITMAP hbmColor;
} ICONINFO;
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
#define IDI_HAND MAKEINTRESOURCEA(32513)
#define IDI_QUESTION MAKEINTRESOURCEA(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEA(32515)
#define IDI_ASTERISK MAKEINTRESOURCEA(32516)
#define IDI_WINLOGO MAKEINTRESOURCEA(32517)
#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
#define DI_COMPAT 0x0004
#define DI_DEFAULTSIZE 0x0008
/* The bitmaps are copied (up to 256 x 256); without hbmColor the mask is
 * twice as high: AND rows over XOR rows. */
YXPLAT_API HICON CreateIconIndirect(const ICONINFO *pInfo);
/* Fills in new bitmaps (the caller deletes them): a monochrome mask and a
 * colour bitmap at the screen's depth (null for a monochrome icon). */
YXPLAT_API BOOL GetIconInfo(HICON hIcon, ICONINFO *pInfo);
YXPLAT_API BOOL DestroyIcon(HICON hIcon);
/* Mask ANDed, then image XORed, stretched to cx x cy (0: the icon's size,
 * or SM_CXICON with DI_DEFAULTSIZE); a flicker-free brush fills a buffer the
 * icon is drawn on first. */
YXPLAT_API BOOL DrawIconEx(HDC hDC, int x, int y, HICON hIcon, int cxWidth, int cyWidth, UINT istepIfAniCur,
                           HBRUSH hbrFlickerFreeDraw, UINT diFlags);
YXPLAT_API BOOL DrawIcon(HDC hDC, int x, int y, HICON hIcon);
/* hInstance null: a stock icon (IDI_); else one the module registered (one
 * shared handle, dropped with the module's other resources). */
YXPLAT_API HICON LoadIconA(HINSTANCE hInstance, LPCSTR pszIconName);
YXPLAT_API BOOL YxRegisterIconResource(HINSTANCE hInstance, LPCSTR pszName, const ICONINFO *pInfo);
/* ---- cursor confinement, context-menu messages, sounds ----------------- */
#define WM_CONTEXTMENU 0x007B
#define WM_INITMENU 0x0116
#define VK_INSERT 0x2D
/* Null frees the cursor; SetCursorPos and injected mouse input stay inside. */
YXPLAT_API BOOL ClipCursor(const RECT *pRect);
YXPLAT_API BOOL GetClipCursor(RECT *pRect);
#define SND_SYNC 0x0000u
#define SND_ASYNC 0x0001u
#define SND_NODEFAULT 0x0002u
#define SND_MEMORY 0x0004u
#define SND_LOOP 0x0008u
#define SND_NOSTOP 0x0010u
#define SND_ALIAS 0x00010000u
#define SND_FILENAME 0x00020000u
#define SND_RESOURCE 0x00040004u
/* No sound device: a wave file (RIFF/WAVE with format and data chunks) is
 * checked and logged, nothing is heard; TRUE when it would have played. */
YXPLAT_API BOOL PlaySoundA(LPCSTR pszSound, HMODULE hmod, DWORD fdwSound);


/* ---- re-parenting, held-back painting, injected keys -------------------- */
/* The window keeps its place (now in the new parent's client coordinates)
 * and goes to the top of its new siblings; null makes it a top-level
 * window. A parent inside the window itself is refused. Answers the old
 * parent. */
YXPLAT_API HWND SetParent(HWND hWndChild, HWND hWndNewParent);
/* While a window is locked, neither it nor its children are painted; what
 * is invalidated meanwhile waits. One window at a time (FALSE while another
 * is locked); null unlocks and paints the window again as a whole. */
YXPLAT_API BOOL LockWindowUpdate(HWND hWndLock);
/* A key pressed (or, with KEYEVENTF_KEYUP, let go) as by the keyboard: the
 * key state changes and WM_KEYDOWN / WM_KEYUP is posted to the focus window
 * (the active window when none has the focus); WM_SYSKEYDOWN / WM_SYSKEYUP
 * for F10, Alt itself and keys pressed while Alt is down without Control.
 * TranslateMessage turns the posted downs into WM_CHAR / WM_SYSCHAR (a US
 * layout: Shift and Caps Lock for letters, Control for control codes). */
#define KEYEVENTF_EXTENDEDKEY 0x0001u
#define KEYEVENTF_KEYUP 0x0002u
YXPLAT_API void keybd_event(BYTE bVk, BYTE bScan, DWORD dwFlags, ULONG_PTR dwExtraInfo);

/* ---- shell: special folders ------------------------------------------ */
/* The shell's calls live in the module LoadLibraryA("shell32.dll") answers
 * (bound with GetProcAddress). The only folder known is the fonts folder:
 * the folder the environment variable YX_FONTS_DIR names, else fontconfig's
 * first configured font folder. The Windows folder is the folder the
 * environment variable YX_WINDOWS_DIR names, else the folder of the profile
 * (YX_PROFILE_DIR); without either GetWindowsDirectoryA answers 0. */
#define CSIDL_FONTS 20
typedef struct _ITEMIDLIST ITEMIDLIST;
typedef ITEMIDLIST *LPITEMIDLIST;
typedef const ITEMIDLIST *LPCITEMIDLIST;
#ifdef __cplusplus
struct IMalloc : IUnknown {
    virtual void *Alloc(size_t cb) = 0;
    virtual void *Realloc(void *pv, size_t cb) = 0;
    virtual void Free(void *pv) = 0;
    virtual size_t GetSize(void *pv) = 0;
    virtual int DidAlloc(void *pv) = 0;
    virtual void HeapMinimize() = 0;

protected:
    ~IMalloc() = default;
};
#else
typedef struct IMalloc IMalloc;
#endif
typedef HRESULT (*PFN_SHGetMalloc)(IMalloc **ppMalloc);
typedef HRESULT (*PFN_SHGetSpecialFolderLocation)(HWND hwndOwner, int nFolder, LPITEMIDLIST *ppidl);
typedef BOOL (*PFN_SHGetPathFromIDListA)(LPCITEMIDLIST pidl, LPSTR pszPath);
YXPLAT_API UINT GetWindowsDirectoryA(LPSTR pszBuffer, UINT uSize);
/* "open" (any case; null is "open") hands the file or address to the
 * desktop's opener: xdg-open is started with it as its one argument, never
 * through a shell, and not waited for. Answers a value above 32, or
 * SE_ERR_NOASSOC for another verb, for parameters or when the opener cannot
 * be started, and SE_ERR_FNF for no file. (The shell32 module answers it by
 * name too.) */
#define SE_ERR_FNF 2
#define SE_ERR_NOASSOC 31
YXPLAT_API HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters,
                                   LPCSTR lpDirectory, int nShowCmd);
typedef HINSTANCE (*PFN_ShellExecuteA)(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters,
                                      LPCSTR lpDirectory, int nShowCmd);

/* The virtual screen as seen: copies (BitBlt, StretchBlt, YxBitBltMany) and
 * GetPixel from the screen DC read the wallpaper (what was drawn on the
 * screen DC) with the shown top-level windows over it in z-order, frames as
 * the presenter draws them (a WS_EX_TRANSPARENT window shows what lies
 * below it); drawing on the screen DC draws on the wallpaper,
 * and PaintDesktop copies the wallpaper alone into a DC. The desktop window
 * is hidden, of the screen's size, below every other; its DC (GetDC or
 * GetWindowDC) is the screen's. GetWindowDC of a window with a frame is not
 * supported (null). WindowFromPoint answers the deepest visible, enabled
 * window at a screen point, the desktop over none. */
YXPLAT_API HWND GetDesktopWindow(void);
YXPLAT_API HDC GetWindowDC(HWND hWnd);
YXPLAT_API HWND WindowFromPoint(POINT Point);
YXPLAT_API BOOL PaintDesktop(HDC hDC);

#endif
