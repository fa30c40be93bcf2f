// Stored property sets ("YXPS") read from bytes, and read back after writing.
#include <yx/yxcom.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    YxPropSet set;
    size_t used = 0;
    if (FAILED(YxPropSetReadBytes(data, size, set, &used))) return 0;
    IStream *s = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &s))) return 0;
    if (SUCCEEDED(YxPropSetWrite(s, set))) {
        LARGE_INTEGER zero{};
        s->Seek(zero, STREAM_SEEK_SET, nullptr);
        YxPropSet again;
        YxPropSetRead(s, again);
    }
    s->Release();
    return 0;
}
