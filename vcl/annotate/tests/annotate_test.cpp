// The annotation control and its tool bar: annotations found beside the
// image or in its TIFF tag (read back by tiffdump), the burn-in against the
// engine's own call, the Shift constraint, and the tool bar's life.
#include "imagekit.h"

#include "Annctrl.h"
#include "Antbctrl.h"

#include <yx/yximgproc.h>

using namespace yorlvcl;
using imagekit::ImageTest;
using imagekit::Sh;

namespace {

// The objects directly in a container, as the engine hands them out.
std::vector<ANNRECT> Rects(ANNHANDLE cont) {
  // Lists the objects by selecting everything except the container itself and reading the
  // selection back. It leaves nothing selected, so a test that depends on the selection must set
  // it again afterwards.
  std::vector<ANNRECT> out;
  uint32_t n = 0;
  if (!cont || Y_AnnSetSelected(cont, TRUE, ANN_FLAG_RECURSE | ANN_FLAG_NOTTHIS | ANN_FLAG_NOINVALIDATE) != 1 ||
      Y_AnnGetSelectCount(cont, &n) != 1 || n == 0)
    return out;
  std::vector<ANNHANDLE> items(n);
  Y_AnnGetSelectItems(cont, items.data());
  for (ANNHANDLE h : items) {
    ANNRECT r{};
    Y_AnnGetRect(h, &r);
    out.push_back(r);
  }
  Y_AnnSetSelected(cont, FALSE, ANN_FLAG_RECURSE | ANN_FLAG_NOINVALIDATE);
  return out;
}

}  // namespace

class Annotate : public ImageTest {
 protected:
  void SetUp() override {
    ImageTest::SetUp();
    if (!imagekit::Have("convert") || !imagekit::Have("tiffdump")) GTEST_SKIP() << "ImageMagick or libtiff missing";
    // The picture is 160x120, smaller than the 300x250 control, so no scrolling comes into play.
    ASSERT_EQ(Sh("convert -size 160x120 gradient:white-teal -depth 8 BMP3:" + dir + "/scan.bmp"), 0);
    ann = NewAnn("Ann1");
  }
  TAnnControl *NewAnn(const char *name) {
    // The form owns the control, so the tests don't delete it.
    auto *a = new TAnnControl(form);
    a->SetName(name);
    a->SetParent(form);
    a->SetBounds(0, 0, 300, 250);
    return a;
  }
  // a rectangle object placed by the engine in the control's container
  void Place(TAnnControl *a, const ANNRECT &r) {
    // A fatal assertion leaves just this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_NE(a->AnnData, nullptr);
    ANNHANDLE h = nullptr;
    ASSERT_EQ(Y_AnnCreateItem(a->AnnData->Cont, ANN_OBJECT_RECT, 1, &h), 1);
    ASSERT_EQ(Y_AnnSetRect(h, &r), 1);
  }
  TAnnControl *ann = nullptr;
};

