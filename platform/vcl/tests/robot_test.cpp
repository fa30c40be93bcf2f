// The robot drives forms built from their embedded form files: a script
// runs a menu, a modal form and a message box to its end; its PNG shot,
// read back by netpbm's pngtopnm, equals the window's pixels.
#include <gtest/gtest.h>
#include <yx/vcl/comctrls.h>
#include <yx/vcl/forms.h>
#include <yx/vcl/stdctrls.h>
#include <yxplat_testing.h>
#include <yxvcl_testing.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace vcl;

namespace {

// Two published form classes and a fixture let a scripted robot work real windows. The fixture
// creates and shows the main form and makes a scratch folder for every test, then removes both.
// Menu handlers and the tree's change handler write their outcome into Label1, so the tests read
// that one caption to learn what a step did. One test runs a whole script and compares its PNG
// with the window's pixels; another drives the robot by direct calls and checks the error text of
// failing steps.
class TRobotDlg : public TForm {
  VCL_CLASS(TRobotDlg, TForm)
  explicit TRobotDlg(TComponent *o) : TForm(o) {}
  TEdit *Edit1 = nullptr;
  TButton *OK = nullptr;
};

class TRobotMain : public TForm {
  VCL_CLASS(TRobotMain, TForm)
  explicit TRobotMain(TComponent *o) : TForm(o) {}
  TLabel *Label1 = nullptr;
  TTreeView *Tree1 = nullptr;
  TPanel *Panel1 = nullptr;
  // A null node, meaning no selection, empties the label instead of being dereferenced.
  void Tree1Change(TObject *, TTreeNode *n) { Label1->SetCaption(n ? n->Text() : ""); }
  TMainMenu *MainMenu1 = nullptr;
  void File_ModalClick(TObject *) {
    TRobotDlg *d = NewForm<TRobotDlg>(this);
    // ShowModal blocks until the dialog closes, and the text is read while the dialog object still
    // exists; that is why the delete comes last.
    if (d->ShowModal() == mrOk) Label1->SetCaption(d->Edit1->Text());
    else Label1->SetCaption("cancelled");
    delete d;
  }
  void File_AskClick(TObject *) {
    Label1->SetCaption(Application->MessageBox("Go on?", "Robot", MB_YESNO) == IDYES ? "yes" : "no");
  }
};

}  // namespace

// The strings are the names under which the form file and the robot's paths find these members, so
// they must match the names in the form files.
VCL_IMPLEMENT_CLASS(TRobotDlg, {}, {}, {PublishedField<&TRobotDlg::Edit1>("Edit1"), PublishedField<&TRobotDlg::OK>("OK")})
VCL_IMPLEMENT_CLASS(TRobotMain, {},
                    {PublishedMethod<&TRobotMain::File_ModalClick, TNotifyEvent>("File_ModalClick"),
                     PublishedMethod<&TRobotMain::Tree1Change, TTVChangedEvent>("Tree1Change"),
                     PublishedMethod<&TRobotMain::File_AskClick, TNotifyEvent>("File_AskClick")},
                    {PublishedField<&TRobotMain::Label1>("Label1"), PublishedField<&TRobotMain::Tree1>("Tree1"),
                     PublishedField<&TRobotMain::Panel1>("Panel1"),
                     PublishedField<&TRobotMain::MainMenu1>("MainMenu1")})

namespace {

class Robot : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log is cleared before and after each test, so entries from one test do not show up in
    // the next.
    YxTestUserLogClear();
    // mkdtemp writes the final name over the six X characters, so this must be a writable array
    // and not a string literal.
    char tmpl[] = "/tmp/yxrobotXXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir = tmpl;
    Application->CreateForm(main);
    main->Show();
  }
  void TearDown() override {
    // TearDown also runs after a fatal failure in SetUp; main is then still null and the delete
    // does nothing.
    delete main;
    YxTestUserLogClear();
    std::system(("rm -rf '" + dir + "'").c_str());
  }
  std::string dir;
  TRobotMain *main = nullptr;
};

TEST_F(Robot, FormsAreBuiltFromTheirEmbeddedFiles) {
  ASSERT_TRUE(main->Label1);
  EXPECT_EQ(main->Name(), "Main");
  EXPECT_EQ(main->Label1->Caption(), "none");
  EXPECT_EQ(main->Menu(), main->MainMenu1);
  EXPECT_EQ(main->Panel1->Align(), alBottom);
  // Bottom alignment is checked by geometry too: the panel's lower edge must meet the lower edge
  // of the client area.
  EXPECT_EQ(main->Panel1->Top() + main->Panel1->Height(), main->ClientHeight());
  EXPECT_EQ(GetMenuItemCount(GetMenu(main->Handle())), 1);
}

