// Every control class of the build in a container, as a page or a form host
// uses it: its registration (which claim to be safe for pages), and created
// by ProgID, activated in place, deactivated, closed and released. Each control's own window teardown must run (drop targets
// revoked, timers and helper windows gone), so that neither objects of the
// layer nor windows are left behind; leaked objects stay reachable, so only
// these counts show them.
#include "yxcom_testing.h"
#include "yxcom_testkit.h"
#include "yxplat_testing.h"

#include <dlfcn.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> ServerFiles() {
    std::vector<std::string> out;
    std::stringstream s(YX_INPLACE_SERVERS);
    for (std::string f; std::getline(s, f, ':');)
        if (!f.empty()) out.push_back(f);
    return out;
}

std::u16string Wide(const std::string &s) { return std::u16string(s.begin(), s.end()); }

// The ProgIDs of the classes the registry marks as controls.
std::vector<std::string> ControlProgIds(const YxComRegistryKeys &keys) {
    const std::string root = "HKEY_CLASSES_ROOT\\CLSID\\";
    std::set<std::string> ids;
    for (const auto &kv : keys) {
        const std::string &k = kv.first;
        if (k.compare(0, root.size(), root) != 0 || k.size() < 8 || k.substr(k.size() - 8) != "\\Control") continue;
        const std::string clsid = k.substr(root.size(), k.size() - 8 - root.size());
        auto p = keys.find(root + clsid + "\\ProgID");
        if (p == keys.end()) continue;
        auto v = p->second.find("@");
        if (v == p->second.end()) continue;
        std::string id = v->second;
        if (id.size() >= 2 && id.front() == '"' && id.back() == '"') id = id.substr(1, id.size() - 2);
        ids.insert(id);
    }
    return {ids.begin(), ids.end()};
}

class InPlace : public YxComKit {
protected:
    // Registers every server of the build; answers the control ProgIDs.
    std::vector<std::string> RegisterAll() {
        for (const std::string &f : ServerFiles()) {
            void *m = Module(f);
            if (!m || !dlsym(m, "DllRegisterServer")) continue;
            EXPECT_EQ(RegisterServer(f), S_OK) << f;
        }
        return ControlProgIds(YxComParseRegistry(RegistryText()));
    }
};

// Whether the class is an OLE object a container can activate.
bool Embeddable(const std::u16string &progId) {
    CLSID clsid;
    IUnknown *u = nullptr;
    if (FAILED(CLSIDFromProgID(progId.c_str(), &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void **>(&u))))
        return true;
    IOleObject *o = nullptr;
    const bool ole = SUCCEEDED(u->QueryInterface(IID_IOleObject, reinterpret_cast<void **>(&o)));
    if (o) o->Release();
    u->Release();
    return ole;
}

VARIANT Bool(bool b) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

TEST_F(InPlace, EveryControlLeavesNothingBehindWhenDeactivated) {
    const std::vector<std::string> controls = RegisterAll();
    // the registry as the build has it: the main control, the view, the
    // vector, DICOM and companion controls at least
    ASSERT_GE(controls.size(), 10u);
    YxLiveCounts before{};
    YxTestLiveCounts(&before);
    for (const std::string &id : controls) {
        SCOPED_TRACE(id);
        const std::u16string wide = Wide(id);
        for (int drop = 0; drop < 2; ++drop) {
            {
                YxComTestHost host;
                const HRESULT hr = host.Create(wide.c_str(), "YxInPlaceHost", 320, 240);
                if (hr == E_NOINTERFACE && !Embeddable(wide)) break; // an object a control hands out
                ASSERT_EQ(hr, S_OK);
                // the drop target a dropping control registers for its window
                if (drop) host.Put(u"OleDropAllowed", Bool(true));
                host.PumpUntil([] { return false; }, 0);
                IOleInPlaceObject *ip = nullptr;
                ASSERT_EQ(host.Control()->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void **>(&ip)), S_OK);
                EXPECT_EQ(ip->InPlaceDeactivate(), S_OK);
                // the window went through its own destruction
                HWND w = nullptr;
                EXPECT_NE(ip->GetWindow(&w), S_OK);
                ip->Release();
                host.Destroy();
            }
            YxTestPump();
            EXPECT_EQ(YxComLiveObjects(), 0) << (drop ? "with OleDropAllowed" : "");
            YxLiveCounts after{};
            YxTestLiveCounts(&after);
            EXPECT_EQ(after.nWindows, before.nWindows) << (drop ? "with OleDropAllowed" : "");
        }
    }
}

