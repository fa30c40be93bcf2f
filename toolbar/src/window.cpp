// The floating frame window and its tool bar child: the class, the messages,
// building the child from the layout, rows and resizing by rows, the faces
// of groups, and the drop-down chooser.
#include "state.h"

#include <algorithm>
#include <new>

namespace yx::toolbar {
namespace {

// Registering, creating and unregistering the window go by this one name, and the tests repeat it
// as a literal.
constexpr char kClass[] = "Yorl Toolbar Class";
constexpr DWORD kFrameStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
constexpr DWORD kChooserStyle = 0xC0400000u; // WS_POPUP | WS_CHILD | WS_DLGFRAME
// The range PeekMessageA filters by in the chooser loop. It covers moves and the three main
// buttons, so key and wheel messages stay in the queue.
constexpr UINT kMouseFirst = WM_MOUSEMOVE, kMouseLast = WM_MBUTTONDBLCLK;

// Without a child every query answers 0, so counts read as an empty tool bar. Zero is also a valid
// button index, so it does not by itself show that the child is missing.
LRESULT Bar(const State &s, UINT m, WPARAM w = 0, LPARAM l = 0) { return s.bar ? SendMessageA(s.bar, m, w, l) : 0; }

// Keeps the frame's screen rectangle in the state. Sizing starts from this copy, so it has to
// follow each move and resize.
void Remember(State &s) {
    if (s.frame) GetWindowRect(s.frame, &s.frameRect);
}

SIZE ButtonSize(const State &s) {
    const LRESULT v = Bar(s, TB_GETBUTTONSIZE);
    return SIZE{LOWORD(v), HIWORD(v)};
}

int Count(const State &s) { return static_cast<int>(Bar(s, TB_BUTTONCOUNT)); }

// Clears b first, so a failed query leaves zeros and not the button of an earlier round.
bool ButtonAt(const State &s, int i, TBBUTTON &b) {
    b = TBBUTTON{};
    return Bar(s, TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&b)) != 0;
}

int VisibleButtons(const State &s) {
    int n = 0;
    TBBUTTON b;
    for (int i = 0, c = Count(s); i < c; ++i) n += ButtonAt(s, i, b) && !(b.fsState & TBSTATE_HIDDEN);
    return n;
}

// The extra width of the first visible drop-down button over a plain one.
int DropDownExtra(const State &s) {
    TBBUTTON b;
    for (int i = 0, c = Count(s); i < c; ++i) {
        if (!ButtonAt(s, i, b) || (b.fsState & TBSTATE_HIDDEN) || !(b.fsStyle & TBSTYLE_DROPDOWN)) continue;
        RECT r{};
        Bar(s, TB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r));
        // The item rectangle of a drop-down button includes its arrow, while TB_GETBUTTONSIZE
        // gives the plain button, so the difference is the arrow's width.
        return (r.right - r.left) - ButtonSize(s).cx;
    }
    return 0;
}

