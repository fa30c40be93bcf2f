// Internals of the vector kernel: stored object records, layer and group
// records, the per-type method table, pools, events and lookups.
#ifndef YX_VECKERNEL_INTERNAL_H
#define YX_VECKERNEL_INTERNAL_H

#include <yx/yxveckernel.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace yx::vec {

constexpr uint32_t kGuard = VECTOR_ARRAY_GUARD;
constexpr int kSlotSize = 192;      // object slots
constexpr int kOwnerDocSize = 185;  // documented layer and group record size
constexpr int kLayerGrow = 500, kGroupGrow = 50, kOwnerArrayGrow = 10;
constexpr int kPendingElement = 185, kPendingGrow = 10;

// Pool element sizes in memory (LOGBRUSH and the bitmap record are longer
// than documented); their size fields hold the documented numbers.
constexpr int kDocVertex = 28, kDocPenEntry = 24, kDocBrushEntry = 20, kDocFontEntry = 68, kDocBitmapEntry = 164;

#pragma pack(push, 1)
struct PenEntry {
    int32_t nSize; // 24
    LOGPEN LogPen;
    int32_t nRefCount;
};
struct BrushEntry {
    int32_t nSize; // 20
    LOGBRUSH LogBrush;
    int32_t nRefCount;
};
struct FontEntry {
    int32_t nSize; // 68
    LOGFONTA LogFont;
    int32_t nRefCount;
};
struct BitmapEntry {
    int32_t nSize; // 164
    struct_YORL_Bitmap Bitmap;
    int32_t nRefCount;
};

// Layer or group record: one element of the layer or group array.
struct OwnerRecord {
    int32_t nSize; // 185
    int32_t nIndex;
    char szName[41];
    int32_t bVisible;
    int32_t bLocked;
    int32_t nUserTag;
    int32_t nKind; // 1 layer, 2 group
    double Center[3];
    int32_t nZero;
    _VECTORPOINT ExtentMin;
    _VECTORPOINT ExtentMax;
    _VECTORARRAY Objects; // 192-byte stored records
};
constexpr int kKindLayer = 1, kKindGroup = 2;

struct PendingEntry {
    _VECTOROBJECT Ref;
    int32_t bDelete;
    uint32_t dwSavedFlags;
};

