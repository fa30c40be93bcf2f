// The image list control over the image-list window, with files made and
// read by libtiff's tools and ImageMagick.
#include "Imlstvcl.h"
#include "Scrvcl.h"
#include "imagekit.h"

#include <yx/vcl/design.h>
#include <yx/vcl/forms.h>
#include <yx/yxfile.h>

#include <unistd.h>

#include <algorithm>

using namespace yorlvcl;
using imagekit::Sh;

namespace {

std::string OutDir() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string p(buf, n > 0 ? static_cast<size_t>(n) : 0);
  return p.substr(0, p.rfind('/'));
}

class ImgListTest : public testing::Test {
 protected:
  void SetUp() override {
    YxTestSetScreen(24, 1024, 768, nullptr, 0);
    char t[] = "/tmp/yxvcladdXXXXXX";
    dir = mkdtemp(t);
    form = new vcl::TForm(vcl::Application);
    form->SetName("Form1");
    form->SetClientSize(500, 400);
    list = new TYORLImgList(form);
    list->SetName("YORLImgList1");
    list->SetParent(form);
    list->SetBounds(0, 0, 400, 300);
  }
  void TearDown() override {
    delete form;
    Sh("rm -rf '" + dir + "'");
  }
  // A five-page TIFF joined by tiffcp from pages ImageMagick made.
  std::string FivePages() {
    std::string pages;
    for (int i = 1; i <= 5; ++i) {
      const std::string p = dir + "/p" + std::to_string(i) + ".tif";
      EXPECT_EQ(Sh("convert -size " + std::to_string(20 + i) + "x17 plasma:fractal -seed " + std::to_string(i) +
                   " -type truecolor -compress none " + p),
                0);
      pages += " " + p;
    }
    const std::string all = dir + "/five.tif";
    EXPECT_EQ(Sh("tiffcp" + pages + " " + all), 0);
    return all;
  }
  std::vector<BYTE> PageOf(const std::string &file, int page) {
    struct_YORL_Bitmap b{};
    _LOADFILEOPTION o{};
    Y_GetDefaultLoadFileOption(&o);
    o.PageNumber = page;
    EXPECT_EQ(Y_LoadBitmap(file.c_str(), &b, 24, 1, &o, nullptr), 1) << file << " " << page;
    std::vector<BYTE> px = imagekit::Rgb(&b);
    Y_FreeBitmap(&b);
    return px;
  }
  std::string dir;
  vcl::TForm *form = nullptr;
  TYORLImgList *list = nullptr;
};

TEST_F(ImgListTest, LoadFromFileFromAPageOn) {
  if (!imagekit::Have("tiffcp") || !imagekit::Have("convert")) GTEST_SKIP() << "libtiff tools or ImageMagick missing";
  const std::string five = FivePages();
  ASSERT_EQ(list->LoadFromFile(five, 24, -1, 3), 1);
  ASSERT_EQ(list->GetCount(), 3);
  for (int i = 0; i < 3; ++i) {
    TYORLImageListItem *it = list->GetItem(i);
    EXPECT_EQ(it->GetText(), five);
    struct_YORL_Bitmap *b = it->GetBitmapHandle();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->nWidth, 23 + i);
    EXPECT_EQ(imagekit::Rgb(b), PageOf(five, 3 + i)) << i;
  }
  EXPECT_EQ(list->GetItem(0), list->GetItem(2));
  EXPECT_THROW(list->LoadFromFile(five, 24, 1, 6), EYORLImgListError);
  EXPECT_EQ(list->LastError(), -13);
}

