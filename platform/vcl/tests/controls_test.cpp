// Controls, forms and menus on the headless platform: alignment, tab
// order, menu bars with access keys, shortcuts and hidden or checked items,
// modal forms, messages by number, the capture and the exception box.
#include <gtest/gtest.h>
#include <yx/vcl/comctrls.h>
#include <yx/vcl/dialogs.h>
#include <yx/vcl/forms.h>
#include <yx/vcl/stdctrls.h>
#include <yxplat_testing.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace vcl;

namespace {

struct Box {
  int l, t, w, h;
  bool operator==(const Box &) const = default;
};
std::ostream &operator<<(std::ostream &o, const Box &b) {
  return o << "(" << b.l << "," << b.t << " " << b.w << "x" << b.h << ")";
}
Box BoxOf(const TControl *c) { return Box{c->Left(), c->Top(), c->Width(), c->Height()}; }

// A key as the keyboard gives it, run through the application's loop (the
// key state changes as the key is injected, so each is run at once).
void Key(int vk, bool up) {
  keybd_event(static_cast<BYTE>(vk), 0, up ? KEYEVENTF_KEYUP : 0, 0);
  Application->ProcessMessages();
}

class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    YxTestUserLogClear();
    form = new TForm(Application);
    form->SetName("Form1");
    form->SetClientSize(300, 200);
  }
  void TearDown() override {
    SetModalIdleHook(nullptr);
    YxTestSetMenuScript(nullptr, nullptr);
    for (UINT vk : {VK_MENU, VK_CONTROL, VK_SHIFT}) YxTestSetKeyState(vk, FALSE);
    delete form;
    YxTestUserLogClear();
  }
  template <class T>
  T *Add(TWinControl *parent, const char *name, TAlign align, int w, int h, int l = 0, int t = 0) {
    T *c = new T(form);
    c->SetName(name);
    c->SetBounds(l, t, w, h);
    c->SetAlign(align);
    c->SetParent(parent);
    return c;
  }
  TForm *form = nullptr;
};

// Each case: children of the form (and of a panel inside it) with their
// alignment and size, and where they must end up.
TEST_F(Controls, AlignPlacesChildrenSideBySideAndInside) {
  struct Kid {
    TAlign align;
    int w, h, top = 0;
    bool visible = true;
    Box want;
  };
  struct Case {
    const char *what;
    bool handle; // made as windows first
    std::vector<Kid> kids;
  } cases[] = {
      {"all five",
       false,
       {{alTop, 10, 30, 0, true, {0, 0, 300, 30}},
        {alBottom, 10, 20, 0, true, {0, 180, 300, 20}},
        {alLeft, 50, 10, 0, true, {0, 30, 50, 150}},
        {alRight, 40, 10, 0, true, {260, 30, 40, 150}},
        {alClient, 1, 1, 0, true, {50, 30, 210, 150}}}},
      {"the same as windows", true,
       {{alTop, 10, 30, 0, true, {0, 0, 300, 30}},
        {alBottom, 10, 20, 0, true, {0, 180, 300, 20}},
        {alLeft, 50, 10, 0, true, {0, 30, 50, 150}},
        {alRight, 40, 10, 0, true, {260, 30, 40, 150}},
        {alClient, 1, 1, 0, true, {50, 30, 210, 150}}}},
      {"two tops: the one that asks goes first at the same top", false,
       {{alTop, 10, 20, 50, true, {0, 30, 300, 20}}, {alTop, 10, 30, 0, true, {0, 0, 300, 30}}}},
      {"hidden controls take no room", false,
       {{alTop, 10, 30, 0, false, {0, 0, 10, 30}}, {alClient, 1, 1, 0, true, {0, 0, 300, 200}}}},
      {"wider than the room", false,
       {{alLeft, 250, 1, 0, true, {0, 0, 250, 200}},
        {alRight, 100, 1, 0, true, {200, 0, 100, 200}},
        {alClient, 1, 1, 0, true, {250, 0, 0, 200}}}},
      {"unaligned controls stay", false, {{alNone, 33, 44, 7, true, {0, 7, 33, 44}}}},
  };
  for (const Case &c : cases) {
    TForm *f = new TForm(Application);
    f->SetClientSize(300, 200);
    if (c.handle) f->HandleNeeded();
    std::vector<TPanel *> made;
    for (const Kid &k : c.kids) {
      auto *p = new TPanel(f);
      p->SetBounds(0, k.top, k.w, k.h);
      p->SetVisible(k.visible);
      p->SetAlign(k.align);
      p->SetParent(f);
      made.push_back(p);
    }
    for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(BoxOf(made[i]), c.kids[i].want) << c.what << " #" << i;
    delete f;
  }
  // nested: a client panel with a bevel holds a left panel and a client one
  TPanel *outer = Add<TPanel>(form, "Outer", alClient, 1, 1);
  TPanel *top = Add<TPanel>(form, "Top", alTop, 1, 40);
  outer->SetBevelWidth(2);  // raised: 2 a side
  TPanel *left = Add<TPanel>(outer, "Left", alLeft, 60, 1);
  TPanel *rest = Add<TPanel>(outer, "Rest", alClient, 1, 1);
  TPanel *foot = Add<TPanel>(rest, "Foot", alBottom, 1, 25);
  EXPECT_EQ(BoxOf(top), (Box{0, 0, 300, 40}));
  EXPECT_EQ(BoxOf(outer), (Box{0, 40, 300, 160}));
  EXPECT_EQ(BoxOf(left), (Box{2, 2, 60, 156}));
  EXPECT_EQ(BoxOf(rest), (Box{62, 2, 236, 156}));
  EXPECT_EQ(BoxOf(foot), (Box{1, 130, 234, 25}));
  // the form grows (its window too): everything follows
  form->HandleNeeded();
  form->SetClientSize(400, 300);
  RECT cr;
  GetClientRect(form->Handle(), &cr);
  EXPECT_EQ(cr.right, 400);
  EXPECT_EQ(cr.bottom, 300);
  EXPECT_EQ(BoxOf(outer), (Box{0, 40, 400, 260}));
  EXPECT_EQ(BoxOf(rest), (Box{62, 2, 336, 256}));
  EXPECT_EQ(BoxOf(foot), (Box{1, 230, 334, 25}));
  RECT wr;
  GetWindowRect(foot->Handle(), &wr);
  POINT o{0, 0};
  ClientToScreen(rest->Handle(), &o);
  EXPECT_EQ(wr.left - o.x, 1);
  EXPECT_EQ(wr.top - o.y, 230) << "the window stands where the control says";
  // a menu bar takes its row from the form's client area
  auto *menu = new TMainMenu(form);
  auto *item = new TMenuItem(form);
  item->SetCaption("&File");
  menu->Items()->Add(item);
  form->SetMenu(menu);
  EXPECT_EQ(BoxOf(outer), (Box{0, 40, 400, 260 - GetSystemMetrics(SM_CYMENU)}));
}

