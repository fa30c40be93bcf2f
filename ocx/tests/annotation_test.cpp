// The control's annotation members and events: drawing with the mouse, the
// mouse record, saving and loading through arrays and a data path served by
// python's http.server, the context menu handed to the application,
// hyperlink messages, and the annotation tool bar and menu objects.
#include "ocx.h"
#include "interact.h"

#include <gtest/gtest.h>
#include "yxcom_testing.h"
#include "yxplat_testing.h"
#include "variants.h"
#include "ocx_testkit.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace annotation_test {

using namespace yxocx;
using namespace ocx_testkit;

namespace {

VARIANT Str(const char16_t *s) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(s);
    return v;
}

// A text argument for the host's calls, freed after the call's statement.
struct Text {
    VARIANT v;
    explicit Text(const char16_t *s) {
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(s);
    }
    ~Text() { VariantClear(&v); }
    operator VARIANT() const { return v; }
};

// A member of an automation object by name, arguments in declared order.
HRESULT DispCall(IDispatch *d, const char16_t *name, WORD flags, std::vector<VARIANT> args, VARIANT *result = nullptr,
                 EXCEPINFO *ei = nullptr) {
    LPOLESTR n = const_cast<LPOLESTR>(name);
    DISPID id = 0;
    HRESULT hr = d->GetIDsOfNames(IID_NULL, &n, 1, 0x409, &id);
    if (FAILED(hr)) return hr;
    std::vector<VARIANT> rev(args.rbegin(), args.rend());
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS dp{rev.data(), nullptr, static_cast<UINT>(rev.size()), 0};
    if (flags == DISPATCH_PROPERTYPUT) dp.rgdispidNamedArgs = &named, dp.cNamedArgs = 1;
    EXCEPINFO local{};
    VARIANT r;
    VariantInit(&r);
    hr = d->Invoke(id, IID_NULL, 0x409, flags, &dp, result ? result : &r, &local, nullptr);
    if (!result) VariantClear(&r);
    // the caller reads the code; the texts are let go here
    SysFreeString(local.bstrSource);
    SysFreeString(local.bstrDescription);
    SysFreeString(local.bstrHelpFile);
    local.bstrSource = local.bstrDescription = local.bstrHelpFile = nullptr;
    if (ei) *ei = local;
    for (VARIANT &a : args) VariantClear(&a);
    return hr;
}

class Ann : public testing::Test {
protected:
    void SetUp() override {
        YxTestResetInput();
        ASSERT_NO_FATAL_FAILURE(OpenControl(dir.path, &module));
        setBitmap = reinterpret_cast<int (*)(IUnknown *, struct_YORL_Bitmap *)>(dlsym(module, "Y_SetControlBitmap"));
        ASSERT_NE(setBitmap, nullptr);
    }
    void TearDown() override {
        YxTestSetMenuScript(nullptr, nullptr);
        hosts.DestroyAll();
        YxTestResetInput();
        CloseControl(module);
    }
    YxComTestHost &Host(int w = 320, int h = 240) {
        YxComTestHost &host = hosts.Add("YorlAnnHost", w, h);
        host.Put(u"EnableMethodErrors", Bool(false));
        struct_YORL_Bitmap b{};
        EXPECT_EQ(Y_CreateBitmap(&b, 1, 200, 150, 24, 4, nullptr, 0, nullptr, 0), 1);
        EXPECT_EQ(setBitmap(host.Control(), &b), 1);
        Y_FreeBitmap(&b);
        return host;
    }
    static LONG Call(YxComTestHost &host, const OLECHAR *name, std::initializer_list<VARIANT> args = {}) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(host.Call(name, args, &r), S_OK) << std::string(name, name + std::char_traits<char16_t>::length(name));
        const LONG v = AsLong(r);
        VariantClear(&r);
        return v;
    }
    static float F(YxComTestHost &host, const OLECHAR *name, std::initializer_list<VARIANT> index = {}) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(host.Get(name, &r, index), S_OK);
        VariantChangeType(&r, &r, 0, VT_R4);
        return r.fltVal;
    }
    static std::vector<std::u16string> AnnEvents(YxComTestHost &host) {
        std::vector<std::u16string> out;
        for (const auto &e : host.Events())
            if (e.name.rfind(u"Ann", 0) == 0) out.push_back(e.name);
        return out;
    }
    // A rectangle annotation drawn with the mouse from (x0, y0) to (x1, y1).
    void DrawRect(YxComTestHost &host, int x0, int y0, int x1, int y1) {
        HWND w = host.ControlWindow();
        YxTestMouse(w, WM_LBUTTONDOWN, x0, y0, MK_LBUTTON);
        for (int i = 1; i <= 3; ++i) YxTestMouse(w, WM_MOUSEMOVE, x0 + (x1 - x0) * i / 3, y0 + (y1 - y0) * i / 3, MK_LBUTTON);
        YxTestMouse(w, WM_LBUTTONUP, x1, y1, 0);
        YxTestPump();
    }
    OLE_HANDLE LastCreated(YxComTestHost &host) {
        OLE_HANDLE h = 0;
        for (const auto &e : host.Events())
            if (e.name == u"AnnCreate") h = static_cast<OLE_HANDLE>(AsLong(e.args[0]));
        return h;
    }
    Scratch dir{"yxocxann"};
    void *module = nullptr;
    int (*setBitmap)(IUnknown *, struct_YORL_Bitmap *) = nullptr;
    Hosts hosts;
};

} // namespace

