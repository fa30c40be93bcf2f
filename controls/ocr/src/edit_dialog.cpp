// The edit dialog of Y_EditDoc: the document as rich text beside a view of
// the word under the caret; every change typed is applied to the elements
// of the current page and marks the document edited.
#include "ocrdoc.h"

#include <yx/yxcommctl.h>
#include <yx/yxdisplay.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace yxocr {

namespace {

constexpr int kView = 1001, kRich = 88;
const char kSpaceElement[] = "[v;32][b;-1;-1;-1;-1;-1;0] ";

struct Editing {
    _OCRDOC *doc;
    const std::string *rtf;
    int width;
    size_t read = 0;
    // before each change: the length, the caret and the character there
    LONG length = 0, caret = 0;
    RECT word{0, 0, 0, 0};
    struct_YORL_Bitmap *bitmap = nullptr;
};

const YxDialogTemplate &Template() {
    static const YxDialogItem items[] = {
        {WS_VISIBLE | BS_OWNERDRAW, 0, 4, 4, 430, 60, kView, "BUTTON", nullptr, nullptr},
        {WS_VISIBLE | SS_LEFT, 0, 4, 66, 200, 8, 1002, "STATIC", "Left-click to see the word in the image", nullptr},
    };
    static const YxDialogTemplate t = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 438, 265,
                                       "Edit", 8, 400, "MS Sans Serif", 2, items};
    return t;
}

bool SoftBreak(const Element &e) { return e.kind == 1 && e.text.size() > 3 && e.text[1] == 'N' && e.text[3] == 'S'; }

// Rich text characters an element stands for: a character element one, a
// paragraph end or a tab one (the rich edit keeps each as one character).
// A line end inside a paragraph is none: the rich edit wraps there itself,
// at the space element that follows it.
int Width(const Element &e) {
    if (e.kind == 2) return 1;
    if (SoftBreak(e)) return 0;
    if (e.text.size() > 1 && (e.text[1] == 'N' || e.text[1] == 'T' || e.text[1] == 'z')) return 1;
    return 0;
}

// The element holding rich text position pos, or the end.
std::list<Element>::iterator At(Page &page, LONG pos) {
    LONG at = 0;
    for (auto it = page.elements.begin(); it != page.elements.end(); ++it) {
        const int w = Width(*it);
        if (w && pos < at + w) return it;
        at += w;
    }
    return page.elements.end();
}

Element NewElement(char c) {
    if (c == '\r') return Element{1, "[N;H]"};
    std::string t = "[v;32][b;-1;-1;-1;-1;-1;0]";
    t += c;
    if (c == '[') t += '[';
    return Element{2, t};
}

// The box of the word at pos: the character boxes met walking both ways to
// a space or a tab, those not on the word's rows ending the walk.
bool WordBox(Page &page, LONG pos, RECT *box) {
    auto at = At(page, pos);
    if (at == page.elements.end() || at->kind != 2 || at->text == kSpaceElement) return false;
    bool any = false;
    RECT b{0, 0, 0, 0};
    auto take = [&](const Element &e) {
        long l = -1, t = -1, w = 0, h = 0;
        if (sscanf(e.text.c_str(), "[v;%*d][b;%ld;%ld;%ld;%ld;", &l, &t, &w, &h) != 4 || l == -1) return true;
        const RECT r{LONG(l), LONG(t), LONG(l + w), LONG(t + h)};
        if (any && (r.bottom <= b.top || r.top >= b.bottom)) return false;
        b = any ? RECT{std::min(b.left, r.left), std::min(b.top, r.top), std::max(b.right, r.right),
                       std::max(b.bottom, r.bottom)}
                : r;
        any = true;
        return true;
    };
    auto stop = [](const Element &e) {
        return (e.kind == 2 && e.text == kSpaceElement) ||
               (e.kind == 1 && e.text.size() > 1 && (e.text[1] == 'T' || e.text[1] == 'z'));
    };
    for (auto it = at;; --it) {
        if (stop(*it) || (it->kind == 2 && !take(*it))) break;
        if (it == page.elements.begin()) break;
    }
    for (auto it = std::next(at); it != page.elements.end(); ++it)
        if (stop(*it) || (it->kind == 2 && !take(*it))) break;
    if (any) *box = b;
    return any;
}

