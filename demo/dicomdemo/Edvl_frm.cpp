// Edit Value: the values as texts in a list; OK writes them back through the
// component's conversion by the element's VR.
#include "Edvl_frm.h"

#include "Mainform.h"

using namespace vcl;

namespace dicomdemo {

// Edits the current element's values as rows of text. Showing the form has the component convert
// the element's values to strings, copies them into the list and picks a format hint from the VR.
// The buttons then change only the list rows, so the data set stays as it was until OK copies the
// rows back into the component and has it convert them. The component is the main window's own, so
// the element edited is the one current there.
TEditValue_Frm *EditValue_Frm = nullptr;

// VRCode must be a compile-time constant to stand in a case label, and a VR listed twice would not
// compile. A VR without a case gets the empty hint, as does 0, which FormShow passes on purpose.
std::string FormatHint(uint16_t VR) {
  switch (VR) {
    case VRCode("AE"): case VRCode("CS"): case VRCode("LO"): case VRCode("LT"): case VRCode("PN"):
    case VRCode("SH"): case VRCode("ST"): case VRCode("UI"): case VRCode("UT"):
      return "String";
    case VRCode("AS"):
      return "Number Reference\n(Reference = \"days\" or \"weeks\" or \"months\" or \"years\")";
    case VRCode("AT"):
      return "Group:Element\n(Group and Element should be hexadecimal words)";
    case VRCode("DA"):
      return "MM/DD/YYYY\n(MM=Month, DD=Day, YYYY=Year)";
    case VRCode("DS"): case VRCode("FD"): case VRCode("FL"):
      return "Float";
    case VRCode("DT"):
      return "CC MM/DD/YYYY HH:MM:SS.FFFFFF&OOOO\n(CC=Century, MM=Month, DD=Day, YYYY=Year)\n"
             "(HH=Hours, MM=Minutes, SS=Seconds, FFFFFF=Fractional Second, OOOO=Offset from Coordinated "
             "Universal Time)";
    case VRCode("IS"): case VRCode("OW"): case VRCode("SL"): case VRCode("SS"): case VRCode("UL"):
    case VRCode("US"):
      return "Integer";
    case VRCode("OB"): case VRCode("UN"):
      return "Hexadecimal";
    case VRCode("TM"):
      return "HH:MM:SS.FFFF\n(HH=Hours, MM=Minutes, SS=Seconds, FFFFFF=Fractional Second)";
    default:
      return "";
  }
}

void TEditValue_Frm::FormCreate(TObject *) {
  HandleNeeded();
  SetClientSize(424, 307);
  // The column is six less than the list's width, taken after the form has its final client size.
  ListView_Values->AddColumn("", ListView_Values->Width() - 6);
}

void TEditValue_Frm::FormShow(TObject *) {
  ListView_Values->ClearItems();
  Edit_Value->SetText("");
  // Called by hand so that the three buttons start disabled even if setting an already empty text
  // raises no change event.
  Edit_ValueChange(nullptr);
  // Taken at each showing, before anything below reads the component; the other handlers rely on
  // it.
  Dicom = MainFrm->YORLDicom1;
  // the count the main window's display left
  const uint32_t n = Dicom->StringValueCount();
  if (n > 0) Dicom->GetConvertValue();
  // Bounded by the count before the conversion and the count after it: with 3 before and 2 after,
  // two rows are added and no index goes past the strings that exist.
  for (uint32_t i = 0; i < n && i < Dicom->StringValueCount(); ++i) ListView_Values->AddItem(Dicom->StringValues(i));
  if (ListView_Values->ItemCount() > 0) ListView_Values->Item(0)->SetSelected(true);
  // Without a current element the VR is 0, which is then looked up like any other.
  const uint16_t vr = Dicom->CurrentElement() ? Dicom->CurrentElement()->VR() : 0;
  uint16_t hint = vr;
  // FindVR also moves CurrentVR to the entry found, so CurrentVR is read only after a result of 1.
  if (Dicom->FindVR(vr) == 1) {
    StaticText_VR->SetText("Value Representation: " + Dicom->CurrentVR()->Name());
    // If neither bit of 0x300 is set, the VR's own hint gives way to that of UN, "Hexadecimal". A
    // Restrict of 0x100 keeps the VR's hint, one of 0x0FF does not.
    if ((Dicom->CurrentVR()->Restrict() & 0x300) == 0) hint = VRCode("UN");
  } else {
    // a VR outside the table: its letters, and no hint
    StaticText_VR->SetText("Value Representation: " + VRCodeText(vr));
    hint = 0;
  }
  StaticText_Format->SetText(FormatHint(hint));
}

void TEditValue_Frm::Edit_ValueChange(TObject *) {
  // Insert and Modify need a text to work with; Delete is not touched here because it uses only
  // the selection.
  const bool typed = !Edit_Value->Text().empty();
  Button_InsBefore->SetEnabled(typed);
  Button_InsAfter->SetEnabled(typed);
  Button_Modify->SetEnabled(typed);
}

void TEditValue_Frm::ListView_ValuesChange(TObject *, TListItem *Item, bool Selected) {
  // Only a row becoming selected is copied. The event for the row losing its selection is ignored,
  // so it can't put the old text back.
  if (Item && Selected) Edit_Value->SetText(Item->Caption());
}

void TEditValue_Frm::InsertAt(int Index) {
  // The edit's text goes into the new row before the selection moves, because selecting a row
  // overwrites the edit through ListView_ValuesChange.
  TListItem *it = ListView_Values->InsertItem(Index, Edit_Value->Text());
  it->SetSelected(true);
  it->MakeVisible();
}

void TEditValue_Frm::Button_InsBeforeClick(TObject *) {
  TListItem *s = ListView_Values->Selected();
  // With row 2 selected the new row becomes row 2 and the old one moves to 3; with no selection it
  // goes to the top.
  InsertAt(s ? s->Index() : 0);
}

void TEditValue_Frm::Button_InsAfterClick(TObject *) {
  TListItem *s = ListView_Values->Selected();
  // With row 2 selected the new row becomes row 3; with no selection it goes to the end.
  InsertAt(s ? s->Index() + 1 : ListView_Values->ItemCount());
}

void TEditValue_Frm::Button_ModifyClick(TObject *) {
  if (TListItem *s = ListView_Values->Selected()) s->SetCaption(Edit_Value->Text());
}

void TEditValue_Frm::Button_DeleteClick(TObject *) {
  TListItem *s = ListView_Values->Selected();
  if (!s) return;
  // The index is read first, since the item is gone after the delete.
  const int i = s->Index();
  ListView_Values->DeleteItem(i);
  const int n = ListView_Values->ItemCount();
  if (n == 0) return;
  // The row that moved up into the gap is selected, or the new last one if the end was deleted: of
  // three rows, deleting row 0 selects row 0, deleting row 2 selects row 1.
  TListItem *next = ListView_Values->Item(i < n ? i : n - 1);
  next->SetSelected(true);
  next->MakeVisible();
}

void TEditValue_Frm::OKBtnClick(TObject *) {
  const int n = ListView_Values->ItemCount();
  // The count is set before the strings, which are then stored by index below it.
  Dicom->SetStringValueCount(static_cast<uint32_t>(n));
  // An empty list clears the binary value directly and skips the conversion.
  if (n == 0) {
    Dicom->SetBinaryValueCount(0);
    Dicom->SetBinaryValue(0);
    return;
  }
  for (int i = 0; i < n; ++i) Dicom->SetStringValues(static_cast<uint32_t>(i), ListView_Values->Item(i)->Caption());
  if (Dicom->SetConvertValue() == 1) return;
  MainFrm->Message("Error Updating DataSet!");
  // A failed conversion replaces the dialog's result with mrAbort, so the caller can tell it from
  // a plain OK.
  SetModalResult(mrAbort);
}

}  // namespace dicomdemo