TEST_F(Ann, DrawingARectangleFiresTheMouseEventsThenTheObjectsEvents) {
    YxComTestHost &host = Host();
    ASSERT_EQ(host.Put(u"AnnUserMode", I2(1)), S_OK);
    ASSERT_EQ(host.Put(u"AnnTool", I2(2)), S_OK);
    // outside the mouse events there is no record to adjust
    EXPECT_EQ(Call(host, u"SetMousePos", {R4(1), R4(1), Bool(true)}), 20016);
    host.ClearEvents();
    DrawRect(host, 20, 30, 90, 70);
    const std::vector<std::u16string> ev = AnnEvents(host);
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev.front(), u"AnnMouseDown");
    auto at = [&](const char16_t *n) {
        for (size_t i = 0; i < ev.size(); ++i)
            if (ev[i] == n) return static_cast<int>(i);
        return -1;
    };
    auto last = [&](const char16_t *n) {
        int k = -1;
        for (size_t i = 0; i < ev.size(); ++i)
            if (ev[i] == n) k = static_cast<int>(i);
        return k;
    };
    EXPECT_GT(at(u"AnnMouseMove"), at(u"AnnMouseDown"));
    EXPECT_GT(at(u"AnnMouseUp"), last(u"AnnMouseMove"));
    EXPECT_GT(at(u"AnnDrawn"), at(u"AnnMouseUp"));
    ASSERT_GE(at(u"AnnCreate"), 0);
    // the same object is created and drawn, in bitmap coordinates
    OLE_HANDLE created = LastCreated(host), drawn = 0;
    for (const auto &e : host.Events())
        if (e.name == u"AnnDrawn") drawn = static_cast<OLE_HANDLE>(AsLong(e.args[0]));
    EXPECT_EQ(created, drawn);
    EXPECT_FLOAT_EQ(F(host, u"AnnRectLeft", {I4(static_cast<LONG>(created))}), 20);
    EXPECT_FLOAT_EQ(F(host, u"AnnRectWidth", {I4(static_cast<LONG>(created))}), 70);
    for (const auto &e : host.Events())
        if (e.name == u"AnnMouseDown") {
            EXPECT_EQ(e.args[0].iVal, 1); // the left button
            EXPECT_EQ(AsLong(e.args[2]), 20);
            EXPECT_EQ(AsLong(e.args[3]), 30);
        }
    VARIANT c;
    VariantInit(&c);
    ASSERT_EQ(host.Get(u"AnnContainer", &c), S_OK);
    EXPECT_NE(AsLong(c), 0);

    // a handler that moves the press makes the engine start there
    host.OnEvent(u"AnnMouseDown", [&](YxComTestHost &h, DISPID, VARIANT *, UINT) {
        VARIANT r;
        VariantInit(&r);
        h.Call(u"SetMousePos", {R4(5), R4(6), Bool(true)}, &r);
        EXPECT_EQ(r.iVal, 0);
    });
    host.ClearEvents();
    DrawRect(host, 120, 100, 150, 120);
    const OLE_HANDLE moved = LastCreated(host);
    ASSERT_NE(moved, 0u);
    EXPECT_FLOAT_EQ(F(host, u"AnnRectLeft", {I4(static_cast<LONG>(moved))}), 5);
    EXPECT_FLOAT_EQ(F(host, u"AnnRectTop", {I4(static_cast<LONG>(moved))}), 6);
}

