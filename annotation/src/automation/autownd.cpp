// The window procedure an active automation installs on its container's
// window: mouse and keyboard editing of the tree, and the in-place text
// editor it opens over notes, texts and pushpins.
#include "automation.h"
#include "define.h"
#include "resources.h"
#include "export_guard.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace yx::ann {
namespace {

constexpr int kCmdDestroyMenu = 111;
constexpr WPARAM kEditorRecapture = 256;

// Cursors of the library (resources 26120-26124).
enum CursorId { kCurDraw = 0, kCurHandle = 1, kCurRun = 2, kCurBody = 3, kCurPick = 4 };

LRESULT PassOn(AnnObject *a, HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    auto proc = reinterpret_cast<WNDPROC>(AutoData(a).savedWindowProc);
    return proc ? CallWindowProcA(proc, w, msg, wp, lp) : DefWindowProcA(w, msg, wp, lp);
}

void ShowCursorId(CursorId id) {
    HCURSOR c = Pictures().cursors[id];
    SetCursor(c ? c : LoadCursorA(nullptr, IDC_ARROW));
}

uint32_t KindOfTool(uint32_t tool) {
    static const uint32_t kinds[] = {0,
                                     ANN_OBJECT_LINE,      ANN_OBJECT_RECT, ANN_OBJECT_ELLIPSE,
                                     ANN_OBJECT_POLYLINE,  ANN_OBJECT_POLYGON,   ANN_OBJECT_POINTER,
                                     ANN_OBJECT_FREEHAND,  ANN_OBJECT_HILITE,    ANN_OBJECT_REDACT,
                                     ANN_OBJECT_TEXT,      ANN_OBJECT_NOTE,      ANN_OBJECT_STAMP,
                                     ANN_OBJECT_BUTTON,    ANN_OBJECT_HOTSPOT,   ANN_OBJECT_AUDIO,
                                     ANN_OBJECT_RULER,     ANN_OBJECT_CROSSPRODUCT, ANN_OBJECT_POINT,
                                     ANN_OBJECT_PROTRACTOR, ANN_OBJECT_VIDEO,    ANN_OBJECT_PUSHPIN,
                                     ANN_OBJECT_FREEHANDHOTSPOT};
    if (tool >= ANN_TOOL_STAMP_FIRST && tool <= ANN_TOOL_STAMP_LAST) return ANN_OBJECT_STAMP;
    return tool >= 1 && tool <= ANN_TOOL_FREEHANDHOTSPOT ? kinds[tool] : 0xFFFFFFFFu;
}

bool IsPolyTool(uint32_t t) { return t == ANN_TOOL_POLYLINE || t == ANN_TOOL_POLYGON; }

// One message in the hands of the automation.
struct Handler {
    AnnObject *a;
    AutomationData &ad;
    HWND w;
    UINT msg;
    WPARAM wp;
    LPARAM lp;

    AnnObject *Container() const { return AutoContainerOf(a); }
    AnnObject *Target() const { return Resolve(ad.menuTarget); }
    LRESULT Pass() const { return PassOn(a, w, msg, wp, lp); }
    void Send(uint32_t code, void *param) const {
        SendMessageA(w, WM_ANNEVENT, code, reinterpret_cast<LPARAM>(param));
    }
    void Post(uint32_t code, void *param) const {
        PostMessageA(w, WM_ANNEVENT, code, reinterpret_cast<LPARAM>(param));
    }

    // The mouse event before the automation acts; the receiver may move the point.
    POINT MouseEvent(uint32_t code, bool dbl) const {
        POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        ANNMOUSEPOS mp{dbl ? 1 : 0, pt.x, pt.y, static_cast<uint32_t>(wp), 0};
        Send(code, &mp);
        if (mp.bChanged && (mp.x != pt.x || mp.y != pt.y)) {
            pt = POINT{mp.x, mp.y};
            POINT s = pt;
            ClientToScreen(w, &s);
            SetCursorPos(s.x, s.y);
        }
        return pt;
    }

    // Hit-tests the container at pt into menuTarget; pt may move onto a handle.
    AnnObject *Hit(POINT &pt, uint32_t *hit) const {
        AnnObject *c = Container();
        ANNHANDLE h = nullptr;
        *hit = ANN_HIT_NONE;
        if (!c || Y_AnnHitTest(HandleOf(c), &pt, hit, &h) != 1) h = nullptr;
        ad.menuTarget = h;
        return Resolve(h);
    }