// Turns a client size into a window size using the frame's present styles. The adjusted rectangle
// starts at negative coordinates, hence the subtraction: borders of 4 and a caption of 20 make a
// client area of 100 x 24 run from -4,-24 to 104,28, which is 108 x 52.
SIZE FrameSize(const State &s, int cx, int cy) {
    RECT a{0, 0, cx, cy};
    AdjustWindowRectEx(&a, static_cast<DWORD>(GetWindowLongPtrA(s.frame, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrA(s.frame, GWL_EXSTYLE)));
    return SIZE{a.right - a.left, a.bottom - a.top};
}

void SetWrap(const State &s, bool on) {
    const LONG_PTR style = GetWindowLongPtrA(s.bar, GWL_STYLE);
    SetWindowLongPtrA(s.bar, GWL_STYLE, on ? (style | TBSTYLE_WRAPABLE) : (style & ~LONG_PTR(TBSTYLE_WRAPABLE)));
}

// TRUE lets the control use more rows than asked when the buttons do not divide evenly. The
// returned rectangle bounds the buttons and stays zero without a child.
RECT SetBarRows(const State &s, int rows) {
    RECT r{0, 0, 0, 0};
    Bar(s, TB_SETROWS, MAKEWPARAM(rows, TRUE), reinterpret_cast<LPARAM>(&r));
    return r;
}

// Lays the buttons out in n rows and sizes the frame to them.
int ApplyRows(State &s, int n) {
    if (!s.bar || !s.frame) return YX_ERR_TOOLBAR_STATE;
    s.rows = n;
    SetBarRows(s, n);
    // Taken before the layout changes, so that the frame can keep its left and top corner in the
    // final MoveWindow.
    RECT fr{};
    GetWindowRect(s.frame, &fr);
    SetWrap(s, false);
    SetBarRows(s, s.rows);
    // The control may settle on another count than asked. Five rows for eight buttons means two a
    // row and so four rows; the height below must use the four, or an empty strip would remain.
    s.rows = static_cast<int>(Bar(s, TB_GETROWS));
    SetWrap(s, true);
    Bar(s, TB_AUTOSIZE);
    const RECT bounds = SetBarRows(s, s.rows);
    int cx = bounds.right - bounds.left;
    const int cy = ButtonSize(s).cy * s.rows;
    // With as many rows as visible buttons each row holds one button, and the frame must also
    // leave room for a drop-down arrow.
    if (s.rows >= VisibleButtons(s)) cx += DropDownExtra(s);
    const SIZE f = FrameSize(s, cx, cy);
    // The move sends WM_SIZE and WM_MOVE where they apply, and FrameProc then refreshes the
    // remembered rectangle.
    MoveWindow(s.frame, fr.left, fr.top, f.cx, f.cy, TRUE);
    return 1;
}

// One row more or fewer while the frame is dragged; the frame size it gives.
SIZE RowStep(State &s, int delta) {
    SetWrap(s, false);
    const int visible = VisibleButtons(s);
    // The two bounds keep a drag between one row and one less than the visible buttons: with eight
    // visible, a step from 7 stays at 7 and a step down from 1 stays at 1.
    s.rows = std::max(s.rows + delta, 1);
    s.rows = std::min(s.rows, visible - 1);
    SetBarRows(s, s.rows);
    // Read while wrapping is off. The height comes from this reported count, while s.rows keeps
    // the requested one as the base of the next step.
    const int reported = static_cast<int>(Bar(s, TB_GETROWS));
    SetWrap(s, true);
    const RECT bounds = SetBarRows(s, s.rows);
    int cx = bounds.right - bounds.left;
    if (s.rows == visible - 1) cx += DropDownExtra(s);
    return FrameSize(s, cx, ButtonSize(s).cy * reported);
}

// Answers WM_SIZING by whole rows. It ignores the rectangle the system proposes, compares the
// cursor with the remembered frame, steps the rows through RowStep and writes the resulting
// rectangle back.
void Sizing(State &s, int edge, RECT *proposed) {
    RECT R = s.frameRect;
    POINT p{};
    GetCursorPos(&p);
    const int bw = GetSystemMetrics(SM_CXFRAME), bh = GetSystemMetrics(SM_CYFRAME);
    // Dragging the left or top edge must leave the opposite edges where they are, so the new size
    // is measured from right and bottom; the other helper does the reverse.
    auto keepRightBottom = [&](SIZE f) { R.left = R.right - f.cx, R.top = R.bottom - f.cy; };
    auto keepLeftTop = [&](SIZE f) { R.right = R.left + f.cx, R.bottom = R.top + f.cy; };
    if (s.bar) switch (edge) {
        case WMSZ_LEFT: {
            const int x = p.x - bw;
            // The second test sees the rectangle the first may have changed, so a step that
            // overshoots is undone. With left 100 and x 80, a widening that puts left at 70 is
            // taken back, while one that puts it at 85 stays.
            if (R.left > x) keepRightBottom(RowStep(s, -1));
            if (R.left < x) keepRightBottom(RowStep(s, +1));
            break;
        }
        case WMSZ_RIGHT: {
            const int x = p.x + bw;
            // Fewer rows make the frame wider. With right 200 and x 220, a step to 230 overshoots
            // and the next line returns to the narrower layout.
            if (R.right < x) keepLeftTop(RowStep(s, -1));
            if (R.right > x) keepLeftTop(RowStep(s, +1));
            break;
        }
        case WMSZ_TOP: {
            const int y = p.y - bh;
            // The row is added as soon as the cursor is above the edge. With top 100, y 60 and
            // rows 24 high, top becomes 76, and the next message can add another row.
            if (R.top > y) keepRightBottom(RowStep(s, +1));
            if (R.top < y) keepRightBottom(RowStep(s, -1));
            break;
        }
        case WMSZ_BOTTOM: {
            const int y = p.y - bh;
            // Shrinking waits for a full row: with bottom 200, y 190 and a row of 24, the removal
            // gives 176, which lies above y, so the next line puts the row back.
            if (R.bottom > y) keepLeftTop(RowStep(s, -1));
            if (R.bottom < y) keepLeftTop(RowStep(s, +1));
            break;
        }
        default: break;
        }
    // Stored at once, because the next WM_SIZING may come before the window has taken this size.
    s.frameRect = R;
    if (proposed) *proposed = R;
}

// The group whose tool bar button sits at index i.
Group *GroupAt(State &s, int i) {
    // Button i belongs to group i because Rebuild adds one button a group in layout order. An
    // index of -1 or past the end gives null.
    return i >= 0 && size_t(i) < s.layout.groups.size() ? &s.layout.groups[size_t(i)] : nullptr;
}

// Asks the control and not the layout which member stands for the group, since SwitchFace changes
// the button's command without reordering the group. Answers -1 when there is no such button.
int FaceOf(const State &s, size_t group) {
    TBBUTTON b;
    return ButtonAt(s, static_cast<int>(group), b) ? b.idCommand : -1;
}

// Pointer arithmetic, so g must point into this state's own group vector.
size_t IndexOf(const State &s, const Group *g) { return static_cast<size_t>(g - s.layout.groups.data()); }

// Opens a temporary second tool bar with one button for each member of the clicked group, follows
// the mouse until the left button is released, then makes the hot button's member the new face and
// raises its command.
void Chooser(State &s, const NMTOOLBARA &nm) {
    const int index = static_cast<int>(Bar(s, TB_COMMANDTOINDEX, WPARAM(nm.iItem)));
    Group *g = GroupAt(s, index);
    if (!g) return;
    const int face = FaceOf(s, size_t(index));
    // A complete State of its own, since the chooser's frame uses the same class and window
    // procedure. This function owns it and tears it down below, also when the frame could not be
    // made.
    auto *t = new (std::nothrow) State{};
    if (!t) return;
    int chosen = -1;
    if (MakeFrame(*t, s.frame, nullptr)) {
        // Replaces the caption and sizing border. It comes before the layout, because FrameSize
        // reads the style when it computes borders.
        SetWindowLongPtrA(t->frame, GWL_STYLE, LONG_PTR(kChooserStyle));
        std::vector<_YBUTTONGROUPINFO> groups;
        for (_YBUTTONINFO &b : g->buttons) {
            _YBUTTONGROUPINFO gi{};
            gi.uStructSize = YBUTTONGROUPINFO_SIZE;
            gi.uButtonCount = 1;
            // Points at the member in the live layout, one member to a group, so that each gets
            // its own button.
            gi.pButtons = &b;
            groups.push_back(gi);
        }
        _YTOOLBARINFO info{};
        info.uStructSize = YTOOLBARINFO_SIZE;
        info.nBitmapWidth = s.layout.width;
        info.nBitmapHeight = s.layout.height;
        info.uGroupCount = static_cast<uint32_t>(groups.size());
        info.pGroups = groups.data();
        SetLayout(*t, info);
        RECT item{};
        Bar(s, TB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&item));
        const SIZE bs = ButtonSize(s);
        // One plain button size in from the item's corner, so the chooser opens at the lower right
        // of the clicked button.
        POINT at{item.left + bs.cx, item.top + bs.cy};
        ClientToScreen(s.bar, &at);
        SetWindowPos(t->frame, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
        UpdateWindow(t->frame);
        // With the capture, moves and the release outside the chooser also arrive at its frame.
        SetCapture(t->frame);
        for (;;) {
            MSG msg;
            // Checked each round, since the frame may be destroyed while the loop waits.
            if (!IsWindow(t->frame)) break;
            if (!PeekMessageA(&msg, t->frame, kMouseFirst, kMouseLast, PM_REMOVE)) {
                WaitMessage();
                continue;
            }
            // The release ends the loop without being dispatched; the item that is hot at that
            // moment is the choice.
            if (msg.message == WM_LBUTTONUP) break;
            if (msg.message != WM_MOUSEMOVE || !t->bar) continue;
            // Positions arrive relative to the frame and may be negative, so the signed macros are
            // needed. They go by way of the screen to the child's coordinates.
            POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            ClientToScreen(t->frame, &p);
            ScreenToClient(t->bar, &p);
            RECT c{};
            GetClientRect(t->bar, &c);
            if (PtInRect(&c, p)) {
                const int hit = static_cast<int>(Bar(*t, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&p)));
                if (hit >= 0) Bar(*t, TB_SETHOTITEM, WPARAM(hit));
            } else {
                // Leaving the buttons clears the hot item, so a release outside chooses nothing.
                Bar(*t, TB_SETHOTITEM, WPARAM(-1));
            }
        }
        if (GetCapture() == t->frame) ReleaseCapture();
        const int hot = static_cast<int>(Bar(*t, TB_GETHOTITEM));
        TBBUTTON b;
        // Without a child the hot item query answers 0, but ButtonAt then fails and chosen stays
        // -1.
        if (hot >= 0 && ButtonAt(*t, hot, b)) chosen = b.idCommand;
    }
    DestroyWindows(*t);
    ReleaseAll(*t);
    delete t;
    if (chosen < 0) return;
    SwitchFace(s, uint32_t(face), uint32_t(chosen));
    Bar(s, TB_CHECKBUTTON, WPARAM(chosen), TRUE);
    // the command marks it checked in the layout and raises the event
    SendMessageA(s.frame, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
}

LRESULT Notified(State &s, WPARAM w, LPARAM l) {
    auto *hdr = reinterpret_cast<NMHDR *>(l);
    if (!hdr) return 0;
    if (hdr->code == TBN_DROPDOWN) {
        Chooser(s, *reinterpret_cast<NMTOOLBARA *>(l));
        // Zero tells the control that the drop-down has been dealt with.
        return 0;
    }
    if (hdr->code == TTN_NEEDTEXTA) {
        auto *d = reinterpret_cast<NMTTDISPINFOA *>(l);
        if (_YBUTTONINFO *b = FindMember(s, static_cast<uint32_t>(w))) {
            // Lends the layout's own text without a copy, so it holds as long as the layout entry
            // does. A null hinst marks it as a string and not a resource.
            d->lpszText = b->szToolTip;
            d->hinst = nullptr;
        }
        return 1;
    }
    return 0;
}

LRESULT CALLBACK FrameProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_CREATE) {
        auto *cs = reinterpret_cast<CREATESTRUCTA *>(l);
        auto *s = cs ? static_cast<State *>(cs->lpCreateParams) : nullptr;
        // Ties the window to its State. Messages that come before WM_CREATE find no pointer and
        // take the default path below.
        SetWindowLongPtrA(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
        if (s) s->frame = h;
        return 0;
    }
    auto *s = reinterpret_cast<State *>(GetWindowLongPtrA(h, GWLP_USERDATA));
    if (!s) return DefWindowProcA(h, m, w, l);
    // Spans the whole switch, since a callback raised by WM_CLOSE or WM_COMMAND may free the tool
    // bar while this call is still running.
    Guard g(s);
    switch (m) {
    case WM_MOVE: Remember(*s); break;
    case WM_EXITSIZEMOVE: Remember(*s); return 0;
    case WM_SIZE:
        Bar(*s, TB_AUTOSIZE);
        Remember(*s);
        break;
    case WM_CLOSE:
        // Hides and returns 0, because the default handling of WM_CLOSE would destroy the window.
        ShowWindow(h, SW_HIDE);
        Notify(*s, -1);
        return 0;
    case WM_COMMAND:
        if (!SendEvent(*s, LOWORD(w))) return 0;
        break;
    case WM_NOTIFY: return Notified(*s, w, l);
    case WM_NCHITTEST: {
        const LRESULT hit = DefWindowProcA(h, m, w, l);
        switch (hit) {
        // A drag on the background moves the window like its caption. Corners answer as top or
        // bottom, so a resize starts from one of the four edges Sizing handles.
        case HTCLIENT: return HTCAPTION;
        case HTTOPLEFT:
        case HTTOPRIGHT: return HTTOP;
        case HTBOTTOMLEFT:
        case HTBOTTOMRIGHT: return HTBOTTOM;
        default: return hit;
        }
    }
    case WM_SIZING: Sizing(*s, static_cast<int>(w), reinterpret_cast<RECT *>(l)); return TRUE;
    case WM_NCDESTROY:
        // Reached with a state when the window goes by another way than DestroyWindows, such as
        // the destruction of its owner. The stored handles must then not outlive it.
        SetWindowLongPtrA(h, GWLP_USERDATA, 0);
        if (s->frame == h) s->frame = s->bar = nullptr;
        break;
    default: break;
    }
    return DefWindowProcA(h, m, w, l);
}

} // namespace

