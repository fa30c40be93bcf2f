// The image control's core: construction, the bitmap and its hand-over,
// the guards, the change protocol, the error road and the progress chain.
#include "Yorlvcl.h"

#include <yx/vcl/db.h>
#include <yx/vcl/forms.h>
#include <yx/yxcom.h>
#include <yx/yxcomraster.h>

#include <cstring>

#include "handover.h"

namespace yorlvcl {

using namespace vcl;

#ifndef WM_SETTINGCHANGE
#define WM_SETTINGCHANGE 0x001A
#endif

namespace {

// The process-wide progress chain and stop flags (the main thread only).
TYORLImage *g_chain_head = nullptr;
// Two flags, because asking and stopping are separate moments: the first is raised by
// SetStatus(false), and a callback turns it into the second when it really ends the operation.
bool g_stop_requested = false;
bool g_operation_stopped = false;

// The position of a name in these tables is the value of the enumerator, so an entry may not be
// moved or inserted without changing the type as well. The names are the texts the properties are
// known by.
const TEnumInfo kBitonalInfo{"TBitonalScaling", {"btsNormal", "btsFavorBlack", "btsScaleToGray"}};
const TEnumInfo kDitherInfo{"TPaintDither", {"pdOrdered", "pdDiffusion"}};
const TEnumInfo kPaletteInfo{"TPaletteType", {"ppAuto", "ppFixed", "ppAutoNetscape", "ppFixedNetscape"}};
const TEnumInfo kScalingInfo{"TPaintScaling", {"psNormal", "psResample", "psBicubic"}};
const TEnumInfo kSizeModeInfo{"TPaintSizeMode", {"smNormal", "smStretch", "smFitSides", "smFit", "smZoom"}};
const TEnumInfo kFrameInnerInfo{"TFrameInnerStyle", {"fisInset", "fisRaised"}};
const TEnumInfo kFrameOuterInfo{"TFrameOuterStyle", {"fosInset", "fosRaised"}};

}  // namespace

// These tables stand outside the unnamed namespace, so other source files can refer to them too.
const TEnumInfo kTransitionStyleInfo{"TTransitionStyle", {"etsNone", "etsGradient", "etsPattern"}};
const TEnumInfo kPatternStyleInfo{"TPatternStyle",
                                  {"epsSolid", "epsTransparent", "epsHorzLine", "epsVertLine", "epsDownwarDiag",
                                   "epsUpwardDiag", "epsCross", "epsDiagCross"}};
const TEnumInfo kShapeBackStyleInfo{"TShapeBackStyle",
                                    {"sbsTransparent", "sbsOpaque", "sbsTranslucent", "sbsTiledImage",
                                     "sbsTranslucentTiledImage", "sbsGradient", "sbsTranslucentGradient"}};
const TEnumInfo kShapeBorderStyleInfo{
    "TShapeBorderStyle", {"sbrTransparent", "sbrSolid", "sbrDash", "sbrDot", "sbrDashDot", "sbrDashDotDot"}};
const TEnumInfo kShapeInnerBandStyleInfo{"TShapeInnerBandStyle", {"sibNone", "sibInset", "sibRaised"}};
const TEnumInfo kShapeOuterBandStyleInfo{"TShapeOuterBandStyle", {"sobNone", "sobInset", "sobRaised"}};
const TEnumInfo kTextAlignInfo{"TTextAlign",
                               {"etaLeftTop", "etaLeftVcenter", "etaLeftBottom", "etaHcenterTop", "etaHcenterVcenter",
                                "etaHcenterBottom", "etaRightTop", "etaRightVcenter", "etaRightBottom"}};
const TEnumInfo kTextStyleInfo{"TTextStyle",
                               {"etsNormal", "etsInsetLight", "etsInsetExtraLight", "etsInsetHeavy",
                                "etsInsetExtraHeavy", "etsRaisedLight", "etsRaisedHeavy", "etsDropShadow",
                                "etsBlockShadow", "etsOutLineBlock", "etsRaisedExtraHeavy", "etsRaisedExtraLight"}};

TYORLImage *TYORLImage::StatusChainHead() { return g_chain_head; }
void TYORLImage::SetChainHead(TYORLImage *Control) { g_chain_head = Control; }
void TYORLImage::SetOperationStopped(bool Value) { g_operation_stopped = Value; }
// Consumes the request: the first caller gets true and records the operation as stopped, and the
// next gets false until a new request is made.
bool TYORLImage::TakeStopRequest() {
  if (!g_stop_requested) return false;
  g_stop_requested = false;
  g_operation_stopped = true;
  return true;
}
bool TYORLImage::OperationStopped() { return g_operation_stopped; }

// The table of published properties. Each entry names how the value is read and how it is set; a
// setter runs its side effects, while an entry that names the same member twice goes to the field
// directly. Some enum tables serve several properties, as with the control, the pan window and the
// magnifying glass. The entries for data binding read through getters that raise when there is no
// data link.
VCL_IMPLEMENT_CLASS(
    TYORLImage,
    {BooleanProp<&TYORLImage::AutoRepaint, &TYORLImage::SetAutoRepaint>("AutoRepaint").Default(1),
     BooleanProp<&TYORLImage::AutoScroll, &TYORLImage::SetAutoScroll>("AutoScroll").Default(1),
     BooleanProp<&TYORLImage::AutoSetRects, &TYORLImage::SetAutoSetRects>("AutoSetRects").Default(1),
     BooleanProp<&TYORLImage::AutoSize, &TYORLImage::SetAutoSize>("AutoSize").Default(0),
     ColorProp<&TYORLImage::BackColor, &TYORLImage::SetBackColor>("BackColor").Default(clBtnFace),
     BooleanProp<&TYORLImage::BackErase, &TYORLImage::SetBackErase>("BackErase").Default(0),
     EnumProp<&TYORLImage::BitonalScaling, &TYORLImage::SetBitonalScaling>("BitonalScaling", kBitonalInfo).Default(0),
     IntegerProp<&TYORLImage::PaintContrast, &TYORLImage::SetPaintContrast>("PaintContrast").Default(0),
     EnumProp<&TYORLImage::PaintDither, &TYORLImage::SetPaintDither>("PaintDither", kDitherInfo).Default(0),
     CardinalProp<&TYORLImage::PaintGamma, &TYORLImage::SetPaintGamma>("PaintGamma").Default(100),
     IntegerProp<&TYORLImage::PaintIntensity, &TYORLImage::SetPaintIntensity>("PaintIntensity").Default(0),
     EnumProp<&TYORLImage::PaintPalette, &TYORLImage::SetPaintPalette>("PaintPalette", kPaletteInfo).Default(0),
     BooleanProp<&TYORLImage::PaintRgnOnly, &TYORLImage::SetPaintRgnOnly>("PaintRgnOnly").Default(0),
     EnumProp<&TYORLImage::PaintScaling, &TYORLImage::SetPaintScaling>("PaintScaling", kScalingInfo).Default(0),
     EnumProp<&TYORLImage::PaintSizeMode, &TYORLImage::SetPaintSizeMode>("PaintSizeMode", kSizeModeInfo).Default(0),
     BooleanProp<&TYORLImage::PaintSizeUseDPI, &TYORLImage::SetPaintSizeUseDPI>("PaintSizeUseDPI").Default(0),
     IntegerProp<&TYORLImage::GetPaintZoomFactor, &TYORLImage::SetPaintZoomFactor>("PaintZoomFactor").Default(100),
     BooleanProp<&TYORLImage::RefBitmap, &TYORLImage::SetRefBitmap>("RefBitmap").Default(0),
     IntegerProp<&TYORLImage::HScrollStep, &TYORLImage::SetHStep>("HScrollStep").Default(10),
     IntegerProp<&TYORLImage::VScrollStep, &TYORLImage::SetVStep>("VScrollStep").Default(10),
     BooleanProp<&TYORLImage::Transparent, &TYORLImage::SetTransparent>("Transparent").Default(0),
     BooleanProp<&TYORLImage::EnableMethodErrors, &TYORLImage::SetEnableMethodErrors>("EnableMethodErrors").Default(1),
     BooleanProp<&TYORLImage::EnableProgressEvent, &TYORLImage::SetStatus>("EnableProgressEvent").Default(0),
     IntegerProp<&TYORLImage::PaintEffect, &TYORLImage::SetPaintEffect>("PaintEffect").Default(1000),
     IntegerProp<&TYORLImage::TransitionEffect, &TYORLImage::SetTransitionEffect>("TransitionEffect").Default(1000),
     EnumProp<&TYORLImage::TransitionStyle, &TYORLImage::SetTransitionStyle>("TransitionStyle", kTransitionStyleInfo)
         .Default(0),
     CardinalProp<&TYORLImage::EffectGrain, &TYORLImage::SetEffectGrain>("EffectGrain").Default(5),
     CardinalProp<&TYORLImage::EffectDelay, &TYORLImage::SetEffectDelay>("EffectDelay").Default(0),
     CardinalProp<&TYORLImage::PaintMaxPasses, &TYORLImage::SetPaintMaxPasses>("PaintMaxPasses").Default(1),
     CardinalProp<&TYORLImage::PaintNotificationDelay, &TYORLImage::SetPaintNotificationDelay>(
         "PaintNotificationDelay")
         .Default(0),
     CardinalProp<&TYORLImage::GradientStyle, &TYORLImage::SetGradientStyle>("GradientStyle").Default(1000),
     ColorProp<&TYORLImage::GradientStartColor, &TYORLImage::SetGradientStartColor>("GradientStartColor")
         .Default(0xFF0000),
     ColorProp<&TYORLImage::GradientEndColor, &TYORLImage::SetGradientEndColor>("GradientEndColor").Default(0),
     CardinalProp<&TYORLImage::GradientSteps, &TYORLImage::SetGradientSteps>("GradientSteps").Default(16),
     EnumProp<&TYORLImage::PatternStyle, &TYORLImage::SetPatternStyle>("PatternStyle", kPatternStyleInfo).Default(0),
     ColorProp<&TYORLImage::PatternForeColor, &TYORLImage::SetPatternForeColor>("PatternForeColor").Default(0),
     ColorProp<&TYORLImage::PatternBackColor, &TYORLImage::SetPatternBackColor>("PatternBackColor").Default(0),
     BooleanProp<&TYORLImage::UseTransparentColor, &TYORLImage::SetUseTransparentColor>("UseTransparentColor")
         .Default(0),
     ColorProp<&TYORLImage::TransparentColor, &TYORLImage::SetTransparentColor>("TransparentColor").Default(0),
     CardinalProp<&TYORLImage::WandSize, &TYORLImage::SetWandSize>("WandSize").Default(0),
     ColorProp<&TYORLImage::WandColor, &TYORLImage::SetWandColor>("WandColor").Default(0),
     CardinalProp<&TYORLImage::FrameThickness, &TYORLImage::SetFrameThickness>("FrameThickness").Default(0),
     CardinalProp<&TYORLImage::FrameInnerThickness, &TYORLImage::SetFrameInnerThickness>("FrameInnerThickness")
         .Default(0),
     CardinalProp<&TYORLImage::FrameOuterThickness, &TYORLImage::SetFrameOuterThickness>("FrameOuterThickness")
         .Default(0),
     ColorProp<&TYORLImage::FrameColor, &TYORLImage::SetFrameColor>("FrameColor").Default(0),
     EnumProp<&TYORLImage::FrameInnerStyle, &TYORLImage::SetFrameInnerStyle>("FrameInnerStyle", kFrameInnerInfo)
         .Default(0),
     EnumProp<&TYORLImage::FrameOuterStyle, &TYORLImage::SetFrameOuterStyle>("FrameOuterStyle", kFrameOuterInfo)
         .Default(0),
     ColorProp<&TYORLImage::FrameInnerHiliteColor, &TYORLImage::SetFrameInnerHiliteColor>("FrameInnerHiliteColor")
         .Default(0xFFFFFF),
     ColorProp<&TYORLImage::FrameOuterHiliteColor, &TYORLImage::SetFrameOuterHiliteColor>("FrameOuterHiliteColor")
         .Default(0xFFFFFF),
     ColorProp<&TYORLImage::FrameInnerShadowColor, &TYORLImage::SetFrameInnerShadowColor>("FrameInnerShadowColor")
         .Default(0x808080),
     ColorProp<&TYORLImage::FrameOuterShadowColor, &TYORLImage::SetFrameOuterShadowColor>("FrameOuterShadowColor")
         .Default(0x808080),
     BooleanProp<&TYORLImage::PaintWhileLoad, &TYORLImage::SetPaintWhileLoad>("PaintWhileLoad").Default(0),
     BooleanProp<&TYORLImage::AutoAnimate, &TYORLImage::SetAutoAnimate>("AutoAnimate").Default(0),
     IntegerProp<&TYORLImage::AutoAnimationLoop, &TYORLImage::SetAutoAnimationLoop>("AutoAnimationLoop").Default(0),
     IntegerProp<&TYORLImage::PDFXResolution, &TYORLImage::Set_PDFXResolution>("PDFXResolution").Default(96),
     IntegerProp<&TYORLImage::PDFYResolution, &TYORLImage::Set_PDFYResolution>("PDFYResolution").Default(96),
     IntegerProp<&TYORLImage::Get_PDFDisplayDepth, &TYORLImage::Set_PDFDisplayDepth>("PDFDisplayDepth").Default(24),
     IntegerProp<&TYORLImage::Get_PDFTextAlpha, &TYORLImage::Set_PDFTextAlpha>("PDFTextAlpha").Default(4),
     IntegerProp<&TYORLImage::Get_PDFGraphicsAlpha, &TYORLImage::Set_PDFGraphicsAlpha>("PDFGraphicsAlpha").Default(1),
     BooleanProp<&TYORLImage::Get_PDFUseLibFonts, &TYORLImage::Set_PDFUseLibFonts>("PDFUseLibFonts").Default(1),
     IntegerProp<&TYORLImage::RasterizeViewportWidth, &TYORLImage::Set_RasterizeViewportWidth>(
         "RasterizeViewportWidth")
         .Default(640),
     IntegerProp<&TYORLImage::RasterizeViewportHeight, &TYORLImage::Set_RasterizeViewportHeight>(
         "RasterizeViewportHeight")
         .Default(480),
     IntegerProp<&TYORLImage::RasterizeViewMode, &TYORLImage::Set_RasterizeViewMode>("RasterizeViewMode").Default(1),
     BooleanProp<&TYORLImage::GetReadOnly, &TYORLImage::SetReadOnly>("ReadOnly").Default(0),
     ReferenceProp<&TYORLImage::GetDataSource, &TYORLImage::SetDataSource>("DataSource", &TDataSource::StaticClass),
     StringProp<&TYORLImage::GetDataField, &TYORLImage::SetDataField>("DataField"),
     IntegerProp<&TYORLImage::GetDataLoadBits, &TYORLImage::SetDataLoadBits>("DataLoadBits").Default(24),
     IntegerProp<&TYORLImage::GetDataSaveBits, &TYORLImage::SetDataSaveBits>("DataSaveBits").Default(24),
     IntegerProp<&TYORLImage::GetDataSaveFormat, &TYORLImage::SetDataSaveFormat>("DataSaveFormat").Default(5),
     IntegerProp<&TYORLImage::GetDataSaveQuality, &TYORLImage::SetDataSaveQuality>("DataSaveQuality").Default(-1),
     EventProp<&TYORLImage::OnLoadInfo>("OnLoadInfo"), EventProp<&TYORLImage::OnFilePage>("OnFilePage"),
     EventProp<&TYORLImage::OnAnimate>("OnAnimate"), EventProp<&TYORLImage::OnReadyStateChanged>("OnReadyStateChanged"),
     EventProp<&TYORLImage::OnChange>("OnChange"), EventProp<&TYORLImage::OnPaint>("OnPaint"),
     EventProp<&TYORLImage::OnPaintNotify>("OnPaintNotify"), EventProp<&TYORLImage::OnStatus>("OnStatus"),
     EventProp<&TYORLImage::OnBeforeScroll>("OnBeforeScroll"), EventProp<&TYORLImage::OnScroll>("OnScroll"),
     EventProp<&TYORLImage::OnSmooth>("OnSmooth"), EventProp<&TYORLImage::OnLineRemove>("OnLineRemove"),
     EventProp<&TYORLImage::OnBorderRemove>("OnBorderRemove"), EventProp<&TYORLImage::OnInvertedText>("OnInvertedText"),
     EventProp<&TYORLImage::OnDotRemove>("OnDotRemove"),
     EnumProp<&TYORLImage::BorderStyle, &TYORLImage::SetBorderStyle>("BorderStyle", kBorderStyleInfo).Default(bsNone),
     CursorProp<&TYORLImage::DragCursor, &TYORLImage::SetDragCursor>("DragCursor").Default(crDrag),
     EnumProp<&TYORLImage::DragMode, &TYORLImage::SetDragMode>("DragMode", kDragModeInfo).Default(dmManual),
     BooleanProp<&TYORLImage::ParentCtl3D, &TYORLImage::SetParentCtl3D>("ParentCtl3D").Default(1),
     // EnableFloater first: AutoFloater False refuses it
     BooleanProp<&TYORLImage::EnableFloater, &TYORLImage::ActivateFloater>("EnableFloater").Default(0),
     BooleanProp<&TYORLImage::AutoFloater, &TYORLImage::SetAutoFloater>("AutoFloater").Default(1),
     BooleanProp<&TYORLImage::EnableZoomInRect, &TYORLImage::EnableZoomInRect>("EnableZoomInRect").Default(1),
     BooleanProp<&TYORLImage::DropAutoLoad, &TYORLImage::DropAutoLoad>("DropAutoLoad").Default(1),
     BooleanProp<&TYORLImage::DropFilesAllowed, &TYORLImage::SetAccept>("DropFilesAllowed").Default(0),
     IntegerProp<&TYORLImage::GetPanWinX, &TYORLImage::SetPanWinX>("PanWinX").Default(0),
     IntegerProp<&TYORLImage::GetPanWinY, &TYORLImage::SetPanWinY>("PanWinY").Default(0),
     IntegerProp<&TYORLImage::GetPanWinWidth, &TYORLImage::SetPanWinWidth>("PanWinWidth").Default(150),
     IntegerProp<&TYORLImage::GetPanWinHeight, &TYORLImage::SetPanWinHeight>("PanWinHeight").Default(150),
     StringProp<&TYORLImage::PanWinTitle, &TYORLImage::SetPanWinTitle>("PanWinTitle"),
     ColorProp<&TYORLImage::PanWinRectColor, &TYORLImage::SetPanWinRectColor>("PanWinRectColor").Default(0xFF),
     BooleanProp<&TYORLImage::PanWinSysMenu, &TYORLImage::PanWinSysMenu>("PanWinSysMenu").Default(1),
     PersistentProp<&TYORLImage::PanWinIcon, &TYORLImage::SetPanWinIcon>("PanWinIcon", &TIcon::StaticClass),
     CursorProp<&TYORLImage::PanWinPointer, &TYORLImage::SetPanWinPointer>("PanWinPointer").Default(0),
     EnumProp<&TYORLImage::PanWinPaintPalette, &TYORLImage::SetPanWinPaintPalette>("PanWinPaintPalette", kPaletteInfo).Default(ppAuto),
     EnumProp<&TYORLImage::PanWinPaintDither, &TYORLImage::SetPanWinPaintDither>("PanWinPaintDither", kDitherInfo).Default(pdOrdered),
     EnumProp<&TYORLImage::PanWinBitonalScaling, &TYORLImage::SetPanWinBitonalScaling>("PanWinBitonalScaling", kBitonalInfo).Default(btsNormal),
     EnumProp<&TYORLImage::PanWinPaintScaling, &TYORLImage::SetPanWinPaintScaling>("PanWinPaintScaling", kScalingInfo).Default(psResample),
     EnumProp<&TYORLImage::MagGlassPaintPalette, &TYORLImage::SetMagGlassPaintPalette>("MagGlassPaintPalette", kPaletteInfo).Default(ppAuto),
     EnumProp<&TYORLImage::MagGlassPaintDither, &TYORLImage::SetMagGlassPaintDither>("MagGlassPaintDither", kDitherInfo).Default(pdOrdered),
     EnumProp<&TYORLImage::MagGlassBitonalScaling, &TYORLImage::SetMagGlassBitonalScaling>("MagGlassBitonalScaling", kBitonalInfo).Default(btsNormal),
     EnumProp<&TYORLImage::MagGlassPaintScaling, &TYORLImage::SetMagGlassPaintScaling>("MagGlassPaintScaling", kScalingInfo).Default(psResample),
     CursorProp<&TYORLImage::MagGlassPointer, &TYORLImage::SetMagGlassPointer>("MagGlassPointer").Default(0),
     IntegerProp<&TYORLImage::ShapeLeft, &TYORLImage::ShapeLeft>("ShapeLeft").Default(0),
     IntegerProp<&TYORLImage::ShapeTop, &TYORLImage::ShapeTop>("ShapeTop").Default(0),
     IntegerProp<&TYORLImage::ShapeWidth, &TYORLImage::ShapeWidth>("ShapeWidth").Default(0),
     IntegerProp<&TYORLImage::ShapeHeight, &TYORLImage::ShapeHeight>("ShapeHeight").Default(0),
     EnumProp<&TYORLImage::ShapeBackgroundStyle, &TYORLImage::ShapeBackgroundStyle>("ShapeBackgroundStyle", kShapeBackStyleInfo).Default(sbsTransparent),
     EnumProp<&TYORLImage::ShapeBorderStyle, &TYORLImage::ShapeBorderStyle>("ShapeBorderStyle", kShapeBorderStyleInfo).Default(sbrTransparent),
     ColorProp<&TYORLImage::ShapeBorderColor, &TYORLImage::ShapeBorderColor>("ShapeBorderColor").Default(0),
     CardinalProp<&TYORLImage::ShapeBorderThickness, &TYORLImage::ShapeBorderThickness>("ShapeBorderThickness").Default(0),
     CardinalProp<&TYORLImage::ShapeInnerBandThickness, &TYORLImage::ShapeInnerBandThickness>("ShapeInnerBandThickness").Default(0),
     CardinalProp<&TYORLImage::ShapeOuterBandThickness, &TYORLImage::ShapeOuterBandThickness>("ShapeOuterBandThickness").Default(0),
     EnumProp<&TYORLImage::ShapeInnerBandStyle, &TYORLImage::ShapeInnerBandStyle>("ShapeInnerBandStyle", kShapeInnerBandStyleInfo).Default(sibNone),
     EnumProp<&TYORLImage::ShapeOuterBandStyle, &TYORLImage::ShapeOuterBandStyle>("ShapeOuterBandStyle", kShapeOuterBandStyleInfo).Default(sobNone),
     ColorProp<&TYORLImage::ShapeInnerBandHiliteColor, &TYORLImage::ShapeInnerBandHiliteColor>("ShapeInnerBandHiliteColor").Default(0xFFFFFF),
     ColorProp<&TYORLImage::ShapeOuterBandHiliteColor, &TYORLImage::ShapeOuterBandHiliteColor>("ShapeOuterBandHiliteColor").Default(0xFFFFFF),
     ColorProp<&TYORLImage::ShapeInnerBandShadowColor, &TYORLImage::ShapeInnerBandShadowColor>("ShapeInnerBandShadowColor").Default(0x808080),
     ColorProp<&TYORLImage::ShapeOuterBandShadowColor, &TYORLImage::ShapeOuterBandShadowColor>("ShapeOuterBandShadowColor").Default(0x808080),
     ColorProp<&TYORLImage::ShadowColor, &TYORLImage::ShadowColor>("ShadowColor").Default(0),
     IntegerProp<&TYORLImage::ShadowXDepth, &TYORLImage::ShadowXDepth>("ShadowXDepth").Default(0),
     IntegerProp<&TYORLImage::ShadowYDepth, &TYORLImage::ShadowYDepth>("ShadowYDepth").Default(0),
     IntegerProp<&TYORLImage::TextLeft, &TYORLImage::TextLeft>("TextLeft").Default(0),
     IntegerProp<&TYORLImage::TextTop, &TYORLImage::TextTop>("TextTop").Default(0),
     IntegerProp<&TYORLImage::TextWidth, &TYORLImage::TextWidth>("TextWidth").Default(0),
     IntegerProp<&TYORLImage::TextHeight, &TYORLImage::TextHeight>("TextHeight").Default(0),
     EnumProp<&TYORLImage::TextAlign, &TYORLImage::TextAlign>("TextAlign", kTextAlignInfo).Default(etaLeftTop),
     EnumProp<&TYORLImage::TextStyle, &TYORLImage::TextStyle>("TextStyle", kTextStyleInfo).Default(etsNormal),
     IntegerProp<&TYORLImage::TextAngle, &TYORLImage::TextAngle>("TextAngle").Default(0),
     BooleanProp<&TYORLImage::TextWordWrap, &TYORLImage::TextWordWrap>("TextWordWrap").Default(0),
     ColorProp<&TYORLImage::TextHiliteColor, &TYORLImage::TextHiliteColor>("TextHiliteColor").Default(0xFFFFFF),
     PersistentProp<&TYORLImage::TextFont, &TYORLImage::SetTextFont>("TextFont", &TFont::StaticClass),
     IntegerProp<&TYORLImage::BackgroundImageLeft, &TYORLImage::BackgroundImageLeft>("BackgroundImageLeft").Default(0),
     IntegerProp<&TYORLImage::BackgroundImageTop, &TYORLImage::BackgroundImageTop>("BackgroundImageTop").Default(0),
     IntegerProp<&TYORLImage::BackgroundImageWidth, &TYORLImage::BackgroundImageWidth>("BackgroundImageWidth").Default(0),
     IntegerProp<&TYORLImage::BackgroundImageHeight, &TYORLImage::BackgroundImageHeight>("BackgroundImageHeight").Default(0),
     BooleanProp<&TYORLImage::DrawPersistence, &TYORLImage::DrawPersistence>("DrawPersistence").Default(0),
     EnumProp<&TYORLImage::DrawMode, &TYORLImage::DrawMode>("DrawMode", PenModeInfo).Default(pmCopy),
     ColorProp<&TYORLImage::DrawPenColor, &TYORLImage::DrawPenColor>("DrawPenColor").Default(0),
     EnumProp<&TYORLImage::DrawPenStyle, &TYORLImage::DrawPenStyle>("DrawPenStyle", PenStyleInfo).Default(psSolid),
     IntegerProp<&TYORLImage::DrawPenWidth, &TYORLImage::DrawPenWidth>("DrawPenWidth").Default(1),
     ColorProp<&TYORLImage::DrawFillColor, &TYORLImage::DrawFillColor>("DrawFillColor").Default(0),
     EnumProp<&TYORLImage::DrawFillStyle, &TYORLImage::DrawFillStyle>("DrawFillStyle", BrushStyleInfo).Default(bsClear),
     StringProp<&TYORLImage::BitmapDataPathText, &TYORLImage::SetBitmapDataPathText>("BitmapDataPath"),
     EventProp<&TYORLImage::OnDragDrop>("OnDragDrop"), EventProp<&TYORLImage::OnDragOver>("OnDragOver"), EventProp<&TYORLImage::OnEndDrag>("OnEndDrag"), EventProp<&TYORLImage::OnStartDrag>("OnStartDrag"), EventProp<&TYORLImage::OnZoomInDone>("OnZoomInDone"), EventProp<&TYORLImage::OnDropFile>("OnDropFile"), EventProp<&TYORLImage::OnRgnChange>("OnRgnChange"), EventProp<&TYORLImage::OnRubberBand>("OnRubberBand"), EventProp<&TYORLImage::OnPanWin>("OnPanWin"),
     EventProp<&TYORLImage::OnHolePunchRemove>("OnHolePunchRemove")})

static TClassRegistration g_registered{&TYORLImage::StaticClass};

// Builds the control with no image and no list: both handles are initialised so that IsAllocated
// can be asked of them from the start. ycsCreating is set for the length of the constructor.
TYORLImage::TYORLImage(TComponent *AOwner) : TCustomPanel(AOwner) {
  control_state_ |= ycsCreating;
  style_ |= csAcceptsControls;
  SetBevelOuter(bvNone);
  SetBevelInner(bvNone);
  SetParentCtl3D(false);
  SetColor(back_color_);
  dst_clip_ = RECT{0, 0, Width(), Height()};
  // These flags are shared by all controls of the process, so creating one also clears a stop
  // request that is still waiting.
  g_stop_requested = false;
  g_operation_stopped = false;
  text_font_ = new TFont();
  pan_icon_ = new TIcon();
  spare_canvas_ = new TCanvas();
  Y_InitBitmap(&bitmap_, 0, 0, 0);
  Y_InitBitmap(&backup_, 0, 0, 0);
  // The data properties raise without a link, so it has to exist before a form sets any of them.
  CreateDataLink();
  timer_ = new TTimer(this);
  // The timer is made idle; it has to be switched on before OnTimer can arrive.
  timer_->SetEnabled(false);
  timer_->SetInterval(0);
  timer_->OnTimer = [this](TObject *s) { OnTimer(s); };
  timer_->SetOnTimer(timer_->OnTimer);
  SetBounds(Left(), Top(), 150, 150);
  control_state_ &= ~ycsCreating;
}

// Takes things down in the order of their dependence: first what can still call into the control,
// then the operations that are running, then the image and the list that owns it, and last the
// helper objects.
TYORLImage::~TYORLImage() {
  // Set first, so that a download ended below does not send its completion event.
  control_state_ |= ycsDestroying;
  // the pan window shows the icon and calls back into the control: it goes first
  DestroyViewAids();
  if (pan_cursor_handle_) DestroyCursor(pan_cursor_handle_);
  FreeRegionBitmaps();
  FreeFloaters();
  // A running download is ended while the control is still whole, because StopDownLoading also
  // clears the list and prepares the view again.
  if (download_ && !download_finished_) StopDownLoading();
  if (download_) download_->Forget();
  download_ = nullptr;
  // Unloaded only after the download was stopped and forgotten, as ending it calls through the
  // binding.
  if (urlmon_) FreeLibrary(urlmon_);
  urlmon_ = nullptr;
  // With the link gone, nothing below can be written to the database as a change of the image.
  FreeDataLink();
  // a running feed load is stopped; its rows answer "stop" from now on
  if (feed_) Y_StopFeedLoad(feed_);
  feed_ = nullptr;
  if (timer_) timer_->SetEnabled(false);
  animating_ = false;
  if (playback_) Y_DestroyPlayback(playback_, nullptr);
  playback_ = nullptr;
  // Only an image that is still a load target is freed through its handle; otherwise the data are
  // left to the list. Its handle is not used to free them a second time.
  if (target_ && IsAllocated(&bitmap_)) Y_FreeBitmap(&bitmap_);
  target_ = false;
  image_present_ = false;
  if (palette_handle_) DeleteObject(reinterpret_cast<HGDIOBJ>(palette_handle_));
  palette_handle_ = nullptr;
  // the list owns the image data Bitmap refers to
  if (list_) Y_DestroyBitmapList(list_);
  list_ = nullptr;
  // After the list is destroyed the handle would refer to freed data, so it is emptied for the
  // calls that follow.
  Y_InitBitmap(&bitmap_, 0, 0, 0);
  if (IsAllocated(&backup_)) Y_FreeBitmap(&backup_);
  DropBitmapDC();
  FreeAccessBitmaps();
  SetHDocCleanRgn(nullptr);
  SetDocCleanBitmap(nullptr);
  delete text_font_;
  delete pan_icon_;
  delete spare_canvas_;
  DestroyOCXBitmapHandle();
  // an operation that raised out of this control's handler leaves no dangling head
  if (g_chain_head == this) g_chain_head = prev_status_control_;
  control_state_ &= ~ycsDestroying;
}

bool TYORLImage::Designing() const { return (ComponentState() & csDesigning) != 0; }

// The setters end with this, so an application can turn AutoRepaint off, change several settings
// and paint once. Invalidate only marks the area; the painting comes with the next WM_PAINT.
void TYORLImage::RepaintIfAuto() {
  if (auto_repaint_) Invalidate();
}

void TYORLImage::CreateParams(TCreateParams &p) {
  // Keeps the control's painting from covering its child windows.
  p.Style |= WS_CLIPCHILDREN;
  TCustomPanel::CreateParams(p);
  // Added after the inherited call, so the style is put on top of what that call has set up.
  if (transparent_) p.ExStyle |= WS_EX_TRANSPARENT;
}

void TYORLImage::DestroyWindowHandle() { TCustomPanel::DestroyWindowHandle(); }

void TYORLImage::Resize() {
  // The view sizes are brought up to date first, so the inherited handling already sees the new
  // ones.
  UpdateViewState();
  TCustomPanel::Resize();
}

// ---- messages ----

void TYORLImage::WndProc(TMessage &m) {
  switch (m.Msg) {
    case 0x87D0:  // the dialog component processed the bitmap in place
      m.Result = 0;
      // The sender gets a result of 0 in each case; whether the message was accepted shows in
      // last_error_ only. An animation or a running operation refuses it.
      if (animating_) {
        last_error_ = -16;
      } else if (control_state_ & ycsInProcess) {
        last_error_ = 0;
      } else {
        // The image was changed through the handle, so the list's copy of that handle must be
        // renewed before anything reads the item again.
        if (IsAllocated(&bitmap_) && list_)
          Y_SetBitmapListItem(list_, static_cast<uint32_t>(list_index_), &bitmap_);
        // the region and the floater follow the image the dialog changed,
        // before the one change the application hears of
        if (auto_floater_) {
          if (enable_floater_) FreeRegionBitmaps();
          if (image_present_ && Y_BitmapHasRgn(&bitmap_)) {
            Y_FreeBitmapRgn(&bitmap_);
            WriteListItem();
          }
        } else if (IsAllocated(&floater_)) {
          // With AutoFloater off a floater stays in place, but the bitmaps made for it came from
          // the image before the change and are made anew.
          CreateFloaterBitmaps();
        }
        BitmapChanged();
        DatalinkModified();
      }
      return;
    case WM_HSCROLL: WMHScroll(m); return;
    case WM_VSCROLL: WMVScroll(m); return;
    case WM_TIMER: WMOnTimer(m); return;
    case WM_DROPFILES: WMDropFiles(m); return;
    case WM_SETTINGCHANGE: m.Result = 0; return;
    // A result of 1 tells Windows that the background is done, which avoids a flash of the
    // background before each paint.
    case WM_ERASEBKGND: m.Result = 1; return;  // Paint fills the background
    case WM_ACTIVATE:
      m.Result = 0;
      DefaultHandler(m);
      return;
    case WM_DESTROY: WMDestroy(m); return;
    case WM_SIZE:
      TCustomPanel::WndProc(m);
      m.Result = 0;
      // a scroll bar shown or hidden changes the client area, not the bounds
      if (view_w_ != ClientWidth() - 2 * frame_width_ || view_h_ != ClientHeight() - 2 * frame_width_) Resize();
      // The pan window is a window of its own and would stay on the screen without the control it
      // belongs to.
      if (m.WParam == SIZE_MINIMIZED && PanWindow) ShowWindow(PanWindow, SW_HIDE);
      return;
    default: break;
  }
  TCustomPanel::WndProc(m);
}

void TYORLImage::WMDestroy(TMessage &m) {
  // Turns progress events off; if an operation is running, this also asks it to stop.
  SetStatus(false);
  // The timer belongs to the window handle, so it has to be ended while that handle is still
  // valid.
  if (RgnFrameTimer && KillTimer(Handle(), RgnFrameTimer)) RgnFrameTimer = 0;
  DestroyViewAids();
  TCustomPanel::WndProc(m);
}

// Selects and realizes the palette of the image. Foreground decides whether it may claim entries
// of the system palette or has to take the nearest ones. The answer is false when there is no
// window, no image or no palette, and true otherwise, even if no entry changed.
bool TYORLImage::PaletteChanged(bool Foreground) {
  if (!Visible() || !HandleAllocated()) return false;
  HDC dc = GetDC(Handle());
  HPALETTE pal = dc && image_present_ ? Y_CreatePaintPalette(dc, &bitmap_) : nullptr;
  if (!pal) {
    if (dc) ReleaseDC(Handle(), dc);
    return false;
  }
  HPALETTE old = SelectPalette(dc, pal, Foreground ? FALSE : TRUE);
  const UINT mapped = RealizePalette(dc);
  const bool changed = mapped != GDI_ERROR && mapped > 0;
  // The former palette goes back into the device context before the context is released, since a
  // palette must not be deleted while it is selected. The new one becomes the control's and the
  // old handle is freed.
  SelectPalette(dc, old, TRUE);
  ReleaseDC(Handle(), dc);
  if (palette_handle_) DeleteObject(reinterpret_cast<HGDIOBJ>(palette_handle_));
  palette_handle_ = pal;
  required_ &= ~yrsNewPalette;
  // Repainting is needed only if some colours were mapped anew.
  if (changed) Repaint();
  return true;
}

// Carries out the work that setters have put off in required_. Several changes in a row thus cost
// one new palette and one new view.
void TYORLImage::UpdateYORLState() {
  if (!required_) return;
  if (required_ & yrsNewPalette) {
    if (palette_handle_) DeleteObject(reinterpret_cast<HGDIOBJ>(palette_handle_));
    palette_handle_ = nullptr;
    // Reaches the palette handling through the window's own message. A control without a window
    // skips it and still drops the flag, as the old palette has been deleted already.
    if (HandleAllocated()) SendMessageA(Handle(), WM_QUERYNEWPALETTE, 0, 0);
    required_ &= ~yrsNewPalette;
  }
  if (required_ & yrsNewView) {
    UpdateViewState();
    required_ &= ~yrsNewView;
  }
}

// ---- the hooks of later slots ----


// ---- errors ----

int TYORLImage::SetBitmapError(const std::string &Name, int Value) {
  last_error_ = Value;
  if (Value != 1 && method_errors_)
    throw EYorlImageError::CreateFmt("%s \nError code: %d\n%s: %s ", {CtlName(), Value, Name, GetErrorStr(Value)});
  return Value;
}

// For errors that may not pass quietly: it raises even when method errors are off, so code after a
// call to it is not reached.
void TYORLImage::RaiseBitmapError(const std::string &Name, int Value) {
  last_error_ = Value;
  throw EYorlImageError::CreateFmt("%s \nError code: %d\n%s: %s ", {CtlName(), Value, Name, GetErrorStr(Value)});
}

void TYORLImage::InvalidPropertyValue(const std::string &Name) {
  last_error_ = -13;
  throw EYorlImageError::CreateFmt("%s \n %s: Invalid value passed.", {CtlName(), Name});
}

// Used in pairs with RestoreMethodErrors around calls whose status the caller wants to judge
// itself. There is one saved value, so pairs must not be nested: a second call would save the
// false set by the first, and errors would stay off.
void TYORLImage::ResetMethodErrors() {
  saved_method_errors_ = method_errors_;
  method_errors_ = false;
}

void TYORLImage::RestoreMethodErrors() { method_errors_ = saved_method_errors_; }

// ---- progress ----

void TYORLImage::SetStatus(bool Value) {
  progress_event_ = Value;
  if (!Value) {
    if (status_set_) g_stop_requested = true;
  } else {
    g_stop_requested = false;
  }
}

// Puts this control at the head of the progress chain and remembers the former head and callback.
// An operation started by another control from inside an OnStatus handler thus reports to that
// control, and the first one resumes afterwards. Each control has one slot for this, so a second
// call without ResetStatusCallBack would lose the way back.
void TYORLImage::SetStatusCallBack() {
  status_set_ = true;
  prev_status_control_ = g_chain_head;
  g_chain_head = this;
  prev_status_callback_ = Y_SetStatusCallBack(&TYORLImage::StatusCall, nullptr);
}

// Must run once for each SetStatusCallBack, also when an exception leaves the operation, and in
// reverse order between controls. After it, IsProcessValid lets new operations through.
void TYORLImage::ResetStatusCallBack() {
  g_chain_head = prev_status_control_;
  Y_SetStatusCallBack(prev_status_callback_, nullptr);
  prev_status_callback_ = nullptr;
  prev_status_control_ = nullptr;
  status_set_ = false;
}

// The library calls this without user data, so the control is found through the chain head. With
// progress events on it reports and goes on; with them off it looks for a stop request and answers
// 0 to end the operation.
int TYORLImage::StatusCall(int Percent, void *) {
  TYORLImage *head = g_chain_head;
  if (!head) return 1;
  if (head->progress_event_) {
    // While the control is painting, its window is locked so that drawing done by the
    // application's handler does not mix with the unfinished picture.
    const bool lock = head->painting_ && !head->Designing() && head->OnStatus.Assigned() && head->HandleAllocated();
    if (lock) LockWindowUpdate(head->Handle());
    // A local object does the unlocking, so the window is released even when the handler raises.
    // Without it the window would stay frozen.
    struct Unlock {
      bool on;
      ~Unlock() {
        if (on) LockWindowUpdate(nullptr);
      }
    } unlock{lock};
    if (head->OnStatus.Assigned() && !head->Designing()) head->OnStatus(head, Percent);
    // A stop requested by the handler is not looked at in this call. If it turned the event off,
    // the next call takes the request.
    return 1;
  }
  if (g_stop_requested) {
    g_stop_requested = false;
    g_operation_stopped = true;
    return 0;
  }
  return 1;
}

// ---- guards ----

void TYORLImage::IsProcessValid() {
  if (animating_) RaiseBitmapError("Animation", -16);
  if ((control_state_ & ycsInProcess) || status_set_) RaiseBitmapError("Processing not allowed", 0);
}

// Returns 1 when the image may be worked on and raises otherwise, so its result is not a status
// that needs testing.
int TYORLImage::AccessBitmap(const std::string &Name) {
  IsProcessValid();
  if (image_present_) {
    last_error_ = 1;
    return 1;
  }
  last_error_ = -2;
  throw EYorlImageError::CreateFmt("%s \n%s: Image not allocated.", {CtlName(), Name});
}

// Empties the handle without freeing data. Callers must have freed them, or have left them with
// the list, before this.
void TYORLImage::InitializeImage() { Y_InitBitmap(&bitmap_, 0, 0, 0); }

// ---- the change protocol ----

void TYORLImage::OnStartChange(struct_YORL_Bitmap *ABitmap) {
  IsProcessValid();
  control_state_ |= ycsInProcess;
  g_operation_stopped = false;
  // Made before the callback is set, so the copying is not shown as progress. It needs as much
  // memory as the image itself.
  const int s = Y_CopyBitmap(&backup_, ABitmap);
  // A failed copy does not prevent the operation; it only means that there is nothing to put back
  // if it is stopped.
  if (s != 1) Y_InitBitmap(&backup_, 0, 0, 0);
  SetStatusCallBack();
}

// Closes the change begun by OnStartChange: restores a stopped image, leaves the progress chain,
// writes the handle to the list and tells the data link and the application.
void TYORLImage::OnEndChange(struct_YORL_Bitmap *ABitmap) {
  // Kept in a local because the flag is shared by all controls, and the calls below may begin
  // operations that clear it.
  const bool stopped = g_operation_stopped;
  // put back what the stopped operation had changed
  if (stopped && IsAllocated(&backup_)) {
    Y_FreeBitmap(ABitmap);
    // The copy moves by its handle, so the record is emptied at once; otherwise the line below
    // that frees the backup would free the image just restored.
    Y_CopyBitmapHandle(ABitmap, &backup_);
    Y_InitBitmap(&backup_, 0, 0, 0);
  }
  ResetStatusCallBack();
  if (IsAllocated(&backup_)) Y_FreeBitmap(&backup_);
  Y_InitBitmap(&backup_, 0, 0, 0);
  if (last_error_ == 1) DatalinkModified();
  if (!auto_floater_ && IsAllocated(&floater_)) CreateFloaterBitmaps();
  // The operation may have given the image new data, size or depth, and the list has to refer to
  // the same data as bitmap_.
  if (list_) Y_SetBitmapListItem(list_, static_cast<uint32_t>(list_index_), &bitmap_);
  required_ |= yrsNewPalette;
  // The busy mark falls before the repaint and the event, so an OnChange handler can itself start
  // an operation.
  control_state_ &= ~ycsInProcess;
  RepaintIfAuto();
  if (!stopped && !Designing()) OnChange(this);
}

// The frame for operations that work on the image in place. The call's status goes into
// last_error_ before OnEndChange, which reads it to decide whether the data link hears of the
// change. A missing image raises before anything has been opened.
int TYORLImage::ChangeImage(const std::string &Name, const std::function<int(struct_YORL_Bitmap *)> &Call) {
  if (!image_present_) {
    last_error_ = -2;
    throw EYorlImageError::CreateFmt("%s \n%s: Image not allocated.", {CtlName(), Name});
  }
  OnStartChange(&bitmap_);
  try {
    last_error_ = Call(&bitmap_);
  } catch (...) {
    // The change is closed on an exception as well. Without this the control would stay busy and
    // remain at the head of the progress chain.
    OnEndChange(&bitmap_);
    throw;
  }
  OnEndChange(&bitmap_);
  // Raised only after the control is out of its busy state, so the application can go on using it.
  return SetBitmapError(Name, last_error_);
}

// ---- after the image was replaced ----

void TYORLImage::BitmapChanged() {
  if (ComponentState() & csDestroying) return;
  RePrepareImage();
  required_ |= yrsNewPalette;
  RepaintIfAuto();
  // The block handed out by GetOCXBitmap holds a copy of the former image. Dropping it makes the
  // next request copy the new one.
  DestroyOCXBitmapHandle();
  UpdateRgnBounds();
  ResetMagGlass();
  if (!Designing()) OnChange(this);
}

void TYORLImage::New_Bitmap() {
  BitmapChanged();
  PrepareRelating();
}

void TYORLImage::RePrepareImage() {
  SetBitmapData();
  if (auto_set_rects_) {
    // Child controls were moved along with the scrolled image, so they are moved back by the old
    // offsets before these are set to 0. The other order would leave the children displaced.
    ScrollChildren(-hpos_, -vpos_);
    hpos_ = vpos_ = 0;
    SetSrcRects();
    UpdateViewState();
  }
}

// Copies the handle's figures into fields of the control. They do not follow bitmap_ by
// themselves, so this must run after each change of size, depth or resolution.
void TYORLImage::SetBitmapData() {
  bmp_bits_ = bitmap_.nBitsPerPixel;
  bmp_bpl_ = bitmap_.nBytesPerLine;
  bmp_order_ = bitmap_.nOrder;
  bmp_w_ = BITMAPWIDTH(&bitmap_);
  bmp_h_ = BITMAPHEIGHT(&bitmap_);
  bmp_xres_ = bitmap_.nXResolution;
  bmp_yres_ = bitmap_.nYResolution;
  bmp_transparency_ = (bitmap_.uFlags & 0x80) != 0;
  view_perspective_ = bitmap_.nViewPerspective;
}

// Shows the whole image again: a source rectangle chosen earlier is lost.
void TYORLImage::SetSrcRects() {
  src_ = RECT{0, 0, BITMAPWIDTH(&bitmap_), BITMAPHEIGHT(&bitmap_)};
  src_clip_ = src_;
}

// ---- the bitmap ----

struct_YORL_Bitmap *TYORLImage::GetBitmap() {
  last_error_ = 1;
  if (!image_present_) return nullptr;
  // an operation of the control has the bitmap open
  if (status_set_ && (control_state_ & ycsInProcess)) return nullptr;
  return &bitmap_;
}

void TYORLImage::SetBitmap(struct_YORL_Bitmap *Value) {
  IsProcessValid();
  SetBitmapError("Bitmap", AssignBitmap(Value));
}

// Replaces the current item of the list by Source, or removes it when Source is null or has no
// size. With RefBitmap the image data move to the control, otherwise they are copied. Returns a
// status instead of raising, so SetBitmap and SetOCXBitmap can report under their own names.
int TYORLImage::AssignBitmap(struct_YORL_Bitmap *Source) {
  if (PanWindow) ShowWindow(PanWindow, SW_HIDE);
  // The floater's bitmaps were cut from the image that is about to go.
  if (image_present_ && enable_floater_ && Y_BitmapHasRgn(&bitmap_)) FreeRegionBitmaps();
  const bool wanted = Source && Source->nWidth != 0 && Source->nHeight != 0;
  // the control's own image given back: nothing moves and nothing is zeroed
  if (wanted && image_present_ &&
      (Source == &bitmap_ || (IsAllocated(Source) && ((Source->pData && Source->pData == bitmap_.pData) ||
                                                      (Source->hData && Source->hData == bitmap_.hData)))))
    return 1;
  // the copy is taken before the current item goes, so a source that shares
  // its image data never reads freed memory
  struct_YORL_Bitmap taken;
  Y_InitBitmap(&taken, 0, 0, 0);
  int copy_status = 1;
  if (wanted) {
    if (ref_bitmap_) Y_CopyBitmapHandle(&taken, Source);
    else copy_status = Y_CopyBitmap(&taken, Source);
  }
  auto drop_taken = [&] {
    // Only a copy made here is freed. With RefBitmap the data are still the caller's until the
    // insert has succeeded.
    if (!ref_bitmap_ && copy_status == 1 && IsAllocated(&taken)) Y_FreeBitmap(&taken);
  };

  int status = 1;
  bool list_new = false, append = false;
  if (!list_) {
    status = Y_CreateBitmapList(&list_);
    if (status != 1) list_ = nullptr;
    list_index_ = 0;
    list_new = true;
  } else {
    uint32_t count = 0;
    Y_GetBitmapListCount(list_, &count);
    if (count > 0) {
      status = Y_DeleteBitmapListItems(list_, static_cast<uint32_t>(list_index_), 1);
      if (status == 1) {
        Y_GetBitmapListCount(list_, &count);
        // Deleting the last item leaves the index past the end. With 3 images and index 2, count
        // falls to 2, the index becomes 1 and append is set, so the new image goes to the end and
        // the index returns to 2. With index 1 nothing is adjusted and the new image goes in at 1.
        if (count > 0 && static_cast<uint32_t>(list_index_) >= count) {
          list_index_ = static_cast<int>(count) - 1;
          append = true;
        } else if (count == 0) {
          list_index_ = 0;
          list_new = true;
        }
      }
    }
  }
  // The item's data went with the deletion, so the handle must not be used beyond this point.
  InitializeImage();
  image_present_ = false;

  // Clears the client area at once, so the former image does not stay visible until the next
  // paint. A transparent control has no background of its own to fill.
  if (!transparent_ && back_erase_ && HandleAllocated()) {
    HDC dc = GetDC(Handle());
    RECT r;
    GetClientRect(Handle(), &r);
    HBRUSH b = CreateSolidBrush(ColorToRGB(back_color_));
    FillRect(dc, &r, b);
    DeleteObject(reinterpret_cast<HGDIOBJ>(b));
    ReleaseDC(Handle(), dc);
  }

  if (status == 1) {
    if (wanted) {
      status = copy_status;
      if (status == 1) {
        std::memcpy(&bitmap_, &taken, sizeof bitmap_);
        // The value 0xFFFFFFFF asks for the end of the list instead of a position; the real index
        // is then read back from the count.
        const uint32_t at = append ? 0xFFFFFFFFu : static_cast<uint32_t>(list_index_);
        status = Y_InsertBitmapListItem(list_, at, &bitmap_);
        if (status == 1) {
          if (append) {
            uint32_t count = 0;
            Y_GetBitmapListCount(list_, &count);
            list_index_ = static_cast<int>(count) - 1;
          }
          image_present_ = true;
          // The data now belong to the list. Emptying the caller's handle keeps two owners from
          // freeing the same image; in copy mode Source stays untouched.
          if (ref_bitmap_) std::memset(Source, 0, sizeof *Source);
        } else {
          drop_taken();
          InitializeImage();
          image_present_ = false;
        }
      }
    } else {
      uint32_t count = 0;
      if (list_) Y_GetBitmapListCount(list_, &count);
      // With nothing to insert, the neighbour that took the removed item's place becomes the
      // current image. Only when the list has run empty is it destroyed.
      if (count > 0) {
        status = Y_GetBitmapListItem(list_, static_cast<uint32_t>(list_index_), &bitmap_);
        image_present_ = status == 1;
        if (!image_present_) InitializeImage();
      } else {
        if (list_ && Y_DestroyBitmapList(list_) == 1) list_ = nullptr;
        list_index_ = 0;
        InitializeImage();
      }
    }
  } else {
    drop_taken();
  }
  // Runs on failure too, because the former image is gone in that case and the display has to
  // follow.
  BitmapChanged();
  if (list_new && status == 1) UpdateAnimationData();
  return status;
}

// Gives a copy of the image in a global block whose first bytes are the bitmap struct. The block
// is made at the first request and reused until the image changes. It remains the control's, which
// frees it in DestroyOCXBitmapHandle, so a caller must copy what it wants to keep.
HGLOBAL TYORLImage::GetOCXBitmap() {
  if (!image_present_ || !IsAllocated(&bitmap_)) return nullptr;
  if (!ocx_block_) {
    // Zeroed memory makes IsAllocated answer false for the new record, which is how the copy below
    // knows that it is needed. The larger of the two sizes is taken so that the whole struct fits.
    ocx_block_ = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, YORL_BITMAP_IMAGE_SIZE > sizeof(struct_YORL_Bitmap)
                                                                  ? YORL_BITMAP_IMAGE_SIZE
                                                                  : sizeof(struct_YORL_Bitmap));
    if (!ocx_block_) RaiseBitmapError("OCXBitmap", -1);
    // Entered in the hand-over table, which SetOCXBitmap consults before it reads a block.
    YxHandOverRecord(ocx_block_, YXHANDOVER_RECORD);
  }
  auto *rec = static_cast<struct_YORL_Bitmap *>(GlobalLock(ocx_block_));
  if (!rec) RaiseBitmapError("OCXBitmap", -1);
  if (IsAllocated(rec)) {
    GlobalUnlock(ocx_block_);
    return ocx_block_;
  }
  const int s = Y_CopyBitmap(rec, &bitmap_);
  GlobalUnlock(ocx_block_);
  // Raised after the unlock. The block stays with an empty record, so a later request tries the
  // copy again.
  if (s != 1) RaiseBitmapError("OCXBitmap", s);
  last_error_ = 1;
  return ocx_block_;
}

