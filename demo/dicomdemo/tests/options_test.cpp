// Opening through the dialog component, saving with its flag word, the
// option forms' rules, the conformance test, the information boxes, help,
// the dialog-driven processing commands and the round trip with run-length
// compression, against dcmtk and netpbm.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <yx/yxkernel.h>
#include <yxplat_testing.h>
#include <yxvcl_testing.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "About.h"
#include "Ldop_frm.h"
#include "Mainform.h"
#include "Svop_frm.h"
#include "demokit.h"

using namespace dicomdemo;
using demokit::Files;
using demokit::Frame;
using demokit::Shell;

namespace options {

// Each dialog of the dialogs library that opens runs the next step; the
// platform cancels the ones past the end.
struct DialogSteps {
  // One step per expected dialog, in the order the dialogs open; each gets the window handle of
  // its dialog.
  std::vector<std::function<void(HWND)>> steps;
  // Index of the step the next dialog takes. It stops at steps.size(), and from there Run returns
  // FALSE for every further dialog.
  size_t next = 0;
  // Counts the dialogs past the end too, so a check for 1 also catches a second dialog that was
  // merely cancelled.
  int shown = 0;
  // The platform is handed the address of this object, so it must stay where it is and outlive the
  // dialogs it drives. A copy would not be registered, yet its destructor would still clear the
  // script.
  explicit DialogSteps(std::vector<std::function<void(HWND)>> s) : steps(std::move(s)) {
    YxTestSetDialogScript(&Run, this);
  }
  // Clears the script whichever object set it. Two of these must not overlap: the inner one's end
  // would leave the outer one without its script.
  ~DialogSteps() { YxTestSetDialogScript(nullptr, nullptr); }
  // Static because the platform takes a plain function; p is the object the constructor passed
  // along.
  static BOOL Run(HWND d, void *p) {
    auto *s = static_cast<DialogSteps *>(p);
    ++s->shown;
    if (s->next >= s->steps.size()) return FALSE;
    // The index moves on before the step runs, so a dialog opened from inside a step gets the
    // following step and not the same one again.
    s->steps[s->next++](d);
    return TRUE;
  }
};

// Fixture that adds a read mark to the robot's log of message boxes, so that a test can ask for
// just the boxes its last action raised.
class Demo : public demokit::DemoTest {
 protected:
  // the message boxes since the last call
  std::vector<std::string> NewBoxes() {
    const std::vector<std::string> all = robot.BoxTexts();
    // The clamp covers a log that was cleared and is now shorter than the mark: with seen at 5 and
    // one text in the log, the range is empty instead of starting past the end. That one text is
    // then missed, so whoever clears the log must also put seen back to 0.
    std::vector<std::string> out(all.begin() + static_cast<long>(std::min(seen, all.size())), all.end());
    // Reading consumes: a second call with no box in between returns an empty list. Tests also
    // call it without using the result, to drop boxes raised while setting up.
    seen = all.size();
    return out;
  }
  // Number of log entries already handed out.
  size_t seen = 0;
};

TEST_F(Demo, OpenGoesThroughTheDialogComponentAndCancelChangesNothing) {
  const std::string file = Files() + "/nested.dcm";
  std::string title;
  {
    // The inner scope ends the first script before the second one below is registered. The title
    // is copied out while the dialog is still open.
    DialogSteps s({[&](HWND h) {
      char t[128] = "";
      GetWindowTextA(h, t, sizeof t);
      title = t;
      YxTestDlgClick(h, IDCANCEL);
    }});
    main->File_OpenClick(nullptr);
    EXPECT_EQ(s.shown, 1);
  }
  EXPECT_EQ(title, "Load a DICOM File");
  EXPECT_EQ(main->YorlDialog1->UIFlags(), 480u);
  EXPECT_EQ(main->YorlDialog1->UserFilter(), "DICOM Files|*.dic");
  // Nothing has been loaded, so there is nothing to save; the same item must be enabled after the
  // successful open below.
  EXPECT_FALSE(main->File_Save->Enabled());
  EXPECT_TRUE(NewBoxes().empty());
  DialogSteps s({[&](HWND h) {
    YxTestDlgType(h, 1152, file.c_str());
    YxTestDlgClick(h, IDOK);
  }});
  main->File_OpenClick(nullptr);
  EXPECT_TRUE(main->File_Save->Enabled());
  // The caption is built from the saved base caption and the path, so opening or saving again
  // replaces the path and does not append to it.
  EXPECT_EQ(main->Caption(), main->SavedCaption + " - " + file);
  EXPECT_TRUE(main->View_HighLevel->Checked());
}

// The flag word by field, and what dcmdump sees in files saved with the
// defaults and with the explicit choice.
TEST_F(Demo, SaveFlagsReachTheFileAsDcmdumpSeesThem) {
  EXPECT_EQ(main->SaveFlags(), 0);
  // The first eight rows move one field each away from the neutral setting 2, 2, 2, 1, 0 and so
  // expect a single bit. The last row moves all five: 0x01 + 0x04 + 0x20 + 0x40 + 0x80 = 0xE5.
  const struct {
    int meta, order, vr, groups, lengths, flags;
  } rows[] = {{0, 2, 2, 1, 0, 0x01}, {1, 2, 2, 1, 0, 0x02}, {2, 0, 2, 1, 0, 0x04}, {2, 1, 2, 1, 0, 0x08},
              {2, 2, 0, 1, 0, 0x20}, {2, 2, 1, 1, 0, 0x10}, {2, 2, 2, 0, 0, 0x40}, {2, 2, 2, 1, 1, 0x80},
              {0, 0, 0, 0, 1, 0xE5}};
  for (const auto &r : rows) {
    main->SaveMetaHeader = r.meta;
    main->SaveTransferSyntax = r.order;
    main->SaveVR = r.vr;
    main->SaveGroupLengths = r.groups;
    main->SaveLengthEncoding = r.lengths;
    EXPECT_EQ(main->SaveFlags(), r.flags) << r.meta << r.order << r.vr << r.groups << r.lengths;
  }
  main->OpenDataSet(Files() + "/nested.dcm");
  const std::string chosen = Files() + "/flags-e5.dcm", plain = Files() + "/flags-0.dcm";
  // The option fields still hold the last row of the table, so this save goes out with 0xE5.
  robot.AnswerFile(chosen);
  main->File_SaveClick(nullptr);
  EXPECT_EQ(main->Caption(), main->SavedCaption + " - " + chosen);
  // Back to the neutral setting, the one that adds no bit, so the second save of the same data set
  // uses flag word 0.
  main->SaveMetaHeader = main->SaveTransferSyntax = main->SaveVR = 2;
  main->SaveGroupLengths = 1;
  main->SaveLengthEncoding = 0;
  robot.AnswerFile(plain);
  main->File_SaveClick(nullptr);
  EXPECT_TRUE(NewBoxes().empty());
  const std::string e5 = Shell("dcmdump -M '" + chosen + "'"), zero = Shell("dcmdump -M '" + plain + "'");
  EXPECT_NE(e5.find("LittleEndianExplicit"), std::string::npos) << e5;
  // group lengths present, sequences and items of explicit length
  EXPECT_NE(e5.find("(0008,0000) UL"), std::string::npos) << e5;
  EXPECT_NE(e5.find("(Sequence with explicit length"), std::string::npos) << e5;
  // The plain file must lack what the first one has. Without this the texts found above could have
  // come from the source file and not from the flags.
  EXPECT_EQ(zero.find("(0008,0000) UL"), std::string::npos) << zero;
  EXPECT_EQ(zero.find("(Sequence with explicit length"), std::string::npos) << zero;
  EXPECT_NE(zero.find("(0010,0010) PN [Nested^Tree]"), std::string::npos) << zero;
  // a folder that is not there
  robot.AnswerFile(Files() + "/no/such/folder/x.dic");
  main->File_SaveClick(nullptr);
  const std::vector<std::string> boxes = NewBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  // The number is left open but the rest of the text is fixed, since regex_match has to cover the
  // whole string.
  EXPECT_TRUE(std::regex_match(boxes[0], std::regex("Error -?[0-9]+ saveing file!"))) << boxes[0];
  // A failed save must not take over the name: the caption still shows the last file that was
  // written.
  EXPECT_EQ(main->Caption(), main->SavedCaption + " - " + plain);
  // Checked after the failing path, because leaving the save early could leave the switch off for
  // every later call.
  EXPECT_TRUE(main->YORLDicom1->EnableMethodErrors());
}

// The save options form's rules, one row each: the fields it opens with,
// what the user does, then the groups' choices and what is enabled.
TEST_F(Demo, SaveOptionsKeepTheFrameOptionsConsistent) {
  // The four numbers before act are put into the main form's fields before the options form opens;
  // the want values are checked both in the open form and in the main form after OK. An empty box
  // means no message is expected.
  struct Row {
    const char *name;
    int compression, photometric, bits, order;
    std::function<void(TSaveOptions_Frm *)> act;
    int wantCompression, wantPhotometric, wantBits, wantOrder;
    bool bigEndianEnabled, qualityEnabled;
    std::string box;
  };
  // Example, first row: the form opens with compression 3 and 16 bits, the user picks palette, and
  // the form answers with the message, compression 0 and 8 bits. The second and third rows show
  // that a big-endian choice moved to 2 stays at 2, even when going back to no compression enables
  // the button again.
  const Row rows[] = {
      {"palette refuses JPEG lossless", 3, 0, 1, 2, [](TSaveOptions_Frm *f) { f->RadioGroup_ImagePhotometric->SetItemIndex(1); },
       0, 1, 0, 2, true, false, "JPEG cannot be used with photometric setting of PALETTE"},
      {"JPEG lossy sets big-endian to default", 0, 0, 0, 1,
       [](TSaveOptions_Frm *f) { f->RadioGroup_ImageCompression->SetItemIndex(2); }, 2, 0, 0, 2, false, true, ""},
      {"none enables big-endian again", 0, 0, 0, 1,
       [](TSaveOptions_Frm *f) {
         f->RadioGroup_ImageCompression->SetItemIndex(2);
         f->RadioGroup_ImageCompression->SetItemIndex(0);
       },
       0, 0, 0, 2, true, false, ""},
      {"grey run-length has no 24 bits", 1, 0, 0, 2, [](TSaveOptions_Frm *f) { f->RadioGroup_ImageBPP->SetItemIndex(2); },
       1, 0, 0, 2, false, false, ""},
      {"grey JPEG lossless is 16 bits", 0, 0, 0, 2,
       [](TSaveOptions_Frm *f) { f->RadioGroup_ImageCompression->SetItemIndex(3); }, 3, 0, 1, 2, false, false, ""},
      {"RGB is 24 bits", 0, 0, 0, 2, [](TSaveOptions_Frm *f) { f->RadioGroup_ImagePhotometric->SetItemIndex(2); }, 0, 2, 2,
       2, true, false, ""},
      {"palette is 8 bits", 0, 2, 2, 2, [](TSaveOptions_Frm *f) { f->RadioGroup_ImagePhotometric->SetItemIndex(1); }, 0, 1, 0,
       2, true, false, ""},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    main->SaveCompression = r.compression;
    main->SavePhotometric = r.photometric;
    main->SaveBitsPerPixel = r.bits;
    main->SaveTransferSyntax = r.order;
    NewBoxes();
    robot.AnswerBox(IDOK);
    // The checks live in a callback, which would pass unnoticed if no form opened; this flag makes
    // that a failure.
    bool ran = false;
    robot.AnswerModal([&](vcl::TCustomForm *form) {
      ran = true;
      // The cast proves that the form that opened is the save options form. A failing ASSERT here
      // leaves only the lambda, so the code after the click still runs.
      auto *f = dynamic_cast<TSaveOptions_Frm *>(form);
      ASSERT_TRUE(f);
      r.act(f);
      EXPECT_EQ(f->RadioGroup_ImageCompression->ItemIndex(), r.wantCompression);
      EXPECT_EQ(f->RadioGroup_ImagePhotometric->ItemIndex(), r.wantPhotometric);
      EXPECT_EQ(f->RadioGroup_ImageBPP->ItemIndex(), r.wantBits);
      EXPECT_EQ(f->RadioGroup_TransferSyntax->ItemIndex(), r.wantOrder);
      // One rule drives button 1 of three groups, so transfer syntax, meta header and VR are all
      // held against the same expected value.
      EXPECT_EQ(f->RadioGroup_TransferSyntax->Buttons(1)->Enabled(), r.bigEndianEnabled);
      EXPECT_EQ(f->RadioGroup_MetaHeader->Buttons(1)->Enabled(), r.bigEndianEnabled);
      EXPECT_EQ(f->RadioGroup_VR->Buttons(1)->Enabled(), r.bigEndianEnabled);
      EXPECT_EQ(f->Edit_QFaqtor->Enabled(), r.qualityEnabled);
      // Pressing OK closes the form and stores its choices, which the comparisons with the main
      // form's fields below depend on.
      robot.Click("SaveOptions_Frm.OKBtn");
    });
    main->Options_SaveClick(nullptr);
    EXPECT_TRUE(ran);
    const std::vector<std::string> boxes = NewBoxes();
    // Reduces the list to its first text, or to an empty string when there was no box, so that
    // rows with and without a message share one comparison.
    EXPECT_EQ(boxes.empty() ? std::string() : boxes[0], r.box);
    EXPECT_EQ(main->SaveCompression, r.wantCompression);
    EXPECT_EQ(main->SavePhotometric, r.wantPhotometric);
    EXPECT_EQ(main->SaveBitsPerPixel, r.wantBits);
    EXPECT_EQ(main->SaveTransferSyntax, r.wantOrder);
  }
}

// The quality factor edit holds nothing but 0-255; OK stores it, Cancel
// stores nothing.
TEST_F(Demo, TheQualityFactorEditKeepsItsLastGoodNumber) {
  main->SaveQFactor = 2;
  robot.AnswerModal([&](vcl::TCustomForm *) {
    vcl::TEdit *e = SaveOptions_Frm->Edit_QFaqtor;
    EXPECT_EQ(e->Text(), "2");
    // One case for each way to be wrong: above the range, no digits, below the range, and digits
    // followed by a letter. Each one falls back to the 2 the form opened with.
    for (const char *bad : {"300", "x", "-1", "12a"}) {
      e->SetText(bad);
      EXPECT_EQ(e->Text(), "2") << bad;
    }
    e->SetText("255");
    EXPECT_EQ(e->Text(), "255");
    // The value just past the limit. It falls back to 255 and not to 2, which shows that the
    // remembered number moves with each accepted entry.
    e->SetText("256");
    EXPECT_EQ(e->Text(), "255");
    SaveOptions_Frm->RadioGroup_MetaHeader->SetItemIndex(0);
    robot.Click("SaveOptions_Frm.OKBtn");
  });
  main->Options_SaveClick(nullptr);
  EXPECT_EQ(main->SaveQFactor, 255);
  EXPECT_EQ(main->SaveMetaHeader, 0);
  robot.AnswerModal([&](vcl::TCustomForm *) {
    // Both values are valid, so Cancel alone can be the reason that they are not stored.
    SaveOptions_Frm->Edit_QFaqtor->SetText("7");
    SaveOptions_Frm->RadioGroup_MetaHeader->SetItemIndex(1);
    robot.Click("SaveOptions_Frm.CancelBtn");
  });
  main->Options_SaveClick(nullptr);
  EXPECT_EQ(main->SaveQFactor, 255);
  EXPECT_EQ(main->SaveMetaHeader, 0);
  // the load options the same way
  robot.AnswerModal([&](vcl::TCustomForm *) {
    EXPECT_EQ(LoadOptions_Frm->RadioGroup_VR->ItemIndex(), 2);
    LoadOptions_Frm->RadioGroup_MetaHeader->SetItemIndex(0);
    LoadOptions_Frm->RadioGroup_VR->SetItemIndex(1);
    robot.Click("LoadOptions_Frm.OKBtn");
  });
  main->Options_LoadClick(nullptr);
  // Meta header choice 0 gives 0x01 and VR choice 1 gives 0x10, the same bits as in the save
  // flags.
  EXPECT_EQ(main->LoadFlags(), 0x11);
  robot.AnswerModal([&](vcl::TCustomForm *) {
    LoadOptions_Frm->RadioGroup_TransferSyntax->SetItemIndex(1);
    robot.Click("LoadOptions_Frm.CancelBtn");
  });
  main->Options_LoadClick(nullptr);
  EXPECT_EQ(main->LoadFlags(), 0x11);
}

// A dump2dcm file with a wrong VR, too few values and a tag of no name: one
// message each with its tag (and none for an element with two findings); Cancel ends the test and the next one reports
// again.
TEST_F(Demo, TheConformanceTestReportsEachFindingUntilCancel) {
  main->OpenDataSet(Files() + "/faults.dcm");
  // Drops whatever opening the file raised, so that the list below holds the findings alone.
  NewBoxes();
  // Answers are queued before the command runs, because the boxes come up inside the call. OK lets
  // the test go on to the next finding.
  for (int i = 0; i < 8; ++i) robot.AnswerBox(IDOK);
  main->Options_ConformanceTestClick(nullptr);
  std::vector<std::string> boxes = NewBoxes();
  // Captures boxes by reference and searches for the exact text, tag included.
  auto has = [&](const std::string &text) { return std::find(boxes.begin(), boxes.end(), text) != boxes.end(); };
  EXPECT_TRUE(has("Error in VR\nTag: 0010:0020")) << ::testing::PrintToString(boxes);
  EXPECT_TRUE(has("Error in MinVM\nTag: 0008:0008")) << ::testing::PrintToString(boxes);
  EXPECT_TRUE(has("Unknown Tag\nTag: 0019:1001")) << ::testing::PrintToString(boxes);
  // an unknown tag whose VR is not the default one: two findings in one word
  // show nothing, and the test goes on past it
  for (const std::string &b : boxes) EXPECT_EQ(b.find("0009:1001"), std::string::npos) << b;
  const size_t all = boxes.size();
  YxTestUserLogClear();
  // The log was just cleared, so the mark has to go back too; otherwise the single box of the
  // cancelled run would fall before it and be skipped.
  seen = 0;
  robot.AnswerBox(IDCANCEL);
  main->Options_ConformanceTestClick(nullptr);
  EXPECT_EQ(NewBoxes().size(), 1u);
  for (int i = 0; i < 8; ++i) robot.AnswerBox(IDOK);
  main->Options_ConformanceTestClick(nullptr);
  // The full count again shows that the Cancel ended just its own run and left nothing behind.
  EXPECT_EQ(NewBoxes().size(), all);
}

TEST_F(Demo, DataSetInfoNamesTheClassOrSaysItFailed) {
  main->OpenDataSet(Files() + "/nested.dcm");
  NewBoxes();
  main->DataSet_DataSetInfoClick(nullptr);
  std::vector<std::string> boxes = NewBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  // The dot does not match a line break, so the class name has to stand on the first line, with
  // the flags as a hexadecimal number after a dollar sign on the second.
  EXPECT_TRUE(std::regex_match(boxes[0], std::regex("Class: .*Secondary Capture.*\nFlags: \\$[0-9A-F]+"))) << boxes[0];
  robot.AnswerBox(IDOK);
  main->OpenDataSet(Files() + "/nomodules.dcm");
  NewBoxes();
  main->DataSet_DataSetInfoClick(nullptr);
  boxes = NewBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Error getting Data Set Info");
  // The switch must be on after the failed query as well as after a successful one.
  EXPECT_TRUE(main->YORLDicom1->EnableMethodErrors());
}

TEST_F(Demo, AboutShowsTheVersionAndHelpOpensThePage) {
  // The expected labels are built from what the library reports, so a new library version needs no
  // change here. Minor numbers are not padded: 2 and 5 give "2.5".
  struct_version_information v{};
  Y_VersionInfo(&v);
  EXPECT_EQ(AboutFrm->Label8->Caption(), std::to_string(v.nMajor) + "." + std::to_string(v.nMinor));
  EXPECT_EQ(AboutFrm->Label9->Caption(), std::string("Date: ") + v.szDate);
  bool shown = false;
  robot.AnswerModal([&](vcl::TCustomForm *f) {
    // Compares the form itself, so another modal form opening in its place would fail the test.
    shown = f == AboutFrm;
    robot.Click("AboutFrm.OKBtn");
  });
  main->Help_AboutClick(nullptr);
  EXPECT_TRUE(shown);
  // a recording opener first on PATH
  const std::string bin = Files() + "/bin", log = Files() + "/opened.txt";
  ASSERT_EQ(std::system(("mkdir -p '" + bin + "'").c_str()), 0);
  {
    // The scope closes the stream, so the script is completely written before it is made
    // executable and run.
    std::ofstream s(bin + "/xdg-open");
    // The script writes its argument count and then each argument on a line of its own. It writes
    // to a side file and renames it, so the polling loop below sees either no log or a finished
    // one.
    s << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << log << ".part' && mv '" << log << ".part' '" << log << "'\n";
  }
  ASSERT_EQ(std::system(("chmod +x '" + bin + "/xdg-open'").c_str()), 0);
  // Copied before setenv, which may invalidate the pointer getenv returned; a missing PATH becomes
  // an empty string, as a std::string cannot be built from null.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (bin + ":" + path).c_str(), 1);
  main->Help_YORLontheWebClick(nullptr);
  std::string got;
  // The opener is a separate process and may finish after the click returns. The loop waits up to
  // 500 times 10 ms, about five seconds, and stops at the first output.
  for (int i = 0; i < 500 && got.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    got = Shell("cat '" + log + "' 2>/dev/null");
  }
  setenv("PATH", path.c_str(), 1);
  // The leading 1 is the argument count: the address must arrive whole, as a single argument.
  EXPECT_EQ(got, "1\n" + main->HelpAddress + "\n");
  EXPECT_NE(main->HelpAddress.find("docs/dicomdemo.md"), std::string::npos);
}

// The image information box of a single grey frame.
TEST_F(Demo, ImageInfoDescribesTheFirstFrame) {
  OpenFrames("gray8.dcm");
  NewBoxes();
  main->Image_ImageInfoClick(nullptr);
  const std::vector<std::string> boxes = NewBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix test
  // that leaves the rest of the text open.
  EXPECT_EQ(boxes[0].rfind("Compression: 0\nPhotometric: 1 - MONOCHROME2\nRows x Columns: 48 x 64\nBits Allocated: 8\n"
                           "Bits Stored: 8\nHigh Bit: 7\n",
                           0),
            0u)
      << boxes[0];
  // the log keeps the first 255 characters
  EXPECT_NE(boxes[0].find("\nSmallestImagePixelValue: "), std::string::npos) << boxes[0];
}

TEST_F(Demo, AnimationShowsItsHintAndAClickEndsIt) {
  OpenFrames("frames10.dcm");
  // Taken before playback, since the hint replaces the caption and the click has to bring exactly
  // this text back.
  const std::string caption = main->Caption();
  main->Image_AnimationLoopClick(nullptr);
  EXPECT_TRUE(main->Image_AnimationLoop->Checked());
  main->Image_AnimationClick(nullptr);
  EXPECT_TRUE(main->YORLImage1->AnimationLoop);
  EXPECT_EQ(main->Caption(), " ***** CLICK ON THE IMAGE to Stop Animation Palyback *****");
  // While frames play, the tree and the image menu are locked; both must be free again once the
  // click has ended playback.
  EXPECT_FALSE(main->TreeView1->Enabled());
  EXPECT_FALSE(main->ImageMenu->Enabled());
  robot.Click("MainFrm.YORLImage1");
  EXPECT_EQ(main->Caption(), caption);
  EXPECT_TRUE(main->TreeView1->Enabled());
  EXPECT_TRUE(main->ImageMenu->Enabled());
}

// Every dialog command opens its dialog on the shown frame with its flag
// word; a cancelled dialog leaves the data set alone, an applied one writes
// the frame back.
TEST_F(Demo, DialogCommandsOpenTheirDialogsAndWriteBackOnlyWhenApplied) {
  OpenFrames("gray8.dcm");
  const struct {
    const char *caption;
    uint32_t flags;
  } rows[] = {{"R&otate...", 0xC0000003u},          {"R&esize...", 0x80000001u},
              {"Effe&cts...", 0xC0007F81u},         {"Sp&atial Filters...", 0xC000003Fu},
              {"&Binary Filters...", 0xC00000C1u},  {"Ha&lftone...", 0xC0000040u},
              {"Color Re&solution...", 0x0FFFFFFFu}, {"Bri&ghtness...", 0xC0000002u},
              {"Con&trast...", 0xC0000004u},        {"&Hue...", 0xC0000020u},
              {"Sat&uration...", 0xC0000008u},      {"Gam&ma Correct...", 0xC0000000u},
              {"Intensity &Detect...", 0xC0000000u}, {"Histo-Co&ntrast...", 0xC0000010u}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.caption);
    // A fresh script for each row, so shown starts at 0 and an unwanted second dialog is charged
    // to the right command.
    DialogSteps s({[](HWND h) { YxTestDlgClick(h, IDCANCEL); }});
    // Goes through the menu by its captions and not through the handler, so the item's wiring is
    // tested as well.
    EXPECT_TRUE(robot.ChooseMenu(std::string("&Processing/") + r.caption));
    EXPECT_EQ(s.shown, 1);
    EXPECT_EQ(main->YorlDialog1->UIFlags(), r.flags);
    // All commands share one dialog component, so each has to point it at the main image as well
    // as set its flags.
    EXPECT_EQ(main->YorlDialog1->YorlImage(), main->YORLImage1);
  }
  EXPECT_TRUE(NewBoxes().empty());
  const std::string before = Files() + "/bright-before.dcm", after = Files() + "/bright-after.dcm";
  ASSERT_EQ(main->YORLDicom1->SaveDS(before, 0), 1);
  int change = 0;
  {
    DialogSteps s({[&](HWND h) {
      // Read while the dialog is still open, before OK, so this is the amount the dialog proposes
      // without any user input.
      change = main->YorlDialog1->Change();
      YxTestDlgClick(h, IDOK);
    }});
    main->Processing_BrightnessClick(nullptr);
    EXPECT_EQ(s.shown, 1);
  }
  EXPECT_EQ(change, 50);
  EXPECT_TRUE(NewBoxes().empty());
  ASSERT_EQ(main->YORLDicom1->SaveDS(after, 0), 1);
  // Compares the decoded pictures and not the files, so the difference has to be in the pixels.
  EXPECT_NE(Shell("dcm2pnm --write-raw-pnm '" + before + "' | md5sum"),
            Shell("dcm2pnm --write-raw-pnm '" + after + "' | md5sum"));
}

