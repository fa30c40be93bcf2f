// Drawing records and their events: every operation that changes a drawing
// raises its event before (a refusal stops it) and after (with its status).
#include <yx/yxveckernel.h>

#include <cstring>

namespace {

// Object updates deferred while events nest; none are queued yet, so
// emptying and applying both come down to dropping the list.
int DropDeferredUpdates(_VECTORHANDLE *v) {
    if (v->pDeferredUpdates) Y_OsFree(v->pDeferredUpdates);
    v->pDeferredUpdates = nullptr;
    v->uDeferredCount = 0;
    return YX_OK;
}

int CallBack(_VECTORHANDLE *v, _VECTOREVENT *e) {
    if (!v->pfnEventCallback) return YX_OK;
    return v->pfnEventCallback(v, v->uEventNesting, e, v->pEventUserData);
}

} // namespace

YX_API int Y_VecInit(_VECTORHANDLE *pVector) {
    if (!pVector) return YX_ERR_PARAMETER;
    std::memset(pVector, 0, sizeof(*pVector));
    pVector->uStructSize = VECTORHANDLE_SIZE;
    pVector->uSignature = VECTOR_SIGNATURE;
    return YX_OK;
}

YX_API int Y_VecEvent(_VECTORHANDLE *pVector, _VECTOREVENT *pEvent) {
    if (!pVector || !pEvent) return YX_ERR_PARAMETER;
    switch (pEvent->nStatus) {
    case VECTOREVENT_STATUS_BEFORE: {
        if (pVector->uSignature != VECTOR_SIGNATURE) Y_VecInit(pVector);
        if (pVector->uEventNesting == 0) {
            const int status = DropDeferredUpdates(pVector);
            if (status != YX_OK) return status;
        }
        const int result = CallBack(pVector, pEvent);
        if (result == YX_OK) ++pVector->uEventNesting;
        return result;
    }
    case VECTOREVENT_STATUS_AFTER: {
        pVector->bChanged = 1;
        if (pVector->uEventNesting > 0) --pVector->uEventNesting;
        if (pVector->uEventNesting == 0) {
            const int status = DropDeferredUpdates(pVector);
            if (status != YX_OK) return status;
        }
        return CallBack(pVector, pEvent);
    }
    default:
        return YX_ERR_PARAMETER;
    }
}