void TYORLImage::DestroyOCXBitmapHandle() {
  if (!ocx_block_) return;
  // Taken out of the table before the memory goes, so that the table does not name a freed block.
  YxHandOverForget(ocx_block_);
  if (auto *rec = static_cast<struct_YORL_Bitmap *>(GlobalLock(ocx_block_))) {
    // The record owns a separate copy of the image; freeing the block alone would leak it.
    if (IsAllocated(rec)) Y_FreeBitmap(rec);
    Y_InitBitmap(rec, 0, 0, 0);
    GlobalUnlock(ocx_block_);
  }
  GlobalFree(ocx_block_);
  ocx_block_ = nullptr;
}

// Takes an image from another control's block. Null does not remove the present image; it only
// drops the block this control has handed out.
void TYORLImage::SetOCXBitmap(HGLOBAL Value) {
  IsProcessValid();
  if (!Value) {
    DestroyOCXBitmapHandle();
    SetBitmapError("OCXBitmap", 1);
    return;
  }
  // only values the hand-over table knows are read: a forged integer or
  // another global block is never followed
  const auto raw = reinterpret_cast<uintptr_t>(Value);
  // The open call takes a 32-bit value, so a handle with higher bits set would be cut to a
  // different one. It is refused with -13 before it is narrowed.
  if (raw > 0xFFFFFFFFu || !YxHandOverKind(Value)) {
    SetBitmapError("OCXBitmap", -13);
    return;
  }
  yxcom::HandOverView view;
  int status = yxcom::OpenHandOver(static_cast<LONG>(static_cast<uint32_t>(raw)), &view);
  if (status == 1) {
    const bool ref = ref_bitmap_;
    // With RefBitmap on, AssignBitmap would take over the data and empty the record of the other
    // owner. The setting is put back on both roads out.
    ref_bitmap_ = false;  // the writer always copies; the owner keeps its image
    try {
      status = AssignBitmap(view.Bitmap());
    } catch (...) {
      ref_bitmap_ = ref;
      throw;
    }
    ref_bitmap_ = ref;
  } else {
    status = -13;
  }
  SetBitmapError("OCXBitmap", status);
}

