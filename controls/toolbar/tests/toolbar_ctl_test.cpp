// The tool bar control in a headless container: registration, the members
// before and after the tool bar exists, buttons and their snapshots, events
// from injected clicks and from closing the window, persistence, and a
// button that outlives its control.
#include "toolbar.h"

#include <yx/yxtoolbar.h>

#include "toolbar_windows.h"
#include "yxcom_testing.h"
#include "yxcom_testkit.h"
#include "yxplat_testing.h"

#include <cstring>
#include <string>

namespace {

const OLECHAR *const kProgId = u"YorlToolBar.YorlToolBarCtrl.121";

// Copies each UTF-16 unit into one char, which suits the ASCII texts compared here. The length
// comes from SysStringLen, so embedded nulls would be kept, and a null BSTR gives an empty string.
std::string Narrow(const BSTR s) { return s ? std::string(s, s + SysStringLen(s)) : std::string(); }

// The description of the thread's error information ("" for none).
std::string TakeError() {
    // GetErrorInfo hands over the thread's error object and clears it, so a second call with no
    // new error returns an empty string. The reference obtained is released here.
    IErrorInfo *info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) return {};
    BSTR b = nullptr;
    info->GetDescription(&b);
    std::string d = Narrow(b);
    SysFreeString(b);
    info->Release();
    return d;
}

// Gives each test a freshly registered server, a new host and one control, reached through tb. A
// test that releases tb itself must set it to null, because TearDown releases whatever is still
// there.
class ToolBarControl : public YxComKit {
protected:
    void SetUp() override {
        YxComKit::SetUp();
        // the client links the tool bar library, so it stays loaded when the server goes
        ASSERT_EQ(Y_TBIsValid(nullptr), 0);
        // The host creates the control by its ProgID, so the registration has to come first.
        ASSERT_EQ(RegisterServer(YX_TOOLBARCTL_SO), S_OK);
        host = new YxComTestHost;
        ASSERT_EQ(host->Create(kProgId, "toolbar control host", 200, 100), S_OK);
        ASSERT_EQ(host->Control()->QueryInterface(IID_IYorlToolBar, reinterpret_cast<void **>(&tb)), S_OK);
    }
    // The test's own reference goes before the host is deleted. Error objects may still be held by
    // the thread at that point, so they are dropped before the base class finishes.
    void TearDown() override {
        if (tb) tb->Release();
        delete host;
        SetErrorInfo(0, nullptr); // the raised errors are objects too
        YxComKit::TearDown();
    }
    HWND Parent() const { return host->HostWindow(); }
    // CreateToolbar takes the parent window as a LONG, so the handle is cut to its low 32 bits
    // here and widened again by the control.
    LONG ParentValue() const { return static_cast<LONG>(reinterpret_cast<uintptr_t>(Parent())); }
    // The status starts at -1, so finding 0 proves that the method wrote it. A failed ASSERT
    // leaves this helper but not the calling test, which is why tests that need the window check
    // Frame() or their next result themselves.
    void Create(LONG kind = TOOLBAR_PAINT) {
        SHORT r = -1;
        ASSERT_EQ(tb->CreateToolbar(ParentValue(), nullptr, kind, &r), S_OK);
        ASSERT_EQ(r, 0);
    }
    // The floating window the library made for this host, and its tool bar.
    HWND Frame() const { return YxToolbarFrameOf(Parent()); }
    HWND Bar() const { return YxToolbarBarOf(Frame()); }
    // The caller owns the returned reference. On failure the expectation is recorded and the
    // result is null, so callers that go on to use it assert on it first.
    IYxToolBarButton *Button(LONG id) {
        IYxToolBarButton *b = nullptr;
        EXPECT_EQ(tb->get_Button(id, &b), S_OK);
        return b;
    }
    YxComTestHost *host = nullptr;
    IYorlToolBar *tb = nullptr;
};