// Tab and Shift+Tab go through the controls in tab order, past those that
// cannot take the focus, into containers.
TEST_F(Controls, TabOrderMovesTheFocus) {
  auto *e1 = Add<TEdit>(form, "E1", alNone, 100, 20, 0, 0);
  auto *e2 = Add<TEdit>(form, "E2", alNone, 100, 20, 0, 30);
  auto *panel = Add<TPanel>(form, "P", alNone, 200, 80, 0, 60);
  auto *inner = Add<TEdit>(panel, "Inner", alNone, 100, 20, 5, 5);
  auto *off = Add<TEdit>(form, "Off", alNone, 100, 20, 0, 150);
  auto *b = Add<TButton>(form, "B", alNone, 75, 25, 150, 0);
  off->SetEnabled(false);
  EXPECT_EQ(e1->TabOrder(), 0);
  EXPECT_EQ(b->TabOrder(), 4);
  b->SetTabOrder(0);
  EXPECT_EQ(e1->TabOrder(), 1);
  EXPECT_EQ(b->TabOrder(), 0);
  e2->SetTabStop(false);
  form->Show();
  EXPECT_TRUE(b->Focused()) << "the first in tab order";
  EXPECT_EQ(form->ActiveControl(), b);
  auto press = [&](bool shift) {
    if (shift) Key(VK_SHIFT, false);
    Key(VK_TAB, false);
    Key(VK_TAB, true);
    if (shift) Key(VK_SHIFT, true);
  };
  std::vector<TWinControl *> seen;
  for (int i = 0; i < 4; ++i) {
    press(false);
    seen.push_back(form->ActiveControl());
  }
  EXPECT_EQ(seen, (std::vector<TWinControl *>{e1, inner, b, e1})) << "E2 has no tab stop, Off is disabled";
  for (TWinControl *w : seen) EXPECT_TRUE(w == form->ActiveControl() || !w->Focused());
  press(true);
  EXPECT_EQ(form->ActiveControl(), b);
  press(true);
  EXPECT_EQ(form->ActiveControl(), inner);
  EXPECT_TRUE(inner->Focused());
  EXPECT_THROW(off->SetFocus(), EInvalidOperation);
  form->Hide();
}

struct MenuForm {
  TMainMenu *menu;
  TMenuItem *file, *open, *save, *secret, *exit, *edit, *cut;
  std::vector<std::string> clicks;
};

