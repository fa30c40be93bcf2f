/* Yorvex vector kernel (libyxveckernel.so): drawings of layers, groups and
 * objects over pooled vertices, pens, brushes, fonts and bitmaps; events,
 * geometry and the buffered writer. The file format engine loads this
 * library by name around every vector file load and binds Y_VecEvent.
 *
 * Records keep their documented field order, packed. Pointer and handle
 * fields are pointer-sized, so records holding them are longer in memory
 * than their documented byte size; their size fields hold the documented
 * numbers. Records without pointers keep their exact size. */
#ifndef YX_VECKERNEL_H
#define YX_VECKERNEL_H

#include <yx/yxkernel.h>

/* ---- statuses --------------------------------------------------------- */
#define YX_VEC_SKIPPED 2 /* done, with items the event callback skipped */
#define YX_ERR_VEC_LOCKED (-500)
#define YX_ERR_VEC_NOTHING_TO_COPY (-501)
#define YX_ERR_VEC_LAYER_NOT_FOUND (-502)
#define YX_ERR_VEC_LAYER_LOCKED (-503)
#define YX_ERR_VEC_LAYER_EXISTS (-504)
#define YX_ERR_VEC_OBJECT_NOT_FOUND (-505)
#define YX_ERR_VEC_BAD_TYPE (-506)
#define YX_ERR_VEC_PEN (-507)
#define YX_ERR_VEC_BRUSH (-508)
#define YX_ERR_VEC_FONT (-509)
#define YX_ERR_VEC_BITMAP (-510)
#define YX_ERR_VEC_VERTEX (-511)
#define YX_ERR_VEC_ENGINE (-512)
#define YX_ERR_VEC_INVALID_ENGINE (-513) /* a 3D engine on a palette screen */
#define YX_ERR_VEC_CLIPBOARD (-514)
#define YX_ERR_VEC_NO_CLIPBOARD_DATA (-515)
#define YX_ERR_VEC_METAFILE (-517)
#define YX_ERR_VEC_GROUP_NOT_FOUND (-518)
#define YX_ERR_VEC_GROUP_EXISTS (-519)

#define VECTOR_SIGNATURE 0x17623408u
/* The 32-bit size of the drawing record, with each pointer and handle counted as 4 bytes. It is
   the number nSize carries; sizeof(_VECTORHANDLE) is larger in 64-bit code, so neither may replace
   the other: use sizeof to allocate or clear, and this number for the size field. */
#define VECTORHANDLE_SIZE 737
/* Fourteen 4-byte fields in the documented layout. With 8-byte pointers the record takes 16 + 8 x
   8 + 8 = 88 bytes, while nSize still holds 56. */
#define VECTOREVENT_SIZE 56
/* An array tells a freed slot by comparing its first 4 bytes with its guard word. A live element
   must therefore not begin with that value, and an element has to be at least 4 bytes long. Each
   array keeps its own guard, so element kinds that could begin with this pattern can be given
   another. */
#define VECTOR_ARRAY_GUARD 0xAA55AA55u

/* ---- enumerations ----------------------------------------------------- */
#define VECTOR_BIND_VERTICES 0
/* Binding is the zero value, so nBindVertices reads the opposite way to a plain flag: a nonzero
   value means the vertices are not bound. Compare with the two names instead of testing it for
   truth. */
#define VECTOR_UNBIND_VERTICES 1

#define VECTOR_VIEWMODE_FIT 0
#define VECTOR_VIEWMODE_SNAP 1

#define VECTOR_POLYGON_POINT 0
#define VECTOR_POLYGON_LINE 1
#define VECTOR_POLYGON_FILL 2
#define VECTOR_POLYGON_FILL_RASTER_ALWAYS 3

#define VECTOR_ENGINE_GDI 0
/* Since GDI is engine 0, a zero engine number cannot also stand for no engine. */
#define VECTOR_ENGINE_OPENGL 1
#define VECTOR_ENGINE_DIRECTX 2

/* The flags down to VECTOR_FLAGS_VIEW_TRANSFORMED share one bit space, written partly in decimal
   and partly in hexadecimal and not in order of value. Bits 1 to 1024 are all taken, with 8, 16,
   32 and 512 defined further down, so a new flag must start at 2048. Example: copying into the
   active layer while ignoring locks is 64 | 0x20 = 96. */
#define VECTOR_FLAGS_SELECTED_ONLY 1
#define VECTOR_FLAGS_REPLACE 2
#define VECTOR_FLAGS_RENAME_DUPLICATES 4
#define VECTOR_FLAGS_COPY_INTO_ACTIVE_LAYER 64
#define VECTOR_FLAGS_COPY_LAYERS_ONLY 128
#define VECTOR_FLAGS_ADD_UNDO_NODE 256
#define VECTOR_FLAGS_EXPLODE_TO_LINES 1024
/* unnamed copy flags: keep the destination's bind mode; make the copied
 * active layer active; ignore layer and drawing locks */
#define VECTOR_FLAGS_KEEP_BIND_MODE 0x10
#define VECTOR_FLAGS_FOLLOW_ACTIVE 0x08
#define VECTOR_FLAGS_IGNORE_LOCKS 0x20
/* Y_VecGetObjectParallelogram: corners through the view transformation */
#define VECTOR_FLAGS_VIEW_TRANSFORMED 0x200

/* The codes do not run by length: 3 is a mile and 4 a micrometer. Converting between units
   therefore needs a factor per code, not arithmetic on the codes. */
#define VECTOR_UNIT_INCH 0
#define VECTOR_UNIT_FOOT 1
#define VECTOR_UNIT_YARD 2
#define VECTOR_UNIT_MILE 3
#define VECTOR_UNIT_MICROMETER 4
#define VECTOR_UNIT_MILLIMETER 5
#define VECTOR_UNIT_CENTIMETER 6
#define VECTOR_UNIT_METER 7
#define VECTOR_UNIT_KILOMETER 8
#define VECTOR_UNIT_TWIP 9
#define VECTOR_UNIT_POINT 10
#define VECTOR_UNIT_PIXEL 11

#define VECTOR_HITTEST_CLOSEDFIGURES 1
#define VECTOR_HITTEST_IGNORESELECTED 2

/* The type number decides which descriptor record a void pDesc argument must point to. Some
   records serve two types: _VECTORCURVEOPENED for polylines and polybeziers, and _VECTORPIE for
   pies and chords. */
#define VECTOR_OBJECT 0
#define VECTOR_VERTEX 1
#define VECTOR_LINE 2
#define VECTOR_RECTANGLE 3
#define VECTOR_POLYLINE 4
#define VECTOR_POLYBEZIER 5
#define VECTOR_POLYGON 6
#define VECTOR_ELLIPSE 7
#define VECTOR_CIRCLE 8
#define VECTOR_ARC 9
#define VECTOR_ELLIPTICALARC 10
#define VECTOR_PIE 11
#define VECTOR_CHORD 12
#define VECTOR_POLYDRAW 13
#define VECTOR_TEXT 14
#define VECTOR_RASTER 15
#define VECTOR_STOCK 16
#define VECTOR_CLONE 17

#define VECTOR_PT_CLOSEFIGURE 1
#define VECTOR_PT_LINETO 2
#define VECTOR_PT_BEZIERTO 4
/* MOVETO is 6, the same bits as LINETO and BEZIERTO together, so a test such as type &
   VECTOR_PT_LINETO also hits a move. Clear the CLOSEFIGURE bit first and compare the rest: 3
   becomes 2, a line that also closes its figure, while 6 stays 6, the start of a new figure. */
