// The steps of a hostile page: values, members from the type information,
// and the calls, drawings and state loads a step line names.
#include "comfuzz.h"

#include "yxcom_testing.h"
#include "yxcom_testkit.h"
#include "yxplat_testing.h"

#include <yx/yxcomctl.h>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <sstream>

namespace comfuzz {
namespace {

std::u16string Wide(const std::string &s) { return std::u16string(s.begin(), s.end()); }
std::string Narrow(const OLECHAR *s) {
    std::string r;
    for (; s && *s; ++s) r += static_cast<char>(*s < 128 ? *s : '?');
    return r;
}
bool SameName(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// An object of no server: it answers IDispatch and nothing of it, as a page
// passes a wrong object where a picture, a font or another server's object
// belongs. It lives as long as the process.
class Foreign final : public IDispatch {
public:
    HRESULT QueryInterface(const IID &iid, void **pp) override {
        if (!pp) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *pp = static_cast<IDispatch *>(this);
            return S_OK;
        }
        *pp = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT *n) override { return n ? (*n = 0, S_OK) : E_POINTER; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo **pp) override { return pp ? (*pp = nullptr, E_NOTIMPL) : E_POINTER; }
    HRESULT GetIDsOfNames(const IID &, LPOLESTR *, UINT n, LCID, DISPID *ids) override {
        for (UINT i = 0; ids && i < n; ++i) ids[i] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID, const IID &, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *, UINT *) override {
        return DISP_E_MEMBERNOTFOUND;
    }
};
Foreign g_foreign;

// What a call's arguments hold besides the variants: by-reference storage
// of exactly its type's size on the heap (so a read past it is seen), freed
// after the call with whatever the callee wrote into it.
struct RefCell {
    VARTYPE base;
    std::unique_ptr<unsigned char[]> bytes;
};
struct CallHeap {
    std::vector<RefCell> cells;
    ~CallHeap() {
        for (RefCell &c : cells) {
            void *p = c.bytes.get();
            if (c.base == VT_VARIANT) VariantClear(static_cast<VARIANT *>(p));
            else if (c.base == VT_BSTR) SysFreeString(*static_cast<BSTR *>(p));
            else if (c.base == VT_DISPATCH || c.base == VT_UNKNOWN) {
                if (IUnknown *u = *static_cast<IUnknown **>(p)) u->Release();
            } else if (c.base & VT_ARRAY) SafeArrayDestroy(*static_cast<SAFEARRAY **>(p));
        }
    }
    void *Cell(VARTYPE base) {
        size_t n = 8;
        switch (base) {
        case VT_I1: case VT_UI1: n = 1; break;
        case VT_I2: case VT_UI2: case VT_BOOL: n = 2; break;
        case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: n = 4; break;
        case VT_VARIANT: n = sizeof(VARIANT); break;
        case VT_DECIMAL: n = sizeof(DECIMAL); break;
        default: break;
        }
        cells.push_back({base, std::make_unique<unsigned char[]>(n)});
        std::memset(cells.back().bytes.get(), 0, n);
        if (base == VT_VARIANT) VariantInit(reinterpret_cast<VARIANT *>(cells.back().bytes.get()));
        return cells.back().bytes.get();
    }
};

VARIANT Of(VARTYPE vt) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
}
VARIANT I4(LONG x) {
    VARIANT v = Of(VT_I4);
    v.lVal = x;
    return v;
}
VARIANT R8(double x) {
    VARIANT v = Of(VT_R8);
    v.dblVal = x;
    return v;
}
VARIANT Str(const std::u16string &s) {
    VARIANT v = Of(VT_BSTR);
    v.bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
    return v;
}
SAFEARRAY *Vector(VARTYPE vt, LONG lower, ULONG n) { return SafeArrayCreateVector(vt, lower, n); }

using Maker = std::function<VARIANT(CallHeap &, const std::vector<IDispatch *> &)>;
struct TokenDef {
    const char *name;
    char cls; // i integer, f float, s string, o object, a array, r by reference, m other
    Maker make;
};

VARIANT ByRef(CallHeap &h, VARTYPE base, const std::function<void(void *)> &fill) {
    void *p = h.Cell(base);
    fill(p);
    VARIANT v = Of(static_cast<VARTYPE>(VT_BYREF | base));
    v.byref = p;
    return v;
}

const std::vector<TokenDef> &Table() {
    static const std::vector<TokenDef> t = [] {
        std::vector<TokenDef> d;
        auto val = [&](const char *n, char c, VARIANT v) {
            d.push_back({n, c, [v](CallHeap &, const std::vector<IDispatch *> &) { return v; }});
        };
        auto i2 = [](SHORT x) { VARIANT v = Of(VT_I2); v.iVal = x; return v; };
        auto r4 = [](float x) { VARIANT v = Of(VT_R4); v.fltVal = x; return v; };
        auto i8 = [](LONGLONG x) { VARIANT v = Of(VT_I8); v.llVal = x; return v; };
        val("empty", 'm', Of(VT_EMPTY));
        val("null", 'm', Of(VT_NULL));
        {
            VARIANT v = Of(VT_ERROR);
            v.scode = DISP_E_PARAMNOTFOUND;
            val("missing", 'm', v);
            v.scode = E_FAIL;
            val("err:fail", 'm', v);
        }
        static const std::pair<const char *, LONG> kInts[] = {
            {"i4:0", 0},         {"i4:1", 1},           {"i4:-1", -1},       {"i4:2", 2},
            {"i4:255", 255},     {"i4:32767", 32767},   {"i4:-32768", -32768}, {"i4:65536", 65536},
            {"i4:2147483647", 2147483647}, {"i4:-2147483648", -2147483647 - 1}};
        for (const auto &[n, x] : kInts) val(n, 'i', I4(x));
        val("i2:32767", 'i', i2(32767));
        val("i2:-32768", 'i', i2(-32768));
        {
            VARIANT v = Of(VT_UI1);
            v.bVal = 255;
            val("ui1:255", 'i', v);
        }
        val("i8:max", 'i', i8(std::numeric_limits<LONGLONG>::max()));
        val("i8:min", 'i', i8(std::numeric_limits<LONGLONG>::min()));
        {
            VARIANT v = Of(VT_BOOL);
            v.boolVal = VARIANT_TRUE;
            val("bool:-1", 'i', v);
            v.boolVal = VARIANT_FALSE;
            val("bool:0", 'i', v);
        }
        val("r4:3.4e38", 'f', r4(3.4e38f));
        val("r4:-3.4e38", 'f', r4(-3.4e38f));
        val("r4:1e38", 'f', r4(1e38f));
        val("r4:-720", 'f', r4(-720.f));
        val("r4:0.5", 'f', r4(0.5f));
        val("r4:inf", 'f', r4(std::numeric_limits<float>::infinity()));
        val("r8:nan", 'f', R8(std::nan("")));
        val("r8:inf", 'f', R8(std::numeric_limits<double>::infinity()));
        val("r8:-inf", 'f', R8(-std::numeric_limits<double>::infinity()));
        val("r8:1e308", 'f', R8(1e308));
        val("r8:-0", 'f', R8(-0.0));
        val("r8:1", 'f', R8(1.0));
        val("r8:2147483648", 'f', R8(2147483648.0));
        val("r8:-2147483649", 'f', R8(-2147483649.0));
        {
            VARIANT v = Of(VT_CY);
            v.cyVal.int64 = std::numeric_limits<LONGLONG>::max();
            val("cy:max", 'f', v);
            v = Of(VT_DATE);
            v.date = 1e300;
            val("date:1e300", 'f', v);
        }
        // strings are made per call: a callee may keep or free nothing of them
        auto str = [&](const char *n, std::u16string s) {
            d.push_back({n, 's', [s](CallHeap &, const std::vector<IDispatch *> &) { return Str(s); }});
        };
        str("bstr:a", u"a");
        str("bstr:", u"");
        d.push_back({"bstr:null", 's', [](CallHeap &, const std::vector<IDispatch *> &) { return Of(VT_BSTR); }});
        str("bstr:64k", std::u16string(65536, u'A'));
        str("bstr:-1", u"-1");
        str("bstr:2147483648", u"2147483648");
        str("bstr:nan", u"NaN");
        str("bstr:%n%s", u"%n%s%x%n");
        str("bstr:1e400", u"1e400");
        auto obj = [&](const char *n, VARTYPE vt, IDispatch *p) {
            d.push_back({n, 'o', [vt, p](CallHeap &, const std::vector<IDispatch *> &) {
                             VARIANT v = Of(vt);
                             v.pdispVal = p;
                             if (p) p->AddRef();
                             return v;
                         }});
        };
        obj("disp:null", VT_DISPATCH, nullptr);
        obj("unk:null", VT_UNKNOWN, nullptr);
        obj("disp:foreign", VT_DISPATCH, &g_foreign);
        obj("unk:foreign", VT_UNKNOWN, &g_foreign);
        for (int k = 0; k < 3; ++k) {
            static const char *kObj[] = {"obj:0", "obj:1", "obj:2"};
            d.push_back({kObj[k], 'o', [k](CallHeap &, const std::vector<IDispatch *> &objects) {
                             VARIANT v = Of(VT_DISPATCH);
                             v.pdispVal = static_cast<size_t>(k) < objects.size() ? objects[k] : nullptr;
                             if (v.pdispVal) v.pdispVal->AddRef();
                             return v;
                         }});
        }
        auto arr = [&](const char *n, std::function<SAFEARRAY *()> make, VARTYPE elem) {
            d.push_back({n, 'a', [make, elem](CallHeap &, const std::vector<IDispatch *> &) {
                             VARIANT v = Of(static_cast<VARTYPE>(VT_ARRAY | elem));
                             v.parray = make();
                             if (!v.parray) v.vt = VT_EMPTY;
                             return v;
                         }});
        };
        arr("arr:ui1[0]", [] { return Vector(VT_UI1, 0, 0); }, VT_UI1);
        arr("arr:ui1[16]", [] {
            SAFEARRAY *a = Vector(VT_UI1, 0, 16);
            void *p = nullptr;
            if (a && SafeArrayAccessData(a, &p) == S_OK) {
                for (int i = 0; i < 16; ++i) static_cast<BYTE *>(p)[i] = static_cast<BYTE>(i * 17);
                SafeArrayUnaccessData(a);
            }
            return a;
        }, VT_UI1);
        arr("arr:ui1[2x2]", [] {
            SAFEARRAYBOUND b[2] = {{2, 0}, {2, 0}};
            return SafeArrayCreate(VT_UI1, 2, b);
        }, VT_UI1);
        arr("arr:i4[4@-3]", [] {
            SAFEARRAY *a = Vector(VT_I4, -3, 4);
            void *p = nullptr;
            if (a && SafeArrayAccessData(a, &p) == S_OK) {
                for (int i = 0; i < 4; ++i) static_cast<LONG *>(p)[i] = i % 2 ? -2147483647 - 1 : 2147483647;
                SafeArrayUnaccessData(a);
            }
            return a;
        }, VT_I4);
        arr("arr:bstr[3]", [] {
            SAFEARRAY *a = Vector(VT_BSTR, 0, 3);
            LONG i = 1;
            BSTR s = SysAllocString(u"x");
            if (a) SafeArrayPutElement(a, &i, s);
            SysFreeString(s);
            return a;
        }, VT_BSTR);
        arr("arr:var[2]", [] {
            SAFEARRAY *a = Vector(VT_VARIANT, 0, 2);
            LONG i = 1;
            VARIANT v = R8(std::nan(""));
            if (a) SafeArrayPutElement(a, &i, &v);
            return a;
        }, VT_VARIANT);
        arr("arr:r8[1]", [] { return Vector(VT_R8, 0, 1); }, VT_R8);
        arr("arr:disp[1]", [] { return Vector(VT_DISPATCH, 0, 1); }, VT_DISPATCH);
        auto ref = [&](const char *n, VARTYPE base, std::function<void(void *)> fill) {
            d.push_back({n, 'r', [base, fill](CallHeap &h, const std::vector<IDispatch *> &) {
                             return ByRef(h, base, fill);
                         }});
        };
        ref("ref:ui1", VT_UI1, [](void *p) { *static_cast<BYTE *>(p) = 1; });
        ref("ref:i2", VT_I2, [](void *p) { *static_cast<SHORT *>(p) = -1; });
        ref("ref:i4", VT_I4, [](void *p) { *static_cast<LONG *>(p) = 1; });
        ref("ref:i4max", VT_I4, [](void *p) { *static_cast<LONG *>(p) = 2147483647; });
        ref("ref:r4", VT_R4, [](void *p) { *static_cast<float *>(p) = -3.4e38f; });
        ref("ref:r8", VT_R8, [](void *p) { *static_cast<double *>(p) = std::nan(""); });
        ref("ref:bstr", VT_BSTR, [](void *p) { *static_cast<BSTR *>(p) = SysAllocString(u"7"); });
        ref("ref:bool", VT_BOOL, [](void *p) { *static_cast<VARIANT_BOOL *>(p) = VARIANT_TRUE; });
        ref("ref:var", VT_VARIANT, [](void *p) { *static_cast<VARIANT *>(p) = I4(2147483647); });
        ref("ref:disp", VT_DISPATCH, [](void *) {});
        ref("ref:arr", static_cast<VARTYPE>(VT_ARRAY | VT_UI1),
            [](void *p) { *static_cast<SAFEARRAY **>(p) = Vector(VT_UI1, 0, 1); });
        return d;
    }();
    return t;
}

const TokenDef *Find(const std::string &name) {
    for (const TokenDef &t : Table())
        if (name == t.name) return &t;
    return nullptr;
}

// The value a token names for a parameter declared as `declared`; "out" is
// a by-reference holder of exactly the declared type.
bool MakeArg(const std::string &tok, VARTYPE declared, CallHeap &heap, const std::vector<IDispatch *> &objects,
             VARIANT *out) {
    if (tok == "out") {
        const VARTYPE base = (declared & VT_BYREF) ? static_cast<VARTYPE>(declared & ~VT_BYREF) : declared;
        *out = ByRef(heap, base, [](void *) {});
        return true;
    }
    const TokenDef *t = Find(tok);
    if (!t) return false;
    *out = t->make(heap, objects);
    return true;
}

VARTYPE Declared(ITypeInfo *ti, const TYPEDESC &td, int depth = 0) {
    if (depth > 4) return VT_VARIANT;
    switch (td.vt) {
    case VT_PTR: {
        if (!td.lptdesc) return VT_VARIANT;
        const VARTYPE b = Declared(ti, *td.lptdesc, depth + 1);
        // an interface pointer is the interface itself
        if (td.lptdesc->vt == VT_USERDEFINED && (b == VT_DISPATCH || b == VT_UNKNOWN)) return b;
        return static_cast<VARTYPE>(VT_BYREF | b);
    }
    case VT_SAFEARRAY:
        return td.lptdesc ? static_cast<VARTYPE>(VT_ARRAY | (Declared(ti, *td.lptdesc, depth + 1) & ~VT_BYREF))
                          : static_cast<VARTYPE>(VT_ARRAY | VT_VARIANT);
    case VT_USERDEFINED: {
        ITypeInfo *ref = nullptr;
        if (FAILED(ti->GetRefTypeInfo(td.hreftype, &ref)) || !ref) return VT_DISPATCH;
        TYPEATTR *a = nullptr;
        VARTYPE r = VT_DISPATCH;
        if (SUCCEEDED(ref->GetTypeAttr(&a)) && a) {
            if (a->typekind == TKIND_ENUM) r = VT_I4;
            else if (a->typekind == TKIND_ALIAS) r = Declared(ref, a->tdescAlias, depth + 1);
            else if (a->typekind == TKIND_DISPATCH || a->typekind == TKIND_INTERFACE) r = VT_DISPATCH;
            ref->ReleaseTypeAttr(a);
        }
        ref->Release();
        return r;
    }
    default: return td.vt;
    }
}

bool IsBaseMethod(const std::string &n) {
    static const char *k[] = {"QueryInterface", "AddRef", "Release", "GetTypeInfoCount",
                              "GetTypeInfo",    "GetIDsOfNames", "Invoke"};
    for (const char *x : k)
        if (n == x) return true;
    return false;
}

std::vector<Member> ReadMembers(IDispatch *d) {
    std::vector<Member> out;
    ITypeInfo *ti = nullptr;
    if (FAILED(d->GetTypeInfo(0, 0x409, &ti)) || !ti) return out;
    TYPEATTR *a = nullptr;
    if (FAILED(ti->GetTypeAttr(&a)) || !a) {
        ti->Release();
        return out;
    }
    for (UINT i = 0; i < a->cFuncs; ++i) {
        FUNCDESC *f = nullptr;
        if (FAILED(ti->GetFuncDesc(i, &f)) || !f) continue;
        BSTR name = nullptr;
        UINT got = 0;
        ti->GetNames(f->memid, &name, 1, &got);
        Member m;
        m.name = Narrow(name);
        SysFreeString(name);
        m.id = f->memid;
        m.kind = static_cast<WORD>(f->invkind);
        for (SHORT k = 0; k < f->cParams; ++k) {
            const ELEMDESC &e = f->lprgelemdescParam[k];
            if (e.paramdesc.wParamFlags & PARAMFLAG_FRETVAL) continue;
            m.params.push_back(Declared(ti, e.tdesc));
            m.outOnly.push_back((e.paramdesc.wParamFlags & PARAMFLAG_FOUT) && !(e.paramdesc.wParamFlags & PARAMFLAG_FIN));
        }
        ti->ReleaseFuncDesc(f);
        if (!m.name.empty() && !IsBaseMethod(m.name)) out.push_back(std::move(m));
    }
    for (UINT i = 0; i < a->cVars; ++i) {
        VARDESC *v = nullptr;
        if (FAILED(ti->GetVarDesc(i, &v)) || !v) continue;
        BSTR name = nullptr;
        UINT got = 0;
        ti->GetNames(v->memid, &name, 1, &got);
        Member m;
        m.name = Narrow(name);
        SysFreeString(name);
        m.id = v->memid;
        const VARTYPE vt = Declared(ti, v->elemdescVar.tdesc);
        ti->ReleaseVarDesc(v);
        if (m.name.empty()) continue;
        m.kind = INVOKE_PROPERTYGET;
        out.push_back(m);
        m.kind = INVOKE_PROPERTYPUT; // read-only ones too: the refusal is a path
        m.params = {vt};
        m.outOnly = {false};
        out.push_back(m);
    }
    ti->ReleaseTypeAttr(a);
    ti->Release();
    return out;
}

WORD KindOf(const std::string &s) {
    if (s == "call") return INVOKE_FUNC;
    if (s == "get") return INVOKE_PROPERTYGET;
    if (s == "put") return INVOKE_PROPERTYPUT;
    if (s == "putref") return INVOKE_PROPERTYPUTREF;
    return 0;
}

// The object drawn by its view onto a 64 x 64 memory page.
void Draw(IUnknown *object) {
    IViewObject *view = nullptr;
    if (!object || FAILED(object->QueryInterface(IID_IViewObject, reinterpret_cast<void **>(&view)))) return;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 64;
    bi.bmiHeader.biHeight = -64;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(dib));
    const RECTL bounds{0, 0, 64, 64};
    view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(reinterpret_cast<HGDIOBJ>(dib));
    view->Release();
}

