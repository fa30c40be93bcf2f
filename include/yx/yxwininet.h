/* The internet client of the platform layer: sessions, FTP and HTTP
 * connections and requests with the names, argument orders and error
 * numbers of the system's internet client library, carried by libcurl.
 * Handles live in the platform's handle table; closing a session or a
 * connection while its children are open keeps what they need alive. */
#ifndef YX_WININET_H
#define YX_WININET_H

#include <yx/yxplatform.h>

/* Handles form a tree here: InternetOpenA yields a session, InternetConnectA a connection under
   it, and HttpOpenRequestA or FtpFindFirstFileA a request or search under that. A request is sent
   whole with HttpSendRequestA, or in steps with HttpSendRequestExA, InternetWriteFile and
   HttpEndRequestA. After that its status is queried and its answer read. The FTP file and folder
   calls work directly on the connection. A failed call answers null or 0, and its reason is then
   read with GetLastError. */
typedef void *HINTERNET;
/* Sixteen bits wide, so an int port must be checked against 0 to 65535 before the cast: 65536
   would turn into 0. */
typedef uint16_t INTERNET_PORT;

/* WIN32_FIND_DATAA, FILE_ATTRIBUTE_DIRECTORY and ERROR_NO_MORE_FILES come
 * from the platform header, as the local file search uses them too. */

typedef struct _INTERNET_BUFFERSA {
    /* The caller sets this to sizeof the structure and zeroes the fields it doesn't use, as
       PostOnce in http.cpp does. */
    DWORD dwStructSize;
    struct _INTERNET_BUFFERSA *Next;
    LPCSTR lpcszHeader;
    /* Length of the header text without its terminator, as strlen counts it. */
    DWORD dwHeadersLength;
    DWORD dwHeadersTotal;
    LPVOID lpvBuffer;
    DWORD dwBufferLength;
    /* Size of the whole body, announced before the first InternetWriteFile; the writes that follow
       must add up to it. As a DWORD it can't announce more than 0xFFFFFFFF bytes. */
    DWORD dwBufferTotal;
    DWORD dwOffsetLow;
    DWORD dwOffsetHigh;
} INTERNET_BUFFERSA;

#define INTERNET_OPEN_TYPE_PRECONFIG 0
#define INTERNET_OPEN_TYPE_DIRECT 1
#define INTERNET_OPEN_TYPE_PROXY 3

/* The service chosen at InternetConnectA decides which family of calls, Ftp or Http, the
   connection handle is good for. */
#define INTERNET_SERVICE_FTP 1
#define INTERNET_SERVICE_HTTP 3
#define INTERNET_DEFAULT_FTP_PORT 21
#define INTERNET_DEFAULT_HTTP_PORT 80
#define INTERNET_DEFAULT_HTTPS_PORT 443

/* Each flag is a single bit, and none of them overlaps the FTP transfer types below, so both kinds
   share one dwFlags argument: RELOAD, HYPERLINK and BINARY together give 0x80000402. */
#define INTERNET_FLAG_RELOAD 0x80000000u
#define INTERNET_FLAG_PASSIVE 0x08000000u
#define INTERNET_FLAG_NO_CACHE_WRITE 0x04000000u
#define INTERNET_FLAG_SECURE 0x00800000u
#define INTERNET_FLAG_KEEP_CONNECTION 0x00400000u
#define INTERNET_FLAG_NO_AUTO_REDIRECT 0x00200000u
#define INTERNET_FLAG_HYPERLINK 0x00000400u
#define INTERNET_FLAG_IGNORE_CERT_CN_INVALID 0x00001000u
#define INTERNET_FLAG_IGNORE_CERT_DATE_INVALID 0x00002000u

#define FTP_TRANSFER_TYPE_UNKNOWN 0
#define FTP_TRANSFER_TYPE_ASCII 1
#define FTP_TRANSFER_TYPE_BINARY 2

