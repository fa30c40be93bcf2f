// The container on a window of the platform: handles, metrics, mapping and
// callbacks; gestures made with the test mouse and the events they give;
// outlines against the platform's own drawing calls; arc angles against
// Python's atan2 and the Bézier limit test against cairo's path extents.
#include <gtest/gtest.h>
#include <yx/yxcontainer.h>
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include "pnm_oracle.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One callback delivery, copied out so that a test can read it after the callback has returned.
// The defaults mark what an event did not carry: a MSG event leaves kind, state and textLength at
// -1 and pts empty.
struct Event {
    int type = -1;
    int kind = -1, state = -1;
    uint32_t user = 0;
    std::vector<POINT> pts;
    _CONTAINERARCDATA arc{};
    std::string text;
    int textLength = -1;
    RECT rect{};
    UINT msg = 0;
};

// What the callbacks saw, in order of arrival. Its address goes in as the callback's user pointer,
// so it has to stay in place while the callback may still be called.
struct Recorder {
    std::vector<Event> events;
    std::vector<std::string> order; // who saw an owner message first
    // Drops the MSG events, which carry no object, so that a gesture's BEGIN, PROCESS and END can
    // be counted and indexed directly.
    std::vector<Event> draws() const {
        std::vector<Event> v;
        for (const Event &e : events)
            if (e.type == CONTAINER_EVENT_DRAW) v.push_back(e);
        return v;
    }
    int count(int state) const {
        int n = 0;
        // The condition adds 0 or 1. The type test comes with the state test because a MSG event
        // has no state of its own.
        for (const Event &e : events) n += e.type == CONTAINER_EVENT_DRAW && e.state == state;
        return n;
    }
};

// Turns the callback's untyped data into an Event. The type picks the struct behind the pointer,
// and for a draw event nObjectType picks the struct behind pObjectData. A wrong struct size is
// recorded as a failure without stopping the test.
Event Decode(CONTAINEREVENTTYPE type, void *data) {
    Event e;
    e.type = type;
    // The data of a MSG event is another struct, so this case has to return before the cast to
    // object data below.
    if (type == CONTAINER_EVENT_MSG) {
        auto *m = static_cast<_CONTAINERMSGDATA *>(data);
        EXPECT_EQ(m->uStructSize, uint32_t(CONTAINERMSGDATA_SIZE));
        e.msg = m->uMsg;
        return e;
    }
    auto *o = static_cast<_CONTAINEROBJECTDATA *>(data);
    EXPECT_EQ(o->uStructSize, uint32_t(CONTAINEROBJECTDATA_SIZE));
    e.kind = static_cast<int>(o->nObjectType);
    e.state = static_cast<int>(o->nState);
    e.user = o->dwUserValue;
    // Casting to int cuts the fraction off towards zero. Container points are whole numbers, held
    // in the doubles of a vector point.
    auto pt = [](const _VECTORPOINT &v) { return POINT{static_cast<int>(v.x), static_cast<int>(v.y)}; };
    switch (e.kind) {
    case CONTAINER_OBJECT_TYPE_POLYLINE: {
        auto *d = static_cast<_CONTAINERPOLYLINEDATA *>(o->pObjectData);
        for (int i = 0; i < d->nCount; ++i) e.pts.push_back(pt(d->pPoints[i]));
        break;
    }
    case CONTAINER_OBJECT_TYPE_ARC: e.arc = *static_cast<_CONTAINERARCDATA *>(o->pObjectData); break;
    case CONTAINER_OBJECT_TYPE_TEXT: {
        auto *t = static_cast<_CONTAINERTEXTDATA *>(o->pObjectData);
        EXPECT_EQ(t->uStructSize, uint32_t(CONTAINERTEXTDATA_SIZE));
        // A null text leaves the string empty; building a std::string from a null pointer is
        // undefined.
        if (t->pszText) e.text = t->pszText;
        e.textLength = t->nLength;
        e.rect = t->rcText;
        break;
    }
    default: {
        auto *d = static_cast<_CONTAINERPOINTSDATA *>(o->pObjectData);
        // The kinds that share the points struct differ in how many entries count: one for a
        // point, four for a Bézier (start, two controls, end), two for a line, rectangle, square,
        // circle or ellipse.
        const int n = e.kind == CONTAINER_OBJECT_TYPE_POINT ? 1 : e.kind == CONTAINER_OBJECT_TYPE_BEZIER ? 4 : 2;
        for (int i = 0; i < n; ++i) e.pts.push_back(pt(d->pt[i]));
        break;
    }
    }
    return e;
}

// The user callback of the fixture. It leaves order alone, so an entry there comes from the
// automation callback or from the owner's window procedure.
int UserCallback(HCONTAINER, CONTAINEREVENTTYPE type, void *data, void *user) {
    auto *r = static_cast<Recorder *>(user);
    r->events.push_back(Decode(type, data));
    return 0;
}

// Records like UserCallback and also notes each MSG event in order, which lets a test compare its
// turn with the owner's.
int AutomationCallback(HCONTAINER, CONTAINEREVENTTYPE type, void *data, void *user) {
    auto *r = static_cast<Recorder *>(user);
    r->events.push_back(Decode(type, data));
    if (type == CONTAINER_EVENT_MSG) r->order.push_back("automation");
    return 0;
}

// A window procedure gets no user pointer, so the recorder reaches it through this global. Null
// means that nothing is noted.
Recorder *g_ownerSaw = nullptr;
// The window procedure that the container subclasses. It paints its background plain white, so a
// test knows the exact pixels that lie under an outline after a repaint.
LRESULT OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (g_ownerSaw && m == WM_USER + 5) g_ownerSaw->order.push_back("owner");
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        FillRect(dc, &ps.rcPaint, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        EndPaint(h, &ps);
        return 0;
    }
    // A nonzero answer says that the background is done, which leaves all painting to WM_PAINT.
    if (m == WM_ERASEBKGND) return 1;
    return DefWindowProcA(h, m, w, l);
}

// The size of the owner window. It is a popup without a border, so the client area is just as
// large and the pixels run from 0 to 199 and from 0 to 149.
constexpr int kW = 200, kH = 150;