#define VECTOR_PT_MOVETO 6

/* These are separate bits, so an object can be in several states at once: selected and hidden is 1
   | 2 = 3. Change one with a mask and leave the others as they are. */
#define VECTOR_OBJECT_SELECTED 1
#define VECTOR_OBJECT_HIDDEN 2
#define VECTOR_OBJECT_EXCLUDED 4

/* The numbers equal GDI's R2_ drawing modes and start at 1, so a zero-filled object record does
   not hold a valid mode. VECTOR_R2_COPYPEN, 13, is the plain mode that writes the pen's colour as
   it is. */
#define VECTOR_R2_BLACK 1
#define VECTOR_R2_NOTMERGEPEN 2
#define VECTOR_R2_MASKNOTPEN 3
#define VECTOR_R2_NOTCOPYPEN 4
#define VECTOR_R2_MASKPENNOT 5
#define VECTOR_R2_NOT 6
#define VECTOR_R2_XORPEN 7
#define VECTOR_R2_NOTMASKPEN 8
#define VECTOR_R2_MASKPEN 9
#define VECTOR_R2_NOTXORPEN 10
#define VECTOR_R2_NOP 11
#define VECTOR_R2_MERGENOTPEN 12
#define VECTOR_R2_COPYPEN 13
#define VECTOR_R2_MERGEPENNOT 14
#define VECTOR_R2_MERGEPEN 15
#define VECTOR_R2_WHITE 16

/* Pen and brush styles have GDI's own numbers, which lets the LOGPEN and LOGBRUSH inside the pen
   and brush records carry them without translation. */
#define VECTOR_PS_SOLID 0
#define VECTOR_PS_DASH 1
#define VECTOR_PS_DOT 2
#define VECTOR_PS_DASHDOT 3
#define VECTOR_PS_DASHDOTDOT 4
#define VECTOR_PS_NULL 5
#define VECTOR_PS_INSIDEFRAME 6
#define VECTOR_BS_SOLID 0
#define VECTOR_BS_NULL 1
/* A second name for VECTOR_BS_NULL with the same value, as in GDI. A switch that lists both names
   as cases does not compile. */
#define VECTOR_BS_HOLLOW 1
#define VECTOR_BS_HATCHED 2
#define VECTOR_FW_DONTCARE 0
#define VECTOR_FW_NORMAL 400
#define VECTOR_FW_BOLD 700
#define VECTOR_FW_BLACK 900

/* LEFT and TOP are 0: they are the absence of the other bits and cannot be found with a mask. Text
   is left-aligned when neither RIGHT nor HCENTER is set. Centring both ways is 2 | 8 = 10, and the
   bottom right corner is 1 | 4 = 5. */
#define VECTOR_TEXT_LEFT 0
#define VECTOR_TEXT_TOP 0
#define VECTOR_TEXT_RIGHT 1
#define VECTOR_TEXT_HCENTER 2
#define VECTOR_TEXT_BOTTOM 4
#define VECTOR_TEXT_VCENTER 8
#define VECTOR_TEXT_HITTESTRECT 16

/* Separate bits for the Flags field of a clone; taking both the clone's pen and its brush is 1 | 2
   = 3. */
#define VECTOR_CLONE_USE_PEN 1
#define VECTOR_CLONE_USE_BRUSH 2
#define VECTOR_CLONE_USE_POINT_AS_ORIGIN 4

/* ---- events ----------------------------------------------------------- */
#define VECTOREVENT_STATUS_BEFORE 0
#define VECTOREVENT_STATUS_AFTER 1

/* The library's own events occupy 10000 to 10050 without a gap. An event number is the same before
   and after an operation, so a callback has to look at nStatus as well as nEvent to know which
   phase it is in. */
#define VECTOREVENT_USER 0
#define VECTOREVENT_RESERVED 10000
#define VECTOREVENT_FREE 10001
#define VECTOREVENT_EMPTY 10002
#define VECTOREVENT_COPY 10003
#define VECTOREVENT_VIEWPORT 10004
#define VECTOREVENT_PAN 10005
#define VECTOREVENT_LOCKED 10006
#define VECTOREVENT_BACKGROUND 10007
#define VECTOREVENT_PALETTE 10008
#define VECTOREVENT_VIEWMODE 10009
#define VECTOREVENT_TRANSLATION 10010
#define VECTOREVENT_ROTATION 10011
#define VECTOREVENT_SCALE 10012
#define VECTOREVENT_ORIGIN 10013
#define VECTOREVENT_APPLYTRANSFORMATION 10014
#define VECTOREVENT_ZOOMRECT 10015
#define VECTOREVENT_BINDVERTICESMODE 10016
#define VECTOREVENT_PARALLELOGRAM 10017
#define VECTOREVENT_CAMERA 10018
#define VECTOREVENT_METAFILE 10019
#define VECTOREVENT_ATTACHTOWINDOW 10020
#define VECTOREVENT_MARKER 10021
#define VECTOREVENT_UNIT 10022
#define VECTOREVENT_HITTEST 10023
#define VECTOREVENT_POLYGONMODE 10024
#define VECTOREVENT_USELIGHTS 10025
#define VECTOREVENT_AMBIENTCOLOR 10026
#define VECTOREVENT_COPYFROMCLIPBOARD 10027
#define VECTOREVENT_ADDLAYER 10028
#define VECTOREVENT_DELETELAYER 10029
#define VECTOREVENT_EMPTYLAYER 10030
#define VECTOREVENT_COPYLAYER 10031
#define VECTOREVENT_SETLAYER 10032
#define VECTOREVENT_SETACTIVELAYER 10033
#define VECTOREVENT_ADDGROUP 10034
#define VECTOREVENT_DELETEGROUP 10035
#define VECTOREVENT_DELETEGROUPCLONES 10036
#define VECTOREVENT_EMPTYGROUP 10037
#define VECTOREVENT_COPYGROUP 10038
#define VECTOREVENT_SETGROUP 10039
#define VECTOREVENT_ADDOBJECT 10040
#define VECTOREVENT_DELETEOBJECT 10041
#define VECTOREVENT_COPYOBJECT 10042
#define VECTOREVENT_SETOBJECT 10043
#define VECTOREVENT_EXPLODEOBJECT 10044
#define VECTOREVENT_SELECTOBJECT 10045
#define VECTOREVENT_HIDEOBJECT 10046
#define VECTOREVENT_OBJECTATTRIBUTES 10047
#define VECTOREVENT_ADDOBJECTTOGROUP 10048
#define VECTOREVENT_DUMPLOADVECTOR 10049
#define VECTOREVENT_LOADFILE 10050

#pragma pack(push, 1)

/* ---- points, attributes, settings -------------------------------------- */
typedef struct _VECTORPOINT { /* 28 bytes */
    double x;
    double y;
    double z;
    /* The packing keeps the point at 3 x 8 + 4 = 28 bytes; the usual alignment would round it up
       to 32. In an array the second point begins at offset 28, so its doubles are not 8-byte
       aligned. Reach them through the packed record, and do not hand their addresses to code that
       expects aligned doubles. */
    int32_t nRefCount; /* use count in the vertex pool; callers leave it 0 */
} _VECTORPOINT;

typedef struct _VECTORPEN { /* 20 */
    int32_t nSize;
    LOGPEN LogPen;
} _VECTORPEN;

typedef struct _VECTORBRUSH { /* 16 documented; LOGBRUSH's hatch is pointer-sized */
    /* Holds 16, although the record takes 4 + 16 = 20 bytes when the hatch has 8. Filling it from
       sizeof would give the wrong number in 64-bit code. */
    int32_t nSize;
    LOGBRUSH LogBrush;
} _VECTORBRUSH;