// Stored object records (192-byte slots): a common part and a type tail.
struct StoredCommon {
    _VECTOROBJECT Head;
    _VECTORPOINT BoundsMin;
    _VECTORPOINT BoundsMax;
    double Center[3];
    int32_t nReserved;
};
static_assert(sizeof(StoredCommon) == 116);
struct StoredVertex {
    StoredCommon c;
    int32_t VertexIndex;
    int32_t PenIndex;
};
struct StoredLine {
    StoredCommon c;
    int32_t VertexIndex[2];
    int32_t PenIndex;
};
struct StoredRectangle {
    StoredCommon c;
    int32_t VertexIndex[2];
    int32_t PenIndex;
    int32_t BrushIndex;
};
struct StoredPoly { // polylines and polybeziers
    StoredCommon c;
    int32_t *VertexIndex;
    int32_t PointCount;
    int32_t PenIndex;
};
struct StoredPolygon {
    StoredCommon c;
    int32_t *VertexIndex;
    int32_t PointCount;
    int32_t PenIndex;
    int32_t BrushIndex;
    int32_t PolyFillMode;
};
struct StoredPolyDraw {
    StoredCommon c;
    int32_t *VertexIndex;
    int32_t PointCount;
    uint8_t *PointType;
    int32_t PenIndex;
    int32_t BrushIndex;
};
struct StoredEllipse {
    StoredCommon c;
    int32_t VertexIndex;
    int32_t PenIndex;
    int32_t BrushIndex;
    double RadiusX;
    double RadiusY;
    _VECTORPOLYPOINT *Path;
};
struct StoredCircle {
    StoredCommon c;
    int32_t VertexIndex;
    int32_t PenIndex;
    int32_t BrushIndex;
    double Radius;
    _VECTORPOLYPOINT *Path;
};
struct StoredArc {
    StoredCommon c;
    int32_t VertexIndex;
    int32_t PenIndex;
    double Radius;
    double StartAngle;
    double SweepAngle;
    _VECTORPOLYPOINT *Path;
};
struct StoredEllipticalArc {
    StoredCommon c;
    int32_t VertexIndex;
    int32_t PenIndex;
    double RadiusX;
    double RadiusY;
    double StartAngle;
    double SweepAngle;
    _VECTORPOLYPOINT *Path;
};
struct StoredPie { // pies and chords
    StoredCommon c;
    int32_t VertexIndex;
    int32_t PenIndex;
    int32_t BrushIndex;
    double Radius;
    double StartAngle;
    double SweepAngle;
    _VECTORPOLYPOINT *Path;
};
struct StoredText {
    StoredCommon c;
    int32_t VertexIndex;
    char *Text;
    int32_t Flags;
    double CharHeight;
    double CharWidth;
    int32_t PenIndex;
    int32_t BrushIndex;
    int32_t FontIndex;
    _VECTORPOLYPOINT *Path;
};
struct StoredRaster {
    StoredCommon c;
    int32_t VertexIndex[2];
    int32_t BitmapIndex;
};
struct StoredClone {
    StoredCommon c;
    int32_t VertexIndex;
    int32_t GroupIndex;
    int32_t Flags;
    int32_t PenIndex;
    int32_t BrushIndex;
    _VECTORPOINT Scale;
    _VECTORPOINT Rotation;
};
union StoredObject {
    StoredCommon c;
    StoredVertex vertex;
    StoredLine line;
    StoredRectangle rect;
    StoredPoly poly;
    StoredPolygon polygon;
    StoredPolyDraw polydraw;
    StoredEllipse ellipse;
    StoredCircle circle;
    StoredArc arc;
    StoredEllipticalArc earc;
    StoredPie pie;
    StoredText text;
    StoredRaster raster;
    StoredClone clone;
    uint8_t raw[kSlotSize];
};
#pragma pack(pop)
static_assert(sizeof(StoredObject) == kSlotSize);
static_assert(sizeof(StoredText) <= kSlotSize && sizeof(StoredClone) == kSlotSize);
static_assert(offsetof(OwnerRecord, Objects) == 149);
static_assert(sizeof(PendingEntry) == 40);

// The working form of a transformation.
struct Transform {
    _VECTORPOINT Origin;
    _VECTORPOINT Scale;
    _VECTORPOINT Rotation;
    _VECTORPOINT Translation;
    double Matrix[16];
    double Inverse[16];
};

// The projection from drawing coordinates to window pixels.
struct Projection {
    double view[16];    // camera view matrix V
    double viewInv[16]; // its inverse
    _VECTORPOINT origin;
    _VECTORPOINT camera;
    double distance;
    bool perspective;
    double sx, sy;
    int hw, hh, ox, oy;
};

// Hit testing: the point, the settings and the matrix in force (the view
// transformation, combined with the clones being descended).
struct HitContext {
    _VECTORHANDLE *h;
    Projection proj;
    double matrix[16];
    POINT pt;
    int distance;
    uint32_t flags;
    int depth;
};

// Raw enumeration: the enumeration transformation, the override pen and
// brush with their switches, and the clone nesting.
struct RawContext {
    _VECTORHANDLE *h;
    Transform t;
    _VECTORPEN pen;
    _VECTORBRUSH brush;
    bool ownPen, ownBrush;
    int nesting;
    int (*callback)(_VECTORHANDLE *, _VECTOROBJECT *, void *);
    void *user;
};

struct RenderContext; // render.cpp

