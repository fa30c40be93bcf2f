// Window levelling of high-bit gray bitmaps as the COM objects offer it:
// the length of the lookup table the bitmap's bit range calls for, its
// entries (a gray ramp while the bitmap has none), and a new bit range
// with the old table reworked to it.
#pragma once

#include <yx/yxkernel.h>

namespace yxcom {

bool GrayOrder(const struct_YORL_Bitmap *b);

// 2^(high - low + 1) for a gray bitmap (a negative high bit meaning
// bits - 1, a negative low bit 0), else 0 with the status in *status: -16
// for one that is not gray, -13 for a range that calls for no table.
int LevelTableLength(const struct_YORL_Bitmap *b, int *status);

// Entry i of a table of length n: the bitmap's own, or the default ramp.
// -13 when i lies outside the table.
int LevelTableEntry(const struct_YORL_Bitmap *b, long i, int n, COLORREF *c);

// Sets entry i of a table of length n, making the bitmap's table first
// when it has none (a ramp of 256 levels, each repeated to fill longer
// tables). -13 outside the table, -1 without memory.
int PutLevelTableEntry(struct_YORL_Bitmap *b, long i, int n, COLORREF c);

// A new bit range (a, b; -1 keeps the meaning above) with the old table
// reworked to it and applied. *changed tells whether anything changed.
int ReworkLevelTable(struct_YORL_Bitmap *bm, int a, int b, bool *changed);

// Whether the minimum and maximum stored in a gray bitmap count, so that
// they need not be computed again.
bool StoredMinMaxCounts(const struct_YORL_Bitmap *b);

} // namespace yxcom