void Pump() {
    YxTestAdvanceClock(50);
    YxTestPump();
}

size_t ResidentMb() {
    FILE *f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long size = 0, resident = 0;
    const int n = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    return n == 2 ? resident * static_cast<size_t>(sysconf(_SC_PAGESIZE)) / (1024 * 1024) : 0;
}

} // namespace

const std::vector<std::string> &AllTokens() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const TokenDef &t : Table()) n.push_back(t.name);
        return n;
    }();
    return names;
}

std::vector<std::string> TokensFor(VARTYPE declared) {
    std::string want;
    const VARTYPE base = static_cast<VARTYPE>(declared & ~VT_BYREF);
    if (declared & VT_BYREF) want = "r";
    else if (base & VT_ARRAY) want = "a";
    else switch (base) {
        case VT_R4: case VT_R8: case VT_DATE: case VT_CY: case VT_DECIMAL: want = "fi"; break;
        case VT_BSTR: want = "s"; break;
        case VT_DISPATCH: case VT_UNKNOWN: want = "o"; break;
        case VT_VARIANT: want = "ifsoarm"; break;
        default: want = "i"; break;
        }
    std::vector<std::string> out;
    for (const TokenDef &t : Table())
        if (want.find(t.cls) != std::string::npos) out.push_back(t.name);
    if (declared & VT_BYREF) out.push_back("out");
    return out;
}

