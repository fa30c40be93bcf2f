// Trees of objects: walk filters, creation, destruction with vetoes,
// insertion, removal, reordering and enumeration.
#include "ann_internal.h"
#include "autoedit.h"
#include "export_guard.h"

#include <cstring>
#include <vector>

namespace yx::ann {
namespace {

// Keeps annotation objects in trees linked by parent, child and sibling pointers, and exports the
// calls that create, move, reorder, remove, destroy and enumerate them. An exported call resolves
// its handles to objects, checks them and either relinks them itself or hands over to a recursive
// walk, which asks PassesFilters which objects to touch. Unlink clears an object's links, so it
// has to come before the object is linked in elsewhere. Where a window is told of a removal, that
// happens while the object is still linked, and insertions are reported once everything is in
// place. The exported calls return 1 on success.
bool Bit(const uint8_t *bytes, int i) { return (bytes[i / 8] >> (7 - i % 8)) & 1; }

// Adds the offsets of p and of its ancestors up to the root. A null p gives 0, which is what an
// object without a parent contributes.
double SumOffsets(const AnnObject *p, bool x) {
    double s = 0;
    for (; p; p = p->parent) s += x ? p->offsetX : p->offsetY;
    return s;
}

// An object that fails the filters keeps its old window and mode, but the walk still goes down to
// its children, each of which is judged on its own.
void PropagateWindow(AnnObject *p, HWND w, uint32_t mode, uint32_t flags, int menuItem) {
    const bool pass = (!(flags & ANN_FLAG_SELECTED) || p->selected) &&
                      (!(flags & ANN_FLAG_CHECKMENU) || MenuItemEnabled(p, menuItem));
    if (pass) {
        p->window = w;
        p->userMode = mode;
    }
    for (AnnObject *c = p->firstChild; c; c = c->nextSibling) PropagateWindow(c, w, mode, flags, menuItem);
}

void AssignSerials(AnnObject *p) {
    p->serial = NextSerial();
    for (AnnObject *c = p->firstChild; c; c = c->nextSibling) AssignSerials(c);
}

// Candidates moved one by one (the filtered form of insertion).
void CollectFiltered(AnnObject *first, bool siblings, uint32_t flags, int menuItem, const char *users,
                     std::vector<AnnObject *> &out) {
    // With siblings false the loop handles just the first object, so one function serves both
    // "this object" and "its children". The recursion passes true, because below the start whole
    // child lists are searched.
    for (AnnObject *c = first; c; c = siblings ? c->nextSibling : nullptr) {
        const bool pass = PassesFilters(c, flags & (ANN_FLAG_SELECTED | ANN_FLAG_NOTCONTAINER | ANN_FLAG_CHECKMENU |
                                                    ANN_FLAG_USER),
                                        menuItem, users);
        // An object that passes is not searched further: its subtree travels with it, and listing
        // a descendant too would tear it out of its parent.
        if (pass)
            out.push_back(c);
        else if (flags & ANN_FLAG_RECURSE)
            CollectFiltered(c->firstChild, true, flags, menuItem, users, out);
    }
}

// Takes the old window as an argument because InsertObjects has by then written the new one into
// the objects. The event and the repaint come before Unlink, while the receiver can still find the
// object under its old parent. An object without a parent is left as it is.
void UnlinkWithEvent(AnnObject *m, HWND oldWnd, uint32_t flags) {
    if (!m->parent) return;
    if (oldWnd && !(flags & kFlagNoEvents))
        SendMessageA(oldWnd, WM_ANNEVENT, ANN_EVENT_REMOVE, reinterpret_cast<LPARAM>(HandleOf(m)));
    if (!(flags & ANN_FLAG_NOINVALIDATE) && oldWnd && m->visible)
        InvalidateRect(oldWnd, &m->invalidRect, FALSE);
    Unlink(m);
}

} // namespace

// The first source with an opinion decides: the object's own menu state, an empty automation text
// (disabled), the automation's setting for the object's kind, then the automation's own state.
// Without any of these the item is enabled, as is an item number out of range.
bool MenuItemEnabled(AnnObject *p, int item) {
    if (item < 0 || item >= kMenuItems) return true;
    // The values fill the first kMenuBytes bytes and the mask follows them. A clear mask bit means
    // "not set here" and passes the question on, whatever the value bit holds.
    if (p->menuState && Bit(p->menuState + kMenuBytes, item)) return Bit(p->menuState, item);
    AnnObject *root = RootOf(p);
    AnnObject *a = Resolve(root->automation);
    if (!a || a->kind != ANN_OBJECT_AUTOMATION || !a->kindData.automation) return true;
    const AutomationData &ad = *a->kindData.automation;
    if (!*AutoText(a, item)) return false;
    if (p->kind < kKinds && Bit(ad.kindMenuMask[p->kind], item)) return Bit(ad.kindMenuValues[p->kind], item);
    if (a->menuState && Bit(a->menuState + kMenuBytes, item)) return Bit(a->menuState, item);
    return true;
}

// Matches the name against whole entries of a comma-separated list. For the name "ann" and the
// list "joanna,ann" the first hit, at index 2, does not follow a comma and is passed over; the hit
// at index 7 follows one and ends the list, so it counts. An object without a user name passes
// only when the list is null or empty, and a named one never passes such a list.
bool UserPasses(const AnnObject *p, const char *list) {
    const char *name = p->userName;
    if (!name || !*name) return !list || !*list;
    if (!list) return false;
    const size_t n = std::strlen(name);
    for (const char *s = list; (s = std::strstr(s, name)) != nullptr; ++s) {
        const bool starts = s == list || s[-1] == ',';
        const bool ends = s[n] == 0 || s[n] == ',';
        if (starts && ends) return true;
    }
    return false;
}

// Each filter applies only when its flag is set, so flags of 0 let every object through. Callers
// mask the flags down to the filters they support.
bool PassesFilters(AnnObject *p, uint32_t flags, int menuItem, const char *userList) {
    if ((flags & ANN_FLAG_SELECTED) && !p->selected) return false;
    if ((flags & ANN_FLAG_NOTCONTAINER) && IsContainer(p)) return false;
    if ((flags & ANN_FLAG_CHECKMENU) && !MenuItemEnabled(p, menuItem)) return false;
    if ((flags & ANN_FLAG_USER) && !UserPasses(p, userList)) return false;
    return true;
}

// The parent's ends are moved first, while p's sibling links still tell where they should go;
// clearing p's links comes last. The object and its subtree stay alive, and the caller has to save
// the parent beforehand if it still needs it.
void Unlink(AnnObject *p) {
    TreeChanged();
    if (p->parent && p->parent->lastChild == p) p->parent->lastChild = p->prevSibling;
    if (p->parent && p->parent->firstChild == p) p->parent->firstChild = p->nextSibling;
    if (p->prevSibling) p->prevSibling->nextSibling = p->nextSibling;
    if (p->nextSibling) p->nextSibling->prevSibling = p->prevSibling;
    p->parent = p->prevSibling = p->nextSibling = nullptr;
}

// The child must already be unlinked: its old neighbours and old parent are not updated here.
void AppendChild(AnnObject *parent, AnnObject *child) {
    TreeChanged();
    child->parent = parent;
    child->nextSibling = nullptr;
    if (!parent->firstChild) {
        parent->firstChild = parent->lastChild = child;
        child->prevSibling = nullptr;
        return;
    }
    AnnObject *last = parent->lastChild;
    // lastChild is only a shortcut. It is used when it really belongs to this parent and has
    // nothing after it; otherwise the list is walked from firstChild, and the assignment at the
    // end puts the shortcut right again.
    if (!last || last->parent != parent || last->nextSibling) { // not kept up: find it
        last = parent->firstChild;
        while (last->nextSibling) last = last->nextSibling;
    }
    last->nextSibling = child;
    child->prevSibling = last;
    parent->lastChild = child;
}

// Destroys the start object, or with ANN_FLAG_NOTTHIS its children. A result of 1 means the walk
// ran to its end, not that everything is gone, since filters and receivers can keep objects. Any
// other result comes from a receiver that stopped the walk; what was destroyed before that stays
// destroyed.
int DestroyWalk(AnnObject *start, uint32_t flags, int menuItem) {
    if (menuItem < 0) flags &= ~ANN_FLAG_CHECKMENU;
    const bool siblings = flags & ANN_FLAG_NOTTHIS;
    AnnObject *obj = siblings ? start->firstChild : start;
    while (obj) {
        AnnObject *next = siblings ? obj->nextSibling : nullptr;
        bool skip = !PassesFilters(obj, flags & (ANN_FLAG_SELECTED | ANN_FLAG_NOTCONTAINER | ANN_FLAG_CHECKMENU),
                                   menuItem, nullptr);
        if (!skip && !(flags & kFlagNoEvents) && obj->window) {
            const int r = SendChanging(obj, ANN_CHANGE_DESTROY, 0);
            // The answer has three meanings: below 1 ends the whole walk, 1 agrees, and above 1
            // keeps just this object while the walk goes on.
            if (r < 1) return r;
            if (r > 1) skip = true;
        }
        if (skip) {
            if (flags & ANN_FLAG_RECURSE) {
                const int st = DestroyWalk(obj, flags | ANN_FLAG_NOTTHIS, menuItem);
                if (st != 1) return st;
            }
            obj = next;
            continue;
        }
        if (!(flags & ANN_FLAG_NOINVALIDATE)) InvalidateArea(obj, Inval::Whole);
        int st = 1;
        // A container takes its contents with it, so the selection and menu filters are dropped
        // for its children; only the flags for repainting and events carry over. Other objects
        // pass the full filters on to their children.
        if (IsContainer(obj))
            st = DestroyWalk(obj, ANN_FLAG_NOTTHIS | ANN_FLAG_RECURSE | (flags & (ANN_FLAG_NOINVALIDATE | kFlagNoEvents)),
                             kNoMenuItem);
        else if (flags & ANN_FLAG_RECURSE)
            st = DestroyWalk(obj, flags | ANN_FLAG_NOTTHIS, menuItem);
        if (st != 1) return st;
        // An object that still has children must not be freed, or the kept child would point to a
        // parent that no longer exists.
        if (obj->firstChild) { // a child was kept by its receiver
            obj = next;
            continue;
        }
        AnnObject *strays = nullptr;
        if (obj->parent) {
            if (obj->window && !(flags & kFlagNoEvents)) SendObjectEvent(obj, ANN_EVENT_REMOVE);
            // the receiver may have moved things; the sibling after this one is read again
            next = siblings ? obj->nextSibling : nullptr;
            Unlink(obj);
        } else if (!obj->prevSibling) {
            // A loaded file may hold more objects at its top level than the
            // root; they hang on as its siblings, reachable through nothing
            // else, and go with it.
            strays = obj->nextSibling;
        }
        FreeObject(obj);
        while (strays) {
            AnnObject *n = strays->nextSibling;
            FreeObject(strays);
            strays = n;
        }
        obj = next;
    }
    return 1;
}

// Moves obj, or the objects collected from it, to the end of target's children. The destroyed
// output tells the caller that obj itself was freed and must not be used again.
int InsertObjects(AnnObject *target, AnnObject *obj, uint32_t flags, int menuItem, const char *userList,
                  bool *destroyed) {
    if (destroyed) *destroyed = false;
    if (!IsContainer(target)) return YX_ERR_PARAMETER;
    if (obj->parent == target) return 1;
    for (AnnObject *a = target; a; a = a->parent)
        if (a == obj) return YX_ERR_PARAMETER; // a container cannot hold itself
    if (menuItem < 0) flags &= ~ANN_FLAG_CHECKMENU;
    // Saved before PropagateWindow overwrites it: the remove events and the repaint belong to the
    // window the object is leaving.
    const HWND oldWnd = obj->window;

    PropagateWindow(obj, target->window, target->userMode, flags, menuItem);
    if (flags & kFlagSerial) AssignSerials(obj);

    const bool childrenOnly = flags & (ANN_FLAG_NOTCONTAINER | ANN_FLAG_NOTTHIS);
    // The objects are collected before any is moved, because AppendChild rewrites nextSibling and
    // a walk over the live list would lose its way.
    std::vector<AnnObject *> moved;
    if (flags & (ANN_FLAG_SELECTED | ANN_FLAG_RECURSE | ANN_FLAG_CHECKMENU | ANN_FLAG_USER)) {
        CollectFiltered(childrenOnly ? obj->firstChild : obj, childrenOnly, flags, menuItem, userList, moved);
    } else if (childrenOnly) {
        for (AnnObject *c = obj->firstChild; c; c = c->nextSibling) moved.push_back(c);
    } else {
        moved.push_back(obj);
    }

    for (AnnObject *m : moved) {
        // Read before unlinking, which clears the parent that the sums start from. With a sum of
        // 30, an own offset of 5 and a target offset of 10, the object's offset becomes 25.
        const double sx = SumOffsets(m->parent, true), sy = SumOffsets(m->parent, false);
        UnlinkWithEvent(m, oldWnd, flags);
        AppendChild(target, m);
        if (!(flags & kFlagNoSpread)) {
            if (sx != target->offsetX) m->offsetX = sx + m->offsetX - target->offsetX;
            if (sy != target->offsetY) m->offsetY = sy + m->offsetY - target->offsetY;
        }
        UpdateGeometryTree(m);
        if (!(flags & ANN_FLAG_NOINVALIDATE)) InvalidateArea(m, Inval::Whole);
    }

    // The source container is dropped only once it is empty; children held back by a filter keep
    // it in place. With ANN_FLAG_NOTCONTAINER it is freed as well, otherwise it is merely unlinked
    // and remains the caller's to deal with.
    if (childrenOnly && obj != target && !obj->firstChild) {
        UnlinkWithEvent(obj, oldWnd, flags);
        if (flags & ANN_FLAG_NOTCONTAINER) {
            FreeObject(obj);
            if (destroyed) *destroyed = true;
        }
    }

    // Sent after the last move, so that a receiver looking at the tree finds all the objects in
    // their new places.
    if (!(flags & kFlagNoEvents))
        for (AnnObject *m : moved)
            if (m->window) SendObjectEventTree(m, ANN_EVENT_INSERT);
    return 1;
}

} // namespace yx::ann

