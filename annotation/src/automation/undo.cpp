// Deep copies (Y_AnnCopy) and the automation's undo levels: whole copies of
// its container, newest first, put back in place by Y_AnnUndo with a report
// of what changed.
#include "undo.h"

#include "automation.h"
#include "capturedlg.h"

#include "properties.h"
#include "export_guard.h"

#include <yx/yxdisplay.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace yx::ann {
namespace {

// The bit of autoFlags that Snapshot insists on. Y_AnnAddUndoNode goes straight to PushUndoLevel
// and stores a level whether it is set or not.
constexpr uint32_t kAutoRecord = 32;

// Null comes back both for nothing to copy and for no memory. Only the second sets *failed, and
// nothing here clears it, so a run of calls can share one flag that is tested at the end. room
// must be at least n, or the memcpy writes past the block.
template <class T> T *CopyArray(const T *src, size_t n, size_t room, bool *failed) {
    if (!src || room == 0) return nullptr;
    auto *d = static_cast<T *>(std::malloc(room * sizeof(T)));
    if (!d) {
        *failed = true;
        return nullptr;
    }
    std::memcpy(d, src, n * sizeof(T));
    if (room > n) std::memset(d + n, 0, (room - n) * sizeof(T));
    return d;
}

// On false the half-filled data stays attached to d, and CopyRecord hands d to FreeObject. Every
// pointer in it must therefore be null or the copy's own at each return.
bool CopyAutomation(AnnObject *d, const AutomationData &src) {
    auto *a = static_cast<AutomationData *>(std::malloc(sizeof(AutomationData)));
    if (!a) return false;
    std::memcpy(a, &src, sizeof *a);
    d->kindData.automation = a;
    // nothing below is owned yet, so a failure part-way frees only what was made
    a->undoList = nullptr;
    a->autoTexts = nullptr;
    a->buttonFontName = nullptr;
    a->tabDialogCaption = nullptr;
    a->tabPages = nullptr;
    // The count goes to zero with the pages: the copy starts without tab pages, and a count left
    // over from the memcpy would claim some.
    a->tabPageCount = 0;
    a->captureSettings = nullptr;
    a->contextMenu = nullptr;
    a->dialogFont = nullptr;
    bool failed = false;
    a->buttonFontName = CopyString(src.buttonFontName, &failed);
    a->tabDialogCaption = CopyString(src.tabDialogCaption, &failed);
    if (failed) return false;
    if (src.autoTexts) {
        // Zeroed, so that slots not yet reached are null if a later allocation fails.
        a->autoTexts = static_cast<char **>(std::calloc(kMenuItems, sizeof(char *)));
        if (!a->autoTexts) return false;
        for (int i = 0; i < kMenuItems; ++i) {
            const char *t = src.autoTexts[i];
            if (!t) continue;
            const size_t n = std::strlen(t) + 1; // an empty own text hides its item: keep it
            a->autoTexts[i] = static_cast<char *>(std::malloc(n));
            if (!a->autoTexts[i]) return false;
            std::memcpy(a->autoTexts[i], t, n);
        }
    }
    if (src.undoList) {
        // One slot more than the depth. It stays null, because Y_AnnUndo shifts the list down by
        // reading undoDepth entries from slot 1 on, the last of which is this one.
        a->undoList = static_cast<ANNHANDLE *>(std::calloc(src.undoDepth + 1, sizeof(ANNHANDLE)));
        if (!a->undoList) return false;
        // Levels are packed from slot 0 and the first null ends them. A handle that no longer
        // resolves ends the copy too, since skipping it would leave a gap that hides the older
        // levels behind it.
        for (uint32_t i = 0; i < src.undoDepth && src.undoList[i]; ++i) {
            AnnObject *level = Resolve(src.undoList[i]);
            if (!level) break;
            AnnObject *copy = nullptr;
            // This recurses: an automation object inside the level comes back through CopyRecord
            // to CopyAutomation and brings its own levels along.
            if (CopyTree(level, &copy) != 1) return false;
            a->undoList[i] = HandleOf(copy);
        }
    }
    if (src.captureSettings) {
        auto *cs = static_cast<CaptureSettings *>(std::malloc(sizeof(CaptureSettings)));
        if (!cs) return false;
        std::memcpy(cs, src.captureSettings, sizeof *cs);
        // the format list's texts: the copy's own, not the source's
        for (int32_t k = 0; k < cs->audioFormatCount && k < 12; ++k) {
            // Finds the lowest set bit, which picks the text. A value of 8 stops at bit 3 and
            // takes text 280; with none of bits 0 to 10 set the search ends at 11 and takes 288.
            int bit = 0;
            while (bit < 11 && !(cs->audioFormats[k].bit >> bit & 1)) ++bit;
            cs->audioFormats[k].text = AutoText(d, 277 + bit);
        }
        a->captureSettings = cs;
    }
    const char *face = a->autoTexts && a->autoTexts[ANN_AUTOTEXT_DIALOG_FONT] ? a->autoTexts[ANN_AUTOTEXT_DIALOG_FONT]
                                                                              : "MS Sans Serif";
    // A new font instead of the source's handle, so that each automation can delete its own. A
    // null result does not fail the copy.
    a->dialogFont = CreateFontA(a->dialogFontSize, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, face);
    return true;
}

// Copies one record (without links); null without memory, nothing left over.
AnnObject *CopyRecord(const AnnObject *s) {
    // not zero-filled: every byte is written by the copy below
    HGLOBAL self = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, sizeof(AnnObject));
    if (!self) return nullptr;
    auto *d = static_cast<AnnObject *>(GlobalLock(self));
    if (!d) {
        GlobalFree(self);
        return nullptr;
    }
    // Serial and window come over with the bytes. Y_AnnUndo depends on both: it pairs live objects
    // with level objects by serial, and sends events for a level's objects to the window they
    // name.
    std::memcpy(static_cast<void *>(d), s, sizeof *d);
    d->self = self;
    d->parent = d->firstChild = d->prevSibling = d->nextSibling = d->lastChild = nullptr;
    d->define = nullptr;
    d->hitCache = nullptr;
    // every owned pointer cleared first, so that FreeObject can run at any point below
    d->fontName = d->text = d->unitAbbrev = d->angleAbbrev = d->name = d->lockKey = d->hyperlinkText =
        d->userName = nullptr;
    d->points = nullptr;
    d->handlePoints = nullptr;
    d->menuState = nullptr;
    // Bit 0 is what decides further down whether there is a bitmap to copy. The copy has none yet,
    // so the flag must not survive from the source.
    d->bitmap.uFlags &= ~1u;
    d->bitmap.hData = nullptr;
    d->bitmap.pData = nullptr;
    std::memset(&d->metafile, 0, sizeof d->metafile);
    std::memset(&d->kindData, 0, sizeof d->kindData);
    d->signature = kSignature;