MenuForm BuildMenu(TForm *form) {
  MenuForm m{};
  m.menu = new TMainMenu(form);
  auto item = [&](TMenuItem *parent, const char *name, const char *caption) {
    auto *i = new TMenuItem(form);
    i->SetName(name);
    i->SetCaption(caption);
    i->OnClick = [&m, i](TObject *) { m.clicks.push_back(i->Name()); };
    (parent ? parent : m.menu->Items())->Add(i);
    return i;
  };
  m.file = item(nullptr, "FileMenu", "&File");
  m.open = item(m.file, "File_Open", "&Open...");
  m.save = item(m.file, "File_Save", "&Save");
  m.secret = item(m.file, "File_Secret", "Se&cret");
  m.exit = item(m.file, "File_Exit", "E&xit");
  m.edit = item(nullptr, "EditMenu", "&Edit");
  m.cut = item(m.edit, "Edit_Cut", "Cu&t");
  m.open->SetShortCut(ShortCut('O', ssCtrl));
  m.secret->SetShortCut(ShortCut('K', ssCtrl));
  m.secret->SetVisible(false);
  m.save->SetChecked(true);
  form->SetMenu(m.menu);
  return m;
}

UINT Answer(HMENU, HWND, int, int, void *p) { return *static_cast<UINT *>(p); }

