/* The component robot: drives forms on the headless platform as a person
 * would, for tests and the demo (libyxvclrobot.so). Controls are named by
 * paths of component names: "Main.Panel1.Edit1" starts at a form of that
 * name; a path whose first name is no form's starts at the active form. */
#ifndef YX_VCL_TESTING_H
#define YX_VCL_TESTING_H

#include <yx/vcl/forms.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace vcl::testing {

class YXVCL_API TRobot {
 public:
  TRobot();
  ~TRobot();
  TRobot(const TRobot &) = delete;
  TRobot &operator=(const TRobot &) = delete;

  /* ---- actions; each runs the messages it causes ---- */
  /* A menu path of captions ("&File/&Open...") on the active form's bar. */
  bool ChooseMenu(const std::string &Path);
  /* A left click in the middle of the control. */
  bool Click(const std::string &NamePath);
  /* The control focused, its text selected and replaced as typed. */
  bool Type(const std::string &NamePath, const std::string &Text);
  /* A tree view's node by its texts from the root ("Images/Scans/a.png"),
   * opened on the way and clicked (bDouble: then double-clicked). */
  bool ChooseNode(const std::string &NamePath, const std::string &Texts, bool Double = false);
  /* A click (or double click) in the middle of a report list view's cell. */
  bool ClickCell(const std::string &NamePath, int Item, int SubItem, bool Double = false);

  /* ---- answers ---- */
  /* The next modal form that waits gets the handler (which sets fields and
   * presses its buttons); a modal form without one is cancelled. */
  void AnswerModal(std::function<void(TCustomForm *)> Handler);
  /* The next file dialog answers with the path (empty: Cancel). */
  void AnswerFile(const std::string &Path);
  /* The next message box answers so (IDOK, IDYES ...). */
  void AnswerBox(int Answer);
  /* The texts of the message boxes shown so far. */
  std::vector<std::string> BoxTexts() const;

  /* ---- reading ---- */
  /* The component of a path, or null. */
  TComponent *Find(const std::string &NamePath) const;
  /* A property of a path's component: "Main.Edit1.Text", "Main.Label1.Font.Name". */
  std::string Prop(const std::string &Path) const;
  /* The control's window with its children as on a screen: rows top
   * first, 3 bytes (red, green, blue) a pixel; false without a window. */
  bool Shot(TWinControl *Control, std::vector<uint8_t> &RGB, int &Width, int &Height);
  /* The same written as a PNG file (through a temporary file). */
  bool ShotPng(TWinControl *Control, const std::string &Path);

  /* ---- the line script ----
   *   menu &File/&Open...          press Main.OK
   *   type Dlg.Edit1 some text     answer-box yes|no|ok|cancel|<number>
   *   answer-file /tmp/a.png       expect-prop Main.Label1.Caption text
   *   shot /tmp/main.png           shot Main /tmp/main.png
   *   choose-node Main.Tree1 a/b
   * Blank lines and lines starting with '#' are skipped. A step that waits
   * in a modal form's loop runs the next steps there. Answers false at the
   * first failing step with its line number and the reason in Error. */
  bool RunScript(const std::string &Script, std::string *Error = nullptr);

 private:
  bool Step(const std::string &Line, std::string &Why);
  bool Idle(TCustomForm *Form);
  std::deque<std::function<void(TCustomForm *)>> modal_;
  std::deque<std::string> files_;
  std::vector<std::string> script_;
  size_t next_ = 0;
  bool failed_ = false;
  std::string error_;
};

}  // namespace vcl::testing

#endif