// The per-type methods, in table order.
struct Methods {
    // 0: the vertex indices: fixed types copy into inlineBuf (2 entries)
    int (*vertices)(_VECTORHANDLE *h, StoredObject *rec, int32_t *count, int32_t *inlineBuf,
                    const int32_t **indices);
    int (*hit)(HitContext *ctx, StoredObject *rec, int outlinePass);                           // 1
    int (*store)(_VECTORHANDLE *h, OwnerRecord *owner, const void *desc, _VECTOROBJECT *ref, int slot); // 2
    int (*bounds)(_VECTORHANDLE *h, StoredObject *rec);                                        // 3
    int (*get)(_VECTORHANDLE *h, StoredObject *rec, void *desc);                               // 4
    int (*set)(_VECTORHANDLE *h, StoredObject *rec, const void *desc);                         // 5
    int (*freeDesc)(void *desc);                                                               // 6
    int (*explode)(_VECTORHANDLE *h, const _VECTOROBJECT *ref, uint32_t flags);                // 7
    int (*validate)(const void *desc);                                                         // 8
    int (*duplicate)(const void *src, void *dst);                                              // 9
    int (*transform)(_VECTORHANDLE *h, const Transform *t, const _VECTOROBJECT *ref, int moveVertices); // 10
    int (*release)(_VECTORHANDLE *h, StoredObject *rec);                                       // 11
    int (*putAttributes)(void *desc, const _VECTORPEN *pen, const _VECTORBRUSH *brush, const _VECTORFONT *font); // 12
    int (*takeAttributes)(const void *desc, _VECTORPEN *pen, _VECTORBRUSH *brush, _VECTORFONT *font);           // 13
    int (*raw)(RawContext *ctx, StoredObject *rec);                                            // 14
    int (*dump)(HANDLE stream, StoredObject *rec);                                             // 15
    int (*paint)(RenderContext *ctx, StoredObject *rec);                                       // 16
    int descSize;  // documented descriptor size
    int memSize;   // descriptor size in memory
    int family;    // types sharing one record layout share a family
};

// Filled once; later types register their own methods.
const Methods *MethodsFor(int type); // null outside 1..17
void EnsureTables();
void EnsureEngines(); // engine.cpp: the outside engines bound once
int DetachEngine(_VECTORHANDLE *h);
HDC EngineGetDC(_VECTORHANDLE *h); // the attached engine's window DC, or null
void EngineReleaseDC(_VECTORHANDLE *h, HDC dc);
HMODULE LoadKernelNeighbour(const char *name);
double NormaliseAngle(double a); // [0, 360], 360 stays
void RegisterLinePolyTypes(Methods *table); // types 1-6, 13
void RegisterCurvedTypes(Methods *table);   // types 7-12
void RegisterSpecialTypes(Methods *table);  // types 15-17
void RegisterTextType(Methods *table);      // type 14
void RegisterHitMethods(Methods *table);    // slot 1 of types 1-6, 13, 15
void RegisterRawMethods(Methods *table);    // slot 14 of types 1-6, 13
void RegisterPaintMethods(Methods *table);  // slot 16 of every type

// ---- arrays --------------------------------------------------------------
inline bool SlotLive(const _VECTORARRAY &a, int32_t i) {
    if (i < 0 || i >= a.nCount || !a.pData) return false;
    uint32_t w;
    std::memcpy(&w, a.pData + static_cast<size_t>(i) * a.nElementSize, 4);
    return w != a.dwGuard;
}
inline uint8_t *SlotAt(const _VECTORARRAY &a, int32_t i) { return a.pData + static_cast<size_t>(i) * a.nElementSize; }

