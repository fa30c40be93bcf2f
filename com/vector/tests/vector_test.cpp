// The vector control from a client: registration, fresh defaults, the
// drawing token, loading and saving through the DXF plug-in, events and
// the view without a window.
#include "yxcomvector.h"

#include "variants.h"
#include "vector_kit.h"
#include "vflt_test_util.h"
#include "vectorlink.h"
#include "yxcom_testing.h"
#include "yxcom_testkit.h"
#include "yxplat_testing.h"

#include <yx/yxcomctl.h>
#include <yx/yxfile.h>
#include <yx/yxplugin.h>
#include <yx/yxveckernel.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const OLECHAR kProgId[] = u"YorlVector.YorlVectorCtrl";

std::string FileBytes(const char *path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string ArrayBytes(const VARIANT &v) {
    if (v.vt != (VT_ARRAY | VT_UI1) || !v.parray) return {};
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(v.parray, 1, &lo);
    SafeArrayGetUBound(v.parray, 1, &hi);
    void *d = nullptr;
    SafeArrayAccessData(v.parray, &d);
    std::string out(static_cast<const char *>(d), static_cast<size_t>(hi - lo + 1));
    SafeArrayUnaccessData(v.parray);
    return out;
}

const char kPython[] = "/usr/bin/python3";
const char kFixtures[] = YX_SOURCE_DIR "/com/vector/tests/vector_fixtures.py";


BSTR Bstr(const std::string &s) {
    std::u16string w(s.begin(), s.end());
    return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

class VectorControl : public veckit::VectorClient {
protected:
    std::string Dump() {
        VARIANT a;
        EXPECT_EQ(m_v->SaveArray(FILE_VECTOR_DUMP, &a), S_OK);
        std::string s = ArrayBytes(a);
        VariantClear(&a);
        return s;
    }
};

TEST_F(VectorControl, RegistersBothProgIdsAsAControl) {
    const std::string reg = RegistryText();
    EXPECT_NE(reg.find("YorlVector.YorlVectorCtrl.121"), std::string::npos);
    EXPECT_NE(reg.find("\"131473\""), std::string::npos);
    EXPECT_NE(reg.find("\"Apartment\""), std::string::npos);
    IDispatch *d = nullptr;
    ASSERT_EQ(Create(u"YorlVector.YorlVectorCtrl.121", &d), S_OK);
    d->Release();
}

TEST_F(VectorControl, FreshDefaultsAndNormalisedBooleans) {
    VARIANT_BOOL b = 0;
    for (auto get : {&IYorlVector::get_EnableMethodErrors, &IYorlVector::get_AutoRepaint, &IYorlVector::get_BackErase,
                     &IYorlVector::get_UseLights, &IYorlVector::get_UseDoubleBuffer, &IYorlVector::get_AutoScroll}) {
        b = 0;
        EXPECT_EQ((m_v->*get)(&b), S_OK);
        EXPECT_EQ(b, VARIANT_TRUE);
    }
    SHORT s = -1;
    m_v->get_PolygonMode(&s);
    EXPECT_EQ(s, 1);
    m_v->get_VectorEngine(&s);
    EXPECT_EQ(s, 0);
    OLE_COLOR c = 0;
    m_v->get_BackColor(&c);
    EXPECT_EQ(c, 0xFFFFFFu);
    LONG l = 0;
    m_v->get_BorderStyle(&l);
    EXPECT_EQ(l, 1);
    m_v->get_Appearance(&l);
    EXPECT_EQ(l, 1);
    m_v->get_PreferredLoadFormat(&s);
    EXPECT_EQ(s, -1);
    EXPECT_EQ(m_v->put_EnableMethodErrors(5), S_OK);
    m_v->get_EnableMethodErrors(&b);
    EXPECT_EQ(b, VARIANT_TRUE);
    EXPECT_EQ(m_v->put_MousePointer(16), S_OK);
    m_v->get_MousePointer(&l);
    EXPECT_EQ(l, 99);
    EXPECT_NE(m_v->put_MousePointer(100), S_OK);
    EXPECT_NE(m_v->put_MousePointer(-1), S_OK);
    m_v->get_MousePointer(&l);
    EXPECT_EQ(l, 99);
}

// What a container asks of this control beyond the OLE basics: an opaque
// view with a solid background, quick activation, running, the pointer.
TEST_F(VectorControl, AnswersTheContainersQuestions) {
    IViewObjectEx *view = nullptr;
    ASSERT_EQ(m_v->QueryInterface(IID_IViewObjectEx, reinterpret_cast<void **>(&view)), S_OK);
    DWORD status = 0;
    EXPECT_EQ(view->GetViewStatus(&status), S_OK);
    EXPECT_EQ(status, 3u);
    view->Release();
    for (const IID *iid : {&IID_IQuickActivate, &IID_IRunnableObject, &IID_IPointerInactive}) {
        IUnknown *u = nullptr;
        EXPECT_EQ(m_v->QueryInterface(*iid, reinterpret_cast<void **>(&u)), S_OK);
        if (u) u->Release();
    }
}

// Vector is a token of the drawing: a script's integer names nothing.
TEST_F(VectorControl, VectorTokenOnlyNamesLiveDrawings) {
    _VECTORHANDLE *mine = Drawing();
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->nSize, 737);
    LONG token = 0;
    m_v->get_Vector(&token);
    for (LONG bad : std::vector<LONG>{0, -1, token + 1, static_cast<LONG>(reinterpret_cast<intptr_t>(mine) & 0x7FFFFFFF)})
        EXPECT_EQ(m_v->put_Vector(bad), static_cast<HRESULT>(0x800A0000 | 20013)) << bad;

    IYorlVector *other = nullptr;
    ASSERT_EQ(Create(kProgId, IID_IYorlVector, reinterpret_cast<void **>(&other)), S_OK);
    BSTR name = SysAllocString(YX_VECTOR_DXF_U);
    SHORT r = -1;
    EXPECT_EQ(other->Load(name, &r), S_OK);
    EXPECT_EQ(r, 0);
    SysFreeString(name);
    LONG otherToken = 0;
    other->get_Vector(&otherToken);
    EXPECT_EQ(m_v->put_Vector(otherToken), S_OK);
    VARIANT_BOOL empty = VARIANT_TRUE;
    m_v->IsEmpty(&empty);
    EXPECT_EQ(empty, VARIANT_FALSE);
    other->Release();
    // the other control is gone, and its token with it
    EXPECT_EQ(YxComPointerLookup(yxcom::kTokenDrawing, otherToken), nullptr);
    EXPECT_EQ(m_v->put_Vector(otherToken), static_cast<HRESULT>(0x800A0000 | 20013));
}

// Every route of the same file leaves the same drawing: Load, LoadMemory,
// LoadArray of bytes (lower bound 1) and of a string, a feed in chunks of
// random sizes, and the dump of the result.
// Each route starts from a new control: a drawing that held objects keeps
// pool entries the kernel lays out differently from a new one's.
void CheckEveryRoute(IYorlVector *first, const std::function<IYorlVector *()> &fresh, const std::string &path,
                     std::string *dumped) {
    const std::string file = FileBytes(path.c_str());
    ASSERT_FALSE(file.empty());
    IYorlVector *m_v = first;
    m_v->AddRef();
    struct Drop {
        IYorlVector *&v;
        ~Drop() { v->Release(); }
    } drop{m_v};
    auto Dump = [&m_v] {
        VARIANT a;
        EXPECT_EQ(m_v->SaveArray(FILE_VECTOR_DUMP, &a), S_OK);
        std::string s = ArrayBytes(a);
        VariantClear(&a);
        return s;
    };
    auto Next = [&] {
        m_v->Release();
        m_v = fresh();
    };
    BSTR name = Bstr(path);
    SHORT r = -1;
    ASSERT_EQ(m_v->Load(name, &r), S_OK);
    EXPECT_EQ(r, 0);
    SysFreeString(name);
    const std::string byLoad = Dump();
    ASSERT_GT(byLoad.size(), 0u);
    *dumped = byLoad;

    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, file.size());
    std::memcpy(GlobalLock(h), file.data(), file.size());
    GlobalUnlock(h);
    Next();
    ASSERT_EQ(m_v->LoadMemory(static_cast<LONG>(reinterpret_cast<intptr_t>(h)), static_cast<LONG>(file.size()), &r),
              S_OK);
    EXPECT_TRUE(Dump() == byLoad) << "dumps differ";
    // a size beyond the block is refused, and nothing is read past it
    EXPECT_EQ(m_v->LoadMemory(static_cast<LONG>(reinterpret_cast<intptr_t>(h)),
                              static_cast<LONG>(file.size() + 1), &r),
              static_cast<HRESULT>(0x800A0000 | 20013));
    EXPECT_EQ(r, 20013);
    GlobalFree(h);

    // a byte array with lower bound 1
    SAFEARRAYBOUND bound{static_cast<ULONG>(file.size()), 1};
    SAFEARRAY *a = SafeArrayCreate(VT_UI1, 1, &bound);
    void *d = nullptr;
    SafeArrayAccessData(a, &d);
    std::memcpy(d, file.data(), file.size());
    SafeArrayUnaccessData(a);
    VARIANT arr;
    VariantInit(&arr);
    arr.vt = VT_ARRAY | VT_UI1;
    arr.parray = a;
    Next();
    ASSERT_EQ(m_v->LoadArray(&arr, static_cast<LONG>(file.size()), &r), S_OK);
    EXPECT_TRUE(Dump() == byLoad) << "dumps differ";
    LONG n = 0;
    m_v->ArraySize(&arr, &n);
    EXPECT_EQ(n, static_cast<LONG>(file.size()));

    // the string route: the file's bytes as the characters of a string
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = Bstr(file);
    Next();
    ASSERT_EQ(m_v->LoadArray(&text, static_cast<LONG>(file.size()), &r), S_OK);
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(Dump() == byLoad) << "dumps differ";
    VariantClear(&text);

    // a feed in chunks of random sizes
    Next();
    ASSERT_EQ(m_v->StartFeedLoad(&r), S_OK);
    std::mt19937 rng(114);
    for (size_t at = 0; at < file.size();) {
        const size_t len = std::min(file.size() - at, static_cast<size_t>(1 + rng() % 700));
        SAFEARRAY *c = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(len));
        SafeArrayAccessData(c, &d);
        std::memcpy(d, file.data() + at, len);
        SafeArrayUnaccessData(c);
        VARIANT cv;
        VariantInit(&cv);
        cv.vt = VT_ARRAY | VT_UI1;
        cv.parray = c;
        ASSERT_EQ(m_v->FeedLoad(&cv, static_cast<LONG>(len), &r), S_OK);
        VariantClear(&cv);
        at += len;
    }
    ASSERT_EQ(m_v->StopFeedLoad(&r), S_OK);
    EXPECT_TRUE(Dump() == byLoad) << "dumps differ";

    // the dump loads back to itself
    VARIANT dump;
    ASSERT_EQ(m_v->SaveArray(FILE_VECTOR_DUMP, &dump), S_OK);
    Next();
    ASSERT_EQ(m_v->LoadArray(&dump, 0x7FFFFFFF, &r), S_OK);
    EXPECT_TRUE(Dump() == byLoad) << "dumps differ";
    VariantClear(&dump);
    VariantClear(&arr);
}

