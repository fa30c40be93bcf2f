// The DICOM demo's main window: the data set's module and element trees and
// the value panel.
#pragma once

#include <yx/vcl/comctrls.h>

#include <cstdint>
#include <string>

#include "Dicomvcl.h"

namespace dicomdemo {

using yorlvcl::TDICOMDSElement;
using yorlvcl::TDICOMDSModule;
using yorlvcl::TYORLDicom;

// Glyphs of the tree's image list.
enum : int { kGlyphLeaf = 0, kGlyphClosed = 1, kGlyphOpen = 2 };

// A VR code from its two letters, the first in the high byte.
constexpr uint16_t VRCode(const char (&Two)[3]) { return static_cast<uint16_t>((Two[0] << 8) | Two[1]); }

// The two letters of a VR code, "UN" for a code outside the demo's list.
std::string VRCodeText(uint16_t VR);
// A node's text: the tag's name from the tag table, or "Item".
std::string ElementText(TYORLDicom &DS, uint32_t Tag);
// "Tag: gggg:eeee - text"
std::string TagText(uint32_t Tag, const std::string &NodeText);

// The component's current element as a last child of Parent (a top-level
// node when null), with everything below it. With Siblings the elements
// after it on its level follow, and the walk ends on their parent. Siblings
// are walked in a loop and only depth recurses, so a sequence of many items
// costs no stack.
void AddElementNodes(TYORLDicom &DS, vcl::TTreeNodes &Nodes, vcl::TTreeNode *Parent, bool Siblings);
// The low-level tree: every element from the root; false when the data set
// has no root element.
bool FillElementTree(TYORLDicom &DS, vcl::TTreeNodes &Nodes);
// The module tree: one node per module of the data set's class with the
// module's elements below; answers the module count (0: nothing added).
int FillModuleTree(TYORLDicom &DS, vcl::TTreeNodes &Nodes);

}  // namespace dicomdemo

#include <yx/vcl/dialogs.h>
#include <yx/vcl/forms.h>
#include <yx/vcl/menus.h>
#include <yx/vcl/stdctrls.h>

#include "Dlgvcl.h"
#include "Yorlvcl.h"

namespace dicomdemo {

// The hourglass cursor for the life of a long step.
struct Hourglass {
  Hourglass();
  ~Hourglass();
};

// The bits of a meta header, byte order and VR choice (0, 1, or 2 for
// none) that loading and saving share.
int EncodingFlags(int MetaHeader, int TransferSyntax, int VR);

class TMainFrm : public vcl::TForm {
  VCL_CLASS(TMainFrm, vcl::TForm)
  explicit TMainFrm(vcl::TComponent *AOwner) : vcl::TForm(AOwner) {}

  vcl::TLabel *Label1 = nullptr, *Label2 = nullptr;
  vcl::TTreeView *TreeView1 = nullptr;
  vcl::TEdit *Edit_Tag = nullptr, *Edit_VR = nullptr, *Edit_Length = nullptr, *Edit_ValueCount = nullptr;
  vcl::TMemo *Memo_Values = nullptr;
  yorlvcl::TYORLImage *YORLImage1 = nullptr;
  TYORLDicom *YORLDicom1 = nullptr;
  yorlvcl::TYorlDialog *YorlDialog1 = nullptr;
  vcl::TImageList *ImageList1 = nullptr;
  vcl::TSaveDialog *SaveDialog1 = nullptr;
  vcl::TMainMenu *MainMenu1 = nullptr;
  vcl::TMenuItem *File_Save = nullptr, *File_Close = nullptr, *ViewMenu = nullptr, *View_LowLevel = nullptr,
                 *View_HighLevel = nullptr, *DataSetMenu = nullptr, *DataSet_EditValue = nullptr,
                 *DataSet_N3 = nullptr, *DataSet_DeleteElement = nullptr, *DataSet_N4 = nullptr,
                 *DataSet_InsertModule = nullptr, *DataSet_DeleteModule = nullptr, *ImageMenu = nullptr,
                 *ProcessingMenu = nullptr, *Options_ConformanceTest = nullptr, *Options_N2 = nullptr,
                 *Image_Normal = nullptr, *Image_Fit = nullptr, *Image_ZoomIn = nullptr, *Image_ZoomIn2x = nullptr,
                 *Image_ZoomIn4X = nullptr, *Image_ZoomOut = nullptr, *Image_ZoomOut2X = nullptr,
                 *Image_ZoomOut4X = nullptr, *Image_Animation = nullptr, *Image_AnimationLoop = nullptr,
                 *Image_N7 = nullptr, *Image_N8 = nullptr, *Image_FirstFrame = nullptr, *Image_NextFrame = nullptr,
                 *Image_PreviousFrame = nullptr, *Image_LastFrame = nullptr, *Image_ImageInfo = nullptr,
                 *Processing_WindowLevel = nullptr;

  std::string SavedCaption;
  int32_t LoadMetaHeader = 2, LoadTransferSyntax = 2, LoadVR = 2, SaveMetaHeader = 2, SaveTransferSyntax = 2,
          SaveVR = 2, SaveGroupLengths = 1, SaveLengthEncoding = 0, SaveCompression = 0, SavePhotometric = 2,
          SaveBitsPerPixel = 2, SaveQFactor = 2;

  // handlers
  void FormCreate(vcl::TObject *Sender);
  void File_OpenClick(vcl::TObject *Sender);
  void File_CloseClick(vcl::TObject *Sender);
  void File_ExitClick(vcl::TObject *Sender);
  void View_LowLevelClick(vcl::TObject *Sender);
  void View_HighLevelClick(vcl::TObject *Sender);
  void TreeView1Change(vcl::TObject *Sender, vcl::TTreeNode *Node);
  void TreeView1DblClick(vcl::TObject *Sender);