TEST_F(Ann, ArraysRoundTripAndAnnotationsArriveByDataPath) {
    YxComTestHost &host = Host();
    ASSERT_EQ(host.Put(u"AnnUserMode", I2(1)), S_OK);
    ASSERT_EQ(host.Put(u"AnnTool", I2(2)), S_OK);
    DrawRect(host, 20, 30, 90, 70);
    VARIANT saved;
    VariantInit(&saved);
    ASSERT_EQ(host.Call(u"AnnSaveArray", {I2(ANN_FMT_ENCODED), Bool(false)}, &saved), S_OK);
    ASSERT_EQ(saved.vt, VT_ARRAY | VT_UI1);
    const LONG size = static_cast<LONG>(saved.parray->rgsabound[0].cElements);
    ASSERT_GT(size, 0);
    ASSERT_EQ(host.Put(u"AnnContainer", I4(0)), S_OK);
    VARIANT c;
    VariantInit(&c);
    ASSERT_EQ(host.Get(u"AnnContainer", &c), S_OK);
    EXPECT_EQ(AsLong(c), 0);
    EXPECT_EQ(Call(host, u"AnnLoadArray", {saved, I4(size)}), 0);
    VARIANT again;
    VariantInit(&again);
    ASSERT_EQ(host.Call(u"AnnSaveArray", {I2(ANN_FMT_ENCODED), Bool(false)}, &again), S_OK);
    ASSERT_EQ(again.vt, VT_ARRAY | VT_UI1);
    ASSERT_EQ(static_cast<LONG>(again.parray->rgsabound[0].cElements), size);
    EXPECT_EQ(std::memcmp(saved.parray->pvData, again.parray->pvData, static_cast<size_t>(size)), 0);

    // the native file served over http comes back into another control; its
    // link to a program is followed by nothing
    OLE_HANDLE drawn = LastCreated(host);
    ASSERT_NE(drawn, 0u);
    const std::string ran = dir.path + "/ran";
    const std::u16string command = u"touch " + std::u16string(ran.begin(), ran.end());
    EXPECT_EQ(Call(host, u"AnnSetHyperlinkString", {I4(static_cast<LONG>(drawn)), I2(3), Text(command.c_str())}), 0);
    const std::string file = dir.path + "/notes.ann";
    std::u16string wfile(file.begin(), file.end());
    EXPECT_EQ(Call(host, u"AnnSave", {Text(wfile.c_str()), I2(ANN_FMT_NATIVE), Bool(false)}), 0);
    const std::string log = dir.path + "/server.log";
    ASSERT_EQ(std::system(("cd '" + dir.path + "' && env HOME='" + dir.path + "' TMPDIR='" + dir.path +
                           "' /usr/bin/python3 -u -m http.server 0 --bind 127.0.0.1 > '" + log + "' 2>&1 & echo $! > '" +
                           dir.path + "/server.pid'")
                              .c_str()),
              0);
    int port = 0;
    for (int i = 0; i < 200 && !port; ++i) {
        std::ifstream f(log);
        std::string s((std::istreambuf_iterator<char>(f)), {});
        const size_t k = s.find("port ");
        if (k != std::string::npos) port = std::atoi(s.c_str() + k + 5);
        if (!port) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GT(port, 0);
    YxComTestHost &other = Host();
    other.ClearEvents();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/notes.ann";
    const std::u16string wurl(url.begin(), url.end());
    ASSERT_EQ(other.Put(u"AnnDataPath", Text(wurl.c_str())), S_OK);
    const bool arrived = other.PumpUntil(
        [&] {
            VARIANT v;
            VariantInit(&v);
            other.Get(u"AnnContainer", &v);
            return AsLong(v) != 0;
        },
        5000);
    std::system(("kill $(cat '" + dir.path + "/server.pid')").c_str());
    ASSERT_TRUE(arrived);
    VARIANT rs;
    VariantInit(&rs);
    ASSERT_EQ(other.Get(u"ReadyState", &rs), S_OK);
    EXPECT_EQ(AsLong(rs), 4);
    other.ClearEvents();
    VARIANT root;
    VariantInit(&root);
    ASSERT_EQ(other.Get(u"AnnContainer", &root), S_OK);
    EXPECT_EQ(Call(other, u"AnnEnumerate", {I4(AsLong(root)), I2(ANN_FLAG_NOTCONTAINER | ANN_FLAG_RECURSE), Text(u"")}), 0);
    LONG obj = 0;
    int objects = 0;
    for (const auto &e : other.Events())
        if (e.name == u"AnnEnumerate") obj = AsLong(e.args[0]), ++objects;
    EXPECT_EQ(objects, 1);
    ASSERT_NE(obj, 0);
    EXPECT_FLOAT_EQ(F(other, u"AnnRectWidth", {I4(obj)}), 70);
    EXPECT_EQ(Call(other, u"AnnGetHyperlinkType", {I4(obj)}), 3);
    ASSERT_EQ(other.Put(u"AnnUserMode", I2(2)), S_OK);
    other.ClearEvents();
    YxTestClick(other.ControlWindow(), 20, 50);
    YxTestPump();
    for (const auto &e : other.Events()) EXPECT_NE(e.name, u"AnnHyperlink");
    EXPECT_NE(access(ran.c_str(), F_OK), 0) << "no program was started";
    VariantClear(&saved);
    VariantClear(&again);
}

TEST_F(Ann, ContextMenuIsHandedToTheApplicationAndItsItemComesBack) {
    YxComTestHost &host = Host();
    ASSERT_EQ(host.Put(u"AnnUserMode", I2(1)), S_OK);
    ASSERT_EQ(host.Put(u"AnnTool", I2(2)), S_OK);
    ASSERT_EQ(host.Put(u"AnnAutoMenuEnable", Bool(true)), S_OK);
    DrawRect(host, 20, 30, 90, 70);
    ASSERT_EQ(host.Put(u"AnnTool", I2(0)), S_OK);
    int menus = 0;
    host.OnEvent(u"AnnMenu", [&](YxComTestHost &, DISPID, VARIANT *args, UINT count) {
        ASSERT_EQ(count, 1u);
        IDispatch *m = args[0].vt == VT_DISPATCH ? args[0].pdispVal : nullptr;
        ASSERT_NE(m, nullptr);
        ++menus;
        VARIANT n;
        VariantInit(&n);
        ASSERT_EQ(DispCall(m, u"Count", DISPATCH_PROPERTYGET, {}, &n), S_OK);
        const SHORT before = static_cast<SHORT>(AsLong(n));
        ASSERT_GT(before, 0);
        VARIANT r;
        VariantInit(&r);
        ASSERT_EQ(DispCall(m, u"AddItem", DISPATCH_METHOD, {Str(u"Mine"), I2(0), I4(300), I2(before)}, &r), S_OK);
        EXPECT_EQ(AsLong(r), 0);
        ASSERT_EQ(DispCall(m, u"Count", DISPATCH_PROPERTYGET, {}, &n), S_OK);
        EXPECT_EQ(AsLong(n), before + 1);
        VARIANT id;
        VariantInit(&id);
        ASSERT_EQ(DispCall(m, u"ItemID", DISPATCH_PROPERTYGET, {I2(before)}, &id), S_OK);
        EXPECT_EQ(AsLong(id), 300);
    });
    YxTestSetMenuScript(
        [](HMENU menu, HWND, int, int, void *) -> UINT {
            for (int i = 0; i < GetMenuItemCount(menu); ++i)
                if (GetMenuItemID(menu, i) == 300) return 300;
            return 0;
        },
        nullptr);
    host.ClearEvents();
    HWND w = host.ControlWindow();
    YxTestMouse(w, WM_RBUTTONDOWN, 50, 50, MK_RBUTTON);
    YxTestMouse(w, WM_RBUTTONUP, 50, 50, 0);
    YxTestPump();
    EXPECT_EQ(menus, 1);
    int user = 0;
    for (const auto &e : host.Events())
        if (e.name == u"AnnUserMenu") {
            ++user;
            EXPECT_EQ(AsLong(e.args[0]), 300);
        }
    EXPECT_EQ(user, 1);
    // the hyperlink item of the menu reports the selection
    ASSERT_EQ(host.Put(u"AnnHyperlinkMenuEnable", Bool(true)), S_OK);
    YxTestSetMenuScript(
        [](HMENU menu, HWND, int, int, void *) -> UINT {
            std::vector<HMENU> todo{menu};
            while (!todo.empty()) {
                HMENU m = todo.back();
                todo.pop_back();
                for (int i = 0; i < GetMenuItemCount(m); ++i) {
                    if (HMENU sub = GetSubMenu(m, i)) todo.push_back(sub);
                    else if (GetMenuItemID(m, i) == 120) return 120;
                }
            }
            return 0;
        },
        nullptr);
    host.ClearEvents();
    YxTestMouse(w, WM_RBUTTONDOWN, 20, 50, MK_RBUTTON);
    YxTestMouse(w, WM_RBUTTONUP, 20, 50, 0);
    YxTestPump();
    int linkMenus = 0;
    for (const auto &e : host.Events())
        if (e.name == u"AnnHyperlinkMenu") {
            ++linkMenus;
            EXPECT_EQ(e.args[0].vt, VT_ARRAY | VT_I4);
            EXPECT_EQ(AsLong(e.args[1]), 1);
        }
    EXPECT_EQ(linkMenus, 1);
}

TEST_F(Ann, HyperlinksFireWithTheirParameters) {
    YxComTestHost &host = Host();
    VARIANT h;
    VariantInit(&h);
    ASSERT_EQ(host.Call(u"AnnCreate", {I2(ANN_OBJECT_RECT), Bool(true), Bool(true)}, &h), S_OK);
    const LONG obj = AsLong(h);
    ASSERT_NE(obj, 0);
    ASSERT_EQ(host.Put(u"AnnRectLeft", R4(10), {I4(obj)}), S_OK);
    ASSERT_EQ(host.Put(u"AnnRectTop", R4(10), {I4(obj)}), S_OK);
    ASSERT_EQ(host.Put(u"AnnRectWidth", R4(40), {I4(obj)}), S_OK); // from width 0: the right edge is set
    ASSERT_EQ(host.Put(u"AnnRectHeight", R4(30), {I4(obj)}), S_OK);
    EXPECT_FLOAT_EQ(F(host, u"AnnRectWidth", {I4(obj)}), 40);
    EXPECT_EQ(Call(host, u"AnnSetHyperlinkString", {I4(obj), I2(1), Text(u"x")}), 20013);
    EXPECT_EQ(Call(host, u"AnnSetHyperlinkMsg", {I4(obj), I2(3), I4(1), I4(2), I4(3), I4(4), I4(5)}), 20013);
    EXPECT_EQ(Call(host, u"AnnSetHyperlinkMsg", {I4(obj), I2(2), I4(1), I4(2), I4(3), I4(4), I4(5)}), 0);
    EXPECT_EQ(Call(host, u"AnnGetHyperlinkParam", {I4(obj), I2(4)}), 5);
    EXPECT_EQ(Call(host, u"AnnGetHyperlinkType", {I4(obj)}), 2);
    ASSERT_EQ(host.Put(u"AnnUserMode", I2(2)), S_OK);
    struct Want {
        SHORT type;
        int count;
    };
    for (const Want &want : {Want{2, 5}, Want{1, 0}}) {
        if (want.type == 1) ASSERT_EQ(Call(host, u"AnnSetHyperlinkMsg", {I4(obj), I2(1), I4(0), I4(0), I4(0), I4(0), I4(0)}), 0);
        host.ClearEvents();
        HWND w = host.ControlWindow();
        // on the rectangle's outline, where it is hit
        YxTestMouse(w, WM_LBUTTONDOWN, 10, 25, MK_LBUTTON);
        YxTestMouse(w, WM_LBUTTONUP, 10, 25, 0);
        YxTestPump();
        int fired = 0;
        for (const auto &e : host.Events())
            if (e.name == u"AnnHyperlink") {
                ++fired;
                EXPECT_EQ(AsLong(e.args[0]), obj);
                EXPECT_EQ(AsLong(e.args[1]), want.count);
                for (int k = 0; k < 5; ++k) EXPECT_EQ(AsLong(e.args[2 + k]), want.count ? k + 1 : 0);
            }
        EXPECT_EQ(fired, 1) << "type " << want.type;
    }
    // a page link runs nothing and fires nothing: the control leaves such links alone
    ASSERT_EQ(Call(host, u"AnnSetHyperlinkString", {I4(obj), I2(4), Text(u"http://127.0.0.1:9/")}), 0);
    host.ClearEvents();
    YxTestMouse(host.ControlWindow(), WM_LBUTTONDOWN, 10, 25, MK_LBUTTON);
    YxTestMouse(host.ControlWindow(), WM_LBUTTONUP, 10, 25, 0);
    YxTestPump();
    for (const auto &e : host.Events()) EXPECT_NE(e.name, u"AnnHyperlink");
    // a forged hyperlink message names no block of the control: nothing happens
    host.ClearEvents();
    SendMessageA(host.ControlWindow(), 0x601, 0x1234, static_cast<LPARAM>(obj));
    for (const auto &e : host.Events()) EXPECT_NE(e.name, u"AnnHyperlink");
}

TEST_F(Ann, ToolbarGuardsItsValuesAndKeepsAnnToolInStep) {
    YxComTestHost &host = Host();
    ASSERT_EQ(host.Put(u"AnnUserMode", I2(1)), S_OK);
    VARIANT tb;
    VariantInit(&tb);
    ASSERT_EQ(host.Get(u"AnnToolbar", &tb), S_OK);
    ASSERT_EQ(tb.vt, VT_DISPATCH);
    IDispatch *t = tb.pdispVal;
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(true)), S_OK);
    EXCEPINFO ei{};
    EXPECT_EQ(DispCall(t, u"ButtonTool", DISPATCH_PROPERTYPUT, {I2(0), I2(300)}, nullptr, &ei), DISP_E_EXCEPTION);
    EXPECT_EQ(ei.scode, static_cast<SCODE>(YX_CTL_E(20317)));
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(DispCall(t, u"Create", DISPATCH_METHOD, {R4(0), R4(0), I2(0)}, &r), S_OK);
    EXPECT_EQ(AsLong(r), 0);
    ASSERT_EQ(DispCall(t, u"ButtonCount", DISPATCH_PROPERTYGET, {}, &r), S_OK);
    EXPECT_EQ(AsLong(r), 24);
    EXPECT_EQ(DispCall(t, u"ButtonTool", DISPATCH_PROPERTYPUT, {I2(2), I2(49)}, nullptr, &ei), DISP_E_EXCEPTION);
    EXPECT_EQ(ei.scode, static_cast<SCODE>(YX_CTL_E(380)));
    for (SHORT tool : {SHORT(256), SHORT(512), SHORT(2)})
        EXPECT_EQ(DispCall(t, u"ButtonTool", DISPATCH_PROPERTYPUT, {I2(2), I2(tool)}), S_OK) << tool;
    EXPECT_EQ(DispCall(t, u"ButtonTool", DISPATCH_PROPERTYGET, {I2(-1)}, &r, &ei), DISP_E_EXCEPTION);
    EXPECT_EQ(ei.scode, static_cast<SCODE>(YX_CTL_E(381)));
    EXPECT_EQ(DispCall(t, u"ButtonRows", DISPATCH_PROPERTYPUT, {I2(0)}, nullptr, &ei), DISP_E_EXCEPTION);
    // a list of three tools: entry 2 reads, entry 3 is out of range
    ASSERT_EQ(DispCall(t, u"ButtonToolCount", DISPATCH_PROPERTYPUT, {I2(0), I2(3)}), S_OK);
    EXPECT_EQ(DispCall(t, u"ButtonMenuTool", DISPATCH_PROPERTYGET, {I2(0), I2(2)}, &r), S_OK);
    EXPECT_EQ(DispCall(t, u"ButtonMenuTool", DISPATCH_PROPERTYGET, {I2(0), I2(3)}, &r, &ei), DISP_E_EXCEPTION);
    EXPECT_EQ(ei.scode, static_cast<SCODE>(YX_CTL_E(381)));
    ASSERT_EQ(DispCall(t, u"ButtonToolCount", DISPATCH_PROPERTYPUT, {I2(0), I2(1)}), S_OK);
    // the same bitmap as up and down image: two copies of its own
    VARIANT bmp;
    VariantInit(&bmp);
    ASSERT_EQ(host.Get(u"Bitmap", &bmp), S_OK);
    ASSERT_EQ(DispCall(t, u"ButtonBitmapUp", DISPATCH_PROPERTYPUT, {I2(1), bmp}), S_OK);
    ASSERT_EQ(DispCall(t, u"ButtonBitmapDown", DISPATCH_PROPERTYPUT, {I2(1), bmp}), S_OK);
    VARIANT up, down;
    VariantInit(&up);
    VariantInit(&down);
    ASSERT_EQ(DispCall(t, u"ButtonBitmapUp", DISPATCH_PROPERTYGET, {I2(1)}, &up), S_OK);
    auto *blk = static_cast<BITMAPHANDOVER *>(GlobalLock(reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(AsLong(up)))));
    ASSERT_NE(blk, nullptr);
    struct_YORL_Bitmap *upRec = blk->pBitmap;
    GlobalUnlock(reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(AsLong(up))));
    ASSERT_EQ(DispCall(t, u"ButtonBitmapDown", DISPATCH_PROPERTYGET, {I2(1)}, &down), S_OK);
    blk = static_cast<BITMAPHANDOVER *>(GlobalLock(reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(AsLong(down)))));
    EXPECT_NE(blk->pBitmap, upRec);
    EXPECT_EQ(blk->pBitmap->nWidth, 200);
    GlobalUnlock(reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(AsLong(down))));

    // a click on the ellipse button: with AutoSetTool AnnTool follows
    ASSERT_EQ(DispCall(t, u"hWnd", DISPATCH_PROPERTYGET, {}, &r), S_OK);
    HWND bar = reinterpret_cast<HWND>(static_cast<uintptr_t>(AsLong(r)));
    ASSERT_TRUE(IsWindow(bar));
    auto click = [&](int button) {
        const int x = GetSystemMetrics(SM_CXFRAME) + 23 * (button % 2) + 10, y = GetSystemMetrics(SM_CYFRAME) + 21 * (button / 2) + 9;
        YxTestClick(bar, x, y);
        YxTestPump();
    };
    host.ClearEvents();
    click(3);
    VARIANT tool;
    VariantInit(&tool);
    ASSERT_EQ(host.Get(u"AnnTool", &tool), S_OK);
    EXPECT_EQ(tool.iVal, 3);
    int checked = 0;
    for (const auto &e : host.Events())
        if (e.name == u"AnnToolChecked") {
            ++checked;
            EXPECT_EQ(e.args[0].iVal, 3);
        }
    EXPECT_EQ(checked, 1);
    // without AutoSetTool the event comes and AnnTool stays
    ASSERT_EQ(DispCall(t, u"AutoSetTool", DISPATCH_PROPERTYPUT, {Bool(false)}), S_OK);
    host.ClearEvents();
    click(1);
    ASSERT_EQ(host.Get(u"AnnTool", &tool), S_OK);
    EXPECT_EQ(tool.iVal, 3);
    ASSERT_EQ(DispCall(t, u"Tool", DISPATCH_PROPERTYGET, {}, &r), S_OK);
    EXPECT_EQ(AsLong(r), 1);
    // AnnTool checks its tool on the bar
    ASSERT_EQ(host.Put(u"AnnTool", I2(2)), S_OK);
    ASSERT_EQ(DispCall(t, u"Tool", DISPATCH_PROPERTYGET, {}, &r), S_OK);
    EXPECT_EQ(AsLong(r), 2);
    // hiding a button and cutting the bar down to three buttons reach the engine
    ASSERT_EQ(DispCall(t, u"ButtonVisible", DISPATCH_PROPERTYPUT, {I2(1), Bool(false)}), S_OK);
    ASSERT_EQ(DispCall(t, u"ButtonVisible", DISPATCH_PROPERTYGET, {I2(1)}, &r), S_OK);
    EXPECT_EQ(r.boolVal, VARIANT_FALSE);
    ASSERT_EQ(DispCall(t, u"ButtonCount", DISPATCH_PROPERTYPUT, {I2(3)}), S_OK);
    ASSERT_EQ(DispCall(t, u"ButtonColumns", DISPATCH_PROPERTYPUT, {I2(3)}), S_OK);
    ASSERT_EQ(DispCall(t, u"ButtonColumns", DISPATCH_PROPERTYGET, {}, &r), S_OK);
    EXPECT_EQ(AsLong(r), 3);
    ASSERT_EQ(DispCall(t, u"ButtonRows", DISPATCH_PROPERTYGET, {}, &r), S_OK);
    EXPECT_EQ(AsLong(r), 1) << "three buttons in three columns";
    ASSERT_EQ(DispCall(t, u"ButtonToolTipText", DISPATCH_PROPERTYPUT, {I2(0), Str(u"Pick")}), S_OK);
    ASSERT_EQ(DispCall(t, u"ButtonToolTipText", DISPATCH_PROPERTYGET, {I2(0)}, &r), S_OK);
    EXPECT_EQ(std::u16string(r.bstrVal), u"Pick");
    VariantClear(&r);
    // the bar closed by the engine is forgotten and reported
    host.ClearEvents();
    DestroyWindow(bar);
    int destroyed = 0;
    for (const auto &e : host.Events()) destroyed += e.name == u"AnnToolDestroy";
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(DispCall(t, u"ButtonCount", DISPATCH_PROPERTYGET, {}, &r, &ei), DISP_E_EXCEPTION);
    EXPECT_EQ(ei.scode, static_cast<SCODE>(YX_CTL_E(20317)));
    t->Release();
}

