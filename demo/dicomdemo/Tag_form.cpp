// The table forms' common work, and the tag table form.
#include "Tag_form.h"

#include <yx/vcl/sysutils.h>

#include <cstdio>

#include "Mainform.h"
#include "Vr_form.h"

using namespace vcl;

namespace dicomdemo {

// Keeps a list view, a set of edits and the engine's table in step for the dictionary forms. The
// table's current entry is the shared state: the moves and finds are made on it, and Row,
// ShowEntry, DeleteCurrent and RenameCurrent then work on whatever entry is current. TTableFrm
// holds the common sequences and reaches a table only through virtual hooks, which TTag_Frm fills
// in here for tags. FormCreate must run first, since it sets Dicom, which the hooks use.
TTag_Frm *Tag_Frm = nullptr;

namespace {
// No leading zeros: 0x00100010 becomes "100010". Eight digits and the terminator are the most a
// 32-bit value needs, so 12 bytes suffice.
std::string Hex(uint32_t v) {
  char t[12];
  std::snprintf(t, sizeof t, "%X", static_cast<unsigned>(v));
  return t;
}
// Parsed as 64 bits so that codes above 7FFFFFFF, such as FFFEE000, fit before the cast. Text that
// is no hex number raises StrToInt64's conversion exception.
uint32_t HexText(const std::string &s) { return static_cast<uint32_t>(StrToInt64("0x" + s)); }
uint32_t Decimal(const std::string &s) { return static_cast<uint32_t>(StrToInt64(s)); }
}  // namespace

// ---- the family ----

void TTableFrm::FormCreate(TObject *) {
  HandleNeeded();
  SizeClient();
  for (const auto &c : Columns()) ListView1->AddColumn(c.first, c.second);
  Dicom = MainFrm->YORLDicom1;
  // Method errors stay off while the table is walked and the buttons set, and are on again before
  // the first entry is shown.
  Dicom->SetEnableMethodErrors(false);
  FillList();
  UpdateButtons();
  Dicom->SetEnableMethodErrors(true);
  ShowEntry();
}

// Column 0 becomes the caption, by which Find and SelectCurrentItem later identify the entry; the
// rest become sub-items. Needs a current entry.
TListItem *TTableFrm::AddRow() {
  const std::vector<std::string> row = Row();
  return ListView1->AddItem(row[0], std::vector<std::string>(row.begin() + 1, row.end()));
}

void TTableFrm::FillList() {
  const int n = Count();
  if (n <= 0) return;
  Move(kFirst);
  for (int i = 0; i < n; ++i) {
    if (i) Move(kNext);
    // The count is taken once, so a walk that runs out of entries early ends here instead of
    // reading a missing one.
    if (!HasCurrent()) break;
    AddRow();
  }
  // The walk left the table at its last entry; going back to the first makes it agree with the row
  // selected next.
  Move(kFirst);
  if (ListView1->ItemCount() > 0) ListView1->Item(0)->SetSelected(true);
}

void TTableFrm::SelectCurrentItem() {
  if (!HasCurrent()) return;
  // Compared as text, which works because the captions were made by the same Row: tag 0x00100010
  // is looked for as "100010".
  const std::string code = Row()[0];
  for (int i = 0; i < ListView1->ItemCount(); ++i) {
    TListItem *it = ListView1->Item(i);
    if (it->Caption() != code) continue;
    it->SetSelected(true);
    it->MakeVisible();
    ListView1->SetFocus();
    return;
  }
}

// Goes by the rows in the list, not the table's count, so call it after the list has changed.
// Button_Insert is left out of the disabled controls because an empty table can still take a new
// entry.
void TTableFrm::UpdateButtons() {
  const bool any = ListView1->ItemCount() > 0;
  if (!any)
    for (TEdit *e : Details()) e->SetText("");
  for (TControl *c : std::initializer_list<TControl *>{Button_First, Button_Next, Button_Prev, Button_Last,
                                                        Button_SetName, NewNameEdit(), Label1})
    c->SetEnabled(any);
}

void TTableFrm::ListView1Change(TObject *, TListItem *Item, bool Selected) {
  if (!Item || !Selected) return;
  // Find is relied on to make the entry current as well as to report it, since ShowEntry reads the
  // current entry. The row losing the selection is ignored above.
  if (Find(Item->Caption()) == 1) ShowEntry();
}

// The table moves first and the list follows. If the move leaves no current entry, the selection
// and the edits stay as they were.
void TTableFrm::MoveAndSelect(int Where) {
  Move(Where);
  SelectCurrentItem();
  ShowEntry();
}

void TTableFrm::Button_FirstClick(TObject *) { MoveAndSelect(kFirst); }
void TTableFrm::Button_NextClick(TObject *) { MoveAndSelect(kNext); }
void TTableFrm::Button_PrevClick(TObject *) { MoveAndSelect(kPrev); }
void TTableFrm::Button_LastClick(TObject *) { MoveAndSelect(kLast); }

void TTableFrm::DefaultClick() {
  Hourglass h;
  // Emptied and repainted at once, so the old rows are gone from the screen while Default works.
  ListView1->ClearItems();
  ListView1->Repaint();
  Default();
  FillList();
  ShowEntry();
  UpdateButtons();
}

// Unlike DefaultClick, the list is not refilled: it stays empty, so UpdateButtons clears the edits
// and disables the moves.
void TTableFrm::ResetClick() {
  ListView1->ClearItems();
  ListView1->Repaint();
  Reset();
  UpdateButtons();
}

void TTableFrm::Button_InsertClick(TObject *) {
  // A duplicate is refused before anything is inserted; only a result of 1 counts as found.
  if (FindTyped() == 1) {
    MainFrm->Message("Already Exists!");
    return;
  }
  if (InsertTyped() != 1) {
    MainFrm->Message("Error");
    return;
  }
  // The row is read back from the current entry, not from the edits, so this counts on InsertTyped
  // leaving the new entry current.
  TListItem *it = AddRow();
  ShowEntry();
  it->SetSelected(true);
  ListView1->Repaint();
  ListView1->SetFocus();
  UpdateButtons();
}

void TTableFrm::Button_DeleteClick(TObject *) {
  TListItem *s = ListView1->Selected();
  // Makes the selected row's entry current, so that DeleteCurrent removes this one and not where a
  // move left the table.
  if (!s || Find(s->Caption()) != 1) return;
  DeleteCurrent();
  // Read before DeleteItem, after which s must not be used.
  const int a = s->Index();
  ListView1->DeleteItem(a);
  // Comes before the return for an empty list, so that deleting the last row also clears the edits
  // and disables the buttons.
  UpdateButtons();
  if (ListView1->ItemCount() == 0) return;
  // Selects the row above: after row 3 goes, row 2; after row 0 goes, the new row 0.
  ListView1->Item(a > 0 ? a - 1 : 0)->SetSelected(true);
  ShowEntry();
  ListView1->Repaint();
  ListView1->SetFocus();
}

void TTableFrm::Button_SetNameClick(TObject *) {
  TListItem *s = ListView1->Selected();
  if (!s || Find(s->Caption()) != 1) return;
  RenameCurrent();
  ShowEntry();
  // Sub-items count from the column after the caption, hence the minus one: the tag's name is
  // column 2 and sub-item 1. The name is reread from the table, so the list shows what it holds,
  // not what was typed.
  if (HasCurrent()) s->SetSubItem(static_cast<int>(NameColumn()) - 1, Row()[NameColumn()]);
  ListView1->Repaint();
}

// ---- tags ----

std::vector<std::pair<std::string, int>> TTag_Frm::Columns() const {
  // The order must match Row and Details, and "Name" must stay at the index NameColumn gives, 2.
  return {{"Code", 80}, {"Mask", 80}, {"Name", 300}, {"VR", 40}, {"MinVM", 70}, {"MaxVM", 70}, {"DivideVM", 70}};
}

int TTag_Frm::Move(int Where) {
  switch (Where) {
    case kFirst: return Dicom->MoveFirstTag();
    case kNext: return Dicom->MoveNextTag();
    case kPrev: return Dicom->MovePrevTag();
    default: return Dicom->MoveLastTag();
  }
}

std::vector<std::string> TTag_Frm::Row() {
  yorlvcl::TYORLDICOMTag *t = Dicom->CurrentTag();
  return {Hex(t->Code()), Hex(t->Mask()), t->Name(), VRCodeText(t->VR()), std::to_string(t->MinVM()),
          std::to_string(t->MaxVM()), std::to_string(t->DivideVM())};
}

void TTag_Frm::ShowEntry() {
  if (!HasCurrent()) return;
  const std::vector<std::string> row = Row();
  const std::vector<TEdit *> edits = Details();
  // Edits and columns are paired by index, so Details may not be longer than Row.
  for (size_t i = 0; i < edits.size(); ++i) edits[i]->SetText(row[i]);
}

// Captions are hex without a prefix. One that does not parse counts as not found, where HexText
// would raise an exception.
int TTag_Frm::Find(const std::string &Caption) {
  int64_t code;
  return TryStrToInt64("0x" + Caption, code) ? Dicom->FindTag(static_cast<uint32_t>(code)) : 0;
}

int TTag_Frm::FindTyped() { return Dicom->FindTag(HexText(Edit_Code->Text())); }

// All texts are converted before InsertTag is called, so a malformed number raises its exception
// with the table untouched.
int TTag_Frm::InsertTyped() {
  return Dicom->InsertTag(HexText(Edit_Code->Text()), HexText(Edit_Mask->Text()), Edit_Name->Text(),
                          VRTextCode(Edit_VR->Text()), Decimal(Edit_MinVM->Text()), Decimal(Edit_MaxVM->Text()),
                          Decimal(Edit_DivideVM->Text()));
}

std::vector<TEdit *> TTag_Frm::Details() {
  return {Edit_Code, Edit_Mask, Edit_Name, Edit_VR, Edit_MinVM, Edit_MaxVM, Edit_DivideVM};
}

}  // namespace dicomdemo

