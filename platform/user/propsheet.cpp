// Property sheets: a modal dialog with a tab control over the pages (child
// dialogs made when first shown) and OK, Cancel and Apply buttons.
#include "controls.h"

#include <yx/yxplatform.h>

#include <algorithm>
#include <string>
#include <vector>

namespace yx::plat {
namespace {

struct Sheet {
    std::vector<PROPSHEETPAGEA> pages;
    std::vector<std::shared_ptr<const YxDialogTemplate>> templates; // each page's, made a child
    std::vector<YxDialogTemplate> childTemplates;
    std::vector<HWND> hwnds;
    std::vector<std::string> titles;
    int cur = -1;
    UINT start = 0;
    bool apply = true;
    RECT display{};
};

Sheet *Of(HWND sheet) { return reinterpret_cast<Sheet *>(GetWindowLongPtrA(sheet, DWLP_USER)); }

LRESULT Tell(HWND sheet, HWND page, UINT code, LPARAM lParam = 0) {
    PSHNOTIFY n{};
    n.hdr.hwndFrom = sheet;
    n.hdr.idFrom = 0;
    n.hdr.code = code;
    n.lParam = lParam;
    return page ? SendMessageA(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n)) : 0;
}

HWND PageWindow(HWND sheet, Sheet &s, int i) {
    if (i < 0 || i >= static_cast<int>(s.pages.size())) return nullptr;
    HWND &h = s.hwnds[static_cast<size_t>(i)];
    if (!h) {
        h = CreateDialogIndirectParamA(s.pages[static_cast<size_t>(i)].hInstance,
                                       &s.childTemplates[static_cast<size_t>(i)], sheet,
                                       s.pages[static_cast<size_t>(i)].pfnDlgProc,
                                       reinterpret_cast<LPARAM>(&s.pages[static_cast<size_t>(i)]));
        if (h) MoveWindow(h, s.display.left, s.display.top, s.display.right - s.display.left,
                          s.display.bottom - s.display.top, FALSE);
    }
    return h;
}

// Leaving the current page: false when it keeps the sheet there.
bool Leave(HWND sheet, Sheet &s) {
    if (s.cur < 0) return true;
    return Tell(sheet, s.hwnds[static_cast<size_t>(s.cur)], PSN_KILLACTIVE) == 0;
}

void Show(HWND sheet, Sheet &s, int i) {
    HWND page = PageWindow(sheet, s, i);
    if (!page) return;
    if (s.cur >= 0 && s.cur != i) ShowWindow(s.hwnds[static_cast<size_t>(s.cur)], SW_HIDE);
    s.cur = i;
    SendDlgItemMessageA(sheet, ID_PSTAB, TCM_SETCURSEL, static_cast<WPARAM>(i), 0);
    Tell(sheet, page, PSN_SETACTIVE);
    ShowWindow(page, SW_SHOW);
    SetFocus(GetNextDlgTabItem(page, nullptr, FALSE) ? GetNextDlgTabItem(page, nullptr, FALSE) : page);
}

// PSN_APPLY to every page made; false when one refuses.
bool Apply(HWND sheet, Sheet &s, bool ok) {
    if (!Leave(sheet, s)) return false;
    for (size_t i = 0; i < s.hwnds.size(); ++i) {
        if (!s.hwnds[i]) continue;
        const LRESULT r = Tell(sheet, s.hwnds[i], PSN_APPLY, ok);
        if (r == PSNRET_INVALID) Show(sheet, s, static_cast<int>(i));
        if (r == PSNRET_INVALID || r == PSNRET_INVALID_NOCHANGEPAGE) return false;
    }
    EnableWindow(GetDlgItem(sheet, ID_APPLY_NOW), FALSE);
    return true;
}

INT_PTR SheetProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    Sheet *s = m == WM_INITDIALOG ? reinterpret_cast<Sheet *>(l) : Of(h);
    if (!s) return FALSE;
    switch (m) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(h, DWLP_USER, l);
        HWND tab = GetDlgItem(h, ID_PSTAB);
        for (size_t i = 0; i < s->pages.size(); ++i) {
            TCITEMA item{};
            item.mask = TCIF_TEXT;
            item.pszText = s->titles[i].data();
            SendMessageA(tab, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
        }
        RECT r;
        GetWindowRect(tab, &r);
        POINT a{r.left, r.top}, b{r.right, r.bottom};
        ScreenToClient(h, &a);
        ScreenToClient(h, &b);
        s->display = RECT{a.x, a.y, b.x, b.y};
        SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&s->display));
        EnableWindow(GetDlgItem(h, ID_APPLY_NOW), FALSE);
        Show(h, *s, static_cast<int>(std::min<size_t>(s->start, s->pages.size() - 1)));
        return FALSE; // the page has the focus
    }
    case WM_NOTIFY: {
        const auto *hdr = reinterpret_cast<const NMHDR *>(l);
        if (hdr->idFrom != ID_PSTAB) return FALSE;
        if (hdr->code == TCN_SELCHANGING) {
            SetWindowLongPtrA(h, DWLP_MSGRESULT, Leave(h, *s) ? FALSE : TRUE);
            return TRUE;
        }
        if (hdr->code == TCN_SELCHANGE) {
            Show(h, *s, static_cast<int>(SendMessageA(hdr->hwndFrom, TCM_GETCURSEL, 0, 0)));
            return TRUE;
        }
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(w)) {
        case IDOK:
            if (Apply(h, *s, true)) EndDialog(h, 1);
            return TRUE;
        case ID_APPLY_NOW: Apply(h, *s, false); return TRUE;
        case IDCANCEL:
            for (HWND p : s->hwnds)
                if (p) Tell(h, p, PSN_RESET);
            EndDialog(h, 0);
            return TRUE;
        default: return FALSE;
        }
    case PSM_CHANGED:
    case PSM_UNCHANGED:
        EnableWindow(GetDlgItem(h, ID_APPLY_NOW), m == PSM_CHANGED);
        return TRUE;
    case PSM_SETCURSEL: {
        const int i = static_cast<int>(w);
        const bool ok = i >= 0 && i < static_cast<int>(s->pages.size()) && Leave(h, *s);
        if (ok) Show(h, *s, i);
        SetWindowLongPtrA(h, DWLP_MSGRESULT, ok);
        return TRUE;
    }
    case PSM_PRESSBUTTON: {
        const int id = w == PSBTN_OK ? IDOK : w == PSBTN_CANCEL ? IDCANCEL : w == PSBTN_APPLYNOW ? ID_APPLY_NOW : 0;
        if (id) PostMessageA(h, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(h, id)));
        return TRUE;
    }
    case PSM_APPLY: SetWindowLongPtrA(h, DWLP_MSGRESULT, Apply(h, *s, false)); return TRUE;
    case PSM_GETCURRENTPAGEHWND:
        SetWindowLongPtrA(h, DWLP_MSGRESULT,
                          reinterpret_cast<LONG_PTR>(s->cur >= 0 ? s->hwnds[static_cast<size_t>(s->cur)] : nullptr));
        return TRUE;
    case PSM_GETTABCONTROL:
        SetWindowLongPtrA(h, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(GetDlgItem(h, ID_PSTAB)));
        return TRUE;
    default: return FALSE;
    }
}

} // namespace
} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API INT_PTR PropertySheetA(const PROPSHEETHEADERA *pHeader) {
    if (!pHeader || pHeader->dwSize != sizeof(PROPSHEETHEADERA) || !(pHeader->dwFlags & PSH_PROPSHEETPAGE) ||
        !pHeader->ppsp || pHeader->nPages == 0)
        return -1;
    Sheet s;
    s.start = pHeader->nStartPage;
    s.apply = !(pHeader->dwFlags & PSH_NOAPPLYNOW);
    short cx = 0, cy = 0;
    const YxDialogTemplate *fontFrom = nullptr;
    for (UINT i = 0; i < pHeader->nPages; ++i) {
        const PROPSHEETPAGEA &p = pHeader->ppsp[i];
        std::shared_ptr<const YxDialogTemplate> t;
        if (p.dwFlags & PSP_DLGINDIRECT)
            t = std::shared_ptr<const YxDialogTemplate>(std::shared_ptr<const YxDialogTemplate>(),
                                                        reinterpret_cast<const YxDialogTemplate *>(p.pszTemplate));
        else
            t = FindDialogTemplate(p.hInstance, p.pszTemplate);
        if (!t) return -1;
        s.pages.push_back(p);
        s.templates.push_back(t);
        YxDialogTemplate child = *t;
        child.style = (child.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME |
                                       DS_CENTER | WS_VISIBLE)) |
                      WS_CHILD | DS_CONTROL;
        child.x = child.y = 0;
        s.childTemplates.push_back(child);
        s.titles.emplace_back((p.dwFlags & PSP_USETITLE) && p.pszTitle ? p.pszTitle
                              : t->pszTitle                             ? t->pszTitle
                                                                        : "");
        cx = std::max(cx, t->cx), cy = std::max(cy, t->cy);
        if (!fontFrom && (t->style & DS_SETFONT)) fontFrom = t.get();
    }
    s.hwnds.assign(s.pages.size(), nullptr);
    for (UINT i = 0; i < pHeader->nPages; ++i)
        if (pHeader->ppsp[i].pfnCallback) pHeader->ppsp[i].pfnCallback(nullptr, 1 /* PSPCB_CREATE */, &s.pages[i]);

    // the sheet: the tab over the pages, the buttons under it (dialog units)
    const short tabRow = 14, w = static_cast<short>(cx + 16), by = static_cast<short>(4 + cy + tabRow + 8 + 6);
    std::vector<YxDialogItem> items = {
        {WS_VISIBLE | WS_TABSTOP, 0, 4, 4, static_cast<short>(cx + 8), static_cast<short>(cy + tabRow + 8), ID_PSTAB,
         WC_TABCONTROLA, nullptr, nullptr},
        {BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, static_cast<short>(w - 4 - 50 * (s.apply ? 3 : 2) - 4 * (s.apply ? 2 : 1)),
         by, 50, 14, IDOK, "BUTTON", "OK", nullptr},
        {BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, static_cast<short>(w - 4 - 50 * (s.apply ? 2 : 1) - 4 * (s.apply ? 1 : 0)),
         by, 50, 14, IDCANCEL, "BUTTON", "Cancel", nullptr},
    };
    if (s.apply)
        items.push_back({BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, static_cast<short>(w - 4 - 50), by, 50, 14,
                         ID_APPLY_NOW, "BUTTON", "&Apply", nullptr});
    std::string caption = pHeader->pszCaption ? pHeader->pszCaption : "";
    if (pHeader->dwFlags & PSH_PROPTITLE) caption = "Properties for " + caption;
    YxDialogTemplate sheet{};
    sheet.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | (fontFrom ? DS_SETFONT : 0);
    sheet.cx = w;
    sheet.cy = static_cast<short>(by + 14 + 6);
    sheet.pszTitle = caption.c_str();
    if (fontFrom) {
        sheet.wPointSize = fontFrom->wPointSize;
        sheet.wWeight = fontFrom->wWeight;
        sheet.pszFaceName = fontFrom->pszFaceName;
    }
    sheet.nItems = static_cast<int>(items.size());
    sheet.pItems = items.data();
    const INT_PTR r = DialogBoxIndirectParamA(pHeader->hInstance, &sheet, pHeader->hwndParent, SheetProc,
                                              reinterpret_cast<LPARAM>(&s));
    for (UINT i = 0; i < pHeader->nPages; ++i)
        if (pHeader->ppsp[i].pfnCallback) pHeader->ppsp[i].pfnCallback(nullptr, 2 /* PSPCB_RELEASE */, &s.pages[i]);
    return r;
}