TEST_F(ToolBarControl, BeforeTheToolBarExists) {
    LONG v = -5;
    // Pointers to members let one loop run the same steps over five properties. Position and row
    // count are stored until the tool bar is created; the bitmap sizes are refused until then.
    const struct {
        HRESULT (IYorlToolBar::*get)(LONG *);
        HRESULT (IYorlToolBar::*put)(LONG);
        LONG initial, value;
        bool kept; // false: the put is refused with 20013
    } cases[] = {
        {&IYorlToolBar::get_XPosition, &IYorlToolBar::put_XPosition, 0, 40, true},
        {&IYorlToolBar::get_YPosition, &IYorlToolBar::put_YPosition, 0, 30, true},
        {&IYorlToolBar::get_RowCount, &IYorlToolBar::put_RowCount, 1, 2, true},
        {&IYorlToolBar::get_ButtonBitmapWidth, &IYorlToolBar::put_ButtonBitmapWidth, 16, 20, false},
        {&IYorlToolBar::get_ButtonBitmapHeight, &IYorlToolBar::put_ButtonBitmapHeight, 16, 20, false},
    };
    for (const auto &c : cases) {
        ASSERT_EQ((tb->*c.get)(&v), S_OK);
        EXPECT_EQ(v, c.initial);
        // Each value is put twice, first with method errors off and then on. For the bitmap width,
        // 20 is refused both times: the first put still returns S_OK, the second returns the
        // mapped error, and the getter goes on giving 16. For the row count both puts succeed and
        // the getter gives 2.
        EXPECT_EQ(tb->put_EnableMethodErrors(VARIANT_FALSE), S_OK);
        EXPECT_EQ((tb->*c.put)(c.value), S_OK); // refused silently with errors off
        EXPECT_EQ(tb->put_EnableMethodErrors(VARIANT_TRUE), S_OK);
        const HRESULT hr = (tb->*c.put)(c.value);
        EXPECT_EQ(hr, c.kept ? S_OK : static_cast<HRESULT>(0x800A0000u + 20013));
        ASSERT_EQ((tb->*c.get)(&v), S_OK);
        EXPECT_EQ(v, c.kept ? c.value : c.initial);
    }
    // the methods that need the tool bar write their mapped code
    SHORT r = 0;
    // With errors off a refusal is not a failed HRESULT. It arrives in the SHORT result instead,
    // where the internal status -13 appears as 20013.
    EXPECT_EQ(tb->put_EnableMethodErrors(VARIANT_FALSE), S_OK);
    EXPECT_EQ(tb->AddButton(7, 0, TOOLBAR_ADD_AFTER, &r), S_OK);
    EXPECT_EQ(r, 20013);
    r = 0;
    EXPECT_EQ(tb->RemoveButton(7, &r), S_OK);
    EXPECT_EQ(r, 20013);
    r = 0;
    // 12345 is not expected to be a window, so IsWindow turns it down and nothing is created.
    EXPECT_EQ(tb->CreateToolbar(12345, nullptr, TOOLBAR_PAINT, &r), S_OK);
    EXPECT_EQ(r, 20013);
    // get_Visible has no status parameter, so with errors off the refusal can't be seen in the
    // HRESULT. The repeat with errors on shows the code, which comes from the library and not from
    // the control's own -13 check.
    VARIANT_BOOL vis = VARIANT_TRUE;
    EXPECT_EQ(tb->get_Visible(&vis), S_OK); // the library: invalid state
    EXPECT_EQ(tb->put_EnableMethodErrors(VARIANT_TRUE), S_OK);
    EXPECT_EQ(tb->get_Visible(&vis), static_cast<HRESULT>(0x800A0000u + 20661));
}

