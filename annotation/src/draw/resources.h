// The library's built-in pictures (written by annotation/resources/
// make_resources.py into resources_data.cpp) and the process-wide state
// made from them at start-up.
#pragma once

#include "ann_internal.h"

#include <cstddef>
#include <cstdint>

namespace yx::ann {

constexpr uint32_t kResCursor = 1, kResBitmap = 2, kResIcon = 3, kResRawData = 10;
constexpr uint32_t kCursors = 5; // 26120-26124
constexpr uint32_t kIcons = 15;  // 26150-26164

struct Resource {
    uint32_t id;
    uint32_t type;
    const uint8_t *data;
    uint32_t size;
};

extern const Resource kResources[];
extern const size_t kResourceCount;

// The resource of that number and type, or null.
const Resource *FindResource(uint32_t id, uint32_t type);

constexpr uint32_t kStampSlots = 26;

// What start-up made of the resources; empty parts stay zero.
struct LibraryPictures {
    const uint8_t *hotspotDib = nullptr;     // header, colour table, bits
    struct_YORL_Bitmap lockIcon{};           // 24 bits, region of all but white
    struct_YORL_Bitmap pointPicture{};       // 1 bit, region of all but white
    struct_YORL_Bitmap pushpinOpen{}, pushpinClosed{}; // 24 bits, regions
    AnnMetaBitmap audioActive{}, audioInactive{}, videoActive{}, videoInactive{};
    struct_YORL_Bitmap audioHit{}, videoHit{}; // 1 bit, ~100 pixels wide; empty without the WMF plug-in
    AnnMetaBitmap stamps[kStampSlots]{};
    HCURSOR cursors[kCursors]{};             // of the automated editing, module resources
    HICON icons[kIcons]{};                   // of the media dialogs, module resources
    HBITMAP toolStripGdi = nullptr;          // the tool bar's tiles as a GDI bitmap
    struct_YORL_Bitmap toolStrip{};          // and as a bitmap handle (4 bits), region
};

LibraryPictures &Pictures();
void LoadPictures();
void FreePictures();

// The clipboard formats registered at start-up: 0 "Yorvex 11.0 Annotation",
// 1 the 10.0 one, 2 the 9.0 one; 0 before start-up.
UINT AnnClipboardFormat(int i);

} // namespace yx::ann
