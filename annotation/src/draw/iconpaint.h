// Painters of the kinds drawn from the library's pictures: hotspots, audio
// and video icons, and the locked-object icon; the bounds an object covers.
#pragma once

#include "ann_internal.h"

namespace yx::ann {

// The pixel rectangle of the shape (measuring labels unless flags hold 1)
// grown by half the pen, joined with the name label when asked for.
RECT ObjectBounds(AnnObject *p, const Matrix &m, RECT *name, uint32_t flags);

int PaintHotspot(HDC dc, const RECT *clip, AnnObject *p, const Matrix &m);
int PaintMediaIcon(HDC dc, const RECT *clip, AnnObject *p, const Matrix &m);
// The locked-object icon at the left-top of the object's bounds.
void PaintLockedIcon(HDC dc, const RECT &clip, AnnObject *p, const Matrix &m);

} // namespace yx::ann