TEST_F(Robot, ScriptRunsAMenuAModalFormAndAMessageBox) {
  vcl::testing::TRobot robot;
  TTreeNode *images = main->Tree1->Items()->Add(nullptr, "Images");
  main->Tree1->Items()->AddChild(images, "Scans");
  const std::string png = dir + "/main.png";
  // The steps after a menu line run while that menu's modal form is open, so "type" and "press"
  // act on Dlg before the first expect-prop is reached. The box answer is queued ahead of its menu
  // step because the message box blocks inside the handler.
  const std::string script =
      "# the modal form\n"
      "menu &File/&Modal...\n"
      "type Dlg.Edit1 hello\n"
      "press Dlg.OK\n"
      "expect-prop Main.Label1.Caption hello\n"
      "\n"
      "answer-box yes\n"
      "menu &File/&Ask\n"
      "expect-prop Main.Label1.Caption yes\n"
      "expect-prop Main.Panel1.Align alBottom\n"
      "choose-node Main.Tree1 Images/Scans\n"
      "expect-prop Main.Label1.Caption Scans\n"
      "shot Main " + png + "\n";
  std::string error;
  EXPECT_TRUE(robot.RunScript(script, &error)) << error;
  EXPECT_EQ(robot.BoxTexts(), std::vector<std::string>{"Go on?"});
  // the shot, read by netpbm, is the window's pixels
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  // A second shot is taken directly from the window; nothing has changed since the script's shot,
  // so both must hold the same pixels.
  ASSERT_TRUE(robot.Shot(main, rgb, w, h));
  const std::string ppm = dir + "/main.ppm";
  ASSERT_EQ(std::system(("pngtopnm '" + png + "' > '" + ppm + "'").c_str()), 0);
  std::ifstream f(ppm, std::ios::binary);
  std::string magic;
  int pw = 0, ph = 0, maxv = 0;
  f >> magic >> pw >> ph >> maxv;
  // Exactly one whitespace byte separates the maximum value from the binary pixels; skipping it
  // puts the stream on the first red byte.
  f.get();
  EXPECT_EQ(magic, "P6");
  EXPECT_EQ(pw, w);
  EXPECT_EQ(ph, h);
  EXPECT_EQ(maxv, 255);
  std::vector<uint8_t> read(rgb.size());
  f.read(reinterpret_cast<char *>(read.data()), static_cast<std::streamsize>(read.size()));
  EXPECT_TRUE(read == rgb) << "the PNG holds the window's pixels";
  // the shot shows the panel's face at the bottom
  const uint32_t face = ColorToRGB(clBtnFace);
  // Pixels are three bytes each without row padding, so row h - 10, column 5 starts at ((h - 10) *
  // w + 5) * 3. The first byte is red, which is the low byte of a COLORREF.
  const uint8_t *px = &rgb[(static_cast<size_t>(h - 10) * w + 5) * 3];
  EXPECT_EQ(px[0], face & 0xFF);
}

TEST_F(Robot, ModalAnswersAndFailingSteps) {
  vcl::testing::TRobot robot;
  // a handler answers the next modal form; without one it is cancelled
  robot.AnswerModal([&](TCustomForm *f) {
    // The cast proves that the handler was given the dialog under test, and it gives access to
    // Edit1.
    auto *d = dynamic_cast<TRobotDlg *>(f);
    ASSERT_TRUE(d);
    d->Edit1->SetText("from code");
    robot.Click("Dlg.OK");
  });
  EXPECT_TRUE(robot.ChooseMenu("&File/&Modal..."));
  EXPECT_EQ(robot.Prop("Main.Label1.Caption"), "from code");
  // The handler served one form, so this second dialog is cancelled. The path also matches without
  // its ampersands, and the next line finds Label1 without a form name.
  EXPECT_TRUE(robot.ChooseMenu("File/Modal..."));
  EXPECT_EQ(robot.Prop("Label1.Caption"), "cancelled");
  EXPECT_FALSE(robot.ChooseMenu("&File/&Nothing"));
  EXPECT_FALSE(robot.Click("Main.Nobody"));
  EXPECT_EQ(robot.Find("Main.Panel1"), main->Panel1);
  EXPECT_THROW(robot.Prop("Main.Label1"), EPropertyError);
  struct Case {
    const char *script, *error;
  } cases[] = {
      {"menu &File/&Gone", "line 1: no menu path &File/&Gone"},
      {"\n# note\nexpect-prop Main.Label1.Caption other", "line 3: Main.Label1.Caption is \"cancelled\", not \"other\""},
      {"jump high", "line 1: unknown step jump"},
      {"choose-node Main.Tree1 a/b", "line 1: no node a/b in Main.Tree1"},
      {"answer-box maybe", "line 1: no such answer maybe"},
      // a failing step inside the modal form cancels it and ends the script
      {"menu &File/&Modal...\npress Dlg.Nothing\nexpect-prop Main.Label1.Caption never", "line 2: cannot press Dlg.Nothing"},
  };
  for (const Case &c : cases) {
    std::string error;
    EXPECT_FALSE(robot.RunScript(c.script, &error)) << c.script;
    EXPECT_EQ(error, c.error);
  }
  // The last case's dialog was cancelled, which writes this caption again, and its third step did
  // not run.
  EXPECT_EQ(main->Label1->Caption(), "cancelled");
}

}  // namespace