TEST_F(Annotate, AnnotationsFoundBesideTheImageAndInItsTag) {
  ASSERT_EQ(ann->Load(dir + "/scan.bmp", 0, 1, 1), 1);
  ASSERT_NE(ann->AnnData, nullptr);
  // No scan.ann exists yet: the load still succeeds and gives an empty layer.
  EXPECT_TRUE(Rects(ann->AnnData->Cont).empty());
  ASSERT_NO_FATAL_FAILURE(Place(ann, ANNRECT{10, 10, 60, 40}));
  ASSERT_EQ(ann->AnnSave((dir + "/scan.ann").c_str(), ANN_FMT_NATIVE, false), 1);

  // scan.bmp loads scan.ann beside it
  TAnnControl *other = NewAnn("Ann2");
  // A second control proves that the object comes from the file and not from state left in the
  // first.
  ASSERT_EQ(other->Load(dir + "/scan.bmp", 0, 1, 1), 1);
  std::vector<ANNRECT> got = Rects(other->AnnData->Cont);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_DOUBLE_EQ(got[0].left, 10);
  EXPECT_DOUBLE_EQ(got[0].bottom, 40);

  // kept in the tag of a TIFF: tiffdump sees tag 32932, a reload gives the object
  ASSERT_EQ(ann->AnnSaveTag(ANN_FMT_TIFFTAG, false), 1);
  ASSERT_EQ(ann->Save(dir + "/tagged.tif", FILE_TIF, 0, 0, 0), 1);
  std::string dump = vcltest::Shell("tiffdump " + dir + "/tagged.tif 2>&1");
  EXPECT_NE(dump.find("32932"), std::string::npos) << dump;
  TAnnControl *third = NewAnn("Ann3");
  ASSERT_EQ(third->Load(dir + "/tagged.tif", 0, 1, 1), 1);
  got = Rects(third->AnnData->Cont);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_DOUBLE_EQ(got[0].right, 60);

  // where the annotations of a name are looked for
  struct Name {
    // Each row gives a name, a format and the expected place. Format -1 lets the file's tag
    // decide; a TIFF format returns the name unchanged even if the file does not exist, as with
    // scan.tif.
    std::string file;
    int format;
    std::string want;
  } names[] = {
      {dir + "/tagged.tif", -1, dir + "/tagged.tif"},
      {dir + "/scan.tif", FILE_TIF, dir + "/scan.tif"},
      {dir + "/scan.bmp", -1, dir + "/scan.ann"},
      {dir + "/scan", -1, dir + "/scan.ann"},
      {dir + "/x.y/scan", -1, dir + "/x.y/scan.ann"},
      {dir + "/scan.bmp", FILE_TIFLZW, dir + "/scan.bmp"},
  };
  for (const Name &n : names) {
    std::string f;
    ann->GetAnnFile(n.file.c_str(), 1, f, n.format);
    EXPECT_EQ(f, n.want);
  }
}

TEST_F(Annotate, RealizeEqualsTheEngineOnACopy) {
  ASSERT_EQ(ann->Load(dir + "/scan.bmp", 0, 1, 1), 1);
  ASSERT_NO_FATAL_FAILURE(Place(ann, ANNRECT{20, 15, 90, 70}));
  struct_YORL_Bitmap copy;
  Y_InitBitmap(&copy, 0, 0, 0);
  ASSERT_EQ(Y_CopyBitmap(&copy, ann->GetBitmap()), 1);
  // The expected pixels come from the engine, run on a copy with the same container, before the
  // control changes its own bitmap.
  ASSERT_EQ(Y_AnnRealize(&copy, nullptr, ann->AnnData->Cont, FALSE), 1);
  const std::vector<BYTE> before = imagekit::Pixels(ann->GetBitmap());
  ASSERT_EQ(ann->Realize(false), 1);
  const std::vector<BYTE> after = imagekit::Pixels(ann->GetBitmap());
  // Guards against a false pass: if neither call drew anything, the comparison below would succeed
  // as well.
  EXPECT_NE(after, before);
  EXPECT_EQ(after, imagekit::Pixels(&copy));
  Y_FreeBitmap(&copy);

  // an operation on the image starts a new, empty layer
  ASSERT_EQ(ann->ChangeImage("Invert", [](struct_YORL_Bitmap *b) { return Y_InvertBitmap(b); }), 1);
  ASSERT_NE(ann->AnnData, nullptr);
  EXPECT_TRUE(Rects(ann->AnnData->Cont).empty());
  EXPECT_FALSE(ann->CanCopy());
}

