// The annotation server's test fixture: a view in a test host, its Raster,
// and the annotation object made from a scratch registry.
#pragma once

#include "yxcomraster.h" // before the kernel headers, whose macros share its enumerators
#include "yxcomannotate.h"

#include <yx/yxannotate.h>
#include <yx/yxcom.h>

#include <gtest/gtest.h>
#include <yxcom_testing.h>
#include <yxplat_testing.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace annfixture {

// Mapped builds the HRESULT expected once method errors are enabled: 20000 minus the status goes
// in the low half under 0x800A0000. Status 0 gives 0x800A4E20 and -5 gives 0x800A4E25, so zero and
// negative statuses count upwards from 20000.
constexpr HRESULT Mapped(int status) { return static_cast<HRESULT>(0x800A0000u | static_cast<uint32_t>(20000 - status)); }

// Records every event of the annotation object; a hook may answer inside one.
class EventSink final : public IDispatch {
public:
    struct Fired {
        DISPID id;
        // For an argument passed as a VARIANT by reference this holds the type tag of the VARIANT
        // pointed to, not its value.
        std::vector<LONG> args; // declared order, as longs
    };
    HRESULT QueryInterface(const IID &iid, void **ppv) override {
        // The event interface's own IID is answered as well as IDispatch, since a source may ask
        // its sink for either; every event still arrives through Invoke.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID__YorlRasterAnnotationEvents) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    // Counts only and never deletes: the sink is a member of the fixture, which owns its lifetime,
    // so reaching 0 has no effect.
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT *n) override {
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const IID &, LPOLESTR *, UINT, LCID, DISPID *) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, const IID &, LCID, WORD, DISPPARAMS *dp, VARIANT *, EXCEPINFO *, UINT *) override {
        Fired f{id, {}};
        // IDispatch passes arguments last first, so walking from cArgs - 1 down to 0 restores the
        // declared order. With three arguments the indexes run 2, 1, 0; a null dp or a count of 0
        // records an event without arguments.
        for (UINT i = dp ? dp->cArgs : 0; i-- > 0;) {
            VARIANT v;
            VariantInit(&v);
            if (dp->rgvarg[i].vt == (VT_BYREF | VT_VARIANT)) {
                f.args.push_back(dp->rgvarg[i].pvarVal->vt);
                continue;
            }
            VariantChangeType(&v, &dp->rgvarg[i], 0, VT_I4);
            f.args.push_back(v.lVal);
        }
        fired.push_back(f);
        // The hook runs after the event is stored, so it finds its own event at the end of fired.
        // It may also cause further events, which nest here and are appended after this one.
        if (hook) hook(id);
        return S_OK;
    }
    std::vector<DISPID> Ids() const {
        std::vector<DISPID> ids;
        for (const auto &f : fired) ids.push_back(f.id);
        return ids;
    }
    // Starts at 1 for the fixture's own hold on the sink.
    ULONG refs = 1;
    std::vector<Fired> fired;
    std::function<void(DISPID)> hook;
};

// The fixed DISPID type lets these be compared directly with Fired::id and the values from Ids().
enum : DISPID {
    kAnnCreate = 5,
    kAnnDrawn = 8,
    kAnnChange = 10,
    kAnnMouseDown = 18,
    kAnnMouseMove = 19,
    kAnnMouseUp = 20,
    kAnnMenu = 21,
    kAnnPaint = 22,
    kAnnUserMenu = 23,
};

