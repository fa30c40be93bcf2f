// The DICOM component's data set, element tree, modules and conformance
// test, against files made by dcmtk and pydicom in the test run.
#include <Dicomvcl.h>

#include <yx/vcl/design.h>
#include <yx/vcl/typinfo.h>

#include <gtest/gtest.h>

#include "dicomkit.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace yorlvcl;
using namespace dicomkit;

namespace {

// Set once by SetUpTestSuite and read through Fixture. The tests write their own files into the
// same folder, so names such as "pre.dcm" must not collide with a fixture that another test loads.
std::string g_dir;

std::string Fixture(const std::string &name) { return g_dir + "/" + name; }



// Eight upper-case digits with leading zeros, so 0x0040A730 becomes "0040A730". Tags are compared
// as text with the walk script's output, which makes the padding and the case matter.
std::string Hex(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%08X", v);
  return b;
}

// The reverse of VRCode: 0x504E splits into 0x50 and 0x4E and gives "PN". A zero code gives "--",
// which keeps the column filled in failure texts.
std::string VRText(uint16_t vr) {
  if (!vr) return "--";
  return std::string{static_cast<char>(vr >> 8), static_cast<char>(vr & 0xFF)};
}

struct Row {
  std::string tag, vr;
  int vm = 0, depth = 0;
};

// Runs the walk script through the shell and reads one element per line: tag, VR, value count,
// depth. A line that does not parse into all four fields is dropped, so a script that fails
// outright shows up later as a size mismatch in ExpectSameWalk.
std::vector<Row> PydicomWalk(const std::string &file) {
  std::vector<Row> rows;
  std::istringstream in(Output("/usr/bin/python3 " YX_VCLDICOM_WALK_PY " '" + file + "'"));
  for (std::string line; std::getline(in, line);) {
    std::istringstream l(line);
    Row r;
    if (l >> r.tag >> r.vr >> r.vm >> r.depth) rows.push_back(r);
  }
  return rows;
}

class DicomSet : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_dir = Fixtures();
    ASSERT_FALSE(g_dir.empty()) << "the fixtures";
  }

  // Each test gets a fresh component with no owner, so the unique_ptr alone frees it. The name is
  // set because it is the first line of the raised messages that the tests compare in full.
  void SetUp() override {
    dc = std::make_unique<TYORLDicom>(nullptr);
    dc->SetName("YORLDicom1");
  }

  // the whole tree in tree order from the first element
  std::vector<Row> Walk(bool tree) {
    // With true the moves stay on the top level, with false they descend into sequences and items.
    // Method errors are off during the loop because the move past the last element is how the walk
    // ends; raised, it would break out instead.
    std::vector<Row> rows;
    dc->SetEnableMethodErrors(false);
    if (dc->MoveFirstElement(tree) != 1) return rows;
    do {
      // Read anew in each round, though it is the same object each time: the component moves one
      // item object along. The row therefore copies the values out and keeps no pointer.
      TDICOMDSElement *e = dc->CurrentElement();
      rows.push_back({Hex(e->Tag()), VRText(e->VR()), dc->ValueCount(), dc->ElementLevel()});
    } while (dc->MoveNextElement(tree) == 1);
    dc->SetEnableMethodErrors(true);
    return rows;
  }

  std::unique_ptr<TYORLDicom> dc;
};

// Returns the text of a component error. The fallback text matches no expected message, so a call
// that fails to raise fails the comparison too. Exceptions of other classes pass through to the
// test.
std::string Message(const std::function<void()> &f) {
  try {
    f();
  } catch (const EYORLDicomError &e) {
    return e.Message;
  }
  return "(nothing raised)";
}

// ---- life and errors --------------------------------------------------------