// Alt+F opens File, Ctrl+O runs Open, a hidden item is neither on the bar
// nor reachable by its shortcut, a checked item shows its mark.
TEST_F(Controls, MenuBarAccessKeysShortcutsHiddenAndCheckedItems) {
  MenuForm m = BuildMenu(form);
  form->Show();
  HWND h = form->Handle();
  HMENU bar = GetMenu(h);
  ASSERT_TRUE(bar);
  HMENU file = GetSubMenu(bar, 0);
  ASSERT_TRUE(file);
  EXPECT_EQ(GetMenuItemCount(file), 3) << "the hidden item is not there";
  char text[64];
  GetMenuStringA(file, 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "&Open...\tCtrl+O");
  EXPECT_TRUE(GetMenuState(bar, m.save->Command(), MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_FALSE(GetMenuState(bar, m.open->Command(), MF_BYCOMMAND) & MF_CHECKED);
  // Alt+F through the keyboard and the message loop: File opens (its
  // OnClick runs as it opens) and the person chooses Save
  UINT choice = m.save->Command();
  YxTestSetMenuScript(Answer, &choice);
  for (auto [vk, up] : {std::pair{VK_MENU, false}, {'F', false}, {'F', true}, {VK_MENU, true}}) Key(vk, up);
  EXPECT_EQ(m.clicks, (std::vector<std::string>{"FileMenu", "File_Save"}));
  // Ctrl+O: the menus on the way hear of it, then Open runs
  m.clicks.clear();
  // (K is the hidden item's)
  for (auto [vk, up] : {std::pair{VK_CONTROL, false}, {'O', false}, {'O', true}, {'K', false}, {'K', true},
                        {VK_CONTROL, true}})
    Key(vk, up);
  EXPECT_EQ(m.clicks, (std::vector<std::string>{"FileMenu", "File_Open"}));
  // a disabled item's shortcut is taken but runs nothing
  m.clicks.clear();
  m.open->SetEnabled(false);
  EXPECT_TRUE(form->IsShortCut('O', ssCtrl));
  EXPECT_EQ(m.clicks, (std::vector<std::string>{"FileMenu"}));
  EXPECT_FALSE(form->IsShortCut('O', 0));
  m.open->SetEnabled(true);
  // changes reach the bar
  m.secret->SetVisible(true);
  m.save->SetChecked(false);
  bar = GetMenu(h);
  file = GetSubMenu(bar, 0);
  EXPECT_EQ(GetMenuItemCount(file), 4);
  EXPECT_FALSE(GetMenuState(bar, m.save->Command(), MF_BYCOMMAND) & MF_CHECKED);
  // a path of captions, as the robot chooses it
  m.clicks.clear();
  const char *path[] = {"&File", "Se&cret"};
  EXPECT_EQ(YxTestMenuChoosePath(h, path, 2), m.secret->Command());
  Application->ProcessMessages();
  EXPECT_EQ(m.clicks, (std::vector<std::string>{"FileMenu", "File_Secret"}));
  m.secret->SetVisible(false);
  EXPECT_EQ(YxTestMenuChoosePath(h, path, 2), 0u);
  form->Hide();
}

// A modal form runs until a button with a modal result is pressed; with
// nobody to answer it is cancelled.
TEST_F(Controls, ModalFormsAnswerWithTheirButtons) {
  auto *ok = Add<TButton>(form, "OK", alNone, 75, 25, 10, 10);
  ok->SetModalResult(mrOk);
  std::vector<std::string> events;
  form->OnShow = [&](TObject *) { events.push_back("show"); };
  form->OnClose = [&](TObject *, TCloseAction &a) {
    events.push_back("close");
    a = caHide;
  };
  int asked = 0;
  SetModalIdleHook([&](TCustomForm *f) {
    ++asked;
    EXPECT_EQ(f, form);
    EXPECT_TRUE(f->Modal());
    RECT r;
    GetClientRect(ok->Handle(), &r);
    YxTestClick(ok->Handle(), r.right / 2, r.bottom / 2);
    return asked < 5;  // a form that does not close is cancelled
  });
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(form->Visible());
  // closing the window cancels
  SetModalIdleHook([&](TCustomForm *f) {
    PostMessageA(f->Handle(), WM_CLOSE, 0, 0);
    return true;
  });
  EXPECT_EQ(form->ShowModal(), mrCancel);
  SetModalIdleHook(nullptr);
  EXPECT_EQ(form->ShowModal(), mrCancel) << "nobody answers";
  EXPECT_EQ(events, (std::vector<std::string>{"show", "show", "close", "show"}));
  form->Show();
  EXPECT_THROW(form->ShowModal(), EInvalidOperation);
  form->Hide();
}

// A control of our own: messages reach handlers by number, the rest the
// default; the left press takes the capture; a label under the pointer
// gets its mouse messages in its own coordinates.
class TProbe : public TCustomControl {
  VCL_CLASS(TProbe, TCustomControl)
  explicit TProbe(TComponent *o) : TCustomControl(o) {}
  void WMUser(TMessage &m) { m.Result = 1000 + static_cast<LRESULT>(m.WParam); }
  void Paint() override {
    Canvas()->Brush()->SetColor(clRed);
    Canvas()->FillRect(RECT{0, 0, Width(), Height()});
  }
};
VCL_IMPLEMENT_CLASS(TProbe)

TEST_F(Controls, MessagesByNumberCaptureAndGraphicChildren) {
  RegisterMessageHandler(TProbe::StaticClass(), WM_USER + 5, &MessageThunk<&TProbe::WMUser>);
  auto *p = Add<TProbe>(form, "Probe", alNone, 100, 80, 10, 10);
  auto *label = new TLabel(form);
  label->SetCaption("Hello");
  label->SetAutoSize(false);
  label->SetBounds(20, 30, 50, 20);
  label->SetParent(p);
  form->Show();
  HWND h = p->Handle();
  EXPECT_EQ(SendMessageA(h, WM_USER + 5, 7, 0), 1007);
  EXPECT_EQ(SendMessageA(h, WM_USER + 6, 7, 0), 0) << "the default";
  EXPECT_EQ(p->Perform(WM_USER + 5, 1, 0), 1001);
  std::vector<std::string> seen;
  p->OnMouseDown = [&](TObject *, TMouseButton b, TShiftState, int x, int y) {
    seen.push_back("probe " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
  };
  label->OnMouseDown = [&](TObject *, TMouseButton, TShiftState, int x, int y) {
    seen.push_back("label " + std::to_string(x) + "," + std::to_string(y));
  };
  label->OnClick = [&](TObject *) { seen.push_back("label click"); };
  YxTestMouse(h, WM_LBUTTONDOWN, 5, 6, MK_LBUTTON);
  EXPECT_EQ(GetCapture(), h) << "the left press takes the capture";
  YxTestMouse(h, WM_LBUTTONUP, 5, 6, 0);
  EXPECT_EQ(GetCapture(), nullptr);
  YxTestMouse(h, WM_RBUTTONDOWN, 8, 9, MK_RBUTTON);
  EXPECT_EQ(GetCapture(), nullptr) << "only the left";
  YxTestMouse(h, WM_LBUTTONDOWN, 25, 35, MK_LBUTTON);
  YxTestMouse(h, WM_LBUTTONUP, 26, 36, 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"probe 0 5,6", "probe 1 8,9", "label 5,5", "label click"}));
  // painted: the probe red, the label over it in its own colour
  YxTestPump();
  BYTE px[3];
  ASSERT_TRUE(YxTestReadWindow(h, 2, 2, 1, 1, px));
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[1], 0);
  ASSERT_TRUE(YxTestReadWindow(h, 68, 48, 1, 1, px));
  const uint32_t face = ColorToRGB(clBtnFace);
  EXPECT_EQ(px[0], face & 0xFF);
  form->Hide();
}

// The edit is the platform's EDIT, subclassed: typing reaches OnChange and
// the text survives the window being made again.
TEST_F(Controls, SubclassedEditKeepsItsTextAcrossRecreation) {
  auto *e = Add<TEdit>(form, "E", alNone, 100, 20);
  int changes = 0;
  e->OnChange = [&](TObject *) { ++changes; };
  e->SetText("abc");
  form->Show();
  char cls[32];
  GetClassNameA(e->Handle(), cls, sizeof cls);
  EXPECT_STREQ(cls, "EDIT");
  EXPECT_EQ(e->Text(), "abc");
  SendMessageA(e->Handle(), EM_SETSEL, 3, 3);
  SendMessageA(e->Handle(), WM_CHAR, 'd', 1);
  EXPECT_EQ(e->Text(), "abcd");
  EXPECT_GE(changes, 1);
  HWND before = e->Handle();
  e->RecreateWnd();
  EXPECT_NE(e->Handle(), before);
  EXPECT_FALSE(IsWindow(before));
  EXPECT_EQ(e->Text(), "abcd");
  EXPECT_EQ(TWinControl::FromHandle(e->Handle()), e);
  e->DestroyHandle();
  EXPECT_FALSE(e->HandleAllocated());
  EXPECT_EQ(e->Text(), "abcd");
  form->Hide();
}

