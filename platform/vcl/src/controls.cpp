// Controls over the platform's windows.
#include <yx/vcl/controls.h>
#include <yx/vcl/forms.h>
#include <yx/vcl/menus.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

namespace vcl {

const TEnumInfo kAlignInfo{"TAlign", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"}};
const TEnumInfo kBevelCutInfo{"TBevelCut", {"bvNone", "bvLowered", "bvRaised", "bvSpace"}};
const TEnumInfo kBorderStyleInfo{"TBorderStyle", {"bsNone", "bsSingle"}};
const TEnumInfo kDragModeInfo{"TDragMode", {"dmManual", "dmAutomatic"}};

namespace {

std::mutex g_handlersMu;
std::map<std::pair<TClass, UINT>, TMessageHandler> &Handlers() {
  static auto *m = new std::map<std::pair<TClass, UINT>, TMessageHandler>;
  return *m;
}

constexpr const char *kControlProp = "YxVclControl";
constexpr const char *kWindowClass = "YxVclWindow";
thread_local TWinControl *t_creating = nullptr;

COLORREF Rgb(TColor c) { return static_cast<COLORREF>(ColorToRGB(c)); }

int16_t X16(LPARAM l) { return static_cast<int16_t>(l & 0xFFFF); }
int16_t Y16(LPARAM l) { return static_cast<int16_t>((l >> 16) & 0xFFFF); }

}  // namespace

void RegisterMessageHandler(TClass Class, UINT Msg, TMessageHandler Handler) {
  std::lock_guard<std::mutex> g(g_handlersMu);
  Handlers()[{Class, Msg}] = Handler;
}

TShiftState KeyboardShiftState() {
  TShiftState s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  return s;
}

TShiftState KeysToShiftState(WPARAM k) {
  TShiftState s = 0;
  if (k & MK_SHIFT) s |= ssShift;
  if (k & MK_CONTROL) s |= ssCtrl;
  if (k & MK_LBUTTON) s |= ssLeft;
  if (k & MK_RBUTTON) s |= ssRight;
  if (k & MK_MBUTTON) s |= ssMiddle;
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  return s;
}

// ---- TCanvas ----

VCL_IMPLEMENT_CLASS(TCanvas)

void TCanvas::FillRect(const RECT &r) {
  if (dc_) ::FillRect(dc_, &r, brush_.Handle());
}

void TCanvas::FrameRect(const RECT &r) {
  if (dc_) ::FrameRect(dc_, &r, brush_.Handle());
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (!dc_) return;
  HGDIOBJ op = SelectObject(dc_, reinterpret_cast<HGDIOBJ>(pen_.Handle()));
  HGDIOBJ ob = SelectObject(dc_, reinterpret_cast<HGDIOBJ>(brush_.Handle()));
  ::Rectangle(dc_, x1, y1, x2, y2);
  SelectObject(dc_, op), SelectObject(dc_, ob);
}

void TCanvas::MoveTo(int x, int y) { pos_ = POINT{x, y}; }

void TCanvas::LineTo(int x, int y) {
  if (!dc_) return;
  HGDIOBJ op = SelectObject(dc_, reinterpret_cast<HGDIOBJ>(pen_.Handle()));
  MoveToEx(dc_, pos_.x, pos_.y, nullptr);
  ::LineTo(dc_, x, y);
  SelectObject(dc_, op);
  pos_ = POINT{x, y};
}

void TCanvas::TextSetup() {
  SelectObject(dc_, reinterpret_cast<HGDIOBJ>(font_.Handle()));
  SetTextColor(dc_, Rgb(font_.Color()));
  if (brush_.Style() == bsClear) {
    SetBkMode(dc_, TRANSPARENT);
  } else {
    SetBkMode(dc_, OPAQUE);
    SetBkColor(dc_, Rgb(brush_.Color()));
  }
}

void TCanvas::TextOut(int x, int y, const std::string &text) {
  if (!dc_) return;
  TextSetup();
  TextOutA(dc_, x, y, text.c_str(), static_cast<int>(text.size()));
}

void TCanvas::TextRect(const RECT &r, int x, int y, const std::string &text) {
  if (!dc_) return;
  TextSetup();
  ExtTextOutA(dc_, x, y, ETO_CLIPPED | (brush_.Style() == bsClear ? 0 : ETO_OPAQUE), &r, text.c_str(),
              static_cast<UINT>(text.size()), nullptr);
}

int TCanvas::TextWidth(const std::string &text) {
  SIZE s{0, 0};
  if (!dc_) return 0;
  SelectObject(dc_, reinterpret_cast<HGDIOBJ>(font_.Handle()));
  GetTextExtentPoint32A(dc_, text.c_str(), static_cast<int>(text.size()), &s);
  return s.cx;
}

int TCanvas::TextHeight(const std::string &text) {
  SIZE s{0, 0};
  if (!dc_) return 0;
  SelectObject(dc_, reinterpret_cast<HGDIOBJ>(font_.Handle()));
  const std::string t = text.empty() ? std::string("W") : text;
  GetTextExtentPoint32A(dc_, t.c_str(), static_cast<int>(t.size()), &s);
  return s.cy;
}

TColor TCanvas::Pixels(int x, int y) { return dc_ ? static_cast<TColor>(GetPixel(dc_, x, y)) : clNone; }
void TCanvas::SetPixel(int x, int y, TColor c) {
  if (dc_) ::SetPixel(dc_, x, y, Rgb(c));
}

// ---- TControl ----

VCL_IMPLEMENT_CLASS(TControl,
                    {IntegerProp<&TControl::Left, &TControl::SetLeft>("Left"),
                     IntegerProp<&TControl::Top, &TControl::SetTop>("Top"),
                     IntegerProp<&TControl::Width, &TControl::SetWidth>("Width"),
                     IntegerProp<&TControl::Height, &TControl::SetHeight>("Height"),
                     EnumProp<&TControl::Align, &TControl::SetAlign>("Align", kAlignInfo).Default(alNone),
                     BooleanProp<&TControl::Visible, &TControl::SetVisible>("Visible").Default(1),
                     BooleanProp<&TControl::Enabled, &TControl::SetEnabled>("Enabled").Default(1),
                     ColorProp<&TControl::Color, &TControl::SetColor>("Color").Default(clWindow),
                     PersistentProp<&TControl::Font, &TControl::SetFont>("Font", &TFont::StaticClass),
                     CursorProp<&TControl::Cursor, &TControl::SetCursor>("Cursor").Default(crDefault),
                     StringProp<&TControl::Hint, &TControl::SetHint>("Hint"),
                     BooleanProp<&TControl::ShowHint, &TControl::SetShowHint>("ShowHint").Default(0),
                     ReferenceProp<&TControl::PopupMenu, &TControl::SetPopupMenu>("PopupMenu", &TPopupMenu::StaticClass),
                     StringProp<&TControl::Caption, &TControl::SetCaption>("Caption"),
                     EventProp<&TControl::OnClick>("OnClick"), EventProp<&TControl::OnDblClick>("OnDblClick"),
                     EventProp<&TControl::OnResize>("OnResize"), EventProp<&TControl::OnMouseDown>("OnMouseDown"),
                     EventProp<&TControl::OnMouseUp>("OnMouseUp"), EventProp<&TControl::OnMouseMove>("OnMouseMove")})

TControl::TControl(TComponent *AOwner) : TComponent(AOwner), font_(new TFont) {
  font_->OnChange = [this](TObject *) { FontChanged(); };
}

void TControl::SetFont(TFont *v) {
  if (v) font_->Assign(v);
}

void TControl::FontChanged() { Invalidate(); }

// ---- dragging: one drag at a time, from the press to the release ----

namespace {
struct DragState {
  TControl *source = nullptr, *target = nullptr;
  bool accepted = false;
  POINT pos{};
} g_drag;

// The enabled control under a screen point: a window of this layer, or the
// graphic child of it there.
TControl *DragTargetAt(POINT pt) {
  TWinControl *w = nullptr;
  for (HWND h = WindowFromPoint(pt); h && !w; h = GetParent(h)) w = TWinControl::FromHandle(h);
  if (!w || !w->Enabled()) return nullptr;
  TControl *c = w->ControlAtPos(w->ScreenToClient(pt));
  return c && !dynamic_cast<TWinControl *>(c) ? c : w;
}

void ShowDragCursor() {
  if (Screen) ::SetCursor(Screen->Cursors(g_drag.accepted ? g_drag.source->DragCursor() : crNoDrop));
}
}  // namespace

bool TControl::Dragging() const { return g_drag.source == this; }

void TControl::BeginDrag() {
  if (g_drag.source) return;
  g_drag = DragState{this, nullptr, false, {}};
  TObject *drag_object = nullptr;
  DoStartDrag(drag_object);
  TWinControl *w = dynamic_cast<TWinControl *>(this);
  if (!w) w = parent_;
  if (g_drag.source == this && w) SetCapture(w->Handle());
  if (g_drag.source == this) ShowDragCursor();
}

void TControl::DragTo(POINT pt) {
  g_drag.pos = pt;
  TControl *t = DragTargetAt(pt);
  if (t != g_drag.target) {
    if (TControl *old = g_drag.target) {
      const POINT q = old->ScreenToClient(pt);
      bool ignored = false;
      old->DragOver(this, q.x, q.y, dsDragLeave, ignored);
    }
    g_drag.target = t;
    g_drag.accepted = false;
    if (t) {
      const POINT q = t->ScreenToClient(pt);
      t->DragOver(this, q.x, q.y, dsDragEnter, g_drag.accepted);
    }
  } else if (t) {
    const POINT q = t->ScreenToClient(pt);
    t->DragOver(this, q.x, q.y, dsDragMove, g_drag.accepted);
  }
  if (g_drag.source == this) ShowDragCursor();
}

void TControl::EndDrag(bool Drop) {
  if (g_drag.source != this) return;
  const DragState d = g_drag;
  g_drag = DragState{};
  if (GetCapture()) ReleaseCapture();
  TControl *target = Drop && d.accepted ? d.target : nullptr;
  POINT q{0, 0};
  if (target) {
    q = target->ScreenToClient(d.pos);
    target->DragDrop(this, q.x, q.y);
  }
  DoEndDrag(target, q.x, q.y);
}

void TControl::DragOver(TObject *Source, int X, int Y, TDragState State, bool &Accept) {
  Accept = OnDragOver.Assigned();
  if (Accept) OnDragOver(this, Source, X, Y, State, Accept);
}
void TControl::DragDrop(TObject *Source, int X, int Y) { OnDragDrop(this, Source, X, Y); }
void TControl::DoStartDrag(TObject *&DragObject) { OnStartDrag(this, DragObject); }
void TControl::DoEndDrag(TObject *Target, int X, int Y) { OnEndDrag(this, Target, X, Y); }

TControl::~TControl() {
  if (g_drag.source == this) g_drag = DragState{};
  if (g_drag.target == this) g_drag.target = nullptr, g_drag.accepted = false;
  if (popup_) popup_->RemoveFreeNotification(this);
  if (parent_) parent_->RemoveControl(this);
}

void TControl::SetBounds(int l, int t, int w, int h) {
  w = std::max(0, w), h = std::max(0, h);
  if (l == left_ && t == top_ && w == width_ && h == height_) return;
  const bool sized = w != width_ || h != height_;
  left_ = l, top_ = t, width_ = w, height_ = h;
  BoundsChanged();
  if (sized && !Has(csLoading)) Resize();
  RequestAlign();
  Invalidate();
}

void TControl::RequestAlign() {
  if (align_ != alNone && parent_ && !parent_->aligning_ && !Has(csLoading)) parent_->Realign(this);
}

RECT TControl::ClientRect() const { return RECT{0, 0, width_, height_}; }
int TControl::ClientWidth() const { return ClientRect().right; }
int TControl::ClientHeight() const { return ClientRect().bottom; }

void TControl::SetClientSize(int w, int h) {
  const RECT c = ClientRect();
  SetBounds(left_, top_, width_ + w - (c.right - c.left), height_ + h - (c.bottom - c.top));
}

void TControl::SetParent(TWinControl *p) {
  if (p == parent_) return;
  if (p == this) throw EInvalidOperation("A control cannot have itself as its parent");
  for (TWinControl *up = p; up; up = up->parent_)
    if (up == this) throw EInvalidOperation("A control cannot have itself as its parent");
  if (parent_) parent_->RemoveControl(this);
  if (p) p->InsertControl(this);
}

void TControl::SetAlign(TAlign v) {
  if (v == align_) return;
  align_ = v;
  if (v != alNone) RequestAlign();
}

void TControl::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  if (parent_ && !parent_->aligning_ && !Has(csLoading)) parent_->Realign();
  Invalidate();
}

void TControl::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  Invalidate();
}

