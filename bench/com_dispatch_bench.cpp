// Automation dispatch over a table of 600 long properties: a put and a get
// by DISPID through IDispatch::Invoke, and a name lookup through
// GetIDsOfNames, beside GLib's g_object_set_property, g_object_get_property
// and g_object_class_find_property on a GObject class with as many int
// properties, in the same run.
#include <yx/yxcom.h>

#include <benchmark/benchmark.h>
#include <glib-object.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

YX_COM_DEFINE_MODULE()

namespace {

const int kProps = 600;

std::u16string Name16(int i) {
    const std::string s = "Property" + std::to_string(i);
    return std::u16string(s.begin(), s.end());
}

// ---- the COM side: a dispatch table built like the generator's -----------------
struct Values {
    LONG v[kProps] = {};
};

template <int N> HRESULT Get(void *self, VARIANT *, VARIANT *r) {
    r->lVal = static_cast<Values *>(self)->v[N];
    return S_OK;
}
template <int N> HRESULT Put(void *self, VARIANT *a, VARIANT *) {
    static_cast<Values *>(self)->v[N] = a[0].lVal;
    return S_OK;
}
template <size_t... I> constexpr std::array<YxComTrampoline, sizeof...(I) * 2> Trampolines(std::index_sequence<I...>) {
    return {Get<static_cast<int>(I)>..., Put<static_cast<int>(I)>...};
}
const auto kCalls = Trampolines(std::make_index_sequence<kProps>());

const YxComParam kRhs[] = {{u"rhs", VT_I4, PARAMFLAG_FIN, nullptr, nullptr, nullptr}};

struct Table {
    std::vector<std::u16string> names;
    std::vector<YxComMember> members;
    YxComTypeLibData lib{};
    YxComTypeData type{};
    Table() {
        for (int i = 0; i < kProps; ++i) names.push_back(Name16(i));
        for (int i = 0; i < kProps; ++i) {
            members.push_back({names[i].c_str(), nullptr, i + 1, INVOKE_PROPERTYGET, YXCOM_MF_VAR, VT_I4, nullptr, 0,
                               nullptr, nullptr, kCalls[i], 0});
            members.push_back({names[i].c_str(), nullptr, i + 1, INVOKE_PROPERTYPUT, YXCOM_MF_VAR, VT_EMPTY, nullptr, 1,
                               kRhs, nullptr, kCalls[kProps + i], 0});
        }
        lib = {&IID_NULL, u"Bench", nullptr, 1, 0, 1, &type};
        type.kind = TKIND_DISPATCH;
        type.guid = &IID_NULL;
        type.name = u"IBench";
        type.nmembers = static_cast<USHORT>(members.size());
        type.members = members.data();
        type.lib = &lib;
    }
};
Table &TheTable() {
    static Table t;
    return t;
}

// An IDispatch whose Invoke is the generic one over the table.
struct Object : IDispatch {
    Values values;
    HRESULT QueryInterface(const IID &, void **) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT *) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const IID &, LPOLESTR *n, UINT c, LCID, DISPID *ids) override {
        return YxComDispGetIDsOfNames(&TheTable().type, n, c, ids);
    }
    HRESULT Invoke(DISPID id, const IID &, LCID, WORD f, DISPPARAMS *dp, VARIANT *r, EXCEPINFO *e, UINT *a) override {
        return YxComDispInvoke(&TheTable().type, &values, id, f, dp, r, e, a);
    }
};

void BM_ComPutByDispid(benchmark::State &state) {
    Object o;
    IDispatch *d = &o;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS dp = {&v, &put, 1, 1};
    int i = 0;
    for (auto _ : state) {
        v.lVal = i;
        benchmark::DoNotOptimize(d->Invoke(i % kProps + 1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &dp, nullptr, nullptr, nullptr));
        ++i;
    }
}
BENCHMARK(BM_ComPutByDispid);