    void Clip() const {
        AnnObject *c = Container();
        RECT client{};
        GetClientRect(w, &client);
        RECT r = client;
        if (c) IntersectRect(&r, &c->invalidRect, &client);
        POINT tl{r.left, r.top}, br{r.right, r.bottom};
        ClientToScreen(w, &tl);
        ClientToScreen(w, &br);
        const RECT screen{tl.x, tl.y, br.x, br.y};
        ClipCursor(&screen);
    }
    void Begin() const {
        ad.autoFlags |= kAutoBusy;
        SetCapture(w);
        Clip();
    }
    void Finish() const {
        ReleaseCapture();
        ClipCursor(nullptr);
        ad.autoFlags &= ~kAutoBusy;
    }
    void RefreshCursor() const { SendMessageA(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)); }
    void ClearSelection(AnnObject *c) const { Y_AnnSetSelected(HandleOf(c), 0, ANN_FLAG_SELECTED | ANN_FLAG_RECURSE); }

    static int Define(AnnObject *o, POINT pt, uint32_t state) {
        return Y_AnnDefine(o ? HandleOf(o) : nullptr, &pt, state);
    }

    uint32_t SelectedCount(AnnObject *c) const {
        uint32_t n = 0;
        Y_AnnEnumerate(
            HandleOf(c),
            [](ANNHANDLE, void *u) {
                ++*static_cast<uint32_t *>(u);
                return 1;
            },
            &n, ANN_FLAG_SELECTED | ANN_FLAG_RECURSE, nullptr);
        return n;
    }

    LRESULT LeftDown();
    void SelectTool(POINT pt, bool dbl);
    void NewObject(POINT pt);
    LRESULT MouseMove();
    LRESULT LeftUp();
    void EndDrag(POINT pt);
    void EndStep(POINT pt);
    LRESULT RightDown();
    LRESULT SetCursorMsg();
    LRESULT KeyDown();
};

// ---- the in-place text editor -------------------------------------------

struct Editor {
    WNDPROC previous;
    AnnObject *automation;
    ANNHANDLE object;
    HFONT font;
    int32_t pressedOutside;
    bool ending;
};

LRESULT EditorProc(HWND e, UINT msg, WPARAM wp, LPARAM lp);

void EndEditor(HWND e, Editor *ed, bool commit) {
    if (ed->ending) return;
    ed->ending = true;
    SetWindowLongPtrA(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ed->previous));
    AnnObject *a = ed->automation;
    if (commit) {
        TakeSnapshot(a);
        const int n = static_cast<int>(SendMessageA(e, WM_GETTEXTLENGTH, 0, 0));
        std::string text(static_cast<size_t>(n) + 1, '\0');
        GetWindowTextA(e, text.data(), n + 1);
        if (AnnObject *o = Resolve(ed->object)) {
            Y_AnnSetText(ed->object, text.c_str(), 0);
            Invalidate(o, Inval::Whole);
        }
        NotifyItemChanged(AutoData(a).menuTarget, 0);
    }
    SendMessageA(e, WM_SETFONT, 0, FALSE);
    if (GetCapture() == e) ReleaseCapture();
    SetWindowLongPtrA(e, GWLP_USERDATA, 0);
    DestroyWindow(e);
    DeleteObject(reinterpret_cast<HGDIOBJ>(ed->font));
    std::free(ed);
}

bool InClient(HWND e, LPARAM lp) {
    RECT r{};
    GetClientRect(e, &r);
    const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    return PtInRect(&r, p) != 0;
}

