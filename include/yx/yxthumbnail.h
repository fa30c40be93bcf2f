/* Thumbnail library (yxthumbnail.so): walks a folder on the caller's thread
 * and hands every matching file's thumbnail to a callback. */
#ifndef YX_THUMBNAIL_H
#define YX_THUMBNAIL_H

#include <yx/yxfile.h>

/* Status codes of a file given to the callback; a load that fails gives its
 * own negative status. */
#define BROWSE_DONE 1    /* the thumbnail of the file (or of one page) */
#define BROWSE_LOADING 2 /* the file is about to be loaded */
#define BROWSE_SKIPPED 3 /* over the size limit on disk or in memory */

/* Called for every file of the walk, on the caller's thread: the thumbnail
 * (null when none was made; it stays the library's), the file name, its
 * information, the file's status, the walk's percentage and the user data;
 * 1 goes on, any other answer ends the walk with it. */
typedef int (*BROWSEDIRCALLBACK)(struct_YORL_Bitmap *pThumbnail, char *pszFile, struct_file_information *pInfo,
                                 int nStatus, int nPercent, void *pUserData);

/* The folder's own files in byte order of their names, matched without case
 * against the ";"-separated patterns of the filter (null or empty: every
 * file), then, when asked, each sub-folder's in the same way (links to
 * folders are not followed). The thumbnail fields are those of
 * Y_CreateThumbnailFromFile; a size limit of 0 or less is no limit. Answers
 * 1 when every file was visited, else the answer that ended the walk. */
YX_API int Y_BrowseDir(const char *pszFolder, const char *pszFilter, int nWidth, int nHeight, int nBitsPerPixel,
                       ULONG uColorResFlags, UINT bMaintainAspect, UINT bForceSize, COLORREF crBackground,
                       UINT bLoadStamp, UINT bResample, UINT bStopOnError, UINT bIncludeSubDirectories,
                       UINT bExpandMultipage, LONG nMaxSizeDisk, LONG nMaxSizeMem, BROWSEDIRCALLBACK pfnCallback,
                       void *pUserData);

#endif
