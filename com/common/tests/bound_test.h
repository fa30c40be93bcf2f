// What the tests of the database objects read back from an object: the
// COM error text it left and the kinds of the objects in an annotation tree.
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

} // namespace bound_test