LRESULT EditorProc(HWND e, UINT msg, WPARAM wp, LPARAM lp) {
    auto *ed = reinterpret_cast<Editor *>(GetWindowLongPtrA(e, GWLP_USERDATA));
    if (!ed) return DefWindowProcA(e, msg, wp, lp);
    const WNDPROC prev = ed->previous;
    switch (msg) {
    case WM_KEYDOWN:
        if (wp == VK_RETURN && GetKeyState(VK_CONTROL) < 0) {
            EndEditor(e, ed, true);
            return 0;
        }
        if (wp == VK_ESCAPE) {
            EndEditor(e, ed, false);
            return 0;
        }
        break;
    case WM_MOUSEMOVE:
        SetCursor(LoadCursorA(nullptr, InClient(e, lp) ? IDC_IBEAM : IDC_ARROW));
        if (GetCapture() != e) SetCapture(e);
        break;
    case WM_LBUTTONDOWN:
        ed->pressedOutside = InClient(e, lp) ? 0 : 1;
        if (ed->pressedOutside) return 0;
        break;
    case WM_LBUTTONUP:
        if (InClient(e, lp) || !ed->pressedOutside) {
            const LRESULT r = CallWindowProcA(prev, e, msg, wp, lp);
            SetCapture(e);
            return r;
        }
        EndEditor(e, ed, true);
        return 0;
    case WM_KILLFOCUS: {
        const LRESULT r = CallWindowProcA(prev, e, msg, wp, lp);
        EndEditor(e, ed, true);
        return r;
    }
    case WM_MENUSELECT:
        if (HIWORD(wp) == 0xFFFF && lp == 0) PostMessageA(e, WM_ANNEVENT, kEditorRecapture, 0);
        break;
    case WM_ANNEVENT:
        if (wp == kEditorRecapture) {
            SetCapture(e);
            return 0;
        }
        break;
    case WM_USER:
        if (lp == 1) {
            SetFocus(e);
            SetCapture(e);
            return 0;
        }
        break;
    default: break;
    }
    return CallWindowProcA(prev, e, msg, wp, lp);
}

void OpenEditor(AnnObject *a, HWND w) {
    AnnObject *o = Resolve(AutoData(a).menuTarget);
    if (!o || (o->kind != ANN_OBJECT_NOTE && o->kind != ANN_OBJECT_TEXT && o->kind != ANN_OBJECT_PUSHPIN)) return;
    if (!MenuItemOffered(a, o, ANN_AUTOTEXT_MENU_TEXT)) return;
    auto *ed = static_cast<Editor *>(std::calloc(1, sizeof(Editor)));
    if (!ed) return;
    ed->automation = a;
    ed->object = HandleOf(o);
    double size = o->fontSize;
    if (!IsIdentity(o->matrix)) size *= std::sqrt(std::fabs(o->matrix.a * o->matrix.d));
    ed->font = CreateFontA(-static_cast<int>(std::lround(size)), 0, 0, 0, o->fontBold ? FW_BOLD : FW_NORMAL,
                           o->fontItalic ? 1 : 0, o->fontUnderline ? 1 : 0, o->fontStrikeThrough ? 1 : 0,
                           DEFAULT_CHARSET, 0, 0, 0, 0, o->fontName ? o->fontName : "");
    const RECT &b = o->pixelBounds;
    HWND e = CreateWindowExA(0, "EDIT", o->text ? o->text : "", WS_CHILD | WS_BORDER | ES_AUTOVSCROLL | ES_MULTILINE,
                             b.left, b.top, b.right - b.left, std::abs(b.bottom - b.top), w, nullptr, nullptr,
                             nullptr);
    if (!e) {
        if (ed->font) DeleteObject(reinterpret_cast<HGDIOBJ>(ed->font));
        std::free(ed);
        return;
    }
    ed->previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditorProc)));
    SetWindowLongPtrA(e, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(ed));
    SendMessageA(e, WM_SETFONT, reinterpret_cast<WPARAM>(ed->font), FALSE);
    SendMessageA(e, EM_SETSEL, 0, -1);
    ShowWindow(e, SW_SHOW);
    PostMessageA(e, WM_USER, 0, 1);
}

// ---- mouse ----------------------------------------------------------------

