// The walk the view engines build their scenes from: the objects of the
// drawing's visible layers, in layer order and slot order.
#pragma once

#include <yx/yxveckernel.h>

#include <cstring>

namespace yx::vecengine {

// Calls `each` for every object of every visible layer; the first status
// other than 1 ends the walk and is returned.
inline int EnumVisibleObjects(_VECTORHANDLE *h, VECTORENUMOBJECTSPROC each, void *user) {
    struct Walk {
        VECTORENUMOBJECTSPROC each;
        void *user;
    } walk{each, user};
    return Y_VecEnumLayers(
        h,
        [](_VECTORHANDLE *v, _VECTORLAYER *layer, void *u) -> int {
            const Walk &w = *static_cast<const Walk *>(u);
            _VECTORLAYERDESC desc;
            std::memset(&desc, 0, sizeof desc);
            desc.nSize = 57;
            int status = Y_VecGetLayer(v, layer, &desc);
            if (status != YX_OK) return status;
            if (desc.bVisible) status = Y_VecEnumObjectsInLayer(v, layer, w.each, w.user, 0);
            Y_VecFreeLayer(&desc);
            return status;
        },
        &walk);
}

} // namespace yx::vecengine
