// Property sheets: a modal dialog with a tab control over the pages (child
// dialogs made when first shown) and OK, Cancel and Apply buttons.
#include "controls.h"

#include <yx/yxplatform.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace yx::plat {
namespace {

// Runs a tabbed modal dialog built from page records. PropertySheetA copies the records out of the
// header or takes them from page handles, fits their dialog templates into one generated sheet
// template, and runs SheetProc over a Sheet that lives on its stack. Tab notifications, buttons
// and PSM_ messages all end in Leave, Show and Apply, which talk to the pages through WM_NOTIFY; a
// page must agree to be left before Show moves on. Page handles live in a table under a mutex, and
// whoever removes one from it becomes its owner.
struct Sheet {
    // Borrowed pointers: the records in PropertySheetA own the memory. One index stands for the
    // same page in this list, templates, childTemplates, hwnds and titles, and for its tab.
    std::vector<PROPSHEETPAGEA *> pages; // the sheet's copies
    PFNPROPSHEETCALLBACK callback = nullptr;
    // Held because a child template is a shallow copy whose item and string pointers still lead
    // into the original.
    std::vector<std::shared_ptr<const YxDialogTemplate>> templates; // each page's, made a child
    std::vector<YxDialogTemplate> childTemplates;
    // Null until the page is first shown, so a null entry also marks a page that has nothing to
    // apply or reset.
    std::vector<HWND> hwnds;
    std::vector<std::string> titles;
    // -1 until the first page has been shown.
    int cur = -1;
    UINT start = 0;
    bool apply = true;
    // The tab control's page area in the sheet's client coordinates, worked out once in
    // WM_INITDIALOG.
    RECT display{};
};

// Null until WM_INITDIALOG has stored the pointer; SheetProc declines the messages that arrive
// before that.
Sheet *Of(HWND sheet) { return reinterpret_cast<Sheet *>(GetWindowLongPtrA(sheet, DWLP_USER)); }

// Sends synchronously and returns the page's answer. A null page answers 0, which the callers read
// as agreement.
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
    // A reference into hwnds, so the new window is recorded by the assignment below. The vector
    // must not be resized while the page is being created.
    HWND &h = s.hwnds[static_cast<size_t>(i)];
    if (!h) {
        h = CreateDialogIndirectParamA(s.pages[static_cast<size_t>(i)]->hInstance,
                                       &s.childTemplates[static_cast<size_t>(i)], sheet,
                                       s.pages[static_cast<size_t>(i)]->pfnDlgProc,
                                       reinterpret_cast<LPARAM>(s.pages[static_cast<size_t>(i)]));
        // The child template has lost WS_VISIBLE, so the page is placed while still hidden and
        // needs no repaint.
        if (h) MoveWindow(h, s.display.left, s.display.top, s.display.right - s.display.left,
                          s.display.bottom - s.display.top, FALSE);
    }
    return h;
}

// Leaving the current page: false when it keeps the sheet there.
bool Leave(HWND sheet, Sheet &s) {
    // No page has been shown yet, so there is nobody to ask.
    if (s.cur < 0) return true;
    return Tell(sheet, s.hwnds[static_cast<size_t>(s.cur)], PSN_KILLACTIVE) == 0;
}

// Does not ask the page being left; callers that need its consent call Leave first. If the new
// page can't be created, the old one stays current and visible.
void Show(HWND sheet, Sheet &s, int i) {
    HWND page = PageWindow(sheet, s, i);
    if (!page) return;
    if (s.cur >= 0 && s.cur != i) ShowWindow(s.hwnds[static_cast<size_t>(s.cur)], SW_HIDE);
    // Set before PSN_SETACTIVE goes out, so a page that asks for the current page from that
    // handler gets itself.
    s.cur = i;
    SendDlgItemMessageA(sheet, ID_PSTAB, TCM_SETCURSEL, static_cast<WPARAM>(i), 0);
    Tell(sheet, page, PSN_SETACTIVE);
    ShowWindow(page, SW_SHOW);
    // Focus goes to the page's first tab stop, or to the page window when it has none.
    SetFocus(GetNextDlgTabItem(page, nullptr, FALSE) ? GetNextDlgTabItem(page, nullptr, FALSE) : page);
}

