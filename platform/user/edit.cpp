// The edit control: one line or many (lines end with "\r\n"), a selection
// whose end is the caret, a limit, a password character, read-only and
// digits-only modes; typing arrives as WM_CHAR.
#include "controls.h"

#include <yx/yxplatform.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace yx::plat {
namespace {

// Keeps the text and state of each edit window in a map keyed by window handle and serves the
// window messages that read, change and draw them. Messages enter through EditProc, and typed
// characters go on to Char. Typing, deletion and EM_REPLACESEL all change the text through
// Replace, which applies the limit, collapses the selection and notifies the parent; WM_CREATE and
// WM_SETTEXT store text directly. Lines aren't stored: their starts are worked out afresh from the
// "\r\n" pairs whenever a message or a paint needs them. Paint and PosAt share the same font,
// alignment and masking steps, so a click lands where the text was drawn.
constexpr size_t kMaxLimit = 0x7FFFFFFE;

// State of one window. selStart <= selEnd <= text.size() must hold after every change: Replace
// subtracts the two and passes them to std::string, where an unordered pair would wrap. Read-only,
// multiline and digits-only aren't here; they are read from the window style each time.
struct Edit {
    std::string text;
    size_t selStart = 0, selEnd = 0; // ordered; the caret is at selEnd
    // Checked in Replace alone; text set by WM_CREATE or WM_SETTEXT may be longer.
    size_t limit = kMaxLimit;
    // 0 shows the text as it is; any other value is drawn in place of each character.
    char password = 0;
    bool modified = false;
    bool focus = false;
};
// The map is made at first use and never destroyed, so windows that go away during process exit
// still find it.
StateMap<Edit> &Edits() {
    static auto *m = new StateMap<Edit>;
    return *m;
}

bool Multi(HWND h) { return (StyleOf(h) & ES_MULTILINE) != 0; }

// Line starts of the text (the first is 0).
std::vector<size_t> LineStarts(const std::string &t) {
    // A break needs both characters, so a lone '\r' or '\n' stays within its line. "ab\r\ncd"
    // gives {0, 4}, and "ab\r\n" gives {0, 4} too, the last line being empty. The result is never
    // empty, which LineOf and PosAt rely on.
    std::vector<size_t> starts{0};
    for (size_t i = 0; i + 1 < t.size(); ++i)
        if (t[i] == '\r' && t[i + 1] == '\n') starts.push_back(i + 2);
    return starts;
}

size_t LineEnd(const std::string &t, const std::vector<size_t> &starts, size_t line) {
    return line + 1 < starts.size() ? starts[line + 1] - 2 : t.size();
}

size_t LineOf(const std::vector<size_t> &starts, size_t pos) {
    return static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), pos) - starts.begin()) - 1;
}

// The parent may run its own code during these notifications, so callers finish updating the Edit
// before they come here.
void Changed(HWND h) {
    InvalidateRect(h, nullptr, TRUE);
    NotifyParent(h, EN_UPDATE);
    NotifyParent(h, EN_CHANGE);
}

// Replaces the selection by s, cut to what the limit leaves room for;
// false (and EN_MAXTEXT) when something had to be cut.
bool Replace(HWND h, Edit &e, std::string s) {
    // Length of what stays once the selection is gone; only this counts against the limit, so
    // typing over a selection works in a full control. With limit 5, "hello" and 2 characters
    // selected, keep is 3 and two new characters fit.
    const size_t keep = e.text.size() - (e.selEnd - e.selStart);
    bool cut = false;
    if (keep + s.size() > e.limit) {
        s.resize(e.limit > keep ? e.limit - keep : 0);
        cut = true;
    }
    // With nothing to insert and nothing selected the text is the same, so neither the modified
    // flag nor EN_CHANGE is touched.
    if (!s.empty() || e.selEnd > e.selStart) {
        e.text.replace(e.selStart, e.selEnd - e.selStart, s);
        // The caret ends up after the inserted text with no selection left.
        e.selStart = e.selEnd = e.selStart + s.size();
        e.modified = true;
        Changed(h);
    }
    if (cut) NotifyParent(h, EN_MAXTEXT);
    return !cut;
}