TEST_F(DicomSet, ANewComponentAndTheMessageLayout) {
  EXPECT_NE(dc->DataSet(), nullptr);
  EXPECT_EQ(dc->CurrentElement(), nullptr);
  EXPECT_EQ(dc->CurrentModule(), nullptr);
  EXPECT_EQ(dc->LastError(), 1);
  EXPECT_TRUE(dc->EnableMethodErrors() && dc->EnableConformanceStatus() && dc->EnableProgressEvent());
  EXPECT_FALSE(dc->IncludeVolatile);
  EXPECT_EQ(dc->InfoClass(), 0u);
  EXPECT_TRUE(dc->Preamble.empty());
  // an empty data set: no first element, raised with the status 0
  EXPECT_EQ(Message([&] { dc->MoveFirstElement(true); }),
            "YORLDicom1\nError code: 0\nMoveFirstElement: " + GetErrorStr(0));
  EXPECT_EQ(dc->LastError(), 0);
  dc->SetEnableMethodErrors(false);
  EXPECT_EQ(dc->MoveFirstElement(false), 0);
  EXPECT_EQ(dc->ErrorMsg(), GetErrorStr(0));
  // engine codes: open error, not a DICOM file where the marker is demanded
  EXPECT_EQ(dc->LoadDS(g_dir + "/none.dcm", 0), -903);
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // loaded. Its 300 bytes reach past offset 128, where the four marker bytes would stand, so the
  // marker is wrong rather than cut off.
  std::ofstream(Fixture("plain.txt")) << std::string(300, 'x');
  EXPECT_EQ(dc->LoadDS(Fixture("plain.txt"), 1), -908);
  dc->SetEnableMethodErrors(true);
  EXPECT_EQ(Message([&] { dc->LoadDS(g_dir + "/none.dcm", 0); }),
            "YORLDicom1\nError code: -903\nLoadDS: " + GetErrorStr(-903));
  // a percent sign in a name is shown as it is, never taken as a format
  dc->SetEnableMethodErrors(true);
  EXPECT_EQ(Message([&] { dc->LoadDS(g_dir + "/%d%s%n.dcm", 0); }),
            "YORLDicom1\nError code: -903\nLoadDS: " + GetErrorStr(-903));
}

TEST_F(DicomSet, PublishedPropertiesAndRegistration) {
  const vcl::TClassInfo *info = TYORLDicom::StaticClass();
  for (const char *name : {"EnableConformanceStatus", "EnableMethodErrors", "EnableProgressEvent"}) {
    const vcl::TPropInfo *p = info->FindProp(name);
    ASSERT_NE(p, nullptr) << name;
    EXPECT_EQ(p->Default, 1) << name;
  }
  for (const char *name : {"DSTempPath", "OnConformanceStatus", "OnProgressStatus"})
    EXPECT_NE(info->FindProp(name), nullptr) << name;
  Register();
  bool found = false;
  // The palette is read after Register has run. Or-ing the matches keeps a hit when other
  // components follow it in the list.
  for (const auto &c : vcl::PaletteComponents("Yorvex")) found |= c == TYORLDicom::StaticClass();
  EXPECT_TRUE(found);
}

TEST(DicomDesign, NoDataSetWhileDesigned) {
  vcl::TComponent form(nullptr);
  // The form is put into the designing state before the component is constructed with it as owner,
  // so the component meets that state from its constructor on and creates no data set.
  form.SetDesigning(true);
  TYORLDicom &dc = *new TYORLDicom(&form);  // the form owns it
  dc.SetDSTempPath("/tmp");
  EXPECT_EQ(dc.DataSet(), nullptr);
  EXPECT_EQ(dc.DSTempPath(), "/tmp");
  dc.SetEnableMethodErrors(false);
  EXPECT_EQ(dc.LoadDS("x.dcm", 0), -13);
  EXPECT_EQ(dc.MoveFirstElement(true), -13);
  EXPECT_EQ(dc.InsertModule(1, false), -13);
  EXPECT_FALSE(dc.ConformanceTestDS());
  // These two return no status to compare; the test is that they can be called with no data set
  // behind them.
  dc.InitDS(2, 0x25);
  dc.ResetDS();
}

// ---- the tree ----------------------------------------------------------------

