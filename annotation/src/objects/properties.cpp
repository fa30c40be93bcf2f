// Object properties: the one walk behind every setter, the one reader behind
// every getter, and the property exports of the record's basic fields.
#include "ann_internal.h"
#include "properties.h"
#include "export_guard.h"

#include <yx/yxdisplay.h>

#include <cstdlib>
#include <cstring>

namespace yx::ann {

// Applies a change to start, or with ANN_FLAG_NOTTHIS to its children instead, and goes deeper
// with ANN_FLAG_RECURSE. Returns 1 or the first other status. There is no rollback: objects
// visited before a failure keep the new value.
int PropertyWalk(AnnObject *start, uint32_t flags, const PropDef &def, const char *users, const ApplyFn &apply) {
    // A property without a menu item has nothing to check against, so the flag is dropped rather
    // than filtering on a meaningless index.
    if (def.menuItem < 0) flags &= ~ANN_FLAG_CHECKMENU;
    const bool siblings = flags & ANN_FLAG_NOTTHIS;
    // One loop serves both cases: without ANN_FLAG_NOTTHIS it runs once, for start alone, and its
    // siblings are not visited.
    for (AnnObject *p = siblings ? start->firstChild : start; p; p = siblings ? p->nextSibling : nullptr) {
        // Only the filter flags are passed on; the flags that steer the walk itself are masked
        // out.
        const bool pass = PassesFilters(
            p, flags & (ANN_FLAG_SELECTED | ANN_FLAG_NOTCONTAINER | ANN_FLAG_CHECKMENU | ANN_FLAG_USER), def.menuItem,
            users);
        if (pass) {
            const bool fits = InSet(def.set, p->kind) && (!def.refuse || !def.refuse(p));
            // An object that lacks the property is an error only when it was addressed without
            // recursion. A line width set on a whole tree thus passes quietly over kinds outside
            // kSetLine, while the same call on one such object returns YX_ERR_NOT_AVAILABLE.
            if (!fits && !(flags & ANN_FLAG_RECURSE) && !def.skipOthers) return YX_ERR_NOT_AVAILABLE;
            if (fits) {
                const bool noInval = flags & ANN_FLAG_NOINVALIDATE;
                // The area is invalidated before and after the change: first where the object was,
                // then where it is. With only the second call, an object that shrinks would leave
                // its old outline on screen. A selection change touches only the handles.
                if (!def.selection && !noInval) InvalidateArea(p, Inval::Whole);
                if (def.selection && !noInval) InvalidateArea(p, Inval::Handles);
                const int st = apply(p);
                // Runs, like the invalidation after it, before the status is looked at, because a
                // failed change may already have altered the object: SetString, for example,
                // leaves the field null.
                UpdateGeometryTree(p);
                if (!noInval) InvalidateArea(p, def.selection ? Inval::Handles : Inval::Whole);
                if (st != 1) return st;
                // Selecting one member of a grouping container selects the others too.
                // kFlagNoSpread keeps each sibling from starting the same round again, which would
                // never end. The walk over the parent's children meets p once more, so a selection
                // change must give the same result when applied twice.
                if (def.selection && !(flags & kFlagNoSpread) && p->parent && p->parent->grouping) {
                    const int g = PropertyWalk(p->parent,
                                               flags | ANN_FLAG_NOTTHIS | ANN_FLAG_NOTCONTAINER | kFlagNoSpread, def,
                                               users, apply);
                    if (g != 1) return g;
                }
            }
        }
        // Stands outside the filter test on purpose: a container that is filtered out still has
        // its children visited. Adding ANN_FLAG_NOTTHIS makes the inner walk begin with the
        // children, so for a container C holding A and B the order is C, A, B.
        if ((flags & ANN_FLAG_RECURSE) && p->firstChild) {
            const int st = PropertyWalk(p, flags | ANN_FLAG_NOTTHIS, def, users, apply);
            if (st != 1) return st;
        }
    }
    return 1;
}

namespace {

// The value is stored as given; range checks belong in the exported setter, before this call. The
// member pointer lets one walk serve every field of this type.
int SetU32(ANNHANDLE h, uint32_t flags, PropDef def, uint32_t AnnObject::*field, uint32_t v) {
    AnnObject *p = Resolve(h);
    if (!p) return YX_ERR_PARAMETER;
    return PropertyWalk(p, flags, def, nullptr, [&](AnnObject *o) {
        o->*field = v;
        return 1;
    });
}
int SetI32(ANNHANDLE h, uint32_t flags, PropDef def, int32_t AnnObject::*field, int32_t v) {
    AnnObject *p = Resolve(h);
    if (!p) return YX_ERR_PARAMETER;
    return PropertyWalk(p, flags, def, nullptr, [&](AnnObject *o) {
        o->*field = v;
        return 1;
    });
}
int SetDouble(ANNHANDLE h, uint32_t flags, PropDef def, double AnnObject::*field, double v) {
    AnnObject *p = Resolve(h);
    if (!p) return YX_ERR_PARAMETER;
    return PropertyWalk(p, flags, def, nullptr, [&](AnnObject *o) {
        o->*field = v;
        return 1;
    });
}
// Every object visited gets a copy of its own. When memory runs out the walk stops there: earlier
// objects hold the new text and the current one holds none.
int SetStr(ANNHANDLE h, uint32_t flags, PropDef def, char *AnnObject::*field, const char *v) {
    AnnObject *p = Resolve(h);
    if (!p) return YX_ERR_PARAMETER;
    return PropertyWalk(p, flags, def, nullptr,
                        [&](AnnObject *o) { return SetString(&(o->*field), v) ? 1 : YX_ERR_NO_MEMORY; });
}

// Reads the addressed object alone, with no walk and no filters. On an error the output is left
// untouched.
template <class T> int Get(ANNHANDLE h, uint32_t set, T AnnObject::*field, T *out) {
    AnnObject *p = Resolve(h);
    if (!p || !out) return YX_ERR_PARAMETER;
    if (!InSet(set, p->kind)) return YX_ERR_NOT_AVAILABLE;
    *out = p->*field;
    return 1;
}
// Copies without a length limit, so out must have room for the length reported by GetStrLen plus
// the terminator: 6 bytes for "Arial". A null field reads as an empty string.
int GetStr(ANNHANDLE h, uint32_t set, char *AnnObject::*field, char *out) {
    AnnObject *p = Resolve(h);
    if (!p || !out) return YX_ERR_PARAMETER;
    if (!InSet(set, p->kind)) return YX_ERR_NOT_AVAILABLE;
    const char *s = p->*field;
    std::strcpy(out, s ? s : "");
    return 1;
}
// Counts the characters without the terminator; an unset string has length 0.
int GetStrLen(ANNHANDLE h, uint32_t set, char *AnnObject::*field, uint32_t *out) {
    AnnObject *p = Resolve(h);
    if (!p || !out) return YX_ERR_PARAMETER;
    if (!InSet(set, p->kind)) return YX_ERR_NOT_AVAILABLE;
    const char *s = p->*field;
    *out = s ? static_cast<uint32_t>(std::strlen(s)) : 0;
    return 1;
}

void FreeBitmapOf(struct_YORL_Bitmap *b) {
    if (b->uFlags & 1) Y_FreeBitmap(b);
}

// A ruler's text is its first length label, not p->text. The measure block must exist, which
// ApplyDefaults and ChangeKind ensure by failing when it cannot be allocated.
const char *RulerText(const AnnObject *p) { return p->kindData.measure->length1.text; }

} // namespace

// Replaces the contents of dst with a copy of src. A null or empty source is not an error: dst
// ends up empty and the result is 1, which is how a picture is removed. dst must be an initialised
// header, because its old data is freed first, and it must not be the same bitmap as src.
int CopyBitmapInto(struct_YORL_Bitmap *dst, struct_YORL_Bitmap *src) {
    FreeBitmapOf(dst);
    Y_InitBitmap(dst, 1, 1, 1);
    dst->uFlags &= ~1u;
    if (!src || !(src->uFlags & 1)) return 1;
    const int st = Y_CopyBitmap(dst, src);
    // After a failed copy the header may be half filled. Resetting it to empty keeps a later free
    // from acting on it.
    if (st != 1) {
        Y_InitBitmap(dst, 1, 1, 1);
        dst->uFlags &= ~1u;
    }
    return st;
}

} // namespace yx::ann