void TControl::SetColor(TColor v) {
  if (v == color_) return;
  color_ = v;
  Invalidate();
}

void TControl::SetPopupMenu(TPopupMenu *v) {
  if (popup_) popup_->RemoveFreeNotification(this);
  popup_ = v;
  if (v) v->FreeNotification(this);
}

void TControl::SetText(const std::string &v) {
  if (v == text_) return;
  text_ = v;
  Invalidate();
}

POINT TControl::ClientToScreen(POINT p) const {
  if (auto *w = dynamic_cast<const TWinControl *>(this); w && w->handle_) {
    ::ClientToScreen(w->handle_, &p);
    return p;
  }
  p.x += left_, p.y += top_;
  return parent_ ? parent_->ClientToScreen(p) : p;
}

POINT TControl::ScreenToClient(POINT p) const {
  const POINT o = ClientToScreen(POINT{0, 0});
  return POINT{p.x - o.x, p.y - o.y};
}

void TControl::Invalidate() {
  if (!parent_ || !parent_->handle_ || !visible_) return;
  RECT r = BoundsRect();
  InvalidateRect(parent_->handle_, &r, TRUE);
}

void TControl::Repaint() {
  Invalidate();
  if (parent_ && parent_->handle_) UpdateWindow(parent_->handle_);
}

