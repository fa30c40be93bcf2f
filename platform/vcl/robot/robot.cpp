// The component robot: actions, answers, reading and the line script.
#include <yx/vcl/comctrls.h>
#include <yx/vcl/forms.h>
#include <yx/vcl/typinfo.h>
#include <yxplat_testing.h>
#include <yxvcl_testing.h>

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace vcl::testing {

namespace {

// Empty pieces are kept: "a//b" gives "a", "" and "b", and an empty string gives one empty piece.
// The result is therefore never empty, and a script's blank lines still count, so an index plus
// one is the line number in an error.
std::vector<std::string> Split(const std::string &s, char sep) {
  std::vector<std::string> out;
  size_t at = 0;
  for (;;) {
    const size_t n = s.find(sep, at);
    out.push_back(s.substr(at, n == std::string::npos ? std::string::npos : n - at));
    if (n == std::string::npos) return out;
    at = n + 1;
  }
}

std::string Trim(const std::string &s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

TCustomForm *ActiveForm() {
  if (!Screen) return nullptr;
  if (TCustomForm *f = Screen->ActiveForm()) return f;
  // the last shown form, when the platform has no active window
  for (int i = Screen->FormCount() - 1; i >= 0; --i)
    if (Screen->Forms(i)->Visible()) return Screen->Forms(i);
  return nullptr;
}

TCustomForm *FormNamed(const std::string &name) {
  if (!Screen) return nullptr;
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (SameText(Screen->Forms(i)->Name(), name)) return Screen->Forms(i);
  return nullptr;
}

// The component a path of names reaches, and how many names it took.
TComponent *Walk(const std::vector<std::string> &names, size_t &used) {
  used = 0;
  if (names.empty()) return nullptr;
  // The first name may be a form or, when no form has it, a component of the active form. In that
  // case used stays 0 and the loop looks up the same name again.
  TComponent *at = FormNamed(names[0]);
  if (at) used = 1;
  else at = ActiveForm();
  while (at && used < names.size()) {
    TComponent *next = at->FindComponent(names[used]);
    // names past the form are the form's own components
    if (!next && at->Owner() && at->Owner() != Application) next = at->Owner()->FindComponent(names[used]);
    // An unknown name ends the walk without an error, so callers must look at used. Find wants
    // every name taken, while Prop treats the rest as a property path: if "Edit1.Font.Size" stops
    // after Edit1, used is 1 and "Font.Size" is left. With no name taken, the result is the active
    // form itself.
    if (!next) break;
    at = next;
    ++used;
  }
  return at;
}

void Pump() {
  if (Application) Application->ProcessMessages();
  YxTestPump();
}

// ctx is the robot's files_ queue, handed over in the constructor. An answer is removed before it
// is checked, so an empty or overlong path gives FALSE and is still used up. size counts the
// terminating zero: with size 260 the longest path is 259 characters.
BOOL DialogAnswer(int kind, void *, char *path, int size, void *ctx) {
  auto *files = static_cast<std::deque<std::string> *>(ctx);
  if ((kind != YX_COMMDLG_OPEN && kind != YX_COMMDLG_SAVE) || files->empty()) return FALSE;
  const std::string p = files->front();
  files->pop_front();
  if (p.empty() || size <= 0 || p.size() >= static_cast<size_t>(size)) return FALSE;
  std::memcpy(path, p.c_str(), p.size() + 1);
  return TRUE;
}

void PngWrite(png_structp png, png_bytep data, png_size_t n) {
  static_cast<std::string *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), n);
}
void PngFlush(png_structp) {}

}  // namespace

// Both hooks keep pointers into this object, the captured this and the address of files_, so the
// destructor has to clear them.
TRobot::TRobot() {
  SetModalIdleHook([this](TCustomForm *f) { return Idle(f); });
  YxTestSetCommonDialogHook(&DialogAnswer, &files_);
}

TRobot::~TRobot() {
  SetModalIdleHook(nullptr);
  YxTestSetCommonDialogHook(nullptr, nullptr);
}

// Called from a modal loop. Remaining script lines go first, then the handlers queued by
// AnswerModal, one per call; false means there is nothing left to do or the script has failed.
bool TRobot::Idle(TCustomForm *form) {
  if (next_ < script_.size()) {
    // the script goes on inside the modal loop
    const size_t line = next_++;
    std::string why;
    if (!Step(script_[line], why)) {
      if (!failed_) error_ = "line " + std::to_string(line + 1) + ": " + why;
      failed_ = true;
      return false;
    }
    // A step can succeed although a line run in a modal loop inside it failed, so the shared flag
    // decides and not the result of this Step alone.
    return !failed_;
  }
  if (!modal_.empty()) {
    // The handler leaves the queue before it runs, so a modal form it opens gets the next handler
    // and not the same one again.
    auto h = std::move(modal_.front());
    modal_.pop_front();
    h(form);
    return true;
  }
  return false;
}

