// The wrappers the vector control hands its layers, groups and objects out
// in. Each holds the control's token, never its address: once the control
// has gone every member answers "invalid parameter" and touches nothing.
#pragma once

#include "vector.h"

#include <string>

namespace yxvector {

class CYorlVector;

// New wrappers with one reference (null when out of memory); EnableMethodErrors
// is the control's at this moment.
IYorlVectorLayer *NewLayer(CYorlVector *ctl, const _VECTORLAYER &ref);
IYorlVectorGroup *NewGroup(CYorlVector *ctl, const _VECTORGROUP &ref);
// fresh: a new object of desc's kind, not yet in the drawing
IYorlVectorObject *NewObject(CYorlVector *ctl, const _VECTOROBJECT &desc, bool fresh);

// The classes' factories: a wrapper a client makes names no control.
HRESULT CreateLayerWrapper(IUnknown *outer, const IID &iid, void **ppv);
HRESULT CreateGroupWrapper(IUnknown *outer, const IID &iid, void **ppv);
HRESULT CreateObjectWrapper(IUnknown *outer, const IID &iid, void **ppv);

// A layer or group name: ANSI, at most 40 characters, empty for null.
void PutName(char (&out)[41], BSTR name);

} // namespace yxvector

// The kernel's event callback of every control's drawing (the control is the
// user data).
YX_EXTERN_C YX_EXPORT int VectorEventCB(_VECTORHANDLE *vec, uint32_t level, _VECTOREVENT *ev, void *user);
YX_EXTERN_C YX_EXPORT int EnumObjectCB(_VECTORHANDLE *vec, _VECTOROBJECT *obj, void *user);
YX_EXTERN_C YX_EXPORT int EnumLayerCB(_VECTORHANDLE *vec, _VECTORLAYER *layer, void *user);
YX_EXTERN_C YX_EXPORT int EnumGroupCB(_VECTORHANDLE *vec, _VECTORGROUP *group, void *user);
YX_EXTERN_C YX_EXPORT int EnumVertexCB(_VECTORHANDLE *vec, _VECTORPOINT *pt, void *user);
YX_EXTERN_C YX_EXPORT int MySelectObjectCB(_VECTORHANDLE *vec, _VECTOROBJECT *obj, void *user);