bool SameReference(const std::string &token, VARTYPE declared) {
    if (token == "out") return true;
    static const std::map<std::string, VARTYPE> bases = {
        {"ref:ui1", VT_UI1}, {"ref:i2", VT_I2},     {"ref:i4", VT_I4},     {"ref:i4max", VT_I4},
        {"ref:r4", VT_R4},   {"ref:r8", VT_R8},     {"ref:bstr", VT_BSTR}, {"ref:bool", VT_BOOL},
        {"ref:var", VT_VARIANT}, {"ref:disp", VT_DISPATCH}, {"ref:arr", static_cast<VARTYPE>(VT_ARRAY | VT_UI1)}};
    auto it = bases.find(token);
    return it != bases.end() && (declared & VT_BYREF) && it->second == (declared & ~VT_BYREF);
}

std::string NeutralToken(VARTYPE declared) {
    if (declared & VT_BYREF) return "out";
    if (declared & VT_ARRAY) return "arr:ui1[16]";
    switch (declared) {
    case VT_R4: case VT_R8: case VT_DATE: case VT_CY: case VT_DECIMAL: return "r8:1";
    case VT_BSTR: return "bstr:a";
    case VT_BOOL: return "bool:0";
    case VT_DISPATCH: case VT_UNKNOWN: return "disp:null";
    default: return "i4:1";
    }
}