TEST_F(VectorControl, EveryLoadRouteGivesTheSameDrawing) {
    std::string dump;
    CheckEveryRoute(m_v, [this] { return Fresh(); }, YX_VECTOR_DXF, &dump);
}

// A drawing ezdxf makes in the run: three layers; lines, circles, arcs,
// light-weight polylines, text and a block with two inserts.
TEST_F(VectorControl, EzdxfDrawingLoadsAlikeOnEveryRoute) {
    const std::string dir = RegistryDir();
    veckit::MakeDrawings(dir);
    std::string dump;
    CheckEveryRoute(m_v, [this] { return Fresh(); }, dir + "/drawing.dxf", &dump);
    EXPECT_GE(Y_VecGetLayerCount(Drawing()), 3);
}

// Saved as DXF (R12), the drawing less its block reads back in ezdxf with
// the same entities per layer and coordinates within 1e-6.
TEST_F(VectorControl, SavedDxfReadsBackInEzdxf) {
    const std::string dir = RegistryDir();
    veckit::MakeDrawings(dir);
    BSTR in = Bstr(dir + "/flat.dxf"), out = Bstr(dir + "/saved.dxf");
    SHORT r = -1;
    ASSERT_EQ(m_v->Load(in, &r), S_OK);
    ASSERT_EQ(m_v->Save(out, FILE_DXF, &r), S_OK);
    EXPECT_EQ(r, 0);
    SysFreeString(in);
    SysFreeString(out);
    EXPECT_EQ(Output(std::string(kPython) + " " + kFixtures + " same " + dir + "/flat.dxf " + dir + "/saved.dxf"),
              "same\n");
}

