// The tabbed property dialog: the context menu's property dialogs as pages
// of one dialog with a shared OK, Cancel and Apply.
#include "autoedit.h"
#include "propdlg.h"

#include <algorithm>
#include <string>
#include <vector>

namespace yx::ann {
namespace {

// Runs several property pages inside one host dialog. Init creates a hidden child dialog for each
// page that has a dialog procedure, grows the host to fit the largest and selects one tab.
// ShowPage then swaps the visible page and mirrors its buttons on the host. Apply is forwarded to
// the shown page, while OK applies every page before it closes any. The Host record ties tabs to
// pages from Init until WM_DESTROY, and the caller's TabHostParam carries the shown page's handle.
HINSTANCE Module() { return YxModuleFromAddress(reinterpret_cast<const void *>(&Module)); }

constexpr int kHostButtons[3] = {IDOK, IDCANCEL, kPropApply};

// Kept in the host's DWLP_USER.
struct Host {
    // Belongs to the caller: WM_DESTROY deletes the Host but only clears the shown field in here.
    TabHostParam *param;
    // Tab and page numbers drift apart when Init skips a page: with pages 0, 1 and 2 and no
    // procedure for 1, this holds {0, 2}, so tab 1 is page 2.
    std::vector<int> pageOfTab; // index into tabPages of each tab
};

Host *HostOf(HWND dlg) { return reinterpret_cast<Host *>(GetWindowLongPtrA(dlg, DWLP_USER)); }

AnnTabPage *Pages(const Host &h) { return static_cast<AnnTabPage *>(AutoData(h.param->automation).tabPages); }

// An index outside the tabs, such as the -1 of TCM_GETCURSEL without a selection, gives null, and
// ShowPage then leaves everything as it is.
HWND PageOfTab(const Host &h, int tab) {
    if (tab < 0 || tab >= static_cast<int>(h.pageOfTab.size())) return nullptr;
    return Pages(h)[h.pageOfTab[tab]].page;
}

void ShowPage(HWND dlg, Host &h, int tab) {
    HWND shown = PageOfTab(h, tab);
    if (!shown) return;
    for (size_t i = 0; i < h.pageOfTab.size(); ++i)
        if (HWND p = PageOfTab(h, static_cast<int>(i)); p != shown) ShowWindow(p, SW_HIDE);
    ShowWindow(shown, SW_SHOW);
    h.param->shown = shown;
    // The host's Apply copies the state of the page's own Apply button, so a change pending on one
    // page does not enable it for another.
    EnableWindow(GetDlgItem(dlg, kPropApply), IsWindowEnabled(GetDlgItem(shown, kPropApply)));
    for (int id : kHostButtons) {
        // Button texts longer than 127 characters are cut to fit.
        char text[128] = "";
        GetDlgItemTextA(shown, id, text, sizeof text);
        SetDlgItemTextA(dlg, id, text);
    }
}

// TCM_SETCURSEL sends no TCN_SELCHANGE, so the page has to be switched here as well.
void SelectTab(HWND dlg, Host &h, int tab) {
    SendDlgItemMessageA(dlg, kPropTab, TCM_SETCURSEL, static_cast<WPARAM>(tab), 0);
    ShowPage(dlg, h, tab);
}

RECT ChildRect(HWND dlg, HWND c) {
    RECT r{};
    GetWindowRect(c, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(dlg, &a);
    ScreenToClient(dlg, &b);
    return RECT{a.x, a.y, b.x, b.y};
}

BOOL Init(HWND dlg, TabHostParam *param) {
    if (!param || !param->automation || param->automation->kind != ANN_OBJECT_AUTOMATION) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    }
    auto *h = new Host{param, {}};
    // Stored before any page is made, so that WM_DESTROY can find and destroy the pages already
    // created when a later step fails.
    SetWindowLongPtrA(dlg, DWLP_USER, reinterpret_cast<LONG_PTR>(h));
    AnnObject *a = param->automation;
    AutomationData &ad = AutoData(a);
    SetChildrenFont(dlg, ad.dialogFont);
    HWND tab = GetDlgItem(dlg, kPropTab);
    auto *pages = static_cast<AnnTabPage *>(ad.tabPages);
    int largestW = 0, largestH = 0, chosen = 0;
    for (uint32_t i = 0; pages && i < ad.tabPageCount; ++i) {
        AnnTabPage &pg = pages[i];
        // Cleared for skipped pages too, so no handle from an earlier run of the dialog stays
        // behind.
        pg.page = nullptr;
        auto proc = reinterpret_cast<DLGPROC>(pg.dialogProc);
        // A procedure given with the page wins over the built-in one for its command.
        if (!proc) proc = PropertyDialogProc(pg.command);
        if (!proc) continue; // a dialog not built: no page
        TCITEMA item{};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = const_cast<char *>(AutoText(a, pg.captionIndex));
        item.lParam = static_cast<LPARAM>(i);
        // The count of tabs so far is the new tab's index; it must be read before the push_back
        // below.
        const int n = static_cast<int>(h->pageOfTab.size());
        if (SendMessageA(tab, TCM_INSERTITEMA, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(&item)) < 0) {
            EndDialog(dlg, 3);
            return TRUE;
        }
        pg.page = CreateDialogParamA(Module(), MAKEINTRESOURCEA(pg.templateId), dlg, proc, reinterpret_cast<LPARAM>(a));
        if (!pg.page) {
            EndDialog(dlg, 3);
            return TRUE;
        }
        h->pageOfTab.push_back(static_cast<int>(i));
        ShowWindow(pg.page, SW_HIDE);
        RECT r{};
        GetClientRect(pg.page, &r);
        largestW = std::max<int>(largestW, r.right);
        largestH = std::max<int>(largestH, r.bottom);
        // Without a match the first tab stays chosen; if several pages share the command, the last
        // one wins.
        if (pg.command == param->command) chosen = n;
    }
    if (h->pageOfTab.empty()) {
        EndDialog(dlg, 3);
        return TRUE;
    }
    // grow to the largest page: the tab and the window by the difference,
    // the buttons down by the height's
    RECT tabRect = ChildRect(dlg, tab);
    // Starts as the tab control's size at origin 0,0; TCM_ADJUSTRECT turns it into the page area
    // relative to the control's corner.
    RECT area{0, 0, tabRect.right - tabRect.left, tabRect.bottom - tabRect.top};
    SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    // With a page area of 192 by 75 and a largest page of 230 by 90, dw is 38 and dh is 15.
    // Smaller pages give 0, so the dialog never shrinks.
    const int dw = std::max(0, largestW - (area.right - area.left));
    const int dh = std::max(0, largestH - (area.bottom - area.top));
    if (dw || dh) {
        RECT wr{};
        GetWindowRect(dlg, &wr);
        SetWindowPos(dlg, nullptr, 0, 0, wr.right - wr.left + dw, wr.bottom - wr.top + dh, SWP_NOMOVE | SWP_NOZORDER);
        SetWindowPos(tab, nullptr, 0, 0, tabRect.right - tabRect.left + dw, tabRect.bottom - tabRect.top + dh,
                     SWP_NOMOVE | SWP_NOZORDER);
        for (int id : kHostButtons)
            if (HWND b = GetDlgItem(dlg, id)) {
                const RECT br = ChildRect(dlg, b);
                SetWindowPos(b, nullptr, br.left, br.top + dh, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            }
    }
    // The rectangle measured before growing still serves, because the resize kept the tab
    // control's top left corner.
    for (int p : h->pageOfTab)
        SetWindowPos(pages[p].page, nullptr, tabRect.left + area.left, tabRect.top + area.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER);
    std::string caption = ad.tabDialogCaption ? ad.tabDialogCaption : "";
    // A menu text such as "&Name" becomes "Name"; a title bar would show the ampersand.
    caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
    SetWindowTextA(dlg, caption.c_str());
    SelectTab(dlg, *h, chosen);
    // Has to come after SelectTab, which copies the page's own Apply state to this button.
    EnableWindow(GetDlgItem(dlg, kPropApply), FALSE);
    return TRUE;
}

// Works in two passes: every page applies its input first, and only when none has refused do they
// all get IDOK. A refusal therefore leaves all pages open, though pages before it have already
// applied.
void Ok(HWND dlg, Host &h) {
    AutomationData &ad = AutoData(h.param->automation);
    // Set to 1 before the pages run; any other value after a page's Apply counts as its refusal.
    ad.dialogStatus = 1;
    for (size_t i = 0; i < h.pageOfTab.size(); ++i) {
        HWND p = PageOfTab(h, static_cast<int>(i));
        SendMessageA(p, WM_COMMAND, MAKEWPARAM(kPropApply, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(p, kPropApply)));
        if (ad.dialogStatus != 1) {
            // the page that refused its input is shown, the host stays
            HWND focus = GetFocus();
            SelectTab(dlg, h, static_cast<int>(i));
            // Switching tabs can move the focus, so it is put back, but only if it was on the
            // refusing page or a control inside it.
            for (HWND f = focus; f; f = GetParent(f))
                if (f == p) {
                    SetFocus(focus);
                    break;
                }
            return;
        }
    }
    for (size_t i = 0; i < h.pageOfTab.size(); ++i) {
        HWND p = PageOfTab(h, static_cast<int>(i));
        SendMessageA(p, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(p, IDOK)));
    }
    EndDialog(dlg, IDOK);
}

} // namespace

INT_PTR CALLBACK TabHostProc(HWND dlg, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_INITDIALOG) return Init(dlg, reinterpret_cast<TabHostParam *>(l));
    Host *h = HostOf(dlg);
    // Messages that arrive before Init has stored the Host, or after WM_DESTROY has dropped it,
    // get default handling.
    if (!h) return FALSE;
    switch (msg) {
    case WM_NOTIFY: {
        const auto *n = reinterpret_cast<const NMHDR *>(l);
        if (n && n->idFrom == static_cast<UINT_PTR>(kPropTab) && n->code == TCN_SELCHANGE)
            ShowPage(dlg, *h, static_cast<int>(SendDlgItemMessageA(dlg, kPropTab, TCM_GETCURSEL, 0, 0)));
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(w)) {
        case kPropApply:
            // Unlike OK, Apply reaches the shown page only.
            if (HWND p = h->param->shown)
                SendMessageA(p, WM_COMMAND, MAKEWPARAM(kPropApply, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(p, kPropApply)));
            return TRUE;
        case IDOK: Ok(dlg, *h); return TRUE;
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
        default: return FALSE;
        }
    case WM_DESTROY: {
        if (AnnTabPage *pages = Pages(*h))
            for (int p : h->pageOfTab) {
                if (pages[p].page && IsWindow(pages[p].page)) DestroyWindow(pages[p].page);
                pages[p].page = nullptr;
            }
        h->param->shown = nullptr;
        // Cleared before the delete, so that HostOf returns null for later messages instead of a
        // dangling pointer.
        SetWindowLongPtrA(dlg, DWLP_USER, 0);
        delete h;
        return FALSE;
    }
    default: return FALSE;
    }
}

