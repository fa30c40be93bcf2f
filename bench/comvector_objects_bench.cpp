// The vector control's object wrapper and Realize beside the kernel calls
// they stand on, in the same run: X (i) of a 1,000-point polyline read
// through Invoke for every point beside Y_VecGetObject and Y_VecFreeObject
// called as often, and Realize into a 4000 x 3000 bitmap beside
// Y_VecRealize.
#include <benchmark/benchmark.h>
#include <yx/yxcomctl.h>
#include <yx/yxkernel.h>
#include <yx/yxveckernel.h>
#include <yxplat_testing.h>

#include "vectorlink.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Builds one control, one loaded drawing and one inserted polyline in a fixture shared by the
// benchmarks, then times the same work through Invoke and through the kernel. The fixture turns
// the numbers the control hands out into kernel pointers, so both sides work on the same drawing
// and the same object. Setup runs in a fixed order: registration, creation of the control, Load,
// then the polyline, whose handle is read after its insertion.
constexpr int kPoints = 1000, kW = 4000, kH = 3000;
constexpr DISPID kDispAddNewObject = 145, kDispPointCount = 18, kDispX = 9, kDispInsert = 32, kDispHObject = 33,
                 kDispVector = 25, kDispRealize = 50, kDispLoad = 23;

const char kFixtures[] = YX_SOURCE_DIR "/com/vector/tests/vector_fixtures.py";

VARIANT I4(LONG v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_I4;
    x.lVal = v;
    return x;
}

// Invoke with the arguments in declared order; a put when named.
HRESULT Call(IDispatch *d, DISPID id, WORD flags, std::initializer_list<VARIANT> args, VARIANT *out) {
    // DISPPARAMS holds arguments last to first, so the declared order is reversed here: {I4(3), x}
    // becomes {x, I4(3)}. There is room for four arguments at most.
    VARIANT rev[4];
    size_t n = 0;
    for (const VARIANT &a : args) rev[n++] = a;
    for (size_t i = 0; i < n / 2; ++i) std::swap(rev[i], rev[n - 1 - i]);
    // A put must name its new value DISPID_PROPERTYPUT. Named arguments come first in the array,
    // and the reversal has moved the value, which callers pass last, to that place; an index such
    // as the i of X stays positional.
    DISPID put = DISPID_PROPERTYPUT;
    const bool putting = flags & DISPATCH_PROPERTYPUT;
    DISPPARAMS dp{n ? rev : nullptr, putting ? &put : nullptr, static_cast<UINT>(n), putting ? 1u : 0u};
    // VariantInit forgets the old content without releasing it, so a caller that reuses one
    // VARIANT must first take over or clear any reference in it.
    VariantInit(out);
    return d->Invoke(id, IID_NULL, 0, flags, &dp, out, nullptr, nullptr);
}

struct Fixture {
    std::string dir;
    void *module = nullptr;
    IDispatch *control = nullptr, *polyline = nullptr;
    _VECTORHANDLE *drawing = nullptr;
    _VECTOROBJECT *desc = nullptr;
    Fixture() {
        // mkdtemp writes the generated name over the X's, hence a writable array and not a pointer
        // to a literal.
        char t[] = "/tmp/yxcomvecobjbench.XXXXXX";
        if (!mkdtemp(t)) std::abort();
        dir = t;
        // Set before the module is loaded and registered, so that both already see it.
        setenv("YX_REGISTRY_DIR", dir.c_str(), 1);
        YxTestSetScreen(32, 1920, 1200, nullptr, 0);
        CoInitialize(nullptr);
        module = dlopen(YX_COMVECTOR_SO, RTLD_NOW | RTLD_LOCAL);
        // A failed dlopen leaves reg null, as a missing symbol does, so the one test below covers
        // both.
        auto reg = module ? reinterpret_cast<HRESULT (*)()>(dlsym(module, "DllRegisterServer")) : nullptr;
        if (!reg || FAILED(reg())) std::abort();
        CLSID clsid{};
        if (FAILED(CLSIDFromProgID(u"YorlVector.YorlVectorCtrl", &clsid)) ||
            FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                    reinterpret_cast<void **>(&control))))
            std::abort();
        // a drawing ezdxf makes, for Realize
        std::string cmd = std::string("/usr/bin/python3 ") + kFixtures + " make " + dir;
        if (std::system(cmd.c_str()) != 0) std::abort();
        const std::string file = dir + "/flat.dxf";
        std::u16string wide(file.begin(), file.end());
        VARIANT name, out;
        VariantInit(&name);
        name.vt = VT_BSTR;
        name.bstrVal = SysAllocString(wide.c_str());
        if (FAILED(Call(control, kDispLoad, DISPATCH_METHOD, {name}, &out)) || out.iVal != 0) std::abort();
        VariantClear(&name);
        // the polyline, its points 0..999 along x, in the active layer
        if (FAILED(Call(control, kDispAddNewObject, DISPATCH_METHOD, {I4(VECTOR_POLYLINE)}, &out)) ||
            out.vt != VT_DISPATCH)
            std::abort();
        // The fixture takes over the reference held in out; the next Call overwrites out without
        // releasing it, and the destructor gives it back.
        polyline = out.pdispVal;
        // The count goes first, so that indexes 0 to 999 lie within it when the loop sets them.
        Call(polyline, kDispPointCount, DISPATCH_PROPERTYPUT, {I4(kPoints)}, &out);
        for (int i = 0; i < kPoints; ++i) {
            VARIANT x;
            VariantInit(&x);
            x.vt = VT_R8;
            // Point i gets x = i, so a pass that reads the values back unchanged adds 999 * 1000 /
            // 2 = 499,500 to the sum.
            x.dblVal = i;
            Call(polyline, kDispX, DISPATCH_PROPERTYPUT, {I4(i), x}, &out);
        }
        if (FAILED(Call(polyline, kDispInsert, DISPATCH_METHOD, {I4(-1)}, &out)) || out.iVal != 0) std::abort();
        Call(polyline, kDispHObject, DISPATCH_PROPERTYGET, {}, &out);
        // The property yields a LONG, not an address; the lookup needs the matching token kind to
        // find the pointer. Both pointers are borrowed: the destructor releases only the two
        // interfaces.
        desc = static_cast<_VECTOROBJECT *>(YxComPointerLookup(yxcom::kTokenVecObject, out.lVal));
        Call(control, kDispVector, DISPATCH_PROPERTYGET, {}, &out);
        drawing = static_cast<_VECTORHANDLE *>(YxComPointerLookup(yxcom::kTokenDrawing, out.lVal));
        if (!desc || !drawing) std::abort();
    }
    ~Fixture() {
        polyline->Release();
        control->Release();
        std::system(("rm -rf '" + dir + "'").c_str());
    }
};

