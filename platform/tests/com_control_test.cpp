// The control frame and the headless container, end to end over the test
// control of yxcomtest.so: in-place activation into a window of the test's
// class, ambient properties, stock properties and events, errors 380/381,
// design-mode refusals, drawing into window, memory, metafile and printer
// DCs, property browsing, persistence through stream, storage and bag, data
// paths from files and loopback http, dropped files.
#include "yxcomtest.h"
#include "com_test_support.h"
#include "yxcom_testing.h"
#include "yxplat_testing.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

YX_COM_DEFINE_MODULE()

namespace {

// The three numeric helpers return variants that hold no allocation, so callers can pass them as
// temporaries with no VariantClear. VariantInit comes first so that the fields not set here start
// in a known state.
VARIANT I2(SHORT v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_I2;
    x.iVal = v;
    return x;
}
VARIANT I4(LONG v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_I4;
    x.lVal = v;
    return x;
}
VARIANT Bool(bool v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_BOOL;
    // VARIANT_TRUE is -1, not 1, so the bool is mapped and not cast.
    x.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    return x;
}
// A text variant that frees itself.
struct Text {
    // The length is passed on its own, so a zero character inside the text does not cut the BSTR
    // short.
    explicit Text(const std::u16string &s) {
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
    }
    // Widens byte by byte, which is right for ASCII only; text beyond it has to come in as a
    // u16string.
    explicit Text(const std::string &s) : Text(std::u16string(s.begin(), s.end())) {}
    // The BSTR belongs to this object. Keep a Text alive for as long as a call uses its v, and do
    // not copy one, since both copies would free the same string.
    ~Text() { VariantClear(&v); }
    VARIANT v;
};
// Gives an empty string for a variant that is no BSTR, so a wrong type shows up as a failed
// comparison and the union is not read as a pointer. Characters are cut to their low byte.
std::string A(const VARIANT &v) {
    std::string s;
    if (v.vt == VT_BSTR)
        for (UINT i = 0; i < SysStringLen(v.bstrVal); ++i) s.push_back(static_cast<char>(v.bstrVal[i]));
    return s;
}
std::string A(const std::u16string &w) { return std::string(w.begin(), w.end()); }

// 32-bit FNV-1a: xor first, then multiply. The top bit is masked off so that the result fits a
// non-negative LONG and can be compared with the DataSum property; an empty string gives
// 2166136261 - 2147483648 = 18652613.
uint32_t Fnv(const std::string &s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h & 0x7FFFFFFF;
}

// Makes bytes that do not repeat from block to block, so a lost, doubled or swapped piece shows in
// the sum. The i * 7 part repeats after 256 bytes and i / 251 shifts it: byte 0 is 0, but byte 256
// is (1792 + 1) & 0xFF = 1.
std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

COLORREF Sys(int index) { return GetSysColor(index); }
// A COLORREF keeps red in its lowest byte, so 0x0000FF becomes {255, 0, 0}, the byte order in
// which the pixels are compared.
std::vector<BYTE> Rgb(COLORREF c) { return {GetRValue(c), GetGValue(c), GetBValue(c)}; }

// Shared steps for the tests that need a live control. The pixel expectations in them depend on
// the rectangle that Host uses, so a change there has to be carried through to their coordinates.
class Control : public RegisteredServer {
protected:
    // Hosts the test control at (10, 20) - (130, 100) in a 200 x 150 window.
    void Host(YxComTestHost &h, YxComTestHost::Saved from = YxComTestHost::Saved::None) {
        // Right and bottom are exclusive: the control is 130 - 10 = 120 wide and 100 - 20 = 80
        // high, and its middle is at (70, 60) in the host window.
        const RECT pos{10, 20, 130, 100};
        // A failed ASSERT returns from this helper alone; the test that called it runs on.
        ASSERT_EQ(h.Create(u"YxCom.TestCtl.1", "ThunderRT6FormDC", 200, 150, &pos, from), S_OK);
    }
    // Reads a property of whatever numeric type as a LONG, so that VT_I2, VT_BOOL and VT_I4
    // members share one check. A false boolean comes out as 0 and a true one as -1.
    static LONG GetLong(YxComTestHost &h, const char16_t *name) {
        VARIANT v;
        VariantInit(&v);
        EXPECT_EQ(h.Get(name, &v), S_OK) << A(std::u16string(name));
        VARIANT t;
        VariantInit(&t);
        VariantChangeType(&t, &v, 0, VT_I4);
        VariantClear(&v);
        return t.lVal;
    }
    // The coordinates are those of the host window, not of the control: with the control at (10,
    // 20), the point (11, 21) lies one pixel inside its top left corner.
    static std::vector<BYTE> Pixel(YxComTestHost &h, int x, int y) {
        std::vector<BYTE> p(3);
        EXPECT_TRUE(h.ReadPixels(x, y, 1, 1, p.data()));
        return p;
    }
    // Returns a reference that the caller must release. A refused interface is recorded as a
    // failure but does not stop the test, and the pointer returned is then null.
    template <class I> static I *As(IUnknown *u, const IID &iid) {
        I *p = nullptr;
        EXPECT_EQ(u->QueryInterface(iid, reinterpret_cast<void **>(&p)), S_OK);
        return p;
    }
};

// Follows one control from activation to deactivation. The order matters: the window handle taken
// at the start is used by the verb and pixel checks, so InPlaceDeactivate, which destroys that
// window, has to come last.
TEST_F(Control, ActivatesInPlaceInAChildOfTheHostsWindow) {
    YxComTestHost h;
    Host(h);
    HWND w = h.ControlWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(GetParent(w), h.HostWindow());
    char cls[64];
    GetClassNameA(GetParent(w), cls, sizeof cls);
    EXPECT_STREQ(cls, "ThunderRT6FormDC");
    GetClassNameA(w, cls, sizeof cls);
    EXPECT_STREQ(cls, "AfxOleControl");
    RECT rc;
    GetClientRect(w, &rc);
    EXPECT_EQ(rc.right, 120);
    EXPECT_EQ(rc.bottom, 80);
    // The property carries the window handle as a LONG, so the handle is cut to the same width
    // before the two are compared.
    EXPECT_EQ(GetLong(h, u"hWnd"), static_cast<LONG>(reinterpret_cast<intptr_t>(w)));
    EXPECT_EQ(GetLong(h, u"ReadyState"), READYSTATE_COMPLETE);

    IOleObject *ole = As<IOleObject>(h.Control(), IID_IOleObject);
    DWORD misc = 0;
    EXPECT_EQ(ole->GetMiscStatus(DVASPECT_CONTENT, &misc), S_OK);
    // SETCLIENTSITEFIRST asks the container to set the site before it initialises the control. A
    // new control can then read ambient properties while it starts, which the ambient test below
    // depends on.
    EXPECT_EQ(misc, static_cast<DWORD>(OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INSIDEOUT |
                                       OLEMISC_CANTLINKINSIDE | OLEMISC_RECOMPOSEONRESIZE));
    SIZEL ext;
    EXPECT_EQ(ole->GetExtent(DVASPECT_CONTENT, &ext), S_OK);
    EXPECT_EQ(ext.cx, 3175); // 120 px at 96 dpi in 0.01 mm
    // 80 px * 2540 / 96 is 2116.67, so the conversion has to round to the nearest unit; cutting
    // off the fraction would give 2116.
    EXPECT_EQ(ext.cy, 2117);
    EXPECT_EQ(ole->GetExtent(DVASPECT_ICON, &ext), DV_E_DVASPECT);
    IOleClientSite *site = nullptr;
    EXPECT_EQ(ole->GetClientSite(&site), S_OK);
    ASSERT_NE(site, nullptr);
    // GetClientSite hands out a counted reference, so it is given back here.
    site->Release();
    // verbs: hide and show the window; the container shows no property frame
    EXPECT_EQ(ole->DoVerb(OLEIVERB_HIDE, nullptr, nullptr, 0, nullptr, nullptr), S_OK);
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_EQ(ole->DoVerb(OLEIVERB_SHOW, nullptr, nullptr, 0, nullptr, nullptr), S_OK);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(ole->DoVerb(OLEIVERB_PROPERTIES, nullptr, nullptr, 0, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(ole->DoVerb(-99, nullptr, nullptr, 0, nullptr, nullptr), E_NOTIMPL);
    LPOLESTR type = nullptr;
    EXPECT_EQ(ole->GetUserType(USERCLASSTYPE_FULL, &type), S_OK);
    // The user type has no ".1" at its end, unlike the ProgID the control is created from. The
    // same name is expected as the source of errors in later tests.
    EXPECT_EQ(A(std::u16string(type)), "YxCom.TestCtl");
    // The string was allocated for the caller, who frees it with the COM task allocator.
    CoTaskMemFree(type);
    ole->Release();

    // the registry holds what a container reads before creating it
    HKEY k = nullptr;
    // A GUID in braces takes 38 characters, and the terminating zero makes 39.
    OLECHAR clsid[39];
    StringFromGUID2(CLSID_YxComTestCtl, clsid, 39);
    // The subkey 1 stands for DVASPECT_CONTENT, so this is the registry's answer to the same
    // question that GetMiscStatus was asked above.
    const std::u16string key = u"CLSID\\" + std::u16string(clsid) + u"\\MiscStatus\\1";
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
    OLECHAR text[32];
    // The size is counted in bytes, not in characters.
    DWORD cb = sizeof text;
    ASSERT_EQ(RegQueryValueExW(k, nullptr, nullptr, nullptr, reinterpret_cast<BYTE *>(text), &cb), ERROR_SUCCESS);
    // The registry holds the flags as decimal text. It must agree with what the live object
    // reports, so the two have to change together.
    EXPECT_EQ(A(std::u16string(text)), std::to_string(misc));
    RegCloseKey(k);

    // the window shows the back colour framed by the fore colour; the host's
    // own area stays as it was
    EXPECT_EQ(Pixel(h, 70, 60), Rgb(Sys(COLOR_WINDOW)));
    EXPECT_EQ(Pixel(h, 11, 21), Rgb(Sys(COLOR_WINDOWTEXT)));
    // The host's own colour is remembered and not spelled out, because the check is that a repaint
    // of the control leaves it alone.
    const std::vector<BYTE> outside = Pixel(h, 5, 5);
    ASSERT_EQ(h.Put(u"BackColor", I4(0x0000FF)), S_OK);
    EXPECT_EQ(Pixel(h, 70, 60), (std::vector<BYTE>{255, 0, 0}));
    EXPECT_EQ(Pixel(h, 5, 5), outside);

    // deactivated: no window, and a change is told to the view sink
    IOleInPlaceObject *ip = As<IOleInPlaceObject>(h.Control(), IID_IOleInPlaceObject);
    EXPECT_EQ(ip->InPlaceDeactivate(), S_OK);
    EXPECT_FALSE(IsWindow(w));
    HWND none = reinterpret_cast<HWND>(1);
    EXPECT_EQ(ip->GetWindow(&none), E_FAIL);
    ip->Release();
    // The earlier BackColor put has already left its mark in the host's record, so it is emptied
    // to let the counts below show this one change.
    h.ClearEvents();
    ASSERT_EQ(h.Put(u"BackColor", I4(0x00FF00)), S_OK);
    EXPECT_EQ(h.ViewChanges(), 1);
    EXPECT_EQ(h.Changed(), (std::vector<DISPID>{DISPID_BACKCOLOR}));
}

TEST_F(Control, AmbientsComeFromTheSiteAndRunModeWithout) {
    YxComTestHost h;
    // Ambients have to be in place before Host, since a new control takes its back colour while it
    // is being created.
    h.SetAmbient(DISPID_AMBIENT_BACKCOLOR, I4(0x00FF00));
    h.SetAmbient(DISPID_AMBIENT_USERMODE, Bool(false));
    Host(h);
    EXPECT_EQ(GetLong(h, u"BackColor"), 0x00FF00); // a new control takes the ambient colour
    VARIANT v;
    VariantInit(&v);
    // run-time-only members refuse design mode
    EXPECT_EQ(h.Get(u"RunOnly", &v), DISP_E_EXCEPTION);
    // Invoke itself reports the general DISP_E_EXCEPTION; the actual error code travels in the
    // exception record.
    EXPECT_EQ(h.LastException().scode, CTL_E_GETNOTSUPPORTED);
    EXPECT_EQ(h.Put(u"RunOnly", I4(3)), DISP_E_EXCEPTION);
    h.SetAmbient(DISPID_AMBIENT_USERMODE, Bool(true));
    // The value is changed first and announced second, so that a control which reads the ambient
    // during the notification finds the new one. After it the same put that was refused above goes
    // through.
    EXPECT_EQ(h.AmbientChanged(DISPID_AMBIENT_USERMODE), S_OK);
    EXPECT_EQ(h.Put(u"RunOnly", I4(3)), S_OK);
    EXPECT_EQ(GetLong(h, u"RunOnly"), 3);

    // palette-index colours take the ambient palette's entries
    LOGPALETTE *lp = static_cast<LOGPALETTE *>(std::calloc(1, sizeof(LOGPALETTE) + 4 * sizeof(PALETTEENTRY)));
    lp->palVersion = 0x300;
    lp->palNumEntries = 4;
    lp->palPalEntry[2] = PALETTEENTRY{10, 200, 30, 0};
    HPALETTE pal = CreatePalette(lp);
    std::free(lp);
    h.SetAmbient(DISPID_AMBIENT_PALETTE, I4(static_cast<LONG>(reinterpret_cast<intptr_t>(pal))));
    ASSERT_EQ(h.AmbientChanged(DISPID_AMBIENT_PALETTE), S_OK);
    // The high byte 1 marks a palette index and the low word is the index: 0x01000002 means entry
    // 2, which was set to (10, 200, 30) above.
    ASSERT_EQ(h.Put(u"BackColor", I4(0x01000002)), S_OK);
    EXPECT_EQ(Pixel(h, 70, 60), (std::vector<BYTE>{10, 200, 30}));
    // The control goes before the palette is deleted, because it paints with that handle for as
    // long as it lives.
    h.Destroy();
    DeleteObject(reinterpret_cast<HGDIOBJ>(pal));

    // a control without a site runs in run mode
    IDispatch *d = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_YxComTestCtl, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void **>(&d)),
              S_OK);
    IPersistStreamInit *ps = As<IPersistStreamInit>(d, IID_IPersistStreamInit);
    // With no container to initialise the control, the test does so itself before it touches a
    // property.
    EXPECT_EQ(ps->InitNew(), S_OK);
    ps->Release();
    LPOLESTR name = const_cast<LPOLESTR>(u"RunOnly");
    DISPID id;
    ASSERT_EQ(d->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(d->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    name = const_cast<LPOLESTR>(u"BackColor");
    ASSERT_EQ(d->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    EXPECT_EQ(d->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr), S_OK);
    // The high bit marks a system colour and the low byte its index, here 5, COLOR_WINDOW. The
    // cast is needed because lVal is negative for such a value.
    EXPECT_EQ(static_cast<DWORD>(v.lVal), 0x80000005u); // the window colour
    d->Release();
}

// A refused value has to give the full error record and leave the property alone, so each plain
// property is read before and after the attempt. The later parts cover puts that are no change and
// puts that the site refuses.
TEST_F(Control, InvalidValuesAndIndexesRaise380And381) {
    YxComTestHost h;
    Host(h);
    struct Case {
        const char16_t *name;
        VARIANT value;
        std::vector<VARIANT> index;
        HRESULT scode;
        const char *text;
    };
    // The rows sit just outside the accepted ranges: Mode takes 0 to 2, BorderStyle 0 or 1, and
    // Level indexes 0 to 3. For the colours, high byte 5 is no known form of OLE colour, and
    // 0x800000FF names system colour 255, which does not exist.
    const Case cases[] = {
        {u"Mode", I2(3), {}, CTL_E_INVALIDPROPERTYVALUE, "Invalid property value"},
        {u"Mode", I2(-1), {}, CTL_E_INVALIDPROPERTYVALUE, "Invalid property value"},
        {u"BorderStyle", I2(2), {}, CTL_E_INVALIDPROPERTYVALUE, "Invalid property value"},
        {u"Appearance", I2(7), {}, CTL_E_INVALIDPROPERTYVALUE, "Invalid property value"},
        {u"BackColor", I4(0x05000000), {}, CTL_E_INVALIDPROPERTYVALUE, "Invalid property value"},
        {u"ForeColor", I4(static_cast<LONG>(0x800000FFu)), {}, CTL_E_INVALIDPROPERTYVALUE, "Invalid property value"},
        {u"Level", I4(1), {I2(4)}, CTL_E_INVALIDPROPERTYARRAYINDEX, "Invalid property array index"},
        {u"Level", I4(1), {I2(-1)}, CTL_E_INVALIDPROPERTYARRAYINDEX, "Invalid property array index"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(A(std::u16string(c.name)));
        VARIANT before;
        VariantInit(&before);
        std::vector<VARIANT> args = c.index;
        // The value goes last, after the indexes: Level(4) = 1 is passed as {4, 1}.
        args.push_back(c.value);
        // Rows with an index skip the reading, as the index they use is itself the invalid part.
        if (c.index.empty()) h.Get(c.name, &before);
        EXPECT_EQ(h.Invoke(c.name, DISPATCH_PROPERTYPUT, args.data(), static_cast<UINT>(args.size()), nullptr),
                  DISP_E_EXCEPTION);
        EXPECT_EQ(h.LastException().scode, c.scode);
        EXPECT_EQ(A(std::u16string(h.LastException().bstrDescription)), c.text);
        EXPECT_EQ(A(std::u16string(h.LastException().bstrSource)), "YxCom.TestCtl");
        if (c.index.empty()) {
            VARIANT after;
            VariantInit(&after);
            h.Get(c.name, &after);
            EXPECT_EQ(after.lVal, before.lVal); // unchanged
        }
    }
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(h.Get(u"Level", &v, {I2(9)}), DISP_E_EXCEPTION);
    EXPECT_EQ(h.LastException().scode, CTL_E_INVALIDPROPERTYARRAYINDEX);
    // Index 3 is the highest one accepted, the direct neighbour of the refused 4 in the table.
    ASSERT_EQ(h.Put(u"Level", I4(77), {I2(3)}), S_OK);
    ASSERT_EQ(h.Get(u"Level", &v, {I2(3)}), S_OK);
    EXPECT_EQ(v.lVal, 77);
    // read-only stock members take no value
    EXPECT_NE(h.Put(u"hWnd", I4(5)), S_OK);
    // These two checks ask for a refusal and leave the exact code open.
    EXPECT_NE(h.Put(u"ReadyState", I4(1)), S_OK);
    // a border that stays is no change, a new one is
    h.ClearEvents();
    EXPECT_EQ(h.Put(u"BorderStyle", I2(0)), S_OK);
    EXPECT_TRUE(h.Changed().empty());
    EXPECT_EQ(h.Put(u"BorderStyle", I2(1)), S_OK);
    EXPECT_EQ(h.Changed(), (std::vector<DISPID>{DISPID_BORDERSTYLE}));
    // The put has to reach the living window and not just the stored value, hence the look at the
    // real window style.
    EXPECT_NE(GetWindowLongPtrA(h.ControlWindow(), GWL_STYLE) & WS_BORDER, 0);
    EXPECT_EQ(h.Put(u"Appearance", I2(1)), S_OK);
    EXPECT_NE(GetWindowLongPtrA(h.ControlWindow(), GWL_EXSTYLE) & 0x200, 0); // the client edge
    // a site that refuses edits: 387, nothing changes
    h.RefuseEdits(true);
    Text t(std::string("new"));
    EXPECT_EQ(h.Put(u"Caption", t.v), DISP_E_EXCEPTION);
    EXPECT_EQ(h.LastException().scode, CTL_E_SETNOTPERMITTED);
    // The border stands at 1 by now, so 0 would be a real change and not the unchanged case tested
    // above.
    EXPECT_EQ(h.Put(u"BorderStyle", I2(0)), DISP_E_EXCEPTION);
    h.RefuseEdits(false);
    ASSERT_EQ(h.Get(u"Caption", &v), S_OK);
    EXPECT_EQ(A(v), "Test");
    VariantClear(&v);
}

TEST_F(Control, StockEventsReachTheHostWithTheirArguments) {
    YxComTestHost h;
    Host(h);
    HWND w = h.ControlWindow();
    // a handler sets a property as a script would, another answers a key
    h.OnEvent(u"click", [](YxComTestHost &host, DISPID, VARIANT *, UINT) {
        Text t(std::string("clicked"));
        host.Put(u"Caption", t.v);
    });
    h.OnEvent(u"KeyPress", [](YxComTestHost &, DISPID, VARIANT *args, UINT n) {
        ASSERT_EQ(n, 1u);
        // The key code arrives by reference, so a handler can hand a different key back to the
        // control by writing through piVal.
        ASSERT_EQ(args[0].vt, VT_I2 | VT_BYREF);
        *args[0].piVal = 'z';
    });
    YxTestMouse(w, WM_LBUTTONDOWN, 5, 6, MK_LBUTTON);
    YxTestMouse(w, WM_MOUSEMOVE, 7, 8, MK_LBUTTON);
    YxTestMouse(w, WM_LBUTTONUP, 9, 10, 0);
    // The key message does not carry the shift state, so the state is set around it. It is
    // released before WM_CHAR, and thus KeyDown alone is expected to report shift.
    YxTestSetKeyState(VK_SHIFT, TRUE);
    SendMessageA(w, WM_KEYDOWN, 'A', 0);
    YxTestSetKeyState(VK_SHIFT, FALSE);
    SendMessageA(w, WM_CHAR, 'a', 0);
    SendMessageA(w, WM_KEYUP, 'A', 0);
    YxTestMouse(w, WM_LBUTTONDBLCLK, 1, 2, MK_LBUTTON);
    const auto &e = h.Events();
    std::vector<std::string> names;
    for (const auto &ev : e) names.push_back(A(ev.name));
    // Fixes the order as well as the names: Click follows MouseUp, and KeyPress comes from WM_CHAR
    // between the two key events. The double click is sent without a button press before it and
    // gives a single event.
    EXPECT_EQ(names, (std::vector<std::string>{"MouseDown", "MouseMove", "MouseUp", "Click", "KeyDown", "KeyPress",
                                               "KeyUp", "DblClick"}));
    ASSERT_EQ(e.size(), 8u);
    EXPECT_EQ(e[0].id, DISPID_MOUSEDOWN);
    ASSERT_EQ(e[0].args.size(), 4u);
    EXPECT_EQ(e[0].args[0].iVal, YX_BUTTON_LEFT);
    // Arguments are recorded in the order of the event's declaration, with the button at 0, x at 2
    // and y at 3, and not reversed as in DISPPARAMS. The coordinates are relative to the control,
    // so 5 and 6 come back as sent.
    EXPECT_EQ(e[0].args[2].lVal, 5);
    EXPECT_EQ(e[0].args[3].lVal, 6);
    EXPECT_EQ(e[1].args[0].iVal, YX_BUTTON_LEFT);
    EXPECT_EQ(e[2].args[2].lVal, 9);
    EXPECT_EQ(e[4].args[0].vt, VT_I2);
    EXPECT_EQ(e[4].args[0].iVal, 'A');
    EXPECT_EQ(e[4].args[1].iVal, YX_SHIFT_SHIFT);
    EXPECT_EQ(e[5].args[0].iVal, 'a'); // recorded as fired, before the handler
    VARIANT v;
    VariantInit(&v);
    ASSERT_EQ(h.Get(u"Caption", &v), S_OK);
    EXPECT_EQ(A(v), "clicked");
    VariantClear(&v);

    // frozen events are not fired; a disabled control takes no input
    IOleControl *oc = As<IOleControl>(h.Control(), IID_IOleControl);
    h.ClearEvents();
    oc->FreezeEvents(TRUE);
    ASSERT_EQ(h.Put(u"Mode", I2(1)), S_OK);
    YxTestMouse(w, WM_LBUTTONDOWN, 5, 6, MK_LBUTTON);
    EXPECT_TRUE(h.Events().empty());
    // What happened during the freeze is dropped and not kept for later: after the next put there
    // is one event, with the value 2, and no trace of Mode 1 or of the mouse press.
    oc->FreezeEvents(FALSE);
    ASSERT_EQ(h.Put(u"Mode", I2(2)), S_OK);
    ASSERT_EQ(h.Events().size(), 1u);
    EXPECT_EQ(A(h.Events()[0].name), "ModeChanged");
    EXPECT_EQ(h.Events()[0].args[0].iVal, 2);
    CONTROLINFO ci{sizeof ci, nullptr, 0, 0};
    EXPECT_EQ(oc->GetControlInfo(&ci), S_OK);
    EXPECT_EQ(ci.cAccel, 0);
    oc->Release();
    h.ClearEvents();
    // The control stays disabled from here to the end of the test.
    ASSERT_EQ(h.Put(u"Enabled", Bool(false)), S_OK);
    YxTestMouse(w, WM_LBUTTONDOWN, 5, 6, MK_LBUTTON);
    SendMessageA(w, WM_KEYDOWN, 'A', 0);
    EXPECT_TRUE(h.Events().empty());

    // the stock Error event, and a handler that cancels its display
    h.OnEvent(u"Error", [](YxComTestHost &, DISPID, VARIANT *args, UINT n) {
        // The stock event has seven arguments, and the last is a boolean by reference through
        // which the handler suppresses the display of the error.
        ASSERT_EQ(n, 7u);
        *args[6].pboolVal = VARIANT_TRUE;
    });
    Text msg(std::string("went wrong"));
    // The control is still disabled, and the event is expected all the same: being disabled stops
    // input, not events that a method raises.
    ASSERT_EQ(h.Call(u"RaiseError", {I4(static_cast<LONG>(0x800A4E21u)), msg.v}), S_OK);
    ASSERT_EQ(h.Events().size(), 1u);
    const auto &err = h.Events()[0];
    EXPECT_EQ(err.id, DISPID_ERROREVENT);
    // The number is the low word of the error code: 0x800A4E21 gives 0x4E21, or 20001, which fits
    // a positive SHORT. The whole code is passed separately as the third argument.
    EXPECT_EQ(err.args[0].iVal, 0x4E21);
    EXPECT_EQ(A(err.args[1]), "went wrong");
    EXPECT_EQ(err.args[2].scode, static_cast<SCODE>(0x800A4E21u));
    EXPECT_EQ(A(err.args[3]), "YxCom.TestCtl");
}

// Draws the same blue face with a green frame through three kinds of device context and reads back
// points in the middle, on the frame and outside. A point outside the bounds shows whether Draw
// keeps to the rectangle it was given.
TEST_F(Control, DrawsIntoMemoryMetafileAndPrinterDcs) {
    YxComTestHost h;
    Host(h);
    ASSERT_EQ(h.Put(u"BackColor", I4(0x00FF0000)), S_OK); // blue
    ASSERT_EQ(h.Put(u"ForeColor", I4(0x0000FF00)), S_OK); // green
    IViewObject2 *vo = As<IViewObject2>(h.Control(), IID_IViewObject2);
    SIZEL ext;
    EXPECT_EQ(vo->GetExtent(DVASPECT_CONTENT, -1, nullptr, &ext), S_OK);
    EXPECT_EQ(ext.cx, 3175);

    const std::vector<BYTE> blue{0, 0, 255}, green{0, 255, 0};
    // The buffer holds three bytes a pixel, row after row without padding: point (30, 24) in a row
    // of 64 begins at 3 * (24 * 64 + 30) = 4698.
    auto check = [&](const std::vector<BYTE> &px, int w, int x, int y, const std::vector<BYTE> &want) {
        EXPECT_EQ(std::vector<BYTE>(px.begin() + 3 * (y * w + x), px.begin() + 3 * (y * w + x) + 3), want)
            << x << "," << y;
    };
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    // The bitmap is made to match the screen and not mem, because a new memory DC holds a
    // monochrome bitmap and would pass that format on.
    HBITMAP bmp = CreateCompatibleBitmap(screen, 64, 48);
    HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(bmp));
    // Right and bottom are exclusive, so (55, 43) is the last pixel inside and has to show the
    // frame.
    const RECTL bounds{8, 4, 56, 44};
    ASSERT_EQ(vo->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, mem, &bounds, nullptr, nullptr, 0), S_OK);
    std::vector<BYTE> px(64 * 48 * 3);
    ASSERT_TRUE(YxTestReadDc(mem, 0, 0, 64, 48, px.data()));
    check(px, 64, 30, 24, blue);
    check(px, 64, 9, 5, green);
    check(px, 64, 55, 43, green);
    check(px, 64, 2, 2, {0, 0, 0}); // outside the bounds nothing is drawn
    EXPECT_EQ(vo->Draw(DVASPECT_ICON, -1, nullptr, nullptr, nullptr, mem, &bounds, nullptr, nullptr, 0),
              DV_E_DVASPECT);
    // A missing target DC is refused as a bad argument, whereas the unsupported aspect above has
    // an error of its own.
    EXPECT_EQ(vo->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, nullptr, &bounds, nullptr, nullptr, 0),
              E_INVALIDARG);

    // a metafile played back draws the same
    HDC rec = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(rec, nullptr);
    ASSERT_EQ(vo->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, rec, &bounds, nullptr, nullptr, 0), S_OK);
    HENHMETAFILE emf = CloseEnhMetaFile(rec);
    ASSERT_NE(emf, nullptr);
    RECT all{0, 0, 64, 48};
    HBRUSH black = CreateSolidBrush(0);
    // Wipes the direct drawing from the bitmap, so that the colours checked next can come from the
    // playback alone.
    FillRect(mem, &all, black);
    DeleteObject(reinterpret_cast<HGDIOBJ>(black));
    ENHMETAHEADER head;
    ASSERT_GT(GetEnhMetaFileHeader(emf, sizeof head, &head), 0u);
    // The bounds in the header include their last row and column, while a RECT excludes them,
    // hence the + 1: a last column of 55 gives a right edge of 56. Without it the playback would
    // shrink the picture by a pixel.
    const RECT frame{head.rclBounds.left, head.rclBounds.top, head.rclBounds.right + 1, head.rclBounds.bottom + 1};
    ASSERT_TRUE(PlayEnhMetaFile(mem, emf, &frame));
    ASSERT_TRUE(YxTestReadDc(mem, 0, 0, 64, 48, px.data()));
    check(px, 64, 30, 24, blue);
    check(px, 64, 9, 5, green);
    DeleteEnhMetaFile(emf);
    // The old bitmap is selected back first, since a bitmap should not be deleted while it is
    // selected into a DC.
    SelectObject(mem, old);
    DeleteObject(reinterpret_cast<HGDIOBJ>(bmp));
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);

    // and a printer page
    YxTestPrinter pr{"CtlPrinter", nullptr, 24, 300, 400, 300};
    ASSERT_TRUE(YxTestAddPrinter(&pr));
    // The name has to match the test printer registered just above.
    HDC pdc = CreateDCA(nullptr, "CtlPrinter", nullptr, nullptr);
    ASSERT_NE(pdc, nullptr);
    DOCINFOA di{sizeof(DOCINFOA), "control", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(pdc, &di), 0);
    ASSERT_GT(StartPage(pdc), 0);
    const RECTL page{100, 50, 300, 250};
    // The print aspect is accepted here as well as the content aspect, and gives the same picture.
    ASSERT_EQ(vo->Draw(DVASPECT_DOCPRINT, -1, nullptr, nullptr, nullptr, pdc, &page, nullptr, nullptr, 0), S_OK);
    EndPage(pdc);
    EndDoc(pdc);
    DeleteDC(pdc);
    // Jobs are numbered from 0, so the one just ended is the count less one. Its pages have to be
    // read before YxTestClearPrinters below.
    const int job = YxTestPrintJobCount() - 1;
    BYTE p1[3], p2[3], p3[3];
    ASSERT_TRUE(YxTestReadPrintPage(job, 0, 200, 150, 1, 1, p1));
    ASSERT_TRUE(YxTestReadPrintPage(job, 0, 101, 51, 1, 1, p2));
    ASSERT_TRUE(YxTestReadPrintPage(job, 0, 50, 20, 1, 1, p3));
    EXPECT_EQ(std::vector<BYTE>(p1, p1 + 3), blue);
    EXPECT_EQ(std::vector<BYTE>(p2, p2 + 3), green);
    // Paper starts out white, unlike the black memory bitmap, so white is what untouched ground
    // looks like here.
    EXPECT_EQ(std::vector<BYTE>(p3, p3 + 3), (std::vector<BYTE>{255, 255, 255}));
    YxTestClearPrinters();
    vo->Release();
}

