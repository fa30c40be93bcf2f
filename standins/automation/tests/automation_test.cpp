// The automation stand-in on a window of the platform with a container and a
// drawing: outlines made by the test mouse become objects after the owner's
// callback, undo and redo give back the drawing's dumps, tools come from the
// tool bar, and handles and records are checked.
#include <gtest/gtest.h>
#include <yx/yxautomation.h>
#include <yx/yxfile.h>
#include <yx/yxplatform.h>
#include <yx/yxplugin.h>
#include <yxplat_testing.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The window, the drawing's viewport and the container's limits share this size, so a mouse
// position means the same point in all three.
constexpr int kW = 200, kH = 150;

// The class has no background brush; returning 1 tells the window manager that the erase is done.
LRESULT OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_ERASEBKGND) return 1;
    return DefWindowProcA(h, m, w, l);
}

// The user pointer is an int that the caller must set first, because it is only counted up.
// Returning 1 keeps the enumeration going.
int CountObject(_VECTORHANDLE *, _VECTOROBJECT *, void *user) {
    ++*static_cast<int *>(user);
    return 1;
}

// Copies the object's record out by value and returns 0, which ends the enumeration, so the caller
// is left with the first object.
int FirstObject(_VECTORHANDLE *, _VECTOROBJECT *obj, void *user) {
    *static_cast<_VECTOROBJECT *>(user) = *obj;
    return 0;
}

struct Seen {
    // Borrowed from the fixture, which sets it before the callback is installed and keeps the
    // drawing alive.
    _VECTORHANDLE *vec = nullptr;
    // The count starts at -1 so that "no END event yet" differs from "END came and the drawing was
    // empty".
    int ends = 0, objectsAtEnd = -1;
};

// The owner's callback: at END the object is not there yet.
int OwnerCallback(HCONTAINER, CONTAINEREVENTTYPE type, void *data, void *user) {
    auto *s = static_cast<Seen *>(user);
    // The type is tested first because data is read as an object record only for a DRAW event.
    if (type == CONTAINER_EVENT_DRAW && static_cast<_CONTAINEROBJECTDATA *>(data)->nState == CONTAINER_STATE_END) {
        ++s->ends;
        // Set to zero before counting, since CountObject only adds; starting from -1 would give
        // one too few.
        s->objectsAtEnd = 0;
        Y_VecEnumObjects(s->vec, CountObject, &s->objectsAtEnd, 0);
    }
    return 1;
}

class Automation : public ::testing::Test {
protected:
    HWND owner = nullptr;
    HCONTAINER c = nullptr;
    HAUTOMATION a = nullptr;
    _VECTORHANDLE vec{};
    Seen seen;

