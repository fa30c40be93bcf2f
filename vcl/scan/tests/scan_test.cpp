// The TWAIN and ISIS components over the stand-in managers, with libsane's
// test device checked against scanimage.
#include <gtest/gtest.h>

#include "Isisvcl.h"
#include "Twainvcl.h"

#include <yx/vcl/design.h>
#include <yx/vcl/forms.h>
#include <yx/yxfile.h>
#include <yxplat_testing.h>

#include "isis_script.h"
#include "twain_script.h"
#include "twain_standin.h"

#include <unistd.h>

#include <cstring>
#include <fstream>

using namespace yorlvcl;
using pnm_oracle::Capture;
using scan_pnm::ParsePnm;
using scan_pnm::ScanImageCommand;

namespace {

std::string Scan(const std::string &args) {
  return Capture(ScanImageCommand("-d test --test-picture 'Color pattern' " + args + " --format=pnm"));
}

class ScanTest : public ::testing::Test {
 protected:
  static twain_standin::ScratchManager *s_manager;
  static void SetUpTestSuite() {
    s_manager = new twain_standin::ScratchManager;
    // the file engine keeps its TIFF plug-in once it saved a page
    struct_YORL_Bitmap b{};
    ASSERT_EQ(Y_CreateBitmap(&b, 1, 2, 2, 8, ORDER_BGR, nullptr, TOP_LEFT, nullptr, 0), 1);
    EXPECT_EQ(Y_SaveFile(s_manager->dir.File("warm.tif").c_str(), &b, FILE_TIF, 8, 2, 4, nullptr, nullptr, nullptr), 1);
    Y_FreeBitmap(&b);
  }
  // the scripted source's user interface scans at every turn
  static void ResetScript() {
    YxTwainScriptReset();
    std::strcpy(YxTwainScriptGet()->szUI, "sssssssssssssss");
  }
  static void TearDownTestSuite() {
    delete s_manager;
    s_manager = nullptr;
  }
  void SetUp() override {
    ResetScript();
    YxTwainSetInstalled(3);
    Y_TwainSetProps(nullptr, nullptr, 0);
    YxIsisScriptReset();
    YxTestLiveCounts(&before_);
  }
  void TearDown() override {
    Y_TwainCloseSession(nullptr);
    YxLiveCounts after;
    YxTestLiveCounts(&after);
    EXPECT_EQ(after.nGlobalBlocks, before_.nGlobalBlocks) << "global memory left";
  }
  YxLiveCounts before_{};
};
twain_standin::ScratchManager *ScanTest::s_manager = nullptr;

// ---- TWAIN ---------------------------------------------------------------------

TEST_F(ScanTest, TwainPagesEqualScanimage) {
  const struct {
    int pixelType, bits;
    const char *args;
  } modes[] = {{1, 8, "--mode Gray --depth 8"}, {2, 8, "--mode Color --depth 8"}};
  TYorlTwain t(nullptr);
  t.SetTwainSourceName("SANE test");
  t.SetTwainRes(50);
  for (const auto &m : modes) {
    t.SetTwainPixelType(m.pixelType);
    t.SetTwainBits(m.bits);
    EXPECT_FALSE(t.Realized());
    ASSERT_EQ(t.TwainAcquire(), 1) << m.args;
    EXPECT_TRUE(t.Realized());
    ASSERT_NE(t.GetBitmap(), nullptr);
    twain_standin::ExpectSame(*t.GetBitmap(), ParsePnm(Scan(std::string(m.args) + " --resolution 50")), m.args);
    EXPECT_EQ(t.TwainPixelType(), m.pixelType);
    EXPECT_EQ(t.TwainRes(), 50);
  }
}

// An unchanged property keeps the component realized: the next acquisition
// opens the source once, for the scan; a changed one pushes the values
// first, which opens it once more.
TEST_F(ScanTest, TwainPushesPropertiesOnlyWhenChanged) {
  TYorlTwain t(nullptr);
  t.SetTwainSourceName("Test Source");
  t.SetTwainPixelType(1);
  ASSERT_EQ(t.TwainAcquire(), 1);
  ResetScript();
  t.SetTwainPixelType(t.TwainPixelType());
  t.SetTwainSourceName("Test Source");
  t.SetTwainContrast(2000);
  EXPECT_TRUE(t.Realized());
  ASSERT_EQ(t.TwainAcquire(), 1);
  EXPECT_EQ(YxTwainLogGet()->nOpenDS, 1);
  ResetScript();
  t.SetTwainPixelType(0);
  EXPECT_FALSE(t.Realized());
  ASSERT_EQ(t.TwainAcquire(), 1);
  EXPECT_EQ(YxTwainLogGet()->nOpenDS, 2);
  EXPECT_TRUE(t.Realized());
  // contrast and intensity beyond 1000 either way mean "leave it"
  const struct {
    int in, stored;
  } cases[] = {{1500, 2000}, {-1000, -1000}, {1000, 1000}, {-1001, 2000}, {0, 0}};
  for (const auto &c : cases) {
    t.SetTwainContrast(c.in);
    t.SetTwainIntensity(c.in);
    EXPECT_EQ(t.TwainContrast(), c.stored) << c.in;
    EXPECT_EQ(t.TwainIntensity(), c.stored) << c.in;
  }
}

// Each page fires the event while it is in the component's bitmap; without
// the event the last page stays.
TEST_F(ScanTest, TwainPageEventsAndTheLastPage) {
  YxTwainScriptGet()->nPages = 3;
  TYorlTwain t(nullptr);
  t.SetTwainSourceName("Test Source");
  t.SetTwainMaxPages(-1);
  std::vector<int> widths;
  t.OnTwainPage = [&](TObject *s) {
    EXPECT_EQ(s, &t);
    widths.push_back(t.GetBitmap() ? t.GetBitmap()->nWidth : 0);
  };
  ASSERT_EQ(t.TwainAcquire(), 1);
  EXPECT_TRUE(widths.empty()) << "EnableTwainEvent is off";
  ASSERT_NE(t.GetBitmap(), nullptr);
  t.SetEnableTwainEvent(true);
  YxTwainScriptGet()->nPages = 3;
  ASSERT_EQ(t.TwainAcquire(), 1);
  EXPECT_EQ(widths, (std::vector<int>{16, 16, 16}));
}

// The source list holds what the manager lists; its end raises whatever
// the switch says. Without a source -82 comes back and the image stays.
TEST_F(ScanTest, TwainSourcesAndNoManager) {
  TYorlTwain t(nullptr);
  t.SetName("YorlTwain1");
  ASSERT_EQ(t.TwainEnumSources(), 1);
  ASSERT_EQ(t.TwainSourceCount(), 2);
  EXPECT_EQ(t.GetTwainSourceList(0) + "," + t.GetTwainSourceList(1), "Test Source,SANE test");
  t.SetEnableMethodErrors(false);
  try {
    t.GetTwainSourceList(2);
    ADD_FAILURE();
  } catch (const EYorlTwainError &e) {
    EXPECT_EQ(e.Message, "YorlTwain1\nTwainSourceList: Index is out of range");
  }
  t.SetTwainSourceName("Test Source");
  ASSERT_EQ(t.TwainAcquire(), 1);
  struct_YORL_Bitmap *page = t.GetBitmap();
  ASSERT_NE(page, nullptr);
  YxTwainSetInstalled(0);
  EXPECT_FALSE(t.GetIsTwainAvailable());
  EXPECT_EQ(t.TwainAcquire(), -82);
  EXPECT_EQ(t.GetBitmap(), page);
  EXPECT_EQ(t.GetErrorMsg(), GetErrorStr(-82));
  t.SetEnableMethodErrors(true);
  EXPECT_THROW(t.TwainAcquire(), EYorlTwainError);
  EXPECT_NE(t.GetBitmap(), nullptr);
}

// ---- ISIS ----------------------------------------------------------------------

// Pages scanned into files read back as scanimage's pages; a handler that
// clears the switch ends the scan after its page.
TEST_F(ScanTest, IsisPagesIntoFilesEqualScanimage) {
  pnm_oracle::ScratchDir out;
  const std::string sane = out.File("sane");
  TYorlIsis s(nullptr);
  s.SetName("YorlIsis1");
  ASSERT_EQ(s.ISISLoadDriver(), 1);
  EXPECT_TRUE(s.DriverLoaded());
  YxIsisSetPages(2, 1, YXIS_PAGES_SANE);
  ASSERT_EQ(s.ISISSetTag(277, 3), 1);
  ASSERT_EQ(s.ISISSetTag(258, 8), 1);
  ASSERT_EQ(s.ISISSetTag(282, 50), 1);
  int res = 0;
  ASSERT_EQ(s.ISISGetTag(282, res), 1);
  EXPECT_EQ(res, 50);
  std::vector<std::string> names;
  s.SetEnableISISEvent(true);
  s.OnISISPage = [&](TObject *, int page, const std::string &file) {
    names.push_back(file);
    EXPECT_NE(s.GetBitmap(), nullptr) << page;
  };
  ASSERT_EQ(s.ISISAcquireMulti(out.File("page.tif"), 0, FILE_TIF, false), 1);
  ASSERT_EQ(names.size(), 2u);
  const scan_pnm::Pnm want = ParsePnm(Scan("--resolution 50 --mode Color --depth 8"));
  for (const std::string &n : {out.File("page0001.tif"), out.File("page0002.tif")}) {
    struct_YORL_Bitmap b{};
    ASSERT_EQ(Y_LoadBitmap(n.c_str(), &b, 0, ORDER_BGR, nullptr, nullptr), 1) << n;
    twain_standin::ExpectSame(b, want, n);
    Y_FreeBitmap(&b);
  }
  // and as libtiff compares them with the TIFF scanimage writes of the page
  if (pnm_oracle::Run("command -v tiffcmp >/dev/null")) {
    ASSERT_TRUE(pnm_oracle::Run(ScanImageCommand("-d test --test-picture 'Color pattern' --resolution 50 --mode Color "
                                                 "--depth 8 --format=tiff") +
                                " > " + sane + ".tif"));
    // the engine marks each page as a page of a document (subfile type 2)
    for (const std::string &n : {out.File("page0001.tif"), out.File("page0002.tif")})
      EXPECT_EQ(Capture("tiffcmp " + sane + ".tif " + n + " 2>&1; echo rc=$?"), "SubFileType: 0 2\nrc=0\n") << n;
  }
  // the handler stops the scan after its page
  YxIsisSetPages(3, 1, YXIS_PAGES_SANE);
  names.clear();
  s.OnISISPage = [&](TObject *, int, const std::string &file) {
    names.push_back(file);
    s.SetEnableISISEvent(false);
  };
  s.SetEnableMethodErrors(false);
  EXPECT_EQ(s.ISISAcquireMulti(out.File("stop.tif"), 0, FILE_TIF, false), -100);
  EXPECT_EQ(names.size(), 1u);
}

TEST_F(ScanTest, IsisTagsBitmapAndDriver) {
  {
    TYorlIsis s(nullptr);
    s.SetName("YorlIsis1");
    ASSERT_EQ(s.ISISLoadDriver(), 1);
    int v = 77;
    EXPECT_THROW(s.ISISGetTag(300, v), EYorlIsisError);
    EXPECT_EQ(s.LastError(), -163);
    EXPECT_EQ(v, 77);
    s.SetEnableMethodErrors(false);
    EXPECT_EQ(s.ISISSetTag(300, 1), -163);
    EXPECT_EQ(s.ISISGetTag(1404, v), 1);  // a short tag
    YxIsisSetPages(1, 0, YXIS_PAGES_PATTERN);
    ASSERT_EQ(s.ISISAcquire(0), 1);
    ASSERT_NE(s.GetBitmap(), nullptr);
    s.SetBitmap(0);
    EXPECT_EQ(s.GetBitmap(), nullptr);
    EXPECT_EQ(s.LastError(), 1);
    YxIsisSetPages(1, 0, YXIS_PAGES_PATTERN);
    ASSERT_EQ(s.ISISAcquire(0), 1);
    s.SetBitmap(5);
    EXPECT_EQ(s.GetBitmap(), nullptr);
    EXPECT_EQ(s.LastError(), -13);
  }
  // the component unloaded its driver as it went
  EXPECT_NE(Y_ISISUnloadDriver(), 1);
}

// Both builds of the package put their components on the palette page;
// each is installed in a process of its own.
TEST(ScanPackage, BothBuildsInstall) {
  for (const char *v : {"d5", "d4"}) {
    EXPECT_EXIT(
        {
          vcl::InstallPackage(twain_standin::OutDir() + "/libyxvclscan_" + v + ".so");
          std::vector<std::string> names;
          for (vcl::TClass c : vcl::PaletteComponents("Yorvex")) names.push_back(c->Name);
          std::exit(names == std::vector<std::string>{"TYorlTwain", "TYorlIsis"} ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << v;
  }
}

}  // namespace