TEST_F(Ann, ObjectsFromTheClassFactoriesFailQuietlyWithoutAControl) {
    CLSID tbId{}, menuId{};
    ASSERT_EQ(CLSIDFromProgID(u"Yorl.AnnToolbar.121", &tbId), S_OK);
    ASSERT_EQ(CLSIDFromProgID(u"Yorl.AnnMenu.121", &menuId), S_OK);
    IDispatch *t = nullptr, *m = nullptr;
    ASSERT_EQ(CoCreateInstance(tbId, nullptr, 1, IID_IDispatch, reinterpret_cast<void **>(&t)), S_OK);
    ASSERT_EQ(CoCreateInstance(menuId, nullptr, 1, IID_IDispatch, reinterpret_cast<void **>(&m)), S_OK);
    VARIANT r;
    VariantInit(&r);
    EXCEPINFO ei{};
    // every member of the tool bar answers "not available" and touches nothing
    EXPECT_EQ(DispCall(t, u"Create", DISPATCH_METHOD, {R4(0), R4(0), I2(0)}, &r, &ei), DISP_E_EXCEPTION);
    EXPECT_EQ(ei.scode, static_cast<SCODE>(YX_CTL_E(20016)));
    EXPECT_EQ(DispCall(t, u"ButtonTool", DISPATCH_PROPERTYPUT, {I2(0), I2(2)}, nullptr, &ei), DISP_E_EXCEPTION);
    EXPECT_EQ(ei.scode, static_cast<SCODE>(YX_CTL_E(20016)));
    EXPECT_EQ(DispCall(t, u"Tool", DISPATCH_PROPERTYPUT, {I2(2)}, nullptr, &ei), DISP_E_EXCEPTION);
    EXPECT_EQ(DispCall(t, u"ButtonBitmapUp", DISPATCH_PROPERTYPUT, {I2(0), I4(0x1234)}, nullptr, &ei), DISP_E_EXCEPTION);
    for (const char16_t *name : {u"Visible", u"AutoSetTool", u"hWnd", u"ButtonCount", u"ButtonRows"}) {
        EXPECT_EQ(DispCall(t, name, DISPATCH_PROPERTYGET, {}, &r, &ei), DISP_E_EXCEPTION);
        EXPECT_EQ(ei.scode, static_cast<SCODE>(YX_CTL_E(20016)));
    }
    EXPECT_EQ(DispCall(t, u"Visible", DISPATCH_PROPERTYPUT, {Bool(false)}, nullptr, &ei), DISP_E_EXCEPTION);
    // the menu without a menu: Count is 0 and raises nothing
    ASSERT_EQ(DispCall(m, u"Count", DISPATCH_PROPERTYGET, {}, &r), S_OK);
    EXPECT_EQ(AsLong(r), 0);
    ASSERT_EQ(DispCall(m, u"DeleteItem", DISPATCH_METHOD, {I2(0)}, &r), S_OK);
    t->Release();
    m->Release();
}

