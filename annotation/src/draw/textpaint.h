// Painters of the text, note, button, pushpin and stamp kinds and the text
// layout they share.
#pragma once

#include "ann_internal.h"

#include <cstddef>

namespace yx::ann {

// The widths of the 256 single-byte characters in the DC's font: from the
// DC, else from the screen with the font, else one extent at a time.
void CharWidths(HDC dc, int widths[256]);
// Offset after the last character of [start, end) that fits into limit
// pixels; never fewer than one character.
int AnnFitChars(HDC dc, const int widths[256], int limit, const char *text, int start, int end);
// Draws text word-wrapped into r from its top; r's bottom becomes the y
// after the last line and text/remaining move past what was drawn.
int AnnWrapText(HDC dc, HFONT font, const char **text, size_t *remaining, RECT *r);
// Darkens every other pixel of the rectangle in a checkerboard.
void AnnPaintShadow(HDC dc, int x, int y, int w, int h);
// Fills between x and x + w, y and y + h (negative extents reach back).
void AnnFillSolid(HDC dc, int x, int y, int w, int h, COLORREF colour);
// A 3-D push-button face in the system's button colours.
void AnnPaintButtonFace(HDC dc, const RECT &r, bool pressed);

int AnnPaintNote(HDC dc, const RECT *clip, AnnObject *p, const Matrix &m);
int AnnPaintButton(HDC dc, const RECT *clip, AnnObject *p, const Matrix &m);
void AnnPaintPushpin(HDC dc, const Matrix &m, AnnObject *p, const RECT *clip);
int AnnPaintText(HDC dc, const RECT *clip, AnnObject *p, const Matrix &m);
// 0 when the picture's working copy cannot be made, resized, sheared or turned.
int AnnPaintStamp(HDC dc, const RECT *clip, AnnObject *p, const Matrix &m);

} // namespace yx::ann