// Coordinates put before creation are held in the control and applied when the window is made, so
// the window's rectangle has to start at 40, 30.
TEST_F(ToolBarControl, CreationTakesTheStoredPositionAndHappensOnce) {
    ASSERT_EQ(tb->put_XPosition(40), S_OK);
    ASSERT_EQ(tb->put_YPosition(30), S_OK);
    Create();
    const HWND frame = Frame();
    ASSERT_NE(frame, nullptr);
    RECT r{};
    GetWindowRect(frame, &r);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.top, 30);
    LONG x = 0;
    EXPECT_EQ(tb->get_XPosition(&x), S_OK);
    EXPECT_EQ(x, 40);
    // The helper expects S_OK and 0 again, because an already created tool bar makes CreateToolbar
    // return before it looks at the parent or the flags. The unchanged frame handle shows that no
    // second window replaced the first.
    Create(TOOLBAR_VECTOR); // a second call makes nothing
    EXPECT_EQ(Frame(), frame);
    LONG w = 0;
    // The size that was refused before creation is accepted now, and the getter reads it back
    // through the library.
    ASSERT_EQ(tb->put_ButtonBitmapWidth(20), S_OK);
    ASSERT_EQ(tb->get_ButtonBitmapWidth(&w), S_OK);
    EXPECT_EQ(w, 20);
}

TEST_F(ToolBarControl, ButtonsAddedAndTheirSnapshots) {
    // An empty tool bar makes button 500 the only one, so later answers about the checked button
    // can't come from a default button.
    Create(TOOLBAR_EMPTY);
    SHORT r = -1;
    ASSERT_EQ(tb->AddButton(500, 0, TOOLBAR_ADD_AFTER, &r), S_OK);
    ASSERT_EQ(r, 0);
    IYxToolBarButton *b = Button(500);
    ASSERT_NE(b, nullptr);
    BSTR tip = nullptr;
    ASSERT_EQ(b->get_ToolTipText(&tip), S_OK);
    EXPECT_EQ(Narrow(tip), "");
    SysFreeString(tip);
    LONG tag = -1;
    ASSERT_EQ(b->get_UserTag(&tag), S_OK);
    EXPECT_EQ(tag, 0);
    // the placeholder picture, handed out as a copy
    IDispatch *pic = nullptr;
    ASSERT_EQ(b->get_Picture(&pic), S_OK);
    ASSERT_NE(pic, nullptr);
    YxComPtr<IPicture> ip;
    ASSERT_EQ(pic->QueryInterface(IID_IPicture, ip.out()), S_OK);
    // OLE_HANDLE is a 32-bit integer, so it is widened through uintptr_t before it is used as a
    // GDI handle.
    OLE_HANDLE h = 0;
    ip->get_Handle(&h);
    BITMAP bm{};
    ASSERT_NE(GetObjectA(reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(h)), sizeof bm, &bm), 0);
    // 18 by 17 is the size of the placeholder that AddButton supplies, not the 16 by 16 the
    // control reports as its default bitmap size.
    EXPECT_EQ(bm.bmWidth, 18);
    EXPECT_EQ(bm.bmHeight, 17);
    // a tool tip of 300 characters keeps 254
    BSTR longTip = SysAllocString(std::u16string(300, u'a').c_str());
    ASSERT_EQ(b->put_ToolTipText(longTip), S_OK);
    SysFreeString(longTip);
    // A second snapshot gets its record from the library, so the shortened text found here proves
    // that the put reached the tool bar and did not just change the first snapshot.
    IYxToolBarButton *again = Button(500);
    ASSERT_EQ(again->get_ToolTipText(&tip), S_OK);
    EXPECT_EQ(Narrow(tip), std::string(254, 'a'));
    SysFreeString(tip);
    // putting Checked False still checks this button
    VARIANT_BOOL checked = VARIANT_TRUE;
    // The put goes through one snapshot and the read through the other. They agree because the
    // checked state is asked of the library each time and is not part of what a snapshot
    // remembers.
    ASSERT_EQ(again->put_Checked(VARIANT_FALSE), S_OK);
    ASSERT_EQ(b->get_Checked(&checked), S_OK);
    EXPECT_EQ(checked, VARIANT_TRUE);
    // pictures of the wrong kind
    SetErrorInfo(0, nullptr);
    // A null picture is status -2 and becomes 20002, while a picture that is not a bitmap is
    // status -13 and becomes 20013. Both show up as failed HRESULTs because the button took over
    // the control's enabled method errors.
    EXPECT_EQ(b->put_Picture(nullptr), static_cast<HRESULT>(0x800A0000u + 20002));
    PICTDESC pd{};
    pd.cbSizeofstruct = sizeof pd;
    pd.picType = PICTYPE_ICON;
    pd.icon.hicon = nullptr;
    IDispatch *icon = nullptr;
    // Making a picture from a null icon may itself fail, so the wrong-type case is checked only
    // when an object was produced.
    if (SUCCEEDED(OleCreatePictureIndirect(&pd, IID_IPictureDisp, TRUE, reinterpret_cast<void **>(&icon))) && icon) {
        EXPECT_EQ(b->put_Picture(icon), static_cast<HRESULT>(0x800A0000u + 20013));
        icon->Release();
    }
    // the picture back: the button keeps its copy
    EXPECT_EQ(b->put_Picture(pic), S_OK);
    pic->Release();
    // removed: the snapshot still reads its own record, the library refuses the rest
    ASSERT_EQ(tb->RemoveButton(500, &r), S_OK);
    LONG id = 0;
    EXPECT_EQ(b->get_ID(&id), S_OK);
    EXPECT_EQ(id, 500);
    VARIANT_BOOL vis = VARIANT_TRUE;
    EXPECT_EQ(b->get_Visible(&vis), static_cast<HRESULT>(0x800A0000u + 20661));
    EXPECT_EQ(b->get_Checked(&checked), S_OK);
    EXPECT_EQ(checked, VARIANT_FALSE);
    again->Release();
    b->Release();
    // a button that is not there: the library's status, no object
    IYxToolBarButton *none = reinterpret_cast<IYxToolBarButton *>(1);
    EXPECT_EQ(tb->put_EnableMethodErrors(VARIANT_FALSE), S_OK);
    EXPECT_EQ(tb->get_Button(999, &none), S_OK);
    EXPECT_EQ(none, nullptr);
}