Fixture &F() {
    // Built by the first benchmark that asks for it, before its timing loop, and reused by the
    // others.
    static Fixture f;
    return f;
}

void BM_WrapperXForEveryPoint(benchmark::State &state) {
    Fixture &f = F();
    double sum = 0;
    for (auto _ : state) {
        // One iteration covers all 1,000 reads, so a result of 1 ms means 1 microsecond per
        // Invoke.
        for (int i = 0; i < kPoints; ++i) {
            VARIANT out;
            if (FAILED(Call(f.polyline, kDispX, DISPATCH_PROPERTYGET, {I4(i)}, &out))) state.SkipWithError("X");
            sum += out.dblVal;
        }
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_WrapperXForEveryPoint)->Unit(benchmark::kMillisecond);

void BM_KernelGetFreeForEveryPoint(benchmark::State &state) {
    Fixture &f = F();
    double sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i) {
            // The record is filled and freed again for every point, so both calls are in the
            // measured time. The coordinate has to be read before the free.
            _VECTORCURVEOPENED rec{};
            if (Y_VecGetObject(f.drawing, f.desc, VECTOR_POLYLINE, &rec) != 1) state.SkipWithError("get");
            sum += rec.Point[i].x;
            Y_VecFreeObject(VECTOR_POLYLINE, &rec);
        }
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_KernelGetFreeForEveryPoint)->Unit(benchmark::kMillisecond);

// A 24-bit bitmap as a bare record the hand-over table knows.
struct Bitmap {
    // The handle is what the control is given, the locked address what the kernel is given; the
    // lock is held for the whole lifetime so that record stays valid.
    HGLOBAL handle = nullptr;
    struct_YORL_Bitmap *record = nullptr;
    Bitmap() {
        handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(struct_YORL_Bitmap));
        record = static_cast<struct_YORL_Bitmap *>(GlobalLock(handle));
        if (Y_CreateBitmap(record, 1, kW, kH, 24, 1, nullptr, BOTTOM_LEFT, nullptr, 0) != 1) std::abort();
        YxHandOverRecord(handle, YXHANDOVER_RECORD);
    }
    ~Bitmap() {
        // The table forgets the handle while it still exists. The pixels are freed through the
        // record, which needs the lock, and only then is the memory unlocked and freed.
        YxHandOverForget(handle);
        Y_FreeBitmap(record);
        GlobalUnlock(handle);
        GlobalFree(handle);
    }
};

void BM_ControlRealize(benchmark::State &state) {
    Fixture &f = F();
    // Made outside the loop, so creating the bitmap is not timed and each pass draws into the same
    // one.
    Bitmap b;
    const LONG value = static_cast<LONG>(reinterpret_cast<intptr_t>(b.handle));
    VARIANT erase;
    VariantInit(&erase);
    erase.vt = VT_BOOL;
    erase.boolVal = VARIANT_TRUE;
    for (auto _ : state) {
        VARIANT out;
        if (FAILED(Call(f.control, kDispRealize, DISPATCH_METHOD, {I4(value), erase}, &out)) || out.iVal != 0)
            state.SkipWithError("Realize");
    }
}
BENCHMARK(BM_ControlRealize)->Unit(benchmark::kMillisecond);

void BM_KernelRealize(benchmark::State &state) {
    // This is the control's own drawing, inserted polyline included, so both Realize benchmarks
    // have the same content to draw.
    Fixture &f = F();
    Bitmap b;
    for (auto _ : state)
        if (Y_VecRealize(b.record, f.drawing, 1) != 1) state.SkipWithError("Y_VecRealize");
}
BENCHMARK(BM_KernelRealize)->Unit(benchmark::kMillisecond);

} // namespace
