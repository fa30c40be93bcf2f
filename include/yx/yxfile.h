/* Yorvex file format engine (libyxfile.so): probing, loading and saving files
 * through the format plug-ins yxf<code>.so found beside the engine. */
#ifndef YX_FILE_H
#define YX_FILE_H

#include <yx/yxkernel.h>
#include <yx/yxplugin.h>

/* Status of the engine beyond the kernel's */
#define YX_ERR_STAMP_SIZE (-141)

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

#endif
