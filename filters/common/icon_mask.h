// The AND mask of icon and cursor images and the bitmap's region, through the
// display library's table (shared by the plug-ins that read and write icon
// resources).
#pragma once

#include "flt_io.h"

namespace yx::flt {

constexpr int kRgnSetNot = 6;
using SetRgnFromMaskProc = int (*)(struct_YORL_Bitmap *, RGNXFORM *, struct_YORL_Bitmap *, int);
using CreateMaskProc = int (*)(struct_YORL_Bitmap *, struct_YORL_Bitmap *);

// The display library's table as the kernel hands it out; empty slots null.
YorlDispatchTable DisplayTable();

// Reads w x h mask rows (bottom row first, padded to 32 bits) at the reader's
// position and makes the bitmap's region the mask's clear pixels: 1, -1, -7,
// or -13 when the table has no entry for it.
int LoadAndMask(Reader &r, int w, int h, struct_YORL_Bitmap *pBitmap, const YorlDispatchTable &t);

} // namespace yx::flt
