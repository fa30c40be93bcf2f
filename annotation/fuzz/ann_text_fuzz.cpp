// The text form's reader.
#include "ann_load_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return AnnFuzzOne("YxANNBEGIN\r\n", data, size);
}