void TControl::Dispatch(TMessage &m) {
  for (TClass c = ClassType(); c; c = c->Parent) {
    TMessageHandler h = nullptr;
    {
      std::lock_guard<std::mutex> g(g_handlersMu);
      auto it = Handlers().find({c, m.Msg});
      if (it != Handlers().end()) h = it->second;
    }
    if (h) {
      h(this, m);
      return;
    }
  }
  DefaultHandler(m);
}

void TControl::WndProc(TMessage &m) {
  // a drag takes the mouse from the press to the release
  if (g_drag.source == this && (m.Msg == WM_MOUSEMOVE || m.Msg == WM_LBUTTONUP)) {
    // the release drops where the last move was
    if (m.Msg == WM_MOUSEMOVE)
      DragTo(ClientToScreen(POINT{X16(m.LParam), Y16(m.LParam)}));
    else
      EndDrag(true);
    return;
  }
  if (m.Msg == WM_LBUTTONDOWN && drag_mode_ == dmAutomatic && !Has(csDesigning)) {
    BeginDrag();
    return;
  }
  switch (m.Msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      const TMouseButton b = m.Msg == WM_LBUTTONDOWN ? mbLeft : m.Msg == WM_RBUTTONDOWN ? mbRight : mbMiddle;
      MouseDown(b, KeysToShiftState(m.WParam), X16(m.LParam), Y16(m.LParam));
      break;
    }
    case WM_LBUTTONDBLCLK:
      if (style_ & csDoubleClicks) DblClick();
      MouseDown(mbLeft, KeysToShiftState(m.WParam) | ssDouble, X16(m.LParam), Y16(m.LParam));
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      const TMouseButton b = m.Msg == WM_LBUTTONUP ? mbLeft : m.Msg == WM_RBUTTONUP ? mbRight : mbMiddle;
      const int x = X16(m.LParam), y = Y16(m.LParam);
      MouseUp(b, KeysToShiftState(m.WParam), x, y);
      // a click: the left button let go over the control
      if (b == mbLeft && (style_ & csClickEvents) && x >= 0 && y >= 0 && x < width_ && y < height_) Click();
      break;
    }
    case WM_MOUSEMOVE: MouseMove(KeysToShiftState(m.WParam), X16(m.LParam), Y16(m.LParam)); break;
    default: break;
  }
  Dispatch(m);
}

LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessage m{Msg, WParam, LParam, 0};
  WndProc(m);
  return m.Result;
}

TCustomForm *TControl::GetParentForm() const {
  const TControl *c = this;
  while (c->parent_) c = c->parent_;
  return dynamic_cast<TCustomForm *>(const_cast<TControl *>(c));
}

void TControl::Click() {
  if (enabled_) OnClick(this);
}
void TControl::DblClick() { OnDblClick(this); }
void TControl::MouseDown(TMouseButton b, TShiftState s, int x, int y) { OnMouseDown(this, b, s, x, y); }
void TControl::MouseUp(TMouseButton b, TShiftState s, int x, int y) { OnMouseUp(this, b, s, x, y); }
void TControl::MouseMove(TShiftState s, int x, int y) { OnMouseMove(this, s, x, y); }
void TControl::Resize() { OnResize(this); }

TComponent *TControl::GetParentComponent() const { return parent_; }

void TControl::SetParentComponent(TComponent *v) {
  if (auto *w = dynamic_cast<TWinControl *>(v)) SetParent(w);
}

void TControl::Notification(TComponent *c, TOperation op) {
  TComponent::Notification(c, op);
  if (op == opRemove && c == popup_) popup_ = nullptr;
}

void TControl::Loaded() {
  TComponent::Loaded();
  if (parent_ && align_ != alNone && !parent_->Has(csLoading)) parent_->Realign();
}

// ---- TWinControl ----

VCL_IMPLEMENT_CLASS(TWinControl,
                    {IntegerProp<&TWinControl::TabOrder, &TWinControl::SetTabOrder>("TabOrder").Stored(false),
                     BooleanProp<&TWinControl::TabStop, &TWinControl::SetTabStop>("TabStop").Default(0),
                     BooleanProp<&TWinControl::Ctl3D, &TWinControl::SetCtl3D>("Ctl3D").Default(1),
                     EventProp<&TWinControl::OnKeyDown>("OnKeyDown"), EventProp<&TWinControl::OnKeyUp>("OnKeyUp"),
                     EventProp<&TWinControl::OnKeyPress>("OnKeyPress"), EventProp<&TWinControl::OnEnter>("OnEnter"),
                     EventProp<&TWinControl::OnExit>("OnExit")})

TWinControl::TWinControl(TComponent *AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  SetState(csDestroying);
  // the children go with their parent, as its windows do
  while (!controls_.empty()) {
    TControl *c = controls_.back();
    RemoveControl(c);
    delete c;
  }
  DestroyHandle();
}

TControl *TWinControl::Controls(int i) const {
  if (i < 0 || i >= ControlCount()) throw EListError::CreateFmt("List index out of bounds (%d)", {i});
  return controls_[static_cast<size_t>(i)];
}

void TWinControl::InsertControl(TControl *c) {
  if (!c || c->parent_ == this) return;
  controls_.push_back(c);
  c->parent_ = this;
  if (auto *w = dynamic_cast<TWinControl *>(c)) {
    tab_list_.push_back(w);
    if (w->parent_ctl3d_) w->ApplyCtl3D(ctl3d_);
    if (handle_) w->HandleNeeded();
  }
  if (!Has(csLoading) && !c->Has(csLoading)) Realign(c);
  c->Invalidate();
}

void TWinControl::RemoveControl(TControl *c) {
  auto it = std::find(controls_.begin(), controls_.end(), c);
  if (it == controls_.end()) return;
  c->Invalidate();
  if (mouse_control_ == c) mouse_control_ = nullptr;
  controls_.erase(it);
  if (auto *w = dynamic_cast<TWinControl *>(c)) {
    tab_list_.erase(std::remove(tab_list_.begin(), tab_list_.end(), w), tab_list_.end());
    // a window moves with its control, or goes when it has no parent
    if (w->handle_) {
      if (Has(csDestroying)) w->DestroyHandle();
      else ::SetParent(w->handle_, nullptr), w->DestroyHandle();
    }
  }
  c->parent_ = nullptr;
  if (!Has(csDestroying)) Realign();
}

RECT TWinControl::ClientRect() const {
  if (handle_) {
    RECT r;
    GetClientRect(handle_, &r);
    return r;
  }
  // before the window: the frame of the params taken from the bounds
  TCreateParams p;
  const_cast<TWinControl *>(this)->CreateParams(p);
  RECT f{0, 0, 0, 0};
  AdjustWindowRectEx(&f, p.Style, FALSE, p.ExStyle);
  return RECT{0, 0, std::max(0, Width() - (f.right - f.left)), std::max(0, Height() - (f.bottom - f.top))};
}

void TWinControl::Realign(TControl *AControl) {
  if (aligning_) return;
  RECT r = ClientRect();
  AlignControls(AControl, r);
}