// ---- pools ---------------------------------------------------------------
void ResetPools(_VECTORHANDLE *h);  // empty arrays with their element sizes
// Pools that no object uses any more start afresh: what is added next lies
// as in a new drawing, not scattered over the freed slots of the last one.
void ResetIdlePools(_VECTORHANDLE *h);
void FreePools(_VECTORHANDLE *h);   // storage and bitmaps released, block reset
void DropPoolIndex(_VECTORHANDLE *h);
// While set, giving back pool entries is skipped: the drawing's pools are
// about to be freed whole.
void SetPoolsTearingDown(const _VECTORHANDLE *h);
bool PoolsTearingDown(const _VECTORHANDLE *h);
int AcquireVertices(_VECTORHANDLE *h, const _VECTORPOINT *pts, int n, int32_t *out);
int ReleaseVertices(_VECTORHANDLE *h, const int32_t *idx, int n);
int AcquirePen(_VECTORHANDLE *h, const _VECTORPEN *pen, int32_t *out);
int AcquireBrush(_VECTORHANDLE *h, const _VECTORBRUSH *brush, int32_t *out);
int AcquireFont(_VECTORHANDLE *h, const _VECTORFONT *font, int32_t *out);
int AcquireBitmap(_VECTORHANDLE *h, const _VECTORBITMAP *bmp, int32_t *out);
int ReleasePen(_VECTORHANDLE *h, int32_t i);
int ReleaseBrush(_VECTORHANDLE *h, int32_t i);
int ReleaseFont(_VECTORHANDLE *h, int32_t i);
int ReleaseBitmap(_VECTORHANDLE *h, int32_t i);
int ReadVertex(_VECTORHANDLE *h, int32_t i, _VECTORPOINT *p);
_VECTORPOINT *VertexAt(_VECTORHANDLE *h, int32_t i); // null when not live
int ReadPen(_VECTORHANDLE *h, int32_t i, _VECTORPEN *pen);
int ReadBrush(_VECTORHANDLE *h, int32_t i, _VECTORBRUSH *brush);
int ReadFont(_VECTORHANDLE *h, int32_t i, _VECTORFONT *font);
int ReadBitmap(_VECTORHANDLE *h, int32_t i, _VECTORBITMAP *bmp);
// Replace one attribute: acquire the new one, release the old; the index
// is updated only on success. *changed (optional) tells whether it changed.
int ReplacePen(_VECTORHANDLE *h, int32_t *index, const _VECTORPEN *pen);
int ReplaceBrush(_VECTORHANDLE *h, int32_t *index, const _VECTORBRUSH *brush);
int ReplaceFont(_VECTORHANDLE *h, int32_t *index, const _VECTORFONT *font, bool *changed);
int ReplaceBitmap(_VECTORHANDLE *h, int32_t *index, const _VECTORBITMAP *bmp);
// Vertex moves in place (transformations) keep the index in step.
void VertexMoved(_VECTORHANDLE *h, int32_t i, const _VECTORPOINT &before);

// ---- events --------------------------------------------------------------
struct Event {
    _VECTOREVENT e;
    _VECTORHANDLE *h;
    Event(_VECTORHANDLE *handle, int code, uint32_t flags = 0);
    int Before();
    int After(int status); // raises the after-event; returns status
};
void ClearPending(_VECTORHANDLE *h);
int RunPending(_VECTORHANDLE *h);
int QueuePending(_VECTORHANDLE *h, const _VECTOROBJECT &ref, bool deleteIt, uint32_t savedFlags);
bool IsQueuedForDeletion(_VECTORHANDLE *h, const _VECTOROBJECT &ref);
void ResetOwnerArrays(_VECTORHANDLE *h);

// ---- lookups -------------------------------------------------------------
OwnerRecord *LayerAt(_VECTORHANDLE *h, int32_t i); // live layer or null
OwnerRecord *GroupAt(_VECTORHANDLE *h, int32_t i); // live group or null
int FindLayer(_VECTORHANDLE *h, const _VECTORLAYER *layer, int32_t *index); // null: the active layer
int FindObject(_VECTORHANDLE *h, const _VECTOROBJECT *ref, bool lockTest, OwnerRecord **owner, StoredObject **rec);
StoredObject *ObjectAt(OwnerRecord *owner, int32_t i); // live slot or null
_VECTOROBJECT RefOf(const StoredObject *rec);          // a 32-byte reference to it

// Walk all objects of all layers under the flags; the callback may change
// the drawing (pointers are fetched again for every object).
template <class F> int WalkObjects(_VECTORHANDLE *h, uint32_t flags, F &&fn);
int DeleteObjectNoEvents(_VECTORHANDLE *h, const _VECTOROBJECT &ref);
int RecomputeGroupExtent(_VECTORHANDLE *h, int32_t group, int depth);
int WidenGroupExtent(_VECTORHANDLE *h, int32_t group, const StoredObject *rec);

// ---- store helpers shared by the types ----------------------------------
// Append (slot -1) or replace (slot >= 0) a built record in the owner's
// object array; sets nIndex and the reference. The record's pool
// references are the caller's to give back on failure.
int PutRecord(_VECTORHANDLE *h, OwnerRecord *owner, StoredObject &rec, _VECTOROBJECT *ref, int slot);
void SetHeadFromDesc(StoredObject &rec, const void *desc, int type, const OwnerRecord *owner);
int BoundsFromVertices(_VECTORHANDLE *h, StoredObject *rec, const int32_t *idx, int n);
int AddPiece(_VECTORHANDLE *h, const _VECTOROBJECT &owner, int type, void *desc, _VECTOROBJECT *out);
int TypeOfStored(const StoredObject *rec);

