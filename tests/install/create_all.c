/* create_all.c PROGID...: creates each class by its ProgID, through the
 * registry YX_REGISTRY_DIR names, the way a C client does, and releases it.
 * Prints each ProgID that cannot be made, with its result, and exits 1 when
 * any could not. */
#include <yx/yxcom.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char **argv) {
    int failed = 0;
    if (FAILED(CoInitialize(NULL))) return 2;
    for (int i = 1; i < argc; ++i) {
        OLECHAR name[256];
        size_t n = strlen(argv[i]);
        if (n >= sizeof name / sizeof name[0]) {
            printf("%s: too long\n", argv[i]);
            ++failed;
            continue;
        }
        for (size_t k = 0; k <= n; ++k) name[k] = (OLECHAR)(unsigned char)argv[i][k];
        CLSID clsid;
        IUnknown *unknown = NULL;
        HRESULT hr = CLSIDFromProgID(name, &clsid);
        if (SUCCEEDED(hr)) hr = CoCreateInstance(&clsid, NULL, CLSCTX_INPROC_SERVER, &IID_IUnknown, (void **)&unknown);
        if (FAILED(hr) || !unknown) {
            printf("%s: 0x%08X\n", argv[i], (unsigned)hr);
            ++failed;
            continue;
        }
        unknown->lpVtbl->Release(unknown);
    }
    CoUninitialize();
    return failed ? 1 : 0;
}