void Mutate(std::string &b, uint64_t seed) {
    std::mt19937_64 rng(seed);
    static const unsigned char kOdd[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0xFE, 0x10, 0x40};
    const int steps = 1 + static_cast<int>(rng() % 4);
    for (int s = 0; s < steps; ++s) {
        const size_t n = b.size();
        switch (rng() % 6) {
        case 0:
            if (n) b[rng() % n] = static_cast<char>(b[rng() % n] ^ (1u << (rng() % 8)));
            break;
        case 1:
            if (n) b[rng() % n] = static_cast<char>(kOdd[rng() % sizeof kOdd]);
            break;
        case 2:
            if (n) b.resize(rng() % n);
            break;
        case 3:
            if (n) {
                const size_t at = rng() % n, len = std::min<size_t>(1 + rng() % 64, n - at);
                const std::string piece = b.substr(at, len);
                b.insert(rng() % (n + 1), piece);
            }
            break;
        case 4: b.insert(n ? rng() % (n + 1) : 0, 1, static_cast<char>(rng())); break;
        default:
            if (n >= 4) { // a 32-bit field made large
                const size_t at = rng() % (n - 3);
                const uint32_t big[] = {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x00010000u};
                const uint32_t v = big[rng() % 4];
                std::memcpy(&b[at], &v, 4);
            }
            break;
        }
    }
}

