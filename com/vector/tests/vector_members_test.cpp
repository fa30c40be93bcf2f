// The vector control's members as a script calls them, by name through
// IDispatch: the marker and parallelogram settings, the exported event
// callback, the pools across loads, and one table per family of members.
#include "yxcomvector.h"

#include "variants.h"
#include "vector_kit.h"
#include "yxcom_testing.h"
#include "yxcom_testkit.h"
#include "yxplat_testing.h"

#include <yx/yxcomctl.h>
#include <yx/yxveckernel.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace vecmembers {

using namespace veckit;

// A result as a double (booleans -1 or 0), NaN when it is none.
double Num(const VARIANT &v) {
    // The conversion goes into a second variant, so v stays as it was and its owner still has to
    // clear it. The converted double holds no memory and needs no clearing.
    VARIANT d;
    VariantInit(&d);
    // NaN equals nothing, not even itself, so a result that cannot be converted fails the
    // EXPECT_EQ it is used in. An empty variant does convert, and gives 0.
    if (FAILED(VariantChangeType(&d, &v, 0, VT_R8))) return std::nan("");
    return d.dblVal;
}

// Narrows by keeping the low byte of each unit, which is enough for the ASCII member names used
// here. The result serves the failure messages and also the prefix and "Color" tests on names in
// the marker test.
std::string Name(const char16_t *n) { return std::string(n, n + std::char_traits<char16_t>::length(n)); }

// A control hosted in run mode, with a window of 400 x 300.
class HostedMembers : public VectorKit {
protected:
    // The base comes first because it registers the server that Create needs. Each test then has
    // two separate controls: m_v, made without a host, and hosted, the one inside the window.
    // QueryInterface adds a reference to the second, which TearDown gives back.
    void SetUp() override {
        VectorKit::SetUp();
        ASSERT_EQ(host.Create(kProgId, "YxVectorMembersHost", kViewW, kViewH), S_OK);
        ASSERT_EQ(host.Dispatch()->QueryInterface(IID_IYorlVector, reinterpret_cast<void **>(&hosted)), S_OK);
    }
    // Everything that refers to the hosted control goes before the host does: first the interface
    // pointer, then the recorded events with their object arguments. The base runs last, since it
    // releases m_v and closes down the kit the server was registered with.
    void TearDown() override {
        if (hosted) hosted->Release();
        hosted = nullptr;
        host.ClearEvents(); // the events' wrappers
        host.Destroy();
        VectorKit::TearDown();
    }
    // The index list carries the arguments of an indexed property such as AutoPointZ. A failed get
    // is reported with the member's name but does not end the test, and v is converted and cleared
    // all the same.
    double Get(const char16_t *name, std::initializer_list<VARIANT> index = {}) {
        VARIANT v;
        VariantInit(&v);
        const HRESULT hr = host.Get(name, &v, index);
        EXPECT_EQ(hr, S_OK) << Name(name);
        const double d = Num(v);
        VariantClear(&v);
        return d;
    }
    // The scode a member raised through Invoke (S_OK when it did not).
    HRESULT Raised(HRESULT hr) const { return hr == DISP_E_EXCEPTION ? host.LastException().scode : hr; }
    // Read from the window at the time of the call, so a row that expects the client width gets
    // the real one and not an assumed 400.
    RECT Client() {
        RECT c{};
        GetClientRect(host.ControlWindow(), &c);
        return c;
    }
    YxComTestHost host;
    IYorlVector *hosted = nullptr;
};

// ---- markers and parallelogram ---------------------------------------------------------

TEST_F(HostedMembers, MarkerAndParallelogramKeepEachControlsOwnValues) {
    // 0x80000005 is an OLE system colour: the high bit marks it and the low part is the index,
    // here the window background. What it translates to depends on the system's colours, so the
    // expected value is computed and not written as a constant.
    COLORREF window = 0;
    ASSERT_EQ(OleTranslateColor(0x80000005u, nullptr, &window), S_OK);
    struct Row {
        // The three numbers are the value before any put, the value given, and the value read
        // afterwards. The last two differ for MarkerPenColor, which takes a system colour and
        // reads back as the RGB value it stands for.
        const char16_t *name;
        DISPID id; // 0: no notification
        double fresh, put, back;
    } rows[] = {
        {u"MarkerPenStyle", 127, 2, 3, 3},
        {u"MarkerPenWidth", 128, 1, 5, 5},
        {u"MarkerPenColor", 129, 0, double(0x80000005u), double(window)},
        {u"MarkerBrushStyle", 130, 2, 1, 1},
        {u"MarkerBrushColor", 131, 0, double(0x00ABCDEF), double(0x00ABCDEF)},
        {u"MarkerBrushHatch", 132, 4, 6, 6},
        {u"ParallelogramMinX", 0, 0, -1.5, -1.5},
        {u"ParallelogramMinY", 0, 0, -2.25, -2.25},
        {u"ParallelogramMinZ", 0, 0, -3, -3},
        {u"ParallelogramMaxX", 0, 0, 10.5, 10.5},
        {u"ParallelogramMaxY", 0, 0, 20.25, 20.25},
        {u"ParallelogramMaxZ", 0, 0, 30, 30},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(Get(r.name), r.fresh) << Name(r.name);
        host.ClearEvents();
        // Counted after the clear and used as a base, so the checks below hold whether or not
        // clearing the events also empties the list of changes.
        const size_t notified = host.Changed().size();
        // Marker members are put as VT_I4 and the parallelogram's as VT_R8. The double passes
        // through int64_t because 0x80000005 is 2147483653, above the largest LONG, and converting
        // such a double straight to LONG is undefined in C++.
        VARIANT v = std::strncmp(Name(r.name).c_str(), "Marker", 6) == 0 ? I4(LONG(int64_t(r.put))) : R8(r.put);
        // Colours are set by bit pattern: 0x80000005 becomes the LONG -2147483643, which has the
        // same 32 bits and so is still the system colour.
        if (Name(r.name).find("Color") != std::string::npos) v.lVal = LONG(uint32_t(r.put));
        ASSERT_EQ(host.Put(r.name, v), S_OK) << Name(r.name);
        EXPECT_EQ(Get(r.name), r.back) << Name(r.name);
        if (r.id) {
            // Exactly one more notification is wanted, so a setter that told the container twice
            // would fail here as well as one that stayed silent.
            ASSERT_EQ(host.Changed().size(), notified + 1) << Name(r.name);
            EXPECT_EQ(host.Changed().back(), r.id);
        } else {
            EXPECT_EQ(host.Changed().size(), notified) << Name(r.name) << " notifies nothing";
        }
    }
    // the kernel holds what the control holds
    _VECTORMARKER m{};
    ASSERT_EQ(Y_VecGetMarker(Drawing(hosted), &m), 1);
    EXPECT_EQ(m.Pen.LogPen.lopnStyle, 3u);
    EXPECT_EQ(m.Pen.LogPen.lopnWidth.x, 5);
    // The kernel is given the translated colour. The system colour value 0x80000005 that was put
    // does not reach it.
    EXPECT_EQ(m.Pen.LogPen.lopnColor, window);
    EXPECT_EQ(m.Brush.LogBrush.lbStyle, 1u);
    EXPECT_EQ(m.Brush.LogBrush.lbColor, 0x00ABCDEFu);
    EXPECT_EQ(m.Brush.LogBrush.lbHatch, 6u);
    _VECTORPOINT lo{}, hi{};
    ASSERT_EQ(Y_VecGetParallelogram(Drawing(hosted), &lo, &hi), 1);
    EXPECT_EQ(lo.x, -1.5);
    EXPECT_EQ(hi.z, 30.0);
    // another control keeps its own defaults
    LONG l = 0;
    EXPECT_EQ(m_v->get_MarkerPenWidth(&l), S_OK);
    EXPECT_EQ(l, 1);
    // Starts at a value other than the expected 0, so a getter that succeeded without writing its
    // result would be caught.
    DOUBLE d = 7;
    EXPECT_EQ(m_v->get_ParallelogramMaxX(&d), S_OK);
    EXPECT_EQ(d, 0.0);

    // with a drawing the getters read the kernel's parallelogram
    Load("flat.dxf", hosted);
    // Loading may replace the bounds put earlier, so the expected numbers are read from the kernel
    // after the load and compared with what the properties say. The put of 500 then shows the
    // other direction, from the property to the kernel.
    ASSERT_EQ(Y_VecGetParallelogram(Drawing(hosted), &lo, &hi), 1);
    EXPECT_EQ(Get(u"ParallelogramMinX"), lo.x);
    EXPECT_EQ(Get(u"ParallelogramMaxY"), hi.y);
    ASSERT_EQ(host.Put(u"ParallelogramMaxX", R8(500)), S_OK);
    ASSERT_EQ(Y_VecGetParallelogram(Drawing(hosted), &lo, &hi), 1);
    EXPECT_EQ(hi.x, 500.0);
    EXPECT_EQ(Get(u"ParallelogramMaxX"), 500.0);
}