// While the control is active, a move goes through the site, which gets a request and resizes the
// window. Once it is inactive there is no request, and the extent alone changes.
TEST_F(Control, SetRectInContainerAsksTheSite) {
    YxComTestHost h;
    Host(h);
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(h.Call(u"MoveTo", {I4(30), I4(40), I4(50), I4(60)}, &r), S_OK);
    EXPECT_EQ(r.boolVal, VARIANT_TRUE);
    ASSERT_EQ(h.PosRequests().size(), 1u);
    EXPECT_EQ(h.PosRequests()[0].left, 30);
    // MoveTo takes left, top, width and height, while the site receives a rectangle: 40 + 60 gives
    // a bottom of 100.
    EXPECT_EQ(h.PosRequests()[0].bottom, 100);
    RECT rc;
    GetClientRect(h.ControlWindow(), &rc);
    EXPECT_EQ(rc.right, 50);
    EXPECT_EQ(rc.bottom, 60);
    EXPECT_EQ(Pixel(h, 30, 40), Rgb(Sys(COLOR_WINDOWTEXT)));
    EXPECT_EQ(Pixel(h, 55, 70), Rgb(Sys(COLOR_WINDOW)));
    IOleObject *ole = As<IOleObject>(h.Control(), IID_IOleObject);
    SIZEL ext;
    ole->GetExtent(DVASPECT_CONTENT, &ext);
    EXPECT_EQ(ext.cx, 1323); // 50 px
    // not active in place: the extent alone changes
    IOleInPlaceObject *ip = As<IOleInPlaceObject>(h.Control(), IID_IOleInPlaceObject);
    ip->InPlaceDeactivate();
    ip->Release();
    ASSERT_EQ(h.Call(u"MoveTo", {I4(0), I4(0), I4(96), I4(48)}, &r), S_OK);
    EXPECT_EQ(r.boolVal, VARIANT_TRUE);
    // The count is still the one from the active phase, so the site was not asked again.
    EXPECT_EQ(h.PosRequests().size(), 1u);
    ole->GetExtent(DVASPECT_CONTENT, &ext);
    EXPECT_EQ(ext.cx, 2540);
    EXPECT_EQ(ext.cy, 1270);
    ASSERT_EQ(h.Call(u"MoveTo", {I4(0), I4(0), I4(-5), I4(48)}, &r), S_OK);
    // A negative width is reported through the return value; the call itself succeeds.
    EXPECT_EQ(r.boolVal, VARIANT_FALSE);
    ole->Release();
}