void PaintView(const Editing &ed, const DRAWITEMSTRUCT &di) {
    RECT rc = di.rcItem;
    FillRect(di.hDC, &rc, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    InflateRect(&rc, -1, -1);
    const LONG bw = ed.word.right - ed.word.left, bh = ed.word.bottom - ed.word.top;
    if (bw <= 0 || bh <= 0 || !ed.bitmap) return;
    const LONG vw = rc.right - rc.left, vh = rc.bottom - rc.top;
    const LONG s = std::max<LONG>(1, std::min(vw * 100 / bw - 1, vh * 100 / bh - 1));
    const RECT dst{rc.left, rc.top, rc.left + bw * s / 100, rc.top + bh * s / 100};
    HPALETTE pal = Y_CreatePaintPalette(di.hDC, ed.bitmap);
    HPALETTE old = pal ? SelectPalette(di.hDC, pal, FALSE) : nullptr;
    if (pal) RealizePalette(di.hDC);
    const uint32_t mode = Y_SetDisplayMode(16, 16);
    Y_PaintDC(di.hDC, ed.bitmap, &ed.word, nullptr, &dst, nullptr, SRCCOPY);
    Y_SetDisplayMode(0xFFFFFFFFu, mode);
    if (pal) {
        SelectPalette(di.hDC, old, FALSE);
        DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
    }
}

DWORD ReadRtf(DWORD_PTR cookie, BYTE *buf, LONG cb, LONG *got) {
    auto *ed = reinterpret_cast<Editing *>(cookie);
    const size_t n = std::min(size_t(std::max<LONG>(cb, 0)), ed->rtf->size() - ed->read);
    memcpy(buf, ed->rtf->data() + ed->read, n);
    ed->read += n;
    *got = LONG(n);
    return 0;
}

void Layout(HWND dlg, const Editing &ed) {
    RECT view{}, client{};
    GetWindowRect(GetDlgItem(dlg, kView), &view);
    POINT corner{view.left, view.bottom};
    ScreenToClient(dlg, &corner);
    GetClientRect(dlg, &client);
    HWND rich = GetDlgItem(dlg, kRich);
    const int top = corner.y + 3;
    MoveWindow(rich, 0, top, client.right, std::max<LONG>(0, client.bottom - top), TRUE);
    const RECT fmt{0, 0, ed.width, std::max<LONG>(0, client.bottom - top - 2)};
    SendMessageA(rich, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&fmt));
}

// The line ends inside the caret's paragraph, from the caret's line on,
// made those of the rich edit's wrapping: a line that wraps at a space gets
// its line end before that space, and none stays inside a line.
void Resync(HWND rich, Page &page, const std::string &text) {
    const LONG length = LONG(text.size());
    CHARRANGE now{};
    SendMessageA(rich, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&now));
    const LONG count = LONG(SendMessageA(rich, EM_GETLINECOUNT, 0, 0));
    LONG line = LONG(SendMessageA(rich, EM_EXLINEFROMCHAR, 0, now.cpMin));
    const LONG from = LONG(SendMessageA(rich, EM_LINEINDEX, WPARAM(line), 0));
    if (from < 0) return;
    LONG to = length;
    std::vector<LONG> ends;
    for (; line < count; ++line) {
        const LONG next = line + 1 < count ? LONG(SendMessageA(rich, EM_LINEINDEX, WPARAM(line + 1), 0)) : length;
        if (next <= 0 || next > length) break;
        const char last = text[size_t(next - 1)];
        if (last == '\r' || last == '\v' || line + 1 >= count) {
            to = last == '\r' || last == '\v' ? next - 1 : length;
            break;
        }
        if (last == ' ') ends.push_back(next - 1);
    }
    LONG at = 0;
    for (auto it = page.elements.begin(); it != page.elements.end() && at <= to;) {
        if (SoftBreak(*it) && at >= from) {
            it = page.elements.erase(it);
            continue;
        }
        at += Width(*it);
        ++it;
    }
    for (LONG end : ends) {
        auto it = At(page, end);
        if (it != page.elements.end()) page.elements.insert(it, Element{1, "[N;S]"});
    }
}

// The change the rich edit made, applied to the current page.
void Apply(HWND rich, Editing &ed) {
    _OCRDOC &doc = *ed.doc;
    if (doc.current == doc.pages.end()) return;
    Page &page = *doc.current;
    const LONG length = LONG(SendMessageA(rich, WM_GETTEXTLENGTH, 0, 0));
    std::string text(size_t(length) + 1, '\0');
    SendMessageA(rich, WM_GETTEXT, WPARAM(length + 1), reinterpret_cast<LPARAM>(&text[0]));
    CHARRANGE now{};
    SendMessageA(rich, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&now));
    if (length > ed.length) {
        const char c = ed.caret < length ? text[size_t(ed.caret)] : 0;
        page.elements.insert(At(page, ed.caret), NewElement(c));
    } else if (length == ed.length) {
        auto it = At(page, ed.caret);
        const char c = ed.caret < length ? text[size_t(ed.caret)] : 0;
        if (it != page.elements.end() && it->kind == 2 && c != '\r' && c != '\n' && c) {
            it->text.back() = c;
            if (c == '[') it->text += '[';
        }
    } else {
        // a backspace moved the caret: the character before it went
        const LONG gone = now.cpMin < ed.caret ? ed.caret - 1 : ed.caret;
        auto it = At(page, gone);
        if (it != page.elements.end()) page.elements.erase(it);
    }
    text.resize(size_t(length));
    Resync(rich, page, text);
    doc.edited = 1;
}

