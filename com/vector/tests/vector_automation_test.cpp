// Automation mode with the stand-in automation library: drawing a rectangle
// with the test mouse through the control's window, the container events
// and geometry, undo and redo against the drawing's dumps, the automation's
// bracket around loads, the clipboard commands, and the helper objects.
#include "vector_kit.h"

#include <yx/yxcontainer.h>
#include <yx/yxtoolbar.h>
#include "yxcom_testing.h"
#include "yxplat_testing.h"

#include <yx/yxcomctl.h>

#include <string>

using namespace veckit;

namespace {

// Tests use either the fixture's m_v, which gets no window in these tests, or a control of their
// own made inside a YxComTestHost. Automation needs the second kind: the drag and the container
// are reached through the host's control window.
class VectorAutomation : public VectorKit {};

constexpr int kGeneralRop = 28068;

// The drawing's dump once the window has shown it (the dump keeps whether
// the drawing changed since it was last drawn).
std::string Dump(IYorlVector *v) {
    // Without this repaint two dumps of the same drawing could differ in the changed flag alone,
    // and the undo and redo comparisons would fail for no real difference.
    v->ForceRepaint();
    VARIANT a;
    VariantInit(&a);
    EXPECT_EQ(v->SaveArray(FILE_VECTOR_DUMP, &a), S_OK);
    std::string s;
    // Any other variant type leaves the string empty, so callers can read an empty result as
    // "nothing was saved".
    if (a.vt == (VT_ARRAY | VT_UI1) && a.parray) {
        void *p = nullptr;
        SafeArrayAccessData(a.parray, &p);
        // The length is passed explicitly because the dump is binary and may hold zero bytes. The
        // elements are VT_UI1, so cElements is the size in bytes.
        s.assign(static_cast<char *>(p), a.parray->rgsabound[0].cElements);
        SafeArrayUnaccessData(a.parray);
    }
    // This has to follow SafeArrayUnaccessData: an array that is still locked cannot be destroyed,
    // and VariantClear would fail and leave it allocated.
    VariantClear(&a);
    return s;
}

// The lambda captures nothing, so it converts to the plain callback pointer the kernel takes, and
// the vector travels through the user argument. Returning 1 lets the enumeration go on to the next
// object. The descriptors are copied by value, so the list keeps its size and contents when the
// drawing changes later.
std::vector<_VECTOROBJECT> ObjectList(_VECTORHANDLE *vec) {
    std::vector<_VECTOROBJECT> list;
    Y_VecEnumObjects(
        vec,
        [](_VECTORHANDLE *, _VECTOROBJECT *o, void *u) {
            static_cast<std::vector<_VECTOROBJECT> *>(u)->push_back(*o);
            return 1;
        },
        &list, 0);
    return list;
}

// Two dumps alike, or where they part.
::testing::AssertionResult SameDump(const std::string &a, const std::string &b) {
    if (a == b) return ::testing::AssertionSuccess();
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    // n counts the differing bytes over the length both dumps share, while where lists the first
    // twelve as offset:a/b. For "abc" and "axc" the message reads "sizes 3 and 3, 1 differ:
    // 1:98/120". A longer tail in one dump is not counted and shows just in the two sizes. The
    // casts to unsigned char keep bytes above 127 from printing as negative numbers.
    size_t n = 0;
    std::string where;
    for (size_t k = 0; k < a.size() && k < b.size(); ++k)
        if (a[k] != b[k] && n++ < 12) where += " " + std::to_string(k) + ":" + std::to_string((unsigned char)a[k]) + "/" + std::to_string((unsigned char)b[k]);
    return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size() << ", " << n << " differ:" << where;
}

TEST_F(VectorAutomation, SwitchingOnNeedsTheWindow) {
    // With method errors off a failing member still returns S_OK, so this S_OK does not show that
    // automation is running. The mode flag and the refused AutoContainer further down tell the two
    // apart.
    m_v->put_EnableMethodErrors(VARIANT_FALSE);
    EXPECT_EQ(m_v->put_VectorUserMode(VECTOR_USERMODE_AUTO), S_OK);
    m_v->put_EnableMethodErrors(VARIANT_TRUE);
    tagVectorUserModeConstants mode{};
    ASSERT_EQ(m_v->get_VectorUserMode(&mode), S_OK);
    EXPECT_EQ(mode, VECTOR_USERMODE_AUTO) << "the flag stays set";
    IYxVectorContainer *c = nullptr;
    // The mode reads AUTO, yet there is no container to hand out. The pointer must stay null,
    // since a caller that ignores the status would otherwise use or release it.
    EXPECT_EQ(m_v->get_AutoContainer(&c), Err(20013));
    EXPECT_EQ(c, nullptr);
    IYxVectorAutomation *props = nullptr;
    ASSERT_EQ(m_v->get_AutomationProps(&props), S_OK);
    LONG w = 0;
    EXPECT_EQ(props->get_PenWidth(&w), S_OK);
    EXPECT_EQ(w, 1);
    BSTR face = nullptr;
    EXPECT_EQ(props->get_FontFaceName(&face), S_OK);
    EXPECT_EQ(Narrow(face), "Arial");
    SysFreeString(face);
    // Forty characters go in and 31 come back: with its terminator that fills the 32 characters of
    // a LOGFONT face name. The put succeeds and shortens the name instead of refusing it.
    BSTR longName = Text(std::string(40, 'x'));
    EXPECT_EQ(props->put_FontFaceName(longName), S_OK);
    SysFreeString(longName);
    EXPECT_EQ(props->get_FontFaceName(&face), S_OK);
    EXPECT_EQ(Narrow(face), std::string(31, 'x'));
    SysFreeString(face);
    EXPECT_EQ(props->put_FontItalic(VARIANT_TRUE), S_OK);
    VARIANT_BOOL italic = VARIANT_FALSE;
    EXPECT_EQ(props->get_FontItalic(&italic), S_OK);
    EXPECT_EQ(italic, VARIANT_TRUE);
    EXPECT_EQ(props->put_PenColor(0x80000005), S_OK) << "a system colour";
    OLE_COLOR pen = 0;
    EXPECT_EQ(props->get_PenColor(&pen), S_OK);
    // An OLE_COLOR with 0x80 in its top byte is a system colour index. A clear top byte on reading
    // shows that the index was resolved to a plain RGB value and not stored as it came.
    EXPECT_EQ(pen & 0xFF000000u, 0u);
    props->Release();
    // off, twice, changes nothing the second time
    EXPECT_EQ(m_v->put_VectorUserMode(VECTOR_USERMODE_MANUAL), S_OK);
    EXPECT_EQ(m_v->put_VectorUserMode(VECTOR_USERMODE_MANUAL), S_OK);
    EXPECT_EQ(m_v->get_VectorUserMode(&mode), S_OK);
    EXPECT_EQ(mode, VECTOR_USERMODE_MANUAL);
    // The cast forces a value outside the two modes through the typed parameter. It is refused
    // with the invalid parameter status.
    EXPECT_EQ(m_v->put_VectorUserMode(static_cast<tagVectorUserModeConstants>(2)), Err(20013));
    // without automation the commands answer 20013
    SHORT r = 0;
    EXPECT_EQ(m_v->AutoCut(0, &r), Err(20013));
    // The status comes back twice: wrapped in the HRESULT and as the plain number in the result
    // argument.
    EXPECT_EQ(r, 20013);
    // The undo level is kept by the control itself, so it can be set and read back while
    // automation is off.
    EXPECT_EQ(m_v->put_UndoLevel(7), S_OK);
    LONG level = 0;
    EXPECT_EQ(m_v->get_UndoLevel(&level), S_OK);
    EXPECT_EQ(level, 7);
    LONG count = 0;
    // The point count fails with 20001 here, not with the 20013 that AutoCut gives, so a client
    // can tell the two refusals apart.
    EXPECT_EQ(m_v->get_AutoPointCount(&count), Err(20001));
}

TEST_F(VectorAutomation, HelpersMadeByAClientAnswerInvalidParameter) {
    for (const char16_t *progid : {u"YxVectorContainer.YxVectorContainer", u"YxVectorAutomation.YxVectorAutomation"}) {
        IDispatch *d = nullptr;
        ASSERT_EQ(Create(progid, IID_IDispatch, reinterpret_cast<void **>(&d)), S_OK);
        IYxVectorContainer *c = nullptr;
        IYxVectorAutomation *a = nullptr;
        // The object's answer to QueryInterface decides which set of checks applies, so one loop
        // body serves both classes. An object that supports neither interface stops the test at
        // the assertion in the other branch.
        if (SUCCEEDED(d->QueryInterface(IID_IYxVectorContainer, reinterpret_cast<void **>(&c)))) {
            LONG v = 5;
            EXPECT_EQ(c->get_LimitLeft(&v), Err(20013));
            EXPECT_EQ(c->put_LimitLeft(3), Err(20013));
            SHORT r = 0;
            EXPECT_EQ(c->Reset(&r), Err(20013));
            // Even the token getter refuses: without a control behind the helper there is no
            // container to name.
            EXPECT_EQ(c->get_pContainer(&v), Err(20013));
            c->Release();
        } else {
            ASSERT_EQ(d->QueryInterface(IID_IYxVectorAutomation, reinterpret_cast<void **>(&a)), S_OK);
            LONG v = 5;
            EXPECT_EQ(a->get_PenWidth(&v), Err(20013));
            EXPECT_EQ(a->put_PenWidth(3), Err(20013));
            EXPECT_EQ(a->get_CurrentTool(&v), Err(20013));
            a->Release();
        }
        d->Release();
    }
}

// A drag with the rectangle tool: the container's events, its ends, one new
// rectangle at the logical corners with the pen set through the helper,
// undone and redone; loads add no undo step, a client reset one.
TEST_F(VectorAutomation, ADragDrawsARectangleThatUndoRemoves) {
    YxComTestHost host;
    ASSERT_EQ(host.Create(kProgId, "YxVectorAutHost", 240, 180), S_OK);
    IYorlVector *v = nullptr;
    ASSERT_EQ(host.Control()->QueryInterface(IID_IYorlVector, reinterpret_cast<void **>(&v)), S_OK);
    BSTR name = Text(File("flat.dxf"));
    SHORT r = -1;
    ASSERT_EQ(v->Load(name, &r), S_OK);
    // The condition is never true, so this pumps messages for the whole time given and lets the
    // window handle what the load left pending before the test looks at it.
    host.PumpUntil([] { return false; }, 50);
    HWND w = host.ControlWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(v->put_VectorUserMode(VECTOR_USERMODE_AUTO), S_OK);
    IYxVectorAutomation *props = nullptr;
    ASSERT_EQ(v->get_AutomationProps(&props), S_OK);
    ASSERT_EQ(props->put_PenColor(0x0000C8), S_OK);
    ASSERT_EQ(props->put_CurrentTool(VECTOR_CONTAINER_OBJECT_TYPE_RECT), S_OK);
    IYxVectorContainer *c = nullptr;
    ASSERT_EQ(v->get_AutoContainer(&c), S_OK);
    LONG token = 0;
    ASSERT_EQ(c->get_pContainer(&token), S_OK);
    // pContainer hands out a token and not an address. The lookup by kind turns it back into the
    // handle, which the test needs for direct calls to the container library.
    auto *hc = static_cast<HCONTAINER>(YxComPointerLookup(yxcom::kTokenContainer, token));
    ASSERT_NE(hc, nullptr);
    EXPECT_EQ(Y_ContainerIsValid(hc), 1);
    ASSERT_EQ(c->put_LimitLeft(10), S_OK);
    ASSERT_EQ(c->put_LimitWidth(100), S_OK);
    LONG width = 0;
    EXPECT_EQ(c->get_LimitWidth(&width), S_OK);
    EXPECT_EQ(width, 100);
    // The limits have to take in the whole drag before it starts. From left 10, a width of 100
    // ends at 110, short of the release at x 130, while 200 reaches to 210.
    ASSERT_EQ(c->put_LimitWidth(200), S_OK);

    const size_t before = ObjectList(Drawing(v)).size();
    // The count and the dump are taken after the load and the limits but before the first mouse
    // message, so the drag is the one difference between them and the later state.
    const std::string dumpBefore = Dump(v);
    // The sink is connected after the set-up, so what it records during this part comes from the
    // drag.
    YxComRecordingSink sink;
    ASSERT_EQ(sink.Connect(v, DIID__YorlVectorEvents), S_OK);
    // The press at (30, 40) fixes the first corner and the release at (130, 100) the second. The
    // moves carry MK_LBUTTON because the button is held, and the release passes 0 because it is up
    // by then.
    YxTestMouse(w, WM_LBUTTONDOWN, 30, 40, MK_LBUTTON);
    YxTestMouse(w, WM_MOUSEMOVE, 60, 60, MK_LBUTTON);
    YxTestMouse(w, WM_MOUSEMOVE, 130, 100, MK_LBUTTON);
    YxTestMouse(w, WM_LBUTTONUP, 130, 100, 0);
    std::vector<int> states;
    // Event 14 has four arguments. The first is 0 for these drawing events and 2 for the error
    // raised further down, the third is the stage of the drag, and the fourth is the status, 0 on
    // success.
    for (const auto &e : sink.Events())
        if (e.id == 14) {
            EXPECT_EQ(e.args[0].iVal, 0);
            EXPECT_EQ(e.args[1].iVal, 4);
            EXPECT_EQ(e.args[3].iVal, 0);
            states.push_back(e.args[2].iVal);
        }
    // The size is asserted first because the lines below index the list. The stages run 0 at the
    // press, 1 while moving and 2 at the end. The check is "at least three" so that the number of
    // move events is left open.
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(states.front(), 0);
    EXPECT_EQ(states[1], 1);
    EXPECT_EQ(states.back(), 2);
    sink.Disconnect();
    DOUBLE x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The automation points are in window pixels: index 0 is the press and index 1 the release,
    // untouched by the drawing's own scale. An index past them, such as 5 below, is refused.
    ASSERT_EQ(v->get_AutoPointX(0, &x0), S_OK);
    ASSERT_EQ(v->get_AutoPointY(0, &y0), S_OK);
    ASSERT_EQ(v->get_AutoPointX(1, &x1), S_OK);
    ASSERT_EQ(v->get_AutoPointY(1, &y1), S_OK);
    EXPECT_EQ(x0, 30);
    EXPECT_EQ(y0, 40);
    EXPECT_EQ(x1, 130);
    EXPECT_EQ(y1, 100);
    EXPECT_EQ(v->get_AutoPointX(5, &x0), Err(20013));
    const std::vector<_VECTOROBJECT> after = ObjectList(Drawing(v));
    ASSERT_EQ(after.size(), before + 1);
    // the new rectangle: the one with the helper's pen
    _VECTORRECTANGLE rect{};
    int found = 0;
    // The loop variable is a copy because Y_VecGetObject takes a pointer it may write through.
    // Each rectangle it fills in has to be given back with Y_VecFreeObject.
    for (_VECTOROBJECT o : after) {
        _VECTORRECTANGLE r2{};
        if (o.nType != VECTOR_RECTANGLE || Y_VecGetObject(Drawing(v), &o, VECTOR_RECTANGLE, &r2) != 1) continue;
        // found++ runs only on a colour match. The first match finds 0, is moved into rect and is
        // not freed here. A second would find 1, be freed by the else branch and leave found at 2,
        // which fails the assertion below. Rectangles of another colour are freed without being
        // counted.
        if (r2.Pen.LogPen.lopnColor == 0x0000C8u && !found++) rect = r2;
        else Y_VecFreeObject(VECTOR_RECTANGLE, &r2);
    }
    ASSERT_EQ(found, 1);
    // The conversion leaves its result in LogicalX and LogicalY of the control, so both must be
    // read before the next conversion overwrites them. Comparing with the control's own mapping
    // keeps the test independent of how the drawing is scaled to the window.
    ASSERT_EQ(v->PhysicalToLogical(30, 40, &r), S_OK);
    DOUBLE lx = 0, ly = 0;
    v->get_LogicalX(&lx);
    v->get_LogicalY(&ly);
    EXPECT_DOUBLE_EQ(rect.Point[0].x, lx);
    EXPECT_DOUBLE_EQ(rect.Point[0].y, ly);
    ASSERT_EQ(v->PhysicalToLogical(130, 100, &r), S_OK);
    v->get_LogicalX(&lx);
    v->get_LogicalY(&ly);
    EXPECT_DOUBLE_EQ(rect.Point[1].x, lx);
    EXPECT_DOUBLE_EQ(rect.Point[1].y, ly);
    EXPECT_EQ(rect.Pen.LogPen.lopnColor, 0x0000C8u);
    // This releases the copy kept by the loop, so it has to come after the last look at rect.
    Y_VecFreeObject(VECTOR_RECTANGLE, &rect);

    // The state with the rectangle is saved before the undo, so that the redo can be compared byte
    // for byte with it.
    const std::string dumpAfter = Dump(v);
    VARIANT_BOOL can = VARIANT_FALSE;
    ASSERT_EQ(v->CanUndo(&can), S_OK);
    EXPECT_EQ(can, VARIANT_TRUE);
    ASSERT_EQ(v->Undo(0, &r), S_OK);
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(SameDump(Dump(v), dumpBefore));
    ASSERT_EQ(v->Redo(0, &r), S_OK);
    EXPECT_TRUE(SameDump(Dump(v), dumpAfter));

    // a load adds no undo step; a client reset adds one
    ASSERT_EQ(v->put_UndoLevel(20), S_OK);
    // This empties the undo list, so that a step found after the load could come from nothing but
    // the load. The cap of 30 ends the loop even if CanUndo went on answering true.
    int steps = 0;
    while (v->CanUndo(&can) == S_OK && can && steps < 30) v->Undo(0, &r), ++steps;
    ASSERT_EQ(v->Load(name, &r), S_OK);
    ASSERT_EQ(v->CanUndo(&can), S_OK);
    EXPECT_EQ(can, VARIANT_FALSE);
    ASSERT_EQ(v->Reset(127), S_OK);
    ASSERT_EQ(v->CanUndo(&can), S_OK);
    EXPECT_EQ(can, VARIANT_TRUE);
    SysFreeString(name);

    // cut then paste keeps the count
    const size_t loaded = ObjectList(Drawing(v)).size();
    ASSERT_EQ(v->AutoSelect(VECTOR_AUTOMATION_SELTYPE_ALL, 0, &r), S_OK);
    ASSERT_EQ(v->AutoCut(0, &r), S_OK);
    EXPECT_EQ(ObjectList(Drawing(v)).size(), 0u);
    ASSERT_EQ(v->AutoPaste(0, &r), S_OK);
    EXPECT_EQ(ObjectList(Drawing(v)).size(), loaded);

    // a container error of -631 reaches the sinks as 20631
    CONTAINERCALLBACK cb = nullptr;
    void *user = nullptr;
    // The callback the control installed in the container is fetched and called directly, with its
    // own user pointer. This produces a container error without having to make the container fail.
    ASSERT_EQ(Y_ContainerGetCallback(hc, &cb, &user), 1);
    ASSERT_NE(cb, nullptr);
    ASSERT_EQ(sink.Connect(v, DIID__YorlVectorEvents), S_OK);
    // For an error event the data pointer carries the status itself as an integer. The control
    // reports the negative code as 20000 plus its size, so -631 reaches the client as 20631.
    cb(hc, CONTAINER_EVENT_ERROR, reinterpret_cast<void *>(intptr_t(-631)), user);
    bool heard = false;
    for (const auto &e : sink.Events())
        if (e.id == 14 && e.args[0].iVal == 2)
            heard = e.args[1].iVal == 0 && e.args[2].iVal == 0 && e.args[3].iVal == 20631;
    EXPECT_TRUE(heard);
    sink.Disconnect();

    // AutoEditObject: the object sheet on a wrapper's hObject, undoable;
    // anything else opens nothing
    IYorlVectorObject *obj = nullptr;
    // With method errors off the enumeration returns S_OK whatever its status, and the assertion
    // does not stop the test. What counts is that an object is current afterwards.
    v->put_EnableMethodErrors(VARIANT_FALSE);
    ASSERT_EQ(v->EnumObjects(0, &r), S_OK);
    v->put_EnableMethodErrors(VARIANT_TRUE);
    ASSERT_EQ(v->get_CurrentObject(&obj), S_OK);
    ASSERT_NE(obj, nullptr);
    LONG h = 0;
    ASSERT_EQ(obj->get_hObject(&h), S_OK);
    tagVectorROPCode rop{};
    ASSERT_EQ(obj->get_ROP(&rop), S_OK);
    // The object must not be in Xor mode already: the edit would then change nothing, and the
    // checks after it and after the undo would prove nothing.
    ASSERT_NE(rop, VECTOR_R2_XORPEN);
    {
        Script s;
        // The step is queued before the call because AutoEditObject does not return until its
        // sheet closes; the script answers the sheet from inside its modal loop.
        s << [&](HWND sheet) {
            // The sheet's controls are on its pages and not on the sheet window, so the current
            // page has to be asked for. OK then goes to the sheet.
            HWND pg = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
            YxTestDlgChoose(pg, kGeneralRop, 6, FALSE); // "7 - Xor Pen"
            Ok(sheet);
        };
        ASSERT_EQ(v->AutoEditObject(h, &r), S_OK);
    }
    EXPECT_EQ(r, 0);
    tagVectorROPCode edited{};
    EXPECT_EQ(obj->get_ROP(&edited), S_OK);
    EXPECT_EQ(edited, VECTOR_R2_XORPEN);
    ASSERT_EQ(v->Undo(0, &r), S_OK);
    // The wrapper made before the edit shows the restored value, so it reads the object in the
    // drawing and not a copy taken earlier.
    EXPECT_EQ(obj->get_ROP(&edited), S_OK);
    EXPECT_EQ(edited, rop) << "the edit had its undo step";
    // a cancelled sheet: 20150 and no undo step
    v->put_EnableMethodErrors(VARIANT_FALSE);
    // The edit is put back so that its step is again the next one to undo. After the cancelled
    // sheet one undo must bring back the old ROP; had the cancel recorded a step of its own, that
    // undo would use it up and the object would still read Xor.
    ASSERT_EQ(v->Redo(0, &r), S_OK);
    EXPECT_EQ(r, 0);
    {
        Script s;
        s << [&](HWND sheet) { Cancel(sheet); };
        ASSERT_EQ(v->AutoEditObject(h, &r), S_OK);
    }
    EXPECT_EQ(r, 20150);
    ASSERT_EQ(v->Undo(0, &r), S_OK);
    EXPECT_EQ(obj->get_ROP(&edited), S_OK);
    EXPECT_EQ(edited, rop) << "the undo step before the cancelled sheet is the edit's";
    v->put_EnableMethodErrors(VARIANT_TRUE);
    // The script cancels any sheet that does appear, so a wrongly accepted value ends as a failed
    // check and not as a test waiting in a modal loop.
    bool opened = false;
    {
        Script s;
        s << [&](HWND d) {
            opened = true;
            Cancel(d);
        };
        // The values are zero, an arbitrary number, the neighbour of a live token, and a live
        // token of another kind. The last is the container's own: it exists, but it does not name
        // an object, so the lookup has to check the kind as well.
        for (LONG forged : {LONG{0}, LONG{12345}, h + 1, token}) {
            EXPECT_EQ(v->AutoEditObject(forged, &r), Err(20013)) << forged;
            EXPECT_EQ(r, 20013);
        }
    }
    EXPECT_FALSE(opened);
    obj->Release();

    c->Release();
    props->Release();
    ASSERT_EQ(v->put_VectorUserMode(VECTOR_USERMODE_MANUAL), S_OK);
    // Leaving automation mode ends the container and its token with it, so a client that kept the
    // number gets null from the lookup and not a stale handle.
    EXPECT_EQ(YxComPointerLookup(yxcom::kTokenContainer, token), nullptr) << "the token goes with the container";
    v->Release();
}

} // namespace

