// The rich edit control ("RichEdit20A"): text streamed in as RTF, wrapped
// at words to the formatting rectangle, changes asked of the parent when the
// text is protected, and the notifications of the event mask.
#include "controls.h"

#include <yx/yxcommctl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace yx::plat {

namespace {

// Implements a text control over a flat string with one effect byte and one size per character.
// RichProc finds the window's Rich and passes edits through Filter, where the parent may swallow
// the input, then Allowed, then Replace, which updates the three arrays together, wraps again and
// notifies. Streaming and WM_SETTEXT load text without those questions. Wrap must run after any
// change of text, font or width, since painting, hit testing and line queries all read the line
// starts it leaves.
struct Rich {
    std::string text;            // '\r' ends a paragraph, '\v' breaks a line inside one
    // Must stay the same length as text, as must sizes; Replace and the format handlers index them
    // by text position.
    std::vector<uint8_t> effects; // per character: CFE_BOLD | CFE_ITALIC
    std::vector<uint16_t> sizes;  // per character: half-points
    // selMin is never above selMax, and the two are equal for a caret. anchor is the fixed end of
    // a mouse drag.
    LONG selMin = 0, selMax = 0, anchor = 0;
    DWORD mask = 0;
    // Covers the whole control, not single characters.
    bool protect = false;
    int wrapWidth = 0;           // 0: the client area
    // Holds at least one entry from WM_CREATE on, even for empty text; PosAt depends on it.
    std::vector<size_t> lines;   // line starts
    bool dragging = false;
    bool overwrite = false;      // the Insert key's mode: a typed character replaces the next
};

// One state per window, set up at WM_CREATE and dropped at WM_NCDESTROY.
StateMap<Rich> &Riches() {
    static StateMap<Rich> m;
    return m;
}

bool Break(char c) { return c == '\r' || c == '\v'; }

void Wrap(HWND h, Rich &r) {
    RECT rc{};
    GetClientRect(h, &rc);
    const int width = r.wrapWidth > 0 ? r.wrapWidth : rc.right - rc.left;
    // The first line starts at 0 whatever the text.
    r.lines.assign(1, 0);
    size_t start = 0;
    while (start < r.text.size()) {
        size_t end = start;
        while (end < r.text.size() && !Break(r.text[end])) ++end;
        // the paragraph piece [start, end) in lines of the width
        size_t line = start;
        // Done once the rest of the piece fits. A width of 0 or less, as in a window with no size
        // yet, turns wrapping off.
        while (width > 0 && line < end && ControlTextWidth(h, r.text.substr(line, end - line)) > width) {
            // Starting one past the line start leaves at least one character on each line, so a
            // glyph wider than the rectangle can't stall the loop.
            size_t cut = line + 1, lastSpace = std::string::npos;
            while (cut < end && ControlTextWidth(h, r.text.substr(line, cut + 1 - line)) <= width) {
                if (r.text[cut] == ' ') lastSpace = cut;
                ++cut;
            }
            // Breaks after the last space that fits, or inside the word if there is none. With
            // characters one unit wide and a width of 6, "hello world" gives starts 0 and 6; with
            // a width of 4, "abcdefghij" gives 0, 4 and 8.
            const size_t next = lastSpace != std::string::npos && lastSpace + 1 < end ? lastSpace + 1 : cut;
            if (next <= line || next >= end) break;
            r.lines.push_back(next);
            line = next;
        }
        // The break character belongs to the line it ends. Text "ab\r" gives starts 0 and 3, the
        // second being the empty line after the break.
        if (end < r.text.size()) r.lines.push_back(end + 1);
        start = end + 1;
    }
}

LONG LineOf(const Rich &r, LONG pos) {
    auto it = std::upper_bound(r.lines.begin(), r.lines.end(), size_t(std::max<LONG>(pos, 0)));
    return LONG(it - r.lines.begin()) - 1;
}

// True means the parent has consumed the message, and the caller then drops it. Without the
// matching mask bit the parent isn't asked.
bool Filter(HWND h, const Rich &r, UINT msg, WPARAM w, LPARAM l, DWORD kind) {
    if (!(r.mask & kind)) return false;
    MSGFILTER mf{};
    mf.msg = msg;
    mf.wParam = w;
    mf.lParam = l;
    return NotifyParentHdr(h, EN_MSGFILTER, &mf.nmhdr) != 0;
}

// Whether the parent lets the change of [min, max) by msg happen.
bool Allowed(HWND h, const Rich &r, UINT msg, WPARAM w, LPARAM l, LONG min, LONG max) {
    // The parent is asked only when the text is protected and it has requested ENM_PROTECTED;
    // otherwise the change goes ahead. An answer of 0 permits it.
    if (!r.protect || !(r.mask & ENM_PROTECTED)) return true;
    ENPROTECTED ep{};
    ep.msg = msg;
    ep.wParam = w;
    ep.lParam = l;
    ep.chrg = CHARRANGE{min, max};
    return NotifyParentHdr(h, EN_PROTECTED, &ep.nmhdr) == 0;
}

void SelChanged(HWND h, const Rich &r) {
    if (!(r.mask & ENM_SELCHANGE)) return;
    SELCHANGE sc{};
    sc.chrg = CHARRANGE{r.selMin, r.selMax};
    sc.seltyp = r.selMin == r.selMax ? SEL_EMPTY : SEL_TEXT;
    NotifyParentHdr(h, EN_SELCHANGE, &sc.nmhdr);
}

void Select(HWND h, Rich &r, LONG a, LONG b) {
    const LONG n = LONG(r.text.size());
    a = std::clamp<LONG>(a, 0, n);
    // A negative end means the end of the text, so 0 and -1 select everything. Ends in reverse
    // order are sorted below; anchor is left to the callers.
    b = b < 0 ? n : std::clamp<LONG>(b, 0, n);
    r.selMin = std::min(a, b);
    r.selMax = std::max(a, b);
    SelChanged(h, r);
}

// Needs 0 <= min <= max <= text size. Replacing [1, 3) of "abcd" with "X" gives "aXd" and puts the
// caret at 2.
void Replace(HWND h, Rich &r, LONG min, LONG max, const std::string &s) {
    // New text takes the format of the character before it, read before anything is erased. At the
    // start of the text it is plain at 24 half-points, which is 12 points.
    const uint8_t fx = min > 0 ? r.effects[size_t(min - 1)] : 0;
    const uint16_t sz = min > 0 ? r.sizes[size_t(min - 1)] : 24;
    r.text.replace(size_t(min), size_t(max - min), s);
    r.effects.erase(r.effects.begin() + min, r.effects.begin() + max);
    r.effects.insert(r.effects.begin() + min, s.size(), fx);
    r.sizes.erase(r.sizes.begin() + min, r.sizes.begin() + max);
    r.sizes.insert(r.sizes.begin() + min, s.size(), sz);
    r.selMin = r.selMax = r.anchor = min + LONG(s.size());
    Wrap(h, r);
    InvalidateRect(h, nullptr, TRUE);
    // the parent may read the control again: the state is left whole first
    if (r.mask & ENM_CHANGE) NotifyParent(h, EN_CHANGE);
    SelChanged(h, r);
}

// The RTF the control reads: text, \par, \line, \tab, \b, \i, \fs, \'hh,
// escaped characters; destination groups ({\*...}, font, colour and style
// tables, info) are skipped.
void ReadRtf(const std::string &s, Rich &out) {
    // The formatting in force within one RTF group.
    struct State {
        bool bold = false, italic = false, skip = false;
        uint16_t size = 24;
    };
    // The bottom entry is never popped, so stack.back() stays valid even with surplus closing
    // braces.
    std::vector<State> stack(1);
    // The one place that adds output, which keeps the text and its two format arrays equally long.
    // Inside a skipped group it adds nothing.
    auto put = [&](char c) {
        const State &st = stack.back();
        if (st.skip) return;
        out.text += c;
        out.effects.push_back(uint8_t((st.bold ? CFE_BOLD : 0) | (st.italic ? CFE_ITALIC : 0)));
        out.sizes.push_back(st.size);
    };
    for (size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (c == '{') {
            // An inner group starts with a copy of the outer state, skip included, and the closing
            // brace brings the outer state back.
            stack.push_back(stack.back());
            ++i;
            if (s.compare(i, 2, "\\*") == 0) stack.back().skip = true;
            continue;
        }
        if (c == '}') {
            if (stack.size() > 1) stack.pop_back();
            ++i;
            continue;
        }
        // Raw line ends in RTF source are layout only; paragraphs come from \par.
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '\\') {
            put(c);
            ++i;
            continue;
        }
        ++i;
        if (i >= s.size()) break;
        const char n = s[i];
        if (n == '\\' || n == '{' || n == '}') {
            put(n);
            ++i;
            continue;
        }
        if (n == '\'') {
            // \'41 yields the byte 0x41, "A". The byte is stored as it is, with no code page
            // conversion, and an escape cut short by the end of the data yields nothing.
            if (i + 2 < s.size()) {
                const std::string hex = s.substr(i + 1, 2);
                put(char(std::strtol(hex.c_str(), nullptr, 16)));
            }
            i += 3;
            continue;
        }
        std::string word;
        while (i < s.size() && ((s[i] >= 'a' && s[i] <= 'z') || (s[i] >= 'A' && s[i] <= 'Z'))) word += s[i++];
        bool hasParam = false;
        long param = 0;
        const size_t p0 = i;
        if (i < s.size() && (s[i] == '-' || (s[i] >= '0' && s[i] <= '9'))) {
            ++i;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - p0 < 10) ++i;
            param = std::strtol(s.substr(p0, i - p0).c_str(), nullptr, 10);
            hasParam = true;
        }
        // One space after a control word is its delimiter and not text; a second space would be
        // kept.
        if (i < s.size() && s[i] == ' ') ++i;
        if (word.empty()) {
            ++i;  // a control symbol other than the escapes: skipped
            continue;
        }
        // Changes apply to the innermost group. \b and \b1 turn bold on and \b0 turns it off; \fs
        // needs a parameter, already in half-points. Words not listed here are ignored.
        State &st = stack.back();
        if (word == "par") put('\r');
        else if (word == "line") put('\v');
        else if (word == "tab") put('\t');
        else if (word == "b") st.bold = !hasParam || param != 0;
        else if (word == "i") st.italic = !hasParam || param != 0;
        else if (word == "fs" && hasParam && param > 0 && param < 4000) st.size = uint16_t(param);
        else if (word == "plain") st.bold = st.italic = false, st.size = 24;
        else if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info") st.skip = true;
    }
}