typedef struct _VECTORFONT { /* 64 */
    int32_t nSize;
    LOGFONTA LogFont;
} _VECTORFONT;

typedef struct _VECTORUNIT { /* 61 */
    int32_t nSize;
    int32_t nUnit;
    /* Begins at offset 8, after the two integers. The whole record is 4 + 4 + 8 + 41 + 4 = 61
       bytes. */
    double Value;
    /* Room for 40 characters and a terminator. The odd length puts nReserved at offset 57, one
       more reason why the record depends on the 1-byte packing. */
    char Name[41];
    int32_t nReserved;
} _VECTORUNIT;

typedef struct _VECTORCAMERA { /* 60 */
    /* Holds 60: 4 + 8 + 8 + 28 + 8 + 4, with the look-at point counted at its full 28 bytes
       including its use count. */
    int32_t nSize;
    double Theta;
    double Phi;
    _VECTORPOINT LookAt;
    double Distance;
    int32_t UsePerspective;
} _VECTORCAMERA;

typedef struct _VECTORMARKER { /* 44 documented */
    /* Holds 44, which is 4 + 4 + 20 + 16 with the documented brush. The nested pen and brush have
       size fields of their own, 20 and 16, to be filled as well. */
    int32_t nSize;
    uint32_t dwFlags;
    _VECTORPEN Pen;
    _VECTORBRUSH Brush;
} _VECTORMARKER;

typedef struct _VECTORHITTEST { /* 12 */
    int32_t nSize;
    int32_t nDistance;
    uint32_t dwFlags;
} _VECTORHITTEST;

/* The drawing's view transformation (88 bytes): scale, rotation in degrees
 * per axis, translation. */
typedef struct _VECTORVIEWTRANSFORM {
    int32_t nSize;
    /* The neutral scale is 1 on each axis, while the neutral rotation and translation are 0. A
       record merely filled with zeros is therefore not an identity: a scale of 0 collapses the
       drawing to a point. */
    _VECTORPOINT Scale;
    _VECTORPOINT Rotation;
    _VECTORPOINT Translation;
} _VECTORVIEWTRANSFORM;

/* The growable array (36 bytes documented): slots freed in place are marked
 * by the guard word in their first 4 bytes and reused; indices are stable. */
typedef struct _VECTORARRAY {
    int32_t nSize;      /* 36 */
    /* nLive <= nCount <= nCapacity holds. A walk over the elements runs from 0 to nCount - 1 and
       skips the slots that carry the guard; stopping at nLive would miss elements. Example: after
       three adds and the removal of index 1, nCount is 3 and nLive is 2, and the last element is
       still at index 2. */
    int32_t nCount;     /* slots in use so far, live or freed */
    int32_t nLive;      /* live elements */
    int32_t nCapacity;  /* slots allocated */
    /* After the removal of index 1 this is 1. Because freed slots are reused, an index kept beyond
       the removal of its element can later name a different one. */
    int32_t nFreeHint;  /* slot freed last, or -1 */
    uint32_t dwGuard;   /* marks a freed slot */
    int32_t nElementSize;
    int32_t nGrowStep;
    /* One block of nCapacity x nElementSize bytes, with element i at i x nElementSize. Growing can
       move the block, so a pointer into it must not be kept across an add; keep the index and
       fetch the pointer again. */
    uint8_t *pData;
} _VECTORARRAY;

/* Extent, origin and the five pools (268 bytes documented). */
typedef struct _VECTORGEOMETRY {
    /* 4 + 3 x 28 + 5 x 36 = 268 in the documented layout. With 8-byte pointers each pool takes 40
       bytes and the record 288, yet this field keeps 268. */
    int32_t nSize; /* 268 */
    _VECTORPOINT ExtentMin;
    _VECTORPOINT ExtentMax;
    _VECTORPOINT Origin;
    /* Pool entries are shared: a vertex counts its users in nRefCount, so it may be dropped only
       when the last object that uses it lets go. */
    _VECTORARRAY Vertices;
    _VECTORARRAY Pens;
    _VECTORARRAY Brushes;
    _VECTORARRAY Fonts;
    _VECTORARRAY Bitmaps;
} _VECTORGEOMETRY;

struct _VECTORHANDLE;
struct _VECTOREVENT;

/* The drawing's event callback (C calling convention): (drawing, nesting
 * depth, event, user data); 1 lets the operation go on. */
typedef int (*VECTOREVENTCALLBACK)(struct _VECTORHANDLE *pVector, uint32_t uNesting, struct _VECTOREVENT *pEvent,
                                   void *pUserData);

/* ---- the drawing (737 bytes documented) ------------------------------ */
typedef struct _VECTORHANDLE {
    /* The documented 737 bytes count four of them for each pointer and handle. The fields up to
       Camera stay at their documented offsets, while those behind the brush in Marker move in
       64-bit code. Access must go by field name, not by a documented offset. */
    int32_t nSize; /* 737 */
    /* VECTOR_SIGNATURE marks a record as a drawing. Memory that has not been through Y_VecInit
       holds no dependable value here or in the pointers below. */
    uint32_t dwSignature;
    int32_t bLocked;
    /* Holds VECTOR_BIND_VERTICES, 0, or VECTOR_UNBIND_VERTICES, 1, so zero means bound. */
    int32_t nBindVertices;
    RECT rcViewport;
    POINT ptPan;
    COLORREF crBackground;
    int32_t nActiveLayer;
    /* Kept apart from the stored vertices, so the view can be scaled, turned or moved without
       rewriting the pool's points. */
    _VECTORVIEWTRANSFORM ViewTransform;
    _VECTORCAMERA Camera;
    _VECTORMARKER Marker;
    _VECTORUNIT Unit;
    _VECTORHITTEST HitTest;
    int32_t nPolygonMode;
    int32_t nViewMode;
    int32_t bUseLights;
    COLORREF crAmbient;
    HPALETTE hPalette;
    _VECTORGEOMETRY Geometry;
    uint32_t dwRepaint; /* bit 0: changed since the GDI engine last rendered */
    /* Layers and groups are referred to by index through _VECTORLAYER and _VECTORGROUP. That works
       because the array leaves the other elements where they are when one is removed; compacting
       it would make the references held by callers name the wrong layer. */
    _VECTORARRAY Layers;
    _VECTORARRAY Groups;
    _VECTORARRAY Pending;
    /* Untyped here, so its meaning hangs on nEngine; the two have to change together. */
    void *pEngine;
    int32_t nEngine;
    void *pReserved; /* the kernel's own: the pools' index by value */
    int32_t nNesting;
    VECTOREVENTCALLBACK pfnCallback;
    void *pUserData;
} _VECTORHANDLE;

/* ---- events (56 bytes documented) ------------------------------------ */
typedef struct _VECTOREVENT {
    /* Holds VECTOREVENT_SIZE, 56, and not the 88 bytes the record takes with 8-byte pointers. */
    int32_t nSize;
    int32_t nEvent;
    int32_t nStatus;    /* VECTOREVENT_STATUS_BEFORE or _AFTER */
    int32_t nErrorCode; /* 1 before; the operation's result after */
    /* This and the pointers after it are borrowed for the event. A callback that needs a record
       later should copy what it wants instead of keeping the pointer. */
    struct _VECTOROBJECT *pObject;
    void *pObjectDesc;
    struct _VECTORLAYER *pLayer;
    struct _VECTORLAYERDESC *pLayerDesc;
    struct _VECTORGROUP *pGroup;
    struct _VECTORGROUPDESC *pGroupDesc;
    _VECTORPOINT *pPoint1;
    _VECTORPOINT *pPoint2;
    uint32_t dwFlags;
    uint32_t dwReserved;
} _VECTOREVENT;

