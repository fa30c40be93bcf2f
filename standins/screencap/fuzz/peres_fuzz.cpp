// A PE file's resource directory and every bitmap, icon and cursor in it.
#include "../peres.h"

#include <cstdint>

using namespace yx::scr;

// The answers of the decoders are dropped, since a refused picture is an ordinary outcome and the
// walk goes on to the next entry.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<PeType> types;
    if (ReadPeResources(data, size, types) != 1) return 0;
    for (const PeType &t : types)
        for (const PeEntry &e : t.entries) {
            PePicture pic;
            // ReadPeResources has already checked that offset and size lie within data.
            const uint8_t *p = data + e.offset;
            uint16_t id = 0;
            if (t.id == kRtBitmap) DecodeBitmapResource(p, e.size, pic);
            else if (t.id == kRtIcon || t.id == kRtCursor) DecodeIconResource(p, e.size, t.id == kRtCursor, pic);
            else if (t.id == kRtGroupIcon || t.id == kRtGroupCursor) PickGroupImage(p, e.size, t.id == kRtGroupCursor, id);
        }
    return 0;
}
