// YContainer, YToolbar and YAutomation on windows of the platform, driven by
// the test mouse: events reach the virtual callbacks, a polyline's end
// repaints the owner, presses carry the button's id, the automation draws
// what the library driven directly draws, and deleted objects hear nothing.
#include "pictures.h"
#include "toolbar_windows.h"

#include <yx/yxplugin.h>

#include <unistd.h>

#include <cstring>
#include <functional>

namespace {

// The owner is a popup without border or caption, so its client area is exactly this size.
// WhollyInvalid compares the update rectangle with these two numbers, and the limits given to the
// containers end one lower, at 199 and 149.
constexpr int kOwnerW = 200, kOwnerH = 150;

// Answering WM_ERASEBKGND with 1 tells the system that the background is done, so the owner draws
// nothing itself. WM_PAINT goes to DefWindowProcA, which validates the waiting region, so pumping
// messages can use up an invalid area.
LRESULT OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_ERASEBKGND) return 1;
    return DefWindowProcA(h, m, w, l);
}

// The libraries stay loaded for the whole suite, while the owner window is made anew for each
// test. Objects that a test keeps as locals are destroyed before TearDown runs, so the owner still
// exists while they let go of it.
class Editing : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const unsigned long want = YL_KERNEL | YL_FILE | YL_VECKERNEL | YL_CONTAINER | YL_TOOLBAR | YL_AUTOMATION;
        // The answer is masked with the request before the comparison, so further bits in it do
        // not fail the suite.
        ASSERT_EQ(YBase::LoadLibraries(want) & want, want);
    }
    static void TearDownTestSuite() {
        YBase::UnloadLibraries(YL_KERNEL | YL_FILE | YL_VECKERNEL | YL_CONTAINER | YL_TOOLBAR | YL_AUTOMATION);
    }
    void SetUp() override {
        YxTestSetScreen(24, 1024, 768, nullptr, 0);
        YxTestResetInput();
        WNDCLASSA wc{};
        // Windows sends double-click messages just to windows whose class has this style, and a
        // double click is what ends a polyline here.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = OwnerProc;
        wc.hInstance = reinterpret_cast<HINSTANCE>(uintptr_t(0x74000));
        wc.lpszClassName = "YxClOwner";
        // The result is not checked: from the second test on the class name already exists, the
        // registration fails and the earlier class goes on serving CreateWindowExA.
        RegisterClassA(&wc);
        owner = CreateWindowExA(0, "YxClOwner", "o", WS_POPUP | WS_VISIBLE, 0, 0, kOwnerW, kOwnerH, nullptr, nullptr,
                                wc.hInstance, nullptr);
        ASSERT_NE(owner, nullptr);
        YxTestPump();
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, when owner may still be null;
        // IsWindow covers that as well as a window already destroyed.
        if (IsWindow(owner)) DestroyWindow(owner);
        YxTestResetInput();
    }
    // The mask names the one member that is filled in, the limit rectangle; the others stay zero.
    // A failed ASSERT leaves just this helper, and the calling test goes on.
    void Limits(YContainer &c) {
        _CONTAINERMETRICS m{};
        m.uStructSize = CONTAINERMETRICS_SIZE;
        m.dwMask = CMF_LIMITS;
        m.rcLimit = RECT{0, 0, kOwnerW - 1, kOwnerH - 1};
        ASSERT_EQ(c.SetMetrics(&m), 1);
    }
    void Down(int x, int y) { YxTestMouse(owner, WM_LBUTTONDOWN, x, y, MK_LBUTTON); }
    void Up(int x, int y) { YxTestMouse(owner, WM_LBUTTONUP, x, y, 0); }
    // The pointer passes through the midpoint, so a drag from 10,10 to 90,70 moves to 50,40 and
    // then to 90,70 before the release. The moves carry MK_LBUTTON and the release carries 0,
    // since wParam tells which buttons are down after the event.
    void Drag(POINT a, POINT b) {
        Down(a.x, a.y);
        YxTestMouse(owner, WM_MOUSEMOVE, (a.x + b.x) / 2, (a.y + b.y) / 2, MK_LBUTTON);
        YxTestMouse(owner, WM_MOUSEMOVE, b.x, b.y, MK_LBUTTON);
        Up(b.x, b.y);
    }
    // A polyline of three points ended by a double click.
    void Polyline() {
        Down(10, 10);
        Up(10, 10);
        Down(50, 40);
        Up(50, 40);
        Down(80, 60);
        Up(80, 60);
        // A quick second press at the same place arrives as a double click in place of another
        // WM_LBUTTONDOWN, and it has a release of its own, so the order is down, up, double click,
        // up.
        YxTestMouse(owner, WM_LBUTTONDBLCLK, 80, 60, MK_LBUTTON);
        Up(80, 60);
    }
    // Whether the whole client area waits to be painted.
    bool WhollyInvalid() {
        RECT r{};
        // GetUpdateRect gives the bounding box of the waiting region and 0 if nothing waits. FALSE
        // keeps it from erasing the background, so asking leaves the state as it was.
        return GetUpdateRect(owner, &r, FALSE) && r.left == 0 && r.top == 0 && r.right == kOwnerW && r.bottom == kOwnerH;
    }
    HWND owner = nullptr;
};

