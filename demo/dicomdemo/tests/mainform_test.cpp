// The main window over files made by pydicom: the value panel against
// dcmdump, a data set without modules, frames against dcm2pnm.
#include <gtest/gtest.h>
#include <yxplat_testing.h>
#include <yxvcl_testing.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Mainform.h"
#include "demokit.h"

using namespace dicomdemo;

namespace mainform {

using demokit::Files;
using demokit::Frame;
using demokit::Shell;

// Adds nothing to the base fixture, which supplies the form and the robot; it gives these tests
// their own suite name and serves as the base of Frames below.
class MainForm : public demokit::DemoTest {};

TEST_F(MainForm, StartsWithNoDataSetAndTheDefaults) {
  EXPECT_FALSE(main->File_Save->Enabled());
  EXPECT_FALSE(main->DataSetMenu->Visible());
  // the design's client area, widened so that no control is cut
  EXPECT_GE(main->ClientWidth(), 694);
  EXPECT_EQ(main->ClientHeight(), 449);
  for (int i = 0; i < main->ControlCount(); ++i) {
    const RECT r = main->Controls(i)->BoundsRect();
    EXPECT_LE(r.right, main->ClientWidth()) << main->Controls(i)->Name();
    EXPECT_LE(r.bottom, main->ClientHeight()) << main->Controls(i)->Name();
  }
  // The widened client area ends exactly at the right edge of the tag field, so moving or resizing
  // that field changes the expected form width too.
  EXPECT_EQ(main->ClientWidth(), main->Edit_Tag->Left() + main->Edit_Tag->Width());
  EXPECT_EQ(main->LoadFlags(), 0);
  // the flag bits of each load choice
  const struct {
    // A choice of 2 adds no bit. Meta 0 and 1 give 1 and 2, order 0 and 1 give 4 and 8, but VR
    // runs the other way: 0 gives 0x20 and 1 gives 0x10. The last row combines all three: 1 + 8 +
    // 0x20 = 0x29.
    int meta, order, vr, flags;
  } cases[] = {{0, 2, 2, 1}, {1, 2, 2, 2}, {2, 0, 2, 4}, {2, 1, 2, 8}, {2, 2, 0, 0x20}, {2, 2, 1, 0x10}, {0, 1, 0, 0x29}};
  for (const auto &c : cases) {
    main->LoadMetaHeader = c.meta;
    main->LoadTransferSyntax = c.order;
    main->LoadVR = c.vr;
    // On failure the three choices print run together, so 010 is the row with meta 0, order 1, VR
    // 0.
    EXPECT_EQ(main->LoadFlags(), c.flags) << c.meta << c.order << c.vr;
  }
}

// Over the same tree with defined and with undefined lengths (dcmconv -e);
// an undefined length reads "undef.", not its marker 0xFFFFFFFF.
TEST_F(MainForm, TheValuePanelShowsDcmdumpsFields) {
  for (const char *name : {"nested.dcm", "nested_ul.dcm"}) {
    SCOPED_TRACE(name);
    const std::string file = Files() + "/" + name;
    main->OpenDataSet(file);
    ASSERT_TRUE(main->File_Save->Enabled());
    EXPECT_EQ(main->Caption(), main->SavedCaption + " - " + file);
    // Both views are clicked in turn, so the checks run on a tree reached by switching views and
    // not on the one the load leaves.
    main->View_HighLevelClick(nullptr);
    main->View_LowLevelClick(nullptr);
    ASSERT_TRUE(main->View_LowLevel->Checked());
    // (gggg,eeee) VR value  # length, count Name
    const std::regex line(R"(^\(([0-9a-f]{4}),([0-9a-f]{4})\) ([A-Z]{2}) .*#\s*(\d+|u/l),\s*(\d+) )");
    std::istringstream in(Shell("dcmdump -q '" + file + "'"));
    int checked = 0, undefined = 0;
    for (std::string l; std::getline(in, l);) {
      std::smatch m;
      // The pattern starts at the line's first character, so nested elements, which dcmdump
      // indents, fall out here. Delimiter lines go too, since their VR is the lower-case "na". The
      // greedy part before the # lets a value contain a # of its own.
      if (!std::regex_search(l, m, line)) continue;
      // Group and element digits are joined before parsing: "0008" and "0020" become 0x00080020,
      // the form in which the component gives a tag.
      const uint32_t tag = static_cast<uint32_t>(std::stoul(m[1].str() + m[2].str(), nullptr, 16));
      vcl::TTreeNode *node = nullptr;
      // Only top-level nodes are searched, and the first match ends the loop. Each try moves the
      // component's current element, so the panel is read only after the node is selected below.
      for (int i = 0; i < main->TreeView1->Items()->RootCount() && !node; ++i) {
        vcl::TTreeNode *n = main->TreeView1->Items()->Root(i);
        main->YORLDicom1->SetCurrentElement(static_cast<DICOMELEMENT *>(n->Data()));
        if (main->YORLDicom1->CurrentElement()->Tag() == tag) node = n;
      }
      if (!node) continue;  // the group lengths, and what lies deeper
      SCOPED_TRACE(l);
      main->TreeView1->SetSelected(node);
      EXPECT_EQ(main->Edit_Tag->Text(), TagText(tag, node->Text()));
      // Five characters are the two VR letters and the separator, as in "DA - "; the description
      // after them is not compared.
      EXPECT_EQ(main->Edit_VR->Text().substr(0, 5), m[3].str() + " - ");
      // dcmdump writes u/l for an undefined length. A sequence with a defined length takes neither
      // branch, so its length is not compared.
      if (m[4] == "u/l") {
        EXPECT_EQ(main->Edit_Length->Text(), "undef.");
        ++undefined;
      } else if (m[3] != "SQ") {
        EXPECT_EQ(main->Edit_Length->Text(), m[4].str());
      }
      // the component counts the bytes or words of a binary value, dcmdump the value
      if (m[3] != "OB" && m[3] != "OW" && m[3] != "SQ") EXPECT_EQ(main->Edit_ValueCount->Text(), m[5].str());
      ++checked;
    }
    // Without this floor a pattern that matched no line at all would let the test pass with
    // nothing compared.
    EXPECT_GT(checked, 8);
    // Makes sure the undefined-length branch really ran for the file that was made for it.
    if (std::string(name) == "nested_ul.dcm") EXPECT_GT(undefined, 0);
  }
}

TEST_F(MainForm, ADataSetWithoutModulesShowsTheLowLevelTree) {
  // The answer is set up first because the box comes up inside OpenDataSet.
  robot.AnswerBox(IDOK);
  main->OpenDataSet(Files() + "/nomodules.dcm");
  const std::vector<std::string> boxes = robot.BoxTexts();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Error - No Modules in this Data Set!");
  // No view was clicked here: the load itself falls back to the low-level tree, whereas a data set
  // with modules opens in the high-level one.
  EXPECT_TRUE(main->View_LowLevel->Checked());
  EXPECT_FALSE(main->View_HighLevel->Checked());
  EXPECT_GT(main->TreeView1->Items()->RootCount(), 1);
}

TEST_F(MainForm, ANonDicomFileIsRefusedAndChangesNothing) {
  const std::string bad = Files() + "/notdicom.dcm";
  std::FILE *f = std::fopen(bad.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fputs("plain text, not a data set", f);
  std::fclose(f);
  robot.AnswerBox(IDOK);
  main->OpenDataSet(bad);
  const std::vector<std::string> boxes = robot.BoxTexts();
  ASSERT_EQ(boxes.size(), 1u);
  // The whole text must match, but the error number is left open, with or without a minus sign.
  EXPECT_TRUE(std::regex_match(boxes[0], std::regex("Error -?[0-9]+ loading file!\nNot a DICOM File!")));
  EXPECT_FALSE(main->File_Save->Enabled());
  EXPECT_EQ(main->Caption(), main->SavedCaption);
}

// A frame smaller than the value panel, and one of 1024 x 1024 that only
// scroll bars reach the rest of: at normal size from the control's top
// left, as much of it as the control shows.
TEST_F(MainForm, AFrameAtNormalSizeIsDcm2pnmsPicture) {
  for (const char *name : {"gray8.dcm", "large1024.dcm"}) {
    SCOPED_TRACE(name);
    const std::string file = Files() + "/" + name;
    main->OpenDataSet(file);
    main->View_LowLevelClick(nullptr);
    vcl::TTreeNode *px = PixelNode();
    ASSERT_TRUE(px);
    main->TreeView1->SetSelected(px);
    ASSERT_TRUE(main->YORLImage1->GetBitmap());
    EXPECT_TRUE(main->ImageMenu->Visible());
    EXPECT_TRUE(main->Image_Normal->Checked());
    EXPECT_TRUE(main->YORLImage1->Visible());
    EXPECT_FALSE(main->Memo_Values->Visible());
    // dcm2pnm's grey picture, as plain numbers
    const std::string pnm = file + ".pgm";
    ASSERT_EQ(std::system(("dcm2pnm --write-raw-pnm '" + file + "' '" + pnm + "'").c_str()), 0);
    std::istringstream pgm(Shell("pnmtoplainpnm '" + pnm + "'"));
    std::string magic;
    int w = 0, h = 0, max = 0;
    // Plain PGM is whitespace-separated text, so stream reads suffice. The maximum is read to step
    // past it; the samples are compared unscaled with the bytes of the shot.
    pgm >> magic >> w >> h >> max;
    ASSERT_EQ(magic, "P2");
    std::vector<int> want(static_cast<size_t>(w * h));
    for (int &v : want) pgm >> v;
    std::vector<uint8_t> rgb;
    int sw = 0, sh = 0;
    // Lets pending paint messages run, so that the shot holds the newly selected frame.
    vcl::Application->ProcessMessages();
    ASSERT_TRUE(robot.Shot(main->YORLImage1, rgb, sw, sh));
    // the picture at the control's top left, where the image area starts;
    // a larger one to the scroll bars
    RECT c{};
    GetClientRect(main->YORLImage1->Handle(), &c);
    // The client area excludes the scroll bars, so the compared part contains picture only. A
    // picture 1024 wide in a client area 400 wide gives 400; one 64 wide gives 64.
    const int vw = std::min(w, static_cast<int>(c.right)), vh = std::min(h, static_cast<int>(c.bottom));
    ASSERT_GE(sw, vw);
    ASSERT_GE(sh, vh);
    if (w > sw) {
      // most of the panel, less the bars
      EXPECT_GT(vw, 300);
      EXPECT_GT(vh, 300);
      EXPECT_TRUE(GetWindowLongPtrA(main->YORLImage1->Handle(), GWL_STYLE) & WS_VSCROLL);
      EXPECT_TRUE(GetWindowLongPtrA(main->YORLImage1->Handle(), GWL_STYLE) & WS_HSCROLL);
    }
    int bad = 0;
    for (int y = 0; y < vh; ++y)
      for (int x = 0; x < vw; ++x) {
        // The two buffers have different row lengths: the shot advances by sw pixels of three
        // bytes, the expected picture by w single values. With sw 500, the pixel at x 2, y 1
        // starts at byte 3 * 502 = 1506.
        const uint8_t *p = &rgb[3 * static_cast<size_t>(y * sw + x)];
        const int v = want[static_cast<size_t>(y * w + x)];
        if (p[0] != v || p[1] != v || p[2] != v) {
          // Every mismatch is counted, but only the first three are printed, so a wholly wrong
          // picture does not flood the log.
          if (bad++ < 3) ADD_FAILURE() << x << "," << y << ": " << int(p[0]) << " want " << v;
        }
      }
    EXPECT_EQ(bad, 0);
  }
}

TEST_F(MainForm, MultiFrameFillsTheBitmapListAndShowsFrameZero) {
  main->OpenDataSet(Files() + "/frames10.dcm");
  main->View_LowLevelClick(nullptr);
  vcl::TTreeNode *px = PixelNode();
  ASSERT_TRUE(px);
  main->TreeView1->SetSelected(px);
  EXPECT_EQ(main->YORLImage1->BitmapListCount(), 10u);
  EXPECT_EQ(main->YORLImage1->GetBitmapListIndex(), 0u);
  EXPECT_TRUE(main->ImageMenu->Visible());
  // a text element again: the memo, no image, no image menus
  main->TreeView1->SetSelected(main->TreeView1->Items()->GetFirstNode());
  // Selecting another element must also drop the bitmap, not just hide the control.
  EXPECT_FALSE(main->YORLImage1->GetBitmap());
  EXPECT_FALSE(main->ImageMenu->Visible());
  EXPECT_TRUE(main->Memo_Values->Visible());
}

TEST_F(MainForm, CloseForgetsTheDataSet) {
  main->OpenDataSet(Files() + "/nested.dcm");
  main->File_CloseClick(nullptr);
  EXPECT_FALSE(main->File_Save->Enabled());
  EXPECT_EQ(main->TreeView1->Items()->Count(), 0);
  EXPECT_EQ(main->Caption(), main->SavedCaption);
}

}  // namespace mainform

namespace mainform {

class Frames : public MainForm {
 protected:
  std::vector<bool> FrameItems() {
    // The menu's click handler runs first because it brings the items' visibility up to date; read
    // without it, the flags could belong to an earlier frame. The order is first, previous, next,
    // last.
    main->ImageMenuClick(nullptr);
    return {main->Image_FirstFrame->Visible(), main->Image_PreviousFrame->Visible(), main->Image_NextFrame->Visible(),
            main->Image_LastFrame->Visible()};
  }
};

TEST_F(Frames, TheImageMenuOffersWhatTheFramesAllow) {
  OpenFrames("gray8.dcm");
  EXPECT_EQ(FrameItems(), std::vector<bool>({false, false, false, false}));
  EXPECT_FALSE(main->Image_Animation->Visible());
  EXPECT_FALSE(main->Image_N7->Visible());
  OpenFrames("frames10.dcm");
  main->Image_NextFrameClick(nullptr);
  EXPECT_EQ(main->YORLImage1->GetBitmapListIndex(), 1u);
  EXPECT_EQ(FrameItems(), std::vector<bool>({true, true, true, true}));
  EXPECT_TRUE(main->Image_Animation->Visible());
  main->Image_LastFrameClick(nullptr);
  EXPECT_EQ(main->YORLImage1->GetBitmapListIndex(), 9u);
  // Index 9 is the last of ten frames, so only the backward items remain; index 0 gives the
  // reverse.
  EXPECT_EQ(FrameItems(), std::vector<bool>({true, true, false, false}));
  main->Image_FirstFrameClick(nullptr);
  EXPECT_EQ(FrameItems(), std::vector<bool>({false, false, true, true}));
  // an 8-bit frame is offered no window level
  main->ProcessingMenuClick(nullptr);
  EXPECT_FALSE(main->Processing_WindowLevel->Visible());
}

TEST_F(Frames, ZoomThenFitLeavesOnlyFitChecked) {
  OpenFrames("gray8.dcm");
  main->Image_ZoomIn2xClick(nullptr);
  // The submenu's parent item is checked along with the 2x item, and the factor is a percentage,
  // so 2x reads 200.
  EXPECT_TRUE(main->Image_ZoomIn->Checked());
  EXPECT_TRUE(main->Image_ZoomIn2x->Checked());
  EXPECT_EQ(main->YORLImage1->PaintSizeMode(), yorlvcl::smZoom);
  EXPECT_EQ(main->YORLImage1->GetPaintZoomFactor(), 200);
  main->Image_FitClick(nullptr);
  for (vcl::TMenuItem *m : {main->Image_Normal, main->Image_ZoomIn, main->Image_ZoomIn2x, main->Image_ZoomIn4X,
                            main->Image_ZoomOut, main->Image_ZoomOut2X, main->Image_ZoomOut4X})
    EXPECT_FALSE(m->Checked()) << m->Name();
  EXPECT_TRUE(main->Image_Fit->Checked());
  // in Fit the control reports the factor it paints with
  EXPECT_EQ(main->YORLImage1->PaintSizeMode(), yorlvcl::smFit);
}

TEST_F(Frames, AnInvertedFrameWrittenBackReplacesOnlyThatFrame) {
  OpenFrames("frames10.dcm");
  // The bitmap list counts from 0 and Frame from 1, so index 2 here is frame 3 in the comparisons
  // below.
  main->YORLImage1->SetBitmapListIndex(2);
  main->Processing_InvertClick(nullptr);
  EXPECT_TRUE(robot.BoxTexts().empty());
  EXPECT_EQ(main->YORLDicom1->BitmapCount(), 10);
  const std::string saved = Files() + "/inverted.dcm", original = Files() + "/frames10.dcm";
  ASSERT_EQ(main->YORLDicom1->SaveDS(saved, 0), 1);
  EXPECT_NE(Shell("dcmdump '" + saved + "'").find("(0028,0008) IS [10]"), std::string::npos);
  EXPECT_EQ(std::system(("dcmftest '" + saved + "' > /dev/null").c_str()), 0);
  EXPECT_TRUE(Frame(saved, 3) == Frame(original, 3, true));
  // Samples both neighbours of the replaced frame and both ends of the file. Comparing inside
  // EXPECT_TRUE keeps a failure from printing whole pictures; the frame number is shown instead.
  for (int f : {1, 2, 4, 10}) EXPECT_TRUE(Frame(saved, f) == Frame(original, f)) << f;
}

}  // namespace mainform

namespace mainform {

// The program itself, run by its script with a shot, and without anything.
TEST(DicomDemoProgram, RunsAScriptAndSaysHowToRunWithout) {
  // With an empty directory name the paths below would point at the root of the file system.
  ASSERT_FALSE(Files().empty());
  const std::string script = Files() + "/steps.txt", shots = Files() + "/shots";
  {
    std::FILE *f = std::fopen(script.c_str(), "w");
    ASSERT_TRUE(f);
    // One step per line, run in order: the node is chosen only after the menu has switched to the
    // low-level tree, and "shot tree" yields tree.png.
    std::fputs("expect-prop MainFrm.View_HighLevel.Checked True\n"
               "menu &View/Low-level &Tree\n"
               "choose-node MainFrm.TreeView1 Patient's Name\n"
               "expect-prop MainFrm.Edit_Tag.Text Tag: 0010:0010 - Patient's Name\n"
               "shot tree\n",
               f);
    // Closing writes out the buffered steps before the program reads them.
    std::fclose(f);
  }
  ASSERT_EQ(std::system(("mkdir -p '" + shots + "'").c_str()), 0);
  // DISPLAY is removed from the environment, so the run must work without an X display. DICOMDEMO
  // has to be a string literal, since it is joined to its neighbours at compile time.
  EXPECT_EQ(std::system(("env -u DISPLAY " DICOMDEMO " --script '" + script + "' --shots '" + shots + "' '" + Files() +
                         "/nested.dcm' > /dev/null 2>&1").c_str()),
            0);
  // P6 is the mark of a raw colour picture, so the two bytes show that the shot exists and decodes
  // as a colour PNG.
  EXPECT_EQ(Shell("pngtopnm '" + shots + "/tree.png' 2>/dev/null | head -c 2"), "P6");
  EXPECT_NE(Shell("env -u DISPLAY " DICOMDEMO " 2>&1").find("usage: dicomdemo"), std::string::npos);
  EXPECT_NE(std::system("env -u DISPLAY " DICOMDEMO " > /dev/null 2>&1"), 0);
}

}  // namespace mainform
