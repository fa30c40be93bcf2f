/* Yorvex internet helpers (libyxinet.so): files and images over FTP and
 * HTTP. A connect hands out an opaque handle (a movable global block holding
 * the connection record) that every other call takes. */
#ifndef YX_YXINET_H
#define YX_YXINET_H

#include <yx/yxfile.h>
#include <yx/yxkernel.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Statuses of the internet family beyond the mapped error numbers. */
#define YX_INET_ERR_AUTH (-449)       /* authentication refused twice, or a forced retry failed twice */
#define YX_INET_ERR_NO_REQUEST (-497) /* the call needs an open HTTP request */

/* Verbs by index. */
#define YX_INET_GET 0
#define YX_INET_PUT 1
#define YX_INET_POST 2

/* Transfer types of Y_InetFtpGetFile. */
#define YX_INET_ASCII 0
#define YX_INET_BINARY 1

/* One directory entry as Y_InetFtpBrowseDir reports it: Windows file
 * attribute bits and file times (100 ns units since 1601, UTC). */
typedef struct tagFTPFILEINFO {
    uint32_t dwAttributes;
    uint32_t dwCreationTimeLow, dwCreationTimeHigh;
    uint32_t dwLastAccessTimeLow, dwLastAccessTimeHigh;
    uint32_t dwLastWriteTimeLow, dwLastWriteTimeHigh;
    uint32_t dwFileSizeLow;
} FTPFILEINFO;

/* 1 continues the walk, anything else stops it. */
typedef int (*FTPBROWSECALLBACK)(const char *pszName, FTPFILEINFO *pInfo, void *pUserData);

/* A form pair; for the multipart posts the field name and the file name. */
typedef struct tagNAMEVALUE {
    const char *pszName;
    const char *pszValue;
} NAMEVALUE;
/* The longest form text Y_InetHttpSendForm posts (a longer one is refused),
 * and so the most pairs it can post: each takes its "=" and an "&" but the
 * first. */
#define YX_INET_FORM_TEXT_MAX 2083
#define YX_INET_FORM_PAIRS_MAX ((YX_INET_FORM_TEXT_MAX + 1) / 2)

YX_API int Y_InetFtpConnect(const char *pszServer, int nPort, const char *pszUser, const char *pszPassword,
                            HGLOBAL *phInet);
YX_API int Y_InetFtpDisConnect(HGLOBAL hInet);
YX_API int Y_InetFtpSendFile(HGLOBAL hInet, const char *pszLocalFile, const char *pszRemoteFile, int bBinary);
YX_API int Y_InetFtpChangeDir(HGLOBAL hInet, const char *pszDirectory);
YX_API int Y_InetFtpGetFile(HGLOBAL hInet, const char *pszRemoteFile, const char *pszLocalFile, int bOverwrite,
                            int nTransferType);
YX_API int Y_InetFtpRenameFile(HGLOBAL hInet, const char *pszOldName, const char *pszNewName);
YX_API int Y_InetFtpDeleteFile(HGLOBAL hInet, const char *pszFile);
YX_API int Y_InetFtpCreateDir(HGLOBAL hInet, const char *pszDirectory);
YX_API int Y_InetFtpDeleteDir(HGLOBAL hInet, const char *pszDirectory);
YX_API int Y_InetFtpGetCurrentDir(HGLOBAL hInet, char *pszBuffer, uint32_t uSize);
YX_API int Y_InetFtpSendBitmap(HGLOBAL hInet, struct_YORL_Bitmap *pBitmap, int nFormat, int nBitsPerPixel,
                               int nQFactor, _SAVEFILEOPTION *pSaveOptions, const char *pszRemoteFile, int bBinary);
YX_API int Y_InetFtpBrowseDir(HGLOBAL hInet, const char *pszPattern, FTPBROWSECALLBACK pfnCallback,
                              void *pUserData);

YX_API int Y_InetHttpConnect(const char *pszServer, int nPort, const char *pszUser, const char *pszPassword,
                             HGLOBAL *phInet);
YX_API int Y_InetHttpDisconnect(HGLOBAL hInet);
YX_API int Y_InetHttpOpenRequest(HGLOBAL hInet, int nVerb, const char *pszObject, const char *pszReferrer,
                                 const char *pszVersion, uint32_t uIgnored);
YX_API int Y_InetHttpCloseRequest(HGLOBAL hInet);
YX_API int Y_InetHttpSendBitmap(HGLOBAL hInet, struct_YORL_Bitmap *pBitmap, int nFormat, int nBitsPerPixel,
                                int nQFactor, const char *pszContentType, const NAMEVALUE *pNameValue,
                                _SAVEFILEOPTION *pSaveOptions);
YX_API int Y_InetHttpSendData(HGLOBAL hInet, const void *pData, uint32_t uLength, const char *pszContentType,
                              const NAMEVALUE *pNameValue);
YX_API int Y_InetHttpSendForm(HGLOBAL hInet, const NAMEVALUE *pPairs, int nCount);
YX_API int Y_InetHttpGetResponse(HGLOBAL hInet, void *pBuffer, uint32_t *puSize);
YX_API int Y_InetHttpSendRequest(HGLOBAL hInet, const char *pszHeaders, uint32_t uHeadersLength, const void *pBody,
                                 uint32_t uBodyLength);
YX_API int Y_InetHttpGetServerStatus(HGLOBAL hInet, int *pnStatus);

#ifdef __cplusplus
}
#endif

#endif
