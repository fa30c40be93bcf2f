// The main package in the headless designer: both builds installed, the
// effect and gradient editors, the value lists and the categories.
#include "Dlgvcl.h"
#include "Mnprpedt.h"
#include "imagekit.h"

#include <yx/vcl/design.h>

#include <unistd.h>

#include <cstdlib>

using namespace yorlvcl;

namespace {

std::string OutDir() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string p(buf, n > 0 ? static_cast<size_t>(n) : 0);
  return p.substr(0, p.rfind('/'));
}

// What a build registers, checked in a process of its own; the exit code
// names the first check that failed.
int CheckBuild(const char *v, bool categories) {
  vcl::InstallPackage(OutDir() + "/libyxvclmain_" + v + ".so");
  std::vector<std::string> names;
  for (vcl::TClass c : vcl::PaletteComponents("Yorvex")) names.push_back(c->Name);
  if (names != std::vector<std::string>{"TYORLImage", "TYorlDialog"}) return 2;
  vcl::TDesigner d;
  auto *img = d.CreateComponent(TYORLImage::StaticClass());
  d.Select({img});
  try {
    d.SetValue("PaintEffect", "2555");
    return 3;
  } catch (const vcl::Exception &e) {
    if (e.Message != "Invalid parameter passed. ") return 4;
  }
  d.SetValue("PaintEffect", "2554");
  if (d.GetValue("PaintEffect") != "2554") return 5;
  std::vector<std::string> cats;
  for (const auto *c : vcl::PropertyCategories(img, "GradientEndColor")) cats.push_back(c->Name);
  if (categories != (cats == std::vector<std::string>{"Yorl Gradients and Patterns"})) return 6;
  if (!categories && !cats.empty()) return 7;
  auto *dlg = d.CreateComponent(TYorlDialog::StaticClass());
  d.Select({dlg});
  try {
    d.SetValue("Effect", "2555");
    return 8;
  } catch (const vcl::Exception &e) {
    if (e.Message != "Invalid parameter passed. ") return 9;
  }
  return 0;
}

TEST(MainPackage, BothBuildsInstall) {
  EXPECT_EXIT(std::exit(CheckBuild("d5", true)), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(std::exit(CheckBuild("d4", false)), ::testing::ExitedWithCode(0), "");
}

// The dialog button opens the effect dialog over the main window; OK keeps
// what the dialog shows, and the gradient editor's Cancel changes nothing.
TEST(MainPackage, DialogEditorsOpenTheDialogs) {
  RegisterMainComponents();
  vcl::TDesigner d;
  auto *img = static_cast<TYORLImage *>(d.CreateComponent(TYORLImage::StaticClass()));
  d.Select({img});
  EXPECT_TRUE(d.Editor("PaintEffect")->GetAttributes() & vcl::paDialog);
  int shown = 0;
  struct Ctx {
    int *shown;
    bool ok;
  } ctx{&shown, true};
  YxTestSetDialogScript(
      [](HWND h, void *p) -> BOOL {
        auto *c = static_cast<Ctx *>(p);
        ++*c->shown;
        YxTestDlgClick(h, c->ok ? IDOK : IDCANCEL);
        return TRUE;
      },
      &ctx);
  d.SetValue("PaintEffect", "2554");
  d.Edit("PaintEffect");
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(d.GetValue("PaintEffect"), "2554");
  ctx.ok = false;
  const std::string style = d.GetValue("GradientStyle");
  d.Edit("GradientStyle");
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(d.GetValue("GradientStyle"), style);
  YxTestSetDialogScript(nullptr, nullptr);
}

// A value list takes its texts and its numbers, nothing else.
TEST(MainPackage, ValueListEditors) {
  TYorlDialog dlg(nullptr);
  const vcl::TPropInfo &p = vcl::GetPropInfo(&dlg, "PageNumber");
  TCaptureHotKeyModifiersEditor e;
  e.Initialize(nullptr, p, {&dlg});
  std::vector<std::string> values;
  e.GetValues([&](const std::string &s) { values.push_back(s); });
  ASSERT_EQ(values.size(), 8u);
  EXPECT_EQ(values[3], "3 - Shift");
  e.SetValue("3");
  EXPECT_EQ(dlg.PageNumber(), 3);
  e.SetValue("5 - Alt+Shift");
  EXPECT_EQ(dlg.PageNumber(), 5);
  try {
    e.SetValue("Shift");
    ADD_FAILURE();
  } catch (const vcl::Exception &x) {
    EXPECT_EQ(x.Message, "Invalid property Value. ");
  }
  EXPECT_EQ(dlg.PageNumber(), 5);
  TSelectionStyleEditor s;
  s.Initialize(nullptr, p, {&dlg});
  values.clear();
  s.GetValues([&](const std::string &v) { values.push_back(v); });
  EXPECT_EQ(values, (std::vector<std::string>{"0- Select Color", "1- Pressed Button"}));
  EXPECT_THROW(s.SetValue("2"), vcl::Exception);
}

}  // namespace