// tag, VR, value count and depth of every element, against pydicom's walk
void ExpectSameWalk(const std::vector<Row> &ours, const std::vector<Row> &theirs, const std::string &file) {
  // The sizes must agree before the loop indexes both lists with the same k. A fatal failure here
  // leaves this helper only, and the calling test goes on.
  ASSERT_EQ(ours.size(), theirs.size()) << file;
  // The component's level numbers need not start at 0 as pydicom's do, so depths are compared
  // relative to the first element, which is on the top level.
  const int top = ours.empty() ? 0 : ours[0].depth;
  for (size_t k = 0; k < ours.size(); ++k) {
    const Row &a = ours[k], &b = theirs[k];
    EXPECT_EQ(a.tag, b.tag) << file << " element " << k;
    EXPECT_EQ(a.depth - top, b.depth) << file << " " << b.tag;
    if (b.vr == "na") continue;  // items carry no VR
    EXPECT_EQ(a.vr, b.vr) << file << " " << b.tag;
    // binary values count their units, sequences their items, pydicom one value
    if (b.vr != "SQ" && b.vr[0] != 'O' && b.vr != "UN") EXPECT_EQ(a.vm, b.vm) << file << " " << b.tag;
  }
}

TEST_F(DicomSet, TheWholeWalkIsPydicomsDepthFirstWalk) {
  dc->IncludeVolatile = true;
  for (const char *file : {"dump.dcm", "native16.dcm", "implicit.dcm", "big.dcm"}) {
    ASSERT_EQ(dc->LoadDS(Fixture(file), 0), 1) << file;
    ExpectSameWalk(Walk(false), PydicomWalk(Fixture(file)), file);
    // the walk ends on the last element, which stays current, with status 0
    EXPECT_EQ(dc->LastError(), 0);
    ASSERT_NE(dc->CurrentElement(), nullptr);
    // The handle is compared and not the item object, since the item object is the same one before
    // and after a move and would compare equal wherever it stood.
    const DICOMELEMENT *last = dc->CurrentElement()->hElement();
    EXPECT_EQ(dc->MoveLastElement(false), 1);
    EXPECT_EQ(dc->CurrentElement()->hElement(), last) << file;
  }
}

TEST_F(DicomSet, LevelWalksAndVolatileElements) {
  ASSERT_EQ(dc->LoadDS(Fixture("dump.dcm"), 0), 1);
  dc->IncludeVolatile = true;
  std::vector<Row> all = PydicomWalk(Fixture("dump.dcm")), top;
  for (const Row &r : all)
    if (r.depth == 0) top.push_back(r);
  ExpectSameWalk(Walk(true), top, "dump.dcm top level");
  // into the nested sequence and out again
  ASSERT_EQ(dc->FindFirstElement(0x0040A730, true), 1);
  ASSERT_EQ(dc->MoveChildElement(), 1);
  EXPECT_EQ(dc->CurrentElement()->Tag(), 0xFFFEE000u);
  // No tag is passed: the search goes on for the tag of the current element, here the item tag,
  // and not for the sequence tag given to the earlier FindFirstElement.
  ASSERT_EQ(dc->FindNextElement(false), 1) << "the second item";
  ASSERT_EQ(dc->MoveChildElement(), 1);
  EXPECT_EQ(dc->CurrentElement()->Tag(), 0x00080100u);
  // Goes straight to the top-level ancestor: from the code inside the item past the item to the
  // sequence. MoveParentElement below climbs a single level and stops at the item.
  ASSERT_EQ(dc->MoveRootElement(), 1);
  EXPECT_EQ(dc->CurrentElement()->Tag(), 0x0040A730u);
  EXPECT_EQ(dc->FindFirstElement(0x00080100, false), 1);
  EXPECT_EQ(dc->FindLastElement(0x00080100, false), 1);
  EXPECT_EQ(dc->MoveParentElement(), 1);
  EXPECT_EQ(dc->CurrentElement()->Tag(), 0xFFFEE000u);
  // without volatile elements the walk is the same order with some left out
  ASSERT_EQ(dc->LoadDS(Fixture("native16.dcm"), 0), 1);
  const std::vector<Row> whole = Walk(false);
  dc->IncludeVolatile = false;
  const std::vector<Row> quiet = Walk(false);
  EXPECT_LT(quiet.size(), whole.size());
  // k counts how much of the shorter walk has been met in order. With A B C D against A C it goes
  // to 1 at A, waits at B, and is 2 at C. It reaches the full size only if no element is new or
  // out of order.
  size_t k = 0;
  for (const Row &r : whole)
    if (k < quiet.size() && quiet[k].tag == r.tag) ++k;
  EXPECT_EQ(k, quiet.size());
  for (const Row &r : quiet) EXPECT_NE(r.tag, "00280010") << "rows is volatile";
}