// The controls a page's script may drive and initialise claim the two
// safety categories; those whose members read or write files at a path the
// script names (capture and work files, lists and databases, folders,
// documents, media, the main control) claim neither. Unregistering takes the
// claims off with the class.
TEST_F(InPlace, OnlyControlsWithoutFileMembersClaimToBeSafe) {
    const std::set<std::string> safe = {"YorlBarCode.YorlBarCode.121", "YorlToolBar.YorlToolBarCtrl.121",
                                        "YorlNet.YorlNetCtrl.121"};
    const std::vector<std::string> controls = RegisterAll();
    YxComRegistryKeys keys = YxComParseRegistry(RegistryText());
    const std::string scripting = "{7DD95801-9882-11CF-9FA9-00AA006C42C4}",
                      initializing = "{7DD95802-9882-11CF-9FA9-00AA006C42C4}";
    auto clsidOf = [](const std::string &progId) {
        CLSID c{};
        const std::u16string w = Wide(progId);
        EXPECT_EQ(CLSIDFromProgID(w.c_str(), &c), S_OK) << progId;
        OLECHAR t[39];
        StringFromGUID2(c, t, 39);
        return std::string(t, t + 38);
    };
    size_t found = 0;
    std::vector<std::string> classes;
    for (const std::string &id : controls) {
        SCOPED_TRACE(id);
        const std::string base = "HKEY_CLASSES_ROOT\\CLSID\\" + clsidOf(id) + "\\Implemented Categories";
        classes.push_back(base);
        const bool marked = safe.count(id) != 0;
        found += marked;
        EXPECT_EQ(keys.count(base + "\\" + initializing), marked ? 1u : 0u);
        EXPECT_EQ(keys.count(base + "\\" + scripting), marked ? 1u : 0u);
    }
    EXPECT_EQ(found, safe.size());
    const std::string cats = "HKEY_CLASSES_ROOT\\Component Categories\\";
    EXPECT_EQ(keys[cats + initializing]["\"409\""], "\"Controls safely initializable from persistent data!\"");
    EXPECT_EQ(keys[cats + scripting]["\"409\""], "\"Controls safely scriptable!\"");
    for (const std::string &f : ServerFiles()) {
        void *m = Module(f);
        if (m && dlsym(m, "DllUnregisterServer")) EXPECT_EQ(UnregisterServer(f), S_OK) << f;
    }
    keys = YxComParseRegistry(RegistryText());
    for (const std::string &base : classes)
        for (const auto &kv : keys) EXPECT_NE(kv.first.compare(0, base.size(), base), 0) << kv.first;
}

// An icon picture of its own (16 x 16, a pattern in it), owned by the picture.
IDispatch *IconPicture(BYTE seed) {
    std::vector<BYTE> mask(32 * 16, 0), colour(16 * 16 * 4);
    for (size_t i = 0; i < colour.size(); ++i) colour[i] = static_cast<BYTE>(i * 7 + seed);
    ICONINFO ii{};
    ii.fIcon = TRUE;
    ii.hbmMask = CreateBitmap(16, 16, 1, 1, mask.data());
    ii.hbmColor = CreateBitmap(16, 16, 1, 32, colour.data());
    HICON icon = CreateIconIndirect(&ii);
    DeleteObject(reinterpret_cast<HGDIOBJ>(ii.hbmMask));
    DeleteObject(reinterpret_cast<HGDIOBJ>(ii.hbmColor));
    PICTDESC pd{};
    pd.cbSizeofstruct = sizeof pd;
    pd.picType = PICTYPE_ICON;
    pd.icon.hicon = icon;
    IDispatch *pic = nullptr;
    EXPECT_EQ(OleCreatePictureIndirect(&pd, IID_IPictureDisp, TRUE, reinterpret_cast<void **>(&pic)), S_OK);
    return pic;
}

// What a picture saves: the bytes of its file form.
std::string PictureBytes(IDispatch *d) {
    if (!d) return {};
    IPicture *pic = nullptr;
    if (FAILED(d->QueryInterface(IID_IPicture, reinterpret_cast<void **>(&pic)))) return "not a picture";
    IStream *stm = nullptr;
    CreateStreamOnHGlobal(nullptr, TRUE, &stm);
    LONG size = 0;
    pic->SaveAsFile(stm, TRUE, &size);
    pic->Release();
    HGLOBAL g = nullptr;
    GetHGlobalFromStream(stm, &g);
    std::string out(static_cast<const char *>(GlobalLock(g)), static_cast<size_t>(size));
    GlobalUnlock(g);
    stm->Release();
    return out;
}

VARIANT Dispatch(IDispatch *d) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = d;
    return v;
}

