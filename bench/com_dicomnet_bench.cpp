// C-STORE of 300 files of 39 KB on loopback through the DICOM network
// control, driven by a C++ client through its dual interface (pumping the
// thread's messages as a script host does): the control as user into
// storescp beside storescu into the same storescp, and the control as
// provider (each data set saved by a data-set control's SaveExtDS) beside
// storescp, both receiving from storescu. Run the whole program pinned to one
// core (taskset -c N) so that the peers share it, with
// --benchmark_enable_random_interleaving=true.
#include "yxcomdicomnet.h" // before the engine's header, whose constants are macros

#include "bench_store.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kFiles = 300;
const char *const kCtStorage = "1.2.840.10008.5.1.4.1.1.2";
const char *const kExplicitLE = "1.2.840.10008.1.2.1";
const std::string kRoot = "1.2.826.0.1.3680043.9.7777.30";

BSTR Bstr(const std::string &s) {
    std::u16string w(s.begin(), s.end());
    return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

// The control's events, each handed to one function with its arguments in
// declared order.
class Sink final : public IDispatch {
public:
    std::function<void(DISPID, VARIANT *args, UINT n)> on;
    HRESULT QueryInterface(const IID &iid, void **ppv) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID__YorlDICOMNetEvents) {
            *ppv = static_cast<IDispatch *>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT *n) override { return *n = 0, S_OK; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const IID &, LPOLESTR *, UINT, LCID, DISPID *) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, const IID &, LCID, WORD, DISPPARAMS *dp, VARIANT *, EXCEPINFO *, UINT *) override {
        // the arguments arrive last first
        std::vector<VARIANT> args(dp->rgvarg, dp->rgvarg + dp->cArgs);
        std::reverse(args.begin(), args.end());
        if (on) on(id, args.data(), dp->cArgs);
        return S_OK;
    }
};

// A data-set control by name: LoadDS, SaveExtDS and hDicomDS.
struct DataSetControl {
    IDispatch *d = nullptr;
    DISPID load = 0, saveExt = 0, handle = 0;
    void Bind(IDispatch *p) {
        d = p;
        const OLECHAR *names[] = {u"LoadDS", u"SaveExtDS", u"hDicomDS"};
        DISPID *ids[] = {&load, &saveExt, &handle};
        for (int i = 0; i < 3; ++i) {
            LPOLESTR n = const_cast<LPOLESTR>(names[i]);
            d->GetIDsOfNames(IID_NULL, &n, 1, 0x409, ids[i]);
        }
    }
    HRESULT Call(DISPID id, WORD flags, std::vector<VARIANT> args, VARIANT *out) {
        std::reverse(args.begin(), args.end());
        DISPID put = DISPID_PROPERTYPUT;
        const bool putting = flags == DISPATCH_PROPERTYPUT;
        DISPPARAMS dp{args.empty() ? nullptr : args.data(), putting ? &put : nullptr, static_cast<UINT>(args.size()),
                      putting ? 1u : 0u};
        VARIANT ignored;
        VariantInit(&ignored);
        const HRESULT hr = d->Invoke(id, IID_NULL, 0x409, flags, &dp, out ? out : &ignored, nullptr, nullptr);
        VariantClear(&ignored);
        return hr;
    }
    HRESULT File(DISPID id, BSTR name, LONG flags) {
        VARIANT f, fl;
        VariantInit(&f);
        f.vt = VT_BSTR;
        f.bstrVal = name;
        VariantInit(&fl);
        fl.vt = VT_I2;
        fl.iVal = static_cast<SHORT>(flags);
        return Call(id, DISPATCH_METHOD, {f, fl}, nullptr);
    }
    // another data set (a token) saved without copying it first
    HRESULT SaveExt(LONG token, BSTR name, LONG flags) {
        VARIANT h, f, fl;
        VariantInit(&h);
        h.vt = VT_I4;
        h.lVal = token;
        VariantInit(&f);
        f.vt = VT_BSTR;
        f.bstrVal = name;
        VariantInit(&fl);
        fl.vt = VT_I2;
        fl.iVal = static_cast<SHORT>(flags);
        return Call(saveExt, DISPATCH_METHOD, {h, f, fl}, nullptr);
    }
    LONG Token() {
        VARIANT v;
        VariantInit(&v);
        Call(handle, DISPATCH_PROPERTYGET, {}, &v);
        return v.lVal;
    }
};

