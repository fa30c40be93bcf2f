// Class records, components, exceptions and published properties by name.
#include <gtest/gtest.h>
#include <yx/vcl/graphics.h>
#include <yx/vcl/typinfo.h>
#include <yx/yxplatform.h>

#include <vector>

using namespace vcl;

namespace {

enum TShade { shLight, shMedium, shDark };
// The names stand in the order of the enum's values: text "0" reads back as shLight, and "3" is
// refused for having no name. The Shade and Flags properties share this table.
const TEnumInfo kShade{"TShade", {"shLight", "shMedium", "shDark"}};

// Filled by the destructor of TWidget, in whichever test it runs, so a test that reads it must
// clear it first.
std::vector<std::string> g_log;

class TWidget : public TComponent {
  VCL_CLASS(TWidget, TComponent)
  explicit TWidget(TComponent *AOwner) : TComponent(AOwner) {}
  ~TWidget() override { g_log.push_back("free " + Name()); }
  int Width() const { return width_; }
  void SetWidth(int v) {
    // Thrown before the assignment, so a refused width leaves the old one in place.
    if (v < 0) throw ERangeError::CreateFmt("Width %d out of range", {v});
    width_ = v;
  }
  TShade Shade() const { return shade_; }
  void SetShade(TShade v) { shade_ = v; }
  uint32_t Flags() const { return flags_; }
  void SetFlags(uint32_t v) { flags_ = v; }
  TColor Color() const { return color_; }
  void SetColor(TColor v) { color_ = v; }
  std::string Caption() const { return caption_; }
  void SetCaption(const std::string &v) { caption_ = v; }
  double Ratio() const { return ratio_; }
  void SetRatio(double v) { ratio_ = v; }
  TWidget *Buddy() const { return buddy_; }
  void SetBuddy(TWidget *v) {
    buddy_ = v;
    // Asks v to report its destruction to this widget, which is what brings Notification here even
    // when the two have different owners.
    if (v) v->FreeNotification(this);
  }
  bool Visible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }
  void Notification(TComponent *c, TOperation op) override {
    TComponent::Notification(c, op);
    // Only the address is compared. Without this reset buddy_ would dangle once the other widget
    // is gone.
    if (op == opRemove && c == buddy_) buddy_ = nullptr;
  }
  TNotifyEvent OnClick;

 private:
  // The initial values of width_, shade_, flags_, color_ and visible_ are repeated as Default(...)
  // in the property table below; change both together.
  int width_ = 150;
  TShade shade_ = shMedium;
  uint32_t flags_ = 0;
  TColor color_ = clBtnFace;
  std::string caption_;
  double ratio_ = 0;
  TWidget *buddy_ = nullptr;
  bool visible_ = true;
};

// Binds each published name to a getter and setter pair, so that setting a property by name runs
// the same checks as calling the setter.
VCL_IMPLEMENT_CLASS(TWidget, {
    IntegerProp<&TWidget::Width, &TWidget::SetWidth>("Width").Default(150),
    EnumProp<&TWidget::Shade, &TWidget::SetShade>("Shade", kShade).Default(shMedium),
    SetProp<&TWidget::Flags, &TWidget::SetFlags>("Flags", kShade).Default(0),
    ColorProp<&TWidget::Color, &TWidget::SetColor>("Color").Default(clBtnFace),
    StringProp<&TWidget::Caption, &TWidget::SetCaption>("Caption"),
    FloatProp<&TWidget::Ratio, &TWidget::SetRatio>("Ratio"),
    ReferenceProp<&TWidget::Buddy, &TWidget::SetBuddy>("Buddy", &TWidget::StaticClass),
    BooleanProp<&TWidget::Visible, &TWidget::SetVisible>("Visible").Default(1),
    EventProp<&TWidget::OnClick>("OnClick"),
})

class TPanelForm : public TComponent {
  VCL_CLASS(TPanelForm, TComponent)
  using TComponent::TComponent;
  // Never assigned by the class itself: the published field entry lets the library set it when an
  // owned component takes the name OkButton.
  TWidget *OkButton = nullptr;
  int clicks = 0;
  void OkClick(TObject *) { ++clicks; }
};