using namespace yx::ann;

// Makes a setter and getter pair for one int field that every kind has. The value is stored
// unchanged rather than reduced to 0 or 1, so the getter returns exactly what was set.
#define YX_FLAG_PROP(SetName, GetName, field, menu)                                                                    \
    YX_API int SetName(ANNHANDLE h, int v, uint32_t f) try {                                                          \
        return SetI32(h, f, PropDef{kSetAll, menu}, &AnnObject::field, v);                                            \
    } YX_CATCH(-1)                                                                                                     \
    YX_API int GetName(ANNHANDLE h, int *out) try { return Get(h, kSetAll, &AnnObject::field, out); } YX_CATCH(-1)

// All four flags share the font entry of the menu, so with ANN_FLAG_CHECKMENU they are filtered by
// the same item.
YX_FLAG_PROP(Y_AnnSetFontUnderline, Y_AnnGetFontUnderline, fontUnderline, ANN_AUTOTEXT_MENU_FONT)
YX_FLAG_PROP(Y_AnnSetFontStrikeThrough, Y_AnnGetFontStrikeThrough, fontStrikeThrough, ANN_AUTOTEXT_MENU_FONT)
YX_FLAG_PROP(Y_AnnSetFontItalic, Y_AnnGetFontItalic, fontItalic, ANN_AUTOTEXT_MENU_FONT)
YX_FLAG_PROP(Y_AnnSetFontBold, Y_AnnGetFontBold, fontBold, ANN_AUTOTEXT_MENU_FONT)
#undef YX_FLAG_PROP

