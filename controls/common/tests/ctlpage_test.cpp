// The property-page base in the platform's property frame, driven by the
// dialog script: filled from the first object in pixels, Apply off until an
// edit, applied to every object in pixels with the mode restored, "Default"
// fills without applying, a failing put beeps and stops, help is logged.
#include "pagetest/pagetest.h"
#include "yxcom_testkit.h"
#include "yxplat_testing.h"

#include <cstring>
#include <string>
#include <vector>

// the frame's object code is linked in whole, so the program is a module too
YX_COM_DEFINE_MODULE()

namespace {

// An object with a width kept in pixels and shown in its ScaleMode (1 pixel
// is 2 units in mode 1); a negative width is refused.
class Sized final : public IDispatch {
public:
    // Reads as 25 in mode 1 and as 12.5 in the other modes, so the text in the dialog tells which
    // mode was set while it was filled.
    float pixels = 12.5f;
    SHORT mode = 1;
    // The mode in force at each accepted width put; refused puts leave no entry.
    std::vector<SHORT> modesAtPut;
    HRESULT QueryInterface(const IID &iid, void **ppv) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    // Only counts: the objects live on the test's stack, and the final count shows whether the
    // page and the frame gave back their references.
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT *n) override {
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const IID &, LPOLESTR *, UINT, LCID, DISPID *) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, const IID &, LCID, WORD flags, DISPPARAMS *dp, VARIANT *result, EXCEPINFO *,
                   UINT *) override {
        // The factor between shown and stored width. A put of 42 stores 42 in mode 3 but would
        // store 21 in mode 1, so a missed switch to pixels changes the result.
        const float scale = mode == 1 ? 2.0f : 1.0f;
        if (flags & DISPATCH_PROPERTYGET) {
            VariantInit(result);
            if (id == kTestWidth) {
                result->vt = VT_R4;
                result->fltVal = pixels * scale;
            } else {
                result->vt = VT_I2;
                result->iVal = mode;
            }
            return S_OK;
        }
        VARIANT v;
        VariantInit(&v);
        if (dp->cArgs != 1 || FAILED(VariantChangeType(&v, &dp->rgvarg[0], 0, id == kTestWidth ? VT_R4 : VT_I2)))
            return DISP_E_TYPEMISMATCH;
        if (id == kTestScaleMode) {
            mode = v.iVal;
            return S_OK;
        }
        // Refuses before recording anything, so a rejected width changes neither pixels nor
        // modesAtPut.
        if (v.fltVal < 0) return E_INVALIDARG;
        modesAtPut.push_back(mode);
        pixels = v.fltVal / scale;
        return S_OK;
    }
    ULONG refs = 1;
};

struct Script {
    int step = 0;
    // Collected while the frame is running and reported by the test after it has closed.
    std::vector<std::string> failures;
    Sized *objects;
    void Check(bool ok, const char *what) {
        // Drive has already advanced step when a check runs, so one is subtracted to name the
        // current step.
        if (!ok) failures.push_back("step " + std::to_string(step - 1) + ": " + what);
    }
};

HWND PageDialog(HWND sheet) {
    // The sheet is a dialog, so its answer is read from DWLP_MSGRESULT. That window is the host,
    // and the page's own dialog is its first child.
    SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
    HWND host = reinterpret_cast<HWND>(GetWindowLongPtrA(sheet, DWLP_MSGRESULT));
    return host ? GetWindow(host, GW_CHILD) : nullptr;
}

std::string Text(HWND dialog) {
    char t[64] = {};
    GetDlgItemTextA(dialog, kTestEdit, t, sizeof t);
    return t;
}