TEST_F(VectorControl, LoadingEdgeCases) {
    BSTR name = SysAllocString(YX_VECTOR_DXF_U);
    SHORT r = -1;
    ASSERT_EQ(m_v->Load(name, &r), S_OK);
    SysFreeString(name);
    m_v->put_EnableMethodErrors(VARIANT_FALSE);
    // an empty name is refused without freeing the drawing
    BSTR empty = SysAllocString(u"");
    EXPECT_EQ(m_v->Load(empty, &r), S_OK);
    EXPECT_EQ(r, 20013);
    EXPECT_EQ(m_v->Load(nullptr, &r), S_OK);
    EXPECT_EQ(r, 20013);
    SysFreeString(empty);
    VARIANT_BOOL e = VARIANT_TRUE;
    m_v->IsEmpty(&e);
    EXPECT_EQ(e, VARIANT_FALSE);
    // a file the engine refuses leaves the drawing empty
    BSTR missing = SysAllocString(u"/nonexistent/none.dxf");
    EXPECT_EQ(m_v->Load(missing, &r), S_OK);
    EXPECT_NE(r, 0);
    SysFreeString(missing);
    m_v->IsEmpty(&e);
    EXPECT_EQ(e, VARIANT_TRUE);

    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"abc");
    VARIANT number = I4(7);
    LONG n = -1;
    m_v->ArraySize(&text, &n);
    EXPECT_EQ(n, 4);
    m_v->ArraySize(&number, &n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(m_v->FeedLoad(&text, 4, &r), S_OK);
    EXPECT_EQ(r, 20007);
    EXPECT_EQ(m_v->LoadArray(&number, 4, &r), S_OK);
    EXPECT_EQ(r, 20013);
    EXPECT_EQ(m_v->LoadArray(&text, 0, &r), S_OK);
    EXPECT_EQ(r, 20013);
    EXPECT_EQ(m_v->StopFeedLoad(&r), S_OK);
    EXPECT_EQ(r, 0);
    LONG h = 0, size = 0;
    EXPECT_EQ(m_v->SaveMemory(nullptr, FILE_VECTOR_DUMP, &size, &r), S_OK);
    EXPECT_EQ(r, 20013);
    EXPECT_EQ(m_v->SaveMemory(&h, FILE_VECTOR_DUMP, nullptr, &r), S_OK);
    EXPECT_EQ(r, 20013);
    VariantClear(&text);
}

// A sink sees the load bracketed, before and after, and never the
// control's own refresh code.
TEST_F(VectorControl, LoadFiresVectorEventInBothPhases) {
    YxComRecordingSink sink;
    ASSERT_EQ(sink.Connect(m_v, DIID__YorlVectorEvents), S_OK);
    BSTR name = SysAllocString(YX_VECTOR_DXF_U);
    SHORT r = -1;
    ASSERT_EQ(m_v->Load(name, &r), S_OK);
    SysFreeString(name);
    const auto &events = sink.Events();
    ASSERT_GE(events.size(), 2u);
    for (const auto &e : events) {
        ASSERT_EQ(e.id, 15);
        ASSERT_EQ(e.args.size(), 13u);
        EXPECT_NE(e.args[0].iVal, 20000);
        EXPECT_EQ(e.args[3].iVal, 0); // every step succeeded
    }
    EXPECT_EQ(events.front().args[0].iVal, VECTOREVENT_LOADFILE);
    EXPECT_EQ(events.front().args[1].iVal, 0);
    EXPECT_EQ(events.back().args[0].iVal, VECTOREVENT_LOADFILE);
    EXPECT_EQ(events.back().args[1].iVal, 1);
    sink.Disconnect();
}