// Gives each test a fresh window with a container bound to it, rec as its callback's record and
// limits that cover the whole client area. The helpers drive the container through mouse messages
// to the window, the way a user would, and the tests read the outcome from rec and from the
// pixels.
class Container : public ::testing::Test {
protected:
    HWND owner = nullptr;
    HCONTAINER c = nullptr;
    Recorder rec;
    void SetUp() override {
        YxTestSetScreen(24, 1024, 768, nullptr, 0);
        YxTestResetInput();
        WNDCLASSA wc{};
        // A window class needs this style for its windows to get WM_LBUTTONDBLCLK, which ends
        // polylines, Béziers, texts and edits.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = OwnerProc;
        wc.hInstance = reinterpret_cast<HINSTANCE>(uintptr_t(0x72000));
        wc.lpszClassName = "YxCtOwner";
        // The class outlives the test that registers it. For a later test in the same process the
        // name is already taken and the call fails harmlessly, so the result is not checked.
        RegisterClassA(&wc);
        owner = CreateWindowExA(0, "YxCtOwner", "o", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr, nullptr,
                                wc.hInstance, nullptr);
        ASSERT_NE(owner, nullptr);
        YxTestPump();
        // The order matters: Init makes the handle and Create binds it to the window. Before that,
        // the other calls answer 0.
        ASSERT_EQ(Y_ContainerInit(&c), 1);
        ASSERT_EQ(Y_ContainerCreate(c, owner), 1);
        ASSERT_EQ(Y_ContainerSetCallback(c, UserCallback, &rec), 1);
        // The limits include their last pixel, hence 199 and 149 rather than 200 and 150.
        Limits(0, 0, kW - 1, kH - 1);
    }
    // Frees the container while its window still exists. A test that has freed the container
    // itself sets c to null, so it is not freed a second time here.
    void TearDown() override {
        if (c) Y_ContainerFree(c);
        if (IsWindow(owner)) DestroyWindow(owner);
    }
    // The mask names just the limits, so the other metrics keep their values. A failed ASSERT in a
    // helper returns from the helper, not from the test that called it.
    void Limits(int l, int t, int r, int b) {
        _CONTAINERMETRICS m{};
        m.dwMask = CMF_LIMITS;
        m.rcLimit = RECT{l, t, r, b};
        ASSERT_EQ(Y_ContainerSetMetrics(c, &m), 1);
    }
    void Kind(int k) { ASSERT_EQ(Y_ContainerSetObjectType(c, k), 1); }
    void Down(int x, int y, WPARAM keys = MK_LBUTTON) { YxTestMouse(owner, WM_LBUTTONDOWN, x, y, keys); }
    // The left button counts as held unless the caller passes 0 for the keys, as the cursor tests
    // do for a plain hover.
    void MoveTo(int x, int y, WPARAM keys = MK_LBUTTON) { YxTestMouse(owner, WM_MOUSEMOVE, x, y, keys); }
    void Up(int x, int y) { YxTestMouse(owner, WM_LBUTTONUP, x, y, 0); }
    // One press, one move and one release. For a simple kind such as a line this gives exactly one
    // BEGIN, one PROCESS and one END.
    void Drag(POINT a, POINT b) {
        Down(a.x, a.y);
        MoveTo(b.x, b.y);
        Up(b.x, b.y);
    }
    // The message sequence of a real double-click: the second press arrives as WM_LBUTTONDBLCLK in
    // place of a second WM_LBUTTONDOWN. The first press is still an ordinary one, and the
    // container acts on it as such.
    void DoubleClick(int x, int y) {
        Down(x, y);
        Up(x, y);
        YxTestMouse(owner, WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
        Up(x, y);
    }
    // The client area as rows of three bytes a pixel, red first and without padding, so pixel (x,
    // y) starts at (y * kW + x) * 3.
    std::vector<uint8_t> Pixels() {
        std::vector<uint8_t> v(size_t(kW) * kH * 3);
        EXPECT_TRUE(YxTestReadWindow(owner, 0, 0, kW, kH, v.data()));
        return v;
    }
    // Searches from the end, so it gives the newest draw event in that state. If there is none it
    // records a failure and returns a default Event, whose pts are empty.
    Event Last(int state) {
        for (auto it = rec.events.rbegin(); it != rec.events.rend(); ++it)
            if (it->type == CONTAINER_EVENT_DRAW && it->state == state) return *it;
        ADD_FAILURE() << "no event in state " << state;
        return Event{};
    }
};

bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

// Finds the edit control that a text drag opens. The lambda has to be a plain function pointer and
// cannot capture, so the address of found travels in the LPARAM. Null means that the window has no
// child.
HWND FirstChild(HWND parent) {
    HWND found = nullptr;
    EnumChildWindows(
        parent,
        [](HWND h, LPARAM l) -> BOOL {
            *reinterpret_cast<HWND *>(l) = h;
            // FALSE ends the enumeration at the first child; with TRUE, found would end up as the
            // last one.
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// ---- handles ------------------------------------------------------------------

TEST(ContainerHandle, UnboundForgedFreedAndOrphanedHandles) {
    // Taken before the first handle is made and compared at the end, so a GDI object or window
    // left behind by any step shows up as a difference.
    YxLiveCounts start{};
    YxTestLiveCounts(&start);
    HCONTAINER h = nullptr;
    ASSERT_EQ(Y_ContainerInit(&h), 1);
    // never bound: only Create works
    POINT p{1, 1};
    int kind = -1;
    // Neither TRUE nor FALSE, so a refused call that wrote to its output would be noticed. The -1
    // in kind serves the same end.
    BOOL flag = 7;
    EXPECT_EQ(Y_ContainerIsValid(h), 0);
    EXPECT_EQ(Y_ContainerReset(h), 0);
    EXPECT_EQ(Y_ContainerSetObjectType(h, 2), 0);
    EXPECT_EQ(Y_ContainerGetObjectType(h, &kind), 0);
    EXPECT_EQ(Y_ContainerIsEnabled(h, &flag), 0);
    EXPECT_EQ(Y_ContainerToScreen(h, &p), 0);
    EXPECT_EQ(Y_ContainerUpdate(h, nullptr), 0);
    EXPECT_EQ(kind, -1);
    EXPECT_EQ(flag, 7);
    // a record that looks like a handle but was never given out
    struct {
        uint32_t reserved, signature;
        void *state;
    } forged{0, 0x6C726F59u /* "Yorl" */, nullptr};
    auto *fake = reinterpret_cast<HCONTAINER>(&forged);
    // The fields look right but the state pointer is null. The answer has to come from knowing
    // which handles were given out, since going by the contents would lead to that pointer.
    EXPECT_EQ(Y_ContainerIsValid(fake), 0);
    EXPECT_EQ(Y_ContainerFree(fake), 0);
    EXPECT_EQ(Y_ContainerCreate(fake, nullptr), 0);
    EXPECT_EQ(Y_ContainerIsValid(nullptr), 0);

    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "YxCtPlain";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "YxCtPlain", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    // A value that is no window is a parameter error, not the 0 of a bad handle. The handle stays
    // unbound and usable: the next Create on it succeeds.
    EXPECT_EQ(Y_ContainerCreate(h, reinterpret_cast<HWND>(uintptr_t(0x1234))), YX_ERR_PARAMETER);
    ASSERT_EQ(Y_ContainerCreate(h, w), 1);
    EXPECT_EQ(Y_ContainerIsValid(h), 1);
    // The binding leaves a property on the window, which is gone again once the container is
    // freed.
    EXPECT_NE(GetPropA(w, "(YORVEX CONTAINER)"), nullptr);
    // the usual teardown: the window goes first, the handle is still freed
    DestroyWindow(w);
    // Without its window the handle answers as an unbound one does, yet it still owns its record,
    // so the one Free that follows succeeds.
    EXPECT_EQ(Y_ContainerIsValid(h), 0);
    EXPECT_EQ(Y_ContainerReset(h), 0);
    EXPECT_EQ(Y_ContainerFree(h), 1);
    // freed: never read again
    EXPECT_EQ(Y_ContainerIsValid(h), 0);
    EXPECT_EQ(Y_ContainerFree(h), 0);
    YxLiveCounts end{};
    YxTestLiveCounts(&end);
    EXPECT_EQ(end.nGdiObjects, start.nGdiObjects);
    EXPECT_EQ(end.nWindows, start.nWindows);
}

TEST_F(Container, FreeLetsGoOfTheWindowAndEverythingMade) {
    // Read while bound: the container has put its own window procedure in front of OwnerProc and
    // has to put OwnerProc back when it is freed.
    WNDPROC before = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(owner, GWLP_WNDPROC));
    EXPECT_NE(before, OwnerProc) << "subclassed";
    ASSERT_EQ(Y_ContainerFree(c), 1);
    c = nullptr;
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(owner, GWLP_WNDPROC)), OwnerProc);
    EXPECT_EQ(GetPropA(owner, "(YORVEX CONTAINER)"), nullptr);
    // a second container on the same window, a text edit open, freed: nothing stays
    YxLiveCounts start{};
    // The counts start after the first container is gone. The owner window is in both counts, so a
    // difference comes from the second container alone.
    YxTestLiveCounts(&start);
    ASSERT_EQ(Y_ContainerInit(&c), 1);
    ASSERT_EQ(Y_ContainerCreate(c, owner), 1);
    Limits(0, 0, kW - 1, kH - 1);
    Kind(CONTAINER_OBJECT_TYPE_TEXT);
    Drag({10, 10}, {80, 40});
    // Makes sure that there is an open edit control for Free to clean up; without one the counts
    // below would prove little.
    EXPECT_NE(FirstChild(owner), nullptr);
    ASSERT_EQ(Y_ContainerFree(c), 1);
    c = nullptr;
    YxLiveCounts end{};
    YxTestLiveCounts(&end);
    EXPECT_EQ(end.nGdiObjects, start.nGdiObjects);
    EXPECT_EQ(end.nWindows, start.nWindows);
}

// Frees the container from inside its own event. The call that sent the event is still running on
// the state, whose depth and freed members put off deleting the record until that call has
// finished.
int FreeingCallback(HCONTAINER h, CONTAINEREVENTTYPE type, void *, void *) {
    if (type == CONTAINER_EVENT_DRAW) Y_ContainerFree(h);
    return 0;
}

TEST_F(Container, ACallbackMayFreeTheContainer) {
    Kind(CONTAINER_OBJECT_TYPE_LINE);
    ASSERT_EQ(Y_ContainerSetCallback(c, FreeingCallback, nullptr), 1);
    Down(10, 10); // BEGIN frees it
    MoveTo(20, 20);
    Up(20, 20);
    // c still holds the old pointer value here. Asking about it has to answer 0, as for any freed
    // handle.
    EXPECT_EQ(Y_ContainerIsValid(c), 0);
    EXPECT_EQ(GetPropA(owner, "(YORVEX CONTAINER)"), nullptr);
    // Keeps TearDown from freeing the handle again.
    c = nullptr;
}

// ---- metrics, mapping, callbacks ------------------------------------------------

TEST_F(Container, MetricsDefaultsMaskAndRoundTrip) {
    _CONTAINERMETRICS m;
    // A byte pattern makes an untouched member recognisable: crBorderColor has to read 0x5A5A5A5A
    // after a call with an empty mask.
    std::memset(&m, 0x5A, sizeof m);
    m.dwMask = 0;
    EXPECT_EQ(Y_ContainerGetMetrics(c, &m), 1);
    EXPECT_EQ(m.crBorderColor, 0x5A5A5A5Au) << "mask 0 fills nothing";
    m = _CONTAINERMETRICS{};
    // Sets the nine low mask bits, so the members checked below are all filled in, here with the
    // defaults of a new container.
    m.dwMask = 0x1FF;
    ASSERT_EQ(Y_ContainerGetMetrics(c, &m), 1);
    EXPECT_EQ(m.crBorderColor, 0u);
    EXPECT_EQ(m.nHandleWidth, 4);
    EXPECT_EQ(m.nHandleHeight, 4);
    EXPECT_EQ(m.crHandleColor, 0u);
    EXPECT_TRUE(m.bEnableHandles);
    EXPECT_EQ(m.lfFont.lfHeight, 14);
    EXPECT_EQ(m.lfFont.lfWeight, 400);
    EXPECT_STREQ(m.lfFont.lfFaceName, "Times New Roman");
    EXPECT_EQ(m.uTextAlign, uint32_t(CTA_LEFT));
    EXPECT_EQ(m.hPalette, nullptr);
    int kind = -1;
    ASSERT_EQ(Y_ContainerGetObjectType(c, &kind), 1);
    EXPECT_EQ(kind, CONTAINER_OBJECT_TYPE_POINT);
    // only the masked members change
    _CONTAINERMETRICS s{};
    s.dwMask = CMF_BORDERCOLOR | CMF_HANDLEWIDTH;
    s.crBorderColor = RGB(1, 2, 3);
    s.nHandleWidth = 9;
    // Set but left out of the mask, so it has to be ignored: the height still reads 4 below while
    // the width becomes 9.
    s.nHandleHeight = 11;
    ASSERT_EQ(Y_ContainerSetMetrics(c, &s), 1);
    m.dwMask = 0x1FF;
    ASSERT_EQ(Y_ContainerGetMetrics(c, &m), 1);
    EXPECT_EQ(m.crBorderColor, RGB(1, 2, 3));
    EXPECT_EQ(m.nHandleWidth, 9);
    EXPECT_EQ(m.nHandleHeight, 4);
    EXPECT_EQ(Y_ContainerSetMetrics(c, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_ContainerGetMetrics(c, nullptr), YX_ERR_PARAMETER);
}

TEST_F(Container, MappingRoundsAsMulDivAndScalarsTruncate) {
    // Doubles x and leaves y alone, so a mix-up of the axes or of numerator and denominator
    // changes a result below.
    _VECTORPOINT num{2, 1, 1, 0}, den{1, 1, 1, 0};
    ASSERT_EQ(Y_ContainerSetScalar(c, &num, &den), 1);
    struct Case {
        bool toScreen;
        POINT in, out;
    } cases[] = {
        {true, {7, 3}, {14, 3}},
        {false, {15, 3}, {8, 3}}, // 7.5 rounds up
        {false, {14, 5}, {7, 5}},
        {false, {-15, 0}, {-8, 0}},
    };
    // On the way back the scale is inverted: 15 * 1 / 2 = 7.5 gives 8 and -15 gives -8, so halves
    // go away from zero on both sides.
    for (const Case &k : cases) {
        POINT p = k.in;
        ASSERT_EQ(k.toScreen ? Y_ContainerToScreen(c, &p) : Y_ScreenToContainer(c, &p), 1);
        EXPECT_TRUE(Same(p, k.out)) << k.in.x << " -> " << p.x << "," << p.y;
    }
    // 1.9 is used as 1
    num = _VECTORPOINT{1.9, 3.7, 1, 0};
    den = _VECTORPOINT{1, 2, 1, 0};
    ASSERT_EQ(Y_ContainerSetScalar(c, &num, &den), 1);
    _VECTORPOINT n{}, d{};
    ASSERT_EQ(Y_ContainerGetScalar(c, &n, &d), 1);
    EXPECT_EQ(n.x, 1.0);
    EXPECT_EQ(n.y, 3.0);
    EXPECT_EQ(d.y, 2.0);
    POINT p{10, 10};
    Y_ContainerToScreen(c, &p);
    // y is 10 * 3 / 2 = 15. With the fraction of 3.7 kept it would have been 18.5.
    EXPECT_TRUE(Same(p, POINT{10, 15}));
    // With both pointers null the answer is 0, while GetOffset answers a parameter error in the
    // same case. One null pointer alone is accepted, as the call after the refusal shows.
    EXPECT_EQ(Y_ContainerGetScalar(c, nullptr, nullptr), 0);
    // a zero would divide by zero: refused, the scalar stays
    den.x = 0.5;
    // The check has to come after the truncation: 0.5 is not zero, but it becomes 0 once it is cut
    // to a whole number.
    EXPECT_EQ(Y_ContainerSetScalar(c, &num, &den), YX_ERR_PARAMETER);
    ASSERT_EQ(Y_ContainerGetScalar(c, &n, nullptr), 1);
    EXPECT_EQ(n.y, 3.0);
    // the offset is given in window pixels at the current scale
    num = _VECTORPOINT{2, 2, 1, 0};
    den = _VECTORPOINT{1, 1, 1, 0};
    ASSERT_EQ(Y_ContainerSetScalar(c, &num, &den), 1);
    // The offset is taken off after scaling: 5 * 2 - 10 = 0 and 10 * 2 - 20 = 0. Scaling the
    // offset as well would give -10 and -20.
    ASSERT_EQ(Y_ContainerSetOffset(c, 10, 20, 0), 1);
    p = POINT{5, 10};
    Y_ContainerToScreen(c, &p);
    EXPECT_TRUE(Same(p, POINT{0, 0})) << p.x << "," << p.y;
}

TEST_F(Container, OffsetNotifiesTheAutomationCallbackOnce) {
    Recorder autoRec;
    ASSERT_EQ(Y_ContainerSetAutomationCallback(c, AutomationCallback, &autoRec), 1);
    ASSERT_EQ(Y_ContainerSetOffset(c, 10, 20, 5), 1);
    // Differs from the call before in z alone. With x and y unchanged nothing is stored or
    // announced, so z stays 5 and there is one offset event, not two.
    ASSERT_EQ(Y_ContainerSetOffset(c, 10, 20, 9), 1);
    double x = 0, y = 0, z = 0;
    ASSERT_EQ(Y_ContainerGetOffset(c, &x, &y, &z), 1);
    EXPECT_EQ(z, 5.0);
    int offsets = 0;
    // The automation callback also gets the owner's window messages as MSG events, so the message
    // number has to be compared as well.
    for (const Event &e : autoRec.events) offsets += e.type == CONTAINER_EVENT_MSG && e.msg == CONTAINER_MSG_OFFSET;
    EXPECT_EQ(offsets, 1);
    EXPECT_TRUE(rec.events.empty()) << "MSG events reach the automation callback only";
    // At least one output has to be given; those left null are skipped.
    EXPECT_EQ(Y_ContainerGetOffset(c, nullptr, nullptr, nullptr), YX_ERR_PARAMETER);
    ASSERT_EQ(Y_ContainerGetOffset(c, nullptr, &y, nullptr), 1);
    EXPECT_EQ(y, 20.0);
}

TEST_F(Container, CallbacksOwnerMessagesAndRefusals) {
    EXPECT_EQ(Y_ContainerSetCallback(c, nullptr, nullptr), YX_ERR_PARAMETER);
    CONTAINERCALLBACK cb = nullptr;
    void *user = nullptr;
    ASSERT_EQ(Y_ContainerGetCallback(c, &cb, &user), 1);
    EXPECT_EQ(cb, UserCallback) << "the old callback stays";
    EXPECT_EQ(user, &rec);
    EXPECT_EQ(Y_ContainerGetCallback(c, &cb, nullptr), YX_ERR_PARAMETER);
    // the owner's message reaches the automation callback before the owner
    Recorder autoRec;
    ASSERT_EQ(Y_ContainerSetAutomationCallback(c, AutomationCallback, &autoRec), 1);
    // A null automation callback answers 1, unlike a null user callback, but it does not remove
    // the old one: the message sent below still reaches autoRec.
    EXPECT_EQ(Y_ContainerSetAutomationCallback(c, nullptr, nullptr), 1);
    g_ownerSaw = &autoRec;
    // SendMessageA returns once the message has been handled, so the global can be cleared right
    // after it. DefWindowProcA does nothing with a message in the WM_USER range.
    SendMessageA(owner, WM_USER + 5, 0, 0);
    g_ownerSaw = nullptr;
    // Two entries mean that each of them saw the message exactly once: the callback's look at it
    // did not keep it from the owner.
    ASSERT_EQ(autoRec.order.size(), 2u);
    EXPECT_EQ(autoRec.order[0], "automation");
    EXPECT_EQ(autoRec.order[1], "owner");
    EXPECT_TRUE(rec.events.empty());
    // kinds outside 0-10 never reach the cursor table
    for (int k : {-1, 11, 1000}) {
        HCURSOR cur = nullptr;
        EXPECT_EQ(Y_ContainerSetObjectType(c, k), YX_ERR_PARAMETER);
        EXPECT_EQ(Y_ContainerSetObjectCursor(c, k, LoadCursorA(nullptr, IDC_CROSS)), YX_ERR_PARAMETER);
        EXPECT_EQ(Y_ContainerGetObjectCursor(c, k, &cur), YX_ERR_PARAMETER);
    }
    int kind = -1;
    Y_ContainerGetObjectType(c, &kind);
    EXPECT_EQ(kind, CONTAINER_OBJECT_TYPE_POINT);
    // disabled: no reset, no update, no edit
    ASSERT_EQ(Y_ContainerSetEnabled(c, FALSE), 1);
    EXPECT_EQ(Y_ContainerReset(c), YX_ERR_CONTAINER_OPERATION);
    EXPECT_EQ(Y_ContainerUpdate(c, nullptr), YX_ERR_CONTAINER_OPERATION);
    _CONTAINERPOINTSDATA d{};
    _CONTAINEROBJECTDATA o{CONTAINEROBJECTDATA_SIZE, CONTAINER_OBJECT_TYPE_LINE, &d, 0, 0};
    EXPECT_EQ(Y_ContainerEditObject(c, &o), YX_ERR_CONTAINER_OPERATION);
    // The kind can still be set while the container is disabled; what is switched off is the
    // interaction.
    Kind(CONTAINER_OBJECT_TYPE_LINE);
    Drag({10, 10}, {50, 50});
    EXPECT_TRUE(rec.events.empty()) << "a disabled container ignores the mouse";
    // Starts as TRUE, so the check below fails unless the call really writes FALSE.
    BOOL on = TRUE;
    ASSERT_EQ(Y_ContainerIsEnabled(c, &on), 1);
    EXPECT_FALSE(on);
}

TEST_F(Container, CursorsFollowTheKindAndTheEditMode) {
    HCURSOR cross = LoadCursorA(nullptr, IDC_CROSS);
    ASSERT_EQ(Y_ContainerSetObjectCursor(c, CONTAINER_OBJECT_TYPE_LINE, cross), 1);
    HCURSOR mine = nullptr;
    ASSERT_EQ(Y_ContainerGetObjectCursor(c, CONTAINER_OBJECT_TYPE_LINE, &mine), 1);
    ASSERT_NE(mine, nullptr);
    // The getter hands out a copy. Destroying it leaves the container's own cursor intact, which
    // the hover below goes on to show.
    EXPECT_NE(mine, cross) << "a copy the caller destroys";
    EXPECT_TRUE(DestroyCursor(mine));
    Kind(CONTAINER_OBJECT_TYPE_LINE);
    // A move without a button makes the window ask for its cursor, and the container answers with
    // the one for the current kind.
    YxTestMouse(owner, WM_MOUSEMOVE, 30, 30, 0);
    YxTestCursorInfo ci{};
    YxTestCursorState(&ci);
    const HCURSOR lineCursor = ci.hCursor;
    ASSERT_NE(lineCursor, nullptr);
    Kind(CONTAINER_OBJECT_TYPE_RECT);
    YxTestMouse(owner, WM_MOUSEMOVE, 31, 30, 0);
    YxTestCursorState(&ci);
    EXPECT_NE(ci.hCursor, lineCursor) << "each kind has its own cursor";
    // edit mode: the move arrow off a handle, the cross on one
    _CONTAINERPOINTSDATA d{};
    d.pt[0] = _VECTORPOINT{40, 40, 0, 0};
    d.pt[1] = _VECTORPOINT{100, 90, 0, 0};
    _CONTAINEROBJECTDATA o{CONTAINEROBJECTDATA_SIZE, CONTAINER_OBJECT_TYPE_RECT, &d, 0, 0};
    ASSERT_EQ(Y_ContainerEditObject(c, &o), 1);
    // The middle of the rectangle, well away from the small handles at its corners.
    YxTestMouse(owner, WM_MOUSEMOVE, 70, 60, 0);
    YxTestCursorState(&ci);
    const HCURSOR off = ci.hCursor;
    // the cursor request comes before the move that finds the handle
    YxTestMouse(owner, WM_MOUSEMOVE, 41, 41, 0);
    // The move before this one found the handle at (40, 40) after its cursor request had been
    // answered, so the cross shows with this second move.
    YxTestMouse(owner, WM_MOUSEMOVE, 42, 41, 0);
    YxTestCursorState(&ci);
    EXPECT_NE(ci.hCursor, off);
    EXPECT_NE(ci.hCursor, nullptr);
}

TEST_F(Container, OwnerDrawReportsButDrawsNothingAndUpdatesCanPause) {
    ASSERT_EQ(Y_ContainerSetOwnerDraw(c, TRUE, 0), 1);
    BOOL on = FALSE;
    ASSERT_EQ(Y_ContainerIsOwnerDraw(c, &on), 1);
    EXPECT_TRUE(on);
    // With owner draw on there is no outline of the container's own to refresh, so the call is
    // refused.
    EXPECT_EQ(Y_ContainerUpdate(c, nullptr), YX_ERR_CONTAINER_OPERATION);
    Kind(CONTAINER_OBJECT_TYPE_RECT);
    const auto before = Pixels();
    Down(20, 20);
    MoveTo(90, 70);
    EXPECT_EQ(Pixels(), before) << "the owner draws";
    Up(90, 70);
    EXPECT_EQ(rec.count(CONTAINER_STATE_BEGIN), 1);
    EXPECT_EQ(rec.count(CONTAINER_STATE_END), 1);
    ASSERT_EQ(Y_ContainerSetOwnerDraw(c, FALSE, 0), 1);
    // paused updates answer 1 and invalidate nothing; a reset resumes them
    ValidateRect(owner, nullptr);
    ASSERT_EQ(Y_ContainerEnableUpdate(c, FALSE), 1);
    EXPECT_EQ(Y_ContainerUpdate(c, nullptr), 1);
    RECT r{};
    // The window was validated just before, so an empty update region proves that the paused call
    // invalidated nothing.
    EXPECT_FALSE(GetUpdateRect(owner, &r, FALSE));
    ASSERT_EQ(Y_ContainerReset(c), 1);
    const RECT part{10, 10, 30, 30};
    EXPECT_EQ(Y_ContainerUpdate(c, &part), 1);
    ASSERT_TRUE(GetUpdateRect(owner, &r, FALSE));
    // Just the given rectangle is invalidated, not the whole window.
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 30);
}

// ---- gestures ------------------------------------------------------------------

TEST_F(Container, DragGesturesGiveTheirEvents) {
    struct Case {
        const char *name;
        int kind;
        POINT from, to;
        std::vector<POINT> end; // points of the END event
    } cases[] = {
        {"square", CONTAINER_OBJECT_TYPE_SQUARE, {10, 10}, {20, 13}, {{10, 10}, {18, 18}}},
        {"square upward", CONTAINER_OBJECT_TYPE_SQUARE, {50, 50}, {50, 40}, {{50, 50}, {42, 42}}},
        // sqrt(200) = 14.1 -> 14 * 0.707 = 9.9 -> 10
        {"circle", CONTAINER_OBJECT_TYPE_CIRCLE, {60, 60}, {70, 50}, {{60, 60}, {70, 50}}},
        {"rectangle", CONTAINER_OBJECT_TYPE_RECT, {10, 20}, {40, 25}, {{10, 20}, {40, 25}}},
        {"ellipse up-left", CONTAINER_OBJECT_TYPE_ELLIPSE, {40, 40}, {5, 8}, {{40, 40}, {5, 8}}},
        {"line", CONTAINER_OBJECT_TYPE_LINE, {3, 4}, {100, 120}, {{3, 4}, {100, 120}}},
        {"point", CONTAINER_OBJECT_TYPE_POINT, {30, 30}, {33, 35}, {{33, 35}}},
        // a square whose corner would leave the limits keeps its last corner
        {"square at the edge", CONTAINER_OBJECT_TYPE_SQUARE, {195, 100}, {199, 130}, {{195, 100}, {195, 100}}},
        // moves are clamped into the limits
        {"line past the edge", CONTAINER_OBJECT_TYPE_LINE, {150, 100}, {250, 180}, {{150, 100}, {199, 149}}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        rec.events.clear();
        Kind(k.kind);
        // A square takes its side from the length of the drag: 10 pixels up is 10 * 0.707 = 7.07,
        // and the corner lands 8 away, on the next whole number up. For the drag at the edge the
        // side would be over 20, which passes the limit of 199, so both END points stay at the
        // press.
        Drag(k.from, k.to);
        const auto draws = rec.draws();
        // One event for each mouse message. An ASSERT is needed because the lines below index the
        // list.
        ASSERT_EQ(draws.size(), 3u);
        EXPECT_EQ(draws[0].state, CONTAINER_STATE_BEGIN);
        EXPECT_EQ(draws[1].state, CONTAINER_STATE_PROCESS);
        EXPECT_EQ(draws[2].state, CONTAINER_STATE_END);
        EXPECT_EQ(draws[2].kind, k.kind);
        ASSERT_EQ(draws[2].pts.size(), k.end.size());
        for (size_t i = 0; i < k.end.size(); ++i)
            EXPECT_TRUE(Same(draws[2].pts[i], k.end[i]))
                << i << ": " << draws[2].pts[i].x << "," << draws[2].pts[i].y;
    }
    // a press outside the limits does nothing
    rec.events.clear();
    Limits(10, 10, 100, 100);
    Kind(CONTAINER_OBJECT_TYPE_LINE);
    // The press at x = 5 lies left of the limit of 10. Moving inside afterwards does not start an
    // object; it takes a press inside.
    Drag({5, 50}, {50, 50});
    EXPECT_TRUE(rec.events.empty());
}

TEST_F(Container, PolylineEndsOnADoubleClickWithItsPointTwice) {
    Kind(CONTAINER_OBJECT_TYPE_POLYLINE);
    Down(10, 10);
    MoveTo(30, 12);
    Up(30, 12);
    Down(50, 40);
    Up(50, 40);
    EXPECT_EQ(rec.count(CONTAINER_STATE_END), 0) << "a release does not end a polyline";
    // Its first press adds (80, 60) as a point of its own, and the double-click message adds the
    // same place again before it ends the line.
    DoubleClick(80, 60);
    ASSERT_EQ(rec.count(CONTAINER_STATE_END), 1);
    const Event end = Last(CONTAINER_STATE_END);
    const std::vector<POINT> want{{10, 10}, {30, 12}, {50, 40}, {80, 60}, {80, 60}};
    ASSERT_EQ(end.pts.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(Same(end.pts[i], want[i])) << i;
    // Three plain presses and the double-click, which counts as a press too.
    EXPECT_EQ(rec.count(CONTAINER_STATE_BEGIN), 4) << "one BEGIN a press";
}

TEST_F(Container, RightButtonAbandonsWithAbort) {
    // begun tells whether a press and a move come before the right button; aborts is the number of
    // ABORT events it then has to give.
    struct Case {
        int kind;
        bool begun;
        int aborts;
    } cases[] = {
        {CONTAINER_OBJECT_TYPE_ARC, false, 1}, // even with nothing begun
        {CONTAINER_OBJECT_TYPE_TEXT, false, 1},
        {CONTAINER_OBJECT_TYPE_LINE, false, 0},
        {CONTAINER_OBJECT_TYPE_LINE, true, 1},
        {CONTAINER_OBJECT_TYPE_POLYLINE, true, 1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << k.kind << (k.begun ? " begun" : ""));
        Kind(k.kind);
        const auto before = Pixels();
        if (k.begun) {
            Down(20, 20);
            MoveTo(60, 50);
        }
        // Clears the events of the press and the move, so that what is counted comes from the
        // right button.
        rec.events.clear();
        YxTestMouse(owner, WM_RBUTTONDOWN, 60, 50, MK_RBUTTON);
        EXPECT_EQ(rec.count(CONTAINER_STATE_ABORT), k.aborts);
        // The press had captured the mouse. If the capture stayed, the window would go on getting
        // the mouse after the object was dropped.
        EXPECT_EQ(GetCapture(), nullptr);
        YxTestMouse(owner, WM_RBUTTONUP, 60, 50, 0);
        // The left release comes late, after the abort. It must not end an object or draw
        // anything.
        Up(60, 50);
        EXPECT_EQ(Pixels(), before) << "the outline is gone";
    }
}

TEST_F(Container, TextIsTypedAndEndedByADoubleClick) {
    Kind(CONTAINER_OBJECT_TYPE_TEXT);
    const auto before = Pixels();
    Drag({20, 30}, {120, 70});
    HWND edit = FirstChild(owner);
    ASSERT_NE(edit, nullptr);
    char cls[16] = {};
    GetClassNameA(edit, cls, sizeof cls);
    EXPECT_STRCASEEQ(cls, "EDIT");
    RECT er;
    GetWindowRect(edit, &er);
    // GetWindowRect answers in screen coordinates, so the size is compared rather than the
    // corners: 120 - 20 = 100 wide and 70 - 30 = 40 high.
    EXPECT_EQ(er.right - er.left, 100);
    EXPECT_EQ(er.bottom - er.top, 40);
    EXPECT_TRUE(GetWindowLongPtrA(edit, GWL_STYLE) & ES_MULTILINE);
    EXPECT_EQ(GetFocus(), edit);
    // The characters go straight to the edit control, as typing with the focus there would deliver
    // them.
    for (char ch : std::string("Hello")) SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(ch), 0);
    // a press while editing sends nothing
    rec.events.clear();
    Down(150, 100);
    Up(150, 100);
    EXPECT_TRUE(rec.draws().empty());
    DoubleClick(150, 100);
    ASSERT_EQ(rec.count(CONTAINER_STATE_END), 1);
    const Event end = Last(CONTAINER_STATE_END);
    EXPECT_EQ(end.text, "Hello");
    EXPECT_EQ(end.textLength, 6) << "with the terminator";
    EXPECT_EQ(end.rect.left, 20);
    EXPECT_EQ(end.rect.bottom, 70);
    EXPECT_FALSE(IsWindow(edit));
    // Destroying the edit control leaves the area it covered to be repainted. The pump lets the
    // owner do that before the pixels are compared.
    YxTestPump();
    EXPECT_EQ(Pixels(), before);
}

TEST_F(Container, TextAlignmentPicksTheEditStyle) {
    struct Case {
        uint32_t align;
        DWORD style;
    } cases[] = {{CTA_CENTER, ES_CENTER}, {CTA_RIGHT, ES_RIGHT}, {CTA_LEFT | 8, 0}};
    for (const Case &k : cases) {
        _CONTAINERMETRICS m{};
        m.dwMask = CMF_TEXTALIGN;
        m.uTextAlign = k.align;
        ASSERT_EQ(Y_ContainerSetMetrics(c, &m), 1);
        Kind(CONTAINER_OBJECT_TYPE_TEXT);
        Drag({20, 30}, {120, 70});
        HWND edit = FirstChild(owner);
        ASSERT_NE(edit, nullptr);
        // The mask keeps the two alignment bits out of the whole style. Left alignment has no bit
        // of its own, and an alignment value with an extra bit picks neither.
        EXPECT_EQ(GetWindowLongPtrA(edit, GWL_STYLE) & (ES_CENTER | ES_RIGHT), LONG_PTR(k.style)) << k.align;
        // The reset closes the edit control, so the next case's drag opens a new one with its own
        // style.
        ASSERT_EQ(Y_ContainerReset(c), 1);
        EXPECT_FALSE(IsWindow(edit));
    }
}

// ---- arcs ------------------------------------------------------------------------

// What Python makes of the start angle of each pointer position about a centre.
std::vector<int> PythonAngles(const std::vector<POINT> &d) {
    std::ostringstream cmd;
    cmd << "/usr/bin/python3 -c 'import math\nfor dx, dy in [";
    for (const POINT &p : d) cmd << "(" << p.x << "," << p.y << "),";
    // The minus sign turns the angle counter-clockwise, since y grows downwards in a window: (0,
    // -40) is straight up and gives 90, while (0, 40) would give -90. The fraction is cut off, not
    // rounded.
    cmd << "]: print(int(math.fmod(math.trunc(-math.atan2(dy, dx) * 180 / math.pi), 360)))'";
    std::istringstream out(pnm_oracle::Capture(cmd.str()));
    std::vector<int> v;
    int a;
    while (out >> a) v.push_back(a);
    return v;
}

TEST_F(Container, ArcStartAnglesAgreeWithAtan2) {
    // Covers all four quadrants and both sides of the half circle, where the sign flips: (-40, -1)
    // gives 178 and (-30, 1) gives -178.
    const std::vector<POINT> d{{30, 0}, {30, -30}, {0, -40}, {-25, -10}, {-30, 1}, {-20, 20}, {1, 35},
                               {17, 9}, {40, -3}, {-40, -1}, {5, -45}, {-3, 44}, {22, -41}};
    const std::vector<int> want = PythonAngles(d);
    // If Python is missing or fails, the list comes back short. The test stops here rather than
    // index past its end.
    ASSERT_EQ(want.size(), d.size());
    Kind(CONTAINER_OBJECT_TYPE_ARC);
    const POINT centre{100, 75};
    for (size_t i = 0; i < d.size(); ++i) {
        SCOPED_TRACE(testing::Message() << d[i].x << "," << d[i].y);
        rec.events.clear();
        Down(centre.x, centre.y);
        MoveTo(centre.x + d[i].x, centre.y + d[i].y);
        Up(centre.x + d[i].x, centre.y + d[i].y);
        // The first drag of an arc fixes the start and gives no END, so the result is read from
        // its last PROCESS event.
        const Event e = Last(CONTAINER_STATE_PROCESS);
        EXPECT_EQ(int(e.arc.dStartAngle), want[i]);
        EXPECT_NEAR(e.arc.dRadius, std::hypot(d[i].x, d[i].y), 1e-9);
        EXPECT_EQ(e.arc.uStructSize, uint32_t(CONTAINERARCDATA_SIZE));
        ASSERT_EQ(Y_ContainerReset(c), 1); // drops the half-made arc
    }
}

TEST_F(Container, ArcTurnsPastHalfACircleAndEndsWithItsSweep) {
    Kind(CONTAINER_OBJECT_TYPE_ARC);
    const POINT o{100, 75};
    // phase A: the start, carried counter-clockwise from 0 round to 270
    Down(o.x, o.y);
    // The steps are small enough to follow the turn across the half circle: the raw angle goes
    // from 178 at (-40, -1) to -172 at (-40, 5). From there 360 is added, which makes it 187 and
    // takes the last point, raw -90, to 270.
    const POINT path[] = {{40, 0}, {30, -30}, {0, -40}, {-30, -30}, {-40, -1}, {-40, 5}, {-30, 30}, {0, 40}};
    for (POINT p : path) MoveTo(o.x + p.x, o.y + p.y);
    Up(o.x, o.y + 40);
    Event e = Last(CONTAINER_STATE_PROCESS);
    EXPECT_EQ(int(e.arc.dStartAngle), 270) << "not -90";
    // The release closed the first phase and nothing more; the arc still waits for its sweep.
    EXPECT_EQ(rec.count(CONTAINER_STATE_END), 0);
    // phase B: the sweep, measured from the start direction
    Down(o.x, o.y + 40);
    // The pointer is now at angle 0. Measured from the start at 270 that is -270, a full turn
    // short of the expected sweep of 90.
    MoveTo(o.x + 40, o.y);
    Up(o.x + 40, o.y);
    ASSERT_EQ(rec.count(CONTAINER_STATE_END), 1);
    e = Last(CONTAINER_STATE_END);
    EXPECT_EQ(int(e.arc.dStartAngle), 270);
    EXPECT_EQ(int(e.arc.dSweepAngle), 90);
    EXPECT_EQ(e.arc.ptCenter.x, 100.0);
    EXPECT_EQ(e.arc.dRadius, 40.0);
}

// ---- outlines ----------------------------------------------------------------------

// The figure drawn by the platform itself with R2_NOTXORPEN on a copy of the
// window's pixels.
std::vector<uint8_t> Expected(const std::vector<uint8_t> &before, const std::function<void(HDC)> &draw) {
    HDC mem = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // A negative height makes the rows run from top to bottom, so row y starts at y * stride and
    // matches the order of the window's pixels.
    bi.bmiHeader.biWidth = kW, bi.bmiHeader.biHeight = -kH;
    bi.bmiHeader.biPlanes = 1, bi.bmiHeader.biBitCount = 24;
    void *bits = nullptr;
    HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(dib));
    // DIB rows are padded to a multiple of four bytes. At a width of 200 a row has 600 bytes and
    // needs no padding, but another width would.
    const int stride = (kW * 3 + 3) & ~3;
    // The DIB holds blue first and the window's bytes hold red first, so 2 - k swaps the two ends
    // and leaves green in the middle.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int k = 0; k < 3; ++k)
                static_cast<uint8_t *>(bits)[y * stride + x * 3 + k] = before[(size_t(y) * kW + x) * 3 + 2 - k];
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    HGDIOBJ oldPen = SelectObject(mem, reinterpret_cast<HGDIOBJ>(pen));
    // Without this, Rectangle and Ellipse would fill their inside instead of drawing just the
    // outline.
    SelectObject(mem, GetStockObject(NULL_BRUSH));
    // Keeps the gaps of a dotted pen unpainted, so they do not change the picture below.
    SetBkMode(mem, TRANSPARENT);
    // The result is the inverse of pen XOR pixel. With a black pen each pixel drawn on is
    // inverted, so drawing the same figure twice gives the old picture back.
    SetROP2(mem, R2_NOTXORPEN);
    draw(mem);
    // A pen or bitmap has to be out of the device context before it is deleted. The bitmap goes
    // last because the pixels are read from it first.
    SelectObject(mem, oldPen);
    DeleteObject(reinterpret_cast<HGDIOBJ>(pen));
    std::vector<uint8_t> v(size_t(kW) * kH * 3);
    EXPECT_TRUE(YxTestReadDc(mem, 0, 0, kW, kH, v.data()));
    SelectObject(mem, old);
    DeleteObject(reinterpret_cast<HGDIOBJ>(dib));
    DeleteDC(mem);
    return v;
}

TEST_F(Container, OutlinesAreThePlatformsFiguresAndEraseToTheByte) {
    // a picture under the outline, so erasing must give back exact colours
    HDC dc = GetDC(owner);
    // Twelve overlapping rectangles in different colours. On a plain background, an erase that
    // painted one fixed colour could pass unnoticed.
    for (int i = 0; i < 12; ++i) {
        HBRUSH b = CreateSolidBrush(RGB(i * 20, 255 - i * 17, (i * 53) % 256));
        RECT r{i * 16, (i * 11) % 90, i * 16 + 30, (i * 11) % 90 + 60};
        FillRect(dc, &r, b);
        DeleteObject(reinterpret_cast<HGDIOBJ>(b));
    }
    ReleaseDC(owner, dc);
    const auto before = Pixels();
    struct Case {
        const char *name;
        int kind;
        POINT from, to;
        std::function<void(HDC)> draw;
    } cases[] = {
        {"rectangle", CONTAINER_OBJECT_TYPE_RECT, {15, 20}, {120, 90}, [](HDC d) { Rectangle(d, 15, 20, 120, 90); }},
        {"ellipse", CONTAINER_OBJECT_TYPE_ELLIPSE, {30, 25}, {170, 130}, [](HDC d) { Ellipse(d, 30, 25, 170, 130); }},
        {"line", CONTAINER_OBJECT_TYPE_LINE, {5, 140}, {190, 7},
         [](HDC d) {
             MoveToEx(d, 5, 140, nullptr);
             LineTo(d, 190, 7);
         }},
        {"bezier", CONTAINER_OBJECT_TYPE_BEZIER, {20, 120}, {180, 30},
         [](HDC d) {
             // After the first drag both control points still sit on the start point, so the curve
             // runs straight, but it is drawn as a Bézier and has to match one pixel for pixel.
             const POINT p[4] = {{20, 120}, {20, 120}, {20, 120}, {180, 30}};
             PolyBezier(d, p, 4);
         }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Kind(k.kind);
        // The button stays down after the move, so the outline is still on the window when the
        // pixels are compared.
        Down(k.from.x, k.from.y);
        MoveTo(k.to.x, k.to.y);
        const auto want = Expected(before, k.draw);
        // If the reference drawing changed nothing, a container that drew nothing would pass the
        // next check.
        ASSERT_NE(want, before);
        EXPECT_EQ(Pixels(), want) << "the outline as the platform draws it";
        // a paint redraws it over the fresh background
        if (k.kind == CONTAINER_OBJECT_TYPE_RECT) {
            // The owner's paint fills the window with white, wiping out picture and outline alike.
            // The container then has to add the outline again, exactly once, since a second
            // drawing would cancel the first.
            InvalidateRect(owner, nullptr, FALSE);
            YxTestPump();
            std::vector<uint8_t> white(before.size(), 255);
            EXPECT_EQ(Pixels(), Expected(white, k.draw));
            Up(k.to.x, k.to.y);
            EXPECT_EQ(Pixels(), white);
            HDC d2 = GetDC(owner);
            // give the picture back for the next case
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const uint8_t *p = &before[(size_t(y) * kW + x) * 3];
                    SetPixel(d2, x, y, RGB(p[0], p[1], p[2]));
                }
            ReleaseDC(owner, d2);
            // This case has released its button and restored the picture already, so the common
            // ending below must not run for it.
            continue;
        }
        // A release leaves a Bézier open for shaping its control points; it takes a double-click
        // to end it and remove the outline.
        if (k.kind == CONTAINER_OBJECT_TYPE_BEZIER)
            DoubleClick(k.to.x, k.to.y);
        else
            Up(k.to.x, k.to.y);
        EXPECT_EQ(Pixels(), before) << "erased to the byte";
    }
    // the arc: radial lines, bounding square and the arc itself
    Kind(CONTAINER_OBJECT_TYPE_ARC);
    Down(100, 75);
    MoveTo(140, 75);
    Up(140, 75);
    Down(140, 75);
    // Start direction 0 and radius 40 come from the first drag. The pointer is now straight above
    // the centre, so the sweep on the window is 90 degrees.
    MoveTo(100, 35);
    auto arc = [](HDC d) {
        HPEN dot = CreatePen(PS_DOT, 1, 0);
        HGDIOBJ old = SelectObject(d, reinterpret_cast<HGDIOBJ>(dot));
        MoveToEx(d, 100, 75, nullptr);
        LineTo(d, 140, 75);
        MoveToEx(d, 100, 75, nullptr);
        LineTo(d, 100, 35);
        // The centre (100, 75) with the radius of 40 to each side gives 60 to 140 across and 35 to
        // 115 down.
        Rectangle(d, 60, 35, 140, 115);
        // Brings back the solid pen, which the arc below is drawn with; the two radial lines and
        // the square use the dotted one.
        SelectObject(d, old);
        DeleteObject(reinterpret_cast<HGDIOBJ>(dot));
        Arc(d, 60, 35, 140, 115, 140, 75, 100, 35);
    };
    EXPECT_EQ(Pixels(), Expected(before, arc));
    Up(100, 35);
    EXPECT_EQ(Pixels(), before);
}

// ---- Bézier limits against cairo ----------------------------------------------------

TEST_F(Container, BezierLimitTestAgreesWithCairoExtents) {
    Kind(CONTAINER_OBJECT_TYPE_BEZIER);
    Limits(20, 20, 180, 130);
    // start (40, 100) with both controls there, end (160, 100); control 1 is pulled up 20 at a
    // time, past the limits, while the curve itself stays inside
    Down(40, 100);
    MoveTo(160, 100);
    Up(160, 100);
    // cairo: the top of the curve for each place control 1 can reach
    std::ostringstream cmd;
    // For each height of control 1 Python prints that height and the top of the curve. The range
    // runs from 80 down to -100, which makes ten lines, and new_path keeps one curve's extents out
    // of the next.
    cmd << "/usr/bin/python3 -c 'import cairo\ns = cairo.ImageSurface(cairo.FORMAT_A8, 1, 1)\nc = cairo.Context(s)\n"
        << "for cy in range(80, -101, -20):\n c.new_path()\n c.move_to(40, 100)\n"
        << " c.curve_to(40, cy, 40, 100, 160, 100)\n"
        << " print(cy, c.path_extents()[1])'";
    std::map<int, double> tops;
    {
        std::istringstream out(pnm_oracle::Capture(cmd.str()));
        int cy;
        double top;
        while (out >> cy >> top) tops[cy] = top;
    }
    ASSERT_EQ(tops.size(), 10u);
    // Where control 1 should be now. It moves on when a drag is accepted and stays when one is
    // refused, so a refused height is tried again by the next round.
    int cy = 100;
    int kept = 0, refused = 0;
    for (int step = 0; step < 10; ++step) {
        const int want = cy - 20;
        const double top = tops[want];
        // The press is at (40, 100) each time, wherever the control point has got to. What counts
        // is the distance dragged, 20 pixels up.
        Down(40, 100);
        MoveTo(40, 80);
        Up(40, 80);
        const Event e = Last(CONTAINER_STATE_PROCESS);
        ASSERT_EQ(e.pts.size(), 4u);
        SCOPED_TRACE(testing::Message() << "control at " << want << ", cairo top " << top);
        const bool moved = e.pts[1].y == want;
        // With this shape the curve rises 4/9 of the way to the control point: control -60 gives a
        // top near 28.9, -80 gives 20, right on the limit, and -100 about 11.1. Tops between 19
        // and 21 are left open, as rounding to whole pixels may tip them either way.
        if (top >= 21) EXPECT_TRUE(moved);
        if (top <= 19) EXPECT_FALSE(moved);
        if (moved) {
            cy = want;
            ++kept;
        } else {
            EXPECT_EQ(e.pts[1].y, cy) << "a refused move leaves the control point";
            ++refused;
        }
    }
    EXPECT_GE(kept, 5) << "control points may leave the limits while the curve stays inside";
    EXPECT_GE(refused, 1);
    DoubleClick(160, 100);
    EXPECT_EQ(rec.count(CONTAINER_STATE_END), 1);
}

// ---- editing ------------------------------------------------------------------------

TEST_F(Container, EditObjectRefusalsAndKinds) {
    _CONTAINERPOINTSDATA d{};
    _CONTAINEROBJECTDATA o{CONTAINEROBJECTDATA_SIZE, CONTAINER_OBJECT_TYPE_POINT, &d, 0, 0};
    // A point and a polyline are valid kinds that cannot be edited, so they answer an operation
    // error. A kind outside the range is a parameter error.
    EXPECT_EQ(Y_ContainerEditObject(c, &o), YX_ERR_CONTAINER_OPERATION);
    _VECTORPOINT two[2] = {{1, 1, 0, 0}, {5, 5, 0, 0}};
    _CONTAINERPOLYLINEDATA pl{0, two, 2};
    o.nObjectType = CONTAINER_OBJECT_TYPE_POLYLINE;
    o.pObjectData = &pl;
    EXPECT_EQ(Y_ContainerEditObject(c, &o), YX_ERR_CONTAINER_OPERATION);
    // 11 is the first value past the last kind. 0xFFFFFFFF turns into -1 when read as an int and
    // would slip past a check of the upper end alone.
    for (uint32_t k : {11u, 0xFFFFFFFFu}) {
        o.nObjectType = k;
        EXPECT_EQ(Y_ContainerEditObject(c, &o), YX_ERR_PARAMETER) << k;
    }
    EXPECT_EQ(Y_ContainerEditObject(c, nullptr), YX_ERR_PARAMETER);
    EXPECT_TRUE(rec.events.empty());
    // kind 0: set with mode 1, nothing drawn, 1
    o.nObjectType = CONTAINER_OBJECT_TYPE_NONE;
    o.pObjectData = nullptr;
    EXPECT_EQ(Y_ContainerEditObject(c, &o), 1);
    int kind = -1;
    Y_ContainerGetObjectType(c, &kind);
    EXPECT_EQ(kind, CONTAINER_OBJECT_TYPE_NONE);
    EXPECT_TRUE(rec.events.empty());
    ASSERT_EQ(Y_ContainerReset(c), 1);
    Y_ContainerGetObjectType(c, &kind);
    EXPECT_EQ(kind, CONTAINER_OBJECT_TYPE_POINT) << "the saved kind is back";
}

TEST_F(Container, EditedRectangleMovesByItsHandleAndAsAWhole) {
    Kind(CONTAINER_OBJECT_TYPE_LINE);
    const auto before = Pixels();
    _CONTAINERPOINTSDATA d{};
    d.pt[0] = _VECTORPOINT{40, 40, 0, 0};
    d.pt[1] = _VECTORPOINT{100, 90, 0, 0};
    _CONTAINEROBJECTDATA o{CONTAINEROBJECTDATA_SIZE, CONTAINER_OBJECT_TYPE_RECT, &d, 0, 0x1234};
    ASSERT_EQ(Y_ContainerEditObject(c, &o), 1);
    ASSERT_EQ(rec.count(CONTAINER_STATE_BEGIN), 1);
    // The user value given with the object comes back in its events, so the owner can tell which
    // object is being edited.
    EXPECT_EQ(rec.events.back().user, 0x1234u);
    EXPECT_NE(Pixels(), before) << "outline and handles drawn";
    // corner 2 grabbed: it moves, corners 1 and 3 follow in x and y
    YxTestMouse(owner, WM_MOUSEMOVE, 100, 90, 0);
    // The plain move before this press is what finds the handle; the press then takes hold of it.
    Down(100, 90);
    MoveTo(110, 95);
    Up(110, 95);
    Event e = Last(CONTAINER_STATE_PROCESS);
    EXPECT_TRUE(Same(e.pts[0], POINT{40, 40}));
    EXPECT_TRUE(Same(e.pts[1], POINT{110, 95}));
    EXPECT_EQ(e.user, 0x1234u);
    // off the handles the whole rectangle moves
    YxTestMouse(owner, WM_MOUSEMOVE, 70, 60, 0);
    Down(70, 60);
    // A move of -5 and -10 applies to both corners: (40, 40) becomes (35, 30) and (110, 95)
    // becomes (105, 85).
    MoveTo(65, 50);
    Up(65, 50);
    e = Last(CONTAINER_STATE_PROCESS);
    EXPECT_TRUE(Same(e.pts[0], POINT{35, 30}));
    EXPECT_TRUE(Same(e.pts[1], POINT{105, 85}));
    // a move past the limits moves nothing, and is still reported
    rec.events.clear();
    YxTestMouse(owner, WM_MOUSEMOVE, 70, 60, 0);
    Down(70, 60);
    // Moving by -50 would put the left side at 35 - 50 = -15. The whole move is refused, not cut
    // short at the limit, which keeps the rectangle's size.
    MoveTo(20, 60);
    Up(20, 60);
    e = Last(CONTAINER_STATE_PROCESS);
    EXPECT_TRUE(Same(e.pts[0], POINT{35, 30}));
    // a double-click ends the edit; the saved kind comes back
    DoubleClick(70, 60);
    ASSERT_EQ(rec.count(CONTAINER_STATE_END), 1);
    int kind = -1;
    Y_ContainerGetObjectType(c, &kind);
    EXPECT_EQ(kind, CONTAINER_OBJECT_TYPE_LINE);
    // Ending the edit has to remove the outline and the handles, which brings back the pixels from
    // before it began.
    EXPECT_EQ(Pixels(), before);
}

TEST_F(Container, WithoutHandlesEveryDragMovesTheWholeObject) {
    _CONTAINERMETRICS m{};
    m.dwMask = CMF_ENABLEHANDLES;
    m.bEnableHandles = FALSE;
    ASSERT_EQ(Y_ContainerSetMetrics(c, &m), 1);
    _CONTAINERPOINTSDATA d{};
    d.pt[0] = _VECTORPOINT{40, 40, 0, 0};
    d.pt[1] = _VECTORPOINT{100, 90, 0, 0};
    _CONTAINEROBJECTDATA o{CONTAINEROBJECTDATA_SIZE, CONTAINER_OBJECT_TYPE_LINE, &d, 0, 0};
    ASSERT_EQ(Y_ContainerEditObject(c, &o), 1);
    // Right on the first end point, where a handle would be if handles were on. The drag by (10,
    // 5) still has to shift both ends.
    YxTestMouse(owner, WM_MOUSEMOVE, 40, 40, 0);
    Down(40, 40);
    MoveTo(50, 45);
    Up(50, 45);
    const Event e = Last(CONTAINER_STATE_PROCESS);
    EXPECT_TRUE(Same(e.pts[0], POINT{50, 45}));
    EXPECT_TRUE(Same(e.pts[1], POINT{110, 95}));
    // the right button abandons the edit
    rec.events.clear();
    YxTestMouse(owner, WM_RBUTTONDOWN, 60, 60, MK_RBUTTON);
    EXPECT_EQ(rec.count(CONTAINER_STATE_ABORT), 1);
}

} // namespace
