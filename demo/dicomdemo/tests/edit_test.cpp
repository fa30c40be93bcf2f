// The DataSet menu over files made by pydicom: values edited through the
// value list and read back by dcmdump, elements and modules inserted and
// deleted with the tree kept in step, and a shown frame replaced by a file.
#include <gtest/gtest.h>
#include <yxplat_testing.h>
#include <yxvcl_testing.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Edvl_frm.h"
#include "Elem_frm.h"
#include "Mainform.h"
#include "Mdul_frm.h"
#include "demokit.h"

using namespace dicomdemo;

namespace edit {

using demokit::Files;
using demokit::Frame;
using demokit::Shell;

void Walk(vcl::TTreeNode *n, std::vector<vcl::TTreeNode *> &out) {
  out.push_back(n);
  for (int i = 0; i < n->Count(); ++i) Walk(n->Item(i), out);
}

std::vector<vcl::TTreeNode *> AllNodes(vcl::TTreeView *tree) {
  std::vector<vcl::TTreeNode *> out;
  for (int i = 0; i < tree->Items()->RootCount(); ++i) Walk(tree->Items()->Root(i), out);
  return out;
}

class Editing : public demokit::DemoTest {
 protected:
  // a fresh copy of one of the run's files, opened in the low-level view
  std::string Open(const std::string &name, bool lowLevel = true) {
    const std::string copy = Files() + "/edit-" + name;
    EXPECT_EQ(std::system(("cp '" + Files() + "/" + name + "' '" + copy + "'").c_str()), 0);
    main->OpenDataSet(copy);
    if (lowLevel) main->View_LowLevelClick(nullptr);
    return copy;
  }
  vcl::TTreeNode *Node(const std::string &text, int level = -1) {
    for (vcl::TTreeNode *n : AllNodes(main->TreeView1))
      if (n->Text() == text && (level < 0 || n->Level() == level)) return n;
    return nullptr;
  }
  std::string SaveAndDump() {
    const std::string out = Files() + "/edited.dcm";
    EXPECT_EQ(main->YORLDicom1->SaveDS(out, 0), 1);
    return Shell("dcmdump -q '" + out + "'");
  }
};

// A date typed into the value list is what dcmdump reads back; the form
// shows the date hint and the value as the component converts it.
TEST_F(Editing, ADateEditedReadsBackInDcmdump) {
  Open("nested.dcm");
  vcl::TTreeNode *date = Node("Study Date");
  ASSERT_TRUE(date);
  main->TreeView1->SetSelected(date);
  std::vector<std::string> shown;
  std::string hint, vrLine;
  robot.AnswerModal([&](vcl::TCustomForm *f) {
    auto *e = static_cast<TEditValue_Frm *>(f);
    for (int i = 0; i < e->ListView_Values->ItemCount(); ++i) shown.push_back(e->ListView_Values->Item(i)->Caption());
    hint = e->StaticText_Format->Text();
    vrLine = e->StaticText_VR->Text();
    e->Edit_Value->SetText("12/31/2001");
    e->Button_ModifyClick(nullptr);
    e->OKBtn->Click();
  });
  main->DataSet_EditValueClick(nullptr);
  EXPECT_EQ(shown, std::vector<std::string>{"01/02/2024"});
  EXPECT_EQ(hint, "MM/DD/YYYY\n(MM=Month, DD=Day, YYYY=Year)");
  EXPECT_EQ(vrLine, "Value Representation: Date");
  EXPECT_TRUE(robot.BoxTexts().empty());
  EXPECT_EQ(main->Memo_Values->Lines()->Text(), "12/31/2001\r\n");
  EXPECT_NE(SaveAndDump().find("(0008,0020) DA [20011231]"), std::string::npos);
}

// Clearing every value and pressing OK leaves the element and the memo empty.
TEST_F(Editing, NoValuesLeftEmptiesTheElement) {
  Open("nested.dcm");
  vcl::TTreeNode *id = Node("Patient ID");
  ASSERT_TRUE(id);
  main->TreeView1->SetSelected(id);
  robot.AnswerModal([&](vcl::TCustomForm *f) {
    auto *e = static_cast<TEditValue_Frm *>(f);
    EXPECT_EQ(e->StaticText_Format->Text(), "String");
    while (e->ListView_Values->ItemCount() > 0) e->Button_DeleteClick(nullptr);
    e->OKBtn->Click();
  });
  main->DataSet_EditValueClick(nullptr);
  EXPECT_EQ(main->Memo_Values->Lines()->Count(), 0);
  EXPECT_NE(SaveAndDump().find("(0010,0020) LO (no value available)"), std::string::npos);
}

// The list's buttons: Insert After with nothing selected appends, Insert
// Before goes before the selection, Delete of the last selects the new last,
// and the typing buttons follow the edit.
TEST_F(Editing, TheValueListButtons) {
  Open("nested.dcm");
  main->TreeView1->SetSelected(Node("Patient ID"));
  std::vector<std::string> after;
  std::string selectedAfterDelete;
  bool emptyDisables = false;
  robot.AnswerModal([&](vcl::TCustomForm *f) {
    auto *e = static_cast<TEditValue_Frm *>(f);
    vcl::TListView *l = e->ListView_Values;
    e->Edit_Value->SetText("");
    e->Edit_ValueChange(nullptr);
    emptyDisables = !e->Button_InsBefore->Enabled() && !e->Button_InsAfter->Enabled() && !e->Button_Modify->Enabled();
    l->Item(0)->SetSelected(false);
    e->Edit_Value->SetText("B");
    e->Button_InsAfterClick(nullptr);  // nothing selected: at the end
    e->Edit_Value->SetText("A");
    e->Button_InsBeforeClick(nullptr);  // before the selected B
    e->Edit_Value->SetText("Z");
    e->Button_InsAfterClick(nullptr);  // after the selected A
    l->Item(l->ItemCount() - 1)->SetSelected(true);
    e->Button_DeleteClick(nullptr);
    selectedAfterDelete = l->Selected() ? l->Selected()->Caption() : "";
    for (int i = 0; i < l->ItemCount(); ++i) after.push_back(l->Item(i)->Caption());
    e->CancelBtn->Click();
  });
  main->DataSet_EditValueClick(nullptr);
  EXPECT_TRUE(emptyDisables);
  EXPECT_EQ(after, (std::vector<std::string>{"42", "A", "Z"}));
  EXPECT_EQ(selectedAfterDelete, "Z");
  // cancelled: the element keeps its value
  EXPECT_NE(SaveAndDump().find("(0010,0020) LO [42]"), std::string::npos);
}

// The hints by VR, and the VRs the table marks as neither text nor number
// taking the hexadecimal hint.
TEST(EditValueHints, ByVR) {
  EXPECT_EQ(FormatHint(VRCode("PN")), "String");
  EXPECT_EQ(FormatHint(VRCode("US")), "Integer");
  EXPECT_EQ(FormatHint(VRCode("FD")), "Float");
  EXPECT_EQ(FormatHint(VRCode("UN")), "Hexadecimal");
  EXPECT_EQ(FormatHint(VRCode("SQ")), "");
  EXPECT_EQ(FormatHint(VRCode("AS")),
            "Number Reference\n(Reference = \"days\" or \"weeks\" or \"months\" or \"years\")");
  const std::string dt = FormatHint(VRCode("DT"));
  EXPECT_EQ(std::count(dt.begin(), dt.end(), '\n'), 2);
}

// A folder inserted as a child of an item: a last child node with glyph 1,
// the element under that item in the data set, and in dcmdump's output.
TEST_F(Editing, AChildFolderElementAddsANodeWithGlyphOne) {
  Open("nested.dcm");
  vcl::TTreeNode *seq = Node("Referenced Image Sequence");
  ASSERT_TRUE(seq);
  ASSERT_EQ(seq->Count(), 2);
  vcl::TTreeNode *item = seq->Item(1);  // the empty item
  main->TreeView1->SetSelected(item);
  const int before = main->TreeView1->Items()->Count();
  robot.AnswerModal([&](vcl::TCustomForm *f) {
    auto *e = static_cast<TInsertElement_Frm *>(f);
    EXPECT_TRUE(e->CheckBox_InsertAsChild->Checked());
    EXPECT_FALSE(e->CheckBox_ElementIsAFolder->Checked());
    const int i = e->ComboBox_Tags->Items()->IndexOf("Referenced Series Sequence");
    ASSERT_GE(i, 0);
    e->ComboBox_Tags->SetItemIndex(i);
    e->CheckBox_ElementIsAFolder->SetChecked(true);
    e->OKBtn->Click();
  });
  main->DataSet_InsertElementClick(nullptr);
  EXPECT_TRUE(robot.BoxTexts().empty());
  EXPECT_EQ(main->TreeView1->Items()->Count(), before + 1);
  ASSERT_EQ(item->Count(), 1);
  vcl::TTreeNode *added = item->Item(0);
  EXPECT_EQ(added->Text(), "Referenced Series Sequence");
  EXPECT_EQ(added->ImageIndex(), kGlyphClosed);
  EXPECT_EQ(added->SelectedIndex(), kGlyphClosed);
  // the node's element is the new one, under the item
  ASSERT_TRUE(main->YORLDicom1->SetCurrentElement(static_cast<DICOMELEMENT *>(added->Data())));
  EXPECT_EQ(main->YORLDicom1->CurrentElement()->Tag(), 0x00081115u);
  ASSERT_EQ(main->YORLDicom1->MoveParentElement(), 1);
  EXPECT_EQ(main->YORLDicom1->CurrentElement()->hElement(), item->Data());
  const std::string dump = SaveAndDump();
  EXPECT_NE(dump.find("    (0008,1115) SQ"), std::string::npos) << dump;
  // beside the selection, not a folder: a leaf on the selection's level
  main->TreeView1->SetSelected(Node("Patient ID"));
  robot.AnswerModal([&](vcl::TCustomForm *f) {
    auto *e = static_cast<TInsertElement_Frm *>(f);
    e->ComboBox_Tags->SetItemIndex(e->ComboBox_Tags->Items()->IndexOf("Patient's Age"));
    e->CheckBox_InsertAsChild->SetChecked(false);
    e->CheckBox_ElementIsAFolder->SetChecked(false);
    e->OKBtn->Click();
  });
  main->DataSet_InsertElementClick(nullptr);
  vcl::TTreeNode *age = Node("Patient's Age", 0);
  ASSERT_TRUE(age);
  EXPECT_EQ(age->ImageIndex(), kGlyphLeaf);
  EXPECT_EQ(age->Index(), main->TreeView1->Items()->RootCount() - 1);
  EXPECT_NE(SaveAndDump().find("(0010,1010) AS"), std::string::npos);
}

// Refusals leave the tree and the element as they were: a child under an
// element that is no folder keeps the insert form open with its message; a
// date the VR cannot read closes the value form without a new display.
TEST_F(Editing, RefusedEditsChangeNothing) {
  Open("nested.dcm");
  vcl::TTreeNode *id = Node("Patient ID");
  ASSERT_TRUE(id);
  main->TreeView1->SetSelected(id);
  const int before = main->TreeView1->Items()->Count();
  bool stayedOpen = false;
  robot.AnswerModal([&](vcl::TCustomForm *f) {
    auto *e = static_cast<TInsertElement_Frm *>(f);
    e->ComboBox_Tags->SetItemIndex(e->ComboBox_Tags->Items()->IndexOf("Patient's Age"));
    e->CheckBox_InsertAsChild->SetChecked(true);
    e->OKBtn->Click();
    stayedOpen = f->ModalResult() == vcl::mrNone;
    e->CancelBtn->Click();
  });
  robot.AnswerBox(IDOK);
  main->DataSet_InsertElementClick(nullptr);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(robot.BoxTexts(), std::vector<std::string>{"Error Inserting Element"});
  EXPECT_EQ(main->TreeView1->Items()->Count(), before);

  main->TreeView1->SetSelected(Node("Referenced Image Sequence"));
  const std::string shown = main->Memo_Values->Lines()->Text();
  int closedWith = 0;
  robot.AnswerModal([&](vcl::TCustomForm *f) {
    auto *e = static_cast<TEditValue_Frm *>(f);
    e->Edit_Value->SetText("a text for a sequence");
    e->Button_InsAfterClick(nullptr);
    e->OKBtn->Click();
    closedWith = f->ModalResult();
  });
  robot.AnswerBox(IDOK);
  main->DataSet_EditValueClick(nullptr);
  EXPECT_EQ(closedWith, vcl::mrAbort);
  EXPECT_EQ(robot.BoxTexts().back(), "Error Updating DataSet!");
  EXPECT_EQ(main->Memo_Values->Lines()->Text(), shown);
  EXPECT_EQ(main->TreeView1->Items()->Count(), before);
}

// A module of the class inserted once adds a last top-level node; the same
// module a second time says "Already Exists!" and the form stays open.
TEST_F(Editing, AModuleInsertedTwiceAlreadyExists) {
  Open("nested.dcm", false);
  ASSERT_TRUE(main->View_HighLevel->Checked());
  const int modules = main->CountModuleNodes();
  std::string chosen;
  auto choose = [&](vcl::TCustomForm *f) {
    auto *m = static_cast<TInsertModule_Frm *>(f);
    vcl::TStrings *items = m->ComboBox_Module->Items();
    ASSERT_GT(items->Count(), 0);
    // the first module the tree does not show yet
    int pick = -1;
    for (int i = 0; i < items->Count() && pick < 0; ++i) {
      bool shown = false;
      for (int n = 0; n < main->CountModuleNodes(); ++n) shown |= main->TreeView1->Items()->Root(n)->Text() == items->Strings(i);
      if (!shown) pick = i;
    }
    ASSERT_GE(pick, 0);
    chosen = items->Strings(pick);
    m->ComboBox_Module->SetItemIndex(pick);
    m->OKBtn->Click();
  };
  robot.AnswerModal(choose);
  main->DataSet_InsertModuleClick(nullptr);
  ASSERT_FALSE(chosen.empty());
  ASSERT_EQ(main->CountModuleNodes(), modules + 1);
  vcl::TTreeNode *added = main->TreeView1->Items()->Root(modules);
  EXPECT_EQ(added->Text(), chosen);
  EXPECT_EQ(added->ImageIndex(), kGlyphClosed);
  EXPECT_EQ(main->YORLDicom1->ModuleCount(), modules + 1);
  bool stayedOpen = false;
  robot.AnswerModal([&](vcl::TCustomForm *f) {
    auto *m = static_cast<TInsertModule_Frm *>(f);
    m->ComboBox_Module->SetItemIndex(m->ComboBox_Module->Items()->IndexOf(chosen));
    m->OKBtn->Click();
    stayedOpen = f->ModalResult() == vcl::mrNone;
    m->CancelBtn->Click();
  });
  robot.AnswerBox(IDOK);
  main->DataSet_InsertModuleClick(nullptr);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(robot.BoxTexts(), std::vector<std::string>{"Already Exists!"});
  EXPECT_EQ(main->CountModuleNodes(), modules + 1);
}

// Deleting keeps the tree in step: an element with its subtree goes from the
// tree and the file, the node before it is selected; the first node's
// deletion selects the next; a module's deletion selects the one before.
TEST_F(Editing, DeletesKeepTheTreeInStep) {
  Open("nested.dcm");
  vcl::TTreeNode *seq = Node("Referenced Image Sequence");
  ASSERT_TRUE(seq);
  const int index = seq->Index();
  std::vector<vcl::TTreeNode *> sub;
  Walk(seq, sub);
  const int before = main->TreeView1->Items()->Count();
  main->TreeView1->SetSelected(seq);
  main->DataSet_DeleteElementClick(nullptr);
  EXPECT_TRUE(robot.BoxTexts().empty());
  EXPECT_EQ(main->TreeView1->Items()->Count(), before - static_cast<int>(sub.size()));
  EXPECT_EQ(main->TreeView1->Selected(), main->TreeView1->Items()->Root(index - 1));
  EXPECT_EQ(SaveAndDump().find("(0008,1140)"), std::string::npos);
  vcl::TTreeNode *first = main->TreeView1->Items()->GetFirstNode();
  vcl::TTreeNode *second = main->TreeView1->Items()->Root(1);
  main->TreeView1->SetSelected(first);
  main->DataSet_DeleteElementClick(nullptr);
  EXPECT_EQ(main->TreeView1->Selected(), second);
  EXPECT_EQ(main->Edit_Tag->Text(), TagText(main->YORLDicom1->CurrentElement()->Tag(), second->Text()));

  main->View_HighLevelClick(nullptr);
  const int modules = main->CountModuleNodes();
  ASSERT_GE(modules, 2);
  vcl::TTreeNode *prev = main->TreeView1->Items()->Root(modules - 2);
  main->TreeView1->SetSelected(main->TreeView1->Items()->Root(modules - 1));
  EXPECT_TRUE(main->DataSet_DeleteModule->Visible());
  main->DataSet_DeleteModuleClick(nullptr);
  EXPECT_EQ(main->CountModuleNodes(), modules - 1);
  EXPECT_EQ(main->TreeView1->Selected(), prev);
  EXPECT_EQ(main->YORLDicom1->ModuleCount(), modules - 1);
}

// For frames, Edit Value asks for an image file and replaces only the shown
// frame: the picture comes back from dcm2pnm, the other frames unchanged.
TEST_F(Editing, AShownFrameIsReplacedByAPictureFile) {
  const std::string original = Open("frames10.dcm");
  vcl::TTreeNode *px = Node("Pixel Data");
  ASSERT_TRUE(px);
  main->TreeView1->SetSelected(px);
  ASSERT_EQ(main->YORLImage1->BitmapListCount(), 10u);
  main->YORLImage1->SetBitmapListIndex(4);
  // the picture: frame 1 of the file turned upside down, as a PGM
  const std::string pic = Files() + "/flipped.pgm";
  ASSERT_EQ(std::system(("dcm2pnm --write-raw-pnm +F 1 '" + original + "' '" + pic + ".1' && pamflip -tb '" + pic +
                         ".1' > '" + pic + "'").c_str()),
            0);
  struct Answer {
    std::string file;
    int shown = 0;
    static BOOL Run(HWND d, void *p) {
      auto *a = static_cast<Answer *>(p);
      if (a->shown++) return FALSE;
      YxTestDlgType(d, 1152, a->file.c_str());
      YxTestDlgClick(d, IDOK);
      return TRUE;
    }
  } answer{pic};
  YxTestSetDialogScript(&Answer::Run, &answer);
  main->DataSet_EditValueClick(nullptr);
  YxTestSetDialogScript(nullptr, nullptr);
  EXPECT_EQ(answer.shown, 1);
  EXPECT_TRUE(robot.BoxTexts().empty());
  EXPECT_EQ(main->YORLDicom1->BitmapCount(), 10);
  const std::string saved = Files() + "/replaced.dcm";
  ASSERT_EQ(main->YORLDicom1->SaveDS(saved, 0), 1);
  EXPECT_EQ(Frame(saved, 5), Shell("pnmtoplainpnm '" + pic + "'"));
  for (int f : {1, 4, 6, 10}) EXPECT_EQ(Frame(saved, f), Frame(original, f)) << f;
}

}  // namespace edit