namespace {

// The control from a folder that has everything of the build but the
// automation library: no automation mode, and the rest works.
class VectorWithoutAutomation : public YxComKit {
protected:
    void TearDown() override {
        // The failing calls of this test can leave a COM error object on the thread. It is dropped
        // before the base class tears down, so that no reference to it lasts beyond that.
        SetErrorInfo(0, nullptr);
        YxComKit::TearDown();
    }
};

TEST_F(VectorWithoutAutomation, TheControlStillLoadsPaintsAndSaves) {
    // The build's library path is split at its last slash: "/b/x.so" gives "/b" as the folder
    // here, and "/x.so", slash included, is added to the bare folder when the server is
    // registered.
    const std::string so = YX_COMVECTOR_SO;
    const std::string out = so.substr(0, so.rfind('/'));
    const std::string bare = RegistryDir() + "/bare";
    ASSERT_EQ(system(("mkdir -p " + bare + " && for f in " + out + "/*; do case ${f##*/} in yxautomation.so) ;; *) ln -s \"$f\" " +
                      bare + "/ ;; esac; done")
                         .c_str()),
              0);
    MakeDrawings(RegistryDir());
    ASSERT_EQ(RegisterServer(bare + so.substr(so.rfind('/'))), S_OK);
    IYorlVector *v = nullptr;
    ASSERT_EQ(Create(kProgId, IID_IYorlVector, reinterpret_cast<void **>(&v)), S_OK);
    // A missing library gives 20000, and the mode stays MANUAL. That differs from a control that
    // merely has no window yet, where the AUTO flag is kept.
    EXPECT_EQ(v->put_VectorUserMode(VECTOR_USERMODE_AUTO), Err(20000));
    tagVectorUserModeConstants mode{};
    EXPECT_EQ(v->get_VectorUserMode(&mode), S_OK);
    EXPECT_EQ(mode, VECTOR_USERMODE_MANUAL);
    SHORT r = -1;
    EXPECT_EQ(v->AutoCopy(0, &r), Err(20013));
    BSTR name = Text(RegistryDir() + "/flat.dxf");
    ASSERT_EQ(v->Load(name, &r), S_OK);
    SysFreeString(name);
    EXPECT_EQ(r, 0);
    const RECT view{0, 0, kViewW, kViewH};
    LONG token = 0;
    ASSERT_EQ(v->get_Vector(&token), S_OK);
    auto *vec = static_cast<_VECTORHANDLE *>(YxComPointerLookup(yxcom::kTokenDrawing, token));
    ASSERT_NE(vec, nullptr);
    // No window gives this control a size, so the test sets the drawing's viewport itself before
    // rendering.
    ASSERT_EQ(Y_VecSetViewport(vec, &view), 1);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(dc, kViewW, kViewH);
    // The bitmap selected before is kept so that it can be put back: a bitmap still selected in a
    // device context cannot be deleted.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm));
    EXPECT_EQ(v->Render(static_cast<LONG>(reinterpret_cast<intptr_t>(dc)), 0, 0, kViewW, kViewH, &r), S_OK);
    EXPECT_EQ(r, 0);
    SelectObject(dc, old);
    DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
    DeleteDC(dc);
    EXPECT_FALSE(Dump(v).empty()) << "it saves";
    // A count of 0 shows that this was the last reference and that neither the failed calls nor
    // the rendering kept one.
    EXPECT_EQ(v->Release(), 0u);
}

} // namespace