    bool failed = false;
    d->text = CopyString(s->text, &failed);
    d->unitAbbrev = CopyString(s->unitAbbrev, &failed);
    d->fontName = CopyString(s->fontName, &failed);
    d->angleAbbrev = CopyString(s->angleAbbrev, &failed);
    d->name = CopyString(s->name, &failed);
    d->lockKey = CopyString(s->lockKey, &failed);
    d->hyperlinkText = CopyString(s->hyperlinkText, &failed);
    d->userName = CopyString(s->userName, &failed);
    d->points = CopyArray(s->points, s->pointCount, s->pointCount, &failed);
    // At least five handle points of room. A source capacity of 3 gives 5, with three entries
    // copied and two zeroed; a capacity of 8 stays 8. The new capacity is recorded only if the
    // array exists.
    const uint32_t room = std::max<uint32_t>(s->handleCapacity, 5);
    d->handlePoints = CopyArray(s->handlePoints, s->handlePoints ? s->handleCapacity : 0, room, &failed);
    d->handleCapacity = d->handlePoints ? room : 0;
    if (!d->handlePoints) d->handleCount = 0;
    d->menuState = CopyArray(s->menuState, 2 * kMenuBytes, 2 * kMenuBytes, &failed);
    if (!failed && (s->bitmap.uFlags & 1)) {
        Y_InitBitmap(&d->bitmap, 1, 1, 1);
        d->bitmap.uFlags &= ~1u;
        if (Y_CopyBitmap(&d->bitmap, const_cast<struct_YORL_Bitmap *>(&s->bitmap)) != 1) {
            // Whatever the failed copy left in the header is replaced by an empty one with the
            // flag down, before FreeObject gets to see it.
            Y_InitBitmap(&d->bitmap, 1, 1, 1);
            d->bitmap.uFlags &= ~1u;
            failed = true;
        }
    }
    // Success needs both the status 1 and a handle in the result.
    if (!failed && s->metafile.hMetafile &&
        (Y_CopyMetaBitmap(reinterpret_cast<YorlMetaBitmap *>(&d->metafile),
                          reinterpret_cast<const YorlMetaBitmap *>(&s->metafile)) != 1 ||
         !d->metafile.hMetafile))
        failed = true;