// Window level is offered for the 16-bit CT slice, never for colour; its
// levels come from the frame's range and the data set keeps its pixels.
TEST_F(Demo, WindowLevelIsForDeepGreyFramesAndChangesOnlyThePicture) {
  OpenFrames("colour.dcm");
  // Called by hand in place of opening the menu: this handler decides which items show for the
  // current frame, so it has to run again after each load.
  main->ProcessingMenuClick(nullptr);
  EXPECT_FALSE(main->Processing_WindowLevel->Visible());
  OpenFrames("ct16.dcm");
  main->ProcessingMenuClick(nullptr);
  EXPECT_TRUE(main->Processing_WindowLevel->Visible());
  const std::string before = Files() + "/level-before.dcm", after = Files() + "/level-after.dcm";
  ASSERT_EQ(main->YORLDicom1->SaveDS(before, 0), 1);
  {
    DialogSteps s({[](HWND h) { YxTestDlgClick(h, IDCANCEL); }});
    main->Processing_WindowLevelClick(nullptr);
    EXPECT_EQ(s.shown, 1);
  }
  EXPECT_EQ(main->YorlDialog1->UIFlags(), 3u);
  const uint32_t min = static_cast<uint32_t>(main->YORLImage1->MinVal()),
                 max = static_cast<uint32_t>(main->YORLImage1->MaxVal());
  EXPECT_LT(min, max);
  // Whole-number arithmetic, with max halved first: a range of 0 to 4000 gives (0 + 2000 + 0) / 2
  // = 1000 here and (0 + 2000 + 4000) / 2 = 3000 for the high level.
  EXPECT_EQ(main->YorlDialog1->LowLevel(), (min + max / 2 + min) / 2);
  EXPECT_EQ(main->YorlDialog1->HighLevel(), (min + max / 2 + max) / 2);
  EXPECT_FALSE(main->YORLImage1->EnableMethodErrors());
  ASSERT_EQ(main->YORLDicom1->SaveDS(after, 0), 1);
  EXPECT_EQ(Shell("dcm2pnm --write-raw-pnm '" + before + "' | md5sum"),
            Shell("dcm2pnm --write-raw-pnm '" + after + "' | md5sum"));
}

