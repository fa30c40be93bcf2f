/* Yorvex file format engine (libyxfile.so): probing, loading and saving files
 * through the format plug-ins yxf<code>.so found beside the engine. */
#ifndef YX_FILE_H
#define YX_FILE_H

#include <yx/yxkernel.h>
#include <yx/yxplugin.h>
#include <yx/yxveckernel.h>

/* Status of the engine beyond the kernel's */
#define YX_ERR_ROWS_MISSING (-57)
#define YX_ERR_NO_STAMP (-65)
#define YX_ERR_STAMP_SIZE (-141)
#define YX_ERR_NOTHING_TO_DO (-351)
#define YX_ERR_NO_VECTOR_KERNEL (-353)

/* ---- load flags ---------------------------------------------------------- */
#define LOAD_ALLOCATE 0x1u
#define LOAD_STORE 0x2u
#define LOAD_USE_FIXED_PALETTE 0x4u
#define LOAD_NO_INTERLACED_ROWS 0x8u
#define LOAD_ALL_PAGES 0x10u
#define LOAD_KEEP_BITMAP 0x20u
#define LOAD_COMPRESSED_1BIT 0x40u
#define FEED_LOAD_FLAG 0x40000000u

/* Requested colour orders of a load beyond ORDER_RGB/BGR/GRAY: 3 and 4 mean
 * gray when the file is gray and 12 or 16 bits are asked for, else RGB/BGR;
 * any value above 4 keeps the file's own order. */
#define ORDER_FILE 5

/* ---- plug-in table --------------------------------------------------------- */
YX_API int Y_PreLoadFilters(int nFixedCount, int nCacheSize, const char *pszList);
YX_API int Y_IgnoreFilters(const char *pszList);

/* ---- option defaults ----------------------------------------------------- */
YX_API int Y_GetDefaultLoadFileOption(_LOADFILEOPTION *pOptions);
YX_API int Y_GetDefaultSaveFileOption(_SAVEFILEOPTION *pOptions);
YX_API int Y_GetPDFOptions(FILEPDFOPTIONS *pOptions, uint32_t uSize);
YX_API int Y_SetPDFOptions(const FILEPDFOPTIONS *pOptions);

/* ---- file information ------------------------------------------------------ */
YX_API int Y_FileInfo(const char *pszFile, struct_file_information *pFileInfo, uint32_t uFlags,
                      _LOADFILEOPTION *pLoadOptions);

/* ---- loading ----------------------------------------------------------------- */
YX_API int Y_LoadFile(const char *pszFile, struct_YORL_Bitmap *pBitmap, int nBitsPerPixel, int nOrder,
                      uint32_t uFlags, FILEREADCALLBACK pfnCallback, void *pUserData,
                      _LOADFILEOPTION *pLoadOptions, struct_file_information *pFileInfo);
YX_API int Y_LoadBitmap(const char *pszFile, struct_YORL_Bitmap *pBitmap, int nBitsPerPixel, int nOrder,
                        _LOADFILEOPTION *pLoadOptions, struct_file_information *pFileInfo);
YX_API int Y_LoadFileTile(const char *pszFile, struct_YORL_Bitmap *pBitmap, int nCol, int nRow, int nWidth,
                          int nHeight, int nBitsPerPixel, int nOrder, uint32_t uFlags, FILEREADCALLBACK pfnCallback,
                          void *pUserData, _LOADFILEOPTION *pLoadOptions, struct_file_information *pFileInfo);
/* Every page from the options' page on, one bitmap each, into a new list. */
YX_API int Y_LoadBitmapList(const char *pszFile, HBITMAPLIST *phList, int nBitsPerPixel, int nOrder,
                            _LOADFILEOPTION *pLoadOptions, struct_file_information *pFileInfo);
YX_API LOADINFOCALLBACK Y_SetLoadInfoCallback(LOADINFOCALLBACK pfnCallback, void *pUserData);

/* ---- saving -------------------------------------------------------------------- */
YX_API int Y_SaveFile(const char *pszFile, struct_YORL_Bitmap *pBitmap, int nFormat, int nBitsPerPixel,
                      int nQFactor, uint32_t uFlags, FILESAVECALLBACK pfnCallback, void *pUserData,
                      _SAVEFILEOPTION *pSaveOptions);
YX_API int Y_SaveBitmap(const char *pszFile, struct_YORL_Bitmap *pBitmap, int nFormat, int nBitsPerPixel,
                        int nQFactor, _SAVEFILEOPTION *pSaveOptions);
/* Item 0 as given, every further item as a page (appended, or inserted when
 * the options ask to replace or insert). */
YX_API int Y_SaveBitmapList(const char *pszFile, HBITMAPLIST hList, int nFormat, int nBitsPerPixel, int nQFactor,
                            _SAVEFILEOPTION *pSaveOptions);