    // The kind tells which member of kindData is in use. Kinds not listed keep it zeroed, so a new
    // kind that owns data needs a case here, or its copies come out without that data.
    if (!failed) switch (s->kind) {
        case ANN_OBJECT_AUTOMATION:
            if (s->kindData.automation && !CopyAutomation(d, *s->kindData.automation)) failed = true;
            break;
        case ANN_OBJECT_PUSHPIN:
            if (s->kindData.secondaryBitmap) {
                auto *b = static_cast<struct_YORL_Bitmap *>(std::calloc(1, sizeof(struct_YORL_Bitmap)));
                if (!b) {
                    failed = true;
                    break;
                }
                // Attached before the bits are copied, so that FreeObject finds it if that fails.
                d->kindData.secondaryBitmap = b;
                Y_InitBitmap(b, 1, 1, 1);
                b->uFlags &= ~1u;
                if (CopyBitmapInto(b, s->kindData.secondaryBitmap) != 1) failed = true;
            }
            break;
        case ANN_OBJECT_RULER:
        case ANN_OBJECT_CROSSPRODUCT:
        case ANN_OBJECT_PROTRACTOR:
            if (s->kindData.measure) {
                auto *m = static_cast<MeasureData *>(std::malloc(sizeof(MeasureData)));
                if (!m) {
                    failed = true;
                    break;
                }
                std::memcpy(m, s->kindData.measure, sizeof *m);
                // These still point at the source's strings after the memcpy. They are cleared
                // before m is attached, so that d never owns text belonging to s.
                m->angle.text = m->length1.text = m->length2.text = nullptr;
                d->kindData.measure = m;
                const MeasureData &sm = *s->kindData.measure;
                m->angle.text = CopyString(sm.angle.text, &failed);
                m->length1.text = CopyString(sm.length1.text, &failed);
                m->length2.text = CopyString(sm.length2.text, &failed);
            }
            break;
        default: break;
        }
    if (failed) {
        FreeObject(d);
        return nullptr;
    }
    return d;
}

// Copies the children of s under d, in order, each with its own subtree.
bool CopyChildren(const AnnObject *s, AnnObject *d) {
    for (const AnnObject *c = s->firstChild; c; c = c->nextSibling) {
        AnnObject *k = CopyRecord(c);
        if (!k) return false;
        // linked at once, so a failure further down frees it with the rest
        k->parent = d;
        k->prevSibling = d->lastChild;
        if (d->lastChild)
            d->lastChild->nextSibling = k;
        else
            d->firstChild = k;
        d->lastChild = k;
        // On failure the part-built tree is left as it is; CopyTree frees it from the root.
        if (c->firstChild && !CopyChildren(c, k)) return false;
    }
    return true;
}

// A handle that no longer resolves is ignored. The flags keep the window from hearing of the level
// or repainting for it, unlike the walk in Y_AnnSetUndoDepth.
void DestroyQuietly(ANNHANDLE h) {
    if (AnnObject *t = Resolve(h)) DestroyWalk(t, ANN_FLAG_NOINVALIDATE | kFlagNoEvents, kNoMenuItem);
}

// Null unless the handle names an automation that has its data, so callers may dereference
// kindData.automation without a further test.
AnnObject *AutomationOf(ANNHANDLE h) {
    AnnObject *a = Resolve(h);
    return a && a->kind == ANN_OBJECT_AUTOMATION && a->kindData.automation ? a : nullptr;
}

// Pre-order positions of a tree, so that "the first object with serial s
// below r" is a binary search instead of a walk per object.
class SerialIndex {
public:
    // The index keeps plain pointers into the tree, so it is good only while the tree keeps its
    // objects and shape.
    explicit SerialIndex(AnnObject *root) { Add(root); }

    // The subtree of root is a half-open range of positions, root included. With A at 0, its child
    // B at 1, B's child C at 2 and A's second child D at 3, B has the range 1 to 3: C is found
    // below B, D is not. Of several objects with one serial the earliest in the range wins.
    AnnObject *Find(AnnObject *root, uint32_t serial) const {
        const auto r = range_.find(root);
        const auto v = bySerial_.find(serial);
        if (r == range_.end() || v == bySerial_.end()) return nullptr;
        const auto it = std::lower_bound(v->second.begin(), v->second.end(), r->second.first);
        return it != v->second.end() && *it < r->second.second ? order_[*it] : nullptr;
    }

private:
    void Add(AnnObject *p) {
        const size_t first = order_.size();
        order_.push_back(p);
        // Positions are handed out in rising order, so each list is sorted as lower_bound
        // requires.
        bySerial_[p->serial].push_back(first);
        for (AnnObject *c = p->firstChild; c; c = c->nextSibling) Add(c);
        // Recorded after the children, so that the end covers the whole subtree; a leaf at 3 gets
        // 3 to 4.
        range_[p] = {first, order_.size()};
    }