// ---- repainting ----

int TYORLImage::ForceRepaint() {
  int status = 1;
  if (image_present_ && !IsAllocated(&bitmap_) && !load_running_) {
    IsProcessValid();
    status = Y_RemoveBitmapListItem(list_, static_cast<uint32_t>(list_index_), &bitmap_);
    if (status == 1) {
      uint32_t count = 0;
      Y_GetBitmapListCount(list_, &count);
      // The index must stay inside the shortened list: at index 2 of 3 images, removal leaves 2
      // and the index becomes 1. An empty list gives 0.
      if (list_index_ >= static_cast<int>(count)) list_index_ = count ? static_cast<int>(count) - 1 : 0;
      if (Y_GetBitmapListItem(list_, static_cast<uint32_t>(list_index_), &bitmap_) != 1) {
        InitializeImage();
        image_present_ = false;
      }
    }
    BitmapChanged();
  }
  ThroughForceRepaint();
  // Set late, because BitmapChanged and the handlers it calls may have written their own value.
  last_error_ = status;
  Repaint();
  // Repaint may leave the window only marked; this sends the pending paint before the method
  // returns.
  if (HandleAllocated()) UpdateWindow(Handle());
  return status;
}

int TYORLImage::RepaintRect(int Left, int Top, int Width, int Height, bool Erase) {
  // The caller's coordinates begin inside the frame. With a frame of 2, a Left of 10 and a Width
  // of 50 give window columns 12 to 62, the right edge not included.
  RECT r{Left + frame_width_, Top + frame_width_, Left + frame_width_ + Width, Top + frame_width_ + Height};
  if (HandleAllocated()) {
    // The paint code reads this flag. UpdateWindow paints before it returns, so the flag holds for
    // this one paint and is cleared straight after.
    scroll_repaint_ = !Erase;
    InvalidateRect(Handle(), &r, FALSE);
    UpdateWindow(Handle());
    scroll_repaint_ = false;
  }
  return 1;
}

