// State of the control's image input and output: loads with their pages,
// file information, saves with their options, tags, feeds and device
// contexts. One record per control (CYorlCtrl::io, imageio.h).
#pragma once

#include "boundimage.h"
#include "imageserver.h"
#include "metadata.h"

#include <yx/yxfile.h>
#include <yx/yxcom.h>

#include "devices.h"
#include "dynaset.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace yxocx {

struct ICursor;
struct BindState;

using yxcom::BoundMarker;
using yxcom::BoundMarkerFits;
using yxcom::FindBoundMarker;
using yxcom::kBoundMarkerSize;
using yxcom::kBoundMarkerTag;
using yxcom::ReadBoundMarker;
using yxcom::WriteBoundMarker;
using yxcom::DbError;
using yxcom::Dynaset;

class ControlDrop;
void DeleteDropTarget(IDropTarget *target, ControlDrop *host);


struct IoState {
    IoState(); // the palette for headerless data starts as a grey ramp
    ~IoState();
    IoState(const IoState &) = delete;
    IoState &operator=(const IoState &) = delete;

    // ---- loading ----
    LONG pageLimit = 0;          // the caller's page count (negative: all)
    uint32_t pagesDelivered = 0; // pages started by the engine
    bool loading = false, pagePending = false, animated = false;
    uint32_t pageLines = 0;      // rows delivered of the current page
    int lastPercent = -1;
    struct_file_information info{};      // the last page delivered or queried
    SHORT preferredFormat = -1;                // PreferredLoadFormat, -1 none
    struct_file_information preferredWork{};  // what one engine call gets
    LOADINFOCALLBACK savedInfoCallback = nullptr;
    void *savedInfoUser = nullptr;
    bool infoInstalled = false;
    // values a LoadInfo handler gives for files that carry none
    SHORT liFormat = 0, liBits = 0, liXRes = 0, liYRes = 0;
    LONG liWidth = 0, liHeight = 0, liOffset = 0, liFlags = 0;
    RGBQUAD liPalette[256] = {};
    VARIANT_BOOL infoPCDRes[6] = {};
    SHORT pcdRes = 3;
    DIMENSION loadRes[32] = {};
    SHORT loadResCount = 0;
    LONG loadIFD = 0;

    // ---- saving ----
    VARIANT_BOOL saveInterlaced = VARIANT_FALSE, saveLSB = VARIANT_FALSE, savePad4 = VARIANT_FALSE,
                 savePageNumberTag = VARIANT_TRUE;
    LONG saveIFD = 0;
    std::vector<DIMENSION> saveRes; // the save-resolution list (SaveResolutionCount in use)
    YFILE offsetFile = -1;          // open only inside SaveOffset (-1: none)
    LONG offsetBegin = 0;
    int32_t fileSizeWritten = 0;
    uint32_t saveRows = 0;
    int saveLastPercent = -1;
    yxcom::ReadTagValue lastTag; // the value of the last ReadTag

    // ---- feeds ----
    HFEEDLOAD feed = nullptr;
    int feedState = 0; // 0 idle, 1 started, 2 data given
    // the bitmap data path's download
    bool pathFeed = false;
    HFEEDLOAD pathHandle = nullptr;

    // ---- device contexts and print jobs ----
    HDC bitmapDC = nullptr;
    yxview::ClientDC client; // GetClientDC's, with its use count
    yxview::PrintJobs printJobs; // handed out by PrintStart, still open
    bool dropRegistered = false;
    // the record set of the db members (one per control; replaced by dbClose)
    std::unique_ptr<Dynaset> db;
    SHORT dbLoadBits = 0;
    // container binding: the bound cursor, its advise, the column table
    ICursor *cursor = nullptr;
    DWORD adviseCookie = 0;
    bool advised = false, written = false, bindBusy = false;
    DWORD editMode = 1;
    int boundColumn = -1;
    BindState *bind = nullptr;
    IDropTarget *drop = nullptr; // the control's drop target (its references are the control's)
    ControlDrop *dropHost = nullptr;
};

} // namespace yxocx