    std::vector<AnnObject *> order_;
    std::unordered_map<const AnnObject *, std::pair<size_t, size_t>> range_;
    std::unordered_map<uint32_t, std::vector<size_t>> bySerial_;
};

// SendMessageA returns only when the window has handled the event, so receivers run in the middle
// of the passes below. Objects without a window send nothing.
void SendEvent(AnnObject *p, uint32_t code) {
    if (p->window) SendMessageA(p->window, WM_ANNEVENT, code, reinterpret_cast<LPARAM>(HandleOf(p)));
}

void SendSubtree(AnnObject *p, uint32_t code) {
    SendEvent(p, code);
    for (AnnObject *c = p->firstChild; c; c = c->nextSibling) SendSubtree(c, code);
}

// Pass 1: objects of the live tree that changed or are not in the level.
void ReportChanges(AnnObject *live, AnnObject *level, const SerialIndex &levels) {
    // The partner is sought only below the level's counterpart of the parent. An object moved from
    // parent A to parent B since the level was taken is thus reported as removed here and as
    // inserted by the second pass.
    for (AnnObject *x = live->firstChild; x; x = x->nextSibling) {
        AnnObject *y = levels.Find(level, x->serial);
        if (!y) {
            SendSubtree(x, ANN_EVENT_REMOVE);
            continue;
        }
        if (ObjectsDiffer(x, y)) SendEvent(x, ANN_EVENT_AUTOITEMCHANGED);
        if (x->firstChild) ReportChanges(x, y, levels);
    }
}

// Pass 2: objects of the level that the live tree does not have.
void ReportInsertions(AnnObject *live, AnnObject *level, const SerialIndex &lives) {
    // The handle sent is that of the level's object, which is not yet in the live container at
    // that moment.
    for (AnnObject *y = level->firstChild; y; y = y->nextSibling) {
        AnnObject *x = lives.Find(live, y->serial);
        if (!x)
            SendSubtree(y, ANN_EVENT_INSERT);
        else if (y->firstChild)
            ReportInsertions(x, y, lives);
    }
}

} // namespace

int CopyTree(const AnnObject *p, AnnObject **out) {
    *out = nullptr;
    AnnObject *root = CopyRecord(p);
    if (!root) return YX_ERR_NO_MEMORY;
    if (!CopyChildren(p, root)) {
        FreeObject(root);
        return YX_ERR_NO_MEMORY;
    }
    *out = root;
    return 1;
}

// The automation must have its data, as AutomationOf ensures for the exported calls.
int PushUndoLevel(AnnObject *automation) {
    AutomationData &a = *automation->kindData.automation;
    if (!a.undoList || a.undoDepth == 0) return YX_ERR_ANN_NO_UNDO;
    AnnObject *c = Resolve(a.autoContainer);
    if (!c) return YX_ERR_PARAMETER;
    AnnObject *copy = nullptr;
    // Copied before the list is touched: without memory the existing levels all stay.
    const int st = CopyTree(c, &copy);
    if (st != 1) return st;
    if (a.undoList[a.undoDepth - 1]) {
        DestroyQuietly(a.undoList[a.undoDepth - 1]);
        a.undoList[a.undoDepth - 1] = nullptr;
    }
    // With depth 3 and levels A, B, C, the oldest, C, has just been destroyed; A and B move up one
    // and the new copy N gives N, A, B. With depth 1 nothing is moved.
    std::memmove(a.undoList + 1, a.undoList, (a.undoDepth - 1) * sizeof(ANNHANDLE));
    a.undoList[0] = HandleOf(copy);
    return 1;
}

int Snapshot(AnnObject *automation) {
    AutomationData &a = *automation->kindData.automation;
    if (!a.undoList) return YX_ERR_ANN_NO_UNDO;
    // Two different refusals: no list at all, or a list with recording switched off.
    if (!(a.autoFlags & kAutoRecord)) return YX_ERR_ANN_UNDO_OFF;
    return PushUndoLevel(automation);
}

} // namespace yx::ann

using namespace yx::ann;