TEST_F(ToolBarControl, PressAndCloseFireToolBarButton) {
    Create(TOOLBAR_PAINT);
    // Clears whatever was recorded during creation, so that the counts below cover just the click.
    host->ClearEvents();
    RECT r{};
    // Asks for the rectangle of the first button and clicks 3 pixels inside its corner. Press and
    // release must hit the same button for a command to result.
    SendMessageA(Bar(), TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    YxTestMouse(Bar(), WM_LBUTTONDOWN, r.left + 3, r.top + 3, MK_LBUTTON);
    YxTestMouse(Bar(), WM_LBUTTONUP, r.left + 3, r.top + 3, 0);
    ASSERT_EQ(host->Events().size(), 1u);
    const auto &e = host->Events()[0];
    EXPECT_EQ(e.id, 1);
    ASSERT_EQ(e.args.size(), 3u);
    ASSERT_EQ(e.args[0].vt, VT_DISPATCH);
    // The event carries the button as a plain IDispatch. Its own ID has to match the separate ID
    // argument, which ties the snapshot to the button that was pressed.
    YxComPtr<IYxToolBarButton> pressed;
    ASSERT_EQ(e.args[0].pdispVal->QueryInterface(IID_IYxToolBarButton, pressed.out()), S_OK);
    LONG id = 0;
    ASSERT_EQ(pressed->get_ID(&id), S_OK);
    EXPECT_EQ(id, e.args[1].lVal);
    EXPECT_NE(id, 0);
    // The test's reference is given up before ClearEvents drops the recorded arguments, so neither
    // keeps the snapshot, and through it the control, alive.
    pressed.reset();
    // closing the window only hides it
    host->ClearEvents();
    // Closing is reported through the same event with no button and the ID -1. Visible then
    // answers False with S_OK, so the tool bar still exists and can be asked.
    SendMessageA(Frame(), WM_CLOSE, 0, 0);
    ASSERT_EQ(host->Events().size(), 1u);
    const auto &c = host->Events()[0];
    ASSERT_EQ(c.args.size(), 3u);
    // A null button argument may be recorded as an empty variant or as a null dispatch pointer,
    // and both are accepted.
    EXPECT_TRUE(c.args[0].vt == VT_EMPTY || (c.args[0].vt == VT_DISPATCH && !c.args[0].pdispVal));
    EXPECT_EQ(c.args[1].lVal, -1);
    VARIANT_BOOL vis = VARIANT_TRUE;
    ASSERT_EQ(tb->get_Visible(&vis), S_OK);
    EXPECT_EQ(vis, VARIANT_FALSE);
    host->ClearEvents();
}

TEST_F(ToolBarControl, AButtonOutlivesItsControl) {
    // a window of the client's own, which stays when the container goes
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "toolbar control owner";
    RegisterClassA(&wc);
    // The tool bar is created against this window and not the host's, because destroying the
    // host's window would take the tool bar window with it and spoil the last Visible check.
    HWND owner = CreateWindowExA(0, "toolbar control owner", "owner", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    SHORT r = 0;
    ASSERT_EQ(tb->CreateToolbar(static_cast<LONG>(reinterpret_cast<uintptr_t>(owner)), nullptr, TOOLBAR_EMPTY, &r),
              S_OK);
    ASSERT_EQ(tb->AddButton(77, 0, TOOLBAR_ADD_AFTER, &r), S_OK);
    IYxToolBarButton *b = Button(77);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->put_UserTag(9), S_OK);
    // Dropping tb and then the container leaves the button's own reference as the one that keeps
    // the control alive.
    tb->Release();
    tb = nullptr;
    host->Destroy(); // the container lets go; the button still holds the control
    LONG tag = 0;
    VARIANT_BOOL vis = VARIANT_FALSE;
    // The tag comes from the button's record, which would survive in any case. The Visible call is
    // the real proof, since it needs the control's tool bar in the library.
    EXPECT_EQ(b->get_UserTag(&tag), S_OK);
    EXPECT_EQ(tag, 9);
    EXPECT_EQ(b->get_Visible(&vis), S_OK);
    EXPECT_EQ(vis, VARIANT_TRUE);
    b->Release(); // the last reference: the control and its tool bar go now
    DestroyWindow(owner);
}

TEST_F(ToolBarControl, DesignModeAndBrowsing) {
    VARIANT off;
    VariantInit(&off);
    off.vt = VT_BOOL;
    off.boolVal = VARIANT_FALSE;
    // Setting ambient property -709 to False and announcing the change puts the control in design
    // mode.
    host->SetAmbient(-709, off);
    ASSERT_EQ(host->AmbientChanged(-709), S_OK);
    // Method errors are off, yet the calls below still fail: the design-mode refusal does not go
    // through that switch. It also comes before the result is written, so h stays 5.
    ASSERT_EQ(tb->put_EnableMethodErrors(VARIANT_FALSE), S_OK);
    LONG h = 5;
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(tb->get_hToolbar(&h), static_cast<HRESULT>(0x8000FEBFu));
    EXPECT_EQ(h, 5);
    EXPECT_EQ(TakeError(), "Get not supported in design mode");
    IYxToolBarButton *b = nullptr;
    EXPECT_EQ(tb->get_Button(1, &b), static_cast<HRESULT>(0x8000FEBFu));
    // CreateToolbar works at design time too
    Create();
    YxComPtr<IPerPropertyBrowsing> browse;
    ASSERT_EQ(host->Control()->QueryInterface(IID_IPerPropertyBrowsing, browse.out()), S_OK);
    BSTR s = nullptr;
    EXPECT_EQ(browse->GetDisplayString(1, &s), S_OK);
    EXPECT_EQ(Narrow(s), "False");
    SysFreeString(s);
    // Property 6 is XPosition, which has no display text of its own, so the answer is S_FALSE with
    // a null string and there is nothing to free.
    EXPECT_EQ(browse->GetDisplayString(6, &s), S_FALSE);
    CLSID page;
    EXPECT_EQ(browse->MapPropertyToPage(1, &page), E_INVALIDARG);
}

// Drawn into a white memory DC: at design time a black frame with the glyph
// inside; at run time nothing.
TEST_F(ToolBarControl, DrawsOnlyAtDesignTime) {
    YxComPtr<IViewObject2> view;
    ASSERT_EQ(host->Control()->QueryInterface(IID_IViewObject2, view.out()), S_OK);
    // Each call draws into a new 32 by 32 bitmap and reads it back as three bytes a pixel. The
    // bitmap is made from the screen DC because a new memory DC is monochrome, and it is
    // deselected before it is deleted.
    auto draw = [&](BYTE *rgb) {
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bm = CreateCompatibleBitmap(screen, 32, 32);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm));
        RECT all{0, 0, 32, 32};
        // FillRect uses the brush it is given without selecting it, so the DC keeps its default
        // white brush for the control to fill with.
        FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        const RECTL bounds{0, 0, 32, 32};
        EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0), S_OK);
        EXPECT_TRUE(YxTestReadDc(dc, 0, 0, 32, 32, rgb));
        SelectObject(dc, old);
        DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
        DeleteDC(dc);
    };
    auto at = [](const BYTE *rgb, int x, int y) {
        // Rows are 32 pixels of three bytes with no padding, so pixel (3, 7) starts at byte (7 *
        // 32 + 3) * 3 = 681.
        const BYTE *p = rgb + (y * 32 + x) * 3;
        return RGB(p[0], p[1], p[2]);
    };
    BYTE run[32 * 32 * 3], design[32 * 32 * 3];
    draw(run);
    for (int i = 0; i < 32 * 32 * 3; ++i) ASSERT_EQ(run[i], 255) << i;
    VARIANT off;
    VariantInit(&off);
    off.vt = VT_BOOL;
    off.boolVal = VARIANT_FALSE;
    host->SetAmbient(-709, off);
    ASSERT_EQ(host->AmbientChanged(-709), S_OK);
    draw(design);
    EXPECT_EQ(at(design, 0, 0), RGB(0, 0, 0));
    // Rectangle leaves out the right and bottom edges of its bounds, so with a right bound of 32
    // the frame's last column is 31.
    EXPECT_EQ(at(design, 31, 16), RGB(0, 0, 0));
    EXPECT_EQ(at(design, 3, 7), RGB(200, 40, 40)); // the glyph's first button
    EXPECT_EQ(at(design, 20, 20), RGB(255, 255, 255)); // the inside keeps the DC's brush
}