// The menu object over a menu of its own, without a control.
TEST(AnnMenuObject, ItemsByPosition) {
    HMENU menu = CreatePopupMenu();
    ASSERT_NE(menu, nullptr);
    AppendMenuA(menu, MF_STRING, 101, "Cut");
    AppendMenuA(menu, MF_STRING | MF_GRAYED, 102, "Copy");
    HMENU sub = CreatePopupMenu();
    AppendMenuA(sub, MF_STRING, 201, "Inner");
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More");
    IDispatch *m = NewAnnMenu(menu, nullptr);
    ASSERT_NE(m, nullptr);
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(DispCall(m, u"AddItem", DISPATCH_METHOD, {Str(u"Last"), I2(0), I4(300), I2(3)}, &r), S_OK);
    EXPECT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_EQ(GetMenuItemID(menu, 3), 300u);
    ASSERT_EQ(DispCall(m, u"AddItem", DISPATCH_METHOD, {Str(u""), I2(1), I4(0), I2(0)}, &r), S_OK);
    struct Row {
        SHORT index;
        SHORT type;
        LONG id;
        bool enabled;
        const char16_t *text;
    } rows[] = {{0, 1, -1, true, u""}, {1, 0, 101, true, u"Cut"}, {2, 0, 102, false, u"Copy"}, {3, 2, -1, true, u"More"},
                {4, 0, 300, true, u"Last"}};
    for (const Row &row : rows) {
        ASSERT_EQ(DispCall(m, u"ItemType", DISPATCH_PROPERTYGET, {I2(row.index)}, &r), S_OK);
        EXPECT_EQ(AsLong(r), row.type) << row.index;
        ASSERT_EQ(DispCall(m, u"ItemID", DISPATCH_PROPERTYGET, {I2(row.index)}, &r), S_OK);
        EXPECT_EQ(AsLong(r), row.id) << row.index;
        ASSERT_EQ(DispCall(m, u"ItemEnabled", DISPATCH_PROPERTYGET, {I2(row.index)}, &r), S_OK);
        EXPECT_EQ(r.boolVal != 0, row.enabled) << row.index;
        ASSERT_EQ(DispCall(m, u"ItemString", DISPATCH_PROPERTYGET, {I2(row.index)}, &r), S_OK);
        EXPECT_EQ(std::u16string(r.bstrVal), row.text) << row.index;
        VariantClear(&r);
    }
    // greyed by the menu's maker, enabled by the handler
    ASSERT_EQ(DispCall(m, u"ItemEnabled", DISPATCH_PROPERTYPUT, {I2(2), Bool(true)}), S_OK);
    EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED), 0u);
    ASSERT_EQ(DispCall(m, u"ItemChecked", DISPATCH_PROPERTYPUT, {I2(1), Bool(true)}), S_OK);
    EXPECT_NE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_CHECKED, 0u);
    ASSERT_EQ(DispCall(m, u"ItemString", DISPATCH_PROPERTYPUT, {I2(1), Str(u"Cut out")}), S_OK);
    char text[32] = {};
    GetMenuStringA(menu, 1, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "Cut out");
    EXPECT_NE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_CHECKED, 0u) << "renaming keeps the check";
    ASSERT_EQ(DispCall(m, u"ItemID", DISPATCH_PROPERTYPUT, {I2(1), I4(111)}), S_OK);
    EXPECT_EQ(GetMenuItemID(menu, 1), 111u);
    // the submenu as an object of its own
    ASSERT_EQ(DispCall(m, u"GetSubMenu", DISPATCH_METHOD, {I2(3)}, &r), S_OK);
    ASSERT_EQ(r.vt, VT_DISPATCH);
    IDispatch *s = r.pdispVal;
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(DispCall(s, u"Count", DISPATCH_PROPERTYGET, {}, &r), S_OK);
    EXPECT_EQ(AsLong(r), 1);
    s->Release();
    // out of range: failures answered quietly without a control
    ASSERT_EQ(DispCall(m, u"ItemID", DISPATCH_PROPERTYGET, {I2(9)}, &r), S_OK);
    EXPECT_EQ(AsLong(r), -1);
    ASSERT_EQ(DispCall(m, u"DeleteItem", DISPATCH_METHOD, {I2(3)}, &r), S_OK);
    EXPECT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_FALSE(IsMenu(sub)) << "the submenu goes with its item";
    m->Release();
    DestroyMenu(menu);
}

