// Published properties by name on a class of 200 integer properties: our
// SetOrdProp/GetOrdProp beside GLib's g_object_set_property and
// g_object_get_property on a GObject class of the same 200 properties, and
// SetPropValue/GetPropValue (as text) beside GLib's with a string GValue
// transformed to int. Each iteration sets and reads all 200 by name.
#include <glib-object.h>
#include <yx/vcl/typinfo.h>

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <utility>

namespace {

// Sizes both classes and the name table, so the two sides always have equally many properties.
constexpr int kProps = 200;

// Made on first use and kept until exit, so no loop pays for building names, and pointers into
// these strings stay valid for GLib.
const std::array<std::string, kProps> &Names() {
  static const std::array<std::string, kProps> n = [] {
    std::array<std::string, kProps> a;
    for (int i = 0; i < kProps; ++i) a[i] = "Prop" + std::to_string(i);
    return a;
  }();
  return n;
}

// Get and Set are templates on the index, so each property has its own pair of functions, as
// separately written properties would. The array starts at zero, in agreement with Default(0).
class TWide : public vcl::TComponent {
  VCL_CLASS(TWide, vcl::TComponent)
  using TComponent::TComponent;
  template <int I>
  int Get() const {
    return v_[I];
  }
  template <int I>
  void Set(int x) {
    v_[I] = x;
  }

 private:
  std::array<int, kProps> v_{};
};

// The pack expands to one entry per index, in order: index 7 becomes "Prop7" with Get<7> and
// Set<7>.
template <size_t... I>
std::vector<vcl::TPropInfo> WideProps(std::index_sequence<I...>) {
  return {vcl::IntegerProp<&TWide::Get<I>, &TWide::Set<I>>(Names()[I]).Default(0)...};
}

}  // namespace

// Written out by hand because the property list comes from a template. The record is built on the
// first call, and its address then stays the same.
vcl::TClass TWide::StaticClass() {
  static const vcl::TClassInfo info = vcl::ClassRecord<TWide>("TWide", WideProps(std::make_index_sequence<kProps>()));
  return &info;
}

/* ---- the GObject of the same 200 ---------------------------------------- */

extern "C" {
// The parent must be the first member: GLib handles the object as a GObject, and the casts below
// rely on both having the same address.
typedef struct {
  GObject parent;
  int v[kProps];
} YxWide;
typedef struct {
  GObjectClass parent;
} YxWideClass;
// Generates yx_wide_get_type and expects functions named yx_wide_init and yx_wide_class_init, so
// those names cannot change alone.
G_DEFINE_TYPE(YxWide, yx_wide, G_TYPE_OBJECT)

static void yx_wide_set_property(GObject *o, guint id, const GValue *value, GParamSpec *) {
  // GObject reserves property id 0, so ids run from 1 to 200 and id 1 is v[0], which is "Prop0".
  reinterpret_cast<YxWide *>(o)->v[id - 1] = g_value_get_int(value);
}
static void yx_wide_get_property(GObject *o, guint id, GValue *value, GParamSpec *) {
  g_value_set_int(value, reinterpret_cast<YxWide *>(o)->v[id - 1]);
}
// Runs once, when the class is first needed. The two handlers are set before the loop because
// installing a readable or writable property requires them. G_PARAM_STATIC_STRINGS makes GLib keep
// the name pointers uncopied, which the lasting table from Names() allows.
static void yx_wide_class_init(YxWideClass *k) {
  GObjectClass *g = G_OBJECT_CLASS(k);
  g->set_property = yx_wide_set_property;
  g->get_property = yx_wide_get_property;
  for (int i = 0; i < kProps; ++i)
    g_object_class_install_property(g, static_cast<guint>(i + 1),
                                    g_param_spec_int(Names()[i].c_str(), nullptr, nullptr, G_MININT, G_MAXINT, 0,
                                                     static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
}
// Nothing to do, since GLib hands out instances filled with zeros.
static void yx_wide_init(YxWide *) {}
}

namespace {

// Every pass writes i to property i and reads all of them back, adding 19,900 to the sum. It
// counts as 400 items, one per set or get.
void BM_Ours_ByName(benchmark::State &state) {
  TWide w(nullptr);
  const auto &names = Names();
  int64_t sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < kProps; ++i) vcl::SetOrdProp(&w, names[i], i);
    for (int i = 0; i < kProps; ++i) sum += vcl::GetOrdProp(&w, names[i]);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * 2 * kProps);
}
BENCHMARK(BM_Ours_ByName);

void BM_GLib_ByName(benchmark::State &state) {
  // Creating the object here also runs the class setup, which keeps the installation of 200
  // properties out of the timing.
  GObject *o = G_OBJECT(g_object_new(yx_wide_get_type(), nullptr));
  const auto &names = Names();
  GValue v = G_VALUE_INIT;
  // One value of the properties' own type serves every call, so GLib has no conversion to do in
  // this loop.
  g_value_init(&v, G_TYPE_INT);
  int64_t sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < kProps; ++i) {
      g_value_set_int(&v, i);
      g_object_set_property(o, names[i].c_str(), &v);
    }
    for (int i = 0; i < kProps; ++i) {
      g_object_get_property(o, names[i].c_str(), &v);
      sum += g_value_get_int(&v);
    }
  }
  benchmark::DoNotOptimize(sum);
  g_value_unset(&v);
  g_object_unref(o);
  state.SetItemsProcessed(state.iterations() * 2 * kProps);
}
BENCHMARK(BM_GLib_ByName);

void BM_Ours_AsText(benchmark::State &state) {
  TWide w(nullptr);
  const auto &names = Names();
  size_t len = 0;
  for (auto _ : state) {
    for (int i = 0; i < kProps; ++i) vcl::SetPropValue(&w, names[i], "12345");
    for (int i = 0; i < kProps; ++i) len += vcl::GetPropValue(&w, names[i]).size();
  }
  benchmark::DoNotOptimize(len);
  state.SetItemsProcessed(state.iterations() * 2 * kProps);
}
BENCHMARK(BM_Ours_AsText);

// GLib's text road: a string GValue transformed to the property's type
// (g_object_set_property does the transform), read back into a string.
void BM_GLib_AsText(benchmark::State &state) {
  GObject *o = G_OBJECT(g_object_new(yx_wide_get_type(), nullptr));
  const auto &names = Names();
  GValue s = G_VALUE_INIT, i32 = G_VALUE_INIT;
  g_value_init(&s, G_TYPE_STRING);
  g_value_init(&i32, G_TYPE_INT);
  size_t len = 0;
  for (auto _ : state) {
    // The number is parsed anew for each property, so the cost of reading text is paid 200 times
    // per pass, as on the other side.
    for (int i = 0; i < kProps; ++i) {
      // GLib has no string to int transform: parse as a caller must
      g_value_set_int(&i32, static_cast<int>(g_ascii_strtoll("12345", nullptr, 10)));
      g_object_set_property(o, names[i].c_str(), &i32);
    }
    for (int i = 0; i < kProps; ++i) {
      g_object_get_property(o, names[i].c_str(), &i32);
      // Replaces the string from the previous property and releases it, so only the last one is
      // left for g_value_unset after the loop. Each "12345" adds 5, or 1,000 per pass.
      g_value_transform(&i32, &s);
      len += strlen(g_value_get_string(&s));
    }
  }
  benchmark::DoNotOptimize(len);
  g_value_unset(&s);
  g_value_unset(&i32);
  g_object_unref(o);
  state.SetItemsProcessed(state.iterations() * 2 * kProps);
}
BENCHMARK(BM_GLib_AsText);

}  // namespace
