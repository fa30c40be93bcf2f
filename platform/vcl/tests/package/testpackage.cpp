// A design package as the component packages make them: a component on the
// page "Yorvex", a value-list editor, a dialog editor and categories.
#include <yx/vcl/design.h>
#include <yx/vcl/graphics.h>
#include <yx/yxplatform.h>

using namespace vcl;

namespace {

enum TGaugeKind { gkBar, gkDial, gkText };
// The names stand in the order of the enumeration, so that each ordinal meets its own name: 1 is
// gkDial. A new kind needs an entry at the same place in both.
const TEnumInfo kGaugeKind{"TGaugeKind", {"gkBar", "gkDial", "gkText"}};

// The initial values of the fields must agree with the defaults given in the property table below.
// A value equal to its default is left out of the form text, so on reading it comes from the
// constructor: a gauge with 10 steps has no Steps line and must start with 10.
class TYxGauge : public TComponent {
  VCL_CLASS(TYxGauge, TComponent)
  using TComponent::TComponent;
  int Modifiers() const { return modifiers_; }
  void SetModifiers(int v) { modifiers_ = v; }
  int Effect() const { return effect_; }
  void SetEffect(int v) { effect_ = v; }
  TColor Tint() const { return tint_; }
  void SetTint(TColor v) { tint_ = v; }
  TGaugeKind Kind() const { return kind_; }
  void SetKind(TGaugeKind v) { kind_ = v; }
  int Steps() const { return steps_; }
  void SetSteps(int v) { steps_ = v; }
  TNotifyEvent OnChange;

 private:
  int modifiers_ = 0, effect_ = 0, steps_ = 10;
  TColor tint_ = clBlue;
  TGaugeKind kind_ = gkBar;
};

// Publishes Steps under the same name as the gauge, with a default of its own, but gets no editor
// or category below.
class TYxGaugeLabel : public TComponent {
  VCL_CLASS(TYxGaugeLabel, TComponent)
  using TComponent::TComponent;
  int Steps() const { return steps_; }
  void SetSteps(int v) { steps_ = v; }

 private:
  int steps_ = 0;
};

// The position in the array is the stored value. The numbers are not a bit mask: Shift is 3, and
// Alt+Ctrl is 4 rather than 3.
const char *const kModifierTexts[] = {"0 - None",         "1 - Alt",           "2 - Ctrl",        "3 - Shift",
                                      "4 - Alt+Ctrl",     "5 - Alt+Shift",     "6 - Ctrl+Shift",  "7 - Alt+Ctrl+Shift"};

class TModifiersEditor : public TIntegerProperty {
 public:
  TPropertyAttributes GetAttributes() override { return paValueList; }
  void GetValues(const std::function<void(const std::string &)> &Proc) override {
    for (const char *t : kModifierTexts) Proc(t);
  }
  // Accepts a whole list text or its bare number, so both "3 - Shift" and "3" store 3. The
  // comparison is exact, including case. Nothing is stored before a match, so a refused text
  // leaves the old value.
  void SetValue(const std::string &Value) override {
    for (int i = 0; i < 8; ++i)
      if (Value == kModifierTexts[i] || Value == std::to_string(i)) {
        SetOrdValue(i);
        return;
      }
    throw Exception("Invalid property Value. ");
  }
};

class TEffectEditor : public TIntegerProperty {
 public:
  TPropertyAttributes GetAttributes() override { return paDialog; }
  void SetValue(const std::string &Value) override {
    // Text that is no number raises in StrToInt, before the range is looked at. Both ends of the
    // range, 0 and 2554, are accepted.
    int v = StrToInt(Value);
    if (v < 0 || v > 2554) throw Exception("Invalid parameter passed. ");
    SetOrdValue(v);
  }
  // the dialog: a question the user answers
  void Edit() override {
    // Stores directly, without passing through SetValue and its range check, so the constant has
    // to lie within the range itself. Any answer but Yes leaves the value alone.
    if (MessageBoxA(nullptr, "Use the wipe effect?", "Effect", MB_YESNO) == IDYES) SetOrdValue(1000);
  }
};

const TPropertyCategoryInfo kGaugeCategory{"Yorl Gauge", "Yorl Gauge properties"};

}  // namespace

VCL_IMPLEMENT_CLASS(TYxGauge, {
    IntegerProp<&TYxGauge::Modifiers, &TYxGauge::SetModifiers>("Modifiers").Default(0),
    IntegerProp<&TYxGauge::Effect, &TYxGauge::SetEffect>("Effect").Default(0),
    ColorProp<&TYxGauge::Tint, &TYxGauge::SetTint>("Tint").Default(clBlue),
    EnumProp<&TYxGauge::Kind, &TYxGauge::SetKind>("Kind", kGaugeKind).Default(gkBar),
    IntegerProp<&TYxGauge::Steps, &TYxGauge::SetSteps>("Steps").Default(10),
    EventProp<&TYxGauge::OnChange>("OnChange"),
})
VCL_IMPLEMENT_CLASS(TYxGaugeLabel, {IntegerProp<&TYxGaugeLabel::Steps, &TYxGaugeLabel::SetSteps>("Steps").Default(0)})

extern "C" __attribute__((visibility("default"))) void YxVclRegisterPackage(void) {
  // The order of the classes here is the order on the palette page.
  RegisterComponents("Yorvex", {TYxGauge::StaticClass(), TYxGaugeLabel::StaticClass()});
  // An editor is tied to one property of one class. Steps is an integer too, but has no entry and
  // keeps the standard editor.
  RegisterPropertyEditor("Integer", TYxGauge::StaticClass(), "Modifiers", EditorClass<TModifiersEditor>());
  RegisterPropertyEditor("Integer", TYxGauge::StaticClass(), "Effect", EditorClass<TEffectEditor>());
  RegisterPropertyInCategory(kGaugeCategory, TYxGauge::StaticClass(), "Steps");
  RegisterPropertyInCategory(kGaugeCategory, TYxGauge::StaticClass(), "Tint");
  // A second registration adds a category and does not replace the first, so Tint stands in both,
  // in the order of these calls.
  RegisterPropertyInCategory(VisualCategory, TYxGauge::StaticClass(), "Tint");
  RegisterPropertiesInCategory(ActionCategory, TYxGauge::StaticClass(), {"Effect", "Modifiers"});
}