YX_API int Y_AnnCopy(ANNHANDLE hObject, ANNHANDLE *phCopy) try {
    AnnObject *p = Resolve(hObject);
    if (!p || !phCopy) return YX_ERR_PARAMETER;
    AnnObject *copy = nullptr;
    const int st = CopyTree(p, &copy);
    *phCopy = HandleOf(copy);
    return st;
} YX_CATCH(-1)

YX_API int Y_AnnSetUndoDepth(ANNHANDLE hAutomation, uint32_t uDepth) try {
    AnnObject *p = AutomationOf(hAutomation);
    if (!p) return YX_ERR_PARAMETER;
    AutomationData &a = *p->kindData.automation;
    if (a.undoList) {
        // levels go as ordinary trees: their objects still name the window,
        // which hears of each and repaints
        for (uint32_t i = 0; i < a.undoDepth && a.undoList[i]; ++i) {
            const ANNHANDLE h = a.undoList[i];
            // Cleared before the walk, which reaches the window: a Y_AnnUndo called from there
            // finds slot 0 null and reports an empty list.
            a.undoList[i] = nullptr;
            if (AnnObject *t = Resolve(h)) DestroyWalk(t, 0, ANN_AUTOTEXT_MENU_DELETE);
            // what the window kept from destruction is the level's still: it goes quietly
            if (AnnObject *kept = Resolve(h)) FreeObject(kept);
        }
        std::free(a.undoList);
        a.undoList = nullptr;
    }
    // Changing the depth discards the old levels, even for an equal depth. List and depth go to
    // null and zero together, and stay so if the allocation below fails.
    a.undoDepth = 0;
    if (uDepth == 0) return 1;
    auto *list = static_cast<ANNHANDLE *>(std::calloc(static_cast<size_t>(uDepth) + 1, sizeof(ANNHANDLE)));
    if (!list) return YX_ERR_NO_MEMORY;
    a.undoList = list;
    a.undoDepth = uDepth;
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnGetUndoDepth(ANNHANDLE hAutomation, uint32_t *puUsed, uint32_t *puDepth) try {
    AnnObject *p = AutomationOf(hAutomation);
    if (!p) return YX_ERR_PARAMETER;
    const AutomationData &a = *p->kindData.automation;
    // Either pointer may be null. Used levels are counted up to the first null slot.
    if (puDepth) *puDepth = a.undoDepth;
    if (puUsed) {
        uint32_t n = 0;
        if (a.undoList)
            while (n < a.undoDepth && a.undoList[n]) ++n;
        *puUsed = n;
    }
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnAddUndoNode(ANNHANDLE hAutomation) try {
    AnnObject *p = AutomationOf(hAutomation);
    if (!p) return YX_ERR_PARAMETER;
    return PushUndoLevel(p);
} YX_CATCH(-1)

YX_API int Y_AnnUndo(ANNHANDLE hAutomation) try {
    AnnObject *p = AutomationOf(hAutomation);
    if (!p) return YX_ERR_PARAMETER;
    AutomationData &a = *p->kindData.automation;
    if (!a.undoList || !a.undoList[0]) return YX_ERR_ANN_UNDO_EMPTY;
    AnnObject *c = Resolve(a.autoContainer);
    AnnObject *n = Resolve(a.undoList[0]);
    // Up to here a refusal leaves the level on the list. The shift after it turns N, A, null into
    // A, null, null, the last taken from the spare slot.
    if (!c || !n || !IsContainer(c)) return YX_ERR_PARAMETER;
    // the level leaves the list first: the receivers of the events below run inside this call
    std::memmove(a.undoList, a.undoList + 1, a.undoDepth * sizeof(ANNHANDLE));
    {
        // Both indexes are built before the first event goes out, and the block ends before
        // DestroyWalk removes objects they point to.
        const SerialIndex lives(c), levels(n);
        ReportChanges(c, n, levels);
        ReportInsertions(c, n, lives);
    }
    // Empties the container but keeps c itself, which is used again below. No events, as the two
    // passes have already reported. The live content is not saved anywhere, so there is no way
    // back from an undo.
    DestroyWalk(c, ANN_FLAG_NOTTHIS | ANN_FLAG_RECURSE | kFlagNoEvents, ANN_AUTOTEXT_MENU_DELETE);
    bool gone = false;
    // The level's root is itself a copy of the container, so only what is below it goes in. gone
    // tells whether n was used up; if not it is freed here, as it is no longer on the list.
    if (InsertObjects(c, n, ANN_FLAG_NOTCONTAINER | kFlagNoEvents, kNoMenuItem, nullptr, &gone) != 1 || !gone)
        FreeObject(n);
    Invalidate(c, Inval::Whole);
    return 1;
} YX_CATCH(-1)