YX_API int Y_AnnSetVisible(ANNHANDLE h, int v, uint32_t f, const char *users) try {
    AnnObject *p = Resolve(h);
    if (!p) return YX_ERR_PARAMETER;
    return PropertyWalk(p, f, PropDef{kSetAll, kNoMenuItem}, users, [&](AnnObject *o) {
        // Showing an object that has a user name requires that name in the caller's list, whatever
        // the flags say. Hiding needs no such match.
        if (v && o->userName && *o->userName) {
            // the owner's name must be a whole entry of the caller's list
            AnnObject probe{};
            // The probe carries nothing but the name, so the test cannot be swayed by the object's
            // other fields. It borrows the pointer and must not free it.
            probe.userName = o->userName;
            // A mismatch counts as success: the object is left as it is and the walk goes on to
            // the next one.
            if (!UserPasses(&probe, users)) return 1;
        }
        o->visible = v;
        // A hidden object must not stay selected. Y_AnnSetSelected keeps the other half of this
        // rule by ignoring objects that are not visible. Showing an object again does not bring
        // the selection back.
        if (!v) o->selected = 0;
        return 1;
    });
} YX_CATCH(-1)
YX_API int Y_AnnGetVisible(ANNHANDLE h, int *out) try { return Get(h, kSetAll, &AnnObject::visible, out); } YX_CATCH(-1)

YX_API int Y_AnnSetSelected(ANNHANDLE h, int v, uint32_t f) try {
    AnnObject *p = Resolve(h);
    if (!p) return YX_ERR_PARAMETER;
    PropDef def{kSetAll, kNoMenuItem};
    // Makes the walk redraw handles instead of whole objects and spread the change through a
    // grouping parent.
    def.selection = true;
    return PropertyWalk(p, f, def, nullptr, [&](AnnObject *o) {
        // Locked and hidden objects are passed over without an error, and that goes for clearing
        // the selection as well as for setting it. An empty lock key counts as unlocked.
        if ((o->lockKey && *o->lockKey) || !o->visible) return 1;
        o->selected = v;
        return 1;
    });
} YX_CATCH(-1)
YX_API int Y_AnnGetSelected(ANNHANDLE h, int *out) try {
    return Get(h, kSetAll, &AnnObject::selected, out);
} YX_CATCH(-1)

YX_API int Y_AnnSetTag(ANNHANDLE h, uint32_t v, uint32_t f) try {
    return SetU32(h, f, PropDef{kSetAll, kNoMenuItem}, &AnnObject::tag, v);
} YX_CATCH(-1)
YX_API int Y_AnnGetTag(ANNHANDLE h, uint32_t *out) try { return Get(h, kSetAll, &AnnObject::tag, out); } YX_CATCH(-1)

YX_API int Y_AnnSetFontSize(ANNHANDLE h, double v, uint32_t f) try {
    if (!Resolve(h)) return YX_ERR_PARAMETER;
    // Zero is accepted; only negative sizes are refused, before any object has been changed.
    if (v < 0) return YX_ERR_PARAMETER;
    return SetDouble(h, f, PropDef{kSetAll, ANN_AUTOTEXT_MENU_FONT}, &AnnObject::fontSize, v);
} YX_CATCH(-1)
YX_API int Y_AnnGetFontSize(ANNHANDLE h, double *out) try {
    return Get(h, kSetAll, &AnnObject::fontSize, out);
} YX_CATCH(-1)

YX_API int Y_AnnSetFontName(ANNHANDLE h, const char *v, uint32_t f) try {
    // A null or empty name clears the field, and the getter then returns "".
    return SetStr(h, f, PropDef{kSetAll, ANN_AUTOTEXT_MENU_FONT}, &AnnObject::fontName, v);
} YX_CATCH(-1)
YX_API int Y_AnnGetFontName(ANNHANDLE h, char *out) try {
    return GetStr(h, kSetAll, &AnnObject::fontName, out);
} YX_CATCH(-1)
YX_API int Y_AnnGetFontNameLen(ANNHANDLE h, uint32_t *out) try {
    return GetStrLen(h, kSetAll, &AnnObject::fontName, out);
} YX_CATCH(-1)