TEST_F(VectorControl, ViewportSettersWithoutAWindow) {
    _VECTORHANDLE *vec = Drawing();
    const RECT start{0, 0, 100, 80};
    ASSERT_EQ(Y_VecSetViewport(vec, &start), 1);
    EXPECT_EQ(m_v->put_ViewportLeft(10.9), S_OK);
    RECT r{};
    Y_VecGetViewport(vec, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 110);
    EXPECT_EQ(r.bottom, 80);
    EXPECT_EQ(m_v->put_ViewportHeight(-5), S_OK);
    Y_VecGetViewport(vec, &r);
    EXPECT_EQ(r.bottom, r.top - 5);
    DOUBLE h = 0;
    m_v->get_ViewportHeight(&h);
    EXPECT_EQ(h, 5.0);
    // a script's limits: converted and summed with clamping, read back whole
    const struct {
        HRESULT (IYorlVector::*put)(DOUBLE);
        DOUBLE v;
    } puts[] = {{&IYorlVector::put_ViewportLeft, 1e38},   {&IYorlVector::put_ViewportWidth, 3.4e38},
                {&IYorlVector::put_ViewportTop, -3.4e38}, {&IYorlVector::put_ViewportHeight, NAN},
                {&IYorlVector::put_ViewportLeft, -INFINITY}, {&IYorlVector::put_ViewportWidth, 2147483647.0},
                {&IYorlVector::put_ViewportHeight, -2147483648.0}};
    for (const auto &p : puts) {
        EXPECT_EQ((m_v->*p.put)(p.v), S_OK) << p.v;
        DOUBLE got = -1;
        m_v->get_ViewportWidth(&got);
        EXPECT_FALSE(std::isnan(got));
        m_v->get_ViewportHeight(&got);
        EXPECT_GE(got, 0.0);
        SHORT st = 0;
        m_v->PhysicalToLogical(p.v, -p.v, &st);
    }
    ASSERT_EQ(Y_VecSetViewport(vec, &start), 1);
    EXPECT_EQ(m_v->put_ViewportLeft(1e38), S_OK);
    Y_VecGetViewport(vec, &r);
    EXPECT_EQ(r.left, INT32_MAX);
    EXPECT_EQ(r.right, INT32_MAX);
}

TEST_F(VectorControl, TransformFlagsAndReset) {
    SHORT r = -1;
    // the current object is needed for flag 4; other flags are refused
    EXPECT_EQ(m_v->SetRotation(1, 2, 3, 0, 0, 0, VARIANT_TRUE, 4, &r), static_cast<HRESULT>(0x800A0000 | 20013));
    EXPECT_EQ(r, 20013);
    m_v->put_EnableMethodErrors(VARIANT_FALSE);
    for (SHORT bad : {0, 3, 5, 8}) {
        EXPECT_EQ(m_v->SetScaling(2, 2, 2, 0, 0, 0, VARIANT_FALSE, bad, &r), S_OK);
        EXPECT_EQ(r, 20013) << bad;
    }
    EXPECT_EQ(m_v->SetScaling(2, 3, 4, 0, 0, 0, VARIANT_FALSE, 1, &r), S_OK);
    EXPECT_EQ(m_v->SetRotation(10, 20, 30, 0, 0, 0, VARIANT_FALSE, 1, &r), S_OK);
    EXPECT_EQ(m_v->put_CameraTheta(0.5), S_OK);
    // reset of the scale restores only the scale
    EXPECT_EQ(m_v->Reset(2), S_OK);
    DOUBLE d = 0;
    m_v->get_ScalingY(&d);
    EXPECT_EQ(d, 1.0);
    m_v->get_RotationY(&d);
    EXPECT_EQ(d, 20.0);
    m_v->get_CameraTheta(&d);
    EXPECT_EQ(d, 0.5);
    EXPECT_EQ(m_v->Reset(127), S_OK);
    m_v->get_RotationY(&d);
    EXPECT_EQ(d, 0.0);
}

TEST_F(VectorControl, LogicalAndPhysicalRoundTrip) {
    BSTR name = SysAllocString(YX_VECTOR_DXF_U);
    SHORT r = -1;
    ASSERT_EQ(m_v->Load(name, &r), S_OK);
    SysFreeString(name);
    _VECTORHANDLE *vec = Drawing();
    const RECT vp{0, 0, 400, 300};
    Y_VecSetViewport(vec, &vp);
    ASSERT_EQ(m_v->LogicalToPhysical(3.0, 2.0, 0.0, &r), S_OK);
    DOUBLE px = 0, py = 0;
    m_v->get_PhysicalX(&px);
    m_v->get_PhysicalY(&py);
    ASSERT_EQ(m_v->PhysicalToLogical(px, py, &r), S_OK);
    ASSERT_EQ(m_v->LogicalToPhysical(3.0, 2.0, 0.0, &r), S_OK);
    DOUBLE lx = 0, ly = 0;
    m_v->get_LogicalX(&lx);
    m_v->get_LogicalY(&ly);
    ASSERT_EQ(m_v->LogicalToPhysical(lx, ly, 0.0, &r), S_OK);
    DOUBLE qx = 0, qy = 0;
    m_v->get_PhysicalX(&qx);
    m_v->get_PhysicalY(&qy);
    EXPECT_LE(std::abs(qx - px), 1.0);
    EXPECT_LE(std::abs(qy - py), 1.0);
}

