// Reading a form text of 2,000 components (every property kind that forms
// of the demo hold: numbers, strings, booleans, enumerations, references,
// handlers) into components, next to a Free Pascal program that reads the
// same text with the RTL's ObjectTextToBinary and ReadComponent
// (vcl_form_bench.pas, built here by fpc when it is installed).
#include <yx/vcl/formfile.h>
#include <yx/vcl/typinfo.h>

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using namespace vcl;

namespace {

// The enumerators run 0, 1, 2 in the order of the names in kMood, so a value and its name in the
// form text agree only while both lists keep that order.
enum TMood { mdCalm, mdBusy, mdAngry };
const TEnumInfo kMood{"TMood", {"mdCalm", "mdBusy", "mdAngry"}};
// Both readers check their component count against this number, so a change here changes the text
// and the expected result together.
constexpr int kComponents = 2000;

// Each field starts at the value its property declares with Default(): 0, 0, 75, 25, true and
// mdCalm. A property absent from the text keeps the constructor's value, so an initializer and its
// Default() must change together.
class TBenchItem : public TComponent {
  VCL_CLASS(TBenchItem, TComponent)
  using TComponent::TComponent;
  int Left() const { return left_; }
  void SetLeft(int v) { left_ = v; }
  int Top() const { return top_; }
  void SetTop(int v) { top_ = v; }
  int Width() const { return width_; }
  void SetWidth(int v) { width_ = v; }
  int Height() const { return height_; }
  void SetHeight(int v) { height_ = v; }
  std::string Caption() const { return caption_; }
  void SetCaption(const std::string &v) { caption_ = v; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v) { enabled_ = v; }
  TMood Mood() const { return mood_; }
  void SetMood(TMood v) { mood_ = v; }
  TBenchItem *Link() const { return link_; }
  void SetLink(TBenchItem *v) { link_ = v; }
  TNotifyEvent OnClick;

 private:
  int left_ = 0, top_ = 0, width_ = 75, height_ = 25;
  std::string caption_;
  bool enabled_ = true;
  TMood mood_ = mdCalm;
  TBenchItem *link_ = nullptr;
};

class TBenchForm : public TComponent {
  VCL_CLASS(TBenchForm, TComponent)
  using TComponent::TComponent;
  std::string Caption() const { return caption_; }
  void SetCaption(const std::string &v) { caption_ = v; }
  void ClickHandler(TObject *) {}
  // Reports every component the form owns, in index order, and ignores the second argument. The
  // items have no visual parent, so ownership is what makes them children here.
  void GetChildren(const std::function<void(TComponent *)> &proc, TComponent *) override {
    for (int i = 0; i < ComponentCount(); ++i) proc(Components(i));
  }

 private:
  std::string caption_;
};

}  // namespace

// The text knows a property by the string given here and reaches it through the getter and setter
// beside it. Link accepts a TBenchItem, and OnClick has a slot of its own instead of accessors.
VCL_IMPLEMENT_CLASS(TBenchItem, {
    IntegerProp<&TBenchItem::Left, &TBenchItem::SetLeft>("Left").Default(0),
    IntegerProp<&TBenchItem::Top, &TBenchItem::SetTop>("Top").Default(0),
    IntegerProp<&TBenchItem::Width, &TBenchItem::SetWidth>("Width").Default(75),
    IntegerProp<&TBenchItem::Height, &TBenchItem::SetHeight>("Height").Default(25),
    StringProp<&TBenchItem::Caption, &TBenchItem::SetCaption>("Caption"),
    BooleanProp<&TBenchItem::Enabled, &TBenchItem::SetEnabled>("Enabled").Default(1),
    EnumProp<&TBenchItem::Mood, &TBenchItem::SetMood>("Mood", kMood).Default(mdCalm),
    ReferenceProp<&TBenchItem::Link, &TBenchItem::SetLink>("Link", &TBenchItem::StaticClass),
    EventProp<&TBenchItem::OnClick>("OnClick"),
})
VCL_IMPLEMENT_CLASS(TBenchForm, {StringProp<&TBenchForm::Caption, &TBenchForm::SetCaption>("Caption")},
                    {PublishedMethod<&TBenchForm::ClickHandler, TNotifyEvent>("ClickHandler")})

