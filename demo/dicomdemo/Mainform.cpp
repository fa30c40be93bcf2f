// The DICOM demo's main window: opening, the two views of the data set and
// the display of the selected element.
#include "Mainform.h"

#include <yx/vcl/graphics.h>

#include <algorithm>
#include <string>

#include "Yxvclunt.h"

using namespace vcl;

namespace dicomdemo {

// Runs the window from file choice to element display. OpenDataSet loads a file into YORLDicom1
// and fills TreeView1 through BuildModuleTree or, when the class has no modules, BuildElementTree.
// Selecting a node leads to TreeView1Change, which makes the node's element the component's
// current one, and ShowElement then fills the edits and picks the memo or the image control. These
// routines share three pieces of state: the current element in YORLDicom1, the check mark of
// View_HighLevel that says which tree is shown, and the enabled state of File_Save that says
// whether a data set is open. That state has to be set before nodes are selected or cleared,
// because the change handler reads it.
TMainFrm *MainFrm = nullptr;

namespace {

// The VRs whose values ShowElement always lists as strings, without asking for bitmaps first. The
// list goes beyond character data: binary numbers such as FL, FD, SL and UL are in it too, since
// GetConvertValue turns them into text.
bool IsTextVR(uint16_t vr) {
  static const uint16_t text[] = {VRCode("AE"), VRCode("AS"), VRCode("AT"), VRCode("CS"), VRCode("DA"), VRCode("DS"), VRCode("DT"),
                                  VRCode("FD"), VRCode("FL"), VRCode("IS"), VRCode("LO"), VRCode("LT"), VRCode("PN"), VRCode("SH"),
                                  VRCode("SL"), VRCode("ST"), VRCode("TM"), VRCode("UI"), VRCode("UL"), VRCode("UT")};
  for (uint16_t t : text)
    if (t == vr) return true;
  return false;
}

// The VRs that may be listed as strings once BitmapCount has found no frame. OB and OW can hold
// pixel data, so ShowElement asks this only after the bitmap test; a VR in neither list ends in
// ShowBinaryValue.
bool IsWordVR(uint16_t vr) {
  return vr == VRCode("OB") || vr == VRCode("OW") || vr == VRCode("SQ") || vr == VRCode("SS") || vr == VRCode("UN") ||
         vr == VRCode("US");
}

}  // namespace

// Screen is tested in both the constructor and the destructor, so a scope without a screen object
// does nothing. The destructor sets crDefault, not a remembered cursor, so the first of several
// nested scopes to end brings the normal cursor back.
Hourglass::Hourglass() {
  if (Screen) Screen->SetCursor(crHourGlass);
}
Hourglass::~Hourglass() {
  if (Screen) Screen->SetCursor(crDefault);
}

void TMainFrm::Message(const std::string &Text) { Application->MessageBox(Text, Application->Title(), MB_OK); }

void TMainFrm::FormCreate(TObject *) {
  SavedCaption = Caption();
  // The value 2 stands for no choice: EncodingFlags(2, 2, 2) answers 0, so until an option is
  // changed a load passes no flag bits.
  LoadMetaHeader = LoadTransferSyntax = LoadVR = 2;
  SaveMetaHeader = SaveTransferSyntax = SaveVR = 2;
  SaveGroupLengths = 1;
  SaveLengthEncoding = 0;
  SaveCompression = 0;
  SavePhotometric = 2;
  SaveBitsPerPixel = 2;
  SaveQFactor = 2;
  HelpAddress = DICOMDEMO_HELP;
  YorlDialog1->SetEnableMethodErrors(false);
  YorlDialog1->SetPreviewEnabled(false);
  YORLDicom1->InitDS(0xFFFF, 0);
  ImageList1->SetHeight(16);
  ImageList1->SetWidth(16);
  ClearValuePanel();
  // Besides hiding the menus this disables File_Save, which keeps TreeView1Change idle until a
  // data set is loaded.
  ShowDataSetMenus(false);
  // the form file gives the outer size; the client is what the layout needs:
  // 694 x 449, widened to the edit and memo that reach 3 pixels further, so
  // that no control is cut at the right edge
  HandleNeeded();
  // These are minimums: the loop only raises them to the furthest right and bottom edge among the
  // form's direct children. A control whose right edge is at 697 makes the client area 697 wide,
  // while one ending at 500 changes nothing.
  int right = 694, bottom = 449;
  for (int i = 0; i < ControlCount(); ++i) {
    const RECT r = Controls(i)->BoundsRect();
    right = std::max<int>(right, r.right);
    bottom = std::max<int>(bottom, r.bottom);
  }
  SetClientSize(right, bottom);
}

// Empties the edits and the memo but not the image control; callers that leave an element pair it
// with ClearImage.
void TMainFrm::ClearValuePanel() {
  Edit_Tag->SetText("");
  Edit_VR->SetText("");
  Edit_Length->SetText("");
  Edit_ValueCount->SetText("");
  Memo_Values->Lines()->Clear();
}

// The enabled state of File_Save doubles as the mark that a data set is open, which
// TreeView1Change tests. Call this with true before building a tree and with false before tearing
// one down.
void TMainFrm::ShowDataSetMenus(bool Visible) {
  for (TMenuItem *m : {Options_ConformanceTest, File_Save, File_Close, ViewMenu, DataSetMenu, ImageMenu,
                       ProcessingMenu, Options_N2})
    m->SetVisible(Visible);
  File_Save->SetEnabled(Visible);
}

// Sets every entry of the bitmap list to null, and does nothing when the control shows no bitmap.
// The count is read once and the walk goes from the last index down, for example 2, 1, 0 for three
// frames, so the indexes still to come stay valid even if an entry drops out of the list.
void TMainFrm::ClearImage(yorlvcl::TYORLImage *Image) {
  if (!Image->GetBitmap()) return;
  for (int i = static_cast<int>(Image->BitmapListCount()) - 1; i >= 0; --i) {
    Image->SetBitmapListIndex(static_cast<uint32_t>(i));
    Image->SetBitmap(nullptr);
  }
}

// Clears all eight marks so that the caller can check a single one afterwards; the frame routines
// check Image_Normal.
void TMainFrm::UncheckZoomItems() {
  for (TMenuItem *m : {Image_Normal, Image_Fit, Image_ZoomIn, Image_ZoomIn2x, Image_ZoomIn4X, Image_ZoomOut,
                       Image_ZoomOut2X, Image_ZoomOut4X})
    m->SetChecked(false);
}

// Each option owns two bits, and a value other than 0 or 1 adds neither. The VR pair runs the
// other way round from the first two: 0 gives the higher bit 0x20 and 1 the lower bit 0x10. For
// example, (0, 1, 0) gives 0x01 | 0x08 | 0x20 = 0x29.
int EncodingFlags(int MetaHeader, int TransferSyntax, int VR) {
  int f = 0;
  if (MetaHeader == 0) f |= 0x01;
  if (MetaHeader == 1) f |= 0x02;
  if (TransferSyntax == 0) f |= 0x04;
  if (TransferSyntax == 1) f |= 0x08;
  if (VR == 0) f |= 0x20;
  if (VR == 1) f |= 0x10;
  return f;
}

int TMainFrm::LoadFlags() const { return EncodingFlags(LoadMetaHeader, LoadTransferSyntax, LoadVR); }

void TMainFrm::File_OpenClick(TObject *) {
  YORLDicom1->SetEnableMethodErrors(false);
  YorlDialog1->SetUIFlags(480);
  YorlDialog1->SetUserFilter("DICOM Files|*.dic");
  YorlDialog1->SetDialogTitle("Load a DICOM File");
  // Any answer but 1 ends the command here, with the open data set, the tree and the caption left
  // as they are.
  if (YorlDialog1->FileOpen(this) != 1) return;
  OpenDataSet(YorlDialog1->FileNameText());
}

// Expects a full file name and can be called without the dialog. The old image goes first and the
// load follows; only a status of 1 leads on to the new caption, the menus and the tree.
void TMainFrm::OpenDataSet(const std::string &file) {
  YORLDicom1->SetEnableMethodErrors(false);
  ClearImage(YORLImage1);
  int r;
  {
    // The inner scope ends the hourglass before the error box below can open, so the user does not
    // meet a modal message under a busy cursor.
    Hourglass h;
    ImageMenu->SetVisible(false);
    ProcessingMenu->SetVisible(false);
    r = YORLDicom1->LoadDS(file, LoadFlags());
  }
  if (r != 1) {
    Message("Error " + std::to_string(r) + " loading file!\nNot a DICOM File!");
    return;
  }
  // SavedCaption is the title as it was at creation, without a file name, so opening a second file
  // replaces the first name instead of adding to it.
  SetCaption(SavedCaption + " - " + file);
  // This has to come before the tree is built: it enables File_Save, and without that
  // TreeView1Change would ignore the selection of the first node.
  ShowDataSetMenus(true);
  Hourglass h;
  BuildModuleTree();
}

// Fills the tree with modules and their elements, and falls back to the element tree if there are
// none. The control is disabled and its updates are held during the fill; on success method errors
// are switched back on at the end.
void TMainFrm::BuildModuleTree() {
  TreeView1->SetEnabled(false);
  TreeView1->Items()->BeginUpdate();
  TreeView1->Items()->Clear();
  YORLDicom1->SetEnableMethodErrors(false);
  // With no module found, BuildElementTree takes over and sets the check marks for the low-level
  // view itself. It brackets its work in its own BeginUpdate and EndUpdate, so the pair opened
  // here still needs its own EndUpdate before the return.
  if (FillModuleTree(*YORLDicom1, *TreeView1->Items()) == 0) {
    Message("Error - No Modules in this Data Set!");
    BuildElementTree();
    TreeView1->SetEnabled(true);
    TreeView1->Items()->EndUpdate();
    return;
  }
  TreeView1->Items()->EndUpdate();
  // The check marks must be right before the first node is selected below, because NodeIsModule
  // reads View_HighLevel to tell a module from a top-level element.
  View_LowLevel->SetChecked(false);
  View_HighLevel->SetChecked(true);
  YORLDicom1->SetEnableMethodErrors(true);
  TreeView1->SetEnabled(true);
  if (TTreeNode *first = TreeView1->Items()->GetFirstNode()) TreeView1->SetSelected(first);
  // The focus moves to Edit_Tag and back, ending on the tree. The tree was enabled above, as a
  // disabled window cannot take the keyboard focus.
  Edit_Tag->SetFocus();
  TreeView1->SetFocus();
}

// Fills the tree with the elements themselves, one top-level node for each element on the root
// level. The check marks move to the low-level view only once the fill has succeeded.
void TMainFrm::BuildElementTree() {
  TreeView1->Items()->BeginUpdate();
  TreeView1->SetEnabled(false);
  TreeView1->Items()->Clear();
  YORLDicom1->SetEnableMethodErrors(false);
  if (!FillElementTree(*YORLDicom1, *TreeView1->Items())) {
    Message("Error Reading Data Set!");
    TreeView1->Items()->EndUpdate();
    return;
  }
  TreeView1->Items()->EndUpdate();
  // Set before the selection below, so that the top-level nodes are taken for elements and not for
  // modules.
  View_LowLevel->SetChecked(true);
  View_HighLevel->SetChecked(false);
  YORLDicom1->SetEnableMethodErrors(true);
  TreeView1->SetEnabled(true);
  if (TTreeNode *first = TreeView1->Items()->GetFirstNode()) TreeView1->SetSelected(first);
  Edit_Tag->SetFocus();
  TreeView1->SetFocus();
}

void TMainFrm::View_LowLevelClick(TObject *) {
  // Choosing the view already shown does nothing, which spares a rebuild and keeps the selection.
  if (View_LowLevel->Checked()) return;
  // The low-level tree has no module nodes, so the command to insert a module and the menu item
  // DataSet_N4 go away with them; View_HighLevelClick brings both back.
  DataSet_InsertModule->SetVisible(false);
  DataSet_N4->SetVisible(false);
  TreeView1->Items()->Clear();
  {
    Hourglass h;
    BuildElementTree();
  }
  if (TTreeNode *first = TreeView1->Items()->GetFirstNode()) {
    // An element node carries its element's pointer in Data. ShowElement takes only the label from
    // the node and everything else from the current element, so the current element has to be set
    // first.
    YORLDicom1->SetCurrentElement(static_cast<DICOMELEMENT *>(first->Data()));
    if (TTreeNode *s = TreeView1->Selected()) ShowElement(s->Text());
  }
}

void TMainFrm::View_HighLevelClick(TObject *) {
  if (View_HighLevel->Checked()) return;
  {
    Hourglass h;
    DataSet_InsertModule->SetVisible(true);
    DataSet_N4->SetVisible(true);
    BuildModuleTree();
    if (TTreeNode *first = TreeView1->Items()->GetFirstNode()) TreeView1->SetSelected(first);
    Edit_Tag->SetFocus();
    TreeView1->SetFocus();
  }
  // A module is a group of elements with no value of its own, so the panel and the image are
  // emptied after the switch.
  ClearImage(YORLImage1);
  ClearValuePanel();
}

// A top-level node is a module only in the high-level view; in the low-level view it is an
// element. A node with a parent is an element in both, and null answers false.
bool TMainFrm::NodeIsModule(TTreeNode *Node) const {
  return Node && !Node->Parent() && View_HighLevel->Checked();
}

void TMainFrm::TreeView1Change(TObject *, TTreeNode *Node) {
  // Leaves out changes without a node, changes for a node that is not the selected one, and
  // changes while no data set is open. The last case matters in File_CloseClick, where the nodes
  // outlive the data set for a moment.
  if (!Node || Node != TreeView1->Selected() || !File_Save->Enabled()) return;
  ClearImage(YORLImage1);
  ClearValuePanel();
  ImageMenu->SetVisible(false);
  ProcessingMenu->SetVisible(false);
  // A module node sets no current element: the panel stays empty and the DataSet menu offers
  // deleting the module in place of editing or deleting an element.
  if (NodeIsModule(Node)) {
    DataSet_DeleteModule->SetVisible(true);
    DataSet_N3->SetVisible(false);
    DataSet_EditValue->SetVisible(false);
    DataSet_DeleteElement->SetVisible(false);
    return;
  }
  DataSet_DeleteModule->SetVisible(false);
  DataSet_N3->SetVisible(true);
  DataSet_EditValue->SetVisible(true);
  DataSet_DeleteElement->SetVisible(true);
  // a node of the data set just replaced, met while the tree is cleared,
  // has no element any more
  const bool errors = YORLDicom1->EnableMethodErrors();
  YORLDicom1->SetEnableMethodErrors(false);
  // Both halves are needed: ShowElement uses CurrentElement() without a null test, so it may run
  // only when the component took the pointer and really has a current element.
  const bool live = YORLDicom1->SetCurrentElement(static_cast<DICOMELEMENT *>(Node->Data())) &&
                    YORLDicom1->CurrentElement();
  YORLDicom1->SetEnableMethodErrors(errors);
  if (live) ShowElement(Node->Text());
}

// Acts as if the edit command had been chosen from the menu, passing the menu item as Sender.
// Nothing happens without a selection, on a module node or when the item has no handler.
void TMainFrm::TreeView1DblClick(TObject *) {
  TTreeNode *n = TreeView1->Selected();
  if (n && !NodeIsModule(n) && DataSet_EditValue->OnClick) DataSet_EditValue->OnClick(DataSet_EditValue);
}

// Requires a current element. NodeText serves only for the tag line; the VR, length, count and
// value come from YORLDicom1. Method errors are off while the values are read and on when it
// returns, whatever they were before.
void TMainFrm::ShowElement(const std::string &NodeText) {
  TDICOMDSElement *e = YORLDicom1->CurrentElement();
  Edit_Tag->SetText(TagText(e->Tag(), NodeText));
  YORLDicom1->SetEnableMethodErrors(false);
  const uint16_t vr = e->VR();
  // FindVR has to succeed before CurrentVR is read, as the lookup is what makes the VR current. If
  // it fails, the field shows the code with "Unknown", for example "US - Unknown".
  Edit_VR->SetText(VRCodeText(vr) + " - " + (YORLDicom1->FindVR(vr) == 1 ? YORLDicom1->CurrentVR()->Name() : "Unknown"));
  // an undefined length (a sequence, an item, encapsulated pixel data) is
  // named, not shown as its marker 0xFFFFFFFF; short enough for the field
  Edit_Length->SetText(e->Length() == 0xFFFFFFFFu ? "undef." : std::to_string(e->Length()));
  {
    Hourglass h;
    Edit_ValueCount->SetText(std::to_string(YORLDicom1->ValueCount()));
  }
  // The order decides: text VRs go straight to the memo, then the number of frames counts, and
  // only without frames does the VR matter again. An OW element with one frame is drawn as an
  // image, while an OW element with none is listed as strings.
  if (IsTextVR(vr)) {
    ShowStringValues();
  } else {
    const int frames = YORLDicom1->BitmapCount();
    if (frames == 1) ShowSingleFrame();
    else if (frames >= 2) ShowFrames();
    else if (IsWordVR(vr)) ShowStringValues();
    else ShowBinaryValue();
  }
  YORLDicom1->SetEnableMethodErrors(true);
  // The menus follow what the image control really holds, not the VR, so they stay hidden when a
  // single frame could not be read.
  const bool image = YORLImage1->GetBitmap() != nullptr;
  ImageMenu->SetVisible(image);
  ProcessingMenu->SetVisible(image);
}

// Shows one memo line for each converted value; if the conversion fails the memo stays empty and
// no message appears. Method errors are on when it returns.
void TMainFrm::ShowStringValues() {
  YORLImage1->SetVisible(false);
  ClearImage(YORLImage1);
  Memo_Values->SetVisible(true);
  Memo_Values->Lines()->Clear();
  YORLDicom1->SetEnableMethodErrors(false);
  if (YORLDicom1->GetConvertValue() == 1)
    for (uint32_t i = 0; i < YORLDicom1->StringValueCount(); ++i) Memo_Values->Lines()->Add(YORLDicom1->StringValues(i));
  YORLDicom1->SetEnableMethodErrors(true);
}

void TMainFrm::ShowSingleFrame() {
  Hourglass h;
  Memo_Values->SetVisible(false);
  YORLImage1->SetVisible(true);
  Memo_Values->Lines()->Clear();
  ClearImage(YORLImage1);
  // The window's caption is kept across the read and put back straight after it, before the status
  // is tested, so it is restored on failure too.
  const std::string caption = Caption();
  const int r = YORLDicom1->GetBitmapValue(0, 0, 0);
  SetCaption(caption);
  if (r != 1) {
    Message("Error reading bitmap!");
    return;
  }
  YORLImage1->SetPaintSizeMode(yorlvcl::smNormal);
  // The new frame is painted at normal size, so the zoom marks are reset to match.
  UncheckZoomItems();
  Image_Normal->SetChecked(true);
  // the frame changes hands: the image control owns it from here
  YORLImage1->SetRefBitmap(true);
  YORLImage1->SetBitmap(YORLDicom1->Bitmap());
  YORLImage1->SetRefBitmap(false);
  // The data set lets go of the bitmap without any further step here, so that a single owner
  // remains; leaving it set would have two components holding the same one.
  YORLDicom1->SetBitmap(nullptr);
}

// Reads all the frames into the image control's list, each at its own frame number. The list and
// the memo are emptied first, so frames of the element shown before do not mix with the new ones.
void TMainFrm::ShowFrames() {
  Hourglass h;
  Memo_Values->SetVisible(false);
  YORLImage1->SetVisible(true);
  Memo_Values->Lines()->Clear();
  ClearImage(YORLImage1);
  const int n = YORLDicom1->BitmapCount();
  bool lastRead = false;
  for (int i = 0; i < n; ++i) {
    lastRead = YORLDicom1->GetBitmapValue(static_cast<uint32_t>(i), 0, 0) == 1;
    // A frame that cannot be read gives a message of its own and is skipped; the loop goes on with
    // the next one.
    if (!lastRead) {
      Message("Error reading bitmap list!");
      continue;
    }
    YORLImage1->SetPaintSizeMode(yorlvcl::smNormal);
    UncheckZoomItems();
    Image_Normal->SetChecked(true);
    YORLImage1->InsertBitmapListItem(static_cast<uint32_t>(i), YORLDicom1->Bitmap());
    // Selecting the frame just inserted and repainting at once lets the user see each frame as it
    // arrives, since no message is processed by this loop.
    YORLImage1->SetBitmapListIndex(static_cast<uint32_t>(i));
    YORLImage1->ForceRepaint();
  }
  // The loop leaves the last frame selected, so the display goes back to the first: with three
  // frames the index goes from 2 to 0. This happens only if the final read succeeded.
  if (lastRead) YORLImage1->SetBitmapListIndex(0);
}

// The last resort for a VR in neither list and without frames: the raw bytes go into the memo as
// characters.
void TMainFrm::ShowBinaryValue() {
  Memo_Values->SetVisible(true);
  YORLImage1->SetVisible(false);
  Memo_Values->Lines()->Clear();
  ClearImage(YORLImage1);
  const uint32_t length = YORLDicom1->CurrentElement()->Length();
  // An empty value leaves the memo blank without asking for any bytes, and a failed read ends the
  // same way.
  if (length == 0 || YORLDicom1->GetBinaryValue(length) != 1) return;
  std::string text = Memo_Values->Lines()->Text();
  for (uint32_t i = 0; i < YORLDicom1->BinaryValueCount(); ++i) {
    const uint8_t b = YORLDicom1->BinaryValues(i);
    // A zero byte adds only its space, because a zero character would end the text in a Windows
    // edit control. The bytes 0x41, 0x00, 0x42 become "A", two spaces, "B" and a space.
    if (b) text += static_cast<char>(b);
    text += ' ';
  }
  // The text is built in full and handed over once, so the memo is not updated for each byte.
  Memo_Values->Lines()->SetText(text);
}

void TMainFrm::File_CloseClick(TObject *) {
  Hourglass h;
  SetCaption(SavedCaption);
  // This comes before the data set is reset and the nodes are cleared: with File_Save disabled,
  // TreeView1Change returns early and does not follow the element pointers that the nodes still
  // carry.
  ShowDataSetMenus(false);
  ClearValuePanel();
  YORLDicom1->ResetDS();
  TreeView1->Items()->Clear();
  ClearImage(YORLImage1);
}

// Terminate asks the message loop to end, so this handler still returns normally.
void TMainFrm::File_ExitClick(TObject *) { Application->Terminate(); }

}  // namespace dicomdemo