// ---- hosted in a container ---------------------------------------------------

class HostedVector : public YxComKit {
protected:
    void SetUp() override {
        YxComKit::SetUp();
        ASSERT_EQ(RegisterServer(YX_COMVECTOR_SO), S_OK);
    }
    void TearDown() override {
        SetErrorInfo(0, nullptr);
        YxComKit::TearDown();
    }
};

TEST_F(HostedVector, DesignModeRefusesTheRunTimeGetters) {
    YxComTestHost host;
    host.SetAmbient(-709, Bool(false));
    ASSERT_EQ(host.Create(kProgId, "YxVectorHost", 200, 150), S_OK);
    VARIANT v;
    VariantInit(&v);
    for (const OLECHAR *name : {u"Vector", u"StopEnum", u"CopyFlags", u"CameraTheta", u"PanX"}) {
        EXPECT_EQ(host.Get(name, &v), DISP_E_EXCEPTION) << std::string(name, name + 2);
        EXPECT_EQ(host.LastException().scode, static_cast<HRESULT>(0x8000FEBF));
        ASSERT_NE(host.LastException().bstrDescription, nullptr);
        EXPECT_EQ(std::u16string(host.LastException().bstrDescription), u"Get not supported in design mode");
    }
    // setters never refuse, and the persisted getters answer
    EXPECT_EQ(host.Put(u"StopEnum", Bool(true)), S_OK);
    EXPECT_EQ(host.Get(u"EnableMethodErrors", &v), S_OK);
    host.Destroy();
}

// The container may refuse a new icon; anything but a picture is refused.
TEST_F(HostedVector, MouseIconAsksTheContainer) {
    YxComTestHost host;
    ASSERT_EQ(host.Create(kProgId, "YxVectorHost", 200, 150), S_OK);
    IDispatch *pic = nullptr;
    ASSERT_EQ(OleCreatePictureIndirect(nullptr, IID_IPictureDisp, TRUE, reinterpret_cast<void **>(&pic)), S_OK);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = pic;
    host.RefuseEdits(true);
    host.Put(u"MouseIcon", v);
    VARIANT got;
    VariantInit(&got);
    ASSERT_EQ(host.Get(u"MouseIcon", &got), S_OK);
    EXPECT_TRUE(got.vt == VT_EMPTY || (got.vt == VT_DISPATCH && got.pdispVal == nullptr));
    VariantClear(&got);
    host.RefuseEdits(false);
    EXPECT_EQ(host.Put(u"MouseIcon", v), S_OK);
    ASSERT_EQ(host.Get(u"MouseIcon", &got), S_OK);
    EXPECT_EQ(got.vt, VT_DISPATCH);
    EXPECT_EQ(got.pdispVal, pic);
    VariantClear(&got);
    EXPECT_EQ(host.Changed().back(), -522);
    VARIANT notPicture;
    VariantInit(&notPicture);
    notPicture.vt = VT_DISPATCH;
    notPicture.pdispVal = host.Dispatch();
    EXPECT_EQ(host.Put(u"MouseIcon", notPicture), DISP_E_EXCEPTION);
    EXPECT_EQ(host.LastException().scode, static_cast<HRESULT>(0x800A0000 | 20013));
    pic->Release();
    host.Destroy();
}

TEST_F(HostedVector, PersistsSixteenNamesInOrder) {
    YxComTestHost host;
    ASSERT_EQ(host.Create(kProgId, "YxVectorHost", 200, 150), S_OK);
    ASSERT_EQ(host.SaveBag(), S_OK);
    std::vector<std::u16string> names;
    for (auto &p : host.Bag())
        if (p.first.rfind(u"_", 0) != 0) names.push_back(p.first);
    const std::vector<std::u16string> expected = {
        u"EnableMethodErrors", u"BackColor", u"BorderStyle", u"Apprearnace", u"MousePointer", u"MouseIcon",
        u"BackErase", u"PolygonMode", u"AutoRepaint", u"ViewMode", u"UseLights", u"VertexBindMode",
        u"UseDoubleBuffer", u"AmbientColor", u"AutoScroll", u"VectorDataPath"};
    EXPECT_EQ(names, expected);
    host.Destroy();
}

// The compound file read by olefile and a struct reader holds the same
// records, in the same order, as the stream and the bag.
TEST_F(HostedVector, StreamStorageAndBagAgreeOutsideToo) {
    YxComTestHost host;
    ASSERT_EQ(host.Create(kProgId, "YxVectorHost", 200, 150), S_OK);
    EXPECT_EQ(host.Put(u"PolygonMode", I2(2)), S_OK);
    EXPECT_EQ(host.Put(u"BackErase", Bool(false)), S_OK);
    const std::string file = RegistryDir() + "/saved.stg";
    ASSERT_EQ(host.SaveStorageFile(file.c_str()), S_OK);
    ASSERT_EQ(host.SaveStream(), S_OK);
    ASSERT_EQ(host.SaveBag(), S_OK);
    const std::string contents = Output(std::string(kPython) +
                                        " -c \"import olefile, sys; sys.stdout.buffer.write(olefile.OleFileIO(sys.argv[1])"
                                        ".openstream('Contents').read())\" " + file);
    EXPECT_TRUE(contents == host.StreamBytes()) << "the storage's Contents is not the stream";
    std::istringstream lines(Output(std::string(kPython) + " " YX_SOURCE_DIR "/platform/tests/com/read_contents.py " +
                                    file));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line.rfind("version ", 0), 0u) << line;
    std::vector<std::string> names, values;
    while (std::getline(lines, line)) {
        names.push_back(line.substr(0, line.find(' ')));
        values.push_back(line);
    }
    // the bag carries the version as a record of its own
    std::vector<std::string> bag;
    for (auto &p : host.Bag())
        if (p.first != u"_Version") bag.emplace_back(p.first.begin(), p.first.end());
    EXPECT_EQ(names, bag);
    std::vector<std::string> own;
    for (const std::string &n : names)
        if (n.rfind("_", 0) != 0) own.push_back(n);
    const std::vector<std::string> expected = {
        "EnableMethodErrors", "BackColor", "BorderStyle", "Apprearnace", "MousePointer", "MouseIcon",
        "BackErase", "PolygonMode", "AutoRepaint", "ViewMode", "UseLights", "VertexBindMode",
        "UseDoubleBuffer", "AmbientColor", "AutoScroll", "VectorDataPath"};
    EXPECT_EQ(own, expected);
    EXPECT_NE(std::find(values.begin(), values.end(), "PolygonMode 2 2"), values.end());
    EXPECT_NE(std::find(values.begin(), values.end(), "BackErase 11 0"), values.end());
    host.Destroy();
}

