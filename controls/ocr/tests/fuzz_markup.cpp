// The page markup parser over arbitrary bytes, with a callback that
// replaces every run.
#include "ocrdoc.h"

#include <cstring>

namespace {
int Replace(RECOGNIZEDATA *, struct_YORL_Bitmap *, char *text, char *, void *) {
    size_t n = strlen(text);
    if (n > 2) text[n / 2] = '[';
    return OCRCMD_ACCEPT_WORD;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Page page;
    yxocr::ParseCallback cb{Replace, nullptr, nullptr};
    yxocr::ParseMarkup(page, reinterpret_cast<const char *>(data), size, 300, 300, cb);
    for (const Element &e : page.elements) {
        char letter;
        std::string f[16];
        int count;
        yxocr::RecordFields(e.text, letter, f, 16, count);
    }
    return 0;
}