TEST_F(Ann, MembersFollowTheirTables) {
    YxComTestHost &host = Host();
    VARIANT v;
    VariantInit(&v);
    // an empty container reads 0; one object in it gives its handle
    ASSERT_EQ(host.Get(u"AnnContainer", &v), S_OK);
    EXPECT_EQ(AsLong(v), 0);
    ASSERT_EQ(host.Call(u"AnnCreate", {I2(ANN_OBJECT_RECT), Bool(true), Bool(true)}, &v), S_OK);
    const LONG rect = AsLong(v);
    ASSERT_EQ(host.Get(u"AnnContainer", &v), S_OK);
    const LONG container = AsLong(v);
    EXPECT_NE(container, 0);
    EXPECT_EQ(Call(host, u"AnnGetType", {I4(rect)}), ANN_OBJECT_RECT);
    // tags find objects
    EXPECT_EQ(Call(host, u"AnnSetTag", {I4(rect), I2(77)}), 0);
    EXPECT_EQ(Call(host, u"AnnGetTag", {I4(rect)}), 77);
    EXPECT_EQ(Call(host, u"AnnGetObjectFromTag", {I4(container), I4(77), Bool(false)}), rect);
    // a polyline of three points defined point by point reads back as three floats a coordinate
    ASSERT_EQ(host.Call(u"AnnCreate", {I2(ANN_OBJECT_POLYLINE), Bool(true), Bool(true)}, &v), S_OK);
    const LONG poly = AsLong(v);
    const float pts[3][2] = {{10, 12}, {40, 50}, {70, 20}};
    EXPECT_EQ(Call(host, u"AnnDefine", {I4(poly), R4(pts[0][0]), R4(pts[0][1]), I2(ANN_DEFINE_BEGINSET)}), 0);
    EXPECT_EQ(Call(host, u"AnnDefine", {I4(poly), R4(pts[1][0]), R4(pts[1][1]), I2(ANN_DEFINE_APPEND)}), 0);
    EXPECT_EQ(Call(host, u"AnnDefine", {I4(poly), R4(pts[2][0]), R4(pts[2][1]), I2(ANN_DEFINE_APPEND)}), 0);
    EXPECT_EQ(Call(host, u"AnnDefine", {I4(poly), R4(pts[2][0]), R4(pts[2][1]), I2(ANN_DEFINE_END)}), 0);
    ASSERT_EQ(Call(host, u"AnnGetPointCount", {I4(poly)}), 3);
    for (int axis = 0; axis < 2; ++axis) {
        VARIANT a;
        VariantInit(&a);
        ASSERT_EQ(host.Call(axis ? u"AnnGetPointY" : u"AnnGetPointX", {I4(poly)}, &a), S_OK);
        ASSERT_EQ(a.vt, VT_ARRAY | VT_R4);
        ASSERT_EQ(a.parray->rgsabound[0].cElements, 3u);
        const auto *f = static_cast<const float *>(a.parray->pvData);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(f[i], pts[i][axis]) << axis << " " << i;
        VariantClear(&a);
    }
    // moving all objects moves them in bitmap pixels and tells of a change
    ASSERT_EQ(host.Put(u"AnnRectLeft", R4(20), {I4(rect)}), S_OK);
    host.ClearEvents();
    EXPECT_EQ(Call(host, u"AnnMove", {I2(5), I2(0), Bool(false)}), 0);
    EXPECT_FLOAT_EQ(F(host, u"AnnRectLeft", {I4(rect)}), 25);
    int changes = 0;
    for (const auto &e : host.Events()) changes += e.name == u"Change";
    EXPECT_EQ(changes, 1);
    // two links with parameters keep two blocks
    EXPECT_EQ(Call(host, u"AnnSetHyperlinkMsg", {I4(rect), I2(2), I4(1), I4(2), I4(3), I4(4), I4(5)}), 0);
    EXPECT_EQ(Call(host, u"AnnSetHyperlinkMsg", {I4(poly), I2(2), I4(6), I4(7), I4(8), I4(9), I4(10)}), 0);
    EXPECT_EQ(Call(host, u"AnnGetHyperlinkParam", {I4(rect), I2(0)}), 1);
    EXPECT_EQ(Call(host, u"AnnGetHyperlinkParam", {I4(poly), I2(4)}), 10);
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(true)), S_OK);
    EXPECT_EQ(host.Call(u"AnnGetHyperlinkParam", {I4(poly), I2(5)}, &v), DISP_E_EXCEPTION) << "forced, whatever the flag";
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    EXPECT_EQ(host.Call(u"AnnGetHyperlinkParam", {I4(poly), I2(5)}, &v), DISP_E_EXCEPTION);
    EXPECT_EQ(Call(host, u"AnnSetAutoMenuItemEnable", {I4(rect), I2(0), I2(0), I2(3), I2(0), Text(u"")}), 20013);
    // the settings of the automation outlive a new image; the annotations do not
    ASSERT_EQ(host.Put(u"AnnTool", I2(3)), S_OK);
    ASSERT_EQ(host.Put(u"AnnAutoMenuEnable", Bool(false)), S_OK);
    struct_YORL_Bitmap b{};
    ASSERT_EQ(Y_CreateBitmap(&b, 1, 50, 40, 24, 4, nullptr, 0, nullptr, 0), 1);
    ASSERT_EQ(setBitmap(host.Control(), &b), 1);
    Y_FreeBitmap(&b);
    ASSERT_EQ(host.Get(u"AnnContainer", &v), S_OK);
    EXPECT_EQ(AsLong(v), 0);
    ASSERT_EQ(host.Get(u"AnnTool", &v), S_OK);
    EXPECT_EQ(v.iVal, 3);
    ASSERT_EQ(host.Get(u"AnnAutoMenuEnable", &v), S_OK);
    EXPECT_EQ(v.boolVal, VARIANT_FALSE);
    // the selection list of an empty selection is empty
    ASSERT_EQ(host.Call(u"AnnGetSelectList", {}, &v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
}

TEST_F(Ann, ClearingTheSelectionDeliversAnEmptyList) {
    YxComTestHost &host = Host();
    ASSERT_EQ(host.Put(u"AnnUserMode", I2(1)), S_OK);
    ASSERT_EQ(host.Put(u"AnnTool", I2(2)), S_OK);
    DrawRect(host, 20, 30, 90, 70);
    ASSERT_EQ(host.Put(u"AnnTool", I2(0)), S_OK);
    VARIANT v;
    VariantInit(&v);
    ASSERT_EQ(host.Call(u"AnnGetSelectList", {}, &v), S_OK);
    ASSERT_EQ(v.vt, VT_ARRAY | VT_I4);
    EXPECT_EQ(v.parray->rgsabound[0].cElements, 1u);
    VariantClear(&v);
    host.ClearEvents();
    DrawRect(host, 150, 120, 160, 130); // a drag over nothing selects nothing
    int selects = 0;
    for (const auto &e : host.Events())
        if (e.name == u"AnnSelect") {
            ++selects;
            EXPECT_EQ(e.args[0].vt, VT_EMPTY);
            EXPECT_EQ(AsLong(e.args[1]), 0);
        }
    EXPECT_GE(selects, 1);
}

TEST_F(Ann, ClipboardRealizingAndLocks) {
    YxTestClipboardReset();
    YxComTestHost &host = Host();
    {
        // a white picture, so that a realised outline shows
        struct_YORL_Bitmap b{};
        ASSERT_EQ(Y_CreateBitmap(&b, 1, 200, 150, 24, 4, nullptr, 0, nullptr, 0), 1);
        std::vector<uint8_t> white(static_cast<size_t>(b.nBytesPerLine), 0xFF);
        for (int y = 0; y < 150; ++y) Y_PutBitmapRow(&b, white.data(), y, static_cast<uint32_t>(white.size()));
        ASSERT_EQ(setBitmap(host.Control(), &b), 1);
        Y_FreeBitmap(&b);
    }
    VARIANT v;
    VariantInit(&v);
    ASSERT_EQ(host.Call(u"AnnCreate", {I2(ANN_OBJECT_RECT), Bool(true), Bool(true)}, &v), S_OK);
    const LONG rect = AsLong(v);
    ASSERT_EQ(host.Put(u"AnnRectLeft", R4(10), {I4(rect)}), S_OK);
    ASSERT_EQ(host.Put(u"AnnRectTop", R4(10), {I4(rect)}), S_OK);
    ASSERT_EQ(host.Put(u"AnnRectWidth", R4(60), {I4(rect)}), S_OK);
    ASSERT_EQ(host.Put(u"AnnRectHeight", R4(40), {I4(rect)}), S_OK);
    // a scale of the rectangle keeps its top-left
    ASSERT_EQ(host.Put(u"AnnRectWidth", R4(30), {I4(rect)}), S_OK);
    EXPECT_FLOAT_EQ(F(host, u"AnnRectWidth", {I4(rect)}), 30);
    EXPECT_FLOAT_EQ(F(host, u"AnnRectLeft", {I4(rect)}), 10);
    // copied and pasted into another control, selected there
    EXPECT_EQ(Call(host, u"AnnCopy", {I2(ANN_FMT_NATIVE), Bool(false), Bool(true)}), 0);
    YxComTestHost &other = Host();
    ASSERT_EQ(other.Get(u"AnnPasteReady", &v), S_OK);
    EXPECT_EQ(v.boolVal, VARIANT_TRUE);
    other.ClearEvents();
    EXPECT_EQ(Call(other, u"AnnPaste"), 0);
    int changes = 0;
    for (const auto &e : other.Events()) changes += e.name == u"Change";
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Call(other, u"AnnGetSelectCount"), 1);
    ASSERT_EQ(other.Get(u"AnnContainer", &v), S_OK);
    EXPECT_NE(AsLong(v), 0);
    // locks: a wrong key leaves the lock
    EXPECT_EQ(Call(host, u"AnnLock", {I4(rect), Text(u"key"), Bool(false)}), 0);
    ASSERT_EQ(host.Call(u"AnnGetLocked", {I4(rect)}, &v), S_OK);
    EXPECT_EQ(v.boolVal, VARIANT_TRUE);
    EXPECT_EQ(Call(host, u"AnnUnlock", {I4(rect), Text(u"other")}), 20148);
    EXPECT_EQ(Call(host, u"AnnUnlock", {I4(rect), Text(u"key")}), 0);
    ASSERT_EQ(host.Call(u"AnnGetLocked", {I4(rect)}, &v), S_OK);
    EXPECT_EQ(v.boolVal, VARIANT_FALSE);
    // realised, the rectangle is in the image's pixels, and the change is told
    auto getBitmap = reinterpret_cast<int (*)(IUnknown *, struct_YORL_Bitmap *)>(dlsym(module, "Y_GetControlBitmap"));
    ASSERT_NE(getBitmap, nullptr);
    auto pixels = [&] {
        struct_YORL_Bitmap b{};
        EXPECT_EQ(getBitmap(host.Control(), &b), 1);
        std::string all;
        std::vector<uint8_t> row(static_cast<size_t>(b.nBytesPerLine));
        for (int y = 0; y < b.nHeight; ++y) {
            Y_GetBitmapRow(&b, row.data(), y, static_cast<uint32_t>(row.size()));
            all.append(reinterpret_cast<const char *>(row.data()), row.size());
        }
        Y_FreeBitmap(&b);
        return all;
    };
    const std::string before = pixels();
    ASSERT_EQ(host.Put(u"AnnUserMode", I2(1)), S_OK); // shown: user mode 0 hides the annotations
    host.ClearEvents();
    EXPECT_EQ(Call(host, u"AnnRealize", {Bool(false)}), 0);
    EXPECT_TRUE(pixels() != before) << "the rectangle is in the pixels";
    changes = 0;
    for (const auto &e : host.Events()) changes += e.name == u"Change";
    EXPECT_EQ(changes, 1);
    YxTestClipboardReset();
}