YX_API int Y_AnnSetForeColor(ANNHANDLE h, COLORREF v, uint32_t f) try {
    return SetU32(h, f, PropDef{kSetAll, ANN_AUTOTEXT_MENU_FOREGROUNDCOLOR}, &AnnObject::foreColor, v);
} YX_CATCH(-1)
YX_API int Y_AnnGetForeColor(ANNHANDLE h, COLORREF *out) try {
    return Get(h, kSetAll, &AnnObject::foreColor, out);
} YX_CATCH(-1)
YX_API int Y_AnnSetBackColor(ANNHANDLE h, COLORREF v, uint32_t f) try {
    return SetU32(h, f, PropDef{kSetAll, ANN_AUTOTEXT_MENU_BACKGROUNDCOLOR}, &AnnObject::backColor, v);
} YX_CATCH(-1)
YX_API int Y_AnnGetBackColor(ANNHANDLE h, COLORREF *out) try {
    return Get(h, kSetAll, &AnnObject::backColor, out);
} YX_CATCH(-1)

YX_API int Y_AnnSetLineWidth(ANNHANDLE h, double v, uint32_t f) try {
    // Zero is a valid width; containers start with it.
    if (!Resolve(h) || v < 0) return YX_ERR_PARAMETER;
    return SetDouble(h, f, PropDef{kSetLine, ANN_AUTOTEXT_MENU_LINE}, &AnnObject::lineWidth, v);
} YX_CATCH(-1)
YX_API int Y_AnnGetLineWidth(ANNHANDLE h, double *out) try {
    return Get(h, kSetLine, &AnnObject::lineWidth, out);
} YX_CATCH(-1)
YX_API int Y_AnnSetLineStyle(ANNHANDLE h, uint32_t v, uint32_t f) try {
    // Styles run from 0 to 5. The check is made here because SetU32 stores whatever it is given.
    if (!Resolve(h) || v >= 6) return YX_ERR_PARAMETER;
    return SetU32(h, f, PropDef{kSetLine, ANN_AUTOTEXT_MENU_LINE}, &AnnObject::lineStyle, v);
} YX_CATCH(-1)
YX_API int Y_AnnGetLineStyle(ANNHANDLE h, uint32_t *out) try {
    return Get(h, kSetLine, &AnnObject::lineStyle, out);
} YX_CATCH(-1)
YX_API int Y_AnnSetFillPattern(ANNHANDLE h, uint32_t v, uint32_t f) try {
    // Patterns run from 0 to 6; kinds outside kSetPattern have none.
    if (!Resolve(h) || v >= 7) return YX_ERR_PARAMETER;
    return SetU32(h, f, PropDef{kSetPattern, ANN_AUTOTEXT_MENU_FILL}, &AnnObject::fillPattern, v);
} YX_CATCH(-1)
YX_API int Y_AnnGetFillPattern(ANNHANDLE h, uint32_t *out) try {
    return Get(h, kSetPattern, &AnnObject::fillPattern, out);
} YX_CATCH(-1)

YX_API int Y_AnnSetFillMode(ANNHANDLE h, uint32_t v, uint32_t f) try {
    AnnObject *p = Resolve(h);
    if (!p || v > 2) return YX_ERR_PARAMETER;
    // Translucent is refused outright when the addressed object is itself a text. Texts met
    // further down in a recursive walk are skipped inside the callback instead, so one text does
    // not stop the change for a whole container.
    if (v == ANN_MODE_TRANSLUCENT && p->kind == ANN_OBJECT_TEXT) return YX_ERR_PARAMETER;
    return PropertyWalk(p, f, PropDef{kSetFillMode, ANN_AUTOTEXT_MENU_FILL}, nullptr, [&](AnnObject *o) {
        if (v == ANN_MODE_TRANSLUCENT && o->kind == ANN_OBJECT_TEXT) return 1; // a text is never translucent
        // Keeps the raster operation in step with the fill. Translucent forces AND, and going back
        // to opaque turns AND into COPY. Any other operation survives an opaque fill, and a
        // transparent fill leaves rop2 alone.
        if (InSet(kSetRop2, o->kind)) {
            if (v == ANN_MODE_TRANSLUCENT)
                o->rop2 = ANN_ROP2_AND;
            else if (v == ANN_MODE_OPAQUE && o->rop2 == ANN_ROP2_AND)
                o->rop2 = ANN_ROP2_COPY;
        }
        o->fillMode = v;
        return 1;
    });
} YX_CATCH(-1)
YX_API int Y_AnnGetFillMode(ANNHANDLE h, uint32_t *out) try {
    return Get(h, kSetFillMode, &AnnObject::fillMode, out);
} YX_CATCH(-1)