// ---- geometry ------------------------------------------------------------
void BuildTransform(Transform *t, const _VECTORPOINT *origin, const _VECTORPOINT *scale, const _VECTORPOINT *rotation,
                    const _VECTORPOINT *translation);
void DrawingTransform(_VECTORHANDLE *h, Transform *t);
void BuildProjection(_VECTORHANDLE *h, Projection *p);
POINT Project(const Projection &p, const _VECTORPOINT &q, bool *visible);
_VECTORPOINT Unproject(const Projection &p, POINT w);
bool RotationSimple(const _VECTORPOINT &r, bool zTest);
bool IsPlainCamera(const _VECTORCAMERA &c);
void DefaultCamera(_VECTORHANDLE *h, _VECTORCAMERA *c);
int SaturateInt(double v); // truncation toward zero, saturated to int
void TransformPoint(const double *m, _VECTORPOINT *p);

// ---- paths, hit primitives, raw enumeration --------------------------------
// A path record made with malloc (record and arrays), as stored objects own it.
_VECTORPOLYPOINT *NewPath(int32_t count);
void FreePath(_VECTORPOLYPOINT *path);
_VECTORPOLYPOINT *CopyPath(const _VECTORPOLYPOINT *path);
int BoundsFromPoints(StoredObject *rec, const _VECTORPOINT *pts, int32_t n);
_VECTORPOINT BezierAt(const _VECTORPOINT *p, double u); // z of p[0]
// Projection of a drawing point under the matrix in force.
POINT HitProject(const HitContext *ctx, const _VECTORPOINT &p);
bool HitSegment(const HitContext *ctx, POINT a, POINT b);
bool HitPolygon(const HitContext *ctx, const POINT *pts, int n, int fillMode);
bool HitPath(const HitContext *ctx, const _VECTORPOINT *pts, const uint8_t *types, int32_t n, int outlinePass);
// Box test then the type's exact test; hidden flags are the caller's.
bool HitObject(HitContext *ctx, StoredObject *rec, int outlinePass);
// Hands a descriptor of the given type to the raw callback and frees it.
int RawDeliver(RawContext *ctx, int type, void *desc);
void RawOverride(RawContext *ctx, _VECTORPEN *pen, _VECTORBRUSH *brush);
// Path explosion into lines (Bezier pieces flattened), the object queued.
int ExplodePathToLines(_VECTORHANDLE *h, const _VECTOROBJECT &ref, const _VECTORPEN &pen,
                       const _VECTORPOINT *pts, const uint8_t *types, int32_t n);
// Replaces an object by a poly-draw object over the given (already
// transformed) path in its own slot; selection restored through the
// pending list.
int ConvertToPolyDraw(_VECTORHANDLE *h, const _VECTOROBJECT &ref, const _VECTORPOINT *pts, const uint8_t *types,
                      int32_t n, const _VECTORPEN &pen, const _VECTORBRUSH &brush);
// Folds transformation b after a (scales multiplied, angles and origins
// added), as clone transformations combine.
void FoldTransform(Transform *out, const Transform &a, const Transform &b);
// The clone's own transformation.
int CloneTransform(_VECTORHANDLE *h, const StoredObject *rec, Transform *t);
// True when adding a clone of group g into the owner would make a group
// hold itself.
bool CloneMakesCycle(_VECTORHANDLE *h, int32_t g, const OwnerRecord *owner);
constexpr int kMaxCloneDepth = 64;
// A clone descriptor copied from drawing s into d is pointed at d's group
// of the same name, which is made (with its objects) when missing.
int MapCloneGroup(_VECTORHANDLE *d, _VECTORHANDLE *s, void *desc);
// Every clone on the layers takes its box from its group again.
int RefreshCloneBoxes(_VECTORHANDLE *h);

// ---- the drawing -----------------------------------------------------------
int FillDrawing(_VECTORHANDLE *h); // Y_VecInit's fill, no table work
// The dump slot of every type: the stored record in its documented layout.
int DumpObjectRecord(HANDLE stream, StoredObject *rec);
// A transform method that replaced its object by one made of already
// transformed points says so; the vertex step then leaves it out.
void NoteConvertedObject(const _VECTOROBJECT &ref);

} // namespace yx::vec

#include "veckernel_walk.h"

#endif
