// The control bound to a blob column of an SQLite table made by the sqlite3
// program: plain and marked rows, a post that writes the record and the
// image (read back by sqlite3 and identify), the main control's blobs, and
// the field kinds refused.
#include "imagekit.h"

#include <yx/vcl/db.h>

#include "boundimage.h"

using namespace yorlvcl;
using imagekit::ImageTest;
using imagekit::MaxDiff;
using imagekit::Rgb;
using imagekit::Sh;
using vcltest::Shell;

class Binding : public ImageTest {
 protected:
  std::string P(const std::string &name) const { return dir + "/" + name; }
  void SetUp() override {
    ImageTest::SetUp();
    // a plain JPEG, a marked BMP behind the record, a null row
    ASSERT_EQ(Sh("cd '" + dir + "' && convert -size 48x32 gradient:red-blue -quality 92 a.jpg && convert -size "
                                 "40x20 plasma:fractal -seed 2 -type truecolor BMP3:b.bmp && "
                                 "printf 'DoDODOVA\\030\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000"
                                 "\\000\\000' > marked.bin && cat b.bmp >> marked.bin && sqlite3 pics.db \"create table "
                                 "pics(id integer primary key, name text, img blob); insert into pics values(1, 'plain', "
                                 "readfile('a.jpg')); insert into pics values(2, 'marked', readfile('marked.bin')); "
                                 "insert into pics values(3, 'none', null);\""),
              0);
    ds = new vcl::TSQLiteDataSet(form);
    ds->SetDatabaseName(P("pics.db"));
    ds->SetTableName("pics");
    ds->Open();
    src = new vcl::TDataSource(form);
    src->SetDataSet(ds);
  }
  std::vector<BYTE> Oracle(const std::string &file) {
    int w = 0, h = 0;
    EXPECT_EQ(Sh("convert '" + file + "' -strip -depth 8 -type truecolor 'ppm:" + file + ".ppm'"), 0);
    return imagekit::Ppm(file + ".ppm", &w, &h);
  }
  vcl::TSQLiteDataSet *ds = nullptr;
  vcl::TDataSource *src = nullptr;
};

// Both rows show their image; a null row leaves the control empty with 1.
TEST_F(Binding, PlainAndMarkedRowsShow) {
  img->SetDataSource(src);
  EXPECT_EQ(img->DataSaveBits, 24);
  EXPECT_EQ(img->DataSaveFormat, FILE_CMP);
  EXPECT_EQ(img->DataSaveQuality, -5);
  img->SetDataField("img");
  ASSERT_TRUE(img->ImagePresent());
  EXPECT_LE(MaxDiff(Rgb(img->GetBitmap()), Oracle(P("a.jpg"))), 6);
  EXPECT_EQ(img->InfoFormat, FILE_JFIF);
  ds->Next();
  ASSERT_TRUE(img->ImagePresent());
  EXPECT_EQ(MaxDiff(Rgb(img->GetBitmap()), Oracle(P("b.bmp"))), 0);
  EXPECT_EQ(img->InfoWidth, 40);
  ds->Next();
  EXPECT_FALSE(img->ImagePresent());
  EXPECT_EQ(img->LastError(), 1);
  EXPECT_FALSE(img->DataModified());
}

// A post writes the record (offset 24, no annotations) and then the image,
// which sqlite3 extracts and identify reads; the control reads it again.
TEST_F(Binding, PostWritesTheRecordAndTheImage) {
  img->SetDataSource(src);
  img->SetDataField("img");
  ds->Last();
  EXPECT_FALSE(img->ImagePresent());
  img->SetDBFormat(FILE_JFIF, 24, 20);
  ASSERT_EQ(img->Load(P("b.bmp"), 0, 1, 1), 1);
  EXPECT_TRUE(img->DataModified());
  EXPECT_EQ(ds->State(), vcl::dsEdit);
  ds->Post();
  EXPECT_FALSE(img->DataModified());
  EXPECT_EQ(img->LastError(), 1);
  EXPECT_FALSE(ds->FieldByName("img")->IsNull());
  const std::string head = Shell("sqlite3 '" + P("pics.db") + "' \"select hex(substr(img,1,24)) from pics where id=3\"");
  ASSERT_EQ(head.size(), 49u) << head;
  EXPECT_EQ(head.substr(0, 24), "446F444F444F564118000000");
  EXPECT_EQ(head.substr(32), "0000000000000000\n");
  const std::string length = Shell("sqlite3 '" + P("pics.db") + "' \"select length(img) - 24 from pics where id=3\"");
  // the record's image length, little-endian
  char want[9];
  const unsigned n = static_cast<unsigned>(std::stoul(length));
  std::snprintf(want, sizeof want, "%02X%02X%02X%02X", n & 0xFF, (n >> 8) & 0xFF, (n >> 16) & 0xFF, n >> 24);
  EXPECT_EQ(head.substr(24, 8), want);
  ASSERT_EQ(Sh("cd '" + dir + "' && sqlite3 pics.db \"select writefile('out.jpg', substr(img, 25)) from pics where "
                               "id=3\" > /dev/null"),
            0);
  EXPECT_EQ(Shell("identify -format '%m %wx%h' '" + P("out.jpg") + "'"), "JPEG 40x20");
  // read back through the control
  ds->First();
  ds->Last();
  ASSERT_TRUE(img->ImagePresent());
  EXPECT_LE(MaxDiff(Rgb(img->GetBitmap()), Oracle(P("out.jpg"))), 6);

  // a post with no image empties the field
  img->Load(P("b.bmp"), 0, 1, 0);  // Pages 0 leaves the control empty
  ds->Edit();
  img->SetBitmap(nullptr);
  img->UpDateData(img);
  ds->Post();
  EXPECT_EQ(Shell("sqlite3 '" + P("pics.db") + "' \"select img is null from pics where id=3\""), "1\n");
}