YX_API int Y_AnnSetPolyFillMode(ANNHANDLE h, uint32_t v, uint32_t f) try {
    // Two modes exist, 0 and 1.
    if (!Resolve(h) || v >= 2) return YX_ERR_PARAMETER;
    return SetU32(h, f, PropDef{kSetPolyFill, ANN_AUTOTEXT_MENU_FILL}, &AnnObject::polyFillMode, v);
} YX_CATCH(-1)
YX_API int Y_AnnGetPolyFillMode(ANNHANDLE h, uint32_t *out) try {
    return Get(h, kSetPolyFill, &AnnObject::polyFillMode, out);
} YX_CATCH(-1)

YX_API int Y_AnnSetROP2(ANNHANDLE h, uint32_t v, uint32_t f) try {
    AnnObject *p = Resolve(h);
    if (!p) return YX_ERR_PARAMETER;
    // Looks at the addressed object only. For objects reached by recursion, membership in kSetRop2
    // decides.
    if (p->kind == ANN_OBJECT_HILITE || p->kind == ANN_OBJECT_REDACT || p->kind == ANN_OBJECT_TEXT)
        return YX_ERR_PARAMETER;
    return PropertyWalk(p, f, PropDef{kSetRop2, ANN_AUTOTEXT_MENU_ROP2}, nullptr, [&](AnnObject *o) {
        // The counterpart of the rule in Y_AnnSetFillMode. A transparent object stays transparent;
        // otherwise AND makes it translucent and any other operation makes it opaque. An opaque
        // rectangle given ANN_ROP2_AND, for example, reads back as translucent.
        if (InSet(kSetFillMode, o->kind) && o->fillMode != ANN_MODE_TRANSPARENT)
            o->fillMode = v == ANN_ROP2_AND ? ANN_MODE_TRANSLUCENT : ANN_MODE_OPAQUE;
        o->rop2 = v;
        return 1;
    });
} YX_CATCH(-1)
YX_API int Y_AnnGetROP2(ANNHANDLE h, uint32_t *out) try { return Get(h, kSetRop2, &AnnObject::rop2, out); } YX_CATCH(-1)

YX_API int Y_AnnSetTransparent(ANNHANDLE h, int v, uint32_t f) try {
    return SetI32(h, f, PropDef{kSetTransparent, ANN_AUTOTEXT_MENU_TRANSPARENT}, &AnnObject::transparent, v);
} YX_CATCH(-1)
YX_API int Y_AnnGetTransparent(ANNHANDLE h, int *out) try {
    return Get(h, kSetTransparent, &AnnObject::transparent, out);
} YX_CATCH(-1)

YX_API int Y_AnnSetTransparentColor(ANNHANDLE h, COLORREF v, uint32_t f) try {
    AnnObject *p = Resolve(h);
    if (!p) return YX_ERR_PARAMETER;
    return PropertyWalk(p, f, PropDef{kSetTransparent, ANN_AUTOTEXT_MENU_TRANSPARENTCOLOR}, nullptr,
                        [&](AnnObject *o) {
                            o->transparentColor = v;
                            // The colour is stored in any case, but a region can be made only from
                            // a bitmap that holds data. The result of this call does not affect
                            // the status returned.
                            if (o->bitmap.uFlags & 1) Y_SetBitmapRgnColor(&o->bitmap, v, 6);
                            return 1;
                        });
} YX_CATCH(-1)
YX_API int Y_AnnGetTransparentColor(ANNHANDLE h, COLORREF *out) try {
    return Get(h, kSetTransparent, &AnnObject::transparentColor, out);
} YX_CATCH(-1)