using dicomdemo::TMainFrm;
// Ties the names used in the form file to the members of the class: first the handlers, then the
// components. The strings must match the form file, so renaming a member means keeping both in
// step, and a new handler or component needs an entry here as well as its declaration. The event
// type of an entry has to fit the handler's parameters: TreeView1Change receives a node and is
// therefore a TTVChangedEvent, while a plain click is a TNotifyEvent.
VCL_IMPLEMENT_CLASS(
    TMainFrm, {},
    {PublishedMethod<&TMainFrm::FormCreate, TNotifyEvent>("FormCreate"),
     PublishedMethod<&TMainFrm::File_OpenClick, TNotifyEvent>("File_OpenClick"),
     PublishedMethod<&TMainFrm::File_CloseClick, TNotifyEvent>("File_CloseClick"),
     PublishedMethod<&TMainFrm::File_ExitClick, TNotifyEvent>("File_ExitClick"),
     PublishedMethod<&TMainFrm::View_LowLevelClick, TNotifyEvent>("View_LowLevelClick"),
     PublishedMethod<&TMainFrm::View_HighLevelClick, TNotifyEvent>("View_HighLevelClick"),
     PublishedMethod<&TMainFrm::TreeView1Change, TTVChangedEvent>("TreeView1Change"),
     PublishedMethod<&TMainFrm::TreeView1DblClick, TNotifyEvent>("TreeView1DblClick"),
     PublishedMethod<&TMainFrm::DataSet_EditValueClick, TNotifyEvent>("DataSet_EditValueClick"),
     PublishedMethod<&TMainFrm::DataSet_InsertElementClick, TNotifyEvent>("DataSet_InsertElementClick"),
     PublishedMethod<&TMainFrm::DataSet_DeleteElementClick, TNotifyEvent>("DataSet_DeleteElementClick"),
     PublishedMethod<&TMainFrm::DataSet_InsertModuleClick, TNotifyEvent>("DataSet_InsertModuleClick"),
     PublishedMethod<&TMainFrm::DataSet_DeleteModuleClick, TNotifyEvent>("DataSet_DeleteModuleClick"),
     PublishedMethod<&TMainFrm::Table_ElementTagClick, TNotifyEvent>("Table_ElementTagClick"),
     PublishedMethod<&TMainFrm::Table_UniqueIdentifiersClick, TNotifyEvent>("Table_UniqueIdentifiersClick"),
     PublishedMethod<&TMainFrm::Table_ValueRepresentationsClick, TNotifyEvent>("Table_ValueRepresentationsClick"),
     PublishedMethod<&TMainFrm::Table_InformationObjectDefinitionsClick, TNotifyEvent>(
         "Table_InformationObjectDefinitionsClick"),
     PublishedMethod<&TMainFrm::ImageMenuClick, TNotifyEvent>("ImageMenuClick"),
     PublishedMethod<&TMainFrm::Image_NormalClick, TNotifyEvent>("Image_NormalClick"),
     PublishedMethod<&TMainFrm::Image_FitClick, TNotifyEvent>("Image_FitClick"),
     PublishedMethod<&TMainFrm::Image_ZoomIn2xClick, TNotifyEvent>("Image_ZoomIn2xClick"),
     PublishedMethod<&TMainFrm::Image_ZoomIn4XClick, TNotifyEvent>("Image_ZoomIn4XClick"),
     PublishedMethod<&TMainFrm::Image_ZoomOut2XClick, TNotifyEvent>("Image_ZoomOut2XClick"),
     PublishedMethod<&TMainFrm::Image_ZoomOut4XClick, TNotifyEvent>("Image_ZoomOut4XClick"),
     PublishedMethod<&TMainFrm::Image_FirstFrameClick, TNotifyEvent>("Image_FirstFrameClick"),
     PublishedMethod<&TMainFrm::Image_NextFrameClick, TNotifyEvent>("Image_NextFrameClick"),
     PublishedMethod<&TMainFrm::Image_PreviousFrameClick, TNotifyEvent>("Image_PreviousFrameClick"),
     PublishedMethod<&TMainFrm::Image_LastFrameClick, TNotifyEvent>("Image_LastFrameClick"),
     PublishedMethod<&TMainFrm::ProcessingMenuClick, TNotifyEvent>("ProcessingMenuClick"),
     PublishedMethod<&TMainFrm::Processing_FlipClick, TNotifyEvent>("Processing_FlipClick"),
     PublishedMethod<&TMainFrm::Processing_ReverseClick, TNotifyEvent>("Processing_ReverseClick"),
     PublishedMethod<&TMainFrm::GrayScale81Click, TNotifyEvent>("GrayScale81Click"),
     PublishedMethod<&TMainFrm::GrayScale121Click, TNotifyEvent>("GrayScale121Click"),
     PublishedMethod<&TMainFrm::GrayScale161Click, TNotifyEvent>("GrayScale161Click"),
     PublishedMethod<&TMainFrm::Processing_InvertClick, TNotifyEvent>("Processing_InvertClick"),
     PublishedMethod<&TMainFrm::Processing_HistogramEqualizeClick, TNotifyEvent>("Processing_HistogramEqualizeClick"),
     PublishedMethod<&TMainFrm::Processing_StretchIntensityClick, TNotifyEvent>("Processing_StretchIntensityClick"),
     PublishedMethod<&TMainFrm::Processing_RotateClick, TNotifyEvent>("Processing_RotateClick"),
     PublishedMethod<&TMainFrm::Processing_ResizeClick, TNotifyEvent>("Processing_ResizeClick"),
     PublishedMethod<&TMainFrm::Processing_EffectsClick, TNotifyEvent>("Processing_EffectsClick"),
     PublishedMethod<&TMainFrm::Processing_SpatialFiltersClick, TNotifyEvent>("Processing_SpatialFiltersClick"),
     PublishedMethod<&TMainFrm::Processing_BinaryFiltersClick, TNotifyEvent>("Processing_BinaryFiltersClick"),
     PublishedMethod<&TMainFrm::Processing_HalftomeClick, TNotifyEvent>("Processing_HalftomeClick"),
     PublishedMethod<&TMainFrm::Processing_ColorResolutionClick, TNotifyEvent>("Processing_ColorResolutionClick"),
     PublishedMethod<&TMainFrm::Processing_WindowLevelClick, TNotifyEvent>("Processing_WindowLevelClick"),
     PublishedMethod<&TMainFrm::Processing_BrightnessClick, TNotifyEvent>("Processing_BrightnessClick"),
     PublishedMethod<&TMainFrm::Processing_ContrastClick, TNotifyEvent>("Processing_ContrastClick"),
     PublishedMethod<&TMainFrm::Processing_HueClick, TNotifyEvent>("Processing_HueClick"),
     PublishedMethod<&TMainFrm::Processing_SaturationClick, TNotifyEvent>("Processing_SaturationClick"),
     PublishedMethod<&TMainFrm::Processing_GammaCorrectClick, TNotifyEvent>("Processing_GammaCorrectClick"),
     PublishedMethod<&TMainFrm::Processing_IntensityDetectClick, TNotifyEvent>("Processing_IntensityDetectClick"),
     PublishedMethod<&TMainFrm::Processing_HistoContrastClick, TNotifyEvent>("Processing_HistoContrastClick"),
     PublishedMethod<&TMainFrm::Image_AnimationClick, TNotifyEvent>("Image_AnimationClick"),
     PublishedMethod<&TMainFrm::Image_AnimationLoopClick, TNotifyEvent>("Image_AnimationLoopClick"),
     PublishedMethod<&TMainFrm::YORLImage1Animate, yorlvcl::TAnimationEvent>("YORLImage1Animate"),
     PublishedMethod<&TMainFrm::YORLImage1Click, TNotifyEvent>("YORLImage1Click"),
     PublishedMethod<&TMainFrm::Image_ImageInfoClick, TNotifyEvent>("Image_ImageInfoClick"),
     PublishedMethod<&TMainFrm::File_SaveClick, TNotifyEvent>("File_SaveClick"),
     PublishedMethod<&TMainFrm::Options_LoadClick, TNotifyEvent>("Options_LoadClick"),
     PublishedMethod<&TMainFrm::Options_SaveClick, TNotifyEvent>("Options_SaveClick"),
     PublishedMethod<&TMainFrm::Options_ConformanceTestClick, TNotifyEvent>("Options_ConformanceTestClick"),
     PublishedMethod<&TMainFrm::YORLDicom1ConformanceStatus, yorlvcl::TConformanceStatusEvent>(
         "YORLDicom1ConformanceStatus"),
     PublishedMethod<&TMainFrm::DataSet_DataSetInfoClick, TNotifyEvent>("DataSet_DataSetInfoClick"),
     PublishedMethod<&TMainFrm::Help_AboutClick, TNotifyEvent>("Help_AboutClick"),
     PublishedMethod<&TMainFrm::Help_YORLontheWebClick, TNotifyEvent>("Help_YORLontheWebClick")},
    {PublishedField<&TMainFrm::Label1>("Label1"), PublishedField<&TMainFrm::Label2>("Label2"),
     PublishedField<&TMainFrm::TreeView1>("TreeView1"), PublishedField<&TMainFrm::Edit_Tag>("Edit_Tag"),
     PublishedField<&TMainFrm::Edit_VR>("Edit_VR"), PublishedField<&TMainFrm::Edit_Length>("Edit_Length"),
     PublishedField<&TMainFrm::Edit_ValueCount>("Edit_ValueCount"),
     PublishedField<&TMainFrm::Memo_Values>("Memo_Values"), PublishedField<&TMainFrm::YORLImage1>("YORLImage1"),
     PublishedField<&TMainFrm::YORLDicom1>("YORLDicom1"),
     PublishedField<&TMainFrm::YorlDialog1>("YorlDialog1"), PublishedField<&TMainFrm::ImageList1>("ImageList1"),
     PublishedField<&TMainFrm::SaveDialog1>("SaveDialog1"), PublishedField<&TMainFrm::MainMenu1>("MainMenu1"),
     PublishedField<&TMainFrm::File_Save>("File_Save"), PublishedField<&TMainFrm::File_Close>("File_Close"),
     PublishedField<&TMainFrm::ViewMenu>("ViewMenu"), PublishedField<&TMainFrm::View_LowLevel>("View_LowLevel"),
     PublishedField<&TMainFrm::View_HighLevel>("View_HighLevel"),
     PublishedField<&TMainFrm::DataSetMenu>("DataSetMenu"),
     PublishedField<&TMainFrm::DataSet_EditValue>("DataSet_EditValue"),
     PublishedField<&TMainFrm::DataSet_N3>("DataSet_N3"),
     PublishedField<&TMainFrm::DataSet_DeleteElement>("DataSet_DeleteElement"),
     PublishedField<&TMainFrm::DataSet_N4>("DataSet_N4"),
     PublishedField<&TMainFrm::DataSet_InsertModule>("DataSet_InsertModule"),
     PublishedField<&TMainFrm::DataSet_DeleteModule>("DataSet_DeleteModule"),
     PublishedField<&TMainFrm::ImageMenu>("ImageMenu"), PublishedField<&TMainFrm::ProcessingMenu>("ProcessingMenu"),
     PublishedField<&TMainFrm::Options_ConformanceTest>("Options_ConformanceTest"),
     PublishedField<&TMainFrm::Options_N2>("Options_N2"), PublishedField<&TMainFrm::Image_Normal>("Image_Normal"),
     PublishedField<&TMainFrm::Image_Fit>("Image_Fit"), PublishedField<&TMainFrm::Image_ZoomIn>("Image_ZoomIn"),
     PublishedField<&TMainFrm::Image_ZoomIn2x>("Image_ZoomIn2x"),
     PublishedField<&TMainFrm::Image_ZoomIn4X>("Image_ZoomIn4X"),
     PublishedField<&TMainFrm::Image_ZoomOut>("Image_ZoomOut"),
     PublishedField<&TMainFrm::Image_ZoomOut2X>("Image_ZoomOut2X"),
     PublishedField<&TMainFrm::Image_ZoomOut4X>("Image_ZoomOut4X"),
     PublishedField<&TMainFrm::Image_Animation>("Image_Animation"),
     PublishedField<&TMainFrm::Image_AnimationLoop>("Image_AnimationLoop"),
     PublishedField<&TMainFrm::Image_N7>("Image_N7"),
     PublishedField<&TMainFrm::Image_N8>("Image_N8"),
     PublishedField<&TMainFrm::Image_FirstFrame>("Image_FirstFrame"),
     PublishedField<&TMainFrm::Image_NextFrame>("Image_NextFrame"),
     PublishedField<&TMainFrm::Image_PreviousFrame>("Image_PreviousFrame"),
     PublishedField<&TMainFrm::Image_LastFrame>("Image_LastFrame"),
     PublishedField<&TMainFrm::Image_ImageInfo>("Image_ImageInfo"),
     PublishedField<&TMainFrm::Processing_WindowLevel>("Processing_WindowLevel")})
