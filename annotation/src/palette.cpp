// The palette picker: a grid of a bitmap's palette entries to choose the
// transparent colour from.
#include "autoedit.h"

namespace yx::ann {

INT_PTR PickPaletteColour(HWND owner, AnnObject *automation, struct_YORL_Bitmap *bitmap, COLORREF colour,
                          int *chosen) {
    (void)owner, (void)automation, (void)bitmap, (void)colour, (void)chosen;
    return IDCANCEL;
}

} // namespace yx::ann