std::vector<ClassEntry> RegisteredClasses(const std::string &registryDir, const std::string &modulePath) {
    std::ifstream f(registryDir + "/registry.reg", std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    const YxComRegistryKeys keys = YxComParseRegistry(s.str());
    auto text = [](const std::string &v) {
        std::string r;
        const size_t b = v.find('"'), e = v.rfind('"');
        if (b == std::string::npos || e <= b) return r;
        for (size_t i = b + 1; i < e; ++i) {
            if (v[i] == '\\' && i + 1 < e) ++i;
            r += v[i];
        }
        return r;
    };
    const std::string prefix = "HKEY_CLASSES_ROOT\\CLSID\\";
    std::vector<ClassEntry> out;
    for (const auto &[key, values] : keys) {
        if (key.compare(0, prefix.size(), prefix) != 0) continue;
        const size_t end = key.find('\\', prefix.size());
        if (end == std::string::npos || key.substr(end + 1) != "InprocServer32") continue;
        auto at = values.find("@");
        if (at == values.end() || text(at->second) != modulePath) continue;
        const std::string clsid = key.substr(0, end);
        // a class without a ProgID (made by other objects, or a page)
        // goes by its CLSID
        auto pid = keys.find(clsid + "\\ProgID");
        ClassEntry c;
        if (pid != keys.end() && pid->second.count("@")) c.progId = text(pid->second.at("@"));
        else c.progId = clsid.substr(prefix.size());
        c.control = keys.count(clsid + "\\Control") != 0;
        if (!c.progId.empty()) out.push_back(c);
    }
    std::sort(out.begin(), out.end(), [](const ClassEntry &a, const ClassEntry &b) { return a.progId < b.progId; });
    return out;
}

struct Session::Impl {
    ClassEntry cls;
    int fd;
    std::unique_ptr<YxComTestHost> host;
    IUnknown *plain = nullptr;
    std::vector<std::vector<Member>> members;
    std::vector<bool> read;
    // the saved state of a new instance, made on the first load step
    bool saved = false;
    std::string stream, storage;
    std::vector<std::pair<std::u16string, VARIANT>> bag;
    size_t steps = 0;

    ~Impl() {
        for (auto &p : bag) VariantClear(&p.second);
    }
    void Log(const std::string &line) const {
        if (fd < 0) return;
        const std::string l = line + "\n";
        ssize_t w = ::write(fd, l.data(), l.size());
        (void)w;
    }
    void Save() {
        if (saved) return;
        saved = true;
        YxComTestHost a;
        a.KeepEvents(false);
        if (FAILED(a.Create(Wide(cls.progId).c_str(), "YxComFuzzHost", 160, 120))) return;
        if (SUCCEEDED(a.SaveStream())) stream = a.StreamBytes();
        if (SUCCEEDED(a.SaveStorage())) storage = a.StorageBytes();
        if (SUCCEEDED(a.SaveBag()))
            for (auto &p : a.Bag()) {
                VARIANT c;
                VariantInit(&c);
                VariantCopy(&c, &p.second);
                bag.emplace_back(p.first, c);
            }
        a.Destroy();
    }
    void Load(const std::string &what, uint64_t seed) {
        Save();
        YxComTestHost b;
        b.KeepEvents(false);
        YxComTestHost::Saved from = YxComTestHost::Saved::Stream;
        if (what == "stream") {
            if (stream.empty()) return;
            std::string m = stream;
            Mutate(m, seed);
            b.SetStreamBytes(m);
        } else if (what == "storage") {
            if (storage.empty()) return;
            std::string m = storage;
            Mutate(m, seed);
            b.SetStorageBytes(m);
            from = YxComTestHost::Saved::Storage;
        } else {
            if (bag.empty()) return;
            // values of other types and limits, names dropped or doubled
            std::mt19937_64 rng(seed);
            auto &target = b.Bag();
            for (auto &p : bag) {
                VARIANT c;
                VariantInit(&c);
                VariantCopy(&c, &p.second);
                target.emplace_back(p.first, c);
            }
            const std::vector<std::string> values = TokensFor(VT_VARIANT);
            const int edits = 1 + static_cast<int>(rng() % 4);
            for (int e = 0; e < edits && !target.empty(); ++e) {
                const size_t i = rng() % target.size();
                switch (rng() % 4) {
                case 0:
                    VariantClear(&target[i].second);
                    target.erase(target.begin() + static_cast<long>(i));
                    break;
                case 1: {
                    VARIANT c;
                    VariantInit(&c);
                    VariantCopy(&c, &target[i].second);
                    target.emplace_back(target[i].first, c);
                    break;
                }
                default: {
                    CallHeap heap;
                    VARIANT v;
                    VariantInit(&v);
                    // a bag holds values, not references to the caller's storage
                    std::string tok = values[rng() % values.size()];
                    if (tok.rfind("obj:", 0) == 0) tok = "disp:foreign";
                    if (tok.rfind("ref:", 0) == 0) tok = "empty";
                    MakeArg(tok, VT_VARIANT, heap, {}, &v);
                    VariantClear(&target[i].second);
                    target[i].second = v;
                    break;
                }
                }
            }
            from = YxComTestHost::Saved::Bag;
        }
        if (SUCCEEDED(b.Create(Wide(cls.progId).c_str(), "YxComFuzzHost", 160, 120, nullptr, from))) {
            Draw(b.Control());
            Pump();
        }
        b.Destroy();
    }
};

Session::Session(const ClassEntry &cls, int logFd) : m_impl(std::make_unique<Impl>()) {
    m_impl->cls = cls;
    m_impl->fd = logFd;
    m_impl->Log("class " + cls.progId);
    IDispatch *d = nullptr;
    if (cls.control && cls.progId[0] != '{') {
        m_impl->host = std::make_unique<YxComTestHost>();
        m_impl->host->KeepEvents(false);
        if (SUCCEEDED(m_impl->host->Create(Wide(cls.progId).c_str(), "YxComFuzzHost", 160, 120)) &&
            m_impl->host->Dispatch()) {
            d = m_impl->host->Dispatch();
            d->AddRef();
        } else {
            m_impl->host.reset();
        }
    }
    if (!d) {
        CLSID clsid;
        const std::u16string id = Wide(cls.progId);
        if (SUCCEEDED(id[0] == u'{' ? CLSIDFromString(id.c_str(), &clsid) : CLSIDFromProgID(id.c_str(), &clsid)))
            CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void **>(&d));
    }
    if (d) {
        m_objects.push_back(d);
        m_impl->members.emplace_back();
        m_impl->read.push_back(false);
    }
}

