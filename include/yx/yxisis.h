/* Yorvex ISIS acquisition (libyxisis.so): pages from document scanners
 * through the ISIS driver manager "PIXDFLTN.DLL", into bitmaps or files.
 * Everything runs on the calling thread. */
#ifndef YX_YXISIS_H
#define YX_YXISIS_H

#include <yx/yxkernel.h>

#ifdef __cplusplus
extern "C" {
#endif

#define YX_ERR_ISIS_NO_SCANNER (-160)
#define YX_ERR_ISIS_DRIVER_LOAD (-161)
#define YX_ERR_ISIS_CANCELLED (-162)
#define YX_ERR_ISIS_BAD_TAG (-163)
#define YX_ERR_ISIS_NOT_READY (-164)
#define YX_ERR_ISIS_NO_PAGE (-165)
#define YX_ERR_ISIS_JAM (-166)
#define YX_ERR_ISIS_DRIVER (-167)
#define YX_ERR_ISIS_BUSY (-168)
#define YX_ERR_ISIS_FILE_DRIVER (-169)
#define YX_ERR_ISIS_NETWORK (-170)
#define YX_ERR_ISIS_NOT_INSTALLED (-171)
#define YX_ERR_ISIS_172 (-172)
#define YX_ERR_ISIS_174 (-174)

/* the library's "default" marker of the tag calls */
#define ISIS_TAG_DEFAULT (-99)

/* A message to a driver or pipe element: pipe pointer, message, two values;
 * 0 success, a negative ISIS error otherwise. */
typedef int32_t (*ISISMESSAGEPROC)(void *pPipe, uint32_t uMessage, intptr_t nFirst, intptr_t nSecond);

/* A pipe record as the driver manager fills it: the message function, the
 * handle (non-zero while loaded) and the pipe pointer of what is loaded into
 * it; for an element also the driver in front of it and the element after it. */
typedef struct YxIsisPipe {
    ISISMESSAGEPROC pfnMessage;
    void *hDriver;
    void *pPipe;
    ISISMESSAGEPROC pfnPrevMessage;
    void *pPrevPipe;
    ISISMESSAGEPROC pfnNextMessage;
    void *pNextPipe;
} YxIsisPipe;

/* The library's pipe element, as the manager calls it. */
typedef int32_t (*ISISELEMENTPROC)(YxIsisPipe *pPipe, uint32_t uMessage, intptr_t nFirst, intptr_t nSecond);

typedef int (*ISISCALLBACK)(struct_YORL_Bitmap *pBitmap, int nPage, const char *pszFile, void *pUserData);

YX_API int32_t ISISData2Yorl(YxIsisPipe *pPipe, uint32_t uMessage, intptr_t nFirst, intptr_t nSecond);
YX_API int Y_IsISISAvailable(void);
YX_API int Y_ISISAcquire(HWND hWnd, struct_YORL_Bitmap *pBitmap, uint32_t uFlags);
YX_API int Y_ISISAcquireMulti(HWND hWnd, const char *pszFile, uint32_t uFlags, int nFormat, int bOneFile,
                              int *pnPages, ISISCALLBACK pfnCallback, void *pUserData);
YX_API int Y_ISISSelect(HWND hWnd, char *pszName);
YX_API int Y_ISISSetTagLong(uint32_t uTag, int32_t nValue);
YX_API int Y_ISISGetTagLong(uint32_t uTag, int32_t *pnValue);
YX_API int Y_ISISSetTagShort(uint32_t uTag, int nValue);
YX_API int Y_ISISGetTagShort(uint32_t uTag, int32_t *pnValue);
YX_API int Y_ISISLoadDriver(const char *pszName);
YX_API int Y_ISISUnloadDriver(void);
YX_API int Y_ISISSetScanOptions(HWND hWnd);
YX_API int Y_ISISSetTagASCII(uint32_t uTag, const char *pszText);
YX_API int Y_ISISGetTagASCII(uint32_t uTag, char *pszBuffer, int32_t *pnSize, int bDefault);
YX_API int Y_ISISGetTagASCIIChoice(uint32_t uTag, int nIndex, char *pszBuffer, int32_t *pnResult);

#ifdef __cplusplus
}
#endif

#endif