// An exception a handler raises ends in the standard box, titled as the
// application, with a full stop after the message.
TEST_F(Controls, ExceptionsInHandlersShowTheStandardBox) {
  auto *b = Add<TButton>(form, "B", alNone, 75, 25);
  b->OnClick = [](TObject *) { throw EConvertError("'x' is not a valid integer value"); };
  form->Show();
  Application->SetTitle("Demo");
  YxTestQueueMessageBoxAnswer(IDOK);
  RECT r;
  GetClientRect(b->Handle(), &r);
  YxTestClick(b->Handle(), r.right / 2, r.bottom / 2);
  ASSERT_EQ(YxTestUserLogCount(), 1);
  YxTestUserLogEntry e{};
  YxTestUserLogGet(0, &e);
  EXPECT_EQ(e.nKind, YX_USERLOG_MESSAGEBOX);
  EXPECT_STREQ(e.szText, "'x' is not a valid integer value.");
  EXPECT_STREQ(e.szCaption, "Demo");
  EXPECT_EQ(e.uType & 0xF0, MB_ICONHAND);
  // with OnException the program decides
  std::string caught;
  Application->OnException = [&](TObject *, Exception *x) { caught = x->Message; };
  YxTestClick(b->Handle(), r.right / 2, r.bottom / 2);
  EXPECT_EQ(caught, "'x' is not a valid integer value");
  EXPECT_EQ(YxTestUserLogCount(), 1);
  Application->OnException = nullptr;
  form->Hide();
}

TEST_F(Controls, ScreenCursorsByStandardIndex) {
  EXPECT_EQ(Screen->Cursors(crHourGlass), LoadCursorA(nullptr, MAKEINTRESOURCEA(32514)));
  EXPECT_EQ(Screen->Cursors(crIBeam), LoadCursorA(nullptr, MAKEINTRESOURCEA(32513)));
  EXPECT_EQ(Screen->Cursors(crDefault), LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_EQ(Screen->Cursors(crNone), nullptr);
  HCURSOR own = LoadCursorA(nullptr, MAKEINTRESOURCEA(32649));
  Screen->SetCursors(1, own);
  EXPECT_EQ(Screen->Cursors(1), own);
  Screen->SetCursor(crHourGlass);
  YxTestCursorInfo ci{};
  YxTestCursorState(&ci);
  EXPECT_EQ(ci.hCursor, Screen->Cursors(crHourGlass));
  Screen->SetCursor(crDefault);
}

}  // namespace

namespace {

// Tree nodes made before and after the window, chosen as a person does;
// report list cells clicked.
TEST_F(Controls, TreeNodesAndReportListCells) {
  auto *tree = Add<TTreeView>(form, "Tree", alLeft, 150, 1);
  TTreeNode *images = tree->Items()->Add(nullptr, "Images");
  TTreeNode *scans = tree->Items()->AddChild(images, "Scans");
  tree->Items()->AddChild(scans, "a.png");
  std::vector<std::string> changes;
  tree->OnChange = [&](TObject *, TTreeNode *n) { changes.push_back(n ? n->Text() : "-"); };
  form->Show();
  // added with the window there
  TTreeNode *b = tree->Items()->AddChild(scans, "b.png");
  tree->Items()->Add(images, "Documents");
  EXPECT_EQ(tree->Items()->Count(), 5);
  EXPECT_EQ(b->Level(), 2);
  EXPECT_EQ(b->Index(), 1);
  EXPECT_EQ(b->Parent(), scans);
  const char *path[] = {"Images", "Scans", "b.png"};
  ASSERT_EQ(YxTestTreeChoose(tree->Handle(), path, 3, FALSE), b->ItemId());
  EXPECT_EQ(tree->Selected(), b);
  EXPECT_TRUE(scans->Expanded()) << "opened on the way";
  EXPECT_EQ(changes, std::vector<std::string>{"b.png"});
  // the nodes and the selection outlive the window
  tree->RecreateWnd();
  EXPECT_EQ(tree->Selected(), b);
  EXPECT_TRUE(scans->Expanded());
  scans->Delete();
  EXPECT_EQ(tree->Items()->Count(), 2);
  EXPECT_NE(tree->Selected(), b);

  auto *list = Add<TListView>(form, "List", alClient, 1, 1);
  list->AddColumn("Tag", 80);
  list->AddColumn("Value", 100);
  for (int i = 0; i < 3; ++i) {
    TListItem *it = list->AddItem("(0010," + std::to_string(i) + ")");
    it->AddSubItem("v" + std::to_string(i));
  }
  std::vector<std::string> picked;
  list->OnSelectItem = [&](TObject *, TListItem *it, bool on) {
    if (on) picked.push_back(it->Caption() + "=" + it->SubItem(0));
  };
  ASSERT_TRUE(YxTestListClickCell(list->Handle(), 2, 1, FALSE));
  EXPECT_EQ(list->Selected(), list->Item(2));
  EXPECT_EQ(picked, std::vector<std::string>{"(0010,2)=v2"});
  list->Item(1)->SetSubItem(0, "changed");
  LVITEMA li{};
  char text[32];
  li.iSubItem = 1;
  li.pszText = text;
  li.cchTextMax = sizeof text;
  SendMessageA(list->Handle(), LVM_GETITEMTEXTA, 1, reinterpret_cast<LPARAM>(&li));
  EXPECT_STREQ(text, "changed");
  list->DeleteItem(0);
  EXPECT_EQ(list->Selected(), list->Item(1));
  form->Hide();
}

}  // namespace

