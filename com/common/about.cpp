/*
 * Builds a small modal dialog in memory from the caller's title and product line, shows it over
 * the owner, and ends it when an OK or Cancel command arrives.
 */
#include "about.h"

namespace yxcom {
namespace {

INT_PTR AboutProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_INITDIALOG) return TRUE;
    // There is no Cancel button, but the dialog manager sends IDCANCEL for Esc and for the system
    // menu's Close, so both must end the box.
    if (msg == WM_COMMAND && ((wp & 0xFFFF) == IDOK || (wp & 0xFFFF) == IDCANCEL)) {
        EndDialog(dlg, static_cast<INT_PTR>(wp & 0xFFFF));
        return TRUE;
    }
    return FALSE;
}

} // namespace

void ShowAboutBox(HWND owner, const char *title, const char *product) {
#define ITEM(style, x, y, cx, cy, id, cls, text) {style, 0, x, y, cx, cy, id, cls, text, nullptr}
    // The items and the template may live on the stack because the modal call below returns only
    // after the box has closed.
    const YxDialogItem items[] = {
        ITEM(0x50000000u, 10, 10, 170, 8, 101, "STATIC", product),
        ITEM(0x50000000u, 10, 22, 170, 8, 102, "STATIC", "Version 12.1"),
        ITEM(0x50010001u, 70, 40, 50, 14, IDOK, "BUTTON", "OK"), // BS_DEFPUSHBUTTON
    };
#undef ITEM
    // popup, visible, caption, system menu, modal frame
    const YxDialogTemplate about = {DS_SETFONT | DS_MODALFRAME | 0x90C80000u,
                                    0, 0, 0, 190, 62, title, 8, 400, "MS Sans Serif",
                                    static_cast<int>(sizeof items / sizeof items[0]), items};
    DialogBoxIndirectParamA(YxModuleFromAddress(reinterpret_cast<const void *>(&AboutProc)), &about, owner,
                            AboutProc, 0);
}

} // namespace yxcom
