// The generic property walk shared by every setter.
#pragma once

#include "ann_internal.h"

#include <functional>

namespace yx::ann {

struct PropDef {
    uint32_t set;                                 // kinds the property applies to
    int menuItem = kNoMenuItem;                   // tested under ANN_FLAG_CHECKMENU
    bool selection = false;                       // the selection: handles only, group spreading
    bool (*refuse)(const AnnObject *) = nullptr;  // kinds of the set that still refuse it
    bool skipOthers = false;                      // other kinds are passed over, never refused
};

// Stores the value into one object; 1 or a failure status.
using ApplyFn = std::function<int(AnnObject *)>;

int PropertyWalk(AnnObject *start, uint32_t flags, const PropDef &def, const char *users, const ApplyFn &apply);

// A deep copy of src (or none for a null or empty source) in place of dst's image.
int CopyBitmapInto(struct_YORL_Bitmap *dst, struct_YORL_Bitmap *src);

// Deletes the record's metafile and clears the record.
void FreeMetaBitmap(AnnMetaBitmap *m);

} // namespace yx::ann