bool TRobot::ChooseMenu(const std::string &path) {
  TCustomForm *f = ActiveForm();
  if (!f || !f->HandleAllocated()) return false;
  const std::vector<std::string> parts = Split(path, '/');
  // The pointers refer to the strings in parts, which must stay alive and unchanged until the call
  // returns.
  std::vector<LPCSTR> p;
  for (const std::string &s : parts) p.push_back(s.c_str());
  if (!YxTestMenuChoosePath(f->Handle(), p.data(), static_cast<int>(p.size()))) return false;
  Pump();
  return true;
}

bool TRobot::Click(const std::string &namePath) {
  auto *c = dynamic_cast<TControl *>(Find(namePath));
  if (!c || !c->Visible() || !c->Enabled()) return false;
  auto *w = dynamic_cast<TWinControl *>(c);
  HWND h = w ? w->Handle() : c->Parent() ? c->Parent()->Handle() : nullptr;
  if (!h) return false;
  int x = c->Width() / 2, y = c->Height() / 2;
  // A control without a window is clicked through its parent, so its offset is added. At Left 10,
  // Top 20 and 40 by 16 in size, the click lands at 30, 28 in the parent.
  if (!w) x += c->Left(), y += c->Top();
  YxTestClick(h, x, y);
  Pump();
  return true;
}

bool TRobot::Type(const std::string &namePath, const std::string &text) {
  auto *w = dynamic_cast<TWinControl *>(Find(namePath));
  if (!w || !w->CanFocus()) return false;
  w->SetFocus();
  HWND h = w->Handle();
  // With everything selected, the first character replaces the old text. An empty text sends no
  // characters and so deletes nothing.
  SendMessageA(h, EM_SETSEL, 0, -1);
  for (char ch : text) {
    // A key handler may destroy the window midway, so the handle is tested before each character.
    // The cast below keeps bytes above 127 from being sign-extended.
    if (!IsWindow(h)) return false;
    SendMessageA(h, WM_CHAR, static_cast<unsigned char>(ch), 1);
  }
  Pump();
  return true;
}

bool TRobot::ChooseNode(const std::string &namePath, const std::string &texts, bool dbl) {
  auto *t = dynamic_cast<TTreeView *>(Find(namePath));
  if (!t || !t->CanFocus()) return false;
  const std::vector<std::string> parts = Split(texts, '/');
  std::vector<LPCSTR> p;
  for (const std::string &s : parts) p.push_back(s.c_str());
  const bool ok = YxTestTreeChoose(t->Handle(), p.data(), static_cast<int>(p.size()), dbl) != nullptr;
  Pump();
  return ok;
}

bool TRobot::ClickCell(const std::string &namePath, int item, int sub, bool dbl) {
  auto *l = dynamic_cast<TListView *>(Find(namePath));
  if (!l || !l->CanFocus()) return false;
  const bool ok = YxTestListClickCell(l->Handle(), item, sub, dbl) != FALSE;
  Pump();
  return ok;
}

void TRobot::AnswerModal(std::function<void(TCustomForm *)> handler) { modal_.push_back(std::move(handler)); }
void TRobot::AnswerFile(const std::string &path) { files_.push_back(path); }
void TRobot::AnswerBox(int answer) { YxTestQueueMessageBoxAnswer(answer); }

std::vector<std::string> TRobot::BoxTexts() const {
  std::vector<std::string> out;
  for (int i = 0, n = YxTestUserLogCount(); i < n; ++i) {
    YxTestUserLogEntry e{};
    if (YxTestUserLogGet(i, &e) && e.nKind == YX_USERLOG_MESSAGEBOX) out.emplace_back(e.szText);
  }
  return out;
}

TComponent *TRobot::Find(const std::string &namePath) const {
  size_t used = 0;
  const std::vector<std::string> names = Split(namePath, '.');
  TComponent *c = Walk(names, used);
  return used == names.size() ? c : nullptr;
}

std::string TRobot::Prop(const std::string &path) const {
  size_t used = 0;
  const std::vector<std::string> names = Split(path, '.');
  TComponent *c = Walk(names, used);
  if (!c || used >= names.size()) throw EPropertyError("No property in the path \"" + path + "\"");
  std::string prop;
  // Joins the untaken names with dots again, for GetPropValue to resolve from the component.
  for (size_t i = used; i < names.size(); ++i) prop += (prop.empty() ? "" : ".") + names[i];
  return GetPropValue(c, prop);
}