LRESULT Handler::LeftDown() {
    AnnObject *c = Container();
    if (!c || !c->visible) return Pass();
    const bool dbl = msg == WM_LBUTTONDBLCLK;
    if (c->userMode == 1) {
        POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        uint32_t hit;
        AnnObject *t = Hit(pt, &hit);
        if (!t) return Pass();
        const ANNHANDLE h = HandleOf(t);
        switch (t->kind) {
        case ANN_OBJECT_AUDIO:
        case ANN_OBJECT_VIDEO:
            Y_AnnSetActiveState(h, 1);
            if (Resolve(h)) FollowHyperlink(a, Resolve(h));
            break;
        case ANN_OBJECT_BUTTON:
        case ANN_OBJECT_HOTSPOT:
        case ANN_OBJECT_FREEHANDHOTSPOT:
            Y_AnnSetActiveState(h, 1);
            ad.autoFlags |= kAutoBusy;
            SetCapture(w);
            break;
        case ANN_OBJECT_PUSHPIN:
            Y_AnnSetActiveState(h, t->activeState ? 0 : 1);
            if (Resolve(h)) FollowHyperlink(a, Resolve(h));
            break;
        default: FollowHyperlink(a, t); break;
        }
        return Pass();
    }
    const POINT pt = MouseEvent(ANN_EVENT_LBUTTONDOWN, dbl);
    const uint32_t tool = ad.autoTool;
    if (ad.autoFlags & kAutoBusy) {
        AnnObject *t = Target();
        if (IsPolyTool(tool)) {
            if (dbl)
                EndStep(pt);
            else if (tool == ANN_TOOL_POLYGON && PtInRect(&ad.clickBox, pt))
                EndStep(POINT{ad.clickBox.left + 2, ad.clickBox.top + 2}); // closed on its first point
            else
                Define(t, pt, ANN_DEFINE_APPEND);
        } else if (tool == ANN_TOOL_PROTRACTOR) {
            if (t && t->pointCount > 2)
                EndStep(pt);
            else
                Define(t, pt, ANN_DEFINE_APPEND);
        }
    } else if (ad.autoFlags & kAutoDraw) {
        if (tool == ANN_TOOL_SELECT)
            SelectTool(pt, dbl);
        else if (tool <= ANN_TOOL_STAMP_LAST)
            NewObject(pt);
    }
    return Pass();
}

void Handler::SelectTool(POINT clicked, bool dbl) {
    AnnObject *c = Container();
    POINT pt = clicked;
    uint32_t hit = ANN_HIT_NONE;
    AnnObject *t = Hit(pt, &hit);
    const bool shift = wp & MK_SHIFT;
    if (t && t != c) {
        const ANNHANDLE h = HandleOf(t);
        if (hit == ANN_HIT_BODY) {
            const bool was = t->selected;
            TakeSnapshot(a);
            if (!Resolve(h)) return;
            if (shift) {
                Y_AnnSetSelected(h, was ? 0 : 1, 0);
                Post(ANN_EVENT_AUTOSELECT, HandleOf(c));
                RefreshCursor();
            } else if (was) {
                if (dbl) {
                    OpenEditor(a, w);
                    return;
                }
                RefreshCursor();
            } else {
                ClearSelection(c);
                Y_AnnSetSelected(h, 1, 0);
                Post(ANN_EVENT_AUTOSELECT, HandleOf(c));
                RefreshCursor();
            }
        }
        UpdateWindow(w);
        const bool several = SelectedCount(c) > 1;
        uint32_t state;
        if (hit == ANN_HIT_HANDLE) {
            POINT cur{};
            GetCursorPos(&cur);
            SetCursorPos(cur.x + pt.x - clicked.x, cur.y + pt.y - clicked.y);
            if (shift) {
                state = several ? ANN_DEFINE_BEGINROTATESELECTED : ANN_DEFINE_BEGINROTATE;
            } else if (several) {
                state = ANN_DEFINE_BEGINRESIZESELECTED;
            } else {
                switch (t->kind) {
                case ANN_OBJECT_POINTER: case ANN_OBJECT_FREEHAND: case ANN_OBJECT_LINE: case ANN_OBJECT_POLYGON:
                case ANN_OBJECT_POLYLINE: case ANN_OBJECT_RULER: case ANN_OBJECT_PROTRACTOR:
                case ANN_OBJECT_FREEHANDHOTSPOT:
                    state = ANN_DEFINE_BEGINMOVEPOINT;
                    break;
                default: state = ANN_DEFINE_BEGINRESIZE; break;
                }
            }
        } else {
            state = several ? ANN_DEFINE_BEGINMOVESELECTED : ANN_DEFINE_BEGINMOVE;
        }
        if (Define(t, pt, state) == 1) Begin();
        return;
    }
    TakeSnapshot(a);
    if (!shift && c) ClearSelection(c);
    Define(Target(), pt, ANN_DEFINE_BEGINSELECT);
    Begin();
}

