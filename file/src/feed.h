// The feed record behind a feed handle (a moveable global block).
#pragma once

#include "file_internal.h"

namespace yx::file {

enum FeedState : int32_t {
    kFeedEnded = 0,          // the load has ended
    kFeedRunning = 1,        // the worker runs or is ready
    kFeedRowPending = 2,     // a row callback waits to be served on the caller's thread
    kFeedWaitingForData = 3, // the worker waits for data
};

enum FeedKind : int32_t { kFeedRaster = 0, kFeedVector = 1, kFeedDocument = 2 };

struct YorlFeedWorker;

struct YorlFeedLoad {
    int32_t nState;
    HGLOBAL hWorker;
    int32_t nStatus; // 1 while the load goes on; the last row callback's answer; the load's result
    struct_YORL_Bitmap *pBitmap;
    int32_t nBitsPerPixel;
    int32_t nOrder;
    uint32_t uFlags;
    FILEREADCALLBACK pfnCallback;
    void *pUserData;
    // a pending row callback's arguments
    struct_YORL_Bitmap *pRowBitmap;
    void *pRowUserData;
    void *pRows;
    int32_t nRows;
    // the worker thread's own callbacks while the feed callbacks are installed
    REDIRECTOPEN pfnOpen;
    REDIRECTREAD pfnRead;
    REDIRECTSEEK pfnSeek;
    REDIRECTCLOSE pfnClose;
    void *pIOData;
    int32_t bEndOfData;
    uint8_t *pData; // the bytes received (C heap)
    uint32_t uCapacity;
    uint32_t uPosition;
    uint32_t uLength;
    struct_file_information *pRowInfo;
    uint32_t uRowFlags;
    int32_t nRow;
    void *pVector;
    void *pDocument;
    int32_t nKind;
    _LOADFILEOPTION LoadOptions;
    struct_file_information FileInfo; // the load fills this copy; row callbacks receive it
    LOADINFOCALLBACK pfnLoadInfo;
    void *pLoadInfoUserData;
    YorlFeedWorker *pWorker; // the worker block, locked for its life
};

// Copies the template into a new feed record, starts its worker and runs the
// first handover; 1 and the handle while the load goes on.
int StartFeed(YorlFeedLoad *pTemplate, int nKind, HFEEDLOAD *phFeed);

} // namespace yx::file
