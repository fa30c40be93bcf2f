// The dialog component over the dialogs library, the dialogs answered by the
// platform's dialog script.
#include "Dlgvcl.h"
#include "imagekit.h"

#include <yx/vcl/typinfo.h>
#include <yx/yximgproc.h>

#include <functional>

using namespace yorlvcl;

namespace {

// Each dialog that opens runs the next step; the platform cancels the rest.
struct Script {
  std::vector<std::function<void(HWND)>> steps;
  size_t next = 0;
  int shown = 0;
  explicit Script(std::vector<std::function<void(HWND)>> s) : steps(std::move(s)) { YxTestSetDialogScript(&Run, this); }
  ~Script() { YxTestSetDialogScript(nullptr, nullptr); }
  static BOOL Run(HWND d, void *p) {
    auto *s = static_cast<Script *>(p);
    ++s->shown;
    if (s->next >= s->steps.size()) return FALSE;
    s->steps[s->next++](d);
    return TRUE;
  }
};
void Ok(HWND d) { YxTestDlgClick(d, IDOK); }
void Cancel(HWND d) { YxTestDlgClick(d, IDCANCEL); }

class DialogTest : public imagekit::ImageTest {
 protected:
  void SetUp() override {
    ImageTest::SetUp();
    dlg = new TYorlDialog(form);
    dlg->SetName("YorlDialog1");
  }
  TYorlDialog *dlg = nullptr;
};

// Every published default is the value the constructor gives, except the
// two the component stores with a default of their own.
TEST_F(DialogTest, PublishedDefaultsAreTheConstructedValues) {
  int checked = 0;
  for (const vcl::TPropInfo &p : TYorlDialog::StaticClass()->OwnProps) {
      if (!p.HasDefault) continue;
      const int64_t v = vcl::GetOrdProp(dlg, p);
      if (p.Name == "Effect")
        EXPECT_EQ(v, 1000);
      else if (p.Name == "ShapeBorderStyle")
        EXPECT_EQ(v, sbrDot);
      else
        EXPECT_EQ(v, p.Default) << p.Name;
      ++checked;
  }
  EXPECT_GT(checked, 50);
  EXPECT_EQ(dlg->LastError(), 1);
  EXPECT_EQ(dlg->FileName().size(), 26000u);
  EXPECT_EQ(dlg->QFactor(), 2);
  EXPECT_EQ(dlg->High(), 255);
  EXPECT_EQ(dlg->ContourThreshold(), 15);
  EXPECT_EQ(dlg->ContourOptionFlags(), 31u);
}

// One row per dialog: the values in, what the script does, OK, the values
// out. Cancel then leaves every value as it was, without an exception.
TEST_F(DialogTest, ImageDialogsTakeBackTheChosenValuesOnlyAfterOk) {
  struct Row {
    const char *name;
    std::function<void(TYorlDialog *)> in;
    std::function<void(HWND)> act;
    std::function<int(TYorlDialog *)> run;
    std::function<std::vector<int64_t>(TYorlDialog *)> out;
    std::vector<int64_t> want;
  };
  const Row rows[] = {
      {"GetGamma", [](TYorlDialog *d) { d->SetGamma(100); }, [](HWND h) { YxTestDlgType(h, 21701, "2.5"); },
       [this](TYorlDialog *d) { return d->GetGamma(form); }, [](TYorlDialog *d) { return std::vector<int64_t>{d->Gamma()}; },
       {250}},
      {"GetRange", [](TYorlDialog *d) { d->SetLow(0); d->SetHigh(255); },
       [](HWND h) { YxTestDlgType(h, 21401, "40"); YxTestDlgType(h, 21403, "200"); },
       [this](TYorlDialog *d) { return d->GetRange(form); },
       [](TYorlDialog *d) { return std::vector<int64_t>{d->Low(), d->High()}; }, {40, 200}},
      {"GetNoise", [](TYorlDialog *d) { d->SetRange(20); d->SetChannel(0); },
       [](HWND h) { YxTestDlgType(h, 21601, "50"); YxTestDlgChoose(h, 21603, 1, FALSE); },
       [this](TYorlDialog *d) { return d->GetNoise(form); },
       [](TYorlDialog *d) { return std::vector<int64_t>{d->Range(), d->Channel()}; }, {500, 1}},
      {"GetEmboss", [](TYorlDialog *d) { d->SetDirection(0); d->SetDepth(10); },
       [](HWND h) { YxTestDlgType(h, 21303, "7"); YxTestDlgChoose(h, 21302, 6, FALSE); },
       [this](TYorlDialog *d) { return d->GetEmboss(form); },
       [](TYorlDialog *d) { return std::vector<int64_t>{d->Depth(), d->Direction() != 0}; }, {70, 1}},
      // the flags word comes back split: palette in the low half, dither in the high
      {"GetColorRes", [](TYorlDialog *d) { d->SetBPP(24); d->SetUIFlags(DLG_CR_8BIT | DLG_CR_DITHER_FLOYD | DLG_CR_PAL_FIXED); },
       [](HWND) {}, [this](TYorlDialog *d) { return d->GetColorRes(form); },
       [](TYorlDialog *d) { return std::vector<int64_t>{d->BPP(), d->PaletteFlags(), d->DitherFlags()}; }, {8, 1, 1}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    TYorlDialog d(nullptr);
    r.in(&d);
    const std::vector<int64_t> before = r.out(&d);
    {
      Script s({[&](HWND h) { r.act(h); Cancel(h); }});
      EXPECT_EQ(r.run(&d), -150);
      EXPECT_EQ(s.shown, 1);
    }
    EXPECT_EQ(d.LastError(), -150);
    EXPECT_EQ(r.out(&d), before);
    Script s({[&](HWND h) { r.act(h); Ok(h); }});
    EXPECT_EQ(r.run(&d), 1);
    EXPECT_EQ(r.out(&d), r.want);
  }
}

// The library's codes for text styles and alignments both ways, and the
// system's filter list.
TEST(DialogCodes, TextStylesAlignmentsAndFilters) {
  EXPECT_EQ(TextAlignCode(etaRightBottom), 544u);
  EXPECT_EQ(TextAlignCode(etaHcenterVcenter), 272u);
  EXPECT_EQ(TextAlignCode(etaLeftBottom), 512u);
  for (int a = etaLeftTop; a <= etaRightBottom; ++a)
    EXPECT_EQ(TextAlignOf(TextAlignCode(static_cast<TTextAlign>(a))), a);
  EXPECT_EQ(TextAlignOf(48), etaLeftTop);
  EXPECT_EQ(TextStyleCode(etsInsetExtraLight), 8u);
  EXPECT_EQ(TextStyleCode(etsRaisedExtraLight), 10u);
  for (int s = etsNormal; s <= etsRaisedExtraLight; ++s)
    EXPECT_EQ(TextStyleOf(TextStyleCode(static_cast<TTextStyle>(s))), s);
  EXPECT_EQ(TextStyleOf(12), etsNormal);
  const std::string f = DialogFilter("DICOM Files|*.dic");
  EXPECT_EQ(f, std::string("DICOM Files\0*.dic\0\0", 19));
}

// The user's filter reaches the open dialog as its list of types; with the
// load flag and no linked control nothing is shown.
TEST_F(DialogTest, FileOpenFilterAndTheLoadFlagWithoutAControl) {
  dlg->SetUserFilter("DICOM Files|*.dic|TIFF|*.tif");
  std::vector<std::string> types;
  {
    Script s({[&](HWND h) {
      for (int i = 0;; ++i) {
        char b[128] = "";
        if (SendDlgItemMessageA(h, 1136, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(b)) < 0) break;
        types.push_back(b);
      }
      Cancel(h);
    }});
    EXPECT_EQ(dlg->FileOpen(form), -150);
    EXPECT_EQ(s.shown, 1);
  }
  EXPECT_EQ(types, (std::vector<std::string>{"DICOM Files", "TIFF"}));
  dlg->SetUIFlags(DLG_FO_AUTOPROCESS);
  Script s({Cancel});
  EXPECT_THROW(dlg->FileOpen(form), EYorlDialogError);
  EXPECT_EQ(dlg->LastError(), -2);
  dlg->SetEnableMethodErrors(false);
  EXPECT_EQ(dlg->FileOpen(form), -2);
  EXPECT_EQ(s.shown, 0);
}

// Loading into the linked control gives what its own Load gives, and the
// name comes back as zero-separated names ending in two zeros.
TEST_F(DialogTest, FileOpenLoadsIntoTheLinkedControl) {
  if (!imagekit::Have("convert")) GTEST_SKIP() << "ImageMagick missing";
  const std::string file = dir + "/pic.bmp";
  ASSERT_EQ(imagekit::Sh("convert -size 40x30 plasma:fractal -seed 3 -type truecolor " + file), 0);
  dlg->SetYorlImage(img);
  dlg->SetUIFlags(DLG_FO_AUTOPROCESS);
  {
    Script s({[&](HWND h) {
      YxTestDlgType(h, 1152, file.c_str());
      Ok(h);
    }});
    ASSERT_EQ(dlg->FileOpen(form), 1);
  }
  EXPECT_EQ(dlg->FileNameText(), file);
  ASSERT_GE(dlg->FileName().size(), file.size() + 2);
  EXPECT_EQ(dlg->FileName()[file.size()], '\0');
  EXPECT_EQ(dlg->FileName()[file.size() + 1], '\0');
  EXPECT_EQ(dlg->MaxFileSize(), 26000);
  auto *other = NewImage("YORLImage2", form);
  ASSERT_EQ(other->Load(file, 0, 1, 1), 1);
  ASSERT_NE(img->GetBitmap(), nullptr);
  EXPECT_EQ(imagekit::Rgb(img->GetBitmap()), imagekit::Rgb(other->GetBitmap()));
  EXPECT_FALSE(img->RefBitmap());
}

// A processing dialog changes the control's pixels as the library call
// does; once the control is gone the link is cleared and the next
// processing dialog answers -2.
TEST_F(DialogTest, ProcessingChangesTheLinkedImageAndADestroyedLinkIsCleared) {
  struct_YORL_Bitmap a, want;
  imagekit::MakeBitmap(&a, 24, 16, 5);
  Y_InitBitmap(&want, 0, 0, 0);
  ASSERT_EQ(Y_CopyBitmap(&want, &a), 1);
  ASSERT_EQ(Y_GammaCorrectBitmap(&want, 250), 1);
  img->SetBitmap(&a);
  Y_FreeBitmap(&a);
  dlg->SetYorlImage(img);
  dlg->SetUIFlags(DLG_IMG_AUTOPROCESS);
  int changes = 0;
  img->OnChange = [&](vcl::TObject *) { ++changes; };
  {
    Script s({[](HWND h) {
      YxTestDlgType(h, 21701, "2.5");
      Ok(h);
    }});
    ASSERT_EQ(dlg->GetGamma(form), 1);
  }
  EXPECT_EQ(imagekit::Pixels(img->GetBitmap()), imagekit::Pixels(&want));
  EXPECT_GE(changes, 1);
  Y_FreeBitmap(&want);
  delete img;
  img = nullptr;
  EXPECT_EQ(dlg->YorlImage(), nullptr);
  dlg->SetEnableMethodErrors(false);
  Script s({Ok});
  EXPECT_EQ(dlg->GetGamma(form), -2);
}

// Transition codes both ways, as the dialog gives back what it was given.
TEST_F(DialogTest, TransitionStyleCodes) {
  struct Case {
    TTransitionStyle in;
    TPatternStyle pattern;
    uint32_t gradient;
    TTransitionStyle out;
    TPatternStyle pattern_out;
  };
  const Case cases[] = {{etsPattern, epsHorzLine, 1000, etsPattern, epsHorzLine},
                        {etsPattern, epsDiagCross, 1000, etsPattern, epsDiagCross},
                        {etsNone, epsCross, 1000, etsPattern, epsSolid},
                        {etsGradient, epsSolid, 1000, etsGradient, epsSolid}};
  for (const Case &c : cases) {
    TYorlDialog d(nullptr);
    d.SetTransition(c.in);
    d.Set_Pattern(c.pattern);
    d.SetGradientStyle(c.gradient);
    d.SetStartColor(1);
    Script s({Ok});
    ASSERT_EQ(d.GetTransition(form), 1) << c.in;
    EXPECT_EQ(d.Transition(), c.out);
    EXPECT_EQ(d.PatternStyle(), c.pattern_out);
    EXPECT_EQ(d.GradientStyle(), c.gradient);
    EXPECT_EQ(d.StartColor(), d.BackColor());  // the returned back colour
  }
}

// The text dialog is handed the alignment code and its OK gives it back.
TEST_F(DialogTest, TextDialogKeepsAlignmentAndText) {
  dlg->SetTextAlign(etaRightBottom);
  dlg->SetSampleText("Yorvex");
  dlg->SetTextStyle(etsInsetExtraLight);
  Script s({Ok});
  ASSERT_EQ(dlg->Get3dText(form), 1);
  EXPECT_EQ(dlg->TextAlign(), etaRightBottom);
  EXPECT_EQ(dlg->TextStyle(), etsInsetExtraLight);
  EXPECT_EQ(dlg->SampleText(), "Yorvex");
}

// The checked writers: refused values raise with method errors on and keep
// the old value; the save types past the count read 0.
TEST_F(DialogTest, WritersWithChecks) {
  dlg->Set_MaxFileSize(300);
  EXPECT_THROW(dlg->Set_MaxFileSize(100), EYorlDialogError);
  EXPECT_EQ(dlg->MaxFileSize(), 300);
  EXPECT_EQ(dlg->LastError(), -13);
  dlg->Set_MaxFileSize(0);
  EXPECT_EQ(dlg->MaxFileSize(), 0);
  try {
    dlg->Set_Pattern(epsTransparent);
    ADD_FAILURE();
  } catch (const EYorlDialogError &e) {
    EXPECT_NE(e.Message.find("YorlDialog1\nError code: -13\nSetPattern: "), std::string::npos)
        << e.Message;
  }
  EXPECT_THROW(dlg->SetFEffect(2555), EYorlDialogError);
  EXPECT_EQ(dlg->Effect(), 1000);
  dlg->SetFEffect(2554);
  EXPECT_EQ(dlg->Effect(), 2554);
  EXPECT_THROW(dlg->SetThumbnail(5), EYorlDialogError);
  dlg->SetSaveFormatCount(2);
  dlg->GetSaveFormats(1)->SetFormat(7);
  EXPECT_EQ(dlg->GetSaveFormats(1)->GetFormat(), 7);
  TYORLSaveType *past = dlg->GetSaveFormats(2);
  past->SetFormat(9);
  EXPECT_EQ(past->GetFormat(), 0);
  EXPECT_EQ(dlg->GetSaveFormats(0)->GetFormat(), 0);
}

// Window level: no image, and an 8-bit image (-27), before any dialog.
TEST_F(DialogTest, WindowLevelNeedsADeepGreyImage) {
  dlg->SetEnableMethodErrors(false);
  Script s({Ok});
  EXPECT_EQ(dlg->GetWindowLevel(form), -2);
  struct_YORL_Bitmap a;
  Y_InitBitmap(&a, 8, 8, 8);
  ASSERT_EQ(Y_AllocateBitmap(&a, 1), 1);
  img->SetBitmap(&a);
  Y_FreeBitmap(&a);
  dlg->SetYorlImage(img);
  EXPECT_EQ(dlg->GetWindowLevel(form), -27);
  EXPECT_EQ(s.shown, 0);
}

// The help button calls OnDlgHelp with the dialog's code and the button's
// id (-1), but not while the form is being designed.
TEST_F(DialogTest, HelpReachesTheEvent) {
  dlg->Set_HepButton(true);
  std::vector<std::pair<uint32_t, int>> calls;
  dlg->OnDlgHelp = [&](vcl::TObject *sender, uint32_t flag, int control) {
    EXPECT_EQ(sender, dlg);
    calls.push_back({flag, control});
  };
  auto press = [](HWND h) {
    YxTestDlgClick(h, 21704);
    Cancel(h);
  };
  {
    Script s({press});
    EXPECT_EQ(dlg->GetGamma(form), -150);
  }
  EXPECT_EQ(calls, (std::vector<std::pair<uint32_t, int>>{{DLG_HELP_GETGAMMA, -1}}));
  dlg->SetDesigning(true);
  {
    Script s({press});
    EXPECT_EQ(dlg->GetGamma(form), -150);
  }
  EXPECT_EQ(calls.size(), 1u);
  dlg->SetDesigning(false);
  dlg->Set_HepButton(false);
  bool visible = true;
  Script s({[&](HWND h) {
    visible = IsWindowVisible(GetDlgItem(h, 21704)) != FALSE;
    Cancel(h);
  }});
  EXPECT_EQ(dlg->GetGamma(form), -150);
  EXPECT_FALSE(visible);
}

}  // namespace