void Handler::NewObject(POINT pt) {
    AnnObject *c = Container();
    const uint32_t tool = ad.autoTool;
    TakeSnapshot(a);
    ad.clickBox = RECT{pt.x - 2, pt.y - 2, pt.x + 3, pt.y + 3};
    ad.autoFlags |= kAutoCreating;
    ANNHANDLE h = nullptr;
    if (Y_AnnCreate(KindOfTool(tool), &h) != 1) {
        ad.autoFlags &= ~kAutoCreating;
        return;
    }
    ad.menuTarget = h;
    AnnObject *o = Resolve(h);
    if (!c || InsertObjects(c, o, kFlagSerial, kNoMenuItem, nullptr) != 1) {
        Y_AnnDestroy(h, 0);
        ad.menuTarget = nullptr;
        ad.autoFlags &= ~kAutoCreating;
        return;
    }
    o->visible = 0;
    if (tool >= ANN_TOOL_STAMP_FIRST && tool <= ANN_TOOL_STAMP_LAST)
        Y_AnnSetMetafile(h, nullptr, tool - ANN_TOOL_STAMP_FIRST, 0);
    ad.autoFlags &= ~kAutoCreating;
    ClearSelection(c);
    Send(ANN_EVENT_AUTOBEGINSET, h);
    UpdateWindow(w);
    Define(Resolve(h), pt, ANN_DEFINE_BEGINSET);
    Begin();
}

LRESULT Handler::MouseMove() {
    AnnObject *c = Container();
    if (!c || !c->visible) return Pass();
    if (c->userMode == 1) {
        if (!(ad.autoFlags & kAutoBusy)) return Pass();
        POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        const ANNHANDLE held = ad.menuTarget;
        uint32_t hit;
        AnnObject *t = Hit(pt, &hit);
        ad.menuTarget = held;
        const bool over = t && HandleOf(t) == held;
        if (over)
            ShowCursorId(kCurRun);
        else
            SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        Y_AnnSetActiveState(held, over ? 1 : 0);
        return 0;
    }
    const POINT pt = MouseEvent(ANN_EVENT_MOUSEMOVE, false);
    if (!(ad.autoFlags & kAutoBusy)) return Pass();
    const uint32_t tool = ad.autoTool;
    AnnObject *t = Target();
    if (tool >= ANN_TOOL_USER_FIRST) return Pass();
    const bool goingOn = tool == ANN_TOOL_SELECT ? (wp & MK_LBUTTON) != 0 : t && t->kind == KindOfTool(tool);
    if (goingOn) {
        const bool update = IsPolyTool(tool) || tool == ANN_TOOL_PROTRACTOR;
        Define(t, pt, update ? ANN_DEFINE_UPDATE : ANN_DEFINE_APPEND);
        return 0;
    }
    if (tool == ANN_TOOL_SELECT)
        EndDrag(pt);
    else
        EndStep(pt);
    return Pass();
}

LRESULT Handler::LeftUp() {
    AnnObject *c = Container();
    if (!c || !c->visible) return Pass();
    if (c->userMode == 1) {
        if (ad.autoFlags & kAutoBusy) {
            const ANNHANDLE held = ad.menuTarget;
            Y_AnnSetActiveState(held, 0);
            Finish();
            POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            uint32_t hit;
            AnnObject *t = Hit(pt, &hit);
            ad.menuTarget = held;
            if (t && HandleOf(t) == held) {
                FollowHyperlink(a, t);
                Send(ANN_EVENT_AUTOCLICKED, held);
            }
        }
        return Pass();
    }
    const POINT pt = MouseEvent(ANN_EVENT_LBUTTONUP, false);
    if (ad.autoFlags & kAutoBusy) {
        const uint32_t tool = ad.autoTool;
        if (tool == ANN_TOOL_SELECT)
            EndDrag(pt);
        else if (!IsPolyTool(tool) && tool != ANN_TOOL_PROTRACTOR && tool < ANN_TOOL_USER_FIRST)
            EndStep(pt);
    }
    return Pass();
}

void Handler::EndDrag(POINT pt) {
    AnnObject *c = Container();
    AnnObject *t = Target();
    const int32_t step = t && t->define ? t->define->step : -1;
    Define(t, pt, ANN_DEFINE_END);
    Finish();
    if (!c) return;
    if (t && t != c) {
        NotifyItemChanged(HandleOf(c), ANN_FLAG_SELECTED | ANN_FLAG_RECURSE);
        Send(ANN_EVENT_AUTOCHANGED, HandleOf(c));
    }
    if (step == ANN_DEFINE_BEGINSELECT) Post(ANN_EVENT_AUTOSELECT, HandleOf(c));
}

