// Locks with keys, hyperlinks, user names and the small queries of a tree.
#include "autoedit.h"
#include "properties.h"
#include "export_guard.h"

#include <cstring>
#include <functional>

namespace yx::ann {
namespace {

// Locks objects with a key string, stores and follows hyperlinks, renames users and answers small
// queries about one object. Lock, hyperlink and user changes go through Walk, which hands each
// object that passes the filters to a lambda and stops at the first status other than 1. LockWalk
// and UnlockWalk take a window for their events; Y_AnnLock and Y_AnnUnlock call them with none.
// The walks treat an object as locked while lockKey is a non-empty string. The hyperlink callback
// and its user pointer are shared by all trees and set together.
ANNHYPERLINKCALLBACK g_linkCallback = nullptr;
void *g_linkUser = nullptr;

// One bit per object kind that may be asked for its points; InSet tests the object's kind against
// it.
constexpr uint32_t kPointKinds = (1u << 1) | (1u << 5) | (1u << 8) | (1u << 10) | (1u << 11) | (1u << 17) |
                                 (1u << 18) | (1u << 19) | (1u << 20) | (1u << 23);

bool Locked(const AnnObject *p) { return p->lockKey && *p->lockKey; }

// The walk of the flagged operations; fn answers 1 to go on, anything else
// stops the walk with that status.
int Walk(AnnObject *start, uint32_t flags, int menuItem, const char *users, const std::function<int(AnnObject *)> &fn) {
    // Without a menu item there is nothing to check against, so the flag is dropped.
    if (menuItem < 0) flags &= ~ANN_FLAG_CHECKMENU;
    // With NOTTHIS the walk covers the children of start; without it only start itself is visited,
    // never its siblings.
    const bool siblings = flags & ANN_FLAG_NOTTHIS;
    for (AnnObject *p = siblings ? start->firstChild : start; p;) {
        // Read before fn runs, so the walk does not depend on what fn does to p.
        AnnObject *next = siblings ? p->nextSibling : nullptr;
        if (PassesFilters(p, flags & (ANN_FLAG_SELECTED | ANN_FLAG_NOTCONTAINER | ANN_FLAG_CHECKMENU | ANN_FLAG_USER),
                          menuItem, users)) {
            const int st = fn(p);
            if (st != 1) return st;
        }
        // The descent does not depend on the filters: a selected child is reached even when its
        // container is not selected. Passing NOTTHIS down makes the inner call begin at the
        // children, so p is not visited twice.
        if ((flags & ANN_FLAG_RECURSE) && p->firstChild) {
            const int st = Walk(p, flags | ANN_FLAG_NOTTHIS, menuItem, users, fn);
            if (st != 1) return st;
        }
        p = next;
    }
    return 1;
}

void Refresh(AnnObject *p, uint32_t flags) {
    // NOINVALIDATE suppresses the repaint only; the geometry is brought up to date either way.
    if (flags & ANN_FLAG_NOINVALIDATE)
        UpdateGeometryTree(p);
    else
        Invalidate(p, Inval::Whole);
}

void Notify(HWND w, uint32_t code, AnnObject *p) {
    // The window comes from the caller and not from p, so a null window turns the event off.
    if (w) SendMessageA(w, WM_ANNEVENT, code, reinterpret_cast<LPARAM>(HandleOf(p)));
}

bool StrEqualOrBothEmpty(const char *a, const char *b) {
    // Null and an empty string count as the same missing name, so either one finds objects without
    // a user.
    const bool ea = !a || !*a, eb = !b || !*b;
    if (ea || eb) return ea && eb;
    return std::strcmp(a, b) == 0;
}

} // namespace

int LockWalk(AnnObject *start, const char *key, uint32_t flags, HWND notify) {
    return Walk(start, flags, ANN_AUTOTEXT_MENU_LOCK, nullptr, [&](AnnObject *p) {
        // An object that is already locked keeps its key and does not stop the walk.
        if (Locked(p)) return 1;
        // Stops the walk; objects locked before the failure stay locked.
        if (!SetString(&p->lockKey, key)) return static_cast<int>(YX_ERR_NO_MEMORY);
        // Cleared before Refresh, because the geometry update reads the selection when it sizes
        // the pixel bounds.
        p->selected = 0;
        Refresh(p, flags);
        // an empty key leaves the object unlocked: nothing to report
        if (Locked(p)) Notify(notify, ANN_EVENT_LOCKED, p);
        return 1;
    });
}

int CountLockChanges(AnnObject *start, const char *key, uint32_t flags, bool unlock, bool *wrongKey) {
    int n = 0;
    bool wrong = false;
    const bool emptyKey = !key || !*key;
    // A dry run of LockWalk or UnlockWalk with the same flags and menu item, so it meets the same
    // objects and changes none.
    Walk(start, flags, unlock ? ANN_AUTOTEXT_MENU_UNLOCK : ANN_AUTOTEXT_MENU_LOCK, nullptr, [&](AnnObject *p) {
        if (!unlock) {
            // An empty key counts nothing, as locking with it would leave the object unlocked.
            if (!Locked(p) && !emptyKey) ++n;
        } else if (Locked(p)) {
            // A null key matches no lock, so each locked object sets the wrong-key result.
            if (key && std::strcmp(p->lockKey, key) == 0)
                ++n;
            else
                wrong = true;
        }
        return 1;
    });
    if (wrongKey) *wrongKey = wrong;
    return n;
}

int UnlockWalk(AnnObject *start, const char *key, uint32_t flags, HWND notify) {
    bool wrongKey = false;
    // The key must not be null here, since strcmp reads it; Y_AnnUnlock refuses null beforehand.
    const int st = Walk(start, flags, ANN_AUTOTEXT_MENU_UNLOCK, nullptr, [&](AnnObject *p) {
        if (!Locked(p)) return 1;
        // the same case-sensitive comparison as the system's lstrcmpA
        if (std::strcmp(p->lockKey, key) != 0) {
            // A wrong key is remembered but does not stop the walk. With objects locked by "a",
            // "b" and "a", the key "a" unlocks two and the call still returns YX_ERR_ANN_LOCKED.
            wrongKey = true;
            return 1;
        }
        FreeString(&p->lockKey);
        Refresh(p, flags);
        // Sent last, so the window sees the object already unlocked and its geometry updated.
        Notify(notify, ANN_EVENT_UNLOCKED, p);
        return 1;
    });
    if (st != 1) return st;
    return wrongKey ? YX_ERR_ANN_LOCKED : 1;
}

void FollowHyperlink(AnnObject *automation, AnnObject *p) {
    if (!p) return;
    // An object without its own window falls back to the automation object's; with neither, the
    // message types do nothing, while the callback still runs with a null window.
    const HWND window = p->window ? p->window : automation ? automation->window : nullptr;
    switch (p->hyperlinkType) {
    case ANN_LINK_YxANN_EVENT:
        if (window) SendMessageA(window, WM_ANNEVENT, ANN_EVENT_HYPERLINK, reinterpret_cast<LPARAM>(HandleOf(p)));
        break;
    case ANN_LINK_USERMSG:
        // Here the stored message number and parameter are sent, with the object's handle as
        // LPARAM.
        if (window)
            SendMessageA(window, p->hyperlinkMessage, p->hyperlinkParam, reinterpret_cast<LPARAM>(HandleOf(p)));
        break;
    case ANN_LINK_RUN:
    case ANN_LINK_WEBPAGE:
        // The text comes from files and the clipboard: it is never run here.
        if (g_linkCallback) g_linkCallback(window, HandleOf(p), p->hyperlinkType, p->hyperlinkText, g_linkUser);
        break;
    default: break;
    }
}

} // namespace yx::ann

