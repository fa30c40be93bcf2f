/* Yorvex TWAIN acquisition (libyxtwain.so): images from TWAIN sources into
 * bitmaps or files, through the source manager "TWAIN_32.DLL" of the Windows
 * folder. Everything runs on the calling thread. */
#ifndef YX_YXTWAIN_H
#define YX_YXTWAIN_H

#include <yx/yxkernel.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The names from LOWMEMORY to BADDEST match condition codes of yxtwainproto.h, but no fixed offset
   turns one into the other. TWCC_BADCAP 6 stands beside -85 and TWCC_BADPROTOCOL 9 beside -86, and
   CAPUNSUPPORTED is 13 there and -93 here, so a translation needs a case per code. */
#define YX_ERR_TWAIN_NO_DSM (-79)
#define YX_ERR_TWAIN_FAILURE (-80)
#define YX_ERR_TWAIN_LOWMEMORY (-81)
#define YX_ERR_TWAIN_NODS (-82)
#define YX_ERR_TWAIN_MAXCONNECTIONS (-83)
#define YX_ERR_TWAIN_OPERATIONERROR (-84)
#define YX_ERR_TWAIN_BADCAP (-85)
#define YX_ERR_TWAIN_BADPROTOCOL (-86)
#define YX_ERR_TWAIN_BADVALUE (-87)
#define YX_ERR_TWAIN_SEQERROR (-88)
#define YX_ERR_TWAIN_BADDEST (-89)
#define YX_ERR_TWAIN_CANCELLED (-90)
#define YX_ERR_TWAIN_CAPUNSUPPORTED (-93)
#define YX_ERR_TWAIN_NO_FILEXFER (-94)

/* acquisition flags */
#define TWAIN_SHOWUI 1u
#define TWAIN_SHOWSTATUS 2u
#define TWAIN_NATIVEXFER 4u
#define TWAIN_KEEPOPEN 8u
#define TWAIN_UPDATE_DEFAULTS_ONLY 16u
#define TWAIN_UPDATE_NON_DEFAULTS 32u
/* The two update bits together, 16 + 32 = 48. A test for a nonzero result of flags & 48 is true
   for either bit alone, so a check for both must compare the result with 48. */
#define TWAIN_UPDATE_ALL 48u
#define TWAIN_QUICK_UPDATE 64u
#define TWAIN_CACHE_SOURCE 128u

/* property markers */
#define TWAIN_PIX_DEFAULT (-1)
/* The markers lie outside the values a field can really take. A pixel type of 0 is already
   TWPT_BW, which is why its marker is -1, and an on/off field uses 2 because 0 and 1 are taken. */
#define TWAIN_DEFAULT 2000
#define TWAIN_UNSUPPORTED 2001
#define TWAIN_DEFAULT_INTENSITY 2000
#define TWAIN_DEFAULT_CONTRAST 2000
#define TWAIN_FEEDER_DEFAULT 2
#define TWAIN_AUTOFEED_DEFAULT 2

/* answers of a format callback */
#define TWAIN_FORMAT_CONTINUE 1
#define TWAIN_FORMAT_SET 2
#define TWAIN_FORMAT_ABORT (-1)

/* the abort of a running acquisition: the registered message with these values */
#define YX_TWAIN_MESSAGE_NAME "Yorvex Twain Message"
#define YX_TWAIN_ABORT_WPARAM 1234
#define YX_TWAIN_ABORT_LPARAM 5678

/* The 220 bytes are 4 for the size, 4 x 36 = 144 for the names and 18 x 4 = 72 for the integers.
   The names end at offset 148, a multiple of 4, so no padding arises; a name length that is not a
   multiple of 4 would add some. */
typedef struct tagTWAINPROPERTIES {
    int32_t uStructSize;
    char szAppAuthor[36];
    char szAppFamily[36];
    char szAppName[36];
    char szSourceName[36];
    int32_t nMaxPages;
    int32_t nPixelType;
    int32_t nBits;
    int32_t nRes;
    int32_t nFrameLeft;
    int32_t nFrameTop;
    int32_t nFrameWidth;
    int32_t nFrameHeight;
    int32_t nIntensity;
    int32_t nContrast;
    int32_t nOrientation;
    int32_t nEnableFeeder;
    int32_t nEnableAutoFeed;
    int32_t nDuplex;
    int32_t nEnableDuplex;
    int32_t nReserved[3];
} tagTWAINPROPERTIES;
#ifdef __cplusplus
static_assert(sizeof(tagTWAINPROPERTIES) == 220, "tagTWAINPROPERTIES is 220 bytes");
#endif

typedef int (*TWAINCALLBACK)(struct_YORL_Bitmap *pBitmap, void *pUserData);
typedef int (*TWAINSOURCECALLBACK)(const char *pszName, int nLength, void *pUserData);
typedef int (*TWAINFILECALLBACK)(const char *pszFile, void *pUserData);
typedef int (*TWAINFORMATCALLBACK)(int nFormat, int bLast, void *pUserData);

YX_API int Y_TwainAcquire(HWND hWnd, struct_YORL_Bitmap *pBitmap);
YX_API int Y_TwainAcquireExt(HWND hWnd, struct_YORL_Bitmap *pBitmap, UINT uFlags, TWAINCALLBACK pfnCallback,
                             void *pUserData);
YX_API int Y_TwainEnumSources(HWND hWnd, TWAINSOURCECALLBACK pfnCallback, void *pUserData);
YX_API int Y_TwainSelect(HWND hWnd);
YX_API int Y_TwainSetProps(HWND hWnd, tagTWAINPROPERTIES *pProps, UINT uFlags);
YX_API int Y_TwainGetProps(tagTWAINPROPERTIES *pProps);
YX_API int Y_IsTwainAvailable(HWND hWnd);
YX_API int Y_TwainCloseSession(HWND hWnd);
YX_API int Y_TwainAcquireFile(HWND hWnd, const char *pszBaseName, int nFormat, UINT uFlags,
                              TWAINFILECALLBACK pfnFile, void *pFileData, TWAINFORMATCALLBACK pfnFormat,
                              void *pFormatData);

#ifdef __cplusplus
}
#endif

#endif