TEST_F(DicomSet, CurrentElementEdgeCases) {
  ASSERT_EQ(dc->LoadDS(Fixture("native16.dcm"), 0), 1);
  ASSERT_EQ(dc->MoveFirstElement(true), 1);
  TDICOMDSElement *item = dc->CurrentElement();
  // The raw handle belongs to the data set and is used to come back to this element until the new
  // temp folder replaces the data set at the end of the test.
  DICOMELEMENT *first = item->hElement();
  // the same object follows the moves
  ASSERT_EQ(dc->MoveNextElement(true), 1);
  EXPECT_EQ(dc->CurrentElement(), item);
  EXPECT_NE(item->hElement(), first);
  // a zero handle: no current element, True
  EXPECT_TRUE(dc->SetCurrentElement(nullptr));
  EXPECT_EQ(dc->CurrentElement(), nullptr);
  EXPECT_EQ(dc->LastError(), 1);
  // no current element: previous and next give nothing
  dc->SetEnableMethodErrors(false);
  EXPECT_EQ(dc->MoveNextElement(false), 0);
  EXPECT_EQ(dc->FindNextElement(true), 0);
  EXPECT_EQ(dc->MoveParentElement(), 0);
  EXPECT_TRUE(dc->SetCurrentElement(first));
  EXPECT_EQ(dc->CurrentElement()->hElement(), first);
  // an element of another data set: False and no current element
  TYORLDicom other(nullptr);
  // The same file on purpose: both first elements have equal content, so the refusal below can
  // rest only on which data set the handle belongs to.
  ASSERT_EQ(other.LoadDS(Fixture("native16.dcm"), 0), 1);
  ASSERT_EQ(other.MoveFirstElement(true), 1);
  EXPECT_FALSE(dc->SetCurrentElement(other.CurrentElement()->hElement()));
  EXPECT_EQ(dc->CurrentElement(), nullptr);
  EXPECT_EQ(dc->LastError(), 0);
  // the own object back, or any object: -13, nothing changes
  dc->SetCurrentElement(first);
  dc->SetEnableMethodErrors(true);
  EXPECT_EQ(Message([&] { dc->Set_CurrentElement(dc->CurrentElement()); }),
            "YORLDicom1\nError code: -13\nSet_CurrentElement: " + GetErrorStr(-13));
  EXPECT_EQ(dc->CurrentElement()->hElement(), first);
  // Method errors are still on here, so this also shows that clearing by nullptr raises nothing,
  // unlike handing in an object.
  dc->Set_CurrentElement(nullptr);
  EXPECT_EQ(dc->CurrentElement(), nullptr);
  // a new folder at run time: a new, empty data set
  dc->SetCurrentElement(first);
  dc->SetDSTempPath(g_dir);
  EXPECT_EQ(dc->CurrentElement(), nullptr);
  dc->SetEnableMethodErrors(false);
  EXPECT_EQ(dc->MoveFirstElement(false), 0);
}

