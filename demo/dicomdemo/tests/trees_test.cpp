// The main window's trees over files made by pydicom: the low-level tree in
// dcmdump's order and names, and a 20,000-item sequence on a small stack.
#include <gtest/gtest.h>
#include <pthread.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Mainform.h"
#include "demokit.h"

using namespace dicomdemo;

namespace trees {

using demokit::Files;
using demokit::OnSmallStack;
using demokit::Shell;

void PreOrder(vcl::TTreeNode *n, std::vector<vcl::TTreeNode *> &out) {
  out.push_back(n);
  for (int i = 0; i < n->Count(); ++i) PreOrder(n->Item(i), out);
}

std::vector<vcl::TTreeNode *> AllNodes(vcl::TTreeNodes &nodes) {
  std::vector<vcl::TTreeNode *> out;
  for (int i = 0; i < nodes.RootCount(); ++i) PreOrder(nodes.Root(i), out);
  return out;
}

struct Dumped {
  uint32_t tag;
  int depth;
};

// dcmdump's elements without the delimiters and group lengths it shows
// (the engine writes group lengths as the save options say)
std::vector<Dumped> Dcmdump(const std::string &file) {
  std::vector<Dumped> out;
  std::istringstream in(Shell("dcmdump -q '" + file + "'"));
  const std::regex line(R"(^( *)\(([0-9a-f]{4}),([0-9a-f]{4})\))");
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (!std::regex_search(l, m, line)) continue;
    const uint32_t tag = static_cast<uint32_t>(std::stoul(m[2].str() + m[3].str(), nullptr, 16));
    if (tag == 0xFFFEE00D || tag == 0xFFFEE0DD || (tag & 0xFFFF) == 0) continue;
    out.push_back({tag, static_cast<int>(m[1].length() / 2)});
  }
  return out;
}

// pydicom's name of each tag, "Item" for items and tags of no name
std::vector<std::string> PydicomNames(const std::vector<Dumped> &d) {
  std::string tags;
  for (const Dumped &x : d) tags += " " + std::to_string(x.tag);
  std::istringstream in(Shell("/usr/bin/python3 -c \"import sys; from pydicom.datadict import dictionary_description as n\n"
                               "for t in sys.argv[1:]:\n"
                               "  t = int(t)\n"
                               "  try: print(n(t) if t != 0xFFFEE000 else 'Item')\n"
                               "  except KeyError: print('Item')\"" + tags));
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

class Trees : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Files().empty());
    ds = new TYORLDicom(nullptr);
    ds->SetEnableMethodErrors(false);
    tree = new vcl::TTreeView(nullptr);
  }
  void TearDown() override {
    delete tree;
    delete ds;
  }
  TYORLDicom *ds = nullptr;
  vcl::TTreeView *tree = nullptr;
};

// Every element dcmdump shows, the transfer syntax and the image
// description the engine keeps up itself included, over files of pydicom
// and of dcmtk's other valid choices.
class LowLevel : public Trees, public ::testing::WithParamInterface<const char *> {};