/* ---- layers and groups ----------------------------------------------- */
typedef struct _VECTORLAYER { /* 8 */
    /* The record is a reference made of a size and an index, not the layer itself. Copying it does
       not copy the layer, and it means something only together with the drawing it came from. */
    int32_t nSize;
    int32_t nIndex;
} _VECTORLAYER;
typedef struct _VECTORGROUP { /* 8 */
    int32_t nSize;
    int32_t nIndex;
} _VECTORGROUP;
typedef struct _VECTORLAYERDESC { /* 57 */
    int32_t nSize;
    /* 40 characters and a terminator; longer names do not fit. The integers after it fall at
       offsets 45, 49 and 53, so they too need the packed access. */
    char szName[41];
    int32_t bVisible;
    int32_t bLocked;
    int32_t nUserTag;
} _VECTORLAYERDESC;
typedef struct _VECTORGROUPDESC { /* 49 */
    int32_t nSize;
    /* The same 40-character limit as a layer's name. 4 + 41 + 4 gives the 49 bytes of the record. */
    char szName[41];
    int32_t nUserTag;
} _VECTORGROUPDESC;

/* ---- objects --------------------------------------------------------- */
typedef struct _VECTOROBJECT { /* 32 */
    int32_t nSize;
    /* One of the type numbers from VECTOR_VERTEX to VECTOR_CLONE. It tells which descriptor this
       record heads, which the size alone cannot: vertices, polygons and polydraws are all
       documented as 80 bytes. */
    int32_t nType;
    int32_t nIndex;
    int32_t nLayerIndex;
    int32_t nGroupIndex;
    int32_t nROP;
    uint32_t dwFlags;
    uint32_t dwUserData;
} _VECTOROBJECT;

typedef struct _VECTORPOLYPOINT { /* 12 documented */
    /* Counts both arrays: entry i of PointType says how Point[i] is reached, so the two must have
       the same length. In memory the record is 4 + 8 + 8 = 20 bytes with 8-byte pointers, not 12. */
    int32_t PointCount;
    _VECTORPOINT *Point;
    uint8_t *PointType;
} _VECTORPOLYPOINT;

typedef struct _VECTORVERTEX { /* 80 */
    /* Each descriptor from here to _VECTORCLONE begins with this 32-byte object record. A pointer
       to a descriptor can therefore be read as a _VECTOROBJECT pointer to find its type, and
       moving the member from first place would break that. */
    _VECTOROBJECT Object;
    _VECTORPOINT Point;
    _VECTORPEN Pen;
} _VECTORVERTEX;
typedef struct _VECTORLINE { /* 108 */
    _VECTOROBJECT Object;
    _VECTORPOINT Point[2];
    _VECTORPEN Pen;
} _VECTORLINE;
typedef struct _VECTORRECTANGLE { /* 124 */
    _VECTOROBJECT Object;
    /* Two points define the shape, with no rule here that the first is the smaller one; code that
       needs a minimum and a maximum should compare each axis. */
    _VECTORPOINT Point[2];
    _VECTORPEN Pen;
    _VECTORBRUSH Brush;
} _VECTORRECTANGLE;
typedef struct _VECTORCURVEOPENED { /* 60: polylines and polybeziers */
    _VECTOROBJECT Object;
    /* The points lie outside the record, PointCount of them, so a plain structure copy shares them
       between two descriptors. Y_VecDuplicateObjectDescriptor and Y_VecFreeObject take the type
       number needed to find such a pointer. */
    _VECTORPOINT *Point;
    int32_t PointCount;
    _VECTORPEN Pen;
} _VECTORCURVEOPENED;
typedef struct _VECTORCURVECLOSED { /* 80: polygons */
    _VECTOROBJECT Object;
    _VECTORPOINT *Point;
    int32_t PointCount;
    _VECTORPEN Pen;
    _VECTORBRUSH Brush;
    /* The same numbers as GDI's fill modes. It matters where an outline crosses or encloses
       itself: for two nested squares drawn in the same direction, alternate leaves the inner one
       empty and winding fills it. */
    int32_t PolyFillMode; /* 1 alternate, 2 winding */
} _VECTORCURVECLOSED;
typedef struct _VECTORPOLYDRAW { /* 80 */
    _VECTOROBJECT Object;
    _VECTORPOINT *Point;
    int32_t PointCount;
    /* One byte of VECTOR_PT_ flags for each of the PointCount points. Unlike in _VECTORPOLYPOINT
       the count stands between the two pointers, so the two records cannot be cast to one another. */
    uint8_t *PointType;
    _VECTORPEN Pen;
    _VECTORBRUSH Brush;
} _VECTORPOLYDRAW;
typedef struct _VECTORELLIPSE { /* 112 */
    _VECTOROBJECT Object;
    _VECTORPOINT Point;
    _VECTORPEN Pen;
    _VECTORBRUSH Brush;
    /* The ellipse has a radius per axis where the circle has one. Its documented 112 bytes equal
       those of the elliptical arc, which has angles in place of the brush, so a descriptor of one
       must not be read as the other. */
    double RadiusX;
    double RadiusY;
} _VECTORELLIPSE;
typedef struct _VECTORCIRCLE { /* 104 */
    _VECTOROBJECT Object;
    _VECTORPOINT Point;
    _VECTORPEN Pen;
    _VECTORBRUSH Brush;
    double Radius;
} _VECTORCIRCLE;
typedef struct _VECTORARC { /* 104 */
    _VECTOROBJECT Object;
    _VECTORPOINT Point;
    _VECTORPEN Pen;
    double Radius;
    double StartAngle;
    /* An extent measured from StartAngle, not the angle where the arc ends. A start of 30 with a
       sweep of 60 ends at 90. */
    double SweepAngle;
} _VECTORARC;
typedef struct _VECTORELLIPTICALARC { /* 112 */
    _VECTOROBJECT Object;
    _VECTORPOINT Point;
    _VECTORPEN Pen;
    double RadiusX;
    double RadiusY;
    double StartAngle;
    double SweepAngle;
} _VECTORELLIPTICALARC;
typedef struct _VECTORPIE { /* 120: pies and chords */
    _VECTOROBJECT Object;
    _VECTORPOINT Point;
    _VECTORPEN Pen;
    _VECTORBRUSH Brush;
    double Radius;
    double StartAngle;
    double SweepAngle;
} _VECTORPIE;
typedef struct _VECTORTEXT { /* 184 */
    _VECTOROBJECT Object;
    _VECTORPOINT Point;
    /* A pointer to text outside the record, with no length beside it, so the string must end with
       a terminator. */
    char *Text;
    int32_t Flags;
    double CharHeight;
    double CharWidth;
    _VECTORPEN Pen;
    _VECTORBRUSH Brush;
    _VECTORFONT Font;
} _VECTORTEXT;
typedef struct _VECTORBITMAP { /* 160 documented: size 160, the bitmap record */
    /* Holds the documented 160. The embedded bitmap record contains its own fields after it, and
       the raster descriptor counts 32 + 56 + 160 = 248 bytes. */
    int32_t nSize;
    struct_YORL_Bitmap Bitmap;
} _VECTORBITMAP;
typedef struct _VECTORRASTER { /* 248 */
    _VECTOROBJECT Object;
    _VECTORPOINT Point[2];
    _VECTORBITMAP Bitmap;
} _VECTORRASTER;
typedef struct _VECTORSTOCK { /* 136 */
    _VECTOROBJECT Object;
    int32_t StockID;
    HINSTANCE hDllInst;
    char *DllName;
    _VECTORPOINT Point[2];
    _VECTORPEN Pen;
    _VECTORBRUSH Brush;
} _VECTORSTOCK;
typedef struct _VECTORCLONE { /* 164 */
    _VECTOROBJECT Object;
    _VECTORPOINT Point;
    /* Names the cloned group by its index, so the clone holds no objects itself.
       Y_VecEnumObjectsRaw delivers the group's objects in its place. */
    _VECTORGROUP Group;
    int32_t Flags;
    _VECTORPEN Pen;
    _VECTORBRUSH Brush;
    /* Full points serve as per-axis factors here and as angles in Rotation. As with the view
       transformation, the neutral scale is 1 and not 0. */
    _VECTORPOINT Scale;
    _VECTORPOINT Rotation;
} _VECTORCLONE;