TEST_F(DicomSet, InsertAndDelete) {
  dc->SetEnableMethodErrors(false);
  dc->ResetDS();
  ASSERT_EQ(dc->InsertElement(false, 0x00100010, 0, false, 0), 1) << "no current: the top level";
  TDICOMDSElement *item = dc->CurrentElement();
  EXPECT_EQ(item->Tag(), 0x00100010u);
  // The call passed no PN; the VR was filled in for the tag. 'P' goes in the high byte and 'N' in
  // the low one, giving 0x504E.
  EXPECT_EQ(item->VR(), ('P' << 8) | 'N');
  EXPECT_EQ(dc->InsertElement(false, 0x00100010, 0, false, 0), 0) << "the level holds it";
  EXPECT_EQ(dc->CurrentElement()->Tag(), 0x00100010u);
  // the only element deleted: nothing current, still 1
  EXPECT_EQ(dc->DeleteElement(), 1);
  EXPECT_EQ(dc->CurrentElement(), nullptr);
  // an item object kept by the application sees the element gone
  ASSERT_EQ(dc->InsertElement(false, 0x00081140, 0, true, 0), 1);
  ASSERT_EQ(dc->InsertElement(true, 0xFFFEE000, 0, true, 0), 1) << "an item holds elements";
  ASSERT_EQ(dc->InsertElement(true, 0x00081150, 0, false, 0), 1);
  // The first argument of InsertElement chooses between the current level (false) and below the
  // current element (true). The sequence is at level n, the item at n+1 and this element at n+2,
  // hence the difference of 2 at the root.
  const int deep = dc->ElementLevel();
  ASSERT_EQ(dc->MoveRootElement(), 1);
  EXPECT_EQ(dc->ElementLevel(), deep - 2);
  ASSERT_EQ(dc->MoveChildElement(), 1);
  ASSERT_EQ(dc->MoveChildElement(), 1);
  // The item object belongs to the component and outlives the elements. After the reset its
  // element is gone, and reading it must raise instead of touching freed memory.
  TDICOMDSElement *kept = dc->CurrentElement();
  dc->ResetDS();
  EXPECT_EQ(dc->CurrentElement(), nullptr);
  EXPECT_THROW(kept->Tag(), Exception);
  EXPECT_THROW(TDICOMDSElement::GetTag(nullptr), Exception);
}

TEST_F(DicomSet, APreambleRoundTrip) {
  ASSERT_EQ(dc->LoadDS(Fixture("native16.dcm"), 0), 1);
  EXPECT_EQ(dc->GetDSPreamble(), 1);
  EXPECT_EQ(dc->Preamble.size(), 128u);
  // Three bytes are stored as a full preamble: "abc" and 125 zero bytes make 128. With the four
  // bytes of "DICM" that is the 132 bytes compared in the saved file.
  dc->Preamble = "abc";
  EXPECT_EQ(dc->SetDSPreamble(), 1);
  dc->Preamble.clear();
  EXPECT_EQ(dc->SetDSPreamble(), 1) << "empty: the stored one stays";
  dc->GetDSPreamble();
  EXPECT_EQ(dc->Preamble, "abc" + std::string(125, '\0'));
  const std::string out = Fixture("pre.dcm");
  ASSERT_EQ(dc->SaveDS(out, 0x25), 1);
  EXPECT_EQ(Slurp(out).substr(0, 132), "abc" + std::string(125, '\0') + "DICM");
  EXPECT_EQ(std::system(("dcmftest '" + out + "' > /dev/null").c_str()), 0);
  EXPECT_EQ(dc->GetInfoDS(), 1);
}

// ---- modules and conformance ----------------------------------------------

TEST_F(DicomSet, Modules) {
  ASSERT_EQ(dc->LoadDS(Fixture("native16.dcm"), 0), 1);
  const int count = dc->ModuleCount();
  ASSERT_GT(count, 0);
  dc->SetEnableMethodErrors(false);
  // Indexes run from 0 to count - 1, so count itself is the first one out of range.
  EXPECT_EQ(dc->FindIndexModule(static_cast<uint32_t>(count)), 0);
  EXPECT_EQ(dc->CurrentModule(), nullptr);
  ASSERT_EQ(dc->FindIndexModule(0), 1);
  TDICOMDSModule *m = dc->CurrentModule();
  ASSERT_NE(m, nullptr);
  ASSERT_GT(m->ElementCount(), 0u);
  // Taken out now because the number is needed again after DeleteModule, when m no longer stands
  // for a module.
  const uint32_t number = m->Module();
  EXPECT_EQ(dc->FindModule(number), 1);
  EXPECT_EQ(dc->CurrentModule(), m);
  // its elements are elements of the tree
  TDICOMDSElement *e = m->Element(0);
  // Makes an element of this module current, which the check after DeleteModule depends on: the
  // current element has to go with the module.
  EXPECT_TRUE(dc->SetCurrentElement(e->hElement()));
  // Raises although method errors are switched off: that switch covers the component's methods
  // that return a status, not reads through an item object.
  EXPECT_THROW(m->Element(m->ElementCount()), Exception);
  EXPECT_EQ(dc->LastError(), -13);
  dc->SetCurrentModule(m);
  EXPECT_EQ(dc->LastError(), -13);
  // deleting the module takes the current element with it
  EXPECT_EQ(dc->DeleteModule(number), 1);
  EXPECT_EQ(dc->CurrentModule(), nullptr);
  EXPECT_EQ(dc->CurrentElement(), nullptr);
  EXPECT_EQ(dc->FindModule(number), 0);
}