void Handler::EndStep(POINT pt) {
    AnnObject *c = Container();
    const uint32_t tool = ad.autoTool;
    const ANNHANDLE h = ad.menuTarget;
    Define(Resolve(h), pt, ANN_DEFINE_END);
    AnnObject *o = Resolve(h);
    if (o && IsPolyTool(tool) && o->pointCount > 2 && o->points) {
        const ANNPOINT &last = o->points[o->pointCount - 1];
        const ANNPOINT &first = o->points[0], &before = o->points[o->pointCount - 2];
        if ((last.x == first.x && last.y == first.y) || (last.x == before.x && last.y == before.y))
            Y_AnnSetPoints(h, o->points, o->pointCount - 1);
    }
    if (o) {
        Y_AnnSetVisible(h, 1, 0, nullptr);
        Y_AnnSetSelected(h, 1, 0);
    }
    Finish();
    if (!o) return;
    if (!(tool >= ANN_TOOL_STAMP_FIRST && tool <= ANN_TOOL_STAMP_LAST)) {
        switch (o->kind) {
        case ANN_OBJECT_AUDIO: case ANN_OBJECT_BUTTON: case ANN_OBJECT_NOTE: case ANN_OBJECT_TEXT:
        case ANN_OBJECT_STAMP: case ANN_OBJECT_CROSSPRODUCT: case ANN_OBJECT_PROTRACTOR: case ANN_OBJECT_VIDEO:
        case ANN_OBJECT_PUSHPIN:
            Y_AnnSetText(h, AutoText(a, ANN_AUTOTEXT_ITEM_DEFAULTTEXT), 0);
            break;
        default: break;
        }
    }
    if (Y_AnnSetName(h, a->showName, reinterpret_cast<const char *>(-1), 0) == 1)
        Y_AnnSetName(h, a->showName, AutoText(a, ANN_AUTOTEXT_ITEM_DEFAULTNAME), 0);
    Send(ANN_EVENT_AUTOENDSET, h);
    Send(ANN_EVENT_AUTOITEMCHANGED, h);
    Send(ANN_EVENT_AUTOCHANGED, c ? HandleOf(c) : nullptr);
    if (tool == ANN_TOOL_TEXT || tool == ANN_TOOL_NOTE || tool == ANN_TOOL_PUSHPIN) OpenEditor(a, w);
}

LRESULT Handler::RightDown() {
    AnnObject *c = Container();
    if (c && c->userMode == 1) return Pass();
    SetFocus(w);
    POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    if (ad.autoFlags & kAutoBusy) {
        if (IsPolyTool(ad.autoTool)) EndStep(pt);
        return Pass();
    }
    if (ad.contextMenu) {
        PostMessageA(w, WM_COMMAND, kCmdDestroyMenu, 0);
        PostMessageA(w, msg, wp, lp);
        return 0;
    }
    uint32_t hit;
    AnnObject *t = Hit(pt, &hit);
    if (!t) return Pass();
    const ANNHANDLE h = HandleOf(t);
    if (wp & MK_SHIFT) {
        if (t != c) {
            Y_AnnSetSelected(h, t->selected ? 0 : 1, 0);
            Post(ANN_EVENT_AUTOSELECT, HandleOf(c));
        }
    } else if (!t->selected) {
        if (c) ClearSelection(c);
        if (t != c) {
            Y_AnnSetSelected(h, 1, 0);
            Post(ANN_EVENT_AUTOSELECT, HandleOf(c));
        }
    }
    UpdateWindow(w);
    if (!OpenContextMenu(a, w, pt, msg, wp, lp)) return Pass();
    return 0;
}

LRESULT Handler::SetCursorMsg() {
    AnnObject *c = Container();
    if (LOWORD(lp) != HTCLIENT || !(ad.autoFlags & kAutoDraw) || !c || !c->visible) return Pass();
    POINT pt{};
    GetCursorPos(&pt);
    ScreenToClient(w, &pt);
    const ANNHANDLE keep = ad.menuTarget;
    uint32_t hit;
    AnnObject *t = Hit(pt, &hit);
    ad.menuTarget = keep;
    if (c->userMode == 1) {
        if (t) switch (t->kind) {
            case ANN_OBJECT_AUDIO: case ANN_OBJECT_BUTTON: case ANN_OBJECT_HOTSPOT: case ANN_OBJECT_VIDEO:
            case ANN_OBJECT_PUSHPIN: case ANN_OBJECT_FREEHANDHOTSPOT:
                ShowCursorId(kCurRun);
                return 1;
            default: break;
            }
        return Pass();
    }
    if (ad.contextMenu || !t) return Pass();
    if (ad.autoTool != ANN_TOOL_SELECT) {
        ShowCursorId(kCurDraw);
        return 1;
    }
    if (t != c) {
        ShowCursorId(!t->selected ? kCurPick : hit == ANN_HIT_HANDLE ? kCurHandle : kCurBody);
        return 1;
    }
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    return Pass();
}

