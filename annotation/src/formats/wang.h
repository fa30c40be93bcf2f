// Wang annotation blocks: the TIFF tag layout other imaging software uses.
#pragma once

#include "stream.h"

namespace yx::ann {

// Marks of the object's tree (wangOnly: plain marks, objects without a mark
// left out; else every object with its own record in "YorlDat"). 1, 2 when
// no mark was written, or a failure.
int AnnWriteWang(AnnStream *s, AnnObject *p, bool selectedOnly, bool wangOnly, bool checkMenu, int menuItem);
// From the start of the header; *root null for data without marks.
int AnnReadWang(AnnStream *s, AnnObject **root, uint32_t imageWidth, uint32_t imageHeight);

} // namespace yx::ann