void BM_ComGetByDispid(benchmark::State &state) {
    Object o;
    IDispatch *d = &o;
    DISPPARAMS dp = {nullptr, nullptr, 0, 0};
    VARIANT r;
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(d->Invoke(i % kProps + 1, IID_NULL, 0, DISPATCH_PROPERTYGET, &dp, &r, nullptr, nullptr));
        benchmark::DoNotOptimize(r.lVal);
        ++i;
    }
}
BENCHMARK(BM_ComGetByDispid);

void BM_ComFindName(benchmark::State &state) {
    Object o;
    IDispatch *d = &o;
    std::vector<std::u16string> names;
    for (int i = 0; i < kProps; ++i) names.push_back(Name16((i * 7) % kProps));
    DISPID id;
    int i = 0;
    for (auto _ : state) {
        LPOLESTR n = names[i % kProps].data();
        benchmark::DoNotOptimize(d->GetIDsOfNames(IID_NULL, &n, 1, 0, &id));
        ++i;
    }
}
BENCHMARK(BM_ComFindName);

// ---- the GLib side ---------------------------------------------------------------------
struct BenchObject {
    GObject parent;
    gint v[kProps];
};
struct BenchObjectClass {
    GObjectClass parent;
};
GParamSpec *g_specs[kProps + 1];

void SetProp(GObject *o, guint id, const GValue *value, GParamSpec *) {
    reinterpret_cast<BenchObject *>(o)->v[id - 1] = g_value_get_int(value);
}
void GetProp(GObject *o, guint id, GValue *value, GParamSpec *) {
    g_value_set_int(value, reinterpret_cast<BenchObject *>(o)->v[id - 1]);
}
void ClassInit(gpointer klass, gpointer) {
    auto *oc = G_OBJECT_CLASS(klass);
    oc->set_property = SetProp;
    oc->get_property = GetProp;
    g_specs[0] = nullptr;
    for (int i = 0; i < kProps; ++i) {
        const std::string n = "property" + std::to_string(i);
        g_specs[i + 1] = g_param_spec_int(n.c_str(), nullptr, nullptr, G_MININT, G_MAXINT, 0,
                                          G_PARAM_READWRITE);
    }
    g_object_class_install_properties(oc, kProps + 1, g_specs);
}
GType BenchType() {
    static GType t = g_type_register_static_simple(G_TYPE_OBJECT, "YxBenchObject", sizeof(BenchObjectClass), ClassInit,
                                                   sizeof(BenchObject), nullptr, GTypeFlags(0));
    return t;
}
std::vector<std::string> GNames() {
    std::vector<std::string> v;
    for (int i = 0; i < kProps; ++i) v.push_back("property" + std::to_string((i * 7) % kProps));
    return v;
}

void BM_GLibSetProperty(benchmark::State &state) {
    GObject *o = G_OBJECT(g_object_new(BenchType(), nullptr));
    const std::vector<std::string> names = GNames();
    GValue v = G_VALUE_INIT;
    g_value_init(&v, G_TYPE_INT);
    int i = 0;
    for (auto _ : state) {
        g_value_set_int(&v, i);
        g_object_set_property(o, names[i % kProps].c_str(), &v);
        ++i;
    }
    g_value_unset(&v);
    g_object_unref(o);
}
BENCHMARK(BM_GLibSetProperty);

void BM_GLibGetProperty(benchmark::State &state) {
    GObject *o = G_OBJECT(g_object_new(BenchType(), nullptr));
    const std::vector<std::string> names = GNames();
    GValue v = G_VALUE_INIT;
    g_value_init(&v, G_TYPE_INT);
    int i = 0;
    for (auto _ : state) {
        g_object_get_property(o, names[i % kProps].c_str(), &v);
        benchmark::DoNotOptimize(g_value_get_int(&v));
        ++i;
    }
    g_value_unset(&v);
    g_object_unref(o);
}
BENCHMARK(BM_GLibGetProperty);

void BM_GLibFindProperty(benchmark::State &state) {
    auto *klass = static_cast<GObjectClass *>(g_type_class_ref(BenchType()));
    const std::vector<std::string> names = GNames();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(g_object_class_find_property(klass, names[i % kProps].c_str()));
        ++i;
    }
    g_type_class_unref(klass);
}
BENCHMARK(BM_GLibFindProperty);

} // namespace
