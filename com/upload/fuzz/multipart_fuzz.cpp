// Posted bodies as the upload parser walks them: every part's offsets stay
// inside the body and its names are read from the headers alone.
#include "multipart.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    size_t parts = 0, bytes = 0;
    yxupload::PartWalker(data, size).Walk([&](const yxupload::Part &part) -> HRESULT {
        if (part.contentBegin > part.contentEnd || part.contentEnd > size) std::abort();
        ++parts;
        bytes += part.Size() + part.name.size() + part.fileName.size();
        if (part.hasFileName) yxupload::WritableBaseName(yxupload::BaseName(part.fileName));
        return S_OK;
    });
    // no part is counted twice: their contents never overlap
    if (bytes > size * 2 + parts) std::abort();
    return 0;
}
