// Render-engine binding as far as the drawing record needs it: detaching
// at free time and the viewport. Without an attached engine the built-in
// one accepts every viewport.
#include "veckernel_internal.h"

namespace yx::vec {

int DetachEngine(_VECTORHANDLE *h) {
    if (!h->pEngine) {
        h->nEngine = 0;
        return YX_OK;
    }
    return YX_ERR_VEC_ENGINE;
}

} // namespace yx::vec

using namespace yx::vec;

YX_API int Y_VecSetViewport(_VECTORHANDLE *pVector, const RECT *pViewport) {
    if (!pVector || !pViewport) return YX_ERR_PARAMETER;
    const RECT rc = *pViewport;
    Event ev(pVector, VECTOREVENT_VIEWPORT);
    const int r = ev.Before();
    if (r != YX_OK) return r;
    pVector->rcViewport = rc;
    return ev.After(YX_OK);
}