HWND TabHostShownPage(HWND host) {
    // Another dialog may keep anything in DWLP_USER, so the window must prove to be a tab host
    // before that value is read as a Host.
    if (reinterpret_cast<DLGPROC>(GetWindowLongPtrA(host, DWLP_DLGPROC)) != &TabHostProc) return nullptr;
    const Host *h = HostOf(host);
    return h ? h->param->shown : nullptr;
}

void RegisterTabHostTemplate(HINSTANCE module) {
    constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP;
    // Static storage keeps the addresses handed to the registration valid after this function
    // returns.
    static const YxDialogItem kItems[] = {
        {WS_VISIBLE | WS_TABSTOP, 0, 4, 4, 156, 56, kPropTab, WC_TABCONTROLA, "Tab1", nullptr},
        {kButton | BS_DEFPUSHBUTTON, 0, 16, 64, 42, 14, IDOK, "BUTTON", "OK", nullptr},
        {kButton, 0, 62, 64, 42, 14, IDCANCEL, "BUTTON", "Cancel", nullptr},
        {kButton | WS_DISABLED, 0, 108, 64, 42, 14, kPropApply, "BUTTON", "Apply", nullptr},
    };
    static const YxDialogTemplate kHost{
        DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 164, 82,
        "Annotation Tab Dialog", 8, 400, "MS Sans Serif", static_cast<int>(sizeof kItems / sizeof kItems[0]), kItems};
    YxRegisterDialogTemplate(module, MAKEINTRESOURCEA(26141), &kHost);
}

} // namespace yx::ann