bool RegisterFrameClass(HINSTANCE module) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = FrameProc;
    wc.hInstance = module;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(intptr_t(COLOR_MENU + 1));
    wc.lpszClassName = kClass;
    using RegisterEx = ATOM (*)(const WNDCLASSEXA *);
    HMODULE user = LoadLibraryA("USER32");
    auto ex = user ? reinterpret_cast<RegisterEx>(reinterpret_cast<void (*)()>(GetProcAddress(user, "RegisterClassExA"))) : nullptr;
    ATOM a = 0;
    if (ex) {
        a = ex(&wc);
    } else {
        WNDCLASSA plain{};
        plain.style = wc.style;
        plain.lpfnWndProc = wc.lpfnWndProc;
        plain.hInstance = wc.hInstance;
        plain.hCursor = wc.hCursor;
        plain.hbrBackground = wc.hbrBackground;
        plain.lpszClassName = wc.lpszClassName;
        a = RegisterClassA(&plain);
    }
    // Released after the call, since ex points into this module.
    if (user) FreeLibrary(user);
    return a != 0;
}

void UnregisterFrameClass(HINSTANCE module) { UnregisterClassA(kClass, module); }

HWND MakeFrame(State &s, HWND parent, LPCSTR title) {
    // A failed creation leaves null here. On success WM_CREATE has already set the handle from the
    // pointer passed as the last argument, so s must outlive the window.
    s.frame = nullptr;
    HWND h = CreateWindowExA(WS_EX_TOOLWINDOW, kClass, title, kFrameStyle, 0, 0, 0, 0, parent, nullptr, ThisModule(),
                             &s);
    if (!h) return nullptr;
    s.frame = h;
    Remember(s);
    return h;
}