// The order of the tests matters: backspace and line breaks are control characters and must be
// handled before the filter below 0x20 drops the rest. Line breaks also come before the ES_NUMBER
// test, so a multiline digits-only control still accepts them.
void Char(HWND h, Edit &e, char c) {
    const DWORD style = StyleOf(h);
    if (c == '\b') {
        if (style & ES_READONLY) return LogBeep(0);
        if (e.selStart == e.selEnd) {
            if (e.selStart == 0) return;
            // a line break goes as one
            const bool crlf = e.selStart >= 2 && e.text.compare(e.selStart - 2, 2, "\r\n") == 0;
            // Backspace without a selection selects what precedes the caret, then lets Replace
            // delete it like any other selection.
            e.selStart -= crlf ? 2 : 1;
        }
        Replace(h, e, "");
        return;
    }
    if (c == '\r' || c == '\n') {
        if (!Multi(h)) return;
        if (style & ES_READONLY) return LogBeep(0);
        // Either character typed alone is stored as the full pair, since LineStarts knows no other
        // break.
        Replace(h, e, "\r\n");
        return;
    }
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return;
    if (c == '\t' && !Multi(h)) return;
    if (style & ES_READONLY) return LogBeep(0);
    // The cast matters: isdigit, toupper and tolower are undefined for negative values, which a
    // char above 0x7F can have.
    if ((style & ES_NUMBER) && !isdigit(static_cast<unsigned char>(c))) return LogBeep(0);
    if (style & ES_UPPERCASE) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    if (style & ES_LOWERCASE) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    Replace(h, e, std::string(1, c));
}

// The mask has one character per character of s, so offsets into the text are valid in the shown
// string as well.
std::string Shown(const Edit &e, const std::string &s) {
    return e.password ? std::string(s.size(), e.password) : s;
}

// Returns the font that was selected before, for the caller to put back, or null when the control
// has no font of its own and nothing needs restoring.
HFONT Select(HWND h, HDC dc) {
    HFONT f = ControlFont(h);
    return f ? reinterpret_cast<HFONT>(SelectObject(dc, reinterpret_cast<HGDIOBJ>(f))) : nullptr;
}

int Extent(HDC dc, const std::string &s) {
    SIZE sz{0, 0};
    if (!s.empty()) GetTextExtentPoint32A(dc, s.data(), static_cast<int>(s.size()), &sz);
    return sz.cx;
}

// The first x of each line's text (alignment of one-line edits).
int LineX(HWND h, HDC dc, const RECT &c, const std::string &shown) {
    // In a client area 100 wide starting at 0, a text 40 wide starts at 30 centred, at 59
    // right-aligned and at 1 otherwise. A centred text wider than the client area gets a start
    // left of it, and the drawing is clipped.
    const DWORD style = StyleOf(h);
    const int w = Extent(dc, shown);
    if (style & ES_CENTER) return c.left + (c.right - c.left - w) / 2;
    if (style & ES_RIGHT) return c.right - 1 - w;
    return c.left + 1;
}

