// State of the processing, clean-up, colour and levelling members: one
// record the control holds, its blocks made and freed with it.
#pragma once

#include <yx/yxkernel.h>

#include "handover.h"

#include <cstdint>

namespace yxocx {

struct ProcessState {
    ProcessState();
    ~ProcessState();
    ProcessState(const ProcessState &) = delete;
    ProcessState &operator=(const ProcessState &) = delete;

    // Set while a processing call runs its operation: the backup record and
    // the saved status callback are single per control, so a handler that
    // calls another processing method is refused.
    bool running = false;

    // colour tables of the indexed properties
    RGBQUAD userPalette[256] = {};
    uint8_t remap[256] = {};
    uint8_t mask[256] = {}, hue[256] = {}, saturation[256] = {}, value[256] = {};
    // colour planes: bitmap records in global memory, handed out by handle
    HGLOBAL planeMem[4] = {};
    struct_YORL_Bitmap *plane[4] = {};
    // row progress of a colour-resolution conversion
    int rows = 0, lastPercent = -1;

    // document clean-up
    LONG docCleanSuccess = 1;
    HRGN docCleanRgn = nullptr;
    HGLOBAL holderMem = nullptr;
    yxcom::HandOverBlock holderBlock;
    struct_YORL_Bitmap *holder = nullptr;

    // histograms and value ranges
    uint32_t histogram[256] = {};
    HGLOBAL grayMem = nullptr;
    uint32_t *gray = nullptr;
    LONG graySize = 0, grayCapacity = 0;
    bool grayMade = false;
    LONG minVal = 0, maxVal = 0;
    SHORT minBit = 0, maxBit = 0;

    void FreePlanes();
};

} // namespace yxocx
