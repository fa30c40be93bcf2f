// The thumbnail component over the thumbnail stand-in, against folders and
// thumbnails that ImageMagick makes.
#include "Thumbvcl.h"
#include "imagekit.h"

#include <yxplat_testing.h>

using namespace yorlvcl;
using imagekit::Sh;

namespace {

class ThumbTest : public testing::Test {
 protected:
  void SetUp() override {
    char t[] = "/tmp/yxvclthumbXXXXXX";
    dir = mkdtemp(t);
  }
  void TearDown() override { Sh("rm -rf '" + dir + "'"); }
  // n pictures of their own, 120 x 90 BMPs
  void Pictures(int n) {
    for (int i = 0; i < n; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/pic%02d.bmp", i);
      ASSERT_EQ(Sh("convert -size 120x90 plasma:fractal -seed " + std::to_string(i + 1) + " -type truecolor '" + dir +
                   name + "'"),
                0);
    }
  }
  struct Report {
    std::string file;
    int code, percent;
    bool bitmap;
  };
  std::string dir;
};

// One event per file while the handler asks to go on; one without.
TEST_F(ThumbTest, OneEventPerFileWhileAskedToGoOn) {
  if (!imagekit::Have("convert")) GTEST_SKIP() << "ImageMagick missing";
  Pictures(4);
  TYORLThumb th(nullptr);
  th.SetLoadStamp(false);  // the engine answers -65 for a file without a stamp
  std::vector<Report> seen;
  th.ThumbnailEvent = [&](TObject *s, struct_YORL_Bitmap *b, const std::string &f, int code, int percent) {
    EXPECT_EQ(s, &th);
    if (code == 2) return th.ContinueBrowse = true, void();  // progress
    seen.push_back({f.substr(f.rfind('/') + 1), code, percent, b != nullptr});
    if (b) {
      EXPECT_EQ(b->nWidth, 80);
      EXPECT_EQ(th.GetInfoWidth(), 120);
      EXPECT_EQ(th.GetInfoHeight(), 90);
    }
    th.ContinueBrowse = true;
  };
  ASSERT_EQ(th.BrowseDir(dir), 1);
  ASSERT_EQ(seen.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(seen[i].file, "pic0" + std::to_string(i) + ".bmp");
    EXPECT_EQ(seen[i].code, 0);
    EXPECT_TRUE(seen[i].bitmap);
  }
  // without the switch the walk ends after the first report
  seen.clear();
  th.ThumbnailEvent = [&](TObject *, struct_YORL_Bitmap *, const std::string &f, int code, int) {
    seen.push_back({f, code, 0, false});
  };
  th.SetEnableMethodErrors(false);
  th.BrowseDir(dir);
  EXPECT_EQ(seen.size(), 1u);
  // in the designer no event is raised
  seen.clear();
  th.SetDesigning(true);
  th.BrowseDir(dir);
  EXPECT_TRUE(seen.empty());
}

// Thumbnails lie within a mean of 8 levels of ImageMagick's.
TEST_F(ThumbTest, ThumbnailsAgreeWithImageMagick) {
  if (!imagekit::Have("convert")) GTEST_SKIP() << "ImageMagick missing";
  Pictures(2);
  TYORLThumb th(nullptr);
  th.SetLoadStamp(false);  // the engine answers -65 for a file without a stamp
  th.SetThumbnailWidth(48);
  th.SetThumbnailHeight(48);
  th.SetForceSize(false);
  std::vector<std::pair<std::string, std::vector<BYTE>>> got;
  th.ThumbnailEvent = [&](TObject *, struct_YORL_Bitmap *b, const std::string &f, int code, int) {
    th.ContinueBrowse = true;
    if (code == 0 && b) got.push_back({f, imagekit::Rgb(b)});
  };
  ASSERT_EQ(th.BrowseDir(dir), 1);
  ASSERT_EQ(got.size(), 2u);
  for (const auto &g : got) {
    const std::string ppm = dir + "/want.ppm";
    ASSERT_EQ(Sh("convert '" + g.first + "' -thumbnail 48x48 " + ppm), 0);
    int w = 0, h = 0;
    const std::vector<BYTE> want = imagekit::Ppm(ppm, &w, &h);
    ASSERT_EQ(want.size(), g.second.size()) << w << "x" << h;
    double sum = 0;
    for (size_t i = 0; i < want.size(); ++i) sum += std::abs(int(want[i]) - int(g.second[i]));
    EXPECT_LT(sum / want.size(), 8.0) << g.first;
  }
}

// Sizes outside 16..400 and an empty path are refused before the library;
// a 50-file walk leaves no memory behind.
TEST_F(ThumbTest, RefusalsAndNothingLeft) {
  if (!imagekit::Have("convert")) GTEST_SKIP() << "ImageMagick missing";
  TYORLThumb th(nullptr);
  th.SetLoadStamp(false);  // the engine answers -65 for a file without a stamp
  th.SetName("YORLThumb1");
  int events = 0;
  th.ThumbnailEvent = [&](TObject *, struct_YORL_Bitmap *, const std::string &, int, int) {
    ++events;
    th.ContinueBrowse = true;
  };
  Pictures(1);
  EXPECT_THROW(th.BrowseDir(""), EYORLThumbError);
  EXPECT_EQ(th.LastError(), -13);
  th.SetEnableMethodErrors(false);
  for (auto [w, h] : {std::pair{15, 80}, {401, 80}, {80, 15}, {80, 401}}) {
    th.SetThumbnailWidth(w);
    th.SetThumbnailHeight(h);
    EXPECT_EQ(th.BrowseDir(dir), -13) << w << "x" << h;
  }
  EXPECT_EQ(events, 0);
  for (auto [w, h] : {std::pair{16, 16}, {400, 400}}) {
    th.SetThumbnailWidth(w);
    th.SetThumbnailHeight(h);
    EXPECT_EQ(th.BrowseDir(dir), 1) << w << "x" << h;
  }
  EXPECT_GT(events, 0);
  // fifty copies of one picture
  for (int i = 1; i < 50; ++i) ASSERT_EQ(Sh("cp '" + dir + "/pic00.bmp' '" + dir + "/c" + std::to_string(i) + ".bmp'"), 0);
  YxLiveCounts before{}, after{};
  YxTestLiveCounts(&before);
  int ready = 0;
  th.ThumbnailEvent = [&](TObject *, struct_YORL_Bitmap *b, const std::string &, int code, int) {
    if (code == 0 && b) ++ready;
    th.ContinueBrowse = true;
  };
  ASSERT_EQ(th.BrowseDir(dir), 1);
  EXPECT_EQ(ready, 50);
  YxTestLiveCounts(&after);
  EXPECT_EQ(after.nGlobalBlocks, before.nGlobalBlocks);
  EXPECT_EQ(after.nGdiObjects, before.nGdiObjects);
}

}  // namespace