namespace {

// A property or method of a dispatch object by name.
HRESULT CallByName(IDispatch *d, const char16_t *name, WORD kind, std::vector<VARIANT> args, VARIANT *out) {
    DISPID id = 0;
    OLECHAR buf[64] = {};
    // GetIDsOfNames takes non-const strings, so the name is copied. At most 63 characters go in,
    // and the zero-filled buffer supplies the terminator.
    for (size_t i = 0; name[i] && i < 63; ++i) buf[i] = name[i];
    LPOLESTR names[] = {buf};
    HRESULT hr = d->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    if (FAILED(hr)) return hr;
    // Invoke expects its arguments last to first. For CreateToolbar the list window, title, 4 is
    // handed over as 4, title, window.
    std::vector<VARIANT> rev(args.rbegin(), args.rend());
    DISPPARAMS dp{rev.data(), nullptr, static_cast<UINT>(rev.size()), 0};
    return d->Invoke(id, IID_NULL, 0, kind, &dp, out, nullptr, nullptr);
}

// A VT_I4 variant owns no memory, so its copies can be passed about and dropped without
// VariantClear.
VARIANT Long(LONG v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_I4;
    x.lVal = v;
    return x;
}

// ToolbarControl takes the tool bar control's hToolbar as a token of its
// handle; the vector tools of that tool bar then choose the drawing tool.
TEST_F(VectorAutomation, TheToolBarControlsToolsChooseTheTool) {
    // The tool bar control lives in a library of its own, which must be registered before its
    // class can be created by name.
    ASSERT_EQ(RegisterServer(YX_TOOLBARCTL_SO), S_OK);
    YxComTestHost host;
    ASSERT_EQ(host.Create(kProgId, "YxVectorAutHost", 240, 180), S_OK);
    IYorlVector *v = nullptr;
    ASSERT_EQ(host.Control()->QueryInterface(IID_IYorlVector, reinterpret_cast<void **>(&v)), S_OK);
    host.PumpUntil([] { return false; }, 20);
    IDispatch *tb = nullptr;
    ASSERT_EQ(Create(u"YorlToolBar.YorlToolBarCtrl.121", IID_IDispatch, reinterpret_cast<void **>(&tb)), S_OK);
    VARIANT r;
    VariantInit(&r);
    VARIANT title;
    VariantInit(&title);
    title.vt = VT_BSTR;
    title.bstrVal = nullptr;
    ASSERT_EQ(CallByName(tb, u"CreateToolbar", DISPATCH_METHOD,
                         {Long(static_cast<LONG>(reinterpret_cast<intptr_t>(host.ControlWindow()))), title, Long(4)}, &r),
              S_OK);
    VariantClear(&r);
    // without automation nothing is kept
    EXPECT_EQ(v->put_ToolbarControl(tb), Err(20013));
    // The pointer starts as a non-null value, so reading null afterwards proves that the getter
    // wrote it. The value is not used as an object.
    IDispatch *kept = reinterpret_cast<IDispatch *>(&r);
    EXPECT_EQ(v->get_ToolbarControl(&kept), S_OK);
    EXPECT_EQ(kept, nullptr);
    ASSERT_EQ(v->put_VectorUserMode(VECTOR_USERMODE_AUTO), S_OK);
    // an object that is no tool bar control is refused and leaves none
    IYxVectorAutomation *props = nullptr;
    ASSERT_EQ(v->get_AutomationProps(&props), S_OK);
    // The helper is a valid dispatch object without being a tool bar, so being an IDispatch is not
    // enough. The getter confirms that the refused object was not kept.
    EXPECT_EQ(v->put_ToolbarControl(props), Err(20013));
    EXPECT_EQ(v->get_ToolbarControl(&kept), S_OK);
    EXPECT_EQ(kept, nullptr);
    ASSERT_EQ(v->put_ToolbarControl(tb), S_OK);
    EXPECT_EQ(v->get_ToolbarControl(&kept), S_OK);
    EXPECT_EQ(kept, tb);
    // The getter returns a reference of its own, separate from the one held in tb, and it has to
    // be released here.
    if (kept) kept->Release();
    ASSERT_EQ(CallByName(tb, u"hToolbar", DISPATCH_PROPERTYGET, {}, &r), S_OK);
    ASSERT_EQ(r.vt, VT_I4);
    auto *handle = static_cast<HTOOLBAR>(YxComPointerLookup(yxcom::kTokenToolbar, r.lVal));
    ASSERT_NE(handle, nullptr) << "hToolbar is a token of the handle";
    // The button is checked through the tool bar library on the looked-up handle, not through the
    // vector control. If CurrentTool follows, the control is really listening to this tool bar.
    ASSERT_EQ(Y_TBSetButtonChecked(handle, 30109), 1); // the ellipse tool
    LONG tool = -1;
    EXPECT_EQ(props->get_CurrentTool(&tool), S_OK);
    EXPECT_EQ(tool, VECTOR_CONTAINER_OBJECT_TYPE_ELLIPSE);

    // the control's own rebuilding leaves recording as EnableUndo left it
    HWND w = host.ControlWindow();
    // Each drag covers 30 by 40 pixels from x, so drag(20) runs from (20, 20) to (50, 60) and
    // drag(90) from (90, 20) to (120, 60). The two do not overlap, and both use the ellipse tool
    // chosen above.
    auto drag = [w](int x) {
        YxTestMouse(w, WM_LBUTTONDOWN, x, 20, MK_LBUTTON);
        YxTestMouse(w, WM_MOUSEMOVE, x + 30, 60, MK_LBUTTON);
        YxTestMouse(w, WM_LBUTTONUP, x + 30, 60, 0);
    };
    SHORT done = -1;
    // Undo is switched off before the reset, because the reset rebuilds the drawing and must not
    // switch recording back on. The drag after it still draws but leaves nothing to undo. Once
    // EnableUndo is true again, the next drag can be undone.
    ASSERT_EQ(v->EnableUndo(VARIANT_FALSE, &done), S_OK);
    ASSERT_EQ(v->Reset(127), S_OK);
    drag(20);
    VARIANT_BOOL can = VARIANT_TRUE;
    ASSERT_EQ(v->CanUndo(&can), S_OK);
    EXPECT_EQ(can, VARIANT_FALSE);
    ASSERT_EQ(v->EnableUndo(VARIANT_TRUE, &done), S_OK);
    drag(90);
    ASSERT_EQ(v->CanUndo(&can), S_OK);
    EXPECT_EQ(can, VARIANT_TRUE);
    // Both ellipses are there: switching undo off stops the recording and not the drawing.
    EXPECT_EQ(ObjectList(Drawing(v)).size(), 2u);
    // the container's own members
    IYxVectorContainer *c = nullptr;
    ASSERT_EQ(v->get_AutoContainer(&c), S_OK);
    SHORT s = -1;
    EXPECT_EQ(c->Update(10, 20, 30, 40, &s), S_OK);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(c->Reset(&s), S_OK);
    EXPECT_EQ(c->SetActive(&s), S_OK);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(c->put_Enabled(VARIANT_FALSE), S_OK);
    VARIANT_BOOL on = VARIANT_TRUE;
    EXPECT_EQ(c->get_Enabled(&on), S_OK);
    EXPECT_EQ(on, VARIANT_FALSE);
    EXPECT_EQ(c->put_HandleColor(0x80000005), S_OK);
    OLE_COLOR colour = 0;
    EXPECT_EQ(c->get_HandleColor(&colour), S_OK);
    EXPECT_EQ(colour & 0xFF000000u, 0u) << "a system colour comes back as RGB";
    // ObjectCursor takes an icon picture and refuses a bitmap one
    LONG token = 0;
    ASSERT_EQ(c->get_pContainer(&token), S_OK);
    auto *hc = static_cast<HCONTAINER>(YxComPointerLookup(yxcom::kTokenContainer, token));
    ASSERT_NE(hc, nullptr);
    HBITMAP bitmap = CreateBitmap(16, 16, 1, 24, nullptr);
    PICTDESC bd{};
    bd.cbSizeofstruct = sizeof bd;
    bd.picType = PICTYPE_BITMAP;
    bd.bmp.hbitmap = bitmap;
    IDispatch *bitmapPic = nullptr;
    // TRUE makes the picture the owner of the bitmap, so releasing the picture also deletes it and
    // the test must not do so itself.
    ASSERT_EQ(OleCreatePictureIndirect(&bd, IID_IDispatch, TRUE, reinterpret_cast<void **>(&bitmapPic)), S_OK);
    EXPECT_EQ(c->put_ObjectCursor(VECTOR_CONTAINER_OBJECT_TYPE_RECT, bitmapPic), Err(20013));
    bitmapPic->Release();
    PICTDESC id{};
    id.cbSizeofstruct = sizeof id;
    id.picType = PICTYPE_ICON;
    id.icon.hicon = LoadIconA(nullptr, IDI_APPLICATION);
    IDispatch *iconPic = nullptr;
    // FALSE leaves the icon with the system: LoadIcon returned a shared one, which must not be
    // destroyed along with the picture.
    ASSERT_EQ(OleCreatePictureIndirect(&id, IID_IDispatch, FALSE, reinterpret_cast<void **>(&iconPic)), S_OK);
    HCURSOR before = nullptr, after = nullptr;
    // The cursor is read before and after the put, so the test sees the container's cursor change
    // and not merely that the call succeeded.
    ASSERT_EQ(Y_ContainerGetObjectCursor(hc, VECTOR_CONTAINER_OBJECT_TYPE_RECT, &before), 1);
    EXPECT_EQ(c->put_ObjectCursor(VECTOR_CONTAINER_OBJECT_TYPE_RECT, iconPic), S_OK);
    ASSERT_EQ(Y_ContainerGetObjectCursor(hc, VECTOR_CONTAINER_OBJECT_TYPE_RECT, &after), 1);
    EXPECT_NE(after, nullptr);
    EXPECT_NE(after, before) << "the container keeps a cursor of its own";
    iconPic->Release();
    IDispatch *none = reinterpret_cast<IDispatch *>(&token);
    EXPECT_EQ(c->get_ObjectCursor(VECTOR_CONTAINER_OBJECT_TYPE_RECT, &none), S_OK);
    EXPECT_EQ(none, nullptr) << "no picture comes back";
    c->Release();
    props->Release();
    // The control lets go of the tool bar before the test drops its own reference, so the tool bar
    // is not kept alive by the link.
    ASSERT_EQ(v->put_ToolbarControl(nullptr), S_OK);
    tb->Release();
    v->Release();
}

} // namespace