bool TRobot::Shot(TWinControl *c, std::vector<uint8_t> &rgb, int &w, int &h) {
  if (!c || !c->HandleAllocated()) return false;
  Pump();
  RECT r;
  GetClientRect(c->Handle(), &r);
  w = r.right, h = r.bottom;
  if (w <= 0 || h <= 0) return false;
  // Three bytes a pixel, rows without padding: 100 by 50 takes 15000 bytes. ShotPng computes its
  // row pointers from the same layout.
  rgb.assign(static_cast<size_t>(w) * h * 3, 0);
  return YxTestReadWindowTree(c->Handle(), 0, 0, w, h, rgb.data()) != FALSE;
}

bool TRobot::ShotPng(TWinControl *c, const std::string &path) {
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  if (!Shot(c, rgb, w, h)) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  std::string bytes;
  std::vector<png_bytep> rows(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) rows[static_cast<size_t>(y)] = rgb.data() + static_cast<size_t>(y) * w * 3;
  // libpng reports an error by jumping back here. bytes and rows are built before this point, so
  // the jump skips no destructor of theirs.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &bytes, &PngWrite, &PngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // The image is encoded in memory first, so a libpng error returns before the file is touched.
  WriteFileWhole(path, bytes);
  return true;
}

bool TRobot::Step(const std::string &raw, std::string &why) {
  const std::string line = Trim(raw);
  if (line.empty() || line[0] == '#') return true;
  const size_t sp = line.find(' ');
  // "type Edit1 hello world" gives cmd "type", first "Edit1" and tail "hello world". Spaces at the
  // end of the line are lost, but after the single space that ends first, further ones belong to
  // tail.
  const std::string cmd = line.substr(0, sp), rest = sp == std::string::npos ? "" : Trim(line.substr(sp + 1));
  // the first word of the rest, and what follows it
  const size_t sp2 = rest.find(' ');
  const std::string first = rest.substr(0, sp2), tail = sp2 == std::string::npos ? "" : rest.substr(sp2 + 1);
  try {
    if (cmd == "menu") {
      if (!ChooseMenu(rest)) return why = "no menu path " + rest, false;
    } else if (cmd == "press") {
      if (!Click(rest)) return why = "cannot press " + rest, false;
    } else if (cmd == "type") {
      if (!Type(first, tail)) return why = "cannot type into " + first, false;
    } else if (cmd == "answer-file") {
      AnswerFile(rest);
    } else if (cmd == "answer-box") {
      static const std::pair<const char *, int> names[] = {{"ok", IDOK}, {"cancel", IDCANCEL}, {"yes", IDYES},
                                                           {"no", IDNO}, {"abort", IDABORT},   {"retry", IDRETRY},
                                                           {"ignore", IDIGNORE}};
      // Zero means no name matched, and then the text is read as a number, so "yes" and "6" give
      // the same answer. Words that are neither become 0 and are refused.
      int v = 0;
      for (const auto &n : names)
        if (SameText(rest, n.first)) v = n.second;
      if (!v) v = std::atoi(rest.c_str());
      if (v <= 0) return why = "no such answer " + rest, false;
      AnswerBox(v);
    } else if (cmd == "expect-prop") {
      const std::string got = Prop(first);
      if (got != tail) return why = first + " is \"" + got + "\", not \"" + tail + "\"", false;
    } else if (cmd == "shot") {
      TWinControl *c = ActiveForm();
      std::string path = rest;
      // With one word the active form is shot into that path. With two, the first names the
      // component, so a path containing a space needs a component before it.
      if (!tail.empty()) c = dynamic_cast<TWinControl *>(Find(first)), path = tail;
      if (!ShotPng(c, path)) return why = "no window to shoot", false;
    } else if (cmd == "choose-node") {
      if (!ChooseNode(first, tail)) return why = "no node " + tail + " in " + first, false;
    } else {
      return why = "unknown step " + cmd, false;
    }
  } catch (Exception &e) {
    return why = e.Message, false;
  }
  return true;
}

bool TRobot::RunScript(const std::string &script, std::string *error) {
  script_ = Split(script, '\n');
  next_ = 0;
  failed_ = false;
  error_.clear();
  while (!failed_ && next_ < script_.size()) {
    const size_t line = next_++;
    std::string why;
    // A line run by Idle during this Step may have failed already. Its message came first and is
    // kept.
    if (!Step(script_[line], why) && !failed_) {
      failed_ = true;
      error_ = "line " + std::to_string(line + 1) + ": " + why;
    }
  }
  // With the script emptied, later modal loops go straight to the queued handlers.
  script_.clear();
  next_ = 0;
  if (error) *error = error_;
  return !failed_;
}

}  // namespace vcl::testing
