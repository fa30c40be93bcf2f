// The engine's side of one load: the state the row sink works on.
#pragma once

#include "file_internal.h"

namespace yx::file {

enum ConvertKind : int {
    kSame = 0,       // rows stored as they come
    kReorder = 1,    // same depth above 8 bits, other colour order
    kConvert = 2,    // more bits, or another depth above 8 bits
    kDither = 3,     // fewer bits, to the fixed palette
    kDitherFixed = 4 // more bits but always to the fixed palette
};

struct LoadState {
    struct_YORL_Bitmap *Target; // first: plug-ins may read the caller's bitmap here
    struct_YORL_Bitmap FileBitmap;
    struct_file_information *pInfo;
    int nState;
    bool bStarted;
    bool bStore;
    bool bAllocated; // this load allocated the target's data
    bool bDithering;
    uint64_t uPixelLimit; // 0: none
    FILEREADCALLBACK pfnCallback;
    void *pUserData;
    uint32_t uLoadFlags;
    _LOADFILEOPTION Options;
    uint8_t *pConvertBuffer;
    uint8_t *pExpandBuffer; // one file row (expanded compressed rows, cut tile rows)
    uint8_t *pScratchRow;   // one target row
    uint32_t uConvertSize;
    // tile: rectangle in the stored rows of the file, wanted rows
    bool bTile;
    int nTileLeft, nTileTop, nTileWidth, nTileHeight;
    bool bTileStarted;
    int nFirstRow, nFirstCol, nRowsWanted, nRowsDone;
    // rotated files: the plug-in's rows are collected here and replayed
    bool bPerspective;
    struct_YORL_Bitmap PerspectiveBitmap;
    // the dithering session runs on this copy of the row bitmap's record
    struct_YORL_Bitmap DitherBitmap;
    RGBQUAD Palette[256];
};

int RowSink(struct_file_information *pInfo, struct_YORL_Bitmap *pRowBitmap, void *pRows, uint32_t uFlags, int nRow,
            int nRows, void *pUserData);
int PerspectiveCollector(struct_file_information *pInfo, struct_YORL_Bitmap *pRowBitmap, void *pRows,
                         uint32_t uFlags, int nRow, int nRows, void *pUserData);
// Turns the collected bitmap to top-left and replays it through the sink.
int ReplayPerspective(LoadState &s);

} // namespace yx::file
