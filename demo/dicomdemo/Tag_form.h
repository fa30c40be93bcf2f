// The dictionary table forms: a list view of one of the engine's tables
// with the fields of its current entry, moves, insert, delete and rename.
// The tag form is the family's first; the UID and VR forms change what the
// table's hooks do.
#pragma once

#include <yx/vcl/comctrls.h>
#include <yx/vcl/forms.h>
#include <yx/vcl/stdctrls.h>

#include <string>
#include <vector>

#include "Dicomvcl.h"

namespace dicomdemo {

class TTableFrm : public vcl::TForm {
  VCL_CLASS(TTableFrm, vcl::TForm)
  explicit TTableFrm(vcl::TComponent *AOwner) : vcl::TForm(AOwner) {}

  vcl::TListView *ListView1 = nullptr;
  vcl::TButton *Button_First = nullptr, *Button_Next = nullptr, *Button_Prev = nullptr, *Button_Last = nullptr,
               *Button_Insert = nullptr, *Button_Delete = nullptr, *Button_SetName = nullptr;
  vcl::TLabel *Label1 = nullptr;
  yorlvcl::TYORLDicom *Dicom = nullptr;

  void FormCreate(vcl::TObject *Sender);
  void ListView1Change(vcl::TObject *Sender, vcl::TListItem *Item, bool Selected);
  void Button_FirstClick(vcl::TObject *Sender);
  void Button_NextClick(vcl::TObject *Sender);
  void Button_PrevClick(vcl::TObject *Sender);
  void Button_LastClick(vcl::TObject *Sender);
  void Button_InsertClick(vcl::TObject *Sender);
  void Button_DeleteClick(vcl::TObject *Sender);
  void Button_SetNameClick(vcl::TObject *Sender);

  void FillList();
  void SelectCurrentItem();
  void UpdateButtons();
  virtual void ShowEntry() = 0;

 protected:
  // the table, through the component
  virtual std::vector<std::pair<std::string, int>> Columns() const = 0;
  virtual int Count() = 0;
  virtual int Move(int Where) = 0;  // kFirst ...
  virtual bool HasCurrent() = 0;
  // the current entry as the list's columns
  virtual std::vector<std::string> Row() = 0;
  // the column of the name in Row
  virtual size_t NameColumn() const { return 1; }
  virtual int Find(const std::string &Caption) = 0;
  // 1: the entry of the detail edits is already there
  virtual int FindTyped() = 0;
  virtual int InsertTyped() = 0;
  virtual int DeleteCurrent() = 0;
  virtual int RenameCurrent() = 0;
  virtual void Default() = 0;
  virtual void Reset() = 0;
  virtual std::vector<vcl::TEdit *> Details() = 0;
  virtual vcl::TEdit *NewNameEdit() = 0;
  virtual void SizeClient() = 0;
  enum { kFirst, kNext, kPrev, kLast };
  void DefaultClick();
  void ResetClick();

 private:
  void MoveAndSelect(int Where);
  vcl::TListItem *AddRow();
};

class TTag_Frm : public TTableFrm {
  VCL_CLASS(TTag_Frm, TTableFrm)
  explicit TTag_Frm(vcl::TComponent *AOwner) : TTableFrm(AOwner) {}

  vcl::TEdit *Edit_Code = nullptr, *Edit_Mask = nullptr, *Edit_Name = nullptr, *Edit_VR = nullptr,
             *Edit_MinVM = nullptr, *Edit_MaxVM = nullptr, *Edit_DivideVM = nullptr, *Edit_NewTagName = nullptr;
  vcl::TButton *Button_DefaultTag = nullptr, *Button_ResetTag = nullptr;

  void Button_DefaultTagClick(vcl::TObject *) { DefaultClick(); }
  void Button_ResetTagClick(vcl::TObject *) { ResetClick(); }
  void ShowEntry() override;

 protected:
  std::vector<std::pair<std::string, int>> Columns() const override;
  int Count() override { return Dicom->TagCount(); }
  int Move(int Where) override;
  bool HasCurrent() override { return Dicom->CurrentTag() != nullptr; }
  std::vector<std::string> Row() override;
  size_t NameColumn() const override { return 2; }
  int Find(const std::string &Caption) override;
  int FindTyped() override;
  int InsertTyped() override;
  int DeleteCurrent() override { return Dicom->DeleteTag(); }
  int RenameCurrent() override { return Dicom->SetTagName(Edit_NewTagName->Text()); }
  void Default() override { Dicom->DefaultTag(); }
  void Reset() override { Dicom->ResetTag(); }
  std::vector<vcl::TEdit *> Details() override;
  vcl::TEdit *NewNameEdit() override { return Edit_NewTagName; }
  void SizeClient() override { SetClientSize(799, 415); }
};

extern TTag_Frm *Tag_Frm;

}  // namespace dicomdemo