TEST_F(DicomSet, ConformanceEvents) {
  ASSERT_EQ(dc->LoadDS(Fixture("faulty.dcm"), 0), 1);
  std::vector<std::pair<uint32_t, int>> seen;
  dc->OnConformanceStatus = [&](TObject *sender, int flags) {
    EXPECT_EQ(sender, dc.get());
    // The element at fault is made current before the event, which is how a handler learns what
    // the flags refer to.
    seen.emplace_back(dc->CurrentElement()->Tag(), flags);
  };
  EXPECT_FALSE(dc->ConformanceTestDS());
  EXPECT_NE(std::find(seen.begin(), seen.end(), std::make_pair(0x00100040u, 32)), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), std::make_pair(0x00200010u, 32)), seen.end());
  // a handler that switches the events off gets exactly one
  seen.clear();
  dc->OnConformanceStatus = [&](TObject *, int flags) {
    seen.emplace_back(0, flags);
    dc->SetEnableConformanceStatus(false);
  };
  EXPECT_FALSE(dc->ConformanceTestDS());
  EXPECT_EQ(seen.size(), 1u);
  // switched off: no event, still False
  EXPECT_FALSE(dc->ConformanceTestDS());
  EXPECT_EQ(seen.size(), 1u);
}


// ---- saves ----------------------------------------------------------------------

