// The connected-object finder that dot removal, inverted-text correction
// and hole-punch removal run on.
#pragma once

#include "docclean.h"

namespace yx::imgproc {

// Scans the rectangle (as viewed from the top left; null for the whole
// bitmap) for objects within the record's sizes, reports each to the
// callback and erases (or inverts) those answered 1. The record is
// normalised in place: callers pass a private copy. Its hRgn, and with the
// record-region flag its pBitmapRegion, receive the single region.
int DocCleanFindObjects(struct_YORL_Bitmap *pBitmap, tagDOTREMOVE *pRec, const RECT *pScan,
                        DOTREMOVECALLBACK pfnCallback, void *pUserData, int nPolarity, bool bInvert);

} // namespace yx::imgproc
