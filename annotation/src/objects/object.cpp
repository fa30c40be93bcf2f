// Object records: handles, creation with the defaults of each kind, freeing.
#include "ann_internal.h"
#include "define.h"
#include "properties.h"
#include "resources.h"

#include <cmath>
#include <initializer_list>
#include <cstdlib>
#include <cstring>

namespace yx::ann {
namespace {

// About 13.33 to begin with (960 / 72). ApplyDefaults and InitRecord copy the value into each
// record they fill, so a change through SetDefaultFontSize reaches later objects and leaves
// existing ones alone.
double g_defaultFontSize = 96.0 * 10.0 / 72.0;
// Holds the last number handed out. NextSerial increments before returning, so the first caller
// gets 1.
uint32_t g_serial = 0;

// COLORREF keeps red in the low byte: 0x0000FF is red and 0xFF0000 is blue. ApplyDefaults copies
// the table by its full size into customColors, which therefore needs room for 16 entries.
const COLORREF kStandardColors[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                      0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                      0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// The system button-face colour (GetSysColor(COLOR_BTNFACE) of the classic
// scheme): the platform layer has no system colours yet.
constexpr COLORREF kButtonFace = 0xC0C0C0;

// Bit 0x0001 marks a bitmap that holds data. The defaults clear it after Y_InitBitmap, so an empty
// header never reaches Y_FreeBitmap.
void FreeBitmap(struct_YORL_Bitmap *b) {
    if (b->uFlags & 0x0001) Y_FreeBitmap(b);
}

void FreeLabel(MeasureLabel &l) { FreeString(&l.text); }

// Keeps a block that is already there and returns false only when the allocation fails. The zero
// fill matters: FreeKindData later frees the label texts, which must be null until set.
bool NewMeasure(AnnObject *p) {
    if (!p->kindData.measure) p->kindData.measure = static_cast<MeasureData *>(std::calloc(1, sizeof(MeasureData)));
    return p->kindData.measure != nullptr;
}

} // namespace

double DefaultFontSize() { return g_defaultFontSize; }
void SetDefaultFontSize(double size) { g_defaultFontSize = size; }
uint32_t NextSerial() { return ++g_serial; }

// Turns a handle into a record pointer, or null if the block is too small, cannot be locked or
// lacks the signature. The lock is dropped at once, yet the pointer stays usable because
// AllocRecord leaves its own lock on the block until FreeObject.
AnnObject *Resolve(ANNHANDLE h) {
    if (!h) return nullptr;
    // a dead or unknown handle has no size
    if (GlobalSize(h) < sizeof(AnnObject)) return nullptr;
    auto *p = static_cast<AnnObject *>(GlobalLock(h));
    if (!p) return nullptr;
    GlobalUnlock(h);
    if (p->signature != kSignature) return nullptr;
    return p;
}

ANNHANDLE HandleOf(const AnnObject *p) { return p ? p->self : nullptr; }

// The comparison is exact: a matrix that has picked up a rounding error of 1e-16 in a scale no
// longer counts as identity and takes the full transform.
bool IsIdentity(const Matrix &m) {
    return m.a == 1.0 && m.d == 1.0 && m.b == 0.0 && m.c == 0.0 && m.e == 0.0 && m.f == 0.0;
}

// This list and the one in IsPointListShape do not cover everything: kinds 1 and 16 are in
// neither, so a false here does not make a shape a point list.
bool IsRectShape(uint32_t kind) {
    switch (kind) {
    case 0: case 2: case 3: case 4: case 6: case 7: case 9: case 12: case 13: case 14: case 15: case 21: case 22:
        return true;
    default: return false;
    }
}

bool IsPointListShape(uint32_t kind) {
    switch (kind) {
    case 5: case 8: case 10: case 11: case 17: case 18: case 19: case 20: case 23: return true;
    default: return false;
    }
}

// Needs a non-null record. An object without a parent is its own root.
AnnObject *RootOf(AnnObject *p) {
    while (p->parent) p = p->parent;
    return p;
}

// Null means either that there was nothing to copy or that memory ran out. SetString and
// CopyString rule out the empty case first, so for them null is a failure.
char *DupString(const char *s) {
    if (!s || !*s) return nullptr;
    const size_t n = std::strlen(s) + 1;
    auto *d = static_cast<char *>(std::malloc(n));
    if (d) std::memcpy(d, s, n);
    return d;
}

// Null and "" are both stored as null and count as success. The old value is released before the
// copy, so s must not point into the field being set; after a failed copy the field is null.
bool SetString(char **field, const char *s) {
    FreeString(field);
    if (!s || !*s) return true;
    *field = DupString(s);
    return *field != nullptr;
}

namespace {
// Default strings every object starts with are shared, not copied: two or
// three small blocks per object were most of the allocator's work when
// large trees were loaded and freed.
const char kMillimetres[] = "mm";
const char kDegreeSign[] = {static_cast<char>(0xB0), 0}; // in the files' single-byte character set
const char kArial[] = "Arial";
const char kSansSerif[] = "MS Sans Serif";

// Compares addresses, not text: a heap copy of "mm" is not shared and still has to be freed.
bool Shared(const char *s) { return s == kMillimetres || s == kDegreeSign || s == kArial || s == kSansSerif; }

// Cannot fail, as nothing is allocated. The const is cast away only to fit the field's type: the
// characters must not be written through it, since many records point at the same array.
void SetShared(char **field, const char *s) {
    FreeString(field);
    *field = const_cast<char *>(s);
}
} // namespace

// Takes over s, which must be a heap block or null. If its text equals a default, the block is
// freed and the shared array returned; otherwise s comes back unchanged.
char *ShareDefault(char *s) {
    char *d = s ? SharedDefault(s, std::strlen(s)) : nullptr;
    if (!d) return s;
    std::free(s);
    return d;
}

// s needs no terminator, so a piece of a larger buffer will do. The lengths are compared first,
// which keeps memcmp inside d: ("mm", 2) finds kMillimetres, ("mmx", 3) finds nothing.
char *SharedDefault(const char *s, size_t n) {
    for (const char *d : {kMillimetres, kDegreeSign, kArial, kSansSerif})
        if (std::strlen(d) == n && std::memcmp(s, d, n) == 0) return const_cast<char *>(d);
    return nullptr;
}

// failed is set on error but never cleared, so a caller can pass one flag through a series of
// copies and test it once at the end. It must start out false.
char *CopyString(const char *s, bool *failed) {
    if (!s || !*s) return nullptr;
    if (Shared(s)) return const_cast<char *>(s);
    char *d = DupString(s);
    if (!d && failed) *failed = true;
    return d;
}

// The way to release any field that may hold a shared default: a plain free on one of those would
// hit static memory. Null is accepted, and the field is null afterwards, so a second call does
// nothing.
void FreeString(char **field) {
    if (!Shared(*field)) std::free(*field);
    *field = nullptr;
}

// Expects a zeroed record or one whose pointers are valid, since blocks already present are kept
// and strings are released before being replaced. The kind is stored first so that after a false
// result FreeObject can still pick the right kind data to free.
bool ApplyDefaults(AnnObject *p, uint32_t kind) {
    p->kind = kind;
    if (!p->handlePoints) {
        p->handlePoints = static_cast<PixPoint *>(std::calloc(4, sizeof(PixPoint)));
        if (!p->handlePoints) return false;
        p->handleCapacity = 4;
    }
    SetShared(&p->unitAbbrev, kMillimetres);
    SetShared(&p->angleAbbrev, kDegreeSign);
    bool ok = true;
    p->signature = kSignature;
    p->matrix = p->inverseMatrix = Matrix{1, 0, 0, 1, 0, 0};
    p->lineWidth = 1.0;
    p->lineStyle = ANN_LINE_SOLID;
    p->fillPattern = ANN_PATTERN_SOLID;
    p->fillMode = ANN_MODE_TRANSPARENT;
    p->polyFillMode = ANN_POLYFILL_WINDING;
    p->rop2 = ANN_ROP2_COPY;
    p->foreColor = 0x000000;
    p->backColor = 0xFFFFFF;
    p->visible = p->selected = 0;
    p->scalarX = p->scalarY = 1.0;
    p->offsetX = p->offsetY = 0.0;
    p->fontSize = g_defaultFontSize;
    p->showLockedIcon = 1;
    p->hyperlinkMenuEnable = 0;
    p->unit = ANN_UNIT_MILIMETERS;
    p->unitPrecision = 2;
    p->gaugeLength = 30.0;
    p->showNodes = 1;
    p->nodeGap = 0;
    p->acute = 1;
    p->angleUnit = ANN_ANGLE_DEGREES;
    p->anglePrecision = 2;
    p->arcRadius = 30.0;
    p->showName = 1;
    p->showFlags = 3;
    p->transparentColor = 0xFFFFFF;
    p->grouping = 0;
    // Y_InitBitmap gives a valid 1 x 1 header. Clearing the data bit afterwards marks it as empty,
    // so it is neither freed nor copied as a picture.
    Y_InitBitmap(&p->bitmap, 1, 1, 1);
    p->bitmap.uFlags &= ~0x0001u;

    // Settings common to notes and pushpins; they override the general defaults set above.
    auto note = [p] {
        SetShared(&p->fontName, kArial);
        p->backColor = 0x00FFFF;
        p->fillMode = ANN_MODE_OPAQUE;
        p->lineStyle = ANN_LINE_NULL;
    };
    switch (kind) {
    case ANN_OBJECT_CONTAINER:
        p->lineStyle = ANN_LINE_NULL;
        p->lineWidth = 0;
        break;
    case ANN_OBJECT_BUTTON:
        SetShared(&p->fontName, kSansSerif);
        p->backColor = kButtonFace;
        break;
    case ANN_OBJECT_HILITE:
        p->backColor = 0x00FFFF;
        p->fillMode = ANN_MODE_TRANSLUCENT;
        p->lineStyle = ANN_LINE_NULL;
        // Translucent fill and the AND raster operation go together; Y_AnnSetFillMode and
        // Y_AnnSetROP2 keep the same pairing later.
        p->rop2 = ANN_ROP2_AND;
        break;
    case ANN_OBJECT_NOTE: note(); break;
    case ANN_OBJECT_REDACT:
        p->backColor = 0x000000;
        p->foreColor = 0xFFFFFF;
        p->fillMode = ANN_MODE_OPAQUE;
        p->lineStyle = ANN_LINE_NULL;
        break;
    case ANN_OBJECT_TEXT: SetShared(&p->fontName, kArial); break;
    case ANN_OBJECT_AUTOMATION: {
        if (!p->kindData.automation)
            p->kindData.automation = static_cast<AutomationData *>(std::calloc(1, sizeof(AutomationData)));
        if (!p->kindData.automation) return false;
        AutomationData &a = *p->kindData.automation;
        std::memcpy(a.customColors, kStandardColors, sizeof kStandardColors);
        SetShared(&p->fontName, kArial);
        // This makes a heap copy, so it can fail. The result is not tested here but through the
        // null check near the end of the function.
        SetString(&a.buttonFontName, "MS Sans Serif");
        a.noteBackColor = a.hiliteBackColor = 0x00FFFF;
        a.redactBackColor = 0x000000;
        p->foreColor = 0x0000FF;
        a.autoFlags = 8 + 16 + 32;
        a.dialogFontSize = 8;
        // Owned by the automation data; FreeKindData deletes it and accepts a null font.
        a.dialogFont = CreateFontA(8, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
        break;
    }
    case ANN_OBJECT_RULER:
    case ANN_OBJECT_CROSSPRODUCT:
        SetShared(&p->fontName, kArial);
        p->bitmapDpiX = p->bitmapDpiY = 150.0;
        if (!NewMeasure(p)) return false;
        p->kindData.measure->pixelGaugeLength = p->gaugeLength;
        break;
    case ANN_OBJECT_POINT: p->transparent = 1; break;
    case ANN_OBJECT_PROTRACTOR:
        SetShared(&p->fontName, kArial);
        if (!NewMeasure(p)) return false;
        p->kindData.measure->angle.value = 0;
        p->showFlags = 0;
        break;
    case ANN_OBJECT_PUSHPIN:
        if (!p->kindData.secondaryBitmap)
            p->kindData.secondaryBitmap =
                static_cast<struct_YORL_Bitmap *>(std::calloc(1, sizeof(struct_YORL_Bitmap)));
        if (!p->kindData.secondaryBitmap) return false;
        Y_InitBitmap(p->kindData.secondaryBitmap, 1, 1, 1);
        p->kindData.secondaryBitmap->uFlags &= ~0x0001u;
        p->transparent = 1;
        note();
        break;
    default: break;
    }
    // copies of the library's pictures (empty when the library has none)
    if (kind == ANN_OBJECT_POINT && CopyBitmapInto(&p->bitmap, &Pictures().pointPicture) != 1) ok = false;
    // Has to come after the switch, which allocates secondaryBitmap. If the first copy fails, the
    // second is not tried.
    if (kind == ANN_OBJECT_PUSHPIN && (CopyBitmapInto(&p->bitmap, &Pictures().pushpinOpen) != 1 ||
                                       CopyBitmapInto(p->kindData.secondaryBitmap, &Pictures().pushpinClosed) != 1))
        ok = false;
    if ((kind == ANN_OBJECT_BUTTON || kind == ANN_OBJECT_NOTE || kind == ANN_OBJECT_TEXT ||
         kind == ANN_OBJECT_AUTOMATION || kind == ANN_OBJECT_RULER || kind == ANN_OBJECT_CROSSPRODUCT ||
         kind == ANN_OBJECT_PROTRACTOR || kind == ANN_OBJECT_PUSHPIN) && !p->fontName)
        ok = false;
    if (kind == ANN_OBJECT_AUTOMATION && !p->kindData.automation->buttonFontName) ok = false;
    return ok;
}

// The record comes back zeroed and still locked. That lock is held for the object's whole life and
// is released in FreeObject, so raw AnnObject pointers in the tree links stay valid.
AnnObject *AllocRecord() {
    // what Y_OsAllocInit makes, with the handle kept
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, sizeof(AnnObject));
    if (!h) return nullptr;
    auto *p = static_cast<AnnObject *>(GlobalLock(h));
    if (!p) {
        GlobalFree(h);
        return nullptr;
    }
    p->self = h;
    return p;
}

namespace {

// Kinds whose defaults own nothing but the handle array: their records are
// copied from a ready one.
bool PlainKind(uint32_t kind) {
    switch (kind) {
    case ANN_OBJECT_AUTOMATION: case ANN_OBJECT_RULER: case ANN_OBJECT_CROSSPRODUCT: case ANN_OBJECT_PROTRACTOR:
    case ANN_OBJECT_PUSHPIN: case ANN_OBJECT_POINT:
        return false;
    // The bound also protects the prototype table: a kind at or beyond kKinds takes the slower
    // path through ApplyDefaults and gets just the general defaults.
    default: return kind < kKinds;
    }
}

// A record of each plain kind with its defaults, less what is set per record
// (handle, handle array, font size, the bitmap's per-thread defaults).
const AnnObject &Prototype(uint32_t kind) {
    // Built once, on first use, and kept until the process ends. Slots of kinds that are not plain
    // stay zeroed, and InitRecord does not ask for them.
    static const auto *table = [] {
        auto *t = static_cast<AnnObject *>(std::calloc(kKinds, sizeof(AnnObject)));
        if (!t) std::abort();
        for (uint32_t k = 0; k < kKinds; ++k) {
            if (!PlainKind(k)) continue;
            ApplyDefaults(&t[k], k);
            // Each record needs a handle array of its own. Left in the prototype, the pointer
            // would be copied into every record and freed once per object. The shared default
            // strings may stay, as FreeString skips them.
            std::free(t[k].handlePoints);
            t[k].handlePoints = nullptr;
            t[k].handleCapacity = 0;
        }
        return t;
    }();
    return table[kind];
}

} // namespace

// Overwrites the whole record on both paths, so p may be uninitialised memory, as it is for batch
// blocks. After false the record is still consistent enough for FreeObject.
bool InitRecord(AnnObject *p, HGLOBAL h, uint32_t kind, const struct_YORL_Bitmap *blank) {
    if (!PlainKind(kind)) {
        std::memset(static_cast<void *>(p), 0, sizeof *p);
        p->self = h;
        return ApplyDefaults(p, kind);
    }
    std::memcpy(static_cast<void *>(p), &Prototype(kind), sizeof *p);
    p->self = h;
    // The prototype froze the size that was current when the table was built, so a later
    // SetDefaultFontSize would be missed without this line.
    p->fontSize = g_defaultFontSize;
    if (blank) {
        p->bitmap = *blank;
    } else {
        Y_InitBitmap(&p->bitmap, 1, 1, 1);
        p->bitmap.uFlags &= ~0x0001u;
    }
    p->handlePoints = static_cast<PixPoint *>(std::calloc(4, sizeof(PixPoint)));
    if (!p->handlePoints) return false;
    p->handleCapacity = 4;
    return true;
}

RecordBatch::RecordBatch() {
    Y_InitBitmap(&blank_, 1, 1, 1);
    blank_.uFlags &= ~0x0001u;
}

// Frees just the blocks not yet handed out: with count_ 16 and next_ 5, the last 11. Records
// already taken belong to their callers.
RecordBatch::~RecordBatch() {
    for (uint32_t i = next_; i < count_; ++i) GlobalFree(handles_[i]);
}

// Hands out the next block of the current piece and fetches a new piece when it is used up. Null
// means out of memory; the caller owns the result and releases it with FreeObject.
AnnObject *RecordBatch::Take(uint32_t kind) {
    if (next_ == count_) {
        // pieces grow with the load, up to what stays below the allocator's mapping size
        count_ = next_ = 0;
        const UINT n = YxGlobalAllocMany(GMEM_MOVEABLE | GMEM_SHARE, sizeof(AnnObject), want_, handles_, records_);
        if (n == 0) {
            // one record the ordinary way
            AnnObject *p = AllocRecord();
            if (p && !InitRecord(p, p->self, kind)) {
                FreeObject(p);
                return nullptr;
            }
            return p;
        }
        count_ = n;
        // The test comes before the doubling, so kMaxBatch should be the starting value times a
        // power of two: 16, 32, 64 stops exactly at 64, while 24 would go on to 48 and 96.
        if (want_ < kMaxBatch) want_ *= 2;
    }
    auto *p = static_cast<AnnObject *>(records_[next_]);
    // next_ moves on even when the setup fails. FreeObject then releases that block, and the
    // destructor does not free it a second time.
    if (!InitRecord(p, handles_[next_++], kind, &blank_)) {
        FreeObject(p);
        return nullptr;
    }
    return p;
}

AnnObject *NewObject(uint32_t kind) {
    AnnObject *p = AllocRecord();
    if (!p) return nullptr;
    if (!ApplyDefaults(p, kind)) {
        FreeObject(p);
        return nullptr;
    }
    return p;
}

// p->kind decides which pointer is released, so it must still be the kind that the data was made
// for. Pointers are reset to null, which makes a repeated call harmless.
void FreeKindData(AnnObject *p) {
    switch (p->kind) {
    case ANN_OBJECT_AUTOMATION: {
        if (!p->kindData.automation) break;
        AutomationData &a = *p->kindData.automation;
        if (a.undoList) {
            // The list ends with a null handle. Its entries are owned objects, and Resolve passes
            // over handles that are no longer alive.
            for (ANNHANDLE *u = a.undoList; *u; ++u)
                if (AnnObject *t = Resolve(*u)) FreeObject(t);
            std::free(a.undoList);
        }
        if (a.autoTexts) {
            for (int i = 0; i < kMenuItems; ++i) std::free(a.autoTexts[i]);
            std::free(a.autoTexts);
        }
        FreeString(&a.buttonFontName);
        FreeString(&a.tabDialogCaption);
        std::free(a.tabPages);
        std::free(a.captureSettings);
        if (a.dialogFont) DeleteObject(reinterpret_cast<HGDIOBJ>(a.dialogFont));
        std::free(p->kindData.automation);
        p->kindData.automation = nullptr;
        break;
    }
    case ANN_OBJECT_PUSHPIN:
        if (p->kindData.secondaryBitmap) FreeBitmap(p->kindData.secondaryBitmap);
        std::free(p->kindData.secondaryBitmap);
        p->kindData.secondaryBitmap = nullptr;
        break;
    case ANN_OBJECT_RULER:
    case ANN_OBJECT_CROSSPRODUCT:
    case ANN_OBJECT_PROTRACTOR:
        if (p->kindData.measure) {
            FreeLabel(p->kindData.measure->angle);
            FreeLabel(p->kindData.measure->length1);
            FreeLabel(p->kindData.measure->length2);
        }
        std::free(p->kindData.measure);
        p->kindData.measure = nullptr;
        break;
    default: break;
    }
}

// Swaps only the kind and its private data; colours, font, text and points of p stay as they were.
// The fresh record is made first, so when memory runs out p is unchanged.
bool ChangeKind(AnnObject *p, uint32_t kind) {
    if (p->kind == kind) return true;
    // the new kind's own data with its defaults, taken from a fresh record
    AnnObject *fresh = NewObject(kind);
    if (!fresh) return false;
    FreeKindData(p);
    p->kindData = fresh->kindData;
    // The data now belongs to p. Without clearing these pointers, freeing the fresh record would
    // free it too.
    std::memset(&fresh->kindData, 0, sizeof fresh->kindData);
    p->kind = kind;
    FreeObject(fresh);
    return true;
}

// Frees the object and everything below it, but does not touch the parent or sibling links around
// it. An object that is part of a living tree must be unlinked first.
void FreeObject(AnnObject *p) {
    if (!p) return;
    // A container that still has children (a partly built tree) takes them along.
    AnnObject *c = p->firstChild;
    while (c) {
        // Read before the call, because the child's memory is gone afterwards.
        AnnObject *next = c->nextSibling;
        FreeObject(c);
        c = next;
    }
    p->firstChild = nullptr;
    std::free(p->points);
    std::free(p->handlePoints);
    std::free(p->menuState);
    FreeString(&p->text);
    FreeString(&p->fontName);
    FreeBitmap(&p->bitmap);
    FreeString(&p->unitAbbrev);
    FreeString(&p->angleAbbrev);
    FreeString(&p->lockKey);
    FreeString(&p->hyperlinkText);
    FreeString(&p->name);
    FreeString(&p->userName);
    FreeMetaBitmap(&p->metafile);
    FreeKindData(p);
    FreeDefineState(p);
    FreeHitCache(p);
    // Cleared before the block is released, so that Resolve turns down the old handle should the
    // memory still be readable.
    p->signature = 0;
    // The handle is stored inside the block being freed, so it is fetched first. The unlock
    // matches the lock left by AllocRecord.
    HGLOBAL h = p->self;
    GlobalUnlock(h);
    GlobalFree(h);
}

} // namespace yx::ann