// Pumps the thread's messages until done() (a script host's message loop).
void PumpUntil(const std::function<bool()> &done) {
    MSG m;
    while (!done() && GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
}

IYorlDICOMNet *Control(Sink *sink) {
    CLSID c;
    CLSIDFromProgID(u"YorlDICOMNet.YorlDICOMNetCtrl.121", &c);
    IYorlDICOMNet *n = nullptr;
    CoCreateInstance(c, nullptr, CLSCTX_INPROC_SERVER, IID_IYorlDICOMNet, reinterpret_cast<void **>(&n));
    if (!n) std::abort();
    IConnectionPointContainer *cpc = nullptr;
    n->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&cpc));
    IConnectionPoint *cp = nullptr;
    cpc->FindConnectionPoint(DIID__YorlDICOMNetEvents, &cp);
    DWORD cookie = 0;
    cp->Advise(sink, &cookie);
    cp->Release();
    cpc->Release();
    SHORT r = 0;
    if (n->StartUp(&r) != S_OK) std::abort();
    return n;
}

struct Fixture {
    Fixture() : files(140, 140, kFiles, kRoot) {
        if (!files.ok) std::abort();
        dir = files.dir;
        setenv("YX_REGISTRY_DIR", dir.c_str(), 1);
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        for (const char *so : {YX_COMDICOMNET_SO, YX_COMDICOM_SO}) {
            void *m = dlopen(so, RTLD_NOW | RTLD_LOCAL);
            if (!m) std::abort();
            reinterpret_cast<HRESULT (*)()>(dlsym(m, "DllRegisterServer"))();
        }
        CLSID c;
        CLSIDFromProgID(u"YorlDICOM.YorlDICOMCtrl.121", &c);
        IDispatch *d = nullptr;
        CoCreateInstance(c, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void **>(&d));
        if (!d) std::abort();
        ds.Bind(d);
        user = Control(&userSink);
        provider = Control(&providerSink);
        for (int i = 0; i < kFiles; ++i) {
            names.push_back(Bstr(files.paths[static_cast<size_t>(i)]));
            instances.push_back(Bstr(kRoot + ".3." + std::to_string(i + 1)));
        }
        cls = Bstr(kCtStorage);
        empty = Bstr("");
        // storescp for the whole run, writing into received/
        received = dir + "/received";
        std::system(("mkdir -p '" + received + "'").c_str());
        storescpPort = benchstore::FreePort();
        storescp = benchstore::Spawn({"storescp", "-aet", "BENCHSCP", "-od", received, std::to_string(storescpPort)},
                                     false);
        if (!benchstore::Listening(storescpPort)) std::abort();
        // the control as provider, listening for the run
        SHORT r = 0;
        controlPort = benchstore::FreePort();
        BSTR host = Bstr("127.0.0.1");
        if (provider->Listen(host, controlPort, 8, &r) != S_OK) std::abort();
        SysFreeString(host);
        ServeStores();
    }
    ~Fixture() {
        kill(storescp, SIGTERM);
        waitpid(storescp, nullptr, 0);
    }
    void Clear() { std::system(("rm -f '" + received + "'/*").c_str()); }

    // The provider's handlers: accept what is proposed, keep every data set.
    void ServeStores() {
        providerSink.on = [this](DISPID id, VARIANT *a, UINT) {
            SHORT r = 0;
            switch (id) {
            case 2: provider->Accept(&r); break;
            case 3:
                if (a[2].lVal != a[0].lVal) ++closed;
                break;
            case 6: {
                const LONG req = a[1].lVal;
                provider->CreateAssociate(VARIANT_FALSE, &r);
                LONG ac = 0, n = 0;
                provider->get_hPDU(&ac);
                provider->GetPresentationCount(req, &n);
                for (LONG i = 0; i < n; ++i) {
                    SHORT ctx = 0;
                    BSTR abs = nullptr, ts = nullptr;
                    provider->GetPresentationID(req, i, &ctx);
                    provider->GetPresentationAbstract(req, ctx, &abs);
                    provider->GetTransferSyntax(req, ctx, 0, &ts);
                    provider->AddPresentation(ac, ctx, 0, abs, &r);
                    provider->AddTransferSyntax(ac, ctx, ts, &r);
                    SysFreeString(abs);
                    SysFreeString(ts);
                }
                provider->SendAssociateAccept(a[0].lVal, &r);
                break;
            }
            case 13: {
                const std::u16string inst(a[4].bstrVal, a[4].bstrVal + SysStringLen(a[4].bstrVal));
                BSTR file = Bstr(received + "/" + std::string(inst.begin(), inst.end()) + ".dcm");
                ds.SaveExt(a[8].lVal, file, 1 | 4 | 32);
                SysFreeString(file);
                provider->SendCStoreResponse(a[0].lVal, a[1].iVal, a[2].iVal, a[3].bstrVal, a[4].bstrVal, 0, &r);
                break;
            }
            case 10: provider->SendReleaseResponse(a[0].lVal, &r); break;
            default: break;
            }
        };
    }

