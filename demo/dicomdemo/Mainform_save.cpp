// The main window's saving, option forms, conformance test, information
// boxes and help; and the program's forms.
#include <yx/yxplatform.h>

#include <cstdio>
#include <string>

#include "About.h"
#include "Edvl_frm.h"
#include "Elem_frm.h"
#include "Iod_form.h"
#include "Ldop_frm.h"
#include "Mainform.h"
#include "Mdul_frm.h"
#include "Svop_frm.h"
#include "Tag_form.h"
#include "Uid_form.h"
#include "Vr_form.h"

using namespace vcl;

namespace dicomdemo {

// Creates the program's forms and handles saving, the option forms, the conformance test and the
// data set information. The main form is created first, since in VCL the first form made through
// Application becomes the main form. Saving joins the option fields into one flags word and passes
// it to the component with the file name. The conformance test reports through an event, whose
// handler can switch further reports off.
void CreateForms() {
  Application->CreateForm(MainFrm);
  Application->CreateForm(InsertModule_Frm);
  Application->CreateForm(AboutFrm);
  Application->CreateForm(EditValue_Frm);
  Application->CreateForm(InsertElement_Frm);
  Application->CreateForm(IOD_Frm);
  Application->CreateForm(LoadOptions_Frm);
  Application->CreateForm(SaveOptions_Frm);
  Application->CreateForm(Tag_Frm);
  Application->CreateForm(UID_Frm);
  Application->CreateForm(VR_Frm);
}

// Adds two bits to what EncodingFlags gives: group lengths at 0 and length encoding at 1 together
// add 0xC0. An option of -1, meaning no button chosen, adds neither.
int TMainFrm::SaveFlags() const {
  int f = EncodingFlags(SaveMetaHeader, SaveTransferSyntax, SaveVR);
  if (SaveGroupLengths == 0) f |= 0x40;
  if (SaveLengthEncoding == 1) f |= 0x80;
  return f;
}

void TMainFrm::File_SaveClick(TObject *) {
  YORLDicom1->SetEnableMethodErrors(false);
  SaveDialog1->SetFilter("DICOM Files|*.dic");
  SaveDialog1->SetTitle("Save a DICOM File");
  if (SaveDialog1->Execute()) {
    const std::string file = SaveDialog1->FileName();
    int r;
    {
      // The inner block ends the Hourglass before the caption changes or a message box waits for
      // the user.
      Hourglass h;
      r = YORLDicom1->SaveDS(file, static_cast<uint16_t>(SaveFlags()));
    }
    // Built from SavedCaption, not from the present title, so file names don't pile up after
    // several saves.
    if (r == 1) SetCaption(SavedCaption + " - " + file);
    else Message("Error " + std::to_string(r) + " saveing file!");
  }
  YORLDicom1->SetEnableMethodErrors(true);
}

void TMainFrm::Options_LoadClick(TObject *) {
  YORLDicom1->SetEnableMethodErrors(false);
  LoadOptions_Frm->ShowModal();
  YORLDicom1->SetEnableMethodErrors(true);
}

void TMainFrm::Options_SaveClick(TObject *) {
  YORLDicom1->SetEnableMethodErrors(false);
  SaveOptions_Frm->ShowModal();
  YORLDicom1->SetEnableMethodErrors(true);
}

void TMainFrm::Options_ConformanceTestClick(TObject *) {
  // Switched on for every run, because Cancel in an earlier run may have switched it off.
  YORLDicom1->SetEnableConformanceStatus(true);
  Hourglass h;
  YORLDicom1->ConformanceTestDS();
}

void TMainFrm::YORLDicom1ConformanceStatus(TObject *, int Flags) {
  static const struct {
    int flag;
    const char *text;
  } findings[] = {{1, "Unknown Class"},   {2, "Unknown Tag"},     {4, "Unknown VR"},        {8, "Error in VR"},
                  {16, "Error in MinVM"}, {32, "Error in MaxVM"}, {64, "Error in DivideVM"}, {128, "Error in Image"}};
  const char *text = nullptr;
  // Compares for equality, not bit by bit: 16 finds its text, while a combined value such as 3
  // finds none and is passed over.
  for (const auto &f : findings)
    if (f.flag == Flags) text = f.text;
  if (!text) return;
  TDICOMDSElement *e = YORLDicom1->CurrentElement();
  char tag[16];
  // The high half is the group and the low half the element: 0x00100020 prints as 0010:0020.
  // Without a current element it prints 0000:0000.
  std::snprintf(tag, sizeof tag, "%04X:%04X", e ? e->Tag() >> 16 : 0u, e ? e->Tag() & 0xFFFFu : 0u);
  if (Application->MessageBox(std::string(text) + "\nTag: " + tag, "Non-Standard Element", MB_OKCANCEL) == IDCANCEL)
    YORLDicom1->SetEnableConformanceStatus(false);
}

void TMainFrm::DataSet_DataSetInfoClick(TObject *) {
  // Errors are on here, unlike in the other handlers, so that a failing call raises the exception
  // caught below instead of needing a check after each step.
  YORLDicom1->SetEnableMethodErrors(true);
  try {
    YORLDicom1->GetInfoDS();
    YORLDicom1->FindClassIOD(YORLDicom1->InfoClass());
    char flags[16];
    std::snprintf(flags, sizeof flags, "%X", static_cast<unsigned>(YORLDicom1->InfoFlags()));
    Message("Class: " + YORLDicom1->CurrentIOD()->Name() + "\nFlags: $" + flags);
  } catch (yorlvcl::EYORLDicomError &) {
    Message("Error getting Data Set Info");
  }
}

void TMainFrm::Help_AboutClick(TObject *) { AboutFrm->ShowModal(); }

void TMainFrm::Help_YORLontheWebClick(TObject *) {
  Hourglass h;
  ShellExecuteA(Handle(), "open", HelpAddress.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace dicomdemo