void Paint(HWND h, HDC dc, const Rich &r) {
    RECT rc{};
    GetClientRect(h, &rc);
    // Fills the whole client area itself, because WM_ERASEBKGND reports the background as done.
    FillRect(dc, &rc, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HFONT f = ControlFont(h);
    HGDIOBJ old = f ? SelectObject(dc, reinterpret_cast<HGDIOBJ>(f)) : nullptr;
    const int lh = ControlTextMetrics(h).tmHeight;
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < r.lines.size(); ++i) {
        const size_t a = r.lines[i], b = i + 1 < r.lines.size() ? r.lines[i + 1] : r.text.size();
        // A copy, so dropping the break characters and turning tabs into spaces for drawing leaves
        // the stored text alone.
        std::string line = r.text.substr(a, b - a);
        while (!line.empty() && (Break(line.back()))) line.pop_back();
        for (char &c : line)
            if (c == '\t') c = ' ';
        // Lines are drawn one pixel in and one text height apart; PosAt reverses the same
        // arithmetic and has to change with it.
        TextOutA(dc, 1, int(i) * lh, line.c_str(), int(line.size()));
    }
    if (old) SelectObject(dc, old);
}

LONG PosAt(HWND h, const Rich &r, int x, int y) {
    // At least 1, so the division below can't be by zero.
    const int lh = std::max<int>(1, ControlTextMetrics(h).tmHeight);
    // Points above the text map to the first line and points below it to the last.
    const size_t line = std::min<size_t>(size_t(std::max(0, y / lh)), r.lines.size() - 1);
    const size_t a = r.lines[line], b = line + 1 < r.lines.size() ? r.lines[line + 1] : r.text.size();
    // Advances past each character that ends at or left of x - 1. With 8-pixel characters, x = 20
    // lands after the second, since 16 fits in 19 and 24 doesn't. The position stops before a
    // break character.
    size_t pos = a;
    while (pos < b && !Break(r.text[pos]) && ControlTextWidth(h, r.text.substr(a, pos + 1 - a)) <= x - 1) ++pos;
    return LONG(pos);
}