Session::~Session() { Release(); }

size_t Session::Steps() const { return m_impl->steps; }

void Session::Release() {
    for (IDispatch *d : m_objects) d->Release();
    m_objects.clear();
    if (m_impl->host) {
        m_impl->host->Destroy();
        m_impl->host.reset();
    }
}

const std::vector<Member> &Session::Members(size_t object) {
    if (!m_impl->read[object]) {
        m_impl->read[object] = true;
        m_impl->members[object] = ReadMembers(m_objects[object]);
    }
    return m_impl->members[object];
}

namespace {
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));
void Hung(int) {
    static const char text[] = "comfuzz: a step gave no answer; where it was:\n";
    ssize_t w = ::write(2, text, sizeof text - 1);
    (void)w;
    if (__sanitizer_print_stack_trace) __sanitizer_print_stack_trace();
    signal(SIGALRM, SIG_DFL);
    raise(SIGALRM);
}
unsigned StepSeconds() {
    const char *e = std::getenv("YX_COMFUZZ_STEP_SECONDS");
    return e && *e ? static_cast<unsigned>(std::atoi(e)) : 20u;
}
} // namespace

bool Session::Step(const std::string &line) {
    // a step that does not end is a hang: the alarm ends the process with
    // where it was, and the log names the step
    static const unsigned seconds = StepSeconds();
    signal(SIGALRM, Hung);
    alarm(seconds);
    static const bool trace = std::getenv("YX_COMFUZZ_TRACE") != nullptr;
    const auto start = std::chrono::steady_clock::now();
    const bool ran = Run(line);
    alarm(0);
    if (trace)
        std::fprintf(stderr, "%8.1f ms  %s\n",
                     std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
                     line.substr(0, 160).c_str());
    return ran;
}