void TWinControl::AlignControls(TControl *AControl, RECT &rect) {
  aligning_ = true;
  // each kind in turn, in the order the controls stand
  auto place = [&](TAlign a) {
    auto before = [a](TControl *x, TControl *y) {
      switch (a) {
        case alTop: return x->top_ < y->top_;
        case alBottom: return x->top_ + x->height_ > y->top_ + y->height_;
        case alLeft: return x->left_ < y->left_;
        case alRight: return x->left_ + x->width_ > y->left_ + y->width_;
        default: return false;
      }
    };
    std::vector<TControl *> list;
    if (AControl && AControl->align_ == a && AControl->visible_) list.push_back(AControl);
    for (TControl *c : controls_) {
      if (c == AControl || c->align_ != a || !c->visible_) continue;
      size_t j = 0;
      while (j < list.size() && !before(c, list[j])) ++j;
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(j), c);
    }
    for (TControl *c : list) {
      const int w = std::max<int>(0, rect.right - rect.left), h = std::max<int>(0, rect.bottom - rect.top);
      switch (a) {
        case alTop:
          c->SetBounds(rect.left, rect.top, w, c->height_);
          rect.top += c->height_;
          break;
        case alBottom:
          c->SetBounds(rect.left, rect.bottom - c->height_, w, c->height_);
          rect.bottom -= c->height_;
          break;
        case alLeft:
          c->SetBounds(rect.left, rect.top, c->width_, h);
          rect.left += c->width_;
          break;
        case alRight:
          c->SetBounds(rect.right - c->width_, rect.top, c->width_, h);
          rect.right -= c->width_;
          break;
        case alClient: c->SetBounds(rect.left, rect.top, w, h); break;
        default: break;
      }
    }
  };
  for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) place(a);
  aligning_ = false;
}

TControl *TWinControl::ControlAtPos(POINT p, bool AllowDisabled) const {
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    TControl *c = *it;
    if (!c->visible_ || (!c->enabled_ && !AllowDisabled)) continue;
    const RECT r = c->BoundsRect();
    if (p.x >= r.left && p.y >= r.top && p.x < r.right && p.y < r.bottom) return c;
  }
  return nullptr;
}

int TWinControl::TabOrder() const {
  if (!parent_) return -1;
  const auto &l = parent_->tab_list_;
  auto it = std::find(l.begin(), l.end(), this);
  return it == l.end() ? -1 : static_cast<int>(it - l.begin());
}

void TWinControl::SetTabOrder(int v) {
  if (!parent_) return;
  auto &l = parent_->tab_list_;
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
  const size_t at = v < 0 ? l.size() : std::min(static_cast<size_t>(v), l.size());
  l.insert(l.begin() + static_cast<std::ptrdiff_t>(at), this);
}

void TWinControl::GetTabOrderList(std::vector<TWinControl *> &list) {
  for (TWinControl *c : tab_list_) {
    list.push_back(c);
    c->GetTabOrderList(list);
  }
}

bool TWinControl::CanFocus() const {
  for (const TControl *c = this; c; c = c->parent_)
    if (!c->visible_ || !c->enabled_) return false;
  return true;
}

TWinControl *TWinControl::FindNextControl(TWinControl *cur, bool forward, bool checkTabStop, bool checkParent) {
  std::vector<TWinControl *> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  const size_t n = list.size();
  auto at = std::find(list.begin(), list.end(), cur);
  size_t start = at == list.end() ? (forward ? n - 1 : 0) : static_cast<size_t>(at - list.begin());
  for (size_t k = 1; k <= n; ++k) {
    TWinControl *c = list[forward ? (start + k) % n : (start + n - k) % n];
    if (c == cur) continue;
    if ((!checkTabStop || c->tab_stop_) && (!checkParent || c->parent_ == this) && c->CanFocus()) return c;
  }
  return nullptr;
}

bool TWinControl::Focused() const { return handle_ && GetFocus() == handle_; }

void TWinControl::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  if (TCustomForm *f = GetParentForm()) f->SetActiveControl(this);
  ::SetFocus(Handle());
}

void TWinControl::SetCtl3D(bool v) {
  parent_ctl3d_ = false;
  ApplyCtl3D(v);
}

void TWinControl::SetParentCtl3D(bool v) {
  parent_ctl3d_ = v;
  if (v && parent_) ApplyCtl3D(parent_->ctl3d_);
}

// The children that take their parent's follow it.
void TWinControl::ApplyCtl3D(bool v) {
  if (v == ctl3d_) return;
  ctl3d_ = v;
  Ctl3DChanged();
  for (TWinControl *w : tab_list_)
    if (w->parent_ctl3d_) w->ApplyCtl3D(v);
}

void TWinControl::Ctl3DChanged() {
  if (handle_) RecreateWnd();
}

void TWinControl::SetBounds(int l, int t, int w, int h) {
  TControl::SetBounds(l, t, w, h);
  UpdateWindowBounds();
}