TEST_F(HostedVector, WindowShowsWhatPaintDcDraws) {
    YxComTestHost host;
    ASSERT_EQ(host.Create(kProgId, "YxVectorHost", 160, 120), S_OK);
    VARIANT r;
    VariantInit(&r);
    VARIANT name;
    VariantInit(&name);
    name.vt = VT_BSTR;
    name.bstrVal = SysAllocString(YX_VECTOR_DXF_U);
    ASSERT_EQ(host.Call(u"Load", {name}, &r), S_OK);
    VariantClear(&name);
    EXPECT_EQ(r.iVal, 0);
    // no frame, so the client area starts at the host's corner
    EXPECT_EQ(host.Put(u"BorderStyle", I4(0)), S_OK);
    EXPECT_EQ(host.Put(u"Appearance", I4(0)), S_OK);
    host.PumpUntil([] { return false; }, 50);
    HWND w = host.ControlWindow();
    ASSERT_NE(w, nullptr);
    RECT client;
    GetClientRect(w, &client);
    const int cw = client.right, ch = client.bottom;
    std::vector<BYTE> shown(static_cast<size_t>(cw) * ch * 3);
    ASSERT_TRUE(host.ReadPixels(0, 0, cw, ch, shown.data()));

    // the drawing is in the window: ink on the white background
    int ink = 0;
    for (size_t i = 0; i < shown.size(); i += 3)
        if (shown[i] + shown[i + 1] + shown[i + 2] != 765) ++ink;
    EXPECT_GT(ink, 100);
    VARIANT tok;
    VariantInit(&tok);
    ASSERT_EQ(host.Get(u"Vector", &tok), S_OK);
    auto *vec = static_cast<_VECTORHANDLE *>(YxComPointerLookup(yxcom::kTokenDrawing, tok.lVal));
    ASSERT_NE(vec, nullptr);
    // the same drawing painted directly into a memory DC of the client size,
    // with its palette selected as the control selects it
    {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = cw;
        bi.bmiHeader.biHeight = -ch;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void *p = nullptr;
        HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        ASSERT_NE(bmp, nullptr);
        HDC mem = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(bmp));
        HPALETTE pal = Y_VecGetPalette(vec), oldPal = nullptr;
        if (pal) {
            oldPal = SelectPalette(mem, pal, TRUE);
            RealizePalette(mem);
        }
        const RECT all{0, 0, cw, ch};
        ASSERT_EQ(Y_VecPaintDC(mem, vec, cw, ch, &all, &all, &all, &all, 1), 1);
        if (pal) SelectPalette(mem, oldPal, TRUE);
        const auto *bits = static_cast<const uint32_t *>(p);
        int differ = 0;
        for (int i = 0; i < cw * ch; ++i) {
            const BYTE *px = &shown[static_cast<size_t>(i) * 3];
            const uint32_t rgb = static_cast<uint32_t>(px[0]) << 16 | static_cast<uint32_t>(px[1]) << 8 | px[2];
            if (rgb != (bits[i] & 0xFFFFFF)) ++differ;
        }
        EXPECT_EQ(differ, 0) << std::hex << bits[0];
        SelectObject(mem, old);
        DeleteDC(mem);
        DeleteObject(reinterpret_cast<HGDIOBJ>(bmp));
    }
    // the viewport follows the client area, and the bars the drawing
    RECT vp{};
    Y_VecGetViewport(vec, &vp);
    EXPECT_EQ(vp.right - vp.left, cw);
    EXPECT_EQ(vp.bottom - vp.top, ch);
    RECT objects{};
    Y_VecGetObjectRect(vec, nullptr, &objects, 0);
    int mn = 0, mx = 0;
    GetScrollRange(w, SB_HORZ, &mn, &mx);
    EXPECT_EQ(mx, objects.right - objects.left);
    EXPECT_EQ(GetScrollPos(w, SB_HORZ), mx / 2);
    // a line step moves the pan by a tenth of the client
    POINT before{}, after{};
    Y_VecGetPan(vec, &before);
    SendMessageA(w, WM_VSCROLL, SB_LINEDOWN, 0);
    Y_VecGetPan(vec, &after);
    EXPECT_EQ(after.y - before.y, ch / 10);
    EXPECT_EQ(after.x, before.x);

    // events of the window: Click before MouseDown
    host.ClearEvents();
    SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20));
    ASSERT_GE(host.Events().size(), 2u);
    EXPECT_EQ(host.Events()[0].id, 3);
    EXPECT_EQ(host.Events()[1].id, 9);
    EXPECT_EQ(host.Events()[1].args[2].dblVal, 10.0);
    EXPECT_EQ(host.Events()[1].args[3].dblVal, 20.0);

    host.Destroy();
}