// A setter the kernel refuses raises its status and leaves the control's
// value equal to the kernel's.
struct Veto {
    // The callback that was installed before, with its user pointer. Call passes on whatever it
    // does not refuse, so the control goes on seeing its drawing's other events.
    VECTOREVENTCALLBACK prev = nullptr;
    void *prevUser = nullptr;
    int refused = 0;
    static int Call(_VECTORHANDLE *vec, uint32_t level, _VECTOREVENT *ev, void *user) {
        auto *v = static_cast<Veto *>(user);
        // Refusing has to happen at the BEFORE stage, while the kernel can still drop the change.
        // The negative answer -13 is what the control reports as 20013, that is 20000 plus 13.
        if (ev->nStatus == VECTOREVENT_STATUS_BEFORE &&
            (ev->nEvent == VECTOREVENT_MARKER || ev->nEvent == VECTOREVENT_PARALLELOGRAM)) {
            ++v->refused;
            return -13;
        }
        // With nobody to pass the event to, 1 lets the kernel go on.
        return v->prev ? v->prev(vec, level, ev, v->prevUser) : 1;
    }
};

TEST_F(HostedMembers, KernelRefusalKeepsTheKernelsValue) {
    _VECTORHANDLE *vec = Drawing(hosted);
    Veto veto;
    // One call installs the veto and fills in the callback it replaces. The kernel now holds a
    // pointer to a local variable, so the old callback has to be put back before this test
    // returns; the control outlives the function and is destroyed in TearDown.
    ASSERT_EQ(Y_VecSetEventCallback(vec, &Veto::Call, &veto, &veto.prev, &veto.prevUser), 1);
    for (const char16_t *name : {u"MarkerPenWidth", u"MarkerBrushHatch"}) {
        const double before = Get(name);
        // A put through Invoke answers DISP_E_EXCEPTION, and Raised swaps that for the scode
        // inside. Err(20013) is 0x800A0000 with 20013 in its low word, 0x800A4E2D.
        EXPECT_EQ(Raised(host.Put(name, I4(9))), Err(20013)) << Name(name);
        EXPECT_EQ(Get(name), before) << Name(name);
    }
    EXPECT_EQ(Raised(host.Put(u"ParallelogramMinY", R8(4))), Err(20013));
    EXPECT_EQ(Get(u"ParallelogramMinY"), 0.0);
    // without method errors the refusal is silent
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    // The put reports success although the kernel refused it, so the get that follows is the only
    // sign: it still reads 2, the pen style of a new control.
    EXPECT_EQ(host.Put(u"MarkerPenStyle", I4(0)), S_OK);
    EXPECT_EQ(Get(u"MarkerPenStyle"), 2.0);
    // Two marker puts, one parallelogram put and the silent pen style make four. The gets in
    // between raise no refusable event, and a setter that skipped the kernel would leave the count
    // short.
    EXPECT_EQ(veto.refused, 4);
    Y_VecSetEventCallback(vec, veto.prev, veto.prevUser, nullptr, nullptr);
}

TEST_F(HostedMembers, DesignModeRefusesTheMarkerAndParallelogramGetters) {
    YxComTestHost design;
    // -709 is the ambient UserMode property, and false means design mode. It is set before Create
    // so that the control finds it from the moment it is sited.
    design.SetAmbient(-709, Bool(false));
    ASSERT_EQ(design.Create(kProgId, "YxVectorMembersHost", 200, 150), S_OK);
    VARIANT v;
    VariantInit(&v);
    for (const char16_t *name : {u"MarkerPenStyle", u"MarkerPenWidth", u"MarkerPenColor", u"MarkerBrushStyle",
                                 u"MarkerBrushColor", u"MarkerBrushHatch", u"ParallelogramMinX",
                                 u"ParallelogramMinY", u"ParallelogramMinZ", u"ParallelogramMaxX",
                                 u"ParallelogramMaxY", u"ParallelogramMaxZ"}) {
        // The scode is read from design directly. Raised would ask the fixture's own host, whose
        // last exception has nothing to do with this control.
        EXPECT_EQ(design.Get(name, &v), DISP_E_EXCEPTION) << Name(name);
        EXPECT_EQ(design.LastException().scode, static_cast<HRESULT>(0x8000FEBF));
        // setters never refuse
        EXPECT_EQ(design.Put(name, I4(1)), S_OK) << Name(name);
    }
    design.Destroy();
}

// ---- the exported event callback ---------------------------------------------------------