// What the main control's binding writes (the image, then its annotations,
// the record last) loads as one image here, which reads no trailing record;
// a record whose offset lies past the field loads no bytes.
TEST_F(Binding, BlobsOfTheMainControlAndBadOffsets) {
  const auto image = imagekit::Slurp(P("b.bmp"));
  HGLOBAL hi = GlobalAlloc(GMEM_MOVEABLE, image.size());
  std::memcpy(GlobalLock(hi), image.data(), image.size());
  GlobalUnlock(hi);
  const char ann[] = "annotations of the main control";
  HGLOBAL ha = GlobalAlloc(GMEM_MOVEABLE, sizeof ann);
  std::memcpy(GlobalLock(ha), ann, sizeof ann);
  GlobalUnlock(ha);
  HGLOBAL blob = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(yxcom::WriteBoundBlob(hi, static_cast<uint32_t>(image.size()), ha, sizeof ann, &blob, &size), 1);
  std::string bytes(static_cast<const char *>(GlobalLock(blob)), size);
  GlobalUnlock(blob);
  GlobalFree(blob);
  ASSERT_EQ(bytes.substr(bytes.size() - 24, 8), "DoDODOVA");

  ds->Last();
  ds->Edit();
  vcl::TFieldValue v;
  v.kind = vcl::TFieldValue::Bytes;
  v.bytes = bytes;
  ds->FieldByName("img")->SetValue(v);
  ds->Post();
  img->SetDataSource(src);
  img->SetDataField("img");
  ds->Last();
  ASSERT_TRUE(img->ImagePresent());
  EXPECT_EQ(MaxDiff(Rgb(img->GetBitmap()), Oracle(P("b.bmp"))), 0);

  // an offset far past the end, and one that wraps in 32 bits
  img->SetEnableMethodErrors(false);
  for (uint32_t offset : {1000u, 0xFFFFFFF0u}) {
    std::string rec(24, '\0');
    yxcom::WriteBoundMarker(reinterpret_cast<BYTE *>(rec.data()), yxcom::BoundMarker{offset, 10, 0, 0});
    ds->Edit();
    v.bytes = rec + std::string(40, 'x');
    ds->FieldByName("img")->SetValue(v);
    ds->Post();
    ds->First();
    ds->Last();
    EXPECT_FALSE(img->ImagePresent());
    EXPECT_LT(img->LastError(), 1);
  }
}

// A column of another kind is refused; the accessors work through the link.
TEST_F(Binding, FieldKinds) {
  img->SetDataSource(src);
  EXPECT_EQ(img->GetDataSource(), src);
  try {
    img->SetDataField("name");
    ADD_FAILURE();
  } catch (const EInvalidFieldType &e) {
    EXPECT_EQ(e.Message, "TYORLImage.DataField can only be connected to columns of type Blob");
  }
  EXPECT_THROW(img->SetDataField("missing"), vcl::EDatabaseError);
  img->SetDataField("img");
  EXPECT_EQ(img->GetDataField(), "img");
  img->SetReadOnly(true);
  EXPECT_TRUE(img->GetReadOnly());
  // the data source going leaves the link
  delete src;
  src = nullptr;
  EXPECT_EQ(img->GetDataSource(), nullptr);
  // the memory information of a block
  const auto bytes = imagekit::Slurp(P("a.jpg"));
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
  GlobalUnlock(h);
  ASSERT_EQ(img->GetMemoryInfo(h, 1, static_cast<int>(bytes.size())), 1);
  EXPECT_EQ(img->InfoWidth, 48);
  EXPECT_EQ(img->InfoHeight, 32);
  GlobalFree(h);
  img->SetEnableMethodErrors(false);
  EXPECT_EQ(img->GetMemoryInfo(nullptr, 1, 10), -34);
}