bool Session::Run(const std::string &line) {
    Impl &s = *m_impl;
    if (++s.steps % 32 == 0 && ResidentMb() > 3072) {
        s.Log("# resident memory past 3 GiB");
        std::fprintf(stderr, "comfuzz: resident memory past 3 GiB after: %s\n", line.c_str());
        std::abort();
    }
    std::istringstream in(line);
    std::string head;
    in >> head;
    if (head.empty() || m_objects.empty()) return false;
    if (head[0] == '!') {
        s.Log(line);
        const std::string what = head.substr(1);
        if (what == "draw") Draw(m_objects[0]);
        else if (what == "pump") Pump();
        else if (what == "stream" || what == "storage" || what == "bag") {
            uint64_t seed = 0;
            in >> seed;
            if (s.cls.control) s.Load(what, seed);
        } else return false;
        return true;
    }
    if (head[0] != '@') return false;
    const size_t obj = static_cast<size_t>(std::strtoul(head.c_str() + 1, nullptr, 10));
    std::string kind, name;
    in >> kind >> name;
    if (obj >= m_objects.size() || !KindOf(kind)) return false;
    const Member *m = nullptr;
    for (const Member &c : Members(obj))
        if (c.kind == KindOf(kind) && SameName(c.name, name)) m = &c;
    if (!m) return false;
    std::vector<std::string> toks;
    for (std::string t; in >> t;) toks.push_back(t);
    if (toks.size() != m->params.size()) return false;
    s.Log(line);

    CallHeap heap;
    std::vector<VARIANT> args(toks.size());
    for (size_t k = 0; k < toks.size(); ++k)
        if (!MakeArg(toks[k], m->params[k], heap, m_objects, &args[k])) {
            for (size_t j = 0; j < k; ++j) VariantClear(&args[j]);
            return false;
        }
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPID put = DISPID_PROPERTYPUT;
    const bool putting = m->kind == INVOKE_PROPERTYPUT || m->kind == INVOKE_PROPERTYPUTREF;
    DISPPARAMS dp{reversed.empty() ? nullptr : reversed.data(), putting ? &put : nullptr,
                  static_cast<UINT>(reversed.size()), putting ? 1u : 0u};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO ex{};
    UINT argErr = 0;
    IDispatch *d = m_objects[obj];
    d->AddRef(); // a member may drop the caller's last other reference
    d->Invoke(m->id, IID_NULL, 0x409, m->kind, &dp, &result, &ex, &argErr);
    d->Release();
    SysFreeString(ex.bstrSource);
    SysFreeString(ex.bstrDescription);
    SysFreeString(ex.bstrHelpFile);
    // by-value arguments stay the caller's; what a member wrote through a
    // reference is freed with its cell
    for (VARIANT &v : args)
        if (!(v.vt & VT_BYREF)) VariantClear(&v);
    // objects a member answers join the pool, each once
    if ((result.vt == VT_DISPATCH || result.vt == VT_UNKNOWN) && result.punkVal && m_objects.size() < 8) {
        IDispatch *nd = nullptr;
        if (SUCCEEDED(result.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&nd))) && nd) {
            IUnknown *id1 = nullptr;
            nd->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&id1));
            bool known = false;
            for (IDispatch *o : m_objects) {
                IUnknown *id2 = nullptr;
                o->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&id2));
                known |= id1 == id2;
                if (id2) id2->Release();
            }
            if (id1) id1->Release();
            if (known) {
                nd->Release();
            } else {
                m_objects.push_back(nd);
                s.members.emplace_back();
                s.read.push_back(false);
            }
        }
    }
    VariantClear(&result);
    return true;
}