using dicomdemo::TTableFrm;
using dicomdemo::TTag_Frm;
// The strings are the names by which controls and events are bound to members, so they must stay
// in step with the form's definition. Those shared by the family are published here, the tag
// form's own below.
VCL_IMPLEMENT_CLASS(TTableFrm, {},
                    {PublishedMethod<&TTableFrm::FormCreate, TNotifyEvent>("FormCreate"),
                     PublishedMethod<&TTableFrm::ListView1Change, TLVSelectItemEvent>("ListView1Change"),
                     PublishedMethod<&TTableFrm::Button_FirstClick, TNotifyEvent>("Button_FirstClick"),
                     PublishedMethod<&TTableFrm::Button_NextClick, TNotifyEvent>("Button_NextClick"),
                     PublishedMethod<&TTableFrm::Button_PrevClick, TNotifyEvent>("Button_PrevClick"),
                     PublishedMethod<&TTableFrm::Button_LastClick, TNotifyEvent>("Button_LastClick"),
                     PublishedMethod<&TTableFrm::Button_InsertClick, TNotifyEvent>("Button_InsertClick"),
                     PublishedMethod<&TTableFrm::Button_DeleteClick, TNotifyEvent>("Button_DeleteClick"),
                     PublishedMethod<&TTableFrm::Button_SetNameClick, TNotifyEvent>("Button_SetNameClick")},
                    {PublishedField<&TTableFrm::ListView1>("ListView1"),
                     PublishedField<&TTableFrm::Button_First>("Button_First"),
                     PublishedField<&TTableFrm::Button_Next>("Button_Next"),
                     PublishedField<&TTableFrm::Button_Prev>("Button_Prev"),
                     PublishedField<&TTableFrm::Button_Last>("Button_Last"),
                     PublishedField<&TTableFrm::Button_Insert>("Button_Insert"),
                     PublishedField<&TTableFrm::Button_Delete>("Button_Delete"),
                     PublishedField<&TTableFrm::Button_SetName>("Button_SetName"),
                     PublishedField<&TTableFrm::Label1>("Label1")})
VCL_IMPLEMENT_CLASS(TTag_Frm, {},
                    {PublishedMethod<&TTag_Frm::Button_DefaultTagClick, TNotifyEvent>("Button_DefaultTagClick"),
                     PublishedMethod<&TTag_Frm::Button_ResetTagClick, TNotifyEvent>("Button_ResetTagClick")},
                    {PublishedField<&TTag_Frm::Edit_Code>("Edit_Code"), PublishedField<&TTag_Frm::Edit_Mask>("Edit_Mask"),
                     PublishedField<&TTag_Frm::Edit_Name>("Edit_Name"), PublishedField<&TTag_Frm::Edit_VR>("Edit_VR"),
                     PublishedField<&TTag_Frm::Edit_MinVM>("Edit_MinVM"),
                     PublishedField<&TTag_Frm::Edit_MaxVM>("Edit_MaxVM"),
                     PublishedField<&TTag_Frm::Edit_DivideVM>("Edit_DivideVM"),
                     PublishedField<&TTag_Frm::Edit_NewTagName>("Edit_NewTagName"),
                     PublishedField<&TTag_Frm::Button_DefaultTag>("Button_DefaultTag"),
                     PublishedField<&TTag_Frm::Button_ResetTag>("Button_ResetTag")})