/* ---- the buffered writer (24 bytes documented) ------------------------ */
/* Output procedure: (buffer, bytes filled, user data); 0 or less: taken;
 * n > 0: keep the bytes and grow the buffer by n. */
typedef int (*VECWRITERPROC)(uint8_t *pBuffer, int32_t nBytes, void *pUserData);
typedef struct _VECTORWRITER {
    VECWRITERPROC pfnOutput;
    void *pUserData;
    /* The size of the buffer, and with it the longest piece Y_VecWriterAdd accepts in one call.
       Longer data has to be split by the caller. */
    int32_t nCapacity;
    /* The bytes filled are nCapacity - nFree, which must equal pPos - pStart. With a capacity of
       4096 and 96 bytes free, 4000 are waiting. Anything that moves pPos has to lower nFree by the
       same amount. */
    int32_t nFree;
    uint8_t *pStart;
    uint8_t *pPos;
} _VECTORWRITER;

#pragma pack(pop)

#ifdef __cplusplus
/* These checks cover records without pointers, whose size is the same in 32- and 64-bit code. If
   one fails, the packing is no longer in force or a field has changed, and the sizes written in
   the size fields would no longer be true. */
static_assert(sizeof(_VECTORPOINT) == 28, "points are 28 bytes");
static_assert(sizeof(_VECTORPEN) == 20, "pens are 20 bytes");
static_assert(sizeof(_VECTORFONT) == 64, "fonts are 64 bytes");
static_assert(sizeof(_VECTORUNIT) == 61, "units are 61 bytes");
static_assert(sizeof(_VECTORCAMERA) == 60, "cameras are 60 bytes");
static_assert(sizeof(_VECTORHITTEST) == 12, "hit-test settings are 12 bytes");
static_assert(sizeof(_VECTORVIEWTRANSFORM) == 88, "view transformations are 88 bytes");
static_assert(sizeof(_VECTORLAYERDESC) == 57 && sizeof(_VECTORGROUPDESC) == 49, "descriptors");
static_assert(sizeof(_VECTOROBJECT) == 32, "object references are 32 bytes");
static_assert(sizeof(_VECTORLINE) == 108 && sizeof(_VECTORVERTEX) == 80, "line and vertex descriptors");
#endif

typedef int (*VECTORENUMOBJECTSPROC)(_VECTORHANDLE *pVector, _VECTOROBJECT *pObject, void *pUserData);
typedef int (*VECTORENUMLAYERSPROC)(_VECTORHANDLE *pVector, _VECTORLAYER *pLayer, void *pUserData);
typedef int (*VECTORENUMGROUPSPROC)(_VECTORHANDLE *pVector, _VECTORGROUP *pGroup, void *pUserData);

/* ---- the drawing ----------------------------------------------------- */
YX_API int Y_VecInit(_VECTORHANDLE *pVector);
YX_API int Y_VecFree(_VECTORHANDLE *pVector);
YX_API int Y_VecEmpty(_VECTORHANDLE *pVector);
YX_API int Y_VecIsEmpty(_VECTORHANDLE *pVector);
/* The destination comes first, as in the other copy calls here. Both arguments have the same type,
   so the compiler does not notice an exchange that would overwrite the source. */
YX_API int Y_VecCopy(_VECTORHANDLE *pDst, _VECTORHANDLE *pSrc, uint32_t dwFlags);
YX_API int Y_VecSetViewport(_VECTORHANDLE *pVector, const RECT *pViewport);
YX_API int Y_VecGetViewport(_VECTORHANDLE *pVector, RECT *pViewport);
YX_API int Y_VecSetPan(_VECTORHANDLE *pVector, const POINT *pPan);
YX_API int Y_VecGetPan(_VECTORHANDLE *pVector, POINT *pPan);
YX_API int Y_VecIs3D(_VECTORHANDLE *pVector);
YX_API int Y_VecIsLocked(_VECTORHANDLE *pVector);
YX_API int Y_VecSetLocked(_VECTORHANDLE *pVector, int bLock);
YX_API int Y_VecSetBackgroundColor(_VECTORHANDLE *pVector, COLORREF crColor);
/* The result is the colour itself, which leaves no room for a clear status: a negative code would
   look like a colour. */
YX_API COLORREF Y_VecGetBackgroundColor(_VECTORHANDLE *pVector);
YX_API int Y_VecLogicalToPhysical(_VECTORHANDLE *pVector, POINT *pDst, const _VECTORPOINT *pSrc);
/* A POINT has no z and holds whole numbers, so this cannot undo Y_VecLogicalToPhysical exactly:
   points that differ only in depth, or by less than a pixel, can share one physical point. */
YX_API int Y_VecPhysicalToLogical(_VECTORHANDLE *pVector, _VECTORPOINT *pDst, const POINT *pSrc);
YX_API int Y_VecSetPalette(_VECTORHANDLE *pVector, HPALETTE hPalette);
YX_API HPALETTE Y_VecGetPalette(_VECTORHANDLE *pVector);
YX_API int Y_VecSetViewMode(_VECTORHANDLE *pVector, int nMode);
YX_API int Y_VecGetViewMode(_VECTORHANDLE *pVector);
/* Size of the drawing extent in pixels: mode 0 fits W x H keeping the
 * proportions, 2 fits the width, 3 the height, others stretch. */
YX_API int Y_VecGetSize(_VECTORHANDLE *pVector, int nMode, uint32_t *puWidth, uint32_t *puHeight);
YX_API int Y_VecIsDirtyTransformAndCamera(_VECTORHANDLE *pVector, int nType);

/* view settings */
YX_API int Y_VecSetBindVerticesMode(_VECTORHANDLE *pVector, int nMode);
YX_API int Y_VecGetBindVerticesMode(_VECTORHANDLE *pVector);
YX_API int Y_VecSetParallelogram(_VECTORHANDLE *pVector, const _VECTORPOINT *pMin, const _VECTORPOINT *pMax);
YX_API int Y_VecGetParallelogram(_VECTORHANDLE *pVector, _VECTORPOINT *pMin, _VECTORPOINT *pMax);
YX_API int Y_VecSetCamera(_VECTORHANDLE *pVector, const _VECTORCAMERA *pCamera);
YX_API int Y_VecGetCamera(_VECTORHANDLE *pVector, _VECTORCAMERA *pCamera);
YX_API int Y_VecSetMarker(_VECTORHANDLE *pVector, const _VECTORMARKER *pMarker);
YX_API int Y_VecGetMarker(_VECTORHANDLE *pVector, _VECTORMARKER *pMarker);
YX_API int Y_VecSetHitTest(_VECTORHANDLE *pVector, const _VECTORHITTEST *pHitTest);
YX_API int Y_VecGetHitTest(_VECTORHANDLE *pVector, _VECTORHITTEST *pHitTest);
YX_API int Y_VecSetPolygonMode(_VECTORHANDLE *pVector, int nMode);
YX_API int Y_VecGetPolygonMode(_VECTORHANDLE *pVector);
YX_API int Y_VecSetUseLights(_VECTORHANDLE *pVector, int bUse);
YX_API int Y_VecGetUseLights(_VECTORHANDLE *pVector);
YX_API int Y_VecSetAmbientColor(_VECTORHANDLE *pVector, COLORREF crColor);
YX_API COLORREF Y_VecGetAmbientColor(_VECTORHANDLE *pVector);