INT_PTR CALLBACK EditProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    auto *ed = reinterpret_cast<Editing *>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        ed = reinterpret_cast<Editing *>(lp);
        SetWindowLongPtrA(dlg, DWLP_USER, LONG_PTR(lp));
        HWND rich = CreateWindowExA(0, RICHEDIT_CLASSA, "", 0x10209045u | WS_CHILD, 0, 0, 10, 10, dlg,
                                    reinterpret_cast<HMENU>(intptr_t(kRich)), nullptr, nullptr);
        if (!rich) return TRUE;
        SetFocus(rich);
        CHARFORMATA cf{};
        cf.cbSize = sizeof cf;
        cf.dwMask = CFM_PROTECTED;
        cf.dwEffects = CFE_PROTECTED;
        SendMessageA(rich, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
        EDITSTREAM es{reinterpret_cast<DWORD_PTR>(ed), 0, ReadRtf};
        SendMessageA(rich, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&es));
        SendMessageA(rich, EM_SETEVENTMASK, 0,
                     LPARAM(ENM_CHANGE | ENM_PROTECTED | ENM_SELCHANGE | ENM_KEYEVENTS | ENM_MOUSEEVENTS));
        PostMessageA(dlg, WM_SIZE, 0, 0);
        return FALSE;
    }
    case WM_SIZE:
        if (ed) Layout(dlg, *ed);
        return TRUE;
    case WM_DRAWITEM: {
        const auto *di = reinterpret_cast<const DRAWITEMSTRUCT *>(lp);
        if (ed && di && di->CtlID == kView) PaintView(*ed, *di);
        return TRUE;
    }
    case WM_NOTIFY: {
        const auto *hdr = reinterpret_cast<const NMHDR *>(lp);
        if (!ed || !hdr || hdr->idFrom != kRich) return FALSE;
        HWND rich = hdr->hwndFrom;
        if (hdr->code == EN_SELCHANGE) {
            const auto *sc = reinterpret_cast<const SELCHANGE *>(lp);
            // only a caret: a range collapses to its start
            if (sc->chrg.cpMax > sc->chrg.cpMin) {
                CHARRANGE caret{sc->chrg.cpMin, sc->chrg.cpMin};
                SendMessageA(rich, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&caret));
            }
            return TRUE;
        }
        if (hdr->code == EN_PROTECTED) {
            const auto *ep = reinterpret_cast<const ENPROTECTED *>(lp);
            const bool refused = ep->msg == WM_CUT || ep->msg == WM_PASTE || ep->msg == WM_CLEAR || ep->msg == WM_UNDO;
            if (!refused) {
                ed->length = LONG(SendMessageA(rich, WM_GETTEXTLENGTH, 0, 0));
                ed->caret = ep->chrg.cpMin;
            }
            SetWindowLongPtrA(dlg, DWLP_MSGRESULT, refused ? 1 : 0);
            return TRUE;
        }
        if (hdr->code == EN_MSGFILTER) {
            const auto *mf = reinterpret_cast<const MSGFILTER *>(lp);
            if (mf->msg == WM_KEYDOWN || mf->msg == WM_LBUTTONUP) {
                CHARRANGE cr{};
                SendMessageA(rich, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
                _OCRDOC &doc = *ed->doc;
                ed->word = RECT{0, 0, 0, 0};
                if (doc.current != doc.pages.end() && WordBox(*doc.current, cr.cpMin, &ed->word))
                    ed->bitmap = (doc.current->bitmap.uFlags & BITMAP_ALLOCATED) ? &doc.current->bitmap : nullptr;
                InvalidateRect(GetDlgItem(dlg, kView), nullptr, TRUE);
            }
            SetWindowLongPtrA(dlg, DWLP_MSGRESULT, 0);
            return TRUE;
        }
        return FALSE;
    }
    case WM_COMMAND:
        if (ed && LOWORD(wp) == kRich && HIWORD(wp) == EN_CHANGE) {
            Apply(reinterpret_cast<HWND>(lp), *ed);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL || LOWORD(wp) == IDOK) {
            EndDialog(dlg, 1);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

}  // namespace

int RunEditDialog(_OCRDOC &doc, const std::string &rtf, int width) {
    if (doc.current == doc.pages.end() && !doc.pages.empty()) doc.current = doc.pages.begin();
    Editing ed{&doc, &rtf, width};
    INT_PTR r = DialogBoxIndirectParamA(nullptr, &Template(), GetActiveWindow(), EditProc, LPARAM(&ed));
    return r == -1 ? YX_ERR_NOT_AVAILABLE : 1;
}

}  // namespace yxocr