#define HTTP_QUERY_CONTENT_TYPE 1
#define HTTP_QUERY_CONTENT_LENGTH 5
#define HTTP_QUERY_VERSION 18
#define HTTP_QUERY_STATUS_CODE 19
#define HTTP_QUERY_STATUS_TEXT 20
#define HTTP_QUERY_RAW_HEADERS_CRLF 22
#define HTTP_QUERY_CUSTOM 65535
/* A modifier joined by OR to one of the query numbers above: with the status code it makes
   0x20000013, and the answer arrives as a DWORD instead of text. */
#define HTTP_QUERY_FLAG_NUMBER 0x20000000u

#define HSR_INITIATE 8

#define INTERNET_OPTION_CONNECT_TIMEOUT 2
#define INTERNET_OPTION_SEND_TIMEOUT 5
#define INTERNET_OPTION_RECEIVE_TIMEOUT 6
#define INTERNET_OPTION_USERNAME 28
#define INTERNET_OPTION_PASSWORD 29

/* The same bit as HTTP_QUERY_FLAG_NUMBER; the two don't clash because they go to different calls. */
#define ICU_NO_ENCODE 0x20000000u
#define ICU_DECODE 0x10000000u
#define ICU_ENCODE_SPACES_ONLY 0x04000000u

/* Error numbers, as the system's internet client numbers them. */
#define INTERNET_ERROR_BASE 12000
#define ERROR_INTERNET_OUT_OF_HANDLES 12001
#define ERROR_INTERNET_TIMEOUT 12002
#define ERROR_INTERNET_EXTENDED_ERROR 12003
#define ERROR_INTERNET_INTERNAL_ERROR 12004
#define ERROR_INTERNET_INVALID_URL 12005
#define ERROR_INTERNET_UNRECOGNIZED_SCHEME 12006
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007
#define ERROR_INTERNET_INVALID_OPTION 12009
#define ERROR_INTERNET_INCORRECT_PASSWORD 12014
#define ERROR_INTERNET_LOGIN_FAILURE 12015
#define ERROR_INTERNET_INVALID_OPERATION 12016
#define ERROR_INTERNET_OPERATION_CANCELLED 12017
#define ERROR_INTERNET_INCORRECT_HANDLE_TYPE 12018
#define ERROR_INTERNET_INCORRECT_HANDLE_STATE 12019
#define ERROR_INTERNET_CANNOT_CONNECT 12029
#define ERROR_INTERNET_CONNECTION_ABORTED 12030
#define ERROR_INTERNET_CONNECTION_RESET 12031
/* Asks the sender to repeat the request, so it isn't a final failure: the whole body has to be
   written again, which PostOnce in http.cpp does once. */
#define ERROR_INTERNET_FORCE_RETRY 12032
#define ERROR_INTERNET_INVALID_CA 12045
#define ERROR_FTP_TRANSFER_IN_PROGRESS 12110
#define ERROR_HTTP_HEADER_NOT_FOUND 12150
#define ERROR_HTTP_INVALID_SERVER_RESPONSE 12152
#define ERROR_INTERNET_SECURITY_CHANNEL_ERROR 12157

YXPLAT_API HINTERNET InternetOpenA(LPCSTR pszAgent, DWORD dwAccessType, LPCSTR pszProxy, LPCSTR pszProxyBypass,
                                   DWORD dwFlags);
YXPLAT_API HINTERNET InternetConnectA(HINTERNET hInternet, LPCSTR pszServerName, INTERNET_PORT nServerPort,
                                      LPCSTR pszUserName, LPCSTR pszPassword, DWORD dwService, DWORD dwFlags,
                                      uintptr_t dwContext);
YXPLAT_API BOOL InternetCloseHandle(HINTERNET hInternet);
/* The length is in bytes; the user name and password are passed by http.cpp without their
   terminators. */
YXPLAT_API BOOL InternetSetOptionA(HINTERNET hInternet, DWORD dwOption, LPVOID pBuffer, DWORD dwBufferLength);
YXPLAT_API BOOL InternetCanonicalizeUrlA(LPCSTR pszUrl, LPSTR pszBuffer, DWORD *pdwBufferLength, DWORD dwFlags);

YXPLAT_API BOOL FtpPutFileA(HINTERNET hConnect, LPCSTR pszLocalFile, LPCSTR pszNewRemoteFile, DWORD dwFlags,
                            uintptr_t dwContext);