namespace {

// TextToObject receives nothing but text, so both classes are registered by name at program start,
// before any benchmark runs.
const TClassRegistration kClasses{&TBenchItem::StaticClass, &TBenchForm::StaticClass};

// Builds the form once, on first use, and keeps just its text. The form owns the items created
// with new, so they go when f leaves the lambda. Both benchmarks read this same string.
const std::string &Text() {
  static const std::string text = [] {
    TBenchForm f(nullptr);
    f.SetName("Form1");
    f.SetCaption("Two thousand components");
    std::vector<TBenchItem *> items;
    for (int i = 0; i < kComponents; ++i) {
      auto *c = new TBenchItem(&f);
      c->SetName("Item" + std::to_string(i));
      // The division comes before the multiplication, which lays the items out in rows: item 1300
      // gets Left 20 and Top 2 * 30 = 60.
      c->SetLeft(i % 640), c->SetTop(i / 640 * 30);
      // Multiples of 3 keep the default 75, and the others get 60 to 109. Item 65 is set to 60 +
      // 15, which is the default again.
      if (i % 3) c->SetWidth(60 + i % 50);
      c->SetCaption("Caption of item " + std::to_string(i) + (i % 7 ? "" : "\r\nwith a second line"));
      if (i % 5 == 0) c->SetEnabled(false);
      c->SetMood(static_cast<TMood>(i % 3));
      // Half of i is always an earlier index, so the target exists already: item 8 links to item
      // 4. Item 0 has nothing before it and gets no link.
      if (i % 4 == 0 && !items.empty()) c->SetLink(items[static_cast<size_t>(i) / 2]);
      // The name must match the PublishedMethod entry of TBenchForm, since the handler is looked
      // up by that string.
      if (i % 10 == 0) c->OnClick.SetMethod(f.MethodAddress("ClickHandler"));
      items.push_back(c);
    }
    return ObjectToText(&f);
  }();
  return text;
}

void BM_Ours_ReadForm(benchmark::State &state) {
  const std::string &text = Text();
  int n = 0;
  for (auto _ : state) {
    // The form is destroyed at the end of each pass, so the measured time covers freeing the 2,000
    // items as well as reading them.
    std::unique_ptr<TComponent> f(TextToObject(text));
    n = f->ComponentCount();
  }
  if (n != kComponents) state.SkipWithError("wrong component count");
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_Ours_ReadForm)->Unit(benchmark::kMillisecond);

// Collects the command's standard output until end of file and only then closes the pipe to get
// the exit code. A command that did not exit normally, such as one ended by a signal, gives -1.
std::string Shell(const std::string &cmd, int *status) {
  std::string out;
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[512];
  size_t k;
  while ((k = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, k);
  int st = pclose(p);
  *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

void BM_FreePascal_ReadForm(benchmark::State &state) {
  int st = -1;
  if (Shell("command -v fpc", &st).empty()) {
    state.SkipWithError("fpc is not installed");
    return;
  }
  // The library may enter this function more than once, and a filled dir means the program and its
  // input are already in place. A failed compile clears dir, so the next entry builds again.
  static std::string dir;
  if (dir.empty()) {
    dir = std::filesystem::temp_directory_path() / ("vcl-form-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string log = Shell("fpc -O2 -FE" + dir + " -FU" + dir + " " YX_BENCH_DIR "/vcl_form_bench.pas 2>&1", &st);
    if (st != 0) {
      state.SkipWithError(("fpc failed: " + log).c_str());
      dir.clear();
      return;
    }
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // program opens it.
    std::ofstream(dir + "/form.txt", std::ios::binary) << Text();
  }
  // each iteration: one run of the program, which times 20 reads itself
  for (auto _ : state) {
    std::string out = Shell(dir + "/vcl_form_bench " + dir + "/form.txt 20", &st);
    long long ns = 0;
    int n = 0;
    // The program must exit with 0 and print nanoseconds and then a component count. An output of
    // "12000000 2000" passes and is reported as 0.012 seconds.
    if (st != 0 || std::sscanf(out.c_str(), "%lld %d", &ns, &n) != 2 || n != kComponents) {
      state.SkipWithError(("the program failed: " + out).c_str());
      return;
    }
    state.SetIterationTime(static_cast<double>(ns) / 1e9);
  }
}
BENCHMARK(BM_FreePascal_ReadForm)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