// A loopback web server over one folder (python3 -m http.server).
class HttpDir {
public:
    explicit HttpDir(const std::string &dir) {
        int out[2];
        if (pipe(out) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            const int quiet = open("/dev/null", O_WRONLY); // the request log
            if (quiet >= 0) dup2(quiet, 2);
            execl(kPython, kPython, "-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory", dir.c_str(),
                  "0", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(out[1]);
        // "Serving HTTP on 127.0.0.1 port N (...) ...", read whole; the pipe
        // stays open while the server runs, which it would not survive
        m_out = out[0];
        std::string line;
        char c;
        while (line.find('\n') == std::string::npos && read(m_out, &c, 1) == 1) line.push_back(c);
        const size_t at = line.find("port ");
        if (at != std::string::npos) m_port = std::atoi(line.c_str() + at + 5);
    }
    ~HttpDir() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0) close(m_out);
    }
    int Port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_port = 0;
};

// Load of a file through the host, as a script calls it: pRet.
SHORT HostLoad(YxComTestHost &host, const std::string &path) {
    VARIANT name, r;
    VariantInit(&name);
    VariantInit(&r);
    name.vt = VT_BSTR;
    name.bstrVal = Bstr(path);
    EXPECT_EQ(host.Call(u"Load", {name}, &r), S_OK) << path;
    VariantClear(&name);
    return r.iVal;
}

std::string HostDump(YxComTestHost &host) {
    VARIANT a;
    VariantInit(&a);
    EXPECT_EQ(host.Call(u"SaveArray", {I2(FILE_VECTOR_DUMP)}, &a), S_OK);
    std::string s = ArrayBytes(a);
    VariantClear(&a);
    return s;
}

// VectorDataPath from a loopback web server gives the drawing Load gives;
// ReadyStateChange says 1 after blocks and 4 at the end.
TEST_F(HostedVector, DataPathFromAWebServerLoadsLikeLoad) {
    const std::string dir = RegistryDir();
    veckit::MakeDrawings(dir);
    HttpDir web(dir);
    ASSERT_GT(web.Port(), 0);
    std::string byLoad;
    {
        YxComTestHost first;
        ASSERT_EQ(first.Create(kProgId, "YxVectorHost", 200, 150), S_OK);
        ASSERT_EQ(HostLoad(first, dir + "/drawing.dxf"), 0);
        // both painted: a drawing not yet rendered since its last change
        // says so in its dump
        first.Call(u"ForceRepaint", {});
        byLoad = HostDump(first);
        first.Destroy();
    }
    YxComTestHost host;
    ASSERT_EQ(host.Create(kProgId, "YxVectorHost", 200, 150), S_OK);
    host.ClearEvents();
    VARIANT url;
    VariantInit(&url);
    url.vt = VT_BSTR;
    url.bstrVal = Bstr("http://127.0.0.1:" + std::to_string(web.Port()) + "/drawing.dxf");
    ASSERT_EQ(host.Put(u"VectorDataPath", url), S_OK);
    VariantClear(&url);
    auto states = [&host] {
        std::vector<LONG> out;
        for (const auto &e : host.Events())
            if (e.id == 12) out.push_back(e.args[0].lVal);
        return out;
    };
    ASSERT_TRUE(host.PumpUntil([&] { return !states().empty() && states().back() == 4; }, 20000));
    const std::vector<LONG> seen = states();
    EXPECT_GE(seen.size(), 2u);
    for (size_t i = 0; i + 1 < seen.size(); ++i) EXPECT_EQ(seen[i], 1);
    host.Call(u"ForceRepaint", {});
    EXPECT_TRUE(HostDump(host) == byLoad) << "dumps differ";
    host.Destroy();
}

