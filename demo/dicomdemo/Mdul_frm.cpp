// Insert Module: the modules of the data set's class; the chosen one goes
// into the data set and into the tree as a last top-level node.
#include "Mdul_frm.h"

#include <cstdint>

#include "Mainform.h"

using namespace vcl;

namespace dicomdemo {

// Offers the modules of the data set's class in a list and inserts the chosen one. Showing the
// form fetches the component from the main window and fills the list, so that must happen before
// OK is handled. OK first looks for the module among the tree's top-level nodes, then inserts it
// into the data set, and only then adds its node and elements, so a refused insert leaves the tree
// unchanged.
TInsertModule_Frm *InsertModule_Frm = nullptr;

namespace {
// A module code travels in the list's object slot as a pointer-sized number. It must only be
// turned back with ObjectCode, never followed as a pointer.
TObject *CodeObject(uint32_t Code) { return reinterpret_cast<TObject *>(static_cast<uintptr_t>(Code)); }
uint32_t ObjectCode(TObject *Object) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Object)); }
}  // namespace

void TInsertModule_Frm::FormCreate(TObject *) {
  HandleNeeded();
  SetClientSize(313, 108);
}

void TInsertModule_Frm::FormShow(TObject *) {
  Dicom = MainFrm->YORLDicom1;
  Dicom->GetInfoDS();
  // Emptied on each show, because the class may differ from the last time.
  ComboBox_Module->Items()->Clear();
  if (Dicom->FindClassIOD(Dicom->InfoClass()) == 1 && Dicom->MoveChildIOD() == 1) {
    do {
      yorlvcl::TDICOMIODItem *e = Dicom->CurrentIOD();
      if (e->nType() == 1) ComboBox_Module->Items()->AddObject(e->Name(), CodeObject(e->Code()));
    } while (Dicom->MoveNextIOD(true) == 1);
  }
  // An empty list gets -1, which OKBtnClick turns down.
  ComboBox_Module->SetItemIndex(ComboBox_Module->Items()->Count() > 0 ? 0 : -1);
}

void TInsertModule_Frm::OKBtnClick(TObject *) {
  TMainFrm *main = MainFrm;
  const int i = ComboBox_Module->ItemIndex();
  if (i < 0) {
    // mrNone keeps the modal form open, so the user can choose again or cancel.
    SetModalResult(mrNone);
    return;
  }
  const uint32_t code = ObjectCode(ComboBox_Module->Items()->Objects(i));
  TTreeNodes *nodes = main->TreeView1->Items();
  const int count = main->CountModuleNodes();
  // The tree stands for the data set here: each top-level node's Data is compared with the chosen
  // code.
  for (int n = 0; n < count; ++n)
    if (ObjectCode(static_cast<TObject *>(nodes->Root(n)->Data())) == code) {
      main->Message("Already Exists!");
      SetModalResult(mrNone);
      return;
    }
  if (Dicom->InsertModule(code, true) != 1) {
    main->Message("Error Inserting Module!");
    return;
  }
  // Taken right after the insert, which is relied on to leave the new module current.
  TDICOMDSModule *m = Dicom->CurrentModule();
  const uint32_t module = m->Module();
  std::string name;
  if (Dicom->FindModuleIOD(Dicom->InfoClass(), code) == 1) name = Dicom->CurrentIOD()->Name();
  // The code goes into Data in the same form as in FillModuleTree, so the duplicate check above
  // and the delete command can read it.
  TTreeNode *node = nodes->AddObject(nullptr, name, reinterpret_cast<void *>(static_cast<uintptr_t>(module)));
  node->SetImageIndex(kGlyphClosed);
  node->SetSelectedIndex(kGlyphClosed);
  for (uint32_t j = 0; j < m->ElementCount(); ++j) {
    Dicom->SetCurrentElement(m->Element(j)->hElement());
    AddElementNodes(*Dicom, *nodes, node, false);
  }
}

}  // namespace dicomdemo

using dicomdemo::TInsertModule_Frm;
// The strings are the names by which a VCL form's stored layout finds its handlers and controls,
// so renaming a member here means changing the layout too.
VCL_IMPLEMENT_CLASS(TInsertModule_Frm, {},
                    {PublishedMethod<&TInsertModule_Frm::FormCreate, TNotifyEvent>("FormCreate"),
                     PublishedMethod<&TInsertModule_Frm::FormShow, TNotifyEvent>("FormShow"),
                     PublishedMethod<&TInsertModule_Frm::OKBtnClick, TNotifyEvent>("OKBtnClick")},
                    {PublishedField<&TInsertModule_Frm::Bevel1>("Bevel1"),
                     PublishedField<&TInsertModule_Frm::Label_ModuleName>("Label_ModuleName"),
                     PublishedField<&TInsertModule_Frm::ComboBox_Module>("ComboBox_Module"),
                     PublishedField<&TInsertModule_Frm::OKBtn>("OKBtn"),
                     PublishedField<&TInsertModule_Frm::CancelBtn>("CancelBtn")})