// Every item becomes a page: the first makes the file, the others are
// appended (the same -1 for every page would leave one page).
TEST_F(ImgListTest, SaveToFileWritesEveryItemAsAPage) {
  if (!imagekit::Have("tiffcp") || !imagekit::Have("tiffsplit")) GTEST_SKIP() << "libtiff tools missing";
  const std::string five = FivePages();
  ASSERT_EQ(list->LoadFromFile(five, 24, -1, 1), 1);
  const std::string out = dir + "/out.tif";
  ASSERT_EQ(Sh("echo old > " + out), 0);  // an old file is replaced, not appended to
  ASSERT_EQ(list->SaveToFile(out, FILE_TIF, 24, 0, false), 1);
  std::string pages = vcltest::Shell("tiffinfo '" + out + "' 2>/dev/null | grep -c 'TIFF Directory'");
  EXPECT_EQ(pages, "5\n");
  ASSERT_EQ(Sh("cd '" + dir + "' && tiffsplit out.tif part_"), 0);
  const char *parts[] = {"aaa", "aab", "aac", "aad", "aae"};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(PageOf(dir + "/part_" + parts[i] + ".tif", 1), PageOf(five, i + 1)) << i;
  // only the selected ones
  list->GetItem(1)->SetSelected(true);
  list->GetItem(3)->SetSelected(true);
  ASSERT_EQ(list->SaveToFile(dir + "/sel.tif", FILE_TIF, 24, 0, true), 1);
  EXPECT_EQ(vcltest::Shell("tiffinfo '" + dir + "/sel.tif' 2>/dev/null | grep -c 'TIFF Directory'"), "2\n");
  EXPECT_EQ(PageOf(dir + "/sel.tif", 2), PageOf(five, 4));
  list->SetEnableMethodErrors(false);
  EXPECT_EQ(list->SaveToFile(dir + "/x.bmp", FILE_BMP, 24, 0, false), -9);
  list->Clear();
  EXPECT_EQ(list->SaveToFile(dir + "/x.tif", FILE_TIF, 24, 0, false), -2);
  EXPECT_EQ(list->SaveToFile("", FILE_TIF, 24, 0, false), -13);
}

// A click on an item reaches OnItemSelected with its index.
TEST_F(ImgListTest, ClicksSelectItems) {
  list->SetAllowSelection(1);
  struct_YORL_Bitmap b{};
  imagekit::MakeBitmap(&b, 30, 20);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(list->Insert(&b, "item" + std::to_string(i), i * 10), 1);
  Y_FreeBitmap(&b);
  std::vector<int> picked;
  list->OnItemSelected = [&](vcl::TObject *s, int index) {
    EXPECT_EQ(s, list);
    picked.push_back(index);
  };
  // the second item's place: the spacing, one item and the spacing again
  const int x = 5 + 115 + 5 + 115 / 2, y = 5 + 115 / 2;
  EXPECT_EQ(list->HitTest(x, y), 1);
  YxTestClick(list->Handle(), x, y);
  EXPECT_EQ(picked, std::vector<int>{1});
  EXPECT_TRUE(list->GetItem(1)->GetSelected());
  EXPECT_EQ(list->GetItem(2)->GetData(), 20);
  EXPECT_EQ(list->HitTest(399, 299), -1);
}

// The checked settings and the item range.
TEST_F(ImgListTest, SettingsAndRanges) {
  list->SetItemWidth(9);
  EXPECT_EQ(list->GetItemWidth(), 115);
  EXPECT_EQ(list->LastError(), -13);
  list->SetItemWidth(60);
  EXPECT_EQ(list->GetItemWidth(), 60);
  EXPECT_EQ(list->LastError(), 1);
  EXPECT_THROW(list->SetSelectionStyle(5), EYORLImgListError);
  list->SetEnableMethodErrors(false);
  list->SetSelectionStyle(2);
  list->SetSelectionStyle(5);
  EXPECT_EQ(list->GetSelectionStyle(), 2);
  EXPECT_EQ(list->LastError(), -13);
  list->SetScrollStyle(2);
  EXPECT_EQ(list->GetScrollStyle(), 0);
  EXPECT_THROW(list->GetItem(-1), vcl::ERangeError);
  EXPECT_THROW(list->GetItem(0), vcl::ERangeError);
  EXPECT_EQ(list->LastError(), 0);
  EXPECT_EQ(list->Insert(nullptr, "x", 0), -2);
  EXPECT_EQ(list->InsertFromBitmapList(nullptr, "x"), -13);
  list->SetBitonalScaling(btsScaleToGray);
  list->SetPaintScaling(psBicubic);
  EXPECT_EQ(list->PaintFlags(), 0x10u | 0x21u | 0x400u);
  try {
    list->RaiseException("went wrong", "Sort");
    ADD_FAILURE();
  } catch (const EYORLImgListError &e) {
    EXPECT_EQ(e.Message, "Sort: went wrong\nYORLImgList1");
  }
}