// Logs the events it hears.
class Heard : public YContainer {
public:
    // pData is read as an object record for draw events alone; for other events it is left
    // untouched. The type and state are copied out as plain integers, so nothing in the log points
    // at the event's data after the call.
    int ContainerCallBack(CONTAINEREVENTTYPE nEvent, void *pData) override {
        if (nEvent == CONTAINER_EVENT_DRAW) {
            const auto *d = static_cast<const _CONTAINEROBJECTDATA *>(pData);
            draws.push_back({int(d->nObjectType), int(d->nState)});
        }
        return answer;
    }
    std::vector<std::pair<int, int>> draws;
    int answer = 1;
};

TEST_F(Editing, ContainerLifeAndItsCalls) {
    YContainer c;
    EXPECT_EQ(c.Free(), 1) << "nothing to free";
    EXPECT_EQ(c.IsValid(), 0);
    // Entry 0 of the error list is the latest error, so it has to be read right after the call it
    // belongs to: here it goes from -13 to -30 between two failing calls.
    EXPECT_EQ(YBase::GetErrorFromList(0), -13);
    // The unsigned result is the former state of the switch and has no room for an error code;
    // that is why the refusal is looked up in the list.
    EXPECT_EQ(c.EnableContainerCallBack(0), 0u);
    EXPECT_EQ(YBase::GetErrorFromList(0), -30);
    ASSERT_EQ(c.Initialize(), 1);
    HCONTAINER first = c.GetHandle();
    // A second Initialize is refused and the first handle stays in place. Were it replaced, nobody
    // would be left to free the old one.
    EXPECT_EQ(c.Initialize(), -271);
    EXPECT_EQ(c.GetHandle(), first);
    ASSERT_EQ(c.Create(owner), 1);
    EXPECT_EQ(c.IsValid(), 1);
    HWND got = nullptr;
    EXPECT_EQ(c.GetOwner(&got), 1);
    EXPECT_EQ(got, owner);
    EXPECT_EQ(c.SetObjectType(CONTAINER_OBJECT_TYPE_ELLIPSE), 1);
    CONTAINEROBJECTTYPE kind = CONTAINER_OBJECT_TYPE_NONE;
    EXPECT_EQ(c.GetObjectType(&kind), 1);
    EXPECT_EQ(kind, CONTAINER_OBJECT_TYPE_ELLIPSE);
    EXPECT_EQ(c.SetOffset(3, -4, 5), 1);
    int x = 0, y = 0, z = 0;
    EXPECT_EQ(c.GetOffset(&x, &y, &z), 1);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, -4);
    EXPECT_EQ(z, 5);
    _VECTORPOINT num{2, 3, 1, 0}, den{1, 1, 1, 0}, n2{}, d2{};
    EXPECT_EQ(c.SetScalar(&num, &den), 1);
    EXPECT_EQ(c.GetScalar(&n2, &d2), 1);
    EXPECT_EQ(n2.y, 3);
    EXPECT_EQ(c.GetScalar(&n2, nullptr), -13);
    EXPECT_EQ(c.SetEnabled(0), 1);
    EXPECT_EQ(c.IsEnabled(), 0);
    EXPECT_EQ(c.SetEnabled(1), 1);
    EXPECT_EQ(c.IsEnabled(), 1);
    EXPECT_EQ(c.SetOwnerDraw(1, 0), 1);
    EXPECT_EQ(c.IsOwnerDraw(), 1);
    EXPECT_EQ(c.EditObject(nullptr), -13);
    EXPECT_EQ(c.GetOwner(nullptr), -13);
    // Free answers 1 with a handle and without one, as the first check of this test shows, so it
    // can be called again without asking first.
    EXPECT_EQ(c.Free(), 1);
    EXPECT_EQ(c.GetHandle(), nullptr);
    // without a handle every call answers -30
    RECT r{0, 0, 5, 5};
    // The lambdas capture by reference and run in the loop below, while r, got and kind are still
    // in scope. The name beside each one ends up in the failure message.
    const std::vector<std::pair<const char *, std::function<int()>>> calls = {
        {"create", [&] { return c.Create(owner); }},     {"update", [&] { return c.Update(&r); }},
        {"reset", [&] { return c.Reset(); }},            {"owner", [&] { return c.SetOwner(owner); }},
        {"offset", [&] { return c.SetOffset(1, 1, 1); }}, {"kind", [&] { return c.SetObjectType(CONTAINER_OBJECT_TYPE_LINE); }},
        {"enable", [&] { return c.SetEnabled(1); }},     {"get owner", [&] { return c.GetOwner(&got); }},
        {"get kind", [&] { return c.GetObjectType(&kind); }},
    };
    for (const auto &[name, call] : calls) EXPECT_EQ(call(), -30) << name;
    // This query stays out of the table because it answers 0 and not -30 without a handle, the
    // same value as for a disabled container.
    EXPECT_EQ(c.IsEnabled(), 0);
}