namespace {

// The other controls of the demo's forms: memo lines, combo items, a radio
// group's buttons, an image's pixels, the file dialogs.
TEST_F(Controls, MemoComboRadioGroupImageAndFileDialogs) {
  auto *memo = Add<TMemo>(form, "Memo", alNone, 150, 60, 0, 0);
  memo->Lines()->Add("first");
  memo->Lines()->Add("second");
  form->Show();
  EXPECT_EQ(memo->Text(), "first\r\nsecond");
  memo->Lines()->Insert(1, "middle");
  memo->Lines()->Delete(0);
  EXPECT_EQ(memo->Lines()->Count(), 2);
  EXPECT_EQ(memo->Lines()->Get(0), "middle");
  EXPECT_THROW(memo->Lines()->Get(5), EStringListError);

  auto *combo = Add<TComboBox>(form, "Combo", alNone, 120, 21, 0, 70);
  combo->SetStyle(csDropDownList);
  combo->Items()->Add("Nearest");
  combo->Items()->Add("Bilinear");
  combo->SetItemIndex(1);
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(SendMessageA(combo->Handle(), CB_GETCOUNT, 0, 0), 2);
  combo->SetItemIndex(7);
  EXPECT_EQ(combo->ItemIndex(), -1);

  auto *group = Add<TRadioGroup>(form, "Group", alNone, 150, 90, 160, 0);
  group->SetCaption("Depth");
  group->Items()->Add("1 bit");
  group->Items()->Add("8 bits");
  group->Items()->Add("24 bits");
  ASSERT_EQ(group->ButtonCount(), 3);
  int clicks = 0;
  group->OnClick = [&](TObject *) { ++clicks; };
  group->SetItemIndex(0);
  HWND second = group->Buttons(1)->Handle();
  RECT r;
  GetClientRect(second, &r);
  YxTestClick(second, r.right / 2, r.bottom / 2);
  EXPECT_EQ(group->ItemIndex(), 1);
  EXPECT_EQ(SendMessageA(group->Buttons(0)->Handle(), BM_GETCHECK, 0, 0), 0);
  EXPECT_EQ(SendMessageA(second, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_GE(clicks, 2);

  auto *image = Add<TImage>(form, "Image", alNone, 40, 30, 0, 100);
  image->Picture()->SetSize(20, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) image->Picture()->SetPixel(x, y, 0x112233);
  image->SetCenter(true);
  YxTestPump();
  BYTE px[3];
  ASSERT_TRUE(YxTestReadWindow(form->Handle(), 20, 115, 1, 1, px));
  EXPECT_EQ(px[0], 0x11);
  EXPECT_EQ(px[1], 0x22);
  EXPECT_EQ(px[2], 0x33);
  ASSERT_TRUE(YxTestReadWindow(form->Handle(), 2, 102, 1, 1, px));
  EXPECT_NE(px[0], 0x11) << "outside the centred picture";

  // the file dialogs answer through the platform's hook
  struct Answer {
    std::string path;
    std::string filter;
  } answer{"/tmp/picked.png", ""};
  YxTestSetCommonDialogHook(
      [](int kind, void *s, char *path, int size, void *ctx) -> BOOL {
        auto *a = static_cast<Answer *>(ctx);
        auto *ofn = static_cast<OPENFILENAMEA *>(s);
        for (const char *f = ofn->lpstrFilter; f && *f; f += strlen(f) + 1) a->filter += std::string(f) + "|";
        if (kind != YX_COMMDLG_OPEN || a->path.empty()) return FALSE;
        snprintf(path, static_cast<size_t>(size), "%s", a->path.c_str());
        return TRUE;
      },
      &answer);
  TOpenDialog open(form);
  open.SetFilter("Images|*.png;*.bmp|All|*.*");
  EXPECT_TRUE(open.Execute());
  EXPECT_EQ(open.FileName(), "/tmp/picked.png");
  EXPECT_EQ(answer.filter, "Images|*.png;*.bmp|All|*.*|");
  answer.path.clear();
  EXPECT_FALSE(open.Execute());
  EXPECT_EQ(open.FileName(), "/tmp/picked.png") << "kept when cancelled";
  TSaveDialog save(form);
  EXPECT_FALSE(save.Execute());
  YxTestSetCommonDialogHook(nullptr, nullptr);
  form->Hide();
}

}  // namespace

namespace {

UINT PickFirst(HMENU m, HWND, int, int, void *) { return GetMenuItemID(m, 0); }

// The cursor over a control is its own (the screen's over all); a right
// click opens the popup menu of the control under it, or of its parent.
TEST_F(Controls, CursorsAndPopupMenusFollowThePointer) {
  auto *panel = Add<TPanel>(form, "P", alClient, 1, 1);
  auto *label = new TLabel(form);
  label->SetAutoSize(false);
  label->SetBounds(10, 10, 40, 20);
  label->SetParent(panel);
  label->SetCursor(crHandPoint);
  panel->SetCursor(crCross);
  auto *popup = new TPopupMenu(form);
  auto *item = new TMenuItem(form);
  item->SetCaption("&Copy");
  std::vector<std::string> seen;
  item->OnClick = [&](TObject *) { seen.push_back("copy"); };
  popup->OnPopup = [&](TObject *) { seen.push_back("popup"); };
  popup->Items()->Add(item);
  panel->SetPopupMenu(popup);
  form->Show();
  HWND h = panel->Handle();
  YxTestCursorInfo ci{};
  YxTestMouse(h, WM_MOUSEMOVE, 20, 15, 0);
  YxTestCursorState(&ci);
  EXPECT_EQ(ci.hCursor, Screen->Cursors(crHandPoint));
  YxTestMouse(h, WM_MOUSEMOVE, 100, 100, 0);
  YxTestCursorState(&ci);
  EXPECT_EQ(ci.hCursor, Screen->Cursors(crCross));
  Screen->SetCursor(crHourGlass);
  YxTestMouse(h, WM_MOUSEMOVE, 20, 15, 0);
  YxTestCursorState(&ci);
  EXPECT_EQ(ci.hCursor, Screen->Cursors(crHourGlass)) << "the screen's cursor wins";
  Screen->SetCursor(crDefault);
  YxTestSetMenuScript(PickFirst, nullptr);
  YxTestMouse(h, WM_RBUTTONDOWN, 20, 15, MK_RBUTTON);
  YxTestMouse(h, WM_RBUTTONUP, 20, 15, 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"popup", "copy"})) << "the label has none: its parent's";
  delete popup;
  EXPECT_EQ(panel->PopupMenu(), nullptr) << "told when it went";
  YxTestMouse(h, WM_RBUTTONUP, 20, 15, 0);
  EXPECT_EQ(seen.size(), 2u);
  form->Hide();
}

}  // namespace

