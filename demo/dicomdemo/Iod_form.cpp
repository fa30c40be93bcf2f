// The IOD tree form.
#include "Iod_form.h"

#include <yx/vcl/sysutils.h>

#include "Mainform.h"

using namespace vcl;

namespace dicomdemo {

using yorlvcl::TDICOMIODItem;

// Shows the component's IOD table as a tree and lets the user walk and edit it. Two positions are
// kept in step: the component's current entry and the selected tree node, whose data is that
// entry's handle. Selecting a node makes its entry current, and the move buttons shift both. Edits
// go to the component first and to the tree afterwards, and the fields are then shown again from
// the current entry. UpdateButtons follows each change in the number of nodes.
TIOD_Frm *IOD_Frm = nullptr;

namespace {
// The node at Index on N's own level, or null if out of range. Top-level nodes have no parent, so
// their level is counted and read through the tree's root list. On a level of three, indexes 0 to
// 2 give a node, and -1 and 3 give null.
TTreeNode *Sibling(TTreeView *Tree, TTreeNode *N, int Index) {
  TTreeNode *p = N->Parent();
  const int count = p ? p->Count() : Tree->Items()->RootCount();
  if (Index < 0 || Index >= count) return nullptr;
  return p ? p->Item(Index) : Tree->Items()->Root(Index);
}
}  // namespace

void TIOD_Frm::FormCreate(TObject *) {
  HandleNeeded();
  SetClientSize(607, 477);
  Dicom = MainFrm->YORLDicom1;
  // Errors are off while the table is walked, because a move that fails is how the walk finds the
  // end of a level.
  Dicom->SetEnableMethodErrors(false);
  FillTree();
  UpdateButtons();
  // FillIODTree puts back the setting it found, here false, so errors are turned on again by hand.
  Dicom->SetEnableMethodErrors(true);
  ShowEntry();
}

namespace {
// The current entry and the ones after it on its level under Parent, each
// with its children; ends on the level's parent entry.
void AddLevel(yorlvcl::TYORLDicom &Dicom, TTreeNodes &Nodes, TTreeNode *Parent) {
  // Each pass must start on an entry of this level. For A with children a1 and a2, followed by B,
  // the nodes come in the order A, a1, a2, B: after a2 there is no next entry, the inner call
  // steps back to A, and the move to the next entry reaches B.
  for (;;) {
    TDICOMIODItem *e = Dicom.CurrentIOD();
    if (!e) return;
    // The handle kept as node data is what later leads from a node back to its entry.
    TTreeNode *n = Parent ? Nodes.AddChildObject(Parent, e->Name(), e->hIOD()) : Nodes.AddObject(nullptr, e->Name(), e->hIOD());
    if (Dicom.MoveChildIOD() == 1) AddLevel(Dicom, Nodes, n);
    // Needs the current entry to be the one just added, which the inner call ensures by ending on
    // its parent.
    if (Dicom.MoveNextIOD(true) != 1) {
      Dicom.MoveParentIOD();
      return;
    }
  }
}
}  // namespace

// Adds to Nodes without clearing them, so a caller that refills a tree must empty it first. The
// walk moves the component's current entry and doesn't restore it; only the error setting is put
// back.
void FillIODTree(yorlvcl::TYORLDicom &Dicom, TTreeNodes &Nodes) {
  const bool errors = Dicom.EnableMethodErrors();
  Dicom.SetEnableMethodErrors(false);
  Dicom.MoveFirstIOD(false);
  Dicom.MoveRootIOD();
  // An empty table has no current entry and adds no nodes.
  if (Dicom.CurrentIOD()) AddLevel(Dicom, Nodes, nullptr);
  Dicom.SetEnableMethodErrors(errors);
}

void TIOD_Frm::FillTree() {
  TreeView1->SetEnabled(false);
  FillIODTree(*Dicom, *TreeView1->Items());
  // Selecting the first node gives the tree and the component a common starting point after the
  // walk.
  if (TTreeNode *first = TreeView1->Items()->GetFirstNode()) TreeView1->SetSelected(first);
  TreeView1->SetEnabled(true);
}

void TIOD_Frm::ShowEntry() {
  TDICOMIODItem *e = Dicom->CurrentIOD();
  // With no current entry the fields keep their text; UpdateButtons blanks them once the tree is
  // empty.
  if (!e) return;
  Edit_Code->SetText(std::to_string(e->Code()));
  Edit_Name->SetText(e->Name());
  Edit_Type->SetText(std::to_string(e->nType()));
  Edit_Usage->SetText(std::to_string(e->Usage()));
  Memo_Description->Lines()->SetText(e->Description());
}

void TIOD_Frm::TreeView1Change(TObject *, TTreeNode *Node) {
  if (!Node) return;
  // The handle in the node makes its entry current before ShowEntry reads it.
  Dicom->SetCurrentIOD(static_cast<DICOMIOD *>(Node->Data()));
  // Opens each ancestor, so that a node selected by code doesn't stay hidden in a closed branch.
  for (TTreeNode *p = Node->Parent(); p; p = p->Parent()) p->Expand();
  ShowEntry();
}

// A null Node leaves the selection alone, but the tree still gets the focus and the fields are
// refreshed.
void TIOD_Frm::Select(TTreeNode *Node) {
  if (Node) TreeView1->SetSelected(Node);
  TreeView1->SetFocus();
  ShowEntry();
}

void TIOD_Frm::Button_FirstClick(TObject *) {
  TTreeNode *s = TreeView1->Selected();
  Dicom->MoveFirstIOD(true);
  Hourglass h;
  Select(s ? Sibling(TreeView1, s, 0) : nullptr);
}

void TIOD_Frm::Button_LastClick(TObject *) {
  TTreeNode *s = TreeView1->Selected();
  Dicom->MoveLastIOD(true);
  Hourglass h;
  // The last index is the level's count less one: with four siblings, 3.
  Select(s ? Sibling(TreeView1, s, (s->Parent() ? s->Parent()->Count() : TreeView1->Items()->RootCount()) - 1) : nullptr);
}

void TIOD_Frm::Button_NextClick(TObject *) {
  TTreeNode *s = TreeView1->Selected();
  TTreeNode *n = s ? Sibling(TreeView1, s, s->Index() + 1) : nullptr;
  // The tree is asked first, so at the end of a level neither the component nor the selection
  // moves.
  if (!n) return;
  Dicom->MoveNextIOD(true);
  Select(n);
}

void TIOD_Frm::Button_PrevClick(TObject *) {
  TTreeNode *s = TreeView1->Selected();
  TTreeNode *n = s ? Sibling(TreeView1, s, s->Index() - 1) : nullptr;
  if (!n) return;
  Dicom->MovePrevIOD(true);
  Select(n);
}

void TIOD_Frm::Button_ParentClick(TObject *) {
  TTreeNode *s = TreeView1->Selected();
  // A top-level node has no parent to go to, so the component isn't moved either.
  if (!s || !s->Parent()) return;
  Dicom->MoveParentIOD();
  Select(s->Parent());
}

void TIOD_Frm::Button_RootClick(TObject *) {
  TTreeNode *s = TreeView1->Selected();
  Dicom->MoveRootIOD();
  while (s && s->Parent()) s = s->Parent();
  Select(s);
}

void TIOD_Frm::Button_ChildClick(TObject *) {
  TTreeNode *s = TreeView1->Selected();
  // Without child nodes nothing moves; otherwise the first child, index 0, is selected.
  if (!s || s->Count() == 0) return;
  Dicom->MoveChildIOD();
  Select(s->Item(0));
}

void TIOD_Frm::Button_DefaultIODClick(TObject *) {
  Hourglass h;
  // The nodes go before the table is replaced, so none of them keeps a handle from the old one. It
  // also empties the tree for FillTree, which only adds.
  TreeView1->Items()->Clear();
  TreeView1->Repaint();
  Dicom->DefaultIOD();
  FillTree();
  UpdateButtons();
  ShowEntry();
}

void TIOD_Frm::Button_ResetIODClick(TObject *) {
  Dicom->ResetIOD();
  TreeView1->Items()->Clear();
  TreeView1->Repaint();
  // The tree is empty now, so this blanks the fields and disables the move and edit controls.
  UpdateButtons();
}

void TIOD_Frm::Button_InsertClick(TObject *) {
  const uint32_t code = static_cast<uint32_t>(StrToInt64(Edit_Code->Text()));
  const uint8_t type = static_cast<uint8_t>(StrToInt64(Edit_Type->Text()));
  const uint16_t usage = static_cast<uint16_t>(StrToInt64(Edit_Usage->Text()));
  // read before the selection moves, which shows that entry's fields
  const std::string name = Edit_Name->Text(), description = Memo_Description->Lines()->Text();
  if (type == 0) {
    // a class: always on the top level
    TTreeNode *s = TreeView1->Selected();
    while (s && s->Parent()) s = s->Parent();
    // The new entry goes in relative to the current one, so the selection is raised to its
    // top-level ancestor and the child box is cleared.
    if (s) TreeView1->SetSelected(s);
    CheckBox_InsertAsChild->SetChecked(false);
  }
  // Read after the selection may have moved. The duplicate search below changes the current entry,
  // and this handle brings it back.
  DICOMIOD *kept = Dicom->CurrentIOD() ? Dicom->CurrentIOD()->hIOD() : nullptr;
  const bool child = CheckBox_InsertAsChild->Checked();
  bool found = false;
  if (child) {
    // The search runs among the children, from the first one, and steps back to the parent so that
    // the insert starts from there. An entry without children can hold no duplicate.
    if (Dicom->MoveChildIOD() == 1) {
      Dicom->MoveFirstIOD(true);
      found = Dicom->FindIOD(code, type, true) == 1;
      Dicom->MoveParentIOD();
    }
  } else {
    Dicom->MoveFirstIOD(true);
    // Only code and type decide what counts as a duplicate; a different name doesn't matter.
    found = Dicom->FindIOD(code, type, true) == 1;
    Dicom->SetCurrentIOD(kept);
  }
  if (found) {
    MainFrm->Message("Already exists");
  } else if (Dicom->InsertIOD(child, type, code, name, usage, description) == 1) {
    // After a successful insert the current entry is the new one, so its stored name and handle go
    // into the node.
    TDICOMIODItem *e = Dicom->CurrentIOD();
    TTreeNode *s = TreeView1->Selected();
    TTreeNodes *nodes = TreeView1->Items();
    if (child && s) nodes->AddChildObject(s, e->Name(), e->hIOD());
    else nodes->AddObject(s, e->Name(), e->hIOD());
  } else {
    MainFrm->Message("Error");
  }
  ShowEntry();
  UpdateButtons();
}

void TIOD_Frm::Button_DeleteClick(TObject *) {
  TTreeNode *s = TreeView1->Selected();
  // The entry to delete comes from the selected node, not from wherever the component stands; if
  // it can't be made current, nothing is deleted.
  if (!s || !Dicom->SetCurrentIOD(static_cast<DICOMIOD *>(s->Data()))) return;
  Dicom->DeleteIOD();
  ShowEntry();
  // Deleting a node takes its child nodes with it, and s must not be used afterwards.
  TreeView1->Items()->Delete(s);
  TreeView1->Repaint();
  TreeView1->SetFocus();
  // Comes last because it counts the nodes left; if none are, it blanks the fields ShowEntry has
  // just set.
  UpdateButtons();
}

void TIOD_Frm::Button_SetNameClick(TObject *) {
  TTreeNode *s = TreeView1->Selected();
  if (!s || !Dicom->SetCurrentIOD(static_cast<DICOMIOD *>(s->Data()))) return;
  Dicom->SetIODName(Edit_NewIODName->Text());
  // The name is read back from the component, so the node shows what was stored, not what was
  // typed.
  s->SetText(Dicom->CurrentIOD()->Name());
  TreeView1->Repaint();
  ShowEntry();
}

void TIOD_Frm::Button_SetDescriptionClick(TObject *) {
  TTreeNode *s = TreeView1->Selected();
  // Top-level entries are turned away: only a node with a parent gets a new description here.
  if (!s || !s->Parent()) return;
  Dicom->SetIODDescription(Memo_NewDescription->Lines()->Text());
  ShowEntry();
}

void TIOD_Frm::UpdateButtons() {
  const bool any = TreeView1->Items()->Count() > 0;
  if (!any) {
    for (TEdit *e : {Edit_Code, Edit_Name, Edit_Type, Edit_Usage}) e->SetText("");
    Memo_Description->Lines()->Clear();
  }
  // Default, Reset, Insert and Delete are not in this list, so an empty tree can still be filled;
  // Delete checks the selection itself.
  for (TControl *c : std::initializer_list<TControl *>{Button_First, Button_Next, Button_Last, Button_Prev, Button_Root,
                                                        Button_Parent, Button_Child, Button_SetName, Edit_NewIODName,
                                                        Label1, Button_SetDescription, Memo_NewDescription,
                                                        Label_NewDescription})
    c->SetEnabled(any);
}

}  // namespace dicomdemo