// The bars follow a drawing spanning 1000 x 500 with the GDI engine; with
// OpenGL they stay hidden and scrolling changes nothing; a window made
// again starts with an empty drawing.
TEST_F(HostedVector, ScrollBarsByEngineAndANewWindowStartsEmpty) {
    const std::string dir = RegistryDir();
    veckit::MakeDrawings(dir);
    YxComTestHost host;
    ASSERT_EQ(host.Create(kProgId, "YxVectorHost", 200, 150), S_OK);
    HWND w = host.ControlWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(HostLoad(host, dir + "/span.dxf"), 0);
    VARIANT tok;
    VariantInit(&tok);
    ASSERT_EQ(host.Get(u"Vector", &tok), S_OK);
    auto *vec = static_cast<_VECTORHANDLE *>(YxComPointerLookup(yxcom::kTokenDrawing, tok.lVal));
    ASSERT_NE(vec, nullptr);
    // the bars span the drawing as the window shows it (fitted), the thumb
    // in the middle
    RECT objects{};
    Y_VecGetObjectRect(vec, nullptr, &objects, 0);
    int mn = -1, mx = -1;
    GetScrollRange(w, SB_HORZ, &mn, &mx);
    EXPECT_EQ(mn, 0);
    EXPECT_EQ(mx, objects.right - objects.left);
    EXPECT_GT(mx, 100);
    EXPECT_EQ(GetScrollPos(w, SB_HORZ), mx / 2);
    GetScrollRange(w, SB_VERT, &mn, &mx);
    EXPECT_EQ(mx, objects.bottom - objects.top);
    EXPECT_EQ(GetScrollPos(w, SB_VERT), mx / 2);
    EXPECT_TRUE(GetWindowLongPtrA(w, GWL_STYLE) & WS_HSCROLL);

    EXPECT_EQ(host.Put(u"VectorEngine", I2(1)), S_OK);
    EXPECT_FALSE(GetWindowLongPtrA(w, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL));
    POINT before{}, after{};
    Y_VecGetPan(vec, &before);
    SendMessageA(w, WM_VSCROLL, SB_LINEDOWN, 0);
    SendMessageA(w, WM_HSCROLL, SB_PAGEDOWN, 0);
    Y_VecGetPan(vec, &after);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);

    // the window goes and comes back: the drawing went with it
    IOleInPlaceObject *ip = nullptr;
    ASSERT_EQ(host.Control()->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void **>(&ip)), S_OK);
    EXPECT_EQ(ip->InPlaceDeactivate(), S_OK);
    ip->Release();

    IOleObject *ole = nullptr;
    ASSERT_EQ(host.Control()->QueryInterface(IID_IOleObject, reinterpret_cast<void **>(&ole)), S_OK);
    IOleClientSite *site = nullptr;
    ole->GetClientSite(&site);
    RECT pos{0, 0, 200, 150};
    EXPECT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site, 0, host.HostWindow(), &pos), S_OK);
    if (site) site->Release();
    ole->Release();
    EXPECT_NE(host.ControlWindow(), nullptr);
    VARIANT empty;
    VariantInit(&empty);
    ASSERT_EQ(host.Call(u"IsEmpty", {}, &empty), S_OK);
    EXPECT_EQ(empty.boolVal, VARIANT_TRUE);
    host.Destroy();
}

// A press in the window makes the control UI-active in run mode (once), not
// in design mode; the press itself still arrives.
TEST_F(HostedVector, MousePressActivatesTheUserInterface) {
    for (bool run : {true, false}) {
        YxComTestHost host;
        host.SetAmbient(-709, Bool(run));
        ASSERT_EQ(host.Create(kProgId, "YxVectorHost", 200, 150), S_OK);
        HWND w = host.ControlWindow();
        ASSERT_NE(w, nullptr);
        host.ClearEvents();
        YxTestMouse(w, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
        YxTestMouse(w, WM_LBUTTONUP, 5, 5, 0);
        YxTestMouse(w, WM_LBUTTONDOWN, 6, 6, MK_LBUTTON);
        EXPECT_EQ(host.UIActivations(), run ? 1 : 0) << run;
        int downs = 0;
        for (const auto &e : host.Events()) downs += e.id == 9;
        EXPECT_EQ(downs, 2);
        host.Destroy();
    }
}

// Browsing: strings only for the listed properties, S_FALSE for the rest;
// the view properties and the data path have no page.
TEST_F(HostedVector, BrowsingAnswersAndPages) {
    YxComTestHost host;
    ASSERT_EQ(host.Create(kProgId, "YxVectorHost", 200, 150), S_OK);
    IPerPropertyBrowsing *b = nullptr;
    ASSERT_EQ(host.Control()->QueryInterface(IID_IPerPropertyBrowsing, reinterpret_cast<void **>(&b)), S_OK);
    BSTR s = nullptr;
    EXPECT_EQ(b->GetDisplayString(1, &s), S_OK);
    EXPECT_EQ(std::u16string(s), u"True");
    SysFreeString(s);
    EXPECT_EQ(host.Put(u"MousePointer", I4(16)), S_OK);
    EXPECT_EQ(b->GetDisplayString(-521, &s), S_OK);
    EXPECT_EQ(std::u16string(s), u"99 - Custom");
    SysFreeString(s);
    EXPECT_EQ(host.Put(u"MousePointer", I4(50)), S_OK);
    EXPECT_TRUE(FAILED(b->GetDisplayString(-521, &s)));
    EXPECT_EQ(b->GetDisplayString(112, &s), S_FALSE);
    EXPECT_EQ(s, nullptr);
    VARIANT v;
    EXPECT_EQ(b->GetPredefinedValue(-521, 16, &v), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 16);
    EXPECT_EQ(b->GetPredefinedValue(112, 0, &v), S_FALSE);
    CALPOLESTR strs{};
    CADWORD cookies{};
    EXPECT_EQ(b->GetPredefinedStrings(112, &strs, &cookies), E_NOTIMPL);
    CLSID page{};
    for (DISPID id : {10, 11, 13, 14, 15, 16, 17, 18, 112}) EXPECT_EQ(b->MapPropertyToPage(id, &page), E_INVALIDARG) << id;
    EXPECT_EQ(b->MapPropertyToPage(-501, &page), S_OK);
    EXPECT_EQ(b->MapPropertyToPage(-522, &page), S_OK);
    EXPECT_NE(page, IID_NULL);
    b->Release();

    // palette messages are answered once the drawing is attached
    HWND w = host.ControlWindow();
    EXPECT_EQ(SendMessageA(w, WM_QUERYNEWPALETTE, 0, 0), 1);
    EXPECT_EQ(SendMessageA(w, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(host.HostWindow()), 0), 1);
    EXPECT_EQ(SendMessageA(w, WM_SYSCOLORCHANGE, 0, 0), 1);
    host.Destroy();
}

} // namespace