TEST_F(Editing, EventsReachTheCallbackAndAPolylineEndRepaintsTheOwner) {
    Heard c;
    ASSERT_EQ(c.Initialize(), 1);
    ASSERT_EQ(c.Create(owner), 1);
    Limits(c);
    ASSERT_EQ(c.SetObjectType(CONTAINER_OBJECT_TYPE_LINE), 1);
    Drag({10, 10}, {90, 70});
    ASSERT_FALSE(c.draws.empty());
    // The first and last records are pinned, BEGIN for the press and END for the release. How many
    // draws the moves between them cause is left open.
    EXPECT_EQ(c.draws.front(), std::make_pair(int(CONTAINER_OBJECT_TYPE_LINE), int(CONTAINER_STATE_BEGIN)));
    EXPECT_EQ(c.draws.back(), std::make_pair(int(CONTAINER_OBJECT_TYPE_LINE), int(CONTAINER_STATE_END)));
    // with the switch off, nothing reaches it, and the owner is still repainted
    ASSERT_EQ(c.SetObjectType(CONTAINER_OBJECT_TYPE_POLYLINE), 1);
    // The call returns the former state: 1 here, as a new object starts with the switch on, and 0
    // when it is turned on again further down.
    EXPECT_EQ(c.EnableContainerCallBack(0), 1u);
    c.draws.clear();
    // Pumping first lets waiting messages run, and ValidateRect then clears what is still invalid.
    // Without both steps an old invalid area could pass for the repaint that the polyline should
    // cause.
    YxTestPump();
    ValidateRect(owner, nullptr);
    Polyline();
    EXPECT_TRUE(c.draws.empty());
    EXPECT_TRUE(WhollyInvalid());
    // and with it on the end is heard
    EXPECT_EQ(c.EnableContainerCallBack(1), 0u);
    YxTestPump();
    ValidateRect(owner, nullptr);
    Polyline();
    ASSERT_FALSE(c.draws.empty());
    EXPECT_EQ(c.draws.back(), std::make_pair(int(CONTAINER_OBJECT_TYPE_POLYLINE), int(CONTAINER_STATE_END)));
    EXPECT_TRUE(WhollyInvalid());
    // a line's end does not repaint
    ASSERT_EQ(c.SetObjectType(CONTAINER_OBJECT_TYPE_LINE), 1);
    YxTestPump();
    ValidateRect(owner, nullptr);
    Drag({10, 10}, {90, 70});
    // A smaller waiting area would pass as well; what is ruled out is the repaint of the whole
    // client area.
    EXPECT_FALSE(WhollyInvalid());
}