std::string Clipboard(HWND h) {
    std::string out;
    if (!OpenClipboard(h)) return out;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char *p = static_cast<const char *>(GlobalLock(data))) {
            // Copied while the block is locked, as the memory belongs to the clipboard and not to
            // this control.
            out = p;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return out;
}

void Copy(HWND h, const Rich &r) {
    const std::string s = r.text.substr(size_t(r.selMin), size_t(r.selMax - r.selMin));
    // One extra byte for the terminator that CF_TEXT needs.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, s.size() + 1);
    if (!mem) return;
    memcpy(GlobalLock(mem), s.c_str(), s.size() + 1);
    GlobalUnlock(mem);
    if (OpenClipboard(h)) {
        EmptyClipboard();
        // Once SetClipboardData succeeds the system owns the block. It is freed here only if that
        // call fails, or below if the clipboard can't be opened.
        if (!SetClipboardData(CF_TEXT, mem)) GlobalFree(mem);
        CloseClipboard();
    } else {
        GlobalFree(mem);
    }
}

LRESULT RichProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
    // Wrapping here gives lines its first entry before any paint or hit test.
    case WM_CREATE: Wrap(h, *Riches().Make(h)); return 0;
    case WM_NCDESTROY: Riches().Drop(h); return DefWindowProcA(h, m, w, l);
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (HDC dc = BeginPaint(h, &ps)) {
            Paint(h, dc, *Riches().Make(h));
            EndPaint(h, &ps);
        }
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: Wrap(h, *Riches().Make(h)); return 0;
    // Another font changes the text widths, so the line starts have to be computed again.
    case WM_SETFONT:
        SetControlFont(h, reinterpret_cast<HFONT>(w));
        Wrap(h, *Riches().Make(h));
        if (l) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(ControlFont(h));
    // In a dialog this brings arrows, Enter and Tab to the control instead of letting the dialog
    // use them for navigation.
    case WM_GETDLGCODE: return DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_WANTALLKEYS;
    case WM_SETTEXT: {
        auto r = Riches().Make(h);
        r->text = l ? reinterpret_cast<LPCSTR>(l) : "";
        // The format arrays are rebuilt to the new length, or later edits would index past them.
        // This path neither asks Allowed nor sends EN_CHANGE.
        r->effects.assign(r->text.size(), 0);
        r->sizes.assign(r->text.size(), 24);
        r->selMin = r->selMax = r->anchor = 0;
        Wrap(h, *r);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case WM_GETTEXT: {
        auto r = Riches().Make(h);
        if (!l || !w) return 0;
        // The count in w includes the terminator: a buffer of 5 with 10 characters of text gets 4
        // and a zero, and 4 is returned.
        const size_t n = std::min(r->text.size(), size_t(w) - 1);
        memcpy(reinterpret_cast<char *>(l), r->text.data(), n);
        reinterpret_cast<char *>(l)[n] = 0;
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH: return LRESULT(Riches().Make(h)->text.size());
    case WM_CHAR: {
        auto r = Riches().Make(h);
        if (Filter(h, *r, m, w, l, ENM_KEYEVENTS)) return 0;
        const char c = char(w);
        if (c == '\b') {
            // A caret at 3 removes [2, 3), and a range removes itself. At position 0 the range is
            // empty, so the parent isn't asked.
            const LONG a = r->selMin == r->selMax ? std::max<LONG>(0, r->selMin - 1) : r->selMin;
            if (a == r->selMax || !Allowed(h, *r, m, w, l, a, r->selMax)) return 0;
            Replace(h, *r, a, r->selMax, "");
            return 0;
        }
        // Drops control characters other than Enter and Tab. The cast to unsigned keeps bytes from
        // 128 up from looking negative and being dropped too.
        if (uint8_t(c) < 32 && c != '\r' && c != '\t') return 0;
        LONG b = r->selMax;
        // In overwrite mode a caret takes in the next character: typing X at 1 in "abc" gives
        // "aXc". It doesn't at the end of the text, before a break or for Enter, so lines aren't
        // joined by typing.
        if (r->overwrite && r->selMin == r->selMax && size_t(b) < r->text.size() && !Break(r->text[size_t(b)]) &&
            c != '\r')
            ++b;
        if (!Allowed(h, *r, m, w, l, r->selMin, b)) return 0;
        Replace(h, *r, r->selMin, b, std::string(1, c));
        return 0;
    }
    case WM_KEYDOWN: {
        auto r = Riches().Make(h);
        if (Filter(h, *r, m, w, l, ENM_KEYEVENTS)) return 0;
        const LONG n = LONG(r->text.size());
        switch (w) {
        case VK_DELETE: {
            // At the end of the text b equals selMin, and nothing is asked or changed.
            const LONG b = r->selMin == r->selMax ? std::min(n, r->selMin + 1) : r->selMax;
            if (b != r->selMin && Allowed(h, *r, m, w, l, r->selMin, b)) Replace(h, *r, r->selMin, b, "");
            return 0;
        }
        case VK_INSERT: r->overwrite = !r->overwrite; return 0;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_HOME:
        case VK_END: {
            // a caret, not a range: both ends on the new position
            const bool caret = r->selMin == r->selMax;
            // A range collapses to its near end: from [2, 5), left gives 2 and right gives 5,
            // while a caret at 2 moves to 1 or 3. Home and End go to the ends of the whole text,
            // not of the line.
            const LONG pos = w == VK_HOME ? 0
                             : w == VK_END ? n
                             : w == VK_LEFT ? r->selMin - (caret ? 1 : 0)
                                            : r->selMax + (caret ? 1 : 0);
            r->anchor = std::clamp<LONG>(pos, 0, n);
            Select(h, *r, r->anchor, r->anchor);
            return 0;
        }
        default: return 0;
        }
    }
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
        auto r = Riches().Make(h);
        if (Filter(h, *r, m, w, l, ENM_MOUSEEVENTS)) return 0;
        // The casts to short keep the sign, since a captured drag can report points left of or
        // above the window.
        const LONG pos = PosAt(h, *r, short(LOWORD(l)), short(HIWORD(l)));
        if (m == WM_LBUTTONDOWN) {
            SetFocus(h);
            // Capture keeps the moves and the button release coming when the pointer leaves the
            // window.
            SetCapture(h);
            r->dragging = true;
            r->anchor = pos;
            Select(h, *r, pos, pos);
        } else if (r->dragging) {
            // anchor stays where the button went down, and Select sorts the ends, so dragging
            // backwards works too.
            Select(h, *r, r->anchor, pos);
            if (m == WM_LBUTTONUP) {
                r->dragging = false;
                ReleaseCapture();
            }
        }
        return 0;
    }
    case WM_COPY: Copy(h, *Riches().Make(h)); return 0;
    case WM_CUT:
    case WM_CLEAR:
    case WM_PASTE:
    case WM_UNDO: {
        auto r = Riches().Make(h);
        if (!Allowed(h, *r, m, w, l, r->selMin, r->selMax)) return 0;
        // Copy has to come first, because Replace collapses the selection it reads.
        if (m == WM_CUT) Copy(h, *r);
        if (m == WM_PASTE) Replace(h, *r, r->selMin, r->selMax, Clipboard(h));
        else if (m != WM_UNDO && r->selMin != r->selMax) Replace(h, *r, r->selMin, r->selMax, "");
        return 0;
    }
    case EM_STREAMIN: {
        auto r = Riches().Make(h);
        auto *es = reinterpret_cast<EDITSTREAM *>(l);
        if (!es || !es->pfnCallback) return 0;
        // All chunks are gathered before parsing, so a control word split between two callbacks is
        // still read whole.
        std::string data;
        BYTE buf[4096];
        for (;;) {
            LONG got = 0;
            // A nonzero return stops the reading and stays in dwError for the caller; data from
            // earlier chunks is still inserted. A count of 0 is the normal end.
            es->dwError = es->pfnCallback(es->dwCookie, buf, sizeof buf, &got);
            if (es->dwError || got <= 0) break;
            data.append(reinterpret_cast<const char *>(buf), size_t(std::min<LONG>(got, sizeof buf)));
        }
        Rich in;
        if (w & SF_RTF) {
            ReadRtf(data, in);
        } else {
            // Line ends become a single '\r': both "a\r\nb" and "a\nb" are stored as "a\rb".
            for (char c : data)
                if (c != '\n' || (!in.text.empty() && in.text.back() != '\r')) in.text += c == '\n' ? '\r' : c;
            in.effects.assign(in.text.size(), 0);
            in.sizes.assign(in.text.size(), 24);
        }
        // SFF_SELECTION replaces the selection; otherwise the whole text is replaced.
        const LONG a = (w & SFF_SELECTION) ? r->selMin : 0, b = (w & SFF_SELECTION) ? r->selMax : LONG(r->text.size());
        r->text.replace(size_t(a), size_t(b - a), in.text);
        r->effects.erase(r->effects.begin() + a, r->effects.begin() + b);
        r->effects.insert(r->effects.begin() + a, in.effects.begin(), in.effects.end());
        r->sizes.erase(r->sizes.begin() + a, r->sizes.begin() + b);
        r->sizes.insert(r->sizes.begin() + a, in.sizes.begin(), in.sizes.end());
        // The caret goes before the inserted text, unlike in Replace, which leaves it after.
        r->selMin = r->selMax = r->anchor = a;
        Wrap(h, *r);
        InvalidateRect(h, nullptr, TRUE);
        return LRESULT(in.text.size());
    }
    case EM_SETCHARFORMAT: {
        auto r = Riches().Make(h);
        const auto *cf = reinterpret_cast<const CHARFORMATA *>(l);
        if (!cf) return 0;
        // Acts on the whole control whatever range flags w holds, and also when it holds none.
        if (cf->dwMask & CFM_PROTECTED) r->protect = (cf->dwEffects & CFE_PROTECTED) != 0;
        if (w & (SCF_SELECTION | SCF_ALL)) {
            const LONG a = (w & SCF_ALL) ? 0 : r->selMin, b = (w & SCF_ALL) ? LONG(r->text.size()) : r->selMax;
            for (LONG i = a; i < b; ++i) {
                uint8_t &fx = r->effects[size_t(i)];
                // Only attributes named in dwMask change; the others keep their value for each
                // character.
                if (cf->dwMask & CFM_BOLD) fx = uint8_t((fx & ~CFE_BOLD) | (cf->dwEffects & CFE_BOLD));
                if (cf->dwMask & CFM_ITALIC) fx = uint8_t((fx & ~CFE_ITALIC) | (cf->dwEffects & CFE_ITALIC));
                // yHeight is in twips, twentieths of a point, and sizes holds half-points: 240
                // becomes 24. EM_GETCHARFORMAT multiplies by 10 to go back.
                if ((cf->dwMask & CFM_SIZE) && cf->yHeight > 0) r->sizes[size_t(i)] = uint16_t(cf->yHeight / 10);
            }
        }
        return 1;
    }
    case EM_GETCHARFORMAT: {
        auto r = Riches().Make(h);
        auto *cf = reinterpret_cast<CHARFORMATA *>(l);
        if (!cf) return 0;
        // Reports the character at the start of the selection, not a summary of the range. Past
        // the end of the text it gives no effects and 240 twips.
        const size_t at = size_t(r->selMin);
        cf->dwMask = CFM_BOLD | CFM_ITALIC | CFM_PROTECTED | CFM_SIZE;
        cf->dwEffects = (at < r->effects.size() ? r->effects[at] : 0) | (r->protect ? CFE_PROTECTED : 0);
        cf->yHeight = at < r->sizes.size() ? LONG(r->sizes[at]) * 10 : 240;
        return cf->dwMask;
    }
    case EM_SETEVENTMASK: {
        auto r = Riches().Make(h);
        const DWORD old = r->mask;
        // The old mask is returned so that a caller can silence notifications for a while and then
        // restore them.
        r->mask = DWORD(l);
        return LRESULT(old);
    }
    case EM_GETEVENTMASK: return LRESULT(Riches().Make(h)->mask);
    case EM_EXGETSEL: {
        auto r = Riches().Make(h);
        if (auto *cr = reinterpret_cast<CHARRANGE *>(l)) *cr = CHARRANGE{r->selMin, r->selMax};
        return 0;
    }
    case EM_EXSETSEL: {
        auto r = Riches().Make(h);
        const auto *cr = reinterpret_cast<const CHARRANGE *>(l);
        if (!cr) return r->selMax;
        r->anchor = cr->cpMin;
        // Select clamps the ends, so the value returned below is the selection actually set.
        Select(h, *r, cr->cpMin, cr->cpMax);
        return r->selMax;
    }
    case EM_GETSEL: {
        auto r = Riches().Make(h);
        if (w) *reinterpret_cast<DWORD *>(w) = DWORD(r->selMin);
        if (l) *reinterpret_cast<DWORD *>(l) = DWORD(r->selMax);
        // The packed result has 16 bits for each end: 2 to 5 gives 0x50002. The pointers above
        // receive the full values.
        return LRESULT((DWORD(r->selMax) << 16) | (DWORD(r->selMin) & 0xFFFF));
    }
    case EM_SETSEL: {
        auto r = Riches().Make(h);
        Select(h, *r, LONG(w), LONG(l));
        return 0;
    }
    case EM_LINEFROMCHAR:
    case EM_EXLINEFROMCHAR: {
        auto r = Riches().Make(h);
        const LONG pos = m == EM_EXLINEFROMCHAR ? LONG(l) : LONG(w);
        // A negative position asks for the line where the selection starts.
        return LineOf(*r, pos < 0 ? r->selMin : pos);
    }
    case EM_LINEINDEX: {
        auto r = Riches().Make(h);
        const LONG line = LONG(w) < 0 ? LineOf(*r, r->selMin) : LONG(w);
        // A negative line number means the line of the selection start, and a line past the last
        // gives -1.
        return line < LONG(r->lines.size()) ? LRESULT(r->lines[size_t(line)]) : -1;
    }
    case EM_GETLINECOUNT: return LRESULT(Riches().Make(h)->lines.size());
    case EM_SETRECT: {
        auto r = Riches().Make(h);
        const auto *rc = reinterpret_cast<const RECT *>(l);
        // Only the width of the rectangle is used: left 10 and right 210 wrap at 200. A null or
        // empty rectangle stores 0, which returns wrapping to the client width.
        r->wrapWidth = rc ? std::max<LONG>(0, rc->right - rc->left) : 0;
        Wrap(h, *r);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    default: return DefWindowProcA(h, m, w, l);
    }
}

}  // namespace

void RegisterRichEditClass() {
    WNDCLASSA wc{};
    // CS_GLOBALCLASS lets other modules in the process create the control although this module
    // registers it.
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.lpfnWndProc = RichProc;
    wc.hInstance = PlatformModule();
    wc.lpszClassName = RICHEDIT_CLASSA;
    wc.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
    RegisterClassA(&wc);
}

}  // namespace yx::plat