TEST_F(ToolBarControl, PersistedInEveryForm) {
    ASSERT_EQ(tb->put_XPosition(11), S_OK);
    ASSERT_EQ(tb->put_YPosition(22), S_OK);
    ASSERT_EQ(tb->put_RowCount(3), S_OK);
    ASSERT_EQ(tb->put_EnableMethodErrors(VARIANT_FALSE), S_OK);
    // Each round saves the control, destroys it and loads a new one in the same form. The next
    // round saves that loaded control, so a value lost in one form would also be missing in those
    // after it.
    for (auto form : {YxComTestHost::Saved::Stream, YxComTestHost::Saved::Storage, YxComTestHost::Saved::Bag}) {
        SCOPED_TRACE(static_cast<int>(form));
        if (!tb) ASSERT_EQ(host->Control()->QueryInterface(IID_IYorlToolBar, reinterpret_cast<void **>(&tb)), S_OK);
        ASSERT_EQ(form == YxComTestHost::Saved::Stream    ? host->SaveStream()
                  : form == YxComTestHost::Saved::Storage ? host->SaveStorage()
                                                          : host->SaveBag(),
                  S_OK);
        // The test's reference must go before Destroy, so that the old control can end and the
        // values read later come from the saved data.
        tb->Release();
        tb = nullptr;
        host->Destroy();
        ASSERT_EQ(host->Create(kProgId, "toolbar control host", 200, 100, nullptr, form), S_OK);
        ASSERT_EQ(host->Control()->QueryInterface(IID_IYorlToolBar, reinterpret_cast<void **>(&tb)), S_OK);
        // The starting values differ from the expected ones, so a getter that wrote nothing would
        // be noticed.
        LONG x = 0, y = 0, rows = 0;
        VARIANT_BOOL errors = VARIANT_TRUE;
        tb->get_XPosition(&x);
        tb->get_YPosition(&y);
        tb->get_RowCount(&rows);
        tb->get_EnableMethodErrors(&errors);
        EXPECT_EQ(x, 11);
        EXPECT_EQ(y, 22);
        EXPECT_EQ(rows, 3);
        EXPECT_EQ(errors, VARIANT_FALSE);
    }
    // the bag holds the persisted names in the map's order
    const auto &bag = host->Bag();
    ASSERT_EQ(bag.size(), 4u);
    EXPECT_EQ(bag[0].first, u"EnableMethodErrors");
    EXPECT_EQ(bag[3].first, u"RowCount");
}