/* hit testing, vertices, raw enumeration */
YX_API int Y_VecHitTest(_VECTORHANDLE *pVector, const POINT *pPoint, _VECTOROBJECT *pObject);
typedef int (*VECTORENUMVERTICESPROC)(_VECTORHANDLE *pVector, _VECTORPOINT *pPoint, void *pUserData);
YX_API int Y_VecEnumVertices(_VECTORHANDLE *pVector, VECTORENUMVERTICESPROC pfnCallback, void *pUserData,
                             uint32_t dwFlags);
/* Every object of every visible layer as a descriptor with its points
 * through the enumeration matrix; clones arrive as their groups' objects. */
YX_API int Y_VecEnumObjectsRaw(_VECTORHANDLE *pVector, VECTORENUMOBJECTSPROC pfnCallback, void *pUserData);
YX_API int Y_VecCalculateTextParallelogram(_VECTORHANDLE *pVector, const _VECTORTEXT *pText, _VECTORPOINT *pSize);

/* ---- render engines and painting ------------------------------------- */
YX_API int Y_VecGetEngine(_VECTORHANDLE *pVector);
YX_API int Y_VecAttachToWindow(HWND hWnd, _VECTORHANDLE *pVector, int nEngine, uint32_t dwFlags);
YX_API int Y_VecPaint(HDC hDC, _VECTORHANDLE *pVector, int bErase);
YX_API int Y_VecRealize(struct_YORL_Bitmap *pBitmap, _VECTORHANDLE *pVector, int bErase);
/* Paints a part of the drawing, as it would appear in a nWidth x nHeight
 * view, into a rectangle of the DC; 6 when the GDI engine is not attached. */
YX_API int Y_VecPaintDC(HDC hDC, _VECTORHANDLE *pVector, int nWidth, int nHeight, const RECT *pSrc,
                        const RECT *pSrcClip, const RECT *pDst, const RECT *pDstClip, int bErase);
YX_API int Y_VecRenderDC(HDC hDC, _VECTORHANDLE *pVector, int bErase);

/* ---- metafiles --------------------------------------------------------
 * To*: the drawing rendered into a new metafile the caller owns (null on
 * failure); pRect, when given, is the viewport for the duration. From*:
 * the metafile's drawing records as objects on a layer "0" (the metafile
 * stays the caller's); 1 or a status. */
YX_API HMETAFILE Y_VecConvertToWMF(HDC hDC, _VECTORHANDLE *pVector, const RECT *pRect);
YX_API int Y_VecConvertFromWMF(HDC hRefDC, _VECTORHANDLE *pVector, HMETAFILE hWMF);
YX_API HENHMETAFILE Y_VecConvertToEMF(HDC hRefDC, _VECTORHANDLE *pVector, const RECT *pRect);
YX_API int Y_VecConvertFromEMF(HDC hRefDC, _VECTORHANDLE *pVector, HENHMETAFILE hEMF);

/* ---- arrays ---------------------------------------------------------- */
YX_API void Y_VecArrayReset(_VECTORARRAY *pArray, int32_t nElementSize, int32_t nGrowStep, uint32_t dwGuard);
YX_API void Y_VecArrayFree(_VECTORARRAY *pArray);
YX_API int Y_VecArrayCopy(_VECTORARRAY *pDst, const _VECTORARRAY *pSrc, int bRaw);
/* The index, -1 out of memory, -13 null or a length above the element size. */
YX_API int Y_VecArrayAdd(_VECTORARRAY *pArray, const void *pData, int32_t nLength);
YX_API int Y_VecArrayReplace(_VECTORARRAY *pArray, const void *pData, int32_t nLength, int32_t nIndex);
YX_API void *Y_VecArrayGet(const _VECTORARRAY *pArray, int32_t nIndex);
/* Marks the slot as freed instead of closing the gap, so the indices of the other elements stay
   valid and nCount does not tell how many are left; nLive does. */
YX_API int Y_VecArrayRemove(_VECTORARRAY *pArray, int32_t nIndex);
YX_API int Y_VecArrayRemoveAll(_VECTORARRAY *pArray);
YX_API int Y_VecArrayAddFast(_VECTORARRAY *pArray, const void *pData, int32_t nLength);

/* ---- events ---------------------------------------------------------- */
YX_API int Y_VecSetEventCallback(_VECTORHANDLE *pVector, VECTOREVENTCALLBACK pfnCallback, void *pUserData,
                                 VECTOREVENTCALLBACK *ppfnOld, void **ppOldUserData);
/* Raises an event on the drawing (before or after an operation); the
 * callback's answer, 1 without one, -13 for another phase. */
YX_API int Y_VecEvent(_VECTORHANDLE *pVector, _VECTOREVENT *pEvent);

/* ---- layers ---------------------------------------------------------- */
YX_API int Y_VecAddLayer(_VECTORHANDLE *pVector, _VECTORLAYERDESC *pDesc, _VECTORLAYER *pLayer, uint32_t dwFlags);
YX_API int Y_VecDeleteLayer(_VECTORHANDLE *pVector, const _VECTORLAYER *pLayer);
YX_API int Y_VecEmptyLayer(_VECTORHANDLE *pVector, const _VECTORLAYER *pLayer);
YX_API int Y_VecCopyLayer(_VECTORHANDLE *pDst, const _VECTORLAYER *pDstLayer, _VECTORHANDLE *pSrc,
                          const _VECTORLAYER *pSrcLayer, uint32_t dwFlags);
YX_API int Y_VecGetLayerByName(_VECTORHANDLE *pVector, const char *pszName, _VECTORLAYER *pLayer);
YX_API int Y_VecGetLayerCount(_VECTORHANDLE *pVector);
YX_API int Y_VecGetLayerByIndex(_VECTORHANDLE *pVector, int nIndex, _VECTORLAYER *pLayer);
YX_API int Y_VecGetLayer(_VECTORHANDLE *pVector, const _VECTORLAYER *pLayer, _VECTORLAYERDESC *pDesc);
/* Takes a descriptor and no drawing, so it cannot remove a layer; that is the work of
   Y_VecDeleteLayer. The same split exists between Y_VecFreeGroup and Y_VecDeleteGroup, and between
   Y_VecFreeObject and Y_VecDeleteObject. */
YX_API int Y_VecFreeLayer(_VECTORLAYERDESC *pDesc);
YX_API int Y_VecSetLayer(_VECTORHANDLE *pVector, const _VECTORLAYER *pLayer, _VECTORLAYERDESC *pDesc);
YX_API int Y_VecSetActiveLayer(_VECTORHANDLE *pVector, const _VECTORLAYER *pLayer);
YX_API int Y_VecGetActiveLayer(_VECTORHANDLE *pVector, _VECTORLAYER *pLayer);
YX_API int Y_VecEnumLayers(_VECTORHANDLE *pVector, VECTORENUMLAYERSPROC pfnCallback, void *pUserData);