// A panel's single border is its window's border, the window made again
// when it changes; Ctl3D follows the parent's while ParentCtl3D holds, and
// a control's own Ctl3D ends that.
TEST_F(Controls, PanelBorderAndCtl3DFromTheParent) {
  TPanel *outer = Add<TPanel>(form, "Outer", alNone, 200, 150);
  TPanel *inner = Add<TPanel>(outer, "Inner", alNone, 80, 60);
  auto bordered = [](TWinControl *c) { return (GetWindowLongPtrA(c->Handle(), GWL_STYLE) & WS_BORDER) != 0; };
  EXPECT_EQ(outer->BorderStyle(), bsNone);
  EXPECT_FALSE(bordered(outer));
  outer->SetBorderStyle(bsSingle);
  EXPECT_TRUE(bordered(outer));
  EXPECT_EQ(GetParent(inner->Handle()), outer->Handle()) << "the children go into the new window";
  outer->SetBorderStyle(bsNone);
  EXPECT_FALSE(bordered(outer));

  EXPECT_TRUE(inner->ParentCtl3D());
  form->SetCtl3D(false);
  EXPECT_FALSE(outer->Ctl3D());
  EXPECT_FALSE(inner->Ctl3D()) << "down the whole line of parents";
  inner->SetCtl3D(true);
  EXPECT_FALSE(inner->ParentCtl3D());
  form->SetCtl3D(true);
  EXPECT_TRUE(outer->Ctl3D());
  form->SetCtl3D(false);
  EXPECT_TRUE(inner->Ctl3D()) << "its own value stays";
  inner->SetParentCtl3D(true);
  EXPECT_FALSE(inner->Ctl3D()) << "taken from the parent again";
  // a control put into a parent takes the parent's
  TPanel *late = new TPanel(form);
  EXPECT_TRUE(late->Ctl3D());
  late->SetParent(outer);
  EXPECT_FALSE(late->Ctl3D());
}