void TWinControl::UpdateWindowBounds() {
  if (!handle_ || sizing_) return;
  sizing_ = true;
  SetWindowPos(handle_, nullptr, Left(), Top(), Width(), Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  sizing_ = false;
  Realign();
}

void TWinControl::SetVisible(bool v) {
  TControl::SetVisible(v);
  if (handle_) ShowWindow(handle_, v ? SW_SHOWNA : SW_HIDE);
}

void TWinControl::SetEnabled(bool v) {
  TControl::SetEnabled(v);
  if (handle_) EnableWindow(handle_, v);
}

void TWinControl::SetText(const std::string &v) {
  text_ = v;
  if (handle_) SetWindowTextA(handle_, v.c_str());
}

std::string TWinControl::Text() const {
  if (!handle_) return text_;
  const int n = static_cast<int>(SendMessageA(handle_, WM_GETTEXTLENGTH, 0, 0));
  std::string s(static_cast<size_t>(std::max(0, n)) + 1, '\0');
  GetWindowTextA(handle_, s.data(), n + 1);
  s.resize(static_cast<size_t>(std::max(0, n)));
  return s;
}

void TWinControl::Invalidate() {
  if (handle_) InvalidateRect(handle_, nullptr, TRUE);
}

void TWinControl::GetChildren(const std::function<void(TComponent *)> &Proc, TComponent *Root) {
  for (TControl *c : controls_)
    if (c->Owner() == Root) Proc(c);
}

TWinControl *TWinControl::FromHandle(HWND h) {
  return h && IsWindow(h) ? static_cast<TWinControl *>(GetPropA(h, kControlProp)) : nullptr;
}

void TWinControl::CreateParams(TCreateParams &p) {
  p.Caption = text_;
  p.Style = WS_CHILD | WS_CLIPSIBLINGS;
  if (Visible()) p.Style |= WS_VISIBLE;
  if (!Enabled()) p.Style |= WS_DISABLED;
  if (tab_stop_) p.Style |= WS_TABSTOP;
  p.X = Left(), p.Y = Top(), p.Width = Width(), p.Height = Height();
  p.WndParent = parent_ ? parent_->Handle() : nullptr;
  p.WinClassName = kWindowClass;
}

void TWinControl::CreateSubClass(TCreateParams &p, const char *cls) {
  p.SubClassName = cls;
  p.WinClassName = cls;
}

LRESULT CALLBACK TWinControl::InitWndProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  // the first message of a window of our class: it belongs to the control being made
  if (TWinControl *c = t_creating) {
    t_creating = nullptr;
    c->handle_ = h;
    c->default_proc_ = DefWindowProcA;
    SetPropA(h, kControlProp, c);
    SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MainWndProc));
    return MainWndProc(h, msg, w, l);
  }
  return DefWindowProcA(h, msg, w, l);
}

LRESULT CALLBACK TWinControl::MainWndProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  TWinControl *c = FromHandle(h);
  if (!c) return DefWindowProcA(h, msg, w, l);
  TMessage m{msg, w, l, 0};
  try {
    c->WndProc(m);
  } catch (Exception &e) {
    if (Application) Application->HandleException(&e);
  }
  return m.Result;
}

void TWinControl::CreateWnd() {
  TCreateParams p;
  CreateParams(p);
  if (p.SubClassName.empty()) {
    static std::mutex mu;
    static std::set<std::string> made;
    std::lock_guard<std::mutex> g(mu);
    if (made.insert(p.WinClassName).second) {
      WNDCLASSA wc{};
      wc.style = p.ClassStyle | CS_GLOBALCLASS;
      wc.lpfnWndProc = &InitWndProc;
      wc.lpszClassName = p.WinClassName.c_str();
      wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
      RegisterClassA(&wc);
    }
  }
  CreateWindowHandle(p);
  if (!handle_) throw EInvalidOperation("Error creating window");
  if (!text_.empty() && p.SubClassName.empty()) SetWindowTextA(handle_, text_.c_str());
  SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), FALSE);
  CreateChildHandles();
  Realign();
}

void TWinControl::CreateWindowHandle(const TCreateParams &p) {
  if (!p.SubClassName.empty()) {
    HWND h = CreateWindowExA(p.ExStyle, p.SubClassName.c_str(), p.Caption.c_str(), p.Style, p.X, p.Y, p.Width,
                             p.Height, p.WndParent, nullptr, nullptr, nullptr);
    if (!h) return;
    // a foreign class: its procedure stays the default behind ours
    handle_ = h;
    SetPropA(h, kControlProp, this);
    default_proc_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MainWndProc)));
    return;
  }
  t_creating = this;
  CreateWindowExA(p.ExStyle, p.WinClassName.c_str(), p.Caption.c_str(), p.Style, p.X, p.Y, p.Width, p.Height,
                  p.WndParent, nullptr, nullptr, nullptr);
  t_creating = nullptr;
}

void TWinControl::CreateChildHandles() {
  for (TControl *c : controls_)
    if (auto *w = dynamic_cast<TWinControl *>(c)) w->HandleNeeded();
}

HWND TWinControl::Handle() {
  if (!handle_) {
    if (parent_) parent_->HandleNeeded();
    if (!handle_) CreateWnd();
  }
  return handle_;
}

void TWinControl::DestroyWindowHandle() {
  HWND h = handle_;
  if (!h) return;
  RemovePropA(h, kControlProp);
  if (default_proc_) SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(default_proc_));
  handle_ = nullptr;
  DestroyWindow(h);
}

void TWinControl::DestroyWnd() {
  // the text outlives the window
  if (handle_) text_ = Text();
  for (TControl *c : controls_)
    if (auto *w = dynamic_cast<TWinControl *>(c)) w->DestroyWnd();
  DestroyWindowHandle();
}

void TWinControl::DestroyHandle() {
  if (handle_) DestroyWnd();
}

void TWinControl::RecreateWnd() {
  if (!handle_) return;
  DestroyHandle();
  HandleNeeded();
}

void TWinControl::PaintWindow(HDC) {}

void TWinControl::PaintControls(HDC dc) {
  for (TControl *c : controls_) {
    auto *g = dynamic_cast<TGraphicControl *>(c);
    if (!g || !g->visible_) continue;
    const int saved = SaveDC(dc);
    POINT old;
    SetViewportOrgEx(dc, g->left_, g->top_, &old);
    IntersectClipRect(dc, 0, 0, g->width_, g->height_);
    g->Canvas()->Font()->Assign(g->Font());
    g->Canvas()->Brush()->SetColor(g->Color());
    g->Canvas()->SetHandle(dc);
    g->Paint();
    g->Canvas()->SetHandle(nullptr);
    RestoreDC(dc, saved);
  }
}

void TWinControl::WMPaint(TMessage &m) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(handle_, &ps);
  if (dc) {
    PaintWindow(dc);
    PaintControls(dc);
    EndPaint(handle_, &ps);
  }
  m.Result = 0;
}

