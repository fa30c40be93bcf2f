// What the painters share: device-context set-up from an object's
// properties, the bitmap painter, the name label and the per-object painter.
#pragma once

#include "ann_internal.h"

namespace yx::ann {

// The pen and brush a set-up made (null: none made).
struct DcObjects {
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
};

// Saves the DC, clips it, selects the object's pen and brush (hatches fixed
// to labelOrigin), colours, background mode, raster operation and fill mode.
void SetupDC(HDC dc, const RECT *clip, const AnnObject *p, const Matrix &m, DcObjects &made);
// Restores the saved DC and deletes what the set-up made.
void RestoreSetupDC(HDC dc, DcObjects &made);
// The object's font scaled by the matrix, turned by escapement (tenths of a
// degree); null without a face name. The caller deletes it.
HFONT ScaledFont(const Matrix &m, const AnnObject *p, int escapement);
// Paints a bitmap of the object (its transparency and raster operation).
void PaintBitmap(HDC dc, AnnObject *p, struct_YORL_Bitmap *b, const RECT *src, const RECT *dst, const RECT *clip,
                 bool xnor);
// The name label's rectangle just above the left-top of grown, kept inside
// the parent; false without a shown name or a font to measure it with.
bool NameLabelRect(const AnnObject *p, const Matrix &m, const RECT &grown, RECT *label);
// The kind's painter, then the name label; nonzero when the painter succeeded.
int PaintObject(HDC dc, const RECT *clip, AnnObject *p, const Matrix &m);

} // namespace yx::ann