    // The order matters: the drawing and container must exist before the automation takes them,
    // and the owner's callback is installed before Y_AutAddContainer so that the tests can see it
    // still being called afterwards.
    void SetUp() override {
        YxTestSetScreen(24, 1024, 768, nullptr, 0);
        YxTestResetInput();
        WNDCLASSA wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.hInstance = reinterpret_cast<HINSTANCE>(uintptr_t(0x73000));
        wc.lpszClassName = "YxAutOwner";
        // The result is not checked because every test in the process registers the same class,
        // and a repeat fails harmlessly. The assertion on the window below catches a class that is
        // really absent.
        RegisterClassA(&wc);
        // A popup without a border has a client area of the full kW by kH, and at 0,0 its client
        // and screen coordinates agree.
        owner = CreateWindowExA(0, "YxAutOwner", "o", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr, nullptr,
                                wc.hInstance, nullptr);
        ASSERT_NE(owner, nullptr);
        YxTestPump();
        vec.nSize = 737;
        ASSERT_EQ(Y_VecInit(&vec), 1);
        const RECT view{0, 0, kW, kH};
        ASSERT_EQ(Y_VecSetViewport(&vec, &view), 1);
        seen.vec = &vec;
        ASSERT_EQ(Y_ContainerInit(&c), 1);
        ASSERT_EQ(Y_ContainerCreate(c, owner), 1);
        ASSERT_EQ(Y_ContainerSetCallback(c, OwnerCallback, &seen), 1);
        _CONTAINERMETRICS m{};
        m.dwMask = CMF_LIMITS;
        // The limits end on the last pixel of the window, 199,149.
        m.rcLimit = RECT{0, 0, kW - 1, kH - 1};
        ASSERT_EQ(Y_ContainerSetMetrics(c, &m), 1);
        ASSERT_EQ(Y_AutInit(&a), 1);
        ASSERT_EQ(Y_AutCreate(a, AUTOMATION_MODE_VECTOR, 0), 1);
        ASSERT_EQ(Y_AutAddContainer(a, c, &vec), 1);
        ASSERT_EQ(Y_AutSetActiveContainer(a, c), 1);
    }
    // This also runs when an assertion in SetUp has failed, hence the checks on the handles. The
    // automation goes first because it was given the container and the drawing, then the
    // container, then the drawing.
    void TearDown() override {
        if (a) Y_AutFree(a);
        if (c) Y_ContainerFree(c);
        Y_VecFree(&vec);
        if (IsWindow(owner)) DestroyWindow(owner);
    }
    // Sends a whole press, move and release. The move passes through the midpoint, so {20, 30} to
    // {120, 90} goes by way of 70,60. The release carries no MK_LBUTTON because the button is
    // already up in that message.
    void Drag(POINT p, POINT q) {
        YxTestMouse(owner, WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
        YxTestMouse(owner, WM_MOUSEMOVE, (p.x + q.x) / 2, (p.y + q.y) / 2, MK_LBUTTON);
        YxTestMouse(owner, WM_MOUSEMOVE, q.x, q.y, MK_LBUTTON);
        YxTestMouse(owner, WM_LBUTTONUP, q.x, q.y, 0);
    }
    int Objects() {
        int n = 0;
        // Flags of 0 count every object, selected or not.
        Y_VecEnumObjects(&vec, CountObject, &n, 0);
        return n;
    }
    // Saves the drawing to a file redirected to memory and returns its bytes, so two states can be
    // compared with ==. Redirection has to start before the open, and the file is closed before
    // redirection stops and m is read.
    std::string DumpOf() {
        REDIRECTMEMORY m{};
        // EXPECT is needed here, as the ASSERT macros only work in functions that return void.
        EXPECT_EQ(Y_StartSaveRedirectMemory(&m, nullptr, nullptr), 1);
        const YFILE f = Y_RedirectedOpen("d", Y_O_CREAT | Y_O_TRUNC | Y_O_RDWR | Y_O_BINARY, Y_S_IREAD | Y_S_IWRITE);
        EXPECT_EQ(Y_VecDumpSaveVector(f, &vec), 1);
        Y_RedirectedClose(f);
        Y_StopRedirectMemory(&m, nullptr, nullptr, 1);
        // Built with an explicit length so that zero bytes inside the dump are kept. The copy is
        // made before the buffer is freed.
        std::string s(static_cast<char *>(m.pData), m.uLength);
        Y_OsFree(m.pData);
        return s;
    }
    // Converts with the drawing's own mapping, so expected points need no assumption about its
    // logical units.
    _VECTORPOINT Logical(int x, int y) {
        POINT p{x, y};
        _VECTORPOINT out{};
        Y_VecPhysicalToLogical(&vec, &out, &p);
        return out;
    }
};

TEST_F(Automation, HandlesAreCheckedByGeneration) {
    EXPECT_EQ(Y_AutIsValid(a), 1);
    EXPECT_EQ(Y_AutIsValid(nullptr), 0);
    EXPECT_EQ(Y_AutIsValid(reinterpret_cast<HAUTOMATION>(&vec)), 0) << "an address names nothing";
    HAUTOMATION old = nullptr, next = nullptr;
    ASSERT_EQ(Y_AutInit(&old), 1);
    ASSERT_EQ(Y_AutFree(old), 1);
    EXPECT_EQ(Y_AutIsValid(old), 0);
    ASSERT_EQ(Y_AutInit(&next), 1);
    // Were the handle equal to the old one, a stale copy would silently reach the new automation.
    EXPECT_NE(next, old) << "the slot comes back with a new generation";
    EXPECT_EQ(Y_AutIsValid(old), 0);
    int v = 0;
    uint32_t u = 0;
    // The output pointers are good in these calls, so the error comes from the stale handle;
    // further down, a live handle with a null pointer gets the same error.
    EXPECT_EQ(Y_AutCanUndo(old, &v), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AutGetUndoLevel(old, &u), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AutSetCurrentTool(old, 4), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AutFree(old), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AutInit(nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AutCanUndo(next, nullptr), YX_ERR_PARAMETER);
    Y_AutFree(next);
}

// The owner's callback runs first; then the outline is a rectangle on the
// active layer, in logical coordinates, with the record's pen.
TEST_F(Automation, ARectangleDragBecomesARectangleAfterTheOwnersCallback) {
    _AUTOMATIONVECTORPROPERTIES p{};
    // Size and mask are inputs even for a get: the mask names the parts to be filled in. The pen
    // is read first so that the set below changes its colour alone.
    p.uStructSize = AUTOMATIONVECTORPROPERTIES_SIZE;
    p.dwMask = AUTOMATION_PROPERTY_PEN;
    ASSERT_EQ(Y_AutGetVectorProperty(a, &p), 1);
    EXPECT_EQ(p.Pen.LogPen.lopnWidth.x, 1);
    p.Pen.LogPen.lopnColor = RGB(200, 10, 20);
    ASSERT_EQ(Y_AutSetVectorProperty(a, &p), 1);
    ASSERT_EQ(Y_AutSetCurrentTool(a, CONTAINER_OBJECT_TYPE_RECT), 1);
    Drag({20, 30}, {120, 90});
    EXPECT_EQ(seen.ends, 1);
    // Zero here, with one object counted just below, shows that the object was added after the
    // owner's callback had run.
    EXPECT_EQ(seen.objectsAtEnd, 0);
    ASSERT_EQ(Objects(), 1);
    _VECTOROBJECT obj{};
    Y_VecEnumObjects(&vec, FirstObject, &obj, 0);
    EXPECT_EQ(obj.nType, VECTOR_RECTANGLE);
    _VECTORRECTANGLE r{};
    ASSERT_EQ(Y_VecGetObject(&vec, &obj, VECTOR_RECTANGLE, &r), 1);
    const _VECTORPOINT p0 = Logical(20, 30), p1 = Logical(120, 90);
    EXPECT_DOUBLE_EQ(r.Point[0].x, p0.x);
    EXPECT_DOUBLE_EQ(r.Point[0].y, p0.y);
    EXPECT_DOUBLE_EQ(r.Point[1].x, p1.x);
    EXPECT_DOUBLE_EQ(r.Point[1].y, p1.y);
    EXPECT_EQ(r.Pen.LogPen.lopnColor, RGB(200, 10, 20));
    // The record read by Y_VecGetObject is released with the same type it was read as.
    Y_VecFreeObject(VECTOR_RECTANGLE, &r);
    // an inactive container's outlines stay outlines
    ASSERT_EQ(Y_AutRemoveContainer(a, c), 1);
    Drag({30, 30}, {60, 60});
    EXPECT_EQ(seen.ends, 2) << "the owner's callback is back in place";
    EXPECT_EQ(Objects(), 1);
}

TEST_F(Automation, UndoAndRedoGiveBackTheDumps) {
    ASSERT_EQ(Y_AutSetCurrentTool(a, CONTAINER_OBJECT_TYPE_RECT), 1);
    const std::string empty = DumpOf();
    // Starts at 1 so that the 0 expected below must have been written by the call.
    int can = 1;
    ASSERT_EQ(Y_AutCanUndo(a, &can), 1);
    EXPECT_EQ(can, 0);
    Drag({20, 30}, {120, 90});
    const std::string one = DumpOf();
    ASSERT_EQ(Y_AutCanUndo(a, &can), 1);
    EXPECT_EQ(can, 1);
    ASSERT_EQ(Y_AutUndo(a, 0), 1);
    EXPECT_EQ(Objects(), 0);
    EXPECT_EQ(DumpOf(), empty);
    ASSERT_EQ(Y_AutCanRedo(a, &can), 1);
    EXPECT_EQ(can, 1);
    ASSERT_EQ(Y_AutRedo(a, 0), 1);
    EXPECT_EQ(DumpOf(), one);
    EXPECT_EQ(Y_AutRedo(a, 0), YX_ERR_CONTAINER_OPERATION) << "nothing left to redo";
    // no node while recording is off; a node by hand otherwise
    ASSERT_EQ(Y_AutSetUndoEnabled(a, 0), 1);
    // This adds a second object but no undo node. The newest node is still the one from the first
    // drag, so a single undo goes from two objects to none.
    Drag({40, 40}, {80, 80});
    ASSERT_EQ(Y_AutSetUndoEnabled(a, 1), 1);
    ASSERT_EQ(Y_AutUndo(a, 0), 1);
    EXPECT_EQ(DumpOf(), empty) << "the unrecorded drag went with the step before it";
    // at most the undo level is kept
    ASSERT_EQ(Y_AutSetUndoLevel(a, 2), 1);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(Y_AutAddUndoNode(a, 0), 1);
    // Four nodes were added with a level of 2, so the loop gets two successful undos and stops at
    // the first call that does not return 1.
    int steps = 0;
    while (Y_AutUndo(a, 0) == 1) ++steps;
    EXPECT_EQ(steps, 2);
    uint32_t level = 0;
    ASSERT_EQ(Y_AutGetUndoLevel(a, &level), 1);
    EXPECT_EQ(level, 2u);
}

TEST_F(Automation, SelectCutPasteAndDelete) {
    ASSERT_EQ(Y_AutSetCurrentTool(a, CONTAINER_OBJECT_TYPE_RECT), 1);
    Drag({20, 30}, {120, 90});
    Drag({130, 20}, {180, 60});
    ASSERT_EQ(Objects(), 2);
    // the select tool hit-tests a click
    ASSERT_EQ(Y_AutSetCurrentTool(a, AUTOMATION_TOOL_SELECT), 1);
    // The point 20,60 lies on the left edge of the first rectangle, which runs from y 30 to 90,
    // and well away from the second, which starts at x 130. So just one object can be hit.
    YxTestMouse(owner, WM_LBUTTONDOWN, 20, 60, MK_LBUTTON);
    YxTestMouse(owner, WM_LBUTTONUP, 20, 60, 0);
    int selected = 0;
    Y_VecEnumObjects(&vec, CountObject, &selected, VECTOR_FLAGS_SELECTED_ONLY);
    EXPECT_EQ(selected, 1);
    ASSERT_EQ(Y_AutCut(a, 0), 1);
    EXPECT_EQ(Objects(), 1);
    int ready = 0;
    ASSERT_EQ(Y_AutClipboardDataReady(a, &ready), 1);
    EXPECT_EQ(ready, 1);
    ASSERT_EQ(Y_AutPaste(a, 0), 1);
    EXPECT_EQ(Objects(), 2);
    ASSERT_EQ(Y_AutSelect(a, AUTOMATION_SELECT_ALL, 0), 1);
    ASSERT_EQ(Y_AutDelete(a, 0), 1);
    EXPECT_EQ(Objects(), 0);
    // Both objects return with one call, so a delete of several objects is a single undo step.
    ASSERT_EQ(Y_AutUndo(a, 0), 1);
    EXPECT_EQ(Objects(), 2);
    EXPECT_EQ(Y_AutSelect(a, static_cast<AUTOMATIONSELECT>(2), 0), YX_ERR_PARAMETER);
}

TEST_F(Automation, TheToolBarChoosesTheTool) {
    HTOOLBAR tb = nullptr;
    ASSERT_EQ(Y_TBInit(&tb), 1);
    ASSERT_EQ(Y_TBCreate(tb, owner, "tools", TOOLBAR_VECTOR), 1);
    EXPECT_EQ(Y_AutSetToolbar(a, reinterpret_cast<HTOOLBAR>(&vec)), YX_ERR_PARAMETER);
    ASSERT_EQ(Y_AutSetToolbar(a, tb), 1);
    // Checking the button from code is enough: the choice reaches the automation and, through it,
    // the active container, as the two reads below show.
    ASSERT_EQ(Y_TBSetButtonChecked(tb, AUTOMATION_BUTTON_ELLIPSE), 1);
    int tool = -1;
    ASSERT_EQ(Y_AutGetCurrentTool(a, &tool), 1);
    EXPECT_EQ(tool, CONTAINER_OBJECT_TYPE_ELLIPSE);
    int kind = -1;
    ASSERT_EQ(Y_ContainerGetObjectType(c, &kind), 1);
    EXPECT_EQ(kind, CONTAINER_OBJECT_TYPE_ELLIPSE);
    // Now the other direction: the tool is set on the automation, and Y_AutUpdateVectorToolbar
    // brings the bar's checked button into line.
    ASSERT_EQ(Y_AutSetCurrentTool(a, CONTAINER_OBJECT_TYPE_LINE), 1);
    ASSERT_EQ(Y_AutUpdateVectorToolbar(a), 1);
    int checked = 0;
    ASSERT_EQ(Y_TBGetButtonChecked(tb, &checked), 1);
    EXPECT_EQ(checked, AUTOMATION_BUTTON_LINE);
    HTOOLBAR back = nullptr;
    ASSERT_EQ(Y_AutGetToolbar(a, &back), 1);
    EXPECT_EQ(back, tb);
    ASSERT_EQ(Y_AutFree(a), 1);
    // Cleared so that TearDown does not free the handle again. The tool bar deliberately outlives
    // the automation here, to show that a later button change still works.
    a = nullptr;
    ASSERT_EQ(Y_TBSetButtonChecked(tb, AUTOMATION_BUTTON_RECTANGLE), 1) << "a freed automation hears nothing";
    Y_TBFree(tb);
    for (int bad : {-1, 11}) {
        HAUTOMATION b = nullptr;
        ASSERT_EQ(Y_AutInit(&b), 1);
        EXPECT_EQ(Y_AutSetCurrentTool(b, bad), YX_ERR_PARAMETER) << bad;
        Y_AutFree(b);
    }
}

TEST_F(Automation, RecordsAreCheckedAndEchoed) {
    _AUTOMATIONVECTORPROPERTIES p{};
    p.uStructSize = AUTOMATIONVECTORPROPERTIES_SIZE;
    p.dwMask = 7;
    ASSERT_EQ(Y_AutGetVectorProperty(a, &p), 1);
    EXPECT_STREQ(p.Font.LogFont.lfFaceName, "Arial");
    EXPECT_EQ(p.Brush.nSize, 16);
    // The first two rows miss the right size by one byte either way with a good mask. The last two
    // have the right size but a bit that is not accepted; in 0x80000001 the valid bit 1 does not
    // save the call.
    const struct {
        uint32_t size, mask;
    } bad[] = {{107, 1}, {109, 1}, {108, 8}, {108, 0x80000001u}};
    for (const auto &b : bad) {
        // Starts from a good record so that only the size or the mask can be the reason for the
        // error.
        _AUTOMATIONVECTORPROPERTIES q = p;
        q.uStructSize = b.size;
        q.dwMask = b.mask;
        EXPECT_EQ(Y_AutSetVectorProperty(a, &q), YX_ERR_PARAMETER) << b.size << " " << b.mask;
    }
    EXPECT_EQ(Y_AutSetVectorProperty(a, nullptr), YX_ERR_PARAMETER);
    // only the parts the mask names change
    _AUTOMATIONVECTORPROPERTIES q = p;
    q.dwMask = AUTOMATION_PROPERTY_BRUSH;
    q.Brush.lbColor = RGB(1, 2, 3);
    // The font is changed in the record but not named in the mask, so this name must not reach the
    // automation.
    std::strcpy(q.Font.LogFont.lfFaceName, "Courier");
    ASSERT_EQ(Y_AutSetVectorProperty(a, &q), 1);
    // Drops the local edits and restores mask 7, so the brush colour checked below can only have
    // come from the automation.
    q = p;
    ASSERT_EQ(Y_AutGetVectorProperty(a, &q), 1);
    EXPECT_EQ(q.Brush.lbColor, RGB(1, 2, 3));
    EXPECT_STREQ(q.Font.LogFont.lfFaceName, "Arial");

    // The size comes first and counts itself: 4 bytes plus three values of 4 bytes make 16.
    struct {
        uint32_t size;
        uint32_t value[3];
    } paint{16, {7, 8, 9}}, back{64, {}};
    EXPECT_EQ(Y_AutGetPaintProperty(a, PAINT_GROUP_SHAPE, &back), YX_ERR_CONTAINER_OPERATION) << "nothing set yet";
    ASSERT_EQ(Y_AutSetPaintProperty(a, PAINT_GROUP_SHAPE, &paint), 1);
    ASSERT_EQ(Y_AutGetPaintProperty(a, PAINT_GROUP_SHAPE, &back), 1);
    EXPECT_EQ(back.size, 16u);
    EXPECT_EQ(back.value[2], 9u);
    // Four bytes cover the size field alone, with no values after it, and such a record is
    // refused.
    paint.size = 4;
    EXPECT_EQ(Y_AutSetPaintProperty(a, PAINT_GROUP_SHAPE, &paint), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AutSetPaintProperty(a, PAINT_GROUP_COUNT, &paint), YX_ERR_PARAMETER);
    ASSERT_EQ(Y_AutSetPaintBkColor(a, RGB(9, 8, 7)), 1);
    COLORREF bk = 0;
    ASSERT_EQ(Y_AutGetPaintBkColor(a, &bk), 1);
    EXPECT_EQ(bk, RGB(9, 8, 7));
}

// One page on the profile's default printer, the drawing's view fitted on it.
TEST_F(Automation, PrintsTheDrawingOnTheDefaultPrinter) {
    ASSERT_EQ(Y_AutSetCurrentTool(a, CONTAINER_OBJECT_TYPE_RECT), 1);
    Drag({20, 30}, {120, 90});
    YxTestClearPrinters();
    const YxTestPrinter printer{"Colour 72", nullptr, 24, 72, 400, 300};
    ASSERT_TRUE(YxTestAddPrinter(&printer));
    // A writable array, because mkdtemp replaces the X characters in place.
    char dir[] = "/tmp/yxautprofileXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // A new, empty profile directory means that no default printer is set, which the first print
    // call relies on. It also keeps the test away from the user's own profile.
    setenv("YX_PROFILE_DIR", dir, 1);
    EXPECT_EQ(Y_AutPrint(a, 0), YX_ERR_OPEN) << "no default printer";
    // The text before the first comma is the printer's name and has to match the one added above.
    ASSERT_TRUE(WriteProfileStringA("windows", "device", "Colour 72,winspool,LPT1:"));
    ASSERT_EQ(Y_AutPrint(a, 0), 1);
    ASSERT_EQ(YxTestPrintJobCount(), 1);
    YxTestPrintJob job{};
    ASSERT_TRUE(YxTestGetPrintJob(0, &job));
    EXPECT_STREQ(job.szDocument, "YORL VECTOR");
    EXPECT_EQ(job.nPages, 1);
    EXPECT_EQ(job.nState, YX_JOB_DONE);
    // Three bytes a pixel with no padding between rows, so pixel x,y starts at (y * 400 + x) * 3.
    std::vector<BYTE> page(400 * 300 * 3);
    ASSERT_TRUE(YxTestReadPrintPage(0, 0, 0, 0, 400, 300, page.data()));
    // the rectangle's left edge, twice as far in on a page twice the view's size
    auto dark = [&](int x, int y) {
        const BYTE *p = &page[(size_t(y) * 400 + x) * 3];
        // Summing the three channels makes the test independent of their order; white would give
        // 765.
        return p[0] + p[1] + p[2] < 200;
    };
    int edge = 0;
    // The 200 by 150 view doubles to 400 by 300, so the edge at x 20 lands near 40. Four pixels
    // either side allow for rounding and pen width. Row 120 is y 60 in the window, halfway down
    // the edge.
    for (int x = 36; x <= 44; ++x) edge += dark(x, 120);
    EXPECT_GT(edge, 0);
    // The top edge is at y 30, so about 60 on the page, and row 5 is well above it. This rules out
    // a page that is dark all over.
    EXPECT_FALSE(dark(200, 5));
    // The variable belongs to the whole process, so it is removed before the directory it names is
    // deleted.
    unsetenv("YX_PROFILE_DIR");
    std::filesystem::remove_all(dir);
    YxTestClearPrinters();
}

TEST_F(Automation, ContainersRegisterOnceAndEnumerate) {
    // SetUp has already added this container, so a second add to the same automation is refused.
    EXPECT_EQ(Y_AutAddContainer(a, c, &vec), YX_ERR_CONTAINER_OPERATION);
    HAUTOMATION other = nullptr;
    ASSERT_EQ(Y_AutInit(&other), 1);
    EXPECT_EQ(Y_AutAddContainer(other, c, &vec), YX_ERR_CONTAINER_OPERATION) << "one automation a container";
    // A pointer that is no container handle gives the parameter error, unlike a real container
    // that is already taken.
    EXPECT_EQ(Y_AutAddContainer(other, reinterpret_cast<HCONTAINER>(&vec), &vec), YX_ERR_PARAMETER);
    Y_AutFree(other);
    std::vector<HCONTAINER> seenList;
    ASSERT_EQ(Y_AutEnumContainers(
                  a,
                  [](HCONTAINER h, void *u) {
                      // The lambda captures nothing, so it can be passed as a plain function
                      // pointer, and the list travels through the user argument. Returning 1 asks
                      // for the next container.
                      static_cast<std::vector<HCONTAINER> *>(u)->push_back(h);
                      return 1;
                  },
                  &seenList),
              1);
    ASSERT_EQ(seenList.size(), 1u);
    EXPECT_EQ(seenList[0], c);
    HCONTAINER active = nullptr;
    ASSERT_EQ(Y_AutGetActiveContainer(a, &active), 1);
    EXPECT_EQ(active, c);
    ASSERT_EQ(Y_AutRemoveContainer(a, c), 1);
    ASSERT_EQ(Y_AutGetActiveContainer(a, &active), 1);
    // Removing the active container also clears the active one. The variable held c before the
    // call, so the null was really written.
    EXPECT_EQ(active, nullptr);
    // With no active container there is no drawing to work on, so undo and cut fail although the
    // automation handle is still valid.
    EXPECT_EQ(Y_AutUndo(a, 0), YX_ERR_CONTAINER_OPERATION);
    EXPECT_EQ(Y_AutCut(a, 0), YX_ERR_CONTAINER_OPERATION);
}

} // namespace