  // the Image menu
  void ImageMenuClick(vcl::TObject *Sender);
  void Image_NormalClick(vcl::TObject *Sender);
  void Image_FitClick(vcl::TObject *Sender);
  void Image_ZoomIn2xClick(vcl::TObject *Sender);
  void Image_ZoomIn4XClick(vcl::TObject *Sender);
  void Image_ZoomOut2XClick(vcl::TObject *Sender);
  void Image_ZoomOut4XClick(vcl::TObject *Sender);
  void Image_FirstFrameClick(vcl::TObject *Sender);
  void Image_NextFrameClick(vcl::TObject *Sender);
  void Image_PreviousFrameClick(vcl::TObject *Sender);
  void Image_LastFrameClick(vcl::TObject *Sender);
  // the Processing menu's commands without a dialog
  void ProcessingMenuClick(vcl::TObject *Sender);
  void Processing_FlipClick(vcl::TObject *Sender);
  void Processing_ReverseClick(vcl::TObject *Sender);
  void GrayScale81Click(vcl::TObject *Sender);
  void GrayScale121Click(vcl::TObject *Sender);
  void GrayScale161Click(vcl::TObject *Sender);
  void Processing_InvertClick(vcl::TObject *Sender);
  void Processing_HistogramEqualizeClick(vcl::TObject *Sender);
  void Processing_StretchIntensityClick(vcl::TObject *Sender);
  // the Processing menu's dialog commands
  void Processing_RotateClick(vcl::TObject *Sender);
  void Processing_ResizeClick(vcl::TObject *Sender);
  void Processing_EffectsClick(vcl::TObject *Sender);
  void Processing_SpatialFiltersClick(vcl::TObject *Sender);
  void Processing_BinaryFiltersClick(vcl::TObject *Sender);
  void Processing_HalftomeClick(vcl::TObject *Sender);
  void Processing_ColorResolutionClick(vcl::TObject *Sender);
  void Processing_WindowLevelClick(vcl::TObject *Sender);
  void Processing_BrightnessClick(vcl::TObject *Sender);
  void Processing_ContrastClick(vcl::TObject *Sender);
  void Processing_HueClick(vcl::TObject *Sender);
  void Processing_SaturationClick(vcl::TObject *Sender);
  void Processing_GammaCorrectClick(vcl::TObject *Sender);
  void Processing_IntensityDetectClick(vcl::TObject *Sender);
  void Processing_HistoContrastClick(vcl::TObject *Sender);
  // animation and the frame's description
  void Image_AnimationClick(vcl::TObject *Sender);
  void Image_AnimationLoopClick(vcl::TObject *Sender);
  void YORLImage1Animate(vcl::TObject *Sender, bool Enabled);
  void YORLImage1Click(vcl::TObject *Sender);
  void Image_ImageInfoClick(vcl::TObject *Sender);
  // saving, the option forms, the conformance test, the information boxes
  void File_SaveClick(vcl::TObject *Sender);
  void Options_LoadClick(vcl::TObject *Sender);
  void Options_SaveClick(vcl::TObject *Sender);
  void Options_ConformanceTestClick(vcl::TObject *Sender);
  void YORLDicom1ConformanceStatus(vcl::TObject *Sender, int Flags);
  void DataSet_DataSetInfoClick(vcl::TObject *Sender);
  void Help_AboutClick(vcl::TObject *Sender);
  void Help_YORLontheWebClick(vcl::TObject *Sender);
  // stores the shown frame into the current element; answers the last status
  int WriteFramesBack();

  // the DataSet menu's editing commands
  void DataSet_EditValueClick(vcl::TObject *Sender);
  void DataSet_InsertElementClick(vcl::TObject *Sender);
  void DataSet_DeleteElementClick(vcl::TObject *Sender);
  void DataSet_InsertModuleClick(vcl::TObject *Sender);
  void DataSet_DeleteModuleClick(vcl::TObject *Sender);
  int CountModuleNodes() const;
  // a modal form with the component's method errors off
  void ShowModalQuietly(vcl::TCustomForm *Form);
  // the Tables menu
  void Table_ElementTagClick(vcl::TObject *Sender);
  void Table_UniqueIdentifiersClick(vcl::TObject *Sender);
  void Table_ValueRepresentationsClick(vcl::TObject *Sender);
  void Table_InformationObjectDefinitionsClick(vcl::TObject *Sender);

  // shared routines
  void ClearValuePanel();
  void ShowDataSetMenus(bool Visible);
  static void ClearImage(yorlvcl::TYORLImage *Image);
  void BuildModuleTree();
  void BuildElementTree();
  void ShowElement(const std::string &NodeText);
  void ShowStringValues();
  void ShowSingleFrame();
  void ShowFrames();
  void ShowBinaryValue();
  bool NodeIsModule(vcl::TTreeNode *Node) const;
  void UncheckZoomItems();
  // the load flag word of the load options
  int LoadFlags() const;
  // the save flag word of the save options
  int SaveFlags() const;
  // what Help opens
  std::string HelpAddress;
  // File > Open's work once the file is chosen
  void OpenDataSet(const std::string &File);
  void Message(const std::string &Text);
};

extern TMainFrm *MainFrm;

// The program's forms, created in their order, the main window first.
void CreateForms();

}  // namespace dicomdemo