TEST_F(Control, PagesAndBrowsingStrings) {
    YxComTestHost h;
    Host(h);
    ISpecifyPropertyPages *sp = As<ISpecifyPropertyPages>(h.Control(), IID_ISpecifyPropertyPages);
    CAUUID pages{};
    ASSERT_EQ(sp->GetPages(&pages), S_OK);
    ASSERT_EQ(pages.cElems, 1u);
    EXPECT_TRUE(pages.pElems[0] == CLSID_StockColorPage);
    CoTaskMemFree(pages.pElems);
    sp->Release();

    IPerPropertyBrowsing *pb = As<IPerPropertyBrowsing>(h.Control(), IID_IPerPropertyBrowsing);
    CLSID page;
    EXPECT_EQ(pb->MapPropertyToPage(DISPID_FORECOLOR, &page), S_OK);
    EXPECT_TRUE(page == CLSID_StockColorPage);
    // Member 2 is Mode, which has named values but no page; its strings and values are checked
    // below.
    EXPECT_EQ(pb->MapPropertyToPage(2, &page), PERPROP_E_NOPAGEAVAILABLE);
    // The output is cleared on failure, so a caller does not go on with the page found by the
    // previous call.
    EXPECT_TRUE(page == IID_NULL);
    CALPOLESTR strings{};
    CADWORD cookies{};
    // The control allocates both arrays and each string in the first one. The caller frees the
    // strings before the array that holds the pointers to them.
    ASSERT_EQ(pb->GetPredefinedStrings(2, &strings, &cookies), S_OK);
    ASSERT_EQ(strings.cElems, 3u);
    std::vector<std::string> got;
    for (ULONG i = 0; i < strings.cElems; ++i) {
        got.push_back(A(std::u16string(strings.pElems[i])));
        EXPECT_EQ(cookies.pElems[i], i);
        CoTaskMemFree(strings.pElems[i]);
    }
    CoTaskMemFree(strings.pElems);
    CoTaskMemFree(cookies.pElems);
    EXPECT_EQ(got, (std::vector<std::string>{"0 - Off", "1 - On", "2 - Blink"}));
    EXPECT_EQ(pb->GetPredefinedStrings(1, &strings, &cookies), E_NOTIMPL);
    VARIANT v;
    // Takes a cookie from the list above, here 1, and returns the value to put into the property.
    // Writing it to Mode is what makes GetDisplayString answer "1 - On" below.
    ASSERT_EQ(pb->GetPredefinedValue(2, 1, &v), S_OK);
    EXPECT_EQ(v.vt, VT_I2);
    EXPECT_EQ(v.iVal, 1);
    ASSERT_EQ(h.Put(u"Mode", v), S_OK);
    EXPECT_EQ(pb->GetPredefinedValue(2, 9, &v), E_NOTIMPL);
    BSTR s = nullptr;
    ASSERT_EQ(pb->GetDisplayString(2, &s), S_OK);
    EXPECT_EQ(A(std::u16string(s)), "1 - On");
    SysFreeString(s);
    EXPECT_EQ(pb->GetDisplayString(1, &s), E_NOTIMPL);
    pb->Release();
}