// Ctl3D swaps the border of the live window without making it again (the
// items stay); a font change sends the item options with the new font.
TEST_F(ImgListTest, Ctl3DFontAndPaletteOfTheLiveWindow) {
  struct_YORL_Bitmap b{};
  imagekit::MakeBitmap(&b, 12, 9);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(list->Insert(&b, "i", i), 1);
  Y_FreeBitmap(&b);
  HWND h = list->Handle();
  auto styles = [&] {
    return std::make_pair((GetWindowLongPtrA(h, GWL_STYLE) & WS_BORDER) != 0,
                          (GetWindowLongPtrA(h, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0);
  };
  EXPECT_EQ(styles(), std::make_pair(false, true));
  list->SetCtl3D(false);
  EXPECT_EQ(list->Handle(), h);
  EXPECT_EQ(list->GetCount(), 3);
  EXPECT_EQ(styles(), std::make_pair(true, false));
  list->SetCtl3D(true);
  EXPECT_EQ(styles(), std::make_pair(false, true));
  EXPECT_EQ(list->GetCount(), 3);
  // without a border there is nothing to swap
  list->SetBorderStyle(bsNone);
  list->SetCtl3D(false);
  EXPECT_EQ(styles(), std::make_pair(false, true));
  list->SetCtl3D(true);

  auto sent_font = [&] {
    ::YILITEMOPTION o{};
    o.uStructSize = sizeof o;
    SendMessageA(h, YIL_GETITEMOPTION, 0, reinterpret_cast<LPARAM>(&o));
    return o.hFont;
  };
  const HFONT before = sent_font();
  list->Font()->SetSize(21);
  EXPECT_NE(sent_font(), before);
  EXPECT_EQ(sent_font(), list->Font()->Handle());

  // the grey ramp, one handle for the control's life
  HPALETTE pal = list->GetPalette();
  ASSERT_NE(pal, nullptr);
  EXPECT_EQ(list->GetPalette(), pal);
  PALETTEENTRY e[256] = {};
  ASSERT_EQ(GetPaletteEntries(pal, 0, 256, e), 256u);
  for (int i : {0, 1, 128, 255}) {
    EXPECT_EQ(e[i].peRed, i);
    EXPECT_EQ(e[i].peGreen, i);
    EXPECT_EQ(e[i].peBlue, i);
  }
}

// Both builds put the three components on the page; the selection style
// offers two values in the VCL 5 build and three in the VCL 4 one.
int CheckBuild(const char *v, size_t styles) {
  vcl::InstallPackage(OutDir() + "/libyxvcladd_" + v + ".so");
  std::vector<std::string> names;
  for (vcl::TClass c : vcl::PaletteComponents("Yorvex")) names.push_back(c->Name);
  std::sort(names.begin(), names.end());
  if (names != std::vector<std::string>{"TYORLImgList", "TYORLScr", "TYORLThumb"}) return 2;
  vcl::TDesigner d;
  auto *list = d.CreateComponent(TYORLImgList::StaticClass(), nullptr);
  d.Select({list});
  if (d.GetValues("SelectionStyle").size() != styles) return 3;
  bool refused = false;
  try {
    d.SetValue("SelectionStyle", "2");
  } catch (const vcl::Exception &e) {
    refused = e.Message == "Invalid property Value. ";
  }
  if (refused != (styles == 2)) return 4;
  if (d.GetValues("AllowSelection") != std::vector<std::string>{"0- None", "1- Single", "2- Multi"}) return 5;
  auto *scr = d.CreateComponent(TYORLScr::StaticClass(), nullptr);
  d.Select({scr});
  d.SetValue("CaptureHotKeyModifiers", "3 - Shift");
  if (d.GetValue("CaptureHotKeyModifiers") != "3") return 6;
  return 0;
}

TEST(AdditionalPackage, BothBuildsInstall) {
  EXPECT_EXIT(std::exit(CheckBuild("d5", 2)), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(std::exit(CheckBuild("d4", 3)), ::testing::ExitedWithCode(0), "");
}

}  // namespace