/* ---- groups ---------------------------------------------------------- */
YX_API int Y_VecAddGroup(_VECTORHANDLE *pVector, _VECTORGROUPDESC *pDesc, _VECTORGROUP *pGroup, uint32_t dwFlags);
YX_API int Y_VecDeleteGroup(_VECTORHANDLE *pVector, const _VECTORGROUP *pGroup);
YX_API int Y_VecDeleteGroupClones(_VECTORHANDLE *pVector, const _VECTORGROUP *pGroup, uint32_t dwFlags);
YX_API int Y_VecEmptyGroup(_VECTORHANDLE *pVector, const _VECTORGROUP *pGroup);
YX_API int Y_VecCopyGroup(_VECTORHANDLE *pDst, const _VECTORGROUP *pDstGroup, _VECTORHANDLE *pSrc,
                          const _VECTORGROUP *pSrcGroup, uint32_t dwFlags);
YX_API int Y_VecGetGroupByName(_VECTORHANDLE *pVector, const char *pszName, _VECTORGROUP *pGroup);
YX_API int Y_VecGetGroupCount(_VECTORHANDLE *pVector);
YX_API int Y_VecGetGroupByIndex(_VECTORHANDLE *pVector, int nIndex, _VECTORGROUP *pGroup);
YX_API int Y_VecGetGroup(_VECTORHANDLE *pVector, const _VECTORGROUP *pGroup, _VECTORGROUPDESC *pDesc);
YX_API int Y_VecFreeGroup(_VECTORGROUPDESC *pDesc);
YX_API int Y_VecSetGroup(_VECTORHANDLE *pVector, const _VECTORGROUP *pGroup, _VECTORGROUPDESC *pDesc);
YX_API int Y_VecEnumGroups(_VECTORHANDLE *pVector, VECTORENUMGROUPSPROC pfnCallback, void *pUserData);

/* ---- objects --------------------------------------------------------- */
YX_API int Y_VecInitObject(_VECTOROBJECT *pObject);
YX_API int Y_VecIsObjectValidForAdding(int nType, const void *pDesc);
/* Both pointers are untyped, so pDst must have room for the whole descriptor record that nType
   stands for. A buffer of _VECTOROBJECT size is too small, since that is just the 32-byte head. */
YX_API int Y_VecDuplicateObjectDescriptor(int nType, void *pDst, const void *pSrc);
YX_API int Y_VecFreeObject(int nType, void *pDesc);
/* There is no type argument, so the descriptor's kind can come only from its leading object
   record; nType must be set there before the call. The path is given back with Y_VecFreePolyPoint. */
YX_API int Y_VecCreatePolyPoint(const void *pDesc, _VECTORPOLYPOINT *pPath);
YX_API int Y_VecFreePolyPoint(_VECTORPOLYPOINT *pPath);
YX_API _VECTORPOLYPOINT *Y_VecObjectGetPolyPoint(_VECTORHANDLE *pVector, const _VECTOROBJECT *pObject);

YX_API int Y_VecAddObject(_VECTORHANDLE *pVector, const _VECTORLAYER *pLayer, int nType, void *pDesc,
                          _VECTOROBJECT *pObject);
YX_API int Y_VecDeleteObject(_VECTORHANDLE *pVector, _VECTOROBJECT *pObject, uint32_t dwFlags);
YX_API int Y_VecCopyObject(_VECTORHANDLE *pDst, const _VECTORLAYER *pDstLayer, _VECTOROBJECT *pNew,
                           _VECTORHANDLE *pSrc, const _VECTOROBJECT *pSrcObject);
/* nType and the buffer must agree, since the compiler accepts any pointer for pDesc: asking for
   VECTOR_TEXT needs room for a _VECTORTEXT. */
YX_API int Y_VecGetObject(_VECTORHANDLE *pVector, const _VECTOROBJECT *pObject, int nType, void *pDesc);
YX_API int Y_VecSetObject(_VECTORHANDLE *pVector, _VECTOROBJECT *pObject, int nType, void *pDesc);
YX_API int Y_VecExplodeObject(_VECTORHANDLE *pVector, _VECTOROBJECT *pObject, uint32_t dwFlags);
YX_API int Y_VecGetObjectParallelogram(_VECTORHANDLE *pVector, const _VECTOROBJECT *pObject, _VECTORPOINT *pMin,
                                       _VECTORPOINT *pMax, uint32_t dwFlags);
YX_API int Y_VecGetObjectRect(_VECTORHANDLE *pVector, const _VECTOROBJECT *pObject, RECT *pRect, uint32_t dwFlags);
YX_API int Y_VecIsObjectInsideParallelogram(_VECTORHANDLE *pVector, const _VECTOROBJECT *pObject,
                                            const _VECTORPOINT *p1, const _VECTORPOINT *p2, uint32_t dwFlags);
YX_API int Y_VecIsObjectInsideRect(_VECTORHANDLE *pVector, const _VECTOROBJECT *pObject, const RECT *pRect,
                                   uint32_t dwFlags);
YX_API int Y_VecSelectObject(_VECTORHANDLE *pVector, _VECTOROBJECT *pObject, int bSelect);
YX_API int Y_VecIsObjectSelected(_VECTORHANDLE *pVector, const _VECTOROBJECT *pObject);
YX_API int Y_VecEnumObjects(_VECTORHANDLE *pVector, VECTORENUMOBJECTSPROC pfnCallback, void *pUserData,
                            uint32_t dwFlags);
YX_API int Y_VecEnumObjectsInLayer(_VECTORHANDLE *pVector, const _VECTORLAYER *pLayer,
                                   VECTORENUMOBJECTSPROC pfnCallback, void *pUserData, uint32_t dwFlags);
YX_API int Y_VecSetObjectAttributes(_VECTORHANDLE *pVector, _VECTOROBJECT *pObject, const int *pnROP,
                                    const _VECTORPEN *pPen, const _VECTORBRUSH *pBrush, const _VECTORFONT *pFont,
                                    uint32_t dwFlags);
YX_API int Y_VecGetObjectAttributes(_VECTORHANDLE *pVector, const _VECTOROBJECT *pObject, int *pnROP,
                                    _VECTORPEN *pPen, _VECTORBRUSH *pBrush, _VECTORFONT *pFont);
YX_API int Y_VecAddObjectToGroup(_VECTORHANDLE *pVector, const _VECTORGROUP *pGroup, int nType, void *pDesc,
                                 _VECTOROBJECT *pObject);
YX_API int Y_VecEnumObjectsInGroup(_VECTORHANDLE *pVector, const _VECTORGROUP *pGroup,
                                   VECTORENUMOBJECTSPROC pfnCallback, void *pUserData, uint32_t dwFlags);
YX_API int Y_VecHideObject(_VECTORHANDLE *pVector, _VECTOROBJECT *pObject, int bHide);
YX_API int Y_VecIsObjectHidden(_VECTORHANDLE *pVector, const _VECTOROBJECT *pObject);

/* ---- buffered writer ------------------------------------------------- */
YX_API _VECTORWRITER *Y_VecWriterReset(_VECTORWRITER *pWriter);
YX_API int Y_VecWriterOpen(_VECTORWRITER *pWriter, int32_t nCapacity, VECWRITERPROC pfnOutput, void *pUserData);
YX_API _VECTORWRITER *Y_VecWriterClose(_VECTORWRITER *pWriter);
/* 1; a flush failure; -13 for a null writer or data, or a length above the
 * capacity. */