// The compound file as olefile reads it: the one stream "Contents", in the
// property-set form, holding the persisted names.
TEST_F(ToolBarControl, CompoundFileReadByOlefile) {
    ASSERT_EQ(tb->put_XPosition(11), S_OK);
    const std::string path = RegistryDir() + "/toolbar.stg";
    ASSERT_EQ(host->SaveStorageFile(path.c_str()), S_OK);
    // The script prints the stream list, then the first four bytes of the stream, then whether two
    // property names occur in it as UTF-16LE text. An independent reader checks the file this way,
    // without the code that wrote it.
    const std::string cmd = "/usr/bin/python3 -c \"import olefile,sys; o=olefile.OleFileIO(sys.argv[1]); "
                            "print(o.listdir()); d=o.openstream('Contents').read(); "
                            "print(d[:4].decode(), 'XPosition'.encode('utf-16-le') in d, "
                            "'RowCount'.encode('utf-16-le') in d)\" '" +
                            path + "'";
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    // A non-zero exit, for example when olefile can't be imported, fails here, before the output
    // is compared.
    ASSERT_EQ(pclose(p), 0) << out;
    EXPECT_EQ(out, "[['Contents']]\nYXPS True True\n");
}

TEST_F(ToolBarControl, RegisteredAsBothThreadingModels) {
    const YxComRegistryKeys keys = YxComParseRegistry(RegistryText());
    // A GUID in braces has 38 characters, and the array has one more for the terminator. The
    // strings built below take just the 38.
    OLECHAR t[39];
    for (const CLSID *c : {&CLSID_YorlToolBar, &CLSID_YxToolBarButton}) {
        StringFromGUID2(*c, t, 39);
        const std::string key = "HKEY_CLASSES_ROOT\\CLSID\\" + std::string(t, t + 38) + "\\InprocServer32";
        // The key is asserted before at() is used, because at() throws on a missing key and would
        // hide which class was not registered.
        ASSERT_EQ(keys.count(key), 1u) << key;
        EXPECT_EQ(keys.at(key).at("\"ThreadingModel\""), "\"Both\"");
    }
    EXPECT_EQ(keys.count("HKEY_CLASSES_ROOT\\YorlToolBar.YorlToolBarCtrl\\CurVer"), 1u);
    EXPECT_EQ(keys.count("HKEY_CLASSES_ROOT\\YxToolBarButton.YxToolBarButton\\CurVer"), 1u);
    StringFromGUID2(CLSID_YorlToolBar, t, 39);
    EXPECT_EQ(keys.at("HKEY_CLASSES_ROOT\\CLSID\\" + std::string(t, t + 38) + "\\MiscStatus\\1").at("@"), "\"132497\"");
    ASSERT_EQ(UnregisterServer(YX_TOOLBARCTL_SO), S_OK);
    for (const auto &[key, values] : YxComParseRegistry(RegistryText()))
        EXPECT_EQ(key.find("ToolBar"), std::string::npos) << key;
}

} // namespace