YX_API int Y_AnnSetText(ANNHANDLE h, const char *v, uint32_t f) try {
    AnnObject *p = Resolve(h);
    if (!p) return YX_ERR_PARAMETER;
    PropDef def{kSetText, ANN_AUTOTEXT_MENU_TEXT};
    // A ruler's text comes from its measurement, so it can be read but not set. A direct call
    // returns YX_ERR_NOT_AVAILABLE, while a recursive walk skips the ruler.
    def.refuse = [](const AnnObject *o) { return o->kind == ANN_OBJECT_RULER; };
    return PropertyWalk(p, f, def, nullptr, [&](AnnObject *o) {
        // A stamp shows one thing at a time: giving it a text drops its bitmap and metafile.
        // Y_AnnSetBitmap does the reverse.
        if (o->kind == ANN_OBJECT_STAMP) {
            FreeBitmapOf(&o->bitmap);
            FreeMetaBitmap(&o->metafile);
        }
        return SetString(&o->text, v) ? 1 : YX_ERR_NO_MEMORY;
    });
} YX_CATCH(-1)
YX_API int Y_AnnGetText(ANNHANDLE h, char *out) try {
    AnnObject *p = Resolve(h);
    if (!p || !out) return YX_ERR_PARAMETER;
    if (!InSet(kSetText, p->kind)) return YX_ERR_NOT_AVAILABLE;
    // Must choose the same source as Y_AnnGetTextLen, since callers size the buffer from that
    // length plus one for the terminator.
    const char *s = p->kind == ANN_OBJECT_RULER ? RulerText(p) : p->text;
    std::strcpy(out, s ? s : "");
    return 1;
} YX_CATCH(-1)
YX_API int Y_AnnGetTextLen(ANNHANDLE h, uint32_t *out) try {
    AnnObject *p = Resolve(h);
    if (!p || !out) return YX_ERR_PARAMETER;
    if (!InSet(kSetText, p->kind)) return YX_ERR_NOT_AVAILABLE;
    const char *s = p->kind == ANN_OBJECT_RULER ? RulerText(p) : p->text;
    *out = s ? static_cast<uint32_t>(std::strlen(s)) : 0;
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnSetBitmap(ANNHANDLE h, struct_YORL_Bitmap *v, uint32_t f) try {
    AnnObject *p = Resolve(h);
    if (!p) return YX_ERR_PARAMETER;
    // Each object receives its own copy, so the caller keeps v. Passing null or an empty bitmap
    // removes the picture and succeeds.
    return PropertyWalk(p, f, PropDef{kSetBitmap, kNoMenuItem}, nullptr, [&](AnnObject *o) {
        // The text and metafile go before the copy is tried, so a stamp whose copy fails is left
        // with no content.
        if (o->kind == ANN_OBJECT_STAMP) {
            FreeString(&o->text);
            FreeMetaBitmap(&o->metafile);
        }
        return CopyBitmapInto(&o->bitmap, v);
    });
} YX_CATCH(-1)
YX_API int Y_AnnGetBitmap(ANNHANDLE h, struct_YORL_Bitmap *out) try {
    AnnObject *p = Resolve(h);
    if (!p || !out) return YX_ERR_PARAMETER;
    if (!InSet(kSetBitmap, p->kind)) return YX_ERR_NOT_AVAILABLE;
    // Cleared first, so that a caller who gets YX_ERR_BITMAP is left holding an all-zero header
    // rather than old contents. The assignment further down copies the header only: its data still
    // belongs to the object, so the caller must not free it or use it after the object's bitmap is
    // replaced.
    std::memset(out, 0, sizeof *out);
    if (!(p->bitmap.uFlags & 1)) return YX_ERR_BITMAP;
    *out = p->bitmap;
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnSetWnd(ANNHANDLE h, HWND w) try {
    AnnObject *p = Resolve(h);
    if (!p) return YX_ERR_PARAMETER;
    // The window belongs to the whole tree. The walk starts at the root whichever object was
    // addressed, and no filter flags are given, so hidden and locked objects get it too.
    return PropertyWalk(RootOf(p), ANN_FLAG_RECURSE, PropDef{kSetAll, kNoMenuItem}, nullptr, [&](AnnObject *o) {
        o->window = w;
        return 1;
    });
} YX_CATCH(-1)
YX_API int Y_AnnGetWnd(ANNHANDLE h, HWND *out) try { return Get(h, kSetAll, &AnnObject::window, out); } YX_CATCH(-1)

YX_API int Y_AnnSetUserMode(ANNHANDLE h, uint32_t v) try {
    AnnObject *p = Resolve(h);
    if (!p || v > 1) return YX_ERR_PARAMETER;
    // Like the window, the mode is set on the entire tree from the root down; it is 0 or 1.
    return PropertyWalk(RootOf(p), ANN_FLAG_RECURSE, PropDef{kSetAll, kNoMenuItem}, nullptr, [&](AnnObject *o) {
        o->userMode = v;
        return 1;
    });
} YX_CATCH(-1)
YX_API int Y_AnnGetUserMode(ANNHANDLE h, uint32_t *out) try {
    return Get(h, kSetAll, &AnnObject::userMode, out);
} YX_CATCH(-1)
YX_API int Y_AnnGetType(ANNHANDLE h, uint32_t *out) try { return Get(h, kSetAll, &AnnObject::kind, out); } YX_CATCH(-1)
YX_API int Y_AnnGetActiveState(ANNHANDLE h, uint32_t *out) try {
    return Get(h, kSetActive, &AnnObject::activeState, out);
} YX_CATCH(-1)

YX_API int Y_AnnSetRect(ANNHANDLE h, const ANNRECT *r) try {
    AnnObject *p = Resolve(h);
    if (!p || !r) return YX_ERR_PARAMETER;
    // These kinds are defined by their points, which a rectangle cannot describe; Y_AnnSetPoints
    // sets most of them. The test is on the addressed object alone, as this setter does no walk.
    switch (p->kind) {
    case ANN_OBJECT_FREEHAND: case ANN_OBJECT_POLYGON: case ANN_OBJECT_POLYLINE: case ANN_OBJECT_AUTOMATION:
    case ANN_OBJECT_RULER: case ANN_OBJECT_CROSSPRODUCT: case ANN_OBJECT_POINT: case ANN_OBJECT_PROTRACTOR:
    case ANN_OBJECT_FREEHANDHOTSPOT:
        return YX_ERR_PARAMETER;
    default: break;
    }
    // Three corners, top left, bottom left and bottom right, are enough to fix the fourth. A
    // rectangle from (10,20) to (110,70) gives (10,20), (10,70) and (110,70).
    p->corners[0] = ANNPOINT{r->left, r->top};
    p->corners[1] = ANNPOINT{r->left, r->bottom};
    p->corners[2] = ANNPOINT{r->right, r->bottom};
    if (p->kind == ANN_OBJECT_POINTER) {
        // The ends run opposite to the points stored below: with the same rectangle, end 0 is
        // (110,70) and end 1 is (10,20).
        p->pointerEnds[0] = ANNPOINT{r->right, r->bottom};
        p->pointerEnds[1] = ANNPOINT{r->left, r->top};
    }
    // Runs for an object without points. Both arrays are secured before points and pointCount are
    // set, so a failure here does not leave a count without an array. Later calls reuse the array
    // and overwrite its first two entries.
    if (!p->points) {
        auto *pts = static_cast<ANNPOINT *>(std::calloc(4, sizeof(ANNPOINT)));
        if (!pts) return YX_ERR_NO_MEMORY;
        // The record normally starts with four handles, so growing is needed only if the array has
        // been dropped, as Y_AnnSetPoints does when it empties an object.
        if (p->handleCapacity < 4) {
            auto *hp = static_cast<PixPoint *>(std::realloc(p->handlePoints, 4 * sizeof(PixPoint)));
            if (!hp) {
                std::free(pts);
                return YX_ERR_NO_MEMORY;
            }
            p->handlePoints = hp;
            p->handleCapacity = 4;
        }
        p->points = pts;
        p->pointCount = 2;
    }
    p->points[0] = ANNPOINT{r->left, r->top};
    p->points[1] = ANNPOINT{r->right, r->bottom};
    Invalidate(p, Inval::Whole);
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnGetRect(ANNHANDLE h, ANNRECT *out) try {
    AnnObject *p = Resolve(h);
    // Returns the stored extent, not the corners given to Y_AnnSetRect.
    if (!p || !out) return YX_ERR_PARAMETER;
    *out = p->extent;
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnGetBoundingRect(ANNHANDLE h, RECT *out) try {
    AnnObject *p = Resolve(h);
    // Returns the stored pixel bounds in integer coordinates, as opposed to the extent from
    // Y_AnnGetRect.
    if (!p || !out) return YX_ERR_PARAMETER;
    *out = p->pixelBounds;
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnSetPoints(ANNHANDLE h, const ANNPOINT *pts, uint32_t n) try {
    AnnObject *p = Resolve(h);
    if (!p) return YX_ERR_PARAMETER;
    // Kinds with a fixed shape demand an exact count, for example 3 points for a protractor and 5
    // for a cross product; freehand shapes and polygons take any number, including 0.
    uint32_t need = 0; // 0: any count
    switch (p->kind) {
    case ANN_OBJECT_POINTER: case ANN_OBJECT_LINE: case ANN_OBJECT_RULER: need = 2; break;
    case ANN_OBJECT_FREEHAND: case ANN_OBJECT_POLYGON: case ANN_OBJECT_POLYLINE: case ANN_OBJECT_FREEHANDHOTSPOT:
        break;
    case ANN_OBJECT_CROSSPRODUCT: need = 5; break;
    case ANN_OBJECT_POINT: need = 1; break;
    case ANN_OBJECT_PROTRACTOR: need = 3; break;
    default: return YX_ERR_NOT_AVAILABLE;
    }
    if (need && n != need) return YX_ERR_PARAMETER;
    // Keeps the byte count in range: 134,217,727 points of two doubles take 2,147,483,632 bytes,
    // just under 2 GB.
    if (n > 0x7FFFFFF) return YX_ERR_NO_MEMORY;
    // Must come before the old points are freed, while the area they cover is still known.
    InvalidateArea(p, Inval::Whole);
    // The old arrays go before the new ones are made, so pts must not point at the object's own
    // points. If the allocation below fails, the object is left with none.
    std::free(p->points);
    std::free(p->handlePoints);
    p->points = nullptr;
    p->handlePoints = nullptr;
    p->pointCount = p->handleCount = p->handleCapacity = 0;
    // A count of 0 or a null pts leaves the object empty, which is a success. The exact count for
    // fixed kinds has already been enforced, so emptying a line still needs n to be 2.
    if (n && pts) {
        // At least five handles are reserved: 2 points get room for 5, and 9 points get room for
        // 9.
        const uint32_t room = n > 5 ? n : 5;
        p->points = static_cast<ANNPOINT *>(std::malloc(n * sizeof(ANNPOINT)));
        p->handlePoints = static_cast<PixPoint *>(std::calloc(room, sizeof(PixPoint)));
        if (!p->points || !p->handlePoints) {
            std::free(p->points);
            std::free(p->handlePoints);
            p->points = nullptr;
            p->handlePoints = nullptr;
            return YX_ERR_NO_MEMORY;
        }
        std::memcpy(p->points, pts, n * sizeof(ANNPOINT));
        p->pointCount = n;
        p->handleCapacity = room;
        if (p->kind == ANN_OBJECT_POINTER) {
            // The points are stored as given, but a pointer's ends are kept in the coordinates
            // before the object's matrix, so they go back through the inverse. With a = d = 0.5
            // and the rest 0, (100,40) becomes (50,20).
            const Matrix &m = p->inverseMatrix;
            for (int i = 0; i < 2; ++i) {
                ANNPOINT q = pts[i];
                if (!IsIdentity(m)) q = ANNPOINT{m.a * q.x + m.b * q.y + m.e, m.c * q.x + m.d * q.y + m.f};
                p->pointerEnds[i] = q;
            }
        }
    }
    // The geometry is brought up to date first, so that the second invalidation covers the new
    // area and not the old one again.
    UpdateGeometryTree(p);
    InvalidateArea(p, Inval::Whole);
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnSetScalarX(ANNHANDLE h, double v, uint32_t f) try {
    // Stored without a range check, so zero and negative factors are accepted. The walk updates
    // the geometry after storing the value, so nothing needs recalculating here; the same holds
    // for the other scale and offset setters.
    return SetDouble(h, f, PropDef{kSetAll, kNoMenuItem}, &AnnObject::scalarX, v);
} YX_CATCH(-1)
YX_API int Y_AnnSetScalarY(ANNHANDLE h, double v, uint32_t f) try {
    return SetDouble(h, f, PropDef{kSetAll, kNoMenuItem}, &AnnObject::scalarY, v);
} YX_CATCH(-1)
YX_API int Y_AnnSetOffsetX(ANNHANDLE h, double v, uint32_t f) try {
    return SetDouble(h, f, PropDef{kSetAll, kNoMenuItem}, &AnnObject::offsetX, v);
} YX_CATCH(-1)
YX_API int Y_AnnSetOffsetY(ANNHANDLE h, double v, uint32_t f) try {
    return SetDouble(h, f, PropDef{kSetAll, kNoMenuItem}, &AnnObject::offsetY, v);
} YX_CATCH(-1)
YX_API int Y_AnnGetScalarX(ANNHANDLE h, double *out) try {
    return Get(h, kSetAll, &AnnObject::scalarX, out);
} YX_CATCH(-1)
YX_API int Y_AnnGetScalarY(ANNHANDLE h, double *out) try {
    return Get(h, kSetAll, &AnnObject::scalarY, out);
} YX_CATCH(-1)
YX_API int Y_AnnGetOffsetX(ANNHANDLE h, double *out) try {
    return Get(h, kSetAll, &AnnObject::offsetX, out);
} YX_CATCH(-1)
YX_API int Y_AnnGetOffsetY(ANNHANDLE h, double *out) try {
    return Get(h, kSetAll, &AnnObject::offsetY, out);
} YX_CATCH(-1)
