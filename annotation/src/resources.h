// The library's built-in pictures (written by annotation/resources/
// make_resources.py into resources_data.cpp) and the process-wide state
// made from them at start-up.
#pragma once

#include "ann_internal.h"

#include <cstddef>
#include <cstdint>

namespace yx::ann {

constexpr uint32_t kResBitmap = 2, kResRawData = 10;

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
    AnnMetaBitmap stamps[kStampSlots]{};
};

LibraryPictures &Pictures();
void LoadPictures();
void FreePictures();

} // namespace yx::ann