void Paint(HWND h, HDC dc) {
    std::shared_ptr<Edit> e = Edits().Make(h);
    RECT c;
    GetClientRect(h, &c);
    const bool grey = !Enabled(h) || (StyleOf(h) & ES_READONLY);
    HBRUSH br = grey ? ControlBrush(h, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE)
                     : ControlBrush(h, dc, WM_CTLCOLOREDIT, COLOR_WINDOW);
    FillRect(dc, &c, br);
    HFONT old = Select(h, dc);
    // Comes after ControlBrush, which is handed the DC, so the disabled ink has the last word.
    if (!Enabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    const std::vector<size_t> starts = LineStarts(e->text);
    const bool showSel = e->focus || (StyleOf(h) & ES_NOHIDESEL);
    SetBkMode(dc, TRANSPARENT);
    for (size_t line = 0; line < starts.size(); ++line) {
        const size_t a = starts[line], b = LineEnd(e->text, starts, line);
        const std::string shown = Shown(*e, e->text.substr(a, b - a));
        const int y = c.top + static_cast<int>(line) * tm.tmHeight;
        const int x0 = LineX(h, dc, c, shown);
        ExtTextOutA(dc, x0, y, ETO_CLIPPED, &c, shown.data(), static_cast<UINT>(shown.size()), nullptr);
        // the selected part of the line, inverted in the highlight colours
        const size_t s0 = std::clamp(e->selStart, a, b), s1 = std::clamp(e->selEnd, a, b);
        if (showSel && s1 > s0) {
            const int xa = x0 + Extent(dc, shown.substr(0, s0 - a));
            const int xb = x0 + Extent(dc, shown.substr(0, s1 - a));
            RECT sel{xa, y, xb, y + tm.tmHeight};
            IntersectRect(&sel, &sel, &c);
            FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
            const COLORREF oldInk = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            const std::string part = shown.substr(s0 - a, s1 - s0);
            ExtTextOutA(dc, xa, y, ETO_CLIPPED, &sel, part.data(), static_cast<UINT>(part.size()), nullptr);
            SetTextColor(dc, oldInk);
        }
        // The caret is a one-pixel bar painted with the text, so whatever moves it or changes the
        // focus has to invalidate the window.
        if (e->focus && e->selStart == e->selEnd && e->selEnd >= a && e->selEnd <= b) {
            const int xc = x0 + Extent(dc, shown.substr(0, e->selEnd - a));
            RECT caret{xc, y, xc + 1, y + tm.tmHeight};
            IntersectRect(&caret, &caret, &c);
            FillRect(dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
        }
    }
    if (old) SelectObject(dc, reinterpret_cast<HGDIOBJ>(old));
}

// The character position nearest a client point.
size_t PosAt(HWND h, const Edit &e, int x, int y) {
    HDC dc = GetDC(h);
    HFONT old = Select(h, dc);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    RECT c;
    GetClientRect(h, &c);
    const std::vector<size_t> starts = LineStarts(e.text);
    const size_t line = std::min(starts.size() - 1, static_cast<size_t>(std::max(0, y) / std::max<LONG>(1, tm.tmHeight)));
    const size_t a = starts[line], b = LineEnd(e.text, starts, line);
    const std::string shown = Shown(e, e.text.substr(a, b - a));
    const int x0 = LineX(h, dc, c, shown);
    size_t best = a;
    int bestD = std::abs(x - x0);
    for (size_t i = 1; i <= shown.size(); ++i) {
        const int d = std::abs(x - (x0 + Extent(dc, shown.substr(0, i))));
        // The strict comparison gives a tie to the earlier position. With characters 10 wide and
        // x0 at 1, x = 17 is 16, 6 and 4 away from positions 0, 1 and 2 and picks 2, while x = 16
        // is 5 from both 1 and 2 and picks 1.
        if (d < bestD) bestD = d, best = a + i;
    }
    if (old) SelectObject(dc, reinterpret_cast<HGDIOBJ>(old));
    ReleaseDC(h, dc);
    return best;
}

// Handlers hold the shared_ptr while they work, so the Edit outlives a parent that destroys the
// window from within a notification.
LRESULT EditProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
    case WM_CREATE: {
        std::shared_ptr<Edit> e = Edits().Make(h);
        const auto *cs = reinterpret_cast<const CREATESTRUCTA *>(l);
        // A name below 0x10000 is an ordinal in pointer form, not a string, and must not be read.
        e->text = cs && cs->lpszName && reinterpret_cast<uintptr_t>(cs->lpszName) >= 0x10000 ? cs->lpszName : "";
        if (StyleOf(h) & ES_PASSWORD) e->password = '*';
        return 0;
    }
    case WM_NCDESTROY: Edits().Drop(h); return DefWindowProcA(h, m, w, l);
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (HDC dc = BeginPaint(h, &ps)) {
            Paint(h, dc);
            EndPaint(h, &ps);
        }
        return 0;
    }
    // Paint fills the whole client area itself, so erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
        SetControlFont(h, reinterpret_cast<HFONT>(w));
        if (l) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(ControlFont(h));
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS;
        if (Multi(h) && (StyleOf(h) & ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_SETTEXT: {
        std::shared_ptr<Edit> e = Edits().Make(h);
        e->text = l ? reinterpret_cast<LPCSTR>(l) : "";
        // The old offsets may lie beyond the new text, so the selection goes back to the start.
        e->selStart = e->selEnd = 0;
        e->modified = false;
        DefWindowProcA(h, m, w, l);
        Changed(h);
        return TRUE;
    }
    case WM_GETTEXT: {
        std::shared_ptr<Edit> e = Edits().Make(h);
        // A size of 0 must leave here, as w - 1 below would wrap. The size counts the null: with w
        // = 4, "hello" is copied as "hel" and 3 is returned.
        if (!l || !w) return 0;
        const size_t n = std::min(e->text.size(), static_cast<size_t>(w) - 1);
        memcpy(reinterpret_cast<char *>(l), e->text.data(), n);
        reinterpret_cast<char *>(l)[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(Edits().Make(h)->text.size());
    case WM_CHAR: Char(h, *Edits().Make(h), static_cast<char>(w)); return 0;
    case WM_KEYDOWN: {
        std::shared_ptr<Edit> e = Edits().Make(h);
        // A reference, so the cases below move selEnd directly; selStart follows after the switch,
        // which drops any selection.
        size_t &caret = e->selEnd;
        switch (w) {
        // With a selection, Left goes to its start and Right to its end without a further step:
        // from 2 to 5 they give 2 and 5.
        case VK_LEFT: caret = e->selStart == e->selEnd && caret > 0 ? caret - 1 : e->selStart; break;
        case VK_RIGHT: caret = e->selStart == e->selEnd ? std::min(caret + 1, e->text.size()) : caret; break;
        case VK_HOME: caret = Multi(h) ? LineStarts(e->text)[LineOf(LineStarts(e->text), caret)] : 0; break;
        case VK_END: {
            const std::vector<size_t> s = LineStarts(e->text);
            caret = LineEnd(e->text, s, LineOf(s, caret));
            break;
        }
        case VK_DELETE:
            if (StyleOf(h) & ES_READONLY) {
                LogBeep(0);
                return 0;
            }
            if (e->selStart == e->selEnd && e->selEnd < e->text.size())
                e->selEnd += e->text.compare(e->selEnd, 2, "\r\n") == 0 ? 2 : 1;
            // At the end of the text nothing is selected and Replace does nothing.
            Replace(h, *e, "");
            return 0;
        default: return 0;
        }
        e->selStart = caret;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // Focus comes first, so EN_SETFOCUS reaches the parent before the selection changes.
        SetFocus(h);
        std::shared_ptr<Edit> e = Edits().Make(h);
        if (m == WM_LBUTTONDBLCLK) {
            e->selStart = 0, e->selEnd = e->text.size();
        } else {
            e->selStart = e->selEnd = PosAt(h, *e, GET_X_LPARAM(l), GET_Y_LPARAM(l));
        }
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        Edits().Make(h)->focus = m == WM_SETFOCUS;
        InvalidateRect(h, nullptr, TRUE);
        NotifyParent(h, m == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
        return 0;
    case EM_GETSEL: {
        std::shared_ptr<Edit> e = Edits().Make(h);
        if (w) *reinterpret_cast<DWORD *>(w) = static_cast<DWORD>(e->selStart);
        if (l) *reinterpret_cast<DWORD *>(l) = static_cast<DWORD>(e->selEnd);
        // The packed result has 16 bits for each end, so larger offsets read as 0xFFFF; the
        // pointers receive the full values.
        return static_cast<LRESULT>(std::min<size_t>(e->selStart, 0xFFFF) | std::min<size_t>(e->selEnd, 0xFFFF) << 16);
    }
    case EM_SETSEL: {
        std::shared_ptr<Edit> e = Edits().Make(h);
        // Narrowing to 32 signed bits lets -1 be recognised whether or not the caller
        // sign-extended it. In a text of 10, (0, -1) selects 0 to 10, and (5, 2) is put in order
        // as 2 to 5.
        const intptr_t a = static_cast<int32_t>(w), b = static_cast<int32_t>(l);
        if (a < 0) {
            e->selStart = e->selEnd; // no selection; the caret stays
        } else {
            const size_t n = e->text.size();
            size_t s = std::min(static_cast<size_t>(a), n);
            size_t t = b < 0 ? n : std::min(static_cast<size_t>(b), n);
            e->selStart = std::min(s, t), e->selEnd = std::max(s, t);
        }
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case EM_REPLACESEL: {
        std::shared_ptr<Edit> e = Edits().Make(h);
        // Read-only isn't tested here: it stops typing and the Delete key, while the program can
        // still replace text.
        Replace(h, *e, l ? reinterpret_cast<LPCSTR>(l) : "");
        return 0;
    }
    case EM_LIMITTEXT: {
        std::shared_ptr<Edit> e = Edits().Make(h);
        // 0 asks for the largest limit. Text already longer is left alone.
        e->limit = w ? std::min<size_t>(static_cast<size_t>(w), kMaxLimit) : kMaxLimit;
        return 0;
    }
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(Edits().Make(h)->limit);
    case EM_SETPASSWORDCHAR:
        Edits().Make(h)->password = static_cast<char>(w);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case EM_GETPASSWORDCHAR: return static_cast<unsigned char>(Edits().Make(h)->password);
    case EM_SETREADONLY:
        // The mode lives in the window style, where Char, Paint and the Delete key look it up.
        SetWindowLongPtrA(h, GWL_STYLE, static_cast<LONG_PTR>(w ? StyleOf(h) | ES_READONLY : StyleOf(h) & ~ES_READONLY));
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case EM_GETMODIFY: return Edits().Make(h)->modified;
    case EM_SETMODIFY: Edits().Make(h)->modified = w != 0; return 0;
    case EM_GETRECT:
        if (l) GetClientRect(h, reinterpret_cast<RECT *>(l));
        return 0;
    case EM_FMTLINES: return w != 0; // no soft line breaks are ever inserted
    case EM_GETLINECOUNT: return static_cast<LRESULT>(LineStarts(Edits().Make(h)->text).size());
    case EM_LINEINDEX: {
        std::shared_ptr<Edit> e = Edits().Make(h);
        const std::vector<size_t> s = LineStarts(e->text);
        const intptr_t line = static_cast<int32_t>(w);
        // A negative line means the one with the caret.
        if (line < 0) return static_cast<LRESULT>(s[LineOf(s, e->selEnd)]);
        return static_cast<size_t>(line) < s.size() ? static_cast<LRESULT>(s[static_cast<size_t>(line)]) : -1;
    }
    case EM_LINEFROMCHAR: {
        std::shared_ptr<Edit> e = Edits().Make(h);
        const intptr_t pos = static_cast<int32_t>(w);
        return static_cast<LRESULT>(
            LineOf(LineStarts(e->text), pos < 0 ? e->selEnd : std::min(static_cast<size_t>(pos), e->text.size())));
    }
    case EM_LINELENGTH: {
        std::shared_ptr<Edit> e = Edits().Make(h);
        const std::vector<size_t> s = LineStarts(e->text);
        const intptr_t pos = static_cast<int32_t>(w);
        const size_t line = LineOf(s, pos < 0 ? e->selEnd : std::min(static_cast<size_t>(pos), e->text.size()));
        return static_cast<LRESULT>(LineEnd(e->text, s, line) - s[line]);
    }
    case EM_GETLINE: {
        // the buffer's first word holds its size; no null is added
        std::shared_ptr<Edit> e = Edits().Make(h);
        const std::vector<size_t> s = LineStarts(e->text);
        if (!l || w >= s.size()) return 0;
        WORD size;
        // The size has to be read before the text is copied over the same bytes; memcpy also
        // allows a buffer that isn't aligned for a WORD.
        memcpy(&size, reinterpret_cast<void *>(l), sizeof size);
        const size_t a = s[w], n = std::min<size_t>(LineEnd(e->text, s, w) - a, size);
        memcpy(reinterpret_cast<char *>(l), e->text.data() + a, n);
        return static_cast<LRESULT>(n);
    }
    default: return DefWindowProcA(h, m, w, l);
    }
}

} // namespace

void RegisterEditClass() {
    WNDCLASSA wc{};
    // Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK, and with it the select-all
    // would be lost; CS_GLOBALCLASS lets other modules of the process create the control.
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.lpfnWndProc = EditProc;
    wc.hInstance = PlatformModule();
    wc.lpszClassName = "EDIT";
    wc.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
    RegisterClassA(&wc);
}

} // namespace yx::plat
