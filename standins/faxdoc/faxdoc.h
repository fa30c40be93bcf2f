/* Stand-ins for the two outside fax-document libraries: a viewer that reads
 * pages out of document streams in bands, and an encoder that collects pages
 * in image files and gathers them into a document. The document is a
 * compound file whose "Documents" storage holds one stream per image file;
 * a stream holds its pages coded as CCITT Group 4. Both are modules loaded
 * by name ("awview32", "awdenc32") and bound by their entries' names. */
#ifndef YX_FAXDOC_H
#define YX_FAXDOC_H

#include <yx/yxplatform.h>

typedef struct AWD_PAGEINFO {
    WORD wPages;  /* pages of the stream */
    WORD wXRes;
    WORD wYRes;
    WORD wHeight; /* rows of the current page */
} AWD_PAGEINFO;

typedef struct AWD_BANDSIZE {
    WORD wLinesPerBand;
} AWD_BANDSIZE;

/* Rows 1 = black, most significant bit first. */
typedef struct AWD_BAND {
    DWORD dwReserved; /* 0 */
    DWORD dwWidth;
    DWORD dwLines;       /* 0: the end of the page */
    DWORD dwBytesPerRow;
    WORD wPlanes;        /* 1 */
    WORD wBitsPerPixel;  /* 1 */
    BYTE *pData;
} AWD_BAND;

typedef struct AWD_IMAGEINFO {
    DWORD dwSize;   /* 16 */
    DWORD dwBuffer; /* 1024 */
    WORD wXRes;
    WORD wYRes;
} AWD_IMAGEINFO;

#define AWD_DOCUMENTS_STORAGE u"Documents"

/* viewer: pages of one stream; bands of the current page fill the caller's
 * buffer of lines-per-band rows of ((width + 31) / 32) * 4 bytes */
typedef BOOL (*AWVIEWEROPEN)(struct IStream *pStream, DWORD dwFlags, HANDLE *phViewer, AWD_BANDSIZE *pBand,
                             AWD_PAGEINFO *pPage);
typedef BOOL (*AWVIEWERSETPAGE)(HANDLE hViewer, UINT uPage); /* from 0; updates the page record */
typedef BOOL (*AWVIEWERGETBAND)(HANDLE hViewer, AWD_BAND *pBand);
typedef BOOL (*AWVIEWERCLOSE)(HANDLE hViewer);

/* encoder */
typedef HANDLE (*AWIMAGECREATE)(LPCSTR pszFile, const AWD_IMAGEINFO *pInfo);
typedef BOOL (*AWIMAGESETBAND)(HANDLE hImage, const AWD_BAND *pBand);
typedef BOOL (*AWIMAGECLOSE)(HANDLE hImage);
typedef HANDLE (*AWDCREATE)(LPCSTR pszFile, DWORD dwFlags);
typedef BOOL (*AWDADDIMAGE)(HANDLE hDocument, LPCSTR pszImageFile);
typedef BOOL (*AWDCLOSE)(HANDLE hDocument);

#endif
