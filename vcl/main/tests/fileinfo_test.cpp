// Probing files against identify, Photo CD flags, deleting a page, stamps,
// and the comment and tag stores: their variant forms, what tiffdump and
// exiftool find in the file written, and a tag whose count overruns its data.
#include "imagekit.h"

using namespace yorlvcl;
using imagekit::ImageTest;
using imagekit::MakeBitmap;
using imagekit::Sh;
using vcl::Variant;
using vcltest::Shell;

class FileInfo : public ImageTest {
 protected:
  std::string P(const std::string &name) const { return dir + "/" + name; }
  void TearDown() override {
    Y_SetTag(0, 0, 0, nullptr);  // the thread's tag store starts empty for the next test
    for (uint32_t i = 0; i < 175; ++i) Y_SetComment(i, nullptr, 0);
    ImageTest::TearDown();
  }
};

// GetFileInfo against identify: size, depth, resolution and page count, and
// the animation flag of a one- and a two-page GIF.
TEST_F(FileInfo, ProbesAsIdentifyDoes) {
  ASSERT_EQ(Sh("cd '" + dir + "' && convert -size 40x30 xc:red -density 150x75 -units PixelsPerInch -compress none "
                               "red.tif && convert -size 40x30 xc:red xc:blue xc:lime -density 72 -compress none "
                               "three.tif && convert -size 9x7 xc:red one.gif && convert -size 9x7 xc:red xc:blue "
                               "two.gif && convert -size 33x17 gradient: -type truecolor BMP3:grad.bmp"),
            0);
  for (const char *name : {"red.tif", "three.tif", "grad.bmp", "two.gif"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(img->GetFileInfo(P(name), 1), 1);
    // files without a resolution get the engine's default, so only TIFF's is compared
    const bool tiff = std::string(name).find(".tif") != std::string::npos;
    std::string got = std::to_string(img->InfoWidth) + " " + std::to_string(img->InfoHeight) + " " +
                      std::to_string(img->InfoTotalPages);
    if (tiff) got += " " + std::to_string(img->InfoXRes) + " " + std::to_string(img->InfoYRes);
    const std::string want =
        Shell("identify -format '%w %h %n" +
              std::string(tiff ? " %[fx:int(resolution.x+0.5)] %[fx:int(resolution.y+0.5)]" : "") + "\\n' '" +
              P(name) + "' | head -1");
    EXPECT_EQ(got + "\n", want);
    // identify's depth is per channel: three of them, or a palette of up to 8 bits
    const int depth = std::stoi(Shell("identify -format '%z' '" + P(name) + "[0]'"));
    if (std::string(name).find(".gif") == std::string::npos) EXPECT_EQ(img->InfoBits, 3 * depth);
    else EXPECT_LE(img->InfoBits, depth);
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(img->GetInfoPCDRes(i));
  }
  EXPECT_TRUE(img->InfoAnimation);  // two.gif
  EXPECT_EQ(img->InfoAnimationWidth, 9);
  ASSERT_EQ(img->GetFileInfo(P("one.gif"), 1), 1);
  EXPECT_FALSE(img->InfoAnimation);
  ASSERT_EQ(img->GetFileInfo(P("three.tif"), 2), 1);
  EXPECT_EQ(img->InfoPage, 2);
  EXPECT_THROW(img->GetInfoPCDRes(6), vcl::ERangeError);
  EXPECT_THROW(img->GetInfoPCDRes(-1), vcl::ERangeError);
  img->SetEnableMethodErrors(false);
  EXPECT_LT(img->GetFileInfo(P("none.tif"), 1), 1);
  EXPECT_FALSE(img->ImagePresent());  // a probe loads nothing
}

// DeletePage lowers tiffinfo's page count; a failure names the file.
TEST_F(FileInfo, DeletePage) {
  ASSERT_EQ(Sh("convert -size 20x10 xc:red xc:blue xc:lime -compress none '" + P("p.tif") + "'"), 0);
  ASSERT_EQ(img->DeletePage(P("p.tif"), 2), 1);
  EXPECT_EQ(Shell("tiffinfo '" + P("p.tif") + "' 2>/dev/null | grep -c 'Image Width'"), "2\n");
  ASSERT_EQ(img->Load(P("p.tif"), 0, 2, 1), 1);
  EXPECT_EQ(imagekit::Rgb(img->GetBitmap())[2], 0);  // lime: the blue page went
  try {
    img->DeletePage(P("none.tif"), 1);
    ADD_FAILURE();
  } catch (const EYorlImageError &e) {
    EXPECT_EQ(e.Message.rfind(P("none.tif") + " \nError code: ", 0), 0u) << e.Message;
  }
}

// The comment store: texts with their zero, arrays by the comment's form,
// indexes outside 0-174, and comments written into a TIFF read by exiftool.
TEST_F(FileInfo, Comments) {
  Variant none = img->GetComment(0);
  EXPECT_TRUE(none.IsEmpty());
  EXPECT_EQ(img->LastError(), 1);
  EXPECT_THROW(img->GetComment(175), vcl::ERangeError);
  EXPECT_EQ(img->LastError(), 0);
  EXPECT_THROW(img->SetComment(-1, Variant("x")), vcl::ERangeError);

  img->SetComment(3, Variant("abc"));
  EXPECT_EQ(img->LastError(), 1);
  EXPECT_EQ(Y_GetComment(3, nullptr, 0), 4);  // with its terminating zero
  EXPECT_EQ(img->GetComment(3).AsString(), "abc");

  Variant bytes = vcl::VarArrayCreate({0, 3}, VT_UI1);
  for (int i = 0; i < 4; ++i) vcl::VarArrayPut(bytes, Variant(int32_t(10 + i)), {i});
  img->SetComment(21, bytes);
  EXPECT_EQ(Y_GetComment(21, nullptr, 0), 4);
  const Variant back = img->GetComment(21);
  ASSERT_TRUE(back.IsArray());
  EXPECT_EQ(back.VarType(), VT_ARRAY | VT_UI1);
  EXPECT_EQ(vcl::VarArrayHighBound(back, 1), 3);
  EXPECT_EQ(vcl::VarArrayGet(back, {2}).AsInteger(), 12);

  const uint16_t iso = 400;
  ASSERT_GT(Y_SetComment(30, &iso, 2), 0);
  const Variant shorts = img->GetComment(30);
  EXPECT_EQ(shorts.VarType(), VT_ARRAY | VT_I2);
  EXPECT_EQ(vcl::VarArrayHighBound(shorts, 1), 0);
  EXPECT_EQ(vcl::VarArrayGet(shorts, {0}).AsInteger(), 400);

  // written into a file and read back, by the control and by exiftool
  struct_YORL_Bitmap a;
  MakeBitmap(&a, 20, 10);
  img->SetBitmap(&a);
  Y_FreeBitmap(&a);
  img->SetComment(0, Variant("An Artist"));
  img->SetComment(3, Variant("A description"));
  ASSERT_EQ(img->Save(P("c.tif"), FILE_TIF, 24, 0, 0), 1);
  EXPECT_EQ(Shell("exiftool -s -s -s -Artist -ImageDescription '" + P("c.tif") + "'"), "An Artist\nA description\n");
  for (uint32_t i = 0; i < 175; ++i) Y_SetComment(i, nullptr, 0);
  EXPECT_EQ(img->ReadComment(P("c.tif"), 1, 3).AsString(), "A description");
  EXPECT_THROW(img->ReadComment(P("c.tif"), 1, 175), vcl::ERangeError);
  // a comment put into an existing file
  img->SetComment(9, Variant("Yorvex test"));
  ASSERT_EQ(img->WriteComment(P("c.tif"), 1), 1);
  EXPECT_EQ(Shell("exiftool -s -s -s -Software '" + P("c.tif") + "'"), "Yorvex test\n");
}

// The tag store: arrays of the type's elements, texts, removal, and the
// count that must fit the data handed over; tags in a file as tiffdump shows.
TEST_F(FileInfo, Tags) {
  const uint16_t tag = 40001;
  Variant two = vcl::VarArrayCreate({0, 1}, VT_I2);
  vcl::VarArrayPut(two, Variant(int32_t(7)), {0});
  vcl::VarArrayPut(two, Variant(int32_t(-9)), {1});
  ASSERT_EQ(img->SetTag(tag, 3, 2, two), 1);
  EXPECT_EQ(img->GetTagCount(tag), 2);
  EXPECT_EQ(img->GetTagType(tag), 3);
  const Variant data = img->GetTagData(tag);
  EXPECT_EQ(img->LastError(), 1);
  ASSERT_EQ(data.VarType(), VT_ARRAY | VT_I2);
  ASSERT_EQ(vcl::VarArrayHighBound(data, 1), 3);  // one element per byte
  EXPECT_EQ(vcl::VarArrayGet(data, {0}).AsInteger(), 7);
  EXPECT_EQ(vcl::VarArrayGet(data, {1}).AsInteger(), -9);
  EXPECT_EQ(vcl::VarArrayGet(data, {2}).AsInteger(), 0);
  EXPECT_EQ(vcl::VarArrayGet(data, {3}).AsInteger(), 0);

  ASSERT_EQ(img->SetTag(tag + 1, 2, 0, Variant("Scanner")), 1);
  uint16_t type = 0;
  uint32_t count = 0;
  EXPECT_EQ(Y_GetTag(tag + 1, &type, &count, nullptr), 8);
  EXPECT_EQ(img->GetTagData(tag + 1).AsString(), "Scanner");

  // a count beyond the array's data is refused before the engine reads it
  img->SetEnableMethodErrors(false);
  EXPECT_EQ(img->SetTag(tag + 2, 3, 10, two), -13);
  EXPECT_EQ(img->SetTag(tag + 2, 4, 2, two), -13);  // two longs are 8 bytes, the array 4
  EXPECT_EQ(img->SetTag(tag + 2, 3, 3, Variant(int32_t(5))), -13);  // no array
  EXPECT_EQ(img->GetTagCount(tag + 2), 0);
  EXPECT_EQ(img->SetTag(tag + 2, 3, 0, Variant(int32_t(0))), -13);  // no data for a type
  img->SetEnableMethodErrors(true);
  EXPECT_THROW(img->SetTag(tag + 2, 3, 10, two), EYorlImageError);

  // written with a save: tiffdump shows type and count
  struct_YORL_Bitmap a;
  MakeBitmap(&a, 20, 10);
  img->SetBitmap(&a);
  Y_FreeBitmap(&a);
  ASSERT_EQ(img->Save(P("t.tif"), FILE_TIF, 24, 0, 0), 1);
  const std::string dump = Shell("tiffdump '" + P("t.tif") + "'");
  EXPECT_NE(dump.find("40001 (0x9c41) SHORT (3) 2<7 65527>"), std::string::npos) << dump;
  EXPECT_NE(dump.find("40002 (0x9c42) ASCII (2) 8<Scanner\\0>"), std::string::npos) << dump;
  // read back from the file into the last-read record
  ASSERT_EQ(img->ReadTag(P("t.tif"), 1, tag), 1);
  EXPECT_EQ(img->GetTagType(0), 3);
  EXPECT_EQ(img->GetTagCount(0), 2);
  EXPECT_EQ(vcl::VarArrayGet(img->GetTagData(0), {1}).AsInteger(), -9);

  // removal: type 0 and value 0
  ASSERT_EQ(img->SetTag(tag, 0, 0, Variant(int32_t(0))), 1);
  img->SetEnableMethodErrors(false);
  EXPECT_EQ(img->GetTagCount(tag), 0);
  EXPECT_EQ(img->LastError(), 0);
  img->SetEnableMethodErrors(true);
  EXPECT_THROW(img->GetTagCount(tag), EYorlImageError);
  // a tag put into an existing file
  ASSERT_EQ(img->SetTag(tag + 5, 4, 1, [] {
    Variant v = vcl::VarArrayCreate({0, 0}, VT_I4);
    vcl::VarArrayPut(v, Variant(int32_t(123456)), {0});
    return v;
  }()), 1);
  ASSERT_EQ(img->WriteTag(P("t.tif"), 1), 1);
  EXPECT_NE(Shell("tiffdump '" + P("t.tif") + "'").find("40006 (0x9c46) LONG (4) 1<123456>"), std::string::npos);
}

// The load resolutions and the plug-in lists.
TEST_F(FileInfo, ResolutionsAndFilters) {
  EXPECT_THROW(img->GetLoadResolutionWidth(0), vcl::ERangeError);
  EXPECT_EQ(img->LastError(), 0);
  ASSERT_EQ(img->SetLoadResolution(FILE_PCD, 192, 128), 1);
  ASSERT_EQ(img->GetLoadResolution(FILE_PCD), 1);
  EXPECT_EQ(img->LoadResolutionCount, 1);
  EXPECT_EQ(img->GetLoadResolutionWidth(0), 192);
  EXPECT_EQ(img->GetLoadResolutionHeight(0), 128);
  EXPECT_THROW(img->GetLoadResolutionHeight(1), vcl::ERangeError);
  Y_SetLoadResolution(FILE_PCD, 0, 0);
  // the lists reach the engine, and loads go on after them
  ASSERT_EQ(Sh("convert -size 9x7 xc:red -compress none '" + P("r.tif") + "'"), 0);
  EXPECT_EQ(img->IgnoreFilters(""), 1);
  EXPECT_EQ(img->Load(P("r.tif"), 0, 1, 1), 1);
  EXPECT_EQ(img->PreLoadFilters(1, 10, ""), 1);
  EXPECT_EQ(img->Load(P("r.tif"), 0, 1, 1), 1);
}

// LoadStamp shows the file's stamp, a stampless file leaves the control empty.
TEST_F(FileInfo, LoadStamp) {
  struct_YORL_Bitmap a;
  MakeBitmap(&a, 200, 100);
  img->SetBitmap(&a);
  Y_FreeBitmap(&a);
  ASSERT_EQ(img->SaveWithStamp(P("s.cmp"), FILE_CMP, 24, 20, 60, 30, 24), 1);
  ASSERT_EQ(img->LoadStamp(P("s.cmp")), 1);
  EXPECT_EQ(img->GetBitmap()->nWidth, 60);
  EXPECT_EQ(img->GetBitmap()->nHeight, 30);
  EXPECT_EQ(img->BitmapListCount(), 1u);
  ASSERT_EQ(Sh("convert -size 9x7 xc:red '" + P("plain.bmp") + "'"), 0);
  img->SetEnableMethodErrors(false);
  EXPECT_NE(img->LoadStamp(P("plain.bmp")), 1);
  EXPECT_FALSE(img->ImagePresent());
}
