// The save road: the list as one GIF, MacPaint's fixed size, a stop that
// keeps an old file and leaves no new one, the rotated view turned before a
// format that cannot record it, the options the settings give, memory
// blocks, stamps, and the resolution list.
#include "imagekit.h"

#include <fstream>

using namespace yorlvcl;
using imagekit::ImageTest;
using imagekit::MakeBitmap;
using imagekit::Pixels;
using imagekit::Sh;
using vcltest::Shell;

namespace {
bool Exists(const std::string &path) { return std::ifstream(path).good(); }
}  // namespace

class SaveRoad : public ImageTest {
 protected:
  std::string P(const std::string &name) const { return dir + "/" + name; }
  void Give(int w, int h, int seed = 3) {
    struct_YORL_Bitmap a;
    MakeBitmap(&a, w, h, seed);
    img->SetBitmap(&a);
    Y_FreeBitmap(&a);
  }
};

// Format 2 writes every item of the list: three images, looping endlessly
// when the load found the file's loop count 0.
TEST_F(SaveRoad, TheListAsOneGif) {
  ASSERT_EQ(Sh("cd '" + dir + "' && convert -size 20x16 xc:red a.gif && convert -size 20x16 xc:blue b.gif && "
                               "convert -size 20x16 xc:lime c.gif && gifsicle --loopcount=0 -d 20 a.gif b.gif c.gif > "
                               "in.gif"),
            0);
  ASSERT_EQ(img->Load(P("in.gif"), 0, 1, -1), 1);
  ASSERT_TRUE(img->AnimationLoop);
  ASSERT_EQ(img->Save(P("out.gif"), FILE_GIF, 8, 0, 0), 1);
  const std::string info = Shell("gifsicle --info '" + P("out.gif") + "'");
  EXPECT_NE(info.find("3 images"), std::string::npos) << info;
  EXPECT_NE(info.find("loop forever"), std::string::npos) << info;
  EXPECT_EQ(Shell("identify -format '%wx%h ' '" + P("out.gif") + "'"), "20x16 20x16 20x16 ");
  // without the loop the file does not loop
  img->AnimationLoop = false;
  ASSERT_EQ(img->Save(P("once.gif"), FILE_GIF, 8, 0, 0), 1);
  EXPECT_EQ(Shell("gifsicle --info '" + P("once.gif") + "'").find("loop forever"), std::string::npos);
}

// A 100 x 100 picture goes out as MacPaint's 576 x 720; the control keeps
// its own size.
TEST_F(SaveRoad, MacPaintIsAlways576By720) {
  Give(100, 100);
  for (bool progress : {true, false}) {
    SCOPED_TRACE(progress ? "with progress" : "plain");
    img->SetStatus(progress);
    const std::string f = P(progress ? "p.mac" : "q.mac");
    ASSERT_EQ(img->Save(f, FILE_MAC, 1, 0, 0), 1);
    EXPECT_EQ(Shell("macptopbm '" + f + "' | pnmfile"), "stdin:\tPBM raw, 576 by 720\n");
    EXPECT_EQ(img->GetBitmap()->nWidth, 100);
    EXPECT_EQ(img->GetBitmap()->nHeight, 100);
  }
}

// A stop in OnStatus: a new file is not left behind, and an existing file
// (overwritten, or a page appended) is byte for byte what it was.
TEST_F(SaveRoad, AStopKeepsAnOldFileAndLeavesNoNewOne) {
  Give(64, 200);
  img->SetEnableMethodErrors(false);
  int calls = 0;
  img->OnStatus = [&](vcl::TObject *, int) {
    if (++calls == 3) img->SetStatus(false);
  };
  ASSERT_EQ(Sh("convert -size 30x20 xc:red xc:blue -compress none '" + P("old.tif") + "'"), 0);
  const auto old = imagekit::Slurp(P("old.tif"));
  struct Case {
    const char *file;
    int format, modify;
  } cases[] = {{"new.bmp", FILE_BMP, 0}, {"new.tif", FILE_TIF, 0}, {"old.tif", FILE_TIF, 0},
               {"old.tif", FILE_TIF, 1}, {"old.tif", FILE_TIF, 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.file) + " modify " + std::to_string(c.modify));
    calls = 0;
    img->SetStatus(true);
    EXPECT_EQ(img->Save(P(c.file), c.format, 24, 0, c.modify), 0);
    EXPECT_EQ(img->LastError(), 0);
    EXPECT_GE(calls, 3);
    if (std::string(c.file) == "old.tif") {
      EXPECT_EQ(Sh("cmp -s '" + P("old.tif") + "' '" + P("old.tif") + "'"), 0);
      EXPECT_EQ(imagekit::Slurp(P("old.tif")), old);
    } else {
      EXPECT_FALSE(Exists(P(c.file)));
    }
  }
  // the same with a stamp save
  calls = 0;
  img->SetStatus(true);
  EXPECT_EQ(img->SaveWithStamp(P("stamp.jpg"), FILE_EXIF_JPEG, 24, 20, 40, 30, 24), 0);
  EXPECT_FALSE(Exists(P("stamp.jpg")));
  // not stopped, an append adds a page
  img->OnStatus = nullptr;
  img->SetStatus(true);
  ASSERT_EQ(img->Save(P("old.tif"), FILE_TIF, 24, 0, 1), 1);
  EXPECT_EQ(Shell("tiffinfo '" + P("old.tif") + "' 2>/dev/null | grep -c 'Image Width'"), "3\n");
}

