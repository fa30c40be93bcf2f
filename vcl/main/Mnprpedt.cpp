#include "Mnprpedt.h"

#include "Dlgvcl.h"
#include "Yorlvcl.h"

#include <yx/vcl/forms.h>
#include <yx/yxdialogs.h>

#include <cstdlib>

namespace yorlvcl {

using namespace vcl;

namespace {
HWND MainWindow() {
  if (Application && Application->MainForm()) return Application->MainForm()->Handle();
  return Application ? Application->Handle() : nullptr;
}
int64_t Number(const std::string &Value) {
  char *end = nullptr;
  const long long v = std::strtoll(Value.c_str(), &end, 10);
  if (Value.empty() || !end || *end) throw EConvertError::CreateFmt("'%s' is not a valid integer value", {Value});
  return v;
}
}  // namespace

void TPaintEffectPE::SetValue(const std::string &Value) {
  if (!IsValidEffect(static_cast<int>(Number(Value)))) throw Exception("Invalid parameter passed. ");
  TIntegerProperty::SetValue(Value);
}

void TPaintEffectPE::Edit() {
  EFXDLGPARM p{};
  p.uStructSize = 36;
  p.uEffect = static_cast<uint32_t>(GetOrdValue());
  Y_DlgGetEffect(MainWindow(), nullptr, &p, 0xFFFF00, nullptr, nullptr);
  SetOrdValue(static_cast<int64_t>(p.uEffect));
}

void TGradientStylePE::SetValue(const std::string &Value) {
  if (!IsValidGradientStyle(static_cast<int>(Number(Value)))) throw Exception("Invalid parameter passed. ");
  TCardinalProperty::SetValue(Value);
}

void TGradientStylePE::Edit() {
  GRADDLGPARM p{20, static_cast<uint32_t>(GetOrdValue()), RGB(0, 0, 255), RGB(255, 0, 0), 200};
  if (Y_DlgGetGradient(MainWindow(), nullptr, &p, 0x7C0, nullptr, nullptr) == 1) SetOrdValue(p.uStyle);
}

void TValueListEditor::GetValues(const std::function<void(const std::string &)> &Proc) {
  for (const auto &e : Table()) Proc(e.second);
}

void TValueListEditor::SetValue(const std::string &Value) {
  for (const auto &e : Table())
    if (Value == e.second || Value == std::to_string(e.first)) return SetOrdValue(e.first);
  throw Exception("Invalid property Value. ");
}

std::vector<std::pair<int, const char *>> TCaptureHotKeyModifiersEditor::Table() const {
  return {{0, "0 - None"},         {1, "1 - Alt"},           {2, "2 - Ctrl"},           {3, "3 - Shift"},
          {4, "4 - Alt+Ctrl"},     {5, "5 - Alt+Shift"},     {6, "6 - Ctrl+Shift"},     {7, "7 - Alt+Ctrl+Shift"}};
}
std::vector<std::pair<int, const char *>> TSelectionStyleEditor::Table() const {
  return {{0, "0- Select Color"}, {1, "1- Pressed Button"}};
}
std::vector<std::pair<int, const char *>> TAllowSelectionEditor::Table() const {
  return {{0, "0- None"}, {1, "1- Single"}, {2, "2- Multi"}};
}
std::vector<std::pair<int, const char *>> TScrollStyleEditor::Table() const {
  return {{0, "0- Vertical"}, {1, "1- Horizontal"}};
}

void RegisterMainComponents() {
  RegisterComponents("Yorvex", {TYORLImage::StaticClass()});
  RegisterPropertyEditor("Integer", TYORLImage::StaticClass(), "PaintEffect", EditorClass<TPaintEffectPE>());
  RegisterPropertyEditor("Integer", TYORLImage::StaticClass(), "TransitionEffect", EditorClass<TPaintEffectPE>());
  RegisterPropertyEditor("Cardinal", TYORLImage::StaticClass(), "GradientStyle", EditorClass<TGradientStylePE>());
  RegisterPropertyEditor("TColor", TYORLImage::StaticClass(), "PanWinRectColor", EditorClass<TColorProperty>());
  RegisterComponents("Yorvex", {TYorlDialog::StaticClass()});
  RegisterPropertyEditor("Integer", TYorlDialog::StaticClass(), "Effect", EditorClass<TPaintEffectPE>());
  RegisterPropertyEditor("Cardinal", TYorlDialog::StaticClass(), "GradientStyle", EditorClass<TGradientStylePE>());
}

namespace {
const TPropertyCategoryInfo kFrame{"Yorl 3D Frame", "Yorl 3D Frame properties"};
const TPropertyCategoryInfo kEffects{"Yorl Painting Effects", "Yorl Painting With special effects properties and/or events"};
const TPropertyCategoryInfo kGradients{"Yorl Gradients and Patterns", "Yorl Gradients and Patterns properties"};
const TPropertyCategoryInfo kPanWindow{"Yorl Pan Window", "Yorl Pan Window properties and/or events"};
const TPropertyCategoryInfo kShapeText{"Yorl 3D Shape and Text", "Yorl 3D Shape and Text common properties and/or events"};
const TPropertyCategoryInfo kShape{"Yorl 3D Shape", "Yorl 3D Shape properties and/or events"};
const TPropertyCategoryInfo kText{"Yorl 3D Text", "Yorl 3D Text properties and/or events"};
const TPropertyCategoryInfo kDraw{"Yorl Draw", "Yorl Draw properties"};
const TPropertyCategoryInfo kPaint{"Yorl Paint", "Yorl Paint properties"};
}  // namespace

void RegisterMainCategories() {
  const TClass c = TYORLImage::StaticClass();
  RegisterPropertiesInCategory(kFrame, c,
                               {"FrameColor", "FrameInnerHiliteColor", "FrameInnerShadowColor", "FrameInnerStyle",
                                "FrameInnerThickness", "FrameOuterHiliteColor", "FrameOuterShadowColor",
                                "FrameOuterStyle", "FrameOuterThickness", "FrameThickness"});
  RegisterPropertiesInCategory(kEffects, c,
                               {"EffectDelay", "EffectGrain", "PaintEffect", "PaintMaxPasses", "PaintNotificationDelay",
                                "TransitionEffect", "TransitionStyle", "Transparent", "TransparentColor",
                                "UseTransparentColor", "WandColor", "WandSize", "OnPaintNotify"});
  RegisterPropertiesInCategory(kPanWindow, c,
                               {"PanWinBitonalScaling", "PanWinHeight", "PanWinIcon", "PanWinPaintPalette",
                                "PanWinPaintDither", "PanWinPointer", "PanWinRectColor", "PanWinSysMenu", "PanWinTitle",
                                "PanWinWidth", "PanWinX", "PanWinY"});
  RegisterPropertiesInCategory(kShapeText, c, {"ShadowColor", "ShadowXDepth", "ShadowYDepth"});
  RegisterPropertiesInCategory(
      kShape, c,
      {"DrawPersistence", "ShapeLeft", "ShapeTop", "ShapeWidth", "ShapeHeight", "ShapeBackgroundStyle",
       "ShapeBorderColor", "ShapeBorderStyle", "ShapeBorderThickness", "ShapeInnerBandHiliteColor",
       "ShapeInnerBandShadowColor", "ShapeInnerBandStyle", "ShapeInnerBandThickness", "ShapeOuterBandHiliteColor",
       "ShapeOuterBandShadowColor", "ShapeOuterBandStyle", "ShapeOuterBandThickness", "BackgroundImageHeight",
       "BackgroundImageLeft", "BackgroundImageTop", "BackgroundImageWidth"});
  RegisterPropertiesInCategory(kText, c,
                               {"DrawPersistence", "TextAlign", "TextAngle", "TextLeft", "TextTop", "TextWidth",
                                "TextHeight", "TextFont", "TextStyle", "TextWordWrap", "TextHiliteColor"});
  RegisterPropertiesInCategory(kGradients, c,
                               {"GradientEndColor", "GradientStartColor", "GradientSteps", "GradientStyle",
                                "PatternBackColor", "PatternForeColor", "PatternStyle"});
  RegisterPropertiesInCategory(kPaint, c,
                               {"PaintContrast", "PaintDither", "PaintEffect", "PaintGamma", "PaintIntensity",
                                "PaintMaxPasses", "PaintNotificationDelay", "PaintPalette", "PaintRgnOnly",
                                "PaintSizeMode", "PaintSizeUseDPI", "PaintWhileLoad", "PaintZoomFactor"});
  RegisterPropertiesInCategory(kDraw, c,
                               {"DrawMode", "DrawFillColor", "DrawFillStyle", "DrawPenColor", "DrawPenStyle",
                                "DrawPenWidth", "DrawPersistence"});
  RegisterPropertiesInCategory(DatabaseCategory, c, {"DataLoadBits", "DataSaveBits", "DataSaveFormat", "DataSaveQuality"});
  RegisterPropertiesInCategory(ActionCategory, c,
                               {"EnableFloater", "EnableMethodErrors", "EnableProgressEvent", "EnableZoomInRect"});
  RegisterPropertyInCategory(LayoutCategory, c, "HScrollStep");
  RegisterPropertyInCategory(LayoutCategory, c, "VScrollStep");
}

}  // namespace yorlvcl
