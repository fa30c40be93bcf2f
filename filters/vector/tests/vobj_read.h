// Shared by the DGN, DRW and DWG tests: a drawing's objects as plain
// records (points, pen, brush, radii, angles, text) in enumeration order.
#pragma once

#include <yx/yxveckernel.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vobj {

// One flat record serves all object types, so which fields mean something depends on type. Fields
// a type does not use keep their zero or empty defaults.
struct Obj {
    int type = 0;
    int layer = -1;
    std::vector<_VECTORPOINT> pts;
    std::vector<uint8_t> kinds; // poly-draw point types
    _VECTORPEN pen{};
    _VECTORBRUSH brush{};
    // Tells a type that has no brush from one whose brush happens to be all zero.
    bool hasBrush = false;
    // Radii, then start and sweep angle. A circle, arc, pie or chord fills r1 only and leaves r2
    // at 0; a clone keeps its group index in r1.
    double r1 = 0, r2 = 0, a1 = 0, a2 = 0;
    double charW = 0, charH = 0;
    int flags = 0, fill = 0;
    std::string text, face;
    int charset = 0, escapement = 0;
    bool underline = false;
    // The descriptor as enumerated, kept so that a test can hand the same object back to the
    // kernel.
    _VECTOROBJECT ref{};
};

// The objects of the layers (or of one group when given).
inline std::vector<Obj> ReadAll(_VECTORHANDLE *h, const _VECTORGROUP *group = nullptr) {
    // Descriptors are gathered first and the objects read afterwards, so no object is fetched
    // while the enumeration is running.
    std::vector<_VECTOROBJECT> refs;
    auto cb = [](_VECTORHANDLE *, _VECTOROBJECT *o, void *u) {
        static_cast<std::vector<_VECTOROBJECT> *>(u)->push_back(*o);
        // Answering 1 keeps the enumeration going.
        return 1;
    };
    if (group) Y_VecEnumObjectsInGroup(h, group, cb, &refs, 0);
    else Y_VecEnumObjects(h, cb, &refs, 0);
    std::vector<Obj> out;
    for (const _VECTOROBJECT &r : refs) {
        // Fresh and zeroed for each object, and aligned for the doubles and pointers in the
        // structures it is cast to. A type added to the switch must fit into 512 bytes.
        alignas(8) uint8_t buf[512] = {};
        // An object that cannot be read is left out, so the result can be shorter than the
        // enumeration and positions in it need not match.
        if (Y_VecGetObject(h, &r, r.nType, buf) != YX_OK) continue;
        Obj o;
        o.type = r.nType;
        o.ref = r;
        o.layer = r.nLayerIndex;
        switch (r.nType) {
        case VECTOR_VERTEX: {
            auto *d = reinterpret_cast<_VECTORVERTEX *>(buf);
            o.pts = {d->Point};
            o.pen = d->Pen;
            break;
        }
        case VECTOR_LINE: {
            auto *d = reinterpret_cast<_VECTORLINE *>(buf);
            o.pts = {d->Point[0], d->Point[1]};
            o.pen = d->Pen;
            break;
        }
        case VECTOR_RECTANGLE: {
            auto *d = reinterpret_cast<_VECTORRECTANGLE *>(buf);
            o.pts = {d->Point[0], d->Point[1]};
            o.pen = d->Pen;
            o.brush = d->Brush;
            o.hasBrush = true;
            break;
        }
        case VECTOR_POLYLINE:
        // Both share one structure; only type tells whether pts are corners or Bézier control
        // points.
        case VECTOR_POLYBEZIER: {
            auto *d = reinterpret_cast<_VECTORCURVEOPENED *>(buf);
            // Copied, because the array behind d->Point must not be used after Y_VecFreeObject
            // below.
            o.pts.assign(d->Point, d->Point + d->PointCount);
            o.pen = d->Pen;
            break;
        }
        case VECTOR_POLYGON: {
            auto *d = reinterpret_cast<_VECTORCURVECLOSED *>(buf);
            o.pts.assign(d->Point, d->Point + d->PointCount);
            o.pen = d->Pen;
            o.brush = d->Brush;
            o.hasBrush = true;
            o.fill = d->PolyFillMode;
            break;
        }
        case VECTOR_POLYDRAW: {
            auto *d = reinterpret_cast<_VECTORPOLYDRAW *>(buf);
            o.pts.assign(d->Point, d->Point + d->PointCount);
            // One entry a point, so kinds and pts have the same length and are read by the same
            // index.
            o.kinds.assign(d->PointType, d->PointType + d->PointCount);
            o.pen = d->Pen;
            o.brush = d->Brush;
            o.hasBrush = true;
            break;
        }
        case VECTOR_ELLIPSE: {
            auto *d = reinterpret_cast<_VECTORELLIPSE *>(buf);
            o.pts = {d->Point};
            o.r1 = d->RadiusX;
            o.r2 = d->RadiusY;
            o.pen = d->Pen;
            o.brush = d->Brush;
            o.hasBrush = true;
            break;
        }
        case VECTOR_CIRCLE: {
            auto *d = reinterpret_cast<_VECTORCIRCLE *>(buf);
            o.pts = {d->Point};
            o.r1 = d->Radius;
            o.pen = d->Pen;
            o.brush = d->Brush;
            o.hasBrush = true;
            break;
        }
        case VECTOR_ARC: {
            auto *d = reinterpret_cast<_VECTORARC *>(buf);
            o.pts = {d->Point};
            o.r1 = d->Radius;
            o.a1 = d->StartAngle;
            o.a2 = d->SweepAngle;
            o.pen = d->Pen;
            break;
        }
        case VECTOR_ELLIPTICALARC: {
            auto *d = reinterpret_cast<_VECTORELLIPTICALARC *>(buf);
            o.pts = {d->Point};
            o.r1 = d->RadiusX;
            o.r2 = d->RadiusY;
            o.a1 = d->StartAngle;
            o.a2 = d->SweepAngle;
            o.pen = d->Pen;
            break;
        }
        case VECTOR_PIE:
        // Pies and chords are read through the same structure; type keeps them apart.
        case VECTOR_CHORD: {
            auto *d = reinterpret_cast<_VECTORPIE *>(buf);
            o.pts = {d->Point};
            o.r1 = d->Radius;
            o.a1 = d->StartAngle;
            o.a2 = d->SweepAngle;
            o.pen = d->Pen;
            o.brush = d->Brush;
            o.hasBrush = true;
            break;
        }
        case VECTOR_TEXT: {
            auto *d = reinterpret_cast<_VECTORTEXT *>(buf);
            o.pts = {d->Point};
            // A null text becomes an empty string, since a std::string cannot be made from a null
            // pointer.
            o.text = d->Text ? d->Text : "";
            o.flags = d->Flags;
            o.charW = d->CharWidth;
            o.charH = d->CharHeight;
            o.pen = d->Pen;
            o.brush = d->Brush;
            o.hasBrush = true;
            o.face = d->Font.LogFont.lfFaceName;
            o.charset = d->Font.LogFont.lfCharSet;
            o.escapement = d->Font.LogFont.lfEscapement;
            o.underline = d->Font.LogFont.lfUnderline != 0;
            break;
        }
        case VECTOR_CLONE: {
            auto *d = reinterpret_cast<_VECTORCLONE *>(buf);
            // These three are not a path: pts[0] is the place, pts[1] the scale and pts[2] the
            // rotation.
            o.pts = {d->Point, d->Scale, d->Rotation};
            o.flags = d->Flags;
            o.pen = d->Pen;
            // The index is stored as a double, so group 3 reads as 3.0; convert it back before
            // using it as an index.
            o.r1 = d->Group.nIndex;
            break;
        }
        // Other types still give a record, with type, layer and ref alone filled in.
        default: break;
        }
        // Releases what the kernel attached to the buffer. It has to follow the switch, which
        // copies points and text out, and it runs for types the switch does not know as well.
        Y_VecFreeObject(r.nType, buf);
        out.push_back(o);
    }
    return out;
}

inline int CountOf(const std::vector<Obj> &v, int type) {
    int n = 0;
    // The comparison adds 1 or 0: two lines and a text give 2 for VECTOR_LINE.
    for (const Obj &o : v) n += o.type == type;
    return n;
}

} // namespace vobj
