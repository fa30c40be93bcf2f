// The headless designer: a package installed onto the page "Yorvex", its
// editors and categories through the inspector, dialogs answered by script.
#include "testcomps.h"

#include <gtest/gtest.h>
#include <yx/vcl/design.h>
#include <yxplat_testing.h>

TESTCOMPS_IMPLEMENT

using namespace vcl;
using namespace testcomps;

namespace {

// Runs during static initialisation, before main starts any test, so the test classes are
// registered by the time a test creates a component by class.
const TClass kRegistered = RegisterAll();

// The package is installed once for the whole suite, and what it registers is shared by the tests.
// Each test builds its own TDesigner, so components and selections do not carry over from one test
// to the next.
class Designer : public testing::Test {
 protected:
  static void SetUpTestSuite() { InstallPackage(YX_VCL_TEST_PACKAGE); }
};

TEST_F(Designer, PackageInstallsOntoYorvex) {
  // The package keeps its classes in an unnamed namespace, so the tests cannot name the types.
  // They look them up by class name and reach their values through GetOrdProp and SetOrdProp.
  TClass gauge = GetClass("TYxGauge"), label = GetClass("TYxGaugeLabel");
  ASSERT_NE(gauge, nullptr);
  ASSERT_NE(label, nullptr);
  // The comparison is ordered: the palette must list the classes in the order the package passed
  // them to RegisterComponents.
  EXPECT_EQ(PaletteComponents("Yorvex"), (std::vector<TClass>{gauge, label}));
  auto pages = PalettePages();
  EXPECT_NE(std::find(pages.begin(), pages.end(), "Yorvex"), pages.end());
  EXPECT_THROW(InstallPackage("/nonexistent/package.so"), EPackageError);
  // Here the argument is a form text rather than a shared library. It must end in the same
  // exception class as a path that does not exist.
  EXPECT_THROW(InstallPackage(std::string(YX_VCL_TEST_DATA) + "/testform.form"), EPackageError);
}

TEST_F(Designer, DesignFormNamesWhatItDrops) {
  TDesigner d;
  TComponent *g1 = d.CreateComponent(GetClass("TYxGauge"));
  TComponent *g2 = d.CreateComponent(GetClass("TYxGauge"));
  // The name is the class name without its leading T, plus a running number: TYxGauge gives
  // YxGauge1, then YxGauge2.
  EXPECT_EQ(g1->Name(), "YxGauge1");
  EXPECT_EQ(g2->Name(), "YxGauge2");
  EXPECT_TRUE(g1->Has(csDesigning));
  EXPECT_TRUE(d.Root()->Has(csDesigning));
  EXPECT_EQ(g1->Owner(), d.Root());
  // what was designed is a form file
  d.Select({g1});
  // Steps defaults to 10 in the package, so 4 differs and is written. The text expected below has
  // no line for the other properties, which still hold their defaults.
  d.SetValue("Steps", "4");
  std::string text = ObjectToText(d.Root());
  EXPECT_NE(text.find("object YxGauge1: TYxGauge\n    Steps = 4\n  end\n"), std::string::npos) << text;
}

TEST_F(Designer, ValueListEditorOffersItsValuesAndRefusesOthers) {
  TDesigner d;
  TComponent *g = d.CreateComponent(GetClass("TYxGauge"));
  d.Select({g});
  auto e = d.Editor("Modifiers");
  EXPECT_EQ(e->GetAttributes(), static_cast<TPropertyAttributes>(paValueList));
  std::vector<std::string> values = d.GetValues("Modifiers");
  ASSERT_EQ(values.size(), 8u);
  EXPECT_EQ(values[3], "3 - Shift");
  EXPECT_EQ(values[7], "7 - Alt+Ctrl+Shift");
  struct Typed {
    const char *text;
    int stored;  // -1: refused
  } cases[] = {{"3", 3}, {"3 - Shift", 3}, {"7 - Alt+Ctrl+Shift", 7}, {"0", 0}, {"Shift", -1}, {"8", -1}, {"3 - shift", -1}};
  for (const Typed &t : cases) {
    // Start each case from 5, a value none of the accepted texts gives. A refused text that stored
    // something anyway would then show up in the check after the catch.
    SetOrdProp(g, "Modifiers", 5);
    if (t.stored < 0) {
      try {
        d.SetValue("Modifiers", t.text);
        ADD_FAILURE() << t.text << " accepted";
      } catch (const Exception &x) {
        EXPECT_EQ(x.Message, "Invalid property Value. ");
        // The editor throws the base class itself, not a descendant, so the class name is compared
        // as well as the message.
        EXPECT_STREQ(x.ClassName(), "Exception");
      }
      EXPECT_EQ(GetOrdProp(g, "Modifiers"), 5);
    } else {
      d.SetValue("Modifiers", t.text);
      EXPECT_EQ(GetOrdProp(g, "Modifiers"), t.stored) << t.text;
      EXPECT_EQ(d.GetValue("Modifiers"), std::to_string(t.stored));  // shown as a plain number
    }
  }
  // the dialog editor checks the range; text that is no number is a conversion error
  d.SetValue("Effect", "2554");
  // 2554 is the highest value the editor takes and 2555 the first it refuses. "wipe" never gets as
  // far as the range check, because StrToInt raises first.
  EXPECT_EQ(GetOrdProp(g, "Effect"), 2554);
  EXPECT_THROW(d.SetValue("Effect", "2555"), Exception);
  EXPECT_THROW(d.SetValue("Effect", "wipe"), EConvertError);
  // platform editors: enumeration and colour
  EXPECT_EQ(d.GetValues("Kind"), (std::vector<std::string>{"gkBar", "gkDial", "gkText"}));
  EXPECT_THROW(d.SetValue("Kind", "gkPie"), EPropertyError);
  auto colours = d.GetValues("Tint");
  EXPECT_NE(std::find(colours.begin(), colours.end(), "clBtnFace"), colours.end());
  d.SetValue("Tint", "clRed");
  EXPECT_EQ(d.GetValue("Tint"), "clRed");
  // The dollar sign marks hexadecimal in Pascal notation, so the number 0x102030 is stored.
  d.SetValue("Tint", "$00102030");
  EXPECT_EQ(GetOrdProp(g, "Tint"), 0x102030);
}

TEST_F(Designer, CategoriesAppearOnlyWhereRegistered) {
  TDesigner d;
  TComponent *g = d.CreateComponent(GetClass("TYxGauge"));
  TComponent *l = d.CreateComponent(GetClass("TYxGaugeLabel"));
  d.Select({g});
  std::map<std::string, std::vector<std::string>> cats;
  for (const auto &r : d.Properties()) cats[r.Name] = r.Categories;
  EXPECT_EQ(cats["Steps"], (std::vector<std::string>{"Yorl Gauge"}));
  // The order follows the package's registration calls: its own category first, then Visual.
  EXPECT_EQ(cats["Tint"], (std::vector<std::string>{"Yorl Gauge", "Visual"}));  // in two
  EXPECT_EQ(cats["Effect"], (std::vector<std::string>{"Action"}));
  EXPECT_TRUE(cats["Kind"].empty());
  EXPECT_TRUE(cats["Tag"].empty());
  // the same property name on another class stands in no category
  d.Select({l});
  // Both classes publish Steps, but the package registered categories for TYxGauge only. A lookup
  // by property name alone would wrongly give the label a category too.
  for (const auto &r : d.Properties()) EXPECT_TRUE(r.Categories.empty()) << r.Name;
}

TEST_F(Designer, EditOpensADialogTheScriptAnswers) {
  TDesigner d;
  TComponent *g = d.CreateComponent(GetClass("TYxGauge"));
  d.Select({g});
  // Empty the log first, so that entry 0 below is the first question asked by this test.
  YxTestUserLogClear();
  // The answer has to be queued before Edit, which shows its message box and waits for the result
  // within the call. No leaves Effect at 0, and Yes stores 1000.
  YxTestQueueMessageBoxAnswer(IDNO);
  d.Edit("Effect");
  EXPECT_EQ(GetOrdProp(g, "Effect"), 0);
  YxTestQueueMessageBoxAnswer(IDYES);
  d.Edit("Effect");
  EXPECT_EQ(GetOrdProp(g, "Effect"), 1000);
  ASSERT_GE(YxTestUserLogCount(), 1);
  YxTestUserLogEntry entry{};
  ASSERT_TRUE(YxTestUserLogGet(0, &entry));
  EXPECT_STREQ(entry.szText, "Use the wipe effect?");
  // the colour editor's dialog, answered by the common-dialog hook
  struct Answer {
    // Returning FALSE declines dialogs of other kinds. For the colour dialog the hook saves the
    // initial colour through ctx, puts its own choice in the same field and returns TRUE, as if
    // the user had pressed OK.
    static BOOL Hook(int kind, void *s, char *, int, void *ctx) {
      if (kind != YX_COMMDLG_COLOR) return FALSE;
      auto *cc = static_cast<CHOOSECOLORA *>(s);
      *static_cast<COLORREF *>(ctx) = cc->rgbResult;  // what the dialog opened with
      cc->rgbResult = 0x00336699;
      return TRUE;
    }
  };
  COLORREF opened = 0;
  YxTestSetCommonDialogHook(&Answer::Hook, &opened);
  d.Edit("Tint");
  // Remove the hook before the test ends, since it holds the address of the local variable opened.
  YxTestSetCommonDialogHook(nullptr, nullptr);
  // A COLORREF holds blue in its high byte, so 0xFF0000 is pure blue, the Tint a new gauge starts
  // with.
  EXPECT_EQ(opened, 0xFF0000u);  // clBlue
  EXPECT_EQ(GetOrdProp(g, "Tint"), 0x336699);
}

TEST_F(Designer, InspectorOverEveryKindAndSelections) {
  TDesigner d;
  auto *a = static_cast<TKinds *>(d.CreateComponent(TKinds::StaticClass()));
  // The second component gets the name Kinds2, which the Link row of the table and the list of
  // link values below rely on.
  auto *b = static_cast<TKinds *>(d.CreateComponent(TKinds::StaticClass()));
  EXPECT_EQ(a->Name(), "Kinds1");
  d.Select({a});
  struct Case {
    const char *name, *typed, *shown;
  } cases[] = {
      {"Count", "12", "12"},          {"Mask", "4294967295", "4294967295"}, {"Enabled", "false", "False"},
      {"Mood", "mdBusy", "mdBusy"},   {"Moods", "[mdBusy,mdAngry]", "[mdBusy,mdAngry]"},
      {"Caption", "x y", "x y"},      {"Scale", "0.25", "0.25"},            {"Color", "clAqua", "clAqua"},
      {"Cursor", "crHandPoint", "crHandPoint"}, {"Link", "Kinds2", "Kinds2"}, {"Sub.Face", "Mono", "Mono"},
  };
  // The rows run in order on one component. What is shown can differ from what was typed: "false"
  // comes back as "False". "Sub.Face" reaches a property of the owned object through a dotted
  // path.
  for (const Case &c : cases) {
    d.SetValue(c.name, c.typed);
    EXPECT_EQ(d.GetValue(c.name), c.shown) << c.name;
  }
  EXPECT_EQ(a->Link(), b);
  auto links = d.GetValues("Link");
  EXPECT_EQ(links, (std::vector<std::string>{"Kinds1", "Kinds2"}));
  EXPECT_THROW(d.SetValue("Link", "Form1"), EPropertyError);  // not a TKinds
  EXPECT_EQ(d.GetValue("Sub"), "(TSubObj)");
  EXPECT_THROW(d.SetValue("Sub", "x"), EPropertyError);
  EXPECT_THROW(d.SetValue("NoSuch", "1"), EPropertyError);
  EXPECT_THROW(d.SetValue("Count", "many"), EConvertError);
  EXPECT_THROW(d.SetValue("Count", "2000000"), ERangeError);  // the setter's own check
  // several at once: one value for both
  d.Select({a, b});
  // With two components selected, one SetValue call must reach both setters.
  d.SetValue("Count", "7");
  EXPECT_EQ(a->Count(), 7);
  EXPECT_EQ(b->Count(), 7);
  EXPECT_GT(d.ModifiedCount(), 0);
}

TEST_F(Designer, EventsListTheFormsHandlers) {
  TTestForm form(nullptr);
  form.SetName("Form1");
  TDesigner d(&form);
  // The new component goes onto the form handed to the designer, so the handlers offered for its
  // event are those of TTestForm.
  auto *k = static_cast<TKinds *>(d.CreateComponent(TKinds::StaticClass()));
  d.Select({k});
  EXPECT_EQ(d.GetValues("OnChange"), (std::vector<std::string>{"ChangeHandler", "OtherHandler"}));
  d.SetValue("OnChange", "ChangeHandler");
  EXPECT_EQ(d.GetValue("OnChange"), "ChangeHandler");
  EXPECT_THROW(d.SetValue("OnChange", "Missing"), EPropertyError);
  // Empty text is not looked up as a handler name; it clears the event.
  d.SetValue("OnChange", "");
  EXPECT_FALSE(k->OnChange.Assigned());
}

}  // namespace
