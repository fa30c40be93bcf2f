// Creating the main control and loading its stored properties from a
// compound file, beside GLib creating an object with as many typed
// properties and setting them from a GKeyFile that holds the same values,
// in the same run.
#include "ocx.h"

#include <benchmark/benchmark.h>
#include <glib-object.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

// Times a control's creation and load against the same job done with GLib, and builds the shared
// input itself. On first use Fixture saves a fresh control to a compound file, reads the entries
// back and writes the last 131 of them to a key file, keeping each name and type in props. That
// list ties the GLib side together: Init, ClassInit, Finalize and the timed loop walk it in the
// same order, with property id i + 1 standing for values[i]. The timed loops only read the two
// files, which the fixture removes at exit.
YX_EXTERN_C HRESULT DllGetClassObject(const CLSID &clsid, const IID &iid, void **ppv);

namespace {

// The control's own stored entries, after the frame's records.
const size_t kEntries = 131;

struct Fixture {
    std::string dir, storage, keys;
    std::vector<std::pair<std::string, VARTYPE>> props; // the entries, in stored order
    IClassFactory *factory = nullptr;

    Fixture() {
        char tmpl[] = "/tmp/yxocxbench.XXXXXX";
        dir = mkdtemp(tmpl);
        storage = dir + "/control.stg";
        keys = dir + "/control.ini";
        if (FAILED(DllGetClassObject(CLSID_Yorl, IID_IClassFactory, reinterpret_cast<void **>(&factory)))) std::abort();
        IPersistStorage *p = nullptr;
        factory->CreateInstance(nullptr, IID_IPersistStorage, reinterpret_cast<void **>(&p));
        p->InitNew(nullptr);
        std::u16string wide(storage.begin(), storage.end());
        IStorage *stg = nullptr;
        if (FAILED(StgCreateDocfile(wide.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &stg)))
            std::abort();
        if (FAILED(p->Save(stg, FALSE)) || FAILED(stg->Commit(0))) std::abort();
        // The file was created for exclusive use, so this storage has to be let go before the file
        // can be opened again below.
        stg->Release();
        p->Release();
        // the same values as a key file
        if (FAILED(StgOpenStorage(wide.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &stg)))
            std::abort();
        IStream *s = nullptr;
        stg->OpenStream(u"Contents", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s);
        YxPropSet set;
        // The size check also keeps the subtraction below from wrapping: a set of 140 entries
        // starts at index 9, one of 100 must not get that far.
        if (!s || FAILED(YxPropSetRead(s, set)) || set.items.size() < kEntries) std::abort();
        s->Release();
        stg->Release();
        GKeyFile *kf = g_key_file_new();
        for (size_t i = set.items.size() - kEntries; i < set.items.size(); ++i) {
            const YxPropSet::Item &it = set.items[i];
            // Narrows each UTF-16 unit to one char, which keeps ASCII names intact.
            const std::string name(it.name.begin(), it.name.end());
            const char *g = name.c_str();
            switch (it.value.vt) {
            case VT_I2: g_key_file_set_integer(kf, "Yorl", g, it.value.iVal); break;
            case VT_I4: g_key_file_set_integer(kf, "Yorl", g, it.value.lVal); break;
            case VT_R4: g_key_file_set_double(kf, "Yorl", g, it.value.fltVal); break;
            case VT_BOOL: g_key_file_set_boolean(kf, "Yorl", g, it.value.boolVal != 0); break;
            case VT_BSTR: {
                const std::u16string t(it.value.bstrVal ? it.value.bstrVal : u"");
                g_key_file_set_string(kf, "Yorl", g, std::string(t.begin(), t.end()).c_str());
                break;
            }
            // TypeOf sends the same leftover types to G_TYPE_STRING, so the timed loop finds a
            // string here.
            default: g_key_file_set_string(kf, "Yorl", g, ""); break; // an empty picture
            }
            props.emplace_back(name, it.value.vt);
        }
        if (!g_key_file_save_to_file(kf, keys.c_str(), nullptr)) std::abort();
        g_key_file_free(kf);
    }
    // rmdir takes only an empty directory, so both files go first.
    ~Fixture() {
        factory->Release();
        unlink(storage.c_str());
        unlink(keys.c_str());
        rmdir(dir.c_str());
    }
};
Fixture &TheFixture() {
    static Fixture f;
    return f;
}

void BM_ControlLoadFromCompoundFile(benchmark::State &state) {
    Fixture &f = TheFixture();
    const std::u16string wide(f.storage.begin(), f.storage.end());
    for (auto _ : state) {
        IPersistStorage *p = nullptr;
        IStorage *stg = nullptr;
        if (FAILED(f.factory->CreateInstance(nullptr, IID_IPersistStorage, reinterpret_cast<void **>(&p))) ||
            FAILED(StgOpenStorage(wide.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &stg)) ||
            FAILED(p->Load(stg))) {
            state.SkipWithError("load failed");
            break;
        }
        // Both releases are inside the loop, so the time includes letting the control go, as the
        // unref calls do on the GLib side.
        stg->Release();
        p->Release();
    }
    state.counters["properties"] = static_cast<double>(kEntries);
}
BENCHMARK(BM_ControlLoadFromCompoundFile);

// ---- the GLib side: one object class with the control's entries as typed properties ----
struct BenchObject {
    // GObject must come first: GLib allocates the instance, and the casts below treat both
    // pointers as one.
    GObject parent;
    GValue *values;
};
struct BenchObjectClass {
    GObjectClass parent;
};

// GObject property ids start at 1, hence id - 1. g_value_copy needs a destination already set to
// the right type, which Init has done.
void SetProp(GObject *o, guint id, const GValue *value, GParamSpec *) {
    GValue &v = reinterpret_cast<BenchObject *>(o)->values[id - 1];
    g_value_copy(value, &v);
}
void GetProp(GObject *o, guint id, GValue *value, GParamSpec *) {
    g_value_copy(&reinterpret_cast<BenchObject *>(o)->values[id - 1], value);
}
// The one mapping used by Init, ClassInit and the timed loop, so slot, property and value types
// agree. VT_I2 widens to int; strings and whatever else is stored become strings.
GType TypeOf(VARTYPE vt) {
    switch (vt) {
    case VT_I2:
    case VT_I4: return G_TYPE_INT;
    case VT_R4: return G_TYPE_FLOAT;
    case VT_BOOL: return G_TYPE_BOOLEAN;
    default: return G_TYPE_STRING;
    }
}
void Init(GTypeInstance *instance, gpointer) {
    auto *o = reinterpret_cast<BenchObject *>(instance);
    const auto &props = TheFixture().props;
    // g_value_init accepts only zeroed values, hence g_new0.
    o->values = g_new0(GValue, props.size());
    for (size_t i = 0; i < props.size(); ++i) g_value_init(&o->values[i], TypeOf(props[i].second));
}
void Finalize(GObject *obj) {
    auto *o = reinterpret_cast<BenchObject *>(obj);
    for (size_t i = 0; i < TheFixture().props.size(); ++i) g_value_unset(&o->values[i]);
    g_free(o->values);
    // The parent's finalize comes last, as it ends the object's own teardown.
    G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(obj)))->finalize(obj);
}
void ClassInit(gpointer klass, gpointer) {
    auto *oc = G_OBJECT_CLASS(klass);
    // The accessors are set before any property is installed: GLib refuses a readable or writable
    // property whose class lacks them.
    oc->set_property = SetProp;
    oc->get_property = GetProp;
    oc->finalize = Finalize;
    const auto &props = TheFixture().props;
    for (size_t i = 0; i < props.size(); ++i) {
        // G_PARAM_STATIC_STRINGS makes GLib keep the pointer instead of a copy, so the name must
        // last; interned strings live as long as the process.
        const char *n = g_intern_string(props[i].first.c_str());
        const auto flags = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
        GParamSpec *spec;
        switch (TypeOf(props[i].second)) {
        case G_TYPE_INT: spec = g_param_spec_int(n, nullptr, nullptr, G_MININT, G_MAXINT, 0, flags); break;
        case G_TYPE_FLOAT: spec = g_param_spec_float(n, nullptr, nullptr, -G_MAXFLOAT, G_MAXFLOAT, 0, flags); break;
        case G_TYPE_BOOLEAN: spec = g_param_spec_boolean(n, nullptr, nullptr, FALSE, flags); break;
        default: spec = g_param_spec_string(n, nullptr, nullptr, nullptr, flags); break;
        }
        g_object_class_install_property(oc, static_cast<guint>(i + 1), spec);
    }
}
GType BenchType() {
    // Registered once, as a type name can be taken only once in a process; the benchmark function
    // may run several times.
    static GType t = [] {
        const GTypeInfo info = {sizeof(BenchObjectClass), nullptr, nullptr, ClassInit, nullptr, nullptr,
                                sizeof(BenchObject),      0,       Init,    nullptr};
        return g_type_register_static(G_TYPE_OBJECT, "YxBenchControlState", &info, GTypeFlags(0));
    }();
    return t;
}