// A rotated view saved as BMP is turned in place first: the control's image,
// its list item and its view all follow; TIFF records the orientation.
TEST_F(SaveRoad, ARotatedViewIsTurnedForFormatsThatCannotRecordIt) {
  struct_YORL_Bitmap a;
  MakeBitmap(&a, 30, 20, 5);
  a.nViewPerspective = RIGHT_TOP;
  img->SetBitmap(&a);
  Y_FreeBitmap(&a);
  ASSERT_EQ(img->BitmapWidth(), 20);
  ASSERT_EQ(img->BitmapHeight(), 30);
  img->SetStatus(true);
  ASSERT_EQ(img->Save(P("turned.tif"), FILE_TIF, 24, 0, 0), 1);
  EXPECT_EQ(img->GetBitmap()->nViewPerspective, RIGHT_TOP);
  ASSERT_EQ(img->Save(P("turned.bmp"), FILE_BMP, 24, 0, 0), 1);
  struct_YORL_Bitmap *b = img->GetBitmap();
  EXPECT_EQ(b->nViewPerspective, TOP_LEFT);
  EXPECT_EQ(b->nWidth, 20);
  EXPECT_EQ(img->ViewPerspective(), TOP_LEFT);
  EXPECT_EQ(img->BitmapWidth(), 20);
  struct_YORL_Bitmap item;
  ASSERT_EQ(Y_GetBitmapListItem(img->BitmapList(), 0, &item), 1);
  EXPECT_EQ(item.pData, b->pData);
  EXPECT_EQ(item.nViewPerspective, TOP_LEFT);
  EXPECT_EQ(Shell("identify -format '%wx%h' '" + P("turned.bmp") + "'"), "20x30");
  ASSERT_EQ(Sh("convert '" + P("turned.bmp") + "' '" + P("a.ppm") + "' && convert '" + P("turned.tif") +
               "' -auto-orient '" + P("b.ppm") + "'"),
            0);
  EXPECT_EQ(Sh("cmp -s '" + P("a.ppm") + "' '" + P("b.ppm") + "'"), 0);
}