// ---- other writers ----

void TYORLImage::SetBitmapView(int Value) {
  if (!image_present_) {
    last_error_ = -2;
    throw EYorlImageError::CreateFmt("%s \nViewPerspective: Image not allocated.", {CtlName()});
  }
  int status = -16;
  if (Value == 0 || Value == 2) {
    status = Y_ChangeBitmapViewPerspective(nullptr, &bitmap_, Value);
    if (status == 1) {
      view_perspective_ = Value;
      // The scroll offset belongs to the old orientation. It is reset here because RePrepareImage
      // does so only when AutoSetRects is on.
      ScrollChildren(-hpos_, -vpos_);
      hpos_ = vpos_ = 0;
      if (list_) Y_SetBitmapListItem(list_, static_cast<uint32_t>(list_index_), &bitmap_);
      BitmapChanged();
      RepaintIfAuto();
    }
  }
  SetBitmapError("ViewPerspective", status);
}

void TYORLImage::SetBitmapXRes(int Value) {
  bmp_xres_ = Value;
  bitmap_.nXResolution = Value;
  ThroughSetBitmapXRes(Value);
  // Only a finished image is written to the list; one that is still a load target is left out. The
  // pixel data do not change, but BitmapChanged is needed because the resolution can affect the
  // size shown.
  if (image_present_ && list_ && !target_) Y_SetBitmapListItem(list_, static_cast<uint32_t>(list_index_), &bitmap_);
  BitmapChanged();
}