TEST_F(DicomSet, EachSaveFlagCombinationAsDcmdumpReadsIt) {
  struct Case {
    uint16_t flags;
    bool preamble;     // the 128 bytes and "DICM"
    bool metaGroup;    // group 0002 written
    const char *syntax;  // dcmdump's name of the data set's transfer syntax
  };
  // The rows can be read against each other: 0x25 and 0x26 differ in the preamble, 0x25 and 0x29
  // in the byte order, and 0x116 is 0x16 plus 0x100, which leaves out group 0002.
  const Case cases[] = {
      {0x25, true, true, "Little Endian Explicit"},   {0x15, true, true, "Little Endian Implicit"},
      {0x29, true, true, "Big Endian Explicit"},      {0x26, false, true, "Little Endian Explicit"},
      {0x16, false, true, "Little Endian Implicit"},  {0x2A, false, true, "Big Endian Explicit"},
      {0x116, false, false, "Little Endian Implicit"},
  };
  ASSERT_EQ(dc->LoadDS(Fixture("dump.dcm"), 0), 1);
  for (const Case &k : cases) {
    // The flags appear in decimal in the name, so 0x25 is written to save37.dcm and each case has
    // its own file.
    const std::string out = Fixture("save" + std::to_string(k.flags) + ".dcm");
    ASSERT_EQ(dc->SaveDS(out, k.flags), 1) << k.flags;
    EXPECT_EQ(Slurp(out).substr(128, 4) == "DICM", k.preamble) << k.flags;
    // Standard error is folded in because Output captures standard output alone; a complaint from
    // dcmdump then shows in the failure text.
    const std::string dump = Output("dcmdump -q '" + out + "' 2>&1");
    EXPECT_EQ(dump.find("(0002,0010) UI") != std::string::npos, k.metaGroup) << k.flags << dump;
    const size_t set = dump.find("# Dicom-Data-Set\n# Used TransferSyntax: ");
    ASSERT_NE(set, std::string::npos) << k.flags << dump;
    // 40 is the length of the searched heading: 16 characters, a line break and 23 more. The
    // syntax name starts right after it, and only as many characters as k.syntax has are compared.
    EXPECT_EQ(dump.compare(set + 40, std::strlen(k.syntax), k.syntax), 0) << k.flags << dump.substr(set, 80);
    EXPECT_NE(dump.find("[L3]"), std::string::npos) << "the deepest item";
    if (k.preamble) EXPECT_EQ(std::system(("dcmftest '" + out + "' > /dev/null").c_str()), 0) << k.flags;
    // read back as written, whatever the encoding
    TYORLDicom back(nullptr);
    ASSERT_EQ(back.LoadDS(out, 0), 1) << k.flags;
    back.IncludeVolatile = true;
    std::vector<Row> walked;
    back.SetEnableMethodErrors(false);
    // Errors are off so that the search that finds nothing more returns 0 and ends the loop. The
    // false argument lets it reach codes nested at any depth.
    for (int r = back.FindFirstElement(0x00080100, false); r == 1; r = back.FindNextElement(false))
      walked.push_back({Hex(back.CurrentElement()->Tag()), "", back.ValueCount(), back.ElementLevel()});
    EXPECT_EQ(walked.size(), 4u) << "L1, L2, L3 and M1 after loading " << k.flags;
  }
  // the current entries are kept by a save
  ASSERT_EQ(dc->MoveLastElement(false), 1);
  TDICOMDSElement *e = dc->CurrentElement();
  const uint32_t tag = e->Tag();
  ASSERT_EQ(dc->SaveDS(Fixture("again.dcm"), 0x25), 1);
  EXPECT_EQ(dc->CurrentElement()->Tag(), tag);
  dc->SetEnableMethodErrors(false);
  EXPECT_EQ(dc->SaveDS(g_dir + "/no/such/folder/x.dcm", 0x25), -903);
}

TEST_F(DicomSet, ConformanceFlagsOfEachFault) {
  // made by dump2dcm: a wrong VR, too few values, too many and an unknown tag
  const std::string dump = Fixture("faults.txt"), file = Fixture("faults.dcm");
  // The doubled backslash is a single one in the file, where it separates values: M\F is two
  // values for an attribute that takes one, and 1\2 is two for one that takes four. The stream
  // closes with the statement, before dump2dcm reads the file.
  std::ofstream(dump) << "(0002,0010) UI =LittleEndianExplicit\n"
                         "(0008,0016) UI =SecondaryCaptureImageStorage\n"
                         "(0008,0018) UI [1.2.3.118]\n"
                         "(0010,0010) LO [Wrong^VR]\n"
                         "(0010,0040) CS [M\\F]\n"
                         "(0018,1310) US 1\\2\n"
                         "(0019,0077) LO [unknown]\n";
  // The option writes explicit VRs, which the test needs: an implicit encoding stores no VR, and
  // the wrong LO of the patient's name would be lost.
  ASSERT_EQ(std::system(("dump2dcm +te '" + dump + "' '" + file + "'").c_str()), 0);
  ASSERT_EQ(dc->LoadDS(file, 0), 1);
  std::map<uint32_t, int> seen;
  // Flags are or-ed per tag, so several events for one element add up whatever their order.
  dc->OnConformanceStatus = [&](TObject *, int flags) { seen[dc->CurrentElement()->Tag()] |= flags; };
  EXPECT_FALSE(dc->ConformanceTestDS());
  const std::pair<uint32_t, int> expected[] = {
      {0x00100010, 8}, {0x00100040, 32}, {0x00181310, 16}, {0x00190077, 2}};
  // Masked, since an element may report other faults besides the expected one. A tag without an
  // event reads as 0 here and fails.
  for (const auto &e : expected) EXPECT_EQ(seen[e.first] & e.second, e.second) << std::hex << e.first;
  // Uses count and not the index operator, which would insert the tag it is asked about.
  EXPECT_EQ(seen.count(0x00080018), 0u) << "a sound element";
}

}  // namespace
