/* Yorvex fax codec (yxffax.so): CCITT Group 3 and Group 4 data read from and
 * written to files that the caller opened, whole pages or cut into tiles.
 * yxffax.so is also the fax plug-in (code "FAX": raw fax data and LaserData
 * files through fltInfo/fltLoad/fltSave). Ordinals: 200 Y_LoadRawFax,
 * 201 Y_SaveRawFax, 202 Y_LoadTiledFax, 203 Y_SaveTiledFax. */
#ifndef YX_FAX_H
#define YX_FAX_H

#include <yx/yxplugin.h>

/* Where the tiles of a fax-coded picture lie. Tile t = r x across + c, rows
 * of tiles from the top, columns from the left. */
typedef struct FaxTileLayout {
    int32_t nTileWidth;      /* pixels per tile row */
    int32_t nTileLength;     /* rows per tile */
    uint32_t *pOffsets;      /* load: file position of each tile (plus the _LOADINFO offset);
                                save: filled, relative to the start position, when given */
    uint32_t *pByteCounts;   /* save: filled with each tile's byte count when given */
    int32_t nTileCount;      /* load: entries of pOffsets */
} FaxTileLayout;

/* Called by the savers before each row is coded: the converted bitmap, the
 * packed row (bit 1 = black); anything but 1 stops the save with it. */
typedef int (*FAXROWCALLBACK)(struct_YORL_Bitmap *pRows, uint8_t *pRow, void *pUserData);

/* With pLoad null: detection, filling pInfo for raw Group 3 data found in the
 * first 2000 bytes (1 found, 0 not). Otherwise loads pInfo->Height rows coded
 * as pInfo describes from the handle, through pfnCallback in the kernel's
 * compressed-row form. Only the first eight fields of pInfo are used. */
YX_API int Y_LoadRawFax(FLTLOADPARAMS *pLoad, YFILE hFile, _LOADINFO *pInfo, struct_file_information *pFileInfo,
                        struct_YORL_Bitmap *pBitmap, FILEREADCALLBACK pfnCallback, int nBitsPerPixel,
                        void *pUserData);

/* Codes a 1-bit bitmap (rows from the save request's row procedures) to the
 * handle: nFormat 66/67 Group 3, anything else Group 4; uOptions bit 0 writes
 * least significant bit first. 1, -13 bad depth, -1 no memory, -5 a failed
 * write, or the status of a row procedure or the row callback. */
YX_API int Y_SaveRawFax(FLTSAVEPARAMS *pSave, YFILE hFile, struct_YORL_Bitmap *pBitmap, int nBitsPerPixel,
                        int nFormat, uint32_t uFlags, FILESAVECALLBACK pfnSupplier, void *pSupplierData,
                        uint32_t *puBytesWritten, uint32_t uOptions, FAXROWCALLBACK pfnRowCallback,
                        void *pCallbackData);

/* Tiled forms; a nonzero byte of pUncompressed marks a tile held as raw rows
 * of (tile width + 7) / 8 bytes. */
YX_API int Y_LoadTiledFax(FLTLOADPARAMS *pLoad, YFILE hFile, _LOADINFO *pInfo, FaxTileLayout *pLayout,
                          struct_file_information *pFileInfo, struct_YORL_Bitmap *pBitmap,
                          FILEREADCALLBACK pfnCallback, int nBitsPerPixel, void *pUserData,
                          const uint8_t *pUncompressed);

YX_API int Y_SaveTiledFax(FLTSAVEPARAMS *pSave, YFILE hFile, struct_YORL_Bitmap *pBitmap, FaxTileLayout *pLayout,
                          uint8_t *pUncompressed, int nHeaderSize, int nBitsPerPixel, int nFormat, uint32_t uFlags,
                          FILESAVECALLBACK pfnSupplier, void *pSupplierData, uint32_t *puBytesWritten,
                          uint32_t uOptions, FAXROWCALLBACK pfnRowCallback, void *pCallbackData);

#endif