void TYORLImage::SetBitmapYRes(int Value) {
  bmp_yres_ = Value;
  bitmap_.nYResolution = Value;
  ThroughSetBitmapYRes(Value);
  if (image_present_ && list_ && !target_) Y_SetBitmapListItem(list_, static_cast<uint32_t>(list_index_), &bitmap_);
  BitmapChanged();
}

void TYORLImage::SetRopCode(uint32_t Value) {
  rop_ = Value;
  last_error_ = 1;
  RepaintIfAuto();
}

// ---- core settings ----

void TYORLImage::SetAutoRepaint(bool v) {
  auto_repaint_ = v;
  if (v) Invalidate();
}

// Turning it on resets the source rectangles to the whole image at once; turning it off keeps the
// present ones, and later images do not reset them either.
void TYORLImage::SetAutoSetRects(bool v) {
  auto_set_rects_ = v;
  last_error_ = 1;
  if (v) {
    SetSrcRects();
    UpdateViewState();
  }
  RepaintIfAuto();
}

void TYORLImage::SetBackColor(TColor v) {
  last_error_ = 1;
  // Kept in its own field as well as in the panel's colour, because AssignBitmap fills the client
  // area from back_color_.
  back_color_ = v;
  SetColor(v);
  if (HandleAllocated()) SendMessageA(Handle(), WM_ERASEBKGND, 0, 0);
}

