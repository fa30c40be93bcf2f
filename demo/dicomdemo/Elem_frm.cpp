// Insert Element: the new element goes in beside or under the component's
// current element, and its node beside or under the selected node.
#include "Elem_frm.h"

#include <cstdint>

#include "Mainform.h"

using namespace vcl;

namespace dicomdemo {

// Offers the tag table in a combo box and inserts the chosen tag as a new element. The list is
// rebuilt at each showing, with the tag's code kept beside its name. OK inserts into the component
// first and adds a tree node only if that worked, so the main window's tree gains no node without
// an element.
TInsertElement_Frm *InsertElement_Frm = nullptr;

void TInsertElement_Frm::FormCreate(TObject *) {
  HandleNeeded();
  SetClientSize(313, 132);
}

void TInsertElement_Frm::FormShow(TObject *) {
  Dicom = MainFrm->YORLDicom1;
  TStrings *items = ComboBox_Tags->Items();
  items->BeginUpdate();
  items->Clear();
  const int n = Dicom->TagCount();
  for (int i = 0; i < n; ++i)
    if (Dicom->FindIndexTag(static_cast<uint32_t>(i)) == 1)
      items->AddObject(Dicom->CurrentTag()->Name(),
                       reinterpret_cast<TObject *>(static_cast<uintptr_t>(Dicom->CurrentTag()->Code())));
  items->EndUpdate();
  // The first tag is preselected, or -1 when the list is empty, which OK turns into an error.
  ComboBox_Tags->SetItemIndex(items->Count() > 0 ? 0 : -1);
}

void TInsertElement_Frm::OKBtnClick(TObject *) {
  TMainFrm *main = MainFrm;
  const int i = ComboBox_Tags->ItemIndex();
  const bool child = CheckBox_InsertAsChild->Checked(), folder = CheckBox_ElementIsAFolder->Checked();
  // Stays 0 when no tag is chosen, so that case shares the error path below.
  int r = 0;
  if (i >= 0) {
    const uint32_t code = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ComboBox_Tags->Items()->Objects(i)));
    // The lookup is repeated because CurrentTag still stands where filling the list left it. An
    // unknown code gives VR 0.
    const uint16_t vr = Dicom->FindTag(code) == 1 ? Dicom->CurrentTag()->VR() : 0;
    r = Dicom->InsertElement(child, code, vr, folder, 0xFFFFFFFFu);
  }
  if (r != 1) {
    main->Message("Error Inserting Element");
    // mrNone keeps the dialog open for another try.
    SetModalResult(mrNone);
    return;
  }
  // After a successful insert the current element is the new one; its handle becomes the node's
  // data.
  TDICOMDSElement *e = Dicom->CurrentElement();
  TTreeNodes *nodes = main->TreeView1->Items();
  TTreeNode *s = main->TreeView1->Selected();
  const std::string text = ElementText(*Dicom, e->Tag());
  // Without a selected node the new one goes to the top level, even if the child box is checked.
  TTreeNode *n = child && s ? nodes->AddChildObject(s, text, e->hElement()) : nodes->AddObject(s, text, e->hElement());
  n->SetImageIndex(folder ? kGlyphClosed : kGlyphLeaf);
  n->SetSelectedIndex(folder ? kGlyphClosed : kGlyphLeaf);
}

}  // namespace dicomdemo

using dicomdemo::TInsertElement_Frm;
VCL_IMPLEMENT_CLASS(TInsertElement_Frm, {},
                    {PublishedMethod<&TInsertElement_Frm::FormCreate, TNotifyEvent>("FormCreate"),
                     PublishedMethod<&TInsertElement_Frm::FormShow, TNotifyEvent>("FormShow"),
                     PublishedMethod<&TInsertElement_Frm::OKBtnClick, TNotifyEvent>("OKBtnClick")},
                    {PublishedField<&TInsertElement_Frm::Bevel1>("Bevel1"),
                     PublishedField<&TInsertElement_Frm::Label_ElementTag>("Label_ElementTag"),
                     PublishedField<&TInsertElement_Frm::ComboBox_Tags>("ComboBox_Tags"),
                     PublishedField<&TInsertElement_Frm::CheckBox_InsertAsChild>("CheckBox_InsertAsChild"),
                     PublishedField<&TInsertElement_Frm::CheckBox_ElementIsAFolder>("CheckBox_ElementIsAFolder"),
                     PublishedField<&TInsertElement_Frm::OKBtn>("OKBtn"),
                     PublishedField<&TInsertElement_Frm::CancelBtn>("CancelBtn")})