void BM_GLibObjectFromKeyFile(benchmark::State &state) {
    Fixture &f = TheFixture();
    const GType type = BenchType();
    for (auto _ : state) {
        GKeyFile *kf = g_key_file_new();
        if (!g_key_file_load_from_file(kf, f.keys.c_str(), G_KEY_FILE_NONE, nullptr)) {
            state.SkipWithError("key file failed");
            g_key_file_free(kf);
            break;
        }
        GObject *o = G_OBJECT(g_object_new(type, nullptr));
        GValue v = G_VALUE_INIT;
        for (const auto &p : f.props) {
            const char *n = p.first.c_str();
            g_value_init(&v, TypeOf(p.second));
            switch (TypeOf(p.second)) {
            case G_TYPE_INT: g_value_set_int(&v, g_key_file_get_integer(kf, "Yorl", n, nullptr)); break;
            case G_TYPE_FLOAT: g_value_set_float(&v, static_cast<float>(g_key_file_get_double(kf, "Yorl", n, nullptr))); break;
            case G_TYPE_BOOLEAN: g_value_set_boolean(&v, g_key_file_get_boolean(kf, "Yorl", n, nullptr)); break;
            // g_key_file_get_string returns a new string; g_value_take_string hands it to v, and
            // the unset below frees it.
            default: g_value_take_string(&v, g_key_file_get_string(kf, "Yorl", n, nullptr)); break;
            }
            g_object_set_property(o, n, &v);
            // Returns v to zeros, so the next pass may g_value_init it with another type.
            g_value_unset(&v);
        }
        g_object_unref(o);
        g_key_file_free(kf);
    }
    state.counters["properties"] = static_cast<double>(f.props.size());
}
BENCHMARK(BM_GLibObjectFromKeyFile);

} // namespace