TEST_F(VectorKit, TheDrawingsCallbackIsTheExportedVectorEventCB) {
    // RTLD_NOLOAD gives a handle only if the library is already in the process, which it is
    // because SetUp created a control from it. The symbol found is therefore in the same copy the
    // drawing's callback points into, and the addresses can be compared.
    void *so = dlopen(YX_COMVECTOR_SO, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(so, nullptr);
    auto *exported = reinterpret_cast<VECTOREVENTCALLBACK>(dlsym(so, "VectorEventCB"));
    // Drops only the reference taken above. The live control still keeps the library loaded, so
    // the function pointer stays valid for the calls below.
    dlclose(so);
    ASSERT_NE(exported, nullptr);
    _VECTORHANDLE *vec = Drawing();
    ASSERT_EQ(vec->pfnCallback, exported);
    ASSERT_NE(vec->pUserData, nullptr);

    // called as the kernel calls it, it fires VectorEvent and answers 1
    YxComRecordingSink sink;
    ASSERT_EQ(sink.Connect(m_v, DIID__YorlVectorEvents), S_OK);
    _VECTORPOINT a{1.5, 2.5, 3.5, 0};
    _VECTOREVENT ev{};
    ev.nSize = VECTOREVENT_SIZE;
    // A code far from the control's own that still fits the SHORT it is delivered in, so it must
    // arrive unchanged as the event's first argument.
    ev.nEvent = 30123;
    ev.nStatus = VECTOREVENT_STATUS_AFTER;
    ev.nErrorCode = -13;
    ev.pPoint1 = &a;
    ev.dwFlags = 77;
    EXPECT_EQ(exported(vec, 2, &ev, vec->pUserData), 1);
    ASSERT_EQ(sink.Events().size(), 1u);
    const auto &args = sink.Events()[0].args;
    ASSERT_EQ(args.size(), 13u);
    // The sink receives the event flattened into 13 arguments: the code, the stage, the level
    // passed as 2, then the error, where the kernel's -13 has become 20013. The first point starts
    // at index 6, the second at 9, and the flags come last.
    EXPECT_EQ(args[0].iVal, SHORT(30123));
    EXPECT_EQ(args[1].iVal, 1);
    EXPECT_EQ(args[2].lVal, 2);
    EXPECT_EQ(args[3].iVal, 20013);
    EXPECT_EQ(args[6].dblVal, 1.5);
    EXPECT_EQ(args[8].dblVal, 3.5);
    EXPECT_EQ(args[9].dblVal, 0.0); // no second point
    EXPECT_EQ(args[12].lVal, 77);
    // the control's own bracket code never reaches a sink
    ev.nEvent = 20000;
    // The callback still answers 1, so the kernel is not stopped, and the sink's count stays at
    // the one event fired before.
    EXPECT_EQ(exported(vec, 0, &ev, vec->pUserData), 1);
    EXPECT_EQ(sink.Events().size(), 1u);
    // no user data: nothing to tell
    EXPECT_EQ(exported(vec, 0, &ev, nullptr), 1);
    sink.Disconnect();
}

// ---- the pools across loads --------------------------------------------------------------

// The use count of every live entry of a pool (the count is the entry's
// last four bytes).
std::vector<int32_t> Counts(const _VECTORARRAY &a) {
    // Entries come out in pool order with empty and freed slots left out, so a position in the
    // result is not a pool index. Two results are equal only when the same number of live entries
    // have the same counts in the same order.
    std::vector<int32_t> out;
    for (int32_t i = 0; i < a.nCount; ++i) {
        const auto *slot = static_cast<const uint8_t *>(Y_VecArrayGet(&a, i));
        if (!slot) continue;
        uint32_t guard = 0;
        std::memcpy(&guard, slot, 4);
        // A slot is told to be free by its first four bytes, which then equal the array's own
        // guard value. Its trailing count must not be read as a use count.
        if (guard == a.dwGuard) continue; // a freed slot
        int32_t n = 0;
        // Copied byte by byte because the element type is not known here and its tail need not be
        // aligned for an int32_t. For an element of 40 bytes the count would lie at offset 36.
        std::memcpy(&n, slot + a.nElementSize - 4, 4);
        out.push_back(n);
    }
    return out;
}
int32_t Sum(const std::vector<int32_t> &v) {
    int32_t s = 0;
    for (int32_t n : v) s += n;
    return s;
}

TEST_F(VectorKit, LoadingTheSameDrawingAgainKeepsTheUseCounts) {
    struct Snapshot {
        std::vector<int32_t> pens, brushes, fonts;
        int objects = 0;
    };
    // Asks for the drawing each time, so a snapshot does not depend on the handle staying the same
    // across a load or a Free.
    auto take = [&] {
        _VECTORHANDLE *vec = Drawing();
        Snapshot s{Counts(vec->Geometry.Pens), Counts(vec->Geometry.Brushes), Counts(vec->Geometry.Fonts), 0};
        // The callback adds one through the user pointer and returns 1 to keep the enumeration
        // going; any early stop would make the object count too low for the comparison with the
        // pens.
        Y_VecEnumObjects(
            vec, [](_VECTORHANDLE *, _VECTOROBJECT *, void *u) { return ++*static_cast<int *>(u), 1; }, &s.objects,
            0);
        return s;
    };
    Load("flat.dxf");
    const Snapshot first = take();
    // With no objects every later comparison would hold trivially, as 0 equals 0.
    ASSERT_GT(first.objects, 0);
    // every object holds one pen
    EXPECT_EQ(Sum(first.pens), first.objects);
    // Each round is compared with the first load, not with the round before. An entry used by 5
    // objects must read 5 after every load; if the old drawing's uses were not given back it would
    // read 10, then 15.
    for (int round = 2; round <= 3; ++round) {
        Load("flat.dxf");
        const Snapshot again = take();
        EXPECT_EQ(again.objects, first.objects) << "load " << round;
        EXPECT_EQ(again.pens, first.pens) << "load " << round;
        EXPECT_EQ(again.brushes, first.brushes) << "load " << round;
        EXPECT_EQ(again.fonts, first.fonts) << "load " << round;
    }
    // emptied, nothing uses any entry
    ASSERT_EQ(m_v->Free(), S_OK);
    const Snapshot none = take();
    for (int32_t n : none.pens) EXPECT_EQ(n, 0);
    for (int32_t n : none.brushes) EXPECT_EQ(n, 0);
    for (int32_t n : none.fonts) EXPECT_EQ(n, 0);
}

// ---- the families, by name -----------------------------------------------------------

// A property put that notifies its dispid; every setter row puts, reads
// back and looks at the notification.
struct PutRow {
    const char16_t *name;
    VARIANT value;
    // What the get must answer, which need not be the value put: a boolean True reads as -1, and a
    // viewport edge reads as what the window's refresh made of it.
    double back;
    DISPID notifies; // 0: none
};

// The camera, origin, hit test, pan and viewport setters; the
// transformation methods and their copies; the view's queries.
TEST_F(HostedMembers, ViewCameraAndTransformationByName) {
    Load("span.dxf", hosted);
    // The condition is never met, so the messages are pumped for the whole time given. What the
    // load left waiting is handled here and does not mix with the notifications counted below.
    host.PumpUntil([] { return false; }, 30);
    const PutRow puts[] = {
        {u"CameraPhi", R8(0.25), 0.25, 20},
        {u"CameraLookAtX", R8(1), 1, 113},
        {u"CameraLookAtY", R8(2), 2, 114},
        {u"CameraLookAtZ", R8(3), 3, 115},
        {u"CameraDistance", R8(5), 5, 116},
        {u"CameraUsePerspective", Bool(false), 0, 117},
        {u"OriginX", R8(1.5), 1.5, 122},
        {u"OriginY", R8(2.5), 2.5, 123},
        {u"OriginZ", R8(3.5), 3.5, 124},
        {u"HitTestFlags", I4(2), 2, 133},
        {u"PanY", I4(7), 7, 100},
        // with a window the refresh puts the viewport back to the client area
        {u"ViewportTop", R8(10), 0, 16},
        {u"ViewportWidth", R8(50), double(Client().right), 17},
    };
    // The rows run in order on one control, each starting from the state the rows before it left.
    // The kernel checks after the loop rely on these final values.
    for (const PutRow &r : puts) {
        const size_t before = host.Changed().size();
        ASSERT_EQ(host.Put(r.name, r.value), S_OK) << Name(r.name);
        EXPECT_EQ(Get(r.name), r.back) << Name(r.name);
        ASSERT_GT(host.Changed().size(), before) << Name(r.name);
        // The entry at index before is the first notification the put caused, and it must be the
        // property's own. Others may follow it, which is why the size is only required to have
        // grown.
        EXPECT_EQ(host.Changed()[before], r.notifies) << Name(r.name);
    }
    // the kernel holds the copies
    _VECTORCAMERA cam{};
    cam.nSize = 60;
    ASSERT_EQ(Y_VecGetCamera(Drawing(hosted), &cam), 1);
    EXPECT_EQ(cam.Phi, 0.25);
    EXPECT_EQ(cam.LookAt.z, 3.0);
    EXPECT_EQ(cam.Distance, 5.0);
    EXPECT_EQ(cam.UsePerspective, 0);
    _VECTORPOINT origin{};
    ASSERT_EQ(Y_VecGetOrigin(Drawing(hosted), &origin), 1);
    EXPECT_EQ(origin.y, 2.5);

    // the transformation methods store their copies; refused flags answer 20013
    VARIANT r;
    // This one variant is used for many calls and reinitialised without being cleared. That leaks
    // nothing here because the results are numbers and booleans, which own no memory.
    VariantInit(&r);
    ASSERT_EQ(host.Call(u"Is3D", {}, &r), S_OK);
    EXPECT_EQ(r.boolVal, VARIANT_TRUE) << "the kernel's answer for an extent without depth";
    ASSERT_EQ(host.Call(u"SetTranslation", {R8(1), R8(2), R8(3), I2(1)}, &r), S_OK);
    EXPECT_EQ(r.iVal, 0);
    EXPECT_EQ(Get(u"TranslationY"), 2.0);
    EXPECT_EQ(Get(u"TranslationZ"), 3.0);
    // The same call with flags 3 instead of 1 is refused. Its 9s differ from the stored 1, 2, 3,
    // so a control that stored its copy before asking the kernel would show 9 in TranslationZ.
    EXPECT_EQ(Raised(host.Call(u"SetTranslation", {R8(9), R8(9), R8(9), I2(3)}, &r)), Err(20013));
    EXPECT_EQ(Get(u"TranslationZ"), 3.0) << "a refused call keeps the copy";
    ASSERT_EQ(host.Call(u"SetRotation", {R8(10), R8(20), R8(30), R8(0), R8(0), R8(0), Bool(false), I2(1)}, &r),
              S_OK);
    EXPECT_EQ(Get(u"RotationX"), 10.0);
    ASSERT_EQ(host.Call(u"SetScaling", {R8(2), R8(3), R8(4), R8(0), R8(0), R8(0), Bool(false), I2(1)}, &r), S_OK);
    EXPECT_EQ(Get(u"ScalingZ"), 4.0);
    VariantInit(&r);
    ASSERT_EQ(host.Call(u"ApplyTransformation", {}, &r), S_OK);
    EXPECT_EQ(r.iVal, 0);

    // the conversions keep their last point; a flat drawing has no depth
    ASSERT_EQ(host.Call(u"PhysicalToLogical", {R8(100), R8(100)}, &r), S_OK);
    EXPECT_EQ(r.iVal, 0);
    EXPECT_EQ(Get(u"LogicalZ"), 0.0);
    VariantInit(&r);
    ASSERT_EQ(host.Call(u"ZoomRect", {I4(0), I4(0), I4(200), I4(150)}, &r), S_OK);
    EXPECT_EQ(r.iVal, 0);

    // an emptied drawing: the zoom does nothing and answers 0
    VariantInit(&r);
    ASSERT_EQ(host.Call(u"Empty", {}, &r), S_OK);
    EXPECT_EQ(r.iVal, 0);
    ASSERT_EQ(host.Call(u"IsEmpty", {}, &r), S_OK);
    EXPECT_EQ(r.boolVal, VARIANT_TRUE);
    // Taken after Empty, so it is the viewport the zoom on an empty drawing must leave alone. RECT
    // is four LONGs without padding, so comparing its bytes compares its values.
    RECT vp{};
    Y_VecGetViewport(Drawing(hosted), &vp);
    VariantInit(&r);
    ASSERT_EQ(host.Call(u"ZoomRect", {I4(10), I4(10), I4(20), I4(20)}, &r), S_OK);
    EXPECT_EQ(r.iVal, 0);
    RECT after{};
    Y_VecGetViewport(Drawing(hosted), &after);
    EXPECT_EQ(std::memcmp(&vp, &after, sizeof vp), 0);
    // Loaded again so that Free has something to remove; otherwise IsEmpty would only repeat the
    // answer Empty gave.
    Load("span.dxf", hosted);
    ASSERT_EQ(host.Call(u"Free", {}), S_OK);
    ASSERT_EQ(host.Call(u"IsEmpty", {}, &r), S_OK);
    EXPECT_EQ(r.boolVal, VARIANT_TRUE);
}

// The objects' parallelogram of the two lines ezdxf drew from the origin to
// 1000 x 500, and the inside test against it.
TEST_F(HostedMembers, ObjectsParallelogramByName) {
    Load("span.dxf", hosted);
    VARIANT r;
    VariantInit(&r);
    // The method answers a status and leaves the corners in the six ObjectParallelogram
    // properties, so it has to be called before they are read.
    ASSERT_EQ(host.Call(u"GetObjectsParallelogram", {I2(1)}, &r), S_OK);
    EXPECT_EQ(r.iVal, 0);
    const struct {
        const char16_t *name;
        double want;
    } corners[] = {{u"ObjectParallelogramLeftTopX", 0},     {u"ObjectParallelogramLeftTopY", 0},
                   {u"ObjectParallelogramLeftTopZ", 0},     {u"ObjectParallelogramRightBottomX", 1000},
                   {u"ObjectParallelogramRightBottomY", 500}, {u"ObjectParallelogramRightBottomZ", 0}};
    for (const auto &c : corners) EXPECT_EQ(Get(c.name), c.want) << Name(c.name);
    // The answer is true when the given box lies within the objects' boxes, not the other way
    // round. The box from 2,2 to 5,5 lies within both lines' boxes and gives true; the one from
    // -1,-1 to 1001,501 contains the whole drawing and gives false.
    struct Inside {
        double x1, y1, z1, x2, y2, z2;
        bool in;
    } boxes[] = {{2, 2, 0, 5, 5, 0, true},                 // every object's box encloses it
                 {-1, -1, -1, 1001, 501, 1, false}};        // it is larger than the boxes
    for (const Inside &b : boxes) {
        VariantInit(&r);
        ASSERT_EQ(host.Call(u"IsObjectsInsideParallelogram",
                            {R8(b.x1), R8(b.y1), R8(b.z1), R8(b.x2), R8(b.y2), R8(b.z2), I2(0)}, &r),
                  S_OK);
        EXPECT_EQ(r.boolVal, b.in ? VARIANT_TRUE : VARIANT_FALSE) << b.x2;
    }
    // the current object is needed for flag 4
    EXPECT_EQ(Raised(host.Call(u"GetObjectsParallelogram", {I2(4)}, &r)), Err(20013));
}

// The dialogs' value fields keep what is put; the three dialogs no other
// test opens answer the dialogs library's cancel status and 0 on OK.
TEST_F(HostedMembers, DialogFieldsAndDialogsByName) {
    const PutRow fields[] = {
        {u"RotationDlgX", R8(11), 11, 0},         {u"RotationDlgZ", R8(13), 13, 0},
        {u"RotationDlgOriginY", R8(-2), -2, 0},   {u"RotationDlgOriginZ", R8(-3), -3, 0},
        {u"ScaleDlgZ", R8(0.5), 0.5, 0},          {u"ScaleDlgOriginY", R8(4), 4, 0},
        {u"TranslateDlgZ", R8(-7), -7, 0},        {u"CameraDlgPhi", R8(0.75), 0.75, 0},
        {u"CameraDlgLookAtX", R8(5), 5, 0},       {u"CameraDlgLookAtY", R8(6), 6, 0},
        {u"CameraDlgLookAtZ", R8(7), 7, 0},       {u"NewLayerDlgUserTag", I4(42), 42, 0},
        {u"NewLayerDlgActiveLayer", Bool(true), -1, 0}, {u"NewGroupDlgUserTag", I4(-9), -9, 0},
    };
    // Matched to fields by position: the two 1s at indexes 4 and 5 belong to ScaleDlgZ and
    // ScaleDlgOriginY. The loop runs over the length of fields, so a row added there needs its
    // starting value at the same place here.
    const double fresh[] = {0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < sizeof fields / sizeof fields[0]; ++i) {
        const PutRow &f = fields[i];
        EXPECT_EQ(Get(f.name), fresh[i]) << Name(f.name);
        ASSERT_EQ(host.Put(f.name, f.value), S_OK) << Name(f.name);
        EXPECT_EQ(Get(f.name), f.back) << Name(f.name);
    }
    Load("drawing.dxf", hosted);
    struct Dlg {
        const char16_t *name;
        std::vector<VARIANT> args;
    } dialogs[] = {{u"ShowEditAllLayersDlg", {I4(0)}},
                   {u"ShowNewObjectDlg", {I4(VECTOR_LINE), I4(-1)}},
                   {u"ShowEditAllGroupsDlg", {I4(0)}}};
    // With method errors off, the dialog's status comes back as the method's return value. That is
    // how a cancelled dialog can be read as 20150 in r.
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    for (Dlg &d : dialogs) {
        VARIANT r;
        for (bool ok : {false, true}) {
            // A new script for each run, registered by its constructor and removed when the loop
            // body ends, so a step left over from one dialog cannot answer the next.
            Script script;
            script << (ok ? Ok : Cancel);
            VariantInit(&r);
            ASSERT_EQ(host.Invoke(d.name, DISPATCH_METHOD, d.args.data(), UINT(d.args.size()), &r), S_OK)
                << Name(d.name);
            // The counter goes from 0 to 1 when the dialog runs the step. Without this check a
            // method that returned 0 and opened nothing would pass as OK.
            EXPECT_EQ(script.next, 1u) << Name(d.name) << " opened";
            EXPECT_EQ(r.iVal, ok ? 0 : 20150) << Name(d.name) << (ok ? " OK" : " cancelled");
        }
    }
}

// Without the automation switched on every automation member refuses with
// 20013; before any container event the Auto values are empty.
TEST_F(HostedMembers, AutomationMembersByName) {
    VARIANT r;
    VariantInit(&r);
    const struct {
        const char16_t *name;
        std::initializer_list<VARIANT> args;
    } refused[] = {{u"CanRedo", {}},
                   {u"AddUndoNode", {I4(0)}},
                   {u"AutoDelete", {I4(0)}},
                   {u"AutoRender", {I4(0)}}};
    for (const auto &m : refused) EXPECT_EQ(Raised(host.Call(m.name, m.args, &r)), Err(20013)) << Name(m.name);
    // no point block yet
    EXPECT_EQ(Raised(host.Get(u"AutoPointZ", &r, {I4(0)})), Err(20001));
    for (const char16_t *name : {u"AutoRadius", u"AutoStartAngle", u"AutoSweepAngle", u"AutoStringLeft",
                                 u"AutoStringTop", u"AutoStringWidth", u"AutoStringHeight"})
        EXPECT_EQ(Get(name), 0.0) << Name(name);
    VariantInit(&r);
    ASSERT_EQ(host.Get(u"AutoString", &r), S_OK);
    // By COM convention a null BSTR is an empty string, so an empty variant, a null string and a
    // string of no characters are all accepted.
    EXPECT_TRUE(r.vt == VT_EMPTY || (r.vt == VT_BSTR && (!r.bstrVal || !r.bstrVal[0])));
    VariantClear(&r);

    // switched on: nothing to redo, an undo node of the client's own
    Load("flat.dxf", hosted);
    ASSERT_EQ(host.Put(u"VectorUserMode", I4(VECTOR_USERMODE_AUTO)), S_OK);
    VariantInit(&r);
    ASSERT_EQ(host.Call(u"CanRedo", {}, &r), S_OK);
    EXPECT_EQ(r.boolVal, VARIANT_FALSE);
    // Nothing has been drawn or changed yet, so the CanUndo that follows can only be true because
    // of this node.
    ASSERT_EQ(host.Call(u"AddUndoNode", {I4(0)}, &r), S_OK);
    EXPECT_EQ(r.iVal, 0);
    ASSERT_EQ(host.Call(u"CanUndo", {}, &r), S_OK);
    EXPECT_EQ(r.boolVal, VARIANT_TRUE);
    // a drawn line: its two points, a third is out of range
    VARIANT tool = I4(VECTOR_CONTAINER_OBJECT_TYPE_LINE);
    IYxVectorAutomation *props = nullptr;
    ASSERT_EQ(hosted->get_AutomationProps(&props), S_OK);
    ASSERT_EQ(props->put_CurrentTool(static_cast<tagVectorContainerObjectType>(tool.lVal)), S_OK);
    props->Release();
    HWND w = host.ControlWindow();
    // Cleared after the tool is chosen and before the drag, so the VectorContainer events counted
    // below come from the mouse messages.
    host.ClearEvents();
    // A whole drag: button down, a move with the button held, and the release at another place. It
    // is this that gives the control the two points AutoPointZ reads.
    YxTestMouse(w, WM_LBUTTONDOWN, 30, 40, MK_LBUTTON);
    YxTestMouse(w, WM_MOUSEMOVE, 80, 60, MK_LBUTTON);
    YxTestMouse(w, WM_LBUTTONUP, 120, 90, 0);
    int containerEvents = 0;
    for (const auto &e : host.Events()) containerEvents += e.name == u"VectorContainer";
    EXPECT_GE(containerEvents, 1);
    // Indexes start at 0, so 1 is the line's second point and 2 is already past the end. The mouse
    // gives no depth, hence z of 0.
    EXPECT_EQ(Get(u"AutoPointZ", {I4(1)}), 0.0);
    EXPECT_EQ(Raised(host.Get(u"AutoPointZ", &r, {I4(2)})), Err(20013));
    // the selection is deleted, the delete answers 0
    ASSERT_EQ(host.Call(u"AutoDelete", {I4(0)}, &r), S_OK);
    EXPECT_EQ(r.iVal, 0);
    ASSERT_EQ(host.Put(u"VectorUserMode", I4(VECTOR_USERMODE_MANUAL)), S_OK);
}

// Each event no other test names, fired once by what fires it.
TEST_F(HostedMembers, EachEventFiredOnce) {
    Load("drawing.dxf", hosted);
    HWND w = host.ControlWindow();
    host.ClearEvents();
    // Counts everything recorded since the last clear, not since the last call. Each count is
    // therefore taken right after its trigger, before a later message can add to it.
    auto count = [&](const char16_t *name) {
        int n = 0;
        for (const auto &e : host.Events()) n += e.name == name;
        return n;
    };
    // The size has to differ from the current one for a resize to happen, so 10 pixels are taken
    // off each side.
    SetWindowPos(w, nullptr, 0, 0, kViewW - 10, kViewH - 10, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_EQ(count(u"Resize"), 1);
    YxTestMouse(w, WM_MOUSEMOVE, 50, 50, 0);
    EXPECT_EQ(count(u"MouseMove"), 1);
    YxTestMouse(w, WM_LBUTTONDOWN, 50, 50, MK_LBUTTON);
    YxTestMouse(w, WM_LBUTTONUP, 50, 50, 0);
    EXPECT_EQ(count(u"MouseUp"), 1);
    YxTestMouse(w, WM_LBUTTONDBLCLK, 50, 50, MK_LBUTTON);
    EXPECT_EQ(count(u"DblClick"), 1);
    // SendMessage returns after the window has handled the message, so the events are there to
    // count. WM_CHAR is sent by hand because no message loop is translating the key press into a
    // character.
    SendMessageA(w, WM_KEYDOWN, 'A', 0);
    SendMessageA(w, WM_CHAR, 'a', 0);
    SendMessageA(w, WM_KEYUP, 'A', 0);
    EXPECT_EQ(count(u"KeyDown"), 1);
    EXPECT_EQ(count(u"KeyPress"), 1);
    EXPECT_EQ(count(u"KeyUp"), 1);
    for (const auto &e : host.Events())
        if (e.name == u"KeyPress") EXPECT_EQ(e.args[0].iVal, 'a');

    // enumerations: a vertex event per vertex, a group event per group
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(host.Call(u"EnumGroups", {}, &r), S_OK);
    EXPECT_EQ(r.iVal, 0);
    VARIANT groups;
    VariantInit(&groups);
    ASSERT_EQ(host.Get(u"GroupCount", &groups), S_OK);
    // The number is compared with the control's own GroupCount instead of a constant; the check
    // for at least 1 keeps 0 from matching 0.
    EXPECT_EQ(count(u"VectorGroups"), groups.lVal);
    EXPECT_GE(groups.lVal, 1);
    host.ClearEvents();
    Load("span.dxf", hosted);
    // Cleared again after the load, so whatever the load itself fired is not taken for part of the
    // enumeration.
    host.ClearEvents();
    ASSERT_EQ(host.Call(u"EnumVertices", {I2(0)}, &r), S_OK);
    EXPECT_EQ(r.iVal, 0);
    std::vector<double> xs;
    for (const auto &e : host.Events())
        if (e.name == u"VectorVertices") xs.push_back(e.args[0].dblVal);
    EXPECT_EQ(xs.size(), 4u) << "two lines, unbound: four vertices";
    // 1000 is the far end of the lines in x, so the events carry the drawing's own coordinates and
    // not window pixels.
    EXPECT_NE(std::find(xs.begin(), xs.end(), 1000.0), xs.end());
}

// A feed load ends painted: the window shows what a file load shows, and
// the drawing's repaint word is clear (the engine's picture is current).
TEST_F(HostedMembers, FeedLoadEndsPaintedLikeLoad) {
    Load("flat.dxf", hosted);
    ASSERT_EQ(host.Call(u"ForceRepaint", {}), S_OK);
    // Pumps for the full time so that the repaint has reached the window before its pixels are
    // read.
    host.PumpUntil([] { return false; }, 50);
    // 400 x 300 pixels of three bytes are 360000 bytes. A row is 1200 bytes, a multiple of four,
    // so it needs no padding.
    std::vector<BYTE> loaded(size_t(kViewW) * kViewH * 3), fed(loaded.size());
    ASSERT_TRUE(host.ReadPixels(0, 0, kViewW, kViewH, loaded.data()));
    // Makes sure the reference picture shows a drawing; two blank windows would be equal too.
    ASSERT_GT(Ink(loaded), 100);

    std::string bytes;
    {
        std::FILE *f = std::fopen(File("flat.dxf").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
        std::fclose(f);
    }
    SHORT r = -1;
    ASSERT_EQ(hosted->StartFeedLoad(&r), S_OK);
    ASSERT_EQ(r, 0);
    // The file arrives in pieces of 700 bytes cut without regard to its contents, the last one
    // shorter: 1500 bytes would go as 700, 700 and 100. The control has to join a record that is
    // split between two calls.
    for (size_t at = 0; at < bytes.size(); at += 700) {
        const ULONG n = ULONG(std::min<size_t>(700, bytes.size() - at));
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_ARRAY | VT_UI1;
        v.parray = SafeArrayCreateVector(VT_UI1, 0, n);
        void *d = nullptr;
        ASSERT_EQ(SafeArrayAccessData(v.parray, &d), S_OK);
        std::memcpy(d, bytes.data() + at, n);
        // Accessing the data locks the array, and a locked array cannot be destroyed, so the
        // VariantClear below would fail to free it without this.
        SafeArrayUnaccessData(v.parray);
        EXPECT_EQ(hosted->FeedLoad(&v, LONG(n), &r), S_OK);
        // Frees the array, so the control must have taken what it needs from the piece by the time
        // FeedLoad returned.
        VariantClear(&v);
    }
    ASSERT_EQ(hosted->StopFeedLoad(&r), S_OK);
    ASSERT_EQ(r, 0);
    // Checked before the viewport call and the forced repaint, which could clear the bit
    // themselves and hide a feed that ended unpainted.
    EXPECT_EQ(Drawing(hosted)->dwRepaint & 1u, 0u) << "painted when the feed stopped";
    const RECT view{0, 0, kViewW, kViewH};
    ASSERT_EQ(Y_VecSetViewport(Drawing(hosted), &view), 1); // as Load's helper does
    ASSERT_EQ(host.Call(u"ForceRepaint", {}), S_OK);
    host.PumpUntil([] { return false; }, 50);
    ASSERT_TRUE(host.ReadPixels(0, 0, kViewW, kViewH, fed.data()));
    EXPECT_EQ(fed, loaded);
    EXPECT_EQ(Drawing(hosted)->dwRepaint & 1u, 0u);
}

// ---- the wrappers and helpers, by name ----------------------------------------------------

// A wrapper's member by name: S_OK, or the code it raised.
HRESULT ByName(IDispatch *d, const OLECHAR *name, WORD flags, std::initializer_list<VARIANT> args, VARIANT *out) {
    // Zeroed so that the three frees below get null strings when nothing was raised; SysFreeString
    // ignores null.
    EXCEPINFO ex{};
    // Initialises without clearing, so whatever out held is forgotten. A caller whose earlier
    // result owns a string or an object has to clear it first.
    VariantInit(out);
    const HRESULT hr = YxComCallByName(d, name, flags, args, out, &ex);
    SysFreeString(ex.bstrSource);
    SysFreeString(ex.bstrDescription);
    SysFreeString(ex.bstrHelpFile);
    return hr == DISP_E_EXCEPTION ? ex.scode : hr;
}

// Each put read back through the get (a byte field keeps its low byte, a
// flag reads True for any non-zero value); a property of another kind 20506.
struct FieldRow {
    const OLECHAR *name;
    VARIANT value;
    double back;
};
// Works through any IDispatch, so text objects, clones, the container and the automation share it.
// Rows run in order and a name may appear twice, as EnableHandles does to show both 0 and a
// non-zero value.
void PutAndRead(IDispatch *d, const FieldRow *rows, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        VARIANT out;
        EXPECT_EQ(ByName(d, rows[i].name, DISPATCH_PROPERTYPUT, {rows[i].value}, &out), S_OK) << Name(rows[i].name);
        EXPECT_EQ(ByName(d, rows[i].name, DISPATCH_PROPERTYGET, {}, &out), S_OK) << Name(rows[i].name);
        EXPECT_EQ(Num(out), rows[i].back) << Name(rows[i].name);
        VariantClear(&out);
    }
}

TEST_F(HostedMembers, ObjectWrapperFieldsByName) {
    IYorlVectorObject *text = nullptr, *clone = nullptr, *line = nullptr, *poly = nullptr;
    ASSERT_EQ(hosted->AddNewObject(static_cast<tagVectorObjectType>(VECTOR_TEXT), &text), S_OK);
    ASSERT_EQ(hosted->AddNewObject(static_cast<tagVectorObjectType>(VECTOR_CLONE), &clone), S_OK);
    ASSERT_EQ(hosted->AddNewObject(static_cast<tagVectorObjectType>(VECTOR_LINE), &line), S_OK);
    ASSERT_EQ(hosted->AddNewObject(static_cast<tagVectorObjectType>(VECTOR_POLYDRAW), &poly), S_OK);
    const FieldRow textRows[] = {
        {u"FontHeight", I4(20), 20},       {u"FontWidth", I4(7), 7},
        {u"FontEscapement", I4(900), 900}, {u"FontOrientation", I4(450), 450},
        {u"FontWeight", I4(700), 700},     {u"FontUnderline", I4(1), -1},
        {u"FontStrikeOut", I4(2), -1},     {u"FontQuality", I2(2), 2},
        {u"FontClipPrecision", I2(3), 3},  {u"FontOutPrecision", I2(4), 4},
        {u"FontPitchAndFamily", I2(0x22), 0x22}, {u"CharWidth", R8(5.5), 5.5},
    };
    PutAndRead(text, textRows, sizeof textRows / sizeof textRows[0]);
    const FieldRow cloneRows[] = {{u"ScaleY", R8(2.5), 2.5}, {u"ScaleZ", R8(3), 3}};
    PutAndRead(clone, cloneRows, 2);
    VARIANT out;
    // A line has neither scale nor font, so the property itself is refused with 20506. An index
    // out of range on a property the object does have is 20013.
    for (const OLECHAR *name : {u"ScaleY", u"ScaleZ", u"FontWeight", u"CharWidth"})
        EXPECT_EQ(ByName(line, name, DISPATCH_PROPERTYGET, {}, &out), Err(20506)) << Name(name);
    // a line has two points: z of either, no third
    ASSERT_EQ(ByName(line, u"Z", DISPATCH_PROPERTYPUT, {I4(1), R8(4.5)}, &out), S_OK);
    ASSERT_EQ(ByName(line, u"Z", DISPATCH_PROPERTYGET, {I4(1)}, &out), S_OK);
    EXPECT_EQ(Num(out), 4.5);
    EXPECT_EQ(ByName(line, u"Z", DISPATCH_PROPERTYGET, {I4(2)}, &out), Err(20013));
    EXPECT_EQ(ByName(line, u"Z", DISPATCH_PROPERTYGET, {I4(-1)}, &out), Err(20013));
    // point types: a poly-draw path's only, within its points
    EXPECT_EQ(ByName(poly, u"PointType", DISPATCH_PROPERTYGET, {I4(0)}, &out), Err(20013)) << "no points yet";
    EXPECT_EQ(ByName(line, u"PointType", DISPATCH_PROPERTYGET, {I4(0)}, &out), Err(20506));
    for (IYorlVectorObject *o : {text, clone, line, poly}) o->Release();
}

// Explode turns ezdxf's four-point polyline into its three lines; a group's
// DeleteClones removes the two insertions of its block.
TEST_F(HostedMembers, ExplodeAndDeleteClonesByName) {
    Load("drawing.dxf", hosted);
    // Finds objects by running an enumeration and reading the wrappers from its events. The caller
    // owns one reference to each pointer returned and has to release it.
    auto objects = [&](int kind) {
        std::vector<IDispatch *> found;
        host.ClearEvents();
        VARIANT r;
        EXPECT_EQ(host.Call(u"EnumObjects", {I2(0)}, &r), S_OK);
        for (const auto &e : host.Events()) {
            if (e.name != u"VectorObjects" || e.args.empty() || e.args[0].vt != VT_DISPATCH) continue;
            VARIANT type;
            if (ByName(e.args[0].pdispVal, u"Type", DISPATCH_PROPERTYGET, {}, &type) == S_OK && type.lVal == kind) {
                // The recorded event holds the wrapper only until the clear below, so a reference
                // is taken for the list first.
                e.args[0].pdispVal->AddRef();
                found.push_back(e.args[0].pdispVal);
            }
        }
        host.ClearEvents();
        return found;
    };
    auto count = [&](int kind) {
        std::vector<IDispatch *> list = objects(kind);
        for (IDispatch *d : list) d->Release();
        return list.size();
    };
    const size_t lines = count(VECTOR_LINE);
    std::vector<IDispatch *> polylines = objects(VECTOR_POLYLINE);
    IDispatch *four = nullptr;
    // The pointer found here borrows the list's reference and gets none of its own. That is why
    // the polylines are released after Explode has been called.
    for (IDispatch *d : polylines) {
        VARIANT n;
        if (!four && ByName(d, u"PointCount", DISPATCH_PROPERTYGET, {}, &n) == S_OK && n.lVal == 4) four = d;
    }
    ASSERT_NE(four, nullptr) << "the open polyline of four points";
    VARIANT r;
    ASSERT_EQ(ByName(four, u"Explode", DISPATCH_METHOD, {}, &r), S_OK);
    EXPECT_EQ(r.iVal, 0);
    for (IDispatch *d : polylines) d->Release();
    // An open polyline of four points has three segments, so there are three more lines and one
    // polyline less. The list's size is still the count from before, though its pointers have been
    // released.
    EXPECT_EQ(count(VECTOR_LINE), lines + 3);
    EXPECT_EQ(count(VECTOR_POLYLINE), polylines.size() - 1);

    EXPECT_EQ(count(VECTOR_CLONE), 2u);
    IYorlVectorGroup *group = nullptr;
    BSTR mark = Text("MARK");
    ASSERT_EQ(hosted->GetGroupByName(mark, &group), S_OK);
    SysFreeString(mark);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(ByName(group, u"DeleteClones", DISPATCH_METHOD, {I4(0)}, &r), S_OK);
    EXPECT_EQ(r.iVal, 0);
    EXPECT_EQ(count(VECTOR_CLONE), 0u);
    group->Release();
}

// The container's limits and handles, and the automation's font, with the
// automation on.
TEST_F(HostedMembers, ContainerAndAutomationFieldsByName) {
    Load("flat.dxf", hosted);
    ASSERT_EQ(host.Put(u"VectorUserMode", I4(VECTOR_USERMODE_AUTO)), S_OK);
    COLORREF window = 0;
    ASSERT_EQ(OleTranslateColor(0x80000005u, nullptr, &window), S_OK);
    IYxVectorContainer *c = nullptr;
    ASSERT_EQ(hosted->get_AutoContainer(&c), S_OK);
    ASSERT_NE(c, nullptr);
    // BorderColor is put as a system colour and reads back as its translated RGB value, like the
    // marker's pen colour. The first two rows leave a top of 5 and a height of 50, which the check
    // after this table builds on.
    const FieldRow containerRows[] = {
        {u"LimitTop", I4(5), 5},          {u"LimitHeight", I4(50), 50},
        {u"BorderColor", I4(LONG(0x80000005u)), double(window)},
        {u"HandleWidth", I4(6), 6},       {u"HandleHeight", I4(7), 7},
        {u"EnableHandles", I4(0), 0},     {u"EnableHandles", I4(5), -1},
    };
    PutAndRead(c, containerRows, sizeof containerRows / sizeof containerRows[0]);
    // the top moved alone: the height stays what it was set to
    VARIANT out;
    // The limits stand at top 5 and height 50, so the bottom edge is at 55. Moving the top to 9
    // keeps that edge, and the height becomes 55 - 9 = 46.
    ASSERT_EQ(ByName(c, u"LimitTop", DISPATCH_PROPERTYPUT, {I4(9)}, &out), S_OK);
    ASSERT_EQ(ByName(c, u"LimitHeight", DISPATCH_PROPERTYGET, {}, &out), S_OK);
    EXPECT_EQ(out.lVal, 46) << "the bottom edge stays where it was";
    c->Release();

    IYxVectorAutomation *a = nullptr;
    ASSERT_EQ(hosted->get_AutomationProps(&a), S_OK);
    ASSERT_NE(a, nullptr);
    VARIANT weight;
    ASSERT_EQ(ByName(a, u"FontWeight", DISPATCH_PROPERTYGET, {}, &weight), S_OK);
    EXPECT_EQ(weight.lVal, 0) << "fresh";
    // The byte fields drop the high part: 0x122 reads back as 0x22 and 0x1FF as 255. The flags
    // read as -1 for 1 and for 3 alike.
    const FieldRow fontRows[] = {
        {u"FontHeight", I4(20), 20},        {u"FontWidth", I4(6), 6},
        {u"FontEscapement", I4(10), 10},    {u"FontOrientation", I4(10), 10},
        {u"FontWeight", I4(700), 700},      {u"FontUnderline", I4(1), -1},
        {u"FontStrikeOut", I4(3), -1},
        {u"FontPitchAndFamily", I2(0x122), 0x22}, {u"FontQuality", I2(0x1FF), 255},
        {u"FontClipPrecision", I2(2), 2},   {u"FontOutPrecision", I2(3), 3},
    };
    PutAndRead(a, fontRows, sizeof fontRows / sizeof fontRows[0]);
    // a flag keeps the low byte of what the client gives (a script's True
    // is -1 already, so this one comes through the interface)
    ASSERT_EQ(a->put_FontStrikeOut(static_cast<VARIANT_BOOL>(0x100)), S_OK);
    VARIANT_BOOL struck = VARIANT_TRUE;
    ASSERT_EQ(a->get_FontStrikeOut(&struck), S_OK);
    EXPECT_EQ(struck, VARIANT_FALSE);
    a->Release();
    ASSERT_EQ(host.Put(u"VectorUserMode", I4(VECTOR_USERMODE_MANUAL)), S_OK);
}

} // namespace vecmembers