TEST_F(Annotate, ToolsAndTheShiftSquare) {
  // SetTool asks for an image and so reports -2, whereas AnnSave below reports -16 in the same
  // state.
  EXPECT_THROW(ann->SetTool(2), EYorlAnnError) << "no image";
  EXPECT_EQ(ann->LastError(), -2);
  // With exceptions off, the code comes back as the result.
  ann->AnnMethodErrors = false;
  EXPECT_EQ(ann->AnnSave("x.ann", 0, false), -16);
  EXPECT_FALSE(ann->CanPaste());
  ann->AnnMethodErrors = true;

  ASSERT_EQ(ann->Load(dir + "/scan.bmp", 0, 1, 1), 1);
  ASSERT_EQ(ann->SetTool(50), 1);
  EXPECT_EQ(ann->Tool, 1u);
  ASSERT_EQ(ann->SetTool(ANN_TOOL_RECT), 1);
  int drawn = 0;
  ann->OnAnnDrawn = [&](TObject *) { ++drawn; };
  HWND w = ann->Handle();
  // Shift is held from (20, 20). The move to (35, 45) is 15 by 25 and becomes (45, 45); the
  // release at (50, 70) is 30 by 50 and becomes (70, 70), hence a square of 50.
  YxTestMouse(w, WM_LBUTTONDOWN, 20, 20, MK_LBUTTON | MK_SHIFT);
  YxTestMouse(w, WM_MOUSEMOVE, 35, 45, MK_LBUTTON | MK_SHIFT);
  YxTestMouse(w, WM_MOUSEMOVE, 50, 70, MK_LBUTTON | MK_SHIFT);
  YxTestMouse(w, WM_LBUTTONUP, 50, 70, MK_SHIFT);
  YxTestPump();
  const std::vector<ANNRECT> got = Rects(ann->AnnData->Cont);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_DOUBLE_EQ(got[0].right - got[0].left, 50);
  EXPECT_DOUBLE_EQ(got[0].bottom - got[0].top, 50);
  EXPECT_DOUBLE_EQ(got[0].left, 20);
  EXPECT_DOUBLE_EQ(got[0].top, 20);
  // One finished drawing raises the event once, however many moves it took.
  EXPECT_EQ(drawn, 1);
  EXPECT_FALSE(ann->IsBitmapHasRgn()) << "no marking on an annotation control";

  // undo takes the drawing back
  EXPECT_TRUE(ann->CanUndo());
  ASSERT_EQ(ann->Undo(), 1);
  EXPECT_TRUE(Rects(ann->AnnData->Cont).empty());
}

TEST_F(Annotate, ToolBarLife) {
  form->Show();
  std::vector<uint32_t> checked;
  int created = 0, shown = 0, closed = 0;
  auto *bar = new TAnnToolBar(form);
  // The failed constructor must leave the first bar's hook and flag as they were; the rest of the
  // test relies on that.
  EXPECT_THROW(new TAnnToolBar(form), vcl::EInvalidOperation) << "a second while the first lives";
  bar->OnTBChecked = [&](TObject *, uint32_t t) { checked.push_back(t); };
  bar->OnTBShow = [&](TObject *, bool) { ++shown; };
  bar->OnTBClose = [&](TObject *) { ++closed; };
  EXPECT_FALSE(bar->IsCreated());
  ASSERT_EQ(bar->CreateToolbar(0), 1);
  ++created;
  ASSERT_TRUE(bar->IsCreated());
  HWND tb = bar->ToolBarWindow();
  EXPECT_EQ(GetPropA(tb, "TAnnTB"), reinterpret_cast<HANDLE>(bar));
  EXPECT_EQ(bar->CreateToolbar(0), 0) << "already made";
  // A new bar stays hidden until Show(true).
  EXPECT_FALSE(IsWindowVisible(tb));
  // Hiding does not raise OnTBShow.
  bar->Show(false);
  EXPECT_EQ(shown, 0);
  bar->Show(true);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(IsWindowVisible(tb));

  bar->SetCurSelTool(3);
  ASSERT_FALSE(checked.empty());
  EXPECT_EQ(checked.back(), 3u);
  // the bar reporting a tool the user picked
  ASSERT_EQ(Y_AnnSetToolBarChecked(tb, 5), 1);
  SendMessageA(form->Handle(), WM_ANNEVENT, 0, 5);
  EXPECT_EQ(checked.back(), 5u);
  EXPECT_EQ(bar->CurrentTool, 5u);
  bar->SetButtonState(4, false);
  EXPECT_FALSE(bar->GetButtonState(4));
  EXPECT_TRUE(bar->GetButtonState(5));

  // the owner minimised hides the bar
  SendMessageA(form->Handle(), WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_FALSE(IsWindowVisible(tb));

  // the user closes it: forgotten, and a new one can be made
  SendMessageA(tb, WM_CLOSE, 0, 0);
  YxTestPump();
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(bar->IsCreated());
  ASSERT_EQ(bar->CreateToolbar(2), 1);
  EXPECT_TRUE(bar->IsCreated());
  EXPECT_EQ(created, 1);
  // Deleting the component clears the one-per-process flag, so the next constructor must not
  // throw.
  delete bar;
  auto *again = new TAnnToolBar(form);
  delete again;
}
