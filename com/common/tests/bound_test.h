// What the tests of the database objects read back from an object: the
// COM error text it left, the kinds of the objects in an annotation tree,
// and a tree of two objects to store.
#pragma once

#include <yx/yxannotate.h>
#include <yx/yxcom.h>

#include <string>
#include <vector>

namespace bound_test {

inline std::u16string ErrorText() {
    IErrorInfo *info = nullptr;
    std::u16string text;
    if (GetErrorInfo(0, &info) == S_OK && info) {
        BSTR d = nullptr;
        info->GetDescription(&d);
        if (d) text = d;
        SysFreeString(d);
        info->Release();
    }
    return text;
}

// The kinds of the objects under a container (value as the objects hand it out), the container itself left out.
inline int CountObjects(ANNHANDLE h, void *user) {
    uint32_t kind = 0;
    Y_AnnGetType(h, &kind);
    if (kind != ANN_OBJECT_CONTAINER) static_cast<std::vector<uint32_t> *>(user)->push_back(kind);
    return 1;
}
inline std::vector<uint32_t> ObjectKinds(LONG container) {
    std::vector<uint32_t> kinds;
    if (container)
        Y_AnnEnumerate(reinterpret_cast<ANNHANDLE>(static_cast<uintptr_t>(static_cast<uint32_t>(container))),
                       CountObjects, &kinds, 8, nullptr);
    return kinds;
}

// A client's container with two objects drawn through the engine: a
// rectangle (2, 3)-(12, 9) and an ellipse (5, 1)-(20, 15); null on failure.
inline ANNHANDLE TwoObjects() {
    ANNHANDLE mine = nullptr, rect = nullptr, ellipse = nullptr;
    if (Y_AnnCreate(ANN_OBJECT_CONTAINER, &mine) != 1) return nullptr;
    const ANNRECT r1{2, 3, 12, 9}, r2{5, 1, 20, 15};
    if (Y_AnnCreate(ANN_OBJECT_RECT, &rect) == 1) {
        Y_AnnSetRect(rect, &r1);
        Y_AnnInsert(mine, rect, 0);
    }
    if (Y_AnnCreate(ANN_OBJECT_ELLIPSE, &ellipse) == 1) {
        Y_AnnSetRect(ellipse, &r2);
        Y_AnnInsert(mine, ellipse, 0);
    }
    return mine;
}
inline LONG HandleValue(ANNHANDLE h) { return static_cast<LONG>(reinterpret_cast<uintptr_t>(h)); }

} // namespace bound_test
