/* The view's constants header as a C client includes it: the identifiers,
 * enum values and DISPIDs the control answers. */
#include <yx/yxcomview.h>

#include <stdio.h>

_Static_assert(PAINTSIZEMODE_FIT == 3, "size modes");
_Static_assert(AUTOANIMATIONLOOP_INFINITE == 1, "loop constants");
_Static_assert(DISPID_IYorlRasterView_Raster == 1, "Raster");
_Static_assert(DISPID_IYorlRasterView_GetRasterViewParam == 174, "GetRasterViewParam");
_Static_assert(DISPID_IYorlRasterView_BitmapLoadCallback == 158, "the I/O object's callback");
_Static_assert(DISPID__YorlRasterViewEvents_MagGlassExt == 25, "events");
_Static_assert(DISPID_IIYorlRasterSink_RgnChange == 2, "the sink");

int main(void) {
    /* the view interface's identifier is the one the raster objects know it by */
    const GUID want = {0x323452DF, 0x769F, 0x43A1, {0x81, 0xD8, 0x6A, 0x9D, 0xCA, 0xA2, 0x29, 0xB3}};
    const unsigned char *a = (const unsigned char *)&IID_IYorlRasterView, *b = (const unsigned char *)&want;
    unsigned i;
    for (i = 0; i < sizeof want; ++i)
        if (a[i] != b[i]) {
            printf("IID_IYorlRasterView differs at byte %u\n", i);
            return 1;
        }
    printf("1 passed, 0 failed\n");
    return 0;
}
