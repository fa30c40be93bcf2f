// The IOD tree form: the engine's tree of classes, modules and elements,
// with moves, insert, delete, rename and description.
#pragma once

#include <yx/vcl/comctrls.h>
#include <yx/vcl/forms.h>
#include <yx/vcl/stdctrls.h>

#include "Dicomvcl.h"

namespace dicomdemo {

// The IOD table from its first entry as nodes: siblings in a loop, only
// depth recurses, so a wide table costs no stack.
void FillIODTree(yorlvcl::TYORLDicom &Dicom, vcl::TTreeNodes &Nodes);

class TIOD_Frm : public vcl::TForm {
  VCL_CLASS(TIOD_Frm, vcl::TForm)
  explicit TIOD_Frm(vcl::TComponent *AOwner) : vcl::TForm(AOwner) {}

  vcl::TTreeView *TreeView1 = nullptr;
  vcl::TEdit *Edit_Code = nullptr, *Edit_Name = nullptr, *Edit_Type = nullptr, *Edit_Usage = nullptr,
             *Edit_NewIODName = nullptr;
  vcl::TMemo *Memo_Description = nullptr, *Memo_NewDescription = nullptr;
  vcl::TLabel *Label1 = nullptr, *Label_NewDescription = nullptr;
  vcl::TCheckBox *CheckBox_InsertAsChild = nullptr;
  vcl::TButton *Button_DefaultIOD = nullptr, *Button_ResetIOD = nullptr, *Button_Insert = nullptr,
               *Button_Delete = nullptr, *Button_SetName = nullptr, *Button_SetDescription = nullptr,
               *Button_First = nullptr, *Button_Next = nullptr, *Button_Prev = nullptr, *Button_Last = nullptr,
               *Button_Root = nullptr, *Button_Parent = nullptr, *Button_Child = nullptr;
  yorlvcl::TYORLDicom *Dicom = nullptr;

  void FormCreate(vcl::TObject *Sender);
  void TreeView1Change(vcl::TObject *Sender, vcl::TTreeNode *Node);
  void Button_FirstClick(vcl::TObject *Sender);
  void Button_NextClick(vcl::TObject *Sender);
  void Button_PrevClick(vcl::TObject *Sender);
  void Button_LastClick(vcl::TObject *Sender);
  void Button_RootClick(vcl::TObject *Sender);
  void Button_ParentClick(vcl::TObject *Sender);
  void Button_ChildClick(vcl::TObject *Sender);
  void Button_DefaultIODClick(vcl::TObject *Sender);
  void Button_ResetIODClick(vcl::TObject *Sender);
  void Button_InsertClick(vcl::TObject *Sender);
  void Button_DeleteClick(vcl::TObject *Sender);
  void Button_SetNameClick(vcl::TObject *Sender);
  void Button_SetDescriptionClick(vcl::TObject *Sender);

  void FillTree();
  void ShowEntry();
  void UpdateButtons();

 private:
  void Select(vcl::TTreeNode *Node);
};

extern TIOD_Frm *IOD_Frm;

}  // namespace dicomdemo