// Saves one control in several forms, rebuilds it from stream, storage and bag, and compares both
// its properties and its window. The second half feeds in truncated streams and checks that a
// failed load takes back what it had created.
TEST_F(Control, StreamStorageAndBagRestoreTheSameControl) {
    YxComTestHost h;
    Host(h);
    Text cap(std::string("saved caption"));
    ASSERT_EQ(h.Put(u"Caption", cap.v), S_OK);
    ASSERT_EQ(h.Put(u"BackColor", I4(0x123456)), S_OK);
    ASSERT_EQ(h.Put(u"Mode", I2(2)), S_OK);
    ASSERT_EQ(h.Put(u"BorderStyle", I2(1)), S_OK);
    ASSERT_EQ(h.Put(u"Enabled", Bool(false)), S_OK);
    ASSERT_EQ(h.Put(u"Level", I4(-9), {I2(2)}), S_OK);
    IPersistStreamInit *ps = As<IPersistStreamInit>(h.Control(), IID_IPersistStreamInit);
    // Asked before the saves, because a save may clear the flag.
    EXPECT_EQ(ps->IsDirty(), S_OK);
    ps->Release();
    ASSERT_EQ(h.SaveStream(), S_OK);
    ASSERT_EQ(h.SaveStorage(), S_OK);
    ASSERT_EQ(h.SaveBag(), S_OK);
    const std::string path = dir.path + "/control.stg";
    ASSERT_EQ(h.SaveStorageFile(path.c_str()), S_OK);
    EXPECT_EQ(h.StreamBytes().substr(0, 4), "YXPS");
    EXPECT_EQ(h.StorageBytes().substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    bool sawCaption = false;
    for (auto &p : h.Bag())
        if (A(p.first) == "Caption") sawCaption = A(p.second) == "saved caption";
    EXPECT_TRUE(sawCaption);
    // A copy is needed: the SaveStream calls in the loop overwrite the host's bytes, and they are
    // compared with this first version.
    const std::string stream = h.StreamBytes();
    h.Destroy();

    for (auto from : {YxComTestHost::Saved::Stream, YxComTestHost::Saved::Storage, YxComTestHost::Saved::Bag}) {
        SCOPED_TRACE(static_cast<int>(from));
        // The storage round goes through the file written above, so the form on disk is tested and
        // not just the one in memory.
        if (from == YxComTestHost::Saved::Storage) ASSERT_EQ(h.LoadStorageFile(path.c_str()), S_OK);
        Host(h, from);
        VARIANT v;
        VariantInit(&v);
        ASSERT_EQ(h.Get(u"Caption", &v), S_OK);
        EXPECT_EQ(A(v), "saved caption");
        VariantClear(&v);
        EXPECT_EQ(GetLong(h, u"BackColor"), 0x123456);
        EXPECT_EQ(GetLong(h, u"Mode"), 2);
        EXPECT_EQ(GetLong(h, u"BorderStyle"), 1);
        EXPECT_EQ(GetLong(h, u"Enabled"), 0);
        ASSERT_EQ(h.Get(u"Level", &v, {I2(2)}), S_OK);
        EXPECT_EQ(v.lVal, -9);
        EXPECT_NE(GetWindowLongPtrA(h.ControlWindow(), GWL_STYLE) & WS_BORDER, 0);
        // The restored state has to reach the new window too, as a put on a living control does.
        EXPECT_FALSE(IsWindowEnabled(h.ControlWindow()));
        // Red is the lowest byte, so 0x123456 shows as 0x56, 0x34, 0x12.
        EXPECT_EQ(Pixel(h, 70, 60), (std::vector<BYTE>{0x56, 0x34, 0x12}));
        ASSERT_EQ(h.SaveStream(), S_OK);
        EXPECT_EQ(h.StreamBytes(), stream); // the re-save is byte-equal
        h.Destroy();
    }
    // a stream cut short is refused and leaves no control or window behind
    ASSERT_EQ(h.Create(u"YxCom.TestCtl.1", "ThunderRT6FormDC", 200, 150), S_OK);
    ASSERT_EQ(h.SaveStream(), S_OK);
    h.Destroy();
    const std::string whole = h.StreamBytes();
    YxLiveCounts before;
    // Counted after Destroy, so the host has no window of its own in the figure that the count
    // after the failed loads must match.
    YxTestLiveCounts(&before);
    // The cuts fall inside the four-byte mark, a little behind it, in the middle, and one byte
    // before the end. The last one shows that even a nearly whole stream is not accepted.
    for (size_t cut : {size_t{3}, size_t{12}, whole.size() / 2, whole.size() - 1}) {
        SCOPED_TRACE(cut);
        h.SetStreamBytes(whole.substr(0, cut));
        EXPECT_TRUE(FAILED(h.Create(u"YxCom.TestCtl.1", "ThunderRT6FormDC", 200, 150, nullptr,
                                    YxComTestHost::Saved::Stream)));
        EXPECT_EQ(h.Control(), nullptr);
        EXPECT_EQ(h.HostWindow(), nullptr);
    }
    YxLiveCounts after;
    YxTestLiveCounts(&after);
    EXPECT_EQ(after.nWindows, before.nWindows);
}

// A loopback http server for the data-path tests: /data (with a length),
// /chunked (chunked transfer), /slow (headers, then nothing for a while),
// anything else 404. Bounded: it serves at most `limit` connections.
class HttpServer {
public:
    // The socket is listening and the port is known before the thread starts, so Url can be used
    // as soon as the constructor returns. Connections are served one after another on that single
    // thread.
    explicit HttpServer(std::string body, int limit) : m_body(std::move(body)) {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in the address is 0, so the system picks a free one, and getsockname then tells
        // which. Tests running side by side therefore do not fight over a fixed port.
        bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        listen(m_fd, 8);
        m_thread = std::thread([this, limit] {
            for (int i = 0; i < limit && !m_stop; ++i) {
                int c = accept(m_fd, nullptr, nullptr);
                // This is also the way out at shutdown: the destructor shuts the socket down, and
                // accept returns with an error.
                if (c < 0) break;
                Serve(c);
                close(c);
            }
        });
    }
    // The order matters. The flag ends a waiting /slow answer, the shutdown wakes a blocked
    // accept, and the join comes last, because the thread uses the members until it returns.
    ~HttpServer() {
        m_stop = true;
        shutdown(m_fd, SHUT_RDWR);
        close(m_fd);
        m_thread.join();
    }
    std::string Url(const std::string &path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    void Serve(int c) {
        std::string req;
        char buf[1024];
        // A request can arrive in pieces, so reading goes on until the blank line that ends the
        // headers. A peer that closes earlier gets no answer.
        while (req.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            req.append(buf, static_cast<size_t>(n));
        }
        // Skips the four characters of "GET " and stops at the next space: in "GET /data HTTP/1.1"
        // that space is at 9, so five characters are taken.
        const std::string path = req.substr(4, req.find(' ', 4) - 4);
        std::string out;
        if (path == "/data") {
            out = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(m_body.size()) + "\r\n\r\n" + m_body;
        } else if (path == "/chunked") {
            out = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
            // The 200000 bytes of the test become 66 chunks of 3000, announced as bb8, and a last
            // one of 2000, announced as 7d0. No total length is sent, so the client learns the end
            // from the empty chunk that follows.
            for (size_t off = 0; off < m_body.size(); off += 3000) {
                const std::string part = m_body.substr(off, 3000);
                char size[16];
                std::snprintf(size, sizeof size, "%zx\r\n", part.size());
                out += size + part + "\r\n";
            }
            out += "0\r\n\r\n";
        } else if (path == "/slow") {
            // Promises 100 bytes and sends three, which leaves the client in the middle of a
            // transfer. The connection is held for about a second, 100 waits of 10 ms, or until
            // the server stops.
            out = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc";
            send(c, out.data(), out.size(), MSG_NOSIGNAL);
            for (int i = 0; i < 100 && !m_stop; ++i) usleep(10000);
            return;
        } else {
            out = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
        }
        for (size_t off = 0; off < out.size();) {
            // send may take less than it is offered, so the offset moves by what was really sent.
            // MSG_NOSIGNAL turns a vanished client into an error return; otherwise SIGPIPE could
            // end the whole test process.
            ssize_t n = send(c, out.data() + off, std::min<size_t>(out.size() - off, 7001), MSG_NOSIGNAL);
            if (n <= 0) return;
            off += static_cast<size_t>(n);
        }
    }
    std::string m_body;
    int m_fd, m_port = 0;
    // Written by the test's thread and read by the server's, hence atomic.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A put of DataPath starts a fetch and returns, and the results come in as events while the test
// pumps messages. The same body arrives from a plain path, a file URL and two forms of http, and
// each has to give the same size, sum and sequence of states.
TEST_F(Control, DataPathsArriveOnTheControlsThreadInOrder) {
    const std::string body = Pattern(200000);
    const std::string file = dir.path + "/data.bin";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the control opens it.
    std::ofstream(file, std::ios::binary) << body;
    HttpServer server(body, 8);
    YxComTestHost h;
    Host(h);
    const std::thread::id me = std::this_thread::get_id();
    bool sameThread = true;
    h.OnEvent(u"DataArrived", [&](YxComTestHost &, DISPID, VARIANT *, UINT) {
        // Gathers over all four paths: one event on another thread makes the flag false for good.
        sameThread = sameThread && std::this_thread::get_id() == me;
    });
    for (const std::string &path : {file, "file://" + file, server.Url("/data"), server.Url("/chunked")}) {
        SCOPED_TRACE(path);
        // Has to come before the put, since the change to LOADING belongs to the sequence compared
        // below.
        h.ClearEvents();
        Text p(path);
        ASSERT_EQ(h.Put(u"DataPath", p.v), S_OK);
        // Shows that the put does not wait for the data. It also guards the wait that follows,
        // which the COMPLETE left from the previous path would otherwise satisfy at once.
        EXPECT_EQ(GetLong(h, u"ReadyState"), READYSTATE_LOADING);
        ASSERT_TRUE(h.PumpUntil([&] { return GetLong(h, u"ReadyState") == READYSTATE_COMPLETE; }, 20000));
        EXPECT_EQ(GetLong(h, u"DataSize"), static_cast<LONG>(body.size()));
        EXPECT_EQ(GetLong(h, u"DataSum"), static_cast<LONG>(Fnv(body)));
        std::vector<LONG> states;
        int last = 0, errors = 0;
        for (const auto &e : h.Events()) {
            if (e.id == DISPID_READYSTATECHANGE) states.push_back(e.args[0].lVal);
            // The second argument marks the last piece of the data. However many pieces there are,
            // it has to be set on exactly one.
            if (A(e.name) == "DataArrived" && e.args[1].boolVal) ++last;
            if (e.id == DISPID_ERROREVENT) ++errors;
        }
        EXPECT_EQ(states, (std::vector<LONG>{READYSTATE_LOADING, READYSTATE_INTERACTIVE, READYSTATE_COMPLETE}));
        EXPECT_EQ(last, 1);
        EXPECT_EQ(errors, 0);
    }
    EXPECT_TRUE(sameThread);

    // failures arrive as the stock Error event
    const std::string bad[] = {dir.path + "/missing.bin", server.Url("/missing"), "http://10.1.2.3/x",
                               "http://127.0.0.1:99999/x"};
    // Runs parallel to the list above. A missing file and a 404 give the same code, an address
    // beyond the loopback is denied, and 99999 is above the highest port, 65535, so that URL is
    // invalid.
    const SCODE want[] = {INET_E_RESOURCE_NOT_FOUND, INET_E_RESOURCE_NOT_FOUND, E_ACCESSDENIED, INET_E_INVALID_URL};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(bad[i]);
        h.ClearEvents();
        Text p(bad[i]);
        // Even a path that cannot work is accepted here; the failure comes later as an event.
        ASSERT_EQ(h.Put(u"DataPath", p.v), S_OK);
        ASSERT_TRUE(h.PumpUntil([&] { return GetLong(h, u"ReadyState") == READYSTATE_COMPLETE; }, 20000));
        bool saw = false;
        for (const auto &e : h.Events())
            if (e.id == DISPID_ERROREVENT) saw = e.args[2].scode == want[i];
        EXPECT_TRUE(saw);
    }

    // the path persists and a loaded control fetches it again
    Text p(file);
    ASSERT_EQ(h.Put(u"DataPath", p.v), S_OK);
    ASSERT_TRUE(h.PumpUntil([&] { return GetLong(h, u"ReadyState") == READYSTATE_COMPLETE; }, 20000));
    ASSERT_EQ(h.SaveBag(), S_OK);
    h.Destroy();
    Host(h, YxComTestHost::Saved::Bag);
    // Waits for the size and not the state, because a control that fetches nothing also reports
    // COMPLETE, as the first test shows.
    ASSERT_TRUE(h.PumpUntil([&] { return GetLong(h, u"DataSize") == static_cast<LONG>(body.size()); }, 20000));

    // a control that goes while a fetch is under way leaves nothing behind
    Text slow(server.Url("/slow"));
    ASSERT_EQ(h.Put(u"DataPath", slow.v), S_OK);
    // Gives the three bytes of /slow time to arrive, so that Destroy below meets a transfer that
    // has begun but cannot finish.
    h.PumpUntil([&] { return GetLong(h, u"DataSize") > 0; }, 5000);
    h.Destroy();
}

TEST_F(Control, FilesDroppedOnTheControlBecomeEvents) {
    YxComTestHost h;
    Host(h);
    DWORD effect = 0;
    ASSERT_EQ(h.DragFiles({"/tmp/one.tif", "/tmp/zwei-ä.png"}, 4, 5, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    // One drop of two files gives two events, in the order of the list.
    ASSERT_EQ(h.Events().size(), 2u);
    EXPECT_EQ(A(h.Events()[0].name), "FileDropped");
    EXPECT_EQ(A(h.Events()[0].args[0]), "/tmp/one.tif");
    // The umlaut is compared as one UTF-16 unit, at index 10 behind "/tmp/zwei-", which shows that
    // the two UTF-8 bytes of the path were converted and not widened one by one.
    EXPECT_EQ(h.Events()[1].args[0].bstrVal[10], u'\u00e4');
    // deactivated, the window and its drop target are gone
    IOleInPlaceObject *ip = As<IOleInPlaceObject>(h.Control(), IID_IOleInPlaceObject);
    ip->InPlaceDeactivate();
    ip->Release();
    EXPECT_EQ(h.DragFiles({"/tmp/one.tif"}, 4, 5, &effect), DRAGDROP_E_NOTREGISTERED);
}

} // namespace

namespace {
// What a container hands over in QuickActivate: a property-notify sink and
// an event sink, each counting what reaches it.
struct NotifySink final : IPropertyNotifySink {
    HRESULT QueryInterface(const IID &iid, void **ppv) override {
        if (iid != IID_IUnknown && iid != IID_IPropertyNotifySink) return *ppv = nullptr, E_NOINTERFACE;
        *ppv = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    // The count is kept but nothing is deleted at zero, since the sink lives on the test's stack.
    // It starts at 1 for the test itself, and the test compares it with 1 again at the end.
    ULONG Release() override { return --refs; }
    HRESULT OnChanged(DISPID id) override {
        changed.push_back(id);
        return S_OK;
    }
    // Lets the change go ahead; any other answer would refuse the edit.
    HRESULT OnRequestEdit(DISPID) override { return S_OK; }
    ULONG refs = 1;
    std::vector<DISPID> changed;
};
struct EventSink final : IDispatch {
    HRESULT QueryInterface(const IID &iid, void **ppv) override {
        *ppv = this; // the events' own interface as well
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT *n) override { return *n = 0, S_OK; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const IID &, LPOLESTR *, UINT, LCID, DISPID *) override { return E_NOTIMPL; }
    // Records which event came and ignores its arguments, so nothing passed in is kept beyond the
    // call.
    HRESULT Invoke(DISPID id, const IID &, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *, UINT *) override {
        fired.push_back(id);
        return S_OK;
    }
    ULONG refs = 1;
    std::vector<DISPID> fired;
};
} // namespace

// The frame answers a container's view, activation, running and pointer
// questions: opaque view, hits inside the bounds only, quick activation
// connecting both sinks, always running, never activated by the pointer.
TEST_F(Control, QuickActivationViewStatusAndRunning) {
    IUnknown *ctl = nullptr;
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"YxCom.TestCtl.1", &clsid), S_OK);
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void **>(&ctl)),
              S_OK);

    IViewObjectEx *view = As<IViewObjectEx>(ctl, IID_IViewObjectEx);
    ASSERT_NE(view, nullptr);
    DWORD status = 0;
    EXPECT_EQ(view->GetViewStatus(&status), S_OK);
    EXPECT_EQ(status, static_cast<DWORD>(VIEWSTATUS_OPAQUE | VIEWSTATUS_SOLIDBKGND));
    const RECT bounds{10, 10, 50, 40};
    // Starts at a value that is neither answer, so the check fails if the call does not write its
    // result.
    DWORD hit = 99;
    EXPECT_EQ(view->QueryHitPoint(DVASPECT_CONTENT, &bounds, POINT{10, 39}, 0, &hit), S_OK);
    EXPECT_EQ(hit, static_cast<DWORD>(HITRESULT_HIT));
    // The right edge does not belong to the bounds: x = 50 is outside, while the left edge and the
    // last row, (10, 39) above, are hits. A miss is still S_OK, and the answer is in hit.
    EXPECT_EQ(view->QueryHitPoint(DVASPECT_CONTENT, &bounds, POINT{50, 20}, 0, &hit), S_OK);
    EXPECT_EQ(hit, static_cast<DWORD>(HITRESULT_OUTSIDE));
    // The first rectangle shares columns 45 to 49 of row 10 with the bounds. The second starts
    // where the bounds end and stops above their first row, so the two merely touch at a corner.
    const RECT across{45, 0, 60, 11}, beside{50, 0, 60, 10};
    EXPECT_EQ(view->QueryHitRect(DVASPECT_CONTENT, &bounds, &across, 0, &hit), S_OK);
    EXPECT_EQ(hit, static_cast<DWORD>(HITRESULT_HIT));
    EXPECT_EQ(view->QueryHitRect(DVASPECT_CONTENT, &bounds, &beside, 0, &hit), S_OK);
    EXPECT_EQ(hit, static_cast<DWORD>(HITRESULT_OUTSIDE));
    EXPECT_EQ(view->QueryHitPoint(4 /* the icon aspect */, &bounds, POINT{20, 20}, 0, &hit), DV_E_DVASPECT);
    view->Release();

    IQuickActivate *qa = As<IQuickActivate>(ctl, IID_IQuickActivate);
    ASSERT_NE(qa, nullptr);
    NotifySink notify;
    EventSink events;
    QACONTAINER qc{};
    QACONTROL qctl{};
    qc.cbSize = sizeof qc;
    // One byte short of the structure, which has to be refused; the correct size is set before the
    // real call.
    qctl.cbSize = sizeof qctl - 1;
    EXPECT_EQ(qa->QuickActivate(&qc, &qctl), E_INVALIDARG);
    qctl.cbSize = sizeof qctl;
    qc.pPropertyNotifySink = &notify;
    qc.pUnkEventSink = &events;
    ASSERT_EQ(qa->QuickActivate(&qc, &qctl), S_OK);
    EXPECT_NE(qctl.dwEventCookie, 0u);
    EXPECT_NE(qctl.dwPropNotifyCookie, 0u);
    EXPECT_EQ(qctl.dwViewStatus, static_cast<DWORD>(VIEWSTATUS_OPAQUE | VIEWSTATUS_SOLIDBKGND));
    EXPECT_EQ(qctl.dwPointerActivationPolicy, 0u);
    IOleObject *ole = As<IOleObject>(ctl, IID_IOleObject);
    DWORD misc = 0;
    ole->GetMiscStatus(DVASPECT_CONTENT, &misc);
    // The quick route has to give the same flags as the separate call that it stands in for.
    EXPECT_EQ(qctl.dwMiscStatus, misc);
    ole->Release();
    SIZEL ext{2540, 1270}, back{};
    EXPECT_EQ(qa->SetContentExtent(&ext), S_OK);
    EXPECT_EQ(qa->GetContentExtent(&back), S_OK);
    EXPECT_EQ(back.cx, 2540);
    EXPECT_EQ(back.cy, 1270);
    qa->Release();

    // a change reaches both sinks through the connections made
    IDispatch *d = As<IDispatch>(ctl, IID_IDispatch);
    VARIANT mode = I2(2);
    // A property put through IDispatch must name its value argument with this id, which is why
    // DISPPARAMS counts one named argument.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS dp{&mode, &named, 1, 1};
    EXPECT_EQ(d->Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYPUT, &dp, nullptr, nullptr, nullptr), S_OK);
    d->Release();
    EXPECT_EQ(notify.changed, std::vector<DISPID>{2});
    EXPECT_FALSE(events.fired.empty());

    IRunnableObject *run = As<IRunnableObject>(ctl, IID_IRunnableObject);
    EXPECT_TRUE(run->IsRunning());
    EXPECT_EQ(run->Run(nullptr), S_OK);
    CLSID running{};
    EXPECT_EQ(run->GetRunningClass(&running), S_OK);
    EXPECT_EQ(running, clsid);
    run->Release();
    IPointerInactive *pi = As<IPointerInactive>(ctl, IID_IPointerInactive);
    DWORD policy = 7;
    EXPECT_EQ(pi->GetActivationPolicy(&policy), S_OK);
    EXPECT_EQ(policy, 0u);
    EXPECT_EQ(pi->OnInactiveSetCursor(&bounds, 20, 20, WM_MOUSEMOVE, FALSE), S_FALSE);
    // With the last argument TRUE the control must set the cursor itself and says so with S_OK;
    // with FALSE it may leave that to the container and answers S_FALSE.
    EXPECT_EQ(pi->OnInactiveSetCursor(&bounds, 20, 20, WM_MOUSEMOVE, TRUE), S_OK);
    pi->Release();

    ctl->Release();
    // The test made no Unadvise call, so back at 1 means that the control let go of both sinks by
    // itself when its last reference went.
    EXPECT_EQ(notify.refs, 1u);
    EXPECT_EQ(events.refs, 1u);
}

