// Events: every operation that changes a drawing announces itself before
// (the callback may refuse it) and after (with its status). The nesting
// depth decides when the pending list of deferred object operations runs.
#include "veckernel_internal.h"
#include "export_guard.h"

namespace yx::vec {
namespace {

// Codes that mark an undoable change (up to VECTOREVENT_OBJECTATTRIBUTES).
bool Undoable(int code) {
    // A code not listed gets no undo flag from the Event constructor, so a new undoable operation
    // has to be added here.
    switch (code) {
    case 10001: case 10002: case 10003:
    case 10007: case 10008: case 10009: case 10010: case 10011: case 10012: case 10013: case 10014:
    case 10017: case 10018: case 10019:
    case 10027: case 10028: case 10029: case 10030: case 10031: case 10032:
    case 10040: case 10041: case 10042: case 10043: case 10044:
    case 10047:
        return true;
    default:
        return false;
    }
}

// Without a callback every operation is accepted. The depth passed is the same before and after an
// operation, 0 for the outermost and 1 for one nested in it, because Y_VecEvent raises it after
// the first call and lowers it ahead of the second.
int CallBack(_VECTORHANDLE *h, _VECTOREVENT *e) {
    if (!h->pfnCallback) return YX_OK;
    return h->pfnCallback(h, static_cast<uint32_t>(h->nNesting), e, h->pUserData);
}

} // namespace

Event::Event(_VECTORHANDLE *handle, int code, uint32_t flags) : h(handle) {
    std::memset(&e, 0, sizeof e);
    e.nSize = VECTOREVENT_SIZE;
    e.nEvent = code;
    e.dwFlags = flags | (Undoable(code) ? VECTOR_FLAGS_ADD_UNDO_NODE : 0u);
}

// YX_OK means the nesting depth has been raised, and exactly one After must follow on every path.
// After a refusal the depth is unchanged, so the caller must return without calling After.
int Event::Before() {
    e.nStatus = VECTOREVENT_STATUS_BEFORE;
    e.nErrorCode = YX_OK;
    return Y_VecEvent(h, &e);
}

// Hands back the operation's own status, whatever Y_VecEvent answers, so callers can end with it
// directly.
int Event::After(int status) {
    e.nStatus = VECTOREVENT_STATUS_AFTER;
    e.nErrorCode = status;
    Y_VecEvent(h, &e);
    return status;
}

// Freeing alone is not enough: the reset sets up element size, growth and guard again for the next
// QueuePending.
void ClearPending(_VECTORHANDLE *h) {
    Y_VecArrayFree(&h->Pending);
    Y_VecArrayReset(&h->Pending, kPendingElement, kPendingGrow, kGuard);
}

// The saved flags matter only when deleteIt is false; RunPending then writes them back to the
// object.
int QueuePending(_VECTORHANDLE *h, const _VECTOROBJECT &ref, bool deleteIt, uint32_t savedFlags) {
    PendingEntry p;
    std::memset(&p, 0, sizeof p);
    p.Ref = ref;
    p.Ref.nSize = 32; // never the guard word
    p.bDelete = deleteIt ? 1 : 0;
    p.dwSavedFlags = savedFlags;
    const int r = Y_VecArrayAdd(&h->Pending, &p, sizeof p);
    // A negative result is an error and passes through; any other result becomes YX_OK.
    return r < 0 ? r : YX_OK;
}

bool IsQueuedForDeletion(_VECTORHANDLE *h, const _VECTOROBJECT &ref) {
    const _VECTORARRAY &a = h->Pending;
    for (int32_t i = 0; i < a.nCount; ++i) {
        if (!SlotLive(a, i)) continue;
        PendingEntry p;
        std::memcpy(&p, SlotAt(a, i), sizeof p);
        // An index is unique only within its owner, so layer and group must match as well. Entries
        // that restore flags do not count.
        if (p.bDelete && p.Ref.nIndex == ref.nIndex && p.Ref.nLayerIndex == ref.nLayerIndex &&
            p.Ref.nGroupIndex == ref.nGroupIndex)
            return true;
    }
    return false;
}

// Carries out the deferred operations in slot order, stopping at the first
// failure; the list is reset whatever happened.
int RunPending(_VECTORHANDLE *h) {
    int status = YX_OK;
    for (int32_t i = 0; status == YX_OK && i < h->Pending.nCount; ++i) {
        if (!SlotLive(h->Pending, i)) continue;
        PendingEntry p;
        std::memcpy(&p, SlotAt(h->Pending, i), sizeof p);
        if (p.bDelete) {
            // Y_VecEvent calls this at depth 0, where a new before event would clear the very list
            // being walked; hence the deletion without events.
            status = DeleteObjectNoEvents(h, p.Ref);
        } else {
            OwnerRecord *o;
            StoredObject *r;
            status = FindObject(h, &p.Ref, false, &o, &r);
            if (status == YX_OK) r->c.Head.dwFlags = p.dwSavedFlags;
        }
    }
    ClearPending(h);
    return status;
}

} // namespace yx::vec

using namespace yx::vec;

YX_API int Y_VecSetEventCallback(_VECTORHANDLE *pVector, VECTOREVENTCALLBACK pfnCallback, void *pUserData,
                                 VECTOREVENTCALLBACK *ppfnOld, void **ppOldUserData) try {
    if (!pVector) return YX_ERR_PARAMETER;
    // The old pair is handed out before it is overwritten, so a caller can restore it later.
    if (ppfnOld) *ppfnOld = pVector->pfnCallback;
    if (ppOldUserData) *ppOldUserData = pVector->pUserData;
    pVector->pfnCallback = pfnCallback;
    pVector->pUserData = pUserData;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_VecEvent(_VECTORHANDLE *pVector, _VECTOREVENT *pEvent) try {
    if (!pVector || !pEvent) return YX_ERR_PARAMETER;
    switch (pEvent->nStatus) {
    case VECTOREVENT_STATUS_BEFORE: {
        if (pVector->dwSignature != VECTOR_SIGNATURE) Y_VecInit(pVector);
        // An outermost operation starts with an empty list, so nothing left from earlier is
        // carried out with it.
        if (pVector->nNesting == 0) ClearPending(pVector);
        const int answer = CallBack(pVector, pEvent);
        if (answer == YX_OK) ++pVector->nNesting;
        return answer;
    }
    case VECTOREVENT_STATUS_AFTER: {
        // Set even when the operation failed; GdiPaint renders its back buffer again only while
        // this bit is set.
        pVector->dwRepaint |= 1;
        --pVector->nNesting;
        // With one operation nested in another the depth goes 0, 1, 2, 1, 0, and the deferred work
        // runs only at the last step.
        if (pVector->nNesting == 0) {
            const int status = RunPending(pVector);
            if (status != YX_OK) return status;
        }
        // Comes after the deferred work, so at depth 0 the callback sees the drawing with
        // deletions and restored flags in place.
        return CallBack(pVector, pEvent);
    }
    default:
        return YX_ERR_PARAMETER;
    }
} YX_CATCH(-1)