void TWinControl::WMEraseBkgnd(TMessage &m) {
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  RECT r;
  GetClientRect(handle_, &r);
  HBRUSH b = CreateSolidBrush(Rgb(Color()));
  FillRect(dc, &r, b);
  DeleteObject(reinterpret_cast<HGDIOBJ>(b));
  m.Result = 1;
}

void TWinControl::WMSize(TMessage &m) {
  if (!sizing_) {
    RECT r;
    GetWindowRect(handle_, &r);
    POINT o{r.left, r.top};
    if (HWND p = GetParent(handle_); p && (GetWindowLongPtrA(handle_, GWL_STYLE) & WS_CHILD)) ::ScreenToClient(p, &o);
    sizing_ = true;
    TControl::SetBounds(o.x, o.y, r.right - r.left, r.bottom - r.top);
    sizing_ = false;
  }
  Realign();
  DefaultHandler(m);
}

void TWinControl::MouseMessage(TMessage &m) {
  // a graphic child under the pointer (or holding the mouse) takes it
  const POINT p{X16(m.LParam), Y16(m.LParam)};
  TControl *target = mouse_control_;
  if (!target && g_drag.source != this) {  // a drag of this control keeps the mouse
    TControl *c = ControlAtPos(p);
    if (c && !dynamic_cast<TWinControl *>(c)) target = c;
  }
  const bool down = m.Msg == WM_LBUTTONDOWN || m.Msg == WM_RBUTTONDOWN || m.Msg == WM_MBUTTONDOWN ||
                    m.Msg == WM_LBUTTONDBLCLK;
  const bool up = m.Msg == WM_LBUTTONUP || m.Msg == WM_RBUTTONUP || m.Msg == WM_MBUTTONUP;
  if (down && (target ? (target->style_ & csCaptureMouse) : (style_ & csCaptureMouse)) && m.Msg != WM_RBUTTONDOWN) {
    SetCapture(handle_);
    if (target) mouse_control_ = target;
  }
  if (target) {
    TMessage t{m.Msg, m.WParam, MAKELPARAM(p.x - target->left_, p.y - target->top_), 0};
    target->WndProc(t);
    if (up) mouse_control_ = nullptr;
  } else {
    TControl::WndProc(m);
  }
  // let go after the window's own handling, which may want it until then
  if (up && handle_ && GetCapture() == handle_) ReleaseCapture();
}

void TWinControl::KeyMessage(TMessage &m) {
  switch (m.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      uint16_t key = static_cast<uint16_t>(m.WParam);
      if (key == VK_ESCAPE && g_drag.source) {  // Escape cancels a drag
        g_drag.source->EndDrag(false);
        return;
      }
      KeyDown(key, KeyboardShiftState());
      if (!key) return;
      m.WParam = key;
      break;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      uint16_t key = static_cast<uint16_t>(m.WParam);
      KeyUp(key, KeyboardShiftState());
      if (!key) return;
      m.WParam = key;
      break;
    }
    case WM_CHAR: {
      char ch = static_cast<char>(m.WParam);
      KeyPress(ch);
      if (!ch) return;
      m.WParam = static_cast<unsigned char>(ch);
      break;
    }
    default: break;
  }
  Dispatch(m);
}

void TWinControl::SetFocusEvents(TMessage &m) {
  if (m.Msg == WM_SETFOCUS) {
    if (TCustomForm *f = GetParentForm(); f && f != this) f->SetActiveControl(this);
    OnEnter(this);
  } else {
    OnExit(this);
  }
  Dispatch(m);
}

void TWinControl::KeyDown(uint16_t &Key, TShiftState Shift) { OnKeyDown(this, Key, Shift); }
void TWinControl::KeyUp(uint16_t &Key, TShiftState Shift) { OnKeyUp(this, Key, Shift); }
void TWinControl::KeyPress(char &Key) { OnKeyPress(this, Key); }

void TWinControl::WndProc(TMessage &m) {
  switch (m.Msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_MOUSEMOVE: MouseMessage(m); return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR: KeyMessage(m); return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: SetFocusEvents(m); return;
    case WM_PAINT:
      if (default_proc_ == DefWindowProcA) {
        WMPaint(m);
        return;
      }
      break;
    case WM_ERASEBKGND:
      if (default_proc_ == DefWindowProcA) {
        WMEraseBkgnd(m);
        return;
      }
      break;
    case WM_SIZE:
      Dispatch(m);
      WMSize(m);
      return;
    case WM_SETCURSOR:
      // the screen's cursor over everything, else the control's own
      if (LOWORD(m.LParam) == HTCLIENT && reinterpret_cast<HWND>(m.WParam) == handle_) {
        TCursor c = Screen ? Screen->Cursor() : crDefault;
        if (c == crDefault) {
          POINT p;
          GetCursorPos(&p);
          ::ScreenToClient(handle_, &p);
          TControl *under = ControlAtPos(p);
          c = under && !dynamic_cast<TWinControl *>(under) ? under->Cursor() : Cursor();
        }
        if (c != crDefault && Screen) {
          ::SetCursor(Screen->Cursors(c));
          m.Result = TRUE;
          return;
        }
      }
      break;
    case WM_RBUTTONUP: {
      MouseMessage(m);
      // a person's right click asks for the context menu
      POINT p{X16(m.LParam), Y16(m.LParam)};
      if (handle_) ::ClientToScreen(handle_, &p);
      if (handle_) SendMessageA(handle_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(handle_), MAKELPARAM(p.x, p.y));
      return;
    }
    case WM_CONTEXTMENU: {
      // the graphic child under the point, the control, or its parents' menu
      POINT p{X16(m.LParam), Y16(m.LParam)};
      POINT c = p;
      if (handle_) ::ScreenToClient(handle_, &c);
      TControl *under = ControlAtPos(c);
      for (TControl *t = under && !dynamic_cast<TWinControl *>(under) ? under : this; t; t = t->parent_)
        if (t->PopupMenu()) {
          t->PopupMenu()->Popup(p.x, p.y);
          m.Result = 1;
          return;
        }
      break;
    }
    case WM_NOTIFY:
      if (auto *nm = reinterpret_cast<NMHDR *>(m.LParam))
        if (TWinControl *c = FromHandle(nm->hwndFrom); c && c->parent_ == this) {
          c->NotifyMessage(nm, m.Result);
          return;
        }
      break;
    case WM_COMMAND:
      // a child's notification goes back to its control
      if (m.LParam)
        if (TWinControl *c = FromHandle(reinterpret_cast<HWND>(m.LParam)); c && c->parent_ == this) {
          c->Notify(HIWORD(m.WParam));
          return;
        }
      break;
    default: break;
  }
  TControl::WndProc(m);
}