TEST_F(Editing, ADeletedContainerFreesItsHandleAndHearsNothing) {
    auto *c = new Heard;
    ASSERT_EQ(c->Initialize(), 1);
    ASSERT_EQ(c->Create(owner), 1);
    Limits(*c);
    c->SetObjectType(CONTAINER_OBJECT_TYPE_RECT);
    // The handle and the address are copied before the delete, as both are needed afterwards to
    // ask the library and the trampoline about an object that is gone.
    HCONTAINER handle = c->GetHandle();
    void *gone = c;
    delete c;
    EXPECT_EQ(_pY_ContainerIsValid(handle), 0) << "freed with the object";
    Drag({10, 10}, {90, 70}); // the sanitizer sees no call into the freed object
    // the trampoline itself refuses an object that is no longer registered
    _CONTAINEROBJECTDATA d{CONTAINEROBJECTDATA_SIZE, CONTAINER_OBJECT_TYPE_POLYLINE, nullptr, CONTAINER_STATE_END, 0};
    // The record describes a polyline's end, the event that makes a live object repaint its owner.
    // The old address serves as a value to look up and must not be followed, so the answer has to
    // be 0 before the object is touched.
    EXPECT_EQ(YContainer::ContainerCS(handle, CONTAINER_EVENT_DRAW, &d, gone), 0);
    // a view of a handle owned elsewhere frees nothing
    YContainer owned;
    ASSERT_EQ(owned.Initialize(), 1);
    ASSERT_EQ(owned.Create(owner), 1);
    {
        // The inner block matters: the view's destructor runs at its end, and the check after it
        // shows that a handle taken over with SetHandle outlives the view.
        YContainer view;
        view.SetHandle(owned.GetHandle());
        EXPECT_EQ(view.IsValid(), 1);
    }
    EXPECT_EQ(owned.IsValid(), 1);
}

// Logs the buttons pressed.
class Pressed : public YToolbar {
public:
    int ToolbarCallBack(UINT uId, ULONG) override {
        ids.push_back(uId);
        return 1;
    }
    std::vector<UINT> ids;
};