YX_API int Y_SaveFileTile(const char *pszFile, struct_YORL_Bitmap *pBitmap, int nCol, int nRow,
                          FILESAVECALLBACK pfnCallback, void *pUserData, _SAVEFILEOPTION *pSaveOptions);

/* Already-compressed data (compression codes of the TIF, PCX, GIF and BMP
 * plug-ins); the ten image values are handed to the plug-in in this order. */
YX_API int Y_StartSaveData(HSAVEDATA *phSaveData, const char *pszFile, int nCompression, int nWidth, int nHeight,
                           int nBitsPerPixel, int nOrder, int nViewPerspective, RGBQUAD *pPalette, int nColors,
                           int nXResolution, int nYResolution, int nStripRows, _SAVEFILEOPTION *pSaveOptions);
YX_API int Y_SaveData(HSAVEDATA hSaveData, const void *pData, uint32_t uSize);
YX_API int Y_StopSaveData(HSAVEDATA hSaveData);


/* ---- memory and offset redirection --------------------------------------- */
YX_API int Y_StartRedirectMemory(REDIRECTMEMORY *pRecord, void *pBuffer, uint32_t uSize);
YX_API int Y_StartSaveRedirectMemory(REDIRECTMEMORY *pRecord, HGLOBAL *phMem, void *pUnused);
YX_API int Y_StopRedirectMemory(REDIRECTMEMORY *pRecord, HGLOBAL *phMem, uint32_t *puSize, int nStatus);
YX_API int Y_StartRedirectOffset(REDIRECTOFFSET *pRecord, YFILE hFile, int32_t nOffset, int32_t nSize);
YX_API int Y_StopRedirectOffset(REDIRECTOFFSET *pRecord, int32_t *pnSize);
YX_API int Y_FileInfoMemory(const void *pBuffer, struct_file_information *pFileInfo, uint32_t uSize, uint32_t uFlags,
                            _LOADFILEOPTION *pLoadOptions);
YX_API int Y_LoadBitmapMemory(const void *pBuffer, struct_YORL_Bitmap *pBitmap, int nBitsPerPixel, int nOrder,
                              uint32_t uSize, _LOADFILEOPTION *pLoadOptions, struct_file_information *pFileInfo);
YX_API int Y_LoadMemory(const void *pBuffer, struct_YORL_Bitmap *pBitmap, int nBitsPerPixel, int nOrder,
                        uint32_t uFlags, FILEREADCALLBACK pfnCallback, void *pUserData, uint32_t uSize,
                        _LOADFILEOPTION *pLoadOptions, struct_file_information *pFileInfo);
YX_API int Y_SaveBitmapMemory(HGLOBAL *phMem, struct_YORL_Bitmap *pBitmap, int nFormat, int nBitsPerPixel,
                              int nQFactor, uint32_t *puSize, _SAVEFILEOPTION *pSaveOptions);
YX_API int Y_SaveFileMemory(HGLOBAL *phMem, struct_YORL_Bitmap *pBitmap, int nFormat, int nBitsPerPixel,
                            int nQFactor, uint32_t uFlags, FILESAVECALLBACK pfnCallback, void *pUserData,
                            uint32_t *puSize, _SAVEFILEOPTION *pSaveOptions);
YX_API int Y_LoadFileOffset(YFILE hFile, int32_t nOffset, int32_t nSize, struct_YORL_Bitmap *pBitmap,
                            int nBitsPerPixel, int nOrder, uint32_t uFlags, FILEREADCALLBACK pfnCallback,
                            void *pUserData, _LOADFILEOPTION *pLoadOptions, struct_file_information *pFileInfo);
YX_API int Y_SaveFileOffset(YFILE hFile, int32_t nOffset, int32_t *pnSize, struct_YORL_Bitmap *pBitmap, int nFormat,
                            int nBitsPerPixel, int nQFactor, uint32_t uFlags, FILESAVECALLBACK pfnCallback,
                            void *pUserData, _SAVEFILEOPTION *pSaveOptions);

YX_API int Y_ReadFileCommentMemory(const void *pBuffer, int nIndex, void *pComment, int nCommentSize, uint32_t uSize,
                                   _LOADFILEOPTION *pLoadOptions);
YX_API int Y_ReadFileTagMemory(const void *pBuffer, uint16_t uTag, uint16_t *pType, uint32_t *pCount, void *pData,
                               uint32_t uSize, _LOADFILEOPTION *pLoadOptions);
YX_API int Y_DocLoadMemory(const void *pBuffer, void *pDocument, uint32_t uSize, _LOADFILEOPTION *pLoadOptions);
YX_API int Y_DocSaveMemory(HGLOBAL *phMem, void *pDocument, int nFormat, uint32_t *puSize,
                           _SAVEFILEOPTION *pSaveOptions);

