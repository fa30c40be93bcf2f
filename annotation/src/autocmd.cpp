// The commands of the automation's context menu and the edit operations
// they share with the keyboard.
#include "autoedit.h"

using namespace yx::ann;

YX_API int Y_AnnCutToClipboard(ANNHANDLE hObject, uint32_t uFormat, int bSelected, int bEmptyFirst, int bCheckMenu) {
    AnnObject *p = Resolve(hObject);
    if (!p) return YX_ERR_PARAMETER;
    const int st = AnnClipboardCopy(p, uFormat, bSelected != 0, bEmptyFirst != 0, bCheckMenu != 0,
                                    ANN_AUTOTEXT_MENU_CUT);
    if (st != 1) return st;
    DestroyWalk(p, ANN_FLAG_RECURSE | ANN_FLAG_CHECKMENU | (bSelected ? ANN_FLAG_SELECTED : 0u), ANN_AUTOTEXT_MENU_CUT);
    return 1;
}
