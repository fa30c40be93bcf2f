// The dictionary forms: a tag renamed in the tag form is the name the main
// tree shows, Reset and Default, duplicates, the VR texts both ways, and the
// IOD tree filled from a wide and deep table on a small stack.
#include <gtest/gtest.h>
#include <yxplat_testing.h>
#include <yxvcl_testing.h>

#include <functional>
#include <string>
#include <vector>

#include "Iod_form.h"
#include "Mainform.h"
#include "Tag_form.h"
#include "Uid_form.h"
#include "Vr_form.h"
#include "demokit.h"

using namespace dicomdemo;

namespace tables {

using demokit::Files;
using demokit::OnSmallStack;

class Tables : public demokit::DemoTest {
 protected:
  void TearDown() override {
    // the tables are the process's: every test starts from the built-in ones
    main->YORLDicom1->DefaultTag();
    main->YORLDicom1->DefaultUID();
    main->YORLDicom1->DefaultVR();
    main->YORLDicom1->DefaultIOD();
    DemoTest::TearDown();
  }
  vcl::TListItem *ItemOf(TTableFrm *f, const std::string &caption) {
    for (int i = 0; i < f->ListView1->ItemCount(); ++i)
      if (f->ListView1->Item(i)->Caption() == caption) return f->ListView1->Item(i);
    return nullptr;
  }
};

// Set Name in the tag form renames the engine's tag: the list's column and,
// once the view is built again, the main tree's node.
TEST_F(Tables, ARenamedTagIsTheNameInTheMainTree) {
  ASSERT_EQ(Tag_Frm->ListView1->ItemCount(), main->YORLDicom1->TagCount());
  main->OpenDataSet(Files() + "/nested.dcm");
  robot.AnswerModal([&](vcl::TCustomForm *f) {
    auto *t = static_cast<TTag_Frm *>(f);
    vcl::TListItem *it = ItemOf(t, "100010");
    ASSERT_TRUE(it);
    it->SetSelected(true);
    EXPECT_EQ(t->Edit_Name->Text(), "Patient's Name");
    EXPECT_EQ(t->Edit_VR->Text(), "PN");
    t->Edit_NewTagName->SetText("Name of the Patient");
    t->Button_SetNameClick(nullptr);
    EXPECT_EQ(it->SubItem(1), "Name of the Patient");
    EXPECT_EQ(t->Edit_Name->Text(), "Name of the Patient");
    t->Close();
  });
  main->Table_ElementTagClick(nullptr);
  main->View_LowLevelClick(nullptr);
  bool found = false;
  for (int i = 0; i < main->TreeView1->Items()->RootCount(); ++i)
    found |= main->TreeView1->Items()->Root(i)->Text() == "Name of the Patient";
  EXPECT_TRUE(found);
  EXPECT_TRUE(main->YORLDicom1->EnableMethodErrors());
}

// Reset empties the list and disables moving and renaming; Default brings
// the built-in table back with its first entry selected. The same on the
// UID and VR forms.
TEST_F(Tables, ResetEmptiesTheListAndDefaultRestoresIt) {
  struct Case {
    TTableFrm *form;
    std::function<void()> reset, restore;
    std::function<int()> count;
  };
  const std::vector<Case> cases = {
      {Tag_Frm, [] { Tag_Frm->Button_ResetTagClick(nullptr); }, [] { Tag_Frm->Button_DefaultTagClick(nullptr); },
       [&] { return main->YORLDicom1->TagCount(); }},
      {UID_Frm, [] { UID_Frm->Button_ResetUIDClick(nullptr); }, [] { UID_Frm->Button_DefaultUIDClick(nullptr); },
       [&] { return main->YORLDicom1->UIDCount(); }},
      {VR_Frm, [] { VR_Frm->Button_ResetVRClick(nullptr); }, [] { VR_Frm->Button_DefaultVRClick(nullptr); },
       [&] { return main->YORLDicom1->VRCount(); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.form->Name());
    const int built = c.count();
    ASSERT_GT(built, 0);
    c.reset();
    EXPECT_EQ(c.form->ListView1->ItemCount(), 0);
    EXPECT_EQ(c.count(), 0);
    for (vcl::TControl *k : std::initializer_list<vcl::TControl *>{c.form->Button_First, c.form->Button_Next, c.form->Button_Prev,
                                                                  c.form->Button_Last, c.form->Button_SetName, c.form->Label1})
      EXPECT_FALSE(k->Enabled()) << k->Name();
    c.restore();
    EXPECT_EQ(c.form->ListView1->ItemCount(), built);
    EXPECT_EQ(c.count(), built);
    ASSERT_TRUE(c.form->ListView1->Selected());
    EXPECT_EQ(c.form->ListView1->Selected()->Index(), 0);
    EXPECT_TRUE(c.form->Button_SetName->Enabled());
  }
}

// Inserting: a tag code already there says "Already Exists!" (100010 is
// read as 0x100010); a new one is a new last item, found again, and deleted
// selects the item before it. A VR typed as letters or as a number.
TEST_F(Tables, InsertDuplicatesAndDelete) {
  main->YORLDicom1->SetEnableMethodErrors(false);  // as the menu has it
  TTag_Frm *t = Tag_Frm;
  t->Show();
  VR_Frm->Show();
  robot.AnswerBox(IDOK);
  t->Edit_Code->SetText("100010");
  t->Button_InsertClick(nullptr);
  EXPECT_EQ(robot.BoxTexts(), std::vector<std::string>{"Already Exists!"});
  const int n = t->ListView1->ItemCount();
  for (auto [edit, text] : std::vector<std::pair<vcl::TEdit *, std::string>>{
           {t->Edit_Code, "99990010"}, {t->Edit_Mask, "FFFFFFFF"}, {t->Edit_Name, "Our Own Tag"}, {t->Edit_VR, "LO"},
           {t->Edit_MinVM, "1"}, {t->Edit_MaxVM, "3"}, {t->Edit_DivideVM, "1"}})
    edit->SetText(text);
  t->Button_InsertClick(nullptr);
  ASSERT_EQ(t->ListView1->ItemCount(), n + 1);
  vcl::TListItem *added = t->ListView1->Item(n);
  EXPECT_EQ(added->Caption(), "99990010");
  EXPECT_EQ(added->SubItem(2), "LO");
  EXPECT_EQ(added->SubItem(4), "3");
  EXPECT_TRUE(added->Selected());
  ASSERT_EQ(main->YORLDicom1->FindTag(0x99990010), 1);
  EXPECT_EQ(main->YORLDicom1->CurrentTag()->Name(), "Our Own Tag");
  t->Button_DeleteClick(nullptr);
  EXPECT_EQ(t->ListView1->ItemCount(), n);
  EXPECT_EQ(t->ListView1->Selected(), t->ListView1->Item(n - 1));
  EXPECT_EQ(main->YORLDicom1->FindTag(0x99990010), 0);
  // a code that is no number: the conversion error, nothing inserted
  t->Edit_Code->SetText("not hex");
  EXPECT_THROW(t->Button_InsertClick(nullptr), vcl::EConvertError);
  EXPECT_EQ(t->ListView1->ItemCount(), n);

  TVR_Frm *v = VR_Frm;
  const int vrs = v->ListView1->ItemCount();
  v->Edit_Code->SetText("OB");
  v->Button_InsertClick(nullptr);
  EXPECT_EQ(robot.BoxTexts().size(), 2u);
  EXPECT_EQ(robot.BoxTexts().back(), "Already Exists!");
  v->Edit_Code->SetText("12345");
  v->Edit_Name->SetText("Numbered");
  v->Edit_Length->SetText("64.9");
  v->Edit_Restrict->SetText("Maximum");
  v->Edit_UnitSize->SetText("2");
  v->Button_InsertClick(nullptr);
  ASSERT_EQ(v->ListView1->ItemCount(), vrs + 1);
  EXPECT_EQ(v->ListView1->Item(vrs)->Caption(), "12345");
  ASSERT_EQ(main->YORLDicom1->FindVR(12345), 1);
  EXPECT_EQ(main->YORLDicom1->CurrentVR()->Length(), 64u);
  EXPECT_EQ(main->YORLDicom1->CurrentVR()->Restrict(), 1u);
}

TEST(VRTexts, BothWays) {
  EXPECT_EQ(VRTextCode("OB"), VRCode("OB"));
  EXPECT_EQ(VRTextCode("UN"), VRCode("UN"));
  EXPECT_EQ(VRTextCode("12345"), 12345);
  EXPECT_THROW(VRTextCode("ob"), vcl::EConvertError);
  const struct {
    uint16_t word;
    const char *text;
  } restricts[] = {{0, "Fixed"}, {0x0101, "Maximum"}, {0x0202, "Maximum Group"}, {0x0403, "Any Length"},
                   {4, "Not Applicable"}, {0x0305, "Max"}, {6, "6"}, {0x0106, "262"}};
  for (const auto &r : restricts) EXPECT_EQ(RestrictText(r.word), r.text) << r.word;
  for (int i = 0; i < 6; ++i) EXPECT_EQ(RestrictTextCode(RestrictText(static_cast<uint16_t>(i))), i);
  EXPECT_EQ(RestrictTextCode("513"), 513);
}

// The IOD tree in the same shape as the table: a class with 20,000 modules
// and a chain 64 deep, filled on a 256 KiB stack.
TEST_F(Tables, TheIODTreeOfAWideAndDeepTableOnASmallStack) {
  yorlvcl::TYORLDicom *d = main->YORLDicom1;
  d->SetEnableMethodErrors(false);
  d->ResetIOD();
  ASSERT_EQ(d->InsertIOD(false, 0, 1, "Wide", 0, ""), 1);
  DICOMIOD *wide = d->CurrentIOD()->hIOD();
  ASSERT_EQ(d->InsertIOD(true, 1, 0, "m0", 0, ""), 1);
  for (uint32_t i = 1; i < 20000; ++i) ASSERT_EQ(d->InsertIOD(false, 1, i, "m" + std::to_string(i), 0, ""), 1);
  ASSERT_TRUE(d->SetCurrentIOD(wide));
  ASSERT_EQ(d->InsertIOD(false, 0, 2, "Deep", 0, ""), 1);
  for (uint32_t i = 0; i < 64; ++i) ASSERT_EQ(d->InsertIOD(true, 2, i, "d" + std::to_string(i), 0, ""), 1);
  // a tree view without a window: filling it touches no other thread's state
  vcl::TTreeView tree(nullptr);
  OnSmallStack(256 * 1024, [&] { FillIODTree(*d, *tree.Items()); });
  vcl::TTreeNodes *nodes = tree.Items();
  ASSERT_EQ(nodes->RootCount(), 2);
  EXPECT_EQ(nodes->Root(0)->Text(), "Wide");
  ASSERT_EQ(nodes->Root(0)->Count(), 20000);
  EXPECT_EQ(nodes->Root(0)->Item(19999)->Text(), "m19999");
  int depth = 0;
  for (vcl::TTreeNode *n = nodes->Root(1); n->Count() > 0; n = n->Item(0)) ++depth;
  EXPECT_EQ(depth, 64);
  EXPECT_EQ(nodes->Count(), 2 + 20000 + 64);
}

// Default fills the built-in tree again; a class (type 0) inserted with a
// module selected and "as child" checked lands on the top level; the same
// pair again says "Already exists"; a description on the top level is left
// alone; Reset empties the tree and disables the moves.
TEST_F(Tables, TheIODForm) {
  TIOD_Frm *f = IOD_Frm;
  f->Show();
  main->YORLDicom1->SetEnableMethodErrors(false);
  vcl::TTreeNodes *nodes = f->TreeView1->Items();
  const int classes = nodes->RootCount();
  ASSERT_GT(classes, 1);
  vcl::TTreeNode *first = nodes->Root(0);
  ASSERT_GT(first->Count(), 0);
  f->TreeView1->SetSelected(first->Item(0));
  f->Button_ParentClick(nullptr);
  EXPECT_EQ(f->TreeView1->Selected(), first);
  f->Button_ChildClick(nullptr);
  f->Button_NextClick(nullptr);
  EXPECT_EQ(f->TreeView1->Selected(), first->Item(1));
  EXPECT_EQ(f->Edit_Name->Text(), first->Item(1)->Text());
  f->Button_RootClick(nullptr);
  EXPECT_EQ(f->TreeView1->Selected(), first);

  f->TreeView1->SetSelected(first->Item(0));
  f->CheckBox_InsertAsChild->SetChecked(true);
  f->Edit_Code->SetText("777");
  f->Edit_Type->SetText("0");
  f->Edit_Usage->SetText("0");
  f->Edit_Name->SetText("Our Class");
  f->Button_InsertClick(nullptr);
  EXPECT_TRUE(robot.BoxTexts().empty());
  ASSERT_EQ(nodes->RootCount(), classes + 1);
  EXPECT_EQ(nodes->Root(classes)->Text(), "Our Class");
  EXPECT_FALSE(f->CheckBox_InsertAsChild->Checked());
  EXPECT_EQ(main->YORLDicom1->FindClassIOD(777), 1);
  robot.AnswerBox(IDOK);
  f->TreeView1->SetSelected(first->Item(0));
  f->Edit_Name->SetText("Our Class");
  f->Button_InsertClick(nullptr);
  EXPECT_EQ(robot.BoxTexts(), std::vector<std::string>{"Already exists"});
  EXPECT_EQ(nodes->RootCount(), classes + 1);

  f->TreeView1->SetSelected(nodes->Root(classes));
  const std::string before = main->YORLDicom1->CurrentIOD()->Description();
  f->Memo_NewDescription->Lines()->SetText("not for a class");
  f->Button_SetDescriptionClick(nullptr);
  EXPECT_EQ(main->YORLDicom1->CurrentIOD()->Description(), before);
  f->TreeView1->SetSelected(first->Item(0));
  f->Button_SetDescriptionClick(nullptr);
  EXPECT_EQ(main->YORLDicom1->CurrentIOD()->Description().rfind("not for a class", 0), 0u);

  f->Button_ResetIODClick(nullptr);
  EXPECT_EQ(nodes->Count(), 0);
  EXPECT_FALSE(f->Button_Next->Enabled());
  EXPECT_FALSE(f->Button_SetDescription->Enabled());
  EXPECT_EQ(f->Edit_Name->Text(), "");
  f->Button_DefaultIODClick(nullptr);
  EXPECT_EQ(nodes->RootCount(), classes);
  EXPECT_EQ(f->TreeView1->Selected(), nodes->Root(0));
  EXPECT_TRUE(f->Button_Next->Enabled());
}

}  // namespace tables