using dicomdemo::TEditValue_Frm;
// InsertAt and Dicom are not published: one is an inner helper, the other is set in FormShow.
VCL_IMPLEMENT_CLASS(TEditValue_Frm, {},
                    {PublishedMethod<&TEditValue_Frm::FormCreate, TNotifyEvent>("FormCreate"),
                     PublishedMethod<&TEditValue_Frm::FormShow, TNotifyEvent>("FormShow"),
                     PublishedMethod<&TEditValue_Frm::Edit_ValueChange, TNotifyEvent>("Edit_ValueChange"),
                     PublishedMethod<&TEditValue_Frm::ListView_ValuesChange, TLVSelectItemEvent>("ListView_ValuesChange"),
                     PublishedMethod<&TEditValue_Frm::Button_InsBeforeClick, TNotifyEvent>("Button_InsBeforeClick"),
                     PublishedMethod<&TEditValue_Frm::Button_InsAfterClick, TNotifyEvent>("Button_InsAfterClick"),
                     PublishedMethod<&TEditValue_Frm::Button_ModifyClick, TNotifyEvent>("Button_ModifyClick"),
                     PublishedMethod<&TEditValue_Frm::Button_DeleteClick, TNotifyEvent>("Button_DeleteClick"),
                     PublishedMethod<&TEditValue_Frm::OKBtnClick, TNotifyEvent>("OKBtnClick")},
                    {PublishedField<&TEditValue_Frm::StaticText_VR>("StaticText_VR"),
                     PublishedField<&TEditValue_Frm::StaticText_Format>("StaticText_Format"),
                     PublishedField<&TEditValue_Frm::GroupBox_Values>("GroupBox_Values"),
                     PublishedField<&TEditValue_Frm::ListView_Values>("ListView_Values"),
                     PublishedField<&TEditValue_Frm::Edit_Value>("Edit_Value"),
                     PublishedField<&TEditValue_Frm::Button_InsBefore>("Button_InsBefore"),
                     PublishedField<&TEditValue_Frm::Button_InsAfter>("Button_InsAfter"),
                     PublishedField<&TEditValue_Frm::Button_Modify>("Button_Modify"),
                     PublishedField<&TEditValue_Frm::Button_Delete>("Button_Delete"),
                     PublishedField<&TEditValue_Frm::OKBtn>("OKBtn"),
                     PublishedField<&TEditValue_Frm::CancelBtn>("CancelBtn")})
