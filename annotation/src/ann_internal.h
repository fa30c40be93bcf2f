// The annotation object record and the engine's shared internals.
#pragma once

#include <yx/yxannotate.h>
#include <yx/yxplatform.h>

#include <cstddef>
#include <cstdint>

namespace yx::ann {

constexpr uint32_t kKinds = 24;
constexpr int kMenuItems = 292;
constexpr int kMenuBytes = 37; // (292 + 7) / 8

// Walk bits used only between the engine's own functions.
constexpr uint32_t kFlagNoSpread = 0x2000;
constexpr uint32_t kFlagSerial = 0x4000;
constexpr uint32_t kFlagNoEvents = 0x8000;

// The display library's meta bitmap record. The metafile records of the
// platform layer are not built yet: an object never holds a handle until
// they are, and the readers leave the handle null (bits the system refuses).
struct AnnMetaBitmap {
    HANDLE hMetafile;
    int32_t bEnhanced;
    int32_t nWindowOrgX, nWindowOrgY;
    int32_t nWindowExtX, nWindowExtY;
    int32_t nWidth, nHeight;
    int32_t nXResolution, nYResolution;
};

struct PixPoint { int32_t x, y; };

struct Matrix { double a, b, c, d, e, f; };

struct MeasureLabel {
    char *text;
    RECT rect;
    double value;
};

struct AutomationData {
    double autoDpiX, autoDpiY;
    ANNHANDLE autoContainer;
    uint32_t autoFlags;
    ANNHANDLE menuTarget;
    uint32_t autoTool;
    void *savedWindowProc;
    HMENU contextMenu;
    RECT clickBox;
    COLORREF customColors[16];
    ANNHANDLE *undoList;
    uint32_t undoDepth;
    char **autoTexts; // kMenuItems entries, owned
    COLORREF noteBackColor, hiliteBackColor, redactBackColor;
    char *buttonFontName;
    uint8_t kindMenuValues[kKinds][kMenuBytes];
    uint8_t kindMenuMask[kKinds][kMenuBytes];
    uint32_t protractorShowFlags;
    POINT menuPoint;
    uint32_t tabPageCount;
    void *tabPages;
    char *tabDialogCaption;
    void *captureSettings;
    int32_t dialogFontSize;
    HFONT dialogFont;
    int32_t dialogStatus;
    HWND activeWindow; // the window subclassed while active
};

struct MeasureData {
    MeasureLabel angle;   // protractor
    MeasureLabel length1;
    MeasureLabel length2; // cross product and protractor
    double pixelGaugeLength;
};

// Field order follows the documented record; the record is never written
// out as it is, so pointers and handles are native. Data that only some
// kinds have is held out of line, which keeps the record small enough for
// the allocator's quick small-block lists (thousands of objects are loaded
// at once).
struct AnnObject {
    uint32_t kind;
    AnnObject *parent;
    AnnObject *firstChild;
    AnnObject *prevSibling;
    AnnObject *nextSibling;
    HWND window;
    uint32_t activeState;
    uint32_t userMode;
    uint32_t tag;
    int32_t visible;
    int32_t selected;
    int32_t fontBold, fontItalic, fontStrikeThrough, fontUnderline;
    double lineWidth;
    uint32_t lineStyle;
    uint32_t fillPattern;
    uint32_t fillMode;
    uint32_t polyFillMode;
    double fontSize;
    COLORREF foreColor, backColor;
    char *fontName;
    char *text;
    struct_YORL_Bitmap bitmap;
    POINT labelOrigin;
    RECT pixelBounds;
    RECT invalidRect;
    ANNRECT extent;
    ANNPOINT corners[3];
    ANNPOINT pointerEnds[2];
    double arrowLength[2];
    uint32_t pointCount;
    ANNPOINT *points;
    PixPoint *handlePoints;
    uint32_t handleCount;
    uint32_t handleCapacity;
    Matrix matrix;
    Matrix inverseMatrix;
    ANNPOINT centre;
    double scalarX, scalarY;
    double offsetX, offsetY;
    uint32_t serial;
    union {
        // out of line: it is larger than all the rest of the record, and a
        // tree holds one automation object among thousands of others
        AutomationData *automation;
        struct_YORL_Bitmap *secondaryBitmap; // pushpin, out of line like the automation data
        MeasureData *measure;                // ruler, cross product, protractor
    } kindData;
    uint32_t rop2;
    int32_t transparent;
    char *lockKey;
    int32_t showLockedIcon;
    uint32_t hyperlinkType, hyperlinkMessage, hyperlinkParam;
    char *hyperlinkText;
    int32_t hyperlinkMenuEnable;
    uint32_t fileId[2];
    ANNHANDLE automation;
    double bitmapDpiX, bitmapDpiY;
    uint32_t unit;
    char *unitAbbrev;
    uint32_t unitPrecision;
    double gaugeLength;
    int32_t showNodes;
    uint32_t nodeGap;
    int32_t acute;
    uint32_t angleUnit;
    char *angleAbbrev;
    uint32_t anglePrecision;
    double arcRadius;
    uint32_t showFlags;
    int32_t showName;
    char *name;
    RECT nameRect;
    AnnMetaBitmap metafile;
    // kMenuBytes of values, then kMenuBytes of mask; null while no bit is set
    uint8_t *menuState;
    char *userName;
    COLORREF transparentColor;
    int32_t grouping;
    // The last child, so that appending does not walk the whole list.
    AnnObject *lastChild;
    // Interactive definitions and drags (define.h); null until the first.
    struct DefineState *define;
    // A container's children in hit-test order with their areas (hittest.cpp).
    struct HitCache *hitCache;
    // The block's own handle, kept so that handing it out and freeing the
    // block need no search of the platform's address index.
    HGLOBAL self;
    // Marks the block as an annotation record, so that a valid global block
    // of something else is refused like a stale handle.
    uint64_t signature;
};

constexpr uint64_t kSignature = 0x4A424F4E4E415859ull; // "YXANNOBJ"

// ---- objects (object.cpp) -------------------------------------------------
// The record behind a handle, or null for a null, stale, forged or foreign one.
AnnObject *Resolve(ANNHANDLE h);
ANNHANDLE HandleOf(const AnnObject *p);
// A zero-filled record (a locked shareable global block) without defaults.
AnnObject *AllocRecord();
// A zero-filled record with its kind's defaults; null without memory.
AnnObject *NewObject(uint32_t kind);
// Sets the defaults on a zero-filled record; false without memory (the
// record is then still safe to free).
bool ApplyDefaults(AnnObject *p, uint32_t kind);
// A record in the block h (locked, any contents) set to kind's defaults;
// false without memory (the record is then safe to free).
// blank: the empty bitmap of this thread's defaults, when the caller has one.
bool InitRecord(AnnObject *p, HGLOBAL h, uint32_t kind, const struct_YORL_Bitmap *blank = nullptr);
// Records for one load, taken from pieces of storage holding many records
// each; the blocks are still one per record and are freed one by one.
class RecordBatch {
public:
    RecordBatch();
    RecordBatch(const RecordBatch &) = delete;
    RecordBatch &operator=(const RecordBatch &) = delete;
    ~RecordBatch();
    // A record with kind's defaults; null without memory.
    AnnObject *Take(uint32_t kind);

private:
    static constexpr uint32_t kMaxBatch = 128;
    HGLOBAL handles_[kMaxBatch];
    void *records_[kMaxBatch];
    uint32_t next_ = 0, count_ = 0, want_ = 8;
    struct_YORL_Bitmap blank_; // the empty bitmap every record starts with
};
// Frees what the record owns, its children (without events) and the block.
void FreeObject(AnnObject *p);
// Frees the data only some kinds hold out of line.
void FreeKindData(AnnObject *p);
// Gives the record another kind with that kind's own data (other fields
// stay); false without memory.
bool ChangeKind(AnnObject *p, uint32_t kind);
char *DupString(const char *s); // null for null or empty; sets *failed on no memory
bool SetString(char **field, const char *s); // false without memory (field then empty)
void FreeString(char **field);
// A private copy of s for another record (shared defaults stay shared); null
// for null or empty, and *failed set when memory ran out.
char *CopyString(const char *s, bool *failed);
// s itself, or (s freed) the shared copy of an equal default string.
char *ShareDefault(char *s);
// The shared copy of a default string equal to the n bytes at s, or null.
char *SharedDefault(const char *s, size_t n);
bool IsIdentity(const Matrix &m);
double DefaultFontSize();
uint32_t NextSerial();

inline bool IsContainer(const AnnObject *p) { return p->kind == ANN_OBJECT_CONTAINER; }
bool IsRectShape(uint32_t kind);
bool IsPointListShape(uint32_t kind);
AnnObject *RootOf(AnnObject *p);

// ---- kind sets and walk filters (tree.cpp) --------------------------------
enum KindSet : uint32_t {
    kSetAll = 0xFFFFFFu,
    kSetNamed = 0xFFFFFEu,
    kSetActive = (1u << 2) | (1u << 3) | (1u << 7) | (1u << 21) | (1u << 16) | (1u << 23) | (1u << 22),
    kSetLine = (1u << 0) | (1u << 1) | (1u << 4) | (1u << 5) | (1u << 8) | (1u << 10) | (1u << 11) | (1u << 12) |
               (1u << 16) | (1u << 14) | (1u << 17) | (1u << 18) | (1u << 20) | (1u << 23),
    kSetFillMode = 0xFFFFFFu & ~((1u << 6) | (1u << 9) | (1u << 13) | (1u << 22)),
    kSetRop2 = (1u << 1) | (1u << 4) | (1u << 5) | (1u << 8) | (1u << 10) | (1u << 11) | (1u << 12) | (1u << 16) |
               (1u << 14) | (1u << 17) | (1u << 18) | (1u << 20) | (1u << 23),
    kSetPattern = (1u << 0) | (1u << 4) | (1u << 10) | (1u << 12) | (1u << 16) | (1u << 14),
    kSetPolyFill = (1u << 10) | (1u << 16),
    kSetText = (1u << 2) | (1u << 3) | (1u << 9) | (1u << 15) | (1u << 14) | (1u << 17) | (1u << 18) | (1u << 20) |
               (1u << 21) | (1u << 22),
    kSetBitmap = (1u << 14) | (1u << 13) | (1u << 19) | (1u << 22),
    kSetTransparent = (1u << 14) | (1u << 19) | (1u << 16),
};
inline bool InSet(uint32_t set, uint32_t kind) { return kind < kKinds && (set >> kind) & 1u; }

// Gives every child window of a dialog the font; a null font leaves them be.
inline void SetChildrenFont(HWND dlg, HFONT font, bool redraw = true) {
    if (!font) return;
    if (redraw)
        EnumChildWindows(
            dlg, [](HWND c, LPARAM f) -> BOOL { return SendMessageA(c, WM_SETFONT, static_cast<WPARAM>(f), TRUE), TRUE; },
            reinterpret_cast<LPARAM>(font));
    else
        EnumChildWindows(
            dlg, [](HWND c, LPARAM f) -> BOOL { return SendMessageA(c, WM_SETFONT, static_cast<WPARAM>(f), FALSE), TRUE; },
            reinterpret_cast<LPARAM>(font));
}

constexpr int kNoMenuItem = -1;
bool MenuItemEnabled(AnnObject *p, int item);
bool UserPasses(const AnnObject *p, const char *userList);
// The ANN_FLAG_SELECTED / NOTCONTAINER / CHECKMENU / USER filters.
bool PassesFilters(AnnObject *p, uint32_t flags, int menuItem, const char *userList);

// ---- invalidation and geometry (geometry.cpp) -----------------------------
enum class Inval { Whole, Handles, None };
// Invalidates the old area, recomputes the geometry of the object and its
// descendants, invalidates the new area.
void Invalidate(AnnObject *p, Inval mode);
void InvalidateArea(AnnObject *p, Inval mode);
void UpdateGeometryTree(AnnObject *p);

// ---- hit testing (hittest.cpp) ----------------------------------------------
// Every change of a tree's links or of an object's area calls this, so that
// the hit test's copies of the children's areas are made again.
void TreeChanged();
void FreeHitCache(AnnObject *p);

// ---- transforms (transform.cpp) ------------------------------------------
// Turns one object about its own centre as Y_AnnRotate does, without events
// or invalidation.
void RotateObject(AnnObject *p, double degrees);

// ---- events (events.cpp) --------------------------------------------------
void SendObjectEvent(AnnObject *p, uint32_t code);
void SendObjectEventTree(AnnObject *p, uint32_t code);
int SendChanging(AnnObject *p, uint32_t changeCode, double angle);

// ---- tree (tree.cpp) ------------------------------------------------------
void Unlink(AnnObject *p);
void AppendChild(AnnObject *parent, AnnObject *child);
int DestroyWalk(AnnObject *p, uint32_t flags, int menuItem);
// Empty containers below c go; containers with children are searched in turn.
void PruneEmpty(AnnObject *c);
// *destroyed (when given) tells whether obj itself went (moving its children
// out under ANN_FLAG_NOTCONTAINER left it empty).
int InsertObjects(AnnObject *target, AnnObject *obj, uint32_t flags, int menuItem, const char *userList,
                  bool *destroyed = nullptr);

// ---- measurement (measure.cpp) --------------------------------------------
void InitUserLocale();
void FreeUserLocale();
void UpdateMeasurements(AnnObject *p);

} // namespace yx::ann