// PSN_APPLY to every page made; false when one refuses.
bool Apply(HWND sheet, Sheet &s, bool ok) {
    // The current page must first agree to PSN_KILLACTIVE; if it refuses, no page receives
    // PSN_APPLY.
    if (!Leave(sheet, s)) return false;
    for (size_t i = 0; i < s.hwnds.size(); ++i) {
        if (!s.hwnds[i]) continue;
        // The lParam tells the page whether the sheet is about to close: true from OK, false from
        // Apply and PSM_APPLY.
        const LRESULT r = Tell(sheet, s.hwnds[i], PSN_APPLY, ok);
        // PSNRET_INVALID brings the refusing page to the front, while PSNRET_INVALID_NOCHANGEPAGE
        // stops without switching. Pages earlier in the order have already been told to apply by
        // then.
        if (r == PSNRET_INVALID) Show(sheet, s, static_cast<int>(i));
        if (r == PSNRET_INVALID || r == PSNRET_INVALID_NOCHANGEPAGE) return false;
    }
    // Reached when no page refused; PSM_CHANGED enables the button again.
    EnableWindow(GetDlgItem(sheet, ID_APPLY_NOW), FALSE);
    return true;
}

// As in any dialog procedure, the return value mostly says whether the message was handled. Real
// answers travel through DWLP_MSGRESULT, which must be set before returning TRUE.
INT_PTR SheetProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    Sheet *s = m == WM_INITDIALOG ? reinterpret_cast<Sheet *>(l) : Of(h);
    if (!s) return FALSE;
    switch (m) {
    case WM_INITDIALOG: {
        // Stored before the callback and the page creation below, since messages sent from either
        // need Of to find the sheet.
        SetWindowLongPtrA(h, DWLP_USER, l);
        if (s->callback) s->callback(h, PSCB_INITIALIZED, 0);
        HWND tab = GetDlgItem(h, ID_PSTAB);
        for (size_t i = 0; i < s->pages.size(); ++i) {
            TCITEMA item{};
            item.mask = TCIF_TEXT;
            item.pszText = s->titles[i].data();
            SendMessageA(tab, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
        }
        RECT r;
        GetWindowRect(tab, &r);
        // The tab's rectangle comes in screen coordinates and pages are placed in client
        // coordinates, so both corners are converted before TCM_ADJUSTRECT cuts the rectangle down
        // to the page area.
        POINT a{r.left, r.top}, b{r.right, r.bottom};
        ScreenToClient(h, &a);
        ScreenToClient(h, &b);
        s->display = RECT{a.x, a.y, b.x, b.y};
        SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&s->display));
        EnableWindow(GetDlgItem(h, ID_APPLY_NOW), FALSE);
        // A start page past the end becomes the last one: start 5 with 3 pages shows index 2. The
        // subtraction relies on PropertySheetA having refused an empty page list.
        Show(h, *s, static_cast<int>(std::min<size_t>(s->start, s->pages.size() - 1)));
        return FALSE; // the page has the focus
    }
    case WM_NOTIFY: {
        const auto *hdr = reinterpret_cast<const NMHDR *>(l);
        if (hdr->idFrom != ID_PSTAB) return FALSE;
        if (hdr->code == TCN_SELCHANGING) {
            // TRUE here forbids the tab change, so the result of Leave is inverted.
            SetWindowLongPtrA(h, DWLP_MSGRESULT, Leave(h, *s) ? FALSE : TRUE);
            return TRUE;
        }
        if (hdr->code == TCN_SELCHANGE) {
            // The tab control has already moved its selection and the old page agreed during
            // TCN_SELCHANGING, so Show follows without another Leave.
            Show(h, *s, static_cast<int>(SendMessageA(hdr->hwndFrom, TCM_GETCURSEL, 0, 0)));
            return TRUE;
        }
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(w)) {
        case IDOK:
            // The sheet stays open when a page refuses. The 1 becomes PropertySheetA's result, as
            // the 0 does for Cancel.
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
        // The range is tested before Leave, so a bad index doesn't send PSN_KILLACTIVE to the
        // current page.
        const bool ok = i >= 0 && i < static_cast<int>(s->pages.size()) && Leave(h, *s);
        if (ok) Show(h, *s, i);
        SetWindowLongPtrA(h, DWLP_MSGRESULT, ok);
        return TRUE;
    }
    case PSM_PRESSBUTTON: {
        const int id = w == PSBTN_OK ? IDOK : w == PSBTN_CANCEL ? IDCANCEL : w == PSBTN_APPLYNOW ? ID_APPLY_NOW : 0;
        // Posted rather than sent, so a page can press a button from its own handler and have that
        // handler finish before the sheet acts. An unknown button gives id 0 and is ignored.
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

namespace yx::plat {
namespace {

// A page's record as the sheet keeps it: dwSize bytes of the caller's (a
// larger record carries the caller's own fields), at least a whole record.
std::shared_ptr<PROPSHEETPAGEA> CopyPage(const PROPSHEETPAGEA *p) {
    // A short record still gets a full-sized buffer, and a long one keeps its tail.
    const size_t n = std::max<size_t>(p->dwSize, sizeof(PROPSHEETPAGEA));
    auto *mem = static_cast<PROPSHEETPAGEA *>(::operator new(n, std::align_val_t(alignof(std::max_align_t))));
    // Fields beyond a short record's dwSize must read as zero or null, since later code looks at
    // the copy as a whole PROPSHEETPAGEA.
    memset(static_cast<void *>(mem), 0, n);
    memcpy(static_cast<void *>(mem), p, p->dwSize);
    // Memory from the aligned operator new has to go back through the matching aligned delete,
    // which the default deleter would not call.
    return std::shared_ptr<PROPSHEETPAGEA>(mem, [](PROPSHEETPAGEA *q) {
        ::operator delete(static_cast<void *>(q), std::align_val_t(alignof(std::max_align_t)));
    });
}

// A record may end just before pcRefParent; CopyPage zeroes what it lacks. The upper limit is
// 65536 bytes.
constexpr DWORD kMinPageSize = offsetof(PROPSHEETPAGEA, pcRefParent);
constexpr DWORD kMaxPageSize = 1u << 16;

// For the messages whose answer doesn't matter. PSPCB_CREATE is called directly in PropertySheetA
// because its answer decides whether the page is kept.
void PageCallback(PROPSHEETPAGEA *p, UINT msg) {
    if ((p->dwFlags & PSP_USECALLBACK) && p->pfnCallback) p->pfnCallback(nullptr, msg, p);
}

// Allocated once and not freed, as is the set below, so page handles still work while static
// objects are being destroyed at exit.
std::mutex &HandleMu() {
    static auto *m = new std::mutex;
    return *m;
}
// Read or change it with HandleMu held.
std::set<HPROPSHEETPAGE> &LiveHandles() {
    static auto *m = new std::set<HPROPSHEETPAGE>;
    return *m;
}

} // namespace
} // namespace yx::plat

// What an HPROPSHEETPAGE points to. The record is shared, so a sheet can keep it after the handle
// object is gone.
struct _PSP {
    std::shared_ptr<PROPSHEETPAGEA> page;
};

namespace yx::plat {
namespace {
// Takes a live handle out of the table; null for a stale or forged one.
std::unique_ptr<_PSP> TakeHandle(HPROPSHEETPAGE h) {
    std::lock_guard<std::mutex> lock(HandleMu());
    // The handle is used as a bare key here and isn't dereferenced until it is found. Erasing
    // under the lock means that of two threads destroying one handle, a single one gets the
    // object.
    if (!LiveHandles().erase(h)) return nullptr;
    return std::unique_ptr<_PSP>(h);
}
// The answer holds only for the moment of the call; ownership is settled by TakeHandle.
bool LiveHandle(HPROPSHEETPAGE h) {
    std::lock_guard<std::mutex> lock(HandleMu());
    return LiveHandles().count(h) != 0;
}
} // namespace
} // namespace yx::plat

YXPLAT_API HPROPSHEETPAGE CreatePropertySheetPageA(const PROPSHEETPAGEA *pPage) {
    if (!pPage || pPage->dwSize < kMinPageSize || pPage->dwSize > kMaxPageSize) return nullptr;
    auto *h = new _PSP{CopyPage(pPage)};
    {
        // The lock ends with this block, before the page's callback runs, so the callback can
        // create or destroy pages without blocking on the mutex.
        std::lock_guard<std::mutex> lock(HandleMu());
        LiveHandles().insert(h);
    }
    PageCallback(h->page.get(), PSPCB_ADDREF);
    return h;
}

YXPLAT_API BOOL DestroyPropertySheetPage(HPROPSHEETPAGE hPage) {
    // The handle leaves the table before the callback, so destroying it again from there returns
    // FALSE. The record lives until this function returns.
    std::unique_ptr<_PSP> p = TakeHandle(hPage);
    if (!p) return FALSE;
    PageCallback(p->page.get(), PSPCB_RELEASE);
    return TRUE;
}

YXPLAT_API INT_PTR PropertySheetA(const PROPSHEETHEADERA *pHeader) {
    // Returns 1 for OK, 0 for Cancel and -1 on failure. A header refused here leaves its page
    // handles untouched and still the caller's.
    if (!pHeader || pHeader->dwSize != sizeof(PROPSHEETHEADERA) || !pHeader->ppsp || pHeader->nPages == 0 ||
        pHeader->nPages > 1024)
        return -1;
    // the records, copied; pages given as handles belong to the sheet now
    std::vector<std::shared_ptr<PROPSHEETPAGEA>> records;
    if (pHeader->dwFlags & PSH_PROPSHEETPAGE) {
        const auto *at = reinterpret_cast<const unsigned char *>(pHeader->ppsp);
        for (UINT i = 0; i < pHeader->nPages; ++i) {
            const auto *p = reinterpret_cast<const PROPSHEETPAGEA *>(at);
            if (p->dwSize < kMinPageSize || p->dwSize > kMaxPageSize) return -1;
            records.push_back(CopyPage(p));
            PageCallback(records.back().get(), PSPCB_ADDREF);
            // Steps by the record's own size, not sizeof: a first record of 200 bytes puts the
            // second at byte 200.
            at += p->dwSize;
        }
    } else {
        bool ok = true;
        // All handles are checked before any is taken. A handle listed twice passes this check,
        // but the second TakeHandle finds nothing and adds no page.
        for (UINT i = 0; i < pHeader->nPages; ++i) ok = ok && LiveHandle(pHeader->phpage[i]);
        for (UINT i = 0; i < pHeader->nPages && ok; ++i)
            if (std::unique_ptr<_PSP> h = TakeHandle(pHeader->phpage[i])) records.push_back(h->page);
        if (!ok) {
            // a forged handle: the good ones are still the sheet's to destroy
            for (UINT i = 0; i < pHeader->nPages; ++i) DestroyPropertySheetPage(pHeader->phpage[i]);
            return -1;
        }
    }
    // Sends PSPCB_RELEASE on each return below this point. It is declared after records, so it is
    // destroyed first, while the records still exist.
    struct Release {
        std::vector<std::shared_ptr<PROPSHEETPAGEA>> &r;
        ~Release() {
            for (auto &p : r) PageCallback(p.get(), PSPCB_RELEASE);
        }
    } release{records};
    Sheet s;
    s.start = pHeader->nStartPage;
    s.apply = !(pHeader->dwFlags & PSH_NOAPPLYNOW);
    s.callback = (pHeader->dwFlags & PSH_USECALLBACK) ? pHeader->pfnCallback : nullptr;
    short cx = 0, cy = 0;
    const YxDialogTemplate *fontFrom = nullptr;
    for (const auto &rec : records) {
        const PROPSHEETPAGEA &p = *rec;
        std::shared_ptr<const YxDialogTemplate> t;
        // An in-memory template belongs to the caller. The shared_ptr has no owner behind it and
        // frees nothing, so the template must outlast the call.
        if (p.dwFlags & PSP_DLGINDIRECT)
            t = std::shared_ptr<const YxDialogTemplate>(std::shared_ptr<const YxDialogTemplate>(),
                                                        reinterpret_cast<const YxDialogTemplate *>(p.pszTemplate));
        else
            t = FindDialogTemplate(p.hInstance, p.pszTemplate);
        if (!t) return -1;
        // a page whose callback refuses to be made is left out
        if ((p.dwFlags & PSP_USECALLBACK) && p.pfnCallback && !p.pfnCallback(nullptr, PSPCB_CREATE, rec.get()))
            continue;
        // The lists are filled only after the callback has accepted the page, which keeps their
        // indices in step.
        s.pages.push_back(rec.get());
        s.templates.push_back(t);
        YxDialogTemplate child = *t;
        // Drops the frame and popup styles a page's template may carry and makes it a hidden
        // child. DS_CONTROL lets the keyboard move between the page's controls and the sheet's.
        child.style = (child.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME |
                                       DS_CENTER | WS_VISIBLE)) |
                      WS_CHILD | DS_CONTROL;
        child.x = child.y = 0;
        s.childTemplates.push_back(child);
        // The page's own title wins if PSP_USETITLE is set, then the template's caption, then an
        // empty tab label.
        s.titles.emplace_back((p.dwFlags & PSP_USETITLE) && p.pszTitle ? p.pszTitle
                              : t->pszTitle                             ? t->pszTitle
                                                                        : "");
        cx = std::max(cx, t->cx), cy = std::max(cy, t->cy);
        // The first page with a font lends it to the sheet, so the sheet's dialog units are
        // measured in the same font as that page's.
        if (!fontFrom && (t->style & DS_SETFONT)) fontFrom = t.get();
    }
    if (s.pages.empty()) return -1;
    // Sized once, before the dialog runs, because PageWindow keeps references into it.
    s.hwnds.assign(s.pages.size(), nullptr);

    // the sheet: the tab over the pages, the buttons under it (dialog units)
    const short tabRow = 14, w = static_cast<short>(cx + 16), by = static_cast<short>(4 + cy + tabRow + 8 + 6);
    // For pages up to 200 by 100 units, w is 216 and by is 132. The tab spans 4 to 126 vertically,
    // and with Apply present OK, Cancel and Apply start at 54, 108 and 162. Without Apply, OK and
    // Cancel move to 108 and 162.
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
    // Points into caption, so the string must not change from here until the dialog ends.
    sheet.pszTitle = caption.c_str();
    if (fontFrom) {
        sheet.wPointSize = fontFrom->wPointSize;
        sheet.wWeight = fontFrom->wWeight;
        sheet.pszFaceName = fontFrom->pszFaceName;
    }
    sheet.nItems = static_cast<int>(items.size());
    // Taken after the last push_back, which could have moved the array.
    sheet.pItems = items.data();
    // Runs until EndDialog, which is why SheetProc can use s, and the template can point at items
    // and caption, although they are locals here.
    const INT_PTR r = DialogBoxIndirectParamA(pHeader->hInstance, &sheet, pHeader->hwndParent, SheetProc,
                                              reinterpret_cast<LPARAM>(&s));
    return r;
}