void TYORLImage::SetBitonalScaling(TBitonalScaling v) {
  bitonal_ = v;
  last_error_ = 1;
  RepaintIfAuto();
}

void TYORLImage::SetPaintContrast(int v) {
  contrast_ = v;
  // Contrast, gamma and intensity alter the colours shown, so the palette is marked for renewal.
  // The image data are not touched, and the new palette is made later by UpdateYORLState.
  required_ |= yrsNewPalette;
  RepaintIfAuto();
}

void TYORLImage::SetPaintDither(TPaintDither v) {
  dither_ = v;
  last_error_ = 1;
  RepaintIfAuto();
}

void TYORLImage::SetPaintGamma(uint32_t v) {
  gamma_ = v;
  required_ |= yrsNewPalette;
  RepaintIfAuto();
}

void TYORLImage::SetPaintIntensity(int v) {
  intensity_ = v;
  required_ |= yrsNewPalette;
  RepaintIfAuto();
}

void TYORLImage::SetPaintPalette(TPaletteType v) {
  palette_type_ = v;
  last_error_ = 1;
  // The old palette is deleted at once and the pointer cleared, so PaletteChanged does not free it
  // a second time when it stores the new one.
  if (palette_handle_) DeleteObject(reinterpret_cast<HGDIOBJ>(palette_handle_));
  palette_handle_ = nullptr;
  required_ |= yrsNewPalette;
  RepaintIfAuto();
}

void TYORLImage::SetPaintRgnOnly(bool v) {
  rgn_only_ = v;
  // Repaints directly instead of through RepaintIfAuto, still only when AutoRepaint is on.
  if (auto_repaint_) Repaint();
  last_error_ = 1;
}

void TYORLImage::SetPaintScaling(TPaintScaling v) {
  scaling_ = v;
  last_error_ = 1;
  RepaintIfAuto();
}

void TYORLImage::SetPaintSizeUseDPI(bool v) {
  use_dpi_ = v;
  // Using the resolution changes the displayed size, so the view has to be worked out before the
  // repaint is asked for.
  UpdateViewState();
  RepaintIfAuto();
}

}  // namespace yorlvcl