using dicomdemo::TIOD_Frm;
VCL_IMPLEMENT_CLASS(
    TIOD_Frm, {},
    {PublishedMethod<&TIOD_Frm::FormCreate, TNotifyEvent>("FormCreate"),
     PublishedMethod<&TIOD_Frm::TreeView1Change, TTVChangedEvent>("TreeView1Change"),
     PublishedMethod<&TIOD_Frm::Button_FirstClick, TNotifyEvent>("Button_FirstClick"),
     PublishedMethod<&TIOD_Frm::Button_NextClick, TNotifyEvent>("Button_NextClick"),
     PublishedMethod<&TIOD_Frm::Button_PrevClick, TNotifyEvent>("Button_PrevClick"),
     PublishedMethod<&TIOD_Frm::Button_LastClick, TNotifyEvent>("Button_LastClick"),
     PublishedMethod<&TIOD_Frm::Button_RootClick, TNotifyEvent>("Button_RootClick"),
     PublishedMethod<&TIOD_Frm::Button_ParentClick, TNotifyEvent>("Button_ParentClick"),
     PublishedMethod<&TIOD_Frm::Button_ChildClick, TNotifyEvent>("Button_ChildClick"),
     PublishedMethod<&TIOD_Frm::Button_DefaultIODClick, TNotifyEvent>("Button_DefaultIODClick"),
     PublishedMethod<&TIOD_Frm::Button_ResetIODClick, TNotifyEvent>("Button_ResetIODClick"),
     PublishedMethod<&TIOD_Frm::Button_InsertClick, TNotifyEvent>("Button_InsertClick"),
     PublishedMethod<&TIOD_Frm::Button_DeleteClick, TNotifyEvent>("Button_DeleteClick"),
     PublishedMethod<&TIOD_Frm::Button_SetNameClick, TNotifyEvent>("Button_SetNameClick"),
     PublishedMethod<&TIOD_Frm::Button_SetDescriptionClick, TNotifyEvent>("Button_SetDescriptionClick")},
    {PublishedField<&TIOD_Frm::TreeView1>("TreeView1"), PublishedField<&TIOD_Frm::Edit_Code>("Edit_Code"),
     PublishedField<&TIOD_Frm::Edit_Name>("Edit_Name"), PublishedField<&TIOD_Frm::Edit_Type>("Edit_Type"),
     PublishedField<&TIOD_Frm::Edit_Usage>("Edit_Usage"), PublishedField<&TIOD_Frm::Edit_NewIODName>("Edit_NewIODName"),
     PublishedField<&TIOD_Frm::Memo_Description>("Memo_Description"),
     PublishedField<&TIOD_Frm::Memo_NewDescription>("Memo_NewDescription"), PublishedField<&TIOD_Frm::Label1>("Label1"),
     PublishedField<&TIOD_Frm::Label_NewDescription>("Label_NewDescription"),
     PublishedField<&TIOD_Frm::CheckBox_InsertAsChild>("CheckBox_InsertAsChild"),
     PublishedField<&TIOD_Frm::Button_DefaultIOD>("Button_DefaultIOD"),
     PublishedField<&TIOD_Frm::Button_ResetIOD>("Button_ResetIOD"),
     PublishedField<&TIOD_Frm::Button_Insert>("Button_Insert"), PublishedField<&TIOD_Frm::Button_Delete>("Button_Delete"),
     PublishedField<&TIOD_Frm::Button_SetName>("Button_SetName"),
     PublishedField<&TIOD_Frm::Button_SetDescription>("Button_SetDescription"),
     PublishedField<&TIOD_Frm::Button_First>("Button_First"), PublishedField<&TIOD_Frm::Button_Next>("Button_Next"),
     PublishedField<&TIOD_Frm::Button_Prev>("Button_Prev"), PublishedField<&TIOD_Frm::Button_Last>("Button_Last"),
     PublishedField<&TIOD_Frm::Button_Root>("Button_Root"), PublishedField<&TIOD_Frm::Button_Parent>("Button_Parent"),
     PublishedField<&TIOD_Frm::Button_Child>("Button_Child")})