using namespace yx::ann;

YX_API int Y_AnnCreate(uint32_t uKind, ANNHANDLE *phObject) try {
    if (!phObject || uKind >= kKinds) return YX_ERR_PARAMETER;
    AnnObject *p = NewObject(uKind);
    if (!p) return YX_ERR_NO_MEMORY;
    *phObject = HandleOf(p);
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnCreateContainer(HWND hWnd, const ANNRECT *pRect, int bVisible, ANNHANDLE *phObject) try {
    if (!phObject) return YX_ERR_PARAMETER;
    AnnObject *p = NewObject(ANN_OBJECT_CONTAINER);
    if (!p) return YX_ERR_NO_MEMORY;
    const ANNHANDLE h = HandleOf(p);
    *phObject = h;
    if (hWnd) Y_AnnSetWnd(h, hWnd);
    if (pRect) Y_AnnSetRect(h, pRect);
    Y_AnnSetVisible(h, bVisible, 0, nullptr);
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnCreateItem(ANNHANDLE hContainer, uint32_t uKind, int bVisible, ANNHANDLE *phObject) try {
    if (!phObject || uKind >= kKinds) return YX_ERR_PARAMETER;
    AnnObject *p = NewObject(uKind);
    if (!p) return YX_ERR_NO_MEMORY;
    const ANNHANDLE h = HandleOf(p);
    *phObject = h;
    AnnObject *c = Resolve(hContainer);
    // The new object goes through the normal insertion, so it gets a serial, the container's
    // window and user mode, and its insert event before its visibility is set below.
    const int st = c ? InsertObjects(c, p, kFlagSerial, kNoMenuItem, nullptr) : YX_ERR_PARAMETER;
    if (st != 1) {
        FreeObject(p);
        *phObject = nullptr; // never hand out a freed handle
        return st;
    }
    Y_AnnSetVisible(h, bVisible, 0, nullptr);
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnDestroy(ANNHANDLE hObject, uint32_t uFlags) try {
    AnnObject *p = Resolve(hObject);
    if (!p) return YX_ERR_PARAMETER;
    return DestroyWalk(p, uFlags, ANN_AUTOTEXT_MENU_DELETE);
} YX_CATCH(-1)

YX_API int Y_AnnInsert(ANNHANDLE hContainer, ANNHANDLE hObject, int bStripContainer) try {
    AnnObject *c = Resolve(hContainer);
    AnnObject *p = Resolve(hObject);
    if (!c || !p || !IsContainer(c)) return YX_ERR_PARAMETER;
    if (!bStripContainer) return InsertObjects(c, p, kFlagNoSpread, kNoMenuItem, nullptr);
    if (p == c) return YX_ERR_PARAMETER;
    const int st = InsertObjects(c, p, kFlagNoSpread | ANN_FLAG_NOTTHIS, kNoMenuItem, nullptr);
    // The emptied source was only unlinked by the insertion, so it is destroyed here. Its receiver
    // is still asked and may keep it.
    if (st == 1 && !p->firstChild) DestroyWalk(p, 0, kNoMenuItem);
    return st;
} YX_CATCH(-1)

YX_API int Y_AnnRemove(ANNHANDLE hObject) try {
    AnnObject *p = Resolve(hObject);
    if (!p) return YX_ERR_PARAMETER;
    if (!p->parent) return 1;
    if (p->window) SendObjectEventTree(p, ANN_EVENT_REMOVE);
    InvalidateArea(p, Inval::Whole);
    Unlink(p);
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnBringToFront(ANNHANDLE hObject) try {
    AnnObject *p = Resolve(hObject);
    if (!p) return YX_ERR_PARAMETER;
    if (!p->parent) return YX_ERR_NOT_AVAILABLE;
    // The last child is the front one. The loop climbs to the root, so each ancestor is brought
    // forward among its siblings too; AppendChild restores the parent link that the climb depends
    // on.
    for (; p->parent; p = p->parent) {
        if (!p->nextSibling) continue;
        AnnObject *parent = p->parent;
        Unlink(p);
        AppendChild(parent, p);
        InvalidateArea(p, Inval::Whole);
    }
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnSendToBack(ANNHANDLE hObject) try {
    AnnObject *p = Resolve(hObject);
    if (!p) return YX_ERR_PARAMETER;
    if (!p->parent) return YX_ERR_NOT_AVAILABLE;
    for (; p->parent; p = p->parent) {
        AnnObject *parent = p->parent;
        // Skipping an object that is already first also guarantees that the parent still has a
        // first child after Unlink, which the relinking below dereferences.
        if (parent->firstChild == p) continue;
        Unlink(p);
        p->parent = parent;
        p->nextSibling = parent->firstChild;
        parent->firstChild->prevSibling = p;
        parent->firstChild = p;
        InvalidateArea(p, Inval::Whole);
    }
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnGetContainer(ANNHANDLE hObject, ANNHANDLE *phContainer) try {
    AnnObject *p = Resolve(hObject);
    if (!p || !phContainer) return YX_ERR_PARAMETER;
    *phContainer = HandleOf(p->parent);
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnGetTopContainer(ANNHANDLE hObject, ANNHANDLE *phContainer) try {
    AnnObject *p = Resolve(hObject);
    if (!p || !phContainer) return YX_ERR_PARAMETER;
    *phContainer = HandleOf(RootOf(p));
    return 1;
} YX_CATCH(-1)

namespace {
// Visits parents before their children. The callback returns 1 to go on; any other value ends the
// whole walk and becomes its result.
int EnumerateWalk(AnnObject *start, ANNENUMCALLBACK cb, void *user, uint32_t flags, const char *users) {
    const bool siblings = flags & ANN_FLAG_NOTTHIS;
    for (AnnObject *p = siblings ? start->firstChild : start; p;) {
        // Read before the callback, which may move p and so change its sibling link.
        AnnObject *next = siblings ? p->nextSibling : nullptr;
        if (PassesFilters(p, flags & (ANN_FLAG_SELECTED | ANN_FLAG_NOTCONTAINER | ANN_FLAG_USER), kNoMenuItem,
                          users)) {
            const int r = cb(HandleOf(p), user);
            if (r != 1) return r;
        } else if (!(flags & ANN_FLAG_RECURSE)) {
            return YX_ERR_NOT_AVAILABLE;
        }
        // Children are visited even when their parent was filtered out, so a selected object
        // inside an unselected container is still found.
        if (flags & ANN_FLAG_RECURSE) {
            const int r = EnumerateWalk(p, cb, user, flags | ANN_FLAG_NOTTHIS, users);
            if (r != 1) return r;
        }
        p = next;
    }
    return 1;
}
} // namespace

YX_API int Y_AnnEnumerate(ANNHANDLE hObject, ANNENUMCALLBACK pfnCallback, void *pUserData, uint32_t uFlags,
                          const char *pszUserList) try {
    AnnObject *p = Resolve(hObject);
    if (!p || !pfnCallback) return YX_ERR_PARAMETER;
    return EnumerateWalk(p, pfnCallback, pUserData, uFlags, pszUserList);
} YX_CATCH(-1)