// Each call runs one step; TRUE asks for another call and FALSE ends the script. Steps 0 and 1 end
// by pressing Apply, and the step after each looks at the outcome.
BOOL Drive(HWND sheet, void *context) {
    auto *s = static_cast<Script *>(context);
    HWND page = PageDialog(sheet);
    // The same id as kApplyButton in the page's header.
    HWND apply = GetDlgItem(sheet, 12321);
    Sized *o = s->objects;
    switch (s->step++) {
    case 0:
        // filled from the first object while it was in pixels
        s->Check(page != nullptr, "the page's dialog");
        s->Check(Text(page) == "12.5000", "filled in pixels");
        s->Check(o[0].mode == 1, "mode restored after filling");
        s->Check(!IsWindowEnabled(apply), "Apply off at first");
        YxTestDlgType(page, kTestEdit, "42");
        s->Check(IsWindowEnabled(apply) != FALSE, "Apply on after an edit");
        SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_APPLYNOW, 0);
        return TRUE;
    case 1:
        for (int i = 0; i < 2; ++i) {
            // The second object started at 3, so 42 there proves that Apply went past the first.
            s->Check(o[i].pixels == 42.0f, "applied to every object");
            s->Check(o[i].modesAtPut == std::vector<SHORT>{3}, "put in pixels");
            s->Check(o[i].mode == 1, "mode restored after applying");
        }
        s->Check(!IsWindowEnabled(apply), "Apply off after applying");
        // Control 3 is the page's Default button. Its click fills the dialog and marks the page
        // dirty but leaves the objects alone.
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(3, BN_CLICKED), 0);
        s->Check(Text(page) == "10.0000", "Default fills the dialog");
        s->Check(o[0].pixels == 42.0f, "Default applies nothing");
        // The objects refuse a negative width, which makes the next Apply fail at the first one.
        YxTestDlgType(page, kTestEdit, "-1");
        SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_APPLYNOW, 0);
        return TRUE;
    case 2:
        s->Check(o[0].pixels == 42.0f && o[1].pixels == 42.0f, "a refused put changes nothing");
        // The one entry dates from the first Apply; a second would mean that the failing round had
        // reached this object.
        s->Check(o[1].modesAtPut.size() == 1, "Apply stops at the first failing put");
        SendMessageA(GetParent(page), WM_HELP, 0, 0);
        return FALSE;
    default: return FALSE;
    }
}

class PropertyFrame : public YxComKit {};

TEST_F(PropertyFrame, PageFillsAppliesAndStops) {
    ASSERT_EQ(RegisterServer(YX_PAGETEST_SO), S_OK);
    YxTestUserLogClear();
    Sized objects[2];
    objects[1].pixels = 3;
    IUnknown *list[] = {&objects[0], &objects[1]};
    Script script;
    script.objects = objects;
    // Has to be set before the frame is created, because that call returns only when the frame
    // closes.
    YxTestSetDialogScript(Drive, &script);
    YxComSetPropertyFrameHelpDir(u"C:\\help");
    const HRESULT hr =
        OleCreatePropertyFrame(nullptr, 0, 0, u"Test", 2, list, 1, &CLSID_YxCtlTestPage, 0x409, 0, nullptr);
    YxTestSetDialogScript(nullptr, nullptr);
    YxComSetPropertyFrameHelpDir(nullptr);
    EXPECT_EQ(hr, S_OK);
    // Without this count, a script that never ran would report no failures and pass.
    EXPECT_EQ(script.step, 3);
    for (const std::string &f : script.failures) ADD_FAILURE() << f;
    // the beep of the refused put, then the help request
    std::vector<int> kinds;
    std::string help;
    for (int i = 0; i < YxTestUserLogCount(); ++i) {
        YxTestUserLogEntry e{};
        YxTestUserLogGet(i, &e);
        kinds.push_back(e.nKind);
        if (e.nKind == YX_USERLOG_HELP) help = e.szText;
    }
    EXPECT_EQ(kinds, (std::vector<int>{YX_USERLOG_BEEP, YX_USERLOG_HELP}));
    // The help directory set above, a backslash and the page's own file name.
    EXPECT_EQ(help, "C:\\help\\yxtest.hlp");
    // Back to the test's own reference, so the references taken while the frame was open have been
    // released.
    EXPECT_EQ(objects[0].refs, 1u);
    EXPECT_EQ(objects[1].refs, 1u);
    YxTestUserLogClear();
}

TEST_F(PropertyFrame, UnknownPageClassIsAnswered) {
    Sized object;
    IUnknown *list[] = {&object};
    // An id that is not registered. The frame call must fail and leave the object's reference
    // count as it was.
    const CLSID none = {0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(OleCreatePropertyFrame(nullptr, 0, 0, u"x", 1, list, 1, &none, 0, 0, nullptr), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object.refs, 1u);
}

} // namespace
