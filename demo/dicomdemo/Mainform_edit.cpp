// The main window's DataSet menu: editing values, inserting and deleting
// elements and modules, with the tree kept in step node by node.
#include <memory>

#include "Edvl_frm.h"
#include "Elem_frm.h"
#include "Mainform.h"
#include "Mdul_frm.h"

using namespace vcl;

namespace dicomdemo {

namespace {

// The node before N in the tree's full order: the previous sibling's last
// descendant, else the parent.
TTreeNode *NodeBefore(TTreeNodes &Nodes, TTreeNode *N) {
  // With roots A (children A1 and A2) and B, the node before B is A2 and the node before A1 is A.
  // The first root has index 0 and no parent, so it gives null.
  const int i = N->Index();
  if (i == 0) return N->Parent();
  TTreeNode *p = N->Parent() ? N->Parent()->Item(i - 1) : Nodes.Root(i - 1);
  while (p->Count() > 0) p = p->Item(p->Count() - 1);
  return p;
}

// The node after N and its subtree in the tree's full order, or null.
TTreeNode *NodeAfter(TTreeNodes &Nodes, TTreeNode *N) {
  // Climbs from N until a node on the way up has a next sibling: after A2, the last child of root
  // A, comes root B. The children of N are passed over because they go away with it.
  for (TTreeNode *n = N; n; n = n->Parent()) {
    const int i = n->Index();
    const int count = n->Parent() ? n->Parent()->Count() : Nodes.RootCount();
    if (i + 1 < count) return n->Parent() ? n->Parent()->Item(i + 1) : Nodes.Root(i + 1);
  }
  return nullptr;
}

}  // namespace

// Method errors end up on here, whatever they were before. The catch block keeps an exception from
// the form from leaving them off.
void TMainFrm::ShowModalQuietly(TCustomForm *Form) {
  YORLDicom1->SetEnableMethodErrors(false);
  try {
    Form->ShowModal();
  } catch (...) {
    YORLDicom1->SetEnableMethodErrors(true);
    throw;
  }
  YORLDicom1->SetEnableMethodErrors(true);
}

int TMainFrm::CountModuleNodes() const { return TreeView1->Items()->RootCount(); }

void TMainFrm::DataSet_EditValueClick(TObject *) {
  YORLDicom1->SetEnableMethodErrors(false);
  // With a frame on show the command swaps the picture; without one it edits the value as text.
  if (YORLImage1->GetBitmap()) {
    // the shown frame is replaced by a picture from a file
    std::unique_ptr<yorlvcl::TYORLImage> hidden(new yorlvcl::TYORLImage(this));
    // The dialog loads into this hidden control, so the shown image stays as it is until a file
    // has really been read.
    hidden->SetVisible(false);
    hidden->SetParent(this);
    YorlDialog1->SetYorlImage(hidden.get());
    YorlDialog1->SetUIFlags(481);
    YorlDialog1->SetUserFilter("All Files|*.*");
    YorlDialog1->SetDialogTitle("Pick image to insert");
    if (YorlDialog1->FileOpen(this) == 1 && hidden->GetBitmap()) {
      if (YORLImage1->BitmapListCount() < 2) {
        YORLImage1->SetBitmap(hidden->GetBitmap());
      } else {
        // The index is noted before the delete, so the new picture takes the old one's place and
        // is selected again.
        const uint32_t index = YORLImage1->GetBitmapListIndex();
        YORLImage1->DeleteBitmapListItems(index, 1);
        YORLImage1->InsertBitmapListItem(index, hidden->GetBitmap());
        YORLImage1->SetBitmapListIndex(index);
      }
      WriteFramesBack();
    }
  } else if (EditValue_Frm->ShowModal() == mrOk) {
    ShowStringValues();
  }
  YORLDicom1->SetEnableMethodErrors(true);
}

void TMainFrm::DataSet_InsertElementClick(TObject *) { ShowModalQuietly(InsertElement_Frm); }

void TMainFrm::DataSet_InsertModuleClick(TObject *) { ShowModalQuietly(InsertModule_Frm); }

void TMainFrm::DataSet_DeleteElementClick(TObject *) {
  TTreeNode *n = TreeView1->Selected();
  if (!n) return;
  YORLDicom1->SetEnableMethodErrors(false);
  // An element node carries its element handle as Data. If the handle can't be made current, r is
  // 0 and nothing is deleted, neither in the data set nor in the tree.
  int r = YORLDicom1->SetCurrentElement(static_cast<DICOMELEMENT *>(n->Data())) ? YORLDicom1->DeleteElement() : 0;
  YORLDicom1->SetEnableMethodErrors(true);
  if (r != 1) {
    Message("Error Deleting Element!");
    return;
  }
  TTreeNodes &nodes = *TreeView1->Items();
  // The new selection is worked out while n is still in the tree, since both helpers read its
  // index and parent. The first node has nothing before it, so the selection moves forward past
  // its subtree.
  if (n != nodes.GetFirstNode()) TreeView1->SetSelected(NodeBefore(nodes, n));
  else if (nodes.Count() > 1) TreeView1->SetSelected(NodeAfter(nodes, n));
  nodes.Delete(n);
  Edit_Tag->SetFocus();
  TreeView1->SetFocus();
  if (TTreeNode *s = TreeView1->Selected()) ShowElement(s->Text());
}

void TMainFrm::DataSet_DeleteModuleClick(TObject *) {
  TTreeNode *n = TreeView1->Selected();
  // A module node's Data is a module code, not an element handle, so other nodes must not get
  // through to the cast below.
  if (!n || !NodeIsModule(n)) return;
  YORLDicom1->SetEnableMethodErrors(false);
  const int r = YORLDicom1->DeleteModule(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(n->Data())));
  YORLDicom1->SetEnableMethodErrors(true);
  if (r != 1) {
    Message("Error Deleting Module!");
    return;
  }
  TTreeNodes &nodes = *TreeView1->Items();
  const int i = n->Index();
  // Steps by root index rather than with NodeBefore, which would land on the last element inside
  // the previous module.
  if (i > 0) TreeView1->SetSelected(nodes.Root(i - 1));
  else if (CountModuleNodes() > 1) TreeView1->SetSelected(nodes.Root(i + 1));
  nodes.Delete(n);
  Edit_Tag->SetFocus();
  TreeView1->SetFocus();
}

}  // namespace dicomdemo
