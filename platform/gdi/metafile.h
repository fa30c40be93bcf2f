// Windows metafiles (WMF) and enhanced metafiles (EMF): the recording DCs,
// the metafile handles and the players. The drawing calls of this layer ask
// IsMetaDc first; on a recording DC they hand the call to the Meta* hooks
// below, which write it as a record. State calls write a record and then
// change the DC's own state as on any DC, so Get* calls keep answering.
#pragma once

#include "gdi.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace yx::plat {

// WMF record functions.
enum : uint16_t {
    kMetaSaveDc = 0x001E, kMetaRealizePalette = 0x0035, kMetaSetPalEntries = 0x0037,
    kMetaSetBkMode = 0x0102, kMetaSetMapMode = 0x0103, kMetaSetRop2 = 0x0104, kMetaSetRelAbs = 0x0105,
    kMetaSetPolyFillMode = 0x0106, kMetaSetStretchBltMode = 0x0107, kMetaSetTextCharExtra = 0x0108,
    kMetaRestoreDc = 0x0127, kMetaInvertRegion = 0x012A, kMetaPaintRegion = 0x012B, kMetaSelectClipRegion = 0x012C,
    kMetaSelectObject = 0x012D, kMetaSetTextAlign = 0x012E, kMetaDibCreatePatternBrush = 0x0142,
    kMetaDeleteObject = 0x01F0, kMetaCreatePalette = 0x00F7, kMetaSetBkColor = 0x0201, kMetaSetTextColor = 0x0209,
    kMetaOffsetClipRgn = 0x0220, kMetaFillRegion = 0x0228, kMetaSetWindowOrg = 0x020B, kMetaSetWindowExt = 0x020C,
    kMetaSetViewportOrg = 0x020D, kMetaSetViewportExt = 0x020E, kMetaOffsetWindowOrg = 0x020F,
    kMetaOffsetViewportOrg = 0x0211, kMetaLineTo = 0x0213, kMetaMoveTo = 0x0214, kMetaSelectPalette = 0x0234,
    kMetaCreatePenIndirect = 0x02FA, kMetaCreateFontIndirect = 0x02FB, kMetaCreateBrushIndirect = 0x02FC,
    kMetaPolygon = 0x0324, kMetaPolyline = 0x0325, kMetaExcludeClipRect = 0x0415, kMetaIntersectClipRect = 0x0416,
    kMetaEllipse = 0x0418, kMetaRectangle = 0x041B, kMetaSetPixel = 0x041F, kMetaFrameRegion = 0x0429,
    kMetaTextOut = 0x0521, kMetaPolyPolygon = 0x0538, kMetaRoundRect = 0x061C, kMetaPatBlt = 0x061D,
    kMetaCreateRegion = 0x06FF, kMetaArc = 0x0817, kMetaPie = 0x081A, kMetaChord = 0x0830, kMetaBitBlt = 0x0922,
    kMetaDibBitBlt = 0x0940, kMetaExtTextOut = 0x0A32, kMetaStretchBlt = 0x0B23, kMetaDibStretchBlt = 0x0B41,
    kMetaSetDibToDev = 0x0D33, kMetaStretchDib = 0x0F43,
};

// EMF record types.
enum : uint32_t {
    kEmrHeader = 1, kEmrPolyBezier = 2, kEmrPolygon = 3, kEmrPolyline = 4, kEmrPolyBezierTo = 5, kEmrPolylineTo = 6,
    kEmrPolyPolyline = 7, kEmrPolyPolygon = 8, kEmrSetWindowExtEx = 9, kEmrSetWindowOrgEx = 10,
    kEmrSetViewportExtEx = 11, kEmrSetViewportOrgEx = 12, kEmrSetBrushOrgEx = 13, kEmrEof = 14, kEmrSetPixelV = 15,
    kEmrSetMapperFlags = 16, kEmrSetMapMode = 17, kEmrSetBkMode = 18, kEmrSetPolyFillMode = 19, kEmrSetRop2 = 20,
    kEmrSetStretchBltMode = 21, kEmrSetTextAlign = 22, kEmrSetTextColor = 24, kEmrSetBkColor = 25,
    kEmrOffsetClipRgn = 26, kEmrMoveToEx = 27, kEmrExcludeClipRect = 29, kEmrIntersectClipRect = 30,
    kEmrSaveDc = 33, kEmrRestoreDc = 34, kEmrSetWorldTransform = 35, kEmrModifyWorldTransform = 36,
    kEmrSelectObject = 37, kEmrCreatePen = 38, kEmrCreateBrushIndirect = 39, kEmrDeleteObject = 40,
    kEmrEllipse = 42, kEmrRectangle = 43, kEmrRoundRect = 44, kEmrArc = 45, kEmrChord = 46, kEmrPie = 47,
    kEmrSelectPalette = 48, kEmrCreatePalette = 49, kEmrRealizePalette = 52, kEmrAngleArc = 41, kEmrLineTo = 54,
    kEmrArcTo = 55, kEmrPolyDraw = 56, kEmrSetArcDirection = 57, kEmrBeginPath = 59, kEmrEndPath = 60,
    kEmrCloseFigure = 61, kEmrFillPath = 62, kEmrStrokeAndFillPath = 63, kEmrStrokePath = 64, kEmrFlattenPath = 65,
    kEmrWidenPath = 66, kEmrSelectClipPath = 67, kEmrAbortPath = 68, kEmrGdiComment = 70,
    kEmrFillRgn = 71, kEmrFrameRgn = 72, kEmrInvertRgn = 73, kEmrPaintRgn = 74, kEmrExtSelectClipRgn = 75,
    kEmrBitBlt = 76, kEmrStretchBlt = 77, kEmrSetDiBitsToDevice = 80, kEmrStretchDiBits = 81,
    kEmrExtCreateFontIndirectW = 82, kEmrExtTextOutA = 83, kEmrExtTextOutW = 84, kEmrPolyBezier16 = 85,
    kEmrPolygon16 = 86, kEmrPolyline16 = 87, kEmrPolyBezierTo16 = 88, kEmrPolylineTo16 = 89,
    kEmrPolyPolyline16 = 90, kEmrPolyPolygon16 = 91, kEmrCreateMonoBrush = 93, kEmrCreateDibPatternBrushPt = 94,
    kEmrExtCreatePen = 95, kEmrPolyDraw16 = 92,
};

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;