/* ---- feed loading: the load runs on a worker thread as the bytes arrive;
 * the row callback runs on the thread of the feed call. Bytes fed after the
 * load has ended are dropped. */
typedef HGLOBAL HFEEDLOAD;
YX_API int Y_StartFeedLoad(struct_YORL_Bitmap *pBitmap, int nBitsPerPixel, int nOrder, uint32_t uFlags,
                           FILEREADCALLBACK pfnCallback, void *pUserData, HFEEDLOAD *phFeed,
                           _LOADFILEOPTION *pLoadOptions, struct_file_information *pFileInfo);
YX_API int Y_FeedLoad(HFEEDLOAD hFeed, const void *pBuffer, uint32_t uSize);
YX_API int Y_StopFeedLoad(HFEEDLOAD hFeed);
YX_API int Y_DocStartFeedLoad(void *pDocument, HFEEDLOAD *phFeed, _LOADFILEOPTION *pLoadOptions);
YX_API int Y_DocFeedLoad(HFEEDLOAD hFeed, const void *pBuffer, uint32_t uSize);
YX_API int Y_DocStopFeedLoad(HFEEDLOAD hFeed);

/* ---- staged comments and tags (written by every later save of the thread) */
YX_API int Y_SetComment(uint32_t uIndex, const void *pData, uint32_t uLength);
YX_API int Y_GetComment(uint32_t uIndex, void *pBuffer, uint32_t uBufferSize);
YX_API int Y_SetTag(uint16_t uTag, uint16_t uType, uint32_t uCount, const void *pData);
YX_API int Y_GetTag(uint16_t uTag, uint16_t *pType, uint32_t *pCount, void *pBuffer);

/* ---- comments, tags, stamps, transforms and pages of files, in place ---- */
YX_API int Y_ReadFileComment(const char *pszFile, int nIndex, void *pBuffer, int nBufferSize,
                             _LOADFILEOPTION *pLoadOptions);
YX_API int Y_GetFileCommentSize(const char *pszFile, int nIndex, uint32_t *puSize, _LOADFILEOPTION *pLoadOptions);
YX_API int Y_ReadFileCommentExt(const char *pszFile, int nIndex, _FILECOMMENTS *pComments, void *pBuffer,
                                uint32_t *puSize, _LOADFILEOPTION *pLoadOptions);
YX_API int Y_WriteFileComment(const char *pszFile, _SAVEFILEOPTION *pSaveOptions);
YX_API int Y_WriteFileCommentExt(const char *pszFile, int nIndex, _FILECOMMENTS *pComments,
                                 _SAVEFILEOPTION *pSaveOptions);
YX_API int Y_ReadFileTag(const char *pszFile, uint16_t uTag, uint16_t *pType, uint32_t *pCount, void *pData,
                         _LOADFILEOPTION *pLoadOptions);
YX_API int Y_WriteFileTag(const char *pszFile, _SAVEFILEOPTION *pSaveOptions);
YX_API int Y_ReadFileStamp(const char *pszFile, struct_YORL_Bitmap *pBitmap, _LOADFILEOPTION *pLoadOptions);
YX_API int Y_WriteFileStamp(const char *pszFile, struct_YORL_Bitmap *pBitmap, _SAVEFILEOPTION *pSaveOptions);
YX_API int Y_ReadFileTransforms(const char *pszFile, _FILETRANSFORMS *pTransforms, _LOADFILEOPTION *pLoadOptions);
YX_API int Y_WriteFileTransforms(const char *pszFile, _FILETRANSFORMS *pTransforms, uint32_t uFlags,
                                 _SAVEFILEOPTION *pSaveOptions);
YX_API int Y_DeletePage(const char *pszFile, int nPage, uint32_t uFlags, _SAVEFILEOPTION *pSaveOptions);

/* ---- vector drawings: loads raise VECTOREVENT_LOADFILE through the vector
 * kernel, loaded beside the engine for the span of the load ---------------- */
YX_API int Y_VecLoadFile(const char *pszFile, _VECTORHANDLE *pVector, _LOADFILEOPTION *pLoadOptions,
                         struct_file_information *pFileInfo);
YX_API int Y_VecSaveFile(const char *pszFile, _VECTORHANDLE *pVector, int nFormat, _SAVEFILEOPTION *pSaveOptions);
YX_API int Y_VecLoadMemory(const void *pBuffer, _VECTORHANDLE *pVector, uint32_t uSize,
                           _LOADFILEOPTION *pLoadOptions, struct_file_information *pFileInfo);
YX_API int Y_VecSaveMemory(HGLOBAL *phMem, _VECTORHANDLE *pVector, int nFormat, uint32_t *puSize,
                           _SAVEFILEOPTION *pSaveOptions);