// dciodvfy's error lines
int Errors(const std::string &file) {
  // Standard error is merged in, so messages count whichever stream they are written to.
  const std::string out = Shell("dciodvfy '" + file + "' 2>&1");
  int n = 0;
  // Counts each occurrence of the word, case-sensitive, so a line that holds it twice adds two.
  // The search resumes one character further on, which keeps it from finding the same place again.
  for (size_t at = out.find("Error"); at != std::string::npos; at = out.find("Error", at + 1)) ++n;
  return n;
}

// Invert frame index 2 of ten run-length encoded ones, write it back, save
// through File > Save: dcmdrle and dcm2pnm give pnminvert's picture of the original.
TEST_F(Demo, AnInvertedFrameSavedRunLengthEncodedDecodesAsPnminvertSays) {
  const std::string original = Files() + "/frames10.dcm", saved = Files() + "/rle.dcm", plain = Files() + "/rle-plain.dcm";
  // frames written back follow the file's transfer syntax: dcmcrle's
  ASSERT_EQ(std::system(("dcmcrle '" + original + "' '" + Files() + "/frames10rle.dcm'").c_str()), 0);
  OpenFrames("frames10rle.dcm");
  main->SaveCompression = 1;
  main->SavePhotometric = 0;
  main->SaveBitsPerPixel = 0;
  // This index counts from 0 while Frame counts from 1, so index 2 is the frame compared as number
  // 3 below.
  main->YORLImage1->SetBitmapListIndex(2);
  main->Processing_InvertClick(nullptr);
  EXPECT_TRUE(NewBoxes().empty());
  // Still ten: the inverted frame takes the place of the old one and is not added beside it.
  EXPECT_EQ(main->YORLDicom1->BitmapCount(), 10);
  robot.AnswerFile(saved);
  main->File_SaveClick(nullptr);
  ASSERT_TRUE(NewBoxes().empty());
  const std::string dump = Shell("dcmdump -M '" + saved + "'");
  EXPECT_NE(dump.find("RLELossless"), std::string::npos) << dump;
  EXPECT_NE(dump.find("(0028,0008) IS [10]"), std::string::npos) << dump;
  // Decoded with dcmtk first, so the comparison rests on an independent reader of the run-length
  // data.
  ASSERT_EQ(std::system(("dcmdrle '" + saved + "' '" + plain + "'").c_str()), 0);
  EXPECT_EQ(std::system(("dcmftest '" + saved + "' > /dev/null").c_str()), 0);
  EXPECT_TRUE(Frame(plain, 3) == Frame(original, 3, true));
  // The direct neighbours of the changed frame and both ends, to catch a frame written to the
  // wrong place or a shifted sequence.
  for (int f : {1, 2, 4, 10}) EXPECT_TRUE(Frame(plain, f) == Frame(original, f)) << f;
  // Runs only where dciodvfy is installed. The original may have errors of its own, so the saved
  // file is just required not to add more.
  if (std::system("command -v dciodvfy > /dev/null 2>&1") == 0) EXPECT_LE(Errors(saved), Errors(original));
}

// A frame option the component refuses (a photometric value outside its
// list): the insert fails first, so the element keeps its frames and pixels.
TEST_F(Demo, ARefusedWriteBackKeepsTheElement) {
  OpenFrames("frames10.dcm");
  const std::string before = Files() + "/refused-before.dcm", after = Files() + "/refused-after.dcm";
  ASSERT_EQ(main->YORLDicom1->SaveDS(before, 0), 1);
  main->SavePhotometric = 3;
  // Index 4 is frame 5, one of the three compared at the end.
  main->YORLImage1->SetBitmapListIndex(4);
  main->Processing_InvertClick(nullptr);
  const std::vector<std::string> boxes = NewBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Error Updating DataSet!");
  EXPECT_EQ(main->YORLDicom1->BitmapCount(), 10);
  ASSERT_EQ(main->YORLDicom1->SaveDS(after, 0), 1);
  // Both files come from the same save call, so a difference could only stem from the refused
  // update. Frame 5 is the one that was to be replaced; 1 and 10 are the ends.
  for (int f : {1, 5, 10}) EXPECT_TRUE(Frame(after, f) == Frame(before, f)) << f;
}

}  // namespace options
