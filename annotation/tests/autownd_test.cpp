// Scripted runs of the automated window: injected mouse input and keys
// drive the automation; after each run the tree saved as native text
// equals a reviewed file, the window's pixels equal a fresh drawing of the
// tree, and the events arrive in the order the automation sends them.
// (YX_ANN_WRITE_GOLDEN=1 writes the text files instead of comparing.)
#include "ann_testkit.h"

#include <yxplat_testing.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

// own namespace: the tests of a program are compiled as one unit
namespace autownd_test {

using namespace anntest;

namespace {

// The cairo script near the end repeats these two numbers as W and H and reshapes the raw pixels
// by them, so a change here has to be made there too.
constexpr int kW = 320, kH = 240;

// One annotation event as the window procedure saw it. Lists of these are compared with lists
// built by S and P.
struct Ev {
    WPARAM code;
    LPARAM param;
    // A copy of AutoRun::pumping at the moment of arrival, so it is true for whatever reaches the
    // window while Pump runs and false for what arrives during an injected mouse or key call.
    bool posted;
    // param is left out on purpose: S and P build events with param 0, while logged ones often
    // carry a handle. Tests that care which object an event names look at param on their own.
    bool operator==(const Ev &o) const { return code == o.code && posted == o.posted; }
};

// Lets a failed comparison print its events: the number of the code, then p for posted or s for
// sent.
std::ostream &operator<<(std::ostream &os, const Ev &e) { return os << e.code << (e.posted ? "p" : "s"); }

// A window that paints its tree, logs the annotation events (sent or
// posted) and answers rotations as told; the automation subclasses it.
struct AutoRun {
    HWND hwnd = nullptr;
    // Both handles belong to the run and are destroyed with it. The automation works on root, so
    // it is destroyed first.
    ANNHANDLE root = nullptr, autom = nullptr;
    std::vector<Ev> log;
    bool pumping = false;
    // Written into nResult for each rotation the automation asks about. The rotation test shows
    // that 0 refuses the turn and 1 lets it happen.
    int rotateAnswer = 1;

    // The window procedure is static and has no pointer to its run, so it finds it through this
    // one slot. Two runs must not live at once: the second would take over the first one's events,
    // and its end would leave the first with none. Tests that need several runs give each its own
    // scope.
    static AutoRun *&Current() {
        static AutoRun *r = nullptr;
        return r;
    }
    // Three kinds of message matter: annotation events are logged, WM_PAINT draws the tree, and
    // the rest goes to the default procedure. Without a current run, all messages take that last
    // way.
    static LRESULT Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
        AutoRun *self = Current();
        if (self && msg == WM_ANNEVENT) {
            if (wp == ANN_EVENT_AUTOITEMCHANGING) {
                // For this event lp points to a parameter block. The log keeps the object's handle
                // from it and not the pointer, so Objects can return the entry like that of other
                // events.
                auto *cp = reinterpret_cast<ANNCHANGEPARAM *>(lp);
                // The answer has to be in the block before this call returns. For other kinds of
                // change nResult stays as it came.
                if (cp->uChangeCode == ANN_CHANGE_ROTATE) cp->nResult = self->rotateAnswer;
                self->log.push_back(Ev{wp, reinterpret_cast<LPARAM>(cp->hObject), self->pumping});
            } else if (wp >= ANN_EVENT_LBUTTONDOWN && wp <= ANN_EVENT_LBUTTONUP) {
                // The range test relies on the mouse events' codes lying between these two. Their
                // lp is a pointer, as the hook in ThePointCanBeMovedByTheApplication shows, so 0
                // is logged and no pointer outlives the call.
                self->log.push_back(Ev{wp, 0, self->pumping});
            } else {
                self->log.push_back(Ev{wp, lp, self->pumping});
            }
            return 0;
        }
        if (self && msg == WM_PAINT) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            // The white ground matters twice: Check compares every pixel with a drawing made on a
            // DibCanvas, and the cairo test counts each pixel that is not white as drawn.
            FillRect(dc, &ps.rcPaint, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            Y_AnnDraw(dc, &ps.rcPaint, self->root);
            EndPaint(h, &ps);
            return 0;
        }
        return DefWindowProcA(h, msg, wp, lp);
    }

    // The steps depend on each other. Current is set before the window exists, because creating it
    // already calls Proc; the automation gets its window, container and tool before it is made
    // active. The last Pump delivers what this setup left in the queue, and clearing the log then
    // lets each test start from an empty one.
    explicit AutoRun(uint32_t tool = ANN_TOOL_SELECT) {
        // Runs once per process, since registering the same class name a second time would fail.
        // The result is kept, so each later run still checks it.
        static bool registered = [] {
            WNDCLASSA wc{};
            // Windows turns a second press into WM_LBUTTONDBLCLK only for classes with this style.
            wc.style = CS_DBLCLKS;
            wc.lpfnWndProc = Proc;
            wc.lpszClassName = "YxAnnAutoTest";
            return RegisterClassA(&wc) != 0;
        }();
        EXPECT_TRUE(registered);
        Current() = this;
        YxTestResetInput();
        hwnd = CreateWindowExA(0, "YxAnnAutoTest", nullptr, WS_OVERLAPPED, 30, 20, kW, kH, nullptr, nullptr, nullptr,
                               nullptr);
        ShowWindow(hwnd, SW_SHOW);
        // The container covers the same numbers as the window, so container coordinates in the
        // tests can be read as client pixels.
        const ANNRECT all{0, 0, kW, kH};
        EXPECT_EQ(Y_AnnCreateContainer(hwnd, &all, 1, &root), 1);
        autom = Make(ANN_OBJECT_AUTOMATION);
        Y_AnnSetWnd(autom, hwnd);
        EXPECT_EQ(Y_AnnSetAutoContainer(autom, root), 1);
        EXPECT_EQ(Y_AnnSetTool(autom, tool), 1);
        EXPECT_EQ(Y_AnnSetActiveState(autom, 1), 1);
        Pump();
        log.clear();
    }
    // The automation lets go of the window while that still exists. Current is cleared last,
    // because DestroyWindow sends further messages through Proc.
    ~AutoRun() {
        Y_AnnSetActiveState(autom, 0);
        DestroyWindow(hwnd);
        Y_AnnDestroy(autom, 0);
        Y_AnnDestroy(root, 0);
        Current() = nullptr;
    }
    // Delivers the queued messages with the flag raised, which is how the log tells posted events
    // from sent ones. A test that expects a posted event has to call this first, or use Drag,
    // which does.
    void Pump() {
        pumping = true;
        YxTestPump();
        pumping = false;
    }
    // Puts an object in the tree by library calls, without mouse or automation. The corners are
    // left, top, right and bottom in the container's coordinates.
    ANNHANDLE Add(uint32_t kind, double l, double t, double r, double b) {
        ANNHANDLE h = Item(root, kind);
        const ANNRECT rc{l, t, r, b};
        EXPECT_EQ(Y_AnnSetRect(h, &rc), 1);
        return h;
    }
    ANNHANDLE AddLine(double x0, double y0, double x1, double y1) {
        ANNHANDLE h = Item(root, ANN_OBJECT_LINE);
        const ANNPOINT p[2] = {{x0, y0}, {x1, y1}};
        EXPECT_EQ(Y_AnnSetPoints(h, p, 2), 1);
        return h;
    }
    void Mouse(UINT msg, int x, int y, WPARAM keys = 0) { YxTestMouse(hwnd, msg, x, y, keys); }
    // A real press reports its own button as held, so MK_LBUTTON is added here. Up does not add
    // it, since the button is already released when that message comes.
    void Down(int x, int y, WPARAM keys = 0) { Mouse(WM_LBUTTONDOWN, x, y, keys | MK_LBUTTON); }
    void Up(int x, int y, WPARAM keys = 0) { Mouse(WM_LBUTTONUP, x, y, keys); }
    // moves in even steps to (x1, y1), the button held or not
    void MoveTo(int x0, int y0, int x1, int y1, int steps, WPARAM keys) {
        // Starts at 1, so the starting point is not sent again, and multiplies before dividing, so
        // the last step lands exactly on the end. From 60 to 150 in 3 steps gives 90, 120 and 150.
        for (int i = 1; i <= steps; ++i)
            Mouse(WM_MOUSEMOVE, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, keys);
    }
    // One whole gesture: press, four moves, release, then the queue. Tests that list the events of
    // a drag count on exactly four moves.
    void Drag(int x0, int y0, int x1, int y1, WPARAM keys = 0) {
        Down(x0, y0, keys);
        MoveTo(x0, y0, x1, y1, 4, keys | MK_LBUTTON);
        Up(x1, y1, keys);
        Pump();
    }
    // Unlike Drag this leaves the queue alone, so several clicks can follow each other before
    // posted events are delivered.
    void Click(int x, int y, WPARAM keys = 0) {
        Down(x, y, keys);
        Up(x, y, keys);
    }