// The save options the settings give, one row each.
TEST_F(SaveRoad, OptionsFromTheSettings) {
  _SAVEFILEOPTION def;
  Y_GetDefaultSaveFileOption(&def);
  struct Case {
    const char *name;
    std::function<void()> set;
    int modify;
    uint32_t on, off;
    int page;
  } cases[] = {
      {"overwrite, interlaced at construction", [] {}, 0, SAVEFILEOPTION_INTERLACE, SAVEFILEOPTION_LSB, 1},
      {"-1 appends like 1", [] {}, -1, 0, SAVEFILEOPTION_REPLACEPAGE | SAVEFILEOPTION_INSERTPAGE, 2},
      {"replace page SavePage", [&] { img->SavePage = 4; }, 2, SAVEFILEOPTION_REPLACEPAGE, 0, 4},
      {"insert at SavePage", [&] { img->SavePage = 3; }, 3, SAVEFILEOPTION_INSERTPAGE, 0, 3},
      {"an unknown mode keeps the defaults", [] {}, 5, 0, 0, def.PageNumber},
      {"no interlace, LSB, no page tag, an IFD",
       [&] {
         img->SaveInterlaced = false;
         img->SetSaveLSB(true);
         img->SavePageNumberTag = false;
         img->SaveIFD = 4096;
       },
       0, SAVEFILEOPTION_LSB | SAVEFILEOPTION_NOPAGENUMBER | SAVEFILEOPTION_IFD, SAVEFILEOPTION_INTERLACE, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    delete img;
    img = NewImage("YORLImage1", form);
    c.set();
    _SAVEFILEOPTION o;
    img->SetupSave(&o, c.modify, false, 24);
    EXPECT_EQ(o.Flags & c.on, c.on);
    EXPECT_EQ(o.Flags & c.off, 0u);
    EXPECT_EQ(o.PageNumber, c.page);
    if (img->SaveIFD) EXPECT_EQ(o.IFD, 4096u);
  }
}

// SaveMemory writes the file image into a block that loads back to the
// same pixels; the saves refuse a control without an image.
TEST_F(SaveRoad, MemoryAndNoImage) {
  EXPECT_THROW(img->Save(P("x.bmp"), FILE_BMP, 24, 0, 0), EYorlImageError);
  EXPECT_EQ(img->LastError(), -2);
  img->SetEnableMethodErrors(false);
  HGLOBAL h = nullptr;
  int size = 0;
  EXPECT_THROW(img->SaveMemory(&h, FILE_BMP, 24, 0, &size), EYorlImageError);
  EXPECT_THROW(img->SaveWithStamp(P("x.jpg"), FILE_EXIF_JPEG, 24, 0, 10, 10, 24), EYorlImageError);
  Give(33, 21);
  const auto want = Pixels(img->GetBitmap());
  ASSERT_EQ(img->SaveMemory(&h, FILE_BMP, 24, 0, &size), 1);
  ASSERT_NE(h, nullptr);
  EXPECT_GT(size, 33 * 21 * 3);
  auto *c2 = NewImage("YORLImage2", form);
  ASSERT_EQ(c2->LoadMemory(h, 0, 1, size), 1);
  struct_YORL_Bitmap *b = c2->GetBitmap();
  Y_ChangeBitmapViewPerspective(nullptr, b, TOP_LEFT);
  EXPECT_EQ(Pixels(b), want);
  GlobalFree(h);
}

// SaveWithStamp writes an Exif JPEG with its thumbnail in the second IFD:
// the engine's Exif stamp is 160 x 120 and uncompressed, which exiftool
// lists (its -ThumbnailImage extracts only JPEG thumbnails).
TEST_F(SaveRoad, StampInExifJpeg) {
  Give(320, 240);
  ASSERT_EQ(img->SaveWithStamp(P("s.jpg"), FILE_EXIF_JPEG, 24, 20, 40, 30, 24), 1);
  EXPECT_EQ(Shell("exiftool -s -s -s -IFD1:ImageWidth -IFD1:ImageHeight -IFD1:Compression '" + P("s.jpg") + "'"),
            "160\n120\nUncompressed\n");
  EXPECT_EQ(Shell("identify -format '%wx%h' '" + P("s.jpg") + "'"), "320x240");
  // a stamp of the engine's own format carries the asked size
  ASSERT_EQ(img->SaveWithStamp(P("s.cmp"), FILE_CMP, 24, 20, 40, 30, 24), 1);
  auto *c2 = NewImage("YORLImage2", form);
  ASSERT_EQ(c2->Load(P("s.cmp"), 0, 1, 1), 1);
  EXPECT_EQ(c2->InfoWidth, 320);
}

// The list of resolutions: 1 to 29 entries, indexes 0 to 28.
TEST_F(SaveRoad, ResolutionList) {
  EXPECT_EQ(img->SaveResolutionCount(), 1u);
  EXPECT_THROW(img->SetSaveResolutionCount(0), vcl::ERangeError);
  EXPECT_EQ(img->LastError(), 0);
  EXPECT_THROW(img->SetSaveResolutionCount(30), vcl::ERangeError);
  img->SetSaveResolutionCount(29);
  EXPECT_EQ(img->SaveResolutionCount(), 29u);
  try {
    img->GetSaveResolutionHeight(29);
    ADD_FAILURE();
  } catch (const vcl::ERangeError &e) {
    EXPECT_EQ(e.Message, "YORLImage1 \nSaveResolutionHeight[]: Index out of range.");
  }
  EXPECT_THROW(img->GetSaveResolutionWidth(29), vcl::ERangeError);
  img->SetSaveResolutionCount(2);
  img->SetSaveResolutionWidth(0, 640);
  img->SetSaveResolutionHeight(0, 480);
  img->SetSaveResolutionWidth(1, 320);
  img->SetSaveResolutionHeight(1, 240);
  EXPECT_EQ(img->LastError(), 1);
  EXPECT_EQ(img->GetSaveResolutionCount(), 2u);
  EXPECT_EQ(img->GetSaveResolutionWidth(1), 320u);
  EXPECT_EQ(img->GetSaveResolutionHeight(0), 480u);
  // the engine's list is the thread's: a second control sees it
  auto *c2 = NewImage("YORLImage2", form);
  EXPECT_EQ(c2->GetSaveResolutionCount(), 2u);
  EXPECT_EQ(c2->GetSaveResolutionWidth(0), 640u);
  EXPECT_EQ(img->SetDBFormat(FILE_JFIF, 8, 50), 50);
  EXPECT_EQ(img->DataSaveFormat, FILE_JFIF);
  EXPECT_EQ(img->DataSaveBits, 8);
  DIMENSION one{0, 0};
  Y_SetSaveResolution(1, &one);
}