// Pictures, fonts and pointers that controls keep: saved to a stream and to
// a property bag, loaded into a new instance, read back the same; and the
// multimedia control's pointer is the cursor over its window.
TEST_F(InPlace, PicturesFontsAndPointersPersist) {
    RegisterAll();
    struct Case {
        const char16_t *progId;
        std::vector<const char16_t *> pictures;
        bool font;
    };
    const Case cases[] = {
        {u"YorlVid.YorlVidCtrl.121", {u"MouseIcon"}, false},
        {u"YorlImgList.YorlImgListCtrl.121", {u"MouseIcon"}, true},
        {u"YorlScr.YorlScrCtrl.121",
         {u"CaptureCursor", u"CaptureStatusCursor", u"CaptureAreaDrawCursor", u"CaptureObjectSelectCursor"}, false},
    };
    for (const Case &c : cases)
        for (const auto from : {YxComTestHost::Saved::Stream, YxComTestHost::Saved::Bag}) {
            SCOPED_TRACE(std::string(c.progId, c.progId + std::char_traits<char16_t>::length(c.progId)) +
                         (from == YxComTestHost::Saved::Bag ? " bag" : " stream"));
            YxComTestHost host;
            ASSERT_EQ(host.Create(c.progId, "YxInPlaceHost", 200, 150), S_OK);
            std::vector<std::string> want;
            BYTE seed = 1;
            for (const char16_t *name : c.pictures) {
                IDispatch *pic = IconPicture(seed++);
                ASSERT_EQ(host.Put(name, Dispatch(pic)), S_OK);
                pic->Release();
                VARIANT got;
                VariantInit(&got);
                ASSERT_EQ(host.Get(name, &got), S_OK);
                want.push_back(PictureBytes(got.vt == VT_DISPATCH ? got.pdispVal : nullptr));
                EXPECT_GT(want.back().size(), 40u);
                VariantClear(&got);
            }
            if (c.font) {
                FONTDESC fd{sizeof(FONTDESC), const_cast<LPOLESTR>(u"Liberation Serif"), {}, 700, 0, TRUE, FALSE, FALSE};
                fd.cySize.int64 = 180000;
                IDispatch *font = nullptr;
                ASSERT_EQ(OleCreateFontIndirect(&fd, IID_IFontDisp, reinterpret_cast<void **>(&font)), S_OK);
                EXPECT_EQ(host.Put(u"Font", Dispatch(font)), S_OK);
                font->Release();
            }
            if (from == YxComTestHost::Saved::Bag) ASSERT_EQ(host.SaveBag(), S_OK);
            else ASSERT_EQ(host.SaveStream(), S_OK);
            host.Destroy();
            ASSERT_EQ(host.Create(c.progId, "YxInPlaceHost", 200, 150, nullptr, from), S_OK);
            for (size_t i = 0; i < c.pictures.size(); ++i) {
                VARIANT got;
                VariantInit(&got);
                ASSERT_EQ(host.Get(c.pictures[i], &got), S_OK);
                EXPECT_EQ(PictureBytes(got.vt == VT_DISPATCH ? got.pdispVal : nullptr), want[i])
                    << "picture " << i;
                VariantClear(&got);
            }
            if (c.font) {
                VARIANT got;
                VariantInit(&got);
                ASSERT_EQ(host.Get(u"Font", &got), S_OK);
                IFont *f = nullptr;
                ASSERT_TRUE(got.vt == VT_DISPATCH && got.pdispVal &&
                            SUCCEEDED(got.pdispVal->QueryInterface(IID_IFont, reinterpret_cast<void **>(&f))));
                BSTR name = nullptr;
                CY size{};
                BOOL italic = FALSE;
                SHORT weight = 0;
                f->get_Name(&name);
                f->get_Size(&size);
                f->get_Italic(&italic);
                f->get_Weight(&weight);
                EXPECT_EQ(std::u16string(name ? name : u""), u"Liberation Serif");
                EXPECT_EQ(size.int64, 180000);
                EXPECT_TRUE(italic);
                EXPECT_EQ(weight, 700);
                SysFreeString(name);
                f->Release();
                VariantClear(&got);
            }
            host.Destroy();
        }
    // the multimedia control's pointer over its client area, at run time
    YxComTestHost host;
    ASSERT_EQ(host.Create(u"YorlVid.YorlVidCtrl.121", "YxInPlaceHost", 200, 150), S_OK);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = 2;
    ASSERT_EQ(host.Put(u"MousePointer", v), S_OK);
    HWND w = host.ControlWindow();
    ASSERT_NE(w, nullptr);
    SetCursor(nullptr);
    EXPECT_EQ(SendMessageA(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), TRUE);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_CROSS));
    host.Destroy();
}

} // namespace