bool IsMetaDc(HDC h);
bool IsEnhMetaDc(HDC h); // an enhanced metafile's recording DC

// Calls whose arguments are a few integers, in the order of the API call.
enum class MetaOp {
    SetMapMode, SetWindowOrg, SetWindowExt, SetViewportOrg, SetViewportExt, OffsetWindowOrg, OffsetViewportOrg,
    SetBkColor, SetBkMode, SetTextColor, SetTextAlign, SetRop2, SetPolyFillMode, SetStretchBltMode, SetBrushOrg,
    SaveDc, RestoreDc, IntersectClipRect, ExcludeClipRect, OffsetClipRgn, MoveTo, LineTo, Rectangle, Ellipse,
    RoundRect, Arc, Chord, Pie, SetPixel, PatBlt, RealizePalette,
    // paths (EMF only)
    BeginPath, EndPath, AbortPath, CloseFigure, FillPath, StrokePath, StrokeAndFillPath, FlattenPath, SelectClipPath,
    WidenPath,
};
BOOL MetaRecord(HDC h, MetaOp op, std::initializer_list<int> args);

enum class MetaPolyKind { Polyline, Polygon, PolyPolygon, PolylineTo, PolyBezier, PolyBezierTo };
// PolyDraw (EMF only).
BOOL MetaPolyDraw(HDC h, const POINT *pts, const BYTE *types, int n);
BOOL MetaPoly(HDC h, MetaPolyKind kind, const POINT *pts, const int *counts, int nPolys);

// SelectObject of a pen, brush, font or region (the clip); SelectPalette.
void MetaSelectObject(HDC h, HGDIOBJ obj);
void MetaSelectPalette(HDC h, HPALETTE pal);
// An object is being deleted: recording DCs that wrote it delete it too.
void MetaObjectDeleted(HGDIOBJ obj);

// kind: 0 FillRgn, 1 PaintRgn, 2 InvertRgn, 3 FrameRgn.
BOOL MetaRegionOp(HDC h, int kind, HRGN rgn, HBRUSH brush, int w, int hgt);
// ExtSelectClipRgn (and SelectClipRgn: RGN_COPY).
void MetaSelectClip(HDC h, HRGN rgn, int mode);
// kind: 0 FillRect, 1 FrameRect, 2 InvertRect.
int MetaRectOp(HDC h, const RECT *rc, HBRUSH brush, int kind);

// BitBlt and StretchBlt (the source read from its DC as a DIB).
BOOL MetaBlt(HDC h, int xd, int yd, int wd, int hd, HDC src, int xs, int ys, int ws, int hs, DWORD rop, bool stretch);
int MetaStretchDIBits(HDC h, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs, const void *bits,
                      const BITMAPINFO *bmi, UINT usage, DWORD rop);
int MetaSetDIBitsToDevice(HDC h, int xd, int yd, DWORD w, DWORD hgt, int xs, int ys, UINT start, UINT lines,
                          const void *bits, const BITMAPINFO *bmi, UINT usage);
// TextOut and ExtTextOut: the text as UTF-16 (ANSI bytes widened), the
// advances (null: taken from the font).
BOOL MetaTextOut(HDC h, int x, int y, UINT options, const RECT *rc, const uint16_t *text, int n, const int *dx);

// DrawEdge as user32 draws it on a recording DC: pens, lines and a FillRect.
BOOL MetaDrawEdge(HDC h, RECT *rc, UINT edge, UINT flags);
// The lines of a rectangle edge: system colour, from, to (the end left
// out); gives the rectangle inside them (pen.cpp).
RECT EdgeLines(const RECT &r, UINT uEdge, UINT uFlags, const std::function<void(int, int, int, int, int)> &line);

// A metafile handle's bytes: a WMF without placeable header, or an EMF.
struct MetaFileData : GdiObject {
    explicit MetaFileData(GdiKind k) : GdiObject(k) {}
    std::vector<uint8_t> bytes;
};

// Checked structure of metafile bytes (metafile_handles.cpp).
bool ValidWmf(const uint8_t *p, size_t n);
bool ValidEmf(const uint8_t *p, size_t n);
HMETAFILE NewWmfHandle(std::vector<uint8_t> bytes);
HENHMETAFILE NewEmfHandle(std::vector<uint8_t> bytes);

// Little-endian helpers.
inline uint16_t Rd16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t Rd32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline void Put16(std::vector<uint8_t> &v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
inline void Put32(std::vector<uint8_t> &v, uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}
inline void Set32(std::vector<uint8_t> &v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}
inline void Set16(std::vector<uint8_t> &v, size_t at, uint32_t x) {
    v[at] = static_cast<uint8_t>(x);
    v[at + 1] = static_cast<uint8_t>(x >> 8);
}

// The size of a packed DIB's header and colour table, 0 when the header is
// no DIB header; the bits' size from the header (0 when it lies).
size_t DibHeaderBytes(const uint8_t *p, size_t n);
size_t DibBitsBytes(const uint8_t *p, size_t n);

} // namespace yx::plat