// The empty braces mean no new properties; the method entry is what lets the text "OkClick" be
// assigned to an event.
VCL_IMPLEMENT_CLASS(TPanelForm, {}, {PublishedMethod<&TPanelForm::OkClick, TNotifyEvent>("OkClick")},
                    {PublishedField<&TPanelForm::OkButton>("OkButton")})

TClassRegistration reg{&TWidget::StaticClass, &TPanelForm::StaticClass};

TEST(ClassRecords, NamesParentsAndRegistry) {
  EXPECT_STREQ(TWidget::StaticClass()->Name, "TWidget");
  EXPECT_TRUE(TWidget::StaticClass()->InheritsFrom(TPersistent::StaticClass()));
  EXPECT_FALSE(TComponent::StaticClass()->InheritsFrom(TWidget::StaticClass()));
  // The lookup ignores case. For an unknown name GetClass returns null, while FindClass throws.
  EXPECT_EQ(GetClass("twidget"), TWidget::StaticClass());
  EXPECT_EQ(GetClass("TNoSuch"), nullptr);
  EXPECT_THROW(FindClass("TNoSuch"), EClassNotFound);
  EXPECT_EQ(TStream::StaticClass()->Create, nullptr);  // abstract
  // Made without an owner, so the test has to delete it.
  TComponent *made = static_cast<TComponent *>(TWidget::StaticClass()->Create(nullptr));
  EXPECT_STREQ(made->ClassName(), "TWidget");
  delete made;
  // inherited properties come first
  auto props = TWidget::StaticClass()->Props();
  // An assertion rather than an expectation, because props[0] is read next.
  ASSERT_FALSE(props.empty());
  EXPECT_EQ(props[0]->Name, "Tag");
}

TEST(Components, OwnerFreesInReverseAndNamesAreUnique) {
  g_log.clear();
  {
    TComponent root(nullptr);
    auto *a = new TWidget(&root);
    a->SetName("A");
    auto *b = new TWidget(&root);
    b->SetName("B");
    // Names are compared without case, so "a" collides with its sibling "A"; the failed call must
    // leave the name B unchanged.
    EXPECT_THROW(b->SetName("a"), EComponentError);
    EXPECT_EQ(b->Name(), "B");
    // A name must be an identifier, which cannot start with a digit.
    EXPECT_THROW(b->SetName("1x"), EComponentError);
    EXPECT_EQ(root.FindComponent("b"), b);
    EXPECT_EQ(root.ComponentCount(), 2);
    EXPECT_THROW(root.Components(2), ERangeError);
    // a free-standing component may share a name
    TWidget loose(nullptr);
    loose.SetName("A");
    loose.SetName("");
  }
  // loose was declared last and so dies first, logging an empty name since its own was cleared.
  // Then root frees its components from the newest back: B, then A.
  EXPECT_EQ(g_log, (std::vector<std::string>{"free ", "free B", "free A"}));
}

TEST(Components, FreeNotificationClearsReferences) {
  TComponent root(nullptr);
  auto *a = new TWidget(&root);
  auto *other = new TComponent(nullptr);
  auto *b = new TWidget(other);
  a->SetBuddy(b);
  delete other;  // b goes with its owner; a hears of it
  EXPECT_EQ(a->Buddy(), nullptr);
  auto *c = new TWidget(&root);
  a->SetBuddy(c);
  // a goes before the widget it asked to watch. If c still listed it, the next delete would notify
  // a destroyed object. Both also leave root's list, so root does not free them again.
  delete a;  // the notification list of c forgets a
  delete c;
}

TEST(Components, PublishedFieldFollowsTheName) {
  TPanelForm form(nullptr);
  auto *w = new TWidget(&form);
  w->SetName("OkButton");
  EXPECT_EQ(form.OkButton, w);
  // Renaming away from the field's name must clear the field although the widget lives on; the
  // delete below checks the other way of losing it.
  w->SetName("Other");
  EXPECT_EQ(form.OkButton, nullptr);
  w->SetName("OkButton");
  delete w;
  EXPECT_EQ(form.OkButton, nullptr);
}