// The tag block kept for the next save is what a TIFF's tag 32932 then holds.
TEST(AnnTagBlock, IsWhatTheTiffTagHolds) {
    Scratch dir{"yxocxann"};
    void *p = nullptr;
    ASSERT_EQ(YxComCreate<CYorlCtrl>(nullptr, DIID__DYorl, &p), S_OK);
    auto *disp = static_cast<_DYorl *>(p);
    auto *c = static_cast<CYorlCtrl *>(disp);
    static_cast<IPersistStreamInit *>(c)->InitNew();
    ASSERT_TRUE(c->EngineLoaded());
    c->put_EnableMethodErrors(VARIANT_FALSE);
    HGLOBAL mem = GlobalAlloc(GHND, sizeof(struct_YORL_Bitmap));
    auto *rec = static_cast<struct_YORL_Bitmap *>(GlobalLock(mem));
    ASSERT_EQ(Y_CreateBitmap(rec, 1, 64, 48, 24, ORDER_BGR, nullptr, 0, nullptr, 0), 1);
    YxHandOverRecord(mem, YXHANDOVER_RECORD);
    ASSERT_EQ(c->put_Bitmap(static_cast<OLE_HANDLE>(reinterpret_cast<uintptr_t>(mem))), S_OK);
    YxHandOverForget(mem);
    Y_FreeBitmap(rec);
    GlobalUnlock(mem);
    GlobalFree(mem);
    OLE_HANDLE obj = 0;
    ASSERT_EQ(c->AnnCreate(ANN_OBJECT_RECT, VARIANT_TRUE, VARIANT_TRUE, &obj), S_OK);
    ASSERT_NE(obj, 0u);
    c->put_AnnRectWidth(obj, 30);
    c->put_AnnRectHeight(obj, 20);
    SHORT code = -1;
    ASSERT_EQ(c->AnnSaveTag(VARIANT_FALSE, VARIANT_FALSE, &code), S_OK);
    EXPECT_EQ(code, 0);
    uint32_t size = 0;
    HGLOBAL block = c->AnnTagBlock(&size);
    ASSERT_NE(block, nullptr);
    ASSERT_GT(size, 0u);
    OLE_HANDLE same = 0;
    SHORT sameSize = 0;
    ASSERT_EQ(c->AnnSaveMemory(&same, ANN_FMT_TIFFTAG, VARIANT_FALSE, &sameSize, &code), S_OK);
    const HGLOBAL sh = reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(same));
    ASSERT_EQ(static_cast<uint32_t>(sameSize), size);
    const std::string bytes(static_cast<const char *>(GlobalLock(block)), size);
    GlobalUnlock(block);
    EXPECT_EQ(std::string(static_cast<const char *>(GlobalLock(sh)), size), bytes);
    GlobalUnlock(sh);
    GlobalFree(sh);
    // the control's own save writes the block into the tag
    const std::string tif = dir.path + "/annotated.tif";
    const std::u16string wide(tif.begin(), tif.end());
    BSTR name = SysAllocString(wide.c_str());
    ASSERT_EQ(c->Save(name, FILE_TIF, 24, 0, 0, &code), S_OK);
    SysFreeString(name);
    EXPECT_EQ(code, 0);
    const std::string out = dir.path + "/dump.txt";
    ASSERT_EQ(std::system(("env HOME='" + dir.path + "' TMPDIR='" + dir.path + "' tiffdump -m 100000 '" + tif + "' > '" + out + "'").c_str()), 0);
    std::ifstream f(out);
    std::string dump((std::istreambuf_iterator<char>(f)), {});
    const size_t at = dump.find("32932");
    ASSERT_NE(at, std::string::npos) << dump;
    // tiffdump lists the values in hexadecimal after the '<'
    const size_t open = dump.find('<', at), close = dump.find('>', at);
    ASSERT_NE(open, std::string::npos);
    std::istringstream values(dump.substr(open + 1, close - open - 1));
    std::string got;
    for (std::string t; values >> t;) got += static_cast<char>(std::stoi(t, nullptr, 16));
    EXPECT_EQ(got, bytes);
    EXPECT_NE(dump.find("32932 (0x80a4) BYTE (1) " + std::to_string(size) + "<"), std::string::npos) << dump;
    // a new image frees the block: the next save carries no annotation tag
    ASSERT_EQ(c->CreateBitmap(40, 30, 24, &code), S_OK);
    EXPECT_EQ(c->AnnTagBlock(&size), nullptr);
    name = SysAllocString(wide.c_str());
    ASSERT_EQ(c->Save(name, FILE_TIF, 24, 0, 0, &code), S_OK);
    SysFreeString(name);
    ASSERT_EQ(std::system(("env HOME='" + dir.path + "' TMPDIR='" + dir.path + "' tiffdump '" + tif + "' > '" + out + "'").c_str()), 0);
    std::ifstream again(out);
    const std::string second((std::istreambuf_iterator<char>(again)), {});
    EXPECT_EQ(second.find("32932"), std::string::npos) << second;
    disp->Release();
}

} // namespace annotation_test