TEST_P(LowLevel, TheTreeIsDcmdumpsOrderWithPydicomsNames) {
  const std::string file = Files() + "/" + GetParam();
  ASSERT_EQ(ds->LoadDS(file, 0), 1);
  ASSERT_TRUE(FillElementTree(*ds, *tree->Items()));
  EXPECT_FALSE(ds->IncludeVolatile) << "the component's setting comes back";
  const std::vector<vcl::TTreeNode *> nodes = AllNodes(*tree->Items());
  const std::vector<Dumped> dumped = Dcmdump(file);
  const std::vector<std::string> names = PydicomNames(dumped);
  ASSERT_EQ(names.size(), dumped.size());
  // one line per element: depth, tag, name
  auto line = [](int depth, uint32_t tag, const std::string &name) {
    char t[16];
    std::snprintf(t, sizeof t, "%08X", static_cast<unsigned>(tag));
    return std::to_string(depth) + " " + t + " " + name;
  };
  std::vector<std::string> got, want;
  for (vcl::TTreeNode *n : nodes) {
    EXPECT_TRUE(ds->SetCurrentElement(static_cast<DICOMELEMENT *>(n->Data())));
    got.push_back(line(n->Level(), ds->CurrentElement()->Tag(), n->Text()));
    // a node with children shows the folder glyph, a leaf the plain one
    EXPECT_EQ(n->ImageIndex(), n->HasChildren() ? kGlyphClosed : kGlyphLeaf) << n->Text();
  }
  for (size_t i = 0; i < dumped.size(); ++i) want.push_back(line(dumped[i].depth, dumped[i].tag, names[i]));
  EXPECT_EQ(got, want);
}
INSTANTIATE_TEST_SUITE_P(Files, LowLevel,
                         ::testing::Values("nested.dcm", "nested_ul.dcm", "gray8.dcm", "frames10.dcm", "colour.dcm",
                                           "gray8_implicit.dcm", "gray8_big.dcm", "gray8_glen.dcm"),
                         [](const ::testing::TestParamInfo<const char *> &i) {
                           std::string n = i.param;
                           return n.substr(0, n.find('.'));
                         });

TEST_F(Trees, AModuleTreeHoldsTheModulesOfTheClass) {
  ASSERT_EQ(ds->LoadDS(Files() + "/nested.dcm", 0), 1);
  const int modules = FillModuleTree(*ds, *tree->Items());
  ASSERT_GT(modules, 0);
  ASSERT_EQ(tree->Items()->RootCount(), modules);
  ds->GetInfoDS();
  for (int i = 0; i < modules; ++i) {
    SCOPED_TRACE(i);
    vcl::TTreeNode *m = tree->Items()->Root(i);
    ASSERT_EQ(ds->FindIndexModule(static_cast<uint32_t>(i)), 1);
    const uint32_t code = ds->CurrentModule()->Module();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m->Data()), code);
    ASSERT_EQ(ds->FindModuleIOD(ds->InfoClass(), code), 1);
    EXPECT_EQ(m->Text(), ds->CurrentIOD()->Name());
    EXPECT_EQ(m->ImageIndex(), kGlyphClosed);
    EXPECT_EQ(static_cast<uint32_t>(m->Count()), ds->CurrentModule()->ElementCount());
  }
}

TEST_F(Trees, ASequenceOf20000ItemsBuildsBothTreesOnASmallStack) {
  ASSERT_EQ(ds->LoadDS(Files() + "/many.dcm", 0), 1);
  bool low = false;
  int modules = 0;
  size_t lowNodes = 0, moduleNodes = 0;
  // the tree views have no window: filling them touches no other thread's state
  vcl::TTreeView other(nullptr);
  OnSmallStack(256 * 1024, [&] {
    low = FillElementTree(*ds, *tree->Items());
    lowNodes = static_cast<size_t>(tree->Items()->Count());
    modules = FillModuleTree(*ds, *other.Items());
    moduleNodes = static_cast<size_t>(other.Items()->Count());
  });
  EXPECT_TRUE(low);
  // the sequence, its items and their one element each, beside the rest
  EXPECT_GT(lowNodes, 40000u);
  EXPECT_GT(modules, 0);
  EXPECT_GT(moduleNodes, 40000u);
}

TEST(DemoTexts, VRCodesAndTagText) {
  EXPECT_EQ(VRCodeText(0x4F42), "OB");
  EXPECT_EQ(VRCodeText(0x5554), "UT");
  // known to DICOM but not to the demo's list
  EXPECT_EQ(VRCodeText(0x4F46), "UN");
  EXPECT_EQ(VRCodeText(0), "UN");
  EXPECT_EQ(TagText(0x00100010, "Patient's Name"), "Tag: 0010:0010 - Patient's Name");
  EXPECT_EQ(TagText(0xFFFEE000, "Item"), "Tag: FFFE:E000 - Item");
}

}  // namespace trees