void DestroyWindows(State &s) {
    HWND frame = s.frame;
    // Both handles are cleared and the window is cut off from the state before it is destroyed, so
    // messages sent during destruction do not reach s. The child goes with its parent.
    s.frame = s.bar = nullptr;
    if (frame && IsWindow(frame)) {
        SetWindowLongPtrA(frame, GWLP_USERDATA, 0);
        DestroyWindow(frame);
    }
}

// Makes the child anew from the layout and ends in one row; a caller that wants the former row
// count must set it again. An empty layout leaves no child.
void Rebuild(State &s) {
    if (s.bar && IsWindow(s.bar)) DestroyWindow(s.bar);
    s.bar = nullptr;
    // The control does not own its image lists. They go after the child that draws from them.
    if (s.colour) ImageList_Destroy(s.colour);
    if (s.grey) ImageList_Destroy(s.grey);
    s.colour = s.grey = nullptr;
    const size_t n = s.layout.groups.size();
    if (!n || !s.frame) return;
    std::vector<TBBUTTON> buttons;
    try {
        buttons.resize(n);
    } catch (const std::bad_alloc &) {
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        Group &g = s.layout.groups[i];
        TBBUTTON &b = buttons[i];
        // Image i, button i and group i share one index. SwitchFace relies on this when it
        // replaces a picture.
        b.iBitmap = static_cast<int>(i);
        // The first member is the face, so no group may be empty here.
        b.idCommand = static_cast<int>(g.buttons[0].uID);
        b.fsState = g.buttons[0].uState;
        b.fsStyle = static_cast<BYTE>(g.buttons.size() > 1 ? TBSTYLE_CHECKGROUP | TBSTYLE_DROPDOWN : TBSTYLE_CHECKGROUP);
        // Points into the group vector and is stale once that vector reallocates.
        b.dwData = reinterpret_cast<uintptr_t>(&g);
    }
    s.bar = CreateWindowExA(WS_EX_TOOLWINDOW, TOOLBARCLASSNAMEA, nullptr,
                            WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CCS_NODIVIDER |
                                TBSTYLE_TOOLTIPS | TBSTYLE_WRAPABLE | TBSTYLE_FLAT | TBSTYLE_TRANSPARENT,
                            0, 0, 0, 0, s.frame, nullptr, ThisModule(), nullptr);
    if (!s.bar) return;
    Bar(s, TB_BUTTONSTRUCTSIZE, 20);
    s.colour = ImageList_Create(s.layout.width, s.layout.height, ILC_COLOR8, int(n), 0);
    s.grey = ImageList_Create(s.layout.width, s.layout.height, ILC_COLOR8, int(n), 0);
    for (Group &g : s.layout.groups) {
        HBITMAP face = g.buttons[0].hBitmap;
        ImageList_Add(s.colour, face, nullptr);
        HBITMAP grey = GreyBitmap(face);
        ImageList_Add(s.grey, grey, nullptr);
        // The image list has copied the pixels, so the grey bitmap can go at once.
        if (grey) DeleteObject(reinterpret_cast<HGDIOBJ>(grey));
    }
    Bar(s, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    // Grey is the normal picture and colour the hot one, so a button takes its colours under the
    // pointer.
    Bar(s, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(s.grey));
    Bar(s, TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(s.colour));
    Bar(s, TB_ADDBUTTONS, n, reinterpret_cast<LPARAM>(buttons.data()));
    Bar(s, WM_SIZE);
    ApplyRows(s, 1);
}

int SetRows(State &s, int rows) {
    if (s.layout.groups.empty() || !s.bar || rows < 1 || rows > int(s.layout.groups.size()))
        return YX_ERR_TOOLBAR_STATE;
    return ApplyRows(s, rows);
}

int SwitchFace(State &s, uint32_t face, uint32_t member) {
    const int index = static_cast<int>(Bar(s, TB_COMMANDTOINDEX, WPARAM(face)));
    const _YBUTTONINFO *m = FindMember(s, member);
    // Checked before any picture changes, so an unknown id leaves the button as it was.
    if (index < 0 || !FindMember(s, face) || !m) return YX_ERR_PARAMETER;
    ImageList_Replace(s.colour, index, m->hBitmap, nullptr);
    HBITMAP grey = GreyBitmap(m->hBitmap);
    ImageList_Replace(s.grey, index, grey, nullptr);
    if (grey) DeleteObject(reinterpret_cast<HGDIOBJ>(grey));
    Bar(s, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(s.grey));
    Bar(s, TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(s.colour));
    TBBUTTONINFOA bi{};
    bi.cbSize = sizeof bi;
    bi.dwMask = TBIF_COMMAND;
    bi.idCommand = static_cast<int>(member);
    // Addressed by the old id; afterwards the button answers to the new one alone. The mask covers
    // just the command, so enabled, checked and hidden bits stay.
    Bar(s, TB_SETBUTTONINFO, WPARAM(face), reinterpret_cast<LPARAM>(&bi));
    RECT r{};
    Bar(s, TB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r));
    InvalidateRect(s.bar, &r, TRUE);
    UpdateWindow(s.bar);
    return 1;
}

