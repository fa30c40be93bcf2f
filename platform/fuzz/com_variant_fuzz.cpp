// Text coerced to every automation type (numbers, currency, decimals, dates,
// booleans), and each result coerced back to text; bytes after the first are
// the text, the first byte picks the flags.
#include <yx/yxcom.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    std::u16string text;
    for (size_t i = 1; i < size; ++i) text.push_back(static_cast<char16_t>(data[i] < 0x80 ? data[i] : 0x80 + data[i]));
    VARIANT src;
    VariantInit(&src);
    src.vt = VT_BSTR;
    src.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    static const VARTYPE kTargets[] = {VT_I1, VT_UI1, VT_I2, VT_UI2, VT_I4, VT_UI4, VT_I8, VT_UI8, VT_INT, VT_UINT,
                                       VT_R4, VT_R8, VT_CY, VT_DATE, VT_DECIMAL, VT_BOOL, VT_BSTR, VT_EMPTY, VT_NULL,
                                       VT_ERROR, VT_DISPATCH, 15, 0x7F};
    for (VARTYPE vt : kTargets) {
        VARIANT out, back;
        VariantInit(&out);
        VariantInit(&back);
        if (SUCCEEDED(VariantChangeType(&out, &src, data[0] & 0x13, vt)))
            VariantChangeType(&back, &out, 0, VT_BSTR);
        VariantClear(&out);
        VariantClear(&back);
    }
    VariantClear(&src);
    return 0;
}