YX_API int Y_VecWriterAdd(_VECTORWRITER *pWriter, const void *pData, int32_t nLength);

/* ---- dumps ------------------------------------------------------------
 * The kernel's own formats, "VECDUMP1" (a drawing) and "RASDUMP1" (a
 * bitmap), read and written at the stream's position through the calling
 * thread's redirected I/O, in their 32-bit little-endian layout. */
#define VECDUMP_ITEM_DATA 51
/* The tags become part of stored dumps, so changing either number would make existing dumps
   unreadable. */
#define VECDUMP_ITEM_BLOCK 85
YX_API int Y_VecDumpSave(YFILE hStream, int nItem, uint32_t uLength, const void *pData);
/* Items into a memory destination (a block's pointer takes a pointer-sized
 * slot); blocks from the C heap for allocation mode 1, else Y_OsAlloc. */
YX_API int Y_VecDumpLoad(YFILE hStream, void *pDest, uint32_t uLength, int nAllocMode);
YX_API int Y_VecArrayDumpSave(YFILE hStream, const _VECTORARRAY *pArray, int nMode);
YX_API int Y_VecDumpSaveVector(YFILE hStream, _VECTORHANDLE *pVector);
/* Replaces the drawing; a bad dump answers -9 or -13 and leaves it empty. */
YX_API int Y_VecDumpLoadVector(YFILE hStream, _VECTORHANDLE *pVector);
YX_API int Y_VecDumpSaveRaster(YFILE hStream, struct_YORL_Bitmap *pBitmap);
YX_API int Y_VecDumpLoadRaster(YFILE hStream, struct_YORL_Bitmap *pBitmap);

/* ---- clipboard --------------------------------------------------------
 * Drawings travel as vector dumps under the format "YorlVectorClipboard";
 * the flags are those of Y_VecCopy. */
YX_API int Y_VecClipboardReady(void);
YX_API int Y_VecCopyToClipboard(HWND hOwner, _VECTORHANDLE *pVector, uint32_t dwFlags);
YX_API int Y_VecCopyFromClipboard(HWND hOwner, _VECTORHANDLE *pVector, uint32_t dwFlags);

/* ---- geometry -------------------------------------------------------- */
YX_API _VECTORPOINT *Y_VecPointReset(_VECTORPOINT *p);
YX_API _VECTORPOINT *Y_VecPointCopy(_VECTORPOINT *pDst, const _VECTORPOINT *pSrc);
YX_API int Y_VecPointIsEqual(const _VECTORPOINT *a, const _VECTORPOINT *b);
YX_API _VECTORPOINT *Y_VecPointMin(_VECTORPOINT *pDst, const _VECTORPOINT *a, const _VECTORPOINT *b);
YX_API _VECTORPOINT *Y_VecPointMax(_VECTORPOINT *pDst, const _VECTORPOINT *a, const _VECTORPOINT *b);
YX_API double Y_VecPointMagnitude(const _VECTORPOINT *p);
YX_API _VECTORPOINT *Y_VecPointSubtract(_VECTORPOINT *pDst, const _VECTORPOINT *a, const _VECTORPOINT *b);
YX_API _VECTORPOINT *Y_VecPointAdd(_VECTORPOINT *pDst, const _VECTORPOINT *a, const _VECTORPOINT *b);
YX_API double Y_VecPointDot(const _VECTORPOINT *a, const _VECTORPOINT *b);
YX_API _VECTORPOINT *Y_VecPointCross(_VECTORPOINT *pDst, const _VECTORPOINT *a, const _VECTORPOINT *b);
YX_API double Y_VecPointFindAngle(const _VECTORPOINT *a, const _VECTORPOINT *b);
YX_API _VECTORPOINT *Y_VecPointNormalize(_VECTORPOINT *p);

/* 4 x 4 matrices, row-major; points are row vectors [x y z 1] x M. */
YX_API double *Y_VecMatrixReset(double *m);
/* With row vectors the translation stands in the last row, not the last column. An identity with
   m30 = 5 moves a point from x = 2 to x = 2 x 1 + 5 = 7; putting the 5 in m03 would leave x as it
   is. */
YX_API double *Y_VecMatrixSet(double *m, double m00, double m01, double m02, double m03, double m10, double m11,
                              double m12, double m13, double m20, double m21, double m22, double m23, double m30,
                              double m31, double m32, double m33);
YX_API double *Y_VecMatrixCopy(double *pDst, const double *pSrc);
YX_API double *Y_VecMatrixIdentity(double *m);
YX_API double *Y_VecMatrixScale(double *m, const _VECTORPOINT *pScale);
/* result = b x a: a point under the result undergoes b first, then a */
YX_API double *Y_VecMatrixMultiply(double *pResult, const double *a, const double *b);
/* The new x is x * m[0] + y * m[4] + z * m[8] + m[12], and y and z use the next two columns.
   Reading the array by columns would apply the transposed matrix, which turns rotations the other
   way and loses the translation. */
YX_API _VECTORPOINT *Y_VecMatrixMulByPoint(_VECTORPOINT *pDst, const double *m, const _VECTORPOINT *pSrc);
/* A matrix with a zero scale on some axis has no inverse, because it maps different points to the
   same one. */
YX_API double *Y_VecMatrixInverse(double *pDst, const double *pSrc);
YX_API double *Y_VecMatrixRotation(double *m, const _VECTORPOINT *pAxis, double dAngle);

YX_API int Y_VecSetTranslation(_VECTORHANDLE *pVector, const _VECTORPOINT *pTranslation, _VECTOROBJECT *pObject,
                               uint32_t dwFlags);
/* Unlike the setter this takes no object, so it reports a value of the drawing and cannot answer
   for a single object. The same holds for Y_VecGetRotation and Y_VecGetScale. */
YX_API int Y_VecGetTranslation(_VECTORHANDLE *pVector, _VECTORPOINT *pTranslation);
YX_API int Y_VecSetRotation(_VECTORHANDLE *pVector, const _VECTORPOINT *pAngles, _VECTOROBJECT *pObject,
                            const _VECTORPOINT *pOrigin, uint32_t dwFlags);
YX_API int Y_VecGetRotation(_VECTORHANDLE *pVector, _VECTORPOINT *pAngles);
YX_API int Y_VecSetScale(_VECTORHANDLE *pVector, const _VECTORPOINT *pFactors, _VECTOROBJECT *pObject,
                         const _VECTORPOINT *pOrigin, uint32_t dwFlags);
YX_API int Y_VecGetScale(_VECTORHANDLE *pVector, _VECTORPOINT *pFactors);
YX_API int Y_VecSetOrigin(_VECTORHANDLE *pVector, const _VECTORPOINT *pOrigin);
YX_API int Y_VecGetOrigin(_VECTORHANDLE *pVector, _VECTORPOINT *pOrigin);
YX_API int Y_VecApplyTransformation(_VECTORHANDLE *pVector);
YX_API int Y_VecZoomRect(_VECTORHANDLE *pVector, const RECT *pRect);

YX_API int Y_VecSetUnit(_VECTORHANDLE *pVector, const _VECTORUNIT *pUnit);
YX_API int Y_VecGetUnit(_VECTORHANDLE *pVector, _VECTORUNIT *pUnit);
YX_API int Y_VecConvertPointToUnits(_VECTORHANDLE *pVector, _VECTORPOINT *pDst, const _VECTORPOINT *pSrc, int nUnit);
YX_API int Y_VecConvertPointFromUnits(_VECTORHANDLE *pVector, _VECTORPOINT *pDst, const _VECTORPOINT *pSrc,
                                      int nUnit);

#endif