/* fFailIfExists has the opposite sense of an overwrite flag: nonzero keeps an existing local file
   and makes the call fail. */
YXPLAT_API BOOL FtpGetFileA(HINTERNET hConnect, LPCSTR pszRemoteFile, LPCSTR pszNewFile, BOOL fFailIfExists,
                            DWORD dwFlagsAndAttributes, DWORD dwFlags, uintptr_t dwContext);
YXPLAT_API BOOL FtpSetCurrentDirectoryA(HINTERNET hConnect, LPCSTR pszDirectory);
/* The DWORD holds the buffer's size on entry, so it must be set before the call. */
YXPLAT_API BOOL FtpGetCurrentDirectoryA(HINTERNET hConnect, LPSTR pszCurrentDirectory, DWORD *pdwCurrentDirectory);
YXPLAT_API BOOL FtpRenameFileA(HINTERNET hConnect, LPCSTR pszExisting, LPCSTR pszNew);
YXPLAT_API BOOL FtpDeleteFileA(HINTERNET hConnect, LPCSTR pszFileName);
YXPLAT_API BOOL FtpCreateDirectoryA(HINTERNET hConnect, LPCSTR pszDirectory);
YXPLAT_API BOOL FtpRemoveDirectoryA(HINTERNET hConnect, LPCSTR pszDirectory);
/* Delivers the first entry together with the search handle. InternetFindNextFileA then refills the
   same kind of record until it answers 0, and the handle is closed with InternetCloseHandle. */
YXPLAT_API HINTERNET FtpFindFirstFileA(HINTERNET hConnect, LPCSTR pszSearchFile, WIN32_FIND_DATAA *pFindFileData,
                                       DWORD dwFlags, uintptr_t dwContext);
YXPLAT_API BOOL InternetFindNextFileA(HINTERNET hFind, LPVOID pvFindData);

YXPLAT_API HINTERNET HttpOpenRequestA(HINTERNET hConnect, LPCSTR pszVerb, LPCSTR pszObjectName, LPCSTR pszVersion,
                                      LPCSTR pszReferrer, LPCSTR *ppszAcceptTypes, DWORD dwFlags,
                                      uintptr_t dwContext);
YXPLAT_API BOOL HttpSendRequestA(HINTERNET hRequest, LPCSTR pszHeaders, DWORD dwHeadersLength, LPVOID pOptional,
                                 DWORD dwOptionalLength);
/* Sends the headers and announces the body; the request stays open for writing until
   HttpEndRequestA. */
YXPLAT_API BOOL HttpSendRequestExA(HINTERNET hRequest, INTERNET_BUFFERSA *pBuffersIn, INTERNET_BUFFERSA *pBuffersOut,
                                   DWORD dwFlags, uintptr_t dwContext);
YXPLAT_API BOOL InternetWriteFile(HINTERNET hFile, const void *pBuffer, DWORD dwNumberOfBytesToWrite,
                                  DWORD *pdwNumberOfBytesWritten);
YXPLAT_API BOOL HttpEndRequestA(HINTERNET hRequest, INTERNET_BUFFERSA *pBuffersOut, DWORD dwFlags,
                                uintptr_t dwContext);
/* The length is the buffer's size in bytes on entry; the index may be null when just the first
   match is wanted. */
YXPLAT_API BOOL HttpQueryInfoA(HINTERNET hRequest, DWORD dwInfoLevel, LPVOID pBuffer, DWORD *pdwBufferLength,
                               DWORD *pdwIndex);
YXPLAT_API BOOL InternetQueryDataAvailable(HINTERNET hFile, DWORD *pdwNumberOfBytesAvailable, DWORD dwFlags,
                                           uintptr_t dwContext);
/* Success with zero bytes read marks the end of the body, so a reading loop must test both the
   result and the count. */
YXPLAT_API BOOL InternetReadFile(HINTERNET hFile, LPVOID pBuffer, DWORD dwNumberOfBytesToRead,
                                 DWORD *pdwNumberOfBytesRead);

#endif