class Annotate : public testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place.
        char t[] = "/tmp/yxcomannXXXXXX";
        dir = mkdtemp(t);
        // Set before any module is loaded and registered, so that registration and the later
        // ProgID lookup both use the scratch folder.
        setenv("YX_REGISTRY_DIR", dir.c_str(), 1);
        setenv("YX_PROFILE_DIR", dir.c_str(), 1);
        CoInitialize(nullptr);
        YxTestSetScreen(24, 1024, 768, nullptr, 0);
        YxTestSetScreenDpi(96, 96);
        for (const char *so : {YX_COMRASTER_SO, YX_COMVIEW_SO, YX_COMANNOTATE_SO, YX_COMIO_SO}) {
            // RTLD_LOCAL keeps the modules' equally named exports apart; DllRegisterServer is
            // therefore looked up through each module's own handle.
            void *m = dlopen(so, RTLD_NOW | RTLD_LOCAL);
            ASSERT_NE(m, nullptr) << dlerror();
            modules.push_back(m);
            auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(m, "DllRegisterServer"));
            ASSERT_NE(reg, nullptr);
            ASSERT_EQ(reg(), S_OK) << so;
        }
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID(u"YorlRasterAnnotation.YorlRasterAnnotation", &clsid), S_OK);
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IYorlRasterAnnotation,
                                   reinterpret_cast<void **>(&ann)),
                  S_OK);
        IConnectionPointContainer *cpc = nullptr;
        ASSERT_EQ(ann->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&cpc)), S_OK);
        ASSERT_EQ(cpc->FindConnectionPoint(DIID__YorlRasterAnnotationEvents, &point), S_OK);
        cpc->Release();
        ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
    }
    // Also runs when SetUp stopped at a fatal assertion, hence the null checks. The order matters:
    // the sink is disconnected first, then the objects and the host go, and only then are the
    // modules closed, because the objects' code and vtables live in them.
    void TearDown() override {
        if (point) {
            point->Unadvise(cookie);
            point->Release();
        }
        if (ann) ann->Release();
        if (raster) raster->Release();
        if (host) host->Destroy();
        host.reset();
        CoFreeUnusedLibraries();
        for (void *m : modules) dlclose(m);
        CoUninitialize();
        unsetenv("YX_REGISTRY_DIR");
        unsetenv("YX_PROFILE_DIR");
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    // A view in a host window, its Raster, and the object attached to it.
    void Attach(bool withBitmap = true) {
        host = std::make_unique<YxComTestHost>();
        ASSERT_EQ(host->Create(u"YorlRasterView.YorlRasterView.121", "AnnViewHost", 320, 240), S_OK);
        VARIANT r;
        VariantInit(&r);
        ASSERT_EQ(host->Get(u"Raster", &r), S_OK);
        ASSERT_EQ(r.vt, VT_DISPATCH);
        r.pdispVal->QueryInterface(IID_IYorlRaster, reinterpret_cast<void **>(&raster));
        // Drops the reference held by the VARIANT; raster keeps the one QueryInterface added,
        // which TearDown releases.
        VariantClear(&r);
        ASSERT_NE(raster, nullptr);
        if (withBitmap) NewBitmap(100, 100);
        ASSERT_EQ(ann->put_AnnParentRasterView(host->Dispatch()), S_OK);
    }
    void NewBitmap(float w, float h) {
        // Seeded with -1 so that a call which never writes its status fails the check for 0.
        SHORT ret = -1;
        ASSERT_EQ(raster->CreateBitmap(w, h, 24, &ret), S_OK);
        ASSERT_EQ(ret, 0);
    }
    LONG Automation() {
        LONG h = 0;
        EXPECT_EQ(ann->get_AnnAutomation(&h), S_OK);
        return h;
    }
    // Reads 0 while there are no annotations, so a test can poll it to see when some have arrived.
    LONG Container() {
        LONG h = 0;
        EXPECT_EQ(ann->get_AnnContainer(&h), S_OK);
        return h;
    }
    // A rectangle in the container at (l, t, r, b) in pixels.
    LONG Rectangle(double l, double t, double r, double b) {
        LONG h = 0;
        SHORT ret = -1;
        EXPECT_EQ(ann->AnnCreate(ANN_OBJECT_RECT, VARIANT_TRUE, VARIANT_TRUE, &h, &ret), S_OK);
        EXPECT_EQ(ret, 0);
        ANNRECT rc{l, t, r, b};
        // The LONG passes through uint32_t so that a handle with its top bit set is widened with
        // zeros, not sign-extended, into the pointer.
        EXPECT_EQ(Y_AnnSetRect(reinterpret_cast<ANNHANDLE>(static_cast<uintptr_t>(static_cast<uint32_t>(h))), &rc), 1);
        return h;
    }
    // Gives left, top, width and height, not the four edges Rectangle takes: Rectangle(10, 20, 50,
    // 40) reads back as {10, 20, 40, 20}.
    std::vector<float> Rect(LONG h) {
        std::vector<float> v(4);
        ann->get_AnnRectLeft(h, &v[0]);
        ann->get_AnnRectTop(h, &v[1]);
        ann->get_AnnRectWidth(h, &v[2]);
        ann->get_AnnRectHeight(h, &v[3]);
        return v;
    }
    HWND ViewWindow() {
        VARIANT w;
        VariantInit(&w);
        EXPECT_EQ(host->Get(u"Window", &w), S_OK);
        return reinterpret_cast<HWND>(static_cast<uintptr_t>(static_cast<uint32_t>(w.lVal)));
    }

    std::string dir;
    std::vector<void *> modules;
    std::unique_ptr<YxComTestHost> host;
    IYorlRaster *raster = nullptr;
    IYorlRasterAnnotation *ann = nullptr;
    IConnectionPoint *point = nullptr;
    DWORD cookie = 0;
    // Advised in SetUp and unadvised in TearDown, both within the fixture's lifetime, so the
    // connection point never outlives the sink it calls.
    EventSink sink;
};

} // namespace annfixture