LRESULT Handler::KeyDown() {
    AnnObject *c = Container();
    if (!c || c->userMode == 0) {
        const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0,
                   alt = GetKeyState(VK_MENU) < 0;
        const int k = static_cast<int>(wp);
        if (k == VK_BACK && alt && !shift && !ctrl)
            RunKeyCommand(a, w, AutoKey::Undo);
        else if (k == VK_INSERT && shift && !alt && !ctrl)
            RunKeyCommand(a, w, AutoKey::Paste);
        else if (k == VK_INSERT && ctrl && !alt && !shift)
            RunKeyCommand(a, w, AutoKey::Copy);
        else if (k == VK_DELETE && !alt && !ctrl && !shift)
            RunKeyCommand(a, w, AutoKey::Delete);
        else if (k == VK_DELETE && shift && !alt && !ctrl)
            RunKeyCommand(a, w, AutoKey::Cut);
        else if (ctrl && !alt && !shift && (k == 'C' || k == 'V' || k == 'X' || k == 'Z'))
            RunKeyCommand(a, w, k == 'C' ? AutoKey::Copy : k == 'V' ? AutoKey::Paste
                                                       : k == 'X' ? AutoKey::Cut : AutoKey::Undo);
    }
    Pass();
    return 0;
}

} // namespace
} // namespace yx::ann

using namespace yx::ann;

YX_API LRESULT Y_AnnAutoWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) try {
    AnnObject *a = AutomationOfWindow(hWnd);
    if (!a) return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    AutomationData &ad = AutoData(a);
    Handler m{a, ad, hWnd, uMsg, wParam, lParam};
    switch (uMsg) {
    case WM_DESTROY: {
        auto proc = reinterpret_cast<WNDPROC>(ad.savedWindowProc);
        Y_AnnSetActiveState(HandleOf(a), 0);
        if (proc) CallWindowProcA(proc, hWnd, WM_DESTROY, 0, 0);
        return 0;
    }
    case WM_SETFOCUS:
        PassOn(a, hWnd, uMsg, wParam, 0);
        return 0;
    case WM_SETCURSOR: return m.SetCursorMsg();
    case WM_CONTEXTMENU:
        if (!ad.contextMenu && (LOWORD(lParam) == 0xFFFF || HIWORD(lParam) == 0xFFFF)) {
            const POINT pt{LOWORD(lParam), HIWORD(lParam)};
            if (!OpenContextMenu(a, hWnd, pt, uMsg, wParam, lParam)) m.Pass();
        } else {
            m.Pass();
        }
        return 0;
    case WM_KEYDOWN: return m.KeyDown();
    case WM_COMMAND:
        if (ad.contextMenu) {
            const WPARAM cmd = LOWORD(wParam);
            if ((cmd >= 100 && cmd <= 136) || (cmd >= 256 && cmd <= 511)) RunMenuCommand(a, hWnd, wParam, lParam);
        } else {
            m.Pass();
        }
        return 0;
    case WM_INITMENU:
    case WM_INITMENUPOPUP:
        if (!ad.contextMenu) m.Pass();
        return 0;
    case WM_MOUSEMOVE: m.MouseMove(); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: m.LeftDown(); return 0;
    case WM_LBUTTONUP: m.LeftUp(); return 0;
    case WM_RBUTTONDOWN: m.RightDown(); return 0;
    case WM_RBUTTONUP: m.Pass(); return 0;
    case WM_ANNEVENT:
        if (wParam == ANN_EVENT_INSERT && (ad.autoFlags & kAutoCreating))
            ApplyAutoDefaults(a, reinterpret_cast<ANNHANDLE>(lParam));
        return m.Pass();
    default: return m.Pass();
    }
} YX_CATCH(0)
