// The engine's dictionaries through the DICOM component: a current entry
// per table and component, the items, and rows deleted behind an entry.
#include <Dicomvcl.h>

#include <gtest/gtest.h>

#include "dicomkit.h"

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>

using namespace yorlvcl;
using namespace dicomkit;

namespace {



class DicomTables : public ::testing::Test {
 protected:
  void SetUp() override {
    a.SetName("A");
    b.SetName("B");
  }
  // the process-wide tables as built in, whatever a test did to them
  void TearDown() override {
    a.DefaultIOD();
    a.DefaultTag();
    a.DefaultUID();
    a.DefaultVR();
  }
  TYORLDicom a{nullptr}, b{nullptr};
};

std::string Unretired(std::string s) {
  const std::string mark = " (Retired)";
  if (s.size() > mark.size() && s.compare(s.size() - mark.size(), mark.size(), mark) == 0) s.resize(s.size() - mark.size());
  return s;
}

TEST_F(DicomTables, TagsHavePydicomsNamesAndVRs) {
  a.DefaultTag();
  ASSERT_GT(a.TagCount(), 1000);
  std::istringstream in(Output("/usr/bin/python3 " YX_VCLDICOM_WALK_PY " --dictionary"));
  int compared = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.size() < 12) continue;
    const uint32_t tag = static_cast<uint32_t>(std::stoul(line.substr(0, 8), nullptr, 16));
    ASSERT_EQ(a.FindTag(tag), 1) << line;
    TYORLDICOMTag *t = a.CurrentTag();
    EXPECT_EQ(t->Code(), tag);
    EXPECT_EQ(t->VR(), VRCode(line.c_str() + 9)) << line;
    // retirements differ between dictionary editions; the names do not
    EXPECT_EQ(Unretired(t->Name()), line.substr(12)) << line;
    ++compared;
  }
  EXPECT_GT(compared, 400);
}

TEST_F(DicomTables, ResetDefaultInsertDeleteRename) {
  a.SetEnableMethodErrors(false);
  // emptied: no rows, no first row, no current entry
  a.ResetTag();
  EXPECT_EQ(a.TagCount(), 0);
  EXPECT_EQ(a.MoveFirstTag(), 0);
  EXPECT_EQ(a.CurrentTag(), nullptr);
  EXPECT_EQ(a.DeleteTag(), -13);
  EXPECT_EQ(a.SetTagName("x"), -13);
  // built in again: the engine's own size
  a.DefaultTag();
  const int builtIn = a.TagCount();
  ASSERT_EQ(a.FindTag(0x00100010), 1);
  EXPECT_EQ(a.CurrentTag()->Name(), "Patient's Name");
  EXPECT_EQ(a.CurrentTag()->VR(), VRCode("PN"));
  EXPECT_EQ(a.SetTagName("Name of the patient"), 1);
  EXPECT_EQ(a.CurrentTag()->Name(), "Name of the patient");
  // a private tag inserted, found and deleted
  ASSERT_EQ(a.InsertTag(0x00291010, 0xFFFFFFFF, "Private Thing", VRCode("LO"), 1, 3, 1), 1);
  EXPECT_EQ(a.TagCount(), builtIn + 1);
  EXPECT_EQ(a.CurrentTag()->MaxVM(), 3u);
  EXPECT_EQ(a.DeleteTag(), 1);
  EXPECT_EQ(a.TagCount(), builtIn);
  EXPECT_EQ(a.FindTag(0x00291010), 0);
  // nil, then the first row
  a.SetCurrentTag(nullptr);
  EXPECT_EQ(a.CurrentTag(), nullptr);
  EXPECT_EQ(a.MoveFirstTag(), 1);
  EXPECT_EQ(a.MovePrevTag(), 0) << "before the first";
  EXPECT_NE(a.CurrentTag(), nullptr);
  a.SetCurrentTag(a.CurrentTag());
  EXPECT_EQ(a.LastError(), -13);
  // UIDs: inserted, found, deleted to the next row
  ASSERT_EQ(a.InsertUID("1.2.826.0.1.117", "Our own"), 1);
  ASSERT_EQ(a.FindUID("1.2.826.0.1.117"), 1);
  EXPECT_EQ(a.CurrentUID()->Name(), "Our own");
  EXPECT_EQ(a.DeleteUID(), 1);
  EXPECT_EQ(a.FindUID("1.2.826.0.1.117"), 0);
  // the only VR deleted: no current VR, still 1
  a.ResetVR();
  ASSERT_EQ(a.InsertVR(VRCode("ZZ"), "Ours", 64, 0, 1), 1);
  EXPECT_EQ(a.VRCount(), 1);
  EXPECT_EQ(a.DeleteVR(), 1);
  EXPECT_EQ(a.CurrentVR(), nullptr);
  a.DefaultVR();
  ASSERT_EQ(a.FindVR(VRCode("US")), 1);
  EXPECT_EQ(a.CurrentVR()->UnitSize(), 2);
  // the IOD tree: a zero handle, a class and its modules
  EXPECT_TRUE(a.SetCurrentIOD(nullptr));
  EXPECT_EQ(a.CurrentIOD(), nullptr);
  ASSERT_EQ(a.MoveFirstIOD(true), 1);
  DICOMIOD *cls = a.CurrentIOD()->hIOD();
  ASSERT_EQ(a.MoveChildIOD(), 1);
  EXPECT_EQ(a.MoveParentIOD(), 1);
  EXPECT_EQ(a.CurrentIOD()->hIOD(), cls);
  int foreign = 0;
  EXPECT_FALSE(a.SetCurrentIOD(reinterpret_cast<DICOMIOD *>(&foreign))) << "compared, never read";
  EXPECT_EQ(a.CurrentIOD(), nullptr);
}