namespace {

struct DataSink final : IAdviseSink {
    int changes = 0;
    HRESULT QueryInterface(const IID &iid, void **ppv) override {
        *ppv = iid == IID_IUnknown || iid == IID_IAdviseSink ? this : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    // The counts are fixed and nothing is freed, as the sink lives on the stack. It therefore has
    // to outlast its connections, and the test cuts them before it ends.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    void OnDataChange(FORMATETC *, STGMEDIUM *) override { ++changes; }
    void OnViewChange(DWORD, LONG) override {}
    void OnRename(IMoniker *) override {}
    void OnSave() override {}
    void OnClose() override {}
};

} // namespace

// The windowless in-place object and the data object answer for the same
// control: one identity, the picture as a metafile of the control's extent.
TEST_F(Control, WindowlessObjectAndDataObject) {
    IUnknown *ctl = nullptr;
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"YxCom.TestCtl.1", &clsid), S_OK);
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void **>(&ctl)),
              S_OK);
    auto *wl = As<IOleInPlaceObjectWindowless>(ctl, IID_IOleInPlaceObjectWindowless);
    auto *data = As<IDataObject>(ctl, IID_IDataObject);
    ASSERT_TRUE(wl && data);
    for (IUnknown *part : {static_cast<IUnknown *>(wl), static_cast<IUnknown *>(data)}) {
        // COM demands that a query for IUnknown gives the same pointer from any interface of an
        // object. Helper objects that answered with themselves would break every identity
        // comparison in a container.
        IUnknown *back = As<IUnknown>(part, IID_IUnknown);
        EXPECT_EQ(back, ctl) << "a helper keeps the control's identity";
        back->Release();
        IOleObject *ole = As<IOleObject>(part, IID_IOleObject);
        ASSERT_NE(ole, nullptr);
        ole->Release();
    }
    LRESULT result = 7;
    // S_FALSE says that the message was not handled, which leaves it to the container.
    EXPECT_EQ(wl->OnWindowMessage(WM_USER + 5, 0, 0, &result), S_FALSE);
    // Starts non-null, so the check below proves that the failing call clears its output.
    IDropTarget *drop = reinterpret_cast<IDropTarget *>(1);
    EXPECT_EQ(wl->GetDropTarget(&drop), E_NOTIMPL);
    EXPECT_EQ(drop, nullptr);
    HWND none = reinterpret_cast<HWND>(1);
    EXPECT_EQ(wl->GetWindow(&none), E_FAIL);

    FORMATETC pict{CF_METAFILEPICT, nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT};
    FORMATETC bits{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    EXPECT_EQ(data->QueryGetData(&pict), S_OK);
    EXPECT_EQ(data->QueryGetData(&bits), DV_E_FORMATETC);
    STGMEDIUM m{};
    // GetData has to refuse the same format that QueryGetData refused.
    EXPECT_EQ(data->GetData(&bits, &m), DV_E_FORMATETC);
    ASSERT_EQ(data->GetData(&pict, &m), S_OK);
    EXPECT_EQ(m.tymed, static_cast<DWORD>(TYMED_MFPICT));
    // The memory block holds a METAFILEPICT, which in turn holds the metafile handle. The test
    // owns both, so it deletes the metafile while the block is still locked and frees the block
    // afterwards.
    auto *mfp = static_cast<METAFILEPICT *>(GlobalLock(m.hGlobal));
    ASSERT_NE(mfp, nullptr);
    IOleObject *ole = As<IOleObject>(ctl, IID_IOleObject);
    SIZEL ext{};
    ole->GetExtent(DVASPECT_CONTENT, &ext);
    ole->Release();
    EXPECT_EQ(mfp->mm, MM_ANISOTROPIC);
    // In MM_ANISOTROPIC the suggested size is given in 0.01 mm, the unit of GetExtent, so the two
    // can be compared directly.
    EXPECT_EQ(mfp->xExt, ext.cx);
    EXPECT_EQ(mfp->yExt, ext.cy);
    EXPECT_GT(GetMetaFileBitsEx(mfp->hMF, 0, nullptr), 18u) << "more than the header: the face was drawn";
    DeleteMetaFile(mfp->hMF);
    GlobalUnlock(m.hGlobal);
    GlobalFree(m.hGlobal);

    DataSink sink;
    DWORD cookie = 0;
    ASSERT_EQ(data->DAdvise(&pict, 0, &sink, &cookie), S_OK);
    IViewObject *view = As<IViewObject>(ctl, IID_IViewObject);
    DataSink viewSink;
    view->SetAdvise(DVASPECT_CONTENT, 0, &viewSink);
    // a repaint request tells the data sinks too
    IDispatch *d = As<IDispatch>(ctl, IID_IDispatch);
    VARIANT colour;
    VariantInit(&colour);
    colour.vt = VT_I4;
    colour.lVal = 0x123456;
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS dp{&colour, &named, 1, 1};
    d->Invoke(DISPID_BACKCOLOR, IID_NULL, 0, DISPATCH_PROPERTYPUT, &dp, nullptr, nullptr, nullptr);
    EXPECT_GT(sink.changes, 0);
    EXPECT_EQ(data->DUnadvise(cookie), S_OK);
    // A cookie is good for one DUnadvise; the second call finds no connection.
    EXPECT_EQ(data->DUnadvise(cookie), OLE_E_NOCONNECTION);
    // A null sink removes the view connection, so the control no longer points at viewSink when
    // the test's stack goes away.
    view->SetAdvise(DVASPECT_CONTENT, 0, nullptr);
    d->Release();
    view->Release();
    wl->Release();
    data->Release();
    ctl->Release();
}