// Dragging in dmAutomatic: the press starts it (no OnMouseDown), the
// controls under the pointer are asked, the drop goes to the one that
// accepts, and the source hears the end with the target, or with none.
TEST_F(Controls, AutomaticDragOverAndDrop) {
  TPanel *source = Add<TPanel>(form, "Source", alNone, 80, 60, 0, 0);
  auto *label = new TLabel(form);  // under the pointer's way, in the source's own coordinates
  label->SetAutoSize(false);
  label->SetBounds(5, 15, 250, 20);
  label->SetParent(source);
  TPanel *willing = Add<TPanel>(form, "Willing", alNone, 80, 60, 100, 0);
  TPanel *refusing = Add<TPanel>(form, "Refusing", alNone, 80, 60, 200, 0);
  source->SetDragMode(dmAutomatic);
  source->SetDragCursor(crMultiDrag);
  std::vector<std::string> heard;
  source->OnMouseDown = [&](TObject *, TMouseButton, TShiftState, int, int) { heard.push_back("down"); };
  source->OnStartDrag = [&](TObject *, TObject *&) { heard.push_back("start"); };
  source->OnEndDrag = [&](TObject *, TObject *target, int x, int y) {
    heard.push_back(std::string("end ") + (target ? static_cast<TComponent *>(target)->Name() : std::string("none")) +
                    " " + std::to_string(x) + "," + std::to_string(y));
  };
  willing->OnDragOver = [&](TObject *, TObject *src, int x, int y, TDragState st, bool &accept) {
    heard.push_back("over " + std::to_string(static_cast<int>(st)) + " " + std::to_string(x) + "," + std::to_string(y));
    accept = src == source;
  };
  willing->OnDragDrop = [&](TObject *, TObject *src, int x, int y) {
    heard.push_back(std::string("drop ") + (src == source ? "source " : "? ") + std::to_string(x) + "," +
                    std::to_string(y));
  };
  refusing->OnDragOver = [&](TObject *, TObject *, int, int, TDragState, bool &accept) { accept = false; };
  form->Show();
  HWND h = source->Handle();
  YxTestCursorInfo ci{};
  YxTestMouse(h, WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
  EXPECT_TRUE(source->Dragging());
  YxTestMouse(h, WM_MOUSEMOVE, 110, 20, MK_LBUTTON);  // over Willing at (10, 20)
  YxTestCursorState(&ci);
  EXPECT_EQ(ci.hCursor, Screen->Cursors(crMultiDrag)) << "accepted: the source's drag cursor";
  YxTestMouse(h, WM_MOUSEMOVE, 120, 25, MK_LBUTTON);
  YxTestMouse(h, WM_LBUTTONUP, 120, 25, 0);
  EXPECT_FALSE(source->Dragging());
  EXPECT_EQ(heard, (std::vector<std::string>{"start", "over 0 10,20", "over 2 20,25", "drop source 20,25",
                                             "end Willing 20,25"}));

  // refused: the no-drop cursor and an end without a target
  heard.clear();
  YxTestMouse(h, WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
  YxTestMouse(h, WM_MOUSEMOVE, 210, 20, MK_LBUTTON);
  YxTestCursorState(&ci);
  EXPECT_EQ(ci.hCursor, Screen->Cursors(crNoDrop));
  YxTestMouse(h, WM_LBUTTONUP, 210, 20, 0);
  EXPECT_EQ(heard, (std::vector<std::string>{"start", "end none 0,0"}));

  // leaving a control tells it; Escape cancels over one that accepts
  heard.clear();
  YxTestMouse(h, WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
  YxTestMouse(h, WM_MOUSEMOVE, 110, 20, MK_LBUTTON);
  YxTestMouse(h, WM_MOUSEMOVE, 210, 20, MK_LBUTTON);
  YxTestMouse(h, WM_MOUSEMOVE, 110, 20, MK_LBUTTON);
  Key(VK_ESCAPE, false);
  Key(VK_ESCAPE, true);
  EXPECT_FALSE(source->Dragging());
  EXPECT_EQ(heard, (std::vector<std::string>{"start", "over 0 10,20", "over 1 110,20", "over 0 10,20", "end none 0,0"}));

  // dmManual: a press is a press
  heard.clear();
  source->SetDragMode(dmManual);
  YxTestMouse(h, WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
  YxTestMouse(h, WM_LBUTTONUP, 10, 10, 0);
  EXPECT_EQ(heard, std::vector<std::string>{"down"});
  form->Hide();
}