    // One association of the control as user: every file loaded and sent,
    // each response awaited as storescu does.
    bool SendAll() {
        SHORT r = 0;
        user->CreateAssociate(VARIANT_TRUE, &r);
        LONG rq = 0;
        user->get_hPDU(&rq);
        BSTR called = Bstr("BENCHSCP"), calling = Bstr("BENCHSCU"), ts = Bstr(kExplicitLE), host = Bstr("127.0.0.1");
        user->SetCalled(rq, called, &r);
        user->SetCalling(rq, calling, &r);
        user->AddPresentation(rq, 1, 0, cls, &r);
        user->AddTransferSyntax(rq, 1, ts, &r);
        bool associated = false, failed = false, released = false;
        int answered = 0;
        userSink.on = [&](DISPID id, VARIANT *a, UINT) {
            SHORT rr = 0;
            if (id == 1) {
                if (a[1].iVal == 0)
                    user->SendAssociateRequest(a[0].lVal, &rr);
                else
                    failed = true;
            }
            if (id == 7) associated = true;
            if (id == 14) {
                if (a[5].iVal != 0) failed = true;
                ++answered;
            }
            if (id == 11) released = true;
            if (id == 8 || id == 12 || id == 3) failed = released = true;
        };
        user->Connect(empty, 0, host, storescpPort, &r);
        SysFreeString(called);
        SysFreeString(calling);
        SysFreeString(ts);
        SysFreeString(host);
        PumpUntil([&] { return associated || failed; });
        if (failed) return false;
        LONG hNet = 0;
        user->get_hNet(&hNet);
        for (int i = 0; i < kFiles && !failed; ++i) {
            ds.File(ds.load, names[static_cast<size_t>(i)], 0);
            user->SendCStoreRequest(hNet, 1, static_cast<SHORT>(i + 1), cls, instances[static_cast<size_t>(i)], 0,
                                    empty, 0, ds.Token(), &r);
            PumpUntil([&] { return answered > i || failed; });
        }
        user->SendReleaseRequest(hNet, &r);
        PumpUntil([&] { return released; });
        user->Close(hNet);
        return !failed;
    }

    benchstore::CtFiles files;
    std::string dir, received;
    DataSetControl ds;
    Sink userSink, providerSink;
    IYorlDICOMNet *user = nullptr, *provider = nullptr;
    std::vector<BSTR> names, instances;
    BSTR cls = nullptr, empty = nullptr;
    uint16_t storescpPort = 0, controlPort = 0;
    pid_t storescp = -1;
    int closed = 0;
};

Fixture &F() {
    static Fixture f;
    return f;
}

std::vector<std::string> Storescu(uint16_t port) {
    std::vector<std::string> args = {"storescu", "-aec", "BENCHSCP", "127.0.0.1", std::to_string(port)};
    args.insert(args.end(), F().files.paths.begin(), F().files.paths.end());
    return args;
}

bool RunStorescu(uint16_t port, bool pumping) {
    const pid_t pid = benchstore::Spawn(Storescu(port), false);
    int status = 0;
    if (pumping) {
        // the provider is this thread: serve until storescu has gone
        Fixture &f = F();
        const int before = f.closed;
        PumpUntil([&] { return f.closed > before; });
    }
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Finish(benchmark::State &st) {
    st.SetItemsProcessed(int64_t(st.iterations()) * kFiles);
    st.SetBytesProcessed(int64_t(st.iterations()) * kFiles * 140 * 140 * 2);
}

void BM_ControlUser_Storescp(benchmark::State &st) {
    Fixture &f = F();
    for (auto _ : st) {
        if (!f.SendAll()) return st.SkipWithError("the control's stores failed");
        st.PauseTiming();
        f.Clear();
        st.ResumeTiming();
    }
    Finish(st);
}

void BM_Storescu_Storescp(benchmark::State &st) {
    Fixture &f = F();
    for (auto _ : st) {
        if (!RunStorescu(f.storescpPort, false)) return st.SkipWithError("storescu failed");
        st.PauseTiming();
        f.Clear();
        st.ResumeTiming();
    }
    Finish(st);
}

void BM_Storescu_ControlProvider(benchmark::State &st) {
    Fixture &f = F();
    for (auto _ : st) {
        if (!RunStorescu(f.controlPort, true)) return st.SkipWithError("storescu failed");
        st.PauseTiming();
        f.Clear();
        st.ResumeTiming();
    }
    Finish(st);
}

BENCHMARK(BM_Storescu_Storescp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ControlUser_Storescp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Storescu_ControlProvider)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