TEST_F(DicomTables, MissingItemsRaiseTheirTexts) {
  const struct {
    std::function<void()> read;
    const char *text;
  } cases[] = {
      {[] { TYORLDICOMTag::GetName(nullptr); }, "Invalid YORLDICOMTag Object"},
      {[] { TDICOMUIDItem::GetCode(nullptr); }, "Invalid DICOMUIDItem Object"},
      {[] { TDICOMVRItem::GetCode(nullptr); }, "Invalid DICOMVRItem Object"},
      {[] { TDICOMIODItem::GetDescription(nullptr); }, "Invalid DICOMIODItem Object"},
      {[] { TDICOMDSElement::GetTag(nullptr); }, "Invalid DICOMDSElement Object"},
      {[] { TDICOMDSModule::GetModule(nullptr); }, "Invalid DICOMDSModule Object"},
      {[this] { TDICOMVRItem::GetCode(a.CurrentVR()); }, "Invalid DICOMVRItem Object"},
  };
  for (const auto &c : cases) {
    try {
      c.read();
      ADD_FAILURE() << c.text << ": nothing raised";
    } catch (const EYORLDicomError &) {
      ADD_FAILURE() << c.text << ": the component's class, not the base";
    } catch (const Exception &e) {
      EXPECT_EQ(e.Message, c.text);
    }
  }
}

// A row deleted by another component is no current entry any more: it is
// never read (the sanitizers watch), and the operations answer as without one.
TEST_F(DicomTables, ARowDeletedByAnotherComponentIsNoCurrentEntry) {
  ASSERT_EQ(a.InsertTag(0x00291011, 0xFFFFFFFF, "Shared", VRCode("LO"), 1, 1, 1), 1);
  ASSERT_EQ(b.FindTag(0x00291011), 1);
  TYORLDICOMTag *kept = a.CurrentTag();
  ASSERT_EQ(b.DeleteTag(), 1);
  a.SetEnableMethodErrors(false);
  EXPECT_THROW(kept->Name(), Exception);
  EXPECT_EQ(a.CurrentTag(), nullptr);
  EXPECT_EQ(a.DeleteTag(), -13);
  EXPECT_EQ(a.SetTagName("again"), -13);
  EXPECT_EQ(a.MoveNextTag(), 0);
  // the same for the other tables, through a reset
  ASSERT_EQ(a.FindUID("1.2.840.10008.1.2"), 1);
  ASSERT_EQ(a.FindVR(VRCode("PN")), 1);
  ASSERT_EQ(a.MoveFirstIOD(false), 1);
  b.ResetUID();
  b.ResetVR();
  b.ResetIOD();
  EXPECT_EQ(a.CurrentUID(), nullptr);
  EXPECT_EQ(a.SetUIDName("x"), -13);
  EXPECT_EQ(a.DeleteVR(), -13);
  EXPECT_EQ(a.SetIODDescription("x"), -13);
  EXPECT_EQ(a.MoveChildIOD(), 0);
  EXPECT_EQ(a.InsertIOD(false, DICOM_IOD_TYPE_CLASS, 9999, "top", 0, ""), 1) << "with no current node: a class";
  EXPECT_EQ(a.CurrentIOD()->Name(), "top");
}

// An element deleted through another road: the component's entry and the
// item kept by the application both see it gone.
TEST_F(DicomTables, AnElementDeletedBehindTheCurrentOne) {
  a.SetEnableMethodErrors(false);
  ASSERT_EQ(a.InsertElement(false, 0x00100010, 0, false, 0), 1);
  TDICOMDSElement *kept = a.CurrentElement();
  DICOMELEMENT *e = kept->hElement();
  ASSERT_NE(Y_DicomDeleteElement(a.DataSet(), e), e);
  EXPECT_EQ(a.CurrentElement(), nullptr);
  EXPECT_THROW(kept->Tag(), Exception);
  EXPECT_EQ(a.MoveNextElement(false), 0);
  EXPECT_EQ(a.ValueCount(), 0);
  EXPECT_EQ(a.DeleteElement(), 1);
}

}  // namespace