// Fits the frame round the visible buttons as they now lie, without changing the rows, and keeps
// its left and top.
void FitFrame(State &s) {
    if (!s.bar || !s.frame) return;
    Bar(s, WM_SIZE);
    RECT u{0, 0, 0, 0};
    TBBUTTON b;
    for (int i = 0, c = Count(s); i < c; ++i) {
        if (!ButtonAt(s, i, b) || (b.fsState & TBSTATE_HIDDEN)) continue;
        RECT r{};
        Bar(s, TB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r));
        UnionRect(&u, &u, &r);
    }
    const SIZE f = FrameSize(s, u.right - u.left, u.bottom - u.top);
    RECT fr{};
    GetWindowRect(s.frame, &fr);
    MoveWindow(s.frame, fr.left, fr.top, f.cx, f.cy, TRUE);
}

int CheckButton(State &s, uint32_t id) {
    Group *g = nullptr;
    if (s.layout.groups.empty() || !FindMember(s, id, &g)) return YX_ERR_PARAMETER;
    // Clears the mark in all groups but the one member, so the layout holds a single checked id.
    for (Group &each : s.layout.groups)
        for (_YBUTTONINFO &b : each.buttons)
            b.uState = static_cast<BYTE>(b.uID == id ? b.uState | TBSTATE_CHECKED : b.uState & ~TBSTATE_CHECKED);
    const int face = FaceOf(s, IndexOf(s, g));
    // The face must change first, because TB_CHECKBUTTON finds its button by command id.
    if (face >= 0 && uint32_t(face) != id) SwitchFace(s, uint32_t(face), id);
    Bar(s, TB_CHECKBUTTON, WPARAM(id), TRUE);
    // Ends in the callbacks, which may free the tool bar, so s is not touched after this.
    SendMessageA(s.frame, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    return 1;
}

int EnableButton(State &s, uint32_t id, bool on) {
    Group *g = nullptr;
    _YBUTTONINFO *b = FindMember(s, id, &g);
    if (!b) return YX_ERR_PARAMETER;
    b->uState = static_cast<BYTE>(on ? b->uState | TBSTATE_ENABLED : b->uState & ~TBSTATE_ENABLED);
    if (on) {
        Bar(s, TB_ENABLEBUTTON, WPARAM(id), TRUE);
        return 1;
    }
    RECT r{0, 0, 0, 0};
    Bar(s, TB_GETRECT, WPARAM(id), reinterpret_cast<LPARAM>(&r));
    // Empty when id is not the shown face; then the change in the layout is enough.
    if (IsRectEmpty(&r)) return 1;
    // The member's own bit is already cleared, so it cannot be picked again. Disabling 30002 in
    // the paint set shows 30003; with no member left the button itself is greyed.
    for (_YBUTTONINFO &m : g->buttons)
        if ((m.uState & TBSTATE_ENABLED) && !(m.uState & TBSTATE_HIDDEN)) return SwitchFace(s, id, m.uID);
    Bar(s, TB_ENABLEBUTTON, WPARAM(id), FALSE);
    return 1;
}

int ShowButton(State &s, uint32_t id, bool on) {
    Group *g = nullptr;
    _YBUTTONINFO *b = FindMember(s, id, &g);
    if (!b) {
        FitFrame(s);
        return YX_ERR_PARAMETER;
    }
    if (on) {
        bool allHidden = true;
        // Taken before the member's own bit is cleared, or the group could not be seen as wholly
        // hidden.
        for (const _YBUTTONINFO &m : g->buttons) allHidden = allHidden && (m.uState & TBSTATE_HIDDEN);
        b->uState = static_cast<BYTE>(b->uState & ~TBSTATE_HIDDEN);
        if (allHidden) {
            const int face = FaceOf(s, IndexOf(s, g));
            // The hidden button may carry another member, say 30017 when 30016 is shown again. It
            // must take the new id before TB_HIDEBUTTON can find it.
            if (face >= 0 && uint32_t(face) != id) SwitchFace(s, uint32_t(face), id);
            Bar(s, TB_HIDEBUTTON, WPARAM(id), FALSE);
        }
    } else {
        b->uState = static_cast<BYTE>(b->uState | TBSTATE_HIDDEN);
        // An index of 0 or more means this member is the face; otherwise the control has nothing
        // to change.
        if (Bar(s, TB_COMMANDTOINDEX, WPARAM(id)) >= 0) {
            const _YBUTTONINFO *next = nullptr;
            for (const _YBUTTONINFO &m : g->buttons)
                if (!(m.uState & TBSTATE_HIDDEN)) {
                    next = &m;
                    break;
                }
            if (next)
                SwitchFace(s, id, next->uID);
            else
                Bar(s, TB_HIDEBUTTON, WPARAM(id), TRUE);
        }
    }
    FitFrame(s);
    return 1;
}

} // namespace yx::toolbar

namespace {
using namespace yx::toolbar;
// Runs when the library is loaded, so the tool bar control and the frame class exist before the
// first call creates a window.
__attribute__((constructor)) void Attach() {
    HINSTANCE self = ThisModule();
    InitCommonControls();
    RegisterImages(self);
    RegisterFrameClass(self);
}
__attribute__((destructor)) void Detach() { UnregisterFrameClass(ThisModule()); }
} // namespace