using namespace yx::ann;

YX_API int Y_AnnLock(ANNHANDLE hObject, const char *pszKey, uint32_t uFlags) try {
    AnnObject *p = Resolve(hObject);
    // A null key is refused, but an empty one is accepted and locks nothing.
    if (!p || !pszKey) return YX_ERR_PARAMETER;
    return LockWalk(p, pszKey, uFlags, nullptr);
} YX_CATCH(-1)

YX_API int Y_AnnUnlock(ANNHANDLE hObject, const char *pszKey, uint32_t uFlags) try {
    AnnObject *p = Resolve(hObject);
    if (!p || !pszKey) return YX_ERR_PARAMETER;
    return UnlockWalk(p, pszKey, uFlags, nullptr);
} YX_CATCH(-1)

YX_API int Y_AnnShowLockedIcon(ANNHANDLE hObject, int bShow, uint32_t uFlags) try {
    AnnObject *p = Resolve(hObject);
    if (!p) return YX_ERR_PARAMETER;
    return PropertyWalk(p, uFlags, PropDef{kSetAll}, nullptr, [&](AnnObject *o) {
        o->showLockedIcon = bShow;
        return 1;
    });
} YX_CATCH(-1)

YX_API int Y_AnnGetLocked(ANNHANDLE hObject, int *pbLocked) try {
    AnnObject *p = Resolve(hObject);
    if (!p) return YX_ERR_PARAMETER;
    if (pbLocked) *pbLocked = p->lockKey ? 1 : 0;
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnSetHyperlink(ANNHANDLE hObject, uint32_t uType, uint32_t uMessage, uint32_t uParam,
                             const char *pszText, uint32_t uFlags) try {
    AnnObject *p = Resolve(hObject);
    if (!p) return YX_ERR_PARAMETER;
    return Walk(p, uFlags, kNoMenuItem, nullptr, [&](AnnObject *o) {
        // Tested inside the walk, so an unknown type is reported only when at least one object
        // passes the filters.
        if (uType > ANN_LINK_WEBPAGE) return static_cast<int>(YX_ERR_NOT_AVAILABLE);
        if (uType == ANN_LINK_USERMSG) {
            o->hyperlinkMessage = uMessage;
            o->hyperlinkParam = uParam;
            // A type without text drops the old one, so no stale text stays behind.
            FreeString(&o->hyperlinkText);
        } else {
            o->hyperlinkMessage = o->hyperlinkParam = 0;
            if (uType == ANN_LINK_RUN || uType == ANN_LINK_WEBPAGE) {
                if (!SetString(&o->hyperlinkText, pszText)) return static_cast<int>(YX_ERR_NO_MEMORY);
            } else {
                FreeString(&o->hyperlinkText);
            }
        }
        // Stored last: if the text cannot be kept, the object holds on to its former type.
        o->hyperlinkType = uType;
        return 1;
    });
} YX_CATCH(-1)

YX_API int Y_AnnGetHyperlink(ANNHANDLE hObject, uint32_t *puType, uint32_t *puMessage, uint32_t *puParam,
                             char *pszText) try {
    AnnObject *p = Resolve(hObject);
    // Only the type is required. The other outputs may be null, and those that do not belong to
    // the type are left untouched.
    if (!p || !puType) return YX_ERR_PARAMETER;
    *puType = p->hyperlinkType;
    switch (p->hyperlinkType) {
    case ANN_LINK_NONE:
    case ANN_LINK_YxANN_EVENT: return 1;
    case ANN_LINK_USERMSG:
        if (puMessage) *puMessage = p->hyperlinkMessage;
        if (puParam) *puParam = p->hyperlinkParam;
        return 1;
    case ANN_LINK_RUN:
    case ANN_LINK_WEBPAGE:
        if (pszText) std::strcpy(pszText, p->hyperlinkText ? p->hyperlinkText : "");
        return 1;
    default: return YX_ERR_NOT_AVAILABLE;
    }
} YX_CATCH(-1)

YX_API int Y_AnnGetHyperlinkLen(ANNHANDLE hObject, uint32_t *puLen) try {
    AnnObject *p = Resolve(hObject);
    if (!p || !puLen) return YX_ERR_PARAMETER;
    // Only these two types carry text. The length leaves out the final zero, so a buffer for
    // Y_AnnGetHyperlink needs one byte more.
    if (p->hyperlinkType != ANN_LINK_RUN && p->hyperlinkType != ANN_LINK_WEBPAGE) return YX_ERR_NOT_AVAILABLE;
    *puLen = p->hyperlinkText ? static_cast<uint32_t>(std::strlen(p->hyperlinkText)) : 0;
    return 1;
} YX_CATCH(-1)

YX_API ANNHYPERLINKCALLBACK Y_AnnSetHyperlinkCallback(ANNHYPERLINKCALLBACK pfnCallback, void *pUserData) try {
    // The former callback is returned so that the caller can restore it; its user pointer is not,
    // and must be kept by whoever set it.
    const ANNHYPERLINKCALLBACK old = g_linkCallback;
    g_linkCallback = pfnCallback;
    g_linkUser = pUserData;
    return old;
} YX_CATCH(0)

YX_API int Y_AnnSetUser(ANNHANDLE hObject, const char *pszOldUser, const char *pszNewUser, uint32_t uFlags) try {
    AnnObject *p = Resolve(hObject);
    if (!p) return YX_ERR_PARAMETER;
    // Only these four flags count here; the menu and user filters have no item or list to work
    // with in this call.
    const uint32_t flags = uFlags & (ANN_FLAG_SELECTED | ANN_FLAG_NOTCONTAINER | ANN_FLAG_NOTTHIS | ANN_FLAG_RECURSE);
    return Walk(p, flags, kNoMenuItem, nullptr, [&](AnnObject *o) {
        // Objects of other users are passed over without stopping the walk.
        if (!StrEqualOrBothEmpty(o->userName, pszOldUser)) return 1;
        return SetString(&o->userName, pszNewUser) ? 1 : static_cast<int>(YX_ERR_NO_MEMORY);
    });
} YX_CATCH(-1)

YX_API int Y_AnnGetPointCount(ANNHANDLE hObject, uint32_t *puCount) try {
    AnnObject *p = Resolve(hObject);
    if (!p || !puCount) return YX_ERR_PARAMETER;
    if (!InSet(kPointKinds, p->kind)) return YX_ERR_NOT_AVAILABLE;
    *puCount = p->pointCount;
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnGetPoints(ANNHANDLE hObject, ANNPOINT *pPoints) try {
    AnnObject *p = Resolve(hObject);
    if (!p || !pPoints) return YX_ERR_PARAMETER;
    if (!InSet(kPointKinds, p->kind)) return YX_ERR_NOT_AVAILABLE;
    // Copies pointCount points, so the buffer has to be sized from Y_AnnGetPointCount. An object
    // without points succeeds and writes nothing.
    if (p->pointCount && p->points) std::memcpy(pPoints, p->points, p->pointCount * sizeof(ANNPOINT));
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnGetItem(ANNHANDLE hContainer, ANNHANDLE *phItem) try {
    AnnObject *p = Resolve(hContainer);
    // Answers the first child only; its siblings are not listed.
    if (!p || !phItem) return YX_ERR_PARAMETER;
    *phItem = HandleOf(p->firstChild);
    return 1;
} YX_CATCH(-1)