uint64_t Seed() {
    const char *e = std::getenv("YX_COMFUZZ_SEED");
    return e && *e ? std::strtoull(e, nullptr, 0) : 148;
}

uint64_t Fnv(const std::string &s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

std::vector<std::string> ReadLines(const std::string &path) {
    std::vector<std::string> out;
    std::ifstream f(path);
    for (std::string l; std::getline(f, l);) out.push_back(l);
    return out;
}

namespace {
void WriteFile(const char *path, const std::string &text) {
    const int fd = open(path, O_WRONLY);
    if (fd < 0) return;
    ssize_t w = ::write(fd, text.data(), text.size());
    (void)w;
    close(fd);
}
// A network of the child's own with only the loopback in it: a host name
// or address made of a hostile value goes nowhere (and fails at once)
// instead of leaving the machine. Without user namespaces the platform's
// short internet timeouts still bound the wait.
void OwnNetwork() {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return;
    WriteFile("/proc/self/setgroups", "deny");
    WriteFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1");
    WriteFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return;
    ifreq r{};
    std::strncpy(r.ifr_name, "lo", sizeof r.ifr_name - 1);
    if (ioctl(s, SIOCGIFFLAGS, &r) == 0) {
        r.ifr_flags = static_cast<short>(r.ifr_flags | IFF_UP | IFF_RUNNING);
        ioctl(s, SIOCSIFFLAGS, &r);
    }
    close(s);
}
} // namespace

// The body in a child of its own, with its scratch folder (registry and
// working folder), its own network, a memory cap and a time limit.
Outcome RunChild(const std::function<int(const std::string &registry, int fd)> &body, int seconds, bool quiet) {
    char tmpl[] = "/tmp/yxcomfuzzXXXXXX";
    const char *dir = mkdtemp(tmpl);
    Outcome o;
    if (!dir) {
        o.how = "no scratch folder";
        return o;
    }
    const std::string root = dir, logPath = root + "/steps.log";
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        // what the child reports is kept, to name its fault
        const int err = open((root + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err >= 0) dup2(err, 2);
#ifndef __SANITIZE_ADDRESS__
        // the address sanitizer reserves its shadow, so there the cap is its
        // own (max_allocation_size_mb, set by the test) and the resident check
        rlimit cap{4ull << 30, 4ull << 30};
        setrlimit(RLIMIT_AS, &cap);
#endif
        OwnNetwork();
        YxTestSetInternetTimeouts(250, 250);
        // waits measured on the tick count end (the clock stands still otherwise)
        YxTestSetClockStep(1);
        mkdir((root + "/work").c_str(), 0700);
        if (chdir((root + "/work").c_str()) != 0) _exit(2);
        setenv("YX_REGISTRY_DIR", root.c_str(), 1);
        const int fd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
        // an exception that leaves a member crosses the COM boundary: a
        // fault, and never a way back into the test program
        int rc = 0;
        try {
            rc = body(root, fd);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "comfuzz: an exception left a member: %s\n", e.what());
            rc = 5;
        } catch (...) {
            std::fprintf(stderr, "comfuzz: an exception left a member\n");
            rc = 5;
        }
        close(fd);
        std::fflush(stdout);
        std::exit(rc);
    }
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool hung = false;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            hung = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    o.log = ReadLines(logPath);
    for (const std::string &l : ReadLines(root + "/stderr.txt")) {
        if (!quiet) std::fprintf(stderr, "%s\n", l.c_str());
        if (!o.fault.empty()) continue;
        // the first place a sanitizer names, or the hang
        const size_t rt = l.find(": runtime error:");
        if (rt != std::string::npos) o.fault = l.substr(0, rt);
        else if (l.rfind("SUMMARY: ", 0) == 0) o.fault = l.substr(9);
        else if (l.find("a step gave no answer") != std::string::npos) o.fault = "hang";
        else if (l.find("an exception left a member") != std::string::npos) o.fault = l.substr(l.find("an exception"));
    }
    std::system(("rm -rf '" + root + "'").c_str());
    if (hung) o.how = "no answer in " + std::to_string(seconds) + " s";
    else if (WIFSIGNALED(status)) o.how = std::string("signal ") + strsignal(WTERMSIG(status));
    else if (WEXITSTATUS(status) == 23) o.how = "a leak (exit 23)";
    else if (WEXITSTATUS(status) == 24) o.how = "objects left alive (exit 24)";
    else if (WEXITSTATUS(status) == 5) o.how = "an exception left a member (exit 5)";
    else if (WEXITSTATUS(status) != 0) o.how = "exit " + std::to_string(WEXITSTATUS(status));
    o.clean = !hung && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return o;
}

} // namespace comfuzz