TEST_F(Editing, ToolBarPressesCarryTheButtonsId) {
    Pressed tb;
    // A POINT has no room for an error code, so a tool bar without a handle answers 0,0 and leaves
    // -30 in the error list.
    POINT none = tb.GetPosition(0);
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
    EXPECT_EQ(YBase::GetErrorFromList(0), -30);
    EXPECT_EQ(tb.GetRows(), 0);
    EXPECT_EQ(tb.IsValid(), 0);
    ASSERT_EQ(tb.Initialize(), 1);
    EXPECT_EQ(tb.Initialize(), -271);
    ASSERT_EQ(tb.Create(owner, "Tools", TOOLBAR_PAINT), 1);
    HWND bar = YxToolbarBarOf(YxToolbarFrameOf(owner));
    ASSERT_NE(bar, nullptr);
    TBBUTTON button{};
    // The id and the rectangle are asked of the bar by index, so the test depends on no fixed id
    // or layout. The rectangle is in the bar's client coordinates, and three pixels in from its
    // corner the press falls inside the button.
    ASSERT_TRUE(SendMessageA(bar, TB_GETBUTTON, 0, reinterpret_cast<LPARAM>(&button)));
    RECT r{};
    SendMessageA(bar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    auto press = [&] {
        YxTestMouse(bar, WM_LBUTTONDOWN, r.left + 3, r.top + 3, MK_LBUTTON);
        YxTestMouse(bar, WM_LBUTTONUP, r.left + 3, r.top + 3, 0);
    };
    press();
    // A press and its release together make one call, not two.
    ASSERT_EQ(tb.ids.size(), 1u);
    EXPECT_EQ(tb.ids[0], UINT(button.idCommand));
    EXPECT_EQ(tb.GetButtonChecked(), UINT(button.idCommand));
    // the switch off: answered 1 without the callback
    EXPECT_EQ(tb.EnableToolbarCallBack(0), 1u);
    // The trampoline is called directly here and by the press that follows. The log still holds
    // one id after both, so neither event got through.
    EXPECT_EQ(YToolbar::ToolbarCS(tb.GetHandle(), 5, nullptr, &tb), 1);
    press();
    EXPECT_EQ(tb.ids.size(), 1u);
    tb.EnableToolbarCallBack(1);
    // The switch is on again and the object is alive, so the null handle alone accounts for the 0.
    EXPECT_EQ(YToolbar::ToolbarCS(nullptr, 5, nullptr, &tb), 0);
    // state calls
    EXPECT_EQ(tb.SetRows(2), 1);
    EXPECT_EQ(tb.GetRows(), 2);
    EXPECT_EQ(tb.SetVisible(0), 1);
    EXPECT_EQ(tb.IsVisible(), 0);
    EXPECT_EQ(tb.SetButtonEnabled(UINT(button.idCommand), 0), 1);
    EXPECT_EQ(tb.IsButtonEnabled(UINT(button.idCommand)), 0);
    EXPECT_EQ(tb.SetPosition(nullptr, 0), -13);
    POINT at{120, 90};
    EXPECT_EQ(tb.SetPosition(&at, 0), 1);
    EXPECT_EQ(tb.GetPosition(0).x, 120);
    _YTOOLBARINFO info{};
    // The size goes in before the call. What GetToolbarInfo puts into the record is given back
    // with FreeToolbarInfo, so the two calls belong together.
    info.uStructSize = YTOOLBARINFO_SIZE;
    ASSERT_EQ(tb.GetToolbarInfo(&info), 1);
    EXPECT_GT(info.uGroupCount, 0u);
    EXPECT_EQ(tb.FreeToolbarInfo(&info), 1);
    EXPECT_EQ(tb.AddButton(1, nullptr, 0), -13);
    EXPECT_EQ(tb.Free(), 1);
    EXPECT_EQ(tb.Free(), 1);
    EXPECT_EQ(tb.SetRows(1), -30);
}

TEST_F(Editing, ADeletedToolBarClosesAndHearsNothing) {
    auto *tb = new Pressed;
    ASSERT_EQ(tb->Initialize(), 1);
    ASSERT_EQ(tb->Create(owner, "Tools", TOOLBAR_PAINT), 1);
    ASSERT_NE(YxToolbarFrameOf(owner), nullptr);
    HTOOLBAR handle = tb->GetHandle();
    void *gone = tb;
    delete tb;
    EXPECT_EQ(YxToolbarFrameOf(owner), nullptr) << "the window went with the handle";
    EXPECT_EQ(_pY_TBIsValid(handle), 0);
    EXPECT_EQ(YToolbar::ToolbarCS(handle, 30001, nullptr, gone), 0);
}

// Sees the containers of an enumeration.
class Walker : public YAutomation {
public:
    // The handle is kept and not the object, since the test relies on pContainer just for the
    // length of this call; its validity is therefore checked here.
    void EnumContainersCallBack(YContainer *pContainer) override {
        seen.push_back(pContainer->GetHandle());
        EXPECT_EQ(pContainer->IsValid(), 1);
    }
    std::vector<HCONTAINER> seen;
};

// The kernel's dump of a drawing.
std::vector<uint8_t> DumpOf(_VECTORHANDLE *pVector) {
    // mkstemp writes the unique name into this array, so it cannot be a literal. The descriptor is
    // closed at once because the kernel opens the file by name, and the bytes are read before the
    // file is removed.
    char name[] = "/tmp/yxcldumpXXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(_pY_VecSaveFile(name, pVector, FILE_VECTOR_DUMP, nullptr), 1);
    std::vector<uint8_t> bytes = ReadBytes(name);
    unlink(name);
    return bytes;
}

// Enumeration callback and its result in one: the static function gets the struct back through the
// user pointer, counts the objects and copies the first. The count adds up over several
// enumerations until the struct is replaced.
struct ObjectCopy {
    int count = 0;
    _VECTOROBJECT first{};
    static int Call(_VECTORHANDLE *, _VECTOROBJECT *obj, void *user) {
        auto *o = static_cast<ObjectCopy *>(user);
        if (o->count++ == 0) o->first = *obj;
        return 1;
    }
};

TEST_F(Editing, AutomationDrawsAsTheLibraryDrivenDirectly) {
    // the drawing of one rectangle drag, through the class and then directly
    auto drawn = [&](bool viaClass, std::vector<uint8_t> *pDump) {
        // Both routes start from a fresh vector handle with the same viewport. The checks in here
        // are EXPECT, because ASSERT returns without a value and this lambda has to return the
        // rectangle.
        _VECTORHANDLE vec{};
        vec.nSize = 737;
        EXPECT_EQ(_pY_VecInit(&vec), 1);
        const RECT view{0, 0, kOwnerW, kOwnerH};
        EXPECT_EQ(_pY_VecSetViewport(&vec, &view), 1);
        _VECTORRECTANGLE r{};
        if (viaClass) {
            YContainer c;
            EXPECT_EQ(c.Initialize(), 1);
            EXPECT_EQ(c.Create(owner), 1);
            Limits(c);
            // Declared after the container, the automation is destroyed before it, and the vector
            // handle is freed after both. The direct branch keeps the same order with its explicit
            // calls.
            Walker a;
            EXPECT_EQ(a.Undo(0), -30);
            EXPECT_EQ(a.Initialize(), 1);
            EXPECT_EQ(a.Initialize(), -13);
            EXPECT_EQ(a.Create(AUTOMATION_MODE_VECTOR, 0), 1);
            EXPECT_EQ(a.AddContainer(&c, &vec), 1);
            EXPECT_EQ(a.SetActiveContainer(&c), 1);
            EXPECT_EQ(a.CanUndo(), 0);
            // An empty undo list answers 0, which is distinct from the -30 given a few lines above
            // without a handle.
            EXPECT_EQ(a.Undo(0), 0) << "nothing to undo";
            EXPECT_EQ(a.SetCurrentTool(CONTAINER_OBJECT_TYPE_RECT), 1);
            // The dump is taken right after the drag, before undo and redo touch the drawing, so
            // both routes are compared at the same point.
            Drag({20, 30}, {120, 90});
            *pDump = DumpOf(&vec);
            EXPECT_EQ(a.CanUndo(), 1);
            YContainer *active = a.GetActiveContainer();
            // The active container is compared by handle. Of the object itself it is asked that
            // two calls return the same one.
            EXPECT_EQ(active->GetHandle(), c.GetHandle());
            EXPECT_EQ(a.GetActiveContainer(), active) << "one object";
            EXPECT_EQ(a.EnumContainers(), 1);
            EXPECT_EQ(a.seen, std::vector<HCONTAINER>{c.GetHandle()});
            ObjectCopy o;
            _pY_VecEnumObjects(&vec, &ObjectCopy::Call, &o, 0);
            EXPECT_EQ(o.count, 1);
            EXPECT_EQ(o.first.nType, VECTOR_RECTANGLE);
            _pY_VecGetObject(&vec, &o.first, VECTOR_RECTANGLE, &r);
            // undone and redone through the class
            EXPECT_EQ(a.Undo(0), 1);
            // Without a fresh struct the count would still be 1 from the enumeration before, and
            // the undo could not be seen.
            o = ObjectCopy{};
            _pY_VecEnumObjects(&vec, &ObjectCopy::Call, &o, 0);
            EXPECT_EQ(o.count, 0);
            EXPECT_EQ(a.Redo(0), 1);
            EXPECT_EQ(a.RemoveContainer(nullptr), -13);
            YContainer empty;
            EXPECT_EQ(a.SetActiveContainer(&empty), -13);
        } else {
            HCONTAINER c = nullptr;
            HAUTOMATION a = nullptr;
            EXPECT_EQ(_pY_ContainerInit(&c), 1);
            EXPECT_EQ(_pY_ContainerCreate(c, owner), 1);
            _CONTAINERMETRICS m{};
            m.uStructSize = CONTAINERMETRICS_SIZE;
            m.dwMask = CMF_LIMITS;
            m.rcLimit = RECT{0, 0, kOwnerW - 1, kOwnerH - 1};
            _pY_ContainerSetMetrics(c, &m);
            EXPECT_EQ(_pY_AutInit(&a), 1);
            EXPECT_EQ(_pY_AutCreate(a, AUTOMATION_MODE_VECTOR, 0), 1);
            EXPECT_EQ(_pY_AutAddContainer(a, c, &vec), 1);
            EXPECT_EQ(_pY_AutSetActiveContainer(a, c), 1);
            EXPECT_EQ(_pY_AutSetCurrentTool(a, CONTAINER_OBJECT_TYPE_RECT), 1);
            Drag({20, 30}, {120, 90});
            *pDump = DumpOf(&vec);
            ObjectCopy o;
            _pY_VecEnumObjects(&vec, &ObjectCopy::Call, &o, 0);
            EXPECT_EQ(o.count, 1);
            _pY_VecGetObject(&vec, &o.first, VECTOR_RECTANGLE, &r);
            _pY_AutFree(a);
            _pY_ContainerFree(c);
        }
        _pY_VecFree(&vec);
        return r;
    };
    std::vector<uint8_t> ourDump, theirDump;
    // The first route has released its container and automation before the second begins, so the
    // owner's mouse messages reach one container at a time.
    _VECTORRECTANGLE ours = drawn(true, &ourDump), theirs = drawn(false, &theirDump);
    // Two failed saves could give two empty and therefore equal dumps; this check rules that out,
    // as the unequal corners below rule out two empty rectangles.
    EXPECT_FALSE(ourDump.empty());
    EXPECT_EQ(ourDump, theirDump);
    EXPECT_EQ(ours.Point[0].x, theirs.Point[0].x);
    EXPECT_EQ(ours.Point[0].y, theirs.Point[0].y);
    EXPECT_EQ(ours.Point[1].x, theirs.Point[1].x);
    EXPECT_EQ(ours.Point[1].y, theirs.Point[1].y);
    EXPECT_NE(ours.Point[0].x, ours.Point[1].x);
    EXPECT_EQ(ours.Pen.LogPen.lopnColor, theirs.Pen.LogPen.lopnColor);
}

TEST_F(Editing, AutomationToolBarAndRefusals) {
    YAutomation a;
    EXPECT_EQ(a.GetToolbar(), nullptr);
    EXPECT_EQ(YBase::GetErrorFromList(0), -30);
    EXPECT_EQ(a.GetActiveContainer(), nullptr);
    EXPECT_EQ(a.GetPaintBkColor(), 0u);
    // The error travels in an unsigned result, so -30 reads as 4294967266. The colour query above
    // answers 0, which is also black.
    EXPECT_EQ(a.GetUndoLevel(), UINT(-30));
    EXPECT_EQ(a.IsValid(), 0);
    ASSERT_EQ(a.Initialize(), 1);
    ASSERT_EQ(a.Create(AUTOMATION_MODE_VECTOR, 0), 1);
    EXPECT_EQ(a.SetUndoLevel(4), 1);
    EXPECT_EQ(a.GetUndoLevel(), 4u);
    EXPECT_EQ(a.SetPaintBkColor(RGB(1, 2, 3)), 1);
    // RGB puts red in the lowest byte, so the colour set and read back is 0x00030201.
    EXPECT_EQ(a.GetPaintBkColor(), ULONG(RGB(1, 2, 3)));
    YToolbar good, bad;
    ASSERT_EQ(good.Initialize(), 1);
    ASSERT_EQ(good.Create(owner, "Tools", TOOLBAR_VECTOR), 1);
    // a tool bar whose handle was freed behind its back
    ASSERT_EQ(bad.Initialize(), 1);
    // The object is not told of this and still holds the old handle, so SetToolbar cannot go by a
    // null test; it takes a question to the library to refuse it.
    ASSERT_EQ(_pY_TBFree(bad.GetHandle()), 1);
    EXPECT_EQ(a.SetToolbar(&good), 1);
    EXPECT_EQ(a.GetToolbar(), &good);
    EXPECT_EQ(a.SetToolbar(&bad), -13) << "a dead tool bar handle";
    EXPECT_EQ(a.GetToolbar(), &good) << "the previous one stays";
    EXPECT_EQ(a.SetToolbar(nullptr), -13);
    // the tool bar's tool buttons choose the tool
    ASSERT_EQ(good.SetButtonChecked(AUTOMATION_BUTTON_ELLIPSE), 1);
    int tool = -1;
    EXPECT_EQ(a.GetCurrentTool(&tool), 1);
    EXPECT_EQ(tool, CONTAINER_OBJECT_TYPE_ELLIPSE);
    _AUTOMATIONVECTORPROPERTIES p{};
    p.uStructSize = AUTOMATIONVECTORPROPERTIES_SIZE;
    p.dwMask = AUTOMATION_PROPERTY_PEN;
    // A null record gets 0 from the getter but -13 from the setter, so callers cannot test both
    // for the same code.
    EXPECT_EQ(a.GetVectorProperty(nullptr), 0);
    EXPECT_EQ(a.GetVectorProperty(&p), 1);
    EXPECT_EQ(a.SetVectorProperty(nullptr), -13);
    EXPECT_EQ(a.EditVectorObject(static_cast<const _VECTOROBJECT *>(nullptr)), -13);
    EXPECT_EQ(a.Free(), 1);
    EXPECT_EQ(a.Free(), 1);
    EXPECT_EQ(a.Cut(0), -30);
}

} // namespace