TEST(Exceptions, FormatTakesOnlyCompiledText) {
  // Passed as an argument, never as the format, so its percent signs must come out untouched in
  // the message.
  std::string hostile = "%s%s%n";
  Exception e = Exception::CreateFmt("%s \nError code: %d\n%s: %s ", {hostile, -2, "Load", "x"});
  EXPECT_EQ(e.Message, "%s%s%n \nError code: -2\nLoad: x ");
  // In turn: padded to five places, left-aligned in four, three decimals, upper-case hexadecimal,
  // eight digits from an unsigned value above the int range, and a literal percent sign.
  EXPECT_EQ(Format("[%5d|%-4s|%.3f|%x|%.8x|%%]", {42, "ab", 1.5, 255, 0x80000000u}), "[   42|ab  |1.500|FF|80000000|%]");
  // An argument of the wrong type and a missing argument both raise EConvertError instead of
  // reading something else.
  EXPECT_THROW(Format("%d", {"text"}), EConvertError);
  EXPECT_THROW(Format("%s %s", {"one"}), EConvertError);
  ERangeError r = ERangeError::CreateFmt("List index out of bounds (%d)", {7});
  // CreateFmt called on a derived class must return that class, not a plain Exception.
  EXPECT_STREQ(r.ClassName(), "ERangeError");
  EXPECT_STREQ(r.what(), "List index out of bounds (7)");
}

TEST(Properties, ByNameAsText) {
  TPanelForm form(nullptr);
  form.SetName("Form1");
  auto *w = new TWidget(&form);
  w->SetName("W1");
  // A sibling under the same owner, so that the Buddy cases can find it by the name W2.
  auto *w2 = new TWidget(&form);
  w2->SetName("W2");
  // The cases run in order on one widget with no reset between them; out is the text read back, in
  // its normal form. "$FFFFFFFF" wraps to -1 in Tag, while decimal 4294967295 is refused further
  // down. -2147483633 is 0x8000000F, system colour 15, and so reads back as clBtnFace.
  struct Case {
    const char *name, *in, *out;
  } cases[] = {
      {"Width", "$10", "16"},
      {"Shade", "shdark", "shDark"},
      {"Shade", "0", "shLight"},
      {"Flags", "[shLight, shDark]", "[shLight,shDark]"},
      {"Flags", "[]", "[]"},
      {"Color", "clRed", "clRed"},
      {"Color", "$00123456", "$00123456"},
      {"Color", "-2147483633", "clBtnFace"},
      {"Caption", "it's", "it's"},
      {"Ratio", "0.1", "0.1"},
      {"Visible", "false", "False"},
      {"Buddy", "W2", "W2"},
      {"Buddy", "", ""},
      {"OnClick", "OkClick", "OkClick"},
      {"Tag", "-7", "-7"},
      {"Tag", "$FFFFFFFF", "-1"},
  };
  for (const Case &c : cases) {
    SetPropValue(w, c.name, c.in);
    EXPECT_EQ(GetPropValue(w, c.name), c.out) << c.name << " = " << c.in;
  }
  // Reading back the name OkClick does not prove that the event is connected; calling it does.
  w->OnClick(w);
  EXPECT_EQ(form.clicks, 1);
  // Texts that must be refused: out of range, not a number, an unknown enum, set or colour name, a
  // missing component or method, and an unknown property.
  struct Bad {
    const char *name, *in;
  } bad[] = {{"Width", "-1"},   {"Width", "12a"},   {"Tag", "4294967295"},   {"Shade", "shNone"}, {"Shade", "3"},     {"Flags", "[shFoo]"},
             {"Color", "clPink"}, {"Visible", "yes"}, {"Buddy", "W9"},     {"OnClick", "Nope"}, {"NoSuch", "1"}};
  for (const Bad &b : bad) EXPECT_ANY_THROW(SetPropValue(w, b.name, b.in)) << b.name << " = " << b.in;
  // the setter's own check ran and raised its own class
  EXPECT_THROW(SetPropValue(w, "Width", "-1"), ERangeError);
  EXPECT_THROW(SetPropValue(w, "NoSuch", "1"), EPropertyError);
  // Still the 16 from "$10", so the refused widths changed nothing; the lower-case name shows that
  // the property lookup ignores case.
  EXPECT_EQ(GetOrdProp(w, "width"), 16);
}

TEST(Colors, RGBAndNames) {
  // Red sits in the lowest byte, as in a COLORREF.
  EXPECT_EQ(ColorToRGB(clRed), 0x0000FFu);
  // A system colour is resolved through its index, 15 here; the mask keeps the three colour bytes.
  EXPECT_EQ(ColorToRGB(clBtnFace), GetSysColor(15) & 0xFFFFFF);
}

}  // namespace