    // The library allocates the memory block and the caller frees it. The length comes from n and
    // not from a terminating zero, so the string holds exactly the bytes that were saved.
    std::string Native() const {
        HGLOBAL mem = nullptr;
        uint32_t n = 0;
        EXPECT_EQ(Y_AnnSaveMemory(root, ANN_FMT_NATIVE, 0, &mem, &n), 1);
        std::string s(static_cast<const char *>(GlobalLock(mem)), n);
        GlobalUnlock(mem);
        GlobalFree(mem);
        return s;
    }
    // the tree equals the reviewed text, the window a fresh drawing of it
    void Check(const std::string &name, bool compareText = true) {
        // The name is both the file's name and the label in failure messages, so two checks with
        // the same name would share one reviewed file.
        const std::string path = std::string(YX_SOURCE_DIR) + "/annotation/tests/data/auto/" + name + ".txt";
        const std::string text = Native();
        if (!compareText) {
        } else if (std::getenv("YX_ANN_WRITE_GOLDEN")) {
            // Binary mode here and in the reading branch keeps line ends as saved; text mode on
            // Windows would translate them and the comparison would no longer be byte for byte.
            std::ofstream(path, std::ios::binary) << text;
        } else {
            std::ifstream in(path, std::ios::binary);
            std::stringstream want;
            want << in.rdbuf();
            // When the file cannot be opened, the stream is neither good nor at its end, so this
            // failure names the path before the text comparison fails as well.
            EXPECT_TRUE(in.good() || in.eof()) << path;
            EXPECT_EQ(text, want.str()) << name;
        }
        // Repaints still waiting in the queue have to happen first, or the window would show an
        // older state of the tree than the fresh drawing.
        Pump();
        std::vector<BYTE> window(static_cast<size_t>(kW) * kH * 3), fresh(window.size());
        ASSERT_TRUE(YxTestReadWindow(hwnd, 0, 0, kW, kH, window.data()));
        DibCanvas c(kW, kH);
        const RECT all{0, 0, kW, kH};
        Y_AnnDraw(c.dc, &all, root);
        const auto *px = static_cast<const uint8_t *>(c.bits);
        // The canvas has four bytes per pixel with blue first, the window buffer three with red
        // first. For k = 0 this reads byte 2, the red one, and for k = 2 byte 0, the blue one; the
        // fourth byte is ignored.
        for (size_t i = 0; i < static_cast<size_t>(kW) * kH; ++i)
            for (int k = 0; k < 3; ++k) fresh[i * 3 + k] = px[i * 4 + 2 - k];
        // wrong counts all differing pixels, while first keeps only the earliest: wrong++ is
        // evaluated only for a difference and equals 0 only once.
        size_t wrong = 0, first = 0;
        for (size_t i = 0; i < window.size(); i += 3)
            if (std::memcmp(&window[i], &fresh[i], 3) != 0 && wrong++ == 0) first = i / 3;
        // The pixel index is turned back into a place: with a width of 320, index 3250 is reported
        // as 50,10.
        EXPECT_EQ(wrong, 0u) << name << ": first at " << first % kW << "," << first / kW;
    }
    // Handles from the events with this code, in order of arrival and with repeats kept. Comparing
    // the result with a one-element list therefore also proves that the event came exactly once.
    std::vector<ANNHANDLE> Objects(WPARAM code) const {
        std::vector<ANNHANDLE> v;
        for (const Ev &e : log)
            if (e.code == code) v.push_back(reinterpret_cast<ANNHANDLE>(e.param));
        return v;
    }
    std::vector<WPARAM> Codes() const {
        std::vector<WPARAM> v;
        for (const Ev &e : log) v.push_back(e.code);
        return v;
    }
    // Drops one kind of event from a copy of the log, for tests that leave open how often it
    // comes.
    std::vector<Ev> Without(WPARAM code) const {
        std::vector<Ev> v;
        for (const Ev &e : log)
            if (e.code != code) v.push_back(e);
        return v;
    }
    // Finds the in-place editor, which is a child of the window. The result is null when there is
    // no child, and tests use that as the sign that editing has ended.
    HWND Child() const {
        HWND found = nullptr;
        EnumChildWindows(
            hwnd,
            [](HWND c, LPARAM l) {
                *reinterpret_cast<HWND *>(l) = c;
                // Stops the enumeration at the first child.
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }
    uint32_t SelectCount() const {
        uint32_t n = 0;
        Y_AnnGetSelectCount(root, &n);
        return n;
    }
};

// S makes an expected event that was sent, P one that was posted. The param of 0 does no harm
// because Ev's equality ignores it.
Ev S(WPARAM c) { return Ev{c, 0, false}; }
Ev P(WPARAM c) { return Ev{c, 0, true}; }

// Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
// With no child it gives null, with several the first, and the test goes on after the recorded
// failure.
ANNHANDLE OnlyChild(ANNHANDLE root) {
    auto v = Children(root);
    EXPECT_EQ(v.size(), 1u);
    return v.empty() ? nullptr : v[0];
}

// ---- drawing tools ----------------------------------------------------------

struct ToolCase {
    // Labels failures and, with tool_ in front, names the reviewed file.
    const char *name;
    uint32_t tool;
    uint32_t kind;
};

// Draws the same path with each tool and expects the same thirteen events, so a tool that behaves
// differently from the others shows up by its name.
TEST(AnnAutoWnd, EveryBoxToolDrawsByDragging) {
    const ToolCase cases[] = {
        {"line", ANN_TOOL_LINE, ANN_OBJECT_LINE},
        {"rect", ANN_TOOL_RECT, ANN_OBJECT_RECT},
        {"ellipse", ANN_TOOL_ELLIPSE, ANN_OBJECT_ELLIPSE},
        {"pointer", ANN_TOOL_POINTER, ANN_OBJECT_POINTER},
        {"freehand", ANN_TOOL_FREEHAND, ANN_OBJECT_FREEHAND},
        {"hilite", ANN_TOOL_HILITE, ANN_OBJECT_HILITE},
        {"redact", ANN_TOOL_REDACT, ANN_OBJECT_REDACT},
        {"stamp", ANN_TOOL_STAMP, ANN_OBJECT_STAMP},
        {"button", ANN_TOOL_BUTTON, ANN_OBJECT_BUTTON},
        {"hotspot", ANN_TOOL_HOTSPOT, ANN_OBJECT_HOTSPOT},
        {"audio", ANN_TOOL_AUDIO, ANN_OBJECT_AUDIO},
        {"ruler", ANN_TOOL_RULER, ANN_OBJECT_RULER},
        {"crossproduct", ANN_TOOL_CROSSPRODUCT, ANN_OBJECT_CROSSPRODUCT},
        {"point", ANN_TOOL_POINT, ANN_OBJECT_POINT},
        {"video", ANN_TOOL_VIDEO, ANN_OBJECT_VIDEO},
        {"freehandhotspot", ANN_TOOL_FREEHANDHOTSPOT, ANN_OBJECT_FREEHANDHOTSPOT},
        {"stamp_paid", ANN_TOOL_STAMP_FIRST + ANN_METAFILE_PAID, ANN_OBJECT_STAMP},
    };
    for (const ToolCase &c : cases) {
        // Made inside the loop so that one run is destroyed before the next begins, as Current
        // requires.
        AutoRun r(c.tool);
        r.Down(60, 50);
        // The path bends at 150,90, so a freehand shape differs from a straight line. Two legs of
        // three moves give the six MOUSEMOVE events in the list below.
        r.MoveTo(60, 50, 150, 90, 3, MK_LBUTTON);
        r.MoveTo(150, 90, 200, 140, 3, MK_LBUTTON);
        r.Up(200, 140);
        r.Pump();
        ANNHANDLE h = OnlyChild(r.root);
        uint32_t kind = 99;
        Y_AnnGetType(h, &kind);
        EXPECT_EQ(kind, c.kind) << c.name;
        int sel = 0, vis = 0;
        Y_AnnGetSelected(h, &sel);
        Y_AnnGetVisible(h, &vis);
        EXPECT_EQ(sel, 1) << c.name;
        EXPECT_EQ(vis, 1) << c.name;
        // The drawing tool holds the mouse during the drag and has to give it back by the end.
        EXPECT_EQ(GetCapture(), nullptr) << c.name;
        // sent, in order; nothing posted
        const std::vector<Ev> want = {S(ANN_EVENT_LBUTTONDOWN), S(ANN_EVENT_INSERT),     S(ANN_EVENT_AUTOBEGINSET),
                                      S(ANN_EVENT_MOUSEMOVE),   S(ANN_EVENT_MOUSEMOVE),  S(ANN_EVENT_MOUSEMOVE),
                                      S(ANN_EVENT_MOUSEMOVE),   S(ANN_EVENT_MOUSEMOVE),  S(ANN_EVENT_MOUSEMOVE),
                                      S(ANN_EVENT_LBUTTONUP),   S(ANN_EVENT_AUTOENDSET), S(ANN_EVENT_AUTOITEMCHANGED),
                                      S(ANN_EVENT_AUTOCHANGED)};
        EXPECT_EQ(r.log, want) << c.name;
        // Entry 1 is the INSERT event, which names the new object; the closing AUTOCHANGED names
        // the container instead.
        EXPECT_EQ(r.log[1].param, reinterpret_cast<LPARAM>(h));
        EXPECT_EQ(r.log.back().param, reinterpret_cast<LPARAM>(r.root));
        r.Check(std::string("tool_") + c.name);
    }
}

TEST(AnnAutoWnd, NewObjectsTakeTheAutomationDefaults) {
    AutoRun r(ANN_TOOL_RECT);
    // The defaults are set on the automation, not on an object. The background colour further down
    // is tied to one kind of object, so it must show up on the highlight drawn second.
    Y_AnnSetForeColor(r.autom, RGB(0, 128, 0), 0);
    Y_AnnSetLineWidth(r.autom, 3, 0);
    Y_AnnSetAutoBackColor(r.autom, ANN_OBJECT_HILITE, RGB(200, 100, 0));
    r.Drag(20, 20, 100, 80);
    // The tool is switched while the automation stays active; the next press already uses the new
    // one.
    Y_AnnSetTool(r.autom, ANN_TOOL_HILITE);
    r.Drag(120, 20, 200, 80);
    auto v = Children(r.root);
    ASSERT_EQ(v.size(), 2u);
    COLORREF c = 0;
    double w = 0;
    Y_AnnGetForeColor(v[0], &c);
    Y_AnnGetLineWidth(v[0], &w);
    EXPECT_EQ(c, RGB(0, 128, 0));
    EXPECT_EQ(w, 3.0);
    Y_AnnGetBackColor(v[1], &c);
    EXPECT_EQ(c, RGB(200, 100, 0));
    // the first is no longer selected: a new object clears the selection
    int sel = 1;
    Y_AnnGetSelected(v[0], &sel);
    EXPECT_EQ(sel, 0);
    // objects inserted by the application get no defaults
    ANNHANDLE mine = Item(r.root, ANN_OBJECT_RECT);
    Y_AnnGetForeColor(mine, &c);
    EXPECT_NE(c, RGB(0, 128, 0));
    // Removed again so that the reviewed file holds just the two objects drawn with the mouse.
    Y_AnnDestroy(mine, 0);
    r.Check("defaults");
}

TEST(AnnAutoWnd, PolygonClosesNearItsFirstPointPolylineByDoubleClick) {
    {
        AutoRun r(ANN_TOOL_POLYGON);
        r.Click(40, 40);
        // No button is held on the way: these shapes are built from separate clicks, with the
        // mouse captured in between.
        r.MoveTo(40, 40, 200, 60, 2, 0);
        r.Click(200, 60);
        r.MoveTo(200, 60, 120, 180, 2, 0);
        r.Click(120, 180);
        EXPECT_NE(GetCapture(), nullptr); // still being defined
        r.MoveTo(120, 180, 42, 38, 2, 0);
        r.Click(42, 38); // within 2 pixels of the start: closes
        r.Pump();
        EXPECT_EQ(GetCapture(), nullptr);
        // Three corners were clicked and the fourth click only closes the shape, so it adds no
        // point.
        EXPECT_EQ(StoredPoints(OnlyChild(r.root)).size(), 3u);
        r.Check("polygon");
    }
    {
        AutoRun r(ANN_TOOL_POLYLINE);
        r.Click(40, 40);
        r.MoveTo(40, 40, 200, 60, 2, 0);
        r.Click(200, 60);
        r.MoveTo(200, 60, 42, 41, 2, 0);
        r.Click(42, 41); // near the start: a polyline goes on
        EXPECT_NE(GetCapture(), nullptr);
        r.MoveTo(42, 41, 150, 200, 2, 0);
        // A double click arrives as press, release, WM_LBUTTONDBLCLK and release. The first press
        // already sets the point at 150,200, and the second one is on the same spot.
        r.Down(150, 200);
        r.Up(150, 200);
        r.Mouse(WM_LBUTTONDBLCLK, 150, 200, MK_LBUTTON);
        r.Up(150, 200);
        r.Pump();
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_EQ(StoredPoints(OnlyChild(r.root)).size(), 4u); // the double click's duplicate dropped
        r.Check("polyline");
    }
    {
        // a right click ends a polyline too
        AutoRun r(ANN_TOOL_POLYLINE);
        r.Click(40, 40);
        r.MoveTo(40, 40, 200, 60, 2, 0);
        r.Click(200, 60);
        r.MoveTo(200, 60, 100, 150, 2, 0);
        // The ending click is at the place the last move reached, with the left button never
        // pressed there.
        r.Mouse(WM_RBUTTONDOWN, 100, 150, MK_RBUTTON);
        r.Mouse(WM_RBUTTONUP, 100, 150, 0);
        r.Pump();
        EXPECT_EQ(GetCapture(), nullptr);
        r.Check("polyline_right");
    }
}

TEST(AnnAutoWnd, ProtractorEndsAfterItsThirdPoint) {
    AutoRun r(ANN_TOOL_PROTRACTOR);
    r.Down(100, 150);
    // The first arm is one drag from 100,150 to 220,150. The second takes two clicks, at 160,60
    // and 100,60, and the capture must last through the pauses between these gestures.
    r.MoveTo(100, 150, 220, 150, 3, MK_LBUTTON);
    r.Up(220, 150);
    EXPECT_NE(GetCapture(), nullptr);
    r.MoveTo(220, 150, 160, 60, 3, 0);
    r.Click(160, 60); // the second arm's first point
    EXPECT_NE(GetCapture(), nullptr);
    r.MoveTo(160, 60, 100, 60, 3, 0);
    r.Click(100, 60);
    r.Pump();
    EXPECT_EQ(GetCapture(), nullptr);
    r.Check("protractor");
}

TEST(AnnAutoWnd, DrawingIsOffWhenHiddenOrDisabled) {
    AutoRun r(ANN_TOOL_RECT);
    Y_AnnSetAutoDrawEnable(r.autom, 0);
    r.Drag(20, 20, 100, 80);
    EXPECT_TRUE(Children(r.root).empty());
    // Events still report the mouse when drawing is disabled: a press, the four moves of Drag and
    // a release, with no insertion among them.
    EXPECT_EQ(r.Codes(), (std::vector<WPARAM>{ANN_EVENT_LBUTTONDOWN, ANN_EVENT_MOUSEMOVE, ANN_EVENT_MOUSEMOVE,
                                               ANN_EVENT_MOUSEMOVE, ANN_EVENT_MOUSEMOVE, ANN_EVENT_LBUTTONUP}));
    Y_AnnSetAutoDrawEnable(r.autom, 1);
    Y_AnnSetVisible(r.root, 0, 0, nullptr);
    r.log.clear();
    r.Drag(20, 20, 100, 80);
    EXPECT_TRUE(Children(r.root).empty());
    EXPECT_TRUE(r.log.empty()); // passed on untouched
    // the application's tools only report the mouse
    Y_AnnSetVisible(r.root, 1, 0, nullptr);
    // With such a tool the automation must neither create an object nor keep the capture after the
    // drag.
    Y_AnnSetTool(r.autom, 300);
    r.Drag(20, 20, 100, 80);
    EXPECT_TRUE(Children(r.root).empty());
    EXPECT_EQ(GetCapture(), nullptr);
}

// ---- selection and drags ----------------------------------------------------

struct Scene : AutoRun {
    // The tests below use fixed points on these objects: 80,70 is the middle of the rectangle,
    // 200,100 that of the ellipse, and 120,100 the rectangle's bottom-right corner. Moving an
    // object here means changing those points and the reviewed files.
    ANNHANDLE rect, ellipse, line;
    Scene() {
        rect = Add(ANN_OBJECT_RECT, 40, 40, 120, 100);
        ellipse = Add(ANN_OBJECT_ELLIPSE, 160, 60, 240, 140);
        line = AddLine(40, 180, 140, 210);
        Y_AnnSetLineWidth(rect, 2, 0);
        // filled, so that a click inside hits them
        for (ANNHANDLE h : {rect, ellipse}) {
            Y_AnnSetFillMode(h, ANN_MODE_OPAQUE, 0);
            Y_AnnSetBackColor(h, RGB(180, 220, 255), 0);
        }
        // Has the finished scene painted before the first step, then drops from the log whatever
        // the setup caused.
        InvalidateRect(hwnd, nullptr, TRUE);
        Pump();
        log.clear();
    }
    // Starts at -1, so a call that writes nothing is told apart from an object that is not
    // selected.
    int Selected(ANNHANDLE h) const {
        int s = -1;
        Y_AnnGetSelected(h, &s);
        return s;
    }
    // A double click on a text-bearing object: its in-place editor.
    HWND OpenEditor(int x, int y) {
        // The first click selects the object and the second press comes as a double click. The
        // result is null if no editor opened.
        Click(x, y);
        Mouse(WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
        Up(x, y);
        Pump();
        return Child();
    }
};

TEST(AnnAutoWnd, ClicksSelect) {
    Scene s;
    s.Click(80, 70);
    s.Pump();
    EXPECT_EQ(s.Selected(s.rect), 1);
    // the selection event is posted after the click
    EXPECT_EQ(s.Without(ANN_EVENT_AUTOITEMCHANGED),
              (std::vector<Ev>{S(ANN_EVENT_LBUTTONDOWN), S(ANN_EVENT_LBUTTONUP), S(ANN_EVENT_AUTOCHANGED),
                               P(ANN_EVENT_AUTOSELECT)}));
    s.Click(200, 100, MK_SHIFT);
    s.Pump();
    EXPECT_EQ(s.Selected(s.rect), 1);
    EXPECT_EQ(s.Selected(s.ellipse), 1);
    s.Click(200, 100, MK_SHIFT); // toggles off
    s.Pump();
    EXPECT_EQ(s.Selected(s.ellipse), 0);
    // Without Shift the click replaces the selection instead of adding to it, so the rectangle
    // loses its mark.
    s.Click(200, 100);
    s.Pump();
    EXPECT_EQ(s.Selected(s.rect), 0);
    EXPECT_EQ(s.Selected(s.ellipse), 1);
    s.Check("select_click");
    s.Click(300, 20); // empty space: a rubber band of nothing clears the selection
    s.Pump();
    EXPECT_EQ(s.SelectCount(), 0u);
}

TEST(AnnAutoWnd, MoveAndResizeByDragging) {
    Scene s;
    // Nothing is selected yet, so one gesture both selects and moves. The pointer travels 30 right
    // and 20 down, which takes 40,40,120,100 to 70,60,150,120.
    s.Drag(80, 70, 110, 90);
    EXPECT_EQ(s.Selected(s.rect), 1);
    ANNRECT r{};
    Y_AnnGetRect(s.rect, &r);
    EXPECT_EQ(r.left, 70);
    EXPECT_EQ(r.top, 60);
    EXPECT_EQ(r.right, 150);
    EXPECT_EQ(r.bottom, 120);
    // the changes reported when the drag ends
    std::vector<Ev> tail(s.log.end() - 3, s.log.end());
    EXPECT_EQ(tail, (std::vector<Ev>{S(ANN_EVENT_AUTOITEMCHANGED), S(ANN_EVENT_AUTOCHANGED), P(ANN_EVENT_AUTOSELECT)}));
    s.Check("move");
    // the bottom-right handle
    s.Drag(150, 120, 180, 150);
    Y_AnnGetRect(s.rect, &r);
    EXPECT_EQ(r.left, 70);
    EXPECT_EQ(r.top, 60);
    EXPECT_EQ(r.right, 180);
    EXPECT_EQ(r.bottom, 150);
    s.Check("resize");
}

TEST(AnnAutoWnd, SeveralSelectedMoveTogether) {
    Scene s;
    s.Click(80, 70);
    s.Click(200, 100, MK_SHIFT);
    s.Pump();
    // Pressing on an object that is already selected, without Shift, keeps the whole selection.
    // Both objects move by 20,10: the rectangle's corner from 40,40 to 60,50, the ellipse's from
    // 160,60 to 180,70.
    s.Drag(200, 100, 220, 110);
    ANNRECT a{}, b{};
    Y_AnnGetRect(s.rect, &a);
    Y_AnnGetRect(s.ellipse, &b);
    EXPECT_EQ(a.left, 60);
    EXPECT_EQ(a.top, 50);
    EXPECT_EQ(b.left, 180);
    EXPECT_EQ(b.top, 70);
    EXPECT_EQ(s.Selected(s.line), 0);
    s.Check("move_selected");
}

TEST(AnnAutoWnd, PointMoveOnALine) {
    Scene s;
    // The middle of the line from 40,180 to 140,210, so the click hits its body and neither end.
    s.Click(90, 195);
    s.Pump();
    ASSERT_EQ(s.Selected(s.line), 1);
    // Starts exactly on the second end of the selected line, so that this point moves and not the
    // line.
    s.Drag(140, 210, 200, 230);
    const auto pts = StoredPoints(s.line);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[1].x, 200);
    EXPECT_EQ(pts[1].y, 230);
    s.Check("point_move");
}

TEST(AnnAutoWnd, RotationByShiftDragAndItsVeto) {
    Scene s;
    s.Click(80, 70);
    s.Pump();
    const std::string before = s.Native();
    s.rotateAnswer = 0;
    // Shift on the corner handle asks for a turn where a plain drag would resize.
    s.Drag(120, 100, 60, 140, MK_SHIFT);
    EXPECT_EQ(s.Native(), before); // refused: nothing turned
    EXPECT_FALSE(s.Objects(ANN_EVENT_AUTOITEMCHANGING).empty());
    s.Check("rotate_vetoed");
    s.rotateAnswer = 1;
    s.log.clear();
    s.Drag(120, 100, 60, 140, MK_SHIFT);
    EXPECT_NE(s.Native(), before);
    // One question for the whole drag, although the drag sends four moves: the list holds the
    // rectangle exactly once.
    EXPECT_EQ(s.Objects(ANN_EVENT_AUTOITEMCHANGING), std::vector<ANNHANDLE>{s.rect});
    s.Check("rotate");
}

TEST(AnnAutoWnd, RubberBandSelects) {
    Scene s;
    // Starts on empty space and encloses the rectangle and the ellipse completely. The line begins
    // at y 180, below the band's lower edge at 160.
    s.Drag(20, 20, 260, 160);
    EXPECT_EQ(s.Selected(s.rect), 1);
    EXPECT_EQ(s.Selected(s.ellipse), 1);
    EXPECT_EQ(s.Selected(s.line), 0);
    EXPECT_EQ(s.log.back(), P(ANN_EVENT_AUTOSELECT));
    EXPECT_TRUE(s.Objects(ANN_EVENT_AUTOCHANGED).empty()); // nothing moved
    s.Check("rubber_band");
}

TEST(AnnAutoWnd, ThePointCanBeMovedByTheApplication) {
    // the receiver of the button-down moves the point: the automation goes on there
    AutoRun r(ANN_TOOL_RECT);
    // Changes the button-down event on its way and passes everything on to the usual procedure, so
    // logging and painting go on as before.
    struct Hook {
        static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
            if (m == WM_ANNEVENT && w == ANN_EVENT_LBUTTONDOWN) {
                auto *mp = reinterpret_cast<ANNMOUSEPOS *>(l);
                // The new point takes effect only through this block, which the automation reads
                // after the event returns; bChanged tells it to do so.
                mp->x = 10, mp->y = 12, mp->bChanged = 1;
            }
            return AutoRun::Proc(h, m, w, l);
        }
    };
    // The automation has its own procedure on the window while active. It is switched off for the
    // swap so that the hook ends up beneath it; swapping while it is active would replace the
    // automation's procedure instead.
    Y_AnnSetActiveState(r.autom, 0);
    SetWindowLongPtrA(r.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Hook::Proc));
    Y_AnnSetActiveState(r.autom, 1);
    r.Down(60, 50);
    POINT cur{};
    GetCursorPos(&cur);
    // The real cursor has to follow to the new point as well. GetCursorPos gives screen
    // coordinates, so they are converted before the comparison.
    ScreenToClient(r.hwnd, &cur);
    EXPECT_EQ(cur.x, 10);
    EXPECT_EQ(cur.y, 12);
    r.MoveTo(60, 50, 100, 90, 2, MK_LBUTTON);
    r.Up(100, 90);
    ANNRECT rc{};
    Y_AnnGetRect(OnlyChild(r.root), &rc);
    // The rectangle starts at the point the hook set, not at 60,50 where the button was pressed.
    EXPECT_EQ(rc.left, 10);
    EXPECT_EQ(rc.top, 12);
}

// ---- cursors, clip, run mode --------------------------------------------------

HCURSOR LibCursor(int id) {
    // The cursors are resources of the module that contains the library, found by the address of
    // one of its functions. LoadCursorA returns the same shared handle for the same resource, so
    // handles can be compared directly.
    return LoadCursorA(YxModuleFromAddress(reinterpret_cast<const void *>(&Y_AnnCreate)), MAKEINTRESOURCEA(id));
}

HCURSOR CursorAt(AutoRun &r, int x, int y) {
    // The cursor is chosen when the mouse moves, so a move without buttons has to come before the
    // state is read.
    r.Mouse(WM_MOUSEMOVE, x, y, 0);
    YxTestCursorInfo ci{};
    YxTestCursorState(&ci);
    return ci.hCursor;
}

TEST(AnnAutoWnd, CursorsShowWhatAClickWouldDo) {
    Scene s;
    s.Click(80, 70);
    s.Pump();
    EXPECT_EQ(CursorAt(s, 80, 70), LibCursor(26123));   // selected, body
    EXPECT_EQ(CursorAt(s, 120, 100), LibCursor(26121)); // selected, handle
    EXPECT_EQ(CursorAt(s, 200, 100), LibCursor(26124)); // not selected
    EXPECT_EQ(CursorAt(s, 300, 10), LoadCursorA(nullptr, IDC_ARROW)); // the container
    // The same empty point as before now gives another cursor, because a drawing tool would start
    // an object there.
    Y_AnnSetTool(s.autom, ANN_TOOL_ELLIPSE);
    EXPECT_EQ(CursorAt(s, 300, 10), LibCursor(26120));
    Y_AnnSetUserMode(s.root, 1);
    ANNHANDLE b = s.Add(ANN_OBJECT_BUTTON, 200, 180, 280, 220);
    EXPECT_EQ(CursorAt(s, 240, 200), LibCursor(26122));
    (void)b;
}

TEST(AnnAutoWnd, DragsConfineTheCursorToTheContainer) {
    AutoRun r(ANN_TOOL_RECT);
    // Smaller than the window, so that the limit found below can only come from the container.
    const ANNRECT small{0, 0, 150, 120};
    Y_AnnSetRect(r.root, &small);
    r.Down(60, 50);
    RECT clip{};
    GetClipCursor(&clip);
    POINT tl{0, 0};
    // The clip rectangle is in screen coordinates, and the container's corner is the corner of the
    // client area.
    ClientToScreen(r.hwnd, &tl);
    EXPECT_EQ(clip.left, tl.x);
    EXPECT_EQ(clip.top, tl.y);
    EXPECT_EQ(clip.right - clip.left, 150); // the container's pixels
    r.MoveTo(60, 50, 300, 200, 3, MK_LBUTTON);
    r.Up(300, 200);
    GetClipCursor(&clip);
    // Wider than both the container, 150, and the window, 320, so the cursor is no longer held to
    // either.
    EXPECT_GT(clip.right - clip.left, 400); // freed
    ANNRECT rc{};
    Y_AnnGetRect(OnlyChild(r.root), &rc);
    EXPECT_LE(rc.right, 150); // the pointer stopped at the edge
    EXPECT_LE(rc.bottom, 120);
}

TEST(AnnAutoWnd, RunModeButtonsClickOnlyWhenReleasedOverThem) {
    AutoRun r;
    ANNHANDLE b = r.Add(ANN_OBJECT_BUTTON, 100, 80, 200, 130);
    Y_AnnSetText(b, "Go", 0);
    Y_AnnSetUserMode(r.root, 1);
    r.Pump();
    r.log.clear();
    // A value that neither state uses, so a call that writes nothing cannot pass for raised or
    // pressed.
    uint32_t st = 9;
    r.Down(150, 100);
    Y_AnnGetActiveState(b, &st);
    EXPECT_EQ(st, 1u);
    // With the capture the window goes on receiving moves and the release when the pointer has
    // left the button.
    EXPECT_EQ(GetCapture(), r.hwnd);
    r.Mouse(WM_MOUSEMOVE, 20, 20, MK_LBUTTON);
    Y_AnnGetActiveState(b, &st);
    EXPECT_EQ(st, 0u); // out: raised
    r.Mouse(WM_MOUSEMOVE, 150, 100, MK_LBUTTON);
    Y_AnnGetActiveState(b, &st);
    EXPECT_EQ(st, 1u); // back: pressed again
    // The pointer leaves once more and the release comes outside, so no click may be reported
    // although the press began on the button.
    r.Mouse(WM_MOUSEMOVE, 20, 20, MK_LBUTTON);
    r.Up(20, 20);
    r.Pump();
    EXPECT_TRUE(r.Objects(ANN_EVENT_AUTOCLICKED).empty());
    EXPECT_EQ(GetCapture(), nullptr);
    r.log.clear();
    r.Click(150, 100);
    r.Pump();
    // The list is complete: run mode reports the button's own events and none of the mouse events
    // that design mode sends.
    EXPECT_EQ(r.Codes(), (std::vector<WPARAM>{ANN_EVENT_ACTIVATE, ANN_EVENT_DEACTIVATE, ANN_EVENT_AUTOCLICKED}));
    EXPECT_EQ(r.log.back().param, reinterpret_cast<LPARAM>(b));
    r.Check("run_button");
    // keys do nothing in run mode; no design-mode mouse events
    EXPECT_EQ(r.Native().find("BEGINOBJECT\n3"), r.Native().rfind("BEGINOBJECT\n3"));
}

TEST(AnnAutoWnd, RunModePushpinsToggle) {
    AutoRun r;
    ANNHANDLE p = r.Add(ANN_OBJECT_PUSHPIN, 100, 80, 200, 130);
    Y_AnnSetUserMode(r.root, 1);
    uint32_t st = 9;
    // The state is read without a Pump, so it has to change while the click itself is being
    // handled. A pushpin keeps its state after the release, and the second click takes it back.
    r.Click(110, 90);
    Y_AnnGetActiveState(p, &st);
    EXPECT_EQ(st, 1u);
    r.Click(110, 90);
    Y_AnnGetActiveState(p, &st);
    EXPECT_EQ(st, 0u);
}

// ---- the in-place text editor ---------------------------------------------------

TEST(AnnAutoWnd, NewNotesOpenTheEditorOnTheirText) {
    AutoRun r(ANN_TOOL_NOTE);
    r.Drag(40, 40, 200, 120);
    HWND e = r.Child();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(GetFocus(), e);
    // Holding the capture is how the editor learns of a click outside it, which ends the edit.
    EXPECT_EQ(GetCapture(), e);
    char buf[64] = {};
    GetWindowTextA(e, buf, sizeof buf);
    EXPECT_STREQ(buf, "AaBbYyZz");
    DWORD from = 1, to = 0;
    // Both values start wrong, so they are known to come from the control. The default text has
    // eight characters, hence the range 0 to 8.
    SendMessageA(e, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 8u); // all selected: typing replaces it
    for (char ch : std::string("Hello")) SendMessageA(e, WM_CHAR, static_cast<WPARAM>(ch), 0);
    // From here on the log holds only what committing the text sends.
    r.log.clear();
    // SendMessageA does not change the keyboard state, so Ctrl is set by hand for as long as Enter
    // is handled, then released so that later keys do not seem to carry it.
    YxTestSetKeyState(VK_CONTROL, TRUE);
    SendMessageA(e, WM_KEYDOWN, VK_RETURN, 0);
    YxTestSetKeyState(VK_CONTROL, FALSE);
    EXPECT_EQ(r.Child(), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
    ANNHANDLE h = OnlyChild(r.root);
    char text[64] = {};
    Y_AnnGetText(h, text);
    EXPECT_STREQ(text, "Hello");
    EXPECT_EQ(r.Objects(ANN_EVENT_AUTOITEMCHANGED), std::vector<ANNHANDLE>{h});
    r.Check("note_edited");
}

TEST(AnnAutoWnd, EditorCancelsOnEscapeAndClearsOnEmpty) {
    Scene s;
    ANNHANDLE t = s.Add(ANN_OBJECT_TEXT, 150, 170, 300, 230);
    Y_AnnSetText(t, "before", 0);
    s.Click(200, 200);
    s.Pump();
    EXPECT_EQ(s.Child(), nullptr); // a single click selects
    HWND e = s.OpenEditor(200, 200);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(GetCapture(), e); // no drag started
    // Changes the text in the editor only. Escape then throws the change away and the object keeps
    // its old text.
    SendMessageA(e, WM_CHAR, 'x', 0);
    SendMessageA(e, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(s.Child(), nullptr);
    char text[64] = {};
    Y_AnnGetText(t, text);
    EXPECT_STREQ(text, "before");
    // again, emptied and left by a click outside
    e = s.OpenEditor(200, 200);
    ASSERT_NE(e, nullptr);
    // The whole text is selected when the editor opens, so one backspace empties it.
    SendMessageA(e, WM_CHAR, '\b', 0);
    // Sent to the main window at a point outside the editor. This commits the edit, unlike Escape,
    // and an empty text is stored as such.
    s.Down(10, 10);
    s.Up(10, 10);
    EXPECT_EQ(s.Child(), nullptr);
    uint32_t len = 9;
    Y_AnnGetTextLen(t, &len);
    EXPECT_EQ(len, 0u);
}

} // namespace

namespace {

// Shapes drawn with the mouse land where python3-cairo's aliased shapes of
// the same mouse geometry are: nothing is drawn farther than a pixel from
// cairo's outlines, and every pixel of them has one of ours beside it.
TEST(AnnAutoWnd, MouseDrawnShapesAgreeWithCairo) {
    AutoRun r(ANN_TOOL_RECT);
    r.Drag(20, 20, 120, 90);
    Y_AnnSetTool(r.autom, ANN_TOOL_ELLIPSE);
    r.Drag(140, 20, 300, 110);
    Y_AnnSetTool(r.autom, ANN_TOOL_LINE);
    r.Drag(20, 120, 300, 220);
    // Handles around selected objects would count as stray pixels in the script, so the selection
    // is taken off the whole tree before the window is read.
    Y_AnnSetSelected(r.root, 0, ANN_FLAG_SELECTED | ANN_FLAG_RECURSE); // no handles
    r.Pump();
    std::string pixels(static_cast<size_t>(kW) * kH * 3, '\0');
    ASSERT_TRUE(YxTestReadWindow(r.hwnd, 0, 0, kW, kH, reinterpret_cast<BYTE *>(pixels.data())));
    // Pixel 20 has its centre at 20.5, so each shape is shifted by a half: the ellipse dragged
    // from 140,20 to 300,110 has its centre at 220.5,65.5 and radii 80 and 45. The strokes three
    // pixels wide mark what lies within a pixel of an outline. The script prints one line per
    // shape and then the count of stray pixels.
    const std::string py = R"PY(
import sys, math, cairo, numpy as np
W, H = 320, 240
ours = np.fromfile(sys.argv[1], dtype=np.uint8).reshape(H, W, 3)
def rect(c): c.rectangle(20.5, 20.5, 100, 70)
def ellipse(c):
    c.save(); c.translate(220.5, 65.5); c.scale(80, 45); c.arc(0, 0, 1, 0, 2 * math.pi); c.restore(); c.close_path()
def line(c): c.move_to(20.5, 120.5); c.line_to(300.5, 220.5)
for name, path in (("rect", rect), ("ellipse", ellipse), ("line", line)):
    img = cairo.ImageSurface(cairo.FORMAT_RGB24, W, H); c = cairo.Context(img)
    c.set_antialias(cairo.ANTIALIAS_NONE); c.set_source_rgb(1, 1, 1); c.paint()
    path(c); c.set_source_rgb(1, 0, 0); c.set_line_width(1); c.stroke()
    theirs = np.ndarray((H, W, 4), np.uint8, img.get_data())[:, :, 2::-1]
    mask = cairo.ImageSurface(cairo.FORMAT_A8, W, H); m = cairo.Context(mask)
    m.set_antialias(cairo.ANTIALIAS_NONE); path(m); m.set_line_width(3); m.stroke()
    near = np.ndarray((H, mask.get_stride()), np.uint8, mask.get_data())[:, :W] > 0
    red = lambda a: (a[:, :, 0] == 255) & (a[:, :, 1] == 0) & (a[:, :, 2] == 0)
    # every pixel of the cairo outline has one of ours next to it (or on it)
    mine = red(ours) & near
    grown = np.zeros_like(mine)
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            grown |= np.roll(np.roll(mine, dy, axis=0), dx, axis=1)
    want = red(theirs)
    print(name, int((want & grown).sum()) * 100 // max(int(want.sum()), 1))
# nothing anywhere but on the three outlines
allnear = np.zeros((H, W), bool)
for path in (rect, ellipse, line):
    mask = cairo.ImageSurface(cairo.FORMAT_A8, W, H); m = cairo.Context(mask)
    m.set_antialias(cairo.ANTIALIAS_NONE); path(m); m.set_line_width(3); m.stroke()
    allnear |= np.ndarray((H, mask.get_stride()), np.uint8, mask.get_data())[:, :W] > 0
print("stray", int(((ours != 255).any(axis=2) & ~allnear).sum()))
)PY";
    std::istringstream out(Python(py, pixels));
    std::string name;
    int percent = 0;
    // The order must match the loop in the script, because the output is read front to back.
    for (const char *want : {"rect", "ellipse", "line"}) {
        ASSERT_TRUE(out >> name >> percent);
        EXPECT_EQ(name, want);
        // The script rounds down, so 100 needs every outline pixel to be matched: 339 of 340
        // already prints 99.
        EXPECT_EQ(percent, 100) << name;
    }
    int stray = -1;
    ASSERT_TRUE(out >> name >> stray);
    EXPECT_EQ(stray, 0);
}

} // namespace

namespace {

// Keys as the system delivers them: the modifiers held, then WM_KEYDOWN.
void Key(HWND w, UINT vk, bool shift, bool ctrl, bool alt) {
    // A sent message leaves the keyboard state as it is, so the modifiers are set before the key
    // and all released after it; otherwise the next key would inherit them.
    YxTestSetKeyState(VK_SHIFT, shift);
    YxTestSetKeyState(VK_CONTROL, ctrl);
    YxTestSetKeyState(VK_MENU, alt);
    SendMessageA(w, WM_KEYDOWN, vk, 0);
    YxTestSetKeyState(VK_SHIFT, FALSE);
    YxTestSetKeyState(VK_CONTROL, FALSE);
    YxTestSetKeyState(VK_MENU, FALSE);
}

TEST(AnnAutoWnd, ShortcutsEditTheSelection) {
    Scene s;
    ASSERT_EQ(Y_AnnSetUndoDepth(s.autom, 8), 1);
    // The check after the first step needs an empty clipboard to mean anything.
    YxTestClipboardReset();
    const std::string start = s.Native();
    s.Click(80, 70); // the rectangle
    s.Pump();
    // Each step builds on the one before, so the order counts. The paste undone by the first
    // Alt+Backspace leaves the cut of Ctrl+X in force; after the second paste, Ctrl+Z takes back
    // that paste and the next Alt+Backspace the cut itself, going from 3 to 2 and back to 3.
    struct Step {
        const char *what;
        UINT vk;
        bool shift, ctrl, alt;
        size_t children; // left in the container after the key
    } steps[] = {
        {"Shift+Ctrl+Insert copies nothing", VK_INSERT, true, true, false, 3},
        {"Delete", VK_DELETE, false, false, false, 2},
        {"Ctrl+Z", 'Z', false, true, false, 3},
        {"Ctrl+X", 'X', false, true, false, 2},
        {"Shift+Insert", VK_INSERT, true, false, false, 3},
        {"Alt+Backspace", VK_BACK, false, false, true, 2},
        {"Ctrl+Insert", VK_INSERT, false, true, false, 2}, // nothing selected now
        {"Ctrl+V", 'V', false, true, false, 3},
        {"Ctrl+Z", 'Z', false, true, false, 2},
        {"Alt+Backspace", VK_BACK, false, false, true, 3},
        {"Shift+Delete", VK_DELETE, true, false, false, 2},
        {"Alt+Backspace", VK_BACK, false, false, true, 3},
    };
    int ready = -1;
    for (const Step &k : steps) {
        Key(s.hwnd, k.vk, k.shift, k.ctrl, k.alt);
        s.Pump();
        EXPECT_EQ(Children(s.root).size(), k.children) << k.what;
        // Only the first step can be checked this way, since Ctrl+X later puts something on the
        // clipboard.
        if (&k == &steps[0]) {
            Y_AnnClipboardReady(&ready);
            EXPECT_EQ(ready, 0) << k.what;
        }
    }
    EXPECT_EQ(s.Native(), start); // back where the keys started
    s.Check("shortcuts");
    // keys do nothing in run mode
    Y_AnnSetSelected(s.root, 1, ANN_FLAG_NOTTHIS | ANN_FLAG_RECURSE);
    Y_AnnSetUserMode(s.root, 1);
    Key(s.hwnd, VK_DELETE, false, false, false);
    EXPECT_EQ(Children(s.root).size(), 3u);
    YxTestClipboardReset();
}

struct MenuLog {
    // Where each menu opened, in order; its size is the number of menus so far.
    std::vector<POINT> at;
    // Called in place of showing a menu. It notes the point and returns at once with 0, so no
    // command is chosen and the test does not wait for a user.
    static UINT Script(HMENU, HWND, int x, int y, void *ctx) {
        static_cast<MenuLog *>(ctx)->at.push_back(POINT{x, y});
        return 0; // dismissed
    }
};

TEST(AnnAutoWnd, RightClicksSelectAndReopenTheMenu) {
    Scene s;
    MenuLog menus;
    YxTestSetMenuScript(&MenuLog::Script, &menus);
    Y_AnnSetAutoDrawEnable(s.autom, 0); // mouse editing off: a right click still selects
    s.Mouse(WM_RBUTTONDOWN, 200, 100, MK_RBUTTON);
    EXPECT_EQ(s.Selected(s.ellipse), 1);
    ASSERT_EQ(menus.at.size(), 1u);
    // a second right click while that menu lives closes it and opens one at the new point
    s.Mouse(WM_RBUTTONDOWN, 80, 70, MK_RBUTTON);
    // The second press does not open its menu at once: that happens when the queue is pumped, so
    // the count is still 1 here.
    EXPECT_EQ(menus.at.size(), 1u);
    s.Pump();
    ASSERT_EQ(menus.at.size(), 2u);
    // Comparing the difference of the two points keeps the window's place on the screen out of the
    // test.
    EXPECT_EQ(menus.at[1].x - menus.at[0].x, 80 - 200);
    EXPECT_EQ(s.Selected(s.rect), 1);
    EXPECT_EQ(s.Selected(s.ellipse), 0);
    // the menu from the keyboard opens only at the keyboard's point
    s.Pump();
    SendMessageA(s.hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(s.hwnd), MAKELPARAM(50, 50));
    EXPECT_EQ(menus.at.size(), 2u);
    // Windows sends -1 for both coordinates when the menu is asked for by keyboard. The message
    // with 50,50 before it counts as coming from the mouse and opens nothing.
    SendMessageA(s.hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(s.hwnd), static_cast<LPARAM>(0xFFFFFFFF));
    EXPECT_EQ(menus.at.size(), 3u);
    s.Pump();
    // with the menu disabled the click reaches the application
    Y_AnnSetAutoMenuEnable(s.autom, 0);
    s.Mouse(WM_RBUTTONDOWN, 200, 100, MK_RBUTTON);
    s.Pump();
    EXPECT_EQ(menus.at.size(), 3u);
    // The script holds a pointer to a local variable, so it is removed before that goes out of
    // scope.
    YxTestSetMenuScript(nullptr, nullptr);
}

} // namespace

namespace {

TEST(AnnAutoWnd, TextAndPushpinToolsOpenTheEditorToo) {
    // Kept apart from the other tools because releasing the button opens an editor that holds the
    // capture, while the test for those expects no capture at that point.
    const ToolCase cases[] = {{"text", ANN_TOOL_TEXT, ANN_OBJECT_TEXT}, {"pushpin", ANN_TOOL_PUSHPIN, ANN_OBJECT_PUSHPIN}};
    for (const ToolCase &c : cases) {
        AutoRun r(c.tool);
        r.Drag(60, 50, 200, 140);
        HWND e = r.Child();
        ASSERT_NE(e, nullptr) << c.name;
        char buf[32] = {};
        GetWindowTextA(e, buf, sizeof buf);
        EXPECT_STREQ(buf, "AaBbYyZz") << c.name;
        // Escape ends only the edit: the object just drawn stays in the tree.
        SendMessageA(e, WM_KEYDOWN, VK_ESCAPE, 0); // keeps the default text
        EXPECT_EQ(r.Child(), nullptr) << c.name;
        ANNHANDLE h = OnlyChild(r.root);
        uint32_t kind = 99;
        Y_AnnGetType(h, &kind);
        EXPECT_EQ(kind, c.kind);
        char text[32] = {};
        Y_AnnGetText(h, text);
        EXPECT_STREQ(text, "AaBbYyZz") << c.name;
        r.Check(std::string("tool_") + c.name);
    }
}

} // namespace

namespace {

// The editor keeps the mouse: a move takes the capture back (I-beam inside,
// arrow outside), so do a closed menu and WM_USER with 1; Enter alone is a
// line break; Ctrl+Enter commits with one undo level, which gives the old
// text back.
TEST(AnnAutoWnd, EditorKeepsTheMouseAndCommitsOneUndoLevel) {
    Scene s;
    ASSERT_EQ(Y_AnnSetUndoDepth(s.autom, 4), 1);
    ASSERT_EQ(Y_AnnSetAutoUndoEnable(s.autom, 1), 1);
    ANNHANDLE t = s.Add(ANN_OBJECT_TEXT, 150, 170, 300, 230);
    Y_AnnSetText(t, "before", 0);
    HWND e = s.OpenEditor(200, 200);
    ASSERT_NE(e, nullptr);
    uint32_t levels = 99;
    ASSERT_EQ(Y_AnnGetUndoDepth(s.autom, &levels, nullptr), 1);
    // Taken after the editor has opened, so the difference below counts only what the commit adds.
    const uint32_t before = levels;

    RECT c;
    GetClientRect(e, &c);
    // The capture is dropped by hand before each way of getting it back, so each one is seen to
    // work by itself.
    ReleaseCapture();
    YxTestMouse(e, WM_MOUSEMOVE, c.right / 2, c.bottom / 2, 0);
    EXPECT_EQ(GetCapture(), e);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_IBEAM));
    // Twenty pixels beyond the editor's own corner, in its client coordinates.
    YxTestMouse(e, WM_MOUSEMOVE, c.right + 20, c.bottom + 20, 0);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_NE(s.Child(), nullptr) << "moving outside does not end the edit";

    ReleaseCapture();
    // Flags of 0xFFFF with no menu handle are what Windows sends when a menu has closed.
    SendMessageA(e, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    EXPECT_NE(GetCapture(), e) << "posted, not at once";
    s.Pump();
    EXPECT_EQ(GetCapture(), e) << "a closed menu gives the capture back";
    ReleaseCapture();
    SendMessageA(e, WM_USER, 0, 1);
    EXPECT_EQ(GetCapture(), e);
    EXPECT_EQ(GetFocus(), e);

    // Replaces the whole selected text, which is why nothing of the old text is left in the
    // result.
    SendMessageA(e, WM_CHAR, 'a', 0);
    SendMessageA(e, WM_KEYDOWN, VK_RETURN, 0);
    // Enter reaches a control as a key and then as this character, which the edit stores as a
    // carriage return and a line feed.
    SendMessageA(e, WM_CHAR, '\r', 0);
    SendMessageA(e, WM_CHAR, 'b', 0);
    ASSERT_EQ(s.Child(), e) << "Enter alone stays in the edit";
    YxTestSetKeyState(VK_CONTROL, TRUE);
    SendMessageA(e, WM_KEYDOWN, VK_RETURN, 0);
    YxTestSetKeyState(VK_CONTROL, FALSE);
    EXPECT_EQ(s.Child(), nullptr);
    char text[32] = {};
    Y_AnnGetText(t, text);
    EXPECT_STREQ(text, "a\r\nb");
    ASSERT_EQ(Y_AnnGetUndoDepth(s.autom, &levels, nullptr), 1);
    // The letters and the line break together cost one level, so a single undo takes back the
    // whole edit.
    EXPECT_EQ(levels, before + 1);
    ASSERT_EQ(Y_AnnUndo(s.autom), 1);
    // the undo puts copies back: find the text object again
    std::string found;
    // The callback captures nothing and gets the string through ctx. It returns 1 to go on, so
    // found ends up with the last text object met; this scene has one.
    Y_AnnEnumerate(
        s.root,
        [](ANNHANDLE h, void *ctx) -> int {
            uint32_t kind = 0;
            Y_AnnGetType(h, &kind);
            if (kind == ANN_OBJECT_TEXT) {
                char buf[32] = {};
                Y_AnnGetText(h, buf);
                *static_cast<std::string *>(ctx) = buf;
            }
            return 1;
        },
        &found, ANN_FLAG_RECURSE, nullptr);
    EXPECT_EQ(found, "before");
}

} // namespace

} // namespace autownd_test