YX_API int Y_VecStartFeedLoad(_VECTORHANDLE *pVector, HFEEDLOAD *phFeed, _LOADFILEOPTION *pLoadOptions,
                              struct_file_information *pFileInfo);
YX_API int Y_VecFeedLoad(HFEEDLOAD hFeed, const void *pBuffer, uint32_t uSize);
YX_API int Y_VecStopFeedLoad(HFEEDLOAD hFeed);

/* ---- per-thread format options ---------------------------------------------- */
#define Y2D_USE_BEST 0
#define Y2D_USE_WIDTH_HEIGHT 1
#define Y2D_USE_WIDTH 2
#define Y2D_USE_HEIGHT 3
YX_API int Y_2DSetViewport(int nWidth, int nHeight);
YX_API int Y_2DGetViewport(int *pnWidth, int *pnHeight);
YX_API int Y_2DSetViewMode(int nMode);
YX_API int Y_2DGetViewMode(void);
YX_API int Y_SetPLTOptions(const PLTOPTIONS *pOptions);
YX_API int Y_GetPLTOptions(PLTOPTIONS *pOptions);
YX_API int Y_SetPCDResolution(int nIndex);
YX_API int Y_GetPCDResolution(const char *pszFile, pcdinfo *pInfo);
YX_API int Y_SetWMFResolution(int nResolution);
YX_API int Y_GetWMFResolution(int *pnResolution);
YX_API int Y_SetLoadResolution(int nFormat, int nWidth, int nHeight);
YX_API int Y_GetLoadResolution(int nFormat, int *pnWidth, int *pnHeight, _LOADFILEOPTION *pLoadOptions);
YX_API int Y_ReadLoadResolutions(const char *pszFile, DIMENSION *pDimensions, uint32_t *puCount,
                                 _LOADFILEOPTION *pLoadOptions);
YX_API int Y_SetSaveResolution(uint32_t uCount, const DIMENSION *pDimensions);
YX_API int Y_GetSaveResolution(uint32_t *puCount, DIMENSION *pDimensions);

/* ---- documents, conversion, buffer compression, thumbnails ------------------ */
YX_API int Y_DocLoadFile(const char *pszFile, void *pDocument, _LOADFILEOPTION *pLoadOptions);
YX_API int Y_DocSaveFile(const char *pszFile, void *pDocument, int nFormat, _SAVEFILEOPTION *pSaveOptions);
YX_API int Y_FileConvert(const char *pszSource, const char *pszTarget, int nFormat, int nWidth, int nHeight,
                         int nBitsPerPixel, int nQFactor, _LOADFILEOPTION *pLoadOptions,
                         _SAVEFILEOPTION *pSaveOptions, void *pUnused);
YX_API int Y_StartCompressBuffer(struct_YORL_Bitmap *pBitmap, COMPBUFFCALLBACK pfnCallback, uint32_t uInputBytes,
                                 uint32_t uOutputBytes, void *pOutputBuffer, int nOutputKind, int nQFactor,
                                 void *pUserData, _SAVEFILEOPTION *pSaveOptions);
YX_API int Y_CompressBuffer(void *pInputBuffer);
YX_API int Y_EndCompressBuffer(void);

typedef struct THUMBOPTIONS {
    int32_t nWidth;  /* the box; 0 in either keeps the loaded size (80) */
    int32_t nHeight; /* (80) */
    int32_t nBits;   /* bits per pixel to load with, 0 the file's (0) */
    uint32_t uCRFlags; /* colour-resolution flags of the way back from a forced size (0) */
    int32_t bMaintainAspect; /* (1) */
    int32_t bForceSize;      /* centre on a box-sized background (0) */
    COLORREF crBackColor;    /* (0) */
    int32_t bLoadStamp;      /* the file's stamp instead of its image (1) */
    int32_t bResample;       /* RESIZE_FAVORBLACK_OR_RESAMPLE instead of RESIZE_NORMAL (0) */
} THUMBOPTIONS;
YX_API int Y_CreateThumbnailFromFile(const char *pszFile, struct_YORL_Bitmap *pBitmap, THUMBOPTIONS *pOptions,
                                     FILEREADCALLBACK pfnCallback, void *pUserData, _LOADFILEOPTION *pLoadOptions,
                                     struct_file_information *pFileInfo);

#ifdef __cplusplus
namespace yx::file {
// The most pixel memory one load may take (the bitmap, a rotated copy, the
// compressed-row heap): 1 GiB, or YX_MAX_PIXEL_MEMORY (bytes, with an
// optional K, M or G suffix); 0 when the variable lifts the limit. Readers
// that size a block from outside data before loading it hold it to this.
YX_EXPORT uint64_t PixelMemoryLimit();
} // namespace yx::file
#endif

#endif