void TWinControl::DefaultHandler(TMessage &m) {
  if (handle_) m.Result = CallWindowProcA(default_proc_ ? default_proc_ : DefWindowProcA, handle_, m.Msg, m.WParam, m.LParam);
}

// ---- graphic and custom controls, panels ----

VCL_IMPLEMENT_CLASS(TGraphicControl)

TGraphicControl::TGraphicControl(TComponent *AOwner) : TControl(AOwner) {}

void TGraphicControl::Invalidate() { TControl::Invalidate(); }

VCL_IMPLEMENT_CLASS(TCustomControl)

TCustomControl::TCustomControl(TComponent *AOwner) : TWinControl(AOwner) {}

void TCustomControl::PaintWindow(HDC dc) {
  canvas_.Font()->Assign(Font());
  canvas_.Brush()->SetColor(Color());
  canvas_.SetHandle(dc);
  Paint();
  canvas_.SetHandle(nullptr);
}

VCL_IMPLEMENT_CLASS(TCustomPanel,
                    {EnumProp<&TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter>("BevelOuter", kBevelCutInfo)
                         .Default(bvRaised),
                     EnumProp<&TCustomPanel::BevelInner, &TCustomPanel::SetBevelInner>("BevelInner", kBevelCutInfo)
                         .Default(bvNone),
                     IntegerProp<&TCustomPanel::BevelWidth, &TCustomPanel::SetBevelWidth>("BevelWidth").Default(1),
                     ColorProp<&TCustomPanel::Color, &TCustomPanel::SetColor>("Color").Default(clBtnFace)})
VCL_IMPLEMENT_CLASS(TPanel)

TCustomPanel::TCustomPanel(TComponent *AOwner) : TCustomControl(AOwner) {
  style_ |= csAcceptsControls | csOpaque;
  SetColor(clBtnFace);
  SetBounds(0, 0, 185, 41);
}

void TCustomPanel::SetBevelOuter(TBevelCut v) {
  bevel_outer_ = v;
  Realign();
  Invalidate();
}
void TCustomPanel::SetBevelInner(TBevelCut v) {
  bevel_inner_ = v;
  Realign();
  Invalidate();
}
void TCustomPanel::SetBevelWidth(int v) {
  bevel_width_ = std::max(0, v);
  Realign();
  Invalidate();
}

void TCustomPanel::SetBorderStyle(TBorderStyle v) {
  v = v == bsSingle ? bsSingle : bsNone;
  if (v == border_style_) return;
  border_style_ = v;
  if (handle_) RecreateWnd();
}

void TCustomPanel::CreateParams(TCreateParams &p) {
  TCustomControl::CreateParams(p);
  if (border_style_ == bsSingle) p.Style |= WS_BORDER;
}

// The bevels take their width from each side.
RECT TCustomPanel::ClientRect() const {
  RECT r = TWinControl::ClientRect();
  int inset = 0;
  if (bevel_outer_ != bvNone) inset += bevel_width_;
  if (bevel_inner_ != bvNone) inset += bevel_width_;
  InflateRect(&r, -inset, -inset);
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

void TCustomPanel::Paint() {
  TCanvas *c = Canvas();
  RECT r = TWinControl::ClientRect();
  auto bevel = [&](TBevelCut cut) {
    if (cut == bvNone) return;
    for (int i = 0; i < bevel_width_; ++i) {
      const TColor lt = cut == bvRaised ? clBtnHighlight : clBtnShadow, dk = cut == bvRaised ? clBtnShadow : clBtnHighlight;
      c->Pen()->SetColor(lt);
      c->MoveTo(r.left, r.bottom - 1), c->LineTo(r.left, r.top), c->LineTo(r.right - 1, r.top);
      c->Pen()->SetColor(dk);
      c->LineTo(r.right - 1, r.bottom - 1), c->LineTo(r.left, r.bottom - 1);
      InflateRect(&r, -1, -1);
    }
  };
  bevel(bevel_outer_);
  bevel(bevel_inner_);
  if (!Caption().empty()) {
    c->Font()->Assign(Font());
    c->Brush()->SetStyle(bsClear);
    const int w = c->TextWidth(Caption()), h = c->TextHeight(Caption());
    c->TextOut((Width() - w) / 2, (Height() - h) / 2, Caption());
  }
}

}  // namespace vcl
